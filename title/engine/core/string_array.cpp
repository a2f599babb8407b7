// The title's growable array of RefStrings, and RefString_Split, which cuts a string into tokens
// at a set of delimiter characters and appends them to such an array. Elements share their
// representations like any RefString; releasing one drops its reference.
#include "title/engine/core/string_array.h"

#include "runtime/core/guest.h"
#include "title/engine/core/ref_string.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/platform.h"

namespace {

uint32_t element(uint32_t self, uint32_t index) {
  return ld32(self + StringArray::kData) + StringArray::kElementSize * index;
}

// The element at slot takes the string at value as RefString_Assign does: its own reference is
// dropped, value's representation gains one. Nothing when both are the same object.
void assign_element(GuestContext& c, uint32_t ret, uint32_t slot, uint32_t value) {
  if (slot == value) return;
  uint32_t old = ld32(slot + RefString::kChars);
  if (old != 0) ref_rep_release(c, ret, old);
  st32(slot + RefString::kChars, 0);
  uint32_t p = ld32(value + RefString::kChars);
  st32(slot + RefString::kChars, p);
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
  c.icall(ret, guest_addr::StringHandles_InitEmpty);  // PointerSlots_Clear
}

}  // namespace

// Register routine: ECX = first element, EAX = number of elements (none for 0 or below).
// Releases each element as RefString_Release does and stores 0 in it. Keeps ESI and EDI.
GUEST_FUNCTION(0x1C01B0, StringArray_ReleaseRange) {
  uint32_t first = c.g_ecx;
  auto n = static_cast<int32_t>(c.g_eax);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t slot = first + StringArray::kElementSize * static_cast<uint32_t>(i);
    uint32_t p = ld32(slot + RefString::kChars);
    if (p != 0) ref_rep_release(c, site(1), p);
    st32(slot + RefString::kChars, 0);
  }
  c.ret(0);
}

// Destructor and clear: releases the elements and frees the block; the growth step stays.
GUEST_FUNCTION(0x1C01F0, StringArray_Clear) {
  uint32_t self = c.g_ecx;
  uint32_t block = ld32(self + StringArray::kData);
  if (block != 0) {
    release_range(c, site(1), block, ld32(self + StringArray::kCount));
    c.icall_cdecl(site(2), guest_addr::MemFree, block);
    st32(self + StringArray::kData, 0);
  }
  st32(self + StringArray::kCapacity, 0);
  st32(self + StringArray::kCount, 0);
  c.ret(0);
}

// Removes n elements from index on (no bounds checks): they are released and the elements behind
// them move down.
GUEST_FUNCTION(0x1C0230, StringArray_RemoveAt) {
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0);
  uint32_t n = c.arg(1);
  uint32_t count = ld32(self + StringArray::kCount);
  release_range(c, site(1), element(self, index), n);
  uint32_t moves = count - index - n;
  if (moves != 0) {
    c.icall_cdecl(site(2), guest_addr::Crt_memmove, element(self, index), element(self, index + n),
                  moves * StringArray::kElementSize);  // memmove
  }
  st32(self + StringArray::kCount, count - n);
  c.ret(8);
}

// Sets the count (newCount >= 0) and, unless step is -1, the growth step. New elements are empty,
// dropped ones are released; the block grows by the growth rule and shrinks only at 0.
GUEST_FUNCTION(0x1C0290, StringArray_SetSize) {
  uint32_t self = c.g_ecx;
  auto new_count = static_cast<int32_t>(c.arg(0));
  auto step = static_cast<int32_t>(c.arg(1));
  if (step != StringArray::kKeepGrowBy)
    st32(self + StringArray::kGrowBy, static_cast<uint32_t>(step));
  uint32_t block = ld32(self + StringArray::kData);
  auto count = static_cast<int32_t>(ld32(self + StringArray::kCount));
  auto capacity = static_cast<int32_t>(ld32(self + StringArray::kCapacity));
  auto n = static_cast<uint32_t>(new_count);
  if (new_count == 0) {
    if (block != 0) {
      release_range(c, site(1), block, static_cast<uint32_t>(count));
      c.icall_cdecl(site(2), guest_addr::MemFree, block);
      st32(self + StringArray::kData, 0);
    }
    st32(self + StringArray::kCapacity, 0);
    st32(self + StringArray::kCount, 0);
    c.ret(8);
    return;
  }
  if (block == 0) {
    c.icall_cdecl(site(3), guest_addr::MemAlloc, n * StringArray::kElementSize, 0u);
    block = c.g_eax;
    st32(self + StringArray::kData, block);
    for (uint32_t i = 0; i < n; ++i) st32(block + StringArray::kElementSize * i, 0);
    st32(self + StringArray::kCapacity, n);
  } else if (new_count <= capacity) {
    if (new_count > count) {
      clear_slots(c, site(4), element(self, static_cast<uint32_t>(count)),
                  static_cast<uint32_t>(new_count - count));
    } else if (new_count < count) {
      release_range(c, site(5), element(self, n), static_cast<uint32_t>(count - new_count));
    }
  } else {
    auto grow = static_cast<int32_t>(ld32(self + StringArray::kGrowBy));
    if (grow == 0) {
      grow = count / 8;
      if (grow < StringArray::kAutoGrowMin) grow = StringArray::kAutoGrowMin;
      if (grow > StringArray::kAutoGrowMax) grow = StringArray::kAutoGrowMax;
    }
    int32_t new_capacity = capacity + grow;
    if (new_count > new_capacity) new_capacity = new_count;
    c.icall_cdecl(site(6), guest_addr::MemRealloc, block,
                  static_cast<uint32_t>(new_capacity) * StringArray::kElementSize);  // MemRealloc
    st32(self + StringArray::kData, c.g_eax);
    clear_slots(c, site(7), element(self, static_cast<uint32_t>(count)),
                static_cast<uint32_t>(new_count - count));
    st32(self + StringArray::kCapacity, static_cast<uint32_t>(new_capacity));
  }
  st32(self + StringArray::kCount, n);
  c.ret(8);
}

