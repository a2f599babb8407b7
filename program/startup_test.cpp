#include "program/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/core/device_traps.h"
#include "runtime/core/game_paths.h"
#include "runtime/core/host_file.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/xbe_test_writer.h"

namespace {

std::string env_or(const char* name, const char* none = "<unset>") {
  const char* v = std::getenv(name);
  return v != nullptr ? v : none;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

[[maybe_unused]] std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void make_dir(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
}

// A folder of the running test's own in the temporary folder (named after the test and the
// process, so that another run of the program at the same time keeps its own), removed with all
// it holds when the test ends. The start-up forms Windows paths: on the host a name with
// backslashes is one file name, which stays inside the folder.
//
// A death test's child runs the case again in a process of its own: it takes its parent's folder,
// handed over in the environment under `handover`, and leaves it to the parent.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* stem, const char* handover = nullptr) : handover_(handover) {
    const char* parent = handover != nullptr ? std::getenv(handover) : nullptr;
    if (parent != nullptr && parent[0] != '\0') {
      path_ = parent;
      return;
    }
    owned_ = true;
    path_ = test_temp_path(stem).string();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    make_dir(path_);
    if (handover_ != nullptr) test_setenv(handover_, path_.c_str());
  }
  ~ScratchFolder() {
    if (!owned_) return;
    if (handover_ != nullptr) test_setenv(handover_, nullptr);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // A name in the folder.
  std::string operator/(const std::string& name) const {
#ifdef _WIN32
    return path_ + "\\" + name;
#else
    return path_ + "/" + name;
#endif
  }

 private:
  std::string path_;
  const char* handover_;
  bool owned_ = false;
};

const char* const kVariables[] = {
    "RECOMP_MKB",       "RECOMP_HIDE_FILES", "RECOMP_VIDEO_FLAGS",     "RECOMP_AC97_READY",
    "RECOMP_PB_EXEC",   "RECOMP_FB_WINDOW",  "RECOMP_USB",             "RECOMP_VBLANK_WALLCLOCK",
    "RECOMP_VBLANK",    "RECOMP_POKE",       "RECOMP_HEAP_RECLAIM",    "RECOMP_GPU",
    "RECOMP_GAME_DIR",  "RECOMP_WIN_PLACEHOLDER"};

class StartupEnvTest : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const char* name : kVariables) test_setenv(name, nullptr);
  }
};

int g_gpu_installs = 0;
std::string g_gpu_saw_pb_exec;
std::string g_gpu_saw_usb;
void count_gpu_install() {
  ++g_gpu_installs;
  g_gpu_saw_pb_exec = env_or("RECOMP_PB_EXEC");
  g_gpu_saw_usb = env_or("RECOMP_USB");
}

TEST_F(StartupEnvTest, DefaultsFromSettingsAndFixedValues) {
  SettingsKeys s;  // KeyboardMouse, SkipIntros and Widescreen on
  env_defaults_apply(s, nullptr);
  EXPECT_EQ(env_or("RECOMP_MKB"), "1");
  EXPECT_EQ(env_or("RECOMP_HIDE_FILES"), "vantor.xmv;KRTAlogo.xmv");
  EXPECT_EQ(env_or("RECOMP_VIDEO_FLAGS"), "1");
  EXPECT_EQ(env_or("RECOMP_AC97_READY"), "1");
  EXPECT_EQ(env_or("RECOMP_PB_EXEC"), "1");
  EXPECT_EQ(env_or("RECOMP_FB_WINDOW"), "<unset>");
  EXPECT_EQ(env_or("RECOMP_USB"), "1");
  EXPECT_EQ(env_or("RECOMP_VBLANK_WALLCLOCK"), "1");
  EXPECT_EQ(env_or("RECOMP_VBLANK"), "paced");
  EXPECT_EQ(env_or("RECOMP_POKE"), "0xFE85A018:0xCCCCCC");
  EXPECT_EQ(env_or("RECOMP_HEAP_RECLAIM"), "1");

  clear();
  s.keyboard_mouse = 0;
  s.skip_intros = 0;
  s.widescreen = 0;
  env_defaults_apply(s, nullptr);
  EXPECT_EQ(env_or("RECOMP_MKB"), "0");
  EXPECT_EQ(env_or("RECOMP_HIDE_FILES"), "<unset>");
  EXPECT_EQ(env_or("RECOMP_VIDEO_FLAGS"), "0");
}

