// Character A's camera look handler: a type-3 camera steers the character; the pitch and roll
// ease back to level, or, while the camera asks for it, the heading follows the camera and the
// first attachment is tilted and placed by the camera's view pitch. Losing point 0x10000010
// restores a type-1 camera and returns to the state the entry remembered.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace {
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace CL = CameraLookState;

constexpr uint32_t kLookAnim = 0x0900008F;
constexpr uint32_t kLookCameraType = 3;
constexpr uint32_t kLookLinkedType = 7;
// The return state that gets special treatment: entry from it creates a bound object, and going
// back to it sets a forward speed.
constexpr uint32_t kLookPlacedState = 49;
constexpr uint32_t kLookPackage = 0x01000040;
constexpr uint32_t kLookItem = 0x0400007E;
constexpr uint32_t kLookPoint = 0x10000006;
constexpr uint32_t kLookMarkerFlags = 552;
// Set in the created object's flag word both when its binding fails and when the look state is
// left.
constexpr uint32_t kLookMarkerEnd = 0x20;
constexpr uint32_t kLookClearedFlags = 5;
constexpr float kLookLeaveTime = 50.0f;
constexpr float kLookReturnSpeed = 0.5f;

// The result can be 0, and each caller tests for that before reading a field.
uint32_t look_camera(GuestContext& c, uint32_t ret) {
  c.icall_cdecl(ret, guest_addr::CameraOwner_GetCurrentCamera);
  return c.g_eax;
}

// The first attachment of the scene object: the list head minus 4, or none.
uint32_t look_attachment(uint32_t scene) {
  uint32_t head = ld32(scene + kCharacterASceneAttachments);
  // The list links point at a field inside the attachment, hence the subtraction. Zero has to be
  // caught first, or an empty list would give 0xFFFFFFFC and pass the callers' null tests.
  return head == 0 ? 0 : head - kCharacterAAttachmentLink;
}

// Passes the four floats by address in a guest-stack temporary, which is gone once this function
// returns.
void look_vector(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t target, float x, float y, float z, float w) {
  GuestLocal v(c, Vec4::kSize, 4);
  stf32(v + Vec4::kX, x);
  stf32(v + Vec4::kY, y);
  stf32(v + Vec4::kZ, z);
  stf32(v + Vec4::kW, w);
  c.icall_this(ret, fn, target, v.addr());
}

// Both active-character globals must be set, since the kind is read through the second one. The
// entry makes its type-3 camera directly because it passes a kind of 0 and a last argument of 1.
void look_create_camera(GuestContext& c, uint32_t ret, uint32_t type, uint32_t mode) {
  c.icall_cdecl(ret, guest_addr::CameraCreateByType, type, mode, ld32(guest_data::ActiveCharacterSceneObject),
                ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kKind), 0u);
}

// Rounds one intermediate result to a float. Joining several operations into one double expression
// would skip these roundings and could change the low bits.
float look_f32(GuestContext& c, double v) { return static_cast<float>(c.fprec(v)); }

// The angle comes back on the guest floating-point stack, so each call needs exactly this one pop
// to keep that stack level.
double wrap(GuestContext& c, uint32_t ret, float a) {
  c.icall_cdecl(ret, guest_addr::WrapAngle, a);
  return c.fpop();
}

void look_enter(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene, uint32_t param) {
  // Stored first because the test for state 49 further down reads it back, as do the later steps.
  st32(self + CL::kReturnState, param);
  c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kLookAnim);
  // Hands over the address of the blend field, not its value; the starting blend is written there
  // a few lines later.
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + CL::kBlend, 0u);
  float blend = static_cast<float>(
      c.fprec(static_cast<double>(ldf32(scene + CS::kAngleX)) * ldf32(guest_data::Float_31C16C)));
  // Clamping to -1..1 and then taking (1 + blend) * 0.5 maps the scaled pitch to 0..1: level gives
  // 0.5, 0.5 gives 0.75, and anything at or below -1 gives 0.
  if (blend > ldf32(guest_data::FloatOne)) blend = 1.0f;
  if (blend < ldf32(guest_data::FloatMinusOne)) blend = -1.0f;
  // Every product, sum and difference of this handler is rounded to a float.
  float shifted = look_f32(c, static_cast<double>(ldf32(guest_data::FloatOne)) + blend);
  stf32(self + CL::kBlend, look_f32(c, static_cast<double>(shifted) * ldf32(guest_data::FloatHalf)));
  c.icall_cdecl(site(3), guest_addr::CameraCreateByType, kLookCameraType, 2u,
                ld32(guest_data::ActiveCharacterSceneObject), 0u, 1u);
  st32(self + CL::kStateMode, 0);
  if (ld32(self + CL::kReturnState) == kLookPlacedState) {
    uint32_t p = scene + CS::kPosition;
    c.icall_cdecl(site(4), guest_addr::CreateTypedObject, kLookPackage, kLookItem, ld32(p + Vec4::kX),
                  ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
    uint32_t obj = c.g_eax;
    if (obj != 0) {
      c.icall_this(site(5), guest_addr::SpawnedObject_BindToObjectById, obj, ld32(self + CA::kSerialId), kLookPoint,
                   0u, 0u);
      if (c.al() != 0) {
        // The serial is kept instead of the pointer, so leaving can look the object up again and
        // cope with its absence.
        st32(self + CL::kPlacedSerial, ld32(obj + RegisteredObject::kSerialId));
      } else {
        st32(obj + kLookMarkerFlags, ld32(obj + kLookMarkerFlags) | kLookMarkerEnd);
      }
    }
  }
  // The first argument follows the life of the state: 0 on entry, 1 for a step that stays in it, 2
  // on leaving.
  c.icall_this(site(6), guest_addr::Character_ScreenOverlayStep, self, 0u, 0u, 0u);
}

