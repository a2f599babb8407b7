/*
 * Checks the caption box through its life: construction, showing, counting down, drawing and
 * reset. The box lies in guest memory, where its text ID, text record and seconds left are the
 * words at + 48, + 52 and + 56. The panel, renderer and console calls are fakes, so the tests
 * judge the stored fields, the arguments passed on and the order of the calls.
 */
#include <bit>
#include <cstdint>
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
#include "title/symbols/game_screen_objects_1.h"

namespace caption_box_test {

constexpr uint32_t kBox = 0x560000;
constexpr uint32_t kRenderer = 0x561000;
constexpr uint32_t kConsole = 0x562000;
constexpr uint32_t kConsoleVt = 0x563000;
constexpr uint32_t kDrawText = 0x564000;
constexpr uint32_t kGroup = 0x565000;

class CaptionBoxTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The box code loads its zero and its tick length from guest memory, so both must be set
    // before a test runs. A quarter second is exact in binary, which lets the countdown be
    // compared for equality.
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::TickOverFrameRate, {0.25f});
    // ID 0x28000077 plays the text without a record; other IDs resolve to record_.
    resolve_ = &fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).does(
        [this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(g.g_ecx, guest_data::TextIdContainer);
          g.g_eax = k.args[0] == 0x28000077 ? 0 : record_;
        });
  }
  uint32_t record_ = 0x570000;
  FakeGuestFunction* resolve_ = nullptr;
};

TEST_F(CaptionBoxTest, ConstructAndDeletingDestruct) {
  auto& base = fake(guest_addr::TextPanel_Construct, "PanelConstruct");
  // Non-zero values beforehand, so that the zeros checked below must come from the constructor.
  put_words(kBox + 48, {1, 2, 3});
  EXPECT_EQ(call_this(CaptionBox_Construct, kBox), 0);
  EXPECT_EQ(c.g_eax, kBox);
  EXPECT_EQ(base.call(0).ecx, kBox);
  EXPECT_EQ(ld32(kBox), guest_data::CaptionBox_vtable);
  for (uint32_t a : {48u, 52u, 56u}) EXPECT_EQ(ld32(kBox + a), 0u);
  fake(guest_addr::PanelBox_Destruct, "MemberDestruct");
  // The log is read when the memory is freed; its first entry shows that the destructor ran before
  // that.
  expect_deleting_dtor(CaptionBox_DeletingDestruct, guest_addr::MemFree, kBox,
                       [this](uint32_t, uint32_t) { EXPECT_EQ(call_log().front(), "MemberDestruct"); });
}

TEST_F(CaptionBoxTest, ShowPlacesTheLineAboveTheBottom) {
  st32(guest_data::RendererObject, kRenderer);
  // Fills the view rectangle as x 0, y 16, width 640, height 448. The box's top edge is then 16 +
  // 448 - 64 = 400.
  fake(guest_addr::CopyVector56, "Copy").pops(4).does([this](GuestContext&, const FakeCall& k) {
    put_words(k.args[0], {0, 16, 640, 448});
  });
  auto& rect = fake(guest_addr::TextPanel_SetRect, "SetRect").pops(16);
  // The result 8 is the stack space of the two arguments, which the method removes itself.
  EXPECT_EQ(call_this(CaptionBox_Show, kBox, 0x28000001u, 3.5f), 8);
  EXPECT_EQ(ld32(kBox + 48), 0x28000001u);
  EXPECT_EQ(ld32(kBox + 52), record_);
  EXPECT_EQ(ldf32(kBox + 56), 3.5f);
  const FakeCall& k = rect.call(0);
  EXPECT_EQ(k.ecx, kBox);
  EXPECT_EQ((std::vector<uint32_t>{k.args[0], k.args[1], k.args[2], k.args[3]}),
            (std::vector<uint32_t>{96, 400, 448, 32}));
}

