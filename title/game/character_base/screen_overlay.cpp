// The full-screen overlays of a character: one or two 640 x 480 screen objects that a state
// creates (or resets) on entry, fades in and eases towards the character's target colour on every
// step, and hides when it is left. The overlays stay on the character between uses.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

inline constexpr uint32_t kPhaseSetUp = 0;
inline constexpr uint32_t kPhaseStep = 1;
inline constexpr uint32_t kPhaseHide = 2;
inline constexpr uint32_t kVariantTwo = 1;
inline constexpr uint32_t kKeyTwo = 0x01000088;
inline constexpr uint32_t kKeyOne = 0x01000040;
inline constexpr uint32_t kIdFirst = 0x06000026;
inline constexpr uint32_t kIdSecond = 0x0600000F;
inline constexpr uint32_t kSourceScale = 12;  // f32 of the source record
inline constexpr uint32_t kMode = 3;
inline constexpr float kScreenWidth = 640.0f;
inline constexpr float kScreenHeight = 480.0f;
inline constexpr float kOpacityCap = 0.5f;
inline constexpr uint32_t kOverlayOneBits = 0x3F800000u;  // 1.0

void overlay_or(uint32_t obj, uint32_t bits) {
  st32(obj + CharacterOverlay::kFlags, ld32(obj + CharacterOverlay::kFlags) | bits);
}

void overlay_clear(uint32_t obj, uint32_t bits) {
  st32(obj + CharacterOverlay::kFlags, ld32(obj + CharacterOverlay::kFlags) & ~bits);
}

// Colour block factor 1.0 and its two following words 0.0.
void overlay_reset_block(uint32_t obj) {
  st32(obj + CharacterOverlay::kColourBlock, kOverlayOneBits);
  stf32(obj + CharacterOverlay::kBlockWord300, 0.0f);
  stf32(obj + CharacterOverlay::kBlockWord304, 0.0f);
}

// Allocates and constructs an overlay, binds it to (key, id), hands it to the camera owner and
// marks it made and hidden; the object, or 0 when the allocation failed (nothing further done).
uint32_t overlay_create(GuestContext& c, GuestSite& site, uint32_t eh, uint32_t n, uint32_t key, uint32_t id) {
  c.icall_cdecl(site(n), guest_addr::MemAlloc, CharacterOverlay::kSize, 0u);
  uint32_t obj = c.g_eax;
  if (obj == 0) return 0;
  guest_eh_set_state(eh, 0);
  c.icall_this(site(n + 1), guest_addr::ScreenObjectA_ctor, obj);
  guest_eh_set_state(eh, -1);
  c.icall_this(site(n + 2), guest_addr::ScreenObject_BindResource, obj, key, id, 0u);
  c.icall_this(site(n + 3), guest_addr::TaskNode_AttachToOwner, obj, ld32(guest_data::CameraOwnerPtr));
  overlay_or(obj, CharacterOverlay::kFlagMade);
  st32(obj + CharacterOverlay::kWord92, 0);
  overlay_or(obj, CharacterOverlay::kFlagHidden);
  c.vcall(site(n + 4), obj, CharacterOverlay::kRefreshSlot);
  return obj;
}

// The common part of a step: refresh, shown, full-screen size, offsets, mode, no longer hidden.
void overlay_show(GuestContext& c, uint32_t ret, uint32_t obj, float offset) {
  c.vcall(ret, obj, CharacterOverlay::kRefreshSlot);
  overlay_or(obj, CharacterOverlay::kFlagShown);
  stf32(obj + CharacterOverlay::kOffsetA, offset);
  stf32(obj + CharacterOverlay::kOffsetB, offset);
  stf32(obj + CharacterOverlay::kWidth, kScreenWidth);
  stf32(obj + CharacterOverlay::kHeight, kScreenHeight);
  st32(obj + CharacterOverlay::kMode, kMode);
  overlay_clear(obj, CharacterOverlay::kFlagHidden);
}

void overlay_components(GuestContext& c, GuestSite& site, uint32_t n, uint32_t obj, double* out) {
  for (uint32_t i = 0; i < 4; ++i) {
    c.icall_this(site(n + i), guest_addr::TintRamp_GetFactor, obj + CharacterOverlay::kColourBlock, i);
    out[i] = c.fpop();
  }
}

// The raised opacity, held at the cap once it reaches the limit.
float overlay_alpha(GuestContext& c, double current) {
  double a =
      c.fprec_add(current, c.fprec(static_cast<double>(ldf32(guest_data::BaseOverFrameRate)) *
                                   static_cast<double>(ldf32(guest_data::FloatHundredth))));
  double limit = ldf32(guest_data::FloatHalf);
  return a >= limit ? kOpacityCap : static_cast<float>(a);
}

