// The region creature's class: creators, descriptor getter, frame entry, the keyed resource
// count, the slot-128 forwarder, the set-up and the point effect.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_registry_b/region_creature.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_4.h"

// The effect record handed to the record pool.
namespace PointEffectRecord {
// The four floats fill +0 to +15. The fields from +32 to +67 are written by
// creature_emit_from_dispatch, which leaves +16 to +31 untouched.
inline constexpr uint32_t kPoint = 0;       // Vec4
inline constexpr uint32_t kZero32 = 32;
inline constexpr uint32_t kSpread = 36;
inline constexpr uint32_t kValue = 40;
inline constexpr uint32_t kHalfValue = 44;
inline constexpr uint32_t kYaw = 48;
inline constexpr uint32_t kTurn = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kKind = 60;
inline constexpr uint32_t kLife = 64;       // u16
inline constexpr uint32_t kFlags = 66;      // u16
inline constexpr uint32_t kSize = 68;
inline constexpr uint32_t kQueryValue = 32;  // of the 48-byte attachment record
inline constexpr uint32_t kQuerySize = 48;
}  // namespace PointEffectRecord

namespace {

constexpr uint32_t kCreatureVariant = 0x0300002Eu;
constexpr uint32_t kCreatureType = 0x0100008Fu;
constexpr uint32_t kSlotCall128 = 128;
constexpr uint32_t kSlotBaseSetUp = 37;
constexpr uint32_t kSlotCompanion = 131;
constexpr uint32_t kMarkedPoint = 0x10000044u;
// Either of these two ids means that there is nothing to dispatch, and the effect record is made
// directly.
constexpr uint32_t kNoEffectA = 0xFFFFFFFFu;
constexpr uint32_t kNoEffectB = 0x52100000u;
constexpr uint32_t kSceneScale = 232;
constexpr uint32_t kSceneMotionRecord = 328;

// Allocates and builds a creature and returns its block in eax, or 0 when the allocation fails. A
// vtable_after of 0 keeps the class's own table; any other value replaces it as the last step.
void creature_create(GuestContext& c, GuestSite site, uint32_t vtable_after) {
  uint32_t eh = guest_eh_link(c, guest_addr::RegionCreature_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RegionCreature::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // The state is set only once there is a block, and before the base constructor runs.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, block);
    // Has to follow the base constructor, so that this table is the one that remains at +0.
    st32(block, guest_data::TimedCreatureBase_vtable);
    // The guard timer starts with no time left, and its clock word takes the current game clock.
    stf32(block + RegionCreature::kGuardTimer + CountdownTimer::kRemaining, 0.0f);
    st32(block + RegionCreature::kGuardTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    st32(block + RegionCreature::kModelVariant, kCreatureVariant);
    st32(block + RegionCreature::kObjectType, kCreatureType);
    if (vtable_after != 0) st32(block, vtable_after);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x9B900, RegionCreature_Create) { creature_create(c, site, 0); }
// There is no return step of its own here, since the callee already does c.ret(0).
GUEST_FUNCTION(0x9B9A0, RegionCreature_CreateEntry) { RegionCreature_Create(); }
GUEST_FUNCTION(0x9B9C0, RegionCreatureVariant_Create) { creature_create(c, site, guest_data::RegionCreatureVariant_vtable); }
GUEST_FUNCTION(0x9BA60, RegionCreatureVariant_CreateEntry) { RegionCreatureVariant_Create(); }

GUEST_FUNCTION(0x9B9B0, RegionCreature_GetTypeDescriptor) {
  c.g_eax = guest_data::RegionCreature_TypeDescriptor;
  c.ret(0);
}

// (key): the loaded resource slots 0..7 whose node carries the key.
GUEST_FUNCTION(0x99B60, RegionCreature_CountResourcesWithKey) {
  // The object pointer is saved first because ecx is reused by the calls in the loop.
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t count = 0;
  for (uint32_t slot = 0; slot < 8; ++slot) {
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, slot, 0u);
    uint32_t data = c.g_eax;
    // An empty slot is skipped. A filled one is followed to its node at +16 and to that node's key
    // at +192; if slots 2 and 5 hold the key, the result is 2.
    if (data != 0 && ld32(ld32(data + RegionCreature::kDataNode) + RegionCreature::kNodeKey) == key) ++count;
  }
  c.g_eax = count;
  c.ret(4);
}

GUEST_FUNCTION(0x99B20, GameObject_CallSlot128Zero) {
  c.vcall(site(1), c.g_ecx, kSlotCall128, 0u);
  c.ret(0);
}

// Without its own keyed resource a creature with a region gets the full strike count; then on
// in the animation step.
GUEST_FUNCTION(0x9B8D0, RegionCreature_FrameStep) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), RegionCreature_CountResourcesWithKey, self, RegionCreature::kOwnKey);
  // While the key is absent and a region is set, the counter is put back to 8 on each call, before
  // the animation step can read it.
  if (c.g_eax == 0 && ld32(self + RegionCreature::kRegion) != 0) st32(self + RegionCreature::kStrikeCounter, 8);
  c.g_ecx = self;
  // This is a jump, not a call: ecx has to hold the object again after the count, and the
  // animation step returns straight to this method's caller.
  c.ijump(guest_addr::RegionCreature_AnimationStep);
}

