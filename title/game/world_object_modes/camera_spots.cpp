// Spots in front of the current camera, and the nearest target in its view.
#include <array>
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// A slot's sideways factor (a title float) and up factor (f32 bits).
struct ViewSlot {
  // The lookup key: a jump table entry minus the routine's own address, so 0x17 stands for the
  // body 0x17 bytes past the entry point.
  uint32_t offset;  // the case body's offset in the routine
  // Holds a guest address, not a value; the float behind it is read from title memory on each
  // call.
  uint32_t side;
  uint32_t up;
};
// Rows are matched by body offset, not by slot number, so their order is free and the guest's jump
// table decides which slot gets which row.
constexpr std::array<ViewSlot, 7> kViewSlots = {{
    {0x17, guest_data::Float_2F0AF0, 0xBF333333},
    {0x27, guest_data::Float_31509C, 0x3F333333},
    {0x31, guest_data::Float_2F0AF0, 0xBF19999A},
    {0x41, guest_data::Float_2F7760, 0x3F19999A},
    {0x51, guest_data::FloatHalf, 0xBF000000},
    {0x61, guest_data::Float_2F7760, 0x3F000000},
    {0x71, guest_data::Float_2F0AA0, 0xBF4CCCCD},
}};
// Slot 0 has no row above: it takes this up factor and Float_31509C as its side factor, both set
// before the lookup.
constexpr uint32_t kViewSlotZeroUp = 0x3F4CCCCD;  // 0.8
// Keeps the low three bits, so slot 8 gives the same spot as slot 0.
constexpr uint32_t kViewSlotMask = 7;
constexpr uint32_t kTargetKey = 0x41000007;
// The largest finite f32, so the first eligible object at a smaller squared distance replaces it.
constexpr uint32_t kNearestStartBits = 0x7F7FFFFF;
constexpr uint32_t kNearestMarginBits = 0x3A83126F;  // 0.001

// Marks the places where a value is rounded to f32 as a stored float; steps in between stay double
// and are rounded by c.fprec instead.
float cs_f32(double v) { return static_cast<float>(v); }

// The view-spot normalisation: (x^2 + z^2) + y^2, and w = Z q.
void cs_normalise(GuestContext& c, float v[4]) {
  // Every step is rounded under the current control word, so regrouping this sum can change the
  // last bits of the result.
  double z = ldf32(guest_data::FloatZero);
  double sq = c.fprec(static_cast<double>(v[0]) * v[0]);
  sq = c.fprec(sq + c.fprec(static_cast<double>(v[2]) * v[2]));
  sq = c.fprec(sq + c.fprec(static_cast<double>(v[1]) * v[1]));
  if (sq < z) return;
  double len = c.fprec_sqrt(sq);
  // The negated comparison also catches a NaN length. A vector that is too short is left as it was
  // rather than divided by a tiny length.
  if (!(len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return;
  double q = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
  for (int i = 0; i < 3; ++i) v[i] = cs_f32(c.fprec(static_cast<double>(v[i]) * q));
  v[3] = cs_f32(c.fprec(z * q));
}

// The view-cone normalisation: (z^2 + y^2) + x^2; w untouched. The cone test's vectors are not
// stored: their components stay on the x87 stack.
void cs_normalise3(GuestContext& c, double v[3]) {
  // Adds the squares in a different order from cs_normalise and rounds no component to f32, so the
  // two helpers are not interchangeable bit for bit.
  double sq = c.fprec_mul(v[2], v[2]);
  sq = c.fprec_add(sq, c.fprec_mul(v[1], v[1]));
  sq = c.fprec_add(sq, c.fprec_mul(v[0], v[0]));
  if (sq < static_cast<double>(ldf32(guest_data::FloatZero))) return;
  double len = c.fprec_sqrt(sq);
  if (!(len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)))) return;
  double q = c.fprec_div(ldf32(guest_data::FloatOne), len);
  for (int i = 0; i < 3; ++i) v[i] = c.fprec_mul(v[i], q);
}

// Gives 0 both when there is no owner and when the owner has no current camera, so callers need a
// single check.
uint32_t cs_current_camera() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
}

}  // namespace

