// The program's symbols for the profiler's report, read from image files of the test's making.
#include "runtime/core/program_symbols.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/dispatch.h"
#include "runtime/core/sampler.h"
#include "runtime/core/testing/test_env.h"

namespace {

// A PE image file with a code section (.text, rva 0x1000, 0x2000 bytes), a data section (.rdata,
// rva 0x3000) and a symbol table of the given symbols, names longer than 8 characters in its
// string table.
struct ImageSymbol {
  std::string name;
  uint32_t value;     // offset in its section
  int16_t section;    // 1 .text, 2 .rdata, 0 undefined, -1 absolute
  uint8_t storage;    // 2 external, 3 static
  uint8_t aux = 0;    // auxiliary records that follow it
};

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> image_file(const std::vector<ImageSymbol>& symbols, bool with_table = true) {
  constexpr size_t kPe = 0x40;
  constexpr size_t kOptional = 0xF0;
  constexpr size_t kSections = kPe + 24 + kOptional;
  constexpr size_t kSymbols = 0x400;
  std::vector<uint8_t> out(kSymbols, 0);
  out[0] = 'M';
  out[1] = 'Z';
  put32(out, 0x3C, kPe);
  std::memcpy(&out[kPe], "PE\0\0", 4);
  put16(out, kPe + 4, 0x8664);
  put16(out, kPe + 6, 2);
  size_t records = 0;
  for (const ImageSymbol& s : symbols) records += 1 + s.aux;
  put32(out, kPe + 12, with_table ? static_cast<uint32_t>(kSymbols) : 0);
  put32(out, kPe + 16, with_table ? static_cast<uint32_t>(records) : 0);
  put16(out, kPe + 20, kOptional);
  const struct {
    const char* name;
    uint32_t rva;
    uint32_t size;
    uint32_t flags;
  } sections[] = {{".text", 0x1000, 0x2000, 0x60000020}, {".rdata", 0x3000, 0x1000, 0x40000040}};
  for (size_t i = 0; i < 2; ++i) {
    const size_t at = kSections + 40 * i;
    std::memcpy(&out[at], sections[i].name, std::strlen(sections[i].name));
    put32(out, at + 8, sections[i].size);
    put32(out, at + 12, sections[i].rva);
    put32(out, at + 36, sections[i].flags);
  }
  std::string strings;
  for (const ImageSymbol& s : symbols) {
    const size_t at = out.size();
    out.resize(at + 18 * (1 + s.aux), 0);
    if (s.name.size() <= 8) {
      std::memcpy(&out[at], s.name.data(), s.name.size());
    } else {
      put32(out, at + 4, static_cast<uint32_t>(4 + strings.size()));
      strings += s.name;
      strings += '\0';
    }
    put32(out, at + 8, s.value);
    put16(out, at + 12, static_cast<uint16_t>(s.section));
    put16(out, at + 14, 0x20);
    out[at + 16] = s.storage;
    out[at + 17] = s.aux;
  }
  const size_t at = out.size();
  out.resize(at + 4 + strings.size());
  put32(out, at, static_cast<uint32_t>(4 + strings.size()));
  std::memcpy(&out[at + 4], strings.data(), strings.size());
  return out;
}

// Reads the image's symbols through a file of the test's own.
bool read_image(ProgramSymbols& symbols, const std::vector<uint8_t>& bytes) {
  const std::string path = test_temp_path("program_symbols.exe").string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  file = std::fopen(path.c_str(), "rb");
  const bool read = symbols.read(file);
  std::fclose(file);
  std::remove(path.c_str());
  return read;
}

constexpr uint64_t kBase = 0x140000000;
constexpr char kLongName[] =
    "Test_AFunctionWhoseNameIsLongerThanTheRoomOfAReportRowByFarAndThenSome";

const std::vector<ImageSymbol> kSymbols = {
    {".text", 0, 1, 3, 1},  // the section's own symbol, with its auxiliary record
    {"Test_PlacedFn_alias", 0x10, 1, 3},  // a file's own second name at a start: the external wins
    {"_Z13Test_PlacedFnv", 0x10, 1, 2},
    {"_ZL18Test_PlacedFn_bodyR12GuestContext9GuestSite.constprop.0", 0x100, 1, 3},
    {"_Z15Test_UnplacedFnv", 0x200, 1, 2},
    {"_ZN3gpu4walkERNS_5StateE", 0x300, 1, 3},
    {"shortfn", 0x400, 1, 2},
    {std::string("_Z") + std::to_string(sizeof kLongName - 1) + kLongName + "v", 0x500, 1, 2},
    {"_Z9Test_Datav", 0x10, 2, 2},   // in the data section
    {"_Z10Test_Undefv", 0, 0, 2},    // undefined
    {"Test_Absolute", 0x1200, -1, 2},  // an absolute value
};

// The guest-function table and the unplaced functions of the test: host functions at the image's
// addresses (never called, only compared).
GuestFn at_image(uint32_t rva) { return reinterpret_cast<GuestFn>(kBase + rva); }

class ProgramSymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_entries_ = dispatch_table(&saved_count_);
    saved_unplaced_ = dispatch_unplaced(&saved_unplaced_count_);
    entries_ = {{0x00123450, 0, at_image(0x1010)},
                {0x00123470, 0, at_image(0x1010)},  // a further entry of the same function
                {0x00130000, 0, at_image(0x1500)}};
    unplaced_ = {{"Test_UnplacedFn", at_image(0x1200)}};
    dispatch_set_table(entries_.data(), entries_.size());
    dispatch_set_unplaced(unplaced_.data(), unplaced_.size());
    ASSERT_TRUE(read_image(symbols_, image_file(kSymbols)));
    guest_.take_installed_tables();
  }
  void TearDown() override {
    dispatch_set_table(saved_entries_, saved_count_);
    dispatch_set_unplaced(saved_unplaced_, saved_unplaced_count_);
  }

  ProgramSymbols symbols_;
  ProgramGuestIndex guest_;
  std::vector<DispatchEntry> entries_;
  std::vector<UnplacedEntry> unplaced_;
  const DispatchEntry* saved_entries_ = nullptr;
  size_t saved_count_ = 0;
  const UnplacedEntry* saved_unplaced_ = nullptr;
  size_t saved_unplaced_count_ = 0;
};

