/*
 * Checks the picture quad builders, the glow step and the menu's draw routine against guest memory
 * laid out by hand. The fixture gives three objects one vtable whose slots lead to distinct
 * addresses, so a virtual call can be faked by slot number and told apart by its ecx. Each test
 * writes its input fields, runs one routine and compares the bytes popped, the guest memory, EAX
 * and the call log, which fixes the order of the faked calls. Records that live on the guest stack
 * are copied out while a fake is running.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/menu_selection.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace menu_drawing_test {

constexpr uint32_t kMenu = 0x500000;
constexpr uint32_t kVtable = 0x501000;
// Gets no vtable in SetUp: the glow code touches just its two fade fields.
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kParent = 0x530000;
constexpr uint32_t kTarget = 0x540000;
constexpr uint32_t kQuad = 0x550000;
constexpr uint32_t kRect = 0x551000;
// Serves purely as the value Find returns; the tests compare it and never read memory there.
constexpr uint32_t kPackage = 0x560000;

// Slots lie 16 bytes apart, so slot 3 leads to 0x600030 and no two share a fake.
constexpr uint32_t slot_addr(uint32_t i) { return 0x600000 + 16 * i; }

class MenuDrawingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t i = 0; i < 80; ++i) st32(kVtable + 4 * i, slot_addr(i));
    for (uint32_t o : {kMenu, kParent, kTarget}) put_object(o, kVtable);
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(kPackage);
  }

  // Stores four full 32-bit words; cutting them to 16 bits is left to the builder under test.
  void put_rect(uint32_t at, int32_t x, int32_t y, int32_t w, int32_t h) {
    put_words(at, {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w),
                   static_cast<uint32_t>(h)});
  }

  // Makes kParent the parent of kMenu the way the screen lists link them.
  void link_to_parent() {
    // The link takes three hops: the menu's sibling field points at the parent's child list, the
    // owner reference holds the address of the self reference, and that word holds kParent.
    // Zeroing the menu's field alone is enough to leave it without a parent.
    st32(kParent + ScreenRecord::kSelfRef, kParent);
    st32(kParent + ScreenRecord::kChildOwnerRef, kParent + ScreenRecord::kSelfRef);
    st32(kMenu + ScreenRecord::kSiblingList, kParent + ScreenRecord::kChildList);
  }

  FakeGuestFunction* find_ = nullptr;
};

TEST_F(MenuDrawingTest, BuildWritesTheWholeRecord) {
  put_rect(kRect, 0x12345, 50, 40, 20);
  // Eleven words are 44 bytes, one word more than the 40-byte record, so the last one shows a
  // write past the end.
  guest_fill32(kQuad, 0xEEEEEEEEu, 11);
  // The value compared is the number of argument bytes the routine pops: 0 here, as the caller
  // cleans up, but 24 for the six arguments of the glow step.
  EXPECT_EQ(call_std(PictureQuad_Build, kQuad, kRect, 0x11223344u), 0);
  EXPECT_EQ(find_->call(0).args[0], 0x01000028u);
  EXPECT_EQ(ld32(kQuad + PictureQuad::kColour), 0x11223344u);
  EXPECT_EQ(ld16(kQuad + PictureQuad::kX), 0x2345u);  // the low 16 bits
  EXPECT_EQ(ld16(kQuad + PictureQuad::kY), 50u);
  EXPECT_EQ(ld16(kQuad + PictureQuad::kWidth), 40u);
  EXPECT_EQ(ld16(kQuad + PictureQuad::kHeight), 20u);
  EXPECT_EQ(floats_at(kQuad + PictureQuad::kTexLeft, 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(ld32(kQuad + PictureQuad::kPicture), 0x06000073u);
  EXPECT_EQ(ld32(kQuad + PictureQuad::kPackageKey), 0x01000028u);
  EXPECT_EQ(ld32(kQuad + PictureQuad::kPackage), kPackage);
  EXPECT_EQ(ld32(kQuad + PictureQuad::kSize), 0xEEEEEEEEu);  // nothing past the record
}

TEST_F(MenuDrawingTest, GlowGrowsTheQuadIn16BitArithmetic) {
  struct Case {
    int32_t x, y, w, h;
    uint16_t gx, gy, gw, gh;
  };
  // In the first row dx = 40 * 9 / 40 = 9 and dy = 20 >> 2 = 5, giving 91, 45, 58, 30. In the
  // last, dx = 39996 / 40 = 999 and 5 - 999 wraps to 0xFC1E; the height is first cut to 0xFFFF, so
  // dy = 0x3FFF and 65535 + 32766 wraps to 0x7FFD.
  const Case cases[] = {
      {100, 50, 40, 20, 91, 45, 58, 30},
      {0, 0, 40, 20, 0xFFF7, 0xFFFB, 58, 30},   // above and left of the origin: wraps
      {10, 10, 3, 3, 10, 10, 3, 3},             // too small to grow
      {200, 100, 1000, 400, 0xFFE7, 0, 1450, 600},
      {5, 5, 4444, 0x1FFFF, 0xFC1E, 0xC006, 6442, 0x7FFD},  // height 0xFFFF: the sum wraps
  };
  for (const Case& k : cases) {
    put_rect(kRect, k.x, k.y, k.w, k.h);
    EXPECT_EQ(call_std(PictureQuad_BuildGlow, kQuad, kRect, 0x80808080u), 0);
    EXPECT_EQ(c.g_eax, kQuad) << "the record, which its callers address through EAX";
    EXPECT_EQ(ld16(kQuad + PictureQuad::kX), k.gx) << k.w;
    EXPECT_EQ(ld16(kQuad + PictureQuad::kY), k.gy) << k.w;
    EXPECT_EQ(ld16(kQuad + PictureQuad::kWidth), k.gw) << k.w;
    EXPECT_EQ(ld16(kQuad + PictureQuad::kHeight), k.gh) << k.w;
    EXPECT_EQ(ld32(kQuad + PictureQuad::kPicture), 0x06000073u);
    EXPECT_EQ(ld32(kQuad + PictureQuad::kColour), 0x80808080u);
  }
}

TEST_F(MenuDrawingTest, GlowFollowsTheItemFadeAndPassesTheNotificationOn) {
  // The alpha is the fade times this guest word, and the glow is drawn unless the product is below
  // FloatOne, so both must be set before the call.
  stf32(guest_data::BodyImpulseLimit, 255.0f);
  stf32(guest_data::FloatOne, 1.0f);
  link_to_parent();
  put_rect(kRect, 100, 50, 40, 20);
  struct Case {
    float fade;
    bool drawn;
    uint32_t colour;
  };
  // The colour of a row that is not drawn is never compared.
  const Case cases[] = {
      {0.5f, true, 0x7F808080u},     // 127.5 -> 127
      {1.0f, true, 0xFF808080u},
      {0.0f, false, 0x00808080u},
      {0.003f, false, 0x00808080u},  // 0.765: below the threshold
      {0.004f, true, 0x01808080u},   // 1.02
  };
  for (const Case& k : cases) {
    clear_calls();
    stf32(kItem + ScreenRecord::kFadeValue, k.fade);
    // Reset each round, or the 0.08 left by the round before would satisfy the check below.
    stf32(kItem + ScreenRecord::kFadeSpeed, 1.0f);
    uint32_t seen_colour = 0;
    std::vector<uint16_t> seen_rect;
    // The quad is a guest stack local that is gone once the routine returns, so its fields are
    // copied during the call. The lambda refers to locals of this round and must not run after it.
    auto& draw = fake(guest_addr::SpriteQuad_Draw, "Draw").pops(4).does(
        [&](GuestContext&, const FakeCall& call) {
          seen_colour = ld32(call.ecx + PictureQuad::kColour);
          seen_rect = {ld16(call.ecx + PictureQuad::kX), ld16(call.ecx + PictureQuad::kY),
                       ld16(call.ecx + PictureQuad::kWidth), ld16(call.ecx + PictureQuad::kHeight)};
        });
    auto& notify = fake(slot_addr(ScreenRecord::kSlotChildNotify), "Notify").pops(24).returns(0x5A);
    EXPECT_EQ(call_this(MenuScreen_DrawGlow, kMenu, kItem, kTarget, 3u, 4u, kRect, 6u), 24);
    EXPECT_EQ(ldf32(kItem + ScreenRecord::kFadeSpeed), 0.08f) << k.fade;
    EXPECT_EQ(c.g_eax, 0x5Au);
    ASSERT_EQ(notify.count(), 1u);
    const FakeCall& n = notify.call(0);
    EXPECT_EQ(n.ecx, kParent);
    // The sender is now the menu, not the item; the other five arguments pass through unchanged.
    EXPECT_EQ(std::vector<uint32_t>(n.args, n.args + 6),
              (std::vector<uint32_t>{kMenu, kTarget, 3, 4, kRect, 6}));
    if (k.drawn) {
      ASSERT_EQ(draw.count(), 1u) << k.fade;
      EXPECT_EQ(draw.call(0).args[0], kTarget);
      EXPECT_EQ(seen_colour, k.colour) << k.fade;
      EXPECT_EQ(seen_rect, (std::vector<uint16_t>{91, 45, 58, 30}));
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Draw", "Notify"}));
    } else {
      EXPECT_EQ(draw.count(), 0u) << k.fade;
      // Find is still logged because the quad is built before the threshold is tested.
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Notify"}));
    }
  }
  // Without a parent the glow is still drawn and the result is 0.
  st32(kMenu + ScreenRecord::kSiblingList, 0);
  stf32(kItem + ScreenRecord::kFadeValue, 1.0f);
  auto& draw = fake(guest_addr::SpriteQuad_Draw, "Draw").pops(4);
  c.g_eax = 9;
  EXPECT_EQ(call_this(MenuScreen_DrawGlow, kMenu, kItem, kTarget, 3u, 4u, kRect, 6u), 24);
  EXPECT_EQ(draw.count(), 1u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(MenuDrawingTest, DrawsNormallyWhileThePadIsPresent) {
  auto& rect = fake(guest_addr::ScreenLayout_GetPixelRect, "Rect").pops(4);
  fake(guest_addr::Input_IsActivePadPresent, "Present").returns(1);
  auto& refresh = fake(guest_addr::ScreenObject_Refresh, "Refresh").pops(4).returns(0x21);
  EXPECT_EQ(call_this(MenuScreen_Draw, kMenu, kTarget), 4);
  // The rectangle is fetched before the pad is checked, even though this path makes no use of it.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Rect", "Present", "Refresh"}));
  EXPECT_EQ(rect.call(0).ecx, kMenu + ScreenRecord::kLayout);
  EXPECT_EQ(refresh.call(0).ecx, kMenu);
  EXPECT_EQ(refresh.call(0).args[0], kTarget);
  EXPECT_EQ(c.g_eax, 0x21u);
}

TEST_F(MenuDrawingTest, DrawsThePadPromptInsteadWhileThePadIsAbsent) {
  st32(guest_data::TextIconPackage, 0x9100);
  st8(guest_data::ActivePadIndex, 2);
  fake(guest_addr::ScreenLayout_GetPixelRect, "Rect").pops(4).does([this](GuestContext&, const FakeCall& k) {
    put_words(k.args[0], {10, 20, 300, 200});
  });
  fake(guest_addr::Input_IsActivePadPresent, "Present").returns(0);
  auto& refresh = fake(guest_addr::ScreenObject_Refresh, "Refresh").pops(4);
  // Each pops value must equal the stack arguments of its call: eight words make 32 here, two make
  // 8 for the font, five make 20 for the text.
  auto& frame = fake(guest_addr::ScreenObject_DrawFrame, "Frame").pops(32);
  auto& font = fake(guest_addr::Object_ResolvePackageEntry180, "Font").pops(8);
  auto& text = fake(guest_addr::IdContainer_ResolveAndApply, "Text").returns(1);
  std::vector<uint32_t> rect_seen;
  auto& draw = fake(slot_addr(MenuPrompt::kTargetSlotText), "DrawText").pops(20).does(
      [&](GuestContext&, const FakeCall& k) {
        // The rectangle is also a stack local, so it is read here, while the call is in progress.
        for (uint32_t i = 0; i < 4; ++i) rect_seen.push_back(ld32(k.args[1] + 4 * i));
      });
  for (uint32_t flags : {0u, ScreenRecord::kDrawFrame}) {
    clear_calls();
    rect_seen.clear();
    st32(kMenu + ScreenRecord::kScreenFlags, flags);
    c.g_eax = 9;
    EXPECT_EQ(call_this(MenuScreen_Draw, kMenu, kTarget), 4);
    EXPECT_EQ(c.g_eax, 0u);
    std::vector<std::string> expected = {"Rect", "Present", "Frame", "Font", "Text", "DrawText"};
    // Without the flag the frame call, third in the list, drops out and the rest keep their order.
    if (flags == 0) expected.erase(expected.begin() + 2);
    EXPECT_EQ(call_log(), expected);
    EXPECT_EQ(rect_seen, (std::vector<uint32_t>{10, 20, 300, 200}));
  }
  EXPECT_EQ(refresh.count(), 0u);
  ASSERT_EQ(frame.count(), 1u);
  EXPECT_EQ(frame.call(0).ecx, kTarget);
  EXPECT_EQ(std::vector<uint32_t>(frame.call(0).args, frame.call(0).args + 8),
            (std::vector<uint32_t>{10, 20, 300, 200, 1, 0, 0x80808080u, 0}));
  EXPECT_EQ(font.call(0).ecx, kTarget);
  EXPECT_EQ(font.call(0).args[0], 0x9100u);
  EXPECT_EQ(font.call(0).args[1], 0x07000001u);
  const FakeCall& t = text.call(0);
  EXPECT_EQ(t.args[0], guest_data::TextIdContainer);
  EXPECT_EQ(t.args[1], 0x2800022Au);
  EXPECT_EQ(t.args[3], 120u);
  EXPECT_EQ(t.args[4], 3u);  // port 2 shown as controller 3
  const FakeCall& d = draw.call(0);
  EXPECT_EQ(d.ecx, kTarget);
  EXPECT_EQ(d.args[0], t.args[2]);  // the formatted buffer
  EXPECT_EQ(d.arg_f32(2), 1.0f);
  EXPECT_EQ(d.args[3], 4u);
  EXPECT_EQ(d.args[4], 0u);
}

}  // namespace menu_drawing_test
