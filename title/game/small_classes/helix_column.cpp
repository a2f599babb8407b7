// The helix column: its small methods, the emitter and traveller record steps, the character
// test, the set-up and the per-frame update.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/small_classes/helix_column.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_entities_2.h"

// Fields of other records the helix column reads or writes.
namespace HelixOthers {
// The offsets below are in bytes from the start of the record; the kSlot values are slot numbers
// handed to vcall, not byte offsets.
inline constexpr uint32_t kScenePosition = 200;   // Vec4
inline constexpr uint32_t kSceneYaw = 220;
// A byte that this code only clears, right after writing a scene object's position or yaw
// directly. A new direct write of either needs the same clearing after it.
inline constexpr uint32_t kSceneTransformValid = 126;
inline constexpr uint32_t kCharacterVector = 2180;  // Vec4 of the character
// Bit 0x20 is set here on a companion that could not be placed and on a traveller that has reached
// the far end.
inline constexpr uint32_t kObjectFlags = 552;
inline constexpr uint32_t kEmitterIntensity = 168;  // f32
inline constexpr uint32_t kCameraOwnerCamera = 1208;
inline constexpr uint32_t kCameraY = 648;
inline constexpr uint32_t kSlotEffectRemove = 2;
inline constexpr uint32_t kSlotCharacterColumn = 125;
inline constexpr uint32_t kSlotSetUp = 41;
}  // namespace HelixOthers

namespace {

namespace H = HelixColumn;
namespace R = HelixRecord;
namespace O = HelixOthers;

constexpr uint32_t kTravellerType = 0x01000040u;
constexpr uint32_t kTravellerModel = 0x040001A3u;
constexpr uint32_t kCompanionModel = 0x040000C1u;
// The first argument of every strip spawn, the same for all strips. What tells one strip from
// another is the separate key argument, which is the record's tag.
constexpr uint32_t kEmitterKey = 0x01000040u;
constexpr uint32_t kEmitterKind = 0x19000005u;
constexpr uint32_t kEmitterCount = 0x14;
constexpr uint32_t kColumnSound = 0x1AF0002Du;
// The bit pattern of 1.0f (exponent 127, mantissa 0), kept as a word because the creation call
// takes its arguments as raw words.
constexpr uint32_t kOneBits = 0x3F800000u;
constexpr uint32_t kStepBits = 0x3C23D70Au;  // 0.01

// Reads a float constant out of guest memory at each use, so the value is the one the guest data
// holds at that moment and not a host literal.
float hk(uint32_t at) { return ldf32(at); }

// Host copies of the path's first two points. They have four components so that loops over i < 4
// can carry w along; with both w at 0 the segment adds nothing there.
struct HelixPoints {
  float a[4], b[4];
};

// The path asset of the column (ResourceNode +52 through the asset manager), or 0.
uint32_t helix_path(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  // A column without a node, or a node with path ID 0, answers 0 before the asset manager is
  // asked. The lookup is a guest call and may change the registers, so callers first copy c.g_ecx
  // into a local.
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node == 0 || ld32(node + H::kNodePathId) == 0) return 0;
  c.icall_this(site(n), guest_addr::AssetManager_Find, guest_data::AssetManager, ld32(node + H::kNodePathId));
  return c.g_eax;
}

// Points A and B of the path's list (w = 0); false for an asset without a point list, which is
// treated as a column without a path.
bool helix_points(uint32_t asset, HelixPoints& p) {
  // On a zero offset p is left unfilled, so callers must leave before reading it.
  uint32_t offset = ld32(asset + H::kAssetPointList);
  if (offset == 0) return false;
  // The offset counts from the field that holds it, not from the start of the asset: a field at
  // asset + F holding 16 puts the list at asset + F + 16.
  uint32_t list = asset + H::kAssetPointList + offset;
  for (uint32_t i = 0; i < 3; ++i) {
    p.a[i] = ldf32(list + 4 * i);
    p.b[i] = ldf32(list + H::kPointSize + 4 * i);
  }
  p.a[3] = p.b[3] = 0.0f;
  return true;
}

// The helix point of a record: A + t (B - A) plus the offset (radius sin angle, 0, radius cos
// angle, 0) from RotateVectorAboutY. B - A and the anchor stay on the x87 stack; only the point is
// stored.
void helix_point(GuestContext& c, GuestSite site, uint32_t n, const HelixPoints& p, float t, float radius, float angle,
                 float out[4]) {
  // The rotation writes through a guest address, so its result needs a slot on the guest stack.
  // The vector turned is (0, 0, radius, 0): angle 0 leaves the offset on z, a quarter turn puts it
  // on x.
  GuestLocal turned(c, Vec4::kSize, 4);
  c.icall_cdecl(site(n), guest_addr::RotateVectorAboutY, turned.addr(), 0u, 0u, std::bit_cast<uint32_t>(radius), 0u,
                std::bit_cast<uint32_t>(angle));
  // The offset has no y, so height depends on t alone: with A.y = 0, B.y = 10 and t = 0.25 the
  // point is at y = 2.5 whatever the angle.
  for (uint32_t i = 0; i < 4; ++i) {
    double d = c.fprec_sub(p.b[i], p.a[i]);
    double m = c.fprec_add(p.a[i], c.fprec_mul(t, d));
    out[i] = static_cast<float>(c.fprec_add(m, ldf32(turned + 4 * i)));
  }
}

// |B - A| over x, y, z in the given order of the squares; the zero bound when below it.
double helix_length(GuestContext& c, double s) {
  // The sum comes in ready made because callers add their squares in different orders, and each
  // order may round differently. A NaN sum fails the ordinary comparison, so s != s sends it to
  // the zero bound as well.
  double zero = hk(guest_data::FloatZero);
  return (s < zero || s != s) ? zero : x87_step::fsqrt(c, s);
}

