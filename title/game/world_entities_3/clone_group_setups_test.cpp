/*
 * Drives the set-ups of the scatter and point clone groups and the point group's update against
 * faked allocation, item creation, queries and attachment. The shared fixture links a reference to
 * a cache item, point data and a point table, then hands out predictable addresses from a bump
 * heap and a row of items, so expected pointers can be worked out by hand. Its counters carry on
 * through a test and must be reset where the same addresses are wanted again. The tests check the
 * built blocks, the random draws, the arguments passed on and how far a refused set-up gets.
 */
#include <cmath>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace clone_group_setups_test {

constexpr uint32_t kGroup = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kRef = 0x530000;
constexpr uint32_t kCacheItem = 0x531000;
constexpr uint32_t kData = 0x532000;
constexpr uint32_t kPoints = 0x533000;
constexpr uint32_t kHeap = 0x600000;
constexpr uint32_t kItems = 0x700000;
constexpr uint32_t kItemVtable = 0x6F0000;
constexpr uint32_t kItemQuery = 0x1000;  // code address of the test's fake

class CloneGroupSetupsTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    st32(kGroup + 4, kScene);
    st32(kGroup + 16, kRecord);
    put_floats(kScene + 200, {0.0f, 1.0f, 0.0f, 1.0f});
    st32(kRef + 4, kCacheItem);
    st32(kCacheItem + 8, kData);
    // The offset is relative to its own field: 0x533000 - 0x53204C = 0xFB4, which group_points
    // adds back to the field's address.
    st32(kData + 76, kPoints - (kData + 76));
    put_floats(guest_data::LargeDistanceSentinel, {1.0e6f});
    put_floats(guest_data::RandomRateSpan, {0.5f});
    put_floats(guest_data::Float_30E270, {0.75f});
    for (uint32_t i = 0; i < 20; ++i) st32(kItemVtable + 4 * i, i == 12 ? kItemQuery : 0);
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").does([this](GuestContext& g, const FakeCall& k) {
      // fail_alloc_ is the zero-based number of the allocation to refuse. The counter moves on
      // either way, and the default of -1 matches none.
      if (fail_alloc_ == allocs_++) {
        g.g_eax = 0;
        return;
      }
      g.g_eax = next_;
      // Sizes are rounded up to 16 bytes: the 88 bytes for three scatter clones take 96, so the
      // next block starts at kHeap + 96.
      next_ += (k.args[0] + 15) & ~15u;
    });
    ctor_ = &fake(guest_addr::Crt_ArrayConstructDestructible, "ArrayCtor").pops(20);
    type_ = &fake(guest_addr::ResourceNode_GetTypeRecordAndId, "TypeRecord").does([](GuestContext& g, const FakeCall& k) {
      // The type ID goes out through the first argument and the type record through EAX; the
      // set-ups pass both on to the item creation.
      st32(k.args[0], 0x02000077);
      g.g_eax = 0x650000;
    });
    item_ = &fake(guest_addr::CreateItemForTypedRecord, "Item").does([this](GuestContext& g, const FakeCall&) {
      // A refusal doesn't advance items_made_. The default limit of 99 lies above the number of
      // items these tests make.
      if (items_made_ == fail_item_) {
        g.g_eax = 0;
        return;
      }
      uint32_t item = kItems + 0x1000 * items_made_++;
      st32(item, kItemVtable);
      g.g_eax = item;
    });
    // Writes the height at +32 of the query block and answers non-zero, without which the group
    // would not take it.
    query_ = &fake(kItemQuery, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
      st32(k.args[1] + 32, 0x40400000);  // 3.0
      g.g_eax = 1;
    });
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    mesh_ = &fake(guest_addr::MeshItem_ctor, "MeshCtor");
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  }
  // A row is x, y, z and the flag byte at +28 of a 40-byte entry; the list's count at +72 is set
  // to the number of rows.
  void points(std::initializer_list<std::vector<float>> pts) {
    uint32_t i = 0;
    for (const auto& p : pts) {
      uint32_t r = kPoints + 40 * i++;
      put_floats(r, {p[0], p[1], p[2]});
      st8(r + 28, static_cast<uint8_t>(p[3]));
    }
    st32(kData + 72, i);
  }
  uint32_t next_ = kHeap;
  int allocs_ = 0, fail_alloc_ = -1;
  uint32_t items_made_ = 0, fail_item_ = 99;
  FakeGuestFunction *alloc_, *ctor_, *type_, *item_, *query_, *rate_, *mesh_, *attach_;
};

