// The launch spawner, which throws objects along arcs that a point list describes, and the
// launched object's set-up, flight and landing.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_g/character_g.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// base + range x Random_Float(), both scaled by K from the title.
float launch_interval(GuestContext& c, uint32_t ret, uint32_t record) {
  // Callers test the record for zero first. With K 0.5, base 4, range 2 and a draw of 0.25 the
  // result is 2 + 1 x 0.25 = 2.25. The steps are rounded one by one at the x87 precision in force,
  // so merging or reordering them can change the last bit.
  double k = ldf32(guest_data::Float_2F0790);
  double base = c.fprec(k * ldf32(record + LaunchSpawner::kRecordIntervalBase));
  double range = c.fprec(k * ldf32(record + LaunchSpawner::kRecordIntervalRange));
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  // Random_Float leaves its result on the x87 stack; the pop reads it and keeps that stack
  // balanced.
  double r = c.fpop();
  return static_cast<float>(c.fprec(base + c.fprec_mul(range, r)));
}

// The set-up's failure path: the object asks to be destroyed.
void launched_object_fail(GuestContext& c, uint32_t ret, uint32_t self) {
  // Also performs the guest return for the 4-byte argument, so a caller must leave at once and not
  // call c.ret itself.
  c.icall_this(ret, guest_addr::RegisteredObject_RequestDestroy, self);
  c.ret(4);
}

}  // namespace