TEST_F(ProgramSymbolsTest, AReportRowNamesTheFunctionAndATranslatedOneItsGuestFunction) {
  ProgramResolver resolver{&symbols_, &guest_, kBase, 0x4000};
  struct Case {
    uint32_t rva;
    const char* name;  // null: no symbol
    uint32_t start;
  };
  const Case cases[] = {
      {0x1014, "Test_PlacedFn [guest 0x00123450]", 0x1010},  // the lowest of its entries
      {0x1180, "Test_PlacedFn [guest 0x00123450]", 0x1100},  // its body, compiled apart
      {0x1200, "Test_UnplacedFn [guest, unplaced]", 0x1200},
      {0x1301, "gpu::walk", 0x1300},
      {0x1400, "shortfn", 0x1400},
      // Shortened so that the guest part stays whole: 63 characters in all.
      {0x1504, "Test_AFunctionWhoseNameIsLongerThanTheRoomOf [guest 0x00130000]", 0x1500},
      {0x1008, nullptr, 0},  // before the first function (the section's own symbol is none)
      {0x3000 + 0x14, nullptr, 0},  // in the data section
      {0x4010, nullptr, 0},         // past the image
  };
  for (const Case& k : cases) {
    char name[kSamplerNameMax + 1];
    uint64_t start = 0;
    uint64_t displacement = 0;
    const bool found =
        program_symbols_resolve(&resolver, kBase + k.rva, name, sizeof name, &start, &displacement);
    ASSERT_EQ(found, k.name != nullptr) << std::hex << k.rva;
    if (!found) continue;
    EXPECT_STREQ(name, k.name) << std::hex << k.rva;
    EXPECT_EQ(start, kBase + k.start) << std::hex << k.rva;
    EXPECT_EQ(displacement, k.rva - k.start) << std::hex << k.rva;
  }
  // Without the guest tables the same rows name the host functions.
  ProgramResolver host_only{&symbols_, nullptr, kBase, 0x4000};
  char name[64];
  uint64_t start = 0;
  uint64_t displacement = 0;
  ASSERT_TRUE(program_symbols_resolve(&host_only, kBase + 0x1180, name, sizeof name, &start,
                                      &displacement));
  EXPECT_STREQ(name, "Test_PlacedFn_body");
}

