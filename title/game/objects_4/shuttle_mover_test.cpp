/*
 * Runs the mover's set-up and its per-frame step against hand-laid guest memory, with fakes that
 * record the engine calls and stand in for their results. The set-up tests feed a placement node
 * and two list entries in and read the derived path, angles and timer back out of the object. The
 * step tests skip set-up: they write those same object fields directly, choose the state word at
 * +956 and run one step. The states form a loop, 0 waiting at the start, 1 travelling out, 2
 * waiting at the end, 3 travelling back. Offsets are plain numbers, so a layout change must be
 * carried over here by hand.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace shuttle_mover_test {

// The blocks lie far enough apart (0x10000 between object and scene) that the object's 1100 bytes
// cannot run into the next one.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kList = 0x530000;
constexpr uint32_t kEntries = 0x531000;  // entry i at +40 i
constexpr float kHalfPi = 1.57079637f;

class ShuttleMoverTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    // The code under test reads its constants from guest memory, so they must be stored before any
    // call. The 0.5 and 0.25 agree with the easing shares the travel tests expect: from speed 0
    // towards 2, one step gives 1.0 going out and 0.5 coming back.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatHalfPi, kHalfPi);
    stf32(guest_data::FloatMinusHalfPi, -kHalfPi);
    stf32(guest_data::NormaliseMinLength, 1e-4f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::Float_2EE920, 0.25f);
    stf32(guest_data::GameClock, 30.0f);
    // Entry i is the body for state i, so the order matters: wait at start, out, wait at end,
    // back. The last test swaps one entry for an address the step does not know.
    const uint32_t states[4] = {0x5CBCC, 0x5CC30, 0x5CCCF, 0x5CD37};
    for (uint32_t i = 0; i < 4; ++i) st32(guest_data::ShuttleMoverObject_Step_JumpTable + 4 * i, states[i]);
  }
};

class ShuttleSetupTest : public ShuttleMoverTest {
 protected:
  void SetUp() override {
    ShuttleMoverTest::SetUp();
    // Non-zero results from the model and lookup fakes let set-up run to its end; the refusal test
    // turns one of them to 0 at a time.
    model_ = &fake(guest_addr::GameObject_AttachModelResource, "Model").pops(20).returns(0x600000);
    lookup_ = &fake(guest_addr::LookupIdOrNone, "Lookup").returns(kList);
    fake(guest_addr::ListAsset_GetEntry, "Entry").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = kEntries + 40 * k.args[0];
    });
    // The argument is a pointer, so the four floats are copied while the call is running; the
    // memory behind it may be reused by the time the test looks.
    vec_ = &fake(guest_addr::SceneObject_SetVector216, "Angles").pops(4).does([this](GuestContext&, const FakeCall& k) {
      angles_ = floats_at(k.args[0], 4);
    });
    pos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "GroupMask").pops(8);
    // Wait at start, wait at end, first wait and cruising speed, all different so that a mixed-up
    // offset shows in the results.
    put_floats(kNode + 56, {1.5f, 2.5f, 3.5f, 0.75f});
    put_words(kNode + 72, {0x1A00000A, 0x1A00000B});
    st32(kNode + 36, 0x1);
    st32(kNode + 52, 0x05000099);
    // The 99 in the fourth place is bait: the stored points must end in 0, which shows that only
    // x, y and z are taken from an entry.
    put_floats(kEntries, {1, 2, 3, 99});
    put_floats(kEntries + 40, {4, 2, 7, 99});  // end - start = (3, 0, 4): length 5
    // The placed yaw. It differs from the path's yaw, so a test can tell which of the two set-up
    // chose.
    stf32(kScene + 220, 0.3f);
  }
  FakeGuestFunction* model_;
  FakeGuestFunction* lookup_;
  FakeGuestFunction* vec_;
  FakeGuestFunction* pos_;
  FakeGuestFunction* mask_;
  std::vector<float> angles_;
};

TEST_F(ShuttleSetupTest, SetsUpTheLevelPath) {
  EXPECT_EQ(call_this(ShuttleMoverObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Model", "Lookup", "Entry", "Entry", "Angles", "SetPosition", "GroupMask"}));
  EXPECT_EQ(model_->call(0).args[0], 0x0200000Eu);
  EXPECT_EQ(model_->call(0).args[4], 1u);
  EXPECT_EQ(lookup_->call(0).args[0], 0x05000099u);
  EXPECT_EQ(floats_at(kObj + 1020, 4), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(floats_at(kObj + 1036, 4), (std::vector<float>{4, 2, 7, 0}));
  // The difference (3, 0, 4) divided by its length 5.
  EXPECT_EQ(floats_at(kObj + 1052, 4), (std::vector<float>{0.6f, 0, 0.8f, 0}));
  EXPECT_EQ(ldf32(kObj + 1068), 5.0f);
  // Five floats in a row from +1072: travelled and speed start at 0, then come the cruising speed,
  // the wait at the start and the wait at the end.
  EXPECT_EQ(floats_at(kObj + 1072, 5), (std::vector<float>{0, 0, 0.75f, 1.5f, 2.5f}));
  EXPECT_EQ(ld32(kObj + 1092), 0x1A00000Au);
  EXPECT_EQ(ld32(kObj + 1096), 0x1A00000Bu);
  EXPECT_EQ(ld32(kObj + 952), 0x1u);
  // A level path: pitch = pi/2 - asin(0); the yaw along (3, 4).
  ASSERT_EQ(angles_.size(), 4u);
  EXPECT_EQ(angles_[0], kHalfPi);
  // Yaw is atan2(dx, dz), with x first, so a path along +z has yaw 0; here it is about 0.6435.
  EXPECT_FLOAT_EQ(angles_[1], static_cast<float>(std::atan2(3.0, 4.0)));
  EXPECT_EQ(angles_[2], 0.0f);
  EXPECT_EQ(angles_[3], 1.0f);
  EXPECT_EQ(pos_->call(0).ecx, kScene);
  // The position passed is the object's own copy of the start point, not the list entry, whose
  // fourth float is 99.
  EXPECT_EQ(pos_->call(0).args[0], kObj + 1020);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 1u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  // The mover begins in state 0 with the node's first wait of 3.5 rather than the regular 1.5 for
  // the start; the second float is the clock stamp.
  EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{3.5f, 30.0f}));
}

TEST_F(ShuttleSetupTest, LengthSineAndScaleStayOnTheStack) {
  // L² and L stay on the x87 stack: the sine dy / L reaches the arcsine unstored, and 1 / L scales
  // the direction before each component is stored. Expected bits from a separate model with exact
  // fractions, each x87 step (the root included) rounded to 53 or 24 bits and each store to a float.
  auto& asin = fake(guest_addr::Crt_asin, "Asin").returns_st0(0.5);
  put_floats(kEntries, {-0x1.fe6e48p-2f, 0x1.8cebd8p+0f, -0x1.27c144p+2f, 99});
  put_floats(kEntries + 40, {-0x1.7c9014p+1f, -0x1.04cf8ap+1f, -0x1.4e8df2p+0f, 99});
  struct Case {
    uint16_t cw;
    uint64_t sine;
    std::vector<uint32_t> direction;
    uint32_t length;
  };
  // The control words select the two precisions. The first sine has non-zero bits among its lowest
  // 29, which a float widened to double cannot have, so an early store to a float would fail the
  // test. At 24 bits the sine fits a float, and the y and z directions and the length each differ
  // by one in the last place.
  for (const Case& k : {Case{0x037F, 0xbfe4f8000fbbbe52, {0xbee764df, 0xbf27c000, 0x3f1af3b9, 0}, 0x40af38a4},
                        Case{0x007F, 0xbfe4f80020000000, {0xbee764df, 0xbf27c001, 0x3f1af3ba, 0}, 0x40af38a3}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(ShuttleMoverObject_Setup, kObj), 0);
    EXPECT_EQ(std::bit_cast<uint64_t>(asin.calls().back().st0), k.sine) << std::hex << k.cw;
    EXPECT_EQ(words_at(kObj + 1052, 4), k.direction) << std::hex << k.cw;
    EXPECT_EQ(ld32(kObj + 1068), k.length) << std::hex << k.cw;
  }
}

TEST_F(ShuttleSetupTest, SlopeKeepYawZeroCruiseAndShortPaths) {
  // Straight up: the sine 1.0 is not above the bound, so asin(1) = pi/2 and the pitch is 0.
  put_floats(kEntries + 40, {1, 4, 3, 0});
  // Flag 0x8 keeps the placed yaw, which a vertical path needs if it is to face anywhere in
  // particular, since dx and dz are both 0. The zero cruising speed stored next is replaced by
  // 0.5.
  st32(kNode + 36, 0x8);
  stf32(kNode + 68, 0.0f);
  call_this(ShuttleMoverObject_Setup, kObj);
  // The tolerance is needed because the float pi/2 is about 4e-8 larger than the true value, so
  // the subtraction need not give exactly 0.
  EXPECT_NEAR(angles_[0], 0.0f, 1e-6);
  EXPECT_EQ(angles_[1], 0.3f);  // the placed yaw kept
  EXPECT_EQ(ldf32(kObj + 1080), 0.5f);
  EXPECT_EQ(floats_at(kObj + 1052, 4), (std::vector<float>{0, 1, 0, 0}));
  // A negative cruising speed stays; a path shorter than the normalising limit keeps its difference.
  stf32(kNode + 68, -2.0f);
  // The length is about 1.0e-5, under the 1e-4 limit, so the direction is left as the raw
  // difference instead of being scaled to length 1.
  put_floats(kEntries + 40, {1.00001f, 2, 3, 0});
  call_this(ShuttleMoverObject_Setup, kObj);
  EXPECT_EQ(ldf32(kObj + 1080), -2.0f);
  EXPECT_EQ(ldf32(kObj + 1052), static_cast<float>(static_cast<double>(1.00001f) - 1.0));
  // A zero-length path: the length is 0 and the sine unordered.
  put_floats(kEntries + 40, {1, 2, 3, 0});
  // Here dy / L is 0 / 0, a NaN, yet set-up still reports success: coinciding points are no reason
  // to refuse.
  EXPECT_EQ(call_this(ShuttleMoverObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObj + 1068), 0.0f);
}

TEST_F(ShuttleSetupTest, RefusesAtTheFirstFailingStep) {
  struct Case {
    const char* what;
    std::vector<std::string> log;
  };
  // The logs show where each check sits: the scene comes before the model, the node is needed only
  // after the model, and the list is looked up last.
  for (const Case& k : {Case{"no scene", {}}, Case{"no model", {"Model"}}, Case{"no node", {"Model"}},
                        Case{"no list", {"Model", "Lookup"}}}) {
    clear_calls();
    std::string w = k.what;
    st32(kObj + 4, w == "no scene" ? 0 : kScene);
    st32(kObj + 16, w == "no node" ? 0 : kNode);
    model_->returns(w == "no model" ? 0 : 0x600000);
    lookup_->returns(w == "no list" ? 0 : kList);
    st32(kObj + 1084, 0);
    EXPECT_EQ(call_this(ShuttleMoverObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu) << w;
    EXPECT_EQ(call_log(), k.log) << w;
    // The waits are copied before the list lookup, so a missing list leaves 1.5 behind while the
    // earlier refusals leave the 0 written above.
    EXPECT_EQ(ldf32(kObj + 1084), w == "no list" ? 1.5f : 0.0f) << w;
  }
}

class ShuttleStepTest : public ShuttleMoverTest {
 protected:
  void SetUp() override {
    ShuttleMoverTest::SetUp();
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer");
    sound_ = &fake(guest_addr::Sound_StartAtPoint, "Sound").does([this](GuestContext&, const FakeCall& k) {
      heard_at_ = floats_at(k.args[1], 4);
    });
    move_ = &fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([this](GuestContext&, const FakeCall& k) {
      moved_ = floats_at(k.args[0], 4);
    });
    pos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4);
    // The same values set-up derives for the path from (1, 2, 3) to (4, 2, 7), so a step can be
    // tested without running set-up first.
    put_floats(kObj + 1020, {1, 2, 3, 0});
    put_floats(kObj + 1036, {4, 2, 7, 0});
    put_floats(kObj + 1052, {0.6f, 0, 0.8f, 0});
    stf32(kObj + 1068, 5.0f);
    stf32(kObj + 1080, 2.0f);
    put_floats(kObj + 1084, {1.5f, 2.5f});
    put_words(kObj + 1092, {0xE, 0x5});
    put_floats(kScene + 200, {9, 8, 7, 6});
  }
  // Clears the log and forces the state, so each call stands alone; handled states and
  // out-of-range ones alike must return 2.
  void step(uint32_t state) {
    clear_calls();
    st32(kObj + 956, state);
    EXPECT_EQ(call_this(ShuttleMoverObject_Step, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  FakeGuestFunction* timer_;
  FakeGuestFunction* sound_;
  FakeGuestFunction* move_;
  FakeGuestFunction* pos_;
  std::vector<float> heard_at_;
  std::vector<float> moved_;
};

TEST_F(ShuttleStepTest, WaitsPlayTheirSoundsWhenTheTimerRunsOut) {
  struct Case {
    uint32_t state, expired, sound, next;
  };
  // Leaving the start plays the sound at +1096 (0x5) and leaving the end plays the one at +1092
  // (0xE), heard at the scene's position. Until the timer reports expiry the state stays and
  // nothing sounds.
  for (const Case& k : {Case{0, 0, 0, 0}, Case{0, 1, 0x5, 1}, Case{2, 0, 0, 2}, Case{2, 1, 0xE, 3}}) {
    timer_->returns(k.expired);
    step(k.state);
    EXPECT_EQ(timer_->call(0).ecx, kObj + 936);
    EXPECT_EQ(ld32(kObj + 956), k.next);
    if (k.expired) {
      EXPECT_EQ(sound_->call(0).args[0], k.sound);
      EXPECT_EQ(heard_at_, (std::vector<float>{9, 8, 7, 6}));
    } else {
      EXPECT_EQ(sound_->count(), 0u);
    }
  }
}

TEST_F(ShuttleStepTest, TravelOutEasesAndArrives) {
  // Speed 0 eased by half towards 2: 1.0; travelled 1.0 of 5.
  put_floats(kObj + 1072, {0, 0});
  step(1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Translate"}));
  EXPECT_EQ(floats_at(kObj + 1072, 2), (std::vector<float>{1.0f, 1.0f}));
  EXPECT_EQ(moved_, (std::vector<float>{0.6f, 0, 0.8f, 0}));
  EXPECT_EQ(ld32(kObj + 956), 1u);
  // Speed 1 eased to 1.5; 3.5 + 1.5 reaches exactly 5: arrived.
  put_floats(kObj + 1072, {3.5f, 1.0f});
  step(1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetPosition"}));
  EXPECT_EQ(floats_at(kObj + 1072, 2), (std::vector<float>{5.0f, 0.0f}));
  EXPECT_EQ(pos_->call(0).args[0], kObj + 1036);
  EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{2.5f, 30.0f}));
  EXPECT_EQ(ld32(kObj + 956), 2u);
  // An unordered distance keeps travelling.
  put_floats(kObj + 1072, {std::nanf(""), 1.0f});
  step(1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Translate"}));
}

TEST_F(ShuttleStepTest, TravelBackEasesAndArrives) {
  // Speed 0 eased by a quarter towards 2: 0.5; 4 - 0.5 = 3.5.
  put_floats(kObj + 1072, {4.0f, 0});
  step(3);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Translate"}));
  EXPECT_EQ(floats_at(kObj + 1072, 2), (std::vector<float>{3.5f, 0.5f}));
  EXPECT_EQ(moved_, (std::vector<float>{-0.3f, -0.0f, -0.4f, -0.0f}));
  // 0.5 - 0.875 is below 0: arrived at the start.
  put_floats(kObj + 1072, {0.5f, 0.5f});
  step(3);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SetPosition"}));
  EXPECT_EQ(floats_at(kObj + 1072, 2), (std::vector<float>{0.0f, 0.0f}));
  EXPECT_EQ(pos_->call(0).args[0], kObj + 1020);
  EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{1.5f, 30.0f}));
  EXPECT_EQ(ld32(kObj + 956), 0u);
}

TEST_F(ShuttleStepTest, OtherStatesAndUnknownEntries) {
  // A state past the four table entries makes no call and leaves through the normal return value.
  step(4);
  EXPECT_TRUE(call_log().empty());
  constexpr uint32_t kElsewhere = 0x570000;
  auto& other = fake(kElsewhere, "Elsewhere").returns(0x44);
  st32(guest_data::ShuttleMoverObject_Step_JumpTable + 4, kElsewhere);
  clear_calls();
  // The step() helper is not used because it insists on a result of 2, while here the foreign
  // body's own result must come through.
  st32(kObj + 956, 1);
  EXPECT_EQ(call_this(ShuttleMoverObject_Step, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x44u);
  // The body sees the test's return address, so the step jumps to it instead of calling it, and
  // the body returns straight to the step's caller.
  EXPECT_EQ(other.call(0).ret, kTestReturn);
}

}  // namespace shuttle_mover_test
