// The animated family's event reactions and motion steps: the event method with its random
// timer, the reaction to event 0x16000017, the three root-motion steps, the hold bit, the pursuit
// step, the spawn at a model point and the pool record sized from the collision volume.
#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/game/object_core/character_distance.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

constexpr uint32_t kEventCases = 46;          // IDs 0x16000001 .. 0x1600002F
constexpr uint32_t kEventReactions = 5;       // random timer, broadcast off, on, reset, nothing
constexpr uint32_t kBroadcastId = 0x020000BAu;
constexpr uint32_t kAccentOption = 0x2;       // bit 1 of +1280
constexpr uint32_t kHoldOption = 0x4;         // bit 2 of +1280
constexpr uint16_t kAccentBit = 0x20;         // bit 5 of +1348
constexpr uint32_t kAccentDraws = 10;
constexpr uint32_t kAccentFrom = 7;
constexpr uint32_t kOneBits = 0x3F800000u;
constexpr uint8_t kTargetPointBit = 0x10;     // bit 4 of +560
constexpr uint8_t kPursuitBit = 0x20;         // bit 5 of +560
constexpr uint8_t kPathMarkBit = 0x01;        // bit 0 of +560
constexpr uint32_t kPursuitAsks = 0x200;      // bit 9 of +952
constexpr uint8_t kEmittedBit = 0x80;         // bit 7 of +609
constexpr uint32_t kNoAction = 0x52100000u;
constexpr uint32_t kNoPoolRecord = 1u << 19;  // bit 19 of +1280
constexpr uint32_t kVolumeRadius = 1u << 18;  // bit 18 of +1280
constexpr uint8_t kVolumeSecondSize = 0x3;
constexpr uint32_t kSpawnKind = 0x020000B6u;
constexpr float kSpawnFloat = 60.0f;
constexpr uint32_t kCodeRunningTimer = 2;

void motion_random_timer(GuestContext& c, uint32_t self) {
  uint32_t repeats = ld32(self + AnimObj::kRepeatCount);
  if (repeats != 0) {
    st32(self + AnimObj::kRepeatCount, repeats - 1);
    stf32(self + AnimObj::kRandomValue, 10.0f);
    return;
  }
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  stf32(self + AnimObj::kRandomValue,
        static_cast<float>(c.fprec_mul(static_cast<double>(static_cast<int32_t>(seed >> 1)),
                                       static_cast<double>(ldf32(guest_data::RandomFloatScale)))));
  uint32_t range = ld32(self + AnimObj::kRepeatRange);
  if (range == 0) {
    st32(self + AnimObj::kRepeatCount, 1);
  } else {
    seed = next_random_seed(seed);
    st32(guest_data::RandomSeed, seed);
    st32(self + AnimObj::kRepeatCount, seed % range + 1);
  }
  if ((ld32(self + AnimObj::kOptions) & kAccentOption) != 0) {
    seed = next_random_seed(ld32(guest_data::RandomSeed));
    st32(guest_data::RandomSeed, seed);
    if (seed % kAccentDraws >= kAccentFrom)
      st16(self + AnimObj::kState1348, static_cast<uint16_t>(ld16(self + AnimObj::kState1348) | kAccentBit));
  }
}

}  // namespace

// (event record, unused): remembers the event and runs the reaction its ID selects through the
// title's two tables; EAX = 0. The five reactions lie in the routine in the order random timer,
// broadcast off, broadcast on, reset, nothing (no document places them: case ranks).
GUEST_FUNCTION(0x857F0, GameObjectP_OnEvent) {
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(c.arg(0) + EventRecord::kEventId);
  st32(self + AnimObj::kEventId, id);
  st32(self + AnimObj::kEventWord, 0);
  uint32_t i = id - AnimObj::kEventStep;
  if (i <= kEventCases) {
    uint32_t index = ld8(guest_data::GameObjectP_OnEvent_CaseIndex + i);
    uint32_t target = ld32(guest_data::GameObjectP_OnEvent_JumpTable + 4 * index);
    int32_t rank = routine_case_rank(guest_data::GameObjectP_OnEvent_JumpTable, kEventReactions,
                                     guest_addr::GameObjectP_OnEvent, guest_data::GameObjectP_OnEvent_JumpTable, target);
    if (rank < 0) {
      // A table word outside the routine: the generic indirect jump.
      c.ijump(target, 8);
      return;
    }
    uint32_t scene = ld32(self + AnimObj::kSceneObject);
    switch (rank) {
      case 0: motion_random_timer(c, self); break;
      case 1: c.icall_this(site(1), guest_addr::SceneObject_BroadcastSlot19, scene, kBroadcastId, 0u); break;
      case 2: c.icall_this(site(2), guest_addr::SceneObject_BroadcastSlot19, scene, kBroadcastId, 1u); break;
      case 3:
        if (ld32(self + AnimObj::kRandomValue) == kOneBits) st32(self + AnimObj::kRandomValue, 0);
        break;
      default: break;
    }
  }
  c.g_eax = 0;
  c.ret(8);
}

