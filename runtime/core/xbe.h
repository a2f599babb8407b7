// The Xbox executable (default.xbe): reading its header, certificate, section headers and TLS
// directory from an in-memory image, and placing its headers and sections into guest memory.
//
// Every read is bounds-checked against the image: a truncated or hostile image gives a failure
// (or, when placing, a skipped section and a diagnostic), never a read outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Image header layout (byte offsets from the start of the file).
constexpr uint32_t kXbeMagic = 0x48454258;  // "XBEH" read as a little-endian dword
constexpr uint32_t kXbeHeaderReadSize = 384;
constexpr uint32_t kXbeOffBaseAddress = 0x104;
constexpr uint32_t kXbeOffSizeOfHeaders = 0x108;
constexpr uint32_t kXbeOffSizeOfImage = 0x10C;
constexpr uint32_t kXbeOffTimeDate = 0x114;
constexpr uint32_t kXbeOffCertificate = 0x118;
constexpr uint32_t kXbeOffSectionCount = 0x11C;
constexpr uint32_t kXbeOffSectionHeaders = 0x120;
constexpr uint32_t kXbeOffInitFlags = 0x124;
constexpr uint32_t kXbeOffEntryPoint = 0x128;
constexpr uint32_t kXbeOffTls = 0x12C;
constexpr uint32_t kXbeOffKernelThunk = 0x158;
constexpr uint32_t kXbeHeaderMin = 0x178;  // the fixed fields of the image header

// Certificate layout (offsets from the certificate).
constexpr uint32_t kXbeCertOffTitleId = 0x08;
constexpr uint32_t kXbeCertOffTitleName = 0x0C;
constexpr uint32_t kXbeCertTitleNameChars = 40;
constexpr uint32_t kXbeCertOffVersion = 0xAC;
constexpr uint32_t kXbeCertSize = 176;

// Section header layout (56 bytes each).
constexpr uint32_t kXbeSectionHeaderSize = 56;
constexpr uint32_t kXbeSectionExecutable = 0x4;  // flag bit 2

// TLS directory layout (24 bytes).
constexpr uint32_t kXbeTlsDirectorySize = 24;

// The XOR keys with which the format stores the entry point and the kernel thunk table address.
constexpr uint32_t kXbeEntryKeyRetail = 0xA8FC57AB;
constexpr uint32_t kXbeEntryKeyDebug = 0x94859D4B;
constexpr uint32_t kXbeThunkKeyRetail = 0x5B6D40B6;
constexpr uint32_t kXbeThunkKeyDebug = 0xEFB1F152;

// Guest RAM size and where the image headers are copied.
constexpr uint32_t kXbeGuestRamSize = 0x4000000;
constexpr uint32_t kXbeHeaderGuestAddress = 0x10000;

struct XbeSection {
  uint32_t flags;
  uint32_t virtual_address;
  uint32_t virtual_size;
  uint32_t raw_offset;
  uint32_t raw_size;
  uint32_t name_address;
  std::string name;  // "?" when the name is not inside the image
};

struct XbeTlsDirectory {
  bool present;  // the header names a TLS directory and it lies inside the image
  uint32_t raw_start;
  uint32_t raw_end;
  uint32_t index_address;
  uint32_t callback_address;
  uint32_t zero_fill_size;
  uint32_t characteristics;
};

struct XbeInfo {
  // Image header.
  uint32_t base_address;
  uint32_t size_of_headers;
  uint32_t size_of_image;
  uint32_t time_date;
  uint32_t certificate_address;
  uint32_t section_count;
  uint32_t section_headers_address;
  uint32_t init_flags;
  uint32_t entry_point_raw;
  uint32_t entry_point;  // decoded
  uint32_t tls_address;
  uint32_t kernel_thunk_raw;
  uint32_t kernel_thunk_address;  // decoded
  bool entry_point_valid;         // the decoded values lie in guest RAM above the headers
  bool kernel_thunk_valid;
  // Certificate.
  uint32_t title_id;
  std::u16string title_name;  // up to the first NUL of the 40-character field
  uint32_t cert_version;
  // Sections and TLS.
  std::vector<XbeSection> sections;
  XbeTlsDirectory tls;
};

// Decodes an XOR-stored address: the retail key first, kept when the result lies in
// [0x10000, 0x4000000), else the debug key. `ok` (when not null) tells whether the result lies in
// that range. Inline: the launcher's judgement of default.xbe decodes the entry point too.
inline uint32_t xbe_decode_address(uint32_t raw, uint32_t retail_key, uint32_t debug_key,
                                   bool* ok) {
  auto in_ram = [](uint32_t a) { return a >= kXbeHeaderGuestAddress && a < kXbeGuestRamSize; };
  uint32_t v = raw ^ retail_key;
  if (!in_ram(v)) v = raw ^ debug_key;
  if (ok) *ok = in_ram(v);
  return v;
}
inline uint32_t xbe_decode_entry_point(uint32_t raw, bool* ok) {
  return xbe_decode_address(raw, kXbeEntryKeyRetail, kXbeEntryKeyDebug, ok);
}
inline uint32_t xbe_decode_kernel_thunk(uint32_t raw, bool* ok) {
  return xbe_decode_address(raw, kXbeThunkKeyRetail, kXbeThunkKeyDebug, ok);
}

// Reads and validates an image. On failure answers false and puts a one-line reason into *error
// (when error is not null); *out then holds what was read before the failure.
bool xbe_parse(const uint8_t* image, size_t size, XbeInfo* out, std::string* error);

// [lo, hi) of all sections placed by xbe_load_sections; hi = 0 when none was placed.
struct XbeImageRange {
  uint32_t lo;
  uint32_t hi;
};
extern XbeImageRange xbe_image_range;

struct XbeLoadResult {
  uint32_t header_bytes;   // bytes of headers copied to guest 0x10000
  uint32_t section_count;  // the header's section count
  int sections_loaded;     // placed without error
  int section_errors;      // raw data outside the image
  size_t bytes_copied;     // raw bytes copied into sections
};

// Places the image into guest memory (guest_base must be set, with 64 MB of RAM from guest 0):
// copies the headers to guest 0x10000, then zero-fills and copies each section that lies inside
// RAM above the headers, and sets xbe_image_range and icall_code_range. Lenient like a loader
// must be: what cannot be placed is reported on standard error and skipped. Never reads outside
// the image or writes outside guest RAM.
XbeLoadResult xbe_load_sections(const uint8_t* image, size_t size);
// What the last xbe_load_sections placed (zeros before it ran): start-up tells a title that cannot
// run as laid out by it.
extern XbeLoadResult xbe_last_load;
