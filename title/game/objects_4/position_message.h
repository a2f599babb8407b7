// The position message a game object sends the active character: message 0x20 through the
// character's virtual slot 121 with the object's scene position and its own slot 32's word.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "runtime/core/guest_string_ops.h"
#include "runtime/core/guest_vec.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/game_character_base.h"

// The local message record: the position at +24; the other bytes are sent as zeros.
namespace PositionMessage {
inline constexpr uint32_t kPosition = 24;  // Vec4
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kMessage = 0x20;
inline constexpr uint32_t kSlotCharacterMessage = 121;
inline constexpr uint32_t kSlotSenderWord = 32;
}  // namespace PositionMessage

// Sends the position message with `flag`; `ret_word` and `ret_send` are the two call sites.
inline void send_position_to_character(GuestContext& c, uint32_t ret_word, uint32_t ret_send, uint32_t self,
                                       uint32_t flag) {
  GuestLocal record(c, PositionMessage::kSize);
  guest_fill32(record.addr(), 0, PositionMessage::kSize / 4);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestVec4{record + PositionMessage::kPosition}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  c.vcall(ret_word, self, PositionMessage::kSlotSenderWord);
  uint32_t word = c.g_eax;
  c.vcall(ret_send, ld32(guest_data::ActiveCharacter), PositionMessage::kSlotCharacterMessage,
          PositionMessage::kMessage, flag, 1u, record.addr(), word, 0u);
}
