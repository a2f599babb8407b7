#include "runtime/core/settings.h"
#include "runtime/core/host_file.h"
#include "runtime/core/testing/host_volume.h"
#include "runtime/core/testing/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string join_crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

const std::vector<std::string> kSettingsLines = {
    "; Torvale: The Ember Road -- settings",
    "; Delete this file to get the defaults back.",
    "",
    "[Display]",
    "; 1 = borderless fullscreen. Alt+Enter switches in game and is remembered.",
    "Fullscreen = 0",
    "; Window size in windowed mode. Remembered when you resize the window.",
    "WindowWidth = 1280",
    "WindowHeight = 720",
    "; 1 = 16:9, the game's own widescreen mode. 0 = the original 4:3.",
    "Widescreen = 1",
    "; Sharpness: the game draws at 640x480 times this (1-4). Higher costs more GPU.",
    "; 0 = enough to cover your monitor (3 at 1080p, 4 at 1440p and up); anything",
    "; above the screen's size is scaled down, which smooths jagged edges.",
    "RenderScale = 0",
    "; 1 = wait for the monitor's refresh (no tearing, can add a little input lag).",
    "VSync = 0",
    "",
    "[Controls]",
    "; 1 = keyboard and mouse play as player 1, alongside any controller.",
    "; Key bindings are in mkb.ini beside the game.",
    "KeyboardMouse = 1",
    "",
    "[Game]",
    "; 1 = start at the title screen, without the company logo movies.",
    "SkipIntros = 1",
    "; Language, European edition only (the US one is English only): Auto, English,",
    "; French, German, Spanish, Italian or Dutch. Auto follows the Windows display",
    "; language, and English when the game lacks it.",
    "Language = Auto",
    "",
    "[Troubleshooting]",
    "; 1 = write torvale.log beside the game, for bug reports. It costs a little speed.",
    "Log = 0",
};

const std::vector<std::string> kMkbLines = {
    "; Torvale: The Ember Road -- keyboard and mouse",
    "; Delete this file to get the defaults back.",
    ";",
    "; Each line gives an Xbox controller input up to four keys or mouse",
    "; buttons, separated by commas. Leave the right side empty to unbind.",
    "; Names: A-Z, 0-9, F1-F12 (F9 is taken: it releases the mouse), Space,",
    "; Enter, Esc, Tab, Backspace, CapsLock, Shift, LShift, RShift, Ctrl, LCtrl,",
    "; RCtrl, Alt, LAlt, RAlt, Up, Down, Left, Right, Insert, Delete, Home, End,",
    "; PageUp, PageDown, Num0-Num9, Mouse1 (left), Mouse2 (right), Mouse3",
    "; (middle), Mouse4, Mouse5, WheelUp, WheelDown.",
    "; The on-screen button prompts always show the Xbox controller's buttons.",
    "",
    "[Mouse]",
    "; The mouse turns the camera.",
    "sens = 1.0",
    "invert_y = 0",
    "",
    "[Movement]",
    "MoveForward = W",
    "MoveBack = S",
    "MoveLeft = A",
    "MoveRight = D",
    "; Camera from the keyboard, for playing without a mouse.",
    "CameraUp =",
    "CameraDown =",
    "CameraLeft =",
    "CameraRight =",
    "",
    "[Buttons]",
    "; A: jump, glide; confirm in menus. B: back in menus.",
    "A = Space, Enter",
    "B = Mouse1, Backspace",
    "X = Mouse2",
    "Y = E, Mouse3",
    "RightTrigger = Shift",
    "LeftTrigger = Ctrl",
    "Black = F",
    "White = R",
    "LeftStickClick =",
    "RightStickClick = Mouse4",
    "",
    "[Menus]",
    "; The d-pad moves in menus.",
    "DpadUp = Up, 1",
    "DpadRight = Right, 2",
    "DpadDown = Down, 3",
    "DpadLeft = Left, 4",
    "; Start pauses; Back opens the task list.",
    "Start = Esc",
    "Back = Tab",
};

// Each test gets its own empty folder and a settings record with the defaults.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_temp_path("settings_test");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    g_settings = SettingsKeys{};
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    g_settings = SettingsKeys{};
  }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  static void write_file(const std::string& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
  }
  static std::string read_file(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Names of the entries of the test folder.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void load(const std::string& text) {
    write_file(path("torvale.ini"), text);
    settings_load_file(path("torvale.ini").c_str());
  }
  // One key written into a file of the folder as the programs write it: mkb.ini in the bindings
  // file's grammar, any other in the settings file's.
  void set_key(const char* name, const char* key, const char* value) {
    const bool bindings = std::strcmp(name, "mkb.ini") == 0;
    ini_set_value(path(name).c_str(), bindings ? IniGrammar::kBindings : IniGrammar::kSettings,
                  bindings ? kMkbDefaultText : kSettingsDefaultText, key, value);
  }

  fs::path dir_;
};

