/*
 * Runs the height-offset state function against guest memory laid out by hand, with the guest
 * functions it calls replaced by fakes. The fixture's defaults carry a plain step through to its
 * final translation; a test changes a few fields or answers, calls run() with a code, and checks
 * the call order, the arguments and the fields left behind. Fakes that return vectors give fixed,
 * easily told-apart numbers, so an expected result can be worked out by hand and a swapped
 * component shows. Memory and answers persist between runs within a test, while the call records
 * are cleared.
 */
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace height_offset_state_test {

using Log = std::vector<std::string>;
using Words = std::vector<uint32_t>;
using Floats = std::vector<float>;
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace HO = HeightOffsetState;

// Guest addresses chosen for the tests, spaced apart so that the records written through them do
// not overlap.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x518000;
constexpr uint32_t kVtable = 0x520000;
// Stands for the function behind virtual slot 122, so the blocked call can be caught like a direct
// one.
constexpr uint32_t kSlot122 = 0x521000;
constexpr uint32_t kLinked = 0x530000;
constexpr uint32_t kLinkedScene = 0x531000;
constexpr uint32_t kAnchor = 0x540000;
constexpr uint32_t kAnchorScene = 0x541000;
constexpr uint32_t kScreen = 0x550000;
constexpr uint32_t kNew = 0x560000;
const float kPi100 = static_cast<float>(std::numbers::pi / 100);

// Sets up one character with a scene, a linked object and an anchor, and a fake for each guest
// function the tests expect to be called.
class HeightOffsetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    // Table entries are 4 bytes wide, so slot 122 lies 488 bytes into the table.
    st32(kVtable + 4 * 122, kSlot122);
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kModel);
    // The components all differ, so a mix-up of axes changes an expected value.
    put_floats(kScene + CS::kPosition, {1, 2, 3, 4});
    put_floats(kScene + CS::kOrientation, {0.5f, 1.5f, -1, 7});
    // The serials match the keys of registered_ below, so both lookups succeed unless a test
    // changes them.
    st32(kChar + HO::kLinkedSerial, 0x11);
    st32(kChar + HO::kAnchorSerial, 0x22);
    st32(kLinked + RegisteredObject::kSceneObject, kLinkedScene);
    st32(kAnchor + RegisteredObject::kSceneObject, kAnchorScene);
    st32(kNew + RegisteredObject::kSerialId, 0x33);
    registered_[0x11] = kLinked;
    registered_[0x22] = kAnchor;
    // With the probe hit set and an offset of 0.5, none of the early exits is taken.
    st8(kChar + S3::kProbeHit, 1);
    stf32(kChar + S3::kProbeOffset, 0.5f);
    stf32(kChar + CA::kSpeedScale, 0.5f);
    stf32(kChar + CA::kForwardSpeed, 1.0f);
    // 1 & 7 is not zero, so no trail item appears unless a test sets the count.
    st32(guest_data::SteppedFrameCount, 1);
    // The step reads these bounds and factors from guest data, so the tests may choose round
    // numbers. Some differ from what the names say: the length cap is 10 here, which leaves the
    // default push of about 0.9 unscaled, and the smallest push is 0.5.
    for (auto [addr, v] : {std::pair{guest_data::Float_2F7758, 0.25f}, {guest_data::Float_2F0AF0, 0.5f},
                           {guest_data::FloatTwo, 2.0f}, {guest_data::Float_2F0AA0, 4.0f},
                           {guest_data::Float_30E270, 0.5f}, {guest_data::FloatTenth, 0.1f},
                           {guest_data::Float_318B88, -0.1f}, {guest_data::Float_317984, 2.0f},
                           {guest_data::FloatTenThousandth, 0.5f}, {guest_data::FloatZero, 0.0f},
                           {guest_data::Float_31C184, 0.5f}, {guest_data::Float_2F3018, 0.25f},
                           {guest_data::FloatQuarter, 10.0f}, {guest_data::FloatHalf, 0.5f}}) {
      stf32(addr, v);
    }
    // The answer is looked up when the fake is called, so a test can change answers_ after SetUp.
    // A name never set reads as 0, which means "no".
    auto answer = [this](const char* name, uint32_t addr, uint32_t pops) {
      std::string n = name;
      fakes_[n] = &fake(addr, n).pops(pops).does([this, n](GuestContext& g, const FakeCall&) { g.g_eax = answers_[n]; });
    };
    answer("Motion", guest_addr::Character_TestMotionCondition, 4);
    answer("Pressed", guest_addr::Character_WasActionPressed, 4);
    answer("Gate12", guest_addr::CharacterA_TestFlag1356Bit12Gated, 4);
    answer("Facing", guest_addr::Character_IsFacingModelVector, 4);
    answer("Gate1", guest_addr::CharacterA_TestAction1PressGated, 4);
    answer("Default", guest_addr::Character_ReturnToDefaultState, 0);
    answer("Point", guest_addr::CharacterA_TestPoint10000010, 4);
    // The number is the argument bytes the callee removes from the stack. It is 0 for a call
    // without stack arguments and for "Replace", whose caller cleans up.
    for (auto [addr, name, pops] : {std::tuple{guest_addr::Character_SetBehaviourState, "SetState", 12u},
                                    {guest_addr::CharacterA_UpdateLinkedEntries, "Linked", 0u},
                                    {guest_addr::Character_AddFrameScaledXyzToAccumB, "AccumXyz", 12u},
                                    {guest_addr::CharacterA_StickHeadingStep, "Heading", 12u},
                                    {guest_addr::Character_ConsumeAction, "Consume", 4u},
                                    {guest_addr::Character_RequestAnimation, "Anim", 4u},
                                    {guest_addr::GameObject_SetModelEntryValue, "EntryValue", 8u},
                                    {guest_addr::Character_SetFlag1504OrController, "Flag1504", 8u},
                                    {guest_addr::ScreenObject_Member396Request, "Screen", 8u},
                                    {guest_addr::SetProgressFlag, "SetFlag", 4u},
                                    {guest_addr::RegisteredObject_RequestDestroy, "Destroy", 0u},
                                    {guest_addr::CharacterA_SpawnMarkerAtActiveCharacter, "Replace", 0u},
                                    {kSlot122, "Slot122", 56u}}) {
      fakes_[name] = &fake(addr, name).pops(pops);
    }
    // An unregistered serial yields 0, the same as an object that is not found.
    fakes_["Find"] = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = registered_[k.args[0]]; });
    fakes_["Offset"] = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          // The small y of 0.1 keeps the vertical share inside the limits: 0.5 x (0.1 x 0.5) =
          // 0.025.
          put_floats(k.args[0], {2, 0.1f, 4, 8});
          g.g_eax = k.args[0];
        });
    // Halves the angle, whatever target and rates are passed, and leaves the result on the x87
    // stack where the step pops it.
    fakes_["Approach"] = &fake(guest_addr::ApproachAngle, "Approach").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0) * 0.5); });
    // The result does not depend on the input. (1, 2, 3, 0) must turn up again as the input of
    // "AboutY", which proves that the two rotations are chained.
    fakes_["AboutX"] = &fake(guest_addr::RotateVectorAboutX, "AboutX").does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {1, 2, 3, 0}); });
    fakes_["AboutY"] = &fake(guest_addr::RotateVectorAboutY, "AboutY").does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {4, 5, 6, 0}); });
    fakes_["Rotate"] = &fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext&, const FakeCall& k) {
      // Skips the return address and nine arguments (the output address, four vector components
      // and four angles) to reach the tenth, the mode.
      rotate_mode_ = ld32(k.esp + 4 + 36);
      put_floats(k.args[0], {1, 0, -2, 0.5f});
    });
    fakes_["Flow"] = &fake(guest_addr::CharacterA_UpdatePathFlow, "Flow").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          // Overwrites the vector it was given, which the step then reads back. The y of 9 must
          // not reach the push.
          put_floats(k.args[0], {0.5f, 9, 2.5f, 0});
          g.g_eax = flow_;
        });
    fakes_["Delta"] = &fake(guest_addr::CharacterA_RotatedOffsetDelta, "Delta").does(
        [this](GuestContext&, const FakeCall& k) {
          // Argument 5 is the address of the orientation saved at the start of the step. It is a
          // guest local, so its contents are copied while the call is running.
          saved_ = floats_at(k.args[5], 4);
          put_floats(k.args[0], {0.125f, 0.25f, 0.5f, 0});
        });
    fakes_["Create"] = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext& g, const FakeCall& k) {
      // Copies the twelve argument words from the stack. Floats stay as raw bits, which is why the
      // tests compare them through bits().
      Words w;
      for (uint32_t i = 0; i < 12; ++i) w.push_back(ld32(k.esp + 4 + 4 * i));
      creations_.push_back(w);
      g.g_eax = created_;
    });
    fakes_["TestFlag"] = &fake(guest_addr::TestProgressFlag, "TestFlag").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          // The flag goes out through the pointer while eax is always 1, so a state that read eax
          // instead of the word would fail the entry tests.
          st32(k.args[1], progress_flag_);
          g.g_eax = 1;
        });
    for (auto [addr, name] : {std::pair{guest_addr::SceneObject_SetPosition, "Position"},
                              {guest_addr::SceneObject_SetVector216, "Vector216"},
                              {guest_addr::Character_AddFrameScaledVecToAccumB, "AccumVec"},
                              {guest_addr::SceneObject_Translate, "Translate"}}) {
      std::string n = name;
      // Records the vector's contents, not its address, because the guest local behind it is gone
      // once the step returns.
      fakes_[n] = &fake(addr, n).pops(4).does(
          [this, n](GuestContext&, const FakeCall& k) { vectors_[n].push_back(floats_at(k.args[0], 4)); });
    }
  }
  // Calls the state and checks that it pops its 8 argument bytes. Counts and logs cover the latest
  // run only, but guest memory carries over, so a second run sees what the first one wrote.
  void run(uint32_t code, uint32_t param = 0) {
    clear_calls();
    vectors_.clear();
    creations_.clear();
    EXPECT_EQ(call_this(CharacterA_HeightOffsetState, kChar, code, param), 8);
  }
  // The first n argument words of the i-th call to that fake in the latest run.
  Words args(const char* name, int n, size_t i = 0) {
    const FakeCall& k = fakes_[name]->call(i);
    return Words(k.args, k.args + n);
  }
  // The same for float arguments, starting at argument "from", so that a leading output address
  // can be skipped.
  Floats fargs(const char* name, int from, int n, size_t i = 0) {
    const FakeCall& k = fakes_[name]->call(i);
    Floats out;
    for (int j = from; j < from + n; ++j) out.push_back(k.arg_f32(j));
    return out;
  }
  std::map<std::string, FakeGuestFunction*> fakes_;
  std::map<std::string, uint32_t> answers_;
  std::map<uint32_t, uint32_t> registered_;
  std::map<std::string, std::vector<Floats>> vectors_;
  std::vector<Words> creations_;
  Floats saved_;
  // created_ is the address the creation fake returns, and progress_flag_ is the word "TestFlag"
  // writes.
  uint32_t rotate_mode_ = 0, flow_ = 0, created_ = kNew, progress_flag_ = 0;
};