void look_leave(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene) {
  stf32(self + CA::kCountdownTimer, kLookLeaveTime);
  c.icall_this(site(7), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CL::kPlacedSerial), 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) st32(obj + kLookMarkerFlags, ld32(obj + kLookMarkerFlags) | kLookMarkerEnd);
  // No camera gets a new type-1 camera. A type-3 camera is replaced by one of its previous type,
  // or switched to its linked camera if that type was 7. A current camera of another type is left
  // alone.
  uint32_t cam = look_camera(c, site(8));
  if (cam == 0) {
    look_create_camera(c, site(9), 1, 1);
  } else if (ld32(cam + CameraModeState::kType) == kLookCameraType) {
    if (ld32(cam + CameraModeState::kPreviousType) != kLookLinkedType) {
      uint32_t again = look_camera(c, site(10));
      // The camera is fetched a second time here, and type 1 is the fallback if none is returned.
      uint32_t previous = again != 0 ? ld32(again + CameraModeState::kPreviousType) : 1;
      look_create_camera(c, site(11), previous, 2);
    } else {
      c.icall_this(site(12), guest_addr::Camera_SwitchToLinked, cam, 0u);
    }
  }
  uint32_t a = look_attachment(scene);
  stf32(scene + CS::kAngleX, 0.0f);
  st8(scene + CS::kTransformCurrent, 0);
  // Without a camera there is no heading to take: the character keeps its own.
  if (cam != 0) st32(scene + CS::kYaw, ld32(cam + CameraModeState::kAngle));
  st8(scene + CS::kTransformCurrent, 0);
  // Undoes what the steps did to the attachment: rotation and position go back to zero, and
  // display bit 0, cleared while the camera was placing, is set again.
  if (a != 0) {
    look_vector(c, site(13), guest_addr::SceneObject_SetVector216, a, 0.0f, 0.0f, 0.0f, 0.0f);
    guest_fill32(a + CS::kPosition, 0, 4);
    st8(a + CS::kTransformCurrent, 0);
    st8(a + CS::kDisplayFlags, ld8(a + CS::kDisplayFlags) | 1);
    st8(a + CS::kTransformCurrent, 0);
  }
  st8(scene + CS::kDisplayFlags, ld8(scene + CS::kDisplayFlags) | 1);
  st8(scene + CS::kTransformCurrent, 0);
  c.icall_this(site(14), guest_addr::Character_ScreenOverlayStep, self, 2u, 0u, 0u);
}

