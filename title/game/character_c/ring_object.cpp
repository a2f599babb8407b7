// The ring object's set-up (its model item and ten child items on a circle with random rates and
// scales) and the rotation about Z that steps the circle.
#include <algorithm>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

// out = (x cos a - y sin a, x sin a + y cos a, z, w); EAX = out.
GUEST_FUNCTION(0x10F340, RotateVectorAboutZ) {
  // The vector is passed by value in arguments 1 to 4, followed by the angle in radians.
  uint32_t out = c.arg(0);
  double x = c.arg_f32(1), y = c.arg_f32(2);
  double a = c.arg_f32(5);
  // Sine and cosine are taken off the x87 stack as doubles and not stored as floats first, which
  // would change the last bits of the products.
  c.fpush(a);
  x87_op_fsin(c);
  double s = c.fpop();
  c.fpush(a);
  x87_op_fcos(c);
  double co = c.fpop();
  // Z and W move as raw words, so their bit patterns are kept whatever they hold.
  st32(out + Vec4::kZ, c.arg(3));
  st32(out + Vec4::kW, c.arg(4));
  // Each product is rounded, then the difference, then the float store. (0, 3) turned by 60
  // degrees gives about (-2.598, 1.5).
  stf32(out + Vec4::kX, static_cast<float>(c.fprec(c.fprec_mul(x, co) - c.fprec_mul(y, s))));
  stf32(out + Vec4::kY, static_cast<float>(c.fprec(c.fprec_mul(x, s) + c.fprec_mul(y, co))));
  c.g_eax = out;
  c.ret(0);
}