// Checks which surface bit wins, and that the progress bit switches both tests off.
TEST_F(HeightOffsetTest, BlockedSurface) {
  // Sets bits 12 and 13 together; only the virtual call for bit 12 may follow.
  st32(kChar + CA::kInputFlags, 0x3000);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Slot122"}));
  const FakeCall& k = fakes_["Slot122"]->call(0);
  EXPECT_EQ(k.ecx, kChar);
  EXPECT_EQ((Words(k.args, k.args + 8)), (Words{0x400, 0, 2, 0, 0, 0, 0, 0}));
  // The last three of the fourteen arguments, read from the stack: 44 / 4 = 11, then 12 and 13.
  EXPECT_EQ(ld32(k.esp + 4 + 44), 0u);
  EXPECT_EQ(ld32(k.esp + 4 + 48), guest_data::Data_31C188);
  EXPECT_EQ(ld32(k.esp + 4 + 52), 0u);
  st32(kChar + CA::kInputFlags, 0x2000);
  run(0);
  EXPECT_EQ(call_log(), (Log{"SetState"}));
  EXPECT_EQ(args("SetState", 3), (Words{36, 0, 0}));
  st32(guest_data::ProgressDerivedBits, 0x2000);  // the progress bit lets both pass
  // Without a probe hit the step leaves for state 5 right after the surface tests, which keeps the
  // expected log short.
  st8(kChar + S3::kProbeHit, 0);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Linked", "SetState"}));
  EXPECT_EQ(args("SetState", 3), (Words{5, 0, 0}));
  // The flag clearing has run by now, but bits 0 and 2 were not set, so the word is unchanged.
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x2000u);
}

