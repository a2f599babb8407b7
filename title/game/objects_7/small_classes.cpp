// Small game-object classes of this group whose own code is creation and destruction, the set-up
// that only makes sure of a model, and the type getters that lie among the classes.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/projectile.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"

namespace {

namespace SmallParamObject {
// A ends right after the notify id, at 1044 + 4. B has 16 more bytes, which its creator leaves
// unset.
inline constexpr uint32_t kSizeA = 1048;
inline constexpr uint32_t kSizeB = 1064;
inline constexpr float kSpeed = 1.0f;
inline constexpr float kFallSpeed = -10.0f;
inline constexpr float kFallDivisor = 30.0f;
}  // namespace SmallParamObject

// Ends below the parameter words, so small_param_fields must not be run on a block of this size.
constexpr uint32_t kPlainGameObjectSize = 1020;

// MemAlloc and the game-object base under the creator's frame; the block or 0.
uint32_t small_class_create(GuestContext& c, GuestSite site, uint32_t eh, uint32_t size) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t self = c.g_eax;
  // The state changes between allocation and construction, so an unwind out of the constructor
  // finds the block marked as pending in the creator's frame.
  guest_eh_set_state(eh, 0);
  // A failed allocation skips the constructor and 0 is returned, so each creator has to test the
  // result again before it stores anything.
  if (self != 0) c.icall_this(site(2), guest_addr::GameObject_Construct, self);
  return self;
}

// Writes the four words from 1032 to 1047, so the block must be at least 1048 bytes long. It runs
// after the base constructor and leaves the words from 1020 to 1031 alone.
void small_param_fields(uint32_t self) {
  st32(self + Projectile::kNotifyId, 0);
  stf32(self + Projectile::kSpeed, SmallParamObject::kSpeed);
  stf32(self + Projectile::kFallSpeed, SmallParamObject::kFallSpeed);
  stf32(self + Projectile::kFallDivisor, SmallParamObject::kFallDivisor);
}

// The descriptor address goes back in EAX. No argument is popped and the object in ECX is not
// read.
void small_class_getter(GuestContext& c, uint32_t descriptor) {
  c.g_eax = descriptor;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x8D7D0, SmallParamObjectA_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::SmallParamObject_Create_Unwind);
  uint32_t self = small_class_create(c, site, eh, SmallParamObject::kSizeA);
  if (self != 0) {
    // Stored after the base constructor has run, so that this class's vtable is the one that
    // stays.
    st32(self, guest_data::SmallParamObjectA_vtable);
    small_param_fields(self);
  }
  // Reached on the failure path too: the frame linked above must come off the chain before every
  // return.
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_ENTRY(0x8D870, SmallParamObjectA_Create_Entry8D870, SmallParamObjectA_Create);

GUEST_FUNCTION(0x8D890, SmallParamObjectB_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::SmallParamObject_Create_Unwind);
  uint32_t self = small_class_create(c, site, eh, SmallParamObject::kSizeB);
  if (self != 0) {
    // The parameters go in before the vtable here, the reverse of A. They touch different words,
    // so the order does not change the finished object.
    small_param_fields(self);
    st32(self, guest_data::SmallParamObjectB_vtable);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_ENTRY(0x8D930, SmallParamObjectB_Create_Entry8D930, SmallParamObjectB_Create);

GUEST_FUNCTION(0x8EBA0, PlainGameObject_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::PlainGameObject_Create_Unwind);
  uint32_t self = small_class_create(c, site, eh, kPlainGameObjectSize);
  // Only the vtable sets this class apart from the base object; it has no words of its own to
  // fill.
  if (self != 0) st32(self, guest_data::PlainGameObject_vtable);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_ENTRY(0x8EC10, PlainGameObject_Create_Entry8EC10, PlainGameObject_Create);

GUEST_FUNCTION(0x8EB90, PlainGameObject_Destruct) {
  // Puts this class's vtable back before the base destructor runs, as C++ destructors do.
  st32(c.g_ecx, guest_data::PlainGameObject_vtable);
  // A jump, not a call: ECX still holds the object, and the base destructor returns straight to
  // the caller, which is why there is no ret here.
  c.ijump(guest_addr::GameObject_Destruct);
}

GUEST_FUNCTION(0x8EB70, PlainGameObject_DeletingDestruct) { deleting_dtor(c, site, PlainGameObject_Destruct); }

GUEST_FUNCTION(0x8E270, GameObject_SetupEnsureModel) {
  c.icall_this(site(1), guest_addr::Object_EnsureModelOrDefault, c.g_ecx);
  // Overwrites whatever the model call returned, so the caller gets 2 in every case.
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x8D7C0, SmallParamObjectA_GetTypeDescriptor) { small_class_getter(c, guest_data::SmallParamObjectA_TypeDescriptor); }
GUEST_FUNCTION(0x8D880, SmallParamObjectB_GetTypeDescriptor) { small_class_getter(c, guest_data::SmallParamObjectB_TypeDescriptor); }
GUEST_FUNCTION(0x8DAC0, GetTypeDescriptor31F298) { small_class_getter(c, guest_data::TypeDescriptor_31F298); }
GUEST_FUNCTION(0x8DAD0, GetTypeDescriptor3107F4) { small_class_getter(c, guest_data::TypeDescriptor_3107F4); }
GUEST_FUNCTION(0x8DAE0, GetTypeDescriptor3107E4) { small_class_getter(c, guest_data::TypeDescriptor_3107E4); }
GUEST_FUNCTION(0x8E610, GetTypeDescriptor310ABC) { small_class_getter(c, guest_data::TypeDescriptor_310ABC); }
GUEST_FUNCTION(0x8EA80, GetTypeDescriptor316874) { small_class_getter(c, guest_data::TypeDescriptor_316874); }
GUEST_FUNCTION(0x8EAE0, GetTypeDescriptor310ACC) { small_class_getter(c, guest_data::TypeDescriptor_310ACC); }
GUEST_FUNCTION(0x8EB60, SwitchObject3110E8_GetTypeDescriptor) { small_class_getter(c, guest_data::SwitchObject_TypeDescriptor); }
