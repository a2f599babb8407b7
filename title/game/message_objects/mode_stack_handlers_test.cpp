/*
 * Runs the mode-stack handlers against guest memory laid out by hand and checks what each leaves
 * behind. The fixture places the object, its scene object, the active character and the HUD at
 * fixed addresses and replaces the called guest functions with recording fakes. A test writes
 * fields by raw offset, calls a handler through call_this, then compares EAX, the changed fields
 * and the recorded calls. The number call_this returns is compared with the argument bytes the
 * handler pops: 0 for the step handlers, 8 for the turn sound with its two pointers. A second
 * fixture adds the constants and the angle wrap that the turning code reads.
 */
#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/platform.h"

namespace mode_stack_handlers_test {

using Log = std::vector<std::string>;

// The blocks lie far enough apart that the largest offset used on the object, 1621, stays well
// short of the vtable at 0x510000.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterVtable = 0x531000;
constexpr uint32_t kCharacterScene = 0x532000;
constexpr uint32_t kHud = 0x533000;

class ModeStackHandlersTest : public GuestTest {
 protected:
  // Only the vtable slots the handlers call are filled: 119 on the object, whose fake the test
  // that needs it registers, and 127 on the character. The pops values match the callee's stack
  // arguments, 4 bytes for one word and 8 for two.
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(guest_data::ActiveCharacter, kCharacter);
    put_object(kCharacter, kCharacterVtable);
    st32(kCharacter + 4, kCharacterScene);
    st32(guest_data::GameStateInGameScreen, kHud);
    st32(kVtable + 4 * 119, 0x600000);
    st32(kCharacterVtable + 4 * 127, 0x601000);
    fake(0x601000, "CharLeave").pops(4);
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    // 0x33 is none of the handlers' own answers (0, 1, 2), so seeing it in EAX proves that a
    // handler passes on the result of SetMode, and seeing 2 proves that it replaced it.
    set_mode_ = &fake(guest_addr::ModeStackObject_SetMode, "SetMode").pops(8).returns(0x33);
  }
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* set_mode_ = nullptr;
};

TEST_F(ModeStackHandlersTest, EndOnAnimation208) {
  struct Case { uint32_t event, current; uint32_t eax; uint32_t event_after; size_t requests; };
  // Without the event the handler waits, even with 0x09000208 current. With it, the event is
  // cleared, and either closing animation answers 0; 0x090001E9 is neither, so 0x09000208 is
  // requested and the answer stays 1.
  for (const Case& k : {Case{0, 0x09000208, 1, 0, 0}, Case{0x16000004, 0x09000208, 0, 0, 0},
                        Case{0x16000004, 0x0900018B, 0, 0, 0}, Case{0x16000004, 0x090001E9, 1, 0, 1}}) {
    // The fake outlives the loop pass, so its record is emptied to make the count below belong to
    // this case alone.
    anim_->clear();
    st32(kSelf + 588, k.event);
    st32(kSelf + 964, k.current);
    EXPECT_EQ(call_this(ModeStackObject_StepEndOnAnimation208, kSelf), 0);
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(ld32(kSelf + 588), k.event_after);
    EXPECT_EQ(anim_->count(), k.requests);
    if (k.requests != 0) {
      EXPECT_EQ(anim_->call(0).args[0], 0x09000208u);
    }
  }
}

TEST_F(ModeStackHandlersTest, SelectPhaseModeEmptiesTheStack) {
  struct Case { uint32_t phase, mode; };
  // Phases 1, 2 and 3 have modes of their own; 0 and 4 both show the fallback to 15.
  for (const Case& k : {Case{0, 15}, Case{1, 16}, Case{2, 17}, Case{3, 18}, Case{4, 15}}) {
    st32(kSelf + 1028, k.phase);
    // The stack count and the tracking byte start nonzero, so the zeros expected below must come
    // from the handler.
    st32(kSelf + 1316, 2);
    st8(kSelf + 1621, 1);
    EXPECT_EQ(call_this(ModeStackObject_StepSelectPhaseMode, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kSelf + 1316), 0u);
    EXPECT_EQ(ld8(kSelf + 1621), 0u);
    EXPECT_EQ(set_mode_->calls().back().args[0], k.mode);
    EXPECT_EQ(set_mode_->calls().back().args[1], 1u);
  }
}

