/*
 * Checks the InteractiveNpc functions by planting raw words at fixed guest addresses, calling a
 * function on the object there, and comparing the memory, registers and recorded calls it leaves
 * behind. The base fixture lays out the object with its scene, a character and a pad; the derived
 * one adds the fakes that setup from a record needs. Fakes stand in for the callees, log their
 * arguments and hand back chosen answers. State passes between calls through object fields,
 * chiefly the flag word at +1032, the mode at +1044 and the links from +1388 on. Steps within a
 * test build on one another, so their order matters.
 */
#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_8.h"

namespace interactive_npc_links_test {

// The blocks lie at least 0x1000 bytes apart, so the highest object offset used here, +1412,
// cannot run into the next block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharScene = 0x541000;
constexpr uint32_t kMember = 0x550000;
constexpr uint32_t kPad = 0x560000;

class NpcLinksTest : public GuestTest {
 protected:
  // Float constants are planted along with the objects because the functions read them from guest
  // memory; a test that needs another value writes it before its call.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    // This word comes back as the first argument when a marker is created for the object.
    st32(kObj + 8, 0x77);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2F7754, 3.0f);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    // Positions are four floats x, y, z, w from +200, which puts the height at +204. The character
    // starts 1 away in x and in z and 0.5 higher.
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kCharScene + 200, {1.0f, 0.5f, 1.0f, 1.0f});
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, 1);
    // Pad words are four bytes each from +68, so active index 1 selects +72. Bit 0x1000 is the
    // press to be consumed; the low bits 0x3 are there to show that the rest of the word survives.
    st32(kPad + 68 + 4, 0x1003);
    fake(guest_addr::EmptyFunction, "Empty");
  }
};

// Walks one object through successive reach updates. The flag word carries over between calls
// unless a step rewrites it, and the recorded prompt count keeps growing, so the sizes checked are
// running totals.
TEST_F(NpcLinksTest, ReachAndPrompt) {
  auto& pressed = fake(guest_addr::Character_WasAction3Pressed, "Pressed").returns(0);
  auto& held = fake(guest_addr::ScriptMachine_IsEventRunning, "Holds").pops(4).returns(0);
  auto& start = fake(guest_addr::ScriptMachine_StartEvent, "Start").pops(4);
  st32(kObj + 860, kMember);
  // Within reach, talk enabled, not pressed: only the reach flag.
  stf32(kObj + 1036, 2.0f);
  // Bit 0x8 enables talking and bit 0x2 is the reach result, so 0x8 becomes 0xA.
  st32(kObj + 1032, 0x8);
  call_this(InteractiveNpc_UpdateReach, kObj);
  EXPECT_EQ(ld32(kObj + 1032), 0xAu);
  EXPECT_EQ(pressed.call(0).ecx, kChar);
  EXPECT_TRUE(start.calls().empty());
  // Pressed: the press is consumed and the prompt sent.
  pressed.returns(1);
  call_this(InteractiveNpc_UpdateReach, kObj);
  // 0x1003 with bit 0x1000 cleared leaves 0x3. The same event number, 0x106, is first asked about
  // and then started.
  EXPECT_EQ(ld32(kPad + 72), 0x3u);
  EXPECT_EQ(held.call(0).args[0], 0x106u);
  EXPECT_EQ(start.call(0).args[0], 0x106u);
  // Already held: consumed, no second prompt.
  st32(kPad + 72, 0x1000);
  held.returns(1);
  call_this(InteractiveNpc_UpdateReach, kObj);
  EXPECT_EQ(ld32(kPad + 72), 0u);
  EXPECT_EQ(start.calls().size(), 1u);
  // Forced while far but level: reach set, prompt without a press, the force consumed.
  held.returns(0);
  stf32(kObj + 1036, 100000.0f);
  // Bit 0x200 is the one-shot force. The talk bit 0x8 is absent here, so the prompt that follows
  // does not depend on it.
  st32(kObj + 1032, 0x200);
  pressed.returns(0);
  call_this(InteractiveNpc_UpdateReach, kObj);
  EXPECT_EQ(ld32(kObj + 1032), 0x2u);
  EXPECT_EQ(start.calls().size(), 2u);
  // Interaction off: reach follows, nothing else.
  st32(kObj + 1032, 0x40208);
  call_this(InteractiveNpc_UpdateReach, kObj);
  EXPECT_EQ(ld32(kObj + 1032), 0x4020Au);
  EXPECT_EQ(start.calls().size(), 2u);
  // Too far in height or distance: reach cleared.
  st32(kObj + 1032, 0x2);
  // The positions are still about 1.41 apart on the ground, so the result follows the distance
  // stored at +1036: 2.0 was within reach, 3.5 is not.
  stf32(kObj + 1036, 3.5f);
  call_this(InteractiveNpc_UpdateReach, kObj);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  stf32(kObj + 1036, 1.0f);
  // The stored distance of 1.0 would pass, so the height difference of 2.5 alone must clear the
  // flag; the earlier 0.5 was accepted.
  put_floats(kCharScene + 200, {1.0f, 2.5f, 1.0f, 1.0f});
  st32(kObj + 1032, 0x2);
  call_this(InteractiveNpc_UpdateReach, kObj);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
}

