// The active character's contact volume and the tests of objects, spheres and upright cylinders
// against it.
#include "title/game/progress_flags/character_volumes.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

// The active character's contact volume into out: its attachments' answer for the contact point,
// else its own slot 75. False without a character or a volume.
bool volume_fetch(GuestContext& c, uint32_t ret_query, uint32_t ret_slot, uint32_t out) {
  // The return sites are parameters because three guest functions share this body and each passes
  // its own pair.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) return false;
  c.icall_this(ret_query, guest_addr::SceneObject_QueryAttachments, ld32(character + InteractionIds::kCharacterScene),
               InteractionIds::kContactVolume, out, InteractionIds::kContactQueryFlags, 0u);
  // Nonzero means the attachments have filled out, and the character's slot is then not called.
  if (c.g_eax != 0) return true;
  c.vcall(ret_slot, character, InteractionIds::kVolumeSlot, out);
  return c.al() != 0;
}

// Rounded at the guest's current FPU precision, so the touch tests can change their verdict with
// the control word.
double vol_sq(GuestContext& c, double v) { return c.fprec_mul(v, v); }

}  // namespace

GUEST_FUNCTION(0x0CA8E0, ActiveCharacter_GetContactVolume) {
  c.set_al(volume_fetch(c, site(1), site(2), c.arg(0)) ? 1 : 0);
  c.ret(0);
}

// The object's touch volumes against the character's contact volume, in two passes (the caller's
// query flags, then flags 16), every volume that passes the mask rule tested.
GUEST_FUNCTION(0x0CA930, Object_TouchesActiveCharacter) {
  uint32_t scene = c.arg(0);
  uint32_t hit = c.arg(1);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // The character's own scene is refused before a call is made, so the character cannot touch
  // itself.
  if (character == 0 || scene == ld32(character + InteractionIds::kCharacterScene)) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  bool result = false;
  {
    GuestLocal v(c, InteractionVolume::kSize, 4);
    GuestLocal w(c, InteractionVolume::kSize, 4);
    c.call_cdecl(site(1), ActiveCharacter_GetContactVolume, v.addr());
    if (c.al() != 0) {
      // Read once, so both passes filter by the same mask whatever is written to the record in
      // between.
      uint32_t mask = ld32(hit + InteractionHit::kMask);
      const uint32_t first_flags[2] = {ld32(hit + InteractionHit::kQueryFlags), InteractionIds::kContactQueryFlags};
      for (int pass = 0; pass < 2; ++pass) {
        // Return sites 2, 3 and 4 belong to the first pass and 5, 6 and 7 to the second.
        c.icall_this(site(2 + 3 * pass), guest_addr::SceneObject_QueryAttachments, scene, InteractionIds::kTouchVolumes,
                     w.addr(), first_flags[pass], 0u);
        while (c.g_eax != 0) {
          // Kept aside because the shape test overwrites eax, and the next query needs it to go on
          // from this volume.
          uint32_t cont = c.g_eax;
          uint32_t k = ld16(w + InteractionVolume::kMask);
          // A volume mask of 0 passes for every caller. Against a caller mask of 0x2, 0x3 passes
          // and 0x4 does not.
          if ((mask & k) != 0 || k == 0) {
            c.icall_cdecl(site(3 + 3 * pass), guest_addr::ShapePair_Test, w.addr(), v.addr(), scene, hit);
            // A touch does not end the walk: the remaining volumes, and the second pass, are still
            // tested with the same record.
            if (c.al() != 0) result = true;
            // Done for each volume that passes the mask, touching or not; when none passes, the
            // record keeps its old position.
            guest_copy(hit + InteractionHit::kPosition, scene + InteractionIds::kScenePosition, Vec4::kSize);
          }
          c.icall_this(site(4 + 3 * pass), guest_addr::SceneObject_QueryAttachments, scene, InteractionIds::kTouchVolumes,
                       w.addr(), ld32(hit + InteractionHit::kQueryFlags), cont);
        }
      }
    }
  }
  c.set_al(result ? 1 : 0);
  c.ret(0);
}

