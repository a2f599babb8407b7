/*
 * Runs Character F's frame update on guest memory laid out by hand, with the routines it calls
 * replaced by named fakes. The fixture links a character, scene object, model item, motion record
 * and camera through raw offsets; fake_frame then installs quiet defaults, and a test installs
 * another fake for a routine it wants to watch or steer. The checks read the order of names in the
 * call log, the arguments the fakes recorded and the memory left behind. A derived fixture drives
 * the ground probe directly, one phase per call. Two tests also switch the x87 control word and
 * compare exact bits, which fixes where each rounding happens.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"

namespace frame_update_test {

// The blocks are spaced so that the largest offsets used, such as +4964 in the character, don't
// run into the next one.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x502000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCamera = 0x541000;
constexpr uint32_t kLinked = 0x550000;
// Base for made-up code addresses: the virtual slots point here, and fakes are registered on the
// same values.
constexpr uint32_t kFn = 0x600000;

class CharacterFFrameTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kVtable);
    // Slots are four bytes wide. Slot 123 receives the behaviour event, 135 is skipped in state
    // 15, and 136 runs before the suspend test.
    st32(kVtable + 4 * 123, kFn + 0x10);
    st32(kVtable + 4 * 135, kFn + 0x20);
    st32(kVtable + 4 * 136, kFn + 0x30);
    st32(kChar + 4, kScene);
    // The scene object links to a node four bytes into the item, so the update has to subtract 4
    // to get kItem back.
    st32(kScene + 316, kItem + 4);
    st32(kScene + 328, kRecord);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // Half a unit per frame keeps the expected results exact in binary, so most tests can compare
    // floats for equality.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::Float_2F0AA4, 0.25f);
    stf32(guest_data::Float_30EAAC, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2F61A0, 2.0f);
    stf32(guest_data::FloatTwenty, 20.0f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    // The camera is reached through its owner, which gives two pointers that can be null.
    st32(kOwner + 1208, kCamera);
  }
  void fake_frame() {
    // The defaults steer the update down its full path: pad in use, not suspended, no plane
    // crossed and no camera link. The number given to pops is four bytes for each stack argument.
    fake(guest_addr::Character_CommonFrameStep, "Tracked");
    fake(guest_addr::ActivePadIsIdle, "Idle").returns(0);
    fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does([](GuestContext&, const FakeCall& k) {
      // Writes through the first argument, as the update expects its answer in a local of its own.
      st16(k.args[0], 0x1234);
    });
    fake(kFn + 0x30, "Slot136");
    fake(guest_addr::Character_UpdateActionMasks, "Masks");
    fake(guest_addr::Character_RecordInputSample, "Sample");
    fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0);
    fake(guest_addr::AnimatedModel_QueryMotion, "Track").pops(12).does([](GuestContext&, const FakeCall& k) {
      // Four different values, so that a copy with swapped or missing components shows up.
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 10.0f + i);
    });
    fake(guest_addr::Transform_GetAngles, "Angles").pops(8);
    // An answer of 0 makes the easing add nothing, so pitch and roll keep their values.
    fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.0);
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::Character_SetQueryMasks, "QueryMasks").pops(8);
    fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
    fake(kFn + 0x20, "Slot135");
    fake(guest_addr::Character_FrameStepC8230, "Charge");
    fake(guest_addr::Character_GetDelayedStick, "Stick").pops(8);
    fake(kFn + 0x10, "Dispatch").pops(8);
    fake(guest_addr::Character_FrameStepC6F10, "Motion").pops(4);
    fake(guest_addr::Segment_Set, "Segment").pops(24);
    fake(guest_addr::AssetManager_SegmentQueryPackage, "QueryPackage").pops(8);
    fake(guest_addr::AssetManager_SegmentQueryObjects, "QueryObjects").pops(4);
    fake(guest_addr::Character_TestPlaneCrossing, "Align").returns(0);
    fake(guest_addr::Character_QueryObjects, "Query");
    fake(guest_addr::Character_SetFlag1356Bit5, "Bit5").pops(4);
    fake(guest_addr::Character_FrameStepC6530, "Model");
    fake(guest_addr::LinkedEntry_Update, "Fader").pops(4);
    fake(guest_addr::Character_HasLink908Or912, "HasLink").returns(0);
    fake(guest_addr::Camera_SetVector820, "Camera820").pops(4);
  }
  uint32_t run() { return call_this(CharacterF_FrameUpdate, kChar); }
  // The root motion's angles (a0, a1, a2); WrapAngle answers its angle as it is (a small angle
  // wraps to itself). Returns the WrapAngle fake.
  FakeGuestFunction& fake_root_angles(float a0, float a1, float a2) {
    // Installed over fake_frame's version, so this helper must be called after it.
    fake(guest_addr::Transform_GetAngles, "Angles").pops(8).does([a0, a1, a2](GuestContext&, const FakeCall& f) {
      stf32(f.args[0], a0);
      stf32(f.args[0] + 4, a1);
      stf32(f.args[0] + 8, a2);
    });
    return fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& f) {
      // The argument arrives as raw stack bits and the answer goes back on the x87 stack, where
      // the update pops it.
      g.fpush(static_cast<double>(std::bit_cast<float>(f.args[0])));
    });
  }
};

TEST_F(CharacterFFrameTest, AFullFrameRunsItsStepsInOrder) {
  fake_frame();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The segment trio appears once, because a frame runs one probe phase. Wrap appears twice, for
  // pitch and roll, and Camera820 closes the list because without a link the target is zeroed.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Tracked", "Idle", "Locate", "Slot136", "Masks", "Sample", "TestFlags", "Track",
                                      "Angles", "Wrap", "Wrap", "ModelFlag", "QueryMasks", "Set1720", "Slot135",
                                      "Charge", "Stick", "Dispatch", "Motion", "Segment", "QueryPackage",
                                      "QueryObjects", "Align", "Query", "Bit5", "Model",
                                      "Fader", "Fader", "HasLink", "Camera820"}));
}

TEST_F(CharacterFFrameTest, FieldsOfAFullFrame) {
  fake_frame();
  auto& dispatch = fake(kFn + 0x10, "Dispatch").pops(8);
  auto& faders = fake(guest_addr::LinkedEntry_Update, "Fader").pops(4);
  auto& stick = fake(guest_addr::Character_GetDelayedStick, "Stick").pops(8);
  // The vector is checked inside the fake, since it sits in a local that is released when the
  // update leaves that block.
  auto& cam = fake(guest_addr::Camera_SetVector820, "Camera820").pops(4).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ld32(k.args[0]), 0u);
    EXPECT_EQ(ld32(k.args[0] + 12), 0u);
  });
  put_floats(kScene + 216, {0.5f, 1.0f, -0.5f, 7.0f});
  // The nines must be gone after the run, which shows that the rotation was really copied.
  put_floats(kChar + 2196, {9, 9, 9, 9});
  st32(kChar + 1900, 5);
  // Words and bytes preset to all ones reveal which bits the update clears and that it keeps the
  // others.
  st32(kChar + 1328, 0xFF);
  st32(kChar + 1356, 0x90);
  st32(kChar + 588, 0x16000001);
  st32(kChar + 1960, 0x4001);
  put_words(kChar + 2116, {1, 2, 3, 4});
  st8(kRecord + 8, 0xFF);
  st8(kRecord + 9, 0xFF);
  st8(kItem + 124, 0xFF);
  st32(kCamera + 904, 0xFFFFFFFF);
  EXPECT_EQ(run(), 0);
  // The idle fake answers 0, so the count of 5 drops straight to zero.
  EXPECT_EQ(ld32(kChar + 1900), 0u);
  EXPECT_EQ(ld16(kScene + 340), 0x1234u);
  EXPECT_EQ(ld32(kChar + 1328), 0xFEu);
  EXPECT_EQ(floats_at(kChar + 2084, 4), (std::vector<float>{10, 11, 12, 13}));
  EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{0, 0, 0, 0}));
  // Both the previous frame's rotation and this frame's start are the rotation before the turn.
  EXPECT_EQ(floats_at(kChar + 2180, 4), (std::vector<float>{0.5f, 1.0f, -0.5f, 7.0f}));
  EXPECT_EQ(floats_at(kChar + 2196, 4), (std::vector<float>{0.5f, 1.0f, -0.5f, 7.0f}));
  EXPECT_EQ(ld32(kChar + 2116), 0u);
  EXPECT_EQ(ld8(kRecord + 8), 0xFCu);
  EXPECT_EQ(ld8(kRecord + 9), 0xFDu);
  // 0xFF to 0xF3: bits 2 and 3 of the item's byte are cleared.
  EXPECT_EQ(ld8(kItem + 124), 0xF3u);
  EXPECT_EQ(ld32(kChar + 1356), 0x0Du);  // bits 0, 2, 3 set; 0x90 cleared once bit 7 is set
  EXPECT_EQ(ld32(kChar + 588), 0u);
  EXPECT_EQ(ld32(kChar + 1960), 0u);
  // One divided by the frame time of 0.5.
  EXPECT_EQ(ldf32(kChar + 1816), 2.0f);
  ASSERT_EQ(dispatch.calls().size(), 1u);
  EXPECT_EQ(dispatch.calls()[0].args[0], 0u);
  EXPECT_EQ(dispatch.calls()[0].args[1], 0u);
  EXPECT_EQ(stick.calls()[0].args[0], kChar + 1704);
  EXPECT_EQ(stick.calls()[0].args[1], kChar + 1708);
  ASSERT_EQ(faders.calls().size(), 2u);
  // Each fader is passed as the object itself, with the item as its argument.
  EXPECT_EQ(faders.calls()[0].ecx, kChar + 4928);
  EXPECT_EQ(faders.calls()[1].ecx, kChar + 4964);
  EXPECT_EQ(faders.calls()[0].args[0], kItem);
  EXPECT_EQ(cam.calls()[0].ecx, kCamera);
  // Bit 22, the target flag, is the one bit missing.
  EXPECT_EQ(ld32(kCamera + 904), 0xFFBFFFFFu);
}

TEST_F(CharacterFFrameTest, ArgumentsOfTheBaseSteps) {
  fake_frame();
  // Fakes without a body suffice here, as the test looks just at what was passed in.
  auto& locate = fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8);
  auto& track = fake(guest_addr::AnimatedModel_QueryMotion, "Track").pops(12);
  auto& angles = fake(guest_addr::Transform_GetAngles, "Angles").pops(8);
  auto& flag = fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
  auto& masks = fake(guest_addr::Character_SetQueryMasks, "QueryMasks").pops(8);
  auto& word = fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
  auto& motion = fake(guest_addr::Character_FrameStepC6F10, "Motion").pops(4);
  auto& bit5 = fake(guest_addr::Character_SetFlag1356Bit5, "Bit5").pops(4);
  run();
  EXPECT_EQ(locate.calls()[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(locate.calls()[0].args[1], kScene + 200);
  // Shows that the item address was worked back from the node address stored in the scene object.
  EXPECT_EQ(track.calls()[0].ecx, kItem);
  EXPECT_EQ(track.calls()[0].args[1], 3u);
  EXPECT_EQ(track.calls()[0].args[2], 3u);
  // The rotation to be turned into angles lies 16 bytes into the motion sample, right behind the
  // four floats taken as root motion.
  EXPECT_EQ(angles.calls()[0].ecx, track.calls()[0].args[0] + 16);
  EXPECT_EQ(angles.calls()[0].args[1], 4u);
  EXPECT_EQ(flag.calls()[0].args[0], 0u);
  EXPECT_EQ(flag.calls()[0].args[1], 0u);
  EXPECT_EQ(masks.calls()[0].args[0], 0u);
  EXPECT_EQ(masks.calls()[0].args[1], 0u);
  // Compared as bits, because the fakes record their arguments as raw 32-bit words.
  EXPECT_EQ(word.calls()[0].args[0], bits(0.2f));
  EXPECT_EQ(word.calls()[0].args[1], 0u);
  EXPECT_EQ(motion.calls()[0].args[0], 0u);
  EXPECT_EQ(bit5.calls()[0].args[0], 0u);
}

TEST_F(CharacterFFrameTest, CountdownsAndTheLaunchMeter) {
  // Inputs first, then the expected values after one frame.
  struct Case { float a, b, meter, a_after, b_after, meter_after; };
  // Frame time 0.5, decay rate 2: the meter loses 1.0 a frame once countdown A has run out.
  const Case cases[] = {
      {3.0f, 0.25f, 5.0f, 2.5f, -0.25f, 5.0f},
      {0.25f, 0.0f, 5.0f, -0.25f, 0.0f, 4.0f},  // A reaches below 0 this frame: the meter decays
      {0.0f, 1.0f, 5.0f, 0.0f, 0.5f, 4.0f},     // exactly at the floor: not lowered, meter decays
      {-2.0f, -1.0f, 0.75f, -2.0f, -1.0f, 0.0f},
      {-2.0f, 0.0f, 1.0f, -2.0f, 0.0f, 0.0f},   // exactly 0: stored as 0
      {std::nanf(""), 0.0f, 5.0f, 0.0f, 0.0f, 5.0f},
  };
  for (const Case& k : cases) {
    // Installed anew for each case, while guest memory carries over; the three values under test
    // are therefore written each time.
    fake_frame();
    stf32(kChar + 4856, k.a);
    stf32(kChar + 4860, k.b);
    stf32(guest_data::GameProgressRecord + 44, k.meter);
    run();
    // A NaN isn't equal to itself, so the stored countdown can't be compared. The meter still can:
    // it stays at 5.0, since a NaN doesn't count as run out.
    if (!std::isnan(k.a)) {
      EXPECT_EQ(ldf32(kChar + 4856), k.a_after) << k.a;
    }
    EXPECT_EQ(ldf32(kChar + 4860), k.b_after) << k.a;
    EXPECT_EQ(ldf32(guest_data::GameProgressRecord + 44), k.meter_after) << k.a;
  }
}

TEST_F(CharacterFFrameTest, IdleFramesAreCounted) {
  fake_frame();
  // This pad answer makes the count go from 5 to 6 and not back to zero.
  fake(guest_addr::ActivePadIsIdle, "Idle").returns(1);
  st32(kChar + 1900, 5);
  run();
  EXPECT_EQ(ld32(kChar + 1900), 6u);
}

TEST_F(CharacterFFrameTest, TheSuspendedPathOnlySendsTheEvent) {
  fake_frame();
  // Any answer but zero suspends the frame.
  auto& flags = fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(8);
  auto& dispatch = fake(kFn + 0x10, "Dispatch").pops(8);
  st8(kRecord + 8, 0x04);
  st8(kRecord + 9, 0xFF);
  stf32(kRecord + 124, 3.0f);
  put_floats(kScene + 216, {0.5f, 1.0f, -0.5f, 7.0f});
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(flags.calls()[0].args[0], 8u);
  // 0x04 gains the two low bits, and 0xFF in the next byte loses bit 2.
  EXPECT_EQ(ld8(kRecord + 8), 0x07u);
  EXPECT_EQ(ld8(kRecord + 9), 0xFBu);
  EXPECT_EQ(ld32(kRecord + 124), 0u);
  ASSERT_EQ(dispatch.calls().size(), 1u);
  // Nothing may run after the event, so it has to be the last name in the log.
  EXPECT_EQ(call_log().back(), "Dispatch");
  // The root motion's turn is part of the full path, so the rotation must be unchanged.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.5f, 1.0f, -0.5f, 7.0f}));
}

TEST_F(CharacterFFrameTest, WithoutAModelItemTheUpdateStops) {
  fake_frame();
  auto& dispatch = fake(kFn + 0x10, "Dispatch").pops(8);
  st32(kScene + 316, 0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(dispatch.calls().empty());
  // The update leaves before asking for root motion, so the suspend test is the last call made.
  EXPECT_EQ(call_log().back(), "TestFlags");
}

TEST_F(CharacterFFrameTest, State15SkipsTheModelFlagStatesProbesAndQueries) {
  fake_frame();
  st32(kChar + 2028, 15);
  run();
  auto log = call_log();
  // The names cover both groups that state 15 turns off, the one before the event and the one
  // after it.
  for (const char* name : {"Slot135", "Charge", "Align", "Query"}) {
    EXPECT_EQ(std::count(log.begin(), log.end(), name), 0) << name;
  }
  // The event is still sent, exactly once.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Dispatch"), 1);
}

TEST_F(CharacterFFrameTest, RootMotionTurnsTheYawAndEasesPitchAndRoll) {
  struct Case { float a0, a1, a2; bool eased; };
  // The squared sizes are 0.000025, 0.25 and 0.0004, and just the first is under the limit of
  // 0.0001. The last case has no yaw at all, which shows that pitch counts in the test too.
  const Case cases[] = {{0.0f, 0.005f, 0.0f, true}, {0.0f, 0.5f, 0.0f, false}, {0.02f, 0.0f, 0.0f, false}};
  for (const Case& k : cases) {
    fake_frame();
    auto& wrap = fake_root_angles(k.a0, k.a1, k.a2);
    put_floats(kScene + 216, {0.4f, 1.0f, -0.8f, 7.0f});
    // Starts as valid, so the later check proves that the update cleared it.
    st8(kScene + 126, 1);
    run();
    // The yaw turns in every case, whether or not pitch and roll are eased.
    EXPECT_EQ(ldf32(kScene + 220), 1.0f + k.a1);
    if (k.eased) {
      ASSERT_EQ(wrap.calls().size(), 2u);
      // Pitch is wrapped before roll, each with its sign reversed.
      EXPECT_EQ(wrap.calls()[0].args[0], bits(-0.4f));
      EXPECT_EQ(wrap.calls()[1].args[0], bits(0.8f));
      // a + 0.25 x wrap(-a): 0.4 -> 0.3, -0.8 -> -0.6 (the fake answers -a).
      EXPECT_EQ(ldf32(kScene + 216), 0.4f + 0.25f * -0.4f);
      EXPECT_EQ(ldf32(kScene + 224), -0.8f + 0.25f * 0.8f);
    } else {
      EXPECT_TRUE(wrap.calls().empty());
      EXPECT_EQ(ldf32(kScene + 216), 0.4f);
      EXPECT_EQ(ldf32(kScene + 224), -0.8f);
    }
    // The fourth component is written back unchanged.
    EXPECT_EQ(ldf32(kScene + 228), 7.0f);
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
}

TEST_F(CharacterFFrameTest, TheRotationTestTheEasingAndTheMeterKeepTheirX87Steps) {
  // The angles' squares and their partial sums are kept for the compare with 0.0001, which at 53
  // bits they pass and at 24 bits they miss; the easing's product k x wrap(-a) and the meter's
  // frame time x rate are kept before their sums are stored. Expected bits from a python model of
  // those steps (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each
  // store); rounding any one square or partial sum flips the compare at 53 bits, and rounding
  // either product changes a stored value at 53 bits for one of the two inputs.
  const float a0 = std::bit_cast<float>(0x3BB9BA25u);
  const float a1 = std::bit_cast<float>(0x3BDEDD64u);
  const float a2 = std::bit_cast<float>(0x3B9859E9u);
  struct Input { float pitch, yaw, roll, ease, frame, decay, meter; };
  const Input inputs[] = {
      {0.22f, 0.97f, -0.10f, 0.28f, 0.026f, 0.52f, 8.38f},
      {0.20f, 1.84f, -0.68f, 0.12f, 0.078f, 0.35f, 3.14f},
  };
  struct Case { int input; uint32_t cw; uint32_t pitch, yaw, roll, meter; };
  // In both inputs the 24-bit row leaves pitch and roll at their starting bits. For the second
  // input the meter also differs in its last bit.
  const Case cases[] = {
      {0, 0x037F, 0x3E22339C, 0x3F7A0FA7, 0xBD9374BD, 0x4105DD1A},
      {0, 0x007F, 0x3E6147AE, 0x3F7A0FA7, 0xBDCCCCCD, 0x4105DD1A},  // not eased
      {1, 0x037F, 0x3E343958, 0x3FEC63FC, 0xBF1930BE, 0x4047367B},
      {1, 0x007F, 0x3E4CCCCD, 0x3FEC63FC, 0xBF2E147B, 0x4047367A},  // not eased
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.input << " " << k.cw);
    const Input& in = inputs[k.input];
    // Set before the run, since each rounding step in the update follows this word.
    c.g_fpu_cw = k.cw;
    fake_frame();
    fake_root_angles(a0, a1, a2);
    put_floats(kScene + 216, {in.pitch, in.yaw, in.roll, 7.0f});
    stf32(guest_data::Float_2F0AA4, in.ease);
    stf32(guest_data::BaseOverFrameRate, in.frame);
    stf32(guest_data::Float_30EAAC, in.decay);
    stf32(guest_data::GameProgressRecord + 44, in.meter);
    stf32(kChar + 4856, 0.0f);  // countdown A run out: the meter decays
    run();
    EXPECT_EQ(words_at(kScene + 216, 3), (std::vector<uint32_t>{k.pitch, k.yaw, k.roll}));
    EXPECT_EQ(ld32(guest_data::GameProgressRecord + 44), k.meter);
  }
}

TEST_F(CharacterFFrameTest, CameraTargetFromTheLinkOrTheLinkedObject) {
  // Linked: the motion record's vector when its weight passes the limit.
  fake_frame();
  fake(guest_addr::Character_HasLink908Or912, "HasLink").returns(1);
  auto& cam = fake(guest_addr::Camera_SetVector820, "Camera820").pops(4);
  // Offset +180 is the second component of the vector at +176, so the weight is part of the vector
  // handed to the camera.
  stf32(kRecord + 180, 0.5f);
  st32(kCamera + 904, 0);
  run();
  ASSERT_EQ(cam.calls().size(), 1u);
  EXPECT_EQ(cam.calls()[0].args[0], kRecord + 176);
  // Bit 22 alone is set, as the word started at zero.
  EXPECT_EQ(ld32(kCamera + 904), 1u << 22);
  // A weight at the limit leaves the camera alone.
  fake_frame();
  fake(guest_addr::Character_HasLink908Or912, "HasLink").returns(1);
  auto& cam2 = fake(guest_addr::Camera_SetVector820, "Camera820").pops(4);
  // The comparison is strict, so a weight equal to the limit doesn't pass.
  stf32(kRecord + 180, 0.0001f);
  st32(kCamera + 904, 0);
  run();
  EXPECT_TRUE(cam2.calls().empty());
  EXPECT_EQ(ld32(kCamera + 904), 0u);

  // The linked object of bit 16, while its ID still matches.
  struct Case { uint32_t match; float weight; bool found; bool set; };
  // One case meets all conditions. The others fail one each: a different ID, no weight, and no
  // object found.
  const Case cases[] = {{77, 1.0f, true, true}, {78, 1.0f, true, false}, {77, 0.0f, true, false},
                        {77, 1.0f, false, false}};
  for (const Case& k : cases) {
    // Also puts the link answer back to 0; otherwise the first branch would win and the linked
    // object wouldn't be looked up.
    fake_frame();
    auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(k.found ? kLinked : 0);
    auto& cam3 = fake(guest_addr::Camera_SetVector820, "Camera820").pops(4).does(
        [](GuestContext&, const FakeCall& f) { EXPECT_EQ(ldf32(f.args[0]), 3.0f); });
    st32(kChar + 1356, 1u << 16);
    st32(kChar + 2012, 77);
    st32(kChar + 2016, k.match);
    // The weight is again the vector's second component, and the 3.0 in front lets the camera fake
    // recognise the copy.
    put_floats(kLinked + 1144, {3.0f, k.weight, 5.0f, 6.0f});
    st32(kCamera + 904, 0);
    run();
    EXPECT_EQ(find.calls()[0].ecx, guest_data::AssetManager);
    EXPECT_EQ(find.calls()[0].args[0], 77u);
    EXPECT_EQ(find.calls()[0].args[1], 0u);
    EXPECT_EQ(cam3.calls().size(), k.set ? 1u : 0u);
    // The failing cases leave the word at zero and make no camera call.
    EXPECT_EQ(ld32(kCamera + 904), k.set ? 1u << 22 : 0u);
  }
}

TEST_F(CharacterFFrameTest, NoCameraMeansNoCameraStep) {
  fake_frame();
  // An owner without a camera skips the whole step, including the link test.
  st32(kOwner + 1208, 0);
  run();
  auto log = call_log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "HasLink"), 0);
  // With no owner there is nothing to read the camera pointer from, so the run must get through
  // without touching it.
  st32(guest_data::CameraOwnerPtr, 0);
  run();
}

// ApplyModelFlagStates: state 73 for a fall, then the flag word of a supported record.
TEST_F(CharacterFFrameTest, ModelFlagStates) {
  // `states` lists the expected state changes in order, `params` belongs to the last of them, and
  // a `keep` of 0 means that the running minimum isn't called.
  struct Case { uint8_t flags10; uint32_t word; uint32_t state; std::vector<uint32_t> states; uint32_t params;
                float keep; };
  const Case cases[] = {
      {0x20, 0, 5, {73}, 0, 0},
      {0x20, 0, 73, {}, 0, 0},
      {0x20, 0, 9, {}, 0, 0},
      {0x01, 0x42, 5, {59}, 1, 0},
      {0x01, 0x02, 5, {59}, 0, 0},
      {0x01, 0x42, 59, {}, 0, 0},
      {0x01, 0x03, 9, {}, 0, 0},   // bit 1 wins over bit 0 even when no state is set
      {0x01, 0x01, 32, {}, 0, 0.05f},
      {0x01, 0x01, 5, {}, 0, 0.02f},
      {0x00, 0x43, 5, {}, 0, 0},
      {0x21, 0x02, 5, {73, 59}, 0, 0},
  };
  for (const Case& k : cases) {
    // The cases share one fixture, so earlier calls have to be dropped before counting.
    clear_calls();
    auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    // Puts a value on the x87 stack for the function to pop.
    auto& keep = fake(guest_addr::Character_SetFloat1840KeepMin1836, "Keep").pops(8).returns_st0(1.0);
    st8(kRecord + 10, k.flags10);
    st32(kRecord + 344, k.word);
    // The state fake doesn't write this field, so in the last case the state is still 5 at the
    // second test, and both changes go through.
    st32(kChar + 2028, k.state);
    EXPECT_EQ(call_this(CharacterF_ApplyModelFlagStates, kChar), 0);
    ASSERT_EQ(set.calls().size(), k.states.size()) << int(k.flags10) << " " << k.word;
    for (size_t i = 0; i < k.states.size(); ++i) {
      EXPECT_EQ(set.calls()[i].args[0], k.states[i]);
      EXPECT_EQ(set.calls()[i].args[1], 0u);
    }
    if (!k.states.empty()) {
      EXPECT_EQ(set.calls().back().args[2], k.params);
    }
    if (k.keep != 0) {
      ASSERT_EQ(keep.calls().size(), 1u);
      EXPECT_EQ(keep.calls()[0].args[0], bits(k.keep));
      EXPECT_EQ(keep.calls()[0].args[1], 0u);
    } else {
      EXPECT_TRUE(keep.calls().empty());
    }
  }
}

// Adds just the fakes the probe needs, because its tests call the probe without the rest of the
// frame.
class CharacterFGroundProbeTest : public CharacterFFrameTest {
 protected:
  static constexpr uint32_t kActive = 0x570000;
  // The probes' fakes: the segment set-up leaves 0.25 as the hit fraction and the object query
  // `fraction`; the active character stands at `pos` with that yaw. Returns the Segment_Set fake.
  FakeGuestFunction& fake_probe(float fraction, std::initializer_list<float> pos, float yaw) {
    auto& segment = fake(guest_addr::Segment_Set, "Segment").pops(24).does([](GuestContext&, const FakeCall& k) {
      // This value must not be used: reading the fraction before the object query would give 0.25
      // x 20 - 0.5 = 4.5 in place of 2.0.
      stf32(k.ecx + 144, 0.25f);
      EXPECT_EQ(ldf32(k.args[1] + 4), -20.0f);
    });
    fake(guest_addr::AssetManager_SegmentQueryPackage, "QueryPackage").pops(8);
    fake(guest_addr::AssetManager_SegmentQueryObjects, "QueryObjects").pops(4).does(
        [fraction](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 144, fraction); });
    fake(guest_addr::Character_TestPlaneCrossing, "Align").returns(0);
    st32(guest_data::ActiveCharacterSceneObject, kActive);
    put_floats(kActive + 200, pos);
    // +220 is the second component of the rotation at +216.
    stf32(kActive + 220, yaw);
    return segment;
  }
};

TEST_F(CharacterFGroundProbeTest, TwoPhasesProbeUnderAndAheadOfTheActiveCharacter) {
  auto& segment = fake_probe(0.125f, {1.0f, 2.0f, 3.0f, 4.0f}, 0.0f);  // yaw 0: ahead is +z
  // Bit 2 switches the probe on, and phase 0 comes first.
  st32(kChar + 1356, 4);
  st32(kChar + 1908, 0);
  call_this(CharacterF_ProbeGroundAndCheckAlign, kChar);
  EXPECT_EQ(ld32(kChar + 1908), 1u);
  EXPECT_EQ(floats_at(kChar + 1876, 4), (std::vector<float>{1, 2, 3, 4}));
  // Fraction 0.125 x 20 - 0.5 = 2.0.
  EXPECT_EQ(ldf32(kChar + 1848), 2.0f);
  // The lifted height of 2.5 has lost the drop of 2.0.
  EXPECT_EQ(floats_at(guest_data::CharacterF_ProbeStartPoint, 4), (std::vector<float>{1.0f, 0.5f, 3.0f, 4.0f}));
  // Still at the lifted height, since its own cast comes with the next call; z is 3 + 2.
  EXPECT_EQ(floats_at(guest_data::CharacterF_ProbeAheadPoint, 4), (std::vector<float>{1.0f, 2.5f, 5.0f, 4.0f}));
  EXPECT_EQ(ld32(guest_data::CharacterF_ProbePointsGuard) & 3u, 3u);
  ASSERT_EQ(segment.calls().size(), 1u);
  EXPECT_EQ(segment.calls()[0].args[0], guest_data::CharacterF_ProbeStartPoint);
  // Phase 1 probes from the ahead point and returns to phase 0.
  call_this(CharacterF_ProbeGroundAndCheckAlign, kChar);
  EXPECT_EQ(ld32(kChar + 1908), 0u);
  EXPECT_EQ(ldf32(kChar + 1852), 2.0f);
  // Phase 1 lowers this point by its own result, 2.5 - 2.0.
  EXPECT_EQ(floats_at(guest_data::CharacterF_ProbeAheadPoint, 4), (std::vector<float>{1.0f, 0.5f, 5.0f, 4.0f}));
  ASSERT_EQ(segment.calls().size(), 2u);
  EXPECT_EQ(segment.calls()[1].args[0], guest_data::CharacterF_ProbeAheadPoint);
  // Another phase, or the probe bit clear: nothing.
  st32(kChar + 1908, 2);
  call_this(CharacterF_ProbeGroundAndCheckAlign, kChar);
  st32(kChar + 1908, 0);
  st32(kChar + 1356, 0);
  call_this(CharacterF_ProbeGroundAndCheckAlign, kChar);
  // Neither of the last two calls has cast a segment.
  EXPECT_EQ(segment.calls().size(), 2u);
  EXPECT_EQ(ld32(kChar + 1908), 0u);
}

TEST_F(CharacterFGroundProbeTest, TheAheadPointAndTheHeightKeepTheirX87Steps) {
  // Ahead = p + sin/cos(yaw) x 1.93, the unrounded sine and cosine and their products kept; the
  // height = fraction x 20 - 0.88 with the product kept. Expected bits from a python model
  // (math.sin/cos of the yaw, below pi/4; exact fractions, one rounding per x87 step to 53 or 24
  // bits, 24 bits at each store); rounding the sine, the cosine or any product changes the bits at
  // 53 bits.
  struct Case { uint32_t cw; uint32_t ahead_x, ahead_z, height; };
  const Case cases[] = {{0x037F, 0x3E43D2CA, 0x403BA441, 0x4159EB86}, {0x007F, 0x3E43D2C8, 0x403BA440, 0x4159EB85}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    // Phase 0 alone is enough here, since it computes both the ahead point and the first height.
    c.g_fpu_cw = k.cw;
    fake_probe(0.725f, {-0.70f, 2.0f, 1.22f, 4.0f}, 0.48f);
    stf32(guest_data::Float_2F61A0, 1.93f);
    stf32(guest_data::FloatHalf, 0.88f);
    st32(kChar + 1356, 4);
    // Each pass leaves the phase at 1, so it's put back for the next one.
    st32(kChar + 1908, 0);
    call_this(CharacterF_ProbeGroundAndCheckAlign, kChar);
    EXPECT_EQ(ld32(kChar + 1848), k.height);
    EXPECT_EQ(ld32(guest_data::CharacterF_ProbeAheadPoint + 0), k.ahead_x);
    EXPECT_EQ(ld32(guest_data::CharacterF_ProbeAheadPoint + 8), k.ahead_z);
  }
}

TEST_F(CharacterFGroundProbeTest, TheAlignmentCheckSetsState40AndTheCamera) {
  auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  fake(guest_addr::Character_TestPlaneCrossing, "Align").returns(1);
  auto& camera = fake(guest_addr::CameraCreateByType, "Camera");
  st32(guest_data::ActiveCharacterSceneObject, 0x570000);
  // Preset to 1, so the expected 3 shows the new bit being added and not replacing the word.
  st32(kChar + 1360, 1);
  call_this(CharacterF_ProbeGroundAndCheckAlign, kChar);
  EXPECT_EQ(set.calls()[0].args[0], 40u);
  EXPECT_EQ(set.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kChar + 1360), 3u);
  EXPECT_EQ(camera.calls()[0].args[0], 9u);
  EXPECT_EQ(camera.calls()[0].args[1], 2u);
  // The camera is created for the active scene object, not for the character under test.
  EXPECT_EQ(camera.calls()[0].args[2], 0x570000u);
  EXPECT_EQ(camera.calls()[0].args[3], 0u);
  EXPECT_EQ(camera.calls()[0].args[4], 0u);
}

}  // namespace frame_update_test
