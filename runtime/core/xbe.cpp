/*
 * Takes an XBE image held in host memory, checks its structure and places its contents in guest
 * memory. xbe_parse is the strict half: it fills an XbeInfo, stops at the first broken field with
 * a message, and writes nothing to guest memory. xbe_load_sections does not use that result; it
 * reads the raw bytes again, loads what it can and counts what it cannot. Both turn guest
 * addresses into file offsets by subtracting the base address, and share the bounds helpers below.
 * Loading also replaces xbe_last_load, xbe_image_range and icall_code_range, so guest memory must
 * be mapped and writable before it runs.
 */
#include "runtime/core/xbe.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/core/dispatch.h"
#include "runtime/core/guest_memory.h"

XbeLoadResult xbe_last_load{};
// Runs from the lowest section start up to, but not including, the highest section end; {0, 0}
// means that no section was placed.
XbeImageRange xbe_image_range = {0, 0};

namespace {

// Offsets are 64-bit so that offset + length never wraps for any 32-bit field values.
bool xbe_in_image(uint64_t offset, uint64_t length, size_t size) {
  // The first test keeps size - offset from wrapping. With size 100, offset 96 and length 4 pass,
  // while offset 101 fails before the subtraction.
  return offset <= size && length <= size - offset;
}

// Does no bounds check, so callers must have proved that the four bytes lie inside the image. The
// memcpy allows any alignment.
uint32_t xbe_rd32(const uint8_t* image, uint64_t offset) {
  uint32_t v;
  std::memcpy(&v, image + offset, sizeof v);
  return v;
}

// File offset of guest address va when it falls inside the image: va - base. Answers false when
// va is below base or the n bytes there are not wholly inside the image.
bool xbe_file_offset(uint32_t va, uint32_t base, uint64_t n, size_t size, uint64_t* offset) {
  if (va < base) return false;
  uint64_t off = static_cast<uint64_t>(va) - base;
  // *offset is written only on success; callers must not read it after a false answer.
  if (!xbe_in_image(off, n, size)) return false;
  *offset = off;
  return true;
}

// The NUL-terminated section name at name_address - base when it and 8 further bytes lie inside
// the image, else "?". The text stops at the image end when it has no terminator there.
std::string xbe_section_name(const uint8_t* image, size_t size, uint32_t base,
                             uint32_t name_address) {
  uint64_t off;
  if (!xbe_file_offset(name_address, base, 9, size, &off)) return "?";
  std::string name;
  for (uint64_t i = off; i < size && image[i] != 0; ++i)
    name.push_back(static_cast<char>(image[i]));
  return name;
}

// The attribute makes the compiler check the arguments against the format; the gnu_printf flavour
// accepts %zu on Windows toolchains too.
bool xbe_fail(std::string* error, const char* fmt, ...) __attribute__((format(gnu_printf, 2, 3)));
// Returns false in every case so that a caller can report and fail in one return statement. A null
// error drops the message, and text beyond 255 characters is cut.
bool xbe_fail(std::string* error, const char* fmt, ...) {
  if (error) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    *error = text;
  }
  return false;
}

}  // namespace

