// The portable parts of the file system: read overlays, the missing-file report, the open
// mappings and lists, the guest records and the write-settle wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/host_path.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/info.h"
#include "runtime/kernel/files/io.h"
#include "runtime/kernel/files/missing.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/overlay.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/kernel_test_util.h"
#include "runtime/kernel/ntstatus.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// ---- read overlays ----------------------------------------------------------------------------

struct Span {
  uint64_t offset;
  uint32_t length;
};

std::vector<uint8_t> overlay_bytes(const std::vector<Span>& spans, uint32_t version = 1,
                                   int32_t count = -1, uint8_t fill = 0xA0) {
  std::vector<uint8_t> b = {'R', 'O', 'V', 'L'};
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put32(version);
  put32(count < 0 ? static_cast<uint32_t>(spans.size()) : static_cast<uint32_t>(count));
  for (const Span& s : spans) {
    put32(static_cast<uint32_t>(s.offset));
    put32(static_cast<uint32_t>(s.offset >> 32));
    put32(s.length);
    put32(0);
  }
  uint8_t v = fill;
  for (const Span& s : spans)
    for (uint32_t i = 0; i < s.length; ++i) b.push_back(v++);
  return b;
}

class OverlayTest : public ::testing::Test {
 protected:
  fs::path dir = test_temp_path("f1_overlay_test");
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    kernel_test_setenv("RECOMP_READ_OVERLAY", dir.string().c_str());
    read_overlay_reset_for_test();
  }
  void TearDown() override {
    read_overlay_reset_for_test();
    kernel_test_setenv("RECOMP_READ_OVERLAY", nullptr);
    fs::remove_all(dir);
  }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A read of `count` bytes at `pos` of a game file whose bytes are all 0x11.
  std::vector<uint8_t> read(uint64_t handle, uint64_t pos, size_t count) {
    std::vector<uint8_t> b(count, 0x11);
    read_overlay_apply(handle, pos, b.data(), b.size());
    return b;
  }
};

TEST_F(OverlayTest, SpansPatchExactlyTheirBytes) {
  write("game.bin.ovl", overlay_bytes({{100, 4}, {104, 2}, {1000, 3}}));
  read_overlay_attach(7, "X:\\data\\game.bin");
  ASSERT_TRUE(read_overlay_present(7));
  EXPECT_FALSE(read_overlay_present(8));
  // Read of 10 at 98: bytes 2..5 from span 0, 6..7 from span 1 (touching).
  EXPECT_EQ(read(7, 98, 10), (std::vector<uint8_t>{0x11, 0x11, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4,
                                                   0xA5, 0x11, 0x11}));
  EXPECT_EQ(read(7, 90, 10), std::vector<uint8_t>(10, 0x11));  // ends at the span's offset
  EXPECT_EQ(read(7, 101, 2), (std::vector<uint8_t>{0xA1, 0xA2}));
  EXPECT_EQ(read(7, 999, 3), (std::vector<uint8_t>{0x11, 0xA6, 0xA7}));
  read_overlay_detach(7);
  EXPECT_FALSE(read_overlay_present(7));
  EXPECT_EQ(read(7, 98, 10), std::vector<uint8_t>(10, 0x11));
}

TEST_F(OverlayTest, InvalidOverlaysNeverPatch) {
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"version 2", overlay_bytes({{0, 4}}, 2)},
      {"no spans", overlay_bytes({}, 1, 0)},
      {"too many spans", overlay_bytes({{0, 4}}, 1, 0x100001)},
      {"out of order", overlay_bytes({{10, 4}, {0, 4}})},
      {"overlapping", overlay_bytes({{0, 8}, {4, 4}})},
      {"short header", {'R', 'O', 'V', 'L', 1, 0}},
      {"bad magic", [] {
         auto b = overlay_bytes({{0, 4}});
         b[0] = 'X';
         return b;
       }()},
      {"span bytes outside the file", [] {
         auto b = overlay_bytes({{0, 4}, {8, 16}});
         b.resize(b.size() - 1);
         return b;
       }()},
      {"span past the end of any file", overlay_bytes({{~uint64_t{0} - 1, 4}})},
  };
  for (const Case& k : cases) {
    write("g.bin.ovl", k.bytes);
    read_overlay_attach(5, "g.bin");
    EXPECT_FALSE(read_overlay_present(5)) << k.why;
    EXPECT_EQ(read(5, 0, 32), std::vector<uint8_t>(32, 0x11)) << k.why;
  }
  EXPECT_EQ(read_overlay_count(), 0);
}

