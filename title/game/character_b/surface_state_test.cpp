/*
 * Drives CharacterB_Anim0C1StateHandler through its enter, leave and update phases and checks the
 * guest memory and the outgoing calls. The fixture links a character, its scene object, motion
 * record and camera in guest memory and fills the jump tables and float constants the handler
 * reads. An update test registers its fakes, seeds the fields it needs, then calls the frame
 * helper, which picks the animation block and event bits. The ordered call log shows which path
 * ran and whether the closing steps, ending in the rotate call, were reached. Some tests run
 * several updates on the same memory, so fields carry over unless reseeded.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/game_angle_maths.h"

namespace surface_state_test {

// The fake objects lie 0x10000 apart, while the offsets used here stay below 0x1000, so a field
// written on one can't land in another.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCamera = 0x540000;
constexpr uint32_t kSample = 0x550000;
constexpr uint32_t kAttach = 0x560000;

constexpr uint32_t kBase = 0x090000C1u;  // + n selects this fixture's block n
// The order must match the blocks array in SetUp, because each value is both an offset from kBase
// and a table index. For example kDisplace is 10, so animation 0x090000CB runs the body at
// 0x108C35.
enum : uint32_t { kEnter, kLeft, kRight, kUp, kDown, kHold, kHoldStart, kNone, kProbeFast, kFast, kDisplace };

using Log = std::vector<std::string>;

class SurfaceStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The handler gets from the character to its scene object and motion record, and from the
    // global camera owner to the camera, through these pointers. A test that clears one of them
    // exercises the path without that object.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    const uint32_t blocks[] = {0x1085D0, 0x10885A, 0x1088E0, 0x10893C, 0x108ACF, 0x108638,
                               0x108623, 0x1089FF, 0x108B96, 0x108BAD, 0x108C35};
    // The table has 15 entries but only 11 listed bodies. Entries 11 to 14 share 0x1089FF with
    // kNone, so an animation such as 0x090000CF, which is index 14, is still in range.
    for (uint32_t i = 0; i < 15; ++i) {
      st32(guest_data::CharacterB_Anim0C1StateHandler_JumpTable + 4 * i, i < 11 ? blocks[i] : 0x1089FF);
    }
    const uint32_t variations[] = {0x1087E7, 0x108810, 0x108822, 0x108838, 0x10884E};
    for (uint32_t i = 0; i < 5; ++i) st32(guest_data::CharacterB_Anim0C1StateHandler_VariationTable + 4 * i, variations[i]);
    // Halves and quarters are exact in binary floating point, which lets the tests compare eased
    // results with EXPECT_EQ instead of a tolerance.
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::Float_30E270, 0.25f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::Float_2F2EA8, 60.0f);
    stf32(guest_data::Float_2F0790, 10.0f);
    stf32(guest_data::Float_2F7758, 0.0f);
    stf32(guest_data::BodyImpulseLimit, 75.0f);
    stf32(guest_data::FloatHalf, 0.5f);
  }
  // Each bit of yes_bits makes one query answer yes: 1 motion condition, 2 surface probe, 4 ledge
  // points, 8 stick direction, 16 action 4. With 0 they all refuse. A test that needs the call
  // arguments registers the same address again afterwards and keeps that reference.
  void fake_frame(uint32_t yes_bits = 0) {
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    // The handler reads the stick through the returned pointer, so tests set stick x at kSample
    // and y at kSample + 4.
    fake(guest_addr::Character_GetInputSample, "Sample").pops(4).returns(kSample);
    fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns((yes_bits & 1) ? 1 : 0);
    fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    fake(guest_addr::CharacterB_ProbeSurfaceAhead, "Probe").pops(4).returns((yes_bits & 2) ? 1 : 0);
    fake(guest_addr::CharacterB_CheckLedgeProbe, "Points").returns((yes_bits & 4) ? 1 : 0);
    fake(guest_addr::CharacterB_SelectStickDirectionMove, "Direction").pops(4).returns((yes_bits & 8) ? 1 : 0);
    fake(guest_addr::Character_WasAction4Pressed, "Action4").returns((yes_bits & 16) ? 1 : 0);
    fake(guest_addr::Random_Int, "Random");
    fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kAttach);
    fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    fake(guest_addr::SceneObject_Translate, "Translate").pops(4);
    fake(guest_addr::SqrtScaledSpeed, "Sqrt").pops(4);
    // The first argument is the output vector. The fake fills it with (0.5, 1, 1.5, 2) whatever
    // the input, which makes the sum added to the position predictable.
    fake(guest_addr::RotateVectorAboutY, "Rotate").does([](GuestContext&, const FakeCall& call) {
      for (uint32_t i = 0; i < 4; ++i) stf32(call.args[0] + 4 * i, 0.5f * (i + 1));
    });
  }
  // Runs one update: the first handler argument 0 selects it, where 1 enters and 2 leaves. The 8
  // returned is the size of the two stack arguments the handler releases.
  void frame(uint32_t block, uint32_t events) {
    st32(kScene + 376, kBase + block);
    st32(kChar + 1960, events);
    EXPECT_EQ(call_this(CharacterB_Anim0C1StateHandler, kChar, 0u, 0u), 8);
  }
};

TEST_F(SurfaceStateTest, EnterHoldsTheCameraAndStartsThePose) {
  // The enter parameter picks the first animation: 0 requests kBase itself, 1 requests kBase + 5,
  // the kHold animation.
  for (uint32_t param : {0u, 1u}) {
    clear_calls();
    auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    auto& progress = fake(guest_addr::SetProgressFlag, "Progress").pops(4);
    // Bit 8 is set beforehand to show that entering adds bit 0 and keeps the rest: 0x100 becomes
    // 0x101.
    st16(kRecord + 8, 0x100);
    // Nonzero seeds here and in the motion speed below make the clearing on entry visible.
    st32(kChar + 1788, 7);
    stf32(kRecord + 124, 2.0f);
    EXPECT_EQ(call_this(CharacterB_Anim0C1StateHandler, kChar, 1u, param), 8);
    EXPECT_EQ(call_log(), (Log{"Request", "Progress"}));
    EXPECT_EQ(req.calls()[0].args[0], param ? 0x090000C6u : 0x090000C1u);
    EXPECT_EQ(ld16(kRecord + 8), 0x101u);
    EXPECT_EQ(ldf32(kChar + 1716), 1.0f);
    EXPECT_EQ(ldf32(kChar + 1720), 1.0f);
    EXPECT_EQ(ld32(kChar + 1780), 1u);
    EXPECT_EQ(ld32(kChar + 1784), 1u);
    EXPECT_EQ(ld32(kChar + 1788), 0u);
    // (0, 3, -1, 0) is the resting hold offset, the same vector the hold blocks later ease back
    // to.
    const float hold[4] = {0.0f, 3.0f, -1.0f, 0.0f};
    const float cam[4] = {25.0f, 10.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(ldf32(kChar + 2340 + 4 * i), hold[i]);
      EXPECT_EQ(ldf32(kCamera + 756 + 4 * i), cam[i]);
    }
    EXPECT_EQ(ldf32(kRecord + 124), 0.0f);
    EXPECT_EQ(progress.calls()[0].ecx, guest_data::ProgressFlags);
    EXPECT_EQ(progress.calls()[0].args[0], 0x44000184u);
  }
}

TEST_F(SurfaceStateTest, LeaveRestoresRateCameraAndControl) {
  auto& rate = fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& flag = fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
  // The scene object stores a pointer 4 bytes into the rate node, so the handler must step back 4
  // to reach kAttach. Zero means no node and must be tested before that adjustment.
  st32(kScene + 316, kAttach + 4);
  // Leaving clears only bit 0x800, which each full update sets, so 0x801 must end as 0x1.
  st32(kCamera + 904, 0x801);
  // Leave copies these four words over the camera vector at +756 that enter overwrote. Four
  // different values expose a shifted or swapped copy.
  for (uint32_t i = 0; i < 4; ++i) st32(kCamera + 772 + 4 * i, 0x10 + i);
  EXPECT_EQ(call_this(CharacterB_Anim0C1StateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Rate", "ModelFlag"}));
  EXPECT_EQ(rate.calls()[0].ecx, kAttach);
  EXPECT_EQ(rate.calls()[0].arg_f32(0), 60.0f);
  EXPECT_EQ(ld32(kChar + 1504), 3u);
  EXPECT_EQ(ld32(kCamera + 904), 0x1u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kCamera + 756 + 4 * i), 0x10 + i);
  EXPECT_EQ(flag.calls()[0].args[0], 0u);
  EXPECT_EQ(flag.calls()[0].args[1], 1u);
  // No attachment and no camera owner: only the model flag.
  clear_calls();
  fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
  st32(kScene + 316, 0);
  st32(guest_data::CameraOwnerPtr, 0);
  EXPECT_EQ(call_this(CharacterB_Anim0C1StateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"ModelFlag"}));
}

TEST_F(SurfaceStateTest, UpdateTurnsAndPlacesTheHoldPoint) {
  fake_frame();
  auto& rotate = fake(guest_addr::RotateVectorAboutY, "Rotate").does([](GuestContext&, const FakeCall& call) {
    for (uint32_t i = 0; i < 4; ++i) stf32(call.args[0] + 4 * i, 0.5f * (i + 1));
  });
  stf32(kScene + 220, 1.0f);
  stf32(kChar + 2232, 0.5f);
  st8(kScene + 126, 1);
  st32(kCamera + 904, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(kScene + 200 + 4 * i, 10.0f * (i + 1));
    stf32(kChar + 2340 + 4 * i, 1.0f + i);
  }
  // Index 20 lies beyond the last table entry, 14, so no block body runs but the shared closing
  // steps still do.
  frame(20, 0);  // outside the table: tail only
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Sample", "Rotate"}));
  EXPECT_EQ(ldf32(kScene + 220), 0.75f);  // 1 - 0.5 * 0.5
  // The remaining turn falls from 0.5 to a quarter of itself in the same update that applied 0.25
  // to the yaw.
  EXPECT_EQ(ldf32(kChar + 2232), 0.125f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kCamera + 904), 0x800u);
  EXPECT_EQ(ld32(kChar + 1504), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rotate.calls()[0].arg_f32(1 + i), 1.0f + i);
  // The hold offset is rotated by the yaw after this update's turn, 0.75 and not 1.0, so the turn
  // must come first.
  EXPECT_EQ(rotate.calls()[0].arg_f32(5), 0.75f);
  // The hold point is the scene position plus the rotated offset; for the second component 20 + 1
  // = 21.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ldf32(kChar + 1508 + 4 * i), 10.0f * (i + 1) + 0.5f * (i + 1));
}

TEST_F(SurfaceStateTest, RateFollowsTheStickWithinBounds) {
  struct Case {
    uint32_t block;
    float sx, sy, rate;
  };
  // r = 60 + 10 * s; above 75 gives 80, below 10 gives 60; the bounds themselves are kept.
  for (Case k : {Case{kRight, 1.0f, 0, 70.0f}, Case{kLeft, 1.0f, 0, 50.0f}, Case{kRight, 1.5f, 0, 75.0f},
                 Case{kRight, 2.0f, 0, 80.0f}, Case{kLeft, 5.0f, 0, 10.0f}, Case{kLeft, 6.0f, 0, 60.0f},
                 Case{kUp, 0, -1.0f, 70.0f}, Case{kDown, 0, -1.0f, 50.0f}}) {
    clear_calls();
    // The probe succeeds here, which is what lets the block add forward movement from +1744,
    // passed negated as z.
    fake_frame(2);
    auto& rate = fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    stf32(kSample, k.sx);
    stf32(kSample + 4, k.sy);
    stf32(kChar + 1744, 0.25f);
    st32(kChar + 1784, 1);
    frame(k.block, 0);
    EXPECT_EQ(rate.calls()[0].ecx, kAttach);
    // The block decides which stick axis and sign give s: right uses x, left -x, up -y, down y.
    // Left at 5.0 gives 60 - 50 = 10, which is kept, while 6.0 gives 0 and falls back to 60.
    EXPECT_EQ(rate.calls()[0].arg_f32(0), k.rate) << k.block << " " << k.sx << " " << k.sy;
    EXPECT_EQ(accum.calls()[0].arg_f32(2), -0.25f);
  }
  // A failed probe clears the probe start; the end event runs the direction step first.
  clear_calls();
  // No movement is accumulated when the probe fails, yet the rate is still set and the closing
  // steps run.
  fake_frame();
  for (uint32_t i = 0; i < 4; ++i) stf32(kChar + 2084 + 4 * i, 1.0f);
  frame(kRight, 1);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Sample", "Direction", "Probe", "First", "Rate", "Rotate"}));
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kChar + 2084 + 4 * i), 0u);
}

TEST_F(SurfaceStateTest, MotionExitOnlyOnceTheStickMoved) {
  fake_frame(1);
  // With +1784 at 1, as entering leaves it, the motion condition is not even asked, although its
  // fake would say yes.
  st32(kChar + 1784, 1);
  frame(kFast, 0);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Sample", "Probe", "First", "Rate", "Rotate"}));
  clear_calls();
  fake_frame(1);
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  st32(kChar + 1784, 0);
  st32(kChar + 1712, 9);
  // A full update writes 5 to +1504. Starting from 0 and finding 0 afterwards proves that the
  // state change returned before the closing steps, as the missing Rotate call also shows.
  st32(kChar + 1504, 0);
  frame(kDown, 0);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Sample", "Probe", "Motion", "Set"}));
  EXPECT_EQ(set.calls()[0].args[0], 16u);
  EXPECT_EQ(ld32(kChar + 1712), 0u);
  EXPECT_EQ(ld32(kChar + 1504), 0u);
}

TEST_F(SurfaceStateTest, HoldEasesAndPicksAnIdleVariation) {
  struct Case {
    uint32_t second;  // the second random draw
    float x, y;
  };
  for (Case k : {Case{5, 2.0f, 3.5f}, Case{6, 0.0f, 5.5f}, Case{12, 2.0f, 5.5f}, Case{8, -2.0f, 5.5f},
                 Case{9, -2.0f, 3.5f}}) {
    clear_calls();
    fake_frame();
    // The first draw sets the countdown and the second picks the variation. The counter restarts
    // for each case, so the lambda can tell the two draws apart. Modulo 5, the second draws give
    // 0, 1, 2, 3 and 4 in case order, one for each entry of the variation table.
    int n = 0;
    auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
    fake(guest_addr::Random_Int, "Random").does([&](GuestContext& g, const FakeCall&) {
      g.g_eax = ++n == 1 ? 6u : k.second;
    });
    // A countdown of 0 together with the end event is what triggers a new variation.
    st32(kChar + 1896, 0);
    frame(kHold, 1);
    EXPECT_EQ(call_log(), (Log{"ModelFlag", "Sample", "Direction", "Request", "Random", "Random", "Rotate"}));
    EXPECT_EQ(req.calls()[0].args[0], 0x090000CFu);
    EXPECT_EQ(ld32(kChar + 1896), 3u);  // (6 & 3) + 1
    // The chosen offset is written outright; only x and y differ between variations.
    EXPECT_EQ(ldf32(kChar + 2340), k.x);
    EXPECT_EQ(ldf32(kChar + 2344), k.y);
    EXPECT_EQ(ldf32(kChar + 2348), -1.0f);
    EXPECT_EQ(ldf32(kChar + 2352), 0.0f);
  }
  // A countdown still running: only the easing toward (0, 3, -1, 0) at 0.5 per update.
  clear_calls();
  fake_frame();
  st32(kChar + 1896, 2);
  st32(kScene + 376, 0);
  const float from[4] = {2.0f, 5.0f, 1.0f, 4.0f};
  // Each component moves halfway to its target: (2 + 0) / 2 = 1, (5 + 3) / 2 = 4, (1 - 1) / 2 = 0,
  // (4 + 0) / 2 = 2.
  const float to[4] = {1.0f, 4.0f, 0.0f, 2.0f};
  for (uint32_t i = 0; i < 4; ++i) stf32(kChar + 2340 + 4 * i, from[i]);
  frame(kHoldStart, 1);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Sample", "Request", "Direction", "Rotate"}));
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ldf32(kChar + 2340 + 4 * i), to[i]);
}

TEST_F(SurfaceStateTest, EnterBlockClimbsAndMovesOnAProbe) {
  fake_frame(4);
  auto& req = fake(guest_addr::Character_RequestAnimation, "Request").pops(4).returns(1);
  auto& accum = fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
  // Entering leaves this word at 1, and this block must clear it.
  st32(kChar + 1780, 1);
  frame(kEnter, 1);
  // Both requests fall in one update: the end event asks for the hold animation, then the
  // successful ledge check asks for the next one, so the later request comes last.
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Sample", "Request", "AccumA", "Points", "Request", "Rotate"}));
  EXPECT_EQ(req.calls()[0].args[0], 0x090000C6u);
  EXPECT_EQ(req.calls()[1].args[0], 0x090000C7u);
  // These are the bits of 0.01f, compared raw to avoid any rounding question.
  EXPECT_EQ(accum.calls()[0].args[1], 0x3C23D70Au);
  // This is the countdown the hold blocks test before picking a variation.
  EXPECT_EQ(ld32(kChar + 1896), 10u);
  EXPECT_EQ(ld32(kChar + 1780), 0u);
}

TEST_F(SurfaceStateTest, DisplacementJumpAndExits) {
  // Event 4 opens the window and a press in the same update takes the jump.
  fake_frame(16);
  auto& translate = fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does(
      [](GuestContext&, const FakeCall& call) {
        // Translate receives a pointer, so the vector is copied out at the moment of the call; the
        // source may change before the test can look at it.
        for (uint32_t i = 0; i < 4; ++i) st32(kOwner + 0x100 + 4 * i, ld32(call.args[0] + 4 * i));
      });
  auto& sqrt = fake(guest_addr::SqrtScaledSpeed, "Sqrt").pops(4);
  // From (4, 8, 12, 16) the update moves the object by half, (2, 4, 6, 8), and keeps a quarter,
  // (1, 2, 3, 4), for later updates.
  for (uint32_t i = 0; i < 4; ++i) stf32(kChar + 2308 + 4 * i, 4.0f * (i + 1));
  st32(kChar + 1788, 0);
  st8(kRecord + 8, 1);
  frame(kDisplace, 0x4);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Sample", "First", "Rate", "Translate", "Action4", "Sqrt", "Rotate"}));
  EXPECT_EQ(translate.calls()[0].ecx, kScene);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ldf32(kOwner + 0x100 + 4 * i), 2.0f * (i + 1));
    EXPECT_EQ(ldf32(kChar + 2308 + 4 * i), 1.0f * (i + 1));
  }
  EXPECT_EQ(sqrt.calls()[0].ecx, kRecord);
  EXPECT_EQ(sqrt.calls()[0].arg_f32(0), 2.0f);
  // Two bits are set in the one update, 2 and 4: one for the open window and one for the jump
  // taken.
  EXPECT_EQ(ld32(kChar + 1788), 6u);
  // The jump also drops the motion record bit that entering had set.
  EXPECT_EQ(ld8(kRecord + 8) & 1u, 0u);
  // The second event then gives state 80 (no tail).
  clear_calls();
  // +1788 is deliberately not reseeded: the 6 left by the update above is what makes event 0x800
  // leave for state 80.
  fake_frame();
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  frame(kDisplace, 0x800);
  EXPECT_EQ(call_log(), (Log{"ModelFlag", "Sample", "First", "Rate", "Translate", "Set"}));
  EXPECT_EQ(set.calls()[0].args[0], 80u);
  // A press before the window does nothing; the end without a jump gives state 5.
  for (float m : {0.25f, 0.75f}) {
    clear_calls();
    fake_frame(16);
    auto& set5 = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    // This clears the jump left over from above. Action 4 is then missing from the log, because
    // the press is not asked about while the window is closed.
    st32(kChar + 1788, 0);
    stf32(kChar + 1708, m);
    frame(kDisplace, 1);
    EXPECT_EQ(call_log(), (Log{"ModelFlag", "Sample", "First", "Rate", "Translate", "Set"}));
    EXPECT_EQ(set5.calls()[0].args[0], 5u);
    // +1708 is carried into +1712 with a cap of 0.5, so 0.25 passes unchanged and 0.75 becomes
    // 0.5.
    EXPECT_EQ(ldf32(kChar + 1712), m <= 0.5f ? m : 0.5f);
    EXPECT_EQ(ld32(kChar + 1504), 3u);
  }
}

}  // namespace surface_state_test
