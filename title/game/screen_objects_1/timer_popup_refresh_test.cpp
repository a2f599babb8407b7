/*
 * Drives the timer pop-up's refresh routine against hand-written guest memory and checks what it
 * leaves behind: moved elements, text pointers, formatted strings and hide calls. The fixture lays
 * out a pop-up, its array of seven elements, a display and a registered object, and replaces the
 * guest functions that refresh calls with fakes that record their arguments. A test pokes a mode,
 * a time or a flag at a raw offset, calls refresh() and reads the same memory or the recorded
 * calls back. Because refresh moves elements in place, a later refresh in the same test starts
 * from the positions the earlier one stored.
 */
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace timer_popup_refresh_test {

constexpr uint32_t kPopup = 0x560000;
constexpr uint32_t kArr = 0x561000;
constexpr uint32_t kDisplay = 0x562000;
constexpr uint32_t kObj = 0x563000;
constexpr uint32_t kRecord = 0x564000;
// The stride of 0x400 leaves room for the highest element offset used here, the text pointer at
// +676, so neighbouring elements do not overlap.
constexpr uint32_t kEl = 0x570000;  // element i at kEl + 0x400 * i

// Index i in this table is the i in el(i): the Find fake turns a key into the element at the same
// position, so reordering the keys changes what the expectations on el(0) to el(6) mean.
const uint32_t kIds[] = {0x6100001C, 0x6100003F, 0x61000057, 0x61000058, 0x61000059, 0x6100005A, 0x61000025};
constexpr int kCount = 7;
uint32_t el(int i) { return kEl + 0x400 * i; }

// Holds the guest state that refresh reads and pointers to the fakes whose calls the tests
// inspect. The members obj_ and present_ are read when a fake runs, not when it is installed, so a
// test can change them between two refreshes.
class TimerPopupRefreshTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameStateInGameScreen, kDisplay);
    st32(guest_data::BaseRate, 60);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::Float_2F0DA4, {10.0f});
    put_floats(guest_data::FloatFifty, {50.0f});
    st32(kPopup + 376, kArr);
    st32(kPopup + 380, kCount);
    for (int i = 0; i < kCount; ++i) {
      st32(kArr + 4 * i, el(i));
      // With i from 0 to 6 the tops run from 100 to 160 and the heights are all 20, so the last
      // element alone fixes the column's end at 180.
      put_floats(el(i) + 208, {100.0f + 10 * i, 0, 0, 20.0f});  // +208 y, +220 height
    }
    // Looks the key up in kIds and answers with the guest address of the matching element, or 0
    // when the key is unknown or its element is marked as not present.
    fake(guest_addr::ScreenItemB_FindElementByKey, "Find").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = 0;
      for (int i = 0; i < kCount; ++i)
        if (kIds[i] == k.args[0] && present_[i]) g.g_eax = el(i);
    });
    hide_ = &fake(guest_addr::ScreenItemA_HideTree, "Hide").pops(8);
    show_ = &fake(guest_addr::ScreenItemA_ShowTree, "Show").pops(8);
    word_ = &fake(guest_addr::ScreenObject_SetWord652, "Word").pops(4);
    fake(guest_addr::SortedKeyTable_Find, "Font").returns(0x5F0000);
    fake(guest_addr::SmallObject_GetRegistered, "Registered").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = obj_;
    });
    fake(guest_addr::SmallObject_GetAreaTableValue, "Icon").returns(0x28000999);
    // The real result comes back on the x87 stack, so the fake pushes a double instead of setting
    // eax. Doubling the input makes it visible in the layout numbers whether the conversion was
    // applied.
    fake(guest_addr::ScreenLayout_UnmapY, "Unmap").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(k.arg_f32(0)) * 2.0);
    });
    // Frames become minutes by 60 frames a second times 60 seconds: 6000 / 3600 is 1. The seconds
    // fake below gives 6000 / 60 = 100, and 100 % 60 = 40.
    fake(guest_addr::ScreenGroup_TimerMinutes, "Minutes").pops(8).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = static_cast<uint32_t>(k.arg_f32(0)) / 3600;
    });
    fake(guest_addr::ScreenGroup_TimerSeconds, "Seconds").pops(8).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = static_cast<uint32_t>(k.arg_f32(0)) / 60 % 60;
    });
    sprintf_ = &fake(guest_addr::Crt_sprintf, "Format");
    fake(guest_addr::ScreenItemB_EnsureDrawTarget, "BaseRefresh").returns(0x44);
    put_words(kDisplay + 396 + 8, {200});  // the message box's outer y
  }
  void refresh() {
    EXPECT_EQ(call_this(TimerPopup_Refresh, kPopup), 0);  // no result
  }
  // Lists the this pointers of the hide calls in call order, so comparisons check the sequence as
  // well as the set of elements.
  CallRecord<uint32_t> hidden() const {
    CallRecord<uint32_t> v("the hidden elements");
    for (const FakeCall& k : hide_->calls()) v.push_back(k.ecx);
    return v;
  }
  bool present_[kCount] = {true, true, true, true, true, true, true};
  uint32_t obj_ = kObj;
  FakeGuestFunction* hide_ = nullptr;
  FakeGuestFunction* show_ = nullptr;
  FakeGuestFunction* word_ = nullptr;
  FakeGuestFunction* sprintf_ = nullptr;
};

