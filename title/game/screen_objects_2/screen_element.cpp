// The screen element (ScreenObjectA) that shows a picture, a line of text or a small model in its
// layout box: measuring its text and content, drawing it, rebuilding its scene member, and the
// release forwarder of the screen-object base.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/typed_id.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// Keeps the class bits of a typed id, so 0x22000001 compares equal to the text class 0x22000000.
uint32_t element_class(uint32_t id) { return id & TypedId::kClassMask; }

// Both text classes take the same path in measuring and drawing.
bool element_is_text(uint32_t cls) { return cls == 0x22000000u || cls == 0x28000000u; }

// Used by ScreenObjectA_ResetLayout to decide whether a scene member is built. Drawing does not
// ask this: there a non-zero kScene is what selects the model path.
bool element_is_model(uint32_t cls) {
  return cls == 0x02000000u || cls == 0x03000000u || cls == 0x04000000u || cls == 0x05000000u ||
         cls == 0x11000000u;
}

// The content record of a picture element, or 0 when a link is missing.
uint32_t element_picture_record(GuestContext& c, uint32_t ret, uint32_t self) {
  // Walks from the asset object to its package data and then to the record of the element's id.
  // Each link is checked before the next is read, and the lookup itself may answer 0, so callers
  // must test the result.
  uint32_t object = ld32(self + ScreenModel::kAssetObject);
  uint32_t section = object != 0 ? ld32(object + ScreenModel::kPackageData) : 0;
  if (section == 0) return 0;
  c.icall_this(ret, guest_addr::Package_FindRecord196, section, ld32(self + ScreenModel::kSubId));
  return c.g_eax;
}

}  // namespace

// Has the camera owner's layout service lay the text out in a record on the guest stack, then
// takes the size from the line spans in that record. Returns 1 when at least one line was laid
// out; otherwise 0, with the outputs left at 1 x 1.
GUEST_FUNCTION(0x1AD760, ScreenObjectA_MeasureText) {
  uint32_t self = c.g_ecx;
  uint32_t out_w = c.arg(0);
  uint32_t out_h = c.arg(1);
  uint32_t box = c.arg(2);
  uint32_t text_a = c.arg(3);
  uint32_t text_b = c.arg(4);
  if (box == 0) box = guest_data::ScreenObjectA_DefaultBox;
  uint32_t result = 0;
  {
    GuestLocal rect(c, ViewRect::kSize, 4);
    GuestLocal screen(c, ViewRect::kSize, 4);
    GuestLocal record(c, TextLayoutRecord::kSize, 4);
    uint32_t r = rect.addr();
    c.icall_this(site(1), guest_addr::ScreenLayout_GetPixelRect, box, r);
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    // The font is resolved before the owner's kOwnerFont word is read, so the check below sees the
    // state this call leaves.
    c.icall_this(site(2), guest_addr::Object_ResolvePackageEntry180, owner,
                 ld32(guest_data::TextIconPackage), ScreenElement::kDefaultFont);
    // Stored ahead of the layout so that the paths without a font, a text or a line still give the
    // caller a size.
    st32(out_w, 1u);
    st32(out_h, 1u);
    c.icall_this(site(3), guest_addr::CopyVector56, ld32(guest_data::RendererObject),
                 screen.addr());
    // The limits can only shrink the rectangle. With a 320 x 200 screen and a margin of 32, a 400
    // x 100 box becomes 288 x 100: the width is cut to 288, while the height is already below 168.
    // The comparisons are signed.
    int32_t sw = lds32(screen + ScreenElement::kScreenRectWidth) - ScreenElement::kScreenMargin;
    int32_t sh = lds32(screen + ScreenElement::kScreenRectHeight) - ScreenElement::kScreenMargin;
    if (sw < lds32(r + ViewRect::kWidth)) st32(r + ViewRect::kWidth, static_cast<uint32_t>(sw));
    if (sh < lds32(r + ViewRect::kHeight)) st32(r + ViewRect::kHeight, static_cast<uint32_t>(sh));
    // Guards the record: it is a stack local that holds no line count until one of the layout
    // calls has run.
    bool laid_out = false;
    if (ld32(owner + ScreenElement::kOwnerFont) != 0) {
      uint32_t mode = ld32(self + ScreenModel::kItemMode);
      uint32_t weight = ld32(self + ScreenModel::kItemWeight);
      // text_a wins when both texts are given; text_b is used just when text_a is 0.
      if (text_a != 0) {
        c.vcall(site(4), owner, ScreenElement::kOwnerSlotLayoutA, text_a, r, record.addr(), mode,
                weight, 0u);
        laid_out = true;
      } else if (text_b != 0) {
        c.vcall(site(5), owner, ScreenElement::kOwnerSlotLayoutB, text_b, r, record.addr(), mode,
                weight, 0u);
        laid_out = true;
      }
    }
    int32_t count = laid_out ? lds8(record + TextLayoutRecord::kLineCount) : 0;
    if (count != 0) {
      // The first line seeds both limits, so a single line needs no pass through the loop.
      uint32_t min_start = ld16(record + TextLayoutRecord::kLineStart);
      uint32_t max_end = min_start + ld16(record + TextLayoutRecord::kLineWidth);
      // The title takes in count - 1 line records from the first one again.
      for (int32_t i = 0; count >= 2 && i < count - 1; ++i) {
        uint32_t line = record.addr() + static_cast<uint32_t>(i) * TextLayoutRecord::kLineStride;
        uint32_t start = ld16(line + TextLayoutRecord::kLineStart);
        uint32_t end = start + ld16(line + TextLayoutRecord::kLineWidth);
        if (start < min_start) min_start = start;
        if (end > max_end) max_end = end;
      }
      // Both sizes get one added. A line that starts at 10 and is 50 wide ends at 60 and gives 60
      // - 10 + 1 = 51; a height word of 19 gives 20.
      st32(out_w, max_end - min_start + 1);
      st32(out_h, static_cast<uint32_t>(lds16(record + TextLayoutRecord::kHeight) + 1));
      result = 1;
    }
  }
  c.g_eax = result;
  c.ret(20);
}