TEST_F(HeightOffsetTest, LowOffsetWithMotionLeavesForState16) {
  // 0.2 lies below the 0.25 set up for the bound, so the motion condition is asked at all.
  stf32(kChar + S3::kProbeOffset, 0.2f);
  answers_["Motion"] = 1;
  run(0);
  EXPECT_EQ(call_log(), (Log{"Linked", "Motion", "SetState"}));
  EXPECT_EQ(args("SetState", 3), (Words{16, 0, 0}));
}

// Follows a step in which no exit is taken, from the flag clearing to the final translation.
TEST_F(HeightOffsetTest, FullStep) {
  // Bits 12 and 13 are clear here, so the surface tests let the step pass; bits 0 and 2 are set,
  // to be cleared.
  st32(kChar + CA::kInputFlags, 0xFF);
  stf32(kModel + MR::kVerticalSpeed, 3.0f);
  put_words(kChar + HO::kWords2084, {1, 2, 3, 4});
  run(0);
  // "Motion" is missing because 0.5 is not below 0.25, and "Create" because the frame count is 1.
  EXPECT_EQ(call_log(), (Log{"Linked", "Offset", "AccumXyz", "Find", "Position", "Find", "Position", "Approach",
                             "Approach", "Vector216", "AboutX", "AboutY", "Rotate", "Offset", "Flow", "AccumVec",
                             "Heading", "Pressed", "Facing", "Default", "Point", "Delta", "Translate"}));
  EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0xFAu);
  EXPECT_EQ(ldf32(kChar + HO::kSpeedResponse), 1.0f);
  EXPECT_EQ(ldf32(kChar + HO::kSpeedTarget), 1.0f);
  EXPECT_EQ(ld32(kModel + MR::kVerticalSpeed), 0u);
  // Pull 4 x (0.5 - 0.5) plus 0.5 x (0.1 x 0.5).
  EXPECT_EQ(fargs("AccumXyz", 0, 3), (Floats{0, 0.025f, 0}));
  EXPECT_EQ(fakes_["Position"]->call(0).ecx, kLinkedScene);
  EXPECT_EQ(fakes_["Position"]->call(1).ecx, kAnchorScene);
  // The y is the position's 2 plus the probe offset of 0.5.
  EXPECT_EQ(vectors_["Position"][0], (Floats{1, 2.5f, 3, 4}));
  EXPECT_EQ(fargs("Approach", 0, 4, 0), (Floats{0.5f, 0, 0.05f, kPi100}));
  EXPECT_EQ(fargs("Approach", 0, 4, 1), (Floats{-1, 0, 0.1f, static_cast<float>(std::numbers::pi / 20)}));
  // Pitch 0.5 and roll -1 are halved by the fake, while yaw 1.5 and the fourth component 7 pass
  // through unchanged.
  EXPECT_EQ(vectors_["Vector216"][0], (Floats{0.25f, 1.5f, -0.5f, 7}));
  EXPECT_EQ(fargs("AboutX", 1, 5), (Floats{0, 1, 0, 0, 0.25f}));
  EXPECT_EQ(fargs("AboutY", 1, 5), (Floats{1, 2, 3, 0, 1.5f}));
  EXPECT_EQ(floats_at(kChar + StickOrientation::kUpAxis, 4), (Floats{4, 5, 6, 0}));
  EXPECT_EQ(floats_at(kChar + StickOrientation::kUpAxisCopy, 4), (Floats{4, 5, 6, 0}));
  EXPECT_EQ(fargs("Rotate", 1, 7), (Floats{0, 0, -2, 0, 0.25f, 1.5f, -0.5f}));  // s = 2 x 1
  EXPECT_EQ(rotate_mode_, 4u);
  EXPECT_EQ(floats_at(kChar + HO::kWords2084, 4), (Floats{0, 0, 0, 0}));
  EXPECT_EQ(args("Flow", 1, 0)[0] != 0, true);
  EXPECT_EQ(fakes_["Flow"]->call(0).args[1], 1u);
  // w = 0.5 x (1, 0, -2, 0.5) + 0.25 x 0.5 x (2, -, 4, 8), y = 0
  EXPECT_EQ(vectors_["AccumVec"][0], (Floats{0.75f, 0, -0.5f, 1.25f}));
  EXPECT_EQ(fargs("Heading", 0, 3),
            (Floats{0.025f, kPi100, static_cast<float>(std::numbers::pi / 30)}));
  EXPECT_EQ(args("Facing", 1), (Words{0}));
  EXPECT_EQ(args("Point", 1), (Words{1}));
  EXPECT_EQ(fargs("Delta", 1, 4), (Floats{0.5f, 1.5f, -1, 7}));
  // Equal to the current orientation passed by value, because the "Vector216" fake only records
  // its vector and does not turn the scene.
  EXPECT_EQ(saved_, (Floats{0.5f, 1.5f, -1, 7}));
  EXPECT_EQ(fargs("Delta", 6, 2), (Floats{0, 1}));
  EXPECT_EQ(vectors_["Translate"][0], (Floats{0.125f, 0.25f, 0.5f, 0}));
}

