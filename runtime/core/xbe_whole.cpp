// The judgement of a default.xbe file; see xbe_whole.h.
#include "runtime/core/xbe_whole.h"

#include <algorithm>
#include <cstdarg>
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

// The section headers are read in pieces of this many (their count is bounded by the size of the
// headers before any is read, but that may be large).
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

XbeJudgement& damaged(XbeJudgement& j, XbeDamage damage, const char* format, ...)
    __attribute__((format(gnu_printf, 3, 4)));
XbeJudgement& damaged(XbeJudgement& j, XbeDamage damage, const char* format, ...) {
  char text[320];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  j.verdict = XbeVerdict::kDamaged;
  j.damage = damage;
  j.reason = text;
  return j;
}

XbeJudgement& unreadable(XbeJudgement& j) {
  return damaged(j, XbeDamage::kUnreadable, "it could not be read");
}

}  // namespace

XbeJudgement xbe_judge_file(XbeFileRead read, void* context, uint64_t file_size) {
  XbeJudgement j;
  j.file_size = file_size;
  const auto size = static_cast<unsigned long long>(file_size);

  // The image header: its magic, then all of it, then all that its size of headers gives.
  uint8_t header[kXbeHeaderReadSize];
  const auto head = static_cast<uint32_t>(std::min<uint64_t>(file_size, sizeof header));
  if (head != 0 && !read(context, 0, header, head)) return unreadable(j);
  if (head >= 4 && word_at(header) != kXbeMagic) {
    return damaged(j, XbeDamage::kNoMagic, "it does not begin with \"XBEH\"");
  }
  if (file_size < kXbeHeaderReadSize) {
    return damaged(j, XbeDamage::kHeaderCut, "it ends after %llu byte%s, inside its %u-byte header",
                   size, size == 1 ? "" : "s", kXbeHeaderReadSize);
  }
  const uint32_t base = word_at(header + kXbeOffBaseAddress);
  const uint32_t headers = word_at(header + kXbeOffSizeOfHeaders);
  const uint32_t image = word_at(header + kXbeOffSizeOfImage);
  if (headers < kXbeHeaderReadSize) {
    return damaged(j, XbeDamage::kHeadersImpossible,
                   "its headers of %u bytes do not hold its %u-byte image header", headers,
                   kXbeHeaderReadSize);
  }
  if (headers > file_size) {
    return damaged(j, XbeDamage::kHeaderCut, "it ends after %llu bytes, inside its %u-byte header",
                   size, headers);
  }
  if (image < headers) {
    return damaged(j, XbeDamage::kHeadersImpossible,
                   "its image size of %u bytes does not hold its %u bytes of headers", image,
                   headers);
  }
  const uint64_t image_end = uint64_t{base} + image;  // may pass 4 GB: then nothing lies inside

  // The certificate, inside the headers after the base address.
  const uint32_t certificate = word_at(header + kXbeOffCertificate);
  const uint64_t cert_offset = uint64_t{certificate} - base;
  if (certificate <= base || cert_offset > headers || kXbeCertSize > headers - cert_offset) {
    return damaged(j, XbeDamage::kCertificateOutside,
                   "its certificate at 0x%08X does not lie inside its %u bytes of headers at "
                   "0x%08X",
                   certificate, headers, base);
  }

  // The section headers, all of them inside the file and its headers (this also bounds the
  // count: at most the headers' size over 56).
  const uint32_t headers_va = word_at(header + kXbeOffSectionHeaders);
  j.section_count = word_at(header + kXbeOffSectionCount);
  // Without sections the layout places nothing: no code of the title would be there to run.
  if (j.section_count == 0) return damaged(j, XbeDamage::kNoSections, "it has no sections");
  const uint64_t headers_bytes = uint64_t{j.section_count} * kXbeSectionHeaderSize;
  if (headers_va < base) {
    return damaged(j, XbeDamage::kSectionHeadersPast, "its %u section headers lie before its start",
                   j.section_count);
  }
  const uint64_t headers_offset = uint64_t{headers_va} - base;
  if (headers_offset > file_size || headers_bytes > file_size - headers_offset) {
    return damaged(j, XbeDamage::kSectionHeadersPast,
                   "its %u section headers at offset 0x%llX run past its end at %llu bytes",
                   j.section_count, static_cast<unsigned long long>(headers_offset), size);
  }
  if (headers_offset > headers || headers_bytes > headers - headers_offset) {
    return damaged(j, XbeDamage::kSectionHeadersPast,
                   "its %u section headers at offset 0x%llX run past its %u bytes of headers",
                   j.section_count, static_cast<unsigned long long>(headers_offset), headers);
  }

  // The entry point, decoded as the format stores it; the title starts there, so it must lie in
  // one of the sections the layout places.
  const uint32_t entry = xbe_decode_entry_point(word_at(header + kXbeOffEntryPoint), nullptr);
  bool entry_placed = false;

  // Each section: inside the image and guest RAM (the layout skips any other), its data inside
  // the file.
  uint32_t sections_past = 0, first_past = 0, first_past_offset = 0, first_past_bytes = 0;
  std::vector<uint8_t> piece(std::min(j.section_count, kHeadersPerRead) * kXbeSectionHeaderSize);
  for (uint64_t first = 0; first < j.section_count; first += kHeadersPerRead) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(j.section_count - first, kHeadersPerRead));
    if (!read(context, headers_offset + first * kXbeSectionHeaderSize, piece.data(),
              n * kXbeSectionHeaderSize)) {
      return unreadable(j);
    }
    for (uint32_t k = 0; k < n; ++k) {
      const uint8_t* h = piece.data() + k * kXbeSectionHeaderSize;
      const auto number = static_cast<uint32_t>(first + k);
      const uint32_t va = word_at(h + 0x04);
      const uint32_t virtual_size = word_at(h + 0x08);
      const uint32_t raw_offset = word_at(h + 0x0C);
      const uint32_t raw_size = word_at(h + 0x10);
      const uint64_t end = uint64_t{va} + virtual_size;
      if (va < base || end > image_end) {
        return damaged(j, XbeDamage::kSectionOutside,
                       "its section %u at 0x%08X (%u bytes) lies outside its image at 0x%08X to "
                       "0x%08llX",
                       number, va, virtual_size, base, static_cast<unsigned long long>(image_end));
      }
      if (va < kXbeHeaderGuestAddress || end > kXbeGuestRamSize) {
        return damaged(j, XbeDamage::kSectionOutside,
                       "its section %u at 0x%08X (%u bytes) lies outside the guest memory at "
                       "0x%08X to 0x%08X",
                       number, va, virtual_size, kXbeHeaderGuestAddress, kXbeGuestRamSize);
      }
      if (entry >= va && entry < end) entry_placed = true;
      const uint32_t bytes = std::min(raw_size, virtual_size);
      if (bytes == 0 || (raw_offset <= file_size && bytes <= file_size - raw_offset)) continue;
      if (sections_past++ == 0) {
        first_past = number;
        first_past_offset = raw_offset;
        first_past_bytes = bytes;
      }
    }
  }
  if (sections_past != 0) {
    return damaged(j, XbeDamage::kSectionDataPast,
                   "the data of %u of its %u sections runs past its end at %llu bytes (section "
                   "%u: %u bytes at offset 0x%X)",
                   sections_past, j.section_count, size, first_past, first_past_bytes,
                   first_past_offset);
  }

  if (entry < base || entry >= image_end) {
    return damaged(j, XbeDamage::kEntryOutside,
                   "its entry point 0x%08X lies outside its image at 0x%08X to 0x%08llX", entry,
                   base, static_cast<unsigned long long>(image_end));
  }
  if (!entry_placed) {
    return damaged(j, XbeDamage::kEntryInNoSection,
                   "its entry point 0x%08X lies in none of its %u sections", entry,
                   j.section_count);
  }

  // The kernel thunk table: the title reaches every kernel export through it, so it must lie
  // inside the image. The layout decodes its address with the retail key when that gives an
  // address in guest memory, else with the debug key; the two keys differ in their top bits, so
  // at most one of them gives such an address, and the table lies inside the image with either
  // key exactly when it does with the layout's.
  const uint32_t thunk_raw = word_at(header + kXbeOffKernelThunk);
  bool thunk_in_ram = false;
  const uint32_t thunk = xbe_decode_kernel_thunk(thunk_raw, &thunk_in_ram);
  if (!thunk_in_ram || thunk < base || uint64_t{thunk} + 4 > image_end) {
    return damaged(j, XbeDamage::kThunkOutside,
                   "its kernel thunk table address, stored as 0x%08X, decodes with neither key to "
                   "an address inside its image at 0x%08X to 0x%08llX",
                   thunk_raw, base, static_cast<unsigned long long>(image_end));
  }

  // Whole: the certificate names the game and its release.
  uint8_t cert[kXbeCertSize];
  if (!read(context, cert_offset, cert, sizeof cert)) return unreadable(j);
  j.title_id = word_at(cert + kXbeCertOffTitleId);
  j.cert_version = word_at(cert + kXbeCertOffVersion);
  if (j.title_id != kXbeGameTitleId) {
    j.verdict = XbeVerdict::kAnotherGame;
  } else if (j.cert_version == 1) {
    j.verdict = XbeVerdict::kUs;
  } else if (j.cert_version == 2) {
    j.verdict = XbeVerdict::kEuropean;
  } else {
    j.verdict = XbeVerdict::kAnotherVersion;
  }
  return j;
}

