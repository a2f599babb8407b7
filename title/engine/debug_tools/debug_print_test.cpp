#include "title/engine/debug_tools/debug_print.h"

#include <string>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"

namespace debug_print_test {

constexpr uint32_t kTarget = 0x500000;  // an object with the name holder and debug flags
constexpr uint32_t kHolder = 0x500100;  // its RefString
constexpr uint32_t kFormat = 0x501000;  // the format text
constexpr uint32_t kLong = 0x502000;    // a 700-character string argument

class DebugPrintTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_write_string(kFormat, "view %s x=%f flags=%d");
    guest_write_string(kLong, std::string(700, 'A'));
    is_empty_ = &fake(guest_addr::RefString_IsEmpty, "RefString_IsEmpty").returns(1);
  }
  // Calls Debug_Printf(kTarget, kFormat, string, 1.5, 7) as a caller does (it pops the arguments
  // itself) and checks that nothing of the caller's frame, within 1 KB above the arguments, changed.
  int call_printf_checked() {
    constexpr uint32_t kFrame = 1024;
    uint32_t frame_top = c.g_esp;
    for (uint32_t i = 0; i < kFrame; i += 4) st32(frame_top - kFrame + i, 0xC0FFEE00u + i);
    c.g_esp -= kFrame;  // the caller's own frame lies here
    uint32_t esp = c.g_esp;
    int popped = call_std(Debug_Printf, kTarget, kFormat, kLong, 1.5, 7u);
    EXPECT_EQ(c.g_esp, esp);
    for (uint32_t i = 0; i < kFrame; i += 4) {
      EXPECT_EQ(ld32(frame_top - kFrame + i), 0xC0FFEE00u + i) << i;
    }
    c.g_esp = frame_top;
    return popped;
  }

  FakeGuestFunction* is_empty_ = nullptr;
};

TEST_F(DebugPrintTest, TargetWithoutNameHolderAsksNothing) {
  st32(kTarget + DebugTarget::kNameHolder, 0);
  EXPECT_EQ(call_printf_checked(), 0);  // cdecl: the caller removes the arguments
  EXPECT_TRUE(is_empty_->count() == 0);
}

TEST_F(DebugPrintTest, NamedTargetAsksItsHolderOnce) {
  st32(kTarget + DebugTarget::kNameHolder, kHolder);
  st32(kTarget + DebugTarget::kDebugFlags, 0xFFFFFFFF);
  EXPECT_EQ(call_printf_checked(), 0);
  ASSERT_EQ(is_empty_->count(), 1u);
  EXPECT_EQ(is_empty_->call(0).ecx, kHolder);
  EXPECT_EQ(is_empty_->call(0).ret, guest_addr::Debug_Printf + 1);
  EXPECT_EQ(ld32(kTarget + DebugTarget::kNameHolder), kHolder);
  EXPECT_EQ(ld32(kTarget + DebugTarget::kDebugFlags), 0xFFFFFFFFu);
}

TEST_F(DebugPrintTest, TextLongerThanTheBufferWritesNothingOutsideIt) {
  // The string argument alone is 700 characters, more than the 512-byte buffer holds.
  st32(kTarget + DebugTarget::kNameHolder, 0);
  EXPECT_EQ(call_printf_checked(), 0);
  EXPECT_EQ(guest_strlen(kLong), 700u);
}

}  // namespace debug_print_test
