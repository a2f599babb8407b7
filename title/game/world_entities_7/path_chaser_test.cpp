/*
 * Runs the PathChaserObject routines on emulated guest memory, with the engine functions they call
 * replaced by fakes that log each call and supply a chosen result. A test writes fields at the
 * object's byte offsets, calls one routine, then compares the returned register, the changed
 * fields and the order of logged calls. The number that call_this returns matches the size of the
 * stack arguments, such as 4 for one word or 16 for four floats. The fixtures build on each other:
 * the base one supplies constants and a point list, and two derived ones add a three-member group
 * and the collaborators of the update routine. State passes between steps of a test, so many
 * expectations depend on what earlier calls left behind.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/game/world_entities_7/path_chaser.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_7.h"

namespace path_chaser_test {

using creature_fixture::floats_into;
using creature_fixture::kObj;
using creature_fixture::kScene;
using creature_fixture::kSlotCode;
using Log = std::vector<std::string>;

// Guest addresses for hand-built objects. They lie at least 0x1000 apart, more than the 1240 bytes
// of a chaser, so fields written to one cannot land in the next.
constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kRef = 0x5C0000;
constexpr uint32_t kRefVt = 0x5C1000;
constexpr uint32_t kCacheItem = 0x5C2000;
constexpr uint32_t kAsset = 0x5C3000;
constexpr uint32_t kOther = 0x5D0000;
constexpr uint32_t kOtherScene = 0x5D1000;
constexpr uint32_t kThird = 0x5E0000;
constexpr uint32_t kThirdScene = 0x5E1000;

class PathChaserTest : public creature_fixture::CreatureTest {
 protected:
  // Places the float constants that the guest code reads from its data section. The expected
  // numbers in the tests below are worked out from these values, so a change here shifts them.
  void SetUp() override {
    CreatureTest::SetUp();
    // The constructor copies the clock into the second word of both timers, which is why
    // CreateAndConstruct expects 3.0 at 1208 and 1216.
    put_floats(guest_data::GameClock, {3.0f});
    put_floats(guest_data::FloatTwenty, {20.0f});
    put_floats(guest_data::FloatFour, {4.0f});
    put_floats(guest_data::Float_2F0AA4, {0.05f});
    put_floats(guest_data::Float_2F7768, {0.1f});
    put_floats(guest_data::BodyImpulseLimit, {10.0f});
  }
  // A point list of `n` points (point k at (k, 0, 0, 0)) with radii from `radii`.
  void put_point_list(uint32_t n, std::vector<float> radii) {
    // The list is reached through a chain: the reference holds a cache item at +4, and that item
    // holds the asset at +8. The asset keeps its point count at +72.
    st32(kRef, kRefVt);
    st32(kRef + 4, kCacheItem);
    st32(kCacheItem + 8, kAsset);
    st32(kAsset + 72, n);
    // Zero here means there is no entry table, and advancing then leaves the radius alone. Entries
    // start at +80 and are 40 bytes long with the radius at +16, so point 1 has its radius at 80 +
    // 40 + 16 = 136.
    st32(kAsset + 76, radii.empty() ? 0 : 4);
    for (uint32_t k = 0; k < radii.size(); ++k) stf32(kAsset + 80 + 40 * k + 16, radii[k]);
    // Points are fetched through the second virtual slot of the reference, which takes an output
    // buffer and an index and returns the buffer. Making x equal to the index lets a test tell
    // from the target which point was taken.
    st32(kRefVt + 4, 0x5C8000);
    fake(0x5C8000, "Point").pops(8).does([](GuestContext& g, const FakeCall& k) {
      floats_into(k.args[0], {static_cast<float>(k.args[1]), 0.0f, 0.0f, 0.0f});
      g.g_eax = k.args[0];
    });
    // Stores the reference directly in the object, so tests can use a list without going through
    // BindPointList.
    st32(kObj + PathChaserObj::kPointList, kRef);
  }
};

TEST_F(PathChaserTest, CreateAndConstruct) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "Construct");
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "Params");
  // Fills the object's last 80 bytes, 1160 up to 1240, with a junk pattern. The zeros expected
  // below can then come only from the constructor and not from memory that was already clear.
  guest_fill32(kObj + 1160, 0xCDCDCDCDu, 20);
  EXPECT_EQ(call_std(PathChaserObject_Create), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.calls()[0].args[0], 1240u);
  EXPECT_EQ(params.calls()[0].ecx, kObj + 1020);
  EXPECT_EQ(ld32(kObj), guest_data::PathChaserObject_vtable);
  const std::pair<uint32_t, uint32_t> words[] = {
      {1164, 0},          {1168, 0},          {1172, 0xFFFFFFFF}, {1176, 0xFFFFFFFF},
      {1180, 0xFFFFFFFF}, {1184, 0xFFFFFFFF}, {1188, 0xFFFFFFFF}, {1200, 0},
      {1204, 0},          {1212, 0},          {1232, 0},          {1236, 0},
      {852, 0x03000002},  {856, 0x01000075}};
  for (const auto& w : words) EXPECT_EQ(ld32(kObj + w.first), w.second) << w.first;
  // Mode and flags are 16-bit fields, so they are read as halfwords; the bytes beside them are not
  // part of this check.
  EXPECT_EQ(ld16(kObj + 1192), 0);
  EXPECT_EQ(ld16(kObj + 1226), 0);
  EXPECT_EQ(ldf32(kObj + 1208), 3.0f);
  EXPECT_EQ(ldf32(kObj + 1216), 3.0f);
  // When the allocation fails, Create returns null and the log ends at MemAlloc: neither the base
  // constructor nor the parameter block constructor runs on address 0.
  alloc.returns(0);
  clear_calls();
  EXPECT_EQ(call_std(PathChaserObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"MemAlloc"}));
  EXPECT_EQ(call_this(PathChaserObject_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::PathChaserObject_TypeDescriptor);
}

TEST_F(PathChaserTest, BindPointList) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kRef);
  fake(guest_addr::AssetRef_Construct, "RefCtor").returns(kRef);
  auto& acquire = fake(guest_addr::AssetRef_Acquire, "Acquire").pops(4).returns(1);
  auto& find = fake(guest_addr::PathFollower_FindPointForPosition, "Find").pops(4).returns(3);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  // Both IDs mean that there is no list. The bind returns 0 before it allocates anything, as the
  // empty log shows.
  for (uint32_t id : {0xFFFFFFFFu, 0x0B000000u}) {
    EXPECT_EQ(call_this(PathChaserObject_BindPointList, kObj, id), 4);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_TRUE(call_log().empty());
  // The position is checked inside the fake, while the call is still running and its argument is
  // sure to be valid. The third component, 3.0, shows that the scene object's position at +200 was
  // passed.
  find.does([](GuestContext&, const FakeCall& k) { EXPECT_EQ(ldf32(k.args[0] + 8), 3.0f); });
  EXPECT_EQ(call_this(PathChaserObject_BindPointList, kObj, 0x0B000007u), 4);
  EXPECT_EQ(c.g_eax, kRef);
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "RefCtor", "Acquire", "Find"}));
  EXPECT_EQ(alloc.calls()[0].args[0], 8u);
  EXPECT_EQ(acquire.calls()[0].args[0], 0x0B000007u);
  // The index found for the object's position becomes the current point, so a patrol starts from
  // where the object stands and not from point 0.
  EXPECT_EQ(ld32(kObj + 1188), 3u);
  // A second bind keeps the list and its index.
  clear_calls();
  // The ID differs from the first one, yet nothing is acquired: a list that is already bound wins
  // over the argument.
  EXPECT_EQ(call_this(PathChaserObject_BindPointList, kObj, 0x0B000008u), 4);
  EXPECT_EQ(c.g_eax, kRef);
  EXPECT_TRUE(call_log().empty());
  // An unresolved ID deletes the reference.
  st32(kObj + 1164, 0);
  // The reference needs a virtual table here because the failure path deletes it through its first
  // slot. Argument 1 tells the deleting destructor to free the memory as well.
  st32(kRef, kRefVt);
  st32(kRefVt, 0x5C9000);
  auto& del = fake(0x5C9000, "Delete").pops(4);
  acquire.returns(0);
  clear_calls();
  EXPECT_EQ(call_this(PathChaserObject_BindPointList, kObj, 0x0B000007u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "RefCtor", "Acquire", "Delete"}));
  EXPECT_EQ(del.calls()[0].args[0], 1u);
  // No memory: nothing bound, no call through a null reference.
  alloc.returns(0);
  clear_calls();
  EXPECT_EQ(call_this(PathChaserObject_BindPointList, kObj, 0x0B000007u), 4);
  EXPECT_EQ(call_log(), (Log{"MemAlloc"}));
  EXPECT_EQ(c.g_eax, 0u);
}

// Follows the set-up from attaching the model to binding the blend value. The full log fixes the
// order, which matters because the zone can be created only after the placement read has supplied
// its ID.
TEST_F(PathChaserTest, SetupBuildsModelZoneListAndGroup) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  fake(guest_addr::AnimatedModel_SetChannelPruning, "Prune").pops(12);
  fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& s83 = slot(83, 4);
  // Stands in for the placement data by filling the three fields that set-up uses next. The list
  // ID of 0xFFFFFFFF makes the list bind do nothing, so no Acquire shows in the log, while zone ID
  // and parameter go on to the zone creation.
  fake(guest_addr::WorldEntity332270_ReadPlacement, "Read")
      .does([](GuestContext&, const FakeCall& k) {
        st32(k.ecx + 1176, 0xFFFFFFFF);
        st32(k.ecx + 1180, 0x0B000009);
        st32(k.ecx + 1184, 5);
      });
  auto& zone = fake(guest_addr::AssetRefB_Create, "Zone").pops(8).returns(0x5F0000);
  auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8).returns(kOther);
  auto& link = fake(guest_addr::ListNode_InsertBeforeIfUnlinked, "Link").pops(4);
  // The creator is called through a pointer held in guest data. The record it returns is first
  // linked to the scene object, and then its second virtual slot is called.
  st32(guest_data::PathChaserObject_LinkRecordCreator, 0x5F8000);
  fake(0x5F8000, "Creator").returns(0x5F9000);
  st32(0x5F9000, 0x5FA000);
  st32(0x5FA000 + 4, 0x5FB000);
  auto& recslot = fake(0x5FB000, "RecSlot1");
  auto& link328 = fake(guest_addr::SceneObject_SetLink328, "Link328").pops(4);
  auto& bind = fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
  // A successful set-up returns the state field, so this 5 comes back as the result.
  st32(kObj + 944, 5);
  st32(kObj + 852, 0x03000002);
  st32(kObj + 856, 0x01000075);
  EXPECT_EQ(call_this(PathChaserObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(call_log(), (Log{"Attach", "Prune", "Prune", "Prune", "Rate", "Mask", "slot83", "Read",
                             "Zone", "Data", "Link", "Creator", "Link328", "RecSlot1", "Bind"}));
  const uint32_t want[5] = {0x03000002, 0x01000075, 0, 0, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(attach.calls()[0].args[i], want[i]);
  EXPECT_EQ(mask.calls()[0].args[1], 0x41u);
  EXPECT_EQ(s83.calls()[0].args[0], kObj + 1020);
  EXPECT_EQ(zone.calls()[0].args[0], 0x0B000009u);
  EXPECT_EQ(zone.calls()[0].args[1], 5u);
  EXPECT_EQ(ld32(kObj + 1168), 0x5F0000u);
  EXPECT_EQ(data.calls()[0].args[1], 1u);
  // The object's own node is inserted before the node of the object that the resource data names;
  // this is how chasers come to share one group list.
  EXPECT_EQ(link.calls()[0].ecx, kOther + 884);
  EXPECT_EQ(link.calls()[0].args[0], kObj + 884);
  EXPECT_EQ(link328.calls()[0].args[0], 0x5F9000u);
  EXPECT_EQ(recslot.calls()[0].ecx, 0x5F9000u);
  EXPECT_EQ(ld8(0x5F9000 + 8), 1);
  // The model entry gets the address of the blend field, not its value, so later writes to the
  // field reach the model without another bind.
  EXPECT_EQ(bind.calls()[0].args[0], kObj + 1232);
  EXPECT_EQ(ld32(kObj + 964), 0x09000004u);
  EXPECT_EQ(ld8(kScene + 128), 6);
  // A second set-up keeps the zone.
  clear_calls();
  EXPECT_EQ(call_this(PathChaserObject_Setup, kObj), 0);
  EXPECT_TRUE(zone.calls().empty());
  // No model item or no scene object: -1.
  attach.returns(0);
  EXPECT_EQ(call_this(PathChaserObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The scene object is tested before anything else, so this failure leaves the log empty.
  st32(kObj + 4, 0);
  clear_calls();
  EXPECT_EQ(call_this(PathChaserObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PathChaserTest, AdvanceWrapsAndTakesTheRadius) {
  EXPECT_EQ(call_this(PathChaserObject_AdvanceToNextPoint, kObj), 0);  // no list
  EXPECT_EQ(c.g_eax, 0u);
  put_point_list(3, {0.5f, 2.5f, 1.0f});
  // Index 2 is the last of three points, so the next advance wraps to 0.
  st32(kObj + 1188, 2);
  EXPECT_EQ(call_this(PathChaserObject_AdvanceToNextPoint, kObj), 0);
  // The result is the address of the target point inside the object, and the target pointer is set
  // to the same address. A null target pointer therefore means that no target has been chosen.
  EXPECT_EQ(c.g_eax, kObj + 740);
  EXPECT_EQ(ld32(kObj + 1188), 0u);
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
  // A radius counts only when it is greater than 1.0; otherwise 8.0 is used. Point 1 with 2.5
  // keeps its own value, while 0.5 and exactly 1.0 fall back.
  EXPECT_EQ(ldf32(kObj + 1196), 8.0f);  // 0.5 is not above 1.0
  EXPECT_EQ(call_this(PathChaserObject_AdvanceToNextPoint, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 740), 1.0f);
  EXPECT_EQ(ldf32(kObj + 1196), 2.5f);
  EXPECT_EQ(call_this(PathChaserObject_AdvanceToNextPoint, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1196), 8.0f);  // exactly 1.0
  // Without an entry table the radius stays.
  st32(kAsset + 76, 0);
  stf32(kObj + 1196, 4.0f);
  // This advance wraps to point 0, whose radius of 0.5 would give 8.0 if the table were read. The
  // 4.0 that stays shows the lookup was skipped.
  EXPECT_EQ(call_this(PathChaserObject_AdvanceToNextPoint, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1196), 4.0f);
}

TEST_F(PathChaserTest, ReachedAndEnterPatrol) {
  auto& dist = fake(guest_addr::GameObject_DistanceTo, "Dist").pops(4).returns_st0(2.0);
  // The distance is fixed at 2.0, so a radius of 2.0 tests equality, which counts as reached. A
  // NaN radius compares false and counts as not reached.
  for (float r : {2.0f, 3.0f, 1.5f, std::nanf("")}) {
    stf32(kObj + 1196, r);
    EXPECT_EQ(call_this(PathChaserObject_HasReachedTarget, kObj), 0);
    EXPECT_EQ(c.al(), r >= 2.0f ? 1 : 0) << r;
  }
  EXPECT_EQ(dist.calls()[0].args[0], kObj + 740);
  auto& req = fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
  // Entering patrol swaps the chase bit 0x200 for the patrol bit 0x100 and keeps the other bits:
  // 0x0203 becomes 0x0103.
  st16(kObj + 1226, 0x0203);
  EXPECT_EQ(call_this(PathChaserObject_EnterPatrol, kObj), 0);
  EXPECT_EQ(req.calls()[0].args[0], 0x09000083u);
  EXPECT_EQ(ld16(kObj + 1192), 1);
  EXPECT_EQ(ld16(kObj + 1226), 0x0103);
}

// Sets up a group of three whose list functions are faked to walk a vector, so a test controls
// membership and order without building linked nodes.
class ChaserGroupTest : public PathChaserTest {
 protected:
  void SetUp() override {
    PathChaserTest::SetUp();
    st32(kOther + 4, kOtherScene);
    st32(kThird + 4, kThirdScene);
    // The object under test sits in the middle, so one rival is met before it and one after it.
    // The order decides ties.
    members_ = {kOther, kObj, kThird};
    fake(guest_addr::ListNode_FirstPayload, "First")
        .pops(4)
        .does([this](GuestContext& g, const FakeCall&) { g.g_eax = members_[0]; });
    fake(guest_addr::ListNode_NextPayload, "Next")
        .pops(4)
        .does([this](GuestContext& g, const FakeCall& k) {
          // The walk passes node addresses, and the node lies 884 bytes into the member, so
          // subtracting that gives the member itself.
          uint32_t m = k.args[0] - 884;
          // Zero ends the walk. It stays in place for the last member, because the loop stops one
          // short of the end of the vector.
          g.g_eax = 0;
          for (size_t i = 0; i + 1 < members_.size(); ++i)
            if (members_[i] == m) g.g_eax = members_[i + 1];
        });
  }
  uint8_t nearest(float x) {
    EXPECT_EQ(call_this(PathChaserObject_IsNearestInGroup, kObj, x, 0.0f, 0.0f, 0.0f), 16);
    return c.al();
  }
  std::vector<uint32_t> members_;
};

TEST_F(ChaserGroupTest, NearestMember) {
  EXPECT_EQ(nearest(50.0f), 1);  // alone: no neighbours
  EXPECT_TRUE(call_log().empty());
  // A nonzero next link is what makes the routine look at the group at all; with 0 it answers yes
  // without a call, as checked above.
  st32(kObj + 888, kThird + 884);
  // The members stand at x = 0, 10 and 20. For x = 1 the object is 1 away and its rivals 9 and 19,
  // so it wins; for x = 9 it is 9 away and the second member 1, so it loses.
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kOtherScene + 200, {10.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kThirdScene + 200, {20.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(nearest(1.0f), 1);
  EXPECT_EQ(nearest(9.0f), 0);
  EXPECT_EQ(nearest(5.0f), 0);    // a tie keeps the member met first
  EXPECT_EQ(nearest(200.0f), 1);  // nobody within the start value
  st16(kThird + 1226, 0x200);
  EXPECT_EQ(nearest(1.0f), 0);  // another member chases
  st16(kThird + 1226, 0);
  st16(kObj + 1226, 0x200);
  EXPECT_EQ(nearest(1.0f), 1);  // its own chase flag does not count
}

TEST_F(PathChaserTest, SteerEasesTurnsAndBanks) {
  fake(guest_addr::GameObject_ElevationToPoint, "Elev").pops(4).returns_st0(0.5);
  fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(1.0);
  // Hands the angle back unchanged, so the expected turns can be worked out by hand and the
  // argument of each call can be checked.
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(k.arg_f32(0));
  });
  auto& delta = fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  put_floats(0x580000, {3.0f, 4.0f, 0.0f, 0.0f});
  stf32(kObj + 1232, 0.5f);
  stf32(kObj + 1236, 0.0f);
  stf32(kScene + 220, 0.0f);
  // This control word sets the x87 unit to single precision with exceptions masked, so the guest
  // results equal the C++ float expressions exactly.
  c.g_fpu_cw = 0x007F;
  EXPECT_EQ(call_this(PathChaserObject_SteerTowards, kObj, 0x580000u), 4);
  // The blend moves towards its level in steps: 0.5 falls by 0.1 towards 0.0 and gives 0.4.
  EXPECT_EQ(ldf32(kObj + 1232), 0.4f);
  // Patrol: f = 1 / 10.
  EXPECT_EQ(ldf32(kScene + 216), 0.5f * 0.1f);
  EXPECT_EQ(ldf32(kScene + 220), 0.1f);
  // The bank is twice the old yaw minus the new one: 2 x (0.0 - 0.1) = -0.2, so it follows how far
  // this step turned.
  EXPECT_EQ(ldf32(kScene + 224), 2.0f * (0.0f - 0.1f));
  EXPECT_EQ(wrap.calls()[1].arg_f32(0), 1.0f);
  EXPECT_EQ(delta.calls()[0].args[0], 2u);
  // Chase: f = 1 / 5 (the distance to (3, 4)).
  st16(kObj + 1226, 0x200);
  stf32(kScene + 216, 0.0f);
  stf32(kScene + 220, 0.0f);
  stf32(kObj + 1236, 0.42f);
  EXPECT_EQ(call_this(PathChaserObject_SteerTowards, kObj, 0x580000u), 4);
  EXPECT_EQ(ldf32(kObj + 1232), 0.42f);  // up by 0.05, capped at the level
  EXPECT_EQ(ldf32(kScene + 220), 0.2f);
  // On the point itself: no turn.
  put_floats(0x580000, {0.0f, 0.0f, 0.0f, 0.0f});
  // The chase flag is still set, so the factor would be 1 over a distance of 0. The turn is left
  // out and the yaw keeps its 0.3.
  stf32(kScene + 220, 0.3f);
  EXPECT_EQ(call_this(PathChaserObject_SteerTowards, kObj, 0x580000u), 4);
  EXPECT_EQ(ldf32(kScene + 220), 0.3f);
}

// Fakes what the update consults, with defaults that favour a chase: point in the zone, gate open,
// target not yet reached, no contact. Each test then changes single answers.
class ChaserUpdateTest : public PathChaserTest {
 protected:
  void SetUp() override {
    PathChaserTest::SetUp();
    st32(guest_data::ActiveCharacterSceneObject, 0x570100);
    st32(kScene + 316, kItem + 4);
    // Supplies the reference point. The zone test receives it as four floats by value, hence the
    // 16 bytes it pops and the 7.0 checked in its first argument.
    slot(33, 4).does([](GuestContext&, const FakeCall& k) {
      floats_into(k.args[0], {7.0f, 8.0f, 9.0f, 1.0f});
    });
    reached_ = &slot(122).returns(0);
    for (uint32_t s : {80u, 82u, 121u}) slot(s);
    slot(32).returns(0x44);
    zone_ = &fake(guest_addr::WorldEntity332270_TestPositionInArea, "Zone").pops(16).returns(1);
    gate_ = &fake(guest_addr::CountdownTimer_Update, "Gate").returns(1);
    // Keeps the one effect that later updates rely on: the target pointer is set to the object's
    // own target point. Without it a chase would go on with whatever pointer was there before.
    store_ = &fake(guest_addr::WorldEntity332270_StoreTargetPoint, "Store")
                  .pops(4)
                  .does([](GuestContext&, const FakeCall& k) { st32(k.ecx + 736, k.ecx + 740); });
    dist_ = &fake(guest_addr::GameObject_DistanceTo, "Dist").pops(4).returns_st0(10.0);
    touch_ = &fake(guest_addr::Object_TouchesActiveCharacter, "Touch").returns(0);
    invoke_ = &fake(guest_addr::Character_InvokeSlot124, "Invoke").pops(4);
    fake(guest_addr::GameObject_ElevationToPoint, "Elev").pops(4).returns_st0(0.0);
    fake(guest_addr::GameObject_YawFromPoint, "Yaw").pops(4).returns_st0(0.0);
    fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.0);
    fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
    fake(guest_addr::ListNode_FirstPayload, "First").pops(4).returns(kObj);
    fake(guest_addr::ListNode_NextPayload, "Next").pops(4).returns(0);
    put_point_list(2, {});
    st32(kObj + 1188, 0);
  }
  // Runs one update with an event pending and checks that the event is consumed and 2 returned.
  // The steering and group calls are dropped from the log, so the expected lists show just the
  // decisions.
  Log run() {
    st32(kObj + 588, 0x16000001);
    clear_calls();
    EXPECT_EQ(call_this(PathChaserObject_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    Log l;
    for (const std::string& n : call_log())
      if (n != "slot33" && n != "Elev" && n != "Yaw" && n != "Wrap" && n != "Delta" &&
          n != "First" && n != "Next")
        l.push_back(n);
    return l;
  }
  FakeGuestFunction *reached_, *zone_, *gate_, *store_, *dist_, *touch_, *invoke_;
};

TEST_F(ChaserUpdateTest, NoCharacterNoModelNotStarted) {
  st32(guest_data::ActiveCharacterSceneObject, 0);
  st32(kObj + 944, 7);
  // This case calls the update directly because run() expects 2 and a cleared event. Without an
  // active character the update returns the state field and leaves the event pending.
  st32(kObj + 588, 0x16000001);
  EXPECT_EQ(call_this(PathChaserObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
  EXPECT_TRUE(call_log().empty());
  st32(guest_data::ActiveCharacterSceneObject, 0x570100);
  EXPECT_EQ(run(), (Log{"slot121"}));
  st32(kObj + 1000, 1);
  st32(kObj + 1004, 1);
  EXPECT_EQ(run(), (Log{"slot80", "slot82", "slot121"}));
  // Without a model item the not-started branch is skipped as well: a reached target just moves
  // the list on, here from index 0 to 1.
  st32(kScene + 316, 0);
  st32(kObj + 736, kObj + 740);
  reached_->returns(1);
  EXPECT_EQ(run(), (Log{"slot122", "Point"}));
  EXPECT_EQ(ld32(kObj + 1188), 1u);
}

TEST_F(ChaserUpdateTest, PatrolStartsAChase) {
  st16(kObj + 1192, 1);
  st16(kObj + 1226, 0x100);
  // A leftover level from a chase; a patrol update is expected to bring it back to 0.
  stf32(kObj + 1236, 0.7f);
  gate_->returns(0);
  EXPECT_EQ(run(),
            (Log{"Point", "Zone", "Gate"}));  // no target: the next point; the gate still runs
  EXPECT_EQ(ldf32(kObj + 1236), 0.0f);
  EXPECT_EQ(zone_->calls()[0].arg_f32(0), 7.0f);
  EXPECT_EQ(ld16(kObj + 1192), 1);
  // Outside the zone the gate timer is not consulted at all, and the object stays on patrol.
  zone_->returns(0);
  EXPECT_EQ(run(), (Log{"slot122", "Zone"}));
  zone_->returns(1);
  gate_->returns(1);
  // A chase starts once the point is in the zone, the gate has opened and the object is nearest in
  // its group. Storing the target, the mode and the flag change happen in the same update.
  EXPECT_EQ(run(), (Log{"slot122", "Zone", "Gate", "Store"}));
  EXPECT_EQ(ld16(kObj + 1192), 2);
  EXPECT_EQ(ld16(kObj + 1226), 0x200);
  EXPECT_EQ(gate_->calls()[0].ecx, kObj + 1204);
}

// d = 10: ((20 - 10) + 4) x 0.05 = 0.7, plus 1.0.
TEST_F(ChaserUpdateTest, ChaseFollowsAndFallsBack) {
  st16(kObj + 1192, 2);
  st16(kObj + 1226, 0x200);
  st32(kObj + 736, kObj + 740);
  c.g_fpu_cw = 0x007F;
  // The gate is missing from this log: it limits the start of a chase but not its continuation.
  EXPECT_EQ(run(), (Log{"Dist", "Touch", "Store", "Zone"}));
  EXPECT_EQ(ldf32(kObj + 1236), ((20.0f - 10.0f) + 4.0f) * 0.05f + 1.0f);
  EXPECT_EQ(ld16(kObj + 1192), 2);
  // At d = 100 the formula gives ((20 - 100) + 4) x 0.05 = -3.8, which clamps to 0; adding 1.0
  // leaves a level of 1.0.
  dist_->returns_st0(100.0);  // far: the level clamps at 0
  touch_->returns(1);
  stf32(kObj + 1232, 1.5f);
  EXPECT_EQ(run(), (Log{"Dist", "Touch", "slot32", "Invoke", "Store", "Zone"}));
  EXPECT_EQ(ldf32(kObj + 1236), 1.0f);
  // The value returned by slot 32 is what the touched character's handler receives.
  EXPECT_EQ(invoke_->calls()[0].args[0], 0x44u);
  // Out of the zone: back to patrol towards the next point.
  touch_->returns(0);
  zone_->returns(0);
  // The target is still stored before the zone test fails, and the next list point then overwrites
  // it, so the patrol heads for the list and not for the last chased position.
  EXPECT_EQ(run(), (Log{"Dist", "Touch", "Store", "Zone", "Point"}));
  EXPECT_EQ(ld16(kObj + 1192), 1);
  EXPECT_EQ(ld16(kObj + 1226), 0x100);
  EXPECT_EQ(ld32(kObj + 736), kObj + 740);
}

}  // namespace path_chaser_test
