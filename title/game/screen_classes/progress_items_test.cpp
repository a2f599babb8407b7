/*
 * Checks the progress panel's layout reset and model matrix, and the kind selector's step, against
 * fake engine calls in guest memory. Two fixtures write items, records and tables at fixed guest
 * addresses, replace the called functions with recording fakes and then run the real function
 * through call_this. Results are read back from item and icon memory, from the arguments the fakes
 * recorded and from the call log. A test has to set the element id, flags and table rows it relies
 * on before it makes the call.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace progress_items_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kRecord = 0x510000;
constexpr uint32_t kGroup = 0x520000;
constexpr uint32_t kText = 0x530000;
constexpr uint32_t kIcons = 0x600000;  // icon i at kIcons + 0x400 * i
// Two fake test functions; a grid row names one by its address in the test column.
constexpr uint32_t kTestLocked = 0x540000;
constexpr uint32_t kTestOpen = 0x541000;

class ProgressItemsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kItem + 768, kRecord);
    st32(kItem + 788, kGroup);
    // The values keep the two layouts apart in the results: the grid starts at x 20, or 25 for a
    // wide row, and steps by 10, while the collection rows start at 5 and step by 2. Both drop by
    // 3 per row.
    stf32(guest_data::Float_336E18, 20.0f);
    stf32(guest_data::Float_30B1D8, 10.0f);
    stf32(guest_data::Float_2F8E90, 3.0f);
    stf32(guest_data::Float_336E14, 25.0f);
    stf32(guest_data::Float_336E1C, 5.0f);
    stf32(guest_data::Float_31C0B0, 2.0f);
    stf32(guest_data::FloatThree, 3.0f);
    create_ = &fake(guest_addr::ScreenObject_CreateResource, "Create").returns(1);
    // The counter advances even when an attach is made to fail, so icon number and call number
    // stay equal. Having a key in failing_ is what makes a call fail, whatever value is stored
    // under it.
    attach_ = &fake(guest_addr::ScreenObject_AttachByKey, "Attach").pops(8).does(
        [this](GuestContext& g, const FakeCall&) {
          uint32_t i = attached_++;
          g.g_eax = failing_.count(i) ? 0 : kIcons + 0x400 * i;
        });
    base_ = &fake(guest_addr::ScreenObjectA_ResetLayout, "BaseReset");
    find_ = &fake(guest_addr::ScreenItemB_FindElementByKey, "Find").pops(4).returns(kText);
    text_ = &fake(guest_addr::ScreenObject_SetWord652, "Text").pops(4);
    // The low byte is 0 while the upper bytes are set, so a caller that tested the whole of EAX
    // would take this for a pass.
    fake(kTestLocked, "TestLocked").returns(0xFFFFFF00u);
    fake(kTestOpen, "TestOpen").returns(0x00000005u);
  }
  // Writes the two record fields that choose the branch taken: the 32-bit element id and the
  // 16-bit flags. SetUp leaves both alone, so a test calls this first.
  void element(uint32_t id, uint16_t flags) {
    st32(kRecord + 28, id);
    st16(kRecord + 2, flags);
  }
  uint32_t icon(uint32_t i) { return kIcons + 0x400 * i; }
  // z and w are compared as raw words, so a negative zero would fail here although it equals 0.0
  // as a float.
  void expect_placed(uint32_t i, float x, float y) {
    EXPECT_FLOAT_EQ(ldf32(icon(i) + 200), x) << i;
    EXPECT_FLOAT_EQ(ldf32(icon(i) + 204), y) << i;
    EXPECT_EQ(ld32(icon(i) + 208), 0u);
    EXPECT_EQ(ld32(icon(i) + 212), 0u);
    EXPECT_EQ(ld8(icon(i) + 124) & 1u, 1u);
    EXPECT_EQ(ld8(icon(i) + 126), 0u);
  }
  // An icon counts as dimmed when bit 0x04 of its colour flags is on. The green tint is checked
  // only then, because without the bit the colour is not in use.
  bool locked(uint32_t i) {
    bool on = (ld8(icon(i) + 100) & 4) != 0;
    if (on) {
      EXPECT_EQ(floats_at(icon(i) + 76, 4), (std::vector<float>{0.15f, 0.6f, 0.15f, 1.0f}));
    }
    return on;
  }
  uint32_t attached_ = 0;
  std::map<uint32_t, bool> failing_;
  FakeGuestFunction *create_, *attach_, *base_, *find_, *text_;
};

// A row is open only if the held bits cover all its required bits. With 0x1 held, row 1 needs 0x3
// and 0x1 & 0x3 gives 0x1, so it is locked; row 2 needs just 0x1 and passes.
TEST_F(ProgressItemsTest, GridPlacesCellsFivePerRowAndDimsLockedOnes) {
  element(0x61000054, 0);
  st32(guest_data::ProgressDerivedBits, 0x1);
  struct Row {
    uint32_t key, caption, test, second, required, flags;
  } rows[] = {
      {0x2000100, 0x28000900, 0, 0, 0, 0},           // open
      {0x2000101, 0x28000901, 0, 0, 3, 0},           // needs bits 1 and 2: locked
      {0x2000102, 0x28000902, 0, 0, 1, 0},           // bit 1 held (its item is not created)
      {0x2000103, 0x28000903, kTestLocked, 0, 0, 2},  // the test answers a byte 0: locked
      {0x2000104, 0x28000904, 0, 0, 0, 2},           // no test: open
      {0x200014B, 0x28000905, kTestOpen, 0, 0, 2},    // the test answers 5; this row starts wide
      {0x2000106, 0x28000906, kTestLocked, 0, 0, 0},  // the test is not asked without flag 2
      {0xFFFFFFFF, 0, 0, 0, 0, 0},
  };
  // The eighth row is the end key that stops the build, so seven attaches are expected below.
  for (uint32_t i = 0; i < 8; ++i) {
    put_words(guest_data::ProgressPanelGridTable + 24 * i,
              {rows[i].key, rows[i].caption, rows[i].test, rows[i].second, rows[i].required, rows[i].flags});
  }
  failing_[2] = true;
  // Leftovers of an earlier use: cell 9 selected, non-zero highlights and the wide memory set. The
  // reset must clear them all.
  put_words(kItem + 828, {9, 1, 1, 1});
  st8(kItem + 892, 1);
  // Flag bits already present must survive: 0x3 | 0x1000 = 0x1003.
  st32(kItem + 180, 0x3);
  EXPECT_EQ(call_this(ProgressPanelItem_ResetLayout, kItem), 0);
  EXPECT_EQ(ld32(kItem + 180), 0x1003u);
  EXPECT_EQ(create_->call(0).ecx, kItem);
  EXPECT_EQ(ld32(kItem + 828), 0u);
  EXPECT_EQ(floats_at(kItem + 832, 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld8(kItem + 892), 0u);
  ASSERT_EQ(attach_->count(), 7u);
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(attach_->call(i).ecx, kItem);
    EXPECT_EQ(attach_->call(i).args[0], 0x1000028u);
    EXPECT_EQ(attach_->call(i).args[1], rows[i].key);
  }
  expect_placed(0, 20.0f, 2.4f);
  expect_placed(1, 30.0f, 2.4f);
  // Cell 2 got no item, yet cell 3 still sits at 20 + 3 x 10 = 50: a failed attach uses up its
  // column.
  expect_placed(3, 50.0f, 2.4f);
  expect_placed(4, 60.0f, 2.4f);
  // Cell 5 opens the second row and carries the wide row key, so it starts at 25 and cell 6
  // follows at 25 + 10 = 35.
  expect_placed(5, 25.0f, 2.4f - 3.0f);
  expect_placed(6, 35.0f, 2.4f - 3.0f);
  EXPECT_EQ(std::vector<bool>({locked(0), locked(1), locked(3), locked(4), locked(5), locked(6)}),
            (std::vector<bool>{false, true, true, false, false, false}));
  // The selection is back at 0, so the caption comes from row 0 and goes to the text element found
  // in the item's group.
  EXPECT_EQ(find_->call(0).ecx, kGroup);
  EXPECT_EQ(find_->call(0).args[0], 0x61000013u);
  EXPECT_EQ(text_->call(0).ecx, kText);
  EXPECT_EQ(text_->call(0).args[0], 0x28000900u);
  EXPECT_EQ(base_->count(), 1u);
  EXPECT_EQ(base_->call(0).ecx, kItem);
  // The base reset runs last, after the icons and the caption are done.
  EXPECT_EQ(call_log().back(), "BaseReset");
}

TEST_F(ProgressItemsTest, GridOnAWideDisplayScalesTheColumns) {
  element(0x61000054, 0);
  st8(guest_data::WidescreenFlag, 1);
  put_words(guest_data::ProgressPanelGridTable, {0x2000100, 0, 0, 0, 0, 0, 0x2000101, 0, 0, 0, 0, 0, 0xFFFFFFFF});
  call_this(ProgressPanelItem_ResetLayout, kItem);
  // The start and the column step are both scaled: 20 x 1.34 = 26.8 for cell 0, and 26.8 + 13.4 =
  // 40.2 for cell 1.
  EXPECT_FLOAT_EQ(ldf32(icon(0) + 200), 20.0f * 1.34f);
  EXPECT_FLOAT_EQ(ldf32(icon(1) + 200), 20.0f * 1.34f + 10.0f * 1.34f);
}

// Eight kinds, 2 to 9, with ten slots each give 80 attaches, and call number 10 x (kind - 2) +
// slot. A slot shows the kind's icon while its number is below the count held, and the empty icon
// from there on.
TEST_F(ProgressItemsTest, CollectionRowsShowTheItemsHeldPerKind) {
  element(0x61000016, 2);
  std::map<uint32_t, uint32_t> held = {{2, 3}, {3, 0}, {9, 10}};
  // Kinds missing from the map answer 1; looking them up with [] alone would insert and return 0.
  auto& count = fake(guest_addr::GameProgress_CountItem, "Count").pops(4).does(
      [&](GuestContext& g, const FakeCall& k) { g.g_eax = held.count(k.args[0]) ? held[k.args[0]] : 1; });
  EXPECT_EQ(call_this(ProgressPanelItem_ResetLayout, kItem), 0);
  ASSERT_EQ(attach_->count(), 80u);
  // The count is asked for every slot, not once per kind.
  EXPECT_EQ(count.count(), 80u);
  EXPECT_EQ(count.call(0).ecx, guest_data::GameProgressRecord);
  std::vector<uint32_t> kind2, kind3, kind9;
  for (uint32_t s = 0; s < 10; ++s) {
    kind2.push_back(attach_->call(s).args[1]);
    kind3.push_back(attach_->call(10 + s).args[1]);
    kind9.push_back(attach_->call(70 + s).args[1]);
  }
  const uint32_t e = 0x20001C3;
  EXPECT_EQ(kind2, (std::vector<uint32_t>{0x4000054, 0x4000054, 0x4000054, e, e, e, e, e, e, e}));
  EXPECT_EQ(kind3, (std::vector<uint32_t>(10, e)));
  EXPECT_EQ(kind9, (std::vector<uint32_t>(10, 0x40001E8)));
  EXPECT_EQ(attach_->call(20).args[1], 0x40001E3u);  // kind 4 with one item
  expect_placed(0, 5.0f, 10.5f);
  // Icon 13 is slot 3 of kind 3: x = 5 + 3 x 2 = 11 and y = 10.5 - 3 = 7.5.
  expect_placed(13, 11.0f, 7.5f);
  expect_placed(79, 23.0f, 10.5f - 7 * 3.0f);
  EXPECT_EQ(find_->count(), 0u);
  EXPECT_EQ(ld32(kItem + 180), 0u);
}

TEST_F(ProgressItemsTest, OtherElementsOnlyResetTheirLayout) {
  // The collection rows need both the id 0x61000016 and flag 2. With either one missing, not even
  // the create call is made.
  for (auto [id, flags] : {std::pair{0x61000016u, 0}, std::pair{0x61000017u, 2}}) {
    element(id, static_cast<uint16_t>(flags));
    call_this(ProgressPanelItem_ResetLayout, kItem);
  }
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseReset", "BaseReset"}));
}

TEST_F(ProgressItemsTest, ModelMatrixIsFixedForTheGridAndRows) {
  auto& base = fake(guest_addr::ScreenObject_UpdateModelMatrix, "BaseMatrix").pops(4);
  // An identity matrix except for element 14, which holds 1.
  const std::vector<float> fixed = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1};
  for (auto [id, flags] : {std::pair{0x61000054u, 0}, std::pair{0x61000016u, 2}}) {
    element(id, static_cast<uint16_t>(flags));
    // The fill pattern makes any of the sixteen floats left unwritten show up in the comparison.
    guest_fill32(kItem + 360, 0x40404040u, 16);
    EXPECT_EQ(call_this(ProgressPanelItem_UpdateModelMatrix, kItem, 0x700000u), 4);
    EXPECT_EQ(floats_at(kItem + 360, 16), fixed);
  }
  EXPECT_EQ(base.count(), 0u);
  // Without flag 2 the same id goes to the base function, with the item and the argument passed on
  // unchanged.
  element(0x61000016, 0);
  EXPECT_EQ(call_this(ProgressPanelItem_UpdateModelMatrix, kItem, 0x700000u), 4);
  ASSERT_EQ(base.count(), 1u);
  EXPECT_EQ(base.call(0).ecx, kItem);
  EXPECT_EQ(base.call(0).args[0], 0x700000u);
  map(guest_addr::ScreenObject_UpdateModelMatrix, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(ProgressPanelItem_UpdateModelMatrix, kItem, 0x700000u), 4);
}

constexpr uint32_t kPads = 0x580000;
constexpr uint32_t kCaption = 0x590000;
constexpr uint32_t kModel = 0x5A0000;
constexpr uint32_t kScene = 0x5B0000;
constexpr uint32_t kModelItem = 0x5C0000;
constexpr uint32_t kSub = 0x5D0000;
constexpr uint32_t kSubVtable = 0x5E0000;
constexpr uint32_t kBind = 0x5E1000;
constexpr uint32_t kPackage = 0x5F0000;

// Builds the chain the step follows to the model: group, model element, scene, first item,
// sub-item and the bind function in the sub-item's vtable. Tests break one link or change one
// value of it.
class KindSelectorTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kItem + 788, kGroup);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 2);
    for (uint32_t r = 0; r < 8; ++r) put_words(guest_data::KindSelectorTable + 8 * r, {0x28000A00u + r, 0x0B000100u + r});
    st32(kModel + 356, kScene);
    // The scene's link points 4 bytes into the item, so FindId has to receive kModelItem itself.
    st32(kScene + 316, kModelItem + 4);
    st32(kSub, kSubVtable);
    st32(kSubVtable + 24, kBind);
    stf32(guest_data::FollowEasingFactor, 0.5f);
    stf32(kItem + 736, 100.0f);
    stf32(kItem + 208, 90.0f);
    sound_ = &fake(guest_addr::Sound_Start, "Sound");
    fake(guest_addr::ScreenItemB_FindElementByKey, "Find").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0x61000013u ? kCaption : k.args[0] == 0x6100000Bu ? kModel : 0;
    });
    show_ = &fake(guest_addr::ScreenItemA_ShowTree, "ShowTree").pops(8);
    text_ = &fake(guest_addr::ScreenObject_SetWord652, "Text").pops(4);
    findid_ = &fake(guest_addr::ModelItem_FindId, "FindId").pops(4).returns(kSub);
    fake(guest_addr::SortedKeyTable_Find, "Package").returns(kPackage);
    bind_ = &fake(kBind, "Bind").pops(8);
    // held_ is read when the call is made, so a test can change it between two steps.
    fake(guest_addr::GameProgress_CountItem, "Count").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = held_; });
    unmap_ = &fake(guest_addr::ScreenLayout_UnmapY, "Unmap").pops(4).returns_st0(0.05);
    fake(guest_addr::ScreenItem_Animate, "Animate").returns(0x31);
  }
  void step(uint32_t pressed) {
    // With pad 2 active, this is the word of pressed buttons that the step reads.
    st32(kPads + 0x44 + 8, pressed);
    EXPECT_EQ(call_this(KindSelectorItem_Step, kItem), 0);
    EXPECT_EQ(c.g_eax, 0x31u);  // the item animation's answer: the step ends in it
  }
  uint32_t held_ = 0;
  FakeGuestFunction *sound_, *show_, *text_, *findid_, *bind_, *unmap_;
};

// Up is tried first and shuts out down: both together move row 3 to 2 and leave row 0 where it is.
// One bit of a mask is enough, the ends do not wrap, and the sound plays only when the row
// changes.
TEST_F(KindSelectorTest, PadMovesTheRowWithinItsRange) {
  struct Case {
    int32_t row;
    uint32_t pressed;
    int32_t after;
    bool sound;
  } cases[] = {{0, 0x11, 0, false}, {0, 0x22, 1, true}, {7, 0x22, 7, false}, {3, 0x01, 2, true},
               {3, 0x11 | 0x22, 2, true}, {0, 0x10 | 0x20, 0, false}, {4, 0x100, 4, false}};
  for (const Case& k : cases) {
    st32(kItem + 816, static_cast<uint32_t>(k.row));
    sound_->clear();
    step(k.pressed);
    EXPECT_EQ(lds32(kItem + 816), k.after) << k.row << " " << k.pressed;
    EXPECT_EQ(sound_->count(), k.sound ? 1u : 0u);
    if (k.sound) {
      EXPECT_EQ(sound_->call(0).args[0], 0x1AF00010u);
    }
    // The caption is set on every step, moved or not, and follows the new row.
    EXPECT_EQ(text_->calls().back().args[0], 0x28000A00u + static_cast<uint32_t>(k.after));
  }
  // The pad is read, not taken.
  EXPECT_EQ(ld32(kPads + 0x44 + 8), 0x100u);
  EXPECT_EQ(show_->call(0).ecx, kCaption);
  EXPECT_EQ(show_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(show_->call(0).args[1], 1u);
}

TEST_F(KindSelectorTest, ModelShowsTheKindLitWhenHeld) {
  st32(kItem + 816, 2);
  held_ = 1;
  step(0);
  EXPECT_FLOAT_EQ(ldf32(kModel + 440), 0.8f);
  EXPECT_EQ(findid_->call(0).ecx, kModelItem);
  EXPECT_EQ(findid_->call(0).args[0], 0x15000004u);
  ASSERT_EQ(bind_->count(), 1u);
  EXPECT_EQ(bind_->call(0).ecx, kSub);
  EXPECT_EQ(bind_->call(0).args[0], kPackage);
  EXPECT_EQ(bind_->call(0).args[1], 0x0B000102u);
  EXPECT_EQ(ld8(kSub + 100) & 4u, 4u);
  EXPECT_EQ(floats_at(kSub + 76, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
  // Already bound: no new binding; nothing held: black.
  put_words(kSub + 28, {kPackage, 0x0B000102u});
  held_ = 0;
  step(0);
  EXPECT_EQ(bind_->count(), 1u);
  EXPECT_EQ(floats_at(kSub + 76, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(KindSelectorTest, MissingSceneSkipsTheModel) {
  // First a scene without items, whose zero link must be caught before 4 is taken off it; then a
  // model element without a scene.
  st32(kScene + 316, 0);
  step(0);
  EXPECT_EQ(findid_->count(), 0u);
  st32(kModel + 356, 0);
  step(0);
  EXPECT_EQ(findid_->count(), 0u);
}

TEST_F(KindSelectorTest, ScrollEasesTowardTheRow) {
  st32(kItem + 816, 2);
  step(0);
  // The row height is converted through the item's layout box, and the result is then multiplied
  // by the row number.
  EXPECT_EQ(unmap_->call(0).ecx, kItem + 192);
  EXPECT_EQ(unmap_->call(0).arg_f32(0), 37.0f);
  // target 100 + 2 x 0.05 = 100.1; 90 + 0.5 x 10.1 = 95.05.
  EXPECT_FLOAT_EQ(ldf32(kItem + 208), 95.05f);
}

}  // namespace progress_items_test
