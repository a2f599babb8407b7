// The set-up routines of the world entities: the path-following entity's full set-up, and the
// set-up and reset of the entities that measure the motion of their close animation to derive a
// height and a reach.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_3.h"

namespace {

// The two ids below go straight to GameObject_AttachModelResource. The full set-up passes 0 in
// place of the type, and only the measured set-up names one.
constexpr uint32_t kSetupModelVariant = 0x03000002u;
constexpr uint32_t kSetupMeasuredType = 0x01000085u;
constexpr uint32_t kSetupChannels = 3;
constexpr uint32_t kSetupChannelByte = 6;
constexpr uint32_t kSetupChannelHalf = 1;
constexpr float kSetupRate = 60.0f;
constexpr uint32_t kSetupParamSlot = 83;
constexpr float kSetupDefaultRadiusSq = 900.0f;
constexpr uint32_t kSetupGroupMask = 1;
// Kept as a bit pattern because the full set-up writes it with st32 into kFollowParam, the same
// field that setup_measure fills with a computed float.
constexpr uint32_t kSetupReachBits = 0x41200000u;  // 10.0
constexpr uint32_t kMeasuredFlags = 0x99;
constexpr uint32_t kMeasureEvent = 0x1600001Au;
constexpr uint32_t kMeasurePoint = 0x1000002Fu;
constexpr uint32_t kSetupFailed = 0xFFFFFFFFu;

// Channel pruning, rate 60 and a random rate for the first attachment; call sites first..first+5.
void setup_model_item(GuestContext& c, GuestSite site, uint32_t first, uint32_t self, uint32_t item) {
  for (uint32_t i = 0; i < kSetupChannels; ++i)
    c.icall_this(site(first + i), guest_addr::AnimatedModel_SetChannelPruning, item, i, kSetupChannelByte,
                 kSetupChannelHalf);
  c.icall_this(site(first + 3), guest_addr::RateNode_SetRate, item, kSetupRate);
  c.icall_this(site(first + 4), guest_addr::Random_Float, guest_data::GameRandomSeed);
  double r = c.fpop();
  // The rate is a random draw times the span, plus a base, rounded to float after the product and
  // again after the sum. With a draw of 0.5, a span of 0.5 and a base of 0.75 it comes to 1.0.
  float rate =
      static_cast<float>(c.fprec_mul(r, static_cast<double>(ldf32(guest_data::RandomRateSpan))));
  rate = static_cast<float>(c.fprec(static_cast<double>(rate) + static_cast<double>(ldf32(guest_data::Float_30E270))));
  // The rate goes to whatever heads the scene object's attachment list, which need not be `item`.
  // The head points at a link inside the attachment, so kListNode is subtracted to reach its
  // start; an empty list leaves the rate unwritten.
  uint32_t head = ld32(ld32(self + RegisteredObject::kSceneObject) + SceneObject::kAttachHead);
  if (head != 0 && head - EntityModelItem::kListNode != 0)
    stf32(head - EntityModelItem::kListNode + EntityModelItem::kRate, rate);
}

// Plays the close animation, runs it to its hook event and derives the height (into `height_at`)
// and the reach +1212; `between` runs between the two. Call sites first..first+3 (and between's).
template <class Between>
void setup_measure(GuestContext& c, GuestSite site, uint32_t first, uint32_t self, uint32_t height_at, Between between) {
  // The old event id and model parameter are wiped before the animation is requested, so nothing
  // from an earlier run is carried into the measurement.
  st32(self + GameObject::kEventId, 0);
  stf32(self + WorldEntity::kModelParam, 0.0f);
  c.icall_this(site(first), guest_addr::GameObject_RequestAnimation, self, WorldEntityAnim::kClose);
  c.icall_this(site(first + 1), guest_addr::GameObject_SetModelEntryValue, self, self + WorldEntity::kModelParam, 0u);
  st8(self + WorldEntity::kPhase, WorldEntity::kPhaseClosed);
  float vx, vz;
  {
    GuestLocal v(c, 16, 4);
    c.icall_this(site(first + 2), guest_addr::WorldEntity_PredictAnimationMotion, self, v.addr(), kMeasureEvent,
                 kMeasurePoint, 0u);
    // The prediction also returns a number on the x87 stack. It is not needed here, but it must be
    // popped or the stack would stay one entry too deep.
    c.fpop();
    // The sign of the vertical motion is dropped before the constant is added, so a motion of -2
    // with a constant of 1.5 gives a height of 3.5.
    float h = static_cast<float>(c.fprec(static_cast<double>(std::fabs(ldf32(v + Vec4::kY))) +
                                          static_cast<double>(ldf32(guest_data::FloatOneAndHalf))));
    stf32(self + height_at, h);
    // Copied to host variables because the guest local `v` goes out of scope before the reach is
    // worked out.
    vx = ldf32(v + Vec4::kX);
    vz = ldf32(v + Vec4::kZ);
  }
  // At this point the height is stored but the reach still holds its old value, and `between` sees
  // the entity in exactly that state.
  between();
  // Each product and the sum are rounded to float before the root is taken. Motion of 3 and 4
  // gives 25 and a reach of 5; a NaN sum yields the zero constant instead of reaching the root.
  float sq = static_cast<float>(static_cast<float>(vx * vx) + static_cast<float>(vz * vz));
  float zero = ldf32(guest_data::FloatZero);
  float reach = (sq < zero || std::isnan(sq)) ? zero : static_cast<float>(x87_step::fsqrt(c, static_cast<double>(sq)));
  stf32(self + WorldEntity::kFollowParam, reach);
}

}  // namespace