// EAX = 2, or -1 without a resource record.
GUEST_FUNCTION(0x12F6E0, LaunchSpawner_FrameStep) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + LaunchSpawner::kRecord);
  if (record == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t at = self + LaunchSpawner::kCountdown;
  double zero = ldf32(guest_data::FloatZero);
  // A countdown already at or below zero is not lowered further. The second test reads the stored
  // value again, so 0.5 less a step of 0.5 launches in this same frame.
  if (ldf32(at) > zero) {
    stf32(at, static_cast<float>(c.fprec(static_cast<double>(ldf32(at)) - ldf32(guest_data::BaseOverFrameRate))));
  }
  if (ldf32(at) <= zero) {
    // Re-armed before the object is created, so a factory that returns 0 costs a whole interval
    // instead of bringing a new try on the next frame.
    stf32(at, launch_interval(c, site(1), record));
    uint32_t object;
    {
      GuestLocal position(c, Vec4::kSize, 4);
      GuestVec4{position.addr()}.copy_from(
          GuestVec4{ld32(self + LaunchSpawner::kSceneObject) + CharacterGScene::kPosition});
      c.icall_this(site(2), guest_addr::RegisteredObject_CreateFromFactory, self,
                   LaunchSpawner::kFactoryKind, LaunchSpawner::kFactoryWildcard, position.addr(), 0u, 0u);
      object = c.g_eax;
    }
    if (object != 0) c.call_this(site(3), LaunchedObject_SetupFromSpawner, object, self);
  }
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2, or -1 without a resource record.
GUEST_FUNCTION(0x12D5F0, LaunchSpawner_ArmInterval) {
  uint32_t self = c.g_ecx;
  uint32_t record = ld32(self + LaunchSpawner::kRecord);
  if (record == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  stf32(self + LaunchSpawner::kCountdown, launch_interval(c, site(1), record));
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x12C7E0, LaunchedObject_ClearSpawnerId) {
  // The flight step takes 0 to mean no spawner, so after this the object ends its flight without
  // creating a landing object.
  st32(c.g_ecx + LaunchedObject::kSpawnerId, 0);
  c.g_eax = 2;
  c.ret(0);
}

// (spawner), pops 4. Works out the flight from the list's start point, up to the height of its
// second point and down onto one of the further points; every bad input destroys the object.
GUEST_FUNCTION(0x12EFF0, LaunchedObject_SetupFromSpawner) {
  uint32_t self = c.g_ecx;
  uint32_t spawner = c.arg(0);
  if (spawner == 0) return launched_object_fail(c, site(1), self);
  // Keeps the id and not the address, because the landing looks the spawner up again and copes
  // with its absence. Stored before the remaining checks, so an object that fails them holds it
  // too.
  st32(self + LaunchedObject::kSpawnerId, ld32(spawner + LaunchSpawner::kSerialId));
  uint32_t scene = ld32(self + LaunchedObject::kSceneObject);
  uint32_t record = ld32(spawner + LaunchSpawner::kRecord);
  if (scene == 0 || record == 0) return launched_object_fail(c, site(1), self);
  // From here on, a failure leaves with the model call already made.
  c.icall_this(site(2), guest_addr::CreateModelForObject, scene, record);
  c.icall_this(site(3), guest_addr::AssetManager_Find, guest_data::AssetManager,
               ld32(record + LaunchSpawner::kRecordListId));
  uint32_t list = c.g_eax;
  if (list == 0) return launched_object_fail(c, site(1), self);
  int32_t n = lds32(list + PointListAsset::kCount);
  // The signed comparison also rejects a negative count.
  if (n < static_cast<int32_t>(LaunchSpawner::kMinEntries)) return launched_object_fail(c, site(1), self);
  float g = ldf32(record + LaunchSpawner::kRecordGravity);
  // Written as a negated greater-than so that NaN fails too. The limit also keeps the 1 / g below
  // from dividing by zero.
  if (!(g > ldf32(guest_data::FloatTenThousandth))) return launched_object_fail(c, site(1), self);

  c.icall_this(site(4), guest_addr::ListAsset_GetEntry, list, 0u);
  uint32_t start = c.g_eax;
  float sx = ldf32(start + LaunchPoint::kX), sy = ldf32(start + LaunchPoint::kY), sz = ldf32(start + LaunchPoint::kZ);
  c.icall_this(site(5), guest_addr::ListAsset_GetEntry, list, 1u);
  // Only the height of entry 1 is used; its x and z do not shape the path.
  double apex = ldf32(c.g_eax + LaunchPoint::kY);
  uint32_t landing_index = 2;
  // With n = 3 the remainder below would divide by zero, so that case skips the draw and takes
  // entry 2. Otherwise the unsigned remainder gives an index from 2 to n - 2: six entries and a
  // draw of 11 give 2 + 11 mod 3 = 4.
  if (n != static_cast<int32_t>(LaunchSpawner::kMinEntries)) {
    c.icall_this(site(6), guest_addr::Random_Int, guest_data::GameRandomSeed);
    landing_index = 2 + c.g_eax % static_cast<uint32_t>(n - 3);
  }
  c.icall_this(site(7), guest_addr::ListAsset_GetEntry, list, landing_index);
  uint32_t landing = c.g_eax;
  double h1 = c.fprec(apex - sy);
  double h2 = std::fabs(c.fprec(apex - ldf32(landing + LaunchPoint::kY)));
  // A climb too small to give a flight is the title's assertion trap (it spins on itself).
  if (std::fabs(h1) < ldf32(guest_data::ProximityStrengthScale)) {
    title_precondition_stop("LaunchedObject_SetupFromSpawner: the climb to the apex is too small", site.entry);
  }

  double one = ldf32(guest_data::FloatOne);
  // Free flight under g: vy = sqrt(2 g h1), climb time vy / g, fall time sqrt(2 h2 / g). For g 2,
  // h1 4 and h2 3 that is vy 4, then 2 up and 1.732 down, 3.732 together.
  double gd = g;
  double gh = c.fprec(gd * h1);
  double vy = c.fprec_sqrt(c.fprec(gh + gh));
  double inv_g = c.fprec(one / gd);
  double t_up = c.fprec(vy * inv_g);
  double hg = c.fprec(h2 * inv_g);
  double t_down = c.fprec_sqrt(c.fprec(hg + hg));
  double t = c.fprec(t_up + t_down);
  // x and z keep a constant speed, distance over total time, so the gap is covered as the flight
  // time runs out: a gap of 4 in 3.732 gives about 1.072.
  double q = c.fprec(one / t);
  double vx = c.fprec(q * c.fprec(static_cast<double>(ldf32(landing + LaunchPoint::kX)) - sx));
  double vz = c.fprec(q * c.fprec(static_cast<double>(ldf32(landing + LaunchPoint::kZ)) - sz));
  GuestVec4 velocity{self + LaunchedObject::kVelocity};
  velocity.set(0, static_cast<float>(vx));
  velocity.set(1, static_cast<float>(vy));
  velocity.set(2, static_cast<float>(vz));
  velocity.set(3, static_cast<float>(c.fprec(q * 0.0)));
  stf32(self + LaunchedObject::kFlightTime, static_cast<float>(t));
  stf32(self + LaunchedObject::kGravity, g);
  st32(self + LaunchedObject::kRadius, ld32(record + LaunchSpawner::kRecordRadius));
  {
    GuestLocal position(c, Vec4::kSize, 4);
    GuestVec4 p{position.addr()};
    p.set(0, sx);
    p.set(1, sy);
    p.set(2, sz);
    p.set(3, 0.0f);
    c.icall_this(site(8), guest_addr::SceneObject_SetPosition, scene, position.addr());
  }
  GuestVec4 o{scene + CharacterGScene::kOrientation};
  c.icall_cdecl(site(9), guest_addr::CreateTypedObject, ld32(record + LaunchSpawner::kRecordFirstId),
                ld32(record + LaunchSpawner::kRecordStartId), sx, sy, sz, 0.0f, o.get(0), o.get(1), o.get(2),
                o.get(3), 0u, 1.0f);
  c.ret(4);
}

// EAX = 2 while flying, -1 once the flight time ran out (after the landing object).
GUEST_FUNCTION(0x12D650, LaunchedObject_FrameStep12D650) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + LaunchedObject::kSceneObject);
  double dt = ldf32(guest_data::BaseOverFrameRate);
  double zero = ldf32(guest_data::FloatZero);
  uint32_t time_at = self + LaunchedObject::kFlightTime;
  stf32(time_at, static_cast<float>(c.fprec(static_cast<double>(ldf32(time_at)) - dt)));
  // Strictly below zero, so a time of exactly 0 flies one more frame. On landing nothing moves,
  // and -1 is returned even when the spawner or its record can't be found and no object is
  // created.
  if (ldf32(time_at) < zero) {
    uint32_t id = ld32(self + LaunchedObject::kSpawnerId);
    if (id != 0) {
      c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
      uint32_t spawner = c.g_eax;
      uint32_t record = spawner != 0 ? ld32(spawner + LaunchSpawner::kRecord) : 0;
      if (record != 0) {
        GuestVec4 p{scene + CharacterGScene::kPosition};
        GuestVec4 o{scene + CharacterGScene::kOrientation};
        c.icall_cdecl(site(2), guest_addr::CreateTypedObject, ld32(record + LaunchSpawner::kRecordFirstId),
                      ld32(record + LaunchSpawner::kRecordLandingId), p.get(0), p.get(1), p.get(2), p.get(3),
                      o.get(0), o.get(1), o.get(2), o.get(3), 0u, 1.0f);
      }
    }
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  GuestVec4 position{scene + CharacterGScene::kPosition};
  GuestVec4 velocity{self + LaunchedObject::kVelocity};
  float p[4];
  for (int i = 0; i < 4; ++i) {
    // Moves with the velocity from before this frame's gravity. p keeps the values rounded as
    // stored, and the contact test and push-out below work from them.
    p[i] = static_cast<float>(c.fprec(static_cast<double>(position.get(i)) +
                                      c.fprec(static_cast<double>(velocity.get(i)) * dt)));
    position.set(i, p[i]);
  }
  st8(scene + CharacterGScene::kTransformValid, 0);
  // The absolute value makes gravity lower vy whatever its sign: vy 2, g -4 and a step of 0.5 give
  // 0.
  double fall = c.fprec(std::fabs(static_cast<double>(ldf32(self + LaunchedObject::kGravity))) * dt);
  velocity.set(1, static_cast<float>(c.fprec(static_cast<double>(velocity.get(1)) - fall)));

  uint32_t active = ld32(guest_data::ActiveCharacter);
  if (active == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  GuestVec4 a{ld32(active + CharacterG::kSceneObject) + CharacterGScene::kPosition};
  float d[4];
  // D points from the object's new position to the character. Its w goes into the message and the
  // normal but is left out of the lengths.
  for (int i = 0; i < 4; ++i) d[i] = static_cast<float>(c.fprec(static_cast<double>(a.get(i)) - p[i]));
  auto square_length = [&](const float* v) {
    return c.fprec(c.fprec(c.fprec(static_cast<double>(v[0]) * v[0]) + c.fprec(static_cast<double>(v[1]) * v[1])) +
                   c.fprec(static_cast<double>(v[2]) * v[2]));
  };
  double s = square_length(d);
  double one = ldf32(guest_data::FloatOne);
  double rc = c.fprec(static_cast<double>(ldf32(self + LaunchedObject::kRadius)) + one);
  // Squares are compared, so the root is taken on contact alone. A distance of exactly rc is no
  // contact, and neither is NaN. With radius 0.5, rc squared is 2.25, so a distance of 2 misses.
  if (!(s < c.fprec(rc * rc))) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  {
    GuestLocal message(c, LaunchedObject::kMessageSize, 4);
    guest_fill(message.addr(), 0, LaunchedObject::kMessageSize);
    guest_copy(message.addr(), guest_data::LaunchedObject_ContactMessage, LaunchedObject::kMessageBytes);
    // The push-out uses p and d taken before this call, so a position the handler writes to this
    // object is overwritten.
    c.vcall(site(3), active, LaunchedObject::kSlotContact, LaunchedObject::kContactKind, 0u,
            LaunchedObject::kContactCode, a.get(0), a.get(1), a.get(2), a.get(3), d[0], d[1], d[2], d[3],
            LaunchedObject::kContactWeight, message.addr(), 0u);
  }
  // Negative inside the contact range. As D points at the character, adding pen x n moves the
  // object away from it: distance 2 and rc 3 give -1, which leaves the two 3 apart.
  double pen = c.fprec(c.fprec_sqrt(s) - rc);
  // The scaled D stays on the x87 stack for the push-out.
  double n[4] = {d[0], d[1], d[2], 0.0};
  double wn = zero;
  double len2 = square_length(d);
  if (len2 >= zero) {
    double len = c.fprec_sqrt(len2);
    // A length at or under the minimum leaves n as the unscaled D, so coinciding centres give no
    // push and no division by zero.
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double scale = c.fprec(one / len);
      for (int i = 0; i < 3; ++i) n[i] = c.fprec_mul(d[i], scale);
      wn = c.fprec(zero * scale);
    }
  }
  for (int i = 0; i < 3; ++i) {
    position.set(i, static_cast<float>(c.fprec_add(p[i], c.fprec_mul(pen, n[i]))));
  }
  position.set(3, static_cast<float>(c.fprec(static_cast<double>(p[3]) + c.fprec(pen * wn))));
  st8(scene + CharacterGScene::kTransformValid, 0);
  {
    GuestLocal out(c, Vec4::kSize, 4);
    GuestLocal normal(c, Vec4::kSize, 4);
    GuestVec4 nv{normal.addr()};
    for (int i = 0; i < 4; ++i) nv.set(i, d[i]);
    c.icall_cdecl(site(4), guest_addr::Vector_ReflectAboutNormal, out.addr(), normal.addr(),
                  self + LaunchedObject::kVelocity);
    double bounce = ldf32(guest_data::FloatThreeQuarters);
    GuestVec4 o{out.addr()};
    // The reflection went to a separate output, so the velocity, with this frame's gravity already
    // in it, stays whole until it is replaced here.
    for (int i = 0; i < 4; ++i) velocity.set(i, static_cast<float>(c.fprec(bounce * o.get(i))));
  }
  c.g_eax = 2;
  c.ret(0);
}
