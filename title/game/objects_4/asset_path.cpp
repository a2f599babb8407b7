// The asset-path object (and its holder subclass): set-up on its region and walk assets, entry by
// a transfer object, the steering step, its reactions to the state event and the per-frame update.
#include <atomic>
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "runtime/core/guest_string_ops.h"
#include "runtime/core/guest_vec.h"
#include "runtime/core/guest_x87_ops.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/object_core/behaviour_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/projectile_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_4/wanderer_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace AssetPath {
inline constexpr uint32_t kModelType = 0x010000B5;
// Asset ID passed to the transfer when the object has no placement record.
inline constexpr uint32_t kNoAsset = 0x0B000000;
inline constexpr uint32_t kTransferSpawn = 0x04000200;
inline constexpr uint32_t kMoveArg = 1248;            // f32 of the constrained move
inline constexpr uint32_t kSteerToCharacter = 0x1;    // +1224
inline constexpr uint32_t kFaceTarget = 0x2;          // +1224
// Can come from the object itself or from its placement record, since Setup merges the two flag
// words.
inline constexpr uint32_t kEnterByTransfer = 0x1;     // GameObject +952
// Set once Setup has acquired the walk asset and put the object on it; React picks a next point
// only when it is set.
inline constexpr uint32_t kOnWalk = 1u << 18;          // GameObject +952
// Setup refuses the object only when this bit and the next one are both set.
inline constexpr uint32_t kRefusedA = 1u << 17;
inline constexpr uint32_t kRefusedB = 0x80;
inline constexpr uint32_t kSetupFlags = 0x6004;       // BehaviourObject +1220
inline constexpr uint32_t kNoLinked = 0x40;           // BehaviourObject +1220
inline constexpr uint32_t kFinished = 0x200;
// Cleared when a transfer starts; Update's case 3 waits for it before entering state 5.
inline constexpr uint32_t kEnteredBit = 0x10;
inline constexpr uint32_t kNear = 0x1;
inline constexpr uint32_t kGoDecided = 0x80;
// Has a meaning only together with kGoDecided: 0x80 alone means go, 0x180 means stay.
inline constexpr uint32_t kStay = 0x100;
inline constexpr uint32_t kEventHit = 0x16000004;
inline constexpr uint32_t kCharacterBusy = 0x103;
// 18 words, all cleared before the launch fields are filled in.
inline constexpr uint32_t kRequestSize = 72;
inline constexpr uint32_t kEntrySize = 40;            // point-list entries
inline constexpr uint32_t kRegionEnabled = 8;         // byte of the AssetRefB: steering query on
inline constexpr uint8_t kSlot71Bit = 0x8;            // GameObject byte +608
inline constexpr uint32_t kBodies = 12;
// Several states share a body, since 17 table entries lead to 12 bodies.
inline constexpr uint32_t kStates = 17;
inline constexpr uint32_t kSlotIdleStep = 124;
// Placement record words.
inline constexpr uint32_t kRecFlags = 36;
inline constexpr uint32_t kRecRegionA = 52;
inline constexpr uint32_t kRecRegionB = 56;
inline constexpr uint32_t kRecTransfer = 60;
inline constexpr uint32_t kRecWalk = 64;
inline constexpr uint32_t kRecLinked = 84;
}  // namespace AssetPath

namespace AP = AssetPath;
namespace PW = PointWanderer;

std::atomic<bool> asset_path_table_reported{false};

double ap_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }
void ap_or(uint32_t addr, uint32_t bits) { st32(addr, ld32(addr) | bits); }
void ap_clear(uint32_t addr, uint32_t bits) { st32(addr, ld32(addr) & ~bits); }
// Built from its bit pattern, so the guest receives exactly that float without a decimal
// conversion.
float ap_largest() { return std::bit_cast<float>(RegisteredObject::kFarthestBits); }

