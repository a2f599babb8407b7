/*
 * Runs the scroll item's construction, setup, update and drawing on guest memory, with faked
 * callees. The base fixture supplies the rectangle, the float constants the routines load and the
 * animation step; the draw fixture adds a package with two line groups and records each text call.
 * Position and cursor live in the item at +816 to +828, and the byte at +844 connects the two
 * halves: drawing sets it once the lines have run out, and the update consumes it to leave the
 * screen. Tests reuse one item across steps, so later expectations depend on earlier calls.
 */
#include "title/game/object_core/scroll_text_item.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace scroll_text_item_test {

// These blocks must not overlap: the item takes 848 bytes of the 0x1000 before its mode object,
// and seven 20-byte lines take 140 of the 0x1000 before the nested group.
constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kModeObj = 0x501000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kOwnerVtable = 0x511000;
constexpr uint32_t kContext = 0x520000;
constexpr uint32_t kContextVtable = 0x521000;
constexpr uint32_t kLines = 0x530000;   // group 0
constexpr uint32_t kNested = 0x531000;  // group 3

class ScrollTextTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The mode word at +384 of this object is not set here; a test that needs the other mode
    // writes 1 there.
    st32(kItem + 788, kModeObj);
    // Expected text x includes the 10, but expected text y does not include the 20: a top of 20.0
    // gives y 20. The fourth word, 200, is also the position expected after Init and after a
    // restart.
    fake(guest_addr::ScreenLayout_GetPixelRect, "Rect").pops(4).does([](GuestContext&, const FakeCall& k) {
      put_words_at(k.args[0], {10, 20, 300, 200});
    });
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatSixTenths, 0.6f);
    stf32(guest_data::ScrollTopThreshold, 5.0f);
    stf32(guest_data::Float_2F0AF0, 0.75f);
    // Update is expected to end with this answer in EAX, so 0x33 tells it from a leftover value.
    animate_ = &fake(guest_addr::ScreenItem_Animate, "Animate").returns(0x33);
  }
  static void put_words_at(uint32_t a, std::initializer_list<uint32_t> v) {
    for (uint32_t w : v) {
      st32(a, w);
      a += 4;
    }
  }
  FakeGuestFunction* animate_;
};

TEST_F(ScrollTextTest, ConstructionAndRect) {
  fake(guest_addr::ScreenItemA_Construct, "BaseCtor");
  call_this(ScrollTextItem_Construct, kItem);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(ld32(kItem), guest_data::ScrollTextItem_vtable);
  // With no block the creator must answer 0. The 848 bytes asked for reach past the finished byte
  // at +844.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(ScrollTextItem_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 848u);
  constexpr uint32_t kRect = 0x540000;
  // The 4 is the count of argument bytes the routine removes; EAX hands back the caller's buffer.
  EXPECT_EQ(call_this(ScreenObject_GetRect192, kItem, kRect), 4);
  EXPECT_EQ(c.g_eax, kRect);
  EXPECT_EQ(ld32(kRect + 8), 300u);
}