// Chooses by content, and the scene member is tested first: an element that has one reports 0 x 0
// and returns 0, whatever its class. A picture without a record, or a class that is neither
// picture nor text, also returns 0 but leaves the outputs untouched, so the caller must check the
// result before using them.
GUEST_FUNCTION(0x1AD900, ScreenObjectA_GetContentSize) {
  uint32_t self = c.g_ecx;
  uint32_t out_w = c.arg(0);
  uint32_t out_h = c.arg(1);
  uint32_t box = c.arg(2);
  uint32_t result = 0;
  uint32_t cls = element_class(ld32(self + ScreenModel::kSubId));
  if (ld32(self + ScreenModel::kScene) != 0) {
    st32(out_w, 0u);
    st32(out_h, 0u);
  } else if (cls == ScreenModel::kClassPicture) {
    uint32_t record = element_picture_record(c, site(1), self);
    if (record != 0) {
      // A record without a texture header still counts as success, with a size of 0 x 0.
      uint32_t header = ld32(record + FrontQuad::kTextureHeader);
      st32(out_w, header != 0 ? ld16(header + FrontQuad::kHeaderWidth) : 0u);
      st32(out_h, header != 0 ? ld16(header + FrontQuad::kHeaderHeight) : 0u);
      result = 1;
    }
  } else if (element_is_text(cls)) {
    // Cleared first because the texts slot may fill in just one of the two words, and
    // ScreenObjectA_MeasureText reads 0 as no text.
    GuestLocal texts(c, WordPair::kSize, 4);
    st32(texts + WordPair::kFirst, 0u);
    st32(texts + WordPair::kSecond, 0u);
    c.vcall(site(2), self, ScreenElement::kSlotTexts, texts + WordPair::kFirst,
            texts + WordPair::kSecond);
    c.call_this(site(3), ScreenObjectA_MeasureText, self, out_w, out_h, box,
                ld32(texts + WordPair::kFirst), ld32(texts + WordPair::kSecond));
    result = c.g_eax;
  }
  c.g_eax = result;
  c.ret(12);
}

