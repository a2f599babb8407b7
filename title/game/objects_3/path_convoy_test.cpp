/*
 * Tests the convoy's chain handling, path follower start-up, traveller update and spawner, with
 * the engine functions replaced by fakes. The fixture gives the object a scene object and prepares
 * an attachment item with its own vtable; tests that need the item link it to the scene object
 * themselves. Results are read back from raw offsets and from the calls the fakes recorded.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"

namespace path_convoy_test {

// Fixed guest addresses, set apart so that the offsets used from one block do not reach the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kFollower = 0x540000;
constexpr uint32_t kFollowerVtable = 0x541000;
constexpr uint32_t kItem = 0x550000;
constexpr uint32_t kItemVtable = 0x551000;

class PathConvoyTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kItem, kItemVtable);
    // An easily spotted value: the code passes the item's word at 28 as the first argument of the
    // animate call.
    st32(kItem + 28, 0x99);
    // The animate function is the item's vtable slot 6, at byte 24.
    st32(kItemVtable + 24, 0x600000);
    animate_ = &fake(0x600000, "ItemAnimate").pops(8);
  }
  FakeGuestFunction* animate_ = nullptr;
};

TEST_F(PathConvoyTest, AdoptAndDestroyFollowers) {
  auto& insert = fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Insert").pops(4);
  EXPECT_EQ(call_this(GameObject_AdoptFollower, kObj, 0x560000u), 4);
  // The chain node sits 884 bytes into each object, and both sides of the link are passed as node
  // addresses.
  EXPECT_EQ(insert.call(0).ecx, kObj + 884);
  EXPECT_EQ(insert.call(0).args[0], 0x560000u + 884);
  // Chain kObj -> A -> B.
  constexpr uint32_t kA = 0x570000, kB = 0x580000;
  // Stands in for the chain by mapping a node address to the next object: the spawner's node gives
  // A, A's gives B, and B's gives 0 to end the walk.
  fake(guest_addr::ListNode_NextPayload, "Next").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == kObj + 884 ? kA : k.args[0] == kA + 884 ? kB : 0;
  });
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  EXPECT_EQ(call_this(DestroyFollowers, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(destroy.calls().size(), 2u);
  EXPECT_EQ(destroy.call(0).ecx, kA);
  EXPECT_EQ(destroy.call(1).ecx, kB);
  // Entry 0 is the insert from above, so the comparison starts at 1. A Next before each Destroy
  // shows that the link is read while its object still exists.
  EXPECT_EQ(call_log().from(1), (std::vector<std::string>{"Next", "Next", "Destroy", "Next", "Destroy"}));
}

TEST_F(PathConvoyTest, StartPathFollower) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kFollower);
  // Writes a vtable pointer as a constructor would. The failed init further down needs it, since
  // the delete goes through the block's first word.
  auto& ctor = fake(guest_addr::PathFollowerTimed_Construct, "Construct").does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx, kFollowerVtable); });
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).does(
      [](GuestContext& g, const FakeCall&) { g.set_al(1); });
  auto& place = fake(guest_addr::PathFollower_PlaceObject, "Place").pops(20);
  st32(kFollowerVtable, 0x601000);
  auto& del = fake(0x601000, "Delete").pops(4);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  // Both ids stand for no path, and the empty allocation log shows that they are turned away
  // before any memory is asked for.
  for (uint32_t none : {0xFFFFFFFFu, 0x0B000000u}) {
    EXPECT_EQ(call_this(GameObject_StartPathFollower, kObj, none, 0u), 8);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_TRUE(alloc.calls().empty());
  call_this(GameObject_StartPathFollower, kObj, 0x0B000005u, 3u);
  EXPECT_EQ(c.g_eax, kFollower);
  EXPECT_EQ(alloc.call(0).args[0], 92u);
  EXPECT_EQ(ctor.call(0).ecx, kFollower);
  EXPECT_EQ(std::vector<uint32_t>(init.call(0).args, init.call(0).args + 3),
            (std::vector<uint32_t>{0x0B000005u, 3u, 1u}));
  // The position arrives as float bit patterns, followed by the scene object's address.
  EXPECT_EQ(std::vector<uint32_t>(place.call(0).args, place.call(0).args + 5),
            (std::vector<uint32_t>{bits(1.0f), bits(2.0f), bits(3.0f), bits(1.0f), kScene}));
  call_this(GameObject_StartPathFollower, kObj, 0x0B000006u, 0u);  // already has one
  EXPECT_EQ(c.g_eax, kFollower);
  EXPECT_EQ(alloc.calls().size(), 1u);
  // Clears the follower by hand; otherwise the next call would return the old one and never reach
  // the failing init.
  st32(kObj + 1028, 0);
  init.does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
  call_this(GameObject_StartPathFollower, kObj, 0x0B000005u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(del.call(0).ecx, kFollower);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1028), 0u);
}

TEST_F(PathConvoyTest, TravellerFollowsItsPathAndAnimatesOnChange) {
  // No follower is set yet, so the update returns 2 without advancing anything.
  EXPECT_EQ(call_this(ConvoyFollower_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  st32(kObj + 1028, kFollower);
  put_floats(kFollower + 8, {4.0f, 5.0f, 6.0f, 1.0f});
  auto& advance = fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  auto& at_end = fake(guest_addr::PathFollower_AtEnd, "AtEnd").does(
      [](GuestContext& g, const FakeCall&) { g.set_al(0); });
  auto& mode = fake(guest_addr::GameObject_SetModeAndStep, "SetMode").pops(4);
  put_words(guest_data::ConvoyAnimationTable, {0x0900000Au, 0x0900000Bu});
  // Differs from table entry 1, which the index below selects, so the first update sees a change.
  st32(kObj + 1032, 0x020000E2u);
  st32(kObj + 1036, 1);
  // The head points 4 bytes into the item, where its list node is.
  st32(kScene + 316, kItem + 4);
  // Set beforehand so that the update's clearing of this byte can be seen.
  st8(kScene + 126, 1);
  call_this(ConvoyFollower_Update, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(advance.call(0).args[0], bits(0.1f));
  EXPECT_EQ(advance.call(0).args[1], 1u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kObj + 1032), 0x0900000Bu);
  EXPECT_EQ(animate_->call(0).ecx, kItem);
  EXPECT_EQ(animate_->call(0).args[0], 0x99u);
  EXPECT_EQ(animate_->call(0).args[1], 0x0900000Bu);
  EXPECT_EQ(mode.call(0).args[0], 0u);
  call_this(ConvoyFollower_Update, kObj);  // same entry: requested once
  EXPECT_EQ(animate_->calls().size(), 1u);
  // With the end reported, the same traveller now returns -1 instead of 2.
  at_end.does([](GuestContext& g, const FakeCall&) { g.set_al(1); });
  call_this(ConvoyFollower_Update, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(PathConvoyTest, SpawnerCreatesSevenTravellersAlongAccumulatedOffsets) {
  stf32(guest_data::GameClock, 5.0f);
  st32(kVtable + 4 * 37, 0x602000);
  auto& slot37 = fake(0x602000, "Slot37").pops(8);
  st32(kObj + 16, kNode);
  st32(kNode + 52, 0x0B000007u);
  // Holds a no-path id at first, to show that the resource node's word replaces it.
  st32(kObj + 1028, 0xFFFFFFFFu);
  put_floats(kScene + 200, {10.0f, 1.0f, 2.0f, 1.0f});
  st32(kScene + 316, kItem + 4);
  for (uint32_t i = 0; i < 7; ++i) {
    // A spawn record is 8 bytes: the animation id first, then the x offset. The ids differ by
    // record, so a call can be traced back to its entry.
    st32(guest_data::ConvoySpawnTable + 8 * i, 0x09000100u + i);
    stf32(guest_data::ConvoySpawnTable + 8 * i + 4, 1.0f);
  }
  std::vector<float> xs;
  uint32_t n = 0;
  auto& create = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).does(
      [&](GuestContext& g, const FakeCall& k) {
        // Read during the call, because the spawner passes the same position block each time and
        // changes it between calls.
        xs.push_back(ldf32(k.args[2]));
        ++n;
        g.g_eax = n == 3 ? 0 : 0x700000 + 0x1000 * n;  // the third cannot be made
      });
  auto& insert = fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Insert").pops(4);
  fake(guest_addr::PathFollower_Init, "Init").pops(12).does([](GuestContext& g, const FakeCall&) { g.set_al(0); });
  // With no memory to be had, the travellers get no follower, yet they are still chained.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(call_this(TimerIdObjectA_SpawnConvoy, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // In the spawner this offset holds the path id, while in a traveller it holds the follower.
  // Starting a path follower on a spawner would therefore take the path id for an existing
  // follower.
  EXPECT_EQ(ld32(kObj + 1028), 0x0B000007u);
  // Seven positions although only six travellers are made: the failed third one at 13.0 still
  // moves x on, so the fourth is at 14.0.
  EXPECT_EQ(xs, (std::vector<float>{11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 16.0f, 17.0f}));
  EXPECT_EQ(create.call(0).args[0], 0x410000B4u);
  EXPECT_EQ(create.call(0).args[1], 0x42000001u);
  EXPECT_EQ(create.call(0).args[3], 0u);
  EXPECT_EQ(create.call(0).args[4], 0u);
  EXPECT_EQ(insert.calls().size(), 6u);
  EXPECT_EQ(insert.call(0).ecx, kObj + 884);
  EXPECT_EQ(insert.call(0).args[0], 0x701000u + 884);
  EXPECT_EQ(animate_->calls().size(), 6u);
  // The third animate call belongs to record 3, because record 2 was skipped when its traveller
  // could not be made.
  EXPECT_EQ(animate_->call(2).args[1], 0x09000103u);
  // The spawner's timer: 4.0 remaining, and the clock value of 5.0 set at the start.
  EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{4.0f, 5.0f}));
  EXPECT_EQ(slot37.calls().size(), 1u);
}

}  // namespace path_convoy_test
