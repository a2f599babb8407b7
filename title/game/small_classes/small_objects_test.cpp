/*
 * Runs the object creators and the slot 41 forwarder with the allocator and constructors faked, so
 * what is checked is the order of calls, their arguments and the words written to guest memory.
 * The faked allocator answers kObject, and the table pointer is then read back from that address.
 * The forwarder test builds its own table instead.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_object_modes.h"

namespace small_objects_test {

constexpr uint32_t kObject = 0x500000;

class SmallObjectsTest : public GuestTest {};

TEST_F(SmallObjectsTest, ParamStateObjectBuildsItsMembers) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObject);
  fake(guest_addr::GameObject_Construct, "Base");
  auto& block = fake(guest_addr::ObjectParamBlock_ctor, "Block");
  auto& state = fake(guest_addr::ObjectStateBlock_Init, "State");
  // Going in through CreateEntry also covers its pass on to Create.
  EXPECT_EQ(call_std(ParamStateObject_CreateEntry), 0);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(alloc.call(0).args[0], 1332u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "Base", "Block", "State"}));
  EXPECT_EQ(block.call(0).ecx, kObject + 1020);
  EXPECT_EQ(state.call(0).ecx, kObject + 1164);
  EXPECT_EQ(ld32(kObject), guest_data::SummonedObject_vtable);
  // A zero block must end the work before the base constructor, which leaves Alloc alone in the
  // log.
  alloc.returns(0);
  clear_calls();
  call_std(ParamStateObject_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
}

TEST_F(SmallObjectsTest, PlainObjects) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObject);
  fake(guest_addr::GameObject_Construct, "Base");
  call_std(PlainObjectA_Create);
  EXPECT_EQ(alloc.call(0).args[0], 1020u);
  EXPECT_EQ(ld32(kObject), guest_data::PlainObjectA_vtable_315188);
  // The same block comes back, so B must overwrite the table pointer A left.
  call_std(PlainObjectB_Create);
  EXPECT_EQ(ld32(kObject), guest_data::PlainObjectB_vtable_315398);
  call_this(PlainObjectB_GetTypeDescriptor, 0);
  EXPECT_EQ(c.g_eax, guest_data::PlainObjectB_TypeDescriptor);
}

TEST_F(SmallObjectsTest, ForwarderJumpsIntoSlot41) {
  constexpr uint32_t kVtable = 0x510000, kSlot = 0x600000;
  put_object(kObject, kVtable);
  // Slot 41 of four-byte entries lies at 4 * 41 = 164.
  st32(kVtable + 164, kSlot);
  auto& slot = fake(kSlot, "Slot41").pops(8).returns(0x99);
  // The 8 popped bytes come from the slot's own return, as the forwarder jumps and never returns
  // itself.
  EXPECT_EQ(call_this(InvokeVirtual164, kObject, 5u, 6u), 8);
  EXPECT_EQ(c.g_eax, 0x99u);
  EXPECT_EQ(slot.call(0).ecx, kObject);
  EXPECT_EQ(slot.call(0).args[0], 5u);
  EXPECT_EQ(slot.call(0).args[1], 6u);
}

}  // namespace small_objects_test
