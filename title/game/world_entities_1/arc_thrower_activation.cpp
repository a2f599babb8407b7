// The arc thrower's activation, which prepares every field its behaviour uses once it has been
// placed, and the spawn of a configured object aimed at a target point.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/arc_thrower.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

// Brings a newly placed arc thrower to a usable state and builds the record for a spawn aimed at a
// point. Activation writes fixed tuning values, picks one of two opening states from the options
// word, then applies scale and geometry taken from the placement node. Order matters there: the
// home position seeds the two flank points, which are then pushed apart, and the circle centre
// must exist before the object is turned toward the active character. The spawn routine is
// independent of that sequence and reads just the scene position and serial.
constexpr uint32_t kActivateResourceSlot = 7;
constexpr float kActivateScaleMax = 5.0f;
constexpr float kActivateScaleMin = 0.1f;
constexpr float kActivateTuneLong = 5.0f;
constexpr float kActivateTuneShort = 3.0f;
constexpr uint8_t kActivatedBit = 0x01;
constexpr uint32_t kSpawnPackageKey = 0x010000E8u;
constexpr uint32_t kSpawnTypeA = 0x04000299u;
constexpr uint32_t kSpawnTypeB = 0x04000278u;
constexpr float kSpawnSpeed = 200.0f;
constexpr float kSpawnValue68 = 0.2f;
constexpr uint32_t kSpawnFlags = 0x10EC;

}  // namespace

