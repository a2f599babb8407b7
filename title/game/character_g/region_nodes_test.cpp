/*
 * Checks the life of a region node, from construction through binding to destruction, and then its
 * inside test. Allocation, the asset reference and the position tests are faked, so what is
 * examined is the node's own fields, the order of calls and the value left in EAX. The region
 * pointer at +200 links the parts: construction clears it, binding fills it, the inside test
 * passes it on and destruction deletes it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"

namespace character_g_region_nodes_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kRef = 0x510000;
constexpr uint32_t kRefVtable = 0x511000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kCamera = 0x521000;
constexpr uint32_t kLinked = 0x522000;
constexpr uint32_t kFn = 0x600000;

class RegionNodesTest : public GuestTest {};

TEST_F(RegionNodesTest, ConstructionAndCreators) {
  fake(guest_addr::ModelQuery_Construct, "Model");
  fake(guest_addr::ResourceNode_Init, "Init");
  // Stale data in the region field, so the 0 expected below proves that the constructor clears it.
  st32(kNode + 200, 0x77);
  EXPECT_EQ(call_this(PointListRegionNode_Construct, kNode), 0);
  EXPECT_EQ(c.g_eax, kNode);
  EXPECT_EQ(ld32(kNode), guest_data::PointListRegionNode_vtable);
  EXPECT_EQ(ld32(kNode + 200), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "Init"}));
  // Both creators run through the same checks, and only the expected vtable differs.
  for (auto [fn, vtable] : std::vector<std::pair<GuestFn, uint32_t>>{
           {PointListRegionNode_Create, guest_data::PointListRegionNode_vtable},
           {PointListRegionNodeB_Create, guest_data::PointListRegionNodeB_vtable}}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    st32(0x580000 + 200, 0x77);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    // The region pointer at +200 is the node's last word, which gives the size of 204.
    EXPECT_EQ(alloc.calls()[0].args[0], 204u);
    EXPECT_EQ(ld32(0x580000), vtable);
    EXPECT_EQ(ld32(0x580000 + 200), 0u);
    // With no memory the creator must return 0 and skip construction.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

TEST_F(RegionNodesTest, DestructionDeletesTheRegionRecord) {
  put_object(kRef, kRefVtable);
  // Slot 0 of the reference's vtable is the one the destructor calls, with 1 as its argument.
  st32(kRefVtable, kFn);
  auto& del = fake(kFn, "DeleteRef").pops(4);
  auto& model = fake(guest_addr::ModelQuery_Destruct, "ModelDtor");
  st32(kNode + 200, kRef);
  // Going in through the B destructor also covers its forwarding to the shared body.
  EXPECT_EQ(call_this(PointListRegionNodeB_Destruct, kNode), 0);
  ASSERT_EQ(del.calls().size(), 1u);
  EXPECT_EQ(del.calls()[0].ecx, kRef);
  EXPECT_EQ(del.calls()[0].args[0], 1u);
  EXPECT_EQ(ld32(kNode + 200), 0u);
  EXPECT_EQ(ld32(kNode), guest_data::ResourceNode_vtable);
  EXPECT_EQ(model.calls()[0].ecx, kNode + 28);
  // The first destruction set the region pointer to 0, so this one must leave the delete count at
  // 1.
  EXPECT_EQ(call_this(PointListRegionNode_Destruct, kNode), 0);
  EXPECT_EQ(del.calls().size(), 1u) << "a node never bound deletes nothing";
  // The region pointer is still 0, so destroying the model query is the first call expected from
  // either deleting destructor.
  for (GuestFn dd : {PointListRegionNode_DeletingDestruct, PointListRegionNodeB_DeletingDestruct}) {
    expect_deleting_dtor(dd, guest_addr::MemFree, kNode,
                         [&](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "ModelDtor"); });
  }
}

TEST_F(RegionNodesTest, BindRegion) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kRef);
  auto& ctor = fake(guest_addr::AssetRefB_Construct, "RefCtor").returns(kRef);
  auto& init = fake(guest_addr::AssetRefB_Init, "RefInit").pops(8).returns(0x31);
  // The region's ID, which has to reach the initialiser unchanged.
  st32(kNode + 52, 0x0B000012);
  EXPECT_EQ(call_this(PointListRegionNode_BindRegion, kNode), 0);
  EXPECT_EQ(c.al(), 0x31u);  // the initialiser's answer
  EXPECT_EQ(alloc.calls()[0].args[0], 28u);
  EXPECT_EQ(ctor.calls()[0].ecx, kRef);
  EXPECT_EQ(init.calls()[0].ecx, kRef);
  EXPECT_EQ(init.calls()[0].args[0], 0x0B000012u);
  EXPECT_EQ(init.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kNode + 200), kRef);
  // A failed allocation must answer 0 and store 0, and the initialiser's call count stays at 1
  // because there is nothing to initialise.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(call_this(PointListRegionNode_BindRegion, kNode), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kNode + 200), 0u);
  EXPECT_EQ(init.calls().size(), 1u);
}

// Walks through the test's branches in order: character inside, no owner, no camera, then the
// camera's position or that of its linked object.
TEST_F(RegionNodesTest, RegionTestByCharacterThenCamera) {
  st32(kNode + 200, kRef);
  auto& character = fake(guest_addr::TestActiveCharacterAgainstRecord, "Character").returns(1);
  std::vector<float> tested;
  auto& position = fake(guest_addr::PointListAsset_TestPosition, "Position").pops(4).does(
      [&, this](GuestContext& g, const FakeCall& k) {
        // The position is read during the call because it lies in a guest stack temporary that is
        // gone once the function returns.
        tested = floats_at(k.args[0], 4);
        g.g_eax = 0xFFFFFFFFu;  // AL = 0xFF: sign-extended
      });
  EXPECT_EQ(call_this(PointListRegionNode_TestCharacterOrCamera, kNode), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(character.calls()[0].ecx, kRef);
  EXPECT_TRUE(position.calls().empty());

  fake(guest_addr::TestActiveCharacterAgainstRecord, "Character").returns(0);
  EXPECT_EQ(call_this(PointListRegionNode_TestCharacterOrCamera, kNode), 0);
  EXPECT_EQ(c.g_eax, 0u) << "no camera owner";
  // The owner now exists, but its camera pointer at +1208 is still 0, so the answer has to stay 0.
  st32(guest_data::CameraOwnerPtr, kOwner);
  EXPECT_EQ(call_this(PointListRegionNode_TestCharacterOrCamera, kNode), 0);
  EXPECT_EQ(c.g_eax, 0u) << "no current camera";
  EXPECT_TRUE(position.calls().empty());

  st32(kOwner + 1208, kCamera);
  // The two positions share no value, so the captured vector shows which one was used.
  put_floats(kCamera + 644, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kLinked + 184, {5.0f, 6.0f, 7.0f, 8.0f});
  // Type 8 is the linked type. Its pointer at +996 is still 0 here, so the camera's own position
  // is used.
  st32(kCamera + 988, 8);
  EXPECT_EQ(call_this(PointListRegionNode_TestCharacterOrCamera, kNode), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(position.calls()[0].ecx, kRef);
  EXPECT_EQ(tested, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f})) << "type 8 without its object";
  st32(kCamera + 996, kLinked);
  EXPECT_EQ(call_this(PointListRegionNode_TestCharacterOrCamera, kNode), 0);
  EXPECT_EQ(tested, (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  // Another type ignores the linked object even though the pointer is still set.
  st32(kCamera + 988, 7);
  EXPECT_EQ(call_this(PointListRegionNode_TestCharacterOrCamera, kNode), 0);
  EXPECT_EQ(tested, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

}  // namespace character_g_region_nodes_test
