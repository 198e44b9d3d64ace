/*
 * Reads hand-laid byte arrays through BoundedReader and checks the values, the refusal of reads
 * the bytes cannot serve, and the failed state that follows.
 */
#include "framework/bounded_reader.h"

#include <gtest/gtest.h>

TEST(BoundedReader, ReadsLittleEndianAndFailsPastTheEnd) {
  const uint8_t bytes[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x02, 0x00, 'a', 'b', 0x05, 0x00, 'x'};
  BoundedReader r(bytes, sizeof bytes);
  uint16_t a;
  uint32_t b;
  std::string s;
  ASSERT_TRUE(r.ReadU16(a) && r.ReadU32(b) && r.ReadString16(s));
  EXPECT_EQ(a, 0x1234);
  EXPECT_EQ(b, 0x12345678u);
  EXPECT_EQ(s, "ab");
  // Length 5 with one byte left: fails, and stays failed.
  EXPECT_FALSE(r.ReadString16(s));
  EXPECT_TRUE(r.Failed());
  uint8_t c;
  EXPECT_FALSE(r.ReadU8(c));
}

TEST(BoundedReader, CheckCountRefusesCountsTheBytesCannotHold) {
  std::vector<uint8_t> data(100);
  BoundedReader r(data);
  // 25 entries of 4 bytes take exactly the 100 bytes present, so the limit itself is accepted.
  EXPECT_TRUE(r.CheckCount(25, 4));
  EXPECT_FALSE(r.CheckCount(0xFFFFFFFFull, 4));
  EXPECT_TRUE(r.Failed());
  BoundedReader empty(nullptr, 10);
  EXPECT_EQ(empty.Size(), 0u);
}
