// Sound items: the chunked pool, the start functions (plain, at a position, with explicit
// distances, and onto an owner list), the recent starts, the activity tests and the loops that
// set values on, stop and free the items of a list.
#include "title/engine/sound/queue/sound_items.h"

#include <cstdio>

#include "runtime/core/guest.h"
#include "title/engine/lists/lists.h"
#include "title/engine/sound/queue/sound_command_build.h"
#include "title/engine/sound/queue/sound_commands.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/engine/sound/queue/sound_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

uint32_t sound_pool_entry(uint32_t pool, uint32_t i) {
  return ld32(pool + SoundItemPool::kChunks) + i * SoundItemPool::kEntrySize;
}

// The free-index stack of a chunk: after its N items.
uint32_t sound_pool_stack(uint32_t base, uint32_t n) { return base + n * SoundItem::kSize; }

// A fresh item on the queue's active list with its start fields cleared, or 0 when the pool could
// not grow. Uses the caller's call sites first, first + 1.
uint32_t sound_item_take(GuestContext& c, GuestSite site, int first, uint32_t queue) {
  c.call_this(site(first), SoundQueue_AllocItem, queue + SoundQueue::kItemPool);
  uint32_t item = c.g_eax;
  if (item == 0) return 0;
  st32(item + ListNode::kPrevious, 0);
  st32(item + ListNode::kNext, 0);
  st32(item + SoundItem::kOwnerList, 0);
  st32(item + SoundItem::kActiveNode + ListNode::kPrevious, 0);
  st32(item + SoundItem::kActiveNode + ListNode::kNext, 0);
  st32(item + SoundItem::kActiveOwner, item + SoundItem::kActiveNode);
  c.icall_this(site(first + 1), guest_addr::List_PushFrontItem, queue + SoundQueue::kActiveList,
               item + SoundItem::kActiveNode, item);
  st32(item + SoundItem::kInstance, 0);
  st32(item + SoundItem::kSoundId, 0);
  st16(item + SoundItem::kLifetime, 0);
  st8(item + SoundItem::kStarted, 0);
  st8(item + SoundItem::kTracked, 0);
  st8(item + SoundItem::kCleared, 0);
  st8(item + SoundItem::kAge, 0);
  // The stop-on-release byte is the bank entry's for the positional starts; an item started
  // without a position (whose memory may hold an earlier item's byte) does not stop on release.
  st8(item + SoundItem::kStopOnRelease, 0);
  return item;
}

// A fresh item for a positional start: its bank entry (in `entry`), its ID and its stop-on-release
// byte from the entry. Call sites 1 to 3.
uint32_t sound_item_take_positional(GuestContext& c, GuestSite site, uint32_t queue, uint32_t id,
                                    uint32_t& entry) {
  uint32_t item = sound_item_take(c, site, 1, queue);
  if (item == 0) return 0;
  c.icall_std(site(3), guest_addr::SoundQueue_FindBankEntry, id);
  entry = c.g_eax;
  st32(item + SoundItem::kSoundId, id);
  st8(item + SoundItem::kStopOnRelease, ld8(entry + SoundBankEntry::kStopOnRelease));
  return item;
}

// SoundQueue_PostStart of a start without a position: the title's zero vector, defaults.
void sound_post_plain_start(GuestContext& c, uint32_t ret, uint32_t queue, uint32_t item,
                            uint32_t id) {
  const uint32_t v = guest_data::SoundZeroVector;
  c.icall_this(ret, guest_addr::SoundQueue_PostStart, queue, id & kSoundId24Mask, v, v,
               sound_item_handle(item), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u);
}

// The float distance as the start record carries it: truncated toward zero.
uint32_t sound_distance_word(float d) {
  return static_cast<uint32_t>(sse_cvt_to_int32(static_cast<double>(d), 0, true));
}