TEST_F(OverlayTest, TableHoldsSixteenAndNoFolderMeansNone) {
  write("a.ovl", overlay_bytes({{0, 1}}));
  for (uint64_t h = 1; h <= 17; ++h) read_overlay_attach(h, "D:\\x\\a");
  EXPECT_EQ(read_overlay_count(), kOverlayTableSize);
  EXPECT_FALSE(read_overlay_present(17));
  // Re-attaching under a handle value drops the old entry first.
  read_overlay_attach(1, "D:\\x\\other");
  EXPECT_EQ(read_overlay_count(), kOverlayTableSize - 1);

  read_overlay_reset_for_test();
  kernel_test_setenv("RECOMP_READ_OVERLAY", nullptr);
  read_overlay_attach(1, "D:\\x\\a");
  EXPECT_EQ(read_overlay_count(), 0);
}

// The folder's limit is the system's, in UTF-16 units (259 and the terminator), whatever bytes
// its UTF-8 text takes; an overlay file's path takes up to 519. A folder of 259 units in letters
// of two, three or four bytes is used; one of 260 is not, and the log says so.
TEST_F(OverlayTest, FolderAndFileLimitsCountCharacters) {
  const std::string base = dir.string();
  // A folder below the test's of `units` UTF-16 units in all, made of `glyph` (of `glyph_units`
  // units) and, to make up the count, 'a': names of at most 240 bytes, which every host's file
  // system takes.
  auto folder_of = [&](const std::string& glyph, size_t glyph_units, size_t units) {
    std::string folder = base;
    const size_t most = 240 / glyph.size() * glyph_units;  // units of one name
    for (size_t left = units - host_path_units(base); left > 0;) {
      size_t take = std::min(left - 1, most);
      if (left - 1 - take == 1) --take;  // one unit alone could not make a name
      folder += kPathSeparator;
      left -= 1 + take;
      for (; take >= glyph_units; take -= glyph_units) folder += glyph;
      folder.append(take, 'a');
    }
    return folder;
  };
  // The game file's name in three-byte letters: its overlay file's path passes 519 bytes.
  std::string name;
  for (int i = 0; i < 40; ++i) name += "\xE5\x90\x8D";
  struct Case {
    const char* glyph;
    size_t glyph_units, units;
    bool used;
  } cases[] = {
      {"\xC3\xA9", 1, 259, true},              // e acute: 2 bytes
      {"\xE8\xAA\x9E", 1, 259, true},          // a CJK letter: 3 bytes
      {"\xF0\x9F\x98\x80", 2, 259, true},      // an emoji: 4 bytes, 2 units
      {"\xE8\xAA\x9E", 1, 260, false},
      {"\xF0\x9F\x98\x80", 2, 260, false},
  };
  // What the cases make, removed by name, deepest first: under Wine the library's removal of a
  // whole tree does not reach paths past 260 characters.
  struct Made {
    std::vector<std::string> paths;
    ~Made() {
      std::error_code ec;
      for (auto p = paths.rbegin(); p != paths.rend(); ++p) fs::remove(host_fs_path(*p), ec);
    }
  } made;
  for (const Case& k : cases) {
    const std::string folder = folder_of(k.glyph, k.glyph_units, k.units);
    ASSERT_EQ(host_path_units(folder), k.units) << folder;
    for (size_t at = folder.find(kPathSeparator, base.size() + 1); at != std::string::npos;
         at = folder.find(kPathSeparator, at + 1))
      made.paths.push_back(folder.substr(0, at));
    made.paths.push_back(folder);
    made.paths.push_back(folder + kPathSeparator + name + ".ovl");
    fs::create_directories(host_fs_path(folder));
    const std::vector<uint8_t> bytes = overlay_bytes({{0, 4}});
    std::ofstream(host_fs_path(made.paths.back()), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    kernel_test_setenv("RECOMP_READ_OVERLAY", folder.c_str());
    read_overlay_reset_for_test();
    testing::internal::CaptureStderr();
    read_overlay_attach(3, "D:\\media\\" + name);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_overlay_present(3), k.used) << k.units << " units of " << k.glyph;
    const std::string refused = "RECOMP_READ_OVERLAY " + folder + ": longer than 259 characters";
    EXPECT_EQ(log.find(refused) != std::string::npos, !k.used) << log;
    read_overlay_detach(3);
  }

  // The overlay file's path: 519 units are looked for, 520 are refused with a line.
  kernel_test_setenv("RECOMP_READ_OVERLAY", base.c_str());
  for (const size_t units : {size_t{519}, size_t{520}}) {
    read_overlay_reset_for_test();
    const std::string game(units - host_path_units(base) - 1 - 4, 'n');
    testing::internal::CaptureStderr();
    read_overlay_attach(3, "D:\\media\\" + game);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string refused =
        "read overlay " + base + "\\" + game + ".ovl: longer than 519 characters, not applied";
    EXPECT_EQ(log.find(refused) != std::string::npos, units == 520) << log;
  }
}