namespace {

// The random value comes back on the x87 stack, so each call needs exactly one pop. All draws use
// the one game seed, so their order decides which value gets which number.
double ring_random(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

// Sets one factor on three axes and 0 in W. The callers drop the item's valid mark themselves
// afterwards.
void ring_set_scale(uint32_t item, float s) {
  st32(item + RingObject::kItemScale + Vec4::kW, 0);
  stf32(item + RingObject::kItemScale + Vec4::kX, s);
  stf32(item + RingObject::kItemScale + Vec4::kY, s);
  stf32(item + RingObject::kItemScale + Vec4::kZ, s);
}

}  // namespace

// Builds the ring's own item, then its parameters from the node, then the children, and last calls
// the object's own init slot. Answers 2, or kFailed if the item, the node or the point query is
// missing or fails.
GUEST_FUNCTION(0x111560, RingObject_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::NewObject396);
  uint32_t item = c.g_eax;
  uint32_t node = ld32(self + RingObject::kNode);
  // The model item made before a failing exit is left as the title leaves it.
  if (item == 0 || node == 0) {
    c.g_eax = RingObject::kFailed;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RingObject::kSceneObject);
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, RingObject::kModelKey);
  c.vcall(site(3), item, RingObject::kSlotShowItem, c.g_eax, RingObject::kModelType);
  c.icall_this(site(4), guest_addr::SceneObject_Attach, scene, item);
  // The call sites 5, 6 and 7 stay distinct, one for each slot.
  for (uint32_t slot = 0; slot < 3; ++slot) {
    c.icall_this(site(5 + slot), guest_addr::AnimatedModel_SetChannelPruning, item, slot, 6u, 1u);
  }
  st8(item + RingObject::kItemByte124, 19);
  c.icall_this(site(8), guest_addr::RateNode_SetRate, item, 60.0f);
  ring_set_scale(item, 1.0f);
  st8(item + RingObject::kItemTransformValid, 0);

  // Runs before the ring's state and parameters are written, so a failure here leaves those fields
  // as they were, although the item is already attached.
  c.icall_this(site(9), guest_addr::PointListQuery_Init, self + RingObject::kPointQuery,
               ld32(guest_data::CurrentNodeIndex), 0u, 0u, 0u);
  if (c.g_eax == RingObject::kFailed) {
    c.ret(0);
    return;
  }
  st32(self + RingObject::kRingState, 0);
  stf32(self + RingObject::kFloat1060, 100.0f);
  c.icall_this(site(10), guest_addr::GameObject_SetFlags, self, RingObject::kFlags);
  c.icall_this(site(11), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, RingObject::kGroupMask);
  GuestVec4{self + RingObject::kHome}.copy_from(GuestVec4{scene + CharacterCSetup::kScenePosition});
  st32(self + RingObject::kRingAngleA, 0);
  st32(self + RingObject::kRingAngleB, 0);
  st32(self + RingObject::kRingAngleC, 0);
  st32(self + RingObject::kNodeFlags, 0);

  // The float is copied as a word, without a conversion.
  st32(self + RingObject::kRouteGapOffset, ld32(node + RingObject::kNodeFloat52));
  // The comparison is signed and caps only from above: with a cap of 255, 300 becomes 255, while a
  // negative value passes through.
  st32(self + RingObject::kBodyHitsLeft,
       static_cast<uint32_t>(std::min(lds32(node + RingObject::kNodeLimit56), RingObject::kMaxBodyHits)));
  uint32_t limit = static_cast<uint32_t>(std::min(lds32(node + RingObject::kNodeLimit60), RingObject::kMaxChildLimit));
  const double phase_step = ldf32(node + RingObject::kNodePhaseStep);
  const double phase_spread = ldf32(node + RingObject::kNodePhaseSpread);
  // The loop below reads the count back from the object on every pass.
  st32(self + RingObject::kChildCount, RingObject::kChildren10);
  st32(self + RingObject::kNodeFlags, ld32(node + RingObject::kNodeFlagWord));

  {
    // v carries the position from one child to the next. It starts at (0, 3, 0, 0) and is turned
    // before use, so the first child sits at 60 degrees and not at 0.
    GuestLocal ring(c, 16), rotated(c, 16);
    GuestVec4 v{ring.addr()};
    v.set(0, 0.0f);
    v.set(1, 3.0f);
    v.set(2, 0.0f);
    v.set(3, 0.0f);
    for (uint32_t i = 0; static_cast<int32_t>(i) < lds32(self + RingObject::kChildCount); ++i) {
      uint32_t slot = self + RingObject::kChildren + 4 * i;
      // Cleared first, so a missing record reads back as 0 below and no old pointer stays in the
      // slot.
      st32(slot, 0);
      c.icall_cdecl(site(12), guest_addr::SortedKeyTable_Find, RingObject::kModelKey);
      uint32_t record = c.g_eax;
      if (record != 0) {
        c.icall_cdecl(site(13), guest_addr::CreateItemForTypedRecord, record, RingObject::kChildType);
        uint32_t child = c.g_eax;
        c.icall_this(site(14), guest_addr::SceneObject_Attach, scene, child);
        st32(slot, child);
      }
      uint32_t child = ld32(slot);
      // A skipped child neither turns v nor draws random numbers; the next child takes the angle
      // it would have had.
      if (child == 0) continue;
      st8(child + RingObject::kItemByte124, 19);
      // The angle is a sixth of a turn, so with ten children the seventh lands on the first one's
      // place again.
      c.call_cdecl(site(15), RotateVectorAboutZ, rotated.addr(), v.get(0), v.get(1), v.get(2), v.get(3),
                   1.0471976f);
      v.copy_from(GuestVec4{rotated.addr()});
      GuestVec4{child + RingObject::kItemPosition}.copy_from(v);
      st8(child + RingObject::kItemTransformValid, 0);
      st32(self + RingObject::kChildLimits + 4 * i, limit);
      double first = c.fprec_mul(static_cast<double>(static_cast<int32_t>(i)), phase_step);
      // Even steps plus a random share of the spread: for i = 3, step 2, spread 4 and a draw of
      // 0.5 the phase is 6 + 2 = 8.
      double phase = c.fprec(first + c.fprec_mul(phase_spread, ring_random(c, site(16))));
      stf32(self + RingObject::kChildPhases + 4 * i, static_cast<float>(phase));
      double rate = c.fprec(ldf32(guest_data::FloatFifty) +
                            c.fprec_mul(ldf32(guest_data::FloatTwenty), ring_random(c, site(17))));
      c.icall_this(site(18), guest_addr::RateNode_SetRate, child, static_cast<float>(rate));
      // One draw serves all three axes, so the child keeps its proportions.
      double s = c.fprec(ldf32(guest_data::Float_2F0AF0) +
                         c.fprec_mul(ldf32(guest_data::Float_2F7758), ring_random(c, site(19))));
      ring_set_scale(child, static_cast<float>(s));
      // Dropped again because the scale was written after the position.
      st8(child + RingObject::kItemTransformValid, 0);
    }
  }
  // Comes last, once the children and parameters it may read are in place.
  c.vcall(site(20), self, RingObject::kSlotInitParams, self + RingObject::kCameraAxesRecord);
  c.g_eax = 2;
  c.ret(0);
}
