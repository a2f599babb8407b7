/*
 * Runs the box's drawing functions on a box written field by field into guest memory, with a fake
 * console whose vtable slots log each call. A log entry keeps the colour, the stack words and the
 * rectangle as they were on entry, because the drawers reuse the colour field and release their
 * rectangles. The measuring slots answer with fixed sizes, so expected positions can be worked out
 * by hand. Tests of the whole draw let it resolve the records, while those calling a state's
 * drawer directly must store the text record first.
 */
#include <bit>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace dialogue_box_draw_test {

// The box is a bare block of guest memory that the tests address by literal offsets, so a change
// to the field layout in the header has to be repeated here.
constexpr uint32_t kBox = 0x560000;
constexpr uint32_t kConsole = 0x562000;
constexpr uint32_t kConsoleVt = 0x563000;
constexpr uint32_t kGroup = 0x565000;
// Each console slot n gets its own fake at kSlotBase + 0x100 * n; slot 77 therefore sits at
// 0x5B4D00.
constexpr uint32_t kSlotBase = 0x5B0000;
constexpr uint32_t kTextRecord = 0x570000;
constexpr uint32_t kNameRecord = 0x571000;
constexpr uint32_t kText = 0x28000100;
constexpr uint32_t kName = 0x28000200;
// The answer of the faked GetColour. It differs from white and from the prompt and chosen colours,
// so a check can tell which of them was in force.
constexpr uint32_t kStateColour = 0x7F6E4066;

// What a drawing call saw: the console colour and its stack words.
struct Seen {
  // The slot's short name, which drawn() lists to compare the order of calls.
  std::string what;
  uint32_t colour;
  std::vector<uint32_t> args;
  std::vector<uint32_t> rect;  // the rectangle argument's four words at the time of the call
};

