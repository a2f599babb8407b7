#include "runtime/input/pad_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "runtime/core/testing/test_env.h"
#include "runtime/input/pad_state.h"

namespace {

uint64_t g_tick = 0;

class PadScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"RECOMP_PAD_SCRIPT", "RECOMP_PAD_LIVE", "RECOMP_PAD_PRESS"}) {
      test_setenv(n, nullptr);
    }
    pad_script_reset();
    g_tick = 50000;
    PadHostOps ops;
    ops.tick_ms = [] { return g_tick; };
    sources_ = pad_sources_create(PadSourcesConfig{}, ops);
    pad_sources_set_current(sources_);
  }
  void TearDown() override {
    for (const char* n : {"RECOMP_PAD_SCRIPT", "RECOMP_PAD_LIVE", "RECOMP_PAD_PRESS"}) {
      test_setenv(n, nullptr);
    }
    if (!live_.empty()) std::remove(live_.c_str());
    pad_script_reset();
    pad_sources_destroy(sources_);
  }
  PadSources* sources_ = nullptr;
  // The report of pad `pad` at script time t (the clock starts at the first report).
  std::string report_at(int pad, uint32_t t) {
    uint8_t r[20] = {};
    g_tick = 50000 + t;
    pad_script_apply(pad, r);
    return std::string(reinterpret_cast<char*>(r), 20);
  }
  static uint8_t byte(const std::string& r, int i) { return static_cast<uint8_t>(r[i]); }
  static int16_t word(const std::string& r, int i) {
    return static_cast<int16_t>(byte(r, i) | (byte(r, i + 1) << 8));
  }
  std::string live_;
};

TEST_F(PadScriptTest, ScriptSteps) {
  test_setenv("RECOMP_PAD_SCRIPT", "0x3E8:a , 500:P2-start+up:2000\n3000:lleft+rup+bogus:10");
  report_at(0, 0);  // starts the clock
  ASSERT_EQ(pad_script_step_count(), 3);
  EXPECT_EQ(byte(report_at(0, 999), 4), 0);
  EXPECT_EQ(byte(report_at(0, 1000), 4), 255);
  EXPECT_EQ(byte(report_at(0, 1149), 4), 255);
  EXPECT_EQ(byte(report_at(0, 1150), 4), 0);
  EXPECT_EQ(byte(report_at(1, 600), 2), 0x11);
  EXPECT_EQ(byte(report_at(1, 2499), 2), 0x11);
  EXPECT_EQ(byte(report_at(1, 2500), 2), 0);
  EXPECT_EQ(byte(report_at(0, 600), 2), 0);  // pad 0 untouched
  const std::string r = report_at(0, 3005);
  EXPECT_EQ(word(r, 12), -32767);
  EXPECT_EQ(word(r, 18), 32767);
}

TEST_F(PadScriptTest, ParsingStopsAtAnEntryWithoutTime) {
  pad_script_parse("100:x abc 200:y");
  EXPECT_EQ(pad_script_step_count(), 1);
  pad_script_reset();
  pad_script_parse("100:a+nonsense");
  ASSERT_EQ(pad_script_step_count(), 1);
  EXPECT_EQ(pad_script_steps()[0].analog, 0x01);
  uint8_t d = 0, a = 0, s = 0;
  EXPECT_TRUE(pad_script_button("RThumb", 6, &d, &a, &s));
  EXPECT_TRUE(pad_script_button("White", 5, &d, &a, &s));
  EXPECT_TRUE(pad_script_button("rdownx", 5, &d, &a, &s));  // by exact length
  EXPECT_FALSE(pad_script_button("rdo", 3, &d, &a, &s));
  EXPECT_EQ(d, 0x80);
  EXPECT_EQ(a, 0x20);
  EXPECT_EQ(s, 0x80);
}

TEST_F(PadScriptTest, MissingScriptFile) {
  test_setenv("RECOMP_PAD_SCRIPT", "@no-such-folder/script.txt");
  report_at(0, 0);
  EXPECT_EQ(pad_script_step_count(), 0);
}

TEST_F(PadScriptTest, LiveLinesRunOneAfterAnother) {
  live_ = test_temp_path("live").string();
  std::ofstream(live_, std::ios::binary) << "";
  test_setenv("RECOMP_PAD_LIVE", live_.c_str());
  report_at(0, 0);
  std::ofstream(live_, std::ios::binary | std::ios::app) << "a\nb:100\nP2-x\npartial";
  report_at(0, 1000);
  ASSERT_EQ(pad_script_step_count(), 3);
  const PadScriptStep* s = pad_script_steps();
  EXPECT_EQ(s[0].start, 1000u);
  EXPECT_EQ(s[1].start, 1000u + 150 + 200);
  EXPECT_EQ(s[1].duration, 100u);
  EXPECT_EQ(s[2].pad, 1);
  EXPECT_EQ(s[2].start, 1000u);
  // The partial line waits for its end; polls come at most every 50 ms.
  std::ofstream(live_, std::ios::binary | std::ios::app) << "+y\n";
  report_at(0, 1040);
  EXPECT_EQ(pad_script_step_count(), 3);
  report_at(0, 1050);
  ASSERT_EQ(pad_script_step_count(), 4);
  EXPECT_EQ(pad_script_steps()[3].analog, 0x08);  // "partial" is no name; y is
  EXPECT_EQ(pad_script_steps()[3].start, 1000u + 150 + 200 + 100 + 200);
}

TEST_F(PadScriptTest, SyntheticPress) {
  test_setenv("RECOMP_PAD_PRESS", "0x10,1000");
  EXPECT_EQ(pad_press_mask(), 0x10);
  g_tick += 249;
  EXPECT_EQ(pad_press_mask(), 0x10);
  g_tick += 1;
  EXPECT_EQ(pad_press_mask(), 0);
  g_tick += 750;
  EXPECT_EQ(pad_press_mask(), 0x10);
  pad_script_reset();
  test_setenv("RECOMP_PAD_PRESS", "0x100");
  EXPECT_EQ(pad_press_mask(), 0);  // only the low 8 bits
}

}  // namespace
