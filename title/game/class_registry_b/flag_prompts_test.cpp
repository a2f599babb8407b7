/*
 * Drives the set-up, update and destruct functions of the three flag classes over a small
 * hand-built guest memory. The fixture links one object to a scene, a placement record, an active
 * character and the screens; each test then writes the fields it needs, fakes the guest functions
 * it expects to be reached and inspects their recorded calls. The same object address plays all
 * three classes, so an offset such as +1024 is a byte, a float or a node pointer depending on the
 * function under test. Several tests run more than one update in a row, and there the state left
 * by one call is the input of the next.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace flag_prompts_test {

// The blocks lie 0x10000 apart, so the largest offset used here, +2028 on the character, stays
// well inside its own block.
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kActiveScene = 0x540000;
constexpr uint32_t kGameScreen = 0x550000;
constexpr uint32_t kAreaScreen = 0x560000;
constexpr uint32_t kMainScreen = 0x570000;
constexpr uint32_t kVtable = 0x580000;

// Holds the links and limits shared by the tests. The object finds its scene at +4 and its record
// at +16; the character and screens are reached through globals.
class FlagPromptsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    st32(kObject + 16, kRecord);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(guest_data::ActiveCharacterSceneObject, kActiveScene);
    st32(guest_data::GameStateInGameScreen, kGameScreen);
    st32(guest_data::AreaMenuScreenObject, kAreaScreen);
    st32(guest_data::MainScreenObjectPtr, kMainScreen);
    // Limits on the squared horizontal distance, so both prompts react within 2 units of the
    // object.
    stf32(guest_data::Float_2F0DA4, 4.0f);
    stf32(guest_data::FloatFour, 4.0f);
    // These values do not follow the names of the globals. The height band becomes -1 to 1, and
    // FloatOne is 10 so that the faked node distance of 5 counts as in range.
    stf32(guest_data::Float_2F7760, -1.0f);
    stf32(guest_data::FloatHalf, 1.0f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::RaisedPointHeight, 2.0f);
    stf32(guest_data::FloatOne, 10.0f);
  }
  // Moves only the active character. The object's own scene position stays as the test left it, so
  // these coordinates are offsets whenever that position is the origin.
  void place(float x, float y, float z) { put_floats(kActiveScene + 200, {x, y, z, 0}); }
};

// The scene's y of 2 plus the raise of 3 must arrive as 5.0 in the third argument, after the
// serial id and x. The id returned by the fake must be stored and then used for the first message.
TEST_F(FlagPromptsTest, ButtonPromptSetUpMakesTheLinkedObjectAbove) {
  put_floats(kScene + 200, {1, 2, 3, 4});
  st32(kObject + 8, 0x777);
  auto& make = fake(guest_addr::CreateLinkedObject41000176, "Make").returns(0x1234);
  auto& call = fake(guest_addr::CallObjectSlot480ById, "Slot480");
  EXPECT_EQ(call_this(LinkFlagObjectC_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(make.call(0).args[0], 0x777u);
  EXPECT_EQ(make.call(0).args[2], bits(5.0f));
  EXPECT_EQ(ld32(kObject + 1020), 0x1234u);
  EXPECT_EQ(call.call(0).args[0], 0x1234u);
  EXPECT_EQ(call.call(0).args[1], 0u);
}

// Follows one prompt through four updates: near, near with a press, near again, and away. Each
// relies on the bytes at +1024 and +1025 left by the one before.
TEST_F(FlagPromptsTest, ButtonPromptNearPressAndAway) {
  st32(kObject + 1020, 0x99);
  st8(kObject + 1024, 1);
  // The first word names no required flag, so TestProgressFlag needs no fake here; the second is
  // the flag that the press must set.
  put_words(kRecord + 52, {0x44000000, 0x44000123});
  st32(kRecord + 168, 0x590000);
  fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "Busy").returns(0);
  fake(guest_addr::TaskNode_IsState4WithField92, "State4").returns(1);
  fake(guest_addr::SmallObject_GetAreaTableValue, "Text").returns(0x28000055);
  auto& setup = fake(guest_addr::ScreenObject_SetUpMember508, "SetUp").pops(8);
  auto& press = fake(guest_addr::Input_TakeNewlyPressed, "Press").returns(0);
  auto& slot = fake(guest_addr::CallObjectSlot480ById, "Slot480");
  auto& flag = fake(guest_addr::SetProgressFlag, "SetFlag").pops(4);
  auto& swap = fake(guest_addr::SwitchActiveScreens, "Swap");
  // Gives 1 + 1 = 2 against the limit of 4, and a dy of 0.5 inside the band.
  place(1, 0.5f, 1);
  EXPECT_EQ(call_this(LinkFlagObjectC_Update, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(slot.call(0).args[1], 1u);
  EXPECT_EQ(ld8(kObject + 1025), 1u);
  EXPECT_EQ(setup.call(0).ecx, kGameScreen);
  EXPECT_EQ(setup.call(0).args[0], 0x28000055u);
  EXPECT_EQ(setup.call(0).args[1], bits(200.0f));
  EXPECT_EQ(press.call(0).args[0], 0x1000u);
  // The press: reward flag, linked object told 0, screens switched; +1024 cleared.
  press.returns(0x1000);
  // Restarts the recorded calls so that call(0) below refers to the update with the press.
  clear_calls();
  call_this(LinkFlagObjectC_Update, kObject);
  EXPECT_EQ(flag.call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag.call(0).args[0], 0x44000123u);
  // This update sends 1 first, since +1024 is still set, and 0 after the press, so the last call
  // is the one to check.
  EXPECT_EQ(slot.calls().back().args[1], 0u);
  EXPECT_EQ(swap.call(0).args[0], 3u);
  EXPECT_EQ(ld8(kObject + 1024), 0u);
  // Next near frame sends nothing to the linked object.
  press.returns(0);
  size_t before = slot.count();
  call_this(LinkFlagObjectC_Update, kObject);
  EXPECT_EQ(slot.count(), before);
  // dy equal to the upper bound counts as away.
  auto& shown = fake(guest_addr::ScreenGroup_IsCaptionShowing, "Shown").returns(1);
  auto& reset = fake(guest_addr::ScreenObject_ResetMember508, "Reset");
  // The horizontal sum is still 2, so only the height moves the character out. The caption fakes
  // are needed from here on, as the earlier updates never clear text.
  place(1, 1.0f, 1);
  call_this(LinkFlagObjectC_Update, kObject);
  EXPECT_EQ(shown.count(), 1u);
  EXPECT_EQ(reset.call(0).ecx, kGameScreen);
  EXPECT_EQ(ld8(kObject + 1025), 0u);
  EXPECT_EQ(ld8(kObject + 1024), 1u);
  EXPECT_EQ(slot.calls().back().args[1], 0u);
}

// The position is near in every respect, which leaves the flag as the only reason for the away
// result.
TEST_F(FlagPromptsTest, ButtonPromptWaitsForTheRequiredFlag) {
  put_words(kRecord + 52, {0x44000010, 0x44000000});
  // Answers 1 in AL but writes 0 through the second argument: the lookup succeeds and the flag
  // itself is not set. Both parts must hold, so the prompt stays away.
  auto& test = fake(guest_addr::TestProgressFlag, "Test").pops(8).does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[1], 0);
    g.g_eax = 1;
  });
  auto& slot = fake(guest_addr::CallObjectSlot480ById, "Slot480");
  place(0, 0, 0);
  call_this(LinkFlagObjectC_Update, kObject);
  EXPECT_EQ(test.call(0).args[0], 0x44000010u);
  EXPECT_EQ(slot.call(0).args[1], 0u);  // away
  EXPECT_EQ(ld8(kObject + 1024), 1u);
}

TEST_F(FlagPromptsTest, ProximityMessageSetUp) {
  st32(kRecord + 52, 0x28000077);
  stf32(kRecord + 56, 3.0f);
  call_this(ScreenFlagObject_SetUp, kObject);
  EXPECT_EQ(ld32(kObject + 1028), 0x28000077u);
  EXPECT_EQ(ldf32(kObject + 1024), 9.0f);
  EXPECT_EQ(ld8(kObject + 1021), 1u);
  // The second set-up on the same object shows that a zero radius replaces the stored 9 with the
  // default of 16.
  stf32(kRecord + 56, 0.0f);
  call_this(ScreenFlagObject_SetUp, kObject);
  EXPECT_EQ(ldf32(kObject + 1024), 16.0f);
}

// The faked distance does not depend on place(), so distance and side are controlled separately.
// The outer limit is 100 and the inner one 9, both squared.
TEST_F(FlagPromptsTest, ProximityMessageOncePerApproachFromTheFront) {
  stf32(guest_data::Float_30D778, 100.0f);
  stf32(kObject + 1024, 9.0f);
  st32(kObject + 1028, 0x28000077);
  st8(kObject + 1021, 1);
  auto& dist = fake(guest_addr::DistanceSquaredFromActiveCharacter, "Dist").returns_st0(4.0);
  auto& setup = fake(guest_addr::ScreenObject_SetUpMember508, "SetUp").pops(8);
  auto& apply = fake(guest_addr::ScreenGroup_ApplyTimed, "Apply").pops(8);
  // Character behind (negative z with a zero rotation): disarmed, nothing shown.
  place(0, 0, -2);
  call_this(ScreenFlagObject_Update, kObject);
  EXPECT_EQ(ld8(kObject + 1021), 0u);
  EXPECT_EQ(setup.count(), 0u);
  // Leaving the outer radius (d equal to the bound) re-arms; coming back in front shows once.
  dist.returns_st0(100.0);
  call_this(ScreenFlagObject_Update, kObject);
  EXPECT_EQ(ld8(kObject + 1021), 1u);
  dist.returns_st0(4.0);
  place(0, 0, 2);
  call_this(ScreenFlagObject_Update, kObject);
  EXPECT_EQ(ld8(kObject + 1020), 1u);
  EXPECT_EQ(ld8(kObject + 1021), 0u);
  EXPECT_EQ(setup.call(0).args[0], 0x28000077u);
  EXPECT_EQ(setup.call(0).args[1], bits(180.0f));
  ASSERT_EQ(apply.count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(apply.call(i).args[0], i + 1);
  // Same place and distance, but the object disarmed itself when it showed the message, so the
  // count stays at 1.
  call_this(ScreenFlagObject_Update, kObject);
  EXPECT_EQ(setup.count(), 1u);
  // d equal to the inner radius shows nothing.
  st8(kObject + 1021, 1);
  dist.returns_st0(9.0);
  call_this(ScreenFlagObject_Update, kObject);
  EXPECT_EQ(setup.count(), 1u);
}

TEST_F(FlagPromptsTest, ProximityMessageTestsTheKeptFacingSum) {
  // Forward (0.6, 0, 0.8, 0): dot = 0.6 (x - 10) + 0.8 (z - 5) with every step kept. For these
  // points the sum is a little above 0 with 53-bit steps (shown) and 0 or below with 24-bit
  // steps (disarmed); the first turns on the z product, the second on the x product (exact
  // fractions, each step rounded).
  stf32(guest_data::Float_30D778, 100.0f);
  stf32(guest_data::FloatZero, 0.0f);
  stf32(kObject + 1024, 9.0f);
  put_floats(kScene + 200, {10.0f, 0.0f, 5.0f, 0.0f});
  fake(guest_addr::DistanceSquaredFromActiveCharacter, "Dist").returns_st0(4.0);
  // Replaces the transform so that the forward vector is exactly these floats and the rounding
  // under test comes from the dot product alone.
  fake(guest_addr::Xgx_VectorTransform, "Forward").pops(12).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {0.6f, 0.0f, 0.8f, 0.0f});
    g.g_eax = k.args[0];
  });
  auto& setup = fake(guest_addr::ScreenObject_SetUpMember508, "SetUp").pops(8);
  fake(guest_addr::ScreenGroup_ApplyTimed, "Apply").pops(8);
  struct Case {
    float x, z;
    // The x87 control word. Bits 8 and 9 select the precision: both clear in 0x007F means 24-bit
    // steps, both set in 0x037F means full precision, held here in doubles.
    uint16_t cw;
    size_t shown;
  };
  for (const Case& k : {Case{0x1.9f29fp+3f, 0x1.62823p+1f, 0x037F, 1}, Case{0x1.9f29fp+3f, 0x1.62823p+1f, 0x007F, 0},
                        Case{0x1.5ba06cp+3f, 0x1.168f5ep+2f, 0x037F, 1}, Case{0x1.5ba06cp+3f, 0x1.168f5ep+2f, 0x007F, 0}}) {
    clear_calls();
    // Every case ends disarmed, whether the message was shown or the side test failed, so the byte
    // has to be set again each time.
    st8(kObject + 1021, 1);
    place(k.x, 0.0f, k.z);
    c.g_fpu_cw = k.cw;
    call_this(ScreenFlagObject_Update, kObject);
    EXPECT_EQ(setup.count(), k.shown) << std::hex << k.cw << " " << k.x;
  }
}

// The horizontal distance of the prompts is compared as the x87 holds it: dx = 2 - 2^-22,
// dz = 2^-10 - 2^-34 give dx² + dz² = 4 - 2^-44 with 53-bit steps, below the limit 4 (near);
// 24-bit steps round the sum up to 4 (away). Exact fractions, each step rounded.
TEST_F(FlagPromptsTest, PromptsCompareTheKeptHorizontalDistance) {
  put_floats(kScene + 200, {0x1.000004p+0f, 0.0f, 0.0f, 0.0f});
  put_words(kRecord + 52, {0x44000000, 0x44000000});
  st8(kObject + 1024, 1);
  // Reached only after the distance and height tests pass, so its call count tells whether the
  // prompt judged the character near. Answering 1 then sends the update down the away path, and
  // the rest of the near path needs no set-up.
  auto& busy = fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "Busy").returns(1);
  fake(guest_addr::CallObjectSlot480ById, "Slot480");
  auto& press = fake(guest_addr::Input_TakeNewlyPressed, "Press").returns(0);
  fake(guest_addr::ScreenObject_SetUpMember508, "SetUp").pops(8);
  fake(guest_addr::ScreenGroup_IsCaptionShowing, "Shown").returns(0);
  place(3.0f, 0.5f, 0x1.fffffep-11f);
  for (auto [cw, near] : {std::pair<uint16_t, size_t>{0x037F, 1}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    clear_calls();
    call_this(LinkFlagObjectC_Update, kObject);
    EXPECT_EQ(busy.count(), near) << std::hex << cw;
    // For the pad this word is the destination pointer, and the 1 left by the button prompt would
    // be read as an address. The byte is put back below for the next round.
    st32(kObject + 1024, 0);  // the pad prompt: no destination
    call_this(LinkFlagObjectA_Update, kObject);
    // The pad polls the button only after its distance test, so this count plays the same part as
    // the busy count above.
    EXPECT_EQ(press.count(), near) << std::hex << cw;
    st8(kObject + 1024, 1);
  }
}

// The destructor must restore its own vtable, clear the caption and reach the base destructor with
// the object in ECX.
TEST_F(FlagPromptsTest, ProximityMessageDestructTakesItsMessageOff) {
  fake(guest_addr::ScreenGroup_IsCaptionShowing, "Shown").returns(1);
  auto& reset = fake(guest_addr::ScreenObject_ResetMember508, "Reset");
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  st8(kObject + 1020, 1);
  call_this(ScreenFlagObject_Destruct, kObject);
  EXPECT_EQ(ld32(kObject), guest_data::ScreenFlagObject_vtable);
  EXPECT_EQ(reset.count(), 1u);
  EXPECT_EQ(ld8(kObject + 1020), 0u);
  EXPECT_EQ(base.call(0).ecx, kObject);
  // The first call cleared +1020, so a second one must not reset the screen again, although the
  // caption fake still answers 1.
  call_this(ScreenFlagObject_Destruct, kObject);
  EXPECT_EQ(reset.count(), 1u);
}

// Two nodes of the accepted kinds both lie in range, and the second must be the one bound.
TEST_F(FlagPromptsTest, PadSetUpBindsTheLastNodeInRange) {
  constexpr uint32_t kTable = 0x5A0000, kNodeA = 0x5B0000, kNodeB = 0x5C0000, kEntry = 0x5D0000;
  st32(kRecord + 168, 0x590000);
  // Slot 37 of a table of 4-byte pointers, at byte 148.
  st32(kVtable + 4 * 37, 0x600000);
  fake(0x600000, "Slot37").pops(8);
  fake(guest_addr::CreateLinkedObject41000176, "Make").returns(0x44);
  fake(guest_addr::CallObjectSlot480ById, "Slot480");
  fake(guest_addr::SmallObject_GetMember240, "Table").returns(kTable);
  // Acts as a two-entry table: the starting index yields 0, index 0 yields 1, and index 1 ends the
  // walk.
  auto& next = fake(guest_addr::NodeTable_FindNextByKeys, "Next").pops(12).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[2] == 0xFFFFFFFFu ? 0u : k.args[2] == 0 ? 1u : 0xFFFFFFFFu;
  });
  fake(guest_addr::NodeTable_Get, "Get").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0 ? kNodeA : kNodeB;
  });
  st32(kNodeA + 52, 0x4A000012);
  st32(kNodeB + 52, 0x4A00000B);
  fake(guest_addr::GameObject_DistanceTo, "Distance").pops(4).returns_st0(5.0);
  fake(guest_addr::NodeMethod_GetId56IfClass28, "Text").returns(0x28000099);
  auto& entry = fake(guest_addr::ArrayElement32, "Entry").pops(4).returns(kEntry);
  // Marks the entry complete through its word at +24, so the complete variant is expected in the
  // attach call below.
  st32(kEntry + 24, 0x4A00000B);
  auto& attach = fake(guest_addr::LinkFlagObjectA_AttachModelVariant, "Attach").pops(8);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  EXPECT_EQ(call_this(LinkFlagObjectA_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(next.call(0).args[0], 0x41000003u);
  EXPECT_EQ(next.call(1).args[1], 0x42000001u);
  EXPECT_EQ(ld32(kObject + 1024), kNodeB);
  EXPECT_EQ(ld32(kObject + 1028), 0x28000099u);
  EXPECT_EQ(ld32(kObject + 1032), 0x44u);
  EXPECT_EQ(ld8(kObject + 1036), 1u);
  EXPECT_EQ(entry.call(0).ecx, guest_data::GameProgress);
  EXPECT_EQ(attach.call(0).args[0], 0x01000161u);
  EXPECT_EQ(attach.call(0).args[1], 0x04000275u);
  EXPECT_EQ(mask.call(0).args[1], 3u);
}

// Covers both halves of a hand-off: the update that takes the press, and a later one that finds
// the character in the hand-off state and opens the screen.
TEST_F(FlagPromptsTest, PadPressHandsTheCharacterOver) {
  constexpr uint32_t kNode = 0x5B0000;
  st32(kObject + 1024, kNode);
  st8(kObject + 1021, 1);
  st8(kObject + 1036, 1);
  st32(kObject + 1032, 0x44);
  // A null progress entry means not complete, so the model swap is skipped and needs no fakes.
  fake(guest_addr::ArrayElement32, "Entry").pops(4).returns(0);
  auto& setup = fake(guest_addr::ScreenObject_SetUpMember508, "SetUp").pops(8);
  auto& slot = fake(guest_addr::CallObjectSlot480ById, "Slot480");
  fake(guest_addr::Input_TakeNewlyPressed, "Press").returns(0x1000);
  fake(guest_addr::Character_TestFlag1356Bit4Or1360Bit6, "Busy").returns(0);
  fake(guest_addr::ScreenObject_ResetMember508, "Reset");
  auto& state = fake(guest_addr::Character_SetState74Mode, "State74").pops(4).returns(0);
  auto& sound = fake(guest_addr::Sound_Start, "Sound");
  place(0, 0, 0);
  call_this(LinkFlagObjectA_Update, kObject);
  EXPECT_EQ(ld8(kObject + 1020), 1u);
  EXPECT_EQ(setup.count(), 1u);
  EXPECT_EQ(slot.call(0).args[1], 1u);
  EXPECT_EQ(slot.call(1).args[1], 0u);
  EXPECT_EQ(state.call(0).args[0], 1u);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF005F7u);
  EXPECT_EQ(ld8(kObject + 1021), 0u);
  EXPECT_EQ(ld8(kObject + 1036), 0u);
  // Hand-off finished: destination index written, destination screen activated.
  st32(kCharacter + 2028, 74);
  // A value with the top bit set shows that all 16 bits reach the global unchanged.
  st16(kNode + 158, 0xFFFE);
  // Only bit 0 is passed on, so 3 must arrive as 1.
  st8(kRecord + 36, 3);
  st8(kObject + 1022, 1);
  state.returns(1);
  auto& open = fake(guest_addr::ShopHostScreen_OpenWithFlag, "Open").pops(4);
  call_this(LinkFlagObjectA_Update, kObject);
  EXPECT_EQ(ld16(guest_data::DestinationIndex), 0xFFFEu);
  EXPECT_EQ(open.call(0).ecx, kMainScreen);
  EXPECT_EQ(open.call(0).args[0], 1u);
  EXPECT_EQ(state.calls().back().args[0], 0u);
  EXPECT_EQ(ld8(kObject + 1022), 0u);
  EXPECT_EQ(ld8(kObject + 1020), 0u);
}

// The character stands on the pad and the button fake would report a press, but the busy byte at
// +400 ends the update before the button is polled.
TEST_F(FlagPromptsTest, PadIgnoresPressWhileTheMainScreenIsBusy) {
  st8(kMainScreen + 400, 1);
  auto& press = fake(guest_addr::Input_TakeNewlyPressed, "Press").returns(0x1000);
  place(0, 0, 0);
  call_this(LinkFlagObjectA_Update, kObject);
  EXPECT_EQ(press.count(), 0u);
  EXPECT_EQ(c.g_eax, 2u);
}

}  // namespace flag_prompts_test
