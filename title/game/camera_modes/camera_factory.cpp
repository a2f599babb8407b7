// The camera factory (a camera of any of the seventeen types, constructed and initialised) and
// create-by-type, which relates the new camera to the current one and hands it to the owner.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_global_setup.h"

namespace {

// The factory's cases in the order of its code: the case body the jump table names, the block
// size and the constructor run on it.
struct CameraFactoryCase {
  uint32_t body;
  uint32_t size;
  uint32_t construct;
};

const CameraFactoryCase kCameraFactoryCases[Camera::kTypeCount] = {
    {0x14CAA0, 996, guest_addr::CameraBaseConstruct},
    {0x14CACA, 1012, guest_addr::CameraType1_Construct},
    {0x14CAF8, 996, guest_addr::CameraType2_Construct},
    {0x14CB26, 1048, guest_addr::CameraType3_Construct},
    {0x14CB54, 1000, guest_addr::CameraType4_Construct},
    {0x14CB82, 996, guest_addr::CameraType5_Construct},
    {0x14CBB0, 996, guest_addr::CameraType6_Construct},
    {0x14CBDE, 1032, guest_addr::CameraType7_Construct},
    {0x14CC0C, 1040, guest_addr::CameraType8_Construct},
    {0x14CC3A, 996, guest_addr::CameraType9_Construct},
    {0x14CC68, 1016, guest_addr::CameraType10_Construct},
    {0x14CC96, 1016, guest_addr::CameraType11_Construct},
    {0x14CCC4, 1036, guest_addr::CameraType12_Construct},
    {0x14CCF2, 1056, guest_addr::CameraType13_Construct},
    {0x14CD19, 996, guest_addr::CameraType14_Construct},
    {0x14CD40, 1016, guest_addr::CameraType15_Construct},
    {0x14CD67, 1016, guest_addr::CameraType16_Construct},
};
constexpr uint32_t kCameraFactoryNoObjectBody = 0x14CD9A;  // table entry 17

uint32_t camera_owner() { return ld32(guest_data::CameraOwnerPtr); }

uint32_t current_camera() {
  uint32_t owner = camera_owner();
  return owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
}

}  // namespace

