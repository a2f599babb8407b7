// Keyframe track evaluation: the forward-only key search from the caller's cursor, linear blends
// between two keys (a spherical blend for quaternions) and the spline of up to four keys.
// Single precision throughout, in the order of the formulas.
#include "title/engine/large_routine_driver/anim_track.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/large_routine_driver/body_maths.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// A key is its time and then its values, so the stride is four bytes for each value plus four for
// the time.
float key_time(uint32_t keys, uint32_t stride, int32_t k) {
  return ldf32(keys + stride * static_cast<uint32_t>(k) + PackageAnimTrack::kKeyTime);
}

float key_value(uint32_t keys, uint32_t stride, int32_t k, uint32_t comp) {
  return ldf32(keys + stride * static_cast<uint32_t>(k) + PackageAnimTrack::kKeyValues + 4 * comp);
}

// The linear search: the last key at or before time from the cursor on; stored in the cursor.
int32_t linear_search(uint32_t keys, uint32_t stride, int32_t count, uint32_t cursor, float time) {
  // The search never steps back, so a caller whose time jumps backwards has to reset the cursor
  // first. A key exactly at the time counts as reached: with keys at 0, 1 and 2, time 1 stops at
  // index 1. Among keys with equal times it moves on to the last one.
  int32_t last = count - 1;
  int32_t i = lds32(cursor + AnimTrackCursor::kIndex);
  while (i < last && key_time(keys, stride, i + 1) <= time) ++i;
  st32(cursor + AnimTrackCursor::kIndex, static_cast<uint32_t>(i));
  return i;
}

// The segment of a linear track: keys k0 and k1 and the weight u of k0; true when run out.
struct LinearSegment {
  int32_t k0, k1;
  // This is the weight of the earlier key, so it falls from 1 to 0 as time crosses the segment.
  float u;
  bool ended;
};

LinearSegment linear_segment(uint32_t keys, uint32_t stride, int32_t count, uint32_t cursor, float time) {
  int32_t i = linear_search(keys, stride, count, cursor, time);
  if (i < count - 1) {
    // With keys at 1 and 3 and time 1.5 the weight is (3 - 1.5) / 2 = 0.75. Once the cursor's key
    // has been reached, the search has passed over equal times, so the divisor is above zero.
    float t0 = key_time(keys, stride, i), t1 = key_time(keys, stride, i + 1);
    return {i, i + 1, (t1 - time) / (t1 - t0), false};
  }
  // On the last key both indices are the same, which makes the blend return that key's value
  // unchanged. A time exactly on the last key already counts as run out.
  return {i, i, ldf32(guest_data::FloatOne), true};
}

void linear_blend(uint32_t keys, uint32_t stride, const LinearSegment& seg, uint32_t out, uint32_t width) {
  for (uint32_t k = 0; k < width; ++k) {
    float v0 = key_value(keys, stride, seg.k0, k), v1 = key_value(keys, stride, seg.k1, k);
    // With v0 = 10, v1 = 20 and weight 0.75 this gives 20 - 10 x 0.75 = 12.5.
    stf32(out + 4 * k, v1 + (v0 - v1) * seg.u);
  }
}

