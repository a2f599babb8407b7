// Drawing of a rig's visible parts over a small model: two range-1 parts, one range-2 part (a
// part of several items) and two parts hanging on nodes.
#include <ostream>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace model_rig_draw_test {

// Fixed guest addresses, far enough apart that the structures built in SetUp do not overlap. The
// kSlot values are code addresses: they are stored in the vtables and registered as fakes, so a
// virtual call ends in a recording lambda.
constexpr uint32_t kRig = 0x510000;
constexpr uint32_t kLayer = 0x512000;
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kRoot = 0x521000;
constexpr uint32_t kEntry = 0x522000;
constexpr uint32_t kDef = 0x560000;
constexpr uint32_t kBase = 0x570000;
constexpr uint32_t kRecords = 0x590000;
constexpr uint32_t kExtras = 0x598000;
constexpr uint32_t kNodes = 0x5A0000;
constexpr uint32_t kNodeMatrices = 0x5A1000;
constexpr uint32_t kCallerMatrix = 0x5A2000;
constexpr uint32_t kMap = 0x5A3000;
constexpr uint32_t kVtable = 0x5B0000;
constexpr uint32_t kRendererVtable = 0x5B0100;
constexpr uint32_t kRenderer = 0x5B1000;
constexpr uint32_t kPlainDescriptor = 0x5C0000;
constexpr uint32_t kMultiDescriptor = 0x5C0010;  // derived from the multi-item class
constexpr uint32_t kItem0 = 0x5D0000;
constexpr uint32_t kItem1 = 0x5D0100;
constexpr uint32_t kSlotDescriptor = 0x600000;
constexpr uint32_t kSlotDraw = 0x600030;
constexpr uint32_t kSlotMatrix = 0x600080;

// Objects lie 0x100 bytes apart, which leaves room for the item offsets that object 2 keeps at +92
// and +96.
uint32_t object(uint32_t k) { return 0x580000 + 0x100 * k; }