TEST_F(StartupEnvTest, UserValuesSurviveOnlyWhereTheDefaultIsOnlyWhenUnset) {
  struct Case {
    const char* name;
    const char* user;
    const char* after;
  } cases[] = {
      {"RECOMP_MKB", "7", "7"},
      {"RECOMP_HIDE_FILES", "a.xmv", "a.xmv"},
      {"RECOMP_VIDEO_FLAGS", "3", "3"},
      {"RECOMP_VBLANK", "tick", "tick"},
      {"RECOMP_AC97_READY", "0", "1"},
      {"RECOMP_PB_EXEC", "0", "1"},
      {"RECOMP_USB", "0", "1"},
      {"RECOMP_VBLANK_WALLCLOCK", "0", "1"},
      {"RECOMP_POKE", "0x1:0x2", "0xFE85A018:0xCCCCCC"},
      {"RECOMP_HEAP_RECLAIM", "0", "1"},
  };
  for (const Case& k : cases) {
    clear();
    test_setenv(k.name, k.user);
    env_defaults_apply(SettingsKeys{}, nullptr);
    EXPECT_EQ(env_or(k.name), k.after) << k.name;
  }
}

TEST_F(StartupEnvTest, OnlyGpuZeroChoosesTheFramebufferWindow) {
  struct Case {
    const char* gpu;
    bool installs;
  } cases[] = {{nullptr, true}, {"0", false}, {"00", true}, {"false", true}, {"1", true}};
  for (const Case& k : cases) {
    clear();
    if (k.gpu != nullptr) test_setenv("RECOMP_GPU", k.gpu);
    g_gpu_installs = 0;
    env_defaults_apply(SettingsKeys{}, count_gpu_install);
    const std::string label = k.gpu != nullptr ? k.gpu : "unset";
    EXPECT_EQ(g_gpu_installs, k.installs ? 1 : 0) << label;
    EXPECT_EQ(env_or("RECOMP_FB_WINDOW"), k.installs ? "<unset>" : "1") << label;
  }
  // The back end registers itself between RECOMP_PB_EXEC and RECOMP_USB.
  clear();
  env_defaults_apply(SettingsKeys{}, count_gpu_install);
  EXPECT_EQ(g_gpu_saw_pb_exec, "1");
  EXPECT_EQ(g_gpu_saw_usb, "<unset>");
}

TEST_F(StartupEnvTest, WinePlaceholderOnlyUnderWineAndOnlyWhenUnset) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(wine_placeholder_apply(false));
  EXPECT_EQ(env_or("RECOMP_WIN_PLACEHOLDER"), "<unset>");
  EXPECT_TRUE(wine_placeholder_apply(true));
  EXPECT_EQ(env_or("RECOMP_WIN_PLACEHOLDER"), "1");
  test_setenv("RECOMP_WIN_PLACEHOLDER", "7");
  EXPECT_FALSE(wine_placeholder_apply(true));
  EXPECT_EQ(env_or("RECOMP_WIN_PLACEHOLDER"), "7");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Wine detected: reserving the guest window (RECOMP_WIN_PLACEHOLDER=1)\n");
}

// --- game folder ----------------------------------------------------------------------------------

class GameDirTest : public StartupEnvTest {
 protected:
  void SetUp() override {
    StartupEnvTest::SetUp();
    dir_ = scratch_ / "gamedir";
    make_dir(dir_);
    exe_dir_ = dir_ + "\\prog";  // what the program's folder would be on Windows
  }
  void touch(const std::string& path) { write_file(path, {1, 2, 3}); }
  ScratchFolder scratch_{"startup_test"};
  std::string dir_, exe_dir_;
};

