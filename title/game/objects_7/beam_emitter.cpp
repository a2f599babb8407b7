// The beam emitter object: construction with its defaults, destruction of the owned strips and
// end effect, drawing through the draw hook, the family's creators and type getters.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/beam_emitter.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"

namespace {

namespace Beam = BeamEmitter;

constexpr uint32_t kSlotItemDelete = 0;
constexpr uint32_t kSlotItemDraw = 3;

// MemAlloc of the class's block and the emitter constructor; 0 when the heap has no block.
// The creators' exception-registration frame is left out: its handler is not known.
uint32_t beam_create(GuestContext& c, GuestSite site, uint32_t size) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t self = c.g_eax;
  // A failed allocation skips the constructor and returns 0, so a creator must test the result
  // before it stores a vtable. The size may exceed the emitter's own: the constructor leaves the
  // extra words of a larger class for its creator to fill.
  if (self != 0) c.call_this(site(2), BeamEmitter_Construct, self);
  return self;
}

}  // namespace

// Builds the base object first, then stores the emitter's vtable and defaults. The beam starts in
// its on state with no time left on the cycle timer, and the clock is copied as a raw word, which
// keeps its float bits.
GUEST_FUNCTION(0x8C0B0, BeamEmitter_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  st32(self, guest_data::BeamEmitter_vtable);
  stf32(self + Beam::kCycleTimer + CountdownTimer::kRemaining, 0.0f);
  st32(self + Beam::kCycleTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + Beam::kColourB, Beam::kDefaultColourB);
  st32(self + Beam::kEndTypeId, Beam::kNoId);
  st32(self + Beam::kEndVariantId, Beam::kNoId);
  // Zero means no end effect exists, which the destructor relies on to skip the destroy call.
  st32(self + Beam::kEndEffect, 0);
  st32(self + Beam::kColourA, Beam::kDefaultColourA);
  st32(self + Beam::kPackageId, Beam::kDefaultPackageId);
  st32(self + Beam::kEntryId, Beam::kDefaultEntryId);
  stf32(self + Beam::kLength, Beam::kDefaultLength);
  st8(self + Beam::kBlink, 0);
  stf32(self + Beam::kParamA, Beam::kDefaultParamA);
  stf32(self + Beam::kParamB, Beam::kDefaultParamB);
  stf32(self + Beam::kCycleTimer + CountdownTimer::kRemaining, 0.0f);
  st32(self + GameObject::kBehaviourState, Beam::kStateOn);
  stf32(self + Beam::kOnDuration, Beam::kDefaultOnDuration);
  stf32(self + Beam::kOffDuration, Beam::kDefaultOffDuration);
  // Clears all ten beams, though the count below starts at 1, because drawing and destruction walk
  // the full arrays. For beam 9 the origin lies at 1060 + 144 = 1204, the strip pointer at 1256
  // and the drawn byte at 1269.
  for (uint32_t i = 0; i < Beam::kBeams; ++i) {
    GuestVec4{self + Beam::kOrigins + i * Vec4::kSize}.copy_from(GuestVec4{guest_data::DefaultOrientation});
    st32(self + Beam::kItems + 4 * i, 0);
    st8(self + Beam::kDrawn + i, 0);
  }
  // Count and mask are neighbouring half-words at 1270 and 1272, so a wider store to the count
  // would overwrite the mask.
  st16(self + Beam::kCount, 1);
  st16(self + Beam::kMask, 0xFFFF);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x8A570, BeamEmitter_Destruct) {
  uint32_t self = c.g_ecx;
  // Puts the emitter's own vtable back, since the creators of the related classes store a
  // different one. Virtual calls during destruction then reach the emitter's slots.
  st32(self, guest_data::BeamEmitter_vtable);
  uint32_t end = ld32(self + Beam::kEndEffect);
  if (end != 0) {
    c.icall_this(site(1), guest_addr::RegisteredObject_Destroy, end);
    st32(self + Beam::kEndEffect, 0);
  }
  for (uint32_t i = 0; i < Beam::kBeams; ++i) {
    uint32_t item = ld32(self + Beam::kItems + 4 * i);
    if (item == 0) continue;
    // Slot 0 with the argument 1 asks the strip to destroy itself and free its block. The pointer
    // is cleared afterwards, so no stale strip remains while the base destructor runs.
    c.vcall(site(2), item, kSlotItemDelete, 1u);
    st32(self + Beam::kItems + 4 * i, 0);
  }
  // The base goes last, after the emitter has released what it owns.
  c.icall_this(site(3), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x8B0D0, BeamEmitter_DeletingDtor) { deleting_dtor(c, site, BeamEmitter_Destruct); }

GUEST_FUNCTION(0x8A460, BeamEmitter_DrawBeams) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < Beam::kBeams; ++i) {
    uint32_t item = ld32(self + Beam::kItems + 4 * i);
    // Both tests are needed: a strip may exist without being placed for drawing, and a drawn byte
    // without a strip would lead to a call through address 0. Gaps in the array are passed over.
    if (ld8(self + Beam::kDrawn + i) != 0 && item != 0) c.vcall(site(1), item, kSlotItemDraw);
  }
  c.ret(0);
}

