/*
 * Runs the constructors, creators, placement functions, descriptor getters and destructors of the
 * node classes against fakes of what they call, and checks the guest memory and EAX they leave.
 * The fixture fakes the two functions a node constructor calls, so the call log gives their order
 * and the memory gives the fields. In the creator and placement tables the constructor itself is
 * faked and stamps a marker word, which tells whether the caller kept the constructor's vtable or
 * stored its own. The cases share one block address, so the log is cleared or the memory refilled
 * where an earlier case could show through.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_4.h"

namespace character_g_volume_classes_test {

constexpr uint32_t kBlock = 0x580000;
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kFn = 0x600000;

class VolumeClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    model = &fake(guest_addr::ModelQuery_Construct, "Model");
    init = &fake(guest_addr::ResourceNode_Init, "Init");
  }
  FakeGuestFunction *model, *init;
};

TEST_F(VolumeClassesTest, Constructors) {
  // keyed marks the classes whose constructor also fills the three words at +516, +520 and +524.
  struct Case { GuestFn ctor; uint32_t vtable; bool keyed; };
  const Case cases[] = {
      {KeyedVolumeNodeA_Construct, guest_data::KeyedVolumeNodeA_vtable, true},
      {KeyedVolumeNodeC_Construct, guest_data::KeyedVolumeNodeC_vtable, true},
      {VolumeNodeA_Construct, guest_data::VolumeNodeA_vtable, false},
      {VolumeNodeB_Construct, guest_data::VolumeNodeB_vtable, false},
      {VolumeNodeC_Construct, guest_data::VolumeNodeC_vtable, false},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Refilled for each case: 0xCD is neither 0 nor 0xFFFFFFFF, so a field that reads as either
    // was written by this constructor and not by the case before.
    guest_fill(kBlock, 0xCD, 528);
    // The value returned is the number of stack bytes the callee popped; a constructor without
    // stack arguments pops none.
    EXPECT_EQ(call_this(k.ctor, kBlock), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "Init"}));
    EXPECT_EQ(model->calls()[0].ecx, kBlock + 28);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + 144), 0u);
    EXPECT_EQ(ld32(kBlock + 152), 0u);
    EXPECT_EQ(ld16(kBlock + 156), 0u);
    for (uint32_t at : {504u, 508u, 512u}) EXPECT_EQ(ld32(kBlock + at), 0u);
    // An unkeyed node ends at +516, the size its creator allocates, so these three words lie past
    // it and must keep the fill; a keyed node of 528 bytes starts with all three at 0xFFFFFFFF.
    for (uint32_t at : {516u, 520u, 524u}) EXPECT_EQ(ld32(kBlock + at), k.keyed ? 0xFFFFFFFFu : 0xCDCDCDCDu);
    EXPECT_EQ(ld32(kBlock + 200), 0xCDCDCDCDu) << "the transform fields are not written";
  }
}

TEST_F(VolumeClassesTest, CreatorsAndPlacements) {
  // vtable is 0 where the creator keeps what the constructor stored. KeyedVolumeNodeB has no
  // constructor of its own in this table: its creator runs the KeyedVolumeNodeA one and then
  // stores a different vtable over it.
  struct Case { GuestFn create; uint32_t size; uint32_t ctor; uint32_t vtable; };
  const Case creators[] = {
      {VolumeNodeD_Create, 516, guest_addr::ResourceNodeVariantA_Construct, 0},
      {VolumeNodeE_Create, 516, guest_addr::ResourceNodeVariantB_Construct, 0},
      {KeyedVolumeNodeA_Create, 528, guest_addr::KeyedVolumeNodeA_Construct, 0},
      {VolumeNodeA_Create, 516, guest_addr::VolumeNodeA_Construct, 0},
      {VolumeNodeB_Create, 516, guest_addr::VolumeNodeB_Construct, 0},
      {KeyedVolumeNodeB_Create, 528, guest_addr::KeyedVolumeNodeA_Construct, guest_data::KeyedVolumeNodeB_vtable},
      {VolumeNodeC_Create, 516, guest_addr::VolumeNodeC_Construct, 0},
      {KeyedVolumeNode_Create, 528, guest_addr::KeyedVolumeNodeC_Construct, 0},
  };
  for (const Case& k : creators) {
    clear_calls();
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    // Stamps 0x1111 where the vtable goes and returns the block in EAX, as the real constructors
    // do in the test above.
    auto& ctor = fake(k.ctor, "Ctor").does([](GuestContext& g, const FakeCall& f) {
      st32(f.ecx, 0x1111);
      g.g_eax = f.ecx;
    });
    EXPECT_EQ(call_std(k.create), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.calls()[0].args[0], k.size);
    EXPECT_EQ(ctor.calls()[0].ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable != 0 ? k.vtable : 0x1111u);
    // A failed allocation: the creator has to give 0 and skip the constructor, whose count of
    // calls stays at the 1 from the first run.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(call_std(k.create), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ctor.calls().size(), 1u);
  }
  struct Place { GuestFn place; uint32_t ctor; uint32_t vtable; };
  const Place places[] = {
      {Node32A7A8_Place, guest_addr::PieceGroupNode_Construct, 0},
      {Node316A80_Place, guest_addr::ResourceNodeKind3_Construct, 0},
      {PointListRegionNode_Place, guest_addr::PointListRegionNode_Construct, 0},
      {PointListRegionNodeB_Place, guest_addr::PointListRegionNode_Construct, guest_data::PointListRegionNodeB_vtable},
      {SmallObjectLinkNode_Place, guest_addr::SmallObjectLinkNode_Construct, 0},
      {VolumeNodeD_Place, guest_addr::ResourceNodeVariantA_Construct, 0},
      {KeyedVolumeNodeA_Place, guest_addr::KeyedVolumeNodeA_Construct, 0},
      {VolumeNodeA_Place, guest_addr::VolumeNodeA_Construct, 0},
      {VolumeNodeB_Place, guest_addr::VolumeNodeB_Construct, 0},
      {VolumeNodeC_Place, guest_addr::VolumeNodeC_Construct, 0},
      {KeyedVolumeNodeB_Place, guest_addr::KeyedVolumeNodeA_Construct, guest_data::KeyedVolumeNodeB_vtable},
      {KeyedVolumeNodeC_Place, guest_addr::KeyedVolumeNodeC_Construct, 0},
      {VolumeNodeF_Place, guest_addr::ResourceNodeVariantC_Construct, 0},
  };
  for (const Place& k : places) {
    // Leaves EAX alone, since the result of a placement function is not checked here.
    auto& ctor = fake(k.ctor, "Ctor").does([](GuestContext&, const FakeCall& f) { st32(f.ecx, 0x2222); });
    EXPECT_EQ(call_std(k.place, kBlock), 0) << "cdecl";
    EXPECT_EQ(ctor.calls()[0].ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable != 0 ? k.vtable : 0x2222u);
    // A null address is passed over: no constructor runs, so the count stays at 1.
    EXPECT_EQ(call_std(k.place, 0u), 0);
    EXPECT_EQ(ctor.calls().size(), 1u);
  }
  // These run through to the fixture's two fakes instead of a faked constructor, so the log shows
  // the base construction; what tells them apart is the vtable left in the block.
  const std::pair<GuestFn, uint32_t> bases[] = {
      {ResourceNodeType10_Place, guest_data::QueryNodeRecord_vtable},
      {ResourceNodeType1_Place, guest_data::ResourceNodeType1_vtable},
      {ResourceNodeType2_Place, guest_data::ResourceNodeType2_vtable},
      {ResourceNodeType3_Place, guest_data::ResourceNodeType3_vtable},
      {ResourceNodeType5_Place, guest_data::ResourceNodeType5_vtable},
      {ResourceNodeType6_Place, guest_data::ResourceNodeType6_vtable},
      {ResourceNodeType9_Place, guest_data::ResourceNodeType9_vtable},
      {ResourceNodeType11_Place, guest_data::VolumeResourceNode_vtable},
  };
  for (const auto& k : bases) {
    clear_calls();
    EXPECT_EQ(call_std(k.first, kBlock), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Model", "Init"}));
    EXPECT_EQ(ld32(kBlock), k.second);
    clear_calls();
    EXPECT_EQ(call_std(k.first, 0u), 0);
    EXPECT_TRUE(call_log().empty());
  }
}

TEST_F(VolumeClassesTest, DescriptorsAndDestruction) {
  const std::pair<GuestFn, uint32_t> getters[] = {
      {NodeDescriptorGetter_31F7E0, guest_data::NodeDescriptor_31F7E0},
      {NodeDescriptorGetter_31F7F0, guest_data::NodeDescriptor_31F7F0},
      {NodeDescriptorGetter_31F800, guest_data::NodeDescriptor_31F800},
      {NodeDescriptorGetter_31F820, guest_data::NodeDescriptor_31F820},
      {NodeDescriptorGetter_31F810, guest_data::NodeDescriptor_31F810},
      {NodeDescriptorGetter_32098C, guest_data::NodeDescriptor_32098C},
  };
  for (const auto& k : getters) {
    EXPECT_EQ(call_std(k.first), 0);
    EXPECT_EQ(c.g_eax, k.second);
  }
  // Stamps the member's vtable so that the test sees memory change at +28, the same address the
  // constructors pass to the Model fake.
  auto& dtor = fake(guest_addr::ModelQuery_Destruct, "ModelDtor").does([](GuestContext&, const FakeCall& f) {
    st32(f.ecx, guest_data::ModelQuery_vtable);
  });
  EXPECT_EQ(call_this(ResourceNode2F1B18_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::ResourceNode_vtable);
  EXPECT_EQ(dtor.calls()[0].ecx, kObj + 28);
  EXPECT_EQ(ld32(kObj + 28), guest_data::ModelQuery_vtable);
  expect_deleting_dtor(ResourceNode_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "ModelDtor"); });
}

TEST_F(VolumeClassesTest, SceneMembersAndForwarder) {
  // The plain and the Entry function of a class must give the same result, so each pair shares one
  // expected vtable.
  for (auto [fn, vtable] : std::vector<std::pair<GuestFn, uint32_t>>{
           {RegisteredObjectSceneA_Create, guest_data::RegisteredObjectSceneEx2_vtable},
           {RegisteredObjectSceneA_CreateEntry, guest_data::RegisteredObjectSceneEx2_vtable},
           {RegisteredObjectSceneB_Create, guest_data::RegisteredObjectSceneB_vtable},
           {RegisteredObjectSceneB_CreateEntry, guest_data::RegisteredObjectSceneB_vtable}}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    auto& ctor = fake(guest_addr::RegisteredObjectScene_Construct, "SceneCtor");
    // A nonzero start value, so the 0 expected at +380 below has to come from the creator.
    st32(kBlock + 380, 9);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.calls()[0].args[0], 388u);
    EXPECT_EQ(ctor.calls()[0].ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), vtable);
    EXPECT_EQ(ld32(kBlock + 380), 0u);
    EXPECT_EQ(ld32(kBlock + 384), 3u);
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  put_object(kObj, kVtable);
  // Slot 3 lies at vtable + 12, four bytes a slot. The slot's function pops its one argument, the
  // zero, while CallSlot3WithZero itself pops nothing.
  st32(kVtable + 12, kFn);
  auto& slot3 = fake(kFn, "Slot3").pops(4).returns(0x33);
  EXPECT_EQ(call_std(CallSlot3WithZero, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x33u);
  EXPECT_EQ(slot3.calls()[0].ecx, kObj);
  EXPECT_EQ(slot3.calls()[0].args[0], 0u);
}

}  // namespace character_g_volume_classes_test