// ---- missing-file report ----------------------------------------------------------------------

class MissingTest : public ::testing::Test {
 protected:
  fs::path game = test_temp_path("f1_missing_game");
  void SetUp() override {
    fs::remove_all(game);
    fs::create_directories(game / "media");
    paths_set_for_test(game.string(), "S:\\save", "S:\\save");
    kernel_test_setenv("RECOMP_MISSING_FILES", nullptr);
    missing_files_reset_for_test();
  }
  void TearDown() override {
    kernel_test_setenv("RECOMP_MISSING_FILES", nullptr);
    missing_files_reset_for_test();
    paths_reset_for_test();
    fs::remove_all(game);
  }
  // What a failed read-only open of the path does.
  static void miss(const char* xbox, uint32_t status = STATUS_OBJECT_NAME_NOT_FOUND) {
    std::string host;
    xbox_path_to_host(xbox, &host);
    missing_files_note(xbox, status, 0x80000000u, 1, 0, false);
  }
};

TEST_F(MissingTest, RepeatsOfOneGameFile) {
  for (int i = 0; i < 3; ++i) {
    const bool repeat = missing_files_is_repeat("D:\\media\\a.xmv");
    EXPECT_EQ(repeat, i > 0);
    miss("D:\\media\\a.xmv");
  }
  int32_t count = 0;
  EXPECT_EQ(missing_files_entry_class("d:\\MEDIA\\A.XMV", &count), 2);  // case shares the entry
  EXPECT_EQ(count, 3);
  uint32_t high = 0, low = 0, failed = 0;
  missing_files_counts(&high, &low, &failed);
  EXPECT_EQ(high, 1u);
  EXPECT_EQ(low, 0u);
  EXPECT_EQ(failed, 3u);
  testing::internal::CaptureStderr();
  missing_files_report("exit");
  missing_files_report("exit");
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "  [FILE] summary: 1 game file missing, 0 not found under absent directories, 3 "
            "failed opens, 2 repeats not printed\n");
}

TEST_F(MissingTest, WhatIsNotRecorded) {
  miss("D:\\nodir\\a.bin");  // low: folder absent
  missing_files_note("D:\\media\\w.bin", STATUS_OBJECT_NAME_NOT_FOUND, 0x40000000u, 1, 0, false);
  missing_files_note("D:\\media\\c.bin", STATUS_OBJECT_NAME_NOT_FOUND, 0x80000000u, 3, 0, false);
  missing_files_note("D:\\media\\d", STATUS_OBJECT_NAME_NOT_FOUND, 0x80000000u, 1, 1, false);
  missing_files_note("D:\\media\\e.bin", STATUS_ACCESS_DENIED, 0x80000000u, 1, 0, false);
  missing_files_note("T:\\save.bin", STATUS_OBJECT_NAME_NOT_FOUND, 0x80000000u, 1, 0, false);
  missing_files_note("D:\\media\\p.bin", STATUS_OBJECT_NAME_NOT_FOUND, 0, 1, 0, true);
  EXPECT_EQ(missing_files_entry_class("D:\\nodir\\a.bin", nullptr), 3);
  for (const char* p : {"D:\\media\\w.bin", "D:\\media\\c.bin", "D:\\media\\d",
                        "D:\\media\\e.bin", "T:\\save.bin", "D:\\media\\p.bin"})
    EXPECT_EQ(missing_files_entry_class(p, nullptr), 0) << p;
  // Only "low" misses: no summary at all.
  testing::internal::CaptureStderr();
  missing_files_report("exit");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(MissingTest, AllModeListsEveryMissAndTheReason) {
  kernel_test_setenv("RECOMP_MISSING_FILES", "all");
  missing_files_reset_for_test();
  testing::internal::CaptureStderr();
  miss("D:\\media\\a.bin");
  miss("D:\\nodir\\b.bin");
  miss("T:\\s.bin");
  missing_files_note("D:\\media\\p.bin", STATUS_OBJECT_NAME_NOT_FOUND, 0, 1, 0, true);
  missing_files_report("firmware");
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("  [FILE] missing D:\\media\\a.bin -> "), std::string::npos) << out;
  EXPECT_NE(out.find("  [FILE] not found (no such directory) D:\\nodir\\b.bin -> "),
            std::string::npos);
  EXPECT_NE(out.find("  [FILE] not found (hdd) T:\\s.bin -> S:\\save\\TitleData\\s.bin\n"),
            std::string::npos);
  EXPECT_NE(out.find("  [FILE] not found (game, probe) D:\\media\\p.bin"), std::string::npos);
  EXPECT_NE(out.find("  [FILE] summary: 1 game file missing, 1 not found under absent "
                     "directories, 2 failed opens, 1 other, 1 probe [at firmware]\n"),
            std::string::npos)
      << out;
}