// element[index] = value, growing the array to index + 1 elements when index >= count.
GUEST_FUNCTION(0x1C03C0, StringArray_SetAtGrow) {
  uint32_t self = c.g_ecx;
  auto index = static_cast<int32_t>(c.arg(0));
  uint32_t value = c.arg(1);
  if (index >= static_cast<int32_t>(ld32(self + StringArray::kCount))) {
    c.call_this(site(1), StringArray_SetSize, self, static_cast<uint32_t>(index + 1),
                static_cast<uint32_t>(StringArray::kKeepGrowBy));
  }
  assign_element(c, site(2), element(self, static_cast<uint32_t>(index)), value);
  c.ret(8);
}

// Appends a copy of value (sharing its representation). EAX = the new element's index.
GUEST_FUNCTION(0x1C0420, StringArray_Add) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t index = ld32(self + StringArray::kCount);
  c.call_this(site(1), StringArray_SetAtGrow, self, index, value);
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
  uint32_t p = ld32(c.g_ecx + RefString::kChars);
  uint32_t out = c.arg(0);
  uint32_t delimiters = ld32(c.arg(1) + RefString::kChars);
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
  auto first = static_cast<int32_t>(ld32(out + StringArray::kCount));
  uint32_t end = p + len;
  {
    GuestLocal buffer(c, StringArray::kSplitTokenBufferSize);
    GuestLocal token(c, RefString::kSize);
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
      if (n > StringArray::kSplitMaxTokenLength) n = StringArray::kSplitMaxTokenLength;
      guest_copy(buffer.addr(), start, n);
      st8(buffer + n, 0);
      // The token as a RefString: empty for an empty buffer, else a reserved representation.
      st32(token + RefString::kChars, 0);
      if (ld8(buffer.addr()) != 0) {
        uint32_t m = guest_strlen(buffer.addr());
        c.icall_this(site(1), guest_addr::RefString_Reserve, token.addr(), m);
        uint32_t chars = ld32(token + RefString::kChars);
        guest_copy(chars, buffer.addr(), m + 1);
      }
      uint32_t count = ld32(out + StringArray::kCount);
      c.call_this(site(2), StringArray_SetSize, out, count + 1,
                  static_cast<uint32_t>(StringArray::kKeepGrowBy));
      assign_element(c, site(3), element(out, count), token.addr());
      uint32_t t = ld32(token + RefString::kChars);
      if (t != 0) ref_rep_release(c, site(4), t);
      st32(token + RefString::kChars, 0);
    }
  }
  c.g_eax = ld32(out + StringArray::kCount) - static_cast<uint32_t>(first);
  c.ret(12);
}

// Constructor: empty, growth step at least 8; initialCount > 0 elements are made empty.
// EAX = this.
GUEST_FUNCTION(0x1C0660, StringArray_Init) {
  uint32_t self = c.g_ecx;
  auto initial = static_cast<int32_t>(c.arg(0));
  auto step = static_cast<int32_t>(c.arg(1));
  st32(self + StringArray::kCapacity, 0);
  st32(self + StringArray::kCount, 0);
  st32(self + StringArray::kData, 0);
  st32(self + StringArray::kGrowBy,
       static_cast<uint32_t>(step > StringArray::kInitMinGrowBy ? step
                                                                : StringArray::kInitMinGrowBy));
  if (initial > 0) {
    c.call_this(site(1), StringArray_SetSize, self, static_cast<uint32_t>(initial),
                static_cast<uint32_t>(StringArray::kKeepGrowBy));
  }
  c.g_eax = self;
  c.ret(8);
}