// All three comparisons are strict and each asks for the distance again, hence three Distance
// entries in every log. A value of 100 releases nothing, 30 acquires without starting, and exactly
// 10 does not even ask whether the packages are loaded.
TEST_F(ModeStackHandlersTest, WaitForCharacterUsesTheThreeDistances) {
  put_floats(guest_data::SplitFixedPointScale, {100.0f});  // release beyond
  put_floats(guest_data::Float_317790, {50.0f});           // acquire within
  put_floats(guest_data::Float_31778C, {10.0f});           // start within
  fake(guest_addr::ModeStackObject_ReleaseExtraPackages, "Release");
  fake(guest_addr::ModeStackObject_AcquireExtraPackages, "Acquire");
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  struct Case { double d; uint32_t loaded; Log log; };
  // The loaded answer is judged by its low byte, which must equal 1: 0x101 switches the mode,
  // while 2 does not although it is nonzero.
  const Case cases[] = {
      {200.0, 1, {"Distance", "Release", "Distance", "Distance"}},
      {100.0, 1, {"Distance", "Distance", "Distance"}},
      {30.0, 1, {"Distance", "Distance", "Acquire", "Distance"}},
      {5.0, 0x101, {"Distance", "Distance", "Acquire", "Distance", "Loaded", "SetMode"}},
      {5.0, 2, {"Distance", "Distance", "Acquire", "Distance", "Loaded"}},
      {10.0, 1, {"Distance", "Distance", "Acquire", "Distance"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    std::vector<float> zs;
    // The fake is registered anew for each case with that case's distance. It reads the z
    // component during the call, because the point lives in a stack local of the handler that is
    // gone once the call returns.
    auto& distance = fake(guest_addr::DistanceSquaredFromActiveCharacter, "Distance").returns_st0(k.d).does(
        [&](GuestContext&, const FakeCall& m) { zs.push_back(ldf32(m.args[0] + 8)); });
    fake(guest_addr::ModeStackObject_AreExtraPackagesLoaded, "Loaded").returns(k.loaded);
    EXPECT_EQ(call_this(ModeStackObject_StepWaitForCharacter, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), k.log) << k.d;
    // Every call must get a copy of the position at scene + 200, whose third float is 3.
    EXPECT_EQ(zs, (std::vector<float>{3.0f, 3.0f, 3.0f}));
    if (k.log.back() == "SetMode") {
      EXPECT_EQ(set_mode_->call(0).args[0], 14u);
    }
    EXPECT_EQ(distance.call(0).arg_f32(1), 0.0f);
    // The distance comes back on the x87 stack, so a top other than 0 would mean that one of the
    // three results was left unpopped.
    EXPECT_EQ(c.g_fpu_top, 0u);
  }
}

TEST_F(ModeStackHandlersTest, Slot119Handlers) {
  // Only AL decides: 0x101 has a nonzero low byte and counts as running, while 0x100 further down
  // counts as ended although EAX is not zero.
  fake(0x600000, "Running").returns(0x101);
  EXPECT_EQ(call_this(ModeStackObject_StepUntilSlot119, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_this(ModeStackObject_StepUntilSlot119Ends, kSelf), 0);
  EXPECT_EQ(c.g_eax, 1u);
  // While the sequence runs, both handlers stop after the slot call, so neither SetMode nor the
  // HUD nor the character appears in the log.
  EXPECT_EQ(call_log(), (Log{"Running", "Running"}));
  clear_calls();
  fake(0x600000, "Running").returns(0x100);
  auto& hud = fake(guest_addr::ScreenObject_SetByte585Word616, "Hud").pops(8);
  EXPECT_EQ(call_this(ModeStackObject_StepUntilSlot119, kSelf), 0);
  // The first handler leaves the answer of SetMode in EAX, whereas the second sets 2 itself after
  // its calls.
  EXPECT_EQ(c.g_eax, 0x33u);
  EXPECT_EQ(set_mode_->call(0).args[0], 20u);
  EXPECT_EQ(set_mode_->call(0).args[1], 1u);
  EXPECT_EQ(call_this(ModeStackObject_StepUntilSlot119Ends, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Running", "SetMode", "Running", "Hud", "CharLeave"}));
  EXPECT_EQ(hud.call(0).args[0], 1u);
  EXPECT_EQ(hud.call(0).args[1], 4u);
}

TEST_F(ModeStackHandlersTest, ClosingAnimationAndReleaseSpawned) {
  auto& release = fake(guest_addr::ModeStackObject_ReleaseLinkedObjects, "ReleaseLinked");
  struct Case { uint32_t current, event; uint32_t eax; uint32_t event_after; size_t releases; };
  // When 0x090001EA ends, its event is consumed and the linked objects are released, but the
  // answer is still 1. When 0x090001EB ends, the answer is 0 and the event word keeps its value.
  // An unrelated animation such as 5 answers 1 and leaves the event alone.
  for (const Case& k : {Case{0x090001EA, 0, 1, 0, 0}, Case{0x090001EA, 0x16000004, 1, 0, 1},
                        Case{0x090001EB, 0x16000004, 0, 0x16000004, 0}, Case{0x090001EB, 0, 1, 0, 0},
                        Case{5, 0x16000004, 1, 0x16000004, 0}}) {
    release.clear();
    st32(kSelf + 964, k.current);
    st32(kSelf + 588, k.event);
    EXPECT_EQ(call_this(ModeStackObject_StepClosingAnimation, kSelf), 0);
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(ld32(kSelf + 588), k.event_after);
    EXPECT_EQ(release.count(), k.releases);
  }
  EXPECT_EQ(anim_->calls().back().args[0], 0x090001EBu);
  // The watched object starts with flag word 1; the release bit 0x20 is added by OR, giving 0x21,
  // so flags already set survive.
  st32(kSelf + 1424, 0x540000);
  st32(0x540000 + 552, 1);
  EXPECT_EQ(call_this(ModeStackObject_ReleaseSpawned, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(0x540000 + 552), 0x21u);
  EXPECT_EQ(ld32(kSelf + 1424), 0u);
  // The watch is now 0, so the second call has nothing to mark and still answers 2.
  EXPECT_EQ(call_this(ModeStackObject_ReleaseSpawned, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
}

class ModeStackTurnTest : public ModeStackHandlersTest {
 protected:
  // The constants give a snap limit of 0.01 and a turn fraction of 0.1. The yaw is the second
  // float of the orientation at scene + 216, that is + 220; its neighbours are nonzero so that a
  // stray write to them would show.
  void SetUp() override {
    ModeStackHandlersTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatHundredth, {0.01f});
    put_floats(guest_data::FloatTenth, {0.1f});
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kScene + 216, {0.25f, 0.0f, 0.5f, 0.75f});
    // WrapAngle as the identity (the angles here stay inside one turn).
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  }
};

TEST_F(ModeStackTurnTest, TurnsTowardsTheCharacterByAFraction) {
  put_floats(kCharacterScene + 200, {0.0f, 0.0f, -10.0f, 0.0f});  // straight ahead at yaw 0
  st32(kSelf + 1292, 0);
  EXPECT_EQ(call_this(ModeStackObject_TurnToTarget, kSelf), 0);
  EXPECT_EQ(ldf32(kScene + 220), 0.0f);  // diff 0: unchanged
  // The character to the side: atan2(-10, 0) = -pi/2, turned by a tenth.
  put_floats(kCharacterScene + 200, {10.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(ModeStackObject_TurnToTarget, kSelf), 0);
  // The yaw sought is atan2(-dx, -dz). With dx = 10 and dz = 0 this is -pi/2, so one call moves
  // the yaw from 0 to about -0.157.
  float target = static_cast<float>(std::atan2(-10.0, -0.0));
  float diff = target - 0.0f;
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 0.0f + 0.1f * diff);
  EXPECT_EQ(floats_at(kScene + 216, 1)[0], 0.25f);
  EXPECT_EQ(ldf32(kScene + 224), 0.5f);
  EXPECT_EQ(ldf32(kScene + 228), 0.75f);
  EXPECT_EQ(c.g_fpu_top, 0u);
}

TEST_F(ModeStackTurnTest, SnapsWhenClose) {
  // The target is 0 and the difference 0.005 is under the 0.01 limit, so the yaw lands on the
  // target exactly; a tenth of the way would have left 0.0045.
  stf32(kScene + 220, 0.005f);
  put_floats(kCharacterScene + 200, {0.0f, 0.0f, -10.0f, 0.0f});
  EXPECT_EQ(call_this(ModeStackObject_TurnToTarget, kSelf), 0);
  EXPECT_EQ(ldf32(kScene + 220), 0.0f);
}

// The differences to the character reach the arctangent unrounded: from (-7.37, 5.57) to
// (3.48, -8.25) the snapped yaw is 0xBF2A63D2 at 0x037F and 0xBF2A63D3 at 0x007F (and with the
// differences rounded to floats). Worked out with exact fractions for the differences and the
// double arctangent.
TEST_F(ModeStackTurnTest, SnapsToTheBearingOfTheUnroundedDifferences) {
  const struct {
    uint16_t cw;
    uint32_t yaw;
  } cases[] = {{0x037F, 0xBF2A63D2u}, {0x007F, 0xBF2A63D3u}};
  st32(kSelf + 1292, 0);
  put_floats(kScene + 200, {-7.37f, 0.0f, 5.57f, 0.0f});
  put_floats(kCharacterScene + 200, {3.48f, 0.0f, -8.25f, 0.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // This start lies within 0.01 of the bearing, about -0.66558, so the call snaps and stores the
    // computed bearing itself. It is reset for each control word because the call before has
    // overwritten it.
    stf32(kScene + 220, -0.6655f);
    EXPECT_EQ(call_this(ModeStackObject_TurnToTarget, kSelf), 0);
    EXPECT_EQ(ld32(kScene + 220), k.yaw) << std::hex << k.cw;
  }
}

TEST_F(ModeStackTurnTest, AwayAndRotatedFacing) {
  put_floats(kCharacterScene + 200, {0.0f, 0.0f, -10.0f, 0.0f});
  st32(kSelf + 1292, 2);  // away: the target mirrored behind the object
  EXPECT_EQ(call_this(ModeStackObject_TurnToTarget, kSelf), 0);
  // The sign of the zero matters: atan2(-0.0, -10) is -pi, while +0.0 would give +pi and a turn
  // the other way. One call covers a tenth, about -0.314.
  float away = static_cast<float>(std::atan2(-0.0, -10.0));
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 0.1f * away);
  // Mode 1 with angle 0 faces the character: the transform gives the difference back.
  stf32(kScene + 220, 0.0f);
  st32(kSelf + 1292, 1);
  stf32(kSelf + 1296, 0.0f);
  std::vector<float> matrix;
  // At angle 0 the matrix is the identity, so copying the input vector to the output is the true
  // result of the transform. The matrix is read during the call and kept for the check below.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([&](GuestContext&, const FakeCall& k) {
    matrix = std::vector<float>();
    for (uint32_t i = 0; i < 16; ++i) matrix.push_back(ldf32(k.args[2] + 4 * i));
    for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
  });
  EXPECT_EQ(call_this(ModeStackObject_TurnToTarget, kSelf), 0);
  EXPECT_EQ(ldf32(kScene + 220), 0.0f);
  // The -0.0f entry compares equal to 0.0f, so this check does not pin the sign of that zero.
  EXPECT_EQ(matrix, (std::vector<float>{1, 0, -0.0f, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(call_this(ModeStackObject_ResetFacing, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kSelf + 1292), 0u);
}

TEST_F(ModeStackTurnTest, TurnSoundFollowsTheRate) {
  put_floats(guest_data::FloatZero, {0.0f});
  put_floats(guest_data::Float_317788, {0.1f});   // stop at or below
  put_floats(guest_data::Float_3176E8, {1.0f});   // slow up to
  put_floats(guest_data::Float_317704, {3.0f});   // fast up to
  put_floats(guest_data::Float_31777C, {10.0f});
  put_floats(guest_data::Float_317784, {20.0f});
  put_floats(guest_data::SoundFirstValueScale, {2.0f});
  put_floats(guest_data::ScaledBaseOverFrameRate, {60.0f});
  st32(guest_data::BaseRate, 60);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  constexpr uint32_t kPrev = 0x560000, kCur = 0x561000;
  // Start and Stop flip this flag and Active reports it, so the three fakes behave like one sound
  // list across the successive updates.
  bool active = false;
  fake(guest_addr::SoundList_IsAnyActive, "Active").does([&](GuestContext& g, const FakeCall&) { g.g_eax = active; });
  auto& id_active = fake(guest_addr::SoundList_IsIdActive, "IdActive").pops(4).returns(0);
  auto& stop = fake(guest_addr::Sound_StopList, "Stop").does([&](GuestContext&, const FakeCall&) { active = false; });
  auto& start = fake(guest_addr::SoundQueue_StartOnList, "Start").pops(20).does([&](GuestContext&, const FakeCall&) {
    active = true;
  });
  auto& pitch = fake(guest_addr::SoundList_SetValueAll2, "Pitch").pops(4);
  auto& volume = fake(guest_addr::SoundList_SetValueAll, "Volume").pops(4);
  fake(guest_addr::AngleDifference, "Diff").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(static_cast<double>(k.arg_f32(0)) - k.arg_f32(1));
  });
  // Rate 0.5: the slow sound starts; values: w = 10 x 0.5 = 5, -24000 - 10, 100 - 0.
  put_floats(kPrev, {0, 1.0f, 0, 0});
  put_floats(kCur, {0, 0.5f, 0, 0});
  // The numerator and the divisor are both 60, so the rate is just the yaw difference, 0.5. The
  // weight 5 times the scale 2 gives 10, which is taken from -24000.
  EXPECT_EQ(call_this(ModeStackObject_UpdateTurnSound, kSelf, kPrev, kCur), 8);
  EXPECT_EQ(start.call(0).ecx, kSelf + 1452);
  EXPECT_EQ(start.call(0).args[0], 0x1AF00629u);
  EXPECT_EQ(ldf32(start.call(0).args[1]), 1.0f);
  EXPECT_EQ(start.call(0).args[2], guest_data::DefaultOrientation);
  EXPECT_EQ(static_cast<int32_t>(pitch.call(0).args[0]), -24010);
  EXPECT_EQ(volume.call(0).args[0], 100u);
  // Rate 2: the slow one is stopped and the fast one started; w = 20 x (2 - 1) = 20.
  put_floats(kCur, {0, 3.0f, 0, 0});
  // The yaw difference is 2, past the slow limit of 1. The list is active but the fast id is not,
  // so the running sound is stopped before the other starts; the weight 20 times 2 gives -24040.
  EXPECT_EQ(call_this(ModeStackObject_UpdateTurnSound, kSelf, kPrev, kCur), 8);
  EXPECT_EQ(id_active.calls().back().args[0], 0x1AF0062Du);
  EXPECT_EQ(stop.count(), 1u);
  EXPECT_EQ(start.calls().back().args[0], 0x1AF0062Du);
  EXPECT_EQ(static_cast<int32_t>(pitch.calls().back().args[0]), -24040);
  // Rate 0: stopped.
  put_floats(kCur, {0, 1.0f, 0, 0});
  // Equal yaws give rate 0, below the 0.1 limit, so the list is stopped and nothing replaces it.
  EXPECT_EQ(call_this(ModeStackObject_UpdateTurnSound, kSelf, kPrev, kCur), 8);
  EXPECT_EQ(stop.count(), 2u);
  EXPECT_FALSE(active);
  EXPECT_EQ(c.g_fpu_top, 0u);
}

// r = |difference| x (K / n) with the quotient kept, stored as a float; with a unit weight and the
// pitch scale 2^25 the pitch shows every bit of r (2^25 r is a whole number). The divisor n is the
// frame word read as unsigned: the signed load plus 2^32 under the precision control, so 0x80000081
// arrives as 2^31 + 256 at 0x007F. Expected values from exact fractions, each step rounded to 53 or
// 24 bits, the store to a float; r is 0x3EB0C7BB / 0x3EB0C7BA in the first pair. The divisor
// converted without the rounded 2^32 gives -33578430 at 0x007F too.
TEST_F(ModeStackTurnTest, TurnRateKeepsTheQuotientOnTheX87Stack) {
  put_floats(guest_data::FloatZero, {0.0f});
  put_floats(guest_data::Float_317788, {0.1f});
  put_floats(guest_data::Float_3176E8, {1.0f});
  put_floats(guest_data::Float_31777C, {1.0f});
  put_floats(guest_data::SoundFirstValueScale, {0x1p25f});
  stf32(guest_data::FloatTwoPow32, 0x1p32f);
  constexpr uint32_t kPrev = 0x560000, kCur = 0x561000;
  // Both queries answer 1, so the wanted sound counts as already playing and the update goes
  // straight to its values; no start or stop is expected here.
  fake(guest_addr::SoundList_IsAnyActive, "Active").returns(1);
  fake(guest_addr::SoundList_IsIdActive, "IdActive").pops(4).returns(1);
  auto& pitch = fake(guest_addr::SoundList_SetValueAll2, "Pitch").pops(4);
  fake(guest_addr::SoundList_SetValueAll, "Volume").pops(4);
  fake(guest_addr::AngleDifference, "Diff").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(static_cast<double>(k.arg_f32(0)) - k.arg_f32(1));
  });
  struct Case {
    uint16_t cw;
    uint32_t divisor;
    float numerator, prev, cur;
    int32_t pitch;
  };
  // In the third row 2^31 / (2^31 + 129) rounds to the float 1 - 2^-24; times 2^25 that is
  // 33554430, and -24000 less that gives -33578430. In the fourth the divisor is 2^31 + 256, the
  // float is 1 - 2^-23, and the pitch ends in 428.
  const Case cases[] = {
      {0x037F, 60, 0x1.0ae496p+5f, 0x1.864994p-2f, 0x1.008a06p+0f, -11609467},
      {0x007F, 60, 0x1.0ae496p+5f, 0x1.864994p-2f, 0x1.008a06p+0f, -11609466},
      {0x037F, 0x80000081u, 0x1p31f, 0.5f, 1.5f, -33578430},
      {0x007F, 0x80000081u, 0x1p31f, 0.5f, 1.5f, -33578428},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "divisor 0x" << std::hex << k.divisor << ", cw 0x" << k.cw);
    c.g_fpu_cw = k.cw;
    st32(guest_data::BaseRate, k.divisor);
    put_floats(guest_data::ScaledBaseOverFrameRate, {k.numerator});
    put_floats(kPrev, {0, k.prev, 0, 0});
    put_floats(kCur, {0, k.cur, 0, 0});
    // Without this, call(0) would keep showing the first case's pitch.
    pitch.clear();
    EXPECT_EQ(call_this(ModeStackObject_UpdateTurnSound, kSelf, kPrev, kCur), 8);
    ASSERT_EQ(pitch.count(), 1u);
    EXPECT_EQ(static_cast<int32_t>(pitch.call(0).args[0]), k.pitch);
  }
}

}  // namespace mode_stack_handlers_test
