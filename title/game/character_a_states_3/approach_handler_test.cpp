/*
 * Checks the approach handler and its still sibling against a scene in guest memory, with the
 * called functions replaced by fakes. Find turns serials into addresses through registered_, so
 * removing an entry makes an object disappear. The other fakes return fixed angles and heights and
 * keep their arguments, which the tests compare together with the fields the handler wrote. Phase
 * 1 enters, phase 0 steps, and kMode decides whether a step walks to the stored target or follows
 * the object.
 */
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace approach_handler_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
using Floats = std::vector<float>;
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace AP = ApproachState;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kSlot134 = 0x521000;
constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kObjScene = 0x531000;
constexpr uint32_t kMarker = 0x540000;
constexpr uint32_t kMarkerScene = 0x541000;
constexpr uint32_t kNew = 0x550000;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class ApproachTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    // Virtual slots are 4 bytes wide, so slot 134 lies 536 bytes into the table.
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kModel);
    st32(kChar + AP::kLinkedSerial, 0x1000);
    st32(kChar + AP::kMarkerSerial, 0x2000);
    st32(kChar + CA::kQueuedState, 33);
    st32(kObj + RegisteredObject::kSceneObject, kObjScene);
    st32(kMarker + RegisteredObject::kSceneObject, kMarkerScene);
    st32(kNew + RegisteredObject::kSerialId, 0x3000);
    registered_[0x1000] = kObj;
    registered_[0x2000] = kMarker;
    // Equal to the default probe offset, so the surface term of the vertical correction is zero
    // unless a test changes the offset.
    stf32(guest_data::Float_2F0AF0, 0.5f);
    stf32(guest_data::Float_2F0AA0, 4.0f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_318B88, -0.1f);
    stf32(guest_data::Float_318244, 0.2f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_315088, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_315090, 0.3f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(kChar + CA::kSpeedScale, 0.5f);
    st8(kChar + S3::kProbeHit, 1);
    stf32(kChar + S3::kProbeOffset, 0.5f);
    // 9 & 7 is 1, so no trail object is created unless a test picks a multiple of 8.
    st32(guest_data::SteppedFrameCount, 9);
    // Looking up an unknown serial in the map yields 0, which the handler takes as not found.
    fakes_["Find"] = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = registered_[k.args[0]]; });
    // Reads all twelve argument words from the guest stack; the 4 bytes skipped at esp are the
    // return address. The caller removes the arguments, so nothing is popped.
    fakes_["Create"] = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext& g, const FakeCall& k) {
      Words w;
      for (uint32_t i = 0; i < 12; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
      creations_.push_back(w);
      g.g_eax = created_;
    });
    fakes_["Offset"] = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          stf32(k.args[0] + Vec4::kY, offset_y_);
          g.g_eax = k.args[0];
        });
    // Returns the angle unchanged, so the recorded argument is the plain difference of yaw and
    // target angle and the facing result can be worked out by hand.
    fakes_["Wrap"] = &fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    fakes_["Turn"] = &fake(guest_addr::TurnAngleTowardsByMode, "Turn").pops(20).does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(turned_); });
    fakes_["ValueY"] = &fake(guest_addr::ObjectValueToVectorY, "ValueY").does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[1], {0, 0.75f, 0, 0});
      g.g_eax = 1;
    });
    fakes_["Query"] = &fake(guest_addr::Character_QueryAttachmentValue, "Query").returns_st0(0.25);
    for (auto [addr, name, pops] : {std::tuple{guest_addr::Character_SetBehaviourState, "SetState", 12u},
                                    {guest_addr::Character_AddFrameScaledXyzToAccumB, "AccumB", 12u},
                                    {guest_addr::Character_RequestAnimation, "Anim", 4u},
                                    {guest_addr::GameObject_SetModelEntryValue, "EntryValue", 8u},
                                    {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8u},
                                    {guest_addr::Character_SetModelFlag, "ModelFlag", 8u},
                                    {kSlot134, "Slot134", 0u}}) {
      fakes_[name] = &fake(addr, name).pops(pops);
    }
    for (auto [addr, name] : {std::pair{guest_addr::SceneObject_SetPosition, "Position"},
                              {guest_addr::Character_AddFrameScaledVecToAccumA, "AccumA"}}) {
      std::string n = name;
      // The vectors are copied during the call, since they lie in guest locals that are released
      // once the handler moves on.
      fakes_[n] = &fake(addr, n).pops(4).does(
          [this, n](GuestContext&, const FakeCall& k) { vectors_[n].push_back(floats_at(k.args[0], 4)); });
    }
  }
  // Clears what the last run recorded but not guest memory or registered_, so a second run
  // continues from the fields the first one left.
  void run(GuestFn fn, uint32_t phase) {
    clear_calls();
    creations_.clear();
    vectors_.clear();
    EXPECT_EQ(call_this(fn, kChar, phase, 0u), 8);
  }
  void run(uint32_t phase) { run(CharacterA_ApproachLinkedObjectHandler, phase); }
  Words args(const char* name, int n, size_t i = 0) {
    const FakeCall& k = fakes_[name]->call(i);
    return Words(k.args, k.args + n);
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::map<uint32_t, uint32_t> registered_;
  std::vector<Words> creations_;
  std::map<std::string, std::vector<Floats>> vectors_;
  uint32_t created_ = kNew;
  float offset_y_ = 0.1f;
  // With a target angle of 0, this yaw is far outside the 0.3 threshold, so by default a turn does
  // not end in facing.
  double turned_ = 2.0;
};