// thiscall (out, slot), pops 8 -> EAX = out. The receiver is not read.
GUEST_FUNCTION(0x09DE70, ComputeSpotInCameraView) {
  uint32_t out = c.arg(0);
  uint32_t j = c.arg(1) & kViewSlotMask;
  uint32_t side_factor = guest_data::Float_31509C;
  float up_factor = std::bit_cast<float>(kViewSlotZeroUp);
  if (j != 0) {
    // Slot 0 skips the table, so slot 1 reads entry 0 and slot 7 reads entry 6.
    uint32_t target = ld32(guest_data::ComputeSpotInCameraView_JumpTable + 4 * (j - 1));
    const ViewSlot* slot = nullptr;
    for (const ViewSlot& s : kViewSlots) {
      if (target == guest_addr::ComputeSpotInCameraView + s.offset) slot = &s;
    }
    if (slot == nullptr) {
      // A table entry that matches no row is followed as a real jump, before anything is written
      // to out.
      c.ijump(target, 8);
      return;
    }
    side_factor = slot->side;
    up_factor = std::bit_cast<float>(slot->up);
  }
  GuestVec4 o{out};
  uint32_t camera = cs_current_camera();
  if (camera == 0) {
    // Without a camera the result is four zero words, w included, and EAX still returns out.
    guest_fill32(out, 0, 4);
    c.g_eax = out;
    c.ret(8);
    return;
  }
  GuestVec4 a{camera + CompanionCamera::kPointA};
  GuestVec4 b{camera + CompanionCamera::kPointB};
  float z = ldf32(guest_data::FloatZero);
  float d[4];
  // The view direction is B minus A, stored as f32 before it is normalised.
  for (uint32_t i = 0; i < 3; ++i) d[i] = cs_f32(c.fprec(static_cast<double>(b.get(i)) - a.get(i)));
  d[3] = z;
  cs_normalise(c, d);
  // The forward point is A + k d. As d's w is zero, the point keeps A's w.
  double k = ldf32(guest_data::FloatOneAndHalf);
  float p[4];
  for (uint32_t i = 0; i < 4; ++i) p[i] = cs_f32(c.fprec(static_cast<double>(a.get(i)) + c.fprec(k * d[i])));
  double zd = z;
  // This is d x (0, 1, 0) written out with the title's zero: d = (0, 0, 1) gives (-1, 0, 0). For a
  // vertical d it is zero, up then becomes zero too, and the spot falls back to the forward point.
  float side[4] = {cs_f32(c.fprec(c.fprec(zd * d[1]) - d[2])),
                   cs_f32(c.fprec(c.fprec(zd * d[2]) - c.fprec(zd * d[0]))),
                   cs_f32(c.fprec(static_cast<double>(d[0]) - c.fprec(zd * d[1]))), 0.0f};
  cs_normalise(c, side);
  // This is side x d, so it needs side already normalised: (-1, 0, 0) x (0, 0, 1) gives (0, 1, 0).
  float up[4] = {
      cs_f32(c.fprec(c.fprec(static_cast<double>(side[1]) * d[2]) - c.fprec(static_cast<double>(side[2]) * d[1]))),
      cs_f32(c.fprec(c.fprec(static_cast<double>(side[2]) * d[0]) - c.fprec(static_cast<double>(side[0]) * d[2]))),
      cs_f32(c.fprec(c.fprec(static_cast<double>(side[0]) * d[1]) - c.fprec(static_cast<double>(side[1]) * d[0]))),
      0.0f};
  cs_normalise(c, up);
  // With the test's constants, slot 1 has sa = 2 x -1 = -2 and sb = 3 x -0.7 = -2.1; side (-1, 0,
  // 0) and up (0, 1, 0) then move the forward point (0, 0, 4) to (2, -2.1, 4).
  double sa = c.fprec(static_cast<double>(ldf32(guest_data::FloatSixTenths)) * ldf32(side_factor));
  double sb = c.fprec(static_cast<double>(ldf32(guest_data::Float_315098)) * up_factor);
  for (uint32_t i = 0; i < 4; ++i) {
    double q = c.fprec(static_cast<double>(p[i]) + c.fprec(sa * side[i]));
    o.set(i, cs_f32(c.fprec(c.fprec(sb * up[i]) + q)));
  }
  c.g_eax = out;
  c.ret(8);
}

