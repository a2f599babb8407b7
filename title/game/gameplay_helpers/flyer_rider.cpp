// The flyer's rider, posed by the flyer every frame, and the spawner that turns the flyer's drop
// notification into an arc projectile.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/gameplay_helpers/flyer_group.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

// Returns the rider to state 0, riding. Pose and orientation both start from the default
// orientation vector, so an update that runs before the flyer has posed the rider copies defaults
// instead of stale values.
GUEST_FUNCTION(0x15B290, FlyerRider_Reset) {
  uint32_t self = c.g_ecx;
  st32(self + FlyerRider::kState, 0);
  guest_copy(self + FlyerRider::kPose, guest_data::DefaultOrientation, 16);
  guest_copy(self + FlyerRider::kOrientation, guest_data::DefaultOrientation, 16);
  c.g_eax = 2;
  c.ret(0);
}

// State 0 shows the pose the flyer wrote, state 1 (set by PathFlyer_StartDefeat) spawns the
// dropped object once, and state 2 answers 0xFFFFFFFF without touching the scene. The other states
// return 2.
GUEST_FUNCTION(0x15B2F0, FlyerRider_Update) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + FlyerRider::kState);
  uint32_t scene = ld32(self + PathFlyer::kSceneObject);
  if (state == 2) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  if (state == 0) {
    // The bank is limited inside the rider's own orientation, before that orientation is copied to
    // the scene. With limits of about 0.349, a bank of 1.0 becomes 0.349, -1.0 becomes -0.349 and
    // 0.1 is kept.
    if (ldf32(self + FlyerRider::kBank) > ldf32(guest_data::Float_30ADD8)) {
      st32(self + FlyerRider::kBank, FlyerRider::kBankLimitBits);
    }
    if (ldf32(self + FlyerRider::kBank) < ldf32(guest_data::Float_3210EC)) {
      st32(self + FlyerRider::kBank, FlyerRider::kBankLimitNegBits);
    }
    guest_copy(scene + SceneNode::kRotation, self + FlyerRider::kOrientation, 16);
    st8(scene + SceneNode::kWorldValid, 0);
    guest_copy(scene + SceneNode::kPosition, self + FlyerRider::kPose, 16);
    st8(scene + SceneNode::kWorldValid, 0);
  } else if (state == 1) {
    {
      GuestLocal n(c, FlyerRider::kPointRecordSize, 4);
      c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, FlyerRider::kDropPointId, n.addr(), 0u,
                   0u);
      uint32_t head = ld32(scene + SceneObject::kAttachHead);
      // The spawn needs both the drop point and an attached model, because the dropped object's
      // resource is read from the head attachment.
      if (c.g_eax != 0 && head != 0) {
        // The list head points at the node inside the attachment, so the node's offset is taken
        // off to reach the start of the item.
        uint32_t item = head - FlyerRider::kAttachmentNode;
        // kPointPosition counts four-byte words, hence the scaling to bytes.
        uint32_t pos = n + FlyerRider::kPointPosition * 4;
        uint32_t orient = guest_data::DefaultOrientation;
        c.icall_cdecl(site(2), guest_addr::SpawnAtPosition, ld32(item + FlyerRider::kItemResource),
                      FlyerRider::kDropObjectType, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ),
                      ld32(pos + Vec4::kW), ld32(orient + Vec4::kX), ld32(orient + Vec4::kY), ld32(orient + Vec4::kZ),
                      ld32(orient + Vec4::kW), 0.0f, 1.0f);
      }
    }
    // The state moves on even when nothing was spawned, so the drop is tried once. This frame
    // still returns 2; the next update returns 0xFFFFFFFF.
    st32(self + FlyerRider::kState, 2);
  }
  c.icall_this(site(3), guest_addr::GameObject_ApplyCameraAxes, self, self + FlyerRider::kParamBlock);
  c.g_eax = 2;
  c.ret(0);
}

// Attaches a model just long enough to read its type, then fills the projectile parameters from
// the model set. A missing scene, attachment or model set returns 0xFFFFFFFF; the model set is
// checked last, so the type may already have been stored by then.
GUEST_FUNCTION(0x15B490, ArcProjectileSpawner_Setup) {
  namespace S = ArcProjectileSpawner;
  namespace M = SpawnerModelSet;
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PathFlyer::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, S::kModelSetVariant, 0u, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // The resource has to be read here, while the item is still attached; the attachment is
  // destroyed below.
  uint32_t resource = ld32(item + FlyerRider::kItemResource);
  // Without a resource there is no record to take the type from (it would be read from low
  // memory): the type stays as it was.
  if (resource != 0) {
    uint32_t record = ld32(resource + S::kResourceRecord);
    if (record != 0) st32(self + S::kModelType, ld32(record + S::kRecordType));
  }
  c.icall_this(site(2), guest_addr::SceneObject_DestroyAttachment, scene, item);
  uint32_t ms = ld32(self + PathFlyer::kModelSet);
  if (ms == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  float zero = ldf32(guest_data::FloatZero);
  // A zero in the model set means "use the default": a speed of 0 becomes 0.2, while 1.5 is kept.
  // Non-zero values are copied as raw words, so their bits do not change.
  auto copy_or = [&](uint32_t to, uint32_t from, float fallback) {
    float v = ldf32(ms + from);
    if (v == zero) {
      stf32(self + to, fallback);
    } else {
      st32(self + to, ld32(ms + from));
    }
  };
  // These words have no default; a zero is stored as zero.
  st32(self + S::kFlags, ld32(ms + M::kFlags));
  st32(self + S::kBurstA, ld32(ms + M::kBurstA));
  st32(self + S::kBurstB, ld32(ms + M::kBurstB));
  copy_or(S::kSpeed, M::kSpeed, 0.2f);
  copy_or(S::kRadiusGrowth, M::kGrowth, 0.22f);
  copy_or(S::kRadiusMax, M::kMax, 3.8f);
  copy_or(S::kAimHeight, M::kAim, 0.5f);
  st32(self + S::kLinkKind, ld32(ms + M::kLinkKind));
  st32(self + S::kModelVariant, ld32(ms + M::kVariant));
  c.icall_this(site(3), guest_addr::GameObject_ProcessNodeWord144, self, self + S::kParamBlock);
  c.vcall(site(4), self, 37, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// Expects the pair list as its second argument and does nothing when that is null. Both arguments
// are popped on either path.
GUEST_FUNCTION(0x15BCF0, ArcProjectileSpawner_OnNotify) {
  namespace S = ArcProjectileSpawner;
  uint32_t self = c.g_ecx;
  uint32_t pairs = c.arg(1);
  if (pairs != 0) {
    uint32_t data = ld32(pairs + S::kPairData);
    GuestLocal p(c, 16, 4);
    GuestLocal q(c, 16, 4);
    // The record holds pointers to the two points; they are copied to guest stack locals, whose
    // addresses go to the factory and to the projectile's init.
    guest_copy(p.addr(), ld32(data + S::kDropPointRef), 16);
    guest_copy(q.addr(), ld32(data + S::kTargetPointRef), 16);
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, S::kFactoryKey, S::kFactoryKey2,
                 p.addr(), 0u, 0u);
    if (c.g_eax != 0) {
      // kParams starts at the model type, so the projectile receives the block that
      // ArcProjectileSpawner_Setup filled.
      c.icall_this(site(2), guest_addr::ArcProjectile_Init, c.g_eax, self + S::kParams, q.addr(), self + S::kParamBlock);
    }
  }
  c.ret(8);
}
