// Methods over an object's resource slots: the wave that makes the slots' objects bob, the lookup
// of a slot's data, and the release of an owned object.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/platform.h"

namespace {

// The phase each slot adds to the game clock: slots 2 and 4 run one and one and a half turns ahead.
constexpr float kSlotWavePhases[SlotWaves::kSlots] = {0.0f, 0.0f, 6.2831855f, 0.0f, 9.424778f, 0.0f, 0.0f, 0.0f};

}  // namespace

GUEST_FUNCTION(0x51360, DriveSlotWaves) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < SlotWaves::kSlots; ++i) {
    double t = c.fprec(static_cast<double>(ldf32(guest_data::GameClock)) + static_cast<double>(kSlotWavePhases[i]));
    c.fpush(t);
    c.fpush(ldf64(guest_data::DriveWavePeriod));
    c.icall(site(1), guest_addr::Crt_fmod);
    double r = c.fpop();
    float m =
        static_cast<float>(c.fprec_sub(r, static_cast<double>(ldf32(guest_data::FloatTwoPi))));
    float k = ldf32(guest_data::FloatPi);
    float zero = ldf32(guest_data::FloatZero);
    float x = m;
    if (m < k) {
      if (m < zero) x = 0.0f;
    } else {
      if (m >= zero) {
        x = std::bit_cast<float>(SlotWaves::kHalfTurnBits);
      } else {
        x = static_cast<float>(c.fprec(static_cast<double>(m) + static_cast<double>(k)));
      }
    }
    c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, i, 0u);
    uint32_t data = c.g_eax;
    if (data == 0) continue;
    c.vcall(site(3), data, SlotWaves::kSlotTypeDescriptor);
    if (!class_chain_contains(c.g_eax, guest_data::TypeDescriptor32EEEC)) continue;
    float angle = static_cast<float>(c.fprec(static_cast<double>(x) + static_cast<double>(ldf32(guest_data::FloatHalfPi))));
    c.icall_this(site(4), guest_addr::GameObject_PlaceAtSwingOffset, data, angle, SlotWaves::kAmplitude,
                 SlotWaves::kBase);
  }
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (slot), pops 4: the slot's loaded data, or for -1 the first loaded among slots 1..7.
GUEST_FUNCTION(0x52730, GetSlotResourceData) {
  uint32_t self = c.g_ecx;
  int32_t slot = static_cast<int32_t>(c.arg(0));
  if (slot == -1) {
    c.g_eax = 0;
    for (uint32_t s = 1; s < SlotWaves::kSlots; ++s) {
      c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, s, 0u);
      if (c.g_eax != 0) break;
    }
  } else {
    c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceData, self, static_cast<uint32_t>(slot), 0u);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x52770, ReleaseOwnedObject1164) {
  uint32_t self = c.g_ecx;
  uint32_t owned = ld32(self + OwnedObject1164::kOwned);
  if (owned != 0) {
    c.vcall(site(1), owned, OwnedObject1164::kSlotDelete, 1u);
    st32(self + OwnedObject1164::kOwned, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}
