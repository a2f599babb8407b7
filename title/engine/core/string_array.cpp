// The title's growable array of RefStrings, and RefString_Split, which cuts a string into tokens
// at a set of delimiter characters and appends them to such an array. Elements share their
// representations like any RefString; releasing one drops its reference.
#include "title/engine/core/string_array.h"

#include "runtime/core/guest.h"
#include "title/engine/core/ref_string.h"
#include "title/table/engine_core_functions.h"

namespace {

// Title heap entry points, runtime-library and data-package routines, called by guest address.
constexpr uint32_t kMemmove = 0x274370;            // memmove (cdecl: destination, source, bytes)
constexpr uint32_t kPointerSlotsClear = 0x1CA6A0;  // PointerSlots_Clear (EAX first, ECX count)

uint32_t element(uint32_t self, uint32_t index) {
  return ld32(self + kStringArrayData) + kStringArrayElementSize * index;
}

// Drops one reference to the representation at p (non-zero), freeing it when it was the last.
void release_rep(GuestContext& c, uint32_t ret, uint32_t p) {
  int32_t old = lds32(ref_rep_count(p));
  st32(ref_rep_count(p), static_cast<uint32_t>(old - 1));
  if (old == 1) c.icall_cdecl(ret, guest_addr::MemFree, ref_rep_block(p));
}

// The element at slot takes the string at value as RefString_Assign does: its own reference is
// dropped, value's representation gains one. Nothing when both are the same object.
void assign_element(GuestContext& c, uint32_t ret, uint32_t slot, uint32_t value) {
  if (slot == value) return;
  uint32_t old = ld32(slot + kRefStringChars);
  if (old != 0) release_rep(c, ret, old);
  st32(slot + kRefStringChars, 0);
  uint32_t p = ld32(value + kRefStringChars);
  st32(slot + kRefStringChars, p);
  if (p != 0) st32(ref_rep_count(p), ld32(ref_rep_count(p)) + 1);
}

// Calls the register routine StringArray_ReleaseRange for n elements from first.
void release_range(GuestContext& c, uint32_t ret, uint32_t first, uint32_t n) {
  c.g_ecx = first;
  c.g_eax = n;
  c.call(ret, StringArray_ReleaseRange);
}

// Calls PointerSlots_Clear, which stores 0 in n slots from first.
void clear_slots(GuestContext& c, uint32_t ret, uint32_t first, uint32_t n) {
  c.g_eax = first;
  c.g_ecx = n;
  c.icall(ret, kPointerSlotsClear);  // PointerSlots_Clear
}

}  // namespace

// Register routine: ECX = first element, EAX = number of elements (none for 0 or below).
// Releases each element as RefString_Release does and stores 0 in it. Keeps ESI and EDI.
GUEST_FUNCTION(0x1C01B0, StringArray_ReleaseRange) {
  uint32_t first = c.g_ecx;
  auto n = static_cast<int32_t>(c.g_eax);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t slot = first + kStringArrayElementSize * static_cast<uint32_t>(i);
    uint32_t p = ld32(slot + kRefStringChars);
    if (p != 0) release_rep(c, 0x1C01B1, p);
    st32(slot + kRefStringChars, 0);
  }
  c.ret(0);
}

// Destructor and clear: releases the elements and frees the block; the growth step stays.
GUEST_FUNCTION(0x1C01F0, StringArray_Clear) {
  uint32_t self = c.g_ecx;
  uint32_t block = ld32(self + kStringArrayData);
  if (block != 0) {
    release_range(c, 0x1C01F1, block, ld32(self + kStringArrayCount));
    c.icall_cdecl(0x1C01F2, guest_addr::MemFree, block);
    st32(self + kStringArrayData, 0);
  }
  st32(self + kStringArrayCapacity, 0);
  st32(self + kStringArrayCount, 0);
  c.ret(0);
}

// Removes n elements from index on (no bounds checks): they are released and the elements behind
// them move down.
GUEST_FUNCTION(0x1C0230, StringArray_RemoveAt) {
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0);
  uint32_t n = c.arg(1);
  uint32_t count = ld32(self + kStringArrayCount);
  release_range(c, 0x1C0231, element(self, index), n);
  uint32_t moves = count - index - n;
  if (moves != 0) {
    c.icall_cdecl(0x1C0232, kMemmove, element(self, index), element(self, index + n),
                  moves * kStringArrayElementSize);  // memmove
  }
  st32(self + kStringArrayCount, count - n);
  c.ret(8);
}