// The target is 3 away and 3 x 3 = 9 is not below 1, so entry takes the full path and the old mode
// 9 becomes 0. The marker goes to y 2 + 1.5 = 3.5, and its serial replaces the stored one.
TEST_F(ApproachTest, EntryPlacesTheMarkerAndStarts) {
  put_floats(kScene + CS::kPosition, {1, 2, 3, 4});
  put_floats(kChar + AP::kTarget, {1, 0, 6, 0});  // 3 away
  stf32(kChar + S3::kProbeOffset, 1.5f);
  st32(kChar + AP::kMode, 9);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Find", "Create", "Anim", "EntryValue", "Flag1504", "Slot134"}));
  EXPECT_EQ(args("Find", 2), (Words{0x1000, 0}));
  EXPECT_EQ(creations_[0], (Words{0x01000040, 0x040000B0, bits(1.0f), bits(3.5f), bits(3.0f), bits(4.0f), 0, 0, 0, 0,
                                  0, bits(1.0f)}));
  EXPECT_EQ(ld32(kChar + AP::kMarkerSerial), 0x3000u);
  EXPECT_EQ(ld32(kChar + AP::kMode), 0u);
  EXPECT_EQ(args("Anim", 1), (Words{0x09000083}));
  EXPECT_EQ(args("EntryValue", 2), (Words{kChar + 1712, 0}));
  EXPECT_EQ(args("Flag1504", 2), (Words{0, 0}));
}

// At 0.5 away the square 0.25 is below 1, so mode 1 is set in both runs. Yaw 0.25 also counts as
// facing and goes straight to the queued state 33 without an animation. As nothing was created,
// serial 0x55 must survive.
TEST_F(ApproachTest, EntryAlreadyThere) {
  put_floats(kChar + AP::kTarget, {0, 0, -0.5f, 0});  // D = (0, 0.5): straight ahead, angle 0
  created_ = 0;
  st32(kChar + AP::kMarkerSerial, 0x55);
  stf32(kScene + CS::kYaw, 0.25f);  // within 0.3
  run(1);
  EXPECT_EQ(call_log(), (Log{"Find", "Create", "Wrap", "SetState"}));
  EXPECT_EQ(args("SetState", 3), (Words{33, 0, 0}));
  EXPECT_EQ(fakes_["Wrap"]->call(0).arg_f32(0), 0.25f);
  EXPECT_EQ(ld32(kChar + AP::kMode), 1u);
  EXPECT_EQ(ld32(kChar + AP::kMarkerSerial), 0x55u);
  // Not facing: arrived mode, but the state starts as usual.
  stf32(kScene + CS::kYaw, 0.5f);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Find", "Create", "Wrap", "Anim", "EntryValue", "Flag1504", "Slot134"}));
  EXPECT_EQ(ld32(kChar + AP::kMode), 1u);
}

// A lost object leads to state 48, while a missing surface only skips the rest of the step. The
// look mode is set back to 0 between the two runs to show that it is written before the probe
// check. Phase 2 makes the lookup and nothing else.
TEST_F(ApproachTest, MissingObjectOrSurface) {
  registered_.erase(0x1000);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Find", "SetState"}));
  EXPECT_EQ(args("SetState", 3), (Words{48, 0, 0}));
  EXPECT_EQ(ld32(kChar + AP::kLookMode), 5u);
  registered_[0x1000] = kObj;
  st8(kChar + S3::kProbeHit, 0);
  st32(kChar + AP::kLookMode, 0);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Find"}));
  EXPECT_EQ(ld32(kChar + AP::kLookMode), 5u);
  run(2);
  EXPECT_EQ(call_log(), (Log{"Find"}));
}

