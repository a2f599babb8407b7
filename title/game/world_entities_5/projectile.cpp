// EntityE13, the projectile the thrower throws: construction, set-up (model, placement at the
// throw point, aim, motion record), the per-frame flight and burst steps and the hit report.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kProjModelType = 0x04000067;
constexpr uint32_t kProjThrowPoint = 0x1000002E;
constexpr uint32_t kProjRotationMode = 4;
constexpr uint8_t kProjModelByte = 19;
constexpr uint32_t kProjModelMode = 2;
// A vtable index called on the projectile itself at the end of EntityE13_Burst.
constexpr uint32_t kProjSlotBurstDone = 121;
constexpr uint32_t kProjBurstClass = 0x01000040;
constexpr uint32_t kProjBurstType = 0x04000068;
constexpr uint32_t kProjBurstSpawn = 0x040000D9;
constexpr float kProjBurstTime = 0.4f;
constexpr float kProjSphereWord = 0.2f;
constexpr float kProjMotionFactor = 3.0f;
constexpr uint32_t kProjGone = 0xFFFFFFFFu;
constexpr uint32_t kProjMotionSlotStart = 1;

namespace ProjScene {
inline constexpr uint32_t kPitch = 216;
inline constexpr uint32_t kRoll = 224;
inline constexpr uint32_t kRotationMode = 128;   // byte
inline constexpr uint32_t kLink = 328;           // MotionRecord
}  // namespace ProjScene

namespace ProjModel {
inline constexpr uint32_t kByte124 = 124;
}  // namespace ProjModel

namespace ProjMotion {
inline constexpr uint32_t kAnchor = 76;          // Vec4
inline constexpr uint32_t kVertical = 124;       // f32
inline constexpr uint32_t kFactor = 128;         // f32
inline constexpr uint32_t kOffset = 208;         // Vec4
inline constexpr uint32_t kTravel = 228;         // f32
}  // namespace ProjMotion

namespace ProjSettings {
// A nonzero byte suppresses the hit report of the burst phase in EntityE13_Update.
// EntityE13_BurstAndReportHit does not consult it.
inline constexpr uint32_t kNoHits = 308;         // byte
}  // namespace ProjSettings

namespace ProjSphere {
inline constexpr uint32_t kCentre = 0;           // Vec4
inline constexpr uint32_t kRadius = 16;
inline constexpr uint32_t kWord20 = 20;
inline constexpr uint32_t kSize = 24;
}  // namespace ProjSphere

namespace ProjHit {
inline constexpr uint32_t kMask = 56;
inline constexpr uint32_t kFlags = 68;
inline constexpr uint32_t kSize = 76;
}  // namespace ProjHit

uint32_t proj_scene(uint32_t self) { return ld32(self + EntityFamilyE::kSceneObject); }

// The clamped arcsine: below -1 the lower constant, above 1 the upper, else Crt_asin.
double proj_clamped_asin(GuestContext& c, uint32_t ret, double x) {
  if (x < ldf32(guest_data::FloatMinusOne)) return ldf32(guest_data::FloatMinusHalfPi);
  // Written as a negated comparison so that NaN goes to Crt_asin as well. Rounding can leave a
  // normalised component a hair above 1, and the clamp then supplies the constant instead of
  // calling the arcsine out of its domain.
  if (!(x > ldf32(guest_data::FloatOne))) {
    c.fpush(x);
    c.icall(ret, guest_addr::Crt_asin);
    return c.fpop();
  }
  return ldf32(guest_data::FloatHalfPi);
}

// Builds the twelve-word argument list shared by both spawn calls of the burst: two leading words,
// four of position, four of default orientation, then 0.0 and 1.0. The position is read from guest
// memory at the time of the call.
void proj_spawn_args(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t a, uint32_t b, uint32_t pos) {
  uint32_t o = guest_data::DefaultOrientation;
  c.icall_cdecl(ret, fn, a, b, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW),
                ld32(o + Vec4::kX), ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0.0f, 1.0f);
}

}  // namespace

