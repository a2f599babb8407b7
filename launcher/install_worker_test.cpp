// The install worker's portable rules: the file list and the paths it writes to.
#include "launcher/install_worker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(InstallWorker, FileListGrowsFrom256ByDoublingAndSumsTheSizes) {
  auto job = std::make_unique<InstallJob>();
  // 600 entries take the array through both kinds of growth: the first allocation and two
  // doublings. Entry 0 has size zero, so an empty file must be counted like the others.
  for (int i = 0; i < 600; ++i) {
    ASSERT_TRUE(file_list_add(job.get(), std::to_wstring(i).c_str(), uint64_t(i) << 20, i));
    if (i == 0) {
      EXPECT_EQ(job->capacity, 256u);
    }
    // Index 256 is the 257th entry, the first that does not fit in 256 places.
    if (i == 256) {
      EXPECT_EQ(job->capacity, 512u);
    }
  }
  // The 513th entry doubled the array again, and 600 fits in 1024, so capacity and count differ
  // here.
  EXPECT_EQ(job->capacity, 1024u);
  EXPECT_EQ(job->count, 600u);
  // The sizes are 0 to 599 MiB, which add up to 179700 MiB. That is far beyond 32 bits, so a total
  // kept or summed in 32 bits would fail here.
  EXPECT_EQ(job->total, (uint64_t(599) * 600 / 2) << 20);
  EXPECT_STREQ(job->files[599].path, L"599");
  EXPECT_EQ(job->files[599].image_offset, 599u);
  // A path of more than 259 characters is cut and terminated.
  std::wstring long_path(300, L'p');
  ASSERT_TRUE(file_list_add(job.get(), long_path.c_str(), 1, 0));
  EXPECT_EQ(std::wstring(job->files[600].path), std::wstring(259, L'p'));
  file_list_free(job.get());
  EXPECT_EQ(job->files, nullptr);
  EXPECT_EQ(job->count + job->capacity + job->total, 0u);
}

// A listed path is joined whole up to 259 characters and refused beyond, with the job's message
// saying so, never cut to a path the source does not hold.
TEST(InstallWorker, ListedPathsAreJoinedWholeOrRefused) {
  auto job = std::make_unique<InstallJob>();
  wchar_t out[kLauncherPathChars];
  EXPECT_TRUE(listed_path_join(job.get(), L"", L"default.xbe", out));
  EXPECT_STREQ(out, L"default.xbe");
  EXPECT_TRUE(listed_path_join(job.get(), L"media\\sounds", L"a.wav", out));
  EXPECT_STREQ(out, L"media\\sounds\\a.wav");
  // With the backslash, 200 + 1 + 58 makes 259, the longest path accepted; one more character in
  // the name makes 260 and is refused.
  const std::wstring prefix(200, L'p');
  EXPECT_TRUE(listed_path_join(job.get(), prefix.c_str(), std::wstring(58, L'n').c_str(), out));
  EXPECT_EQ(std::wstring(out), prefix + L"\\" + std::wstring(58, L'n'));  // 259
  EXPECT_EQ(job->message, L"");
  EXPECT_FALSE(listed_path_join(job.get(), prefix.c_str(), std::wstring(59, L'n').c_str(), out));
  // A refusal leaves an empty string in `out`, not the start of the path that was too long.
  EXPECT_STREQ(out, L"");
  EXPECT_EQ(std::wstring(job->message),
            L"A file of the source has a path of 260 characters inside the game folder, more than "
            L"the 259 the installer can use, so nothing was installed: " +
                prefix + L"\\" + std::wstring(59, L'n'));
  // The message holds the path whole, however long (before: cut at 511 characters).
  EXPECT_FALSE(listed_path_join(job.get(), std::wstring(259, L'p').c_str(),
                                std::wstring(255, L'n').c_str(), out));
  // 259 + 1 + 255 makes 515. The job is the same one as above, so this also checks that a new
  // refusal replaces the earlier message.
  EXPECT_EQ(job->message,
            L"A file of the source has a path of 515 characters inside the game folder, more than "
            L"the 259 the installer can use, so nothing was installed: " +
                std::wstring(259, L'p') + L"\\" + std::wstring(255, L'n'));
}

TEST(InstallWorker, RelativePathsThatStayInside) {
  // Dots are refused only when they are the whole component "." or "..", so "..." and ".a" pass as
  // names.
  for (const wchar_t* inside : {L"a", L"a\\b.bin", L"...\\x", L".a\\b."}) {
    EXPECT_TRUE(relative_path_stays_inside(inside)) << std::wstring(inside).size();
  }
  // Each component is judged by itself, not the place the path resolves to: "a\.." is refused
  // although it leads back to the top. A leading, trailing or doubled separator makes an empty
  // component, and "/" separates as "\" does.
  for (const wchar_t* outside : {L"", L"..", L".", L"a\\..\\..\\b", L"a\\.\\b", L"a\\",
                                 L"\\a", L"a//b", L"../b", L"a\\.."}) {
    EXPECT_FALSE(relative_path_stays_inside(outside)) << std::wstring(outside).size();
  }
}

TEST(InstallWorker, PathInsideFolder) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    bool inside;
  };
  // "game_files2" begins with the folder's whole text, so a plain prefix comparison would wrongly
  // accept it: the match has to end at a separator or at the end of the path. An empty folder
  // contains nothing, though every string begins with it.
  const Case cases[] = {
      {L"C:\\x\\game_files", L"C:\\x\\game_files", true},
      {L"C:\\x\\game_files\\", L"C:\\x\\game_files", true},
      {L"c:/X/Game_Files/sub/f.iso", L"C:\\x\\game_files\\", true},
      {L"C:\\x\\game_files2", L"C:\\x\\game_files", false},
      {L"C:\\x", L"C:\\x\\game_files", false},
      {L"D:\\x\\game_files", L"C:\\x\\game_files", false},
      {L"C:\\x\\game_files", L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_inside_folder(c.path, c.folder), c.inside)
        << std::wstring(c.path).size() << " " << std::wstring(c.folder).size();
  }
}

}  // namespace