// Held or suppressed elements return 0 at once, without a refresh. Otherwise the content and
// outline are drawn if the state is kStateDrawn, and ScreenObject_Refresh runs in either case.
GUEST_FUNCTION(0x1ADA00, ScreenObjectA_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  if (ld32(self + ScreenElement::kHoldCount) != 0 ||
      (ld8(self + ScreenElement::kTaskFlagsByte) & ScreenElement::kSuppressed) != 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  if (lds32(self + ScreenRecord::kState) == ScreenRecord::kStateDrawn) {
    uint32_t scene = ld32(self + ScreenModel::kScene);
    uint32_t sub = ld32(self + ScreenModel::kSubId);
    uint32_t cls = element_class(sub);
    if (scene == 0 && cls == ScreenModel::kClassPicture) {
      uint32_t record = element_picture_record(c, site(1), self);
      // A missing record skips the picture alone; the outline and the refresh below still run.
      if (record != 0) {
        c.vcall(site(2), target, ScreenElement::kTargetSlotPicture, record, 0u, 1u);
        c.vcall(site(3), target, ScreenElement::kTargetSlotPictureState, 0u);
        c.vcall(site(4), self, ScreenElement::kSlotFillQuad, self + FrontQuad::kObjectQuad, record);
        c.vcall(site(5), self, ScreenElement::kSlotDrawPicture, target);
      }
    } else if (scene == 0 && element_is_text(cls)) {
      // One block of four consecutive words, addressed with the Vec4 offsets; the values in it are
      // integers, not floats.
      GuestLocal words(c, 4 * 4, 4);  // colour, text A, text B, shadow colour
      GuestLocal rect(c, ViewRect::kSize, 4);
      GuestLocal shadow(c, ViewRect::kSize, 4);
      uint32_t colour = words.addr();
      uint32_t text_a = words + Vec4::kY;
      uint32_t text_b = words + Vec4::kZ;
      uint32_t shadow_colour = words + Vec4::kW;
      c.icall_this(site(6), guest_addr::ScreenObject_GetTintColour, self, colour);
      c.icall_this(site(7), guest_addr::Object_ResolvePackageEntry180, target,
                   ld32(self + ScreenElement::kFontPackage), ld32(self + ScreenElement::kFontId));
      st32(text_a, 0u);
      st32(text_b, 0u);
      c.vcall(site(8), self, ScreenElement::kSlotTexts, text_a, text_b);
      c.icall_this(site(9), guest_addr::ScreenObject_GetRect, self, rect.addr());
      // The shadow goes first so that the text lands on top of it. It is drawn from a copy of the
      // rectangle, which leaves the original in place for the second call; x and y move by the
      // offset while width and height stay.
      if (ld8(self + ScreenElement::kShadowFlag) != 0) {
        guest_copy(shadow.addr(), rect.addr(), ViewRect::kSize);
        st32(shadow + ViewRect::kX, ld32(rect + ViewRect::kX) + ScreenElement::kShadowOffset);
        st32(shadow + ViewRect::kY, ld32(rect + ViewRect::kY) + ScreenElement::kShadowOffset);
        c.icall_this(site(10), guest_addr::TintRamp_ModulateColour, self + ScreenRecord::kTint,
                     shadow_colour, ScreenElement::kShadowColour);
        c.vcall(site(11), self, ScreenElement::kSlotDrawText, target, ld32(text_a), ld32(text_b),
                shadow.addr(), ld32(shadow_colour));
      }
      c.vcall(site(12), self, ScreenElement::kSlotDrawText, target, ld32(text_a), ld32(text_b),
              rect.addr(), ld32(colour));
    } else if (scene != 0) {
      // In these two states the item is attached again before the model is drawn.
      uint32_t state = ld32(scene + ScreenElement::kSceneState);
      if (state == 0 || state == 4) {
        c.icall_this(site(13), guest_addr::ScreenObject_AttachItem, self,
                     ld32(self + ScreenModel::kAssetObject), sub);
      }
      c.vcall(site(14), self, ScreenElement::kSlotDrawModel, target,
              ldf32(self + ScreenElement::kViewAngle));
      c.vcall(site(15), self, ScreenElement::kSlotPrepareModel, target);
      if ((ld8(target + ScreenElement::kTargetDebugFlags) & ScreenElement::kTraceDrawing) != 0) {
        c.icall_cdecl(site(16), guest_addr::Debug_Printf, target + ScreenElement::kTargetDebugRecord,
                      guest_data::TextElementDrawTraceFormat);
      }
      st8(target + ScreenElement::kTargetDrawState, 0);
      // Copied after the two slot calls above, so a change they make to kModelMatrix still reaches
      // the scene. The finishing slot runs last, when the matrix and the flag bytes are in place.
      guest_copy(scene + ScreenElement::kSceneMatrix, self + ScreenModel::kModelMatrix,
                 Matrix4::kSize);
      st8(scene + ScreenElement::kSceneByte126, 0);
      // Clears bit 0 and sets bit 2, leaving the others: 0x03 becomes 0x06.
      st8(scene + ScreenElement::kSceneByte124,
          static_cast<uint8_t>((ld8(scene + ScreenElement::kSceneByte124) & 0xFE) | 0x04));
      c.vcall(site(17), self, ScreenElement::kSlotFinishModel, target);
    }
    // Independent of the content branches, so an element that drew nothing above can still get its
    // frame. The rectangle is fetched anew because the text branch's copy is out of scope.
    if (ld8(self + ScreenElement::kOutlineFlag) != 0) {
      GuestLocal rect(c, ViewRect::kSize, 4);
      GuestLocal colour(c, 4, 4);
      c.icall_this(site(18), guest_addr::ScreenObject_GetRect, self, rect.addr());
      c.icall_this(site(19), guest_addr::TintRamp_GetColour, self + ScreenElement::kOutlineTint,
                   colour.addr());
      c.icall_this(site(20), guest_addr::ScreenObject_DrawRectFrame, target, rect.addr(),
                   ld32(colour.addr()), ScreenElement::kOutlineThickness,
                   ScreenElement::kOutlineEdges);
    }
  }
  // g_eax is not set afterwards, so the caller receives what the refresh returned.
  c.icall_this(site(21), guest_addr::ScreenObject_Refresh, self, target);
  c.ret(4);
}

// Runs the base reset, then for a model class creates the resource and attaches the item to it.
GUEST_FUNCTION(0x1ADCB0, ScreenObjectA_ResetLayout) {
  uint32_t self = c.g_ecx;
  st32(self + ScreenModel::kLoadState, ScreenModel::kIdle);
  c.icall_this(site(1), guest_addr::ScreenObject_ResetLayout, self);
  // The id and asset object are read after the base reset, so values it changes are the ones used.
  uint32_t sub = ld32(self + ScreenModel::kSubId);
  uint32_t object = ld32(self + ScreenModel::kAssetObject);
  // Ids such as 0xFFFFFFFF and 0x00000005 stop here, as does a missing asset object.
  if (sub != ScreenModel::kNoId && (sub & 0xFF000000u) != 0 && object != 0 &&
      element_is_model(element_class(sub))) {
    c.icall_this(site(2), guest_addr::ScreenObject_CreateResource, self);
    // Nothing is attached when the creation answers 0.
    if (c.g_eax != 0) {
      c.icall_this(site(3), guest_addr::ScreenObject_AttachItem, self, object, sub);
    }
  }
  c.ret(0);
}
// A second guest address that leads to the same function.
GUEST_ENTRY(0x1AEF70, ScreenObjectA_ResetLayout_Entry1AEF70, ScreenObjectA_ResetLayout);

// A jump, not a call: the release sees the same ecx and stack, and returns straight to this
// function's caller.
GUEST_FUNCTION(0x1ADDA0, ScreenObject_ForwardRelease) {
  c.ijump(guest_addr::ScreenObject_Release);
}
