// Level-of-detail selection over a model entry's level records (plain and radius-aware walks,
// the fade factor) and the per-level part arrays of a model.
#include "title/engine/large_routine_driver/lod.h"

#include "title/engine/large_routine_driver/dynamics_world.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/engine_classes/aabb.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

constexpr uint16_t kRenderLodOff = 0x100;  // bit 8 of the global render parameters' flags

// The offset is signed and counts from the record itself, so a target may also lie before it.
// Check the field for 0 first, since the sum would otherwise be the record's own address.
uint32_t lod_target(uint32_t rec) { return rec + static_cast<uint32_t>(lds32(rec + LodRecord::kEntry)); }
uint16_t lod_flags(uint32_t rec) { return ld16(rec + LodRecord::kFlags); }

uint32_t lod_list(uint32_t entry) {
  // The shift drops the low 8 bits, and the offset counts from the kLevels field, not from the
  // entry. With the entry at 0x500000, a word of 0xF000 gives 0xF0 and the list at 0x500010 + 0xF0
  // = 0x500100.
  int32_t word = lds32(entry + ModelTableEntry::kLevels) >> ModelTableEntry::kLevelShift;
  if (word == 0) return 0;
  return entry + ModelTableEntry::kLevels + static_cast<uint32_t>(word);
}

// The differences and their quotient stay on the x87 stack for the compares; the fade is stored.
void set_fade(const GuestContext& c, uint32_t out, uint32_t rec, float distance) {
  float a = ldf32(rec + LodRecord::kSwitch), b = ldf32(rec + LodRecord::kFade);
  auto diff = [&](float u, float v) { return c.fprec(static_cast<double>(u) - v); };
  // The smaller distance is the zero point, so the factor rises with distance in either order.
  // Switch 10 and fade 20 give (15 - 10) / 10 = 0.5 at distance 15, and so do switch 20 and fade
  // 10.
  double f = b >= a ? c.fprec_div(diff(distance, a), diff(b, a))
                    : c.fprec_div(diff(distance, b), diff(a, b));
  // A factor of 0 or less leaves the old fade value in place, so a reader has to check kFadeValid
  // before using it. The flag is ORed in to keep range bits set earlier.
  if (f > 0.0) {
    float ceiling = ldf32(guest_data::Float_33A55C);
    stf32(out + LodSelection::kFade, f > ceiling ? ceiling : static_cast<float>(f));
    st16(out + LodSelection::kFlags, ld16(out + LodSelection::kFlags) | LodSelection::kFadeValid);
  }
}

}  // namespace

// (out, record, distance): the fade factor between the switch and fade distances.
GUEST_FUNCTION(0x253DA0, LodSelection_SetFade) {
  set_fade(c, c.arg(0), c.arg(1), c.arg_f32(2));
  c.ret(0);
}

