// The pair record that senders build as a notification's parameter: create, construct, grow,
// append, set and destroy.
#include "title/game/listeners/pair_array.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_listeners.h"

namespace {

// Whether element index lies in the block the inner array holds. A block the heap could not
// supply leaves the array empty (see PairArray_SetSize): nothing is written then.
bool pair_array_has_element(uint32_t record, int32_t index) {
  uint32_t inner = record + PairArray::kInner;
  return ld32(inner + PairArrayInner::kData) != 0 && index >= 0 &&
         index < lds32(inner + PairArrayInner::kAllocated);
}

void pair_array_store(uint32_t record, int32_t index, uint32_t key, uint32_t value) {
  if (!pair_array_has_element(record, index)) return;
  uint32_t element = ld32(record + PairArray::kInner + PairArrayInner::kData) +
                     static_cast<uint32_t>(index) * PairArrayElement::kSize;
  st32(element + PairArrayElement::kKey, key);
  st32(element + PairArrayElement::kValue, value);
}

}  // namespace

// this = the inner array; (new size, grow-by or -1), removes 8. The block never shrinks.
// When the heap cannot supply a block the array stays as it was (empty for a first allocation):
// its sizes never claim elements it does not hold.
GUEST_FUNCTION(0x14D5C0, PairArray_SetSize) {
  uint32_t inner = c.g_ecx;
  int32_t size = static_cast<int32_t>(c.arg(0));
  uint32_t grow_by = c.arg(1);
  if (grow_by != PairArrayInner::kKeepGrowBy) st32(inner + PairArrayInner::kGrowBy, grow_by);
  uint32_t data = ld32(inner + PairArrayInner::kData);
  if (size == 0) {
    if (data != 0) c.icall_cdecl(site(1), guest_addr::MemFree, data);
    st32(inner + PairArrayInner::kData, 0);
    st32(inner + PairArrayInner::kAllocated, 0);
    st32(inner + PairArrayInner::kUsed, 0);
  } else if (data == 0) {
    c.icall_cdecl(site(2), guest_addr::MemAlloc,
                  static_cast<uint32_t>(size) * PairArrayElement::kSize, 0u);
    if (c.g_eax != 0) {
      st32(inner + PairArrayInner::kData, c.g_eax);
      st32(inner + PairArrayInner::kAllocated, static_cast<uint32_t>(size));
      st32(inner + PairArrayInner::kUsed, static_cast<uint32_t>(size));
    }
  } else if (size <= lds32(inner + PairArrayInner::kAllocated)) {
    st32(inner + PairArrayInner::kUsed, static_cast<uint32_t>(size));
  } else {
    int32_t step = lds32(inner + PairArrayInner::kGrowBy);
    if (step == 0) {
      step = lds32(inner + PairArrayInner::kUsed) / PairArrayInner::kAutoStepDivisor;
      if (step < PairArrayInner::kMinAutoStep) step = PairArrayInner::kMinAutoStep;
      if (step > PairArrayInner::kMaxAutoStep) step = PairArrayInner::kMaxAutoStep;
    }
    int32_t allocated = lds32(inner + PairArrayInner::kAllocated) + step;
    if (size >= allocated) allocated = size;
    c.icall_cdecl(site(3), guest_addr::MemRealloc, data,
                  static_cast<uint32_t>(allocated) * PairArrayElement::kSize);
    if (c.g_eax != 0) {
      st32(inner + PairArrayInner::kData, c.g_eax);
      st32(inner + PairArrayInner::kAllocated, static_cast<uint32_t>(allocated));
      st32(inner + PairArrayInner::kUsed, static_cast<uint32_t>(size));
    }
  }
  c.ret(8);
}

// (value, index, key), removes 12: overwrites pair index (below the count by the callers' rule;
// an index outside the block is not written).
GUEST_FUNCTION(0x14D590, PairArray_SetAt) {
  pair_array_store(c.g_ecx, static_cast<int32_t>(c.arg(1)), c.arg(2), c.arg(0));
  c.ret(12);
}

