/*
 * Checks the set-ups of a leaper, a polygon area node and the area's host by running the guest
 * functions on fixed guest addresses, with the functions they call replaced by fakes. SetupsTest
 * links the object to its scene and record; OutlineTest adds a three-point asset, and
 * HostSetupTest a node with its own vtable. The tests then read back EAX or AL, the object's
 * fields and the call log. Fakes keep their return values across clear_calls, so later steps in a
 * test build on the settings of earlier ones.
 */
#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"

namespace area_and_leaper_setups_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kAsset = 0x540000;
constexpr uint32_t kOutline = 0x550000;
constexpr uint32_t kOwner = 0x560000;

class SetupsTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // The set-ups read the scene at +4 and the record at +16; tests zero one of these words to
    // reach the refusals.
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRecord);
  }
};

TEST_F(SetupsTest, LeaperSetup) {
  // pops is the number of bytes a fake removes from the stack: 20 bytes make five word arguments,
  // so args[4] below is the last one.
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  auto& rate = fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& sub = fake(guest_addr::AnimatedModel_SetOverlayId, "Sub").pops(4);
  fake(guest_addr::Leaper_MeasureLeapOffset, "Measure");
  fake(guest_addr::Leaper_PlaceAtPathStart, "Place");
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  put_words(kRecord + 36, {0x3});
  put_words(kRecord + 52, {0x2A000004, 0x0E000002});
  // Non-zero values go into the fields the set-up must clear, so the zero checks below can't pass
  // on untouched memory.
  st32(kObj + 588, 5);
  st32(kObj + 956, 3);
  put_words(kObj + 1028, {9});
  st8(kObj + 1045, 1);
  st8(kObj + 1046, 2);
  // call_this gives the argument bytes the function removed, 0 here, while the result itself is
  // left in EAX.
  EXPECT_EQ(call_this(Leaper_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The log fixes the order: the model is attached, rated and given its overlay, then measured and
  // placed before the animation is requested.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Rate", "Sub", "Measure", "Place", "Anim"}));
  EXPECT_EQ(attach.calls().back().args[0], 0x03000002u);
  EXPECT_EQ(attach.calls().back().args[4], 1u);
  EXPECT_EQ(rate.calls().back().ecx, kItem);
  EXPECT_EQ(rate.calls().back().arg_f32(0), 60.0f);
  EXPECT_EQ(sub.calls().back().args[0], 0x0E000002u);
  EXPECT_EQ(ld32(kObj + 1020), 0x2A000004u);
  EXPECT_EQ(ld32(kObj + 952), 3u);
  EXPECT_EQ(anim.calls().back().args[0], 0x09000002u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(ld32(kObj + 1028), 0u);
  EXPECT_EQ(ld8(kObj + 1045), 0u);
  EXPECT_EQ(ld8(kObj + 1046), 0u);
  // No sub-object for the empty ID; the early failures.
  clear_calls();
  st32(kRecord + 56, 0x0D000000);
  call_this(Leaper_Setup, kObj);
  EXPECT_EQ(sub.count(), 0u);
  clear_calls();
  st32(kObj + 16, 0);
  call_this(Leaper_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The record is needed only after the model is attached, so a missing record still leaves these
  // two calls in the log.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Rate"}));
  clear_calls();
  attach.returns(0);
  call_this(Leaper_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Without a scene nothing is called at all, so this check comes before the attach.
  st32(kObj + 4, 0);
  clear_calls();
  call_this(Leaper_Setup, kObj);
  EXPECT_TRUE(call_log().empty());
}

class OutlineTest : public SetupsTest {
 protected:
  void SetUp() override {
    SetupsTest::SetUp();
    find_ = &fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(kAsset);
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kOutline);
    jitter_ = &fake(guest_addr::PolygonAreaNode_SetJitterAmplitude, "Jitter").pops(4);
    st32(kAsset + 72, 3);
    // The table offset counts from its own field at +76, so 0x100 - 76 puts the points at asset +
    // 0x100, 40 bytes apart.
    st32(kAsset + 76, 0x100 - 76);
    put_floats(kAsset + 0x100, {1.0f, -2.0f, 1.0f});
    put_floats(kAsset + 0x100 + 40, {5.0f, 7.0f, 2.0f});
    put_floats(kAsset + 0x100 + 80, {3.0f, 7.0f, 6.0f});
    put_floats(kRecord + 4, {11.0f});
    put_floats(kRecord + 12, {12.0f});
    put_words(kRecord + 36, {0x20000});
    put_words(kRecord + 56, {0x29000003, 7});
    put_floats(kRecord + 64, {0.25f});
  }
  FakeGuestFunction *find_, *alloc_, *jitter_;
};

TEST_F(OutlineTest, BuildsAClosedOutline) {
  EXPECT_EQ(call_this(PolygonAreaNode_BuildOutline, kObj, kRecord), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(find_->calls().back().ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->calls().back().args[0], 0x29000003u);
  EXPECT_EQ(alloc_->calls().back().args[0], 48u);
  EXPECT_EQ(ld32(kObj + 636), kOutline);
  EXPECT_EQ(ld32(kObj + 820), 3u);
  EXPECT_EQ(ldf32(kObj + 816), -2.0f);
  // Each entry is x, x minus the next x, z, z minus the next z. Point 0 gives 1 - 5 = -4 and 1 - 2
  // = -1; the last point wraps to the first, 3 - 1 = 2 and 6 - 1 = 5, which closes the outline.
  EXPECT_EQ(floats_at(kOutline, 12), (std::vector<float>{1, -4, 1, -1, 5, 2, 2, -4, 3, 2, 6, 5}));
  EXPECT_EQ(floats_at(kObj + 620, 4), (std::vector<float>{11.0f, -2.0f, 12.0f, 0.0f}));
  EXPECT_EQ(ldf32(kObj + 828), 30.0f);
  EXPECT_EQ(ld32(kObj + 832), 1u);
  EXPECT_EQ(jitter_->calls().back().arg_f32(0), 0.25f);
  EXPECT_EQ(ld32(kObj + 876), 0x20000u);
}

TEST_F(OutlineTest, CountsAndFailures) {
  struct Case {
    int32_t particles, initial;
  };
  // The particle count is divided by 4 and truncated toward zero: 7 gives 1 and -7 gives -1, where
  // an arithmetic shift would give -2.
  for (const Case& k : {Case{-7, -1}, Case{7, 1}, Case{8, 2}, Case{-8, -2}}) {
    st32(kRecord + 60, static_cast<uint32_t>(k.particles));
    call_this(PolygonAreaNode_BuildOutline, kObj, kRecord);
    EXPECT_EQ(lds32(kObj + 832), k.initial);
  }
  // No asset: the old outline stays and the rest is taken.
  clear_calls();
  find_->returns(0);
  st32(kObj + 636, 0x1234);
  put_floats(kRecord + 4, {99.0f});
  call_this(PolygonAreaNode_BuildOutline, kObj, kRecord);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kObj + 636), 0x1234u);
  EXPECT_EQ(ldf32(kObj + 620), 99.0f);
  // No outline block, no record.
  find_->returns(kAsset);
  alloc_->returns(0);
  clear_calls();
  // The marker 5 must survive, which shows that the function leaves before it copies the record's
  // word at +36.
  st32(kObj + 876, 5);
  call_this(PolygonAreaNode_BuildOutline, kObj, kRecord);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObj + 876), 5u);
  EXPECT_EQ(jitter_->count(), 0u);
  clear_calls();
  // 30.0 is written before the record is checked, so it appears even though the call answers 0.
  st32(kObj + 828, 0);
  call_this(PolygonAreaNode_BuildOutline, kObj, 0u);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ldf32(kObj + 828), 30.0f);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(OutlineTest, EmptyPointListWritesNothingOutside) {
  // With no points, closing the outline would land on entry -1, the 16 bytes before the block. Its
  // two difference slots lie at -12 and -4, so the markers there must survive.
  st32(kAsset + 72, 0);
  put_words(kOutline - 16, {0xAA, 0xBB, 0xCC, 0xDD});
  call_this(PolygonAreaNode_BuildOutline, kObj, kRecord);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kOutline - 12), 0xBBu);
  EXPECT_EQ(ld32(kOutline - 4), 0xDDu);
}