// A save folder whose name holds Japanese and Cyrillic letters and emoji (its UTF-8 path is longer
// than 260 bytes): a miss names the host path whole.
TEST_F(MissingTest, TheHostPathOfAMissIsWholeWhateverItsCharacters) {
  std::string save = "S:\\";
  for (int i = 0; i < 8; ++i) save += "ゲーム-Кириллица-😀";
  paths_set_for_test(game.string(), save, save);
  kernel_test_setenv("RECOMP_MISSING_FILES", "all");
  missing_files_reset_for_test();
  testing::internal::CaptureStderr();
  miss("T:\\s.bin");
  missing_files_report("firmware");
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("  [FILE] not found (hdd) T:\\s.bin -> " + save + "\\TitleData\\s.bin\n"),
            std::string::npos)
      << out;
}

TEST_F(MissingTest, OffModeRecordsNothing) {
  kernel_test_setenv("RECOMP_MISSING_FILES", "0");
  missing_files_reset_for_test();
  testing::internal::CaptureStderr();
  miss("D:\\media\\a.bin");
  missing_files_report("exit");
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("[FILE]"), std::string::npos);
  EXPECT_EQ(missing_files_entry_class("D:\\media\\a.bin", nullptr), 0);
}

TEST_F(MissingTest, FullTableCountsOverflow) {
  kernel_test_setenv("RECOMP_MISSING_FILES", "all");
  missing_files_reset_for_test();
  testing::internal::CaptureStderr();
  char path[64];
  for (int i = 0; i < 1025; ++i) {
    std::snprintf(path, sizeof path, "E:\\f%d", i);  // unknown: "other", no host path
    missing_files_note(path, STATUS_OBJECT_NAME_NOT_FOUND, 0, 1, 0, false);
  }
  missing_files_note("E:\\g", STATUS_OBJECT_NAME_NOT_FOUND, 0, 1, 0, false);
  missing_files_report("exit");
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("  [FILE] missing-file table full (1024 paths): further misses are counted, "
                     "not named\n"),
            std::string::npos);
  EXPECT_NE(out.find(", 1024 other, 2 past the 1024-path table [at exit]\n"), std::string::npos);
}

TEST(MissingKey, Fnv1aOfLowerCase) {
  char key[160];
  EXPECT_EQ(missing_files_key("", key), 0x811C9DC5u);
  EXPECT_EQ(missing_files_key("A", key), missing_files_key("a", key));
  EXPECT_EQ(missing_files_key("a", key), 0xE40C292Cu);
  EXPECT_STREQ(key, "a");
}

// ---- open mappings and lists ------------------------------------------------------------------

