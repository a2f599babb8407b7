// Two camera setters that place the position or the look-at target together with its
// previous-value copy, so the camera starts without a blend.
#include <initializer_list>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/game_character_c.h"

namespace {
// The four argument words, bit for bit, into the four words at each target in turn.
void camera_vectors_store_args(GuestContext& c, std::initializer_list<uint32_t> targets) {
  for (uint32_t at : targets) {
    st32(at + Vec4::kX, c.arg(0));
    st32(at + Vec4::kY, c.arg(1));
    st32(at + Vec4::kZ, c.arg(2));
    st32(at + Vec4::kW, c.arg(3));
  }
}
}  // namespace

GUEST_FUNCTION(0x10F260, View_SetVector660FromArgs) {
  uint32_t self = c.g_ecx;
  camera_vectors_store_args(c, {self + CharacterCCamera::kTarget, self + CharacterCCamera::kPreviousTarget});
  c.ret(16);
}

GUEST_FUNCTION(0x10F2C0, View_SetVectorsFromArgs) {
  uint32_t self = c.g_ecx;
  camera_vectors_store_args(c, {self + CharacterCCamera::kPosition, self + CharacterCCamera::kPreviousPosition,
                                self + CharacterCCamera::kVector596});
  c.ret(16);
}
