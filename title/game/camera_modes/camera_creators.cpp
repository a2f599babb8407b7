// The constructors and creators of camera types 2, 4, 6 and 7, the two constructors of the
// point-list query record and the descriptor getters beside them.
#include "runtime/core/guest.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_modes.h"

namespace {

// The camera base, then the class's vtable (and the type-7 query record's); EAX = this.
uint32_t camera_construct_type(GuestContext& c, uint32_t call_site, uint32_t self, uint32_t vtable) {
  c.icall_this(call_site, guest_addr::CameraBaseConstruct, self);
  st32(self, vtable);
  if (vtable == guest_data::CameraType7_vtable) {
    st32(self + CameraType7::kQuery, guest_data::InterfaceMemberA_vtable);
  }
  return self;
}

void camera_construct_entry(GuestContext& c, const GuestSite& site, uint32_t vtable) {
  c.g_eax = camera_construct_type(c, site(1), c.g_ecx, vtable);
  c.ret(0);
}

// MemAlloc(size, 0) and the construction on a non-zero block; EAX = the block or 0. The title's
// exception frame around the construction has no handler address we know of and no effect the
// caller sees; it is left out.
void camera_create_type(GuestContext& c, const GuestSite& site, uint32_t size, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) block = camera_construct_type(c, site(2), block, vtable);
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x14B090, CameraType2_Construct) {
  camera_construct_entry(c, site, guest_data::CameraType2_vtable);
}

GUEST_FUNCTION(0x14B0F0, CameraType2_Create) {
  camera_create_type(c, site, Camera::kSize, guest_data::CameraType2_vtable);
}

GUEST_FUNCTION(0x14A090, CameraType4_Construct) {
  camera_construct_entry(c, site, guest_data::CameraType4_vtable);
}

GUEST_FUNCTION(0x14A0C0, CameraType4_Create) {
  camera_create_type(c, site, CameraType4::kSize, guest_data::CameraType4_vtable);
}

GUEST_FUNCTION(0x147050, CameraType6_Construct) {
  camera_construct_entry(c, site, guest_data::CameraType6_vtable);
}

GUEST_FUNCTION(0x1470D0, CameraType6_Create) {
  camera_create_type(c, site, Camera::kSize, guest_data::CameraType6_vtable);
}

GUEST_FUNCTION(0x147090, CameraType7_Construct) {
  camera_construct_entry(c, site, guest_data::CameraType7_vtable);
}

GUEST_FUNCTION(0x147350, CameraType7_Create) {
  camera_create_type(c, site, CameraType7::kSize, guest_data::CameraType7_vtable);
}

GUEST_FUNCTION(0x147070, InterfaceMemberA_Construct) {
  st32(c.g_ecx, guest_data::InterfaceMemberA_vtable);
  c.g_eax = c.g_ecx;
  c.ret(0);
}

GUEST_FUNCTION(0x147080, InterfaceMemberB_Construct) {
  st32(c.g_ecx, guest_data::InterfaceMemberB_vtable);
  st32(c.g_ecx + InterfaceMemberA::kExtra, 0);
  c.g_eax = c.g_ecx;
  c.ret(0);
}

GUEST_FUNCTION(0x1470B0, Camera_GetDescriptor1470B0) {
  c.g_eax = guest_data::CameraDescriptor_32045C;
  c.ret(0);
}

GUEST_FUNCTION(0x1470C0, Camera_GetDescriptor1470C0) {
  c.g_eax = guest_data::CameraDescriptor_32046C;
  c.ret(0);
}
