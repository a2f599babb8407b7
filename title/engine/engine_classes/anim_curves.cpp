// The three samplers of the animation channel blocks: scalar channels at one frame, whole poses
// at one frame, and poses between two frames. They share the key search (from the segment of
// the record's search frame), the coefficient decode into a column of the scratch matrix, and
// the evaluation of four columns at a time against the powers of the frame. All arithmetic is
// single precision in the order written; the rotation rebuild's square root is the x87's,
// rounded to single on the store (the correctly rounded single square root).
#include "title/engine/engine_classes/anim_curves.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// The key that covers a frame: its coefficient mask, its first coefficient, its running end and
// the address of its key word.
struct CurveKeyFound {
  uint32_t mask;
  uint32_t coefs;
  uint32_t end;
  uint32_t word;
};

uint32_t curve_mask_floats(uint32_t mask) {
  return static_cast<uint32_t>(std::popcount(mask & AnimCurveKey::kMaskBits));
}

// Walks the keys from the start of the search frame's segment until the running end reaches f
// (an unsigned compare).
CurveKeyFound curve_search(uint32_t stream, uint32_t floats, uint32_t f, uint32_t rec) {
  int32_t seg =
      lds32(rec + AnimSampleRecord::kSearchFrame) >> AnimCurveChannel::kFramesPerSegmentShift;
  int32_t segs = static_cast<int32_t>(ld32(rec + AnimSampleRecord::kSegmentFrames) - 1u) >>
                 AnimCurveChannel::kFramesPerSegmentShift;
  uint32_t end;
  uint32_t word;
  uint32_t coefs;
  if (seg == 0) {
    end = ld32(rec + AnimSampleRecord::kSegmentStart);
    word = stream + AnimCurveChannel::kSegments +
           static_cast<uint32_t>(segs) * AnimCurveSegment::kSize;
    coefs = floats;
  } else {
    uint32_t entry = stream + AnimCurveChannel::kSegments +
                     static_cast<uint32_t>(seg - 1) * AnimCurveSegment::kSize;
    end = ld16(entry + AnimCurveSegment::kStartFrame);
    word = stream + ld16(entry + AnimCurveSegment::kKeyWord) * AnimCurveChannel::kWordSize;
    coefs = floats + ld16(entry + AnimCurveSegment::kFloatOffset) * AnimCurveChannel::kFloatSize;
  }
  for (;;) {
    uint32_t key = ld16(word);
    end += key >> AnimCurveKey::kDurationShift;
    uint32_t mask = key & AnimCurveKey::kMaskBits;
    if (f <= end) return {mask, coefs, end, word};
    coefs += curve_mask_floats(mask) * AnimCurveChannel::kFloatSize;
    word += AnimCurveChannel::kWordSize;
  }
}

uint32_t curve_cell(uint32_t matrix, uint32_t row, uint32_t col) {
  return matrix + row * AnimCurveScratch::kRowSize + col * AnimCurveScratch::kColumnSize;
}

// Row r of the column takes the next stored float when bit r of the mask is set, else 0.
void curve_decode(uint32_t mask, uint32_t coefs, uint32_t matrix, uint32_t col) {
  for (uint32_t r = 0; r < AnimCurveKey::kCoefficients; ++r) {
    if (mask & (1u << r)) {
      st32(curve_cell(matrix, r, col), ld32(coefs));
      coefs += AnimCurveChannel::kFloatSize;
    } else {
      stf32(curve_cell(matrix, r, col), 0.0f);
    }
  }
}

void curve_zero_column(uint32_t matrix, uint32_t col) {
  for (uint32_t r = 0; r < AnimCurveKey::kCoefficients; ++r)
    stf32(curve_cell(matrix, r, col), 0.0f);
}

// C0, t, t^2 .. t^5, each power the previous one times t.
void curve_store_powers(uint32_t table, int32_t frame) {
  float t = static_cast<float>(frame);
  stf32(table, ldf32(guest_data::FloatOne));
  float p = t;
  stf32(table + AnimCurveScratch::kColumnSize, p);
  for (uint32_t r = 2; r < AnimCurveKey::kCoefficients; ++r) {
    p = p * t;
    stf32(table + r * AnimCurveScratch::kColumnSize, p);
  }
}

// Every column: row 0 plus each power times its row, added in ascending powers; the value
// replaces row 0.
void curve_evaluate(uint32_t matrix, uint32_t powers) {
  for (uint32_t col = 0; col < AnimCurveScratch::kColumns; ++col) {
    float v = ldf32(curve_cell(matrix, 0, col));
    for (uint32_t r = 1; r < AnimCurveKey::kCoefficients; ++r) {
      v = v + ldf32(powers + r * AnimCurveScratch::kColumnSize) * ldf32(curve_cell(matrix, r, col));
    }
    stf32(curve_cell(matrix, 0, col), v);
  }
}