// The fraction of the point of A-B nearest to the column's position.
float helix_nearest_fraction(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, const HelixPoints& p) {
  // The routine works on guest addresses, so the host points are copied to the guest stack first.
  // Its fifth argument receives the fraction; the point written to out is not used.
  GuestLocal a(c, Vec4::kSize, 4), b(c, Vec4::kSize, 4), out(c, Vec4::kSize, 4), t0(c, 4, 4);
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(a + 4 * i, p.a[i]);
    stf32(b + 4 * i, p.b[i]);
  }
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + O::kScenePosition;
  c.icall_cdecl(site(n), guest_addr::LargeVectorRoutineB, out.addr(), a.addr(), b.addr(), pos, t0.addr());
  return ldf32(t0.addr());
}

// Random_Float's answer as the guest uses it: on the x87 stack, unrounded.
double helix_random(GuestContext& c, GuestSite site, uint32_t n) {
  // All draws use the one game seed, so adding, dropping or swapping a draw shifts the numbers
  // that later ones get. The pop is needed to keep the x87 stack level.
  c.icall_this(site(n), guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

// A fresh random angle and radius (the angle drawn first).
void helix_new_angle_radius(GuestContext& c, GuestSite site, uint32_t n, uint32_t record) {
  // Uses call sites n and n + 1. With both draws at 0.5 the angle is half a turn and the radius
  // 1.5 + 0.5 x 0.5 = 1.75.
  double r1 = helix_random(c, site, n);
  stf32(record + R::kAngle, static_cast<float>(c.fprec_mul(static_cast<double>(hk(guest_data::FloatTwoPi)), r1)));
  double r2 = helix_random(c, site, n + 1);
  stf32(record + R::kRadius, static_cast<float>(c.fprec(static_cast<double>(hk(guest_data::FloatOneAndHalf)) +
                                                        c.fprec_mul(static_cast<double>(hk(guest_data::FloatHalf)), r2))));
}

// An emitter is identified by the pair of scene object and key; callers take an answer of 0 as "no
// such emitter".
uint32_t helix_find_emitter(GuestContext& c, GuestSite site, uint32_t n, uint32_t scene, uint32_t key) {
  c.icall_cdecl(site(n), guest_addr::FindEmitterByOwnerAndKey, scene, key);
  return c.g_eax;
}

// Hands back no emitter: a caller that wants the new one must look it up again by scene and key,
// and be ready for 0.
void helix_spawn_emitter(GuestContext& c, GuestSite site, uint32_t n, uint32_t scene, uint32_t key) {
  c.icall_cdecl(site(n), guest_addr::SpawnEmitterByKey, kEmitterKey, kEmitterKind, scene, key, 0xFFFFFFFFu, 0xFFFFFFFFu,
                kEmitterCount);
}

// The emitter is removed through the object that Object_EnsureSub216 answers for the camera owner.
// Takes two call sites, n and n + 1, so the caller's next number must skip one.
void helix_remove_emitter(GuestContext& c, GuestSite site, uint32_t n, uint32_t emitter) {
  c.icall_this(site(n), guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
  c.vcall(site(n + 1), c.g_eax, O::kSlotEffectRemove, emitter);
}

// Point 0 is q and point 1 is q2, the lower and upper end of a strip as HelixColumn_UpdateEmitter
// builds them. Takes call sites n and n + 1.
void helix_set_points(GuestContext& c, GuestSite site, uint32_t n, uint32_t emitter, const float q[4], const float q2[4]) {
  GuestLocal a(c, Vec4::kSize, 4), b(c, Vec4::kSize, 4);
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(a + 4 * i, q[i]);
    stf32(b + 4 * i, q2[i]);
  }
  c.icall_this(site(n), guest_addr::PointGrid_SetPoint, emitter, a.addr(), 0u);
  c.icall_this(site(n + 1), guest_addr::PointGrid_SetPoint, emitter, b.addr(), 1u);
}

// Records hold an object's ID and not its address, so each update resolves it afresh and tests for
// 0 instead of keeping a pointer across frames.
uint32_t helix_find_object(GuestContext& c, GuestSite site, uint32_t n, uint32_t id) {
  c.icall_this(site(n), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  return c.g_eax;
}

// Only x, y and z of m are used; w is forced to 0. The validity byte is cleared last, once the
// whole position is in place.
void helix_place(uint32_t object, const float m[4]) {
  uint32_t scene = ld32(object + RegisteredObject::kSceneObject);
  for (uint32_t i = 0; i < 3; ++i) stf32(scene + O::kScenePosition + 4 * i, m[i]);
  st32(scene + O::kScenePosition + Vec4::kW, 0);
  st8(scene + O::kSceneTransformValid, 0);
}

// CreateTypedObject(type, model, the column's position, the default orientation, 0, 1.0).
void helix_create_typed(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, uint32_t model) {
  // Position and orientation go by value, component by component, as raw words. The new object is
  // left in c.g_eax, which both callers read straight away and test for 0.
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + O::kScenePosition;
  uint32_t o = guest_data::DefaultOrientation;
  c.icall_cdecl(site(n), guest_addr::CreateTypedObject, kTravellerType, model, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ),
                ld32(o + Vec4::kW), 0u, kOneBits);
}

}  // namespace

// (out): the character's vector +2180..+2192; EAX = out.
GUEST_FUNCTION(0xA6950, Character_GetVector2180) {
  uint32_t out = c.arg(0);
  GuestVec4{out}.copy_from(GuestVec4{c.g_ecx + O::kCharacterVector});
  c.g_eax = out;
  c.ret(4);
}

// The sounds are stopped before the base destructor runs. That destructor is entered by a jump
// with ECX restored, since the call before it may have changed it, and it returns straight to this
// method's caller; hence no c.ret here.
GUEST_FUNCTION(0xA6980, HelixColumn_Destruct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + H::kSoundList, 0u);
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_Destruct);
}

