/*
 * Runs the progress panel's activation, per-frame step and view set-up, and five byte getters of
 * the progress record, against guest memory laid out by hand. Engine calls are replaced by fakes
 * that log receiver and arguments, so a test can check both the bytes written and the calls made.
 * The item's word at 768 leads to its record, whose ID at 28 picks the path: the grid 0x61000054,
 * the model element 0x61000016 with flag bit 1, or plain base behaviour. call_this gives the
 * argument bytes the function removes from the stack: 0, or 8 for the view set-up.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_screen_classes.h"

namespace progress_panel_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kRec = 0x510000;
constexpr uint32_t kProgress = 0x520000;

class ProgressPanelTest : public GuestTest {};

TEST_F(ProgressPanelTest, ByteGettersSetOnlyAl) {
  // Each byte holds 0x80 plus its own offset, so a read from the wrong place shows up: the getter
  // for offset 19 must give 0x93.
  for (uint32_t i = 0; i < 40; ++i) st8(kProgress + i, 0x80 + i);
  struct Case {
    GuestFn fn;
    uint32_t offset;
  } cases[] = {{GameProgress_GetByte19, 19}, {GameProgress_GetByte23, 23}, {GameProgress_GetByte27, 27},
               {GameProgress_GetByte31, 31}, {GameProgress_GetByte35, 35}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kProgress), 0);
    EXPECT_EQ(c.al(), 0x80u + k.offset);  // the byte, in AL only
  }
}

TEST_F(ProgressPanelTest, ActivationSetsTheGridAndModelElements) {
  auto& start = fake(guest_addr::ClearField112, "Start").returns(1);
  // The grid gets a fixed asset and key, and its sub ID becomes -1. The model element loses only
  // its sub ID, and only with flag bit 1 set. The last two cases miss either the flag or the ID
  // and must keep all three words.
  struct Case {
    uint32_t id;
    uint16_t flags;
    uint32_t asset, key, sub;
  } cases[] = {{0x61000054u, 0, 0x01000028u, 0x08000001u, 0xFFFFFFFFu},
               {0x61000016u, 0x2, 0x11, 0x22, 0xFFFFFFFFu},
               {0x61000016u, 0x1, 0x11, 0x22, 0x33},
               {0x61000015u, 0x2, 0x11, 0x22, 0x33}};
  st32(kItem + 768, kRec);
  for (const Case& k : cases) {
    st32(kRec + 28, k.id);
    st16(kRec + 2, k.flags);
    // The six words cover 632 to 652, so 0x11, 0x22 and 0x33 land on asset, key and sub ID. They
    // are written again for each case because activation may have replaced them.
    put_words(kItem + 632, {0x11, 0, 0x22, 0, 0, 0x33});
    EXPECT_EQ(call_this(ProgressPanelItem_Activate, kItem), 0);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ld32(kItem + 632), k.asset) << std::hex << k.id;
    EXPECT_EQ(ld32(kItem + 640), k.key);
    EXPECT_EQ(ld32(kItem + 652), k.sub) << std::hex << k.id << " " << k.flags;
  }
  EXPECT_EQ(start.calls().back().ecx, kItem);
}

}  // namespace progress_panel_test

namespace progress_panel_step_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kRec = 0x510000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kNodes = 0x540000;  // node i at kNodes + 0x1000 * i
constexpr uint32_t kGroup = 0x550000;
constexpr uint32_t kText = 0x560000;

class ProgressStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kItem + 768, kRec);
    st32(kRec + 28, 0x61000054u);
    st32(kItem + 788, kGroup);
    put_floats(guest_data::Float_2F3880, {0.25f});
    put_floats(guest_data::Float_2EEC70, {0.6f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::BaseOverFrameRate, {2.0f});
    // Rows are 24 bytes apart, with the key first and the text ID second. Text IDs follow the key,
    // so the text set after a move tells which cell was looked up.
    for (uint32_t r = 0; r < 15; ++r) put_words(guest_data::ProgressPanelGridTable + 24 * r, {r, 0x28000300u + r});
    // Answers with the queried bits that are in press_ and does not use them up, so one value can
    // satisfy several queries in a single step.
    pressed_ = &fake(guest_addr::Input_TakeNewlyPressed, "Pressed").does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] & press_; });
    fake(guest_addr::Sound_Start, "Sound");
    fake(guest_addr::ScreenItemB_FindElementByKey, "Find").pops(4).returns(kText);
    text_ = &fake(guest_addr::ScreenObject_SetWord652, "Text").pops(4);
    // The 3 is a marker: move() expects it in eax, which shows that the step hands back the result
    // of Animate.
    animate_ = &fake(guest_addr::ScreenItem_Animate, "Animate").returns(3);
  }
  // Runs one step from the given cell and returns the cell it ends on. The wide byte is both input
  // and output, since it decides where a vertical move out of cell 13 leads.
  int32_t move(int32_t from, uint8_t wide, uint32_t press, uint8_t* wide_after = nullptr) {
    st32(kItem + 828, static_cast<uint32_t>(from));
    st8(kItem + 892, wide);
    press_ = press;
    EXPECT_EQ(call_this(ProgressPanelItem_Step, kItem), 0);
    EXPECT_EQ(c.g_eax, 3u);
    if (wide_after != nullptr) *wide_after = static_cast<uint8_t>(ld8(kItem + 892));
    return lds32(kItem + 828);
  }
  uint32_t press_ = 0;
  FakeGuestFunction *pressed_, *text_, *animate_;
};

TEST_F(ProgressStepTest, CursorMovesOverTheGrid) {
  // Cell 13 is shared by two columns, and the wide byte remembers which one the cursor came from.
  // Entering from 9 or 4 sets it to 1, and leaving then gives 4 downwards or 9 upwards; entering
  // from 8 or 3 sets it to 0, and leaving gives 3 or 8. Sideways moves in these cases leave it at
  // 0.
  struct Case {
    int32_t from;
    uint8_t wide;
    uint32_t press;
    int32_t to;
    uint8_t wide_after;
  } cases[] = {{0, 0, 0x44, 4, 0},  {3, 0, 0x44, 2, 0},  {5, 0, 0x44, 9, 0},  {10, 0, 0x44, 13, 0},
               {4, 0, 0x88, 0, 0},  {9, 0, 0x88, 5, 0},  {13, 0, 0x88, 10, 0}, {9, 0, 0x22, 13, 1},
               {13, 1, 0x22, 4, 1}, {8, 0, 0x22, 13, 0}, {13, 0, 0x22, 3, 0},  {3, 0, 0x11, 13, 0},
               {4, 0, 0x11, 13, 1}, {13, 1, 0x11, 9, 1}, {13, 0, 0x11, 8, 0}};
  for (const Case& k : cases) {
    uint8_t wide = 0xEE;
    EXPECT_EQ(move(k.from, k.wide, k.press, &wide), k.to) << k.from << " " << k.press;
    EXPECT_EQ(wide, k.wide_after) << k.from << " " << k.press;
    EXPECT_EQ(text_->calls().back().ecx, kText);
    EXPECT_EQ(text_->calls().back().args[0], 0x28000300u + static_cast<uint32_t>(k.to));
  }
  // Left and right in one frame: both apply, in that order.
  EXPECT_EQ(move(2, 0, 0xCC), 2);
  // The text is set once per applied move, not once per step: one call for each table case and two
  // for the step with both directions.
  EXPECT_EQ(text_->calls().size(), std::size(cases) + 2);
}

TEST_F(ProgressStepTest, HighlightRisesOnTheSelectedCellAndFadesElsewhere) {
  st32(kItem + 356, kScene);
  // Links point 4 bytes into a node, so the list head is kNodes + 4 and the link at offset 8 holds
  // the next node's address plus 4. The zero link ends the walk after two nodes, fewer than the
  // grid has cells.
  st32(kScene + 316, kNodes + 4);
  st32(kNodes + 8, kNodes + 0x1000 + 4);
  st32(kNodes + 0x1000 + 8, 0);
  for (uint32_t i = 0; i < 2; ++i) {
    put_floats(kNodes + 0x1000 * i + 216, {1.0f, 10.0f, 3.0f});
    st8(kNodes + 0x1000 * i + 126, 1);
  }
  st32(kItem + 828, 1);
  // With the step of 0.25 from SetUp, cell 0 goes from 0.1 to -0.15 and is held at 0, while the
  // selected cell 1 goes from 0.5 to 0.75, past the 0.6 limit.
  put_floats(kItem + 832, {0.1f, 0.5f});
  press_ = 0;
  call_this(ProgressPanelItem_Step, kItem);
  // Cell 0 falls below 0 and stops there; cell 1 passes 0.6 and restarts at 0.1.
  EXPECT_EQ(floats_at(kItem + 832, 2), (std::vector<float>{0.0f, 0.1f}));
  EXPECT_EQ(floats_at(kNodes + 216, 3), (std::vector<float>{1.0f, 10.0f, 3.0f}));
  // Only y moves: 10.2 is 10 plus the new highlight 0.1 times the frame factor 2.0. Node 0 has
  // highlight 0 and stays at 10.
  EXPECT_EQ(floats_at(kNodes + 0x1000 + 216, 3), (std::vector<float>{1.0f, 10.2f, 3.0f}));
  EXPECT_EQ(ld8(kNodes + 126), 0u);
  EXPECT_EQ(ld8(kNodes + 0x1000 + 126), 0u);
  // Away from both limits the same 0.25 is simply taken from cell 0 and added to cell 1.
  put_floats(kItem + 832, {0.5f, 0.25f});
  call_this(ProgressPanelItem_Step, kItem);
  EXPECT_EQ(floats_at(kItem + 832, 2), (std::vector<float>{0.25f, 0.5f}));
}

TEST_F(ProgressStepTest, OtherElementsOnlyAnimate) {
  st32(kRec + 28, 0x61000016u);
  press_ = 0xFF;
  EXPECT_EQ(call_this(ProgressPanelItem_Step, kItem), 0);
  // All buttons are down, yet the log holds Animate alone: for other elements the input is not
  // even queried.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Animate"}));
  EXPECT_EQ(animate_->calls()[0].ecx, kItem);
}

}  // namespace progress_panel_step_test

namespace progress_panel_view_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kRec = 0x510000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kView = kTarget + 1008;
constexpr uint32_t kViewVtable = 0x530000;
constexpr uint32_t kApply = 0x531000;

class ProgressViewTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kItem + 768, kRec);
    put_floats(guest_data::FloatHalf, {0.5f});
    put_words(kTarget + 32, {640, 480});
    // Width and height carry bits above the low 16 so that the full values and their truncated
    // copies can be told apart.
    put_words(kTarget + 56, {1, 2, 0x10280, 0x203C0});
    st32(kView, kViewVtable);
    st32(kViewVtable + 4, kApply);
    apply_ = &fake(kApply, "Apply");
    // Copies the first and last word of the rectangle during the call, because the memory behind
    // the pointer need not keep its contents afterwards.
    viewport_ = &fake(guest_addr::View_SetViewportFromIntRect, "Viewport").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { rect_ = {ld32(k.args[0]), ld32(k.args[0] + 12)}; });
    base_ = &fake(guest_addr::ScreenObject_SetUpView, "Base").pops(8);
  }
  FakeGuestFunction *apply_, *viewport_, *base_;
  std::vector<uint32_t> rect_;
};

TEST_F(ProgressViewTest, SpecialElementsPlaceTheirOwnCamera) {
  struct Case {
    uint32_t id;
    uint16_t flags;
    float z;
  } cases[] = {{0x61000054u, 0, -70.0f}, {0x61000016u, 0x2, -245.0f}};
  for (const Case& k : cases) {
    st32(kRec + 28, k.id);
    st16(kRec + 2, k.flags);
    // Fills camera and look-at with 9.0, so a component the function fails to write cannot pass
    // for an expected zero.
    guest_fill32(kView + 28, bits(9.0f), 8);
    EXPECT_EQ(call_this(ProgressPanelItem_SetUpView, kItem, kTarget, 0x1234u), 8);
    EXPECT_EQ(floats_at(kTarget + 104, 2), (std::vector<float>{320.0f, 240.0f}));
    EXPECT_EQ(floats_at(kView + 104, 2), (std::vector<float>{320.0f, 240.0f}));
    EXPECT_EQ(viewport_->calls().back().ecx, kView);
    EXPECT_EQ(viewport_->calls().back().args[1], bits(0.1f));
    EXPECT_EQ(rect_, (std::vector<uint32_t>{1, 0x203C0}));
    EXPECT_EQ(floats_at(kView + 76, 2), (std::vector<float>{0.7f, 300.0f}));
    // The view's words keep the low 16 bits, 0x10280 becoming 0x0280, while the viewport call
    // above receives the rectangle untruncated.
    EXPECT_EQ(ld16(kView + 112), 0x0280u);
    EXPECT_EQ(ld16(kView + 114), 0x03C0u);
    EXPECT_EQ(ld8(kView + 116), 0u);
    EXPECT_EQ(floats_at(kView + 28, 8), (std::vector<float>{0, 0, k.z, 0, 0, 0, 0, 0}));
    EXPECT_EQ(apply_->calls().back().ecx, kView);
  }
  EXPECT_TRUE(base_->calls().empty());
}

TEST_F(ProgressViewTest, OtherElementsUseTheBaseSetUp) {
  // Each pair meets just one of the two conditions for the model path, the ID or the flag, and
  // must therefore fall back to the base set-up with both arguments passed on.
  for (auto [id, flags] : {std::pair{0x61000016u, 0x1u}, {0x61000020u, 0x2u}}) {
    st32(kRec + 28, id);
    st16(kRec + 2, flags);
    EXPECT_EQ(call_this(ProgressPanelItem_SetUpView, kItem, kTarget, 0x1234u), 8);
    EXPECT_EQ(base_->calls().back().ecx, kItem);
    EXPECT_EQ(base_->calls().back().args[0], kTarget);
    EXPECT_EQ(base_->calls().back().args[1], 0x1234u);
  }
  EXPECT_TRUE(viewport_->calls().empty());
  map(guest_addr::ScreenObject_SetUpView, nullptr);  // nothing there: still removes 8
  EXPECT_EQ(call_this(ProgressPanelItem_SetUpView, kItem, kTarget, 0x1234u), 8);
}

}  // namespace progress_panel_view_test