GUEST_FUNCTION(0x9A660, RegionCreature_Setup) {
  uint32_t self = c.g_ecx;
  // The base set-up runs first, so the values written below are not overwritten by it.
  c.vcall(site(1), self, kSlotBaseSetUp, 0u, 0u);
  c.icall_this(site(2), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, 0x0200005Fu, 0x0100000Du);
  stf32(self + RegionCreature::kTune1356, 20.0f);
  stf32(self + RegionCreature::kTune1368, 25.0f);
  // RegionCreature_RateTargetPoint accepts distances above the inner bound and up to and including
  // the outer one, so with these values 8.0 is refused and 25.0 accepted.
  stf32(self + RegionCreature::kOuterDistance, 25.0f);
  stf32(self + RegionCreature::kInnerDistance, 8.0f);
  stf32(self + RegionCreature::kTune1380, 7.0f);
  st32(self + RegionCreature::kTune1364, 0);
  st32(self + RegionCreature::kTune1404, 0);
  st32(self + RegionCreature::kForwardOffset, 0);
  st32(self + RegionCreature::kWord1280, 0);
  stf32(self + RegionCreature::kSetUpTimer + CountdownTimer::kRemaining, 1.0f);
  st32(self + RegionCreature::kSetUpTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  // Sets bit 0 and keeps the other seven.
  st8(self + RegionCreature::kFlags1343, ld8(self + RegionCreature::kFlags1343) | 1);
  c.icall_this(site(3), guest_addr::GameObject_EnsureAreaRecord1176, self, ld32(self + RegionCreature::kAssetIdB), 0u);
  c.icall_this(site(4), guest_addr::GameObject_CreateAssetRef1168, self, ld32(self + RegionCreature::kAssetIdA));
  // This 1.0 stands only when there is no scene object; otherwise the scale is chosen again below.
  stf32(self + RegionCreature::kScale, 1.0f);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0) {
    stf32(self + RegionCreature::kScale, 0.5f);
    // A scale of zero or less in the record counts as not given and leaves 0.5.
    if (record != 0 && ldf32(record + RegionCreature::kRecordScale) > ldf32(guest_data::FloatZero))
      st32(self + RegionCreature::kScale, ld32(record + RegionCreature::kRecordScale));
    // Keeps the scale within 0.1 and 5.0: a record value of 7.0 becomes 5.0, and 0.03 becomes 0.1
    // (0x3DCCCCCD).
    if (ldf32(self + RegionCreature::kScale) > ldf32(guest_data::FloatFive)) stf32(self + RegionCreature::kScale, 5.0f);
    if (ldf32(self + RegionCreature::kScale) < ldf32(guest_data::FloatTenth)) st32(self + RegionCreature::kScale, 0x3DCCCCCDu);
    uint32_t scale = ld32(self + RegionCreature::kScale);
    st32(scene + kSceneScale + Vec4::kX, scale);
    st32(scene + kSceneScale + Vec4::kY, scale);
    st32(scene + kSceneScale + Vec4::kZ, scale);
    stf32(scene + kSceneScale + Vec4::kW, 1.0f);
    // The scale was written straight into the scene object, so its transform is marked as no
    // longer valid.
    st8(scene + MoverScene::kTransformValid, 0);
    st32(self + RegionCreature::kScaleCopy + Vec4::kX, scale);
    st32(self + RegionCreature::kScaleCopy + Vec4::kY, scale);
    st32(self + RegionCreature::kScaleCopy + Vec4::kZ, scale);
  }
  // Both bits are needed. One branch calls the companion slot 131 and the other calls slot 128,
  // never both.
  if (record != 0 && (ld32(record + RegionCreature::kRecordOptions) & 0x200) && (ld32(record + RegionCreature::kRecordFlags) & 0x8000)) {
    c.icall_cdecl(site(5), guest_addr::SpawnTypedObjectAtObject, 0x04000078u, scene, 0u);
    st32(self + RegionCreature::kAnimation1296, 0x09000029u);
    // The bits are those of 0.06.
    st32(self + RegionCreature::kFloat632, 0x3D75C28Fu);
    c.vcall(site(6), self, kSlotCompanion);
  } else {
    c.vcall(site(7), self, kSlotCall128, 0u);
    // Written after the slot call, so 10.0 replaces any value that call put there.
    stf32(self + RegionCreature::kModelParameter, 10.0f);
  }
  c.g_eax = 2;
  c.ret(0);
}

