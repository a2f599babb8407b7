// The install run where no display is to be had (this program runs without one: see
// launcher/CMakeLists.txt).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "launcher/game_folder.h"
#include "launcher/gui_test_util.h"
#include "launcher/install_job_ui.h"
#include "launcher/settings_dialog.h"
#include "launcher/settings_logic.h"

namespace {

using namespace gui_test;

// A job that never ran must not read as installed: without a display the progress dialog cannot
// open and the install ends as failed, with nothing copied.
TEST(InstallRun, NoProgressDialogMeansFailed) {
  if (GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0) {
    GTEST_SKIP() << "needs a run without a display";
  }
  const std::wstring root = make_temp_dir(L"nodlg");
  CreateDirectoryW((root + L"\\src").c_str(), nullptr);
  ASSERT_TRUE(write_file(root + L"\\src\\default.xbe", xbe_bytes(kTorvaleTitleId, 1)));
  const std::wstring games = root + L"\\game_files";
  testing::internal::CaptureStderr();
  EXPECT_EQ(install_run(nullptr, (root + L"\\src").c_str(), games.c_str(), kInstallModeQuiet),
            kInstallFailed);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(exists(games));  // not even the empty folder it made stays
  // The failure's box returned at once: what it says is on standard error.
  EXPECT_NE(err.find("Installing the game files: The install window could not be opened, so "
                     "nothing was installed.\n"),
            std::string::npos)
      << err;
  remove_tree(root);
}

// Without a display the settings dialog (its resource linked into this program) cannot open: the
// launcher says so on standard error, with the way to install without one, and fails, rather than
// ending with 0 as if the player had closed it.
TEST(SettingsDialog, NoDisplayIsToldAndFails) {
  if (GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0) {
    GTEST_SKIP() << "needs a run without a display";
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(settings_dialog_show(), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("torvale_launcher: the settings window could not be opened"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("torvale_launcher /import <folder, drive or disc image>"), std::string::npos)
      << err;
}

}  // namespace