// Command 28 or 29 {value, handle, id24} for the item.
void sound_post_set_value(GuestContext& c, uint32_t ret, uint32_t queue, uint32_t type,
                          uint32_t item, uint32_t value) {
  uint32_t r = sound_cmd_begin(queue, type, CmdSetValue::kSize);
  st32(r + CmdSetValue::kValue, value);
  st32(r + CmdSetValue::kHandle, sound_item_handle(item));
  st32(r + CmdSetValue::kId, sound_item_id24(item));
  sound_cmd_append(c, ret, queue);
}

// The items of an owner list, head first; the next link is read after `fn` handled the item.
template <class Fn>
void sound_list_each(uint32_t list, Fn fn) {
  for (uint32_t item = ld32(list + List::kHead); item != 0;) {
    fn(item);
    item = ld32(item + ListNode::kNext);
  }
}

// (value) on an owner list: command 28 or 29 for every item. Pops 4.
void sound_list_set_value_all(GuestContext& c, GuestSite site, uint32_t type) {
  uint32_t value = c.arg(0);
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  sound_list_each(c.g_ecx, [&](uint32_t item) {
    sound_post_set_value(c, site(1), queue, type, item, value);
  });
  c.ret(4);
}

// An item leaves its owner list, with a stop command when forced or when its entry says so, and
// is no longer tracked. Call sites 1 and 2.
void sound_list_release(GuestContext& c, GuestSite site, uint32_t item, bool force) {
  if (force || ld8(item + SoundItem::kStopOnRelease) != 0)
    c.icall_this(site(1), guest_addr::SoundQueue_PostStop, ld32(guest_data::SoundQueueObject), item);
  st8(item + SoundItem::kTracked, 0);
  c.icall_this(site(2), guest_addr::ListNode_Detach, item);
}

// Off its owner list, off the active list, back to the pool.
void sound_item_free(GuestContext& c, GuestSite site, int first, uint32_t queue, uint32_t item) {
  c.icall_this(site(first), guest_addr::ListNode_Detach, item);
  c.icall_this(site(first + 1), guest_addr::List_Remove, queue + SoundQueue::kActiveList,
               item + SoundItem::kActiveNode);
  c.call_this(site(first + 2), SoundItemPool_Free, queue + SoundQueue::kItemPool, item);
}

}  // namespace