// (a1, record, a3): a new travelling object at the column, its serial ID in the record's tag.
GUEST_FUNCTION(0xA69E0, HelixColumn_SpawnTraveller) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(1);
  helix_create_typed(c, site, 1, self, kTravellerModel);
  // When creation fails the tag keeps its old value, so the caller has to look the tag up again to
  // learn what it now refers to.
  if (c.g_eax != 0) st32(record + R::kTag, ld32(c.g_eax + RegisteredObject::kSerialId));
  c.ret(12);
}

// Puts the column into state 1, the only one in which HelixColumn_TestCharacter accepts a
// character, then creates the companion object at the column and attaches it by the column's
// serial ID.
GUEST_FUNCTION(0xA6A60, HelixColumn_Activate) {
  uint32_t self = c.g_ecx;
  st32(self + H::kState, 1);
  helix_create_typed(c, site, 1, self, kCompanionModel);
  uint32_t object = c.g_eax;
  if (object != 0) {
    uint32_t o = guest_data::DefaultOrientation;
    c.icall_this(site(2), guest_addr::SpawnedObject_PlaceAtObjectById, object, ld32(self + RegisteredObject::kSerialId),
                 ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW));
    // A companion that could not be placed gets the same flag bit as a traveller that has finished
    // its climb.
    if (c.al() == 0) st32(object + O::kObjectFlags, ld32(object + O::kObjectFlags) | 0x20);  // AL: placed
  }
  c.g_eax = 2;
  c.ret(0);
}

// (state, a2): a new state; state 2 tells the active character the column's ID.
GUEST_FUNCTION(0xA6B30, HelixColumn_SetState) {
  // Only a change of state acts, so a repeated call with 2 does not notify the character again.
  // Leaving state 1 also makes HelixColumn_TestCharacter answer 0.
  uint32_t self = c.g_ecx;
  uint32_t state = c.arg(0);
  if (state != ld32(self + H::kState)) {
    st32(self + H::kState, state);
    if (state == 2)
      c.vcall(site(1), ld32(guest_data::ActiveCharacter), O::kSlotCharacterColumn, ld32(self + RegisteredObject::kSerialId));
  }
  c.ret(8);
}

// Stops the sounds and removes the strips, looking each up by its record's tag and skipping those
// already gone. Travellers and records stay as they are, so a later HelixColumn_Update spawns the
// strips and starts the sound again.
GUEST_FUNCTION(0xA68F0, HelixColumn_StopEffects) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Sound_StopList, self + H::kSoundList);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  for (uint32_t i = 0; i < H::kEmitterCount; ++i) {
    uint32_t e = helix_find_emitter(c, site, 2, scene, ld32(self + H::kEmitters + i * R::kSize + R::kTag));
    if (e != 0) helix_remove_emitter(c, site, 3, e);
  }
  c.g_eax = 2;
  c.ret(0);
}

// (scene, record, path asset, factor): one strip's step along the segment, its fade near the
// end and its respawn at the point nearest to the column.
GUEST_FUNCTION(0xA6B70, HelixColumn_UpdateEmitter) {
  uint32_t self = c.g_ecx;
  uint32_t scene = c.arg(0), record = c.arg(1), asset = c.arg(2);
  uint32_t key = ld32(record + R::kTag);
  uint32_t e = helix_find_emitter(c, site, 1, scene, key);
  // A strip whose emitter has gone is spawned again under the same key and goes on from its
  // record's t, angle and radius. The spawn answers nothing, hence the second lookup.
  if (e == 0) {
    helix_spawn_emitter(c, site, 2, scene, key);
    e = helix_find_emitter(c, site, 3, scene, key);
  }
  HelixPoints p;
  // If there is still no emitter, or no usable path, the record is left untouched and the next
  // frame tries again. Every exit must remove the four arguments, 16 bytes.
  if (e == 0 || asset == 0 || !helix_points(asset, p)) {
    c.ret(16);
    return;
  }
  float one = hk(guest_data::FloatOne), zero = hk(guest_data::FloatZero);
  float t = ldf32(record + R::kT);
  float q[4], q2[4];
  // The point is taken from t and angle before they advance below, so the step made in this frame
  // shows in the next one.
  helix_point(c, site, 4, p, t, ldf32(record + R::kRadius), ldf32(record + R::kAngle), q);
  for (uint32_t i = 0; i < 4; ++i) q2[i] = q[i];
  // The strip stands upright: its upper end is half a unit above the helix point.
  q2[1] = q[1] + hk(guest_data::FloatHalf);
  float intensity = one;
  // Past this limit v grows from 0 to 1 over the next 0.2 of t. At 0.1 past it, v = 0.1 x 5 = 0.5:
  // the intensity is 0.5 and the upper end drops by half of its full lowering.
  if (t > hk(guest_data::Float_2F0AF0)) {
    // v stays on the x87 stack through the lowering and the intensity.
    double v = c.fprec(c.fprec(static_cast<double>(t) - hk(guest_data::Float_2F0AF0)) * hk(guest_data::FloatFive));
    // Without the bound, a t more than 0.2 past the limit would make the intensity negative.
    if (v > one) v = one;
    else if (v < zero) v = zero;
    q2[1] = static_cast<float>(c.fprec(q2[1] - c.fprec(static_cast<double>(hk(guest_data::Float_3157F4)) * v)));
    intensity = static_cast<float>(c.fprec(one - v));
  }
  // Written on each normal pass, not just while fading, so a strip that has restarted gets full
  // intensity on its next update.
  stf32(e + O::kEmitterIntensity, intensity);
  double dx = c.fprec_sub(p.b[0], p.a[0]), dy = c.fprec_sub(p.b[1], p.a[1]), dz = c.fprec_sub(p.b[2], p.a[2]);
  double len = helix_length(c, c.fprec(c.fprec(c.fprec(dx * dx) + c.fprec(dy * dy)) + c.fprec(dz * dz)));
  stf32(record + R::kAngle, ldf32(record + R::kAngle) + hk(guest_data::Float_310404));
  // Dividing by the segment's length makes the climb the same distance per call on a short or a
  // long path: a step of 0.1 on a length of 10 adds 0.01 to t.
  stf32(record + R::kT,
        static_cast<float>(c.fprec(t + c.fprec_div(hk(guest_data::Float_2F61A0), len))));
  // Written as "not greater", so a NaN t takes the ordinary path and does not restart the strip.
  if (!(ldf32(record + R::kT) > hk(guest_data::Float_2FE094))) {
    helix_set_points(c, site, 5, e, q, q2);
    c.ret(16);
    return;
  }
  // The old emitter goes before the new one is spawned, since both use the same scene and key and
  // the lookup below must not find the old one.
  helix_remove_emitter(c, site, 7, e);
  helix_spawn_emitter(c, site, 9, scene, key);
  stf32(record + R::kT, helix_nearest_fraction(c, site, 10, self, p));
  helix_new_angle_radius(c, site, 11, record);
  // The earlier e refers to the removed emitter and must not be used any more. If the lookup gives
  // 0, the restarted record is kept and the next update spawns the strip.
  e = helix_find_emitter(c, site, 13, scene, key);
  if (e != 0) {
    helix_point(c, site, 14, p, ldf32(record + R::kT), ldf32(record + R::kRadius), ldf32(record + R::kAngle), q);
    for (uint32_t i = 0; i < 4; ++i) q2[i] = q[i];
    q2[1] = q[1] + hk(guest_data::FloatHalf);
    helix_set_points(c, site, 15, e, q, q2);
  }
  c.ret(16);
}

