// A trail emitter's frame: the ring of captured rows turned into the grid of vertex records
// (positions around each row's pivot, optionally tapered, and colours from the definition,
// optionally faded along the trail), the ring head moved past a captured row, the trail length
// grown or shrunk, and the emitter aged and handed back to its set when its life is over.
#include <array>

#include "runtime/core/guest.h"
#include "title/engine/float_classes_a/trail_emitter.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

using Vec4f = std::array<float, 4>;

uint32_t trail_def(GuestContext& c, uint32_t ret, uint32_t e) {
  c.icall_this(ret, guest_addr::PackageRef_Get164, e + EmitterBase::kDefRef);
  return c.g_eax != 0 ? ld32(c.g_eax + TrailPackage::kEntryRecord) : 0;
}

uint32_t cell_index(uint32_t e, uint32_t row, uint32_t column) {
  return (row * ld32(e + EmitterBase::kColumns) + column) * EmitterBase::kCellSize;
}

Vec4f load4(uint32_t a) { return GuestVec4{a}.load(); }

// a + k (b - a), lane by lane.
Vec4f along(const Vec4f& a, const Vec4f& b, float k) {
  Vec4f r;
  for (uint32_t l = 0; l < 4; ++l) r[l] = a[l] + k * (b[l] - a[l]);
  return r;
}

// A colour channel clamped to [0, bound] (0 for NaN) and truncated by the runtime's conversion;
// its low byte.
uint32_t colour_byte(GuestContext& c, uint32_t ret, float v, float bound) {
  float clamped = v >= bound ? bound : (v > 0.0f ? v : 0.0f);
  c.fpush(static_cast<double>(clamped));
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax & 0xFFu;
}

}  // namespace

// this = emitter. The head row's offsets from its pivot, then one record per column for each row
// from the head towards older rows while the rows written cover the length. Rows stop at the
// ring's size: a length above it (after growth from R - 0.5) would write past the column arrays.
GUEST_FUNCTION(0x2067D0, EmitterBase_BuildGeometry) {
  uint32_t e = c.g_ecx;
  uint32_t def = trail_def(c, site(1), e);
  if (def == 0) {
    c.ret(0);
    return;
  }
  const uint32_t p = ld32(e + EmitterBase::kColumns);
  const uint32_t rows = ld32(e + EmitterBase::kRows);
  const uint32_t h = ld32(e + EmitterBase::kHead);
  const uint32_t cells = ld32(e + EmitterBase::kCells);
  const uint32_t offsets = ld32(e + EmitterBase::kOffsets);
  const uint32_t table = ld32(e + EmitterBase::kColumnTable);
  const float k = ldf32(def + TrailDef::kPivot);
  {
    Vec4f a = load4(cells + cell_index(e, h, 0));
    Vec4f b = load4(cells + cell_index(e, h, p - 1));
    Vec4f pivot = along(a, b, k);
    for (uint32_t j = 0; j < p; ++j) {
      Vec4f cell = load4(cells + cell_index(e, h, j));
      Vec4f off;
      for (uint32_t l = 0; l < 4; ++l) off[l] = pivot[l] - cell[l];
      GuestVec4{offsets + cell_index(e, h, j)}.store(off);
    }
  }
  const float one = ldf32(guest_data::FloatOne);
  const float length = ldf32(e + EmitterBase::kLength);
  const float inv = length == 0.0f ? 0.0f : one / length;
  const uint32_t fade = ld32(e + EmitterBase::kFadeFlags);
  const bool taper = (fade & EmitterBase::kFadeWidth) != 0;
  float w;
  float dw;
  if (taper) {
    w = ldf32(def + TrailDef::kWidthNew);
    dw = (ldf32(def + TrailDef::kWidthNew) - ldf32(def + TrailDef::kWidthOld)) * inv;
  } else {
    w = ldf32(def + TrailDef::kWidthNew) * ldf32(guest_data::FloatHalf);
    dw = 0.0f;
  }
  const double total = c.fprec_mul(static_cast<double>(length), static_cast<double>(p));
  if (!(total > static_cast<double>(ldf32(guest_data::FloatZero)))) {
    c.ret(0);
    return;
  }
  const uint32_t colours = def + TrailDef::kColours + ld32(def + TrailDef::kColours);
  const float bound = ldf32(guest_data::FloatColourMax);
  const float alpha_mul = ldf32(e + EmitterBase::kAlpha);
  Vec4f factor_a = load4(e + EmitterBase::kColourA);
  Vec4f factor_b = load4(e + EmitterBase::kColourB);
  uint32_t r = 0;
  uint32_t q = h;
  uint32_t emitted = 0;
  do {
    Vec4f first = load4(cells + cell_index(e, q, 0));
    Vec4f pivot = taper ? along(first, load4(cells + cell_index(e, q, p - 1)), k) : first;
    float f = static_cast<float>(c.fprec(
        static_cast<double>(one) - c.fprec_mul(static_cast<double>(r), static_cast<double>(inv))));
    for (uint32_t j = 0; j < p; ++j) {
      uint32_t rec = ld32(table + 4 * j) + r * TrailRecord::kSize;
      Vec4f off = load4(offsets + cell_index(e, q, j));
      Vec4f pos;
      for (uint32_t l = 0; l < 4; ++l) pos[l] = taper ? pivot[l] + w * off[l] : pivot[l] + off[l];
      GuestVec4{rec + TrailRecord::kPosition}.store(pos);
      Vec4f col = load4(colours + 16 * j);
      if ((fade & EmitterBase::kFadeColour) != 0) {
        for (uint32_t l = 0; l < 3; ++l) col[l] = f * (col[l] * factor_b[l] - col[l] * factor_a[l]);
      }
      if ((fade & EmitterBase::kFadeAlpha) != 0)
        col[3] = f * (col[3] * factor_b[3] - col[3] * factor_a[3]);
      col[3] = col[3] * alpha_mul;
      GuestVec4{guest_data::TrailColourScratch}.store(col);
      uint32_t packed = 0;
      for (uint32_t l = 0; l < 4; ++l) packed |= colour_byte(c, site(2), col[l], bound) << (8 * l);
      st32(rec + TrailRecord::kColour, packed);
    }
    w = w - dw;
    if (w < 0.0f) w = 0.0f;
    ++r;
    q = q + 1 == rows ? 0 : q + 1;
    emitted += p;
  } while (static_cast<double>(emitted) < total && r < rows);
  c.ret(0);
}

