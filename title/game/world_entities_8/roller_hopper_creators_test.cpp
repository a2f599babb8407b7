/*
 * Runs the four creator entries against a faked allocator and a faked base constructor working on
 * one block of guest memory. Both tests walk the same table: one lets the allocation succeed and
 * checks the finished object, the other makes it fail. Calls are cleared for each row, so counts
 * and order belong to a single creation.
 */
#include <gtest/gtest.h>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_8.h"

namespace roller_hopper_creators_test {

using entity8_support::EntityTest;
constexpr uint32_t kBlock = 0x700000;

struct CreatorCase {
  GuestFn fn;
  uint32_t entry;  // the function whose sites the calls use
  uint32_t size;
  uint32_t vtable;
  // Offset of the list's first word. The second is expected four bytes on, so 1020 also covers
  // 1024.
  uint32_t head;
};

const CreatorCase kCases[] = {
    {PathRollerObject_Create, guest_addr::PathRollerObject_Create, 1072, guest_data::PathRollerObject_vtable, 1020},
    {PathRollerObject_CreateAlias, guest_addr::PathRollerObject_Create, 1072, guest_data::PathRollerObject_vtable,
     1020},
    {ArcHopperObject_Create, guest_addr::ArcHopperObject_Create, 1108, guest_data::ArcHopperObject_vtable, 1100},
    {ArcHopperObject_CreateAlias, guest_addr::ArcHopperObject_Create, 1108, guest_data::ArcHopperObject_vtable,
     1100},
};

class RollerHopperCreatorsTest : public EntityTest {};

TEST_F(RollerHopperCreatorsTest, BuildsTheBaseThenTheClassTableAndAnEmptySoundList) {
  for (const auto& k : kCases) {
    clear_calls();
    // The filler reaches past the larger object (1108 bytes), so a zero found later must have been
    // stored by the creator.
    guest_fill(kBlock, 0x5A, 1200);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    auto& ctor = fake(guest_addr::GameObject_Construct, "GameObject_Construct").does([](GuestContext& g, const FakeCall& f) {
      st32(f.ecx, 0x11111111u);  // the base's own table, replaced afterwards
      g.g_eax = f.ecx;
    });
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    ASSERT_EQ(alloc.count(), 1u);
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    // The alias rows name the creator's entry too, because the alias only calls the creator and
    // the allocation is made from there.
    EXPECT_EQ(alloc.call(0).ret, k.entry + 1);
    ASSERT_EQ(ctor.count(), 1u);
    EXPECT_EQ(ctor.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + k.head), 0u);
    EXPECT_EQ(ld32(kBlock + k.head + 4), 0u);
    EXPECT_EQ(ld32(kBlock + k.head - 4), 0x5A5A5A5Au);  // nothing else of its own written
    EXPECT_EQ((call_log()), (std::vector<std::string>{"MemAlloc", "GameObject_Construct"}));
  }
}

TEST_F(RollerHopperCreatorsTest, AFailedAllocationAnswersZeroWithoutConstructing) {
  for (const auto& k : kCases) {
    clear_calls();
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& ctor = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
    // A stale non-zero result shows that the zero comes from the failed allocation.
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ctor.count(), 0u);
  }
}

}  // namespace roller_hopper_creators_test
