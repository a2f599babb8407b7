// WideStringArray: a growable array of WideString handles, each holding one reference to its
// buffer. The block grows by a step and never shrinks; a smaller count releases the elements
// beyond it.
#include "runtime/core/guest.h"
#include "title/engine/data_packages/wide_string.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace {

// n empty handles from slot (a slot at guest address 0 is skipped).
void wide_handles_init(uint32_t slot, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i, slot += 4) {
    if (slot != 0) st32(slot, 0);
  }
}

// Releases n handles from first: each buffer loses a reference (the last frees it), the handle
// becomes 0.
void wide_handles_release(GuestContext& c, uint32_t ret, uint32_t first, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t slot = first + 4 * i;
    uint32_t data = ld32(slot);
    if (data != 0) wide_string_drop(c, ret, data);
    st32(slot, 0);
  }
}

uint32_t slot_of(uint32_t array, int32_t i) {
  return ld32(array + WideStringArray::kData) + 4 * static_cast<uint32_t>(i);
}

}  // namespace

// ECX = number of slots, EAX = the first slot: the slots become empty handles.
GUEST_FUNCTION(0x1CA6A0, StringHandles_InitEmpty) {
  wide_handles_init(c.g_eax, c.g_ecx);
  c.ret(0);
}

// ECX = the first element, EAX = the number of elements: releases them.
GUEST_FUNCTION(0x1CAED0, WideStringArray_ReleaseRange) {
  wide_handles_release(c, site(1), c.g_ecx, c.g_eax);
  c.ret(0);
}

// Releases every element and the block; the step stays.
GUEST_FUNCTION(0x1CAF10, WideStringArray_Clear) {
  uint32_t self = c.g_ecx;
  uint32_t data = ld32(self + WideStringArray::kData);
  if (data != 0) {
    wide_handles_release(c, site(1), data, ld32(self + WideStringArray::kCount));
    c.icall_cdecl(site(2), guest_addr::MemFree, data);
    st32(self + WideStringArray::kData, 0);
  }
  st32(self + WideStringArray::kCapacity, 0);
  st32(self + WideStringArray::kCount, 0);
  c.ret(0);
}

// (newCount, growBy; -1 keeps the step): resizes the array.
GUEST_FUNCTION(0x1CAF50, WideStringArray_SetSize) {
  uint32_t self = c.g_ecx;
  int32_t new_count = static_cast<int32_t>(c.arg(0));
  int32_t grow_by = static_cast<int32_t>(c.arg(1));
  if (grow_by != WideStringArray::kKeepGrowBy) {
    st32(self + WideStringArray::kGrowBy, static_cast<uint32_t>(grow_by));
  }
  uint32_t data = ld32(self + WideStringArray::kData);
  int32_t count = lds32(self + WideStringArray::kCount);
  int32_t capacity = lds32(self + WideStringArray::kCapacity);
  if (new_count == 0) {
    if (data != 0) {
      wide_handles_release(c, site(1), data, static_cast<uint32_t>(count));
      c.icall_cdecl(site(2), guest_addr::MemFree, data);
      st32(self + WideStringArray::kData, 0);
    }
    st32(self + WideStringArray::kCapacity, 0);
    st32(self + WideStringArray::kCount, 0);
    c.ret(8);
    return;
  }
  if (data == 0) {
    c.icall_cdecl(site(3), guest_addr::MemAlloc, static_cast<uint32_t>(new_count) * 4, 0u);
    st32(self + WideStringArray::kData, c.g_eax);
    wide_handles_init(c.g_eax, static_cast<uint32_t>(new_count));
    st32(self + WideStringArray::kCapacity, static_cast<uint32_t>(new_count));
  } else if (new_count > capacity) {
    int32_t step = lds32(self + WideStringArray::kGrowBy);
    if (step == 0) {
      step = count / 8;
      if (step < WideStringArray::kAutoStepMin) step = WideStringArray::kAutoStepMin;
      if (step > WideStringArray::kAutoStepMax) step = WideStringArray::kAutoStepMax;
    }
    int32_t new_capacity = capacity + step;
    if (new_count >= new_capacity) new_capacity = new_count;
    c.icall_cdecl(site(4), guest_addr::MemRealloc, data, static_cast<uint32_t>(new_capacity) * 4);
    st32(self + WideStringArray::kData, c.g_eax);
    wide_handles_init(slot_of(self, count), static_cast<uint32_t>(new_count - count));
    st32(self + WideStringArray::kCapacity, static_cast<uint32_t>(new_capacity));
  } else if (new_count > count) {
    wide_handles_init(slot_of(self, count), static_cast<uint32_t>(new_count - count));
  } else if (new_count < count) {
    wide_handles_release(c, site(5), slot_of(self, new_count),
                         static_cast<uint32_t>(count - new_count));
  }
  st32(self + WideStringArray::kCount, static_cast<uint32_t>(new_count));
  c.ret(8);
}

// (index, string): stores a shared copy of the string at index, growing the array to hold it.
GUEST_FUNCTION(0x1CB080, WideStringArray_SetAtGrow) {
  uint32_t self = c.g_ecx;
  int32_t index = static_cast<int32_t>(c.arg(0));
  uint32_t value = c.arg(1);
  if (index >= lds32(self + WideStringArray::kCount)) {
    c.call_this(site(1), WideStringArray_SetSize, self, static_cast<uint32_t>(index + 1),
                static_cast<uint32_t>(WideStringArray::kKeepGrowBy));
  }
  uint32_t slot = slot_of(self, index);
  if (value != slot) {
    wide_handles_release(c, site(2), slot, 1);
    uint32_t data = ld32(value + WideString::kData);
    st32(slot, data);
    if (data != 0) {
      uint32_t block = data - WideString::kHeader;
      st32(block + WideString::kRefCount, ld32(block + WideString::kRefCount) + 1);
    }
  }
  c.ret(8);
}

// (string): appends a shared copy; EAX = its index.
GUEST_FUNCTION(0x1CB0E0, WideStringArray_Add) {
  uint32_t self = c.g_ecx;
  uint32_t index = ld32(self + WideStringArray::kCount);
  c.call_this(site(1), WideStringArray_SetAtGrow, self, index, c.arg(0));
  c.g_eax = index;
  c.ret(4);
}

// (initialCount, growBy): an empty array with a step of at least 8, sized to initialCount.
GUEST_FUNCTION(0x1CB100, WideStringArray_Init) {
  uint32_t self = c.g_ecx;
  int32_t initial = static_cast<int32_t>(c.arg(0));
  int32_t grow_by = static_cast<int32_t>(c.arg(1));
  st32(self + WideStringArray::kCapacity, 0);
  st32(self + WideStringArray::kCount, 0);
  st32(self + WideStringArray::kData, 0);
  st32(self + WideStringArray::kGrowBy,
       static_cast<uint32_t>(grow_by < WideStringArray::kMinGrowBy ? WideStringArray::kMinGrowBy
                                                                   : grow_by));
  if (initial > 0) {
    c.call_this(site(1), WideStringArray_SetSize, self, static_cast<uint32_t>(initial),
                static_cast<uint32_t>(WideStringArray::kKeepGrowBy));
  }
  c.g_eax = self;
  c.ret(8);
}
