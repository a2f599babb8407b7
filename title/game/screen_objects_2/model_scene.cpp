// The scene member of a model-showing screen object: default lights, attaching model items,
// drawing the model in the object's tint, and preparing each model item for drawing.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// A tint factor of the object's tint (the x87 result taken off the stack).
float scene_factor(GuestContext& c, uint32_t ret, uint32_t self, uint32_t channel) {
  // The factor comes back on the x87 stack, so each call needs exactly one pop; the narrowing to
  // float happens before a caller compares it.
  c.icall_this(ret, guest_addr::TintRamp_GetFactor, self + ScreenRecord::kTint, channel);
  return static_cast<float>(c.fpop());
}

}  // namespace

// Takes the block, a light index, a direction and a colour, eight words in all, hence the 32 bytes
// popped on both exits. A null block is ignored. The index is used as given and must name a light
// inside the block.
GUEST_FUNCTION(0x1AC870, ObjectParamBlock_SetLight) {
  uint32_t block = c.arg(0);
  if (block == 0) {
    c.ret(32);
    return;
  }
  // The stride is 16 bytes, the size of one vector, so the directions of successive lights form
  // one array and their colours another.
  uint32_t light = block + c.arg(1) * ScreenLights::kStride;
  uint32_t dir = light + ScreenLights::kDirection;
  st32(dir, c.arg(2));
  st32(dir + Vec4::kY, c.arg(3));
  st32(dir + Vec4::kZ, c.arg(4));
  // With w at zero the fourth square adds nothing to the length, and scaling leaves it zero.
  stf32(dir + Vec4::kW, 0.0f);
  double sq = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    double v = ldf32(dir + 4 * i);  // FLD: the square is an x87 product, not a float one
    // Rounds after each product and each sum as the x87 control word asks; folding this into one
    // expression could change the last bit of the result.
    sq = i == 0 ? c.fprec(v * v) : c.fprec(sq + c.fprec(v * v));
  }
  // A NaN sum passes this test but fails the length test below, so the direction then stays as
  // stored.
  if (!(sq < ldf32(guest_data::FloatZero))) {
    double len = c.fprec_sqrt(sq);
    // A zero or very short direction is left unscaled, which also avoids dividing by zero. For (0,
    // -3, -2) the sum is 13, the length about 3.6056, and the stored result about (0, -0.83205,
    // -0.55470).
    if (len > ldf32(guest_data::NormaliseMinLength)) {
      double inv = c.fprec(ldf32(guest_data::FloatOne) / len);
      for (uint32_t i = 0; i < 4; ++i) {
        stf32(dir + 4 * i, static_cast<float>(c.fprec(ldf32(dir + 4 * i) * inv)));
      }
    }
  }
  uint32_t colour = light + ScreenLights::kColour;
  st32(colour, c.arg(5));
  st32(colour + Vec4::kY, c.arg(6));
  st32(colour + Vec4::kZ, c.arg(7));
  stf32(colour + Vec4::kW, 0.0f);
  c.ret(32);
}