// Holds the fake console, the fake resolver and the log shared by the tests. The log is not
// emptied between cases of one test; loops clear it themselves.
class DialogueDrawTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The drawers compare time limits with this guest constant, so it has to be set up before any
    // of them runs.
    put_floats(guest_data::FloatZero, {0.0f});
    st32(guest_data::GameStateInGameScreen, kGroup);
    put_vtable(kConsoleVt, {});
    put_object(kConsole, kConsoleVt);
    st32(kBox + 44, kConsole);
    // Inner rectangle (100, 300, 444, 81).
    put_words(kBox + 28, {100, 300, 444, 81});
    slot(65, "Colours", 8);
    // One even and one odd width, 50 and 71, so the rounding in the centring shows. The result
    // pointer goes back in eax because the drawer reads the size through it.
    slot(71, "MeasureIn", 16, [](GuestContext& g, const FakeCall& k) {
      put_size(k.args[0], k.args[1] == 0x28000041 ? 50 : 71, 30);
      g.g_eax = k.args[0];
    });
    // Prompt A measures 120 x 24 and any other text 80 x 20, so that swapping the two prompts'
    // sizes would move them visibly.
    slot(72, "Measure", 12, [](GuestContext& g, const FakeCall& k) {
      put_size(k.args[0], k.args[1] == 0x28000229 ? 120 : 80, k.args[1] == 0x28000229 ? 24 : 20);
      g.g_eax = k.args[0];
    });
    slot(77, "DrawIn", 20);
    slot(78, "DrawAt", 24);
    slot(79, "Reveal", 24);
    // Prompt and option records stand in for their IDs so the calls show which text they draw.
    resolve_ = &fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).does([this](GuestContext& g,
                                                                                      const FakeCall& k) {
      uint32_t id = k.args[0];
      g.g_eax = id == kText ? (text_present_ ? kTextRecord : 0) : id == kName ? kNameRecord : id == 0 ? 0 : id;
    });
    colour_ = &fake(guest_addr::DialogueBox_GetColour, "Colour").pops(8).does([this](GuestContext& g,
                                                                                   const FakeCall& k) {
      // Notes the state the box is in during the call, which is how the fade test sees the state
      // that was put in for a moment.
      colour_states_.push_back(ld32(g.g_ecx + 48));
      st32(k.args[0], kStateColour);
      g.g_eax = k.args[0];
    });
    panel_ = &fake(guest_addr::TextPanel_DrawPanel, "Panel").pops(4);
    font_ = &fake(guest_addr::Object_ResolvePackageEntry180, "Font").pops(8);
  }
  static void put_size(uint32_t at, uint32_t w, uint32_t h) {
    st32(at, w);
    st32(at + 4, h);
  }
  // Installs a fake in the vtable and logs its calls. The pops value is the bytes of stack
  // arguments, so pops / 4 is also the number of words copied: 20 bytes give five.
  void slot(uint32_t n, const char* name, uint32_t pops,
            std::function<void(GuestContext&, const FakeCall&)> extra = nullptr) {
    uint32_t addr = kSlotBase + 0x100 * n;
    st32(kConsoleVt + 4 * n, addr);
    std::string what = name;
    fake(addr, name).pops(pops).does([this, what, pops, extra](GuestContext& g, const FakeCall& k) {
      std::vector<uint32_t> args(k.args, k.args + pops / 4);
      std::vector<uint32_t> rect;
      // The rectangle pointer is the second argument of DrawIn but the third of MeasureIn. The
      // other slots leave the list empty.
      uint32_t r = what == "DrawIn" ? k.args[1] : what == "MeasureIn" ? k.args[2] : 0;
      if (r != 0) rect = {ld32(r), ld32(r + 4), ld32(r + 8), ld32(r + 12)};
      // Logged before the extra behaviour runs, so the entry shows the input and not what the fake
      // wrote.
      seen_.push_back({what, ld32(kConsole + 132), args, rect});
      if (extra) extra(g, k);
    });
  }
  // Writes eight words from +48 on, with both resolved records zero, then the times. The answer,
  // plate side and text style are not written, so a test that needs them sets them after this
  // call.
  void box(uint32_t state, uint32_t flags, float limit, float elapsed) {
    put_words(kBox + 48, {state, 0, flags, kText, 0x56000001, kName, 0, 0});
    put_floats(kBox + 80, {limit, elapsed});
    stf32(kBox + 92, 3.0f);
  }
  std::vector<std::string> drawn() const {
    std::vector<std::string> out;
    for (const Seen& s : seen_) out.push_back(s.what);
    return out;
  }

  bool text_present_ = true;
  std::vector<Seen> seen_;
  std::vector<uint32_t> colour_states_;
  FakeGuestFunction* resolve_ = nullptr;
  FakeGuestFunction* colour_ = nullptr;
  FakeGuestFunction* panel_ = nullptr;
  FakeGuestFunction* font_ = nullptr;
};