// (value, unused): on event 0x16000017 starts the reaction timer or asks slot 177 whether to go
// on, then hands over to slot 150 (target point) or slot 128.
GUEST_FUNCTION(0x84E70, GameObjectP_ReactEvent17) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  if (ld32(self + AnimObj::kEventId) == AnimObj::kEventReact) {
    bool go_on = true;
    if (ldf32(self + AnimObj::kReactionDelay) != ldf32(guest_data::FloatZero)) {
      st32(self + AnimObj::kCooldown + CountdownTimer::kRemaining, ld32(self + AnimObj::kReactionDelay));
      st32(self + AnimObj::kCooldown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    } else {
      c.vcall(site(1), self, AnimObj::kSlotQuery177, value, 1.0f);
      go_on = c.g_eax < kCodeRunningTimer;
    }
    if (go_on) {
      if ((ld8(self + AnimObj::kTargetFlags) & kTargetPointBit) != 0) {
        c.vcall(site(2), self, AnimObj::kSlot150, 0u);
      } else {
        c.vcall(site(3), self, AnimObj::kSlotResume, 10.0f);
      }
    }
  }
  c.ret(8);
}

// Turn by the model, slot 139 on the step event (consumed), then move by the root motion.
GUEST_FUNCTION(0x86220, GameObjectP_RootMotionStepA) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
  if (ld32(self + AnimObj::kEventId) == AnimObj::kEventStep) {
    c.vcall(site(2), self, AnimObj::kSlotAnnounce, 1.0f);
    st32(self + AnimObj::kEventId, 0);
  }
  c.icall_this(site(3), guest_addr::GameObject_MoveLocalAndSnap, self);
  c.ret(0);
}

// Slot 170 towards the target, or slot 144 on the step event (kept), then turn and move.
GUEST_FUNCTION(0x86360, GameObjectP_RootMotionStepB) {
  uint32_t self = c.g_ecx;
  if (ld32(self + AnimObj::kTargetPointer) != 0) {
    c.vcall(site(1), self, AnimObj::kSlotTargetStep, self + AnimObj::kTargetPoint);
  } else if (ld32(self + AnimObj::kEventId) == AnimObj::kEventStep) {
    c.vcall(site(2), self, AnimObj::kSlot144, 1.0f);
  }
  c.icall_this(site(3), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
  c.icall_this(site(4), guest_addr::GameObject_MoveLocalAndSnap, self);
  c.ret(0);
}

// Turn by the model; on the step event the path mark, slot 128 and the event consumed; move.
GUEST_FUNCTION(0x863C0, GameObjectP_RootMotionStepC) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyModelDeltaFull, self, 1u);
  if (ld32(self + AnimObj::kEventId) == AnimObj::kEventStep) {
    st8(self + AnimObj::kTargetFlags, static_cast<uint8_t>(ld8(self + AnimObj::kTargetFlags) | kPathMarkBit));
    c.vcall(site(2), self, AnimObj::kSlotResume, 10.0f);
    st32(self + AnimObj::kEventId, 0);
  }
  c.icall_this(site(3), guest_addr::GameObject_MoveLocalAndSnap, self);
  c.ret(0);
}

// (code, unused): the code 1 lifts the hold bit of +1280.
GUEST_FUNCTION(0x857D0, GameObjectP_ClearHoldFlag) {
  uint32_t self = c.g_ecx;
  if (c.arg(0) == 1) st32(self + AnimObj::kOptions, ld32(self + AnimObj::kOptions) & ~kHoldOption);
  c.ret(8);
}

// One pursuit step: turn towards the target and move by the animation until the target is
// closer than the title's limit (or the pursuit bit is clear), then hand over to slot 128.
GUEST_FUNCTION(0x86260, GameObjectP_UpdatePursuit) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal v(c, Vec4::kSize);
    c.vcall(site(1), self, AnimObj::kSlotGoal, v.addr());
    if ((ld8(self + AnimObj::kTargetFlags) & kPursuitBit) == 0) {
      c.vcall(site(2), self, AnimObj::kSlotResume, 10.0f);
      v.release();
      c.ret(0);
      return;
    }
    if (ldf32(self + AnimObj::kTurnFactor) > ldf32(guest_data::FloatZero))
      stf32(self + AnimObj::kTurnFactor,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(self + AnimObj::kTurnFactor)) -
                                       ldf32(guest_data::Float_2F0AA4))));
    if ((ld32(self + AnimObj::kObjectBits) & kPursuitAsks) != 0) {
      c.vcall(site(3), self, AnimObj::kSlotQuery184, ld32(v + Vec4::kX), ld32(v + Vec4::kY), ld32(v + Vec4::kZ),
              ld32(v + Vec4::kW));
      if (c.al() != 0) {
        c.vcall(site(4), self, AnimObj::kSlot131);
        v.release();
        c.ret(0);
        return;
      }
    }
  }
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  c.icall_this(site(5), guest_addr::GameObject_YawFromTarget, self);
  stf32(scene + SceneObjectApi::kYaw, static_cast<float>(c.fpop()));
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.icall_this(site(6), guest_addr::GameObject_MoveLocalAndSnap, self);
  if (ld32(self + AnimObj::kTargetPointer) != 0) {
    c.icall_this(site(7), guest_addr::GameObject_DistanceTo, self, self + AnimObj::kTargetPoint);
    if (!(c.fpop() < static_cast<double>(ldf32(guest_data::FloatTenth)))) {
      c.ret(0);
      return;
    }
  }
  c.vcall(site(8), self, AnimObj::kSlotResume, 10.0f);
  c.ret(0);
}

