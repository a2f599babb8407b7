// The two object selections that characters B, F and G use to pick a target: a cone-scored one
// and one by the predicted landing point. Each call either searches the flagged objects for up to
// four candidates and examines the best, or examines the one left waiting; at most one segment
// query per call.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

// A vector held in 32-bit floats (stored, or passed on the stack).
struct SelVec {
  float x, y, z, w;
};

// A vector whose components stay on the x87 stack.
struct SelKept {
  double x, y, z, w;
};

float sel_f32(double v) { return static_cast<float>(v); }

SelKept sel_keep(const SelVec& v) { return {v.x, v.y, v.z, v.w}; }
SelVec sel_store(const SelKept& v) { return {sel_f32(v.x), sel_f32(v.y), sel_f32(v.z), sel_f32(v.w)}; }

// The limited normalisation: (x, y, z) scaled to unit length and w to K0 x inv (inv stored as a
// float), unless the squared length `s` is below K0 (or NaN) or the length is not above the
// minimum length. The products stay on the x87 stack.
void sel_normalise(GuestContext& c, SelKept& v, double s) {
  double zero = ldf32(guest_data::FloatZero);
  if (!(s >= zero)) return;
  double len = c.fprec_sqrt(s);
  if (!(len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return;
  double inv = sel_f32(c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len));
  v.x = c.fprec_mul(v.x, inv);
  v.y = c.fprec_mul(v.y, inv);
  v.z = c.fprec_mul(v.z, inv);
  v.w = c.fprec_mul(zero, inv);
}

double sel_sq(GuestContext& c, double a) { return c.fprec_mul(a, a); }

// c = a.x b.x + a.z b.z + a.y b.y + b.w a.w, in this order (f32).
float sel_cone_dot(GuestContext& c, const SelKept& a, const SelKept& b) {
  double s = c.fprec_mul(a.x, b.x);
  s = c.fprec_add(s, c.fprec_mul(a.z, b.z));
  s = c.fprec_add(s, c.fprec_mul(a.y, b.y));
  s = c.fprec_add(s, c.fprec_mul(b.w, a.w));
  return sel_f32(s);
}

SelVec sel_load(uint32_t at) {
  GuestVec4 v{at};
  return {v.get(0), v.get(1), v.get(2), v.get(3)};
}

// a - b, component by component, as the x87 leaves the differences.
SelKept sel_sub(GuestContext& c, const SelKept& a, const SelKept& b) {
  return {c.fprec_sub(a.x, b.x), c.fprec_sub(a.y, b.y), c.fprec_sub(a.z, b.z), c.fprec_sub(a.w, b.w)};
}

uint32_t sel_slot(uint32_t record, uint32_t k) { return record + SlotRecord::kSlots + k * SlotRecord::kSlotSize; }

void sel_copy_slot(uint32_t record, uint32_t to, uint32_t from) {
  for (uint32_t f : {SlotRecord::kSlotValueA, SlotRecord::kSlotValueB, SlotRecord::kSlotId}) {
    st32(sel_slot(record, to) + f, ld32(sel_slot(record, from) + f));
  }
}

// Inserts a candidate into the first `count` slots: into the first empty slot, or before the
// first slot whose key (field `key_field`) it beats, shifting the rest down.
// The key is compared as the caller holds it; the slot keeps both values as floats.
void sel_insert(uint32_t record, int32_t count, uint32_t key_field, double a, double b, uint32_t id) {
  for (int32_t k = 0; k < count; ++k) {
    uint32_t slot = sel_slot(record, static_cast<uint32_t>(k));
    double key = key_field == SlotRecord::kSlotValueA ? a : b;
    bool take = ld32(slot + SlotRecord::kSlotId) == 0;
    if (!take && key > ldf32(slot + key_field)) {
      for (int32_t j = count - 1; j > k; --j) sel_copy_slot(record, static_cast<uint32_t>(j), static_cast<uint32_t>(j - 1));
      take = true;
    }
    if (take) {
      stf32(slot + SlotRecord::kSlotValueA, sel_f32(a));
      stf32(slot + SlotRecord::kSlotValueB, sel_f32(b));
      st32(slot + SlotRecord::kSlotId, id);
      return;
    }
  }
}

void sel_clear_ids(uint32_t record) {
  for (uint32_t k = 0; k < SlotRecord::kSlotCount; ++k) st32(sel_slot(record, k) + SlotRecord::kSlotId, 0);
}

void sel_accept(uint32_t record) {
  st32(record + SlotRecord::kSelectedId, ld32(sel_slot(record, 0) + SlotRecord::kSlotId));
  st32(sel_slot(record, 0) + SlotRecord::kSlotId, 0);
}

void sel_drop(uint32_t record) {
  for (uint32_t k = 0; k + 1 < SlotRecord::kSlotCount; ++k) sel_copy_slot(record, k, k + 1);
  st32(sel_slot(record, SlotRecord::kSlotCount - 1) + SlotRecord::kSlotId, 0);
}

// The object of a list node when it may be a candidate: not the active character, answering the
// mask through its slot 45 and with a scene object; else 0. Answers its scene object in `scene`.
uint32_t sel_candidate(GuestContext& c, uint32_t ret, uint32_t node, uint32_t mask, uint32_t& scene) {
  uint32_t obj = ld32(node + ObjectSelection::kNodeObject);
  if (obj == 0 || obj == ld32(guest_data::ActiveCharacter)) return 0;
  c.vcall(ret, obj, ObjectSelection::kSlotAnswersMask, mask);
  if ((c.g_eax & 0xFFu) == 0) return 0;
  scene = ld32(obj + ObjectSelection::kObjectScene);
  return scene != 0 ? obj : 0;
}

int32_t sel_count(int32_t max_count) {
  return max_count > static_cast<int32_t>(ObjectSelection::kMaxSlots) ? static_cast<int32_t>(ObjectSelection::kMaxSlots)
                                                                      : max_count;
}

// The segment query from `origin` along `d`; answers the fraction it reports.
double sel_cast(GuestContext& c, uint32_t ret, const SelVec& o, const SelVec& d) {
  GuestLocal t(c, 4, 4);
  stf32(t.addr(), 0.0f);
  c.icall_cdecl(ret, guest_addr::World_CastSegment, o.x, o.y, o.z, o.w, d.x, d.y, d.z, d.w, t.addr());
  c.fpop();  // the length it returns is not used
  return ldf32(t.addr());
}

// h: the second component of the vector the object's class gives it.
float sel_object_height(GuestContext& c, uint32_t ret, uint32_t obj) {
  GuestLocal out(c, Vec4::kSize, 4);
  c.icall_cdecl(ret, guest_addr::ObjectValueToVectorY, obj, out.addr());
  return GuestVec4{out.addr()}.get(1);
}

}  // namespace

