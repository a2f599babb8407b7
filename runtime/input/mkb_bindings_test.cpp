#include "runtime/input/mkb_bindings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/settings.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/input/mkb.h"

namespace {

std::vector<int> inputs_of(const MkbBindings& b, int binding) {
  std::vector<int> v;
  for (int i = 0; i < kMkbInputsPerBinding && b.inputs[binding][i] != 0; ++i) {
    v.push_back(b.inputs[binding][i]);
  }
  return v;
}

class MkbBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"RECOMP_MKB_INI", "RECOMP_MKB_SENS", "RECOMP_MKB_DZ", "RECOMP_MKB_ACC",
                          "RECOMP_MKB_FULL", "RECOMP_MKB_INVERT_Y", "RECOMP_MKB_SWAP_STICKS"}) {
      test_setenv(n, nullptr);
    }
  }
  void TearDown() override {
    test_setenv("RECOMP_MKB_INI", nullptr);
    test_setenv("RECOMP_MKB_SENS", nullptr);
    if (!path_.empty()) std::remove(path_.c_str());
  }
  // Loads a bindings file with this text through RECOMP_MKB_INI.
  void load(const std::string& text) {
    path_ = test_temp_path("mkb").string() + ".ini";
    std::ofstream(path_, std::ios::binary) << text;
    test_setenv("RECOMP_MKB_INI", path_.c_str());
    b_ = mkb_bindings_from_switches();
  }
  std::string path_;
  MkbBindings b_;
};

TEST_F(MkbBindingsTest, InputNamesBothWays) {
  const struct {
    const char* name;
    int code;
  } cases[] = {{"a", 'A'},           {"7", '7'},         {"F1", 0x70},
               {"f12", 0x7B},        {"num0", 0x60},     {"Num9", 0x69},
               {"space", 0x20},      {"ESCAPE", 0x1B},   {"Backspace", 0x08},
               {"rshift", 0xA1},     {"PageDown", 0x22}, {"Mouse5", 0x105},
               {"WheelDown", 0x111}, {"Num10", -1},      {"F13", -1},
               {"F0", -1},           {"", -1},           {"Hyper", -1}};
  for (const auto& c : cases) EXPECT_EQ(mkb_input_code(c.name), c.code) << c.name;
  const struct {
    int code;
    const char* name;
  } back[] = {{'Q', "Q"},           {0x7B, "F12"},      {0x63, "Num3"},
              {0x1B, "Esc"},        {0x10, "Shift"},    {0x08, "Backspace"},
              {0x111, "WheelDown"}, {0x22, "PageDown"}, {0x104, "Mouse4"}};
  for (const auto& b : back) {
    const char* n = mkb_input_name(b.code);
    ASSERT_NE(n, nullptr) << b.code;
    EXPECT_STREQ(n, b.name);
  }
  EXPECT_EQ(mkb_input_name(0x99), nullptr);
}

TEST_F(MkbBindingsTest, DefaultsWithoutFile) {
  test_setenv("RECOMP_MKB_INI", "no-such-folder/mkb.ini");
  b_ = mkb_bindings_from_switches();
  EXPECT_EQ(inputs_of(b_, kMkbY), (std::vector<int>{0x103, 0x110, 0x111}));
  EXPECT_EQ(inputs_of(b_, kMkbStart), (std::vector<int>{0x0D, 0x1B}));
  EXPECT_TRUE(inputs_of(b_, kMkbCameraUp).empty());
  EXPECT_STREQ(mkb_binding_first_name(b_, kMkbA), "Space");
  EXPECT_EQ(mkb_binding_first_name(b_, kMkbCameraLeft), nullptr);
  EXPECT_EQ(mkb_binding_first_name(b_, 24), nullptr);
  EXPECT_DOUBLE_EQ(b_.settings.dz, 0.18);
  EXPECT_EQ(b_.settings.full, 8);
}

