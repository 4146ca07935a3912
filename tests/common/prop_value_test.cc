/*
 * Checks the property-value wrapper. Each setter switches the variant type and stores its value,
 * text is held as a length-counted system string, and Detach hands ownership to a caller's
 * PROPVARIANT. ClearPropValue must empty plain scalar types without passing them to the system's
 * clearing. One CPropValue goes through several type changes, so each setter must also release
 * what the previous type held.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/prop_value.h"

namespace {

TEST(PropValue, SettersSetTypeAndValue) {
  CPropValue v;
  EXPECT_EQ(v.Type(), VT_EMPTY);
  v.SetUInt32(7);
  EXPECT_EQ(v.Type(), VT_UI4);
  EXPECT_EQ(v.Value().ulVal, 7u);
  v.SetUInt64(1ull << 40);
  EXPECT_EQ(v.Type(), VT_UI8);
  EXPECT_EQ(VariantUInt64(v.Value()), 1ull << 40);
  v.SetBool(true);
  EXPECT_EQ(v.Type(), VT_BOOL);
  // A true VARIANT_BOOL has all bits set, i.e. -1, not 1.
  EXPECT_EQ(v.Value().boolVal, (VARIANT_BOOL)-1);
  v.SetBool(false);
  EXPECT_EQ(v.Value().boolVal, 0);
  // The braces fill the low part with 1 and the high part with 2, so the high part must read back
  // as 2.
  FILETIME t{1, 2};
  v.SetFileTime(t);
  EXPECT_EQ(v.Type(), VT_FILETIME);
  EXPECT_EQ(v.Value().filetime.dwHighDateTime, 2u);
}

TEST(PropValue, TextIsASystemStringOfTheGivenLength) {
  CPropValue v;
  v.SetText(WTEXT("a\0b"), 3);  // embedded zero kept: the length is explicit
  ASSERT_EQ(v.Type(), VT_BSTR);
  EXPECT_EQ(SysStringLen(v.Value().bstrVal), 3u);
  EXPECT_EQ(v.Value().bstrVal[2], (WChar)'b');
  v.SetUInt32(1);  // clearing the string on type change
  EXPECT_EQ(v.Type(), VT_UI4);
  ASSERT_EQ(v.AllocateText(5), S_OK);
  EXPECT_EQ(SysStringLen(v.Value().bstrVal), 5u);
  EXPECT_EQ(v.Clear(), S_OK);
  EXPECT_EQ(v.Type(), VT_EMPTY);
}

TEST(PropValue, DetachMovesTheValueAndEmptiesTheOwner) {
  CPropValue v;
  v.SetText(WTEXT("name"), 4);
  PROPVARIANT target;
  std::memset(&target, 0, sizeof(target));
  // The target starts as a non-empty scalar. After Detach it must carry the string, and the
  // wrapper must be left empty.
  target.vt = VT_UI4;
  ASSERT_EQ(v.Detach(&target), S_OK);
  EXPECT_EQ(v.Type(), VT_EMPTY);
  ASSERT_EQ(target.vt, VT_BSTR);
  EXPECT_EQ(SysStringLen(target.bstrVal), 4u);
  // The caller now owns the string and frees it through ClearPropValue.
  EXPECT_EQ(ClearPropValue(&target), S_OK);
  EXPECT_EQ(target.vt, VT_EMPTY);
}

TEST(PropValue, PlainTypesClearWithoutTheSystem) {
  // A plain type with garbage in the value must not be handed to the
  // system's clearing (which would interpret it).
  const VARTYPE plain[] = {VT_UI4, VT_UI8, VT_BOOL, VT_FILETIME, VT_ERROR, 2, 3, 16, 17, 18, 22, 23};
  for (VARTYPE t : plain) {
    PROPVARIANT p;
    // Every byte of the payload is garbage, so the test passes only if clearing these types
    // ignores the payload and just resets the type.
    std::memset(&p, 0xAB, sizeof(p));
    p.vt = t;
    EXPECT_EQ(ClearPropValue(&p), S_OK) << t;
    EXPECT_EQ(p.vt, VT_EMPTY);
  }
}

}  // namespace