// Both timers take a single reading of the clock, so they start from the same moment. State 0 is
// flight and state 1 the burst, as EntityE13_Update reads them.
GUEST_FUNCTION(0x185CE0, EntityE13_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::EntityE13_vtable);
  st32(self + EntityE13::kTimer, 0);
  st32(self + EntityE13::kBurstTimer, 0);
  uint32_t clock = ld32(guest_data::GameClock);
  st32(self + EntityE13::kTimer + CountdownTimer::kLastClock, clock);
  st32(self + EntityE13::kBurstTimer + CountdownTimer::kLastClock, clock);
  st32(self + EntityE13::kTimer, 0);
  st32(self + EntityE13::kBurstTimer, 0);
  st32(self + EntityE13::kAge, 0);
  st32(self + EntityE13::kState, 0);
  st32(self + EntityE13::kWord1092, 0);
  c.g_eax = self;
  c.ret(0);
}

// (The title keeps an exception-unwind frame around the construction; no document gives its
// handler, so none is linked here.)
GUEST_FUNCTION(0x185EB0, EntityE13_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, EntityE13::kSize, 0u);
  uint32_t block = c.g_eax;
  // A null block is returned as it is, without construction.
  if (block != 0) c.call_this(site(2), EntityE13_Construct, block);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x185F10, EntityE13_CreateStub) { EntityE13_Create(); }

