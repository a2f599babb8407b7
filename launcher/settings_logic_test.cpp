#include "launcher/settings_logic.h"
#include "runtime/core/save_dir.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/input/mkb_bindings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> size_texts(int mw, int mh, int w, int h) {
  WindowSizeItem items[kWindowSizeItemsMax];
  const int n = window_size_list(mw, mh, w, h, items);
  std::vector<std::wstring> out;
  for (int i = 0; i < n; ++i) {
    wchar_t text[64];
    window_size_text(items[i], text, 64);
    out.push_back(text);
  }
  return out;
}

TEST(WindowSizeList, StoredSizeKeepsItsPlace) {
  EXPECT_EQ(size_texts(1366, 768, 1280, 960),
            (std::vector<std::wstring>{L"960 \u00d7 540", L"960 \u00d7 720", L"1280 \u00d7 720",
                                       L"1280 \u00d7 960", L"1366 \u00d7 768"}));
}

TEST(WindowSizeList, UnlistedSizeComesLastAsCurrent) {
  const auto t = size_texts(1920, 1080, 1000, 700);
  ASSERT_EQ(t.size(), 8u);  // seven sizes fit a 1920 x 1080 monitor (not 1600 x 1200)
  EXPECT_EQ(t.front(), L"960 \u00d7 540");
  EXPECT_EQ(t[6], L"1920 \u00d7 1080");
  EXPECT_EQ(t.back(), L"1000 \u00d7 700 (current)");
  // A 4K monitor offers all ten; a tiny one only the stored size.
  EXPECT_EQ(size_texts(3840, 2160, 1280, 720).size(), 10u);
  EXPECT_EQ(size_texts(800, 600, 1280, 720), (std::vector<std::wstring>{L"1280 \u00d7 720"}));
}

TEST(WindowSizeList, PackedData) {
  EXPECT_EQ(window_size_pack(1280, 720), 0x050002D0u);
  EXPECT_EQ(window_size_pack(16384, 16384) >> 16, 16384u);
}

TEST(RenderScaleAuto, MonitorTable) {
  struct Case {
    int w, h;
    bool wide;
    int scale;
  } cases[] = {
      {1920, 1080, false, 3}, {1920, 1080, true, 3}, {2560, 1440, true, 4},
      {2560, 1440, false, 3}, {640, 480, false, 1},  {3840, 2160, true, 4},
      {1280, 1024, false, 3},  // 4:3 not reached: width stays, height decides
      {0, 0, true, 1},        // degenerate monitor
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render_scale_auto_for(c.w, c.h, c.wide), c.scale) << c.w << "x" << c.h << c.wide;
  }
}

TEST(SharpnessText, EntriesUseDashAndTimesSign) {
  wchar_t t[80];
  sharpness_text(0, 3, t, 80);
  EXPECT_EQ(std::wstring(t), L"Auto (3x for this monitor)");
  sharpness_text(1, 3, t, 80);
  EXPECT_EQ(std::wstring(t), L"1x \u2013 640\u00d7480 (original)");
  sharpness_text(2, 3, t, 80);
  EXPECT_EQ(std::wstring(t), L"2x \u2013 1280\u00d7960");
  sharpness_text(4, 3, t, 80);
  EXPECT_EQ(std::wstring(t), L"4x \u2013 2560\u00d71920");
}