// With the factor 4 and the bound 0.5 the sums are 4 x 0.5 + 0.025 = 2.025, 4 x -0.1 + 0.025 =
// -0.375 and 0.025. The first two are cut to 0.1 and -0.1; the third passes unchanged.
TEST_F(HeightOffsetTest, PullIsClamped) {
  for (auto [offset, pull] : {std::pair{1.0f, 0.1f}, {0.4f, -0.1f}, {0.5f, 0.025f}}) {
    stf32(kChar + S3::kProbeOffset, offset);
    run(0);
    EXPECT_EQ(fakes_["AccumXyz"]->call(0).arg_f32(1), pull) << offset;
  }
}

TEST_F(HeightOffsetTest, FlowAndLengthLimit) {
  flow_ = 1;
  // Lowers the cap from 10 to 0.5, so that the length of 1.25 is above it. The factor of 0.4 also
  // takes the fourth component from 1.25 to 0.5.
  stf32(guest_data::FloatQuarter, 0.5f);
  run(0);
  // w = (0.75 + 0.25, 0, -0.5 + 1.25, 1.25 + 0): length 1.25, scaled to 0.5.
  EXPECT_EQ(vectors_["AccumVec"][0], (Floats{0.4f, 0, 0.3f, 0.5f}));
}

TEST_F(HeightOffsetTest, SlowPushIsDropped) {
  stf32(kChar + CA::kForwardSpeed, 0.2f);  // s = 0.4, below 0.5: the push is 0
  run(0);
  // Argument 3 is the z that receives -s. Comparing bits tells -0.0 from 0.0, which a float
  // comparison would not.
  EXPECT_EQ(fakes_["Rotate"]->call(0).args[3], bits(-0.0f));
}