TEST_F(ProgramSymbolsTest, AFunctionIsFoundByItsNameAndSpansToTheNextOne) {
  struct Case {
    const char* name;
    bool shown;  // as the report shows it
    uint32_t start;
    uint32_t size;
  };
  const Case cases[] = {
      {"_ZN3gpu4walkERNS_5StateE", false, 0x1300, 0x100},
      {"gpu::walk", true, 0x1300, 0x100},
      {"Test_PlacedFn", true, 0x1010, 0xF0},
      {"Test_AFunctionWhoseNameIsLongerThanTheRoomOfAReportRowByFarAndThenSome", true, 0x1500,
       0x1B00},  // the last one: to its section's end
  };
  for (const Case& k : cases) {
    uint32_t start = 0;
    uint32_t size = 0;
    const bool found = k.shown ? symbols_.find_shown_name(k.name, &start, &size)
                               : symbols_.find_name(k.name, &start, &size);
    ASSERT_TRUE(found) << k.name;
    EXPECT_EQ(start, k.start) << k.name;
    EXPECT_EQ(size, k.size) << k.name;
  }
  uint32_t start = 0;
  uint32_t size = 0;
  EXPECT_FALSE(symbols_.find_name("gpu::walk", &start, &size)) << "the table's names are mangled";
  EXPECT_FALSE(symbols_.find_shown_name("Test_Data", &start, &size)) << "data is no function";
  EXPECT_FALSE(symbols_.find_shown_name("Test_Undef", &start, &size));
  EXPECT_FALSE(symbols_.find_shown_name("Test_Absolute", &start, &size));
  EXPECT_EQ(symbols_.size(), 6u);
}

TEST(ProgramSymbolsReadTest, AFileThatIsNoImageOrHasNoSymbolTableGivesNoSymbols) {
  ProgramSymbols symbols;
  EXPECT_FALSE(read_image(symbols, image_file(kSymbols, false)));
  EXPECT_EQ(symbols.size(), 0u);
  std::vector<uint8_t> text(512, 'x');
  EXPECT_FALSE(read_image(symbols, text));
  std::vector<uint8_t> cut = image_file(kSymbols);
  cut.resize(0x400 + 18 * 3);  // the symbol table ends early
  EXPECT_FALSE(read_image(symbols, cut));
  EXPECT_EQ(symbols.size(), 0u);
  EXPECT_FALSE(symbols.read(nullptr));
}

// Damaged images: what a damaged value touches is lost, the rest is read.
size_t string_table_at(const std::vector<ImageSymbol>& symbols) {
  size_t records = 0;
  for (const ImageSymbol& s : symbols) records += 1 + s.aux;
  return 0x400 + 18 * records;
}

// Places the image's second section (.rdata) as a code section at rva.
void move_second_section(std::vector<uint8_t>& image, uint32_t rva, uint32_t size) {
  constexpr size_t kSecond = 0x40 + 24 + 0xF0 + 40;
  put32(image, kSecond + 8, size);
  put32(image, kSecond + 12, rva);
  put32(image, kSecond + 36, 0x60000020);
}