// On failure *out keeps the fields read up to that point, so only a true result makes it usable.
bool xbe_parse(const uint8_t* image, size_t size, XbeInfo* out, std::string* error) {
  *out = XbeInfo{};
  // The fixed header fields below are read without further bounds checks and rely on this minimum.
  if (image == nullptr || size < kXbeHeaderMin)
    return xbe_fail(error, "XBE image too short: %zu bytes, the header needs %u", size,
                    kXbeHeaderMin);
  if (xbe_rd32(image, 0) != kXbeMagic) return xbe_fail(error, "XBE image has no XBEH magic");

  XbeInfo& x = *out;
  x.base_address = xbe_rd32(image, kXbeOffBaseAddress);
  x.size_of_headers = xbe_rd32(image, kXbeOffSizeOfHeaders);
  x.size_of_image = xbe_rd32(image, kXbeOffSizeOfImage);
  x.time_date = xbe_rd32(image, kXbeOffTimeDate);
  x.certificate_address = xbe_rd32(image, kXbeOffCertificate);
  x.section_count = xbe_rd32(image, kXbeOffSectionCount);
  x.section_headers_address = xbe_rd32(image, kXbeOffSectionHeaders);
  x.init_flags = xbe_rd32(image, kXbeOffInitFlags);
  x.entry_point_raw = xbe_rd32(image, kXbeOffEntryPoint);
  x.tls_address = xbe_rd32(image, kXbeOffTls);
  x.kernel_thunk_raw = xbe_rd32(image, kXbeOffKernelThunk);
  // Decoded here but judged only after the sections, so a bad certificate or section is reported
  // ahead of a bad entry point or thunk address.
  x.entry_point = xbe_decode_entry_point(x.entry_point_raw, &x.entry_point_valid);
  x.kernel_thunk_address = xbe_decode_kernel_thunk(x.kernel_thunk_raw, &x.kernel_thunk_valid);

  // Certificate: strictly above the base address and wholly inside the image.
  uint64_t cert;
  if (x.certificate_address <= x.base_address ||
      !xbe_file_offset(x.certificate_address, x.base_address, kXbeCertSize, size, &cert))
    return xbe_fail(error, "XBE certificate at 0x%08X (base 0x%08X) is outside the %zu-byte image",
                    x.certificate_address, x.base_address, size);
  x.title_id = xbe_rd32(image, cert + kXbeCertOffTitleId);
  x.cert_version = xbe_rd32(image, cert + kXbeCertOffVersion);
  // A name that fills every slot needs no terminator.
  for (uint32_t i = 0; i < kXbeCertTitleNameChars; ++i) {
    uint16_t ch;
    std::memcpy(&ch, image + cert + kXbeCertOffTitleName + 2 * i, sizeof ch);
    if (ch == 0) break;
    x.title_name.push_back(static_cast<char16_t>(ch));
  }

  // Section headers: all of them inside the image (this also bounds the count by the image size).
  uint64_t headers;
  if (!xbe_file_offset(x.section_headers_address, x.base_address,
                       static_cast<uint64_t>(x.section_count) * kXbeSectionHeaderSize, size,
                       &headers))
    return xbe_fail(error, "XBE section headers (%u at 0x%08X) are outside the %zu-byte image",
                    x.section_count, x.section_headers_address, size);
  // Has to stay after the check above: the count is a raw 32-bit field and could otherwise ask for
  // billions of entries.
  x.sections.reserve(x.section_count);
  for (uint32_t i = 0; i < x.section_count; ++i) {
    uint64_t h = headers + static_cast<uint64_t>(i) * kXbeSectionHeaderSize;
    XbeSection s;
    s.flags = xbe_rd32(image, h + 0x00);
    s.virtual_address = xbe_rd32(image, h + 0x04);
    s.virtual_size = xbe_rd32(image, h + 0x08);
    s.raw_offset = xbe_rd32(image, h + 0x0C);
    s.raw_size = xbe_rd32(image, h + 0x10);
    s.name_address = xbe_rd32(image, h + 0x14);
    s.name = xbe_section_name(image, size, x.base_address, s.name_address);
    // Only the smaller size has to exist in the file. With raw size 0x200 and virtual size 0x1000,
    // 0x200 bytes are needed and the rest is zero fill.
    uint64_t n = std::min(s.raw_size, s.virtual_size);
    // The sum is 64-bit because 0xFFFFF000 + 0x2000 would wrap to 0x1000 in 32 bits and pass as a
    // low address.
    if (s.virtual_address < kXbeHeaderGuestAddress ||
        static_cast<uint64_t>(s.virtual_address) + s.virtual_size > kXbeGuestRamSize)
      return xbe_fail(error, "XBE section %u (%s) at 0x%08X+%u lies outside guest RAM", i,
                      s.name.c_str(), s.virtual_address, s.virtual_size);
    // A section without file data may carry any raw offset.
    if (n != 0 && !xbe_in_image(s.raw_offset, n, size))
      return xbe_fail(error, "XBE section %u (%s) raw data 0x%08X+%u runs past the %zu-byte image",
                      i, s.name.c_str(), s.raw_offset, static_cast<uint32_t>(n), size);
    x.sections.push_back(std::move(s));
  }

  if (!x.entry_point_valid)
    return xbe_fail(error, "XBE entry point 0x%08X out of range (raw=0x%08X)", x.entry_point,
                    x.entry_point_raw);
  if (!x.kernel_thunk_valid)
    return xbe_fail(error, "XBE kernel thunk VA 0x%08X out of range (raw=0x%08X)",
                    x.kernel_thunk_address, x.kernel_thunk_raw);

  // TLS directory: a guest address; found in the headers or in a section's raw data.
  if (x.tls_address != 0) {
    uint64_t off = 0;
    // The headers map straight from the base address, so they are tried first; the first
    // comparison keeps the subtraction from wrapping.
    bool found = x.tls_address >= x.base_address &&
                 x.tls_address - x.base_address < x.size_of_headers &&
                 xbe_file_offset(x.tls_address, x.base_address, kXbeTlsDirectorySize, size, &off);
    for (const XbeSection& s : x.sections) {
      if (found) break;
      uint64_t n = std::min(s.raw_size, s.virtual_size);
      if (x.tls_address < s.virtual_address) continue;
      uint64_t within = static_cast<uint64_t>(x.tls_address) - s.virtual_address;
      // A directory reaching into the zero-filled tail has no bytes in the file to read.
      if (within + kXbeTlsDirectorySize > n) continue;
      // For a section at 0x20000 with raw offset 0x3000, a directory at 0x20010 is 0x10 within and
      // is read from file offset 0x3010.
      off = s.raw_offset + within;
      found = xbe_in_image(off, kXbeTlsDirectorySize, size);
    }
    if (!found)
      return xbe_fail(error, "XBE TLS directory at 0x%08X is not inside the image", x.tls_address);
    x.tls.present = true;
    x.tls.raw_start = xbe_rd32(image, off + 0x00);
    x.tls.raw_end = xbe_rd32(image, off + 0x04);
    x.tls.index_address = xbe_rd32(image, off + 0x08);
    x.tls.callback_address = xbe_rd32(image, off + 0x0C);
    x.tls.zero_fill_size = xbe_rd32(image, off + 0x10);
    x.tls.characteristics = xbe_rd32(image, off + 0x14);
  }
  return true;
}

