// WorldEntity331A38: the launch of an object at a model point, the hit reactions and the
// spawn-away that ends the entity.
#include "runtime/core/guest.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

namespace A38 = WorldEntity331A38Obj;

// Point on the model where the launched object starts; the launch gives up if the query cannot
// find it.
constexpr uint32_t kHitLaunchPoint = 0x1000004Au;
constexpr uint32_t kHitLaunchKeyA = 0x01000143u;
constexpr uint32_t kHitLaunchKeyB = 0x02000108u;
constexpr uint32_t kHitLaunchSound = 0x1AF00509u;
// Serves both as the hit kind compared with the argument and as the bit (bit 10) set in the mode
// word, so the two uses must stay equal.
constexpr uint32_t kHitKindSaved = 0x400;
constexpr uint32_t kHitKindEnd = 8;
constexpr uint32_t kHitKindReact = 1;
constexpr uint16_t kHitFinishedBits = 0x408;  // bits 3 and 10 of +956
constexpr uint8_t kHitGuards = 0x15;          // bits 0, 2 and 4 of +608
constexpr uint32_t kHitSlotReact = 163;
constexpr uint32_t kHitPuff = 0x0400006Au;
constexpr uint8_t kHitNotify = 0x04;  // bit 2 of +952
constexpr uint32_t kHitPointBuffer = 48;

// The launch record handed to the object factory.
namespace LaunchRecord {
constexpr uint32_t kScene = 0;
constexpr uint32_t kPosition = 4;  // Vec4
constexpr uint32_t kZero = 20;
constexpr uint32_t kPitch = 24;
constexpr uint32_t kRotation = 28;  // the scene object's +220, +224, +228
constexpr uint32_t kSpeed = 40;
constexpr uint32_t kKeyA = 44;
constexpr uint32_t kKeyB = 48;
// Thirteen 32-bit words; the last one, at +48, ends exactly here.
constexpr uint32_t kSize = 52;
}  // namespace LaunchRecord

// The subtraction is unsigned, so a single comparison covers 0x09000138 to 0x0900013D: a smaller
// number wraps to a huge value and fails.
bool hit_reacting_animation(uint32_t anim) {
  return anim == 0x09000002u || anim == 0x09000029u || anim == 0x0900002Au || anim == 0x090000E4u ||
         anim - 0x09000138u <= 5;
}

}  // namespace

// Builds a launch record on the guest stack from the model point, the scene rotation and two of
// the entity's own values, then hands it to the factory. The one stack argument is never read but
// must still be popped.
GUEST_FUNCTION(0x1933E0, WorldEntity331A38_Launch) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CreatureObj::kSceneObject);
  {
    GuestLocal buf(c, kHitPointBuffer, 4);
    GuestLocal rec(c, LaunchRecord::kSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, kHitLaunchPoint,
                 buf.addr(), 0u, 0u);
    if (c.g_eax != 0) {
      st32(rec + LaunchRecord::kScene, scene);
      GuestVec4{rec + LaunchRecord::kPosition}.copy_from(GuestVec4{buf.addr()});
      st32(rec + LaunchRecord::kZero, 0u);
      st32(rec + LaunchRecord::kPitch, ld32(self + A38::kItemPitch));
      // Values are moved as raw words, with no float conversion. The scene's rotation begins one
      // word earlier, at +216, and that first component is left out.
      st32(rec + LaunchRecord::kRotation + Vec4::kX, ld32(scene + CreatureScene::kYaw));
      st32(rec + LaunchRecord::kRotation + Vec4::kY,
           ld32(scene + CreatureScene::kRotation + Vec4::kZ));
      st32(rec + LaunchRecord::kRotation + Vec4::kZ,
           ld32(scene + CreatureScene::kRotation + Vec4::kW));
      st32(rec + LaunchRecord::kSpeed, ld32(self + A38::kReachValue));
      st32(rec + LaunchRecord::kKeyA, kHitLaunchKeyA);
      st32(rec + LaunchRecord::kKeyB, kHitLaunchKeyB);
      c.icall_cdecl(site(2), guest_addr::CreateObject410000f2At, rec.addr());
      // The sound depends on the factory returning an object, so a failed launch stays silent.
      if (c.g_eax != 0)
        c.icall_cdecl(site(3), guest_addr::Sound_StartAtObject, kHitLaunchSound, scene);
    }
  }
  c.ret(4);
}

// Kinds 0x400 and 8 finish the entity; kind 1 may call the reaction slot. That needs a listed
// animation, no finished bit and no guard bit. Other kinds change nothing.
GUEST_FUNCTION(0x193670, WorldEntity331A38_HandleHit) {
  uint32_t self = c.g_ecx;
  uint32_t kind = c.arg(0);
  if (kind == kHitKindSaved) {
    c.icall_this(site(1), guest_addr::WorldEntity331A38_Finish, self);
    // The mode word is read after Finish returns, so the saved bit is added to whatever Finish
    // left there.
    st32(self + CreatureObj::kModeBits, ld32(self + CreatureObj::kModeBits) | kHitKindSaved);
  } else if (kind == kHitKindEnd) {
    c.icall_this(site(2), guest_addr::WorldEntity331A38_Finish, self);
  }
  if ((ld16(self + CreatureObj::kModeBits) & kHitFinishedBits) == 0 &&
      hit_reacting_animation(ld32(self + CreatureObj::kCurrentAnimation)) &&
      (ld8(self + CreatureObj::kBusyFlags) & kHitGuards) == 0 && kind == kHitKindReact)
    c.vcall(site(3), self, kHitSlotReact, self + CreatureObj::kTargetPoint);
  c.ret(8);
}

// Marks the entity as ended before making any call, so code reached from the spawn or the removal
// already sees bit 3 set and the busy flags cleared.
GUEST_FUNCTION(0x193720, WorldEntity331A38_SpawnAndFinish) {
  uint32_t self = c.g_ecx;
  st32(self + CreatureObj::kModeBits, ld32(self + CreatureObj::kModeBits) | kHitKindEnd);
  st16(self + CreatureObj::kBusyFlags, 0);
  c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, kHitPuff,
                ld32(self + CreatureObj::kSceneObject), 0u);
  c.vcall(site(2), self, CreatureObj::kSlotRemove);
  // Read after the removal slot has run, so the entity's memory must still be valid at this point.
  if ((ld8(self + CreatureObj::kObjectBits) & kHitNotify) != 0)
    c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry,
                 self, 1u, 0u);
  // The calls above may have changed ECX, so it is loaded again. The jump leaves Finish to return
  // straight to this routine's caller, which is why there is no c.ret here.
  c.g_ecx = self;
  c.ijump(guest_addr::WorldEntity331A38_Finish);
}
