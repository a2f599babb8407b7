// Element, point and link poses of a model instance. Link table: entries {ID 7, skip 1}, {ID 9,
// skip 0} (belonging to the first), {ID 7}, {ID 8}.
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace model_instance_links_test {

constexpr uint32_t kSelf = 0x510000;
constexpr uint32_t kEntry = 0x520000;
constexpr uint32_t kDef = 0x521000;
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kHolder = 0x531000;
constexpr uint32_t kCursor = 0x532000;
constexpr uint32_t kRecord = 0x540000;

class ModelInstanceLinksTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    st32(kEntry + 12, kDef);
    lookup_ = &fake(guest_addr::PackageRef_Lookup116, "Lookup").returns(kEntry);
    // Offsets table (element e's vector at +16 e) and the link table.
    st32(kDef + ModelDef::kLinkOffsets, 0x100 - ModelDef::kLinkOffsets);
    st32(kDef + ModelDef::kLinkTable, 0x200 - ModelDef::kLinkTable);
    st8(kDef + 0x200 + 5, 4);
    st16(kDef + 0x200 + 6, static_cast<uint16_t>(0x10 - 6));
    const uint32_t ids[4] = {7, 9, 7, 8};
    const uint16_t skips[4] = {1, 0, 0, 0};
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t e = kDef + 0x210 + 8 * i;
      uint32_t link = kDef + 0x300 + 0x40 * i;
      st32(e, ids[i]);
      st16(e + 4, skips[i]);
      st16(e + 6, static_cast<uint16_t>(link - (e + 6)));
      st8(link + 48, static_cast<uint8_t>(i));
    }
    path_ = &fake(guest_addr::ModelRig_PathMatrix, "PathMatrix")
                 .pops(12)
                 .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0]; });
    set_ = &fake(guest_addr::TransformRecord_SetRelative, "SetRelative").pops(12);
  }
  FakeGuestFunction* lookup_ = nullptr;
  FakeGuestFunction* path_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
};

