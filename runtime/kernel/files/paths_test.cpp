// Xbox path translation, confinement, symbolic links and the partition table.
#include "runtime/kernel/files/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/save_dir.h"
#include "runtime/core/testing/guest_test.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/ntstatus.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const std::string kGame = "G:\\game";
const std::string kSave = "S:\\save";
const std::string kUser = "S:\\user";

class PathsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    paths_set_for_test(kGame, kSave, kUser);
  }
  void TearDown() override {
    paths_reset_for_test();
    GuestTest::TearDown();
  }
  static std::string host(const char* xbox) {
    std::string out;
    return xbox_path_to_host(xbox, &out) ? out : std::string("<refused>");
  }
  // ANSI_STRING at `at` with its text right behind it.
  static uint32_t ansi(uint32_t at, const char* text) {
    const uint16_t n = static_cast<uint16_t>(std::strlen(text));
    st16(at, n);
    st16(at + 2, static_cast<uint16_t>(n + 1));
    st32(at + 4, at + 8);
    std::memcpy(guest_base + at + 8, text, n + 1);
    return at;
  }
};

TEST_F(PathsTest, EveryPathFormReachesItsFolder) {
  struct Case {
    const char* xbox;
    std::string host;
  } cases[] = {
      {"D:\\a.bin", kGame + "\\a.bin"},
      {"d:\\Media\\x.xmv", kGame + "\\Media\\x.xmv"},
      {"\\Device\\CdRom0\\a.bin", kGame + "\\a.bin"},
      {"\\??\\D:\\a.bin", kGame + "\\a.bin"},
      {"Y:\\f", kGame + "\\f"},
      {"C:\\f", kGame + "\\f"},
      {"T:\\x", kSave + "\\TitleData\\x"},
      {"\\??\\T:\\x", kSave + "\\TitleData\\x"},
      {"U:\\x", kSave + "\\UserData\\x"},
      {"Z:\\x", kSave + "\\Cache\\x"},
      {"\\Device\\Harddisk0\\Partition1\\UDATA\\s", kUser + "\\UDATA\\\\s"},
      {"\\Device\\Harddisk0\\Partition1\\TDATA\\s", kUser + "\\TDATA\\\\s"},
      {"\\Device\\Harddisk0\\Partition1\\CACHE\\s", kUser + "\\TitleCache\\\\s"},
      {"\\Device\\Harddisk0\\Partition1\\UDATAX\\f", kGame + "\\UDATAX\\f"},
      {"\\Device\\Harddisk0\\Partition2\\f", kGame + "\\f"},
      {"\\Device\\Harddisk0\\Partition2x", kSave + "\\SystemData\\x"},
      {"\\Device\\Harddisk0\\Partition3", kSave + "\\Partition3.img"},
      {"\\Device\\Harddisk0\\Partition3\\", kSave + "\\Partition3.img"},
      {"\\Device\\Harddisk0\\Partition3/", kSave + "\\Partition3.img"},
      {"\\Device\\Harddisk0\\Partition33", kSave + "\\Cache\\3"},
      {"\\device\\harddisk0\\partition0", kSave + "\\Partition0.img"},
      {"D:\\dir\\", kGame + "\\dir"},
      {"D:\\", kGame},
      {"D:\\a/b", kGame + "\\a\\b"},
  };
  for (const Case& k : cases) EXPECT_EQ(host(k.xbox), k.host) << k.xbox;
  EXPECT_EQ(last_host_path(), kGame + "\\a\\b");
}

