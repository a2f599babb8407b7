// Construction, factories, destruction and type descriptors of the four animated creature
// classes WorldEntity331458, WorldEntity331748, WorldEntity331A38 and WorldEntity331D28.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/world_entities_7/creatures.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/game_world_entities_7.h"

namespace {

// WorldEntity331D28_Create stores this and the type below after the base constructor has run, so
// they replace whatever model variant and type the base left.
constexpr uint32_t kLifeD28Variant = 0x0300002Eu;
constexpr uint32_t kLifeD28Type = 0x010000CCu;
constexpr uint32_t kLifeW48Part = 0x0D000001u;
// The object ends right after its two speed fields: they occupy 1504 and 1508, and 1508 + 4 =
// 1512.
constexpr uint32_t kLifeD28Size = 1512;

// WorldEntity331A38's own fields zeroed by its constructor, in the constructor's order.
constexpr uint32_t kLifeA38Zeroed[] = {1568, 1504, 1516, 1512, 1548, 1552,
                                       1508, 1524, 1528, 1556, 1560};
constexpr uint32_t kLifeA38Tuning1564 = 1564;

// A factory: MemAlloc(size, 0) inside the exception frame, then `build` on the block.
template <class Build>
void life_factory(GuestContext& c, const GuestSite& site, uint32_t size, Build build) {
  // The frame is linked before the allocation and unlinked on both paths, so the caller's
  // exception chain comes back unchanged even when there is no memory.
  uint32_t eh = guest_eh_link(c, guest_addr::WorldEntityGroup_Create_ExceptionHandler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // The block's address is kept here because the calls inside `build` overwrite eax.
  uint32_t self = c.g_eax;
  guest_eh_set_state(eh, 0);
  // A zero from MemAlloc skips the whole construction, and the factory then answers 0. Callers
  // have to test for that.
  if (self != 0) build(self);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

// A destructor: the class's vtable back, the owned objects destroyed, the base destructor.
void life_destruct(GuestContext& c, const GuestSite& site, uint32_t handler, uint32_t vtable,
                   std::initializer_list<uint32_t> owned) {
  // `owned` holds field offsets, not addresses, and its order is the order of destruction. Each
  // field must hold zero or a live object, so constructors have to clear these fields.
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, handler);
  // A derived class may have left its own vtable here. Restoring this one first makes virtual
  // calls during the teardown land in this class's methods.
  st32(self, vtable);
  guest_eh_set_state(eh, 0);
  uint32_t n = 0;
  // Each field takes the next call site whether or not it holds an object, so the numbers stay
  // fixed: two owned fields use sites 1 and 2 and leave 3 for the base destructor.
  for (uint32_t field : owned) creature_drop_held(c, site(++n), self, field);
  // From here this class has nothing left to unwind; the base destructor takes care of the rest.
  guest_eh_set_state(eh, 0xFFFFFFFFu);
  c.icall_this(site(n + 1), guest_addr::AnimatedGameObjectBase_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

}  // namespace

// Object A goes before object B, and either may be absent.
GUEST_FUNCTION(0x18F6F0, WorldEntity331458_Destruct) {
  life_destruct(c, site, guest_addr::WorldEntity331458_Destruct_ExceptionHandler,
                guest_data::WorldEntity331458_vtable,
                {WorldEntity331458Obj::kPointObjectA, WorldEntity331458Obj::kPointObjectB});
}

// Answers a fixed address without reading the object, so the result depends on the class alone.
GUEST_FUNCTION(0x18F770, WorldEntity331458_GetTypeDescriptor) {
  c.g_eax = guest_data::WorldEntity331458_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x18F8E0, WorldEntity331748_Destruct) {
  life_destruct(c, site, guest_addr::WorldEntity331748_Destruct_ExceptionHandler,
                guest_data::WorldEntity331748_vtable, {WorldEntity331748Obj::kPointObject});
}

GUEST_FUNCTION(0x18F950, WorldEntity331748_GetTypeDescriptor) {
  c.g_eax = guest_data::WorldEntity331748_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x18FAB0, WorldEntity331A38_Destruct) {
  life_destruct(c, site, guest_addr::WorldEntity331748_Destruct_ExceptionHandler,
                guest_data::WorldEntity331A38_vtable, {WorldEntity331A38Obj::kCompanion});
}

GUEST_FUNCTION(0x18FB20, WorldEntity331A38_GetTypeDescriptor) {
  c.g_eax = guest_data::WorldEntity331A38_TypeDescriptor;
  c.ret(0);
}

// The three deleting forms differ only in the destructor they hand to the shared helper, so a
// change to a class's teardown belongs in its plain destructor.
GUEST_FUNCTION(0x18FC80, WorldEntity331458_DeletingDestruct) {
  deleting_dtor(c, site, WorldEntity331458_Destruct);
}
GUEST_FUNCTION(0x18FCA0, WorldEntity331748_DeletingDestruct) {
  deleting_dtor(c, site, WorldEntity331748_Destruct);
}
GUEST_FUNCTION(0x18FCC0, WorldEntity331A38_DeletingDestruct) {
  deleting_dtor(c, site, WorldEntity331A38_Destruct);
}

GUEST_FUNCTION(0x193770, WorldEntity331D28_GetTypeDescriptor) {
  c.g_eax = guest_data::WorldEntity331D28_TypeDescriptor;
  c.ret(0);
}

// The base constructor has to come first: it works on the same block, and this class's vtable and
// defaults must be what remains afterwards.
GUEST_FUNCTION(0x193780, WorldEntity331A38_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AnimatedGameObjectBase_Construct, self);
  // These eleven words and the six floats below fill 1504 to 1571, so none of the class's own 17
  // words keeps the allocator's old contents. A new field needs an entry in one of the two groups.
  for (uint32_t field : kLifeA38Zeroed) st32(self + field, 0u);
  st32(self, guest_data::WorldEntity331A38_vtable);
  stf32(self + kLifeA38Tuning1564, 4.0f);
  stf32(self + WorldEntity331A38Obj::kReachValue, 30.0f);
  stf32(self + CreatureObj2::kYawStep, 0.008f);
  stf32(self + CreatureObj2::kPitchStep, 0.006f);
  // The limits are in radians: 1.5707964 is 90 degrees of yaw and 0.2617994 is 15 degrees of
  // pitch.
  stf32(self + WorldEntity331A38Obj::kYawLimit, 1.5707964f);
  stf32(self + WorldEntity331A38Obj::kPitchLimit, 0.2617994f);
  c.g_eax = self;
  c.ret(0);
}

// The constructor is written out inside the factory, so the base call and field setup happen here
// under exception state 0.
GUEST_FUNCTION(0x193820, WorldEntity331748_Create) {
  life_factory(c, site, WorldEntity331748Obj::kSize, [&](uint32_t self) {
    c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, self);
    st32(self, guest_data::WorldEntity331748_vtable);
    st32(self + WorldEntity331748Obj::kTimer + CountdownTimer::kRemaining, 0u);
    // The clock is copied as a raw 32-bit word, which keeps the float's exact bits.
    st32(self + WorldEntity331748Obj::kTimer + CountdownTimer::kLastClock,
         ld32(guest_data::GameClock));
    st32(self + CreatureObj::kModelPart, kLifeW48Part);
    // The destructor drops whatever this field holds, so leftover memory here would be taken for
    // an object.
    st32(self + WorldEntity331748Obj::kPointObject, 0u);
  });
}

// A second guest entry point for the same factory. The forwarded function performs the guest
// return itself, so adding a `ret` here would pop the stack twice.
GUEST_FUNCTION(0x1938C0, WorldEntity331748_CreateAlias) { WorldEntity331748_Create(); }

GUEST_FUNCTION(0x1938D0, WorldEntity331D28_Create) {
  life_factory(c, site, kLifeD28Size, [&](uint32_t self) {
    c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Construct, self);
    st32(self, guest_data::WorldEntity331D28_vtable);
    st32(self + CreatureObj::kModelVariant, kLifeD28Variant);
    st32(self + CreatureObj::kModelType, kLifeD28Type);
    // An integer zero has the same bits as 0.0f, so both speeds start at rest.
    st32(self + CreatureObj::kSpeed, 0u);
    st32(self + CreatureObj::kTargetSpeed, 0u);
  });
}