TEST(SettingsText, DefaultTextsAreExact) {
  EXPECT_EQ(std::string(kSettingsDefaultText), join_crlf(kSettingsLines));
  EXPECT_EQ(std::string(kMkbDefaultText), join_crlf(kMkbLines));
  EXPECT_EQ(kSettingsLines.size(), 34u);
  EXPECT_EQ(kMkbLines.size(), 50u);
}

TEST(SettingsText, RecordDefaults) {
  const SettingsKeys s;
  EXPECT_EQ(s.fullscreen, 0);
  EXPECT_EQ(s.window_width, 1280);
  EXPECT_EQ(s.window_height, 720);
  EXPECT_EQ(s.render_scale, 0);
  EXPECT_EQ(s.widescreen, 1);
  EXPECT_EQ(s.vsync, 0);
  EXPECT_EQ(s.keyboard_mouse, 1);
  EXPECT_EQ(s.skip_intros, 1);
  EXPECT_EQ(s.language, 0);
  EXPECT_EQ(s.log, 0);
}

TEST(SettingsText, ParseInt) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"1920", 1920},
      {"  42", 42},
      {"\t7", 7},
      {"-1", -1},
      {"+5", 5},
      {"3x", 3},
      {"yes", 0},
      {"", 0},
      {"-", 0},
      {"12 34", 12},
      {"0010", 10},
      {"99999999999999999999", INT_MAX},
      {"-99999999999999999999", INT_MIN},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"1.5", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(settings_parse_int(c.text), c.value) << c.text;
}

TEST(SettingsText, LanguageNames) {
  const char* names[] = {"Auto", "English", "French", "German", "Spanish", "Italian", "Dutch"};
  for (int i = 0; i < 7; ++i) EXPECT_STREQ(settings_language_name(i), names[i]);
  for (int n : {-1, 7, 100, INT_MIN, INT_MAX}) EXPECT_STREQ(settings_language_name(n), "Auto") << n;
}

TEST(SettingsText, LanguageFromPrimary) {
  struct Case {
    int number, primary, expected;
  } cases[] = {
      {1, 0x07, 1}, {2, 0x09, 2},  {6, 0x07, 6},  // a chosen language is kept
      {0, 0x07, 3}, {0, 0x0A, 4},  {0, 0x0C, 2}, {0, 0x10, 5},
      {0, 0x13, 6}, {0, 0x09, 1},  {0, 0x11, 1}, {0, 0, 1},  // English and everything else
      {7, 0x0C, 2}, {-1, 0x10, 5},                           // out of range counts as Auto
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings_language_from_primary(c.number, c.primary), c.expected)
        << c.number << " " << c.primary;
  }
}

TEST(SettingsText, PathBeside) {
  std::string out;
  EXPECT_TRUE(settings_path_beside("C:\\Games\\t.exe", "mkb.ini", &out));
  EXPECT_EQ(out, "C:\\Games\\mkb.ini");
  EXPECT_TRUE(settings_path_beside("C:\\a\\b\\game.exe", "torvale.ini", &out));
  EXPECT_EQ(out, "C:\\a\\b\\torvale.ini");
  EXPECT_TRUE(settings_path_beside("\\x", "y", &out));
  EXPECT_EQ(out, "\\y");
  EXPECT_FALSE(settings_path_beside("game.exe", "mkb.ini", &out));
  EXPECT_FALSE(settings_path_beside("", "mkb.ini", &out));
  // Of any length: a folder of 300 characters keeps every one of them.
  const std::string folder = "C:\\" + std::string(300, 'f');
  EXPECT_TRUE(settings_path_beside(folder + "\\game.exe", "torvale.ini", &out));
  EXPECT_EQ(out, folder + "\\torvale.ini");
}

TEST_F(SettingsTest, MissingFileIsCreatedWithDefaults) {
  g_settings.window_width = 1024;  // the record keeps what it has
  settings_load_file(path("torvale.ini").c_str());
  EXPECT_EQ(read_file(path("torvale.ini")), kSettingsDefaultText);
  EXPECT_EQ(g_settings.window_width, 1024);
  EXPECT_EQ(entries(), std::vector<std::string>{"torvale.ini"});

  // Reading the new file gives the defaults.
  g_settings = SettingsKeys{};
  g_settings.fullscreen = 1;
  g_settings.language = 4;
  settings_load_file(path("torvale.ini").c_str());
  EXPECT_EQ(g_settings.fullscreen, 0);
  EXPECT_EQ(g_settings.language, 0);
}

