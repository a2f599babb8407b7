// Camera-owner effect emitters, the active-character mask test, attachment removal, typed asset
// references, class-0x52 spawns, model-item accessors and the scale animation.
#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

constexpr uint32_t kCharacterKind = 1352;
constexpr uint32_t kKinds = 8;
// The mask tests of the case bodies, in the order the bodies lie in the routine (two bodies run
// the test of bit 0; the last one never passes).
constexpr uint32_t kMaskTests[] = {0x11, 0x800, 0x3000000, 0x01, 0x01, 0};
constexpr uint32_t kMaskCases = 6;
constexpr uint32_t kEmitterOwner = 80;
constexpr uint32_t kEmitterSegments = 2;
constexpr uint32_t kSlotGiveBack = 2;
constexpr uint32_t kRegisteredKey = 0x17000008;
constexpr uint32_t kAssetRefSize = 28;
constexpr uint32_t kNoAsset = 0x0B000000;
constexpr uint32_t kFirstClass52 = 0x52100001;
constexpr uint32_t kClass52Count = 16;
constexpr uint32_t kSpawnFlags = 0x2000;
constexpr uint32_t kSpawnMode = 3;

}  // namespace

// (mask): AL = 1 when the test the active character's kind selects passes.
GUEST_FUNCTION(0x76C30, ActiveCharacter_MatchesMask) {
  uint32_t mask = c.arg(0);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint8_t result = 0;
  if (character != 0) {
    uint32_t k = ld32(character + kCharacterKind) - 1;
    if (k < kKinds) {
      uint32_t target = ld32(guest_data::ActiveCharacter_MatchesMask_JumpTable + 4 * k);
      int32_t rank = routine_case_rank(guest_data::ActiveCharacter_MatchesMask_JumpTable, kKinds,
                                       site.entry, guest_data::ActiveCharacter_MatchesMask_JumpTable,
                                       target);
      if (rank < 0 || rank >= static_cast<int32_t>(kMaskCases)) {
        c.ijump(target, 4);
        return;
      }
      uint32_t test = kMaskTests[rank];
      // The first test looks at the mask's low byte.
      uint32_t tested = rank == 0 ? (mask & 0xFFu) : mask;
      result = (tested & test) != 0 ? 1 : 0;
    }
  }
  c.set_al(result);
  c.ret(4);
}

// (effectId, param, spare): EAX = a new emitter of the camera owner's effect set for the object's
// scene object, set up from the object's type record, or 0.
GUEST_FUNCTION(0x76CF0, GameObject_AddEffectEmitter) {
  uint32_t self = c.g_ecx;
  uint32_t effect = c.arg(0);
  uint32_t param = c.arg(1);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, ld32(self + GameObject::kModelTypeId));
  uint32_t record = c.g_eax;
  if (record == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.icall_this(site(2), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
  c.icall_this(site(3), guest_addr::EffectSet_AddEmitter, c.g_eax, effect);
  uint32_t emitter = c.g_eax;
  if (emitter == 0) {
    c.ret(12);
    return;
  }
  c.icall_this(site(4), guest_addr::Emitter_Setup, emitter, record, effect,
               ld32(self + RegisteredObject::kSceneObject), 0u, param, 0u, 0u);
  uint8_t ok = c.al();
  c.icall_this(site(5), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
  uint32_t set = c.g_eax;
  if (ok != 0) {
    st32(emitter + kEmitterOwner, set);
    c.icall_this(site(6), guest_addr::SegmentCount_Set, emitter, kEmitterSegments);
    c.g_eax = emitter;
  } else {
    c.vcall(site(7), set, kSlotGiveBack, emitter);
    c.g_eax = 0;
  }
  c.ret(12);
}

// (effectId): the object's emitter of that ID is given back to the effect set (its slot 2).
GUEST_FUNCTION(0x76D80, GameObject_NotifyCameraOwner) {
  uint32_t self = c.g_ecx;
  uint32_t effect = c.arg(0);
  c.icall_this(site(1), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
  uint32_t set = c.g_eax;
  c.icall_this(site(2), guest_addr::EffectSet_FindEmitter, set, effect,
               ld32(self + RegisteredObject::kSceneObject));
  uint32_t emitter = c.g_eax;
  if (emitter != 0) c.vcall(site(3), set, kSlotGiveBack, emitter);
  c.ret(4);
}

// The key 0x17000008 in the camera owner's key/value member.
GUEST_FUNCTION(0x76FC0, CameraOwner_RegisterKey17000008) {
  c.icall_this(site(1), guest_addr::Object_EnsureSub212, ld32(guest_data::CameraOwnerPtr));
  uint32_t holder = c.g_eax;
  if (holder != 0) {
    c.icall_this(site(2), guest_addr::KeyValueArray_Set, holder, kRegisteredKey,
                 guest_data::EntityE9_TypeDescriptor);
  }
  c.ret(0);
}

// The second attachment is destroyed (with a scene object) and cleared.
GUEST_FUNCTION(0x76DC0, GameObject_RemoveAttachment) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    c.icall_this(site(1), guest_addr::SceneObject_DestroyAttachment, scene,
                 ld32(self + GameObject::kSecondAttachment));
  }
  st32(self + GameObject::kSecondAttachment, 0);
  c.ret(0);
}

// (assetId, param): EAX = a typed asset reference of the asset, or 0.
GUEST_FUNCTION(0x76DF0, AssetRefB_Create) {
  uint32_t id = c.arg(0);
  uint32_t param = c.arg(1);
  if (id == 0 || id == kNoAsset || id == 0xFFFFFFFFu) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::MemAlloc, kAssetRefSize, 0u);
  uint32_t ref = c.g_eax;
  if (ref == 0) {
    c.ret(8);
    return;
  }
  c.icall_this(site(2), guest_addr::AssetRefB_Construct, ref);
  c.icall_this(site(3), guest_addr::AssetRefB_Init, ref, id, param);
  if (c.al() != 0) {
    c.g_eax = ref;
  } else {
    c.vcall(site(4), ref, 0, 1u);
    c.g_eax = 0;
  }
  c.ret(8);
}

