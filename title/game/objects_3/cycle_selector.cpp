// The cycle selector: eases its heading towards the heading of its index, passes it on to the
// object in resource slot 0 and spins four of its five parts.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"

namespace {
namespace Cycle = CycleSelectorObject;

// The guest function leaves its result on the floating-point stack; it is popped here so the stack
// stays balanced.
double cycle_angle_difference(GuestContext& c, uint32_t ret, float target, float current) {
  c.icall_cdecl(ret, guest_addr::AngleDifference, target, current);
  return c.fpop();
}
}  // namespace

// cdecl-shaped stack (current, target, step), pops 12; ST0 = the new angle.
GUEST_FUNCTION(0x56A40, StepAngleTowards) {
  // The sign of the difference gives the direction: negative means the angle must grow. After the
  // step the sign is tested again, and a step that passes the target returns the target itself.
  // With a negative difference, current 1.0, target 1.05 and step 0.1, the sum 1.1 has gone past,
  // so the result is 1.05.
  float current = ldf32(c.arg_addr(0));
  float target = ldf32(c.arg_addr(1));
  float step = ldf32(c.arg_addr(2));
  float zero = ldf32(guest_data::FloatZero);
  float turn = ldf32(guest_data::FloatTwoPi);
  float result;
  double d = cycle_angle_difference(c, site(1), target, current);
  if (d < zero) {
    current = static_cast<float>(c.fprec_add(current, step));
    if (current > turn) current = static_cast<float>(c.fprec_sub(current, turn));
    result = cycle_angle_difference(c, site(2), target, current) < zero ? current : target;
  } else {
    current = static_cast<float>(c.fprec_sub(current, step));
    if (current < ldf32(guest_data::Float_3026CC)) current = static_cast<float>(c.fprec_add(current, turn));
    result = cycle_angle_difference(c, site(3), target, current) < zero ? target : current;
  }
  c.fpush(result);
  c.ret(12);
}

GUEST_FUNCTION(0x57E60, CycleSelectorObject_Setup) {
  uint32_t self = c.g_ecx;
  // The index must lie within the angle table, as it isn't checked. Heading and target start
  // equal, so the first update has nothing to ease unless the index changes.
  uint32_t v = ld32(guest_data::CycleSelectorAngles + 4 * ld32(self + Cycle::kIndex));
  st32(self + Cycle::kHeading, v);
  st32(self + Cycle::kTarget, v);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    st8(scene + Cycle::kRotationMode, Cycle::kRotationModeValue);
    st8(scene + PlacedScene::kTransformValid, 0);
    c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, Cycle::kRecord);
    uint32_t record = c.g_eax;
    if (record != 0) {
      for (uint32_t i = 0; i < Cycle::kPartCount; ++i) {
        c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, record, ld32(guest_data::CycleSelectorPartIds + 4 * i));
        uint32_t item = c.g_eax;
        // A part that can't be created is skipped and its slot is not written; Update passes over
        // slots holding 0.
        if (item == 0) continue;
        st32(self + Cycle::kParts + 4 * i, item);
        c.icall_this(site(3), guest_addr::SceneObject_Attach, scene, item);
        st8(item + Cycle::kRotationMode, Cycle::kRotationModeValue);
        guest_fill32(item + Cycle::kRotation, 0, 4);
        st8(item + PlacedScene::kTransformValid, 0);
        st8(item + Cycle::kTransformFlags, Cycle::kTransformFlagsValue);
      }
    }
  }
  // Reached without a scene object or record too, so setup completes with 2 even when no parts
  // were made.
  c.vcall(site(4), self, PlacedSlots::kSetupDone, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x57F40, CycleSelectorObject_Update) {
  uint32_t self = c.g_ecx;
  // Advances by a fixed amount per update, not by elapsed time.
  stf32(self + Cycle::kRunningAngle,
        static_cast<float>(c.fprec_add(ldf32(self + Cycle::kRunningAngle), ldf32(guest_data::FloatHundredth))));
  float target = ldf32(guest_data::CycleSelectorAngles + 4 * ld32(self + Cycle::kIndex));
  stf32(self + Cycle::kTarget, target);
  if (!(ldf32(self + Cycle::kHeading) == target)) {
    // Moves the heading by one step at most. Because StepAngleTowards returns the exact target
    // once it would pass it, the equality test above can end the easing.
    c.call_std(site(1), StepAngleTowards, ldf32(self + Cycle::kHeading), target, Cycle::kStep);
    stf32(self + Cycle::kHeading, static_cast<float>(c.fpop()));
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    st32(scene + Cycle::kRotation + Vec4::kY, ld32(self + Cycle::kHeading));
    st8(scene + PlacedScene::kTransformValid, 0);
    // Asked for only when this object has a scene object of its own; otherwise the object in slot
    // 0 isn't turned either.
    c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, 0u, 0u);
    uint32_t data = c.g_eax;
    if (data != 0) {
      uint32_t ds = ld32(data + RegisteredObject::kSceneObject);
      if (ds != 0) {
        st32(ds + Cycle::kRotation + Vec4::kY, ld32(self + Cycle::kHeading));
        st8(ds + PlacedScene::kTransformValid, 0);
      }
    }
  }
  // Starts at 1, so part 0 gets no spin, and the divisor table is indexed from k - 1.
  for (uint32_t k = 1; k < Cycle::kPartCount; ++k) {
    uint32_t part = ld32(self + Cycle::kParts + 4 * k);
    if (part == 0) continue;
    for (uint32_t w : {Vec4::kX, Vec4::kZ, Vec4::kW}) st32(part + Cycle::kRotation + w, 0);
    // A larger divisor turns a part more slowly: twice the divisor, half the speed. The angle is
    // worked out from the running angle each time and not added to the old one, so the parts keep
    // their ratios.
    double rate = c.fprec_div(ldf32(guest_data::Float_302A9C), ldf32(guest_data::CycleSelectorPartDivisors + 4 * (k - 1)));
    stf32(part + Cycle::kRotation + Vec4::kY,
          static_cast<float>(c.fprec_mul(ldf32(self + Cycle::kRunningAngle), rate)));
    st8(part + PlacedScene::kTransformValid, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}