// An empty call log shows that the function returned before asking for a colour or drawing the
// panel. The byte at +583 of the group is its suspended flag.
TEST_F(DialogueDrawTest, ClosedOrHiddenDrawsNothing) {
  box(0, 0, 1.0f, 0.0f);
  EXPECT_EQ(call_this(DialogueBox_Draw, kBox), 0);
  box(1, 0, 1.0f, 0.0f);
  st8(kGroup + 583, 1);
  EXPECT_EQ(call_this(DialogueBox_Draw, kBox), 0);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(DialogueDrawTest, LineWithNamePlate) {
  box(1, 0, 2.0f, 0.5f);
  EXPECT_EQ(call_this(DialogueBox_Draw, kBox), 0);
  EXPECT_EQ(panel_->call(0).args[0], kStateColour);
  // box() zeroed both records, so finding them filled proves the draw resolved them itself.
  EXPECT_EQ(ld32(kBox + 72), kTextRecord);
  EXPECT_EQ(ld32(kBox + 76), kNameRecord);
  ASSERT_EQ(drawn(), (std::vector<std::string>{"DrawIn", "DrawAt"}));
  // Name plate: white, left side at (96, 300 - 22), 192 x 50, alignment 0.
  EXPECT_EQ(seen_[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(seen_[0].args[0], kNameRecord);
  EXPECT_EQ(seen_[0].rect, (std::vector<uint32_t>{96, 278, 192, 50}));
  EXPECT_EQ(seen_[0].args[2], bits(1.0f));
  EXPECT_EQ(seen_[0].args[3], 0u);
  // The line: white, at (320, 300 + 81 / 2), centred.
  EXPECT_EQ(seen_[1].colour, 0xFFFFFFFFu);
  EXPECT_EQ(seen_[1].args, (std::vector<uint32_t>{320, 340, kTextRecord, bits(1.0f), 4, 0}));
  EXPECT_EQ(font_->call(0).args[1], 0x07000001u);
}

// Same box as the left-hand case with just the side byte changed: x moves from 96 to 352 and the
// alignment from 0 to 6, while y and size stay.
TEST_F(DialogueDrawTest, NamePlateOnTheRight) {
  box(1, 0, 2.0f, 0.5f);
  st8(kBox + 104, 1);
  call_this(DialogueBox_Draw, kBox);
  EXPECT_EQ(seen_[0].rect, (std::vector<uint32_t>{352, 278, 192, 50}));
  EXPECT_EQ(seen_[0].args[3], 6u);
}

TEST_F(DialogueDrawTest, LineRunsOutUnlessItHasNoLimit) {
  struct Case {
    float limit;
    float elapsed;
    bool line;
  };
  // Covers a limit just reached, one passed, one still running and a negative one, which never
  // runs out.
  for (const Case& k : {Case{2.0f, 2.0f, false}, Case{2.0f, 3.0f, false}, Case{2.0f, 1.0f, true},
                        Case{-1.0f, 5.0f, true}}) {
    seen_.clear();
    box(1, 0, k.limit, k.elapsed);
    // Without the plate's DrawIn, the length of the log says directly whether the line was drawn.
    st32(kBox + 68, 0);  // no name plate
    call_this(DialogueBox_Draw, kBox);
    EXPECT_EQ(drawn().size(), k.line ? 1u : 0u) << k.limit << " " << k.elapsed;
  }
  // The 16-bit sum wraps.
  seen_.clear();
  box(1, 0, 1.0f, 0.0f);
  st32(kBox + 68, 0);
  // Replaces y, width and height. The centre is 32760 + 20 / 2 = 32770, one step past the point
  // where 16 bits still hold it as a positive number.
  put_words(kBox + 32, {32760, 444, 20});
  call_this(DialogueBox_Draw, kBox);
  EXPECT_EQ(seen_[0].args[1], 0xFFFF8002u);  // 32770 as a signed 16-bit value
}

TEST_F(DialogueDrawTest, NoRecordOrZeroLimitDrawsOnlyThePanel) {
  text_present_ = false;
  box(1, 0, 1.0f, 0.0f);
  call_this(DialogueBox_Draw, kBox);
  EXPECT_EQ(panel_->count(), 1u);
  // The name record is resolved even though the text is missing, but the empty log below shows
  // that its plate is not drawn.
  EXPECT_EQ(ld32(kBox + 76), kNameRecord);
  text_present_ = true;
  box(1, 0, 0.0f, 0.0f);
  call_this(DialogueBox_Draw, kBox);
  EXPECT_EQ(panel_->count(), 2u);
  EXPECT_TRUE(seen_.empty());
  // An unordered limit counts as not equal to zero.
  box(1, 0, std::bit_cast<float>(0x7FC00000u), 0.0f);
  call_this(DialogueBox_Draw, kBox);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"DrawIn", "DrawAt"}));
}

TEST_F(DialogueDrawTest, FadeKeepsThePreviousColourAndDrawsOnlyThePlate) {
  box(3, 0, 1.0f, 0.0f);
  st32(kBox + 52, 2);
  call_this(DialogueBox_Draw, kBox);
  // The colour was asked for in state 2, and the next check finds state 3 back in place.
  EXPECT_EQ(colour_states_, (std::vector<uint32_t>{2}));
  EXPECT_EQ(ld32(kBox + 48), 3u);
  // The single DrawIn is the name plate; neither the line nor the revealed text follows while
  // fading.
  EXPECT_EQ(drawn(), (std::vector<std::string>{"DrawIn"}));
  // Without a previous state the colour is taken in state 3.
  box(3, 0, 1.0f, 0.0f);
  call_this(DialogueBox_Draw, kBox);
  EXPECT_EQ(colour_states_.back(), 3u);
}

