/*
 * Checks how three small game-object classes are built, by a constructor and by creator functions,
 * and what three type-descriptor getters return. The allocator, the base constructor and the
 * member constructor are fakes that log their calls and sample guest memory while they run, so a
 * test can check the order of the steps and the state between them. The exception chain's head is
 * seeded before each test and compared after the calls, which shows that a frame linked during the
 * work is unlinked again.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_object_core.h"

namespace small_classes_test {

using Log = std::vector<std::string>;

constexpr uint32_t kBlock = 0x500000;

class SmallClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Reads block_ when it is called, not when it is set up, so a test can make the allocation
    // fail by zeroing block_ later.
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = block_;
      head_at_alloc_ = ld32(kThreadBlock);
    });
    base_ = &fake(guest_addr::GameObject_Construct, "Base").does([](GuestContext& g, const FakeCall& k) {
      // Leaves a marker in the vtable slot, so the vtable checks pass only if the slot is written
      // after the base constructor has run.
      st32(k.ecx, 0xBA5E);
      g.g_eax = k.ecx;
    });
    member_ = &fake(guest_addr::InterfaceMemberA_Construct, "Member").does([this](GuestContext& g, const FakeCall& k) {
      // Samples the slot in the middle of construction; a vtable stored only after the member was
      // built would show up here as the base's marker.
      vtable_at_member_ = ld32(kBlock);
      g.g_eax = k.ecx;
    });
    st32(kThreadBlock, 0x1234);  // the exception chain's head before the call
  }
  void check_head() { EXPECT_EQ(ld32(kThreadBlock), 0x1234u); }
  uint32_t block_ = kBlock;
  uint32_t head_at_alloc_ = 0, vtable_at_member_ = 0;
  FakeGuestFunction *alloc_, *base_, *member_;
};

TEST_F(SmallClassesTest, ConstructBuildsTheMemberAfterTheTable) {
  EXPECT_EQ(call_this(GameObject1056_Construct, kBlock), 0);
  EXPECT_EQ(call_log(), (Log{"Base", "Member"}));
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::GameObject1056_vtable);
  EXPECT_EQ(vtable_at_member_, guest_data::GameObject1056_vtable);
  EXPECT_EQ(member_->call(0).ecx, kBlock + 1020);
  check_head();
}

TEST_F(SmallClassesTest, CreatorsAllocateAndConstruct) {
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
    Log log;
  } cases[] = {
      {GameObject1056_Create, 1056, guest_data::GameObject1056_vtable, {"MemAlloc", "Base", "Member"}},
      {GameObject1056_CreateEntry, 1056, guest_data::GameObject1056_vtable, {"MemAlloc", "Base", "Member"}},
      {GameObject1420_Create, 1420, guest_data::GameObject1420_vtable, {"MemAlloc", "Base"}},
      {GameObject1420_CreateEntry, 1420, guest_data::GameObject1420_vtable, {"MemAlloc", "Base"}},
      {GameObject1020_Create, 1020, guest_data::GameObject1020_vtable, {"MemAlloc", "Base"}},
      {GameObject1020_CreateEntry, 1020, guest_data::GameObject1020_vtable, {"MemAlloc", "Base"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Wipes the previous case's vtable, since neighbouring cases expect the same value and a stale
    // one could match.
    st32(kBlock, 0);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(alloc_->call(0).args[0], k.size);
    EXPECT_EQ(alloc_->call(0).args[1], 0u);
    EXPECT_EQ(base_->call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_NE(head_at_alloc_, 0x1234u);  // a frame is linked while it runs
    check_head();
  }
}

TEST_F(SmallClassesTest, FailedAllocationConstructsNothing) {
  // With a null block the log must stop at the allocation, and the null is handed back in eax.
  block_ = 0;
  for (GuestFn fn : {GameObject1056_Create, GameObject1420_Create, GameObject1020_Create, GameObject1020_CreateEntry}) {
    clear_calls();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(call_log(), (Log{"MemAlloc"}));
    EXPECT_EQ(c.g_eax, 0u);
    check_head();
  }
}

TEST_F(SmallClassesTest, TypeDescriptorGetters) {
  EXPECT_EQ(call_std(GetTypeDescriptor31C0D8), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_31C0D8);
  EXPECT_EQ(call_std(GetTypeDescriptor31C0E8), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_31C0E8);
  EXPECT_EQ(call_std(GetTypeDescriptor31C0F8), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor_31C0F8);
}

}  // namespace small_classes_test