// (id, x, y, z, w): EAX = the object one of seven spawn routines makes at the position, or 0.
GUEST_FUNCTION(0x76EA0, DispatchClass52Id) {
  uint32_t k = c.arg(0) - kFirstClass52;
  if (k >= kClass52Count) {
    c.g_eax = 0;
    c.ret(20);
    return;
  }
  uint32_t j = ld8(guest_data::DispatchClass52Id_CaseIndex + k);
  uint32_t target = ld32(guest_data::DispatchClass52Id_JumpTable + 4 * j);
  const uint32_t spawns[] = {guest_addr::Pickup_CreateLaunched4200007D,
                             guest_addr::Pickup_CreateLaunched42000045,
                             guest_addr::Pickup_CreateLaunched42000082,
                             guest_addr::Pickup_CreateLaunched42000046,
                             guest_addr::Pickup_CreateLaunched42000047,
                             guest_addr::Pickup_CreateLaunched42000048,
                             guest_addr::Pickup_CreateLaunched4200007C};
  bool spawn = false;
  for (uint32_t s : spawns) spawn = spawn || s == target;
  if (!spawn) {
    c.g_eax = 0;
    c.ret(20);
    return;
  }
  c.icall_cdecl(site(1), target, c.arg_addr(1), kSpawnFlags, kSpawnMode, 0u, 0u);
  c.ret(20);
}

// (entryIndex): EAX = the first item of the model item's entry, or 0.
GUEST_FUNCTION(0x76FF0, ModelItem_GetEntryFirstItem) {
  uint32_t head = ld32(AnimatedModel::slot(c.g_ecx, c.arg(0)) + AnimSlot::kHead);
  c.g_eax = head != 0 ? head - AttachedItem::kNode : 0;
  c.ret(4);
}

// (target): the controller aims at the record and is active again.
GUEST_FUNCTION(0x77010, ModelTrackController_SetTarget) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  st32(self + ModelTrackController::kTargetWord, ld32(rec + TrackTargetRecord::kWord));
  stf32(self + ModelTrackController::kTargetX, static_cast<float>(x87_load_f32(rec + TrackTargetRecord::kX)));
  stf32(self + ModelTrackController::kTargetY, static_cast<float>(x87_load_f32(rec + TrackTargetRecord::kY)));
  stf32(self + ModelTrackController::kTargetZ, static_cast<float>(x87_load_f32(rec + TrackTargetRecord::kZ)));
  st8(self + ModelTrackController::kTargetActive, 1);
  st8(self + ModelTrackController::kRelease, 0);
  c.ret(4);
}