TEST_F(PathsTest, HostilePathsAreRefused) {
  const char* cases[] = {
      "D:\\..\\x",
      "D:\\a\\..\\..\\x",
      "D:\\a\\..",
      "D:\\..",
      "D:\\.. \\x",
      "D:\\a\\...\\x",
      "D:/../x",
      "T:\\..\\..\\Windows\\win.ini",
      "\\Device\\Harddisk0\\Partition1\\UDATA\\..\\..\\x",
      "\\Device\\CdRom0\\..\\x",
      "E:\\x",
      "Q:\\x",
      "\\\\?\\C:\\Windows\\win.ini",
      "\\\\server\\share\\x",
      "/etc/passwd",
      "relative.txt",
      "D:\\C:\\Windows",
      "D:\\a.bin:stream",
      "D:\\CON",
      "D:\\dir\\nul.txt",
      "D:\\com1",
      "D:\\LPT9.dat",
      "D:\\conin$",
      "\\Device\\Harddisk1\\Partition1\\x",
  };
  for (const char* xbox : cases) {
    EXPECT_EQ(host(xbox), "<refused>") << xbox;
    EXPECT_EQ(last_host_path(), "") << xbox;
  }
  // Names that only look like the refused ones pass.
  EXPECT_EQ(host("D:\\a..b\\.\\console.bin"), kGame + "\\a..b\\.\\console.bin");
  EXPECT_EQ(host("D:\\com10"), kGame + "\\com10");
}

// Device names are checked on the name the host sees: the code-page superscripts (0xB9, 0xB2,
// 0xB3) become the ¹ ² ³ that the host reads as port numbers.
TEST_F(PathsTest, DeviceNamesInTheTitlesCodePageAreRefused) {
  const char* cases[] = {
      "D:\\COM\xB9",
      "D:\\com\xB2.txt",
      "D:\\dir\\LPT\xB3 .dat",
      "T:\\lpt\xB9",
      "\\Device\\Harddisk0\\Partition1\\UDATA\\Com\xB3\\x",
  };
  for (const char* xbox : cases) {
    EXPECT_EQ(host(xbox), "<refused>") << xbox;
    EXPECT_EQ(last_host_path(), "") << xbox;
  }
  // Other code-page letters after the device stems pass.
  EXPECT_EQ(host("D:\\COM\xE9"), kGame + "\\COM\xC3\xA9");
}

TEST_F(PathsTest, OverLongResultsAreRefused) {
  std::string xbox = "D:\\";
  xbox += std::string(259 - kGame.size() - 2, 'a');  // game + '\' + name = 258 units
  EXPECT_EQ(host(xbox.c_str()).size(), 258u);
  xbox += "b";
  EXPECT_EQ(host(xbox.c_str()), kGame + "\\" + xbox.substr(3));
  xbox += "c";
  EXPECT_EQ(host(xbox.c_str()), "<refused>");
}

TEST_F(PathsTest, LinksRewriteDriveLetters) {
  EXPECT_EQ(symlink_create("\\??\\D:", "\\Device\\CdRom0"), STATUS_SUCCESS);
  EXPECT_EQ(host("D:\\a.bin"), kGame + "\\a.bin");
  EXPECT_EQ(symlink_create("\\??\\T:", "\\Device\\Harddisk0\\Partition1\\TDATA\\id"),
            STATUS_SUCCESS);
  EXPECT_EQ(host("T:\\x"), kUser + "\\TDATA\\\\id\\x");
  EXPECT_EQ(xbox_path_kind("T:\\x"), kXboxPathUser);
  // A link to a target outside every row leaves the path as it was.
  EXPECT_EQ(symlink_create("\\??\\U:", "\\Device\\Nowhere"), STATUS_SUCCESS);
  EXPECT_EQ(host("U:\\x"), kSave + "\\UserData\\x");
}

TEST_F(PathsTest, LinkLoopsFailCleanly) {
  // Q: -> R: and R: -> Q: never settle; each rewrite matches a row only through the other.
  ASSERT_EQ(symlink_create("\\??\\Q:", "C:\\q"), STATUS_SUCCESS);
  EXPECT_EQ(host("Q:\\x"), kGame + "\\q\\x");
  ASSERT_EQ(symlink_create("\\??\\C:", "C:\\"), STATUS_SUCCESS);  // C: names itself
  EXPECT_EQ(host("C:\\x"), "<refused>");
  EXPECT_EQ(host("Q:\\x"), "<refused>");
  EXPECT_EQ(xbox_path_kind("C:\\x"), kXboxPathGame);  // the kind stops after 8 rewrites
  // C: and T: name each other: the kind is that of the path after exactly 8 rewrites, which is
  // where it started (after 7 it would be the other letter's).
  ASSERT_EQ(symlink_delete("\\??\\C:"), STATUS_SUCCESS);
  ASSERT_EQ(symlink_create("\\??\\C:", "T:\\"), STATUS_SUCCESS);
  ASSERT_EQ(symlink_create("\\??\\T:", "C:\\"), STATUS_SUCCESS);
  EXPECT_EQ(xbox_path_kind("C:\\x"), kXboxPathGame);
  EXPECT_EQ(xbox_path_kind("T:\\x"), kXboxPathHdd);
}

