#include "runtime/core/save_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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

}  // namespace
