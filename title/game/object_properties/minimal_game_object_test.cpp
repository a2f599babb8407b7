/*
 * Checks how the minimal game object is created and destroyed, and how its small field routines
 * treat registers and guest memory. Each test runs a guest function at a made-up object address,
 * with fakes in place of the guest routines it would call. The fakes record ECX, stack arguments
 * and return address, and the tests compare those with what the function left behind. call_std and
 * call_this answer the number of argument bytes the function popped, hence the comparisons with 0
 * and 4.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/game_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace minimal_game_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kOther = 0x510000;


class MinimalGameObjectTest : public GuestTest {};

TEST_F(MinimalGameObjectTest, CreateAllocatesConstructsAndInstallsTheTable) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  // The fake constructor writes the base table into the block. The table check at the end
  // therefore passes only if Create stores its own table after construction; an earlier store
  // would be overwritten.
  auto& construct = fake(guest_addr::GameObject_Construct, "GameObject_Construct")
                        .does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx, guest_data::GameObject_vtable); })
                        .returns(kObj);
  EXPECT_EQ(call_std(MinimalGameObject_Create), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "GameObject_Construct"}));
  EXPECT_EQ(alloc.call(0).args[0], 1020u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(construct.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::MinimalGameObject_vtable);
}

TEST_F(MinimalGameObjectTest, CreateAnswersZeroWhenTheAllocationFails) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  c.g_eax = 0x1234;
  EXPECT_EQ(call_std(MinimalGameObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The constructor is absent from the log: without a block it would be run on address 0.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
}

TEST_F(MinimalGameObjectTest, DestructPutsBackItsTableAndContinuesIntoTheBase) {
  uint32_t seen = 0;
  // The table word is sampled inside the fake, because a look after the return could not tell
  // whether it was in place when the base destructor began.
  auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct")
                   .does([&](GuestContext& g, const FakeCall&) { seen = ld32(g.g_ecx); });
  st32(kObj, 0xDEADBEEF);
  EXPECT_EQ(call_this(MinimalGameObject_Destruct, kObj), 0);
  ASSERT_EQ(base.count(), 1u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(base.call(0).ret, kTestReturn);  // a jump: the base returns to our caller
  EXPECT_EQ(seen, guest_data::MinimalGameObject_vtable);
}

TEST_F(MinimalGameObjectTest, DeletingDestructRunsTheDestructorAndFreesOnBitZero) {
  fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  expect_deleting_dtor(MinimalGameObject_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) {
                         // The base destructor must be the first faked call, so the block cannot
                         // have been freed before it ran.
                         EXPECT_EQ(call_log().at(0), "GameObject_Destruct");
                         EXPECT_EQ(ld32(self), guest_data::MinimalGameObject_vtable);
                       });
}

TEST_F(MinimalGameObjectTest, TypeDescriptor) {
  EXPECT_EQ(call_this(MinimalGameObject_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::MinimalGameObject_TypeDescriptor);
}

TEST_F(MinimalGameObjectTest, IsActiveUnlessPlayingTheEndingAnimation) {
  const struct {
    uint32_t animation;
    uint8_t active;
  } cases[] = {{0x09000073u, 0}, {0x09000072u, 1}, {0u, 1}, {0x09000074u, 1}};
  for (const auto& k : cases) {
    st32(kObj + GameObject::kCurrentAnimation, k.animation);
    // The argument 7 has no influence on the answer but must still be popped, hence 4.
    EXPECT_EQ(call_this(GameObject_IsActive, kObj, 7u), 4);
    EXPECT_EQ(c.al(), k.active) << std::hex << k.animation;  // AL alone is the answer
  }
}

TEST_F(MinimalGameObjectTest, TestHitFlags109) {
  const struct {
    uint32_t flags;
    uint8_t hit;
  } cases[] = {{0x001u, 1}, {0x008u, 1}, {0x100u, 1}, {0x0F6u, 0}, {0xFFFFFEF6u, 0}, {0u, 0},
               {0x109u, 1}};
  for (const auto& k : cases) {
    // ECX is 0 because the answer depends on the argument alone. 0xFFFFFEF6 is every bit except
    // the three tested ones and must still give 0.
    EXPECT_EQ(call_this(Object_TestHitFlags109, 0u, k.flags), 4);
    EXPECT_EQ(c.al(), k.hit) << std::hex << k.flags;  // AL alone is the answer
  }
}

TEST_F(MinimalGameObjectTest, ClearTargetModeDropsTheTargetAndSetsTheDefaultMode) {
  const struct {
    uint16_t before, after;
  } cases[] = {{0x0030, 0x0010}, {0x0000, 0x0010}, {0x0020, 0x0010}, {0xFFFF, 0xFFDF},
               {0x8001, 0x8011}};
  for (const auto& k : cases) {
    st32(kObj + GameObject::kTargetPointer, 0x600000);
    st16(kObj + GameObject::kTargetModeFlags, k.before);
    // A marker in the halfword after the flags shows that the write is 16 bits wide. Traced for
    // 0xFFFF: clearing 0x30 gives 0xFFCF, and setting 0x10 gives 0xFFDF.
    st16(kObj + GameObject::kTargetModeFlags + 2, 0xBEEF);
    // All ones beforehand, so the upper half of EAX must be cleared by the routine.
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(Object_ClearTargetMode, kObj), 0);
    EXPECT_EQ(ld32(kObj + GameObject::kTargetPointer), 0u);
    EXPECT_EQ(ld16(kObj + GameObject::kTargetModeFlags), k.after);
    EXPECT_EQ(ld16(kObj + GameObject::kTargetModeFlags + 2), 0xBEEF);
    EXPECT_EQ(c.g_eax, static_cast<uint32_t>(k.after));
  }
}

TEST_F(MinimalGameObjectTest, LinkObjectBeforeHandsBothGroupNodesToTheListRoutine) {
  auto& link = fake(guest_addr::ListNode_InsertBeforeIfUnlinked, "ListNode_InsertBeforeIfUnlinked")
                   .pops(4);
  EXPECT_EQ(call_this(GameObject_LinkObjectBefore, kObj, kOther), 4);
  ASSERT_EQ(link.count(), 1u);
  EXPECT_EQ(link.call(0).ecx, kObj + GameObject::kGroupLink);
  EXPECT_EQ(link.call(0).args[0], kOther + GameObject::kGroupLink);
  // The list routine gets our caller's return address, so it pops the argument itself and
  // LinkObjectBefore does nothing after it.
  EXPECT_EQ(link.call(0).ret, kTestReturn);
}

}  // namespace minimal_game_object_test
