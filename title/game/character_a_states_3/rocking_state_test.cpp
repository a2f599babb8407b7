/*
 * Runs the rocking state's handler phase by phase over a small hand-built character, scene, motion
 * record and two spawned objects. Every guest routine the handler calls is replaced by a fake that
 * logs the call and, where needed, answers from members a test can change. Vector arguments are
 * copied into one shared list in call order, so its indexes follow the sequence of calls. The step
 * fixture builds on the entry fixture by registering both objects and giving the state mid-swing
 * values.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace rocking_state_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
using Floats = std::vector<float>;
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;
namespace RK = RockingState;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kSlot134 = 0x521000;
constexpr uint32_t kLinked = 0x530000;
constexpr uint32_t kLinkedScene = 0x531000;
constexpr uint32_t kMarker = 0x540000;
constexpr uint32_t kMarkerScene = 0x541000;

class RockingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The vtable pointer is the first word of the character, and slot 134 lies 4 x 134 = 536 bytes
    // into the table.
    st32(kChar, kVtable);
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CA::kSceneObject, kScene);
    // The handler reaches the motion record through the scene object, so this link has to exist
    // before a step runs.
    st32(kScene + kCharacterASceneMotionRecord, kModel);
    st32(kChar + CA::kSerialId, 0x777);
    put_floats(kScene + SceneNode::kPosition, {1, 2, 3, 4});
    // Four different values, so a swapped component shows up. The 1.5 and the 7 are the ones a
    // step has to hand back unchanged.
    put_floats(kScene + SceneNode::kRotation, {0.25f, 1.5f, -0.5f, 7});
    put_floats(guest_data::DefaultOrientation, {0, 0, 0, 1});
    st32(kLinked + RegisteredObject::kSceneObject, kLinkedScene);
    st32(kLinked + RegisteredObject::kSerialId, 0x1111);
    st32(kMarker + RegisteredObject::kSceneObject, kMarkerScene);
    st32(kMarker + RegisteredObject::kSerialId, 0x2222);
    // Most of these constants are exact in binary, which lets the tests compare floats for
    // equality. They are picked for easy sums and are not claimed to be the title's own values.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2F0AF0, 0.5f);
    stf32(guest_data::Float_2F3018, 2.0f);
    stf32(guest_data::Float_2F7768, 0.25f);
    stf32(guest_data::Float_318B88, -0.1f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::ProximityStrengthScale, 0.25f);
    stf32(guest_data::Float_318244, 4.0f);
    stf32(guest_data::Float_315CBC, 2.0f);
    stf32(kChar + CA::kSpeedScale, 0.5f);

    auto answer = [this](const char* name, uint32_t addr, uint32_t pops) {
      std::string n = name;
      // The name is captured by copy because the local string ends with this call. A name absent
      // from answers_ reads as 0, so both exits stay closed by default.
      fakes_[n] = &fake(addr, n).pops(pops).does([this, n](GuestContext& g, const FakeCall&) { g.g_eax = answers_[n]; });
    };
    answer("Queued", guest_addr::Character_ApplyQueuedBehaviourState, 0);
    answer("Default", guest_addr::Character_ReturnToDefaultState, 0);
    fakes_["Slot134"] = &fake(kSlot134, "Slot134");
    fakes_["Restart"] = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    // An unregistered serial yields 0 from the map, which is how the handler sees an object that
    // has gone.
    fakes_["Find"] = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = registered_[k.args[0]]; });
    fakes_["Create"] = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext& g, const FakeCall& k) {
      Words w;
      // Reads the twelve arguments straight from the guest stack; the 4 skips the return address.
      // No pops are declared, as the caller cleans up after a cdecl call.
      for (uint32_t i = 0; i < 12; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
      creations_.push_back(w);
      // The package in the first word tells the marker from the linked object, and setting either
      // member to 0 makes that creation fail.
      g.g_eax = w[0] == 0x01000040 ? new_marker_ : new_linked_;
    });
    fakes_["Scale"] = &fake(guest_addr::SceneObject_SetScale, "Scale").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { vectors_.push_back(floats_at(k.args[0], 4)); });
    fakes_["Place"] = &fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20);
    fakes_["Clamp"] = &fake(guest_addr::GameProgress_SetClampedInt4, "Clamp").pops(4);
    fakes_["Flag1504"] = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    fakes_["Destroy"] = &fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
    fakes_["Position"] = &fake(guest_addr::SceneObject_SetPosition, "Position").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { vectors_.push_back(floats_at(k.args[0], 4)); });
    fakes_["Offset"] = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          // Fills the caller's buffer from offset_, so a test steers both the push and the drag
          // through that one array.
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, offset_[i]);
          g.g_eax = k.args[0];
        });
    fakes_["AccumXyz"] = &fake(guest_addr::Character_AddFrameScaledXyzToAccumB, "AccumXyz").pops(12);
    fakes_["AccumVec"] = &fake(guest_addr::Character_AddFrameScaledVecToAccumB, "AccumVec").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { vectors_.push_back(floats_at(k.args[0], 4)); });
    // MoveFloatTowards as the title's: a step of at most |max| towards the target, left in ST0.
    fakes_["Towards"] = &fake(guest_addr::MoveFloatTowards, "Towards").does([](GuestContext& g, const FakeCall& k) {
      float v = ldf32(k.args[0]);
      float diff = k.arg_f32(1) - v;
      float lim = std::fabs(k.arg_f32(2));
      // The limit applies in both directions, so a value above the target moves down: 0.5 towards
      // 0.157 with a limit of 0.125 gives 0.375.
      float moved = v + std::clamp(diff, -lim, lim);
      stf32(k.args[0], moved);
      // The result is also left in ST0 as the handler expects; run() would notice if it were not
      // popped.
      g.fpush(moved);
    });
    fakes_["Approach"] = &fake(guest_addr::ApproachAngle, "Approach").does([this](GuestContext& g, const FakeCall&) {
      // Even calls answer 0.7 and odd ones 0.8. A full step makes exactly two calls, so the first
      // angle gets 0.7 in every step even though the counter is not reset.
      g.fpush(approach_answers_[approach_calls_++ % 2]);
    });
    fakes_["Vector216"] = &fake(guest_addr::SceneObject_SetVector216, "Vector216").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { vectors_.push_back(floats_at(k.args[0], 4)); });
    fakes_["Counter"] = &fake(guest_addr::Character_ResetBoundedCounter, "Counter");
  }
  // Starts each run with empty records, so call and vector indexes count from 0. The x87 top must
  // be the same afterwards, which catches a result pushed by a fake and left on the stack.
  void run(uint32_t phase) {
    clear_calls();
    creations_.clear();
    vectors_.clear();
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(CharacterA_RockingStateHandler, kChar, phase, 0u), 8);
    EXPECT_EQ(c.g_fpu_top, top);
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::map<std::string, uint32_t> answers_;
  std::map<uint32_t, uint32_t> registered_;
  std::vector<Words> creations_;
  std::vector<Floats> vectors_;
  float offset_[4] = {1, 2, 3, 4};
  double approach_answers_[2] = {0.7, 0.8};
  int approach_calls_ = 0;
  uint32_t new_marker_ = kMarker;
  uint32_t new_linked_ = kLinked;
};

// An offset of 1.5 is below the constant 2, so both objects are created, the marker first.
TEST_F(RockingTest, EntryCreatesMarkerAndLinkedObject) {
  stf32(kChar + S3::kProbeOffset, 1.5f);
  st32(kChar + CA::kBehaviourFlags, 0x10);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Restart", "Create", "Scale", "Create", "Place", "Clamp", "Flag1504"}));
  EXPECT_EQ(fakes_["Restart"]->call(0).args[0], 0x090001EEu);
  // 0x10 | 0x401 = 0x411: the bit that was already set is kept.
  EXPECT_EQ(ld32(kChar + CA::kBehaviourFlags), 0x411u);
  ASSERT_EQ(creations_.size(), 2u);
  // The marker's height is 2 + 1.5 = 3.5, and its orientation is the default rather than the
  // scene's rotation.
  EXPECT_EQ(creations_[0], (Words{0x01000040, 0x040000B0, bits(1.0f), bits(3.5f), bits(3.0f), bits(4.0f), 0, 0, 0,
                                  bits(1.0f), 0, bits(1.0f)}));
  // The linked object takes the scene's plain position and its rotation vector, with 0.5 as the
  // last argument.
  EXPECT_EQ(creations_[1], (Words{0x01000004, 0x040001DB, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f),
                                  bits(0.25f), bits(1.5f), bits(-0.5f), bits(7.0f), 0, bits(0.5f)}));
  EXPECT_EQ(fakes_["Scale"]->call(0).ecx, kMarkerScene);
  EXPECT_EQ(vectors_[0], (Floats{2, 2, 2, 0}));
  const FakeCall& place = fakes_["Place"]->call(0);
  EXPECT_EQ(place.ecx, kLinked);
  EXPECT_EQ((Words(place.args, place.args + 5)), (Words{0x777, 0, 0, 0, bits(1.0f)}));
  EXPECT_EQ(ld32(kChar + RK::kMarkerSerial), 0x2222u);
  EXPECT_EQ(ld32(kChar + RK::kLinkedSerial), 0x1111u);
  // The log holds one Scale call, for the marker, so these values show that entry wrote the linked
  // object's scale directly.
  EXPECT_EQ(floats_at(kLinkedScene + SceneNode::kScale, 4), (Floats{0.1f, 0.1f, 0.1f, 0}));
  EXPECT_EQ(fakes_["Clamp"]->call(0).ecx, guest_data::GameProgressRecord);
  EXPECT_EQ(fakes_["Clamp"]->call(0).args[0], 0u);
  EXPECT_EQ((Words(fakes_["Flag1504"]->call(0).args, fakes_["Flag1504"]->call(0).args + 2)), (Words{0, 0}));
  EXPECT_EQ(ldf32(kChar + RK::kCountdown), 180.0f);
  EXPECT_EQ(ldf32(kChar + RK::kAmplitude), 0.5235988f);
  EXPECT_EQ(ldf32(kChar + RK::kPhase), 0.0f);
}

TEST_F(RockingTest, EntryWithoutMarkerOrLinkedObject) {
  stf32(kChar + S3::kProbeOffset, 2.0f);  // not below the constant: no marker
  st32(kChar + RK::kMarkerSerial, 0x55);
  st32(kChar + RK::kLinkedSerial, 0x66);
  // Creation of the linked object fails, so Place is absent from the log, yet Clamp and Flag1504
  // still run.
  new_linked_ = 0;
  run(1);
  EXPECT_EQ(call_log(), (Log{"Restart", "Create", "Clamp", "Flag1504"}));
  // Neither serial is written when its object was not created, so the old values remain.
  EXPECT_EQ(ld32(kChar + RK::kMarkerSerial), 0x55u);
  EXPECT_EQ(ld32(kChar + RK::kLinkedSerial), 0x66u);
}

TEST_F(RockingTest, LeaveDestroysOnlyTheMarker) {
  st32(kChar + RK::kMarkerSerial, 0x2222);
  st32(kChar + RK::kLinkedSerial, 0x1111);
  registered_[0x2222] = kMarker;
  // Registered as well, so that leaving it alone is the handler's choice and not the result of a
  // failed lookup.
  registered_[0x1111] = kLinked;
  run(2);
  EXPECT_EQ(call_log(), (Log{"Find", "Destroy"}));
  EXPECT_EQ(fakes_["Find"]->call(0).args[0], 0x2222u);
  EXPECT_EQ(fakes_["Destroy"]->call(0).ecx, kMarker);
  // With the marker already gone, the lookup gives 0 and no destroy request may follow.
  registered_.erase(0x2222);
  run(2);
  EXPECT_EQ(call_log(), (Log{"Find"}));
}

// A non-zero answer from either routine has to end the step there; the log shows that not even the
// virtual call is made.
TEST_F(RockingTest, QueuedAndDefaultComeFirst) {
  answers_["Queued"] = 1;
  run(0);
  EXPECT_EQ(call_log(), (Log{"Queued"}));
  answers_["Queued"] = 0;
  answers_["Default"] = 1;
  run(0);
  EXPECT_EQ(call_log(), (Log{"Queued", "Default"}));
}

// Puts the state in the middle of a swing without running entry, so each step test starts from
// known numbers.
class RockingStepTest : public RockingTest {
 protected:
  void SetUp() override {
    RockingTest::SetUp();
    st32(kChar + RK::kMarkerSerial, 0x2222);
    st32(kChar + RK::kLinkedSerial, 0x1111);
    registered_[0x2222] = kMarker;
    registered_[0x1111] = kLinked;
    // The w of 9 stands out from the other components, so a step that fails to keep it is noticed.
    put_floats(kLinkedScene + SceneNode::kScale, {0.4f, 0.4f, 0.4f, 9});
    // Equal to Float_2F0AF0 in this fixture, so d is 0 and the vertical push depends on the offset
    // height alone.
    stf32(kChar + S3::kProbeOffset, 0.5f);
    stf32(kChar + RK::kCountdown, 180.0f);
    stf32(kChar + RK::kAmplitude, 0.5f);
    stf32(kChar + RK::kPhase, 1.0f);
  }
};

// Follows one step from the first call to the last. The full log pins the order, and the countdown
// is still running, so Counter must not appear.
TEST_F(RockingStepTest, FullStep) {
  offset_[1] = 0.0625f;  // W.y = 0.03125, push = 0.0625 + 0 x 0.25
  st32(kChar + CA::kInputFlags, 0xFF);
  stf32(kModel + MR::kVerticalSpeed, 3.0f);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Queued", "Default", "Slot134", "Find", "Towards", "Scale", "Find", "Position", "Offset",
                             "AccumXyz", "Offset", "AccumVec", "Towards", "Approach", "Approach", "Vector216"}));
  // The linked object grows by at most frame x 0.1 = 0.05, its w kept.
  EXPECT_EQ(fakes_["Towards"]->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(fakes_["Towards"]->call(0).arg_f32(2), 0.05f);
  EXPECT_EQ(fakes_["Scale"]->call(0).ecx, kLinkedScene);
  // Computed in float just as the fake does it, so the comparison can be exact.
  const float grown = 0.4f + 0.05f;  // the stand-in's float step
  EXPECT_EQ(vectors_[0], (Floats{grown, grown, grown, 9}));
  EXPECT_EQ(fakes_["Position"]->call(0).ecx, kMarkerScene);
  // The marker's y is the scene's 2 plus the probe offset 0.5; the other components are the
  // scene's own.
  EXPECT_EQ(vectors_[1], (Floats{1, 2.5f, 3, 4}));
  EXPECT_EQ(ld32(kModel + MR::kVerticalSpeed), 0u);
  const FakeCall& push = fakes_["AccumXyz"]->call(0);
  EXPECT_EQ(push.arg_f32(0), 0.0f);
  EXPECT_EQ(push.arg_f32(1), 0.0625f);
  EXPECT_EQ(push.arg_f32(2), 0.0f);
  // 0xFF with bits 0 and 2 cleared.
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0xFAu);
  EXPECT_EQ(vectors_[2], (Floats{0.25f, 0, 0.75f, 1.0f}));  // 0.25 x L, y always 0
  // Amplitude towards 9 degrees by at most frame x 0.25; phase + frame x 4.
  EXPECT_EQ(fakes_["Towards"]->call(1).args[0], kChar + RK::kAmplitude);
  EXPECT_EQ(fakes_["Towards"]->call(1).arg_f32(1), 0.15707964f);
  EXPECT_EQ(fakes_["Towards"]->call(1).arg_f32(2), 0.125f);
  // 0.5 less the limit of 0.125, since the target of 0.157 is further away than one step.
  EXPECT_EQ(ldf32(kChar + RK::kAmplitude), 0.375f);
  // 1 + 0.5 x 4, which also shows that the phase is used before it advances: the angles below come
  // from sin(1), not sin(3).
  EXPECT_EQ(ldf32(kChar + RK::kPhase), 3.0f);
  // Angles from the amplitude and phase before the changes: a = sin(1) x 0.5, b = a / 2.
  const FakeCall& ax = fakes_["Approach"]->call(0);
  const FakeCall& az = fakes_["Approach"]->call(1);
  // Compared within a tolerance because the sine is rounded; the other arguments are checked
  // exactly.
  EXPECT_NEAR(ax.arg_f32(1), 0.42073549f, 1e-7);
  EXPECT_NEAR(az.arg_f32(1), 0.21036775f, 1e-7);
  EXPECT_EQ(ax.arg_f32(0), 0.25f);
  EXPECT_EQ(az.arg_f32(0), -0.5f);
  for (const FakeCall* k : {&ax, &az}) {
    EXPECT_EQ(k->arg_f32(2), 0.1f);
    // The step is the frame value 0.5 times the constant 2.
    EXPECT_EQ(k->arg_f32(3), 1.0f);
  }
  EXPECT_EQ(fakes_["Vector216"]->call(0).ecx, kScene);
  // The outer two angles are the fake's answers in call order, while the yaw 1.5 and the w 7 come
  // straight from the scene.
  EXPECT_EQ(vectors_[3], (Floats{0.7f, 1.5f, 0.8f, 7}));
  EXPECT_EQ(ldf32(kChar + RK::kCountdown), 179.5f);
}

TEST_F(RockingStepTest, VerticalPushIsClamped) {
  struct Case {
    float offset, ly, push;
  } cases[] = {
      {0.5f, 1.0f, 0.1f},        // 1.0 above 0.1
      {0.5f, -1.0f, -0.1f},      // -1.0 below -0.1
            {-1.5f, 1.0f, 0.1f},       // d = -2: 1 - 0.5 = 0.5, above 0.1
      {-0.5f, 0.0f, -0.1f},      // d = -1: 0 - 0.25 = -0.25, below -0.1
      {-0.5f, 0.1875f, -0.0625f},  // d = -1: 0.1875 - 0.25, within the limits
      {0.5f, 0.0625f, 0.0625f},  // within the limits
  };
  for (const Case& k : cases) {
    stf32(kChar + S3::kProbeOffset, k.offset);
    offset_[1] = k.ly;
    run(0);
    ASSERT_EQ(fakes_["AccumXyz"]->count() > 0, true);
    // run() clears the record, so the last call is this row's own push.
    EXPECT_EQ(fakes_["AccumXyz"]->call(fakes_["AccumXyz"]->count() - 1).arg_f32(1), k.push) << k.offset << " " << k.ly;
  }
}

TEST_F(RockingStepTest, TheVerticalPushKeepsItsDifferenceAndProducts) {
  // d = probe - 0.47 and both products stay on the x87 stack until the push, the float argument,
  // is formed (W.y = 0.5 x L.y is exact, so it does not matter that it is stored). Rounding d or
  // either product changes the bits at 53 bits. Expected bits from a python model of the steps
  // (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store).
  stf32(guest_data::Float_2F0AF0, 0.47f);
  stf32(guest_data::Float_2F3018, 0.83f);
  stf32(guest_data::Float_2F7768, 0.037f);
  struct Case {
    uint32_t cw;
    uint32_t push;
  };
  // The two control words differ in the precision field: the second selects 24 bits, the first a
  // wider setting. The expected pushes are one unit apart in the last place, so a lost or extra
  // rounding is visible.
  for (const Case& k : {Case{0x037F, 0xBD7CF3DB}, Case{0x007F, 0xBD7CF3DC}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // d is about 1.292, below 2, and the push is near -0.062, inside the limits; otherwise the
    // clamp would hide the low bits under test.
    stf32(kChar + S3::kProbeOffset, 1.762f);
    offset_[1] = -0.264f;
    run(0);
    // Compared as bits so that a failure prints the exact pattern.
    EXPECT_EQ(bits(fakes_["AccumXyz"]->call(0).arg_f32(1)), k.push);
  }
}

TEST_F(RockingStepTest, HighProbeSetsTheModelFlagsInstead) {
  stf32(kChar + S3::kProbeOffset, 2.5f);  // d = 2: not below
  st8(kModel + MR::kMotionFlags, 0x10);
  st8(kModel + MR::kBlockFlags, 0x10);
  run(0);
  EXPECT_EQ(fakes_["AccumXyz"]->count(), 0u);
  // The one remaining offset call belongs to the horizontal drag, which runs on this branch too.
  EXPECT_EQ(fakes_["Offset"]->count(), 1u);
  // The 0x10 that was there before survives in both bytes: bit 0 is added to the first and bit 1
  // to the second.
  EXPECT_EQ(ld8(kModel + MR::kMotionFlags), 0x11);
  EXPECT_EQ(ld8(kModel + MR::kBlockFlags), 0x12);
}

TEST_F(RockingStepTest, LinkedObjectIsRecreatedWithoutPlacing) {
  registered_.erase(0x1111);
  // The marker is unregistered too, to show that a step creates only the linked object again and
  // merely skips the marker.
  registered_.erase(0x2222);
  // A serial different from the old 0x1111, so the check below proves that the stored value was
  // replaced.
  st32(kLinked + RegisteredObject::kSerialId, 0x3333);
  run(0);
  EXPECT_EQ(creations_.size(), 1u);
  EXPECT_EQ(creations_[0][0], 0x01000004u);
  EXPECT_EQ(fakes_["Place"]->count(), 0u);
  EXPECT_EQ(fakes_["Position"]->count(), 0u);
  EXPECT_EQ(ld32(kChar + RK::kLinkedSerial), 0x3333u);
  // The new object is already grown in the step that created it.
  EXPECT_EQ(fakes_["Scale"]->count(), 1u);
  // Creation fails: the growth is skipped and the serial kept.
  new_linked_ = 0;
  registered_.erase(0x3333);
  run(0);
  EXPECT_EQ(fakes_["Create"]->count(), 1u);
  EXPECT_EQ(fakes_["Scale"]->count(), 0u);
  EXPECT_EQ(ld32(kChar + RK::kLinkedSerial), 0x3333u);
}

// The target is 1 from either side: a scale of 1 stays, and 1.2 shrinks by 0.05 rather than
// jumping to 1. The expected value repeats the fake's float arithmetic, so equality holds.
TEST_F(RockingStepTest, ScaleSettlesAtOne) {
  for (float start : {1.0f, 1.2f}) {
    put_floats(kLinkedScene + SceneNode::kScale, {start, start, start, 0});
    run(0);
    EXPECT_EQ(vectors_[0][0], start == 1.0f ? 1.0f : 1.2f - 0.05f);
  }
}

TEST_F(RockingStepTest, CountdownRunsOutIntoTheCounter) {
  // Zero is not above zero, so the very first step takes the expired branch.
  stf32(kChar + RK::kCountdown, 0.0f);
  st32(kChar + CA::kBehaviourFlags, 0x400);
  run(0);
  // The countdown is handled at the very end of the step, after the angles have been set.
  EXPECT_EQ(call_log().back(), "Counter");
  EXPECT_EQ(ld32(kChar + CA::kBehaviourFlags), 0x402u);
  // The expired branch does not subtract, so the value stays at 0 and does not drift below it.
  EXPECT_EQ(ldf32(kChar + RK::kCountdown), 0.0f);
  run(0);
  EXPECT_EQ(fakes_["Counter"]->count(), 1u);  // again on every later frame
}

}  // namespace rocking_state_test
