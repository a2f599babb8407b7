// The turret's per-frame update: the parts' world positions, the aiming of the base and the gun
// at the controlled character, firing through the class's fire hook on its frame of eight, the
// recoil of the gun, and the fall of the two parts as debris once the turret is broken.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/class_factories/turret_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// The parameter record (the resource node at +16) and its defaults.
namespace TurretParams {
inline constexpr uint32_t kFlags = 36;           // u8, bit 0: fire without being aimed
// K is FloatDegreesToRadians, applied when the record is read: a stored 45 becomes about 0.785.
// The two rest angles carry no K because they are used as stored.
inline constexpr uint32_t kConePitch = 52;       // s32 x K
inline constexpr uint32_t kConeYaw = 56;         // s32 x K
inline constexpr uint32_t kAimTolerance = 60;    // f32 x K
inline constexpr uint32_t kTrackRate = 68;       // f32 x K
inline constexpr uint32_t kRange = 72;           // f32
inline constexpr uint32_t kFireInterval = 76;    // f32
inline constexpr uint32_t kRestPitch = 132;      // f32
inline constexpr uint32_t kRestYaw = 136;        // f32
// These stand in only when the turret has no node, and are already in radians: 45 degrees for the
// pitch cone and the tolerance, 90 for the yaw cone, 18 for the track rate.
inline constexpr float kDefaultConePitch = 0.7853982f;
inline constexpr float kDefaultConeYaw = 1.5707964f;
inline constexpr float kDefaultAimTolerance = 0.7853982f;
inline constexpr float kDefaultTrackRate = 0.31415927f;
inline constexpr float kDefaultRange = 50.0f;
inline constexpr float kDefaultFireInterval = 1.0f;
}  // namespace TurretParams

namespace TurretAim {
// Turning rate while no target lies in the cone; 0.00628 is a thousandth of a full turn, a
// fiftieth of the default track rate.
inline constexpr float kDriftRate = 0.0062831854f;
inline constexpr float kMaxPitch = 0.7853982f;
inline constexpr float kApproachScale = 0.15f;
inline constexpr uint32_t kCharacterLeadFactor = 1816;
inline constexpr uint32_t kCharacterScene = 4;
inline constexpr uint32_t kCharacterFlags1356 = 1356;
inline constexpr uint32_t kIgnoredBit = 0x10;
inline constexpr uint32_t kBusyMask = 0x103;
inline constexpr uint32_t kFrameMask = 7;
inline constexpr uint32_t kRotateMode = 4;
// A positive amplitude too small to matter as a position: its sign selects the return half of the
// recoil and its size makes the target practically zero.
inline constexpr uint32_t kTinyAmplitudeBits = 0x3727C5ACu;  // 1.0e-5
inline constexpr float kReturnTarget = 0.2f;
inline constexpr float kStepRate = 3.0f;
inline constexpr uint32_t kLandPackage = 0x01000040u;
inline constexpr uint32_t kLandSpawn = 0x04000068u;
inline constexpr uint16_t kShownBit = 0x1;
inline constexpr uint32_t kPointRecordSize = 48;
// Offsets of the case bodies from the routine's entry, compared with the jump table's targets;
// they are not selector values.
inline constexpr uint32_t kBaseCase = 0x1B;      // case bodies of the part-position switch
inline constexpr uint32_t kOriginCase = 0x111;
inline constexpr uint32_t kGunCase = 0x149;
inline constexpr uint32_t kPointCase = 0x163;
inline constexpr uint32_t kSelectorGun = 1;
inline constexpr uint32_t kSelectorBase = 3;
}  // namespace TurretAim

// The update's frame records.
namespace TurretFrame {
// Slots are shared between stages that do not overlap: kShot also holds the turned recoil offset
// and the landing position, and kTemp the gun's world position. Check each use before keeping a
// value across stages.
inline constexpr uint32_t kPoint = 0;        // 48-byte point record
inline constexpr uint32_t kScratch = 48;     // Vec4: v, the offset position, the muzzle
inline constexpr uint32_t kGunRotation = 64; // Vec4: the gun's new rotation
inline constexpr uint32_t kShot = 80;        // Vec4: the shot direction
inline constexpr uint32_t kPosition = 96;    // Vec4 handed to the setters
inline constexpr uint32_t kTemp = 112;       // Vec4
inline constexpr uint32_t kSize = 128;
}  // namespace TurretFrame

