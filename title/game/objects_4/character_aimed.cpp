// The character-aimed object: set-up between two end points beside its start, entry through a
// transfer object, a per-frame update that follows the point its end points and the active
// character give, and a shot at the character on its spawn event.
#include <atomic>
#include <bit>

#include "runtime/core/guest.h"
#include "runtime/core/guest_string_ops.h"
#include "runtime/core/guest_vec.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/projectile_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/orbit_target.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace CharacterAimed {
inline constexpr uint32_t kModelType = 0x010000C1;
// The ID Setup passes on when there is no placement record to name an asset.
inline constexpr uint32_t kNoAsset = 0x0B000000;
inline constexpr uint32_t kTransferSpawn = 0x04000200;
inline constexpr uint32_t kEnterByTransfer = 0x2;     // GameObject +952
inline constexpr uint32_t kAltFlagSet = 0x4;          // GameObject +952
inline constexpr uint32_t kRefusedA = 1u << 17;        // with kRefusedB: refuse the set-up
inline constexpr uint32_t kRefusedB = 0x80;
// Holds none of the finished, entered or shot bits below, so setting these flags does not trigger
// any branch of Update that tests them.
inline constexpr uint32_t kSetupFlags = 0x7004;       // BehaviourObject +1220
inline constexpr uint32_t kFinished = 0x200;          // BehaviourObject +1220
inline constexpr uint32_t kEnteredBit = 0x10;         // BehaviourObject +1220
inline constexpr uint32_t kShotReady = 0x2;           // BehaviourObject +1220
inline constexpr uint32_t kFlagsGrown = 0x866;
inline constexpr uint32_t kFlagsGrownAlt = 0x03800000;
inline constexpr uint32_t kEventHit = 0x16000004;
inline constexpr uint32_t kEventSpawn = 0x16000023;
// With 13 indexed states the case table covers states 4 to 16; Update runs no body for other
// states.
inline constexpr uint32_t kFirstState = 4;
inline constexpr uint32_t kIndexedStates = 13;
inline constexpr uint32_t kTableEntries = 7;
inline constexpr uint32_t kRecordSize = 72;           // the transfer request
// Placement record words.
inline constexpr uint32_t kRecFlags = 36;
// The asset ID lies between the two extents in the record, at +56.
inline constexpr uint32_t kRecExtentA = 52;
inline constexpr uint32_t kRecAsset = 56;
inline constexpr uint32_t kRecExtentB = 60;
// Slots.
inline constexpr uint32_t kSlotFinishStep = 34;
inline constexpr uint32_t kSlotAfterStep = 40;
inline constexpr uint32_t kSlotBeforeStep = 43;
}  // namespace CharacterAimed

namespace CA = CharacterAimed;
namespace TP = TwinPointBehaviourObject;

// One flag for the whole process rather than one per object; being atomic, it can be shared by
// updates on several threads without a data race.
std::atomic<bool> character_aimed_table_reported{false};

// Widened to double so that the arithmetic on it is rounded only where the caller asks for it.
double ca_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

void ca_or(uint32_t addr, uint32_t bits) { st32(addr, ld32(addr) | bits); }

// VectorRoutineC(out, A, B, character position): EAX = out.
uint32_t ca_aim_point(GuestContext& c, uint32_t ret, uint32_t self, uint32_t out, uint32_t pc) {
  // The routine gets a copy of the position in the caller's buffer rather than a pointer into the
  // scene node. The address returned is that of the caller's out buffer, so it can be used only
  // while that local lives.
  GuestVec4{pc}.copy_from(GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition});
  c.icall_cdecl(ret, guest_addr::VectorRoutineC, out, self + TP::kPointA, self + TP::kPointB, pc);
  return c.g_eax;
}

}  // namespace

