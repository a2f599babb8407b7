// The install run where no display is to be had (this program runs without one: see
// launcher/CMakeLists.txt).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "launcher/game_folder.h"
#include "launcher/gui_test_util.h"
#include "launcher/install_job_ui.h"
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
  EXPECT_FALSE(exists(games + L"\\default.xbe"));
  // The failure's box returned at once: what it says is on standard error.
  EXPECT_NE(err.find("Installing the game files: The install window could not be opened, so "
                     "nothing was installed.\n"),
            std::string::npos)
      << err;
  remove_tree(root);
}

}  // namespace