// this = the pool. The last chunk with a free item gives its top free index; without one the
// chunk table grows by one chunk of N items, which hands out its items from the highest index
// down. EAX = 0 when the new chunk cannot be allocated (the table keeps its count).
GUEST_FUNCTION(0x1CD370, SoundQueue_AllocItem) {
  uint32_t pool = c.g_ecx;
  uint32_t n = ld32(pool + SoundItemPool::kPerChunk);
  for (int32_t i = lds32(pool + SoundItemPool::kChunkCount) - 1; i >= 0; --i) {
    uint32_t e = sound_pool_entry(pool, static_cast<uint32_t>(i));
    int32_t free = lds32(e + SoundItemPool::kEntryFree);
    if (free <= 0) continue;
    free -= 1;
    st32(e + SoundItemPool::kEntryFree, static_cast<uint32_t>(free));
    uint32_t base = ld32(e + SoundItemPool::kEntryBase);
    uint32_t index = ld16(sound_pool_stack(base, n) + static_cast<uint32_t>(free) * SoundItemPool::kIndexSize);
    c.g_eax = base + index * SoundItem::kSize;
    c.ret(0);
    return;
  }
  uint32_t count = ld32(pool + SoundItemPool::kChunkCount);
  uint32_t capacity = ld32(pool + SoundItemPool::kCapacity);
  if (count + 1 > capacity) {
    uint32_t growth = ld32(pool + SoundItemPool::kGrowth);
    capacity += growth;
    while (capacity < count + 1) capacity += growth;
    c.icall_cdecl(site(1), guest_addr::MemRealloc, ld32(pool + SoundItemPool::kChunks),
                  capacity * SoundItemPool::kEntrySize);
    st32(pool + SoundItemPool::kChunks, c.g_eax);
    st32(pool + SoundItemPool::kCapacity, capacity);
  }
  c.icall_cdecl(site(2), guest_addr::MemAlloc, n * SoundItemPool::kChunkBytesPerItem, 0u);
  uint32_t base = c.g_eax;
  if (base == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  st32(pool + SoundItemPool::kChunkCount, count + 1);
  uint32_t stack = sound_pool_stack(base, n);
  for (uint32_t k = 0; k + 1 < n; ++k) st16(stack + k * SoundItemPool::kIndexSize, static_cast<uint16_t>(k));
  uint32_t e = sound_pool_entry(pool, count);
  st32(e + SoundItemPool::kEntryFree, n - 1);
  st32(e + SoundItemPool::kEntryBase, base);
  c.g_eax = base + (n - 1) * SoundItem::kSize;
  c.ret(0);
}

// this = the pool (item): its index back on its chunk's stack; an emptied chunk is freed and its
// entry removed. An item that no chunk holds, or one already free, is refused with a report
// instead of corrupting the free stacks.
GUEST_FUNCTION(0x1CCB90, SoundItemPool_Free) {
  uint32_t pool = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t n = ld32(pool + SoundItemPool::kPerChunk);
  int32_t count = lds32(pool + SoundItemPool::kChunkCount);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t e = sound_pool_entry(pool, static_cast<uint32_t>(i));
    uint32_t base = ld32(e + SoundItemPool::kEntryBase);
    if (item < base || item >= base + n * SoundItem::kSize) continue;
    uint32_t index = (item - base) / SoundItem::kSize;
    uint32_t stack = sound_pool_stack(base, n);
    int32_t free = lds32(e + SoundItemPool::kEntryFree);
    bool refused = (item - base) % SoundItem::kSize != 0 || free >= static_cast<int32_t>(n);
    for (int32_t k = 0; !refused && k < free; ++k)
      refused = ld16(stack + static_cast<uint32_t>(k) * SoundItemPool::kIndexSize) == index;
    if (refused) break;
    st16(stack + static_cast<uint32_t>(free) * SoundItemPool::kIndexSize, static_cast<uint16_t>(index));
    free += 1;
    st32(e + SoundItemPool::kEntryFree, static_cast<uint32_t>(free));
    if (free == static_cast<int32_t>(n)) {
      c.icall_cdecl(site(1), guest_addr::MemFree, base);
      for (int32_t j = i; j + 1 < count; ++j)
        guest_copy(sound_pool_entry(pool, static_cast<uint32_t>(j)),
                   sound_pool_entry(pool, static_cast<uint32_t>(j + 1)), SoundItemPool::kEntrySize);
      st32(pool + SoundItemPool::kChunkCount, static_cast<uint32_t>(count - 1));
    }
    c.ret(4);
    return;
  }
  std::fprintf(stderr, "[sound] SoundItemPool_Free: 0x%08X is no taken item; ignored\n", item);
  c.ret(4);
}

// (id): a start without a position. EAX = the item.
GUEST_FUNCTION(0x1CD730, SoundQueue_StartItem) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t item = sound_item_take(c, site, 1, self);
  if (item != 0) {
    st32(item + SoundItem::kSoundId, id);
    sound_post_plain_start(c, site(3), self, item, id);
  }
  c.g_eax = item;
  c.ret(4);
}

GUEST_FUNCTION(0x1CD7B0, SoundQueue_Start) {
  c.call_this(site(1), SoundQueue_StartItem, c.g_ecx, c.arg(0));
  c.set_al(c.g_eax != 0 ? 1 : 0);
  c.ret(4);
}

// (id, position, vector, volume, value): a positional start with the bank entry's distances; a
// sound its entry marks non-positional starts as a plain one.
GUEST_FUNCTION(0x1CD890, SoundQueue_StartItemAt) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t e = 0;
  uint32_t item = sound_item_take_positional(c, site, self, id, e);
  if (item != 0) {
    if (ld8(e + SoundBankEntry::kPositional) == 0) {
      sound_post_plain_start(c, site(4), self, item, id);
    } else {
      c.icall_this(site(5), guest_addr::SoundQueue_PostStart, self, id & kSoundId24Mask, c.arg(1),
                   c.arg(2), sound_item_handle(item), c.arg(3),
                   static_cast<uint32_t>(lds16(e + SoundBankEntry::kMinDistance)),
                   static_cast<uint32_t>(lds16(e + SoundBankEntry::kMaxDistance)), c.arg(4));
    }
  }
  c.g_eax = item;
  c.ret(20);
}

