/*
 * Runs the two character functions against fakes of the guest functions they call. The any-action
 * test is steered by one variable that the fake reads, so a case picks the pressed action and then
 * counts the calls made. The state-75 test seeds the flag word in guest memory, makes the call,
 * and checks the word, the bytes popped and the order of the two inner calls.
 */
#include "title/game/progress_flags/character_actions.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace character_actions_test {

constexpr uint32_t kChar = 0x500000;

class CharacterActionsTest : public GuestTest {};

TEST_F(CharacterActionsTest, AnyActionStopsAtTheFirstPressed) {
  uint32_t pressed = 0;
  auto& test = fake(guest_addr::Character_WasActionPressed, "WasActionPressed").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    g.set_al(k.args[0] == pressed ? 1 : 0);
  });
  // Each pair is the pressed action and its place in the tested order: action 2 stands fourth,
  // after 0, 5 and 1.
  const std::pair<uint32_t, size_t> cases[] = {{0, 1}, {5, 2}, {2, 4}, {8, 8}};
  for (auto [action, calls] : cases) {
    SCOPED_TRACE(action);
    test.clear();
    pressed = action;
    c.g_eax = 0;
    EXPECT_EQ(call_this(Character_WasAnyActionPressed, kChar), 0);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(test.count(), calls);
  }
  test.clear();
  pressed = 6;
  // All ones here, and zero in the cases above, so an al left unwritten would fail the check.
  c.g_eax = 0xFFFFFFFFu;
  EXPECT_EQ(call_this(Character_WasAnyActionPressed, kChar), 0);
  EXPECT_EQ(c.al(), 0u);
  std::vector<uint32_t> order;
  for (const FakeCall& k : test.calls()) order.push_back(k.args[0]);
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 5, 1, 2, 3, 4, 7, 8}));
  EXPECT_EQ(test.call(0).ecx, kChar);
}

TEST_F(CharacterActionsTest, EnterState75SetsTheFlagBitFromTheArgument) {
  auto& mode = fake(guest_addr::CharacterA_ModeSubObjectSlot0, "ModeSubObjectSlot0").pops(8);
  auto& enter = fake(guest_addr::Character_EnterState75, "EnterState75").pops(4);
  // Bit 17 starts set in three cases and clear in one. The argument 0x100 has a zero low byte and
  // must clear the bit, while 0x1FF must leave it set.
  const std::pair<uint32_t, uint32_t> cases[] = {{0xFFFFFFFFu, 0}, {0x00020000u, 0x100}, {0x1, 1}, {0x00020001u, 0x1FF}};
  for (auto [before, flag] : cases) {
    st32(kChar + 1356, before);
    clear_calls();
    EXPECT_EQ(call_this(CharacterA_EnterState75, kChar, flag), 4);
    uint32_t want = (before & ~0x20000u) | ((flag & 0xFF) != 0 ? 0x20000u : 0u);
    EXPECT_EQ(ld32(kChar + 1356), want);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"ModeSubObjectSlot0", "EnterState75"}));
  }
  EXPECT_EQ(mode.call(0).ecx, kChar);
  EXPECT_EQ(mode.call(0).args[0], 2u);
  EXPECT_EQ(mode.call(0).args[1], 0xFFFFFFFFu);
  EXPECT_EQ(enter.call(0).args[0], 0u);
}

}  // namespace character_actions_test
