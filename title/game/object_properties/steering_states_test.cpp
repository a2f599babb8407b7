/*
 * Drives the steering object's guest functions one at a time on an object laid out in guest
 * memory, with the engine calls they make replaced by recording fakes. The base fixture plants
 * vtable slots and a scene object; a test then writes event, state and speed words, runs a
 * function, and checks memory, the logged call order and the number of argument bytes popped. A
 * derived fixture adds an active character whose fake copies the signalled position. Fields are
 * often filled first with values that differ from the expected ones, so that a missing store shows
 * up.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_properties/steering_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace steering_states_test {

using Log = std::vector<std::string>;
// Objects and vtables get separate guest addresses so that their fields cannot overlap. The
// 0x60xxxx values stand for code and are reached through vtable slots, which is how a test tells
// one virtual call from another.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kOwned = 0x510000;
constexpr uint32_t kOwnedVtable = 0x511000;
constexpr uint32_t kOwnedDtor = 0x600000;
constexpr uint32_t kSlot121 = 0x601000;
constexpr uint32_t kSlot122 = 0x602000;
constexpr uint32_t kSlot32 = 0x603000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharVtable = 0x531000;
constexpr uint32_t kCharSignal = 0x604000;
// Has to equal the event id that the follow-up and exit steps compare against, or their finished
// branches would not run here.
constexpr uint32_t kDone = 0x16000004;

// Base fixture: prepares the object, its three virtual slots and its scene pointer, and fakes the
// three engine calls shared by the state entries and steps. Tests add fakes for the calls that are
// special to them.
class SteeringStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // Vtable entries are 4 bytes wide, so slot 121 lies at +484, slot 122 at +488 and slot 32 at
    // +128.
    st32(kVtable + 4 * 121, kSlot121);
    st32(kVtable + 4 * 122, kSlot122);
    st32(kVtable + 4 * 32, kSlot32);
    st32(kObj + RegisteredObject::kSceneObject, kScene);
    // The number given to pops is the bytes of stack arguments the callee removes, 4 for one word
    // and 8 for two. A wrong number would leave the guest stack pointer off after the call.
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "RequestAnimation").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "SetModelEntryValue").pops(8);
    delta_ = &fake(guest_addr::GameObject_ApplyModelDeltaFull, "ApplyModelDeltaFull").pops(4);
  }
  // The state entry's common calls: the animation, then the speed factor bound to entry 0.
  void expect_entry(uint32_t animation) {
    // Asserts rather than expects, because reading call(0) below needs a recorded call. The count
    // of exactly one also means that earlier entries must have been cleared first.
    ASSERT_EQ(request_->count(), 1u);
    EXPECT_EQ(request_->call(0).ecx, kObj);
    EXPECT_EQ(request_->call(0).args[0], animation);
    ASSERT_EQ(entry_->count(), 1u);
    // The speed field is passed by address, not by value. Its offset is written as a plain number,
    // so moving the field in the layout header makes this check fail.
    EXPECT_EQ(entry_->call(0).args[0], kObj + 1168);
    EXPECT_EQ(entry_->call(0).args[1], 0u);
  }
  FakeGuestFunction* request_ = nullptr;
  FakeGuestFunction* entry_ = nullptr;
  FakeGuestFunction* delta_ = nullptr;
};

// Runs the destructor through its deleting form twice. The first run owns a range record and has
// the free flag set; the second finds the record word already zeroed and the flag clear, so only
// the base destructor is logged.
TEST_F(SteeringStatesTest, DestructorsDeleteTheRangeRecord) {
  put_vtable(kOwnedVtable, {kOwnedDtor});
  put_object(kOwned, kOwnedVtable);
  auto& dtor = fake(kOwnedDtor, "ownedDtor").pops(4);
  uint32_t handler = 0;
  // The unwind record exists only while the destructor runs, so its handler is sampled inside the
  // base destructor's fake: the word at the fs base points to the record, and the handler is at +4
  // in it.
  auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct")
                   .does([&](GuestContext& g, const FakeCall&) { handler = ld32(ld32(g.g_fs_base) + 4); });
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  uint32_t fs0 = ld32(c.g_fs_base);
  st32(kObj + SteeringObject::kRangeRecord, kOwned);
  EXPECT_EQ(call_this(SteeringObject_DeletingDestructor, kObj, 1u), 4);
  EXPECT_EQ(call_log(), (Log{"ownedDtor", "GameObject_Destruct", "MemFree"}));
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::SteeringObject_vtable);
  EXPECT_EQ(dtor.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + SteeringObject::kRangeRecord), 0u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(mem_free.call(0).args[0], kObj);
  EXPECT_EQ(handler, guest_addr::SteeringFamily_Destruct_Unwind);
  // The exception chain head must be back at its earlier value, or later unwinding would walk into
  // a dead stack frame.
  EXPECT_EQ(ld32(c.g_fs_base), fs0);

  clear_calls();
  EXPECT_EQ(call_this(SteeringObject_DeletingDestructor, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (Log{"GameObject_Destruct"}));
}

TEST_F(SteeringStatesTest, EnterFollowUp) {
  st32(kObj + GameObject::kEventId, kDone);
  // Starts from a state other than 0, so that the store of the follow-up state is visible.
  st32(kObj + SteeringObject::kState, 3);
  EXPECT_EQ(call_this(SteeringObject_EnterFollowUp, kObj, 1.5f, 0x12340004u), 8);
  EXPECT_EQ(ldf32(kObj + 1168), 1.5f);
  EXPECT_EQ(ld16(kObj + 1196), 4u);
  EXPECT_EQ(ld16(kObj + 1198), 0u);  // only the 16-bit code is stored
  EXPECT_EQ(ld32(kObj + GameObject::kEventId), 0u);
  EXPECT_EQ(ld32(kObj + SteeringObject::kState), 0u);
  EXPECT_EQ(call_log(), (Log{"RequestAnimation", "SetModelEntryValue"}));
  expect_entry(0x09000159);
}

TEST_F(SteeringStatesTest, FollowUpStep) {
  auto& s121 = fake(kSlot121, "slot121");
  auto& s122 = fake(kSlot122, "slot122");
  // One row is an event and code with the expected calls and the two words left behind. Rows with
  // kDone in the last column show that the step itself leaves the event pending, even when it
  // jumps to a virtual slot.
  const struct {
    uint32_t event;
    uint16_t code;
    Log log;
    uint32_t state_after, event_after;
  } cases[] = {
      {kDone, 2, {"ApplyModelDeltaFull", "RequestAnimation", "SetModelEntryValue"}, 2, 0},
      {kDone, 4, {"ApplyModelDeltaFull", "slot122"}, 0, kDone},
      {kDone, 1, {"ApplyModelDeltaFull", "slot121"}, 0, kDone},
      {kDone, 0, {"ApplyModelDeltaFull"}, 0, kDone},
      {kDone, 3, {"ApplyModelDeltaFull"}, 0, kDone},
      {0x1600002E, 2, {"ApplyModelDeltaFull"}, 0, 0x1600002E},
  };
  for (const auto& k : cases) {
    clear_calls();
    st32(kObj + GameObject::kEventId, k.event);
    st16(kObj + SteeringObject::kFollowUp, k.code);
    st32(kObj + SteeringObject::kState, 0);
    stf32(kObj + SteeringObject::kSpeed, 0.5f);
    EXPECT_EQ(call_this(SteeringObject_FollowUpStep, kObj), 0);
    EXPECT_EQ(call_log(), k.log) << k.code;
    EXPECT_EQ(ld32(kObj + SteeringObject::kState), k.state_after) << k.code;
    EXPECT_EQ(ld32(kObj + GameObject::kEventId), k.event_after) << k.code;
    EXPECT_EQ(delta_->call(0).args[0], 2u);
    // Checked in every round because the jump cases leave through the slot's own return; any
    // leftover word would show as a moved stack pointer.
    EXPECT_EQ(c.g_esp, kStackTop);
    for (auto* slot : {&s121, &s122}) {
      if (slot->count() == 0) continue;
      EXPECT_EQ(slot->call(0).ecx, kObj);
      EXPECT_EQ(slot->call(0).ret, kTestReturn);  // a jump: the slot returns to our caller
    }
  }
  // code 2: the speed factor cleared and state 2's animation
  clear_calls();
  // Repeats the code 2 row on a cleared log, since the table does not look at the speed or at
  // which animation was requested.
  st32(kObj + GameObject::kEventId, kDone);
  st16(kObj + SteeringObject::kFollowUp, 2);
  stf32(kObj + SteeringObject::kSpeed, 0.5f);
  call_this(SteeringObject_FollowUpStep, kObj);
  EXPECT_EQ(ldf32(kObj + SteeringObject::kSpeed), 0.0f);
  expect_entry(0x09000003);
}

TEST_F(SteeringStatesTest, ExitStep) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn").returns(0x540000);
  // Any event other than the finished one must give 2 and spawn nothing; the same object then gets
  // the finished event and gives -1 with a single spawn.
  st32(kObj + GameObject::kEventId, 0x1600001A);
  EXPECT_EQ(call_this(SteeringObject_ExitStep, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"ApplyModelDeltaFull"}));
  st32(kObj + GameObject::kEventId, kDone);
  EXPECT_EQ(call_this(SteeringObject_ExitStep, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  ASSERT_EQ(spawn.count(), 1u);
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(spawn.call(0).args[2], 0u);
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(SteeringStatesTest, EnterState4) {
  st32(kObj + GameObject::kEventId, kDone);
  stf32(kObj + SteeringObject::kSpeed, 3.0f);
  EXPECT_EQ(call_this(SteeringObject_EnterState4, kObj), 0);
  EXPECT_EQ(ld32(kObj + GameObject::kEventId), 0u);
  EXPECT_EQ(ldf32(kObj + SteeringObject::kSpeed), 0.0f);
  EXPECT_EQ(ld32(kObj + SteeringObject::kState), 4u);
  expect_entry(0x09000027);
}

TEST_F(SteeringStatesTest, BeforeExit) {
  // The compare with the exit state 6 is unsigned. The last two rows prove it: 0xFFFFFFFF and
  // 0x80000000 would be negative, and so below 6, in a signed compare, but here they give 0.
  const struct {
    uint32_t state;
    uint8_t al;
  } cases[] = {{0, 1}, {4, 1}, {5, 1}, {6, 0}, {7, 0}, {0xFFFFFFFFu, 0}, {0x80000000u, 0}};
  for (const auto& k : cases) {
    st32(kObj + SteeringObject::kState, k.state);
    EXPECT_EQ(call_this(SteeringObject_BeforeExit, kObj, 9u), 4);
    EXPECT_EQ(c.al(), k.al) << k.state;  // AL alone is the answer
  }
}

TEST_F(SteeringStatesTest, EnterState1DrawsTheSpeedFromTheSharedSeed) {
  st32(guest_data::RandomSeed, 12345);
  // Written as bits: the exponent field is 96, and 96 - 127 = -31. The scale turns a 31-bit draw
  // into a fraction of one.
  st32(guest_data::RandomFloatScale, 0x30000000u);  // 2^-31
  st32(kObj + GameObject::kEventId, kDone);
  EXPECT_EQ(call_this(SteeringObject_EnterState1, kObj), 0);
  // The product wraps modulo 2^32, which gives seed 87628868. Shifted right once that is 43814434,
  // and times 2^-31 the speed comes to about 0.0204.
  uint32_t seed = 12345u * 1664525u + 1013904223u;
  EXPECT_EQ(ld32(guest_data::RandomSeed), seed);
  EXPECT_EQ(ldf32(kObj + SteeringObject::kSpeed),
            static_cast<float>(std::ldexp(static_cast<double>(seed >> 1), -31)));
  EXPECT_EQ(ld32(kObj + GameObject::kEventId), 0u);
  EXPECT_EQ(ld32(kObj + SteeringObject::kState), 1u);
  expect_entry(0x09000002);
}

TEST_F(SteeringStatesTest, EnterExitLeavesGroupZero) {
  auto& clear = fake(guest_addr::SceneObject_ClearGroupBits, "ClearGroupBits").pops(8);
  // Mask 0x3 has bit 0 set and is cleared; 0x2 lacks the bit and is left alone; a null scene skips
  // both the mask read and the call. The state, event, speed and animation must come out the same
  // in all three rows.
  const struct {
    uint32_t scene, mask;
    bool cleared;
  } cases[] = {{kScene, 0x3, true}, {kScene, 0x2, false}, {0, 0, false}};
  for (const auto& k : cases) {
    clear_calls();
    // expect_entry wants exactly one recorded call, so the counts must start from zero in every
    // round.
    request_->clear();
    entry_->clear();
    st32(kObj + RegisteredObject::kSceneObject, k.scene);
    st32(kScene + SceneObject::kGroupMask, k.mask);
    st32(kObj + GameObject::kEventId, kDone);
    stf32(kObj + SteeringObject::kSpeed, 2.0f);
    EXPECT_EQ(call_this(SteeringObject_Exit, kObj, 77u), 4);
    EXPECT_EQ(c.g_eax, 1u);
    ASSERT_EQ(clear.count(), k.cleared ? 1u : 0u);
    if (k.cleared) {
      EXPECT_EQ(clear.call(0).ecx, kScene);
      EXPECT_EQ(clear.call(0).args[0], guest_data::AssetManager);
      EXPECT_EQ(clear.call(0).args[1], 1u);
    }
    EXPECT_EQ(ld32(kObj + SteeringObject::kState), 6u);
    EXPECT_EQ(ld32(kObj + GameObject::kEventId), 0u);
    EXPECT_EQ(ldf32(kObj + SteeringObject::kSpeed), 0.0f);
    expect_entry(0x09000054);
  }
}

// Adds what the state 4 signal needs: slot 32 with a recognisable result, an active character with
// its own vtable, and a scene position of four different floats so that swapped components would
// be noticed.
class SteeringSignalTest : public SteeringStatesTest {
 protected:
  void SetUp() override {
    SteeringStatesTest::SetUp();
    slot32_ = &fake(kSlot32, "slot32").pops(4).returns(0x77);
    // The record is a stack local that is released before the function returns, so the position
    // has to be copied out during the call. The 20 bytes popped are five argument words, the
    // fourth being the record's address.
    signal_ = &fake(kCharSignal, "signal").pops(20).does([this](GuestContext&, const FakeCall& k) {
      position_ = {ldf32(k.args[3] + 20), ldf32(k.args[3] + 24), ldf32(k.args[3] + 28),
                   ldf32(k.args[3] + 32)};
    });
    put_object(kChar, kCharVtable);
    st32(kCharVtable + 4 * 121, kCharSignal);
    st32(guest_data::ActiveCharacter, kChar);
    stf32(kScene + 200, 1.0f);
    stf32(kScene + 204, 2.0f);
    stf32(kScene + 208, 3.0f);
    stf32(kScene + 212, 4.0f);
  }
  FakeGuestFunction* slot32_ = nullptr;
  FakeGuestFunction* signal_ = nullptr;
  std::vector<float> position_;
};

TEST_F(SteeringSignalTest, OutsideState4) {
  // With leave clear nothing may be called or changed; the second call sets leave on the same
  // object and moves it from state 2 to 6. Both return 1, so the result alone does not tell
  // whether an exit began.
  st32(kObj + SteeringObject::kState, 2);
  EXPECT_EQ(call_this(SteeringObject_SignalOrLeave, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), Log{});
  EXPECT_EQ(ld32(kObj + SteeringObject::kState), 2u);
  EXPECT_EQ(call_this(SteeringObject_SignalOrLeave, kObj, 0x101u), 4);  // only the low byte counts
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + SteeringObject::kState), 6u);
  expect_entry(0x09000054);
}

TEST_F(SteeringSignalTest, InState4SignalsTheActiveCharacter) {
  st32(kObj + SteeringObject::kState, 4);
  // Leave is set here on purpose: state 4 takes precedence over it, so the object signals and
  // stays in its state.
  EXPECT_EQ(call_this(SteeringObject_SignalOrLeave, kObj, 1u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"slot32", "signal"}));
  EXPECT_EQ(slot32_->call(0).ecx, kObj);
  EXPECT_EQ(slot32_->call(0).args[0], 0u);  // 0.0
  const auto& k = signal_->call(0);
  EXPECT_EQ(k.ecx, kChar);
  EXPECT_EQ(k.args[0], 0x20u);
  EXPECT_EQ(k.args[1], 0u);
  EXPECT_EQ(k.args[2], 1u);
  // The result of slot 32 travels on as the signal's last argument, which is why the slot must be
  // called first.
  EXPECT_EQ(k.args[4], 0x77u);
  EXPECT_EQ(position_, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld32(kObj + SteeringObject::kState), 4u);  // no exit in state 4
  EXPECT_EQ(c.g_esp, kStackTop);

  // without an active character the signal is skipped
  clear_calls();
  // Slot 32 still runs and the result is still 2, because the character is looked up after that
  // call.
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_this(SteeringObject_SignalOrLeave, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"slot32"}));
}

}  // namespace steering_states_test