// Sets the count (newCount >= 0) and, unless step is -1, the growth step. New elements are empty,
// dropped ones are released; the block grows by the growth rule and shrinks only at 0.
GUEST_FUNCTION(0x1C0290, StringArray_SetSize) {
  uint32_t self = c.g_ecx;
  auto new_count = static_cast<int32_t>(c.arg(0));
  auto step = static_cast<int32_t>(c.arg(1));
  if (step != kStringArrayKeepGrowBy) st32(self + kStringArrayGrowBy, static_cast<uint32_t>(step));
  uint32_t block = ld32(self + kStringArrayData);
  auto count = static_cast<int32_t>(ld32(self + kStringArrayCount));
  auto capacity = static_cast<int32_t>(ld32(self + kStringArrayCapacity));
  auto n = static_cast<uint32_t>(new_count);
  if (new_count == 0) {
    if (block != 0) {
      release_range(c, 0x1C0291, block, static_cast<uint32_t>(count));
      c.icall_cdecl(0x1C0292, guest_addr::MemFree, block);
      st32(self + kStringArrayData, 0);
    }
    st32(self + kStringArrayCapacity, 0);
    st32(self + kStringArrayCount, 0);
    c.ret(8);
    return;
  }
  if (block == 0) {
    c.icall_cdecl(0x1C0293, guest_addr::MemAlloc, n * kStringArrayElementSize, 0u);
    block = c.g_eax;
    st32(self + kStringArrayData, block);
    for (uint32_t i = 0; i < n; ++i) st32(block + kStringArrayElementSize * i, 0);
    st32(self + kStringArrayCapacity, n);
  } else if (new_count <= capacity) {
    if (new_count > count) {
      clear_slots(c, 0x1C0294, element(self, static_cast<uint32_t>(count)),
                  static_cast<uint32_t>(new_count - count));
    } else if (new_count < count) {
      release_range(c, 0x1C0295, element(self, n), static_cast<uint32_t>(count - new_count));
    }
  } else {
    auto grow = static_cast<int32_t>(ld32(self + kStringArrayGrowBy));
    if (grow == 0) {
      grow = count / 8;
      if (grow < kStringArrayAutoGrowMin) grow = kStringArrayAutoGrowMin;
      if (grow > kStringArrayAutoGrowMax) grow = kStringArrayAutoGrowMax;
    }
    int32_t new_capacity = capacity + grow;
    if (new_count > new_capacity) new_capacity = new_count;
    c.icall_cdecl(0x1C0296, guest_addr::MemRealloc, block,
                  static_cast<uint32_t>(new_capacity) * kStringArrayElementSize);  // MemRealloc
    st32(self + kStringArrayData, c.g_eax);
    clear_slots(c, 0x1C0297, element(self, static_cast<uint32_t>(count)),
                static_cast<uint32_t>(new_count - count));
    st32(self + kStringArrayCapacity, static_cast<uint32_t>(new_capacity));
  }
  st32(self + kStringArrayCount, n);
  c.ret(8);
}

// element[index] = value, growing the array to index + 1 elements when index >= count.
GUEST_FUNCTION(0x1C03C0, StringArray_SetAtGrow) {
  uint32_t self = c.g_ecx;
  auto index = static_cast<int32_t>(c.arg(0));
  uint32_t value = c.arg(1);
  if (index >= static_cast<int32_t>(ld32(self + kStringArrayCount))) {
    c.call_this(0x1C03C1, StringArray_SetSize, self, static_cast<uint32_t>(index + 1),
                static_cast<uint32_t>(kStringArrayKeepGrowBy));
  }
  assign_element(c, 0x1C03C2, element(self, static_cast<uint32_t>(index)), value);
  c.ret(8);
}

// Appends a copy of value (sharing its representation). EAX = the new element's index.
GUEST_FUNCTION(0x1C0420, StringArray_Add) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t index = ld32(self + kStringArrayCount);
  c.call_this(0x1C0421, StringArray_SetAtGrow, self, index, value);
  c.g_eax = index;
  c.ret(4);
}