// The translation is in the bottom row, as row vectors need. Products of such matrices simply add
// their offsets, so an expected world matrix can be worked out by hand.
std::vector<float> translation_matrix(float x, float y, float z) {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

void put_matrix(uint32_t a, const std::vector<float>& m) {
  for (size_t k = 0; k < m.size(); ++k) stf32(a + 4 * static_cast<uint32_t>(k), m[k]);
}

// One draw call as the callee saw it: the object from ECX, the render record and mode from the two
// stack arguments, and the extra record from the global at that moment.
struct Draw {
  uint32_t object, record, mode, extra;
  bool operator==(const Draw& o) const {
    return object == o.object && record == o.record && mode == o.mode && extra == o.extra;
  }
};

// Lets a failed comparison print the draws; hex makes them easy to match with the address
// constants.
std::ostream& operator<<(std::ostream& os, const Draw& d) {
  return os << std::hex << "{" << d.object << ", " << d.record << ", " << d.mode << ", " << d.extra
            << "}";
}

class ModelRigDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    put_object(kRenderer, kRendererVtable);
    // The renderer's vtable has only its ninth word filled, at byte offset 32, the slot DrawParts
    // calls after changing the world matrix.
    std::vector<uint32_t> slots(9, 0);
    slots[8] = kSlotMatrix;
    for (uint32_t i = 0; i < 9; ++i) st32(kRendererVtable + 4 * i, slots[i]);
    put_words(kVtable, {kSlotDescriptor, 0x600010, 0x600020, kSlotDraw});
    // The first word of a descriptor links to its base class, so the chain walk from this one
    // reaches GroupNode. Nothing is written at kPlainDescriptor, so its chain does not.
    st32(kMultiDescriptor, guest_data::GroupNode_TypeDescriptor);
    st32(kRig + ModelRig::kCurrentLayer, kLayer);
    st32(kRig + ModelRig::kNodeBlock, kNodes);
    st32(kLayer + RigLayer::kCurrentRef, kPackage);
    put_words(kLayer + RigLayer::kRecords, {kRecords, kExtras});
    st32(kPackage + RigPackage::kRoot, kRoot);
    st32(kEntry + RigPackageRef::kEntryRecord, kDef);
    // The middle word is an offset from its own address: subtracting kParts makes it resolve to
    // kDef + 0x200. The words around it are the counts of the two front ranges, 2 and 1.
    put_words(kDef + ModelDef::kPartCount1, {2, 0x200 - ModelDef::kParts, 1});
    // The node parts follow the three 20-byte front parts, so they begin at kDef + 0x23C and one
    // loop can write all five.
    put_words(kDef + ModelDef::kPartCount3, {2, 0x200 + 3 * 20 - ModelDef::kNodeParts});
    // {items, ID or node, root index}
    const uint32_t parts[5][3] = {
        {2, 0x100, 0}, {2, 0x200, 2}, {1, 0x300, 1}, {1, 1, 3}, {1, 0, 0}};
    // The three values start at +4 of each 20-byte part. The root index picks the object, so the
    // parts use objects 0, 2, 1, 3 and 0 in that order; object 0 serves both a front part and a
    // node part.
    for (uint32_t j = 0; j < 5; ++j)
      put_words(kDef + 0x200 + 20 * j + 4, {parts[j][0], parts[j][1], parts[j][2]});
    const uint16_t counts[4] = {3, 2, 0, 1};  // object 2 learns its count (5) on demand
    for (uint32_t k = 0; k < 4; ++k) {
      // Root entries are 20 bytes with the object pointer at +12.
      st32(kBase + 20 * k + 12, object(k));
      put_object(object(k), kVtable);
      st16(object(k) + RigPartObject::kRecordCount, counts[k]);
    }
    // Object 2 is made of two items, reached by self-relative offsets from +92.
    st32(object(2) + 92, kItem0 - (object(2) + 92));
    st32(object(2) + 96, kItem1 - (object(2) + 96));
    // The items share the objects' vtable, so drawing an item is recorded by the same fake, with
    // the item's address in ECX.
    put_object(kItem0, kVtable);
    put_object(kItem1, kVtable);
    // Nodes 0 and 1 with translation matrices.
    for (uint32_t n = 0; n < 2; ++n)
      st32(kNodes + 72 * n + RigNode::kMatrix, kNodeMatrices + 64 * n);
    // Node 0 has the identity and node 1 an offset of (1, 2, 3), so the world matrix tells which
    // of them was used.
    put_matrix(kNodeMatrices, translation_matrix(0, 0, 0));
    put_matrix(kNodeMatrices + 64, translation_matrix(1, 2, 3));
    put_matrix(kCallerMatrix, translation_matrix(10, 20, 30));
    put_matrix(guest_data::DrawBaseMatrix, translation_matrix(100, 200, 300));

    fake(guest_addr::PackageRef_Get116, "Get116").returns(kEntry);
    fake(guest_addr::DataTable20_FindEntry, "FindEntry").pops(4).returns(kBase);
    // The count is both returned and stored in the object, so it is 5 whichever of the two the
    // caller reads.
    fake(guest_addr::Object_QuerySlot14Short, "QueryCount")
        .returns(5)
        .does([](GuestContext& g, const FakeCall&) {
          st16(g.g_ecx + RigPartObject::kRecordCount, 5);
        });
    descriptor_ = &fake(kSlotDescriptor, "Descriptor").does([](GuestContext& g, const FakeCall&) {
      g.g_eax = g.g_ecx == object(2) ? kMultiDescriptor : kPlainDescriptor;
    });
    // The global has to be read during the call: DrawParts overwrites it for the next item and
    // leaves it at 0 at the end.
    draw_ = &fake(kSlotDraw, "Draw").pops(8).does([this](GuestContext&, const FakeCall& k) {
      draws_.push_back({k.ecx, k.args[0], k.args[1], ld32(guest_data::PartDrawRecord)});
    });
    // Clearing the flag here makes the next recorded 1 prove that DrawParts set it again for the
    // second node part.
    matrix_ = &fake(kSlotMatrix, "MatrixChanged").does([this](GuestContext&, const FakeCall&) {
      worlds_.push_back(floats_at(guest_data::WorldMatrix, 16));
      dirty_.push_back(ld8(guest_data::DrawMatrixDirty));
      st8(guest_data::DrawMatrixDirty, 0);
    });
  }
  // The strides are written as plain numbers, 104 and 20 bytes, so a wrong record size constant in
  // the header would show up as a wrong address.
  uint32_t rec(uint32_t r) { return kRecords + 104 * r; }
  uint32_t extra(uint32_t r) { return kExtras + 20 * r; }
  FakeGuestFunction* descriptor_ = nullptr;
  FakeGuestFunction* draw_ = nullptr;
  FakeGuestFunction* matrix_ = nullptr;
  std::vector<Draw> draws_;
  std::vector<std::vector<float>> worlds_;
  std::vector<uint8_t> dirty_;
};

