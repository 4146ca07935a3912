// The folder decoder on archives of our writer: mixer reuse for equal
// graphs, unpack size limits, and the folders it refuses.
#include <gtest/gtest.h>

#include "archive/7z/folder_decoder.h"
#include "archive/support/extract_recorder.h"
#include "tools/archive_writer/archive_writer.h"
#include "tools/archive_writer/out_bytes.h"

namespace {

using namespace N7zOut;
using NArchive::N7z::C7zDatabase;
using NArchive::N7z::C7zFolderDecoder;

// A sink for one decode: every write is appended to Data and reported as fully processed, so the
// decoder never sees a short write and the test sees each byte once.
class CCollect : public IByteWriter {
 public:
  COMPONENT_ANSWERS(IByteWriter)
  virtual ~CCollect() = default;
  CBytes Data;
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override {
    Data.insert(Data.end(), (const Byte *)data, (const Byte *)data + size);
    if (processed)
      *processed = size;
    return S_OK;
  }
};

// Holds one archive, the handler opened on it and a memory stream over the same bytes; Decode
// reads packed data through that stream, starting at the database's DataStartPosition.
struct CFixture {
  CBytes Archive;
  std::vector<CWriteItem> Items;
  CRef<NArchive::N7z::C7zHandler> Handler;
  CRef<CMemoryStream> Stream;
  const C7zDatabase &Db() const { return Handler->Database(); }

  // Three items, one folder each, with the folder graph the options give;
  // `patch` may change the folder records before the header is written.
  explicit CFixture(const CWriteOptions &options, void (*patch)(COutStreams &) = nullptr) {
    // Sizes 3000, 3001 and 3002, and a pattern that depends on the item (item 1 at k = 10 gives 10
    // * 4 / 7 = 5), so a folder decoded into the wrong item shows as a mismatch.
    for (int i = 0; i < 3; i++) {
      CWriteItem it;
      it.name = NameFromUtf8(("f" + std::to_string(i)).c_str());
      for (int k = 0; k < 3000 + i; k++)
        it.data.push_back((Byte)(k * (i + 3) / 7));
      Items.push_back(it);
    }
    CArchiveParts parts;
    EXPECT_EQ(BuildArchiveParts(Items, options, parts), S_OK);
    // The patch changes only the folder records that go into the header; the body keeps the packed
    // bytes the writer made, so the two can disagree on purpose.
    if (patch)
      patch(parts.mainStreams);
    Archive = N7zOut::MakeArchive(parts.body, BuildPlainHeader(parts.mainStreams, parts.files));
    HRESULT r;
    // Results go through EXPECT, since a constructor cannot stop the test the way ASSERT would.
    Handler = OpenHandler(Archive, &r);
    EXPECT_EQ(r, S_OK);
    Stream = new CMemoryStream(Archive);
  }

  // Passes `limit` straight through, null when the caller gives none, and always replaces `out`
  // with what the sink collected, even when decoding failed.
  HRESULT Decode(C7zFolderDecoder &decoder, UInt32 folder, CBytes &out, const UInt64 *limit = nullptr) {
    CRef<CCollect> sink(new CCollect());
    // Starts true so that the check below only passes when Decode itself clears it.
    bool dataAfterEnd = true;
    const HRESULT r = decoder.Decode(Stream, Db().DataStartPosition, Db(), folder, limit, sink, nullptr,
                                     dataAfterEnd, true, 2, (UInt64)1 << 30);
    EXPECT_FALSE(dataAfterEnd);
    out = sink->Data;
    return r;
  }
};

// With solid off each item gets its own folder, so folder n decodes to item n.
CWriteOptions NonSolid(EMethod method, EFilter filter = EFilter::kNone) {
  CWriteOptions o;
  o.method = method;
  o.filter = filter;
  o.solid = false;
  o.level = 1;
  return o;
}

// The three folders of one archive have equal coder graphs, so after folder 0 the decoder must
// keep its mixer across folders 1, 2 and back to 0 while still producing each item's own bytes.
TEST(FolderDecoder, EqualGraphsShareOneMixer) {
  for (const CWriteOptions &o : {NonSolid(EMethod::kLzma), NonSolid(EMethod::kLzma2, EFilter::kX86),
                                 NonSolid(EMethod::kBcj2)}) {
    CFixture f(o);
    C7zFolderDecoder decoder;
    CBytes out;
    ASSERT_EQ(f.Decode(decoder, 0, out), S_OK);
    EXPECT_TRUE(out == f.Items[0].data);
    // The mixer's address serves as its identity for the comparisons below.
    const CCoderMixer *first = decoder.Mixer();
    ASSERT_NE(first, nullptr);
    for (UInt32 folder : {1u, 2u, 0u}) {
      ASSERT_EQ(f.Decode(decoder, folder, out), S_OK);
      EXPECT_TRUE(out == f.Items[folder].data);
      EXPECT_EQ(decoder.Mixer(), first);
    }
  }
}

// Item 1 holds 3001 bytes: a limit of 3002 asks for more than the folder gives and fails, 3001 is
// exact, and 100 yields only the first 100 bytes.
TEST(FolderDecoder, UnpackSizeLimits) {
  CFixture f(NonSolid(EMethod::kLzma2, EFilter::kX86));
  C7zFolderDecoder decoder;
  const UInt64 size = f.Items[1].data.size();
  CBytes out;
  UInt64 limit = size + 1;
  EXPECT_EQ(f.Decode(decoder, 1, out, &limit), E_FAIL);
  limit = size;
  ASSERT_EQ(f.Decode(decoder, 1, out, &limit), S_OK);
  EXPECT_TRUE(out == f.Items[1].data);
  limit = 100;
  ASSERT_EQ(f.Decode(decoder, 1, out, &limit), S_OK);
  EXPECT_TRUE(out == CBytes(f.Items[1].data.begin(), f.Items[1].data.begin() + 100));
}

TEST(FolderDecoder, UnregisteredMethodIsNotImplementedAndTheNextGraphBuildsAfresh) {
  // Only folder 1's first coder gets the unknown method id; folders 0 and 2 keep their valid
  // graphs.
  CFixture f(NonSolid(EMethod::kLzma), [](COutStreams &s) { s.folders[1].coders[0].methodId = 0x7777; });
  C7zFolderDecoder decoder;
  CBytes out;
  ASSERT_EQ(f.Decode(decoder, 0, out), S_OK);
  EXPECT_EQ(f.Decode(decoder, 1, out), E_NOTIMPL);
  // A failed build leaves no mixer behind, so folder 2 has to build a fresh one instead of reusing
  // folder 0's.
  EXPECT_EQ(decoder.Mixer(), nullptr);
  ASSERT_EQ(f.Decode(decoder, 2, out), S_OK);
  EXPECT_TRUE(out == f.Items[2].data);
  EXPECT_NE(decoder.Mixer(), nullptr);
}

TEST(FolderDecoder, RefusedPropertiesAreNotImplemented) {
  // An LZMA coder whose properties are cut to 2 bytes.
  CFixture f(NonSolid(EMethod::kLzma), [](COutStreams &s) { s.folders[0].coders[0].properties.resize(2); });
  C7zFolderDecoder decoder;
  CBytes out;
  // Refused properties make this folder fail with E_NOTIMPL, while the next folder, whose
  // properties are intact, still decodes.
  EXPECT_EQ(f.Decode(decoder, 0, out), E_NOTIMPL);
  ASSERT_EQ(f.Decode(decoder, 1, out), S_OK);
}

}  // namespace
