// The root motion of a blend track's clips at one or two tick positions around its phase, blended
// over the segment's keys: clamped at the ends of a non-looping track, drawn towards the clip's end
// pose or wrapped with one cycle's displacement added on a looping one.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/common/layouts.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package_util.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/engine/float_classes_b/track_access.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

inline constexpr uint32_t kFlagOneRecord = 0x80;   // one record, the unscaled tick step
inline constexpr uint32_t kFlagLoopShift = 0x40;   // a looping track's modes one higher
inline constexpr uint32_t kFlagOwnFlags = 0x8000;  // the root-motion flags are this argument's
// Forces the fraction to 0, so just the segment's first key is sampled.
inline constexpr uint8_t kModelSingleClip = 0x4;
inline constexpr uint32_t kClipEndPose = 112;      // PoseTransform: the root pose one frame past the last
inline constexpr uint32_t kOrderPass = 4;          // the order word the clip routines do not read
// Modes place a record one step before or after the phase. Mode 2 has no name here: it matches
// neither test and samples at the phase itself.
inline constexpr int32_t kModeBefore = 1;
inline constexpr int32_t kModeAfter = 3;
inline constexpr uint8_t kCompleted = 4;
inline constexpr uint8_t kNoClip = 8;

void put_identity(uint32_t pose) {
  // Seven zero words cover the four of the translation and the rotation's x, y and z; w then takes
  // the title's constant one.
  guest_fill32(pose, 0, 7);
  st32(pose + PoseTransform::kRotation + Vec4::kW, ld32(guest_data::FloatOne));
}

// The key's clip: through its package reference, or by its prepared lookup ID in the root.
uint32_t resolve_clip(GuestContext& c, GuestSite site, uint32_t key, uint32_t root) {
  // Unlike TrackKey_GetClip, this rebuilds the lookup ID from the key on every call, and it needs
  // a non-null root when the key has no package. The site is passed in so that the calls carry
  // return sites of the calling guest function.
  uint32_t entry = 0;
  if (ld32(key + TrackKey::kClipRef + PackageRef::kPackage) != 0) {
    c.icall_this(site(2), guest_addr::PackageRef_Get108, key + TrackKey::kClipRef);
    entry = c.g_eax;
  } else {
    uint32_t id = ld32(key + TrackKey::kClipRef + PackageRef::kId);
    st32(key + TrackKey::kLookupId, id);
    // -1 also has bit 31 set, so it must be excluded before the flag test. An ID of 0x83000002
    // found at index 5 is cached as 0x83000005.
    if (id != TrackKey::kNoLookup && (id & TypedId::kPlainFlag) != 0) {
      c.icall_cdecl(site(3), guest_addr::IdTable_Find, id, root + TrackRoot::kClips, TrackRoot::kClipEntrySize);
      int32_t index = static_cast<int32_t>(c.g_eax);
      if (index >= 0)
        st32(key + TrackKey::kLookupId, (ld32(key + TrackKey::kLookupId) & ~TypedId::kIndexMask) |
                                            static_cast<uint32_t>(index) | TypedId::kPlainFlag);
    }
    entry = package_table_entry(c, site(4), root + TrackRoot::kClips, ld32(key + TrackKey::kLookupId),
                                TrackRoot::kClipEntrySize);
  }
  return entry == 0 ? 0 : ld32(entry + TrackRoot::kEntryObject);
}

// Computes a + t (b - a), rounding after each step under the precision control. Rearranging it as
// a (1 - t) + b t could change the last bits. t is not clamped.
double lerp(GuestContext& c, float a, float b, double t) {
  return c.fprec_add(a, c.fprec_mul(t, c.fprec_sub(b, a)));
}

