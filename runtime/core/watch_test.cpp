#include "runtime/core/watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/device_traps.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/guest_space.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/process_end.h"
#include "runtime/core/testing/test_env.h"

namespace {

// Guest memory for these tests: [0, 0x20000), the default main stack's top page and the last
// page below 4 GB. "Mapped" for the chain checks means [0x10000, 0x20000) unless a test says
// otherwise.
uint8_t* test_space() {
  static uint8_t* base = [] {
    uint8_t* b = guest_space_reserve();
    if (b != nullptr) {
      guest_space_commit(b, 0, 0x20000);
      guest_space_commit(b, 0xF7F000, 0x1000);
      guest_space_commit(b, 0xFFFFF000, 0x1000);
    }
    return b;
  }();
  return base;
}

bool low_window_ok(uint32_t a) { return a >= 0x10000 && uint64_t{a} + 4 <= 0x20000; }
// Everything committed counts as mapped, page zero and the top page included.
bool committed_ok(uint32_t a) {
  return (uint64_t{a} + 4 <= 0x20000) || (a >= 0xFFFFF000 && uint64_t{a} + 4 <= 0x100000000ull);
}

class WatchMemoryTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_base_ = guest_base;
    ASSERT_NE(test_space(), nullptr);
    guest_base = test_space();
    std::memset(guest_base, 0, 0x20000);
    std::memset(guest_base + 0xFFFFF000, 0, 0x1000);
  }
  void TearDown() override { guest_base = saved_base_; }
  uint8_t* saved_base_ = nullptr;
};

TEST(WatchParse, Items) {
  struct Case {
    const char* text;
    unsigned depth;
    uint32_t base;
    uint32_t offset;
    bool has_number;
    const char* rest;
  };
  const Case cases[] = {
      {"0x1234", 0, 0x1234, 0, true, ""},
      {"[[0x293908]]+0x2C", 2, 0x293908, 0x2C, true, ""},
      {"[0x293908+0x2C", 1, 0x293908, 0x2C, true, ""},  // closing brackets are optional
      {"[16]+010,7", 1, 16, 8, true, ",7"},             // decimal, octal offset
      {"0X10+0x", 0, 0x10, 0, true, "x"},               // "0x" without digits reads as 0
      {"[[zz", 2, 0, 0, false, "zz"},
      {"", 0, 0, 0, false, ""},
      {"-1", 0, 0xFFFFFFFF, 0, true, ""},
      {"-2", 0, 0xFFFFFFFE, 0, true, ""},  // negated as by a 32-bit unsigned parse
      {"0x100000000", 0, 0xFFFFFFFF, 0, true, ""},  // out of range: the largest value
      {"[ 0x20]", 1, 0x20, 0, true, ""},
      {"--5", 0, 0, 0, false, "--5"},
      {"08", 0, 0, 0, true, "8"},                    // octal stops at 8
      {"0xg", 0, 0, 0, true, "xg"},
      {"99999999999999999999999+1", 0, 0xFFFFFFFF, 1, true, ""},
      {"+7", 0, 7, 0, true, ""},
  };
  for (const Case& c : cases) {
    WatchItem item;
    const char* rest = watch_parse_item(c.text, &item);
    EXPECT_EQ(item.depth, c.depth) << c.text;
    EXPECT_EQ(item.base, c.base) << c.text;
    EXPECT_EQ(item.offset, c.offset) << c.text;
    EXPECT_EQ(item.has_number, c.has_number) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
  }
}

TEST_F(WatchMemoryTest, ChainFollowing) {
  st32(0x10000, 0x10100);  // one pointer
  st32(0x10100, 0x10200);  // its target holds another
  st32(0x10004, 0x90000000);  // points outside every window
  st32(0x10008, 0xFFFFFFF0);  // a pointer that an offset carries past 4 GB
  struct Case {
    const char* text;
    bool held;
    uint32_t reached;
  };
  const Case cases[] = {
      {"0x10010+4", true, 0x10014},
      {"[0x10000]+0x2C", true, 0x1012C},
      {"[[0x10000]]+8", true, 0x10208},
      {"[0x1000C]+0x2C", false, 0x10038},        // the word is 0: stays at 0x1000C
      {"[0x90000000]+4", false, 0x90000004},     // the base is not mapped
      {"[[0x10004]]", false, 0x90000000},        // the second step is not mapped
      {"[0x10008]+0x20", false, 0x00000010},     // wraps past 4 GB
      {"0xFFFFFFF0+0x20", false, 0x00000010},
  };
  for (const Case& c : cases) {
    WatchItem item;
    watch_parse_item(c.text, &item);
    uint32_t reached = 0;
    EXPECT_EQ(watch_follow_chain(item, &low_window_ok, &reached), c.held) << c.text;
    EXPECT_EQ(reached, c.reached) << c.text;
  }
}