// Makes light 0 white along (0, -3, -2) and zeroes lights 1 and 2, then ties the block and the
// scene together. Running it again writes the same values. The object's scene pointer must already
// be set.
GUEST_FUNCTION(0x1AD050, ScreenObject_SetUpLights) {
  uint32_t self = c.g_ecx;
  uint32_t block = self + ScreenLights::kBlock;
  c.call_std(site(1), ObjectParamBlock_SetLight, block, 0u, 0.0f, -3.0f, -2.0f, 1.0f, 1.0f, 1.0f);
  c.call_std(site(2), ObjectParamBlock_SetLight, block, 1u, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  c.call_std(site(3), ObjectParamBlock_SetLight, block, 2u, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  for (uint32_t i = 0; i < 3; ++i) stf32(block + ScreenLights::kAmbient + 4 * i, ScreenLights::kAmbientLevel);
  st32(block + ScreenLights::kAmbientW, 0u);
  uint32_t scene = ld32(self + ScreenModel::kScene);
  // The scene receives addresses inside the object rather than copies, so the object has to
  // outlive the scene's use of them.
  st32(scene + ScreenScene::kLightDirections, block + ScreenLights::kDirection);
  st16(scene + ScreenScene::kFlags, ld16(scene + ScreenScene::kFlags) | ScreenScene::kLightingOn);
  st32(block + ScreenLights::kSceneCopy, scene);
  st32(scene + ScreenScene::kLightBlock, block);
  c.ret(0);
}

// Returns the new item in eax, or 0 when the record's kind is 0 or creation gives nothing. All the
// set-up is done before the item is attached to the scene.
GUEST_FUNCTION(0x1AD110, ScreenObject_AttachItem) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t id = c.arg(1);
  if (ld32(record + ScreenModelItem::kRecordKind) == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::CreateItemForTypedRecord, record, id);
  uint32_t item = c.g_eax;
  if (item != 0) {
    c.icall_this(site(2), guest_addr::RateNode_SetRate, item, ScreenModelItem::kRate);
    // Clears bit 0 only; the other seven flags keep their values.
    st8(item + ScreenModelItem::kFlags124, ld8(item + ScreenModelItem::kFlags124) & 0xFE);
    uint32_t sub_arg = ld32(self + ScreenModel::kSubArg);
    // The mask keeps bits 24 to 30 of the id, so 0x03000002 is compared as 0x03000000 and bit 31
    // has no say.
    if (sub_arg != ScreenModel::kNoId &&
        (ld32(self + ScreenModel::kSubId) & 0x7F000000u) == ScreenModelItem::kClassSubArg) {
      c.icall_this(site(3), guest_addr::Object_MarkDirty15,
                   ld32(item + ScreenModelItem::kDirtyTarget), sub_arg);
    }
    // Runs for each item attached while the flag is set, and before the attach, so the scene
    // already has its lights when the item joins it.
    if ((ld32(self + ScreenRecord::kScreenFlags) & ScreenModelItem::kLightsFlag) != 0) {
      c.call_this(site(4), ScreenObject_SetUpLights, self);
    }
    c.icall_this(site(5), guest_addr::SceneObject_Attach, ld32(self + ScreenModel::kScene), item);
  }
  // The calls above may have overwritten eax, so the result is put back.
  c.g_eax = item;
  c.ret(8);
}

GUEST_FUNCTION(0x1AD1A0, ScreenObject_AttachByKey) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t id = c.arg(1);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, key);
  uint32_t record = c.g_eax;
  // Eax still holds the 0 from the lookup here, so the caller sees the same result as for a failed
  // attach.
  if (record == 0) {
    c.ret(8);
    return;
  }
  c.call_this(site(2), ScreenObject_AttachItem, self, record, id);
  c.ret(8);
}

