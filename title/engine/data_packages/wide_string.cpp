// Texts of 16-bit units and the reference-counted WideString: length, copy and widening of texts,
// the format engine's two output steps, and the string's buffers (shared between handles, copied
// when a shared text is written), assignment, appending and concatenation.
#include "title/engine/data_packages/wide_string.h"

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace {

uint32_t wide_block(uint32_t data) { return data - WideString::kHeader; }
int32_t wide_refs(uint32_t data) { return lds32(wide_block(data) + WideString::kRefCount); }
uint16_t wide_capacity(uint32_t data) { return ld16(wide_block(data) + WideString::kCapacity); }
uint16_t wide_stored_length(uint32_t data) { return ld16(wide_block(data) + WideString::kLength); }

uint32_t wide_scan(uint32_t text) {
  uint32_t n = 0;
  while (ld16(text + WideString::kUnit * n) != 0) ++n;
  return n;
}

// The characters of a string (0 without a buffer).
uint16_t wide_length_of(uint32_t handle) {
  uint32_t data = ld32(handle + WideString::kData);
  return data == 0 ? 0 : static_cast<uint16_t>(wide_scan(data));
}

uint16_t wide_class(uint16_t need) {
  for (uint16_t c : WideString::kClasses) {
    if (need < c) return c;
  }
  return need;
}

// A new buffer of `capacity` units with one reference and the stored length; its characters, or
// 0 when the heap has no block.
uint32_t wide_new_buffer(GuestContext& c, uint32_t ret, uint16_t capacity, uint16_t length) {
  c.icall_cdecl(ret, guest_addr::MemAlloc, WideString::kHeader + WideString::kUnit * capacity, 0u);
  uint32_t block = c.g_eax;
  if (block == 0) return 0;
  st32(block + WideString::kRefCount, 1);
  st16(block + WideString::kLength, length);
  st16(block + WideString::kCapacity, capacity);
  return block + WideString::kHeader;
}

void wide_copy_units(uint32_t dst, uint32_t src, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) st16(dst + WideString::kUnit * i, ld16(src + WideString::kUnit * i));
}

// Copies text and its terminator to dst when the string's buffer holds at + the text's length + 1
// units: a buffer that a failed allocation left too small is not written past.
void wide_append_text(GuestContext& c, uint32_t ret, uint32_t data, uint16_t at, uint32_t text);

}  // namespace

// --- texts ------------------------------------------------------------------------------------

// (text): the units before the terminator.
GUEST_FUNCTION(0x1CB150, WideStrLen) {
  c.g_eax = wide_scan(c.arg(0));
  c.ret(0);
}

// (dst, src): copies src and its terminator unit by unit, front to back; EAX = dst.
GUEST_FUNCTION(0x1CB170, WideStrCopy) {
  uint32_t dst = c.arg(0);
  uint32_t src = c.arg(1);
  for (uint32_t i = 0;; ++i) {
    uint16_t unit = ld16(src + WideString::kUnit * i);
    st16(dst + WideString::kUnit * i, unit);
    if (unit == 0) break;
  }
  c.g_eax = dst;
  c.ret(0);
}

// (dst, 8-bit src): each byte zero-extended to a unit, then the terminator; EAX = dst.
GUEST_FUNCTION(0x1CB1A0, WidenString) {
  uint32_t dst = c.arg(0);
  uint32_t src = c.arg(1);
  uint32_t i = 0;
  for (uint8_t b; (b = ld8(src + i)) != 0; ++i) st16(dst + WideString::kUnit * i, b);
  st16(dst + WideString::kUnit * i, 0);
  c.g_eax = dst;
  c.ret(0);
}

// (dst, value, count, pos): count units of value at dst[pos]; EAX = pos + count.
GUEST_FUNCTION(0x1CB1D0, WideText_Fill) {
  uint32_t dst = c.arg(0);
  uint16_t value = static_cast<uint16_t>(c.arg(1));
  uint32_t count = c.arg(2);
  uint32_t pos = c.arg(3);
  for (uint32_t i = 0; i < count; ++i) st16(dst + WideString::kUnit * (pos + i), value);
  c.g_eax = pos + count;
  c.ret(0);
}

