// The camera-mode base class: its constructor, destructors, creator and descriptor getter.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_object_core.h"

// The registered-object base, then the view fields cleared, the base vtable and no linked camera.
// +592, the derived view block, +908..+948, +988 and +992 stay as the allocator left them.
GUEST_FUNCTION(0x14C840, CameraBaseConstruct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegisteredObject_Construct, self);
  guest_fill32(self + Camera::kViewAngle, 0, Camera::kViewParamWords);
  st32(self + Camera::kFlags, 0);
  st32(self + Camera::kViewState, 0);
  guest_fill32(self + Camera::kViewVectorA, 0, 4);
  guest_fill32(self + Camera::kViewVectorB, 0, 4);
  guest_fill32(self + Camera::kTypeVectors612, 0, Camera::kTypeVectorWords);
  guest_fill32(self + Camera::kAuxVector, 0, 4);
  st32(self + Camera::kTuning, 0);
  st32(self + Camera::kWord920, 0);
  st32(self, guest_data::Camera_vtable);
  st32(self + Camera::kLinkedId, Camera::kNoLink);
  c.g_eax = self;
  c.ret(0);
}

// The base vtable back, then the registered-object destructor, which returns to our caller.
GUEST_FUNCTION(0x14B980, CameraBaseDestruct) {
  st32(c.g_ecx, guest_data::Camera_vtable);
  c.ijump(guest_addr::RegisteredObject_Destruct);
}

// The destructor of the camera classes with nothing of their own to release.
GUEST_FUNCTION(0x1473D0, CameraTypeDestruct) { CameraBaseDestruct(); }

GUEST_FUNCTION(0x14C660, Camera_DeleteBase) { deleting_dtor(c, site, CameraBaseDestruct); }

// The exception frame the title links around the constructor call has no handler address we
// know of and changes nothing the caller sees; it is left out.
GUEST_FUNCTION(0x14CA10, CameraCreateBase) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Camera::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), CameraBaseConstruct, block);
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x14B990, Camera_GetDescriptor) {
  c.g_eax = guest_data::Camera_Descriptor;
  c.ret(0);
}
