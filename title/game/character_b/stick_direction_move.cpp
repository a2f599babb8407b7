// Character B's stick-direction move: the stick two samples back becomes one of eight directions,
// whose move vector and animation the title's table selects.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

// The direction bits of one axis: 1 below the low bound, 2 above the high bound.
uint32_t stick_axis_bits(double v, double low, double high) {
  if (v < low) return 1;
  if (v > high) return 2;
  return 0;
}

}  // namespace

// thiscall (flag), 4 bytes released; AL = whether a direction was found; ECX kept.
GUEST_FUNCTION(0x107500, CharacterB_SelectStickDirectionMove) {
  uint32_t self = c.g_ecx;
  uint32_t flag = c.arg(0);
  c.icall_this(site(1), guest_addr::Character_GetInputSample, self, 2u);
  uint32_t sample = c.g_eax;
  double x = ldf32(sample + CharacterBStickMove::kSampleX);
  double y = ldf32(sample + CharacterBStickMove::kSampleY);
  double diag = ldf32(guest_data::FloatQuarter);
  uint32_t mask;
  if (std::fabs(x) > diag && std::fabs(y) > diag) {
    double split = ldf32(guest_data::Float_31C0D4);
    mask = (x < split ? 1u : 2u) | (y < split ? 4u : 8u);
  } else {
    double low = ldf32(guest_data::Float_31C9CC);
    double high = ldf32(guest_data::Float_2F7758);
    mask = stick_axis_bits(x, low, high) | (stick_axis_bits(y, low, high) << 2);
  }
  if (mask != 0) st32(self + CharacterBStickMove::kWord1784, 0);
  if (mask - 1 < CharacterBStickMove::kMasks) {
    uint32_t target = ld32(guest_data::CharacterB_SelectStickDirectionMove_JumpTable + 4 * (mask - 1));
    const CharacterBStickMove::Move* move = nullptr;
    for (const CharacterBStickMove::Move& m : CharacterBStickMove::kMoves) {
      if (target == guest_addr::CharacterB_SelectStickDirectionMove + m.offset) move = &m;
    }
    if (move != nullptr) {
      GuestVec4 v{self + CharacterBStickMove::kMoveVector};
      v.set(0, move->x);
      v.set(1, move->y);
      v.set(2, -1.0f);
      v.set(3, 0.0f);
      uint32_t alternate = ld32(self + CharacterBStickMove::kAlternate);
      uint32_t anim = move->anim_set;
      if (move->follow == CharacterBStickMove::Follow::kFlip0 && (alternate & 1u) == 0) anim = move->anim_clear;
      if (move->follow == CharacterBStickMove::Follow::kFlip1 && (alternate & 2u) == 0) anim = move->anim_clear;
      c.icall_this(site(2), guest_addr::Character_RestartAnimation, self, anim);
      if (move->follow == CharacterBStickMove::Follow::kFlip0) {
        st32(self + CharacterBStickMove::kAlternate, ld32(self + CharacterBStickMove::kAlternate) ^ 1u);
      } else if (move->follow == CharacterBStickMove::Follow::kFlip1) {
        st32(self + CharacterBStickMove::kAlternate, ld32(self + CharacterBStickMove::kAlternate) ^ 2u);
      } else if (move->follow == CharacterBStickMove::Follow::kHandOver) {
        stf32(self + CharacterBStickMove::kHandOver, 0.5f);
        c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self, self + CharacterBStickMove::kHandOver,
                     0u);
      }
    } else if (target != guest_addr::CharacterB_SelectStickDirectionMove + CharacterBStickMove::kEndOffset) {
      // A case the routine does not hold: the runtime's indirect path, arguments released.
      c.ijump(target, 4);
      return;
    }
  }
  if (mask == 0 && flag == 0) {
    c.icall_this(site(4), guest_addr::Character_RestartAnimation, self, CharacterBStickMove::kIdleAnimation);
    st32(self + CharacterBStickMove::kWord1896, 10);
  }
  c.set_al(mask != 0 ? 1 : 0);
  c.g_ecx = self;  // ECX comes back as the caller set it
  c.ret(4);
}
