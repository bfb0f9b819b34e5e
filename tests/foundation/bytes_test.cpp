/*
 * Tests the ByteImage buffer. Moves must handle overlap in either direction, built and appended
 * bytes keep zeros and high bytes, and integers are stored little-endian next to counted and
 * zero-ended texts. Out-of-range reads give 0 and such writes do nothing. A failed huge allocation
 * returns false, leaves the size at 0 and shows one error dialog.
 */
#include "foundation/bytes.h"

#include <gtest/gtest.h>

#include "support/scripted_dialogs.h"

namespace pantrela {

TEST(ByteImage, MoveWithOverlapBothWays) {
  ByteImage b(std::string("0123456789ABCDEF"));
  // Moves 10 bytes from offset 0 to offset 4, overlapping, so the source must be read before it is
  // overwritten.
  b.Move(0, 4, 10);
  EXPECT_EQ(b.GetBytes(0, 16), "01230123456789EF");
  ByteImage c(std::string("0123456789ABCDEF"));
  // The reverse overlap, from offset 4 to 0, which needs the opposite copy direction.
  c.Move(4, 0, 10);
  EXPECT_EQ(c.GetBytes(0, 16), "456789ABCDABCDEF");
}

TEST(ByteImage, BuiltAndAppendedBytesKeepZerosAndHighBytes) {
  const std::string bytes("a\0\xFF\x80z", 5);
  ByteImage b{std::string_view(bytes)};
  EXPECT_EQ(b.view(), bytes);
  b.Append(bytes);
  EXPECT_EQ(b.view(), bytes + bytes);
  EXPECT_EQ(b.Get8(2), 0xFF);
}

TEST(ByteImage, LittleEndianAndTexts) {
  ByteImage b(32);
  b.Set16(0, 0xD431);
  b.Set32(2, 0x01020304);
  b.Set64(6, -2);
  // The low byte of 0xD431 comes first.
  EXPECT_EQ(b.Get8(0), 0x31);
  EXPECT_EQ(b.Get8(1), 0xD4);
  EXPECT_EQ(b.Get32(2), 0x01020304u);
  EXPECT_EQ(b.Get64(6), -2);
  b.PutCounted(14, "abc");
  EXPECT_EQ(b.GetCounted(14), "abc");
  b.PutZ(20, "xy");
  EXPECT_EQ(b.GetZ(20), "xy");
  // Out of range reads give 0 and writes do nothing.
  EXPECT_EQ(b.Get32(30), 0u);
  b.Set32(30, 1);
  EXPECT_EQ(b.Get8(31), 0);
}

TEST(ByteImage, FailedAllocationIsReported) {
  testing::ScriptedDialogs d;
  ByteImage b;
  // 1 << 62 bytes, the same count that appears in the dialog text below.
  EXPECT_FALSE(b.Create(size_t(1) << 62, &d));
  EXPECT_EQ(b.size(), 0u);
  ASSERT_EQ(d.shown.size(), 1u);
  EXPECT_EQ(d.shown[0].buttons, "Error creating memory buffer!");
  EXPECT_EQ(d.shown[0].text, "(4611686018427387904 bytes/1 heap) Please restart your computer.");
}

}  // namespace pantrela
