/*
 * Drives the save, load, notify, close and repeat functions of three debug pages against one page
 * image in guest memory, whose fields are set and read by raw byte offset. The fixture replaces
 * the guest routines they call with fakes that log their order. One fake records the values saved
 * and another hands back the default it is given, so a load acts as if nothing had been stored.
 * Texts are compared by guest address, not by content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/debug_tools/debug_pages.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_character_b.h"

namespace page_settings_test {

using Log = std::vector<std::string>;

constexpr uint32_t kPage = 0x400000;

class PageSettingsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    fake(guest_addr::RefString_InitFromCStr, "init")
        .pops(4)
        .does([this](GuestContext&, const FakeCall& k) { texts_.push_back(k.args[0]); });
    fake(guest_addr::RefString_Release, "release");
    fake(guest_addr::NamedObject_ctor, "object").pops(4);
    fake(guest_addr::NamedObject_dtor, "~object");
    store_ = &fake(guest_addr::Character_EmptyStateHandler, "store").pops(8);
    // Returning the second argument leaves a loaded field with the default its loader passed, so
    // the load test can read the defaults from the page.
    read_ = &fake(guest_addr::ReturnSecondArgument, "read")
                 .pops(8)
                 .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[1]; });
    put_words(kPage + 24, {11, 22, 333, 444});
  }
  std::vector<uint32_t> texts_;
  FakeGuestFunction* store_ = nullptr;
  FakeGuestFunction* read_ = nullptr;
};

// Save: the name, then each field's key with its value widened to 32 bits, in the table's order.
TEST_F(PageSettingsTest, SavesTheRectangleThenTheClassFields) {
  st32(kPage + 652, 0x652);
  st32(kPage + 656, 0x656);
  st32(kPage + 628, 0x628);
  // With the top bit set, a sign-extending read would save 0xFFFFFFF7 instead of the expected
  // 0xF7.
  st8(kPage + 672, 0xF7);
  EXPECT_EQ(call_this(OptionMenuPage_SaveSettings, kPage), 0);
  EXPECT_EQ(texts_,
            (std::vector<uint32_t>{guest_data::OptionMenuPageName, guest_data::TextDebugItemLabelA,
                                   guest_data::TextDebugItemLabelB, guest_data::TextDebugItemLabelC,
                                   guest_data::TextDebugItemLabelD, guest_data::OptionMenuKey652,
                                   guest_data::OptionMenuKey656, guest_data::OptionMenuKey628,
                                   guest_data::OptionMenuKey672}));
  std::vector<uint32_t> values;
  for (size_t i = 0; i < store_->count(); ++i) values.push_back(store_->call(i).args[1]);
  EXPECT_EQ(values, (std::vector<uint32_t>{11, 22, 333, 444, 0x652, 0x656, 0x628, 0xF7}));
  EXPECT_EQ(call_log().front(), "init");
  EXPECT_EQ(call_log()[1], "object");
  EXPECT_EQ(call_log()[2], "release");
  EXPECT_EQ(call_log().back(), "~object");
  // 28 calls: three to build the named object, three for each of the eight fields (four rectangle
  // words, four class fields) and one to destroy it.
  EXPECT_EQ(call_log().size(), 3u + 3 * 8 + 1);
}

TEST_F(PageSettingsTest, SixteenBitScrollIsSavedZeroExtended) {
  // A full-width read or a sign extension would save 0xFFFFFFFF. Store call 4 is the first one
  // after the four rectangle words.
  st32(kPage + 624, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(CellPickPage_SaveSettings, kPage), 0);
  EXPECT_EQ(store_->call(4).args[1], 0xFFFFu);
  EXPECT_EQ(texts_.front(), guest_data::CellPickPageName);
  // Without this the front entry would still be the first page's name.
  texts_.clear();
  EXPECT_EQ(call_this(TextTablePage_SaveSettings, kPage), 0);
  EXPECT_EQ(texts_.front(), guest_data::TextTablePageName);
  EXPECT_EQ(texts_.back(), guest_data::PageSettingKeyScroll);
}

// Loading keeps the rectangle (its own value is the default) and resets the other fields.
TEST_F(PageSettingsTest, LoadResetsTheClassFieldsToTheirDefaults) {
  // Little-endian order puts 0x5555 at 624 and 0xAAAA at 626, so a 32-bit store of the default
  // would wipe the upper half.
  put_words(kPage + 624, {0xAAAA5555u});
  EXPECT_EQ(call_this(CellPickPage_LoadSettings, kPage), 0);
  EXPECT_EQ(ld32(kPage + 24), 11u);
  EXPECT_EQ(ld32(kPage + 36), 444u);
  EXPECT_EQ(ld16(kPage + 624), 0u);
  EXPECT_EQ(ld16(kPage + 626), 0xAAAAu) << "only 16 bits written";

  put_words(kPage + 628, {7});
  put_words(kPage + 652, {8, 9});
  st8(kPage + 672, 0);
  // Neighbour of the byte at 672; it must survive the store of the default 5.
  st8(kPage + 673, 0x33);
  EXPECT_EQ(call_this(OptionMenuPage_LoadSettings, kPage), 0);
  EXPECT_EQ(ld32(kPage + 628), 0u);
  EXPECT_EQ(ld32(kPage + 652), 0u);
  EXPECT_EQ(ld32(kPage + 656), 0u);
  EXPECT_EQ(ld8(kPage + 672), 5u);
  EXPECT_EQ(ld8(kPage + 673), 0x33u);
  EXPECT_EQ(ld32(kPage + 32), 333u);
}

TEST_F(PageSettingsTest, NotifySavesOnlyOnCodeFour) {
  struct Case {
    GuestFn notify;
    uint32_t code;
    bool saves;
  };
  const Case cases[] = {{CellPickPage_OnNotify, 4, true},   {CellPickPage_OnNotify, 3, false},
                        {OptionMenuPage_OnNotify, 4, true}, {OptionMenuPage_OnNotify, 5, false},
                        {TextTablePage_OnNotify, 4, true},  {TextTablePage_OnNotify, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    clear_calls();
    st16(kPage + 640, 5);
    st8(kPage + 673, 1);
    EXPECT_EQ(call_this(k.notify, kPage, k.code), 4);
    EXPECT_EQ(store_->count() != 0, k.saves);
  }
  // Any code stops the settings page's repeat and clears the option page's press flag.
  st16(kPage + 640, 5);
  EXPECT_EQ(call_this(CellPickPage_OnNotify, kPage, 9u), 4);
  // 0xFFFF is -1, the countdown that CellPickPage_StepRepeat treats as stopped.
  EXPECT_EQ(ld16(kPage + 640), 0xFFFFu);
  st8(kPage + 673, 1);
  EXPECT_EQ(call_this(OptionMenuPage_OnNotify, kPage, 9u), 4);
  EXPECT_EQ(ld8(kPage + 673), 0u);
}

TEST_F(PageSettingsTest, CloseSavesThenReleasesThePage) {
  constexpr uint32_t kRenderer = 0x500000;
  st32(guest_data::RendererObject, kRenderer);
  auto& release = fake(guest_addr::Renderer_ReleaseItem, "Renderer_ReleaseItem").pops(4);
  for (GuestFn close : {CellPickPage_Close, OptionMenuPage_Close, TextTablePage_Close}) {
    clear_calls();
    EXPECT_EQ(call_this(close, kPage), 0);
    // The release must be the last call: the save reads its values from the page, so it has to
    // finish before the page is given up.
    EXPECT_EQ(call_log().back(), "Renderer_ReleaseItem");
    EXPECT_GT(store_->count(), 0u);
    EXPECT_EQ(release.call(0).ecx, kRenderer);
    EXPECT_EQ(release.call(0).args[0], kPage);
  }
}

TEST_F(PageSettingsTest, StepRepeatReappliesThePendingCell) {
  struct Case {
    int16_t countdown, delay;
    int16_t countdown_after, delay_after;
    bool picks;
  };
  // When the countdown reaches 0 the pick happens, the delay drops by one and becomes the new
  // countdown, so repeats speed up: (1, 10) gives (9, 9). A delay of 1 or 0 is not lowered
  // further.
  const Case cases[] = {{-1, 10, -1, 10, false},  // stopped
                        {3, 10, 2, 10, false},
                        {1, 10, 9, 9, true},
                        {1, 1, 1, 1, true},
                        {1, 0, 0, 0, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.countdown);
    st16(kPage + 628, 0x1111);
    st16(kPage + 630, 0x2222);
    st8(kPage + 632, 0);
    st16(kPage + 634, 7);
    st16(kPage + 636, 8);
    st8(kPage + 638, 1);
    st16(kPage + 640, static_cast<uint16_t>(k.countdown));
    st16(kPage + 642, static_cast<uint16_t>(k.delay));
    // Cleared so that the 1 expected in al has to come from the call.
    c.g_eax = 0;
    EXPECT_EQ(call_this(CellPickPage_StepRepeat, kPage), 0);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(static_cast<int16_t>(ld16(kPage + 640)), k.countdown_after);
    EXPECT_EQ(static_cast<int16_t>(ld16(kPage + 642)), k.delay_after);
    // A pick copies the pending pair at 634 and 636, and the byte at 638, over 628, 630 and 632.
    EXPECT_EQ(ld16(kPage + 628), k.picks ? 7u : 0x1111u);
    EXPECT_EQ(ld16(kPage + 630), k.picks ? 8u : 0x2222u);
    EXPECT_EQ(ld8(kPage + 632), k.picks ? 1u : 0u);
  }
}

}  // namespace page_settings_test