// State 12 with 2.0 when n mod 100 is 50 or more, else 1.0; the near bit set.
void ap_react_random(GuestContext& c, uint32_t ret_random, uint32_t ret_state, uint32_t self) {
  // The return addresses are parameters because React and OnTimedStep each make these two calls
  // from their own call sites.
  c.icall_this(ret_random, guest_addr::Random_Int, guest_data::GameRandomSeed);
  // The remainder is unsigned: 149 leaves 49 and gives 1.0, 250 leaves 50 and gives 2.0, and an
  // answer of -1 counts as 4294967295, leaves 95 and gives 2.0.
  float p = (c.g_eax % 100u) >= 50u ? 2.0f : 1.0f;
  c.icall_this(ret_state, guest_addr::BehaviourObject_EnterState12, self, p);
  // Set after the state change, so the bit is added to whatever flags that call left.
  ap_or(self + BehaviourObject::kFlags, AP::kNear);
}

}  // namespace

// (asset ID): a transfer object from the asset's first point to its second, where the object is
// placed; without the asset the object enters state 5.
GUEST_FUNCTION(0x5DD20, AssetPathObject_Transfer) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::LookupIdOrNone, c.arg(0));
  uint32_t asset = c.g_eax;
  if (asset == 0) {
    c.icall_this(site(2), guest_addr::BehaviourObject_EnterState5, self, 1u);
    c.ret(4);
    return;
  }
  {
    GuestLocal req(c, AP::kRequestSize);
    uint32_t p = guest_self_relative(asset + AssetRecord::kPoints);
    // Request fields that are not written below must read as zero.
    guest_fill32(req.addr(), 0, AP::kRequestSize / 4);
    for (uint32_t axis : {Vec4::kX, Vec4::kY, Vec4::kZ}) {
      st32(req + LaunchRecord::kStart + axis, ld32(p + axis));
      // The second point starts 40 bytes after the first, so an asset used for a transfer has to
      // hold at least two entries. The words are copied as integers, which keeps their bits
      // unchanged.
      st32(req + LaunchRecord::kTarget + axis, ld32(p + AP::kEntrySize + axis));
    }
    stf32(req + LaunchRecord::kStart + Vec4::kW, 0.0f);
    stf32(req + LaunchRecord::kTarget + Vec4::kW, 0.0f);
    stf32(req + LaunchRecord::kSpeed, 0.15f);
    stf32(req + LaunchRecord::kGravity, -0.03f);
    st32(req + LaunchRecord::kLauncherId, ld32(self + RegisteredObject::kSerialId));
    st32(req + LaunchRecord::kModelType, AP::kModelType);
    st32(req + LaunchRecord::kModelVariant, AP::kTransferSpawn);
    c.icall_cdecl(site(3), guest_addr::ProjectileObject_Launch, req.addr());
    // The launched object travels from the first point to the second, while this object is put at
    // the end point at once.
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{req + LaunchRecord::kTarget});
    // The position was written straight into the node, not through SceneObject_SetPosition, so its
    // world data has to be marked stale here.
    st8(scene + SceneNode::kWorldValid, 0);
  }
  ap_clear(self + BehaviourObject::kFlags, AP::kEnteredBit);
  st32(self + GameObject::kBehaviourState, 4);
  c.ret(4);
}