TEST_F(CaptionBoxTest, ResetAndIsShowing) {
  auto& hide = fake(guest_addr::TextPanel_Hide, "Hide");
  struct Case {
    uint32_t id;
    float seconds;
    uint8_t want;
  };
  // Covers each way to fail: no text, zero time, negative time, and a quiet NaN, which compares
  // false with everything.
  for (const Case& k : {Case{1, 2.0f, 1}, Case{0, 2.0f, 0}, Case{1, 0.0f, 0}, Case{1, -1.0f, 0},
                        Case{1, std::bit_cast<float>(0x7FC00000u), 0}}) {
    st32(kBox + 48, k.id);
    stf32(kBox + 56, k.seconds);
    EXPECT_EQ(call_this(CaptionBox_IsShowing, kBox), 0);
    EXPECT_EQ(c.al(), k.want) << k.id << " " << k.seconds;
  }
  put_words(kBox + 48, {1, 2, 3});
  // Reset jumps into the Hide fake, so the 0 returned here is the fake's own stack cleanup.
  EXPECT_EQ(call_this(CaptionBox_Reset, kBox), 0);
  for (uint32_t a : {48u, 52u, 56u}) EXPECT_EQ(ld32(kBox + a), 0u);
  EXPECT_EQ(hide.call(0).ecx, kBox);
}

// From 0.625 the ticks give 0.375 and 0.125, then the clamp gives 0. The fourth tick shows that a
// finished box stays there.
TEST_F(CaptionBoxTest, TickCountsDownToExactlyZero) {
  stf32(kBox + 56, 0.625f);
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(call_this(CaptionBox_Tick, kBox), 0);
    seen.push_back(ldf32(kBox + 56));
  }
  EXPECT_EQ(seen, (std::vector<float>{0.375f, 0.125f, 0.0f, 0.0f}));  // -0.125 ends at 0.0
}

TEST_F(CaptionBoxTest, DrawPanelAndCentredText) {
  st32(guest_data::GameStateInGameScreen, kGroup);
  st32(kBox + 44, kConsole);
  put_vtable(kConsoleVt, {});
  // Slot 77 of the console's vtable is the text call, at byte offset 308.
  st32(kConsoleVt + 4 * 77, kDrawText);
  put_object(kConsole, kConsoleVt);
  st32(guest_data::TextIconPackage, 0x5A0000);
  auto& panel = fake(guest_addr::TextPanel_DrawPanel, "Panel").pops(4);
  auto& font = fake(guest_addr::Object_ResolvePackageEntry180, "Font").pops(8);
  auto& text = fake(kDrawText, "DrawText").pops(20);
  st32(kBox + 48, 0x28000001);
  stf32(kBox + 56, 1.0f);
  EXPECT_EQ(call_this(CaptionBox_Draw, kBox), 0);
  // The order matters: the panel lies under the text, and the font must be selected before the
  // text is drawn.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Panel", "Resolve", "Font", "DrawText"}));
  EXPECT_EQ(panel.call(0).args[0], 0x80326480u);
  EXPECT_EQ(font.call(0).ecx, kConsole);
  EXPECT_EQ(font.call(0).args[0], 0x5A0000u);
  EXPECT_EQ(font.call(0).args[1], 0x07000001u);
  EXPECT_EQ(ld32(kConsole + 132), 0x80326480u);
  // The third argument is the bit pattern of the float 1.0, and the second is the address of the
  // inner rectangle inside the box, not a copy.
  const FakeCall& k = text.call(0);
  EXPECT_EQ((std::vector<uint32_t>{k.args[0], k.args[1], k.args[2], k.args[3], k.args[4]}),
            (std::vector<uint32_t>{record_, kBox + 28, 0x3F800000u, 4, 0}));
  // Hidden by an open screen, or out of time: nothing; a text without record: the panel only.
  clear_calls();
  // The time is still 1.0 here, so only the group's suspended byte can stop the drawing. It is
  // cleared again before the time is set to 0, so each condition is tested alone.
  st8(kGroup + 583, 1);
  call_this(CaptionBox_Draw, kBox);
  st8(kGroup + 583, 0);
  stf32(kBox + 56, 0.0f);
  call_this(CaptionBox_Draw, kBox);
  EXPECT_TRUE(call_log().empty());
  stf32(kBox + 56, 1.0f);
  st32(kBox + 48, 0x28000077);
  call_this(CaptionBox_Draw, kBox);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Panel", "Resolve"}));
  // Draw stores the failed lookup too, replacing the record left by the first draw.
  EXPECT_EQ(ld32(kBox + 52), 0u);
}

}  // namespace caption_box_test
