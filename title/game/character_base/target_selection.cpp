// Target selection: the nearest object in front of the character, handed to the target block of
// its animated model each frame (favouring last frame's choice), and the nearest flagged object
// the character faces within a radius.
#include "title/game/character_base/character_object.h"

#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

// This bit is tested first, so kAimFixed has no effect unless kAimOn is set as well.
inline constexpr uint8_t kAimOn = 0x1;
inline constexpr uint8_t kAimFixed = 0x4;
inline constexpr uint32_t kIdleValue = 60;
inline constexpr uint32_t kModelTargetBlock = 400;  // the model's word: its ModelTargetBlock
// The largest finite float, used as the starting score so that the first candidate to pass the
// other tests wins.
inline constexpr uint32_t kLargestBits = 0x7F7FFFFFu;
inline constexpr uint32_t kFlatFloorBits = 0x3C23D70Au;  // 0.01

double aim_k(uint32_t addr) { return ldf32(addr); }

double aim_bits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

struct AimMeasure {
  double d[4];
  double dist_sq;
};

// The offset runs from the character to the object. The w difference is kept in d[3] for the
// facing product but left out of dist_sq. The squares are added y, z, then x, with each step
// rounded to the guest's precision, so reordering them can change a close comparison.
AimMeasure aim_measure(GuestContext& c, uint32_t object_pos, const float* p) {
  AimMeasure m{};
  for (uint32_t i = 0; i < 4; ++i) m.d[i] = c.fprec(static_cast<double>(ldf32(object_pos + 4 * i)) - p[i]);
  m.dist_sq = c.fprec(c.fprec(c.fprec_mul(m.d[1], m.d[1]) + c.fprec_mul(m.d[2], m.d[2])) +
                      c.fprec_mul(m.d[0], m.d[0]));
  return m;
}

// Accepts an object whose distance is more than four times its height difference, with that
// difference itself below four. The height is floored at 0.01, which avoids dividing by zero for
// level objects: 3 units away and level gives 300. An object 1 ahead and 0.3 up gives about 1.04 /
// 0.3 = 3.5 and is refused.
bool aim_flat(GuestContext& c, const AimMeasure& m) {
  double dist = c.fprec_sqrt(m.dist_sq);
  double ady = std::fabs(m.d[1]);
  double h = aim_k(guest_data::FloatHundredth) < ady ? ady : aim_bits(kFlatFloorBits);
  double bound = aim_k(guest_data::FloatFour);
  return c.fprec_div(dist, h) > bound && h < bound;
}

// The direction normalised when longer than the bound; w = the floor constant (scaled alike).
void aim_normalise(GuestContext& c, const AimMeasure& m, double* u) {
  double floor = aim_k(guest_data::FloatZero);
  u[0] = m.d[0];
  u[1] = m.d[1];
  u[2] = m.d[2];
  u[3] = floor;
  double q = c.fprec(c.fprec(c.fprec_mul(m.d[2], m.d[2]) + c.fprec_mul(m.d[1], m.d[1])) +
                     c.fprec_mul(m.d[0], m.d[0]));
  if (q < floor || std::isnan(q)) return;
  double l = c.fprec_sqrt(q);
  // A short offset keeps its raw length, so an object on the character's own spot gives a zero
  // direction and no division by zero. Its facing value is then 0, which fails a positive
  // threshold.
  if (!(l > aim_k(guest_data::NormaliseMinLength_2F03A0))) return;
  double f = c.fprec(aim_k(guest_data::FloatOne) / l);
  for (uint32_t i = 0; i < 4; ++i) u[i] = c.fprec_mul(u[i], f);
}

// The facing direction into f (four floats).
void aim_facing(GuestContext& c, uint32_t ret, uint32_t self, float* f) {
  // The guest routine writes through a guest address, so the vector lands in a guest stack slot
  // first and is copied out before that slot is released.
  GuestLocal out(c, 16, 4);
  c.icall_this(ret, guest_addr::Character_GetRotatedNegZAxis, self, out.addr());
  for (uint32_t i = 0; i < 4; ++i) f[i] = ldf32(out + 4 * i);
}