GUEST_FUNCTION(0x1CDCB0, SoundQueue_StartAt) {
  c.call_this(site(1), SoundQueue_StartItemAt, c.g_ecx, c.arg(0), c.arg(1), c.arg(2), c.arg(3),
              c.arg(4));
  c.set_al(c.g_eax != 0 ? 1 : 0);
  c.ret(20);
}

// (id, position, vector, f32 minimum, f32 maximum, volume, value): always positional; a maximum
// equal to the title's "from the entry" value takes both distances from the bank entry.
GUEST_FUNCTION(0x1CD7D0, SoundQueue_StartItemEx) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  float minimum = c.arg_f32(3);
  float maximum = c.arg_f32(4);
  uint32_t e = 0;
  uint32_t item = sound_item_take_positional(c, site, self, id, e);
  if (item != 0) {
    if (maximum == ldf32(guest_data::FloatZero)) {
      minimum = static_cast<float>(lds16(e + SoundBankEntry::kMinDistance));
      maximum = static_cast<float>(lds16(e + SoundBankEntry::kMaxDistance));
    }
    c.icall_this(site(4), guest_addr::SoundQueue_PostStart, self, id & kSoundId24Mask, c.arg(1),
                 c.arg(2), sound_item_handle(item), c.arg(5), sound_distance_word(minimum),
                 sound_distance_word(maximum), c.arg(6));
  }
  c.g_eax = item;
  c.ret(28);
}

GUEST_FUNCTION(0x1CD950, SoundQueue_StartEx) {
  c.call_this(site(1), SoundQueue_StartItemEx, c.g_ecx, c.arg(0), c.arg(1), c.arg(2), c.arg(3),
              c.arg(4), c.arg(5), c.arg(6));
  c.set_al(c.g_eax != 0 ? 1 : 0);
  c.ret(28);
}

// this = an owner list (id): a plain start on the sound queue, the item pushed on this list.
GUEST_FUNCTION(0x1CDBD0, SoundList_Start) {
  uint32_t list = c.g_ecx;
  c.call_this(site(1), SoundQueue_StartItem, ld32(guest_data::SoundQueueObject), c.arg(0));
  uint32_t item = c.g_eax;
  if (item != 0) c.icall_this(site(2), guest_addr::List_PushFrontOwned, list, item);
  c.g_eax = item;
  c.ret(4);
}

GUEST_FUNCTION(0x1CDC50, SoundQueue_StartOnList) {
  uint32_t list = c.g_ecx;
  c.call_this(site(1), SoundQueue_StartItemAt, ld32(guest_data::SoundQueueObject), c.arg(0),
              c.arg(1), c.arg(2), c.arg(3), c.arg(4));
  uint32_t item = c.g_eax;
  if (item != 0) c.icall_this(site(2), guest_addr::List_PushFrontOwned, list, item);
  c.g_eax = item;
  c.ret(20);
}

GUEST_FUNCTION(0x1CDC00, SoundQueue_StartOnList2) {
  uint32_t list = c.g_ecx;
  c.call_this(site(1), SoundQueue_StartItemEx, ld32(guest_data::SoundQueueObject), c.arg(0),
              c.arg(1), c.arg(2), c.arg(3), c.arg(4), c.arg(5), c.arg(6));
  uint32_t item = c.g_eax;
  if (item != 0) c.icall_this(site(2), guest_addr::List_PushFrontOwned, list, item);
  c.g_eax = item;
  c.ret(28);
}

