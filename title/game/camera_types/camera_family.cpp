// The constructors, descriptor getters and creators of camera types 1, 3, 5, 8 to 16. Every type
// is the camera base with its own virtual table; types 8 and 13 also start their own fields.
#include "runtime/core/guest.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"

namespace {

// The camera base, then the type's virtual table; EAX = this.
void camera_family_construct(GuestContext& c, const GuestSite& site, uint32_t vtable) {
  // The object pointer is read from ECX before the call and kept in a local, because the result
  // must be this pointer whatever the base constructor leaves in the registers.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CameraBaseConstruct, self);
  // The table goes in after the base has run. The other way round, a base constructor that writes
  // the word at +0 would replace the type's table.
  st32(self, vtable);
  c.g_eax = self;
  c.ret(0);
}

// MemAlloc(size, 0); on a block the base constructor and the virtual table, as the constructor
// does inline. EAX = the block or 0. The title's exception frame around the construction has no
// handler address we know of and no effect a caller sees; it is left out.
void camera_family_create(GuestContext& c, const GuestSite& site, uint32_t size, uint32_t vtable) {
  // The size has to cover the type's own fields too. This helper does not clear the block, so a
  // word that the base constructor leaves alone keeps what the allocator had there.
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  // A zero block skips both the constructor and the table store, so nothing is written near
  // address 0, and the zero itself becomes the result.
  if (block != 0) {
    // The number given to site() is part of the visible behaviour: the return address seen by the
    // callee is the routine's address plus that number, here 2 because the allocation took 1.
    c.icall_this(site(2), guest_addr::CameraBaseConstruct, block);
    st32(block, vtable);
  }
  // EAX is loaded from the saved block, since the base constructor call came in between and may
  // have changed it.
  c.g_eax = block;
  c.ret(0);
}

// ECX is not read, so a getter built on this gives the same address for a null object as for a
// real one.
void camera_family_descriptor(GuestContext& c, uint32_t descriptor) {
  c.g_eax = descriptor;
  c.ret(0);
}

}  // namespace

// The routine's own site is handed to the shared helper, so the base constructor sees a return
// address inside this type's constructor and not one common to the family.
GUEST_FUNCTION(0x140ED0, CameraType1_Construct) { camera_family_construct(c, site, guest_data::CameraType1_vtable); }
GUEST_FUNCTION(0x140FF0, CameraType1_GetDescriptor) { camera_family_descriptor(c, guest_data::CameraType1_Descriptor); }
GUEST_FUNCTION(0x141020, CameraType1_Create) {
  camera_family_create(c, site, CameraType1::kSize, guest_data::CameraType1_vtable);
}

GUEST_FUNCTION(0x13CCC0, CameraType3_Construct) { camera_family_construct(c, site, guest_data::CameraType3_vtable); }
GUEST_FUNCTION(0x13CCE0, CameraType3_GetDescriptor) { camera_family_descriptor(c, guest_data::CameraType3_Descriptor); }
// The constructor routine is not called here; the helper repeats its two steps. A change to what
// this type's constructor sets must therefore be made on both paths.
GUEST_FUNCTION(0x13D290, CameraType3_Create) {
  camera_family_create(c, site, CameraType3::kSize, guest_data::CameraType3_vtable);
}

GUEST_FUNCTION(0x13F250, CameraType5_Construct) { camera_family_construct(c, site, guest_data::CameraType5_vtable); }
GUEST_FUNCTION(0x13F2C0, CameraType5_GetDescriptor) { camera_family_descriptor(c, guest_data::CameraType5_Descriptor); }
GUEST_FUNCTION(0x13F2D0, CameraType5_Create) {
  camera_family_create(c, site, CameraType5::kSize, guest_data::CameraType5_vtable);
}

// Type 8: no placed camera yet, the placed view copied from the (just cleared) view vectors.
GUEST_FUNCTION(0x13C660, CameraType8_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CameraBaseConstruct, self);
  st32(self, guest_data::CameraType8_vtable);
  // This is the first word of the type's own part, at +996. The placed eye follows at +1000 and
  // the placed look-at at +1016.
  st32(self + CameraType8::kPlacedCamera, 0);
  // Both copies read this same block, so they must come after the base constructor. Run earlier,
  // they would pick up whatever the allocator left in the view vectors.
  GuestVec4{self + CameraType8::kPlacedLookAt}.copy_from(GuestVec4{self + Camera::kLookAt});
  GuestVec4{self + CameraType8::kPlacedEye}.copy_from(GuestVec4{self + Camera::kEye});
  // This clears +1032 only. The block is 1040 bytes long, and its last word at +1036 is not set
  // here.
  st32(self + CameraType8::kReleaseOptions, 0);
  c.g_eax = self;
  c.ret(0);
}
GUEST_FUNCTION(0x13C6E0, CameraType8_GetDescriptor) { camera_family_descriptor(c, guest_data::CameraType8_Descriptor); }
GUEST_FUNCTION(0x13CC40, CameraType8_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CameraType8::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // This creator goes through the full constructor, as the base and the table alone would leave
    // the placed camera, the placed view and the release options unset.
    c.call_this(site(2), CameraType8_Construct, block);
    // The constructor returns its own object pointer in EAX, so block keeps its value here.
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x140EF0, CameraType9_Construct) { camera_family_construct(c, site, guest_data::CameraType9_vtable); }
GUEST_FUNCTION(0x141000, CameraType9_GetDescriptor) { camera_family_descriptor(c, guest_data::CameraType9_Descriptor); }
// This size is 996 bytes, the same offset at which types 8 and 13 begin their own fields.
GUEST_FUNCTION(0x141850, CameraType9_Create) {
  camera_family_create(c, site, CameraType9::kSize, guest_data::CameraType9_vtable);
}