// (asset ID): the object enters through a transfer object from the asset's first point to the
// point between its end points that the character gives; without the asset it enters state 5.
GUEST_FUNCTION(0x5DA40, CharacterAimedObject_Transfer) {
  // The object pointer arrives in ECX, which the calls below may overwrite, so it is saved first.
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::LookupIdOrNone, c.arg(0));
  uint32_t asset = c.g_eax;
  // Both exits pop the 4 bytes of the asset ID.
  if (asset == 0) {
    c.icall_this(site(2), guest_addr::BehaviourObject_EnterState5, self, 1u);
    c.ret(4);
    return;
  }
  {
    // The inner block ends the lifetime of the guest locals before c.ret runs.
    GuestLocal pc(c, 16);
    GuestLocal result(c, 16);
    GuestLocal req(c, CA::kRecordSize);
    uint32_t r = ca_aim_point(c, site(3), self, result.addr(), pc.addr());
    // The word at kPoints is an offset counted from its own address. If it holds 0x20, the first
    // point lies 0x20 bytes after that word.
    uint32_t p = guest_self_relative(asset + AssetRecord::kPoints);
    // Clears the whole request first, since the fields not set below must reach the launch as 0.
    guest_fill32(req.addr(), 0, CA::kRecordSize / 4);
    st32(req + LaunchRecord::kStart + Vec4::kX, ld32(p + Vec4::kX));
    st32(req + LaunchRecord::kStart + Vec4::kY, ld32(p + Vec4::kY));
    st32(req + LaunchRecord::kStart + Vec4::kZ, ld32(p + Vec4::kZ));
    // Only x, y and z come from the asset point; its w is replaced by 0, while the target below
    // takes all four components.
    stf32(req + LaunchRecord::kStart + Vec4::kW, 0.0f);
    GuestVec4{req + LaunchRecord::kTarget}.copy_from(GuestVec4{r});
    stf32(req + LaunchRecord::kSpeed, 0.15f);
    stf32(req + LaunchRecord::kGravity, -0.03f);
    st32(req + LaunchRecord::kLauncherId, ld32(self + RegisteredObject::kSerialId));
    st32(req + LaunchRecord::kModelType, CA::kModelType);
    st32(req + LaunchRecord::kModelVariant, CA::kTransferSpawn);
    c.icall_cdecl(site(4), guest_addr::ProjectileObject_Launch, req.addr());
    // The object's own node goes to the target at once, without waiting for the launched object.
    // Clearing the valid byte marks the node's world data as out of date after the direct write to
    // its position.
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{req + LaunchRecord::kTarget});
    st8(scene + SceneNode::kWorldValid, 0);
  }
  // Body a of Update enters state 5 as soon as it finds this bit set, so a bit left over from
  // earlier would cut the wait short. Other flags stay: 0x11 becomes 0x1.
  st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) & ~CA::kEnteredBit);
  st32(self + GameObject::kBehaviourState, 4);
  c.ret(4);
}

// Answers 2 in EAX on success and -1 on failure. The order matters: the model is attached, its
// transform saved, the end points derived from that, and only then is the object entered through
// Transfer or state 5.
GUEST_FUNCTION(0x5F250, CharacterAimedObject_Setup) {
  uint32_t self = c.g_ecx;
  // This exit undoes nothing. A refusal by flags comes after the model has been attached and the
  // merged flags have been stored.
  auto fail = [&] {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self, PointWandererModels::kVariantId,
               CA::kModelType, 0u, 1u);
  if (c.g_eax == 0) return fail();
  // Must come before the two copies below, which read the home position.
  c.icall_this(site(2), guest_addr::Object_SaveModelTransform, self);
  // Both end points start at home, so an object without a placement record has no distance between
  // them.
  GuestVec4{self + TP::kPointB}.copy_from(GuestVec4{self + GameObject::kHomePosition});
  GuestVec4{self + TP::kPointA}.copy_from(GuestVec4{self + GameObject::kHomePosition});
  uint32_t id = CA::kNoAsset;
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (rec != 0) {
    // The record's flags are merged into the object's and stored, and the tests from here on use
    // the union. The two refusal bits may therefore come from different sides; either one alone
    // lets the set-up go on.
    uint32_t flags = ld32(self + GameObject::kWord952) | ld32(rec + CA::kRecFlags);
    st32(self + GameObject::kWord952, flags);
    if ((flags & CA::kRefusedA) != 0 && (flags & CA::kRefusedB) != 0) return fail();
    {
      GuestLocal place(c, 16);
      scene = ld32(self + RegisteredObject::kSceneObject);
      // The angle is the node's yaw less half a turn's half, formed in double and then narrowed.
      // With a yaw of 2.0 and a constant of 1.5 it is 0.5.
      stf32(place + TwinPlacement::kAngle,
            static_cast<float>(c.fprec(ca_f(scene + SceneNode::kRotation + Vec4::kY) - ca_f(guest_data::FloatHalfPi))));
      // The extents are moved as raw words, which keeps their float bits exactly.
      st32(place + TwinPlacement::kDistance, ld32(rec + CA::kRecExtentA));
      st32(place + TwinPlacement::kRange, ld32(rec + CA::kRecExtentB));
      st32(place + TwinPlacement::kFlags, flags);
      c.icall_this(site(3), guest_addr::TwinPointBehaviourObject_Place, self, place.addr());
    }
    id = ld32(rec + CA::kRecAsset);
  }
  stf32(self + BehaviourObject::kFarRadius, 15.0f);
  stf32(self + BehaviourObject::kNearRadius, 30.0f);
  c.icall_this(site(4), guest_addr::GameObject_SetFullScaleMode, self);
  // The model starts out shrunk; body b of Update brings the scale back.
  c.icall_this(site(5), guest_addr::GameObject_ShrinkModelToPoint, self);
  ca_or(self + BehaviourObject::kFlags, CA::kSetupFlags);
  // Tests the stored union, so the placement record can ask for the transfer too.
  if ((ld32(self + GameObject::kWord952) & CA::kEnterByTransfer) != 0) {
    c.call_this(site(6), CharacterAimedObject_Transfer, self, id);
  } else {
    c.icall_this(site(7), guest_addr::BehaviourObject_EnterState5, self, 1u);
  }
  c.g_eax = 2;
  c.ret(0);
}

