/*
 * Drives CharacterA_AirPlungeState on hand-built guest memory, with the functions it calls
 * replaced by fakes that record their arguments. SetUp writes the guest constants, links
 * character, scene, motion record and camera, and registers the fakes. A test then fills in
 * fields, calls run with a phase (1 enters, 0 steps a frame, 2 leaves) and compares the order of
 * the calls and the fields left in memory. Within a test, reset drops recorded calls and fake
 * answers but keeps guest memory, so fields set for an earlier run still hold unless they are
 * written again.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_character_a_states_3.h"

namespace air_plunge_state_test {

// Each block starts 0x10000 above the last, so fields reached from one base stay clear of the next
// object as long as their offsets are smaller than that.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x530000;
// This is a code address, not a data block: it goes into the vtable below and a fake is registered
// at it.
constexpr uint32_t kSlot134 = 0x540000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kCamera = 0x560000;
constexpr uint32_t kRidden = 0x570000;

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
using Log = std::vector<std::string>;
using States = std::vector<uint32_t>;

// Holds the fakes by short name. The tests depend on the default answer 0 and turn on one
// condition at a time.
class AirPlungeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The state reads its constants from guest memory, so these values decide the expected numbers
    // below. Apart from 0.65 they are zero or powers of two, which keeps results such as 0.75 and
    // 179.5 exact and lets the tests compare with EXPECT_EQ.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_31BE44, 0.125f);     // lift decrement
    stf32(guest_data::BaseOverFrameRate, 0.5f);  // frame time
    stf32(guest_data::Float_311510, 0.25f);      // damping of the vertical speed
    stf32(guest_data::Float_318258, 0.5f);       // squared length the direction test needs
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F0AF0, 0.65f);      // direction threshold
    stf32(guest_data::Float_3090D0, 2.0f);       // stretch target
    stf32(guest_data::FloatTenth, 0.25f);        // stretch rate
    stf32(guest_data::Float_30E270, 1.0f);       // limit of accumulator B's vertical word
    st32(kChar, kVtable);
    // Vtable entries are 4 bytes wide, so slot 134 sits at byte 536.
    st32(kVtable + 4 * 134, kSlot134);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    stf32(kScene + CS::kPosition + Vec4::kY, 1.0f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    // The same camera is reachable in two ways, through this pointer and through the Camera fake.
    // The leave phase logs no Camera call and follows the pointer, so both must name kCamera.
    st32(kOwner + CameraOwner::kCurrent, kCamera);
    // The last number is how many bytes of arguments the callee takes off the guest stack, 4 for
    // each one. It has to match the real function, or the stack of the code under test would be
    // out of balance after the call.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {kSlot134, "Slot134", 0},
             {guest_addr::Character_RequestAnimation, "Request", 4},
             {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8},
             {guest_addr::Character_SetQueryMasks, "Masks", 8},
             {guest_addr::Character_ReturnToDefaultState, "Return", 0},
             {guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0},
             {guest_addr::AssetManager_FindObjectById, "Find", 8},
             {guest_addr::CameraOwner_GetCurrentCamera, "Camera", 0},
             {guest_addr::Camera_SetVector756, "SetVector", 12},
             {guest_addr::Camera_ResetVector756, "ResetVector", 0},
             {guest_addr::Character_TestMotionCondition, "Motion", 4},
             {guest_addr::Character_TestFlag4840Floats, "Test4840", 4},
             {guest_addr::Character_AddFrameScaledXyzToAccumB, "AccumB", 12},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::Character_QueryObjectsAndReact, "Query", 0},
         }) {
      fakes_[name] = &fake(addr, name).pops(pops).returns(0);
    }
    f("Camera").returns(kCamera);
  }
  // Starts a new run inside one test. Guest memory is left alone, so the animation, flags and
  // timers carry over.
  void reset() {
    for (auto& [name, fk] : fakes_) {
      // Camera keeps its answer because the dive passes the returned camera to SetVector as the
      // object.
      if (std::string(name) != "Camera") fk->returns(0);
      fk->clear();
    }
    clear_calls();
  }
  // Looks a fake up with at(), which throws on a misspelt name instead of adding an empty entry.
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  // The 8 is the stack space the state must release for its two arguments, the phase and a
  // parameter. The parameter is a fixed 5, and no expectation here depends on it.
  void run(uint32_t phase) {
    EXPECT_EQ(call_this(CharacterA_AirPlungeState, kChar, phase, 5u), 8);
  }
  // The animation ID selects the branch of the step: 0x09000047 is the start, 0x09000045 and
  // 0x09000071 are the dive. With 0x09000001 neither branch runs.
  void anim(uint32_t id) { st32(kScene + kCharacterASceneAnimation, id); }
  void vector(float x, float y, float z) {
    put_floats(kRecord + MR::kMotionVector, {x, y, z, 0.0f});
  }
  // Lists the first argument of each SetState call in order; an empty list means the frame asked
  // for no state change.
  States states() {
    States s;
    for (const FakeCall& k : f("SetState").calls()) s.push_back(k.args[0]);
    return s;
  }
  // Holds only for a dive frame in which Return answers 0, since other frames log a shorter or
  // different beginning.
  std::vector<std::string> dive_log() {
    // After Masks, Return, Queued, Camera, SetVector, Motion.
    return call_log().from(6);
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
};

TEST_F(AirPlungeTest, EnterLiftsAndClearsTheFlag) {
  // A bit is set beforehand to show that entering adds 0x4000 to the flags and does not overwrite
  // them.
  st32(kChar + CA::kInputFlags, 0x1);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Request", "Slot134", "Flag1504"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000047u);
  EXPECT_EQ(f("Flag1504").call(0).args[0], 0u);
  EXPECT_EQ(f("Flag1504").call(0).args[1], 0u);
  EXPECT_EQ(ldf32(kChar + CA::kLiftOffset), 0.225f);
  // At the fixture's 0.5 per frame this limit lasts 360 frames.
  EXPECT_EQ(ldf32(kChar + CA::kTimeLimit), 180.0f);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x4001u);
  reset();
  st32(kChar + CA::kInputFlags, 0);
  run(7);  // an unknown phase only sets the call flag
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x4000u);
}

TEST_F(AirPlungeTest, LiftAndTimeLimitRunEveryFrameWhilePositive) {
  stf32(kChar + CA::kLiftOffset, 0.225f);
  stf32(kChar + CA::kTimeLimit, 180.0f);
  // Set to 1 so that the clearing caused by the move can be seen.
  st8(kScene + CS::kTransformCurrent, 1);
  anim(0x09000001);
  f("Return").returns(1);  // they run before the default-state check
  run(0);
  EXPECT_EQ(call_log(), (Log{"Masks", "Return"}));
  EXPECT_EQ(f("Masks").call(0).args[1], 0x200u);
  EXPECT_EQ(ldf32(kChar + CA::kEmitterTarget), 0.75f);
  // The height takes the full offset first and the offset shrinks afterwards, so this frame adds
  // 0.225 and leaves 0.1 for the next.
  EXPECT_EQ(ldf32(kScene + CS::kPosition + Vec4::kY), 1.0f + 0.225f);
  EXPECT_EQ(ld8(kScene + CS::kTransformCurrent), 0u);
  // The decrement is 0.125 per frame and is not scaled by the frame time, while the time limit
  // loses exactly the frame time of 0.5.
  EXPECT_EQ(ldf32(kChar + CA::kLiftOffset), 0.225f - 0.125f);
  EXPECT_EQ(ldf32(kChar + CA::kTimeLimit), 179.5f);
  // At zero neither changes any more.
  reset();
  // Zero is the boundary of the positive test: if either step still ran here, its value would go
  // below zero.
  stf32(kChar + CA::kLiftOffset, 0.0f);
  stf32(kChar + CA::kTimeLimit, 0.0f);
  stf32(kScene + CS::kPosition + Vec4::kY, 1.0f);
  run(0);
  EXPECT_EQ(ldf32(kScene + CS::kPosition + Vec4::kY), 1.0f);
  EXPECT_EQ(ldf32(kChar + CA::kLiftOffset), 0.0f);
  EXPECT_EQ(ldf32(kChar + CA::kTimeLimit), 0.0f);
}

TEST_F(AirPlungeTest, RideAddsTheRiddenObjectsRise) {
  struct Case {
    uint8_t byte9;
    uint32_t flags, serial_b;
    float rise, height;
    size_t finds;
  };
  // The first row meets the conditions and raises the height from 1 to 3; each later row changes
  // one input and the height stays 1. The row with different IDs still counts one lookup, so the
  // object is looked up even when the comparison then rejects it.
  const Case cases[] = {
      {0x00, 0x10000, 0x42, 2.0f, 3.0f, 1},
      {0x00, 0x10000, 0x42, -1.0f, 1.0f, 1},  // a sinking object adds nothing
      {0x00, 0x10000, 0x43, 2.0f, 1.0f, 1},   // the two IDs differ
      {0x80, 0x10000, 0x42, 2.0f, 1.0f, 0},   // blocked by the motion record
      {0x00, 0x00000, 0x42, 2.0f, 1.0f, 0},   // the ride step is off
  };
  // An animation outside the plunge keeps the dive out of the frame, so the height can change only
  // through the ride.
  anim(0x09000001);
  for (const Case& k : cases) {
    reset();
    // Has to follow reset, which puts the answer back to 0.
    f("Find").returns(kRidden);
    stf32(kScene + CS::kPosition + Vec4::kY, 1.0f);
    st8(kRecord + MR::kBlockFlags, k.byte9);
    st32(kChar + CA::kInputFlags, k.flags);
    st32(kChar + CA::kRideSerial, 0x42);
    st32(kChar + CA::kRideSerialB, k.serial_b);
    stf32(kRidden + CharacterARiddenObject::kVectorY, k.rise);
    run(0);
    EXPECT_EQ(ldf32(kScene + CS::kPosition + Vec4::kY), k.height) << k.rise;
    EXPECT_EQ(f("Find").count(), k.finds);
    if (k.finds != 0) {
      // The lookup is a method call whose object is the AssetManager address itself.
      EXPECT_EQ(f("Find").call(0).ecx, guest_data::AssetManager);
      EXPECT_EQ(f("Find").call(0).args[0], 0x42u);
    }
  }
}

TEST_F(AirPlungeTest, StartAnimationHangsUntilTheEvent) {
  anim(0x09000047);
  stf32(kRecord + MR::kVerticalSpeed, 4.0f);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued"}));
  EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 3.0f);  // 4 + (-4 x 0.25)
  EXPECT_EQ(ld8(kRecord + MR::kMotionFlags) & 1, 1);
  reset();
  // The low event bit moves the animation on, here from 0x09000047 to 0x09000045. The speed
  // damping logs no call, so the log gains only the request.
  st32(kChar + CA::kEventBits, 0x1);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Masks", "Return", "Queued", "Request"}));
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000045u);
}

TEST_F(AirPlungeTest, DiveEndsInTheImpactState) {
  struct Case {
    const char* what;
    bool motion;
    float vy, limit;
    uint32_t reaction;
    Log tail;
  };
  // The first three rows end the dive before the flag test, so nothing precedes SetState. In the
  // last row the reaction code appears only during Query, so the whole dive step runs first. A
  // limit of -0.25 is already below zero, while 10 stays far above it.
  const Case cases[] = {
      {"contact", true, 0.0f, 10.0f, 0, {}},
      {"direction", false, 0.6f, 10.0f, 0, {}},
      {"time", false, 0.0f, -0.25f, 0, {}},
      {"reaction", false, 0.0f, 10.0f, 3, {"Test4840", "AccumB", "Masks", "Query"}},
  };
  for (const Case& k : cases) {
    reset();
    anim(0x09000045);
    f("Motion").returns(k.motion ? 1 : 0);
    vector(0.0f, k.vy, k.vy);
    stf32(kChar + CA::kTimeLimit, k.limit);
    uint32_t code = k.reaction;
    // Stands in for the side effect of the real query: the step reads the code from the character
    // after the call, not from a return value.
    f("Query").does([code](GuestContext&, const FakeCall&) {
      st32(kChar + CA::kReactionCode, code);
    });
    // Nonzero contact words and emitter level make the clearing at the end of the dive visible.
    for (int i = 0; i < 4; ++i) st32(kChar + CA::kContactWords + 4 * i, 9);
    stf32(kChar + CA::kEmitterLevel, 0.5f);
    run(0);
    Log want = k.tail;
    for (const char* n : {"SetState", "Camera", "ResetVector"}) want.push_back(n);
    EXPECT_EQ(dive_log(), want) << k.what;
    EXPECT_EQ(states(), (States{14})) << k.what;
    EXPECT_EQ(f("ResetVector").call(0).ecx, kCamera);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ld32(kChar + CA::kContactWords + 4 * i), 0u);
    EXPECT_EQ(ldf32(kChar + CA::kEmitterLevel), 0.0f);
    EXPECT_EQ(ldf32(kChar + CA::kEmitterTarget), 0.0f);
  }
  // Only the last row's calls are left, because each round begins with reset. The vector is set
  // before the end conditions are tested, so it is sent even in a frame that ends the dive.
  const FakeCall& v = f("SetVector").call(0);
  EXPECT_EQ(v.ecx, kCamera);
  EXPECT_EQ(v.arg_f32(0), 3.0f);
  EXPECT_EQ(v.arg_f32(1), 6.0f);
  EXPECT_EQ(v.arg_f32(2), 3.0f);
  EXPECT_EQ(f("Motion").call(0).args[0], 1u);
}

TEST_F(AirPlungeTest, DirectionTestNormalisesLongVectorsOnly) {
  anim(0x09000071);
  stf32(kChar + CA::kTimeLimit, 10.0f);
  // (0, 0.6, 0.6): squared length 0.72; normalised its y is 0.707 > 0.65, raw 0.6 is not.
  vector(0.0f, 0.6f, 0.6f);
  run(0);
  EXPECT_EQ(states(), (States{14}));
  reset();
  // With a minimum of 5 the vector is too short to be normalised, so its raw y of 0.6 is compared
  // with 0.65 and fails.
  stf32(guest_data::NormaliseMinLength_2F03A0, 5.0f);
  run(0);
  EXPECT_TRUE(states().empty());
  // Too short a vector never passes, however it points.
  reset();
  // A minimum of 0 rules out the normalising step as the cause: 0.49 is below the required squared
  // length of 0.5, although y alone would pass 0.65.
  stf32(guest_data::NormaliseMinLength_2F03A0, 0.0f);
  vector(0.0f, 0.7f, 0.0f);  // squared 0.49
  run(0);
  EXPECT_TRUE(states().empty());
  reset();
  // The squared length 4 is ample and the normalised y is -1, so the threshold is signed and not a
  // test of magnitude.
  vector(0.0f, -2.0f, 0.0f);  // downwards
  run(0);
  EXPECT_TRUE(states().empty());
}

TEST_F(AirPlungeTest, Flag4840EndsInState49) {
  anim(0x09000045);
  stf32(kChar + CA::kTimeLimit, 10.0f);
  // This comes to 0x7. The step clears 0x1 and 0x4 and sets 0x4000, which gives the 0x4002
  // expected below.
  st32(kChar + CA::kInputFlags, 0x10007 & ~0x10000);
  f("Test4840").returns(1);
  // The step reads the state back after the call to learn whether the change was accepted, so the
  // fake has to store it.
  f("SetState").does([](GuestContext&, const FakeCall& k) {
    st32(kChar + CA::kBehaviourState, k.args[0]);
  });
  run(0);
  EXPECT_EQ(dive_log(), (Log{"Test4840", "AccumB", "SetState", "Request"}));
  EXPECT_EQ(states(), (States{49}));
  // The fall added in this branch is 0.1, against 0.7 in an ordinary dive frame.
  EXPECT_EQ(f("AccumB").call(0).arg_f32(1), -0.1f);
  EXPECT_EQ(f("Request").call(0).args[0], 0x0900008Du);
  EXPECT_EQ(ldf32(kChar + CA::kSpeedResponse), 1.0f);
  EXPECT_EQ(ldf32(kChar + CA::kSpeedTarget), 1.0f);
  EXPECT_EQ(ldf32(kScene + CS::kAngleX), -0.7853982f);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x4002u);
  // Refused by the state change: the rest still happens, without the animation.
  reset();
  f("Test4840").returns(1);
  // Leaving 30 in the field plays a refusal: the read-back is not 49, so the animation request is
  // skipped.
  f("SetState").does([](GuestContext&, const FakeCall&) {
    st32(kChar + CA::kBehaviourState, 30);
  });
  st32(kChar + CA::kInputFlags, 0x5);
  run(0);
  EXPECT_EQ(dive_log(), (Log{"Test4840", "AccumB", "SetState"}));
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x4000u);
}

TEST_F(AirPlungeTest, DiveStretchesFallsAndQueries) {
  anim(0x09000045);
  stf32(kChar + CA::kTimeLimit, 10.0f);
  stf32(kScene + CS::kScaleY, 1.0f);
  stf32(kChar + CA::kAccumBY, 1.0f);
  // In the first dive animation the event bit asks for 0x09000071. It stays set for the second
  // run, which shows that the second animation ignores it.
  st32(kChar + CA::kEventBits, 0x1);
  run(0);
  EXPECT_EQ(dive_log(), (Log{"Test4840", "AccumB", "Request", "Masks", "Query"}));
  EXPECT_EQ(ldf32(kScene + CS::kScaleY), 1.25f);  // 1 + (2 - 1) x 0.25
  EXPECT_EQ(f("AccumB").call(0).arg_f32(1), -0.7f);
  EXPECT_EQ(ldf32(kChar + CA::kAccumBY), 0.9f);  // at the limit
  EXPECT_EQ(f("Request").call(0).args[0], 0x09000071u);
  EXPECT_TRUE(states().empty());
  // Below the limit it stays; in the second dive animation the event asks for nothing.
  reset();
  anim(0x09000071);
  stf32(kChar + CA::kAccumBY, 0.5f);
  run(0);
  EXPECT_EQ(ldf32(kChar + CA::kAccumBY), 0.5f);
  EXPECT_EQ(f("Request").count(), 0u);
}

TEST_F(AirPlungeTest, TheDampingAndTheStretchKeepTheirProducts) {
  // The start animation's damping m + (-m x k) keeps the product on the x87 stack; the dive's
  // stretch y + (target - y) x rate keeps the difference and the product. Rounding one of them
  // changes the stored float at 53 bits. Expected bits from a python model of the steps (exact
  // fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store).
  stf32(guest_data::Float_311510, 0.37f);
  stf32(guest_data::Float_3090D0, 1.93f);
  stf32(guest_data::FloatTenth, 0.1f);
  // cw is the x87 control word. Its precision bits are clear in 0x007F, which selects 24-bit
  // rounding, and both set in 0x037F.
  struct Case {
    uint32_t cw;
    uint32_t speed, stretch;
  };
  for (const Case& k : {Case{0x037F, 0x40097DBF, 0x3F11B717}, Case{0x007F, 0x40097DC0, 0x3F11B718}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    reset();
    anim(0x09000047);
    stf32(kRecord + MR::kVerticalSpeed, 3.41f);
    run(0);
    // Comparing raw words catches a difference in the last bit, such as 0x40097DBF against
    // 0x40097DC0.
    EXPECT_EQ(ld32(kRecord + MR::kVerticalSpeed), k.speed);
    reset();
    anim(0x09000045);
    stf32(kChar + CA::kTimeLimit, 10.0f);
    stf32(kScene + CS::kScaleY, 0.418f);
    run(0);
    EXPECT_EQ(ld32(kScene + CS::kScaleY), k.stretch);
  }
}

TEST_F(AirPlungeTest, LeaveRestoresUnlessIntoTheImpact) {
  put_floats(kScene + CS::kScaleX, {1.0f, 1.5f, 1.0f, 0.0f});
  put_floats(kCamera + CameraModeState::kVector, {3.0f, 6.0f, 3.0f, 0.0f});
  put_floats(kCamera + CameraModeState::kDefaultVector, {1.0f, 2.0f, 4.0f, 8.0f});
  st32(kChar + CA::kInputFlags, 0x4001);
  // State 14 is the impact. Going there keeps the stretch and the camera vector and only takes
  // 0x4000 off the flags.
  st32(kChar + CA::kRequestedState, 14);
  run(2);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kScene + CS::kScaleY), 1.5f);
  EXPECT_EQ(ldf32(kCamera + CameraModeState::kVector), 3.0f);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x1u);
  st32(kChar + CA::kRequestedState, 1);
  st8(kScene + CS::kTransformCurrent, 1);
  run(2);
  EXPECT_EQ(call_log(), (Log{"Flag1504"}));
  EXPECT_EQ(f("Flag1504").call(0).args[0], 1u);
  EXPECT_EQ(ldf32(kScene + CS::kScaleY), 1.0f);
  // Read as a word, so that a negative zero would fail.
  EXPECT_EQ(ld32(kScene + CS::kScaleX + Vec4::kW), 0u);
  EXPECT_EQ(ld8(kScene + CS::kTransformCurrent), 0u);
  // The four words are copied from the camera's own default, with no call to ResetVector in the
  // log.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ldf32(kCamera + CameraModeState::kVector + 4 * i),
              ldf32(kCamera + CameraModeState::kDefaultVector + 4 * i));
  }
  // Without a current camera the rest of the leave still happens.
  st32(kOwner + CameraOwner::kCurrent, 0);
  stf32(kScene + CS::kScaleY, 1.5f);
  run(2);
  EXPECT_EQ(ldf32(kScene + CS::kScaleY), 1.0f);
  // The log was not cleared after the previous leave, so the second call brings the count to 2.
  EXPECT_EQ(f("Flag1504").count(), 2u);
}

}  // namespace air_plunge_state_test
