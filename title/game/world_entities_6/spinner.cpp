// The creators of the rotating group and the spinner, and the spinner's update: it advances its
// angle by its rate and sends the angle to the objects attached to it.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Spinner = WorldEntity3307D0;

// Allocates size bytes, runs the base constructor and then construct, which therefore has the last
// word on the fields it sets. The block is answered in EAX, or 0 when the allocation fails, in
// which case neither constructor runs.
template <class Construct>
void spinner_group_create(GuestContext& c, GuestSite site, uint32_t size, Construct construct) {
  // Links an exception frame into the guest's chain. It has to come off on both paths, so the
  // unlink stands outside the null test.
  uint32_t eh = guest_eh_link(c, guest_addr::WorldEntityGroupB_ExceptionHandler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  // Kept in a local because later guest calls may overwrite EAX; it is put back just before the
  // return.
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 covers the time in which the block exists but is not fully built; -1 ends it.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    construct(block);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x18BD40, WorldEntity3305E8_Create) {
  spinner_group_create(c, site, 1284u, [](uint32_t block) {
    st32(block, guest_data::WorldEntity3305E8_vtable);
    st32(block + WorldEntity3305E8::kRate, 0);
    st32(block + WorldEntity3305E8::kYawOffset, 0);
  });
}
// There is no c.ret here because the creator it runs already performs the return.
GUEST_FUNCTION(0x18BDC0, WorldEntity3305E8_CreateJump) { WorldEntity3305E8_Create(); }

GUEST_FUNCTION(0x18BDD0, WorldEntity3307D0_Create) {
  spinner_group_create(c, site, Spinner::kSize, [](uint32_t block) {
    // An integer zero has the same bits as 0.0f, so these stores also clear float fields.
    st32(block + Spinner::kRate, 0);
    st32(block, guest_data::WorldEntity3307D0_vtable);
    st32(block + Spinner::kRotation + Vec4::kW, 0);
    st32(block + Spinner::kRotation + Vec4::kZ, 0);
    st32(block + Spinner::kRotation + Vec4::kY, 0);
    st32(block + Spinner::kRotation + Vec4::kX, 0);
  });
}
GUEST_FUNCTION(0x18BE60, WorldEntity3307D0_CreateJump) { WorldEntity3307D0_Create(); }

// Creates a record, advances and wraps the Y angle, sends the angle through the record and then
// destroys it, so receivers can rely on the record only during the notification. The answer is 2
// with or without a record.
GUEST_FUNCTION(0x18BE70, WorldEntity3307D0_Update) {
  uint32_t self = c.g_ecx;
  c.icall_std(site(1), guest_addr::SmallRecord28_Create, 1u);
  uint32_t rec = c.g_eax;
  // The title fills the record before it tests it; a failed allocation sends nothing.
  if (rec != 0) c.icall_this(site(2), guest_addr::PairArray_AppendIndices, rec, 1u);
  uint32_t rot = self + Spinner::kRotation;
  // The sum is rounded to the current FPU precision and then to a float before it is wrapped: 2.75
  // at a rate of 0.5 hands 3.25 to WrapAngle.
  float sum = static_cast<float>(c.fprec(static_cast<double>(ldf32(rot + Vec4::kY)) +
                                         ldf32(self + Spinner::kRate)));
  c.icall_cdecl(site(3), guest_addr::WrapAngle, sum);
  float a = static_cast<float>(c.fpop());
  uint32_t x = ld32(rot + Vec4::kX), z = ld32(rot + Vec4::kZ), w = ld32(rot + Vec4::kW);
  st32(rot + Vec4::kX, x);
  stf32(rot + Vec4::kY, a);
  st32(rot + Vec4::kZ, z);
  st32(rot + Vec4::kW, w);
  if (rec != 0) {
    // The record takes the bit pattern of the wrapped angle, not its value converted to an
    // integer.
    uint32_t a_bits;
    std::memcpy(&a_bits, &a, 4);
    c.icall_this(site(4), guest_addr::PairArray_SetAt, rec, a_bits, 0u, WorldEntity32FE08::kSpeedKey);
    c.icall_this(site(5), guest_addr::ListenerRegistry_NotifyAllAttachments,
                 guest_data::ListenerRegistry, self, rec, 0u);
    // The destructor needs the memory still in place, so the free comes second.
    c.icall_this(site(6), guest_addr::SmallRecord28_dtor, rec);
    c.icall_cdecl(site(7), guest_addr::MemFree, rec);
  }
  c.g_eax = 2;
  c.ret(0);
}