// Takes the creator and a pointer to the target point, and answers 2, or kProjGone when something
// it needs is absent. The steps depend on each other: the scene is moved to the throw point first,
// the aim is then measured from there, and the motion record receives that direction and start
// position last.
GUEST_FUNCTION(0x185460, EntityE13_SetUp) {
  uint32_t self = c.g_ecx;
  uint32_t creator = c.arg(0);
  uint32_t target = c.arg(1);
  GuestLocal p(c, Vec4::kSize);
  GuestLocal b(c, AttachmentPointRecord::kSize);
  GuestLocal n(c, Vec4::kSize);
  // Common exit: releases the guest locals in reverse order of construction before the return,
  // which pops the two arguments. Any new exit should go through it.
  auto done = [&](uint32_t v) {
    n.release();
    b.release();
    p.release();
    c.g_eax = v;
    c.ret(8);
  };
  uint32_t scene = proj_scene(self);
  guest_copy(p.addr(), scene + SceneObjectApi::kPosition, Vec4::kSize);
  if (creator == 0 || proj_scene(creator) == 0 || scene == 0) return done(kProjGone);
  uint32_t cscene = proj_scene(creator);
  // Changes the target's height in the caller's own memory, so the caller sees the shifted point
  // afterwards, even when a later step fails.
  stf32(target + Vec4::kY,
        static_cast<float>(c.fprec(static_cast<double>(ldf32(target + Vec4::kY)) + ldf32(guest_data::Float_2F1A44))));
  uint32_t attachment = object_interface_model_item_of_scene(cscene);
  if (attachment == 0) return done(kProjGone);
  c.icall_cdecl(site(1), guest_addr::CreateItemForTypedRecord, ld32(attachment + SpawnModelItem::kPackage),
                kProjModelType);
  uint32_t model = c.g_eax;
  if (model == 0) return done(kProjGone);
  c.icall_this(site(2), guest_addr::ModelItem_SetMode, model, kProjModelMode);
  st8(model + ProjModel::kByte124, kProjModelByte);
  // If the creator's model has no such point, the projectile stays where its scene object already
  // is and is aimed from there.
  if (we5_query_point(c, site(3), cscene, kProjThrowPoint, b.addr(), AttachmentQuery::kFlagsPlain)) {
    guest_copy(p.addr(), b.addr(), Vec4::kSize);
    c.icall_this(site(4), guest_addr::SceneObject_SetPosition, scene, p.addr());
  }
  c.icall_this(site(5), guest_addr::SceneObject_Attach, scene, model);
  // The creator function is fetched through a global pointer and takes no arguments; its result is
  // the motion record used below. By now the model is already attached, also when this answers
  // null.
  c.icall(site(6), ld32(guest_data::ReturningProjectile_MotionCreator));
  uint32_t record = c.g_eax;
  if (record == 0) return done(kProjGone);
  uint32_t pos = scene + SceneObjectApi::kPosition;
  double d[3];
  // Direction from the projectile to the target, read after the possible move to the throw point.
  for (uint32_t k = 0; k < 3; ++k) d[k] = c.fprec(static_cast<double>(ldf32(target + 4 * k)) - ldf32(pos + 4 * k));
  double fourth = ldf32(guest_data::FloatZero);
  // The sum is grouped as x2 + (y2 + z2) and c.fprec is applied to every step; regrouping it can
  // change the last bits of the result.
  double s = c.fprec(c.fprec(d[0] * d[0]) + c.fprec(c.fprec(d[1] * d[1]) + c.fprec(d[2] * d[2])));
  if (!(s < ldf32(guest_data::FloatZero) || std::isnan(s))) {
    double len = c.fprec_sqrt(s);
    // Vectors at or below the minimum length keep their raw components, which avoids dividing by
    // nearly zero. A difference of (3, 0, 4) has s = 25 and len = 5, giving (0.6, 0, 0.8).
    if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
      double k = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
      for (double& v : d) v = c.fprec_mul(v, k);
      fourth = c.fprec(fourth * k);
    }
  }
  for (uint32_t k = 0; k < 3; ++k) stf32(n + 4 * k, static_cast<float>(d[k]));
  stf32(n + Vec4::kW, static_cast<float>(fourth));
  st8(scene + ProjScene::kRotationMode, kProjRotationMode);
  // fpatan divides the value pushed first by the one pushed second, so the order matters: this is
  // atan2(x, z), to which pi is added. For (0.6, 0, 0.8) that is 0.644 + 3.142 = 3.785.
  c.fpush(static_cast<double>(ldf32(n + Vec4::kX)));
  c.fpush(static_cast<double>(ldf32(n + Vec4::kZ)));
  x87_op_fpatan(c);
  stf32(scene + SceneObjectApi::kYaw,
        static_cast<float>(c.fprec_add(static_cast<double>(ldf32(guest_data::FloatPi)), c.fpop())));
  // Cleared along with every angle written in this code; a new write to yaw, pitch or roll needs
  // the same.
  st8(scene + SceneObjectApi::kWorldValid, 0);
  // The pitch is the arcsine of the direction's height: 0 for a level throw, half pi for one
  // straight up.
  stf32(scene + ProjScene::kPitch, static_cast<float>(proj_clamped_asin(c, site(7), ldf32(n + Vec4::kY))));
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.icall_this(site(8), guest_addr::SceneObject_SetLink328, scene, record);
  c.vcall(site(9), record, kProjMotionSlotStart);
  c.icall_this(site(10), guest_addr::MotionRecord_SetVolumeFromAttachment, record, 1.0f);
  c.icall_this(site(11), guest_addr::MotionRecord_SetFromVector, record, n.addr());
  // This start position is the anchor from which EntityE13_Update later measures the flight
  // direction.
  c.icall_this(site(12), guest_addr::Record_SetVector76, record, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
               ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
  stf32(record + ProjMotion::kFactor, kProjMotionFactor);
  c.icall_this(site(13), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  done(2);
}

// Spawns the burst object, then, if there is a model item, starts the burst timer, fixes the burst
// centre and spawns a second object. The slot call at the end happens in both cases. The function
// itself does not write kState.
GUEST_FUNCTION(0x184ED0, EntityE13_Burst) {
  uint32_t self = c.g_ecx;
  uint32_t scene = proj_scene(self);
  uint32_t pos = scene + SceneObjectApi::kPosition;
  proj_spawn_args(c, site(1), guest_addr::CreateTypedObject, kProjBurstClass, kProjBurstType, pos);
  uint32_t item = object_interface_model_item_of_scene(scene);
  if (item != 0) {
    stf32(self + EntityE13::kBurstTimer + CountdownTimer::kRemaining, kProjBurstTime);
    st32(self + EntityE13::kBurstTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    // Stored first as the value for a projectile without a motion record; with one, the loop below
    // replaces it.
    guest_copy(self + EntityE13::kBurstCentre, pos, Vec4::kSize);
    uint32_t record = ld32(scene + ProjScene::kLink);
    if (record != 0) {
      // Steps back by the record's offset in all four components: x = 10 with an offset of 0.5
      // gives 9.5. The touch test of the burst phase uses this fixed centre, not the scene's
      // current position.
      for (uint32_t k = 0; k < 4; ++k)
        stf32(self + EntityE13::kBurstCentre + 4 * k,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + 4 * k)) -
                                         ldf32(record + ProjMotion::kOffset + 4 * k))));
    }
    proj_spawn_args(c, site(2), guest_addr::SpawnAtPosition, ld32(item + SpawnModelItem::kPackage), kProjBurstSpawn,
                    pos);
  }
  c.vcall(site(3), self, kProjSlotBurstDone);
  c.g_eax = 2;
  c.ret(0);
}

