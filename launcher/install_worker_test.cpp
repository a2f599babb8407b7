// The install worker's portable rules: the file list and the paths it writes to.
#include "launcher/install_worker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(InstallWorker, FileListGrowsFrom256ByDoublingAndSumsTheSizes) {
  auto job = std::make_unique<InstallJob>();
  for (int i = 0; i < 600; ++i) {
    ASSERT_TRUE(file_list_add(job.get(), std::to_wstring(i).c_str(), uint64_t(i) << 20, i));
    if (i == 0) {
      EXPECT_EQ(job->capacity, 256u);
    }
    if (i == 256) {
      EXPECT_EQ(job->capacity, 512u);
    }
  }
  EXPECT_EQ(job->capacity, 1024u);
  EXPECT_EQ(job->count, 600u);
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

TEST(InstallWorker, PathJoinRefusesWhatWouldNotFitOrNameARoot) {
  wchar_t out[kLauncherPathChars];
  EXPECT_TRUE(path_join(out, L"C:\\g", L"a\\b.bin"));
  EXPECT_STREQ(out, L"C:\\g\\a\\b.bin");
  // Empty first part: "\name" would be at the root of the current drive.
  EXPECT_FALSE(path_join(out, L"", L"default.xbe"));
  EXPECT_STREQ(out, L"");
  std::wstring a(200, L'a'), b(58, L'b');
  EXPECT_TRUE(path_join(out, a.c_str(), b.c_str()));  // 200 + 1 + 58 = 259
  b += L'b';
  EXPECT_FALSE(path_join(out, a.c_str(), b.c_str()));
  EXPECT_STREQ(out, L"");
}

TEST(InstallWorker, PathInsideFolder) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    bool inside;
  };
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