// (type) -> EAX = the initialised camera, or 0 (type above 17, no memory, or an initialisation
// that made no scene object; such a camera is neither freed nor handed on).
GUEST_FUNCTION(0x14CA70, CameraFactory) {
  uint32_t type = c.arg(0);
  uint32_t camera = 0;
  if (type <= Camera::kTypeNoObject) {
    uint32_t body = ld32(guest_data::CameraFactory_JumpTable + 4 * type);
    const CameraFactoryCase* kase = nullptr;
    for (const CameraFactoryCase& k : kCameraFactoryCases) {
      if (k.body == body) kase = &k;
    }
    if (kase == nullptr && body != kCameraFactoryNoObjectBody) {
      c.ijump(body);  // a table word that names none of the cases
      return;
    }
    if (kase != nullptr) {
      c.icall_cdecl(site(1), guest_addr::MemAlloc, kase->size, 0u);
      if (c.g_eax != 0) {
        c.icall_this(site(2), kase->construct, c.g_eax);
        camera = c.g_eax;
      }
    }
  }
  if (camera == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.vcall(site(3), camera, Camera::kSlotInit);
  if (ld32(camera + Camera::kSceneObject) == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  st32(camera + Camera::kType, type);
  st8(camera + Camera::kViewValid, 0);
  st32(camera + Camera::kTuning, camera_owner() + CameraTuning::kOwnerRecord);
  // The first view direction: (1, 1, 0, 0) normalised under the usual guards, w cleared.
  uint32_t dir = camera + Camera::kViewDirection;
  stf32(dir + Vec4::kX, 1.0f);
  stf32(dir + Vec4::kY, 1.0f);
  stf32(dir + Vec4::kZ, 0.0f);
  stf32(dir + Vec4::kW, 0.0f);
  double x = ldf32(dir + Vec4::kX), y = ldf32(dir + Vec4::kY), z = ldf32(dir + Vec4::kZ);
  double w = ldf32(dir + Vec4::kW);
  double s = c.fprec(c.fprec(c.fprec(c.fprec(x * x) + c.fprec(y * y)) + c.fprec(z * z)) +
                     c.fprec(w * w));
  if (!(s < ldf32(guest_data::FloatZero))) {
    double l = c.fprec_sqrt(s);
    if (!(l <= ldf32(guest_data::NormaliseMinLength))) {
      double k = c.fprec(ldf32(guest_data::FloatOne) / l);
      stf32(dir + Vec4::kX, static_cast<float>(c.fprec(x * k)));
      stf32(dir + Vec4::kY, static_cast<float>(c.fprec(y * k)));
      stf32(dir + Vec4::kZ, static_cast<float>(c.fprec(z * k)));
    }
  }
  stf32(dir + Vec4::kW, 0.0f);
  c.g_eax = camera;
  c.ret(0);
}

namespace {

// Steps 1 to 5 shared by both entry points: the camera built (type 14 standing for the type
// before the current camera), its target set and the current camera's type kept; 0 when none.
uint32_t camera_build_related(GuestContext& c, const GuestSite& site, uint32_t type,
                              uint32_t target, uint32_t kind, uint32_t current) {
  if (current != 0 && type == Camera::kTypePrevious) type = ld32(current + Camera::kPreviousType);
  c.icall_cdecl(site(1), guest_addr::CameraFactory, type);
  uint32_t camera = c.g_eax;
  if (camera == 0) return 0;
  c.vcall(site(2), camera, Camera::kSlotSetTarget, target, kind);
  st32(camera + Camera::kPreviousType,
       current != 0 ? ld32(current + Camera::kType) : Camera::kTypeNone);
  return camera;
}

}  // namespace

// (type, mode, target, kind, pushFlags) -> AL = 1 when a camera was made and handed to the
// owner. Without an owner the title would push on a null owner; the camera is then not pushed
// and AL = 0.
GUEST_FUNCTION(0x14CEF0, CameraCreateByType) {
  uint32_t type = c.arg(0), mode = c.arg(1), target = c.arg(2), kind = c.arg(3);
  uint32_t push_flags = c.arg(4);
  uint32_t current = current_camera();
  uint32_t camera = camera_build_related(c, site, type, target, kind, current);
  if (camera == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  if (mode == 1) {
    st32(camera + Camera::kFlags, ld32(camera + Camera::kFlags) | Camera::kFlagCarryOver);
    guest_copy(camera + Camera::kEyeGoal, camera + Camera::kEye, Vec4::kSize);
    guest_copy(camera + Camera::kCentre, camera + Camera::kLookAt, Vec4::kSize);
  } else if (mode == 2 && current != 0) {
    c.vcall(site(3), camera, Camera::kSlotTakeOver, current);
  }
  uint32_t owner = camera_owner();
  if (owner == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(4), guest_addr::CameraOwner_PushCamera, owner, camera, push_flags);
  c.set_al(1);
  c.ret(0);
}

// (type, spare, eye*, lookAt*, target, kind): a camera made as create-by-type does, pushed with
// flags 0, then the current camera's eye and look-at pairs set to the two points (w = 0).
GUEST_FUNCTION(0x14D010, CameraCreateByTypeAt) {
  uint32_t type = c.arg(0), eye = c.arg(2), look_at = c.arg(3), target = c.arg(4), kind = c.arg(5);
  uint32_t current = current_camera();
  uint32_t camera = camera_build_related(c, site, type, target, kind, current);
  uint32_t owner = camera_owner();
  if (camera == 0 || owner == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(5), guest_addr::CameraOwner_PushCamera, owner, camera, 0u);
  uint32_t cur = current_camera();
  if (cur == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  for (uint32_t pair : {Camera::kEye, Camera::kEyeGoal}) {
    guest_copy(cur + pair, eye, 3 * 4);
    st32(cur + pair + Vec4::kW, 0);
  }
  for (uint32_t pair : {Camera::kLookAt, Camera::kCentre}) {
    guest_copy(cur + pair, look_at, 3 * 4);
    st32(cur + pair + Vec4::kW, 0);
  }
  c.set_al(1);
  c.ret(0);
}