namespace {

// From the class-0x52 dispatch on: the routine's answer, or the listeners and the effect record.
void creature_emit_from_dispatch(GuestContext& c, GuestSite site, uint32_t self, uint32_t x, uint32_t y, uint32_t z,
                                 uint32_t w) {
  uint32_t id = ld32(self + RegionCreature::kEffectId);
  if (id != kNoEffectA && id != kNoEffectB) {
    // The position goes by value. A non-zero answer means that the id was handled, and neither the
    // listeners nor the record pool are reached.
    c.icall_std(site(1), guest_addr::DispatchClass52Id, id, x, y, z, w);
    if (c.g_eax != 0) {
      c.set_al(1);
      return;
    }
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Both records live on the guest stack, because the guest routines called below take their
  // addresses.
  GuestLocal query(c, PointEffectRecord::kQuerySize, 4);
  GuestLocal rec(c, PointEffectRecord::kSize, 4);
  c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, scene, kMarkedPoint, query.addr(), 0u, 0u);
  float v = ldf32(query + PointEffectRecord::kQueryValue);
  c.icall_this(site(3), guest_addr::GameObject_GetPointPosition, self, rec.addr() + PointEffectRecord::kPoint);
  stf32(rec + PointEffectRecord::kZero32, 0.0f);
  // The three sizes follow from one queried value: with 0.3 and 0.5 in the two cells, a value of 2
  // gives 0.6, 2 and 1.
  stf32(rec + PointEffectRecord::kSpread, v * ldf32(guest_data::FloatThreeTenths));
  stf32(rec + PointEffectRecord::kValue, v);
  stf32(rec + PointEffectRecord::kHalfValue, v * ldf32(guest_data::FloatHalf));
  st32(rec + PointEffectRecord::kYaw, ld32(scene + MoverScene::kYaw));
  // The bits are those of 2 pi, a full turn.
  st32(rec + PointEffectRecord::kTurn, 0x40C90FDBu);
  st32(rec + PointEffectRecord::kWord56, 0);
  st32(rec + PointEffectRecord::kKind, 0x51000014u);
  st16(rec + PointEffectRecord::kLife, 25);
  // Flag 8 is set only for a scene object without a motion record.
  st16(rec + PointEffectRecord::kFlags, ld32(scene + kSceneMotionRecord) == 0 ? 8 : 0);
  c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
  c.icall_this(site(5), guest_addr::RecordPool_Add, guest_data::RecordPool, rec.addr());
}

}  // namespace

GUEST_FUNCTION(0x9AC60, RegionCreature_EmitPointEffect) {
  uint32_t self = c.g_ecx;
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + MoverScene::kPosition;
  creature_emit_from_dispatch(c, site, self, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ),
                              ld32(pos + Vec4::kW));
  c.ret(0);
}

// The second entry at the dispatch call: ESI = this and the scene position by value on the stack
// above the return address.
GUEST_FUNCTION(0x9ACB0, RegionCreature_EmitPointEffectEntry) {
  // The position words belong to the caller: c.ret(0) leaves those 16 bytes on the stack.
  creature_emit_from_dispatch(c, site, c.g_esi, c.arg(0), c.arg(1), c.arg(2), c.arg(3));
  c.ret(0);
}