TEST_F(SettingsTest, MissingFolderCreatesNothing) {
  const std::string p = (dir_ / "absent" / "torvale.ini").string();
  settings_load_file(p.c_str());
  EXPECT_FALSE(fs::exists(p));
  EXPECT_EQ(g_settings.window_width, 1280);
}

TEST_F(SettingsTest, ReadsEveryKey) {
  struct Case {
    const char* text;
    int SettingsKeys::*field;
    int expected;
  } cases[] = {
      {"  windowwidth=  1920  \r\n", &SettingsKeys::window_width, 1920},
      {"WindowWidth = 100\r\n", &SettingsKeys::window_width, 1280},
      {"WindowWidth = 320\r\n", &SettingsKeys::window_width, 320},
      {"WindowWidth = 319\r\n", &SettingsKeys::window_width, 1280},
      {"WindowWidth = 16384\r\n", &SettingsKeys::window_width, 16384},
      {"WindowWidth = 16385\r\n", &SettingsKeys::window_width, 1280},
      {"WindowWidth = wide\r\n", &SettingsKeys::window_width, 1280},
      {"WindowHeight = 1080\r\n", &SettingsKeys::window_height, 1080},
      {"WindowHeight = 240\r\n", &SettingsKeys::window_height, 240},
      {"WindowHeight = 239\r\n", &SettingsKeys::window_height, 720},
      {"WindowHeight = 16385\r\n", &SettingsKeys::window_height, 720},
      {"RenderScale = 5\r\n", &SettingsKeys::render_scale, 0},
      {"RenderScale = 3x\r\n", &SettingsKeys::render_scale, 3},
      {"RenderScale = 4\r\n", &SettingsKeys::render_scale, 4},
      {"RenderScale = -1\r\n", &SettingsKeys::render_scale, 0},
      {"Fullscreen = yes\r\n", &SettingsKeys::fullscreen, 0},
      {"Fullscreen = -1\r\n", &SettingsKeys::fullscreen, 1},
      {"Fullscreen = 7\r\n", &SettingsKeys::fullscreen, 1},
      {"Fullscreen =\r\n", &SettingsKeys::fullscreen, 0},
      {"[Fullscreen = 1\r\n", &SettingsKeys::fullscreen, 0},
      {"#Fullscreen = 1\r\n", &SettingsKeys::fullscreen, 0},
      {";Fullscreen = 1\r\n", &SettingsKeys::fullscreen, 0},
      {"  # Fullscreen = 1\r\n", &SettingsKeys::fullscreen, 0},
      {"Fullscreen 1\r\n", &SettingsKeys::fullscreen, 0},
      {"Full screen = 1\r\n", &SettingsKeys::fullscreen, 0},
      {"Widescreen = 0\r\n", &SettingsKeys::widescreen, 0},
      {"WIDESCREEN = 2\n", &SettingsKeys::widescreen, 1},
      {"VSync = 1", &SettingsKeys::vsync, 1},
      {"vsync\t=\t1\r\n", &SettingsKeys::vsync, 1},
      {"KeyboardMouse = 0\r\n", &SettingsKeys::keyboard_mouse, 0},
      {"KeyboardMouse = off\r\n", &SettingsKeys::keyboard_mouse, 0},
      {"SkipIntros = 0\r\n", &SettingsKeys::skip_intros, 0},
      {"Log = 1\r\n", &SettingsKeys::log, 1},
      {"Language = german\r\n", &SettingsKeys::language, 3},
      {"Language = DUTCH\r\n", &SettingsKeys::language, 6},
      {"Language = English\r\n", &SettingsKeys::language, 1},
      {"Language = Klingon\r\n", &SettingsKeys::language, 0},
      {"Language = 3\r\n", &SettingsKeys::language, 0},
      {"Language = Germanic\r\n", &SettingsKeys::language, 0},
      {"Language = French\r\nLanguage = Martian\r\n", &SettingsKeys::language, 2},
      {"Language = French\r\nLanguage = auto\r\n", &SettingsKeys::language, 0},
      {"WindowWidth = 1920\r\nWindowWidth = 100\r\n", &SettingsKeys::window_width, 1920},
      {"WindowWidth = 800\r\nwindowwidth = 1024\r\n", &SettingsKeys::window_width, 1024},
      {"Window = 1920\r\nWindowWidthX = 1920\r\n", &SettingsKeys::window_width, 1280},
      {"WindowWidth = 1920 = 3\r\n", &SettingsKeys::window_width, 1920},
      // Lines that end in a CR alone.
      {"Fullscreen = 1\rWindowWidth = 1920\r", &SettingsKeys::window_width, 1920},
      {"; note\rWindowHeight = 900", &SettingsKeys::window_height, 900},
      {"VSync = 1\r\rLog = 1\r", &SettingsKeys::log, 1},
  };
  for (const Case& c : cases) {
    g_settings = SettingsKeys{};
    load(c.text);
    EXPECT_EQ(g_settings.*c.field, c.expected) << c.text;
  }
}