// The stored scale applied at once, with a grow started from it.
GUEST_FUNCTION(0x77040, GameObject_ApplyStoredScale) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    uint16_t mode = ld16(self + GameObject::kShrinkFlags) | ScaleMode::kOn | ScaleMode::kApplied;
    st16(self + GameObject::kShrinkFlags, mode & ScaleAnimation::kApplyKeep);
    uint32_t current = ld32(self + ScaleAnimation::kCurrent);
    st32(scene + SceneObjectApi::kScale + Vec4::kX, current);
    st32(scene + SceneObjectApi::kScale + Vec4::kY, current);
    st32(scene + SceneObjectApi::kScale + Vec4::kZ, current);
    stf32(scene + SceneObjectApi::kScale + Vec4::kW, 1.0f);
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  c.ret(0);
}

// One step of the scale animation; AL = 1 when a grow or a shrink has just finished.
GUEST_FUNCTION(0x770A0, GameObject_StepScaleAnimation) {
  uint32_t self = c.g_ecx;
  uint32_t flags = self + GameObject::kShrinkFlags;
  uint16_t mode = ld16(flags);
  uint8_t finished = 0;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  auto step = [&]() {
    return c.fprec_mul(ldf32(self + ScaleAnimation::kRate), ldf32(guest_data::BaseOverFrameRate));
  };
  auto set_scale = [&](GuestSite s, uint32_t n, uint32_t value_bits) {
    GuestLocal v(c, Vec4::kSize);
    st32(v + Vec4::kX, value_bits);
    st32(v + Vec4::kY, value_bits);
    st32(v + Vec4::kZ, value_bits);
    stf32(v + Vec4::kW, 1.0f);
    c.icall_this(s(n), guest_addr::SceneObject_SetScale, scene, v.addr());
  };
  if ((mode & ScaleMode::kOn) != 0) {
    if ((mode & ScaleMode::kApplied) != 0) {
      float cur = ldf32(self + ScaleAnimation::kCurrent);
      float end = ldf32(self + ScaleAnimation::kEnd);
      if (cur < end) {
        stf32(self + ScaleAnimation::kCurrent,
              static_cast<float>(c.fprec(static_cast<double>(cur) + step())));
      }
      cur = ldf32(self + ScaleAnimation::kCurrent);
      if (cur >= end) {
        st32(self + ScaleAnimation::kCurrent, ld32(self + ScaleAnimation::kEnd));
        if (scene != 0) {
          GuestVec3{scene + SceneObjectApi::kScale}.copy_from(GuestVec3{self + GameObject::kScale});
          stf32(scene + SceneObjectApi::kScale + Vec4::kW, 0.0f);
          st8(scene + SceneObjectApi::kWorldValid, 0);
        }
        st16(flags, ld16(flags) & static_cast<uint16_t>(~ScaleMode::kApplied));
        finished = 1;
      } else if (scene != 0) {
        set_scale(site, 1, ld32(self + ScaleAnimation::kCurrent));
      }
    } else if ((mode & ScaleAnimation::kShrinking) != 0) {
      float cur = ldf32(self + ScaleAnimation::kCurrent);
      float lower = ldf32(self + ScaleAnimation::kLower);
      if (cur > lower) {
        stf32(self + ScaleAnimation::kCurrent,
              static_cast<float>(c.fprec(static_cast<double>(cur) - step())));
      }
      cur = ldf32(self + ScaleAnimation::kCurrent);
      if (cur <= lower) {
        st32(self + ScaleAnimation::kCurrent, ld32(self + ScaleAnimation::kLower));
        if (scene != 0) set_scale(site, 2, ld32(self + ScaleAnimation::kLower));
        st16(flags, (ld16(flags) & static_cast<uint16_t>(~ScaleAnimation::kShrinking)) |
                        ScaleAnimation::kShrinkDone);
        finished = 1;
      } else if (scene != 0) {
        set_scale(site, 3, ld32(self + ScaleAnimation::kCurrent));
      }
    }
  }
  c.set_al(finished);
  c.ret(0);
}