TEST_F(MkbBindingsTest, FileLines) {
  load(
      "; comment = 1\r\n"
      "   # A = Q\r\n"
      "Y = Mouse3, WheelUp\r\n"
      "A = 1,2 3\t4, 5\r\n"
      "sens = 2.5 ; faster\r\n"
      "acc = 150\r\n"
      "full = 0x10\r\n"
      "dz = 0.95\r\n"
      "dpadup = W\r\n"
      "SENS = 7\r\n"
      "no equals sign here\r\n"
      "B = Num10, F13, E\r\n"
      "X =\r\n"
      "invert_y = 3\r\n");
  EXPECT_EQ(inputs_of(b_, kMkbY), (std::vector<int>{0x103, 0x110}));
  EXPECT_EQ(inputs_of(b_, kMkbA), (std::vector<int>{'1', '2', '3', '4'}));
  EXPECT_EQ(inputs_of(b_, kMkbDpadUp), (std::vector<int>{'W'}));
  EXPECT_EQ(inputs_of(b_, kMkbB), (std::vector<int>{'E'}));
  EXPECT_TRUE(inputs_of(b_, kMkbX).empty());
  EXPECT_DOUBLE_EQ(b_.settings.sens, 2.5);
  EXPECT_DOUBLE_EQ(b_.settings.acc, 1.0);
  EXPECT_EQ(b_.settings.full, 16);
  EXPECT_DOUBLE_EQ(b_.settings.dz, 0.18);
  EXPECT_EQ(b_.settings.invert_y, 1);
}

// The file is read whole, in binary: a byte 0x1A (which ends a file read in text mode on Windows)
// is a character like another, and the lines after it count. A CR alone ends a line too.
TEST_F(MkbBindingsTest, EveryByteOfTheFileIsRead) {
  load(std::string("; notes \x1A from an old editor\r\nY = Q\r\n\x1A\r\nsens = 2.5\r\nA = Tab\r\n"
                   "X = F\rB = G\r"));
  EXPECT_EQ(inputs_of(b_, kMkbY), (std::vector<int>{'Q'}));
  EXPECT_DOUBLE_EQ(b_.settings.sens, 2.5);
  EXPECT_EQ(inputs_of(b_, kMkbA), (std::vector<int>{0x09}));
  EXPECT_EQ(inputs_of(b_, kMkbX), (std::vector<int>{'F'}));
  EXPECT_EQ(inputs_of(b_, kMkbB), (std::vector<int>{'G'}));
}

// The file is read whole, however long its comments are: the lines after its first 255 bytes
// count.
TEST_F(MkbBindingsTest, LinesAfterLongCommentsCount) {
  std::string text;
  for (int i = 0; i < 6; ++i) text += "; a comment of the player's own, on a line of its own\r\n";
  ASSERT_GT(text.size(), 255u);
  load(text + "Y = Q\r\nsens = 2.5\r\n");
  EXPECT_EQ(inputs_of(b_, kMkbY), (std::vector<int>{'Q'}));
  EXPECT_DOUBLE_EQ(b_.settings.sens, 2.5);
}

// Of a key given twice the last value the reading accepts counts, a setting's key matched
// exactly: what the launcher's dialog shows too, as it reads the file with this same function.
TEST_F(MkbBindingsTest, TheLastAcceptedValueOfASettingCounts) {
  const struct {
    const char* text;
    double sens;
    int invert_y;
  } cases[] = {
      {"sens = 3.0\r\nsens = 500\r\n", 3.0, 0},
      {"sens = 3.0\r\nsens = abc\r\n", 3.0, 0},
      {"sens = 3.0\r\nsens = -1\r\n", 3.0, 0},
      {"sens = 3.0\r\nsens = 0.5\r\n", 0.5, 0},
      {"Sens = 3.0\r\n", 1.0, 0},
      {"invert_y = 0.5\r\n", 1.0, 0},  // an integer: 0
      {"invert_y = 2\r\ninvert_y = x\r\n", 1.0, 0},
      {"invert_y = 1\r\nINVERT_Y = 0\r\n", 1.0, 1},
  };
  for (const auto& c : cases) {
    load(c.text);
    EXPECT_DOUBLE_EQ(b_.settings.sens, c.sens) << c.text;
    EXPECT_EQ(b_.settings.invert_y, c.invert_y) << c.text;
  }
}

// A write of the settings module (the launcher's Save) reaches what this reading gives next,
// also where the key's line lies in a later 255-character piece of a long line, which the
// reading takes as a line of its own.
TEST_F(MkbBindingsTest, AWriteReachesWhatTheReadingGives) {
  const std::string comment = "; " + std::string(253, 'x');  // one whole piece
  const std::string texts[] = {
      "sens = 3.0\r\nsens = 500\r\n",
      "Sens = 3.0\r\n",
      "sens = 1.0\r\n" + comment + "sens = 3.0\r\nY = Q\r\n",
      "sens = 1.0\r\n" + comment + "sens = 3.0" + std::string(245, ' ') + "Y = Q\r\n",
      "sens junk = 3.0\r\n",
      "",
  };
  for (const std::string& text : texts) {
    load(text);
    ini_set_value(path_.c_str(), IniGrammar::kBindings, kMkbDefaultText, "sens", "1.25");
    b_ = mkb_bindings_from_switches();
    EXPECT_DOUBLE_EQ(b_.settings.sens, 1.25) << text;
    if (text.find("Y = Q") != std::string::npos) {
      EXPECT_EQ(inputs_of(b_, kMkbY), (std::vector<int>{'Q'})) << text;
    }
  }
}