TEST(OpenMaps, AccessDispositionAndErrors) {
  EXPECT_EQ(file_access_map(0), kHostGenericRead);
  EXPECT_EQ(file_access_map(0x100000), 0x80100000u);
  EXPECT_EQ(file_access_map(0x40000000 | 0x20000), 0x40000000u);  // READ_CONTROL dropped
  EXPECT_EQ(file_access_map(2 | 0x100000), 0x100002u);
  const uint32_t dispositions[] = {kHostCreateAlways, kHostOpenExisting,     kHostCreateNew,
                                   kHostOpenAlways,   kHostTruncateExisting, kHostCreateAlways,
                                   kHostOpenExisting};
  for (uint32_t d = 0; d < 7; ++d) EXPECT_EQ(file_disposition_map(d), dispositions[d]) << d;
  EXPECT_TRUE(file_disposition_truncates(5));
  EXPECT_FALSE(file_disposition_truncates(3));
  EXPECT_EQ(file_open_error_status(2), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(file_open_error_status(3), STATUS_OBJECT_PATH_NOT_FOUND);
  EXPECT_EQ(file_open_error_status(5), STATUS_ACCESS_DENIED);
  EXPECT_EQ(file_open_error_status(183), STATUS_OBJECT_NAME_COLLISION);
  EXPECT_EQ(file_open_error_status(32), STATUS_UNSUCCESSFUL);
  EXPECT_TRUE(file_name_is_dvd_device("\\??\\DEVICE\\CDROM0"));
  EXPECT_FALSE(file_name_is_dvd_device("\\Device\\CdRom0\\"));
  EXPECT_EQ(fat_time_round(39999999), 20000000);
  EXPECT_EQ(fat_time_round(-5), -5);
}

TEST(OpenLists, HiddenFiles) {
  kernel_test_setenv("RECOMP_HIDE_FILES", "vantor.xmv;;KRTAlogo.xmv");
  open_reset_for_test();
  hidden_files_load();
  EXPECT_TRUE(hidden_file_match("C:\\g\\media\\Vantor.XMV"));
  EXPECT_TRUE(hidden_file_match("vantor.xmv"));
  EXPECT_TRUE(hidden_file_match("C:\\g\\KRTAlogo.xmv"));
  EXPECT_FALSE(hidden_file_match("C:\\g\\xvantor.xmv"));
  EXPECT_FALSE(hidden_file_match("C:\\g\\vantor.xmv2"));
  // The list holds 1,023 characters: the 1,024th is cut off the last entry.
  const std::string list = std::string(1014, 'p') + ";abcd.xmvz";
  kernel_test_setenv("RECOMP_HIDE_FILES", list.c_str());
  open_reset_for_test();
  hidden_files_load();
  EXPECT_TRUE(hidden_file_match("C:\\g\\abcd.xmv"));
  EXPECT_FALSE(hidden_file_match("C:\\g\\abcd.xmvz"));
  kernel_test_setenv("RECOMP_HIDE_FILES", nullptr);
  open_reset_for_test();
}

TEST(OpenLists, PendingTruncateAndAsyncHandles) {
  open_reset_for_test();
  for (uint64_t h = 1; h <= 64; ++h) ASSERT_TRUE(truncate_pending_add(h));
  EXPECT_FALSE(truncate_pending_add(65));
  EXPECT_FALSE(truncate_pending_add(0));
  EXPECT_TRUE(truncate_pending_take(7));
  EXPECT_FALSE(truncate_pending_take(7));
  EXPECT_FALSE(truncate_pending_take(~uint64_t{0}));
  async_handle_note(0x48000001);
  async_handle_note(0x48000001);
  EXPECT_TRUE(async_handle_listed(0x48000001));
  EXPECT_FALSE(async_handle_listed(0));
  async_handle_forget(0x48000001);
  EXPECT_FALSE(async_handle_listed(0x48000001));
  open_reset_for_test();
}

// ---- records and scan patterns ----------------------------------------------------------------

TEST(InfoRecords, LayoutsAndPatterns) {
  FileFacts f;
  f.creation = 20000001;
  f.last_write = 60000000;
  f.size = 4097;
  f.attributes = 0x10;
  uint8_t r[128];
  auto u64 = [&](int o) { uint64_t v; std::memcpy(&v, r + o, 8); return v; };
  auto u32 = [&](int o) { uint32_t v; std::memcpy(&v, r + o, 4); return v; };
  EXPECT_EQ(file_standard_record(f, r), 24u);
  EXPECT_EQ(u64(0), 8192u);
  EXPECT_EQ(u64(8), 4097u);
  EXPECT_EQ(r[21], 1);
  EXPECT_EQ(file_network_open_record(f, r), 56u);
  EXPECT_EQ(u64(0), 20000000u);
  EXPECT_EQ(u64(24), 60000000u);
  EXPECT_EQ(u32(48), 0x10u);
  EXPECT_EQ(file_directory_record(f, "save.sav", r, 72), 72u);
  EXPECT_EQ(u32(60), 8u);
  EXPECT_EQ(std::memcmp(r + 64, "save.sav", 8), 0);
  std::memset(r, 0xEE, sizeof r);
  EXPECT_EQ(file_directory_record(f, "save.sav", r, 70), 72u);  // name does not fit
  EXPECT_EQ(r[64], 0);
  EXPECT_EQ(r[70], 0xEE);  // nothing past the buffer
  EXPECT_EQ(volume_size_record(uint64_t{16384} * 10, 16384 * 3 + 5, r), 24u);
  EXPECT_EQ(u64(0), 10u);
  EXPECT_EQ(u64(8), 3u);
  EXPECT_EQ(partition_information_record(0x1234, r), 32u);
  EXPECT_EQ(u64(8), 0x1234u);
  EXPECT_EQ(r[24], 6);

  std::string p;
  EXPECT_TRUE(directory_scan_pattern("C:\\g", "*.sav", 5, &p));
  EXPECT_EQ(p, "C:\\g\\*.sav");
  EXPECT_TRUE(directory_scan_pattern("C:\\g", nullptr, 0, &p));
  EXPECT_EQ(p, "C:\\g\\*");
  EXPECT_FALSE(directory_scan_pattern("C:\\g", "..\\*", 4, &p));
  EXPECT_FALSE(directory_scan_pattern("C:\\g", "C:*", 3, &p));
  const std::string long_mask(300, 'a');
  EXPECT_FALSE(directory_scan_pattern("C:\\g", long_mask.data(), long_mask.size(), &p));
}

// A mask made only of dots and blanks would name the folder itself or the one above it; masks
// that merely hold dots and blanks pass.
TEST(InfoRecords, DotAndBlankMasksAreRefused) {
  struct Case {
    std::string mask;
    bool accepted;
  } cases[] = {
      {"..", false}, {".", false},   {"...", false},   {". .", false}, {" ", false},
      {".. ", false}, {std::string("..\0*", 4), false},
      {"*.", true},  {". a", true},  {"a..", true},    {"*", true},
  };
  for (const Case& k : cases) {
    std::string p;
    EXPECT_EQ(directory_scan_pattern("C:\\g", k.mask.data(), k.mask.size(), &p), k.accepted)
        << "'" << k.mask << "' -> " << p;
  }
}

// A listing's mask against names, as both hosts list: '*' any run, '?' one character (of UTF-8,
// however many bytes), ASCII case ignored, "*.*" everything, an empty mask nothing; a mask of many
// stars against a long name that it does not take answers at once.
TEST(InfoRecords, ListingMasks) {
  struct Case {
    const char* mask;
    std::string name;
    bool taken;
  } cases[] = {
      {"*", "a.sav", true},         {"*.*", "noext", true},     {"*.sav", "A.SAV", true},
      {"*.sav", "a.sav2", false},   {"?.bin", "x.bin", true},   {"?.bin", "xy.bin", false},
      {"?.bin", "\xC3\xA9.bin", true},                          {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},     {"*a", "banana", true},     {"", "a", false},
      {"**", "", true},             {"save?", "save", false},
      {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", std::string(250, 'a'), false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(files_mask_matches(k.mask, k.name), k.taken) << "'" << k.mask << "' '" << k.name << "'";
}

// ---- completion routines ------------------------------------------------------------------------

using IoApcDispatcherTest = KernelBridgeTest;

// The completion routine may be an unplaced function, named by its synthetic address; it gets
// (status, information, status block) and the dispatcher answers 0.
TEST_F(IoApcDispatcherTest, CompletionRoutineMayBeAnUnplacedFunction) {
  auto& routine = fake_unplaced("Io_TestUnplacedCompletion").pops(12).returns(0x99);
  const uint32_t address = unplaced_guest_address("Io_TestUnplacedCompletion");
  ASSERT_NE(address, 0u);
  constexpr uint32_t kStatusBlock = 0x20000;
  put_words(kStatusBlock, {0xC0000011, 0x800});
  EXPECT_EQ(run(bridge_NtUserIoApcDispatcher, {address, kStatusBlock, 0}), 0u);
  ASSERT_EQ(routine.count(), 1u);
  EXPECT_EQ(routine.call(0).args[0], 0xC0000011u);
  EXPECT_EQ(routine.call(0).args[1], 0x800u);
  EXPECT_EQ(routine.call(0).args[2], kStatusBlock);
}

// ---- write settling ---------------------------------------------------------------------------

// The write clock on a fake tick count that only the settle wait's sleeps move; a sleep may also
// let a write happen (at its end), as another thread's would.
uint32_t g_write_now = 0;
std::vector<uint32_t> g_write_sleeps;
std::vector<uint32_t> g_write_at;  // times at which a write happens during the wait

class WriteSettle : public ::testing::Test {
 protected:
  void SetUp() override { fake_clock(); }
  void TearDown() override { io_reset_for_test(); }
  static void fake_clock() {
    io_reset_for_test();
    g_write_now = 50000;
    g_write_sleeps.clear();
    g_write_at.clear();
    write_clocks().tick_ms = [] { return g_write_now; };
    write_clocks().sleep_ms = [](uint32_t ms) {
      g_write_sleeps.push_back(ms);
      const uint32_t before = g_write_now;
      g_write_now += ms;
      for (const uint32_t at : g_write_at)
        if (at > before && at <= g_write_now) file_note_write();
    };
  }
  // Fake milliseconds the wait took.
  static uint32_t waited(uint32_t since) { return g_write_now - since; }
};

TEST_F(WriteSettle, ReturnsAtOnceWithoutWrites) {
  file_wait_writes_settled(kWriteSettleQuietMs, kWriteSettleLimitMs);
  EXPECT_TRUE(g_write_sleeps.empty());
  EXPECT_EQ(file_last_write_tick(), 0u);
}

// Waits in steps of 20 ms until the last write is `quiet` old: a write 100 ms before the call
// with a 1,500-ms quiet time leaves 1,400 ms, 70 sleeps; one just made, 75.
TEST_F(WriteSettle, WaitsUntilTheLastWriteIsQuietTimeOld) {
  struct Case {
    uint32_t write_age, quiet, sleeps;
  } cases[] = {{0, 1500, 75}, {100, 1500, 70}, {1490, 1500, 1}, {1500, 1500, 0}, {0, 100, 5}};
  for (const Case& k : cases) {
    fake_clock();
    g_write_now -= k.write_age;
    file_note_write();
    g_write_now += k.write_age;
    const uint32_t start = g_write_now;
    file_wait_writes_settled(k.quiet, kWriteSettleLimitMs);
    EXPECT_EQ(g_write_sleeps.size(), k.sleeps) << k.write_age << " / " << k.quiet;
    EXPECT_EQ(waited(start), 20 * k.sleeps) << k.write_age << " / " << k.quiet;
  }
}

// A write during the wait starts the quiet time again: writes at 30, 230 and 530 ms into the wait
// (taken at the ends of the sleeps, 40, 240 and 540) keep it until 540 + 1,500.
TEST_F(WriteSettle, AWriteDuringTheWaitStartsTheQuietTimeAgain) {
  file_note_write();
  const uint32_t start = g_write_now;
  g_write_at = {start + 30, start + 230, start + 530};
  file_wait_writes_settled(kWriteSettleQuietMs, kWriteSettleLimitMs);
  EXPECT_EQ(file_last_write_tick(), start + 540);
  EXPECT_EQ(waited(start), 540u + 1500u);
}

// The limit ends the wait however recent the writes: a write every sleep, a limit of 100 ms.
TEST_F(WriteSettle, TheLimitEndsTheWait) {
  file_note_write();
  const uint32_t start = g_write_now;
  for (uint32_t t = 20; t <= 1000; t += 20) g_write_at.push_back(start + t);
  file_wait_writes_settled(60000, 100);
  EXPECT_EQ(waited(start), 100u);
  EXPECT_EQ(g_write_sleeps, std::vector<uint32_t>(5, 20u));
}

// The 32-bit tick count wraps after 49.7 days: ages are measured across the wrap, and a write at
// tick 0 is recorded as 1 (0 means "no write yet").
TEST_F(WriteSettle, TheTickCountWraps) {
  g_write_now = 0xFFFFFFF0u;
  file_note_write();
  file_wait_writes_settled(40, kWriteSettleLimitMs);
  EXPECT_EQ(g_write_now, 0xFFFFFFF0u + 40u);  // wrapped to 0x18
  g_write_now = 0;
  file_note_write();
  EXPECT_EQ(file_last_write_tick(), 1u);
}

}  // namespace