// The spline of the window around the time's segment, component by component.
uint8_t eval_spline(uint32_t keys, uint32_t out, uint32_t cursor, float time, int32_t count, int32_t width) {
  uint32_t stride = 4 * static_cast<uint32_t>(width + 1);
  // Here i ends as the first key later than the time, or count when there is none, unlike the
  // linear search, which stops on the key before.
  int32_t i = lds32(cursor + AnimTrackCursor::kIndex);
  while (i < count && !(key_time(keys, stride, i) > time)) ++i;
  // The window reaches two keys back and one ahead of i, clipped to the track. With five keys at
  // times 0 to 4, time 2.5 gives i = 3 and the window 1 to 4; time 0.5 gives i = 1 and the window
  // 0 to 2; past the end, i = 5 leaves keys 3 and 4 with p = 2.
  int32_t first = i - 2 > 0 ? i - 2 : 0;
  int32_t end = i + 1 < count - 1 ? i + 1 : count - 1;
  int32_t n = end - first + 1;
  int32_t p = i - first;
  // The cursor keeps the window's start, not i, so the next search begins up to two keys earlier
  // and finds the same segment again.
  st32(cursor + AnimTrackCursor::kIndex, static_cast<uint32_t>(first));
  float one = ldf32(guest_data::FloatOne);
  float three = ldf32(guest_data::FloatThree);
  float minus_two = ldf32(guest_data::Float_2F6B50);
  float two = ldf32(guest_data::FloatTwo);
  float zero = ldf32(guest_data::FloatZero);
  for (int32_t k = 0; k < width; ++k) {
    uint32_t comp = static_cast<uint32_t>(k);
    float result = 0.0f;
    if (n <= 0) {
      result = 0.0f;
    } else if (n == 1) {
      result = key_value(keys, stride, first, comp);
    } else if (n == 2) {
      float a0 = key_value(keys, stride, first, comp), a1 = key_value(keys, stride, first + 1, comp);
      // p is 2 in a two-key window only when the time has passed both keys, so the last value is
      // held.
      if (p == 2) {
        result = a1;
      } else {
        float t0 = key_time(keys, stride, first), t1 = key_time(keys, stride, first + 1);
        float inv = one / (t1 - t0);
        float s = time - t0;
        float slope = (a1 - a0) * inv;
        // An ease from a0 to a1 with zero slope at both ends. Over times 0 to 2 and values 0 to 4,
        // time 1 gives 3 - 1 = 2, the midpoint.
        result = a0 + (s * s) * (three * slope * inv + s * minus_two * slope * inv * inv);
      }
    } else if (n == 3) {
      float a0 = key_value(keys, stride, first, comp), a1 = key_value(keys, stride, first + 1, comp);
      float a2 = key_value(keys, stride, first + 2, comp);
      float t0 = key_time(keys, stride, first), t1 = key_time(keys, stride, first + 1);
      float t2 = key_time(keys, stride, first + 2);
      // The slope at the middle key is taken across its two neighbours.
      float m1 = (a2 - a0) * (one / (t2 - t0));
      // Three keys occur at either end of the track. ae and te are the far end of the segment
      // holding the time: the first key when p is 1, the last when p is 2.
      float ae = p != 2 ? a0 : a2;
      float te = p != 2 ? t0 : t2;
      float s = time - t1;
      float q = te - t1;
      float inv_q = one / q;
      // Makes the parabola leave the middle key with slope m1 and meet ae exactly at te. For
      // values 0, 1, 4 at times 0, 1, 2 and time 1.5, c2 is 1 and the result 1 + 0.5 x 2.5 = 2.25.
      float c2 = ((ae - a1) - m1 * q) * inv_q * inv_q;
      result = a1 + s * (m1 + s * (c2 + s * zero));
    } else {
      float a0 = key_value(keys, stride, first, comp), a1 = key_value(keys, stride, first + 1, comp);
      float a2 = key_value(keys, stride, first + 2, comp), a3 = key_value(keys, stride, first + 3, comp);
      float t0 = key_time(keys, stride, first), t1 = key_time(keys, stride, first + 1);
      float t2 = key_time(keys, stride, first + 2), t3 = key_time(keys, stride, first + 3);
      // A full window has the time between keys 1 and 2. Keys 0 and 3 serve just to set the slopes
      // at those two, so neighbouring segments share a slope where they meet.
      float m1 = (a2 - a0) * (one / (t2 - t0));
      float m2 = (a3 - a1) * (one / (t3 - t1));
      float inv = one / (t2 - t1);
      float d = (a2 - a1) * inv;
      float s = time - t1;
      float c2 = ((three * d - two * m1) - m2) * inv;
      // c2 and c3 are the cubic's coefficients that reach a2 with slope m2 at t2.
      float c3 = ((m1 + m2) - two * d) * inv * inv;
      result = a1 + s * (m1 + s * (c2 + s * c3));
    }
    stf32(out + 4 * comp, result);
  }
  return i >= count ? 1 : 0;
}

uint32_t track_keys(uint32_t track) { return guest_self_relative(track + PackageAnimTrack::kKeys); }
// The sign selects the method: a negative count marks a spline track, and its magnitude is the
// number of keys.
int32_t track_count(uint32_t track) { return lds16(track + PackageAnimTrack::kCount); }

}  // namespace

// (keys, out, cursor, time, keyCount, width): the spline value; AL = 1 when the track ran out.
GUEST_FUNCTION(0x252510, AnimTrack_EvalSpline) {
  uint8_t flag = eval_spline(c.arg(0), c.arg(1), c.arg(2), c.arg_f32(3), static_cast<int32_t>(c.arg(4)),
                             static_cast<int32_t>(c.arg(5)));
  c.set_al(flag);
  c.ret(0);
}

// (track, cursor, time, out): one float.
GUEST_FUNCTION(0x252CD0, AnimTrack_EvalScalar) {
  uint32_t track = c.arg(0), cursor = c.arg(1), out = c.arg(3);
  // The time is also kept as raw bits, to be passed on as a stack word without a float conversion.
  uint32_t time_bits = c.arg(2);
  float time = c.arg_f32(2);
  int32_t count = track_count(track);
  uint32_t keys = track_keys(track);
  if (count < 0) {
    // The spline takes out before cursor, the reverse of this function's order. Its AL is left in
    // place as the ended flag, so nothing sets it again here.
    c.call_cdecl(site(1), AnimTrack_EvalSpline, keys, out, cursor, time_bits, static_cast<uint32_t>(-count), 1u);
    c.ret(0);
    return;
  }
  LinearSegment seg = linear_segment(keys, 8, count, cursor, time);
  linear_blend(keys, 8, seg, out, 1);
  c.set_al(seg.ended ? 1 : 0);
  c.ret(0);
}