// f.z u.z + f.y u.y + f.w u.w + f.x u.x.
double aim_facing_value(GuestContext& c, const float* f, const double* u) {
  double s = c.fprec(c.fprec_mul(static_cast<double>(f[2]), u[2]) +
                     c.fprec_mul(static_cast<double>(f[1]), u[1]));
  s = c.fprec(s + c.fprec_mul(static_cast<double>(f[3]), u[3]));
  return c.fprec(s + c.fprec_mul(static_cast<double>(f[0]), u[0]));
}

// Yields the guest address of the position, not its value. Both list walks check for a missing
// scene object before calling it.
uint32_t aim_scene_pos(uint32_t object) {
  return ld32(object + RegisteredObject::kSceneObject) + CharacterScene::kPosition;
}

}  // namespace

// Chooses the model's target for this frame (or hands it the fixed point, or tells it none).
GUEST_FUNCTION(0x0C6530, Character_FrameStepC6530) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  uint32_t node = ld32(scene + CharacterScene::kAttachHead);
  // The attach word points kAttachNode bytes into the model, so a model base of zero shows up as
  // exactly kAttachNode and counts as no model.
  if (node == 0 || node == CharacterScene::kAttachNode) {
    c.ret(0);
    return;
  }
  uint32_t block = ld32(node - CharacterScene::kAttachNode + kModelTargetBlock);
  uint8_t aim = ld8(self + CharacterObject::kLookMode);
  // With selection off the block is only told to idle. The stored serial stays, so the last target
  // can still be favoured once selection comes back on.
  if ((aim & kAimOn) == 0) {
    st32(block + ModelTargetBlock::kIdle, kIdleValue);
    c.ret(0);
    return;
  }
  if ((aim & kAimFixed) != 0) {
    GuestVec4{block + ModelTargetBlock::kPoint}.copy_from(GuestVec4{self + CharacterObject::kAimPoint});
    st8(block + ModelTargetBlock::kPointGiven, 1);
    st8(block + ModelTargetBlock::kByte163, 0);
    c.ret(0);
    return;
  }
  float p[4];
  for (uint32_t i = 0; i < 4; ++i) p[i] = ldf32(scene + CharacterScene::kPosition + 4 * i);
  uint32_t best = 0;
  double best_score = aim_bits(kLargestBits);
  float f[4];

  // Last frame's choice is remembered by serial id and looked up afresh each frame; a zero result
  // simply leaves the walk to decide.
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CharacterObject::kAimSerial), 0u);
  uint32_t previous = c.g_eax;
  if (previous != 0) {
    AimMeasure m = aim_measure(c, aim_scene_pos(previous), p);
    if (m.dist_sq < aim_k(guest_data::Float_31826C) && m.dist_sq < aim_k(guest_data::LargeDistanceSentinel)) {
      aim_facing(c, site(2), self, f);
      // This product uses the raw offset, so it grows with distance and its threshold is not a
      // cosine, unlike the test in the walk below.
      double fv = c.fprec(c.fprec_mul(static_cast<double>(f[1]), m.d[1]) +
                          c.fprec_mul(static_cast<double>(f[2]), m.d[2]));
      fv = c.fprec(fv + c.fprec_mul(static_cast<double>(f[3]), m.d[3]));
      fv = c.fprec(fv + c.fprec_mul(static_cast<double>(f[0]), m.d[0]));
      if (fv > aim_k(guest_data::Float_318268) && aim_flat(c, m)) {
        best = previous;
        // The discount makes the choice sticky. A previous target at distance 10 scores 75 instead
        // of 100, so a rival must come closer than about 8.66 to replace it.
        best_score = c.fprec_mul(m.dist_sq, aim_k(guest_data::FloatThreeQuarters));
      }
    }
  }

  uint32_t thirteen = ld32(guest_data::CurrentThirteenModeObject);
  uint32_t active = ld32(guest_data::ActiveCharacter);
  for (uint32_t n = ld32(guest_data::AssetManagerCategory2List); n != 0; n = ld32(n + CategoryListNode::kNext)) {
    uint32_t o = ld32(n + CategoryListNode::kOwner);
    // An empty node (or one without a scene object) has no position to measure.
    if (o == 0 || o == thirteen || o == active || ld32(o + RegisteredObject::kSceneObject) == 0) continue;
    AimMeasure m = aim_measure(c, aim_scene_pos(o), p);
    // The distance tests come first because they spare the guest call for the facing. Written as
    // negated less-than, they also reject a NaN distance, and on equal scores the earlier choice
    // stays.
    if (!(m.dist_sq < aim_k(guest_data::Float_317F4C)) || !(m.dist_sq < best_score)) continue;
    aim_facing(c, site(3), self, f);
    double u[4];
    aim_normalise(c, m, u);
    // For a unit facing vector and a normalised offset this is the cosine of the angle between
    // them, so 0.75 admits roughly 41 degrees to either side.
    if (!(aim_facing_value(c, f, u) > aim_k(guest_data::FloatThreeQuarters))) continue;
    if (!aim_flat(c, m)) continue;
    best = o;
    best_score = m.dist_sq;
  }

  if (best == 0) {
    st32(block + ModelTargetBlock::kIdle, kIdleValue);
    // Clearing the serial means no object gets the discount next frame.
    st32(self + CharacterObject::kAimSerial, 0);
    c.ret(0);
    return;
  }
  // The chosen position goes to the active character's aim point; without an active character it
  // is taken straight from the object.
  uint32_t aim_point = active != 0 ? active + CharacterObject::kAimPoint : aim_scene_pos(best);
  if (active != 0) GuestVec4{aim_point}.copy_from(GuestVec4{aim_scene_pos(best)});
  c.icall_this(site(4), guest_addr::GameObject_QueryValue836, best);
  double v = c.fpop();
  {
    // Only this local copy is raised by the queried value; the aim point keeps the object's plain
    // position. A height of 0 and a value of 1.5 send 1.5 to the model and leave 0 stored.
    GuestLocal point(c, 16, 4);
    st32(point + Vec4::kX, ld32(aim_point + Vec4::kX));
    stf32(point + Vec4::kY,
          static_cast<float>(c.fprec_add(static_cast<double>(ldf32(aim_point + Vec4::kY)), v)));
    st32(point + Vec4::kZ, ld32(aim_point + Vec4::kZ));
    st32(point + Vec4::kW, ld32(aim_point + Vec4::kW));
    c.icall_this(site(5), guest_addr::ModelTrackController_SetTarget, block, point.addr());
  }
  // The serial is kept on the character that ran the step, even when the point went to a
  // different, active one.
  st32(self + CharacterObject::kAimSerial, ld32(best + RegisteredObject::kSerialId));
  c.ret(0);
}