TEST_F(GameDirTest, GameFilesBesideTheProgram) {
  char buf[kStartupPathCapacity];
  EXPECT_FALSE(game_dir_resolve(exe_dir_.c_str(), buf, sizeof buf));
  EXPECT_EQ(std::string(buf), exe_dir_ + "\\game_files");
#ifndef _WIN32
  touch(exe_dir_ + "\\game_files\\default.xbe");  // one file name on the host
#else
  make_dir(exe_dir_);
  make_dir(exe_dir_ + "\\game_files");
  touch(exe_dir_ + "\\game_files\\default.xbe");
#endif
  EXPECT_TRUE(game_dir_resolve(exe_dir_.c_str(), buf, sizeof buf));
  EXPECT_EQ(std::string(buf), exe_dir_ + "\\game_files");
  // An empty RECOMP_GAME_DIR counts as unset (on Windows the C runtime cannot hold an empty
  // value; there this is the same as unset anyway).
  test_setenv("RECOMP_GAME_DIR", "");
  EXPECT_TRUE(game_dir_resolve(exe_dir_.c_str(), buf, sizeof buf));
  EXPECT_EQ(std::string(buf), exe_dir_ + "\\game_files");
}

TEST_F(GameDirTest, EnvironmentFolderIsTakenUnchanged) {
  char buf[kStartupPathCapacity];
  const std::string other = dir_ + "\\elsewhere";
  test_setenv("RECOMP_GAME_DIR", other.c_str());
  EXPECT_FALSE(game_dir_resolve(exe_dir_.c_str(), buf, sizeof buf));
  EXPECT_EQ(std::string(buf), other);
#ifdef _WIN32
  make_dir(other);
#endif
  touch(other + "\\default.xbe");
  EXPECT_TRUE(game_dir_resolve(exe_dir_.c_str(), buf, sizeof buf));
  EXPECT_EQ(std::string(buf), other);
}

TEST_F(GameDirTest, FolderThatDoesNotFitAnswersFalse) {
  char buf[kStartupPathCapacity];
  const std::string longer(kStartupPathCapacity + 40, 'a');
  test_setenv("RECOMP_GAME_DIR", longer.c_str());
  EXPECT_FALSE(game_dir_resolve(exe_dir_.c_str(), buf, sizeof buf));
  EXPECT_STREQ(buf, "");
  // A folder that fits but whose default.xbe path would not.
  EXPECT_FALSE(game_dir_has_xbe(std::string(kStartupPathCapacity - 10, 'b').c_str()));
}

// A game folder of up to 247 characters holds a default.xbe the game opens (its path holds 259);
// beyond, the file is none of the game's, as the launcher tells it (runtime/core/game_paths.h).
// Each is made from starts of as many lengths as its names take (61 characters with the
// backslash), so that it is made to its length whatever the temporary folder's path is.
TEST_F(GameDirTest, AGameFolderOfMoreThan247CharactersHoldsNoGameFile) {
  for (const size_t length : {kGameFolderMaxUnits, kGameFolderMaxUnits + 1}) {
    for (size_t pad = 0; pad < 61; ++pad) {
      SCOPED_TRACE(std::to_string(length) + " characters, from a start longer by " +
                   std::to_string(pad));
      // Folders of their own on Windows; on the host the backslashes are one name of the folder.
      std::string folder = dir_ + "\\" + std::to_string(length) + std::string(pad, 'p');
      ASSERT_LT(folder.size(), length) << "the temporary folder's path leaves no room for it";
      // Names of up to 60 characters, each after a backslash; where one character is left, it
      // lengthens the last name (a backslash alone would end the path in an empty name).
      while (folder.size() < length) {
        const size_t left = length - folder.size();
        folder += left == 1 ? std::string("f")
                            : "\\" + std::string(std::min<size_t>(60, left - 1), 'f');
      }
      ASSERT_EQ(folder.size(), length);
#ifdef _WIN32
      std::filesystem::create_directories(std::filesystem::path(host_long_path(folder.c_str())));
#endif
      const std::string xbe = folder + "\\default.xbe";
      ASSERT_TRUE(host_file_write_whole(xbe.c_str(), "x", 1, "[TEST]"));
      EXPECT_EQ(game_dir_has_xbe(folder.c_str()), length <= kGameFolderMaxUnits);
    }
  }
}

