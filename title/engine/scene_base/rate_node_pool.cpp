// The rate-node pool and the creation of rate nodes by the class of a typed ID in pool memory,
// with their release.
#include "title/engine/scene_base/rate_node_pool.h"

#include "runtime/core/guest.h"
#include "title/engine/scene_base/rate_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

uint32_t pool_entry(uint32_t pool, uint32_t i) {
  return ld32(pool + RateNodePool::kTable) + RateNodePool::kEntrySize * i;
}

// The free-index stack of a chunk.
uint32_t pool_stack(uint32_t chunk, uint32_t n) { return chunk + n * RateNodePool::kSlotSize; }

}  // namespace

// (slot); pops 4: the slot back on its chunk's free stack; a chunk that becomes wholly free is
// released and the later entries move down.
GUEST_FUNCTION(0x1E7C50, RateNodePool_Free) {
  uint32_t pool = c.g_ecx;
  uint32_t slot = c.arg(0);
  const uint32_t n = ld32(pool + RateNodePool::kSlotsPerChunk);
  const uint32_t count = ld32(pool + RateNodePool::kCount);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t entry = pool_entry(pool, i);
    uint32_t chunk = ld32(entry + RateNodePool::kEntryChunk);
    if (!(chunk <= slot && slot < chunk + n * RateNodePool::kSlotSize)) continue;
    uint32_t index = (slot - chunk) / RateNodePool::kSlotSize;
    uint32_t free_count = ld32(entry + RateNodePool::kEntryFree);
    st16(pool_stack(chunk, n) + 2 * free_count, static_cast<uint16_t>(index));
    free_count += 1;
    st32(entry + RateNodePool::kEntryFree, free_count);
    if (free_count == n) {
      c.icall_cdecl(site(1), guest_addr::MemFree, chunk);
      if (i + 1 < count) {
        guest_copy(entry, entry + RateNodePool::kEntrySize, (count - i - 1) * RateNodePool::kEntrySize);
      }
      st32(pool + RateNodePool::kCount, count - 1);
    }
    c.ret(4);
    return;
  }
  title_precondition_stop("RateNodePool_Free: a slot that no chunk of the pool owns", site.entry);
}

// EAX = a free slot: from the last chunk that has one, else from a new chunk (its last slot).
GUEST_FUNCTION(0x1E7D60, RateNodePool_Alloc) {
  uint32_t pool = c.g_ecx;
  const uint32_t n = ld32(pool + RateNodePool::kSlotsPerChunk);
  const uint32_t count = ld32(pool + RateNodePool::kCount);
  for (uint32_t i = count; i-- > 0;) {
    uint32_t entry = pool_entry(pool, i);
    uint32_t free_count = ld32(entry + RateNodePool::kEntryFree);
    if (free_count == 0) continue;
    free_count -= 1;
    st32(entry + RateNodePool::kEntryFree, free_count);
    uint32_t chunk = ld32(entry + RateNodePool::kEntryChunk);
    c.g_eax = chunk + RateNodePool::kSlotSize * ld16(pool_stack(chunk, n) + 2 * free_count);
    c.ret(0);
    return;
  }
  int32_t capacity = lds32(pool + RateNodePool::kCapacity);
  if (capacity < static_cast<int32_t>(count + 1)) {
    int32_t step = lds32(pool + RateNodePool::kStep);
    int32_t grown = capacity;
    do {
      grown += step;
    } while (grown < static_cast<int32_t>(count + 1));
    c.icall_cdecl(site(1), guest_addr::MemRealloc, ld32(pool + RateNodePool::kTable),
                  static_cast<uint32_t>(grown) * RateNodePool::kEntrySize);
    // The title stores the new table without a test; a failed reallocation would leave a null
    // table that the next stores write through. The pool keeps its table and hands out nothing.
    if (c.g_eax == 0) {
      c.ret(0);
      return;
    }
    st32(pool + RateNodePool::kTable, c.g_eax);
    st32(pool + RateNodePool::kCapacity, static_cast<uint32_t>(grown));
  }
  uint32_t entry = pool_entry(pool, count);
  c.icall_cdecl(site(2), guest_addr::MemAlloc, n * RateNodePool::kChunkBytesPerSlot, 0u);
  uint32_t chunk = c.g_eax;
  // Likewise a failed chunk allocation: the title would write the free stack from near guest
  // address 0 and hand out slots there. No chunk is added and the result is 0.
  if (chunk == 0) {
    c.ret(0);
    return;
  }
  st32(pool + RateNodePool::kCount, count + 1);
  st32(entry + RateNodePool::kEntryChunk, chunk);
  for (uint32_t k = 0; k + 1 < n; ++k) st16(pool_stack(chunk, n) + 2 * k, static_cast<uint16_t>(k));
  st32(entry + RateNodePool::kEntryFree, n - 1);
  c.g_eax = chunk + (n - 1) * RateNodePool::kSlotSize;
  c.ret(0);
}