TEST_F(SettingsTest, ReadsAWholeFileAndLongLines) {
  std::string text = std::string("; ") + std::string(1000, 'x') + "\r\n";
  text += "[Display]\r\nFullscreen = 1\r\nWindowWidth = 1600\r\nWindowHeight = 900\r\n";
  text += "RenderScale = 2\r\nWidescreen = 0\r\nVSync = 1\r\n[Controls]\r\nKeyboardMouse = 0\r\n";
  text += "[Game]\r\nSkipIntros = 0\r\nLanguage = Italian\r\n[Troubleshooting]\r\nLog = 1";
  load(text);
  EXPECT_EQ(g_settings.fullscreen, 1);
  EXPECT_EQ(g_settings.window_width, 1600);
  EXPECT_EQ(g_settings.window_height, 900);
  EXPECT_EQ(g_settings.render_scale, 2);
  EXPECT_EQ(g_settings.widescreen, 0);
  EXPECT_EQ(g_settings.vsync, 1);
  EXPECT_EQ(g_settings.keyboard_mouse, 0);
  EXPECT_EQ(g_settings.skip_intros, 0);
  EXPECT_EQ(g_settings.language, 5);
  EXPECT_EQ(g_settings.log, 1);
  // Reading never changes the file.
  EXPECT_EQ(read_file(path("torvale.ini")), text);
}

TEST_F(SettingsTest, ApplyKeyIgnoresUnknownKeys) {
  settings_apply_key("Unknown", "5");
  settings_apply_key("", "5");
  settings_apply_key("WindowWidthh", "1920");
  EXPECT_EQ(g_settings.window_width, 1280);
  settings_apply_key("windowHEIGHT", "1000");
  EXPECT_EQ(g_settings.window_height, 1000);
}

