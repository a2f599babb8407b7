// Small steps shared by the routines of the charge slots, the node set and the zigzag object:
// finding an object by serial ID, retiring it, spawning a typed effect object, and the
// normalisation these routines write out inline.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/float_objects/float_objects.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/character_base/character_object.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/platform.h"

// The registered object of category 0 with the serial ID, or 0.
inline uint32_t float_objects_find(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  return c.g_eax;
}

// Asks the object to remove itself (the retire bit of its flag word).
inline void float_objects_retire(uint32_t object) {
  st32(object + GameObject::kFlags, ld32(object + GameObject::kFlags) | SpawnedEffect::kRetire);
}

// CreateTypedObject(package key, type, position, orientation, 0, 1.0) with both vectors given as
// guest addresses of four words (0 for four zero words).
inline uint32_t float_objects_spawn(GuestContext& c, uint32_t ret, uint32_t type, uint32_t pos,
                                    uint32_t orient) {
  auto w = [](uint32_t v, uint32_t i) { return v == 0 ? 0u : ld32(v + 4 * i); };
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, SpawnedEffect::kPackageKey, type, w(pos, 0), w(pos, 1),
                w(pos, 2), w(pos, 3), w(orient, 0), w(orient, 1), w(orient, 2), w(orient, 3), 0u,
                SpawnedEffect::kScaleOne);
  return c.g_eax;
}

// The normalisation the routines write inline: (x, y, z, w) scaled by unit / L when the squared
// length x^2 + y^2 + z^2 is not below the zero constant and L = its root exceeds the length
// epsilon; otherwise unchanged. Values are x87 doubles under the precision control.
struct FloatObjectsVec {
  double v[4];
};

inline FloatObjectsVec float_objects_normalise(GuestContext& c, FloatObjectsVec d) {
  double q = c.fprec(c.fprec(c.fprec_mul(d.v[0], d.v[0]) + c.fprec_mul(d.v[1], d.v[1])) +
                     c.fprec_mul(d.v[2], d.v[2]));
  if (q >= static_cast<double>(ldf32(guest_data::FloatZero))) {
    double l = x87_step::fsqrt(c, q);
    if (l > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double k = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), l);
      for (double& e : d.v) e = c.fprec_mul(e, k);
    }
  }
  return d;
}

inline FloatObjectsVec float_objects_load(uint32_t addr) {
  return {{static_cast<double>(ldf32(addr + Vec4::kX)), static_cast<double>(ldf32(addr + Vec4::kY)),
           static_cast<double>(ldf32(addr + Vec4::kZ)), static_cast<double>(ldf32(addr + Vec4::kW))}};
}

inline void float_objects_store(uint32_t addr, const FloatObjectsVec& v) {
  stf32(addr + Vec4::kX, static_cast<float>(v.v[0]));
  stf32(addr + Vec4::kY, static_cast<float>(v.v[1]));
  stf32(addr + Vec4::kZ, static_cast<float>(v.v[2]));
  stf32(addr + Vec4::kW, static_cast<float>(v.v[3]));
}

// RotateVectorAboutY(out, v.x, v.y, v.z, v.w, angle) with v given by its guest address.
inline void float_objects_rotate_y(GuestContext& c, uint32_t ret, uint32_t out, uint32_t v, float angle) {
  c.icall_cdecl(ret, guest_addr::RotateVectorAboutY, out, ld32(v + Vec4::kX), ld32(v + Vec4::kY),
                ld32(v + Vec4::kZ), ld32(v + Vec4::kW), angle);
}

// RotateVectorAboutX(out, v by value, angle).
inline void float_objects_rotate_x(GuestContext& c, uint32_t ret, uint32_t out, uint32_t v, float angle) {
  c.icall_cdecl(ret, guest_addr::RotateVectorAboutX, out, ld32(v + Vec4::kX), ld32(v + Vec4::kY),
                ld32(v + Vec4::kZ), ld32(v + Vec4::kW), angle);
}

// RotateVector(out, v by value, rotation by value, mode 4).
inline void float_objects_rotate(GuestContext& c, uint32_t ret, uint32_t out, uint32_t v, uint32_t rotation) {
  c.icall_cdecl(ret, guest_addr::RotateVector, out, ld32(v + Vec4::kX), ld32(v + Vec4::kY), ld32(v + Vec4::kZ),
                ld32(v + Vec4::kW), ld32(rotation + Vec4::kX), ld32(rotation + Vec4::kY),
                ld32(rotation + Vec4::kZ), ld32(rotation + Vec4::kW), 4u);
}

// Random_Float on the shared game seed; the value taken off the x87 stack.
inline double float_objects_random(GuestContext& c, uint32_t ret) {
  c.icall_this(ret, guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

// Four words at a guest address.
inline void float_objects_put4(uint32_t addr, float x, float y, float z, float w) {
  stf32(addr + Vec4::kX, x);
  stf32(addr + Vec4::kY, y);
  stf32(addr + Vec4::kZ, z);
  stf32(addr + Vec4::kW, w);
}

// The counter byte lowered by one, never below 0.
inline void float_objects_spend(uint32_t counter) {
  int32_t v = static_cast<int32_t>(lds8(counter)) - 1;
  st8(counter, static_cast<uint8_t>(v > 0 ? v : 0));
}