// The rewritten path must fit the buffer with its separator and terminator: "\Device\CdRom0",
// '\', "ab" and the zero need 18 bytes.
TEST_F(PathsTest, LinkRewriteNeedsRoomForTheWholePath) {
  ASSERT_EQ(symlink_create("\\??\\D:", "\\Device\\CdRom0"), STATUS_SUCCESS);
  char out[32];
  EXPECT_TRUE(xbox_path_normalise("D:\\ab", out, 18));
  EXPECT_STREQ(out, "\\Device\\CdRom0\\ab");
  EXPECT_FALSE(xbox_path_normalise("D:\\ab", out, 17));
  EXPECT_TRUE(xbox_path_normalise("\\??\\D://ab", out, 18));  // separators after the colon go
  EXPECT_STREQ(out, "\\Device\\CdRom0\\ab");
}

TEST_F(PathsTest, PathKinds) {
  struct Case {
    const char* path;
    int kind;
  } cases[] = {
      {"", kXboxPathUnknown},
      {"abc", kXboxPathUnknown},
      {"E:\\x", kXboxPathUnknown},
      {"D:\\x", kXboxPathGame},
      {"T:\\x", kXboxPathHdd},
      {"\\Device\\Harddisk0\\Partition1\\UDATA", kXboxPathUser},
      {"\\Device\\Harddisk0\\Partition2", kXboxPathDevice},
      {"\\Device\\CdRom0", kXboxPathDevice},
      {"\\??\\Device\\CdRom0\\", kXboxPathDevice},
      {"\\Device\\CdRom0\\x", kXboxPathGame},
  };
  for (const Case& k : cases) EXPECT_EQ(xbox_path_kind(k.path), k.kind) << k.path;
}

