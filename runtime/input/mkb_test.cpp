#include "runtime/input/mkb.h"

#include <gtest/gtest.h>

#include "runtime/core/testing/test_env.h"
#include "runtime/input/mkb_bindings.h"

namespace {

bool g_front = true;
double g_now = 0;

class MkbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sources_ = pad_sources_create(PadSourcesConfig{}, PadHostOps{});
    pad_sources_set_current(sources_);
    g_front = true;
    g_now = 1000;
    MkbHostOps ops;
    ops.in_front = [] { return g_front; };
    ops.now_ms = [] { return g_now; };
    ops.start_thread = [] {
      mkb_set_thread_running(true);
      return true;
    };
    config_.enabled = true;
    capture_ = mkb_capture_create(config_, ops);
    mkb_capture_set_current(capture_);
    ASSERT_EQ(mkb_start(), 1);
  }
  void TearDown() override {
    mkb_capture_destroy(capture_);
    pad_sources_destroy(sources_);
  }
  MkbConfig config_;
  MkbCapture* capture_ = nullptr;
  PadSources* sources_ = nullptr;
  PadState fill(int reader = kMkbReport) {
    PadState p{};
    mkb_fill_pad_state_for(reader, 0, &p);
    g_now += 16;
    return p;
  }
};

TEST_F(MkbTest, StickCurve) {
  const struct {
    double x, y;
    int ex, ey;
  } cases[] = {
      {0.70, 0.70, 22978, 22978},  // W and D held
      {1.0, 0, 32767, 0},
      {0.125, 0, 9256, 0},  // (0.125 * 0.82 + 0.18) * 32767
      {0, 0, 0, 0},
      {-3.0, 4.0, -19660, 26213},  // beyond full: the direction is kept
  };
  for (const auto& c : cases) {
    int x = 1, y = 1;
    mkb_stick_curve(c.x, c.y, &x, &y);
    EXPECT_EQ(x, c.ex) << c.x << "," << c.y;
    EXPECT_EQ(y, c.ey) << c.x << "," << c.y;
  }
}

TEST_F(MkbTest, MovementKeysAndMouseMotion) {
  mkb_on_key('W', true, true);
  mkb_on_key('D', true, true);
  PadState p = fill();
  EXPECT_EQ(p.thumb_lx, 22978);
  EXPECT_EQ(p.thumb_ly, 22978);
  EXPECT_NE(p.packet, 0u);
  mkb_on_key('W', false, false);
  mkb_on_key('D', false, false);
  mkb_on_mouse(8, 0, true, 0, 0);
  p = fill();
  EXPECT_EQ(p.thumb_rx, 32767);
  EXPECT_EQ(p.thumb_lx, 0);
  mkb_on_mouse(1, 0, true, 0, 0);
  p = fill();
  EXPECT_EQ(p.thumb_rx, 9256);
  // Nothing held, no motion: nothing added, the record unchanged.
  PadState q{};
  q.packet = 77;
  g_now += 16;
  EXPECT_FALSE(mkb_fill_pad_state(0, &q));
  EXPECT_EQ(q.packet, 77u);
}

// A click or tap shorter than a poll reaches each reader once: the report at its next poll, the
// feed until the title has read the state that carried it.
TEST_F(MkbTest, ShortPressesLastUntilTaken) {
  mkb_on_mouse(0, 0, true, 0x1 | 0x2, 0);  // Mouse1 down and up between polls: right trigger
  mkb_on_key(0x20, true, true);            // Space tapped: A
  mkb_on_key(0x20, false, false);
  mkb_on_mouse(0, 0, true, 0x400, 120);  // one wheel step up: Y
  PadState r = fill(kMkbReport);
  EXPECT_EQ(r.analog[7], 255);
  EXPECT_EQ(r.analog[0], 255);
  EXPECT_EQ(r.analog[3], 255);
  r = fill(kMkbReport);
  EXPECT_EQ(r.analog[7], 0);
  EXPECT_EQ(r.analog[0], 0);
  EXPECT_EQ(r.analog[3], 0);
  // The feed keeps them over several polls until the title read them.
  for (int i = 0; i < 3; ++i) {
    PadState f = fill(kMkbFeed);
    EXPECT_EQ(f.analog[7], 255);
    EXPECT_EQ(f.analog[0], 255);
    EXPECT_EQ(f.analog[3], 255);
  }
  mkb_feed_taken();
  PadState f = fill(kMkbFeed);
  EXPECT_EQ(f.analog[7], 0);
  EXPECT_EQ(f.analog[0], 0);
  EXPECT_EQ(f.analog[3], 0);
}

TEST_F(MkbTest, F9TogglesOncePerPress) {
  EXPECT_TRUE(mkb_captured());
  mkb_on_key(0x78, true, true);
  mkb_on_key(0x78, true, true);  // held: repeats do not toggle
  EXPECT_FALSE(mkb_captured());
  mkb_on_key(0x78, false, false);
  mkb_on_key(0x78, true, true);
  EXPECT_TRUE(mkb_captured());
  mkb_on_key(0x78, false, false);
  mkb_on_key(0x78, true, true);
  mkb_on_key('W', true, true);
  PadState p{};
  EXPECT_FALSE(mkb_fill_pad_state(0, &p));  // released: nothing added
}

