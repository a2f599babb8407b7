/*
 * Checks the screen element's measuring, drawing, layout reset and release forwarding against
 * guest memory filled in by hand. The fixture gives the element, the owner and the draw target one
 * shared vtable whose slots lead to distinct addresses, and puts fakes at the addresses the code
 * calls. A test sets fields, calls the function and then compares the outputs, the recorded
 * arguments and the order of names in the call log. Fakes set up in a test replace the fixture's
 * defaults for the same address.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace screen_element_test {

// Guest addresses for the records the tests build, spaced so that the fields of one do not run
// into the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kRenderer = 0x520000;
constexpr uint32_t kTarget = 0x530000;
constexpr uint32_t kAsset = 0x540000;
constexpr uint32_t kSection = 0x541000;
constexpr uint32_t kRecord = 0x542000;
constexpr uint32_t kHeader = 0x543000;
constexpr uint32_t kScene = 0x550000;
constexpr uint32_t kOut = 0x560000;
constexpr uint32_t kBox = 0x570000;

// Gives each vtable slot an address of its own, 16 bytes apart, where a fake can stand: slot 2 is
// at 0x600020.
uint32_t slot_addr(uint32_t i) { return 0x600000 + 16 * i; }

// Supplies a working font, a 400 x 300 box and a 640 x 480 screen, so that a measuring test needs
// to add just a layout service and its texts.
class ScreenElementTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t i = 0; i < 64; ++i) st32(kVtable + 4 * i, slot_addr(i));
    // The three objects share a vtable, so a slot's fake answers for whichever object is called;
    // the tests tell them apart by the recorded ecx.
    for (uint32_t o : {kObj, kOwner, kTarget}) put_object(o, kVtable);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(guest_data::RendererObject, kRenderer);
    st32(guest_data::TextIconPackage, 0x4321);
    // Non-zero lets ScreenObjectA_MeasureText go on to the layout call.
    st32(kOwner + ScreenElement::kOwnerFont, 1);
    fake(guest_addr::ScreenLayout_GetPixelRect, "PixelRect").pops(4).does(
        [](GuestContext&, const FakeCall& f) { put_words_at(f.args[0], 400, 300); });
    fake(guest_addr::Object_ResolvePackageEntry180, "Font").pops(8);
    fake(guest_addr::CopyVector56, "ScreenRect").pops(4).does(
        [](GuestContext&, const FakeCall& f) { put_words_at(f.args[0], 640, 480); });
  }
  // A PixelRect {0, 0, w, h} (also the renderer's rectangle: its third and fourth words).
  static void put_words_at(uint32_t rect, uint32_t w, uint32_t h) {
    st32(rect + ViewRect::kX, 0);
    st32(rect + ViewRect::kY, 0);
    st32(rect + ViewRect::kWidth, w);
    st32(rect + ViewRect::kHeight, h);
  }
  // The layout service writes `lines` {start, width} and the height word.
  FakeGuestFunction& layout_service(uint32_t slot, std::vector<std::pair<uint16_t, uint16_t>> lines,
                                    int16_t height) {
    // Six arguments make the 24 bytes popped: text, rectangle, record, mode, weight and a zero.
    // The lines and height are captured by value, since the fake runs after this helper has
    // returned.
    return fake(slot_addr(slot), "Layout").pops(24).does([lines, height](GuestContext&,
                                                                        const FakeCall& f) {
      uint32_t rec = f.args[2];
      st8(rec + TextLayoutRecord::kLineCount, static_cast<uint8_t>(lines.size()));
      st16(rec + TextLayoutRecord::kHeight, static_cast<uint16_t>(height));
      for (uint32_t i = 0; i < lines.size(); ++i) {
        // Line records are 16 bytes apart, which has to agree with the stride the measuring loop
        // uses.
        st16(rec + TextLayoutRecord::kLineStart + 16 * i, lines[i].first);
        st16(rec + TextLayoutRecord::kLineWidth + 16 * i, lines[i].second);
      }
    });
  }
};

// Both texts are passed, and the fake stands in layout slot A, so the test also shows that the
// first text takes priority.
TEST_F(ScreenElementTest, MeasureTextOfOneLine) {
  st32(kObj + ScreenModel::kItemMode, 4);
  auto& a = layout_service(ScreenElement::kOwnerSlotLayoutA, {{10, 50}}, 19);
  EXPECT_EQ(call_this(ScreenObjectA_MeasureText, kObj, kOut, kOut + 4, kBox, 0x111u, 0x222u), 20);
  EXPECT_EQ(c.g_eax, 1u);
  // The line runs from 10 to 60, hence 60 - 10 + 1 = 51; the height word 19 gives 20.
  EXPECT_EQ(ld32(kOut), 51u);
  EXPECT_EQ(ld32(kOut + 4), 20u);
  ASSERT_EQ(a.count(), 1u);
  EXPECT_EQ(a.call(0).ecx, kOwner);
  EXPECT_EQ(a.call(0).args[0], 0x111u);
  // The fourth argument is the element's kItemMode, set to 4 above.
  EXPECT_EQ(a.call(0).args[3], 4u);
  // The rectangle is held inside the screen less 32 pixels.
  EXPECT_EQ(ld32(a.call(0).args[1] + ViewRect::kWidth), 400u);
  // Neither side is cut here: the limits are 640 - 32 = 608 and 480 - 32 = 448.
  EXPECT_EQ(ld32(a.call(0).args[1] + ViewRect::kHeight), 300u);
}

// Covers the smaller screen together with two fallbacks: a box of 0 and a missing first text.
TEST_F(ScreenElementTest, MeasureTextHoldsTheRectangleInsideTheScreen) {
  fake(guest_addr::CopyVector56, "ScreenRect").pops(4).does(
      [](GuestContext&, const FakeCall& f) { put_words_at(f.args[0], 320, 200); });
  auto& b = layout_service(ScreenElement::kOwnerSlotLayoutB, {{0, 5}}, 0);
  auto& px = fake(guest_addr::ScreenLayout_GetPixelRect, "PixelRect").pops(4).does(
      [](GuestContext&, const FakeCall& f) { put_words_at(f.args[0], 400, 100); });
  // The first 0 is the box and the second is text A, so the default box is measured and layout
  // slot B is called.
  EXPECT_EQ(call_this(ScreenObjectA_MeasureText, kObj, kOut, kOut + 4, 0u, 0u, 0x222u), 20);
  EXPECT_EQ(px.call(0).ecx, guest_data::ScreenObjectA_DefaultBox);
  // The width limit is 320 - 32 = 288, below the box's 400. The height limit is 200 - 32 = 168,
  // above the box's 100, so the height stays.
  EXPECT_EQ(ld32(b.call(0).args[1] + ViewRect::kWidth), 288u);
  EXPECT_EQ(ld32(b.call(0).args[1] + ViewRect::kHeight), 100u);
  // Start 0 and width 5 give 6, and a height word of 0 still gives 1.
  EXPECT_EQ(ld32(kOut), 6u);
  EXPECT_EQ(ld32(kOut + 4), 1u);
}

TEST_F(ScreenElementTest, MeasureTextTakesInCountMinusOneLinesFromTheFirst) {
  // Lines: 20..60, 5..45, 0..200. The last line record is not read.
  layout_service(ScreenElement::kOwnerSlotLayoutA, {{20, 40}, {5, 40}, {0, 200}}, 29);
  EXPECT_EQ(call_this(ScreenObjectA_MeasureText, kObj, kOut, kOut + 4, kBox, 1u, 0u), 20);
  // The smallest start read is 5 and the largest end is 60, so 60 - 5 + 1 = 56. Taking in the
  // third record would give 201.
  EXPECT_EQ(ld32(kOut), 56u);
  EXPECT_EQ(ld32(kOut + 4), 30u);
}

// Three ways to get no lines: no text, no font on the owner, and a layout that reports a count of
// 0.
TEST_F(ScreenElementTest, MeasureTextWithoutTextOrFontIsOneByOne) {
  EXPECT_EQ(call_this(ScreenObjectA_MeasureText, kObj, kOut, kOut + 4, kBox, 0u, 0u), 20);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOut), 1u);
  EXPECT_EQ(ld32(kOut + 4), 1u);
  st32(kOwner + ScreenElement::kOwnerFont, 0);
  auto& a = layout_service(ScreenElement::kOwnerSlotLayoutA, {{0, 5}}, 0);
  EXPECT_EQ(call_this(ScreenObjectA_MeasureText, kObj, kOut, kOut + 4, kBox, 1u, 0u), 20);
  EXPECT_EQ(c.g_eax, 0u);
  // With the font word at 0 the layout service is not even asked, although a text is given.
  EXPECT_EQ(a.count(), 0u);
  // No lines.
  st32(kOwner + ScreenElement::kOwnerFont, 1);
  layout_service(ScreenElement::kOwnerSlotLayoutA, {}, 0);
  EXPECT_EQ(call_this(ScreenObjectA_MeasureText, kObj, kOut, kOut + 4, kBox, 1u, 0u), 20);
  EXPECT_EQ(c.g_eax, 0u);
}

// Walks one element through the cases in turn, changing the id, the scene member and the lookup's
// answer between calls; fields set earlier stay in force.
TEST_F(ScreenElementTest, ContentSizeByKind) {
  st32(kAsset + ScreenModel::kPackageData, kSection);
  st32(kRecord + FrontQuad::kTextureHeader, kHeader);
  st16(kHeader + FrontQuad::kHeaderWidth, 64);
  st16(kHeader + FrontQuad::kHeaderHeight, 32);
  auto& find = fake(guest_addr::Package_FindRecord196, "FindRecord").pops(4).returns(kRecord);
  st32(kObj + ScreenModel::kAssetObject, kAsset);
  st32(kObj + ScreenModel::kSubId, 0x06000001);
  // The sevens are markers: a 7 found after a call means that the output was not written.
  put_words(kOut, {7, 7});
  EXPECT_EQ(call_this(ScreenObjectA_GetContentSize, kObj, kOut, kOut + 4, kBox), 12);
  EXPECT_EQ(c.g_eax, 1u);
  // The lookup runs on the package data reached through the asset object, and gets the full id,
  // not just its class.
  EXPECT_EQ(find.call(0).ecx, kSection);
  EXPECT_EQ(find.call(0).args[0], 0x06000001u);
  EXPECT_EQ(ld32(kOut), 64u);
  EXPECT_EQ(ld32(kOut + 4), 32u);
  // No record: the outputs stay.
  fake(guest_addr::Package_FindRecord196, "FindRecord").pops(4).returns(0);
  put_words(kOut, {7, 7});
  EXPECT_EQ(call_this(ScreenObjectA_GetContentSize, kObj, kOut, kOut + 4, kBox), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOut), 7u);
  // A scene member: 0 x 0.
  st32(kObj + ScreenModel::kScene, kScene);
  // The id is still that of a picture, so this shows that the scene member is tested before the
  // class.
  EXPECT_EQ(call_this(ScreenObjectA_GetContentSize, kObj, kOut, kOut + 4, kBox), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_EQ(ld32(kOut + 4), 0u);
  // Text: the texts of slot 35 are measured.
  st32(kObj + ScreenModel::kScene, 0);
  st32(kObj + ScreenModel::kSubId, 0x28000003);
  // Writes the first text alone; the second stays at the 0 that the caller put there.
  fake(slot_addr(ScreenElement::kSlotTexts), "Texts").pops(8).does(
      [](GuestContext&, const FakeCall& f) { st32(f.args[0], 0x999); });
  auto& a = layout_service(ScreenElement::kOwnerSlotLayoutA, {{0, 9}}, 4);
  EXPECT_EQ(call_this(ScreenObjectA_GetContentSize, kObj, kOut, kOut + 4, kBox), 12);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(a.call(0).args[0], 0x999u);
  // A line from 0 to 9 gives 10.
  EXPECT_EQ(ld32(kOut), 10u);
  // Another class.
  st32(kObj + ScreenModel::kSubId, 0x1A000003);
  // 0x1A000000 is neither the picture class nor a text class, so the call just returns 0.
  EXPECT_EQ(call_this(ScreenObjectA_GetContentSize, kObj, kOut, kOut + 4, kBox), 12);
  EXPECT_EQ(c.g_eax, 0u);
}

// Separates the two early exits, which skip the refresh, from a state other than 3, which skips
// the drawing but keeps the refresh.
TEST_F(ScreenElementTest, DrawIsSuppressedOrOnlyRefreshesOutsideState3) {
  auto& refresh = fake(guest_addr::ScreenObject_Refresh, "Refresh").pops(4).returns(0x44);
  st32(kObj + ScreenElement::kHoldCount, 1);
  EXPECT_EQ(call_this(ScreenObjectA_Draw, kObj, kTarget), 4);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kObj + ScreenElement::kHoldCount, 0);
  // 0x40 is the suppressing bit in the flags byte. The refresh count is checked after both early
  // exits, so it covers the hold count as well.
  st8(kObj + ScreenElement::kTaskFlagsByte, 0x40);
  EXPECT_EQ(call_this(ScreenObjectA_Draw, kObj, kTarget), 4);
  EXPECT_EQ(refresh.count(), 0u);
  st8(kObj + ScreenElement::kTaskFlagsByte, 0);
  st32(kObj + ScreenRecord::kState, 4);
  // The outline is asked for, yet the log holds nothing but the refresh: the frame too depends on
  // the state.
  st8(kObj + ScreenElement::kOutlineFlag, 1);
  EXPECT_EQ(call_this(ScreenObjectA_Draw, kObj, kTarget), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Refresh"}));
  // 0x44 comes from the fake refresh, which shows that its answer is passed on to the caller.
  EXPECT_EQ(c.g_eax, 0x44u);
}

// Follows the longest text path: colour, font, texts, shadow, text, outline, refresh.
TEST_F(ScreenElementTest, DrawShadowedTextThenOutline) {
  st32(kObj + ScreenRecord::kState, 3);
  st32(kObj + ScreenModel::kSubId, 0x22000001);
  // Two consecutive words: the font package and, after it, the font id. The font call below
  // receives them in that order.
  put_words(kObj + ScreenElement::kFontPackage, {0x777, 0x07000002});
  st8(kObj + ScreenElement::kShadowFlag, 1);
  st8(kObj + ScreenElement::kOutlineFlag, 1);
  fake(guest_addr::ScreenObject_GetTintColour, "Tint").pops(4).does(
      [](GuestContext& g, const FakeCall& f) {
        st32(f.args[0], 0x80FFFFFF);
        g.g_eax = 1;
      });
  auto& font = fake(guest_addr::Object_ResolvePackageEntry180, "Font").pops(8);
  fake(slot_addr(ScreenElement::kSlotTexts), "Texts").pops(8).does(
      [](GuestContext&, const FakeCall& f) {
        st32(f.args[0], 0xA);
        st32(f.args[1], 0xB);
      });
  fake(guest_addr::ScreenObject_GetRect, "Rect").pops(4).does(
      [](GuestContext& g, const FakeCall& f) {
        st32(f.args[0] + ViewRect::kX, 10);
        st32(f.args[0] + ViewRect::kY, 20);
        st32(f.args[0] + ViewRect::kWidth, 100);
        st32(f.args[0] + ViewRect::kHeight, 30);
        g.g_eax = f.args[0];
      });
  auto& modulate = fake(guest_addr::TintRamp_ModulateColour, "Modulate").pops(8).does(
      [](GuestContext& g, const FakeCall& f) {
        // A colour unlike the tint's 0x80FFFFFF, so that the shadow and the text can be told apart
        // in the recorded calls.
        st32(f.args[0], 0x40000000);
        g.g_eax = f.args[0];
      });
  // The rectangle's words are copied during the call, because it lies in a guest local that is
  // gone once the draw returns.
  std::vector<std::vector<uint32_t>> texts;
  fake(slot_addr(ScreenElement::kSlotDrawText), "Text").pops(20).does(
      [&](GuestContext&, const FakeCall& f) {
        texts.push_back({f.args[0], f.args[1], f.args[2], ld32(f.args[3] + ViewRect::kX),
                         ld32(f.args[3] + ViewRect::kY), ld32(f.args[3] + ViewRect::kWidth),
                         f.args[4]});
      });
  fake(guest_addr::TintRamp_GetColour, "OutlineColour").pops(4).does(
      [](GuestContext& g, const FakeCall& f) {
        st32(f.args[0], 0x12345678);
        g.g_eax = f.args[0];
      });
  auto& outline = fake(guest_addr::ScreenObject_DrawRectFrame, "Outline");
  fake(guest_addr::ScreenObject_Refresh, "Refresh").pops(4).returns(0);
  EXPECT_EQ(call_this(ScreenObjectA_Draw, kObj, kTarget), 4);
  // Rect appears twice because the outline fetches the rectangle for itself, and the first of the
  // two Text entries is the shadow.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Tint", "Font", "Texts", "Rect", "Modulate", "Text", "Text",
                                      "Rect", "OutlineColour", "Outline", "Refresh"}));
  EXPECT_EQ(font.call(0).ecx, kTarget);
  EXPECT_EQ(font.call(0).args[0], 0x777u);
  EXPECT_EQ(font.call(0).args[1], 0x07000002u);
  EXPECT_EQ(modulate.call(0).args[1], 0x80000000u);
  // The shadow's rectangle is (12, 22), two pixels right and down from (10, 20), with the same
  // width of 100. The next line shows that the original rectangle was not moved.
  EXPECT_EQ(texts[0], (std::vector<uint32_t>{kTarget, 0xA, 0xB, 12, 22, 100, 0x40000000}));
  EXPECT_EQ(texts[1], (std::vector<uint32_t>{kTarget, 0xA, 0xB, 10, 20, 100, 0x80FFFFFF}));
  // The frame is a method of the target: (rectangle, colour, thickness, edges), removing 16.
  EXPECT_EQ(outline.call(0).ecx, kTarget);
  EXPECT_EQ(outline.call(0).args[1], 0x12345678u);
  EXPECT_EQ(outline.call(0).args[2], 1u);
  EXPECT_EQ(outline.call(0).args[3], 15u);
}

// Draws the same element twice, first as a picture and then, once it has a scene member, as a
// model.
TEST_F(ScreenElementTest, DrawPictureAndModel) {
  st32(kObj + ScreenRecord::kState, 3);
  st32(kObj + ScreenModel::kAssetObject, kAsset);
  st32(kAsset + ScreenModel::kPackageData, kSection);
  st32(kObj + ScreenModel::kSubId, 0x06000001);
  fake(guest_addr::Package_FindRecord196, "FindRecord").pops(4).returns(kRecord);
  auto& pic = fake(slot_addr(ScreenElement::kTargetSlotPicture), "Picture").pops(12);
  auto& state = fake(slot_addr(ScreenElement::kTargetSlotPictureState), "State").pops(4);
  auto& quad = fake(slot_addr(ScreenElement::kSlotFillQuad), "Quad").pops(8);
  auto& draw = fake(slot_addr(ScreenElement::kSlotDrawPicture), "DrawPicture").pops(4);
  fake(guest_addr::ScreenObject_Refresh, "Refresh").pops(4).returns(0);
  EXPECT_EQ(call_this(ScreenObjectA_Draw, kObj, kTarget), 4);
  // The target receives the record and state before the element fills its quad and draws.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindRecord", "Picture", "State", "Quad",
                                                  "DrawPicture", "Refresh"}));
  EXPECT_EQ(pic.call(0).ecx, kTarget);
  EXPECT_EQ(pic.call(0).args[0], kRecord);
  EXPECT_EQ(pic.call(0).args[2], 1u);
  EXPECT_EQ(state.call(0).args[0], 0u);
  EXPECT_EQ(quad.call(0).args[0], kObj + FrontQuad::kObjectQuad);
  EXPECT_EQ(draw.call(0).args[0], kTarget);

  // The model: attached while the member is idle, drawn with the matrix copied over.
  clear_calls();
  st32(kObj + ScreenModel::kScene, kScene);
  st32(kObj + ScreenModel::kSubId, 0x03000001);
  // State 4 is one of the two values that make the draw attach the item again.
  st32(kScene + ScreenElement::kSceneState, 4);
  // The bytes start with values that the draw must change, so a missing store would show.
  st8(kScene + ScreenElement::kSceneByte124, 0x03);
  st8(kScene + ScreenElement::kSceneByte126, 0x09);
  st8(kTarget + ScreenElement::kTargetDrawState, 0x55);
  // Bit 0x20 of the target's debug flags turns on the trace call.
  st8(kTarget + ScreenElement::kTargetDebugFlags, 0x20);
  stf32(kObj + ScreenElement::kViewAngle, 0.5f);
  // Sixteen distinct words, 100 to 115, so that a copy that is short or shifted can be noticed.
  for (uint32_t i = 0; i < 16; ++i) st32(kObj + ScreenModel::kModelMatrix + 4 * i, 100 + i);
  auto& attach = fake(guest_addr::ScreenObject_AttachItem, "Attach").pops(8);
  auto& model = fake(slot_addr(ScreenElement::kSlotDrawModel), "Model").pops(8);
  fake(slot_addr(ScreenElement::kSlotPrepareModel), "Prepare").pops(4);
  // No pops here: the trace is called as cdecl, where the caller removes the arguments.
  fake(guest_addr::Debug_Printf, "Trace");
  fake(slot_addr(ScreenElement::kSlotFinishModel), "Finish").pops(4);
  EXPECT_EQ(call_this(ScreenObjectA_Draw, kObj, kTarget), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Model", "Prepare", "Trace", "Finish",
                                                  "Refresh"}));
  EXPECT_EQ(attach.call(0).args[0], kAsset);
  EXPECT_EQ(attach.call(0).args[1], 0x03000001u);
  EXPECT_EQ(model.call(0).arg_f32(1), 0.5f);
  EXPECT_EQ(ld8(kTarget + ScreenElement::kTargetDrawState), 0u);
  // The last word, at offset 60, holds 115, so the copy reached the end of the 64-byte matrix.
  EXPECT_EQ(ld32(kScene + ScreenElement::kSceneMatrix + 60), 115u);
  // 0x03 with bit 0 cleared is 0x02, and with bit 2 set it is 0x06.
  EXPECT_EQ(ld8(kScene + ScreenElement::kSceneByte124), 0x06u);
  EXPECT_EQ(ld8(kScene + ScreenElement::kSceneByte126), 0u);
}

// A table of ids, asset objects and creation results, with the calls that each combination should
// cause.
TEST_F(ScreenElementTest, ResetLayoutRebuildsTheSceneMemberForModels) {
  struct Case {
    uint32_t sub, object, created;
    std::vector<std::string> log;
  };
  // In order: a model that is built in full, a model whose creation fails, a picture, a model
  // without an asset object, the id that stands for none, and an id whose class byte is 0.
  const Case cases[] = {
      {0x03000001, kAsset, 1, {"Reset", "Create", "Attach"}},
      {0x11000001, kAsset, 0, {"Reset", "Create"}},
      {0x06000001, kAsset, 1, {"Reset"}},
      {0x03000001, 0, 1, {"Reset"}},
      {0xFFFFFFFF, kAsset, 1, {"Reset"}},
      {0x00000005, kAsset, 1, {"Reset"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    // The asset object is the first word and the id the third; the word between them is set to 0.
    put_words(kObj + ScreenModel::kAssetObject, {k.object, 0, k.sub});
    // A non-zero load state in each round, so the 0 checked below must come from the function
    // itself.
    st32(kObj + ScreenModel::kLoadState, 3);
    fake(guest_addr::ScreenObject_ResetLayout, "Reset");
    fake(guest_addr::ScreenObject_CreateResource, "Create").returns(k.created);
    fake(guest_addr::ScreenObject_AttachItem, "Attach").pops(8);
    EXPECT_EQ(call_this(ScreenObjectA_ResetLayout, kObj), 0);
    EXPECT_EQ(call_log(), k.log) << k.sub;
    EXPECT_EQ(ld32(kObj + ScreenModel::kLoadState), 0u);
  }
  clear_calls();
  // Calls through the second guest address. The fields are still those of the last case, so just
  // the base reset is expected.
  EXPECT_EQ(icall_this(guest_addr::ScreenObjectA_ResetLayout_Entry1AEF70, kObj), 0);
  EXPECT_EQ(call_log().front(), "Reset");
}

TEST_F(ScreenElementTest, ForwardReleaseContinuesInTheRelease) {
  auto& release = fake(guest_addr::ScreenObject_Release, "Release");
  EXPECT_EQ(call_this(ScreenObject_ForwardRelease, kObj), 0);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.call(0).ecx, kObj);
  // The release sees the test's own return address, as it would not if the forwarder had called it
  // instead of jumping.
  EXPECT_EQ(release.call(0).ret, kTestReturn);
}

}  // namespace screen_element_test