// (dst, src, count, pos): count units of src to dst[pos], no terminator; EAX = pos + count.
GUEST_FUNCTION(0x1CB210, WideText_Copy) {
  uint32_t dst = c.arg(0);
  uint32_t src = c.arg(1);
  uint32_t count = c.arg(2);
  uint32_t pos = c.arg(3);
  wide_copy_units(dst + WideString::kUnit * pos, src, count);
  c.g_eax = pos + count;
  c.ret(0);
}

// --- the string -------------------------------------------------------------------------------

// AX = the number of characters (0 without a buffer).
GUEST_FUNCTION(0x1CA630, WideString_Length) {
  c.set_ax(wide_length_of(c.g_ecx));
  c.ret(0);
}

GUEST_FUNCTION(0x1CA650, WideString_Release) {
  uint32_t self = c.g_ecx;
  uint32_t data = ld32(self + WideString::kData);
  if (data != 0) wide_string_drop(c, site(1), data);
  st32(self + WideString::kData, 0);
  c.ret(0);
}

// EAX (and ECX) = the new reference count; 0 without a buffer.
GUEST_FUNCTION(0x1CA680, WideString_AddRef) {
  uint32_t data = ld32(c.g_ecx + WideString::kData);
  if (data == 0) {
    c.g_eax = 0;
  } else {
    uint32_t refs = static_cast<uint32_t>(wide_refs(data) + 1);
    st32(wide_block(data) + WideString::kRefCount, refs);
    c.g_eax = refs;
    c.g_ecx = refs;
  }
  c.ret(0);
}

// (length): room for length units and a terminator, the old text not kept: an unshared buffer
// that is large enough is kept, else a fresh one of the capacity class is taken.
GUEST_FUNCTION(0x1CA6C0, WideString_Reserve) {
  uint32_t self = c.g_ecx;
  uint16_t length = static_cast<uint16_t>(c.arg(0));
  uint16_t need = static_cast<uint16_t>(length + 1);
  uint32_t data = ld32(self + WideString::kData);
  if (data != 0) {
    if (wide_refs(data) < 2 && need <= wide_capacity(data)) {
      st16(wide_block(data) + WideString::kLength, length);
      c.ret(4);
      return;
    }
    wide_string_drop(c, site(1), data);
    st32(self + WideString::kData, 0);
  }
  st32(self + WideString::kData, wide_new_buffer(c, site(2), wide_class(need), length));
  c.ret(4);
}

// (length): room for length units keeping the text: an unshared buffer below whose capacity the
// length lies is kept, else the text moves to a fresh buffer of the capacity class. The copy
// never goes past the new buffer; when no buffer can be had the string stays as it was.
GUEST_FUNCTION(0x1CA770, WideString_Grow) {
  uint32_t self = c.g_ecx;
  uint16_t length = static_cast<uint16_t>(c.arg(0));
  uint32_t data = ld32(self + WideString::kData);
  if (data == 0) {
    c.call_this(site(1), WideString_Reserve, self, static_cast<uint32_t>(length));
    c.ret(4);
    return;
  }
  if (static_cast<uint32_t>(wide_refs(data)) < 2 && length < wide_capacity(data)) {
    st16(wide_block(data) + WideString::kLength, length);
    c.ret(4);
    return;
  }
  uint16_t capacity = wide_class(static_cast<uint16_t>(length + 1));
  uint32_t fresh = wide_new_buffer(c, site(2), capacity, length);
  if (fresh != 0) {
    uint32_t keep = static_cast<uint32_t>(wide_stored_length(data)) + 1;
    wide_copy_units(fresh, data, keep < capacity ? keep : capacity);
    wide_string_drop(c, site(3), data);
    st32(self + WideString::kData, fresh);
  }
  c.ret(4);
}

// (16-bit text or 0): a handle holding a copy of the text (no buffer for 0).
GUEST_FUNCTION(0x1CA860, WideString_InitFromWide) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0);
  st32(self + WideString::kData, 0);
  if (text != 0) {
    c.call_cdecl(site(1), WideStrLen, text);
    uint32_t n = c.g_eax;
    c.call_this(site(2), WideString_Reserve, self, n);
    wide_append_text(c, site(3), ld32(self + WideString::kData), 0, text);
  }
  c.g_eax = self;
  c.ret(4);
}

