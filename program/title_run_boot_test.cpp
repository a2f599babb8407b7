// The title run's start-up (testing/title_run.h) refuses to go on over a kernel whose save folder
// or user-data folder lies outside the run's own folder, also when the kernel came up with them
// (its folders were set before the run started, so the kernel kept them): the run never writes
// into another folder's saves. Each case boots in a process of its own (a death test's child),
// as the run happens once per process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "program/testing/title_run.h"
#include "program/testing/title_run_main.h"
#include "runtime/kernel/files/paths.h"

namespace title_run_boot_test {

// The child's exit codes: what title_run_boot answered.
constexpr int kRefused = 0;
constexpr int kBooted = 2;

// Boots the run over a kernel whose save and user-data folders were set beforehand, inside the
// run's folder or in another one beside it, and ends with what the boot answered.
[[noreturn]] void boot_over_folders(const std::string& name, bool save_inside, bool user_inside) {
  const std::string app_data = title_run_temp_path(name + "_appdata");
  const std::string elsewhere = title_run_temp_path(name + "_elsewhere");
  const std::string game = title_run_temp_path(name + "_game");
  std::error_code ignored;
  for (const std::string& folder : {app_data + "/marrowkeep", elsewhere + "/marrowkeep", game})
    std::filesystem::create_directories(folder, ignored);
  paths_set_for_test(game, (save_inside ? app_data : elsewhere) + "/marrowkeep",
                     (user_inside ? app_data : elsewhere) + "/marrowkeep");
  TitleRunImage image;
  const bool booted =
      title_run_boot(image, game, app_data, title_run_temp_path(name + "_kernel.log"));
  title_run_end(booted ? kBooted : kRefused);  // the run's first process removes its folder
}

class TitleRunBoot : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Either folder outside the run's own is refused, with the line that names both; with both
// inside, the same start-up boots (so the refusals are the folders', not the set-up's).
TEST_F(TitleRunBoot, AKernelFolderOutsideTheRunsOwnIsRefused) {
  EXPECT_EXIT(boot_over_folders("save_outside", false, true), ::testing::ExitedWithCode(kRefused),
              "title run: the save folder .*save_outside_elsewhere.* is not inside "
              ".*save_outside_appdata");
  EXPECT_EXIT(boot_over_folders("user_outside", true, false), ::testing::ExitedWithCode(kRefused),
              "title run: the save folder .*user_outside_appdata.*user data "
              ".*user_outside_elsewhere");
  EXPECT_EXIT(boot_over_folders("both_inside", true, true), ::testing::ExitedWithCode(kBooted), "");
}

}  // namespace title_run_boot_test

int main(int argc, char** argv) { return title_run_tests_main(argc, argv); }
