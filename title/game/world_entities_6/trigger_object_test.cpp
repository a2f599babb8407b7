/*
 * Checks the trigger's start, update, outside trigger and message handling on one object laid out
 * in guest memory, with the engine calls replaced by fakes. The three words from +1176 hold state,
 * flags and countdown, and most tests set them directly and then read them back. The helpers run
 * one update or send one message and return the result register. State carries over between calls,
 * which lets a test follow a whole countdown or a re-arming.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_6.h"

namespace trigger_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kRecord = 0x550000;
constexpr uint32_t kSlot37 = 0x560000;

class TriggerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    // A step of 3.0 per update uses up the 8.0 countdown in three updates.
    stf32(guest_data::BaseOverFrameRate, 3.0f);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    // Slot 37 sits 148 bytes into the table, at four bytes per entry; it points at an address that
    // the start test fakes.
    st32(kVtable + 4 * 37, kSlot37);
    st32(kObj + 4, kScene);
    st32(guest_data::ActiveCharacter, kChar);
  }
  FakeGuestFunction& scale_ = fake(guest_addr::Object_UpdateMotionRecordLoad, "Scale");
  FakeGuestFunction& carry_ = fake(guest_addr::TimedObject_MoveAndCarry, "Carry");
  FakeGuestFunction& compose_ = fake(guest_addr::TimedObject_ComposeWithParent, "Compose");
  // By default the character is not on the object, so nothing triggers unless a test changes this
  // answer or sets the outside bit.
  FakeGuestFunction& in_list_ = fake(guest_addr::Object_IsInLinkList, "InList").pops(4).returns(0);
  FakeGuestFunction& notify_ = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  uint32_t update() {
    // Forgets earlier calls, so each check of the log covers a single update.
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity32FB58_Update, kObj), 0);
    return c.g_eax;
  }
  uint32_t message(uint32_t id) {
    // The handler reads the message id from +12 of the record.
    st32(kRecord + 12, id);
    EXPECT_EQ(call_this(WorldEntity32FB58_HandleMessage, kObj, kRecord, 0u), 8);
    return c.g_eax;
  }
};

TEST_F(TriggerTest, InitTakesTheResourceFlags) {
  fake(guest_addr::GameObject_SnapshotTransform, "Snap");
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  auto& slot37 = fake(kSlot37, "Slot37").pops(8);
  st32(kObj + 16, kNode);
  // 0x4 lies within the mask 0x6, so the slot 37 call is expected.
  st32(kNode + 36, 0x4);
  st16(kObj + 560, 0x0001);
  // Filled with nines to show that the start overwrites all three words.
  put_words(kObj + 1176, {9, 9, 9});
  EXPECT_EQ(call_this(WorldEntity32FB58_Init, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snap", "Model", "Slot37"}));
  EXPECT_EQ(model.calls()[0].ecx, kScene);
  EXPECT_EQ(model.calls()[0].args[0], kNode);
  EXPECT_EQ(slot37.calls()[0].args[0], 1u);
  EXPECT_EQ(slot37.calls()[0].args[1], 0u);
  EXPECT_EQ(ld16(kObj + 560), 0x0801u);
  EXPECT_EQ(ld32(kObj + 1176), 0u);
  EXPECT_EQ(ld32(kObj + 1180), 0x4u);
  EXPECT_EQ(ld32(kObj + 1184), 0u);

  // 0x1 lies outside the mask 0x6: the model is still created, but slot 37 is not called.
  st32(kNode + 36, 0x1);
  clear_calls();
  call_this(WorldEntity32FB58_Init, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snap", "Model"}));

  st32(kObj + 4, 0);
  st32(kObj + 1176, 9);
  clear_calls();
  call_this(WorldEntity32FB58_Init, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The failed start leaves the state at 9, while the flags were already cleared.
  EXPECT_EQ(ld32(kObj + 1176), 9u);
  EXPECT_EQ(ld32(kObj + 1180), 0u);
}

TEST_F(TriggerTest, CharacterOnItTriggersAndStartsTheCountdown) {
  put_words(kObj + 1176, {0, 0x2, 0});
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Scale", "Carry", "Compose", "InList"}));
  EXPECT_EQ(in_list_.calls()[0].args[0], kChar);
  EXPECT_EQ(ld32(kObj + 1176), 0u);
  in_list_.returns(1);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ld32(kObj + 1176), 2u);
  // The counting bit 30 joins the wanted bit 1, giving 0x40000002.
  EXPECT_EQ(ld32(kObj + 1180), 0x40000002u);
  // Still the full 8.0, because the update that starts the countdown does not reduce it.
  EXPECT_EQ(ldf32(kObj + 1184), 8.0f);
  // 8 -> 5 -> 2 -> -1, then the notification on the update that finds it not positive.
  for (float want : {5.0f, 2.0f, -1.0f}) {
    update();
    EXPECT_EQ(ldf32(kObj + 1184), want);
    EXPECT_TRUE(notify_.calls().empty());
  }
  update();
  ASSERT_EQ(notify_.calls().size(), 1u);
  EXPECT_EQ(notify_.calls()[0].ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify_.calls()[0].args[0], kObj);
  EXPECT_EQ(notify_.calls()[0].args[1], 1u);
  EXPECT_EQ(notify_.calls()[0].args[2], 0u);
  // Only the counting bit goes; the wanted bit stays for a later triggering, and the countdown
  // rests at -1.0.
  EXPECT_EQ(ld32(kObj + 1180), 0x2u);
  EXPECT_EQ(ldf32(kObj + 1184), -1.0f);
}

TEST_F(TriggerTest, OutsideTriggerStaysSetAcrossRearming) {
  put_words(kObj + 1176, {0, 0, 0});
  EXPECT_EQ(call_this(WorldEntity32FB58_Trigger, kObj, 1u, 2u), 8);
  // The call sets bit 31 alone; the state changes in the update that follows.
  EXPECT_EQ(ld32(kObj + 1180), 0x80000000u);
  update();
  EXPECT_EQ(ld32(kObj + 1176), 2u);
  EXPECT_EQ(ld32(kObj + 1180), 0x80000000u);  // no countdown without bit 1
  EXPECT_EQ(message(0x16000004), 2u);
  EXPECT_EQ(ld32(kObj + 1176), 0u);
  // The link list still answers 0, so only the remaining outside bit can set the state to 2 again.
  update();
  EXPECT_EQ(ld32(kObj + 1176), 2u);
}

TEST_F(TriggerTest, MessagesRetireRearmAndAnswer) {
  // The rows cover re-arming from triggered and from retired, both ids that retire, the query in
  // each of the three states, and an unknown id, which answers 0 and leaves the state alone.
  const uint32_t cases[][4] = {
      // state, id, result, state after
      {2, 0x16000004, 2, 0}, {0, 0x16000020, 0, 3}, {2, 0xFFFFFFFF, 0, 3}, {0, 0x16000024, 2, 0},
      {2, 0x16000024, 0, 2}, {3, 0x16000024, 2, 3}, {2, 0x16000001, 0, 2}, {3, 0x16000004, 2, 0}};
  for (auto& k : cases) {
    st32(kObj + 1176, k[0]);
    EXPECT_EQ(message(k[1]), k[2]);
    EXPECT_EQ(ld32(kObj + 1176), k[3]);
  }
}

TEST_F(TriggerTest, RetiredAndTriggeredUpdates) {
  // Retired, counting, with 0x40800000 as 4.0 left; one step of 3.0 leaves 1.0.
  put_words(kObj + 1176, {3, 0x40000000, 0x40800000});
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Scale", "Carry", "Compose"}));
  EXPECT_EQ(ldf32(kObj + 1184), 1.0f);  // the countdown still runs
  st32(kObj + 1176, 2);
  EXPECT_EQ(update(), 2u);
  // A triggered object does not ask about the character again; it waits for a message.
  EXPECT_TRUE(in_list_.calls().empty());
}

}  // namespace trigger_object_test