TEST(ProgramSymbolsReadTest, ASymbolOutsideItsSectionIsNoFunction) {
  std::vector<ImageSymbol> symbols = kSymbols;
  symbols.push_back({"Test_PastTheEnd", 0x2100, 1, 2});     // past .text's 0x2000 bytes
  symbols.push_back({"Test_AtTheEnd", 0x2000, 1, 2});       // at its end: no code
  symbols.push_back({"Test_Wrapped", 0xFFFFF800, 1, 2});    // 0x1000 + value wraps to 0x800
  ProgramSymbols read;
  ASSERT_TRUE(read_image(read, image_file(symbols)));
  EXPECT_EQ(read.size(), 6u);
  uint32_t start = 0;
  uint32_t size = 0;
  for (const char* name : {"Test_PastTheEnd", "Test_AtTheEnd", "Test_Wrapped"}) {
    EXPECT_FALSE(read.find_name(name, &start, &size)) << name << " at " << std::hex << start
                                                       << " of " << size << " bytes";
  }
  EXPECT_EQ(read.find(0x900, &start), nullptr) << "an address before .text";
  // The last good function still ends with its section.
  ASSERT_TRUE(read.find_shown_name(kLongName, &start, &size));
  EXPECT_EQ(size, 0x1B00u);

  // A code section that would end past 4 GB: its symbols are none, whatever their values (one
  // inside it would wrap round to 0x800).
  symbols = kSymbols;
  symbols.push_back({"Test_InAWrappedSection", 0x1800, 2, 2});
  std::vector<uint8_t> image = image_file(symbols);
  move_second_section(image, 0xFFFFF000, 0x2000);
  ASSERT_TRUE(read_image(read, image));
  EXPECT_EQ(read.size(), 6u);
  EXPECT_FALSE(read.find_name("Test_InAWrappedSection", &start, &size));
  EXPECT_EQ(read.find(0x900, &start), nullptr);
}

// A string table that the file's end cuts gives the names it holds whole; the symbols with short
// names and the rest of the table stay.
TEST(ProgramSymbolsReadTest, AStringTableCutByTheFilesEndGivesTheNamesItHolds) {
  const size_t strings = string_table_at(kSymbols);
  uint32_t start = 0;
  uint32_t size = 0;
  ProgramSymbols read;

  // Its size claims more than the file holds.
  std::vector<uint8_t> image = image_file(kSymbols);
  put32(image, strings, static_cast<uint32_t>(image.size() - strings) + 0x10000);
  ASSERT_TRUE(read_image(read, image));
  EXPECT_EQ(read.size(), 6u);
  EXPECT_TRUE(read.find_shown_name(kLongName, &start, &size));
  EXPECT_TRUE(read.find_shown_name("gpu::walk", &start, &size));

  // The file ends inside the long name (the last code symbol's): that symbol goes, and the one
  // before it now spans to its section's end.
  image = image_file(kSymbols);
  const std::string whole(image.begin() + static_cast<long>(strings), image.end());
  const size_t name_at = whole.find(kLongName);
  ASSERT_NE(name_at, std::string::npos);
  image.resize(strings + name_at + 5);
  ASSERT_TRUE(read_image(read, image));
  EXPECT_EQ(read.size(), 5u);
  EXPECT_FALSE(read.find_shown_name(kLongName, &start, &size));
  ASSERT_TRUE(read.find_name("shortfn", &start, &size));
  EXPECT_EQ(size, 0x1C00u);
  EXPECT_TRUE(read.find_shown_name("Test_UnplacedFn", &start, &size));

  // No string table at all: the short names.
  image.resize(strings);
  ASSERT_TRUE(read_image(read, image));
  EXPECT_EQ(read.size(), 1u);
  EXPECT_TRUE(read.find_name("shortfn", &start, &size));
}

// The largest block allocated while a read runs, where the sanitizers' allocator tells it (their
// hooks see every allocation; elsewhere nothing is watched).
std::atomic<bool> s_watching_allocations{false};
std::atomic<size_t> s_largest_allocation{0};
#if defined(_WIN32)
bool allocations_watched() { return false; }
#else
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t), void (*free_hook)(const volatile void*))
    __attribute__((weak));