TEST(MouseValues, SensitivityClampsAndRounds) {
  struct Case {
    double sens;
    int pos;
    const char* text;
  } cases[] = {
      {0.1, 5, "0.25"},  {10.0, 80, "4.00"}, {1.0, 20, "1.00"},  {0.2, 5, "0.25"},
      {0.225, 5, "0.25"}, {0.3, 6, "0.30"},  {1.234, 25, "1.25"}, {4.0, 80, "4.00"},
      {-3.0, 5, "0.25"}, {1e300, 80, "4.00"}, {std::nan(""), 5, "0.25"},
      {std::numeric_limits<double>::infinity(), 80, "4.00"},
  };
  for (const Case& c : cases) {
    const int pos = sensitivity_from_mkb(c.sens);
    EXPECT_EQ(pos, c.pos) << c.sens;
    char text[16];
    sensitivity_text(pos, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.sens;
  }
}

// What the dialog shows beside the trackbar is the value the game plays at, not the trackbar's
// (before: 0.1 showed as 0.25 and 50 as 4.00), and never one the game refuses.
TEST(MouseValues, TheSensitivityTextIsTheValueTheGamePlaysAt) {
  const struct {
    double sens;
    const char* text;
  } cases[] = {
      {0.1, "0.10"},    {50.0, "50.00"},       {1.0, "1.00"},   {1.85, "1.85"},
      {1.234, "1.234"}, {0.001, "0.001"},      {99.5, "99.50"}, {0.123456, "0.123456"},
      {1e-7, "1e-07"},  {1.0 / 3, "0.333333"},
      // As many decimals as give the value back, up to six.
      {0.125, "0.125"}, {12.34567, "12.34567"}, {99.123456, "99.123456"},
      // More: six, rounded (before: "%g", six digits in all, 1.23457).
      {1.2345678, "1.234568"}, {2.0 / 3, "0.666667"}, {99.9999994, "99.999999"},
      // Six rounded would read 100, which the game refuses (before: "100").
      {99.9999999, "99.999999"}, {99.99999999999, "99.999999"},
      {99.99999999999999, "99.999999"},  // the greatest value below 100
  };
  for (const auto& c : cases) {
    char text[32];
    sensitivity_value_text(c.sens, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.sens;
    const double shown = std::strtod(text, nullptr);
    EXPECT_TRUE(shown > 0 && shown < kMkbSensLimit) << text;  // a value the game takes
  }
}

// The folder RECOMP_SAVE_DIR names is the one the game program takes: up to 163 characters, '/'
// made '\', one trailing backslash removed (before: up to 259 characters, as written, so that a
// value the game refuses opened a folder the game never uses).
TEST(SavesFolder, VariableAsTheGameTakesItThenLocalAppData) {
  EXPECT_EQ(saves_base_dir("C:\\saves", "C:\\Users\\p\\AppData\\Local"), "C:\\saves");
  EXPECT_EQ(saves_base_dir("C:/saves/", "C:\\L"), "C:\\saves");
  EXPECT_EQ(saves_base_dir("C:\\", "C:\\L"), "C:\\");  // a drive's root keeps its separator
  EXPECT_EQ(saves_base_dir(nullptr, "C:\\Users\\p\\AppData\\Local"),
            "C:\\Users\\p\\AppData\\Local\\marrowkeep");
  EXPECT_EQ(saves_base_dir("", "C:\\L"), "C:\\L\\marrowkeep");  // empty variable: not used
  const std::string v163 = "C:\\" + std::string(160, 'v');
  EXPECT_EQ(saves_base_dir(v163.c_str(), "C:\\L"), v163);
  for (size_t length : {164, 259, 260}) {
    SCOPED_TRACE(length);
    const std::string v = "C:\\" + std::string(length - 3, 'v');
    EXPECT_EQ(saves_base_dir(v.c_str(), "C:\\L"), "C:\\L\\marrowkeep");
  }
  // Counted as the system counts: 163 characters of two bytes each are taken.
  std::string wide = "C:\\";
  for (int i = 0; i < 160; ++i) wide += "\xC3\xA9";
  EXPECT_EQ(saves_base_dir(wide.c_str(), "C:\\L"), wide);
  const std::string l243(243, 'l'), l244(244, 'l');
  EXPECT_EQ(saves_base_dir(nullptr, l243.c_str()).size(), 254u);
  EXPECT_EQ(saves_base_dir(nullptr, l244.c_str()), "");
  EXPECT_EQ(saves_base_dir(nullptr, ""), "");
  EXPECT_EQ(saves_base_dir(nullptr, nullptr), "");
}

// A value where no folder can be made, which the game refuses, leads where the game then keeps
// the saves, judged as the game judges it (before: the button opened the file with the shell, or
// said that there were no saves yet).
TEST(SavesFolder, AValueTheGameRefusesForNoFolderLeadsToTheLocalAppData) {
  namespace fs = std::filesystem;
  const fs::path dir = test_temp_path("saves_folder");
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "file") << "x";
  const std::string base = dir.string();
  for (const std::string& value : {base + "/file", base + "/file/saves", std::string("////")}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(saves_base_dir(value.c_str(), "C:\\L"), "C:\\L\\marrowkeep");
  }
  EXPECT_EQ(saves_base_dir((base + "/folder/saves").c_str(), "C:\\L"),
            save_dir_read((base + "/folder/saves").c_str()).folder);
  fs::remove_all(dir);
}

}  // namespace
