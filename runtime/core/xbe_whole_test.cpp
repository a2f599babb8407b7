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
// than its virtual size, a section without data and a large data section that ends the file and
// the image (0x10000 to 0x80000).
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
  const auto field = [](size_t at, uint32_t v) {
    return [at, v](std::vector<uint8_t>& f) { put32(f, at, v); };
  };
  const Case cases[] = {
      {"whole", [](std::vector<uint8_t>&) {}, XbeDamage::kNone, ""},
      {"another magic", [](std::vector<uint8_t>& f) { f[3] = 'X'; }, XbeDamage::kNoMagic,
       "it does not begin with \"XBEH\""},
      {"cut inside the image header", cut(100), XbeDamage::kHeaderCut,
       "it ends after 100 bytes, inside its 384-byte header"},
      {"cut one byte short of the image header", cut(383), XbeDamage::kHeaderCut,
       "it ends after 383 bytes, inside its 384-byte header"},
      {"one byte", cut(1), XbeDamage::kHeaderCut, "it ends after 1 byte, inside its 384-byte header"},
      {"cut inside the headers", cut(512), XbeDamage::kHeaderCut,
       "it ends after 512 bytes, inside its 4096-byte header"},
      {"empty", cut(0), XbeDamage::kHeaderCut, "it ends after 0 bytes, inside its 384-byte header"},
      {"cut after the headers", cut(4096), XbeDamage::kSectionDataPast,
       "the data of 3 of its 4 sections runs past its end at 4096 bytes (section 0: 12288 bytes "
       "at offset 0x1000)"},
      {"cut inside the last section", cut(196608), XbeDamage::kSectionDataPast,
       "the data of 1 of its 4 sections runs past its end at 196608 bytes (section 3: 391168 "
       "bytes at offset 0x4800)"},
      {"one byte short", cut(kImageBytes - 1), XbeDamage::kSectionDataPast,
       "the data of 1 of its 4 sections runs past its end at 409599 bytes (section 3: 391168 "
       "bytes at offset 0x4800)"},
      {"65,535 sections", field(kXbeOffSectionCount, 65535), XbeDamage::kSectionHeadersPast,
       "its 65535 section headers at offset 0x300 run past its end at 409600 bytes"},
      {"section headers below the base address", field(kXbeOffSectionHeaders, 0x300),
       XbeDamage::kSectionHeadersPast, "its 4 section headers lie before its start"},
      // The section headers belong to the headers, which the layout places at the base address.
      {"section headers past the headers", field(kXbeOffSectionHeaders, 0x10000 + 0xF80),
       XbeDamage::kSectionHeadersPast,
       "its 4 section headers at offset 0xF80 run past its 4096 bytes of headers"},
      {"60 sections, one more than the headers hold", field(kXbeOffSectionCount, 60),
       XbeDamage::kSectionHeadersPast,
       "its 60 section headers at offset 0x300 run past its 4096 bytes of headers"},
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
      {"a size of headers beyond the file", field(kXbeOffSizeOfHeaders, kImageBytes + 1),
       XbeDamage::kHeaderCut, "it ends after 409600 bytes, inside its 409601-byte header"},
      // Layout fields that no image can have.
      {"headers smaller than the image header", field(kXbeOffSizeOfHeaders, 383),
       XbeDamage::kHeadersImpossible, "its headers of 383 bytes do not hold its 384-byte image header"},
      {"image size 0", field(kXbeOffSizeOfImage, 0), XbeDamage::kHeadersImpossible,
       "its image size of 0 bytes does not hold its 4096 bytes of headers"},
      {"an image size short of the last section", field(kXbeOffSizeOfImage, 0x6FFFF),
       XbeDamage::kSectionOutside,
       "its section 3 at 0x00020000 (393216 bytes) lies outside its image at 0x00010000 to "
       "0x0007FFFF"},
      {"a section below the base address",
       [](std::vector<uint8_t>& f) { test_xbe_set_section_field(f, 1, 0x04, 0xF000); },
       XbeDamage::kSectionOutside,
       "its section 1 at 0x0000F000 (8192 bytes) lies outside its image at 0x00010000 to "
       "0x00080000"},
      {"base 0", field(kXbeOffBaseAddress, 0), XbeDamage::kCertificateOutside,
       "its certificate at 0x00010180 does not lie inside its 4096 bytes of headers at 0x00000000"},
      {"base 0xFFFF0000", field(kXbeOffBaseAddress, 0xFFFF0000), XbeDamage::kCertificateOutside,
       "its certificate at 0x00010180 does not lie inside its 4096 bytes of headers at 0xFFFF0000"},
      {"certificate at the base", field(kXbeOffCertificate, 0x10000),
       XbeDamage::kCertificateOutside,
       "its certificate at 0x00010000 does not lie inside its 4096 bytes of headers at 0x00010000"},
      {"certificate across the headers' end", field(kXbeOffCertificate, 0x10000 + 0x1000 - 175),
       XbeDamage::kCertificateOutside,
       "its certificate at 0x00010F51 does not lie inside its 4096 bytes of headers at 0x00010000"},
      {"entry point at the image's end",
       field(kXbeOffEntryPoint, 0x80000 ^ kXbeEntryKeyRetail), XbeDamage::kEntryOutside,
       "its entry point 0x00080000 lies outside its image at 0x00010000 to 0x00080000"},
      {"entry point below the base address",
       field(kXbeOffEntryPoint, 0xFFFF ^ kXbeEntryKeyDebug), XbeDamage::kEntryOutside,
       "its entry point 0x0000FFFF lies outside its image at 0x00010000 to 0x00080000"},
      {"entry point in the last byte", field(kXbeOffEntryPoint, 0x7FFFF ^ kXbeEntryKeyDebug),
       XbeDamage::kNone, ""},
      // The title starts at its entry point: inside the image is not enough, it must be code or
      // data the layout places.
      {"entry point in the headers", field(kXbeOffEntryPoint, 0x10200 ^ kXbeEntryKeyRetail),
       XbeDamage::kEntryInNoSection, "its entry point 0x00010200 lies in none of its 4 sections"},
      {"entry point between two sections", field(kXbeOffEntryPoint, 0x18000 ^ kXbeEntryKeyDebug),
       XbeDamage::kEntryInNoSection, "its entry point 0x00018000 lies in none of its 4 sections"},
      {"entry point at a section's end, where none begins",
       field(kXbeOffEntryPoint, 0x17000 ^ kXbeEntryKeyRetail), XbeDamage::kEntryInNoSection,
       "its entry point 0x00017000 lies in none of its 4 sections"},
      {"entry point in a section without data",
       field(kXbeOffEntryPoint, 0x16FFF ^ kXbeEntryKeyRetail), XbeDamage::kNone, ""},
      {"no sections", field(kXbeOffSectionCount, 0), XbeDamage::kNoSections, "it has no sections"},
      // The kernel thunk table with either key.
      {"kernel thunk address stored as 0", field(kXbeOffKernelThunk, 0), XbeDamage::kThunkOutside,
       "its kernel thunk table address, stored as 0x00000000, decodes with neither key to an "
       "address inside its image at 0x00010000 to 0x00080000"},
      {"kernel thunk address stored as 0xFFFFFFFF", field(kXbeOffKernelThunk, 0xFFFFFFFF),
       XbeDamage::kThunkOutside,
       "its kernel thunk table address, stored as 0xFFFFFFFF, decodes with neither key to an "
       "address inside its image at 0x00010000 to 0x00080000"},
      {"kernel thunk table in guest memory past the image",
       field(kXbeOffKernelThunk, 0x80000 ^ kXbeThunkKeyRetail), XbeDamage::kThunkOutside,
       "its kernel thunk table address, stored as 0x5B6540B6, decodes with neither key to an "
       "address inside its image at 0x00010000 to 0x00080000"},
      {"kernel thunk table below the base address",
       field(kXbeOffKernelThunk, 0xFFFC ^ kXbeThunkKeyDebug), XbeDamage::kThunkOutside,
       "its kernel thunk table address, stored as 0xEFB10EAE, decodes with neither key to an "
       "address inside its image at 0x00010000 to 0x00080000"},
      {"kernel thunk table in the last word of the image",
       field(kXbeOffKernelThunk, 0x7FFFC ^ kXbeThunkKeyDebug), XbeDamage::kNone, ""},
      {"kernel thunk table across the image's end",
       field(kXbeOffKernelThunk, 0x7FFFD ^ kXbeThunkKeyRetail), XbeDamage::kThunkOutside,
       "its kernel thunk table address, stored as 0x5B6ABF4B, decodes with neither key to an "
       "address inside its image at 0x00010000 to 0x00080000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> f = whole_image();
    c.damage(f);
    const XbeJudgement j = xbe_judge_image(f.data(), f.size());
    EXPECT_EQ(j.damage, c.want);
    EXPECT_EQ(j.whole(), c.want == XbeDamage::kNone);
    EXPECT_EQ(j.verdict, c.want == XbeDamage::kNone ? XbeVerdict::kUs : XbeVerdict::kDamaged);
    EXPECT_EQ(j.file_size, f.size());
    EXPECT_EQ(xbe_judgement_text(j), c.text);
  }
}