// Covers the gates in order: mode 0 makes no call at all, mode 2 without flag 0x80 releases the
// target, and mode 2 with the flag aims at the character.
TEST_F(NpcLinksTest, LookAtAboveTheCharacter) {
  auto& release = fake(guest_addr::GameObject_ReleaseControllerTarget, "Release");
  // The height is returned on the x87 stack rather than in eax, so the fake has to push it.
  fake(guest_addr::Character_QueryAttachmentValue, "Height").does([](GuestContext& g, const FakeCall&) { g.fpush(1.5); });
  std::vector<uint32_t> point;
  // The four argument words are copied out inside the fake, so a test can compare the whole point
  // after the call.
  fake(guest_addr::GameObject_SetTargetPointOnly, "SetTarget").pops(16).does([&](GuestContext&, const FakeCall& k) {
    point = std::vector<uint32_t>(k.args, k.args + 4);
  });
  auto& ctrl = fake(guest_addr::GameObject_SetControllerTarget, "Controller").pops(8);
  call_this(InteractiveNpc_UpdateLookAt, kObj);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 1044, 2);
  call_this(InteractiveNpc_UpdateLookAt, kObj);
  EXPECT_EQ(release.calls().size(), 1u);
  st32(kObj + 1032, 0x80);
  call_this(InteractiveNpc_UpdateLookAt, kObj);
  // The aim height is 0.5 for the character, plus 1.5 from the height query, plus 1.0, giving 3.0.
  // The other components are the character's own.
  EXPECT_EQ(point, (std::vector<uint32_t>{bits(1.0f), bits(3.0f), bits(1.0f), bits(1.0f)}));
  EXPECT_EQ(ctrl.call(0).args[0], kObj + 740);
  EXPECT_EQ(ctrl.call(0).args[1], 1u);
  // Adding bit 0x4000 to 0x80 suppresses aiming, so the controller count stays at one.
  st32(kObj + 1032, 0x4080);
  call_this(InteractiveNpc_UpdateLookAt, kObj);
  EXPECT_EQ(ctrl.calls().size(), 1u);
}

// Guards the rounding of the aim height. Storing the queried height or the first sum as a float
// would drop its low bits and change the last bit of the result under the wider precision.
TEST_F(NpcLinksTest, LookAtHeightKeepsTheFirstSumOnTheX87Stack) {
  // y + h + 1 with y + h kept (h as the character answers it, a double); the sum is stored.
  // Expected bits from exact fractions, each sum rounded to 53 or 24 bits, the store to a float.
  fake(guest_addr::Character_QueryAttachmentValue, "Height").does([](GuestContext& g, const FakeCall&) {
    g.fpush(0x1.10810c47f409bp-1);
  });
  std::vector<uint32_t> point;
  fake(guest_addr::GameObject_SetTargetPointOnly, "SetTarget").pops(16).does([&](GuestContext&, const FakeCall& k) {
    point = std::vector<uint32_t>(k.args, k.args + 4);
  });
  fake(guest_addr::GameObject_SetControllerTarget, "Controller").pops(8);
  st32(kObj + 1044, 2);
  st32(kObj + 1032, 0x80);
  put_floats(kCharScene + 200, {1.0f, 0x1.72eba4p+0f, 1.0f, 1.0f});
  // Bits 8 and 9 of the control word select precision: both set in 0x037F, both clear for 24 bits
  // in 0x007F. In hex, y + h is 1.FB2C2A23FA04D8. At 24 bits the tail goes, and adding 1 gives
  // 2.FB2C2A, an exact tie that rounds to the even 2.FB2C28, bits 403ECB0A. With the tail kept the
  // sum lies above the tie and rounds up to 2.FB2C2C, bits 403ECB0B.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x403ECB0B}, {0x007F, 0x403ECB0A}}) {
    c.g_fpu_cw = cw;
    call_this(InteractiveNpc_UpdateLookAt, kObj);
    ASSERT_EQ(point.size(), 4u);
    EXPECT_EQ(point[1], want) << std::hex << cw;
  }
}

