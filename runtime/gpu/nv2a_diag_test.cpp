// The executor's diagnostics: the frame trace's trigger file, framebuffer dumps, pointer chains
// and the report's unhandled-method list.
#include "runtime/gpu/nv2a_diag.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/core/memory_layout.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/gpu/dump_path_testing.h"
#include "runtime/gpu/gpu_test_fixture.h"
#include "runtime/gpu/nv2a_exec.h"
#include "runtime/gpu/nv2a_state.h"

namespace {

class DiagTest : public GpuTest {
 protected:
  void TearDown() override {
    std::error_code ec;
    for (const auto& p : cleanup_) std::filesystem::remove(p, ec);
    GpuTest::TearDown();
  }
  std::string temp(const char* stem) {
    std::string p = test_temp_path(std::string("gpu_diag_") + stem).string();
    cleanup_.push_back(p);
    return p;
  }
  static void m(uint32_t method, uint32_t v) { nv2a_method_execute(0, method, v); }
  // A colour surface of 3 x 2 R5G6B5 pixels: red, green, blue, then white and two black.
  static void small_surface() {
    m(0x208, 0x3);  // R5G6B5
    m(0x200, 3u << 16);
    m(0x204, 2u << 16);
    m(0x20C, 8);
    m(0x210, 0x80200000);
    const uint16_t pixels[2][4] = {{0xF800, 0x07E0, 0x001F, 0}, {0xFFFF, 0, 0, 0}};
    std::memcpy(mem_guest_base() + 0x80200000, pixels, sizeof pixels);
  }
  std::vector<std::string> cleanup_;
};

TEST_F(DiagTest, EachAppearanceOfTheTriggerFileTracesOneFrame) {
  const std::string trigger = temp("trigger");
  test_setenv("RECOMP_FRAME_TRACE", trigger.c_str());
  use_device(gpu_config_from_switches());
  test_setenv("RECOMP_FRAME_TRACE", nullptr);
  ::testing::internal::CaptureStderr();
  m(0x12C, 0);  // no file: idle
  std::ofstream(trigger) << "x";
  m(0x12C, 0);  // begins
  EXPECT_EQ(frame_trace_active(), 1);
  m(0x124, 7);
  m(0x12C, 0);  // ends; waits while the file exists
  m(0x12C, 0);
  EXPECT_EQ(frame_trace_active(), 0);
  std::filesystem::remove(trigger);
  m(0x12C, 0);  // gone: idle again
  std::ofstream(trigger) << "x";
  m(0x12C, 0);  // the next frame is traced
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "[FTRACE] frame begins (flip 2)\n[FTRACE] P_WRITE 7\n[FTRACE] end of frame\n"
            "[FTRACE] frame begins (flip 6)\n");
}

TEST_F(DiagTest, AThreePixelTwoByteSurfaceDumpsPaddedRows) {
  const std::string prefix = temp("dump");
  cleanup_.push_back(prefix + "00000.bmp");
  test_setenv("RECOMP_FB_DUMP", prefix.c_str());
  use_device(gpu_config_from_switches());
  test_setenv("RECOMP_FB_DUMP", nullptr);
  small_surface();
  ::testing::internal::CaptureStderr();
  fb_dump_bmp();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  [GPU] framebuffer dump: " + prefix + "00000.bmp (3x2 from 0x80200000 2bpp)\n");
  std::ifstream f(prefix + "00000.bmp", std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
  ASSERT_EQ(b.size(), 54u + 2 * 12);
  // The header: file size, pixel offset, info size, width, height (rows bottom-up), 1 plane,
  // 24 bits, every other field 0.
  const std::vector<uint8_t> header = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0,
      1,   0,   24, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 54), header);
  // Bottom-up: the second guest row first (white), then red, green, blue.
  const std::vector<uint8_t> row0(b.begin() + 54, b.begin() + 66);
  const std::vector<uint8_t> row1(b.begin() + 66, b.end());
  EXPECT_EQ(row0, (std::vector<uint8_t>{0xF8, 0xFC, 0xF8, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(row1, (std::vector<uint8_t>{0, 0, 0xF8, 0, 0xFC, 0, 0xF8, 0, 0, 0, 0, 0}));
}

// A framebuffer dump's path up to the system's 259 characters is written; from a prefix that
// makes it longer none is, neither there nor where a path cut short would lead, and one line says
// so the first time.
TEST_F(DiagTest, FramebufferDumpPathsUpToTheSystemsLimit) {
  std::string prefix;
  int dumps = 0;
  dump_path_limit_cases(
      {.units = 12,  // the separator, "fb" and "00000.bmp"
       .start =
           [&](const std::string& folder) {
             prefix = folder + LongFolders::kSeparator + "fb";
             dumps = 0;
             GpuConfig config = default_config();
             config.fb_dump = prefix;
             use_device(config);
             small_surface();
             return prefix;
           },
       .next =
           [&] {
             char number[16];
             std::snprintf(number, sizeof number, "%05d.bmp", dumps);
             return prefix + number;
           },
       .dump =
           [&] {
             fb_dump_bmp();
             ++dumps;
           },
       .written =
           [](const std::string& path) {
             return "  [GPU] framebuffer dump: " + path + " (3x2 from 0x80200000 2bpp)\n";
           },
       .who = "  [GPU] RECOMP_FB_DUMP",
       .why = "a framebuffer dump's path from that prefix passes 259 characters; the framebuffer "
              "dumps are not written",
       .cut = 1023},
      test_temp_path("gpu_diag_fb_limit").string());
}

TEST_F(DiagTest, APointerChainEndsAtTheFinalWord) {
  wr(0x2000, 0x3000);
  wr(0x3008, 0xABCD);
  test_setenv("RECOMP_PEEK_CHAIN", "0x2000,8");
  use_device(gpu_config_from_switches());
  ::testing::internal::CaptureStderr();
  peek_chain_report();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  [CHAIN] start 0x00002000\n  [CHAIN] step 1: deref +0x8 -> 0x00003008\n"
            "  [CHAIN] final value at 0x00003008 = 0x0000ABCD\n");
  test_setenv("RECOMP_PEEK_CHAIN", "0x100,8");
  use_device(gpu_config_from_switches());
  test_setenv("RECOMP_PEEK_CHAIN", nullptr);
  ::testing::internal::CaptureStderr();
  peek_chain_report();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  [CHAIN] start 0x00000100\n"
            "  [CHAIN] step 1: 0x00000100 is not a guest pointer -- chain ends\n");
}

