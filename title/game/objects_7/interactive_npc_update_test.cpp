/*
 * Runs InteractiveNpc_Update on an NPC laid out by hand in guest memory, with the routines it
 * calls replaced by fakes that log their names. The fixture supplies the object, its scene object,
 * the active character and the constants. A test then sets an event word, flag bits or an
 * animation ID, runs one or more updates, and checks the stored fields, the result in EAX and the
 * logged calls. Memory and the call log carry over between updates within a test, so the order of
 * its steps matters.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"

namespace interactive_npc_update_test {

// Each block must hold the largest offset used on it. The NPC is read up to +1412 and the
// character up to +1352, and kCharScene lies only 0x1000 above kChar, so character offsets have to
// stay below 4096.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharScene = 0x541000;
constexpr uint32_t kItem = 0x550000;

class NpcUpdateTest : public GuestTest {
 protected:
  // The default scene puts the character in reach: the NPC is at the origin and the character at
  // (3, 1, 4), so the height difference of 1 is under the limit of 10 set in Float_2F1A40.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatPi, 3.1415927f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2F1A40, 10.0f);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kChar + 4, kCharScene);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kCharScene + 200, {3.0f, 1.0f, 4.0f, 1.0f});
    fake(0x600000, "Slot43");
    fake(0x601000, "Slot40");
    // The update reaches these two through the object's table, four bytes to a slot, so slot 43 is
    // at +172 and slot 40 at +160.
    st32(kVt + 4 * 43, 0x600000);
    st32(kVt + 4 * 40, 0x601000);
    fake(guest_addr::GameObject_ApplyCameraAxes, "CameraAxes").pops(4);
    // Playing succeeds unless a test makes this return 0, which is how the fallback to another
    // animation is provoked.
    play_ = &fake(guest_addr::InteractiveNpc_PlayAnimation, "Play").pops(8).returns(1);
    fake(guest_addr::InteractiveNpc_UpdateLookAt, "LookAt");
    fake(guest_addr::InteractiveNpc_UpdateReach, "Reach");
    fake(guest_addr::GameObject_RunScript, "RunScript");
    fake(guest_addr::InteractiveNpc_UpdateMarker, "Marker");
    // Zero lets the behaviour of the current animation run; a non-zero result suppresses it, as
    // DispatchByAnimation checks.
    pending_ = &fake(guest_addr::InteractiveNpc_StartPendingInteraction, "Pending").returns(0);
  }
  // Drops the seven calls that an ordinary update makes, leaving those that depend on the event or
  // the animation. Play and Pending are kept, so an unexpected one makes the comparison fail.
  std::vector<std::string> tail() {
    std::vector<std::string> log = call_log();
    std::vector<std::string> out;
    for (const auto& s : log) {
      if (s != "Slot43" && s != "CameraAxes" && s != "LookAt" && s != "Reach" && s != "RunScript" && s != "Marker" &&
          s != "Slot40")
        out.push_back(s);
    }
    return out;
  }
  FakeGuestFunction *play_ = nullptr, *pending_ = nullptr;
};

TEST_F(NpcUpdateTest, MeasuresTheCharacter) {
  // call_this gives the number of stack bytes the routine pops, 0 here; the routine's own result
  // is read from EAX.
  EXPECT_EQ(call_this(InteractiveNpc_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The distance is horizontal: sqrt(3 x 3 + 4 x 4) = 5, where including the height would give
  // about 5.1. The bearing is atan2(3, 4) + pi, about 0.6435 + 3.1416 = 3.785.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1036), 5.0f);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1040), static_cast<float>(std::atan2(3.0, 4.0) + 3.1415927f));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot43", "CameraAxes", "LookAt", "Reach", "RunScript", "Marker",
                                                  "Slot40"}));
  // Too far above: out of reach; companion mode skips slot 43.
  put_floats(kCharScene + 200, {3.0f, 11.0f, 4.0f, 1.0f});
  st32(kObj + 1032, 0x4000);
  clear_calls();
  call_this(InteractiveNpc_Update, kObj);
  // 100000 is what the update stores for a character out of reach. The horizontal distance is
  // still 5 here, but the height difference of 11 exceeds 10.
  EXPECT_FLOAT_EQ(ldf32(kObj + 1036), 100000.0f);
  EXPECT_EQ(call_log().front(), "CameraAxes");
  // Outside the area.
  put_floats(kCharScene + 200, {3.0f, 1.0f, 4.0f, 1.0f});
  // A non-zero word at +1412 adds the area test. The character is back at a height difference of
  // 1, so only the area's answer of 0 can produce 100000 now.
  st32(kObj + 1412, 0x560000);
  std::vector<float> asked;
  // The fake receives a pointer to the position, so the four floats are copied while the call is
  // still running.
  auto& area = fake(guest_addr::PointListAsset_TestPosition, "InArea").pops(4).returns(0).does(
      [&](GuestContext&, const FakeCall& k) { asked = floats_at(k.args[0], 4); });
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1036), 100000.0f);
  EXPECT_EQ(area.call(0).ecx, 0x560000u);
  EXPECT_EQ(asked, (std::vector<float>{3.0f, 1.0f, 4.0f, 1.0f}));
}

// The offset to the character is kept unrounded for the bearing and the height test: with the NPC
// at (0.65, 0.3, 0.1) and the character at (-5.9, 7.7, -3.6) the bearing is 0x3F873E8F at 0x037F
// (0x3F873E90 with the offset rounded to floats, and at 0x007F), and the height 7.7f - 0.3f lies
// just above its float 0x40ECCCCC, the limit here, so the character is out of reach at 0x037F
// only. Worked out with exact fractions, each step rounded to 53 or 24 bits, and the double
// arctangent.
TEST_F(NpcUpdateTest, MeasuresWithTheOffsetUnrounded) {
  // 0x47C35000 is 100000.0f, out of reach; 0x40F0BAC5 is about 7.523, the horizontal distance
  // sqrt(6.55 x 6.55 + 3.7 x 3.7).
  const struct {
    uint16_t cw;
    uint32_t bearing, distance;
  } cases[] = {{0x037F, 0x3F873E8Fu, 0x47C35000u}, {0x007F, 0x3F873E90u, 0x40F0BAC5u}};
  // Stored as bits so that the limit is exactly the float the height is compared with, free of any
  // rounding of a decimal literal.
  st32(guest_data::Float_2F1A40, 0x40ECCCCCu);
  put_floats(kScene + 200, {0.65f, 0.3f, 0.1f, 1.0f});
  put_floats(kCharScene + 200, {-5.9f, 7.7f, -3.6f, 1.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(InteractiveNpc_Update, kObj);
    EXPECT_EQ(ld32(kObj + 1040), k.bearing) << std::hex << k.cw;
    EXPECT_EQ(ld32(kObj + 1036), k.distance) << std::hex << k.cw;
  }
}

TEST_F(NpcUpdateTest, AnimationEndEvent) {
  // With an animation queued at +1052, the end event plays it at once, and both the event word and
  // the byte at +1060 read zero afterwards.
  st32(kObj + 588, 0x16000004);
  st32(kObj + 1052, 0x09000029);
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(play_->call(0).args[0], 0x09000029u);
  EXPECT_EQ(play_->call(0).args[1], bits(-1000.0f));
  EXPECT_EQ(ld8(kObj + 1060), 0u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // Nothing queued in state 0x090000DE: ended, and the same update plays the idle.
  st32(kObj + 588, 0x16000004);
  st32(kObj + 1052, 0);
  st32(kObj + 1048, 0x090000DE);
  // Without this, call(0) and tail() below would still see the Play of the first update.
  clear_calls();
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(ld8(kObj + 1060), 1u);
  EXPECT_EQ(tail(), (std::vector<std::string>{"Play"}));
  EXPECT_EQ(play_->call(0).args[0], 0x09000002u);
}

TEST_F(NpcUpdateTest, SparkEventPlacesTheEffect) {
  std::vector<uint32_t> words;
  fake(guest_addr::CreateTypedObject, "Create").returns(0x570000).does([&](GuestContext&, const FakeCall& k) {
    words = std::vector<uint32_t>(k.args, k.args + 6);
  });
  auto& place = fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20);
  put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  st32(kChar + 8, 0x1234);
  st32(kChar + 1352, 2);
  st32(kObj + 588, 0x16000060);
  call_this(InteractiveNpc_Update, kObj);
  // The word at +1352 of the character selects the first ID: 2 gives 0x01000033 and 1 gives
  // 0x01000040. The position is the character's (3, 1, 4, 1), not the NPC's origin.
  EXPECT_EQ(words, (std::vector<uint32_t>{0x01000033u, 0x0400028Du, bits(3.0f), bits(1.0f), bits(4.0f), bits(1.0f)}));
  EXPECT_EQ(place.call(0).ecx, 0x570000u);
  // The word at +8 of the character comes first, then the default orientation by value: five
  // words, which is why the fake pops 20 bytes.
  EXPECT_EQ(std::vector<uint32_t>(place.call(0).args, place.call(0).args + 5),
            (std::vector<uint32_t>{0x1234, 0, 0, 0, bits(1.0f)}));
  st32(kChar + 1352, 1);
  st32(kObj + 588, 0x16000060);
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(words[0], 0x01000040u);
}

TEST_F(NpcUpdateTest, DialogAnswerAndResults) {
  constexpr uint32_t kScreen = 0x580000;
  st32(guest_data::GameStateInGameScreen, kScreen);
  auto& box = fake(guest_addr::ScreenObject_UpdateMember396, "Box").pops(4).returns(0);
  auto& answer = fake(guest_addr::GameObject_SetScriptVariable5, "Answer").pops(4);
  // Bit 0x800 means an answer is awaited. While the box returns 0 the bit stays set, so the next
  // update asks again.
  st32(kObj + 1032, 0x800);
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1032), 0x800u);
  // The box answers in two ways: a non-zero return says there is an answer, and the byte written
  // through its pointer argument is the answer, which is passed on as the script variable.
  box.returns(1).does([](GuestContext&, const FakeCall& k) { st8(k.args[0], 1); });
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(answer.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  struct Case {
    uint32_t flags, result;
    uint8_t marked;
  };
  // The third case sets both bits and shows the precedence: 0x400 wins, giving 0xFFFFFFFF and
  // leaving the node unmarked, whereas 0x80000 alone gives 0 and marks the node with 4.
  for (const Case& k : {Case{0x400, 0xFFFFFFFFu, 0}, Case{0x80000, 0, 4}, Case{0x80400, 0xFFFFFFFFu, 0},
                        Case{0x8000, 2, 0}}) {
    // Reset so that a mark left by the previous case cannot pass for one made by this case.
    st8(kNode + 25, 0);
    st32(kObj + 1032, k.flags);
    call_this(InteractiveNpc_Update, kObj);
    EXPECT_EQ(c.g_eax, k.result);
    EXPECT_EQ(ld8(kNode + 25), k.marked);
    // This matters for the last case: the update that sees bit 0x8000 also clears it.
    EXPECT_EQ(ld32(kObj + 1032) & 0x8000u, 0u);
  }
}

TEST_F(NpcUpdateTest, DispatchByAnimation) {
  auto& turn = fake(guest_addr::InteractiveNpc_StepTurn, "StepTurn");
  auto& reroll = fake(guest_addr::InteractiveNpc_RerollAnimParamOnEnd, "Reroll");
  auto& choose = fake(guest_addr::InteractiveNpc_ChooseIdleOnEnd, "Choose");
  st32(kObj + 1048, 0x09000085);
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(turn.calls().size(), 1u);
  // Calls add up across updates, so a count that stays at 1 proves that the turn was skipped while
  // an interaction was pending.
  pending_->returns(1);
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(turn.calls().size(), 1u);
  pending_->returns(0);
  st32(kObj + 1048, 0x090001F4);
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(reroll.calls().size(), 1u);
  st32(kObj + 1048, 0x090001F6);
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(choose.calls().size(), 1u);
  // The interaction states: on the end 0x0900002A, else the idle when the model lacks it.
  st32(kObj + 1048, 0x09000201);
  st32(kObj + 588, 0x16000004);
  play_->returns(0);
  clear_calls();
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(tail(), (std::vector<std::string>{"Play", "Play"}));
  EXPECT_EQ(play_->call(0).args[0], 0x0900002Au);
  EXPECT_EQ(play_->call(1).args[0], 0x09000002u);
}

// The index into the byte table is the animation ID minus 0x09000002, so 0x09000029 uses byte
// 0x27. That byte selects a jump table entry, and the entry's target decides the behaviour.
TEST_F(NpcUpdateTest, IndexedBehavioursFollowTheTables) {
  // Eight case bodies inside the routine in order; the byte table picks one per animation ID.
  for (uint32_t i = 0; i < 8; ++i) st32(guest_data::InteractiveNpc_Update_JumpTable + 4 * i, guest_addr::InteractiveNpc_Update + 0x100 + 0x10 * i);
  auto& toward = fake(guest_addr::InteractiveNpc_StepTowardsTarget, "Towards");
  auto& then03 = fake(guest_addr::InteractiveNpc_StepThenAnim03, "Then03");
  auto& idle = fake(guest_addr::InteractiveNpc_StepThenIdle, "ThenIdle");
  auto& param = fake(guest_addr::InteractiveNpc_SetAnimParam, "SetParam").pops(4);
  st8(guest_data::InteractiveNpc_Update_CaseIndex + 0, 1);         // 0x09000002 -> behaviour 2
  st8(guest_data::InteractiveNpc_Update_CaseIndex + 1, 0);         // 0x09000003 -> behaviour 1
  st8(guest_data::InteractiveNpc_Update_CaseIndex + 0x27, 2);      // 0x09000029 -> behaviour 3
  st32(kObj + 1048, 0x09000002);
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(toward.calls().size(), 1u);
  st32(kObj + 1048, 0x09000003);
  // Behaviour 1 depends on the float at +1056: 0.2 and 0.7 lie on either side of the 0.5 stored in
  // SetUp and lead to different steps.
  stf32(kObj + 1056, 0.2f);
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(then03.calls().size(), 1u);
  stf32(kObj + 1056, 0.7f);
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(idle.calls().size(), 1u);
  st32(kObj + 1048, 0x09000029);
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_TRUE(param.calls().empty());
  // Behaviour 3 acts only on the end event, so the same animation makes no SetParam call before
  // this store and one after it.
  st32(kObj + 588, 0x16000004);
  call_this(InteractiveNpc_Update, kObj);
  EXPECT_EQ(param.call(0).args[0], bits(-1000.0f));
}

// While animation 0x0A55FACE is current and an item is held, the update poses the item and hides
// the scene's other one. The event word and bit 0x8000 are set beforehand to show that this branch
// leaves both alone.
TEST_F(NpcUpdateTest, HeldItemBranchDrivesOnlyTheItem) {
  constexpr uint32_t kOther = 0x590000;
  auto& time = fake(guest_addr::AnimatedModel_TracksCall5, "AnimTime").pops(4);
  stf32(guest_data::TickOverFrameRate, 0.25f);
  st32(kObj + 1048, 0x0A55FACE);
  st32(kObj + 1404, kItem);
  stf32(kObj + 1408, 0.0f);
  // Builds the scene's item list: links point 4 bytes into an item, and the word at +8 is the next
  // link. The order is kOther, then kItem, and zero ends it.
  st32(kScene + 316, kOther + 4);
  st32(kOther + 8, kItem + 4);
  st32(kItem + 8, 0);
  st16(kOther + 16, 0x0103);
  st8(kItem + 126, 1);
  stf32(kItem + 248, 1.0f);
  st32(kObj + 588, 0x16000004);
  st32(kObj + 1032, 0x8000);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(call_this(InteractiveNpc_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  EXPECT_FLOAT_EQ(ldf32(kObj + 1408), 0.5f);
  EXPECT_EQ(time.call(1).ecx, kItem);
  // The second call gets 0.25 although 0.5 is stored by the end: the item is posed with the time
  // from before the step is added.
  EXPECT_EQ(time.call(1).args[0], bits(0.25f));
  EXPECT_EQ(ld8(kItem + 16) & 1u, 1u);
  EXPECT_EQ(ld8(kItem + 126), 0u);
  EXPECT_FLOAT_EQ(ldf32(kItem + 248), 0.0f);
  // Only bit 0x01 is cleared; the 0x0102 that remains shows that the neighbouring bits survive.
  EXPECT_EQ(ld16(kOther + 16), 0x0102u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000004u);
  EXPECT_EQ(ld32(kObj + 1032), 0x8000u);
  EXPECT_TRUE(play_->calls().empty());
}

}  // namespace interactive_npc_update_test

