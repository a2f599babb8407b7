/*
 * Tests the crossing gate's whole life on fake guest objects: creation, setup from a placement
 * record, the trigger's actions and refusals, message bits and serialization. The fixture links
 * gate, scene object, placement record, active character and model record by raw offsets, so these
 * tests also pin the memory layout. The trigger tests write the action index into the gate and
 * then look at the model record, the mask and the recorded calls. The gate's mask and message
 * words carry over from one call to the next, so the order of the steps within a test matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace crossing_gate_test {

constexpr uint32_t kGate = 0x500000;
constexpr uint32_t kGateVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kModel = 0x540000;
constexpr uint32_t kFn = 0x600000;

// In the gate, +1020 is the action, +1024 the slot mask and +1028 the received messages. In the
// model record, the path slots start at +508 and the lock byte is at +592.
class CrossingGateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kGate, kGateVtable);
    // Setup calls virtual slot 37, so only that entry of the vtable, at byte 148, gets a function
    // address.
    st32(kGateVtable + 4 * 37, kFn + 37);
    st32(kGate + 4, kScene);
    st32(kGate + 16, kRecord);
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4908, kModel);
    // The title's jump table: indices 0..5 to the five actions, index 5 back to the first.
    const uint32_t cases[] = {guest_addr::CrossingGate_Trigger_Entry11A18E, guest_addr::CrossingGate_Trigger_Entry11A1AC,
                              guest_addr::CrossingGate_Trigger_Entry11A1BC, guest_addr::CrossingGate_Trigger_Entry11A226,
                              guest_addr::CrossingGate_Trigger_Entry11A23A, guest_addr::CrossingGate_Trigger_Entry11A18E};
    for (uint32_t i = 0; i < 6; ++i) st32(guest_data::CrossingGate_Trigger_JumpTable + 4 * i, cases[i]);
    for (uint32_t k = 0; k < 5; ++k) st32(kRecord + 64 + 4 * k, 0x0B000100 + k);
    // The slots start with a value that the record does not contain, so a slot that was skipped
    // can be told from one that was written.
    for (uint32_t k = 0; k < 5; ++k) st32(kModel + 508 + 4 * k, 0x0B000000);
  }
  // Stores the action directly, bypassing setup, and returns EAX. The 0 checked on the way is the
  // number of argument bytes popped.
  uint32_t trigger(uint32_t action) {
    st32(kGate + 1020, action);
    EXPECT_EQ(call_this(CrossingGate_Trigger, kGate), 0);
    return c.g_eax;
  }
};

TEST_F(CrossingGateTest, CreateAndItsBody) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kGate);
  auto& base = fake(guest_addr::GameObject_Construct, "Construct");
  // The head of the exception chain at FS:[0] is remembered, because both ways of creating a gate
  // must leave it as they found it.
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_std(CrossingGate_ForwardCreate), 0);
  EXPECT_EQ(c.g_eax, kGate);
  EXPECT_EQ(alloc.call(0).args[0], 1032u);
  EXPECT_EQ(base.call(0).ecx, kGate);
  EXPECT_EQ(ld32(kGate), guest_data::CrossingGate_vtable);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  // The body entry: the code that jumped here pushed the frame itself (under its return
  // address); the body removes the frame and restores FS:[0].
  c.push(0x600FF0);  // the return address
  c.push(0xFFFFFFFFu);
  c.push(guest_addr::CharacterD_Create_Unwind);
  c.push(fs0);
  st32(c.g_fs_base, c.g_esp);
  uint32_t esp = c.g_esp;
  // With no memory to be had, the creator must answer 0 and still take its frame down.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  CrossingGate_CreateBody();
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  // The 16 bytes are the three frame words plus the return address.
  EXPECT_EQ(c.g_esp, esp + 16);
}

TEST_F(CrossingGateTest, SetupFromThePlacementRecord) {
  auto& model = fake(guest_addr::CreateModelForObject, "CreateModel").pops(4);
  auto& slot37 = fake(kFn + 37, "Slot37").pops(8);
  put_floats(kRecord + 132, {0.1f, 0.2f, 0.3f});
  st32(kRecord + 36, 0x5);
  st32(kRecord + 60, 2);
  // Four nonzero values show that X, Y and Z are replaced and that W is set to 0 and not merely
  // left alone.
  put_floats(kScene + 216, {9.0f, 9.0f, 9.0f, 9.0f});
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(CrossingGate_Setup, kGate), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(model.call(0).ecx, kScene);
  EXPECT_EQ(model.call(0).args[0], kRecord);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kGate + 1024), 5u);
  EXPECT_EQ(ld32(kGate + 1020), 2u);
  EXPECT_EQ(slot37.call(0).args[0], 1u);
  EXPECT_EQ(slot37.call(0).args[1], 0u);
  // Without a record: action 0, mask untouched, slot 37 still called.
  st32(kGate + 16, 0);
  // The mask gets a value different from the earlier 5, so the check can tell an untouched mask
  // from one copied again.
  st32(kGate + 1024, 7);
  call_this(CrossingGate_Setup, kGate);
  EXPECT_EQ(ld32(kGate + 1020), 0u);
  EXPECT_EQ(ld32(kGate + 1024), 7u);
  EXPECT_EQ(model.calls().size(), 1u);
  EXPECT_EQ(slot37.calls().size(), 2u);
}

TEST_F(CrossingGateTest, TriggerActions) {
  auto& get = fake(guest_addr::CharacterD_GetStopPending, "GetStop").returns(0);
  auto& set = fake(guest_addr::CharacterD_SetStopPending, "SetStop").pops(4);
  EXPECT_EQ(trigger(0), 2u);
  EXPECT_EQ(get.call(0).ecx, kChar);
  EXPECT_EQ(set.call(0).args[0], 1u);
  get.returns(1);
  // Index 5 shares its jump target with index 0. As the state now reads 1, the same toggle has to
  // write 0.
  trigger(5);
  EXPECT_EQ(set.call(1).args[0], 0u);
  trigger(1);
  EXPECT_EQ(ld8(kModel + 592), 1u);
  trigger(4);
  EXPECT_EQ(ld8(kModel + 592), 0u);
  // The lock is set by hand, so the slot action has something to clear.
  st8(kModel + 592, 1);
  // Mask 5 closes slots 0 and 2; these keep 0x0B000000 below, while the other three take the
  // record's paths.
  st32(kGate + 1024, 0x5);
  trigger(2);
  EXPECT_EQ(ld8(kModel + 592), 0u);
  std::vector<uint32_t> slots;
  for (uint32_t k = 0; k < 5; ++k) slots.push_back(ld32(kModel + 508 + 4 * k));
  EXPECT_EQ(slots, (std::vector<uint32_t>{0x0B000000, 0x0B000101, 0x0B000000, 0x0B000103, 0x0B000104}));
  auto& notify = fake(guest_addr::Object_NotifyListeners, "Notify");
  st32(kRecord + 84, 0x38000001);
  trigger(3);
  EXPECT_EQ(notify.call(0).ecx, kGate) << "the gate sends the message";
  EXPECT_EQ(notify.call(0).args[0], 0x38000001u);
  EXPECT_EQ(notify.call(0).args[1], 0u);
  size_t mark = call_log().size();
  EXPECT_EQ(trigger(6), 2u);  // beyond the table: nothing
  EXPECT_EQ(call_log().size(), mark);
}

// Shows that a received message opens a slot. With mask 5 and message 2 the mask does not change,
// because bit 1 was not in it, and slot 1 at +512 is filled.
TEST_F(CrossingGateTest, ReceivedMessagesMaskTheSlots) {
  st32(kGate + 1024, 0x5);
  st32(kGate + 1028, 0x2);
  trigger(2);
  EXPECT_EQ(ld32(kGate + 1024), 0x5u);
  EXPECT_EQ(ld32(kModel + 512), 0x0B000101u);
  // The slot is reset so that the second fill can be seen. Mask 7 & ~2 gives 5, which opens slot 1
  // again.
  st32(kModel + 512, 0x0B000000);
  st32(kGate + 1024, 0x7);
  trigger(2);
  EXPECT_EQ(ld32(kGate + 1024), 0x5u);  // the message bit leaves the mask
  EXPECT_EQ(ld32(kModel + 512), 0x0B000101u);
}

// Takes away the model record, the placement record and the active character in turn; each alone
// is enough for -1.
TEST_F(CrossingGateTest, TriggerRefusals) {
  st32(kChar + 4908, 0);
  st32(kGate + 1024, 0x7);
  st32(kGate + 1028, 0x1);
  EXPECT_EQ(trigger(1), 0xFFFFFFFFu);
  // Message bit 0 would have turned 7 into 6, so an unchanged mask proves that the refusal comes
  // first.
  EXPECT_EQ(ld32(kGate + 1024), 0x7u);
  st32(kChar + 4908, kModel);
  st32(kGate + 16, 0);
  EXPECT_EQ(trigger(1), 0xFFFFFFFFu);
  // Action 1 would have set the lock byte, so 0 shows that neither refused call acted on the
  // model.
  EXPECT_EQ(ld8(kModel + 592), 0u);
  st32(guest_data::ActiveCharacter, 0);
  st32(kGate + 16, kRecord);
  EXPECT_EQ(trigger(1), 0xFFFFFFFFu);
}

TEST_F(CrossingGateTest, MessagesAndSaveData) {
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  // This one message value is ignored: it neither sets bits nor starts the sound. The two
  // arguments are still popped, hence 8.
  EXPECT_EQ(call_this(CrossingGate_OnMessage, kGate, 0x16000022u, 5u), 8);
  EXPECT_EQ(ld32(kGate + 1028), 0u);
  EXPECT_EQ(sound.calls().size(), 0u);
  call_this(CrossingGate_OnMessage, kGate, 0x4u, 0u);
  EXPECT_EQ(ld32(kGate + 1028), 0x4u);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF0015Eu);
  EXPECT_EQ(sound.call(0).args[1], kScene);
  call_this(CrossingGate_OnMessage, kGate, 0x4u, 0u);  // equal to the whole word: no sound
  EXPECT_EQ(sound.calls().size(), 1u);
  // Message 1 differs from the held word 4, so it sounds, and its bit is added: 4 | 1 = 5.
  call_this(CrossingGate_OnMessage, kGate, 0x1u, 0u);
  EXPECT_EQ(ld32(kGate + 1028), 0x5u);
  EXPECT_EQ(sound.calls().size(), 2u);
  fake(guest_addr::GetBitStream, "GetBitStream").returns(0x570000);
  auto& ser = fake(guest_addr::BitStream_Serialize32, "Serialize").pops(4);  // answers nothing to hand on
  EXPECT_EQ(call_this(CrossingGate_Serialize, kGate), 0);
  EXPECT_EQ(ser.call(0).ecx, 0x570000u);
  // The stream gets the address of the message word, not its value.
  EXPECT_EQ(ser.call(0).args[0], kGate + 1028);
}

}  // namespace crossing_gate_test