float curve_value(uint32_t matrix, uint32_t col) { return ldf32(curve_cell(matrix, 0, col)); }

bool curve_selected(uint32_t mask, uint32_t i) {
  return (ld32(mask + 4 * (i >> 5)) >> (i & 31u)) & 1u;
}

// f = n - 1 at or beyond the last frame (signed), else the larger of the frame and 0.
int32_t curve_clamp_frame(uint32_t self, int32_t frame) {
  int32_t last = static_cast<int32_t>(ld16(self + AnimCurveOwner::kFrameCount)) - 1;
  if (frame >= last) return last;
  return std::max(frame, 0);
}

// The channel walk: the next channel's stream and floats are taken before the channel is used.
struct CurveWalk {
  uint32_t stream;
  uint32_t floats;
  uint32_t next_stream = 0;
  uint32_t next_floats = 0;

  explicit CurveWalk(uint32_t block)
      : stream(block + AnimCurveBlock::kStreams),
        floats(block + ld16(block + AnimCurveBlock::kHeaderUnits) * AnimCurveBlock::kUnitSize) {}
  void begin_channel() {
    next_floats =
        floats + ld16(stream + AnimCurveChannel::kFloatCount) * AnimCurveChannel::kFloatSize;
    next_stream =
        stream + ld16(stream + AnimCurveChannel::kWordCount) * AnimCurveChannel::kWordSize;
  }
  void end_channel() {
    stream = next_stream;
    floats = next_floats;
  }
};

// A rotation's z channel and rebuilt w: a z at or above C2 carries the flag (z - C1, w
// negative); w^2 = C0 - sum, and a w^2 not above 0 (or NaN) stands as w.
struct CurveRotationZW {
  float z;
  float w;
};

enum class SquareOrder { kXZThenY, kXYThenZ, kXPlusYZ, kZPlusXY };

float curve_square_sum(SquareOrder order, float x, float y, float z) {
  switch (order) {
    case SquareOrder::kXZThenY:
      return (x * x + z * z) + y * y;
    case SquareOrder::kXYThenZ:
      return (x * x + y * y) + z * z;
    case SquareOrder::kXPlusYZ:
      return x * x + (y * y + z * z);
    case SquareOrder::kZPlusXY:
      return z * z + (x * x + y * y);
  }
  return 0.0f;
}

bool curve_z_flagged(float v) { return v >= ldf32(guest_data::FloatTwo); }

CurveRotationZW curve_rebuild(float x, float y, float v, bool flagged, SquareOrder order) {
  float z = flagged ? v - ldf32(guest_data::FloatFour) : v;
  float w2 = ldf32(guest_data::FloatOne) - curve_square_sum(order, x, y, z);
  float w = w2;
  if (w2 > 0.0f) {
    w = static_cast<float>(std::sqrt(static_cast<double>(w2)));
    if (flagged) w = -w;
  }
  return {z, w};
}

// Emission of the pose sampler's column by its slot type through the two cursors.
struct PoseCursors {
  uint32_t pos;
  uint32_t rot;
};

void pose_emit(PoseCursors& cur, uint32_t type, float v, bool full_group) {
  switch (type) {
    case AnimSlotType::kPositionY:
      stf32(cur.pos + Vec4::kY, v);
      return;
    case AnimSlotType::kPositionZ:
      stf32(cur.pos + Vec4::kZ, v);
      stf32(cur.pos + Vec4::kW, ldf32(guest_data::FloatOne));
      cur.pos += Vec4::kSize;
      return;
    case AnimSlotType::kRotationX:
      stf32(cur.rot + Vec4::kX, v);
      return;
    case AnimSlotType::kRotationY:
      stf32(cur.rot + Vec4::kY, v);
      return;
    case AnimSlotType::kRotationZ: {
      CurveRotationZW zw =
          curve_rebuild(ldf32(cur.rot + Vec4::kX), ldf32(cur.rot + Vec4::kY), v, curve_z_flagged(v),
                        full_group ? SquareOrder::kXZThenY : SquareOrder::kXYThenZ);
      stf32(cur.rot + Vec4::kZ, zw.z);
      stf32(cur.rot + Vec4::kW, zw.w);
      cur.rot += Vec4::kSize;
      return;
    }
    default:  // position x, and any type above it
      stf32(cur.pos + Vec4::kX, v);
      return;
  }
}

uint32_t slot_type_at(uint32_t col) { return guest_data::AnimCurveSlotTypes + 4 * col; }

}  // namespace