// The element's matrix: translation row as it is, rotation as a quaternion, the rest 0 and 1.
TEST_F(ModelInstanceLinksTest, ElementAndPointPoses) {
  auto& find = fake(guest_addr::Object_FindRecord72, "FindRecord72").pops(8).returns(kRecord);
  auto& matrix = fake(guest_addr::ModelRig_NodeMatrix, "NodeMatrix")
                     .pops(12)
                     .does([](GuestContext& g, const FakeCall& k) {
                       const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
                       for (uint32_t i = 0; i < 16; ++i) stf32(k.args[0] + 4 * i, m[i]);
                       g.g_eax = k.args[0];
                     });
  for (uint32_t i = 0; i < 12; ++i) st32(kOut + 4 * i, 0xEEEEEEEEu);
  EXPECT_EQ(call_this(ModelInstance_GetElementPoseByKey, kSelf, 0x0E000003u, kOut, 0x20u), 12);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(find.call(0).args[0], 0x0E000003u);
  EXPECT_EQ(find.call(0).args[1], 0x20u);
  EXPECT_EQ(matrix.call(0).args[1], kRecord);
  EXPECT_EQ(floats_at(kOut, 11), (std::vector<float>{5, 6, 7, 1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(ld32(kOut + 44), 0x01000000u);
  find.returns(0);
  call_this(ModelInstance_GetElementPoseByKey, kSelf, 1u, kOut, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  // A point: the matrix its record +12 points at.
  auto& point = fake(guest_addr::ModelRig_FindNearestNode, "FindPoint").pops(8).returns(kRecord);
  st32(kRecord + 12, 0x550000);
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 8, 9, 10, 1};
  for (uint32_t i = 0; i < 16; ++i) stf32(0x550000 + 4 * i, m[i]);
  call_this(ModelInstance_GetPointPose, kSelf, 0x0F000001u, kOut, 0u);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(point.call(0).args[0], 0x0F000001u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{8, 9, 10, 1}));
}

// The cursor walks the matching entries one call at a time; entry 2 is reached past entry 0's
// dependant, and a full pass ends with 0 and a clear cursor.
TEST_F(ModelInstanceLinksTest, LinkPoseWithCursor) {
  st32(kCursor, 0);
  std::vector<uint32_t> tokens;
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(call_this(ModelInstance_GetLinkPose, kSelf, 7u, kOut, kCursor, 0u), 16);
    tokens.push_back(c.g_eax);
    st32(kCursor, c.g_eax);
  }
  EXPECT_EQ(tokens, (std::vector<uint32_t>{0 | (kSelf << 8), 2 | (kSelf << 8), 0}));
  EXPECT_EQ(ld32(kCursor), 0u);
  ASSERT_EQ(set_->count(), 2u);
  EXPECT_EQ(set_->call(1).ecx, kOut);
  EXPECT_EQ(set_->call(1).args[0], kDef + 0x300 + 0x80);
  EXPECT_EQ(set_->call(1).args[1], kDef + 0x100 + 32);  // element 2's offset vector
  EXPECT_EQ(set_->call(1).args[2], path_->call(1).args[0]);
  // An ID only found inside a skipped group is not reached from the top.
  st32(kCursor, 0);
  call_this(ModelInstance_GetLinkPose, kSelf, 9u, kOut, kCursor, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

// Every matching link appended in order; with flag 0x40 from the identity, without matrices.
TEST_F(ModelInstanceLinksTest, AddLinkPoses) {
  auto& resize = fake(guest_addr::Array48_SetCount, "SetCount")
                     .pops(8)
                     .does([](GuestContext& g, const FakeCall& k) {
                       st32(g.g_ecx + 8, k.args[0]);
                       st32(g.g_ecx + 12, 0x560000);
                     });
  auto& alloc = fake(guest_addr::ScratchStack_Alloc, "ScratchAlloc").pops(4).returns(0x570000);
  auto& free = fake(guest_addr::ScratchStack_Free, "ScratchFree");
  auto& cached = fake(guest_addr::ModelRig_PathMatrixCached, "PathMatrixCached")
                     .pops(20)
                     .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0]; });
  put_words(kHolder, {0, 8, 0, 0});
  st32(0x570000, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(ModelInstance_AddLinkPoses, kSelf, 7u, kHolder, 0u), 12);
  EXPECT_EQ(ld32(kHolder + 8), 2u);
  EXPECT_EQ(resize.call(1).args[0], 2u);
  EXPECT_EQ(resize.call(1).args[1], 0xFFFFFFFFu);
  EXPECT_EQ(alloc.call(0).args[0], 0x2010u);
  EXPECT_EQ(ld32(0x570000), 0u) << "the cache's mask cleared";
  ASSERT_EQ(cached.count(), 2u);
  EXPECT_EQ(cached.call(0).args[3], 0x570010u);
  EXPECT_EQ(cached.call(0).args[4], 0x570000u);
  EXPECT_EQ(set_->call(1).ecx, 0x560000u + 48);
  EXPECT_EQ(free.count(), 1u);
  // Stored matrices usable: no cache. Flag 0x40: no matrices at all.
  st8(kSelf + ModelRig::kMatricesReady, 1);
  call_this(ModelInstance_AddLinkPoses, kSelf, 8u, kHolder, 0u);
  EXPECT_EQ(alloc.count(), 1u);
  EXPECT_EQ(path_->count(), 1u);
  call_this(ModelInstance_AddLinkPoses, kSelf, 8u, kHolder, 0x40u);
  EXPECT_EQ(path_->count(), 1u);
  EXPECT_EQ(ld32(kHolder + 8), 4u);
  // An absent ID leaves the count.
  call_this(ModelInstance_AddLinkPoses, kSelf, 5u, kHolder, 0x8u);
  EXPECT_EQ(ld32(kHolder + 8), 4u);
}

}  // namespace model_instance_links_test