// (out, list, entry, minLevel, maxLevel, distance): the walk with thresholds widened by the
// model's radius; EAX = 0 (nothing), 1, or 2 (cross-fade with the next level).
GUEST_FUNCTION(0x253E10, LodList_SelectWithRadius) {
  uint32_t out = c.arg(0), rec = c.arg(1), entry = c.arg(2);
  uint32_t min_level = c.arg(3), max_level = c.arg(4);
  float distance = c.arg_f32(5);
  // The corners' difference, its length, the radius and the thresholds formed from it stay on the
  // x87 stack: nothing here is stored.
  double radius = 0.0;
  // Without an entry or its model object the radius stays 0 and the thresholds are the bare
  // distances.
  if (entry != 0 && ld32(entry + ModelTableEntry::kObject) != 0) {
    uint32_t box = ld32(entry + ModelTableEntry::kObject) + ModelEntry::kBox;
    double sq = 0.0;
    // The fourth lane counts towards the length too.
    for (uint32_t i = 0; i < 4; ++i) {
      double d = c.fprec(static_cast<double>(ldf32(box + Aabb::kMax + 4 * i)) -
                         ldf32(box + Aabb::kMin + 4 * i));
      sq = i == 0 ? c.fprec_mul(d, d) : c.fprec_add(sq, c.fprec_mul(d, d));
    }
    c.fpush(sq);
    x87_op_fsqrt(c);
    // Half the box's diagonal: corners (0, 0, 0, 0) and (4, 0, 0, 0) give 2.
    radius = c.fprec_mul(ldf32(guest_data::FloatHalf), c.fpop());
  }
  uint32_t k = 0, item = 0;
  for (;; ++k, rec += LodRecord::kSize) {
    // The terminator is tested before the level limits, so a large max_level cannot carry the walk
    // past the end of the list. The result is then entry 0 with k equal to the number of levels.
    if (ld32(rec + LodRecord::kEntry) == 0) {
      item = 0;
      break;
    }
    item = lod_target(rec);
    // The last permitted level is taken whatever the distance, while levels below min_level are
    // passed without a look at their thresholds.
    if (k >= max_level) break;
    if (k < min_level) continue;
    uint16_t flags = lod_flags(rec);
    // A cross-fading level lasts until its far distance plus the radius, because it is still drawn
    // while the next one fades in: far 12 and radius 2 give 14. Other levels use the bare switch
    // distance unless kLessRadius takes the radius off.
    double t = (flags & LodRecord::kCrossFade) != 0
                   ? c.fprec_add(radius, ldf32(rec + LodRecord::kFar))
                   : static_cast<double>(ldf32(rec + LodRecord::kSwitch));
    if ((flags & LodRecord::kLessRadius) != 0) t = c.fprec_sub(t, radius);
    // A threshold of 0 means no limit. The comparison is strict, so a distance equal to the
    // threshold goes on to the next level.
    if (t == 0.0 || t > distance) break;
    // Past the far end of the last cross-fading level nothing is drawn. The routine returns before
    // it writes to out, so the caller must go by EAX = 0.
    if ((flags & LodRecord::kCrossFade) != 0 && ld32(rec + LodRecord::kSize + LodRecord::kEntry) == 0) {
      c.g_eax = 0;
      c.ret(0);
      return;
    }
  }
  st16(out + LodSelection::kFlags, 0);
  st16(out + LodSelection::kLevel, static_cast<uint16_t>(k));
  st32(out + LodSelection::kEntry, item);
  uint32_t result = 1;
  // After a walk off the end rec is the terminator, and its flags word is read here as well, so it
  // has to be a whole record.
  uint16_t flags = lod_flags(rec);
  if ((flags & LodRecord::kNearFadeFlag) != 0 &&
      distance < c.fprec_add(radius, ldf32(rec + LodRecord::kNearFade))) {
    st16(out + LodSelection::kFlags, LodSelection::kRangeBoth);
    stf32(out + LodSelection::kRangeEnd, ldf32(guest_data::FloatOne));
    stf32(out + LodSelection::kRangeStart, ldf32(rec + LodRecord::kNearFade));
  }
  // The cross-fade begins one radius before the switch distance. It reuses the range fields, so it
  // replaces a near-fade range written just above.
  if ((flags & LodRecord::kCrossFade) != 0 &&
      distance > c.fprec_sub(ldf32(rec + LodRecord::kSwitch), radius)) {
    uint32_t next = rec + LodRecord::kSize;
    stf32(out + LodSelection::kRangeStart, ldf32(rec + LodRecord::kSwitch));
    stf32(out + LodSelection::kRangeEnd, ldf32(rec + LodRecord::kFar));
    if (ld32(next + LodRecord::kEntry) != 0) {
      st16(out + LodSelection::kFlags, LodSelection::kRangeBoth);
      st16(out + LodSelection::kWord26, 0);
      st32(out + LodSelection::kSecond, lod_target(next));
      st16(out + LodSelection::kSecondLevel, static_cast<uint16_t>(k + 1));
      result = 2;
    } else {
      st16(out + LodSelection::kFlags, LodSelection::kRangeValid);
    }
  }
  // This has to come last: the blocks above store the flags word outright and would wipe
  // kFadeValid.
  if ((flags & LodRecord::kFadeFactor) != 0) set_fade(c, out, rec, distance);
  c.g_eax = result;
  c.ret(0);
}

