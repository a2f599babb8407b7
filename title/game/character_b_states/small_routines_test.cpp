/*
 * Checks the four small routines one at a time, with the guest functions they call replaced by
 * fakes that record ECX and the arguments. The result of call_this or call_std is compared with
 * the stack bytes the routine releases, and a fixed guest address serves as the character.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

namespace small_routines_test {

constexpr uint32_t kChar = 0x500000;

class SmallRoutinesTest : public GuestTest {};

TEST_F(SmallRoutinesTest, EnterStateByWhich) {
  struct Case { uint32_t which; std::vector<uint32_t> states; uint32_t al; };
  // The bound is an unsigned compare, so 0xFFFFFFFF is refused just like 2.
  for (const Case& k : std::vector<Case>{{0, {102}, 1}, {1, {103}, 1}, {2, {}, 0}, {0xFFFFFFFFu, {}, 0}}) {
    auto& state = fake(guest_addr::Character_SetBehaviourState, "State").pops(12);
    EXPECT_EQ(call_this(CharacterB_EnterState102Or103, kChar, k.which), 4);
    std::vector<uint32_t> got;
    for (const FakeCall& f : state.calls()) {
      got.push_back(f.args[0]);
      EXPECT_EQ(f.ecx, kChar);
      EXPECT_EQ(f.args[1], 0u);
      EXPECT_EQ(f.args[2], 0u);
    }
    EXPECT_EQ(got, k.states);
    EXPECT_EQ(c.al(), k.al);
  }
}

TEST_F(SmallRoutinesTest, FillFourFloats) {
  constexpr uint32_t kOut = 0x510000;
  // Descending addresses tie each value to its argument position, not to address order.
  EXPECT_EQ(call_std(CharacterB_FillFourFloats, kOut + 12, kOut + 8, kOut + 4, kOut), 16);
  EXPECT_EQ(ldf32(kOut + 12), 1.0f);
  EXPECT_EQ(ldf32(kOut + 8), 5.0f);
  EXPECT_EQ(ld32(kOut + 4), 0x3F490FDBu);
  EXPECT_EQ(ld32(kOut), 0xBF490FDBu);
  // The same pointer four times keeps the last store.
  EXPECT_EQ(call_std(CharacterB_FillFourFloats, kOut, kOut, kOut, kOut), 16);
  EXPECT_EQ(ld32(kOut), 0xBF490FDBu);
}

TEST_F(SmallRoutinesTest, FlagAndCountdown) {
  // Bits 31 and 1 start set, so 0x80000003 shows that bit 0 is ORed in.
  st32(kChar + 4860, 0x80000002u);
  EXPECT_EQ(call_this(CharacterB_SetFlag4860Countdown600, kChar), 0);
  EXPECT_EQ(ld32(kChar + 4860), 0x80000003u);
  EXPECT_EQ(ldf32(kChar + 4880), 600.0f);
}

TEST_F(SmallRoutinesTest, DestroySelf) {
  // The fake leaves 9 in EAX, so the final 0 must come from the routine.
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy").returns(9);
  EXPECT_EQ(call_this(CharacterB_RequestDestroySelf, kChar, 123u), 4);
  ASSERT_EQ(destroy.calls().size(), 1u);
  EXPECT_EQ(destroy.calls()[0].ecx, kChar);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace small_routines_test
