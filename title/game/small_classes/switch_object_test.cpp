/*
 * Drives the switch object's functions on an object laid out by hand in guest memory, with engine
 * calls and virtual slots replaced by fakes. Each test writes fields at their raw byte offsets,
 * calls a function, then checks the fields, EAX, the popped bytes and the calls the fakes
 * recorded. The raw offsets are deliberate duplicates of the header's layout, so a moved field
 * shows up as a failure. No slot leads on to real class code: slot 123, for one, is a fake, and
 * OnSwitched is called directly.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_small_classes.h"

namespace switch_object_test {

// The blocks lie 0x10000 apart, far more than the object's 1068 bytes, so writes to one do not
// reach the next.
constexpr uint32_t kSwitch = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVtable = 0x530000;

// Gives each test a switch with a scene object at +4 and a table of its own.
class SwitchObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSwitch, kVtable);
    st32(kSwitch + 4, kScene);
    // Gives each slot the class calls its own address, so slot 123 is 0x6007B0. A test still has
    // to install a fake at the address of any slot it expects to be called.
    for (uint32_t slot : {37u, 41u, 121u, 122u, 123u, 124u, 125u, 126u, 127u, 128u}) st32(kVtable + 4 * slot, 0x600000 + 0x10 * slot);
  }
  // Must use the same formula as SetUp, or the fakes would sit at addresses the table does not
  // hold.
  uint32_t slot(uint32_t n) { return 0x600000 + 0x10 * n; }
};

TEST_F(SwitchObjectTest, ConstructAndReadPlacement) {
  // Set before construction because the constructor copies the clock into both timers; +1052 is
  // the return timer's copy.
  stf32(guest_data::GameClock, 2.0f);
  fake(guest_addr::GameObject_Construct, "Base");
  EXPECT_EQ(call_this(SwitchObject_Construct, kSwitch), 0);
  EXPECT_EQ(ld32(kSwitch), guest_data::SwitchObject_vtable);
  EXPECT_EQ(ld32(kSwitch + 956), 2u);
  EXPECT_EQ(ld32(kSwitch + 1020), 0x0200001Bu);
  EXPECT_EQ(ld32(kSwitch + 1024), 0x0200001Cu);
  EXPECT_EQ(ldf32(kSwitch + 1052), 2.0f);
  EXPECT_EQ(ld32(kSwitch + 1064), 2u);
  // Option bit 1 keeps the constructor's state; no variants given.
  st32(kSwitch + 16, kRecord);
  // The words run from +36 in steps of 4, so the fifth is the delay at +52 (0x40A00000 is 5.0f)
  // and the last three are the flag and the variants at +64, +68 and +72. The value 0x02000000
  // there means "not given".
  put_words(kRecord + 36, {0x0302, 0, 0, 0, 0x40A00000, 0, 0, 0x02000000, 0x02000000, 0x02000000});
  call_this(SwitchObject_ReadPlacement, kSwitch);
  EXPECT_EQ(ld32(kSwitch + 952), 0x302u);
  // 0x302 >> 8 is 3.
  EXPECT_EQ(ld32(kSwitch + 1040), 3u);
  EXPECT_EQ(ldf32(kSwitch + 1044), 5.0f);
  EXPECT_EQ(ld32(kSwitch + 956), 2u);
  EXPECT_EQ(ld16(kSwitch + 1036), 0u);
  EXPECT_EQ(ld32(kSwitch + 1028), 0u);
  // Initial state 1 with variants and a flag.
  put_words(kRecord + 36, {0x01, 0, 0, 0, 0, 0, 0, 0x44000005, 0x0200AAAA, 0x0200BBBB});
  // The same object is read again, so this also shows that given values replace those kept the
  // first time.
  call_this(SwitchObject_ReadPlacement, kSwitch);
  EXPECT_EQ(ld32(kSwitch + 956), 1u);
  EXPECT_EQ(ld32(kSwitch + 1064), 1u);
  EXPECT_EQ(ld32(kSwitch + 1020), 0x0200AAAAu);
  EXPECT_EQ(ld32(kSwitch + 1024), 0x0200BBBBu);
  EXPECT_EQ(ld32(kSwitch + 1028), 0x44000005u);
  // The model word at +44 is 0 here, so the variants alone must have set the bit.
  EXPECT_EQ(ld16(kSwitch + 1036), 1u);
}

// The creator and its second entry: MemAlloc(1068, 0), the constructor on the block, EAX = the
// object; a failed allocation constructs nothing and answers 0.
TEST_F(SwitchObjectTest, CreateAndItsEntryAllocateAndConstruct) {
  constexpr uint32_t kBlock = 0x540000;
  // Four rounds: both entries, each with a good block and with a failed allocation.
  for (GuestFn create : {SwitchObject_Create, SwitchObject_CreateEntry}) {
    for (uint32_t block : {kBlock, 0u}) {
      // Clears the log, so the single-call checks below count this round alone.
      clear_calls();
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(block);
      auto& base = fake(guest_addr::GameObject_Construct, "Base");
      // A junk value in EAX, so that a 0 answer has to come from the creator.
      c.g_eax = 0x12345678;
      EXPECT_EQ(call_std(create), 0);
      EXPECT_EQ(c.g_eax, block);
      ASSERT_EQ(alloc.count(), 1u);
      EXPECT_EQ(alloc.call(0).args[0], 1068u);
      EXPECT_EQ(alloc.call(0).args[1], 0u);
      if (block != 0) {
        ASSERT_EQ(base.count(), 1u);
        EXPECT_EQ(base.call(0).ecx, kBlock);
        EXPECT_EQ(ld32(kBlock), guest_data::SwitchObject_vtable);
        // The initial state is among the last words the constructor writes, so it shows that the
        // body ran to its end.
        EXPECT_EQ(ld32(kBlock + 1064), 2u);
      } else {
        EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
      }
    }
  }
}

TEST_F(SwitchObjectTest, ActivateRepairsTheStateAndCachesSlot41) {
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(slot(122), "Placed");
  auto& model = fake(guest_addr::GameObject_AttachModelResource, "Model").pops(20);
  fake(slot(124), "ModelSlot");
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  fake(slot(41), "Value").returns(0x55);
  auto& s37 = fake(slot(37), "Slot37").pops(8);
  // 0x33 has bits 4 and 5 set and both state bits on; dropping the first pair leaves 3, which is
  // repaired to 1.
  st32(kSwitch + 956, 0x33);
  st16(kSwitch + 1036, 1);
  st32(kSwitch + 1020, 0x0200001B);
  st32(kSwitch + 1040, 7);
  st32(kSwitch + 16, kRecord);
  stf32(kRecord + 84, 3.0f);
  EXPECT_EQ(call_this(SwitchObject_Activate, kSwitch), 0);
  // Slot 37 is called after slot 41, so the answer has to come from the cached value.
  EXPECT_EQ(c.g_eax, 0x55u);
  EXPECT_EQ(ld32(kSwitch + 956), 1u);
  EXPECT_EQ(model.call(0).args[0], 0x0200001Bu);
  EXPECT_EQ(model.call(0).args[1], 0x01000055u);
  EXPECT_EQ(flags.call(0).args[0], 0u);
  EXPECT_EQ(s37.call(0).args[1], 7u);
  EXPECT_EQ(ldf32(kSwitch + 1032), 3.0f);
  // The other invalid state, 0, has to become 2. The zero in the record must also clear the 3.0
  // left at +1032 by the first run.
  st32(kSwitch + 956, 0);
  stf32(kRecord + 84, 0.0f);
  call_this(SwitchObject_Activate, kSwitch);
  EXPECT_EQ(ld32(kSwitch + 956), 2u);
  EXPECT_EQ(ld32(kSwitch + 1032), 0u);
  // Without a scene object the answer is 0xFFFFFFFF instead of the cached value.
  st32(kSwitch + 4, 0);
  call_this(SwitchObject_Activate, kSwitch);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(SwitchObjectTest, ToggleOnlyFromTheInitialState) {
  auto& changed = fake(slot(123), "Changed").returns(0x77);
  st32(kSwitch + 1064, 2);
  // State 1 is not the initial state 2 and option bit 2 is off, so the toggle is refused: EAX
  // gives the state and slot 123 stays silent.
  st32(kSwitch + 956, 1);
  st32(kSwitch + 952, 0);
  EXPECT_EQ(call_this(SwitchObject_Toggle, kSwitch), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(changed.count(), 0u);
  st32(kSwitch + 956, 2);
  call_this(SwitchObject_Toggle, kSwitch);
  EXPECT_EQ(ld32(kSwitch + 956), 1u);
  // The slot's own answer comes through because Toggle ends in a jump to it.
  EXPECT_EQ(c.g_eax, 0x77u);
  // Option bit 2 lets the object leave state 1, although its initial state is 2.
  st32(kSwitch + 952, 4);
  call_this(SwitchObject_Toggle, kSwitch);
  EXPECT_EQ(ld32(kSwitch + 956), 2u);
  // Only the low two bits of 0x11 count, which gives state 1; the 4 is the popped argument.
  EXPECT_EQ(call_this(SwitchObject_SetState, kSwitch, 0x11u), 4);
  EXPECT_EQ(ld32(kSwitch + 956), 1u);
  // Two accepted toggles and one SetState; the refused toggle adds nothing.
  EXPECT_EQ(changed.count(), 3u);
}

TEST_F(SwitchObjectTest, Messages) {
  fake(slot(123), "Changed");
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  st32(kSwitch + 1064, 1);
  st32(kSwitch + 956, 0x22);
  // The message carries both the reset bit and state 2. The reset wins, and bit 5 of the old 0x22
  // goes too, leaving the initial state 1.
  EXPECT_EQ(call_this(SwitchObject_OnStateMessage, kSwitch, 0x1002u, 0u), 8);
  EXPECT_EQ(ld32(kSwitch + 956), 1u);
  EXPECT_EQ(notify.call(0).args[1], 0x1000u);
  call_this(SwitchObject_OnStateMessage, kSwitch, 0x0002u, 0u);
  EXPECT_EQ(ld32(kSwitch + 956), 2u);
  // Passing on is enabled from here, so the zero count below proves that the 0x200 and 0x400
  // messages are held back.
  st32(kSwitch + 952, 0x20);
  auto& pass = fake(slot(126), "Pass").pops(8);
  // With both bits present the set comes last: 0x20 becomes 0x10020.
  EXPECT_EQ(call_this(SwitchObject_OnMessage, kSwitch, 0x600u, 9u), 8);
  EXPECT_EQ(ld32(kSwitch + 952), 0x10020u);
  call_this(SwitchObject_OnMessage, kSwitch, 0x200u, 9u);
  EXPECT_EQ(ld32(kSwitch + 952), 0x20u);
  EXPECT_EQ(pass.count(), 0u);
  call_this(SwitchObject_OnMessage, kSwitch, 0x5u, 9u);
  EXPECT_EQ(pass.call(0).args[0], 5u);
  EXPECT_EQ(pass.call(0).args[1], 9u);
}

TEST_F(SwitchObjectTest, SwitchedHookSoundAndReturnTimer) {
  stf32(guest_data::GameClock, 8.0f);
  // 0x90 joins the switched hook (0x10) and the timed return (0x80).
  st32(kSwitch + 952, 0x90);
  st32(kSwitch + 1028, 0x44000005);
  st16(kSwitch + 1036, 1);
  st32(kSwitch + 956, 1);
  stf32(kSwitch + 1044, 3.0f);
  fake(slot(125), "Hook");
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound");
  fake(slot(124), "Model");
  call_this(SwitchObject_OnSwitched, kSwitch);
  // The order is part of the check: the hook comes first and the model slot last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Hook", "Flag", "Sound", "Model"}));
  EXPECT_EQ(flag.call(0).args[0], 0x44000005u);
  // State 1 has bit 0 set, which selects the second sound.
  EXPECT_EQ(sound.call(0).args[0], 0x1AF0002Cu);
  EXPECT_EQ(sound.call(0).args[1], kScene);
  EXPECT_EQ(ldf32(kSwitch + 1048), 3.0f);
  EXPECT_EQ(ldf32(kSwitch + 1052), 8.0f);
  // The return timer runs out in a state other than the initial one: slot 128 with it.
  st32(kSwitch + 1064, 2);
  fake(guest_addr::CountdownTimer_Update, "Update").returns(1);
  auto& ret = fake(slot(128), "Return").pops(4);
  // The state is still 1 while the initial state is now 2, so the timer is consulted and slot 128
  // gets 2.
  call_this(SwitchObject_UpdateReturnTimer, kSwitch);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ret.call(0).args[0], 2u);
  // Back in the initial state the faked timer would still report that time is up, yet slot 128
  // must not be called again.
  st32(kSwitch + 956, 2);
  call_this(SwitchObject_UpdateReturnTimer, kSwitch);
  EXPECT_EQ(ret.count(), 1u);
}

TEST_F(SwitchObjectTest, BroadcastWithThePair) {
  st32(kSwitch + 956, 2);
  st32(kSwitch + 952, 0x40);
  // A plain bit pattern, since the pair value is passed on as a raw word without conversion.
  st32(kSwitch + 1032, 0x1234);
  auto& mask = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Mask").pops(12);
  // A nonzero record is needed to reach the second notification and the clean-up.
  fake(guest_addr::SmallRecord28_Create, "Create").pops(4).returns(0x540000);
  auto& append = fake(guest_addr::PairArray_Append, "Append").pops(8);
  auto& all = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "All").pops(12);
  fake(guest_addr::SmallRecord28_dtor, "Dtor");
  auto& free_ = fake(guest_addr::MemFree, "Free");
  call_this(SwitchObject_BroadcastState, kSwitch);
  EXPECT_EQ(mask.call(0).args[1], 2u);
  EXPECT_EQ(mask.call(0).args[2], 2u);
  EXPECT_EQ(append.call(0).args[0], 0x1234u);
  EXPECT_EQ(append.call(0).args[1], 0u);
  EXPECT_EQ(all.call(0).args[1], 0x540000u);
  EXPECT_EQ(all.call(0).args[2], 2u);
  // The block freed must be the one the creator handed out.
  EXPECT_EQ(free_.call(0).args[0], 0x540000u);
}

TEST_F(SwitchObjectTest, PeriodicTickAndSerialize) {
  // An answer of 1 means the timer is still running, so slot 127 stays silent.
  auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
  auto& period = fake(slot(127), "Period");
  call_this(SwitchObject_TickPeriodic, kSwitch);
  EXPECT_EQ(period.count(), 0u);
  // An answer of 0 has to both set the timer to 1.0 again and call slot 127 once.
  tick.returns(0);
  call_this(SwitchObject_TickPeriodic, kSwitch);
  EXPECT_EQ(period.count(), 1u);
  EXPECT_EQ(ldf32(kSwitch + 1056), 1.0f);
  EXPECT_EQ(c.g_eax, 0u);
  fake(guest_addr::GetBitStream, "Stream").returns(0x43CE80);
  auto& bits3 = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  call_this(SwitchObject_Serialize, kSwitch);
  EXPECT_EQ(bits3.call(0).args[0], 3u);
  // The argument is the address of the state word, not its value.
  EXPECT_EQ(bits3.call(0).args[1], kSwitch + 956);
}

}  // namespace switch_object_test