// (8-bit text or 0): a handle holding the widened text; the stored length counts the terminator,
// and a second terminator follows the first. No buffer for a null or empty text.
GUEST_FUNCTION(0x1CA8A0, WideString_InitFromCStr) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0);
  st32(self + WideString::kData, 0);
  if (text != 0 && ld8(text) != 0) {
    uint32_t n = guest_strlen(text);
    c.call_this(site(1), WideString_Reserve, self, n + 1);
    uint32_t data = ld32(self + WideString::kData);
    if (data != 0) {
      for (uint32_t i = 0; i <= n; ++i) st16(data + WideString::kUnit * i, ld8(text + i));
      st16(data + WideString::kUnit * (n + 1), 0);
    }
  }
  c.g_eax = self;
  c.ret(4);
}

// (16-bit text): replaces the text.
GUEST_FUNCTION(0x1CA900, WideString_AssignWide) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0);
  c.call_cdecl(site(1), WideStrLen, text);
  c.call_this(site(2), WideString_Reserve, self, c.g_eax);
  wide_append_text(c, site(3), ld32(self + WideString::kData), 0, text);
  c.g_eax = self;
  c.ret(4);
}

// (8-bit text): replaces the text with the widened one (the stored length counts the terminator).
GUEST_FUNCTION(0x1CA930, WideString_AssignCStr) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0);
  c.call_this(site(1), WideString_Reserve, self, guest_strlen(text) + 1);
  uint32_t data = ld32(self + WideString::kData);
  if (data != 0) c.call_cdecl(site(2), WidenString, data, text);
  c.g_eax = self;
  c.ret(4);
}

// (other string): appends other's text.
GUEST_FUNCTION(0x1CA970, WideString_Append) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  uint16_t a = wide_length_of(self);
  uint16_t b = wide_length_of(other);
  c.call_this(site(1), WideString_Grow, self, static_cast<uint32_t>(a + b));
  uint32_t src = ld32(other + WideString::kData);
  if (src == 0) src = guest_data::TextEmpty;
  wide_append_text(c, site(2), ld32(self + WideString::kData), a, src);
  c.g_eax = self;
  c.ret(4);
}

// (16-bit text or 0): appends the text.
GUEST_FUNCTION(0x1CAA00, WideString_AppendWide) {
  uint32_t self = c.g_ecx;
  uint32_t text = c.arg(0);
  if (text != 0) {
    c.call_cdecl(site(1), WideStrLen, text);
    uint32_t b = c.g_eax;
    uint16_t a = wide_length_of(self);
    c.call_this(site(2), WideString_Grow, self, a + b);
    wide_append_text(c, site(3), ld32(self + WideString::kData), a, text);
  }
  c.g_eax = self;
  c.ret(4);
}

// (result, left, text): result = left's text followed by text. A temporary copy of left is made in
// left's argument slot, extended (a shared buffer is not written) and handed to result.
GUEST_FUNCTION(0x1CAA70, WideString_Concat) {
  uint32_t result = c.arg(0);
  uint32_t left = c.arg(1);
  uint32_t text = c.arg(2);
  uint32_t temp = c.g_esp + 8;  // left's argument slot
  st32(temp, ld32(left + WideString::kData));
  c.call_this(site(1), WideString_AddRef, temp);
  c.call_this(site(2), WideString_AppendWide, temp, text);
  st32(result + WideString::kData, ld32(temp + WideString::kData));
  c.call_this(site(3), WideString_AddRef, result);
  c.call_this(site(4), WideString_Release, temp);
  c.g_eax = result;
  c.ret(0);
}

namespace {

void wide_append_text(GuestContext& c, uint32_t ret, uint32_t data, uint16_t at, uint32_t text) {
  if (data == 0) return;
  if (static_cast<uint32_t>(at) + wide_scan(text) + 1 > wide_capacity(data)) return;
  c.call_cdecl(ret, WideStrCopy, data + WideString::kUnit * at, text);
}

}  // namespace