// A shot from the muzzle point at the character's position; the shot bit is cleared either way.
GUEST_FUNCTION(0x5DB90, CharacterAimedObject_SpawnAtCharacter) {
  // Nothing here tests the shot bit: the caller decides when to fire, and the bit is only cleared
  // at the end.
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal muzzle(c, 16);
    GuestLocal rec(c, AimedSpawnRecord::kSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, OrbitObject::kMuzzlePointId, muzzle.addr(),
                 OrbitObject::kQueryFlags, 0u);
    // Without a muzzle point there is no shot, and the record is neither filled nor passed on.
    if (c.g_eax != 0) {
      guest_fill32(rec.addr(), 0, AimedSpawnRecord::kSize / 4);
      st32(rec + AimedSpawnRecord::kSceneObject, scene);
      GuestVec4{rec + AimedSpawnRecord::kPosition}.copy_from(GuestVec4{muzzle.addr()});
      stf32(rec + AimedSpawnRecord::kArcDistance, 50.0f);
      // Aims at where the character is now, not at the eased target point that Update keeps.
      GuestVec4{rec + AimedSpawnRecord::kAimPoint}.copy_from(
          GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition});
      st32(rec + AimedSpawnRecord::kTypeA, CA::kModelType);
      st32(rec + AimedSpawnRecord::kSpawnA, AimedSpawnRecord::kSpawnAValue);
      st32(rec + AimedSpawnRecord::kTypeB, CA::kModelType);
      st32(rec + AimedSpawnRecord::kSpawnB, AimedSpawnRecord::kSpawnBValue);
      stf32(rec + AimedSpawnRecord::kSpeed, 0.3f);
      st32(rec + AimedSpawnRecord::kOwnerId, ld32(self + RegisteredObject::kSerialId));
      c.icall_cdecl(site(2), guest_addr::SpawnConfiguredEntity, rec.addr(), OrbitObject::kSelector);
    }
  }
  st32(self + BehaviourObject::kFlags, ld32(self + BehaviourObject::kFlags) & ~CA::kShotReady);
  c.ret(0);
}