// Returns -1 as soon as a required part cannot be had and 2 on success. The region and the linked
// object are required when there is a placement record; a walk asset that cannot be acquired is
// tolerated. Without a record these steps are skipped and the object still gets its model set-up
// and first state.
GUEST_FUNCTION(0x5F670, AssetPathObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::AssetPathObject_Setup_Unwind);
  // Each exit goes through here, because the exception record linked above must be unlinked before
  // the routine returns.
  auto done = [&](uint32_t result) {
    guest_eh_unlink(c, eh);
    c.g_eax = result;
    c.ret(0);
  };
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return done(0xFFFFFFFFu);
  c.vcall(site(1), self, 41);
  if (c.g_eax == 0xFFFFFFFFu) return done(0xFFFFFFFFu);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  uint32_t id = AP::kNoAsset;
  if (rec != 0) {
    // Merged and stored back, so the tests below and in later methods see bits from either source.
    uint32_t flags = ld32(self + GameObject::kWord952) | ld32(rec + AP::kRecFlags);
    st32(self + GameObject::kWord952, flags);
    if ((flags & AP::kRefusedA) != 0 && (flags & AP::kRefusedB) != 0) return done(0xFFFFFFFFu);
    c.icall_std(site(2), guest_addr::AssetRefB_Create, ld32(rec + AP::kRecRegionA), ld32(rec + AP::kRecRegionB));
    st32(self + PW::kAreaRef, c.g_eax);
    if (c.g_eax == 0) return done(0xFFFFFFFFu);
    c.icall_cdecl(site(3), guest_addr::MemAlloc, AssetRef::kSize, 0u);
    uint32_t ref = c.g_eax;
    // Construction is skipped on a null block, and the null then fails the set-up below.
    if (ref != 0) {
      c.icall_this(site(4), guest_addr::AssetRef_Construct, ref);
      ref = c.g_eax;
    }
    st32(self + PW::kPointList, ref);
    if (ref == 0) return done(0xFFFFFFFFu);
    c.icall_this(site(5), guest_addr::AssetRef_Acquire, ref, ld32(rec + AP::kRecWalk));
    if (c.al() == 0) {
      // Slot 0 with argument 1 destroys and frees the reference. The field is cleared afterwards
      // so that no dangling pointer stays in the object, and set-up goes on without a walk.
      c.vcall(site(6), ref, 0, 1u);
      st32(self + PW::kPointList, 0);
    } else {
      // The point is looked up for the placed position first; the object is then moved onto that
      // point.
      c.icall_this(site(7), guest_addr::PathFollower_FindPointForPosition, ref, scene + SceneNode::kPosition);
      st32(self + PW::kPointIndex, c.g_eax);
      {
        // The position call reads the point through the pointer the list returned in EAX, so the
        // buffer has to live across both calls.
        GuestLocal point(c, 16);
        c.vcall(site(8), ref, WanderStates::kSlotListPoint, point.addr(), ld32(self + PW::kPointIndex));
        c.icall_this(site(9), guest_addr::SceneObject_SetPosition, scene, c.g_eax);
      }
      ap_or(self + GameObject::kWord952, AP::kOnWalk);
    }
    c.icall_this(site(10), guest_addr::GameObject_CreateLinkedObject, self, ld32(rec + AP::kRecLinked), 1u);
    // Three answers are told apart: 0 fails the set-up, 1 is recorded as kNoLinked, and other
    // values need no action here.
    if (c.g_eax == 0) return done(0xFFFFFFFFu);
    if (c.g_eax == 1) ap_or(self + BehaviourObject::kFlags, AP::kNoLinked);
    id = ld32(rec + AP::kRecTransfer);
  }
  // Saved before the two scale calls, so the stored transform is the one from before the model is
  // shrunk.
  c.icall_this(site(11), guest_addr::Object_SaveModelTransform, self);
  c.icall_this(site(12), guest_addr::GameObject_SetFullScaleMode, self);
  c.icall_this(site(13), guest_addr::GameObject_ShrinkModelToPoint, self);
  ap_or(self + BehaviourObject::kFlags, AP::kSetupFlags);
  if ((ld32(self + GameObject::kWord952) & AP::kEnterByTransfer) != 0) {
    c.call_this(site(14), AssetPathObject_Transfer, self, id);
  } else {
    c.icall_this(site(15), guest_addr::BehaviourObject_EnterState5, self, 1u);
  }
  done(2);
}