class ScatterSetupTest : public CloneGroupSetupsTest {
 protected:
  void SetUp() override {
    CloneGroupSetupsTest::SetUp();
    put_words(kRecord + 36, {0x2});
    put_words(kRecord + 52, {0x2B000005, 0x11});
    put_words(kRecord + 60, {3});
    // The second speed is 0 to bring out the default.
    put_floats(kRecord + 64, {0.2f, 0.0f});
    put_floats(kRecord + 80, {8.0f, 2.0f});
    ref_create_ = &fake(guest_addr::AssetRefB_Create, "RefCreate").pops(8).returns(kRef);
    init_ = &fake(guest_addr::ScatterClone_Init, "Init").pops(8);
    // Points (3, 4) and (6, 8) measured, the last (0, 0) not.
    points({{3, 0, 4, 0}, {6, 0, 8, 0}, {0, 0, 0, 0}});
  }
  FakeGuestFunction *ref_create_, *init_;
};

TEST_F(ScatterSetupTest, BuildsElementsItemsAndTheListItem) {
  // One draw per clone, in order: 0.5 gives a rate of 1.0 and 0.25 gives 0.875.
  draws({0.5, 0.25, 1.0});
  EXPECT_EQ(call_this(ScatterCloneGroup_Setup, kGroup), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kGroup + 1020), kRef);
  EXPECT_EQ(ref_create_->calls().back().args[0], 0x2B000005u);
  EXPECT_EQ(ldf32(kGroup + 1024), 5.0f);  // the nearest measured point
  EXPECT_EQ(ld32(kGroup + 1048), 3u);
  EXPECT_EQ(ldf32(kGroup + 1032), 0.2f);
  EXPECT_EQ(ld32(kGroup + 1028), 0x3DA3D70Au);  // the zero became 0.08
  EXPECT_EQ(ldf32(kGroup + 1052), 8.0f);
  EXPECT_EQ(ldf32(kGroup + 1056), 2.0f);
  EXPECT_EQ(ld32(kGroup + 1040), 2u);
  EXPECT_EQ(alloc_->calls()[0].args[0], 28u * 3 + 4);
  EXPECT_EQ(ld32(kHeap), 3u);
  // The group keeps the address behind the count word, not that of the block.
  EXPECT_EQ(ld32(kGroup + 1044), kHeap + 4);
  EXPECT_EQ(ctor_->calls().back().args[0], kHeap + 4);
  EXPECT_EQ(ctor_->calls().back().args[1], 28u);
  EXPECT_EQ(ctor_->calls().back().args[2], 3u);
  EXPECT_EQ(ctor_->calls().back().args[3], guest_addr::WordHandle_ctor);
  EXPECT_EQ(ctor_->calls().back().args[4], guest_addr::CloneElement_Destruct);
  EXPECT_EQ(item_->calls().back().args[0], 0x650000u);
  EXPECT_EQ(item_->calls().back().args[1], 0x02000077u);
  EXPECT_EQ(query_->count(), 1u);  // the first clone's model only
  EXPECT_EQ(query_->calls().back().args[0], 0x10000005u);
  EXPECT_EQ(query_->calls().back().args[2], 0x44u);
  EXPECT_EQ(query_->calls().back().args[3], guest_data::CollectQueryContext);
  EXPECT_EQ(ldf32(kGroup + 1036), 3.0f);
  EXPECT_EQ(rate_->calls().back().arg_f32(0), 60.0f);
  EXPECT_EQ(ldf32(kItems + 248), 0.5f * 0.5f + 0.75f);
  EXPECT_EQ(ldf32(kItems + 0x1000 + 248), 0.25f * 0.5f + 0.75f);
  EXPECT_EQ(floats_at(kItems + 0x2000 + 200, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
  ASSERT_EQ(init_->count(), 3u);
  EXPECT_EQ(init_->calls()[2].ecx, kHeap + 4 + 56);
  // The parameter fields begin at +1020, the same word that holds the area reference.
  EXPECT_EQ(init_->calls()[2].args[0], kGroup + 1020);
  EXPECT_EQ(init_->calls()[2].args[1], kItems + 0x2000);
  // The list item lands behind the rounded element block. If its size were not 316, list would be
  // 0 and the address checks below would fail too.
  uint32_t list = alloc_->calls()[1].args[0] == 316 ? kHeap + 96 : 0;
  EXPECT_EQ(alloc_->calls()[1].args[0], 316u);
  EXPECT_EQ(mesh_->calls().back().ecx, list);
  EXPECT_EQ(ld32(list), guest_data::ScatterCloneListItem_vtable);
  EXPECT_EQ(attach_->calls().back().ecx, kScene);
  EXPECT_EQ(attach_->calls().back().args[0], list);
  EXPECT_EQ(ld32(list + 308), kHeap + 4);
  EXPECT_EQ(ld32(list + 312), 3u);
}

// The differences, the squared distance and the nearest one stay on the x87 stack until the root
// is stored; each clone's rate is the draw times the span (kept) plus the base, stored. Expected
// bits from a model with exact fractions, each x87 step rounded to 53 or 24 bits as the control
// word says and each store rounded to f32.
TEST_F(ScatterSetupTest, NearestDistanceAndRatesFromKeptSteps) {
  // Only the first point is measured, so the radius is its distance and the rounding of that one
  // chain decides the bits.
  put_floats(kScene + 200, {-0x1.fe6f9ap+1f, 1.0f, 0x1.05e34cp+1f, 1.0f});
  points({{0x1.1ad084p+3f, 0, 0x1.b5ea78p+1f, 0}, {0, 0, 0, 0}});
  put_floats(guest_data::RandomRateSpan, {0x1.42db76p-2f});
  put_floats(guest_data::Float_30E270, {0x1.4bbb1ap-1f});
  struct Case {
    uint16_t cw;
    float radius, rate;
  };
  // 0x007F clears the precision-control bits, which selects 24-bit steps; the radius and the rate
  // then both come out one f32 step lower.
  for (const Case& k : {Case{0x037F, 0x1.9cc6acp+3f, 0x1.a3aff6p-1f}, Case{0x007F, 0x1.9cc6aap+3f, 0x1.a3aff4p-1f}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // Back to 0 so that the first item is at kItems again and the rate read below belongs to this
    // run.
    items_made_ = 0;
    draws({0x1.16f844p-1, 0x1.16f844p-1, 0x1.16f844p-1});
    EXPECT_EQ(call_this(ScatterCloneGroup_Setup, kGroup), 0);
    // Compared as bits, since a tolerance would hide a difference of one step.
    EXPECT_EQ(bits(ldf32(kGroup + 1024)), bits(k.radius));
    EXPECT_EQ(bits(ldf32(kItems + 248)), bits(k.rate));
  }
}

TEST_F(ScatterSetupTest, CountZeroMeansOneAndShortAreas) {
  st32(kRecord + 60, 0);
  points({{3, 0, 4, 0}});  // one point: nothing measured
  call_this(ScatterCloneGroup_Setup, kGroup);
  EXPECT_EQ(ld32(kGroup + 1048), 1u);
  // The sentinel of 1.0e6 is left as the squared distance, and its root is 1000.
  EXPECT_FLOAT_EQ(ldf32(kGroup + 1024), 1000.0f);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(ScatterSetupTest, Failures) {
  struct Case {
    int fail_alloc;
    uint32_t fail_item;
    size_t inits;
  };
  // Allocation 0 is the element block, refused before any clone exists; allocation 1 is the list
  // item, refused after all three; a refused second item leaves one clone initialised.
  for (const Case& k : {Case{0, 99, 0}, Case{1, 99, 3}, Case{-1, 1, 1}}) {
    clear_calls();
    // The heap starts over so that the element array has a known address for the check after the
    // loop.
    next_ = kHeap;
    allocs_ = 0;
    items_made_ = 0;
    fail_alloc_ = k.fail_alloc;
    fail_item_ = k.fail_item;
    EXPECT_EQ(call_this(ScatterCloneGroup_Setup, kGroup), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(init_->count(), k.inits);
    EXPECT_EQ(attach_->count(), 0u);
  }
  EXPECT_EQ(ld32(kGroup + 1044), kHeap + 4);  // kept for the destructor
  clear_calls();
  ref_create_->returns(0);
  call_this(ScatterCloneGroup_Setup, kGroup);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kGroup + 1020), 0u);
  st32(kGroup + 16, 0);
  clear_calls();
  call_this(ScatterCloneGroup_Setup, kGroup);
  EXPECT_TRUE(call_log().empty());
}

class PointSetupTest : public CloneGroupSetupsTest {
 protected:
  void SetUp() override {
    CloneGroupSetupsTest::SetUp();
    // The path's asset ID, then four variant slots, two of them holding the empty ID 0x0D000000,
    // so two variants remain.
    put_words(kRecord + 52, {0x2B000009, 0x0D000000, 0x0E000001, 0x0D000000, 0x0E000002});
    block_ = &fake(guest_addr::ObjectParamBlock_ctor, "BlockCtor");
    construct_ = &fake(guest_addr::AssetRef_Construct, "RefCtor");
    // Acquire fills the reference's item word, which group_points follows afterwards; a fake that
    // just answered 1 would leave it unset.
    acquire_ = &fake(guest_addr::AssetRef_Acquire, "Acquire").pops(4).does([](GuestContext& g, const FakeCall& k) {
      st32(k.ecx + 4, kCacheItem);
      g.g_eax = 1;
    });
    process_ = &fake(guest_addr::GameObject_ProcessNodeWord144, "Process").pops(4);
    overlay_ = &fake(guest_addr::AnimatedModel_SetOverlayId, "Overlay").pops(4);
    select_ = &fake(guest_addr::ResourceObj_SelectEntry140, "Select").pops(12);
    init_ = &fake(guest_addr::PointClone_Init, "Init").pops(12);
    // Bit 0 of the flag byte marks a point, so 1 and 3 get a clone and 0 doesn't.
    points({{1, 2, 3, 1}, {4, 5, 6, 0}, {7, 8, 9, 3}});
  }
  FakeGuestFunction *block_, *construct_, *acquire_, *process_, *overlay_, *select_, *init_;
};

TEST_F(PointSetupTest, OneCloneOnEveryMarkedPoint) {
  int_draws({7, 4});
  EXPECT_EQ(call_this(PointCloneGroup_Setup, kGroup), 0);
  EXPECT_EQ(c.g_eax, 2u);
  uint32_t ref = kHeap;
  EXPECT_EQ(alloc_->calls()[0].args[0], 8u);
  EXPECT_EQ(construct_->calls().back().ecx, ref);
  EXPECT_EQ(ld32(kGroup + 1020), ref);
  EXPECT_EQ(acquire_->calls().back().args[0], 0x2B000009u);
  EXPECT_EQ(process_->calls().back().args[0], block_->calls().back().ecx);
  EXPECT_EQ(ld32(kGroup + 1028), 2u);
  EXPECT_EQ(alloc_->calls()[1].args[0], 36u * 2 + 4);
  // The 8-byte reference takes 16 bytes of the heap, and the elements begin behind their 4-byte
  // count word.
  uint32_t array = kHeap + 16 + 4;
  EXPECT_EQ(ld32(kGroup + 1024), array);
  // Two variants: 7 mod 2 = 1, 4 mod 2 = 0.
  ASSERT_EQ(overlay_->count(), 2u);
  EXPECT_EQ(overlay_->calls()[0].args[0], 0x0E000002u);
  EXPECT_EQ(overlay_->calls()[1].args[0], 0x0E000001u);
  EXPECT_EQ(select_->calls()[0].args[0], 0x09000025u);
  EXPECT_EQ(select_->calls()[0].args[2], 0x09000004u);
  EXPECT_EQ(floats_at(kItems + 0x1000 + 200, 4), (std::vector<float>{7, 8, 9, 0}));
  ASSERT_EQ(init_->count(), 2u);
  EXPECT_EQ(init_->calls()[1].ecx, array + 36);
  EXPECT_EQ(init_->calls()[1].args[0], kItems + 0x1000);
  EXPECT_EQ(init_->calls()[1].args[1], ref);
  EXPECT_EQ(init_->calls()[1].args[2], 2u);  // the skipped point still counts
  EXPECT_EQ(ld32(mesh_->calls().back().ecx), guest_data::PointCloneListItem_vtable);
  EXPECT_EQ(ld32(mesh_->calls().back().ecx + 312), 2u);
}

TEST_F(PointSetupTest, NoVariantsDrawNothingAndNoMarkedPointsFail) {
  put_words(kRecord + 56, {0x0D000000, 0x0D000000, 0x0D000000, 0x0D000000});
  call_this(PointCloneGroup_Setup, kGroup);
  EXPECT_EQ(c.g_eax, 2u);
  // With nothing to choose from, the set-up must not use up a random number either.
  EXPECT_EQ(ri_->count(), 0u);
  EXPECT_EQ(overlay_->count(), 0u);
  clear_calls();
  // The set-up adds to this field, so the count left by the first run is cleared by hand.
  st32(kGroup + 1028, 0);
  // A flag of 2 has bit 0 clear, so neither point is marked.
  points({{1, 2, 3, 0}, {1, 2, 3, 2}});
  call_this(PointCloneGroup_Setup, kGroup);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kGroup + 1028), 0u);
  EXPECT_EQ(ctor_->count(), 0u);
  clear_calls();
  // The empty does drops the behaviour set in SetUp, so the plain answer of 0 takes effect.
  acquire_->returns(0).does({});
  call_this(PointCloneGroup_Setup, kGroup);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(type_->count(), 0u);
}

TEST_F(PointSetupTest, UpdateStepsEveryElement) {
  auto& step = fake(guest_addr::PointClone_Step, "Step").pops(4);
  // No set-up runs here: the update needs just the array, the path reference and the count.
  st32(kGroup + 1024, 0x580000);
  st32(kGroup + 1020, kRef);
  st32(kGroup + 1028, 3);
  EXPECT_EQ(call_this(PointCloneGroup_Update, kGroup), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(step.count(), 3u);
  // Elements are 36 bytes apart, so the third begins at 72.
  EXPECT_EQ(step.calls()[2].ecx, 0x580000u + 72);
  EXPECT_EQ(step.calls()[2].args[0], kRef);
  clear_calls();
  // An empty group steps nothing and still answers 2.
  st32(kGroup + 1028, 0);
  call_this(PointCloneGroup_Update, kGroup);
  EXPECT_EQ(step.count(), 0u);
  EXPECT_EQ(c.g_eax, 2u);
}

}  // namespace clone_group_setups_test