// Calls the state's drawer directly, which also reaches a zero limit that DialogueBox_Draw would
// have filtered out.
TEST_F(DialogueDrawTest, RevealedTextAndItsPrompts) {
  struct Case {
    uint32_t flags;
    float limit;
    float elapsed;
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {0x0, 3.0f, 1.0f, {"Colours", "Reveal"}},                                    // still coming in
      {0x1, 3.0f, 3.0f, {"Colours", "Reveal"}},                                    // closes by itself
      {0x0, 3.0f, 3.0f, {"Colours", "Reveal", "Measure", "DrawAt"}},               // one prompt
      {0x0, 0.0f, 3.0f, {"Colours", "Reveal"}},  // drawn only by a direct call: no limit, no prompts
      {0x80, 3.0f, 4.0f, {"Colours", "Reveal", "Measure", "DrawAt", "Measure", "DrawAt"}},
  };
  for (const Case& k : cases) {
    seen_.clear();
    box(2, k.flags, k.limit, k.elapsed);
    // A direct call skips the resolving step, and box() has just cleared this field.
    st32(kBox + 72, kTextRecord);
    EXPECT_EQ(call_this(DialogueBox_DrawText, kBox), 0);
    ASSERT_EQ(drawn(), k.drawn) << k.flags << " " << k.elapsed;
    EXPECT_EQ(seen_[0].args, (std::vector<uint32_t>{0x80824A78, 0x8046223C}));
    EXPECT_EQ(seen_[1].colour, kStateColour);
    EXPECT_EQ(seen_[1].args, (std::vector<uint32_t>{kTextRecord, kBox + 28, bits(3.0f), bits(k.elapsed),
                                                    bits(1.0f), 0}));
  }
  // Two prompts: A right-aligned to 540 (120 x 24), B at 96 (80 x 20), on the bottom 381.
  EXPECT_EQ(seen_[2].args[1], 0x28000229u);
  EXPECT_EQ(seen_[3].colour, 0x80326480u);
  // The loop ended on the two-prompt case, so its six calls are still in the log. x is 540 - 120 =
  // 420 and y is 381 - 24 = 357.
  EXPECT_EQ(seen_[3].args, (std::vector<uint32_t>{420, 357, 0x28000229, bits(1.0f), 0, 0}));
  EXPECT_EQ(seen_[4].args[1], 0x28000228u);
  EXPECT_EQ(seen_[5].args, (std::vector<uint32_t>{96, 361, 0x28000228, bits(1.0f), 0, 0}));
  // One prompt: 0x28000166 (80 x 20) at (460, 361).
  seen_.clear();
  box(2, 0, 3.0f, 3.0f);
  st32(kBox + 72, kTextRecord);
  call_this(DialogueBox_DrawText, kBox);
  ASSERT_EQ(seen_.size(), 4u);
  // The single prompt is 80 wide and 20 high, giving 540 - 80 = 460 and 381 - 20 = 361.
  EXPECT_EQ(seen_[3].args, (std::vector<uint32_t>{460, 361, 0x28000166, bits(1.0f), 0, 0}));
}