// EAX: bit 0 when the constrained move changed the position, bit 2 when the heading was reached.
GUEST_FUNCTION(0x5DE30, AssetPathObject_Steer) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // X and Z are read before the move, so the heading below is measured from where the object stood
  // at the start of the step.
  double x = ap_f(scene + SceneNode::kPosition + Vec4::kX);
  double z = ap_f(scene + SceneNode::kPosition + Vec4::kZ);
  uint32_t result = 0;
  // The move gets region 0 unless the object steers to the character; then it is given the
  // object's own area.
  uint32_t region = 0;
  uint32_t flags = ld32(self + WanderingBehaviourObject::kWanderFlags);
  if ((flags & AP::kSteerToCharacter) != 0) {
    GuestVec4{self + GameObject::kTargetPoint}.copy_from(
        GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + SceneNode::kPosition});
    region = ld32(self + PW::kAreaRef);
  }
  c.icall_this(site(1), guest_addr::GameObject_MoveAndConstrain, self, region, 2u, ldf32(self + AP::kMoveArg));
  if (c.al() != 0) result |= 1;
  uint32_t area = ld32(self + PW::kAreaRef);
  // The query comes after the move, so a point it supplies affects the heading of this step. With
  // flag 0x1 set, the next step starts again from the character's position.
  if (ld8(area + AP::kRegionEnabled) != 0) {
    GuestLocal steer(c, 16);
    c.icall_this(site(2), guest_addr::PathAsset_SteerQuery, area, scene, self + GameObject::kTargetPoint, steer.addr(),
                 1u);
    if (c.al() != 0) GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{steer.addr()});
  }
  if ((ld32(self + WanderingBehaviourObject::kWanderFlags) & AP::kFaceTarget) != 0) {
    // The order of the pushes matters: the instruction takes the arctangent of the first value
    // over the second, here dx over dz. A target 3 units down the X axis gives dx = 3, dz = 0 and
    // an angle of a quarter turn.
    c.fpush(c.fprec(x - ap_f(self + GameObject::kTargetPoint + Vec4::kX)));
    c.fpush(c.fprec(z - ap_f(self + GameObject::kTargetPoint + Vec4::kZ)));
    x87_op_fpatan(c);
    float a = static_cast<float>(c.fpop());
    c.icall_cdecl(site(3), guest_addr::Object_EaseRotationY, scene, a, 5.0f);
    if (c.al() != 0) result |= 4;
  }
  c.g_eax = result;
  c.ret(0);
}

// Picks the next behaviour in a fixed order of precedence: a busy character, then a character in
// near range, then moving on along the walk, and last a pause where it stands.
GUEST_FUNCTION(0x5DF50, AssetPathObject_React) {
  uint32_t self = c.g_ecx;
  // Consumed before anything else, so the same event is not acted on again in a later step.
  st32(self + GameObject::kEventId, 0);
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, ch, AP::kCharacterBusy);
    if (c.g_eax != 0) {
      // The largest-float argument stands where other calls pass a short value, and the near bit
      // is dropped, unlike on the paths that end in state 12.
      c.icall_this(site(2), guest_addr::BehaviourObject_EnterState11, self, ap_largest(), 0u);
      ap_clear(self + BehaviourObject::kFlags, AP::kNear);
      c.ret(0);
      return;
    }
  }
  c.icall_this(site(3), guest_addr::PointWanderer_IsCharacterInNearRange, self);
  if (c.al() != 0) {
    ap_react_random(c, site(4), site(5), self);
    c.ret(0);
    return;
  }
  uint32_t flags = ld32(self + BehaviourObject::kFlags);
  bool go;
  // An earlier decision stored in the flags settles the question without calls. Otherwise the
  // object goes on unless both the virtual test and the record test answer yes; that answer is
  // used here and not stored.
  if ((flags & AP::kGoDecided) != 0) {
    go = (flags & AP::kStay) == 0;
  } else {
    c.vcall(site(6), self, WanderStates::kSlotShouldReact, 1u);
    if (c.al() == 0) {
      go = true;
    } else {
      c.icall_this(site(7), guest_addr::TestActiveCharacterAgainstRecord, ld32(self + PW::kAreaRef));
      go = c.al() == 0;
    }
  }
  // Wanting to go is not enough: without a walk there is no next point, so the object takes the
  // pause below.
  if (go && (ld32(self + GameObject::kWord952) & AP::kOnWalk) != 0) {
    // The next point is chosen before the pause is entered, so it is already in place when the
    // pause starts.
    c.icall_this(site(8), guest_addr::PointWanderer_PickNextPoint, self);
    c.icall_this(site(9), guest_addr::WanderingBehaviourObject_EnterPause, self, 0.0f, 7u);
    c.ret(0);
    return;
  }
  c.icall_this(site(10), guest_addr::WanderingBehaviourObject_EnterPause, self, 0.0f, 12u);
  ap_or(self + BehaviourObject::kFlags, AP::kNear);
  c.ret(0);
}