// cdecl (Vec4 point, radius) -> EAX: the nearest eligible object of the key within the radius,
// inside the camera's view cone and on a clear line to the point, else 0. Every visited object
// loses its taken mark.
GUEST_FUNCTION(0x09ECD0, FindNearestTargetInCameraView) {
  // The line check at the end takes the address of the point argument as well as its four values.
  uint32_t point_addr = c.arg_addr(0);
  float point[4] = {c.arg_f32(0), c.arg_f32(1), c.arg_f32(2), c.arg_f32(3)};
  float radius = c.arg_f32(4);
  float best = std::bit_cast<float>(kNearestStartBits);
  uint32_t chosen = 0;
  // The third key is the object to continue from: 0 starts the walk, and each later call passes
  // the object just visited until 0 comes back.
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
               kTargetKey, SummonedObject::kAnyKey42, 0u, 0u);
  uint32_t obj = c.g_eax;
  while (obj != 0) {
    // Done before the state test, so objects that are not eligible lose the mark too; the test's
    // word 0x7 becomes 0x3.
    st32(obj + GameObject::kWord952,
         ld32(obj + GameObject::kWord952) & ~static_cast<uint32_t>(ThirteenModeObject::kTakenMark));
    c.icall_this(site(2), guest_addr::PathBoundObject_IsInState25To27, obj);
    if (c.al() != 0) {  // the state test answers in AL only
      GuestVec4 p{ld32(obj + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition};
      double d[3];  // not stored
      for (uint32_t i = 0; i < 3; ++i) d[i] = c.fprec_sub(point[i], p.get(i));
      double sq = c.fprec_mul(d[1], d[1]);
      sq = c.fprec_add(sq, c.fprec_mul(d[2], d[2]));
      sq = c.fprec_add(sq, c.fprec_mul(d[0], d[0]));
      // The strict comparison keeps the first of two equally near objects. The new sum is
      // unrounded, while best has been stored as f32.
      if (sq < static_cast<double>(best)) {
        best = cs_f32(sq);
        chosen = obj;
      }
    }
    c.icall_this(site(3), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
                 kTargetKey, SummonedObject::kAnyKey42, obj, 0u);
    obj = c.g_eax;
  }
  // Read only after the walk, so the marks are cleared even when there is no camera.
  uint32_t camera = cs_current_camera();
  // Without a current camera there is no view to test against: no target (the title read
  // through the missing camera).
  if (chosen == 0 || c.fprec(static_cast<double>(radius) * radius) <= static_cast<double>(best) ||
      camera == 0) {
    // The radius is compared as a square, so -2 acts like 2, and an object exactly on the radius
    // is refused: 1 x 1 <= 1.
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  GuestVec4 a{camera + CompanionCamera::kPointA};
  GuestVec4 b{camera + CompanionCamera::kPointB};
  GuestVec4 pos{ld32(chosen + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition};
  double e[3];
  double v[3];
  // Both vectors point back towards A, from the object and from B; the two reversals cancel in the
  // dot product.
  for (uint32_t i = 0; i < 3; ++i) {
    e[i] = c.fprec_sub(a.get(i), pos.get(i));
    v[i] = c.fprec_sub(a.get(i), b.get(i));
  }
  cs_normalise3(c, e);
  cs_normalise3(c, v);
  double dot = c.fprec_mul(e[2], v[2]);
  dot = c.fprec_add(dot, c.fprec_mul(e[1], v[1]));
  dot = c.fprec_add(dot, c.fprec_mul(e[0], v[0]));
  // Only the nearest object is tested, with no second choice if it fails. For a half angle of 0.5
  // the cosine is about 0.878; an object at (8, 0, 9) seen from the origin along +z gives 9 /
  // 12.04, about 0.747, and is refused.
  if (x87_step::fcos(c, ldf64(guest_data::ViewConeHalfAngle)) >= dot) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  // Runs last, for a candidate that has passed both radius and cone. The line goes from the
  // object's position to the point.
  c.icall_cdecl(site(4), guest_addr::ClampToClearLine, pos.get(0), pos.get(1), pos.get(2), pos.get(3),
                point[0], point[1], point[2], point[3], point_addr,
                std::bit_cast<float>(kNearestMarginBits));
  // A nonzero AL refuses the candidate.
  c.g_eax = c.al() != 0 ? 0 : chosen;
  c.ret(0);
}