// Attaches the model, reads the path, radius, speed and marker settings from the resource node,
// then takes the home point and a predicted motion. A missing scene object, model, resource node
// or path reference returns 0xFFFFFFFF at once, with the steps before it left in place. On success
// the result is that of the slot 41 method.
GUEST_FUNCTION(0x15F480, WorldEntity_Setup) {
  uint32_t self = c.g_ecx;
  auto fail = [&]() {
    c.g_eax = kSetupFailed;
    c.ret(0);
  };
  if (ld32(self + RegisteredObject::kSceneObject) == 0) return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kSetupModelVariant, 0u, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item == 0) return fail();
  setup_model_item(c, site, 2, self, item);
  // This runs before the resource node is checked, so the slot is called even when the set-up then
  // fails for want of a record.
  c.vcall(site(7), self, kSetupParamSlot, self + WorldEntity::kParams);
  uint32_t rec = ld32(self + RegisteredObject::kResourceNode);
  if (rec == 0) return fail();
  c.icall_std(site(8), guest_addr::AssetRefB_Create, ld32(rec + EntitySetupRecord::kPathRecordId),
                ld32(rec + EntitySetupRecord::kPathRecordWord));
  // The reference is stored before it is tested, so a failed creation leaves 0 in kOwned.
  st32(self + WorldEntity::kOwned, c.g_eax);
  if (c.g_eax == 0) return fail();
  uint32_t path = ld32(rec + EntitySetupRecord::kPathAsset);
  st32(self + WorldEntity::kPathAsset, path);
  c.icall_this(site(9), guest_addr::WorldEntity_SnapToPathPoint, self, path);
  float zero = ldf32(guest_data::FloatZero);
  float radius = ldf32(rec + EntitySetupRecord::kRadius);
  // The radius is kept squared: 3 becomes 9. A radius of zero in the record selects the default of
  // 900, which is 30 squared.
  stf32(self + WorldEntity::kRadiusSq, radius == zero ? kSetupDefaultRadiusSq
                                                      : static_cast<float>(c.fprec(static_cast<double>(radius) * radius)));
  float speed = ldf32(rec + EntitySetupRecord::kSpeed);
  if (speed == zero) speed = ldf32(guest_data::Float_307ECC);
  // The record's speed is divided by the frame rate constant, so 15 at a rate of 30 is stored as
  // 0.5. A zero speed takes the fallback constant first and is then divided in the same way.
  stf32(self + WorldEntity::kSpeedTarget,
        static_cast<float>(c.fprec(static_cast<double>(speed) / static_cast<double>(ldf32(guest_data::FrameRateF)))));
  c.icall_this(site(10), guest_addr::WorldEntity_EnsureMarkerAttachment, self, ld32(rec + EntitySetupRecord::kMarkerMask),
               1u);
  st32(self + GameObject::kWord952, ld32(rec + EntitySetupRecord::kOptionFlags));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0)
    c.icall_this(site(11), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kSetupGroupMask);
  c.icall_this(site(12), guest_addr::RegisteredObject_SetFlag4, self);
  // Read only now, after the entity was snapped to its path point, so the home point reflects any
  // move made there. The four words are passed as raw bits.
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  c.icall_this(site(13), guest_addr::WorldEntity_SetHomePoint, self, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
               ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
  // The entity is put in state 11 for the prediction and returned to state 0 straight after it, so
  // these three calls must stay in this order.
  c.icall_this(site(14), guest_addr::WorldEntity_EnterState11, self);
  c.icall_this(site(15), guest_addr::WorldEntity_PredictAnimationMotion, self, self + WorldEntity::kPlanPoint,
               WorldEntity::kEventAnimationEnd, 0u, 0u);
  // Unlike in setup_measure, the number returned on the x87 stack is wanted here.
  stf32(self + WorldEntity::kSpeedTargetB, static_cast<float>(c.fpop()));
  c.icall_this(site(16), guest_addr::WorldEntity_EnterState0, self);
  st32(self + WorldEntity::kLastStride, 0);
  st32(self + WorldEntity::kFollowParam, kSetupReachBits);
  // A tail jump through the vtable: the slot 41 method returns directly to this routine's caller,
  // so there is no c.ret here, and ecx must hold the entity again.
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * WorldEntity::kSlotSetup41));
}

// Attaches the model by type, then measures the close animation into kAimHeightC. It returns 2, or
// 0xFFFFFFFF with nothing measured when no model could be attached.
GUEST_FUNCTION(0x15F310, WorldEntity_SetupMeasured) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kSetupModelVariant, kSetupMeasuredType, 0u, 0u,
               1u);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = kSetupFailed;
    c.ret(0);
    return;
  }
  setup_model_item(c, site, 2, self, item);
  c.icall_this(site(7), guest_addr::GameObject_SetFlags, self, kMeasuredFlags);
  setup_measure(c, site, 8, self, WorldEntity::kAimHeightC, []() {});
  c.g_eax = 2;
  c.ret(0);
}

// Measures again on the model already present, attaching nothing, and writes kAimHeightB rather
// than kAimHeightC. State 0 is entered between the height and the reach, and the flags are set
// last, whereas the measured set-up sets them before measuring.
GUEST_FUNCTION(0x15EAD0, WorldEntity_ResetMeasured) {
  uint32_t self = c.g_ecx;
  setup_measure(c, site, 1, self, WorldEntity::kAimHeightB,
                [&]() { c.icall_this(site(4), guest_addr::WorldEntity_EnterState0, self); });
  c.icall_this(site(5), guest_addr::GameObject_SetFlags, self, kMeasuredFlags);
  c.g_eax = 2;
  c.ret(0);
}
