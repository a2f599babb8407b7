// The single shots of the charge slots gated by the first three progress counters: one launched
// object from the character's attachment point along its facing (mode 0) or from the camera along
// its view (mode 1), at a speed that grows with the charge.
#include <cstring>

#include "title/game/float_objects/float_objects_shared.h"

namespace {

constexpr uint32_t kShotKey42 = 0x41000001;
// These constants are kept as float bit patterns because several go out unchanged as 32-bit
// argument words; shot_bits turns them into floats where arithmetic needs them.
constexpr uint32_t kShotLift = 0x3F20D97Cu;    // pi/5
constexpr uint32_t kShotMinusHalf = 0xBF000000u;
constexpr uint32_t kShotQuarter = 0x3E800000u;
constexpr uint32_t kShotScale = 0x40400000u;   // 3.0
constexpr uint32_t kShotCamA = 0x3E19999Au;    // 0.15
constexpr uint32_t kShotCamC = 0x41A00000u;    // 20.0
constexpr uint32_t kShotCamD = 0x40490FDBu;    // pi
constexpr uint32_t kShotMotion128 = 0x3F000000u;  // 0.5

enum class ShotKind { kCounter20, kCounter24, kCounter28 };

float shot_bits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

// v = Ry(Rx((0, 0, z, 0), pitch), yaw) into out.
void shot_turn(GuestContext& c, GuestSite site, uint32_t n, uint32_t out, uint32_t tmp, float x, float y, float z,
               float pitch, float yaw) {
  // The vector goes from out to tmp and back to out, so the two must be separate blocks. The
  // helper uses call sites n and n + 1.
  float_objects_put4(out, x, y, z, 0.0f);
  float_objects_rotate_x(c, site(n), tmp, out, pitch);
  float_objects_rotate_y(c, site(n + 1), out, tmp, yaw);
}

// The three counter-kinds of single shot: (mode, unused), pops 8.
void charge_shot(GuestContext& c, GuestSite site, ShotKind kind, uint32_t key41, uint32_t counter) {
  // The slot is taken from ECX before any call, since each this-call loads its own receiver there.
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  double zero = static_cast<double>(ldf32(guest_data::FloatZero));
  double unit = static_cast<double>(ldf32(guest_data::FloatOne));
  double half = static_cast<double>(ldf32(guest_data::FloatHalf));
  // The charge fraction is held to 0..1: a time of 1 with a limit of 2 gives 0.5, and a positive
  // time over a zero limit gives infinity, which becomes 1.
  double t = c.fprec(static_cast<double>(ldf32(self + ChargeSlot::kChargeTime)) /
                     static_cast<double>(ldf32(self + ChargeSlot::kChargeLimit)));
  if (t > unit) {
    t = unit;
  } else if (t < zero) {
    t = zero;
  }
  // Counter24 keeps this half, so its speed does not depend on the charge; the other two kinds
  // replace it with a base plus a slope times t.
  double s = half;
  if (kind == ShotKind::kCounter20) {
    s = c.fprec(static_cast<double>(ldf32(guest_data::FloatTenth)) +
                c.fprec(static_cast<double>(ldf32(guest_data::Float_31BA04)) * t));
  } else if (kind == ShotKind::kCounter28) {
    s = c.fprec(static_cast<double>(ldf32(guest_data::Float_2FABC0)) +
                c.fprec(static_cast<double>(ldf32(guest_data::Float_30E278)) * t));
  }
  // The speed is rounded to float once here, so the products below start from the stored value.
  s = static_cast<float>(s);
  uint8_t answer = 0;
  {
    GuestLocal rec(c, AttachPointQuery::kTransformSize);
    GuestLocal start(c, Vec4::kSize);
    GuestLocal d(c, Vec4::kSize);
    GuestLocal tmp(c, Vec4::kSize);
    GuestLocal g(c, Vec4::kSize);
    GuestLocal m(c, Vec4::kSize);
    uint32_t ch = ld32(guest_data::ActiveCharacter);
    uint32_t scene = ld32(ch + RegisteredObject::kSceneObject);
    float yaw_c = ldf32(scene + SceneObjectApi::kYaw);
    uint32_t n = 0;
    uint32_t cam = 0;
    bool go = false;
    if (mode == 0) {
      // Only this kind turns its direction before the query; the others do so after the object
      // exists. The order decides the sequence of guest calls, which the tests check.
      if (kind == ShotKind::kCounter28) shot_turn(c, site, 1, d.addr(), tmp.addr(), 0.0f, 0.0f, -1.0f, shot_bits(kShotLift), yaw_c);
      c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, scene, SpawnedEffect::kAttachPoint, rec.addr(), 0u, 0u);
      if (c.g_eax != 0) {
        guest_copy(start.addr(), rec.addr() + AttachPointQuery::kPoint, Vec4::kSize);
        // Counter24 starts FloatQuarter higher: a point at height 6 launches from 6.25.
        if (kind == ShotKind::kCounter24)
          stf32(start.addr() + Vec4::kY,
                static_cast<float>(c.fprec(static_cast<double>(ldf32(start.addr() + Vec4::kY)) +
                                           static_cast<double>(ldf32(guest_data::FloatQuarter)))));
        c.icall_this(site(4), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, key41, kShotKey42,
                     start.addr(), 0u, 0u);
        n = c.g_eax;
        if (n != 0) {
          // Sites 5 and 6 serve both kinds because only one of these two lines runs in a call.
          if (kind == ShotKind::kCounter20) shot_turn(c, site, 5, d.addr(), tmp.addr(), 0.0f, 0.0f, -1.0f, shot_bits(kShotLift), yaw_c);
          if (kind == ShotKind::kCounter24) shot_turn(c, site, 5, d.addr(), tmp.addr(), 0.0f, 0.0f, -1.0f, 0.0f, yaw_c);
          c.icall_this(site(7), guest_addr::Character_GetOffsetPosition, ld32(guest_data::ActiveCharacter), g.addr());
          double k = static_cast<double>(ldf32(ld32(guest_data::ActiveCharacter) + CharacterObject::kMotionScale));
          for (uint32_t i = 0; i < 4; ++i) {
            double gi = static_cast<double>(ldf32(g.addr() + 4 * i));
            double di = static_cast<double>(ldf32(d.addr() + 4 * i));
            double r;
            if (kind == ShotKind::kCounter20) {
              // Only upward character movement is added for this kind: -1 becomes 0, while +1
              // stays and is scaled by k.
              if (i == 1 && !(gi > zero)) gi = 0.0;
              r = c.fprec(c.fprec(k * gi) + c.fprec(s * di));
            } else if (kind == ShotKind::kCounter24) {
              // Here the character's movement is added whole, falls included: half of (0, 0, -1)
              // plus (0.5, -1, 0.25) gives (0.5, -1, -0.25).
              r = c.fprec(c.fprec(half * di) + gi);
            } else {
              // Vertical character movement is dropped in both directions, so the height speed
              // comes from s and the lift alone.
              if (i == 1) gi = 0.0;
              r = c.fprec(c.fprec(s * di) + gi);
            }
            stf32(m.addr() + 4 * i, static_cast<float>(r));
          }
          go = true;
        }
      }
    } else if (mode == 1) {
      // Without a camera owner or a current camera, cam stays 0 and nothing is launched.
      uint32_t owner = ld32(guest_data::CameraOwnerPtr);
      cam = owner == 0 ? 0 : ld32(owner + CameraOwner::kCurrent);
      if (cam != 0) {
        double dv[4];
        for (uint32_t i = 0; i < 4; ++i)
          dv[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(cam + Camera::kLookAt + 4 * i)) -
                                             static_cast<double>(ldf32(cam + Camera::kEye + 4 * i))));
        FloatObjectsVec nv = float_objects_normalise(c, {{dv[0], dv[1], dv[2], 0.0}});
        float dx = static_cast<float>(nv.v[0]), dy = static_cast<float>(nv.v[1]), dz = static_cast<float>(nv.v[2]);
        // The arcsine comes back on the guest FPU stack, so it must be popped before further FPU
        // work. Yaw is measured from +z, so a view along +z has pitch 0 and yaw 0.
        c.icall_cdecl(site(8), guest_addr::ClampedArcSin, dy);
        float pitch = static_cast<float>(c.fpop());
        float yaw = static_cast<float>(x87_step::fpatan(c, dx, dz));
        // The start lies a quarter unit ahead of the eye and, except for Counter24, half a unit
        // below it. From an eye at (1, 2, 3) looking along +z that is (1, 1.5, 3.25).
        float oy = kind == ShotKind::kCounter24 ? 0.0f : shot_bits(kShotMinusHalf);
        shot_turn(c, site, 9, d.addr(), tmp.addr(), 0.0f, oy, shot_bits(kShotQuarter), -pitch, yaw);
        for (uint32_t i = 0; i < 4; ++i)
          stf32(start.addr() + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(cam + Camera::kEye + 4 * i)) +
                                                                 static_cast<double>(ldf32(d.addr() + 4 * i)))));
        c.icall_this(site(11), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, key41, kShotKey42,
                     start.addr(), 0u, 0u);
        n = c.g_eax;
        if (n != 0) {
          // Counter24 flies straight along the view. The others aim higher by FloatQuarterPi and
          // are then held between the two limits, so a steep view cannot push the launch pitch
          // past the ceiling.
          float p = pitch;
          if (kind != ShotKind::kCounter24) {
            p = static_cast<float>(c.fprec(static_cast<double>(pitch) + static_cast<double>(ldf32(guest_data::FloatQuarterPi))));
            if (p > ldf32(guest_data::Float_31BA00)) {
              p = ldf32(guest_data::Float_31BA00);
            } else if (p < ldf32(guest_data::FloatMinusQuarterPi)) {
              p = ldf32(guest_data::FloatMinusQuarterPi);
            }
          }
          // The base vector is +z here, against -z in mode 0, so the pitch is negated to make a
          // positive pitch point up.
          shot_turn(c, site, 12, d.addr(), tmp.addr(), 0.0f, 0.0f, 1.0f, -p, yaw);
          double f = kind == ShotKind::kCounter24 ? half : s;
          for (uint32_t i = 0; i < 4; ++i)
            stf32(m.addr() + 4 * i, static_cast<float>(c.fprec(f * static_cast<double>(ldf32(d.addr() + 4 * i)))));
          go = true;
        }
      }
    }
    // Everything that costs the player something sits behind go: with another mode, a failed query
    // or a failed creation, the lockout and the counter stay as they were.
    if (go) {
      c.icall_this(site(14), guest_addr::Character_SetMotionFromVector, n, m.addr());
      uint32_t rot = ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject) + SceneObjectApi::kRotation;
      if (kind != ShotKind::kCounter28) {
        c.icall_this(site(15), guest_addr::ObjectModel_SetVector216, n, rot);
      } else {
        if (mode == 0) c.icall_this(site(16), guest_addr::Character_SetMotionField128, n, kShotMotion128);
        uint32_t ns = ld32(n + RegisteredObject::kSceneObject);
        st32(ns + SceneObjectApi::kScale + Vec4::kX, kShotScale);
        st32(ns + SceneObjectApi::kScale + Vec4::kY, kShotScale);
        st32(ns + SceneObjectApi::kScale + Vec4::kZ, kShotScale);
        st32(ns + SceneObjectApi::kScale + Vec4::kW, 0);
        // Clearing the valid byte makes the world transform be rebuilt, without which the new
        // scale would not reach it.
        st8(ns + SceneObjectApi::kWorldValid, 0);
        // The bit is OR-ed in so the shot's other flags survive: 0x10 becomes 0x11.
        st32(n + LaunchedShot::kShotFlags, ld32(n + LaunchedShot::kShotFlags) | 1u);
      }
      st32(self + ChargeSlot::kLockout, ChargeSlot::kShotLockout);
      if (mode == 1) {
        uint32_t e = kind == ShotKind::kCounter24 ? SpawnedEffect::kScaleOne : kShotMotion128;
        c.icall_this(site(17), guest_addr::Camera_StartTimedEffectMode2, cam, kShotCamA, e, kShotCamC, kShotCamD);
      }
      float_objects_spend(guest_data::GameProgressRecord + counter);
      answer = 1;
    }
  }
  c.set_al(answer);
  c.ret(8);
}

}  // namespace

// The speed grows with the charge and the direction is lifted or raised.
GUEST_FUNCTION(0x0E3370, ChargeSlot_FireCounter20) {
  charge_shot(c, site, ShotKind::kCounter20, 0x41000035, GameProgressRecord::kGroupB);
}

// This kind flies at a fixed half speed with no lift.
GUEST_FUNCTION(0x0E3A80, ChargeSlot_FireCounter24) {
  charge_shot(c, site, ShotKind::kCounter24, 0x4100003D, GameProgressRecord::kGroupC);
}

// This kind also grows with the charge, and it launches an enlarged object that does not take the
// character's rotation.
GUEST_FUNCTION(0x0E4090, ChargeSlot_FireCounter28) {
  charge_shot(c, site, ShotKind::kCounter28, 0x41000059, GameProgressRecord::kGroupD);
}