// (value): spawns an object at the model's attachment point 0x1000000D and tags it with this
// object's serial ID.
GUEST_FUNCTION(0x86400, GameObjectP_SpawnAtPoint) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  {
    GuestLocal node(c, AttachmentTransform::kSize);
    GuestLocal rec(c, SpawnPointRecord::kSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, AnimObj::kSpawnPoint, node.addr(), 0u, 0u);
    if (c.g_eax != 0) {
      st32(rec + SpawnPointRecord::kScene, scene);
      guest_copy(rec + SpawnPointRecord::kPosition, node + AttachmentTransform::kPosition, Vec4::kSize);
      st32(rec + SpawnPointRecord::kValue, value);
      stf32(rec + SpawnPointRecord::kDropDistance, kSpawnFloat);
      st32(rec + SpawnPointRecord::kModelType, ld32(self + AnimObj::kModelType));
      st32(rec + SpawnPointRecord::kKind, kSpawnKind);
      c.icall_cdecl(site(2), guest_addr::Projectile_SpawnFromRecordHalfSpeed, rec.addr());
      if (c.g_eax != 0) st32(c.g_eax + SpawnedSerial::kSpawner, ld32(self + AnimObj::kSerialId));
    }
  }
  c.ret(4);
}

// Emits the object's class-0x52 action, or else adds a pool record sized from its collision
// volume; AL = 1 when either took effect.
GUEST_FUNCTION(0x86640, GameObjectP_EmitPoolRecord) {
  uint32_t self = c.g_ecx;
  st8(self + AnimObj::kEmitFlags, static_cast<uint8_t>(ld8(self + AnimObj::kEmitFlags) | kEmittedBit));
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  uint32_t action = ld32(self + AnimObj::kActionId);
  if (action != AnimObj::kNoId && action != kNoAction) {
    uint32_t pos = scene + SceneObjectApi::kPosition;
    c.icall_std(site(1), guest_addr::DispatchClass52Id, action, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
    if (c.g_eax != 0) {
      c.set_al(1);
      c.ret(0);
      return;
    }
  }
  uint32_t options = ld32(self + AnimObj::kOptions);
  uint8_t answer = 0;
  if ((options & kNoPoolRecord) == 0) {
    GuestLocal vol(c, VolumeFill::kSize);
    GuestLocal seg(c, VolumeSegmentFill::kSize);
    GuestLocal pool(c, PoolRecord::kSize);
    c.vcall(site(2), self, AnimObj::kSlotVolume, vol.addr());
    if (c.al() != 0) {
      double r = ldf32(vol + VolumeFill::kSizeA);
      if ((options & kVolumeRadius) != 0) {
        r = c.fprec(r * static_cast<double>(ldf32(guest_data::FloatFour)));
      } else if (ld8(vol + VolumeFill::kKind) == VolumeFill::kKindSegment) {
        c.icall_this(site(3), guest_addr::Volume_GetSegment, vol.addr(), seg.addr());
        r = (ld8(vol + VolumeFill::kFlags) & kVolumeSecondSize) != 0 ? ldf32(vol + VolumeFill::kSizeB)
                                                                       : ldf32(seg + VolumeSegmentFill::kRadius);
      }
      c.icall_this(site(4), guest_addr::GameObject_GetPointPosition, self, pool + PoolRecord::kPosition);
      stf32(pool + PoolRecord::kFloat32, 0.0f);
      stf32(pool + PoolRecord::kFloat36,
            static_cast<float>(c.fprec(r * static_cast<double>(ldf32(guest_data::FloatThreeTenths)))));
      stf32(pool + PoolRecord::kFloat40, static_cast<float>(r));
      stf32(pool + PoolRecord::kFloat44, static_cast<float>(c.fprec(r * static_cast<double>(ldf32(guest_data::FloatHalf)))));
      st32(pool + PoolRecord::kAngle, ld32(scene + SceneObjectApi::kYaw));
      st32(pool + PoolRecord::kAngleRange, PoolRecord::kTwoPiBits);
      st32(pool + PoolRecord::kWord56, 0);
      st32(pool + PoolRecord::kWord60, 0);
      st16(pool + PoolRecord::kHalf64, ld16(self + AnimObj::kPoolValue));
      st16(pool + PoolRecord::kFlags, 0);
      c.icall_this(site(5), guest_addr::RecordPool_Add, guest_data::RecordPool, pool.addr());
      answer = c.al();
    }
  }
  c.set_al(answer);
  c.ret(0);
}