TEST_F(HeightOffsetTest, PushIsTestedBeforeItIsRounded) {
  // s = k x +1712 lies just below the bound at 53 bits (0x1.a36e2db18e4c0p-14 against
  // 0x1.a36e2ep-14) and the push is dropped, although s rounded to a float equals the bound; at
  // 24 bits the product is the bound and is kept. Worked out in python (fractions).
  stf32(guest_data::Float_317984, 0x1.e5be9ep-14f);
  stf32(guest_data::FloatTenThousandth, 0x1.a36e2ep-14f);
  struct Case {
    uint32_t cw, push;
  };
  for (Case k : {Case{0x037F, bits(-0.0f)}, Case{0x007F, 0xB8D1B717u}}) {
    SCOPED_TRACE(k.cw);
    // The precision field of 0x007F is 0, which makes the x87 round to 24 bits. The speed and the
    // bounds are the same in both cases, so only the control word can change the outcome.
    c.g_fpu_cw = k.cw;
    stf32(kChar + CA::kForwardSpeed, 0x1.ba19f4p-1f);
    run(0);
    // 0xB8D1B717 is the bound itself with the sign bit set: the push was kept and passed on as -s.
    EXPECT_EQ(fakes_["Rotate"]->call(0).args[3], k.push);
  }
}

