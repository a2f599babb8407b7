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
    g_tick = 50000;
    PadHostOps ops;
    ops.tick_ms = [] { return g_tick; };
    sources_ = pad_sources_create(PadSourcesConfig{}, ops);
    pad_sources_set_current(sources_);
  }
  void TearDown() override {
    if (!live_.empty()) std::remove(live_.c_str());
    pad_sources_destroy(sources_);
  }
  PadSources* sources_ = nullptr;
  PadScript script_;
  // A fresh script with these settings.
  void configure(PadScriptConfig config) {
    script_ = PadScript{};
    script_.config = std::move(config);
  }
  // The report of pad `pad` at script time t (the clock starts at the first report).
  std::string report_at(int pad, uint32_t t) {
    uint8_t r[20] = {};
    g_tick = 50000 + t;
    pad_script_apply(script_, pad, r);
    return std::string(reinterpret_cast<char*>(r), 20);
  }
  static uint8_t byte(const std::string& r, int i) { return static_cast<uint8_t>(r[i]); }
  static int16_t word(const std::string& r, int i) {
    return static_cast<int16_t>(byte(r, i) | (byte(r, i + 1) << 8));
  }
  std::string live_;
};

TEST_F(PadScriptTest, ScriptSteps) {
  configure({"0x3E8:a , 500:P2-start+up:2000\n3000:lleft+rup+bogus:10", "", ""});
  report_at(0, 0);  // starts the clock
  ASSERT_EQ(script_.count, 3);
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
  pad_script_parse(script_, "100:x abc 200:y");
  EXPECT_EQ(script_.count, 1);
  configure({});
  pad_script_parse(script_, "100:a+nonsense");
  ASSERT_EQ(script_.count, 1);
  EXPECT_EQ(script_.steps[0].analog, 0x01);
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
  configure({"@no-such-folder/script.txt", "", ""});
  report_at(0, 0);
  EXPECT_EQ(script_.count, 0);
}

TEST_F(PadScriptTest, LiveLinesRunOneAfterAnother) {
  live_ = test_temp_path("live").string();
  std::ofstream(live_, std::ios::binary) << "";
  configure({"", live_, ""});
  report_at(0, 0);
  std::ofstream(live_, std::ios::binary | std::ios::app) << "a\nb:100\nP2-x\npartial";
  report_at(0, 1000);
  ASSERT_EQ(script_.count, 3);
  const PadScriptStep* s = script_.steps;
  EXPECT_EQ(s[0].start, 1000u);
  EXPECT_EQ(s[1].start, 1000u + 150 + 200);
  EXPECT_EQ(s[1].duration, 100u);
  EXPECT_EQ(s[2].pad, 1);
  EXPECT_EQ(s[2].start, 1000u);
  // The partial line waits for its end; polls come at most every 50 ms.
  std::ofstream(live_, std::ios::binary | std::ios::app) << "+y\n";
  report_at(0, 1040);
  EXPECT_EQ(script_.count, 3);
  report_at(0, 1050);
  ASSERT_EQ(script_.count, 4);
  EXPECT_EQ(script_.steps[3].analog, 0x08);  // "partial" is no name; y is
  EXPECT_EQ(script_.steps[3].start, 1000u + 150 + 200 + 100 + 200);
}

TEST_F(PadScriptTest, SyntheticPress) {
  configure({"", "", "0x10,1000"});
  EXPECT_EQ(pad_press_mask(script_), 0x10);
  g_tick += 249;
  EXPECT_EQ(pad_press_mask(script_), 0x10);
  g_tick += 1;
  EXPECT_EQ(pad_press_mask(script_), 0);
  g_tick += 750;
  EXPECT_EQ(pad_press_mask(script_), 0x10);
  configure({"", "", "0x100"});
  EXPECT_EQ(pad_press_mask(script_), 0);  // only the low 8 bits
}

TEST(PadScriptConfig, SwitchesAreReadIntoTheSettings) {
  test_setenv("RECOMP_PAD_SCRIPT", "@steps.txt");
  test_setenv("RECOMP_PAD_LIVE", nullptr);
  test_setenv("RECOMP_PAD_PRESS", "0x20");
  const PadScriptConfig c = pad_script_config_from_switches();
  EXPECT_EQ(c.script, "@steps.txt");
  EXPECT_EQ(c.live_path, "");
  EXPECT_EQ(c.press, "0x20");
  test_setenv("RECOMP_PAD_SCRIPT", nullptr);
  test_setenv("RECOMP_PAD_PRESS", nullptr);
}

}  // namespace
