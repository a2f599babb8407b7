/*
 * Checks the XBE reader and the section loader against images built in memory by test_xbe_write,
 * then damaged one field or one cut at a time. Parser tests look at the XbeInfo or the error text
 * that xbe_parse gives; loader tests run xbe_load_sections and look at guest memory, the counts it
 * returns, the ranges it sets and the lines it prints. The two disagree on purpose about damage:
 * the parser rejects a whole image for a fault that the loader skips or leaves zeroed. The last
 * test feeds both the same randomly mutated images.
 */
#include "runtime/core/xbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "runtime/core/xbe_test_writer.h"

namespace {

// Raw data that counts up from `first` and wraps after 256 bytes. Each section of the sample
// starts from its own value (1, 7, 9), so a byte read back from guest memory tells which section
// it came from.
std::vector<uint8_t> bytes(size_t n, uint8_t first) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}

// A typical image: code, read-only data with a zero-filled tail, and a bss-only section.
TestXbe sample_xbe() {
  // The raw data follows the 0x1000 bytes of headers: .text at file 0x1000, .rdata at 0x4000, INIT
  // at 0x4800, end of file at 0x4C00. .bss adds no bytes, so INIT has the raw offset that .bss
  // has. The offsets and addresses expected below come from this layout; changing a size here
  // moves them.
  TestXbe x;
  x.title_name = u"Ember Road";
  x.cert_version = 2;
  x.sections = {
      {".text", kXbeSectionExecutable, 0x11000, 0x3000, bytes(0x3000, 1)},
      {".rdata", 0, 0x14000, 0x2000, bytes(0x800, 7)},
      {".bss", 1, 0x16000, 0x1000, {}},
      {"INIT", kXbeSectionExecutable, 0x17000, 0x400, bytes(0x400, 9)},
  };
  return x;
}

// Parses an image that must be refused and hands back the reason. The EXPECT does not end the
// function, so an image accepted by mistake fails the test and still returns the text, empty or
// not, for the caller to compare.
std::string parse_error(const std::vector<uint8_t>& f) {
  XbeInfo info;
  std::string error;
  EXPECT_FALSE(xbe_parse(f.data(), f.size(), &info, &error));
  return error;
}

TEST(XbeParse, ReadsHeaderCertificateAndSections) {
  std::vector<uint8_t> f = test_xbe_write(sample_xbe());
  XbeInfo x;
  std::string error;
  ASSERT_TRUE(xbe_parse(f.data(), f.size(), &x, &error)) << error;
  EXPECT_EQ(x.base_address, 0x10000u);
  EXPECT_EQ(x.size_of_headers, 0x1000u);
  // INIT ends highest, at 0x17000 + 0x400 = 0x17400, so the size is 0x7400. It counts guest
  // addresses, not file bytes: the file is 0x4C00 bytes long.
  EXPECT_EQ(x.size_of_image, 0x17400u - 0x10000u);  // the headers and every section
  EXPECT_EQ(x.certificate_address, 0x10180u);
  EXPECT_EQ(x.entry_point, 0x11000u);
  // XOR undoes itself, so the stored word is the address XORed with the key that decodes it.
  EXPECT_EQ(x.entry_point_raw, 0x11000u ^ kXbeEntryKeyRetail);
  EXPECT_EQ(x.kernel_thunk_address, 0x12000u);
  EXPECT_EQ(x.kernel_thunk_raw, 0x12000u ^ kXbeThunkKeyRetail);
  EXPECT_EQ(x.title_id, 0x515801A1u);
  EXPECT_EQ(x.title_name, u"Ember Road");
  EXPECT_EQ(x.cert_version, 2u);
  EXPECT_FALSE(x.tls.present);
  ASSERT_EQ(x.section_count, 4u);
  ASSERT_EQ(x.sections.size(), 4u);
  EXPECT_EQ(x.sections[0].name, ".text");
  EXPECT_EQ(x.sections[0].flags, kXbeSectionExecutable);
  EXPECT_EQ(x.sections[0].raw_offset, 0x1000u);
  EXPECT_EQ(x.sections[1].name, ".rdata");
  EXPECT_EQ(x.sections[1].virtual_address, 0x14000u);
  EXPECT_EQ(x.sections[1].virtual_size, 0x2000u);
  // 0x1000 of headers plus 0x3000 of .text.
  EXPECT_EQ(x.sections[1].raw_offset, 0x4000u);
  EXPECT_EQ(x.sections[1].raw_size, 0x800u);
  EXPECT_EQ(x.sections[2].raw_size, 0u);
  EXPECT_EQ(x.sections[3].name, "INIT");
}

