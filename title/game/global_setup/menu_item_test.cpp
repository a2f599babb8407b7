/*
 * Runs the menu item routines against a simulated guest memory, where items, lists and tables are
 * raw words at fixed addresses. Each test writes the fields a routine will read, replaces the
 * routines it calls with recording fakes, runs it, then checks memory, the call order and the
 * guest's eax. The value returned by call_this or call_std is checked as the number of argument
 * bytes the routine removes from the stack. Virtual calls go through a table the fixture fills in,
 * so a fake can stand at a slot's address. Later fixtures build on the first one and add a slider
 * or a set of string routines.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/menu_item.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace menu_item_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kVtable = 0x510000;
// Slot n of the test vtable points at kSlots + 16 * n, so a test fakes a virtual method by its
// slot number: slot 40 is at kSlots + 640.
constexpr uint32_t kSlots = 0x511000;
constexpr uint32_t kPads = 0x520000;

// Copies the bit pattern instead of converting the number, so that expected values match the
// guest's float exactly; a decimal literal such as 0.003f would rely on rounding to the same bits.
float bits_float(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

// Gives each test an item with a filled vtable, the float constants and an active pad. The item's
// other fields are left for the test to set before it calls a routine.
class MenuItemTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Fifty entries reach slot 49, the highest one used here (the step-down method). A test that
    // needs a higher slot must raise this bound.
    for (uint32_t n = 0; n < 50; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
    put_object(kItem, kVtable);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    st32(guest_data::PadManagerObject, kPads);
    // Pad 2 is active, which is why the pad bytes are written at +8: two pads further on, at four
    // bytes each. Changing the index means changing those offsets too.
    st8(guest_data::ActivePadIndex, 2);
  }
  // Sets the two inputs the option items tell apart: directions being held, and directions whose
  // press or auto-repeat fires this frame. They are independent, so a test can give one without
  // the other.
  void pad(uint8_t held, uint8_t repeat) {
    st8(kPads + 4 + 8, held);
    st8(kPads + 68 + 8, repeat);
  }
};

TEST_F(MenuItemTest, UnlinkKeepsTheListConsistent) {
  constexpr uint32_t kList = 0x530000;
  constexpr uint32_t a = 0x531000, b = 0x532000, d = 0x533000;
  // Rebuilds the list a, b, d from scratch, because every unlink changes the neighbours and the
  // header that the next check starts from.
  auto link = [&]() {
    put_words(kList, {a, d, 3});
    put_words(a, {b, 0, kList});
    put_words(b, {d, a, kList});
    put_words(d, {0, b, kList});
  };
  // middle, first, last
  link();
  EXPECT_EQ(call_this(CountedList_Unlink, b), 0);
  // Taking b out of the middle joins a and d in both directions and lowers the count from 3 to 2.
  // The header's ends need no change in this case.
  EXPECT_EQ(ld32(a), d);
  EXPECT_EQ(ld32(d + 4), a);
  EXPECT_EQ(ld32(kList + 8), 2u);
  link();
  call_this(CountedList_Unlink, a);
  // Removing the first node must move the header's first pointer to b and clear b's previous
  // pointer, otherwise a walk in either direction would still reach a.
  EXPECT_EQ(ld32(kList), b);
  EXPECT_EQ(ld32(b + 4), 0u);
  link();
  call_this(CountedList_Unlink, d);
  EXPECT_EQ(ld32(kList + 4), b);
  EXPECT_EQ(ld32(b), 0u);
  // The removed node's next, previous and list words are all cleared, so it no longer refers to
  // the list it left.
  for (uint32_t w = 0; w < 3; ++w) EXPECT_EQ(ld32(d + 4 * w), 0u);
  // the only node
  put_words(kList, {a, a, 1});
  put_words(a, {0, 0, kList});
  call_this(CountedList_Unlink, a);
  EXPECT_EQ(ld32(kList), 0u);
  EXPECT_EQ(ld32(kList + 4), 0u);
  EXPECT_EQ(ld32(kList + 8), 0u);
  // a node without a list only clears itself
  put_words(a, {b, d, 0});
  put_words(b, {0x11, 0x22, 0});
  call_this(CountedList_Unlink, a);
  EXPECT_EQ(ld32(a), 0u);
  EXPECT_EQ(ld32(a + 4), 0u);
  // The neighbours are still joined around the node: b's previous goes from 0x22 to d, and d's
  // next becomes b. A null list pointer just means there is no header to update.
  EXPECT_EQ(ld32(b + 4), d);
  EXPECT_EQ(ld32(d), b);
}

TEST_F(MenuItemTest, ReleaseUnlinksThenReleasesTheResource) {
  constexpr uint32_t kList = 0x530000;
  // The item is the list's sole node. List pointers name the node inside the item, at +728, not
  // the item itself; the node's fourth word leads back to the item.
  put_words(kList, {kItem + 728, kItem + 728, 1});
  put_words(kItem + 728, {0, 0, kList, kItem});
  auto& rel = fake(guest_addr::ScreenObject_ReleaseResource, "Release");
  EXPECT_EQ(call_this(ListItemScreen_Release, kItem), 0);
  EXPECT_EQ(rel.calls()[0].ecx, kItem);
  EXPECT_EQ(ld32(kList + 8), 0u);
  // +736 is the node's list pointer (728 + 8). Zero here shows the item has left the list, not
  // merely that the list's count dropped.
  EXPECT_EQ(ld32(kItem + 736), 0u);
}

TEST_F(MenuItemTest, BuildSkipsADisabledItem) {
  auto& draw = fake(guest_addr::ScreenObjectA_Draw, "Draw").pops(4).returns(5);
  // Bit 0x2 alone decides: flags 0 and 1 draw and pass on the draw result 5, while 2 and 3 skip
  // the draw and return 0. That gives two draws over the four rounds.
  for (uint32_t flags : {0u, 1u, 2u, 3u}) {
    st32(kItem + 748, flags);
    EXPECT_EQ(call_this(ListItemScreen_Build, kItem, 0x77u), 4);
    EXPECT_EQ(c.g_eax, (flags & 2) ? 0u : 5u);
  }
  ASSERT_EQ(draw.calls().size(), 2u);
  EXPECT_EQ(draw.calls()[0].args[0], 0x77u);
  map(guest_addr::ScreenObjectA_Draw, nullptr);  // nothing there: the argument is still removed
  st32(kItem + 748, 0);
  EXPECT_EQ(call_this(ListItemScreen_Build, kItem, 0x77u), 4);
}

TEST_F(MenuItemTest, OptionItemCtorWritesTheFieldTable) {
  fake(guest_addr::ScreenObjectA_ctor, "ACtor");
  fake(guest_addr::ScreenObject_InitModelBlock, "InitFields");
  // Fills the fields with a marker first, so a field the constructor fails to write shows up as
  // 0xEEEEEEEE instead of passing as a zero.
  for (uint32_t off = 728; off < 816; off += 4) st32(kItem + off, 0xEEEEEEEEu);
  EXPECT_EQ(call_this(OptionItem_ctor, kItem), 0);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ACtor", "InitFields"}));
  EXPECT_EQ(ld32(kItem), guest_data::OptionItem_vtable);
  // The list node starts unlinked, but its fourth word is already the item's own address, which
  // lets list code get from a node to its item.
  EXPECT_EQ((std::vector<uint32_t>{ld32(kItem + 728), ld32(kItem + 732), ld32(kItem + 736),
                                   ld32(kItem + 740), ld32(kItem + 744), ld32(kItem + 748)}),
            (std::vector<uint32_t>{0, 0, 0, kItem, 0, 0}));
  EXPECT_EQ(ld32(kItem + 752), 0u);
  EXPECT_EQ(floats_at(kItem + 756, 6),
            (std::vector<float>{0.0f, 100.0f, 50.0f, 1.0f, bits_float(0x3B449BA6u), 0.0f}));
  for (uint32_t off : {780u, 784u, 788u, 792u, 796u, 800u, 812u}) {
    EXPECT_EQ(ld32(kItem + off), 0u) << off;
  }
  // Both choice text IDs start at -1, not 0, since -1 is the mark for no text ID.
  EXPECT_EQ(ld32(kItem + 804), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kItem + 808), 0xFFFFFFFFu);
}

TEST_F(MenuItemTest, ChoiceListCtorInitialisesTheTextArray) {
  fake(guest_addr::ScreenObjectA_ctor, "ACtor");
  fake(guest_addr::ScreenObject_InitModelBlock, "InitFields");
  auto& init = fake(guest_addr::WideStringArray_Init, "ArrayInit").pops(8);
  for (uint32_t off = 752; off < 792; off += 4) st32(kItem + off, 0xEEEEEEEEu);
  EXPECT_EQ(call_this(ChoiceListItem_ctor, kItem), 0);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(ld32(kItem), guest_data::ChoiceListItem_vtable);
  EXPECT_EQ(init.calls()[0].ecx, kItem + 772);
  EXPECT_EQ(init.calls()[0].args[0], 0u);
  EXPECT_EQ(init.calls()[0].args[1], 0xFFFFFFFFu);
  // The current choice and the text slot both start at -1. A slot of -1 differs from the current
  // text slot, so the first size query measures the texts.
  EXPECT_EQ((std::vector<uint32_t>{ld32(kItem + 752), ld32(kItem + 756), ld32(kItem + 760),
                                   ld32(kItem + 764), ld32(kItem + 768), ld32(kItem + 788)}),
            (std::vector<uint32_t>{0xFFFFFFFFu, 0, 0, 0, 0, 0xFFFFFFFFu}));
}

TEST_F(MenuItemTest, ChangedCallsTheCallbackAndKeepsTheBaseResult) {
  constexpr uint32_t kCallback = 0x540000;
  // Runs once without a callback and once with one. The callback returns 0x99, yet eax must stay
  // 0x42, so the base result has to be kept across the callback call.
  for (uint32_t callback : {0u, kCallback}) {
    clear_calls();
    fake(guest_addr::ScreenObject_AdvanceScene, "Base").returns(0x42);
    auto& cb = fake(kCallback, "Callback").returns(0x99);
    st32(kItem + 812, callback);
    EXPECT_EQ(call_this(OptionItem_Changed, kItem), 0);
    EXPECT_EQ(c.g_eax, 0x42u);
    ASSERT_EQ(cb.calls().size(), callback ? 1u : 0u);
    if (callback) {
      EXPECT_EQ(cb.calls()[0].args[0], kItem);
      EXPECT_EQ(cb.calls()[0].args[1], 0u);
    }
  }
}

TEST_F(MenuItemTest, InitTakesTheValueFromTheOptionGlobals) {
  // A negative volume shows that the integer is converted as signed: -7 must become -7.0f, not a
  // value near four billion.
  st32(guest_data::OptionsVolume, static_cast<uint32_t>(-7));
  stf32(guest_data::OptionsFloatSlider, 0.625f);
  struct Case {
    int32_t id;
    uint32_t kind;
    float value;
    uint32_t choice;
  };
  // IDs 1001 and 1004 turn the item into a slider and load its value; 1005 keeps its kind and
  // takes its choice from the sound mode query, here 3. ID 1003 has no stored option, so the
  // presets 0, 50.0 and 9 must survive.
  for (const Case& k : {Case{1001, 1, -7.0f, 9}, Case{1004, 1, 0.625f, 9}, Case{1005, 0, 50.0f, 3},
                        Case{1003, 0, 50.0f, 9}}) {
    fake(guest_addr::Sound_GetCmd31Value, "Mode").returns(3);
    auto& base = fake(guest_addr::MenuItem_ForwardSlot37, "Base").pops(4).returns(0x61);
    st32(kItem + 72, static_cast<uint32_t>(k.id));
    st32(kItem + 752, 0);
    stf32(kItem + 764, 50.0f);
    st32(kItem + 780, 9);
    EXPECT_EQ(call_this(OptionItem_Init, kItem, 0x55u), 4);
    EXPECT_EQ(c.g_eax, 0x61u);
    EXPECT_EQ(base.calls()[0].args[0], 0x55u);
    // The apply callback is installed for every ID tried here, even 1003, for which no value is
    // loaded.
    EXPECT_EQ(ld32(kItem + 812), guest_addr::OptionItem_ApplyValue);
    EXPECT_EQ(ld32(kItem + 752), k.kind) << k.id;
    EXPECT_EQ(ldf32(kItem + 764), k.value) << k.id;
    EXPECT_EQ(ld32(kItem + 780), k.choice) << k.id;
  }
}

TEST_F(MenuItemTest, ActivateByKind) {
  struct Case {
    int32_t kind;
    int32_t id;
    uint32_t choice;
    uint32_t choice_after;
    uint32_t eax;
    bool rumble;
    bool base;
  };
  // Kind 4 switches the choice: 0 becomes 1, and any nonzero choice tried, 5 included, becomes 0.
  // Kind 1 answers 0 and kind 3 answers 1 without a change, while kinds 0 and 2 go to the base
  // method. The pad shakes just for ID 1002 when it goes from off to on.
  const Case cases[] = {
      {1, 1002, 0, 0, 0, false, false},   {3, 1002, 0, 0, 1, false, false},
      {4, 1002, 0, 1, 1, true, false},    {4, 1002, 1, 0, 1, false, false},
      {4, 1002, 5, 0, 1, false, false},   {4, 1003, 0, 1, 1, false, false},
      {0, 1002, 0, 0, 0x71, false, true}, {2, 1002, 0, 0, 0x71, false, true},
  };
  for (const Case& k : cases) {
    // Faking the same address again starts with an empty call list, so the counts below belong to
    // the current case alone.
    auto& rumble = fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
    auto& base = fake(guest_addr::MenuItem_ForwardSlot40, "Base").returns(0x71);
    st32(kItem + 752, static_cast<uint32_t>(k.kind));
    st32(kItem + 72, static_cast<uint32_t>(k.id));
    st32(kItem + 780, k.choice);
    EXPECT_EQ(call_this(OptionItem_Activate, kItem), 0);
    EXPECT_EQ(c.g_eax, k.eax) << k.kind << " " << k.choice;
    EXPECT_EQ(ld32(kItem + 780), k.choice_after);
    EXPECT_EQ(base.calls().size(), k.base ? 1u : 0u);
    ASSERT_EQ(rumble.calls().size(), k.rumble ? 1u : 0u);
    if (k.rumble) {
      EXPECT_EQ(rumble.calls()[0].ecx, kPads);
      // The arguments are the active pad's index, the strength and the time. The request goes to
      // the pad manager that the global points at.
      EXPECT_EQ(rumble.calls()[0].args[0], 2u);
      EXPECT_EQ(rumble.calls()[0].args[1], 0x80u);
      EXPECT_EQ(rumble.calls()[0].args[2], 50u);
    }
  }
}

TEST_F(MenuItemTest, StepItemStepsOnARepeatOrHandsTheInputToTheMenu) {
  constexpr uint32_t kTitlePads = 0x5A0000, kOwner = 0x5B0000;
  st32(guest_data::TitlePadManagerPointer, kTitlePads);
  struct Case {
    uint8_t repeat;
    uint32_t owner;
    std::vector<std::string> log;
    uint32_t eax;
  };
  // Repeat bits 0x88 step up and 0x44 step down, with the sound started before the step. 0x13
  // holds none of those four bits, so the input goes to the owning menu. With no owner the routine
  // stops there and returns 0.
  const Case cases[] = {
      {0x08, kOwner, {"Present", "Sound", "Up"}, 0x48},
      {0x80, kOwner, {"Present", "Sound", "Up"}, 0x48},
      {0x04, kOwner, {"Present", "Sound", "Down"}, 0x49},
      {0x40, 0, {"Present", "Sound", "Down"}, 0x49},
      {0x13, kOwner, {"Present", "Owner", "Navigate"}, 0x4E},
      {0x00, 0, {"Present", "Owner"}, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake(guest_addr::Input_IsActivePadPresent, "Present").returns(1);
    auto& sound = fake(guest_addr::Sound_Start, "Sound");
    fake(kSlots + 16 * 48, "Up").returns(0x48);
    fake(kSlots + 16 * 49, "Down").returns(0x49);
    fake(guest_addr::MenuItem_GetOwner, "Owner").returns(k.owner);
    auto& nav = fake(guest_addr::MenuScreen_Navigate, "Navigate").returns(0x4E);
    st8(kTitlePads + 68 + 8, k.repeat);
    st8(kPads + 68 + 8, 0xCC);  // the option items' pad manager is not the one read here
    EXPECT_EQ(call_this(StepItem_HandlePad, kItem), 0);
    EXPECT_EQ(call_log(), k.log) << int(k.repeat);
    // The step method's or the menu's own result is passed through, which the distinct values
    // 0x48, 0x49 and 0x4E make visible.
    EXPECT_EQ(c.g_eax, k.eax);
    if (!sound.calls().empty()) {
      EXPECT_EQ(sound.calls()[0].args[0], 0x1AF00017u);
    }
    if (!nav.calls().empty()) {
      EXPECT_EQ(nav.calls()[0].ecx, kOwner);
    }
  }
  fake(guest_addr::Input_IsActivePadPresent, "Present").returns(0);
  EXPECT_EQ(call_this(StepItem_HandlePad, kItem), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

// Starts from a present pad and volume slider 1001: range 0 to 100, value 50, speed limit 1,
// acceleration about 0.003, speed 0. Tests for other kinds or IDs overwrite those fields.
class OptionItemUpdateTest : public MenuItemTest {
 protected:
  void SetUp() override {
    MenuItemTest::SetUp();
    fake(guest_addr::Input_IsActivePadPresent, "Present").returns(1);
    sound = &fake(guest_addr::Sound_Start, "Sound");
    input = &fake(guest_addr::MenuItem_ForwardInput, "Input").returns(0x33);
    st32(kItem + 752, 1);
    st32(kItem + 72, 1001);
    put_floats(kItem + 756, {0.0f, 100.0f, 50.0f, 1.0f, bits_float(0x3B449BA6u), 0.0f});
  }
  float value() { return ldf32(kItem + 764); }
  float speed() { return ldf32(kItem + 776); }
  FakeGuestFunction* sound = nullptr;
  FakeGuestFunction* input = nullptr;
};

TEST_F(OptionItemUpdateTest, WithoutAPadNothingHappens) {
  fake(guest_addr::Input_IsActivePadPresent, "Present").returns(0);
  // Both held and repeated increase bits are set, so the unchanged value can be due to nothing but
  // the missing pad. The base input handling is skipped too.
  pad(0x88, 0x88);
  EXPECT_EQ(call_this(OptionItem_Update, kItem), 0);
  EXPECT_EQ(value(), 50.0f);
  EXPECT_TRUE(input->calls().empty());
}

TEST_F(OptionItemUpdateTest, SliderAcceleratesUpToTheLimitAndStaysInRange) {
  const float accel = bits_float(0x3B449BA6u);
  pad(0x08, 0);
  float v = 50.0f, s = 0.0f;
  // By a speed gain of 0.003 a frame, the value reaches 100 after about 183 frames and the speed
  // reaches 1 after about 334, so 400 frames pass through both clamps.
  for (int frame = 0; frame < 400; ++frame) {
    call_this(OptionItem_Update, kItem);
    // This model must keep the routine's order: add the acceleration, clamp the speed, add the
    // speed, clamp the value. The comparison is exact, so another order or another precision would
    // fail through rounding alone.
    s = s + accel;
    if (s > 1.0f) s = 1.0f;
    v = v + s;
    if (v > 100.0f) v = 100.0f;
    ASSERT_EQ(speed(), s) << frame;
    ASSERT_EQ(value(), v) << frame;
  }
  EXPECT_EQ(speed(), 1.0f);
  EXPECT_EQ(value(), 100.0f);
  // The hold count goes on rising while the value is stuck at its maximum.
  EXPECT_EQ(ld32(kItem + 784), 400u);
  // a reversal first zeroes the speed
  pad(0x04, 0);
  call_this(OptionItem_Update, kItem);
  // Without the reset, the speed would be 1 - 0.003 = 0.997 and the slider would go on pushing
  // upward. From zero it becomes -0.003 and the value leaves 100 in the same frame.
  EXPECT_EQ(speed(), -accel);
  EXPECT_EQ(value(), 100.0f - accel);
  // held down to the floor
  stf32(kItem + 764, 0.5f);
  // The speed becomes -0.903, and 0.5 - 0.903 = -0.403 lies below the minimum, so the value is
  // clamped to 0.
  stf32(kItem + 776, -0.9f);
  call_this(OptionItem_Update, kItem);
  EXPECT_EQ(value(), 0.0f);
  // released: speed and hold count zeroed, the base input handling runs
  pad(0, 0x88);
  EXPECT_EQ(call_this(OptionItem_Update, kItem), 0);
  EXPECT_EQ(speed(), 0.0f);
  EXPECT_EQ(ld32(kItem + 784), 0u);
  // A count of one covers the earlier frames as well: while a direction was held, the input was
  // not passed on. The repeat bits 0x88 do nothing to the slider once no direction is held.
  EXPECT_EQ(input->calls().size(), 1u);
}

TEST_F(OptionItemUpdateTest, RepeatedPressesStepByOneBeforeTheSpeed) {
  struct Case {
    uint8_t held;
    uint8_t repeat;
    float value;
    float speed;
  };
  const float accel = bits_float(0x3B449BA6u);
  // The repeat bits choose the whole step and the held bits choose the speed's direction. In the
  // last case repeat 0x44 takes 50 down to 49, then held 0x80 adds 0.003. The sums are written in
  // that order to round the same way.
  for (const Case& k :
       {Case{0x08, 0x08, 51.0f + accel, accel}, Case{0x04, 0x04, 49.0f - accel, -accel},
        Case{0x80, 0x44, 49.0f + accel, accel}}) {
    stf32(kItem + 764, 50.0f);
    // Clears the speed left by the previous case; otherwise a hold in the same direction would
    // build on it.
    stf32(kItem + 776, 0.0f);
    pad(k.held, k.repeat);
    call_this(OptionItem_Update, kItem);
    EXPECT_EQ(value(), k.value);
    EXPECT_EQ(speed(), k.speed);
  }
}

TEST_F(OptionItemUpdateTest, FloatSliderTicksOnTheFirstFrameAndEveryNinth) {
  st32(kItem + 72, 1004);
  pad(0x08, 0);
  std::vector<int> ticks;
  for (int frame = 0; frame < 20; ++frame) {
    // Comparing the call count around each update tells which frame made a tick. Counting frames
    // from 0, the multiples of nine sound: 0, 9 and 18.
    size_t before = sound->calls().size();
    call_this(OptionItem_Update, kItem);
    if (sound->calls().size() != before) ticks.push_back(frame);
  }
  EXPECT_EQ(ticks, (std::vector<int>{0, 9, 18}));
  EXPECT_EQ(sound->calls()[0].args[0], 0x1AF00010u);
}

TEST_F(OptionItemUpdateTest, OnOffItemSoundsOnAnAcceptedRepeat) {
  st32(kItem + 752, 4);
  struct Case {
    uint8_t repeat;
    uint32_t accepts;
    bool sound;
  };
  // A repeat makes the item ask its own virtual slot 40 whether it can switch, and a nonzero
  // answer brings the sound. Without a repeat the question is not asked at all, even with the
  // direction held.
  for (const Case& k : {Case{0x80, 1, true}, Case{0x80, 0, false}, Case{0x00, 1, false}}) {
    auto& can = fake(kSlots + 16 * 40, "CanSwitch").returns(k.accepts);
    auto& snd = fake(guest_addr::Sound_Start, "Sound");
    pad(0x80, k.repeat);
    stf32(kItem + 764, 50.0f);
    EXPECT_EQ(call_this(OptionItem_Update, kItem), 0);
    EXPECT_EQ(can.calls().size(), k.repeat ? 1u : 0u);
    ASSERT_EQ(snd.calls().size(), k.sound ? 1u : 0u);
    if (k.sound) {
      EXPECT_EQ(snd.calls()[0].args[0], 0x1AF00017u);
    }
    // Kind 4 does not use the slider's motion: a held direction leaves the value alone.
    EXPECT_EQ(value(), 50.0f);
  }
}

TEST_F(MenuItemTest, ChoiceListRemeasuresOnlyWhenTheTextSlotChanged) {
  st8(guest_data::TextIdContainer + 4, 2);
  // The current text slot is 2. An item built for slot 2 reuses its stored size, while slot 1
  // (another slot) and -1 (not built yet) cause a measurement.
  for (uint32_t slot : {2u, 1u, 0xFFFFFFFFu}) {
    clear_calls();
    auto& measure = fake(guest_addr::ChoiceListItem_Measure, "Measure");
    fake(kSlots + 16 * 47, "Current").returns(3);
    fake(guest_addr::ClearField112, "Clear").returns(1);
    st32(kItem + 788, slot);
    put_words(kItem + 756, {120, 30});
    constexpr uint32_t kOut = 0x560000;
    put_words(kOut, {0, 0});
    EXPECT_EQ(call_this(ChoiceListItem_GetExtent, kItem, kOut, kOut + 4), 8);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ld32(kOut), 120u);
    EXPECT_EQ(ld32(kOut + 4), 30u);
    EXPECT_EQ(call_this(ChoiceListItem_Refresh, kItem), 0);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ld32(kItem + 752), 3u);
    // Two measurements are expected because both the extent query and the refresh check the slot.
    // The fake does not record the new slot as the real routine does, so the second check still
    // finds a mismatch.
    EXPECT_EQ(measure.calls().size(), slot == 2 ? 0u : 2u);
    if (slot == 2) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Current", "Clear"}));
    }
  }
}

TEST_F(MenuItemTest, ApplyValueWritesTheOptionGlobalOfTheItem) {
  constexpr uint32_t kTable = guest_data::OptionItem_ApplyValue_JumpTable;
  constexpr uint32_t kBody = guest_addr::OptionItem_ApplyValue;
  auto& mode = fake(guest_addr::Sound_PostCmd31, "SetMode");
  // Slider 1001: the value truncated into the integer global; 1004: the float copied.
  st32(kItem + 72, 1001);
  // 42.9 must give 42: the fraction is cut off, not rounded.
  stf32(kItem + 764, 42.9f);
  EXPECT_EQ(call_std(OptionItem_ApplyValue, kItem), 0);
  EXPECT_EQ(ld32(guest_data::OptionsVolume), 42u);
  st32(kItem + 72, 1004);
  stf32(kItem + 764, 17.25f);
  call_std(OptionItem_ApplyValue, kItem);
  EXPECT_EQ(ldf32(guest_data::OptionsFloatSlider), 17.25f);
  st32(kItem + 72, 1003);
  stf32(kItem + 764, 99.0f);
  call_std(OptionItem_ApplyValue, kItem);
  // ID 1003 matches no option, so its 99.0 reaches neither global and no sound mode is sent.
  EXPECT_EQ(ld32(guest_data::OptionsVolume), 42u);
  EXPECT_TRUE(mode.calls().empty());
  // 1005: the table's entries name the four case bodies (in their order 0, 1, 4, 3); the body an
  // entry names decides the mode, and an index above 3 takes entry 3.
  const uint32_t b[4] = {kBody + 0x20, kBody + 0x30, kBody + 0x40, kBody + 0x50};
  // The last two rows swap the table's entries to show that the body's address counts, not the
  // index: choice 0 then reaches the second body and sends mode 1. Choice 0xFFFFFFFF is compared
  // as unsigned, so -1 also takes entry 3.
  struct Case {
    std::vector<uint32_t> table;
    uint32_t choice, mode;
  } cases[] = {
      {{b[0], b[1], b[2], b[3]}, 0, 0}, {{b[0], b[1], b[2], b[3]}, 1, 1},
      {{b[0], b[1], b[2], b[3]}, 2, 4}, {{b[0], b[1], b[2], b[3]}, 3, 3},
      {{b[0], b[1], b[2], b[3]}, 9, 3}, {{b[0], b[1], b[2], b[3]}, 0xFFFFFFFF, 3},
      {{b[1], b[0], b[3], b[2]}, 0, 1}, {{b[1], b[0], b[3], b[2]}, 2, 3},
  };
  st32(kItem + 72, 1005);
  for (const Case& k : cases) {
    for (uint32_t i = 0; i < 4; ++i) st32(kTable + 4 * i, k.table[i]);
    st32(kItem + 780, k.choice);
    // Empties the fake's call list so that exactly one mode request can be demanded for each case.
    mode.clear();
    EXPECT_EQ(call_std(OptionItem_ApplyValue, kItem), 0);
    ASSERT_EQ(mode.calls().size(), 1u) << k.choice;
    EXPECT_EQ(mode.calls()[0].args[0], k.mode) << k.choice;
  }
  // An entry that names no body of the routine is entered as an indirect call.
  auto& other = fake(0x600000, "Other");
  put_words(kTable, {b[0], b[1], 0x600000, b[3]});
  st32(kItem + 780, 2);
  mode.clear();
  call_std(OptionItem_ApplyValue, kItem);
  EXPECT_EQ(other.calls().size(), 1u);
  EXPECT_TRUE(mode.calls().empty());
}

TEST_F(MenuItemTest, UpdateChildrenRefreshesTheRectOfAStaleSlider) {
  auto& children = fake(guest_addr::TaskNode_UpdateChildren, "Children").pops(4).returns(0x55);
  auto& rect = fake(guest_addr::ScreenObject_GetRect, "GetRect").pops(4).returns(0x66);
  struct Case {
    uint32_t flags;
    int32_t kind;
    bool refresh;
  } cases[] = {{0x2, 1, true}, {0x6, 1, true}, {0x4, 1, false}, {0x2, 4, false}, {0, 0, false}};
  // The rect is fetched when flag bit 0x2 is set and the item is a slider; other bits, as in 0x6,
  // make no difference. The result stays 0x55 from the child update, even when the rect call has
  // returned 0x66.
  for (const Case& k : cases) {
    children.clear();
    rect.clear();
    st32(kItem + 180, k.flags);
    st32(kItem + 752, static_cast<uint32_t>(k.kind));
    EXPECT_EQ(call_this(OptionItem_UpdateChildren, kItem, 0x1234u), 4);
    EXPECT_EQ(c.g_eax, 0x55u);
    EXPECT_EQ(children.calls()[0].args[0], 0x1234u);
    EXPECT_EQ(rect.calls().size(), k.refresh ? 1u : 0u) << k.flags << " " << k.kind;
  }
}

TEST_F(MenuItemTest, GetTextByKind) {
  constexpr uint32_t kOut = 0x560000;
  constexpr uint32_t kCaption16 = 0x561000, kCaption8 = 0x562000;
  constexpr uint32_t kChoice8 = 0x563000, kChoice16 = 0x564000, kResolved = 0x565000;
  // The caption method fills the outputs as the item's flags say.
  uint32_t give16 = 0, give8 = 0;
  auto& caption = fake(guest_addr::ScreenObject_GetCaption, "Caption").pops(8);
  // Reads give16 and give8 by reference at call time, so each run can choose which caption forms
  // exist without setting up the fake again.
  caption.does([&](GuestContext&, const FakeCall& k) {
    st32(k.args[0], give16);
    st32(k.args[1], give8);
  });
  auto& print = fake(guest_addr::Crt_sprintf, "sprintf");
  auto& widen = fake(guest_addr::WidenString, "Widen");
  auto& wprint = fake(guest_addr::WideFormat_Sprintf, "WideFormat");
  auto& resolve = fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).returns(kResolved);
  auto run = [&](uint32_t g16, uint32_t g8) {
    give16 = g16;
    give8 = g8;
    // Presets both outputs with a marker, which shows that each path writes both of them,
    // including the one it sets to 0.
    put_words(kOut, {0xEEEE, 0xEEEE});
    clear_calls();
    EXPECT_EQ(call_this(OptionItem_GetText, kItem, kOut, kOut + 4), 8);
    return std::vector<uint32_t>{ld32(kOut), ld32(kOut + 4)};
  };
  // A slider: the value as a whole number appended to the 8-bit caption, else to the 16-bit one.
  st32(kItem + 752, 1);
  // 73.8 is shown as 73, cut off rather than rounded.
  stf32(kItem + 764, 73.8f);
  EXPECT_EQ(run(kCaption16, kCaption8),
            (std::vector<uint32_t>{kCaption16, guest_data::OptionItemTextBuffer}));
  EXPECT_EQ(std::vector<uint32_t>(print.calls()[0].args, print.calls()[0].args + 4),
            (std::vector<uint32_t>{guest_data::OptionItemTextBuffer,
                                   guest_data::OptionItemValueFormat, kCaption8, 73}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Caption", "sprintf"}));
  EXPECT_EQ(run(kCaption16, 0), (std::vector<uint32_t>{guest_data::OptionItemWideTextBuffer, 0}));
  // The 16-bit path needs a 16-bit format string, so the 8-bit one is widened into its own buffer
  // before the wide print uses it.
  EXPECT_EQ(widen.calls()[0].args[0], guest_data::OptionItemWideFormatBuffer);
  EXPECT_EQ(widen.calls()[0].args[1], guest_data::OptionItemWideValueFormat);
  EXPECT_EQ(std::vector<uint32_t>(wprint.calls()[0].args, wprint.calls()[0].args + 4),
            (std::vector<uint32_t>{guest_data::OptionItemWideTextBuffer,
                                   guest_data::OptionItemWideFormatBuffer, kCaption16, 73}));
  EXPECT_EQ(run(0, 0), (std::vector<uint32_t>{0, 0}));
  // With no caption in either form there is nothing to append to, so no number is formatted.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Caption"}));
  // An on/off item: a choice text ID resolves the item's own text ID; else its 8-bit text, its
  // 16-bit text, or the caption.
  st32(kItem + 752, 4);
  st32(kItem + 652, 0x28000123);
  // Choice 1 picks the second entry of each pair: 8-bit text at 792, 16-bit text at 800 and text
  // ID at 808. The sources are filled in from weakest to strongest and earlier ones stay set, so
  // each new one must win over those before it.
  st32(kItem + 780, 1);
  put_words(kItem + 788, {0, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF});
  EXPECT_EQ(run(kCaption16, kCaption8), (std::vector<uint32_t>{kCaption16, kCaption8}));
  st32(kItem + 800, kChoice16);
  EXPECT_EQ(run(kCaption16, kCaption8), (std::vector<uint32_t>{kChoice16, 0}));
  st32(kItem + 792, kChoice8);
  EXPECT_EQ(run(kCaption16, kCaption8), (std::vector<uint32_t>{0, kChoice8}));
  st32(kItem + 808, 0x28000777);
  EXPECT_EQ(run(kCaption16, kCaption8), (std::vector<uint32_t>{kResolved, 0}));
  EXPECT_EQ(resolve.calls()[0].ecx, guest_data::TextIdContainer);
  EXPECT_EQ(std::vector<uint32_t>(resolve.calls()[0].args, resolve.calls()[0].args + 3),
            (std::vector<uint32_t>{0x28000123, 0, 0}));
  // Once a text ID settles the text, the caption method is not called.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Resolve"}));
  // Any other kind: the caption.
  st32(kItem + 752, 3);
  EXPECT_EQ(run(kCaption16, kCaption8), (std::vector<uint32_t>{kCaption16, kCaption8}));
}

TEST_F(MenuItemTest, ChoiceListDtorReleasesTheTextsBeforeTheBase) {
  auto& clear = fake(guest_addr::WideStringArray_Clear, "Clear");
  uint32_t vtable_at_base = 0;
  auto& base = fake(guest_addr::ScreenBase_Destruct, "Base");
  // Captures the vtable during the base destructor call. By then it must already be the base
  // class's, so that virtual calls made from there do not reach the derived methods, whose texts
  // are gone.
  base.does([&](GuestContext&, const FakeCall&) { vtable_at_base = ld32(kItem); });
  EXPECT_EQ(call_this(ChoiceListItem_dtor, kItem), 0);
  EXPECT_EQ(clear.calls()[0].ecx, kItem + 772);
  EXPECT_EQ(base.calls()[0].ecx, kItem);
  EXPECT_EQ(vtable_at_base, guest_data::ScreenObjectA_vtable);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Clear", "Base"}));
}

// The string routines stand in with handles that are text addresses; the array's elements are
// the joined handles.
class ChoiceMeasureTest : public MenuItemTest {
 protected:
  static constexpr uint32_t kIds = 0x570000;
  static constexpr uint32_t kElements = 0x571000;
  static constexpr uint32_t kLabel = 0x572000;
  void SetUp() override {
    MenuItemTest::SetUp();
    st32(kItem + 784, kElements);
    // Resets the count at +8 of the array, which is the item's +780. The fake for adding appends
    // at that count, so a rebuild without this would pile new texts on top of old ones.
    fake(guest_addr::WideStringArray_Clear, "Clear").does([](GuestContext& g, const FakeCall&) {
      st32(g.g_ecx + 8, 0);
    });
    fake(guest_addr::IdContainer_Resolve, "Resolve")
        .pops(12)
        .does([](GuestContext& g, const FakeCall& k) {
          // Choice IDs map to handles 16 apart by their low byte: 0x28000011 gives 0x580110. The
          // gaps leave room for the marks that the other fakes add.
          g.g_eax = k.args[0] == 0x28000001 ? kLabel : 0x580000 + (k.args[0] & 0xFF) * 16;
        });
    fake(guest_addr::WideString_AssignWide, "Assign")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) { st32(g.g_ecx, k.args[0]); });
    fake(guest_addr::WideString_AssignCStr, "Assign8")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) { st32(g.g_ecx, k.args[0] | 1); });
    fake(guest_addr::WideString_Length, "Length").does([](GuestContext& g, const FakeCall&) {
      g.set_ax(ld32(g.g_ecx) != 0 ? 3 : 0);
    });
    concat = &fake(guest_addr::WideString_Concat, "Concat");
    // The joined handle is the right-hand handle plus 8, so 0x580110 becomes 0x580118. That lets a
    // test trace a measured text back to its choice.
    concat->does([](GuestContext&, const FakeCall& k) { st32(k.args[0], k.args[2] + 8); });
    fake(guest_addr::WideStringArray_Add, "Add")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) {
          uint32_t n = ld32(g.g_ecx + 8);
          st32(kElements + 4 * n, ld32(k.args[0]));
          st32(g.g_ecx + 8, n + 1);
          g.g_eax = n;
        });
    release = &fake(guest_addr::WideString_Release, "Release");
    release->does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx, 0); });
    fake(guest_addr::WideString_AddRef, "AddRef");
    measure = &fake(guest_addr::ScreenObjectA_MeasureText, "Measure").pops(20);
    measure->does([this](GuestContext&, const FakeCall& k) {
      // The call is already recorded when this body runs, hence the minus one. Row n of sizes
      // answers call n, so a test must supply at least as many rows as there will be measurements.
      const uint32_t n = static_cast<uint32_t>(measure->calls().size()) - 1;
      st32(k.args[0], sizes[n][0]);
      st32(k.args[1], sizes[n][1]);
    });
  }
  FakeGuestFunction *concat = nullptr, *release = nullptr, *measure = nullptr;
  std::vector<std::vector<uint32_t>> sizes;
};

TEST_F(ChoiceMeasureTest, JoinsTheLabelWithEachChoiceAndKeepsTheLargestSize) {
  st8(guest_data::TextIdContainer + 4, 3);
  put_words(kItem + 756, {50, 60, 3, kIds});
  put_words(kIds, {0x28000011, 0x28000012, 0x28000013});
  st32(kItem + 652, 0x28000001);
  // The largest width (120, second choice) and the largest height (70, first choice) come from
  // different texts, so each must be tracked separately. The last width is -1 and would win an
  // unsigned comparison.
  sizes = {{40, 70}, {120, 20}, {0xFFFFFFFF, 10}};
  EXPECT_EQ(call_this(ChoiceListItem_Measure, kItem), 0);
  ASSERT_EQ(concat->calls().size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(concat->calls()[i].args[1], kLabel);  // the label's handle, passed by value
    EXPECT_EQ(concat->calls()[i].args[2], 0x580000 + (0x11 + i) * 16);
    EXPECT_EQ(measure->calls()[i].args[3], 0x580000 + (0x11 + i) * 16 + 8);
    EXPECT_EQ(measure->calls()[i].ecx, kItem);
  }
  EXPECT_EQ(ld32(kItem + 780), 3u);
  EXPECT_EQ(ld32(kItem + 756), 120u);  // a negative width never wins (signed)
  EXPECT_EQ(ld32(kItem + 760), 70u);
  EXPECT_EQ(ld32(kItem + 788), 3u);
  EXPECT_EQ(release->calls().size(), 7u);  // S and T of each choice, then the label
  // The old texts go before anything is built, and the label is released last because every join
  // needs it.
  EXPECT_EQ(call_log().front(), "Clear");
  EXPECT_EQ(call_log().back(), "Release");
}

TEST_F(ChoiceMeasureTest, TheLabelComesFromTheTextIdThe16BitTextOrThe8BitText) {
  constexpr uint32_t kWide = 0x590000, kNarrow = 0x5A0000;
  struct Case {
    // 0x28000000 stands for no text ID. The label then comes from the 16-bit text, and failing
    // that from the 8-bit one; with none of them the join still happens, with an empty handle of
    // 0.
    uint32_t id, wide, narrow, label;
  } cases[] = {
      {0x28000001, 0, 0, kLabel},
      {0x28000000, kWide, kNarrow, kWide},
      {0x28000000, 0, kNarrow, kNarrow | 1},
      {0x28000000, 0, 0, 0},
  };
  for (const Case& k : cases) {
    concat->clear();
    st32(kItem + 652, k.id);
    st32(kItem + 680, k.wide);
    st32(kItem + 676, k.narrow);
    put_words(kItem + 764, {1, kIds});
    st32(kIds, 0x28000011);
    sizes = {{1, 1}};
    // Needed for more than the count: the fake picks its row of sizes by the number of calls so
    // far, and there is just one row here.
    measure->clear();
    call_this(ChoiceListItem_Measure, kItem);
    ASSERT_EQ(concat->calls().size(), 1u);
    EXPECT_EQ(concat->calls()[0].args[1], k.label);
  }
  // No choices: nothing joined, the slot still recorded.
  st32(kItem + 764, 0);
  st8(guest_data::TextIdContainer + 4, 5);
  concat->clear();
  call_this(ChoiceListItem_Measure, kItem);
  EXPECT_TRUE(concat->calls().empty());
  EXPECT_EQ(ld32(kItem + 788), 5u);
}

TEST_F(MenuItemTest, SplitBarDrawsTwoPartsAtTheSplit) {
  constexpr uint32_t kScreen = 0x5B0000, kRect = 0x5B8000, kEntry = 0x5C0000;
  put_object(kScreen, kVtable);
  auto& find = fake(guest_addr::CommonPackage_FindEntry28, "Find").returns(kEntry);
  auto& bind = fake(kSlots + 16 * 39, "Bind").pops(12);
  std::vector<std::vector<uint32_t>> parts;
  auto& draw = fake(kSlots + 16 * 43, "Draw").pops(4);
  draw.does([&](GuestContext&, const FakeCall& k) {
    // Reads the record while the draw call is running, since its contents need only be valid for
    // that call.
    uint32_t r = k.args[0];
    parts.push_back({ld32(r), ld16(r + 4), ld16(r + 6), ld16(r + 8), ld16(r + 10)});
    EXPECT_EQ(floats_at(r + 12, 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
  });
  // The split is the width times the fraction, cut to a whole number: 200 * 0.333 = 66.6 gives 66.
  // The second part then starts at 10 + 66 = 76 and is 200 - 66 = 134 wide, so the parts meet
  // without a gap. At fractions 0 and 1 the empty part is still drawn, with width 0.
  struct Case {
    float fraction;
    uint32_t split;
  } cases[] = {{0.25f, 50}, {0.333f, 66}, {0.0f, 0}, {1.0f, 200}};
  // The rectangle holds x, y, width and height as 32-bit words, while the record passed to the
  // draw method stores them as 16-bit values.
  put_words(kRect, {10, 20, 200, 16});
  for (const Case& k : cases) {
    parts.clear();
    EXPECT_EQ(call_std(DrawSplitBar, kScreen, kRect, k.fraction, 0xAAu, 0xBBu), 0);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], (std::vector<uint32_t>{0xAA, 10, 20, k.split, 16}));
    EXPECT_EQ(parts[1], (std::vector<uint32_t>{0xBB, 10 + k.split, 20, 200 - k.split, 16}));
  }
  EXPECT_EQ(find.calls()[0].args[0], 0x0600001Du);
  EXPECT_EQ(std::vector<uint32_t>(bind.calls()[0].args, bind.calls()[0].args + 3),
            (std::vector<uint32_t>{kEntry, 0, 0}));
  EXPECT_EQ(bind.calls()[0].ecx, kScreen);
}

}  // namespace menu_item_test
