// Character B's launch origin (the model's attachment point 0x1000001B) and aim direction (from
// the summed angles of the scene object and its model).
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

// The operand goes through the x87 stack and the result is popped again, so the stack depth is
// unchanged. The value comes back as a double; rounding it to a float is left to the caller.
double launch_sin(GuestContext& c, double v) {
  c.fpush(v);
  x87_op_fsin(c);
  return c.fpop();
}

double launch_cos(GuestContext& c, double v) {
  c.fpush(v);
  x87_op_fcos(c);
  return c.fpop();
}

}  // namespace

// thiscall (point*, direction*), 8 bytes released; AL = whether the point was found.
GUEST_FUNCTION(0x105830, CharacterB_GetLaunchPointAndDirection) {
  // The direction is computed and stored on each call, while the point is written only when the
  // attachment query succeeds, so a caller must check AL before using it.
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t direction = c.arg(1);
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  bool found;
  {
    // The inner block ends this local's lifetime before c.ret(8) releases the arguments.
    GuestLocal transform(c, CharacterBLaunch::kPointTransformSize, 4);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, CharacterBLaunch::kPointId,
                 transform.addr(), 0u, 0u);
    // Saved now because the return value is needed again after the direction has been worked out.
    found = c.g_eax != 0;
    // The head points at the list node inside the model item, so kListNode is subtracted to reach
    // the item's start. A zero head must be tested first, or the subtraction would give a bogus
    // address.
    uint32_t head = ld32(scene + SceneObject::kAttachHead);
    // Without a model the model's angles count as 0.0.
    uint32_t model = head != 0 ? head - CharacterBModelItem::kListNode : 0;
    double mx = model != 0 ? static_cast<double>(ldf32(model + CharacterBLaunch::kAngleX)) : 0.0;
    double my = model != 0 ? static_cast<double>(ldf32(model + CharacterBLaunch::kAngleY)) : 0.0;
    float a = static_cast<float>(c.fprec(mx + ldf32(scene + CharacterBLaunch::kAngleX)));
    float b = static_cast<float>(c.fprec(my + ldf32(scene + CharacterBLaunch::kAngleY)));
    double c1 = ldf32(guest_data::FloatZero);
    double c2 = ldf32(guest_data::FloatMinusOne);
    double c3 = ldf32(guest_data::FloatOne);
    // The integer 0 has the same bits as 0.0f, so the direction carries no w.
    st32(direction + Vec4::kW, 0);
    double sa = static_cast<float>(launch_sin(c, a));
    double ca = launch_cos(c, a);
    double ca_f = static_cast<float>(ca);
    // Despite its name, x1 becomes the direction's y, and y1 feeds both x and z. With constants 0,
    // -1 and 1 they are sin a and -cos a.
    float x1 = static_cast<float>(c.fprec(c.fprec_mul(ca, c1) - c.fprec(sa * c2)));
    float y1 = static_cast<float>(c.fprec(c.fprec(sa * c1) - c.fprec(ca_f * c3)));
    double sb = launch_sin(c, b);
    double cb = launch_cos(c, b);
    // Turns the tilted vector by b. For a = 0.5 and b = 1.5 the direction is about (-0.875, 0.479,
    // -0.062).
    stf32(direction + Vec4::kX,
          static_cast<float>(c.fprec(c.fprec_mul(y1, sb) + c.fprec_mul(c1, cb))));
    stf32(direction + Vec4::kY, x1);
    stf32(direction + Vec4::kZ,
          static_cast<float>(c.fprec(c.fprec_mul(y1, cb) - c.fprec_mul(c1, sb))));
    if (found) {
      // x, z and w are copied as raw words to keep their exact bits; only y goes through
      // arithmetic, in two separately rounded steps.
      st32(point + Vec4::kX, ld32(transform + Vec4::kX));
      double y = c.fprec(static_cast<double>(ldf32(transform + Vec4::kY)) - ldf32(guest_data::Float_2F61A0));
      stf32(point + Vec4::kY, static_cast<float>(c.fprec(y + ldf32(guest_data::FloatQuarter))));
      st32(point + Vec4::kZ, ld32(transform + Vec4::kZ));
      st32(point + Vec4::kW, ld32(transform + Vec4::kW));
    }
  }
  c.g_eax = found ? 1u : 0u;
  c.ret(8);
}
