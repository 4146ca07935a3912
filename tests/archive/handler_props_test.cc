// The handler's archive flags, paths and raw names.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/support/extract_recorder.h"
#include "tools/archive_writer/archive_writer.h"

namespace {

using namespace N7zOut;

// Checks that the call succeeds and returns the variant, so a test can look at its type and value.
PROPVARIANT ArcProp(IArchiveHandler *h, UInt32 id) {
  PROPVARIANT v;
  EXPECT_EQ(h->GetArchiveProp(id, &v), S_OK);
  return v;
}

TEST(HandlerProps, ArchiveFlags) {
  HRESULT r;
  // 100 bytes of 0x55 are not an archive: the open returns S_FALSE and the error flags say so.
  CRef<NArchive::N7z::C7zHandler> none = OpenHandler(CBytes(100, 0x55), &r);
  EXPECT_EQ(r, S_FALSE);
  PROPVARIANT v = ArcProp(none, kArcPropErrorFlags);
  EXPECT_EQ(v.vt, VT_UI4);
  EXPECT_EQ(v.ulVal, kErrorFlagNotArchive);

  CWriteItem item;
  item.name = NameFromUtf8("a/b.txt");
  item.data = {1, 2, 3};
  CBytes archive;
  ASSERT_EQ(WriteArchive({item}, CWriteOptions(), archive), S_OK);
  CRef<NArchive::N7z::C7zHandler> clean = OpenHandler(archive, &r);
  ASSERT_EQ(r, S_OK);
  v = ArcProp(clean, kArcPropErrorFlags);
  EXPECT_EQ(v.vt, VT_UI4);
  EXPECT_EQ(v.ulVal, 0u);
  // A clean archive reports warnings and defects as empty rather than false.
  EXPECT_EQ(ArcProp(clean, kArcPropWarningFlags).vt, VT_EMPTY);
  EXPECT_EQ(ArcProp(clean, kArcPropHasDefects).vt, VT_EMPTY);

  // Cut one byte off the next header: unexpected end, defects.
  archive.pop_back();
  CRef<NArchive::N7z::C7zHandler> cut = OpenHandler(archive, &r);
  // The cut archive also fails to open, yet its flags and defects can still be read.
  EXPECT_EQ(r, S_FALSE);
  EXPECT_EQ(ArcProp(cut, kArcPropErrorFlags).ulVal, kErrorFlagUnexpectedEnd);
  v = ArcProp(cut, kArcPropHasDefects);
  EXPECT_EQ(v.vt, VT_BOOL);
  EXPECT_EQ(v.boolVal, VARIANT_TRUE);
}

TEST(HandlerProps, PathHasBackslashesRawNameKeepsTheSlash) {
  CWriteItem item;
  item.name = NameFromUtf8("dir/file.txt");
  item.data = {'x'};
  CBytes archive;
  ASSERT_EQ(WriteArchive({item}, CWriteOptions(), archive), S_OK);
  HRESULT r;
  CRef<NArchive::N7z::C7zHandler> h = OpenHandler(archive, &r);
  ASSERT_EQ(r, S_OK);
  // GetProperty's path replaces the slash with a backslash, while the raw name below keeps the
  // slash.
  EXPECT_EQ(ItemPath(h, 0), u"dir\\file.txt");

  CRef<IRawPropsSource> raw;
  ASSERT_EQ(raw.QueryFrom(static_cast<IArchiveHandler *>(h.Get())), S_OK);
  const void *data;
  UInt32 size, type;
  ASSERT_EQ(raw->GetRawItemProp(0, kItemPropPath, &data, &size, &type), S_OK);
  EXPECT_EQ(type, NArchive::N7z::kRawTypeUtf16Text);
  // 12 UTF-16 units of 2 bytes each plus a 2-byte terminator make 26 bytes.
  ASSERT_EQ(size, 26u);  // 12 units and the terminator
  // The slash is unit 3 of "dir/file.txt", so its low byte sits at byte offset 6.
  EXPECT_EQ(((const Byte *)data)[6], '/');
  // Size has no raw form: S_OK comes back with null data and zero size.
  ASSERT_EQ(raw->GetRawItemProp(0, kItemPropSize, &data, &size, &type), S_OK);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);

  PROPVARIANT v;
  h->GetProperty(0, kItemPropPackSize, &v);
  EXPECT_EQ(v.vt, VT_UI8);
  h->GetProperty(0, kItemPropCrc, &v);
  EXPECT_EQ(v.vt, VT_UI4);
  // An unknown property id gives an empty variant instead of an error.
  h->GetProperty(0, 9999, &v);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

}  // namespace