// Sections the layout would skip, outside the guest RAM from 0x10000 to 64 MB, inside their
// image: below it when the image starts lower, above it when the image reaches past it.
TEST(XbeWhole, ASectionOutsideGuestMemoryIsDamage) {
  TestXbe low;
  low.base = 0x8000;
  low.sections = {{".text", kXbeSectionExecutable, 0xC000, 0x1000, std::vector<uint8_t>(16, 1)},
                  {".data", 0, 0x11000, 0x1000, std::vector<uint8_t>(16, 2)}};
  TestXbe high;
  high.sections = {{".text", kXbeSectionExecutable, 0x11000, 0x1000, std::vector<uint8_t>(16, 1)},
                   {".data", 0, 0x3FFF000, 0x2000, std::vector<uint8_t>(16, 2)}};
  TestXbe top;  // ends at 64 MB exactly: inside
  top.sections = {{".text", kXbeSectionExecutable, 0x11000, 0x1000, std::vector<uint8_t>(16, 1)},
                  {".data", 0, 0x3FFF000, 0x1000, std::vector<uint8_t>(16, 2)}};
  for (const auto& [x, text] : std::vector<std::pair<TestXbe, std::string>>{
           {low, "its section 0 at 0x0000C000 (4096 bytes) lies outside the guest memory at "
                 "0x00010000 to 0x04000000"},
           {high, "its section 1 at 0x03FFF000 (8192 bytes) lies outside the guest memory at "
                  "0x00010000 to 0x04000000"},
           {top, ""}}) {
    const std::vector<uint8_t> f = test_xbe_write(x);
    const XbeJudgement j = xbe_judge_image(f.data(), f.size());
    EXPECT_EQ(xbe_judgement_text(j), text);
    EXPECT_EQ(j.damage, text.empty() ? XbeDamage::kNone : XbeDamage::kSectionOutside);
  }
}

