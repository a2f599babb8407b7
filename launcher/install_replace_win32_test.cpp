// A reinstall never loses the installed copy: the new copy is made beside it and takes its place
// only once whole and judged. Every way an install can stop (a failure, Cancel, a kill, a running
// game, a second install, a full or read-only volume) leaves the installed copy as it was, and the
// words of a failure name the side that failed and the system's reason.
#include <windows.h>

#include <optional>

#include "launcher/game_folder.h"
#include "launcher/gui_test_util.h"
#include "launcher/install_removal_win32.h"
#include "launcher/install_worker_test_fixture_win32.h"
#include "program/game_claim.h"
#include "runtime/core/testing/host_volume.h"
#include "runtime/core/testing/test_unix_win32.h"
#include "runtime/core/xbe_whole.h"

namespace {

// The system's words for an error, as the message of a failed install gives them.
std::wstring reason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = n != 0 ? std::wstring(text, n) : std::wstring();
  LocalFree(text);
  while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' || words.back() == L' ')) {
    words.pop_back();
  }
  return words;
}

bool ends_with(const std::wstring& s, const std::wstring& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The long form of a path, for the files of the cases whose paths pass 260 characters.
std::wstring long_form(const fs::path& p) { return L"\\\\?\\" + p.wstring(); }

bool write_long(const fs::path& p, const std::string& bytes) {
  return gui_test::write_file(long_form(p), bytes);
}
std::string read_long(const fs::path& p) { return gui_test::read_file(long_form(p)); }

// Makes every folder of a path (its last component too), in the long form.
void make_dirs_long(const fs::path& p) {
  const std::wstring w = long_form(p);
  for (size_t at = w.find(L'\\', 7); at != std::wstring::npos; at = w.find(L'\\', at + 1)) {
    CreateDirectoryW(w.substr(0, at).c_str(), nullptr);
  }
  CreateDirectoryW(w.c_str(), nullptr);
}

// A source of the same release as game_tree(1), but with other files and other bytes.
TestDiscNode new_tree() {
  return TestDiscNode::folder("", {
      TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, 1, 7000)),
      TestDiscNode::folder("media", {TestDiscNode::file("intro.xmv", 3 * 4096 + 5, 12)}),
      TestDiscNode::file("readme.txt", 33, 15),
      TestDiscNode::file("z_last.bin", 2 * (4u << 20) + 1, 16),
  });
}

// The cases that mount: the host's own tool makes the mounts under Wine, with the rights of root
// (as CI runs).
#define SKIP_WITHOUT_HOST_MOUNTS()                                                             \
  do {                                                                                         \
    if (!test_under_wine()) GTEST_SKIP() << "the host's mounts are made by the host's own tool"; \
    if (!test_host_root()) GTEST_SKIP() << "a bind mount needs the rights of root";             \
  } while (0)

class InstallReplaceTest : public InstallWorkerTest {
 protected:
  // The installed copy every case starts over: a whole US install, with a file the new source
  // does not have (STARTUP.IDX, say).
  void install_old() {
    write_tree(game_tree(1), game_);
    std::ofstream(game_ / "STARTUP.IDX", std::ios::binary) << "old index";
    before_ = snapshot();
  }
  // The job ended with the status and message, and left the installed copy exactly as it was,
  // with nothing of the new copy beside it.
  void expect_kept(const InstallJob& j, int status, const std::wstring& message) {
    EXPECT_EQ(j.status, status);
    EXPECT_EQ(std::wstring(j.message), message) << wide_to_narrow(j.message);
    EXPECT_TRUE(snapshot() == before_) << "the installed copy changed";
    EXPECT_FALSE(fs::exists(stage())) << "the new copy's folder stayed";
  }
  std::wstring game_text() const { return game_.wstring(); }
  // Small copies, for the cases about which of them stays: an earlier one and a new one.
  static TestDiscNode small_old_copy() {
    return TestDiscNode::folder(
        "", {TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, 1)),
             TestDiscNode::folder("media", {TestDiscNode::file("old.bin", 3000, 21)})});
  }
  static TestDiscNode small_new_copy() {
    return TestDiscNode::folder("",
                                {TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, 1, 7000)),
                                 TestDiscNode::file("new.bin", 5000, 22)});
  }

  std::map<std::string, std::string> before_;
};

// What a case does at a step of the install (g_install_step), for as long as it lives.
class AtInstallStep {
 public:
  explicit AtInstallStep(std::function<void(InstallStep, const std::wstring&)> act) {
    act_ = std::move(act);
    g_install_step = [](InstallStep step, const std::wstring& path) { act_(step, path); };
  }
  ~AtInstallStep() {
    g_install_step = nullptr;
    act_ = nullptr;
  }
  AtInstallStep(const AtInstallStep&) = delete;
  AtInstallStep& operator=(const AtInstallStep&) = delete;

 private:
  static inline std::function<void(InstallStep, const std::wstring&)> act_;
};

// The removal by the system's own calls (which Windows takes, and Wine without the host's remover)
// for as long as it lives, else the host's remover (under Wine).
class RemovalBy {
 public:
  explicit RemovalBy(bool by_windows) { installer::g_removal_by_windows = by_windows; }
  ~RemovalBy() { installer::g_removal_by_windows = false; }
  RemovalBy(const RemovalBy&) = delete;
  RemovalBy& operator=(const RemovalBy&) = delete;
};
constexpr const char* removal_by(bool by_windows) {
  return by_windows ? "by the system's own calls" : "by the host's remover";
}
// Runs `body` once for each way of removal, the case's folder emptied before each.
void each_removal(const fs::path& root, const std::function<void()>& body) {
  for (const bool by_windows : {false, true}) {
    SCOPED_TRACE(removal_by(by_windows));
    const RemovalBy by(by_windows);
    folder_clear(root.wstring().c_str());
    body();
  }
}

// After a success the game folder holds exactly the source's files: none of the earlier copy's
// stays beside them (before: STARTUP.IDX and the player's own file stayed, a copy that was
// neither).
TEST_F(InstallReplaceTest, AfterASuccessTheGameFolderHoldsExactlyTheSourcesFiles) {
  install_old();
  std::ofstream(game_ / "mine.cfg") << "mine";
  const TestDiscNode tree = new_tree();
  for (const std::wstring& src : {image(tree), folder(tree)}) {
    SCOPED_TRACE(wide_to_narrow(src));
    auto j = run(src, 0, kReleaseUs);
    EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
    expect_installed(tree);
    EXPECT_FALSE(fs::exists(stage()));
  }
}