TEST_F(ScrollTextTest, InitMeasuresTheFonts) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner, kOwnerVtable);
  st32(kOwnerVtable + 4 * 68, 0x7A0000);
  // The counter tells the two measurements apart: the first answers 12.5, the source of both
  // integer heights, and the second 10.0, the default line height.
  int n = 0;
  fake(0x7A0000, "Height").does([&n](GuestContext& g, const FakeCall&) { g.fpush(n++ == 0 ? 12.5 : 10.0); });
  // Answering the key plus one makes a looked-up word distinguishable from the key it was asked
  // for.
  fake(guest_addr::SortedKeyTable_Find, "Find").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] + 1; });
  auto& resolve = fake(guest_addr::Object_ResolvePackageEntry180, "Resolve").pops(8);
  fake(guest_addr::ClearField112, "Clear112").returns(1);
  st32(guest_data::ScrollWord200, 0x77);
  // Nonzero words and a set finished byte make the reset visible, since Init must overwrite them.
  put_words(kItem + 816, {9, 9, 9, 9});
  st8(kItem + 844, 1);
  EXPECT_EQ(call_this(ScrollTextItem_Init, kItem), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ldf32(kItem + 816), 200.0f);
  EXPECT_EQ(std::vector<uint32_t>({ld32(kItem + 820), ld32(kItem + 824), ld32(kItem + 828)}),
            (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(ld8(kItem + 844), 0u);
  EXPECT_EQ(ld32(kItem + 200), 0x77u);
  EXPECT_EQ(resolve.call(0).ecx, kOwner);
  EXPECT_EQ(resolve.call(0).args[0], 0x0100015Du);
  EXPECT_EQ(resolve.call(0).args[1], 0x07000003u);
  EXPECT_EQ(resolve.call(1).args[1], 0x07000001u);
  EXPECT_EQ(ldf32(kItem + 832), 10.0f);
  EXPECT_EQ(ld32(kItem + 836), 12u);
  EXPECT_EQ(ld32(kItem + 840), 9u);  // 12.5 x 0.75 = 9.375
  // Skippable mode plays the sound instead.
  st32(kModeObj + 384, 1);
  auto& sound = fake(guest_addr::Sound_PlayStream, "Sound");
  // The height fake holds n by reference, so without this reset the second Init would get 10.0 for
  // both measurements.
  n = 0;
  call_this(ScrollTextItem_Init, kItem);
  EXPECT_EQ(std::vector<uint32_t>(sound.call(0).args, sound.call(0).args + 5),
            (std::vector<uint32_t>{0x1B00002F, 30, 1, 0, 0}));
}

TEST_F(ScrollTextTest, UpdateScrollsAndLeaves) {
  stf32(kItem + 816, 100.0f);
  call_this(ScrollTextItem_Update, kItem);
  EXPECT_EQ(ldf32(kItem + 816), 98.5f);
  EXPECT_EQ(c.g_eax, 0x33u);
  EXPECT_EQ(animate_->call(0).ecx, kItem);
  // Mode 1 moves by 0.5 instead of 1.5, from 98.5 to 98.0, and polls for a new press. With no
  // press and the finished byte clear, the state check is not reached.
  st32(kModeObj + 384, 1);
  auto& pressed = fake(guest_addr::Input_TakeNewlyPressed, "Pressed").returns(0);
  auto& state3 = fake(guest_addr::GameState_IsChildInState3, "State3").returns(1);
  auto& post = fake(guest_addr::Sound_PostCmd13, "Post13");
  call_this(ScrollTextItem_Update, kItem);
  EXPECT_EQ(ldf32(kItem + 816), 98.0f);
  EXPECT_EQ(pressed.call(0).args[0], 0x2000u);
  EXPECT_EQ(state3.count(), 0u);
  // The finished flag leaves: without a next SmallObject the game state fades out.
  st8(kItem + 844, 1);
  constexpr uint32_t kOverlay = 0x550000;
  st32(guest_data::OverlayObjectPtr, kOverlay);
  auto& fade = fake(guest_addr::SetField80AndFlag100, "Fade").pops(4);
  call_this(ScrollTextItem_Update, kItem);
  EXPECT_EQ(post.call(0).args[0], 10u);
  EXPECT_EQ(fade.call(0).ecx, guest_data::GameState);
  EXPECT_EQ(fade.call(0).args[0], kOverlay + 624);
  EXPECT_EQ(ld32(kOverlay + 628), 0x3D4CCCCDu);
  // Leaving clears the flag, so the departures below come from the press alone.
  EXPECT_EQ(ld8(kItem + 844), 0u);
  // A press with a next SmallObject: a transition to it, or the special entry.
  pressed.returns(0x2000);
  constexpr uint32_t kNext = 0x560000;
  st32(guest_data::ScrollNextSmallObject, kNext);
  auto& begin = fake(guest_addr::GameState_BeginTransition, "Begin").pops(8);
  call_this(ScrollTextItem_Update, kItem);
  EXPECT_EQ(begin.call(0).args[0], kNext);
  EXPECT_EQ(begin.call(0).args[1], kOverlay + 624);
  // This word in the next object replaces the ordinary transition with the special entry, which
  // sets a record word on a fixed instance and enters by id.
  st32(kNext + 220, 0x010000ED);
  auto& word = fake(guest_addr::SmallObject_SetRecordWord0, "Word0").pops(4);
  auto& enter = fake(guest_addr::GameState_EnterSmallObject, "Enter").pops(12);
  call_this(ScrollTextItem_Update, kItem);
  EXPECT_EQ(word.call(0).ecx, guest_data::SmallObject6B58Instance);
  EXPECT_EQ(word.call(0).args[0], 0x4A000000u);
  EXPECT_EQ(std::vector<uint32_t>(enter.call(0).args, enter.call(0).args + 3),
            (std::vector<uint32_t>{0x01000037u, 0xFFFFFFFFu, kOverlay + 624}));
  // Not in state 3: nothing leaves.
  state3.returns(0);
  call_this(ScrollTextItem_Update, kItem);
  // The command is posted once per departure: the fade, the transition and the special entry make
  // three, and the refused update adds none.
  EXPECT_EQ(post.count(), 3u);
}

// Feeds the draw routine line records from guest memory and collects what reaches the context's
// text slot.
class ScrollDrawTest : public ScrollTextTest {
 protected:
  struct Drawn {
    uint32_t text;
    int32_t x, y, w;
    float scale;
  };
  void SetUp() override {
    ScrollTextTest::SetUp();
    st32(kContext, kContextVtable);
    st32(kContextVtable + 4 * 77, 0x7B0000);
    fake(guest_addr::ScreenItem_Draw, "Base").pops(4);
    fake(guest_addr::PackageEntryRef_BindByKey, "Bind").pops(8).returns(1);
    fake(guest_addr::PackageEntryRef_GetItem, "Item").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0 ? kLines : k.args[0] == 3 ? kNested : 0;
    });
    fake(guest_addr::PackageEntryRef_GetItemWord, "Count").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == 0 ? main_count_ : k.args[0] == 3 ? 1 : 0;
    });
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x570000);
    fake(guest_addr::Object_ResolvePackageEntry180, "Font").pops(8);
    // The offset of 0x100 shows that a drawn text went through the resolver: id 1 must arrive as
    // 0x101.
    fake(guest_addr::IdContainer_Resolve, "Resolve").pops(12).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] + 0x100;
    });
    // The rectangle arrives by address, so its words are copied during the call, while they still
    // belong to this text.
    fake(0x7B0000, "DrawText").pops(20).does([this](GuestContext&, const FakeCall& k) {
      drawn_.push_back({k.args[0], lds32(k.args[1]), lds32(k.args[1] + 4), lds32(k.args[1] + 8), k.arg_f32(2)});
    });
    stf32(kItem + 832, 10.0f);
    put_words(kItem + 836, {16, 12});
    // Command bodies in the routine: 1 spacing, 2 nothing, 3 large, 4 medium, 5 nested.
    const uint32_t e = guest_addr::ScrollTextItem_Draw;
    // The table is filled from entry 1, and entries 6 to 8 share the body of command 2.
    put_words(guest_data::ScrollTextItem_Draw_CommandJumpTable + 4,
              {e + 0x100, e + 0x110, e + 0x120, e + 0x130, e + 0x140, e + 0x110, e + 0x110, e + 0x110});
    put_words(guest_data::ScrollTextItem_Draw_KindJumpTable,
              {e + 0x200, e + 0x210, e + 0x220, e + 0x230, e + 0x240, e + 0x250});
    st8(guest_data::TextIdContainer + 4, 3);
  }
  // Writes one 20-byte record, so neighbours in a group must be 20 apart. The texts present set
  // the column width: one takes the full 300, two take 150 each and three take 100 each.
  void line(uint32_t at, uint32_t t0, uint32_t t1, uint32_t t2, uint32_t flags, uint8_t param = 0, uint16_t kind = 0) {
    put_words(at, {t0, t1, t2, flags});
    st8(at + 16, param);
    st16(at + 18, kind);
  }
  void draw() {
    drawn_.clear();
    EXPECT_EQ(call_this(ScrollTextItem_Draw, kItem, kContext), 4);
  }
  uint32_t main_count_ = 0;
  std::vector<Drawn> drawn_;
};

