/*
 * Tests the reference-counted component base through a probe class that answers two interfaces and
 * counts its destruction through a caller's counter. QueryInterface must hand out the listed
 * interfaces, add a reference on each success, and clear the output on failure. A CRef assigned to
 * itself or to the pointer it already holds must keep the object alive until the last release.
 */
#include <gtest/gtest.h>

#include "common/coder_interfaces.h"

// GCC cannot see that the count stays above zero across the Release calls
// below and warns about a use after delete that cannot happen.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

namespace {

// A small component answering two interfaces, counting its destruction.
class CProbe : public IByteReader, public IWriterFinish {
 public:
  // `destroyed` belongs to the caller and must outlive the probe, because the destructor
  // increments it.
  explicit CProbe(int *destroyed) : _destroyed(destroyed) {}
  virtual ~CProbe() { ++*_destroyed; }
  COMPONENT_ANSWERS(IByteReader, IWriterFinish)
  HRESULT Read(void *, UInt32, UInt32 *processed) override {
    // `processed` is optional, and the probe always reports zero bytes read.
    if (processed)
      *processed = 0;
    return S_OK;
  }
  HRESULT FinishOutput() override { return S_OK; }

 private:
  int *_destroyed;
};

TEST(Component, IdentifiersHaveTheSystemPrefix) {
  const Byte expected[16] = {0x69, 0x0F, 0x17, 0x23, 0xC1, 0x40, 0x8A, 0x27, 0, 0, 0, 0x04, 0, 0x40, 0, 0};
  static_assert(sizeof(GUID) == 16, "identifier size");
  EXPECT_EQ(std::memcmp(&IID_IBufferFilter, expected, 16), 0);
}

TEST(Component, QueryAnswersListedInterfacesAndCounts) {
  int destroyed = 0;
  auto *probe = new CProbe(&destroyed);
  CRef<IByteReader> reader(probe);
  EXPECT_EQ(probe->RefCount(), 1u);

  void *base1 = nullptr, *base2 = nullptr;
  ASSERT_EQ(reader->QueryInterface(kBaseInterfaceId, &base1), S_OK);
  ASSERT_EQ(reader->QueryInterface(kBaseInterfaceId, &base2), S_OK);
  EXPECT_EQ(base1, base2);
  EXPECT_EQ(base1, static_cast<IByteReader *>(probe));  // the first listed
  // One reference from `reader` plus one per successful query makes 3, and the two Release calls
  // bring it back to 1.
  EXPECT_EQ(probe->RefCount(), 3u);
  probe->Release();
  probe->Release();

  CRef<IWriterFinish> finish;
  ASSERT_EQ(finish.QueryFrom(reader.Get()), S_OK);
  EXPECT_EQ(finish.Get(), static_cast<IWriterFinish *>(probe));
  // QueryFrom adds one reference, held by `finish`.
  EXPECT_EQ(probe->RefCount(), 2u);

  // Starts non-null so the test can see that a failed query writes nullptr.
  void *none = reinterpret_cast<void *>(1);
  EXPECT_EQ(reader->QueryInterface(IID_IByteWriter, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(probe->RefCount(), 2u);

  finish.Release();
  reader.Release();
  EXPECT_EQ(destroyed, 1);
}

TEST(Component, SelfAssignmentKeepsTheObjectAlive) {
  int destroyed = 0;
  CRef<IByteReader> holder(new CProbe(&destroyed));
  IByteReader *same = holder.Get();
  // If the old pointer were released before the new one is referenced, the count would pass
  // through zero and delete the object, and `destroyed` would catch it.
  holder = same;
  EXPECT_EQ(destroyed, 0);
  holder = holder;
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(static_cast<CProbe *>(holder.Get())->RefCount(), 1u);
  holder = nullptr;
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