void overlay_colour(uint32_t obj, double r, double g, double b, float alpha) {
  uint32_t colour = obj + CharacterOverlay::kColour;
  stf32(colour + Vec4::kX, static_cast<float>(r));
  stf32(colour + Vec4::kY, static_cast<float>(g));
  stf32(colour + Vec4::kZ, static_cast<float>(b));
  stf32(colour + Vec4::kW, alpha);
}

}  // namespace

// Phase 0 creates or resets the overlays, phase 1 fades them in, phase 2 hides them; AL = 1.
GUEST_FUNCTION(0x0C7C00, Character_ScreenOverlayStep) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t variant = c.arg(1);
  uint32_t source = c.arg(2);
  bool two = variant == kVariantTwo;
  uint32_t eh = guest_eh_link(c, guest_addr::Character_ScreenOverlayStep_Unwind);
  uint32_t target = self + CharacterObject::kOverlayTarget;
  if (phase == kPhaseSetUp) {
    // A failed allocation leaves the pointer 0 and ends the set-up: nothing is bound to a null
    // object, and the later phases skip an empty pointer.
    bool ok = true;
    uint32_t first = ld32(self + CharacterObject::kOverlayFirst);
    if (first == 0) {
      first = overlay_create(c, site, eh, 1, two ? kKeyTwo : kKeyOne, kIdFirst);
      st32(self + CharacterObject::kOverlayFirst, first);
      if (first != 0) {
        st32(target + Vec4::kX, kOverlayOneBits);
        st32(target + Vec4::kY, kOverlayOneBits);
        st32(target + Vec4::kZ, kOverlayOneBits);
        stf32(target + Vec4::kW, 0.0f);
        uint32_t colour = first + CharacterOverlay::kColour;
        st32(colour + Vec4::kX, ld32(target + Vec4::kX));
        st32(colour + Vec4::kY, ld32(target + Vec4::kY));
        st32(colour + Vec4::kZ, ld32(target + Vec4::kZ));
        stf32(colour + Vec4::kW, 0.0f);
      }
      ok = first != 0;
    }
    if (ok) {
      overlay_reset_block(first);
      stf32(first + CharacterOverlay::kColour + Vec4::kW, 0.0f);
    }
    if (ok && two) {
      uint32_t second = ld32(self + CharacterObject::kOverlaySecond);
      if (second == 0) {
        second = overlay_create(c, site, eh, 6, kKeyTwo, kIdSecond);
        st32(self + CharacterObject::kOverlaySecond, second);
        if (second != 0) overlay_colour(second, 1.0, 1.0, 1.0, 0.0f);
      }
      if (second != 0) {
        overlay_reset_block(second);
        stf32(second + CharacterOverlay::kColour + Vec4::kW, 0.0f);
      }
    }
  } else if (phase == kPhaseStep) {
    uint32_t first = ld32(self + CharacterObject::kOverlayFirst);
    if (first != 0) {
      float offset = 0.0f;
      if (two && source != 0) {
        offset = static_cast<float>(c.fprec(static_cast<double>(ldf32(source + kSourceScale)) *
                                            static_cast<double>(ldf32(guest_data::PanCentreSectorStart))));
      }
      overlay_show(c, site(11), first, offset);
      double cur[4];
      overlay_components(c, site, 12, first, cur);
      double ease = ldf32(guest_data::FloatTenth);
      double n[4];
      for (uint32_t i = 0; i < 4; ++i) {
        double d = c.fprec_sub(static_cast<double>(ldf32(target + 4 * i)), cur[i]);
        n[i] = c.fprec_add(cur[i], c.fprec(d * ease));
      }
      float alpha = overlay_alpha(c, n[3]);
      overlay_reset_block(first);
      overlay_colour(first, n[0], n[1], n[2], alpha);
    }
    uint32_t second = two ? ld32(self + CharacterObject::kOverlaySecond) : 0;
    if (second != 0) {
      overlay_show(c, site(16), second, 0.0f);
      double cur[4];
      overlay_components(c, site, 17, second, cur);
      float alpha = overlay_alpha(c, cur[3]);
      overlay_reset_block(second);
      overlay_colour(second, cur[0], cur[1], cur[2], alpha);
    }
  } else if (phase == kPhaseHide) {
    uint32_t first = ld32(self + CharacterObject::kOverlayFirst);
    if (first != 0) {
      overlay_clear(first, CharacterOverlay::kFlagShown);
      overlay_or(first, CharacterOverlay::kFlagHidden);
    }
    uint32_t second = two ? ld32(self + CharacterObject::kOverlaySecond) : 0;
    if (second != 0) {
      overlay_clear(second, CharacterOverlay::kFlagShown);
      overlay_or(second, CharacterOverlay::kFlagHidden);
    }
  }
  guest_eh_unlink(c, eh);
  c.set_al(1);
  c.ret(12);
}
