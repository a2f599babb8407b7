/*
 * Checks the slide state's handler and the drop probe it relies on, using guest memory and
 * recording fakes. SlideStateTest replaces the probe with a fake that answers on request, so the
 * handler's entry, decay, object queries and exits can be tested apart from it. DropProbeTest
 * builds on the same fixture but calls the real probe, with the rotation and the segment queries
 * faked beneath it. Cases follow one pattern: reset, write the character's words and the fakes'
 * answers, call, then compare the log, the arguments and the memory. Some cases change the
 * floating-point control word to pin down where rounding happens.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_object_interface.h"

namespace slide_state_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;

constexpr uint32_t kPadManager = 0x540000;

class SlideStateTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    // Round values that keep the expected results exact: the speed halves each frame, the trail
    // needs a magnitude above 1, the probe offset is doubled, and a drop is a hit more than 2.5
    // along the segment.
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::Float_2F7768, 1.0f);
    stf32(guest_data::Float_2FE094, 2.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::Float_2FD954, 2.5f);
    st32(guest_data::PadManagerObject, kPadManager);
    st8(guest_data::ActivePadIndex, 2);
    stf32(kChar + 1816, 1.0f);
    state_fake();
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    flag_ = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    // Stands in for a callee that fills the caller's buffer: it writes the four test floats to the
    // address it was given and returns that address in EAX.
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {offset_[0], offset_[1], offset_[2], offset_[3]});
      g.g_eax = k.args[0];
    });
    progress_ = &fake(guest_addr::SetProgressFlag, "Progress").pops(4);
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    test_fake(guest_addr::Character_CheckState5Trigger, "State5", 4);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::CharacterF_SteerWithStick, "Steer").pops(12);
    // Replaces the probe only where the handler calls it through its guest address. DropProbeTest
    // calls the C++ function directly and so gets the real one.
    test_fake(guest_addr::CharacterF_ProbeDropAtOffset, "Drop");
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "Accum").pops(12);
    test_fake(guest_addr::Character_TestMotionCondition, "Motion", 4);
    // Words 8 to 11 of the call, which lie beyond the eight that a FakeCall records. The first 4
    // skips the return address at esp.
    spawn_ = &fake(guest_addr::CreateTypedObject, "Spawn").does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) spawn_tail_[i] = ld32(k.esp + 4 + 4 * (8 + i));
    });
    masks_ = &fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
    // The handler reads the reaction code after the query, so the fake writes it during the call.
    // A value stored beforehand would not show that order.
    fake(guest_addr::Character_QueryObjectsAndReact, "Query").does([this](GuestContext&, const FakeCall&) {
      st32(kChar + 3360, hit_);
    });
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
    test_fake(guest_addr::Character_TakeDelayedStickSample, "Stick");
    test_fake(guest_addr::CharacterF_CheckCommonTransitions, "Common", 4);
  }
  // Leaves the speed, the offset and the control word as they are; a test that depends on one of
  // them sets it after this call.
  void reset() {
    clear_calls();
    yes_.clear();
    hit_ = 0;
    st32(kChar + 1960, 0);
    st32(kChar + 1964, 0);
    st32(kChar + 1776, 0);
  }
  // One frame of the slide: event 0. The result is the number of bytes popped, 8 for this handler.
  int frame() { return call_this(CharacterF_SlideStateHandler, kChar, 0u, 0u); }
  // The call log with the named calls left out and the order of the rest kept, so that a test can
  // state only the calls it is about. A call it did not expect still shows up, because only listed
  // names are dropped.
  Log without(const Log& drop) const {
    Log out;
    for (const std::string& n : call_log()) {
      bool keep = true;
      for (const std::string& d : drop) keep = keep && n != d;
      if (keep) out.push_back(n);
    }
    return out;
  }
  float offset_[4] = {0, 0, 0, 0};
  uint32_t hit_ = 0;
  uint32_t spawn_tail_[4] = {};
  FakeGuestFunction *restart_, *consume_, *flag_, *progress_, *accum_, *spawn_, *masks_, *rumble_, *sound_;
};

TEST_F(SlideStateTest, EnterTakesTheHorizontalSpeed) {
  struct Case { float d[4]; float scale; float speed; };
  // The scale multiplies the length directly: (3, -4) has length 5, and 0.5 makes it 2.5. The last
  // row has height alone, so the slide starts with no speed.
  const std::vector<Case> cases = {
      {{3, 50, 4, 9}, 1.0f, 5.0f},    // the height and w do not count
      {{3, 0, -4, 0}, 0.5f, 2.5f},
      {{0, 7, 0, 0}, 1.0f, 0.0f},
  };
  for (const Case& k : cases) {
    reset();
    for (int i = 0; i < 4; ++i) offset_[i] = k.d[i];
    stf32(kChar + 1816, k.scale);
    // Set so that the zero expected after entering proves that the handler wrote it.
    st32(kChar + 1776, 1);
    EXPECT_EQ(call_this(CharacterF_SlideStateHandler, kChar, 1u, 0u), 8);
    EXPECT_EQ(call_log(), (Log{"Restart", "Consume", "Flag1504", "Offset", "Progress"}));
    EXPECT_FLOAT_EQ(ldf32(kChar + 1744), k.speed);
    EXPECT_EQ(first_args(*restart_), Ids{0x09000123});
    EXPECT_EQ(first_args(*consume_), Ids{1});
    EXPECT_EQ(ld32(kChar + 1776), 0u);
    EXPECT_EQ(progress_->call(0).ecx, guest_data::ProgressFlags);
    EXPECT_EQ(progress_->call(0).args[0], 0x44000188u);
  }
  reset();
  // Leaving makes the flag call alone, with 1 as its first argument.
  EXPECT_EQ(call_this(CharacterF_SlideStateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Flag1504"}));
  EXPECT_EQ(flag_->call(0).args[0], 1u);
}

// The scaled offsets, their squares and the sum stay on the x87 stack under the root; only the
// speed is stored. Expected bits from a model of the steps with exact fractions (the root rounded
// once), each rounded to 53 or 24 bits as the control word says and the speed to f32.
TEST_F(SlideStateTest, EnterSpeedKeepsTheScaledOffset) {
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.5e259p+1f}, {0x007F, 0x1.5e2592p+1f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset();
    c.g_fpu_cw = cw;
    // The height of 7 takes no part in the speed; it would change the result plainly if it did.
    const float d[4] = {0x1.2050d2p+1f, 7.0f, 0x1.fa7aa2p-2f, 0.0f};
    for (int i = 0; i < 4; ++i) offset_[i] = d[i];
    stf32(kChar + 1816, 0x1.2faa78p+0f);
    EXPECT_EQ(call_this(CharacterF_SlideStateHandler, kChar, 1u, 0u), 8);
    // The two expected speeds are neighbouring f32 values, one unit in the last place apart, so
    // only a comparison of bits can tell them apart.
    EXPECT_EQ(bits(ldf32(kChar + 1744)), bits(want));
  }
}

TEST_F(SlideStateTest, SpeedDecaysAndPushes) {
  struct Case { float speed; bool drop; bool motion; float after; bool spawn; };
  // The speed is halved first and the trail looks at the result: 4 becomes 2, above the limit of
  // 1, while 2 becomes 1 and does not count. In the drop row the speed is zeroed before the decay,
  // so the push is zero and no trail appears although the motion condition says yes.
  const std::vector<Case> cases = {
      {4.0f, false, true, 2.0f, true},
      {4.0f, false, false, 2.0f, false},
      {2.0f, false, true, 1.0f, false},   // 1.0 is not above the limit
      {-4.0f, false, true, -2.0f, true},  // the magnitude counts
      {4.0f, true, true, 0.0f, false},    // a drop stops the slide in the same frame
  };
  for (const Case& k : cases) {
    reset();
    if (k.drop) yes_.insert("Drop");
    if (k.motion) yes_.insert("Motion");
    stf32(kChar + 1744, k.speed);
    // Nonzero, so that a drop is seen to clear all four floats and any other frame to keep them.
    put_floats(kChar + 2084, {1, 2, 3, 4});
    put_floats(kScene + 200, {10, 20, 30, 1});
    EXPECT_EQ(frame(), 8);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1744), k.after);
    EXPECT_FLOAT_EQ(accum_->call(0).arg_f32(0), 0.0f);
    EXPECT_FLOAT_EQ(accum_->call(0).arg_f32(1), 0.0f);
    // The push is the speed after the decay, with its sign turned: 4 gives -2, and -4 gives 2.
    EXPECT_FLOAT_EQ(accum_->call(0).arg_f32(2), -k.after);
    const std::vector<float> kept = {1, 2, 3, 4}, cleared = {0, 0, 0, 0};
    EXPECT_EQ(floats_at(kChar + 2084, 4), k.drop ? cleared : kept);
    // An assertion and not an expectation, because the block below reads the first call and needs
    // it to exist.
    ASSERT_EQ(spawn_->count(), k.spawn ? 1u : 0u) << k.speed;
    if (k.spawn) {
      const FakeCall& s = spawn_->call(0);
      EXPECT_EQ(s.args[0], 0x01000040u);
      EXPECT_EQ(s.args[1], 0x0400005Cu);
      EXPECT_EQ(s.arg_f32(2), 10.0f);
      EXPECT_EQ(s.arg_f32(3), 20.0f);
      EXPECT_EQ(s.arg_f32(4), 30.0f);
      EXPECT_EQ(s.arg_f32(5), 1.0f);
      // The orientation words, the plain word and the scale sit beyond the eight recorded words.
      EXPECT_EQ(s.args[6], 0u);
      EXPECT_EQ(s.args[7], 0u);
      EXPECT_EQ(spawn_tail_[0], 0u);
      EXPECT_EQ(spawn_tail_[1], 0u);
      EXPECT_EQ(spawn_tail_[2], 0u);
      EXPECT_EQ(spawn_tail_[3], bits(1.0f));
    }
  }
}

TEST_F(SlideStateTest, QueriesToggleOnTheEvent) {
  struct Case { uint32_t on; uint32_t bits; uint32_t hit; uint32_t after; Log log; };
  // Bit 0x4 toggles before the query is decided. Off plus the event queries at once, with no
  // rumble as nothing was hit. On plus the event does not query, so the 7 waiting in hit_ is not
  // written. With no event the setting stays, and a hit while it is on brings rumble and sound, in
  // that order.
  const std::vector<Case> cases = {
      {0, 0x4, 0, 1, {"Query"}},
      {1, 0x4, 7, 0, {}},
      {1, 0, 7, 1, {"Query", "Rumble", "Sound"}},
      {0, 0, 7, 0, {}},
  };
  for (const Case& k : cases) {
    reset();
    st32(kChar + 1776, k.on);
    st32(kChar + 1960, k.bits);
    hit_ = k.hit;
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(ld32(kChar + 1776), k.after);
    EXPECT_EQ(without({"Default", "State5", "ModelFlag", "Steer", "Drop", "Accum", "Masks", "Common"}), k.log);
    // The masks are set in each row, including those where queries are off.
    EXPECT_EQ(masks_->call(0).args[0], 4u);
    EXPECT_EQ(masks_->call(0).args[1], 0x100u);
    // Only the row with a hit gets here. The first argument is the pad index that SetUp stored as
    // a byte, widened to a word.
    if (!rumble_->calls().empty()) {
      EXPECT_EQ(rumble_->call(0).ecx, kPadManager);
      EXPECT_EQ(rumble_->call(0).args[0], 2u);
      EXPECT_EQ(rumble_->call(0).args[1], 64u);
      EXPECT_EQ(rumble_->call(0).args[2], 50u);
      EXPECT_EQ(sound_->call(0).args[0], 0x1AF00523u);
      EXPECT_EQ(sound_->call(0).args[1], kScene);
    }
  }
}

TEST_F(SlideStateTest, ExitWindowAndHandOver) {
  struct Case { uint32_t bits, seen; std::set<std::string> yes; Log log; States states; };
  // Bit 0x800 in the current events consumes four actions, while the same bit in the seen word
  // opens the exits. A yes from the stick or from the common transitions ends the frame there, so
  // the hand-over bit does nothing more in the third row. The last two rows have the stick answer
  // yes with the window unseen, to show that it is not asked.
  const std::vector<Case> cases = {
      {0x800, 0, {}, {"Consume", "Consume", "Consume", "Consume"}, {}},
      {0, 0x800, {"Stick"}, {"Stick", "State"}, {{1, 0, 0}}},
      {0x1, 0x800, {"Common"}, {"Stick", "Common"}, {}},
      {0x1, 0x800, {}, {"Stick", "Common", "State"}, {{1, 0, 0}}},
      {0x1, 0, {"Stick"}, {"State"}, {{1, 0, 0}}},
      {0, 0, {"Stick"}, {}, {}},
  };
  for (const Case& k : cases) {
    reset();
    yes_ = k.yes;
    st32(kChar + 1960, k.bits);
    st32(kChar + 1964, k.seen);
    EXPECT_EQ(frame(), 8);
    // The common transitions are kept in the log here, since whether they are reached is part of
    // what is tested.
    EXPECT_EQ(without({"Default", "State5", "ModelFlag", "Steer", "Drop", "Accum", "Masks"}), k.log);
    EXPECT_EQ(states(), k.states);
    if (k.bits == 0x800) {
      EXPECT_EQ(first_args(*consume_), (Ids{0, 1, 4, 3}));
    }
  }
}

TEST_F(SlideStateTest, HeadChecksEndTheFrame) {
  reset();
  // The default check says no and the second check says yes, so the log has to end at the second
  // entry, before the model flag and steering.
  yes_ = {"State5"};
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(call_log(), (Log{"Default", "State5"}));
  EXPECT_EQ(arg0("State5"), 15u);
}

class DropProbeTest : public SlideStateTest {
 protected:
  // The base SetUp has to come first: it stores the probe's scale, length and bound, and the fakes
  // added here cover only the probe's own calls.
  void SetUp() override {
    SlideStateTest::SetUp();
    // Ten words are passed: the output address, four of vector, four of orientation and the mode.
    // The last two lie beyond the recorded eight and are read from the stack.
    rotate_ = &fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext&, const FakeCall& k) {
      rotate_tail_[0] = ld32(k.esp + 4 + 4 * 8);
      rotate_tail_[1] = ld32(k.esp + 4 + 4 * 9);
      // A quarter turn about Y for the test: (x, y, z) -> (z, y, -x).
      float x = k.arg_f32(1), y = k.arg_f32(2), z = k.arg_f32(3);
      // The turn gives each axis a different result, (2, 4, 6) to (6, 4, -2), so a missing
      // rotation or swapped components would show in the start point.
      put_floats_static(k.args[0], z, y, -x);
    });
    segment_ = &fake(guest_addr::Segment_Set, "Segment").pops(24).does([](GuestContext&, const FakeCall& k) {
      // Fills the record the way the later queries expect it: the fraction at +144 starts at 1,
      // the start point goes to +32 and the vector to +48.
      stf32(k.ecx + 144, 1.0f);
      for (uint32_t i = 0; i < 4; ++i) {
        st32(k.ecx + 32 + 4 * i, ld32(k.args[0] + 4 * i));
        st32(k.ecx + 48 + 4 * i, ld32(k.args[1] + 4 * i));
      }
    });
    package_ = &fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8);
    // Copies the start and the vector out during the call, because the record is a local of the
    // probe on the guest stack. It also sets the fraction the probe will read next, and checks
    // that the word at +136 was zero by then.
    objects_ = &fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(ld32(k.args[0] + 136), 0u);
          stf32(k.args[0] + 144, fraction_);
          for (uint32_t i = 0; i < 4; ++i) {
            start_[i] = ldf32(k.args[0] + 32 + 4 * i);
            vec_[i] = ldf32(k.args[0] + 48 + 4 * i);
          }
        });
  }
  // Writes a zero w, so the start's w comes from the position alone: 1 + 0 = 1.
  static void put_floats_static(uint32_t a, float x, float y, float z) {
    stf32(a, x);
    stf32(a + 4, y);
    stf32(a + 8, z);
    stf32(a + 12, 0.0f);
  }
  float fraction_ = 1.0f;
  uint32_t rotate_tail_[2] = {};
  float start_[4] = {}, vec_[4] = {};
  FakeGuestFunction *rotate_, *segment_, *package_, *objects_;
};

TEST_F(DropProbeTest, SegmentStartsAheadAndRaised) {
  put_floats(kChar + 2084, {1, 2, 3, 0});
  put_floats(kScene + 200, {10, 20, 30, 1});
  put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  // Drops whatever setup logged, so the log holds the probe's four calls only.
  clear_calls();
  EXPECT_EQ(call_this(CharacterF_ProbeDropAtOffset, kChar), 0);
  EXPECT_EQ(call_log(), (Log{"Rotate", "Segment", "Package", "Objects"}));
  const FakeCall& r = rotate_->call(0);
  // The offsets (1, 2, 3) doubled by the probe's scale before the rotation sees them.
  EXPECT_EQ(r.arg_f32(1), 2.0f);
  EXPECT_EQ(r.arg_f32(2), 4.0f);
  EXPECT_EQ(r.arg_f32(3), 6.0f);
  EXPECT_EQ(r.arg_f32(5), 0.1f);
  EXPECT_EQ(r.arg_f32(6), 0.2f);
  EXPECT_EQ(r.arg_f32(7), 0.3f);
  EXPECT_EQ(rotate_tail_[0], bits(0.4f));
  EXPECT_EQ(rotate_tail_[1], 4u);
  // r = (6, 4, -2): start (16, 24 + 1, 28, 1), straight down by 3.
  EXPECT_EQ(std::vector<float>(start_, start_ + 4), (std::vector<float>{16, 25, 28, 1}));
  EXPECT_EQ(std::vector<float>(vec_, vec_ + 4), (std::vector<float>{0, -3, 0, 0}));
  EXPECT_EQ(package_->call(0).ecx, guest_data::AssetManager);
  // Both queries must work on the record that the segment was written to; here its address is
  // compared with the one the segment call received in ECX.
  EXPECT_EQ(package_->call(0).args[0], segment_->call(0).ecx);
  EXPECT_EQ(package_->call(0).args[1], 0u);
  EXPECT_EQ(objects_->call(0).ecx, guest_data::AssetManager);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(segment_->call(0).args[2 + i], 0u);
}

// The start height's sum stays on the x87 stack for the added 1; the start is stored. Expected
// bits from a model of the steps with exact fractions, each rounded to 53 or 24 bits as the
// control word says and the start to f32.
TEST_F(DropProbeTest, StartHeightKeepsTheSum) {
  // The offset doubles to about 1.61 and the position is about 29.78, so the sum is near 31.39 and
  // the added 1 carries it past 32. There the spacing of f32 values doubles, which makes an early
  // rounding of the sum visible in the last bit.
  put_floats(kChar + 2084, {0, 0x1.9c9296p-1f, 0, 0});
  put_floats(kScene + 200, {10, 0x1.dc86dcp+4f, 30, 1});
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.032802p+5f}, {0x007F, 0x1.032804p+5f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(CharacterF_ProbeDropAtOffset, kChar), 0);
    EXPECT_EQ(bits(start_[1]), bits(want));
  }
}

// 3 x the hit fraction stays on the x87 stack for the compare; the bound is the product as it
// rounds to 24 bits, below the product at 53 bits, so only the kept product is a drop. Both from
// a model of the step with exact fractions.
TEST_F(DropProbeTest, DropComparesTheKeptProduct) {
  // The fraction is about 0.954, so the product is about 2.863. At 24 bits it equals the bound,
  // and the strict comparison gives no drop.
  stf32(guest_data::Float_2FD954, 0x1.6e765ap+1f);
  fraction_ = 0x1.e89dcep-1f;
  const std::pair<uint16_t, uint8_t> cases[] = {{0x037F, 1}, {0x007F, 0}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(CharacterF_ProbeDropAtOffset, kChar), 0);
    EXPECT_EQ(c.al(), want);
  }
}

TEST_F(DropProbeTest, DropWhenTheHitLiesFarBelow) {
  struct Case { float fraction; bool drop; };
  // 3 x t > 2.5
  for (const Case& k : std::vector<Case>{{1.0f, true}, {0.9f, true}, {0.8f, false}, {0.5f, false},
                                         {std::numeric_limits<float>::quiet_NaN(), false}}) {
    fraction_ = k.fraction;
    EXPECT_EQ(call_this(CharacterF_ProbeDropAtOffset, kChar), 0);
    EXPECT_EQ(c.al(), k.drop ? 1 : 0) << k.fraction;
  }
}

}  // namespace slide_state_test