TEST_F(PathsTest, LinkTableLimits) {
  char name[16];
  for (int i = 0; i < kSymlinkCount; ++i) {
    std::snprintf(name, sizeof name, "\\??\\L%d:", i);
    ASSERT_EQ(symlink_create(name, "\\Device\\CdRom0"), STATUS_SUCCESS);
  }
  EXPECT_EQ(symlink_create("\\??\\X:", "t"), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_EQ(symlink_create("\\??\\L0:", "other"), STATUS_OBJECT_NAME_COLLISION);
  EXPECT_STREQ(symlink_lookup("\\??\\L0:"), "\\Device\\CdRom0");
  EXPECT_EQ(symlink_lookup("\\??\\l0:"), nullptr);  // case-sensitive
  EXPECT_EQ(symlink_delete("\\??\\L0:"), STATUS_SUCCESS);
  EXPECT_EQ(symlink_delete("\\??\\L0:"), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(PathsTest, LinkBridgesReadBackTheRealTarget) {
  const uint32_t link = ansi(0x10000, "\\??\\T:");
  const uint32_t target = ansi(0x10100, "\\Device\\Harddisk0\\Partition1\\TDATA\\4d530001");
  c.push(target);
  c.push(link);
  const uint32_t esp = c.g_esp;
  bridge_IoCreateSymbolicLink();
  EXPECT_EQ(c.g_eax, STATUS_SUCCESS);
  EXPECT_EQ(c.g_esp, esp);
  c.g_esp += 8;

  // OBJECT_ATTRIBUTES {root 0, name, attributes 0}
  st32(0x10200, 0);
  st32(0x10204, link);
  st32(0x10208, 0);
  c.push(0x10200);
  c.push(0x10300);
  bridge_NtOpenSymbolicLinkObject();
  c.g_esp += 8;
  const uint32_t handle = ld32(0x10300);
  EXPECT_NE(handle, kSymlinkPseudoHandle);

  // LinkTarget {0, 128, buffer}
  st16(0x10400, 0);
  st16(0x10402, 128);
  st32(0x10404, 0x10500);
  c.push(0x10408);
  c.push(0x10400);
  c.push(handle);
  bridge_NtQuerySymbolicLinkObject();
  c.g_esp += 12;
  EXPECT_EQ(c.g_eax, STATUS_SUCCESS);
  const std::string expect = "\\Device\\Harddisk0\\Partition1\\TDATA\\4d530001";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(guest_base + 0x10500)), expect);
  EXPECT_EQ(ld16(0x10400), expect.size());
  EXPECT_EQ(ld32(0x10408), expect.size());

  // A name the table does not hold reads as the DVD device; a small buffer is refused.
  st32(0x10204, ansi(0x10600, "\\??\\D:"));
  c.push(0x10200);
  c.push(0x10300);
  bridge_NtOpenSymbolicLinkObject();
  c.g_esp += 8;
  EXPECT_EQ(ld32(0x10300), kSymlinkPseudoHandle);
  st16(0x10402, 14);
  c.push(0);
  c.push(0x10400);
  c.push(kSymlinkPseudoHandle);
  bridge_NtQuerySymbolicLinkObject();
  c.g_esp += 12;
  EXPECT_EQ(c.g_eax, STATUS_BUFFER_TOO_SMALL);
  st16(0x10402, 15);
  c.push(0);
  c.push(0x10400);
  c.push(kSymlinkPseudoHandle);
  bridge_NtQuerySymbolicLinkObject();
  c.g_esp += 12;
  EXPECT_EQ(c.g_eax, STATUS_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(guest_base + 0x10500), "\\Device\\CdRom0");
}

#ifndef _WIN32
// Generated paths from a fixed seed: every prefix form, traversal pieces, separators in every
// spelling, device names in every encoding, streams, long and short names and code-page bytes.
// Every path that is accepted must stay inside its folder: its host path starts with one of the
// three folders, and what follows is a rest the host cannot lead elsewhere.
TEST_F(PathsTest, GeneratedPathsStayInsideTheirFolder) {
  ASSERT_EQ(symlink_create("\\??\\Q:", "\\Device\\Harddisk0\\Partition1\\UDATA\\q"), STATUS_SUCCESS);
  ASSERT_EQ(symlink_create("\\??\\R:", "D:\\r"), STATUS_SUCCESS);
  const char* const prefixes[] = {
      "D:\\", "d:/", "\\??\\D:\\", "\\Device\\CdRom0\\", "\\Device\\CdRom0",
      "T:\\", "U:\\", "Z:\\", "Y:\\", "C:\\", "Q:\\", "R:\\", "E:\\", "D:",
      "\\Device\\Harddisk0\\Partition1\\UDATA\\", "\\Device\\Harddisk0\\Partition1\\TDATA",
      "\\Device\\Harddisk0\\Partition1\\CACHE\\", "\\Device\\Harddisk0\\Partition1\\",
      "\\Device\\Harddisk0\\Partition2\\", "\\Device\\Harddisk0\\Partition3",
      "\\Device\\Harddisk0\\Partition5", "\\\\?\\C:\\", "\\\\server\\share\\", "/", "",
  };
  const char* const pieces[] = {
      "..", ".", "...", ". .", ".. ", " ..", "..\t", "a", "x", "Media", "save.sav", "PROGRA~1",
      "CON", "con.txt", "Nul", "aux ", "PRN.", "COM1", "lpt9.dat", "COM0", "CONIN$", "conout$",
      "COM\xB9", "LPT\xB2.x", "com\xB3 ", "COM\xC2\xB9", "LPT\xC2\xB3.txt", "com\xC2\xB2",
      "a:b", "file::$DATA", "C:", ":", "a.bin:stream", "%s%n", "~", "\xE9t\xE9", "\xFF\x80",
      "com10", "console", "a..b", ".hidden",
  };
  const char* const separators[] = {"\\", "/", "\\\\", "//", "\\/", ""};
  std::mt19937 rng(0x5EED17);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  const std::string folders[] = {kGame, kSave, kUser};
  kernel_log_threshold_set(kKernelLogError);
  testing::internal::CaptureStderr();  // each accepted path prints a line
  int accepted = 0;
  for (int n = 0; n < 300000; ++n) {
    std::string xbox = prefixes[pick(std::size(prefixes))];
    const size_t parts = 1 + pick(6);
    for (size_t k = 0; k < parts; ++k) {
      if (k != 0) xbox += separators[pick(std::size(separators))];
      const size_t kind = pick(10);
      if (kind == 0) {
        xbox += std::string(1 + pick(120), static_cast<char>('a' + pick(26)));
      } else if (kind == 1) {
        xbox += static_cast<char>(0x80 + pick(0x80));
      } else {
        xbox += pieces[pick(std::size(pieces))];
      }
    }
    std::string out;
    if (!xbox_path_to_host(xbox.c_str(), &out)) continue;
    ++accepted;
    const std::string* inside = nullptr;
    for (const std::string& f : folders) {
      if (out.compare(0, f.size(), f) == 0 && (out.size() == f.size() || out[f.size()] == '\\'))
        inside = &f;
    }
    ASSERT_NE(inside, nullptr) << xbox << " -> " << out;
    const std::string rest = out.substr(inside->size());
    ASSERT_TRUE(host_rest_is_safe(rest.c_str())) << xbox << " -> " << out;
  }
  testing::internal::GetCapturedStderr();
  kernel_log_threshold_set(kKernelLogInfo);
  EXPECT_GT(accepted, 10000) << "the generator should reach every folder often";
}
#endif

// RECOMP_SAVE_DIR where no folder can be made (a file there, a folder below a file, only
// separators) is refused at start-up, the user data staying in the save folder, and said with the
// kernel's warning, which standard error carries too (where the program without a console sends
// torvale.log; before: nothing said so, and every save failed). A folder that can be made is made
// and taken. (paths_init runs once per process, so each value is started in a child of its own.)
class PathsInitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "game");
    std::filesystem::create_directories(root_ / "home");
    std::FILE* f = std::fopen((root_ / "file").string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    GuestTest::TearDown();
  }
  // Runs paths_init in a child with the save dir `value`: 10 when the user data went to the save
  // folder, 20 when it went to `value`'s folder.
  void start_up(const std::string& value) {
#ifdef _WIN32
    test_setenv("LOCALAPPDATA", (root_ / "home").string().c_str());
#else
    test_setenv("HOME", (root_ / "home").string().c_str());
#endif
    test_setenv("RECOMP_SAVE_DIR", value.c_str());
    paths_init((root_ / "game").string().c_str());
    std::fflush(stderr);
    if (paths_user_dir() == paths_save_dir()) std::exit(10);
    // The title's saves go into its UDATA there, which its first path under it makes.
    std::string saves;
    const bool made = xbox_path_to_host("\\Device\\Harddisk0\\Partition1\\UDATA\\4d530004",
                                        &saves) &&
                      files_os_is_directory(paths_user_dir() + "\\UDATA");
    std::exit(made && paths_user_dir() == save_dir_read(value.c_str()).folder ? 20 : 30);
  }
  // A text as a pattern of the death tests that matches it alone.
  static std::string literal(const std::string& text) {
    std::string pattern;
    for (char ch : text) {
      if (std::strchr(".[]()*+?^$|\\{}", ch) != nullptr) pattern += '\\';
      pattern += ch;
    }
    return pattern;
  }
  // One folder for the case and its children (each of which starts the case again).
  std::filesystem::path root_ = test_case_folder("paths_init", "PATHS_INIT_TEST_FOLDER");
};