void note_allocation(const volatile void*, size_t size) {
  if (!s_watching_allocations.load(std::memory_order_relaxed)) return;
  size_t largest = s_largest_allocation.load();
  while (size > largest && !s_largest_allocation.compare_exchange_weak(largest, size)) {
  }
}
void note_free(const volatile void*) {}
bool allocations_watched() {
  static const bool installed =
      __sanitizer_install_malloc_and_free_hooks != nullptr &&
      __sanitizer_install_malloc_and_free_hooks(note_allocation, note_free) != 0;
  return installed;
}
#endif

// Sizes the headers claim (65,535 section headers; 2^24 - 1 symbols, 302 MB; a string table of
// 256 MB) are held to the file's size before anything is allocated for them.
TEST(ProgramSymbolsReadTest, ClaimedSizesAreHeldToTheFileBeforeAnythingIsAllocated) {
  const bool watched = allocations_watched();
  const size_t strings = string_table_at(kSymbols);
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    bool read;
  };
  const Case cases[] = {
      {"section count", 0x40 + 6, 0xFFFF, false},
      {"symbol count", 0x40 + 16, 0xFFFFFF, false},
      {"string table size", strings, 0x0FFFFFF0, true},
  };
  for (const Case& k : cases) {
    std::vector<uint8_t> image = image_file(kSymbols);
    put32(image, k.at, k.value);
    ProgramSymbols read;
    s_largest_allocation = 0;
    s_watching_allocations = true;
    const bool got = read_image(read, image);
    s_watching_allocations = false;
    EXPECT_EQ(got, k.read) << k.what;
    if (watched) {
      EXPECT_LT(s_largest_allocation.load(), size_t{1} << 16) << k.what;
    }
  }
#if !defined(_WIN32) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
  EXPECT_TRUE(watched) << "the sanitizers' allocator takes the hooks";
#endif
}

TEST(ProgramSymbolNameTest, DemangledWithoutParametersOrClones) {
  const std::pair<const char*, const char*> cases[] = {
      {"_ZN12_GLOBAL__N_19busy_spinEv", "(anonymous namespace)::busy_spin"},
      {"_ZNK3Foo3getEv", "Foo::get"},
      {"_ZN3FooclEi", "Foo::operator()"},
      {"_ZL18Test_PlacedFn_bodyR12GuestContext9GuestSite.constprop.0", "Test_PlacedFn_body"},
      {"plain_c_function", "plain_c_function"},
      {"_Znot_mangled_at_all", "_Znot_mangled_at_all"},
  };
  for (const auto& [mangled, shown] : cases) EXPECT_EQ(program_symbol_name(mangled), shown) << mangled;
}

TEST(ProgramSymbolGuestHostTest, ATranslatedFunctionAndItsBodyLeadToTheFunction) {
  const std::pair<const char*, const char*> cases[] = {
      {"_Z8RunFramev", "_Z8RunFramev"},
      {"_Z8RunFramev.constprop.0", "_Z8RunFramev"},
      {"_ZL13RunFrame_bodyR12GuestContext9GuestSite", "_Z8RunFramev"},
      {"_ZL13RunFrame_bodyR12GuestContext9GuestSite.part.0", "_Z8RunFramev"},
      {"_Z8RunFramei", ""},                                  // takes arguments
      {"_ZL8helper_bR12GuestContext9GuestSite", ""},         // no body
      {"_ZL13RunFrame_bodyR12GuestContext", ""},             // not a body's arguments
      {"_ZN3gpu4walkEv", ""},
      {"_ZL5_bodyR12GuestContext9GuestSite", ""},            // no name before the suffix
      {"_Z99Shortv", ""},                                    // a length past the name
      {"pre_c_init", ""},
  };
  for (const auto& [mangled, host] : cases) {
    EXPECT_EQ(program_symbol_guest_host(mangled), host) << mangled;
  }
}

}  // namespace