TEST_F(ModelRigDrawTest, DrawsEveryVisiblePart) {
  // A leftover value, so the final 0 must have been written by the routine.
  st32(guest_data::PartDrawRecord, 0x1234);
  EXPECT_EQ(call_this(ModelRig_DrawParts, kRig, kCallerMatrix), 4);
  // The record indices follow from the counts: object 0 starts at 0 and has 3, object 2 starts at
  // 3 and has 5, object 1 starts at 8 and has 2, object 3 starts at 10 and has 1, and object 0
  // comes again at 11. Record 2 is not drawn because the first part has only 2 items.
  const std::vector<Draw> want = {
      {object(0), rec(0), 1, extra(0)},  // a plain part: the same object per item
      {object(0), rec(1), 1, extra(1)},
      {kItem0, rec(3), 1, extra(3)},  // the multi-item part: one item per record
      {kItem1, rec(4), 1, extra(4)},
      {object(1), rec(8), 1, extra(8)},
      {object(3), rec(10), 0, 0},  // node parts: first record, mode 0
      {object(0), rec(11), 0, 0},
  };
  EXPECT_EQ(draws_, want);
  EXPECT_EQ(ld32(guest_data::PartDrawRecord), 0u);
  ASSERT_EQ(worlds_.size(), 2u);
  EXPECT_EQ(worlds_[0], translation_matrix(111, 222, 333));  // node 1 x caller x base
  EXPECT_EQ(worlds_[1], translation_matrix(110, 220, 330));  // node 0
  EXPECT_EQ(dirty_, (std::vector<uint8_t>{1, 1}));
  // One query for each front part; node parts are drawn without asking for their class.
  EXPECT_EQ(descriptor_->count(), 3u);
}

// A hidden part is not asked anything but still advances the record index; the node map turns
// the entry's node 1 into rig node 0; no 20-byte records: the draw record stays 0.
TEST_F(ModelRigDrawTest, HiddenPartsRemapAndNoExtras) {
  // There are 3 front parts, so node part k has bit 3 + k.
  st32(kLayer + RigLayer::kHideMask, 0x12);  // part 1 and node part 1 (bit 4)
  st32(kLayer + RigLayer::kNodeMap, kMap);
  st8(kMap + 1, 0);
  st32(kLayer + RigLayer::kRecordExtras, 0);
  call_this(ModelRig_DrawParts, kRig, kCallerMatrix);
  // Object 1 still uses record 8 and object 3 record 10, the same as with everything visible,
  // because the hidden part's 5 records are counted.
  const std::vector<Draw> want = {
      {object(0), rec(0), 1, 0},
      {object(0), rec(1), 1, 0},
      {object(1), rec(8), 1, 0},
      {object(3), rec(10), 0, 0},
  };
  EXPECT_EQ(draws_, want);
  ASSERT_EQ(worlds_.size(), 1u);
  // Node 0 adds nothing, so only caller and base remain; without the map the result would be (111,
  // 222, 333).
  EXPECT_EQ(worlds_[0], translation_matrix(110, 220, 330));
  // Only front parts 0 and 2 are visible.
  EXPECT_EQ(descriptor_->count(), 2u);
}

TEST_F(ModelRigDrawTest, NothingWithoutDataOrRecords) {
  st32(kLayer + RigLayer::kRecords, 0);
  call_this(ModelRig_DrawParts, kRig, kCallerMatrix);
  // The records are put back so that the second call is stopped by the missing definition and not
  // by the missing records.
  st32(kLayer + RigLayer::kRecords, kRecords);
  st32(kEntry + RigPackageRef::kEntryRecord, 0);
  call_this(ModelRig_DrawParts, kRig, kCallerMatrix);
  st32(kPackage + RigPackage::kRoot, 0);
  call_this(ModelRig_DrawParts, kRig, kCallerMatrix);
  EXPECT_TRUE(draws_.empty());
  EXPECT_TRUE(worlds_.empty());
}

}  // namespace model_rig_draw_test