TEST_F(ScrollDrawTest, LinesAreLaidOutInColumns) {
  const uint32_t none = 0xFFFFFFFFu;
  line(kLines + 0, 1, none, none, 0x10);
  line(kLines + 20, 2, 3, none, 0x03);          // large
  line(kLines + 40, none, none, none, 0x01, 7); // spacing 7
  line(kLines + 60, 4, 5, 6, 0x04);             // medium, three columns
  line(kLines + 80, 9, none, none, 0x100);      // skipped
  line(kLines + 100, 8, none, none, 0, 0, 3);   // kind 3 -> code 3 (index 1)
  line(kLines + 120, 7, none, none, 0, 0, 2);   // kind 2 -> code 2, not 3: hidden
  // Kind 3 goes through index 1 and kind 2 through index 0. With the selector byte at 3, only the
  // line of kind 3 is shown.
  st8(guest_data::ScrollTextItem_Draw_KindCaseIndex + 3, 1);
  st8(guest_data::ScrollTextItem_Draw_KindCaseIndex + 2, 0);
  main_count_ = 7;
  // From y 20 the default line adds 10, the large one 16, the spacing 7 and the medium one 12,
  // giving 30, 46, 53 and 65. The skipped line adds nothing, so text 8 lands at 65.
  stf32(kItem + 816, 20.0f);
  draw();
  ASSERT_EQ(drawn_.size(), 7u);
  EXPECT_EQ(drawn_[0].text, 0x101u);
  EXPECT_EQ(drawn_[0].y, 20);
  EXPECT_EQ(drawn_[0].w, 300);
  EXPECT_EQ(drawn_[0].scale, 1.0f);  // the default scale selects the second font at 1.0
  EXPECT_EQ(drawn_[1].y, 30);
  EXPECT_EQ(drawn_[1].w, 150);
  EXPECT_EQ(drawn_[2].x, 10 + 150);
  EXPECT_EQ(drawn_[2].scale, 1.0f);
  EXPECT_EQ(drawn_[3].y, 30 + 16 + 7);
  EXPECT_EQ(drawn_[3].scale, 0.8f);
  EXPECT_EQ(drawn_[4].x, 10 + 100);
  EXPECT_EQ(drawn_[5].x, 10 + 200);
  EXPECT_EQ(drawn_[6].text, 0x108u);
  EXPECT_EQ(drawn_[6].y, 53 + 12);
  EXPECT_EQ(ld32(kContext + 132), 0x80FFFFFFu);
}