TEST_F(OutlineTest, BindPopulatesOnlyWithACamera) {
  auto& populate = fake(guest_addr::PolygonAreaNode_PopulateParticles, "Populate");
  // The outline is built first, so it is in place although the missing camera owner makes the
  // answer 0.
  EXPECT_EQ(call_this(PolygonAreaNode_Bind, kObj, kRecord), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObj + 636), kOutline);
  st32(guest_data::CameraOwnerPtr, kOwner);
  call_this(PolygonAreaNode_Bind, kObj, kRecord);
  EXPECT_EQ(c.al(), 0);
  // An owner alone isn't enough: its word at +1208 must be set too before the particles are
  // populated.
  st32(kOwner + 1208, 0x570000);
  call_this(PolygonAreaNode_Bind, kObj, kRecord);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(populate.count(), 1u);
  EXPECT_EQ(populate.calls().back().ecx, kObj);
  // When the outline block fails, the binding stops even with a camera present, and the populate
  // count stays at 1.
  alloc_->returns(0);
  call_this(PolygonAreaNode_Bind, kObj, kRecord);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(populate.count(), 1u);
}

class HostSetupTest : public SetupsTest {
 protected:
  static constexpr uint32_t kMap = 0x580000, kNode = 0x590000, kNodeVtable = 0x591000, kArea = 0x5A0000;
  static constexpr uint32_t kNodeDelete = 0x1000, kNodeType = 0x1010;
  void SetUp() override {
    SetupsTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kOwner);
    // Slot 0 is the delete entry and slot 6, at byte 24, the type entry; the set-up reaches both
    // through the node's vtable.
    put_vtable(kNodeVtable, {kNodeDelete, 0, 0, 0, 0, 0, kNodeType});
    st32(kNode, kNodeVtable);
    put_words(kRecord + 68, {0x77, 0x88});
    ensure_ = &fake(guest_addr::Object_EnsureSub212, "Ensure").returns(kMap);
    set_ = &fake(guest_addr::KeyValueArray_Set, "Set").pops(8);
    // Get answers 0 by default, so no area is mapped and the set-up attaches the node without
    // binding anything.
    get_ = &fake(guest_addr::KeyValueArray_Get, "Get").pops(4).returns(0);
    new_ = &fake(guest_addr::Class05RateNode_New, "New").returns(kNode);
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5B0000);
    type_ = &fake(kNodeType, "Type").pops(8).returns(1);
    delete_ = &fake(kNodeDelete, "Delete").pops(4);
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  }
  FakeGuestFunction *ensure_, *set_, *get_, *new_, *find_, *type_, *delete_, *attach_;
};