TEST_F(PathsInitTest, ASaveDirWhereNoFolderCanBeMadeIsRefusedAndTold) {
  const std::string file = (root_ / "file").string();
  const std::string made = (root_ / "made" / "deeper").string();
  const struct {
    std::string value;
    const char* refusal;  // null: taken
  } cases[] = {
      {file, kSaveDirFileThere},
      {file + "/saves", kSaveDirBelowFile},
      {"////", kSaveDirNoFolder},
      {"\\", kSaveDirNoFolder},
      {"/", kSaveDirNoFolder},
      {(root_ / "game" / "nul.txt").string(), kSaveDirDevice},
      {made, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.refusal != nullptr) {
      EXPECT_EXIT(start_up(c.value), ::testing::ExitedWithCode(10),
                  std::string("  \\[PATH\\] RECOMP_SAVE_DIR .*: ") + literal(c.refusal) +
                      "; using the default save dir");
    } else {
      EXPECT_EXIT(start_up(c.value), ::testing::ExitedWithCode(20), "");
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(made));
  EXPECT_TRUE(std::filesystem::is_regular_file(file));  // left as it was
}

// Trailing blanks (a batch file's "set RECOMP_SAVE_DIR=D:\Saves ") name the folder the system
// makes of them, without the blanks, and the title's saves go into its UDATA (before: the value was
// taken as it was, and "...\Saves \UDATA" could not be made on Windows, where the system drops
// the blanks of a path's last name only).
TEST_F(PathsInitTest, ASaveDirWithTrailingBlanksIsTheFolderTheSystemMakes) {
  const std::string value = (root_ / "blank").string() + " . ";
  EXPECT_EXIT(start_up(value), ::testing::ExitedWithCode(20), "");
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "blank" / "UDATA"));
}