double tf(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// Host-side copy of a guest vector. Once loaded it no longer follows guest memory, which lets the
// update keep the old rotation while it writes the new one.
struct Vec {
  float v[4];
};

Vec load_vec(uint32_t addr) {
  return Vec{{ldf32(addr + Vec4::kX), ldf32(addr + Vec4::kY), ldf32(addr + Vec4::kZ), ldf32(addr + Vec4::kW)}};
}

void store_vec(uint32_t addr, const Vec& x) {
  for (uint32_t i = 0; i < 4; ++i) stf32(addr + 4 * i, x.v[i]);
}

// Returns 0 when the scene object has no attachment under the key, so callers test the result
// before using it.
uint32_t find_part(GuestContext& c, uint32_t ret, uint32_t scene, uint32_t key) {
  c.icall_this(ret, guest_addr::SceneObject_FindAttachmentByKey, scene, key);
  return c.g_eax;
}

// out = the scene object's position + RotateVector(local, the scene object's rotation, mode 4).
void world_of(GuestContext& c, uint32_t ret, uint32_t out, uint32_t scene, uint32_t local) {
  uint32_t pos = scene + SceneFields::kPosition;
  uint32_t rot = scene + SceneFields::kRotation;
  // The rotated vector goes to its own temporary, so out is written only after both inputs have
  // been read.
  GuestLocal r(c, Vec4::kSize);
  c.icall_cdecl(ret, guest_addr::RotateVector, r.addr(), ld32(local + Vec4::kX), ld32(local + Vec4::kY),
                ld32(local + Vec4::kZ), ld32(local + Vec4::kW), ld32(rot + Vec4::kX), ld32(rot + Vec4::kY),
                ld32(rot + Vec4::kZ), ld32(rot + Vec4::kW), TurretAim::kRotateMode);
  for (uint32_t i = 0; i < 4; ++i) stf32(out + 4 * i, static_cast<float>(c.fprec(tf(pos + 4 * i) + tf(r + 4 * i))));
}

}  // namespace

// (out, selector): the world position of a part (3 base, 1 gun, 2 point) or the origin (0 by the
// title's table); the zero vector for a missing part or a selector above 3.
GUEST_FUNCTION(0xA9420, TurretObject_GetPartPosition) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t selector = c.arg(1);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  bool written = false;
  // The bound is tested before the table is indexed, since the table is read for entries 0 to 3
  // only.
  if (selector <= 3) {
    uint32_t target = ld32(guest_data::TurretObject_GetPartPosition_JumpTable + 4 * selector);
    // The case is chosen by where the table points, not by the selector, so a changed table entry
    // changes which part is answered for.
    uint32_t body = target - site.entry;
    if (body == TurretAim::kBaseCase) {
      uint32_t base = find_part(c, site(1), scene, ld32(self + TurretObject::kBaseKey));
      if (base != 0) {
        world_of(c, site(2), out, scene, base + SceneFields::kPosition);
        written = true;
      }
    } else if (body == TurretAim::kOriginCase) {
      GuestVec4{out}.copy_from(GuestVec4{scene + SceneFields::kPosition});
      written = true;
    } else if (body == TurretAim::kGunCase || body == TurretAim::kPointCase) {
      uint32_t key = body == TurretAim::kGunCase ? TurretObject::kGunKey : TurretObject::kPointKey;
      uint32_t part = find_part(c, site(3), scene, ld32(self + key));
      // The gun and the point are reported only while the base is attached too, although the
      // base's position does not enter the result.
      uint32_t base = find_part(c, site(4), scene, ld32(self + TurretObject::kBaseKey));
      if (part != 0 && base != 0) {
        world_of(c, site(5), out, scene, part + SceneFields::kPosition);
        written = true;
      }
    } else {
      // A target outside the known bodies is handed on as a jump with the 8 argument bytes, so
      // this routine must not do its own return as well.
      c.ijump(target, 8);
      return;
    }
  }
  // Callers read out without checking for success, so it has to hold a defined value on each path
  // that found nothing.
  if (!written) guest_fill32(out, 0, 4);
  c.g_eax = out;
  c.ret(8);
}