TEST_F(TimerPopupRefreshTest, LayoutEndsTheColumnAboveTheMessageBox) {
  // Target (200 - 10) = 190, unmapped to 380; the column ends at 160 + 20 = 180: shift 200.
  refresh();
  // The same shift goes to the whole column, which keeps the spacing of 10: element 0 goes from
  // 100 to 300 and element 6 from 160 to 360.
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(ldf32(el(i) + 208), 300.0f + 10 * i) << i;
  // Already ending there: no move.
  put_words(kDisplay + 404, {200});
  refresh();
  // The column now ends at 360 + 20 = 380, which equals the unmapped target, so the shift is 0.
  EXPECT_EQ(ldf32(el(0) + 208), 300.0f);
  // Finished: the column drops by the title's fifty.
  st8(kPopup + 436, 1);
  refresh();
  // The shift is still 0, so the whole change from 300 to 350 comes from the finished flag at
  // +436.
  EXPECT_EQ(ldf32(el(0) + 208), 350.0f);
}

TEST_F(TimerPopupRefreshTest, LayoutShiftsByTheKeptColumnEnd) {
  // Each element's end (+208 + +220), the largest of them and the shift from the unmapped target
  // (380) stay on the x87 stack; only the moved +208 are stored. Worked out in python with each sum
  // and difference rounded to 53 or 24 bits and the stores to float; rounding the ends or the
  // shift to a float at 0x037F moves an element by one float step.
  const float ys[kCount] = {0x1.463096p+7f, 0x1.7be2dep+7f, 0x1.190d7ap+8f, 0x1.4cd336p+7f,
                            0x1.61ebaep+7f, 0x1.89b142p+7f, 0x1.80a90cp+6f};
  const float hs[kCount] = {0x1.6eab38p+4f, 0x1.b0bbfcp+4f, 0x1.060896p+5f, 0x1.096b14p+3f,
                            0x1.f3cf36p+3f, 0x1.058d0ep+3f, 0x1.0ab352p+5f};
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> ys;
  };
  // The control word's precision field, bits 8 and 9, is 3 in 0x037F and 0 in 0x007F, where 0
  // means single precision. The third and sixth results agree in both rows; the other five are one
  // float step higher in single precision.
  const Case cases[] = {
      {0x037F, {0x436549BEu, 0x43801171u, 0x43AD9F77u, 0x43689B0Eu, 0x4373274Au, 0x4383850Au, 0x43225BB6u}},
      {0x007F, {0x436549BFu, 0x43801172u, 0x43AD9F77u, 0x43689B0Fu, 0x4373274Bu, 0x4383850Au, 0x43225BB7u}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The inputs are written again for each control word because the previous refresh has already
    // moved the elements. The third element reaches lowest, at about 313.8, so the shift is about
    // 66.2.
    for (int i = 0; i < kCount; ++i) put_floats(el(i) + 208, {ys[i], 0, 0, hs[i]});
    refresh();
    std::vector<uint32_t> got;
    // Reading the raw words makes the comparison exact to the bit, which a difference of one float
    // step needs.
    for (int i = 0; i < kCount; ++i) got.push_back(ld32(el(i) + 208));
    EXPECT_EQ(got, k.ys) << std::hex << k.cw;
  }
}

