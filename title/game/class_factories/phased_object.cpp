// Service routines of the phased-object block: countdowns and random phases, animation requests
// with a phase, headings and heading sectors towards a point, a random asset point away from the
// object, the model rebuilt, and a direction handed to the active character.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/class_factories/phased_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"

namespace {

namespace PhasedMisc {
inline constexpr uint32_t kStepEvent = 0x16000004u;
inline constexpr uint32_t kFlagsMask = 3;
inline constexpr float kLongCountdown = 130.0f;
inline constexpr uint32_t kIdleAnimation = 0x09000002u;
inline constexpr uint32_t kNoAttachment = 4;  // an attachment head of 4 is an empty list node
}  // namespace PhasedMisc

double pf(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The x/z distance from the position pos to the asset point e; a sum of squares below zero (or
// not a number) gives zero.
double point_distance_xz(GuestContext& c, uint32_t pos, uint32_t e, double zero) {
  double dx = c.fprec(pf(pos + Vec4::kX) - pf(e + Vec4::kX));
  double dz = c.fprec(pf(pos + Vec4::kZ) - pf(e + Vec4::kZ));
  double sum = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  return sum >= zero ? c.fprec_sqrt(sum) : zero;
}

// Whether any of the table's points a draw can give (entry 0 alone when the count is 0) lies at
// least the minimum distance from the position.
bool any_point_far_enough(GuestContext& c, uint32_t pos, uint32_t table, uint32_t count,
                          double min_distance, double zero) {
  for (uint32_t i = 0; i < (count != 0 ? count : 1); ++i) {
    if (!(point_distance_xz(c, pos, table + i * AssetPointRecord::kEntrySize, zero) < min_distance))
      return true;
  }
  return false;
}

double draw_float(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

// The phase to store: a fresh draw for a requested phase below the threshold, else the phase.
uint32_t phase_word(GuestContext& c, uint32_t ret, uint32_t phase_bits) {
  float phase;
  std::memcpy(&phase, &phase_bits, 4);
  c.fcom(phase, pf(guest_data::Float_30EA9C));
  if (c.g_fpu_cmp == -1) {
    float r = static_cast<float>(draw_float(c, ret));
    uint32_t bits;
    std::memcpy(&bits, &r, 4);
    return bits;
  }
  return phase_bits;
}

}  // namespace

GUEST_FUNCTION(0xAF200, PhasedObject_ResetBlock) {
  uint32_t self = c.g_ecx;
  st32(self + PhasedBlock::kCountdown, 0);
  st32(self + PhasedBlock::kAnimation, 0);
  st32(self + PhasedBlock::kPhase, 0);
  st8(self + PhasedBlock::kEventFlag, 0);
  st8(self + PhasedBlock::kHold, 0);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0xAF230, PhasedObject_IsCountdownAbove) {
  c.fcom(pf(c.g_ecx + PhasedBlock::kCountdown), pf(guest_data::WindClothMeshWindY));
  c.set_al(c.g_fpu_cmp == 1 ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0xAF250, ActiveCharacter_TestFlags3) {
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) {
    c.set_al(0);
    return c.ret(0);
  }
  c.icall_this(site(1), guest_addr::Character_TestFlags, character, PhasedMisc::kFlagsMask);
  c.set_al(c.g_eax != 0 ? 1 : 0);
  c.ret(0);
}

GUEST_FUNCTION(0xAF270, PhasedObject_BaseUpdate) {
  uint32_t self = c.g_ecx;
  if (ld8(self + PhasedBlock::kHold) == 0) {
    c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + PhasedBlock::kParamBlock);
  }
  st8(self + PhasedBlock::kEventFlag, 0);
  if (ld32(self + GameObject::kEventId) == PhasedMisc::kStepEvent) {
    st8(self + PhasedBlock::kEventFlag, 1);
    st32(self + GameObject::kEventId, 0);
  }
  c.fcom(pf(self + PhasedBlock::kCountdown), pf(guest_data::FloatZero));
  if (c.g_fpu_cmp == 1) {
    stf32(self + PhasedBlock::kCountdown,
          static_cast<float>(c.fprec(pf(self + PhasedBlock::kCountdown) - pf(guest_data::TickOverFrameRate))));
  }
  c.vcall(site(2), self, PhasedBlock::kSlotStep);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0xAF2F0, Object_SetPhase1028) {
  uint32_t self = c.g_ecx;
  st32(self + PhasedBlock::kPhase, phase_word(c, site(1), c.arg(0)));
  c.ret(4);
}

// (point by value): K_offset + K_scale x the wrapped bearing of the object from the point, less
// its yaw, on the x87 stack.
GUEST_FUNCTION(0xAF330, Object_RelativeHeadingToPoint) {
  uint32_t scene = ld32(c.g_ecx + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneFields::kPosition;
  c.fpush(c.fprec(pf(pos + Vec4::kX) - c.arg_f32(0)));
  c.fpush(c.fprec(pf(pos + Vec4::kZ) - c.arg_f32(2)));
  x87_op_fpatan(c);
  double b = c.fprec_sub(c.fpop(), pf(scene + SceneFields::kRotation + Vec4::kY));
  c.icall_cdecl(site(1), guest_addr::WrapAngle, static_cast<float>(b));
  double wrapped = c.fpop();
  c.fpush(c.fprec(pf(guest_data::FloatOne) + c.fprec_mul(pf(guest_data::Float_30EAA4), wrapped)));
  c.ret(16);
}

GUEST_FUNCTION(0xAF370, PhasedObject_SetCountdownRandom) {
  uint32_t self = c.g_ecx;
  float base = c.arg_f32(0);
  float spread = c.arg_f32(1);
  stf32(self + PhasedBlock::kCountdown, base);
  c.fcom(spread, pf(guest_data::FloatZero));
  if (c.g_fpu_cmp == 1) {
    double r = draw_float(c, site(1));
    stf32(self + PhasedBlock::kCountdown,
          static_cast<float>(c.fprec(base + c.fprec_mul(spread, r))));
  }
  c.ret(8);
}

GUEST_FUNCTION(0xAF3B0, PhasedObject_RandomizeCountdown) {
  uint32_t self = c.g_ecx;
  stf32(self + PhasedBlock::kCountdown, 0.0f);
  double r = draw_float(c, site(1));
  stf32(self + PhasedBlock::kCountdown,
        static_cast<float>(c.fprec(pf(self + PhasedBlock::kCountdown) +
                                   c.fprec_mul(pf(guest_data::Float_2F0A9C), r))));
  c.ret(0);
}

GUEST_FUNCTION(0xAF3E0, PhasedObject_RandomizeCountdown130) {
  uint32_t self = c.g_ecx;
  stf32(self + PhasedBlock::kCountdown, PhasedMisc::kLongCountdown);
  double r = draw_float(c, site(1));
  stf32(self + PhasedBlock::kCountdown,
        static_cast<float>(c.fprec(pf(self + PhasedBlock::kCountdown) +
                                   c.fprec_mul(pf(guest_data::Float_308C0C), r))));
  c.ret(0);
}

// (a1, a2, angle): a contact report to the active character from the object's position, in the
// direction given by the angle; EAX = the character's answer.
GUEST_FUNCTION(0xAF410, Object_SendDirectionToActiveCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t a1 = c.arg(0);
  uint32_t a2 = c.arg(1);
  double angle = c.arg_f32(2);
  const double k1 = pf(guest_data::FloatOne);
  const double k2 = pf(guest_data::FloatHundred);
  c.fpush(angle);
  x87_op_fsin(c);
  float dir_x = static_cast<float>(c.fprec(k1 - c.fprec_mul(k2, c.fpop())));
  c.fpush(angle);
  x87_op_fcos(c);
  float dir_z = static_cast<float>(c.fprec(k1 - c.fprec_mul(k2, c.fpop())));
  // The guest pushes the last word (0) before it asks for the value; the slot takes no stack
  // arguments, so asking first and passing all fourteen words to the character is the same call.
  c.vcall(site(1), self, PhasedBlock::kSlotContactValue);
  uint32_t value = c.g_eax;
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneFields::kPosition;
  c.vcall(site(2), ld32(guest_data::ActiveCharacter), PhasedBlock::kSlotCharacterContact, a1, 0u, 1u, ld32(pos + Vec4::kX),
          ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), dir_x, 0.0f, dir_z, 0.0f, a2, value, 0u);
  c.ret(12);
}

// (point by value): -2 .. 2, the sector of the point around the object's facing; the argument
// words are left holding the point's offset from the object.
GUEST_FUNCTION(0xAF4C0, Object_HeadingSectorToPoint) {
  uint32_t scene = ld32(c.g_ecx + RegisteredObject::kSceneObject);
  uint32_t pos = scene + SceneFields::kPosition;
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t arg = c.arg_addr(i);
    stf32(arg, static_cast<float>(c.fprec(pf(arg) - pf(pos + 4 * i))));
  }
  c.fpush(ldf32(c.arg_addr(0)));
  c.fpush(ldf32(c.arg_addr(2)));
  x87_op_fpatan(c);
  double bearing = c.fprec(c.fprec_add(c.fpop(), pf(guest_data::FloatPi)) -
                           pf(scene + SceneFields::kRotation + Vec4::kY));
  c.icall_cdecl(site(1), guest_addr::WrapAngle, static_cast<float>(bearing));
  double a = c.fpop();
  int32_t sector;
  c.fcom(a, 0.0);
  if (c.g_fpu_cmp == -1) {
    c.fcom(a, pf(guest_data::Float_311514));
    if (c.g_fpu_cmp == -1 || c.g_fpu_cmp == 0) {
      sector = -2;
    } else {
      c.fcom(a, pf(guest_data::FloatMinusQuarterPi));
      sector = (c.g_fpu_cmp == -1 || c.g_fpu_cmp == 0) ? -1 : 0;
    }
  } else {
    c.fcom(a, pf(guest_data::FloatThreeQuarterPi));
    if (c.g_fpu_cmp == 1 || c.g_fpu_cmp == 0) {
      sector = 2;
    } else {
      c.fcom(a, pf(guest_data::FloatQuarterPi));
      sector = (c.g_fpu_cmp == -1 || c.g_fpu_cmp == 2) ? 0 : 1;
    }
  }
  c.g_eax = static_cast<uint32_t>(sector);
  c.ret(16);
}

// (id, phase, restart): AL = 0 when the model lacks the animation, else 1 with the animation
// requested (or restarted), the phase stored and handed to model entry 0.
GUEST_FUNCTION(0xAF5C0, Object_RequestAnimationWithPhase) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t phase = c.arg(1);
  bool restart = (c.arg(2) & 0xFF) != 0;
  uint32_t head = ld32(ld32(self + RegisteredObject::kSceneObject) + SceneFields::kAttachHead);
  if (head != 0 && head != PhasedMisc::kNoAttachment) {
    c.icall_this(site(1), guest_addr::ResourceObj_HasEntry140, head - SceneFields::kItemNode, id);
    if (c.al() == 0) {
      c.set_al(0);
      return c.ret(12);
    }
  }
  if (restart) {
    c.icall_this(site(2), guest_addr::GameObject_RestartAnimation, self, id);
  } else {
    c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, id);
  }
  st32(self + PhasedBlock::kPhase, phase_word(c, site(4), phase));
  c.icall_this(site(5), guest_addr::GameObject_SetModelEntryValue, self, ld32(self + PhasedBlock::kPhase), 0u);
  st32(self + PhasedBlock::kAnimation, id);
  c.set_al(1);
  c.ret(12);
}