TEST_F(HeightOffsetTest, TrailEveryEighthFrameWhileFast) {
  // 16 & 7 is 0 and 17 & 7 is 1. The last row has a matching frame, but a speed equal to the 0.1
  // bound, which is not enough.
  for (auto [frame, speed, made] : {std::tuple{16u, 1.0f, true}, {17u, 1.0f, false}, {16u, 0.1f, false}}) {
    st32(guest_data::SteppedFrameCount, frame);
    stf32(kChar + CA::kForwardSpeed, speed);
    run(0);
    ASSERT_EQ(creations_.size(), made ? 1u : 0u);
    if (made) {
      EXPECT_EQ(creations_[0], (Words{0x01000040, 0x040000B2, bits(1.0f), bits(2.5f), bits(3.0f), bits(4.0f), 0, 0,
                                      0, 0, 0, bits(1.0f)}));
    }
  }
}

TEST_F(HeightOffsetTest, DueReplacementInsideTheBand) {
  st32(kChar + HO::kReplaceDue, 1);
  // Strictly between 0.5 and 2. The fixture's own offset of 0.5 equals the lower bound and would
  // not count as inside.
  stf32(kChar + S3::kProbeOffset, 1.0f);
  run(0);
  EXPECT_EQ(fakes_["Replace"]->count(), 1u);
  EXPECT_EQ(fargs("Replace", 0, 4), (Floats{0, 1.0f, 0, 0}));
  // Argument 4 is an address within the character, not the word stored there.
  EXPECT_EQ(args("Replace", 8)[4], kChar + 1792);
  EXPECT_EQ(ld32(kChar + HO::kReplaceDue), 0u);
  st32(kChar + HO::kReplaceDue, 1);
  stf32(kChar + S3::kProbeOffset, 2.0f);  // at the band's top: not yet
  run(0);
  EXPECT_EQ(fakes_["Replace"]->count(), 0u);
  EXPECT_EQ(ld32(kChar + HO::kReplaceDue), 1u);
}

// Checks the speed cut and the drop item. With the probe hit still set the step returns after
// creating it, so "Facing" never appears in the log.
TEST_F(HeightOffsetTest, ActionZeroCutsTheSpeed) {
  answers_["Pressed"] = 1;
  put_words(kChar + HO::kWords2132, {1, 2, 3, 4});
  run(0);
  EXPECT_EQ(call_log().last(5), (Log{"Pressed", "Consume", "Gate12", "SetState", "Create"}));
  EXPECT_EQ(args("Consume", 1), (Words{0}));
  // State 8 is requested because "Gate12" answers 0; the creation after it shows that the step
  // went on.
  EXPECT_EQ(args("SetState", 3), (Words{8, 0, 0}));
  EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), 0.5f);
  EXPECT_EQ(ldf32(kChar + HO::kSpeedResponse), 0.1f);
  EXPECT_EQ(ldf32(kChar + HO::kSpeedTarget), 0.1f);
  EXPECT_EQ(floats_at(kChar + HO::kWords2132, 4), (Floats{0, 0, 0, 0}));
  EXPECT_EQ(creations_.back()[1], 0x0400007Du);
  // Gated surface: no state 8; without the probe flag the exits still run.
  answers_["Gate12"] = 1;
  st8(kChar + S3::kProbeHit, 0);
  registered_.clear();
  run(0);  // the probe flag is 0: state 5 before anything else
  EXPECT_EQ(call_log(), (Log{"Linked", "SetState"}));
}

// Shows the order of the exits: state 49 first, then the default return, then state 33.
TEST_F(HeightOffsetTest, Exits) {
  struct Case {
    uint32_t facing, gate1, def, point;
    float measure;
    // The expected state arguments; left empty where the default return ends the step without a
    // state request here.
    Words state;
  } cases[] = {
      {0, 1, 1, 1, 2.5f, {49, 0, 2}},
      {0, 1, 1, 1, 2.0f, {}},  // measure not above: the default return acts
      {1, 1, 1, 1, 2.5f, {}},
      {0, 0, 0, 1, 2.5f, {33, 0, 48}},
  };
  for (const Case& k : cases) {
    answers_["Facing"] = k.facing;
    answers_["Gate1"] = k.gate1;
    answers_["Default"] = k.def;
    answers_["Point"] = k.point;
    stf32(kChar + S3::kProbeMeasure, k.measure);
    run(0);
    if (k.state.empty()) {
      EXPECT_EQ(fakes_["SetState"]->count(), 0u);
      EXPECT_EQ(call_log().back(), "Default");
    } else {
      EXPECT_EQ(args("SetState", 3), k.state);
    }
    // Each of these exits returns before the final translation.
    EXPECT_EQ(fakes_["Translate"]->count(), 0u);
  }
}

