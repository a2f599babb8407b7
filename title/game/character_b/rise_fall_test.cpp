/*
 * Exercises CharacterB_RiseFallImpactState against guest memory with its callees replaced by
 * fakes. The fixture links a character to its scene object, record and camera, and fills the
 * tables that map an animation id to a phase. A test seeds fields, calls the state with code 1 to
 * enter, 2 to leave or 0 for a frame, then checks memory and the ordered call log. In frame tests
 * fake_frame comes first and sets neutral answers; a fake registered afterwards for the same
 * address overrides one of them, so that order matters.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace rise_fall_test {

// Blocks lie 0x10000 bytes apart, far more than the largest offset used below (1960 on the
// character), so a write to one object cannot land in another.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCamera = 0x540000;

constexpr uint32_t kAnimHold = 0x09000047u;     // selects the hold phase in this fixture
constexpr uint32_t kAnimFall = 0x09000071u;     // the fall phase
constexpr uint32_t kAnimLanding = 0x09000046u;  // the landing phase
constexpr uint32_t kAnimNone = 0x09000045u;     // the empty phase

// Holds the object graph and the phase tables. The tests change single fields or fakes on top of
// it, so an expected number usually combines a value from SetUp with one from the test.
class RiseFallTest : public GuestTest {
 protected:
  // Builds the two pointer chains the state follows: character + 4 to the scene object and its +
  // 328 to the record, and the global owner pointer with its + 1208 to the camera.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    // Jump targets in table order: 0 is the hold phase, 1 the fall, 2 the landing and 3 the empty
    // phase. The case index bytes below hold these numbers.
    const uint32_t phases[] = {0x103A3C, 0x103A85, 0x103BBF, 0x103CD8};
    for (uint32_t i = 0; i < 4; ++i) st32(guest_data::CharacterB_RiseFallImpactState_JumpTable + 4 * i, phases[i]);
    // The index is the animation id minus 0x09000045, so ids up to 0x09000071 give 0 to 44.
    // Everything starts as the empty phase; then 0x47 - 0x45 = 2 selects hold, 0x71 - 0x45 = 44
    // selects fall and 0x46 - 0x45 = 1 selects landing.
    for (uint32_t k = 0; k <= 44; ++k) st8(guest_data::CharacterB_RiseFallImpactState_CaseIndex + k, 3);
    st8(guest_data::CharacterB_RiseFallImpactState_CaseIndex + 2, 0);
    st8(guest_data::CharacterB_RiseFallImpactState_CaseIndex + 44, 1);
    st8(guest_data::CharacterB_RiseFallImpactState_CaseIndex + 1, 2);
    // These values are exact in binary, so most expected results below can be worked out by hand
    // and compared with plain equality.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_31BE44, 0.25f);
    stf32(guest_data::Float_311510, 0.25f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F1A44, 4.0f);
    stf32(guest_data::Float_2F0AF0, 10.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
  }
  // Fakes the calls a frame may make and answers "no" to the checks, so a plain frame runs its
  // phase to the end. The two parameters turn on the early exits that come before the phase. A
  // pops value is the argument bytes the callee releases, four per argument; a wrong one would
  // leave the guest stack unbalanced.
  void fake_frame(uint32_t ret_default = 0, uint32_t queued = 0) {
    fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
    fake(guest_addr::Character_ReturnToDefaultState, "Return").returns(ret_default);
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(queued);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    fake(guest_addr::CameraOwner_GetCurrentCamera, "Camera").returns(kCamera);
    fake(guest_addr::Camera_SetVector756, "Cam756").pops(12);
    fake(guest_addr::Camera_SetVector724, "Cam724").pops(20);
    fake(guest_addr::Camera_ResetVector756, "CamReset");
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(0);
    fake(guest_addr::Character_AddFrameScaledXyzToAccumB, "AccumB").pops(12);
    fake(guest_addr::Character_QueryObjectsAndReact, "Query");
    fake(guest_addr::CreateTypedObject, "Spawn");
    fake(guest_addr::Character_ScanObjectList, "Scan").pops(8);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::SceneObject_SetScale, "Scale").pops(4);
    fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(0);
    fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4).returns(0);
    fake(guest_addr::Character_TryAction0ToState8, "Action0").pops(4).returns(0);
    fake(guest_addr::CharacterB_TestAction4Or8, "Action4Or8").pops(8).returns(0);
    fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(0);
    fake(guest_addr::Character_TestPoint10000010, "Point").pops(4).returns(0);
  }
  // Runs one frame (code 0) with the given animation id and event bits. The expected 8 is the size
  // of the two stack arguments, which the state releases itself.
  void frame(uint32_t anim, uint32_t events) {
    st32(kScene + 376, anim);
    st32(kChar + 1960, events);
    EXPECT_EQ(call_this(CharacterB_RiseFallImpactState, kChar, 0u, 0u), 8);
  }
};

TEST_F(RiseFallTest, EnterStartsTheRise) {
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
  auto& progress = fake(guest_addr::SetProgressFlag, "Progress").pops(4);
  // Nonzero leftovers, so the zeros checked below must come from the enter code.
  stf32(kChar + 1748, 3.0f);
  st32(kChar + 1776, 5);
  EXPECT_EQ(call_this(CharacterB_RiseFallImpactState, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "Flag1504", "Progress"}));
  EXPECT_EQ(req.calls()[0].args[0], 0x09000047u);
  // The starting rise step. Frames add this field to the scene object's + 204 and then shrink it.
  EXPECT_EQ(ldf32(kChar + 1744), 0.075f);
  EXPECT_EQ(ld32(kChar + 1744), 0x3D99999Au);
  EXPECT_EQ(ldf32(kChar + 1748), 0.0f);
  EXPECT_EQ(ld32(kChar + 1776), 0u);
  EXPECT_EQ(flag.calls()[0].args[0], 0u);
  EXPECT_EQ(flag.calls()[0].args[1], 0u);
  EXPECT_EQ(progress.calls()[0].ecx, guest_data::ProgressFlags);
  EXPECT_EQ(progress.calls()[0].args[0], 0x44000183u);
}

// Leaving sets the scale to 1, 1, 1 with a zero fourth word, clears byte 126 and copies four words
// from camera + 772 to camera + 756. The copy needs both an owner and a camera; the scale and the
// flag call do not.
TEST_F(RiseFallTest, LeaveRestoresScaleAndCameraVector) {
  struct Case {
    uint32_t owner, camera;
    bool copied;
  };
  // In the second case the owner block still points to the camera, so the null global pointer
  // alone must stop the copy. The third case has an owner whose camera pointer is null.
  for (Case k : {Case{kOwner, kCamera, true}, Case{0, kCamera, false}, Case{kOwner, 0, false}}) {
    clear_calls();
    auto& flag = fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    st32(guest_data::CameraOwnerPtr, k.owner);
    st32(kOwner + 1208, k.camera);
    for (uint32_t i = 0; i < 4; ++i) {
      // The destination starts at 0 and the source holds 0x100 to 0x103, so a skipped copy, a
      // wrong offset or a swapped word shows up.
      st32(kCamera + 756 + 4 * i, 0);
      st32(kCamera + 772 + 4 * i, 0x100 + i);
      stf32(kScene + 232 + 4 * i, 2.0f);
    }
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(CharacterB_RiseFallImpactState, kChar, 2u, 0u), 8);
    EXPECT_EQ(ldf32(kScene + 232), 1.0f);
    EXPECT_EQ(ldf32(kScene + 236), 1.0f);
    EXPECT_EQ(ldf32(kScene + 240), 1.0f);
    EXPECT_EQ(ld32(kScene + 244), 0u);
    EXPECT_EQ(ld8(kScene + 126), 0u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kCamera + 756 + 4 * i), k.copied ? 0x100 + i : 0u);
    ASSERT_EQ(flag.calls().size(), 1u);
    EXPECT_EQ(flag.calls()[0].args[0], 1u);
  }
  // A code outside 0 to 2 must still release its 8 argument bytes.
  EXPECT_EQ(call_this(CharacterB_RiseFallImpactState, kChar, 3u, 0u), 8);
}

// The height at scene + 204 takes the current step first and the step shrinks afterwards: 2.0 +
// 0.75 = 2.75, then 0.75 - 0.25 = 0.5. This happens although the return check ends the same frame.
TEST_F(RiseFallTest, RiseRunsBeforeThePendingReturnAndStopsAtTheBound) {
  fake_frame(1, 0);
  stf32(kScene + 204, 2.0f);
  stf32(kChar + 1744, 0.75f);
  st8(kScene + 126, 1);
  frame(kAnimHold, 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Return"}));
  EXPECT_EQ(ldf32(kScene + 204), 2.75f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ldf32(kChar + 1744), 0.5f);
  // At the bound (0 here) the rise stops; a queued state ends the frame too.
  clear_calls();
  fake_frame(0, 1);
  stf32(kChar + 1744, 0.0f);
  // Set again so the check can tell "not written" from "cleared": a frame that does not rise
  // leaves this byte alone.
  st8(kScene + 126, 1);
  frame(kAnimHold, 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Return", "Queued"}));
  EXPECT_EQ(ldf32(kScene + 204), 2.75f);
  EXPECT_EQ(ld8(kScene + 126), 1u);
  EXPECT_EQ(ldf32(kChar + 1744), 0.0f);
}

TEST_F(RiseFallTest, AnimationsOutsideTheRangeAndTheEmptyPhaseDoNothing) {
  // The first id is one below the table and the second one above it, which tests both ends of the
  // range check. The third is inside, at index 0, and maps to the empty phase.
  for (uint32_t anim : {0x09000044u, 0x09000072u, kAnimNone}) {
    clear_calls();
    fake_frame();
    // Event bit 0 is set because it would request an animation in the hold phase; here it must
    // have no effect.
    frame(anim, 1);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Return", "Queued"}));
  }
}

TEST_F(RiseFallTest, HoldPhaseDecaysTheMotionValue) {
  fake_frame();
  stf32(kRecord + 124, 2.0f);
  // A bit other than bit 0 is set beforehand, so 0x11 proves that the phase ors bit 0 in and keeps
  // the rest of the byte.
  st8(kRecord + 8, 0x10);
  frame(kAnimHold, 0);
  EXPECT_EQ(ldf32(kRecord + 124), 1.5f);  // 2 + 0.25 * -2
  EXPECT_EQ(ld8(kRecord + 8), 0x11u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Return", "Queued"}));
  clear_calls();
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  // With event bit 0 set, the hold phase asks for the fall animation, which leads to the next
  // phase.
  frame(kAnimHold, 1);
  ASSERT_EQ(req.calls().size(), 1u);
  EXPECT_EQ(req.calls()[0].args[0], 0x09000071u);
}

TEST_F(RiseFallTest, FallEasesBySpeedOverFrameTime) {
  // q = 1 / (4 * frame time); speed += (10 - speed) * q.
  struct Case {
    float frame_time, expected;
  };
  // With 0.5, q = 1 / (4 * 0.5) = 0.5 and the speed goes from 2 to 2 + 8 * 0.5 = 6. With 1.0, q =
  // 0.25 and it reaches 2 + 8 * 0.25 = 4. A larger value here therefore gives a smaller step.
  for (Case k : {Case{0.5f, 6.0f}, Case{1.0f, 4.0f}}) {
    clear_calls();
    fake_frame();
    // Registered again to get a reference through which the recorded arguments can be read.
    auto& cam = fake(guest_addr::Camera_SetVector756, "Cam756").pops(12);
    auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumB, "AccumB").pops(12);
    stf32(guest_data::BaseOverFrameRate, k.frame_time);
    stf32(kChar + 1748, 2.0f);
    frame(kAnimFall, 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Return", "Queued", "Camera", "Cam756", "Motion",
                                                    "AccumB", "Masks", "Query"}));
    EXPECT_EQ(cam.calls()[0].ecx, kCamera);
    // The same vector is expected for both frame times, so it must not scale with them.
    EXPECT_EQ(cam.calls()[0].arg_f32(0), 3.0f);
    EXPECT_EQ(cam.calls()[0].arg_f32(1), 6.0f);
    EXPECT_EQ(cam.calls()[0].arg_f32(2), 3.0f);
    EXPECT_EQ(ldf32(kChar + 1748), k.expected);
    EXPECT_EQ(accum.calls()[0].arg_f32(0), 0.0f);
    // The stored speed is positive and is passed on negated as y. It is the eased value, not the
    // 2.0 from before, so the ease has to come before this call.
    EXPECT_EQ(accum.calls()[0].arg_f32(1), -k.expected);
    EXPECT_EQ(accum.calls()[0].arg_f32(2), 0.0f);
  }
  // Without a camera the camera calls are skipped.
  clear_calls();
  fake_frame();
  // A null camera drops the vector call alone; the motion test, the movement and the object query
  // still run.
  fake(guest_addr::CameraOwner_GetCurrentCamera, "Camera").returns(0);
  frame(kAnimFall, 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Return", "Queued", "Camera", "Motion", "AccumB", "Masks",
                                                  "Query"}));
}

TEST_F(RiseFallTest, TheDecayAndTheFallEaseKeepTheirX87Steps) {
  // Hold: m + k x -m keeps the product on the x87 stack. Fall: k2 x frame time, q, the gap and
  // gap x q stay on the x87 stack until the eased speed is stored. Rounding one of those changes
  // the bits at 53 bits. Expected bits from a python model of the steps (exact fractions, one
  // rounding per x87 step to 53 or 24 bits, 24 bits at each store).
  stf32(guest_data::Float_311510, 0.37f);
  stf32(guest_data::Float_2F1A44, 4.3f);
  stf32(guest_data::BaseOverFrameRate, 0.37f);
  stf32(guest_data::Float_2F0AF0, 10.3f);
  struct Case {
    uint32_t cw;
    uint32_t decayed, fall;
  };
  // The control word picks the precision: 0x007F rounds each step to 24 bits, 0x037F keeps the
  // wider one. The expected words of the two rows differ by one unit in the last place, about
  // 2.1483 for the decay and 7.0805 for the fall.
  for (const Case& k : {Case{0x037F, 0x40097DBF, 0x40E29399}, Case{0x007F, 0x40097DC0, 0x40E29398}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    clear_calls();
    fake_frame();
    stf32(kRecord + 124, 3.41f);
    frame(kAnimHold, 0);
    // Compared as raw bits so that a failure shows the last-place difference directly.
    EXPECT_EQ(ld32(kRecord + 124), k.decayed);
    clear_calls();
    fake_frame();
    fake(guest_addr::Camera_SetVector756, "Cam756").pops(12);
    fake(guest_addr::Character_AddFrameScaledXyzToAccumB, "AccumB").pops(12);
    stf32(kChar + 1748, 1.633f);
    frame(kAnimFall, 0);
    EXPECT_EQ(ld32(kChar + 1748), k.fall);
  }
}

// When the motion test answers 1 during the fall, the frame skips the ease and the movement. It
// shakes the camera, requests the landing animation, resets the camera vector, spawns an object at
// the scene position and scans the object list, in that order.
TEST_F(RiseFallTest, ContactShakesTheCameraAndCreatesTheImpact) {
  fake_frame();
  fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(1);
  auto& shake = fake(guest_addr::Camera_SetVector724, "Cam724").pops(20);
  auto& reset = fake(guest_addr::Camera_ResetVector756, "CamReset");
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  // Argument 11 is read from the guest stack inside the fake, while the call is still running.
  uint32_t spawn_last = 0;
  auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn").does([&](GuestContext& g, const FakeCall&) {
    spawn_last = g.arg(11);
  });
  auto& scan = fake(guest_addr::Character_ScanObjectList, "Scan").pops(8);
  // Four different values, 1 to 4, so the spawn arguments also prove the order of the copied
  // components.
  for (uint32_t i = 0; i < 4; ++i) stf32(kScene + 200 + 4 * i, 1.0f + i);
  stf32(kChar + 1748, 2.0f);
  frame(kAnimFall, 0);
  // The mask and query calls still follow the motion test on contact, and the camera is fetched
  // anew before each of its three uses.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Return", "Queued", "Camera", "Cam756", "Motion", "Masks",
                                                  "Query", "Camera", "Cam724", "Request", "Camera", "CamReset",
                                                  "Spawn", "Scan"}));
  // The speed keeps its old value because the contact branch does not ease it.
  EXPECT_EQ(ldf32(kChar + 1748), 2.0f);
  EXPECT_EQ(shake.calls()[0].ecx, kCamera);
  const float expected_shake[] = {0.0f, 1.8f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(shake.calls()[0].arg_f32(i), expected_shake[i]);
  EXPECT_EQ(req.calls()[0].args[0], 0x09000046u);
  EXPECT_EQ(reset.calls()[0].ecx, kCamera);
  EXPECT_EQ(spawn.calls()[0].args[0], 0x01000040u);
  EXPECT_EQ(spawn.calls()[0].args[1], 0x0400003Du);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(spawn.calls()[0].arg_f32(2 + i), 1.0f + i);
  for (int i = 6; i < 8; ++i) EXPECT_EQ(spawn.calls()[0].args[i], 0u);
  EXPECT_EQ(spawn_last, 0x3F800000u);  // the last argument, 1.0
  EXPECT_EQ(scan.calls()[0].args[0], 1u);
  EXPECT_EQ(scan.calls()[0].arg_f32(1), 5.5f);
}

// Event bit 0 ends the landing and bit 2 belongs to the early-exit window. With both set, the end
// goes first: the log has none of the window's checks, and the state changes to 1.
TEST_F(RiseFallTest, LandingEndWinsOverTheWindow) {
  fake_frame();
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
  // The scale arrives as a pointer to four words. They are copied while the call runs, since the
  // memory behind the pointer may be reused once the state returns.
  auto& scale = fake(guest_addr::SceneObject_SetScale, "Scale").pops(4).does([](GuestContext&, const FakeCall& call) {
    for (uint32_t i = 0; i < 4; ++i) st32(kRecord + 0x100 + 4 * i, ld32(call.args[0] + 4 * i));
  });
  // Nonzero, so the zero expected at the end shows that finishing the landing clears this field.
  st32(kChar + 1712, 9);
  st32(kChar + 1776, 1);
  frame(kAnimLanding, 1 | 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Return", "Queued", "ModelFlag", "Scale", "Consume",
                                                  "Consume", "Set"}));
  EXPECT_EQ(scale.calls()[0].ecx, kScene);
  EXPECT_EQ(ldf32(kRecord + 0x100), 1.0f);
  EXPECT_EQ(ldf32(kRecord + 0x104), 1.0f);
  EXPECT_EQ(ldf32(kRecord + 0x108), 1.0f);
  EXPECT_EQ(ld32(kRecord + 0x10C), 0u);
  EXPECT_EQ(consume.calls()[0].args[0], 0u);
  EXPECT_EQ(consume.calls()[1].args[0], 1u);
  EXPECT_EQ(ld32(kChar + 1712), 0u);
  EXPECT_EQ(set.calls()[0].args[0], 1u);
  EXPECT_EQ(set.calls()[0].args[1], 0u);
  EXPECT_EQ(set.calls()[0].args[2], 0u);
}

// Event bit 2 opens the window and field 1776 remembers it. While it is open, a chain of checks
// runs in a fixed order and stops at the first that answers true.
TEST_F(RiseFallTest, LandingWindowChoosesTheEarlyExit) {
  // Closed window: only the model flag.
  fake_frame();
  st32(kChar + 1776, 0);
  frame(kAnimLanding, 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Masks", "Return", "Queued", "ModelFlag"}));

  struct Case {
    const char* which;  // the fake that reports true, or "" for none
    std::vector<std::string> tail;
    uint32_t state;  // 0 = no state set
  };
  // Rows follow the order of the chain, so each tail shows how far the checks got. Return, Stick16
  // and Action0 end it without a Set call from this state; the next three set state 78, 81 or 32.
  // The last row runs the whole chain and finds nothing.
  const std::vector<Case> cases = {
      {"Return", {"Return"}, 0},
      {"Stick16", {"Return", "Queued", "Stick16"}, 0},
      {"Action0", {"Return", "Queued", "Stick16", "State5", "Action0"}, 0},
      {"Action4Or8", {"Return", "Queued", "Stick16", "State5", "Action0", "Action4Or8", "Set"}, 78},
      {"Pressed", {"Return", "Queued", "Stick16", "State5", "Action0", "Action4Or8", "Pressed", "Set"}, 81},
      {"Point", {"Return", "Queued", "Stick16", "State5", "Action0", "Action4Or8", "Pressed", "Point", "Set"}, 32},
      {"", {"Return", "Queued", "Stick16", "State5", "Action0", "Action4Or8", "Pressed", "Point"}, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    // The neutral fakes go in first, then the ones whose arguments or answers this case needs.
    fake_frame();
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    auto& a48 = fake(guest_addr::CharacterB_TestAction4Or8, "Action4Or8").pops(8).returns(0);
    auto& pressed = fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(0);
    auto& point = fake(guest_addr::Character_TestPoint10000010, "Point").pops(4).returns(0);
    auto& state5 = fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4).returns(0);
    std::string w = k.which;
    // The frame's own step-3 checks must pass; the window's Return/Queued are the second calls.
    int return_calls = 0;
    fake(guest_addr::Character_ReturnToDefaultState, "Return").does([&](GuestContext& g, const FakeCall&) {
      // The count goes up in the Return row alone. Its first call answers 0 so the frame reaches
      // the landing phase, and its second answers 1 inside the window.
      g.g_eax = (w == "Return" && ++return_calls == 2) ? 1u : 0u;
    });
    if (w == "Stick16") fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(1);
    if (w == "Action0") fake(guest_addr::Character_TryAction0ToState8, "Action0").pops(4).returns(1);
    if (w == "Action4Or8") a48.returns(1);
    if (w == "Pressed") pressed.returns(1);
    if (w == "Point") point.returns(1);
    // Closed again for each row, so the 1 checked after the frame must come from this frame's
    // event bit.
    st32(kChar + 1776, 0);
    frame(kAnimLanding, 4);
    EXPECT_EQ(ld32(kChar + 1776), 1u) << w;
    std::vector<std::string> expected = {"Masks", "Return", "Queued", "ModelFlag"};
    expected.insert(expected.end(), k.tail.begin(), k.tail.end());
    EXPECT_EQ(call_log(), expected) << w;
    // Rows with state 0 need no check here, because the log comparison has already ruled out a Set
    // call.
    if (k.state != 0) {
      ASSERT_EQ(set.calls().size(), 1u) << w;
      EXPECT_EQ(set.calls()[0].args[0], k.state);
    }
    // Rows that stop early do not reach the later checks, so their arguments are looked at only if
    // the call took place.
    if (!state5.calls().empty()) {
      EXPECT_EQ(state5.calls()[0].args[0], 10u);
    }
    if (!a48.calls().empty()) {
      EXPECT_EQ(a48.calls()[0].args[0], 0u);
      EXPECT_EQ(a48.calls()[0].args[1], 3u);
    }
    if (!pressed.calls().empty()) {
      EXPECT_EQ(pressed.calls()[0].args[0], 1u);
    }
    if (!point.calls().empty()) {
      EXPECT_EQ(point.calls()[0].args[0], 1u);
    }
  }
}

}  // namespace rise_fall_test