// Scalar channels at one frame: each selected channel's value to its own output slot.
GUEST_FUNCTION(0x23C800, AnimCurves_SampleFloats) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  uint32_t count = c.arg(1);
  int32_t frame = static_cast<int32_t>(c.arg(2));
  uint32_t select = c.arg(3);
  uint32_t out = c.arg(4);
  uint32_t rec = c.arg(5);
  int32_t f = curve_clamp_frame(self, frame);
  curve_store_powers(guest_data::AnimCurvePowers, f);
  const uint32_t matrix = guest_data::AnimCurveMatrix;
  CurveWalk walk(block);
  uint32_t channel_of[AnimCurveScratch::kColumns] = {};
  uint32_t col = 0;
  uint32_t i = 0;
  do {
    walk.begin_channel();
    if (curve_selected(select, i)) {
      CurveKeyFound key = curve_search(walk.stream, walk.floats, static_cast<uint32_t>(f), rec);
      curve_decode(key.mask, key.coefs, matrix, col);
      channel_of[col] = i;
      if (++col == AnimCurveScratch::kColumns) {
        curve_evaluate(matrix, guest_data::AnimCurvePowers);
        for (uint32_t k = 0; k < AnimCurveScratch::kColumns; ++k)
          stf32(out + 4 * channel_of[k], curve_value(matrix, k));
        col = 0;
      }
    }
    walk.end_channel();
  } while (++i < count);
  if (col != 0) {
    curve_evaluate(matrix, guest_data::AnimCurvePowers);
    for (uint32_t k = 0; k < col; ++k) stf32(out + 4 * channel_of[k], curve_value(matrix, k));
  }
  c.ret(28);
}

// Whole poses at one frame: positions {x, y, z, C0} for elements with translation, rotations
// {x, y, z, w} for every element, w rebuilt from x, y and z.
GUEST_FUNCTION(0x238940, AnimCurves_SamplePose) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  uint32_t count = c.arg(1);
  int32_t frame = static_cast<int32_t>(c.arg(2));
  uint32_t decode = c.arg(3);
  uint32_t translation = c.arg(4);
  PoseCursors cur{c.arg(5), c.arg(6)};
  uint32_t rec = c.arg(7);
  int32_t f = curve_clamp_frame(self, frame);
  curve_store_powers(guest_data::AnimCurvePowers, f);
  const uint32_t matrix = guest_data::AnimCurveMatrix;
  CurveWalk walk(block);
  uint32_t col = 0;
  uint32_t e = 0;
  do {
    uint32_t k = curve_selected(translation, e) ? AnimSlotType::kWithTranslation
                                                : AnimSlotType::kWithoutTranslation;
    bool decoded = curve_selected(decode, e);
    for (uint32_t j = 0; j < k; ++j) {
      walk.begin_channel();
      if (decoded) {
        CurveKeyFound key = curve_search(walk.stream, walk.floats, static_cast<uint32_t>(f), rec);
        curve_decode(key.mask, key.coefs, matrix, col);
      } else {
        curve_zero_column(matrix, col);
      }
      st32(slot_type_at(col), k - 1 - j);
      walk.end_channel();
      if (++col == AnimCurveScratch::kColumns) {
        curve_evaluate(matrix, guest_data::AnimCurvePowers);
        for (uint32_t q = 0; q < AnimCurveScratch::kColumns; ++q)
          pose_emit(cur, ld32(slot_type_at(q)), curve_value(matrix, q), true);
        col = 0;
      }
    }
  } while (++e < count);
  if (col != 0) {
    curve_evaluate(matrix, guest_data::AnimCurvePowers);
    for (uint32_t q = 0; q < col; ++q)
      pose_emit(cur, ld32(slot_type_at(q)), curve_value(matrix, q), false);
  }
  c.ret(36);
}

