/*
 * Checks the options screen's widgets in two groups. The first calls getters, setters and
 * descriptor queries on a bare address and looks at the option words, pad bytes and sound calls
 * they leave behind. The second runs the create functions on a fake heap with the base
 * constructors faked, so the asserts see what each create function adds itself. Both helpers,
 * call_this and call_std, return the argument bytes the callee popped, so a one-argument setter
 * gives 4 and a getter 0; results are read from c.g_eax or the FPU stack.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace option_widgets_test {

// No object is built at this address; a test writes the fields its callee reads, such as the
// repeat count at +756.
constexpr uint32_t kWidget = 0x500000;
constexpr uint32_t kPads = 0x520000;

class OptionWidgetsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The vibration option reaches its byte through the pad manager pointer and the active pad
    // index, so both must be set before it is called. Index 3 rather than 0 makes a setter that
    // ignored the index hit a different byte.
    st32(guest_data::PadManagerObject, kPads);
    st8(guest_data::ActivePadIndex, 3);
  }
};

TEST_F(OptionWidgetsTest, DescriptorQueriesAnswerConsecutiveDescriptors) {
  // The order here is the order of the 16-byte descriptors in guest memory, counted from the sound
  // setting's. SliderWidget is entry 7, so its query must answer the base plus 112. A query moved
  // in this list fails even when it is correct.
  void (*const queries[])() = {
      SoundSettingOption_GetDescriptor, Toggle24Option_GetDescriptor,
      VibrationOption_GetDescriptor,    Toggle12Option_GetDescriptor,
      Toggle16Option_GetDescriptor,     Toggle20Option_GetDescriptor,
      TwoChoiceWidget_GetDescriptor,    SliderWidget_GetDescriptor,
      FloatSliderOption_GetDescriptor,  VolumeOption_GetDescriptor,
  };
  uint32_t k = 0;
  for (auto query : queries) {
    EXPECT_EQ(call_this(query, kWidget), 0);
    EXPECT_EQ(c.g_eax, guest_data::SoundSettingOption_ClassDescriptor + 16 * k) << k;
    ++k;
  }
}

TEST_F(OptionWidgetsTest, TogglesReportAnyNonZeroAsOneAndStoreWhatTheyGet) {
  struct Toggle {
    void (*get)();
    void (*set)();
    uint32_t offset;
  };
  const Toggle toggles[] = {
      {Toggle12Option_Get, Toggle12Option_Set, 12},
      {Toggle16Option_Get, Toggle16Option_Set, 16},
      {Toggle20Option_Get, Toggle20Option_Set, 20},
      {Toggle24Option_Get, Toggle24Option_Set, 24},
  };
  for (const Toggle& t : toggles) {
    // 7 and 0x80000000 tell a real non-zero test from one that looks at the low bit or at a signed
    // value above zero.
    for (uint32_t value : {0u, 1u, 7u, 0x80000000u}) {
      // All nine words of the block are refilled for each value, so a write to a neighbouring
      // option shows up below.
      for (uint32_t off = 0; off < 36; off += 4) st32(guest_data::OptionsBlock + off, 0x5A5A);
      EXPECT_EQ(call_this(t.set, kWidget, value), 4);
      EXPECT_EQ(ld32(guest_data::OptionsBlock + t.offset), value);
      for (uint32_t off = 0; off < 36; off += 4) {
        if (off != t.offset) {
          EXPECT_EQ(ld32(guest_data::OptionsBlock + off), 0x5A5Au);
        }
      }
      EXPECT_EQ(call_this(t.get, kWidget), 0);
      // The setter keeps the raw word and the getter does the folding: 7 is stored as 7 but read
      // back as 1.
      EXPECT_EQ(c.g_eax, value != 0 ? 1u : 0u);
    }
  }
}

TEST_F(OptionWidgetsTest, SoundSettingMapsChoicesToTheTableValues) {
  // The values are unsorted and differ from their indices, so a choice passed on without the table
  // lookup would fail: choice 1 must post 9.
  put_words(guest_data::SoundSettingValues, {5, 9, 2});
  auto& post = fake(guest_addr::Sound_PostCmd31, "Post");
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(call_this(SoundSettingOption_SetChoice, kWidget, i), 4);
    EXPECT_EQ(post.calls()[i].args[0], (std::vector<uint32_t>{5, 9, 2})[i]);
  }
  struct Case {
    uint32_t held;
    uint32_t index;
  };
  // The getter searches the table backwards from value to index. 7 is in no entry, so the answer
  // is 0xFFFFFFFF, that is -1, and no choice.
  for (const Case& k : {Case{5, 0}, Case{9, 1}, Case{2, 2}, Case{7, 0xFFFFFFFFu}}) {
    fake(guest_addr::Sound_GetCmd31Value, "Current").returns(k.held);
    EXPECT_EQ(call_this(SoundSettingOption_GetChoice, kWidget), 0);
    EXPECT_EQ(c.g_eax, k.index) << k.held;
  }
}

TEST_F(OptionWidgetsTest, VibrationStopsRumbleOnlyWhenSwitchedOff) {
  // One byte per pad from +2924 on; the 3 is the active pad index from SetUp, and the byte before
  // it belongs to pad 2.
  constexpr uint32_t kByte = kPads + 2924 + 3;
  struct Case {
    uint32_t value;
    uint8_t stored;
    bool stops;
  };
  // The choice runs opposite to the stored byte: choice 0 stores 1, a non-zero choice stores 0 and
  // stops the rumble. The getter inverts again, so choice 4 stores 0 and reads back as 1.
  for (const Case& k : {Case{0, 1, false}, Case{1, 0, true}, Case{4, 0, true}}) {
    clear_calls();
    auto& stop = fake(guest_addr::PadManager_StopRumble, "Stop").pops(4);
    // 9 is neither of the values the setter stores, so both a missing write and a write to the
    // neighbour are noticed.
    st8(kByte, 9);
    st8(kByte - 1, 9);
    EXPECT_EQ(call_this(VibrationOption_Set, kWidget, k.value), 4);
    EXPECT_EQ(ld8(kByte), k.stored);
    EXPECT_EQ(ld8(kByte - 1), 9u);
    ASSERT_EQ(stop.calls().size(), k.stops ? 1u : 0u);
    if (k.stops) {
      EXPECT_EQ(stop.calls()[0].ecx, kPads);
      EXPECT_EQ(stop.calls()[0].args[0], 3u);
    }
    EXPECT_EQ(call_this(VibrationOption_Get, kWidget), 0);
    EXPECT_EQ(c.g_eax, k.stored == 0 ? 1u : 0u);
  }
}

TEST_F(OptionWidgetsTest, FloatSliderTicksOnEveryEighthStep) {
  auto& sound = fake(guest_addr::Sound_Start, "Sound");
  // A tick sounds when the low three bits of the repeat count are zero: at 0, 8 and 16 here, but
  // not at 17. The value itself is stored on each call, with or without sound.
  for (uint32_t repeat = 0; repeat <= 17; ++repeat) {
    size_t before = sound.calls().size();
    st32(kWidget + 756, repeat);
    // Quarters are exact in binary, so the values can be compared for equality; the last one, 17 *
    // 0.25, is the 4.25 read back after the loop.
    float v = 0.25f * static_cast<float>(repeat);
    EXPECT_EQ(call_this(FloatSliderOption_Set, kWidget, v), 4);
    EXPECT_EQ(ldf32(guest_data::OptionsFloatSlider), v);
    EXPECT_EQ(sound.calls().size() - before, repeat % 8 == 0 ? 1u : 0u) << repeat;
  }
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AF0069Du);
  EXPECT_EQ(call_this(FloatSliderOption_Get, kWidget), 0);
  EXPECT_EQ(c.fpop(), 4.25);
}

TEST_F(OptionWidgetsTest, VolumeConvertsByTruncation) {
  struct Case {
    float value;
    int32_t stored;
  };
  // Conversion drops the fraction towards zero, so -3.7 gives -3 where rounding down would give
  // -4. The stored integer is what the getter returns, so 7.9 comes back as 7.0.
  for (const Case& k : {Case{7.9f, 7}, Case{-0.5f, 0}, Case{100.0f, 100}, Case{-3.7f, -3}}) {
    EXPECT_EQ(call_this(VolumeOption_Set, kWidget, k.value), 4);
    EXPECT_EQ(lds32(guest_data::OptionsVolume), k.stored) << k.value;
    EXPECT_EQ(call_this(VolumeOption_Get, kWidget), 0);
    EXPECT_EQ(c.fpop(), static_cast<double>(k.stored));
  }
}

class OptionCreateTest : public FakeTitleHeapTest {};

TEST_F(OptionCreateTest, ChoiceWidgetsGetTheirClassCountAndTable) {
  struct Case {
    void (*create)();
    uint32_t vtable;
    uint32_t count;
    uint32_t table;
  };
  const Case cases[] = {
      {Toggle24Option_CreateWidget, guest_data::Toggle24Option_vtable, 2,
       guest_data::Toggle24ChoiceTexts},
      {VibrationOption_CreateWidget, guest_data::VibrationOption_vtable, 2,
       guest_data::VibrationChoiceTexts},
      {Toggle12Option_CreateWidget, guest_data::Toggle12Option_vtable, 2,
       guest_data::Toggle12ChoiceTexts},
      {Toggle16Option_CreateWidget, guest_data::Toggle16Option_vtable, 2,
       guest_data::Toggle16ChoiceTexts},
      {Toggle20Option_CreateWidget, guest_data::Toggle20Option_vtable, 2,
       guest_data::Toggle20ChoiceTexts},
      {TwoChoiceWidget_Create, guest_data::TwoChoiceWidget_vtable, 2,
       guest_data::TwoChoiceWidgetChoiceTexts},
      {SoundSettingOption_CreateWidget, guest_data::SoundSettingOption_vtable, 3,
       guest_data::SoundSettingChoiceTexts},
  };
  for (const Case& k : cases) {
    // The fake writes nothing to the object, so the vtable, count and table found below come from
    // the create function. It returns this in EAX, as a constructor does, for a caller that passes
    // EAX on.
    auto& ctor =
        fake(guest_addr::ChoiceListItem_ctor, "Ctor").does([](GuestContext& g, const FakeCall&) {
          g.g_eax = g.g_ecx;
        });
    // The word at the FS base heads the exception handler chain. It must be the same afterwards,
    // or a handler frame linked during creation would stay in the chain after its stack is gone.
    uint32_t fs = ld32(c.g_fs_base);
    EXPECT_EQ(call_std(k.create), 0);
    uint32_t w = c.g_eax;
    ASSERT_NE(w, 0u);
    EXPECT_EQ(ld32(c.g_fs_base), fs);
    EXPECT_EQ(ctor.calls()[0].ecx, w);
    EXPECT_EQ(ld32(w), k.vtable);
    EXPECT_EQ(ld32(w + 764), k.count);
    EXPECT_EQ(ld32(w + 768), k.table);
    st32(w + 788, 0);  // the last word of the 792-byte block
  }
}

TEST_F(OptionCreateTest, FailedAllocationSkipsConstruction) {
  void (*const creates[])() = {OptionItem_Create,           ChoiceListItem_Create,
                               Toggle24Option_CreateWidget, SaveWaitMenu_Create,
                               OptionsPanel_Create,         VolumeSlider_Create};
  for (auto create : creates) {
    // The log is emptied for each create function, so the final check covers one call: MemAlloc
    // alone, with no constructor run on a null block.
    clear_calls();
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    fake(guest_addr::ChoiceListItem_ctor, "Ctor");
    fake(guest_addr::OptionItem_ctor, "Ctor");
    fake(guest_addr::SaveWaitMenu_ctor, "Ctor");
    fake(guest_addr::ScreenObject_ctor, "Ctor");
    fake(guest_addr::ListItemScreen_ctor, "Ctor");
    EXPECT_EQ(call_std(create), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
  }
}

TEST_F(OptionCreateTest, SizesAndConstructors) {
  struct Case {
    void (*create)();
    uint32_t size;
    uint32_t ctor;
    uint32_t vtable;
  };
  // A vtable of 0 marks a class whose constructor sets its own; the create function must then
  // leave the 0x1234 written by the fake in place.
  const Case cases[] = {
      {OptionItem_Create, 816, guest_addr::OptionItem_ctor, 0},
      {ChoiceListItem_Create, 792, guest_addr::ChoiceListItem_ctor, 0},
      {SaveWaitMenu_Create, 444, guest_addr::SaveWaitMenu_ctor, 0},
      {Slider2efbe8_Create, 760, guest_addr::ListItemScreen_ctor, guest_data::Slider2efbe8_vtable},
      {Slider2efcb0_Create, 760, guest_addr::ListItemScreen_ctor, guest_data::Slider2efcb0_vtable},
      {VolumeSlider_Create, 768, guest_addr::ListItemScreen_ctor, guest_data::VolumeSlider_vtable},
  };
  for (const Case& k : cases) {
    auto& ctor = fake(k.ctor, "Ctor").does([](GuestContext& g, const FakeCall&) {
      st32(g.g_ecx, 0x1234);
      g.g_eax = g.g_ecx;
    });
    EXPECT_EQ(call_std(k.create), 0);
    uint32_t w = c.g_eax;
    ASSERT_NE(w, 0u);
    EXPECT_EQ(ctor.calls().back().ecx, w);
    EXPECT_EQ(ld32(w), k.vtable != 0 ? k.vtable : 0x1234u);
    // Only the volume slider has this size; its two extra words, the preview sound list, must
    // start out empty.
    if (k.size == 768) {
      EXPECT_EQ(ld32(w + 760), 0u);
      EXPECT_EQ(ld32(w + 764), 0u);
    }
    st32(w + k.size - 4, 0x77);  // the block holds the whole object
  }
}

TEST_F(OptionCreateTest, OptionsPanelIsAPlainMenuScreenOfItsOwnClass) {
  fake(guest_addr::ScreenObject_ctor, "ScreenCtor").does([](GuestContext& g, const FakeCall&) {
    g.g_eax = g.g_ecx;
  });
  // The fake leaves 9 in the panel's last word, so reading 0 there later proves the create
  // function clears +436 after this call, not before it.
  auto& init = fake(guest_addr::Init364Block, "Init364").does([](GuestContext& g, const FakeCall&) {
    st32(g.g_ecx + 436, 9);
  });
  EXPECT_EQ(call_std(OptionsPanel_Create), 0);
  uint32_t w = c.g_eax;
  ASSERT_NE(w, 0u);
  EXPECT_EQ(init.calls()[0].ecx, w);
  EXPECT_EQ(ld32(w), guest_data::OptionsPanel_vtable);
  for (uint32_t off : {348u, 352u, 356u, 360u, 436u}) EXPECT_EQ(ld32(w + off), 0u) << off;
}

TEST_F(OptionWidgetsTest, TwoChoiceWidgetCtorAndDtor) {
  // The base returns a wrong pointer on purpose: the constructor must answer with its own this,
  // not with whatever EAX the base left.
  auto& ctor = fake(guest_addr::ChoiceListItem_ctor, "Ctor").returns(0x999);
  EXPECT_EQ(call_this(TwoChoiceWidget_ctor, kWidget), 0);
  EXPECT_EQ(c.g_eax, kWidget);
  EXPECT_EQ(ctor.calls()[0].ecx, kWidget);
  EXPECT_EQ(ld32(kWidget), guest_data::TwoChoiceWidget_vtable);
  EXPECT_EQ(ld32(kWidget + 764), 2u);
  EXPECT_EQ(ld32(kWidget + 768), guest_data::TwoChoiceWidgetChoiceTexts);
  auto& dtor = fake(guest_addr::ChoiceListItem_dtor, "Dtor");
  EXPECT_EQ(call_this(TwoChoiceWidget_dtor, kWidget), 0);
  EXPECT_EQ(dtor.calls()[0].ecx, kWidget);
}

}  // namespace option_widgets_test