// Forty characters fill the field's 80 bytes and leave no room for a NUL, so the length has to
// come from the field's size and not from a terminator.
TEST(XbeParse, TitleNameStopsAtFortyCharacters) {
  TestXbe t = sample_xbe();
  t.title_name = std::u16string(40, u'A');
  std::vector<uint8_t> f = test_xbe_write(t);
  XbeInfo x;
  ASSERT_TRUE(xbe_parse(f.data(), f.size(), &x, nullptr));
  EXPECT_EQ(x.title_name.size(), 40u);
}

// The two keys of a pair differ in their top byte by 0x3C (entry point) or 0xB4 (thunk), while a
// RAM address has a top byte of 0 to 3. A value that decodes into RAM with one key therefore lands
// far outside it with the other: 0x26D329 stored with the debug key reads as 0x3C5F19C9 with the
// retail key, which forces the second try. When both fail, the debug result is what comes back.
TEST(XbeParse, DecodesAddressesWithRetailOrDebugKeys) {
  struct Case {
    uint32_t raw, retail, debug, want;
    bool ok;
  } cases[] = {
      {0x11000 ^ kXbeEntryKeyRetail, kXbeEntryKeyRetail, kXbeEntryKeyDebug, 0x11000, true},
      {0x26D329 ^ kXbeEntryKeyDebug, kXbeEntryKeyRetail, kXbeEntryKeyDebug, 0x26D329, true},
      {0x12000 ^ kXbeThunkKeyRetail, kXbeThunkKeyRetail, kXbeThunkKeyDebug, 0x12000, true},
      {0x3FFFFFC ^ kXbeThunkKeyDebug, kXbeThunkKeyRetail, kXbeThunkKeyDebug, 0x3FFFFFC, true},
      // Lower bound inclusive, upper bound exclusive; out of range with both keys.
      {0x10000 ^ kXbeThunkKeyRetail, kXbeThunkKeyRetail, kXbeThunkKeyDebug, 0x10000, true},
      {0x4000000 ^ kXbeThunkKeyDebug, kXbeThunkKeyRetail, kXbeThunkKeyDebug, 0x4000000, false},
      {0xFFFF ^ kXbeThunkKeyDebug, kXbeThunkKeyRetail, kXbeThunkKeyDebug, 0xFFFF, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so a decoder that left `ok` unwritten would
    // fail the case.
    bool ok = !c.ok;
    EXPECT_EQ(xbe_decode_address(c.raw, c.retail, c.debug, &ok), c.want) << std::hex << c.raw;
    EXPECT_EQ(ok, c.ok) << std::hex << c.raw;
  }
}

// Takes the debug keys through the whole parser for both addresses; the key is chosen from the
// decoded value alone, as no field of the image names it.
TEST(XbeParse, DebugKeyedImageDecodes) {
  TestXbe t = sample_xbe();
  t.debug_keys = true;
  t.entry_point = 0x11234;
  t.kernel_thunk = 0x14100;
  std::vector<uint8_t> f = test_xbe_write(t);
  XbeInfo x;
  ASSERT_TRUE(xbe_parse(f.data(), f.size(), &x, nullptr));
  EXPECT_EQ(x.entry_point, 0x11234u);
  EXPECT_EQ(x.kernel_thunk_address, 0x14100u);
}

TEST(XbeParse, ReadsTlsDirectoryFromHeadersOrSection) {
  TestXbe t = sample_xbe();
  t.tls = true;
  t.tls_raw_start = 0x14100;
  t.tls_raw_end = 0x14140;
  t.tls_index = 0x14200;
  t.tls_zero_fill = 0x20;
  std::vector<uint8_t> f = test_xbe_write(t);
  XbeInfo x;
  ASSERT_TRUE(xbe_parse(f.data(), f.size(), &x, nullptr));
  EXPECT_TRUE(x.tls.present);
  EXPECT_EQ(x.tls_address, 0x10240u);
  EXPECT_EQ(x.tls.raw_start, 0x14100u);
  EXPECT_EQ(x.tls.raw_end, 0x14140u);
  EXPECT_EQ(x.tls.index_address, 0x14200u);
  EXPECT_EQ(x.tls.zero_fill_size, 0x20u);

  // The same directory inside .rdata's raw data (guest 0x14010 = file 0x4010).
  std::memcpy(f.data() + 0x4010, f.data() + kTestXbeTlsOffset, kXbeTlsDirectorySize);
  // Clears the first copy after it has been duplicated, so the values expected below can come only
  // from the directory at the new address.
  std::memset(f.data() + kTestXbeTlsOffset, 0, kXbeTlsDirectorySize);
  test_xbe_put32(f, kXbeOffTls, 0x14010);
  ASSERT_TRUE(xbe_parse(f.data(), f.size(), &x, nullptr));
  EXPECT_TRUE(x.tls.present);
  EXPECT_EQ(x.tls.raw_start, 0x14100u);
  EXPECT_EQ(x.tls.zero_fill_size, 0x20u);
}

// Each case breaks one thing in a good image and names a part of the reason expected. Several are
// chosen for 32-bit wrap-around: .bss at 0x16000 with size 0xFFFFF000 would end at 0x15000, and
// raw offset 0xFFFFFF00 plus 0x3000 would give 0x2F00, both of which look in range unless the sum
// is made wider. Others sit on a limit: 0x177 bytes is one less than the fixed header fields need,
// and dropping one byte cuts INIT, which ends exactly at the end of the file.
TEST(XbeParse, RejectsBrokenImages) {
  const std::vector<uint8_t> good = test_xbe_write(sample_xbe());
  struct Case {
    const char* what;
    void (*mutate)(std::vector<uint8_t>&);
    const char* error;
  } cases[] = {
      {"empty", [](std::vector<uint8_t>& f) { f.clear(); }, "too short"},
      {"truncated header", [](std::vector<uint8_t>& f) { f.resize(0x177); }, "too short"},
      {"bad magic", [](std::vector<uint8_t>& f) { f[3] = 'X'; }, "no XBEH magic"},
      {"certificate past the end",
       [](std::vector<uint8_t>& f) { test_xbe_put32(f, kXbeOffCertificate, 0x10000 + 0x10000000); },
       "certificate at 0x10010000"},
      {"certificate straddles the end",
       [](std::vector<uint8_t>& f) {
         // Leaves 100 of the certificate's 176 bytes inside the image: its start is in range and
         // its end is not.
         test_xbe_put32(f, kXbeOffCertificate, 0x10000 + static_cast<uint32_t>(f.size()) - 100);
       },
       "certificate"},
      {"certificate not above base",
       [](std::vector<uint8_t>& f) { test_xbe_put32(f, kXbeOffCertificate, 0x10000); },
       "certificate at 0x00010000"},
      {"certificate below base (wraps)",
       [](std::vector<uint8_t>& f) { test_xbe_put32(f, kXbeOffCertificate, 0xFFF0); },
       "certificate"},
      {"huge section count",
       [](std::vector<uint8_t>& f) { test_xbe_put32(f, kXbeOffSectionCount, 0xFFFFFFFF); },
       "section headers (4294967295"},
      {"section headers below base",
       [](std::vector<uint8_t>& f) { test_xbe_put32(f, kXbeOffSectionHeaders, 0x100); },
       "section headers"},
      {"section below the headers",
       [](std::vector<uint8_t>& f) { test_xbe_set_section_field(f, 1, 0x04, 0x8000); },
       "section 1 (.rdata) at 0x00008000+8192 lies outside guest RAM"},
      {"section past RAM",
       [](std::vector<uint8_t>& f) { test_xbe_set_section_field(f, 0, 0x04, 0x3FFF000); },
       "section 0 (.text) at 0x03FFF000+12288 lies outside guest RAM"},
      {"section size wraps",
       [](std::vector<uint8_t>& f) { test_xbe_set_section_field(f, 2, 0x08, 0xFFFFF000); },
       "section 2 (.bss)"},
      {"raw data past the end", [](std::vector<uint8_t>& f) { f.pop_back(); },
       "section 3 (INIT) raw data 0x00004800+1024 runs past the"},
      {"raw offset wraps",
       [](std::vector<uint8_t>& f) { test_xbe_set_section_field(f, 0, 0x0C, 0xFFFFFF00); },
       "section 0 (.text) raw data 0xFFFFFF00"},
      {"entry point out of range",
       [](std::vector<uint8_t>& f) { test_xbe_put32(f, kXbeOffEntryPoint, 0); }, "entry point"},
      {"thunk out of range",
       [](std::vector<uint8_t>& f) { test_xbe_put32(f, kXbeOffKernelThunk, 0); },
       "kernel thunk VA"},
      {"TLS directory outside the image",
       [](std::vector<uint8_t>& f) { test_xbe_put32(f, kXbeOffTls, 0x3000000); },
       "TLS directory at 0x03000000"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that damage does not add up from one to the next.
    std::vector<uint8_t> f = good;
    c.mutate(f);
    // The comparison looks for a substring, so a case may give as little of the message as it
    // cares about. The second parse_error call runs only when the check fails, to show the whole
    // reason.
    EXPECT_NE(parse_error(f).find(c.error), std::string::npos) << c.what << ": " << parse_error(f);
  }
}

// A bad name address must not reject the image: the name serves as a label, and the parse has to
// succeed with "?" or with whatever bytes the address points at.
TEST(XbeParse, BadSectionNameReadsAsQuestionMark) {
  std::vector<uint8_t> f = test_xbe_write(sample_xbe());
  struct Case {
    uint32_t name_address;
    const char* want;
  } cases[] = {
      {0x100, "?"},                                                    // below base
      {0x10000 + static_cast<uint32_t>(f.size()) - 8, "?"},            // fewer than 9 bytes left
      {0x10000 + 0x1000, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a"},  // .text's raw bytes
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> g = f;
    // Field 0x14 of a section header is the name address.
    test_xbe_set_section_field(g, 0, 0x14, c.name_address);
    XbeInfo x;
    ASSERT_TRUE(xbe_parse(g.data(), g.size(), &x, nullptr));
    // Compares ten characters because the third case reads on through .text's counting pattern,
    // whose first zero comes after 255 bytes.
    EXPECT_EQ(x.sections[0].name.substr(0, 10), c.want) << std::hex << c.name_address;
  }
  // A name without a terminator stops at the image end.
  std::vector<uint8_t> g = f;
  // Overwrites the end of INIT's raw data, the last bytes of the file, so no NUL stands between
  // the name and the image end. Sixteen bytes are enough to pass the check that turns an address
  // with 8 bytes left into "?".
  std::memset(g.data() + g.size() - 16, 'N', 16);
  test_xbe_set_section_field(g, 0, 0x14, 0x10000 + static_cast<uint32_t>(g.size()) - 16);
  XbeInfo x;
  ASSERT_TRUE(xbe_parse(g.data(), g.size(), &x, nullptr));
  EXPECT_EQ(x.sections[0].name, std::string(16, 'N'));
}

using XbeLoad = GuestTest;

TEST_F(XbeLoad, PlacesHeadersAndSectionsAndSetsRanges) {
  std::vector<uint8_t> f = test_xbe_write(sample_xbe());
  for (uint32_t a = 0x10000; a < 0x18000; a += 4) st32(a, 0xCCCCCCCC);  // stale memory
  // Google Test allows one capture of standard error at a time, so each CaptureStderr here needs
  // its GetCapturedStderr before the next.
  testing::internal::CaptureStderr();
  XbeLoadResult r = xbe_load_sections(f.data(), f.size());
  std::string out = testing::internal::GetCapturedStderr();

  EXPECT_EQ(r.header_bytes, 0x1000u);
  EXPECT_EQ(r.section_count, 4u);
  EXPECT_EQ(r.sections_loaded, 4);
  EXPECT_EQ(r.section_errors, 0);
  // 0x3C00 in all, the 15360 of the summary line below. Zero-filled bytes are not counted.
  EXPECT_EQ(r.bytes_copied, 0x3000u + 0x800u + 0x400u);
  EXPECT_EQ(std::memcmp(guest_ptr(0x10000), f.data(), 0x1000), 0);
  EXPECT_EQ(ld32(0x10000), kXbeMagic);
  EXPECT_EQ(std::memcmp(guest_ptr(0x11000), f.data() + 0x1000, 0x3000), 0);
  EXPECT_EQ(std::memcmp(guest_ptr(0x14000), f.data() + 0x4000, 0x800), 0);
  // Covers .rdata's tail from 0x14800 and all of .bss up to INIT. The stale pattern written above
  // is what makes the zeros proof of filling. ASSERT stops at the first wrong byte instead of
  // printing thousands of failures.
  for (uint32_t a = 0x14800; a < 0x17000; ++a) ASSERT_EQ(ld8(a), 0) << std::hex << a;
  EXPECT_EQ(ld8(0x17000), 9);
  EXPECT_EQ(ld32(0x17400), 0xCCCCCCCCu);  // past INIT's virtual size: untouched

  // Starts at the lowest section, not at the headers in 0x10000.
  EXPECT_EQ(xbe_image_range.lo, 0x11000u);
  EXPECT_EQ(xbe_image_range.hi, 0x17400u);
  // One range runs from the first executable section to the end of the last, so .rdata and .bss,
  // which lie between .text and INIT, fall inside it.
  EXPECT_EQ(icall_code_range.lo, 0x11000u);
  EXPECT_EQ(icall_code_range.hi, 0x17400u);

  EXPECT_NE(out.find("  XBE header: 4096 bytes at "), std::string::npos) << out;
  EXPECT_NE(out.find("(Xbox VA 0x00010000)\n"), std::string::npos);
  EXPECT_NE(out.find("  XBE sections: 4 (headers at file offset 0x00000300)\n"), std::string::npos);
  EXPECT_NE(out.find("  [ 0] .text        VA=0x00011000 vsize=12288    raw=0x00001000 "
                     "rsize=12288   \n"),
            std::string::npos)
      << out;
  // The (BSS) mark shows on a section with raw data too, here 2048 bytes of 8192; .text, whose two
  // sizes are equal, is printed without it.
  EXPECT_NE(out.find("  [ 1] .rdata       VA=0x00014000 vsize=8192     raw=0x00004000 "
                     "rsize=2048     (BSS)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  Loaded 4/4 sections (15360 bytes total)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos);
}

TEST_F(XbeLoad, CodeRangeCoversOnlyExecutableSections) {
  TestXbe t = sample_xbe();
  t.sections[0].flags = 0;  // .text no longer executable: only INIT remains
  std::vector<uint8_t> f = test_xbe_write(t);
  testing::internal::CaptureStderr();
  xbe_load_sections(f.data(), f.size());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(icall_code_range.lo, 0x17000u);
  EXPECT_EQ(icall_code_range.hi, 0x17400u);
  EXPECT_EQ(xbe_image_range.lo, 0x11000u);

  // With no executable section the code range must come out empty. The load before left its end at
  // 0x17400, so a zero here also shows that a load clears the old range.
  for (TestXbeSection& s : t.sections) s.flags = 0;
  f = test_xbe_write(t);
  testing::internal::CaptureStderr();
  xbe_load_sections(f.data(), f.size());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(icall_code_range.hi, 0u);
  EXPECT_EQ(xbe_image_range.hi, 0x17400u);
}

// The wrapping case is the subtle one: 0x3FFF000 + 0xFFFFF000 is 0x3FFE000 in 32 bits, which would
// pass a plain comparison with the end of RAM. A skipped section leaves its name nowhere in the
// output; the 3/4 of the summary is the sign of it.
TEST_F(XbeLoad, SectionsOutsideRamAreSkippedWithoutALine) {
  struct Case {
    uint32_t va, vsize;
  } cases[] = {
      {0x8000, 0x100},          // below the headers
      {0xFFFF, 0x100},          // one byte below
      {0x3FFF000, 0x1001},      // ends one byte past RAM
      {0x3FFF000, 0xFFFFF000},  // wraps around 4 GB
      {0x80000000, 0x1000},     // contiguous window, not RAM
  };
  for (const Case& c : cases) {
    TestXbe t = sample_xbe();
    t.sections[1].virtual_address = c.va;
    t.sections[1].virtual_size = c.vsize;
    std::vector<uint8_t> f = test_xbe_write(t);
    // Marks the address that the first case asks for, to show that nothing is written or zeroed
    // there.
    st32(0x8000, 0xCCCCCCCC);
    testing::internal::CaptureStderr();
    XbeLoadResult r = xbe_load_sections(f.data(), f.size());
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.sections_loaded, 3) << std::hex << c.va;
    EXPECT_EQ(out.find(".rdata"), std::string::npos) << out;
    EXPECT_NE(out.find("  Loaded 3/4 sections"), std::string::npos) << out;
    EXPECT_EQ(ld32(0x8000), 0xCCCCCCCCu);
  }
  // A section ending exactly at the end of RAM is placed.
  TestXbe t = sample_xbe();
  // 0x3FFF000 + 0x1000 = 0x4000000, which is allowed because the end is exclusive.
  t.sections[1].virtual_address = 0x3FFF000;
  t.sections[1].virtual_size = 0x1000;
  std::vector<uint8_t> f = test_xbe_write(t);
  testing::internal::CaptureStderr();
  XbeLoadResult r = xbe_load_sections(f.data(), f.size());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.sections_loaded, 4);
  EXPECT_EQ(xbe_image_range.hi, 0x4000000u);
  EXPECT_EQ(ld8(0x3FFF000), 7);
}

TEST_F(XbeLoad, TruncatedImageLeavesSectionsZeroedAndReportsThem) {
  std::vector<uint8_t> f = test_xbe_write(sample_xbe());
  f.resize(0x4400);  // .text whole, .rdata half, INIT gone
  // Stale bytes where .rdata's raw data would go, so that the zero read back below must have been
  // written by the loader.
  for (uint32_t a = 0x14000; a < 0x14800; a += 4) st32(a, 0xCCCCCCCC);
  testing::internal::CaptureStderr();
  XbeLoadResult r = xbe_load_sections(f.data(), f.size());
  std::string out = testing::internal::GetCapturedStderr();
  // .bss still counts as loaded although its raw offset, 0x4800, is past the cut at 0x4400: with
  // no raw bytes to copy, the offset does not matter.
  EXPECT_EQ(r.sections_loaded, 2);  // .text and the bss-only section
  EXPECT_EQ(r.section_errors, 2);
  // Half of .rdata's raw data is in the image, yet none of it is copied: a section gets its raw
  // data whole or stays zeroed.
  EXPECT_EQ(ld32(0x14000), 0u);
  EXPECT_EQ(ld8(0x11000), 1);
  EXPECT_NE(out.find("  WARNING: section 1 (.rdata) raw data 0x00004000+2048 runs past the "
                     "17408-byte image -- left zeroed\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  WARNING: section 3 (INIT) raw data 0x00004800+1024 runs past the"),
            std::string::npos);
  EXPECT_NE(out.find("  Loaded 2/4 sections (12288 bytes total)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  ERROR: 2 section(s) had no data in the image -- the XBE is truncated or "
                     "was read short; the title will not run\n"),
            std::string::npos);
  // Both failed sections still count towards the ranges: their memory is reserved for them.
  EXPECT_EQ(xbe_image_range.hi, 0x17400u);
}

// The size-of-headers field is used when it lies inside the image and holds 1 to 0x10000;
// otherwise 0x1000 is taken. Either way the copy is cut to the image, so 0x10000 gives the file's
// 0x4C00 bytes. The section count does not depend on the copy: with one byte of headers copied it
// is still 4, and it is 0 when the image ends before that field.
TEST_F(XbeLoad, ShortOrOddHeadersAreHandled) {
  std::vector<uint8_t> f = test_xbe_write(sample_xbe());
  struct Case {
    const char* what;
    size_t size;
    uint32_t size_of_headers;
    uint32_t want_header_bytes;
    uint32_t want_count;
  } cases[] = {
      {"tiny image", 0x40, 0x1000, 0x40, 0},
      {"no size-of-headers field", 0x10B, 0x1000, 0x10B, 0},
      {"zero size-of-headers", 0x2000, 0, 0x1000, 4},
      {"size-of-headers too big", 0x2000, 0x10001, 0x1000, 4},
      {"size-of-headers at the limit", f.size(), 0x10000, static_cast<uint32_t>(f.size()), 4},
      {"small size-of-headers", 0x2000, 0x200, 0x200, 4},
      {"size-of-headers of one byte", 0x2000, 1, 1, 4},
      {"the field is the image's last word", 0x10C, 0x20, 0x20, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> g = f;
    // Written before the cut, while the field is still inside the buffer; the shortest cases
    // remove it.
    test_xbe_put32(g, kXbeOffSizeOfHeaders, c.size_of_headers);
    g.resize(c.size);
    testing::internal::CaptureStderr();
    XbeLoadResult r = xbe_load_sections(g.data(), g.size());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.header_bytes, c.want_header_bytes) << c.what;
    EXPECT_EQ(r.section_count, c.want_count) << c.what;
  }
  // Section headers that run off the image: loading stops at the first incomplete one.
  std::vector<uint8_t> g = f;
  // From file offset 0x300 the image has room for 333 whole headers of 56 bytes, so the loop has
  // to end at the image's edge and not at the count.
  test_xbe_put32(g, kXbeOffSectionCount, 0x7FFFFFFF);
  testing::internal::CaptureStderr();
  XbeLoadResult r = xbe_load_sections(g.data(), g.size());
  testing::internal::GetCapturedStderr();
  EXPECT_GE(r.sections_loaded, 4);  // the rest are headers made of names and raw data
  g = f;
  test_xbe_put32(g, kXbeOffSectionHeaders, 0x100);  // below base: no header is inside
  testing::internal::CaptureStderr();
  r = xbe_load_sections(g.data(), g.size());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.sections_loaded, 0);
  // The load before this one placed sections, so both zero ends also show that the ranges are
  // reset when nothing is placed.
  EXPECT_EQ(xbe_image_range.hi, 0u);
  EXPECT_EQ(icall_code_range.hi, 0u);
}

// Mutated images (byte flips, overwritten words with extreme values, truncations) must never make
// the reader or the loader touch memory outside the image or guest RAM; the sanitizers check that.
TEST_F(XbeLoad, MutatedImagesNeverReadOutOfBounds) {
  TestXbe t = sample_xbe();
  t.tls = true;
  t.tls_raw_start = 0x14100;
  t.tls_raw_end = 0x14140;
  const std::vector<uint8_t> seed = test_xbe_write(t);
  // A fixed seed gives the same sequence of images on every run, so a failure can be repeated.
  std::mt19937 rng(0x5EED);
  // Values at the edges of the checks: 0x3FFFFFF and 0x4000000 are the last byte of RAM and the
  // first past it, 0xFFFFFFC8 plus a 56-byte section header wraps to exactly 0, and 0x10240 is the
  // address of the TLS directory itself.
  const uint32_t extremes[] = {0,          1,       0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                               0xFFFFFFC8, 0x10000, 0x4000000,  0x3FFFFFF,  0xFFFF0000,
                               0x14010,    0x11000, 0x10240};
  // Words the reader follows: header fields, certificate, TLS directory and section headers.
  std::vector<uint32_t> hot = {0x104,
                               0x108,
                               0x118,
                               0x11C,
                               0x120,
                               0x128,
                               0x12C,
                               0x158,
                               kTestXbeTlsOffset,
                               kTestXbeTlsOffset + 4};
  // Adds the six words from flags to name address of each of the four section headers.
  for (uint32_t i = 0; i < 4; ++i)
    for (uint32_t fld = 0; fld < 0x18; fld += 4)
      hot.push_back(kTestXbeSectionHeadersOffset + i * kXbeSectionHeaderSize + fld);
  int parsed = 0;
  testing::internal::CaptureStderr();  // the loader's lines, once for the whole corpus
  for (int iter = 0; iter < 4000; ++iter) {
    std::vector<uint8_t> f = seed;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 4) {
        case 0:  // byte flip anywhere
          f[rng() % f.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
          break;
        case 1:  // an extreme value in a followed word
          test_xbe_put32(f, hot[rng() % hot.size()], extremes[rng() % std::size(extremes)]);
          break;
        case 2:  // a random value in a followed word
          test_xbe_put32(f, hot[rng() % hot.size()], static_cast<uint32_t>(rng()));
          break;
        case 3:  // truncation
          // The new length runs from 0 to the present size, both included.
          f.resize(rng() % (f.size() + 1));
          break;
      }
      // Leaves the edit loop once nothing remains, since the next byte flip would take a remainder
      // by zero.
      if (f.empty()) break;
    }
    // An exact-size heap copy, so that the sanitizer sees any read past the end.
    std::unique_ptr<uint8_t[]> image(new uint8_t[f.size() ? f.size() : 1]);
    std::memcpy(image.get(), f.data(), f.size());
    XbeInfo x;
    std::string error;
    if (xbe_parse(image.get(), f.size(), &x, &error)) {
      ++parsed;
      // Each parsed section needs a whole 56-byte header inside the image, so a larger count means
      // that a bogus section count got through.
      EXPECT_LE(x.sections.size(), f.size() / kXbeSectionHeaderSize);
    } else {
      EXPECT_FALSE(error.empty());
    }
    // Runs for rejected images as well: the loader does not rely on an earlier successful parse
    // and has to hold its own bounds.
    xbe_load_sections(image.get(), f.size());
  }
  testing::internal::GetCapturedStderr();
  EXPECT_GT(parsed, 0);  // the corpus is not all rejected at the first check
}

}  // namespace
