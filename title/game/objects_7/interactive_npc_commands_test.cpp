/*
 * Drives the interactive NPC's guest functions against a hand-built object in guest memory and
 * checks the registers, flag word and outgoing calls they leave. The fixture writes an NPC, its
 * vtable pointer, its scene object and an active character at fixed addresses, and the tests fill
 * in the further fields they need. Callees are replaced by fakes that record their arguments and
 * return chosen values, so a test first registers its fakes, then calls the function, then reads
 * the log. The flag word at offset 1032 is the state that many of the commands share, so several
 * tests reset it between calls.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

namespace interactive_npc_commands_test {

// Guest addresses spaced at least 0x1000 apart, and the objects that get fields written far apart
// enough that the largest NPC offset used here, 1392, stays well inside its own range.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharVt = 0x531000;
constexpr uint32_t kMember = 0x540000;
constexpr uint32_t kScreen = 0x550000;
constexpr uint32_t kAsset = 0x560000;

class NpcCommandsTest : public GuestTest {
 protected:
  // The base set-up runs first, then the links that the functions follow: vtable at offset 0,
  // scene object at offset 4, and the global pointer to the active character with its own vtable.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar, kCharVt);
    // PlayAnimation takes two stack words, an animation id and the bits of a float, and removes
    // them itself, hence pops(8). It is faked for every test, since several commands end in it.
    play_ = &fake(guest_addr::InteractiveNpc_PlayAnimation, "Play").pops(8).returns(1);
  }
  FakeGuestFunction* play_ = nullptr;
};

// Creation must allocate 1416 bytes and hand that block to the constructor in ECX. The word at the
// FS base, the head of the Win32 exception chain, has to hold its old value again afterwards.
TEST_F(NpcCommandsTest, CreateAndTheConditionTable) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  auto& ctor = fake(guest_addr::InteractiveNpc_Construct, "Construct").returns(kObj);
  uint32_t fs0 = ld32(c.g_fs_base);
  call_std(InteractiveNpc_Create);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(0).args[0], 1416u);
  EXPECT_EQ(ctor.call(0).ecx, kObj);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  // The ten codes -10..-1 pick their block through the table; put block i at entry i.
  const uint32_t base = guest_addr::InteractiveNpc_TestCondition;
  // Entry i serves code i - 10, so these blocks cover code -10 at entry 0 up to code -3 at entry
  // 7. The values are offsets into the function's own body.
  const uint32_t blocks[8] = {base + 0x13, base + 0x21, base + 0x2F, base + 0x40,
                              base + 0x4E, base + 0x5C, base + 0x70, base + 0x79};
  for (uint32_t i = 0; i < 8; ++i) st32(guest_data::InteractiveNpc_TestCondition_JumpTable + 4 * i, blocks[i]);
  fake(guest_addr::InteractiveNpc_GetAnimEnded, "Ended").returns(1);
  fake(guest_addr::InteractiveNpc_IsScreenObjectActive, "ScreenActive").returns(1);
  fake(0x600000, "Slot119").returns(0);
  st32(kVt + 4 * 119, 0x600000);
  fake(guest_addr::InteractiveNpc_IsTurning, "Turning").returns(0);
  fake(guest_addr::InteractiveNpc_IsAnim29, "Anim29").returns(1);
  auto& state61 = fake(guest_addr::Character_IsNotInState61, "Not61").returns(1);
  fake(guest_addr::InteractiveNpc_HasScreenRequest, "Request").returns(0);
  const uint8_t want[8] = {1, 0, 1, 1, 0, 1, 1, 0};
  for (uint32_t i = 0; i < 8; ++i) {
    // EAX starts with 0x55 in its low byte, which is neither 0 nor 1, so a condition that forgot
    // to write AL would fail the comparison.
    c.g_eax = 0xABCDEF55u;
    EXPECT_EQ(call_this(InteractiveNpc_TestCondition, kObj, static_cast<uint32_t>(static_cast<int32_t>(i) - 10)), 4);
    EXPECT_EQ(c.al(), want[i]) << i;
  }
  EXPECT_EQ(state61.call(0).ecx, kChar);
  clear_calls();
  // Codes on both sides of the table must answer 0 without calling a single fake; the log was
  // cleared just before, so an entry in it could only come from these three codes.
  for (int32_t code : {0, -11, 5}) {
    call_this(InteractiveNpc_TestCondition, kObj, static_cast<uint32_t>(code));
    EXPECT_EQ(c.al(), 0u);
  }
  EXPECT_TRUE(call_log().empty());
}

TEST_F(NpcCommandsTest, CodesAndFlagCommands) {
  auto& base = fake(guest_addr::GameObject_HandleScriptEvent, "Base").pops(4);
  // Code 11 takes its animation id from offset 1048 and its float from offset 1056, so both are
  // planted before the call.
  st32(kObj + 1048, 0x09000029);
  stf32(kObj + 1056, 0.3f);
  EXPECT_EQ(call_this(InteractiveNpc_HandleCode, kObj, 11u), 4);
  EXPECT_EQ(ld32(kObj + 1032), 0x10000u);
  EXPECT_EQ(play_->call(0).args[0], 0x09000029u);
  EXPECT_EQ(play_->call(0).args[1], bits(0.3f));
  // Repeating code 11 plays the animation again even though bit 0x10000 is already set; the flag
  // does not act as a latch here.
  call_this(InteractiveNpc_HandleCode, kObj, 11u);
  EXPECT_EQ(play_->calls().size(), 2u);
  call_this(InteractiveNpc_HandleCode, kObj, 12u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  // Code 13 is not handled by the NPC itself: it goes on to the base handler with the same
  // argument and leaves the flag word alone.
  EXPECT_EQ(call_this(InteractiveNpc_HandleCode, kObj, 13u), 4);
  EXPECT_EQ(base.call(0).args[0], 13u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  struct Case {
    GuestFn fn;
    uint32_t bit;
  };
  // A non-zero argument sets the command's bit and zero clears it, with the new flag word returned
  // in EAX. Starting from 0x1, the talk marker gives 0x9 and then 0x1 again, which shows that
  // unrelated bits survive.
  for (const Case& k : {Case{InteractiveNpc_SetTalkMarker, 0x8}, Case{InteractiveNpc_SetInteractionOff, 0x40000},
                        Case{InteractiveNpc_SetLookAtPlayer, 0x80}}) {
    st32(kObj + 1032, 0x1);
    EXPECT_EQ(call_this(k.fn, kObj, 5u), 4);
    EXPECT_EQ(c.g_eax, 0x1u | k.bit);
    call_this(k.fn, kObj, 0u);
    EXPECT_EQ(ld32(kObj + 1032), 0x1u);
  }
  auto& code = fake(guest_addr::GameObject_SetScreenCounterValue, "Code").pops(4);
  // Finishing adds bit 0x400 to the 0x1 left by the loop and sends 0xFFFFFFF7, which is -9 as a
  // signed value, to the counter.
  call_this(InteractiveNpc_Finish, kObj);
  EXPECT_EQ(ld32(kObj + 1032), 0x401u);
  EXPECT_EQ(code.call(0).args[0], 0xFFFFFFF7u);
  call_this(InteractiveNpc_FinishAndMarkResourceNode, kObj);
  EXPECT_EQ(ld32(kObj + 1032), 0x80401u);
  constexpr uint32_t kSettings = 0x570000;
  st32(guest_data::SettingsBlockPointer, kSettings);
  // A non-zero settings byte leaves the flags as they are; a zero byte adds 0x200, taking 0x80401
  // to 0x80601.
  st8(kSettings + 313, 1);
  call_this(InteractiveNpc_ApplySettingsByte313, kObj);
  EXPECT_EQ(ld32(kObj + 1032), 0x80401u);
  st8(kSettings + 313, 0);
  call_this(InteractiveNpc_ApplySettingsByte313, kObj);
  EXPECT_EQ(ld32(kObj + 1032), 0x80601u);
}

TEST_F(NpcCommandsTest, Texts) {
  auto& show = fake(guest_addr::ScreenGroup_ShowTextKind12, "Show").pops(16);
  auto& ask = fake(guest_addr::ScreenGroup_AskQuestion, "Ask").pops(8).returns(1);
  auto& code = fake(guest_addr::GameObject_SetScreenCounterValue, "Code").pops(4);
  st32(guest_data::GameStateInGameScreen, kScreen);
  // The screen is present, so it is the id that stops these two: with top byte 0x27 neither
  // command makes a call, while ids with 0x28 pass below.
  call_this(InteractiveNpc_ShowText, kObj, 0x27000001u);
  call_this(InteractiveNpc_RequestText, kObj, 0x27000001u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(call_this(InteractiveNpc_ShowText, kObj, 0x28000001u), 4);
  EXPECT_EQ(show.call(0).ecx, kScreen);
  // The recorded arguments are raw stack words, so the coordinates 300 and 180 are compared by
  // their float bit patterns.
  EXPECT_EQ(std::vector<uint32_t>(show.call(0).args, show.call(0).args + 4),
            (std::vector<uint32_t>{0, 0x28000001u, bits(300.0f), bits(180.0f)}));
  EXPECT_EQ(code.call(0).args[0], 0xFFFFFFFEu);
  call_this(InteractiveNpc_RequestText, kObj, 0x28000002u);
  EXPECT_EQ(ask.call(0).args[0], 0x28000002u);
  EXPECT_EQ(ask.call(0).args[1], 0u);
  // The question fake answered 1, and the request leaves 0x800 in the flag word.
  EXPECT_EQ(ld32(kObj + 1032), 0x800u);
  // Without an in-game screen even a valid id shows nothing, so the count stays at the one earlier
  // call.
  st32(guest_data::GameStateInGameScreen, 0);
  call_this(InteractiveNpc_ShowText, kObj, 0x28000001u);
  EXPECT_EQ(show.calls().size(), 1u);
}

// Flag bit 4 works as a latch around holding the player: the first hold calls slot 126 and
// disables the keys, a second hold skips the slot, and only a release with the bit set calls slot
// 127. The search for a summoned object is outside the latch and runs on both holds.
TEST_F(NpcCommandsTest, PlayerHoldPairsOnce) {
  auto& find = fake(guest_addr::FindSummonedObjectAndSetState7, "Summoned");
  auto& hold = fake(0x601000, "Slot126").pops(4);
  auto& letgo = fake(0x602000, "Slot127").pops(4);
  auto& reset = fake(guest_addr::Character_EndMoveToPoint, "Reset");
  st32(kCharVt + 4 * 126, 0x601000);
  st32(kCharVt + 4 * 127, 0x602000);
  st32(guest_data::GameStateInGameKeysEnabled, 1);
  call_this(InteractiveNpc_SetPlayerHeld, kObj, 1u);
  call_this(InteractiveNpc_SetPlayerHeld, kObj, 1u);
  EXPECT_EQ(find.calls().size(), 2u);
  EXPECT_EQ(find.call(0).args[0], 0u);
  EXPECT_EQ(hold.calls().size(), 1u);
  EXPECT_EQ(hold.call(0).args[0], 1u);
  EXPECT_EQ(ld32(guest_data::GameStateInGameKeysEnabled), 0u);
  EXPECT_EQ(ld32(kObj + 1032), 4u);
  call_this(InteractiveNpc_SetPlayerHeld, kObj, 0u);
  call_this(InteractiveNpc_SetPlayerHeld, kObj, 0u);
  EXPECT_EQ(reset.calls().size(), 1u);
  EXPECT_EQ(letgo.calls().size(), 1u);
  EXPECT_EQ(letgo.call(0).args[0], 1u);
  EXPECT_EQ(ld32(guest_data::GameStateInGameKeysEnabled), 1u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
}

TEST_F(NpcCommandsTest, Slot118Commands) {
  auto& s118 = fake(0x603000, "Slot118").pops(16).returns(0);
  st32(kVt + 4 * 118, 0x603000);
  st32(kObj + 860, kMember);
  // The first argument of slot 118 comes from offset 204 of the object at 860, so 0x44 must turn
  // up in both calls.
  st32(kMember + 204, 0x44);
  st32(kObj + 1032, 0x4000);
  EXPECT_EQ(call_this(InteractiveNpc_InvokeSlot118Off, kObj, 9u), 4);
  EXPECT_EQ(std::vector<uint32_t>(s118.call(0).args, s118.call(0).args + 4), (std::vector<uint32_t>{0x44, 9, 0, 0}));
  EXPECT_EQ(ld32(kObj + 1032), 0x4000u);
  // The flags are cleared and the slot now answers 1, so the 0x10 seen after the On command can
  // only come from that call. In the Off case the slot answered 0 and the word stayed at 0x4000.
  st32(kObj + 1032, 0);
  s118.returns(1);
  call_this(InteractiveNpc_InvokeSlot118On, kObj, 9u);
  EXPECT_EQ(std::vector<uint32_t>(s118.call(1).args, s118.call(1).args + 4), (std::vector<uint32_t>{0x44, 9, 1, 1}));
  EXPECT_EQ(ld32(kObj + 1032), 0x10u);
}

TEST_F(NpcCommandsTest, AnimationCommands) {
  stf32(guest_data::Float_2F1A40, 10.0f);
  stf32(guest_data::FloatTenth, 0.1f);
  struct Case {
    float distance;
    uint32_t variant, id;
    float param;
  };
  // With the limit planted as 10, distance 5 is near and 50 is far. Near, the variant picks the
  // animation id; far, the id is the same for both and the variant changes only the float, 1 for
  // variant 0 and 0 for variant 1.
  for (const Case& k : {Case{5.0f, 0, 0x09000002, 0.0f}, Case{5.0f, 1, 0x0900002A, 0.0f},
                        Case{50.0f, 0, 0x09000029, 1.0f}, Case{50.0f, 1, 0x09000029, 0.0f}}) {
    stf32(kObj + 1036, k.distance);
    EXPECT_EQ(call_this(InteractiveNpc_PlayIdleByDistance, kObj, k.variant), 4);
    EXPECT_EQ(play_->calls().back().args[0], k.id);
    EXPECT_EQ(play_->calls().back().args[1], bits(k.param));
  }
  call_this(InteractiveNpc_PlayAnimationRandom, kObj, 0x09000011u);
  EXPECT_EQ(play_->calls().back().args[1], bits(-1000.0f));
  auto& param = fake(guest_addr::InteractiveNpc_SetAnimParam, "Param").pops(4);
  // The integer is multiplied by the planted tenth, so 7 becomes 0.7 and is passed on as float
  // bits.
  call_this(InteractiveNpc_SetAnimParamScaled, kObj, 7u);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(param.call(0).args[0]), 0.7f);
  auto& busy = fake(guest_addr::InteractiveNpc_IsBusy, "Busy").returns(0);
  // The count is taken first to show that an NPC that is not busy gets no new animation.
  size_t n = play_->calls().size();
  call_this(InteractiveNpc_RestartBusyAnimation, kObj);
  EXPECT_EQ(play_->calls().size(), n);
  busy.returns(1);
  call_this(InteractiveNpc_RestartBusyAnimation, kObj);
  EXPECT_EQ(play_->calls().back().args[0], 0x09000062u);
  EXPECT_EQ(play_->calls().back().args[1], bits(1.0f));
}

TEST_F(NpcCommandsTest, FacingTest) {
  // Wrapping is replaced by the identity, which pushes its argument on the x87 stack where the
  // caller expects the result. The gap between yaw and bearing then reaches the comparison
  // unchanged.
  fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(std::bit_cast<float>(k.args[0]));
  });
  stf32(guest_data::FloatQuarterPi, 0.75f);
  stf32(guest_data::FloatHalfPi, 1.5f);
  struct Case {
    float yaw, bearing;
    uint32_t wide, want;
  };
  // The limit is inclusive, and a non-zero argument selects the quarter limit. With it, a gap of
  // 0.75 passes and 1.0 fails; with zero, the half limit applies, so 1.0 and 1.5 pass and 1.75
  // fails.
  for (const Case& k : {Case{1.0f, 0.25f, 1, 1}, Case{1.0f, 0.0f, 1, 0}, Case{1.0f, 0.0f, 0, 1},
                        Case{2.0f, 0.5f, 0, 1}, Case{2.0f, 0.25f, 0, 0}}) {
    stf32(kScene + 220, k.yaw);
    stf32(kObj + 1040, k.bearing);
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(InteractiveNpc_IsFacingPlayer, kObj, k.wide), 4);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

TEST_F(NpcCommandsTest, AreaPoints) {
  auto& find = fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kAsset);
  st32(kAsset + 72, 2);
  // The entry offset is counted from the field that holds it, so the entries begin at kAsset + 76
  // + 0x20. Point 1 lies 40 bytes into them.
  st32(kAsset + 76, 0x20);
  uint32_t entries = kAsset + 76 + 0x20;
  put_floats(entries + 40, {3.0f, 4.0f, 5.0f});
  // An area id of zero gives a count of 0 before the asset manager is asked at all.
  EXPECT_EQ(call_this(InteractiveNpc_GetAreaPointCount, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(find.calls().empty());
  st32(kObj + 1028, 0x0C000001);
  call_this(InteractiveNpc_GetAreaPointCount, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(find.call(0).args[0], 0x0C000001u);
  // Distance: DistanceXZ scaled by a hundred and truncated.
  stf32(guest_data::FloatHundred, 100.0f);
  std::vector<float> to;
  fake(guest_addr::DistanceXZ, "DistanceXZ").does([&](GuestContext& g, const FakeCall& k) {
    to = floats_at(k.args[1], 4);
    // Scaled by the planted hundred, 0.029 becomes 2.9, and truncation gives the 2 expected below;
    // rounding would give 3.
    g.fpush(0.029);
  });
  fake(guest_addr::Crt_ftol, "ftol").does([](GuestContext& g, const FakeCall&) {
    g.g_eax = static_cast<uint32_t>(static_cast<int64_t>(g.fpop()));
  });
  EXPECT_EQ(call_this(InteractiveNpc_GetAreaPointDistance, kObj, 1u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(to, (std::vector<float>{3.0f, 4.0f, 5.0f, 0.0f}));
  // Index 2 equals the count and 0xFFFFFFFF is far above it, or negative if signed; both must give
  // 0 rather than read past the entries.
  call_this(InteractiveNpc_GetAreaPointDistance, kObj, 2u);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(InteractiveNpc_GetAreaPointDistance, kObj, 0xFFFFFFFFu);
  EXPECT_EQ(c.g_eax, 0u);
  // Turning towards and targeting a point.
  std::vector<float> turned;
  fake(guest_addr::InteractiveNpc_TurnTowards, "Turn").pops(4).does([&](GuestContext&, const FakeCall& k) {
    // The argument is a pointer, so its four floats are copied out while the call is still
    // running.
    turned = floats_at(k.args[0], 4);
  });
  call_this(InteractiveNpc_TurnTowardsAreaPoint, kObj, 1u);
  EXPECT_EQ(turned, (std::vector<float>{3.0f, 4.0f, 5.0f, 0.0f}));
  auto& busy = fake(guest_addr::InteractiveNpc_IsBusy, "Busy").returns(1);
  // A busy NPC still gets the target stored at offset 1064 and answers 1, but no animation starts.
  // Once it is idle the same call also plays 0x09000062, and an index past the end answers 0.
  call_this(InteractiveNpc_SetTargetAreaPoint, kObj, 1u);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kObj + 1064, 4), (std::vector<float>{3.0f, 4.0f, 5.0f, 0.0f}));
  EXPECT_TRUE(play_->calls().empty());
  busy.returns(0);
  call_this(InteractiveNpc_SetTargetAreaPoint, kObj, 1u);
  EXPECT_EQ(play_->call(0).args[0], 0x09000062u);
  EXPECT_EQ(play_->call(0).args[1], 0u);
  call_this(InteractiveNpc_SetTargetAreaPoint, kObj, 2u);
  EXPECT_EQ(c.al(), 0u);
  // Turning towards the player.
  constexpr uint32_t kCharScene = 0x580000;
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
  call_this(InteractiveNpc_TurnTowardsPlayer, kObj);
  EXPECT_EQ(turned, (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
}

TEST_F(NpcCommandsTest, ShowTheNpcOrItsCompanion) {
  constexpr uint32_t kItem = 0x590000;
  auto& show = fake(guest_addr::ScriptCmd_SetSlot120Bit, "Show").pops(4);
  auto& appear = fake(guest_addr::NpcCompanionDisplay_Appear, "Appear");
  auto& disappear = fake(guest_addr::NpcCompanionDisplay_Disappear, "Disappear");
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0x5A0000);
  // The scene object's list points 4 bytes into the item, not at its start, so the item's fields
  // are reached by stepping back.
  st32(kScene + 316, kItem + 4);
  stf32(kItem + 248, 0.5f);
  st32(kObj + 1032, 0x3000);
  call_this(InteractiveNpc_Show, kObj, 2u);
  EXPECT_TRUE(call_log().empty());  // no companion serial
  st32(kObj + 1392, 0x66);
  // Modes 2 and 3 make the companion disappear and appear, and leave flag bits 0x3000 and the
  // NPC's own show command alone. Modes 1 and 0 act on the NPC: they clear or set those bits and
  // write 1 or 0 at offset 248 of the attached item.
  call_this(InteractiveNpc_Show, kObj, 2u);
  EXPECT_EQ(find.call(0).args[0], 0x66u);
  EXPECT_EQ(disappear.call(0).ecx, 0x5A0000u);
  call_this(InteractiveNpc_Show, kObj, 3u);
  EXPECT_EQ(appear.calls().size(), 1u);
  EXPECT_EQ(ld32(kObj + 1032), 0x3000u);
  EXPECT_TRUE(show.calls().empty());
  call_this(InteractiveNpc_Show, kObj, 1u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  EXPECT_FLOAT_EQ(ldf32(kItem + 248), 1.0f);
  EXPECT_EQ(show.call(0).args[0], 1u);
  call_this(InteractiveNpc_Show, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1032), 0x3000u);
  EXPECT_FLOAT_EQ(ldf32(kItem + 248), 0.0f);
}

// The base handler not there: a code it would take is still removed.
TEST_F(NpcCommandsTest, AnUnresolvedBaseHandlerStillRemovesTheCode) {
  // Code 13 is one that the NPC forwards, as the flag test shows, so it reaches the address that
  // now maps to nothing.
  map(guest_addr::GameObject_HandleScriptEvent, nullptr);
  EXPECT_EQ(call_this(InteractiveNpc_HandleCode, kObj, 13u), 4);
}

}  // namespace interactive_npc_commands_test