TEST_F(WatchMemoryTest, PeekLine) {
  st32(0x10000, 0x10100);
  st32(0x10100, 0xCAFEF00D);
  st32(0x1012C, 0x12345678);
  st32(0x1FFFC, 0xAABBCCDD);
  struct Case {
    const char* items;
    const char* tag;
    const char* line;
  };
  const Case cases[] = {
      {"0x10100", nullptr, "  peek: [00010100]=CAFEF00D\n"},
      {"[0x10000]+0x2C,0x90000000,[0x10004]+4", "exit peek",
       "  exit peek: [0001012C]=12345678 [90000000]=?? [00010008]=??\n"},
      {"0x1FFFC,0x1FFFE", "t", "  t: [0001FFFC]=AABBCCDD [0001FFFE]=??\n"},  // 4 bytes must fit
      {"0x10100,zz,0x1012C", "t", "  t: [00010100]=CAFEF00D\n"},  // stops at an item without a number
      {"0x10100 junk,0x1012C", "t", "  t: [00010100]=CAFEF00D [0001012C]=12345678\n"},
      {"zz", "t", "  t:\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(peek_format(c.items, c.tag, &low_window_ok), c.line) << c.items;
  }
  // Only the first 255 characters are read: the last item is cut to "0x1010".
  std::string many;
  for (int i = 0; i < 31; ++i) many += "0x10100,";
  many += "0x10100";
  ASSERT_EQ(many.size(), 255u);
  many += "C";  // would make the last item 0x10100C
  std::string expected = "  peek:";
  for (int i = 0; i < 32; ++i) expected += " [00010100]=CAFEF00D";
  EXPECT_EQ(peek_format(many.c_str(), nullptr, &low_window_ok), expected + "\n");
}

TEST(WatchPeek, NothingWithoutTheLayout) {
  if (mem_base_view() != nullptr) GTEST_SKIP() << "a memory layout exists in this program";
  test_setenv("RECOMP_PEEK", "0x10000");
  testing::internal::CaptureStderr();
  peek_dump("x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  test_setenv("RECOMP_PEEK", nullptr);
}

TEST_F(WatchMemoryTest, ChangeReport) {
  const IcallCodeRange saved = icall_code_range;
  icall_code_range = {0x11000, 0x12000};
  for (uint32_t i = 0; i < 20; ++i) st32(0x18000 + 4 * i, i == 1 || i >= 5 ? 0x11000 + i : 7);
  char buf[2048];
  watch_format_change(buf, sizeof buf, 0x10040, 1, 2, 0x18000, false, &low_window_ok);
  std::string expected = "[WATCH] [00010040] 00000001 -> 00000002  (esp=00018000)\n";
  expected += "         [esp+4   ] 00011001\n";
  for (uint32_t i = 5; i < 16; ++i) {  // twelve in all
    char line[64];
    std::snprintf(line, sizeof line, "         [esp+%-4u] %08X\n", 4 * i, 0x11000 + i);
    expected += line;
  }
  EXPECT_EQ(std::string(buf), expected);

  // Near the end of the window the scan stops at the first word that is not mapped.
  st32(0x1FFF8, 0x11111);
  st32(0x1FFFC, 5);
  watch_format_change(buf, sizeof buf, 0x10040, 1, 2, 0x1FFF8, true, &low_window_ok);
  EXPECT_EQ(std::string(buf),
            "[WATCH] [00010040] 00000001 -> 00000002  (esp=0001FFF8)\n"
            "         [esp+0   ] 00011111\n"
            "         raw[esp+0   ] 00011111\n"
            "         raw[esp+4   ] 00000005\n");

  // A stack at the top of the guest space is not followed round to guest 0.
  st32(0xFFFFFFFC, 3);
  st32(0, 0x11234);
  watch_format_change(buf, sizeof buf, 0x10040, 1, 2, 0xFFFFFFFC, true, &committed_ok);
  EXPECT_EQ(std::string(buf),
            "[WATCH] [00010040] 00000001 -> 00000002  (esp=FFFFFFFC)\n"
            "         raw[esp+0   ] 00000003\n");

  // A small buffer holds what fits, terminated.
  char small[20];
  EXPECT_EQ(watch_format_change(small, sizeof small, 0x10040, 1, 2, 0x18000, false, &low_window_ok),
            19u);
  EXPECT_STREQ(small, "[WATCH] [00010040] ");
  icall_code_range = saved;
}

std::vector<uint32_t> g_armed_at;
bool g_arm_answer = true;
bool g_fake_armed = false;
bool fake_arm(uint32_t guest) {
  g_armed_at.push_back(guest);
  return g_arm_answer;
}
bool fake_armed() { return g_fake_armed; }

TEST_F(WatchMemoryTest, ResolverTriesUntilTheChainHolds) {
  WatchItem item;
  watch_parse_item("[0x10000]+0x2C", &item);
  g_armed_at.clear();
  g_arm_answer = true;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(watch_resolve_loop(item, 3, 1, &low_window_ok, &fake_arm, &fake_armed));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  WATCH: 1-deep chain from 0x00010000 never resolved\n");
  EXPECT_TRUE(g_armed_at.empty());

  // A pointer whose target plus offset is not mapped is not armed either.
  st32(0x10000, 0x1FFF0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(watch_resolve_loop(item, 2, 1, &low_window_ok, &fake_arm, &fake_armed));
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(g_armed_at.empty());

  st32(0x10000, 0x10400);
  EXPECT_TRUE(watch_resolve_loop(item, 3, 1, &low_window_ok, &fake_arm, &fake_armed));
  EXPECT_EQ(g_armed_at, std::vector<uint32_t>{0x1042C});

  // An attempt that fails ends the loop: it would fail the same way on every try.
  g_armed_at.clear();
  g_arm_answer = false;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(watch_resolve_loop(item, 50, 1, &low_window_ok, &fake_arm, &fake_armed));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(g_armed_at.size(), 1u);

  // A watch armed elsewhere ends the loop before it arms anything.
  g_armed_at.clear();
  g_fake_armed = true;
  EXPECT_TRUE(watch_resolve_loop(item, 50, 1, &low_window_ok, &fake_arm, &fake_armed));
  EXPECT_TRUE(g_armed_at.empty());
  g_fake_armed = false;
}

uint32_t g_missing_high = 0;
uint32_t g_missing_low = 0;
void fake_missing_counts(uint32_t* high, uint32_t* low, uint32_t* failed) {
  if (high != nullptr) *high = g_missing_high;
  if (low != nullptr) *low = g_missing_low;
  if (failed != nullptr) *failed = 99;
}

TEST_F(WatchMemoryTest, WatchdogReport) {
  // With a memory layout the report also reads the NV2A registers, which this guest memory lacks.
  if (layout_info().nv2a_aperture != nullptr) {
    GTEST_SKIP() << "a memory layout exists in this program";
  }
  GuestContext ctx;
  ctx.g_eax = 0xA;
  ctx.g_ecx = 0xC;
  ctx.g_edx = 0xD;
  ctx.g_ebx = 0xB;
  ctx.g_esi = 0x51;
  ctx.g_edi = 0xD1;
  // The default main stack is [0x780000, 0xF80000); the dump stops 16 bytes below its top.
  const uint32_t top = layout_info().main_stack_base + layout_info().main_stack_size;
  ctx.g_esp = top - 24;
  st32(top - 24, 0x111);
  st32(top - 20, 0x222);
  dispatch_reset_diagnostics();
  for (uint32_t t = 1; t <= 18; ++t) icall_note_target(0x10000 + t);
  g_missing_high = 2;
  g_missing_low = 1;
  device_trap_hooks().missing_files_counts = &fake_missing_counts;

  testing::internal::CaptureStderr();
  watchdog_report(5, ctx);
  std::string out = testing::internal::GetCapturedStderr();
  char stack[128];
  std::snprintf(stack, sizeof stack, "    GS %08X 00000111\n    GS %08X 00000222\n", top - 24,
                top - 20);
  char head[256];
  std::snprintf(head, sizeof head,
                "[WATCHDOG] no exit after 5s; guest esp=0x%08X\n"
                "  regs: eax=0000000A ecx=0000000C edx=0000000D ebx=0000000B esi=00000051 "
                "edi=000000D1\n",
                top - 24);
  std::string expected = head;
  expected += "  icalls so far: 18\n  recent ICALL targets:";
  for (uint32_t t = 3; t <= 18; ++t) {  // oldest first
    char word[16];
    std::snprintf(word, sizeof word, " %08X", 0x10000 + t);
    expected += word;
  }
  expected += "\n";
  expected += stack;
  expected += "  [FILE] missing at watchdog: 2 high, 1 low\n";
  EXPECT_EQ(out, expected);

  // No missing files: no line. A stack pointer outside the main stack: no stack words.
  g_missing_high = g_missing_low = 0;
  ctx.g_esp = 0x10000;
  testing::internal::CaptureStderr();
  watchdog_report(5, ctx);
  out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.find("[FILE]"), std::string::npos);
  EXPECT_EQ(out.find("    GS "), std::string::npos);
  device_trap_hooks().missing_files_counts = nullptr;
  dispatch_reset_diagnostics();
}

TEST(WatchdogSeconds, Parse) {
  const struct {
    const char* text;
    uint32_t seconds;
  } cases[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"5", 5}, {"0x10", 16}, {"soon", 0}};
  for (const auto& c : cases) {
    test_setenv("RECOMP_WATCHDOG_SECS", c.text);
    EXPECT_EQ(watchdog_seconds(), c.seconds) << (c.text ? c.text : "(unset)");
  }
  test_setenv("RECOMP_WATCHDOG_SECS", nullptr);
}

// The watchdog ends with 3 after its report, through the process's one end: after a failure the
// program told (a stop whose box waits), with that failure's code.
TEST(WatchdogDeathTest, ExitsWithThreeAfterTheReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const uint32_t told : {0u, 5u}) {
    EXPECT_EXIT(
        {
          test_setenv("RECOMP_WATCHDOG_SECS", "1");
          test_setenv("RECOMP_PEEK", nullptr);
          failure_told(told);
          if (!watchdog_start()) std::exit(1);
          for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        },
        testing::ExitedWithCode(told != 0 ? 5 : 3), "\\[WATCHDOG\\] no exit after 1s; guest esp=0x")
        << "told " << told;
  }
}

