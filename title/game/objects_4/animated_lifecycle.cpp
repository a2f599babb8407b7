// Life-cycle functions of further game-object classes: the creators of two plain game objects and
// of two animated classes with their jump stubs, the animated child holder's destructors, the
// hanging drop object's destructor pair and the type getters of these classes.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/objects_3/animated_base.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

// The animated child holder: an owned registered object and a countdown over the animated base.
namespace AnimatedChildHolder {
inline constexpr uint32_t kOwned = 1504;   // RegisteredObject, or 0
inline constexpr uint32_t kTimer = 1508;   // CountdownTimer
inline constexpr uint32_t kSize = 1520;
}  // namespace AnimatedChildHolder

// The timed animated object: a countdown past the animated base.
namespace TimedAnimatedObject {
inline constexpr uint32_t kTimer = 1528;   // CountdownTimer
inline constexpr uint32_t kSize = 1540;
inline constexpr uint32_t kVariantB = 0x0300002E;
inline constexpr uint32_t kModelTypeB = 0x010000DA;
}  // namespace TimedAnimatedObject

namespace PlainGameObjectA {
inline constexpr uint32_t kSize = 1036;
}  // namespace PlainGameObjectA

namespace PlainGameObjectB {
inline constexpr uint32_t kSize = 1032;
}  // namespace PlainGameObjectB

// MemAlloc(size, 0) under the creator's exception frame, the base constructor at level 0, then
// the class's own stores. EAX = the object or 0.
template <class Fill>
void lifecycle_create(GuestContext& c, GuestSite site, uint32_t handler, uint32_t size, uint32_t ctor, Fill fill) {
  uint32_t eh = guest_eh_link(c, handler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), ctor, block);
    guest_eh_set_state(eh, -1);
    fill(block);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

// A fresh countdown: nothing remaining, last update at the current game clock.
void lifecycle_start_timer(uint32_t timer) {
  stf32(timer + CountdownTimer::kRemaining, 0.0f);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

void lifecycle_descriptor(GuestContext& c, uint32_t d) {
  c.g_eax = d;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x63220, PlainGameObjectA_Create) {
  lifecycle_create(c, site, guest_addr::TrialObject_Create_ExceptionHandler, PlainGameObjectA::kSize,
                guest_addr::GameObject_Construct, [](uint32_t b) { st32(b, guest_data::PlainGameObjectA_vtable); });
}

GUEST_FUNCTION(0x63290, PlainGameObjectA_CreateStub) { PlainGameObjectA_Create(); }

GUEST_FUNCTION(0x632A0, PlainGameObjectB_Create) {
  lifecycle_create(c, site, guest_addr::TrialObject_Create_ExceptionHandler, PlainGameObjectB::kSize,
                guest_addr::GameObject_Construct, [](uint32_t b) { st32(b, guest_data::PlainGameObjectB_vtable); });
}

GUEST_FUNCTION(0x63920, AnimatedChildHolderB_Create) {
  lifecycle_create(c, site, guest_addr::AnimatedChildHolderB_Create_ExceptionHandler, AnimatedChildHolder::kSize,
                guest_addr::AnimatedGameObjectBase_Construct, [](uint32_t b) {
                  st32(b, guest_data::AnimatedChildHolder_vtable);
                  lifecycle_start_timer(b + AnimatedChildHolder::kTimer);
                  st32(b + AnimatedChildHolder::kOwned, 0);
                  st32(b, guest_data::AnimatedChildHolderB_vtable);
                });
}

GUEST_FUNCTION(0x639B0, AnimatedChildHolderB_CreateStub) { AnimatedChildHolderB_Create(); }

GUEST_FUNCTION(0x639C0, TimedAnimatedObjectB308200_Create) {
  lifecycle_create(c, site, guest_addr::AnimatedChildHolderB_Create_ExceptionHandler, TimedAnimatedObject::kSize,
                guest_addr::AnimatedGameObjectBase_Construct, [](uint32_t b) {
                  st32(b, guest_data::PathAnimatedObject_vtable);
                  lifecycle_start_timer(b + TimedAnimatedObject::kTimer);
                  st32(b + AnimatedGameObjectBase::kModelVariantId, TimedAnimatedObject::kVariantB);
                  st32(b + AnimatedGameObjectBase::kModelTypeId, TimedAnimatedObject::kModelTypeB);
                  st32(b, guest_data::TimedAnimatedObjectB308200_vtable);
                });
}

GUEST_FUNCTION(0x63A60, TimedAnimatedObjectB308200_CreateStub) { TimedAnimatedObjectB308200_Create(); }

GUEST_FUNCTION(0x638C0, AnimatedChildHolder_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::TimedAnimatedObjectB_Destruct);
}

// The guest jump into the animated child holder's destructor.
GUEST_FUNCTION(0x63900, AnimatedChildHolder_DestructJump) { c.ijump(guest_addr::TimedAnimatedObjectB_Destruct); }

// Releases the owned member through its deleting destructor, then the GameObject part.
GUEST_FUNCTION(0x63C40, HangingDropObject_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::HangingDropObject_Destruct_ExceptionHandler);
  st32(self, guest_data::HangingDropObject_vtable);
  guest_eh_set_state(eh, 0);
  uint32_t member = ld32(self + HangingDropObject::kFollower);
  if (member != 0) {
    c.vcall(site(1), member, 0, 1u);
    st32(self + HangingDropObject::kFollower, 0);
  }
  guest_eh_set_state(eh, -1);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x64040, HangingDropObject_DeletingDestruct) { deleting_dtor(c, site, HangingDropObject_Destruct); }

GUEST_FUNCTION(0x63200, DescriptorGetterM) { lifecycle_descriptor(c, guest_data::TypeDescriptor30772C); }
GUEST_FUNCTION(0x63210, DescriptorGetterN) { lifecycle_descriptor(c, guest_data::TypeDescriptor30773C); }
GUEST_FUNCTION(0x638B0, DescriptorGetterO) { lifecycle_descriptor(c, guest_data::TypeDescriptor32BEFC); }
GUEST_FUNCTION(0x638E0, DescriptorGetterP) { lifecycle_descriptor(c, guest_data::TypeDescriptor320C3C); }
GUEST_FUNCTION(0x638F0, DescriptorGetterQ) { lifecycle_descriptor(c, guest_data::TypeDescriptor307ED0); }
GUEST_FUNCTION(0x63910, DescriptorGetterR) { lifecycle_descriptor(c, guest_data::TypeDescriptor307EE0); }
GUEST_FUNCTION(0x63CB0, DescriptorGetterS) { lifecycle_descriptor(c, guest_data::TypeDescriptor308C20); }
