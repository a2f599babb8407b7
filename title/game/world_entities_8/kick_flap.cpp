// The kick flap: swings up about one axis when a record carries the kick bit and falls back under
// a constant pull; every update tells the attached objects its swing angle. With it, the two
// record handlers that spawn the 0x0400009C effect at the object.
#include "runtime/core/guest.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/engine_data_packages.h"

namespace {

namespace KF = KickFlap;

constexpr uint32_t kFlapRecordCapacity = 10;
constexpr uint32_t kFlapBroadcastAll = 0xFFFFFFFFu;
constexpr uint32_t kEffectSpawnType = 0x0400009Cu;
// Byte offset of the kind word inside an incoming record, not a count. The kick handler and the
// first effect handler both test kKickBit there.
constexpr uint32_t kEffectRecordKinds = 64;

// Takes the object from ECX as the handler received it, so a handler must call this before any
// other guest call can change that register.
void spawn_effect_at_object(GuestContext& c, uint32_t at) {
  c.icall_cdecl(at, guest_addr::SpawnTypedObjectAtObject, kEffectSpawnType,
                ld32(c.g_ecx + RegisteredObject::kSceneObject), 0u);
}

}  // namespace

GUEST_FUNCTION(0x198B80, KickFlapObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, KF::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self + KF::kCleared1028, 0u);
    st32(self + KF::kCleared1032, 0u);
    stf32(self + KF::kTargetRate, 0.0f);
    // Stored after GameObject_Construct so that this table is the one left in place, whatever the
    // base constructor wrote there.
    st32(self, guest_data::KickFlapObject_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x198C00, KickFlapObject_CreateAlias) { KickFlapObject_Create(); }

GUEST_FUNCTION(0x198B60, KickFlapObject_GetTypeDescriptor) {
  c.g_eax = guest_data::KickFlapObject_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x198AC0, KickFlapObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
    // The fallback is tried only when the node gave no model. Without a node, neither call is
    // made.
    if (c.g_eax == 0)
      c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, KF::kFallbackVariant, 0u, 0u, 0u, 1u);
  }
  c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, ld32(self + RegisteredObject::kSceneObject),
               guest_data::AssetManager, KF::kGroupMask);
  if (node != 0) {
    // A zero word in the node means "not given" and leaves the object's own value standing. The
    // test is on raw bits, so 0.0f counts as not given.
    if (ld32(node + KF::kNodePlaced) != 0) st32(self + KF::kPlaced, ld32(node + KF::kNodePlaced));
    if (ld32(node + KF::kNodeStrength) != 0) st32(self + KF::kStrength, ld32(node + KF::kNodeStrength));
  }
  stf32(self + KF::kAngle, 0.0f);
  // The rate starts at full strength, but the target from the creator is 0. With strength 2.0 the
  // first update finds 2.0 not below 0, drops the rate to 0 and leaves the flap at rest.
  st32(self + KF::kRate, ld32(self + KF::kStrength));
  c.icall_this(site(4), guest_addr::GameObject_SetFlags, self, KF::kQueryMask);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x198A90, KickFlapObject_HandleRecord) {
  uint32_t self = c.g_ecx;
  // A kick sets only the target; Update then makes the rate climb towards it. A second kick
  // restores the target to full strength and does not add to it.
  if ((ld32(c.arg(0) + kEffectRecordKinds) & KF::kKickBit) != 0) st32(self + KF::kTargetRate, ld32(self + KF::kStrength));
  c.g_eax = 1;
  c.ret(4);
}

GUEST_FUNCTION(0x198B70, KickFlapObject_TestArgBit1) {
  // Returns the masked bit itself, so a set bit gives 2, not 1.
  c.g_eax = c.arg(0) & KF::kArgBit1;
  c.ret(4);
}

GUEST_FUNCTION(0x198C10, KickFlapObject_Update) {
  uint32_t self = c.g_ecx;
  double a = ldf32(self + KF::kRate);
  double b = ldf32(self + KF::kTargetRate);
  double k = ldf32(self + KF::kStrength);
  // A climbing rate may pass its target, because the gain is not clipped. The next update then
  // takes the other branch and sets the rate to the target.
  if (a < b) {
    stf32(self + KF::kRate, static_cast<float>(c.fprec(a + c.fprec(k * static_cast<double>(ldf32(guest_data::FloatTenth))))));
  } else {
    stf32(self + KF::kRate, static_cast<float>(b));
  }
  double angle = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + KF::kAngle)) +
                                            static_cast<double>(ldf32(self + KF::kRate))));
  // The pull works on the target read at the start, so the rate above has used the value from
  // before this update's pull.
  float pulled = static_cast<float>(c.fprec(b - c.fprec(k * static_cast<double>(ldf32(guest_data::FloatHundredth)))));
  stf32(self + KF::kTargetRate, pulled);
  double zero = ldf32(guest_data::FloatZero);
  // Written as a negated test so that a NaN angle also ends up at zero.
  if (!(angle > zero)) {
    angle = zero;
    // Only a downward target is cleared at the stop. A positive one stays, so a fresh kick can
    // still lift the flap.
    if (pulled < zero) stf32(self + KF::kTargetRate, static_cast<float>(zero));
  } else if (static_cast<double>(pulled) < -k) {
    stf32(self + KF::kTargetRate, static_cast<float>(-k));
  }
  stf32(self + KF::kAngle, static_cast<float>(angle));
  // When no record can be made, the announcement is skipped but the scene object still turns.
  c.icall_std(site(1), guest_addr::SmallRecord28_Create, kFlapRecordCapacity);
  uint32_t record = c.g_eax;
  if (record != 0) {
    c.icall_this(site(2), guest_addr::PairArray_Append, record, ld32(self + KF::kAngle), KF::kAngleKey);
    c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyAllAttachments, guest_data::ListenerRegistry, self, record,
                 kFlapBroadcastAll);
    c.icall_this(site(4), guest_addr::SmallRecord28_dtor, record);
    c.icall_cdecl(site(5), guest_addr::MemFree, record);
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    st32(scene + EntityScene::kRotationZ, ld32(self + KF::kAngle));
    st8(scene + EntityScene::kWorldValid, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Spawns the effect at the object; EAX = 1 when the record carries kind bit 19, else 2.
GUEST_FUNCTION(0x198D90, SpawnEffect400009COnRecord) {
  spawn_effect_at_object(c, site(1));
  c.g_eax = (ld32(c.arg(0) + kEffectRecordKinds) & KF::kKickBit) != 0 ? 1u : 2u;
  c.ret(4);
}

GUEST_FUNCTION(0x198DC0, SpawnEffect400009C) {
  spawn_effect_at_object(c, site(1));
  c.g_eax = 2;
  c.ret(4);
}