TEST_F(HostSetupTest, AttachesTheRateNode) {
  EXPECT_EQ(call_this(PolygonAreaHost_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ensure", "Set", "New", "Find", "Type", "Get", "Attach"}));
  EXPECT_EQ(ensure_->calls().back().ecx, kOwner);
  EXPECT_EQ(set_->calls().back().args[0], 0x1700000Du);
  EXPECT_EQ(set_->calls().back().args[1], guest_data::PolygonAreaNode_TypeDescriptor);
  // The record's word at +68 is the key looked up, and the word at +72 goes to the node together
  // with what was found.
  EXPECT_EQ(find_->calls().back().args[0], 0x77u);
  EXPECT_EQ(type_->calls().back().args[0], 0x5B0000u);
  EXPECT_EQ(type_->calls().back().args[1], 0x88u);
  // The map is asked with the node's own address as the key.
  EXPECT_EQ(get_->calls().back().args[0], kNode);
  EXPECT_EQ(attach_->calls().back().ecx, kScene);
  EXPECT_EQ(attach_->calls().back().args[0], kNode);
}

TEST_F(HostSetupTest, BindsTheMappedAreaOrDeletesTheNode) {
  get_->returns(kArea);
  // The area's outline builder: a record with no asset still binds; the camera is missing, so
  // the binding answers 0 and the node is deleted.
  fake(guest_addr::AssetManager_Find, "AssetFind").pops(4).returns(0);
  fake(guest_addr::PolygonAreaNode_SetJitterAmplitude, "Jitter").pops(4);
  EXPECT_EQ(call_this(PolygonAreaHost_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(delete_->calls().back().ecx, kNode);
  EXPECT_EQ(delete_->calls().back().args[0], 1u);
  EXPECT_EQ(attach_->count(), 0u);
  EXPECT_EQ(ldf32(kArea + 828), 30.0f);  // the binding ran on the area
  // The node refuses its type record.
  clear_calls();
  type_->returns(0);
  // The refusal ends the set-up before the map is read, so Get isn't called and the delete is the
  // last call.
  call_this(PolygonAreaHost_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log().back(), "Delete");
  EXPECT_EQ(get_->count(), 0u);
}

TEST_F(HostSetupTest, EarlyFailuresAndNoMap) {
  new_->returns(0);
  call_this(PolygonAreaHost_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(set_->count(), 1u);  // the registration stays
  clear_calls();
  new_->returns(kNode);
  // With no map there is nothing to register or look up, yet the set-up still answers 2.
  ensure_->returns(0);
  call_this(PolygonAreaHost_Setup, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(set_->count(), 0u);
  EXPECT_EQ(get_->count(), 0u);
  clear_calls();
  // Without a record the set-up leaves before its first call, so no map is requested either.
  st32(kObj + 16, 0);
  call_this(PolygonAreaHost_Setup, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace area_and_leaper_setups_test