TEST_F(GameDirTest, AFolderNamedDefaultXbeIsNoGame) {
  const std::string folder = dir_ + (std::string(1, '\\') + "d");
#ifdef _WIN32
  make_dir(folder);
#endif
  make_dir(folder + "\\default.xbe");
  EXPECT_FALSE(game_dir_has_xbe(folder.c_str()));
}

// The box when the game files were not found keeps the system's sentence, then names the folder
// looked in and what is there, then says what to do.
TEST(GameFilesMissing, NamesTheFolderAndWhatIsThere) {
  EXPECT_EQ(game_files_missing_text("C:\\Games\\Torvale\\game_files", false,
                                    GameDirFinding::kNoFolder),
            "The game files were not found.\n\nLooked in: C:\\Games\\Torvale\\game_files\n"
            "Found there: nothing: the folder does not exist.\n\nRun Setup again to install them "
            "from your copy of the game, or put the game's files in the game_files folder next to "
            "this program.");
  EXPECT_EQ(game_files_missing_text("D:\\mine", true, GameDirFinding::kXbeFolder),
            "The game files were not found.\n\nLooked in: D:\\mine (named by RECOMP_GAME_DIR)\n"
            "Found there: default.xbe is a folder, not a file.\n\nRun Setup again to install "
            "them from your copy of the game, or put the game's files in the game_files folder "
            "next to this program.");
  // A path too long for the game: neither Setup nor files put there help; what does is said.
  EXPECT_EQ(game_files_missing_text("C:\\Long\\game_files", false, GameDirFinding::kTooLong),
            "The game files were not found.\n\nLooked in: C:\\Long\\game_files\nFound there: "
            "nothing the game can use: the folder's path is too long, for the game opens its files "
            "only by paths of at most 259 characters, so the folder of the game programs and the "
            "launcher may have at most 236 characters (its game_files folder 247).\n\nThe folder "
            "of this program is too long for the game: move the port (the game programs and the "
            "launcher) to a folder with a shorter path, or name a game folder with a shorter path "
            "in RECOMP_GAME_DIR.");
  EXPECT_EQ(game_files_missing_text("D:\\Long", true, GameDirFinding::kTooLong),
            "The game files were not found.\n\nLooked in: D:\\Long (named by RECOMP_GAME_DIR)\n"
            "Found there: nothing the game can use: the folder's path is too long, for the game "
            "opens its files only by paths of at most 259 characters, so the folder of the game "
            "programs and the launcher may have at most 236 characters (its game_files folder "
            "247).\n\nName a game folder with a shorter path in RECOMP_GAME_DIR.");
  const struct {
    GameDirFinding finding;
    const char* found;
  } findings[] = {
      {GameDirFinding::kNotAFolder, "a file of that name, not a folder"},
      {GameDirFinding::kNoXbe, "the folder, without default.xbe"},
      {GameDirFinding::kXbeNotAFile, "default.xbe is a pipe or a device"},
      {GameDirFinding::kXbeBrokenLink, "default.xbe is a link to nothing"},
  };
  for (const auto& f : findings) {
    const std::string text = game_files_missing_text("F", false, f.finding);
    EXPECT_EQ(text.rfind(std::string("The game files were not found.\n\nLooked in: F\nFound "
                                      "there: ") + f.found + ".\n\nRun Setup again",
                         0),
              0u)
        << text;
  }
  // What lies where default.xbe should be is told in the launcher's words for it.
  for (XbePlace place : {XbePlace::kFolder, XbePlace::kNotAFile, XbePlace::kBrokenLink}) {
    const std::string text = game_files_missing_text("F", false, game_dir_finding_of(place));
    EXPECT_NE(text.find(std::string("\nFound there: ") + xbe_place_text(place) + ".\n"),
              std::string::npos)
        << text;
  }
  EXPECT_EQ(game_dir_finding_of(XbePlace::kNothing), GameDirFinding::kNoXbe);
}

