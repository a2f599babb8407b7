/*
 * Runs the three creators, directly and through their jump stubs, against fakes of the allocator,
 * the base constructor and the member's constructor. The fakes log their names, so the order of
 * construction is read from the call log. The base and member fakes also look at the block's first
 * word while they run, which pins the store of the virtual table between the two calls. A second
 * test lets the allocation fail and expects neither constructor to be reached.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_1.h"

namespace param_entities_test {

constexpr uint32_t kBlock = 0x600000;

class ParamEntitiesTest : public GuestTest {};

TEST_F(ParamEntitiesTest, CreatorsBuildBaseVtableAndMember) {
  struct Case {
    GuestFn create, thunk;
    uint32_t size, vtable, member;
  };
  for (const Case& k : {Case{ParamEntity1196_Create, ParamEntity1196_CreateThunk, 1196, guest_data::ParamEntity1196_vtable, 1020},
                        Case{ParamEntity1208_Create, ParamEntity1208_CreateThunk, 1208, guest_data::ParamEntity1208_vtable, 1020},
                        Case{ParamEntity1236_Create, ParamEntity1236_CreateThunk, 1236, guest_data::ParamEntity1236_vtable, 1092}}) {
    SCOPED_TRACE(k.size);
    for (GuestFn fn : {k.create, k.thunk}) {
      clear_calls();
      // The previous pass left a class table in the first word; without this zero the base fake's
      // check would fail on the next pass.
      st32(kBlock, 0);
      // For the 1196- and 1208-byte classes this is the member's first word, for the 1236-byte
      // class a word ahead of its member at 1092. The member's constructor is a fake, so a change
      // here could only come from the creator.
      st32(kBlock + 1020, 0xAAAA5555u);
      auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
      auto& base = fake(guest_addr::GameObject_Construct, "Base").does([](GuestContext&, const FakeCall&) {
        EXPECT_EQ(ld32(kBlock), 0u);  // the class's table is stored after the base
      });
      uint32_t vt_at_member = 0;
      auto& member = fake(guest_addr::ObjectParamBlock_ctor, "Member").does([&](GuestContext&, const FakeCall&) {
        vt_at_member = ld32(kBlock);
      });
      c.g_ecx = 0xDEAD0000u;
      EXPECT_EQ(call_std(fn), 0);
      EXPECT_EQ(c.g_eax, kBlock);
      EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Base", "Member"}));
      EXPECT_EQ(alloc.call(0).args[0], k.size);
      EXPECT_EQ(alloc.call(0).args[1], 0u);
      EXPECT_EQ(base.call(0).ecx, kBlock);
      EXPECT_EQ(member.call(0).ecx, kBlock + k.member);
      EXPECT_EQ(vt_at_member, k.vtable);
      EXPECT_EQ(ld32(kBlock), k.vtable);
      EXPECT_EQ(ld32(kBlock + 1020), 0xAAAA5555u);  // not written by the creator
    }
  }
}

TEST_F(ParamEntitiesTest, FailedAllocationRunsNoConstructor) {
  for (GuestFn fn : {ParamEntity1196_Create, ParamEntity1208_CreateThunk, ParamEntity1236_Create}) {
    clear_calls();
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    fake(guest_addr::GameObject_Construct, "Base");
    fake(guest_addr::ObjectParamBlock_ctor, "Member");
    c.g_eax = 7;
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), std::vector<std::string>{"MemAlloc"});
  }
}

}  // namespace param_entities_test
