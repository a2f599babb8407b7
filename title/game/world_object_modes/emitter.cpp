// The companion's effect emitter: made once in the camera owner's effect set, found again every
// frame by its tag and the object's scene object, and fed two model points while the object's
// intensity is above a threshold.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_classes_a/trail_emitter.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// Creates, feeds and removes one emitter that belongs to the object's scene object. The three
// methods share the emitter field, but update and release refresh it by searching the effect set
// with the tag and scene object that creation gave the emitter. Update also eases an intensity
// towards a target that must be set again for each frame, and passes on two attachment positions
// while that intensity is high enough.
constexpr uint32_t kEmitterTag = 10;
constexpr uint32_t kEmitterSegments = 20;
constexpr uint32_t kSetupWhole = 0xFFFFFFFFu;  // the two -1 words of the set-up
constexpr uint32_t kSetupCount = 20;
constexpr uint32_t kSlotRemoveEmitter = 2;
constexpr uint32_t kEmitterNodeRecordSize = 48;
constexpr uint32_t kPointIndexA = 1;
constexpr uint32_t kPointIndexB = 0;
constexpr uint32_t kReleaseResult = 2;

// The set is reached through the camera owner on each use instead of being kept in the object. The
// caller passes its own call site.
uint32_t effect_set(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
  return c.g_eax;
}

}  // namespace

// cdecl (sceneObject, pointId, flags, out4) -> AL: out4 gets the point's position when an
// attachment answers for it, and is left as it was otherwise.
GUEST_FUNCTION(0x09BCA0, QueryAttachmentPointPosition) {
  uint32_t scene = c.arg(0);
  uint32_t point_id = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t out = c.arg(3);
  bool found;
  {
    // The record sits in an inner block so that its guest stack space is given back before the
    // function returns.
    GuestLocal node(c, kEmitterNodeRecordSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, point_id, node.addr(),
                 flags, 0.0f);
    // The answer is saved at once, since EAX need not survive what follows. The position is the
    // first four floats of the record.
    found = c.g_eax != 0;
    if (found) GuestVec4{out}.copy_from(GuestVec4{node.addr()});
  }
  c.set_al(found ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0x09BAA0, ThirteenModeObject_CreateEmitter) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, CompanionIds::kModelRecord);
  uint32_t record = c.g_eax;
  // Without the model record nothing is added to the set, and the emitter field keeps its old
  // value.
  if (record == 0) {
    c.ret(0);
    return;
  }
  uint32_t set = effect_set(c, site(2));
  c.icall_this(site(3), guest_addr::EffectSet_AddEmitter, set, CompanionIds::kEmitterKind);
  uint32_t emitter = c.g_eax;
  // The pointer is stored before the set-up runs, and the failure branch below reads it back from
  // the field to remove the emitter. A failed add stores 0.
  st32(self + ThirteenModeObject::kEmitter, emitter);
  if (emitter == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(4), guest_addr::Emitter_Setup, emitter, record, CompanionIds::kEmitterKind,
               ld32(self + ThirteenModeObject::kSceneObject), 0u, kSetupWhole, kSetupWhole,
               kSetupCount);
  if (c.al() != 0) {
    uint32_t owner_set = effect_set(c, site(5));
    st32(emitter + EmitterBase::kSet, owner_set);
    c.icall_this(site(6), guest_addr::SegmentCount_Set, emitter, kEmitterSegments);
    // UpdateEmitter and ReleaseAttachments search for this tag, so an emitter without it would not
    // be found again and the field would become 0 at the next update.
    st32(emitter + EmitterBase::kUserTag, kEmitterTag);
  } else {
    uint32_t again = effect_set(c, site(7));
    // An emitter whose set-up failed is taken out of the set again, and the field is cleared so
    // that no pointer to it remains.
    c.vcall(site(8), again, kSlotRemoveEmitter, ld32(self + ThirteenModeObject::kEmitter));
    st32(self + ThirteenModeObject::kEmitter, 0);
  }
  c.ret(0);
}

