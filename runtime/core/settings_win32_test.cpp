#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

TEST(SettingsWin32, ReadsBindingsDefaultWhenFileMissing) {
  // The test program's folder holds no mkb.ini: the default comes back.
  char program[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, program, MAX_PATH), 0u);
  char mkb[MAX_PATH];
  ASSERT_TRUE(settings_path_beside(program, "mkb.ini", mkb, sizeof mkb));
  if (GetFileAttributesA(mkb) == INVALID_FILE_ATTRIBUTES) {
    EXPECT_DOUBLE_EQ(mkb_read_float("sens", 4.5), 4.5);
  }
}

// The operations without a path work on the files beside the program. Runs only when the test
// program's folder holds neither file, and removes what it made.
TEST(SettingsWin32, FilesBesideTheProgram) {
  char program[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, program, MAX_PATH), 0u);
  char ini[MAX_PATH];
  char mkb[MAX_PATH];
  ASSERT_TRUE(settings_path_beside(program, kSettingsFileName, ini, sizeof ini));
  ASSERT_TRUE(settings_path_beside(program, kMkbFileName, mkb, sizeof mkb));
  if (GetFileAttributesA(ini) != INVALID_FILE_ATTRIBUTES ||
      GetFileAttributesA(mkb) != INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "settings files already beside the test program";
  }
  const SettingsKeys saved = g_settings;
  g_settings = SettingsKeys{};

  EXPECT_DOUBLE_EQ(mkb_read_float("sens", 4.5), 4.5);
  mkb_ini_ensure();
  EXPECT_DOUBLE_EQ(mkb_read_float("sens", 4.5), 1.0);
  mkb_write_text("sens", "2.5");
  EXPECT_DOUBLE_EQ(mkb_read_float("sens", 4.5), 2.5);

  settings_load();  // creates the file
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
  {
    std::FILE* f = std::fopen(ini, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("Fullscreen = 0\r\n; again\r\nFullscreen = 0\r\n", f);
    std::fclose(f);
  }
  settings_write_int("Fullscreen", 1);
  g_settings = SettingsKeys{};
  settings_load();
  EXPECT_EQ(g_settings.fullscreen, 1);

  EXPECT_TRUE(DeleteFileA(ini));
  EXPECT_TRUE(DeleteFileA(mkb));
  g_settings = saved;
}

}  // namespace
