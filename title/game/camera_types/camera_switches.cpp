// The two camera switches of game events: back to the character follow camera, or to a type-16
// camera looking at a game object from a point set off along its heading.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/camera_modes/camera_vectors.h"
#include "title/game/camera_types/camera_types.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

// Tells the active character, then makes a type-1 camera on it current at once. AL = 1.
GUEST_FUNCTION(0x13F280, Camera_SwitchToFollowCamera) {
  // The title calls the character unchecked; without one there is no one to tell.
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) c.vcall(site(1), ch, CameraCharacter::kSlotBeforeFollowCamera, 1u);
  ch = ld32(guest_data::ActiveCharacter);
  uint32_t kind = ch != 0 ? ld32(ch + CameraCharacter::kKind) : 0;
  c.icall_cdecl(site(2), guest_addr::CameraCreateByType, CameraSwitch::kFollowType, CameraSwitch::kFollowMode,
                ld32(guest_data::ActiveCharacterSceneObject), kind, 0u);
  c.set_al(1);
  c.ret(0);
}

// (object, point, unused, instant): point is set off along the object's heading, in place; the
// new camera starts there at once when asked to or when the current eye is near the object,
// else it is asked to swing there.
GUEST_FUNCTION(0x13FCD0, Camera_SwitchToObjectCamera) {
  uint32_t object = c.arg(0), point = c.arg(1);
  bool instant = (c.arg(3) & 0xFF) != 0;
  uint32_t scene = ld32(object + CameraSwitch::kObjectSceneObject);
  double a = ldf32(scene + CameraTarget::kYaw);
  // sin and cos here are the float routines.
  double sa = static_cast<float>(x87_step::fsin(c, a)), ca = static_cast<float>(x87_step::fcos(c, a));
  double ahead = ldf32(guest_data::FloatFour), side = ldf32(guest_data::FloatZero);
  stf32(point + Vec4::kX, static_cast<float>(c.fprec(ldf32(point + Vec4::kX) +
                                                     c.fprec(c.fprec(ahead * sa) + c.fprec(side * ca)))));
  stf32(point + Vec4::kY, static_cast<float>(c.fprec(ldf32(point + Vec4::kY) +
                                                     static_cast<double>(ldf32(guest_data::FloatOneAndHalf)))));
  stf32(point + Vec4::kZ, static_cast<float>(c.fprec(ldf32(point + Vec4::kZ) +
                                                     c.fprec(c.fprec(ahead * ca) - c.fprec(side * sa)))));
  camera_vec::Vec q = camera_vec::load(scene + CameraTarget::kPosition);
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) c.vcall(site(1), ch, CameraCharacter::kSlotBeforeObjectCamera, 1u);
  if (!instant) {
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t current = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
    // Without a current camera there is no eye to measure: the camera starts at the point.
    if (current != 0) {
      camera_vec::Kept d =
          camera_vec::diff(c, q, camera_vec::load(current + Camera::kEye));  // not stored
      if (!(camera_vec::length_sq(c, d) < ldf32(guest_data::PanLeftSectorStart))) {
        c.icall_cdecl(site(2), guest_addr::CameraCreateByType, CameraSwitch::kObjectType, CameraSwitch::kObjectMode,
                      scene, 0u, 0u);
        owner = ld32(guest_data::CameraOwnerPtr);
        current = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
        if (current != 0) {
          GuestVec4{current + Camera::kTargetOffset}.copy_from(GuestVec4{point});
          st32(current + Camera::kFlags, ld32(current + Camera::kFlags) | CameraType15::kFlagOrbitRequest);
        }
        c.ret(0);
        return;
      }
    }
  }
  {
    GuestLocal copies(c, 2 * Vec4::kSize, 4);
    uint32_t v = copies.addr(), qc = copies.addr() + Vec4::kSize;
    GuestVec4{v}.copy_from(GuestVec4{point});
    camera_vec::store(qc, q);
    c.icall_cdecl(site(3), guest_addr::CameraCreateByTypeAt, CameraSwitch::kObjectType, CameraSwitch::kObjectMode, v,
                  qc, scene, 0u, 0u);
  }
  c.ret(0);
}