// Once per frame: find the emitter again, ease the intensity towards its one-frame target, feed
// the two points when both are found, clear the target.
GUEST_FUNCTION(0x09BCF0, ThirteenModeObject_UpdateEmitter) {
  uint32_t self = c.g_ecx;
  uint32_t set = effect_set(c, site(1));
  c.icall_this(site(2), guest_addr::EffectSet_FindByOwnerAndKey, set, kEmitterTag,
               ld32(self + ThirteenModeObject::kSceneObject));
  // Replacing the stored pointer each frame means that an emitter which has left the set reads as
  // 0 here, not as a stale address.
  st32(self + ThirteenModeObject::kEmitter, c.g_eax);
  if ((ld32(self + ThirteenModeObject::kFlags) & ThirteenModeObject::kHidden) != 0) {
    // Hiding drops the intensity to zero in one step, without easing.
    stf32(self + ThirteenModeObject::kIntensity, 0.0f);
  } else {
    double cur = ldf32(self + ThirteenModeObject::kIntensity);
    // The intensity moves by a fixed share of the gap. With a share of 0.1 and a target of 1 it
    // goes 0, 0.1, 0.19; with the target left at 0 it falls from 1 to 0.9, then 0.81.
    double d = c.fprec(static_cast<double>(ldf32(self + ThirteenModeObject::kIntensityTarget)) - cur);
    d = c.fprec(d * static_cast<double>(ldf32(guest_data::FloatTenth)));
    stf32(self + ThirteenModeObject::kIntensity, static_cast<float>(c.fprec(d + cur)));
  }
  if (ldf32(self + ThirteenModeObject::kIntensity) > ldf32(guest_data::Float_2F0AA4) &&
      ld32(self + ThirteenModeObject::kEmitter) != 0) {
    GuestLocal a(c, 16, 4);
    GuestLocal b(c, 16, 4);
    uint32_t scene = ld32(self + ThirteenModeObject::kSceneObject);
    // Both points start from the scene object's position, the second one raised, because the query
    // leaves its output alone when no attachment answers.
    GuestVec4{a.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
    GuestVec4{b.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
    double y = c.fprec(static_cast<double>(ldf32(b.addr() + Vec4::kY)) +
                       static_cast<double>(ldf32(guest_data::FloatHalf)));
    stf32(b.addr() + Vec4::kY, static_cast<float>(y));
    c.call_cdecl(site(3), QueryAttachmentPointPosition, scene, CompanionIds::kEmitterPointA, 0u,
                 a.addr());
    // AL has to be read here, as the next query overwrites it.
    bool ok_a = c.al() != 0;
    c.call_cdecl(site(4), QueryAttachmentPointPosition,
                 ld32(self + ThirteenModeObject::kSceneObject), CompanionIds::kEmitterPointB, 0u,
                 b.addr());
    bool ok_b = c.al() != 0;
    // The points go in as a pair or not at all, so the emitter does not get one new end with one
    // old one. Point A takes index 1 and point B index 0.
    if (ok_a && ok_b) {
      c.icall_this(site(5), guest_addr::PointGrid_SetPoint, ld32(self + ThirteenModeObject::kEmitter),
                   a.addr(), kPointIndexA);
      c.icall_this(site(6), guest_addr::PointGrid_SetPoint, ld32(self + ThirteenModeObject::kEmitter),
                   b.addr(), kPointIndexB);
    }
  }
  // No path above returns early, so the target is cleared on hidden frames too. Whoever wants the
  // effect to last must set it again before the next update.
  stf32(self + ThirteenModeObject::kIntensityTarget, 0.0f);
  c.ret(0);
}

// Virtual, EAX = 2: the accessory and the emitter go.
GUEST_FUNCTION(0x09BF90, ThirteenModeObject_ReleaseAttachments) {
  uint32_t self = c.g_ecx;
  uint32_t accessory = ld32(self + ThirteenModeObject::kAccessory);
  // Clearing the field after the destroy call lets a second release skip this step.
  if (accessory != 0) {
    c.icall_this(site(1), guest_addr::SceneObject_DestroyAttachment,
                 ld32(self + ThirteenModeObject::kSceneObject), accessory);
    st32(self + ThirteenModeObject::kAccessory, 0);
  }
  uint32_t set = effect_set(c, site(2));
  // The emitter is looked up afresh, so the removal does not depend on the pointer left by an
  // earlier frame. If none is found, the field ends up 0 as well.
  c.icall_this(site(3), guest_addr::EffectSet_FindByOwnerAndKey, set, kEmitterTag,
               ld32(self + ThirteenModeObject::kSceneObject));
  uint32_t emitter = c.g_eax;
  st32(self + ThirteenModeObject::kEmitter, emitter);
  if (emitter != 0) {
    c.vcall(site(4), set, kSlotRemoveEmitter, emitter);
    st32(self + ThirteenModeObject::kEmitter, 0);
  }
  // The result is the same whether or not there was anything to release.
  c.g_eax = kReleaseResult;
  c.ret(0);
}
