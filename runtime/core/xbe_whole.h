// Whether a default.xbe file is whole: whether every part that the memory layout reads from it
// (the image header, the section headers and each section's data) lies inside the file. The game
// program judges the image it read before it builds anything from it, and the launcher's
// installer judges the copy it is about to install by the same rules, so that the two programs
// never disagree about one file.
//
// No Windows header and no guest memory: the launcher builds this file into itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class XbeDamage : uint8_t {
  kNone = 0,            // whole
  kUnreadable,          // a read of the file failed
  kNoMagic,             // it does not begin with "XBEH"
  kHeaderCut,           // it ends inside its image header
  kSectionHeadersPast,  // its section headers do not lie wholly inside it
  kSectionDataPast,     // the data of one or more sections runs past its end
};

struct XbeWholeness {
  XbeDamage damage = XbeDamage::kNone;
  uint64_t file_size = 0;
  uint32_t header_size = 0;     // the bytes of the header the file must hold (kHeaderCut)
  uint32_t section_count = 0;   // the header's section count
  uint64_t headers_offset = 0;  // file offset of the section headers (kSectionHeadersPast)
  bool headers_before_base = false;  // their address lies below the image's base address
  uint32_t sections_past = 0;   // sections whose data runs past the end (kSectionDataPast)
  uint32_t first_past = 0;      // the first of them: its number, raw offset and data bytes
  uint32_t first_past_offset = 0;
  uint32_t first_past_bytes = 0;

  bool whole() const { return damage == XbeDamage::kNone; }
};

// Reads `bytes` bytes at `offset` of the file being judged; true only when all were read.
using XbeFileRead = bool (*)(void* context, uint64_t offset, void* buffer, uint32_t bytes);

// Judges a file of `file_size` bytes read through `read`. Reads the image header, then the
// section headers (only once they are known to lie inside the file), nothing of the sections'
// data. A section's data is min(raw size, virtual size) bytes at its raw offset, as the layout
// copies it; a section without data is whole.
XbeWholeness xbe_judge_file(XbeFileRead read, void* context, uint64_t file_size);
// The same over an image held in memory.
XbeWholeness xbe_judge_image(const uint8_t* image, size_t size);

// What is wrong, as the end of a sentence about the file ("it ends after 512 bytes, inside its
// 4096-byte header"); empty for a whole file.
std::string xbe_damage_text(const XbeWholeness& w);
