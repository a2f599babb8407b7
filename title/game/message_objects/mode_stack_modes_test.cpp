/*
 * Runs the handlers that enter the modes of a mode-stack object against objects laid out by hand
 * in guest memory, with the functions they call replaced by fakes. The fixture builds the object,
 * the active character and the pointers the handlers follow. A test then seeds the fields, calls
 * the handler, and compares the result register, the fields written, and the arguments or order of
 * the faked calls. The value of call_this itself is the number of argument bytes the handler pops,
 * which is 4 here.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace mode_stack_modes_test {

using Log = std::vector<std::string>;

// The blocks lie at least 0x1000 bytes apart, so field writes such as kSelf + 1624 cannot run into
// a neighbour.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterVtable = 0x531000;
constexpr uint32_t kHud = 0x532000;
constexpr uint32_t kOwner = 0x533000;

class ModeStackModesTest : public GuestTest {
 protected:
  // A handler that follows the scene, the character, the HUD pointer or the camera owner finds a
  // real address here, so a test only has to seed the fields it cares about.
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(guest_data::ActiveCharacter, kCharacter);
    put_object(kCharacter, kCharacterVtable);
    st32(guest_data::GameStateInGameScreen, kHud);
    st32(guest_data::CameraOwnerPtr, kOwner);
    put_floats(guest_data::GameClock, {7.0f});
    // The check sits inside the fake because it concerns order: once the handler has returned,
    // +588 would read zero whichever store came first.
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4).does([](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(ld32(k.ecx + 588), 0u);  // cleared before the request
    });
    // Virtual calls go through these slots, at byte offsets 472 and 504. The target 0x600000 gets
    // its fake in the hand-over test, which needs to vary its answer.
    st32(kVtable + 4 * 118, 0x600000);
    st32(kCharacterVtable + 4 * 126, 0x601000);
    fake(0x601000, "CharEnter").pops(4);
  }
  FakeGuestFunction* anim_ = nullptr;
  // A timer is a pair of floats: the seconds remaining, then the clock at which it was stamped.
  // The fixture sets the clock to 7, so a 7 in the second half shows that the handler started the
  // timer itself.
  void expect_timer(uint32_t at, float seconds) {
    EXPECT_EQ(ldf32(kSelf + at), seconds);
    EXPECT_EQ(ldf32(kSelf + at + 4), 7.0f);
  }
};

TEST_F(ModeStackModesTest, StartHandlersRequestTheirAnimationAndTimers) {
  put_floats(guest_data::ModeStackObject_PathTable, {3.0f, 4.0f});
  st32(kSelf + 588, 9);
  for (uint32_t resumed : {0u, 1u}) {
    // The nines and the 5 below mark untouched memory: a resumed entry must leave them, while a
    // fresh one replaces them with the path's first point (3, 4, 0) and a zero.
    put_floats(kSelf + 1348, {9, 9, 9, 9, 9, 9});
    st32(kSelf + 1372, 5);
    // Only the low byte of the argument counts as the resumed flag. With resumed = 0 the handler
    // receives 0x100 and must still treat the entry as fresh.
    EXPECT_EQ(call_this(ModeStackObject_EnterMode1E9, kSelf, resumed | 0x100), 4);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(anim_->calls().back().args[0], 0x090001E9u);
    EXPECT_EQ(ld8(kSelf + 1621), 1u);
    EXPECT_EQ(ld32(kSelf + 1372), resumed ? 5u : 0u);
    EXPECT_EQ(ldf32(kSelf + 1348), resumed ? 9.0f : 3.0f);
    EXPECT_EQ(ldf32(kSelf + 1352), resumed ? 9.0f : 4.0f);
    EXPECT_EQ(ldf32(kSelf + 1356), resumed ? 9.0f : 0.0f);
  }
  // Mode 1E3 restarts its 100 second timer on both kinds of entry, but the 5 second one at +1388
  // and the word at +1412 are set up on a fresh entry alone. The zeros written first make a
  // skipped timer read 0.
  for (uint32_t resumed : {0u, 1u}) {
    put_words(kSelf + 1388, {0, 0});
    st32(kSelf + 1412, 6);
    EXPECT_EQ(call_this(ModeStackObject_EnterMode1E3, kSelf, resumed), 4);
    expect_timer(1404, 100.0f);
    EXPECT_EQ(ldf32(kSelf + 1388), resumed ? 0.0f : 5.0f);
    EXPECT_EQ(ld32(kSelf + 1412), resumed ? 6u : 0u);
  }
  EXPECT_EQ(call_this(ModeStackObject_EnterMode1E8, kSelf, 0u), 4);
  EXPECT_EQ(ld32(kSelf + 1292), 2u);
  EXPECT_EQ(ld8(kSelf + 1621), 0u);
  expect_timer(1388, 5.0f);
  EXPECT_EQ(call_this(ModeStackObject_EnterMode1E2, kSelf, 0u), 4);
  expect_timer(1388, 10.0f);
  EXPECT_EQ(call_this(ModeStackObject_EnterMode18B, kSelf, 1u), 4);
  EXPECT_EQ(anim_->calls().back().args[0], 0x0900018Bu);
  expect_timer(1396, 0.25f);
  // The flags start at 1 and must end at 9, so bit 8 is added and the existing bit stays.
  // ModeStackObject_StepMovement takes the same bit away when its stop animation ends.
  st32(kOwner + 116, 1);
  st8(kSelf + 1620, 1);
  EXPECT_EQ(call_this(ModeStackObject_EnterMode1E5, kSelf, 1u), 4);
  EXPECT_EQ(ld32(kOwner + 116), 9u);
  // +1464 is the target towards which StepMovement eases the value at +1460 on each step.
  EXPECT_EQ(ldf32(kSelf + 1464), 0.75f);
  EXPECT_EQ(ld8(kSelf + 1620), 0u);
  expect_timer(1388, 5.0f);
}

TEST_F(ModeStackModesTest, Mode203ResumedAfterNineSpawnsGoesToTheChain) {
  // Mode 203 may set +588 itself before its request: a fake that does not check it.
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  // Resuming with nine spawns requests animation 18B and leaves 0x16000004, the animation-ended
  // event, in +588. Resuming with eight plays 203 again and keeps the count, while a fresh entry
  // plays 203 and resets the count from nine to zero.
  struct Case { uint32_t resumed, spawns; uint32_t animation; uint32_t event; uint32_t spawns_after; };
  for (const Case& k : {Case{1, 9, 0x0900018B, 0x16000004, 9}, Case{1, 8, 0x09000203, 0, 8}, Case{0, 9, 0x09000203, 0, 0}}) {
    st32(kSelf + 1624, k.spawns);
    st32(kSelf + 588, 5);
    stf32(kSelf + 1296, 45.0f);
    st32(kSelf + 1404, 0);
    EXPECT_EQ(call_this(ModeStackObject_EnterMode203, kSelf, k.resumed), 4);
    EXPECT_EQ(anim.calls().back().args[0], k.animation);
    EXPECT_EQ(ld32(kSelf + 588), k.event);
    EXPECT_EQ(ld32(kSelf + 1624), k.spawns_after);
    EXPECT_EQ(ld32(kSelf + 1292), 1u);
    EXPECT_EQ(ldf32(kSelf + 1296), 0.0f);
    // A non-zero event marks the chained case, in which the timer at +1404 keeps its seeded 0; the
    // two cases that play 203 set it to one second.
    EXPECT_EQ(ldf32(kSelf + 1404), k.event ? 0.0f : 1.0f);
  }
}

TEST_F(ModeStackModesTest, SpawnHandlersWatchTheNewObject) {
  // This function is called cdecl, so the fake pops nothing.
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObjectPosition, "Spawn").returns(0x540000);
  EXPECT_EQ(call_this(ModeStackObject_EnterSpawn21A, kSelf, 0u), 4);
  EXPECT_EQ((std::vector<uint32_t>(spawn.call(0).args, spawn.call(0).args + 4)),
            (std::vector<uint32_t>{0x01000167, 0x0400021A, kScene, 0}));
  EXPECT_EQ(ld32(kSelf + 1424), 0x540000u);
  // +1436 holds the companion event last seen and +1440 the one pending. The watch steps look for
  // a change from the last one seen, so 0xFFFFFFFF lets even event 0 count as new.
  EXPECT_EQ(ld32(kSelf + 1436), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 1440), 0xFFFFFFFFu);
  // Phase 2 spawns and replaces the watched object. Phase 3 spawns nothing and the 7 stays in
  // +1424, yet the last event seen is reset in both.
  for (uint32_t phase : {2u, 3u}) {
    spawn.clear();
    st32(kSelf + 1028, phase);
    st32(kSelf + 1424, 7);
    st32(kSelf + 1436, 0);
    EXPECT_EQ(call_this(ModeStackObject_EnterSpawn219, kSelf, 0u), 4);
    EXPECT_EQ(spawn.count(), phase < 3 ? 1u : 0u);
    EXPECT_EQ(ld32(kSelf + 1424), phase < 3 ? 0x540000u : 7u);
    EXPECT_EQ(ld32(kSelf + 1436), 0xFFFFFFFFu);
  }
}

TEST_F(ModeStackModesTest, HandOversStartTheSequenceOrRefuse) {
  auto& hud = fake(guest_addr::ScreenObject_SetByte585Word616, "Hud").pops(8);
  auto& set_mode = fake(guest_addr::ModeStackObject_SetMode, "SetMode").pops(8);
  for (bool second : {false, true}) {
    // The answer is read from the low byte alone, so 0x100 is a refusal although the whole
    // register is non-zero.
    for (uint32_t answer : {0x100u, 1u}) {
      clear_calls();
      auto& seq = fake(0x600000, "Sequence").pops(16).returns(answer);
      EXPECT_EQ(call_this(second ? ModeStackObject_EnterHandOver195 : ModeStackObject_EnterHandOver150, kSelf, 0u), 4);
      EXPECT_EQ((std::vector<uint32_t>(seq.call(0).args, seq.call(0).args + 4)),
                (std::vector<uint32_t>{0x0100012D, second ? 0x04000195u : 0x04000150u, second ? 1u : 0u, 1}));
      if (answer == 1) {
        EXPECT_EQ(c.g_eax, 2u);
        // The order is part of the contract: the sequence has to accept before the HUD, the
        // character and the mode are touched. After a refusal the log ends at the sequence call
        // and EAX is -1.
        EXPECT_EQ(call_log(), (Log{"Sequence", "Hud", "CharEnter", "SetMode"}));
        EXPECT_EQ(set_mode.calls().back().args[0], 19u);
        EXPECT_EQ(set_mode.calls().back().args[1], 1u);
        EXPECT_EQ(hud.calls().back().args[0], 0u);
      } else {
        EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
        EXPECT_EQ(call_log(), (Log{"Sequence"}));
      }
    }
  }
}

// SetMode is left real here, so the mode field, the stack count and the handlers in the mode table
// are exercised together.
TEST_F(ModeStackModesTest, HandOverSwitchesToMode19WithAPush) {
  fake(guest_addr::ScreenObject_SetByte585Word616, "Hud").pops(8);
  // A table entry takes 12 bytes, with the enter handler in its first word and the leave handler
  // in its third.
  st32(guest_data::ModeStackObject_ModeTable + 12 * 5 + 8, 0x602000);
  st32(guest_data::ModeStackObject_ModeTable + 12 * 19, 0x603000);
  auto& enter = fake(0x603000, "Enter19").pops(4).returns(0x77);
  // The leave handler's answer decides the switch. 0 pushes, so the count becomes 1 and mode 19 is
  // entered fresh; -1 stays in mode 5; 1 stays too unless the byte at +1320 is set, in which case
  // 19 is entered as resumed; 4 switches without pushing.
  struct Case { int32_t leave; uint8_t pop; uint32_t mode_after; uint32_t count_after; size_t enters; uint32_t resumed; };
  for (const Case& k : {Case{0, 0, 19, 1, 1, 0}, Case{-1, 0, 5, 0, 0, 0}, Case{1, 0, 5, 0, 0, 0}, Case{1, 1, 19, 0, 1, 1},
                        Case{4, 0, 19, 0, 1, 0}}) {
    enter.clear();
    fake(0x602000, "Leave5").returns(static_cast<uint32_t>(k.leave));
    st32(kSelf + 1300, 5);
    st32(kSelf + 1316, 0);
    st8(kSelf + 1320, k.pop);
    EXPECT_EQ(call_this(ModeStackObject_EnterHandOver, kSelf, 0u), 4);
    // The enter handler's 0x77 is not passed on: the hand-over answers 2 whether or not the switch
    // took place.
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kSelf + 1300), k.mode_after) << k.leave;
    EXPECT_EQ(ld32(kSelf + 1316), k.count_after);
    EXPECT_EQ(enter.count(), k.enters);
    if (k.enters != 0) {
      EXPECT_EQ(enter.call(0).args[0], k.resumed);
    }
  }
}

TEST_F(ModeStackModesTest, CycleCountsPreparesAndChoosesTheMode) {
  constexpr uint32_t kSet = 0x540000, kSetVtable = 0x541000, kDesc = 0x542000;
  put_object(kSet, kSetVtable);
  st32(kSetVtable, 0x604000);
  fake(0x604000, "Descriptor").returns(kDesc);
  // The class check calls slot 0 of the found object's vtable and compares the first word of the
  // descriptor it returns with this address.
  st32(kDesc, guest_data::TypeDescriptor2FFE2C);
  fake(guest_addr::FindSmallObjectByKeys, "Find").pops(8).returns(kSet);
  auto& prepare = fake(guest_addr::KeyedSmallObjectC_PlaceCharacter, "Prepare").pops(12);
  auto& ring = fake(guest_addr::EventObjectBase_SpawnRing, "Ring").pops(8);
  auto& set_mode = fake(guest_addr::ModeStackObject_SetMode, "SetMode").pops(8).returns(0x55);
  auto& create = fake(guest_addr::CreateTypedObject, "Create");
  struct Case { uint32_t phase, cycle; uint32_t cycle_after; uint32_t mode; uint32_t camera; size_t creates; };
  // The cycle count goes up by one but stops at 3: 0 becomes 1, 2 becomes 3, and 3 stays. Phase 3
  // chooses mode 21 and creates nothing, while phases 1 and 2 choose mode 9 and create one object.
  for (const Case& k : {Case{1, 0, 1, 9, 0, 1}, Case{2, 3, 3, 9, 0, 1}, Case{3, 2, 3, 21, 1, 0}}) {
    clear_calls();
    st32(kSelf + 1028, k.phase);
    st32(kSelf + 1048, k.cycle);
    st32(kSelf + 1024, 7);
    EXPECT_EQ(call_this(ModeStackObject_EnterCycle, kSelf, 0u), 4);
    // SetMode's answer is the result, even where Create is called after it, so it has to be kept
    // across that call.
    EXPECT_EQ(c.g_eax, 0x55u);
    EXPECT_EQ(ld32(kSelf + 1048), k.cycle_after);
    EXPECT_EQ(prepare.call(0).ecx, kSet);
    EXPECT_EQ(prepare.call(0).args[0], k.phase);
    EXPECT_EQ(prepare.call(0).args[1], 0u);
    // The ring receives the count as it was before the increase, and its second argument is the
    // same value the preparation got as its third.
    EXPECT_EQ(ring.call(0).args[0], k.cycle);
    EXPECT_EQ(ring.call(0).args[1], prepare.call(0).args[2]);
    EXPECT_EQ(set_mode.call(0).args[0], k.mode);
    EXPECT_EQ(set_mode.call(0).args[1], 1u);
    EXPECT_EQ(ld32(kSelf + 1024), k.camera);
    EXPECT_EQ(create.count(), k.creates);
    if (k.creates != 0) {
      EXPECT_EQ(create.call(0).args[1], 0x0400010Fu);
    }
  }
  // Another class: no preparation, the switch all the same.
  clear_calls();
  // A descriptor that does not match skips both the preparation and the ring, while the mode
  // switch and the creation go ahead.
  st32(kDesc, 0);
  st32(kSelf + 1028, 1);
  EXPECT_EQ(call_this(ModeStackObject_EnterCycle, kSelf, 0u), 4);
  EXPECT_EQ(call_log(), (Log{"Find", "Descriptor", "SetMode", "Create"}));
}

TEST_F(ModeStackModesTest, TransitionEndsTheEncounter) {
  fake(guest_addr::ModeStackObject_ReleaseExtraPackages, "Release");
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  auto& enter = fake(guest_addr::GameState_EnterSmallObject, "Enter").pops(12);
  // Starting from 0x10 shows that the handler sets bit 1 and keeps the bits already there: 0x10
  // becomes 0x11.
  st32(kSelf + 952, 0x10);
  st32(guest_data::OverlayObjectPtr, 0x550000);
  EXPECT_EQ(call_this(ModeStackObject_EnterSmallObjectTransition, kSelf, 0u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"Release", "Flag", "Enter"}));
  EXPECT_EQ(flag.call(0).args[0], 0x44000084u);
  EXPECT_EQ(ld32(kSelf + 952), 0x11u);
  EXPECT_EQ(enter.call(0).ecx, guest_data::GameState);
  EXPECT_EQ((std::vector<uint32_t>(enter.call(0).args, enter.call(0).args + 3)),
            (std::vector<uint32_t>{0x0100015C, 0xFFFFFFFF, 0x550000 + 624}));
  // Without an overlay object the third argument must be a plain 0, not the field offset 624 added
  // to a null pointer.
  st32(guest_data::OverlayObjectPtr, 0);
  EXPECT_EQ(call_this(ModeStackObject_EnterSmallObjectTransition, kSelf, 0u), 4);
  EXPECT_EQ(enter.calls().back().args[2], 0u);
}

}  // namespace mode_stack_modes_test