// (scene, record, path asset, factor): one traveller's climb; at the far end it is marked and
// replaced and the record restarts at the point nearest to the column.
GUEST_FUNCTION(0xA7160, HelixColumn_UpdateTraveller) {
  uint32_t self = c.g_ecx;
  uint32_t scene = c.arg(0), record = c.arg(1), asset = c.arg(2);
  uint32_t object = helix_find_object(c, site, 1, ld32(record + R::kTag));
  if (object == 0) {
    // The spawn writes the new object's ID into the record, so the lookup after it has to read the
    // tag again.
    c.call_this(site(2), HelixColumn_SpawnTraveller, self, scene, record, ld32(record + R::kTag));
    object = helix_find_object(c, site, 3, ld32(record + R::kTag));
  }
  HelixPoints p;
  if (object == 0 || asset == 0 || !helix_points(asset, p)) {
    c.ret(16);
    return;
  }
  float m[4];
  // As with the strips, the position is worked out before t and angle advance, and is the one the
  // object is placed at below.
  helix_point(c, site, 4, p, ldf32(record + R::kT), ldf32(record + R::kRadius), ldf32(record + R::kAngle), m);
  double dx = c.fprec_sub(p.b[0], p.a[0]), dy = c.fprec_sub(p.b[1], p.a[1]), dz = c.fprec_sub(p.b[2], p.a[2]);
  // The squares are added z, y, x here but x, y, z for the strips. The orders may round
  // differently, so they should not be merged.
  double len = helix_length(c, c.fprec(c.fprec(c.fprec(dz * dz) + c.fprec(dy * dy)) + c.fprec(dx * dx)));
  stf32(record + R::kAngle, ldf32(record + R::kAngle) + hk(guest_data::Float_310404));
  stf32(record + R::kT,
        static_cast<float>(
            c.fprec(ldf32(record + R::kT) + c.fprec_div(hk(guest_data::Float_2F61A0), len))));
  // A traveller runs until t passes 1, which is point B itself, while a strip restarts at a limit
  // of its own.
  if (!(ldf32(record + R::kT) > hk(guest_data::FloatOne))) {
    helix_place(object, m);
    c.ret(16);
    return;
  }
  // The finished object must be marked before the spawn: the spawn overwrites the tag, and with it
  // the record's only link to the old object.
  st32(object + O::kObjectFlags, ld32(object + O::kObjectFlags) | 0x20);
  c.call_this(site(5), HelixColumn_SpawnTraveller, self, scene, record, ld32(record + R::kTag));
  object = helix_find_object(c, site, 6, ld32(record + R::kTag));
  // Without an object the record keeps its finished t; the next update looks the tag up again and
  // spawns if it is still missing.
  if (object != 0) {
    stf32(record + R::kT, helix_nearest_fraction(c, site, 7, self, p));
    helix_new_angle_radius(c, site, 8, record);
    helix_point(c, site, 10, p, ldf32(record + R::kT), ldf32(record + R::kRadius), ldf32(record + R::kAngle), m);
    helix_place(object, m);
  }
  c.ret(16);
}

