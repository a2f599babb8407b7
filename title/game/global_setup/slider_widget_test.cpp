/*
 * Runs the routines of the choice item, the slider and the volume slider on a widget laid out at
 * kWidget, then checks the memory, registers and calls they leave. The widget's table points at
 * made-up addresses, so a test replaces a virtual method by faking slot(n), while direct callees
 * are faked by their guest address. Offsets are plain numbers, so a moved layout constant shows up
 * as a failure: +752 holds the choice's index or the slider's value, +756 the slider's step count.
 * What call_this returns is the count of argument bytes the routine removes.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_screen_objects_2.h"

namespace slider_widget_test {

constexpr uint32_t kWidget = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kSlots = 0x511000;
constexpr uint32_t kPads = 0x520000;

// Entries lie 16 bytes apart so that each has its own address to fake; slot(46) is 0x5112E0.
uint32_t slot(uint32_t n) { return kSlots + 16 * n; }

class SliderWidgetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The table covers slots 0 to 49; a test for a higher slot needs a larger bound here.
    for (uint32_t n = 0; n < 50; ++n) st32(kVtable + 4 * n, slot(n));
    put_object(kWidget, kVtable);
    // The slider reads its step and both limits from guest memory, so they must be filled in
    // before an update runs.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    st32(guest_data::TitlePadManagerPointer, kPads);
    // With pad 1 active, the held buttons are read from the second word of the array at kPads + 4,
    // which is kPads + 8.
    st8(guest_data::ActivePadIndex, 1);
  }
};

TEST_F(SliderWidgetTest, ChoiceNextAndPreviousWrapAround) {
  // Slot 46 is the choose method for a choice item, but the initial-value method for a slider.
  auto& choose = fake(slot(46), "Choose").pops(4).returns(0x5C);
  st32(kWidget + 780, 3);
  struct Case {
    void (*fn)();
    int32_t from;
    int32_t to;
  };
  // With three texts, next from 2 gives 3 and wraps to 0, and an index already out of range (5)
  // also lands on 0. Previous from 0 starts from the count instead, so it gives 3 - 1 = 2.
  for (const Case& k : {Case{ChoiceListItem_Next, 0, 1}, Case{ChoiceListItem_Next, 2, 0},
                        Case{ChoiceListItem_Next, 5, 0}, Case{ChoiceListItem_Previous, 2, 1},
                        Case{ChoiceListItem_Previous, 0, 2}}) {
    st32(kWidget + 752, static_cast<uint32_t>(k.from));
    EXPECT_EQ(call_this(k.fn, kWidget), 0);
    // The stepping routines set no result of their own, so the choose method's EAX comes through.
    EXPECT_EQ(c.g_eax, 0x5Cu);
    EXPECT_EQ(lds32(kWidget + 752), k.to);
    EXPECT_EQ(choose.calls().back().args[0], static_cast<uint32_t>(k.to));
  }
}

TEST_F(SliderWidgetTest, ConfirmNeedsAnOwner) {
  for (uint32_t owner : {0u, 0x530000u}) {
    fake(guest_addr::MenuItem_GetOwner, "Owner").returns(owner);
    // The method returns 0x77 so that the check for 1 proves the routine sets its own result and
    // does not pass this one on.
    auto& confirm = fake(slot(48), "Confirm").returns(0x77);
    EXPECT_EQ(call_this(ChoiceListItem_Confirm, kWidget), 0);
    EXPECT_EQ(c.g_eax, owner ? 1u : 0u);
    EXPECT_EQ(confirm.calls().size(), owner ? 1u : 0u);
  }
}

TEST_F(SliderWidgetTest, CurrentTextRebuildsForANewLanguageAndFallsBackToEmpty) {
  constexpr uint32_t kTexts = 0x540000, kOut = 0x550000;
  // The second text pointer is 0, which stands for a missing text inside the count of two.
  put_words(kTexts, {0x560000, 0});
  st32(kWidget + 780, 2);
  st32(kWidget + 784, kTexts);
  st8(guest_data::TextIdContainer + 4, 1);
  struct Case {
    uint32_t stamp;
    int32_t current;
    uint32_t text;
    bool measured;
    uint32_t eax;
  };
  // In order: a matching stamp, a stamp of 0 against language 1 that forces a measure, a null
  // entry replaced by the empty text, and index 2, which is past the last text and gives zeros.
  const Case cases[] = {
      {1, 0, 0x560000, false, kOut + 4},
      {0, 0, 0x560000, true, kOut + 4},
      {1, 1, guest_data::TextEmpty, false, kOut + 4},
      {1, 2, 0, false, 0},
  };
  for (const Case& k : cases) {
    // Registering the fake again in each round starts its call list afresh, so the count below is
    // for one case.
    auto& measure = fake(guest_addr::ChoiceListItem_Measure, "Measure");
    st32(kWidget + 788, k.stamp);
    st32(kWidget + 752, static_cast<uint32_t>(k.current));
    // Both outputs start as 9, so a zero found afterwards was written by the routine.
    put_words(kOut, {9, 9});
    EXPECT_EQ(call_this(ChoiceListItem_GetCurrentText, kWidget, kOut, kOut + 4), 8);
    EXPECT_EQ(ld32(kOut), k.text);
    EXPECT_EQ(ld32(kOut + 4), 0u);
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(measure.calls().size(), k.measured ? 1u : 0u);
  }
}

TEST_F(SliderWidgetTest, ActivateTakesTheInitialValue) {
  fake(guest_addr::ClearField112, "Clear").returns(1);
  // The initial value comes back on the x87 stack; 37.5 is exact as a float, so the later
  // comparison can be exact.
  fake(slot(46), "Initial").returns_st0(37.5);
  st32(kWidget + 756, 4);
  EXPECT_EQ(call_this(SliderWidget_Activate, kWidget), 0);
  // This 1 is ClearField112's result, which must be saved before the initial-value call and put
  // back after it.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kWidget + 348), 3u);
  EXPECT_EQ(ldf32(kWidget + 752), 37.5f);
  EXPECT_EQ(ld32(kWidget + 756), 0u);
}

TEST_F(SliderWidgetTest, UpdateStepsClampsAppliesAndCounts) {
  struct Case {
    uint32_t buttons;
    float from;
    float to;
  };
  // Bits 0x08 and 0x80 mean up and are tested first, so 0x0C and 0x84 both raise the value despite
  // the 0x04 in them. The clamps show in 99.5 + 1 = 100.5, cut to 100, and 0.5 - 1 = -0.5, raised
  // to 0.
  for (const Case& k :
       {Case{0x08, 50.0f, 51.0f}, Case{0x04, 50.0f, 49.0f}, Case{0x0C, 99.5f, 100.0f},
        Case{0x04, 0.5f, 0.0f}, Case{0x84, 10.0f, 11.0f}}) {
    clear_calls();
    fake(guest_addr::Input_IsActivePadPresent, "Present").returns(1);
    auto& apply = fake(slot(47), "Apply").pops(4);
    fake(slot(43), "AfterStep");
    st32(kPads + 4 + 4, k.buttons);
    stf32(kWidget + 752, k.from);
    st32(kWidget + 756, 6);
    EXPECT_EQ(call_this(SliderWidget_Update, kWidget), 0);
    EXPECT_EQ(ldf32(kWidget + 752), k.to) << k.buttons << " " << k.from;
    // The apply method must get the value after clamping, not the raw sum.
    EXPECT_EQ(apply.calls()[0].arg_f32(0), k.to);
    EXPECT_EQ(ld32(kWidget + 756), 7u);
    // The after-step method is reached by a jump at the end, so it comes last, and the menu's
    // navigation is not entered.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Present", "Apply", "AfterStep"}));
  }
}

TEST_F(SliderWidgetTest, UpdateWithoutADirectionResetsTheCountAndNavigates) {
  constexpr uint32_t kOwner = 0x570000;
  // The owner-less round comes second and expects no navigation: the routine then simply returns.
  for (uint32_t owner : {kOwner, 0u}) {
    fake(guest_addr::Input_IsActivePadPresent, "Present").returns(1);
    fake(guest_addr::MenuItem_GetOwner, "Owner").returns(owner);
    auto& nav = fake(guest_addr::MenuScreen_Navigate, "Navigate").returns(0x12);
    st32(kPads + 4 + 4, 0x80);  // an increase bit without a direction bit
    stf32(kWidget + 752, 50.0f);
    st32(kWidget + 756, 6);
    EXPECT_EQ(call_this(SliderWidget_Update, kWidget), 0);
    EXPECT_EQ(ld32(kWidget + 756), 0u);
    EXPECT_EQ(ldf32(kWidget + 752), 50.0f);
    ASSERT_EQ(nav.calls().size(), owner ? 1u : 0u);
    if (owner) {
      // Navigation runs on the owning menu, so ECX must have changed from the widget to the owner.
      EXPECT_EQ(nav.calls()[0].ecx, kOwner);
    }
  }
}

TEST_F(SliderWidgetTest, ReleaseAppliesTheValueAndUnlinks) {
  constexpr uint32_t kList = 0x580000, kPrev = 0x590000;
  auto& apply = fake(slot(47), "Apply").pops(4);
  auto& release = fake(guest_addr::ScreenObject_ReleaseResource, "Release");
  // A list is first, last, count; a node is next, previous, list. The widget's node at +728 is the
  // tail of two, so unlinking must move the list's last pointer back to kPrev, clear kPrev's next
  // pointer and lower the count from 2 to 1.
  put_words(kList, {kPrev, kWidget + 728, 2});
  put_words(kPrev, {kWidget + 728, 0, kList});
  put_words(kWidget + 728, {0, kPrev, kList});
  stf32(kWidget + 752, 42.0f);
  EXPECT_EQ(call_this(SliderWidget_Release, kWidget), 0);
  EXPECT_EQ(apply.calls()[0].arg_f32(0), 42.0f);
  EXPECT_EQ(release.calls()[0].ecx, kWidget);
  EXPECT_EQ(ld32(kList + 4), kPrev);
  EXPECT_EQ(ld32(kList + 8), 1u);
  EXPECT_EQ(ld32(kPrev), 0u);
  for (uint32_t w = 0; w < 3; ++w) EXPECT_EQ(ld32(kWidget + 728 + 4 * w), 0u);
}

TEST_F(SliderWidgetTest, VolumePreviewPlaysAtTheStoredVolumeAndStopsOnRelease) {
  // This is the same word the routines reach as OptionsBlock plus its volume offset.
  st32(guest_data::OptionsVolume, 64);
  auto& start = fake(guest_addr::SoundList_TryStart, "Start").pops(4).returns(1);
  auto& value = fake(guest_addr::SoundList_SetValueAll, "SetValue").pops(4);
  EXPECT_EQ(call_this(VolumeSlider_StartPreview, kWidget), 0);
  EXPECT_EQ(start.calls()[0].ecx, kWidget + 760);
  EXPECT_EQ(start.calls()[0].args[0], 0x1AF0069Cu);
  EXPECT_EQ(value.calls()[0].ecx, kWidget + 760);
  EXPECT_EQ(value.calls()[0].args[0], 64u);
  EXPECT_EQ(call_this(VolumeSlider_ApplyVolume, kWidget), 0);
  EXPECT_EQ(value.calls()[1].args[0], 64u);

  auto& stop = fake(guest_addr::Sound_StopList, "Stop");
  EXPECT_EQ(call_this(VolumeSlider_StopPreview, kWidget), 0);
  EXPECT_EQ(stop.calls()[0].ecx, kWidget + 760);

  // Clearing drops the recorded calls but keeps the fakes, so Stop still answers below and the log
  // holds the release alone.
  clear_calls();
  fake(slot(47), "Apply").pops(4);
  fake(guest_addr::ScreenObject_ReleaseResource, "Release");
  EXPECT_EQ(call_this(VolumeSlider_Release, kWidget), 0);
  // The preview is stopped before the slider's own release applies the value and frees the
  // resource.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stop", "Apply", "Release"}));
}

TEST_F(SliderWidgetTest, VolumeDtorStopsItsSoundsAndFreesOnFlag) {
  auto& stop = fake(guest_addr::SoundList_Stop, "ListStop").pops(4);
  fake(guest_addr::ScreenBase_Destruct, "Destruct");
  // The head of the exception chain is noted here because the destructor links a frame into it and
  // must restore it.
  uint32_t fs = ld32(c.g_fs_base);
  expect_deleting_dtor(
      VolumeSlider_DeletingDtor, guest_addr::MemFree,
      [&] {
        // The table pointer is put back when the object is made, as the destructor overwrites it
        // with the base class's.
        put_object(kWidget, kVtable);
        return kWidget;
      },
      [&](uint32_t, uint32_t) {
        EXPECT_EQ(ld32(c.g_fs_base), fs);
        EXPECT_EQ(stop.calls()[0].ecx, kWidget + 760);
        EXPECT_EQ(stop.calls()[0].args[0], 0u);
        EXPECT_EQ(ld32(kWidget), guest_data::ScreenObjectA_vtable);
      });
}

TEST_F(SliderWidgetTest, ChoiceDeletingDtor) {
  fake(guest_addr::ChoiceListItem_dtor, "Dtor");
  expect_deleting_dtor(ChoiceListItem_DeletingDtor, guest_addr::MemFree, kWidget,
                       [&](uint32_t, uint32_t) {
                         ASSERT_FALSE(call_log().empty());
                         EXPECT_EQ(call_log()[0], "Dtor");
                       });
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Dtor"}));  // flags 0xFFFFFFFE: no free
}

TEST_F(SliderWidgetTest, DrawTextAndAdvanceMovesThePenDownALine) {
  constexpr uint32_t kY = 0x530000;
  st32(kY, 100);
  // The content routine is a method of the object this routine is given in ECX; it removes its
  // three words itself, and this routine leaves its own to the caller.
  auto& text = fake(guest_addr::ScreenObjectA_GetContentSize, "Text");
  // ECX is set by hand since the routine hands it on unchanged to the content routine.
  c.g_ecx = kWidget;
  uint32_t esp0 = c.g_esp;
  // A result of 0 means the three argument words stay on the stack for the caller to remove.
  EXPECT_EQ(call_std(DrawTextAndAdvance, 0x11u, kY, 0x33u), 0);
  EXPECT_EQ(c.g_esp, esp0);
  ASSERT_EQ(text.calls().size(), 1u);
  EXPECT_EQ(text.calls()[0].ecx, kWidget);
  EXPECT_EQ(text.calls()[0].ret, guest_addr::DrawTextAndAdvance + 1);
  EXPECT_EQ(std::vector<uint32_t>(text.calls()[0].args, text.calls()[0].args + 3),
            (std::vector<uint32_t>{0x11, kY, 0x33}));
  EXPECT_EQ(ld32(kY), 124u);
}

TEST_F(SliderWidgetTest, DrawBuildsUnlessDisabledAndDrawsTheValueAsABar) {
  constexpr uint32_t kCtx = 0x540000;
  stf32(guest_data::FloatHundredth, 0.01f);
  auto& build = fake(guest_addr::ScreenObjectA_Draw, "Build").pops(4).returns(0x77);
  fake(guest_addr::ScreenObject_GetRect, "GetRect")
      .pops(4)
      .does([](GuestContext&, const FakeCall& k) {
        st32(k.args[0] + 0, 100);
        st32(k.args[0] + 4, 50);
        st32(k.args[0] + 8, 300);
        st32(k.args[0] + 12, 80);
      });
  std::vector<uint32_t> box;
  float width = 0;
  auto& bar = fake(guest_addr::DrawSplitBar, "Bar");
  bar.does([&](GuestContext&, const FakeCall& k) {
    // The box is a local of the draw routine, so its words are copied while the call is still
    // running.
    box = {ld32(k.args[1]), ld32(k.args[1] + 4), ld32(k.args[1] + 8), ld32(k.args[1] + 12)};
    std::memcpy(&width, &k.args[2], 4);
  });
  stf32(kWidget + 752, 40.0f);
  // Flag 2 disables the item: the build is skipped and the result is 0, yet the bar is still
  // drawn.
  for (uint32_t flags : {0u, 2u}) {
    build.clear();
    st32(kWidget + 748, flags);
    EXPECT_EQ(call_this(SliderWidget_Draw, kWidget, kCtx), 4);
    EXPECT_EQ(c.g_eax, flags == 0 ? 0x77u : 0u);
    EXPECT_EQ(build.calls().size(), flags == 0 ? 1u : 0u);
    // From the rectangle 100, 50, 300, 80 the bar is inset to 100 + 6, 50 + 30, 300 - 12 and 80 -
    // 36.
    EXPECT_EQ(box, (std::vector<uint32_t>{106, 80, 288, 44}));
    // The expected width is computed in double from the float 0.01f, as the routine does; a plain
    // 0.4f could differ in the last bit.
    EXPECT_EQ(width, static_cast<float>(40.0 * static_cast<double>(0.01f)));
    const FakeCall& k = bar.calls().back();
    EXPECT_EQ(k.args[0], kCtx);
    EXPECT_EQ(k.args[3], 0xFFFF00FFu);
    EXPECT_EQ(k.args[4], 0xFF00FFFFu);
  }
}

}  // namespace slider_widget_test
