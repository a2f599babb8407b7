#include "runtime/core/xbe_whole.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "runtime/core/xbe.h"
#include "runtime/core/xbe_test_writer.h"

namespace {

constexpr size_t kImageBytes = 409600;

// An image of 409,600 bytes: headers of 4 KB, code, read-only data whose raw size is smaller
// than its virtual size, a section without data and a large data section that ends the file.
std::vector<uint8_t> whole_image() {
  TestXbe x;
  x.sections = {
      {".text", kXbeSectionExecutable, 0x11000, 0x3000, std::vector<uint8_t>(0x3000, 0x90)},
      {".rdata", 0, 0x14000, 0x2000, std::vector<uint8_t>(0x800, 7)},
      {".bss", 0, 0x16000, 0x1000, {}},
      {".data", 0, 0x20000, 0x60000,
       std::vector<uint8_t>(kImageBytes - 0x1000 - 0x3000 - 0x800, 3)},
  };
  return test_xbe_write(x);
}

void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) { std::memcpy(f.data() + at, &v, 4); }

TEST(XbeWhole, JudgesWhatTheLayoutReadsAgainstTheFileSize) {
  ASSERT_EQ(whole_image().size(), kImageBytes);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    XbeDamage want;
    const char* text;
  };
  const auto cut = [](size_t n) { return [n](std::vector<uint8_t>& f) { f.resize(n); }; };
  const Case cases[] = {
      {"whole", [](std::vector<uint8_t>&) {}, XbeDamage::kNone, ""},
      {"another magic", [](std::vector<uint8_t>& f) { f[3] = 'X'; }, XbeDamage::kNoMagic,
       "it does not begin with \"XBEH\""},
      {"cut inside the fixed fields", cut(100), XbeDamage::kHeaderCut,
       "it ends after 100 bytes, inside its 376-byte header"},
      {"cut inside the headers", cut(512), XbeDamage::kHeaderCut,
       "it ends after 512 bytes, inside its 4096-byte header"},
      {"empty", cut(0), XbeDamage::kHeaderCut, "it ends after 0 bytes, inside its 376-byte header"},
      {"cut after the headers", cut(4096), XbeDamage::kSectionDataPast,
       "the data of 3 of its 4 sections runs past its end at 4096 bytes (section 0: 12288 bytes "
       "at offset 0x1000)"},
      {"cut inside the last section", cut(196608), XbeDamage::kSectionDataPast,
       "the data of 1 of its 4 sections runs past its end at 196608 bytes (section 3: 391168 "
       "bytes at offset 0x4800)"},
      {"one byte short", cut(kImageBytes - 1), XbeDamage::kSectionDataPast,
       "the data of 1 of its 4 sections runs past its end at 409599 bytes (section 3: 391168 "
       "bytes at offset 0x4800)"},
      {"65,535 sections", [](std::vector<uint8_t>& f) { put32(f, kXbeOffSectionCount, 65535); },
       XbeDamage::kSectionHeadersPast,
       "its 65535 section headers at offset 0x300 run past its end at 409600 bytes"},
      {"section headers below the base address",
       [](std::vector<uint8_t>& f) { put32(f, kXbeOffSectionHeaders, 0x300); },
       XbeDamage::kSectionHeadersPast, "its 4 section headers lie before its start"},
      // Only min(raw size, virtual size) bytes are read: a raw size beyond the virtual size, or
      // a raw offset anywhere for a section without data, does not matter.
      {"raw size beyond the virtual size",
       [](std::vector<uint8_t>& f) { test_xbe_set_section_field(f, 1, 0x10, 0x7FFFFFFF); },
       XbeDamage::kNone, ""},
      {"no data at an offset past the end",
       [](std::vector<uint8_t>& f) { test_xbe_set_section_field(f, 2, 0x0C, 0xFFFFFFF0); },
       XbeDamage::kNone, ""},
      // An offset and a size whose sum does not fit 32 bits lie past the end, not at its start.
      {"data whose end wraps",
       [](std::vector<uint8_t>& f) { test_xbe_set_section_field(f, 0, 0x0C, 0xFFFFF000); },
       XbeDamage::kSectionDataPast,
       "the data of 1 of its 4 sections runs past its end at 409600 bytes (section 0: 12288 "
       "bytes at offset 0xFFFFF000)"},
      {"a size of headers beyond the file",
       [](std::vector<uint8_t>& f) { put32(f, kXbeOffSizeOfHeaders, kImageBytes + 1); },
       XbeDamage::kHeaderCut, "it ends after 409600 bytes, inside its 409601-byte header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> f = whole_image();
    c.damage(f);
    const XbeWholeness w = xbe_judge_image(f.data(), f.size());
    EXPECT_EQ(w.damage, c.want);
    EXPECT_EQ(w.whole(), c.want == XbeDamage::kNone);
    EXPECT_EQ(w.file_size, f.size());
    EXPECT_EQ(xbe_damage_text(w), c.text);
  }
}

