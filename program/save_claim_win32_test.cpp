// The claim of a save folder as the title's calls see it afterwards: the lock file made in the
// save folder's root is none of the title's files, and a file of the title's own under the lock's
// name, in a folder the title lists (where no lock is made), stays the title's. Each case claims in
// a process of its own (a death test's child): a claim holds until its process ends, and the lock
// file goes with it.
#include "program/save_claim.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/core/testing/test_env.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/paths.h"

namespace {

namespace fs = std::filesystem;

// Claims the save folder under `root` and its UserData as the user-data folder, as the game
// program does, and ends with 0 when the title's judge refuses the lock file, which was made, and
// takes the title's own file of that name in UserData (its answers on standard error either way).
[[noreturn]] void claim_and_judge(const fs::path& root) {
  const fs::path save = root / "save", user = save / "UserData";
  paths_set_for_test((root / "game").string(), save.string(), user.string());
  const SaveClaimAnswer saves = save_folder_claim(save.string());
  const SaveClaimAnswer users = save_folder_claim(user.string());
  const std::string lock = (save / kSaveLockName).string();
  const std::string titles = (user / kSaveLockName).string();
  const bool made = fs::is_regular_file(lock);
  const bool lock_reached = files_reach_inside(files_final_path_of(lock));
  const bool lock_named = files_names_own_file(lock, false);
  const bool titles_reached = files_reach_inside(files_final_path_of(titles));
  const bool titles_named = files_names_own_file(titles, false);
  std::fprintf(stderr,
               "claims %d %d, lock made %d, reached %d, named as the program's %d; the title's "
               "file reached %d, named as the program's %d\n",
               static_cast<int>(saves.claim), static_cast<int>(users.claim), made, lock_reached,
               lock_named, titles_reached, titles_named);
  std::fflush(stderr);
  const bool claimed = saves.claim == SaveClaim::kClaimed && users.claim == SaveClaim::kClaimed;
  std::_Exit(claimed && made && !lock_reached && lock_named && titles_reached && !titles_named ? 0
                                                                                               : 1);
}

TEST(SaveClaim, TheLockFileIsNoneOfTheTitlesFilesAndTheTitlesOwnFileOfItsNameStaysTheTitles) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path root = test_case_folder("save_claim", "SAVE_CLAIM_TEST_FOLDER");
  fs::create_directories(root / "game");
  fs::create_directories(root / "save" / "UserData");
  std::ofstream(root / "save" / "UserData" / kSaveLockName) << "the title's";
  EXPECT_EXIT(claim_and_judge(root), ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(root / "save" / kSaveLockName)) << "gone with its program";
  std::error_code ec;
  fs::remove_all(root, ec);
  EXPECT_FALSE(ec) << ec.message();
}

}  // namespace
