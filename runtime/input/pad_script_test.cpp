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

// Times near the end of the 32-bit clock: a step whose start plus duration passes 2^32 presses
// until the clock's end, and a time past 32 bits reads as the largest (not as its low bits, as a
// 64-bit strtoul cut to 32 would give).
TEST_F(PadScriptTest, TimesAtTheEndOfTheClock) {
  configure({"4294967000:a:1000 4294967296:b 4294967300:P2-x", "", ""});
  report_at(0, 0);  // starts the clock
  ASSERT_EQ(script_.count, 3);
  EXPECT_EQ(script_.steps[1].start, 0xFFFFFFFFu);
  EXPECT_EQ(script_.steps[2].start, 0xFFFFFFFFu);
  EXPECT_EQ(byte(report_at(0, 1), 5), 0);  // b does not start at 0
  EXPECT_EQ(byte(report_at(1, 1), 6), 0);
  EXPECT_EQ(byte(report_at(0, 4294966999), 4), 0);
  EXPECT_EQ(byte(report_at(0, 4294967000), 4), 255);
  EXPECT_EQ(byte(report_at(0, 4294967295), 4), 255);
  EXPECT_EQ(byte(report_at(0, 4294967295), 5), 255);
  pad_script_compact(script_, 4294967100);
  EXPECT_EQ(script_.count, 3);  // none of them has ended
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

// A script holds at most 256 steps: the entries past them are not read.
TEST_F(PadScriptTest, ScriptStopsAt256Steps) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += std::to_string(i) + ":a ";
  pad_script_parse(script_, text.c_str());
  ASSERT_EQ(script_.count, 256);
  EXPECT_EQ(script_.steps[255].start, 255u);
}

// With more than 254 steps a live line first drops the steps that have ended; with 254 it does
// not. Each step here ended long before the line arrives.
TEST_F(PadScriptTest, LiveLineCompactsANearlyFullScript) {
  live_ = test_temp_path("live").string();
  for (int held : {254, 255}) {
    std::ofstream(live_, std::ios::binary) << "";
    configure({"", live_, ""});
    report_at(0, 0);
    std::string text;
    for (int i = 0; i < held; ++i) text += "0:b:1 ";
    pad_script_parse(script_, text.c_str());
    ASSERT_EQ(script_.count, held);
    std::ofstream(live_, std::ios::binary | std::ios::app) << "x\n";
    ::testing::internal::CaptureStderr();
    report_at(0, 1000);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(script_.count, held == 254 ? 255 : 1) << held;
    EXPECT_EQ(script_.steps[script_.count - 1].analog, 0x04) << held;
  }
}

// A live line keeps its first 511 characters; the rest of it is dropped.
TEST_F(PadScriptTest, LongLiveLineKeepsItsFirst511Characters) {
  live_ = test_temp_path("live").string();
  std::ofstream(live_, std::ios::binary) << "";
  configure({"", live_, ""});
  report_at(0, 0);
  // "P1-", 507 joiners and "b" are 511 characters; the "y" after them is the 512th.
  std::ofstream(live_, std::ios::binary | std::ios::app) << "P1-" << std::string(507, '+') << "by\n";
  ::testing::internal::CaptureStderr();
  report_at(0, 1000);
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(script_.count, 1);
  EXPECT_EQ(script_.steps[0].analog, 0x02);
}

// Opposite stick bits of one step: the later bit in the table's order sets the axis.
TEST_F(PadScriptTest, OppositeStickBitsLeaveTheLaterOne) {
  configure({"0:lright+lleft+rdown+rup", "", ""});
  const std::string r = report_at(0, 0);
  EXPECT_EQ(word(r, 12), 32767);
  EXPECT_EQ(word(r, 18), -32767);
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
  // The period and hold a press is given: a period of 0 is 2,000 ms; a hold of 0, or one not
  // below the period, is a quarter of the period.
  const struct {
    const char* text;
    uint32_t period, hold;
  } cases[] = {{"1", 2000, 250},         {"1,0,100", 2000, 100},  {"1,1000,999", 1000, 999},
               {"1,1000,1000", 1000, 250}, {"1,1000,0", 1000, 250}, {"1,0x190,010", 400, 8},
               {"1,4294967296,100", 0xFFFFFFFF, 100}};  // past 32 bits: the largest
  for (const auto& k : cases) {
    configure({"", "", k.text});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(pad_press_mask(script_), 1) << k.text;
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(script_.press_period, k.period) << k.text;
    EXPECT_EQ(script_.press_hold, k.hold) << k.text;
  }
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
