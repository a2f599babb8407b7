#include "launcher/game_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/xbe_test_writer.h"

namespace {

// A whole default.xbe of the game's title ID or another's, of the given certificate version.
std::vector<uint8_t> make_xbe(uint32_t title_id, uint32_t version) {
  return test_xbe_of_size(title_id, version, 0x2000);
}

TEST(XbeRelease, CertificateVersionNamesTheRelease) {
  struct Case {
    uint32_t title, version;
    int release;
  } cases[] = {
      {kTorvaleTitleId, 1, kReleaseUs},
      {kTorvaleTitleId, 2, kReleaseEuropean},
      {kTorvaleTitleId, 0, kReleaseNone},
      {kTorvaleTitleId, 3, kReleaseNone},
      {0x4D530004, 1, kReleaseNone},  // another game
      {0x4D530004, 2, kReleaseNone},
  };
  for (const Case& c : cases) {
    const auto xbe = make_xbe(c.title, c.version);
    EXPECT_EQ(xbe_release_from_image(xbe.data(), xbe.size()), c.release)
        << std::hex << c.title << " v" << c.version;
  }
}

// The release is read by the judgement the game program starts a file by: a file that is not
// whole is neither release, whatever its certificate says.
TEST(XbeRelease, DamagedHeadersReadAsNeither) {
  const auto xbe = make_xbe(kTorvaleTitleId, 2);
  ASSERT_EQ(xbe_release_from_image(xbe.data(), xbe.size()), kReleaseEuropean);
  // Shorter than the header, cut inside its certificate, and cut inside its one section.
  for (size_t n : {size_t{383}, size_t{kTestXbeCertOffset + 175}, xbe.size() - 1})
    EXPECT_EQ(xbe_release_from_image(xbe.data(), n), kReleaseNone) << n;
  for (const TestXbeCopy& copy : test_xbe_copies_not_the_game(test_xbe_write(test_xbe_small())))
    EXPECT_EQ(xbe_release_from_image(copy.bytes.data(), copy.bytes.size()),
              copy.verdict == XbeVerdict::kEuropean ? kReleaseEuropean : kReleaseNone)
        << copy.what;
}

// The dialog's line names a release only for a file the game program starts, and tells
// something at default.xbe that is no file in the game program's words.
TEST(GameStatusText, SaysWhatTheGameProgramWouldSayOfTheFile) {
  EXPECT_EQ(game_status_text(XbePlace::kNothing, XbeJudgement{}), L"Game files: not installed yet");
  const std::vector<uint8_t> whole = test_xbe_write(test_xbe_small());
  const XbeJudgement us = xbe_judge_image(whole.data(), whole.size());
  EXPECT_EQ(game_status_text(XbePlace::kFile, us), L"Game files: installed (US)");
  for (const TestXbeCopy& copy : test_xbe_copies_not_the_game(whole)) {
    const wchar_t* want = copy.verdict == XbeVerdict::kEuropean ? L"Game files: installed (European)"
                          : copy.verdict == XbeVerdict::kAnotherGame ? L"Game files: of another game"
                          : copy.verdict == XbeVerdict::kAnotherVersion
                              ? L"Game files: of another version"
                              : L"Game files: damaged or incomplete";
    EXPECT_EQ(game_status_text(XbePlace::kFile,
                               xbe_judge_image(copy.bytes.data(), copy.bytes.size())),
              want)
        << copy.what;
  }
  // Whatever judgement comes with it, what is no file is told as such.
  const std::pair<XbePlace, const wchar_t*> places[] = {
      {XbePlace::kFolder, L"Game files: default.xbe is a folder, not a file"},
      {XbePlace::kNotAFile, L"Game files: default.xbe is a pipe or a device"},
      {XbePlace::kBrokenLink, L"Game files: default.xbe is a link to nothing"},
  };
  for (const auto& [place, want] : places) {
    EXPECT_EQ(game_status_text(place, us), want);
    const std::string found = xbe_place_text(place);
    EXPECT_EQ(std::wstring(want), L"Game files: " + std::wstring(found.begin(), found.end()));
  }
  // Whatever lies there, in a folder too long for the game it cannot be used; nothing is nothing.
  for (const XbePlace place : {XbePlace::kFile, XbePlace::kFolder, XbePlace::kBrokenLink}) {
    EXPECT_EQ(game_status_text(place, us, false), L"Game files: unusable, path too long");
  }
  EXPECT_EQ(game_status_text(XbePlace::kNothing, us, false), L"Game files: not installed yet");
  // Part of a copy the launcher made is damaged whatever lies at default.xbe (nothing too: a
  // removal stopped half way takes default.xbe first), and unusable in a folder too long.
  for (const XbePlace place :
       {XbePlace::kNothing, XbePlace::kFile, XbePlace::kFolder, XbePlace::kBrokenLink}) {
    EXPECT_EQ(game_status_text(place, us, true, true), L"Game files: damaged or incomplete");
    EXPECT_EQ(game_status_text(place, us, false, true), L"Game files: unusable, path too long");
  }
}

TEST(LauncherPath, JoinReplacesTheFileName) {
  EXPECT_EQ(launcher_path_join(L"C:\\Games\\Torvale\\torvale_launcher.exe", L"game_files"),
            L"C:\\Games\\Torvale\\game_files");
  EXPECT_EQ(launcher_path_join(L"no-backslash.exe", L"game_files"), L"");
}

// The launcher's folder may have a path of any length: it is joined whole, never cut (before: a
// module path of 260 characters or more, or a joined path of more than 259, gave nothing, and the
// launcher there found neither its game folder, its bindings nor the game program).
TEST(LauncherPath, LongPathsAreJoinedWhole) {
  const std::wstring dir = L"C:\\" + std::wstring(300, L'd') + L"\\";
  EXPECT_EQ(launcher_path_join(dir + L"torvale_launcher.exe", L"mkb.ini"), dir + L"mkb.ini");
  EXPECT_EQ(launcher_path_join(dir + L"l.exe", L"game_files").size(), 3 + 301 + 10u);
}

// The game program finds its files in a game folder whose default.xbe has a path of at most 259
// characters, and only there: a longer one is no place to install them.
TEST(LauncherPath, AGameFolderIsUsableOnlyWhereTheGameProgramFindsItsFiles) {
  const std::wstring fits = L"C:\\" + std::wstring(244, L'g');  // 247; its default.xbe 259
  EXPECT_TRUE(game_dir_usable(fits.c_str()));
  EXPECT_TRUE(game_dir_usable((fits + L"\\").c_str()));
  EXPECT_FALSE(game_dir_usable((fits + L"g").c_str()));  // 248; its default.xbe 260
  EXPECT_FALSE(game_dir_usable((L"C:\\" + std::wstring(256, L'g')).c_str()));  // 259
  EXPECT_FALSE(game_dir_usable((L"C:\\" + std::wstring(300, L'g')).c_str()));
  for (const wchar_t* root : {L"", L"C:\\", L"\\\\server\\share"})
    EXPECT_FALSE(game_dir_usable(root));
  EXPECT_TRUE(game_dir_usable(L"C:\\Games\\Torvale\\game_files"));
}

TEST(LauncherPath, GameFolderNeverADriveRoot) {
  const wchar_t* refused[] = {L"",       L"\\",       L"/",           L"C:",
                              L"C:\\",   L"C:/",      L"D:\\\\",       L"\\\\server\\share",
                              L"\\\\server\\share\\", L"\\\\server"};
  for (const wchar_t* dir : refused) EXPECT_FALSE(game_dir_acceptable(dir)) << "refused";
  EXPECT_FALSE(game_dir_acceptable(nullptr));
  const std::wstring too_long = L"C:\\" + std::wstring(257, L'x');  // 260 characters
  EXPECT_FALSE(game_dir_acceptable(too_long.c_str()));

  const wchar_t* accepted[] = {L"C:\\Games\\game_files", L"\\\\server\\share\\game_files",
                               L"H:/torvale-qev/game_files", L"relative"};
  for (const wchar_t* dir : accepted) EXPECT_TRUE(game_dir_acceptable(dir));
  EXPECT_TRUE(game_dir_acceptable((L"C:\\" + std::wstring(256, L'x')).c_str()));  // 259
}

}  // namespace