// EAX = the nearest flagged object within radius whose direction from the character faces it by
// more than minFacing, or 0.
GUEST_FUNCTION(0x0C6AA0, Character_FindFacedFlaggedObject) {
  uint32_t self = c.g_ecx;
  double radius = c.arg_f32(0);
  double min_facing = c.arg_f32(1);
  uint32_t best = 0;
  uint32_t node = ld32(guest_data::FlaggedObjectList);
  if (node != 0) {
    // Squaring the radius lets it be compared with squared distances without a root. The
    // comparison is strict, so at radius 5 an object exactly 5 away is left out.
    double rr = c.fprec(radius * radius);
    double best_score = aim_bits(kLargestBits);
    float f[4];
    // One facing vector serves the whole walk, and an empty list skips the guest call altogether.
    aim_facing(c, site(1), self, f);
    uint32_t scene = ld32(self + CharacterObject::kSceneObject);
    float p[4];
    for (uint32_t i = 0; i < 4; ++i) p[i] = ldf32(scene + CharacterScene::kPosition + 4 * i);
    for (; node != 0; node = ld32(node + ObjectListNode::kNext)) {
      uint32_t o = ld32(node + ObjectListNode::kOwner);
      // An object without a scene object has no position to measure.
      if (o == 0 || ld32(o + RegisteredObject::kSceneObject) == 0) continue;
      AimMeasure m = aim_measure(c, aim_scene_pos(o), p);
      if (!(m.dist_sq < rr) || !(m.dist_sq < best_score)) continue;
      double u[4];
      aim_normalise(c, m, u);
      // There is no flatness test here, so a steep object can be chosen as long as it is faced.
      if (!(aim_facing_value(c, f, u) > min_facing)) continue;
      best = o;
      best_score = m.dist_sq;
    }
  }
  c.g_eax = best;
  c.ret(8);
}