TEST(SettingsText, ReplaceValue) {
  struct Case {
    const char* content;
    const char* key;
    const char* value;
    const char* expected;
  } cases[] = {
      {"A = 1\r\nB = 2\r\n", "B", "7", "A = 1\r\nB = 7\r\n"},
      {"A = 1\r\n  b\t= 2 ; note\r\nC = 3", "B", "7", "A = 1\r\nB = 7\r\nC = 3"},
      {"; B = 2\r\nB=2\r\n", "B", "7", "; B = 2\r\nB = 7\r\n"},
      {"B = 1\r\nB = 2\r\n", "B", "7", "B = 1\r\nB = 7\r\n"},  // the last, which is read
      {"B = 1\r\nb=2\r\n; B = 3\r\nC = 4", "B", "7", "B = 1\r\nB = 7\r\n; B = 3\r\nC = 4"},
      // A CR alone ends a line, as LF and CR LF do.
      {"A = 1\rB = 2\rC = 3\r", "B", "7", "A = 1\rB = 7\r\nC = 3\r"},
      {"A = 1\rB = 2\nC = 3\r\nB = 4", "B", "7", "A = 1\rB = 2\nC = 3\r\nB = 7\r\n"},
      {"A = 1\r", "B", "2", "A = 1\rB = 2\r\n"},
      {"A = 1\rA = 2", "B", "2", "A = 1\rA = 2\r\nB = 2\r\n"},
      {"A = 1", "WindowWidth", "1280", "A = 1\r\nWindowWidth = 1280\r\n"},
      {"A = 1\n", "B", "2", "A = 1\nB = 2\r\n"},
      {"", "B", "2", "B = 2\r\n"},
      {"WindowWidth = 1280\r\n", "Window", "5", "WindowWidth = 1280\r\nWindow = 5\r\n"},
      {"B\r\nB2 = 1\r\n", "B", "3", "B\r\nB2 = 1\r\nB = 3\r\n"},
      {"A = 1\nB = 2\nC = 3\n", "B", "", "A = 1\nB = \r\nC = 3\n"},
      {"[X]\r\nB = 2", "B", "9", "[X]\r\nB = 9\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini_replace_value(c.content, IniGrammar::kSettings, c.key, c.value), c.expected)
        << c.content;
  }
}

// The bindings file's writes find the line as the game's reading takes it: a setting's key exactly
// (case included), the key ending at the first blank, comments and lines without "=" skipped.
TEST(SettingsText, ReplaceValueInTheBindingsGrammar) {
  struct Case {
    const char* content;
    const char* expected;
  } cases[] = {
      {"sens = 1.0\r\ninvert_y = 0\r\n", "sens = 2.00\r\ninvert_y = 0\r\n"},
      {"Sens = 3.0\r\n", "Sens = 3.0\r\nsens = 2.00\r\n"},  // another key to the game
      {"SENS = 3.0\r\nsens = 1.5\r\n", "SENS = 3.0\r\nsens = 2.00\r\n"},
      {"sens junk = 3.0\r\n", "sens = 2.00\r\n"},  // the game's key ends at the blank
      {"  sens\t= 1.5 ; mine\r\nA = Space\r\n", "sens = 2.00\r\nA = Space\r\n"},
      {"sens = 3.0\r\nsens = 500\r\n", "sens = 3.0\r\nsens = 2.00\r\n"},
      {"sens = 3.0\r\n; sens = 4\r\n# sens = 5\r\nsensitivity = 6\r\n",
       "sens = 2.00\r\n; sens = 4\r\n# sens = 5\r\nsensitivity = 6\r\n"},
      {"sens\r\n", "sens\r\nsens = 2.00\r\n"},  // no "=": no setting
      {"", "sens = 2.00\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini_replace_value(c.content, IniGrammar::kBindings, "sens", "2.00"), c.expected)
        << c.content;
  }
}

TEST_F(SettingsTest, WriteKeepsOtherLines) {
  const std::string text =
      "; my comment\r\n[Display]\r\nFullscreen = 0\r\n# other\r\nWindowWidth = 800\r\n"
      "Odd line without equals\r\nLanguage = French\r\n";
  write_file(path("torvale.ini"), text);
  set_key("torvale.ini", "Fullscreen", "1");
  set_key("torvale.ini", "WindowWidth", "1920");
  EXPECT_EQ(read_file(path("torvale.ini")),
            "; my comment\r\n[Display]\r\nFullscreen = 1\r\n# other\r\nWindowWidth = 1920\r\n"
            "Odd line without equals\r\nLanguage = French\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"torvale.ini"});  // nothing left beside it
}

// A key given twice: the reader keeps the last accepted value, and a write replaces that line,
// so what is written is what the next reading gives; the other line stays as it was.
TEST_F(SettingsTest, WriteReplacesTheLineTheReaderKeeps) {
  const std::string text =
      "[Display]\r\nFullscreen = 1\r\nWindowWidth = 800\r\n; mine\r\nfullscreen=0\r\n"
      "WindowWidth = 1024\r\n";
  load(text);
  EXPECT_EQ(g_settings.fullscreen, 0);
  EXPECT_EQ(g_settings.window_width, 1024);
  set_key("torvale.ini", "Fullscreen", "1");
  set_key("torvale.ini", "WindowWidth", "1920");
  EXPECT_EQ(read_file(path("torvale.ini")),
            "[Display]\r\nFullscreen = 1\r\nWindowWidth = 800\r\n; mine\r\nFullscreen = 1\r\n"
            "WindowWidth = 1920\r\n");
  g_settings = SettingsKeys{};
  settings_load_file(path("torvale.ini").c_str());
  EXPECT_EQ(g_settings.fullscreen, 1);
  EXPECT_EQ(g_settings.window_width, 1920);

  // The same for the bindings file (its reading: runtime/input/mkb_bindings_test.cpp).
  write_file(path("mkb.ini"), "sens = 2.0\r\ninvert_y = 0\r\nsens = 3.0\r\n");
  set_key("mkb.ini", "sens", "1.25");
  EXPECT_EQ(read_file(path("mkb.ini")), "sens = 2.0\r\ninvert_y = 0\r\nsens = 1.25\r\n");
}

// A line longer than a reading's 255 characters is read as pieces, each a line of its own: a key
// in a later piece is the one the reading keeps, and the write replaces that piece. The part of
// the line before it, and after it, stay lines of their own, so every other piece reads as before.
TEST_F(SettingsTest, AWriteReachesAKeyInALaterPieceOfALongLine) {
  const std::string comment = "; " + std::string(kIniPieceChars - 2, 'x');  // one whole piece
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      // The key at the start of the long line's second piece, which ends the line.
      {"WindowWidth = 1280\r\n" + comment + "WindowWidth = 1920\r\nVSync = 1\r\n",
       "WindowWidth = 1280\r\n" + comment + "\r\nWindowWidth = 1600\r\nVSync = 1\r\n"},
      // A middle piece (the key and blanks up to its 255 characters): the third piece, another
      // setting, stays a piece of its own.
      {"WindowWidth = 1280\r\n" + comment + "WindowWidth = 1920" +
           std::string(kIniPieceChars - 18, ' ') + "VSync = 1",
       "WindowWidth = 1280\r\n" + comment + "\r\nWindowWidth = 1600\r\nVSync = 1"},
      // The key at the start of a long line: its later pieces stay.
      {"WindowWidth = 1920" + std::string(kIniPieceChars - 18, ' ') + "VSync = 1\n",
       "WindowWidth = 1600\r\nVSync = 1\n"},
  };
  for (const Case& c : cases) {
    g_settings = SettingsKeys{};
    load(c.text);
    ASSERT_EQ(g_settings.window_width, 1920) << c.text;
    set_key("torvale.ini", "WindowWidth", "1600");
    EXPECT_EQ(read_file(path("torvale.ini")), c.expected);
    g_settings = SettingsKeys{};
    settings_load_file(path("torvale.ini").c_str());
    EXPECT_EQ(g_settings.window_width, 1600) << c.text;
    EXPECT_EQ(g_settings.vsync, 1) << c.text;
  }
}

// Whether `text` is whole UTF-8: every character's bytes, none cut off.
bool whole_utf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const size_t n = b < 0x80             ? 1
                     : (b & 0xE0) == 0xC0 ? 2
                     : (b & 0xF0) == 0xE0 ? 3
                     : (b & 0xF8) == 0xF0 ? 4
                                          : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// A long line of the player's characters (of 2, 3 and 4 bytes) whose 255-byte piece holding the
// key would end inside one: the piece ends before that character instead, which goes whole to
// the rest of the line, so the file stays whole UTF-8 (before: the rest began with the character's
// continuation bytes). Bytes that are no UTF-8 (Latin-1) are cut at 255 as before.
TEST_F(SettingsTest, AWriteKeepsThePlayersCharactersWhole) {
  const std::string ascii_piece = "; " + std::string(kIniPieceChars - 2, 'x');
  struct Case {
    const char* what;
    std::string before;  // the line's text before the key's piece
    std::string character;
    size_t kept_at;  // where in the key's line the rest begins
    bool utf8;       // the file is whole UTF-8 after the write
  } cases[] = {
      {"e acute", "", "\xC3\xA9", 254, true},        // 20 + 117 x 2
      {"euro sign", "", "\xE2\x82\xAC", 254, true},  // 20 + 78 x 3
      {"emoji", "", "\xF0\x9F\x98\x80", 252, true},  // 20 + 58 x 4
      {"e acute, a later piece", ascii_piece, "\xC3\xA9", 254, true},
      {"Latin-1, no UTF-8", "", "\xE9", 255, false},
      // Shaped like a character of three bytes, but an encoded surrogate: no UTF-8 (before: 254).
      {"encoded surrogate, no UTF-8", "", "\xED\xA0\x80", 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string line = "WindowWidth = 800 ; ";
    while (line.size() < 500) line += c.character;
    const std::string text = "VSync = 1\r\n" + c.before + line + "\r\nWindowHeight = 900\r\n";
    g_settings = SettingsKeys{};
    load(text);
    ASSERT_EQ(g_settings.window_width, 800);
    set_key("torvale.ini", "WindowWidth", "1600");
    const std::string written = read_file(path("torvale.ini"));
    EXPECT_EQ(written, "VSync = 1\r\n" + c.before + (c.before.empty() ? "" : "\r\n") +
                           "WindowWidth = 1600\r\n" + line.substr(c.kept_at) +
                           "\r\nWindowHeight = 900\r\n");
    EXPECT_EQ(whole_utf8(written), c.utf8);
    g_settings = SettingsKeys{};
    settings_load_file(path("torvale.ini").c_str());
    EXPECT_EQ(g_settings.window_width, 1600);
    EXPECT_EQ(g_settings.window_height, 900);
    EXPECT_EQ(g_settings.vsync, 1);
  }
}

// Where a piece of a long line ends: before a UTF-8 character that its 255th byte would cut, the
// character judged whole, every byte of it (a sequence of 3 bytes whose third one falls at the
// edge included); at 255 bytes where the bytes there are no character: overlong forms, encoded
// surrogates, values beyond U+10FFFF, a byte that begins none, a sequence cut short by another
// byte or by the line's end (before: any byte shaped like a first byte moved the edge back).
TEST(SettingsText, APieceEndsBeforeACharacterItWouldCutAndOnlyThen) {
  struct Case {
    const char* what;
    size_t at;          // where the bytes lie in the line
    std::string bytes;  // followed by 'y' up to 300 bytes, or by nothing when `ends`
    size_t piece;
    bool ends = false;  // the line ends after the bytes
  } cases[] = {
      {"ASCII", 0, "", 255},
      {"2 bytes across the edge", 254, "\xC3\xA9", 254},
      {"2 bytes before the edge", 253, "\xC3\xA9", 255},
      {"3 bytes, the third at the edge", 253, "\xE2\x82\xAC", 253},
      {"3 bytes, the second at the edge", 254, "\xE2\x82\xAC", 254},
      {"3 bytes before the edge", 252, "\xE2\x82\xAC", 255},
      {"4 bytes, the fourth at the edge", 252, "\xF0\x9F\x98\x80", 252},
      {"4 bytes, the third at the edge", 253, "\xF0\x9F\x98\x80", 253},
      {"4 bytes, the second at the edge", 254, "\xF0\x9F\x98\x80", 254},
      {"the highest character, U+10FFFF", 253, "\xF4\x8F\xBF\xBF", 253},
      {"the lowest of 3 bytes, U+0800", 254, "\xE0\xA0\x80", 254},
      {"the highest before the surrogates, U+D7FF", 254, "\xED\x9F\xBF", 254},
      {"overlong C0 80", 254, "\xC0\x80", 255},
      {"overlong C1 BF", 254, "\xC1\xBF", 255},
      {"overlong E0 80 80", 254, "\xE0\x80\x80", 255},
      {"overlong E0 80 80, the third at the edge", 253, "\xE0\x80\x80", 255},
      {"overlong F0 80 80 80", 253, "\xF0\x80\x80\x80", 255},
      {"encoded surrogate ED A0 80", 254, "\xED\xA0\x80", 255},
      {"encoded surrogate ED A0 80, the third at the edge", 253, "\xED\xA0\x80", 255},
      {"beyond U+10FFFF, F4 90 80 80", 253, "\xF4\x90\x80\x80", 255},
      {"F5 80 80 80", 253, "\xF5\x80\x80\x80", 255},
      {"a continuation byte alone", 254, "\x80\x80", 255},
      {"cut short: E2 82 y", 254, "\xE2\x82", 255},
      {"cut short: F0 9F 98 y", 253, "\xF0\x9F\x98", 255},
      {"cut short by the line's end", 254, "\xE2\x82", 255, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string line = std::string(c.at, 'a') + c.bytes;
    if (!c.ends) line.resize(300, 'y');
    ASSERT_GT(line.size(), kIniPieceChars);
    const std::string content = "k = v\r\n" + line + "\r\n";
    EXPECT_EQ(ini_piece_length(content, 7, 7 + line.size()), c.piece);
    // The readers take the same pieces.
    std::vector<size_t> pieces;
    ini_for_each_piece(content, [&](IniPiece& p) { pieces.push_back(p.end - p.start); });
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[1], c.piece);
    EXPECT_EQ(pieces[2], line.size() - c.piece);
  }
}

// A file whose lines end in a CR alone is read line by line, and a write replaces its one line
// and keeps every other: no setting is lost.
TEST_F(SettingsTest, LinesEndingInACarriageReturnAlone) {
  std::string text = kSettingsDefaultText;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) {
    text.erase(at + 1, 1);
  }
  const std::pair<const char*, const char*> chosen[] = {
      {"Fullscreen = 0", "Fullscreen = 1"}, {"WindowWidth = 1280", "WindowWidth = 1600"},
      {"VSync = 0", "VSync = 1"},           {"Language = Auto", "Language = Dutch"},
      {"Log = 0", "Log = 1"}};
  for (const auto& c : chosen) text.replace(text.find(c.first), std::strlen(c.first), c.second);
  ASSERT_EQ(text.find('\n'), std::string::npos);
  load(text);
  SettingsKeys want;
  want.fullscreen = 1;
  want.window_width = 1600;
  want.vsync = 1;
  want.language = 6;
  want.log = 1;
  const auto same = [](const SettingsKeys& a, const SettingsKeys& b) {
    return a.fullscreen == b.fullscreen && a.window_width == b.window_width &&
           a.window_height == b.window_height && a.render_scale == b.render_scale &&
           a.widescreen == b.widescreen && a.vsync == b.vsync &&
           a.keyboard_mouse == b.keyboard_mouse && a.skip_intros == b.skip_intros &&
           a.language == b.language && a.log == b.log;
  };
  EXPECT_TRUE(same(g_settings, want));

  set_key("torvale.ini", "WindowHeight", "900");
  std::string expected = text;
  expected.replace(expected.find("WindowHeight = 720\r"), 19, "WindowHeight = 900\r\n");
  EXPECT_EQ(read_file(path("torvale.ini")), expected);
  g_settings = SettingsKeys{};
  settings_load_file(path("torvale.ini").c_str());
  want.window_height = 900;
  EXPECT_TRUE(same(g_settings, want));
}

TEST_F(SettingsTest, WriteAppendsAfterUnterminatedLastLine) {
  write_file(path("torvale.ini"), "Fullscreen = 1");
  set_key("torvale.ini", "WindowWidth", "1280");
  EXPECT_EQ(read_file(path("torvale.ini")), "Fullscreen = 1\r\nWindowWidth = 1280\r\n");
}

TEST_F(SettingsTest, WriteIntoMissingFileUsesTemplate) {
  set_key("torvale.ini", "WindowWidth", "1920");
  std::vector<std::string> lines = kSettingsLines;
  lines[7] = "WindowWidth = 1920";
  EXPECT_EQ(read_file(path("torvale.ini")), join_crlf(lines));

  set_key("mkb.ini", "sens", "2.5");
  lines = kMkbLines;
  lines[14] = "sens = 2.5";
  EXPECT_EQ(read_file(path("mkb.ini")), join_crlf(lines));
}

TEST_F(SettingsTest, FailedWriteKeepsOldFile) {
  // On a volume without room for the new copy the write fails, which a line says.
  SmallVolume volume(dir_ / "volume", 64);
  ASSERT_TRUE(volume.made()) << "the host cannot mount a volume here (it needs the rights of root)";
  const std::string file = (dir_ / "volume" / "torvale.ini").string();
  const std::string text = "; keep me\r\nFullscreen = 0\r\nWindowWidth = 800\r\n";
  write_file(file, text);
  const fs::path fill = dir_ / "volume" / "fill";
  {
    std::ofstream out(fill, std::ios::binary);
    const std::string block(4096, 'f');
    while (out.write(block.data(), block.size()) && out.flush()) {
    }
  }
  ::testing::internal::CaptureStderr();
  ini_set_value(file.c_str(), IniGrammar::kSettings, kSettingsDefaultText, "Fullscreen", "1");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read_file(file), text);
  EXPECT_EQ(said.rfind("  [SETTINGS] " + file + " was not written: its new copy " + file + ".new-" +
                           host_file_writer_id() + " could not be written whole (",
                       0),
            0u)
      << said;

  // Once there is room the same write succeeds, and nothing but the file and the filling is left.
  fs::resize_file(fill, 0);
  ini_set_value(file.c_str(), IniGrammar::kSettings, kSettingsDefaultText, "Fullscreen", "1");
  EXPECT_EQ(read_file(file), "; keep me\r\nFullscreen = 1\r\nWindowWidth = 800\r\n");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_ / "volume")) {
    left.push_back(e.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"fill", "torvale.ini"}));
}