// EAX = +1224 AND 2.
GUEST_FUNCTION(0x5E050, AssetPathObject_OnTimedStep) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObject::kEventId) == AP::kEventHit) {
    st32(self + GameObject::kEventId, 0);
    c.call_this(site(1), AssetPathObject_React, self);
  } else {
    c.icall_this(site(2), guest_addr::PointWanderer_IsCharacterInNearRange, self);
    if (c.al() != 0) ap_react_random(c, site(3), site(4), self);
  }
  // Read last, because the calls above overwrite EAX and may change the flags.
  c.g_eax = ld32(self + WanderingBehaviourObject::kWanderFlags) & AP::kFaceTarget;
  c.ret(0);
}

GUEST_FUNCTION(0x5E0D0, AssetPathObject_OnEventOrSlot124) {
  uint32_t self = c.g_ecx;
  if (ld32(self + GameObject::kEventId) == AP::kEventHit) {
    // Called directly without a new return address: ECX still holds the object, and the return
    // inside React goes to this method's caller, so none follows here.
    AssetPathObject_React();
    return;
  }
  c.g_ecx = self;
  // Slot 124 lies at byte 496 of the vtable. The jump leaves the return to the routine it reaches.
  c.ijump(ld32(ld32(self) + 4 * AP::kSlotIdleStep));
}