// Compares squared distance with the squared sum of the radii, so no root is taken. Contact at
// exactly the sum counts: radii 1.5 and 0.5 touch at distance 2 but not at 2.01. Without a volume
// the answer is 0.
GUEST_FUNCTION(0x0CB7B0, ActiveCharacter_TouchesSphere) {
  uint32_t p = c.arg(0);
  bool touches = false;
  {
    GuestLocal v(c, InteractionVolume::kSize, 4);
    if (volume_fetch(c, site(1), site(2), v.addr())) {
      double r = c.fprec(static_cast<double>(ldf32(v + InteractionVolume::kRadius)) +
                         static_cast<double>(ldf32(p + InteractionSphere::kRadius)));
      double d[3];
      for (uint32_t i = 0; i < 3; ++i) {
        d[i] = c.fprec(static_cast<double>(ldf32(v + InteractionVolume::kCentre + 4 * i)) -
                       static_cast<double>(ldf32(p + InteractionSphere::kCentre + 4 * i)));
      }
      // Rounding follows each addition, so the grouping matters: x and y are summed first here,
      // while the cylinder test starts with z and y.
      double q = c.fprec(c.fprec(vol_sq(c, d[0]) + vol_sq(c, d[1])) + vol_sq(c, d[2]));
      touches = q <= vol_sq(c, r);
    }
  }
  c.set_al(touches ? 1 : 0);
  c.ret(0);
}

// Checks the height offset first and the distance after it, and writes the hit record only when
// both pass, so a miss leaves the record as it was.
GUEST_FUNCTION(0x0CB860, ActiveCharacter_TouchesCylinder) {
  uint32_t p = c.arg(0);
  uint32_t hit = c.arg(1);
  bool touches = false;
  {
    GuestLocal v(c, InteractionVolume::kSize, 4);
    if (volume_fetch(c, site(1), site(2), v.addr())) {
      double half = static_cast<double>(ldf32(p + InteractionCylinder::kHalfHeight));
      // A capsule adds twice its capsule radius to the half-height, other kinds add their radius.
      // Half-height 1 with capsule radius 0.5 reaches 2.
      double h = ld8(v + InteractionVolume::kKind) == InteractionVolume::kKindCapsule
                     ? c.fprec(half + c.fprec(2.0 * static_cast<double>(ldf32(v + InteractionVolume::kCapsuleRadius))))
                     : c.fprec(half + static_cast<double>(ldf32(v + InteractionVolume::kRadius)));
      // d stays on the x87 stack for the tests; only the hit record stores it.
      double d[4];
      for (uint32_t i = 0; i < 4; ++i) {
        d[i] = c.fprec(static_cast<double>(ldf32(p + InteractionCylinder::kCentre + 4 * i)) -
                       static_cast<double>(ldf32(v + InteractionVolume::kCentre + 4 * i)));
      }
      // Strict, unlike the distance test below: an offset equal to the reach is a miss.
      if (std::fabs(d[1]) < h) {
        double r = c.fprec(static_cast<double>(ldf32(p + InteractionCylinder::kRadius)) +
                           static_cast<double>(ldf32(v + InteractionVolume::kRadius)));
        // The height offset counts here as well: offsets 1, 1.5 and 0.5 give 3.5, within the 4
        // that r = 2 allows.
        double q = c.fprec(vol_sq(c, d[0]) + c.fprec(vol_sq(c, d[2]) + vol_sq(c, d[1])));
        // The bound is held against the squared distance, not the distance itself.
        if (q <= vol_sq(c, r) && q < static_cast<double>(ldf32(guest_data::LargeDistanceSentinel))) {
          stf32(hit + InteractionHit::kContact + Vec4::kX, static_cast<float>(d[0]));
          stf32(hit + InteractionHit::kContact + Vec4::kY, static_cast<float>(d[1]));
          stf32(hit + InteractionHit::kContact + Vec4::kZ, static_cast<float>(d[2]));
          // The summed radius goes next to the contact vector, which runs from the volume's centre
          // to the cylinder's.
          stf32(hit + InteractionHit::kValue, static_cast<float>(r));
          st32(hit + InteractionHit::kMask, 0);
          guest_copy(hit + InteractionHit::kPosition, p + InteractionCylinder::kCentre, Vec4::kSize);
          touches = true;
        }
      }
    }
  }
  c.set_al(touches ? 1 : 0);
  c.ret(0);
}
