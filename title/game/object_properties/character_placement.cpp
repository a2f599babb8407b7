// Script commands that place the player's character relative to the script's object, copy the
// object's placement onto the player, and spawn entities at the player.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/object_properties/character_commands.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace {

namespace Sc = ScriptCharacter;
namespace Sapi = SceneObjectApi;

constexpr float kApproachRadius = 1.5f;
constexpr uint32_t kApproachMode = 3;
constexpr uint32_t kPlacementWords = 8;    // position and orientation, +200..+228
constexpr uint32_t kSpawnFlags = 0x10000;
constexpr uint32_t kSpawnKind = 4;
constexpr uint32_t kFastKind = 2;
constexpr float kFastSpeed = 4.0f;
constexpr float kSlowSpeed = 2.5f;
constexpr uint32_t kSpawnedFlags = 848;    // byte of the spawned entity
constexpr uint8_t kSpawnedByScript = 0x10;

double load_f32(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The point n hundredths in front of O's scene object (its yaw), written into target.
void point_in_front(GuestContext& c, uint32_t object, uint32_t n, uint32_t target) {
  double d = c.fprec_mul(x87_step::fild_unsigned(c, n), load_f32(guest_data::FloatHundredth));
  uint32_t scene = ld32(object + RegisteredObject::kSceneObject);
  double yaw = load_f32(scene + Sapi::kYaw);
  c.fpush(yaw);
  x87_op_fsin(c);
  double s = c.fpop();
  c.fpush(yaw);
  x87_op_fcos(c);
  double co = c.fpop();
  double k = load_f32(guest_data::FloatZero);
  uint32_t pos = scene + Sapi::kPosition;
  double x = c.fprec(load_f32(pos + Vec4::kX) + c.fprec(c.fprec_mul(k, co) - c.fprec_mul(d, s)));
  double z = c.fprec(load_f32(pos + Vec4::kZ) + c.fprec(c.fprec_mul(-d, co) - c.fprec_mul(k, s)));
  stf32(target + Vec4::kX, static_cast<float>(x));
  st32(target + Vec4::kY, ld32(pos + Vec4::kY));
  stf32(target + Vec4::kZ, static_cast<float>(z));
  st32(target + Vec4::kW, ld32(pos + Vec4::kW));
}

// The spawn point above the player and the spawn speed of the player's kind.
void spawn_point(GuestContext& c, uint32_t point, float* speed) {
  uint32_t player = ld32(guest_data::ActiveCharacterSceneObject);
  uint32_t pos = player + Sapi::kPosition;
  st32(point + Vec4::kX, ld32(pos + Vec4::kX));
  double y = c.fprec(load_f32(pos + Vec4::kY) + load_f32(guest_data::Float_2FD954));
  stf32(point + Vec4::kY, static_cast<float>(y));
  st32(point + Vec4::kZ, ld32(pos + Vec4::kZ));
  st32(point + Vec4::kW, ld32(pos + Vec4::kW));
  *speed = ld32(ld32(guest_data::ActiveCharacter) + Sc::kKind) == kFastKind ? kFastSpeed
                                                                            : kSlowSpeed;
}

void mark_spawned(uint32_t entity) {
  if (entity != 0) st8(entity + kSpawnedFlags, ld8(entity + kSpawnedFlags) | kSpawnedByScript);
}

}  // namespace

// thiscall (n), ret 4: n = 0 resets the player's camera; otherwise the player approaches the
// point n hundredths in front of this object.
GUEST_FUNCTION(0x7BB70, ScriptCmd_ApproachObject) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // The guest uses the player unchecked; without one there is no one to move.
  if (character == 0) {
    c.ret(4);
    return;
  }
  if (n == 0) {
    c.icall_this(site(1), guest_addr::ResetCameraForActiveCharacter, character);
    c.ret(4);
    return;
  }
  {
    GuestLocal target(c, 16, 4);
    point_in_front(c, self, n, target.addr());
    c.icall_this(site(2), guest_addr::Character_BeginObjectApproach, character, target.addr(),
                 kApproachRadius, self, kApproachMode);
  }
  c.ret(4);
}

// thiscall (n), ret 4: places the player n hundredths in front of this object.
GUEST_FUNCTION(0x7BC70, ScriptCmd_PlaceActiveCharacterBeside) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (n == 0 || character == 0) {
    c.ret(4);
    return;
  }
  {
    GuestLocal target(c, 16, 4);
    point_in_front(c, self, n, target.addr());
    c.vcall(site(1), character, Sc::kSlotPlaceAt, target.addr(), kApproachRadius, self);
  }
  c.ret(4);
}

// thiscall (n), ret 4: places the player at this object's resource child n - 1.
GUEST_FUNCTION(0x7BD60, ScriptCmd_PlaceActiveCharacterAtChild) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceChild, self, c.arg(0) - 1);
  uint32_t child = c.g_eax;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (child != 0 && character != 0) {
    GuestLocal point(c, 16, 4);
    uint32_t pos = child + ResourceNode::kPosition;
    st32(point + Vec4::kX, ld32(pos + Vec4::kX));
    st32(point + Vec4::kY, ld32(pos + Vec4::kY));
    st32(point + Vec4::kZ, ld32(pos + Vec4::kZ));
    stf32(point + Vec4::kW, 0.0f);
    c.vcall(site(2), character, Sc::kSlotPlaceAt, point.addr(), kApproachRadius, self);
  }
  c.ret(4);
}

// thiscall: the player's scene object takes this object's position and orientation.
GUEST_FUNCTION(0x7C080, ScriptCmd_PlaceActiveCharacterAtObject) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t player = character != 0 ? ld32(character + RegisteredObject::kSceneObject) : 0;
  if (player != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    guest_copy(player + Sapi::kPosition, scene + Sapi::kPosition, 4 * kPlacementWords);
    st8(player + Sapi::kWorldValid, 0);
  }
  c.ret(0);
}

// (kind or key), ret 4: the keyed entity of that character kind, spawned above the player.
GUEST_FUNCTION(0x7C1A0, ScriptCmd_SpawnKeyedEntityAtActiveCharacter) {
  uint32_t x = c.arg(0);
  if (ld32(guest_data::ActiveCharacter) == 0) {
    c.ret(4);
    return;
  }
  uint32_t entity = 0;
  {
    GuestLocal point(c, 16, 4);
    float speed = 0;
    spawn_point(c, point.addr(), &speed);
    c.icall_cdecl(site(1), guest_addr::CharacterKeyFromKind, x);
    uint32_t key = c.g_eax;
    c.icall_cdecl(site(2), guest_addr::CollectibleItem_SpawnKeyed, point.addr(), kSpawnFlags,
                  kSpawnKind, key, speed, 0.0f);
    entity = c.g_eax;
  }
  mark_spawned(entity);
  c.ret(4);
}

GUEST_FUNCTION(0x7C240, ScriptCmd_SpawnEntityAtActiveCharacter) {
  if (ld32(guest_data::ActiveCharacter) == 0) {
    c.ret(0);
    return;
  }
  uint32_t entity = 0;
  {
    GuestLocal point(c, 16, 4);
    float speed = 0;
    spawn_point(c, point.addr(), &speed);
    c.icall_cdecl(site(1), guest_addr::CollectibleItem_SpawnFixed, point.addr(), kSpawnFlags,
                  kSpawnKind, speed, 0.0f);
    entity = c.g_eax;
  }
  mark_spawned(entity);
  c.ret(0);
}