// The message handler either answers 1 itself or forwards all four arguments to the base handler
// and passes its result through. The fake base returns 7 so that the two outcomes cannot be
// confused.
TEST_F(NpcLinksTest, MessageFilterAndScreenQuery) {
  constexpr uint32_t kOwner = 0x570000, kCamera = 0x571000, kMsg = 0x572000;
  auto& base = fake(guest_addr::RegisteredObject_HandleAttachmentRecord, "Base").pops(16).returns(7);
  // The camera state is reached in two hops: the owner pointer, then the camera at +1208 of the
  // owner, whose state word is at +988.
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  st32(kCamera + 988, 8);
  // Message type 5 is swallowed while the camera state is 8. With state 7 the same message reaches
  // the base.
  st8(kMsg, 5);
  // The value returned by call_this is the number of argument bytes the callee removed: four
  // words, 16 bytes.
  EXPECT_EQ(call_this(InteractiveNpc_HandleMessage, kObj, 1u, 2u, 3u, kMsg), 16);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_TRUE(base.calls().empty());
  st32(kCamera + 988, 7);
  EXPECT_EQ(call_this(InteractiveNpc_HandleMessage, kObj, 1u, 2u, 3u, kMsg), 16);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(base.call(0).args[3], kMsg);
  st32(kCamera + 988, 8);
  // Object flag 0x10 lifts the filter, so the message goes to the base even in camera state 8.
  st32(kObj + 1032, 0x10);
  call_this(InteractiveNpc_HandleMessage, kObj, 1u, 2u, 3u, kMsg);
  EXPECT_EQ(base.calls().size(), 2u);

  // No in-game screen has been set yet, and the answer is 0. Once the pointer is set, the answer
  // comes from the screen's own mode check. Only the low byte, al, is compared.
  call_this(InteractiveNpc_IsScreenObjectActive, kObj);
  EXPECT_EQ(c.al(), 0u);
  st32(guest_data::GameStateInGameScreen, 0x573000);
  fake(guest_addr::ScreenObject_IsModeActive, "ModeActive").returns(1);
  call_this(InteractiveNpc_IsScreenObjectActive, kObj);
  EXPECT_EQ(c.al(), 1u);
}