#ifdef _WIN32
// A value with a ".." in it names the folder the system reads it as: <root>\p6x\..\back is
// <root>\back, where the saves go, and the start makes no <root>\p6x on the way (before: each
// level of the text was made in turn, p6x among them).
TEST_F(PathsInitTest, ASaveDirWithDotDotMakesOnlyTheFolderItNames) {
  const std::string value = (root_ / "p6x").string() + "\\..\\back";
  EXPECT_EXIT(start_up(value), ::testing::ExitedWithCode(20), "");
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "back" / "UDATA"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "p6x"));
}

// A value that holds a lone surrogate (half of a UTF-16 character, which Windows lets a variable
// hold) is refused and told, the user data staying in the save folder (before: it was taken with
// U+FFFD in the surrogate's place, and the saves went to a folder of that other name).
TEST_F(PathsInitTest, ASaveDirWithALoneSurrogateIsRefusedAndTold) {
  const std::wstring value = (root_ / "lone").wstring() + L"\xD83Dx";
  const auto start_up_wide = [&] {
    SetEnvironmentVariableW(L"RECOMP_SAVE_DIR", value.c_str());
    test_setenv("LOCALAPPDATA", (root_ / "home").string().c_str());
    paths_init((root_ / "game").string().c_str());
    std::fflush(stderr);
    std::exit(paths_user_dir() == paths_save_dir() ? 10 : 20);
  };
  EXPECT_EXIT(start_up_wide(), ::testing::ExitedWithCode(10),
              std::string("  \\[PATH\\] RECOMP_SAVE_DIR .*lone\xEF\xBF\xBDx: ") +
                  literal(kSaveDirLoneSurrogate) + "; using the default save dir");
  EXPECT_FALSE(std::filesystem::exists(root_ / "lone\xEF\xBF\xBDx"));
}
#endif

TEST(PartitionTable, SectorLayout) {
  uint8_t s[512];
  partition_table_build(s);
  EXPECT_EQ(std::memcmp(s, "****PARTINFO****", 16), 0);
  EXPECT_EQ(std::memcmp(s + 48, "XBOX_PART_X     ", 16), 0);
  EXPECT_EQ(std::memcmp(s + 48 + 32 * 4, "XBOX_PART_E     ", 16), 0);
  auto le = [&](int o) { return s[o] | s[o + 1] << 8 | s[o + 2] << 16 | uint32_t(s[o + 3]) << 24; };
  EXPECT_EQ(le(48 + 16), 0x80000000u);
  EXPECT_EQ(le(48 + 20), 0x400u);
  EXPECT_EQ(le(48 + 32 * 3 + 20), 0x465400u);
  EXPECT_EQ(le(48 + 32 * 3 + 24), 0xFA000u);
  EXPECT_EQ(le(48 + 32 * 4 + 24), 0x465400u);
  for (int i = 208; i < 512; ++i) ASSERT_EQ(s[i], 0) << i;
  EXPECT_EQ(partition_image_length(1), 0x8CA80000ull);
  EXPECT_EQ(partition_image_length(5), 0x2EE00000ull);
}

}  // namespace
