// The list of a copy's files, which the launcher's install puts in the game folder, as the title
// sees it: the kernel's file layer set up as the game program sets it up (copy_list_own_file_add
// for its game folder, then paths_init of that folder, in the UTF-8 code page), and the title's
// file exports called on it. The file layer is set up once per process: this program holds one
// case.
#include "program/install_aside.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "runtime/core/host_file.h"
#include "runtime/kernel/files/files_exports_fixture.h"

namespace {

// The file exports' fixture with the folders of the game program's own set-up instead of the
// fixture's: a game folder under the case's folder, and the save folder in the case's stand-in for
// the local application data (RECOMP_SAVE_DIR unset), both as they were again at the end.
class CopyListOfTheGameFolder : public FileExportsTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    guest_range_ram_size_set(kRamSize);
    fs::remove_all(root);
    for (const char* name : {"LOCALAPPDATA", "RECOMP_SAVE_DIR"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value)
                                                 : std::nullopt);
    }
    fs::create_directories(root / "appdata");
    test_setenv("LOCALAPPDATA", (root / "appdata").string().c_str());
    test_setenv("RECOMP_SAVE_DIR", nullptr);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) test_setenv(name, value ? value->c_str() : nullptr);
    FileExportsTest::TearDown();
  }

  // The answer to an open for reading of `name` with the options `options` (0x21: as a folder),
  // the handle of one that succeeds closed again.
  uint32_t opened(const std::string& name, uint32_t options) {
    const uint32_t status = create(name.c_str(), 0x80000000, 1, options);
    if (status == STATUS_SUCCESS) close(ld32(kHandle));
    return status;
  }
  // The names a listing of the folder open as `folder` gives, with `mask` (none: every name).
  std::multiset<std::string> listed(uint32_t folder, const char* mask) {
    std::multiset<std::string> names;
    // The mask as a counted string, written as an object's name is (its attributes unused).
    constexpr uint32_t kMask = 0x21000, kMaskAttributes = 0x21400;
    if (mask != nullptr) put_object_name(kMask, kMaskAttributes, mask);
    const uint32_t mask_va = mask != nullptr ? kMask : 0;
    for (uint32_t restart = 1;; restart = 0) {
      const uint32_t args[] = {folder, 0, 0, 0, kIosb, kBuffer, 512, 1, mask_va, restart};
      for (int k = 9; k >= 0; --k) c.push(args[k]);
      bridge_NtQueryDirectoryFile();
      c.g_esp += 40;
      if (c.g_eax != STATUS_SUCCESS) {
        EXPECT_EQ(c.g_eax, STATUS_NO_MORE_FILES) << "the listing's end";
        return names;
      }
      names.emplace(reinterpret_cast<char*>(guest_base + kBuffer + 64), ld32(kBuffer + 60));
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The title never sees the list: no listing of the game folder shows it, by any way to that folder
// and any mask, and an open or a look at it by any spelling (its name, in capitals, with a trailing
// dot or blank, by the short name the host gives it; from the root of each of the title's names
// for the game folder, or relative to an open folder of it) answers as for a name that is not
// there. The game's other files beside it are listed and open as ever.
TEST_F(CopyListOfTheGameFolder, TheTitleNeverSeesTheList) {
  ASSERT_FALSE(paths_initialised()) << "the file layer is set up once per process";
  fs::create_directories(game / "media");
  put(game / "default.xbe", "the game's");
  put(game / "media" / "data.bin", "0123456789");
  put(game / host_utf8(kCopyListName),
      std::string(kCopyListHead) + "\n" + copy_list_line(10, L"default.xbe") +
          copy_list_line(10, L"media\\data.bin") + copy_list_end(2));

  // As the game program: the list made its own, then the kernel's folders set up.
  copy_list_own_file_add(game.string());
  paths_init(game.string().c_str());
  ASSERT_EQ(fs::path(paths_game_dir()), game);
  ASSERT_EQ(fs::path(paths_save_dir()).parent_path(), root / "appdata");

  const std::string list = host_utf8(kCopyListName);
  std::string upper = list;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::vector<std::string> spellings = {list, upper, list + ".", list + " "};
  wchar_t shorter[MAX_PATH];
  const DWORD n = GetShortPathNameW((game / list).wstring().c_str(), shorter, MAX_PATH);
  ASSERT_TRUE(n > 0 && n < MAX_PATH);
  const std::string short_name = fs::path(shorter).filename().string();
  if (short_name != list) spellings.push_back(short_name);

  const std::multiset<std::string> game_names = {"default.xbe", "media"};
  const char* const masks[] = {nullptr, "*", "*.list", "torvale_files.list", "TORVAL*"};
  for (const char* folder : {"D:\\", "\\Device\\CdRom0\\", "\\??\\D:\\"}) {
    SCOPED_TRACE(folder);
    root_dir = 0;
    ASSERT_EQ(create(folder, 0x80000000, 1, 0x21), STATUS_SUCCESS);
    const uint32_t dir = ld32(kHandle);
    for (const char* mask : masks) {
      const std::multiset<std::string> names = listed(dir, mask);
      const std::multiset<std::string> want =
          mask == nullptr || std::strcmp(mask, "*") == 0 ? game_names
                                                         : std::multiset<std::string>{};
      EXPECT_EQ(names, want) << (mask != nullptr ? mask : "no mask");
    }
    for (const bool relative : {false, true}) {
      const std::string base = relative ? std::string() : folder;
      root_dir = relative ? dir : 0;
      for (const std::string& spelling : spellings) {
        SCOPED_TRACE((relative ? "relative to the folder, as \"" : "as \"") + base + spelling +
                     "\"");
        EXPECT_EQ(opened(base + spelling, 0x20), STATUS_OBJECT_NAME_NOT_FOUND);
        EXPECT_EQ(opened(base + spelling, 0x21), STATUS_OBJECT_NAME_NOT_FOUND);
        EXPECT_EQ(full_attributes((base + spelling).c_str()), STATUS_OBJECT_NAME_NOT_FOUND);
      }
      for (const char* other : {"default.xbe", "media\\data.bin"}) {
        SCOPED_TRACE(base + other);
        ASSERT_EQ(create((base + other).c_str(), 0x80000000, 1), STATUS_SUCCESS);
        const uint32_t file = ld32(kHandle);
        const std::string want = text(game / fs::path(other).relative_path());
        EXPECT_EQ(transfer(bridge_NtReadFile, file, static_cast<uint32_t>(want.size()), 0),
                  STATUS_SUCCESS);
        EXPECT_EQ(buffer(static_cast<uint32_t>(want.size())), want);
        close(file);
        EXPECT_EQ(full_attributes((base + other).c_str()), STATUS_SUCCESS);
      }
    }
    root_dir = 0;
    close(dir);
  }
  EXPECT_EQ(text(game / list).rfind(kCopyListHead, 0), 0u) << "the list stays as it was";
}

}  // namespace