// Takes no stack arguments and leaves 2 in EAX. The options word must already hold its placement
// value, since it selects the opening state, the start slot and the circle set-up.
GUEST_FUNCTION(0x160D40, ArcThrower_Activate) {
  uint32_t self = c.g_ecx;
  // Runs ahead of the stores below, so whatever this slot leaves in those fields is replaced by
  // the fixed values.
  c.vcall(site(1), self, ArcThrower::kSlotHook37, 0u, 0u);
  stf32(self + ArcThrower::kTune1356, 40.0f);
  stf32(self + ArcThrower::kTune1368, 40.0f);
  stf32(self + ArcThrower::kTune1388, 20.0f);
  stf32(self + ArcThrower::kReach, 20.0f);
  stf32(self + ArcThrower::kTune1524, 1.0f);
  stf32(self + ArcThrower::kTune1400, 30.0f);
  stf32(self + ArcThrower::kTune1364, 0.0f);
  stf32(self + ArcThrower::kTune1404, 0.0f);
  stf32(self + ArcThrower::kTune1384, 0.0f);
  stf32(self + ArcThrower::kHeightBand, 50.0f);
  stf32(self + ArcThrower::kTune1416, 2.0f);
  st8(self + ArcThrower::kByte1512, 0);
  stf32(self + ArcThrower::kTimerC + CountdownTimer::kRemaining, 1.0f);
  // The clock is copied as raw bits, with no conversion. Remaining time and stamp are written as a
  // pair, as the placement read does for timer A.
  st32(self + ArcThrower::kTimerC + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  // Sampled once and used again for the start slot further down, so both choices agree even if a
  // call in between changes the options word.
  bool plain = (ld32(self + ArcThrower::kOptions) & ArcThrower::kOptPlainStart) != 0;
  if (!plain) {
    c.icall_this(site(2), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, ArcThrower::kMarkerItem,
                 ArcThrower::kMarkerType);
    c.icall_this(site(3), guest_addr::ArcThrower_ResetToIdle, self);
  } else {
    stf32(self + ArcThrower::kAnimValue, 0.0f);
    c.icall_this(site(4), guest_addr::GameObject_RequestAnimation, self, ArcThrower::kAnim185);
    c.icall_this(site(5), guest_addr::GameObject_SetModelEntryValue, self, self + ArcThrower::kAnimValue, 0u);
    // Clears just the stopped bit and keeps the other flags in the byte. The move step sets that
    // bit when the character's flags halt the thrower.
    st8(self + ArcThrower::kFlags1348, ld8(self + ArcThrower::kFlags1348) & static_cast<uint8_t>(~ArcThrower::kStopped));
  }
  c.icall_this(site(6), guest_addr::GameObject_EnsureAreaRecord1176, self, ld32(self + ArcThrower::kId1196),
               ld32(self + ArcThrower::kId1200));
  c.icall_this(site(7), guest_addr::GameObject_CreateAssetRef1168, self, ld32(self + ArcThrower::kId1192));
  st8(self + ArcThrower::kByte1343, ld8(self + ArcThrower::kByte1343) | kActivatedBit);
  // The active character's serial is the default link. An object found through the resource slot
  // below overwrites it, and with neither one the field keeps its earlier value.
  uint32_t ac = ld32(guest_data::ActiveCharacter);
  if (ac != 0) st32(self + ArcThrower::kLinkedSerial, ld32(ac + RegisteredObject::kSerialId));
  c.icall_this(site(8), guest_addr::RegisteredObject_GetResourceData, self, kActivateResourceSlot, 1u);
  if (c.g_eax != 0) st32(self + ArcThrower::kLinkedSerial, ld32(c.g_eax + RegisteredObject::kSerialId));
  stf32(self + GameObject::kFloat628, 1.0f);
  uint32_t r = ld32(self + RegisteredObject::kResourceNode);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    float s = 1.0f;
    // A zero, negative or NaN node scale fails this test and leaves 1.0. The result is then held
    // between 0.1 and 5: 7.0 becomes 5.0, 0.05 becomes 0.1, and 2.5 passes unchanged.
    if (r != 0 && ldf32(r + ArcThrowerNode::kScale) > 0.0f) s = ldf32(r + ArcThrowerNode::kScale);
    if (s > ldf32(guest_data::FloatFive)) s = kActivateScaleMax;
    if (s < ldf32(guest_data::FloatTenth)) s = kActivateScaleMin;
    stf32(self + GameObject::kFloat628, s);
    stf32(scene + SceneNode::kScale + Vec4::kX, s);
    stf32(scene + SceneNode::kScale + Vec4::kY, s);
    stf32(scene + SceneNode::kScale + Vec4::kZ, s);
    stf32(scene + SceneNode::kScale + Vec4::kW, 1.0f);
    // The scale was written straight into the scene object, so the world-valid flag has to be
    // cleared along with it.
    st8(scene + SceneNode::kWorldValid, 0);
  }
  if (r != 0 && (ld32(r + ArcThrowerNode::kFlags92) & ArcThrowerNode::kStartBit) != 0) {
    st32(self + ArcThrower::kStartAnim, ArcThrower::kAnim117);
    if (!plain) {
      c.vcall(site(9), self, ArcThrower::kSlotStart131);
    } else {
      c.vcall(site(10), self, ArcThrower::kSlotStart127);
      // Cleared after the slot call, so an event ID set by that slot does not survive on the plain
      // path.
      st32(self + GameObject::kEventId, 0);
    }
  }
  c.icall_this(site(11), guest_addr::Object_SaveModelTransform, self);
  // Both flanks restart from the home position because the spread step moves them relative to
  // where they are. Without these copies a second activation would add its offset to the first.
  guest_copy(self + ArcThrower::kFlankB, self + GameObject::kHomePosition, 16);
  guest_copy(self + ArcThrower::kFlankA, self + GameObject::kHomePosition, 16);
  scene = ld32(self + RegisteredObject::kSceneObject);
  float yaw = ldf32(scene + SceneNode::kRotation + Vec4::kY);
  // The guest reads the radius without testing the resource node: none counts as radius 0.
  float radius = r != 0 ? ldf32(r + ArcThrowerNode::kRadius) : 0.0f;
  uint32_t opts = ld32(self + ArcThrower::kOptions);
  if ((opts & ArcThrower::kOptCircle) != 0) {
    // The centre lies ahead of the object, so the object's own angle on the circle is its yaw
    // turned by half a turn. With yaw pi/2, radius 2 and x 10, the centre has x 12 and the angle
    // is -pi/2, whose sine of -1 leads back to x 10.
    c.icall_cdecl(site(12), guest_addr::WrapAngle, yaw - ldf32(guest_data::FloatPi));
    stf32(self + ArcThrower::kCircleAngle, static_cast<float>(c.fpop()));
    // The centre's own storage first holds the direction (sin yaw, 0, cos yaw) and is then
    // overwritten by position plus radius times direction. W is not set beforehand, so its result
    // depends on the value already stored there.
    uint32_t m = self + ArcThrower::kCentre;
    stf32(m + Vec4::kX, static_cast<float>(x87_step::fsin(c, static_cast<double>(yaw))));
    stf32(m + Vec4::kY, 0.0f);
    stf32(m + Vec4::kZ, static_cast<float>(x87_step::fcos(c, static_cast<double>(yaw))));
    // Each product is added on the x87 stack; only the centre's components are stored.
    for (uint32_t k = 0; k < 4; ++k)
      stf32(m + 4 * k, static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + SceneNode::kPosition + 4 * k)) +
                                                  c.fprec(static_cast<double>(radius) * ldf32(m + 4 * k)))));
    if ((opts & ArcThrower::kOptFaceCharacter) != 0) {
      // The argument 1 asks for a snap, which puts the object on the circle at once instead of
      // easing toward the character's angle.
      c.icall_this(site(13), guest_addr::ArcThrower_OrbitTowardCharacter, self, 1u);
      c.vcall(site(14), self, ArcThrower::kSlotStride35);
      c.fpop();  // the slot's x87 result is dropped
    }
  }
  // A quarter turn from the yaw puts the flanks to either side of the object: at yaw 0, flank A
  // moves by +radius in x and flank B by -radius. A radius of 0 is replaced by 2 inside the call.
  c.icall_this(site(15), guest_addr::ArcThrower_SpreadFlankPoints, self, yaw - ldf32(guest_data::FloatHalfPi), radius);
  if (ld32(self + GameObject::kModelTypeId) == ArcThrower::kDefaultModelType) {
    stf32(self + ArcThrower::kTune1568, kActivateTuneLong);
  } else {
    // Set after the option tests above, which work on the copy in opts. Other bits are kept, so
    // options 0x1 become 0x201.
    st32(self + ArcThrower::kOptions, ld32(self + ArcThrower::kOptions) | ArcThrower::kOptOtherModel);
    stf32(self + ArcThrower::kTune1568, kActivateTuneShort);
  }
  c.g_eax = 2;
  c.ret(0);
}

