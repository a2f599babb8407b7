// The reactive mover's creator, destructors and alarm. The creator and the destructor run inside
// the compiler's exception frame in the title; no document gives its handler, so the frame stays
// out.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/objects_2/objects_2.h"
#include "title/game/objects_2/reactive_mover.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"

namespace {
namespace R = ReactiveMoverObject;
}  // namespace

// EAX = the new object, or 0.
GUEST_FUNCTION(0x51000, ReactiveMover_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, R::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    st32(block, guest_data::ReactiveMoverObject_vtable);
    st32(block + R::kAlarm + CountdownTimer::kRemaining, 0);
    st32(block + R::kAlarm + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    guest_fill32(block + R::kSounds, 0, 2);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x51090, ReactiveMover_Create_Entry51090, ReactiveMover_Create);

GUEST_FUNCTION(0x50E30, ReactiveMover_Destruct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + R::kSounds, 0u);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x50E10, ReactiveMover_DeletingDestructor) { deleting_dtor(c, site, ReactiveMover_Destruct); }

// (f32 duration), pops 4: shortens a running countdown, or releases at once below the lower limit.
GUEST_FUNCTION(0x4E890, ReactiveMover_StartAlarm) {
  uint32_t self = c.g_ecx;
  double t = c.arg_f32(0);
  if (!(t < ldf32(guest_data::Float_2FE660))) return c.ret(4);
  if (t < ldf32(guest_data::FloatThousandth)) {
    if (ld32(self + R::kState) - R::kStateRelease > 1) st32(self + R::kState, R::kStateRelease);
    return c.ret(4);
  }
  c.icall_this(site(1), guest_addr::CountdownTimer_UpdateB, self + R::kAlarm);
  double r = c.fpop();
  if (r > t) {
    stf32(self + R::kBlinkBelow, static_cast<float>(t));
    stf32(self + R::kAlarm + CountdownTimer::kRemaining, static_cast<float>(t));
    st32(self + R::kAlarm + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.ret(4);
}
