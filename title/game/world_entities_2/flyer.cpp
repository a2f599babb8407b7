// Entity326540, the flyer: its set-up from the creator that made it (model, start point, motion
// record, group, path and effect emitter) and its seven-point looping flight path.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

// Entity326540's fields.
namespace FlyerLayout {
// Two words, the remaining time at 1020 and the last clock at 1024, so kWord1028 starts right
// behind the timer.
inline constexpr uint32_t kCountdown = 1020;   // CountdownTimer
inline constexpr uint32_t kWord1028 = 1028;    // f32
inline constexpr uint32_t kTarget = 1036;      // Vec4
inline constexpr uint32_t kAngleA = 1052;
inline constexpr uint32_t kAngleB = 1056;
inline constexpr uint32_t kAngleC = 1060;
inline constexpr uint32_t kPath = 1084;
}  // namespace FlyerLayout

// The PathRecordD the flyer owns: its point table of 20-byte entries.
namespace FlyerPath {
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kTable = 4;
// The point's four floats fill the first 16 bytes; BuildPath leaves the last word of an entry
// alone.
inline constexpr uint32_t kEntrySize = 20;
inline constexpr uint32_t kPoints = 7;
}  // namespace FlyerPath

namespace FL = FlyerLayout;

constexpr uint32_t kFlyerItemId = 0x020000B8u;
constexpr uint32_t kFlyerPoint = 0x10000029u;
constexpr uint32_t kFlyerRecordSize = 48;
constexpr uint8_t kFlyerRotationMode = 5;
constexpr uint32_t kMotionWord128 = 128;
constexpr uint32_t kMotionSlotStart = 1;
constexpr uint32_t kFlyerEmitterKey = 0x0100006Cu;
constexpr uint32_t kFlyerEmitterId = 0x19000005u;
constexpr uint32_t kFlyerEmitterCount = 20;
constexpr uint32_t kAngleBBits = 0xBD23D70Au;  // -0.04

float flyer_f(double v) { return static_cast<float>(v); }

}  // namespace

