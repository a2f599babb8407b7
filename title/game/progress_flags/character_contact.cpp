// The character against an object's volumes: every contact found by the shape test is told to the
// object's game object and answered by the character's contact response.
#include "title/game/progress_flags/character_contact.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/progress_flags/character_volumes.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

// Returns the object's answer in eax, or 0 without calling the object when the query is neither 0
// nor 1.
GUEST_FUNCTION(0x0CA860, Character_NotifyContactObject) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  uint32_t hit = c.arg(1);
  // Copied before the query is looked at, so the record gets the vector even when the object is
  // not called.
  guest_copy(hit + ContactHitRecord::kVector, self + CharacterContact::kVector, Vec4::kSize);
  uint32_t query = ld32(hit + ContactHitRecord::kQuery);
  uint32_t answer = 0;
  if (query == ContactHitRecord::kReacting || query == ContactHitRecord::kSolid) {
    c.icall_cdecl(site(1), guest_addr::GetActiveCharacterKindMask);
    // Overwrites the query field, so the slot below is picked from the value read earlier, and a
    // caller that needs the query must put it back. A kind mask of 0x2000 with a character mask of
    // 0x8 shows the object 0x2008.
    st32(hit + ContactHitRecord::kQuery, c.g_eax | ld32(self + CharacterContact::kQueryMask));
    c.vcall(site(2), object, query == ContactHitRecord::kReacting ? CharacterContact::kSlotReacting : CharacterContact::kSlotSolid,
            hit);
    answer = c.g_eax;
  }
  c.g_eax = answer;
  c.ret(8);
}

// Walks the character's volumes in the outer loop and, for each, tests either the object's own
// volume or its attached ones. Both kinds of walk keep the character's volume in the same buffer
// inside the character. The answer in al is 1 once a pair has touched.
GUEST_FUNCTION(0x0CB4D0, Character_HandlePointTarget) {
  uint32_t self = c.g_ecx;
  uint32_t scene = c.arg(0);
  uint32_t hit = c.arg(1);
  uint32_t object = ld32(scene + InteractionIds::kSceneGameObject);
  uint32_t vc = self + CharacterContact::kVolume;
  uint32_t char_scene = ld32(self + CharacterContact::kScene);
  bool result = false;
  do {
    if (object == 0) break;
    int32_t b = lds32(object + CharacterContact::kObjectCounterB);
    // A negative B passes at once; otherwise A may lead B by at most 1, so 5 against 3 is refused
    // and 4 against 3 goes on.
    if (!(b < 0 || lds32(object + CharacterContact::kObjectCounterA) - b <= 1)) break;
    GuestLocal v(c, InteractionVolume::kSize, 4);
    c.icall_cdecl(site(1), guest_addr::InvokeLinked324Slot75, v.addr(), scene);
    if (c.al() == 0) break;
    // Decided by the point id, not by the query field that picks the slot in the notify call.
    bool solid = ld32(hit + ContactHitRecord::kPointId) == InteractionIds::kObjectVolumes;
    uint32_t cont = 0;
    if (solid) {
      if (ld8(self + CharacterContact::kVolumeFetched) == 0) {
        c.icall_cdecl(site(2), guest_addr::ActiveCharacter_GetContactVolume, vc);
        if (c.al() == 0) break;
        // Set only after a successful fetch, so a failed one is tried again by the next call.
        st8(self + CharacterContact::kVolumeFetched, 1);
      }
    } else {
      c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, char_scene, ld32(hit + ContactHitRecord::kPointId), vc,
                   ld32(hit + ContactHitRecord::kFlagsOrMask), 0u);
      cont = c.g_eax;
      if (cont == 0) break;
    }
    // Taken before the loop because each contact writes over the record's mask field.
    uint32_t m = ld32(hit + ContactHitRecord::kMask);
    bool stop = false;
    // One contact with the object volume in v: notify, then respond.
    auto contact = [&](uint32_t n) {
      uint32_t mask = ld16(v + InteractionVolume::kMask);
      st32(hit + ContactHitRecord::kMask, mask);
      uint32_t query = ld32(hit + ContactHitRecord::kQuery);
      guest_copy(hit + ContactHitRecord::kCentre, vc + InteractionVolume::kCentre, Vec4::kSize);
      c.call_this(site(n), Character_NotifyContactObject, self, object, hit);
      uint32_t answer = c.g_eax;
      // The notify call has replaced the query, so it is restored before the response reads the
      // record. The mask field changes meaning in between: the object sees the volume's mask
      // there, the response its kind byte.
      st32(hit + ContactHitRecord::kQuery, query);
      st32(hit + ContactHitRecord::kMask, ld8(v + InteractionVolume::kKind));
      st32(hit + ContactHitRecord::kFlagsOrMask, mask);
      c.icall_this(site(n + 1), guest_addr::Character_RespondToContact, self, answer, hit);
      return (ld8(hit + ContactHitRecord::kStopFirst) & 1u) != 0;
    };
    for (;;) {
      c.icall_this(site(4), guest_addr::GameObject_TryStateStep, object);
      if (c.al() == 0) {
        uint32_t k = ld16(v + InteractionVolume::kMask);
        // A volume mask of 0 matches whatever the caller asks for; 0x6 passes against 0x4 but not
        // against 0x1. The skip bit bars the volume even when the masks share it.
        if (((m & k) != 0 || k == 0) && (k & CharacterContact::kVolumeSkipBit) == 0) {
          c.icall_cdecl(site(5), guest_addr::ShapePair_Test, vc, v.addr(), scene, hit);
          if (c.al() != 0) {
            if (contact(6)) {
              stop = true;
              break;
            }
            result = true;
          }
        }
      } else {
        // Attached volumes go to the shape test without the mask rule. Each nonzero answer is
        // handed back as the last argument to get the next volume, and 0 ends the walk.
        c.icall_this(site(8), guest_addr::SceneObject_QueryAttachments, scene, InteractionIds::kObjectVolumes, v.addr(), 0u, 0u);
        while (c.g_eax != 0) {
          // Saved because the calls below overwrite eax.
          uint32_t d = c.g_eax;
          c.icall_cdecl(site(9), guest_addr::ShapePair_Test, vc, v.addr(), scene, hit);
          if (c.al() != 0) {
            if (contact(10)) {
              stop = true;
              break;
            }
            // After a contact that lets the walk go on, the next pair is tested with a freshly
            // fetched character volume.
            if (solid) c.icall_cdecl(site(12), guest_addr::ActiveCharacter_GetContactVolume, vc);
            result = true;
          }
          c.icall_this(site(13), guest_addr::SceneObject_QueryAttachments, scene, InteractionIds::kObjectVolumes, v.addr(), 0u, d);
        }
        if (stop) break;
      }
      // This kind of walk has a single character volume, so there is nothing further to ask for.
      if (solid) break;
      c.icall_this(site(14), guest_addr::SceneObject_QueryAttachments, char_scene, ld32(hit + ContactHitRecord::kPointId), vc,
                   ld32(hit + ContactHitRecord::kFlagsOrMask), cont);
      cont = c.g_eax;
      if (cont == 0) break;
    }
    // The early exits skip the assignment of result, yet they follow a contact and must report
    // one.
    if (stop) result = true;
  } while (false);
  c.set_al(result ? 1 : 0);
  c.ret(8);
}