// (out, entry, minLevel, maxLevel, distance): the level to draw; EAX = 1 or the radius walk's.
GUEST_FUNCTION(0x2540B0, LodList_Select) {
  uint32_t out = c.arg(0), entry = c.arg(1);
  uint32_t min_level = c.arg(2), max_level = c.arg(3);
  float distance = c.arg_f32(4);
  // Cleared ahead of the radius walk, which can return 0 without writing to out.
  st16(out + LodSelection::kFlags, 0);
  uint32_t list = lod_list(entry);
  bool lod_off = (ld16(guest_data::CurrentRenderParams + RenderParams::kFlags) & kRenderLodOff) != 0;
  // The entry itself is the result here, and the level limits and the distance play no part.
  if (list == 0 || lod_off) {
    st32(out + LodSelection::kEntry, entry);
    st16(out + LodSelection::kLevel, 0);
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  // The mask has two bits, 0x1 and kNearFadeFlag, and either one on the first record sends the
  // whole list to the radius walk. That walk's EAX is left as this routine's result.
  if ((lod_flags(list) & LodRecord::kRadiusWalk) != 0) {
    c.call_cdecl(site(1), LodList_SelectWithRadius, out, list, entry, min_level, max_level, c.arg(4));
    c.ret(0);
    return;
  }
  uint32_t k = 0, item = 0, rec = list;
  for (;; ++k, rec += LodRecord::kSize) {
    if (ld32(rec + LodRecord::kEntry) == 0) {
      item = 0;
      break;
    }
    item = lod_target(rec);
    if (k >= max_level) break;
    if (k >= min_level) {
      float sw = ldf32(rec + LodRecord::kSwitch);
      if (sw == 0.0f || sw > distance) break;
    }
  }
  // The factor comes out positive at a level stopped by its switch distance when the fade distance
  // is the nearer one: switch 20, fade 10 and distance 15 give 0.5. With fade beyond switch it is
  // negative there and nothing is stored.
  if ((lod_flags(rec) & LodRecord::kFadeFactor) != 0) c.call_cdecl(site(2), LodSelection_SetFade, out, rec, c.arg(4));
  st16(out + LodSelection::kLevel, static_cast<uint16_t>(k));
  st32(out + LodSelection::kEntry, item);
  c.g_eax = 1;
  c.ret(0);
}

// (arrays): the four level holders cleared in order.
GUEST_FUNCTION(0x253CA0, Array104_ClearFour) {
  uint32_t self = c.g_ecx;
  for (uint32_t k = 0; k < LevelArrays::kLevels; ++k) {
    c.icall_this(site(1 + k), guest_addr::Array104_Clear, self + LevelArrays::kHolderSize * k);
  }
  c.ret(0);
}

// (arrays, root, modelId): one part array per detail level of the model; AL = 1, or 0 when the
// model or a level object is missing.
GUEST_FUNCTION(0x253CC0, LevelArrays_CreateForModel) {
  uint32_t self = c.g_ecx;
  uint32_t root = c.arg(0), id = c.arg(1);
  auto part_count = [&](uint32_t obj, uint32_t ret) -> uint32_t {
    // A cached count of 0 means not yet known, so the object is asked; the low 16 bits of its
    // answer are the count.
    uint32_t parts = ld16(obj + ModelObject::kPartCount);
    if (parts == 0) {
      c.icall_this(ret, guest_addr::Object_QuerySlot14Short, obj);
      parts = c.g_eax & 0xFFFFu;
    }
    return parts;
  };
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, id, root + PackageModels::kTable, ModelTableEntry::kSize);
  int32_t index = static_cast<int32_t>(c.g_eax);
  uint8_t result = 0;
  // A negative index means the id is not in the table, and the result stays 0.
  if (index >= 0) {
    int32_t offset = lds32(root + PackageModels::kEntries);
    uint32_t array = offset != 0 ? root + PackageModels::kEntries + static_cast<uint32_t>(offset) : 0;
    uint32_t entry = array + ModelTableEntry::kSize * static_cast<uint32_t>(index);
    if (entry != 0) {
      uint32_t list = lod_list(entry);
      if (list != 0) {
        // Set before the loop, so a list whose first record is the terminator still reports
        // success with no array created.
        result = 1;
        for (uint32_t k = 0; k < LevelArrays::kLevels; ++k) {
          uint32_t rec = list + LodRecord::kSize * k;
          if (ld32(rec + LodRecord::kEntry) == 0) break;
          uint32_t level = lod_target(rec);
          if (level == 0) break;
          uint32_t obj = ld32(level + ModelTableEntry::kObject);
          if (obj == 0) {
            // Arrays created for earlier levels stay in their holders; a result of 0 does not mean
            // that the holders are empty.
            result = 0;
            break;
          }
          uint32_t parts = part_count(obj, site(2));
          c.icall_this(site(3), guest_addr::Array104_Create, self + LevelArrays::kHolderSize * k, parts);
        }
      } else {
        // A model without a level list gets a single array, in the first holder.
        uint32_t obj = ld32(entry + ModelTableEntry::kObject);
        if (obj != 0) {
          uint32_t parts = part_count(obj, site(4));
          c.icall_this(site(5), guest_addr::Array104_Create, self, parts);
          result = 1;
        }
      }
    }
  }
  c.set_al(result);
  c.ret(8);
}
