// The constructor block of the placed entities: the ring spawner family's and the path rider's
// constructors, every class's factory under the shared exception frame, the creation stubs, the
// subclasses' getters and their shared destructor stub and deleting destructor.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/world_entities_2/world_entities_2.h"

namespace {

namespace RS = RingSpawnerLayout;

constexpr uint32_t kPlacedSize = PlacedEntityFields::kEnd;  // the field-less classes, 1188 bytes

// The family's constructor: the bases, the base vtable (the base class only), the cleared member
// slots, then the subclass's vtable.
void ring_construct(GuestContext& c, GuestSite site, uint32_t base_vtable, uint32_t own_vtable) {
  // ECX is read before the first call, since a thiscall callee is free to change it and the later
  // stores still need the object's address.
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + PlacedObject2::kParamBlock);
  // Each of the four constructors below passes one non-zero vtable and 0 for the other, so one run
  // does one of the two stores. Both go to the object's first word and must follow
  // GameObject_Construct, which may put the base's own vtable there.
  if (base_vtable != 0) st32(self, base_vtable);
  // Going by the tests, this zeroes five dwords, +1188 to +1204, and stops short of +1208. The
  // words from +1208 to +1217 keep what the block held before, so nothing may read them until
  // other code has set them.
  guest_fill32(self + RS::kMembers, 0, RS::kSlots + 1);
  // The store is 16 bits wide because it sits at +1218 and the ring spawners' size is 1220; a
  // dword here would run two bytes past the object.
  st16(self + RS::kDoneBits, 0);
  if (own_vtable != 0) st32(self, own_vtable);
  c.g_eax = self;
  c.ret(0);
}

// Used by both the rider's constructor and its factory. The return sites are parameters because
// the factory spends site(1) on MemAlloc and passes 2 and 3, while the constructor passes 1 and 2.
// EAX and c.ret are left to the callers, as the factory still has its exception frame to unlink.
void rider_construct_body(GuestContext& c, uint32_t ret1, uint32_t ret2, uint32_t self) {
  c.icall_this(ret1, guest_addr::GameObject_Construct, self);
  // Stored before the param block's constructor runs, so that call already sees the rider's
  // vtable; a ring subclass gets its vtable only after it.
  st32(self, guest_data::PathRider323410_vtable);
  c.icall_this(ret2, guest_addr::ObjectParamBlock_ctor, self + PlacedObject2::kParamBlock);
  // The tests find these three words at +1164, +1168 and +1172 and the byte set to 1 at +1176,
  // inside a 1180-byte object. The three bytes after it are not written here.
  st32(self + PathRiderLayout::kFollower, 0);
  st32(self + PathRiderLayout::kSpeed, 0);
  st32(self + PathRiderLayout::kMarker, 0);
  st8(self + PathRiderLayout::kCamera, 1);
}

// MemAlloc(size, 0) under the factories' exception frame, construct(block) unless the heap had
// no block; EAX = block or 0.
template <class Construct>
void placed_create(GuestContext& c, GuestSite site, uint32_t size, Construct construct) {
  // Links a frame into the exception chain whose head is at the FS base. It must be unlinked on
  // the null path too, so only the construct call is conditional.
  uint32_t eh = guest_eh_link(c, guest_addr::PlacedEntityFactory_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  // State 0 tells the unwind handler that construction is under way, so it is set after the
  // allocation has returned and before construct can raise anything.
  guest_eh_set_state(eh, 0);
  if (block != 0) construct(block);
  guest_eh_unlink(c, eh);
  // The constructors and the unlink may leave something else in EAX, so the saved block address is
  // put back; after a failed allocation it is 0.
  c.g_eax = block;
  c.ret(0);
}

// A field-less placed class: the bases, then its vtable (before the member for `early`).
void placed_create_plain(GuestContext& c, GuestSite site, uint32_t vtable, bool early) {
  placed_create(c, site, kPlacedSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    // The final word is the same either way; what differs is which vtable the param block's
    // constructor finds in the object. Only Entity30AFD0 passes true.
    if (early) st32(b, vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, b + PlacedObject2::kParamBlock);
    if (!early) st32(b, vtable);
  });
}

}  // namespace

