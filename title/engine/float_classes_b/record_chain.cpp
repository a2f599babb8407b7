// Walking a chain of model records by their values (the level-of-detail chain), and the plane
// through three points.
#include "title/engine/float_classes_b/record_chain.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/typed_id.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"

// Walks from the referenced record while the values allow, at least minSteps and at most maxSteps
// steps; the record reached is returned (the first one whose value exceeds the limit).
GUEST_FUNCTION(0x21ABA0, RecordChain_SelectByValue) {
  uint32_t root = c.arg(0);
  uint32_t start = c.arg(1);
  uint32_t steps = c.arg(2);
  uint32_t min_steps = c.arg(3);
  uint32_t max_steps = c.arg(4);
  float limit = c.arg_f32(5);
  st8(steps, 0);
  c.icall_this(site(1), guest_addr::PackageRef_Get116, start);
  uint32_t record = c.g_eax;
  if (record == 0 || ldf32(record + ChainRecord::kValue) == 0.0f ||
      (ld8(guest_data::CurrentRenderParamsFlags + ChainWalkFlags::kByte) & ChainWalkFlags::kNoWalk) != 0 ||
      ld8(steps) >= max_steps) {
    c.g_eax = record;
    c.ret(0);
    return;
  }
  uint32_t entries = id_table_entry_base(root + ChainRoot::kRecords);
  do {
    if (ld8(steps) >= min_steps) {
      float value = ldf32(record + ChainRecord::kValue);
      if (value == 0.0f || value > limit) break;
    }
    uint32_t next = ld32(record + ChainRecord::kNext);
    if (next == 0) break;
    record = entries + next * ChainRecord::kSize;
    st8(steps, static_cast<uint8_t>(ld8(steps) + 1));
  } while (ld8(steps) < max_steps);
  c.g_eax = record;
  c.ret(0);
}

// The unit normal of the triangle and the plane's offset, in single precision; a degenerate
// triangle gives (1, 0, 0, 0).
GUEST_FUNCTION(0x21AC40, Plane_FromPoints) {
  uint32_t out = c.g_ecx;
  uint32_t p0 = c.arg(0);
  uint32_t p1 = c.arg(1);
  uint32_t p2 = c.arg(2);
  float e1x = ldf32(p2 + Vec4::kX) - ldf32(p1 + Vec4::kX);
  float e1y = ldf32(p2 + Vec4::kY) - ldf32(p1 + Vec4::kY);
  float e1z = ldf32(p2 + Vec4::kZ) - ldf32(p1 + Vec4::kZ);
  float e2x = ldf32(p1 + Vec4::kX) - ldf32(p0 + Vec4::kX);
  float e2y = ldf32(p1 + Vec4::kY) - ldf32(p0 + Vec4::kY);
  float e2z = ldf32(p1 + Vec4::kZ) - ldf32(p0 + Vec4::kZ);
  float nx = e1z * e2y - e2z * e1y;
  float ny = e1x * e2z - e1z * e2x;
  float nz = e2x * e1y - e1x * e2y;
  stf32(out + Vec4::kX, nx);
  stf32(out + Vec4::kY, ny);
  stf32(out + Vec4::kZ, nz);
  stf32(out + Vec4::kW, 0.0f);
  float sum = (nz * nz + ny * ny) + nx * nx;
  float l = sum >= 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(sum))) : 0.0f;
  float one = ldf32(guest_data::FloatOne);
  if (std::fabs(l) == ldf32(guest_data::FloatZero)) {
    stf32(out + Vec4::kX, one);
    stf32(out + Vec4::kY, 0.0f);
    stf32(out + Vec4::kZ, 0.0f);
    stf32(out + Vec4::kW, 0.0f);
  } else {
    float s = one / l;
    float ox = nx * s;
    float oy = ny * s;
    float oz = nz * s;
    stf32(out + Vec4::kX, ox);
    stf32(out + Vec4::kY, oy);
    stf32(out + Vec4::kZ, oz);
    float d = (ldf32(p0 + Vec4::kZ) * oz + ldf32(p0 + Vec4::kX) * ox) + ldf32(p0 + Vec4::kY) * oy;
    stf32(out + Vec4::kW, 0.0f - d);
  }
  c.ret(12);
}