// A binding line's value ends at its first ';': what follows is a comment, even names of inputs.
// Only lines of the file are cut so.
TEST_F(MkbBindingsTest, CommentAfterABinding) {
  ::testing::internal::CaptureStderr();
  load("X = R ; Q W\r\nB=E;F\r\n");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(inputs_of(b_, kMkbX), (std::vector<int>{'R'}));
  EXPECT_EQ(inputs_of(b_, kMkbB), (std::vector<int>{'E'}));
  EXPECT_EQ(err, "");
}

// The setting of that key as a double (the flags and full too).
double setting_of(const MkbSettings& s, const std::string& key) {
  if (key == "sens") return s.sens;
  if (key == "dz") return s.dz;
  if (key == "acc") return s.acc;
  if (key == "full") return static_cast<double>(s.full);
  return key == "invert_y" ? s.invert_y : s.swap_sticks;
}

// Each setting at the edges of what it accepts: a refused value leaves the default. The flags
// start on for the case that turns them off.
TEST_F(MkbBindingsTest, SettingRanges) {
  const struct {
    const char* key;
    const char* value;
    double expected;
  } cases[] = {
      {"sens", "0", 1.0},     {"sens", "99.5", 99.5},   {"sens", "100", 1.0},
      {"sens", "2e1", 20.0},  {"dz", "0", 0.0},         {"dz", "0.89", 0.89},
      {"dz", "0.9", 0.18},    {"dz", "-0.1", 0.18},     {"acc", "0", 1.0},
      {"acc", "9.5", 9.5},    {"acc", "10", 1.0},       {"full", "0", 8},
      {"full", "1", 1},       {"full", "999", 999},     {"full", "1000", 8},
      {"full", "012", 10},    {"full", "0x3E7", 999},   {"full", "-5", 8},
      {"invert_y", "3", 1},   {"invert_y", "0", 0},     {"swap_sticks", "-1", 1},
      {"swap_sticks", "0", 0},
  };
  for (const auto& k : cases) {
    MkbBindings b = mkb_bindings_defaults();
    if (std::string(k.value) == "0") b.settings.invert_y = b.settings.swap_sticks = 1;
    EXPECT_TRUE(mkb_setting(b, k.key, k.value)) << k.key;
    EXPECT_DOUBLE_EQ(setting_of(b.settings, k.key), k.expected) << k.key << " = " << k.value;
  }
  MkbBindings b = mkb_bindings_defaults();
  EXPECT_FALSE(mkb_setting(b, "Full", "9"));
  EXPECT_EQ(b.settings.full, 8);
}

TEST_F(MkbBindingsTest, FileWinsOverEnvironment) {
  test_setenv("RECOMP_MKB_SENS", "3");
  test_setenv("RECOMP_MKB_FULL", "12");
  load("sens = 4\r\n");
  EXPECT_DOUBLE_EQ(b_.settings.sens, 4.0);
  EXPECT_EQ(b_.settings.full, 12);
  test_setenv("RECOMP_MKB_FULL", nullptr);
}

// A name longer than the eight characters of a small buffer comes back whole.
TEST_F(MkbBindingsTest, LongNamesComeBackWhole) {
  load("Back = Backspace\r\nWhite = WheelDown\r\n");
  EXPECT_STREQ(mkb_binding_first_name(b_, kMkbBack), "Backspace");
  EXPECT_STREQ(mkb_binding_first_name(b_, kMkbWhite), "WheelDown");
}

// Without a capture the bindings in force are the built-in ones.
TEST_F(MkbBindingsTest, DefaultsInForceWithoutCapture) {
  ASSERT_EQ(mkb_capture_current(), nullptr);
  EXPECT_STREQ(mkb_binding_first_name(mkb_bindings(), kMkbStart), "Enter");
  EXPECT_EQ(mkb_bindings().settings.full, 8);
}

}  // namespace
