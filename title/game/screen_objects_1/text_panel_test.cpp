/*
 * Runs the text panel's guest functions on a panel laid out in guest memory and checks the fields
 * they write. Fields are addressed by raw byte offsets instead of the header's constants, so a
 * changed constant shows up as a failure. The renderer copy and the frame drawing are replaced by
 * fakes, which supply the screen rectangle and record the arguments passed on.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"

namespace text_panel_test {

// The three blocks lie 0x1000 apart, so the 48-byte panel cannot overlap the renderer words.
constexpr uint32_t kPanel = 0x560000;
constexpr uint32_t kRenderer = 0x561000;
constexpr uint32_t kConsole = 0x562000;

class TextPanelTest : public GuestTest {
 protected:
  // Returns the outer x, y, width and height followed by the inner four. Offsets 20 and 24 are
  // skipped because they hold the shown flag and the style.
  std::vector<int32_t> rects() const {
    std::vector<int32_t> v;
    for (uint32_t off = 4; off <= 40; off += 4) {
      if (off == 20 || off == 24) continue;
      v.push_back(lds32(kPanel + off));
    }
    return v;
  }
};

TEST_F(TextPanelTest, ConstructHideAndDestruct) {
  // The fill pattern tells a field that was set to zero from one that was never written.
  for (uint32_t a = 0; a < 48; a += 4) st32(kPanel + a, 0xA5A5A5A5u);
  EXPECT_EQ(call_this(TextPanel_Construct, kPanel), 0);
  EXPECT_EQ(c.g_eax, kPanel);
  EXPECT_EQ(ld32(kPanel), guest_data::TextPanel_vtable);
  EXPECT_EQ(ld32(kPanel + 44), 0u);
  EXPECT_EQ(ld8(kPanel + 20), 0u);
  EXPECT_EQ(ld32(kPanel + 24), 0u);
  EXPECT_EQ(ld32(kPanel + 4), 0xA5A5A5A5u);  // the rectangles are left for SetRect
  // Clears the table pointer first, so the next check passes only if the destructor writes it.
  st32(kPanel, 0);
  EXPECT_EQ(call_this(TextPanel_Destruct, kPanel), 0);
  EXPECT_EQ(ld32(kPanel), guest_data::TextPanel_vtable);
  auto place = [] {
    st32(kPanel, 0);
    return kPanel;
  };
  expect_deleting_dtor(TextPanel_DeletingDestruct, guest_addr::MemFree, place,
                       [](uint32_t self, uint32_t) { EXPECT_EQ(ld32(self), guest_data::TextPanel_vtable); });
}

TEST_F(TextPanelTest, SetRectDerivesTheInnerRectangle) {
  EXPECT_EQ(call_this(TextPanel_SetRect, kPanel, 10u, 20u, 300u, 60u), 16);
  EXPECT_EQ(rects(), (std::vector<int32_t>{10, 20, 300, 60, 12, 20, 296, 60}));
  EXPECT_EQ(ld8(kPanel + 20), 1u);
  st32(kPanel + 24, 7);
  EXPECT_EQ(call_this(TextPanel_Hide, kPanel), 0);
  EXPECT_EQ(ld8(kPanel + 20), 0u);
  EXPECT_EQ(rects(), (std::vector<int32_t>{10, 20, 300, 60, 12, 20, 296, 60}));
}

TEST_F(TextPanelTest, PlaceBottomCentre) {
  st32(guest_data::RendererObject, kRenderer);
  // The screen rectangle as x, y, width, height; placement uses just the y and the height.
  put_words(kRenderer + 56, {0, 16, 640, 448});
  // Stands in for the copy: takes the renderer as its object and writes four words to the address
  // in its one argument.
  fake(guest_addr::CopyVector56, "Copy").pops(4).does([](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(g.g_ecx + 56 + 4 * i));
  });
  struct Case {
    int32_t w, h, x, y;
  };
  // Bottom 16 + 448 = 464; 32 above it less the height.
  for (const Case& k : {Case{447, 100, 96, 332}, Case{641, 40, 0, 392}, Case{200, 0, 220, 432},
                        Case{1000, 10, -180, 422}}) {
    // The widths cover truncation (447), a small negative remainder that rounds to 0 (641) and a
    // panel wider than the screen (1000, x -180).
    EXPECT_EQ(call_this(TextPanel_PlaceBottomCentre, kPanel, static_cast<uint32_t>(k.w), static_cast<uint32_t>(k.h)), 8);
    EXPECT_EQ(rects(), (std::vector<int32_t>{k.x, k.y, k.w, k.h, k.x + 2, k.y, k.w - 4, k.h})) << k.w;
    EXPECT_EQ(ld8(kPanel + 20), 1u);
  }
}

TEST_F(TextPanelTest, DrawPanelByStyle) {
  // Eight 4-byte arguments make the 32 bytes popped.
  auto& frame = fake(guest_addr::ScreenObject_DrawFrame, "Frame").pops(32).returns(0x33);
  st32(kPanel + 44, kConsole);
  call_this(TextPanel_SetRect, kPanel, 10u, 20u, 300u, 60u);
  for (uint32_t style : {0u, 1u, 2u}) {
    st32(kPanel + 24, style);
    EXPECT_EQ(call_this(TextPanel_DrawPanel, kPanel, 0x80112233u), 4);
  }
  ASSERT_EQ(frame.count(), 3u);
  const FakeCall& k = frame.call(2);
  EXPECT_EQ(k.ecx, kConsole);
  EXPECT_EQ((std::vector<uint32_t>{k.args[0], k.args[1], k.args[2], k.args[3], k.args[4], k.args[5], k.args[6],
                                   k.args[7]}),
            (std::vector<uint32_t>{10, 20, 300, 60, 1, 2, 0x80112233u, 0}));
  // One value just past the last style and one that is -1 when read as signed; neither may reach
  // the frame call.
  for (uint32_t style : {3u, 0xFFFFFFFFu}) {
    st32(kPanel + 24, style);
    call_this(TextPanel_DrawPanel, kPanel, 0u);
  }
  // Goes back to a drawable style, so the hidden flag alone has to stop the last draw.
  st32(kPanel + 24, 1);
  call_this(TextPanel_Hide, kPanel);
  call_this(TextPanel_DrawPanel, kPanel, 0u);
  EXPECT_EQ(frame.count(), 3u);
}

}  // namespace text_panel_test