// Refreshes the scene's flags and colour from the tint on each call, even when the blink
// suppresses the draw itself.
GUEST_FUNCTION(0x1AD510, ScreenObject_DrawModel) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + ScreenModel::kScene);
  float full = ldf32(guest_data::ScreenModel_FullIntensity);
  bool below = false;
  // Stops at the first channel below full, so later channels may not be queried; each channel
  // keeps its own call site.
  for (uint32_t ch = 0; ch < 3 && !below; ++ch) {
    below = scene_factor(c, site(1 + ch), self, ch) < full;
  }
  uint8_t flags = ld8(scene + ScreenScene::kFlags);
  flags = below ? (flags | ScreenScene::kColourBelowFull) : (flags & ~ScreenScene::kColourBelowFull);
  st8(scene + ScreenScene::kFlags, flags);
  bool alpha_below = scene_factor(c, site(4), self, 3) < full;
  // Loaded again after the factor call instead of reusing the earlier copy, so the second update
  // builds on what memory holds now.
  flags = ld8(scene + ScreenScene::kFlags);
  flags = alpha_below ? (flags | ScreenScene::kAlphaBelowFull)
                      : (flags & ~ScreenScene::kAlphaBelowFull);
  st8(scene + ScreenScene::kFlags, flags);
  stf32(scene + ScreenScene::kColour, scene_factor(c, site(5), self, 0));
  // Slots 1 and 2 take channels 2 and 1: factors (1, 0.5, 1, 1) are stored as (1, 1, 0.5, 1).
  stf32(scene + ScreenScene::kColour1, scene_factor(c, site(6), self, 2));
  stf32(scene + ScreenScene::kColour2, scene_factor(c, site(7), self, 1));
  stf32(scene + ScreenScene::kColour3, scene_factor(c, site(8), self, 3));
  bool blinking = (ld32(self + ScreenRecord::kScreenFlags) & ScreenRecord::kFadeRises) != 0;
  // While blinking, the model is drawn only when the counter has the draw bit set, so it comes and
  // goes as the counter advances.
  bool off = blinking && (ld32(self + ScreenRecord::kCounter) & ScreenModelItem::kBlinkDrawBit) == 0;
  if (!off) {
    c.vcall(site(9), scene, ScreenScene::kSlotDraw, self + ScreenModel::kModelMatrix,
            scene + ScreenScene::kColour);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1AD630, ScreenObject_PrepareItem) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t seq_a = c.arg(1);
  uint32_t seq_b = c.arg(2);
  uint32_t params = c.arg(3);
  uint32_t colour = c.arg(4);
  st32(item + ScreenModelItem::kColour, colour);
  uint32_t parent = screen_parent_of(self);
  // The parent is told after the colour is stored but before the blink, and receives the colour as
  // passed in. The weight, parameters and mode are written later and replace anything its handler
  // put there.
  if (parent != 0) {
    c.vcall(site(1), parent, ScreenRecord::kSlotChildNotify, self, item, seq_a, seq_b, colour);
  }
  if ((ld32(self + ScreenRecord::kScreenFlags) & ScreenRecord::kFadeRises) != 0 &&
      (ld32(self + ScreenRecord::kCounter) & ScreenModelItem::kBlinkColourBit) != 0) {
    // The callee writes its result through a guest address, so the word has to live in guest
    // memory.
    GuestLocal word(c, 4, 4);
    c.icall_this(site(2), guest_addr::TintRamp_ModulateColour, self + ScreenRecord::kTint,
                 word.addr(), ScreenModelItem::kBlinkColour);
    st32(item + ScreenModelItem::kColour, ld32(word.addr()));
  }
  st32(item + ScreenModelItem::kWeight, ld32(self + ScreenModel::kItemWeight));
  guest_copy(item + ScreenModelItem::kParams, params, 16);
  st32(item + ScreenModelItem::kMode, ld32(self + ScreenModel::kItemMode));
  // The 16-bit variant is zero-extended: 0xFFFE arrives as 0x0000FFFE, not as a negative number.
  c.vcall(site(3), item, ScreenModelItem::kSlotVariant,
          static_cast<uint32_t>(ld16(self + ScreenModel::kItemVariant)));
  // A zero sequence is skipped, while the finishing call below is made regardless and must stay
  // last.
  if (seq_a != 0) c.icall_this(site(4), guest_addr::TextRenderer_PrintBlock, item, seq_a);
  if (seq_b != 0) c.icall_this(site(5), guest_addr::TextRenderer_PrintBlockAlt, item, seq_b);
  c.vcall(site(6), item, ScreenModelItem::kSlotFinish);
  c.ret(20);
}

// Halves the three low colour bytes in the caller's own argument slot and leaves the top byte
// alone: 0x99204080 becomes 0x99102040. The parent notification therefore carries the halved
// colour too.
GUEST_FUNCTION(0x1AD720, ScreenItem_PrepareItemDimmed) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + ScreenModelItem::kDimmedByte) & 1) != 0) {
    uint32_t slot = c.arg_addr(4);
    for (uint32_t i = 0; i < 3; ++i) st8(slot + i, static_cast<uint8_t>(ld8(slot + i) >> 1));
  }
  // Runs on the same guest stack frame and registers, so it reads the changed argument and pops
  // the 20 bytes itself; a return here would pop them twice.
  ScreenObject_PrepareItem();
}
