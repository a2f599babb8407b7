/*
 * Checks construction, opening and the class record of the pausing screen item, and the halt
 * routine for the timer pop-up. The base functions are fakes, so each test sees just what this
 * class adds: its vtable, the flag word and the null checks.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"

namespace pausing_screen_item_test {

constexpr uint32_t kItem = 0x560000;

class PausingScreenItemTest : public GuestTest {};

TEST_F(PausingScreenItemTest, ConstructAndCreate) {
  auto& base = fake(guest_addr::ScreenItemA_Construct, "BaseConstruct");
  EXPECT_EQ(call_this(PausingScreenItem_Construct, kItem), 0);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(ld32(kItem), guest_data::PausingScreenItem_vtable);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x570000);
  EXPECT_EQ(call_std(PausingScreenItem_Create), 0);
  EXPECT_EQ(c.g_eax, 0x570000u);
  EXPECT_EQ(alloc.call(0).args[0], 816u);
  // Call 0 was the direct construction above; call 1 is the one Create makes on the new block.
  EXPECT_EQ(base.call(1).ecx, 0x570000u);
  EXPECT_EQ(ld32(0x570000), guest_data::PausingScreenItem_vtable);
  alloc.returns(0);
  clear_calls();
  EXPECT_EQ(call_std(PausingScreenItem_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The log holds the allocation alone, so the base constructor never ran on the null block.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
}

TEST_F(PausingScreenItemTest, OpenChoosesTheFlagWord) {
  auto& open = fake(guest_addr::ScreenItemB_Activate, "BaseOpen").does([](GuestContext& g, const FakeCall&) {
    // The fake returns the flag word as it stands on entry, which proves that Open stores it
    // before the base runs.
    g.g_eax = ld32(g.g_ecx + 384);
  });
  struct Case {
    uint8_t pauses;
    uint32_t flags;
  };
  // The value 0x80 shows that the whole byte is tested against zero, not just its lowest bit.
  for (const Case& k : {Case{1, 0x55}, Case{0x80, 0x55}, Case{0, 0x40}}) {
    st8(kItem + 436, k.pauses);
    // One 16-bit store sets both bytes, 418 and 419, which Open must clear.
    st16(kItem + 418, 0xFFFF);
    EXPECT_EQ(call_this(PausingScreenItem_Open, kItem), 0);
    EXPECT_EQ(c.g_eax, k.flags);
    EXPECT_EQ(ld16(kItem + 418), 0u);
  }
  EXPECT_EQ(open.count(), 3u);
  EXPECT_EQ(call_this(GetClassRecord_335C5C, kItem), 0);
  EXPECT_EQ(c.g_eax, guest_data::PausingScreenItem_TypeDescriptor);
}

TEST_F(PausingScreenItemTest, HaltReachesThePopupOnlyWhenItExists) {
  st32(guest_data::TimerPopupInstance, 0);
  EXPECT_EQ(call_std(TimerPopup_Halt), 0);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(guest_data::TimerPopupInstance), 0u);
  // Only the fifth slot holds a function, so a call through any of the other four would not reach
  // the fake.
  put_vtable(0x571000, {0, 0, 0, 0, 0x572000});
  put_object(0x570000, 0x571000);
  auto& halt = fake(0x572000, "Halt").pops(4);
  st32(guest_data::TimerPopupInstance, 0x570000);
  EXPECT_EQ(call_std(TimerPopup_Halt), 0);
  ASSERT_EQ(halt.count(), 1u);
  EXPECT_EQ(halt.call(0).ecx, 0x570000u);
  EXPECT_EQ(halt.call(0).args[0], 0u);
}

}  // namespace pausing_screen_item_test