TEST_F(TimerPopupRefreshTest, ModeOneShowsRemainingOrElapsedTimeAndTheCount) {
  st32(kPopup + 432, 1);
  // The display's +568 is the time gone and the pop-up's +440 the mode's limit, both in frames:
  // 7200 - 1200 = 6000 remain.
  put_floats(kDisplay + 568, {1200.0f});
  put_floats(kPopup + 440, {7200.0f});
  st32(kObj + 320, 12);
  refresh();
  ASSERT_EQ(sprintf_->count(), 2u);
  EXPECT_EQ(sprintf_->call(0).args[0], kPopup + 396);
  EXPECT_EQ(sprintf_->call(0).args[1], guest_data::TextMinutesSecondsFormat);
  EXPECT_EQ(sprintf_->call(0).args[2], 1u);   // 6000 frames left: 1 minute
  EXPECT_EQ(sprintf_->call(0).args[3], 40u);  // and 40 seconds
  EXPECT_EQ(sprintf_->call(1).args[0], kPopup + 406);
  EXPECT_EQ(sprintf_->call(1).args[1], guest_data::TextCountFormat);
  EXPECT_EQ(sprintf_->call(1).args[2], 12u);
  EXPECT_EQ(ld32(kPopup + 424), 12u);
  // The element stores the address of the pop-up's own buffer, so elements 0 and 5 share the time
  // text at +396 and element 3 points at the count text at +406.
  EXPECT_EQ(ld32(el(0) + 676), kPopup + 396);
  EXPECT_EQ(ld32(el(0) + 672), 0x07000002u);
  EXPECT_EQ(ld32(el(3) + 676), kPopup + 406);
  EXPECT_EQ(ld32(el(5) + 676), kPopup + 396);
  EXPECT_EQ(hidden(), (std::vector<uint32_t>{el(1), el(0)}));
  // Without a mode time the elapsed time: the frames argument is 0.0.
  sprintf_->clear();
  put_floats(kPopup + 440, {0.0f});
  refresh();
  // The fakes work from the frames argument alone. A direct pass of the 1200 frames at +568 would
  // have given 20 seconds here, so the 0 shows that 0.0 was handed over.
  EXPECT_EQ(sprintf_->call(0).args[2], 0u);
  EXPECT_EQ(sprintf_->call(0).args[3], 0u);
}

TEST_F(TimerPopupRefreshTest, NegativeCountHidesBothCountElements) {
  st32(kPopup + 432, 1);
  put_floats(kDisplay + 568, {60.0f});
  // The count is signed: 0xFFFFFFFF is -1.
  st32(kObj + 320, 0xFFFFFFFFu);
  // A marker in the count buffer shows whether anything wrote to it; it must survive, since the
  // single format call is for the time.
  st32(kPopup + 406, 0x41414141);
  refresh();
  EXPECT_EQ(sprintf_->count(), 1u);
  EXPECT_EQ(ld32(kPopup + 406), 0x41414141u);
  EXPECT_EQ(hidden().last(2), (std::vector<uint32_t>{el(3), el(4)}));
}