TEST_F(ApproachTest, VerticalCorrection) {
  struct Case {
    float offset, ly, dy;
  } cases[] = {
      {0.5f, 0.1f, 0.025f},  // 0.1 x 0.5 x 0.5
      {1.0f, 0.1f, 0.1f},    // + (1 - 0.5) x 4: above the limit
      {0.5f, -1.0f, -0.1f},
      {0.5f, 0.4f, 0.1f},    // exactly 0.1: not above, kept
  };
  for (const Case& k : cases) {
    stf32(kChar + S3::kProbeOffset, k.offset);
    offset_y_ = k.ly;
    stf32(kModel + MR::kVerticalSpeed, 3.0f);
    run(0);
    EXPECT_EQ(fakes_["AccumB"]->call(0).arg_f32(1), k.dy) << k.offset << " " << k.ly;
    EXPECT_EQ(fakes_["AccumB"]->call(0).arg_f32(0), 0.0f);
    EXPECT_EQ(ld32(kModel + MR::kVerticalSpeed), 0u);
  }
}

// 0x108 has its low three bits clear, so a trail object is created; 0x109 does not. In the second
// run the marker is gone as well, and no position may be set.
TEST_F(ApproachTest, MarkerFollowsAndTrailEveryEighthFrame) {
  put_floats(kScene + CS::kPosition, {1, 2, 3, 4});
  stf32(kChar + S3::kProbeOffset, 1.5f);
  put_floats(kChar + AP::kTarget, {1, 2, 13, 4});
  st32(guest_data::SteppedFrameCount, 0x108);
  run(0);
  EXPECT_EQ(fakes_["Position"]->call(0).ecx, kMarkerScene);
  EXPECT_EQ(vectors_["Position"][0], (Floats{1, 3.5f, 3, 4}));
  ASSERT_EQ(creations_.size(), 1u);
  EXPECT_EQ(creations_[0], (Words{0x01000040, 0x040000B2, bits(1.0f), bits(3.5f), bits(3.0f), bits(4.0f), 0, 0, 0, 0,
                                  0, bits(1.0f)}));
  st32(guest_data::SteppedFrameCount, 0x109);
  registered_.erase(0x2000);
  run(0);
  EXPECT_TRUE(creations_.empty());
  EXPECT_EQ(fakes_["Position"]->count(), 0u);
}

// The character stands at the origin, so the difference is (0, -tz) and the distance is tz. The
// step goes along negative z and the stored yaw is what the Turn fake returned. The hold point is
// the target raised by the queried 0.25, from 7 to 7.25.
TEST_F(ApproachTest, FarWalksTowardsTheTarget) {
  struct Case {
    float tz;
    float step;
  } cases[] = {
      {5.0f, 0.1f},                                                       // 5 x 0.5 x 0.1 = 0.25: capped
      {1.5f, static_cast<float>(static_cast<double>(0.75f) * 0.1f)},    // 1.5 x 0.5 x 0.1
      {1.0f, static_cast<float>(static_cast<double>(0.5f) * 0.1f)},     // at the arrival distance: still far
  };
  for (const Case& k : cases) {
    put_floats(kChar + AP::kTarget, {0, 7, k.tz, 1});
    st32(kChar + AP::kMode, 2);  // a value left by another state: approaching
    run(0);
    EXPECT_EQ(call_log(), (Log{"Find", "Offset", "AccumB", "Find", "Position", "Turn", "AccumA", "Query"}));
    const FakeCall& t = fakes_["Turn"]->call(0);
    EXPECT_NEAR(t.arg_f32(1), std::atan2(0.0, -k.tz), 1e-6);
    EXPECT_EQ(t.arg_f32(2), 0.11f);
    EXPECT_EQ(t.arg_f32(3), 0.07853982f);
    EXPECT_EQ(t.args[4], 0u);
    EXPECT_EQ(ldf32(kScene + CS::kYaw), 2.0f);
    EXPECT_EQ(vectors_["AccumA"][0], (Floats{0, 0, -k.step, 0})) << k.tz;
    EXPECT_EQ(floats_at(kChar + AP::kHoldPoint, 4), (Floats{0, 7.25f, k.tz, 1}));
    EXPECT_EQ(ld32(kChar + AP::kMode), 2u);
  }
}

