// Tests of the title's debug output.
#include "runtime/core/guest_debug.h"

#include <string>

#include "runtime/core/testing/guest_test.h"

namespace {

constexpr uint32_t kRecord = 0x00200000;
constexpr uint32_t kChars = 0x00200100;

class GuestDebugTest : public GuestTest {
 protected:
  // Places a counted string record at kRecord over the bytes of `text` at kChars.
  void put_string(const std::string& text, uint16_t length, uint32_t chars = kChars) {
    guest_write_bytes(kChars, text.data(), static_cast<uint32_t>(text.size()));
    st16(kRecord, length);
    st16(kRecord + 2, static_cast<uint16_t>(text.size() + 1));
    st32(kRecord + 4, chars);
  }
  static std::string run(uint32_t type, uint32_t argument) {
    testing::internal::CaptureStderr();
    guest_debug_service(type, argument);
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(GuestDebugTest, PrintsCountedStrings) {
  struct Case {
    std::string bytes;
    uint16_t length;
    std::string out;
  } cases[] = {
      {"hello\n", 6, "[GUEST] hello\n"},
      {"hello", 5, "[GUEST] hello\n"},        // a line feed is added
      {"hello world", 5, "[GUEST] hello\n"},  // only the counted characters
      {"two\nlines\n", 10, "[GUEST] two\nlines\n"},
      {"%s %d %n", 8, "[GUEST] %s %d %n\n"},            // the text is data, not a format
      {std::string("ab\0cd\n", 6), 6, "[GUEST] ab\n"},  // stops at a NUL, still ends the line
  };
  for (const Case& k : cases) {
    put_string(k.bytes, k.length);
    EXPECT_EQ(run(1, kRecord), k.out) << k.bytes;
  }
}

TEST_F(GuestDebugTest, EmptyOrMissingPrintsNothing) {
  put_string("text", 0);
  EXPECT_EQ(run(1, kRecord), "");  // length 0
  put_string("text", 4, 0);
  EXPECT_EQ(run(1, kRecord), "");  // no character address
  EXPECT_EQ(run(1, 0), "");        // no record
}

TEST_F(GuestDebugTest, OtherTypesAreIgnoredWithALine) {
  EXPECT_EQ(run(2, 0x00123456), "[GUEST] DebugService 2 (arg 0x00123456), ignored\n");
  EXPECT_EQ(run(0, 0), "[GUEST] DebugService 0 (arg 0x00000000), ignored\n");
  EXPECT_EQ(run(0xFFFFFFFF, 0xDEADBEEF),
            "[GUEST] DebugService 4294967295 (arg 0xDEADBEEF), ignored\n");
}

}  // namespace
