// Test support: writes small Xbox executables in the published layout, for the reader's tests.
//
// File layout of a written image (base address `base`, headers `headers_size` bytes, 0x1000 unless
// asked otherwise):
//   0x000 image header, 0x180 certificate, 0x240 TLS directory (when asked for),
//   0x300 section headers, then their names, then from the headers' end each section's raw data
//   in order. The image size is what holds the headers and every section from the base address.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/xbe.h"
#include "runtime/core/xbe_whole.h"

constexpr uint32_t kTestXbeCertOffset = 0x180;
constexpr uint32_t kTestXbeTlsOffset = 0x240;
constexpr uint32_t kTestXbeSectionHeadersOffset = 0x300;
constexpr uint32_t kTestXbeHeadersSize = 0x1000;

struct TestXbeSection {
  std::string name;
  uint32_t flags = 0;
  uint32_t virtual_address = 0;
  uint32_t virtual_size = 0;
  std::vector<uint8_t> data;  // raw data; its size is the raw size
};

struct TestXbe {
  uint32_t base = 0x10000;
  uint32_t entry_point = 0x11000;
  uint32_t kernel_thunk = 0x12000;
  bool debug_keys = false;  // encode with the debug keys instead of the retail keys
  uint32_t title_id = 0x515801A1;
  std::u16string title_name = u"Test Title";
  uint32_t cert_version = 1;
  std::vector<TestXbeSection> sections;
  bool tls = false;
  uint32_t tls_raw_start = 0, tls_raw_end = 0, tls_index = 0, tls_zero_fill = 0;
  uint32_t headers_size = kTestXbeHeadersSize;
};

// The smallest image a device test or benchmark builds the memory layout from: a 2 KB code
// section of NOPs at 0x11000 and a data section at 0x20000 that holds the kernel thunk table.
inline TestXbe test_xbe_small() {
  TestXbe x;
  x.kernel_thunk = 0x20000;
  x.sections = {
      {".text", kXbeSectionExecutable, 0x11000, 0x1000, std::vector<uint8_t>(0x800, 0x90)},
      {".data", 0, 0x20000, 0x1000, std::vector<uint8_t>(0x100, 0)}};
  return x;
}


inline void test_xbe_put32(std::vector<uint8_t>& f, size_t off, uint32_t v) {
  std::memcpy(f.data() + off, &v, 4);
}

inline std::vector<uint8_t> test_xbe_write(const TestXbe& x) {
  std::vector<uint8_t> f(x.headers_size, 0);
  std::memcpy(f.data(), "XBEH", 4);
  test_xbe_put32(f, kXbeOffBaseAddress, x.base);
  test_xbe_put32(f, kXbeOffSizeOfHeaders, x.headers_size);
  test_xbe_put32(f, kXbeOffCertificate, x.base + kTestXbeCertOffset);
  test_xbe_put32(f, kXbeOffSectionCount, static_cast<uint32_t>(x.sections.size()));
  test_xbe_put32(f, kXbeOffSectionHeaders, x.base + kTestXbeSectionHeadersOffset);
  test_xbe_put32(f, kXbeOffEntryPoint,
                 x.entry_point ^ (x.debug_keys ? kXbeEntryKeyDebug : kXbeEntryKeyRetail));
  test_xbe_put32(f, kXbeOffKernelThunk,
                 x.kernel_thunk ^ (x.debug_keys ? kXbeThunkKeyDebug : kXbeThunkKeyRetail));

  const uint32_t c = kTestXbeCertOffset;
  test_xbe_put32(f, c + 0x00, kXbeCertSize);
  test_xbe_put32(f, c + kXbeCertOffTitleId, x.title_id);
  for (size_t i = 0; i < x.title_name.size() && i < kXbeCertTitleNameChars; ++i) {
    uint16_t ch = static_cast<uint16_t>(x.title_name[i]);
    std::memcpy(f.data() + c + kXbeCertOffTitleName + 2 * i, &ch, 2);
  }
  test_xbe_put32(f, c + kXbeCertOffVersion, x.cert_version);

  if (x.tls) {
    test_xbe_put32(f, kXbeOffTls, x.base + kTestXbeTlsOffset);
    test_xbe_put32(f, kTestXbeTlsOffset + 0x00, x.tls_raw_start);
    test_xbe_put32(f, kTestXbeTlsOffset + 0x04, x.tls_raw_end);
    test_xbe_put32(f, kTestXbeTlsOffset + 0x08, x.tls_index);
    test_xbe_put32(f, kTestXbeTlsOffset + 0x10, x.tls_zero_fill);
  }

  uint32_t names = kTestXbeSectionHeadersOffset +
                   static_cast<uint32_t>(x.sections.size()) * kXbeSectionHeaderSize;
  for (size_t i = 0; i < x.sections.size(); ++i) {
    const TestXbeSection& s = x.sections[i];
    size_t h = kTestXbeSectionHeadersOffset + i * kXbeSectionHeaderSize;
    uint32_t raw = static_cast<uint32_t>(f.size());
    test_xbe_put32(f, h + 0x00, s.flags);
    test_xbe_put32(f, h + 0x04, s.virtual_address);
    test_xbe_put32(f, h + 0x08, s.virtual_size);
    test_xbe_put32(f, h + 0x0C, raw);
    test_xbe_put32(f, h + 0x10, static_cast<uint32_t>(s.data.size()));
    test_xbe_put32(f, h + 0x14, x.base + names);
    std::memcpy(f.data() + names, s.name.c_str(), s.name.size() + 1);
    names += static_cast<uint32_t>(s.name.size()) + 1;
    f.insert(f.end(), s.data.begin(), s.data.end());
  }
  uint64_t image_end = uint64_t{x.base} + x.headers_size;
  for (const TestXbeSection& s : x.sections) {
    image_end = std::max<uint64_t>(image_end, uint64_t{s.virtual_address} + s.virtual_size);
  }
  test_xbe_put32(f, kXbeOffSizeOfImage, static_cast<uint32_t>(image_end - x.base));
  return f;
}

