// The four homing slots of mode 12: their set-up and the test that their objects are gone.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

uint32_t homing_slot(uint32_t self, uint32_t i) {
  return self + ThirteenModeObject::kHomingSlots + i * HomingSlot::kSize;
}

}  // namespace

// Slot i starts with the pair (Z, Ka) turned by i Kb about y, a rise of Ka (r + 1) and a start
// delay growing by Kc per slot.
GUEST_FUNCTION(0x09C470, ThirteenModeObject_InitHomingSlots) {
  uint32_t self = c.g_ecx;
  double ka = ldf32(guest_data::FloatTenth);
  double z = ldf32(guest_data::FloatZero);
  for (uint32_t i = 0; i < HomingSlot::kCount; ++i) {
    uint32_t s = homing_slot(self, i);
    st32(s + HomingSlot::kActive, 0);
    st32(s + HomingSlot::kObjectId, 0);
    c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double r = c.fpop();
    GuestVec4 v{s + HomingSlot::kVelocity};
    v.set(3, 0.0f);
    double theta = c.fprec_mul(static_cast<double>(i), ldf32(guest_data::FloatHalfPi));
    c.fpush(theta);
    x87_op_fsincos(c);
    double cos_t = c.fpop();
    double sin_t = static_cast<float>(c.fpop());
    v.set(0, static_cast<float>(c.fprec(c.fprec(ka * sin_t) + c.fprec_mul(z, cos_t))));
    v.set(2, static_cast<float>(c.fprec(c.fprec_mul(ka, cos_t) - c.fprec(z * sin_t))));
    v.set(1, static_cast<float>(c.fprec(c.fprec_mul(r, ka) + ka)));
    st32(s + HomingSlot::kActive, 1);
    stf32(s + HomingSlot::kTimer,
          static_cast<float>(
              c.fprec(c.fprec_mul(static_cast<double>(i), ldf32(guest_data::Float_307ECC)) +
                      ldf32(guest_data::FloatFive))));
  }
  c.ret(0);
}

// AL: 1 when none of the four slots' objects is registered (a slot without one counts as gone).
GUEST_FUNCTION(0x09C530, ThirteenModeObject_HomingObjectsGone) {
  uint32_t self = c.g_ecx;
  bool gone = true;
  for (uint32_t k = 0; k < HomingSlot::kCount; ++k) {
    c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                 ld32(homing_slot(self, k) + HomingSlot::kObjectId), 0u);
    if (c.g_eax != 0) gone = false;
  }
  c.set_al(gone ? 1 : 0);
  c.ret(0);
}
