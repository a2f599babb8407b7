// The judgement of a default.xbe file; see xbe_whole.h.
#include "runtime/core/xbe_whole.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/core/xbe.h"

namespace {

uint32_t word_at(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The section headers are read in pieces of this many (a count is bounded by the file's size
// before any is read, but the file may be large).
constexpr uint32_t kHeadersPerRead = 1024;

struct MemoryImage {
  const uint8_t* data;
  size_t size;
};

bool memory_read(void* context, uint64_t offset, void* buffer, uint32_t bytes) {
  const auto* m = static_cast<const MemoryImage*>(context);
  if (offset > m->size || bytes > m->size - offset) return false;
  std::memcpy(buffer, m->data + offset, bytes);
  return true;
}

}  // namespace

XbeWholeness xbe_judge_file(XbeFileRead read, void* context, uint64_t file_size) {
  XbeWholeness w;
  w.file_size = file_size;

  // The image header: its magic, then its fixed fields, then all that its size of headers gives.
  uint8_t header[kXbeHeaderMin];
  const uint32_t head = static_cast<uint32_t>(std::min<uint64_t>(file_size, sizeof header));
  if (head != 0 && !read(context, 0, header, head)) {
    w.damage = XbeDamage::kUnreadable;
    return w;
  }
  if (head >= 4 && word_at(header) != kXbeMagic) {
    w.damage = XbeDamage::kNoMagic;
    return w;
  }
  w.header_size = kXbeHeaderMin;
  if (file_size < kXbeHeaderMin) {
    w.damage = XbeDamage::kHeaderCut;
    return w;
  }
  const uint32_t size_of_headers = word_at(header + kXbeOffSizeOfHeaders);
  if (size_of_headers > file_size) {
    w.header_size = size_of_headers;
    w.damage = XbeDamage::kHeaderCut;
    return w;
  }

  // The section headers, all of them inside the file (this also bounds the count).
  const uint32_t base = word_at(header + kXbeOffBaseAddress);
  const uint32_t headers_va = word_at(header + kXbeOffSectionHeaders);
  w.section_count = word_at(header + kXbeOffSectionCount);
  const uint64_t headers_bytes = uint64_t{w.section_count} * kXbeSectionHeaderSize;
  if (w.section_count == 0) return w;
  w.headers_before_base = headers_va < base;
  w.headers_offset = w.headers_before_base ? 0 : uint64_t{headers_va} - base;
  if (w.headers_before_base || w.headers_offset > file_size ||
      headers_bytes > file_size - w.headers_offset) {
    w.damage = XbeDamage::kSectionHeadersPast;
    return w;
  }

  // Each section's data.
  std::vector<uint8_t> piece(std::min(w.section_count, kHeadersPerRead) * kXbeSectionHeaderSize);
  for (uint32_t first = 0; first < w.section_count; first += kHeadersPerRead) {
    const uint32_t n = std::min(w.section_count - first, kHeadersPerRead);
    if (!read(context, w.headers_offset + uint64_t{first} * kXbeSectionHeaderSize, piece.data(),
              n * kXbeSectionHeaderSize)) {
      w.damage = XbeDamage::kUnreadable;
      return w;
    }
    for (uint32_t k = 0; k < n; ++k) {
      const uint8_t* h = piece.data() + k * kXbeSectionHeaderSize;
      const uint32_t virtual_size = word_at(h + 0x08);
      const uint32_t raw_offset = word_at(h + 0x0C);
      const uint32_t raw_size = word_at(h + 0x10);
      const uint32_t bytes = std::min(raw_size, virtual_size);
      if (bytes == 0 || (raw_offset <= file_size && bytes <= file_size - raw_offset)) continue;
      if (w.sections_past++ == 0) {
        w.first_past = first + k;
        w.first_past_offset = raw_offset;
        w.first_past_bytes = bytes;
      }
    }
  }
  if (w.sections_past != 0) w.damage = XbeDamage::kSectionDataPast;
  return w;
}

XbeWholeness xbe_judge_image(const uint8_t* image, size_t size) {
  MemoryImage m{image, image != nullptr ? size : 0};
  return xbe_judge_file(memory_read, &m, m.size);
}

std::string xbe_damage_text(const XbeWholeness& w) {
  char text[320];
  const auto size = static_cast<unsigned long long>(w.file_size);
  switch (w.damage) {
    case XbeDamage::kNone:
      return std::string();
    case XbeDamage::kUnreadable:
      std::snprintf(text, sizeof text, "it could not be read");
      break;
    case XbeDamage::kNoMagic:
      std::snprintf(text, sizeof text, "it does not begin with \"XBEH\"");
      break;
    case XbeDamage::kHeaderCut:
      std::snprintf(text, sizeof text, "it ends after %llu bytes, inside its %u-byte header", size,
                    w.header_size);
      break;
    case XbeDamage::kSectionHeadersPast:
      if (w.headers_before_base) {
        std::snprintf(text, sizeof text, "its %u section headers lie before its start",
                      w.section_count);
      } else {
        std::snprintf(text, sizeof text,
                      "its %u section headers at offset 0x%llX run past its end at %llu bytes",
                      w.section_count, static_cast<unsigned long long>(w.headers_offset), size);
      }
      break;
    case XbeDamage::kSectionDataPast:
      std::snprintf(text, sizeof text,
                    "the data of %u of its %u sections runs past its end at %llu bytes (section "
                    "%u: %u bytes at offset 0x%X)",
                    w.sections_past, w.section_count, size, w.first_past, w.first_past_bytes,
                    w.first_past_offset);
      break;
  }
  return text;
}