// (n), removes 4: an empty record with room for n pairs.
GUEST_FUNCTION(0x14D6E0, PairArray_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t n = c.arg(0);
  uint32_t inner = self + PairArray::kInner;
  st32(inner + PairArrayInner::kVtable, guest_data::PairArrayInner_vtable);
  st32(inner + PairArrayInner::kAllocated, 0);
  st32(inner + PairArrayInner::kGrowBy, 0);
  st32(inner + PairArrayInner::kUsed, 0);
  st32(inner + PairArrayInner::kData, 0);
  st32(self + PairArray::kCapacity, n);
  st32(self + PairArray::kCount, 0);
  c.call_this(site(1), PairArray_SetSize, inner, n, PairArrayInner::kKeepGrowBy);
  c.g_eax = self;
  c.ret(4);
}

namespace {

// Append step shared by the appenders: grow the view by ten when it is full, then store the pair
// at the count. A pair the block cannot hold (the heap failed) is dropped.
void pair_array_append(GuestContext& c, uint32_t ret, uint32_t self, uint32_t key,
                       uint32_t value) {
  int32_t capacity = lds32(self + PairArray::kCapacity);
  int32_t count = lds32(self + PairArray::kCount);
  if (capacity <= count) {
    capacity += PairArray::kCapacityStep;
    st32(self + PairArray::kCapacity, static_cast<uint32_t>(capacity));
    c.call_this(ret, PairArray_SetSize, self + PairArray::kInner,
                 static_cast<uint32_t>(capacity), PairArrayInner::kKeepGrowBy);
  }
  if (!pair_array_has_element(self, count)) return;
  pair_array_store(self, count, key, value);
  st32(self + PairArray::kCount, static_cast<uint32_t>(count + 1));
}

}  // namespace

// (n), removes 4: appends the pairs {0x48000000, 0} .. {0x48000000, n - 1}.
GUEST_FUNCTION(0x14D740, PairArray_AppendIndices) {
  uint32_t self = c.g_ecx;
  int32_t n = static_cast<int32_t>(c.arg(0));
  for (int32_t i = 0; i < n; ++i) {
    pair_array_append(c, site(1), self, PairArray::kIndexKey, static_cast<uint32_t>(i));
  }
  c.ret(4);
}

// (value, key), removes 8.
GUEST_FUNCTION(0x14D790, PairArray_Append) {
  pair_array_append(c, site(1), c.g_ecx, c.arg(1), c.arg(0));
  c.ret(8);
}

// (value, key), removes 8: the same as PairArray_Append at a second address.
GUEST_FUNCTION(0x14D7E0, PairArray_AppendB) {
  pair_array_append(c, site(1), c.g_ecx, c.arg(1), c.arg(0));
  c.ret(8);
}

// (n), removes 4: a new record with room for n pairs, or 0 when the heap is exhausted.
GUEST_FUNCTION(0x0345D0, SmallRecord28_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PairArray::kSize, 0u);
  uint32_t record = c.g_eax;
  if (record != 0) {
    c.call_this(site(2), PairArray_Construct, record, c.arg(0));
    c.g_eax = record;
  }
  c.ret(4);
}

// Frees the inner array's block; the other fields keep their values.
GUEST_FUNCTION(0x034E30, SmallRecord28_dtor) {
  uint32_t self = c.g_ecx;
  uint32_t inner = self + PairArray::kInner;
  st32(inner + PairArrayInner::kVtable, guest_data::PairArrayInner_vtable);
  uint32_t data = ld32(inner + PairArrayInner::kData);
  if (data != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, data);
    st32(inner + PairArrayInner::kData, 0);
  }
  c.ret(0);
}

// (record or 0), removes 4.
GUEST_FUNCTION(0x035610, SmallRecord28_Delete) {
  uint32_t record = c.arg(0);
  if (record != 0) {
    c.call_this(site(1), SmallRecord28_dtor, record);
    c.icall_cdecl(site(2), guest_addr::MemFree, record);
  }
  c.ret(4);
}
