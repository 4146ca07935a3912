// A small, valid plain header that tests break one piece at a time:
// one Copy folder holding "a.txt" ("hello") and "b" ("abc"), and an empty
// directory "d". Every knob replaces exactly one piece of the record list.
#pragma once

#include <string>

#include "archive/support/archive_bytes.h"

struct CHeaderKnobs {
  CBytes PackedData = {'h', 'e', 'l', 'l', 'o', 'a', 'b', 'c'};
  UInt64 NumPackStreams = 1;
  CBytes PackSizes;  // default: with P = 1 the packed data's size, else none
  UInt64 NumFolders = 1;
  CBytes FolderRecord = {0x01, 0x01, 0x00};  // 1 coder, id size 1, Copy (id 0)
  CBytes CoderOutputSizes;                   // default: the packed data's size
  UInt64 ItemsInFolder = 2;
  CBytes SubStreamSizes = {0x05};
  bool WithItemCrcs = true;
  UInt64 NumItems = 3;
  CBytes EmptyStreamBits = {0x20};  // item 2 has no data
  bool WithNames = true;
  CBytes ExtraFileProps;            // more sized records inside FILES INFO
  CBytes Closing = {0x00};          // what stands where the final k7zEnd belongs
};

inline CBytes BuildHeader(const CHeaderKnobs &k) {
  CRecordWriter w;
  w.Num(1);                           // k7zHeader
  w.Num(4);                           // k7zMainStreamsInfo
  w.Num(6).Num(0).Num(k.NumPackStreams);  // k7zPackInfo, pack position, P
  w.Num(9);                           // k7zSize
  if (k.PackSizes.empty() && k.NumPackStreams == 1)
    w.Num(k.PackedData.size());
  else
    w.Raw(k.PackSizes);
  w.Num(0);
  w.Num(7).Num(11).Num(k.NumFolders).B(0);  // k7zUnpackInfo, k7zFolder, F, inline
  w.Raw(k.FolderRecord);
  w.Num(12);  // k7zCodersUnpackSize
  if (k.CoderOutputSizes.empty())
    w.Num(k.PackedData.size());
  else
    w.Raw(k.CoderOutputSizes);
  w.Num(0);
  w.Num(8).Num(13).Num(k.ItemsInFolder);  // k7zSubStreamsInfo, k7zNumUnpackStream
  w.Num(9).Raw(k.SubStreamSizes);
  if (k.WithItemCrcs) {
    w.Num(10).B(1);  // k7zCrc, all defined
    w.U32(lzma_crc32((const Byte *)"hello", 5, 0)).U32(lzma_crc32((const Byte *)"abc", 3, 0));
  }
  w.Num(0).Num(0);  // end of sub-streams, end of streams info
  w.Num(5).Num(k.NumItems);  // k7zFilesInfo
  if (!k.EmptyStreamBits.empty())
    w.Prop(14, k.EmptyStreamBits);
  if (k.WithNames) {
    CRecordWriter names;
    names.B(0).Name("a.txt").Name("b").Name("d");
    w.Prop(17, names.Bytes);
  }
  w.Raw(k.ExtraFileProps);
  w.Num(0);  // end of files info
  w.Raw(k.Closing);
  return w.Bytes;
}

inline CBytes BuildArchive(const CHeaderKnobs &k) { return MakeArchive(k.PackedData, BuildHeader(k)); }