// (start S, target T): a looping path out along one side of the line to T and back along the
// other, dropping in height, to a point beside S. EAX = the record at +1084, or 0.
GUEST_FUNCTION(0x16A750, Entity326540_BuildPath) {
  uint32_t self = c.g_ecx;
  uint32_t sp = c.arg(0);
  uint32_t tp = c.arg(1);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, FlyerPath::kSize, 0u);
  uint32_t r = c.g_eax;
  if (r != 0) {
    c.icall_this(site(2), guest_addr::PathRecordD_Construct, r);
    // Construct's answer, not the allocated address, is the record used from here on.
    r = c.g_eax;
  }
  // Stored before the null test, so a failed allocation also replaces an earlier pointer with 0.
  st32(self + FL::kPath, r);
  if (r == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_this(site(3), guest_addr::PathRecordD_Init, r, FlyerPath::kPoints, 0u);
  // When Init fails, the record stays at +1084 and is returned, but its table is neither read nor
  // filled. A non-zero EAX alone therefore does not prove that points exist.
  if (c.al() == 0) {
    c.g_eax = r;
    c.ret(8);
    return;
  }
  // Rounds an intermediate to the precision chosen by the guest FPU control word. Folding two
  // steps into one can change the last bits of a stored point.
  auto fp = [&](double v) { return c.fprec(v); };
  float s[4], t[4], d[4], n[4], p[4], h[4], a[4], a2[4];
  for (int i = 0; i < 4; ++i) {
    s[i] = ldf32(sp + 4 * i);
    t[i] = ldf32(tp + 4 * i);
    d[i] = flyer_f(fp(static_cast<double>(t[i]) - s[i]));
  }
  // The raw difference serves as the direction until the length is known to exceed the minimum.
  // With start and target equal it stays zero, so nothing is divided by zero and the side offsets
  // vanish.
  n[0] = d[0];
  n[1] = d[1];
  n[2] = d[2];
  n[3] = 0.0f;
  double zero = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);
  double k2 = ldf32(guest_data::FloatOneAndHalf);
  double len2 = fp(fp(fp(static_cast<double>(d[0]) * d[0]) + fp(static_cast<double>(d[1]) * d[1])) +
                   fp(static_cast<double>(d[2]) * d[2]));
  // The distance, the direction and the points are stored as floats; the side factor, the
  // fraction of the distance and the sideways scales stay on the x87 stack.
  float len;
  double k;
  if (len2 < zero) {
    len = 0.0f;
    k = k2;
  } else {
    len = flyer_f(x87_step::fsqrt(c, len2));
    if (len > ldf32(guest_data::NormaliseMinLength)) {
      double inv = fp(one / len);
      for (int i = 0; i < 3; ++i) n[i] = flyer_f(fp(static_cast<double>(d[i]) * inv));
      n[3] = flyer_f(fp(zero * inv));
    }
    // With the constants 5, 20 and 1.5, a short line has a fixed factor and its loop narrows with
    // the distance. From 5 units on the factor is 10 / len, which cancels the length in the scales
    // below: 10 units give 1, 20 units give 0.5, and half the length times the factor is 5 both
    // times.
    if (len < ldf32(guest_data::FloatFive)) {
      k = k2;
    } else {
      k = fp(static_cast<double>(ldf32(guest_data::FloatTwenty)) / fp(static_cast<double>(len) + len));
    }
  }
  // Cross product of the up axis (0, 1, 0) with the direction, which comes to (nz, 0, -nx). It is
  // level whatever the slope: (1, 0, 0) gives (0, 0, -1), and a vertical line gives zero, hence no
  // sideways offset.
  p[0] = flyer_f(fp(static_cast<double>(n[2]) - fp(zero * n[1])));
  p[1] = flyer_f(fp(fp(zero * n[0]) - fp(zero * n[2])));
  p[2] = flyer_f(fp(fp(zero * n[1]) - n[0]));
  p[3] = 0.0f;
  double l = fp(static_cast<double>(ldf32(guest_data::PortalFadeScale)) * len);
  double c4 = ldf32(guest_data::Float_2FD954);
  // With both constants at 0.5, a lies halfway to the target and a2 a quarter of the way: 5 and
  // 2.5 along a line of 10 units.
  for (int i = 0; i < 4; ++i) {
    h[i] = flyer_f(fp(l * n[i]));
    a[i] = flyer_f(fp(static_cast<double>(s[i]) + h[i]));
    a2[i] = flyer_f(fp(static_cast<double>(s[i]) + fp(c4 * h[i])));
  }
  double k5 = ldf32(guest_data::FloatHalf);
  // For 10 units l is 5 and the factor 1, so s1 to s4 are 1.25, 7.5, 2.5 and 5. The way out uses
  // the small s1 and s3, the way back the wider s4 and s2.
  double s1 = fp(l * fp(static_cast<double>(ldf32(guest_data::FloatQuarter)) * k));
  double s2 = fp(l * fp(k2 * k));
  double s3 = fp(l * fp(k5 * k));
  double s4 = fp(l * k);
  double k6 = ldf32(guest_data::Float_2F61A0);
  uint32_t table = ld32(r + FlyerPath::kTable);
  auto entry = [&](uint32_t i, float x, float y, float z, float w) {
    uint32_t e = table + i * FlyerPath::kEntrySize;
    stf32(e + Vec4::kX, x);
    stf32(e + Vec4::kY, y);
    stf32(e + Vec4::kZ, z);
    stf32(e + Vec4::kW, w);
  };
  auto along = [&](const float* base, double scale, int i, bool minus) {
    double off = fp(scale * p[i]);
    return flyer_f(minus ? fp(static_cast<double>(base[i]) - off) : fp(static_cast<double>(base[i]) + off));
  };
  entry(0, s[0], s[1], s[2], s[3]);
  entry(1, along(a, s1, 0, false), along(a, s1, 1, false), along(a, s1, 2, false), along(a, s1, 3, false));
  entry(2, along(a2, s3, 0, false), along(a2, s3, 1, false), along(a2, s3, 2, false), along(a2, s3, 3, false));
  entry(3, t[0], t[1], t[2], t[3]);
  // The sideways result is rounded to float before the drop is subtracted and rounded again;
  // merging the two subtractions could change the last bit.
  entry(4, along(a2, s4, 0, true), flyer_f(fp(static_cast<double>(along(a2, s4, 1, true)) - k6)), along(a2, s4, 2, true),
        0.0f);
  entry(5, along(a, s2, 0, true), flyer_f(fp(static_cast<double>(along(a, s2, 1, true)) - k5)), along(a, s2, 2, true),
        0.0f);
  // A fixed offset of (1, -1.5, 1) from the start, independent of the distance, so the last point
  // differs from the first even when start and target coincide.
  entry(6, flyer_f(fp(static_cast<double>(s[0]) + one)), flyer_f(fp(static_cast<double>(s[1]) - k2)),
        flyer_f(fp(static_cast<double>(s[2]) + one)), 0.0f);
  c.icall_this(site(4), guest_addr::PathRecordD_MeasureLengths, r);
  c.g_eax = r;
  c.ret(8);
}

