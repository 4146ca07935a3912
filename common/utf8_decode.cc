#include "common/text_services.h"

namespace {

constexpr WChar kReplacement = 0xFFFD;

// One pass over the input: counts the UTF-16 units and, when `out` is given,
// writes them. Both passes follow the same rules, so the count of the first
// is exactly what the second writes.
bool Utf8Pass(const Byte *in, UInt32 size, WChar *out, UInt32 *count) {
  bool valid = true;
  UInt32 n = 0;
  UInt32 i = 0;
  auto put = [&](WChar unit) {
    if (out)
      out[n] = unit;
    n++;
  };
  while (i < size) {
    const Byte lead = in[i++];
    if (lead < 0x80) {
      put(lead);
      continue;
    }
    unsigned extra;
    UInt32 value;
    if (lead < 0xC0 || lead >= 0xFE) {
      put(kReplacement);
      valid = false;
      continue;
    } else if (lead < 0xE0) {
      extra = 1;
      value = (Byte)(lead + 0x40);
    } else if (lead < 0xF0) {
      extra = 2;
      value = (Byte)(lead + 0x20);
    } else if (lead < 0xF8) {
      extra = 3;
      value = (Byte)(lead + 0x10);
    } else if (lead < 0xFC) {
      extra = 4;
      value = (Byte)(lead + 0x08);
    } else {
      extra = 5;
      value = (Byte)(lead + 0x04);
    }
    bool complete = true;
    for (; extra != 0; extra--) {
      if (i >= size || (in[i] & 0xC0) != 0x80) {
        complete = false;
        break;
      }
      value = (value << 6) | (in[i++] & 0x3F);
    }
    if (!complete) {
      // The bytes taken so far are consumed; the stopping byte starts the
      // next sequence.
      put(kReplacement);
      valid = false;
    } else if (value < 0x10000) {
      put((WChar)value);
    } else if (value <= 0x10FFFF) {
      value -= 0x10000;
      put((WChar)(0xD800 + (value >> 10)));
      put((WChar)(0xDC00 + (value & 0x3FF)));
    } else {
      put(kReplacement);
      valid = false;
    }
  }
  *count = n;
  return valid;
}

}  // namespace

bool DecodeUtf8(const BString &bytes, WString &out) {
  const auto *in = reinterpret_cast<const Byte *>(bytes.Ptr());
  UInt32 count = 0;
  Utf8Pass(in, bytes.Len(), nullptr, &count);
  out.Empty();
  WChar *buffer = out.GetBuffer(count);
  const bool valid = Utf8Pass(in, bytes.Len(), buffer, &count);
  out.ReleaseBuffer(count);
  return valid;
}