// (character): AL = 1 when the character stands inside the column; the result block filled.
GUEST_FUNCTION(0xA7A00, HelixColumn_TestCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t character = c.arg(0);
  HelixPoints p;
  // Outside state 1 the path is not even looked up, and the test answers 0.
  uint32_t asset = ld32(self + H::kState) == 1 ? helix_path(c, site, 1, self) : 0;
  if (asset == 0 || !helix_points(asset, p)) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  double k0 = hk(guest_data::FloatZero);
  uint32_t cpos = ld32(character + RegisteredObject::kSceneObject) + O::kScenePosition;
  float pp[4];
  for (uint32_t i = 0; i < 4; ++i) pp[i] = ldf32(cpos + 4 * i);
  // D is a vector of the frame (four floats), read again after the calls below.
  float d[3] = {p.b[0] - p.a[0], p.b[1] - p.a[1], p.b[2] - p.a[2]};
  // D . (P - q), positive when the character is past the plane through q at right angles to the
  // path. With A = (0, 0, 0), B = (0, 10, 0) and P = (1, 4, 0) it gives 40 for A and -60 for B, so
  // P lies between the two ends.
  auto plane = [&](const float* q) {
    double s = c.fprec(c.fprec(d[2] * c.fprec(static_cast<double>(pp[2]) - q[2])) + c.fprec(d[1] * c.fprec(static_cast<double>(pp[1]) - q[1])));
    s = c.fprec(s + c.fprec(d[0] * c.fprec(static_cast<double>(pp[0]) - q[0])));
    return c.fprec(s + c.fprec(k0 * pp[3]));
  };
  double d1 = plane(p.a);
  double d2 = d1 < k0 || d1 != d1 ? 0.0 : plane(p.b);
  // The character must be at or past A's plane and not past B's: at y = 12 in the same example B's
  // value is 20 and the test fails. NaN counts as outside. No result field has been written yet,
  // so a failed test leaves the block as it was.
  if (d1 < k0 || d1 != d1 || d2 > k0 || d2 != d2) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  float q[4];
  {
    GuestLocal a(c, Vec4::kSize, 4), b(c, Vec4::kSize, 4), out(c, Vec4::kSize, 4);
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(a + 4 * i, p.a[i]);
      stf32(b + 4 * i, p.b[i]);
    }
    c.icall_cdecl(site(2), guest_addr::VectorRoutineC, out.addr(), a.addr(), b.addr(), cpos);
    for (uint32_t i = 0; i < 4; ++i) q[i] = ldf32(out + 4 * i);
  }
  auto sq = [&](double v) { return c.fprec_mul(v, v); };
  double e = c.fprec(c.fprec(sq(c.fprec(static_cast<double>(pp[1]) - q[1])) + sq(c.fprec(static_cast<double>(pp[2]) - q[2]))) +
                     sq(c.fprec(static_cast<double>(pp[0]) - q[0])));
  // Squared distances are compared, so the limit of 4 means 2 units from q. Exactly 2 is already
  // outside, and so is NaN.
  if (!(e < hk(guest_data::FloatFour))) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  // W = Q - P and U = Q - A stay on the x87 stack into their lengths and the angle.
  double w[3] = {c.fprec_sub(q[0], pp[0]), c.fprec_sub(q[1], pp[1]), c.fprec_sub(q[2], pp[2])};
  double dist = helix_length(c, c.fprec(c.fprec(sq(w[1]) + sq(w[2])) + sq(w[0])));
  st32(self + H::kStep, kStepBits);
  // The heading from the character to the axis, formed from x and z only, so a difference in
  // height has no effect on it.
  float a = static_cast<float>(x87_step::fpatan(c, w[0], w[2]));
  stf32(self + H::kAngle, a);
  stf32(self + H::kDistance, static_cast<float>(dist));
  float yaw = ldf32(ld32(character + RegisteredObject::kSceneObject) + O::kSceneYaw);
  // The heading to the axis plus a quarter turn, measured from the character's own yaw. WrapAngle
  // leaves its answer on the x87 stack, from which the next line pops it.
  float rel = static_cast<float>(c.fprec(c.fprec(static_cast<double>(hk(guest_data::FloatHalfPi)) + a) - yaw));
  c.icall_cdecl(site(3), guest_addr::WrapAngle, std::bit_cast<uint32_t>(rel));
  stf32(self + H::kRelativeAngle, static_cast<float>(c.fpop()));
  double u[3] = {c.fprec_sub(q[0], p.a[0]), c.fprec_sub(q[1], p.a[1]), c.fprec_sub(q[2], p.a[2])};
  double lq = helix_length(c, c.fprec(c.fprec(sq(u[0]) + sq(u[1])) + sq(u[2])));
  double ls = helix_length(c, c.fprec(c.fprec(sq(d[2]) + sq(d[1])) + sq(d[0])));
  // A fresh start for HelixColumn_MoveCharacter, which sets bit 1 once the character passes B and
  // bit 2 when the exit movement has settled.
  st32(self + H::kMotionState, 0);
  // The share of the path already covered: a Q that is 4 units from A on a path of length 10 gives
  // 0.4.
  stf32(self + H::kFraction, static_cast<float>(c.fprec_div(lq, ls)));
  c.set_al(1);
  c.ret(4);
}