// Poses between frames f0 and f1: positions blended by the fraction, rotations rebuilt at both
// frames and interpolated along the sphere by the vector maths' slerp.
GUEST_FUNCTION(0x239D60, AnimCurves_SamplePoseAtTime) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  int32_t count = static_cast<int32_t>(c.arg(1));
  float time = c.arg_f32(2);
  uint32_t decode = c.arg(3);
  uint32_t translation = c.arg(4);
  uint32_t pos = c.arg(5);
  uint32_t rot = c.arg(6);
  uint32_t rec = c.arg(7);

  int32_t whole = sse_cvt_to_int32(static_cast<double>(time), c.g_mxcsr, true);
  float u = time - static_cast<float>(whole);
  int32_t last = static_cast<int32_t>(ld16(self + AnimCurveOwner::kFrameCount)) - 1;
  int32_t f0 = whole >= last ? last : std::max(whole, 0);
  int32_t f1 = f0 + 1 < last ? f0 + 1 : last;
  curve_store_powers(guest_data::AnimCurveNextPowers, f1);
  curve_store_powers(guest_data::AnimCurvePowers, f0);
  const uint32_t m0 = guest_data::AnimCurveMatrix;
  const uint32_t m1 = guest_data::AnimCurveNextMatrix;

  GuestLocal q(c, 3 * Vec4::kSize, 16);
  const uint32_t rot_a = q.addr();
  const uint32_t rot_b = rot_a + Vec4::kSize;
  const uint32_t slerped = rot_b + Vec4::kSize;
  float xa = 0.0f, ya = 0.0f, xb = 0.0f, yb = 0.0f;

  auto emit = [&](uint32_t col, bool full_group) {
    float a = curve_value(m0, col);
    float b = curve_value(m1, col);
    float d = b - a;
    d = u * d;
    float v = a + d;
    switch (ld32(slot_type_at(col))) {
      case AnimSlotType::kPositionY:
        stf32(pos + Vec4::kY, v);
        return;
      case AnimSlotType::kPositionZ:
        stf32(pos + Vec4::kZ, v);
        stf32(pos + Vec4::kW, ldf32(guest_data::FloatOne));
        pos += Vec4::kSize;
        return;
      case AnimSlotType::kRotationX:
        xa = a;
        xb = b;
        return;
      case AnimSlotType::kRotationY:
        ya = a;
        yb = b;
        return;
      case AnimSlotType::kRotationZ: {
        bool flag_a = curve_z_flagged(a);
        bool flag_b = curve_z_flagged(b);
        SquareOrder order_a = full_group || flag_a ? SquareOrder::kXPlusYZ : SquareOrder::kZPlusXY;
        SquareOrder order_b = full_group && !flag_b ? SquareOrder::kXPlusYZ : SquareOrder::kZPlusXY;
        CurveRotationZW zw_a = curve_rebuild(xa, ya, a, flag_a, order_a);
        CurveRotationZW zw_b = curve_rebuild(xb, yb, b, flag_b, order_b);
        stf32(rot_a + Vec4::kX, xa);
        stf32(rot_a + Vec4::kY, ya);
        stf32(rot_a + Vec4::kZ, zw_a.z);
        stf32(rot_a + Vec4::kW, zw_a.w);
        stf32(rot_b + Vec4::kX, xb);
        stf32(rot_b + Vec4::kY, yb);
        stf32(rot_b + Vec4::kZ, zw_b.z);
        stf32(rot_b + Vec4::kW, zw_b.w);
        c.icall_this(site(1), guest_addr::QuatSlerp, rot_a, slerped, rot_b, u);
        guest_copy(rot, slerped, Vec4::kSize);
        rot += Vec4::kSize;
        return;
      }
      default:  // position x, and any type above it
        stf32(pos + Vec4::kX, v);
        return;
    }
  };

  CurveWalk walk(block);
  uint32_t col = 0;
  int32_t e = 0;
  for (;;) {
    uint32_t k = curve_selected(translation, static_cast<uint32_t>(e))
                     ? AnimSlotType::kWithTranslation
                     : AnimSlotType::kWithoutTranslation;
    bool decoded = curve_selected(decode, static_cast<uint32_t>(e));
    for (uint32_t j = 0; j < k; ++j) {
      walk.begin_channel();
      if (decoded) {
        CurveKeyFound key = curve_search(walk.stream, walk.floats, static_cast<uint32_t>(f0), rec);
        curve_decode(key.mask, key.coefs, m0, col);
        if (static_cast<uint32_t>(f1) <= key.end) {
          curve_decode(key.mask, key.coefs, m1, col);
        } else {
          // One key further: its mask from the next key word, its floats after this key's.
          uint32_t next_mask =
              ld16(key.word + AnimCurveChannel::kWordSize) & AnimCurveKey::kMaskBits;
          curve_decode(next_mask,
                       key.coefs + curve_mask_floats(key.mask) * AnimCurveChannel::kFloatSize, m1,
                       col);
        }
      } else {
        curve_zero_column(m0, col);
        curve_zero_column(m1, col);
      }
      st32(slot_type_at(col), k - 1 - j);
      walk.end_channel();
      if (++col == AnimCurveScratch::kColumns) {
        curve_evaluate(m0, guest_data::AnimCurvePowers);
        curve_evaluate(m1, guest_data::AnimCurveNextPowers);
        for (uint32_t qc = 0; qc < AnimCurveScratch::kColumns; ++qc) emit(qc, true);
        col = 0;
      }
    }
    if (e + 1 >= count) break;
    ++e;
  }
  if (col != 0) {
    curve_evaluate(m0, guest_data::AnimCurvePowers);
    curve_evaluate(m1, guest_data::AnimCurveNextPowers);
    for (uint32_t qc = 0; qc < col; ++qc) emit(qc, false);
  }
  q.release();
  c.ret(36);
}