// A whole file's certificate names the game and the release, or another game or version.
TEST(XbeWhole, TheCertificateOfAWholeFileNamesTheRelease) {
  struct Case {
    uint32_t title_id, version;
    XbeVerdict want;
    const char* text;
  };
  const Case cases[] = {
      {0x515801A1, 1, XbeVerdict::kUs, ""},
      {0x515801A1, 2, XbeVerdict::kEuropean, ""},
      {0x515801A1, 3, XbeVerdict::kAnotherVersion,
       "its certificate version is 3, where the US release has 1 and the European release 2"},
      {0x515801A1, 0, XbeVerdict::kAnotherVersion,
       "its certificate version is 0, where the US release has 1 and the European release 2"},
      {0x515801A2, 2, XbeVerdict::kAnotherGame, "its title ID is 0x515801A2, not the game's 0x515801A1"},
      {0x4D530004, 1, XbeVerdict::kAnotherGame, "its title ID is 0x4D530004, not the game's 0x515801A1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<uint8_t> f = whole_image();
    put32(f, kTestXbeCertOffset + kXbeCertOffTitleId, c.title_id);
    put32(f, kTestXbeCertOffset + kXbeCertOffVersion, c.version);
    const XbeJudgement j = xbe_judge_image(f.data(), f.size());
    EXPECT_TRUE(j.whole());
    EXPECT_EQ(j.verdict, c.want);
    EXPECT_EQ(j.the_game(), c.want == XbeVerdict::kUs || c.want == XbeVerdict::kEuropean);
    EXPECT_EQ(j.title_id, c.title_id);
    EXPECT_EQ(j.cert_version, c.version);
    EXPECT_EQ(xbe_judgement_text(j), c.text);
  }
}

// What both programs write after the file's path: the verdict in words, and its values.
TEST(XbeWhole, TheJudgementSaidAfterThePath) {
  std::vector<uint8_t> f = whole_image();
  EXPECT_EQ(xbe_judgement_said(xbe_judge_image(f.data(), f.size())), "is the US release");
  put32(f, kTestXbeCertOffset + kXbeCertOffVersion, 2);
  EXPECT_EQ(xbe_judgement_said(xbe_judge_image(f.data(), f.size())), "is the European release");
  put32(f, kTestXbeCertOffset + kXbeCertOffVersion, 3);
  EXPECT_EQ(xbe_judgement_said(xbe_judge_image(f.data(), f.size())),
            "is of another version of the game: its certificate version is 3, where the US "
            "release has 1 and the European release 2");
  put32(f, kTestXbeCertOffset + kXbeCertOffTitleId, 0x4D530004);
  EXPECT_EQ(xbe_judgement_said(xbe_judge_image(f.data(), f.size())),
            "belongs to another game: its title ID is 0x4D530004, not the game's 0x515801A1");
  EXPECT_EQ(xbe_judgement_said(xbe_judge_image(f.data(), 100)),
            "is damaged or incomplete: it ends after 100 bytes, inside its 384-byte header");
}

// The copies that both game programs' tests use: each is what its name says, damaged ones with a
// reason, a whole file of neither release with its title ID or version.
TEST(XbeWhole, CopiesThatAreNotTheGame) {
  const std::vector<uint8_t> f = whole_image();
  int damaged = 0;
  for (const TestXbeCopy& c : test_xbe_copies_not_the_game(f)) {
    SCOPED_TRACE(c.what);
    const XbeJudgement j = xbe_judge_image(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(j.verdict, c.verdict) << xbe_judgement_text(j);
    EXPECT_EQ(j.whole(), c.verdict != XbeVerdict::kDamaged);
    EXPECT_EQ(xbe_judgement_text(j).empty(), c.verdict == XbeVerdict::kEuropean);
    damaged += c.verdict == XbeVerdict::kDamaged;
  }
  EXPECT_EQ(damaged, 18);
}

// A read that fails is told as such, in the header, the section headers and the certificate.
TEST(XbeWhole, AFailedReadIsUnreadable) {
  const std::vector<uint8_t> f = whole_image();
  for (uint64_t failing_at : {uint64_t{0}, uint64_t{0x300}, uint64_t{0x180}}) {
    struct Reader {
      const std::vector<uint8_t>* f;
      uint64_t failing_at;
    } reader{&f, failing_at};
    const XbeJudgement j = xbe_judge_file(
        [](void* context, uint64_t offset, void* buffer, uint32_t bytes) {
          const auto* r = static_cast<const Reader*>(context);
          if (offset == r->failing_at) return false;
          std::memcpy(buffer, r->f->data() + offset, bytes);
          return true;
        },
        &reader, f.size());
    EXPECT_EQ(j.damage, XbeDamage::kUnreadable) << failing_at;
    EXPECT_EQ(j.verdict, XbeVerdict::kDamaged);
    EXPECT_EQ(xbe_judgement_text(j), "it could not be read");
  }
}

// The judgement reads the file only where it must: never past the size it was given, and never
// the sections' data.
TEST(XbeWhole, ReadsOnlyTheHeadersWithinTheFile) {
  std::vector<uint8_t> f = whole_image();
  put32(f, kXbeOffSizeOfHeaders, 0x30000);  // inside the last section's data
  put32(f, kXbeOffSectionCount, 3000);      // headers up to 0x300 + 3000 * 56 = 168,300 bytes
  struct Reader {
    const std::vector<uint8_t>* f;
    uint64_t highest = 0;
  } reader{&f};
  const XbeJudgement j = xbe_judge_file(
      [](void* context, uint64_t offset, void* buffer, uint32_t bytes) {
        auto* r = static_cast<Reader*>(context);
        EXPECT_LE(offset + bytes, r->f->size());
        r->highest = std::max(r->highest, offset + bytes);
        std::memcpy(buffer, r->f->data() + offset, bytes);
        return true;
      },
      &reader, f.size());
  // The headers past the writer's four read as whatever the data holds: the first of them lies
  // outside the image, and the judgement ends there, after the piece of 1,024 that holds it.
  EXPECT_EQ(reader.highest, 0x300u + 1024u * kXbeSectionHeaderSize);
  EXPECT_EQ(j.section_count, 3000u);
  EXPECT_EQ(j.damage, XbeDamage::kSectionOutside);
}

// A sparse file (a folder the launcher installs from may hold one) reads as zeros however large
// it says it is: a section count up to 0xFFFFFFFF ends the judgement at once, told as damage,
// after a few reads, however many sections the count gives.
TEST(XbeWhole, ASparseFileWithAHugeSectionCountEndsAtOnce) {
  struct Case {
    uint32_t count, size_of_headers;
    XbeDamage want;
  };
  const Case cases[] = {
      {0xFFFFFFFF, 0x1000, XbeDamage::kSectionHeadersPast},
      {0xFFFFFC01, 0x1000, XbeDamage::kSectionHeadersPast},
      // As many as headers of almost 4 GB hold, all of them zeros: section 0 lies outside the
      // image (its address is 0).
      {(0xFFFFFFF0u - 0x300u) / 56u, 0xFFFFFFF0, XbeDamage::kSectionOutside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<uint8_t> head = whole_image();
    head.resize(0x300);  // the image header and the certificate; zeros from there on
    put32(head, kXbeOffSectionCount, c.count);
    put32(head, kXbeOffSizeOfHeaders, c.size_of_headers);
    put32(head, kXbeOffSizeOfImage, 0xFFFFFFF0);
    struct Sparse {
      const std::vector<uint8_t>* head;
      int reads = 0;
    } sparse{&head};
    const uint64_t size = uint64_t{0xFFFFFFFF} * kXbeSectionHeaderSize + 0x1000;
    const XbeJudgement j = xbe_judge_file(
        [](void* context, uint64_t offset, void* buffer, uint32_t bytes) {
          auto* s = static_cast<Sparse*>(context);
          if (++s->reads > 100) return false;  // a judgement that never ends: stopped here
          auto* out = static_cast<uint8_t*>(buffer);
          for (uint32_t i = 0; i < bytes; ++i) {
            out[i] = offset + i < s->head->size() ? (*s->head)[offset + i] : 0;
          }
          return true;
        },
        &sparse, size);
    EXPECT_EQ(j.damage, c.want) << xbe_judgement_text(j);
    EXPECT_LE(sparse.reads, 2);
  }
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

// So do they on images whose sections the layout skips: a section outside guest RAM is never
// placed, and the judgement calls it damage.
TEST_F(XbeWholeAndLayout, AgreeOnSectionsOutsideGuestMemory) {
  for (uint32_t va : {0x11000u, 0x3FFF000u, 0x3FFF001u, 0xF000u}) {
    SCOPED_TRACE(va);
    TestXbe x;
    x.base = 0x8000;
    x.entry_point = x.kernel_thunk = va;  // in the one section
    x.sections = {{".data", 0, va, 0x1000, std::vector<uint8_t>(16, 2)}};
    const std::vector<uint8_t> f = test_xbe_write(x);
    testing::internal::CaptureStderr();
    const XbeLoadResult r = xbe_load_sections(f.data(), f.size());
    testing::internal::GetCapturedStderr();
    const bool placed = r.sections_loaded == 1 && r.section_errors == 0;
    EXPECT_EQ(placed, va == 0x11000u || va == 0x3FFF000u);
    EXPECT_EQ(xbe_judge_image(f.data(), f.size()).whole(), placed);
  }
}

}  // namespace