// Unset, 0 or a value without digits starts no watchdog (one that started would end this program).
TEST(WatchdogStart, ZeroSecondsStartsNothing) {
  for (const char* value : {static_cast<const char*>(nullptr), "", "0", "soon"}) {
    test_setenv("RECOMP_WATCHDOG_SECS", value);
    EXPECT_FALSE(watchdog_start()) << (value ? value : "(unset)");
  }
  test_setenv("RECOMP_WATCHDOG_SECS", nullptr);
}

}  // namespace

#include "runtime/core/xbe_test_writer.h"

namespace {

// With the real memory layout: its window check decides what peek and the watch may touch.
TEST(WatchWithLayout, PeekAndWatchInit) {
  if (mem_base_view() != nullptr) GTEST_SKIP() << "a memory layout already exists";
  uint8_t* saved_base = guest_base;
  const uint32_t saved_fs = guest_ctx().g_fs_base;
  const uint32_t saved_esp = guest_ctx().g_esp;
#ifndef _WIN32
  test_setenv("RECOMP_WIN_PLACEHOLDER", "1");  // fixed host addresses collide with the sanitizers
#endif
  TestXbe x;
  x.sections = {TestXbeSection{".text", kXbeSectionExecutable, 0x11000, 0x1000,
                               std::vector<uint8_t>(0x1000, 0x90)}};
  const std::vector<uint8_t> image = test_xbe_write(x);
  testing::internal::CaptureStderr();
  const bool built = xbox_MemoryLayoutInit(image.data(), image.size());
  const std::string layout_log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(built) << layout_log;

  st32(0x200000, 0x0BADF00D);
  test_setenv("RECOMP_PEEK", "0x200000,0x90000000,[0x200000]");
  testing::internal::CaptureStderr();
  peek_dump(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "  peek: [00200000]=0BADF00D [90000000]=?? [0BADF00D]=??\n");

  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"", ""},
      {"0x90000000", "  WATCH: 0x90000000 is not in a mapped window; not armed\n"},
      {"0xFFFFFFF0+0x20",
       "  WATCH: 0xFFFFFFF0 +0x20 passes the end of the guest space; not armed\n"},
#ifndef _WIN32
      {"0x200000", "  WATCH: cannot trap 0x00200000; not armed\n"},  // no page traps here
#endif
  };
  // Once a watch is armed in this program (the Windows tests arm one), watch_init does nothing.
  const bool already = watch_is_armed();
  for (const auto& c : cases) {
    test_setenv("RECOMP_WATCH", c.text);
    testing::internal::CaptureStderr();
    watch_init();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), already ? "" : c.line) << c.text;
  }
  test_setenv("RECOMP_WATCH", nullptr);
  test_setenv("RECOMP_PEEK", nullptr);
  test_setenv("RECOMP_WIN_PLACEHOLDER", nullptr);
  testing::internal::CaptureStderr();
  xbox_MemoryLayoutShutdown();
  testing::internal::GetCapturedStderr();
  guest_base = saved_base;
  guest_ctx().g_fs_base = saved_fs;
  guest_ctx().g_esp = saved_esp;
}

}  // namespace