// After an install stopped between its two renames the box says where the game files lie and
// that a start of the launcher puts them back (before: "not found", install them from your copy),
// first asking for what helps the launcher put them into their place, which it takes only when it
// is free: to move what lies there, to close what uses it (before: to move an empty folder another
// program held), or to unmount what is mounted there (before: to move it). The folder is named once
// (before: three times, which made the box taller than the screen at 144 DPI).
TEST(GameFilesMissing, GameFilesSetAsideSayWhereAndThatTheLauncherPutsThemBack) {
  EXPECT_EQ(game_files_aside_text("C:\\Torvale\\game_files", GameDirFinding::kNoFolder, "new",
                                  AsidePlace::kFree),
            "The game files lie aside: an install that was stopped left them in "
            "game_files.installing\\new, beside the folder looked in.\n\nLooked in: "
            "C:\\Torvale\\game_files\nFound there: nothing: the folder does not exist.\n\nStart "
            "the launcher (torvale_launcher): it puts them back.");
  const struct {
    AsidePlace place;
    const char* advice;
  } places[] = {
      // An empty folder or a link in their place, which the launcher removes itself: nothing to
      // move (before: "Move or remove what is at G").
      {AsidePlace::kFree, "Start the launcher (torvale_launcher): it puts them back."},
      {AsidePlace::kHeld,
       "Close what uses the folder looked in, then start the launcher (torvale_launcher): it puts "
       "them back."},
      {AsidePlace::kMounted,
       "Unmount what is mounted on the folder looked in, then start the launcher "
       "(torvale_launcher): it puts them back."},
      {AsidePlace::kInTheWay,
       "Move or remove what is in their place (the folder looked in), then start the launcher "
       "(torvale_launcher): it puts them back."},
  };
  for (const auto& p : places) {
    EXPECT_EQ(game_files_aside_text("D:\\G", GameDirFinding::kNoXbe, "old", p.place),
              std::string("The game files lie aside: an install that was stopped left them in "
                          "G.installing\\old, beside the folder looked in.\n\nLooked in: D:\\G\n"
                          "Found there: the folder, without default.xbe.\n\n") +
                  p.advice);
  }
  for (GameDirFinding finding :
       {GameDirFinding::kNotAFolder, GameDirFinding::kXbeFolder, GameDirFinding::kXbeNotAFile}) {
    const std::string text = game_files_aside_text("G", finding, "A", AsidePlace::kInTheWay);
    EXPECT_NE(text.find("\n\nMove or remove what is in their place"), std::string::npos) << text;
    EXPECT_EQ(text.find("Run Setup"), std::string::npos) << text;
  }
}

// Game files the game cannot run from, as the launcher judges them, told as its dialog tells them:
// part of a copy the launcher made (its line: "damaged or incomplete"), and a copy without its list
// alone aside, which the launcher never puts back (its line: "set aside; reinstall to replace";
// before: "not found ... Run Setup again"); beside a whole copy aside, what lies in its place.
TEST(GameFilesMissing, GameFilesTheGameCannotRunFromAreToldAsTheLauncherTellsThem) {
  EXPECT_EQ(game_files_part_text("C:\\T\\game_files", false),
            "The game files are damaged or incomplete, so the game cannot start: not every file of "
            "the copy the launcher installed is there as it was installed.\n\nLooked in: "
            "C:\\T\\game_files\nFound there: part of a copy of the game files, not all of its "
            "files.\n\nInstall the game files again with the launcher (torvale_launcher) from your "
            "copy of the game.");
  EXPECT_NE(
      game_files_part_text("D:\\G", true).find("Looked in: D:\\G (named by RECOMP_GAME_DIR)\n"),
      std::string::npos);
  EXPECT_EQ(game_files_unlisted_aside_text("C:\\T\\game_files", GameDirFinding::kNoFolder),
            "The game files lie aside: an install that was stopped left them in "
            "game_files.installing\\new, beside the folder looked in, without the list of their "
            "files, so the launcher cannot tell that they are whole and does not put them back."
            "\n\nLooked in: C:\\T\\game_files\nFound there: nothing: the folder does not exist."
            "\n\nInstall the game files again with the launcher (torvale_launcher) from your copy "
            "of the game: the install replaces them.");
  const std::pair<GameDirFinding, const char*> found[] = {
      {GameDirFinding::kPartOfACopy, "part of a copy of the game files, not all of its files"},
      {GameDirFinding::kUnlistedCopy, "game files without the list of a copy's files"},
      {GameDirFinding::kOtherFiles, "a folder that holds other files"},
  };
  for (const auto& [finding, words] : found) {
    EXPECT_NE(game_files_aside_text("G", finding, "new", AsidePlace::kInTheWay)
                  .find(std::string("\nFound there: ") + words + ".\n\nMove or remove"),
              std::string::npos)
        << words;
  }
}