TEST_F(TimerPopupRefreshTest, ModeOneWithoutTimeOrFinished) {
  st32(kPopup + 432, 1);
  put_floats(kDisplay + 568, {0.0f});
  refresh();
  EXPECT_EQ(sprintf_->count(), 0u);
  EXPECT_EQ(hidden().last(2), (std::vector<uint32_t>{el(0), el(1)}));
  put_floats(kDisplay + 568, {10.0f});
  st8(kPopup + 436, 1);
  refresh();
  // A finished pop-up drops element 0's text pointer and stores 0x07000001 at +672, where the
  // running time display stores 0x07000002.
  EXPECT_EQ(ld32(el(0) + 672), 0x07000001u);
  EXPECT_EQ(ld32(el(0) + 676), 0u);
  EXPECT_EQ(word_->calls().back().ecx, el(6));
  EXPECT_EQ(sprintf_->count(), 0u);
}

TEST_F(TimerPopupRefreshTest, ModeZeroRecordTime) {
  auto& table = fake(guest_addr::KeyedWordTable_Find, "Records").pops(4).returns(kRecord);
  st32(kPopup + 432, 0);
  put_floats(kPopup + 440, {0.0f});
  st32(kObj + 220, 0x0100005F);
  st32(kObj + 424, 3);
  // The two record times differ so that the test can tell which was used: +4 would give 1 minute 0
  // seconds, while 7260 frames at +8 give 7260 / 3600 = 2 minutes and 121 % 60 = 1 second.
  put_floats(kRecord + 4, {3600.0f, 7260.0f});
  refresh();
  EXPECT_EQ(table.call(0).ecx, guest_data::BestValueTable);
  EXPECT_EQ(table.call(0).args[0], 0x0100005Fu);
  EXPECT_EQ(sprintf_->call(0).args[2], 2u);  // the alternate time: 2 minutes 1 second
  EXPECT_EQ(sprintf_->call(0).args[3], 1u);
  // Without a record time the no-time text; the frame shows the record frame text.
  sprintf_->clear();
  word_->clear();
  put_floats(kRecord + 8, {0.0f});
  refresh();
  EXPECT_EQ(sprintf_->call(0).args[1], guest_data::TextNoTimeFormat);
  // The frame word may be set at any point of the refresh, so all recorded calls are searched
  // instead of a fixed position.
  bool framed = false;
  for (const FakeCall& k : word_->calls()) framed = framed || (k.ecx == el(1) && k.args[0] == 0x280004EFu);
  EXPECT_TRUE(framed);
  // Neither shown flag nor record run: both hidden, nothing formatted.
  sprintf_->clear();
  st32(kObj + 424, 0);
  refresh();
  EXPECT_EQ(sprintf_->count(), 0u);
}

TEST_F(TimerPopupRefreshTest, IconAndRunDownFromTheRegisteredObject) {
  st32(kPopup + 432, 7);  // no mode of its own: only the icon and the run-down
  st8(kObj + 310, 1);
  // The byte at +420 is the mark TimerPopup_Step sets when a run-down starts. Refresh must clear
  // it, or the step would not start another one.
  st8(kPopup + 420, 1);
  refresh();
  EXPECT_EQ(word_->calls().back().ecx, el(6));
  EXPECT_EQ(word_->calls().back().args[0], 0x28000999u);
  // The tick at +428 is loaded with the base rate, 60, which holds back the run-down because the
  // step starts it only at a tick of 0.
  EXPECT_EQ(ldf32(kPopup + 428), 60.0f);
  EXPECT_EQ(ld8(kPopup + 420), 0u);
  // Without a registered object the tick goes to 0, the started mark stays as it was and element 6
  // gets no icon.
  obj_ = 0;
  word_->clear();
  st8(kPopup + 420, 1);
  refresh();
  EXPECT_EQ(ldf32(kPopup + 428), 0.0f);
  EXPECT_EQ(ld8(kPopup + 420), 1u);
  for (const FakeCall& k : word_->calls()) EXPECT_NE(k.ecx, el(6));
}

}  // namespace timer_popup_refresh_test