// this = the SlotRecord; (mask, origin x4, direction x4, maxCount, range, minDot), pops 48.
GUEST_FUNCTION(0x12E440, Character_LargeStep12E440) {
  uint32_t record = c.g_ecx;
  uint32_t mask = c.arg(0);
  SelVec o{c.arg_f32(1), c.arg_f32(2), c.arg_f32(3), c.arg_f32(4)};
  SelVec dir{c.arg_f32(5), c.arg_f32(6), c.arg_f32(7), c.arg_f32(8)};
  int32_t max_count = static_cast<int32_t>(c.arg(9));
  float range = c.arg_f32(10);
  float min_dot = c.arg_f32(11);
  uint32_t head = ld32(guest_data::FlaggedObjectList);
  if (head == 0) {
    c.set_al(0);
    c.ret(48);
    return;
  }
  double zero = ldf32(guest_data::FloatZero);
  if (ld32(sel_slot(record, 0) + SlotRecord::kSlotId) == 0) {
    int32_t count = sel_count(max_count);
    sel_clear_ids(record);
    // The normalised direction Dn is not stored.
    SelKept dn{dir.x, dir.y, dir.z, 0.0};
    sel_normalise(c, dn, c.fprec(c.fprec(sel_sq(c, dn.y) + sel_sq(c, dn.x)) + sel_sq(c, dn.z)));
    double range_sq = sel_f32(c.fprec(static_cast<double>(range) * range));
    for (uint32_t node = head; node != 0; node = ld32(node + ObjectSelection::kNodeNext)) {
      uint32_t scene = 0;
      uint32_t obj = sel_candidate(c, site(1), node, mask, scene);
      if (obj == 0) continue;
      SelVec p = sel_load(scene + CharacterGScene::kPosition);
      {
        GuestLocal buffer(c, Vec4::kSize, 4);
        c.icall_cdecl(site(2), guest_addr::InvokeLinked324Slot75, buffer.addr(), scene);
        if ((c.g_eax & 0xFFu) != 0) p = sel_load(buffer.addr());
      }
      SelKept d = sel_sub(c, sel_keep(p), sel_keep(o));
      float len_sq = sel_f32(c.fprec_add(c.fprec_add(sel_sq(c, d.x), sel_sq(c, d.y)), sel_sq(c, d.z)));
      if (!(len_sq < range_sq)) continue;
      SelKept u{d.x, d.y, d.z, zero};
      sel_normalise(c, u, c.fprec_add(c.fprec_add(sel_sq(c, u.x), sel_sq(c, u.z)), sel_sq(c, u.y)));
      float cosine = sel_cone_dot(c, dn, u);
      if (!(cosine > min_dot)) continue;
      c.icall_cdecl(site(3), guest_addr::PiecewiseFloatCurve, cosine);
      x87_op_fptan(c);
      c.fpop();  // the 1.0 FPTAN pushes
      double tangent = c.fpop();
      double score = -c.fprec_mul(c.fprec_sqrt(len_sq), tangent);  // compared unrounded, stored as a float
      sel_insert(record, count, SlotRecord::kSlotValueA, score, len_sq,
                 ld32(obj + ObjectSelection::kObjectSerial));
    }
  }
  uint32_t id = ld32(sel_slot(record, 0) + SlotRecord::kSlotId);
  if (id == 0) {
    st32(record + SlotRecord::kSelectedId, 0);
    c.set_al(0);
    c.ret(48);
    return;
  }
  c.icall_this(site(4), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  uint32_t obj = c.g_eax;
  bool accept = false;
  if (obj != 0) {
    uint32_t scene = ld32(obj + ObjectSelection::kObjectScene);
    SelVec pos = sel_load(scene + CharacterGScene::kPosition);
    SelKept v{0.0, 1.0, 0.0, 0.0};  // V = buffer - position is not stored
    {
      GuestLocal buffer(c, Vec4::kSize, 4);
      c.icall_cdecl(site(5), guest_addr::InvokeLinked324Slot75, buffer.addr(), scene);
      if ((c.g_eax & 0xFFu) != 0) v = sel_sub(c, sel_keep(sel_load(buffer.addr())), sel_keep(pos));
    }
    double h = sel_object_height(c, site(6), obj);
    double y_offset = v.y >= h ? v.y : h;
    SelKept aim{pos.x, c.fprec_add(pos.y, y_offset), pos.z, pos.w};
    SelVec d = sel_store(sel_sub(c, aim, sel_keep(o)));  // passed on the stack and read after the cast
    double t = sel_cast(c, site(7), o, d);
    double sum = c.fprec(c.fprec(sel_sq(c, d.x) + sel_sq(c, d.y)) + sel_sq(c, d.z));
    double len = sum >= zero ? c.fprec_sqrt(sum) : zero;
    double remainder = c.fprec(c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) - t) * len);
    accept = remainder < static_cast<double>(ldf32(guest_data::FloatThree));
  }
  if (accept) {
    sel_accept(record);
  } else {
    sel_drop(record);
  }
  c.set_al(1);
  c.ret(48);
}

