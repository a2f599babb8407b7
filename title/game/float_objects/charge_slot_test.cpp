/*
 * Runs the charge slot functions against a slot laid out by hand in guest memory, with each guest
 * routine they call replaced by a fake. The tests set fields by raw byte offset, call a function,
 * then check the fields, the answer in AL and the order of the faked calls. The charge state at
 * +48 is the thread through most of them: 1 while charging, -1 for one update after the end, then
 * 0. The value call_this returns is the number of argument bytes the function popped.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace charge_slot_test {

constexpr uint32_t kSlot = 0x500000;
constexpr uint32_t kVt = 0x501000;
constexpr uint32_t kChar = 0x510000;
constexpr uint32_t kEffect = 0x520000;
constexpr uint32_t kNew = 0x530000;
constexpr uint32_t kRefresh = 0x5F0000;

// Default world for each test: an active character, no effect found, a successful spawn and bind,
// and the action neither pressed nor held. Tests change only the fakes they care about.
class ChargeSlotTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSlot, kVt);
    // Entry 2 of the virtual table is the refresh routine that ChargeSlot_Update calls.
    st32(kVt + 4 * 2, kRefresh);
    refresh_ = &fake(kRefresh, "Refresh").returns(0);
    st32(guest_data::ActiveCharacter, kChar);
    // Offset 8 holds an object's serial id. This one must turn up as the bind target, and 0x999 on
    // the new object as the stored effect id.
    st32(kChar + 8, 0x777);
    // A step of 0.5 is exact in binary, so the sums below can be compared for equality.
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    put_floats(guest_data::FloatZero, {0.0f});
    // Returning 0 means that no effect is attached, whatever id the slot holds.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
    spawn_ = &fake(guest_addr::CreateTypedObject, "Spawn").returns(kNew);
    bind_ = &fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
    pressed_ = &fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(0);
    held_ = &fake(guest_addr::Character_IsActionHeld, "Held").pops(4).returns(0);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    st32(kNew + 8, 0x999);
  }
  FakeGuestFunction* refresh_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* spawn_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* pressed_ = nullptr;
  FakeGuestFunction* held_ = nullptr;
  FakeGuestFunction* consume_ = nullptr;
};

TEST_F(ChargeSlotTest, PressStartsAChargeAndReleaseEndsIt) {
  pressed_->returns(1);
  // Held must answer 1 as well, or the charge would start and end within the same call.
  held_->returns(1);
  EXPECT_EQ(call_this(ChargeSlot_UpdateCharge, kSlot), 0);
  // Held appears once: the press branch skips the first held test, and only the charging step
  // asks.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Pressed", "Consume", "Held"}));
  EXPECT_EQ(lds32(kSlot + 48), 1);
  EXPECT_EQ(ld32(kSlot + 52), 1u);
  EXPECT_EQ(floats_at(kSlot + 36, 2), (std::vector<float>{0.5f, 20.0f}));  // one frame of charge
  EXPECT_EQ(pressed_->calls()[0].args[0], 8u);
  EXPECT_EQ(pressed_->calls()[0].ecx, kChar);
  pressed_->returns(0);
  held_->returns(0);
  // The release moves the state from 1 to -1, and the call after it moves -1 to 0.
  EXPECT_EQ(call_this(ChargeSlot_UpdateCharge, kSlot), 0);
  EXPECT_EQ(lds32(kSlot + 48), -1);
  EXPECT_EQ(ld32(kSlot + 52), 0u);
  EXPECT_EQ(call_this(ChargeSlot_UpdateCharge, kSlot), 0);
  EXPECT_EQ(lds32(kSlot + 48), 0);
}

TEST_F(ChargeSlotTest, LockoutOnlyCountsDown) {
  put_floats(kSlot + 44, {2.0f});
  held_->returns(1);
  pressed_->returns(1);
  call_this(ChargeSlot_UpdateCharge, kSlot);
  // 2.0 less one step of 0.5. Pressed and held both answer 1 here, yet neither the action flag nor
  // the charge state reacts.
  EXPECT_EQ(floats_at(kSlot + 44, 1)[0], 1.5f);
  EXPECT_EQ(ld32(kSlot + 52), 0u);
  EXPECT_EQ(lds32(kSlot + 48), 0);
  EXPECT_EQ(pressed_->count(), 0u);
}

TEST_F(ChargeSlotTest, ChargeReachingTheLimitEndsExactlyThere) {
  st32(kSlot + 48, 1);
  // Time and limit: 19.5 + 0.5 equals 20.0, which checks that reaching the limit is enough to end
  // the charge.
  put_floats(kSlot + 36, {19.5f, 20.0f});
  held_->returns(1);
  call_this(ChargeSlot_UpdateCharge, kSlot);
  EXPECT_EQ(floats_at(kSlot + 36, 1)[0], 20.0f);
  EXPECT_EQ(lds32(kSlot + 48), -1);
  EXPECT_EQ(ld32(kSlot + 52), 1u);  // held while idle of a lock-out
}

TEST_F(ChargeSlotTest, PressWhileChargingRestarts) {
  st32(kSlot + 48, 1);
  put_floats(kSlot + 36, {7.0f, 20.0f});
  pressed_->returns(1);
  held_->returns(1);
  call_this(ChargeSlot_UpdateCharge, kSlot);
  // The time is 0 plus one step, not 7.0 + 0.5.
  EXPECT_EQ(floats_at(kSlot + 36, 2), (std::vector<float>{0.5f, 20.0f}));
  EXPECT_EQ(lds32(kSlot + 48), 1);
}

TEST_F(ChargeSlotTest, NotHeldIdleConsumesTheAction) {
  call_this(ChargeSlot_UpdateCharge, kSlot);
  // The slot is idle, so the update returns before its second held test.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Pressed", "Held", "Consume"}));
}

TEST_F(ChargeSlotTest, NoActiveCharacterSkipsTheActionCalls) {
  st32(guest_data::ActiveCharacter, 0);
  // A charge is left running to show that losing the character ends it.
  st32(kSlot + 48, 1);
  call_this(ChargeSlot_UpdateCharge, kSlot);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(lds32(kSlot + 48), -1);
}

TEST_F(ChargeSlotTest, UpdateCountsTheRefreshTimerAndRearmsIt) {
  put_floats(kSlot + 32, {4.0f});
  EXPECT_EQ(call_this(ChargeSlot_Update, kSlot), 0);
  EXPECT_EQ(floats_at(kSlot + 32, 1)[0], 3.5f);
  // The refresh call must come before the action calls made by the tail call.
  EXPECT_EQ(call_log().front(), "Refresh");
  refresh_->returns(1);
  // At 0 the timer is not counted down, so 30.0 comes from the re-arm alone.
  put_floats(kSlot + 32, {0.0f});
  call_this(ChargeSlot_Update, kSlot);
  EXPECT_EQ(floats_at(kSlot + 32, 1)[0], 30.0f);
}

TEST_F(ChargeSlotTest, AttachBindsANewEffect) {
  EXPECT_EQ(call_this(ChargeSlot_ToggleEffect0B7, kSlot, 1u, 0u), 8);
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(spawn_->count(), 1u);
  EXPECT_EQ(spawn_->calls()[0].args[0], 0x01000040u);
  EXPECT_EQ(spawn_->calls()[0].args[1], 0x040000B7u);
  EXPECT_EQ(bind_->calls()[0].ecx, kNew);
  EXPECT_EQ(bind_->calls()[0].args[0], 0x777u);
  EXPECT_EQ(bind_->calls()[0].args[1], 0x10000006u);
  // The slot now holds the serial id of the new object, not its address.
  EXPECT_EQ(ld32(kSlot + 4), 0x999u);
  EXPECT_EQ(ld32(kNew + 552), 0x200u);
  // In behaviour state 32 the fresh bit stays off.
  st32(kNew + 552, 0);
  st32(kChar + 2028, 32);
  // Find still answers 0 despite the stored id, so a second effect is spawned.
  call_this(ChargeSlot_ToggleEffect07A, kSlot, 1u, 0u);
  EXPECT_EQ(spawn_->calls()[1].args[1], 0x0400007Au);
  EXPECT_EQ(ld32(kNew + 552), 0u);
}

TEST_F(ChargeSlotTest, AttachWithAnExistingEffectCreatesNothing) {
  find_->returns(kEffect);
  call_this(ChargeSlot_ToggleEffect183, kSlot, 1u, 0u);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(spawn_->count(), 0u);
}

TEST_F(ChargeSlotTest, FailedBindRetiresTheNewEffect) {
  bind_->returns(0);
  // A marker value, to show that a failed bind does not overwrite the stored id.
  st32(kSlot + 4, 5);
  call_this(ChargeSlot_ToggleEffect0B7, kSlot, 1u, 0u);
  EXPECT_EQ(c.al(), 0);
  // 0x20 is the bit that retiring sets in the flags at +552.
  EXPECT_EQ(ld32(kNew + 552), 0x20u);
  EXPECT_EQ(ld32(kSlot + 4), 5u);
}

TEST_F(ChargeSlotTest, RetireNeedsForceOrTheRetirableBit) {
  find_->returns(kEffect);
  call_this(ChargeSlot_ToggleEffect183, kSlot, 0u, 0u);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kEffect + 552), 0u);
  EXPECT_EQ(spawn_->count(), 0u);
  // Flag 2 forces the retire although the effect lacks the retirable bit.
  call_this(ChargeSlot_ToggleEffect183, kSlot, 2u, 0u);
  EXPECT_EQ(ld32(kEffect + 552), 0x20u);
  ASSERT_EQ(spawn_->count(), 1u);
  EXPECT_EQ(spawn_->calls()[0].args[1], 0x0400019Du);
  // The bind succeeded, so the retire effect stays alive.
  EXPECT_EQ(ld32(kNew + 552), 0u);
  st32(kEffect + 552, 0);
  // Value 4 at +560 is the retirable bit, which lets flags 0 retire the effect without force.
  st16(kEffect + 560, 4);
  // With the bind failing, both the old effect and its retire effect must end up retired.
  bind_->returns(0);
  call_this(ChargeSlot_ToggleEffect07A, kSlot, 0u, 0u);
  EXPECT_EQ(ld32(kEffect + 552), 0x20u);
  EXPECT_EQ(spawn_->calls()[1].args[1], 0x0400019Cu);
  EXPECT_EQ(ld32(kNew + 552), 0x20u);
}

TEST_F(ChargeSlotTest, ToggleAndResetWithoutCharacterAnswerZero) {
  st32(guest_data::ActiveCharacter, 0);
  // The low byte starts at 1, so a 0 in AL proves that it was written.
  c.g_eax = 0xABCDEF01;
  call_this(ChargeSlot_ToggleEffect0B7, kSlot, 1u, 0u);
  EXPECT_EQ(c.al(), 0u);  // AL alone is the answer
  put_floats(kSlot + 36, {3.0f});
  EXPECT_EQ(call_this(ChargeSlot_Reset, kSlot, 1u), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(floats_at(kSlot + 36, 1)[0], 3.0f);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ChargeSlotTest, ResetClearsOrRetires) {
  // The four floats from +32 are the refresh timer, charge time, charge limit and lock-out.
  put_floats(kSlot + 32, {1.0f, 2.0f, 3.0f, 4.0f});
  put_words(kSlot + 48, {1, 1});
  call_this(ChargeSlot_Reset, kSlot, 1u);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(floats_at(kSlot + 32, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kSlot + 48) | ld32(kSlot + 52), 0u);
  find_->returns(kEffect);
  call_this(ChargeSlot_Reset, kSlot, 0u);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kEffect + 552), 0x20u);
}

TEST_F(ChargeSlotTest, RetireHasAndAnswerNo) {
  st32(kSlot + 4, 0x42);
  EXPECT_EQ(call_this(ChargeSlot_RetireAttachedEffect, kSlot), 0);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(ChargeSlot_HasAttachedEffect, kSlot);
  EXPECT_EQ(c.al(), 0);
  find_->returns(kEffect);
  call_this(ChargeSlot_RetireAttachedEffect, kSlot);
  EXPECT_EQ(c.g_eax, kEffect);
  EXPECT_EQ(ld32(kEffect + 552), 0x20u);
  // The first lookup must pass the id stored at +4, even though it found nothing.
  EXPECT_EQ(find_->calls()[0].args[0], 0x42u);
  EXPECT_EQ(find_->calls()[0].ecx, guest_data::AssetManager);
  call_this(ChargeSlot_HasAttachedEffect, kSlot);
  EXPECT_EQ(c.al(), 1);
  c.g_eax = 0x12345678;
  EXPECT_EQ(call_this(ChargeSlot_AnswerNo, kSlot, 1u, 1u), 8);
  EXPECT_EQ(c.al(), 0u);  // AL alone is the answer
}

// One query function with its counter's offset in the progress record; ends marks those that
// accept a running charge for which = 0 and end it on a yes.
struct QueryCase {
  GuestFn fn;
  uint32_t counter;
  bool ends;
};

TEST_F(ChargeSlotTest, CounterQueries) {
  const QueryCase cases[] = {{ChargeSlot_QueryCounter20, 0x14, false},
                             {ChargeSlot_QueryAndEndCounter24, 0x18, true},
                             {ChargeSlot_QueryCounter28, 0x1C, false},
                             {ChargeSlot_QueryAndEndCounter32, 0x20, true}};
  for (const auto& k : cases) {
    uint32_t counter = guest_data::GameProgressRecord + k.counter;
    // (counter, state, which) -> answer
    struct Row { int8_t counter; int32_t state; uint32_t which; int answer; };
    // Row {1, 1, 0} is the one whose answer differs between the two kinds of query. Row {-2, 1, 1}
    // shows that a negative counter passes, and {1, 1, 2} that an unknown which answers 0.
    const Row rows[] = {{1, 1, 1, 1},  {1, -1, 1, 0}, {1, -1, 0, 1}, {1, 1, 0, k.ends ? 1 : 0},
                        {0, 1, 1, 0},  {-2, 1, 1, 1}, {1, 1, 2, 0},  {1, 0, 0, 0}};
    for (const auto& r : rows) {
      st8(counter, static_cast<uint8_t>(r.counter));
      st32(kSlot + 48, static_cast<uint32_t>(r.state));
      EXPECT_EQ(call_this(k.fn, kSlot, r.which), 4);
      EXPECT_EQ(c.al(), r.answer) << k.counter << " " << int(r.counter) << " " << r.state << " " << r.which;
      // A query that ends charges does so for which = 1 too: state 1 becomes -1 after a yes.
      // Otherwise the state must stay as it was.
      EXPECT_EQ(lds32(kSlot + 48), (k.ends && r.answer) ? -1 : r.state);
    }
    // Cleared so that the next query cannot pass by reading this counter instead of its own.
    st8(counter, 0);
  }
}

}  // namespace charge_slot_test
