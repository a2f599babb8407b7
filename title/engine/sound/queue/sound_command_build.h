// Building a command record in the queue's scratch area and appending it: shared by the
// builders of the queue's files.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/queue/sound_items.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/symbols/engine_sound.h"

// The scratch record with its header written.
inline uint32_t sound_cmd_begin(uint32_t queue, uint32_t type, uint32_t size) {
  uint32_t r = queue + SoundQueue::kScratch;
  st32(r + SoundCommand::kType, type);
  st32(r + SoundCommand::kBytes, size);
  return r;
}

// SoundQueue_Append of the scratch record, returning to `ret`.
inline void sound_cmd_append(GuestContext& c, uint32_t ret, uint32_t queue) {
  c.icall_this(ret, guest_addr::SoundQueue_Append, queue, queue + SoundQueue::kScratch);
}

// The three words of an engine vector (the fourth is never sent).
inline void sound_cmd_vec3(uint32_t dst, uint32_t src) {
  guest_copy(dst, src, kSoundVec3Bytes);
}

// The handle and the ID an item's commands carry.
inline uint32_t sound_item_handle(uint32_t item) { return item + SoundItem::kInstance; }
inline uint32_t sound_item_id24(uint32_t item) {
  return ld32(item + SoundItem::kSoundId) & kSoundId24Mask;
}
