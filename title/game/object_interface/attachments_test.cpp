/*
 * Runs the attachment functions against guest memory, with the engine calls replaced by fakes that
 * log their order, keep their arguments and write the results the code reads back. One fixture
 * covers making, binding and slot numbers; the other covers sizing and ground placement. Objects
 * sit at fixed guest addresses, and their fields are checked by raw offset, so a change to the
 * layout constants shows up here. Each call also checks the number of argument bytes popped, which
 * the call helper returns. Tests that place more than once must reset the options byte themselves,
 * because placement changes it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace attachments_test {

using namespace object_interface_support;

// The record is only passed from the lookup to the creation call, so nothing needs to be stored at
// its address. The item at kNew is written to, and its fields are what the tests inspect.
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kNew = 0x531000;
constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kShape = 0x5F1000;

// Defaults to the successful path: the lookup finds a record and creation returns an item. Failure
// tests override the return values through the kept pointers.
class AttachmentsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // Four different words let a check tell which lane was copied: word i is 0x11 * (i + 1).
    put_words(guest_data::DefaultOrientation, {0x11, 0x22, 0x33, 0x44});
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(kRecord);
    create_ = &fake(guest_addr::CreateItemForTypedRecord, "Create").returns(kNew);
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    // This fake really copies the four words and clears the world-valid byte, so the rotation can
    // be checked on the item after a bound creation.
    set216_ = &fake(guest_addr::SceneObject_SetVector216, "Set216").pops(4).does(
        [](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) st32(k.ecx + 216 + 4 * i, ld32(k.args[0] + 4 * i));
          st8(k.ecx + 126, 0);
        });
  }
  // Returns the bytes popped, 16 for the four arguments. The item and type ids are fixed because
  // only the options and parameter affect the branches.
  int ensure(uint32_t options, uint32_t param) {
    return call_this(GameObject_EnsureAttachment, kObj, options, param, 0x0200005Fu, 0x0100000Du);
  }
  FakeGuestFunction *find_, *create_, *attach_, *set216_;
};

TEST_F(AttachmentsTest, EnsureMakesAPlainItemOnce) {
  // 0x100 has no bits in its low byte, so it narrows to options 0 and shows that the upper part is
  // dropped.
  EXPECT_EQ(ensure(0x100, 5), 16);
  EXPECT_EQ(c.g_eax, kNew);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Create", "Attach"}));
  EXPECT_EQ(find_->call(0).args[0], 0x0100000Du);
  EXPECT_EQ(create_->call(0).args[0], kRecord);
  EXPECT_EQ(create_->call(0).args[1], 0x0200005Fu);
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(ld32(kObj + 596), kNew);
  // 3 is the plain transform setting; the bound one is 7 and the one left by unbinding is 6.
  EXPECT_EQ(ld8(kNew + 124), 3u);
  EXPECT_EQ(ld32(kNew + 132), 0u);
  EXPECT_EQ(ld32(kObj + 600), 0u);  // no 0x10 bit: the parameter is not kept
  // A second call with other options changes nothing.
  EXPECT_EQ(ensure(0x11, 9), 16);
  EXPECT_EQ(c.g_eax, kNew);
  EXPECT_EQ(ld8(kObj + 604), 0u);
  EXPECT_EQ(ld32(kObj + 600), 0u);
  // Still one lookup after two calls, so the second returned the existing item before searching.
  EXPECT_EQ(find_->calls().size(), 1u);
}

TEST_F(AttachmentsTest, EnsureBoundWithParameter) {
  // 0x14 combines the parameter bit 0x10 with the bind-once bit 0x04, so both optional steps run
  // in one call.
  EXPECT_EQ(ensure(0x14, 0x3F000000), 16);
  EXPECT_EQ(ld8(kObj + 604), 0x14u);
  EXPECT_EQ(ld32(kObj + 600), 0x3F000000u);
  EXPECT_EQ(ld8(kNew + 124), 7u);
  EXPECT_EQ(ld32(kNew + 132), guest_data::AttachmentBindMatrix);
  EXPECT_EQ(set216_->call(0).ecx, kNew);
  EXPECT_NE(set216_->call(0).args[0], guest_data::DefaultOrientation);  // a copy on the stack
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kNew + 216 + 4 * i), 0x11u * (i + 1));
}

TEST_F(AttachmentsTest, BitsLeftFromAnEarlierItemAct) {
  // Highlighted, then removed: a new plain ensure is bound.
  st8(kObj + 604, 0x01);
  EXPECT_EQ(ensure(0, 0), 16);
  EXPECT_EQ(ld8(kNew + 124), 7u);
  EXPECT_EQ(ld32(kNew + 132), guest_data::AttachmentBindMatrix);
}

// Goes through the failures in the order the code meets them: no scene object, no record, no item.
// The first must make no engine call at all.
TEST_F(AttachmentsTest, EnsureFailures) {
  st32(kObj + 4, 0);
  EXPECT_EQ(ensure(0, 0), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 4, kScene);
  find_->returns(0);
  EXPECT_EQ(ensure(0, 0), 16);
  EXPECT_EQ(c.g_eax, 0u);
  find_->returns(kRecord);
  create_->returns(0);
  EXPECT_EQ(ensure(0x10, 7), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 596), 0u);
  // Options 0x10 must not stick when creation fails, because they are merged only after an item
  // exists.
  EXPECT_EQ(ld8(kObj + 604), 0u);
  EXPECT_TRUE(attach_->calls().empty());
}

TEST_F(AttachmentsTest, HighlightAndUnhighlight) {
  // With no attachment both calls must leave the options byte at 0, so a highlight cannot be
  // stored for later.
  EXPECT_EQ(call_this(GameObject_HighlightAttachment, kObj), 0);
  EXPECT_EQ(call_this(GameObject_UnhighlightAttachment, kObj), 0);
  EXPECT_EQ(ld8(kObj + 604), 0u);
  st32(kObj + 596, kNew);
  // Bit 0x10 has nothing to do with highlighting and is there to prove that both calls keep the
  // other options.
  st8(kObj + 604, 0x10);
  st8(kNew + 126, 1);
  EXPECT_EQ(call_this(GameObject_HighlightAttachment, kObj), 0);
  EXPECT_EQ(ld8(kObj + 604), 0x11u);
  EXPECT_EQ(ld8(kNew + 124), 7u);
  EXPECT_EQ(ld32(kNew + 132), guest_data::AttachmentBindMatrix);
  // Offset 228 is the fourth word of the block at 216, so the copy reached its end.
  EXPECT_EQ(ld32(kNew + 228), 0x44u);
  EXPECT_EQ(ld8(kNew + 126), 0u);
  // Set back to 1 so that the last check can show that unhighlighting leaves this byte alone.
  st8(kNew + 126, 1);
  EXPECT_EQ(call_this(GameObject_UnhighlightAttachment, kObj), 0);
  EXPECT_EQ(ld8(kObj + 604), 0x10u);
  EXPECT_EQ(ld8(kNew + 124), 6u);
  EXPECT_EQ(ld32(kNew + 132), 0u);
  EXPECT_EQ(ld32(kNew + 216), 0x11u);
  EXPECT_EQ(ld8(kNew + 126), 1u);
}

TEST_F(AttachmentsTest, SlotFromFlag) {
  // The first answer is 0xFF, meaning no slot, so the 3 stored beforehand must survive.
  auto& slot = fake(guest_addr::SlotFromHighByteFlag, "Slot").pops(4).returns(0xFF);
  st8(kObj + 605, 3);
  EXPECT_EQ(call_this(GameObject_SetSlotFromFlag, kObj, 0x0300u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld8(kObj + 605), 3u);
  slot.returns(7);
  EXPECT_EQ(call_this(GameObject_SetSlotFromFlag, kObj, 0x80FFu), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld8(kObj + 605), 7u);
  // The flag arrives with its low byte intact, so the function hands it on without masking.
  EXPECT_EQ(slot.call(1).args[0], 0x80FFu);
}

// Puts the object at height 5 over ground at height 1, with a shape that gives width 3. The factor
// of 0.25 per unit then makes a level of exactly 0, and most tests vary one of these inputs.
class GroundTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // Only slot 75, the shape call, is filled in this method table.
    std::vector<uint32_t> slots(80, 0);
    slots[75] = kShape;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kObj, kVt);
    st32(kObj + 596, kNew);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::Float_30B7E0, 2.0f);
    stf32(guest_data::Float_2F0AA4, 0.25f);
    stf32(guest_data::Float_2FD964, 10.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    put_floats(kScene + 200, {1.0f, 5.0f, 3.0f, 1.0f});
    // A scale of (1, 1, 1, 0) is what the early exit accepts, so a test with the sized bit set
    // stops there unless it changes the scale.
    put_floats(kScene + 232, {1.0f, 1.0f, 1.0f, 0.0f});
    // The vectors are copied during the call because they live in guest stack blocks that are
    // released before the function returns.
    scale_ = &fake(guest_addr::SceneObject_SetScale, "Scale").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { scales_.push_back(floats_at(k.args[0], 4)); });
    pos_ = &fake(guest_addr::SceneObject_SetPosition, "Position").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { pos_seen_ = floats_at(k.args[0], 4); });
    // A shape of kind 1 with extent 1.5: X = Z = 3.
    shape_ = &fake(kShape, "Shape").pops(4).does([](GuestContext& g, const FakeCall& k) {
      st8(k.args[0] + 47, 1);
      stf32(k.args[0] + 32, 1.5f);
      g.g_eax = 1;
    });
    frame_ = &fake(guest_addr::Volume_GetSphere, "Frame").pops(4).does(
        [](GuestContext&, const FakeCall& k) { st32(k.args[0] + 16, ld32(k.ecx + 32)); });
    init_ = &fake(guest_addr::VectorRecords4_Construct, "QueryInit");
    // Writes 0xAAAA into the word at 40, so the later check fails unless the slot number is stored
    // after this call.
    probe_ = &fake(guest_addr::PointProbe_Init, "Probe").pops(20).does(
        [this](GuestContext&, const FakeCall& k) {
          probe_point_ = floats_at(k.args[0], 4);
          st32(k.ecx + 40, 0xAAAA);
        });
    // Captures the two words as the query sees them, then leaves the ground height at 96, where
    // the placement code reads its answer.
    ground_ = &fake(guest_addr::AssetManager_PackageCallAtPoint, "Ground").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          query_words_ = {ld32(k.args[0] + 40), ld32(k.args[0] + 44)};
          stf32(k.args[0] + 96, ground_height_);
        });
  }
  void place() { EXPECT_EQ(call_this(GameObject_PlaceGroundAttachment, kObj), 0); }
  FakeGuestFunction *scale_, *pos_, *shape_, *frame_, *init_, *probe_, *ground_;
  std::vector<std::vector<float>> scales_;
  std::vector<float> pos_seen_, probe_point_;
  std::vector<uint32_t> query_words_;
  float ground_height_ = 1.0f;
};

TEST_F(GroundTest, NothingWithoutAttachment) {
  st32(kObj + 596, 0);
  place();
  EXPECT_TRUE(call_log().empty());
}

TEST_F(GroundTest, SizedAndUnscaledDoesNothing) {
  st8(kObj + 604, 0x08);
  place();
  EXPECT_TRUE(call_log().empty());
  // Twice the unit re-sizes.
  stf32(kScene + 236, 2.0f);
  place();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Shape", "Frame", "Scale"}));
  EXPECT_EQ(scales_.back(), (std::vector<float>{3.0f, 1.0f, 3.0f, 1.0f}));
}

TEST_F(GroundTest, SizeFromShapeOrBounds) {
  place();
  EXPECT_EQ(ld8(kObj + 604), 0x08u);
  EXPECT_EQ(scales_.back(), (std::vector<float>{3.0f, 1.0f, 3.0f, 1.0f}));
  EXPECT_EQ(scale_->call(0).ecx, kNew);
  // Own bounds: the larger magnitudes of the corners.
  auto& bounds = fake(guest_addr::SceneNode_AnyInTreeSlot25, "Bounds").pops(8).does(
      [](GuestContext&, const FakeCall& k) {
        uint32_t b = k.args[0];
        for (uint32_t i = 0; i < 8; ++i) stf32(b + 4 * i, 0);
        // The corners start at offsets 0 and 16. Their X values are -4 and 2 and their Z values 1
        // and -6, so the sizes expected are 4 and 6, taken from different corners.
        stf32(b + 0, -4.0f);
        stf32(b + 8, 1.0f);
        stf32(b + 16, 2.0f);
        stf32(b + 24, -6.0f);
      });
  st8(kObj + 604, 0x02);
  place();
  EXPECT_EQ(bounds.call(0).ecx, kNew);
  EXPECT_EQ(bounds.call(0).args[1], 0u);
  EXPECT_EQ(scales_.back(), (std::vector<float>{4.0f, 1.0f, 6.0f, 1.0f}));
}

TEST_F(GroundTest, SegmentShapes) {
  auto& segment = fake(guest_addr::Volume_GetSegment, "Segment").pops(4).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 32, 0.75f); });
  shape_ = &fake(kShape, "Shape").pops(4).does([](GuestContext& g, const FakeCall& k) {
    st8(k.args[0] + 47, 3);
    // With the flag byte 0, the 9 at offset 36 must be ignored and the width is 0.75 x 2 = 1.5.
    st8(k.args[0] + 44, 0);
    stf32(k.args[0] + 36, 9.0f);
    g.g_eax = 1;
  });
  place();
  EXPECT_EQ(scales_.back(), (std::vector<float>{1.5f, 1.0f, 1.5f, 1.0f}));
  shape_ = &fake(kShape, "Shape").pops(4).does([](GuestContext& g, const FakeCall& k) {
    st8(k.args[0] + 47, 3);
    st8(k.args[0] + 44, 0x02);
    stf32(k.args[0] + 36, 9.0f);
    g.g_eax = 1;
  });
  // The first placement set the sized bit, and with the unit scale the second would return early
  // unless it is cleared.
  st8(kObj + 604, 0);
  place();
  EXPECT_EQ(scales_.back(), (std::vector<float>{9.0f, 1.0f, 9.0f, 1.0f}));
  EXPECT_EQ(segment.calls().size(), 2u);
}

TEST_F(GroundTest, NoUsableShapeSwitchesOff) {
  st8(kNew + 16, 0x0B);
  shape_ = &fake(kShape, "Shape").pops(4).does([](GuestContext& g, const FakeCall& k) {
    // Kind 2 is neither of the two accepted kinds, so the shape counts as unusable although the
    // call reported success.
    st8(k.args[0] + 47, 2);
    g.g_eax = 1;
  });
  place();
  EXPECT_EQ(ld8(kNew + 16), 0x0Au);
  EXPECT_TRUE(scales_.empty());
  st8(kNew + 16, 0x0B);
  shape_->returns(0);
  place();
  EXPECT_EQ(ld8(kNew + 16), 0x0Au);
  // The sized bit must stay clear after a failed sizing, so that later calls try again.
  EXPECT_EQ(ld8(kObj + 604), 0u);
}

TEST_F(GroundTest, GroundPlacementFromTheQuery) {
  st8(kObj + 604, 0x04);
  // A byte with its top bit set proves the sign extension: the query must see 0xFFFFFFFE, not
  // 0xFE.
  st8(kObj + 605, 0xFE);
  st8(kNew + 126, 1);
  // y0 = 5, ground 1: a = 1 - 4 x 0.25 = 0 (not below zero): scale 0.
  place();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Shape", "Frame", "QueryInit", "Probe", "Ground",
                                                  "Scale", "Position"}));
  EXPECT_EQ(probe_point_, (std::vector<float>{1.0f, 5.5f, 3.0f, 1.0f}));
  EXPECT_EQ(probe_->call(0).ecx, init_->call(0).ecx);
  // The lower end is 5 - 10 = -5 and the upper end 5 + 0.5 = 5.5, passed as float bits.
  EXPECT_EQ(probe_->call(0).args[1], bits(-5.0f));
  EXPECT_EQ(probe_->call(0).args[2], bits(5.5f));
  EXPECT_EQ(query_words_, (std::vector<uint32_t>{0xFFFFFFFEu, 0u}));
  EXPECT_EQ(ground_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(scales_.back(), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(pos_seen_, (std::vector<float>{1.0f, 1.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ld8(kNew + 16) & 1, 1);
  EXPECT_EQ(ld8(kNew + 126), 0u);
  // 0x04 is used up and 0x08 is added.
  EXPECT_EQ(ld8(kObj + 604), 0x08u);
  // Exactly on the ground: full size; bit 0x01 keeps placing.
  st8(kObj + 604, 0x01);
  ground_height_ = 5.0f;
  place();
  EXPECT_EQ(scales_.back(), (std::vector<float>{3.0f, 1.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ld8(kObj + 604), 0x09u);
  // Too high: switched off, scale and position kept.
  ground_height_ = -1.0f;
  size_t n = scales_.size();
  place();
  EXPECT_EQ(scales_.size(), n);
  EXPECT_EQ(ld8(kNew + 16) & 1, 0);
}

TEST_F(GroundTest, StoredHeightNeedsNoQuery) {
  // 0x11 is bound plus stored height; the height 3 is read from offset 600 as a float.
  st8(kObj + 604, 0x11);
  stf32(kObj + 600, 3.0f);
  place();
  EXPECT_TRUE(init_->calls().empty());
  EXPECT_TRUE(ground_->calls().empty());
  // a = 1 - 2 x 0.25 = 0.5.
  EXPECT_EQ(scales_.back(), (std::vector<float>{1.5f, 1.0f, 1.5f, 1.0f}));
  EXPECT_EQ(pos_seen_, (std::vector<float>{1.0f, 3.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ld8(kObj + 604), 0x19u);
}

// The drop y0 - g, its product with the factor and the level 1 - that stay on the x87 stack for
// the scale: y0 = 1.0477 over the stored height 0.3601, factor 0.0842, width 1.5 x 1.4306 (stored).
// Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(GroundTest, StoredHeightScaleBitExact) {
  stf32(guest_data::Float_30B7E0, 1.4306f);
  stf32(guest_data::Float_2F0AA4, 0.0842f);
  put_floats(kScene + 200, {1.0f, 1.0477f, 3.0f, 1.0f});
  stf32(kObj + 600, 0.3601f);
  struct Case {
    uint16_t cw;
    uint32_t width;
  } cases[] = {{0x037F, 0x400162E5u}, {0x007F, 0x400162E6u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Starts both passes from the same options, since placement adds the sized bit.
    st8(kObj + 604, 0x11);
    place();
    EXPECT_EQ(bits(scales_.back()[0]), k.width) << k.cw;
    EXPECT_EQ(bits(scales_.back()[2]), k.width) << k.cw;
  }
}

}  // namespace attachments_test
