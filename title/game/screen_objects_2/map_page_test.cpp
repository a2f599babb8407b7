/*
 * Exercises the page's attach, draw and small override routines on guest memory, with the engine
 * calls they make replaced by fakes that record their arguments. The fixture publishes a panel
 * address in the shared global and fakes the child link, so the page's set-up runs through the
 * real attach functions. Each test seeds fields with values the routine must change or leave,
 * calls it, then reads back memory, the result register and the call log. The value returned by
 * the call helpers is compared with the argument bytes the routine pops.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/screen_objects_2/map_panel.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace map_page_test {

// The records lie 0x10000 apart, far more than the panel's 812 bytes, so a write to one cannot
// show up in another.
constexpr uint32_t kPage = 0x500000;
constexpr uint32_t kGroup = 0x510000;
constexpr uint32_t kPanel = 0x520000;
constexpr uint32_t kParent = 0x530000;
constexpr uint32_t kTarget = 0x540000;
constexpr uint32_t kMessage = 0x550000;

class MapPageTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::MapPanelObject, kPanel);
    // Two argument words, the panel and the link flags, make up the 8 bytes popped.
    add_ = &fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
  }
  FakeGuestFunction* add_ = nullptr;
};

TEST_F(MapPageTest, AttachPlacesTheSharedPanelWithTheVariantsFlags) {
  struct Case {
    GuestFn fn;
    // Written as numbers rather than the header's constants: 6 is 2 | 4, 3 is 1 | 2 and 16 is
    // 0x10.
    uint32_t flags;
  } cases[] = {{MapPanel_AttachForMode1, 6}, {MapPanel_AttachDefault, 3}, {MapPanel_AttachForMode3, 16}};
  for (const Case& k : cases) {
    clear_calls();
    uint32_t box = kPanel + ScreenRecord::kLayout;
    put_floats(box, {7, 7, 7, 7, 7, 7, 7, 7});
    st32(box + ScreenBox::kFlags, 0xFF);
    st32(kPanel + ScreenRecord::kScreenFlags, 0xFFFF0000u);
    add_->does([&](GuestContext&, const FakeCall&) {
      EXPECT_EQ(ld32(kPanel + ScreenRecord::kScreenFlags), 0xFFFF0000u);  // set after linking
    });
    // Zero bytes popped, because the attach functions are cdecl and leave both arguments to the
    // caller.
    EXPECT_EQ(call_std(k.fn, kParent, 9u), 0);
    EXPECT_EQ(c.g_eax, kPanel);
    // Only words 3, 4, 6 and 7 of the box change; the surviving sevens show that the attach leaves
    // its neighbours alone.
    EXPECT_EQ(floats_at(box, 8), (std::vector<float>{7, 7, 7, 40, 40, 7, 800, 800}));
    EXPECT_EQ(ld32(box + ScreenBox::kFlags), 0u);
    EXPECT_EQ(add_->call(0).ecx, kParent);
    EXPECT_EQ(add_->call(0).args[0], kPanel);
    EXPECT_EQ(add_->call(0).args[1], 9u);
    EXPECT_EQ(ld32(kPanel + ScreenRecord::kScreenFlags), k.flags);
  }
  st32(guest_data::MapPanelObject, 0);
  clear_calls();
  EXPECT_EQ(call_std(MapPanel_AttachDefault, kParent, 9u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MapPageTest, PageAttachesForItsGroupsMode) {
  struct Case {
    int32_t mode;
    // Modes 2, 0 and -1 all take the default branch.
    uint32_t flags;
  } cases[] = {{1, 6}, {3, 16}, {2, 3}, {0, 3}, {-1, 3}};
  st32(kPage + MapPage::kOwnerGroup, kGroup);
  for (const Case& k : cases) {
    st32(kGroup + MapPage::kGroupMode, static_cast<uint32_t>(k.mode));
    // Seeded again for every case, so a result left by the previous mode cannot pass for a fresh
    // write.
    st32(kPage + ScreenRecord::kCounter, 55);
    st32(kPanel + MapPanel::kDelegate, 0);
    EXPECT_EQ(call_this(MapPage_AttachPanel, kPage), 0);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(ld32(kPanel + ScreenRecord::kScreenFlags), k.flags) << k.mode;
    EXPECT_EQ(ld32(kPage + MapPage::kPanel), kPanel);
    EXPECT_EQ(ld32(kPanel + MapPanel::kDelegate), kGroup);
    EXPECT_EQ(ld32(kPage + ScreenRecord::kCounter), 0u);
  }
  // The log is not cleared inside the loop, so call 0 belongs to the first case, mode 1.
  EXPECT_EQ(add_->call(0).ecx, kPage);
  EXPECT_EQ(add_->call(0).args[1], 8u);
  // Without the shared panel: 0 is kept and no panel is written.
  st32(guest_data::MapPanelObject, 0);
  st32(kPanel + MapPanel::kDelegate, 0);
  EXPECT_EQ(call_this(MapPage_AttachPanel, kPage), 0);
  EXPECT_EQ(ld32(kPage + MapPage::kPanel), 0u);
  EXPECT_EQ(ld32(kPanel + MapPanel::kDelegate), 0u);
}

TEST_F(MapPageTest, DrawHandsTheBoxAndTintToThePanel) {
  auto& assign = fake(guest_addr::ScreenLayout_Assign, "Assign").pops(4);
  auto& draw = fake(guest_addr::ScreenItem_Draw, "Draw").pops(4).returns(0x42);
  // Eight distinct words reveal a short or misordered copy of the 32-byte tint.
  for (uint32_t i = 0; i < 8; ++i) st32(kPage + ScreenRecord::kTint + 4 * i, 0x100 + i);
  st32(kPage + MapPage::kPanel, kPanel);
  EXPECT_EQ(call_this(MapPage_Draw, kPage, kTarget), 4);
  // The page sets no result of its own, so the item draw's value must come through.
  EXPECT_EQ(c.g_eax, 0x42u);
  EXPECT_EQ(assign.call(0).ecx, kPanel + 192);
  EXPECT_EQ(assign.call(0).args[0], kPage + 192);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld32(kPanel + ScreenRecord::kTint + 4 * i), 0x100 + i);
  EXPECT_EQ(draw.call(0).ecx, kPage);
  EXPECT_EQ(draw.call(0).args[0], kTarget);
  // The panel must have its box before the page draws.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Assign", "Draw"}));
  clear_calls();
  st32(kPage + MapPage::kPanel, 0);
  EXPECT_EQ(call_this(MapPage_Draw, kPage, kTarget), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Draw"}));
}

TEST_F(MapPageTest, SmallOverrides) {
  auto& rect = fake(guest_addr::ScreenObject_GetRect, "Rect").pops(4);
  auto& draw = fake(guest_addr::ScreenObjectA_Draw, "DrawA").pops(4).returns(5);
  EXPECT_EQ(call_this(ScreenObjectA_DrawAtRect, kPage, kTarget), 4);
  EXPECT_EQ(c.g_eax, 5u);
  // The rectangle call goes to the object itself; its output is discarded, and only the call and
  // its order are checked.
  EXPECT_EQ(rect.call(0).ecx, kPage);
  EXPECT_EQ(draw.call(0).args[0], kTarget);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Rect", "DrawA"}));
  EXPECT_EQ(call_this(Screen_LoadImmediate, kPage), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kPage + 92), 3u);
  auto& dtor = fake(guest_addr::PanelMessage_Destruct, "Destruct");
  // The callback requires that the destructor ran exactly once, on the object being deleted.
  expect_deleting_dtor(PanelMessage_DeletingDtor, guest_addr::MemFree, kMessage, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(dtor.count(), 1u);
    EXPECT_EQ(dtor.call(0).ecx, self);
  });
}

}  // namespace map_page_test
