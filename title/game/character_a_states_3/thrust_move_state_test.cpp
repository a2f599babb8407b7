/*
 * Runs CharacterA_ThrustMoveState through its enter, step and leave codes on a character laid out
 * in guest memory, and checks calls, stored fields and vectors. ThrustTest installs a fake for the
 * routines the state calls and small round constants; ThrustStepTest adds a start in which the
 * step creates no object. Tests script the fakes through answers_, registered_ and a few scalars,
 * call run(), then compare the call log and the recorded copies. Guest memory carries over between
 * runs in one test, and several tests rely on that to follow the state across steps.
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
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_2.h"

namespace thrust_move_state_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
using Floats = std::vector<float>;
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace TM = ThrustMoveState;

// Spaced far enough apart that the fields of one object do not overlap the next.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kSlot134 = 0x521000;
constexpr uint32_t kSlot122 = 0x522000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCamera = 0x538000;
constexpr uint32_t kObj = 0x540000;
constexpr uint32_t kOld = 0x550000;
constexpr uint32_t kScreen = 0x560000;
constexpr uint32_t kPads = 0x570000;
// Used to show that comparisons with an unordered value take neither branch.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr uint32_t kAnimThrust = 0x0900008A, kAnimRun = 0x0900008E, kAnimGlide = 0x0900008F, kAnimSlow = 0x09000090;

// The character with a scene object, motion record, camera and pads, plus fakes whose answers are
// looked up at call time. A test can therefore change an answer between two runs without
// installing the fake again.
class ThrustTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    // The state calls slots 134 and 122 through the character's vtable; at four bytes a slot these
    // entries lead to the fakes.
    st32(kVtable + 4 * 134, kSlot134);
    st32(kVtable + 4 * 122, kSlot122);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kChar + CA::kSerialId, 0x777);
    st32(kScene + kCharacterASceneMotionRecord, kModel);
    put_floats(kScene + CS::kPosition, {1, 2, 3, 4});
    // These four words are also read as separate angles: first angle 0.5, yaw 1.5, third angle -1
    // and W 7. The expected angle and mode values below start from them.
    put_floats(kScene + CS::kOrientation, {0.5f, 1.5f, -1, 7});
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + CameraOwner::kCurrent, kCamera);
    st32(guest_data::PadManagerObject, kPads);
    st32(kObj + RegisteredObject::kSerialId, 0x99);
    stf32(kChar + CA::kSpeedScale, 0.5f);
    // The expected numbers follow this list, not the names: FloatQuarter holds 0.5, so it gives
    // both a push of half the speed and a length cap of 0.5, and FloatEighth also holds 0.5.
    for (auto [addr, v] : {std::pair{guest_data::FloatTwo, 2.0f}, {guest_data::Float_30A208, 1.0f},
                           {guest_data::FloatQuarter, 0.5f}, {guest_data::FloatOne, 1.0f},
                           {guest_data::BaseOverFrameRate, 0.5f}, {guest_data::FloatZero, 0.0f},
                           {guest_data::Float_30E270, 0.5f}, {guest_data::Float_2F7768, 0.5f},
                           {guest_data::Float_2F3888, 0.25f}, {guest_data::FloatHalf, 0.5f},
                           {guest_data::Float_2F0AF0, 0.5f}, {guest_data::Float_2F0AA4, 0.5f},
                           {guest_data::FloatMinusQuarterPi, -0.75f}, {guest_data::FloatEighth, 0.5f},
                           {guest_data::Float_31C16C, 0.5f}, {guest_data::FloatMinusOne, -1.0f}}) {
      stf32(addr, v);
    }
    uint32_t e = guest_addr::CharacterA_ThrustMoveState;
    // Parameters 0 to 4 lead in order to thrust, start, tail, run and glide.
    put_words(guest_data::CharacterA_ThrustMoveState_JumpTable, {e + 0x210, e + 0x24A, e + 0x256, e + 0x2E3, e + 0x2ED});
    auto answer = [this](const char* name, uint32_t addr, uint32_t pops) {
      std::string n = name;
      // The name is captured as a copy because the fake runs long after this function has
      // returned. An answer that was never set is created as 0, which means no.
      fakes_[n] = &fake(addr, n).pops(pops).does([this, n](GuestContext& g, const FakeCall&) { g.g_eax = answers_[n]; });
    };
    answer("Gate13", guest_addr::CharacterA_TestFlag1356Bit13Gated, 4);
    answer("Gate12", guest_addr::CharacterA_TestFlag1356Bit12Gated, 4);
    answer("Bind", guest_addr::SpawnedObject_BindToObjectById, 16);
    answer("Default", guest_addr::Character_ReturnToDefaultState, 0);
    answer("Held", guest_addr::Character_IsActionHeld, 4);
    answer("Pressed", guest_addr::Character_WasActionPressed, 4);
    answer("Contact", guest_addr::CharacterA_DampAndTestOpposedMotionA, 4);
    answer("Point", guest_addr::CharacterA_TestPoint10000010, 4);
    // The last number is the argument bytes the callee removes, four for each argument. Slot 122
    // takes 14 arguments, hence 56; a wrong number would upset the guest stack and the final pop
    // count.
    for (auto [addr, name, pops] : {std::tuple{guest_addr::Character_SetBehaviourState, "SetState", 12u},
                                    {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8u},
                                    {kSlot134, "Slot134", 0u},
                                    {kSlot122, "Slot122", 56u},
                                    {guest_addr::Character_RequestAnimation, "Anim", 4u},
                                    {guest_addr::GameObject_SetModelEntryValue, "EntryValue", 8u},
                                    {guest_addr::Character_ConsumeAction, "Consume", 4u},
                                    {guest_addr::ScreenObject_Member396Request, "Screen", 8u},
                                    {guest_addr::SetProgressFlag, "SetFlag", 4u},
                                    {guest_addr::CharacterA_StickOrientationStep, "Stick", 4u},
                                    {guest_addr::SpawnedObject_PlaceAtObjectById, "Place", 20u},
                                    {guest_addr::Character_SetQueryMasks, "Masks", 8u},
                                    {guest_addr::PadManager_RequestRumble, "Rumble", 12u}}) {
      fakes_[name] = &fake(addr, name).pops(pops);
    }
    fakes_["Find"] = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = registered_[k.args[0]]; });
    fakes_["Create"] = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext& g, const FakeCall& k) {
      Words w;
      // At entry the stack pointer is on the return address, so the twelve arguments start four
      // bytes above it. Floats are kept as raw words and compared through bits().
      for (uint32_t i = 0; i < 12; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
      creations_.push_back(w);
      g.g_eax = created_;
    });
    fakes_["TestFlag"] = &fake(guest_addr::TestProgressFlag, "TestFlag").pops(8).does(
        [](GuestContext& g, const FakeCall& k) {
          // Reports the flag as unset through the pointer while EAX is 1, so a caller that trusted
          // the return value would skip the screen request.
          st32(k.args[1], 0);
          g.g_eax = 1;
        });
    fakes_["Offset"] = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          put_floats(k.args[0], {2, 4, 6, 8});
          g.g_eax = k.args[0];
        });
    // An identity rotation; the fourth component is 0 as the title's routine leaves it.
    fakes_["Rotate"] = &fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {k.arg_f32(1), k.arg_f32(2), k.arg_f32(3), 0});
    });
    fakes_["Flow"] = &fake(guest_addr::CharacterA_UpdatePathFlow, "Flow").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          // Records the vector before it may be overwritten, so flow_in_ is the pure blend that
          // the motion produced.
          flow_in_ = floats_at(k.args[0], 4);
          if (flow_) put_floats(k.args[0], {1, 2, 3, 0.5f});
          g.g_eax = flow_;
        });
    fakes_["Query"] = &fake(guest_addr::Character_QueryObjectsAndReact, "Query").does(
        [this](GuestContext&, const FakeCall&) { st32(kChar + TM::kQueryResult, query_); });
    fakes_["Wrap"] = &fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    fakes_["Height"] = &fake(guest_addr::CharacterA_GetProbeOffsetOrDefault, "Height").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) {
          stf32(k.args[1], height_);
          g.g_eax = 1;
        });
    fakes_["Delta"] = &fake(guest_addr::CharacterA_RotatedOffsetDelta, "Delta").does(
        [this](GuestContext&, const FakeCall& k) {
          // Argument 0 is the output, 1 to 4 are the current orientation by value, and 5 points to
          // the orientation saved at the start of the step.
          saved_ = floats_at(k.args[5], 4);
          put_floats(k.args[0], {0.125f, 0.25f, 0.5f, 0});
        });
    // The text pointer is the thirteenth argument, 48 bytes past the first. The string is copied
    // now because the buffer is a local of the state.
    fakes_["Slot122"]->does([this](GuestContext&, const FakeCall& k) { text_ = guest_string(ld32(k.esp + 4 + 48)); });
    for (auto [addr, name] : {std::pair{guest_addr::SceneObject_SetVector216, "Vector216"},
                              {guest_addr::Character_AddFrameScaledVecToAccumB, "AccumVec"},
                              {guest_addr::SceneObject_Translate, "Translate"}}) {
      std::string n = name;
      // The vectors are copied during the call, since they sit in guest locals that are reused
      // after the routine returns.
      fakes_[n] = &fake(addr, n).pops(4).does(
          [this, n](GuestContext&, const FakeCall& k) { vectors_[n].push_back(floats_at(k.args[0], 4)); });
    }
  }
  // Clears the recordings but not guest memory or the scripted answers. The 8 checks that code and
  // parameter are popped on every path taken through here.
  void run(uint32_t code, uint32_t param = 0) {
    clear_calls();
    vectors_.clear();
    creations_.clear();
    EXPECT_EQ(call_this(CharacterA_ThrustMoveState, kChar, code, param), 8);
  }
  Words args(const char* name, int n, size_t i = 0) {
    const FakeCall& k = fakes_[name]->call(i);
    return Words(k.args, k.args + n);
  }
  Words states() {
    Words s;
    for (size_t i = 0; i < fakes_["SetState"]->count(); ++i) s.push_back(fakes_["SetState"]->call(i).args[0]);
    return s;
  }
  Words anims() {
    Words s;
    for (size_t i = 0; i < fakes_["Anim"]->count(); ++i) s.push_back(fakes_["Anim"]->call(i).args[0]);
    return s;
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::map<std::string, uint32_t> answers_;
  std::map<uint32_t, uint32_t> registered_;
  std::map<std::string, std::vector<Floats>> vectors_;
  std::vector<Words> creations_;
  Floats flow_in_, saved_;
  std::string text_;
  uint32_t created_ = kObj, flow_ = 0, query_ = 0;
  float height_ = 0;
};

// Each row gives one reason to refuse or to carry on; state 0 stands for an entry that goes
// through. The progress bit 0x2000 in the fifth row lifts the refusal by the surface bit.
TEST_F(ThrustTest, EnterRefusals) {
  struct Case {
    uint8_t hit;
    float measure;
    uint32_t flags, progress, gate13;
    uint32_t state;
  } cases[] = {
      {1, 1.5f, 0, 0, 0, 48},   // the second measure below the bound
      {0, 1.5f, 0, 0, 0, 0},    // without the probe flag: not through that test
      {1, kNaN, 0, 0, 0, 0},
      {0, 0, 0x1000, 0, 0, 48},
      {0, 0, 0x1000, 0x2000, 0, 0},
      {0, 0, 0, 0, 1, 36},
  };
  for (const Case& k : cases) {
    st8(kChar + S3::kProbeHit, k.hit);
    stf32(kChar + S3::kProbeMeasure, k.measure);
    st32(kChar + CA::kInputFlags, k.flags);
    st32(guest_data::ProgressDerivedBits, k.progress);
    answers_["Gate13"] = k.gate13;
    // Parameter 2 leads to the bare tail, so no branch of its own clouds the result.
    run(1, 2);
    if (k.state != 0) {
      EXPECT_EQ(states(), (Words{k.state}));
      EXPECT_EQ(fakes_["Anim"]->count() + fakes_["EntryValue"]->count(), 0u);
    } else {
      EXPECT_TRUE(states().empty());
      // Sub-phase 5 is the entry run; reaching it shows that the tail was executed.
      EXPECT_EQ(ld32(kChar + TM::kSubPhase), 5u);
    }
  }
}

// Follows the complete entry with a probed surface and a screen present. Bind answers 0 here, so
// the created object is expected to be flagged.
TEST_F(ThrustTest, EnterPlacesObjectsAndStartsTheRun) {
  st8(kChar + S3::kProbeHit, 1);
  stf32(kChar + S3::kProbeMeasure, 3.0f);
  stf32(kChar + S3::kProbeOffset, 1.5f);
  // A leftover value, which the entry must reset to 0 because the start branch sets no floor of
  // its own.
  stf32(kChar + TM::kPushFloor, 9.0f);
  st32(guest_data::GameStateInGameScreen, kScreen);
  run(1, 1);
  EXPECT_EQ(call_log(), (Log{"Flag1504", "Slot134", "Gate13", "Create", "Create", "Bind", "Anim", "EntryValue",
                             "Consume", "TestFlag", "Screen", "SetFlag"}));
  EXPECT_EQ(ldf32(kChar + TM::kAnchorHeight), 3.5f);
  // The first object stands at the probed height, 2 + 1.5 = 3.5; the second is made at the plain
  // position and then bound to the character.
  EXPECT_EQ(creations_[0], (Words{0x01000040, 0x0400007D, bits(1.0f), bits(3.5f), bits(3.0f), bits(4.0f), 0, 0, 0, 0,
                                  0, bits(1.0f)}));
  EXPECT_EQ(creations_[1], (Words{0x01000040, 0x040000B3, bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), 0, 0, 0, 0,
                                  0, bits(1.0f)}));
  EXPECT_EQ(args("Bind", 4), (Words{0x777, 0x10000006, 0, 0}));
  EXPECT_EQ(ld32(kObj + 552), 0x20u);  // unbound
  EXPECT_EQ(anims(), (Words{0x09000083}));
  EXPECT_EQ(ldf32(kChar + TM::kPushFloor), 0.0f);
  // The entry value is tied to the mode value at offset 1772. The glide branch ties it to the
  // forward speed at 1712 instead.
  EXPECT_EQ(args("EntryValue", 2), (Words{kChar + 1772, 0}));
  EXPECT_EQ(ld32(kChar + TM::kSubPhase), 5u);
  EXPECT_EQ(ld32(kChar + TM::kRunFrames), 20u);
  EXPECT_EQ(ld32(kChar + TM::kRunMarker), 4u);
  EXPECT_EQ(args("Consume", 1), (Words{1}));
  EXPECT_EQ(args("Screen", 1), (Words{0x28000867}));
  EXPECT_EQ(fakes_["Screen"]->call(0).arg_f32(1), 240.0f);
}

TEST_F(ThrustTest, EnterBranchesFollowTheTitleTable) {
  // Param 4 skips the objects and takes the table's fifth word: the glide branch.
  run(1, 4);
  EXPECT_EQ(call_log(), (Log{"Flag1504", "Slot134", "Anim", "EntryValue"}));
  EXPECT_EQ(anims(), (Words{0x0900008F}));
  EXPECT_EQ(args("EntryValue", 2), (Words{kChar + 1712, 0}));
  EXPECT_EQ(ld32(kChar + TM::kSubPhase), 0u);
  // Param 0: the thrust animation with the push floor from the horizontal displacement.
  run(1, 0);
  EXPECT_EQ(anims(), (Words{0x0900008A}));
  // The displacement (2, 4, 6, 8) has the horizontal part 4 + 36 = 40, and the speed scale is 0.5.
  EXPECT_EQ(ldf32(kChar + TM::kPushFloor), static_cast<float>(0.5 * std::sqrt(40.0)));
  // Param 2: the tail alone; param 3: the run animation; param 9: the tail without a table entry.
  for (auto [param, anim] : {std::pair{2u, 0u}, {3u, 0x0900008Eu}, {9u, 0u}}) {
    run(1, param);
    EXPECT_EQ(anims(), anim ? Words{anim} : Words{});
    EXPECT_EQ(ld32(kChar + TM::kSubPhase), 5u);
  }
  // The table decides: param 1 now reaches the glide branch.
  uint32_t e = guest_addr::CharacterA_ThrustMoveState;
  st32(guest_data::CharacterA_ThrustMoveState_JumpTable + 4, e + 0x2ED);
  run(1, 1);
  EXPECT_EQ(anims(), (Words{0x0900008F}));
}

// Both objects are marked and both camera bits go: 0x1201 less 0x1000 and 0x200 leaves 0x1.
TEST_F(ThrustTest, LeaveFlagsTheObjectsAndTheCamera) {
  st32(kChar + TM::kHighSerial, 0x11);
  st32(kChar + TM::kTrailSerial, 0x22);
  registered_[0x11] = kObj;
  registered_[0x22] = kOld;
  st32(kCamera + CameraModeState::kFlags, 0x1201);
  run(2);
  EXPECT_EQ(call_log(), (Log{"Find", "Find", "Flag1504"}));
  EXPECT_EQ(ld32(kObj + 552), 0x20u);
  EXPECT_EQ(ld32(kOld + 552), 0x20u);
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x1u);
  EXPECT_EQ(args("Flag1504", 2), (Words{1, 0}));
  // Leaving marks the object but does not forget its serial.
  EXPECT_EQ(ld32(kChar + TM::kHighSerial), 0x11u);
  st32(guest_data::CameraOwnerPtr, 0);  // no camera owner: the flags are left alone
  run(2);
  EXPECT_EQ(call_log(), (Log{"Find", "Find", "Flag1504"}));
}

// Starts in a neutral step, so a test needs to set only the sub-phase, animation or offset it is
// about.
class ThrustStepTest : public ThrustTest {
 protected:
  void SetUp() override {
    ThrustTest::SetUp();
    st32(kChar + TM::kSubPhase, 7);  // neither mode: the mode value and the tail only
    // Lies between the release bound 1.0 and the creation bound 2.0, so the high object is neither
    // made nor dropped.
    stf32(kChar + S3::kProbeOffset, 1.5f);
    stf32(kChar + CA::kForwardSpeed, 1.0f);
    put_floats(kChar + TM::kImpulse, {1, 2, 3, 4});
  }
};

// Traces one full blend with the default weight 0.9, including the cap. The push is 0.5 x speed
// 1.0, which beats the floor of 0.
TEST_F(ThrustStepTest, MotionBlend) {
  st32(kChar + CA::kInputFlags, 0xFF);
  st16(kModel + MR::kMotionFlagsWord, 0);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Find", "Rotate", "Rotate", "Offset", "Flow", "AccumVec", "Default", "Delta",
                             "Translate", "Point"}));
  // The word began at 0, so this shows that the byte write (bit 0) and the word write (bit 9) both
  // survive.
  EXPECT_EQ(ld16(kModel + MR::kMotionFlagsWord), 0x0201);
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0xFAu);
  // A = (0, 0, -0.5, 0); B = 2 x impulse = (2, 4, 6, 0); P = 0.5 x (2, 4, 6, 8); k = 0.9.
  float t = 1.0f - 0.9f;
  float a[4] = {0, 0, -0.5f, 0}, b[4] = {2, 4, 6, 0}, p[4] = {1, 2, 3, 4};
  Floats want;
  // Computed in the same float steps as the state, which allows an exact comparison below. The
  // scaled result passes through a square root and is compared with a tolerance instead.
  for (int j = 0; j < 4; ++j) want.push_back(t * (a[j] + b[j]) + 0.9f * p[j]);
  EXPECT_EQ(flow_in_, want);
  EXPECT_EQ(fakes_["Flow"]->call(0).args[1], 2u);
  // Longer than 0.5: scaled to that length.
  float q = want[2] * want[2] + want[1] * want[1] + want[0] * want[0];
  float f = static_cast<float>(0.5 / std::sqrt(static_cast<double>(q)));
  Floats scaled;
  for (float x : want) scaled.push_back(x * f);
  ASSERT_EQ(vectors_["AccumVec"].size(), 1u);
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(vectors_["AccumVec"][0][j], scaled[j], 1e-6);
  // Used up by the step, so the same impulse cannot push twice.
  EXPECT_EQ(floats_at(kChar + TM::kImpulse, 4), (Floats{0, 0, 0, 0}));
  // The orientation handed on as the saved one is that from the beginning of the step.
  EXPECT_EQ(saved_, (Floats{0.5f, 1.5f, -1, 7}));
  EXPECT_EQ(vectors_["Translate"][0], (Floats{0.125f, 0.25f, 0.5f, 0}));
}

TEST_F(ThrustStepTest, MotionBlendRoundsItsNamedValuesOnly) {
  // Every vector and named scalar of the motion (a, s, t, f and the sums and scaled copies) is a
  // float; the squared length and its root stay on the x87 stack. Rounding the squared length, or
  // keeping f, changes the velocity at 53 bits. Expected bits from a python model of the steps
  // (fractions).
  stf32(guest_data::FloatQuarter, 0x1.879f8ap-1f);
  stf32(guest_data::BaseOverFrameRate, 0x1.6fad3ap-1f);
  stf32(kChar + CA::kSpeedScale, 0x1.4cc2ccp-1f);
  // The same four words are expected under both control words, so this input separates a correct
  // sequence from one that rounds in the wrong places, not one precision from the other.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    // The step clears the impulse and fades the floor, so the inputs are written again for the
    // second pass.
    stf32(kChar + CA::kForwardSpeed, 0x1.c203b6p+0f);
    stf32(kChar + TM::kPushFloor, 0.0f);
    put_floats(kChar + TM::kImpulse, {0x1.429e26p-1f, 0x1.f887b8p+0f, -0x1.f39b22p+0f, 0x1.e5d14p+0f});
    run(0);
    ASSERT_EQ(vectors_["AccumVec"].size(), 1u);
    std::vector<uint32_t> got;
    for (float x : vectors_["AccumVec"][0]) got.push_back(bits(x));
    EXPECT_EQ(got, (std::vector<uint32_t>{0x3E67DF57, 0x3EF0FEA1, 0x3F0F0BE2, 0x3F57B1C2}));
  }
}

// Isolates the floor and the flow: zero speed, impulse and displacement scale leave only the push
// of 2 along negative Z.
TEST_F(ThrustStepTest, ShortMotionAndPathFlow) {
  // FloatQuarter is also the length cap, so a large value keeps the result from being shortened.
  stf32(guest_data::FloatQuarter, 100.0f);
  put_floats(kChar + TM::kImpulse, {0, 0, 0, 0});
  stf32(kChar + CA::kSpeedScale, 0.0f);
  stf32(kChar + CA::kForwardSpeed, 0.0f);
  stf32(kChar + TM::kPushFloor, 2.0f);  // floor above the product: the push is 2, then halves
  st32(kScene + CharacterScene::kAnimationId, kAnimRun);  // weight 0.8
  flow_ = 1;
  run(0);
  float t = 1.0f - 0.8f;
  float z = t * -2.0f;
  float u = t * 0.5f;
  // The flow (1, 2, 3) has strength 0.5 and the blend rest is t = 0.2, so a tenth of it is added
  // to the push, and W receives the strength u itself.
  EXPECT_EQ(vectors_["AccumVec"][0], (Floats{u * 1, u * 2, z + u * 3, u}));
  EXPECT_EQ(ldf32(kChar + TM::kPushFloor), 1.0f);
}

// Follows one object through its life: made and bound at 2.5, kept at exactly 1.0 because the
// release test is strict, and released at 0.75.
TEST_F(ThrustStepTest, HighOffsetObject) {
  answers_["Bind"] = 1;
  stf32(kChar + S3::kProbeOffset, 2.5f);
  run(0);
  EXPECT_EQ(creations_[0][1], 0x0400007Eu);
  EXPECT_EQ(ld32(kChar + TM::kHighSerial), 0x99u);
  // Kept while the offset stays at or above 1.0; released below it.
  registered_[0x99] = kObj;
  stf32(kChar + S3::kProbeOffset, 1.0f);
  run(0);
  EXPECT_TRUE(creations_.empty());
  EXPECT_EQ(ld32(kChar + TM::kHighSerial), 0x99u);
  stf32(kChar + S3::kProbeOffset, 0.75f);
  run(0);
  EXPECT_EQ(ld32(kChar + TM::kHighSerial), 0u);
  EXPECT_EQ(ld32(kObj + 552), 0x20u);
  // A NaN offset neither creates nor releases.
  registered_.clear();
  // Nothing is registered any more, so the step is in the branch that could create an object, and
  // the unordered comparison prevents it.
  stf32(kChar + S3::kProbeOffset, kNaN);
  run(0);
  EXPECT_TRUE(creations_.empty());
}

TEST_F(ThrustStepTest, DefaultReturnEndsTheStep) {
  answers_["Default"] = 1;
  run(0);
  EXPECT_EQ(call_log().back(), "Default");
  // The motion has already been handed to the accumulator when the default state takes over; only
  // the second half of the step is skipped.
  EXPECT_EQ(fakes_["AccumVec"]->count(), 1u);
}

TEST_F(ThrustStepTest, ThrustMode) {
  st32(kChar + TM::kSubPhase, 0);
  st32(kScene + CharacterScene::kAnimationId, kAnimThrust);
  // Bit 2 is an end event, while bit 0 stays clear so that the tail does not go on to ask its two
  // gates.
  st32(kChar + CA::kEventBits, 4);
  query_ = 2;
  st32(kCamera + CameraModeState::kFlags, 0x1);
  run(0);
  Log want = {"Stick", "Find", "Create", "Place", "Held", "Anim", "Masks", "Query", "Rumble", "Anim", "Contact",
              "EntryValue", "Delta", "Translate", "Point"};
  // The first seven entries belong to the motion half, from Find to Default, and are checked in
  // MotionBlend.
  EXPECT_EQ(call_log().from(7), want);
  // Thrust bit 0x1000 and glide bit 0x200 are added to the unrelated bit 0x1, which must survive.
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x1201u);
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 1.0f);  // 1 + 0.5 x (1 - 1)
  EXPECT_EQ(creations_[0][1], 0x040000B1u);
  const FakeCall& place = fakes_["Place"]->call(0);
  EXPECT_EQ((Words(place.args, place.args + 5)), (Words{0x777, 0, bits(0.7f), bits(-1.0f), 0}));
  EXPECT_EQ(ld32(kChar + TM::kTrailSerial), 0x99u);
  // Both requests are made in one step: slow because the action is not held at the end event, then
  // glide because the query result is neither 0 nor 1.
  EXPECT_EQ(anims(), (Words{kAnimSlow, kAnimGlide}));
  EXPECT_EQ(args("Masks", 2), (Words{0, 0x100}));
  EXPECT_EQ(args("Rumble", 3), (Words{0, 64, 50}));
  EXPECT_EQ(fakes_["Rumble"]->call(0).ecx, kPads);
  EXPECT_EQ(fakes_["Contact"]->call(0).arg_f32(0), 0.9f);
  // Mode value from the third angle: 0.5 x -1, then (1 + v) / 2.
  EXPECT_EQ(ldf32(kChar + TM::kModeValue), 0.25f);
  // A query result of 1 rumbles without the glide; the contact test leaves for 25.
  query_ = 1;
  answers_["Contact"] = 1;
  answers_["Held"] = 1;
  // The trail object from the first run can now be found, so no second one is made.
  registered_[0x99] = kObj;
  run(0);
  EXPECT_TRUE(anims().empty());
  EXPECT_EQ(fakes_["Rumble"]->count(), 1u);
  EXPECT_EQ(args("SetState", 3), (Words{25, 0, 1}));
  // The contact exit comes before the glide bit is set, so only the thrust bit joins the kept bit
  // 0x1.
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x1001u);
}

// A press wins without an end event; the switches between glide and slow need one. Glide eases the
// speed to 1 - 0.5 x 1 = 0.5, and slow heads for 0.5 at rate 0.25.
TEST_F(ThrustStepTest, GlideAndSlowModes) {
  struct Case {
    uint32_t anim, pressed, held, events;
    float speed_after;
    Words anims;
  } cases[] = {
      {kAnimGlide, 1, 0, 0, 0.5f, {kAnimThrust}},
      {kAnimGlide, 0, 1, 1, 0.5f, {kAnimSlow}},
      {kAnimGlide, 0, 1, 0, 0.5f, {}},
      {kAnimSlow, 0, 0, 4, 0.875f, {kAnimGlide}},  // 1 + 0.25 x (0.5 - 1)
      {kAnimSlow, 0, 1, 4, 0.875f, {}},
  };
  for (const Case& k : cases) {
    st32(kChar + TM::kSubPhase, 0);
    st32(kScene + CharacterScene::kAnimationId, k.anim);
    st32(kChar + CA::kEventBits, k.events);
    answers_["Pressed"] = k.pressed;
    answers_["Held"] = k.held;
    stf32(kChar + CA::kForwardSpeed, 1.0f);
    st32(kChar + TM::kTrailSerial, 0x22);
    registered_[0x22] = kOld;
    // Reset for each case, so that the flag seen afterwards was set by this run and not by an
    // earlier one.
    st32(kOld + 552, 0);
    st32(kCamera + CameraModeState::kFlags, 0x1000);
    run(0);
    EXPECT_EQ(anims(), k.anims);
    EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), k.speed_after);
    EXPECT_EQ(ld32(kOld + 552), 0x20u);
    EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x200u);
  }
  // Glide: the mode value from the first angle: 0.5 x 0.5 -> (1 + 0.25) / 2.
  EXPECT_EQ(ldf32(kChar + TM::kModeValue), 0.25f);
}

TEST_F(ThrustStepTest, LowOffsetInTheFreeModeLeavesForState51) {
  st32(kChar + TM::kSubPhase, 0);
  stf32(kChar + S3::kProbeOffset, 0.25f);
  // The state change moves the character before the object is made.
  fakes_["SetState"]->does([](GuestContext&, const FakeCall&) { stf32(kScene + CS::kPosition + Vec4::kY, 10.0f); });
  run(0);
  // Create is the last call, which shows that the exit returns without the turn correction and the
  // tail's point test.
  EXPECT_EQ(call_log().last(5), (Log{"EntryValue", "Consume", "Consume", "SetState", "Create"}));
  EXPECT_EQ(args("SetState", 3), (Words{51, 0, 0}));
  EXPECT_EQ(creations_.back(), (Words{0x01000040, 0x0400007D, bits(1.0f), bits(10.25f), bits(3.0f), bits(4.0f), 0,
                                      0, 0, 0, 0, bits(1.0f)}));
}

// Takes the run through a normal frame, its successful end and its two failed ends, reusing the
// fields left by the step before.
TEST_F(ThrustStepTest, EntryRun) {
  st32(kChar + TM::kSubPhase, 5);
  st32(kChar + TM::kRunFrames, 2);
  st32(kChar + TM::kRunMarker, 4);
  st32(kScene + CharacterScene::kAnimationId, kAnimRun);
  st32(kChar + CA::kEventBits, 1);
  stf32(kChar + CA::kForwardSpeed, 0.0f);
  height_ = 0.75f;
  run(0);
  EXPECT_EQ(ld32(kChar + TM::kRunFrames), 1u);
  // The run animation is playing and event bit 0 is set, so thrust is requested although a frame
  // is still left.
  EXPECT_EQ(anims(), (Words{kAnimThrust}));
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 0.5f);
  // x angle: 0.5 + 0.5 x wrap(-0.75 - 0.5)
  EXPECT_EQ(fakes_["Wrap"]->call(0).arg_f32(0), -1.25f);
  EXPECT_EQ(vectors_["Vector216"][0], (Floats{-0.125f, 1.5f, -1, 7}));
  EXPECT_EQ(ld32(kChar + TM::kRunMarker), 0u);  // the offset rose above 0.5
  // The last frame: into the free mode.
  st32(kChar + TM::kRunFrames, 0);
  // With no frames left and the marker already cleared, the run ends in the free mode, sub-phase
  // 0.
  run(0);
  EXPECT_EQ(anims(), (Words{kAnimThrust}));
  EXPECT_EQ(ld32(kChar + TM::kSubPhase), 0u);
  // Still waiting at the end: state 48 on a measured surface, else 1.
  for (auto [hit, state] : {std::pair{uint8_t{1}, 48u}, {uint8_t{0}, 1u}}) {
    st32(kChar + TM::kSubPhase, 5);
    // The frame count is still 0 from above, so restoring the marker alone makes the run count as
    // never having risen. Offset 1.5 and measure 2.0 pass their bounds, which leaves the hit flag
    // to decide.
    st32(kChar + TM::kRunMarker, 4);
    st8(kChar + S3::kProbeHit, hit);
    stf32(kChar + S3::kProbeMeasure, 2.0f);
    run(0);
    EXPECT_EQ(states(), (Words{state}));
    EXPECT_EQ(fakes_["Delta"]->count(), 0u);
  }
}

TEST_F(ThrustStepTest, ModeValueClamps) {
  // With factor 0.5, angle 4 gives 2, clamped to 1 and mapped to 1; angle -4 ends at -1 and maps
  // to 0; angle 1 gives 0.5 and maps to 0.75.
  for (auto [angle, value] : {std::pair{4.0f, 1.0f}, {-4.0f, 0.0f}, {1.0f, 0.75f}}) {
    st32(kScene + CharacterScene::kAnimationId, kAnimSlow);
    put_floats(kScene + CS::kOrientation, {0, 0, angle, 0});
    run(0);
    EXPECT_EQ(ldf32(kChar + TM::kModeValue), value) << angle;
  }
  stf32(kChar + TM::kModeValue, 9.0f);
  st32(kScene + CharacterScene::kAnimationId, 0x12345);
  run(0);
  // An animation that none of the modes knows leaves the stored value untouched, even one outside
  // 0..1.
  EXPECT_EQ(ldf32(kChar + TM::kModeValue), 9.0f);
}

// Checks the order of the tail's exits: the point test comes first and ends the step, then event
// bit 0 opens the way to the two gates.
TEST_F(ThrustStepTest, TailExits) {
  answers_["Point"] = 1;
  run(0);
  EXPECT_EQ(args("SetState", 3), (Words{33, 0, 49}));
  answers_["Point"] = 0;
  st32(kChar + CA::kEventBits, 1);
  answers_["Gate13"] = 1;
  run(0);
  // Gate12 answers no, so Gate13 is asked as well, and its yes is enough for the virtual call.
  EXPECT_EQ(call_log().last(3), (Log{"Gate12", "Gate13", "Slot122"}));
  EXPECT_EQ(text_, "poo");
  const FakeCall& k = fakes_["Slot122"]->call(0);
  EXPECT_EQ((Words(k.args, k.args + 3)), (Words{0x400, 0, 2}));
  answers_["Gate13"] = 0;
  run(0);
  EXPECT_EQ(fakes_["Slot122"]->count(), 0u);
  st32(kChar + CA::kEventBits, 0);
  answers_["Gate12"] = 1;
  run(0);
  // Gate12 would now say yes, but without event bit 0 it is not asked and the point test is the
  // last call.
  EXPECT_EQ(call_log().back(), "Point");
}

}  // namespace thrust_move_state_test