TEST_F(DialogueDrawTest, QuestionWithTheChosenOptionHighlighted) {
  std::vector<uint32_t> quad_at_draw;
  auto& glow = fake(guest_addr::PictureQuad_BuildGlow, "Glow").does([](GuestContext& g, const FakeCall& k) {
    // The built record names its rectangle and colour.
    for (uint32_t i = 0; i < 10; ++i) st32(k.args[0] + 4 * i, 0xC0DE0000u + i);
    // The first word is replaced by the requested colour and the second by the rectangle's x, so
    // the drawn quad tells which option it was built for.
    st32(k.args[0], k.args[2]);
    st32(k.args[0] + 4, ld32(k.args[1]));
    g.g_eax = k.args[0];
  });
  auto& quad = fake(guest_addr::SpriteQuad_Draw, "Quad").pops(4).does([&](GuestContext& g, const FakeCall&) {
    // The words are copied during the call, because the quad is a guest local of the drawer and is
    // gone once it returns.
    quad_at_draw.clear();
    for (uint32_t i = 0; i < 10; ++i) quad_at_draw.push_back(ld32(g.g_ecx + 4 * i));
  });
  for (uint32_t answer : {1u, 0u}) {
    seen_.clear();
    // Cleared for each answer so that the count of one below means one highlight per question, not
    // one per test.
    glow.clear();
    box(4, 0, 100.0f, 0.0f);
    st32(kBox + 100, answer);
    st32(kBox + 72, kTextRecord);
    EXPECT_EQ(call_this(DialogueBox_DrawQuestion, kBox), 0);
    ASSERT_EQ(drawn(), (std::vector<std::string>{"DrawIn", "MeasureIn", "DrawIn", "MeasureIn", "DrawIn"}));
    EXPECT_EQ(seen_[0].colour, kStateColour);
    EXPECT_EQ(seen_[0].args, (std::vector<uint32_t>{kTextRecord, kBox + 28, bits(1.0f), 3, 0}));
    // Option boxes at y = 381 - 20, 224 x 40; first option 50 wide, second 71 wide.
    EXPECT_EQ(seen_[1].args[1], 0x28000041u);
    // The chosen option is already white when it is measured, and the other is back in the state
    // colour whichever of the two comes first.
    EXPECT_EQ(seen_[1].colour, answer != 0 ? 0x80FFFFFFu : kStateColour);
    EXPECT_EQ(seen_[3].args[1], 0x28000042u);
    EXPECT_EQ(seen_[3].colour, answer == 0 ? 0x80FFFFFFu : kStateColour);
    EXPECT_EQ(seen_[2].args[0], 0x28000041u);
    EXPECT_EQ(seen_[2].args[3], 3u);
    EXPECT_EQ(seen_[4].args[0], 0x28000042u);
    ASSERT_EQ(glow.count(), 1u);
    EXPECT_EQ(glow.call(0).args[2], 0x50808080u);
    EXPECT_EQ(quad.calls().back().args[0], kConsole);
    EXPECT_EQ(quad_at_draw[0], 0x50808080u);
    EXPECT_EQ(quad_at_draw[1], answer != 0 ? 173u : 387u);
    // The last of the ten words carries the fake's marker, so the copy from the built record
    // reaches its full 40 bytes.
    EXPECT_EQ(quad_at_draw[9], 0xC0DE0009u);
  }
}

TEST_F(DialogueDrawTest, QuestionOptionRectangles) {
  std::vector<std::vector<uint32_t>> rects;
  fake(guest_addr::PictureQuad_BuildGlow, "Glow").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0]; });
  fake(guest_addr::SpriteQuad_Draw, "Quad").pops(4);
  // Takes over slot 77 from the fixture to keep just the rectangles. The measuring fakes still
  // apply, so the widths remain 50 and 71.
  fake(kSlotBase + 0x100 * 77, "DrawIn").pops(20).does([&](GuestContext&, const FakeCall& k) {
    uint32_t r = k.args[1];
    rects.push_back({ld32(r), ld32(r + 4), ld32(r + 8), ld32(r + 12)});
  });
  box(4, 0, 100.0f, 0.0f);
  st32(kBox + 100, 1);
  st32(kBox + 72, kTextRecord);
  call_this(DialogueBox_DrawQuestion, kBox);
  ASSERT_EQ(rects.size(), 3u);
  // The width is 50 + 20 = 70 and x = 96 + 112 - 35 = 173; y is 20 above the bottom at 381, and
  // the height is the measured 30 instead of 40.
  EXPECT_EQ(rects[1], (std::vector<uint32_t>{173, 361, 70, 30}));
  EXPECT_EQ(rects[2], (std::vector<uint32_t>{387, 361, 91, 30}));
}

// The text record is not stored by hand here, since the whole draw resolves it. The first DrawIn
// is the name plate and the second the question, followed by one measure and one draw for each
// option.
TEST_F(DialogueDrawTest, QuestionThroughTheWholeDraw) {
  fake(guest_addr::PictureQuad_BuildGlow, "Glow").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0]; });
  fake(guest_addr::SpriteQuad_Draw, "Quad").pops(4);
  box(4, 0, 100.0f, 0.0f);
  st32(kBox + 100, 1);
  call_this(DialogueBox_Draw, kBox);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"DrawIn", "DrawIn", "MeasureIn", "DrawIn", "MeasureIn", "DrawIn"}));
}

}  // namespace dialogue_box_draw_test
