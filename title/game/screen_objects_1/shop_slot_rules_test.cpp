/*
 * Tests the shop's rules on one slot and one record in guest memory: price, quantity steps, the
 * purchase check, the purchase and the offer test. SetUp starts from an item that passes every
 * check, and each test changes just the fields its rule reads. The byte tables and the jump table
 * are filled by the tests, so an ID can be steered into any case. Many tests make several calls on
 * the same memory, so expected balances, stocks and counters carry over from one step to the next.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace shop_slot_rules_test {

constexpr uint32_t kSlot = 0x580000;
constexpr uint32_t kRecord = 0x581000;
constexpr uint32_t kHost = 0x582000;
constexpr uint32_t kNone = 0xFFFFFFFFu;

class ShopSlotRulesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSlot, kRecord);
    // The slot holds quantity 1 at +4 and unlimited stock, -1, at +8. In the record, +16 and +18
    // are the two prices, +20 is the stock mark and +22 the amount.
    st32(kSlot + 4, 1);
    st32(kSlot + 8, kNone);
    st32(kRecord + 8, 0x28000777);  // an ID without rules
    st16(kRecord + 16, 10);
    st16(kRecord + 18, 25);
    st16(kRecord + 20, 0xFFFF);
    st32(guest_data::CurrencyBalance, 1000);
    // The purchase's upgrade table: the five bodies in the order of their groups, the IDs between
    // them on the join after the bodies.
    const uint32_t base = guest_addr::ShopSlot_Purchase;
    // The even entries lead to the five bodies at rising addresses, and the odd ones to the shared
    // address 0x200 that lies past them.
    const uint32_t targets[9] = {base + 0x100, base + 0x200, base + 0x110, base + 0x200, base + 0x120,
                                 base + 0x200, base + 0x130, base + 0x200, base + 0x140};
    for (uint32_t i = 0; i < 9; ++i) st32(guest_data::ShopSlot_Purchase_JumpTable + 4 * i, targets[i]);
  }
  // Writes the four bytes of one capped counter: the count, its maximum, the limit that upgrades
  // may raise the maximum to, and the units bought.
  void group(uint32_t offset, int8_t count, int8_t cap, int8_t limit, uint8_t bought = 0) {
    uint32_t g = guest_data::GameProgressRecord + offset;
    st8(g, static_cast<uint8_t>(count));
    st8(g + 1, static_cast<uint8_t>(cap));
    st8(g + 2, static_cast<uint8_t>(limit));
    st8(g + 3, bought);
  }
  // Reads a counter byte as signed, as the rules do; field 1 is the maximum and 3 the units
  // bought.
  int8_t count(uint32_t offset, uint32_t field = 0) {
    return static_cast<int8_t>(ld8(guest_data::GameProgressRecord + offset + field));
  }
  // Also checks that the one stack argument is popped, then returns the refusal code. A flag of 1
  // asks for the whole quantity, 0 for one unit.
  uint32_t check(uint32_t flag) {
    EXPECT_EQ(call_this(ShopSlot_CheckPurchase, kSlot, flag), 4);
    return c.g_eax;
  }
  uint32_t purchase() {
    EXPECT_EQ(call_this(ShopSlot_Purchase, kSlot), 0);
    return c.g_eax;
  }
};

TEST_F(ShopSlotRulesTest, PriceByFlagAndEmptySlot) {
  struct Case { uint32_t record, flags, want; } cases[] = {
      {kRecord, 0, 10}, {kRecord, 4, 25}, {kRecord, 0xFB, 10}, {0, 4, kNone}};
  st16(kRecord + 18, 25);
  // The flags 0xFB hold every bit of the low byte except 4 and still give the first price, so that
  // single bit chooses the second one.
  for (const auto& k : cases) {
    st32(kSlot, k.record);
    st32(kSlot + 12, k.flags);
    EXPECT_EQ(call_this(ShopSlot_GetPrice, kSlot), 0);
    EXPECT_EQ(c.g_eax, k.want) << k.flags;
  }
  st32(kSlot, kRecord);
  st32(kSlot + 12, 4);
  st16(kRecord + 18, 0xFFFE);  // zero-extended
  call_this(ShopSlot_GetPrice, kSlot);
  EXPECT_EQ(c.g_eax, 0xFFFEu);
}

TEST_F(ShopSlotRulesTest, DecrementStopsAtOne) {
  struct Case { int32_t q, after; uint32_t eax; } cases[] = {{3, 2, 0}, {2, 1, 0}, {1, 1, kNone}, {0, 0, kNone}};
  for (const auto& k : cases) {
    st32(kSlot + 4, static_cast<uint32_t>(k.q));
    EXPECT_EQ(call_this(ShopSlot_DecrementQuantity, kSlot), 0);
    EXPECT_EQ(c.g_eax, k.eax) << k.q;
    EXPECT_EQ(lds32(kSlot + 4), k.after);
  }
}

TEST_F(ShopSlotRulesTest, CheckGeneralRefusalsInOrder) {
  EXPECT_EQ(check(0), 0u);
  // Granted bits all owned: refused unless the stock is unlimited.
  st32(kRecord + 28, 0x30);
  st32(guest_data::ProgressDerivedBits, 0x31);
  st16(kRecord + 20, 5);
  // A slot stock of 5 lets quantity 1 through, so the refusal 2 can only come from the ownership
  // test.
  st32(kSlot + 8, 5);
  EXPECT_EQ(check(0), 2u);
  st16(kRecord + 20, 0xFFFF);
  EXPECT_EQ(check(0), 0u);
  // A required bit missing comes after the ownership test.
  st32(kRecord + 24, 0xE0000102);  // top bits are not requirements
  EXPECT_EQ(check(0), 6u);
  // 0x133 contains both required bits, 0x100 and 0x2, as well as the granted 0x30.
  st32(guest_data::ProgressDerivedBits, 0x133);
  EXPECT_EQ(check(0), 0u);
  // Stock.
  st32(kSlot + 4, 3);
  st32(kSlot + 8, 2);
  // The flag is 0, yet the slot's quantity of 3 is what is held against the stock of 2.
  EXPECT_EQ(check(0), 2u);
  st32(kSlot + 8, 3);
  EXPECT_EQ(check(0), 0u);
  st32(kSlot + 4, 1);
  st32(kSlot + 8, 0);
  EXPECT_EQ(check(0), 2u);  // a stock of 0 refuses one
  st32(kSlot + 8, kNone);
  // Price: one unit without the flag, the quantity with it.
  st32(kSlot + 4, 3);
  st32(guest_data::CurrencyBalance, 29);
  // One unit costs 10 of the 29, while three cost 30 and are refused by the next call.
  EXPECT_EQ(check(0), 0u);
  EXPECT_EQ(check(1), 1u);
  st32(guest_data::CurrencyBalance, 30);
  EXPECT_EQ(check(1), 0u);
  st32(guest_data::CurrencyBalance, 9);
  EXPECT_EQ(check(0), 1u);
  st32(guest_data::CurrencyBalance, 0xFFFFFFF0u);  // a negative balance affords nothing
  // With the record gone the call returns before it looks at the balance.
  st32(kSlot, 0);
  EXPECT_EQ(check(1), 0u);  // an empty slot is always allowed
}

TEST_F(ShopSlotRulesTest, CheckCapacityUpgradesByGroup) {
  // ID, group offset.
  struct Case { uint32_t id, group; } cases[] = {
      {0x28000598, 20}, {0x2800059A, 24}, {0x2800059C, 28}, {0x2800059E, 32}, {0x280005A0, 16}};
  st16(kRecord + 22, 5);
  st32(kSlot + 4, 2);
  for (const auto& k : cases) {
    st32(kRecord + 8, k.id);
    // Every group gets a roomy limit and only the expected one a limit of 19, so reading a wrong
    // group would allow the purchase and fail the test.
    for (uint32_t g : {16u, 20u, 24u, 28u, 32u}) group(g, 0, 10, 100);
    group(k.group, 0, 10, 19);
    EXPECT_EQ(check(1), 2u) << std::hex << k.id;   // 5 x 2 + 10 = 20 > 19
    EXPECT_EQ(check(0), 0u) << std::hex << k.id;   // 5 x 1 + 10 = 15
    group(k.group, 0, 10, 20);
    EXPECT_EQ(check(1), 0u) << std::hex << k.id;
  }
  st32(kRecord + 8, 0x2800059A);
  group(24, 0, 10, 5);
  st16(kRecord + 22, 0xFFFB);  // -5 sign-extended: 10 - 10 = 0
  // The sum of 0 stays within the limit of 5; read as unsigned, the amount would go far past it.
  EXPECT_EQ(check(1), 0u);
}

TEST_F(ShopSlotRulesTest, CheckSpecialItems) {
  st32(kRecord + 8, 0x28000461);
  st32(guest_data::GameProgressRecord + 64, 0x11111111);
  st32(guest_data::GameProgressRecord + 68, 0x42C80000);
  EXPECT_EQ(check(0), 0u);
  // The check itself copies the word at +68 over the one at +64.
  EXPECT_EQ(ld32(guest_data::GameProgressRecord + 64), 0x42C80000u);
  st32(kRecord + 8, 0x28000116);
  group(16, 9, 10, 0);
  st32(kSlot + 4, 2);
  // 9 + 1 just reaches the maximum of 10; with the flag, 9 + 2 = 11 passes it.
  EXPECT_EQ(check(0), 0u);
  EXPECT_EQ(check(1), 3u);
  group(16, -3, -1, 0);  // signed bytes
  // -3 + 2 = -1, which is not above the maximum of -1.
  EXPECT_EQ(check(1), 0u);
}

TEST_F(ShopSlotRulesTest, CheckThroughTheTitleTable) {
  const uint32_t id = 0x28000040;
  st32(kRecord + 8, id);
  // The byte for this ID, 0x40 - 0x32 = 14 entries into the table. Writing it sends the same
  // record through each case in turn.
  const uint32_t index = guest_data::ShopSlot_CheckPurchase_CaseIndex + (id - 0x28000032);
  // Counter groups.
  const uint32_t groups[4] = {20, 24, 28, 32};
  for (uint8_t k = 0; k < 4; ++k) {
    st8(index, k);
    // At 0 of 0 a group refuses even one unit, so the allowed result below shows that the intended
    // group was read.
    for (uint32_t g : groups) group(g, 0, 0, 0);
    group(groups[k], 4, 5, 0);
    st32(kSlot + 4, 2);
    EXPECT_EQ(check(0), 0u) << int(k);
    EXPECT_EQ(check(1), 3u) << int(k);
  }
  // The tally case.
  st8(index, 4);
  auto& refresh = fake(guest_addr::AreaFlags_SetCurrentFromCharacter, "Refresh");
  auto& tally = fake(guest_addr::AreaFlags_CountWorldMarkers, "Count").returns(0);
  st32(kSlot + 4, 2);
  EXPECT_EQ(check(0), 2u);
  // A quantity above 1 is refused before either area routine runs.
  EXPECT_EQ(refresh.calls().size(), 0u);
  st32(kSlot + 4, 1);
  EXPECT_EQ(check(0), 4u);
  ASSERT_EQ(call_log().size(), 2u);
  EXPECT_EQ(call_log()[0], "Refresh");
  EXPECT_EQ(call_log()[1], "Count");
  EXPECT_EQ(refresh.call(0).ecx, guest_data::AreaFlagTable);
  EXPECT_EQ(tally.call(0).ecx, guest_data::AreaFlagTable);
  EXPECT_EQ(refresh.call(0).ret, guest_addr::ShopSlot_CheckPurchase + 2);
  // -1 is read as signed and refuses, just like a count of 0.
  tally.returns(kNone);
  EXPECT_EQ(check(0), 4u);
  tally.returns(1);
  EXPECT_EQ(check(0), 0u);
  // The screen-state case.
  st8(index, 5);
  st32(kSlot + 4, 1);
  EXPECT_EQ(check(0), 0u);  // no host screen
  st32(guest_data::MainScreenObjectPtr, kHost);
  EXPECT_EQ(check(0), 0u);
  // +402 is the host's pending-switch byte; while it is set, the item is refused even at quantity
  // 1.
  st8(kHost + 402, 1);
  EXPECT_EQ(check(0), 2u);
  st8(kHost + 402, 0);
  st32(kSlot + 4, 2);
  EXPECT_EQ(check(0), 2u);
  // No check.
  st8(index, 6);
  EXPECT_EQ(check(1), 0u);
}

TEST_F(ShopSlotRulesTest, IncrementKeepsOnlyAcceptedQuantities) {
  st32(kSlot + 4, 2);
  st32(kSlot + 8, 3);
  EXPECT_EQ(call_this(ShopSlot_IncrementQuantity, kSlot), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kSlot + 4), 3u);
  // The trial quantity of 4 exceeds the stock of 3, so the slot is put back to 3.
  call_this(ShopSlot_IncrementQuantity, kSlot);
  EXPECT_EQ(c.g_eax, 2u);  // stock 3
  EXPECT_EQ(ld32(kSlot + 4), 3u);
  st32(kSlot + 8, kNone);
  st32(guest_data::CurrencyBalance, 35);  // 4 x 10 > 35
  call_this(ShopSlot_IncrementQuantity, kSlot);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kSlot + 4), 3u);
  st32(kSlot, 0);
  call_this(ShopSlot_IncrementQuantity, kSlot);
  EXPECT_EQ(c.g_eax, kNone);
  // The empty slot returns before the quantity is touched.
  EXPECT_EQ(ld32(kSlot + 4), 3u);
}

TEST_F(ShopSlotRulesTest, PurchaseUpgradeThroughTheTable) {
  st32(kRecord + 8, 0x2800059C);  // third body: group +28
  st32(kRecord + 28, 0x400);
  st32(guest_data::ProgressDerivedBits, 0x1);
  st16(kRecord + 22, 0x0103);  // only the low byte counts
  // Count 7, maximum 10, limit 50 and one unit already bought. Only the maximum and the units
  // bought may change.
  group(28, 7, 10, 50, 1);
  st32(kSlot + 4, 2);
  st32(kSlot + 8, 5);
  st32(guest_data::CurrencyBalance, 100);
  EXPECT_EQ(purchase(), 0u);
  EXPECT_EQ(count(28, 1), 16);  // 10 + 3 x 2
  EXPECT_EQ(count(28, 3), 3);
  EXPECT_EQ(count(28, 0), 7);
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0x401u);
  // Two units at 10 each: 100 - 20 = 80. The stock below falls by the same two units, from 5 to 3.
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 80u);
  EXPECT_EQ(ld32(kSlot + 8), 3u);
  EXPECT_EQ(ld32(kSlot + 4), 0u);
  // An ID between the upgrades takes the join: no counter changes.
  st32(kRecord + 8, 0x2800059D);
  st32(kSlot + 4, 1);
  purchase();
  EXPECT_EQ(count(28, 1), 16);
  EXPECT_EQ(count(32, 1), 0);
  // The ID has no upgrade, but the unit is still paid for: 80 - 10.
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 70u);
  // The fifth body is group +16.
  st32(kRecord + 8, 0x280005A0);
  group(16, 0, 4, 50, 0);
  st32(kSlot + 4, 1);
  purchase();
  // The amount is still 0x0103, so the maximum goes from 4 to 4 + 3 = 7.
  EXPECT_EQ(count(16, 1), 7);
  EXPECT_EQ(count(16, 3), 1);
}

TEST_F(ShopSlotRulesTest, PurchaseCounterItemsAndPayment) {
  st32(kRecord + 8, 0x28000116);
  group(16, 9, 10, 0);
  st32(kSlot + 4, 3);
  purchase();
  EXPECT_EQ(count(16), 10);  // clamped to the capacity
  group(16, 126, 127, 0);
  st32(kSlot + 4, 5);
  purchase();
  EXPECT_EQ(count(16), 0);  // 131 wraps negative: 0
  // Table groups add without a clamp.
  const uint32_t id = 0x28000050;
  st32(kRecord + 8, id);
  // Case 3 is the fourth counter group, at +32; the result 9 is past its maximum of 6.
  st8(guest_data::ShopSlot_Purchase_CaseIndex + (id - 0x28000032), 3);
  group(32, 5, 6, 0);
  st32(kSlot + 4, 4);
  purchase();
  EXPECT_EQ(count(32), 9);
  // Overspending leaves 0; an unlimited stock stays.
  st32(kRecord + 8, 0x28000777);
  st32(guest_data::CurrencyBalance, 15);
  st32(kSlot + 4, 2);
  purchase();
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 0u);
  EXPECT_EQ(ld32(kSlot + 8), kNone);
  // Nothing to buy: only the quantity is cleared.
  st32(guest_data::CurrencyBalance, 500);
  st32(kSlot + 4, 0);
  // Granted bits that the purchase must not hand out while the quantity is 0.
  st32(kRecord + 28, 0x8);
  EXPECT_EQ(purchase(), 0u);
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0u);
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 500u);
  st32(kSlot, 0);
  st32(kSlot + 4, 2);
  EXPECT_EQ(purchase(), 0u);
  EXPECT_EQ(ld32(kSlot + 4), 0u);
}

TEST_F(ShopSlotRulesTest, PurchaseScreenCases) {
  const uint32_t id = 0x28000060;
  st32(kRecord + 8, id);
  st32(kRecord + 28, 0x2);
  const uint32_t index = guest_data::ShopSlot_Purchase_CaseIndex + (id - 0x28000032);
  // In the purchase's table 4 is the screen switch; in the check's table the same value is the
  // tally.
  st8(index, 4);
  st32(guest_data::MainScreenObjectPtr, kHost);
  auto& hold64 = fake(guest_addr::TaskNode_AddHold64Recursive, "Hold64").pops(4);
  auto& hold = fake(guest_addr::TaskNode_AddHoldRecursive, "Hold").pops(4);
  // Called as cdecl, so the fake pops nothing.
  auto& sw = fake(guest_addr::SwitchActiveScreens, "Switch");
  st32(kSlot + 4, 2);
  st32(kSlot + 8, 4);
  // 5 tells the caller that the purchase went to another screen; the bits are granted, but payment
  // waits for the answer.
  EXPECT_EQ(purchase(), 5u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Hold64", "Hold", "Switch"}));
  EXPECT_EQ(hold64.call(0).ecx, kHost);
  EXPECT_EQ(hold64.call(0).args[0], 1u);
  EXPECT_EQ(hold.call(0).args[0], 1u);
  EXPECT_EQ(sw.call(0).args[0], 1u);
  EXPECT_EQ(sw.call(0).args[1], kSlot);
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0x2u);
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 1000u);  // no payment
  EXPECT_EQ(ld32(kSlot + 4), 2u);                       // quantity kept
  EXPECT_EQ(ld32(kSlot + 8), 4u);
  // The screen-state case marks the host.
  st8(index, 5);
  // Any value other than -1 will do here, so that the overwrite shows.
  st32(kHost + 408, 7);
  st32(kSlot + 4, 1);
  EXPECT_EQ(purchase(), 0u);
  EXPECT_EQ(ld8(kHost + 402), 1u);
  EXPECT_EQ(ld32(kHost + 408), kNone);
  // Unlike the switch case this one pays at once: 1000 - 10, and the stock goes from 4 to 3.
  EXPECT_EQ(ld32(guest_data::CurrencyBalance), 990u);
  EXPECT_EQ(ld32(kSlot + 8), 3u);
}

TEST_F(ShopSlotRulesTest, IsOfferedByAvailability) {
  struct Case { uint32_t availability, granted, bits; bool host; uint8_t offer; uint8_t want; } cases[] = {
      {0, 0, 0, false, 0, 1},                    // no conditions
      {0x00000004, 0, 0, false, 0, 1},           // requirements alone are not checked here
      {0x20000000, 0x10, 0x10, false, 0, 0},     // one-time item owned
      {0x20000000, 0x10, 0x00, false, 0, 1},
      {0x20000004, 0x10, 0x00, false, 0, 0},     // requirement missing
      {0x20000004, 0x10, 0x04, false, 0, 1},
      {0x40000000, 0, 0, false, 0, 1},           // without a host screen
      {0x40000000, 0, 0, true, 0, 0},
      {0x40000000, 0, 0, true, 1, 1},
      {0x80000000, 0, 0, true, 1, 0},
      {0x80000000, 0, 0, true, 0, 1},
      {0xC0000000, 0, 0, true, 1, 0},
  };
  // In the availability word 0x20000000 marks a one-time item, 0x40000000 one that needs the
  // host's offer byte and 0x80000000 one that needs it clear; the low bits are requirements.
  for (const auto& k : cases) {
    st32(kRecord + 24, k.availability);
    st32(kRecord + 28, k.granted);
    st32(guest_data::ProgressDerivedBits, k.bits);
    st32(guest_data::MainScreenObjectPtr, k.host ? kHost : 0);
    // Written for each case, even when the host pointer is 0, so the rows without a host show that
    // the byte is not consulted.
    st8(kHost + 401, k.offer);
    EXPECT_EQ(call_std(ShopItem_IsOffered, kRecord), 4);
    EXPECT_EQ(c.al(), k.want) << std::hex << k.availability << " " << k.bits;
  }
  // A null record is accepted as input and reported as not offered.
  call_std(ShopItem_IsOffered, 0u);
  EXPECT_EQ(c.al(), 0u);
}

}  // namespace shop_slot_rules_test