GUEST_FUNCTION(0xA7610, HelixColumn_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t asset = helix_path(c, site, 1, self);
  HelixPoints p;
  if (asset != 0 && helix_points(asset, p)) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    // Gives a record a random t between the point nearest to the column and B, so the records
    // start spread along the path: t0 = 0.2 and a draw of 0.5 give 0.2 + 0.8 x 0.5 = 0.6. It does
    // not touch the tag.
    auto fill = [&](uint32_t record) {
      float t0 = helix_nearest_fraction(c, site, 2, self, p);
      double r1 = helix_random(c, site, 3);
      stf32(record + R::kT, static_cast<float>(c.fprec(t0 + c.fprec_mul(c.fprec(static_cast<double>(hk(guest_data::FloatOne)) - t0), r1))));
      helix_new_angle_radius(c, site, 4, record);
    };
    for (uint32_t i = 0; i < H::kEmitterCount; ++i) {
      uint32_t record = self + H::kEmitters + i * R::kSize;
      fill(record);
      // A strip's tag is its index, which serves as the emitter key and never changes here. A
      // traveller's tag is the serial ID of its current object, written by
      // HelixColumn_SpawnTraveller.
      st32(record + R::kTag, i);
      helix_spawn_emitter(c, site, 6, scene, i);
    }
    for (uint32_t i = 0; i < H::kTravellerCount; ++i) {
      uint32_t record = self + H::kTravellers + i * R::kSize;
      fill(record);
      c.call_this(site(7), HelixColumn_SpawnTraveller, self, scene, record, i);
    }
  }
  // Runs with or without a path; only the strips and travellers depend on one.
  c.vcall(site(8), self, O::kSlotSetUp);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0xA7830, HelixColumn_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The sound starts from the column's own position; only its y is replaced below, and only when
  // there is a path.
  GuestVec4{self + H::kSoundPoint}.copy_from(GuestVec4{scene + O::kScenePosition});
  uint32_t asset = helix_path(c, site, 1, self);
  HelixPoints p;
  if (asset != 0 && helix_points(asset, p)) {
    for (uint32_t i = 0; i < H::kEmitterCount; ++i)
      c.call_this(site(2), HelixColumn_UpdateEmitter, self, scene, self + H::kEmitters + i * R::kSize, asset, 0.5f);
    for (uint32_t i = 0; i < H::kTravellerCount; ++i)
      c.call_this(site(3), HelixColumn_UpdateTraveller, self, scene, self + H::kTravellers + i * R::kSize, asset, 0.5f);
    float cam = ldf32(ld32(ld32(guest_data::CameraOwnerPtr) + O::kCameraOwnerCamera) + O::kCameraY);
    // The sound follows the camera's height, held between A and B. With A.y = 0 and B.y = 10, a
    // camera at 4 gives 4, at 15 gives 10 and at -3 gives 0. The lower bound is applied last, so
    // it wins if A lies above B.
    float m = (p.b[1] > cam || p.b[1] != p.b[1] || cam != cam) ? cam : p.b[1];
    float y = (p.a[1] < m || p.a[1] != p.a[1] || m != m) ? m : p.a[1];
    stf32(self + H::kSoundPoint + Vec4::kY, y);
  }
  uint32_t list = self + H::kSoundList;
  c.icall_this(site(4), guest_addr::SoundList_IsAnyActive, list);
  // Started only when nothing on the list is active, so the sound is not stacked frame after
  // frame.
  if (c.al() == 0) c.icall_this(site(5), guest_addr::Sound_StartOnListAtPoint, list, kColumnSound, self + H::kSoundPoint);
  // Asked again because the start above may have produced no active sound; the moved point is sent
  // only when there is one to receive it.
  c.icall_this(site(6), guest_addr::SoundList_IsAnyActive, list);
  if (c.al() != 0) {
    GuestLocal zero(c, Vec4::kSize, 4);
    guest_fill32(zero.addr(), 0, 4);
    c.icall_this(site(7), guest_addr::SoundList_SendCmd30, list, self + H::kSoundPoint, zero.addr());
  }
  c.g_eax = 2;
  c.ret(0);
}

namespace {

// Six degrees in radians, about 0.10472, as exact single-precision bits; the negative one differs
// only in its sign bit.
constexpr uint32_t kSixDegreesBits = 0x3DD67750u;
constexpr uint32_t kMinusSixDegreesBits = 0xBDD67750u;
constexpr float kPullStep = 0.1f;

float hf(uint32_t bits) { return std::bit_cast<float>(bits); }

struct HelixVec {
  float v[4];
};

// len(v) over x, y, z: the zero bound when the sum is below it.
template <typename T>
double helix_len3(GuestContext& c, const T* v) {
  // The element type decides the precision of the input: float for stored vectors, double for
  // differences still on the x87 stack. A NaN sum fails the test and gives the zero bound.
  double s = c.fprec_add(c.fprec_add(c.fprec_mul(v[0], v[0]), c.fprec_mul(v[1], v[1])), c.fprec_mul(v[2], v[2]));
  double zero = hk(guest_data::FloatZero);
  return s >= zero ? x87_step::fsqrt(c, s) : zero;
}

// The guarded normalisation: scaled by K1 / L when the length passes the zero and the minimum.
HelixVec helix_unit(GuestContext& c, const float* v) {
  double zero = hk(guest_data::FloatZero);
  double s = c.fprec(c.fprec(c.fprec(static_cast<double>(v[0]) * v[0]) + c.fprec(static_cast<double>(v[1]) * v[1])) +
                     c.fprec(static_cast<double>(v[2]) * v[2]));
  // A vector too short to normalise comes back unscaled, with w zero, so a caller cannot count on
  // length 1. Otherwise (3, 0, 4) has length 5, k = 0.2 and becomes (0.6, 0, 0.8).
  HelixVec u{{v[0], v[1], v[2], static_cast<float>(zero)}};
  if (s >= zero) {
    double len = x87_step::fsqrt(c, s);
    if (len > hk(guest_data::NormaliseMinLength_2F03A0)) {
      double k = c.fprec_div(hk(guest_data::FloatOne), len);
      for (int i = 0; i < 3; ++i) u.v[i] = static_cast<float>(c.fprec(v[i] * k));
      u.v[3] = static_cast<float>(c.fprec(zero * k));
    }
  }
  return u;
}

// The same plane test as in HelixColumn_TestCharacter, but summed in the order x, y, z, w and
// starting from the first product.
double helix_dot4(GuestContext& c, const float* d, const float* p, const float* q) {
  double s = 0.0;
  for (int i = 0; i < 4; ++i) {
    double t = c.fprec(static_cast<double>(d[i]) * c.fprec(static_cast<double>(p[i]) - q[i]));
    s = i == 0 ? t : c.fprec(s + t);
  }
  return s;
}

}  // namespace