// Reads parameters, aims and perhaps fires, then runs one of three endings by state: recoil,
// debris, or the gun held at its mount. Returns 2 in normal running and 0xFFFFFFFF once both
// debris parts have dropped below the scene object's origin.
GUEST_FUNCTION(0xAA630, TurretObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t base_key = ld32(self + TurretObject::kBaseKey);
  uint32_t gun_key = ld32(self + TurretObject::kGunKey);
  uint32_t entry_base = find_part(c, site(1), scene, base_key);
  uint32_t entry_gun = find_part(c, site(2), scene, gun_key);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // Without a character everything stands still, including recoil, cooldown and falling debris.
  // The return comes before the frame is taken, so there is nothing to release.
  if (character == 0) {
    c.g_eax = 2;
    return c.ret(0);
  }
  GuestLocal frame(c, TurretFrame::kSize);
  uint32_t f = frame.addr();
  const double zero = tf(guest_data::FloatZero);
  const double one = tf(guest_data::FloatOne);
  const double min_len = tf(guest_data::NormaliseMinLength_2F03A0);

  // Local position of the gun when the mount point query finds nothing; the recoil and the resting
  // branch both build on it.
  Vec mount{{0.0f, 1.38f, -2.18f, 0.0f}};
  c.icall_this(site(3), guest_addr::SceneObject_QueryAttachments, scene, TurretIds::kMountPoint, f + TurretFrame::kPoint,
               4u, 0u);
  if (c.g_eax != 0) mount = load_vec(f + TurretFrame::kPoint);
  const Vec own = load_vec(scene + SceneFields::kPosition);

  float rest_yaw = 0.0f, rest_pitch = 0.0f, cone_pitch = TurretParams::kDefaultConePitch;
  float range = TurretParams::kDefaultRange, interval = TurretParams::kDefaultFireInterval;
  float cone_yaw = TurretParams::kDefaultConeYaw, aim_tol = TurretParams::kDefaultAimTolerance;
  float track_rate = TurretParams::kDefaultTrackRate;
  bool fire_unaimed = false;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // A node replaces all the defaults at once; a zero in the record is taken as zero and does not
  // fall back to a default.
  if (node != 0) {
    const double k = tf(guest_data::FloatDegreesToRadians);
    rest_yaw = ldf32(node + TurretParams::kRestYaw);
    rest_pitch = ldf32(node + TurretParams::kRestPitch);
    cone_pitch = static_cast<float>(
        c.fprec_mul(static_cast<double>(lds32(node + TurretParams::kConePitch)), k));
    range = ldf32(node + TurretParams::kRange);
    interval = ldf32(node + TurretParams::kFireInterval);
    cone_yaw = static_cast<float>(
        c.fprec_mul(static_cast<double>(lds32(node + TurretParams::kConeYaw)), k));
    aim_tol = static_cast<float>(c.fprec(tf(node + TurretParams::kAimTolerance) * k));
    track_rate = static_cast<float>(c.fprec(tf(node + TurretParams::kTrackRate) * k));
    fire_unaimed = (ld8(node + TurretParams::kFlags) & 1) != 0;
  }

  // Skips aiming, cooldown and firing together; the recoil or debris stage below still runs.
  if ((ld32(character + TurretAim::kCharacterFlags1356) & TurretAim::kIgnoredBit) == 0 &&
      ld32(self + TurretObject::kState) != TurretObject::kStateDebris) {
    // ---- aiming ----
    float rate = TurretAim::kDriftRate;
    bool aimed = false;
    // The rest pose is the target unless the character qualifies below, so a turret that loses its
    // target drifts back.
    float target_pitch = rest_pitch, target_yaw = rest_yaw;
    uint32_t char_pos = ld32(character + TurretAim::kCharacterScene) + SceneFields::kPosition;
    Vec d;
    for (uint32_t i = 0; i < 4; ++i) d.v[i] = static_cast<float>(c.fprec(tf(char_pos + 4 * i) - own.v[i]));
    double planar = c.fprec(c.fprec(static_cast<double>(d.v[2]) * d.v[2]) + c.fprec(static_cast<double>(d.v[1]) * d.v[1]));
    Vec n = d;
    n.v[3] = 0.0f;
    {
      // The sums keep this grouping because each step is rounded and regrouping could change the
      // last bit. A vector no longer than min_len stays unscaled, which avoids dividing by almost
      // zero.
      double l2 = c.fprec(c.fprec(c.fprec(static_cast<double>(n.v[2]) * n.v[2]) + c.fprec(static_cast<double>(n.v[1]) * n.v[1])) +
                          c.fprec(static_cast<double>(n.v[0]) * n.v[0]));
      c.fcom(l2, zero);
      if (c.g_fpu_cmp != -1) {
        double len = c.fprec_sqrt(l2);
        c.fcom(len, min_len);
        if (c.g_fpu_cmp == 1) {
          double fac = c.fprec(one / len);
          for (float& x : n.v) x = static_cast<float>(c.fprec(x * fac));
        }
      }
    }
    // Plain direction to the character; it stays the aim when the lead cannot be computed.
    float a[3] = {n.v[0], n.v[1], n.v[2]};
    uint32_t gun = find_part(c, site(4), scene, gun_key);
    Vec gun_rot = gun != 0 ? load_vec(gun + SceneFields::kRotation) : Vec{{0.0f, 0.0f, 0.0f, 0.0f}};
    uint32_t base = find_part(c, site(5), scene, base_key);
    Vec base_rot = base != 0 ? load_vec(base + SceneFields::kRotation) : Vec{{0.0f, 0.0f, 0.0f, 0.0f}};

    // The limits are compared as squares, which saves a root: a range of 50 becomes 2500. Both
    // comparisons are strict.
    double range_sq = c.fprec(static_cast<double>(range) * range);
    c.fcom(range_sq, planar);
    bool in_range = c.g_fpu_cmp == 1;
    if (in_range) {
      c.fcom(planar, tf(guest_data::Float_2F0DA4));
      in_range = c.g_fpu_cmp == 1;
    }
    if (in_range) {
      // Taken from the shared game seed, so each update with the character in range advances the
      // sequence by one draw.
      c.icall_this(site(6), guest_addr::Random_Float, guest_data::GameRandomSeed);
      double s = c.fprec(c.fprec_mul(c.fpop(), tf(guest_data::Float_315CC0)) +
                         tf(guest_data::FloatThreeQuarters));
      uint32_t scratch = f + TurretFrame::kScratch;
      for (uint32_t i = 0; i < 4; ++i) stf32(scratch + 4 * i, static_cast<float>(c.fprec(n.v[i] * s)));
      // Read before the character call, which is given the same scratch vector.
      double vy = tf(scratch + Vec4::kY);
      c.fcom(std::fabs(vy), tf(guest_data::FloatThousandth));
      if (c.g_fpu_cmp == 1) {
        // Time to reach the character at speed s: with d = (0, 6, 8) the length is 10 and n.y is
        // 0.6; s = 0.8 gives vy = 0.48 and t = 6 / 0.48 = 12.5, the same as 10 / 0.8. The test
        // above keeps vy away from zero.
        double t = std::fabs(c.fprec(static_cast<double>(d.v[1]) / vy));
        c.icall_this(site(7), guest_addr::Character_GetOffsetPosition, character, scratch);
        uint32_t off = c.g_eax;
        double lead = tf(character + TurretAim::kCharacterLeadFactor);
        // The predicted offset stays on the x87 stack through its normalising; the aim direction
        // lives on past the arcsine call as floats.
        double e[4];
        for (uint32_t i = 0; i < 4; ++i) {
          double k = c.fprec_mul(lead, tf(off + 4 * i));
          // Character position plus t times the scaled offset, seen from the turret: the aim leads
          // the character by its expected movement during the flight.
          double u = c.fprec_add(tf(char_pos + 4 * i), c.fprec_mul(t, k));
          e[i] = c.fprec_sub(u, own.v[i]);
        }
        double l2 = c.fprec_add(c.fprec_add(c.fprec_mul(e[0], e[0]), c.fprec_mul(e[2], e[2])), c.fprec_mul(e[1], e[1]));
        c.fcom(l2, zero);
        if (c.g_fpu_cmp != -1) {
          double len = c.fprec_sqrt(l2);
          c.fcom(len, min_len);
          if (c.g_fpu_cmp == 1) {
            double fac = c.fprec_div(one, len);
            for (int i = 0; i < 3; ++i) e[i] = c.fprec_mul(e[i], fac);
          }
        }
        for (int i = 0; i < 3; ++i) a[i] = static_cast<float>(e[i]);
      }
      c.icall_cdecl(site(8), guest_addr::ClampedArcSin, a[1]);
      float pitch = static_cast<float>(c.fpop());
      c.fpush(a[0]);
      c.fpush(a[2]);
      x87_op_fpatan(c);
      // The gun shoots along its local -z, so half a turn is added: a target straight along +z
      // gives atan2(0, 1) = 0 and a yaw of pi. The result runs from 0 to 2 pi.
      float yaw = static_cast<float>(c.fprec_add(c.fpop(), tf(guest_data::FloatPi)));
      // Differences pass through WrapAngle before the sign is dropped, because two nearly equal
      // headings on either side of the full turn differ by almost 2 pi as plain numbers.
      auto wrapped = [&](uint32_t ret, double x) {
        c.icall_cdecl(ret, guest_addr::WrapAngle, static_cast<float>(x));
        return std::fabs(c.fpop());
      };
      // The first pair measures from the rest pose and decides whether to track; the second
      // measures from the gun's present pose and decides whether it is aimed.
      double dp0 = wrapped(site(9), c.fprec(static_cast<double>(pitch) - rest_pitch));
      double dy0 = wrapped(site(10), c.fprec(static_cast<double>(yaw) - rest_yaw));
      double dp1 = wrapped(site(11), c.fprec(static_cast<double>(pitch) - gun_rot.v[0]));
      double dy1 = wrapped(site(12), c.fprec(static_cast<double>(yaw) - gun_rot.v[1]));
      c.fcom(dp0, cone_pitch);
      bool in_cone = c.g_fpu_cmp == -1;
      if (in_cone) {
        c.fcom(dy0, cone_yaw);
        in_cone = c.g_fpu_cmp == -1;
      }
      c.fcom(dp1, aim_tol);
      // Judged with the rotation from before this update's turn, so the turn made below counts
      // only at the next update.
      aimed = c.g_fpu_cmp == -1;
      if (aimed) {
        c.fcom(dy1, aim_tol);
        aimed = c.g_fpu_cmp == -1;
      }
      if (in_cone) {
        target_pitch = pitch;
        target_yaw = yaw;
        rate = track_rate;
      }
    }
    // Keeps the pitch between 0 and a quarter of pi, for the rest pitch as well as a tracked one.
    c.fcom(target_pitch, tf(guest_data::FloatQuarterPi));
    if (c.g_fpu_cmp == 1) {
      target_pitch = TurretAim::kMaxPitch;
    } else {
      c.fcom(target_pitch, zero);
      if (c.g_fpu_cmp == -1) target_pitch = 0.0f;
    }
    c.icall_cdecl(site(13), guest_addr::ApproachAngle, gun_rot.v[0], target_pitch, TurretAim::kApproachScale, rate);
    float new_pitch = static_cast<float>(c.fpop());
    c.icall_cdecl(site(14), guest_addr::ApproachAngle, base_rot.v[1], target_yaw, TurretAim::kApproachScale, rate);
    float new_yaw = static_cast<float>(c.fpop());
    // The gun takes its yaw from the base's new yaw, not from its own old one, so the two parts
    // turn together; its z and w are carried over.
    const Vec gun_new{{new_pitch, new_yaw, gun_rot.v[2], gun_rot.v[3]}};
    uint32_t gun_again = find_part(c, site(15), scene, gun_key);
    if (gun_again != 0) {
      store_vec(gun_again + SceneFields::kRotation, gun_new);
      // The rotation has changed, so the part's transform must no longer count as valid.
      st8(gun_again + SceneFields::kTransformValid, 0);
    }
    uint32_t base_again = find_part(c, site(16), scene, base_key);
    if (base_again != 0) {
      store_vec(base_again + SceneFields::kRotation, Vec{{base_rot.v[0], new_yaw, base_rot.v[2], base_rot.v[3]}});
      st8(base_again + SceneFields::kTransformValid, 0);
    }
    // Stored even when no gun is attached, because the shot direction and the fire hook read the
    // rotation from here.
    store_vec(f + TurretFrame::kGunRotation, gun_new);

    // ---- firing ----
    c.fcom(tf(self + TurretObject::kCooldown), zero);
    if (c.g_fpu_cmp == 1) {
      stf32(self + TurretObject::kCooldown,
            static_cast<float>(c.fprec(tf(self + TurretObject::kCooldown) - tf(guest_data::BaseOverFrameRate))));
    }
    bool fire = true;
    // Read again and tested again, since the fetch at the top is not relied on here; with no
    // character the busy test is simply left out.
    uint32_t ch = ld32(guest_data::ActiveCharacter);
    if (ch != 0) {
      c.icall_this(site(17), guest_addr::Character_TestFlags, ch, TurretAim::kBusyMask);
      if (c.g_eax != 0) fire = false;
    }
    if (fire && !aimed && !fire_unaimed) fire = false;
    if (fire) {
      c.fcom(tf(self + TurretObject::kCooldown), zero);
      if (c.g_fpu_cmp == 1) fire = false;
    }
    // Fires only when the low three bits of the phase and the frame count agree: phase 6 fires on
    // frames 6, 14, 22. Set-up hands out successive phases, which spreads turrets over the eight
    // frames.
    if (fire && ((ld32(self + TurretObject::kFirePhase) ^ ld32(guest_data::SteppedFrameCount)) & TurretAim::kFrameMask) != 0) {
      fire = false;
    }
    if (fire) {
      uint32_t muzzle = f + TurretFrame::kScratch;
      c.icall_this(site(18), guest_addr::SceneObject_QueryAttachments, scene, TurretIds::kMuzzlePoint,
                   f + TurretFrame::kPoint, 0u, 0u);
      if (c.g_eax != 0) GuestVec4{muzzle}.copy_from(GuestVec4{f + TurretFrame::kPoint});
      uint32_t rotv = f + TurretFrame::kGunRotation;
      // The gun's forward direction (0, 0, -1) turned by the rotation just computed, so the shot
      // follows this update's pose.
      c.icall_cdecl(site(19), guest_addr::RotateVector, f + TurretFrame::kShot, 0.0f, 0.0f, -1.0f, 0.0f,
                    ld32(rotv + Vec4::kX), ld32(rotv + Vec4::kY), ld32(rotv + Vec4::kZ), ld32(rotv + Vec4::kW),
                    TurretAim::kRotateMode);
      // The three pointers lead into this update's frame and are valid only during the call.
      c.vcall(site(20), self, TurretObject::kSlotFireHook, muzzle, f + TurretFrame::kShot, rotv);
      // Set after the hook, so a cooldown written by the hook itself would be replaced.
      stf32(self + TurretObject::kCooldown,
            static_cast<float>(c.fprec(static_cast<double>(interval) * tf(guest_data::Float_2F0790))));
    }
  }

  // Read after firing, so a recoil or break started by the hook is already handled in this update.
  uint32_t state = ld32(self + TurretObject::kState);
  uint32_t result = 2;
  if (state == TurretObject::kStateRecoil) {
    // Recoil needs both parts; with one gone it is called off instead of being kept waiting.
    if (entry_base == 0 || entry_gun == 0) {
      st32(self + TurretObject::kState, 0);
    } else {
      // ---- recoil ----
      uint32_t slot = self + TurretObject::kRecoil;
      uint32_t a_addr = slot + SlotObject::kAmplitude;
      uint32_t d_addr = slot + SlotObject::kDisplacement;
      uint32_t l_addr = slot + SlotObject::kStepLimit;
      c.fcom(tf(a_addr), zero);
      // The amplitude's sign is the phase: negative while the gun is being driven back, zero or
      // positive while it returns.
      if (c.g_fpu_cmp != -1) {
        c.icall_cdecl(site(21), guest_addr::MoveFloatTowards, l_addr, TurretAim::kReturnTarget, TurretAim::kStepRate);
        // The step limit is changed in place through its address; the returned value is dropped
        // only to keep the x87 stack level.
        c.fpop();
        c.icall_cdecl(site(22), guest_addr::DampedStepTowards, ldf32(d_addr), ldf32(a_addr), TurretAim::kStepRate,
                      ldf32(l_addr));
        stf32(d_addr, static_cast<float>(c.fpop()));
        c.fcom(std::fabs(tf(d_addr)), tf(guest_data::FloatHundredth));
        // The remaining displacement is still applied below; the next update, if still idle, puts
        // the gun exactly on the mount.
        if (c.g_fpu_cmp == -1) st32(self + TurretObject::kState, 0);
      } else {
        // With amplitude -0.5 the target is +0.5, and d + a approaches zero as the gun gets there.
        // The tiny positive amplitude then turns the motion round, and the cleared limit lets the
        // return start slowly.
        c.icall_cdecl(site(23), guest_addr::DampedStepTowards, ldf32(d_addr), -ldf32(a_addr), TurretAim::kStepRate,
                      ldf32(l_addr));
        stf32(d_addr, static_cast<float>(c.fpop()));
        c.fcom(std::fabs(c.fprec(tf(d_addr) + tf(a_addr))), tf(guest_data::Float_2F0AA4));
        if (c.g_fpu_cmp == -1) {
          st32(a_addr, TurretAim::kTinyAmplitudeBits);
          stf32(l_addr, 0.0f);
        }
      }
      uint32_t grot = entry_gun + SceneFields::kRotation;
      uint32_t t1 = f + TurretFrame::kTemp;
      // Positive z is backwards for the gun. The offset is turned by pitch, then yaw: displacement
      // 0.5 with both at zero moves the default mount from z -2.18 to -1.68.
      c.icall_cdecl(site(24), guest_addr::RotateVectorAboutX, t1, 0.0f, 0.0f, ldf32(d_addr), 0.0f, ldf32(grot + Vec4::kX));
      uint32_t t2 = f + TurretFrame::kShot;
      c.icall_cdecl(site(25), guest_addr::RotateVectorAboutY, t2, ldf32(t1 + Vec4::kX), ldf32(t1 + Vec4::kY),
                    ldf32(t1 + Vec4::kZ), ldf32(t1 + Vec4::kW), ldf32(grot + Vec4::kY));
      uint32_t p = f + TurretFrame::kPosition;
      for (uint32_t i = 0; i < 4; ++i) stf32(p + 4 * i, static_cast<float>(c.fprec(static_cast<double>(mount.v[i]) + tf(t2 + 4 * i))));
      c.icall_this(site(26), guest_addr::SceneObject_SetPosition, entry_gun, p);
    }
  } else if (state == TurretObject::kStateDebris) {
    // ---- debris ----
    const double dt = tf(guest_data::BaseOverFrameRate);
    uint32_t spos = scene + SceneFields::kPosition;
    uint32_t pb = f + TurretFrame::kPosition;
    uint32_t base = find_part(c, site(27), scene, base_key);
    // A missing base still leaves a defined start position, since the integration below runs
    // whether or not the parts exist.
    if (base == 0) {
      guest_fill32(pb, 0, 4);
    } else {
      world_of(c, site(28), pb, scene, base + SceneFields::kPosition);
    }
    uint32_t pg = f + TurretFrame::kTemp;
    c.call_this(site(29), TurretObject_GetPartPosition, self, pg, TurretAim::kSelectorGun);
    uint32_t b2 = find_part(c, site(30), scene, base_key);
    Vec base_rot = b2 != 0 ? load_vec(b2 + SceneFields::kRotation) : Vec{{0.0f, 0.0f, 0.0f, 0.0f}};
    uint32_t g2 = find_part(c, site(31), scene, gun_key);
    Vec gun_rot = g2 != 0 ? load_vec(g2 + SceneFields::kRotation) : Vec{{0.0f, 0.0f, 0.0f, 0.0f}};
    auto advance = [&](double p, double v) { return c.fprec_add(p, c.fprec(dt * v)); };
    // The advanced world positions stay on the x87 stack until the local positions are formed; the
    // rotations are written after the part look-ups, as floats.
    double pb2[4], pg2[4];
    Vec br2, gr2;
    // Positions and rotations advance with the old velocities and spins; damping and gravity come
    // afterwards and take effect at the next update. The break sets w of velocity and spin to 0,
    // so w does not drift.
    for (uint32_t i = 0; i < 4; ++i) {
      pb2[i] = advance(tf(pb + 4 * i), tf(self + TurretObject::kBaseVelocity + 4 * i));
      pg2[i] = advance(tf(pg + 4 * i), tf(self + TurretObject::kGunVelocity + 4 * i));
      br2.v[i] = static_cast<float>(advance(base_rot.v[i], tf(self + TurretObject::kBaseSpin + 4 * i)));
      gr2.v[i] = static_cast<float>(advance(gun_rot.v[i], tf(self + TurretObject::kGunSpin + 4 * i)));
    }
    auto scale = [&](uint32_t addr, uint32_t k) { stf32(addr, static_cast<float>(c.fprec(tf(addr) * tf(k)))); };
    for (uint32_t i = 0; i < 4; ++i) scale(self + TurretObject::kBaseSpin + 4 * i, guest_data::Float_315094);
    for (uint32_t i = 0; i < 4; ++i) scale(self + TurretObject::kGunSpin + 4 * i, guest_data::Float_2F3018);
    // Only y receives gravity and it is not damped; x and z are damped instead, with different
    // factors for base and gun.
    const double gravity = c.fprec(dt * tf(guest_data::Float_2F0AA0));
    scale(self + TurretObject::kBaseVelocity + Vec4::kX, guest_data::Float_30E270);
    scale(self + TurretObject::kBaseVelocity + Vec4::kZ, guest_data::Float_30E270);
    stf32(self + TurretObject::kBaseVelocity + Vec4::kY,
          static_cast<float>(c.fprec(tf(self + TurretObject::kBaseVelocity + Vec4::kY) - gravity)));
    scale(self + TurretObject::kGunVelocity + Vec4::kX, guest_data::Float_2F3018);
    scale(self + TurretObject::kGunVelocity + Vec4::kZ, guest_data::Float_2F3018);
    stf32(self + TurretObject::kGunVelocity + Vec4::kY,
          static_cast<float>(c.fprec(tf(self + TurretObject::kGunVelocity + Vec4::kY) - gravity)));
    Vec lb, lg;
    for (uint32_t i = 0; i < 4; ++i) {
      // Back to local positions by subtraction alone, with no turning back; this fits the set-up,
      // which moved the scene object's yaw into the parts and left its x, y and z rotation at
      // zero.
      lb.v[i] = static_cast<float>(c.fprec_sub(pb2[i], tf(spos + 4 * i)));
      lg.v[i] = static_cast<float>(c.fprec_sub(pg2[i], tf(spos + 4 * i)));
    }
    struct Write {
      uint32_t key;
      uint32_t field;
      const Vec* value;
    };
    uint32_t w_site = 32;
    // The look-up is repeated for each write, so a missing part loses only its own values and the
    // other part still moves.
    for (const Write& w : {Write{base_key, SceneFields::kPosition, &lb}, Write{gun_key, SceneFields::kPosition, &lg},
                           Write{base_key, SceneFields::kRotation, &br2}, Write{gun_key, SceneFields::kRotation, &gr2}}) {
      uint32_t part = find_part(c, site(w_site++), scene, w.key);
      if (part == 0) continue;
      store_vec(part + w.field, *w.value);
      st8(part + SceneFields::kTransformValid, 0);
    }
    struct Landing {
      uint32_t velocity, key, selector;
      float height;
      uint32_t first_site;
    };
    for (const Landing& l : {Landing{TurretObject::kBaseVelocity, base_key, TurretAim::kSelectorBase, lb.v[1], 36},
                             Landing{TurretObject::kGunVelocity, gun_key, TurretAim::kSelectorGun, lg.v[1], 39}}) {
      // Landing needs downward motion and a local height below one, so a part thrown upwards from
      // a low position is not caught at the start.
      c.fcom(tf(self + l.velocity + Vec4::kY), zero);
      if (c.g_fpu_cmp != -1) continue;
      c.fcom(l.height, one);
      if (c.g_fpu_cmp != -1) continue;
      uint32_t part = find_part(c, site(l.first_site), scene, l.key);
      if (part == 0 || (ld16(part + SceneFields::kFlags) & TurretAim::kShownBit) == 0) continue;
      // Clearing the bit makes landing a single event: the test above fails from then on and no
      // second object is created.
      st16(part + SceneFields::kFlags, ld16(part + SceneFields::kFlags) & static_cast<uint16_t>(~TurretAim::kShownBit));
      uint32_t q = f + TurretFrame::kShot;
      // Asked after the new positions were written, so the object appears where the part is now.
      c.call_this(site(l.first_site + 1), TurretObject_GetPartPosition, self, q, l.selector);
      c.icall_cdecl(site(l.first_site + 2), guest_addr::CreateTypedObject, TurretAim::kLandPackage, TurretAim::kLandSpawn,
                    ld32(q + Vec4::kX), ld32(q + Vec4::kY), ld32(q + Vec4::kZ), ld32(q + Vec4::kW), 0u, 0u, 0u, 0u, 0u,
                    1.0f);
    }
    // Parts landed at height 0.5 are hidden but the result stays 2; only when both heights are
    // below zero does it become 0xFFFFFFFF.
    c.fcom(lb.v[1], zero);
    if (c.g_fpu_cmp == -1) {
      c.fcom(lg.v[1], zero);
      if (c.g_fpu_cmp == -1) result = 0xFFFFFFFFu;
    }
  } else if (entry_base != 0 && entry_gun != 0) {
    // Sets the gun on its mount at each resting update, which removes any displacement left by the
    // recoil.
    uint32_t p = f + TurretFrame::kPosition;
    store_vec(p, mount);
    c.icall_this(site(42), guest_addr::SceneObject_SetPosition, entry_gun, p);
  }
  // The frame is given back explicitly because its destructor would run only after c.ret has done
  // the return.
  frame.release();
  c.g_eax = result;
  c.ret(0);
}
