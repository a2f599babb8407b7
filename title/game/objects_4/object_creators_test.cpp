/*
 * Runs four object creators and their stubs through one table and checks block size, call order,
 * vtable, cleared field and exception frame. The allocator fake hands out the same block every
 * time, so the marker words are written again before each case. A last pass lets the allocation
 * fail.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"

namespace object_creators_test {

constexpr uint32_t kBlock = 0x500000;

class ObjectCreatorsTest : public GuestTest {};

TEST_F(ObjectCreatorsTest, CreatorsAndStubs) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  uint32_t fs_during = 0;
  auto& ctor = fake(guest_addr::GameObject_Construct, "Ctor").does([&](GuestContext& g, const FakeCall& k) {
    fs_during = ld32(g.g_fs_base);
    g.g_eax = k.ecx;
  });
  struct Case {
    GuestFn fn;
    // Offset of the one field the creator has to zero itself, or 0 when it clears neither of the
    // two watched words.
    uint32_t size, vtable, cleared;
  };
  for (const Case& k : {Case{IdLinkedObject_Create, 1040, guest_data::PeriodicSpawnerObject_vtable, 1036},
                        Case{IdLinkedObject_CreateStub, 1040, guest_data::PeriodicSpawnerObject_vtable, 1036},
                        Case{PlainGameObjectC_Create, 1100, guest_data::ShuttleMoverObject_vtable, 0},
                        Case{PlainGameObjectC_CreateStub, 1100, guest_data::ShuttleMoverObject_vtable, 0},
                        Case{GameStateLinkedObject_Create, 1020, guest_data::CollectableCountTrigger_vtable, 0},
                        Case{GameStateLinkedObject_CreateStub, 1020, guest_data::CollectableCountTrigger_vtable, 0},
                        Case{PlainGameObjectD_Create, 1036, guest_data::OwnerObject_vtable, 1020},
                        Case{PlainGameObjectD_CreateStub, 1036, guest_data::OwnerObject_vtable, 1020}}) {
    clear_calls();
    // The constructor fake writes nothing to the block, so a zero found here later can come only
    // from the creator. For the 1036-byte object the word at +1036 lies just past its end and has
    // to keep its marker.
    st32(kBlock + 1020, 0xAAAA);
    st32(kBlock + 1036, 0xAAAA);
    uint32_t fs_before = ld32(c.g_fs_base);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "Ctor"}));
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(ctor.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + 1020), k.cleared == 1020 ? 0u : 0xAAAAu);
    EXPECT_EQ(ld32(kBlock + 1036), k.cleared == 1036 ? 0u : 0xAAAAu);
    // The record is read after the creator has returned, from stack that is released but not yet
    // overwritten.
    EXPECT_EQ(ld32(fs_during + 4), guest_addr::SlotStateObject_Create_Unwind);
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
  clear_calls();
  alloc.returns(0);
  for (GuestFn fn : {IdLinkedObject_Create, PlainGameObjectC_Create, GameStateLinkedObject_Create,
                     PlainGameObjectD_Create}) {
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  // The log was cleared once before the loop, so this count covers all four failed allocations.
  EXPECT_EQ(ctor.count(), 0u);
}

}  // namespace object_creators_test
