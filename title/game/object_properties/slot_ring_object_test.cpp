/*
 * Runs the free-slot search, the destructor and two small members of the slot-ring object on
 * hand-laid guest memory. The search depends on three things set together: the slot count, the
 * cursor and one word per 12-byte slot.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace slot_ring_object_test {

using Log = std::vector<std::string>;
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kOwned = 0x510000;
constexpr uint32_t kOwnedVtable = 0x511000;
constexpr uint32_t kOwnedDtor = 0x600000;

class SlotRingTest : public GuestTest {
 protected:
  // Lays out one ring: the count comes from the vector's size, and a nonzero word marks slot i as
  // taken.
  void set_slots(std::vector<uint32_t> used, uint32_t cursor) {
    st32(kObj + SpawnerBase::kSlotsUsed, static_cast<uint32_t>(used.size()));
    st32(kObj + SpawnerBase::kWord1156, cursor);
    for (uint32_t i = 0; i < used.size(); ++i) st32(kObj + 1036 + 12 * i, used[i]);
  }
};

TEST_F(SlotRingTest, FindFreeSlot) {
  // The second case wraps: from cursor 3 the search passes 3 and 4, turns 5 into 5 - 5 = 0, passes
  // 0 and stops at 1. In the full ring three probes bring the cursor back to 2.
  const struct {
    std::vector<uint32_t> used;
    uint32_t cursor, result, cursor_after;
  } cases[] = {
      {{1, 0, 1}, 1, 1, 1},
      {{1, 0, 1, 1, 1}, 3, 1, 1},
      {{1, 1, 1}, 2, 0xFFFFFFFFu, 2},
      {{}, 0, 0xFFFFFFFFu, 0},
  };
  for (const auto& k : cases) {
    set_slots(k.used, k.cursor);
    EXPECT_EQ(call_this(SlotRingObject_FindFreeSlot, kObj), 0);
    EXPECT_EQ(c.g_eax, k.result);
    EXPECT_EQ(ld32(kObj + SpawnerBase::kWord1156), k.cursor_after);
  }
  // Read as signed this is -1, so the loop never starts and the cursor keeps its 7.
  st32(kObj + SpawnerBase::kSlotsUsed, 0xFFFFFFFFu);  // negative count
  st32(kObj + SpawnerBase::kWord1156, 7);
  EXPECT_EQ(call_this(SlotRingObject_FindFreeSlot, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + SpawnerBase::kWord1156), 7u);
}

TEST_F(SlotRingTest, DestructDeletesTheOwnedObject) {
  auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  auto& dtor = fake(kOwnedDtor, "ownedDtor").pops(4);
  put_vtable(kOwnedVtable, {kOwnedDtor});
  put_object(kOwned, kOwnedVtable);
  st32(kObj + SpawnerBase::kOwned, kOwned);
  EXPECT_EQ(call_this(SlotRingObject_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"ownedDtor", "GameObject_Destruct"}));
  EXPECT_EQ(dtor.call(0).ecx, kOwned);
  // The argument 1 is the delete flag handed to the owned object's first virtual function.
  EXPECT_EQ(dtor.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + SpawnerBase::kOwned), 0u);
  EXPECT_EQ(ld32(kObj), guest_data::SpawnerBase_vtable);
  EXPECT_EQ(base.call(0).ecx, kObj);
  clear_calls();
  // The first run cleared the owned pointer, so a second one reaches only the base destructor.
  EXPECT_EQ(call_this(SlotRingObject_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"GameObject_Destruct"}));
}

TEST_F(SlotRingTest, SmallMembers) {
  EXPECT_EQ(call_this(SetFloat20To2, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 20), 2.0f);
  EXPECT_EQ(call_this(GetTypeDescriptor30F7FC, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor30F7FC);
}

}  // namespace slot_ring_object_test