// (character, speed, flags): carries the character along the column for one frame; AL = 0 when
// the column has no path or the character stands before the plane through A.
GUEST_FUNCTION(0xA7E70, HelixColumn_MoveCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t character = c.arg(0);
  float speed = c.arg_f32(1);
  uint32_t flags = c.arg(2) & 0xFF;
  // Every exit goes through this, so AL is set and the three arguments, 12 bytes, are removed each
  // time.
  auto answer = [&](uint8_t v) {
    c.set_al(v);
    c.ret(12);
  };
  uint32_t asset = helix_path(c, site, 1, self);
  HelixPoints p;
  if (asset == 0 || !helix_points(asset, p)) return answer(0);
  float zero = hk(guest_data::FloatZero), one = hk(guest_data::FloatOne);
  uint32_t sc = ld32(character + RegisteredObject::kSceneObject);
  float pp[4];
  for (uint32_t i = 0; i < 4; ++i) pp[i] = ldf32(sc + O::kScenePosition + 4 * i);
  float d[4] = {p.b[0] - p.a[0], p.b[1] - p.a[1], p.b[2] - p.a[2], zero};
  float a4[4] = {p.a[0], p.a[1], p.a[2], 0.0f}, b4[4] = {p.b[0], p.b[1], p.b[2], 0.0f};
  double along_a = helix_dot4(c, d, pp, a4);
  // Written as a negated comparison so that a NaN position also answers 0.
  if (!(along_a >= zero)) return answer(0);
  // Passing B does not end the ride as it fails the character test; it starts the exit movement.
  // The state is assigned, not or-ed, so a bit 2 left by an earlier frame is dropped.
  if (helix_dot4(c, d, pp, b4) > zero) st32(self + H::kMotionState, 1);
  // Bits 1 and 2 together make 3: the exit has settled, and the call answers 1 without moving the
  // character.
  if (lds32(self + H::kMotionState) >= 3) return answer(1);
  float g[4];
  {
    GuestLocal la(c, Vec4::kSize, 4), lb(c, Vec4::kSize, 4), lp(c, Vec4::kSize, 4), out(c, Vec4::kSize, 4);
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(la + 4 * i, a4[i]);
      stf32(lb + 4 * i, b4[i]);
      stf32(lp + 4 * i, pp[i]);
    }
    c.icall_cdecl(site(2), guest_addr::VectorRoutineC, out.addr(), la.addr(), lb.addr(), lp.addr());
    for (uint32_t i = 0; i < 4; ++i) g[i] = ldf32(out + 4 * i);
  }
  // The step and the segment's length stay on the x87 stack until the fraction f is formed.
  double step = c.fprec(static_cast<double>(speed) * ldf32(guest_data::BaseOverFrameRate));
  // The climb of one frame is held between 0 and 1 unit, so a high speed or a long frame cannot
  // carry the character further.
  if (step > one) step = one;
  else if (step < zero) step = zero;
  float e[4];
  // From the character to the point on the axis: h is its heading, dist its length, and its unit
  // vector later gives the direction of the pull.
  for (int i = 0; i < 4; ++i) e[i] = g[i] - pp[i];
  float h = static_cast<float>(x87_step::fpatan(c, e[0], e[2]));
  float dist = static_cast<float>(helix_len3(c, e));
  // The distance from the axis that the character is drawn to. It is 1 on the column; the exit
  // branch replaces it with 0.25 + 0.5 x a random draw, so a draw of 0.5 gives 0.5.
  float r = 1.0f;
  double ld = helix_len3(c, d);
  // Scales D to the length of the step: a step of 0.5 on a path of length 10 gives f = 0.05, and D
  // x f is 0.5 long.
  float f = static_cast<float>(c.fprec(step / ld));
  // G - A' stays on the x87 stack into its length.
  double ga[3] = {c.fprec_sub(g[0], a4[0]), c.fprec_sub(g[1], a4[1]), c.fprec_sub(g[2], a4[2])};
  stf32(self + H::kFraction, static_cast<float>(c.fprec_div(helix_len3(c, ga), ld)));
  float a = hf(kSixDegreesBits);
  float yaw = ldf32(sc + O::kSceneYaw);
  float turn;
  {
    GuestLocal v(c, Vec4::kSize, 4);
    // Only the y of the character's vector is used, as a heading to compare with its yaw.
    c.call_this(site(3), Character_GetVector2180, character, v.addr());
    c.icall_cdecl(site(4), guest_addr::WrapAngle, std::bit_cast<uint32_t>(ldf32(v + Vec4::kY) - yaw));
    turn = static_cast<float>(c.fprec_add(c.fpop(), hk(guest_data::Float_315808)));
  }
  // A turn beyond either limit is replaced by six degrees of the same direction; between the
  // limits it stays as worked out.
  if (turn > hk(guest_data::Float_315804)) turn = hf(kSixDegreesBits);
  else if (turn < hk(guest_data::Float_315800)) turn = hf(kMinusSixDegreesBits);
  // The exit branch turns the character with regard to the path's third point, entry 2 of the
  // list.
  if (ld32(self + H::kMotionState) & 1) {
    c.icall_this(site(5), guest_addr::ListAsset_GetEntry, asset, 2u);
    uint32_t e3 = c.g_eax;
    // The differences, the exit heading, the deviation and its limit stay on the x87 stack.
    double ex = c.fprec(static_cast<double>(ldf32(e3 + Vec4::kX)) - p.b[0]);
    double ez = c.fprec(static_cast<double>(ldf32(e3 + Vec4::kZ)) - p.b[2]);
    double exit = c.fprec_add(x87_step::fpatan(c, ex, ez), hk(guest_data::FloatPi));
    c.icall_cdecl(site(6), guest_addr::WrapAngle, std::bit_cast<uint32_t>(static_cast<float>(c.fprec_sub(yaw, exit))));
    double dev = c.fpop();
    float kx = hk(guest_data::FloatTenth);
    // The turn may take at most a tenth of the remaining deviation, and none once that is below a
    // tenth: dev = 0.5 cuts a turn of 0.1047 to 0.05, and dev = 0.05 gives 0.
    if (dev > zero) {
      double lim = c.fprec_mul(dev, kx);
      if (turn > lim) turn = static_cast<float>(lim);
      if (dev < kx) turn = 0.0f;
    }
    // Two draws from the shared seed, the distance first and the angle step second; their order
    // has to stay.
    c.icall_this(site(7), guest_addr::Random_Float, guest_data::GameRandomSeed);
    r = static_cast<float>(c.fprec(static_cast<double>(hk(guest_data::FloatQuarter)) +
                                   c.fprec_mul(hk(guest_data::FloatHalf), c.fpop())));
    c.icall_this(site(8), guest_addr::Random_Float, guest_data::GameRandomSeed);
    a = static_cast<float>(c.fprec(static_cast<double>(hk(guest_data::Float_3157F8)) +
                                   c.fprec_mul(hk(guest_data::Float_3157FC), c.fpop())));
  }
  c.fpush(a);
  x87_op_fptan(c);
  // The x87 tangent instruction pushes 1.0 on top of its result, so the first pop throws that away
  // and the second one takes the tangent.
  c.fpop();
  double t = c.fpop();
  float s[4];
  for (int i = 0; i < 4; ++i) s[i] = static_cast<float>(c.fprec(static_cast<double>(d[i]) * f));
  float o[4];
  {
    GuestLocal out(c, Vec4::kSize, 4);
    // The vector (t, 0, 0) turned by the heading to the axis lies at right angles to it, so this
    // part of the movement carries the character around the column.
    c.icall_cdecl(site(9), guest_addr::RotateVectorAboutY, out.addr(), std::bit_cast<uint32_t>(static_cast<float>(t)), 0u, 0u, 0u,
                  std::bit_cast<uint32_t>(h));
    for (uint32_t i = 0; i < 4; ++i) o[i] = ldf32(out + 4 * i);
  }
  HelixVec q = helix_unit(c, e);
  double ediff = c.fprec(static_cast<double>(dist) - r);
  // The pull towards the axis is at most 0.1 per frame: dist = 1.5 with r = 1 gives 0.1, and 1.05
  // gives 0.05. When the character is too close, ediff is negative and pushes outwards without
  // this limit.
  double m = (hk(guest_data::FloatTenth) <= ediff) ? static_cast<double>(kPullStep) : ediff;
  // A straight sideways step t at distance 1 ends at sqrt(1 + t x t), slightly further out; the
  // extra t x t towards the axis counters that drift.
  double t2 = c.fprec_mul(t, t);
  float mv[4];
  for (int i = 0; i < 4; ++i)
    mv[i] = static_cast<float>(c.fprec(c.fprec(c.fprec(static_cast<double>(q.v[i]) * m) + c.fprec(q.v[i] * t2)) +
                                       c.fprec(static_cast<double>(s[i]) + o[i])));
  float n[4];
  {
    GuestLocal x(c, Vec4::kSize, 4);
    c.icall_this(site(10), guest_addr::Character_GetOffsetPosition, character, x.addr());
    for (uint32_t i = 0; i < 4; ++i) n[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(x + 4 * i)) * hk(guest_data::Float_2F3018)));
  }
  float new_yaw = yaw - turn;
  float vmax = hk(guest_data::Float_2FABC0);
  // Limits the character's own movement to vmax while keeping its direction.
  if (helix_len3(c, n) > vmax) {
    HelixVec u = helix_unit(c, n);
    for (int i = 0; i < 4; ++i) n[i] = static_cast<float>(c.fprec(static_cast<double>(u.v[i]) * vmax));
  }
  {
    GuestLocal motion(c, Vec4::kSize, 4);
    for (uint32_t i = 0; i < 4; ++i) {
      // The whole helix part, climb included, grows with the distance from the axis, while the
      // character's own movement n is added unscaled.
      double helix = c.fprec(c.fprec(static_cast<double>(mv[i]) * hk(guest_data::Float_2F0AA4)) * dist);
      stf32(motion + 4 * i, static_cast<float>(c.fprec(n[i] + helix)));
    }
    // With an angle step at or below the threshold no motion is handed over, but the yaw and state
    // below are still updated.
    if (a > hk(guest_data::Float_2F7768)) c.icall_this(site(11), guest_addr::Character_FrameStepC6F10, character, motion.addr());
  }
  // Bit 0 of the flags keeps the character's yaw as it is; the movement above is not affected by
  // it.
  if ((flags & 1) == 0) {
    stf32(sc + O::kSceneYaw, new_yaw);
    st8(sc + O::kSceneTransformValid, 0);
  }
  float ks = hk(guest_data::Float_2F7768);
  // Once angle step and turn are both at or below the threshold, bit 2 is added. Together with bit
  // 1 this gives 3, at which later calls stop moving a character that is not past B.
  if (a <= ks && turn <= ks) st32(self + H::kMotionState, ld32(self + H::kMotionState) | 2);
  answer(1);
}

// ST0 = the heading of the path from its second point to its third (the zero without a path).
GUEST_FUNCTION(0xA8BA0, HelixColumn_GetExitHeading) {
  uint32_t self = c.g_ecx;
  uint32_t asset = helix_path(c, site, 1, self);
  // A missing asset and an asset without a point list are treated alike. Both ways out push
  // exactly one value, which the caller has to pop.
  uint32_t offset = asset != 0 ? ld32(asset + H::kAssetPointList) : 0;
  if (offset == 0) {
    c.fpush(hk(guest_data::FloatZero));
    c.ret(0);
    return;
  }
  uint32_t list = asset + H::kAssetPointList + offset;
  // Uses the second and third points, so the list must hold at least three. This is the direction
  // HelixColumn_MoveCharacter works out in its exit branch, there with half a turn added.
  double dx = c.fprec(static_cast<double>(ldf32(list + 2 * H::kPointSize + Vec4::kX)) - ldf32(list + H::kPointSize + Vec4::kX));
  double dz = c.fprec(static_cast<double>(ldf32(list + 2 * H::kPointSize + Vec4::kZ)) - ldf32(list + H::kPointSize + Vec4::kZ));
  c.fpush(x87_step::fpatan(c, dx, dz));
  c.ret(0);
}