// The peeked words: numbers in C's bases, only those from 0x1000 up whose word lies in guest RAM,
// each with the word read as a float; a list item that is no number ends the list.
TEST_F(DiagTest, PeeksPrintTheWordsOfGuestRamFromPageOneUp) {
  wr(0xFFC, 0x11111111);
  wr(0x1000, 0x3F800000);
  wr(0x1004, 0x40490FDB);
  wr(0x1008, 0x41200000);
  wr(0x3FFFFFC, 0xC0000000);
  test_setenv("RECOMP_PEEK",
              "0xFFC,0x1000,4100,010010,0x3FFFFFC,0x3FFFFFD,0x4000000,0x80001000,x,0x1000");
  use_device(gpu_config_from_switches());
  test_setenv("RECOMP_PEEK", nullptr);
  ::testing::internal::CaptureStderr();
  peek_report();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  [PEEK] 0x00001000 = 3F800000  (1)\n"
            "  [PEEK] 0x00001004 = 40490FDB  (3.14159)\n"
            "  [PEEK] 0x00001008 = 41200000  (10)\n"
            "  [PEEK] 0x03FFFFFC = C0000000  (-2)\n");
}

TEST_F(DiagTest, DumpsAtFlipsOnlyWhileTheirFileExists) {
  const std::string prefix = temp("flipdump");
  test_setenv("RECOMP_FB_DUMP", prefix.c_str());
  test_setenv("RECOMP_FB_DUMP_FLIPS", temp("missing").c_str());
  use_device(gpu_config_from_switches());
  test_setenv("RECOMP_FB_DUMP", nullptr);
  test_setenv("RECOMP_FB_DUMP_FLIPS", nullptr);
  m(0x208, 0x5);
  m(0x200, 2u << 16);
  m(0x204, 2u << 16);
  m(0x20C, 8);
  m(0x210, 0x80200000);
  m(0x130, 0);
  EXPECT_FALSE(std::filesystem::exists(prefix + "00000.bmp"));
  // The report dumps instead.
  ::testing::internal::CaptureStderr();
  nv2a_report();
  ::testing::internal::GetCapturedStderr();
  cleanup_.push_back(prefix + "00000.bmp");
  EXPECT_TRUE(std::filesystem::exists(prefix + "00000.bmp"));
}

TEST_F(DiagTest, TheReportListsUnhandledMethodsByCount) {
  for (int i = 0; i < 3; ++i) m(0x1234, 0x3F800000);
  m(0x1238, 2);
  for (int i = 0; i < 2; ++i) m(0x123C, 3);
  ::testing::internal::CaptureStderr();
  nv2a_report();
  const std::string log = ::testing::internal::GetCapturedStderr();
  const std::string list = log.substr(log.find("  [GPU]   0x"));
  EXPECT_EQ(list,
            "  [GPU]   0x1234 x3        last=0x3F800000 (1.0000)\n"
            "  [GPU]   0x123C x2        last=0x00000003 (0.0000)\n"
            "  [GPU]   0x1238 x1        last=0x00000002 (0.0000)\n");
  // The index follows the new order.
  m(0x1238, 9);
  EXPECT_EQ(nv2a_state().unhandled_methods[2].count, 2u);
}

}  // namespace
