/*
 * Checks how guest game objects are created, destroyed and asked for their type, with the
 * allocator, the base constructors and destructors and the free routine replaced by recording
 * fakes. The fixture hands out one fixed block and a fixed clock value, so sizes, addresses and
 * field contents can be compared exactly. Creators are run with a block, where the call order and
 * the exception chain are checked, and with a null block, where no constructor may run. Fakes keep
 * their recorded calls until clear_calls, so the loops that look at call 0 clear them first.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_world_entities_5.h"

namespace animated_lifecycle_test {

constexpr uint32_t kBlock = 0x500000;
constexpr uint32_t kMember = 0x520000;
constexpr uint32_t kMemberVtable = 0x530000;
constexpr uint32_t kMemberDelete = 0x540000;

class AnimatedLifecycleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Each allocation answers the same address, so a creator run in a loop builds over what the
    // previous round left in the block.
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
    // 37.25 has an exact binary form, so the timer fields can be compared for equality.
    stf32(guest_data::GameClock, 37.25f);
  }
  FakeGuestFunction* alloc_;
};

TEST_F(AnimatedLifecycleTest, PlainCreatorsAndStubBuildOnTheGameObjectBase) {
  uint32_t fs_during = 0;
  auto& ctor = fake(guest_addr::GameObject_Construct, "Ctor").does([&](GuestContext& g, const FakeCall& k) {
    // The word at the FS base heads the chain of exception records on 32-bit Windows. It is
    // sampled inside the constructor because the creator has its own record linked during that
    // call and has unlinked it by the time it returns.
    fs_during = ld32(g.g_fs_base);
    g.g_eax = k.ecx;
  });
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
  };
  for (const Case& k : {Case{PlainGameObjectA_Create, 1036, guest_data::PlainGameObjectA_vtable},
                        Case{PlainGameObjectA_CreateStub, 1036, guest_data::PlainGameObjectA_vtable},
                        Case{PlainGameObjectB_Create, 1032, guest_data::PlainGameObjectB_vtable}}) {
    clear_calls();
    uint32_t fs_before = ld32(c.g_fs_base);
    // The result of call_std is the count of argument bytes the routine removes, here none.
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "Ctor"}));
    EXPECT_EQ(alloc_->call(0).args[0], k.size);
    EXPECT_EQ(alloc_->call(0).args[1], 0u);
    EXPECT_EQ(ctor.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    // An exception record holds the next record at +0 and its handler at +4. All three plain
    // creators install the same handler.
    EXPECT_EQ(ld32(fs_during + 4), guest_addr::TrialObject_Create_ExceptionHandler);
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
}

TEST_F(AnimatedLifecycleTest, AnimatedCreatorsStoreTimerAndOverwriteBaseIds) {
  uint32_t fs_during = 0;
  auto& ctor = fake(guest_addr::AnimatedGameObjectBase_Construct, "AnimCtor")
                   .does([&](GuestContext& g, const FakeCall& k) {
                     fs_during = ld32(g.g_fs_base);
                     // The base writes its own IDs and leaves garbage in the derived fields.
                     st32(k.ecx + 852, 0x11111111);
                     st32(k.ecx + 856, 0x22222222);
                     // The derived fields get a pattern that is neither zero nor the clock, so a
                     // creator that skips one of its own fields is noticed.
                     for (uint32_t off : {1504u, 1508u, 1512u, 1528u, 1532u}) st32(k.ecx + off, 0xAAAAAAAA);
                     g.g_eax = k.ecx;
                   });
  for (GuestFn fn : {AnimatedChildHolderB_Create, AnimatedChildHolderB_CreateStub}) {
    clear_calls();
    uint32_t fs_before = ld32(c.g_fs_base);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "AnimCtor"}));
    EXPECT_EQ(alloc_->call(0).args[0], 1520u);
    EXPECT_EQ(ctor.call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), guest_data::AnimatedChildHolderB_vtable);
    EXPECT_EQ(ld32(kBlock + 1504), 0u);
    EXPECT_EQ(ldf32(kBlock + 1508), 0.0f);
    EXPECT_EQ(ldf32(kBlock + 1512), 37.25f);
    // This class keeps the ID the base constructor wrote, unlike the timed class below.
    EXPECT_EQ(ld32(kBlock + 852), 0x11111111u);
    EXPECT_EQ(ld32(fs_during + 4), guest_addr::AnimatedChildHolderB_Create_ExceptionHandler);
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
  for (GuestFn fn : {TimedAnimatedObjectB308200_Create, TimedAnimatedObjectB308200_CreateStub}) {
    clear_calls();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc", "AnimCtor"}));
    EXPECT_EQ(alloc_->call(0).args[0], 1540u);
    EXPECT_EQ(ld32(kBlock), guest_data::TimedAnimatedObjectB308200_vtable);
    EXPECT_EQ(ldf32(kBlock + 1528), 0.0f);
    EXPECT_EQ(ldf32(kBlock + 1532), 37.25f);
    // The base left 0x11111111 and 0x22222222 here, so these values hold only if the creator
    // writes its IDs after the base constructor has run.
    EXPECT_EQ(ld32(kBlock + 852), 0x0300002Eu);
    EXPECT_EQ(ld32(kBlock + 856), 0x010000DAu);
    EXPECT_EQ(ld32(kBlock + 1504), 0xAAAAAAAAu);  // not a field of this class
    EXPECT_EQ(ld32(fs_during + 4), guest_addr::AnimatedChildHolderB_Create_ExceptionHandler);
  }
}

TEST_F(AnimatedLifecycleTest, FailedAllocationBuildsNothing) {
  alloc_->returns(0);
  auto& plain = fake(guest_addr::GameObject_Construct, "Ctor");
  auto& anim = fake(guest_addr::AnimatedGameObjectBase_Construct, "AnimCtor");
  for (GuestFn fn : {PlainGameObjectA_Create, PlainGameObjectB_Create, AnimatedChildHolderB_Create,
                     TimedAnimatedObjectB308200_Create}) {
    uint32_t fs_before = ld32(c.g_fs_base);
    // EAX starts out non-zero so that the null result has to come from the creator itself.
    c.g_eax = 0x1234;
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
  // The fakes are not cleared inside the loop, so a zero count covers all four creators.
  EXPECT_EQ(plain.count(), 0u);
  EXPECT_EQ(anim.count(), 0u);
}

TEST_F(AnimatedLifecycleTest, ChildHolderDestructorsReachTheSharedDestructor) {
  fake(guest_addr::MemFree, "MemFree");
  auto& dtor = fake(guest_addr::TimedAnimatedObjectB_Destruct, "Destruct");
  expect_deleting_dtor(AnimatedChildHolder_DeletingDestruct, guest_addr::MemFree, kBlock,
                       [&](uint32_t self, uint32_t) {
                         ASSERT_GE(dtor.count(), 1u);
                         EXPECT_EQ(call_log().front(), "Destruct");
                         EXPECT_EQ(dtor.call(0).ecx, self);
                       });
  // Cleared so that the next log shows the plain destructor alone: it reaches the shared
  // destructor and frees nothing.
  clear_calls();
  EXPECT_EQ(call_this(AnimatedChildHolder_DestructJump, kBlock), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Destruct"}));
  EXPECT_EQ(dtor.call(0).ecx, kBlock);
}

TEST_F(AnimatedLifecycleTest, HangingDropDestructorReleasesMemberThenGameObjectPart) {
  auto& base = fake(guest_addr::GameObject_Destruct, "BaseDestruct");
  uint32_t fs_during = 0;
  // The member's delete routine takes one argument and removes its 4 bytes itself, as a virtual
  // thiscall method does.
  auto& del = fake(kMemberDelete, "DeleteMember").pops(4).does([&](GuestContext& g, const FakeCall&) {
    fs_during = ld32(g.g_fs_base);
  });
  put_vtable(kMemberVtable, {kMemberDelete});
  put_object(kMember, kMemberVtable);
  // A wrong vtable is planted to show that the destructor puts its own class's table back.
  st32(kBlock, 0xDEAD);
  st32(kBlock + 1036, kMember);
  uint32_t fs_before = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(HangingDropObject_Destruct, kBlock), 0);
  EXPECT_EQ(ld32(kBlock), guest_data::HangingDropObject_vtable);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DeleteMember", "BaseDestruct"}));
  EXPECT_EQ(del.call(0).ecx, kMember);
  // Argument 1 asks the member's deleting destructor, slot 0 of its table, to free the memory as
  // well.
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kBlock + 1036), 0u);
  EXPECT_EQ(base.call(0).ecx, kBlock);
  EXPECT_EQ(ld32(fs_during + 4), guest_addr::HangingDropObject_Destruct_ExceptionHandler);
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);

  // The first run left the member pointer at zero, so a second run must skip the delete call and
  // go straight to the base part.
  clear_calls();
  EXPECT_EQ(call_this(HangingDropObject_Destruct, kBlock), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseDestruct"}));
  EXPECT_EQ(ld32(kBlock + 1036), 0u);

  fake(guest_addr::MemFree, "MemFree");
  // The member pointer is still zero here, which is why the base destructor is expected to be
  // first in the log.
  expect_deleting_dtor(HangingDropObject_DeletingDestruct, guest_addr::MemFree, kBlock,
                       [&](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "BaseDestruct"); });
}

TEST_F(AnimatedLifecycleTest, TypeGettersAnswerTheirDescriptor) {
  struct Case {
    GuestFn fn;
    uint32_t descriptor;
  };
  for (const Case& k : {Case{DescriptorGetterM, guest_data::TypeDescriptor30772C}, Case{DescriptorGetterN, guest_data::TypeDescriptor30773C},
                        Case{DescriptorGetterO, guest_data::TypeDescriptor32BEFC}, Case{DescriptorGetterP, guest_data::TypeDescriptor320C3C},
                        Case{DescriptorGetterQ, guest_data::TypeDescriptor307ED0}, Case{DescriptorGetterR, guest_data::TypeDescriptor307EE0},
                        Case{DescriptorGetterS, guest_data::TypeDescriptor308C20}}) {
    // Zero differs from the descriptor expected, so a getter that leaves EAX alone fails.
    c.g_eax = 0;
    EXPECT_EQ(call_this(k.fn, kBlock), 0);  // virtual slot 0: ECX the object, not read
    EXPECT_EQ(c.g_eax, k.descriptor);
  }
}

}  // namespace animated_lifecycle_test