// The record's ID pair at +56 is read with +60 but not given by the title's description: it takes
// the package key of the other pairs.
GUEST_FUNCTION(0x161160, ArcThrower_SpawnConfigured) {
  uint32_t self = c.g_ecx;
  uint32_t target[4] = {c.arg(0), c.arg(1), c.arg(2), c.arg(3)};
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Without a scene object the guest would read through a null pointer: nothing is spawned.
  if (scene != 0) {
    // The record lives in guest stack space for the length of this block, so the spawn call must
    // take what it needs before returning.
    GuestLocal rec(c, ArcSpawnRecord::kSize, 4);
    st32(rec + ArcSpawnRecord::kScene, scene);
    guest_copy(rec + ArcSpawnRecord::kPosition, scene + SceneNode::kPosition, 16);
    stf32(rec + ArcSpawnRecord::kSpeed, kSpawnSpeed);
    // Copied as raw words, which keeps the bit patterns of the target's floats intact.
    for (uint32_t k = 0; k < 4; ++k) st32(rec + ArcSpawnRecord::kTarget + 4 * k, target[k]);
    st32(rec + ArcSpawnRecord::kPairA, kSpawnPackageKey);
    st32(rec + ArcSpawnRecord::kPairA2, kSpawnTypeA);
    st32(rec + ArcSpawnRecord::kPairB, kSpawnPackageKey);
    st32(rec + ArcSpawnRecord::kPairB2, kSpawnTypeB);
    st32(rec + ArcSpawnRecord::kPairC, kSpawnPackageKey);
    st32(rec + ArcSpawnRecord::kPairC2, kSpawnTypeA);
    stf32(rec + ArcSpawnRecord::kValue68, kSpawnValue68);
    st32(rec + ArcSpawnRecord::kSerial, ld32(self + RegisteredObject::kSerialId));
    c.icall_cdecl(site(1), guest_addr::SpawnConfiguredEntity, rec.addr(), kSpawnFlags);
  }
  c.ret(16);
}
