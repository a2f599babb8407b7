#include "runtime/core/save_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/core/testing/test_env.h"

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
  std::string far = "C:\\";
  for (int i = 0; i < 80; ++i) far += "\xF0\x9F\x98\x80";
  EXPECT_EQ(save_dir_read(far.c_str()).folder, far);
  EXPECT_STREQ(save_dir_read((far + "\xF0\x9F\x98\x80").c_str()).refusal,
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
