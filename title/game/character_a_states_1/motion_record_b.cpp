// The second motion-record class: gravity on the vertical speed, the scene object moved and
// turned by the record's impulse vectors once per step, and a reset of the contact flags.
#include "runtime/core/guest.h"
#include "runtime/core/guest_string_ops.h"
#include "runtime/core/guest_vec.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/motion_record_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace MB = MotionRecordB;

constexpr uint32_t kVecWords[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

}  // namespace

// Thiscall, no arguments: AL = 1 after clearing the motion and contact flags and the counter.
GUEST_FUNCTION(0xF2280, MotionRecordB_ResetContact) {
  uint32_t self = c.g_ecx;
  st16(self + MB::kMotionFlags, 0);
  st16(self + MB::kContactFlags, 0);
  st32(self + MB::kStepCount, 0);
  c.set_al(1);
  c.ret(0);
}

GUEST_FUNCTION(0xF22A0, MotionRecordB_GetTypeDescriptor) {
  c.g_eax = guest_data::MotionRecordB_TypeDescriptor;
  c.ret(0);
}

// Thiscall, no arguments: the motion step; AL = 1.
GUEST_FUNCTION(0xF22B0, MotionRecordB_Step) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + MB::kSceneObject);
  GuestVec4{self + MB::kPrevPosition}.copy_from(GuestVec4{scene + MB::kScenePosition});
  GuestVec4{self + MB::kPrevOrientation}.copy_from(GuestVec4{scene + MB::kSceneOrientation});
  guest_fill32(self + MB::kCleared256, 0, 4);
  uint16_t f = ld16(self + MB::kMotionFlags);
  double zero = ldf32(guest_data::FloatZero);
  uint32_t speed = self + MB::kVerticalSpeed;
  if ((f & MB::kHoldVertical) != 0) {
    st32(self + MB::kMove + Vec4::kY, 0);
  } else if ((f & MB::kFlag2) == 0 && (ld16(self + MB::kContactFlags) & MB::kContact) != 0) {
    if (ldf32(speed) < zero) {
      stf32(speed, -6.0f);
    } else {
      st32(self + MB::kMove + Vec4::kY, 0);
    }
  } else {
    if ((f & MB::kFlag2) == 0 && (ld16(self + MB::kPrevContact) & MB::kContact) != 0 &&
        ldf32(speed) < zero) {
      stf32(speed, 0.0f);
      guest_fill32(self + MB::kMove, 0, 4);
    }
    double fall = c.fprec(static_cast<double>(ldf32(self + MB::kGravity)) *
                          ldf32(guest_data::BaseOverFrameRate));
    stf32(speed, static_cast<float>(c.fprec(static_cast<double>(ldf32(speed)) - fall)));
  }
  double v = ldf32(speed);
  double upper = ldf32(guest_data::FloatTwenty);
  double lower = ldf32(guest_data::Float_318BB4);
  if (v > upper) {
    v = upper;
  } else if (v < lower) {
    v = lower;
  }
  uint32_t move_y = self + MB::kMove + Vec4::kY;
  stf32(move_y, static_cast<float>(c.fprec(
                    static_cast<double>(ldf32(move_y)) +
                    c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0A98)) * v))));
  {
    GuestLocal sum(c, Vec4::kSize, 4);
    for (uint32_t off : kVecWords) {
      stf32(sum + off, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + MB::kMove + off)) +
                                                  ldf32(self + MB::kMove2 + off))));
    }
    c.icall_this(site(1), guest_addr::SceneObject_Translate, scene, sum.addr());
    for (uint32_t off : kVecWords) {
      stf32(sum + off, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + MB::kTurn + off)) +
                                                  ldf32(self + MB::kTurn2 + off))));
    }
    c.icall_this(site(2), guest_addr::SceneObject_AddVector216, scene, sum.addr());
  }
  guest_fill32(self + MB::kMove, 0, 16);
  st16(self + MB::kPrevContact, ld16(self + MB::kContactFlags));
  if ((ld16(self + MB::kMotionFlags) & MB::kFlag2) != 0) {
    st32(self + MB::kStepCount, 0);
  } else {
    st32(self + MB::kStepCount, ld32(self + MB::kStepCount) + 1);
  }
  c.set_al(1);
  c.ret(0);
}

// No arguments: EAX = the new record, or 0 when the title heap is exhausted. The exception
// frame around the construction is left out: its handler address is not known here.
GUEST_FUNCTION(0xF25C0, MotionRecordB_Create_F25C0) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, MB::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::MotionBody_Construct, block);
    st32(block, guest_data::MotionRecordB_vtable);
  }
  c.g_eax = block;
  c.ret(0);
}