TEST_F(MkbTest, NothingWithoutWindowInFront) {
  g_front = false;
  mkb_on_mouse(50, 50, true, 0, 0);
  PadState p{};
  EXPECT_FALSE(mkb_fill_pad_state(0, &p));
  g_front = true;
  g_now += 32;
  EXPECT_FALSE(mkb_fill_pad_state(0, &p));  // the motion was discarded
  EXPECT_EQ(mkb_activity_count(), 0u);
  mkb_on_key('Q', true, true);
  EXPECT_EQ(mkb_activity_count(), 1u);
  EXPECT_EQ(pad_prompt_mode(), 1);
}

// Relative mouse motion of more than 6 counts (|dx| + |dy|) turns the prompts to the keyboard's;
// smaller motion and absolute positions leave them as they are.
TEST_F(MkbTest, MouseMotionBeyondSixCountsShowsKeyboardPrompts) {
  const struct {
    long dx, dy;
    bool relative;
    int mode;  // 1 keyboard prompts, 0 controller prompts
  } cases[] = {{3, 3, true, 0}, {-6, 0, true, 0}, {4, -3, true, 1}, {0, -7, true, 1},
               {50, 50, false, 0}};
  for (const auto& k : cases) {
    pad_prompts_use_controller();
    mkb_on_mouse(k.dx, k.dy, k.relative, 0, 0);
    EXPECT_EQ(pad_prompt_mode(), k.mode) << k.dx << "," << k.dy << (k.relative ? "" : " absolute");
  }
}

TEST_F(MkbTest, GenericModifierStandsForBothSides) {
  EXPECT_TRUE(mkb_binding_line(config_.bindings, "A", "Shift"));
  mkb_capture_destroy(capture_);
  capture_ = mkb_capture_create(config_, MkbHostOps{});
  mkb_capture_set_current(capture_);
  const uint8_t none[256] = {};
  uint8_t held[256] = {};
  held[0xA1] = 1;
  EXPECT_TRUE(mkb_binding_active(kMkbA, 0, 0, held, none));
  EXPECT_FALSE(mkb_binding_active(kMkbA, 0, 0, none, none));
  EXPECT_TRUE(mkb_binding_active(kMkbRightTrigger, 1, 0, none, none));
  EXPECT_TRUE(mkb_binding_active(kMkbY, 0, -1, none, none));
}

TEST(MkbCaptureRecord, SwitchDecidesWhetherTheCaptureIsOn) {
  for (const char* value : {"1", "0", static_cast<const char*>(nullptr)}) {
    test_setenv("RECOMP_MKB", value);
    EXPECT_EQ(mkb_config_from_switches().enabled, value != nullptr && value[0] == '1') << (value ? value : "unset");
  }
  test_setenv("RECOMP_MKB", nullptr);
}

TEST(MkbCaptureRecord, OffOrAbsentCaptureStartsNothingAndDropsEvents) {
  static int started = 0;
  started = 0;
  MkbHostOps ops;
  ops.in_front = [] { return true; };
  ops.start_thread = [] {
    ++started;
    return true;
  };
  MkbCapture* off = mkb_capture_create(MkbConfig{}, ops);
  for (MkbCapture* capture : {off, static_cast<MkbCapture*>(nullptr)}) {
    mkb_capture_set_current(capture);
    EXPECT_EQ(mkb_start(), 0);
    EXPECT_FALSE(mkb_capture_active());
    mkb_on_key('Q', true, true);
    mkb_on_mouse(40, 0, true, 0x1, 0);
    PadState p{};
    EXPECT_FALSE(mkb_fill_pad_state(0, &p));
    EXPECT_FALSE(mkb_feed_pending());
  }
  EXPECT_EQ(started, 0);
  mkb_capture_set_current(off);
  mkb_capture_destroy(off);
  EXPECT_EQ(mkb_capture_current(), nullptr);  // destroying the current capture clears it
}

TEST(MkbCaptureRecord, TwoCapturesKeepTheirOwnState) {
  MkbConfig on;
  on.enabled = true;
  MkbHostOps ops;
  ops.in_front = [] { return true; };
  MkbCapture* a = mkb_capture_create(on, ops);
  MkbCapture* b = mkb_capture_create(on, ops);
  mkb_capture_set_current(a);
  mkb_on_key(0x78, true, true);  // F9 releases a
  EXPECT_FALSE(mkb_captured());
  mkb_capture_set_current(b);
  EXPECT_TRUE(mkb_captured());
  EXPECT_EQ(mkb_activity_count(), 0u);
  mkb_capture_set_current(nullptr);
  mkb_capture_destroy(a);
  mkb_capture_destroy(b);
}

}  // namespace