// out = a (x) b, the quaternion product; out may be a or b.
void quat_product(GuestContext& c, uint32_t out, uint32_t a, uint32_t b) {
  auto m = [&](double p, double q) { return c.fprec_mul(p, q); };
  // All eight components are read before the first store, which is what lets out be a or b. The
  // order of the sums below decides the rounding, so it must stay as written.
  double ax = ldf32(a + Vec4::kX), ay = ldf32(a + Vec4::kY), az = ldf32(a + Vec4::kZ), aw = ldf32(a + Vec4::kW);
  double bx = ldf32(b + Vec4::kX), by = ldf32(b + Vec4::kY), bz = ldf32(b + Vec4::kZ), bw = ldf32(b + Vec4::kW);
  double x = c.fprec_sub(c.fprec_add(c.fprec_add(m(aw, bx), m(ax, bw)), m(ay, bz)), m(az, by));
  double y = c.fprec_add(c.fprec_add(c.fprec_sub(m(aw, by), m(ax, bz)), m(ay, bw)), m(az, bx));
  double z = c.fprec_add(c.fprec_sub(c.fprec_add(m(aw, bz), m(ax, by)), m(ay, bx)), m(az, bw));
  double w = c.fprec_sub(c.fprec_sub(c.fprec_sub(m(aw, bw), m(ax, bx)), m(ay, by)), m(az, bz));
  stf32(out + Vec4::kX, static_cast<float>(x));
  stf32(out + Vec4::kY, static_cast<float>(y));
  stf32(out + Vec4::kZ, static_cast<float>(z));
  stf32(out + Vec4::kW, static_cast<float>(w));
}

// The slerp of q0 towards q1 by t, written to out through a local (out may be q0).
void slerp_to(GuestContext& c, uint32_t ret, uint32_t out, uint32_t q0, uint32_t q1, float t) {
  // QuatSlerp writes to a local and the copy is made afterwards, so q0 is not overwritten while
  // the call is still using it.
  GuestLocal q(c, Vec4::kSize, 4);
  c.icall_this(ret, guest_addr::QuatSlerp, q0, q.addr(), q1, std::bit_cast<uint32_t>(t));
  guest_copy(out, c.g_eax, Vec4::kSize);
}

// x is a frame position in the clip, not an offset into the key's range; its bits are passed as a
// plain word.
void sample_at(GuestContext& c, uint32_t ret, uint32_t clip, float x, uint32_t out, uint32_t m) {
  c.icall_this(ret, guest_addr::AnimClip_SampleRootMotion, clip, std::bit_cast<uint32_t>(x), out, kOrderPass, m);
}

