// Small call helpers that character F's routines share: the state change, the typed-object spawn
// at a position and the first attachment of a scene object.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"

// Character_SetBehaviourState(state, flags, param) at the return address `ret`.
inline void character_f_set_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state, uint32_t flags,
                                  uint32_t param) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, flags, param);
}

// CreateTypedObject(type, id, the four words at `position`, a zero orientation, 0, 1.0), or with
// the four words at `orientation` when it is given; EAX = the object or 0.
inline uint32_t character_f_spawn(GuestContext& c, uint32_t ret, uint32_t type, uint32_t id, uint32_t position,
                                  uint32_t orientation = 0) {
  uint32_t o0 = 0, o1 = 0, o2 = 0, o3 = 0;
  if (orientation != 0) {
    o0 = ld32(orientation);
    o1 = ld32(orientation + Vec4::kY);
    o2 = ld32(orientation + Vec4::kZ);
    o3 = ld32(orientation + Vec4::kW);
  }
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, type, id, ld32(position), ld32(position + Vec4::kY),
                ld32(position + Vec4::kZ), ld32(position + Vec4::kW), o0, o1, o2, o3, 0u, 1.0f);
  return c.g_eax;
}

// The item of a scene object's first attachment, or 0.
inline uint32_t character_f_first_attachment(uint32_t scene) {
  uint32_t head = ld32(scene + CharacterFScene::kAttachHead);
  return head != 0 ? head - CharacterFScene::kAttachNode : 0;
}

// The steering of the air and standing states: CharacterF_SteerWithStick(0.1, 2 pi / 100,
// 2 pi / 30), then Character_SetWord1720(0.1, 0).
inline void character_f_steer(GuestContext& c, uint32_t ret_steer, uint32_t ret_word, uint32_t self) {
  c.icall_this(ret_steer, guest_addr::CharacterF_SteerWithStick, self, CharacterFSteer::kSmoothTime,
               CharacterFSteer::kMovingRate, CharacterFSteer::kStandingRate);
  c.icall_this(ret_word, guest_addr::Character_SetWord1720, self, 0.1f, 0u);
}