// (result, asset ID, minimum distance, index out): a random point of the asset's table at least
// the minimum distance away from the object in x and z.
GUEST_FUNCTION(0xAF650, Object_PickAssetPointAwayFrom) {
  uint32_t self = c.g_ecx;
  uint32_t result = c.arg(0);
  uint32_t id = c.arg(1);
  float min_distance = c.arg_f32(2);
  uint32_t index_out = c.arg(3);
  uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneFields::kPosition;
  uint32_t record = 0;
  if (id != 0) {
    c.icall_this(site(1), guest_addr::AssetManager_Find, guest_data::AssetManager, id);
    record = c.g_eax;
  }
  uint32_t table = record != 0 ? guest_self_relative(record + AssetPointRecord::kTable) : 0;
  // Without a record (or without its table) nothing is drawn: the object's own position.
  float out[4] = {ldf32(pos + Vec4::kX), ldf32(pos + Vec4::kY), ldf32(pos + Vec4::kZ), 0.0f};
  if (table != 0) {
    const double zero = pf(guest_data::FloatZero);
    uint32_t count = ld32(record + AssetPointRecord::kCount);
    uint32_t index = 0;
    c.fcom(min_distance, zero);
    if (c.g_fpu_cmp == 1) {
      bool far_one_checked = false;
      for (;;) {
        if (count != 0) {
          c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
          index = c.g_eax % count;
        } else {
          index = 0;
        }
        double dist = point_distance_xz(c, pos, table + index * AssetPointRecord::kEntrySize, zero);
        c.fcom(dist, min_distance);
        if (c.g_fpu_cmp != -1) break;
        // Draws go on until a point far enough comes. When no point of the table is, none ever
        // comes and the loop would not end: the point drawn is kept.
        if (!far_one_checked) {
          if (!any_point_far_enough(c, pos, table, count, min_distance, zero)) break;
          far_one_checked = true;
        }
      }
    }
    uint32_t e = table + index * AssetPointRecord::kEntrySize;
    out[0] = ldf32(e + Vec4::kX);
    out[1] = ldf32(e + Vec4::kY);
    out[2] = ldf32(e + Vec4::kZ);
    out[3] = 0.0f;
    if (index_out != 0) st32(index_out, index);
  }
  for (uint32_t i = 0; i < 4; ++i) stf32(result + 4 * i, out[i]);
  c.g_eax = result;
  c.ret(16);
}

GUEST_FUNCTION(0xAF760, Object_RecreateModelAndReset) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene == 0 || node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  c.icall_this(site(1), guest_addr::GameObject_ShrinkScale, self);
  c.icall_this(site(2), guest_addr::CreateModelForObject, scene, node);
  c.vcall(site(3), self, PhasedBlock::kSlotAttachBlock, self + PhasedBlock::kParamBlock);
  c.call_this(site(4), Object_RequestAnimationWithPhase, self, PhasedMisc::kIdleAnimation, PhasedBlock::kDrawPhase, 0u);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0xAF840, Object_CallSlot123Return2) {
  c.vcall(site(1), c.g_ecx, PhasedBlock::kSlot123);
  c.g_eax = 2;
  c.ret(0);
}