// Bursts first, so the burst state is in place before the hit report goes out, and passes on the
// caller's hit record. It answers 0, where EntityE13_Burst answers 2.
GUEST_FUNCTION(0x185B80, EntityE13_BurstAndReportHit) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), EntityE13_Burst, self);
  we5_report_hit(c, site(2), self, c.arg(0), 1u);
  c.g_eax = 0;
  c.ret(4);
}

// In state 0 it steers the model along its flight and decides when to burst; in state 1 it runs
// the burst timer and tests the character against the burst volume; other states just answer 2. A
// missing motion record answers kProjGone whatever the state.
GUEST_FUNCTION(0x1857C0, EntityE13_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = proj_scene(self);
  uint32_t record = ld32(scene + ProjScene::kLink);
  auto answer = [&](uint32_t v) {
    c.g_eax = v;
    c.ret(0);
  };
  if (record == 0) return answer(kProjGone);
  uint32_t state = ld32(self + EntityE13::kState);
  if (state == 0) {
    // Travel above this small threshold ends the flight at once, before age or angles are updated.
    if (ldf32(record + ProjMotion::kTravel) > ldf32(guest_data::FloatTenThousandth)) {
      c.call_this(site(1), EntityE13_Burst, self);
      return answer(c.g_eax);
    }
    // The age grows by a fixed step per update, so it follows the number of calls and not the game
    // clock. The same constant also enters the burst radius below, so changing it affects both.
    float age = static_cast<float>(
        c.fprec(static_cast<double>(ldf32(self + EntityE13::kAge)) + ldf32(guest_data::Float_2F7758)));
    stf32(self + EntityE13::kAge, age);
    if (age > ldf32(guest_data::FloatHundred)) {
      c.call_this(site(1), EntityE13_Burst, self);
      return answer(2);
    }
    stf32(scene + ProjScene::kRoll, static_cast<float>(c.fprec(static_cast<double>(ldf32(scene + ProjScene::kRoll)) +
                                                                 ldf32(guest_data::Float_315CBC))));
    st8(scene + SceneObjectApi::kWorldValid, 0);
    uint32_t pos = scene + SceneObjectApi::kPosition;
    uint32_t anchor = record + ProjMotion::kAnchor;
    // Reads position and anchor anew on each call. The result is the offset from the start point,
    // which serves as the flight direction.
    auto diff = [&](uint32_t k) { return c.fprec_sub(ldf32(pos + 4 * k), ldf32(anchor + 4 * k)); };
    double dx = diff(0), dy = diff(1), dz = diff(2);
    double y = dy;
    double s = c.fprec(c.fprec(dx * dx) + c.fprec(c.fprec(dz * dz) + c.fprec(dy * dy)));
    if (!(s < ldf32(guest_data::FloatZero) || std::isnan(s))) {
      double len = c.fprec_sqrt(s);
      // An offset at or below the minimum length leaves y as the raw height difference. An offset
      // of (3, 4, 0) has length 5, so y = 0.8 and the pitch is 0.927.
      if (len > ldf32(guest_data::NormaliseMinLength_2F03A0))
        y = c.fprec(dy * c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len));
    }
    stf32(scene + ProjScene::kPitch, static_cast<float>(proj_clamped_asin(c, site(2), y)));
    st8(scene + SceneObjectApi::kWorldValid, 0);
    if (age > ldf32(self + EntityE13::kAgeLimit)) {
      double v = ldf32(record + ProjMotion::kVertical);
      // Moves the vertical value a fixed fraction of the way to its goal on each update, so the
      // steps shrink as it gets near. With a fraction of 0.1, a value of 2 and a goal of -8, the
      // next value is 1.
      double eased = c.fprec(v + c.fprec(static_cast<double>(ldf32(guest_data::Float_2F3888)) *
                                         c.fprec(static_cast<double>(ldf32(guest_data::Float_30C754)) - v)));
      stf32(record + ProjMotion::kVertical, static_cast<float>(eased));
      dx = diff(0);
      dy = diff(1);
      dz = diff(2);
      double hs = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
      // A negative or NaN sum is passed on as it is, so the root is not taken of it.
      double h = (hs < ldf32(guest_data::FloatZero) || std::isnan(hs)) ? hs : c.fprec_sqrt(hs);
      st8(scene + SceneObjectApi::kWorldValid, 0);
      // Replaces the pitch computed above with atan2(height, horizontal distance). For (3, 4, 0)
      // that is atan2(4, 3) = 0.927, the same angle, but this form needs no normalising and so
      // also holds for very short offsets.
      c.fpush(dy);
      c.fpush(h);
      x87_op_fpatan(c);
      stf32(scene + ProjScene::kPitch, static_cast<float>(c.fpop()));
    }
    return answer(2);
  }
  if (state != 1) return answer(2);
  uint32_t timer = self + EntityE13::kBurstTimer;
  // The first answer of 0 ends the projectile with kProjGone, while a 0 from the second call
  // merely skips the touch test for this update. The two checks are therefore not interchangeable.
  c.icall_this(site(3), guest_addr::CountdownTimer_TickRunning, timer);
  if (c.al() == 0) return answer(kProjGone);
  c.icall_this(site(4), guest_addr::CountdownTimer_TickRunning, timer);
  if (c.al() == 0) return answer(2);
  c.icall_this(site(5), guest_addr::CountdownTimer_UpdateB, timer);
  // The timer call leaves its float result on the x87 stack, and it has to be popped exactly once.
  double r = c.fpop();
  double k = ldf32(guest_data::Float_2FD954);
  // Equals 1 + k * k * (constant - r), so a smaller r gives a larger radius. With k = 2 and a
  // difference of 0.3 the result is 1 + 4 * 0.3 = 2.2.
  double radius = c.fprec(
      static_cast<double>(ldf32(guest_data::FloatOne)) +
      c.fprec(k *
              c.fprec(k * c.fprec_sub(static_cast<double>(ldf32(guest_data::Float_2F7758)), r))));
  GuestLocal sphere(c, ProjSphere::kSize);
  GuestLocal hit(c, ProjHit::kSize);
  guest_copy(sphere + ProjSphere::kCentre, self + EntityE13::kBurstCentre, Vec4::kSize);
  stf32(sphere + ProjSphere::kRadius, static_cast<float>(radius));
  stf32(sphere + ProjSphere::kWord20, kProjSphereWord);
  // The mask and flags are preset because the touch test receives this record, and the same record
  // is then passed on with the hit report.
  st32(hit + ProjHit::kMask, 0xFFFFFFFFu);
  st32(hit + ProjHit::kFlags, 0);
  c.icall_cdecl(site(6), guest_addr::ActiveCharacter_TouchesCylinder, sphere.addr(), hit.addr());
  bool touched = c.al() != 0;
  // The settings block is read only after a touch. The report is sent anew on each burst update
  // that finds the character touching.
  if (touched && ld8(ld32(guest_data::SettingsBlockPointer) + ProjSettings::kNoHits) == 0)
    we5_report_hit(c, site(7), self, hit.addr(), 1u);
  // Released in reverse order before the return. The earlier exits come before these locals exist
  // and so need no release.
  hit.release();
  sphere.release();
  answer(2);
}
