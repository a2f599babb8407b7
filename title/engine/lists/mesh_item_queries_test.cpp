/*
 * Checks the mesh item's ray pick, shape, level, model, bounds, attachment-point and visit
 * routines against a small scene laid out in guest memory. The fixture makes the item's reference
 * resolve to one entry, whose model dispatches through a fake vtable, and replaces the engine
 * routines with recording fakes. A test fills in the query memory, runs the routine through
 * call_this, then compares the receivers and arguments the fakes saw, the changed memory and EAX
 * or AL. Where the result of call_this itself is checked, it is the number of argument bytes the
 * routine pops, 4 per argument.
 */
#include <cstring>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/mesh_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace mesh_item_queries_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kEntry = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kLevelObject = 0x521000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kSlots = 0x531000;  // slot n at kSlots + 0x100 n
constexpr uint32_t kParentMatrix = 0x540000;
constexpr uint32_t kWorld = 0x541000;
constexpr uint32_t kRecord = 0x550000;
constexpr uint32_t kPoints = 0x560000;  // the attachment-point table
constexpr uint32_t kShapes = 0x561000;
constexpr uint32_t kInstances = 0x570000;

class MeshQueriesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Each vtable word points at its own fake code address, so slot(9) replaces the routine at
    // kSlots + 0x900. The model and the level object share the table, and a test tells them apart
    // by the receiver in ECX.
    for (uint32_t n = 0; n < 16; ++n) st32(kVtable + 4 * n, kSlots + 0x100 * n);
    st32(kModel, kVtable);
    st32(kLevelObject, kVtable);
    // Ray pick and level query need bit 0x100 here before they call the model; tests clear the
    // word to make the model refuse.
    st32(kModel + 4, 0x100);
    // The entry's first word is the ID that the model query's filter at record + 84 is compared
    // with.
    st32(kEntry, 0x0A000007);
    st32(kEntry + 12, kModel);
    st32(kItem + MeshItem::kLevelArrays, kInstances);
    get_ = &fake(guest_addr::PackageRef_Get100, "Get100").returns(kEntry);
    // The second argument is the address of the flags, not their value. Setting 0x100 through it
    // lets a test see whether the updated flags are the ones passed on.
    apply_ = &fake(guest_addr::SceneNode_ApplyLocalTransform, "ApplyLocal")
                 .pops(8)
                 .returns(kWorld)
                 .does([](GuestContext&, const FakeCall& k) { st32(k.args[1], ld32(k.args[1]) | 0x100); });
    invalidate_ = &fake(guest_addr::SceneNode_InvalidateOnFlag, "Invalidate").pops(4);
    select_ = &fake(guest_addr::TagSelector_Resolve, "SelectLevel").pops(4).returns(0);
    // The lookup reads points_ and shapes_ when it is called, so a test can take a table away
    // midway by zeroing the member. Tag 6 finds the points, tag 7 the shapes.
    tags_ = &fake(guest_addr::TaggedBlock_Find, "TaggedBlock_Find")
                .pops(4)
                .does([this](GuestContext& g, const FakeCall& k) {
                  g.g_eax = k.args[0] == 6 ? points_ : k.args[0] == 7 ? shapes_ : 0;
                });
    build_ = &fake(guest_addr::SceneNode_BuildLocalMatrix, "BuildLocalMatrix").pops(4);
    place_ = &fake(guest_addr::TransformRecord_SetRelative, "SetFromMatrixB").pops(12);
  }
  FakeGuestFunction& slot(uint32_t n, const char* name) { return fake(kSlots + 0x100 * n, name); }
  // Points with these IDs, 48 bytes apart.
  void put_points(std::vector<uint32_t> ids) {
    st8(kPoints + 5, static_cast<uint8_t>(ids.size()));
    // The offset counts from its own field: 6 + 10 = 16.
    st16(kPoints + 6, 10);  // first point at kPoints + 16
    for (size_t i = 0; i < ids.size(); ++i) st32(kPoints + 16 + 48 * static_cast<uint32_t>(i), ids[i]);
  }
  uint32_t points_ = kPoints;
  uint32_t shapes_ = kShapes;
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* apply_ = nullptr;
  FakeGuestFunction* invalidate_ = nullptr;
  FakeGuestFunction* select_ = nullptr;
  FakeGuestFunction* tags_ = nullptr;
  FakeGuestFunction* build_ = nullptr;
  FakeGuestFunction* place_ = nullptr;
};