// A read that fails is told as such, in the header and in the section headers alike.
TEST(XbeWhole, AFailedReadIsUnreadable) {
  const std::vector<uint8_t> f = whole_image();
  for (uint64_t failing_from : {uint64_t{0}, uint64_t{0x300}}) {
    struct Reader {
      const std::vector<uint8_t>* f;
      uint64_t failing_from;
    } reader{&f, failing_from};
    const XbeWholeness w = xbe_judge_file(
        [](void* context, uint64_t offset, void* buffer, uint32_t bytes) {
          const auto* r = static_cast<const Reader*>(context);
          if (offset >= r->failing_from) return false;
          std::memcpy(buffer, r->f->data() + offset, bytes);
          return true;
        },
        &reader, f.size());
    EXPECT_EQ(w.damage, XbeDamage::kUnreadable) << failing_from;
    EXPECT_EQ(xbe_damage_text(w), "it could not be read");
  }
}

// The judgement reads the file only where it must: never past the size it was given, and never
// the sections' data.
TEST(XbeWhole, ReadsOnlyTheHeadersWithinTheFile) {
  std::vector<uint8_t> f = whole_image();
  put32(f, kXbeOffSectionCount, 3000);  // headers up to 0x300 + 3000 * 56 = 168,300 bytes
  struct Reader {
    const std::vector<uint8_t>* f;
    uint64_t highest = 0;
  } reader{&f};
  const XbeWholeness w = xbe_judge_file(
      [](void* context, uint64_t offset, void* buffer, uint32_t bytes) {
        auto* r = static_cast<Reader*>(context);
        EXPECT_LE(offset + bytes, r->f->size());
        r->highest = std::max(r->highest, offset + bytes);
        std::memcpy(buffer, r->f->data() + offset, bytes);
        return true;
      },
      &reader, f.size());
  EXPECT_EQ(reader.highest, 0x300u + 3000u * kXbeSectionHeaderSize);
  // The headers past the writer's four read as whatever the data holds.
  EXPECT_EQ(w.section_count, 3000u);
}

// The judgement and the layout agree: an image cut anywhere is whole exactly when the layout
// places every one of its sections with its data.
using XbeWholeAndLayout = GuestTest;

TEST_F(XbeWholeAndLayout, AgreeOnEveryCut) {
  const std::vector<uint8_t> f = whole_image();
  std::vector<size_t> cuts;
  for (size_t n = 0; n < 0x5000; n += 0x40) cuts.insert(cuts.end(), {n, n + 1});
  for (size_t n = 0x5000; n < f.size(); n += 0x3000) cuts.push_back(n);
  cuts.insert(cuts.end(), {f.size() - 1, f.size()});
  int whole = 0;
  for (size_t n : cuts) {
    {
      SCOPED_TRACE(n);
      testing::internal::CaptureStderr();
      const XbeLoadResult r = xbe_load_sections(f.data(), n);
      testing::internal::GetCapturedStderr();
      const bool placed = r.section_count == 4 && r.sections_loaded == 4 && r.section_errors == 0;
      EXPECT_EQ(xbe_judge_image(f.data(), n).whole(), placed);
      whole += placed;
    }
  }
  EXPECT_EQ(whole, 1);  // the whole image alone
}

}  // namespace