void look_step(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene) {
  uint32_t model = ld32(scene + kCharacterASceneMotionRecord);
  st16(model + MR::kMotionFlagsWord, ld16(model + MR::kMotionFlagsWord) | 1);
  st8(model + MR::kBlockFlags, ld8(model + MR::kBlockFlags) | 2);
  st32(model + MR::kVerticalSpeed, 0);
  double blend = ldf32(self + CL::kBlend);
  // Moves the blend an eighth of the way towards 0.5 each step, so it slows as it gets near: 0.75
  // has a gap of -0.25 and a pull of -0.03125, giving 0.71875.
  float gap = look_f32(c, static_cast<double>(ldf32(guest_data::FloatHalf)) - blend);
  float pull = look_f32(c, static_cast<double>(gap) * ldf32(guest_data::FloatEighth));
  stf32(self + CL::kBlend, look_f32(c, blend + pull));
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~kLookClearedFlags);

  c.icall_this(site(15), guest_addr::CharacterA_TestPoint10000010, self, 0u);
  // A "no" ends the state. The camera, the attachment's display bit and the speed are dealt with
  // before the state request, and the return skips the rest of the step, including its overlay
  // call.
  if (c.al() == 0) {
    look_create_camera(c, site(16), 1, 2);
    uint32_t a = look_attachment(scene);
    if (a != 0) {
      st16(a + CS::kDisplayFlags, ld16(a + CS::kDisplayFlags) | 1);
      st8(a + CS::kTransformCurrent, 0);
    }
    uint32_t back = ld32(self + CL::kReturnState);
    if (back == kLookPlacedState) stf32(self + CA::kForwardSpeed, kLookReturnSpeed);
    c.icall_this(site(17), guest_addr::Character_SetBehaviourState, self, back, 0u, 4u);
    return;
  }
  // These selections are skipped when the entry came from state 49. Otherwise the second one is
  // made only if the first returned 0 and the mode test says yes; its argument is 1 while a camera
  // is placing.
  if (ld32(self + CL::kReturnState) != kLookPlacedState) {
    c.icall_this(site(18), guest_addr::CharacterA_SelectEntry040001A2, self, 0u);
    if (c.g_eax == 0) {
      c.icall_this(site(19), guest_addr::CharacterA_ModeSubObjectSlot3, self, 0u);
      if (c.al() != 0) {
        uint32_t cam = look_camera(c, site(20));
        uint32_t aligned = cam != 0 && ld32(cam + CameraModeState::kPlacing) != 0 ? 1 : 0;
        c.icall_this(site(21), guest_addr::CharacterA_SelectEntry040001AC, self, aligned);
      }
    }
  }
  float o[4];
  for (uint32_t k = 0; k < 4; ++k) o[k] = ldf32(scene + CS::kOrientation + 4 * k);
  uint32_t cam = look_camera(c, site(22));
  // Without a camera there is nothing to align with: the character levels out.
  if (cam == 0 || ld32(cam + CameraModeState::kPlacing) == 0) {
    // Adding the wrapped negative angle times the scale turns the short way round towards zero.
    // With a scale of 0.25, for example, a pitch of 0.4 would become 0.3. Only components 0 and 2
    // are eased; 1 and 3 are passed back unchanged.
    double scale = ldf32(guest_data::Float_315084);
    float dx = static_cast<float>(c.fprec_mul(wrap(c, site(23), -o[0]), scale));
    float x = look_f32(c, static_cast<double>(o[0]) + dx);
    float dz = static_cast<float>(c.fprec_mul(wrap(c, site(24), -o[2]), scale));
    float z = look_f32(c, static_cast<double>(o[2]) + dz);
    look_vector(c, site(25), guest_addr::SceneObject_SetVector216, scene, x, o[1], z, o[3]);
  } else {
    uint32_t a = look_attachment(scene);
    // Display bit 0 stays clear while the camera is placing; both the exit above and the leave
    // phase set it again.
    if (a != 0) st8(a + CS::kDisplayFlags, ld8(a + CS::kDisplayFlags) & ~1u);
    st32(scene + CS::kYaw, ld32(cam + CameraModeState::kAngle));
    st8(scene + CS::kTransformCurrent, 0);
    if (a != 0) {
      c.icall_this(site(26), guest_addr::Camera_ViewArcSinAngle, cam);
      float pitch = static_cast<float>(c.fpop());
      // Only the first component is replaced by the camera's pitch; the attachment keeps its other
      // three.
      look_vector(c, site(27), guest_addr::SceneObject_SetVector216, a, pitch, ldf32(a + CS::kYaw),
                  ldf32(a + CS::kRotationZ), ldf32(a + CS::kRotationW));
      GuestLocal t(c, Vec4::kSize, 4);
      GuestLocal r(c, Vec4::kSize, 4);
      // Turns the offset (0, 2, -0.5, 0) by the pitch about X and then by the attachment's yaw
      // about Y. The order matters, because the second rotation works on the first one's result.
      c.icall_cdecl(site(28), guest_addr::RotateVectorAboutX, t.addr(), 0.0f, 2.0f, -0.5f, 0.0f, pitch);
      c.icall_cdecl(site(29), guest_addr::RotateVectorAboutY, r.addr(), ld32(t + Vec4::kX), ld32(t + Vec4::kY),
                    ld32(t + Vec4::kZ), ld32(t + Vec4::kW), ld32(a + CS::kYaw));
      // The position is a fixed point minus the turned offset, which makes the attachment swing
      // about that point. With no rotation the height is 2 - 2 = 0 and the depth is the Z constant
      // plus 0.5.
      look_vector(c, site(30), guest_addr::SceneObject_SetPosition, a, -ldf32(r + Vec4::kX),
                  static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::FloatTwo)) - ldf32(r + Vec4::kY))),
                  static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::Float_2F7760)) - ldf32(r + Vec4::kZ))),
                  -ldf32(r + Vec4::kW));
      st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~1u);
    }
  }
  c.icall_this(site(31), guest_addr::Character_ScreenOverlayStep, self, 1u, 0u, 0u);
}
}  // namespace

// (phase, param); pops 8. The entry's param is the state to return to.
GUEST_FUNCTION(0xFC600, CharacterA_CameraLookHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Read for every phase, before the phase is tested, so the character must have a scene object
  // even for a phase that does nothing.
  uint32_t scene = ld32(self + CA::kSceneObject);
  if (phase == 1) {
    look_enter(c, site, self, scene, c.arg(1));
  } else if (phase == 2) {
    look_leave(c, site, self, scene);
  } else if (phase == 0) {
    look_step(c, site, self, scene);
  }
  // Reached from every phase, unknown ones included, so the two stack arguments are removed
  // whatever happened above.
  c.ret(8);
}
