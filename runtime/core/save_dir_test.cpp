#include "runtime/core/save_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/test_env.h"
#ifdef _WIN32
#include "runtime/core/testing/test_unix_win32.h"
#endif

namespace {

namespace fs = std::filesystem;

TEST(SaveDir, NothingNamedByAnUnsetOrEmptyValue) {
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    const SaveDirReading r = save_dir_read(value);
    EXPECT_FALSE(r.named);
    EXPECT_EQ(r.folder, "");
    EXPECT_EQ(r.refusal, nullptr);
  }
}

// Up to 163 characters as the system counts them (UTF-16 units) are taken; longer values are
// refused with the kernel's words and name no folder.
TEST(SaveDir, TakenUpTo163CharactersAndRefusedBeyond) {
  struct Case {
    std::string value;
    const char* refusal;
  } cases[] = {
      {"C:\\" + std::string(160, 's'), nullptr},
      {"C:\\" + std::string(161, 's'), "too long for the paths under it"},
      {"C:\\" + std::string(256, 's'), "too long for the paths under it"},
      {"C:\\" + std::string(257, 's'), "conversion failed (longer than MAX_PATH?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.size());
    const SaveDirReading r = save_dir_read(c.value.c_str());
    EXPECT_TRUE(r.named);
    EXPECT_EQ(r.folder, c.refusal == nullptr ? c.value : "");
    EXPECT_STREQ(r.refusal, c.refusal);
  }
  // A character outside the Basic Multilingual Plane is two units: 81 of them and "C:\" are 165.
  std::string astral = "C:\\";
  for (int i = 0; i < 80; ++i) astral += "\xF0\x9F\x98\x80";
  EXPECT_EQ(save_dir_read(astral.c_str()).folder, astral);
  EXPECT_STREQ(save_dir_read((astral + "\xF0\x9F\x98\x80").c_str()).refusal,
               "too long for the paths under it");
}

TEST(SaveDir, SlashesBecomeBackslashesAndOneTrailingBackslashGoes) {
  EXPECT_EQ(save_dir_read("D:/games/saves/").folder, "D:\\games\\saves");
  EXPECT_EQ(save_dir_read("D:\\saves\\\\").folder, "D:\\saves\\");
  EXPECT_EQ(save_dir_read("D:\\").folder, "D:\\");  // a drive's root keeps it
  EXPECT_EQ(save_dir_read("saves").folder, "saves");
}

// Only from a value longer than 3 characters, counted as the system counts them, not in bytes
// (before: "\u20aca\\", five bytes, lost its backslash).
TEST(SaveDir, TheTrailingBackslashGoesOnlyFromMoreThanThreeCharacters) {
  const struct {
    const char* value;
    const char* folder;
  } cases[] = {
      {"\xC3\xA9\\", "\xC3\xA9\\"},                // e acute: 2 characters, 3 bytes
      {"\xE2\x82\xAC" "a\\", "\xE2\x82\xAC" "a\\"},    // euro sign: 3 characters, 5 bytes
      {"\xE2\x82\xAC" "ab\\", "\xE2\x82\xAC" "ab"},      // 4 characters
      {"\xF0\x9F\x98\x80\\", "\xF0\x9F\x98\x80\\"},  // 3 units: two for the emoji
      {"\xF0\x9F\x98\x80" "a\\", "\xF0\x9F\x98\x80" "a"},  // 4 units
      {"ab\\", "ab\\"},
      {"abc\\", "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(save_dir_read(c.value).folder, c.folder);
  }
}

// The system drops trailing blanks and dots from a path's last name, so that the folder it makes
// of "D:\Saves " is "D:\Saves", and keeps them on the way to another name, where "D:\Saves \UDATA"
// (the title's folder in it) then names no folder: the reading drops them from every name, and
// the folder that is made, logged, saved into and opened is one (before: a batch file's
// "set RECOMP_SAVE_DIR=D:\Saves " was taken as it was, and the saves had nowhere to go).
TEST(SaveDir, TrailingBlanksAndDotsGoFromEveryName) {
  const struct {
    const char* value;
    const char* folder;
  } cases[] = {
      {"D:\\Saves ", "D:\\Saves"},
      {"D:\\Saves. .", "D:\\Saves"},
      {"D:\\Saves \\", "D:\\Saves"},        // the trailing separator first
      {"D:\\Saves\\ ", "D:\\Saves"},        // a last name of blanks goes, with its separator
      {"D:\\Saves\\..  .", "D:\\Saves"},
      {"\\\\server\\share\\ ", "\\\\server\\share"},
      {"D:\\ ", "D:\\"},                  // a drive's root keeps its separator
      {"D:/My Saves /x.", "D:\\My Saves\\x"},
      {"saves ", "saves"},
      {"D:\\a\\..", "D:\\a\\.."},           // the names of the way up and of here stay
      {"D:\\a\\.\\b", "D:\\a\\.\\b"},
      {".saves", ".saves"},
      {"D:\\ \\x", "D:\\ \\x"},             // a name of blanks on the way: save_dir_take refuses it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const SaveDirReading r = save_dir_read(c.value);
    EXPECT_EQ(r.folder, c.folder);
    EXPECT_EQ(r.refusal, nullptr);
  }
  for (const char* value : {" ", "...", " . . "}) {
    SCOPED_TRACE(value);
    const SaveDirReading r = save_dir_read(value);
    EXPECT_TRUE(r.named);
    EXPECT_EQ(r.folder, "");
    EXPECT_STREQ(r.refusal, kSaveDirBlankName);
  }
}

// Values whose text shows that no folder can be made at them are refused as the others are, and
// nothing is looked at or made for them (before: "\" and "/" were taken, the title's saves then
// going to "\\UDATA", a share's name; a device's name was taken by the launcher's Saves folder
// button, which opened the device, and refused by the game only once it could not make it).
// A lone surrogate (half of a UTF-16 character, as save_dir_variable gives it: the three bytes of
// its own code) is refused, never taken with another character in its place; a whole pair (a
// character beyond the basic plane) is a name like any other. A line shows it as U+FFFD.
TEST(SaveDir, ALoneSurrogateIsRefusedNeverTakenAsAnotherCharacter) {
  for (const char* value : {"D:\\lone\xED\xA0\xBDx", "D:\\low\xED\xBF\xBF", "\xED\xA0\x80"}) {
    SCOPED_TRACE(save_dir_shown(value));
    const SaveDirReading r = save_dir_take(value);
    EXPECT_TRUE(r.named);
    EXPECT_EQ(r.folder, "");
    EXPECT_EQ(r.refusal, kSaveDirLoneSurrogate);
  }
  EXPECT_EQ(save_dir_read("D:\\pair\xF0\x9F\x98\x80").folder, "D:\\pair\xF0\x9F\x98\x80");
  EXPECT_EQ(save_dir_read("D:\\\xED\x9F\xBF").folder, "D:\\\xED\x9F\xBF");  // U+D7FF, no surrogate
  EXPECT_EQ(save_dir_shown("D:\\lone\xED\xA0\xBDx"), "D:\\lone\xEF\xBF\xBDx");
#ifdef _WIN32
  // Read from the environment as the system keeps it.
  std::string read;
  SetEnvironmentVariableW(L"RECOMP_SAVE_DIR", L"D:\\lone\xD83Dx\xD83D\xDE00");
  EXPECT_TRUE(save_dir_variable(&read));
  EXPECT_EQ(read, "D:\\lone\xED\xA0\xBDx\xF0\x9F\x98\x80");
  SetEnvironmentVariableW(L"RECOMP_SAVE_DIR", nullptr);
  EXPECT_FALSE(save_dir_variable(&read));
#endif
}

TEST(SaveDir, RefusedByItsText) {
  const struct {
    const char* value;
    const char* refusal;
  } cases[] = {
      {"\\", kSaveDirNoFolder},
      {"/", kSaveDirNoFolder},
      {"\\ ", kSaveDirNoFolder},
      {"\\\\?\\", kSaveDirSystemForm},
      {"//?/C:/saves", kSaveDirSystemForm},
      {"\\\\.\\C:\\saves", kSaveDirSystemForm},
      {"\\\\.", kSaveDirSystemForm},
      {"\\??\\C:\\saves", kSaveDirSystemForm},
      {"NUL", kSaveDirDevice},
      {"nul.txt", kSaveDirDevice},
      {"CON", kSaveDirDevice},
      {"COM1", kSaveDirDevice},
      {"lpt9 .log", kSaveDirDevice},
      {"C:\\saves\\NUL", kSaveDirDevice},
      {"C:\\saves\\aux.dat\\more", kSaveDirDevice},
      {"C:\\saves\\com\xC2\xB9", kSaveDirDevice},
      {"C:\\saves\\CONOUT$", kSaveDirDevice},
      {"C:\\a?b", kSaveDirBadCharacter},
      {"C:\\a*b\\c", kSaveDirBadCharacter},
      {"C:\\a<b", kSaveDirBadCharacter},
      {"C:\\a>b", kSaveDirBadCharacter},
      {"C:\\a\"b", kSaveDirBadCharacter},
      {"C:\\a|b", kSaveDirBadCharacter},
      {"C:\\a:b", kSaveDirBadCharacter},
      {"C:\\a\tb", kSaveDirBadCharacter},
      {"saves:", kSaveDirBadCharacter},
      {"C:\\ \\saves", kSaveDirBlankName},
      {"C:\\...\\saves", kSaveDirBlankName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const SaveDirReading r = save_dir_take(c.value);
    EXPECT_TRUE(r.named);
    EXPECT_EQ(r.folder, "");
    EXPECT_STREQ(r.refusal, c.refusal);
  }
}

// Where no folder can be made the value is refused, as one too long is, and names no folder
// (before: it was taken, nothing said so, and every save failed); a folder there, or one that can
// be made, is taken, and the judgement makes nothing.
class SaveDirTake : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_temp_path("save_dir_test");
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "folder");
    std::ofstream(dir_ / "file") << "x";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A path under the test folder, with the system's separators turned into `separator`.
  std::string at(const std::string& below, char separator = '\\') const {
    std::string p = dir_.string() + "/" + below;
    for (char& ch : p) {
      if (ch == '/' || ch == '\\') ch = separator;
    }
    return p;
  }
  fs::path dir_;
};

TEST_F(SaveDirTake, RefusedWhereNoFolderCanBeMade) {
  const struct {
    std::string value;
    const char* refusal;  // null: taken
  } cases[] = {
      {at("file"), kSaveDirFileThere},
      {at("file", '/'), kSaveDirFileThere},
      {at("file") + "\\", kSaveDirFileThere},
      {at("file") + "\\\\", kSaveDirFileThere},
      {at("file/saves"), kSaveDirBelowFile},
      {at("file/saves/deeper", '/'), kSaveDirBelowFile},
      {at("file") + "\\\\saves", kSaveDirBelowFile},
      {"////", kSaveDirNoFolder},
      {"\\\\\\\\", kSaveDirNoFolder},
      {"//", kSaveDirNoFolder},
      {at("folder"), nullptr},
      {at("folder/saves"), nullptr},
      {at("missing/saves/deeper", '/'), nullptr},
      {at("folder") + "\\\\saves", nullptr},
      {at("folder/COM10"), nullptr},  // no device's names, only like them
      {at("folder/nullify.con"), nullptr},
      {at("folder/LPT"), nullptr},
      {at("folder/saves "), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const SaveDirReading r = save_dir_take(c.value.c_str());
    EXPECT_TRUE(r.named);
    EXPECT_STREQ(r.refusal, c.refusal);
    EXPECT_EQ(r.folder, c.refusal == nullptr ? save_dir_read(c.value.c_str()).folder : "");
  }
  // Nothing was made.
  EXPECT_FALSE(fs::exists(dir_ / "folder" / "saves"));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  // What the text refuses stays refused so.
  EXPECT_STREQ(save_dir_take(("C:\\" + std::string(161, 's')).c_str()).refusal, kSaveDirTooLong);
  EXPECT_FALSE(save_dir_take("").named);
  EXPECT_FALSE(save_dir_take(nullptr).named);
}

// Links made by the host's own calls (under Wine by its own tool: Wine shows a Windows program no
// link of the host's, and none that leads nowhere at all): `links` holds pairs of a link's path
// below the test folder and what it leads to, a path below it too.
void make_links(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& links) {
#ifdef _WIN32
  const std::string unix_dir = test_unix_path(dir.string());
  ASSERT_FALSE(unix_dir.empty());
  std::string script = "true";
  for (const auto& [link, target] : links) {
    script += " && ln -s '" + unix_dir + "/" + target + "' '" + unix_dir + "/" + link + "'";
  }
  ASSERT_TRUE(test_run_unix(script, dir.string()));
#else
  for (const auto& [link, target] : links) fs::create_symlink(dir / target, dir / link);
#endif
}

// A link that leads nowhere (to nothing, or round to itself), at the value's name or on its way,
// takes the name: the system makes no folder there and the value is refused as one below a file
// is (before: taken, and the game refused it only once it could not make it, while the launcher's
// Saves folder button led to it). A link on the way that leads below a file is refused as below a
// file; one that leads to a folder is followed.
TEST_F(SaveDirTake, RefusedAtALinkThatLeadsNowhereOrBelowAFile) {
#ifdef _WIN32
  ASSERT_TRUE(test_under_wine()) << "the links are made by the host's own tool";
  // What Wine shows no Windows program goes with the host's own tool.
  const TestUnixTreeRemoval removal(dir_.string(), dir_.parent_path().string());
#endif
  make_links(dir_, {{"nowhere", "missing"},
                    {"round", "round"},
                    {"below_file", "file/below"},
                    {"to_folder", "folder"}});
  if (HasFatalFailure()) return;
  const struct {
    std::string value;
    const char* refusal;
  } cases[] = {
      {at("nowhere"), kSaveDirLinkNowhere},
      {at("nowhere/saves"), kSaveDirLinkNowhere},
      {at("round"), kSaveDirLinkNowhere},
      {at("round/saves", '/'), kSaveDirLinkNowhere},
      {at("below_file"), kSaveDirBelowFile},
      {at("below_file/saves"), kSaveDirBelowFile},
      {at("to_folder"), nullptr},
      {at("to_folder/saves"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const SaveDirReading r = save_dir_take(c.value.c_str());
    EXPECT_STREQ(r.refusal, c.refusal);
    EXPECT_EQ(r.folder, c.refusal == nullptr ? save_dir_read(c.value.c_str()).folder : "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_FALSE(fs::exists(dir_ / "folder" / "saves"));
}

#ifdef _WIN32
// A drive that does not exist.
TEST_F(SaveDirTake, RefusedOnADriveThatDoesNotExist) {
  char letter = 0;
  for (char l = 'Q'; l <= 'Y' && letter == 0; ++l) {
    std::error_code ec;
    if (!fs::exists(std::string(1, l) + ":\\", ec)) letter = l;
  }
  ASSERT_NE(letter, 0) << "every drive from Q to Y exists";
  const std::string value = std::string(1, letter) + ":\\saves";
  EXPECT_STREQ(save_dir_take(value.c_str()).refusal, kSaveDirNoRoot);
  EXPECT_EQ(save_dir_take("C:\\").refusal, nullptr);
}
#endif

}  // namespace