// Follows one marker from creation to dismissal. Its id is kept at object +1388; zero there means
// no marker, and a nonzero id makes later updates move the existing one instead of creating
// another.
TEST_F(NpcLinksTest, MarkerLifecycleAndPlacement) {
  auto& create = fake(guest_addr::CreateLinkedObject41000176, "CreateMarker").returns(0x99);
  auto& dismiss = fake(guest_addr::SetObjectFlag1020ById, "Dismiss");
  std::vector<uint32_t> placed;
  auto& place = fake(guest_addr::SetObjectPositionById, "Place").does([&](GuestContext&, const FakeCall& k) {
    placed = std::vector<uint32_t>(k.args, k.args + 5);
  });
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  put_floats(kScene + 200, {10.0f, 0.0f, 0.0f, 1.0f});
  // Not wanted, none: nothing.
  call_this(InteractiveNpc_UpdateMarker, kObj);
  EXPECT_TRUE(call_log().empty());
  // Wanted, mode 1 without an answer: created, placed 3.75 above.
  st32(kObj + 1032, 0x8);
  st32(kObj + 1044, 1);
  call_this(InteractiveNpc_UpdateMarker, kObj);
  EXPECT_EQ(std::vector<uint32_t>(create.call(0).args, create.call(0).args + 5),
            (std::vector<uint32_t>{0x77, bits(10.0f), 0, 0, bits(1.0f)}));
  EXPECT_EQ(ld32(kObj + 1388), 0x99u);
  // The third query argument depends on the mode: 0x4 for mode 1, 0x40 for mode 2.
  EXPECT_EQ(query.call(0).args[2], 0x4u);
  EXPECT_EQ(placed, (std::vector<uint32_t>{0x99, bits(10.0f), bits(3.75f), 0, bits(1.0f)}));
  // Mode 2 without an answer: the hover driven by the frame counter.
  stf32(guest_data::Float_311510, 0.5f);
  stf32(guest_data::FloatOneAndHalf, 1.5f);
  stf32(guest_data::Float_30EAAC, 2.5f);
  // The hover angle is the frame counter times Float_311510, here 2 × 0.5 = 1.0 radian. Sine moves
  // x and cosine moves z with radius 1.5; the height is 2.5 plus half the cosine.
  st32(guest_data::FrameCounter, 2);
  st32(kObj + 1044, 2);
  call_this(InteractiveNpc_UpdateMarker, kObj);
  EXPECT_EQ(query.call(1).args[2], 0x40u);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(placed[1]), 10.0f + 1.5f * std::sin(1.0f));
  EXPECT_FLOAT_EQ(std::bit_cast<float>(placed[2]), 2.5f + 0.5f * std::cos(1.0f));
  EXPECT_FLOAT_EQ(std::bit_cast<float>(placed[3]), 1.5f * std::cos(1.0f));
  // Mode 2 with an answer: on the answered point.
  query.returns(1).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[1], 11.0f);
    stf32(k.args[1] + 4, 4.0f);
    stf32(k.args[1] + 8, 1.0f);
    stf32(k.args[1] + 12, 1.0f);
  });
  call_this(InteractiveNpc_UpdateMarker, kObj);
  EXPECT_EQ(placed, (std::vector<uint32_t>{0x99, bits(11.0f), bits(4.0f), bits(1.0f), bits(1.0f)}));
  // Interaction off: dismissed.
  st32(kObj + 1032, 0x40008);
  call_this(InteractiveNpc_UpdateMarker, kObj);
  EXPECT_EQ(dismiss.call(0).args[0], 0x99u);
  EXPECT_EQ(ld32(kObj + 1388), 0u);
  EXPECT_EQ(create.calls().size(), 1u);
  EXPECT_EQ(place.calls().size(), 3u);
}

// Guards the precision of the hover placement. The angle must reach sine and cosine unrounded to a
// float, while the offsets must pass through a float store before being added.
TEST_F(NpcLinksTest, HoverAngleStaysOnTheX87StackIntoItsSineAndCosine) {
  // t = frames × K is not stored before FSIN and FCOS; the offsets are stored, then added to the
  // position. Expected bits from exact fractions, each x87 step rounded to 53 or 24 bits, sine and
  // cosine of the C library (t below pi/4), the stores to floats.
  fake(guest_addr::SetObjectFlag1020ById, "Dismiss");
  std::vector<uint32_t> placed;
  fake(guest_addr::SetObjectPositionById, "Place").does([&](GuestContext&, const FakeCall& k) {
    placed = std::vector<uint32_t>(k.args, k.args + 5);
  });
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  st32(kObj + 1032, 0x8);
  st32(kObj + 1044, 2);
  // Starting with a marker id skips creation, which has no fake in this test.
  st32(kObj + 1388, 0x99);
  put_floats(kScene + 200, {-0x1.04d772p-1f, -0x1.26e5bap+2f, 0x1.36d8dcp+2f, 1.0f});
  stf32(guest_data::Float_311510, 0x1.02d45ep-17f);
  stf32(guest_data::FloatOneAndHalf, 1.5f);
  stf32(guest_data::Float_30EAAC, 0x1.7af77ap+0f);
  // 78159 frames times the tiny step give an angle of about 0.603, below pi/4.
  st32(guest_data::FrameCounter, 78159);
  struct Case {
    uint16_t cw;
    uint32_t x, y, z;
  };
  // Of the three coordinates only y tells the two precisions apart, by one unit in its last bit.
  for (const Case& k : {Case{0x037F, 0x3EAEA360, 0xC02DCC22, 0x40C2F603}, Case{0x007F, 0x3EAEA360, 0xC02DCC23, 0x40C2F603}}) {
    c.g_fpu_cw = k.cw;
    call_this(InteractiveNpc_UpdateMarker, kObj);
    EXPECT_EQ(placed, (std::vector<uint32_t>{0x99, k.x, k.y, k.z, bits(1.0f)})) << std::hex << k.cw;
  }
}

