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

namespace menu_item_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kSlots = 0x511000;
constexpr uint32_t kPads = 0x520000;

float bits_float(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

class MenuItemTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t n = 0; n < 50; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
    put_object(kItem, kVtable);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 2);
  }
  void pad(uint8_t held, uint8_t repeat) {
    st8(kPads + 4 + 8, held);
    st8(kPads + 68 + 8, repeat);
  }
};

TEST_F(MenuItemTest, UnlinkKeepsTheListConsistent) {
  constexpr uint32_t kList = 0x530000;
  constexpr uint32_t a = 0x531000, b = 0x532000, d = 0x533000;
  auto link = [&]() {
    put_words(kList, {a, d, 3});
    put_words(a, {b, 0, kList});
    put_words(b, {d, a, kList});
    put_words(d, {0, b, kList});
  };
  // middle, first, last
  link();
  EXPECT_EQ(call_this(CountedList_Unlink, b), 0);
  EXPECT_EQ(ld32(a), d);
  EXPECT_EQ(ld32(d + 4), a);
  EXPECT_EQ(ld32(kList + 8), 2u);
  link();
  call_this(CountedList_Unlink, a);
  EXPECT_EQ(ld32(kList), b);
  EXPECT_EQ(ld32(b + 4), 0u);
  link();
  call_this(CountedList_Unlink, d);
  EXPECT_EQ(ld32(kList + 4), b);
  EXPECT_EQ(ld32(b), 0u);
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
  EXPECT_EQ(ld32(b + 4), d);
  EXPECT_EQ(ld32(d), b);
}

TEST_F(MenuItemTest, ReleaseUnlinksThenReleasesTheResource) {
  constexpr uint32_t kList = 0x530000;
  put_words(kList, {kItem + 728, kItem + 728, 1});
  put_words(kItem + 728, {0, 0, kList, kItem});
  auto& rel = fake(guest_addr::ScreenObject_ReleaseResource, "Release").returns(0x21);
  EXPECT_EQ(call_this(ListItemScreen_Release, kItem), 0);
  EXPECT_EQ(c.g_eax, 0x21u);
  EXPECT_EQ(rel.calls()[0].ecx, kItem);
  EXPECT_EQ(ld32(kList + 8), 0u);
  EXPECT_EQ(ld32(kItem + 736), 0u);
}

TEST_F(MenuItemTest, BuildSkipsADisabledItem) {
  auto& draw = fake(guest_addr::ScreenObjectA_Draw, "Draw").pops(4).returns(5);
  for (uint32_t flags : {0u, 1u, 2u, 3u}) {
    st32(kItem + 748, flags);
    EXPECT_EQ(call_this(ListItemScreen_Build, kItem, 0x77u), 4);
    EXPECT_EQ(c.g_eax, (flags & 2) ? 0u : 5u);
  }
  ASSERT_EQ(draw.calls().size(), 2u);
  EXPECT_EQ(draw.calls()[0].args[0], 0x77u);
}

TEST_F(MenuItemTest, OptionItemCtorWritesTheFieldTable) {
  fake(guest_addr::ScreenObjectA_ctor, "ACtor");
  fake(guest_addr::ScreenObject_InitModelBlock, "InitFields");
  for (uint32_t off = 728; off < 816; off += 4) st32(kItem + off, 0xEEEEEEEEu);
  EXPECT_EQ(call_this(OptionItem_ctor, kItem), 0);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ACtor", "InitFields"}));
  EXPECT_EQ(ld32(kItem), guest_data::OptionItem_vtable);
  EXPECT_EQ((std::vector<uint32_t>{ld32(kItem + 728), ld32(kItem + 732), ld32(kItem + 736),
                                   ld32(kItem + 740), ld32(kItem + 744), ld32(kItem + 748)}),
            (std::vector<uint32_t>{0, 0, 0, kItem, 0, 0}));
  EXPECT_EQ(ld32(kItem + 752), 0u);
  EXPECT_EQ(floats_at(kItem + 756, 6),
            (std::vector<float>{0.0f, 100.0f, 50.0f, 1.0f, bits_float(0x3B449BA6u), 0.0f}));
  for (uint32_t off : {780u, 784u, 788u, 792u, 796u, 800u, 812u}) {
    EXPECT_EQ(ld32(kItem + off), 0u) << off;
  }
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
  EXPECT_EQ((std::vector<uint32_t>{ld32(kItem + 752), ld32(kItem + 756), ld32(kItem + 760),
                                   ld32(kItem + 764), ld32(kItem + 768), ld32(kItem + 788)}),
            (std::vector<uint32_t>{0xFFFFFFFFu, 0, 0, 0, 0, 0xFFFFFFFFu}));
}