GUEST_FUNCTION(0x193970, WorldEntity331D28_CreateAlias) { WorldEntity331D28_Create(); }

GUEST_FUNCTION(0x193980, WorldEntity331A38_Create) {
  life_factory(c, site, WorldEntity331A38Obj::kSize,
               [&](uint32_t self) { c.call_this(site(2), WorldEntity331A38_Construct, self); });
}

GUEST_FUNCTION(0x1939E0, WorldEntity331A38_CreateAlias) { WorldEntity331A38_Create(); }

// Builds in two stages: the EntityE3 vtable with the first timer, then the final vtable with this
// class's own fields. The final vtable must be stored second, or the object would keep dispatching
// as EntityE3.
GUEST_FUNCTION(0x1939F0, WorldEntity331458_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AnimatedGameObjectBase_Construct, self);
  uint32_t clock = ld32(guest_data::GameClock);
  st32(self, guest_data::EntityE3_vtable);
  st32(self + WorldEntity331458Obj::kBaseTimer + CountdownTimer::kRemaining, 0u);
  st32(self + WorldEntity331458Obj::kBaseTimer + CountdownTimer::kLastClock, clock);
  st32(self, guest_data::WorldEntity331458_vtable);
  st32(self + WorldEntity331458Obj::kTimer + CountdownTimer::kRemaining, 0u);
  st32(self + WorldEntity331458Obj::kTimer + CountdownTimer::kLastClock,
       ld32(guest_data::GameClock));
  // Both pointers must be zero before the destructor can run, since it drops A and B without any
  // other sign of whether they were filled.
  st32(self + WorldEntity331458Obj::kPointObjectA, 0u);
  st32(self + WorldEntity331458Obj::kPointObjectB, 0u);
  st8(self + WorldEntity331458Obj::kWantB, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x193A40, WorldEntity331458_Create) {
  life_factory(c, site, WorldEntity331458Obj::kSize,
               [&](uint32_t self) { c.call_this(site(2), WorldEntity331458_Construct, self); });
}

GUEST_FUNCTION(0x193AA0, WorldEntity331458_CreateAlias) { WorldEntity331458_Create(); }