GUEST_FUNCTION(0x13B480, CameraType10_Construct) { camera_family_construct(c, site, guest_data::CameraType10_vtable); }
GUEST_FUNCTION(0x13B4A0, CameraType10_GetDescriptor) { camera_family_descriptor(c, guest_data::CameraType10_Descriptor); }
GUEST_FUNCTION(0x13B790, CameraType10_Create) {
  camera_family_create(c, site, CameraType10::kSize, guest_data::CameraType10_vtable);
}

GUEST_FUNCTION(0x137340, CameraType11_Construct) { camera_family_construct(c, site, guest_data::CameraType11_vtable); }
GUEST_FUNCTION(0x137360, CameraType11_GetDescriptor) { camera_family_descriptor(c, guest_data::CameraType11_Descriptor); }
GUEST_FUNCTION(0x137BF0, CameraType11_Create) {
  camera_family_create(c, site, CameraType11::kSize, guest_data::CameraType11_vtable);
}

GUEST_FUNCTION(0x13F4C0, CameraType12_Construct) { camera_family_construct(c, site, guest_data::CameraType12_vtable); }
GUEST_FUNCTION(0x13F4E0, CameraType12_GetDescriptor) { camera_family_descriptor(c, guest_data::CameraType12_Descriptor); }
GUEST_FUNCTION(0x13FF70, CameraType12_Create) {
  camera_family_create(c, site, CameraType12::kSize, guest_data::CameraType12_vtable);
}

// Type 13: anchor and shake cleared, height, tilt and distance and their goals at the defaults.
GUEST_FUNCTION(0x13AF70, CameraType13_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CameraBaseConstruct, self);
  st32(self, guest_data::CameraType13_vtable);
  // Four words, +996 to +1011, which end just where the three starting values begin.
  guest_fill32(self + CameraType13::kAnchor, 0, 4);
  // Five words from +1036 reach +1055, the last byte of the 1056-byte block. A larger count would
  // write past the allocation.
  guest_fill32(self + CameraType13::kShakeFrames, 0, 5);
  // The starting values are stored as ready float bit patterns with integer stores, so no
  // floating-point rounding touches them.
  st32(self + CameraType13::kHeight, CameraType13::kStartHeightBits);
  st32(self + CameraType13::kPolarUnits, CameraType13::kStartPolarUnitsBits);
  st32(self + CameraType13::kEyeDistance, CameraType13::kStartEyeDistanceBits);
  // Each goal gets the same bits as its current value, so there is no gap between them at the
  // start. A changed default has to reach both stores.
  st32(self + CameraType13::kHeightGoal, CameraType13::kStartHeightBits);
  st32(self + CameraType13::kPolarUnitsGoal, CameraType13::kStartPolarUnitsBits);
  st32(self + CameraType13::kEyeDistanceGoal, CameraType13::kStartEyeDistanceBits);
  c.g_eax = self;
  c.ret(0);
}
GUEST_FUNCTION(0x13AFF0, CameraType13_GetDescriptor) { camera_family_descriptor(c, guest_data::CameraType13_Descriptor); }
GUEST_FUNCTION(0x13B000, CameraType13_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, CameraType13::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // The constructor runs only on a real block. It fills the anchor, the shake words and the
    // starting values, which the shared creator helper would leave unset.
    c.call_this(site(2), CameraType13_Construct, block);
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x140FD0, CameraType14_Construct) { camera_family_construct(c, site, guest_data::CameraType14_vtable); }
GUEST_FUNCTION(0x141010, CameraType14_GetDescriptor) { camera_family_descriptor(c, guest_data::CameraType14_Descriptor); }
GUEST_FUNCTION(0x141AD0, CameraType14_Create) {
  camera_family_create(c, site, CameraType14::kSize, guest_data::CameraType14_vtable);
}

GUEST_FUNCTION(0x13F340, CameraType15_Construct) { camera_family_construct(c, site, guest_data::CameraType15_vtable); }
GUEST_FUNCTION(0x13F360, CameraType15_GetDescriptor) { camera_family_descriptor(c, guest_data::CameraType15_Descriptor); }
GUEST_FUNCTION(0x13FF00, CameraType15_Create) {
  camera_family_create(c, site, CameraType15::kSize, guest_data::CameraType15_vtable);
}

GUEST_FUNCTION(0x137740, CameraType16_Construct) { camera_family_construct(c, site, guest_data::CameraType16_vtable); }
GUEST_FUNCTION(0x137760, CameraType16_GetDescriptor) { camera_family_descriptor(c, guest_data::CameraType16_Descriptor); }
GUEST_FUNCTION(0x13ABA0, CameraType16_Create) {
  camera_family_create(c, site, CameraType16::kSize, guest_data::CameraType16_vtable);
}