TEST_F(MenuItemTest, ChangedCallsTheCallbackAndKeepsTheBaseResult) {
  constexpr uint32_t kCallback = 0x540000;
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
  st32(guest_data::OptionsVolume, static_cast<uint32_t>(-7));
  stf32(guest_data::OptionsFloatSlider, 0.625f);
  struct Case {
    int32_t id;
    uint32_t kind;
    float value;
    uint32_t choice;
  };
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
  const Case cases[] = {
      {1, 1002, 0, 0, 0, false, false},   {3, 1002, 0, 0, 1, false, false},
      {4, 1002, 0, 1, 1, true, false},    {4, 1002, 1, 0, 1, false, false},
      {4, 1002, 5, 0, 1, false, false},   {4, 1003, 0, 1, 1, false, false},
      {0, 1002, 0, 0, 0x71, false, true}, {2, 1002, 0, 0, 0x71, false, true},
  };
  for (const Case& k : cases) {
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
  pad(0x88, 0x88);
  EXPECT_EQ(call_this(OptionItem_Update, kItem), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(value(), 50.0f);
  EXPECT_TRUE(input->calls().empty());
}

TEST_F(OptionItemUpdateTest, SliderAcceleratesUpToTheLimitAndStaysInRange) {
  const float accel = bits_float(0x3B449BA6u);
  pad(0x08, 0);
  float v = 50.0f, s = 0.0f;
  for (int frame = 0; frame < 400; ++frame) {
    call_this(OptionItem_Update, kItem);
    s = s + accel;
    if (s > 1.0f) s = 1.0f;
    v = v + s;
    if (v > 100.0f) v = 100.0f;
    ASSERT_EQ(speed(), s) << frame;
    ASSERT_EQ(value(), v) << frame;
  }
  EXPECT_EQ(speed(), 1.0f);
  EXPECT_EQ(value(), 100.0f);
  EXPECT_EQ(ld32(kItem + 784), 400u);
  // a reversal first zeroes the speed
  pad(0x04, 0);
  call_this(OptionItem_Update, kItem);
  EXPECT_EQ(speed(), -accel);
  EXPECT_EQ(value(), 100.0f - accel);
  // held down to the floor
  stf32(kItem + 764, 0.5f);
  stf32(kItem + 776, -0.9f);
  call_this(OptionItem_Update, kItem);
  EXPECT_EQ(value(), 0.0f);
  // released: speed and hold count zeroed, the base input handling runs
  pad(0, 0x88);
  EXPECT_EQ(call_this(OptionItem_Update, kItem), 0);
  EXPECT_EQ(c.g_eax, 0x33u);
  EXPECT_EQ(speed(), 0.0f);
  EXPECT_EQ(ld32(kItem + 784), 0u);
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
  for (const Case& k :
       {Case{0x08, 0x08, 51.0f + accel, accel}, Case{0x04, 0x04, 49.0f - accel, -accel},
        Case{0x80, 0x44, 49.0f + accel, accel}}) {
    stf32(kItem + 764, 50.0f);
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
    EXPECT_EQ(value(), 50.0f);
  }
}

TEST_F(MenuItemTest, ChoiceListRemeasuresOnlyWhenTheTextSlotChanged) {
  st8(guest_data::TextIdContainer + 4, 2);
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
    EXPECT_EQ(measure.calls().size(), slot == 2 ? 0u : 2u);
    if (slot == 2) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Current", "Clear"}));
    }
  }
}

}  // namespace menu_item_test