// Method on the string to split: (out, delimiters, keepEmpty as a byte). Appends the tokens
// between delimiter characters (any character of the delimiters string) to out; EAX = number of
// tokens appended. The first delimiter of a run is skipped, so a single leading or trailing
// delimiter makes no empty token; with keepEmpty every further delimiter of a run makes one empty
// (null) element, without it a run is one separator. Tokens are cut to their first 255
// characters.
GUEST_FUNCTION(0x1C0440, RefString_Split) {
  uint32_t p = ld32(c.g_ecx + kRefStringChars);
  uint32_t out = c.arg(0);
  uint32_t delimiters = ld32(c.arg(1) + kRefStringChars);
  bool keep_empty = static_cast<uint8_t>(c.arg(2)) != 0;
  uint32_t len = p == 0 ? 0 : ld16(ref_rep_length(p));
  if (len == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  uint32_t delimiter_count = delimiters == 0 ? 0 : ld16(ref_rep_length(delimiters));
  auto is_delimiter = [&](uint32_t at) {
    uint8_t ch = ld8(at);
    for (uint32_t i = 0; i < delimiter_count; ++i) {
      if (ld8(delimiters + i) == ch) return true;
    }
    return false;
  };
  auto first = static_cast<int32_t>(ld32(out + kStringArrayCount));
  uint32_t end = p + len;
  {
    GuestLocal buffer(c, kSplitTokenBufferSize);
    GuestLocal token(c, kRefStringSize);
    while (p < end) {
      if (keep_empty) {
        if (is_delimiter(p)) ++p;
      } else {
        while (p < end && is_delimiter(p)) ++p;
      }
      if (p >= end) break;
      uint32_t start = p;
      while (p < end && !is_delimiter(p)) ++p;
      uint32_t n = p - start;
      if (n > kSplitMaxTokenLength) n = kSplitMaxTokenLength;
      for (uint32_t i = 0; i < n; ++i) st8(buffer + i, ld8(start + i));
      st8(buffer + n, 0);
      // The token as a RefString: empty for an empty buffer, else a reserved representation.
      st32(token + kRefStringChars, 0);
      if (ld8(buffer.addr()) != 0) {
        uint32_t m = guest_strlen(buffer.addr());
        c.icall_this(0x1C0441, guest_addr::RefString_Reserve, token.addr(), m);
        uint32_t chars = ld32(token + kRefStringChars);
        for (uint32_t i = 0; i <= m; ++i) st8(chars + i, ld8(buffer + i));
      }
      uint32_t count = ld32(out + kStringArrayCount);
      c.call_this(0x1C0442, StringArray_SetSize, out, count + 1,
                  static_cast<uint32_t>(kStringArrayKeepGrowBy));
      assign_element(c, 0x1C0443, element(out, count), token.addr());
      uint32_t t = ld32(token + kRefStringChars);
      if (t != 0) release_rep(c, 0x1C0444, t);
      st32(token + kRefStringChars, 0);
    }
  }
  c.g_eax = ld32(out + kStringArrayCount) - static_cast<uint32_t>(first);
  c.ret(12);
}

// Constructor: empty, growth step at least 8; initialCount > 0 elements are made empty.
// EAX = this.
GUEST_FUNCTION(0x1C0660, StringArray_Init) {
  uint32_t self = c.g_ecx;
  auto initial = static_cast<int32_t>(c.arg(0));
  auto step = static_cast<int32_t>(c.arg(1));
  st32(self + kStringArrayCapacity, 0);
  st32(self + kStringArrayCount, 0);
  st32(self + kStringArrayData, 0);
  st32(self + kStringArrayGrowBy,
       static_cast<uint32_t>(step > kStringArrayInitMinGrowBy ? step : kStringArrayInitMinGrowBy));
  if (initial > 0) {
    c.call_this(0x1C0661, StringArray_SetSize, self, static_cast<uint32_t>(initial),
                static_cast<uint32_t>(kStringArrayKeepGrowBy));
  }
  c.g_eax = self;
  c.ret(8);
}