// --- what default.xbe is -----------------------------------------------------------------------

// The file is judged as the launcher judges the copy it installs: the certificate decides the
// release of a whole file; a file that is not whole is damaged, whatever its certificate says.
TEST(XbeJudgePath, TheJudgementOfTheFile) {
  const ScratchFolder scratch("startup_test");
  const std::string path = scratch / "release.xbe";
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    XbeVerdict want;
  };
  const TestXbe us = test_xbe_small();
  TestXbe eu = us;
  eu.cert_version = 2;
  TestXbe other_version = us;
  other_version.cert_version = 3;
  TestXbe other_title = us;
  other_title.title_id = 0x515801A2;
  other_title.cert_version = 2;
  std::vector<uint8_t> bad_magic = test_xbe_write(eu);
  bad_magic[3] = 'X';
  std::vector<uint8_t> cert_at_base = test_xbe_write(eu);
  test_xbe_put32(cert_at_base, kXbeOffCertificate, 0x10000);  // == base
  std::vector<uint8_t> cert_below_base = test_xbe_write(eu);
  test_xbe_put32(cert_below_base, kXbeOffCertificate, 0x0FFFF);
  std::vector<uint8_t> cert_far = test_xbe_write(eu);
  test_xbe_put32(cert_far, kXbeOffCertificate, 0xFFFFFF00);  // beyond any file
  std::vector<uint8_t> short_header = test_xbe_write(eu);
  short_header.resize(383);
  std::vector<uint8_t> short_cert = test_xbe_write(eu);
  short_cert.resize(kTestXbeCertOffset + 175);
  const Case cases[] = {
      {"us", test_xbe_write(us), XbeVerdict::kUs},
      {"european", test_xbe_write(eu), XbeVerdict::kEuropean},
      {"version 3", test_xbe_write(other_version), XbeVerdict::kAnotherVersion},
      {"other title", test_xbe_write(other_title), XbeVerdict::kAnotherGame},
      {"magic", bad_magic, XbeVerdict::kDamaged},
      {"certificate at base", cert_at_base, XbeVerdict::kDamaged},
      {"certificate below base", cert_below_base, XbeVerdict::kDamaged},
      {"certificate beyond the file", cert_far, XbeVerdict::kDamaged},
      {"short header", short_header, XbeVerdict::kDamaged},
      {"short certificate", short_cert, XbeVerdict::kDamaged},
      {"empty", {}, XbeVerdict::kDamaged},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    write_file(path, k.image);
    XbeJudgement j;
    ASSERT_TRUE(xbe_judge_path(path.c_str(), &j));
    EXPECT_EQ(j.verdict, k.want);
    // The same judgement as over the bytes themselves.
    const XbeJudgement in_memory = xbe_judge_image(k.image.data(), k.image.size());
    EXPECT_EQ(j.damage, in_memory.damage);
    EXPECT_EQ(j.reason, in_memory.reason);
    EXPECT_EQ(j.file_size, k.image.size());
  }
  std::remove(path.c_str());
  XbeJudgement j;
  EXPECT_FALSE(xbe_judge_path(path.c_str(), &j)) << "missing";
}