// With flag 0x4000 the marker goes to the companion whose id is at +1392. If the lookup fails it
// falls back to 2.0 above the object's own position.
TEST_F(NpcLinksTest, MarkerOnTheCompanion) {
  fake(guest_addr::CreateLinkedObject41000176, "CreateMarker").returns(0x99);
  std::vector<uint32_t> placed;
  fake(guest_addr::SetObjectPositionById, "Place").does([&](GuestContext&, const FakeCall& k) {
    placed = std::vector<uint32_t>(k.args, k.args + 5);
  });
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  auto& point = fake(guest_addr::NpcCompanionDisplay_GetMarkerPoint, "MarkerPoint").pops(4).does(
      [](GuestContext& g, const FakeCall& k) {
        stf32(k.args[0], 1.0f);
        stf32(k.args[0] + 4, 2.0f);
        stf32(k.args[0] + 8, 3.0f);
        // The companion's point is given a w of 0 on purpose: the placement below must still
        // receive 1.0.
        stf32(k.args[0] + 12, 0.0f);
        g.g_eax = k.args[0];
      });
  st32(kObj + 1032, 0x4008);
  st32(kObj + 1392, 0x55);
  call_this(InteractiveNpc_UpdateMarker, kObj);
  EXPECT_EQ(find.call(0).args[0], 0x55u);
  EXPECT_EQ(placed, (std::vector<uint32_t>{0x99, 0, bits(2.0f), 0, bits(1.0f)}));
  find.returns(0x5A0000);
  call_this(InteractiveNpc_UpdateMarker, kObj);
  EXPECT_EQ(point.call(0).ecx, 0x5A0000u);
  EXPECT_EQ(placed, (std::vector<uint32_t>{0x99, bits(1.0f), bits(2.0f), bits(3.0f), bits(1.0f)}));
}

// Extends the base fixture with the callees used when an object is built from its resource record.
// The three pointers let tests inspect the model, controller and animation calls.
class NpcSetupTest : public NpcLinksTest {
 protected:
  void SetUp() override {
    NpcLinksTest::SetUp();
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "AttachModel").pops(20).returns(0x5B0000);
    fake(guest_addr::AnimatedModel_SetChannelPruning, "Slot").pops(12);
    fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    fake(guest_addr::RegisteredObject_SetFlagBit, "FlagBit").pops(4);
    fake(guest_addr::GameObject_SetControllerValue120, "Value120").pops(4);
    params_ = &fake(guest_addr::GameObject_SetControllerParams, "Params").pops(16);
    play_ = &fake(guest_addr::InteractiveNpc_PlayAnimation, "Play").pops(8).returns(1);
    fake(0x600000, "Slot37").pops(8);
    fake(0x601000, "Slot83").pops(4);
    // Virtual calls go through the table at kVt with four bytes per slot, so slot n is planted at
    // kVt + 4 * n.
    st32(kVt + 4 * 37, 0x600000);
    st32(kVt + 4 * 83, 0x601000);
  }
  FakeGuestFunction *attach_ = nullptr, *params_ = nullptr, *play_ = nullptr;
};