// (track, cursor, time, out[4]): x, y, z and a fourth component 0.
GUEST_FUNCTION(0x252DF0, AnimTrack_EvalVec3) {
  uint32_t track = c.arg(0), cursor = c.arg(1), out = c.arg(3);
  uint32_t time_bits = c.arg(2);
  float time = c.arg_f32(2);
  int32_t count = track_count(track);
  uint32_t keys = track_keys(track);
  if (count < 0) {
    uint8_t flag = 0;
    {
      // The spline writes three floats to a local buffer. The inner block closes before the
      // return, ending the buffer's life first, which is why the flag is saved outside it.
      GuestLocal buf(c, 16, 4);
      c.call_cdecl(site(1), AnimTrack_EvalSpline, keys, buf.addr(), cursor, time_bits, static_cast<uint32_t>(-count),
                   3u);
      flag = c.al();
      guest_copy(out, buf.addr(), 12);
      stf32(out + Vec4::kW, 0.0f);
    }
    c.set_al(flag);
    c.ret(0);
    return;
  }
  LinearSegment seg = linear_segment(keys, 16, count, cursor, time);
  linear_blend(keys, 16, seg, out, 3);
  // The fourth component goes through the weight as well, which still leaves zero.
  stf32(out + Vec4::kW, ldf32(guest_data::FloatZero) * seg.u);
  c.set_al(seg.ended ? 1 : 0);
  c.ret(0);
}

// (track, cursor, time, out[4]): a quaternion, blended spherically or by the spline and
// normalised when long enough.
GUEST_FUNCTION(0x252FE0, AnimTrack_EvalQuat) {
  uint32_t track = c.arg(0), cursor = c.arg(1), out = c.arg(3);
  uint32_t time_bits = c.arg(2);
  float time = c.arg_f32(2);
  int32_t count = track_count(track);
  uint32_t keys = track_keys(track);
  uint8_t flag = 0;
  if (count < 0) {
    {
      GuestLocal buf(c, 16, 4);
      c.call_cdecl(site(1), AnimTrack_EvalSpline, keys, buf.addr(), cursor, time_bits, static_cast<uint32_t>(-count),
                   4u);
      flag = c.al();
      DriverQuat q = driver_quat_load(buf.addr());
      // Stored unnormalised first, so this value stands if the length turns out too small to
      // divide by.
      driver_quat_store(out, q);
      float l2 = (((q.x * q.x) + (q.y * q.y)) + (q.z * q.z)) + (q.w * q.w);
      if (!(l2 < ldf32(guest_data::FloatZero))) {
        float l = driver_length(c, l2);
        if (l > ldf32(guest_data::NormaliseMinLength)) {
          // A quaternion (0, 0, 0, 2) has length 2 and is scaled by 0.5 to (0, 0, 0, 1).
          float inv = ldf32(guest_data::FloatOne) / l;
          driver_quat_store(out, {q.x * inv, q.y * inv, q.z * inv, q.w * inv});
        }
      }
    }
    c.set_al(flag);
    c.ret(0);
    return;
  }
  LinearSegment seg = linear_segment(keys, 20, count, cursor, time);
  {
    GuestLocal start(c, 16, 4);
    GuestLocal end(c, 16, 4);
    GuestLocal result(c, 16, 4);
    // The start is the later key and the end the earlier one, because the weight belongs to k0.
    // Swapping them would need 1 - u instead.
    guest_copy(start.addr(), keys + 20 * static_cast<uint32_t>(seg.k1) + PackageAnimTrack::kKeyValues, 16);
    guest_copy(end.addr(), keys + 20 * static_cast<uint32_t>(seg.k0) + PackageAnimTrack::kKeyValues, 16);
    c.icall_this(site(2), guest_addr::QuatSlerp, start.addr(), result.addr(), end.addr(), seg.u);
    guest_copy(out, result.addr(), 16);
  }
  c.set_al(seg.ended ? 1 : 0);
  c.ret(0);
}

// (track, cursor, time, out, width): width floats.
GUEST_FUNCTION(0x253260, AnimTrack_EvalVector) {
  uint32_t track = c.arg(0), cursor = c.arg(1), out = c.arg(3);
  uint32_t time_bits = c.arg(2);
  float time = c.arg_f32(2);
  int32_t width = static_cast<int32_t>(c.arg(4));
  int32_t count = track_count(track);
  uint32_t keys = track_keys(track);
  if (count < 0) {
    c.call_cdecl(site(1), AnimTrack_EvalSpline, keys, out, cursor, time_bits, static_cast<uint32_t>(-count),
                 static_cast<uint32_t>(width));
    c.ret(0);
    return;
  }
  // A width of 3 gives 16 bytes, the same key layout that the three-component evaluator reads.
  uint32_t stride = 4 * static_cast<uint32_t>(width + 1);
  LinearSegment seg = linear_segment(keys, stride, count, cursor, time);
  // A width of zero or less writes nothing; cast directly, a negative one would become a huge loop
  // count.
  linear_blend(keys, stride, seg, out, width > 0 ? static_cast<uint32_t>(width) : 0u);
  c.set_al(seg.ended ? 1 : 0);
  c.ret(0);
}
