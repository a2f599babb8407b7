// The vector from a character's reference point to its current position, which the characters'
// movement code asks for everywhere.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/game_objects_3.h"

// thiscall (out), pops 4; EAX = out. All four differences are formed before out is written, so
// out may be one of the vectors read.
GUEST_FUNCTION(0x527A0, Character_GetOffsetPosition) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  GuestVec4 pos{ld32(self + CharacterOffset::kSceneObject) + CharacterOffset::kScenePosition};
  GuestVec4 ref{self + CharacterOffset::kReferencePoint};
  float d[4];
  for (int i = 0; i < 4; ++i) {
    d[i] = static_cast<float>(c.fprec(static_cast<double>(pos.get(i)) - static_cast<double>(ref.get(i))));
  }
  GuestVec4 o{out};
  for (int i = 0; i < 4; ++i) o.set(i, d[i]);
  c.g_eax = out;
  c.ret(4);
}