// What the program says of a default.xbe it does not start: the line names the file and says
// what it is and why, the box tells the player what to do.
TEST(XbeJudgePath, TheRefusalSaysWhatTheFileIs) {
  TestXbe other_game = test_xbe_small();
  other_game.title_id = 0x4D530004;
  TestXbe other_version = test_xbe_small();
  other_version.cert_version = 7;
  std::vector<uint8_t> cut = test_xbe_write(test_xbe_small());
  cut.resize(100);
  const struct {
    std::vector<uint8_t> file;
    const char* line;
    const char* box;
  } cases[] = {
      {cut,
       "[BOOT] G\\default.xbe is damaged or incomplete: it ends after 100 bytes, inside its "
       "384-byte header\n",
       kBoxXbeDamaged},
      {test_xbe_write(other_game),
       "[BOOT] G\\default.xbe belongs to another game: its title ID is 0x4D530004, not the "
       "game's 0x515801A1\n",
       kBoxXbeAnotherGame},
      {test_xbe_write(other_version),
       "[BOOT] G\\default.xbe is of another version of the game: its certificate version is 7, "
       "where the US release has 1 and the European release 2\n",
       kBoxXbeAnotherVersion},
  };
  for (const auto& c : cases) {
    const XbeJudgement j = xbe_judge_image(c.file.data(), c.file.size());
    EXPECT_EQ(xbe_refusal_line("G\\default.xbe", j), c.line);
    EXPECT_STREQ(xbe_refusal_box(j), c.box);
  }
}

TEST(ReleaseCheck, EuropeanProgramBesideTheProgram) {
  char out[kStartupPathCapacity];
  ASSERT_TRUE(european_program_path("C:\\Games\\Torvale\\torvale_qev_recomp.exe", out, sizeof out));
  EXPECT_STREQ(out, "C:\\Games\\Torvale\\torvale_qev_recomp_eu.exe");
  ASSERT_TRUE(european_program_path("torvale_qev_recomp.exe", out, sizeof out));
  EXPECT_STREQ(out, "torvale_qev_recomp_eu.exe");
  ASSERT_TRUE(european_program_path("C:\\", out, sizeof out));
  EXPECT_STREQ(out, "C:\\torvale_qev_recomp_eu.exe");
  // Exactly fitting, and one character too long.
  const std::string folder(kStartupPathCapacity - 1 - 25 - 1, 'f');  // 25 = the name's length
  ASSERT_TRUE(european_program_path((folder + "\\x.exe").c_str(), out, sizeof out));
  EXPECT_EQ(std::strlen(out), kStartupPathCapacity - 1);
  EXPECT_FALSE(european_program_path((folder + "f\\x.exe").c_str(), out, sizeof out));
}

// --- reading the image -----------------------------------------------------------------------------