// (id24, handle): the first free slot counts the start as playing for five hand-over attempts.
GUEST_FUNCTION(0x1CBE50, SoundQueue_NoteRecentStart) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t handle = c.arg(1);
  if (!(handle == 0 && id == 0xFFFFFFFFu)) {
    for (uint32_t i = 0; i < SoundQueue::kRecentStartSlots; ++i) {
      uint32_t s = self + SoundQueue::kRecentStarts + i * SoundRecentStart::kSize;
      if (ld32(s + SoundRecentStart::kCounter) != 0) continue;
      st32(s + SoundRecentStart::kId, id);
      st32(s + SoundRecentStart::kHandle, handle);
      st32(s + SoundRecentStart::kCounter, SoundRecentStart::kAttempts);
      break;
    }
  }
  c.ret(8);
}

GUEST_FUNCTION(0x1CBEB0, SoundQueue_AgeRecentStarts) {
  for (uint32_t i = 0; i < SoundQueue::kRecentStartSlots; ++i) {
    uint32_t counter = c.g_ecx + SoundQueue::kRecentStarts + i * SoundRecentStart::kSize +
                       SoundRecentStart::kCounter;
    if (lds32(counter) > 0) st32(counter, ld32(counter) - 1);
  }
  c.ret(0);
}

// (item): AL = a recent start or the engine's playing list names the item's {id24, handle}.
GUEST_FUNCTION(0x1CBAE0, SoundQueue_IsItemActive) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t id = sound_item_id24(item);
  uint32_t handle = sound_item_handle(item);
  bool active = false;
  for (uint32_t i = 0; !active && i < SoundQueue::kRecentStartSlots; ++i) {
    uint32_t s = self + SoundQueue::kRecentStarts + i * SoundRecentStart::kSize;
    active = lds32(s + SoundRecentStart::kCounter) > 0 &&
             ld32(s + SoundRecentStart::kHandle) == handle && ld32(s + SoundRecentStart::kId) == id;
  }
  uint32_t status = ld32(self + SoundQueue::kStatus);
  int32_t count = lds32(status + SoundEngineStatus::kPlayingCount);
  for (int32_t i = 0; !active && i < count; ++i) {
    uint32_t p = status + SoundEngineStatus::kPlaying +
                 static_cast<uint32_t>(i) * SoundEngineStatus::kPlayingStride;
    active = ld32(p + SoundEngineStatus::kPlayingId) == id &&
             ld32(p + SoundEngineStatus::kPlayingHandle) == handle;
  }
  c.set_al(active ? 1 : 0);
  c.ret(4);
}

// this = an owner list (id): AL = an item of the list with this full ID is active.
GUEST_FUNCTION(0x1CC070, SoundList_IsIdActive) {
  uint32_t id = c.arg(0);
  bool active = false;
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  for (uint32_t item = ld32(c.g_ecx + List::kHead); item != 0 && !active;
       item = ld32(item + ListNode::kNext)) {
    if (ld32(item + SoundItem::kSoundId) != id) continue;
    c.call_this(site(1), SoundQueue_IsItemActive, queue, item);
    active = c.al() != 0;
  }
  c.set_al(active ? 1 : 0);
  c.ret(4);
}

GUEST_FUNCTION(0x1CC0B0, SoundList_IsAnyActive) {
  bool active = false;
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  for (uint32_t item = ld32(c.g_ecx + List::kHead); item != 0 && !active;
       item = ld32(item + ListNode::kNext)) {
    c.call_this(site(1), SoundQueue_IsItemActive, queue, item);
    active = c.al() != 0;
  }
  c.set_al(active ? 1 : 0);
  c.ret(0);
}

// this = an owner list (id, value): command 28 for each item with this full ID.
GUEST_FUNCTION(0x1CBF70, SoundList_SetValueById) {
  uint32_t id = c.arg(0);
  uint32_t value = c.arg(1);
  uint32_t queue = ld32(guest_data::SoundQueueObject);
  sound_list_each(c.g_ecx, [&](uint32_t item) {
    if (ld32(item + SoundItem::kSoundId) == id)
      sound_post_set_value(c, site(1), queue, SoundCommand::kSetValue, item, value);
  });
  c.ret(8);
}