// A US (certificate version 1) or European (2) image of the game, or of another title or version,
// of exactly `bytes` bytes (at least 0x400): headers of 0x400 bytes and one data section at 0x11000
// whose raw data, a pattern, is the rest of the file. The entry point and the kernel thunk table
// lie in that section.
inline std::vector<uint8_t> test_xbe_of_size(uint32_t title_id, uint32_t cert_version,
                                             size_t bytes) {
  TestXbe x;
  x.headers_size = 0x400;
  x.kernel_thunk = 0x11800;
  x.title_id = title_id;
  x.cert_version = cert_version;
  std::vector<uint8_t> data(bytes > x.headers_size ? bytes - x.headers_size : 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i + 0x400) * 7);
  x.sections = {{".data", 0, 0x11000,
                 std::max<uint32_t>(static_cast<uint32_t>(data.size()), 0x1000), data}};
  return test_xbe_write(x);
}

// Section header field of section i in a written image (offset 0x04 virtual address, 0x08 virtual
// size, 0x0C raw offset, 0x10 raw size, 0x14 name address).
inline void test_xbe_set_section_field(std::vector<uint8_t>& f, size_t i, uint32_t field,
                                       uint32_t v) {
  test_xbe_put32(f, kTestXbeSectionHeadersOffset + i * kXbeSectionHeaderSize + field, v);
}

// Copies of a whole image written by test_xbe_write (of the US release, base 0x10000, headers of
// 0x1000 bytes, its last section ending its image) that are not the game as the game programs
// start it, each with what the judgement of default.xbe says of it; and the European release.
struct TestXbeCopy {
  const char* what;
  XbeVerdict verdict;
  std::vector<uint8_t> bytes;
};
inline std::vector<TestXbeCopy> test_xbe_copies_not_the_game(const std::vector<uint8_t>& whole) {
  using V = XbeVerdict;
  const auto word = [&](uint32_t at) {
    uint32_t v;
    std::memcpy(&v, whole.data() + at, 4);
    return v;
  };
  const auto with = [&](uint32_t at, uint32_t v) {
    std::vector<uint8_t> f = whole;
    test_xbe_put32(f, at, v);
    return f;
  };
  const auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.begin() + n); };
  std::vector<uint8_t> random(whole.size());
  uint32_t seed = 0x2545F491;
  for (uint8_t& b : random) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  const uint32_t base = word(kXbeOffBaseAddress);
  const uint32_t image = word(kXbeOffSizeOfImage);
  return {
      {"0 bytes", V::kDamaged, {}},
      {"1 byte", V::kDamaged, cut(1)},
      {"100 bytes", V::kDamaged, cut(100)},
      {"448 bytes", V::kDamaged, cut(448)},
      {"\"XBEX\"", V::kDamaged, {'X', 'B', 'E', 'X'}},
      {"zero-filled", V::kDamaged, std::vector<uint8_t>(whole.size(), 0)},
      {"random bytes", V::kDamaged, random},
      {"base 0xFFFF0000", V::kDamaged, with(kXbeOffBaseAddress, 0xFFFF0000)},
      {"base 0", V::kDamaged, with(kXbeOffBaseAddress, 0)},
      {"image size 0", V::kDamaged, with(kXbeOffSizeOfImage, 0)},
      {"an image size short of its last section", V::kDamaged, with(kXbeOffSizeOfImage, image - 1)},
      {"an entry point past its image", V::kDamaged,
       with(kXbeOffEntryPoint, (base + image) ^ kXbeEntryKeyRetail)},
      // Inside the image, in its headers, which are no section.
      {"an entry point in none of its sections", V::kDamaged,
       with(kXbeOffEntryPoint, (base + 0x200) ^ kXbeEntryKeyRetail)},
      {"no sections", V::kDamaged, with(kXbeOffSectionCount, 0)},
      // Decoded with either key, these lie outside guest memory.
      {"a kernel thunk address stored as 0", V::kDamaged, with(kXbeOffKernelThunk, 0)},
      {"a kernel thunk address stored as 0xFFFFFFFF", V::kDamaged,
       with(kXbeOffKernelThunk, 0xFFFFFFFF)},
      {"a kernel thunk table past its image", V::kDamaged,
       with(kXbeOffKernelThunk, (base + image) ^ kXbeThunkKeyRetail)},
      {"cut inside its last section", V::kDamaged, cut(whole.size() - 1)},
      {"another game", V::kAnotherGame, with(kTestXbeCertOffset + kXbeCertOffTitleId, 0x4D530004)},
      {"another version", V::kAnotherVersion, with(kTestXbeCertOffset + kXbeCertOffVersion, 3)},
      {"the European release", V::kEuropean, with(kTestXbeCertOffset + kXbeCertOffVersion, 2)},
  };
}