TEST_F(NpcSetupTest, InitFromRecordAnimatedModel) {
  // The record starts at node +36 with a flag word, then two resource ids. The top byte of the
  // last id picks the mode: 0x03 gives mode 2, 0x02 gives mode 1 and 0x05 gives mode 0.
  put_words(kNode + 36, {0x5, 0x01000063, 0x03000001});
  st32(kNode + 64, 0x0B000000);
  stf32(kScene + 204, 1.0f);
  EXPECT_EQ(call_this(InteractiveNpc_InitFromRecord, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1020), 0x01000063u);
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  EXPECT_EQ(ld32(kObj + 1032), 0x20001u);
  EXPECT_EQ(ld32(kObj + 1044), 2u);
  // Initialization raises the scene height by 2.0, from 1.0 to 3.0.
  EXPECT_FLOAT_EQ(ldf32(kScene + 204), 3.0f);
  EXPECT_EQ(std::vector<uint32_t>(attach_->call(0).args, attach_->call(0).args + 5),
            (std::vector<uint32_t>{0x0300002Eu, 0x01000063u, 1, 0, 1}));
  EXPECT_EQ(std::vector<uint32_t>(params_->call(0).args, params_->call(0).args + 4),
            (std::vector<uint32_t>{bits(1.4f), bits(1.4f), bits(1.2f), bits(1.0f)}));
  EXPECT_EQ(play_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(play_->call(0).args[1], 0u);
  // The id 0x0B000000 at node +64 creates no area reference, whereas 0x0C000001 in the next test
  // does.
  EXPECT_EQ(ld32(kObj + 1412), 0u);
}

TEST_F(NpcSetupTest, InitFromRecordOtherModesAndCompanion) {
  // Class 0x05: no model, the idle still recorded through the animation call.
  put_words(kNode + 36, {0x8, 0x01000010, 0x05000001});
  st32(kNode + 64, 0x0C000001);
  auto& area = fake(guest_addr::AssetRefB_Create, "AreaRef").pops(8).returns(0x5C0000);
  call_this(InteractiveNpc_InitFromRecord, kObj);
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  EXPECT_TRUE(attach_->calls().empty());
  EXPECT_EQ(area.call(0).args[0], 0x0C000001u);
  EXPECT_EQ(area.call(0).args[1], 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1412), 0x5C0000u);
  EXPECT_EQ(play_->calls().size(), 1u);
  // Class 0x02 with a companion: the static model and the companion spawned.
  constexpr uint32_t kType = 0x5D0000, kData = 0x5D1000;
  fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRecord").returns(kType);
  // The companion's type value takes two steps: the type record's +36 points to data whose +4
  // holds 0x4444. It is passed to the spawn with the object and the word at node +52.
  st32(kType + 36, kData);
  st32(kData + 4, 0x4444);
  st32(kNode + 52, 0x5555);
  auto& spawn = fake(guest_addr::NpcCompanionDisplay_Spawn, "Spawn").returns(0x66);
  put_words(kNode + 36, {0x2, 0x01000010, 0x02000001});
  st8(kScene + 16, 0x3);
  // The flag word is cleared because the first initialization has already written to it.
  st32(kObj + 1032, 0);
  call_this(InteractiveNpc_InitFromRecord, kObj);
  EXPECT_EQ(ld32(kObj + 1044), 1u);
  EXPECT_EQ(std::vector<uint32_t>(attach_->call(0).args, attach_->call(0).args + 5),
            (std::vector<uint32_t>{0x02000001u, 0x01000010u, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint32_t>(spawn.call(0).args, spawn.call(0).args + 3), (std::vector<uint32_t>{kObj, 0x4444, 0x5555}));
  EXPECT_EQ(ld32(kObj + 1392), 0x66u);
  // Bit 0 of the scene's byte at +16 is cleared and its neighbour kept: 0x3 becomes 0x2.
  EXPECT_EQ(ld8(kScene + 16), 0x2u);
  // Without a resource node: -1.
  st32(kObj + 16, 0);
  call_this(InteractiveNpc_InitFromRecord, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// Setup runs first, then Release on the same object, whose resource node is null by then, so
// Release must work without one.
TEST_F(NpcSetupTest, SetupAndRelease) {
  auto& group = fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
  auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
  auto& ctx = fake(guest_addr::GameObject_CreateScriptContext, "Context");
  auto& shrink = fake(guest_addr::GameObject_ShrinkScale, "Shrink");
  auto& s114 = fake(0x602000, "Slot114").pops(4);
  st32(kVt + 4 * 114, 0x602000);
  put_words(kNode + 36, {0x5, 0x01000010, 0x03000001});
  EXPECT_EQ(call_this(InteractiveNpc_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(group.call(0).args[1], 1u);
  EXPECT_EQ(flags.call(0).args[0], 1u);
  EXPECT_EQ(std::vector<uint32_t>(ensure.call(0).args, ensure.call(0).args + 4),
            (std::vector<uint32_t>{4, 0, 0x0200005Fu, 0x0100000Du}));
  EXPECT_EQ(s114.call(0).args[0], 0u);
  EXPECT_EQ(ctx.calls().size(), 1u);
  EXPECT_EQ(shrink.calls().size(), 1u);
  st32(kObj + 16, 0);
  call_this(InteractiveNpc_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);

  // Release.
  auto& counter = fake(guest_addr::GameObject_DeleteScreenCounter, "DeleteCounter");
  auto& dismiss = fake(guest_addr::SetObjectFlag1020ById, "Dismiss");
  fake(0x603000, "Slot117");
  st32(kVt + 4 * 117, 0x603000);
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0x5E0000);
  auto& retire = fake(guest_addr::NpcCompanionDisplay_Retire, "Retire");
  auto& del = fake(0x604000, "AreaDelete").pops(4);
  // The area reference gets a table of its own whose first slot is the delete function. Release
  // calls that slot with the argument 1.
  st32(0x5F0000, 0x5F1000);
  st32(0x5F1000, 0x604000);
  st32(kObj + 1388, 0x99);
  st32(kObj + 1392, 0x66);
  st32(kObj + 1412, 0x5F0000);
  // Dropping the calls logged by Setup lets the next check compare the complete order of Release.
  clear_calls();
  call_this(InteractiveNpc_Release, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DeleteCounter", "Dismiss", "Slot117", "Find", "Retire", "AreaDelete"}));
  EXPECT_EQ(retire.call(0).ecx, 0x5E0000u);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1388), 0u);
  // The marker id and the area pointer are zeroed, but the companion id stays in place after the
  // companion is retired.
  EXPECT_EQ(ld32(kObj + 1392), 0x66u);
  EXPECT_EQ(ld32(kObj + 1412), 0u);
  EXPECT_EQ(counter.calls().size(), 1u);
  EXPECT_EQ(dismiss.call(0).args[0], 0x99u);
}

// Attaches an item, tries a second one, then detaches. The held item's pointer at +1404 marks the
// slot as taken; +1400 keeps the value of +1048 until the detach puts it back.
TEST_F(NpcSetupTest, HeldItemAttachAndDetach) {
  constexpr uint32_t kDesc = 0x570000, kDef = 0x571000, kA = 0x572000, kItem = 0x573000, kEntry = 0x574000,
                     kOther = 0x575000;
  st32(kDef + 36, 0x5800);
  st32(kA + 36, 0x5900);
  // The descriptor holds two pairs from +4: key A with its value, then key B with its value. Here
  // A's value and B's key are both -1 to reach the fallbacks.
  put_words(kDesc + 4, {0x01000001, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x22});
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(kA);
  fake(guest_addr::NewObject396, "New").returns(kItem);
  std::vector<uint32_t> pairs;
  auto& bind = fake(guest_addr::AnimatedModel_Bind, "Bind").pops(8).returns(1).does([&](GuestContext&, const FakeCall& k) {
    pairs = {ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[1]), ld32(k.args[1] + 4)};
  });
  fake(guest_addr::ModelItem_GetEntryFirstItem, "Entry").pops(4).returns(kEntry);
  auto& keys = fake(guest_addr::BlendTrack_LoadKeys, "Keys").pops(8);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  st32(kEntry + 32, 0x7);
  st32(kObj + 1048, 0x09000029);
  EXPECT_EQ(call_this(InteractiveNpc_AttachHeldItem, kObj, kDef, kDesc), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(find.calls().size(), 1u);  // key B is -1: the default record stands in
  // The first pair is B's: the default record with 0x22. Because A's value is -1, the second pair
  // repeats the first, and the record found for key A goes unused.
  EXPECT_EQ(pairs, (std::vector<uint32_t>{kDef, 0x22, kDef, 0x22}));
  EXPECT_EQ(bind.call(0).ecx, kItem);
  // Bit 0 is cleared and 0x10100 is set: 0x7 becomes 0x6, then 0x10106.
  EXPECT_EQ(ld32(kEntry + 32), 0x10106u);
  EXPECT_EQ(keys.call(0).args[0], 0x5800u);
  EXPECT_EQ(keys.call(0).args[1], kDesc);
  EXPECT_EQ(ld8(kItem + 124), 19u);
  EXPECT_EQ(attach.call(0).args[0], kItem);
  EXPECT_EQ(ld32(kItem + 12), kScene);
  EXPECT_EQ(ld32(kObj + 1404), kItem);
  EXPECT_EQ(ld32(kObj + 1400), 0x09000029u);
  EXPECT_EQ(ld32(kObj + 1048), 0x0A55FACEu);
  // A second one is refused.
  EXPECT_EQ(call_this(InteractiveNpc_AttachHeldItem, kObj, kDef, kDesc), 8);
  EXPECT_EQ(c.al(), 0u);
  // Detach: the held item hidden and destroyed, the others displayed again.
  auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "Destroy").pops(4);
  // The attachment list links to the address four bytes into each item, and the next link is at
  // item +8. The chain is therefore kOther, kItem, end.
  st32(kScene + 316, kOther + 4);
  st32(kOther + 8, kItem + 4);
  st32(kItem + 8, 0);
  st16(kOther + 16, 0x100);
  st8(kOther + 126, 1);
  st8(kItem + 16, 1);
  call_this(InteractiveNpc_DetachHeldItem, kObj);
  // Bit 0 of the word at +16 is the display bit. It is set on the other attachment and cleared on
  // the held item before that one is destroyed.
  EXPECT_EQ(ld16(kOther + 16), 0x101u);
  EXPECT_EQ(ld8(kOther + 126), 0u);
  EXPECT_EQ(ld8(kItem + 16), 0u);
  EXPECT_EQ(destroy.call(0).args[0], kItem);
  EXPECT_EQ(ld32(kObj + 1404), 0u);
  EXPECT_EQ(ld32(kObj + 1048), 0x09000029u);
}

// Covers two failures of the attach, each returning 0. When neither lookup finds a record, no item
// is allocated at all.
TEST_F(NpcSetupTest, HeldItemFailures) {
  constexpr uint32_t kDesc = 0x570000, kDef = 0x571000, kA = 0x572000, kItem = 0x573000;
  put_words(kDesc + 4, {0x01000001, 0x11, 0x01000002, 0x22});
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0);
  auto& made = fake(guest_addr::NewObject396, "New").returns(kItem);
  call_this(InteractiveNpc_AttachHeldItem, kObj, kDef, kDesc);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(made.calls().empty());
  EXPECT_EQ(find.calls().size(), 2u);
  // A failed binding deletes the item; the object is unchanged.
  find.returns(kA);
  st32(kA + 36, 0x5900);
  std::vector<uint32_t> pairs;
  fake(guest_addr::AnimatedModel_Bind, "Bind").pops(8).returns(0).does([&](GuestContext&, const FakeCall& k) {
    pairs = {ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[1]), ld32(k.args[1] + 4)};
  });
  auto& del = fake(0x605000, "ItemDelete").pops(4);
  // The faked allocation runs no constructor, so the item's table must be planted by hand for the
  // delete call to find its first slot.
  st32(kItem, 0x576000);
  st32(0x576000, 0x605000);
  st32(kObj + 1048, 0x09000002);
  call_this(InteractiveNpc_AttachHeldItem, kObj, kDef, kDesc);
  EXPECT_EQ(c.al(), 0u);
  // Both lookups return the same record, so the values show the order: B's 0x22 goes into the
  // first argument and A's 0x11 into the second.
  EXPECT_EQ(pairs, (std::vector<uint32_t>{kA, 0x22, kA, 0x11}));
  EXPECT_EQ(del.call(0).ecx, kItem);
  EXPECT_EQ(ld32(kObj + 1404), 0u);
  EXPECT_EQ(ld32(kObj + 1048), 0x09000002u);
}

// The base handler not there: the four argument words are still removed.
TEST_F(NpcLinksTest, AnUnresolvedBaseHandlerStillRemovesTheArguments) {
  constexpr uint32_t kMsg = 0x572000;
  map(guest_addr::RegisteredObject_HandleAttachmentRecord, nullptr);
  // The caller relies on the callee to remove the arguments, so a return that left them in place
  // would shift its stack by 16 bytes.
  EXPECT_EQ(call_this(InteractiveNpc_HandleMessage, kObj, 1u, 2u, 3u, kMsg), 16);
}

}  // namespace interactive_npc_links_test

