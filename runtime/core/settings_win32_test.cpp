#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/core/host_file.h"
#include "runtime/core/settings.h"

namespace {

TEST(SettingsWin32, LanguageAutoKeepsAChoiceAndPicksOneOtherwise) {
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(settings_language_auto(n), n);
  const int expected = settings_language_from_primary(0, PRIMARYLANGID(GetUserDefaultUILanguage()));
  for (int n : {0, -1, 7}) {
    const int picked = settings_language_auto(n);
    EXPECT_EQ(picked, expected) << n;
    EXPECT_GE(picked, 1);
    EXPECT_LE(picked, 6);
  }
}

std::string read_bytes(const std::string& path) {
  std::string content;
  return host_file_read(path.c_str(), &content) == HostFileRead::kRead ? content : "<unread>";
}

// The operations without a path work on the files beside the program. Runs only when the test
// program's folder holds neither file, and removes what it made.
TEST(SettingsWin32, FilesBesideTheProgram) {
  std::string ini;
  std::string mkb;
  ASSERT_TRUE(settings_path_beside(host_program_path(), kSettingsFileName, &ini));
  ASSERT_TRUE(settings_path_beside(host_program_path(), kMkbFileName, &mkb));
  EXPECT_EQ(mkb_ini_path(), mkb);
  std::string content;
  if (host_file_read(ini.c_str(), &content) != HostFileRead::kMissing ||
      host_file_read(mkb.c_str(), &content) != HostFileRead::kMissing) {
    GTEST_SKIP() << "settings files already beside the test program";
  }
  const SettingsKeys saved = g_settings;
  g_settings = SettingsKeys{};

  mkb_ini_ensure();
  EXPECT_EQ(read_bytes(mkb), kMkbDefaultText);
  mkb_write_text("sens", "2.5");
  EXPECT_NE(read_bytes(mkb).find("\r\nsens = 2.5\r\ninvert_y = 0\r\n"), std::string::npos);

  settings_load();  // creates the file
  EXPECT_EQ(read_bytes(ini), kSettingsDefaultText);
  EXPECT_EQ(g_settings.window_width, 1280);
  settings_write_int("WindowWidth", 1920);
  settings_write_int("Fullscreen", 1);
  settings_write_text("Language", "Dutch");
  settings_load();
  EXPECT_EQ(g_settings.window_width, 1920);
  EXPECT_EQ(g_settings.fullscreen, 1);
  EXPECT_EQ(g_settings.language, 6);

  // A key given twice: the game window's write-back (Alt+Enter writes Fullscreen so) replaces
  // the line that the next start reads.
  const std::string twice = "Fullscreen = 0\r\n; again\r\nFullscreen = 0\r\n";
  ASSERT_TRUE(host_file_write_whole(ini.c_str(), twice.data(), twice.size(), "[TEST]"));
  settings_write_int("Fullscreen", 1);
  g_settings = SettingsKeys{};
  settings_load();
  EXPECT_EQ(g_settings.fullscreen, 1);

  EXPECT_TRUE(host_file_remove(ini.c_str()));
  EXPECT_TRUE(host_file_remove(mkb.c_str()));
  g_settings = saved;
}

// The long form of a path: absolute, normalised, with the prefix that lifts the 260-character
// limit of the system's calls; what is no file's path stays as it is.
TEST(SettingsWin32, LongPathForms) {
  wchar_t here[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, here), 0u);
  std::wstring cwd = here;
  if (cwd.back() == L'\\') cwd.pop_back();
  const struct {
    std::wstring path;
    std::wstring expected;
  } cases[] = {
      {L"C:\\Games\\Torvale\\torvale.ini", L"\\\\?\\C:\\Games\\Torvale\\torvale.ini"},
      {L"C:/Games/./Torvale/../mkb.ini", L"\\\\?\\C:\\Games\\mkb.ini"},
      // How the input library names the bindings beside the program.
      {L"C:\\Games\\torvale_qev_recomp.exe\\..\\mkb.ini", L"\\\\?\\C:\\Games\\mkb.ini"},
      {L"\\\\server\\share\\Torvale\\crash.txt", L"\\\\?\\UNC\\server\\share\\Torvale\\crash.txt"},
      {L"\\\\?\\C:\\Games\\x.ini", L"\\\\?\\C:\\Games\\x.ini"},
      {L"shots\\frame", L"\\\\?\\" + cwd + L"\\shots\\frame"},
      {L"NUL", L"NUL"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_long_path(c.path), c.expected) << host_utf8(c.path.c_str());
  }
  // Beyond 260 characters, and in UTF-8.
  const std::string folder = "C:\\" + std::string(300, 'f') + "\\\xC3\xBC\xE3\x82\xB2";
  EXPECT_EQ(host_long_path(folder.c_str()),
            L"\\\\?\\C:\\" + std::wstring(300, L'f') + L"\\\u00FC\u30B2");
}

TEST(SettingsWin32, TheProgramsPathInUtf8) {
  wchar_t wide[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, wide, MAX_PATH);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, DWORD{MAX_PATH});
  EXPECT_EQ(host_program_path(), host_utf8(wide));
}

}  // namespace