GUEST_FUNCTION(0x166710, RingSpawner323208_Construct) {
  ring_construct(c, site, guest_data::RingSpawner323208_vtable, 0);
}
GUEST_FUNCTION(0x166760, RingSpawner324438_Construct) { ring_construct(c, site, 0, guest_data::RingSpawner324438_vtable); }
GUEST_FUNCTION(0x1667D0, RingSpawner324640_Construct) { ring_construct(c, site, 0, guest_data::RingSpawner324640_vtable); }
GUEST_FUNCTION(0x166830, Opener324848_Construct) { ring_construct(c, site, 0, guest_data::Opener324848_vtable); }

GUEST_FUNCTION(0x1668C0, PathRider323410_Construct) {
  uint32_t self = c.g_ecx;
  rider_construct_body(c, site(1), site(2), self);
  c.g_eax = self;
  c.ret(0);
}

// Returns a constant guest address without reading ECX, so the result does not depend on an
// object.
GUEST_FUNCTION(0x1667B0, RingSpawner324438_GetTypeDescriptor) {
  c.g_eax = guest_data::RingSpawner324438_TypeDescriptor;
  c.ret(0);
}
GUEST_FUNCTION(0x166820, RingSpawner324640_GetTypeDescriptor) {
  c.g_eax = guest_data::RingSpawner324640_TypeDescriptor;
  c.ret(0);
}
GUEST_FUNCTION(0x166880, Opener324848_GetTypeDescriptor) {
  c.g_eax = guest_data::Opener324848_TypeDescriptor;
  c.ret(0);
}
GUEST_FUNCTION(0x166890, GetFloat2F1324) {
  // A float result travels on the x87 stack, not in EAX. The value is read from guest memory on
  // each call, and widening it to double is exact.
  c.fpush(static_cast<double>(ldf32(guest_data::FloatThree)));
  c.ret(0);
}

GUEST_FUNCTION(0x1667C0, RingSpawner323208_DestructStub) {
  // A tail jump: ECX still holds the object, and the destructor returns straight to the stub's
  // caller, so there is no c.ret here.
  c.ijump(guest_addr::RingSpawner323208_Destruct);
}

GUEST_FUNCTION(0x1668A0, RingSpawnerSubclass_DeletingDestruct) {
  deleting_dtor(c, site, RingSpawner323208_DestructStub);
}