TEST_F(ScrollDrawTest, TopLinesLeaveTheCursorAndTheTextRestarts) {
  const uint32_t none = 0xFFFFFFFFu;
  line(kLines + 0, 1, none, none, 0);
  line(kLines + 20, 2, none, none, 0x05, 3);  // nested group 3
  line(kLines + 40, 4, none, none, 0);
  line(kNested, 9, none, none, 0x20);
  main_count_ = 3;
  stf32(kItem + 816, 0.0f);  // the first line is above the threshold
  draw();
  ASSERT_EQ(drawn_.size(), 3u);
  EXPECT_EQ(drawn_[0].text, 0x101u);
  EXPECT_EQ(drawn_[1].text, 0x109u);  // the nested group's line
  EXPECT_EQ(drawn_[1].y, 10);
  EXPECT_EQ(drawn_[2].text, 0x104u);  // back to the main group after the nested one
  EXPECT_EQ(ldf32(kItem + 816), 10.0f);
  EXPECT_EQ(ld32(kItem + 820), 1u);
  // All gone: +816 + y not above zero restarts at the bottom.
  stf32(kItem + 816, -200.0f);
  // Index 3 is past the last of the three lines, so nothing remains to draw and the top of -200.0
  // triggers the restart.
  put_words(kItem + 820, {3, 0, 0});
  draw();
  EXPECT_TRUE(drawn_.empty());
  EXPECT_EQ(ldf32(kItem + 816), 200.0f);
  EXPECT_EQ(ld8(kItem + 844), 1u);
  EXPECT_EQ(ld32(kItem + 820), 0u);
}

}  // namespace scroll_text_item_test