// (creator, target point by value): EAX = 2, or -1 without creator, scene object or model item.
GUEST_FUNCTION(0x16B7C0, Entity326540_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t creator = c.arg(0);
  // The target is passed by value, so its address among the arguments serves as a Vec4 pointer
  // here and for BuildPath. Its 16 bytes and the creator pointer make up the 20 popped on return.
  uint32_t t = c.arg_addr(1);
  auto fail = [&] {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(20);
  };
  if (creator == 0) return fail();
  // A null creator leaves the old target in place; the failures further down leave the new one.
  guest_copy(self + FL::kTarget, t, Vec4::kSize);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return fail();
  uint32_t creator_scene = ld32(creator + RegisteredObject::kSceneObject);
  // A creator without a scene object or model item is taken as a failed item creation.
  uint32_t creator_item = game_scene_first_attachment(creator_scene);
  if (creator_item == 0) return fail();
  c.icall_cdecl(site(1), guest_addr::CreateItemForTypedRecord, ld32(creator_item + PlacedModelItem::kModelRecord),
                kFlyerItemId);
  uint32_t item = c.g_eax;
  if (item == 0) return fail();
  // Starts as the flyer's own position. If the creator has the attachment point, that replaces it
  // and the scene object is moved too, so path and model begin at the same place.
  GuestLocal start(c, Vec4::kSize, 4);
  guest_copy(start.addr(), scene + SceneNode::kPosition, Vec4::kSize);
  {
    GuestLocal rec(c, kFlyerRecordSize, 4);
    c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, creator_scene, kFlyerPoint, rec.addr(), 0u, 0u);
    if (c.g_eax != 0) {
      guest_copy(start.addr(), rec.addr(), Vec4::kSize);
      c.icall_this(site(3), guest_addr::SceneObject_SetPosition, scene, start.addr());
    }
  }
  c.icall_this(site(4), guest_addr::SceneObject_Attach, scene, item);
  st32(self + FL::kAngleA, 0);
  st32(self + FL::kAngleC, 0);
  st32(self + FL::kAngleB, 0);
  c.icall(site(5), ld32(guest_data::ReturningProjectile_MotionCreator));
  uint32_t motion = c.g_eax;
  // Without a motion record only this block is skipped; group, path, emitter and timer are still
  // set up and the answer is still 2.
  if (motion != 0) {
    st8(scene + SceneNode::kRotationMode, kFlyerRotationMode);
    st8(scene + SceneNode::kWorldValid, 0);
    c.icall_this(site(6), guest_addr::SceneObject_SetLink328, scene, motion);
    c.vcall(site(7), motion, kMotionSlotStart);
    {
      GuestLocal zero(c, Vec4::kSize, 4);
      guest_fill32(zero.addr(), 0, 4);
      c.icall_this(site(8), guest_addr::MotionRecord_SetFromVector, motion, zero.addr());
    }
    st32(motion + kMotionWord128, 0);
    // Read from the scene object at this stage, after any move to the creator's point.
    uint32_t pos = scene + SceneNode::kPosition;
    c.icall_this(site(9), guest_addr::Record_SetVector76, motion, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                 ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
  }
  c.icall_this(site(10), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  // The result is not checked: if the path cannot be allocated, +1084 holds 0 and the set-up still
  // answers 2.
  c.call_this(site(11), Entity326540_BuildPath, self, start.addr(), t);
  c.icall_cdecl(site(12), guest_addr::SpawnEmitterByKey, kFlyerEmitterKey, kFlyerEmitterId, scene, 1u, 0xFFFFFFFFu, 0xFFFFFFFFu,
                kFlyerEmitterCount);
  st32(self + FL::kAngleB, kAngleBBits);
  stf32(self + FL::kCountdown + CountdownTimer::kRemaining, 2.5f);
  st32(self + FL::kCountdown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  stf32(self + FL::kWord1028, 10.0f);
  // The scope of start ends only after c.ret, so it is released by hand ahead of the return; rec
  // and zero end with their inner blocks.
  start.release();
  c.g_eax = 2;
  c.ret(20);
}