// this = the SlotRecord; (mask, origin x4, velocity x4, maxCount, radius, fullTime, range,
// accel), pops 56.
GUEST_FUNCTION(0x12DB60, Character_LargeStep12DB60) {
  uint32_t record = c.g_ecx;
  uint32_t mask = c.arg(0);
  SelVec o{c.arg_f32(1), c.arg_f32(2), c.arg_f32(3), c.arg_f32(4)};
  SelVec vel{c.arg_f32(5), c.arg_f32(6), c.arg_f32(7), c.arg_f32(8)};
  int32_t max_count = static_cast<int32_t>(c.arg(9));
  float radius = c.arg_f32(10);
  float full_time = c.arg_f32(11);
  float range = c.arg_f32(12);
  float accel = c.arg_f32(13);
  uint32_t head = ld32(guest_data::FlaggedObjectList);
  if (head == 0) {
    c.set_al(0);
    c.ret(56);
    return;
  }
  double zero = ldf32(guest_data::FloatZero);
  double one = ldf32(guest_data::FloatOne);
  double half = ldf32(guest_data::FloatHalf);
  if (ld32(sel_slot(record, 0) + SlotRecord::kSlotId) == 0) {
    int32_t count = sel_count(max_count);
    sel_clear_ids(record);
    // The normalised velocity Vn is not stored.
    SelKept vn{vel.x, vel.y, vel.z, 0.0};
    sel_normalise(c, vn, c.fprec(c.fprec(sel_sq(c, vn.x) + sel_sq(c, vn.z)) + sel_sq(c, vn.y)));
    double range_sq = sel_f32(c.fprec(static_cast<double>(range) * range));
    for (uint32_t node = head; node != 0; node = ld32(node + ObjectSelection::kNodeNext)) {
      uint32_t scene = 0;
      uint32_t obj = sel_candidate(c, site(1), node, mask, scene);
      if (obj == 0) continue;
      SelVec p = sel_load(scene + CharacterGScene::kPosition);
      SelVec d = sel_store(sel_sub(c, sel_keep(p), sel_keep(o)));  // stored as floats
      double flat = c.fprec(sel_sq(c, d.x) + sel_sq(c, d.z));
      if (!(flat < range_sq)) continue;
      SelKept u{d.x, 0.0, d.z, zero};
      sel_normalise(c, u, c.fprec(flat + 0.0));
      float cosine = sel_cone_dot(c, vn, u);
      if (!(cosine > zero)) continue;
      double q = c.fprec(std::fabs(static_cast<double>(d.y)) / accel);
      double t = c.fprec_sqrt(c.fprec(q + q));
      SelKept predicted{c.fprec_add(o.x, c.fprec_mul(vel.x, t)), c.fprec_add(o.y, c.fprec_mul(zero, t)),
                        c.fprec_add(o.z, c.fprec_mul(vel.z, t)), c.fprec_add(o.w, c.fprec_mul(vel.w, t))};
      double ratio = c.fprec(t / full_time);
      if (ratio > one) {
        ratio = one;
      } else if (ratio < zero) {
        ratio = zero;
      }
      double r = c.fprec(static_cast<double>(radius) * ratio);
      double rr = c.fprec(r * r);
      SelKept e = sel_sub(c, predicted, sel_keep(p));
      float miss = sel_f32(c.fprec_add(sel_sq(c, e.x), sel_sq(c, e.z)));
      if (!(miss < rr)) continue;
      sel_insert(record, count, SlotRecord::kSlotValueB, cosine, miss, ld32(obj + ObjectSelection::kObjectSerial));
    }
  }
  uint32_t id = ld32(sel_slot(record, 0) + SlotRecord::kSlotId);
  if (id == 0) {
    st32(record + SlotRecord::kSelectedId, 0);
    c.set_al(0);
    c.ret(56);
    return;
  }
  c.icall_this(site(2), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  uint32_t obj = c.g_eax;
  bool accept = false;
  if (obj != 0) {
    uint32_t scene = ld32(obj + ObjectSelection::kObjectScene);
    float h = sel_object_height(c, site(3), obj);
    float hk = sel_f32(c.fprec(half * h));
    SelVec pos = sel_load(scene + CharacterGScene::kPosition);
    SelKept aim{pos.x, c.fprec(static_cast<double>(pos.y) + hk), pos.z, pos.w};
    SelKept d = sel_sub(c, aim, sel_keep(o));
    SelKept u{d.x, d.y, d.z, zero};
    sel_normalise(c, u, c.fprec_add(c.fprec_add(sel_sq(c, u.z), sel_sq(c, u.y)), sel_sq(c, u.x)));
    double m = sel_f32(c.fprec(half + hk));
    // d - M goes to the cast on the stack, as floats.
    SelVec shortened = sel_store({c.fprec_sub(d.x, c.fprec_mul(u.x, m)), c.fprec_sub(d.y, c.fprec_mul(u.y, m)),
                                  c.fprec_sub(d.z, c.fprec_mul(u.z, m)), c.fprec_sub(d.w, c.fprec_mul(u.w, m))});
    double t = sel_cast(c, site(4), o, shortened);
    accept = t > static_cast<double>(ldf32(guest_data::Float_2F3018));
  }
  if (accept) {
    sel_accept(record);
  } else {
    sel_drop(record);
  }
  c.set_al(1);
  c.ret(56);
}