// cdecl (object): a pooled object is destroyed in place and its slot returned; any other is
// deleted.
GUEST_FUNCTION(0x1E7D20, RateNode_Release) {
  uint32_t object = c.arg(0);
  if (ld8(object + RateNode::kPooled) != 0) {
    st8(object + RateNode::kPooled, 0);
    c.vcall(site(1), object, 0, 0u);
    c.call_this(site(2), RateNodePool_Free, guest_data::RateNodePool, object);
  } else {
    c.vcall(site(3), object, 0, 1u);
  }
  c.ret(0);
}

// cdecl (typedId, memory); EAX = the object: the class of the ID's class field constructed in
// memory (a pool slot when 0) and marked pooled.
GUEST_FUNCTION(0x1E81C0, RateNode_CreateForId) {
  uint32_t id = c.arg(0);
  uint32_t memory = c.arg(1);
  if (memory == 0) {
    c.call_this(site(1), RateNodePool_Alloc, guest_data::RateNodePool);
    memory = c.g_eax;
  }
  uint32_t k = ((id >> 24) & 0x7F) - 2;
  uint32_t target = RateNodeCreateCase::kBare;
  if (k < RateNodeCreateCase::kClasses) {
    uint32_t b = ld8(guest_data::RateNode_CreateForId_CaseIndex + k);
    target = ld32(guest_data::RateNode_CreateForId_JumpTable + 4 * b);
  }
  uint32_t ctor = 0;
  switch (target) {
    case RateNodeCreateCase::kModelItem: ctor = guest_addr::ModelItem_Construct; break;
    case RateNodeCreateCase::kAnimatedModel: ctor = guest_addr::AnimatedModel_ctor; break;
    case RateNodeCreateCase::kMeshItem: ctor = guest_addr::MeshItem_ctor; break;
    case RateNodeCreateCase::kEffectHost: ctor = guest_addr::EffectHostNode_ctor; break;
    case RateNodeCreateCase::kSoundNode: ctor = guest_addr::SoundNode_Construct; break;
    case RateNodeCreateCase::kLightNode: ctor = guest_addr::LightNode_ctor; break;
    case RateNodeCreateCase::kBare: break;
    default:
      // Any other table word: the routine continues there (cdecl: nothing to drop but the
      // return address when nothing answers).
      c.ijump(target);
      return;
  }
  if (ctor == 0 && id != 0xFFFFFFFFu) {
    title_precondition_stop("RateNode_CreateForId: the bare rate node for an ID other than -1",
                            site.entry);
  }
  // Without memory (the pool could not get a chunk) nothing is constructed or marked.
  if (memory == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  if (ctor != 0) {
    c.icall_this(site(2), ctor, memory);
  } else {
    c.icall_this(site(3), guest_addr::SceneNode_ctor, memory);
    st32(memory + RateNode::kRate, ld32(guest_data::FloatOne));
    st32(memory, guest_data::RateNode_vtable);
    stf32(memory + RateNode::kTicks, 0.0f);
    st8(memory + RateNode::kPooled, 0);
  }
  st8(memory + RateNode::kPooled, 1);
  c.g_eax = memory;
  c.ret(0);
}