// An entry with the offset inside the band places the marker at once, so nothing is left due.
TEST_F(HeightOffsetTest, EnterInsideTheBand) {
  stf32(kChar + S3::kProbeOffset, 1.0f);
  run(1, 0);
  EXPECT_EQ(call_log(), (Log{"Replace", "Create", "Anim", "EntryValue", "Flag1504", "TestFlag"}));  // no screen
  EXPECT_EQ(ld32(kChar + HO::kReplaceDue), 0u);
  // Offset 1 plus the position's y of 2.
  EXPECT_EQ(ldf32(kChar + HO::kAnchorHeight), 3.0f);
  EXPECT_EQ(creations_[0], (Words{0x01000040, 0x040000B0, bits(1.0f), bits(3.0f), bits(3.0f), bits(4.0f), 0, 0, 0,
                                  0, 0, bits(1.0f)}));
  // The new object's serial replaces the 0x22 from SetUp.
  EXPECT_EQ(ld32(kChar + HO::kAnchorSerial), 0x33u);
  EXPECT_EQ(args("Anim", 1), (Words{0x09000083}));
  // The first argument is the address of the forward speed field, 1712 bytes into the character.
  EXPECT_EQ(args("EntryValue", 2), (Words{kChar + 1712, 0}));
  EXPECT_EQ(args("Flag1504", 2), (Words{0, 0}));
  EXPECT_EQ(fakes_["TestFlag"]->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(args("TestFlag", 1), (Words{0x4400019A}));
}

// Three entries in a row on the same character: outside the band with a screen present, then with
// the anchor switched off, then refused by the surface.
TEST_F(HeightOffsetTest, EnterVariants) {
  st32(guest_data::GameStateInGameScreen, kScreen);
  stf32(kChar + S3::kProbeOffset, 3.0f);  // outside the band: the replacement is due
  run(1, 0);
  EXPECT_EQ(call_log(), (Log{"Create", "Anim", "EntryValue", "Flag1504", "TestFlag", "Screen", "SetFlag"}));
  EXPECT_EQ(ld32(kChar + HO::kReplaceDue), 1u);
  EXPECT_EQ(fakes_["Screen"]->call(0).ecx, kScreen);
  EXPECT_EQ(args("Screen", 1), (Words{0x28000867}));
  EXPECT_EQ(fakes_["Screen"]->call(0).arg_f32(1), 240.0f);
  EXPECT_EQ(fakes_["SetFlag"]->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(args("SetFlag", 1), (Words{0x4400019A}));
  // Param bit 2: no anchor; the flag already set: no request.
  progress_flag_ = 1;
  // A marker value: an entry without an anchor must leave the stored height alone.
  stf32(kChar + HO::kAnchorHeight, 9.0f);
  run(1, 4);
  EXPECT_EQ(call_log(), (Log{"Anim", "EntryValue", "Flag1504", "TestFlag"}));
  // The offset is still 3, outside the band, but without an anchor no replacement becomes due.
  EXPECT_EQ(ld32(kChar + HO::kReplaceDue), 0u);
  EXPECT_EQ(ldf32(kChar + HO::kAnchorHeight), 9.0f);
  // A blocked surface refuses the entry.
  st32(kChar + CA::kInputFlags, 0x2000);
  run(1, 0);
  EXPECT_EQ(call_log(), (Log{"SetState"}));
  EXPECT_EQ(args("SetState", 3), (Words{36, 0, 0}));
}

TEST_F(HeightOffsetTest, LeaveReleasesTheLinkedObjects) {
  // Bit 5 is set beside bit 0 to show that leaving clears bit 0 only: 0x21 becomes 0x20.
  st32(kLinked + 552, 0x21);
  run(2);
  EXPECT_EQ(call_log(), (Log{"Find", "Find", "Destroy", "Flag1504"}));
  EXPECT_EQ(ld32(kLinked + 552), 0x20u);
  // Only the anchor is destroyed; the linked object has merely had its flag changed.
  EXPECT_EQ(fakes_["Destroy"]->call(0).ecx, kAnchor);
  EXPECT_EQ(args("Flag1504", 2), (Words{1, 0}));
  // An unknown code makes no guest call, yet run() still checks that the 8 bytes are popped.
  run(3);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace height_offset_state_test