// The hook's three-word method: draws its owner's placed beams; EAX = 0.
GUEST_FUNCTION(0x8A530, BeamDrawHook_Draw) {
  uint32_t owner = ld32(c.g_ecx + BeamDrawHook::kOwner);
  if (owner != 0) c.call_this(site(1), BeamEmitter_DrawBeams, owner);
  c.g_eax = 0;
  // Removes the three argument words, which the method does not read.
  c.ret(12);
}

GUEST_FUNCTION(0x8C290, BeamEmitter_Create) {
  c.g_eax = beam_create(c, site, Beam::kSize);
  c.ret(0);
}

// Adds four sweep words to the block, at 1328 to 1340, just past the emitter's own. An integer 0
// is also the float 0.0, so both amplitudes and frequencies start at zero.
GUEST_FUNCTION(0x8C2F0, SweepingBeamEmitter_Create) {
  uint32_t self = beam_create(c, site, SweepingBeamEmitter::kSize);
  if (self != 0) {
    st32(self + SweepingBeamEmitter::kYawAmplitude, 0);
    st32(self + SweepingBeamEmitter::kPitchAmplitude, 0);
    st32(self + SweepingBeamEmitter::kYawFrequency, 0);
    st32(self + SweepingBeamEmitter::kPitchFrequency, 0);
    // Must come after beam_create, whose constructor stores the plain emitter's vtable in the same
    // word.
    st32(self, guest_data::SweepingBeamEmitter_vtable);
  }
  c.g_eax = self;
  c.ret(0);
}

// A second guest address for the same creator; its result in EAX and its return serve this entry
// too.
GUEST_FUNCTION(0x8C380, SweepingBeamEmitter_CreateJump) { SweepingBeamEmitter_Create(); }

// Same size and defaults as the plain emitter; only the vtable differs, and it is left unset when
// the allocation failed.
GUEST_FUNCTION(0x8C390, BeamEmitter_CreateVariant30fc08) {
  uint32_t self = beam_create(c, site, Beam::kSize);
  if (self != 0) st32(self, guest_data::BeamEmitterVariant30fc08_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x8C400, BeamEmitter_CreateVariant30fc08Jump) { BeamEmitter_CreateVariant30fc08(); }

// Works like the creator above, with another vtable over an unchanged emitter layout.
GUEST_FUNCTION(0x8C410, BeamEmitter_CreateVariant30fdf0) {
  uint32_t self = beam_create(c, site, Beam::kSize);
  if (self != 0) st32(self, guest_data::BeamEmitterVariant30fdf0_vtable);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x8C480, BeamEmitter_CreateVariant30fdf0Jump) { BeamEmitter_CreateVariant30fdf0(); }

// Returns a fixed descriptor address without reading the object, as do the getters below.
GUEST_FUNCTION(0x8A600, BeamFamily_GetTypeDescriptor8A600) {
  c.g_eax = guest_data::TypeDescriptor_30F8BC;
  c.ret(0);
}

GUEST_FUNCTION(0x8C280, BeamFamily_GetTypeDescriptor8C280) {
  c.g_eax = guest_data::TypeDescriptor_30F8CC;
  c.ret(0);
}

GUEST_FUNCTION(0x8C1F0, BeamFamily_GetTypeDescriptor8C1F0) {
  c.g_eax = guest_data::TypeDescriptor_30F8DC;
  c.ret(0);
}

GUEST_FUNCTION(0x8C200, BeamFamily_GetTypeDescriptor8C200) {
  c.g_eax = guest_data::TypeDescriptor_30F8EC;
  c.ret(0);
}

GUEST_FUNCTION(0x8A520, BeamDrawHook_GetTypeDescriptor) {
  c.g_eax = guest_data::TypeDescriptor_33A230;
  c.ret(0);
}
