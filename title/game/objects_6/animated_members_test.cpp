/*
 * Checks how the object creates, keeps and destroys its owned records, and how it reports path
 * progress, drops its attachment handle and moves along its facing. Creation runs from the faked
 * allocator through a faked constructor to an acquire or init call. On success the pointer stays
 * in the object's field, and on failure the block goes to its own virtual destructor and the field
 * returns to zero. The allocator answers the same block each time, so call counts and the log, not
 * addresses, show whether a second record was made.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"

namespace animated_members_test {

using objects6_fixture::kObj;
using objects6_fixture::kScene;

// A block whose first word is this address sends virtual slot 0 to the fake destructor at
// kRefDtor.
constexpr uint32_t kRefVt = 0x540000;
constexpr uint32_t kRefDtor = 0x541000;
constexpr uint32_t kBlock = 0x560000;

class AnimatedMembersTest : public objects6_fixture::AnimObjectTest {
 protected:
  // The faked constructors write no vtable, so a test that expects a destructor call must store
  // kRefVt in the block itself.
  void SetUp() override {
    AnimObjectTest::SetUp();
    st32(kRefVt, kRefDtor);
    dtor_ = &fake(kRefDtor, "Dtor").pops(4);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  }
  FakeGuestFunction* dtor_ = nullptr;
  FakeGuestFunction* alloc_ = nullptr;
};

TEST_F(AnimatedMembersTest, DestructUnlinksThenReleasesMembersInOrder) {
  const uint32_t members[3] = {0x570000, 0x571000, 0x572000};
  // The array is in order of destruction, not of offset: members[0] goes to +1172 because the
  // follower is destroyed first. Distinct addresses let the checks below tell the three calls
  // apart.
  put_words(kObj + 1168, {members[1], members[0], members[2]});  // +1168, +1172, +1176
  for (uint32_t m : members) st32(m, kRefVt);
  // A junk first word shows that teardown writes the base vtable back.
  st32(kObj, 0x12345);
  auto& unlink = fake(guest_addr::ListNode_Unlink, "Unlink");
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  EXPECT_EQ(call_this(AnimatedGameObjectBase_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Unlink", "Dtor", "Dtor", "Dtor", "Base"}));
  EXPECT_EQ(unlink.call(0).ecx, kObj + 884);
  EXPECT_EQ(dtor_->call(0).ecx, members[0]);  // the follower +1172 first
  EXPECT_EQ(dtor_->call(1).ecx, members[1]);  // then the reference +1168
  EXPECT_EQ(dtor_->call(2).ecx, members[2]);  // then the area record +1176
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dtor_->call(i).args[0], 1u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::AnimatedGameObjectBase_vtable);
  for (uint32_t f = 1168; f <= 1176; f += 4) EXPECT_EQ(ld32(kObj + f), 0u);
}

// Null fields get no destructor call, while the unlink and the base teardown still run.
TEST_F(AnimatedMembersTest, DestructSkipsEmptyMembers) {
  fake(guest_addr::ListNode_Unlink, "Unlink");
  fake(guest_addr::GameObject_Destruct, "Base");
  call_this(AnimatedGameObjectBase_Destruct, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Unlink", "Base"}));
}

TEST_F(AnimatedMembersTest, AssetRefCreatedAndAcquired) {
  auto& ctor = fake(guest_addr::AssetRef_Construct, "Construct").returns(kBlock);
  auto& acquire = fake(guest_addr::AssetRef_Acquire, "Acquire").pops(4).returns(1);
  EXPECT_EQ(call_this(GameObject_CreateAssetRef1168, kObj, 0x0B000005u), 4);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ld32(kObj + 1168), kBlock);
  EXPECT_EQ(alloc_->call(0).args[0], 8u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ctor.call(0).ecx, kBlock);
  EXPECT_EQ(acquire.call(0).ecx, kBlock);
  EXPECT_EQ(acquire.call(0).args[0], 0x0B000005u);
  // A second call keeps the first reference.
  clear_calls();
  // The ID differs from the first one, yet the held reference comes back: the method does not
  // compare IDs, and nothing is allocated or acquired.
  EXPECT_EQ(call_this(GameObject_CreateAssetRef1168, kObj, 0x0B000009u), 4);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(AnimatedMembersTest, AssetRefThatDoesNotResolveIsDestroyed) {
  fake(guest_addr::AssetRef_Construct, "Construct").returns(kBlock);
  fake(guest_addr::AssetRef_Acquire, "Acquire").pops(4).returns(0);
  // The failure path calls through the block's vtable, so the block needs one before the acquire
  // fails.
  st32(kBlock, kRefVt);
  EXPECT_EQ(call_this(GameObject_CreateAssetRef1168, kObj, 0x0B000005u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 1168), 0u);
  ASSERT_EQ(dtor_->count(), 1u);
  EXPECT_EQ(dtor_->call(0).ecx, kBlock);
  EXPECT_EQ(dtor_->call(0).args[0], 1u);
}

// The ID is tested before the held reference. In the first case the call therefore answers 0
// although +1168 holds 0x570000, and that pointer must survive. When the allocation fails, the
// constructor is skipped and the field is left at zero.
TEST_F(AnimatedMembersTest, AssetRefRefusals) {
  struct Case {
    const char* what;
    uint32_t id, scene, member, alloc, expect;
  };
  for (const Case& k : {Case{"no asset -1", 0xFFFFFFFFu, kScene, 0x570000, kBlock, 0},
                        Case{"no asset 0x0B000000", 0x0B000000u, kScene, 0, kBlock, 0},
                        Case{"no scene object", 0x0B000001u, 0, 0, kBlock, 0},
                        Case{"allocation fails", 0x0B000001u, kScene, 0, 0, 0}}) {
    SCOPED_TRACE(k.what);
    clear_calls();
    st32(kObj + 4, k.scene);
    st32(kObj + 1168, k.member);
    alloc_->returns(k.alloc);
    EXPECT_EQ(call_this(GameObject_CreateAssetRef1168, kObj, k.id), 4);
    EXPECT_EQ(c.g_eax, k.expect);
    EXPECT_EQ(ld32(kObj + 1168), k.member);  // a held reference stays for the ID -1
  }
}

TEST_F(AnimatedMembersTest, AreaRecordMadeOnce) {
  auto& create = fake(guest_addr::AssetRefB_Create, "Create").pops(8).returns(0x580000);
  EXPECT_EQ(call_this(GameObject_EnsureAreaRecord1176, kObj, 0x0B000002u, 7u), 8);
  EXPECT_EQ(c.g_eax, 0x580000u);
  EXPECT_EQ(create.call(0).args[0], 0x0B000002u);
  EXPECT_EQ(create.call(0).args[1], 7u);
  // A record already held wins over new arguments, so the create count stays at 1.
  EXPECT_EQ(call_this(GameObject_EnsureAreaRecord1176, kObj, 0x0B000003u, 1u), 8);
  EXPECT_EQ(c.g_eax, 0x580000u);
  EXPECT_EQ(create.count(), 1u);
  // With neither scene object nor record nothing is created, and the empty field itself is the
  // answer.
  st32(kObj + 4, 0);
  st32(kObj + 1176, 0);
  EXPECT_EQ(call_this(GameObject_EnsureAreaRecord1176, kObj, 0x0B000003u, 1u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(create.count(), 1u);
}

TEST_F(AnimatedMembersTest, PathProgressSplitsTheLength) {
  st32(kObj + 1172, 0x590000);
  // The fake answers the remaining 3.5 in ST0 and writes the total 10.0 through the pointer. The
  // covered part must then be 10.0 - 3.5 = 6.5, with the total left on the FPU stack for the
  // caller.
  fake(guest_addr::PathFollower_GetRemaining, "Remaining").pops(4).returns_st0(3.5).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0], 10.0f); });
  EXPECT_EQ(call_this(GameObjectP_GetPathProgress, kObj, 0x5A0000u, 0x5A0004u), 8);
  EXPECT_EQ(c.fpop(), 10.0);
  EXPECT_EQ(ldf32(0x5A0000), 3.5f);
  EXPECT_EQ(ldf32(0x5A0004), 6.5f);
}

TEST_F(AnimatedMembersTest, DropAttachmentHandle) {
  auto& release = fake(guest_addr::GameObject_ReleaseModelSubEntry, "Release");
  st32(kObj + 952, 0x8001);
  call_this(GameObjectP_DropAttachmentHandle, kObj);
  EXPECT_EQ(release.count(), 0u);
  EXPECT_EQ(ld32(kObj + 952), 0x8001u);  // no handle: bit 15 stays
  // With a handle present, 0x8001 loses bit 15 and becomes 0x0001. The release is entered by a
  // jump, so ECX must still hold the object.
  st32(kObj + 1000, 0x77);
  call_this(GameObjectP_DropAttachmentHandle, kObj);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 952), 0x0001u);
}

TEST_F(AnimatedMembersTest, PathFollowerCreatedInitialisedAndPlaced) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  auto& ctor = fake(guest_addr::PathFollowerTimed_Construct, "Construct").returns(kBlock);
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
  auto& place = fake(guest_addr::PathFollower_PlaceObject, "Place").pops(20);
  EXPECT_EQ(call_this(GameObject_CreatePathFollower1172, kObj, 0x0B000004u, 0x5u), 8);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Construct", "Init", "Place"}));
  EXPECT_EQ(alloc_->call(0).args[0], 92u);
  EXPECT_EQ(ctor.call(0).ecx, kBlock);
  EXPECT_EQ(init.call(0).args[0], 0x0B000004u);
  EXPECT_EQ(init.call(0).args[1], 5u);
  EXPECT_EQ(init.call(0).args[2], 1u);
  EXPECT_EQ(place.call(0).ecx, kBlock);
  // The position travels as raw words, hence the comparison of bit patterns. Arguments 0 to 3 are
  // the vector and argument 4 is the scene object.
  EXPECT_EQ(place.call(0).args[0], bits(1.0f));
  EXPECT_EQ(place.call(0).args[2], bits(3.0f));
  EXPECT_EQ(place.call(0).args[4], kScene);
  // Bit 0 of +561 is set after the placement, so it marks a follower that really started.
  EXPECT_EQ(ld8(kObj + 561) & 1, 1);
  // A second call returns the follower without initialising again.
  clear_calls();
  EXPECT_EQ(call_this(GameObject_CreatePathFollower1172, kObj, 0x0B000004u, 0x5u), 8);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_TRUE(call_log().empty());
  // The IDs of no path answer 0 even with a follower.
  EXPECT_EQ(call_this(GameObject_CreatePathFollower1172, kObj, 0xFFFFFFFFu, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(AnimatedMembersTest, PathFollowerThatCannotStartIsDestroyed) {
  fake(guest_addr::PathFollowerTimed_Construct, "Construct").returns(kBlock);
  // EAX is non-zero but its low byte is zero, which catches code that tests the whole register
  // instead of AL.
  fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(0x100);  // AL = 0
  st32(kBlock, kRefVt);
  EXPECT_EQ(call_this(GameObject_CreatePathFollower1172, kObj, 0x0B000004u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 1172), 0u);
  ASSERT_EQ(dtor_->count(), 1u);
  EXPECT_EQ(dtor_->call(0).args[0], 1u);
  // The failure path returns before the flag is written.
  EXPECT_EQ(ld8(kObj + 561), 0);
}

TEST_F(AnimatedMembersTest, MoveLocalAlongTheFacing) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  st8(kScene + 126, 1);
  // Writes an identity matrix: indices 0, 5, 10 and 15 are the multiples of 5 below 16, which form
  // the diagonal. The move (0, 0, -2.5) then comes out of the transform unchanged.
  auto& matrix = fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8).does([](GuestContext& g, const FakeCall&) {
    for (uint32_t i = 0; i < 16; ++i) stf32(g.g_ecx + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  });
  // The vector is a stack local of the method, so it has to be read while the call is running. The
  // transform itself is not faked and so does not appear in the log.
  fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ldf32(k.args[0] + 8), -2.5f);
    EXPECT_EQ(ldf32(k.args[0]), 0.0f);
  });
  EXPECT_EQ(call_this(GameObject_MoveLocal, kObj, -2.5f), 4);
  EXPECT_EQ(matrix.call(0).args[0], kScene + 216);
  EXPECT_EQ(matrix.call(0).args[1], 4u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Matrix", "Translate"}));
}

TEST_F(AnimatedMembersTest, CreatorBuildsThePlainClass) {
  auto& ctor = fake(guest_addr::AnimatedGameObjectBase_Construct, "Construct").returns(kBlock);
  EXPECT_EQ(call_std(AnimatedGameObjectBase_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc_->call(0).args[0], 1504u);
  EXPECT_EQ(ctor.call(0).ecx, kBlock);
  // A failed allocation answers 0 without running the constructor, whose count stays at 1 from the
  // first call.
  alloc_->returns(0);
  EXPECT_EQ(call_std(AnimatedGameObjectBase_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 1u);
}

}  // namespace animated_members_test