// EAX = -1 once finished, the spawn's answer on the closing hit, else 2. The state picks one of
// seven bodies through the title's two-level table; the bodies lie in the routine in the order
// a to g, so an entry's body is its rank among the table's targets.
GUEST_FUNCTION(0x5F3A0, CharacterAimedObject_Update) {
  uint32_t self = c.g_ecx;
  // A finished object answers before any virtual call, so neither the before step nor the after
  // step runs for it.
  if ((ld32(self + BehaviourObject::kFlags) & CA::kFinished) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.vcall(site(1), self, CA::kSlotBeforeStep);
  bool aim = false;
  // Read after the before step, so a state set there counts in this same update. The subtraction
  // is unsigned: state 3 wraps to 0xFFFFFFFF and state 17 gives 13, and the single comparison
  // turns both away.
  uint32_t s = ld32(self + GameObject::kBehaviourState) - CA::kFirstState;
  if (s < CA::kIndexedStates) {
    uint32_t index = ld8(guest_data::CharacterAimedObject_Update_CaseIndex + s);
    int32_t body = routine_case_or_none(guest_data::CharacterAimedObject_Update_JumpTable, CA::kTableEntries,
                                        guest_addr::CharacterAimedObject_Update,
                                        guest_data::CharacterAimedObject_Update_JumpTable, index, 7,
                                        "CharacterAimedObject_Update", character_aimed_table_reported);
    // Read once for all bodies. Only body c on a hit and body e on a spawn event clear the stored
    // event here; the other branches leave it as it is.
    uint32_t event = ld32(self + GameObject::kEventId);
    const float largest = std::bit_cast<float>(RegisteredObject::kFarthestBits);
    switch (body) {
      case 0:  // a
        if ((ld32(self + BehaviourObject::kFlags) & CA::kEnteredBit) != 0) {
          c.icall_this(site(2), guest_addr::BehaviourObject_EnterState5, self, 1u);
        }
        break;
      case 1:  // b
        c.icall_this(site(3), guest_addr::GameObject_RestoreModelScale, self, 10.0f, 1u);
        // The answer counts in AL alone. Until it is non-zero the body does nothing more, so the
        // flags and the reaction wait for the model to regain its scale.
        if (c.al() != 0) {
          c.icall_this(site(4), guest_addr::Object_SetModelGroupMask, self, 1u);
          bool alt = (ld32(self + GameObject::kWord952) & CA::kAltFlagSet) != 0;
          c.icall_this(site(5), guest_addr::GameObject_SetFlags, self, alt ? CA::kFlagsGrownAlt : CA::kFlagsGrown);
          c.icall_this(site(6), guest_addr::TwinPointBehaviourObject_ReactToCharacter, self);
        }
        break;
      case 2:  // c
        if (event == CA::kEventHit) {
          // Cleared before the reaction is called, so an event stored during that call is not
          // wiped out afterwards.
          st32(self + GameObject::kEventId, 0);
          c.icall_this(site(7), guest_addr::TwinPointBehaviourObject_ReactToCharacter, self);
        }
        aim = true;
        break;
      case 3:  // d
        break;
      case 4:  // e
        if (event == CA::kEventSpawn) {
          st32(self + GameObject::kEventId, 0);
          c.call_this(site(8), CharacterAimedObject_SpawnAtCharacter, self);
        } else if (event == CA::kEventHit) {
          c.icall_this(site(9), guest_addr::BehaviourObject_EnterState11, self, largest, 0u);
        }
        aim = true;
        break;
      case 5:  // f
        if (event == CA::kEventHit) c.icall_this(site(10), guest_addr::BehaviourObject_EnterState11, self, largest, 0u);
        break;
      case 6:  // g
        if (event == CA::kEventHit) {
          // Returns at once with the spawn's EAX, so the after step and the usual answer of 2 are
          // skipped.
          c.icall_this(site(11), guest_addr::BehaviourObject_SpawnAtPoint, self, 1u);
          c.ret(0);
          return;
        }
        break;
      default:
        break;
    }
  }
  // Shared by bodies c and e and run after their event handling, so a shot in this update leaves
  // before the node is moved.
  if (aim) {
    GuestLocal pc(c, 16);
    GuestLocal result(c, 16);
    GuestLocal p(c, 16);
    uint32_t r = ca_aim_point(c, site(12), self, result.addr(), pc.addr());
    GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{r});
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // Works on a copy of the position in which only x and z are eased, so height and w stay. From
    // (0, 9, 0, 1) towards (1, 2, 3, 4), a full step would give (1, 9, 3, 1).
    GuestVec4{p.addr()}.copy_from(GuestVec4{scene + SceneNode::kPosition});
    c.icall_cdecl(site(13), guest_addr::EaseFloatTowards, p + Vec4::kX, ldf32(r + Vec4::kX), 20.0f);
    c.icall_cdecl(site(14), guest_addr::EaseFloatTowards, p + Vec4::kZ,
                  ldf32(self + GameObject::kTargetPoint + Vec4::kZ), 20.0f);
    GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{p.addr()});
    st8(scene + SceneNode::kWorldValid, 0);
    c.vcall(site(15), self, CA::kSlotFinishStep, 0.1f);
    // The slot leaves a float on the x87 stack. It is not used, but it must be popped or the
    // register stack would fill up over repeated updates.
    c.fpop();
  }
  c.vcall(site(16), self, CA::kSlotAfterStep);
  c.g_eax = 2;
  c.ret(0);
}
