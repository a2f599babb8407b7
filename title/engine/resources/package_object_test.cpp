/*
 * Checks the package object routines against hand-built records in guest memory, with the guest
 * routines they call replaced by fakes. The fixture lays out a data root holding one entry and its
 * model, constructs an object and gives it a base entry and a translation. A test then changes a
 * few words, runs a routine and reads back the object's fields, the box and the arguments the
 * fakes recorded. The value returned by a call helper is compared with the stack bytes the routine
 * pops.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/resources/cell_set.h"
#include "title/engine/resources/package_test_support.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"

namespace package_object_test {

// Fixed guest addresses, spaced so that the structures the tests write do not overlap.
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kRoot = 0x510000;
constexpr uint32_t kEntries = 0x511000;
constexpr uint32_t kModel = 0x512000;
constexpr uint32_t kTagData = 0x513000;  // tag t's data at + 0x100 t
constexpr uint32_t kPlacement = 0x514000;
constexpr uint32_t kCellSet = 0x520000;
constexpr uint32_t kObjects = 0x521000;

// The object starts with no tag bits set on its model, so a test that wants tag boxes has to set
// them itself.
class PackageObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Minimum above maximum on each axis marks a box that holds nothing; the constructor and reset
    // checks expect exactly these values.
    stf32(guest_data::EmptyBoxMinimum, 1e30f);
    stf32(guest_data::EmptyBoxMaximum, -1e30f);
    // The box transform: moved by the transform's translation row.
    fake(guest_addr::Aabb_Transform, "Aabb_Transform").pops(4).does(fake_box_translate);
    fake(guest_addr::BoundingBox_Union, "BoundingBox_Union").pops(4).does(fake_box_union);
    // The answer comes from the same mask byte that UpdateBounds tests for tags 0 to 4. For tag 7
    // the routine makes no test of its own and relies on the 0 returned here when the bit is
    // clear.
    fake(guest_addr::TaggedBlock_Find, "TaggedBlock_Find")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) {
          const uint32_t t = k.args[0];
          g.g_eax = (ld8(k.ecx) & (1u << t)) != 0 ? kTagData + 0x100 * t : 0;
        });
    // The box ignores the block it is given. Moved by 10 it spans x 5 to 6, left of the model's 10
    // to 11, so its share shows in the minimum x.
    behaviour_ = &fake(guest_addr::PointBlock_ComputeBounds, "PointBlock_ComputeBounds")
                      .pops(4)
                      .does([](GuestContext&, const FakeCall& k) {
                        put_box(k.args[0], {-5, 0, 0}, {-4, 1, 1});
                      });
    // Root +100: one entry, ID 0x07000001, whose model's box is (0,0,0)-(1,2,3).
    st16(kRoot + PackageDataRoot::kObjectEntries, 1);
    st16(kRoot + PackageDataRoot::kObjectEntries + 2, 1);
    // The table's offset is relative to the word that stores it, hence the subtraction of that
    // word's own address.
    st32(kRoot + PackageDataRoot::kObjectEntries + 4,
         kEntries - (kRoot + PackageDataRoot::kObjectEntries + 4));
    // Five words make one 20-byte entry: the ID comes first and the model's address fourth.
    put_words(kEntries, {0x07000001, 0, 0, kModel, 0});
    put_box(kModel + ModelEntry::kBox, {0, 0, 0}, {1, 2, 3});
    call_this(PackageObject_ctor, kObject);
    st32(kObject + PackageObject::kBaseEntry, 0x07000001);
    // The transform sits at the start of the object, so byte 48 is its fourth row, the
    // translation: 10 along x.
    put_floats(kObject + 48, {10, 0, 0, 1});
  }
  // Writes the 32-byte box layout: minimum at 0, maximum at 16. The fourth word of both halves is
  // zeroed so that comparisons of eight floats can expect 0 there.
  static void put_box(uint32_t at, std::array<float, 3> lo, std::array<float, 3> hi) {
    for (uint32_t a = 0; a < 3; ++a) {
      stf32(at + 4 * a, lo[a]);
      stf32(at + 16 + 4 * a, hi[a]);
    }
    st32(at + 12, 0);
    st32(at + 28, 0);
  }
  std::vector<float> box() { return floats_at(kObject + PackageObject::kBoxMin, 8); }
  FakeGuestFunction* behaviour_ = nullptr;
};

TEST_F(PackageObjectTest, ConstructorSetsTheMarkedFields) {
  // The 0x77 fill tells a field the constructor wrote from one it left alone; home cell, transform
  // and base entry must still show it.
  guest_fill(kObject, 0x77, PackageObject::kSize);
  EXPECT_EQ(call_this(PackageObject_ctor, kObject), 0);
  EXPECT_EQ(c.g_eax, kObject);
  for (uint32_t i = 0; i < 32; i += 4) EXPECT_EQ(ld32(kObject + PackageObject::kParts + i), 0u);
  EXPECT_EQ(lds32(kObject + PackageObject::kEntry), -1);
  EXPECT_EQ(lds32(kObject + PackageObject::kId), -1);
  EXPECT_EQ(ld16(kObject + PackageObject::kFlags), 0u);
  EXPECT_EQ(ld16(kObject + PackageObject::kHomeCell), 0x7777u);
  // The zeros in fourth and eighth place must have been written too, since the memory held 0x77
  // bytes before.
  EXPECT_THAT(box(), ::testing::ElementsAre(1e30f, 1e30f, 1e30f, 0, -1e30f, -1e30f, -1e30f, 0));
  EXPECT_EQ(ld32(kObject + PackageObject::kTransform), 0x77777777u);
  EXPECT_EQ(ld32(kObject + PackageObject::kBaseEntry), 0x77777777u);

  // Room for three objects but a count of 2: the second must be constructed and the third must
  // keep its fill, which catches a loop running one too far.
  guest_fill(kObjects, 0x77, 3 * PackageObject::kSize);
  EXPECT_EQ(call_std(PackageObject_ConstructArray, kObjects, 2u), 0);
  EXPECT_EQ(lds32(kObjects + PackageObject::kSize + PackageObject::kId), -1);
  EXPECT_EQ(ld32(kObjects + 2 * PackageObject::kSize + PackageObject::kId), 0x77777777u);
}

TEST_F(PackageObjectTest, InitFromAPlacement) {
  fake(guest_addr::SectionPlacement_BuildMatrix, "SectionPlacement_BuildMatrix")
      .pops(4)
      .does([](GuestContext& g, const FakeCall& k) {
        // Element i holds the value i, so finding 15 at byte 60 shows that the copy reached the
        // last of the 64 bytes.
        for (uint32_t i = 0; i < 16; ++i) stf32(k.args[0] + 4 * i, static_cast<float>(i));
        g.g_eax = k.args[0];
      });
  // The object ID is the first word of the placement record.
  put_words(kPlacement, {0x0A000005});
  st16(kPlacement + PlacementRecord::kFlags, 44);
  st16(kPlacement + PlacementRecord::kHomeCell, 46);
  st32(kPlacement + PlacementRecord::kEntryId, 0x07000009);
  st16(kPlacement + PlacementRecord::kLightBase, 52);
  st16(kPlacement + PlacementRecord::kLightChannel, 54);
  st32(kRoot + PackageDataRoot::kFile, 0x5F0000);
  // The index is stored in 16 bits, so 0x10003 must come back as 3. The 12 is three stack
  // arguments.
  EXPECT_EQ(call_this(PackageObject_InitFromPlacement, kObject, kRoot, kPlacement, 0x10003u), 12);
  EXPECT_EQ(ldf32(kObject + 60), 15.0f);
  EXPECT_EQ(ld32(kObject + PackageObject::kEntry), 0x07000009u);
  EXPECT_EQ(ld32(kObject + PackageObject::kBaseEntry), 0x07000009u);
  EXPECT_EQ(ld32(kObject + PackageObject::kId), 0x0A000005u);
  EXPECT_EQ(ld32(kObject + PackageObject::kOwnerWord), 0x5F0000u);
  EXPECT_EQ(ld16(kObject + PackageObject::kFlags), 44u);
  EXPECT_EQ(ld16(kObject + PackageObject::kHomeCell), 46u);
  EXPECT_EQ(ld16(kObject + PackageObject::kLightBase), 52u);
  EXPECT_EQ(ld16(kObject + PackageObject::kLightChannel), 54u);
  EXPECT_EQ(ld16(kObject + PackageObject::kPlacementIndex), 3u);
  EXPECT_EQ(ldf32(kObject + PackageObject::kBoxMin), 1e30f) << "the box is left";
}

TEST_F(PackageObjectTest, BoundsFromTheEntryAndItsTagBoxes) {
  EXPECT_EQ(call_this(PackageObject_UpdateBounds, kObject, kRoot), 4);
  // The model's box (0,0,0)-(1,2,3) moved by (10,0,0).
  EXPECT_THAT(box(), ::testing::ElementsAre(10, 0, 0, 0, 11, 2, 3, 0));
  EXPECT_EQ(behaviour_->count(), 0u);

  st8(kModel + ModelEntry::kTags, 0x09 | 0x80);  // tags 0 and 3, and the behaviour tag 7
  // A tag's box begins 16 bytes into its data. After the move, tag 0 gives (10,0,-4)-(11,1,0) and
  // tag 3 gives (10,5,0)-(11,6,1).
  put_box(kTagData + 0x000 + 16, {0, 0, -4}, {1, 1, 0});
  put_box(kTagData + 0x300 + 16, {0, 5, 0}, {1, 6, 1});
  // If this box were read despite its clear bit, the result would stretch from -90 to 110 in x.
  put_box(kTagData + 0x100 + 16, {-100, -100, -100}, {100, 100, 100});  // tag 1: not set
  call_this(PackageObject_UpdateBounds, kObject, kRoot);
  // Minimum x 5 comes from the behaviour box, minimum z -4 from tag 0, maximum y 6 from tag 3 and
  // maximum z 3 from the model.
  EXPECT_THAT(box(), ::testing::ElementsAre(5, 0, -4, 0, 11, 6, 3, 0));
  ASSERT_EQ(behaviour_->count(), 1u);
  EXPECT_EQ(behaviour_->call(0).ecx, kTagData + 0x700);
}

TEST_F(PackageObjectTest, AnAbsentEntryResetsTheBox) {
  // Gives the object a real box first; otherwise the constructor's inverted box would already
  // satisfy the check after the reset.
  call_this(PackageObject_UpdateBounds, kObject, kRoot);
  st32(kObject + PackageObject::kBaseEntry, 0x07000002);
  call_this(PackageObject_UpdateBounds, kObject, kRoot);
  EXPECT_THAT(box(), ::testing::ElementsAre(1e30f, 1e30f, 1e30f, 0, -1e30f, -1e30f, -1e30f, 0));
  st32(kObject + PackageObject::kBaseEntry, 0x07000001);
  // The ID is found this time, but the entry's object word is 0, which must count as no entry.
  put_words(kEntries, {0x07000001, 0, 0, 0, 0});
  call_this(PackageObject_UpdateBounds, kObject, kRoot);
  EXPECT_EQ(ldf32(kObject + PackageObject::kBoxMin), 1e30f) << "an entry without an object";
}

TEST_F(PackageObjectTest, SwitchingOffAndBack) {
  auto& clear_four = fake(guest_addr::Array104_ClearFour, "Array104_ClearFour");
  st32(kObject + PackageObject::kBaseEntry, 0x07000003);
  // 0x100 has a zero low byte, so it means switch on: the entry goes from the constructor's -1 to
  // the base entry and the part arrays are not cleared.
  EXPECT_EQ(call_this(PackageObject_SetDisabled, kObject, 0x100u), 4) << "only the low byte";
  EXPECT_EQ(ld32(kObject + PackageObject::kEntry), 0x07000003u);
  EXPECT_EQ(clear_four.count(), 0u);
  call_this(PackageObject_SetDisabled, kObject, 1u);
  EXPECT_EQ(lds32(kObject + PackageObject::kEntry), -1);
  ASSERT_EQ(clear_four.count(), 1u);
  EXPECT_EQ(clear_four.call(0).ecx, kObject + PackageObject::kParts);
  // Switching back works because the base entry survives being switched off.
  call_this(PackageObject_SetDisabled, kObject, 0u);
  EXPECT_EQ(ld32(kObject + PackageObject::kEntry), 0x07000003u);
}

TEST_F(PackageObjectTest, BuildPartsHandsTheCurrentEntryToThePartBuilder) {
  auto& build = fake(guest_addr::LevelArrays_CreateForModel, "build").pops(8).returns(0x55);
  // Differs from the base entry set by the fixture, so the check below proves that the current
  // entry is the one passed on.
  st32(kObject + PackageObject::kEntry, 0x07000004);
  EXPECT_EQ(call_this(PackageObject_BuildParts, kObject, kRoot), 4);
  // BuildParts leaves EAX alone after the call, so the builder's answer reaches the caller.
  EXPECT_EQ(c.al(), 0x55u);
  EXPECT_EQ(build.call(0).ecx, kObject + PackageObject::kParts);
  EXPECT_EQ(build.call(0).args[0], kRoot);
  EXPECT_EQ(build.call(0).args[1], 0x07000004u);
}

TEST_F(PackageObjectTest, FindObjectByIdOrPosition) {
  st32(kCellSet + CellSet::kObjectCount, 3);
  st32(kCellSet + CellSet::kObjectData, kObjects);
  // The second and third objects share an ID on purpose, to pin down which one a search returns.
  const uint32_t ids[] = {0x0A000001, 0x0A000002, 0x0A000002};
  for (uint32_t j = 0; j < 3; ++j)
    st32(kObjects + PackageObject::kSize * j + PackageObject::kId, ids[j]);
  // Small values are positions: 2 gives the third object, while 3 equals the count and gives 0.
  // Typed IDs are compared with the stored IDs, and one that matches nothing gives 0.
  const struct {
    uint32_t id, object;
  } cases[] = {
      {0, kObjects},   {2, kObjects + 2 * 156},      {3, 0},
      {0xFFFFFF, 0},   {0x0A000002, kObjects + 156},  // the first of two
      {0x0A000003, 0}, {0x0A000001, kObjects},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(CellSet_FindObject, kCellSet, k.id), 4);
    EXPECT_EQ(c.g_eax, k.object) << std::hex << k.id;
  }
  // The records are still in memory, so only the count keeps the search from finding the first
  // one.
  st32(kCellSet + CellSet::kObjectCount, 0);
  call_this(CellSet_FindObject, kCellSet, 0x0A000001u);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace package_object_test
