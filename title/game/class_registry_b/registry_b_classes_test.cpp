/*
 * Runs the registry's functions on a guest context with the allocator, the constructors and the
 * destructor replaced by fakes. The fakes record their calls, so the tests can check the order of
 * construction, the arguments and the object addresses as well as the words left in guest memory.
 * Registers, stack pointer and exception chain are compared before and after, because guest
 * callers depend on them. The creators are driven through a successful and a failed allocation.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"

namespace registry_b_classes_test {

// The address the fake allocator hands out; the tests read the object's words relative to it.
constexpr uint32_t kBlock = 0x500000;

class RegistryBClassesTest : public GuestTest {};

TEST_F(RegistryBClassesTest, GettersAnswerTheirConstantOnly) {
  struct Case {
    GuestFn fn;
    uint32_t value;
  };
  // Three descriptor getters stand for their group, while all eleven spawn IDs are listed, since
  // their values follow no rule that a sample could confirm.
  for (const Case& k : {Case{RegistryBObject_GetTypeDescriptor, guest_data::RegistryBObject_TypeDescriptor}, Case{RegistryBObject04_GetTypeDescriptor, guest_data::RegistryBObject04_TypeDescriptor},
                        Case{RegistryBObject14_GetTypeDescriptor, guest_data::RegistryBObject14_TypeDescriptor}, Case{RegistryBObject04_GetSpawnTypeId, 0x0400017Eu},
                        Case{RegistryBObject01_GetSpawnTypeId, 0x040000EAu}, Case{RegistryBObject08_GetSpawnTypeId, 0x040001BCu},
                        Case{RegistryBObject14_GetSpawnTypeId, 0x04000121u}, Case{RegistryBObject03_GetSpawnTypeId, 0x040000ECu},
                        Case{RegistryBObject06_GetSpawnTypeId, 0x040000EDu}, Case{RegistryBObject07_GetSpawnTypeId, 0x040000E9u},
                        Case{RegistryBObject10_GetSpawnTypeId, 0x04000123u}, Case{RegistryBObject11_GetSpawnTypeId, 0x04000124u},
                        Case{RegistryBObject12_GetSpawnTypeId, 0x04000125u}, Case{RegistryBObject13_GetSpawnTypeId, 0x04000122u}}) {
    c.g_ecx = 0x1234;
    // A marker in ESI shows whether a getter disturbs a register that its caller expects to keep.
    c.g_esi = 0x5678;
    uint32_t esp = c.g_esp;
    // The helper's result is the number of argument bytes the function popped, here none.
    EXPECT_EQ(call_this(k.fn, 0x1234), 0);
    EXPECT_EQ(c.g_eax, k.value);
    EXPECT_EQ(c.g_esi, 0x5678u);
    EXPECT_EQ(c.g_esp, esp);
  }
}

TEST_F(RegistryBClassesTest, CreatorsBuildBaseTableScaleAndParamBlock) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  uint32_t handler = 0;
  fake(guest_addr::GameObject_Construct, "Ctor").does([&](GuestContext& g, const FakeCall& k) {
    // The head of the exception chain is at the FS base and the handler is the second word of that
    // record. It has to be read inside the constructor, while the creator's frame is still linked.
    handler = ld32(ld32(g.g_fs_base) + 4);
    g.g_eax = k.ecx;
  });
  auto& block = fake(guest_addr::ObjectParamBlock_ctor, "Block");
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
  };
  // The cases mix creators with second entries and small with large classes, so both branches are
  // reached by both routes.
  for (const Case& k : {Case{RegistryBObject_Create, 1064, guest_data::RegistryBObject_vtable}, Case{RegistryBObject01_CreateEntry, 1064, guest_data::RegistryBObject01_vtable},
                        Case{RegistryBObject04_Create, 1208, guest_data::RegistryBObject04_vtable}, Case{RegistryBObject04_CreateEntry, 1208, guest_data::RegistryBObject04_vtable},
                        Case{RegistryBObject05_CreateEntry, 1064, guest_data::RegistryBObject05_vtable},
                        Case{RegistryBObject08_Create, 1064, guest_data::RegistryBObject08_vtable}, Case{RegistryBObject09_CreateEntry, 1208, guest_data::RegistryBObject09_vtable},
                        Case{RegistryBObject14_Create, 1208, guest_data::RegistryBObject14_vtable}}) {
    // The log is emptied for each case so that call(0) means this creator's call and not an
    // earlier one's.
    clear_calls();
    // Table and scale are wiped because every case reuses the same block; the previous object's
    // words could otherwise pass the check.
    st32(kBlock, 0);
    st32(kBlock + 1048, 0);
    c.g_esi = 0x77;
    uint32_t fs = ld32(c.g_fs_base);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(c.g_esi, 0x77u);
    // The chain head must be back at its earlier value, which shows that the frame was unlinked.
    EXPECT_EQ(ld32(c.g_fs_base), fs);
    EXPECT_EQ(handler, guest_addr::RegistryBObject_Create_Unwind);
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + 1048), 0x3F800000u);
    if (k.size == 1208) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "Ctor", "Block"}));
      // The member's this is 0x500000 + 1064 = 0x500428.
      EXPECT_EQ(block.call(0).ecx, kBlock + 1064);
    } else {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "Ctor"}));
    }
  }
}

TEST_F(RegistryBClassesTest, CreatorWithoutMemoryBuildsNothing) {
  fake(guest_addr::MemAlloc, "Alloc").returns(0);
  auto& ctor = fake(guest_addr::GameObject_Construct, "Ctor");
  c.g_esi = 0x99;
  // Both sizes and one second entry take the failure path.
  for (GuestFn fn : {RegistryBObject_Create, RegistryBObject04_Create, RegistryBObject13_CreateEntry}) {
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(c.g_esi, 0x99u);
  }
  // The count covers all three calls together.
  EXPECT_EQ(ctor.count(), 0u);
}

TEST_F(RegistryBClassesTest, CameraAxesGoToTheParamBlock) {
  // The fake pops its single argument, as the real callee's convention requires for a balanced
  // stack.
  auto& axes = fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);  // answers nothing
  EXPECT_EQ(call_this(RegistryBObject_ApplyCameraAxes1064, kBlock), 0);
  ASSERT_EQ(axes.count(), 1u);
  EXPECT_EQ(axes.call(0).ecx, kBlock);
  EXPECT_EQ(axes.call(0).args[0], kBlock + 1064);
}

TEST_F(RegistryBClassesTest, DeletingDestructRunsThePlacedObjectDestructor) {
  auto& dtor = fake(guest_addr::PlacedObject_Destruct, "Dtor");
  expect_deleting_dtor(RegistryBObject_DeletingDestruct, guest_addr::MemFree, kBlock,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(dtor.calls().back().ecx, self); });
}

}  // namespace registry_b_classes_test