TEST_F(MeshQueriesTest, RayPickExpressesTheRayInTheItemsSpaceAndRecordsTheHit) {
  auto& inverse = fake(guest_addr::Matrix4_Inverse3x3, "InverseAffine").pops(4);
  // The inputs are copied during the call, because the routine's source vector may be a temporary
  // that is gone once it returns.
  std::vector<std::vector<float>> transformed;
  auto& transform = fake(guest_addr::Xgx_VectorTransform, "VectorTransform")
                        .pops(12)
                        .does([&](GuestContext&, const FakeCall& k) {
                          transformed.push_back(floats_at(k.args[1], 4));
                          EXPECT_EQ(k.args[2], inverse.call(0).args[0]);
                        });
  auto& prepare = fake(guest_addr::Segment_UpdateLocalBounds, "Prepare");
  auto& ray = slot(9, "ray").pops(12).returns(1);
  auto& record = fake(guest_addr::Segment_SetHitObject, "RecordHit").pops(4);
  // The ray starts at (10, 20, 30) and points down z. Taking away the world translation (1, 2, 3,
  // 1) leaves (9, 18, 27, 0); the direction is not translated and stays (0, 0, -1, 0).
  put_floats(kRecord + 32, {10, 20, 30, 1, 0, 0, -1, 0});
  put_floats(kWorld + 48, {1, 2, 3, 1});
  st32(kRecord + 176, 0);  // no level requested
  // The result is what the recording of the hit leaves, which that routine does not define.
  EXPECT_EQ(call_this(MeshItem_RayPick, kItem, kParentMatrix, kRecord, 0x80u), 12);
  EXPECT_EQ(inverse.call(0).ecx, kWorld);
  ASSERT_EQ(transform.count(), 2u);
  EXPECT_EQ(transform.call(0).args[0], kRecord);
  EXPECT_EQ(transformed[0], (std::vector<float>{9, 18, 27, 0}));
  EXPECT_EQ(transform.call(1).args[0], kRecord + 16);
  EXPECT_EQ(transformed[1], (std::vector<float>{0, 0, -1, 0}));
  EXPECT_EQ(prepare.call(0).ecx, kRecord);
  EXPECT_EQ(ray.call(0).ecx, kModel);
  EXPECT_EQ(ray.call(0).args[0], kRecord);
  EXPECT_EQ(ray.call(0).args[1], kInstances);
  EXPECT_EQ(record.call(0).args[0], kItem);
  // Flag bit 0x80 was passed, yet nothing is invalidated, because the query reached the model.
  EXPECT_EQ(invalidate_->count(), 0u);
  // A miss must leave the hit unrecorded, so the count stays at 1 from the first pick.
  ray.returns(0);
  call_this(MeshItem_RayPick, kItem, kParentMatrix, kRecord, 0x80u);
  EXPECT_EQ(record.count(), 1u);
  // The stack pointer is back at its start after both picks, so pushes and pops balance on the hit
  // path and on the miss path.
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(MeshQueriesTest, RayPickWithoutAQueryableModelOrLevelInvalidatesOnRequest) {
  auto& ray = slot(9, "ray").pops(12).returns(0);  // no hit
  // The words requested and allowed go to record + 176 and + 180; selected is what the level
  // selector answers.
  struct Case {
    uint32_t model_flags;
    uint32_t requested;
    uint32_t allowed;
    uint32_t selected;
    bool proceeds;
  };
  const Case cases[] = {
      {0x000, 0, 0, 0, false},  // the model takes no queries
      {0x100, 2, 0, 0, false},  // level 2 requested, none found
      {0x100, 2, 1, 0, true},   // ... but the object itself is allowed
      {0x100, 2, 0, 1, true},   // found
  };
  fake(guest_addr::Matrix4_Inverse3x3, "InverseAffine").pops(4);
  fake(guest_addr::Xgx_VectorTransform, "VectorTransform").pops(12);
  fake(guest_addr::Segment_UpdateLocalBounds, "Prepare");
  for (const Case& k : cases) {
    // The counts below are per case, so the calls of the case before have to be dropped first.
    ray.clear();
    invalidate_->clear();
    st32(kModel + 4, k.model_flags);
    put_words(kRecord + 176, {k.requested, k.allowed});
    select_->returns(k.selected);
    call_this(MeshItem_RayPick, kItem, kParentMatrix, kRecord, 0x80u);
    EXPECT_EQ(ray.count(), k.proceeds ? 1u : 0u) << k.requested << k.allowed << k.selected;
    EXPECT_EQ(invalidate_->count(), k.proceeds ? 0u : 1u);
    if (!k.proceeds) {
      // The invalidation receives the caller's flags unchanged.
      EXPECT_EQ(invalidate_->call(0).args[0], 0x80u);
    }
  }
  // The selection may replace the object by its level object.
  select_->does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[0], kLevelObject);
    g.g_eax = 1;
  });
  call_this(MeshItem_RayPick, kItem, kParentMatrix, kRecord, 0u);
  EXPECT_EQ(ray.calls().back().ecx, kLevelObject);
  EXPECT_EQ(select_->calls().back().ecx, kRecord + 176);
}