// Has no failure return: callers judge the outcome by sections_loaded and section_errors. A null
// image is treated as an empty one, which copies nothing and resets both ranges to {0, 0}.
XbeLoadResult xbe_load_sections(const uint8_t* image, size_t size) {
  XbeLoadResult r{};
  if (image == nullptr) size = 0;

  // Headers.
  uint32_t header_size = 4096;
  if (size >= 0x10C) {
    uint32_t field = xbe_rd32(image, kXbeOffSizeOfHeaders);
    // A size outside 1 to 0x10000 is ignored in favour of 4096, and the result is then cut to the
    // image. A field of 0x20000 in a 3000-byte image thus copies 3000 bytes.
    if (field >= 1 && field <= 0x10000) header_size = field;
  }
  r.header_bytes = static_cast<uint32_t>(std::min<size_t>(header_size, size));
  if (r.header_bytes) std::memcpy(guest_ptr(kXbeHeaderGuestAddress), image, r.header_bytes);
  std::fprintf(stderr, "  XBE header: %u bytes at %p (Xbox VA 0x%08X)\n", r.header_bytes,
               static_cast<void*>(guest_ptr(kXbeHeaderGuestAddress)), kXbeHeaderGuestAddress);

  // Section headers; an image too short to hold these fields has none.
  uint32_t base = 0, count = 0, headers_va = 0;
  if (size >= kXbeOffSectionHeaders + 4) {
    base = xbe_rd32(image, kXbeOffBaseAddress);
    count = xbe_rd32(image, kXbeOffSectionCount);
    headers_va = xbe_rd32(image, kXbeOffSectionHeaders);
  }
  // This is the count the header claims, not the number loaded.
  r.section_count = count;
  // Wraps when headers_va is below base; the value is then only printed, since the loop tests for
  // that case before reading.
  uint32_t headers_off = headers_va - base;
  std::fprintf(stderr, "  XBE sections: %u (headers at file offset 0x%08X)\n", count, headers_off);

  uint32_t image_lo = UINT32_MAX, image_hi = 0, code_lo = UINT32_MAX, code_hi = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Stop at the first header that is not wholly inside the image (a wrapped offset is outside).
    uint64_t h =
        static_cast<uint64_t>(headers_off) + static_cast<uint64_t>(i) * kXbeSectionHeaderSize;
    // Later headers lie further on, so none of them could fit either. This also ends the loop
    // early when the count is absurdly large.
    if (headers_va < base || !xbe_in_image(h, kXbeSectionHeaderSize, size)) break;
    uint32_t flags = xbe_rd32(image, h + 0x00);
    uint32_t va = xbe_rd32(image, h + 0x04);
    uint32_t vsize = xbe_rd32(image, h + 0x08);
    uint32_t raw = xbe_rd32(image, h + 0x0C);
    uint32_t rsize = xbe_rd32(image, h + 0x10);
    std::string name = xbe_section_name(image, size, base, xbe_rd32(image, h + 0x14));
    // A section outside guest RAM is skipped without a message: it counts neither as loaded nor as
    // an error, and does not widen the ranges.
    if (va < kXbeHeaderGuestAddress || static_cast<uint64_t>(va) + vsize > kXbeGuestRamSize)
      continue;
    // Clearing comes before the copy, so the part beyond the raw data reads as zero whatever the
    // memory held before.
    std::memset(guest_ptr(va), 0, vsize);
    uint32_t n = std::min(rsize, vsize);
    if (n == 0 || xbe_in_image(raw, n, size)) {
      if (n) std::memcpy(guest_ptr(va), image + raw, n);
      r.bytes_copied += n;
      ++r.sections_loaded;
    } else {
      std::fprintf(stderr,
                   "  WARNING: section %u (%s) raw data 0x%08X+%u runs past the %zu-byte image -- "
                   "left zeroed\n",
                   i, name.c_str(), raw, n, size);
      ++r.section_errors;
    }
    // Sections left zeroed for lack of data still count here, because they occupy their guest
    // addresses.
    image_lo = std::min(image_lo, va);
    image_hi = std::max(image_hi, va + vsize);
    // The code range is a single span, gaps included: executable sections at 0x11000-0x12000 and
    // 0x30000-0x31000 give 0x11000-0x31000.
    if (flags & kXbeSectionExecutable) {
      code_lo = std::min(code_lo, va);
      code_hi = std::max(code_hi, va + vsize);
    }
    std::fprintf(stderr, "  [%2u] %-12s VA=0x%08X vsize=%-8u raw=0x%08X rsize=%-8u%s\n", i,
                 name.c_str(), va, vsize, raw, rsize, rsize < vsize ? " (BSS)" : "");
  }
  // A high end still at zero means nothing was placed; the untouched low end of UINT32_MAX must
  // not be published.
  xbe_image_range = image_hi ? XbeImageRange{image_lo, image_hi} : XbeImageRange{0, 0};
  icall_code_range = code_hi ? IcallCodeRange{code_lo, code_hi} : IcallCodeRange{0, 0};

  xbe_last_load = r;
  std::fprintf(stderr, "  Loaded %d/%u sections (%zu bytes total)\n", r.sections_loaded, count,
               r.bytes_copied);
  if (r.section_errors)
    std::fprintf(stderr,
                 "  ERROR: %d section(s) had no data in the image -- the XBE is truncated or was "
                 "read short; the title will not run\n",
                 r.section_errors);
  return r;
}