// this = emitter. The geometry while the trail has length; a captured row moves the head one row
// back (the newest row is always at the head) and grows the trail by one row up to the ring's
// size; otherwise, or while finishing, the trail shrinks, and once used up it is gone.
GUEST_FUNCTION(0x207290, EmitterBase_StepLength) {
  uint32_t e = c.g_ecx;
  float length = ldf32(e + EmitterBase::kLength);
  if (length > 0.0f) c.call_this(site(1), EmitterBase_BuildGeometry, e);
  bool grown = false;
  if (ld8(e + EmitterBase::kCaptured) == 1) {
    int32_t head = lds32(e + EmitterBase::kHead) - 1;
    if (head < 0) head = static_cast<int32_t>(ld32(e + EmitterBase::kRows)) - 1;
    st32(e + EmitterBase::kHead, static_cast<uint32_t>(head));
    if (ld8(e + EmitterBase::kFinishing) == 0) {
      length = ldf32(e + EmitterBase::kLength);
      if (static_cast<double>(length) < static_cast<double>(ld32(e + EmitterBase::kRows)))
        stf32(e + EmitterBase::kLength, length + ldf32(guest_data::FloatOne));
      grown = true;
    }
  }
  if (!grown) {
    length = ldf32(e + EmitterBase::kLength);
    if (length > 0.0f) {
      stf32(e + EmitterBase::kLength, length - ldf32(e + EmitterBase::kShrink));
    } else if (length < ldf32(guest_data::FloatHalf)) {
      st8(e + EmitterBase::kGone, 1);
    }
  }
  st8(e + EmitterBase::kCaptured, 0);
  c.ret(0);
}

// this = emitter; (the set, unused). Pops 4; AL = 1 while the emitter lives on, 0 without a
// definition or when its life is over (then its set's slot 3 takes it).
GUEST_FUNCTION(0x2073E0, EmitterBase_Update) {
  uint32_t e = c.g_ecx;
  if (trail_def(c, site(1), e) == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.call_this(site(2), EmitterBase_StepLength, e);
  float age = ldf32(e + EmitterBase::kAge) +
              ldf32(e + EmitterBase::kLifeRate) * ldf32(guest_data::ScaledTickOverFrameRate);
  stf32(e + EmitterBase::kAge, age);
  const float end = ldf32(guest_data::FloatHundred);
  const float length = ldf32(e + EmitterBase::kLength);
  bool over = (age >= end && ld8(e + EmitterBase::kPersistent) == 0) ||
              (ld8(e + EmitterBase::kGone) == 1 && length <= 0.0f && age >= end) ||
              (ld8(e + EmitterBase::kFinishing) == 1 && length <= 0.0f);
  if (over) {
    c.vcall(site(3), ld32(e + EmitterBase::kSet), EffectSet::kSlotExpire, e);
    c.set_al(0);
  } else {
    c.set_al(1);
  }
  c.ret(4);
}