// A source that fails while it is read: a disc image cut short inside its last file, a file that
// another program holds without sharing. The message names the reading side and the reason.
TEST_F(InstallReplaceTest, AReinstallThatFailsWhileReadingKeepsTheInstalledCopyExactly) {
  install_old();
  const TestDiscNode tree = new_tree();
  const std::wstring cut = image(tree, 0, "cut.iso");
  fs::resize_file(cut, fs::file_size(cut) - 2 * 2048 - 4096);
  auto j = run(cut, 0, kReleaseUs);
  expect_kept(*j, kInstallFailed,
              L"z_last.bin could not be read from your copy of the game. The disc image ends "
              L"before this file's data: the image is incomplete.");

  const std::wstring src = folder(tree);
  const HANDLE held = CreateFileW((fs::path(src) / "readme.txt").c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  j = run(src, 0, kReleaseUs);
  CloseHandle(held);
  expect_kept(*j, kInstallFailed,
              L"readme.txt could not be read from your copy of the game. " +
                  reason(ERROR_SHARING_VIOLATION));
}

// A running game program holds its game folder (as the game program does for its whole run): the
// install is refused before anything is made, and once the game has ended it goes through.
// Another program that holds the folder the same way is told as such, not as the game (its
// named object tells the game program's hold; a game claim stays in this process, so the other
// program's hold comes first).
TEST_F(InstallReplaceTest, AnInstallIntoTheFolderOfARunningGameIsRefused) {
  install_old();
  const std::wstring img = image(new_tree());
  const HANDLE other = CreateFileW(game_.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(game_folder_held(game_.wstring().c_str()), GameFolderHold::kOtherProgram);
  auto j = run(img, 0, kReleaseUs);
  CloseHandle(other);
  EXPECT_EQ(j->copied, 0u);
  expect_kept(*j, kInstallFailed,
              L"Another program has the game folder " + game_text() +
                  L" open, so the installed game files cannot be replaced. Close that program, "
                  L"then install the game files again.");

  void* claim = game_folder_claim(game_.string().c_str());
  ASSERT_NE(claim, nullptr);
  EXPECT_EQ(game_folder_held(game_.wstring().c_str()), GameFolderHold::kGame);
  j = run(img, 0, kReleaseUs);
  CloseHandle(static_cast<HANDLE>(claim));
  EXPECT_EQ(j->copied, 0u);  // refused before anything was copied
  expect_kept(*j, kInstallFailed,
              L"The game is running from " + game_text() +
                  L". Close the game, then install the game files again.");
  EXPECT_EQ(game_folder_held(game_.wstring().c_str()), GameFolderHold::kFree);
  EXPECT_EQ(run(img, 0, kReleaseUs)->status, kInstallInstalled);
  expect_installed(new_tree());
}

// What a launcher that was stopped (killed, a power cut) left is put right at the next start: a
// change of copies stopped between its two renames is finished with the whole new copy, or undone;
// a half-made new copy goes. Nothing of a folder without the installer's lock file is touched, and
// nothing while another launcher's install holds it.
TEST_F(InstallReplaceTest, WhatAStoppedInstallLeftIsPutRightAtTheNextStart) {
  const TestDiscNode old_tree = small_old_copy();
  const TestDiscNode whole = small_new_copy();
  struct Case {
    const char* what;
    bool game;       // the game folder holds the old copy (else it is missing)
    bool empty_game; // the game folder is there but empty
    bool lock;       // the stage holds the lock file
    bool held;       // another launcher holds the lock file
    bool copying, fresh, old;  // what the stage holds
    const char* player_file;   // a file of the player's in the stage
    enum { kOld, kNew, kNone } after;
    bool stage_stays;
  };
  const Case cases[] = {
      {"killed while copying", true, false, true, false, true, false, false, nullptr, Case::kOld,
       false},
      {"killed between the renames", false, false, true, false, false, true, true, nullptr,
       Case::kNew, false},
      {"killed between the renames, the game folder made again", false, true, true, false, false,
       true, true, nullptr, Case::kNew, false},
      {"only the old copy aside", false, false, true, false, false, false, true, nullptr,
       Case::kOld, false},
      {"killed while the old copy was removed", true, false, true, false, false, false, true,
       nullptr, Case::kNew, false},
      {"another launcher installs", true, false, true, true, true, false, false, nullptr,
       Case::kOld, true},
      {"empty, without the lock file", true, false, false, false, false, false, false, nullptr,
       Case::kOld, false},
      // Last: the install below meets it.
      {"not the installer's", true, false, false, false, true, false, false, "notes.txt",
       Case::kOld, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(game_);
    fs::remove_all(stage());
    fs::create_directories(stage());
    // In the "removing" case the new copy is already in place.
    const bool new_in_place = std::string(c.what).find("removed") != std::string::npos;
    if (c.game) write_copy(new_in_place ? whole : old_tree, game_);
    if (c.empty_game) fs::create_directories(game_);
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (c.lock) {
      std::ofstream(stage() / "torvale_install.lock").put('l');
      if (c.held) {
        lock = CreateFileW((stage() / "torvale_install.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                           0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
      }
    }
    if (c.copying) {
      fs::create_directories(stage() / "copying" / "media");
      std::ofstream(stage() / "copying" / "media" / "half.bin") << "half";
    }
    if (c.fresh) write_copy(whole, stage() / "new");
    if (c.old) write_copy(old_tree, stage() / "old");
    if (c.player_file != nullptr) std::ofstream(stage() / c.player_file) << "the player's";

    install_leftovers_clean(game_.wstring().c_str());
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    if (c.after == Case::kOld) expect_installed(old_tree);
    if (c.after == Case::kNew) expect_installed(whole);
    EXPECT_EQ(fs::exists(stage()), c.stage_stays);
    if (c.player_file != nullptr) {
      EXPECT_TRUE(fs::exists(stage() / c.player_file));
    }
  }
  // An install over the folder that is not the installer's says so and keeps the installed copy.
  before_ = snapshot();
  auto j = run(image(whole), 0, kReleaseUs);
  EXPECT_EQ(j->status, kInstallFailed);
  EXPECT_EQ(std::wstring(j->message),
            stage().wstring() + L" is in the way: the installer makes the new copy of the game files "
                                L"there. Move or rename it, then install again.");
  EXPECT_TRUE(snapshot() == before_);
  EXPECT_TRUE(fs::exists(stage() / "notes.txt"));
}

// After a kill between the change's two renames the game folder is missing and both copies lie
// aside. When something else is in the game folder's place at the next start (a folder with a file
// in it, even a whole default.xbe alone; a file; something another program holds unshared), or
// the rename into the free place is refused, no copy is put back and none is removed: the line of
// the settings dialog (install_aside_found) and an install say what lies where and what to do,
// and once that is done a start puts the new copy in place (before: both copies were removed, and
// no default.xbe was left anywhere).
TEST_F(InstallReplaceTest, ACopySetAsideStaysUntilTheGameFolderCanTakeIt) {
  const TestDiscNode old_tree = small_old_copy();
  const TestDiscNode whole = small_new_copy();
  const fs::path aside = root_ / "aside";  // the folder of the new copy, made before it is placed
  const auto aside_make = [&](const fs::path& at) {
    fs::create_directories(at);
    std::ofstream(at / "torvale_install.lock").put('l');
    write_copy(whole, at / "new");
    write_copy(old_tree, at / "old");
  };
  const auto lies_aside = [&](const std::wstring& why) {
    return L"The game files lie aside in " + (stage() / "new").wstring() +
           L", where an install that was stopped left them, and " + why +
           L", then start the launcher again: it puts them back.";
  };
  const auto in_the_way = [&](const std::wstring& what) {
    return lies_aside(L"cannot be put back: in their place, " + game_text() + L" is " + what +
                      L" Move or remove it");
  };
  const auto copies_kept = [&] {
    EXPECT_EQ(files_on_disk(stage() / "new"), files_on_disk(aside / "whole"));
    EXPECT_EQ(files_on_disk(stage() / "old"), files_on_disk(aside / "earlier"));
  };
  write_copy(whole, aside / "whole");
  write_copy(old_tree, aside / "earlier");
  const std::wstring img = image(new_tree());

  struct Case {
    const char* what;
    std::function<void()> make;  // what lies in the game folder's place
    std::function<void()> undo;  // the player's answer to the words
    GameFilesAside line;
    std::wstring message;
  };
  HANDLE held = INVALID_HANDLE_VALUE;
  const Case cases[] = {
      {"a folder with a file in it",
       [&] {
         fs::create_directories(game_);
         std::ofstream(game_ / "readme.txt") << "the player's";
       },
       [&] { fs::remove_all(game_); }, GameFilesAside::kInTheWay,
       in_the_way(L"a folder that holds other files.")},
      // Before: a game folder whose default.xbe was the game's counted as installed, and the
      // copies aside were removed.
      {"part of a copy the installer made, its default.xbe alone",
       [&] {
         write_copy(small_old_copy(), game_);
         fs::remove_all(game_ / "media");
       },
       [&] { fs::remove_all(game_); }, GameFilesAside::kInTheWay,
       in_the_way(L"a folder that holds part of a copy of the game files, not all of its files.")},
      {"a file", [&] { std::ofstream(game_) << "not a folder"; }, [&] { fs::remove(game_); },
       GameFilesAside::kInTheWay, in_the_way(L"a file.")},
      {"a folder another program holds without sharing its removal",
       [&] {
         fs::create_directories(game_);
         held = CreateFileW(game_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
         ASSERT_NE(held, INVALID_HANDLE_VALUE);
       },
       [&] {
         CloseHandle(held);
         fs::remove_all(game_);
       },
       // Before: "set aside; move game_files away", which cannot be done while it is held.
       GameFilesAside::kNotPutBack,
       lies_aside(L"could not be put back in " + game_text() +
                  L", which another program has open. " + reason(ERROR_SHARING_VIOLATION) +
                  L" Close any program that uses that folder")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(game_);
    fs::remove_all(stage());
    aside_make(stage());
    c.make();
    const std::map<std::string, std::string> there = snapshot();
    install_leftovers_clean(game_text().c_str());
    copies_kept();
    EXPECT_TRUE(snapshot() == there) << "what lies in the game folder's place changed";
    EXPECT_EQ(install_aside_found(game_text().c_str()), c.line);
    auto j = run(img, 0, kReleaseNone);
    EXPECT_EQ(j->status, kInstallFailed);
    EXPECT_EQ(std::wstring(j->message), c.message) << wide_to_narrow(j->message);
    EXPECT_EQ(j->copied, 0u);
    copies_kept();
    EXPECT_TRUE(snapshot() == there);
    c.undo();
    install_leftovers_clean(game_text().c_str());
    expect_installed(whole);
    EXPECT_FALSE(fs::exists(stage()));
    EXPECT_EQ(install_aside_found(game_text().c_str()), GameFilesAside::kNone);
  }

  // The game folder's place is free, and the rename into it is refused (on Windows a program that
  // holds a file of the copy; here the copy lies on another file system than the game folder,
  // which no rename crosses).
  if (!test_under_wine()) return;
  if (!test_host_root()) GTEST_SKIP() << "the refused rename's bind mount needs the rights of root";
  fs::remove_all(game_);
  fs::remove_all(stage());
  aside_make(aside / "mounted");
  {
    const BindMount mounted(aside / "mounted", stage(), root_);
    ASSERT_TRUE(mounted.made()) << "a bind mount needs the rights of root";
    ASSERT_FALSE(MoveFileExW((stage() / "new").c_str(), game_.c_str(), 0));
    const DWORD refused = GetLastError();
    install_leftovers_clean(game_text().c_str());
    copies_kept();
    EXPECT_FALSE(fs::exists(game_));
    EXPECT_EQ(install_aside_found(game_text().c_str()), GameFilesAside::kNotPutBack);
    auto j = run(img, 0, kReleaseNone);
    EXPECT_EQ(j->status, kInstallFailed);
    EXPECT_EQ(std::wstring(j->message),
              lies_aside(L"could not be put back in " + game_text() + L". " + reason(refused) +
                         L" Close any program that uses them"))
        << wide_to_narrow(j->message);
    copies_kept();
    EXPECT_FALSE(fs::exists(game_));
  }
  fs::remove_all(stage());
  fs::rename(aside / "mounted", stage());
  install_leftovers_clean(game_text().c_str());
  expect_installed(whole);
  EXPECT_FALSE(fs::exists(stage()));
}

// One copy aside (a kill before the change, or while the earlier copy was removed after it) beside
// a game folder that holds the game: a start of the launcher counts the game folder as the
// installed copy and removes the one aside. Until it has (on Windows a program that holds a file
// of the copy stops both its removal and its move out of the way), the line of the settings dialog
// tells no game files set aside (before: it said to move game_files away, a whole installed copy
// that the game plays from). Beside a game folder that does not hold the game it does.
TEST_F(InstallReplaceTest, OneCopyAsideBesideTheInstalledGameIsNoGameFilesSetAside) {
  const TestDiscNode installed = small_old_copy();
  for (const char* copy : {"new", "old"}) {
    SCOPED_TRACE(copy);
    fs::remove_all(game_);
    fs::remove_all(stage());
    write_copy(installed, game_);
    fs::create_directories(stage());
    std::ofstream(stage() / "torvale_install.lock").put('l');
    write_copy(small_new_copy(), stage() / copy);
    EXPECT_EQ(install_aside_found(game_text().c_str()), GameFilesAside::kNone);
    install_leftovers_clean(game_text().c_str());
    EXPECT_FALSE(fs::exists(stage()));
    expect_installed(installed);

    fs::remove(game_ / "default.xbe");
    fs::create_directories(stage());
    std::ofstream(stage() / "torvale_install.lock").put('l');
    write_copy(small_new_copy(), stage() / copy);
    EXPECT_EQ(install_aside_found(game_text().c_str()), GameFilesAside::kInTheWay);
  }
}

// A copy of three files, as the installer makes it, for the cases of a part of one (of the US
// release, or of the European one for certificate version 2).
TestDiscNode three_file_copy(uint32_t version = 1) {
  return TestDiscNode::folder(
      "", {TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, version, 7000)),
           TestDiscNode::file("a.bin", 5000, 31),
           TestDiscNode::folder("media", {TestDiscNode::file("b.bin", 3000, 32)})});
}

// The lines of the list of the copy at `at`, each without its line end.
std::vector<std::string> list_lines(const fs::path& at) {
  std::ifstream in(at / kCopyListName, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
// Writes the list of the copy at `at` anew, of `lines`, each ending in `end`.
void list_write(const fs::path& at, const std::vector<std::string>& lines,
                const std::string& end = "\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  std::ofstream(at / kCopyListName, std::ios::binary | std::ios::trunc) << text;
}
// The list of the copy at `at` with the line of the file `name` in place of the line of the file
// `instead`, which goes (so that the list names `name` twice, its count still that of the files).
void list_name_twice(const fs::path& at, const std::string& name, const std::string& instead,
                     const std::string& spelled) {
  std::vector<std::string> lines = list_lines(at);
  std::string twice;
  for (const std::string& line : lines) {
    if (line.size() > name.size() &&
        line.compare(line.size() - name.size(), name.size(), name) == 0)
      twice = line.substr(0, line.size() - name.size()) + spelled;
  }
  for (std::string& line : lines) {
    if (line.size() > instead.size() &&
        line.compare(line.size() - instead.size(), instead.size(), instead) == 0) {
      line = twice;
    }
  }
  list_write(at, lines);
  fs::remove(at / instead);
}

// The ways a copy the installer made can be part of one (a removal stopped half way, a damaged
// disk, a player's hand): the list of its files stays, and tells.
struct PartOfACopy {
  const char* what;
  std::function<void(const fs::path&)> cut;
};
const PartOfACopy kPartsOfACopy[] = {
    // Each file counts once, in any letter case of its name: a list that names one twice in place
    // of a file that is gone tells no whole copy, though its count is that of its lines (before:
    // the copy counted as whole).
    {"a list that names a file twice, in place of one that is gone",
     [](const fs::path& at) { list_name_twice(at, " a.bin", "media\\b.bin", " a.bin"); }},
    {"a list that names a file twice, in other letters",
     [](const fs::path& at) { list_name_twice(at, " a.bin", "media\\b.bin", " A.BIN"); }},
    // The count on its last line is the number of files it names: a list that lost a whole line,
    // and the copy the file of it, is no list of a whole copy (before: nothing held the count).
    {"a list that lost a whole line",
     [](const fs::path& at) {
       std::vector<std::string> lines = list_lines(at);
       lines.erase(lines.begin() + 1);
       list_write(at, lines);
       fs::remove(at / "a.bin");
     }},
    {"every file but one", [](const fs::path& at) { fs::remove(at / "a.bin"); }},
    {"default.xbe alone",
     [](const fs::path& at) {
       fs::remove(at / "a.bin");
       fs::remove_all(at / "media");
     }},
    {"a file cut short", [](const fs::path& at) { fs::resize_file(at / "a.bin", 100); }},
    {"its list cut short",
     [](const fs::path& at) {
       fs::resize_file(at / kCopyListName, fs::file_size(at / kCopyListName) - 7);
     }},
    {"nothing",
     [](const fs::path& at) {
       fs::remove_all(at);
       fs::create_directories(at);
     }},
};

// A new copy aside that holds part of a copy, beside a whole earlier one and no game folder: a
// start puts the whole earlier copy back and removes the part; the game program's box names the
// earlier copy too (install_copy_aside). Before: the start put the part in place and removed the
// whole copy, and the dialog said "installed (US)".
TEST_F(InstallReplaceTest, AStartPutsBackOnlyAWholeCopy) {
  const TestDiscNode earlier = small_old_copy();
  for (const PartOfACopy& c : kPartsOfACopy) {
    SCOPED_TRACE(c.what);
    fs::remove_all(game_);
    fs::remove_all(stage());
    fs::create_directories(stage());
    std::ofstream(stage() / "torvale_install.lock").put('l');
    write_copy(three_file_copy(), stage() / "new");
    c.cut(stage() / "new");
    write_copy(earlier, stage() / "old");
    EXPECT_NE(copy_judged(long_form(stage() / "new")), CopyJudged::kWhole);
    EXPECT_EQ(install_copy_aside(long_form(game_)), long_form(stage() / "old"));
    install_leftovers_clean(game_text().c_str());
    expect_installed(earlier);
    EXPECT_FALSE(fs::exists(stage()));
    EXPECT_EQ(install_aside_found(game_text().c_str()), GameFilesAside::kNone);
  }
}

// A copy without its list (put there by hand, or left by a launcher before the lists) is whole only
// as far as its default.xbe tells. A start puts back `new` only when its list shows it whole, else
// `old` when it is whole, by its list or by its default.xbe; copies aside go only beside a game
// folder whose list shows it whole; a copy without its list is never the reason another goes. What
// stays is told by the dialog's line, and the next install replaces it. Before: game files of
// default.xbe alone, or three of their four files, without a list, made a start remove the whole
// copies aside ("installed (US)"); a `new` of all its files but one without a list was put back and
// the whole listed `old` removed; of two copies without lists the `new` lacking a file was put back
// and the `old` removed; and default.xbe put at the game folder after a stopped reinstall made a
// start remove both whole copies aside, leaving nothing whole anywhere.
TEST_F(InstallReplaceTest, AStartTrustsOnlyCopiesItsListShowsWhole) {
  const TestDiscNode four = TestDiscNode::folder(
      "", {TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, 1, 7000)),
           TestDiscNode::file("a.bin", 5000, 41),
           TestDiscNode::folder("media", {TestDiscNode::file("b.bin", 3000, 42),
                                          TestDiscNode::file("c.bin", 2000, 43)})});
  const TestDiscNode earlier = small_old_copy();
  const TestDiscNode tree = new_tree();
  const std::wstring img = image(tree);
  const std::wstring other_version = image(game_tree(3), 0, "other.iso");
  const auto stage_make = [&] {
    fs::create_directories(stage());
    std::ofstream(stage() / "torvale_install.lock").put('l');
  };
  enum class After { kKept, kOldBack };
  struct Case {
    const char* what;
    std::function<void()> make;
    After after;
    GameFilesAside line;  // after the start
  };
  const Case cases[] = {
      {"default.xbe alone without a list, beside a whole copy aside",
       [&] {
         write_tree(TestDiscNode::folder("", {four.children[0]}), game_);
         write_copy(four, stage() / "new");
         write_copy(earlier, stage() / "old");
       },
       After::kKept, GameFilesAside::kInTheWay},
      {"three of the four files without a list, beside a whole copy aside",
       [&] {
         write_tree(four, game_);
         fs::remove(game_ / "media" / "c.bin");
         write_copy(four, stage() / "old");
       },
       After::kKept, GameFilesAside::kInTheWay},
      {"a new copy of all its files but one without a list, beside a whole listed old one",
       [&] {
         write_tree(four, stage() / "new");
         fs::remove(stage() / "new" / "a.bin");
         write_copy(earlier, stage() / "old");
       },
       After::kOldBack, GameFilesAside::kNone},
      // The old copy put back is the installed one, which the line tells, not the new copy aside
      // (before: "set aside; reinstall to replace" over game files that play).
      {"both copies without lists, the new one lacking a file",
       [&] {
         write_tree(four, stage() / "new");
         fs::remove(stage() / "new" / "a.bin");
         write_tree(earlier, stage() / "old");
       },
       After::kOldBack, GameFilesAside::kNone},
      // Nothing stays aside, and the installer's folder goes (before: it stayed, with only its
      // lock file).
      {"an old copy without a list alone", [&] { write_tree(earlier, stage() / "old"); },
       After::kOldBack, GameFilesAside::kNone},
      // Only a copy without its list aside, nothing in the game folder: the line says so.
      {"a new copy without a list alone", [&] { write_tree(four, stage() / "new"); }, After::kKept,
       GameFilesAside::kReinstall},
      {"default.xbe alone put at the game folder after a stop between the renames",
       [&] {
         write_copy(four, stage() / "new");
         write_copy(earlier, stage() / "old");
         write_tree(TestDiscNode::folder("", {four.children[0]}), game_);
       },
       After::kKept, GameFilesAside::kInTheWay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(game_);
    fs::remove_all(stage());
    stage_make();
    c.make();
    const std::map<std::string, std::string> there = snapshot();
    const std::map<std::string, std::string> aside = snapshot_of(stage());
    const std::map<std::string, std::string> new_aside = snapshot_of(stage() / "new");
    install_leftovers_clean(game_text().c_str());
    if (c.after == After::kKept) {
      EXPECT_TRUE(snapshot() == there) << "the game folder changed";
      EXPECT_TRUE(snapshot_of(stage()) == aside) << "what lies aside changed";
    } else {
      expect_installed(earlier, {}, fs::exists(game_ / kCopyListName));
      // The new copy without its list goes only beside the old one put back by its list.
      if (fs::exists(game_ / kCopyListName) || new_aside.empty()) {
        EXPECT_FALSE(fs::exists(stage()));
      } else {
        EXPECT_TRUE(snapshot_of(stage() / "new") == new_aside) << "the new copy changed";
      }
    }
    EXPECT_EQ(install_aside_found(game_text().c_str()), c.line);
    if (!fs::exists(stage())) continue;
    // A second start changes nothing; the next install replaces what stays, and the copies aside
    // go with it.
    const std::map<std::string, std::string> kept_game = snapshot();
    const std::map<std::string, std::string> kept_aside = snapshot_of(stage());
    install_leftovers_clean(game_text().c_str());
    EXPECT_TRUE(snapshot() == kept_game);
    EXPECT_TRUE(snapshot_of(stage()) == kept_aside);
    // An install that ends without its new copy (here a source of another version) leaves all of
    // it as it was: what lies aside goes only once the new copy is whole.
    auto refused = run(other_version, 0, kReleaseUs);
    EXPECT_EQ(refused->status, kInstallWrongVersion);
    EXPECT_TRUE(snapshot() == kept_game);
    EXPECT_TRUE(snapshot_of(stage()) == kept_aside);
    auto j = run(img, 0, kReleaseUs);
    EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
    EXPECT_EQ(j->message, L"");
    expect_installed(tree);
    EXPECT_FALSE(fs::exists(stage()));
    EXPECT_EQ(install_aside_found(game_text().c_str()), GameFilesAside::kNone);
  }

  // The player moves away what was put at the game folder: the next start puts the whole new copy
  // back, and the earlier one goes.
  fs::remove_all(game_);
  fs::remove_all(stage());
  stage_make();
  write_copy(four, stage() / "new");
  write_copy(earlier, stage() / "old");
  write_tree(TestDiscNode::folder("", {four.children[0]}), game_);
  install_leftovers_clean(game_text().c_str());
  fs::remove_all(game_);
  install_leftovers_clean(game_text().c_str());
  expect_installed(four);
  EXPECT_FALSE(fs::exists(stage()));
}

// The list of a copy is read whatever its length: 22,400 lines of paths that fill the 259
// characters with characters of three bytes each make a list of 17 MB, which is whole (before: a
// list above 16 MiB was not read, and the copy was judged part of one, so that a source of 28,000
// such files could not be installed, "... is not whole as written ..."). Each line names a file of
// its own: a file counts once.
TEST_F(InstallReplaceTest, AListOfAnyLengthIsRead) {
  if (!test_under_wine()) GTEST_SKIP() << "the files are made by the host's own tool under Wine";
  const std::wstring kana(85, L'\u30A2');  // 3 bytes each in UTF-8: a name of 255 bytes
  const fs::path copy = root_ / "copy";
  // Made and removed by the host's own shell, at a small part of the time Wine's calls take for
  // 22,400 files; in folders of 140 files each.
  const TestUnixTreeRemoval removal(copy.string(), fs::temp_directory_path().string());
  constexpr int kFolders = 160, kPerFolder = 140;
  const std::vector<uint8_t> xbe = xbe_bytes(0x515801A1, 1);
  make_dirs_long(copy);
  ASSERT_TRUE(write_long(copy / "default.xbe", std::string(xbe.begin(), xbe.end())));
  const std::string k = host_utf8(kana.c_str()), n = host_utf8(kana.substr(6).c_str());
  ASSERT_TRUE(test_run_unix("cd '" + test_unix_path(copy.string()) + "' && for d in $(seq 100 " +
                                std::to_string(99 + kFolders) + "); do mkdir -p " + k + "/" + k +
                                "/f$d && for f in $(seq 100 " + std::to_string(99 + kPerFolder) +
                                "); do printf listed > " + k + "/" + k + "/f$d/" + n +
                                "$f; done; done",
                            fs::temp_directory_path().string()));
  std::string list = std::string(kCopyListHead) + "\n" + copy_list_line(xbe.size(), L"default.xbe");
  std::wstring relative;
  for (int folder = 0; folder < kFolders; ++folder) {
    const std::wstring in = kana + L"\\" + kana + L"\\f" + std::to_wstring(100 + folder);
    for (int file = 0; file < kPerFolder; ++file) {
      relative = in + L"\\" + kana.substr(6) + std::to_wstring(100 + file);
      ASSERT_EQ(relative.size(), 259u);
      list += copy_list_line(6, relative);
    }
  }
  list += copy_list_end(1 + kFolders * kPerFolder);
  ASSERT_GT(list.size(), 16u << 20);
  ASSERT_TRUE(write_long(copy / kCopyListName, list));
  EXPECT_EQ(copy_judged(long_form(copy)), CopyJudged::kWhole);
  // And as surely part of one where a single file of it is not as listed.
  ASSERT_TRUE(write_long(copy / relative, "listed, then changed"));
  EXPECT_EQ(copy_judged(long_form(copy)), CopyJudged::kPart);
}

// A list whose lines an editor on Windows saved with CR LF is read as written with LF, and one
// whose last line lost its line end too (before: neither was read, and a whole copy aside so saved
// was never put back, the dialog saying "not installed yet"). A line that ends otherwise than the
// first is no line of such a list.
TEST_F(InstallReplaceTest, AListSavedWithWindowsLineEndsIsRead) {
  const TestDiscNode copy = three_file_copy();
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> edit;
    bool whole;
  } cases[] = {
      {"CR LF", [](const fs::path& at) { list_write(at, list_lines(at), "\r\n"); }, true},
      {"CR LF, the last line without it",
       [](const fs::path& at) {
         list_write(at, list_lines(at), "\r\n");
         fs::resize_file(at / kCopyListName, fs::file_size(at / kCopyListName) - 2);
       },
       true},
      {"LF, the last line without it",
       [](const fs::path& at) {
         fs::resize_file(at / kCopyListName, fs::file_size(at / kCopyListName) - 1);
       },
       true},
      {"CR LF but one line",
       [](const fs::path& at) {
         const std::vector<std::string> lines = list_lines(at);
         std::string text;
         for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i == 2 ? "\n" : "\r\n");
         std::ofstream(at / kCopyListName, std::ios::binary | std::ios::trunc) << text;
       },
       false},
      {"CR LF, a file gone",
       [](const fs::path& at) {
         list_write(at, list_lines(at), "\r\n");
         fs::remove(at / "a.bin");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(game_);
    fs::remove_all(stage());
    fs::create_directories(stage());
    std::ofstream(stage() / "torvale_install.lock").put('l');
    write_copy(copy, stage() / "new");
    c.edit(stage() / "new");
    const std::map<std::string, std::string> aside = snapshot_of(stage() / "new");
    EXPECT_EQ(copy_judged(long_form(stage() / "new")),
              c.whole ? CopyJudged::kWhole : CopyJudged::kPart);
    install_leftovers_clean(game_text().c_str());
    if (c.whole) {
      EXPECT_TRUE(snapshot() == aside) << "the copy aside was not put back whole";
      EXPECT_EQ(game_place_judged(long_form(game_)).place, GamePlace::kWhole);
      EXPECT_FALSE(fs::exists(stage()));
    } else {
      EXPECT_FALSE(fs::exists(game_));
      EXPECT_TRUE(snapshot_of(stage() / "new") == aside);
    }
  }
}

// An install beside game files without their list, a whole copy aside, that cannot take their place
// at its end (another program holds the game folder by then): the copy aside made room for the new
// one, which stays aside in its stead, so that a whole copy lies where a start puts one back
// (without this, both went: the one aside to make room, the new one with the failed job).
TEST_F(InstallReplaceTest, AnInstallThatMadeRoomAsideAndFailsKeepsItsNewCopyAside) {
  const TestDiscNode tree = new_tree();
  write_tree(TestDiscNode::folder("", {small_old_copy().children[0]}), game_);
  fs::create_directories(stage());
  std::ofstream(stage() / "torvale_install.lock").put('l');
  write_copy(small_new_copy(), stage() / "new");
  const std::map<std::string, std::string> there = snapshot();
  HANDLE held = INVALID_HANDLE_VALUE;
  {
    const AtInstallStep at([&](InstallStep step, const std::wstring&) {
      if (step != InstallStep::kListFlushing) return;
      held = CreateFileW(game_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      EXPECT_NE(held, INVALID_HANDLE_VALUE);
    });
    auto j = run(image(tree), 0, kReleaseUs);
    EXPECT_EQ(j->status, kInstallFailed);
    EXPECT_EQ(j->message, L"The installed game files in " + game_text() +
                              L" could not be replaced, so they stay as they were. " +
                              reason(ERROR_SHARING_VIOLATION) +
                              L" Close any program that uses them, then install again.");
  }
  CloseHandle(held);
  EXPECT_TRUE(snapshot() == there) << "the game folder changed";
  EXPECT_EQ(copy_judged(long_form(stage() / "new")), CopyJudged::kWhole);
  EXPECT_EQ(install_aside_found(game_text().c_str()), GameFilesAside::kInTheWay);
  // Once the game folder is moved away, a start puts the new copy in place.
  fs::remove_all(game_);
  install_leftovers_clean(game_text().c_str());
  expect_installed(tree);
  EXPECT_FALSE(fs::exists(stage()));
}

// A message of the installer is never cut, however long the paths it names: the one of a copy
// aside that something keeps from its place, beside a game folder of 230 characters (before: cut at
// 511 characters, "... it puts t").
TEST_F(InstallReplaceTest, AMessageIsWholeWhateverThePathsItNames) {
  const fs::path deep = root_ / std::string(228 - root_.wstring().size(), 'd');
  game_ = deep / "game_files";
  ASSERT_EQ(game_.wstring().size(), 240u);
  make_dirs_long(game_);
  ASSERT_TRUE(write_long(game_ / "readme.txt", "the player's"));
  make_dirs_long(stage());
  ASSERT_TRUE(write_long(stage() / "torvale_install.lock", "l"));
  make_dirs_long(stage() / "new");
  const std::vector<uint8_t> xbe = xbe_bytes(0x515801A1, 1);
  ASSERT_TRUE(write_long(stage() / "new" / "default.xbe", std::string(xbe.begin(), xbe.end())));
  ASSERT_TRUE(write_long(stage() / "new" / kCopyListName,
                         std::string(kCopyListHead) + "\n" +
                             copy_list_line(xbe.size(), L"default.xbe") + copy_list_end(1)));
  auto j = run(image(new_tree()), 0, kReleaseNone);
  EXPECT_EQ(j->status, kInstallFailed);
  const std::wstring told =
      L"The game files lie aside in " + (stage() / "new").wstring() +
      L", where an install that was stopped left them, and cannot be put back: in their place, " +
      game_text() +
      L" is a folder that holds other files. Move or remove it, then start the launcher again: it "
      L"puts them back.";
  ASSERT_GT(told.size(), 511u);
  EXPECT_EQ(j->message, told);
}

// Parts of copies only lie aside, and no game folder: nothing is put back and nothing removed at a
// start (there is no whole copy to tell of: the dialog's line and the game program's box say that
// none is installed), and an install puts its whole new copy in place, the parts going (before:
// the start put the part in place, "installed (US)").
TEST_F(InstallReplaceTest, PartsOfCopiesAsideAreNeverPutBack) {
  fs::remove_all(game_);
  fs::create_directories(stage());
  std::ofstream(stage() / "torvale_install.lock").put('l');
  write_copy(three_file_copy(), stage() / "new");
  fs::remove(stage() / "new" / "a.bin");
  write_copy(small_old_copy(), stage() / "old");
  fs::remove_all(stage() / "old" / "media");
  const std::map<std::string, uint64_t> parts = files_on_disk(stage());
  install_leftovers_clean(game_text().c_str());
  EXPECT_FALSE(fs::exists(game_));
  EXPECT_EQ(files_on_disk(stage()), parts);
  EXPECT_EQ(install_copy_aside(long_form(game_)), L"");
  EXPECT_EQ(install_aside_found(game_text().c_str()), GameFilesAside::kNone);
  const TestDiscNode tree = new_tree();
  auto j = run(image(tree), 0, kReleaseNone);
  EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
  expect_installed(tree);
  EXPECT_FALSE(fs::exists(stage()));
}

// Part of a copy the installer made in the game folder, with nothing aside, counts as a damaged
// copy (game_folder_release, by which an install judges what is installed): an install of the
// other release replaces it unasked, from the dialog as by /import, and says nothing but that it
// is installed (before: "... but the European release is installed. To change to ...", for a
// part whose default.xbe was still the European release's). A whole copy is of its release.
TEST_F(InstallReplaceTest, PartOfACopyInTheGameFolderIsReplacedAsADamagedOne) {
  const TestDiscNode tree = new_tree();
  const std::wstring img = image(tree);
  fs::remove_all(game_);
  write_copy(three_file_copy(2), game_);
  EXPECT_EQ(game_folder_release(game_text().c_str()), kReleaseEuropean);
  for (const PartOfACopy& c : kPartsOfACopy) {
    for (const int mode : {0, kInstallModeQuiet | kInstallModeReplace}) {
      SCOPED_TRACE(std::string(c.what) + (mode == 0 ? ", from the dialog" : ", by /import"));
      fs::remove_all(game_);
      write_copy(three_file_copy(2), game_);
      c.cut(game_);
      const int installed = game_folder_release(game_text().c_str());
      EXPECT_EQ(installed, kReleaseNone);
      auto j = run(img, mode, installed);
      EXPECT_EQ(j->status, kInstallInstalled);
      EXPECT_EQ(std::wstring(j->message), L"") << wide_to_narrow(j->message);
      expect_installed(tree);
      EXPECT_FALSE(fs::exists(stage()));
    }
  }
}

// A whole copy aside (the new one, the earlier one, or both) is removed only beside a game folder
// that holds a whole copy by its list, one the installer made. Beside part of a copy the installer
// made (before: with its default.xbe the game's, it counted as installed and the whole copy aside
// was removed) every copy stays, the dialog's line says to move game_files away and an install
// says which copy is whole; once it is moved, a start puts the whole copy back. Beside a whole
// copy by its list, both copies aside go too, at a start as at an install, and the dialog's line
// tells none (before: an install said "a folder that holds other files", the line "move game_files
// away", and the two copies stayed). Beside a copy put there by hand, without a list, whole only as
// far as its default.xbe tells, a start removes nothing, the line says that a copy lies aside, and
// an install replaces it, the copies aside going with it (before: a start removed them).
TEST_F(InstallReplaceTest, ACopyAsideIsRemovedOnlyBesideAWholeCopy) {
  const TestDiscNode installed = three_file_copy();
  const TestDiscNode aside = small_new_copy();
  const std::wstring img = image(new_tree());
  const std::vector<std::vector<const char*>> asides = {{"new"}, {"old"}, {"new", "old"}};
  for (const auto& copies : asides) {
    const std::string named = std::string(copies[0]) + (copies.size() > 1 ? " and old" : "");
    SCOPED_TRACE(named);
    const auto make_aside = [&] {
      fs::remove_all(stage());
      fs::create_directories(stage());
      std::ofstream(stage() / "torvale_install.lock").put('l');
      for (const char* copy : copies) write_copy(aside, stage() / copy);
    };
    for (const PartOfACopy& c : kPartsOfACopy) {
      if (std::string(c.what) == "nothing") continue;  // an empty folder: a free place
      SCOPED_TRACE(c.what);
      fs::remove_all(game_);
      make_aside();
      write_copy(installed, game_);
      c.cut(game_);
      const std::map<std::string, std::string> there = snapshot();
      install_leftovers_clean(game_text().c_str());
      EXPECT_TRUE(snapshot() == there);
      for (const char* copy : copies) {
        EXPECT_EQ(copy_judged(long_form(stage() / copy)), CopyJudged::kWhole) << copy;
      }
      EXPECT_EQ(install_aside_found(game_text().c_str()), GameFilesAside::kInTheWay);
      auto j = run(img, 0, kReleaseUs);
      EXPECT_EQ(std::wstring(j->message),
                L"The game files lie aside in " + (stage() / copies[0]).wstring() +
                    L", where an install that was stopped left them, and cannot be put back: in "
                    L"their place, " +
                    game_text() +
                    L" is a folder that holds part of a copy of the game files, not all of its "
                    L"files. Move or remove it, then start the launcher again: it puts them back.")
          << wide_to_narrow(j->message);
      EXPECT_EQ(j->copied, 0u);
      EXPECT_TRUE(snapshot() == there);
      fs::remove_all(game_);
      install_leftovers_clean(game_text().c_str());
      expect_installed(aside);
      EXPECT_FALSE(fs::exists(stage()));
    }
    const struct {
      const char* what;
      bool listed;
    } wholes[] = {{"a whole copy the installer made", true},
                  {"a whole copy put there by hand", false}};
    for (const auto& w : wholes) {
      SCOPED_TRACE(w.what);
      fs::remove_all(game_);
      make_aside();
      if (w.listed) {
        write_copy(installed, game_);
      } else {
        write_tree(installed, game_);
      }
      const std::map<std::string, uint64_t> aside_files = files_on_disk(stage());
      EXPECT_EQ(install_aside_found(game_text().c_str()),
                w.listed ? GameFilesAside::kNone : GameFilesAside::kInTheWay);
      install_leftovers_clean(game_text().c_str());
      if (w.listed) {
        EXPECT_FALSE(fs::exists(stage()));
      } else {
        EXPECT_EQ(files_on_disk(stage()), aside_files);
        EXPECT_EQ(install_aside_found(game_text().c_str()), GameFilesAside::kInTheWay);
      }
      expect_installed(installed, {}, w.listed);
      // An install beside it (as /import makes it) replaces it, the copies aside going with the
      // rest, and tells of no copy aside (before, of both: "... is a folder that holds other
      // files.").
      make_aside();
      auto j = run(img, kInstallModeQuiet | kInstallModeReplace, kReleaseUs);
      EXPECT_EQ(j->status, kInstallInstalled);
      EXPECT_EQ(std::wstring(j->message), L"") << wide_to_narrow(j->message);
      expect_installed(new_tree());
      EXPECT_FALSE(fs::exists(stage()));
    }
  }
}

// --- links: under Wine a Unix link shows as what it leads to, and the system's calls by its name
// (a delete, a rename) act on that. The links are made by the host's own tool, each to a file or
// folder of the case's own ("outside", beside the game folder).

// A Unix link at `at` to `target`.
::testing::AssertionResult unix_link(const fs::path& target, const fs::path& at,
                                     const fs::path& mark_dir) {
  if (test_run_unix(
          "ln -s '" + test_unix_path(target.string()) + "' '" + test_unix_path(at.string()) + "'",
          mark_dir.string())) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no link made at " << at.string();
}

// What the player keeps outside the game folder: a file and a folder with a file in it.
void outside_make(const fs::path& outside) {
  fs::create_directories(outside / "dir");
  std::ofstream(outside / "mine.xmv", std::ios::binary) << "the player's";
  std::ofstream(outside / "dir" / "clip.xmv", std::ios::binary) << "the player's clip";
}
void expect_outside_kept(const fs::path& outside) {
  EXPECT_EQ(gui_test::read_file((outside / "mine.xmv").wstring()), "the player's");
  EXPECT_EQ(gui_test::read_file((outside / "dir" / "clip.xmv").wstring()), "the player's clip");
}

// An install removes the earlier copy (and the other release's files) without removing anything a
// link there leads to: a link is removed itself, never followed into a folder, and a game folder
// that is a link goes itself while the folder it leads to stays as it was (before, under Wine: the
// file outside was deleted, the folder outside emptied, and the folder a linked game folder led to
// moved into the new copy's folder and removed with the old copy).
TEST_F(InstallReplaceTest, AnInstallNeverRemovesWhatALinkInTheEarlierCopyLeadsTo) {
  if (!test_under_wine()) GTEST_SKIP() << "the links are made by the host's own tool under Wine";
  // Whatever the case leaves (links too, which Wine shows no Windows program when they lead
  // nowhere) goes with the host's own tool.
  const TestUnixTreeRemoval removal(root_.string(), fs::temp_directory_path().string());
  const fs::path outside = root_ / "outside";
  struct Case {
    const char* what;
    int release;         // of the installed copy
    const char* link;    // below the game folder (empty: the game folder itself)
    const char* target;  // below `outside`
  } cases[] = {
      {"a file of the earlier copy", kReleaseUs, "movie.xmv", "mine.xmv"},
      {"a folder of the earlier copy", kReleaseUs, "media\\clips", "dir"},
      {"a file among the other release's files", kReleaseEuropean, "movie.xmv", "mine.xmv"},
      {"the game folder itself", kReleaseUs, "", "copy"},
      // Wine shows no Windows program a link that leads nowhere: the folder that holds it reads
      // as empty and cannot be removed (before: the new copy's folder stayed, not the installer's).
      {"a link to nothing in the earlier copy", kReleaseUs, "media\\gone.xmv", "nothing"},
  };
  const TestDiscNode tree = new_tree();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_clear(root_.wstring().c_str());
    outside_make(outside);
    const std::wstring src = image(tree);
    if (c.link[0] == 0) {
      write_tree(game_tree(c.release == kReleaseEuropean ? 2 : 1), outside / c.target);
      ASSERT_TRUE(unix_link(outside / c.target, game_, root_));
    } else {
      write_tree(game_tree(c.release == kReleaseEuropean ? 2 : 1), game_);
      ASSERT_TRUE(unix_link(outside / c.target, game_ / c.link, root_));
    }
    const std::map<std::string, uint64_t> copy_before = files_on_disk(outside / "copy");
    auto j = run(src, c.release == kReleaseEuropean ? kInstallModeReplace : 0, c.release);
    EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
    EXPECT_EQ(j->message, L"");
    expect_outside_kept(outside);
    EXPECT_EQ(files_on_disk(outside / "copy"), copy_before);
    expect_installed(tree);
    EXPECT_FALSE(fs::exists(stage()));
  }
}

// What of the earlier copy cannot be removed (under Wine: a pipe, which no handle can delete) is
// told with the success, once; the folder of the new copy stays the installer's, with its lock
// file, and what stays there stands in the way of no later install (before: every later install
// was refused, "... holds what an earlier install left ..."); the next start of the launcher once
// it can be removed removes it.
TEST_F(InstallReplaceTest, WhatOfTheEarlierCopyCannotBeRemovedIsToldAndGoesAtTheNextStart) {
  if (!test_under_wine()) GTEST_SKIP() << "the pipe is made by the host's own tool under Wine";
  const TestUnixTreeRemoval removal(root_.string(), fs::temp_directory_path().string());
  // The removal by the system's own calls, which Windows takes (the host's remover unlinks a pipe
  // as any file; what stays of its removal is a mount, below).
  const RemovalBy by(true);
  install_old();
  const fs::path pipe = game_ / "media" / "pipe";
  ASSERT_TRUE(test_run_unix("mkfifo '" + test_unix_path(pipe.string()) + "'", root_.string()));
  const TestDiscNode tree = new_tree();
  auto j = run(image(tree), 0, kReleaseUs);
  EXPECT_EQ(j->status, kInstallInstalled);
  EXPECT_EQ(std::wstring(j->message),
            L"1 of the earlier copy's files or folders could not be removed and stay in " +
                stage().wstring() + L". " + reason(ERROR_INVALID_HANDLE) +
                L" The launcher tries again at its next start.");
  expect_installed(tree);
  EXPECT_TRUE(fs::exists(stage() / "torvale_install.lock"));
  // Out of the way of the next install's copies.
  const fs::path left = stage() / "left" / "1" / "media" / "pipe";
  EXPECT_FALSE(fs::exists(stage() / "old"));
  install_leftovers_clean(game_.wstring().c_str());
  j = run(image(game_tree(1)), 0, kReleaseUs);
  EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
  EXPECT_EQ(j->message, L"");
  expect_installed(game_tree(1));
  ASSERT_TRUE(test_run_unix("rm '" + test_unix_path(left.string()) + "'", root_.string()));
  install_leftovers_clean(game_.wstring().c_str());
  EXPECT_FALSE(fs::exists(stage()));
  expect_installed(game_tree(1));
}

// A folder of the earlier copy on which another file system is mounted (a bind mount of a folder
// of the same file system, which Wine shows as a plain folder of the same volume, or of another
// file system's) is neither entered nor removed by the reinstall's removal of the earlier copy:
// what is on it stays whole, the mount point is told once with the success, and no later install
// is refused for it (before: what was on it was removed, the install ended 0 with "... could not
// be removed ... Directory is not empty", and every later install was refused). Once it is
// unmounted, the next start removes the folder.
TEST_F(InstallReplaceTest, ARemovalNeverEntersAFolderAnotherFileSystemIsMountedOn) {
  SKIP_WITHOUT_HOST_MOUNTS();
  const fs::path outside = root_ / "outside";
  struct Case {
    const char* what;
    bool other_file_system;
  } cases[] = {{"a bind mount of a folder of the same file system", false},
               {"a bind mount of a folder of another file system", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(game_);
    fs::remove_all(stage());
    fs::remove_all(outside);
    install_old();
    std::unique_ptr<SmallVolume> volume;
    if (c.other_file_system) {
      volume = std::make_unique<SmallVolume>(outside, 1024);
      ASSERT_TRUE(volume->made()) << "mounting needs the rights of root";
    }
    outside_make(outside);
    const std::map<std::string, uint64_t> kept = files_on_disk(outside);
    {
      const BindMount mounted(outside, game_ / "media" / "mounted", root_);
      ASSERT_TRUE(mounted.made()) << "a bind mount needs the rights of root";
      const TestDiscNode tree = new_tree();
      auto j = run(image(tree), 0, kReleaseUs);
      EXPECT_EQ(j->status, kInstallInstalled);
      EXPECT_EQ(std::wstring(j->message),
                L"1 of the earlier copy's files or folders could not be removed and stay in " +
                    stage().wstring() +
                    L". A folder or file there is where another volume or file system is mounted, "
                    L"and nothing on it is changed or removed. Once nothing is mounted there, the "
                    L"launcher removes what stays at its next start.");
      EXPECT_EQ(files_on_disk(outside), kept);
      expect_installed(tree);
      // Neither the next start nor the next install minds it, or enters it.
      install_leftovers_clean(game_.wstring().c_str());
      j = run(image(game_tree(1)), 0, kReleaseUs);
      EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
      EXPECT_EQ(j->message, L"");
      expect_installed(game_tree(1));
      EXPECT_EQ(files_on_disk(outside), kept);
      expect_outside_kept(outside);
    }
    install_leftovers_clean(game_.wstring().c_str());
    EXPECT_FALSE(fs::exists(stage()));
    expect_installed(game_tree(1));
    EXPECT_EQ(files_on_disk(outside), kept);
  }
}

const std::wstring kMountStays =
    L". A folder or file there is where another volume or file system is mounted, and nothing on "
    L"it is changed or removed. Once nothing is mounted there, the launcher removes what stays at "
    L"its next start.";

// A file of the earlier copy that is a mount point (a file of the player's bound there) is neither
// changed nor removed by the reinstall's removal of the earlier copy, and is told as a mount
// (before: its read-only attribute was cleared, the player's file going from mode 444 to 644, and
// the name then stayed without a word).
TEST_F(InstallReplaceTest, ARemovalChangesNoFileMountedInTheEarlierCopy) {
  SKIP_WITHOUT_HOST_MOUNTS();
  install_old();
  const fs::path outside = root_ / "outside";
  outside_make(outside);
  ASSERT_TRUE(SetFileAttributesW((outside / "mine.xmv").c_str(), FILE_ATTRIBUTE_READONLY));
  {
    const BindMount mounted(outside / "mine.xmv", game_ / "media" / "mounted.xmv", root_);
    ASSERT_TRUE(mounted.made()) << "a bind mount needs the rights of root";
    const TestDiscNode tree = new_tree();
    auto j = run(image(tree), 0, kReleaseUs);
    EXPECT_EQ(j->status, kInstallInstalled);
    EXPECT_EQ(std::wstring(j->message),
              L"1 of the earlier copy's files or folders could not be removed and stay in " +
                  stage().wstring() + kMountStays);
    expect_installed(tree);
    EXPECT_NE(GetFileAttributesW((outside / "mine.xmv").c_str()) & FILE_ATTRIBUTE_READONLY, 0u)
        << "the player's file was changed";
  }
  expect_outside_kept(outside);
  install_leftovers_clean(game_.wstring().c_str());
  EXPECT_FALSE(fs::exists(stage()));
  SetFileAttributesW((outside / "mine.xmv").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A file bound onto a file of the earlier copy while its removal runs, after the removal entered the
// folder and read the host's table of mounts (the launcher stopped, the mount made, the launcher
// going on): each entry is judged for a mount before anything of it changes. A read-only file
// keeps its attribute, and the mount is told as one, for a writable file too (before: the player's
// file went from mode 444 to 644 before its delete was refused, and a writable one was told as a
// folder that is not empty).
TEST_F(InstallReplaceTest, ARemovalChangesNoFileMountedWhileItRuns) {
  SKIP_WITHOUT_HOST_MOUNTS();
  const fs::path outside = root_ / "outside";
  for (const bool read_only : {true, false}) {
    SCOPED_TRACE(read_only ? "a read-only file" : "a writable file");
    fs::remove_all(game_);
    fs::remove_all(stage());
    fs::remove_all(outside);
    install_old();
    std::ofstream(game_ / "media" / "mounted.xmv") << "the earlier copy's clip";
    outside_make(outside);
    if (read_only) {
      ASSERT_TRUE(SetFileAttributesW((outside / "mine.xmv").c_str(), FILE_ATTRIBUTE_READONLY));
    }
    std::unique_ptr<BindMount> mounted;
    {
      const AtInstallStep at([&](InstallStep step, const std::wstring& path) {
        if (step != InstallStep::kEntryJudging || mounted || !ends_with(path, L"\\mounted.xmv") ||
            path.find(L".installing") == std::wstring::npos) {
          return;
        }
        mounted = std::make_unique<BindMount>(outside / "mine.xmv", fs::path(path.substr(4)),
                                              root_);
        EXPECT_TRUE(mounted->made()) << "a bind mount needs the rights of root";
      });
      auto j = run(image(new_tree()), 0, kReleaseUs);
      ASSERT_TRUE(mounted);
      EXPECT_EQ(j->status, kInstallInstalled);
      EXPECT_EQ(j->message,
                L"1 of the earlier copy's files or folders could not be removed and stay in " +
                    stage().wstring() + kMountStays);
      EXPECT_EQ((GetFileAttributesW((outside / "mine.xmv").c_str()) & FILE_ATTRIBUTE_READONLY) != 0,
                read_only)
          << "the player's file was changed";
    }
    mounted.reset();
    expect_outside_kept(outside);
    install_leftovers_clean(game_.wstring().c_str());
    EXPECT_FALSE(fs::exists(stage()));
    SetFileAttributesW((outside / "mine.xmv").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// A folder mounted while the removal of the earlier copy runs, after it first read the host's table
// of mounts: the table is read again before each folder is entered, and nothing on the mount is
// removed (before: every file of the folder outside was removed, and the install ended 0 saying
// "Directory is not empty. The launcher tries again at its next start.").
TEST_F(InstallReplaceTest, ARemovalEntersNoFolderMountedWhileItRuns) {
  SKIP_WITHOUT_HOST_MOUNTS();
  install_old();
  fs::create_directories(game_ / "media" / "clips");
  std::ofstream(game_ / "media" / "clips" / "old.xmv") << "the earlier copy's";
  const fs::path outside = root_ / "outside";
  outside_make(outside);
  const std::map<std::string, uint64_t> kept = files_on_disk(outside);
  std::unique_ptr<BindMount> mounted;
  {
    // Mounted as the removal enters the folder that holds it (the earlier copy is moved into the
    // installer's folder first, and removed there).
    const AtInstallStep at([&](InstallStep step, const std::wstring& path) {
      if (step != InstallStep::kFolderEntering || mounted || !ends_with(path, L"\\media") ||
          path.find(L".installing") == std::wstring::npos) {
        return;
      }
      mounted = std::make_unique<BindMount>(outside, fs::path(path.substr(4)) / "clips", root_);
      EXPECT_TRUE(mounted->made()) << "a bind mount needs the rights of root";
    });
    auto j = run(image(new_tree()), 0, kReleaseUs);
    ASSERT_TRUE(mounted);
    EXPECT_EQ(j->status, kInstallInstalled);
    EXPECT_EQ(std::wstring(j->message),
              L"1 of the earlier copy's files or folders could not be removed and stay in " +
                  stage().wstring() + kMountStays);
    EXPECT_EQ(files_on_disk(outside), kept);
  }
  mounted.reset();
  expect_outside_kept(outside);
  install_leftovers_clean(game_.wstring().c_str());
  EXPECT_FALSE(fs::exists(stage()));
}

// A folder of the player's mounted on a folder of the earlier copy while the removal empties it
// (after its first file went): nothing on the mount is removed, whatever the removal had listed
// of the folder, and the mount is told as one (before: each file of the player's of a name the
// folder had listed went, 299 of 300, and the install ended 0 saying "Directory is not empty.
// The launcher tries again at its next start.").
TEST_F(InstallReplaceTest, AFolderMountedOnWhileTheRemovalEmptiesItLosesNothing) {
  SKIP_WITHOUT_HOST_MOUNTS();
  install_old();
  const fs::path outside = root_ / "outside";
  fs::create_directories(game_ / "media" / "clips");
  fs::create_directories(outside);
  for (int i = 0; i < 300; ++i) {
    const std::string name = "clip" + std::to_string(1000 + i) + ".xmv";
    std::ofstream(game_ / "media" / "clips" / name) << "the earlier copy's";
    std::ofstream(outside / name) << "the player's";
  }
  const std::map<std::string, std::string> kept = snapshot_of(outside);
  std::unique_ptr<BindMount> mounted;
  {
    const AtInstallStep at([&](InstallStep step, const std::wstring& path) {
      if (step != InstallStep::kEntryJudging || mounted || !ends_with(path, L"\\clip1001.xmv") ||
          path.find(L".installing") == std::wstring::npos) {
        return;
      }
      mounted = std::make_unique<BindMount>(outside, fs::path(path.substr(4)).parent_path(), root_);
      EXPECT_TRUE(mounted->made()) << "a bind mount needs the rights of root";
    });
    auto j = run(image(new_tree()), 0, kReleaseUs);
    ASSERT_TRUE(mounted);
    EXPECT_EQ(j->status, kInstallInstalled);
    EXPECT_EQ(j->message,
              L"1 of the earlier copy's files or folders could not be removed and stay in " +
                  stage().wstring() + kMountStays);
    EXPECT_TRUE(snapshot_of(outside) == kept)
        << (kept.size() - snapshot_of(outside).size()) << " of the player's files went";
  }
  mounted.reset();
  EXPECT_TRUE(snapshot_of(outside) == kept);
  install_leftovers_clean(game_.wstring().c_str());
  EXPECT_FALSE(fs::exists(stage()));
}

// A name Windows cannot use (a '"' in it) is removed in the folder it lies in, whatever another
// program puts at that folder's name meanwhile: here, as the removal comes to it, the folder is
// moved aside and a link to a folder of the player's, which holds a file of that name, put in its
// place. The player's file stays, nothing is made beside it, and the copy goes whole, the link
// with it (before: the name was renamed by the host's mv through the folder's path into a folder
// made through it, "torvale_removed_1", both in the player's folder, and the player's file was
// removed).
TEST_F(InstallReplaceTest, ANameWindowsCannotUseIsRemovedWhereverItsFolderIsMoved) {
  if (!test_under_wine()) GTEST_SKIP() << "the names are made by the host's own tool under Wine";
  const TestUnixTreeRemoval removal(root_.string(), fs::temp_directory_path().string());
  install_old();
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  const std::string odd = "$(printf 'q\\042x')";
  ASSERT_TRUE(test_run_unix("cd '" + test_unix_path((game_ / "media").string()) +
                                "' && echo earlier > " + odd + " && cd '" +
                                test_unix_path(outside.string()) + "' && echo mine > " + odd,
                            root_.string()));
  bool moved = false;
  {
    const AtInstallStep at([&](InstallStep step, const std::wstring& path) {
      if ((step != InstallStep::kEntryJudging && step != InstallStep::kNameRenaming) || moved ||
          !ends_with(path, L"\\q\"x") || path.find(L".installing") == std::wstring::npos) {
        return;
      }
      moved = true;
      const fs::path folder = fs::path(path.substr(4)).parent_path();
      EXPECT_TRUE(MoveFileW(folder.c_str(), (folder.wstring() + L".moved").c_str()));
      EXPECT_TRUE(test_run_unix("ln -s '" + test_unix_path(outside.string()) + "' '" +
                                    test_unix_path(folder.string()) + "'",
                                root_.string()));
    });
    auto j = run(image(new_tree()), 0, kReleaseUs);
    ASSERT_TRUE(moved);
    EXPECT_EQ(j->status, kInstallInstalled);
    EXPECT_EQ(j->message, L"") << wide_to_narrow(j->message);
  }
  EXPECT_TRUE(test_run_unix("cd '" + test_unix_path(outside.string()) + "' && grep -qx mine " +
                                odd + " && [ $(ls -A | wc -l) -eq 1 ]",
                            root_.string()))
      << "the player's folder changed";
  EXPECT_FALSE(fs::exists(stage()));
  expect_installed(new_tree());
}

// The earlier copy's default.xbe that stays while the copy cannot be moved out of the way (on
// Windows a folder with an open file is not renamed; here something of the name `left` is in the
// way): held by another program without sharing its deletion (the system's own calls, which
// Windows takes, know that hold), or, under Wine, bound onto itself (the host's remover cannot
// unlink a mount point). The removal, which takes default.xbe first, leaves the copy as it is, its
// list and every file, a whole copy by its list that the next start removes once it can (before:
// every other file and the list went, and what stayed, default.xbe alone without a list, was judged
// a whole copy, which a start put in the game folder's place).
TEST_F(InstallReplaceTest, ACopyWhoseDefaultXbeStaysIsLeftAsItIs) {
  const TestDiscNode earlier = small_old_copy();
  const TestDiscNode tree = new_tree();
  for (const bool by_windows : {true, false}) {
    SCOPED_TRACE(removal_by(by_windows));
    if (!by_windows && (!test_under_wine() || !test_host_root())) continue;
    fs::remove_all(game_);
    fs::remove_all(stage());
    write_copy(earlier, game_);
    std::optional<RemovalBy> by(by_windows);
    HANDLE held = INVALID_HANDLE_VALUE;
    std::unique_ptr<BindMount> mounted;
    std::map<std::string, std::string> old_copy;
    {
      const AtInstallStep at([&](InstallStep step, const std::wstring&) {
        if (step != InstallStep::kBetweenRenames) return;
        old_copy = snapshot_of(stage() / "old");
        const fs::path xbe = stage() / "old" / "default.xbe";
        if (by_windows) {
          held = CreateFileW(xbe.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
          EXPECT_NE(held, INVALID_HANDLE_VALUE);
        } else {
          mounted = std::make_unique<BindMount>(xbe, xbe, root_);
          EXPECT_TRUE(wait_until([&] { return !test_mount_points_below(stage()).empty(); }));
        }
        std::ofstream(stage() / "left") << "in the way";
      });
      auto j = run(image(tree), 0, kReleaseUs);
      EXPECT_EQ(j->status, kInstallInstalled);
      EXPECT_EQ(j->message,
                L"3 of the earlier copy's files or folders could not be removed and stay in " +
                    stage().wstring() +
                    (by_windows ? L". " + reason(ERROR_SHARING_VIOLATION) +
                                      L" The launcher tries again at its next start."
                                : kMountStays));
    }
    by.reset();
    expect_installed(tree);
    EXPECT_FALSE(old_copy.empty());
    EXPECT_TRUE(snapshot_of(stage() / "old") == old_copy) << "the earlier copy changed";
    EXPECT_EQ(copy_judged(long_form(stage() / "old")), CopyJudged::kWhole);
    // Without the game folder, a start puts the earlier copy back whole.
    const fs::path moved = root_ / "moved";
    fs::remove_all(moved);
    fs::rename(game_, moved);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    mounted.reset();
    install_leftovers_clean(game_text().c_str());
    expect_installed(earlier);
    EXPECT_FALSE(fs::exists(stage()));
  }
}

// A game folder where another file system is mounted, which no rename moves: an install is refused
// before anything is copied, saying so, and what is on it stays as it was (before: the copy was
// made, and then "Lock violation. Close any program that uses them").
TEST_F(InstallReplaceTest, AnInstallIntoAMountedGameFolderIsRefusedSayingSo) {
  SKIP_WITHOUT_HOST_MOUNTS();
  const fs::path elsewhere = root_ / "elsewhere";
  write_copy(small_old_copy(), elsewhere);
  const std::map<std::string, uint64_t> there = files_on_disk(elsewhere);
  fs::create_directories(game_);
  {
    const BindMount mounted(elsewhere, game_, root_);
    ASSERT_TRUE(mounted.made()) << "a bind mount needs the rights of root";
    auto j = run(image(new_tree()), 0, kReleaseUs);
    EXPECT_EQ(j->status, kInstallFailed);
    EXPECT_EQ(std::wstring(j->message),
              L"The game files cannot be installed in " + game_text() +
                  L": another volume or file system is mounted there, and the installer puts the "
                  L"new copy in the game folder's place, which a mount point cannot give up. "
                  L"Unmount it, then install again.");
    EXPECT_EQ(j->copied, 0u);
    EXPECT_FALSE(fs::exists(stage()));
  }
  EXPECT_EQ(files_on_disk(elsewhere), there);
}

// Game files set aside, and in their place a folder another file system is mounted on, or a file
// another file is bound onto: a start puts back nothing and removes nothing, and the dialog's line
// and an install say that only an unmount helps (before: "... is a file. Move or remove it", and of
// a mounted folder "Move or remove it", the line "move game_files away"); once it is unmounted a
// start puts the whole copy back.
TEST_F(InstallReplaceTest, AMountInTheirPlaceIsToldToBeUnmounted) {
  SKIP_WITHOUT_HOST_MOUNTS();
  const fs::path elsewhere = root_ / "elsewhere";
  const TestDiscNode whole = small_new_copy();
  const std::wstring img = image(new_tree());
  for (const bool file : {false, true}) {
    SCOPED_TRACE(file ? "a file bound there" : "a folder mounted there");
    fs::remove_all(game_);
    fs::remove_all(stage());
    fs::remove_all(elsewhere);
    fs::create_directories(stage());
    std::ofstream(stage() / "torvale_install.lock").put('l');
    write_copy(whole, stage() / "new");
    write_copy(small_old_copy(), stage() / "old");
    outside_make(elsewhere);
    const std::map<std::string, std::string> aside = snapshot_of(stage());
    {
      const BindMount mounted(file ? elsewhere / "mine.xmv" : elsewhere, game_, root_);
      ASSERT_TRUE(mounted.made()) << "a bind mount needs the rights of root";
      install_leftovers_clean(game_text().c_str());
      EXPECT_TRUE(snapshot_of(stage()) == aside) << "what lies aside changed";
      EXPECT_EQ(install_aside_found(game_text().c_str()), GameFilesAside::kMounted);
      EXPECT_EQ(game_aside_text(GameFilesAside::kMounted),
                L"Game files: set aside; unmount game_files");
      auto j = run(img, 0, kReleaseNone);
      EXPECT_EQ(j->status, kInstallFailed);
      EXPECT_EQ(j->message,
                L"The game files lie aside in " + (stage() / "new").wstring() +
                    L", where an install that was stopped left them, and cannot be put back: in "
                    L"their place, " +
                    game_text() +
                    (file ? L" is a file where another file is mounted, which the launcher does "
                            L"not move."
                          : L" is a folder where another volume or file system is mounted, which "
                            L"the launcher does not move.") +
                    L" Unmount it, then start the launcher again: it puts them back.");
      EXPECT_EQ(j->copied, 0u);
      EXPECT_TRUE(snapshot_of(stage()) == aside) << "what lies aside changed";
      expect_outside_kept(elsewhere);
    }
    // Unmounted: the empty file or folder left there is a free place.
    if (file) fs::remove(game_);
    install_leftovers_clean(game_text().c_str());
    expect_installed(whole);
    EXPECT_FALSE(fs::exists(stage()));
  }
}

// The host's file system of `stage` (a loop-mounted image of ext4 of the case's own) shut down
// while it lives (every later call on it fails with an input/output error), and unmounted when it
// goes, whatever happened in the case.
class FailingVolume {
 public:
  FailingVolume(const fs::path& image, const fs::path& at, const fs::path& within)
      : at_(at), within_(within) {
    fs::create_directories(at);
    std::ofstream(at / "unmounted").put('u');
    std::ofstream(image.parent_path() / "shutdown.py")
        << "import fcntl, os, struct, sys\n"
           "folder = os.open(sys.argv[1], os.O_RDONLY)\n"
           "fcntl.ioctl(folder, 0x8004587D, struct.pack(\"I\", 2))\n";  // EXT4_IOC_SHUTDOWN
    script_ = test_unix_path((image.parent_path() / "shutdown.py").string());
    made_ = test_run_unix("truncate -s 256M '" + test_unix_path(image.string()) +
                              "' && /usr/sbin/mkfs.ext4 -q -F '" + test_unix_path(image.string()) +
                              "' && /bin/mount -o loop '" + test_unix_path(image.string()) + "' '" +
                              test_unix_path(at.string()) + "' && rmdir '" +
                              test_unix_path(at.string()) + "/lost+found'",
                          within.string());
  }
  ~FailingVolume() {
    for (const std::wstring& point : test_mount_points_below(within_)) test_unmount(point);
    EXPECT_TRUE(wait_until([&] { return test_mount_points_below(within_).empty(); }))
        << "unmounted";
  }
  FailingVolume(const FailingVolume&) = delete;
  FailingVolume& operator=(const FailingVolume&) = delete;
  bool made() const { return made_; }
  // Shuts the file system down (the host's ioctl, by the host's Python): every write, flush and
  // read on it fails from then on.
  bool shut_down() {
    return test_run_unix("/usr/bin/python3 '" + script_ + "' '" + test_unix_path(at_.string()) + "'",
                         within_.string());
  }

 private:
  fs::path at_, within_;
  std::string script_;
  bool made_ = false;
};

// An input/output error while the list of the new copy's files is flushed (the volume of the new
// copy shut down just before, as a failing disk does) is told as such, and the installed copy stays
// (before: "Not ready.", Wine's words for the error of a device that is not there).
TEST_F(InstallReplaceTest, AnInputOutputErrorAsTheListIsFlushedIsToldAsSuch) {
  SKIP_WITHOUT_HOST_MOUNTS();
  install_old();
  FailingVolume volume(root_ / "disk.img", stage(), root_);
  ASSERT_TRUE(volume.made()) << "a loop mount of an image needs the rights of root";
  std::ofstream(stage() / "torvale_install.lock").put('l');
  bool shut = false;
  {
    const AtInstallStep at([&](InstallStep step, const std::wstring&) {
      if (step == InstallStep::kListFlushing) shut = volume.shut_down();
    });
    auto j = run(image(new_tree()), 0, kReleaseUs);
    ASSERT_TRUE(shut);
    EXPECT_EQ(j->status, kInstallFailed);
    EXPECT_EQ(j->message, L"torvale_files.list could not be written into the new copy of the game "
                          L"files in " + stage().wstring() +
                          L". An input/output error: the disk or drive could not read or write "
                          L"the data.")
        << wide_to_narrow(j->message);
  }
  EXPECT_TRUE(snapshot() == before_) << "the installed copy changed";
}

// The change's two renames, the undo failing too (something took the game folder's name between
// them): the message names where each copy lies, by paths that are the folders' own (before:
// "...\game_files.installingold", the backslash lost, and then the new copy "in new"), and the next
// start, once the name is free, puts the new copy in place.
TEST_F(InstallReplaceTest, ASwapWhoseUndoFailsTooNamesWhereBothCopiesLie) {
  install_old();
  const TestDiscNode tree = new_tree();
  {
    const AtInstallStep at([](InstallStep step, const std::wstring& path) {
      if (step != InstallStep::kBetweenRenames) return;
      const HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_NE(f, INVALID_HANDLE_VALUE);
      CloseHandle(f);
    });
    auto j = run(image(tree), 0, kReleaseUs);
    EXPECT_EQ(j->status, kInstallFailed);
    EXPECT_EQ(std::wstring(j->message),
              L"The installed game files in " + game_text() +
                  L" could not be replaced, nor put back: they lie aside in " +
                  (stage() / "old").wstring() + L", and the new copy beside them, in " +
                  (stage() / "new").wstring() + L". " +
                  reason(ERROR_ALREADY_EXISTS) +
                  L" Close any program that uses them, then start the launcher again: it puts "
                  L"the new copy in place.");
  }
  EXPECT_TRUE(fs::is_regular_file(game_));
  EXPECT_TRUE(snapshot_of(stage() / "old") == before_) << "the installed copy changed";
  fs::remove(game_);
  install_leftovers_clean(game_text().c_str());
  expect_installed(tree);
  EXPECT_FALSE(fs::exists(stage()));
}

// Names that Windows cannot use, in the earlier copy: folders whose names end in a dot or a blank
// or hold a line end, links whose names hold a line end or a backslash (to a file of the player's,
// which stays), a file whose name ends in a dot. The reinstall removes them all (before: the
// folders were passed to the host's "rm -f" at every start, "Is a directory", the links stayed
// with "Invalid name", and all of it stayed in the installer's folder for good).
TEST_F(InstallReplaceTest, NamesWithDotsBlanksLineEndsOrBackslashesAreRemoved) {
  if (!test_under_wine()) GTEST_SKIP() << "the names are made by the host's own tool under Wine";
  const TestUnixTreeRemoval removal(root_.string(), fs::temp_directory_path().string());
  each_removal(root_, [&] {
    const fs::path outside = root_ / "outside";
    outside_make(outside);
    install_old();
    const std::string mine = test_unix_path((outside / "mine.xmv").string());
    {
      std::ofstream script(root_ / "names.sh", std::ios::binary);
      script << "cd '" << test_unix_path((game_ / "media").string()) << "' || exit 1\n"
             << "mkdir 'dot.' && echo a > 'dot./f'\n"
             << "mkdir 'blank ' && echo b > 'blank /f'\n"
             << "N=$(printf 'line\\012end') && mkdir \"$N\" && echo c > \"$N/f\"\n"
             << "L=$(printf 'link\\012end') && ln -s '" << mine << "' \"$L\"\n"
             << "ln -s '" << mine << "' 'back\\slash'\n"
             << "echo d > 'file.'\n";
    }
    ASSERT_TRUE(test_run_unix("sh '" + test_unix_path((root_ / "names.sh").string()) + "'",
                              root_.string()));
    const TestDiscNode tree = new_tree();
    auto j = run(image(tree), 0, kReleaseUs);
    EXPECT_EQ(j->status, kInstallInstalled);
    EXPECT_EQ(j->message, L"") << wide_to_narrow(j->message);
    EXPECT_FALSE(fs::exists(stage()));
    expect_installed(tree);
    expect_outside_kept(outside);
  });
}

// Names that the host's file system holds and Windows names cannot (a '"', a '*'), which the system
// lists but opens by no path of that name: a file, a link (to a file of the player's, which stays)
// and a folder with a file in it, in the earlier copy. The reinstall removes them all (before: each
// stayed, "Invalid name", the install ended 0 saying that the launcher tries again at its next
// start, which failed as well, and every later install was refused).
TEST_F(InstallReplaceTest, NamesWindowsCannotHoldAreRemovedWithTheEarlierCopy) {
  if (!test_under_wine()) GTEST_SKIP() << "the names are made by the host's own tool under Wine";
  const TestUnixTreeRemoval removal(root_.string(), fs::temp_directory_path().string());
  each_removal(root_, [&] {
    const fs::path outside = root_ / "outside";
    outside_make(outside);
    install_old();
    // The names made by printf of their octal codes: no '"' passes the command lines on the way.
    const std::string media = test_unix_path((game_ / "media").string());
    ASSERT_TRUE(
        test_run_unix("cd '" + media + "' && echo x > $(printf 'q\\042x') && ln -s '" +
                          test_unix_path((outside / "mine.xmv").string()) +
                          "' $(printf 'l\\042k') && mkdir $(printf 'd\\042x') && echo y > " +
                          "$(printf 'd\\042x/st\\052r')",
                      root_.string()));
    ASSERT_TRUE(test_run_unix("cd '" + media + "' && test -f $(printf 'q\\042x') && test -L " +
                                  "$(printf 'l\\042k') && test -f $(printf 'd\\042x/st\\052r')",
                              root_.string()));
    const TestDiscNode tree = new_tree();
    auto j = run(image(tree), 0, kReleaseUs);
    EXPECT_EQ(j->status, kInstallInstalled);
    EXPECT_EQ(j->message, L"") << wide_to_narrow(j->message);
    EXPECT_FALSE(fs::exists(stage()));
    expect_installed(tree);
    expect_outside_kept(outside);
  });
}

// A name Windows cannot use is renamed by the host's mv, started with its arguments and no shell,
// into a name of the installer's own that nothing has, no link either, and nothing is made or
// removed through a link: with a link that leads nowhere at torvale_removed_1 and one at
// torvale_removed_1.refused to a folder outside, the folder ending in a dot goes and the folder
// outside stays as it was (before: the rename onto the first link failed, and the shell's mark of
// the refusal made a file through the second, outside, which the launcher then deleted through it,
// and the folder stayed, "Remove it with the host's own tools"). A link whose name Windows cannot
// use, whose target goes while it is renamed, is told as renamed, and goes (before: the wait for
// the new name, which then led nowhere, ran out, and the link was told as one the host refused to
// rename).
TEST_F(InstallReplaceTest, ANameWindowsCannotUseIsRenamedThroughNoLink) {
  if (!test_under_wine()) GTEST_SKIP() << "the names are made by the host's own tool under Wine";
  const TestUnixTreeRemoval removal(root_.string(), fs::temp_directory_path().string());
  const fs::path outside = root_ / "outside";
  const fs::path marks = root_ / "marks";
  const TestDiscNode tree = new_tree();
  struct Case {
    const char* what;
    // The host's shell commands, in the earlier copy's media folder, of the Unix paths of
    // root_\nowhere, marks\made and outside\gone.xmv.
    std::function<std::string(const std::string&, const std::string&, const std::string&)> made;
    const wchar_t* renaming;  // the name whose rename removes outside\gone.xmv
  };
  const Case cases[] = {
      {"links at the free names",
       [](const std::string& nowhere, const std::string& mark, const std::string&) {
         return "mkdir 'dot.' && echo a > 'dot./f' && ln -s '" + nowhere +
                "' torvale_removed_1 && ln -s '" + mark + "' torvale_removed_1.refused";
       },
       nullptr},
      {"a link whose target goes while it is renamed",
       [](const std::string&, const std::string&, const std::string& gone) {
         return "ln -s '" + gone + "' $(printf 'l\\042k')";
       },
       L"l\"k"},
  };
  for (const bool by_windows : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + removal_by(by_windows));
      const RemovalBy by(by_windows);
      folder_clear(root_.wstring().c_str());
      outside_make(outside);
      std::ofstream(outside / "gone.xmv") << "goes";
      fs::create_directories(marks);
      install_old();
      // The folder's time as the system gives it, in units of 100 ns (the C library's is in
      // seconds).
      const auto written = [&] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(marks.c_str(), GetFileExInfoStandard, &data);
        return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
               data.ftLastWriteTime.dwLowDateTime;
      };
      const uint64_t marks_time = written();
      ASSERT_TRUE(test_run_unix("cd '" + test_unix_path((game_ / "media").string()) + "' && " +
                                    c.made(test_unix_path((root_ / "nowhere").string()),
                                           test_unix_path((marks / "made").string()),
                                           test_unix_path((outside / "gone.xmv").string())),
                                root_.string()));
      const AtInstallStep at([&](InstallStep step, const std::wstring& path) {
        if (step == InstallStep::kNameRenaming && c.renaming != nullptr &&
            ends_with(path, std::wstring(L"\\") + c.renaming)) {
          fs::remove(outside / "gone.xmv");
        }
      });
      auto j = run(image(tree), 0, kReleaseUs);
      EXPECT_EQ(j->status, kInstallInstalled);
      EXPECT_EQ(j->message, L"") << wide_to_narrow(j->message);
      EXPECT_FALSE(fs::exists(stage()));
      expect_installed(tree);
      expect_outside_kept(outside);
      EXPECT_TRUE(fs::is_empty(marks));
      EXPECT_EQ(written(), marks_time) << "something was made in " << marks;
    }
}

// What a stopped install left is removed at the next start without removing anything a link there
// leads to (before, under Wine: the file outside was deleted and the folder outside emptied; a
// lock file that was a link had the file it led to deleted, and an empty folder a linked game
// folder led to was removed). A stage whose lock file is a link is not the installer's and stays.
TEST_F(InstallReplaceTest, WhatAStoppedInstallLeftIsRemovedWithoutFollowingALink) {
  if (!test_under_wine()) GTEST_SKIP() << "the links are made by the host's own tool under Wine";
  // Whatever the case leaves (links too, which Wine shows no Windows program when they lead
  // nowhere) goes with the host's own tool.
  const TestUnixTreeRemoval removal(root_.string(), fs::temp_directory_path().string());
  const fs::path outside = root_ / "outside";
  const TestDiscNode old_tree = small_old_copy();
  const TestDiscNode whole = small_new_copy();
  struct Case {
    const char* what;
    const char* game;    // what the game folder holds: "old", "new" or "link" (to outside\empty)
    const char* holds;   // what the stage holds: "copying", "old", "new"
    const char* link;    // below the stage
    const char* target;  // below `outside`
    const char* after;   // what the game folder holds afterwards: "old" or "new"
    bool stage_stays;
  } cases[] = {
      {"a file of the half-made copy", "old", "copying", "copying\\media\\clip.xmv", "mine.xmv",
       "old", false},
      {"a folder of the old copy being removed", "new", "old", "old\\media\\clips", "dir", "new",
       false},
      {"the lock file", "old", "copying", "torvale_install.lock", "mine.xmv", "old", true},
      {"the game folder, between the renames", "link", "new", nullptr, nullptr, "new", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_clear(root_.wstring().c_str());
    outside_make(outside);
    fs::create_directories(outside / "empty");
    const std::string game = c.game;
    if (game == "link") {
      ASSERT_TRUE(unix_link(outside / "empty", game_, root_));
    } else {
      write_copy(game == "new" ? whole : old_tree, game_);
    }
    const std::string holds = c.holds;
    if (holds == "copying") {
      fs::create_directories(stage() / "copying" / "media");
      std::ofstream(stage() / "copying" / "media" / "half.bin") << "half";
    } else {
      write_copy(holds == "new" ? whole : old_tree, stage() / holds);
    }
    const bool lock_link = c.link != nullptr && std::string(c.link) == "torvale_install.lock";
    if (!lock_link) std::ofstream(stage() / "torvale_install.lock").put('l');
    if (c.link != nullptr) {
      ASSERT_TRUE(unix_link(outside / c.target, stage() / c.link, root_));
    }

    install_leftovers_clean(game_.wstring().c_str());
    expect_outside_kept(outside);
    EXPECT_TRUE(fs::is_directory(outside / "empty"));
    expect_installed(std::string(c.after) == "new" ? whole : old_tree);
    EXPECT_EQ(fs::exists(stage()), c.stage_stays);
  }
}

// The free space is counted for the new copy beside the installed one, which stays until the new
// one is whole (before: replacing the other release counted the installed files as free).
TEST_F(InstallReplaceTest, TheFreeSpaceCheckCountsTheNewCopyBesideTheOld) {
  const fs::path at = root_ / "volume";
  SmallVolume volume(at, 100 * 1024);
  if (!volume.made()) GTEST_SKIP() << "mounting a small volume needs the rights of root";
  game_ = at / "game_files";
  fs::create_directories(game_);
  write_tree(TestDiscNode::folder("", {TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, 1))}),
             game_);
  {
    std::ofstream big(game_ / "big.bin", std::ios::binary);
    const std::string mib(1u << 20, 'b');
    for (int i = 0; i < 40; ++i) big.write(mib.data(), mib.size());
  }
  before_ = snapshot();
  // 10 MiB of European files: 74 MiB asked for, some 60 MiB free beside the installed 40.
  const TestDiscNode tree = TestDiscNode::folder(
      "", {TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, 2)),
           TestDiscNode::file("data.bin", 10u << 20, 8)});
  auto j = run(image(tree), kInstallModeReplace, kReleaseUs);
  EXPECT_EQ(j->status, kInstallFailed);
  wchar_t want[256];
  std::swprintf(want, 256,
                L"There is not enough free space: the game needs %.1f GB for its new copy, beside "
                L"the installed one, which stays until the new copy is whole.",
                static_cast<double>((10u << 20) + 6000) / 1073741824.0);
  EXPECT_EQ(j->message, want);
  EXPECT_TRUE(snapshot() == before_);
  EXPECT_FALSE(fs::exists(at / "game_files.installing"));
}

// A volume without a file left (its inodes used up) and a read-only one: the message names the
// writing side, the new copy's folder (where the write failed: the game folder was not written)
// and the reason; the installed copy stays. Out of inodes is told as such, not as a full disk
// (under Wine the system says ERROR_DISK_FULL, with megabytes free), also where a folder of the
// new copy is what finds no inode left (before: "The system cannot find the path specified.").
TEST_F(InstallReplaceTest, AFullOrReadOnlyVolumeIsToldWithTheWritingSideAndTheReason) {
  const TestDiscNode tree = TestDiscNode::folder("", {
      TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, 1)),
      TestDiscNode::file("f1.bin", 100, 1), TestDiscNode::file("f2.bin", 100, 2),
      TestDiscNode::file("f3.bin", 100, 3), TestDiscNode::file("f4.bin", 100, 4),
      TestDiscNode::file("f5.bin", 100, 5), TestDiscNode::file("f6.bin", 100, 6),
      TestDiscNode::file("f7.bin", 100, 7), TestDiscNode::file("f8.bin", 100, 8),
  });
  // default.xbe and a file four folders down: whichever comes first, a folder finds no inode.
  TestDiscNode down = TestDiscNode::folder("d4", {TestDiscNode::file("deep.bin", 100, 9)});
  for (const char* name : {"d3", "d2", "d1"}) down = TestDiscNode::folder(name, {down});
  const TestDiscNode deep =
      TestDiscNode::folder("", {TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, 1)), down});
  const struct {
    const char* what;
    const TestDiscNode* tree;
    const wchar_t* file;  // the file the message names; null: any of the flat tree's
  } cases[] = {{"files", &tree, nullptr}, {"folders", &deep, L"d1\\d2\\d3\\d4\\deep.bin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring img = image(*c.tree, 0, c.file == nullptr ? "flat.iso" : "deep.iso");
    const fs::path at = root_ / (std::string("no_inodes_") + c.what);
    // The volume's root, the game folder and its 3 files, the new copy's folder, its lock file,
    // the copy's folder and 3 files or folders of the copy: the next finds no inode left.
    SmallVolume volume(at, 80 * 1024, "nr_inodes=11");
    if (!volume.made()) GTEST_SKIP() << "mounting a small volume needs the rights of root";
    game_ = at / "game_files";
    write_tree(game_tree(1), game_);
    fs::remove_all(game_ / "media");
    std::ofstream(game_ / "STARTUP.IDX") << "x";
    before_ = snapshot();
    auto j = run(img, 0, kReleaseUs);
    EXPECT_EQ(j->status, kInstallFailed);
    const std::wstring message = j->message;
    const std::wstring middle = L" could not be written into the new copy of the game files in " +
                                stage().wstring() +
                                L". The volume can hold no more files or folders, though it still "
                                L"has ";
    const size_t at_middle = message.find(middle);
    ASSERT_NE(at_middle, std::wstring::npos) << wide_to_narrow(message);
    if (c.file != nullptr) {
      EXPECT_EQ(message.substr(0, at_middle), c.file);
    }
    EXPECT_TRUE(ends_with(message, L" MB free.")) << wide_to_narrow(message);
    const double mb = std::wcstod(message.c_str() + at_middle + middle.size(), nullptr);
    EXPECT_GT(mb, 60.0) << wide_to_narrow(message);
    EXPECT_LE(mb, 80.0) << wide_to_narrow(message);
    EXPECT_TRUE(snapshot() == before_);
    EXPECT_FALSE(fs::exists(stage()));
  }
  // The new copy's folder, or its lock file, is what finds no inode left: told the same way, and
  // nothing of the new copy's folder stays (before: the folder made for it stayed, empty). With
  // less than a megabyte free the volume may as well be out of bytes: told as full.
  const struct {
    const char* what;
    int inodes;  // the volume's root, the game folder and its 3 files, and the new copy's folder
    int kib;
  } beside[] = {{"the new copy's folder", 5, 80 * 1024},
                {"its lock file", 6, 80 * 1024},
                {"its lock file, less than a megabyte free", 6, 1000}};
  const TestDiscNode installed = TestDiscNode::folder(
      "", {TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, 1)),
           TestDiscNode::file("readme.txt", 17, 5), TestDiscNode::file("STARTUP.IDX", 1, 6)});
  for (const auto& c : beside) {
    SCOPED_TRACE(c.what);
    const fs::path at =
        root_ / ("no_inodes_" + std::to_string(c.inodes) + "_" + std::to_string(c.kib));
    SmallVolume volume(at, c.kib, "nr_inodes=" + std::to_string(c.inodes));
    ASSERT_TRUE(volume.made()) << "mounting a small volume needs the rights of root";
    game_ = at / "game_files";
    write_tree(installed, game_);
    before_ = snapshot();
    auto j = run(image(tree), 0, kReleaseUs);
    EXPECT_EQ(j->status, kInstallFailed);
    const std::wstring message = j->message;
    const std::wstring head = L"The new copy of the game files could not be made in " +
                              stage().wstring() + L", beside the game folder. ";
    const std::wstring entries =
        head + L"The volume can hold no more files or folders, though it still has ";
    if (c.kib < 1024) {
      EXPECT_EQ(message, head + reason(ERROR_DISK_FULL));
    } else {
      EXPECT_EQ(message.substr(0, entries.size()), entries) << wide_to_narrow(message);
      EXPECT_TRUE(ends_with(message, L" MB free.")) << wide_to_narrow(message);
    }
    EXPECT_TRUE(snapshot() == before_);
    EXPECT_FALSE(fs::exists(stage()));
  }
  {
    const fs::path at = root_ / "read_only";
    SmallVolume volume(at, 8 * 1024);
    if (!volume.made()) GTEST_SKIP() << "mounting a small volume needs the rights of root";
    game_ = at / "game_files";
    write_tree(game_tree(1), game_);
    before_ = snapshot();
    ASSERT_TRUE(volume.read_only());
    // What the system says of a folder made there.
    ASSERT_FALSE(CreateDirectoryW((at / "probe").c_str(), nullptr));
    const DWORD error = GetLastError();
    auto j = run(image(tree), 0, kReleaseUs);
    expect_kept(*j, kInstallFailed,
                L"The new copy of the game files could not be made in " + stage().wstring() +
                    L", beside the game folder. " + reason(error));
  }
}

// Paths beyond 260 characters: a source folder whose files' paths pass it, and the new copy's
// files beside the game folder, whose paths pass it too (before: "could not be written", and the
// deep source files were not even listed). In the game folder itself each path holds 259
// characters at most, all the game opens.
TEST_F(InstallReplaceTest, PathsBeyond260CharactersAreReadAndWritten) {
  ASSERT_LT(root_.wstring().size(), 100u);
  const std::wstring dir1(60, L'd'), name(80, L'n');
  const size_t inside = dir1.size() + 1 + name.size();
  // A game folder whose deep file has a path of 259 characters there.
  const fs::path deep =
      root_ / std::wstring(259 - 1 - inside - root_.wstring().size() - 1 - 11, L'g');
  game_ = deep / "game_files";
  ASSERT_EQ(game_.wstring().size() + 1 + inside, 259u);
  make_dirs_long(game_);
  const fs::path src = root_ / std::wstring(120, L'p') / L"src";
  make_dirs_long(src / dir1);
  ASSERT_TRUE(write_long(src / L"default.xbe",
                         [] {
                           auto b = xbe_bytes(0x515801A1, 1);
                           return std::string(b.begin(), b.end());
                         }()));
  ASSERT_TRUE(write_long(src / dir1 / name, "deep file"));
  ASSERT_GT((src / dir1 / name).wstring().size(), 260u);
  ASSERT_GT((deep / L"game_files.installing" / L"copying" / dir1 / name).wstring().size(), 260u);
  auto j = run(src.wstring(), 0, kReleaseNone);
  EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
  EXPECT_EQ(read_long(game_ / dir1 / name), "deep file");
  EXPECT_EQ(read_long(game_ / L"default.xbe").size(), 6000u);
  EXPECT_FALSE(fs::exists(long_form(deep / "game_files.installing")));
}

// A path inside the source longer than the 259 characters a listed file can have is refused with
// a message that says so (before: it was cut to a name the source does not hold, and installed
// under it); from a folder and from a disc image.
TEST_F(InstallReplaceTest, APathTooLongForTheInstallerIsRefusedAndTheInstalledCopyKept) {
  install_old();
  const std::wstring a(100, L'a'), b(100, L'b'), c(69, L'c');
  const std::wstring rel = a + L"\\" + b + L"\\" + c;  // 271 characters
  const std::wstring want =
      L"A file of the source has a path of 271 characters inside the game folder, more than the "
      L"259 the installer can use, so nothing was installed: " +
      rel;
  const fs::path src = root_ / L"src";
  make_dirs_long(src / a / b);
  ASSERT_TRUE(write_long(src / L"default.xbe", [] {
    auto x = xbe_bytes(0x515801A1, 1);
    return std::string(x.begin(), x.end());
  }()));
  ASSERT_TRUE(write_long(src / a / b / c, "x"));
  auto j = run(src.wstring(), 0, kReleaseUs);
  expect_kept(*j, kInstallFailed, want);

  const std::string na(a.begin(), a.end()), nb(b.begin(), b.end()), nc(c.begin(), c.end());
  const TestDiscNode tree = TestDiscNode::folder("", {
      TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, 1)),
      TestDiscNode::folder(na, {TestDiscNode::folder(nb, {TestDiscNode::file(nc, 1, 1)})}),
  });
  j = run(image(tree), 0, kReleaseUs);
  expect_kept(*j, kInstallFailed, want);
}

// --- cases on the stand-in progress dialog: something happens while a given line is shown -----

class InstallReplaceDialogTest : public InstallReplaceTest {
 protected:
  void SetUp() override {
    InstallReplaceTest::SetUp();
    if (dlg_.status == nullptr) GTEST_SKIP() << "no display for the stand-in dialog (run under Xvfb)";
    ASSERT_EQ(GetDlgItem(dlg_.dialog, kInstallStatusLine), dlg_.status);
  }
  std::unique_ptr<InstallJob> run_on_dialog(const std::wstring& src, int mode = 0,
                                            int installed = kReleaseUs) {
    auto j = job(src, mode, installed);
    dlg_.run(j.get());
    EXPECT_TRUE(FakeDialog::done);
    return j;
  }
  FakeDialog dlg_;
};

// Cancel during the copy: status 3, and the installed copy as it was (before: the earlier files
// of the new copy stayed among the old ones and default.xbe was gone: "not installed yet").
TEST_F(InstallReplaceDialogTest, ACancelledReinstallKeepsTheInstalledCopyExactly) {
  install_old();
  FakeDialog::cancel_at_copy(2);
  auto j = run_on_dialog(image(new_tree()));
  expect_kept(*j, kInstallCancelled, L"Cancelled.");
  EXPECT_EQ(FakeDialog::lines[0], L"Checking the game's version...");
  EXPECT_GE(FakeDialog::progress_messages, 1);
}

// The source's files vanish while it is copied (a drive taken away): the next file cannot be
// opened, which the message says, naming the reading side.
TEST_F(InstallReplaceDialogTest, ASourceThatVanishesKeepsTheInstalledCopyExactly) {
  install_old();
  const TestDiscNode tree = TestDiscNode::folder("", {
      TestDiscNode::data("default.xbe", xbe_bytes(0x515801A1, 1)),
      TestDiscNode::file("a.bin", 10, 1), TestDiscNode::file("b.bin", 10, 2),
      TestDiscNode::file("c.bin", 10, 3)});
  const std::wstring src = folder(tree);
  FakeDialog::on_line = [&](const std::wstring& line, int copies) {
    if (copies != 1) return;
    for (const auto& e : fs::directory_iterator(src)) {
      if (e.path().filename().wstring() != line.substr(8)) fs::remove(e.path());
    }
  };
  auto j = run_on_dialog(src);
  ASSERT_GE(FakeDialog::lines.size(), 3u);
  expect_kept(*j, kInstallFailed,
              FakeDialog::lines[2].substr(8) + L" could not be read from your copy of the game. " +
                  reason(ERROR_FILE_NOT_FOUND));
}

// The source's default.xbe changes after it was checked: the new copy is judged again before it
// takes the installed one's place, and is not installed.
TEST_F(InstallReplaceDialogTest, ADefaultXbeThatChangesDuringTheCopyIsNotInstalled) {
  install_old();
  const std::wstring src = folder(new_tree());
  FakeDialog::on_line = [&](const std::wstring& line, int) {
    if (line != L"Copying default.xbe") return;
    std::fstream f(fs::path(src) / "default.xbe", std::ios::binary | std::ios::in | std::ios::out);
    f.write(std::string(64, '\0').data(), 64);
  };
  testing::internal::CaptureStderr();
  auto j = run_on_dialog(src);
  const std::string said = testing::internal::GetCapturedStderr();
  // The box in plain words, what the new copy's file is on standard error.
  expect_kept(*j, kInstallFailed,
              L"The default.xbe of the new copy is not the one that was checked, so the installed "
              L"game files stay as they were. Install again from a copy that does not change "
              L"meanwhile.");
  EXPECT_EQ(said, "torvale_launcher: " + stage().string() +
                      "\\copying\\default.xbe is damaged or incomplete: it does not begin with "
                      "\"XBEH\" (as checked before the copy it is the US release)\n");
}

// A game program that starts on the installed copy while the new one is made, and another program
// that holds the installed folder (its current folder, say): the installed copy is not replaced,
// and the message says why.
// A program that holds it as the game does (no files can be added) but is not the game is told as
// another program. Each case has a game folder of its own: a game claim stays in this process.
TEST_F(InstallReplaceDialogTest, AnInstalledCopyInUseWhenTheNewOneIsReadyStays) {
  enum Holder { kGameProgram, kOtherSharingWrites, kOtherSharingReads };
  const struct {
    const char* what;
    Holder holder;
  } cases[] = {{"a game program", kGameProgram},
               {"another program", kOtherSharingWrites},
               {"another program that shares reading only", kOtherSharingReads}};
  const fs::path root_game = game_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    game_ = root_game.wstring() + L"_" + std::to_wstring(static_cast<int>(c.holder));
    install_old();
    HANDLE held = nullptr;
    FakeDialog::on_line = [&](const std::wstring&, int copies) {
      if (copies != 1 || held != nullptr) return;
      held = c.holder == kGameProgram
                 ? static_cast<HANDLE>(game_folder_claim(game_.string().c_str()))
                 : CreateFileW(game_.c_str(), FILE_TRAVERSE,
                               c.holder == kOtherSharingReads ? FILE_SHARE_READ
                                                              : FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    };
    auto j = run_on_dialog(image(new_tree()));
    ASSERT_TRUE(held != nullptr && held != INVALID_HANDLE_VALUE);
    CloseHandle(held);
    const std::wstring told[] = {
        L"The game is running from " + game_text() +
            L". Close the game, then install the game files again.",
        L"The installed game files in " + game_text() +
            L" could not be replaced, so they stay as they were. " +
            reason(ERROR_SHARING_VIOLATION) +
            L" Close any program that uses them, then install again.",
        L"Another program has the game folder " + game_text() +
            L" open, so the installed game files cannot be replaced. Close that program, then "
            L"install the game files again."};
    expect_kept(*j, kInstallFailed, told[c.holder]);
  }
}

// A first install whose new copy is whole but cannot take the game folder's place (another program
// holds the empty game folder): the new copy is removed, and a file of it that cannot be removed
// (under Wine a pipe, which no handle deletes; on Windows a file another program holds) stops
// that removal part way, with the copy's name unfreed (here nothing can be moved into the folder
// `left`). No part of the copy is left under its name, which a start takes for game files to put
// back: the copy stays whole, and the next start puts it in place (before: the start put what
// the removal left, the pipe alone, in the game folder's place).
TEST_F(InstallReplaceDialogTest, ACopyWhoseRemovalStopsPartWayIsNeverPutBackInPart) {
  if (!test_under_wine()) GTEST_SKIP() << "the pipe is made by the host's own tool under Wine";
  const TestUnixTreeRemoval removal(root_.string(), fs::temp_directory_path().string());
  fs::create_directories(game_);  // as install_run makes it for a first install
  const TestDiscNode tree = new_tree();
  const fs::path pipe = stage() / "copying" / "pipe";
  HANDLE held = nullptr;
  FakeDialog::on_line = [&](const std::wstring&, int copies) {
    if (copies != 1 || held != nullptr) return;
    EXPECT_TRUE(test_run_unix("mkfifo '" + test_unix_path(pipe.string()) + "'", root_.string()));
    std::ofstream(stage() / "left") << "in the way";
    held = CreateFileW(game_.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  };
  auto j = run_on_dialog(image(tree), 0, kReleaseNone);
  ASSERT_TRUE(held != nullptr && held != INVALID_HANDLE_VALUE);
  CloseHandle(held);
  EXPECT_EQ(j->status, kInstallFailed);
  // None are installed (before: "the installed game files cannot be replaced").
  EXPECT_EQ(std::wstring(j->message),
            L"Another program has the game folder " + game_text() +
                L" open, so the game files cannot be installed there. Close that program, then "
                L"install the game files again.");
  EXPECT_EQ(files_on_disk(stage() / "new").size(), 5u) << "the copy left in part";

  ASSERT_TRUE(test_run_unix("rm -f '" + test_unix_path((stage() / "new" / "pipe").string()) +
                                "' '" + test_unix_path((stage() / "left").string()) + "'",
                            root_.string()));
  install_leftovers_clean(game_text().c_str());
  expect_installed(tree);
  EXPECT_FALSE(fs::exists(stage()));
}

// Two installs into one game folder at once (two launchers): the second is refused with a message
// that says why, and the first installs its copy whole (before: they ran side by side and left a
// folder of both releases' files, or one failed on a sharing violation it did not name).
TEST_F(InstallReplaceDialogTest, OneInstallAtATimePerGameFolder) {
  install_old();
  const TestDiscNode first = new_tree();
  const std::wstring first_src = image(first, 0, "first.iso");
  const std::wstring second_src = image(game_tree(2), 0, "second.iso");
  std::unique_ptr<InstallJob> second;
  FakeDialog::on_line = [&](const std::wstring&, int copies) {
    if (copies == 1 && !second) second = run(second_src, kInstallModeReplace, kReleaseUs);
  };
  auto j = run_on_dialog(first_src);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, kInstallFailed);
  EXPECT_EQ(std::wstring(second->message),
            L"The game files are being installed into " + game_text() +
                L" by another launcher. Let that install end, then install again if need be.");
  EXPECT_EQ(j->status, kInstallInstalled) << wide_to_narrow(j->message);
  expect_installed(first);
  EXPECT_FALSE(fs::exists(stage()));
}

// A volume that fills while the new copy is written: the message names the writing side and the
// system's reason, and the installed copy stays.
TEST_F(InstallReplaceDialogTest, AVolumeThatFillsDuringTheCopyIsTold) {
  const fs::path at = root_ / "volume";
  SmallVolume volume(at, 90 * 1024);
  if (!volume.made()) GTEST_SKIP() << "mounting a small volume needs the rights of root";
  game_ = at / "game_files";
  install_old();
  FakeDialog::on_line = [&](const std::wstring&, int copies) {
    if (copies != 1) return;
    // Another program takes what is left of the volume.
    std::ofstream filler(at / "filler.bin", std::ios::binary);
    const std::string mib(1u << 20, 'f');
    for (int i = 0; i < 90 && filler.write(mib.data(), mib.size()); ++i) {
    }
  };
  auto j = run_on_dialog(image(new_tree()));
  EXPECT_EQ(j->status, kInstallFailed);
  const std::wstring told = L" could not be written into the new copy of the game files in " +
                            stage().wstring() + L". " + reason(ERROR_DISK_FULL);
  EXPECT_TRUE(ends_with(j->message, told)) << wide_to_narrow(j->message);
  fs::remove(at / "filler.bin");
  expect_kept(*j, kInstallFailed, j->message);
}

// The status lines of a change to the other release: the removal of its files comes once the new
// copy is whole, as the last step.
TEST_F(InstallReplaceDialogTest, StatusLinesOfAChangeToTheOtherRelease) {
  write_tree(game_tree(2), game_);
  const TestDiscNode tree = game_tree(1);
  auto j = run_on_dialog(image(tree), kInstallModeReplace, kReleaseEuropean);
  EXPECT_EQ(j->status, kInstallInstalled);
  ASSERT_GE(FakeDialog::lines.size(), 3u);
  EXPECT_EQ(FakeDialog::lines[0], L"Checking the game's version...");
  EXPECT_EQ(FakeDialog::lines[1].rfind(L"Copying ", 0), 0u);
  EXPECT_EQ(FakeDialog::lines.back(), L"Removing the other release's game files...");
  expect_installed(tree);
}

}  // namespace
