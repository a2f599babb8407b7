/*
 * Calls the predicates and the message pair on hand-made guest objects and compares AL, the bytes
 * popped and the calls made. SetUp links character, scene object and model record, the chain the
 * flag tests follow; each test adds the area or the item it needs.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"

namespace character_g_predicates_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kArea = 0x530000;
constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kItemVtable = 0x541000;
constexpr uint32_t kSub = 0x550000;
constexpr uint32_t kFn = 0x600000;

class PredicatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
  }
};

TEST_F(PredicatesTest, ActionsZeroFourOneInThatOrder) {
  // Bit n of the mask means that action n is held, so 0x12 holds actions 4 and 1 together.
  for (uint32_t mask : {0u, 1u, 0x10u, 0x2u, 0x12u}) {
    clear_calls();
    auto& held = fake(guest_addr::Character_IsActionHeld, "Held").pops(4).does([mask](GuestContext& g, const FakeCall& k) {
      // The upper three bytes are filled with ones, so code that tested all of EAX instead of AL
      // would see each action as held.
      g.g_eax = 0xFFFFFF00u | ((mask >> k.args[0]) & 1u);
    });
    EXPECT_EQ(call_this(CharacterG_IsAction0Or4Or1Held, kChar, 0u), 4);
    EXPECT_EQ(c.al(), mask != 0 ? 1 : 0) << mask;
    std::vector<uint32_t> asked;
    for (const FakeCall& k : held.calls()) asked.push_back(k.args[0]);
    // The search stops at the first held action: mask 0x12 asks for 0 and 4 and never reaches 1.
    std::vector<uint32_t> want = mask & 1u ? std::vector<uint32_t>{0} : mask & 0x10u ? std::vector<uint32_t>{0, 4}
                                                                                    : std::vector<uint32_t>{0, 4, 1};
    EXPECT_EQ(asked, want) << mask;
  }
}

struct FlagCase { uint32_t area_type; bool area; uint8_t flags; bool bit5; bool bit56; };

TEST_F(PredicatesTest, ModelFlagTestsDependOnTheArea) {
  // 0x20 is bit 5 and 0x40 is bit 6. In the third row the area is special, so the bit 5 test is
  // false although the bit is set, while the other test reads that same bit. Type 0x010000A4
  // behaves as if there were no area.
  const FlagCase cases[] = {
      {0, false, 0x20, true, false},
      {0, false, 0x40, false, true},
      {0x010000A3, true, 0x20, false, true},
      {0x010000A3, true, 0x40, false, false},
      {0x010000A4, true, 0x60, true, true},
  };
  for (const FlagCase& k : cases) {
    auto& find = fake(guest_addr::FindSmallObjectAtCharacter, "Area").returns(k.area ? kArea : 0);
    st32(kArea + 220, k.area_type);
    st8(kRecord + 10, k.flags);
    EXPECT_EQ(call_this(CharacterG_TestModelFlagBit5, kChar, 0u), 4);
    EXPECT_EQ(c.al(), k.bit5 ? 1 : 0) << int(k.flags) << " " << k.area_type;
    EXPECT_EQ(call_this(CharacterG_TestModelFlagBit5Or6, kChar, 0u), 4);
    EXPECT_EQ(c.al(), k.bit56 ? 1 : 0) << int(k.flags) << " " << k.area_type;
    EXPECT_EQ(find.calls().back().args[0], 0u);
  }
}

TEST_F(PredicatesTest, MessagePairGoesToTheModelItem) {
  put_object(kItem, kItemVtable);
  // Vtable entries are four bytes wide, so slot 19 lies at +76.
  st32(kItemVtable + 4 * 19, kFn);
  auto& slot = fake(kFn, "Slot19").pops(8);
  auto& low = fake(guest_addr::Object_SetLowFlags13, "LowFlags");
  // The list head points at a node 4 bytes inside the item, and the function subtracts this to get
  // the item itself.
  st32(kScene + 316, kItem + 4);
  st32(kItem + 260, kSub);
  EXPECT_EQ(call_this(CharacterG_SendModelMessagePair, kChar, 1u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot19", "Slot19", "LowFlags"}));
  EXPECT_EQ(slot.calls()[0].ecx, kItem);
  EXPECT_EQ(slot.calls()[0].args[0], 0x02000147u);
  EXPECT_EQ(slot.calls()[0].args[1], 1u);
  EXPECT_EQ(slot.calls()[1].args[0], 0x02000148u);
  EXPECT_EQ(slot.calls()[1].args[1], 1u);
  EXPECT_EQ(low.calls()[0].ecx, kSub);

  clear_calls();
  // Without a sub-object both messages still go out and just the flag call drops away.
  st32(kItem + 260, 0);
  EXPECT_EQ(call_this(CharacterG_SendModelMessagePair, kChar, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot19", "Slot19"}));

  clear_calls();
  // An empty list has to be caught before the subtraction, or a bogus item address would be
  // called.
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(CharacterG_SendModelMessagePair, kChar, 0u), 4);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace character_g_predicates_test