XbeJudgement xbe_judge_image(const uint8_t* image, size_t size) {
  MemoryImage m{image, image != nullptr ? size : 0};
  return xbe_judge_file(memory_read, &m, m.size);
}

std::string xbe_judgement_text(const XbeJudgement& j) {
  char text[160];
  switch (j.verdict) {
    case XbeVerdict::kDamaged:
      return j.reason;
    case XbeVerdict::kAnotherGame:
      std::snprintf(text, sizeof text, "its title ID is 0x%08X, not the game's 0x%08X", j.title_id,
                    kXbeGameTitleId);
      return text;
    case XbeVerdict::kAnotherVersion:
      std::snprintf(text, sizeof text,
                    "its certificate version is %u, where the US release has 1 and the European "
                    "release 2",
                    j.cert_version);
      return text;
    case XbeVerdict::kUs:
    case XbeVerdict::kEuropean:
      break;
  }
  return std::string();
}

std::string xbe_judgement_said(const XbeJudgement& j) {
  switch (j.verdict) {
    case XbeVerdict::kUs:
      return "is the US release";
    case XbeVerdict::kEuropean:
      return "is the European release";
    case XbeVerdict::kAnotherGame:
      return "belongs to another game: " + xbe_judgement_text(j);
    case XbeVerdict::kAnotherVersion:
      return "is of another version of the game: " + xbe_judgement_text(j);
    case XbeVerdict::kDamaged:
      break;
  }
  return "is damaged or incomplete: " + xbe_judgement_text(j);
}

const char* xbe_place_text(XbePlace place) {
  switch (place) {
    case XbePlace::kFolder:
      return "default.xbe is a folder, not a file";
    case XbePlace::kNotAFile:
      return "default.xbe is a pipe or a device";
    case XbePlace::kBrokenLink:
      return "default.xbe is a link to nothing";
    case XbePlace::kFile:
    case XbePlace::kNothing:
      break;
  }
  return "";
}