TEST_F(SettingsTest, UnreadableTargetIsNotReplaced) {
  // A folder in place of the file cannot be read as text: nothing is written over it.
  fs::create_directory(path("torvale.ini"));
  ::testing::internal::CaptureStderr();
  set_key("torvale.ini", "Fullscreen", "1");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_directory(path("torvale.ini")));
  EXPECT_EQ(entries(), std::vector<std::string>{"torvale.ini"});
  EXPECT_EQ(said.rfind("  [SETTINGS] " + path("torvale.ini") +
                           " was not written: it could not be read whole (",
                       0),
            0u)
      << said;
  // Nor does a reading make a file there: the defaults stay, and a line says why.
  ::testing::internal::CaptureStderr();
  settings_load_file(path("torvale.ini").c_str());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(" could not be read whole ("),
            std::string::npos);
  EXPECT_TRUE(fs::is_directory(path("torvale.ini")));
  EXPECT_EQ(g_settings.window_width, 1280);
}

TEST_F(SettingsTest, MkbEnsureCreatesOnlyWhenMissing) {
  mkb_ini_ensure_file(path("mkb.ini").c_str());
  EXPECT_EQ(read_file(path("mkb.ini")), kMkbDefaultText);

  write_file(path("mkb.ini"), "sens = 3\r\n");
  mkb_ini_ensure_file(path("mkb.ini").c_str());
  EXPECT_EQ(read_file(path("mkb.ini")), "sens = 3\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"mkb.ini"});
}

}  // namespace