GUEST_FUNCTION(0x1CBFD0, SoundList_SetValueAll) {
  sound_list_set_value_all(c, site, SoundCommand::kSetValue);
}

GUEST_FUNCTION(0x1CC020, SoundList_SetValueAll2) {
  sound_list_set_value_all(c, site, SoundCommand::kSetValue2);
}

// this = an owner list (force byte): every item leaves the list, with a stop command when forced
// or when its entry says so; the update frees it once the engine no longer reports it.
GUEST_FUNCTION(0x1CCC60, SoundList_Stop) {
  uint32_t list = c.g_ecx;
  bool force = static_cast<uint8_t>(c.arg(0)) != 0;
  for (uint32_t item = ld32(list + List::kHead); item != 0; item = ld32(list + List::kHead)) {
    sound_list_release(c, site, item, force);
  }
  c.ret(4);
}

// this = an owner list (id, force byte): the same for the items with this full ID.
GUEST_FUNCTION(0x1CCCD0, SoundList_StopById) {
  uint32_t list = c.g_ecx;
  uint32_t id = c.arg(0);
  bool force = static_cast<uint8_t>(c.arg(1)) != 0;
  for (uint32_t item = ld32(list + List::kHead); item != 0;) {
    uint32_t next = ld32(item + ListNode::kNext);
    if (ld32(item + SoundItem::kSoundId) == id) sound_list_release(c, site, item, force);
    item = next;
  }
  c.ret(8);
}

// (post byte): frees every active item, with a stop command each when post is set.
GUEST_FUNCTION(0x1CCD40, SoundQueue_FreeAllItems) {
  uint32_t self = c.g_ecx;
  bool post = static_cast<uint8_t>(c.arg(0)) != 0;
  for (uint32_t node = ld32(self + SoundQueue::kActiveList + List::kHead); node != 0;
       node = ld32(self + SoundQueue::kActiveList + List::kHead)) {
    uint32_t item = ld32(node + ListNode::kOwner);
    if (post) c.icall_this(site(1), guest_addr::SoundQueue_PostStop, self, item);
    sound_item_free(c, site, 2, self, item);
  }
  c.ret(4);
}

// (word, post byte): frees the active items whose instance word equals word, tail first.
GUEST_FUNCTION(0x1CCDB0, SoundQueue_StopByInstanceWord) {
  uint32_t self = c.g_ecx;
  uint32_t word = c.arg(0);
  bool post = static_cast<uint8_t>(c.arg(1)) != 0;
  for (uint32_t node = ld32(self + SoundQueue::kActiveList + List::kTail); node != 0;) {
    uint32_t previous = ld32(node + ListNode::kPrevious);
    uint32_t item = ld32(node + ListNode::kOwner);
    if (ld32(item + SoundItem::kInstance) == word) {
      if (post) c.icall_this(site(1), guest_addr::SoundQueue_PostStop, self, item);
      sound_item_free(c, site, 2, self, item);
    }
    node = previous;
  }
  c.ret(8);
}

// this = an owner list (id, position, vector, f32 minimum, f32 maximum): a tracked item on this
// list, left to its step to start it when it can be heard. EAX = the item.
GUEST_FUNCTION(0x1CDB40, SoundList_StartTracked) {
  uint32_t list = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t position = c.arg(1);
  uint32_t vector = c.arg(2);
  uint32_t minimum = c.arg(3);
  uint32_t maximum = c.arg(4);
  uint32_t item = sound_item_take(c, site, 1, ld32(guest_data::SoundQueueObject));
  if (item != 0) {
    st32(item + SoundItem::kMinDistance, minimum);
    st32(item + SoundItem::kSoundId, id);
    st32(item + SoundItem::kMaxDistance, maximum);
    st8(item + SoundItem::kTracked, 1);
    c.icall_this(site(3), guest_addr::List_PushFrontOwned, list, item);
    c.icall_this(site(4), guest_addr::SoundItem_UpdateTracked, item, position, vector);
  }
  c.g_eax = item;
  c.ret(20);
}