// The factories.
GUEST_FUNCTION(0x166FA0, RingSpawner323208_Create) {
  // placed_create uses site(1) for MemAlloc, so the constructor call takes site(2). What the
  // constructor leaves in EAX does not matter, since placed_create returns the block itself.
  placed_create(c, site, RS::kSize,
                [&](uint32_t b) { c.icall_this(site(2), guest_addr::RingSpawner323208_Construct, b); });
}
GUEST_FUNCTION(0x167000, RingSpawner324438_Create) {
  placed_create(c, site, RS::kSize,
                [&](uint32_t b) { c.icall_this(site(2), guest_addr::RingSpawner324438_Construct, b); });
}
GUEST_FUNCTION(0x167070, RingSpawner324640_Create) {
  placed_create(c, site, RS::kSize,
                [&](uint32_t b) { c.icall_this(site(2), guest_addr::RingSpawner324640_Construct, b); });
}
GUEST_FUNCTION(0x1670E0, Opener324848_Create) {
  // The block is 1228 bytes against the ring spawners' 1220, yet the constructor is the same
  // ring_construct, whose own stores end at +1219. The last eight bytes are not set by them.
  placed_create(c, site, OpenerLayout::kSize,
                [&](uint32_t b) { c.icall_this(site(2), guest_addr::Opener324848_Construct, b); });
}
GUEST_FUNCTION(0x1671E0, PathRider323410_Create) {
  // Runs the body in place instead of calling PathRider323410_Construct, so the two base
  // constructors are called from the factory's own sites.
  placed_create(c, site, PathRiderLayout::kSize, [&](uint32_t b) { rider_construct_body(c, site(2), site(3), b); });
}
GUEST_FUNCTION(0x166C30, Shockwave323A08_Create) {
  placed_create(c, site, ShockwaveLayout::kSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, b);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, b + PlacedObject2::kParamBlock);
    st32(b, guest_data::Shockwave323A08_vtable);
    // The two flags are neighbouring bytes, read by the tests as one halfword at +1204, and a
    // fresh block has arbitrary contents, so both need clearing.
    st8(b + ShockwaveLayout::kPlaying, 0);
    st8(b + ShockwaveLayout::kRunning, 0);
  });
}
GUEST_FUNCTION(0x166900, Entity30AFD0_Create) { placed_create_plain(c, site, guest_data::Entity30AFD0_vtable, true); }
GUEST_FUNCTION(0x166B10, Entity3235F8_Create) { placed_create_plain(c, site, guest_data::Entity3235F8_vtable, false); }
GUEST_FUNCTION(0x166BA0, Entity323800_Create) { placed_create_plain(c, site, guest_data::Entity323800_vtable, false); }
GUEST_FUNCTION(0x166CD0, Entity323C18_Create) { placed_create_plain(c, site, guest_data::Entity323C18_vtable, false); }
GUEST_FUNCTION(0x166D60, Entity323E20_Create) { placed_create_plain(c, site, guest_data::Entity323E20_vtable, false); }
GUEST_FUNCTION(0x166DF0, Entity324028_Create) { placed_create_plain(c, site, guest_data::Entity324028_vtable, false); }
GUEST_FUNCTION(0x166E80, Entity324230_Create) { placed_create_plain(c, site, guest_data::Entity324230_vtable, false); }
GUEST_FUNCTION(0x166F10, Entity30B3C8_Create) { placed_create_plain(c, site, guest_data::Entity30B3C8_vtable, false); }
GUEST_FUNCTION(0x167150, Entity30B5D8_Create) { placed_create_plain(c, site, guest_data::Entity30B5D8_vtable, false); }

// The creation stubs: a jump into the factory.
GUEST_FUNCTION(0x166B90, Entity3235F8_CreateStub) { Entity3235F8_Create(); }
// The stubs add no c.ret of their own: the factory's ret already completes the guest return, and a
// second one would unbalance the guest stack.
GUEST_FUNCTION(0x166C20, Entity323800_CreateStub) { Entity323800_Create(); }
GUEST_FUNCTION(0x166CC0, Shockwave323A08_CreateStub) { Shockwave323A08_Create(); }
GUEST_FUNCTION(0x166D50, Entity323C18_CreateStub) { Entity323C18_Create(); }
GUEST_FUNCTION(0x166DE0, Entity323E20_CreateStub) { Entity323E20_Create(); }
GUEST_FUNCTION(0x166E70, Entity324028_CreateStub) { Entity324028_Create(); }
GUEST_FUNCTION(0x166F00, Entity324230_CreateStub) { Entity324230_Create(); }
GUEST_FUNCTION(0x166F90, Entity30B3C8_CreateStub) { Entity30B3C8_Create(); }
GUEST_FUNCTION(0x167060, RingSpawner324438_CreateStub) { RingSpawner324438_Create(); }
GUEST_FUNCTION(0x1670D0, RingSpawner324640_CreateStub) { RingSpawner324640_Create(); }
GUEST_FUNCTION(0x167140, Opener324848_CreateStub) { Opener324848_Create(); }
GUEST_FUNCTION(0x1671D0, Entity30B5D8_CreateStub) { Entity30B5D8_Create(); }
GUEST_FUNCTION(0x167270, PathRider323410_CreateStub) { PathRider323410_Create(); }