// EAX = -1 once finished, the spawn's answer on the closing hit of the move body, else 2. The
// state picks one of twelve bodies (a to l, in the routine in that order) through the title's
// table; an entry's body is its rank among the table's targets.
GUEST_FUNCTION(0x5E0F0, AssetPathObject_Update) {
  uint32_t self = c.g_ecx;
  // Nothing else runs once the object is finished, not even the shared calls at the end.
  if ((ld32(self + BehaviourObject::kFlags) & AP::kFinished) != 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + BehaviourObject::kParamBlock);
  c.vcall(site(2), self, 43);
  enum { kTail, kPose } end = kTail;
  // Read after the two calls above, so a state change they make takes effect in this same update.
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  // A state of 17 or more skips the table and goes to the common ending.
  if (state < AP::kStates) {
    int32_t body = routine_case_or_none(guest_data::AssetPathObject_Update_JumpTable, AP::kStates,
                                        guest_addr::AssetPathObject_Update, guest_data::AssetPathObject_Update_JumpTable,
                                        state, AP::kBodies, "AssetPathObject_Update", asset_path_table_reported);
    // Sampled before the body runs. Cases 8 and 11 read the word again, since their own calls may
    // have changed it.
    bool hit = ld32(self + GameObject::kEventId) == AP::kEventHit;
    switch (body) {
      case 0:
        c.icall_this(site(3), guest_addr::BehaviourObject_UpdateTimedState, self);
        break;
      case 1:
        break;
      case 2:
        c.icall_this(site(4), guest_addr::BehaviourObject_UpdateHitTimers, self);
        break;
      case 3:
        if ((ld32(self + BehaviourObject::kFlags) & AP::kEnteredBit) != 0) {
          c.icall_this(site(5), guest_addr::BehaviourObject_EnterState5, self, 1u);
        }
        break;
      case 4:
        c.icall_this(site(6), guest_addr::GameObject_RestoreModelScale, self, 10.0f, 1u);
        if (c.al() != 0) c.vcall(site(7), self, 126);
        break;
      case 5:
        c.vcall(site(8), self, 128);
        end = kPose;
        break;
      case 6:
        c.vcall(site(9), self, 129);
        end = kPose;
        break;
      case 7:
        c.vcall(site(10), self, 127);
        if (c.g_eax != 0) {
          c.vcall(site(11), self, 34, 0.1f);
          // The slot leaves a float on the x87 stack. It is discarded, as the eight registers
          // would otherwise fill up over repeated updates.
          c.fpop();
        }
        break;
      case 8:
        c.vcall(site(12), self, 131);
        // Both reactions can happen in one update; on a hit in far range state 12 is entered after
        // the pause and so comes last.
        if ((c.al() & 1) != 0) {
          c.icall_this(site(13), guest_addr::WanderingBehaviourObject_EnterPause, self, 1.0f, 11u);
        }
        if (ld32(self + GameObject::kEventId) == AP::kEventHit) {
          c.icall_this(site(14), guest_addr::PointWanderer_IsCharacterInFarRange, self);
          if (c.al() != 0) c.icall_this(site(15), guest_addr::BehaviourObject_EnterState12, self, 3.0f);
        }
        end = kPose;
        break;
      case 9:
        c.vcall(site(16), self, 130);
        c.vcall(site(17), self, 34, 0.1f);
        c.fpop();
        break;
      case 10:
        if (hit) c.icall_this(site(18), guest_addr::BehaviourObject_EnterState11, self, ap_largest(), 0u);
        break;
      case 11: {
        uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
        if ((ld32(self + BehaviourObject::kFlags) & WanderingBehaviourObject::kWandering) != 0) {
          c.icall_this(site(19), guest_addr::GameObject_ApplyModelDeltaFull, self, 2u);
        } else {
          GuestLocal d(c, 16);
          GuestLocal v(c, 16);
          c.icall_this(site(20), guest_addr::GameObject_ApplyModelOffset, self, d.addr(), 0u);
          // Without the wandering bit the target point serves as a direction: the offset's
          // horizontal length scales all four of its components. An offset of X 3 and Z 4 gives 5,
          // so direction (0, 0, 1) moves the object 5 along Z; the offset's Y is ignored.
          double sum = c.fprec(c.fprec(ap_f(d + Vec4::kX) * ap_f(d + Vec4::kX)) +
                               c.fprec(ap_f(d + Vec4::kZ) * ap_f(d + Vec4::kZ)));
          double t = sum < 0.0 ? 0.0 : c.fprec_sqrt(sum);
          for (uint32_t axis : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) {
            stf32(v + axis, static_cast<float>(c.fprec(t * ap_f(self + GameObject::kTargetPoint + axis))));
          }
          c.icall_this(site(21), guest_addr::SceneObject_Translate, scene, v.addr());
        }
        if ((ld8(self + GameObject::kHitFlags) & AP::kSlot71Bit) != 0) c.vcall(site(22), self, 71);
        if (ld32(self + GameObject::kEventId) == AP::kEventHit) {
          // Returns straight away with the spawn's answer still in EAX, so the common ending and
          // its slot 40 call are skipped.
          c.icall_this(site(23), guest_addr::BehaviourObject_SpawnAtPoint, self, 1u);
          c.ret(0);
          return;
        }
        break;
      }
      default:
        break;
    }
  }
  if (end == kPose) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t linked = ld32(scene + SceneObject::kLinkB);
    // Without a linked object the direction update is left out, but the two virtual calls below
    // still run.
    if (linked != 0) {
      st8(linked + SceneObject::kLinkFlags, static_cast<uint8_t>(ld8(linked + SceneObject::kLinkFlags) & ~0x20u));
      GuestLocal out(c, 16);
      GuestLocal copy(c, 16);
      c.icall_this(site(24), guest_addr::SmoothedMotionBody_RotatedDirection, linked, out.addr(),
                   ldf32(scene + SceneNode::kRotation + Vec4::kY));
      // The result is read through the pointer returned in EAX and copied, so the next call gets a
      // buffer of its own.
      GuestVec4{copy.addr()}.copy_from(GuestVec4{c.g_eax});
      c.icall_this(site(25), guest_addr::SceneObject_SetVector216, scene, copy.addr());
    }
    c.vcall(site(26), self, 77, 4u);
    c.vcall(site(27), self, 40);
    // Set after the virtual calls, which leave their own values in EAX.
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  c.icall_this(site(28), guest_addr::GameObject_SetLinkedWordBits, self, 0x20u);
  c.vcall(site(29), self, 40);
  c.g_eax = 2;
  c.ret(0);
}
