// Character G's held effect pair: two effect objects bound to two points of the character,
// created while a level is high, replaced while it is low, with the sound on G's sound list.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

// One of the two effects: id_field is the offset in the character where the effect's id is kept,
// and object is the guest address found for that id in this call, or 0.
struct HeldSlot {
  uint32_t id_field;
  uint32_t point;
  float angle;
  uint32_t object;
};

// Release is a flag on the object; the other flag bits are kept and the character's id field is
// not touched, so releasing twice does no more than releasing once.
void held_release(uint32_t object) {
  st32(object + CharacterGHeldEffects::kObjectFlags,
       ld32(object + CharacterGHeldEffects::kObjectFlags) | CharacterGHeldEffects::kReleased);
}

// CreateTypedObject(0x0100008A, spawn, the character's position, zero, 0, 1.0), then the binding to
// the slot's point; answers the object (0 when none was made) and whether it is bound.
uint32_t held_create_bound(GuestContext& c, uint32_t& n, const GuestSite& site, uint32_t self, uint32_t spawn,
                           const HeldSlot& slot, bool& bound) {
  GuestVec4 pos{ld32(self + CharacterG::kSceneObject) + CharacterGScene::kPosition};
  c.icall_cdecl(site(++n), guest_addr::CreateTypedObject, CharacterGHeldEffects::kEffectType, spawn, pos.get(0),
                pos.get(1), pos.get(2), pos.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
  uint32_t object = c.g_eax;
  // Cleared before the early return, so the caller never stores an id for an object that was not
  // made.
  bound = false;
  // The bind call's site number is used up even when creation fails, so this helper always
  // advances n by two.
  ++n;
  if (object == 0) return 0;
  // The binder takes the vector by address, so it has to lie in guest memory rather than in a C++
  // local.
  GuestLocal vec(c, Vec4::kSize, 4);
  GuestVec4 v{vec.addr()};
  v.set(0, 0.0f);
  v.set(1, 0.0f);
  v.set(2, slot.angle);
  v.set(3, 0.0f);
  c.icall_this(site(n), guest_addr::SpawnedObject_BindToObjectById, object, ld32(self + CharacterG::kSerialId),
               slot.point, vec.addr(), CharacterGHeldEffects::kBindFlags);
  bound = c.al() != 0;
  // An unbound object is released at once but still returned; bound tells the caller not to record
  // its id.
  if (!bound) held_release(object);
  return object;
}

}  // namespace

// (level, spawnType, flags), pops 12; AL = 1.
GUEST_FUNCTION(0x1301F0, CharacterG_Step1301F0) {
  uint32_t self = c.g_ecx;
  float level = c.arg_f32(0);
  uint32_t spawn = c.arg(1);
  uint32_t flags = c.arg(2);
  float angle = std::bit_cast<float>(CharacterGHeldEffects::kBindAngleBits);
  // The two effects get opposite angles, A the negative and B the positive one.
  HeldSlot slots[2] = {{CharacterGHeldEffects::kEffectA, CharacterGHeldEffects::kPointA, -angle, 0},
                       {CharacterGHeldEffects::kEffectB, CharacterGHeldEffects::kPointB, angle, 0}};
  uint32_t n = 0;
  for (HeldSlot& s : slots) {
    c.icall_this(site(++n), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(self + s.id_field), 0u);
    s.object = c.g_eax;
  }
  uint32_t list = self + CharacterG::kSoundList;
  bool stop = true;
  // Bit 0 of flags overrides the level: both objects are released, nothing is created, and stop
  // stays true so that a playing sound ends.
  if ((flags & 1u) != 0) {
    for (HeldSlot& s : slots) {
      if (s.object != 0) held_release(s.object);
    }
  } else {
    for (HeldSlot& s : slots) {
      if (s.object == 0) continue;
      c.icall_this(site(++n), guest_addr::SpawnedObject_GetModelTypeId, s.object);
      if (c.g_eax != spawn) {
        held_release(s.object);
        // Forgetting the object lets the high-level step make one of the new type. If only the
        // low-level step runs, the slot counts as empty and gets no replacement.
        s.object = 0;
      }
    }
    {
      GuestLocal node(c, CharacterGHeldEffects::kNodeSize, 4);
      uint32_t scene = ld32(self + CharacterG::kSceneObject);
      // Both points are queried whether or not the slots hold objects; the answers are not read
      // here.
      for (const HeldSlot& s : slots) {
        c.icall_this(site(++n), guest_addr::SceneObject_QueryAttachments, scene, s.point, node.addr(),
                     CharacterGHeldEffects::kBindFlags, 0u);
      }
    }
    // Strict comparisons on both sides: a level equal to both limits, or NaN, passes neither test,
    // so nothing is created, replaced, started or stopped.
    if (level > ldf32(guest_data::Float_2F61A0)) {
      for (HeldSlot& s : slots) {
        if (s.object != 0) {
          // Stands for the create and bind sites that a filled slot skips.
          n += 2;
          continue;
        }
        bool bound = false;
        s.object = held_create_bound(c, n, site, self, spawn, s, bound);
        // The id is what the next call looks the effect up by, so it is written only for a bound
        // object; otherwise the old id stays.
        if (bound) st32(self + s.id_field, ld32(s.object + CharacterGHeldEffects::kObjectSerial));
      }
      c.icall_this(site(++n), guest_addr::SoundList_IsAnyActive, list);
      if (c.al() == 0) {
        c.icall_this(site(++n), guest_addr::Sound_StartOnListAtObject, list, CharacterGHeldEffects::kSound,
                     ld32(self + CharacterG::kSceneObject));
      } else {
        ++n;
      }
    } else {
      // Two sites for each of the two slots and two for the sound, the same advance as the branch
      // above.
      n += 6;
    }
    // Not an else of the high test: if the limits overlap, a level can pass both, and the objects
    // just created are released and replaced here.
    if (level < ldf32(guest_data::Float_2FABC0)) {
      for (HeldSlot& s : slots) {
        if (s.object == 0) {
          n += 2;
          continue;
        }
        held_release(s.object);
        bool bound = false;
        // The result is dropped and no id is stored, so later calls do not look the replacement
        // up.
        held_create_bound(c, n, site, self, CharacterGHeldEffects::kReplacementSpawn, s, bound);
      }
    } else {
      // A level that is not low keeps the sound; the flag path and the low path leave stop true.
      stop = false;
    }
  }
  if (stop) {
    c.icall_this(site(++n), guest_addr::SoundList_IsAnyActive, list);
    if (c.al() != 0) c.icall_this(site(++n), guest_addr::Sound_StopList, list);
  }
  c.set_al(1);
  c.ret(12);
}
