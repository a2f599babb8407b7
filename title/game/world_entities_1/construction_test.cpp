/*
 * Runs the constructor, creators, deleting destructor and small getters against a fixed guest
 * block, with the allocator and the base and member constructors faked. The fakes look at the
 * block in the middle of construction, which shows the order in which the virtual table is stored.
 * Fields are given known values beforehand, so the tests can tell a cleared field from one left
 * alone.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_1.h"

namespace construction_test {

constexpr uint32_t kBlock = 0x600000;

class ConstructionTest : public GuestTest {};

TEST_F(ConstructionTest, ConstructorBuildsBaseTableMemberAndClearsTheOwnedObject) {
  // A nonzero value, so the zero expected at the end must have been written by the constructor.
  st32(kBlock + 1020, 0x1234);
  auto& base = fake(guest_addr::GameObject_Construct, "Base");
  // This runs while the entity is half built: its virtual table must be in place before the member
  // at +1024 is constructed.
  auto& member = fake(guest_addr::ObjectParamBlock_ctor, "Member").does([](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kBlock), guest_data::WorldEntity_vtable);
  });
  EXPECT_EQ(call_this(WorldEntity_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base", "Member"}));
  EXPECT_EQ(base.call(0).ecx, kBlock);
  EXPECT_EQ(member.call(0).ecx, kBlock + 1024);
  EXPECT_EQ(ld32(kBlock + 1020), 0u);
}

TEST_F(ConstructionTest, CreatorsAndStubs) {
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
  };
  for (const Case& k : {Case{WorldEntity_Create, 1228, guest_data::WorldEntity_vtable},
                        Case{WorldEntity1232_Create, 1232, guest_data::WorldEntity1232_vtable},
                        Case{WorldEntity1232_CreateThunk, 1232, guest_data::WorldEntity1232_vtable},
                        Case{WorldEntity1240A_Create, 1240, guest_data::WorldEntity1240A_vtable},
                        Case{WorldEntity1240B_Create, 1240, guest_data::WorldEntity1240B_vtable},
                        Case{WorldEntity1240B_CreateThunk, 1240, guest_data::WorldEntity1240B_vtable},
                        Case{WorldEntity1244_Create, 1244, guest_data::WorldEntity1244_vtable},
                        Case{WorldEntity1244_CreateThunk, 1244, guest_data::WorldEntity1244_vtable}}) {
    SCOPED_TRACE(k.size);
    clear_calls();
    // The cases share one block, so the table and owned pointer left by the previous case are
    // overwritten first.
    st32(kBlock, 0);
    st32(kBlock + 1020, 0x99);
    // Markers over +1228 to +1243, where the derived classes' extra bytes lie. The creators must
    // leave them alone: a 1232-byte object owns the word at +1228, yet it is not cleared.
    put_words(kBlock + 1228, {0xA1A1A1A1u, 0xA2A2A2A2u, 0xA3A3A3A3u, 0xA4A4A4A4u});
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    std::vector<uint32_t> tables;
    // Stores the base class's table as a real base constructor would, so the creator has to
    // replace it afterwards.
    fake(guest_addr::GameObject_Construct, "Base").does([&](GuestContext&, const FakeCall&) { st32(kBlock, guest_data::GameObject_vtable); });
    auto& member = fake(guest_addr::ObjectParamBlock_ctor, "Member").does([&](GuestContext&, const FakeCall&) {
      tables.push_back(ld32(kBlock));
    });
    // A creator takes no object, so a junk ecx must have no effect; the block has to come from
    // MemAlloc's result.
    c.g_ecx = 0xDEAD0000u;
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(member.call(0).ecx, kBlock + 1024);
    // A single entry also proves that the member constructor ran once.
    EXPECT_EQ(tables, std::vector<uint32_t>{k.vtable});  // never the plain class's table first
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + 1020), 0u);
    EXPECT_EQ(ld32(kBlock + 1228), 0xA1A1A1A1u);
    EXPECT_EQ(ld32(kBlock + 1240), 0xA4A4A4A4u);
  }
}

TEST_F(ConstructionTest, FailedAllocationConstructsNothing) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  // Faked so that a wrong call on the null block would show in the log.
  fake(guest_addr::GameObject_Construct, "Base");
  EXPECT_EQ(call_std(WorldEntity1240A_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"MemAlloc"});
}

TEST_F(ConstructionTest, DeletingDestructorB) {
  auto& dtor = fake(guest_addr::WorldEntity61_Destruct, "Dtor");
  expect_deleting_dtor(WorldEntity_DeletingDestructB, guest_addr::MemFree, kBlock, [&](uint32_t, uint32_t) {});
  // The destructor must receive the object in ecx before its memory is released.
  EXPECT_EQ(dtor.call(0).ecx, kBlock);
}

TEST_F(ConstructionTest, GettersAndConstantFalse) {
  struct Case {
    GuestFn fn;
    uint32_t value;
  };
  for (const Case& k : {Case{EntityTypeDescriptorB_Get, guest_data::EntityTypeDescriptorB},
                        Case{EntityTypeDescriptorD_Get, guest_data::EntityTypeDescriptorD},
                        Case{EntityTypeDescriptorE_Get, guest_data::EntityTypeDescriptorE},
                        Case{EntityTypeDescriptorF_Get, guest_data::EntityTypeDescriptorF}}) {
    EXPECT_EQ(call_this(k.fn, 0u), 0);
    EXPECT_EQ(c.g_eax, k.value);
  }
  // Pins the distance between the first and last descriptor, which comparing each getter with its
  // own symbol would not catch.
  EXPECT_EQ(guest_data::EntityTypeDescriptorF - guest_data::EntityTypeDescriptorB, 64u);
  // The returned 4 is the size of the one stack argument, which the function must pop although it
  // ignores it.
  EXPECT_EQ(call_this(ReturnFalseOneArg, kBlock, 1u), 4);
  // The query sets just the low byte of eax, so the rest of the register is not checked.
  EXPECT_EQ(c.al(), 0u);
}

}  // namespace construction_test
