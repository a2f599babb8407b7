/*
 * Checks the layout routines against guest memory filled in by hand. The fixture seeds the
 * constants they read and offers helpers that write boxes, read them back and link children. The
 * edge, inflation and transform cases come first, then the passes over a child list, and finally
 * the container layout that combines them. Calls that leave these routines land on fakes, which
 * supply answers and record arguments. Expected values also include the number of argument bytes
 * each routine pops.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_screen_objects_2.h"

// Declared without parameters because the arguments travel through the guest context; call_this
// supplies them together with the object address.
void ScreenLayout_SetLeft();
void ScreenLayout_SetRight();
void ScreenLayout_SetTop();
void ScreenLayout_SetBottom();
void ScreenLayout_Inflate();
void ScreenLayout_GetRelativeTransform();
void ScreenObject_StackChildren();
void ScreenObject_MeasureChildren();
void ScreenObject_RebaseChildren();
void ScreenObject_SizeChildrenToContent();
void ScreenObject_GetContentExtent();
void ScreenObject_SizeToContent();
void ScreenObject_CreateChildren();
void ScreenObject_SetLayout();
void ScreenObject_ResetLayout();

namespace child_layout_test {

constexpr uint32_t kBox = 0x500000;
constexpr uint32_t kBoxB = 0x500100;
constexpr uint32_t kOut = 0x500200;
constexpr uint32_t kSelf = 0x510000;
constexpr uint32_t kChild0 = 0x520000;
constexpr uint32_t kChild1 = 0x521000;
constexpr uint32_t kChild2 = 0x522000;
constexpr uint32_t kVtable = 0x530000;
// Lies beyond the default slot addresses filled in by SetUp, which end at 0x6001D0, so a fake
// placed here answers for the content-size slot alone.
constexpr uint32_t kSlot29 = 0x600290;
constexpr uint32_t kDescs = 0x540000;
constexpr uint32_t kDescVtable = 0x541000;

// Shared setup for the tests: constants in guest memory, a filled vtable, and helpers for boxes
// and child lists.
class ChildLayoutTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The routines load these values from guest memory when they run, so they must be in place
    // before the first call.
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::ScreenLayout_InverseScaleX, 1280.0f);
    stf32(guest_data::ScreenLayout_InverseScaleY, 960.0f);
    for (uint32_t i = 0; i < 30; ++i) st32(kVtable + 4 * i, 0x600000 + 16 * i);
  }
  // Writes position, size and flags only; the parent pointer keeps its value, and tests that need
  // one set it separately.
  void put_box(uint32_t box, float x, float y, float w, float h, uint32_t flags) {
    put_floats(box + ScreenBox::kX, {x, y});
    put_floats(box + ScreenBox::kWidth, {w, h});
    st32(box + ScreenBox::kFlags, flags);
  }
  std::vector<float> xywh(uint32_t box) {
    return {ldf32(box + ScreenBox::kX), ldf32(box + ScreenBox::kY), ldf32(box + ScreenBox::kWidth),
            ldf32(box + ScreenBox::kHeight)};
  }
  // Links the objects, in order, at the tail of the container's screen-child list.
  void link(uint32_t parent, std::initializer_list<uint32_t> children) {
    for (uint32_t ch : children) append(parent, ch);
  }
  static void append(uint32_t parent, uint32_t ch) {
    uint32_t head = parent + ScreenRecord::kChildList;
    uint32_t node = ch + ScreenRecord::kSiblingLink;
    uint32_t last = ld32(head + ScreenListLink::kLast);
    st32(node + ScreenListLink::kNext, 0);
    st32(node + ScreenListLink::kPrev, last);
    st32(node + ScreenListLink::kList, head);
    st32(node + ScreenListLink::kNodeOwner, ch);
    // An empty list has no last node, so the new node becomes the first one instead of being
    // hooked behind another.
    if (last != 0) {
      st32(last + ScreenListLink::kNext, node);
    } else {
      st32(head + ScreenListLink::kFirst, node);
    }
    st32(head + ScreenListLink::kLast, node);
    st32(head + ScreenListLink::kCount, ld32(head + ScreenListLink::kCount) + 1);
  }
};

// Covers near and far edges on both axes, with and without the centre bit (1 for x, 2 for y).
// Where the size is held at zero, the opposite edge does not stay: a left edge moved to 160 past a
// right edge of 150 leaves both at 160.
TEST_F(ChildLayoutTest, EdgeSettersMoveOneEdgeAndKeepTheOther) {
  struct Case {
    GuestFn fn;
    float pos, size;
    uint32_t flags;
    float v;
    float want_pos, want_size;
    bool vertical;
  };
  const Case cases[] = {
      {ScreenLayout_SetLeft, 100, 50, 0, 160, 160, 0, false},  // width -10 held at 0
      {ScreenLayout_SetLeft, 100, 50, 1, 65, 95, 60, false},
      {ScreenLayout_SetRight, 100, 50, 1, 135, 105, 60, false},
      {ScreenLayout_SetRight, 100, 50, 0, 170, 100, 70, false},
      {ScreenLayout_SetTop, 10, 20, 0, 0, 0, 30, true},
      {ScreenLayout_SetTop, 100, 40, 2, 70, 95, 50, true},
      {ScreenLayout_SetBottom, 10, 20, 0, 50, 10, 40, true},
      {ScreenLayout_SetBottom, 100, 40, 2, 100, 90, 20, true},
      {ScreenLayout_SetBottom, 10, 20, 0, 0, 10, 0, true},  // height -10 held at 0
  };
  for (const Case& k : cases) {
    // The values 7 and 9 fill the other axis, and the comparison below expects them back, so a
    // setter that touched the wrong axis would fail.
    if (k.vertical) {
      put_box(kBox, 7, k.pos, 9, k.size, k.flags);
    } else {
      put_box(kBox, k.pos, 7, k.size, 9, k.flags);
    }
    EXPECT_EQ(call_this(k.fn, kBox, k.v), 4);
    std::vector<float> want = k.vertical ? std::vector<float>{7, k.want_pos, 9, k.want_size}
                                         : std::vector<float>{k.want_pos, 7, k.want_size, 9};
    EXPECT_EQ(xywh(kBox), want) << k.pos << " " << k.v;
  }
}

// The right edge x + width = 37.3 + 1.7 is no stored value: d = 50.3 - right takes it as the
// x87 keeps it, and the new width 1.7 + d comes out 13 at 0x037F and one float below at 0x007F.
// The stack's running sum stays on the x87 stack between the children: 0.1, 1.3, 0.3 and 0.7
// high, the fourth child's y is the sum of the first three, rounded to a float only where it is
// stored. Expected bits worked out apart with exact fractions, each step rounded once by the
// control word.
TEST_F(ChildLayoutTest, EdgesAndRunningSumAtBothPrecisions) {
  const struct {
    // The precision bits of the x87 control word differ: 0x037F selects the extended format,
    // 0x007F single precision.
    uint16_t cw;
    uint32_t width, y3;
  } cases[] = {{0x037F, 0x41500000, 0x3FD99999}, {0x007F, 0x414FFFFF, 0x3FD9999A}};
  const uint32_t kids[] = {kChild0, kChild1, kChild2, 0x523000};
  const float heights[] = {0.1f, 1.3f, 0.3f, 0.7f};
  for (uint32_t i = 0; i < 4; ++i) put_box(kids[i] + ScreenRecord::kLayout, 0, 0, 1, heights[i], 0);
  // Linked once for both runs: stacking rewrites each y from zero and leaves heights and links
  // alone, so the first run does not affect the second.
  link(kSelf, {kids[0], kids[1], kids[2], kids[3]});
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_box(kBox, 37.3f, 7, 1.7f, 9, 0);
    call_this(ScreenLayout_SetRight, kBox, 50.3f);
    EXPECT_EQ(ldf32(kBox + ScreenBox::kX), 37.3f);
    // Compared as raw bits, since the two expected widths are adjacent floats.
    EXPECT_EQ(ld32(kBox + ScreenBox::kWidth), k.width);
    call_this(ScreenObject_StackChildren, kSelf, 1.0f);
    EXPECT_EQ(ld32(kids[3] + ScreenRecord::kLayout + ScreenBox::kY), k.y3);
  }
}

TEST_F(ChildLayoutTest, InflateMovesOnlyUncentredPositions) {
  struct Case {
    uint32_t flags;
    std::vector<float> want;
  };
  // Each size grows by twice its margin, 30 + 10 = 40 and 40 + 12 = 52, whatever the flags; the
  // cases differ only in which coordinates step back.
  const Case cases[] = {{0, {5, 14, 40, 52}}, {1, {10, 14, 40, 52}}, {3, {10, 20, 40, 52}}};
  for (const Case& k : cases) {
    put_box(kBox, 10, 20, 30, 40, k.flags);
    EXPECT_EQ(call_this(ScreenLayout_Inflate, kBox, 5.0f, 6.0f), 8);
    EXPECT_EQ(xywh(kBox), k.want) << k.flags;
  }
}

TEST_F(ChildLayoutTest, RelativeTransformMapsUnitsOfOneBoxIntoAnother) {
  put_box(kBox, 100, 50, 200, 100, 0);
  put_box(kBoxB, 0, 0, 400, 200, 3);  // left -200, top -100
  EXPECT_EQ(call_this(ScreenLayout_GetRelativeTransform, kBox, kBoxB, kOut, kOut + 4, kOut + 8,
                      kOut + 12),
            20);
  // The scales are 200 / 400 and 100 / 200. The offsets are (100 + 200) * 1280 / 400 = 960 and (50
  // + 100) * 960 / 200 = 720.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.5f, 0.5f, 960.0f, 720.0f}));
}

TEST_F(ChildLayoutTest, StackPlacesCountedChildrenOneBelowTheOther) {
  put_box(kChild0 + ScreenRecord::kLayout, 3, 99, 10, 100, 0);
  put_box(kChild1 + ScreenRecord::kLayout, 3, 99, 10, 500, 0);
  // At 500 high, this child would push the next one far down if it were counted.
  st32(kChild1 + ScreenRecord::kScreenFlags, ScreenRecord::kLeftOutOfLayout);
  put_box(kChild2 + ScreenRecord::kLayout, 3, 99, 10, 50, 2);
  link(kSelf, {kChild0, kChild1, kChild2});
  EXPECT_EQ(call_this(ScreenObject_StackChildren, kSelf, 1.0f), 4);
  EXPECT_EQ(ldf32(kChild0 + ScreenRecord::kLayout + ScreenBox::kY), 0.0f);
  EXPECT_EQ(ldf32(kChild1 + ScreenRecord::kLayout + ScreenBox::kY), 99.0f);
  // The third child starts at 100, right below the first, and is centred, so its y is 100 + 25.
  EXPECT_EQ(ldf32(kChild2 + ScreenRecord::kLayout + ScreenBox::kY), 125.0f);
  EXPECT_EQ(ldf32(kChild2 + ScreenRecord::kLayout + ScreenBox::kX), 3.0f);
}

TEST_F(ChildLayoutTest, MeasureGivesTheSmallestBoxInTheTargetsOwnConvention) {
  put_box(kChild0 + ScreenRecord::kLayout, 10, 20, 100, 50, 0);   // 10..110, 20..70
  put_box(kChild1 + ScreenRecord::kLayout, 200, 0, 40, 20, 3);    // 180..220, -10..10
  put_box(kChild2 + ScreenRecord::kLayout, -999, -999, 5000, 5000, 0);
  st32(kChild2 + ScreenRecord::kScreenFlags, ScreenRecord::kLeftOutOfLayout);
  // The left-out child comes first, so the test also shows that skipping it does not use up the
  // first-child case that sets all four edges.
  link(kSelf, {kChild2, kChild0, kChild1});
  struct Case {
    uint32_t flags;
    std::vector<float> want;
  };
  // A centred box starts empty: its first left edge clamps the width at zero, so the first
  // right edge is measured from x + 0 and the box keeps the 5 units it moved.
  const Case cases[] = {{0, {10, -10, 210, 80}}, {3, {112.5f, 30, 215, 80}}};
  for (const Case& k : cases) {
    put_box(kBox, 1, 2, 3, 4, k.flags);
    EXPECT_EQ(call_this(ScreenObject_MeasureChildren, kSelf, kBox), 4);
    EXPECT_EQ(xywh(kBox), k.want) << k.flags;
    // Measuring clears the position and size but must leave the flags that choose the convention.
    EXPECT_EQ(ld32(kBox + ScreenBox::kFlags), k.flags);
  }
  // Without counted children the box is empty.
  st32(kSelf + ScreenRecord::kChildFirst, kChild2 + ScreenRecord::kSiblingLink);
  // Ends the list after the left-out child, so the walk meets a node but never a counted one.
  st32(kChild2 + ScreenRecord::kSiblingNext, 0);
  put_box(kBox, 1, 2, 3, 4, 0);
  EXPECT_EQ(call_this(ScreenObject_MeasureChildren, kSelf, kBox), 4);
  EXPECT_EQ(xywh(kBox), (std::vector<float>{0, 0, 0, 0}));
}

// Uses the same pair of boxes as the transform test, so the scale is 0.5 and the offsets are 960
// and 720. The first child's x becomes 10 * 0.5 + 960 = 965 and its width 100 * 0.5 = 50.
TEST_F(ChildLayoutTest, RebaseReexpressesEveryChildInTheNewBox) {
  put_box(kSelf + ScreenRecord::kLayout, 100, 50, 200, 100, 0);
  put_box(kBox, 0, 0, 400, 200, 3);
  put_box(kChild0 + ScreenRecord::kLayout, 10, 20, 100, 50, 0);
  put_box(kChild1 + ScreenRecord::kLayout, 0, 0, 2, 4, 0);
  st32(kChild1 + ScreenRecord::kScreenFlags, ScreenRecord::kLeftOutOfLayout);  // not tested here
  link(kSelf, {kChild0, kChild1});
  EXPECT_EQ(call_this(ScreenObject_RebaseChildren, kSelf, kBox), 4);
  EXPECT_EQ(xywh(kChild0 + ScreenRecord::kLayout), (std::vector<float>{965, 730, 50, 25}));
  // The left-out child is converted as well, so its origin lands exactly on the offsets.
  EXPECT_EQ(xywh(kChild1 + ScreenRecord::kLayout), (std::vector<float>{960, 720, 1, 2}));
}

TEST_F(ChildLayoutTest, SizeChildrenToContentUnmapsPixelsOrZeroesThenInflates) {
  st32(kVtable + 4 * 29, kSlot29);
  for (uint32_t ch : {kChild0, kChild1}) {
    put_object(ch, kVtable);
    put_box(ch + ScreenRecord::kLayout, 100, 100, 7, 7, 0);
    st32(ch + ScreenRecord::kLayout + ScreenBox::kParent, 0x777);
    put_words(ch + ScreenRecord::kMarginX, {3, 4});
  }
  link(kSelf, {kChild0, kChild1});
  // Three arguments, 12 bytes: two result pointers and the box's parent. Only the first child
  // reports content, so one run covers both branches.
  auto& slot29 = fake(kSlot29, "Slot29").pops(12).does([](GuestContext& g, const FakeCall& f) {
    bool has = f.ecx == kChild0;
    if (has) {
      st32(f.args[0], 64);
      st32(f.args[1], 32);
    }
    g.g_eax = has ? 1 : 0;
  });
  // The two conversions answer with different values, so a width and height stored the wrong way
  // round would show.
  auto& ux = fake(guest_addr::ScreenLayout_UnmapX, "UnmapX").pops(4).returns_st0(111.0);
  auto& uy = fake(guest_addr::ScreenLayout_UnmapY, "UnmapY").pops(4).returns_st0(222.0);
  EXPECT_EQ(call_this(ScreenObject_SizeChildrenToContent, kSelf), 0);
  ASSERT_EQ(slot29.count(), 2u);
  EXPECT_EQ(slot29.call(0).args[2], 0x777u);
  // One call for two children: the conversion is skipped when the slot answers zero.
  ASSERT_EQ(ux.count(), 1u);
  EXPECT_EQ(ux.call(0).ecx, kChild0 + ScreenRecord::kLayout);
  EXPECT_EQ(ux.call(0).arg_f32(0), 64.0f);
  EXPECT_EQ(uy.call(0).arg_f32(0), 32.0f);
  // Uncentred boxes step back by the margins, 100 - 3 and 100 - 4, and grow by twice as much: 111
  // + 6 and 222 + 8. The child without content keeps just 6 x 8.
  EXPECT_EQ(xywh(kChild0 + ScreenRecord::kLayout), (std::vector<float>{97, 96, 117, 230}));
  EXPECT_EQ(xywh(kChild1 + ScreenRecord::kLayout), (std::vector<float>{97, 96, 6, 8}));
}

TEST_F(ChildLayoutTest, ContentExtentAnswersTheContentSizeOrZero) {
  st32(kVtable + 4 * 29, kSlot29);
  put_object(kSelf, kVtable);
  put_words(kSelf + ScreenRecord::kMarginX, {10, 0});
  // Both centre bits are set, so the later inflation changes the size and leaves the position at
  // zero.
  put_box(kSelf + ScreenRecord::kLayout, 0, 0, 5, 5, 3);
  for (uint32_t has : {0u, 1u}) {
    fake(kSlot29).pops(12).returns(has);
    fake(guest_addr::ScreenLayout_UnmapX).pops(4).returns_st0(40.0);
    fake(guest_addr::ScreenLayout_UnmapY).pops(4).returns_st0(30.0);
    // Nonzero beforehand, so the zeros expected in the run without content must have been written
    // by the routine.
    put_floats(kOut, {9, 9});
    EXPECT_EQ(call_this(ScreenObject_GetContentExtent, kSelf, kOut, kOut + 4), 8);
    EXPECT_EQ(c.g_eax, has);
    EXPECT_EQ(floats_at(kOut, 2), has ? (std::vector<float>{40, 30}) : (std::vector<float>{0, 0}));
    EXPECT_EQ(call_this(ScreenObject_SizeToContent, kSelf), 0);
    // The horizontal margin of 10 adds 20 and the vertical margin of 0 adds nothing: 40 x 30
    // becomes 60 x 30, and no content becomes 20 x 0.
    EXPECT_EQ(xywh(kSelf + ScreenRecord::kLayout),
              has ? (std::vector<float>{0, 0, 60, 30}) : (std::vector<float>{0, 0, 20, 0}));
  }
}

TEST_F(ChildLayoutTest, CreateChildrenLinksEachCreatedChildInOrder) {
  // The second descriptor creates nothing, which must not stop the third.
  const uint32_t made[] = {kChild0, 0, kChild1};
  for (uint32_t i = 0; i < 3; ++i) {
    // Gives each descriptor its own small vtable with the create slot at byte 12, so each can
    // return a different object.
    st32(kDescVtable + 16 * i + 12, 0x610000 + 16 * i);
    put_object(kDescs + ChildDescriptor::kSize * i, kDescVtable + 16 * i);
    fake(0x610000 + 16 * i, "Create").returns(made[i]);
  }
  std::vector<uint32_t> added;
  auto& add = fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
  auto& insert = fake(guest_addr::ListInsert, "ListInsert").pops(8);
  // A centre bit set before the call shows that the relative flag is added to the flags and does
  // not replace them.
  st32(kChild0 + ScreenRecord::kLayout + ScreenBox::kFlags, 1);
  EXPECT_EQ(call_this(ScreenObject_CreateChildren, kSelf, 3u, kDescs), 8);
  // Each child is fully linked before the next descriptor runs, and the empty second result shows
  // up as two Create entries in a row.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "AddChild", "ListInsert", "Create",
                                                  "Create", "AddChild", "ListInsert"}));
  const uint32_t kids[] = {kChild0, kChild1};
  for (int i = 0; i < 2; ++i) {
    uint32_t ch = kids[i];
    EXPECT_EQ(add.call(i).ecx, kSelf);
    EXPECT_EQ(add.call(i).args[0], ch);
    EXPECT_EQ(add.call(i).args[1], 8u);
    EXPECT_EQ(insert.call(i).ecx, kSelf + ScreenRecord::kChildList);
    EXPECT_EQ(insert.call(i).args[0], ch + ScreenRecord::kSiblingLink);
    EXPECT_EQ(insert.call(i).args[1], 8u);
    for (uint32_t b : {ScreenRecord::kLayout, ScreenRecord::kFitLayout}) {
      EXPECT_EQ(ld32(ch + b + ScreenBox::kParent), kSelf + ScreenRecord::kLayout);
      EXPECT_NE(ld32(ch + b + ScreenBox::kFlags) & ScreenBox::kRelativeToParent, 0u);
    }
  }
  EXPECT_EQ(ld32(kChild0 + ScreenRecord::kLayout + ScreenBox::kFlags), 5u);

  // The second count is -1 when read as signed, so the loop must not start for it either.
  for (uint32_t n : {0u, 0xFFFFFFFFu}) {
    clear_calls();
    EXPECT_EQ(call_this(ScreenObject_CreateChildren, kSelf, n, kDescs), 8);
    EXPECT_TRUE(call_log().empty());
  }
}

// Two children without content, each inflated by margins 40 x 20, laid out with margins 10 x 5
// around an anchor at (0.5, 0.25).
TEST_F(ChildLayoutTest, SetLayoutFramesTheContainerAroundItsChildren) {
  st32(kVtable + 4 * 29, kSlot29);
  fake(kSlot29).pops(12).returns(0);
  put_box(kSelf + ScreenRecord::kLayout, 0, 0, 1280, 960, ScreenBox::kRelativeToParent);
  put_box(kSelf + ScreenRecord::kFitLayout, 0, 0, 1280, 960, 0);
  st32(kSelf + ScreenRecord::kFitLayout + ScreenBox::kParent, 0x999);
  for (uint32_t ch : {kChild0, kChild1}) {
    put_object(ch, kVtable);
    put_box(ch + ScreenRecord::kLayout, 0, 0, 0, 0, 0);
    put_words(ch + ScreenRecord::kMarginX, {40, 20});
  }
  link(kSelf, {kChild0, kChild1});
  EXPECT_EQ(call_this(ScreenObject_SetLayout, kSelf, 10u, 5u, 0.5f, 0.25f), 16);
  // Each child is 80 x 40 from its margins and spans -40..40, so the stack measures 80 x 80. The
  // container's margins make that 100 x 90, and the anchor puts its centre at 0.5 * 1280 and 0.25
  // * 960.
  EXPECT_EQ(xywh(kSelf + ScreenRecord::kLayout), (std::vector<float>{640, 240, 100, 90}));
  EXPECT_EQ(ld32(kSelf + ScreenRecord::kLayout + ScreenBox::kFlags), 3u);
  EXPECT_EQ(xywh(kSelf + ScreenRecord::kFitLayout), (std::vector<float>{0, 0, 1280, 960}));
  EXPECT_EQ(ld32(kSelf + ScreenRecord::kFitLayout + ScreenBox::kParent), 0u);
  // Rebasing against the 80 x 80 frame scales by 1280 / 80 = 16 and 960 / 80 = 12, so each child
  // fills the full width and half the height. The container's margins do not enter, as they are
  // added afterwards.
  EXPECT_EQ(xywh(kChild0 + ScreenRecord::kLayout), (std::vector<float>{0, 0, 1280, 480}));
  EXPECT_EQ(xywh(kChild1 + ScreenRecord::kLayout), (std::vector<float>{0, 480, 1280, 480}));
}

TEST_F(ChildLayoutTest, ResetLayoutCreatesAndLaysOutOnlyWithDescriptors) {
  put_box(kSelf + ScreenRecord::kLayout, 1, 2, 3, 4, 7);
  // No descriptor count has been written yet, so the call must leave the box as it was.
  EXPECT_EQ(call_this(ScreenObject_ResetLayout, kSelf), 0);
  EXPECT_EQ(xywh(kSelf + ScreenRecord::kLayout), (std::vector<float>{1, 2, 3, 4}));

  st32(kVtable + 4 * 29, kSlot29);
  fake(kSlot29).pops(12).returns(0);
  st32(kDescVtable + 12, 0x610000);
  put_object(kDescs, kDescVtable);
  fake(0x610000).returns(kChild0);
  fake(guest_addr::TaskNode_AddChild).pops(8);
  // The fake really links the child; without that the layout pass after creation would walk an
  // empty list.
  fake(guest_addr::ListInsert).pops(8).does(
      [](GuestContext&, const FakeCall& f) { append(f.ecx - ScreenRecord::kChildList, kChild0); });
  put_object(kChild0, kVtable);
  put_words(kChild0 + ScreenRecord::kMarginX, {50, 20});
  // Fills four neighbouring words: the descriptor count, the descriptor address and the
  // container's two margins, both zero here.
  put_words(kSelf + ScreenRecord::kChildDescCount, {1, kDescs, 0, 0});
  put_floats(kSelf + ScreenRecord::kAnchorX, {0.5f, 0.5f});
  EXPECT_EQ(call_this(ScreenObject_ResetLayout, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + ScreenRecord::kChildCount), 1u);
  // With zero container margins, the size is the child's own 2 * 50 by 2 * 20, centred on the
  // middle of the 1280 x 960 screen.
  EXPECT_EQ(xywh(kSelf + ScreenRecord::kLayout), (std::vector<float>{640, 480, 100, 40}));
  EXPECT_EQ(ld32(kSelf + ScreenRecord::kLayout + ScreenBox::kFlags), 3u);
}

}  // namespace child_layout_test