// Samples each key k of the segment for each record j into s[j][k], then blends over k into out.
// modes is the address of one 32-bit word per record. Apart from the identity poses written at the
// start, out is not touched until every key has been sampled.
uint8_t sample_root_motion(GuestContext& c, GuestSite site, uint32_t self, uint32_t out, uint32_t flags,
                           uint32_t modes, uint8_t model_flags) {
  uint32_t n = (flags & kFlagOneRecord) != 0 ? 1 : 2;
  for (uint32_t j = 0; j < n; ++j) put_identity(out + PoseTransform::kSize * j);
  uint32_t root = blend_track_root(self);
  if (root == 0) return kCompleted;
  BlendSegment seg = blend_track_segment(c, site(1), self);
  uint32_t keys = 1;
  if ((model_flags & kModelSingleClip) != 0)
    seg.fraction = 0.0f;
  else if (seg.fraction > ldf32(guest_data::FloatThousandth))
    keys = 2;
  bool loops = (ld32(self + AnimTrack::kFlags) & AnimTrack::kFlagLoop) != 0;
  GuestLocal samples(c, 4 * PoseTransform::kSize, 4);  // s[j][k] at (2 j + k)
  GuestLocal end_pose(c, PoseTransform::kSize, 4);
  GuestLocal other(c, PoseTransform::kSize, 4);         // the last frame's or the first frame's
  GuestLocal cycle(c, PoseTransform::kSize, 4);
  GuestLocal identity(c, Vec4::kSize, 4);
  for (uint32_t k = 0; k < keys; ++k) {
    uint32_t key = blend_track_key(self, seg.index + k);
    uint32_t clip = resolve_clip(c, site, key, root);
    if (clip == 0) return kNoClip;
    // The root-motion flags come from the caller if it says so, otherwise from the track once its
    // keys-loaded flag is set, otherwise from the clip. In the last case the two keys of a segment
    // can differ.
    uint32_t m = (flags & kFlagOwnFlags) != 0 ? flags
                 : (ld32(self + AnimTrack::kFlags) & AnimTrack::kFlagKeysLoaded) != 0
                     ? ld16(self + BlendTrack::kKeyListBits)
                     : ld16(clip + AnimClip::kRootMotionFlags);
    m &= RootMotion::kMask;
    KeyFrames frames = blend_track_key_frames(key, clip);
    // end is one past the range's last frame: first 3 and span 7 give end 10 and last 9.
    int32_t end = frames.first + frames.span;
    double last = static_cast<double>(end - 1);
    double r0 = blend_track_key_offset(c, site(5), self, frames.span);
    // e is the number of clip frames in one tick: 30 fps at 60 ticks per second gives 0.5.
    double e = c.fprec_div(static_cast<double>(ld16(clip + AnimClip::kFrameRate)),
                           x87_step::fild_unsigned(c, ld32(guest_data::TickRate)));
    // Taken before e is scaled. With last 9 and e 0.5, b is 8.5, which leaves one tick of room
    // below the last frame for a later record.
    double b = c.fprec_sub(last, e);
    if ((flags & kFlagOneRecord) == 0)
      e = c.fprec_mul(e, static_cast<double>(ldf32(guest_data::ScaledTickOverFrameRate)));
    // Set by the before and after modes, and kept for the later records of the same key. A record
    // at the phase that comes first uses 0.
    double g = 0.0;
    for (uint32_t j = 0; j < n; ++j) {
      int32_t mode = lds32(modes + 4 * j);
      if (mode == 0) break;
      // Turns the pair before and at the phase (1, 2) into at and after (2, 3), so a looping track
      // does not step back across its start.
      if (loops && (flags & kFlagLoopShift) != 0) ++mode;
      uint32_t s = samples.addr() + PoseTransform::kSize * (2 * j + k);
      uint32_t st = s + PoseTransform::kTranslation;
      uint32_t sq = s + PoseTransform::kRotation;
      // With no root-motion flags there is nothing to sample, and the record is an identity pose.
      if (m == 0) {
        put_identity(s);
        continue;
      }
      double r = r0;
      if (mode == kModeAfter) {
        r = c.fprec_add(r0, e);
        g = e;
        b = last;
      } else if (mode == kModeBefore) {
        g = e;
        r = c.fprec_sub(r0, e);
        // Stepping back stops at the start of the range, on a looping track too; it does not wrap
        // to the end.
        if (r < 0.0) r = 0.0;
      }
      double x = c.fprec_add(static_cast<double>(frames.first), r);
      // Reached only if the range's first frame or the phase offset is negative. The sample is
      // then drawn towards identity by g: 0 leaves it as it is, 0.5 halves the translation.
      if (x < 0.0) {
        sample_at(c, site(6), clip, static_cast<float>(x), s, m);
        for (uint32_t i = 0; i < 4; ++i)
          stf32(st + 4 * i, static_cast<float>(lerp(c, ldf32(st + 4 * i), 0.0f, g)));
        guest_fill32(identity.addr(), 0, 3);
        st32(identity.addr() + Vec4::kW, ld32(guest_data::FloatOne));
        slerp_to(c, site(7), sq, sq, identity.addr(), static_cast<float>(g));
      } else {
        // With last 9 and b 8.5, x = 9.2 becomes 9 and x = 8.7 becomes 8.5. In the after mode b
        // equals last, so only the first limit has an effect.
        if (!loops) {
          if (x > last)
            x = last;
          else if (x > b)
            x = b;
        }
        // The limits above keep a non-looping track at or below last, so the other branch serves
        // looping tracks alone.
        if (x <= last) {
          sample_at(c, site(8), clip, static_cast<float>(x), s, m);
        } else {
          // The extraction is given a copy, so the pose stored in the clip is not passed to it.
          guest_copy(end_pose.addr(), clip + kClipEndPose, PoseTransform::kSize);
          c.icall_this(site(9), guest_addr::AnimClip_ExtractRootMotion, clip, end_pose.addr(), kOrderPass, m);
          uint32_t et = end_pose.addr() + PoseTransform::kTranslation;
          uint32_t eq = end_pose.addr() + PoseTransform::kRotation;
          uint32_t ot = other.addr() + PoseTransform::kTranslation;
          uint32_t oq = other.addr() + PoseTransform::kRotation;
          if (x < static_cast<double>(end)) {
            c.icall_this(site(10), guest_addr::AnimClip_GetRootMotion, clip, static_cast<uint32_t>(end - 1),
                         other.addr(), kOrderPass, m);
            // t runs from 1 at the last frame to 0 at end, so the motion joins up on both sides.
            // With end 10, x = 9.25 gives t = 0.75: three quarters last frame, one quarter end
            // pose.
            double t = c.fprec_sub(static_cast<double>(end), x);
            for (uint32_t i = 0; i < 3; ++i)
              stf32(st + 4 * i, static_cast<float>(lerp(c, ldf32(et + 4 * i), ldf32(ot + 4 * i), t)));
            slerp_to(c, site(11), sq, eq, oq, static_cast<float>(t));
          } else {
            // Past the end, one cycle's displacement is the end pose relative to frame 0: a
            // difference for the translation, a quotient for the rotation.
            c.icall_this(site(12), guest_addr::AnimClip_GetRootMotion, clip, 0u, other.addr(), kOrderPass, m);
            uint32_t ct = cycle.addr() + PoseTransform::kTranslation;
            uint32_t cq = cycle.addr() + PoseTransform::kRotation;
            for (uint32_t i = 0; i < 4; ++i)
              stf32(ct + 4 * i, static_cast<float>(c.fprec_sub(ldf32(et + 4 * i), ldf32(ot + 4 * i))));
            // Negating x, y and z gives the conjugate, which for a unit quaternion is its inverse.
            for (uint32_t i = 0; i < 3; ++i) stf32(oq + 4 * i, -ldf32(oq + 4 * i));
            quat_product(c, cq, eq, oq);
            double w = 0.0;
            // The remainder is taken of r, which counts from the range's first frame. First 3,
            // span 7 and r = 7.5 give w = 0.5, so frame 3.5 is sampled. A span of 0 skips the
            // division and samples the first frame.
            if (frames.span != 0) {
              c.fpush(r);
              c.fpush(static_cast<double>(frames.span));
              c.icall(site(13), guest_addr::Crt_fmod);
              w = c.fpop();
            }
            sample_at(c, site(14), clip, static_cast<float>(c.fprec_add(static_cast<double>(frames.first), w)), s, m);
            for (uint32_t i = 0; i < 4; ++i)
              stf32(st + 4 * i, static_cast<float>(c.fprec_add(ldf32(st + 4 * i), ldf32(ct + 4 * i))));
            quat_product(c, sq, sq, cq);
          }
        }
      }
      // The translation's w is not part of the motion, and the loops above may have computed a
      // value for it.
      st32(st + Vec4::kW, 0);
    }
  }
  for (uint32_t j = 0; j < n; ++j) {
    uint32_t o = out + PoseTransform::kSize * j;
    uint32_t s0 = samples.addr() + PoseTransform::kSize * (2 * j);
    uint32_t s1 = s0 + PoseTransform::kSize;
    // With one key the second sample was not written, so the first is copied and not blended.
    if (keys == 1) {
      guest_copy(o, s0, PoseTransform::kSize);
      continue;
    }
    for (uint32_t i = 0; i < 4; ++i)
      stf32(o + 4 * i, static_cast<float>(lerp(c, ldf32(s0 + 4 * i), ldf32(s1 + 4 * i), seg.fraction)));
    slerp_to(c, site(15), o + PoseTransform::kRotation, s0 + PoseTransform::kRotation, s1 + PoseTransform::kRotation,
             seg.fraction);
  }
  return kCompleted;
}

}  // namespace

// Answers 4 when done or nothing was to be done, 8 when a key of the segment has no clip (the
// output then keeps identity poses).
GUEST_FUNCTION(0x214BE0, BlendTrack_SampleRootMotion) {
  // Four argument words make up the 16 bytes popped below. Only the low byte of the fourth is
  // used, and the answer is returned in AL.
  uint8_t result = sample_root_motion(c, site, c.g_ecx, c.arg(0), c.arg(1), c.arg(2), static_cast<uint8_t>(c.arg(3)));
  c.set_al(result);
  c.ret(16);
}