TEST(XbeReadAll, WholeFileOrNothing) {
  const ScratchFolder scratch("startup_test");
  const std::string path = scratch / "read.xbe";
  std::vector<uint8_t> bytes(70000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  write_file(path, bytes);
  uint8_t* image = nullptr;
  size_t size = 0;
  ASSERT_TRUE(xbe_read_all(path.c_str(), &image, &size));
  ASSERT_EQ(size, bytes.size());
  EXPECT_EQ(std::memcmp(image, bytes.data(), size), 0);
  std::free(image);

  write_file(path, {});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(xbe_read_all(path.c_str(), &image, &size));
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // opened: no line

  std::remove(path.c_str());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(xbe_read_all(path.c_str(), &image, &size));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open XBE: " + path + "\n");
}

// --- log redirection --------------------------------------------------------------------------------

// The box after a stop tells the player what is wrong and what to do, with the file it names as
// the player finds it (one on the game's drive as the file in the game folder); the names and
// addresses of the title's code are for standard error and the log, not for the player.
TEST(TitleStopBox, SaysWhatIsWrongAndWhatToDoWithTheFileInTheGameFolder) {
  EXPECT_EQ(title_stop_box_text("d:\\MEDIA\\A.IDX", "C:\\Games\\game_files"),
            "The game had to stop: one of its files is damaged or belongs to another version of "
            "the game.\n\nThe file: C:\\Games\\game_files\\MEDIA\\A.IDX\n\nInstall the game "
            "files again with the launcher (torvale_launcher) from your copy of the game.");
  EXPECT_NE(title_stop_box_text("D:\\B.IDX", "G").find("file: G\\B.IDX\n"), std::string::npos);
  // Another drive's file, or a name without a drive, is given as the title names it.
  EXPECT_NE(title_stop_box_text("t:\\save.bin", "G").find("file: t:\\save.bin\n"),
            std::string::npos);
  EXPECT_NE(title_stop_box_text("d", "G").find("file: d\n"), std::string::npos);
  EXPECT_EQ(title_stop_box_text(nullptr, "G"),
            "The game had to stop because of an error it cannot go on from.\n\nInstall the game "
            "files again with the launcher (torvale_launcher) from your copy of the game. If it "
            "happens again after that, please report it.");
}

TEST(LogRedirect, Plan) {
  struct Case {
    bool usable, log_on, kernel_set;
    bool redirect, set_kernel;
    const char* kernel_log;
    const char* stream;
  } cases[] = {
      {true, true, false, false, false, "", ""},
      {true, false, false, false, false, "", ""},
      {false, true, false, true, true, "X:\\p\\xbox_kernel.log", "X:\\p\\torvale.log"},
      {false, false, false, true, true, "NUL", "NUL"},
      {false, true, true, true, false, "", "X:\\p\\torvale.log"},
      {false, false, true, true, false, "", "NUL"},
  };
  for (const Case& k : cases) {
    const LogRedirectPlan p = log_redirect_plan(k.usable, k.log_on, k.kernel_set, "X:\\p");
    SCOPED_TRACE(testing::Message() << k.usable << k.log_on << k.kernel_set);
    EXPECT_EQ(p.redirect, k.redirect);
    EXPECT_EQ(p.set_kernel_log, k.set_kernel);
    EXPECT_EQ(p.kernel_log, k.kernel_log);
    EXPECT_EQ(p.stream_path, k.stream);
  }
}

#ifndef _WIN32
// Both streams redirected to one log file keep every line of the other (the program's black-box
// test checks the same on Windows).
TEST(LogRedirectDeathTest, StreamsShareTheFileWithoutOverwriting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ScratchFolder scratch("startup_test", "STARTUP_TEST_LOG_FOLDER");
  const std::string log = scratch / "torvale.log";
  write_file(log, std::vector<uint8_t>(4096, 'x'));  // an old log is emptied first
  EXPECT_EXIT(
      {
        LogRedirectPlan plan;
        plan.redirect = true;
        plan.log_on = true;
        plan.stream_path = log;
        log_redirect_apply(plan);
        for (int i = 0; i < 50; ++i) {
          std::fprintf(stdout, "out %02d\n", i);
          std::fprintf(stderr, "err %02d\n", i);
          if (i % 7 == 0) std::fflush(stderr);
        }
        std::fflush(stderr);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
  const std::string text = read_file(log);
  for (int i = 0; i < 50; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "out %02d\n", i);
    EXPECT_NE(text.find(line), std::string::npos) << line;
    std::snprintf(line, sizeof line, "err %02d\n", i);
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.size(), 100u * 7u);
}
#endif

}  // namespace

// Step 16: the APU's record reaches the trap dispatcher, which handles APU faults only while it
// is set; a failed creation leaves it null.
namespace {
int g_apu_record;
uint8_t* g_apu_ram;
void* fake_apu_init(uint8_t* ram) {
  g_apu_ram = ram;
  return &g_apu_record;
}
void* failing_apu_init(uint8_t*) { return nullptr; }
}  // namespace

TEST(StartupApu, RecordGoesToTheTrapDispatcher) {
  test_setenv("RECOMP_AC97_READY", "1");
  uint8_t ram[16];
  startup_hooks().apu_init = fake_apu_init;
  testing::internal::CaptureStderr();
  EXPECT_EQ(startup_apu(ram), &g_apu_record);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[BOOT] emulated APU up\n");
  EXPECT_EQ(g_apu_ram, ram);
  EXPECT_EQ(device_trap_hooks().apu_state, &g_apu_record);

  startup_hooks().apu_init = failing_apu_init;
  testing::internal::CaptureStderr();
  EXPECT_EQ(startup_apu(ram), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[BOOT] emulated APU FAILED to initialise\n");
  EXPECT_EQ(device_trap_hooks().apu_state, nullptr);

  startup_hooks().apu_init = nullptr;
  test_setenv("RECOMP_AC97_READY", nullptr);
}