TEST_F(MeshQueriesTest, ShapeHitAndTestGoThroughTheShapeBlock) {
  // The answer counts by its low byte: 0x101 is a hit, while 0x100 further down is a miss although
  // EAX is not zero.
  auto& hit = fake(guest_addr::EdgeFaceMesh_FindNearest_Entry255D90, "ShapeBlock_Hit").pops(8).returns(0x101);
  auto& test = fake(guest_addr::LargeObjectRoutine_Entry, "ShapeBlock_Test").pops(8).returns(0x55);
  EXPECT_EQ(call_this(MeshItem_ShapeHit, kItem, kParentMatrix, kRecord, 0u), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(hit.call(0).ecx, kShapes);
  EXPECT_EQ(hit.call(0).args[0], kWorld);
  EXPECT_EQ(hit.call(0).args[1], kRecord);
  // A hit stores the item at record + 24. The word is zeroed before the second call to show that a
  // miss leaves it alone.
  EXPECT_EQ(ld32(kRecord + 24), kItem);
  st32(kRecord + 24, 0);
  hit.returns(0x100);
  call_this(MeshItem_ShapeHit, kItem, kParentMatrix, kRecord, 0u);
  EXPECT_EQ(ld32(kRecord + 24), 0u);
  EXPECT_EQ(call_this(MeshItem_ShapeTest, kItem, kParentMatrix, kRecord, 0u), 12);
  EXPECT_EQ(c.al(), 0x55u);
  // Without a shape block both routines answer 0 and, as bit 0x80 is set, invalidate once each.
  // The shape test's count stays at 1 from the earlier call.
  shapes_ = 0;
  call_this(MeshItem_ShapeHit, kItem, kParentMatrix, kRecord, 0x80u);
  EXPECT_EQ(c.al(), 0u);
  call_this(MeshItem_ShapeTest, kItem, kParentMatrix, kRecord, 0x80u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(invalidate_->count(), 2u);
  EXPECT_EQ(test.count(), 1u);
}

TEST_F(MeshQueriesTest, LevelQueryAndModelQuery) {
  auto& level = slot(10, "level").pops(4);
  call_this(MeshItem_LevelQuery, kItem, kRecord);
  EXPECT_EQ(level.call(0).args[0], kRecord);
  EXPECT_EQ(select_->call(0).ecx, kRecord + 40);
  // The flags stay 0 for the rest of the test, so the model query below also shows that it does
  // not depend on bit 0x100.
  st32(kModel + 4, 0);
  call_this(MeshItem_LevelQuery, kItem, kRecord);
  EXPECT_EQ(level.count(), 1u);

  auto& model = slot(13, "model").pops(8).returns(0x66);
  // The item's own matrix and the one the transform returns differ, so the floats copied to record
  // + 16 tell which was used: {1, 2} for the item's, {2, 2} for the recomputed one.
  put_floats(kItem + 136, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  for (uint32_t n = 0; n < 16; ++n) stf32(kWorld + 4 * n, 2.0f);
  EXPECT_EQ(call_this(MeshItem_ModelQuery, kItem, kParentMatrix, kRecord, 0x100u), 12);
  EXPECT_EQ(c.g_eax, 0x66u);
  EXPECT_EQ(apply_->count(), 0u);  // low byte 0: the current world matrix
  EXPECT_EQ(floats_at(kRecord + 16, 2), (std::vector<float>{1, 2}));
  EXPECT_EQ(model.call(0).args[1], kInstances);
  call_this(MeshItem_ModelQuery, kItem, kParentMatrix, kRecord, 1u);
  EXPECT_EQ(apply_->count(), 1u);
  EXPECT_EQ(floats_at(kRecord + 16, 2), (std::vector<float>{2, 2}));
  // A filter naming another entry: nothing.
  st32(kRecord + 84, 0x0A000008);
  call_this(MeshItem_ModelQuery, kItem, kParentMatrix, kRecord, 1u);
  st32(kRecord + 84, 0x0A000007);
  call_this(MeshItem_ModelQuery, kItem, kParentMatrix, kRecord, 1u);
  // Two calls before a filter was set and one with the matching ID make 3; the call filtered on
  // 0x0A000008 adds nothing.
  EXPECT_EQ(model.count(), 3u);
}

TEST_F(MeshQueriesTest, BoundsFromTheModelOrZeros) {
  put_floats(kModel + 16, {1, 2, 3, 4, 5, 6, 7, 8});
  call_this(MeshItem_GetBounds, kItem, kRecord);
  EXPECT_EQ(floats_at(kRecord, 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  std::vector<float> seen;
  auto& acc = fake(guest_addr::SceneNode_AccumulateBox, "TransformBox")
                  .pops(12)
                  .does([&seen, this](GuestContext&, const FakeCall& k) { seen = floats_at(k.args[0], 8); });
  EXPECT_EQ(call_this(MeshItem_TransformBounds, kItem, 0x580000u, 3u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(seen, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(acc.call(0).args[1], 0x580000u);
  EXPECT_EQ(acc.call(0).args[2], 3u);
  // With the reference unresolved the output must be written all the same: kRecord still holds 1
  // to 8 from the first call and has to become zeros.
  get_->returns(0);
  call_this(MeshItem_GetBounds, kItem, kRecord);
  EXPECT_EQ(floats_at(kRecord, 8), (std::vector<float>(8, 0.0f)));
}

// A key is the item address shifted left by 8 with the point index in the low byte. Fed back as
// the cursor, it resumes the search after that point, so IDs {5, 9, 5, 5} give indices 0, 2 and 3
// for ID 5, and the fourth call goes to the children.
TEST_F(MeshQueriesTest, FindAttachPointWalksMatchesWithTheCursor) {
  put_points({5, 9, 5, 5});
  auto& children = fake(guest_addr::ItemList_SendUntilHandled, "Children").pops(16).returns(0xC1);
  constexpr uint32_t kCursor = 0x590000;
  st32(kCursor, 0);
  std::vector<float> offset;
  place_->does([&offset, this](GuestContext&, const FakeCall& k) { offset = floats_at(k.args[1], 4); });
  std::vector<uint32_t> keys;
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(call_this(MeshItem_FindAttachPoint, kItem, 5u, kRecord, 0x80u, kCursor), 16);
    keys.push_back(c.g_eax);
    st32(kCursor, c.g_eax);
  }
  EXPECT_EQ(keys, (std::vector<uint32_t>{kItem << 8, (kItem << 8) | 2, (kItem << 8) | 3, 0xC1}));
  // The second match is point 2, at 16 + 2 * 48 = 112 bytes into the table.
  EXPECT_EQ(place_->call(1).args[0], kPoints + 16 + 96);
  EXPECT_EQ(place_->call(0).ecx, kRecord);
  EXPECT_EQ(offset, (std::vector<float>(4, 0.0f)));
  // The matrix used for placing is the buffer that the local matrix was built into.
  EXPECT_EQ(place_->call(0).args[2], build_->call(0).args[0]);
  EXPECT_EQ(children.call(0).args[3], kCursor);
  // Without bit 7 the children are not asked; without a table nothing is.
  st32(kCursor, (kItem << 8) | 3);
  call_this(MeshItem_FindAttachPoint, kItem, 5u, kRecord, 0x100u, kCursor);
  EXPECT_EQ(c.g_eax, 0u);
  points_ = 0;
  call_this(MeshItem_FindAttachPoint, kItem, 5u, kRecord, 0x80u, kCursor);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(children.count(), 1u);
}

TEST_F(MeshQueriesTest, CollectAppendsEveryMatchWithTheMatrixBuiltOnce) {
  put_points({5, 9, 5});
  // The fake stores the new count at array + 8, as the next append starts from it: 1 grows to 2,
  // then to 3.
  auto& set_count = fake(guest_addr::Array48_SetCount, "Array48_SetCount")
                        .pops(8)
                        .does([](GuestContext&, const FakeCall& k) { st32(k.ecx + 8, k.args[1]); });
  auto& forward = fake(guest_addr::ItemList_BroadcastSlot11, "ForwardSlot11").pops(12);
  // The array already holds one element, its data at 0x5B0000, so the matches land in elements 1
  // and 2, at + 48 and + 96.
  put_words(0x5A0000, {4, 4, 1, 0x5B0000});
  EXPECT_EQ(call_this(MeshItem_CollectAttachPoints, kItem, 5u, 0x5A0000u, 0x180u), 12);
  ASSERT_EQ(set_count.count(), 2u);
  EXPECT_EQ(set_count.call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(set_count.call(0).args[1], 2u);
  EXPECT_EQ(set_count.call(1).args[1], 3u);
  EXPECT_EQ(build_->count(), 1u);
  EXPECT_EQ(place_->call(0).ecx, 0x5B0000u + 48);
  EXPECT_EQ(place_->call(1).ecx, 0x5B0000u + 96);
  EXPECT_EQ(place_->call(1).args[0], kPoints + 16 + 96);
  // Flags 0x180 reach the children as 0x80, without the 0x100 bit.
  EXPECT_EQ(forward.call(0).args[2], 0x80u);
  points_ = 0;
  call_this(MeshItem_CollectAttachPoints, kItem, 5u, 0x5A0000u, 0x80u);
  // A missing point table also stops the forwarding, even with bit 0x80 set.
  EXPECT_EQ(forward.count(), 1u);
}

TEST_F(MeshQueriesTest, Visit18HandsTheRecordToTheModelThenToTheChildren) {
  auto& visit = slot(11, "visit").pops(12);
  auto& forward = fake(guest_addr::ItemList_BroadcastSlot18, "ForwardSlot18").pops(12);
  // Distinct elements make the check on element 15 prove that the copy at record + 52 reaches the
  // matrix's end.
  for (uint32_t n = 0; n < 16; ++n) stf32(kWorld + 4 * n, static_cast<float>(n));
  // A stale value, so that the zero expected afterwards must have been written by the visit.
  st32(kRecord + 48, 0x1234);
  // A non-empty child list, which the forwarding to the children is tested with.
  st32(kItem + 20, 0x5C0004);
  EXPECT_EQ(call_this(MeshItem_Visit18, kItem, kParentMatrix, kRecord, 0x1u), 12);
  EXPECT_EQ(ld32(kRecord + 44), kItem);
  EXPECT_EQ(ld32(kRecord + 48), 0u);
  EXPECT_EQ(floats_at(kRecord + 52, 16)[15], 15.0f);
  EXPECT_EQ(select_->call(0).ecx, kRecord + 316);
  EXPECT_EQ(visit.call(0).args[1], kInstances);
  EXPECT_EQ(apply_->count(), 2u);
  EXPECT_EQ(forward.call(0).ecx, kItem);
  EXPECT_EQ(forward.call(0).args[0], kWorld);
  // The caller passed 1; the 0x100 was added by the transform fake, so the children receive the
  // updated flags.
  EXPECT_EQ(forward.call(0).args[2], 0x101u);
}

}  // namespace mesh_item_queries_test