TEST_F(ApproachTest, FarStepIsTestedBeforeItIsRounded) {
  // x = sqrt(q) x 0.5 x k is compared with k as the x87 holds it: at 53 bits it lies just below k
  // (0x1.333333559dba3p-2 against k = 0x1.333334p-2) and is stored, rounded up to k itself;
  // rounding it before the test would replace it by 0.1. Expected: python model of the steps.
  stf32(guest_data::FloatTenth, 0x1.333334p-2f);
  struct Case {
    uint32_t cw, step;
  };
  for (Case k : {Case{0x037F, 0xBE99999Au}, Case{0x007F, 0xBE999999u}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kChar + AP::kTarget, {-0x1.7f714ap+0f, 7, -0x1.534986p+0f, 1});
    st32(kChar + AP::kMode, 2);
    run(0);
    ASSERT_EQ(vectors_["AccumA"].size(), 1u);
    EXPECT_EQ(bits(vectors_["AccumA"][0][2]), k.step);
  }
}

TEST_F(ApproachTest, NearSwitchesToArrived) {
  put_floats(kObjScene + CS::kPosition, {0, 0, -2, 0});  // D2 = (0, 2): angle 0
  for (auto [tz, turned, state] : {std::tuple{0.5f, 2.0, false}, {0.5f, 0.25, true}, {kNaN, 0.25, true}}) {
    put_floats(kChar + AP::kTarget, {0, 0, tz, 0});
    turned_ = turned;
    // A row ends in mode 1, so the next one needs the approaching mode again.
    st32(kChar + AP::kMode, 0);
    run(0);
    EXPECT_EQ(ld32(kChar + AP::kMode), 1u);
    EXPECT_EQ(fakes_["AccumA"]->count(), 0u);
    EXPECT_EQ(fakes_["Wrap"]->call(0).arg_f32(0), static_cast<float>(turned));  // the yaw just turned
    EXPECT_EQ(fakes_["SetState"]->count(), state ? 1u : 0u);
  }
}

// The difference to the object is (-1, -1), an angle of about -2.356. Yaw -2.3 is off by 0.056,
// below 0.2, so the look mode becomes 3 and the state is queued; the turn and the hold point still
// follow in the same step. With yaw 0 the gap is 2.356 and the look mode stays 5.
TEST_F(ApproachTest, ArrivedFollowsTheObject) {
  put_floats(kObjScene + CS::kPosition, {1, 3, 1, 5});
  st32(kChar + AP::kMode, 1);
  stf32(kScene + CS::kYaw, -2.3f);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Find", "Offset", "AccumB", "Find", "Position", "Wrap", "SetState", "Turn", "ValueY"}));
  EXPECT_EQ(floats_at(kChar + AP::kTarget, 4), (Floats{1, 3, 1, 5}));
  EXPECT_EQ(ld32(kChar + AP::kLookMode), 3u);
  EXPECT_EQ(args("SetState", 3), (Words{33, 0, 0}));
  EXPECT_NEAR(fakes_["Turn"]->call(0).arg_f32(1), -2.3561945f, 1e-6);
  EXPECT_EQ(ldf32(kScene + CS::kYaw), 2.0f);
  EXPECT_EQ(fakes_["ValueY"]->call(0).args[0], kObj);
  EXPECT_EQ(floats_at(kChar + AP::kHoldPoint, 4), (Floats{1, 3.75f, 1, 5}));
  // Not facing closely enough: no state change, the rest still runs.
  stf32(kScene + CS::kYaw, 0.0f);
  run(0);
  EXPECT_EQ(fakes_["SetState"]->count(), 0u);
  EXPECT_EQ(ld32(kChar + AP::kLookMode), 5u);
  EXPECT_EQ(fakes_["ValueY"]->count(), 1u);
}

// Phase 0 must set bit 0 without losing 0x10, and it clears the vertical speed. Phase 1 starts the
// same animation as the approach, and phase 2 makes no calls at all.
TEST_F(ApproachTest, StillSibling) {
  st8(kModel + MR::kMotionFlags, 0x10);
  stf32(kModel + MR::kVerticalSpeed, 3.0f);
  run(CharacterA_StateHandlerFBA40, 0);
  EXPECT_EQ(call_log(), (Log{"ModelFlag"}));
  EXPECT_EQ(args("ModelFlag", 2), (Words{0, 0}));
  EXPECT_EQ(ld8(kModel + MR::kMotionFlags), 0x11);
  EXPECT_EQ(ld32(kModel + MR::kVerticalSpeed), 0u);
  run(CharacterA_StateHandlerFBA40, 1);
  EXPECT_EQ(call_log(), (Log{"Anim", "Slot134"}));
  EXPECT_EQ(args("Anim", 1), (Words{0x09000083}));
  run(CharacterA_StateHandlerFBA40, 2);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace approach_handler_test
