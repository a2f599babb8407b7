// The phase broadcasters, which send a phase value to the attachments in slots 0..7 one spacing
// apart, and the cycle selector's message receiver and saved position index.
#include <cmath>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/game/listeners/pair_array.h"
#include "title/game/object_core/game_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

namespace PB = PhaseBroadcast;

// A parameter list holding one pair, or 0 when it could not be made.
uint32_t one_pair_list(GuestContext& c, uint32_t create_site, uint32_t fill_site) {
  c.icall_std(create_site, guest_addr::SmallRecord28_Create, 1u);
  uint32_t list = c.g_eax;
  if (list != 0) c.icall_this(fill_site, guest_addr::PairArray_AppendIndices, list, 1u);
  return list;
}

void send_phase(GuestContext& c, uint32_t site_id, uint32_t self, uint32_t list, uint32_t slot,
                float phase, uint32_t message) {
  uint32_t pair = ld32(list + PB::kListData);
  st32(pair + PairArrayElement::kKey, PB::kPairKey);
  stf32(pair + PairArrayElement::kValue, phase);
  c.icall_this(site_id, guest_addr::ListenerRegistry_NotifyAttachment, guest_data::ListenerRegistry,
               self, list, slot, message);
}

void free_list(GuestContext& c, uint32_t dtor_site, uint32_t free_site, uint32_t list) {
  c.icall_this(dtor_site, guest_addr::SmallRecord28_dtor, list);
  c.icall_cdecl(free_site, guest_addr::MemFree, list);
}

}  // namespace

// A running phase (advancing by the object's speed while bit 0 of its state word is set), sent
// as message 0 to every slot, each slot a quarter turn further on. Without a parameter list
// nothing is sent.
GUEST_FUNCTION(0x59FD0, PhaseBroadcaster_Update) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + GameObject::kBehaviourState) & PB::kRunning) != 0) {
    stf32(self + PB::kPhase, ldf32(self + PB::kPhase) + ldf32(self + PB::kSpeed));
  }
  float a = ldf32(self + PB::kPhase);
  uint32_t list = one_pair_list(c, site(1), site(2));
  if (list != 0) {
    float spacing = ldf32(guest_data::FloatQuarterPi), turn = ldf32(guest_data::FloatTwoPi);
    for (uint32_t slot = 0; slot < PB::kSlots; ++slot) {
      send_phase(c, site(3), self, list, slot, a, 0);
      a = a + spacing;
      if (a > turn) a = a - turn;
    }
    free_list(c, site(4), site(5), list);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Phases from the game clock: a slot whose phase wrapped past a turn since the last update gets
// message 1, the others message 0. Without a parameter list nothing is sent and the stored
// phases stay.
GUEST_FUNCTION(0x5A080, TimerObjectA_Update) {
  uint32_t self = c.g_ecx;
  uint32_t list = one_pair_list(c, site(1), site(2));
  if (list != 0) {
    float a = static_cast<float>(c.fprec_mul(2.0, ldf32(guest_data::GameClock)));
    double turn = ldf64(guest_data::DoubleTwoPi);
    float spacing = ldf32(guest_data::FloatQuarterPi);
    for (uint32_t slot = 0; slot < PB::kSlots; ++slot) {
      float r = static_cast<float>(std::fmod(static_cast<double>(a), turn));
      uint32_t at = self + PB::kSlotPhases + 4 * slot;
      uint32_t message = r < ldf32(at) ? 1u : 0u;
      send_phase(c, site(3), self, list, slot, r, message);
      a = a + spacing;
      stf32(at, r);
    }
    free_list(c, site(4), site(5), list);
  }
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (message, parameter list), pops 8: message 1 moves the position index by the list's
// first value, truncated. The index is taken modulo the number of positions, which for steps
// within one turn of positions is the title's single wrap in each direction and keeps larger
// steps inside the angle table as well.
GUEST_FUNCTION(0x580D0, CycleSelectorObject_Receive) {
  uint32_t self = c.g_ecx;
  uint32_t message = c.arg(0), list = c.arg(1);
  if (message == 1 && list != 0) {
    c.fpush(ldf32(ld32(list + PB::kListData) + PairArrayElement::kValue));
    c.icall(site(1), guest_addr::Crt_ftol);
    int32_t step = static_cast<int32_t>(c.g_eax);
    int32_t n = static_cast<int32_t>(ld32(self + CycleSelectorObject::kCount));
    int64_t i =
        static_cast<int64_t>(static_cast<int32_t>(ld32(self + CycleSelectorObject::kIndex))) + step;
    if (n > 0) {
      i %= n;
      if (i < 0) i += n;
    } else {
      if (i >= n) i -= n;
      if (i < 0) i += n;
    }
    st32(self + CycleSelectorObject::kIndex, static_cast<uint32_t>(i));
  }
  c.ret(8);
}

// The low four bits of the position index, written or read in the save stream's direction.
GUEST_FUNCTION(0x58110, CycleSelectorObject_Serialize) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, PB::kSaveMask,
               self + CycleSelectorObject::kIndex);
  c.ret(0);
}
