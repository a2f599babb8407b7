// The file exports kept inside the game, save and user-data folders under links, races and closes,
// and the host answers that the POSIX side gives as Windows does. Races are played out at the host
// seam's own step hook (files_os_test_hooks), just before the host call that acts, so each runs
// the same way every time. Both builds run the cases; where the two hosts cannot answer alike the
// case says so.
#include "runtime/kernel/files/files_exports_fixture.h"

#include <functional>
#include <mutex>

#include "runtime/kernel/files/files_os.h"

#ifdef _WIN32
#include "runtime/core/testing/test_unix_win32.h"
#endif

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

// The step hook of the running case.
std::function<void(FilesOsStep, uint64_t, const std::string&)> g_step;

void step_hook(FilesOsStep step, uint64_t handle, const std::string& path) {
  if (g_step) g_step(step, handle, path);
}

// Guest calls made on a host thread of their own, with their own guest stack and records.
class GuestThread {
 public:
  explicit GuestThread(uint32_t base) : base_(base) {}
  // NtCreateFile; the guest handle, or 0 with *status set.
  uint32_t open(const char* xbox, uint32_t access, uint32_t disposition, uint32_t options,
                uint32_t* status) {
    put_name(xbox);
    st32(handle(), 0);
    *status = call(bridge_NtCreateFile, {handle(), access, attr(), iosb(), 0, 0, 7, disposition, options});
    return ld32(handle());
  }
  uint32_t rename(uint32_t h, const char* to) {
    const uint32_t record = base_ + 0x600;
    const uint16_t n = static_cast<uint16_t>(std::strlen(to));
    st32(record, 0);
    st32(record + 4, 0);
    st16(record + 8, n);
    st16(record + 10, n);
    st32(record + 12, record + 16);
    std::memcpy(guest_base + record + 16, to, n);
    return call(bridge_NtSetInformationFile, {h, iosb(), record, 16, 10});
  }
  uint32_t close(uint32_t h) { return call(bridge_NtClose, {h}); }
  // NtReadFile of `n` bytes at offset 0; what was read ("" when the status is not 0).
  std::string read(uint32_t h, uint32_t n) {
    const uint32_t offset = base_ + 0x520, buffer = base_ + 0xA00;
    st32(offset, 0);
    st32(offset + 4, 0);
    if (call(bridge_NtReadFile, {h, 0, 0, 0, iosb(), buffer, n, offset}) != STATUS_SUCCESS)
      return "";
    return std::string(reinterpret_cast<char*>(guest_base + buffer), ld32(iosb() + 4));
  }
  // NtQueryDirectoryFile of one entry (no mask); the entry's name, "" when the status is not 0.
  std::string list(uint32_t h, bool restart, uint32_t* status) {
    const uint32_t record = base_ + 0x800;
    *status = call(bridge_NtQueryDirectoryFile,
                   {h, 0, 0, 0, iosb(), record, 512, 1, 0, restart ? 1u : 0u});
    if (*status != STATUS_SUCCESS) return std::string();
    return std::string(reinterpret_cast<char*>(guest_base + record + 64), ld32(record + 60));
  }
  // Opens a folder of the game folder and renames it by a bare name.
  bool rename_folder(const char* xbox, const char* to) {
    uint32_t status = 0;
    const uint32_t h = open(xbox, 0x80010000, 1, 0x21, &status);
    if (status != STATUS_SUCCESS) return false;
    const bool ok = rename(h, to) == STATUS_SUCCESS;
    close(h);
    return ok;
  }

 private:
  uint32_t handle() const { return base_ + 0x500; }
  uint32_t iosb() const { return base_ + 0x510; }
  uint32_t attr() const { return base_ + 0x400; }
  void put_name(const char* xbox) { put_object_name(base_, attr(), xbox); }
  uint32_t call(void (*bridge)(), std::initializer_list<uint32_t> args) {
    GuestContext& w = guest_ctx();
    const uint32_t top = base_ + 0x10000;
    w.g_esp = top - 4 * static_cast<uint32_t>(args.size());
    uint32_t at = w.g_esp;
    for (const uint32_t a : args) {
      st32(at, a);
      at += 4;
    }
    bridge();
    w.g_esp = top;
    return w.g_eax;
  }
  uint32_t base_;
};

class FileConfinementTest : public FileExportsTest {
 protected:
  fs::path out = root / "out";

  void SetUp() override {
    FileExportsTest::SetUp();
    fs::create_directories(out);
    g_step = nullptr;
    files_os_test_hooks().before = step_hook;
  }
  void TearDown() override {
    files_os_test_hooks().before = nullptr;
    g_step = nullptr;
    FileExportsTest::TearDown();
  }
  // The case of a deletion in a folder this user may not change, run as a user who is not root.
  void deletion_in_a_folder_this_user_may_not_change();
  // NtSetInformationFile of the disposition (class 13).
  uint32_t mark_for_delete(uint32_t handle, bool remove = true) {
    st8(kBuffer + 0x200, remove ? 1 : 0);
    return set_info(handle, kBuffer + 0x200, 1, 13);
  }
  // NtDuplicateObject(source, kDuplicate, options); the duplicate is stored at kDuplicate.
  static constexpr uint32_t kDuplicate = 0x20530;
  uint32_t duplicate(uint32_t source, uint32_t options) {
    st32(kDuplicate, 0);
    c.push(options);
    c.push(kDuplicate);
    c.push(source);
    bridge_NtDuplicateObject();
    c.g_esp += 12;
    return c.g_eax;
  }
  // The calls of the races, each on a name under D:\a\sub, and the host step at which it acts.
  enum Act { kCreate, kRenameOnto, kDeleteAtClose };
  static FilesOsStep step_of(Act act) {
    return act == kCreate ? FilesOsStep::kCreate
           : act == kRenameOnto ? FilesOsStep::kRename
                                : FilesOsStep::kRemove;
  }
  // Creates D:\a\sub\new.txt, renames D:\file.bin onto D:\a\sub\victim.txt, or deletes that file
  // at its close; the status of the create or rename.
  uint32_t act(Act act) {
    if (act == kCreate) {
      const uint32_t status = create("D:\\a\\sub\\new.txt", 0x40000000, 2);
      if (status == STATUS_SUCCESS) close(ld32(kHandle));
      return status;
    }
    const bool renames = act == kRenameOnto;
    const uint32_t opened = create(renames ? "D:\\file.bin" : "D:\\a\\sub\\victim.txt", 0x80010000, 1);
    EXPECT_EQ(opened, STATUS_SUCCESS);
    if (opened != STATUS_SUCCESS) return opened;
    const uint32_t h = ld32(kHandle);
    const uint32_t status = renames ? rename(h, "D:\\a\\sub\\victim.txt", true) : mark_for_delete(h);
    close(h);
    return status;
  }
  // The folders of a race: game\a\sub\victim.txt ("inside"), game\file.bin ("moved"), and a
  // victim.txt ("victim") of its own in the folder `elsewhere` outside, where a link will lead.
  void race_folders(const fs::path& elsewhere) {
    fs::create_directories(game / "a" / "sub");
    fs::create_directories(elsewhere);
    put(game / "a" / "sub" / "victim.txt", "inside");
    put(elsewhere / "victim.txt", "victim");
    put(game / "file.bin", "moved");
  }
  // Renames D:\\file.bin (holding "moved") to `to`, running `meanwhile` once, just before the host
  // moves the file; the status.
  uint32_t rename_file_bin(const char* to, bool replace, const std::function<void()>& meanwhile) {
    put(game / "file.bin", "moved");
    EXPECT_EQ(create("D:\\file.bin", 0x80010000, 1), STATUS_SUCCESS);
    const uint32_t h = ld32(kHandle);
    bool reached = false;
    g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
      if (step != FilesOsStep::kRename || reached) return;
      reached = true;
      meanwhile();
    };
    const uint32_t status = rename(h, to, replace);
    g_step = nullptr;
    close(h);
    EXPECT_TRUE(reached) << "the step was never reached";
    return status;
  }
  // After a race: the call succeeded in what "a" was (now a_old\sub), and `elsewhere` is as it
  // was.
  void expect_acted_inside(Act act, uint32_t status, const fs::path& elsewhere) {
    EXPECT_EQ(status, STATUS_SUCCESS);
    EXPECT_EQ(text(elsewhere / "victim.txt"), "victim");
    EXPECT_FALSE(fs::exists(elsewhere / "new.txt"));
    const fs::path was_a = game / "a_old" / "sub";
    if (act == kCreate) {
      EXPECT_TRUE(fs::exists(was_a / "new.txt"));
    }
    if (act == kRenameOnto) {
      EXPECT_EQ(text(was_a / "victim.txt"), "moved");
    }
    if (act == kDeleteAtClose) {
      EXPECT_FALSE(fs::exists(was_a / "victim.txt"));
    }
  }
  // NtQueryDirectoryFile, one entry per call from the start, every entry's name and record.
  struct Listed {
    std::string name;
    uint64_t size;
    uint32_t attributes;
  };
  // NtQueryDirectoryFile of one entry (no mask); the entry's name, "" when the status is not 0.
  std::string list_one(uint32_t dir, bool restart, uint32_t* status) {
    const uint32_t args[] = {dir, 0, 0, 0, kIosb, kBuffer, 512, 1, 0, restart ? 1u : 0u};
    for (int k = 9; k >= 0; --k) c.push(args[k]);
    bridge_NtQueryDirectoryFile();
    c.g_esp += 40;
    *status = c.g_eax;
    if (c.g_eax != STATUS_SUCCESS) return std::string();
    return std::string(reinterpret_cast<char*>(guest_base + kBuffer + 64), ld32(kBuffer + 60));
  }
  // A folder of the game folder holding the files `names`, and a handle of it for listing.
  uint32_t listed_folder(const char* folder, std::initializer_list<const char*> names) {
    fs::create_directories(game / folder);
    for (const char* n : names) put(game / folder / n, n);
    const std::string xbox = std::string("D:\\") + folder;
    EXPECT_EQ(create(xbox.c_str(), 0x80000000, 1, 0x21), STATUS_SUCCESS) << xbox;
    return ld32(kHandle);
  }
  std::vector<Listed> listing(uint32_t dir) {
    std::vector<Listed> all;
    for (int i = 0; i < 64; ++i) {
      const uint32_t args[] = {dir, 0, 0, 0, kIosb, kBuffer, 512, 1, 0, i == 0 ? 1u : 0u};
      for (int k = 9; k >= 0; --k) c.push(args[k]);
      bridge_NtQueryDirectoryFile();
      c.g_esp += 40;
      if (c.g_eax != STATUS_SUCCESS) break;
      uint64_t size = 0;
      std::memcpy(&size, guest_base + kBuffer + 40, 8);
      all.push_back({std::string(reinterpret_cast<char*>(guest_base + kBuffer + 64), ld32(kBuffer + 60)),
                     size, ld32(kBuffer + 56)});
    }
    return all;
  }
};

// ---- overwriting opens ----------------------------------------------------------------------------

// An overwriting open of a name that leads outside through a link is refused (access denied)
// before anything is cut, whatever the access and the disposition; an overwriting open of a file
// inside still cuts it, whatever the access, as the host's own overwrite does.
TEST_F(FileConfinementTest, OverwritingOpensNeverCutAFileOutside) {
  fs::create_directories(out / "dir");
  put(out / "dir" / "victim.txt", "victim");
  HostLinks links;
  ASSERT_TRUE(links.make(outside, game / "flink.txt", false));
  ASSERT_TRUE(links.make(outside, save / "UserData" / "flink.sav", false));
  ASSERT_TRUE(links.make(out / "dir", game / "dlink", true));
  const uint32_t accesses[] = {
      0x4,         // append data alone
      0x1 | 0x4,   // with read data
      0x100004,    // with synchronize
      0x40000000,  // generic write
      0x80000000,  // generic read
      0x10000,     // delete
      0x2,         // write data
      0x80,        // read attributes
      0x10000000,  // generic all
  };
  for (const char* xbox : {"D:\\flink.txt", "U:\\flink.sav", "D:\\dlink\\victim.txt"})
    for (const uint32_t access : accesses)
      for (const uint32_t disposition : {0u, 4u, 5u}) {
        const uint32_t status = create(xbox, access, disposition);
        const uint32_t h = ld32(kHandle);
        if (h != 0) close(h);  // (a handle left open would keep the case's folders)
        EXPECT_EQ(status, STATUS_ACCESS_DENIED)
            << xbox << " access " << std::hex << access << " disposition " << disposition;
        EXPECT_EQ(h, 0u);
        ASSERT_EQ(text(outside), "outside")
            << xbox << " access " << std::hex << access << " disposition " << disposition;
        ASSERT_EQ(text(out / "dir" / "victim.txt"), "victim")
            << xbox << " access " << std::hex << access << " disposition " << disposition;
      }
  // Inside, every overwriting open cuts its file (at once, or at its close when it was deferred).
  for (const uint32_t access : accesses)
    for (const uint32_t disposition : {0u, 4u, 5u}) {
      put(game / "inside.txt", "inside");
      ASSERT_EQ(create("D:\\inside.txt", access, disposition), STATUS_SUCCESS)
          << std::hex << access << " " << disposition;
      close(ld32(kHandle));
      EXPECT_EQ(fs::file_size(game / "inside.txt"), 0u) << std::hex << access << " " << disposition;
    }
  // Nor does an overwrite that does not write data itself cut a file beside a handle that does not
  // share writing: it meets the sharing violation.
  put(game / "inside.txt", "inside");
  ASSERT_EQ(create("D:\\inside.txt", 0x80000000, 1, 0x20, 1), STATUS_SUCCESS);
  const uint32_t reader = ld32(kHandle);
  for (const uint32_t disposition : {0u, 4u, 5u}) {
    const uint32_t status = create("D:\\inside.txt", 0x80000000, disposition);
    if (status == STATUS_SUCCESS) close(ld32(kHandle));
    EXPECT_EQ(status, STATUS_UNSUCCESSFUL) << disposition;
    EXPECT_EQ(file_last_open_error(), 32u) << disposition;
    EXPECT_EQ(text(game / "inside.txt"), "inside") << disposition;
  }
  close(reader);
  // A read-only file refuses an overwrite that does not write data itself, and keeps its bytes.
  const fs::path locked = game / "locked.txt";
  put(locked, "locked");
  fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  for (const uint32_t access : {0x80000000u, 0x80u, 0x10000u})
    for (const uint32_t disposition : {0u, 4u, 5u}) {
      const uint32_t status = create("D:\\locked.txt", access, disposition);
      if (status == STATUS_SUCCESS) close(ld32(kHandle));
      EXPECT_EQ(status, STATUS_ACCESS_DENIED) << std::hex << access << " " << disposition;
      EXPECT_EQ(text(locked), "locked") << std::hex << access << " " << disposition;
    }
  fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
}

// A game folder given relative to the current folder is found from there: its files open, and a
// file made through it lands in it.
TEST_F(FileConfinementTest, ARelativeGameFolderIsFoundFromTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(root);
  paths_set_for_test("game", save.string(), save.string());
  const uint32_t read = create("D:\\media\\data.bin", 0x80000000, 1);
  const uint32_t h = ld32(kHandle);
  const uint32_t got = read == STATUS_SUCCESS ? transfer(bridge_NtReadFile, h, 4, 0) : read;
  if (read == STATUS_SUCCESS) close(h);
  const uint32_t made = create("D:\\media\\made.bin", 0x40000000, 2);
  if (made == STATUS_SUCCESS) close(ld32(kHandle));
  fs::current_path(before);
  EXPECT_EQ(read, STATUS_SUCCESS);
  EXPECT_EQ(got, STATUS_SUCCESS);
  EXPECT_EQ(buffer(4), "0123");
  EXPECT_EQ(made, STATUS_SUCCESS);
  EXPECT_TRUE(fs::exists(game / "media" / "made.bin"));
}

// ---- races with renames ---------------------------------------------------------------------------

// While the guest creates, renames onto or deletes a name under D:\a\sub, another guest thread
// renames "a" to "a_old" and "x" (whose "sub" leads outside) to "a". Whichever comes first, the
// call acts on the folder "a" was (now a_old) and nothing outside is made, replaced or deleted.
TEST_F(FileConfinementTest, AnotherThreadsRenamesCannotSteerACallOutside) {
  for (const Act kind : {kCreate, kRenameOnto, kDeleteAtClose}) {
    SCOPED_TRACE(kind);
    {
      // Beside "a", game\x: a folder inside whose "sub" is a link to the folder `out` outside.
      race_folders(out);
      fs::create_directories(game / "x");
      HostLinks links;
      ASSERT_TRUE(links.make(out, game / "x" / "sub", true));
      std::atomic<bool> started{false}, done{false};
      std::atomic<bool> renamed_a{false}, renamed_x{false};
      std::thread other;
      g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
        if (step != step_of(kind) || started.exchange(true)) return;
        other = std::thread([&] {
          GuestThread t(0x00700000);
          // Tried again while the call's own handle of a file in "a" is still open (a folder that
          // holds an open file is not renamed, as on Windows) until the call has closed it.
          renamed_a = wait_until([&] { return t.rename_folder("D:\\a", "a_old"); });
          renamed_x = t.rename_folder("D:\\x", "a");
          done = true;
        });
        // The other thread's renames are done, or wait for this call to end.
        EXPECT_TRUE(wait_until([&] { return done.load() || files_namespace_waiting() > 0; }));
      };
      const uint32_t status = act(kind);
      ASSERT_TRUE(started.load()) << "the step was never reached";
      other.join();
      g_step = nullptr;
      EXPECT_TRUE(renamed_a.load());
      EXPECT_TRUE(renamed_x.load());
      expect_acted_inside(kind, status, out);
      fs::rename(game / "a", game / "x");  // where the link goes from
    }
    fs::remove_all(game / "a_old");
    fs::remove_all(game / "x");
    std::error_code ignored;
    fs::remove(out / "new.txt", ignored);
  }
}

#ifndef _WIN32
// The same race played by the host itself, which no lock of the guest's holds back: between the
// check of where the name leads and the host call, the folder "a" becomes "a_old" and a link to
// a folder outside takes its name. The POSIX side walks from descriptors and acts relative to the
// folder it judged, so the call still lands in what "a" was. (Wine resolves every name, even a
// folder handle given as a rename's root, by its text at the call, so the Windows build relies
// on the guest-side hold of the case above.)
TEST_F(FileConfinementTest, AFolderSwappedByTheHostCannotSteerACallOutside) {
  for (const Act kind : {kCreate, kRenameOnto, kDeleteAtClose}) {
    SCOPED_TRACE(kind);
    {
      race_folders(out / "sub");
      HostLinks links;
      ASSERT_TRUE(links.make(out, game / "evil", true));
      bool swapped = false;
      g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
        if (step != step_of(kind) || swapped) return;
        swapped = true;
        fs::rename(game / "a", game / "a_old");
        fs::rename(game / "evil", game / "a");
      };
      const uint32_t status = act(kind);
      g_step = nullptr;
      ASSERT_TRUE(swapped) << "the step was never reached";
      expect_acted_inside(kind, status, out / "sub");
      std::error_code ignored;
      fs::remove(game / "a", ignored);  // the link, before its folder goes
    }
    fs::remove_all(game / "a_old");
    fs::remove_all(out / "sub");
  }
}
#endif

#ifndef _WIN32
// The POSIX side judges the folder that will hold a new file, a new folder or a rename's target
// before it makes anything there: when the judge is asked, nothing has been made outside yet, and
// after its refusal nothing is.
TEST_F(FileConfinementTest, ThePosixSideJudgesAFolderBeforeMakingAnythingInIt) {
  HostLinks links;
  ASSERT_TRUE(links.make(out, game / "dlink", true));
  const std::string through = (game / "dlink").string() + "\\";
  const char* const names[] = {"new.txt", "newdir", "moved.bin"};
  std::vector<std::string> made_first;
  const FilesOsReach judge = [&](const std::string& final_path) {
    for (const char* name : names)
      if (fs::exists(out / name)) made_first.push_back(name);
    return files_reach_inside(final_path);
  };
  EXPECT_EQ(files_os_open(through + "new.txt", kHostGenericWrite, kHostShareAll, kHostCreateNew,
                          kHostAttributeNormal, judge),
            0u);
  EXPECT_EQ(files_os_last_error(), kHostErrorOutside);
  EXPECT_FALSE(files_os_create_dir(through + "newdir", judge));
  EXPECT_EQ(files_os_last_error(), kHostErrorOutside);
  const uint64_t h = files_os_open((game / "media" / "data.bin").string(), kHostGenericRead | kHostDelete,
                                   kHostShareAll, kHostOpenExisting, kHostAttributeNormal);
  ASSERT_NE(h, 0u);
  EXPECT_FALSE(files_os_rename(h, through + "moved.bin", false, judge));
  EXPECT_EQ(files_os_last_error(), kHostErrorOutside);
  files_os_close(h);
  EXPECT_EQ(made_first, std::vector<std::string>{});
  for (const char* name : names) EXPECT_FALSE(fs::exists(out / name)) << name;
  EXPECT_TRUE(fs::exists(game / "media" / "data.bin"));
}
#endif

// A create whose folder the host swaps at the last moment (the folder "a" renamed to "a_old" and a
// link to a folder outside put in its place, just before the host makes the file or folder)
// leaves nothing outside, whatever the new file's sharing. The POSIX side makes it in the folder
// it judged (now a_old); the Windows side, which judges what it made, removes it again and
// refuses.
TEST_F(FileConfinementTest, ACreateSteeredOutsideAtTheLastMomentLeavesNothingOutside) {
  struct Case {
    uint32_t share, options;
  } cases[] = {{7, 0x20}, {1, 0x20}, {7, 0x21}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "share " << k.share << " options " << k.options);
    {
      fs::create_directories(game / "a" / "sub");
      fs::create_directories(out / "sub");
      HostLinks links;
      bool swapped = false;
      g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
        if (step != FilesOsStep::kCreate || swapped) return;
        swapped = true;
        fs::rename(game / "a", game / "a_old");
        EXPECT_TRUE(links.make(out, game / "a", true));
      };
      const bool folder = (k.options & 1) != 0;
      const uint32_t status =
          create("D:\\a\\sub\\new.txt", folder ? 0x80000000 : 0x40000000, 2, k.options, k.share);
      if (status == STATUS_SUCCESS) close(ld32(kHandle));
      g_step = nullptr;
      ASSERT_TRUE(swapped);
      EXPECT_FALSE(fs::exists(out / "sub" / "new.txt"));
#ifndef _WIN32
      EXPECT_TRUE(fs::exists(game / "a_old" / "sub" / "new.txt"));
      // A file opens in the folder it was made in; a folder is opened afterwards by its name,
      // which no longer leads to it.
      if (!folder) {
        EXPECT_EQ(status, STATUS_SUCCESS);
      }
#else
      EXPECT_EQ(status, STATUS_ACCESS_DENIED);
#endif
    }
    fs::remove_all(game / "a_old");
    fs::remove_all(out / "sub");
  }
}

// A create whose folder the host moves outside once it was judged (just before the host makes the
// file or folder) leaves nothing there: the POSIX side, which makes it in the folder it judged,
// judges where it made it and removes it again; on Windows the name then leads nowhere.
TEST_F(FileConfinementTest, ACreateWhoseFolderIsMovedOutsideLeavesNothingThere) {
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    fs::create_directories(game / "a" / "sub");
    bool moved = false;
    g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
      if (step != FilesOsStep::kCreate || moved) return;
      moved = true;
      fs::rename(game / "a", root / "moved");
    };
    const uint32_t status = create("D:\\a\\sub\\new", folder ? 0x80000000 : 0x40000000, 2,
                                   folder ? 0x21 : 0x20);
    if (status == STATUS_SUCCESS) close(ld32(kHandle));
    g_step = nullptr;
    ASSERT_TRUE(moved) << "the step was never reached";
    EXPECT_NE(status, STATUS_SUCCESS);
    EXPECT_TRUE(fs::is_directory(root / "moved" / "sub"));
    EXPECT_FALSE(fs::exists(root / "moved" / "sub" / "new"));
    fs::remove_all(root / "moved");
  }
}

// A file the seam made and then found outside goes again only while its name there still holds it:
// where another program has meanwhile (just before the seam removes it) moved it aside and put a
// file of its own under its name, that file stays. The POSIX side, which makes a file in the folder
// it judged, finds one outside when that folder was moved outside just before the make; the
// Windows side, which makes it by its path, when a folder on the way was swapped for a link to a
// folder outside.
TEST_F(FileConfinementTest, AFileMadeOutsideGoesOnlyWhileItsNameHoldsIt) {
  fs::create_directories(game / "a" / "sub");
  fs::create_directories(out / "sub");
#ifdef _WIN32
  const fs::path there = out / "sub";
#else
  const fs::path there = root / "moved" / "sub";
#endif
  HostLinks links;
  bool made = false, replaced = false;
  g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
    if (step == FilesOsStep::kCreate && !made) {
      made = true;
#ifdef _WIN32
      fs::rename(game / "a", game / "a_old");
      EXPECT_TRUE(links.make(out, game / "a", true));
#else
      fs::rename(game / "a", root / "moved");
#endif
    } else if (step == FilesOsStep::kRemove && made && !replaced) {
      replaced = true;
      fs::rename(there / "new.txt", there / "aside.txt");
      put(there / "new.txt", "theirs");
    }
  };
  const uint32_t status = create("D:\\a\\sub\\new.txt", 0x40000000, 2);
  if (status == STATUS_SUCCESS) close(ld32(kHandle));
  g_step = nullptr;
  ASSERT_TRUE(made);
  ASSERT_TRUE(replaced) << "the made file was never removed";
  EXPECT_EQ(status, STATUS_ACCESS_DENIED);
  EXPECT_EQ(text(there / "new.txt"), "theirs");
}

// A rename whose target folder the host swaps at the last moment (the folder "a" renamed to "a_old"
// and a link to a folder outside put in its place, just before the host moves the file) leaves
// nothing outside. The POSIX side moves the file into the folder it judged (now a_old); the Windows
// side, which judges where the file went, moves it back and refuses.
TEST_F(FileConfinementTest, ARenameSteeredOutsideAtTheLastMomentLeavesNothingOutside) {
  fs::create_directories(game / "a" / "sub");
  fs::create_directories(out / "sub");
  {
    HostLinks links;
    const uint32_t status = rename_file_bin("D:\\a\\sub\\new.bin", false, [&] {
      fs::rename(game / "a", game / "a_old");
      EXPECT_TRUE(links.make(out, game / "a", true));
    });
    EXPECT_FALSE(fs::exists(out / "sub" / "new.bin"));
#ifndef _WIN32
    EXPECT_EQ(status, STATUS_SUCCESS);
    EXPECT_EQ(text(game / "a_old" / "sub" / "new.bin"), "moved");
#else
    EXPECT_EQ(status, STATUS_ACCESS_DENIED);
    EXPECT_EQ(text(game / "file.bin"), "moved");
#endif
  }
  fs::remove_all(game / "a_old");
}

// A rename whose target folder the host moves outside once it was judged (just before the host
// moves the file) leaves nothing there: the POSIX side, which renames into the folder it judged,
// judges where the file went and moves it back, with the file it replaced, which changed places
// with it; on Windows the name then leads nowhere.
TEST_F(FileConfinementTest, ARenameWhoseTargetFolderIsMovedOutsideLeavesNothingThere) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replacing a file" : "to a new name");
    fs::create_directories(game / "a" / "sub");
    if (replace) put(game / "a" / "sub" / "victim.txt", "victim");
    const uint32_t status = rename_file_bin("D:\\a\\sub\\victim.txt", replace,
                                            [&] { fs::rename(game / "a", root / "moved"); });
    EXPECT_NE(status, STATUS_SUCCESS);
    EXPECT_EQ(text(game / "file.bin"), "moved");
    if (replace) {
      EXPECT_EQ(text(root / "moved" / "sub" / "victim.txt"), "victim");
    } else {
      EXPECT_FALSE(fs::exists(root / "moved" / "sub" / "victim.txt"));
    }
    fs::remove_all(root / "moved");
  }
}

// A rename found outside whose old name another program took meanwhile (the target's folder moved
// outside, a link to it put in its place, and a file put at the old name just before the file
// could go back) keeps the file inside: beside its old name under a free one, with a line in the
// kernel log. Nothing of it stays outside, and the other program's file is left as it is.
TEST_F(FileConfinementTest, ARenameThatCannotGoBackKeepsTheFileInside) {
  fs::create_directories(game / "a" / "sub");
  HostLinks links;
  put(game / "file.bin", "moved");
  ASSERT_EQ(create("D:\\file.bin", 0x80010000, 1), STATUS_SUCCESS);
  const uint32_t h = ld32(kHandle);
  int renames = 0;
  g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
    if (step != FilesOsStep::kRename) return;
    if (++renames == 1) {  // just before the move
      fs::rename(game / "a", root / "moved");
      EXPECT_TRUE(links.make(root / "moved", game / "a", true));
    } else if (renames == 2) {  // just before the way back
      put(game / "file.bin", "other");
    }
  };
  ::testing::internal::CaptureStderr();
  const uint32_t status = rename(h, "D:\\a\\sub\\new.bin");
  const std::string log = ::testing::internal::GetCapturedStderr();
  g_step = nullptr;
  close(h);
  EXPECT_EQ(renames, 2) << "the move and the way back";
  EXPECT_EQ(status, STATUS_ACCESS_DENIED);
  EXPECT_FALSE(fs::exists(root / "moved" / "sub" / "new.bin"));
  EXPECT_EQ(text(game / "file.bin"), "other");
  EXPECT_EQ(text(game / "~0.file.bin"), "moved");
  EXPECT_NE(log.find("kept as "), std::string::npos) << log;
  EXPECT_NE(log.find("~0.file.bin"), std::string::npos) << log;
}

// Guest opens of a save file's name by another thread, one at each host step of a rename: each
// waits for the rename's end, or is done before it began.
class OpensDuringARename {
 public:
  explicit OpensDuringARename(const char* xbox) : xbox_(xbox) {}
  ~OpensDuringARename() {
    for (const auto& o : opens_)
      if (o->thread.joinable()) o->thread.join();
  }
  // Runs `rename` with an open at each host step it takes of the kinds `steps`; once it is done,
  // the status of each open and what it read.
  std::vector<std::pair<uint32_t, std::string>> during(std::initializer_list<FilesOsStep> steps,
                                                       const std::function<void()>& rename) {
    g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
      if (std::find(steps.begin(), steps.end(), step) != steps.end()) open_now();
    };
    rename();
    std::vector<std::pair<uint32_t, std::string>> all;
    for (const auto& o : opens_) {
      if (o->thread.joinable()) o->thread.join();
      all.emplace_back(o->status, o->read);
    }
    g_step = nullptr;  // (once the other threads, whose calls pass the hook too, are done)
    return all;
  }

 private:
  struct Open {
    std::thread thread;
    uint32_t status = 0;
    std::string read;
    std::atomic<bool> done{false};
  };
  // An open of the name on a thread of its own, now.
  void open_now() {
    const int waiting = files_namespace_waiting();
    opens_.push_back(std::make_unique<Open>());
    Open* o = opens_.back().get();
    const uint32_t base = 0x00700000 + 0x20000 * static_cast<uint32_t>(opens_.size() - 1);
    const char* xbox = xbox_;
    o->thread = std::thread([o, base, xbox] {
      GuestThread t(base);
      const uint32_t h = t.open(xbox, 0x80000000, 1, 0x20, &o->status);
      if (o->status == STATUS_SUCCESS) {
        o->read = t.read(h, 4);
        t.close(h);
      }
      o->done = true;
    });
    EXPECT_TRUE(wait_until([&] { return o->done.load() || files_namespace_waiting() > waiting; }));
  }
  const char* xbox_;
  std::vector<std::unique_ptr<Open>> opens_;
};

// A rename that replaces a file is one step to every other guest thread, as on Windows: an open of
// the file's old name by another thread during the rename (at each of its host steps, on POSIX
// the removal of the replaced file among them, which first changes places with the file moved)
// never opens the replaced file: it finds no such name once the rename is done.
TEST_F(FileConfinementTest, ARenameThatReplacesAFileIsOneStepForOtherThreads) {
  const fs::path folder = save / "UserData";
  put(folder / "a.sav", "AAAA");
  put(folder / "b.sav", "BBBB");
  ASSERT_EQ(create("U:\\a.sav", 0x80010000, 1), STATUS_SUCCESS);
  const uint32_t h = ld32(kHandle);
  const auto opened =
      OpensDuringARename("U:\\a.sav").during({FilesOsStep::kRename, FilesOsStep::kRemove}, [&] {
        EXPECT_EQ(rename(h, "b.sav", true), STATUS_SUCCESS);
      });
  close(h);
  ASSERT_FALSE(opened.empty()) << "no step was reached";
  for (const auto& [status, read] : opened) {
    EXPECT_EQ(status, STATUS_OBJECT_NAME_NOT_FOUND) << "read " << read;
  }
  EXPECT_EQ(text(folder / "b.sav"), "AAAA");
  EXPECT_FALSE(fs::exists(folder / "a.sav"));
}

// A rename that changes only the case of a save file's name is one step to every other guest
// thread (under Wine it goes through a free name of the folder): an open of the name by another
// thread at each of its host steps finds the file.
TEST_F(FileConfinementTest, AChangeOfCaseIsOneStepForOtherThreads) {
  const fs::path folder = save / "UserData";
  put(folder / "case.sav", "CASE");
  ASSERT_EQ(create("U:\\case.sav", 0x80010000, 1), STATUS_SUCCESS);
  const uint32_t h = ld32(kHandle);
  const auto opened = OpensDuringARename("U:\\case.sav").during({FilesOsStep::kRename}, [&] {
    EXPECT_EQ(rename(h, "Case.Sav"), STATUS_SUCCESS);
  });
  close(h);
  ASSERT_FALSE(opened.empty()) << "no step was reached";
  for (const auto& [status, read] : opened) {
    EXPECT_EQ(status, STATUS_SUCCESS);
    EXPECT_EQ(read, "CASE");
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Case.Sav"});
}

// A change of case beyond ASCII gives the name the case asked for, on both builds: the host's own
// case rule for names takes the two for one name (under Wine), as the host itself matches them.
// (Names in the title's code page: 0xE9 is "\u00e9", 0xC9 "\u00c9".)
TEST_F(FileConfinementTest, AChangeOfCaseBeyondAsciiGivesTheNameAskedFor) {
  const fs::path folder = save / "UserData";
  struct Case {
    const char* host;  // UTF-8
    const char* from;
    const char* to;
    const char* now;
  } cases[] = {
      {"caf\xC3\xA9.sav", "U:\\caf\xE9.sav", "CAF\xC9.SAV", "CAF\xC3\x89.SAV"},
      {"\xC3\xBC\xC3\xA6.sav", "U:\\\xFC\xE6.sav", "\xDC\xC6.sav", "\xC3\x9C\xC3\x86.sav"},
      {"ma\xC3\xB1" "ana.sav", "U:\\ma\xF1" "ana.sav", "MA\xD1" "ANA.SAV", "MA\xC3\x91" "ANA.SAV"},
  };
  const auto utf8 = [](const char* name) { return fs::path(reinterpret_cast<const char8_t*>(name)); };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.now);
    put(folder / utf8(k.host), "CASE");
    ASSERT_EQ(create(k.from, 0x80010000, 1), STATUS_SUCCESS);
    const uint32_t h = ld32(kHandle);
    EXPECT_EQ(rename(h, k.to), STATUS_SUCCESS);
    close(h);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::u8string name = e.path().filename().u8string();
      names.emplace_back(name.begin(), name.end());
    }
    EXPECT_EQ(names, std::vector<std::string>{k.now});
    EXPECT_EQ(text(folder / utf8(k.now)), "CASE");
    fs::remove(folder / utf8(k.now));
  }
}

// A change of case whose first free names are all taken by the title's own files takes a free
// name beyond them (under Wine, where it goes through one), and leaves those files as they are.
TEST_F(FileConfinementTest, AChangeOfCaseFindsAFreeNameBeyondTheTitlesOwn) {
  const fs::path folder = save / "UserData";
  put(folder / "case.sav", "CASE");
  for (int k = 0; k < 20; ++k) put(folder / files_os_free_name(k, "Case.Sav"), std::to_string(k));
  ASSERT_EQ(create("U:\\case.sav", 0x80010000, 1), STATUS_SUCCESS);
  const uint32_t h = ld32(kHandle);
  EXPECT_EQ(rename(h, "Case.Sav"), STATUS_SUCCESS);
  close(h);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names.size(), 21u) << testing::PrintToString(names);
  EXPECT_NE(std::find(names.begin(), names.end(), "Case.Sav"), names.end())
      << testing::PrintToString(names);
  EXPECT_EQ(text(folder / "Case.Sav"), "CASE");
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(text(folder / files_os_free_name(k, "Case.Sav")), std::to_string(k)) << k;
  }
}

// A folder above an open file is swapped between calls (the folder "a" renamed to "a_old", a link
// to a folder outside put in its place): a rename through the handle and its deletion at the
// close act on the file itself or not at all, never on the file outside that now has its old
// name. The POSIX side finds the file where it is now and renames or deletes it there. Wine keeps
// the name a file was opened by and would rename by it, so the Windows side refuses the rename;
// its deletion at the close Wine itself keeps to the file (it checks the name still leads there).
TEST_F(FileConfinementTest, AFolderSwappedUnderAnOpenFileLeavesTheFileOutsideAlone) {
  for (const bool renames : {true, false}) {
    SCOPED_TRACE(renames ? "rename" : "delete at the close");
    {
      fs::create_directories(game / "a" / "sub");
      fs::create_directories(out / "sub");
      put(game / "a" / "sub" / "victim.txt", "inside");
      put(out / "sub" / "victim.txt", "victim");
      HostLinks links;
      ASSERT_EQ(create("D:\\a\\sub\\victim.txt", 0x80010000, 1), STATUS_SUCCESS);
      const uint32_t h = ld32(kHandle);
      fs::rename(game / "a", game / "a_old");
      ASSERT_TRUE(links.make(out, game / "a", true));
      if (renames) {
        const uint32_t status = rename(h, "D:\\moved.txt");
#ifndef _WIN32
        EXPECT_EQ(status, STATUS_SUCCESS);
        EXPECT_EQ(text(game / "moved.txt"), "inside");
#else
        EXPECT_EQ(status, STATUS_ACCESS_DENIED);
        EXPECT_FALSE(fs::exists(game / "moved.txt"));
#endif
      } else {
        ASSERT_EQ(mark_for_delete(h), STATUS_SUCCESS);
      }
      close(h);
      EXPECT_EQ(text(out / "sub" / "victim.txt"), "victim");
#ifndef _WIN32
      if (!renames) {
        EXPECT_FALSE(fs::exists(game / "a_old" / "sub" / "victim.txt"));
      }
#endif
    }
    fs::remove_all(game / "a_old");
    std::error_code ignored;
    fs::remove(game / "moved.txt", ignored);
    fs::remove_all(out / "sub");
  }
}

// ---- closes during reads and writes ---------------------------------------------------------------

// Thread A reads or writes a save file; thread B closes that handle meanwhile, and the host then
// opens a file outside for someone else. A's call still reads or writes its own file, and the
// file outside is not touched.
TEST_F(FileConfinementTest, AHandleClosedDuringAReadOrWriteStaysItsFile) {
  for (const bool writing : {false, true}) {
    SCOPED_TRACE(writing ? "write" : "read");
    put(save / "UserData" / "slot.sav", "SAVEDATA");
    put(outside, "OUTSIDE!");
    ASSERT_EQ(create("U:\\slot.sav", 0xC0000000, 1), STATUS_SUCCESS);
    const uint32_t h = ld32(kHandle);
    bool closed = false;
#ifndef _WIN32
    int other = -1;
#else
    HANDLE other = INVALID_HANDLE_VALUE;
#endif
    g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
      if (step != (writing ? FilesOsStep::kWrite : FilesOsStep::kRead) || closed) return;
      closed = true;
      std::thread([h] { GuestThread(0x00700000).close(h); }).join();
#ifndef _WIN32
      other = ::open(outside.string().c_str(), O_RDWR | O_CLOEXEC);
#else
      other = CreateFileW(outside.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 7, nullptr,
                          OPEN_EXISTING, 0, nullptr);
#endif
    };
    std::memcpy(guest_base + kBuffer, "XXXX", 4);
    const uint32_t status = transfer(writing ? bridge_NtWriteFile : bridge_NtReadFile, h, 4, 0);
    g_step = nullptr;
    ASSERT_TRUE(closed);
#ifndef _WIN32
    ASSERT_GE(other, 0);
    ::close(other);
#else
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(other);
#endif
    EXPECT_EQ(status, STATUS_SUCCESS);
    EXPECT_EQ(ld32(kIosb + 4), 4u);
    if (writing) {
      EXPECT_EQ(text(save / "UserData" / "slot.sav"), "XXXXDATA");
    } else {
      EXPECT_EQ(buffer(4), "SAVE");
    }
    EXPECT_EQ(text(outside), "OUTSIDE!");
    // The handle is gone for later calls.
    EXPECT_EQ(transfer(bridge_NtReadFile, h, 4, 0), STATUS_UNSUCCESSFUL);
  }
}

// ---- directory listings ---------------------------------------------------------------------------

// The guest lists D:\a\sub through a handle of it while another program renames D:\a away and
// D:\evil, whose "sub" is a link to a folder outside, to D:\a (a guest thread may not: a folder that
// holds an open folder is not renamed, as on Windows): the listing is that of the folder the handle
// holds (now D:\a_old\sub), never the names and sizes of the folder outside.
TEST_F(FileConfinementTest, AListingIsThatOfTheFolderTheHandleHolds) {
  fs::create_directories(game / "a" / "sub");
  put(game / "a" / "sub" / "inside.bin", "inside");
  fs::create_directories(game / "evil");
  put(out / "secret.bin", std::string(5000, 's'));
  {
    HostLinks links;
    ASSERT_TRUE(links.make(out, game / "evil" / "sub", true));
    ASSERT_EQ(create("D:\\a\\sub", 0x80000000, 1, 0x21), STATUS_SUCCESS);
    const uint32_t dir = ld32(kHandle);
    GuestThread t(0x00700000);
    EXPECT_FALSE(t.rename_folder("D:\\a", "a_old")) << "a folder that holds an open folder renamed";
    bool renamed = false;
    g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
      if (step != FilesOsStep::kList || renamed) return;
      renamed = true;
      fs::rename(game / "a", game / "a_old");
      fs::rename(game / "evil", game / "a");
    };
    const std::vector<Listed> listed = listing(dir);
    g_step = nullptr;
    close(dir);
    ASSERT_TRUE(renamed) << "the step was never reached";
    fs::rename(game / "a", game / "evil");  // where the link goes from
    std::vector<std::string> names;
    for (const Listed& e : listed) {
      names.push_back(e.name);
      EXPECT_EQ(e.size, e.name == "inside.bin" ? 6u : 0u) << e.name;
    }
    EXPECT_EQ(names, std::vector<std::string>{"inside.bin"});
  }
  fs::remove_all(game / "a_old");
  fs::remove_all(game / "evil");
}

// Thread A's first listing of folder x is under way when thread B closes x's handle and begins to
// list folder y: A's call answers an entry of x, and y's listing goes on with y's own entries, each
// once, to its end.
TEST_F(FileConfinementTest, AListingClosedDuringACallIsNeverHandedToAnotherHandle) {
  const uint32_t x = listed_folder("x", {"x1.bin", "x2.bin"});
  const uint32_t y = listed_folder("y", {"y1.bin", "y2.bin"});
  std::string y_first;
  uint32_t y_status = 0;
  bool started = false;
  g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
    if (step != FilesOsStep::kList || started) return;
    started = true;
    std::thread([&] {
      GuestThread t(0x00700000);
      t.close(x);
      y_first = t.list(y, true, &y_status);
    }).join();
  };
  uint32_t status = 0;
  const std::string x_first = list_one(x, true, &status);
  g_step = nullptr;
  ASSERT_TRUE(started) << "the step was never reached";
  EXPECT_EQ(status, STATUS_SUCCESS);
  EXPECT_TRUE(x_first == "x1.bin" || x_first == "x2.bin") << x_first;
  EXPECT_EQ(y_status, STATUS_SUCCESS);
  const std::string y_next = list_one(y, false, &status);
  EXPECT_EQ(status, STATUS_SUCCESS);
  std::vector<std::string> y_names = {y_first, y_next};
  std::sort(y_names.begin(), y_names.end());
  EXPECT_EQ(y_names, (std::vector<std::string>{"y1.bin", "y2.bin"}));
  list_one(y, false, &status);
  EXPECT_EQ(status, STATUS_NO_MORE_FILES);
  close(y);
}

// Two threads list one folder handle at once (the second's call comes while the first's is under
// way): each call answers an entry of its own, and the listing holds each entry once.
TEST_F(FileConfinementTest, TwoThreadsListingOneHandleTakeAnEntryEach) {
  const uint32_t x = listed_folder("x", {"x1.bin", "x2.bin", "x3.bin"});
  std::atomic<bool> started{false}, done{false};
  std::string second;
  uint32_t second_status = 0;
  std::thread other;
  g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
    if (step != FilesOsStep::kList || started.exchange(true)) return;
    other = std::thread([&] {
      second = GuestThread(0x00700000).list(x, false, &second_status);
      done = true;
    });
    // The other call is done, or waits for this one to end.
    EXPECT_TRUE(wait_until([&] { return done.load() || directory_scans_waiting() > 0; }));
  };
  uint32_t status = 0;
  std::vector<std::string> names = {list_one(x, true, &status)};
  EXPECT_EQ(status, STATUS_SUCCESS);
  ASSERT_TRUE(started.load()) << "the step was never reached";
  other.join();
  g_step = nullptr;
  EXPECT_EQ(second_status, STATUS_SUCCESS);
  names.push_back(second);
  for (;;) {
    const std::string name = list_one(x, false, &status);
    if (status != STATUS_SUCCESS) break;
    names.push_back(name);
  }
  EXPECT_EQ(status, STATUS_NO_MORE_FILES);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"x1.bin", "x2.bin", "x3.bin"}));
  close(x);
}

// ---- smaller escapes --------------------------------------------------------------------------------

// A directory listing describes a link in the folder as a link: nothing of the file it leads to
// (its size) shows.
TEST_F(FileConfinementTest, AListingDescribesALinkItself) {
  put(outside, std::string(5000, 'o'));
  HostLinks links;
  ASSERT_TRUE(links.make(outside, game / "media" / "flink.txt", false));
  ASSERT_EQ(create("D:\\media", 0x80000000, 1, 0x21), STATUS_SUCCESS);
  const uint32_t dir = ld32(kHandle);
  bool seen = false;
  for (const Listed& e : listing(dir)) {
    if (e.name == "data.bin") {
      EXPECT_EQ(e.size, 20u);
    }
    if (e.name != "flink.txt") continue;
    seen = true;
    EXPECT_EQ(e.size, 0u);
    EXPECT_NE(e.attributes & 0x400u, 0u) << "marked as a link";
  }
  EXPECT_TRUE(seen);
  close(dir);
}

// Through a link to a folder outside, a name that exists there and one that does not answer alike
// (access denied) to an open of a file or a folder, a probe and a deletion: the guest cannot tell
// what exists outside. A link to a file is answered alike too, whether its file exists or not (a
// deletion removes the link itself). A name missing inside still answers as missing.
TEST_F(FileConfinementTest, ThroughALinkOutsideANameThatExistsAndOneThatDoesNotAnswerAlike) {
  fs::create_directories(out / "dir");
  put(out / "secret.txt", "secret");
  HostLinks links;
  ASSERT_TRUE(links.make(out, game / "dlink", true));
  struct Case {
    const char* xbox;
    uint32_t deletion;
  };
  std::vector<Case> cases = {{"D:\\dlink\\secret.txt", STATUS_ACCESS_DENIED},
                             {"D:\\dlink\\none.txt", STATUS_ACCESS_DENIED},
                             {"D:\\dlink\\dir", STATUS_ACCESS_DENIED},
                             {"D:\\dlink\\nodir\\none.txt", STATUS_ACCESS_DENIED}};
#ifndef _WIN32
  // A link to a file outside and one to a name outside that does not exist (under Wine such a link
  // cannot be seen from the program at all).
  ASSERT_TRUE(links.make(out / "secret.txt", game / "flink.txt", false));
  ASSERT_TRUE(links.make(out / "none.txt", game / "nlink.txt", false));
  cases.push_back({"D:\\flink.txt", STATUS_SUCCESS});
  cases.push_back({"D:\\nlink.txt", STATUS_SUCCESS});
#endif
  for (const auto& [xbox, deletion] : cases) {
    SCOPED_TRACE(xbox);
    for (const uint32_t options : {0x20u, 0x21u}) {
      EXPECT_EQ(create(xbox, 0x80000000, 1, options), STATUS_ACCESS_DENIED) << options;
      const uint32_t h = ld32(kHandle);
      if (h != 0) close(h);
    }
    std::memset(guest_base + kBuffer, 0xEE, 56);
    EXPECT_EQ(full_attributes(xbox), STATUS_ACCESS_DENIED);
    EXPECT_EQ(ld32(kBuffer + 32), 0xEEEEEEEEu);
    EXPECT_EQ(remove(xbox), deletion);
  }
  EXPECT_EQ(text(out / "secret.txt"), "secret");
  EXPECT_TRUE(fs::is_directory(out / "dir"));
  EXPECT_EQ(create("D:\\media\\none.bin", 0x80000000, 1), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(create("D:\\nodir\\none.bin", 0x80000000, 1), STATUS_OBJECT_PATH_NOT_FOUND);
  EXPECT_EQ(full_attributes("D:\\media\\none.bin"), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(remove("D:\\media\\none.bin"), STATUS_OBJECT_NAME_NOT_FOUND);
}

// Beyond a link that leads outside, every name answers alike, whatever exists where the link
// leads: through U:\\olink, a link to a folder outside, and U:\\dlink, a link to a folder outside
// that does not exist, every create, open, folder create, probe and deletion of a name one or two
// folders down answers access denied, and nothing is made outside.
TEST_F(FileConfinementTest, BeyondALinkOutsideEveryNameAnswersAlike) {
  HostLinks links;
  ASSERT_TRUE(links.make(out, save / "UserData" / "olink", true));
  ASSERT_TRUE(links.make(out / "missing", save / "UserData" / "dlink", true));
  const auto opened = [this](uint32_t disposition, uint32_t options) {
    return [this, disposition, options](const char* xbox) {
      const uint32_t status = create(xbox, 0xC0010000, disposition, options);
      if (status == STATUS_SUCCESS) close(ld32(kHandle));
      return status;
    };
  };
  const std::pair<const char*, std::function<uint32_t(const char*)>> calls[] = {
      {"supersede", opened(0, 0x20)},
      {"open", opened(1, 0x20)},
      {"create", opened(2, 0x20)},
      {"open-if", opened(3, 0x20)},
      {"overwrite", opened(4, 0x20)},
      {"overwrite-if", opened(5, 0x20)},
      {"folder open", opened(1, 0x21)},
      {"folder create", opened(2, 0x21)},
      {"folder open-if", opened(3, 0x21)},
      {"probe", [this](const char* xbox) { return full_attributes(xbox); }},
      {"delete", [this](const char* xbox) { return remove(xbox); }},
  };
  for (const char* name : {"U:\\olink\\new.sav", "U:\\olink\\deeper\\new.sav",
                           "U:\\dlink\\new.sav", "U:\\dlink\\deeper\\new.sav"})
    for (const auto& [what, call] : calls) {
      EXPECT_EQ(call(name), STATUS_ACCESS_DENIED) << name << ", " << what;
    }
  EXPECT_TRUE(fs::is_empty(out));
}

// A create in a folder that does not exist answers "path not found" (so that a title that makes
// its save folder when told so can save), whatever the disposition that may create, for a file and
// for a folder, whatever the trailing dot of the missing folder's name; and makes nothing. Beyond a
// link to a folder outside, a missing folder still answers as a name there that exists does
// (access denied).
TEST_F(FileConfinementTest, ACreateInAMissingFolderAnswersPathNotFound) {
  HostLinks links;
  ASSERT_TRUE(links.make(out, game / "dlink", true));
  struct Case {
    const char* xbox;
    uint32_t options;
    std::initializer_list<uint32_t> dispositions;
    uint32_t status;
  } cases[] = {
      {"U:\\nofold\\new.sav", 0x20, {0, 2, 3, 5}, STATUS_OBJECT_PATH_NOT_FOUND},
      {"U:\\nofold.\\new.sav", 0x20, {0, 2, 3, 5}, STATUS_OBJECT_PATH_NOT_FOUND},
      {"U:\\nofold\\sub", 0x21, {2, 3}, STATUS_OBJECT_PATH_NOT_FOUND},
      {"D:\\dlink\\nofold\\new.sav", 0x20, {0, 2, 3, 5}, STATUS_ACCESS_DENIED},
      {"D:\\dlink\\nofold\\sub", 0x21, {2, 3}, STATUS_ACCESS_DENIED},
  };
  for (const Case& k : cases)
    for (const uint32_t disposition : k.dispositions)
      for (const uint32_t access : {0x40000000u, 0xC0000000u, 0x80000000u}) {
        SCOPED_TRACE(testing::Message() << k.xbox << " disposition " << disposition << " access "
                                        << std::hex << access);
        EXPECT_EQ(create(k.xbox, access, disposition, k.options), k.status);
        EXPECT_EQ(ld32(kIosb), k.status);
        const uint32_t h = ld32(kHandle);
        if (h != 0) close(h);
        EXPECT_EQ(h, 0u);
      }
  EXPECT_FALSE(fs::exists(save / "UserData" / "nofold"));
  EXPECT_FALSE(fs::exists(out / "nofold"));
  // Once the folder is made, the same creates make their file or folder.
  ASSERT_EQ(create("U:\\nofold", 0x80000000, 2, 0x21), STATUS_SUCCESS);
  close(ld32(kHandle));
  ASSERT_EQ(create("U:\\nofold\\new.sav", 0x40000000, 2), STATUS_SUCCESS);
  close(ld32(kHandle));
  ASSERT_EQ(create("U:\\nofold\\sub", 0x80000000, 2, 0x21), STATUS_SUCCESS);
  close(ld32(kHandle));
  EXPECT_TRUE(fs::is_regular_file(save / "UserData" / "nofold" / "new.sav"));
  EXPECT_TRUE(fs::is_directory(save / "UserData" / "nofold" / "sub"));
}

// The key by which the seam compares paths (files_os_path_key) makes two names one exactly where
// the host takes them for one file: letters in both cases of Latin, Greek and beyond the basic
// plane (Deseret, Osage), each pair made as two files or found as one, as the host has it.
TEST_F(FileConfinementTest, TheCaseKeyTakesTwoNamesForOneExactlyAsTheHostDoes) {
  const fs::path folder = root / "cases";
  fs::create_directories(folder);
  const std::string base =
      (root / "cases").string() + (fs::path::preferred_separator == '\\' ? "\\" : "/");
  struct Pair {
    const char* a;
    const char* b;
  } pairs[] = {
      {"\xC3\xA9", "\xC3\x89"},                  // U+00E9, U+00C9
      {"\xCF\x89", "\xCE\xA9"},                  // U+03C9, U+03A9
      {"\xCF\x82", "\xCE\xA3"},                  // U+03C2, U+03A3
      {"\xC7\x85", "\xC7\x84"},                  // U+01C5, U+01C4
      {"\xC3\x9F", "\xE1\xBA\x9E"},              // U+00DF, U+1E9E
      {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},  // U+10428, U+10400
      {"\xF0\x90\x93\x98", "\xF0\x90\x92\xB0"},  // U+104D8, U+104B0
  };
  for (const Pair& pair : pairs) {
    const std::string a = base + "n" + pair.a, b = base + "n" + pair.b;
    SCOPED_TRACE(a + " and " + b);
    const uint64_t made =
        files_os_open(a, kHostGenericWrite, kHostShareAll, kHostCreateNew, kHostAttributeNormal);
    ASSERT_NE(made, 0u) << files_os_last_error();
    files_os_close(made);
    const uint64_t second =
        files_os_open(b, kHostGenericWrite, kHostShareAll, kHostCreateNew, kHostAttributeNormal);
    const uint32_t error = files_os_last_error();
    if (second != 0) files_os_close(second);
    const bool one_file =
        second == 0 && (error == kHostErrorFileExists || error == kHostErrorAlreadyExists);
    EXPECT_TRUE(second != 0 || one_file) << error;
    EXPECT_EQ(files_os_path_key(a) == files_os_path_key(b), one_file);
    for (const auto& e : std::vector<fs::directory_entry>(fs::directory_iterator(folder), {}))
      fs::remove(e.path());
  }
}

// A folder beside a confinement folder whose name differs from the folder's only beyond the basic
// plane (U+10400 for U+10428) is another folder to the host, and outside: a link to a file in it
// is refused as every link outside is.
TEST_F(FileConfinementTest, AFolderThatDiffersOnlyBeyondTheBasicPlaneIsOutside) {
  const fs::path inside = root / fs::u8path("g\xF0\x90\x90\xA8");
  const fs::path beside = root / fs::u8path("g\xF0\x90\x90\x80");
  fs::create_directories(inside);
  fs::create_directories(beside);
  put(beside / "secret.txt", "secret");
  put(inside / "mine.txt", "mine");
  HostLinks links;
  ASSERT_TRUE(links.make(beside / "secret.txt", inside / "lnk", false));
  paths_set_for_test(inside.string(), save.string(), save.string());
  ASSERT_EQ(create("D:\\mine.txt", 0x80000000, 1), STATUS_SUCCESS);
  close(ld32(kHandle));
  EXPECT_EQ(create("D:\\lnk", 0x80000000, 1), STATUS_ACCESS_DENIED);
  if (c.g_eax == STATUS_SUCCESS) close(ld32(kHandle));
  EXPECT_EQ(full_attributes("D:\\lnk"), STATUS_ACCESS_DENIED);
  EXPECT_EQ(text(beside / "secret.txt"), "secret");
}

// A name that another program, or another guest thread, makes while a call looks for it (between
// the host's failed open and its second look at the name) is answered as Windows answers a name
// made just then: by what is there now where the call opens or makes it (an open-if opens it, a
// create collides, an overwrite-if overwrites it), and as not there where it was not there when
// the call looked (an open, a probe, a deletion); never as a link that leads nowhere (access
// denied). Nothing of the maker's is removed.
TEST_F(FileConfinementTest, ANameMadeWhileACallLooksForItIsAnsweredAsItIs) {
  const fs::path made = save / "UserData" / "race.sav";
  enum Call { kOpenIf, kCreate, kOverwriteIf, kOpen, kProbe, kDelete };
  struct Case {
    Call call;
    const char* what;
    uint32_t status;
  } cases[] = {
      {kOpenIf, "FILE_OPEN_IF", STATUS_SUCCESS},
      {kCreate, "FILE_CREATE", STATUS_OBJECT_NAME_COLLISION},
      {kOverwriteIf, "FILE_OVERWRITE_IF", STATUS_SUCCESS},
      {kOpen, "FILE_OPEN", STATUS_OBJECT_NAME_NOT_FOUND},
      {kProbe, "the probe", STATUS_OBJECT_NAME_NOT_FOUND},
      {kDelete, "NtDeleteFile", STATUS_OBJECT_NAME_NOT_FOUND},
  };
  for (const bool by_guest : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) +
                   (by_guest ? ", made by another guest thread" : ", made by another program"));
      fs::remove(made);
      std::atomic<bool> looked{false};
      const std::thread::id self = std::this_thread::get_id();
      g_step = [&](FilesOsStep step, uint64_t, const std::string& path) {
        if (step != FilesOsStep::kLook || std::this_thread::get_id() != self ||
            path.find("race.sav") == std::string::npos || looked.exchange(true))
          return;
        if (!by_guest) {
          put(made, "theirs");
          return;
        }
        std::thread([] {
          GuestThread t(0x00700000);
          uint32_t status = 0;
          const uint32_t h = t.open("U:\\race.sav", 0x40000000, 2, 0x20, &status);
          EXPECT_EQ(status, STATUS_SUCCESS);
          if (status == STATUS_SUCCESS) t.close(h);
        }).join();
      };
      uint32_t status = 0;
      if (k.call == kProbe) {
        status = full_attributes("U:\\race.sav");
      } else if (k.call == kDelete) {
        status = remove("U:\\race.sav");
      } else {
        const uint32_t disposition = k.call == kOpenIf        ? 3
                                     : k.call == kCreate      ? 2
                                     : k.call == kOverwriteIf ? 5
                                                              : 1;
        status = create("U:\\race.sav", 0xC0000000, disposition);
        if (status == STATUS_SUCCESS) close(ld32(kHandle));
      }
      g_step = nullptr;
      EXPECT_TRUE(looked.load()) << "the call never looked for the name again";
      EXPECT_EQ(status, k.status);
      ASSERT_TRUE(fs::exists(made));
      const std::string theirs = by_guest ? "" : "theirs";
      EXPECT_EQ(text(made), k.call == kOverwriteIf ? "" : theirs);
    }
  }
}

// A link to a missing name (U:\pointer.sav, to U:\target.sav) that another program changes while a
// call looks at it again is answered by what is there then, never as a link that leads nowhere:
// its target made meanwhile, an open that looked before it was there finds no such name and an
// open-if opens the target; the link removed meanwhile, an open finds no such name and an open-if
// makes the name. The change comes at the second look of each side: on POSIX the one at which the
// walk finds the target missing, on Windows, whose seam searches for the name, tries it again and
// searches again, just before it is tried again. A target made so opens when the name is tried
// again, and the name is no link to nothing then: a look after that one takes the target away
// again (Wine's search describes a link by what it leads to, so only that tells the try from the
// last search), and none comes.
TEST_F(FileConfinementTest, ALinkChangedWhileACallLooksAgainIsAnsweredAsItIsThen) {
  const fs::path folder = save / "UserData";
  const fs::path pointer = folder / "pointer.sav", target = folder / "target.sav";
#ifdef _WIN32
  constexpr int kLookAgain = 2;
#else
  constexpr int kLookAgain = 1;
#endif
  constexpr int kLookAfter = kLookAgain + 1;
  struct Case {
    const char* what;
    int target_made_at, target_removed_at, link_removed_at;  // looks, counted from 1; 0: never
    uint32_t disposition;
    uint32_t status;
  } cases[] = {
      {"nothing changed", 0, 0, 0, 3, STATUS_ACCESS_DENIED},
      {"the target made", kLookAgain, kLookAfter, 0, 1, STATUS_OBJECT_NAME_NOT_FOUND},
      {"the target made", kLookAgain, kLookAfter, 0, 3, STATUS_SUCCESS},
      {"the link removed", 0, 0, kLookAgain, 1, STATUS_OBJECT_NAME_NOT_FOUND},
      {"the link removed", 0, 0, kLookAgain, 3, STATUS_SUCCESS},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.what << ", disposition " << k.disposition);
    fs::remove(target);
    fs::remove(pointer);
    HostLinks links;
    ASSERT_TRUE(links.make(target, pointer, false));
    int looks = 0;
    g_step = [&](FilesOsStep step, uint64_t, const std::string& path) {
      if (step != FilesOsStep::kLook || path.find("pointer.sav") == std::string::npos) return;
      ++looks;
      if (looks == k.target_made_at) put(target, "theirs");
      if (looks == k.target_removed_at) fs::remove(target);
      if (looks == k.link_removed_at) {
#ifndef _WIN32
        fs::remove(pointer);
#else
        EXPECT_TRUE(run_unix(L"Z:\\bin\\rm", L"rm -f \"" + unix_path(pointer) + L"\"") &&
                    wait_until([&] { return !host_shows(pointer); }));
#endif
      }
    };
    const uint32_t status = create("U:\\pointer.sav", 0xC0000000, k.disposition);
    g_step = nullptr;
    EXPECT_EQ(status, k.status);
    EXPECT_GE(looks, std::max(k.target_made_at, k.link_removed_at)) << "the call never looked again";
    const bool target_stays = k.target_made_at != 0;
    if (status == STATUS_SUCCESS) {
      EXPECT_EQ(transfer(bridge_NtReadFile, ld32(kHandle), 16, 0),
                target_stays ? STATUS_SUCCESS : STATUS_END_OF_FILE);
      if (target_stays) {
        EXPECT_EQ(buffer(6), "theirs");
      }
      close(ld32(kHandle));
    }
    if (target_stays) {
      EXPECT_EQ(text(target), "theirs");
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    if (k.link_removed_at != 0 && k.status == STATUS_SUCCESS) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(pointer))) << "the name made";
    }
  }
  fs::remove(target);
  fs::remove(pointer);
}

// A name that another program makes a link to a name outside just before the host makes the file
// (once the seam has looked at the name for the last time) makes nothing outside and removes nothing
// of the other program's: an open-if, an overwrite-if or a supersede answers access denied, the
// link stays, and where it leads nothing is made (a link to a missing name) or the file there stays
// as it was (a link to another program's file outside).
TEST_F(FileConfinementTest, ALinkMadeJustBeforeACreateMakesNothingThroughIt) {
  const fs::path name = save / "UserData" / "ghost.sav";
  const fs::path target = out / "made.sav";
  for (const bool target_there : {false, true}) {
    for (const uint32_t disposition : {3u, 5u, 0u}) {
      SCOPED_TRACE(testing::Message() << "disposition " << disposition << ", a link to "
                                      << (target_there ? "a file outside" : "a missing name"));
      fs::remove(target);
      if (target_there) put(target, "theirs");
      HostLinks links;
      bool linked = false;
      g_step = [&](FilesOsStep step, uint64_t, const std::string& path) {
        if (step != FilesOsStep::kCreate || linked || path.find("ghost.sav") == std::string::npos)
          return;
        linked = true;
        EXPECT_TRUE(links.make(target, name, false));
      };
      const uint32_t status = create("U:\\ghost.sav", 0xC0000000, disposition);
      if (status == STATUS_SUCCESS) close(ld32(kHandle));
      g_step = nullptr;
      ASSERT_TRUE(linked) << "the step was never reached";
      EXPECT_EQ(status, STATUS_ACCESS_DENIED);
      if (target_there) {
        EXPECT_EQ(text(target), "theirs");
      } else {
        EXPECT_FALSE(fs::exists(target)) << "made through the link";
      }
#ifdef _WIN32
      EXPECT_TRUE(host_shows(name)) << "the other program's link removed";
#else
      EXPECT_TRUE(fs::is_symlink(name)) << "the other program's link removed";
#endif
    }
  }
}

// The same for a folder: a link to an empty folder outside put at the name just before the
// guest's folder create (FILE_CREATE, FILE_OPEN_IF) is no folder the create made: the create is
// refused (access denied), nothing is made through the link, and the folder outside and the link
// stay as the other program left them.
TEST_F(FileConfinementTest, ALinkMadeJustBeforeAFolderCreateIsNeverTakenAsMade) {
  const fs::path name = save / "UserData" / "ghost";
  const fs::path theirs = out / "empty";
  for (const uint32_t disposition : {2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "disposition " << disposition);
    fs::create_directories(theirs);
    HostLinks links;
    bool linked = false, made = false;
    g_step = [&](FilesOsStep step, uint64_t, const std::string& path) {
      if (path.find("ghost") == std::string::npos) return;
      if (step == FilesOsStep::kMade) made = true;
      if (step != FilesOsStep::kCreate || linked) return;
      linked = true;
      EXPECT_TRUE(links.make(theirs, name, true));
    };
    const uint32_t status = create("U:\\ghost", 0x80000000, disposition, 0x21);
    if (status == STATUS_SUCCESS) close(ld32(kHandle));
    g_step = nullptr;
    ASSERT_TRUE(linked) << "the step was never reached";
    EXPECT_EQ(status, STATUS_ACCESS_DENIED);
    EXPECT_FALSE(made) << "the link taken for a folder the create made";
    EXPECT_TRUE(fs::is_directory(theirs)) << "the other program's folder removed";
    EXPECT_TRUE(fs::is_directory(theirs) && fs::is_empty(theirs));
#ifdef _WIN32
    EXPECT_TRUE(host_shows(name)) << "the other program's link removed";
#else
    EXPECT_TRUE(fs::is_symlink(name)) << "the other program's link removed";
#endif
  }
}

// Two handles of x.sav, both marked for deletion, and a third beside them; beside it a file named
// "x.sav (deleted)", the text a host shows for the name of an open file already removed, and a
// second name of x.sav's file, which lives on after x.sav goes. x.sav lives until the last of the
// three closes, and then goes alone. On POSIX the host removes x.sav under the third handle first:
// a rename through it then moves nothing, and its close removes nothing either.
TEST_F(FileConfinementTest, DeletionAndRenameActOnTheFileItself) {
  const fs::path folder = save / "UserData";
  put(folder / "x.sav", "x");
  put(folder / "x.sav (deleted)", "neighbour");
  // A second name of the file keeps it alive once x.sav is gone.
  fs::create_hard_link(folder / "x.sav", folder / "kept.sav");
  for (const bool removed_by_host : {false, true}) {
#ifdef _WIN32
    if (removed_by_host) continue;
#endif
    SCOPED_TRACE(removed_by_host ? "removed by the host" : "deleted at the last close");
    if (removed_by_host) fs::create_hard_link(folder / "kept.sav", folder / "x.sav");
    ASSERT_EQ(create("U:\\x.sav", 0x80010000, 1), STATUS_SUCCESS);
    const uint32_t first = ld32(kHandle);
    ASSERT_EQ(create("U:\\x.sav", 0x80010000, 1), STATUS_SUCCESS);
    const uint32_t second = ld32(kHandle);
    ASSERT_EQ(create("U:\\x.sav", 0x80000000, 1), STATUS_SUCCESS);
    const uint32_t third = ld32(kHandle);
    ASSERT_EQ(mark_for_delete(first), STATUS_SUCCESS);
    ASSERT_EQ(mark_for_delete(second), STATUS_SUCCESS);
    close(first);
    close(second);
    EXPECT_TRUE(fs::exists(folder / "x.sav")) << "a handle of it is still open";
    if (removed_by_host) {
      fs::remove(folder / "x.sav");
      EXPECT_EQ(rename(third, "moved.sav"), STATUS_ACCESS_DENIED);
    }
    close(third);
    EXPECT_FALSE(fs::exists(folder / "moved.sav"));
    EXPECT_FALSE(fs::exists(folder / "x.sav"));
    EXPECT_EQ(text(folder / "x.sav (deleted)"), "neighbour");
    EXPECT_EQ(text(folder / "kept.sav"), "x");
  }
}

// A file or folder marked for deletion through one handle lives until the last handle of it closes,
// whichever closes last: the other handle still reads the file, and lists the folder.
TEST_F(FileConfinementTest, ADeletionMarkKeepsTheFileUntilItsLastHandleCloses) {
  for (const bool folder : {false, true})
    for (const bool marked_closes_first : {true, false}) {
      SCOPED_TRACE(testing::Message() << (folder ? "folder" : "file") << ", the marked handle closes "
                                      << (marked_closes_first ? "first" : "last"));
      const fs::path path = game / (folder ? "doomed" : "doomed.bin");
      if (folder) {
        fs::create_directories(path);
      } else {
        put(path, "doomed");
      }
      const char* xbox = folder ? "D:\\doomed" : "D:\\doomed.bin";
      const uint32_t options = folder ? 0x21 : 0x20;
      ASSERT_EQ(create(xbox, 0x80010000, 1, options), STATUS_SUCCESS);
      const uint32_t marked = ld32(kHandle);
      ASSERT_EQ(create(xbox, 0x80000000, 1, options), STATUS_SUCCESS);
      const uint32_t other = ld32(kHandle);
      ASSERT_EQ(mark_for_delete(marked), STATUS_SUCCESS);
      close(marked_closes_first ? marked : other);
      EXPECT_TRUE(fs::exists(path));
      const uint32_t open = marked_closes_first ? other : marked;
      if (folder) {
        uint32_t status = 0;
        list_one(open, true, &status);
        EXPECT_EQ(status, STATUS_NO_MORE_FILES);  // listed: empty
      } else {
        EXPECT_EQ(transfer(bridge_NtReadFile, open, 6, 0), STATUS_SUCCESS);
        EXPECT_EQ(buffer(6), "doomed");
      }
      close(open);
      EXPECT_FALSE(fs::exists(path));
    }
}

// A deletion follows the file, not the name it had when it was marked: two handles of
// U:\fold\child.sav, a rename through the second to child2.sav, the mark through the first, and
// whichever closes last, the file goes under the name it has then, as on Windows. The guest's look
// finds nothing of either name, and a listing of the folder shows nothing.
TEST_F(FileConfinementTest, ADeletionFollowsTheFileToTheNameARenameGaveIt) {
  const fs::path folder = save / "UserData" / "fold";
  for (const bool marked_closes_first : {true, false}) {
    SCOPED_TRACE(marked_closes_first ? "the marked handle closes first" : "the renamed one does");
    fs::create_directories(folder);
    put(folder / "child.sav", "child");
    ASSERT_EQ(create("U:\\fold\\child.sav", 0x80010000, 1), STATUS_SUCCESS);
    const uint32_t first = ld32(kHandle);
    ASSERT_EQ(create("U:\\fold\\child.sav", 0x80010000, 1), STATUS_SUCCESS);
    const uint32_t second = ld32(kHandle);
    ASSERT_EQ(rename(second, "child2.sav"), STATUS_SUCCESS);
    ASSERT_EQ(mark_for_delete(first), STATUS_SUCCESS);
    close(marked_closes_first ? first : second);
    EXPECT_TRUE(fs::exists(folder / "child2.sav")) << "a handle of it is still open";
    close(marked_closes_first ? second : first);
    EXPECT_FALSE(fs::exists(folder / "child2.sav"));
    EXPECT_FALSE(fs::exists(folder / "child.sav"));
    EXPECT_EQ(full_attributes("U:\\fold\\child2.sav"), STATUS_OBJECT_NAME_NOT_FOUND);
    ASSERT_EQ(create("U:\\fold", 0x80000000, 1, 0x21), STATUS_SUCCESS);
    const uint32_t dir = ld32(kHandle);
    std::vector<std::string> names;
    for (const Listed& e : listing(dir))
      if (e.name != "." && e.name != "..") names.push_back(e.name);
    close(dir);
    EXPECT_TRUE(names.empty()) << names.front();
    fs::remove_all(folder);
  }
}

// A deletion whose file another program renames away just as the host is to remove it, with or
// without a new file of its own put at the old name: the file goes, or the deletion is told failed
// and the file stays where the other program put it; the other program's new file is kept.
TEST_F(FileConfinementTest, ADeletionOfAFileMovedAwayMeanwhileRemovesItOrFails) {
  const fs::path folder = save / "UserData";
  for (const bool new_file : {false, true}) {
    SCOPED_TRACE(new_file ? "a new file put at its name" : "nothing put at its name");
    put(folder / "mv.sav", "mine");
    bool moved = false;
    g_step = [&](FilesOsStep step, uint64_t, const std::string&) {
      if (step != FilesOsStep::kRemove || moved) return;
      moved = true;
      fs::rename(folder / "mv.sav", folder / "mv2.sav");
      if (new_file) put(folder / "mv.sav", "theirs");
    };
    const uint32_t status = remove("U:\\mv.sav");
    g_step = nullptr;
    ASSERT_TRUE(moved) << "the step was never reached";
    if (status == STATUS_SUCCESS) {
      EXPECT_FALSE(fs::exists(folder / "mv2.sav")) << "answered deleted, and still there";
    } else {
      EXPECT_EQ(status, STATUS_OBJECT_NAME_NOT_FOUND);
      EXPECT_EQ(text(folder / "mv2.sav"), "mine");
    }
    if (new_file) {
      EXPECT_EQ(text(folder / "mv.sav"), "theirs") << "the other program's file removed";
    } else {
      EXPECT_FALSE(fs::exists(folder / "mv.sav"));
    }
    fs::remove(folder / "mv.sav");
    fs::remove(folder / "mv2.sav");
  }
}

// A folder that holds a file or folder the guest has open is not renamed, as on Windows (access
// denied): whether the file lies in it or deeper, and also for the rename that would take a
// deletion's file away from the name it was marked by. Another handle of the folder itself keeps
// nothing from being renamed; once the file is closed, the folder renames.
TEST_F(FileConfinementTest, AFolderThatHoldsAnOpenFileIsNotRenamed) {
  const fs::path folder = save / "UserData" / "fold";
  fs::create_directories(folder / "sub");
  put(folder / "child.sav", "child");
  put(folder / "sub" / "deep.sav", "deep");
  struct Held {
    const char* xbox;
    fs::path host;
    bool folder;
  };
  for (const Held& held : {Held{"U:\\fold\\child.sav", folder / "child.sav", false},
                           Held{"U:\\fold\\sub\\deep.sav", folder / "sub" / "deep.sav", false},
                           Held{"U:\\fold\\sub", folder / "sub", true}}) {
    SCOPED_TRACE(held.xbox);
    ASSERT_EQ(create(held.xbox, 0x80010000, 1, held.folder ? 0x21 : 0x20), STATUS_SUCCESS);
    const uint32_t file = ld32(kHandle);
    ASSERT_EQ(create("U:\\fold", 0x80010000, 1, 0x21), STATUS_SUCCESS);
    const uint32_t dir = ld32(kHandle);
    EXPECT_EQ(rename(dir, "fold2"), STATUS_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(save / "UserData" / "fold2"));
    if (!held.folder) {
      // The deletion marked by the file's name finds it there at the close.
      ASSERT_EQ(mark_for_delete(file), STATUS_SUCCESS);
      close(file);
      EXPECT_FALSE(fs::exists(held.host)) << "the marked file stays";
      put(held.host, "back");
    } else {
      close(file);
    }
    close(dir);
  }
  // Beside another handle of the folder alone, and with nothing in it open, it renames.
  ASSERT_EQ(create("U:\\fold", 0x80000000, 1, 0x21), STATUS_SUCCESS);
  const uint32_t other = ld32(kHandle);
  ASSERT_EQ(create("U:\\fold", 0x80010000, 1, 0x21), STATUS_SUCCESS);
  const uint32_t dir = ld32(kHandle);
  EXPECT_EQ(rename(dir, "fold2"), STATUS_SUCCESS);
  close(dir);
  close(other);
  EXPECT_EQ(text(save / "UserData" / "fold2" / "child.sav"), "back");
  EXPECT_EQ(text(save / "UserData" / "fold2" / "sub" / "deep.sav"), "back");
  fs::remove_all(save / "UserData" / "fold2");
}

#ifndef _WIN32
// A game or save folder whose own name ends in a dot or a blank is found as it is: its files open,
// "D:\" lists it, and the folder beside it with the name cut is never reached. (Windows cannot
// name such a folder through its path rules, so only the POSIX build can make the case.)
TEST_F(FileConfinementTest, AFolderWhoseNameEndsInADotOrBlankIsFoundAsItIs) {
  for (const char* tail : {".", " ", ". ."}) {
    SCOPED_TRACE(std::string("'") + tail + "'");
    const fs::path own = root / (std::string("game") + tail);
    const fs::path beside = root / "game";
    fs::create_directories(own);
    fs::create_directories(beside);
    put(own / "f.bin", "own");
    put(beside / "f.bin", "beside");
    put(beside / "only.bin", "beside");
    paths_set_for_test(own.string(), save.string(), save.string());
    ASSERT_EQ(create("D:\\f.bin", 0x80000000, 1), STATUS_SUCCESS);
    const uint32_t h = ld32(kHandle);
    EXPECT_EQ(transfer(bridge_NtReadFile, h, 3, 0), STATUS_SUCCESS);
    EXPECT_EQ(buffer(3), "own");
    close(h);
    EXPECT_NE(create("D:\\only.bin", 0x80000000, 1), STATUS_SUCCESS);
    ASSERT_EQ(create("D:\\", 0x80000000, 1, 0x21), STATUS_SUCCESS);
    const uint32_t dir = ld32(kHandle);
    std::vector<std::string> names;
    for (const Listed& e : listing(dir)) names.push_back(e.name);
    close(dir);
    EXPECT_EQ(names, std::vector<std::string>{"f.bin"});
    // A guest name still loses its trailing dots and blanks.
    ASSERT_EQ(create("D:\\f.bin . ", 0x80000000, 1), STATUS_SUCCESS);
    close(ld32(kHandle));
    fs::remove_all(own);
    fs::remove_all(beside);
  }
}
#endif

#ifndef _WIN32
// A pipe in a folder is no file: its open is refused at once, for reading or writing, whatever the
// disposition, instead of waiting for the pipe's other end (an open that may create would wait
// holding the namespace, and every other thread's renames and closes with it).
TEST_F(FileConfinementTest, APipeInAFolderIsRefusedWithoutWaiting) {
  const fs::path pipe = game / "media" / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  for (const uint32_t access : {0x80000000u, 0x40000000u})
    for (const uint32_t disposition : {1u, 3u}) {
      SCOPED_TRACE(testing::Message() << std::hex << "access " << access << " disposition "
                                      << disposition);
      std::atomic<bool> done{false};
      uint32_t status = 0;
      std::thread opener([&] {
        GuestThread(0x00700000).open("D:\\media\\pipe", access, disposition, 0x20, &status);
        done = true;
      });
      const bool returned = wait_until([&] { return done.load(); });
      if (!returned) {
        // The open waits for the other end: give it one, so that the case can end.
        const int end = ::open(pipe.c_str(), (access & 0x80000000u ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
        if (end >= 0) ::close(end);
      }
      opener.join();
      ASSERT_TRUE(returned) << "the open waited for the pipe's other end";
      EXPECT_EQ(status, STATUS_ACCESS_DENIED);
    }
}
#endif

#ifndef _WIN32
// A partition image that is a pipe is no file: it is refused at once, written or sized, instead
// of holding the start-up until the pipe's other end opens.
TEST_F(FileConfinementTest, APartitionImageThatIsAPipeIsRefusedWithoutWaiting) {
  const fs::path pipe = save / "Partition4.img";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  uint8_t sector[512];
  partition_table_build(sector);
  for (const bool sizes : {false, true}) {
    SCOPED_TRACE(sizes ? "sized" : "written");
    std::atomic<bool> done{false};
    bool ok = true;
    std::thread opener([&] {
      ok = sizes ? files_os_image_set_length(pipe.string(), 1 << 20)
                 : files_os_image_write(pipe.string(), 2048, sector, sizeof sector);
      done = true;
    });
    const bool returned = wait_until([&] { return done.load(); });
    if (!returned) {
      // The open waits for the other end: give it one, so that the case can end.
      const int end = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
      if (end >= 0) ::close(end);
    }
    opener.join();
    ASSERT_TRUE(returned) << "the open waited for the pipe's other end";
    EXPECT_FALSE(ok);
  }
}
#endif

#ifndef _WIN32
// A partition image that is a device node or a pipe that another program reads is no file either:
// it is refused, written or sized, without being opened for writing (a device may act on its open,
// and the program that reads a pipe would see a writer come and go). What the node leads to is
// not written: /dev/null would take the write.
TEST_F(FileConfinementTest, APartitionImageThatIsADeviceOrAPipeBeingReadIsNeverOpened) {
  const fs::path device = save / "Partition3.img";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "making a device node needs the rights of root";
  const fs::path pipe = save / "Partition4.img";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  uint8_t sector[512];
  partition_table_build(sector);
  for (const fs::path& image : {device, pipe}) {
    SCOPED_TRACE(image.filename().string());
    EXPECT_FALSE(files_os_image_write(image.string(), 2048, sector, sizeof sector));
    EXPECT_FALSE(files_os_image_set_length(image.string(), 1 << 20));
  }
  // A writer that came and went would show as the pipe's hang-up.
  pollfd seen{reader, POLLIN, 0};
  EXPECT_EQ(::poll(&seen, 1, 0), 0) << "events " << seen.revents;
  ::close(reader);
}
#endif

// The partition images are opened without following a link: an image name that is a link to a
// file outside leaves that file as it was (neither written nor resized), and one that leads
// nowhere makes nothing where it leads; a plain image is written and sized.
TEST_F(FileConfinementTest, PartitionImagesAreNeverWrittenThroughALink) {
  put(outside, "outside");
  HostLinks links;
  ASSERT_TRUE(links.make(outside, save / "Partition1.img", false));
  std::vector<const char*> names = {"Partition1.img"};
#ifndef _WIN32
  // (Under Wine a link to nothing cannot be seen from the program at all.)
  ASSERT_TRUE(links.make(root / "nowhere.img", save / "Partition2.img", false));
  names.push_back("Partition2.img");
#endif
  uint8_t sector[512];
  partition_table_build(sector);
  for (const char* name : names) {
    const std::string path = (save / name).string();
    EXPECT_FALSE(files_os_image_write(path, 2048, sector, sizeof sector)) << name;
    EXPECT_FALSE(files_os_image_set_length(path, 1 << 20)) << name;
  }
  EXPECT_EQ(text(outside), "outside");
  EXPECT_FALSE(fs::exists(root / "nowhere.img"));
  const std::string plain = (save / "Partition3.img").string();
  EXPECT_TRUE(files_os_image_write(plain, 2048, sector, sizeof sector));
  EXPECT_TRUE(files_os_image_set_length(plain, 1 << 20));
  EXPECT_EQ(fs::file_size(save / "Partition3.img"), 1u << 20);
}

// A file of the game or save folders that has a second name (a hard link, which the title cannot
// make and the console's file systems do not have) may be a file outside, and a write through one
// name changes the file under every other: it is never opened to be written or cut, whatever the
// access and disposition (access denied, its bytes kept), but it reads; nor is a partition image
// with a second name written or sized. Once the other name is gone the file is written.
TEST_F(FileConfinementTest, AFileWithASecondNameIsNeverWritten) {
  const fs::path linked = save / "UserData" / "linked.sav";
  fs::create_hard_link(outside, linked);
  fs::create_hard_link(outside, save / "Partition2.img");
  struct Open {
    uint32_t access, disposition;
  } writes[] = {
      {0x40000000, 1},  // generic write
      {0x4, 1},         // append data
      {0x2, 3},         // write data, opened or made
      {0x10000000, 1},  // generic all
      {0xC0000000, 3},  // read and write
      {0x80000000, 0},  // overwrites, which cut whatever the access
      {0x80000000, 4},
      {0x40000000, 5},
      {0x80, 4},
  };
  for (const Open& o : writes) {
    SCOPED_TRACE(testing::Message() << std::hex << "access " << o.access << " disposition "
                                    << o.disposition);
    EXPECT_EQ(create("U:\\linked.sav", o.access, o.disposition), STATUS_ACCESS_DENIED);
    const uint32_t h = ld32(kHandle);
    if (h != 0) close(h);
    EXPECT_EQ(h, 0u);
    ASSERT_EQ(text(outside), "outside");
  }
  ASSERT_EQ(create("U:\\linked.sav", 0x80000000, 1), STATUS_SUCCESS);
  uint32_t h = ld32(kHandle);
  EXPECT_EQ(transfer(bridge_NtReadFile, h, 7, 0), STATUS_SUCCESS);
  EXPECT_EQ(buffer(7), "outside");
  close(h);
  uint8_t sector[512];
  partition_table_build(sector);
  const std::string image = (save / "Partition2.img").string();
  EXPECT_FALSE(files_os_image_write(image, 2048, sector, sizeof sector));
  EXPECT_FALSE(files_os_image_set_length(image, 1 << 20));
  EXPECT_EQ(text(outside), "outside");

  fs::remove(outside);
  fs::remove(save / "Partition2.img");
  ASSERT_EQ(create("U:\\linked.sav", 0x40000000, 1), STATUS_SUCCESS);
  h = ld32(kHandle);
  std::memcpy(guest_base + kBuffer, "saved", 5);
  EXPECT_EQ(transfer(bridge_NtWriteFile, h, 5, 0), STATUS_SUCCESS);
  close(h);
  EXPECT_EQ(text(linked), "savedde");
}

// A file with a second name keeps its times as well: an open to write its attributes alone writes
// no data and opens, but the times it sets (FileBasicInformation) are not taken, so the file
// outside that has the other name keeps them. A file of one name takes them.
TEST_F(FileConfinementTest, AFileWithASecondNameKeepsItsTimes) {
  fs::create_hard_link(outside, save / "UserData" / "linked.sav");
  put(save / "UserData" / "own.sav", "own");
  const auto outside_written = fs::last_write_time(outside);
  const auto own_written = fs::last_write_time(save / "UserData" / "own.sav");
  std::memset(guest_base + kBuffer + 0x300, 0, 40);
  st32(kBuffer + 0x300 + 16, 0x9D084000);  // a last-write time of 2010-01-01
  st32(kBuffer + 0x300 + 20, 0x01CA9EA0);
  for (const char* xbox : {"U:\\linked.sav", "U:\\own.sav"})
    for (const uint32_t access : {0x100u, 0x80000100u, 0x10000000u}) {
      SCOPED_TRACE(testing::Message() << xbox << " access " << std::hex << access);
      const uint32_t opened = create(xbox, access, 1);
      if (opened != STATUS_SUCCESS) {
        EXPECT_EQ(access, 0x10000000u) << "only the open that may write data is refused";
        continue;
      }
      const uint32_t h = ld32(kHandle);
      EXPECT_EQ(set_info(h, kBuffer + 0x300, 40, 4), STATUS_SUCCESS);
      close(h);
    }
  EXPECT_EQ(fs::last_write_time(outside), outside_written);
  EXPECT_EQ(text(outside), "outside");
  EXPECT_NE(fs::last_write_time(save / "UserData" / "own.sav"), own_written);
}

// ---- the host's answers -----------------------------------------------------------------------------

// What a handle may do follows its access as on Windows: a read-only handle neither sets times nor
// deletes; an appending one writes at the end whatever the offset; an open for attributes alone
// takes no part in the sharing; a rename through a handle without the right to delete needs every
// other handle of the file to share deletion.
TEST_F(FileConfinementTest, HandlesDoWhatTheirAccessAllows) {
  const fs::path file = game / "media" / "data.bin";
  // Times and deletion through a read-only handle.
  const auto written = fs::last_write_time(file);
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80000000, 1), STATUS_SUCCESS);
  uint32_t h = ld32(kHandle);
  std::memset(guest_base + kBuffer + 0x300, 0, 40);
  st32(kBuffer + 0x300 + 16, 0x9D084000);  // a last-write time of 2010-01-01
  st32(kBuffer + 0x300 + 20, 0x01CA9EA0);
  set_info(h, kBuffer + 0x300, 40, 4);
  mark_for_delete(h);
  close(h);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::last_write_time(file), written);

  // An appending handle writes at the end.
  ASSERT_EQ(create("D:\\media\\data.bin", 0x100004, 1), STATUS_SUCCESS);
  h = ld32(kHandle);
  std::memcpy(guest_base + kBuffer, "xy", 2);
  EXPECT_EQ(transfer(bridge_NtWriteFile, h, 2, 1), STATUS_SUCCESS);
  close(h);
  EXPECT_EQ(text(file), "0123456789ABCDEFGHIJxy");

  // Attributes alone, sharing nothing, beside a reader and then under one.
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80000000, 1, 0x20, 7), STATUS_SUCCESS);
  const uint32_t reader = ld32(kHandle);
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80, 1, 0x20, 0), STATUS_SUCCESS);
  const uint32_t attributes = ld32(kHandle);
  EXPECT_EQ(create("D:\\media\\data.bin", 0x80000000, 1, 0x20, 7), STATUS_SUCCESS);
  close(ld32(kHandle));
  close(attributes);
  close(reader);

  // A rename beside a handle that does not share deletion.
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80000000, 1, 0x20, 3), STATUS_SUCCESS);
  const uint32_t keeper = ld32(kHandle);
  ASSERT_EQ(create("D:\\media\\data.bin", 0x80000000, 1, 0x20, 7), STATUS_SUCCESS);
  h = ld32(kHandle);
  EXPECT_EQ(rename(h, "renamed.bin"), STATUS_UNSUCCESSFUL);  // the sharing violation
  EXPECT_TRUE(fs::exists(file));
  close(keeper);
  EXPECT_EQ(rename(h, "renamed.bin"), STATUS_SUCCESS);
  close(h);
  EXPECT_TRUE(fs::exists(game / "media" / "renamed.bin"));
}

// A duplicate of a file handle is a handle of the same file, with the same access and the same
// position (the two share it, as duplicates on Windows share their file), and each handle's close
// ends only its own: the other still reads, and keeps the file as its sharing says, until it closes
// too. With close-source the source is closed at once and names nothing afterwards.
TEST_F(FileConfinementTest, ADuplicateOfAFileHandleIsAHandleOfItsOwn) {
  // `bytes` put in the game folder as `name`, opened and duplicated: {the source, the duplicate}
  // (the duplicate 0 when either fails).
  const auto opened_twice = [&](const char* name, const char* bytes, uint32_t access,
                                uint32_t disposition) {
    put(game / name, bytes);
    const std::string xbox = std::string("D:\\") + name;
    EXPECT_EQ(create(xbox.c_str(), access, disposition), STATUS_SUCCESS) << name;
    const uint32_t source = ld32(kHandle);
    EXPECT_EQ(source != 0 ? duplicate(source, 0) : STATUS_UNSUCCESSFUL, STATUS_SUCCESS) << name;
    return std::pair<uint32_t, uint32_t>(source, source != 0 ? ld32(kDuplicate) : 0);
  };
  for (const bool close_source : {false, true}) {
    SCOPED_TRACE(close_source ? "the source closed by the duplication" : "the source closed after");
    ASSERT_EQ(create("D:\\media\\data.bin", 0x80000000, 1, 0x20, 1), STATUS_SUCCESS);
    const uint32_t source = ld32(kHandle);
    EXPECT_EQ(transfer(bridge_NtReadFile, source, 4, -2), STATUS_SUCCESS);  // at the position
    ASSERT_EQ(duplicate(source, close_source ? 1 : 0), STATUS_SUCCESS);
    const uint32_t dup = ld32(kDuplicate);
    EXPECT_NE(dup, source);
    EXPECT_EQ(transfer(bridge_NtReadFile, dup, 4, -2), STATUS_SUCCESS);
    EXPECT_EQ(buffer(4), "4567");
    std::memcpy(guest_base + kBuffer, "xx", 2);
    EXPECT_EQ(transfer(bridge_NtWriteFile, dup, 2, 0), STATUS_UNSUCCESSFUL);  // a reader's duplicate
    if (close_source) {
      EXPECT_EQ(transfer(bridge_NtReadFile, source, 4, 0), STATUS_UNSUCCESSFUL);
    } else {
      close(source);
    }
    EXPECT_EQ(transfer(bridge_NtReadFile, dup, 4, 0), STATUS_SUCCESS);
    EXPECT_EQ(buffer(4), "0123");
    // The duplicate shares reading only: a writer waits for its close.
    EXPECT_EQ(create("D:\\media\\data.bin", 0x40000000, 1), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(file_last_open_error(), 32u);
    close(dup);
    EXPECT_EQ(create("D:\\media\\data.bin", 0x40000000, 1, 0x20, 0), STATUS_SUCCESS);
    close(ld32(kHandle));
    EXPECT_EQ(text(game / "media" / "data.bin"), "0123456789ABCDEFGHIJ");
  }
  // The cut of an overwriting open belongs to the file as well: what is written through the
  // duplicate is the file, whichever handle closes last.
  for (const bool source_last : {true, false}) {
    SCOPED_TRACE(source_last ? "the source closed last" : "the duplicate closed last");
    const auto [source, dup] = opened_twice("over.bin", "0123456789", 0xC0000000, 5);
    ASSERT_NE(dup, 0u);
    std::memcpy(guest_base + kBuffer, "new", 3);
    EXPECT_EQ(transfer(bridge_NtWriteFile, dup, 3, 0), STATUS_SUCCESS);
    close(source_last ? dup : source);
    close(source_last ? source : dup);
    EXPECT_EQ(text(game / "over.bin"), "new");
  }
  // A deletion mark belongs to the handle the two values share: set through the duplicate, it waits
  // for the source's close too, and cleared through the source after the duplicate's close, it
  // deletes nothing.
  for (const bool cleared : {false, true}) {
    SCOPED_TRACE(cleared ? "the mark cleared" : "the mark kept");
    const auto [source, dup] = opened_twice("doomed.bin", "doomed", 0x80010000, 1);
    ASSERT_NE(dup, 0u);
    ASSERT_EQ(mark_for_delete(dup), STATUS_SUCCESS);
    close(dup);
    EXPECT_TRUE(fs::exists(game / "doomed.bin"));
    if (cleared) {
      ASSERT_EQ(mark_for_delete(source, false), STATUS_SUCCESS);
    }
    close(source);
    EXPECT_EQ(fs::exists(game / "doomed.bin"), cleared);
  }
}

// A duplicate of a file handle reads the file through its read overlay as its source does (it is
// the same file), at an offset and at the shared position, whichever closes first, and with
// close-source; the overlay goes with the last of the handles.
TEST_F(FileConfinementTest, ADuplicateReadsThroughTheOverlayOfItsSource) {
  const fs::path ovl = root / "ovl";
  fs::create_directories(ovl);
  // One span: offset 4, length 3, bytes "xyz".
  std::string o = "ROVL";
  const auto u32 = [&](uint32_t v) { o.append(reinterpret_cast<const char*>(&v), 4); };
  for (const uint32_t v : {1u, 1u, 4u, 0u, 3u, 0u}) u32(v);
  put(ovl / "data.bin.ovl", o + "xyz");
  kernel_test_setenv("RECOMP_READ_OVERLAY", ovl.string().c_str());
  read_overlay_reset_for_test();
  for (const int way : {0, 1, 2}) {  // the source closed last, first, by the duplication
    SCOPED_TRACE(way);
    ASSERT_EQ(create("D:\\media\\data.bin", 0x80000000, 1), STATUS_SUCCESS);
    const uint32_t source = ld32(kHandle);
    ASSERT_EQ(duplicate(source, way == 2 ? 1 : 0), STATUS_SUCCESS);
    const uint32_t dup = ld32(kDuplicate);
    EXPECT_EQ(transfer(bridge_NtReadFile, dup, 8, 0), STATUS_SUCCESS);
    EXPECT_EQ(buffer(8), "0123xyz7");
    if (way == 1) close(source);
    EXPECT_EQ(transfer(bridge_NtReadFile, dup, 2, 3), STATUS_SUCCESS);  // the position: 5
    EXPECT_EQ(transfer(bridge_NtReadFile, dup, 3, -2), STATUS_SUCCESS);
    EXPECT_EQ(buffer(3), "yz7");
    if (way == 0) {
      EXPECT_EQ(transfer(bridge_NtReadFile, source, 4, 3), STATUS_SUCCESS);
      EXPECT_EQ(buffer(4), "3xyz");
    }
    close(dup);
    if (way == 0) {
      EXPECT_EQ(read_overlay_count(), 1) << "the source still reads through it";
      close(source);
    }
    EXPECT_EQ(read_overlay_count(), 0);
  }
}

// A rename that replaces a file replaces one that no handle holds open and that may be written, as
// on Windows: beside a handle of the target (whatever its access and sharing) or onto a read-only
// target it answers access denied and both files stay as they were; once the handle is closed
// the rename replaces the target.
TEST_F(FileConfinementTest, ARenameReplacesNoFileThatIsOpenOrReadOnly) {
  const fs::path folder = save / "UserData";
  struct Holder {
    const char* why;
    uint32_t access, share;
  } holders[] = {
      {"a reader sharing everything", 0x80000000, 7},
      {"a writer sharing everything", 0x40000000, 7},
      {"an open for attributes alone", 0x80, 7},
      {"a handle that may delete", 0x80010000, 7},
  };
  for (const Holder& k : holders) {
    SCOPED_TRACE(k.why);
    put(folder / "new.sav", "newer");
    put(folder / "slot.sav", "old");
    ASSERT_EQ(create("U:\\slot.sav", k.access, 1, 0x20, k.share), STATUS_SUCCESS);
    const uint32_t holder = ld32(kHandle);
    ASSERT_EQ(create("U:\\new.sav", 0x80010000, 1), STATUS_SUCCESS);
    const uint32_t h = ld32(kHandle);
    EXPECT_EQ(rename(h, "slot.sav", true), STATUS_ACCESS_DENIED);
    // (The files are read once no handle that may delete holds them: the host's own reads do not
    // share deletion.)
    EXPECT_EQ(fs::file_size(folder / "new.sav"), 5u);
    close(holder);
    EXPECT_EQ(text(folder / "slot.sav"), "old");
    EXPECT_EQ(rename(h, "slot.sav", true), STATUS_SUCCESS);
    close(h);
    EXPECT_EQ(text(folder / "slot.sav"), "newer");
    EXPECT_FALSE(fs::exists(folder / "new.sav"));
  }
  put(folder / "new.sav", "new");
  put(folder / "locked.sav", "locked");
  fs::permissions(folder / "locked.sav",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  ASSERT_EQ(create("U:\\new.sav", 0x80010000, 1), STATUS_SUCCESS);
  const uint32_t h = ld32(kHandle);
  EXPECT_EQ(rename(h, "locked.sav", true), STATUS_ACCESS_DENIED);
  close(h);
  EXPECT_EQ(text(folder / "locked.sav"), "locked");
  EXPECT_EQ(text(folder / "new.sav"), "new");
  fs::permissions(folder / "locked.sav", fs::perms::owner_write, fs::perm_options::add);
}

// ---- when the host fails underneath -------------------------------------------------------------

// A write that the host stores only in part (its volume full) is answered as a failure, never as a
// success with fewer bytes: writes of 10,000 bytes until the volume is full, and a 64 KiB save
// written after the overwriting open of the 8 KiB one before it, whose space is all that is free.
TEST_F(FileConfinementTest, AWriteTheHostStoresOnlyInPartFails) {
  const fs::path at = save / "UserData" / "vol";
  SmallVolume volume(at, 256);
  if (!volume.made()) GTEST_SKIP() << "mounting a small volume needs the rights of root";
  ASSERT_EQ(create("U:\\vol\\fill.bin", 0x40000000, 2), STATUS_SUCCESS);
  uint32_t h = ld32(kHandle);
  std::memset(guest_base + kBuffer, 'f', 0x10000);
  uint32_t status = STATUS_SUCCESS;
  for (int k = 0; k < 40 && status == STATUS_SUCCESS; ++k) {
    status = transfer(bridge_NtWriteFile, h, 10000, -2);
    if (status == STATUS_SUCCESS) {
      EXPECT_EQ(ld32(kIosb + 4), 10000u) << "write " << k;
    }
  }
  close(h);
  EXPECT_EQ(status, STATUS_UNSUCCESSFUL);
  EXPECT_EQ(ld32(kIosb), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(ld32(kIosb + 4), 0u);

  fs::remove(at / "fill.bin");
  put(at / "fill.bin", std::string(256 * 1024 - 8192, 'f'));
  put(at / "slot.sav", std::string(8192, 'o'));
  ASSERT_EQ(fs::file_size(at / "fill.bin"), 256u * 1024 - 8192);
  ASSERT_EQ(create("U:\\vol\\slot.sav", 0x40000000, 5), STATUS_SUCCESS);  // FILE_OVERWRITE_IF
  h = ld32(kHandle);
  std::memset(guest_base + kBuffer, 'n', 0x10000);
  EXPECT_EQ(transfer(bridge_NtWriteFile, h, 0x10000, 0), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(ld32(kIosb), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(ld32(kIosb + 4), 0u);
  close(h);
}

// A deletion that the host cannot carry out (a read-only volume) answers as a failed delete, for a
// file and for an empty folder, and both stay.
TEST_F(FileConfinementTest, ADeletionTheHostCannotCarryOutFails) {
  const fs::path at = save / "UserData" / "vol";
  SmallVolume volume(at, 256);
  if (!volume.made()) GTEST_SKIP() << "mounting a small volume needs the rights of root";
  put(at / "f.sav", "f");
  fs::create_directories(at / "dir");
  ASSERT_TRUE(volume.read_only());
  EXPECT_EQ(remove("U:\\vol\\f.sav"), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(remove("U:\\vol\\dir"), STATUS_OBJECT_NAME_NOT_FOUND);
  EXPECT_EQ(text(at / "f.sav"), "f");
  EXPECT_TRUE(fs::is_directory(at / "dir"));
}

// A deletion of a file in a folder this user owns but may not change (its permission bits 555;
// not root, whom the bits do not hold back) is refused by the host: it is told failed, as every
// deletion the host refuses, whether nothing else holds the file, another program reads it or
// holds it for its attributes alone, and the file stays, the guest finding it. As root, the case
// runs in a child of its own as the host's user "nobody" (under Wine with a prefix of its own).
void FileConfinementTest::deletion_in_a_folder_this_user_may_not_change() {
  FileConfinementTest& t = *this;
  const fs::path folder = t.save / "UserData" / "ro";
  fs::create_directories(folder);
  t.put(folder / "f.sav", "f");
#ifdef _WIN32
  const auto bits = [&](const char* mode) {
    return test_run_unix(std::string("chmod ") + mode + " '" + test_unix_path(folder.string()) + "'",
                         t.root.string());
  };
#else
  const auto bits = [&](const char* mode) {
    return ::chmod(folder.c_str(), static_cast<mode_t>(std::strtol(mode, nullptr, 8))) == 0;
  };
#endif
  ASSERT_TRUE(bits("555"));
  for (const int holder : {0, 1, 2}) {
    SCOPED_TRACE(holder == 0 ? "held by nothing else" : holder == 1 ? "read by another program"
                                                                   : "held for its attributes");
#ifdef _WIN32
    const HANDLE other =
        holder == 0 ? INVALID_HANDLE_VALUE
                    : CreateFileW((folder / "f.sav").wstring().c_str(),
                                  holder == 1 ? GENERIC_READ : FILE_READ_ATTRIBUTES, 7, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other != INVALID_HANDLE_VALUE, holder != 0);
#else
    const int other = holder == 0 ? -1
                                  : ::open((folder / "f.sav").c_str(),
                                           (holder == 1 ? O_RDONLY : O_PATH) | O_CLOEXEC);
    EXPECT_EQ(other >= 0, holder != 0);
#endif
    EXPECT_EQ(t.remove("U:\\ro\\f.sav"), STATUS_OBJECT_NAME_NOT_FOUND);
#ifdef _WIN32
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
#else
    if (other >= 0) ::close(other);
#endif
    EXPECT_EQ(t.text(folder / "f.sav"), "f");
    EXPECT_EQ(t.full_attributes("U:\\ro\\f.sav"), STATUS_SUCCESS) << "the guest finds it";
  }
  EXPECT_TRUE(bits("755"));
}

TEST_F(FileConfinementTest, DISABLED_ADeletionInAFolderThisUserMayNotChangeFailsAsAnotherUser) {
  deletion_in_a_folder_this_user_may_not_change();
}

TEST_F(FileConfinementTest, ADeletionInAFolderThisUserMayNotChangeFails) {
  const char* child =
      "--gtest_filter=FileConfinementTest.DISABLED_ADeletionInAFolderThisUserMayNotChangeFailsAsAnotherUser"
      " --gtest_also_run_disabled_tests";
#ifdef _WIN32
  if (!test_host_root()) {
    deletion_in_a_folder_this_user_may_not_change();
    return;
  }
  // The other user's Wine: a prefix, home and temporary folder of its own, in a folder of its own
  // that it may write, with a copy of this program there (the build's folder, and the run's
  // temporary folder, may be closed to other users), its server ended with the run.
  const std::string own_name = "recomp-nobody-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(GetTickCount64());
  const std::string own = "/tmp/" + own_name, own_windows = "Z:\\tmp\\" + own_name;
  const TestUnixTreeRemoval removal(own_windows, root.string());
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups env -u DISPLAY "
                                "HOME='" + own + "/home' WINEPREFIX='" + own + "/prefix' "
                                "RECOMP_TEST_TEMP='" + own_windows + "\\temp' "
                                "TMPDIR=/tmp WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ";
  ASSERT_TRUE(test_run_unix("mkdir -p '" + own + "/home' '" + own + "/temp' && cp '" +
                                test_unix_path(host_utf8(program)) + "' '" + own +
                                "/child.exe' && chown -R 65534:65534 '" + own + "' && " +
                                as_nobody + "timeout 100 wine '" + own + "/child.exe' " + child +
                                " > '" + own + "/out' 2>&1; echo $? > '" + own + "/code'; " +
                                as_nobody + "wineserver -k; " + as_nobody + "wineserver -w",
                            root.string(), std::chrono::milliseconds(120000)));
  const std::string code = text(own_windows + "\\code"), said = text(own_windows + "\\out");
  EXPECT_EQ(code, "0\n") << said;
  EXPECT_NE(said.find("[  PASSED  ] 1 test."), std::string::npos) << said;
#else
  if (::geteuid() != 0) {
    deletion_in_a_folder_this_user_may_not_change();
    return;
  }
  // The other user runs a copy of this program, with a temporary folder of its own, in a folder it
  // may write (the build's folder, and the run's temporary folder, may be closed to other users).
  std::string own = "/tmp/recomp-nobody-XXXXXX";
  ASSERT_NE(::mkdtemp(own.data()), nullptr);
  struct Removal {
    std::string path;
    ~Removal() { std::error_code e; fs::remove_all(path, e); }
  } removal{own};
  fs::create_directories(own + "/temp");
  fs::copy_file(fs::read_symlink("/proc/self/exe"), own + "/child");
  for (const std::string& p : {own, own + "/temp", own + "/child"})
    ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0) << p;
  fs::permissions(own + "/child", fs::perms::owner_all);
  const std::string out = (root / "nobody.out").string();
  const std::string line = "setpriv --reuid=65534 --regid=65534 --clear-groups env TMPDIR='" + own +
                           "/temp' '" + own + "/child' " + child + " > '" + out + "' 2>&1";
  const int code = std::system(line.c_str());
  const std::string said = text(out);
  EXPECT_EQ(code, 0) << said;
  EXPECT_NE(said.find("[  PASSED  ] 1 test."), std::string::npos) << said;
#endif
}

// A deletion that the host can never carry out fails, even where the file itself takes changes:
// a folder where another volume is mounted (the host refuses to remove a mount point), while
// nothing else holds it; and a file of a read-only volume that another program holds open with no
// access (which waits for that handle's close, where the host refuses it too).
TEST_F(FileConfinementTest, ADeletionThatCanNeverHappenFails) {
  const fs::path at = save / "UserData" / "mounted";
  {
    SmallVolume volume(at, 256);
    if (!volume.made()) GTEST_SKIP() << "mounting a small volume needs the rights of root";
    put(at / "on.sav", "on");
    fs::remove(at / "on.sav");
    EXPECT_EQ(remove("U:\\mounted"), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_TRUE(fs::is_directory(at));
    put(at / "on.sav", "on");  // still the volume's
  }
  EXPECT_FALSE(fs::exists(at / "on.sav")) << "written on the volume, not beneath it";

  const fs::path ro = save / "UserData" / "ro";
  SmallVolume volume(ro, 256);
  ASSERT_TRUE(volume.made());
  put(ro / "f.sav", "f");
  ASSERT_TRUE(volume.read_only());
#ifndef _WIN32
  const int other = ::open((ro / "f.sav").c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(other, 0);
#else
  const HANDLE other =
      CreateFileW((ro / "f.sav").wstring().c_str(), 0, 7, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
#endif
  EXPECT_EQ(remove("U:\\ro\\f.sav"), STATUS_OBJECT_NAME_NOT_FOUND);
#ifndef _WIN32
  ::close(other);
#else
  CloseHandle(other);
#endif
  EXPECT_EQ(text(ro / "f.sav"), "f");
}

// A file of the host's bound onto another file's name with the host's mount (a bind mount, which
// needs the rights of root), unmounted when it goes, whatever the case did meanwhile: on POSIX by
// the test itself, under Wine by the host's mount program. made() is false where it cannot be
// mounted.
class FileBindMount {
 public:
  FileBindMount(const fs::path& source, const fs::path& at) : at_(at) {
    const std::string shows = kernel_test_read_file(source);
#ifndef _WIN32
    made_ = ::mount(source.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
#else
    if (unix_name() == nullptr) return;
    was_ = kernel_test_read_file(at);
    made_ = run_unix(L"Z:\\bin\\mount",
                     L"mount --bind \"" + unix_path(source) + L"\" \"" + unix_path(at) + L"\"") &&
            wait_until([&] { return kernel_test_read_file(at) == shows; });
#endif
  }
  ~FileBindMount() {
    if (!made_) return;
#ifndef _WIN32
    EXPECT_EQ(::umount2(at_.c_str(), MNT_DETACH), 0) << "unmounted";
#else
    EXPECT_TRUE(run_unix(L"Z:\\bin\\umount", L"umount -l \"" + unix_path(at_) + L"\"") &&
                wait_until([&] { return kernel_test_read_file(at_) == was_; }))
        << "unmounted";
#endif
  }
  FileBindMount(const FileBindMount&) = delete;
  FileBindMount& operator=(const FileBindMount&) = delete;
  bool made() const { return made_; }

 private:
  fs::path at_;
#ifdef _WIN32
  std::string was_;  // what the name shows unmounted
#endif
  bool made_ = false;
};

// A deletion of a file that the host can never remove (another file bound onto its name) fails and
// leaves it, whether nothing else holds the file, another program holds it open (to read it, or for
// its attributes alone: a handle that takes part in no sharing) or another handle of the guest's
// reads it: the host's deletion would wait for that handle's close, and refuse then. The file is
// still there after that close.
TEST_F(FileConfinementTest, ADeletionOfAFileTheHostCannotRemoveFails) {
  const fs::path bound = save / "UserData" / "bound.sav";
  put(bound, "beneath");
  put(out / "over.sav", "over");
  FileBindMount mount(out / "over.sav", bound);
  ASSERT_TRUE(mount.made()) << "a bind mount needs the rights of root";
  enum Holder { kNone, kOtherReads, kOtherAttributes, kGuestReads };
  for (const Holder holder : {kNone, kOtherReads, kOtherAttributes, kGuestReads}) {
    SCOPED_TRACE(holder == kNone            ? "held by nothing else"
                 : holder == kOtherReads    ? "read by another program"
                 : holder == kOtherAttributes ? "held by another program for its attributes"
                                              : "read through another handle of the guest's");
    const bool other_program = holder == kOtherReads || holder == kOtherAttributes;
#ifndef _WIN32
    const int other =
        other_program ? ::open(bound.c_str(), (holder == kOtherReads ? O_RDONLY : O_PATH) | O_CLOEXEC)
                      : -1;
    ASSERT_EQ(other >= 0, other_program);
#else
    const HANDLE other =
        other_program ? CreateFileW(bound.wstring().c_str(),
                                    holder == kOtherReads ? GENERIC_READ : FILE_READ_ATTRIBUTES, 7,
                                    nullptr, OPEN_EXISTING, 0, nullptr)
                      : INVALID_HANDLE_VALUE;
    ASSERT_EQ(other != INVALID_HANDLE_VALUE, other_program);
#endif
    uint32_t guest = 0;
    if (holder == kGuestReads) {
      ASSERT_EQ(create("U:\\bound.sav", 0x80000000, 1), STATUS_SUCCESS);
      guest = ld32(kHandle);
    }
    EXPECT_EQ(remove("U:\\bound.sav"), STATUS_OBJECT_NAME_NOT_FOUND);
    if (guest != 0) close(guest);
#ifndef _WIN32
    if (other_program) ::close(other);
#else
    if (other_program) CloseHandle(other);
#endif
    EXPECT_EQ(text(bound), "over");
  }
  EXPECT_EQ(text(out / "over.sav"), "over");
}

// A deletion that waits for another handle of the file answers as carried out, as on Windows: one
// whose file another guest thread's listing of the folder is describing at the moment of the
// last close (under Wine the listing opens the entry to describe it), and one whose file another
// program holds open, sharing everything, whether that handle reads it, reads only its attributes
// or has no access (which takes part in no sharing); the file goes once that handle is closed.
TEST_F(FileConfinementTest, ADeletionThatWaitsForAnotherHandleIsCarriedOut) {
  const fs::path folder = save / "UserData";
  put(folder / "victim.sav", "victim");
  put(folder / "other.sav", "other");
  std::atomic<bool> describing{false}, deleted{false};
  std::thread lister;
  uint32_t listed = 0;
  g_step = [&](FilesOsStep step, uint64_t, const std::string& path) {
    if (step == FilesOsStep::kRemove && !lister.joinable()) {
      lister = std::thread([&] {
        GuestThread t(0x00700000);
        uint32_t status = 0;
        const uint32_t dir = t.open("U:\\", 0x80000000, 1, 0x21, &status);
        if (status != STATUS_SUCCESS) return;
        while (!t.list(dir, listed == 0, &status).empty()) ++listed;
        t.close(dir);
      });
      EXPECT_TRUE(wait_until([&] { return describing.load(); }));
    }
    if (step == FilesOsStep::kDescribe && path == "victim.sav") {
      describing = true;
      EXPECT_TRUE(wait_until(
          [&] { return deleted.load() || files_os_deletion_looks_waiting() > 0; }));
    }
  };
  EXPECT_EQ(remove("U:\\victim.sav"), STATUS_SUCCESS);
  deleted = true;
  if (lister.joinable()) lister.join();
  g_step = nullptr;
  EXPECT_TRUE(describing.load()) << "the listing never described the file";
  EXPECT_FALSE(fs::exists(folder / "victim.sav"));
  EXPECT_EQ(text(folder / "other.sav"), "other");

  // The other program's handle reads the file, or only its attributes, or has no access at all
  // (which takes part in no sharing).
#ifndef _WIN32
  for (const int access : {O_RDONLY, O_PATH}) {
    SCOPED_TRACE(access == O_PATH ? "a handle of no access" : "a handle that reads");
    put(folder / "held.sav", "held");
    const int other = ::open((folder / "held.sav").c_str(), access | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_EQ(remove("U:\\held.sav"), STATUS_SUCCESS);
    ::close(other);
    EXPECT_FALSE(fs::exists(folder / "held.sav"));
  }
#else
  for (const DWORD access : {DWORD{GENERIC_READ}, DWORD{FILE_READ_ATTRIBUTES}, DWORD{0}}) {
    SCOPED_TRACE(testing::Message() << "a handle of access " << std::hex << access);
    put(folder / "held.sav", "held");
    const HANDLE other = CreateFileW((folder / "held.sav").wstring().c_str(), access, 7, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(remove("U:\\held.sav"), STATUS_SUCCESS);
    CloseHandle(other);
    EXPECT_FALSE(fs::exists(folder / "held.sav"));
  }
#endif
}

#ifdef _WIN32
// The same beside another program's handle for attributes alone, which nothing but a list of every
// handle of every program would name: the deletion answers as carried out without one (Wine 8's
// server crashes on that list while a program of its prefix holds no handle yet, and every program
// of the prefix waits for it then for good).
TEST_F(FileConfinementTest, ADeletionBesideAHandleForAttributesAloneNeedsNoListOfEveryHandle) {
  const fs::path held = save / "UserData" / "held.sav";
  put(held, "held");
  const HANDLE other = CreateFileW(held.wstring().c_str(), FILE_READ_ATTRIBUTES, 7, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(remove("U:\\held.sav"), STATUS_SUCCESS);
  CloseHandle(other);
  EXPECT_FALSE(fs::exists(held));
}

// The same looks at nothing it changes: after the deletion beside another program's handle for
// attributes alone (carried out once that handle closes), the file and its folder have the
// attributes and times they had, their change times among them (a look that set the attributes
// again as they were would set the host's permission bits anew, as Wine makes them of the
// attributes under its umask, and the change time with them).
TEST_F(FileConfinementTest, ADeletionsLookChangesNoAttributeOrTimeOfTheFileOrItsFolder) {
  const fs::path folder = save / "UserData" / "keep", held = folder / "held.sav";
  fs::create_directories(folder);
  put(held, "held");
  const auto basic = [](const fs::path& p) {
    FILE_BASIC_INFO b{};
    const HANDLE h = CreateFileW(p.wstring().c_str(), FILE_READ_ATTRIBUTES, 7, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      GetFileInformationByHandleEx(h, FileBasicInfo, &b, sizeof b);
      CloseHandle(h);
    }
    return std::vector<int64_t>{b.CreationTime.QuadPart, b.LastWriteTime.QuadPart,
                                b.ChangeTime.QuadPart, int64_t{b.FileAttributes}};
  };
  // The host's clock has moved on past the times the two were made with (a change now would show).
  const fs::path tick = root / "tick";
  ASSERT_TRUE(wait_until([&] {
    put(tick, "t");
    return basic(tick)[2] > basic(held)[2] && basic(tick)[2] > basic(folder)[2];
  }));
  const std::vector<int64_t> file_was = basic(held), folder_was = basic(folder);
  const HANDLE other = CreateFileW(held.wstring().c_str(), FILE_READ_ATTRIBUTES, 7, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(remove("U:\\keep\\held.sav"), STATUS_SUCCESS);
  EXPECT_EQ(basic(held), file_was);
  EXPECT_EQ(basic(folder), folder_was);
  CloseHandle(other);
  EXPECT_FALSE(fs::exists(held));
}

// The same beside a handle of no access that another process holds (handed to it at its start,
// this process's own closed): the deletion answers as carried out, and the file goes once that
// process has ended.
TEST_F(FileConfinementTest, ADeletionBesideAnotherProcesssHandleOfNoAccessIsCarriedOut) {
  const fs::path held = save / "UserData" / "held.sav";
  put(held, "held");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE handed =
      CreateFileW(held.wstring().c_str(), 0, 7, &inherit, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handed, INVALID_HANDLE_VALUE);
  // The other process waits on its input, which nothing writes.
  HANDLE input_read = nullptr, input_write = nullptr;
  ASSERT_TRUE(CreatePipe(&input_read, &input_write, &inherit, 0));
  SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
  // Handed those two handles alone.
  HANDLE handed_on[] = {handed, input_read};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attributes(size);
  const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  ASSERT_TRUE(InitializeProcThreadAttributeList(list, 1, 0, &size));
  ASSERT_TRUE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed_on,
                                        sizeof handed_on, nullptr, nullptr));
  STARTUPINFOEXW start{};
  start.StartupInfo.cb = sizeof start;
  start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  start.StartupInfo.hStdInput = input_read;
  start.StartupInfo.hStdOutput = start.StartupInfo.hStdError = INVALID_HANDLE_VALUE;
  start.lpAttributeList = list;
  PROCESS_INFORMATION other{};
  std::wstring command = L"cmd.exe /c pause";
  // Detached: under Wine a console of its own would come with a console host, which outlives it.
  ASSERT_TRUE(test_start_process([&] {
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                          DETACHED_PROCESS | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                          &start.StartupInfo, &other);
  })) << GetLastError();
  DeleteProcThreadAttributeList(list);
  CloseHandle(handed);
  CloseHandle(input_read);
  EXPECT_EQ(remove("U:\\held.sav"), STATUS_SUCCESS);
  EXPECT_TRUE(fs::exists(held)) << "gone before the other process ended";
  TerminateProcess(other.hProcess, 0);
  WaitForSingleObject(other.hProcess, INFINITE);
  CloseHandle(other.hThread);
  CloseHandle(other.hProcess);
  CloseHandle(input_write);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(held); }));
}
#endif

// Growing a file's end (FileEndOfFileInformation) past the free space of its volume fails, and the
// file keeps its length, as on Windows; growth within the free space is taken.
TEST_F(FileConfinementTest, AFileGrowsOnlyByTheSpaceItsVolumeHas) {
  const fs::path at = save / "UserData" / "vol";
  SmallVolume volume(at, 256);
  if (!volume.made()) GTEST_SKIP() << "mounting a small volume needs the rights of root";
  put(at / "slot.sav", std::string(8192, 's'));
  ASSERT_EQ(create("U:\\vol\\slot.sav", 0xC0000000, 1), STATUS_SUCCESS);
  const uint32_t h = ld32(kHandle);
  const auto end_at = [&](uint64_t size) {
    st32(kBuffer + 0x300, static_cast<uint32_t>(size));
    st32(kBuffer + 0x304, static_cast<uint32_t>(size >> 32));
    return set_info(h, kBuffer + 0x300, 8, 20);
  };
  EXPECT_EQ(end_at(uint64_t{64} << 20), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(fs::file_size(at / "slot.sav"), 8192u);
  EXPECT_EQ(end_at(65536), STATUS_SUCCESS);
  EXPECT_EQ(fs::file_size(at / "slot.sav"), 65536u);
  close(h);
  EXPECT_EQ(text(at / "slot.sav"), std::string(8192, 's') + std::string(65536 - 8192, '\0'));
}

// ---- names another program changes just after the host made them, or at every step ------------

// A folder the guest makes that another program moves aside just after the host made it, putting
// a link to an empty folder of its own outside at its name: what the seam judges, and would
// remove, is the folder its create made (inside, now aside), never what the name leads to then.
// Nothing of the other program's is removed, and the open of the name that follows is refused as
// every name that leads outside is (access denied).
TEST_F(FileConfinementTest, AFolderMovedAsideJustAfterItWasMadeRemovesNothingOutside) {
  const fs::path name = save / "UserData" / "newdir", aside = save / "UserData" / "aside";
  const fs::path theirs = out / "empty";
  for (const uint32_t disposition : {2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "disposition " << disposition);
    fs::create_directories(theirs);
    {
      HostLinks links;
      bool swapped = false;
      g_step = [&](FilesOsStep step, uint64_t, const std::string& path) {
        if (step != FilesOsStep::kMade || swapped || path.find("newdir") == std::string::npos)
          return;
        swapped = true;
        fs::rename(name, aside);
        EXPECT_TRUE(links.make(theirs, name, true));
      };
      const uint32_t status = create("U:\\newdir", 0x80000000, disposition, 0x21);
      if (status == STATUS_SUCCESS) close(ld32(kHandle));
      g_step = nullptr;
      ASSERT_TRUE(swapped) << "the step was never reached";
      EXPECT_EQ(status, STATUS_ACCESS_DENIED);
      EXPECT_TRUE(fs::is_directory(theirs)) << "the other program's folder removed";
      EXPECT_TRUE(fs::is_directory(aside)) << "the folder made removed";
#ifdef _WIN32
      EXPECT_TRUE(host_shows(name)) << "the other program's link removed";
#else
      EXPECT_TRUE(fs::is_symlink(name)) << "the other program's link removed";
#endif
    }
    fs::remove_all(aside);
  }
}

#ifdef _WIN32
// A folder the guest makes (FILE_CREATE, FILE_OPEN_IF) which another program moves aside inside
// Wine's own server, just after the server made it and before it opens it by its name, putting a
// link to an empty folder of its own outside at the name: the handle the create gets holds the
// other program's folder, which is no folder the create made. The create is refused (access
// denied), and nothing is removed: not the folder outside, not the folder made (now aside, where
// the other program put it), not the link.
TEST_F(FileConfinementTest, AFolderCreateThatWinesServerOpensThroughALinkRemovesNothing) {
  if (!test_under_wine()) GTEST_SKIP() << "a race inside Wine's server";
  const fs::path name = save / "UserData" / "raced", aside = save / "UserData" / "aside";
  const fs::path theirs = out / "empty";
  const TestUnixTreeRemoval removal(root.string(), test_temp_path("mark").parent_path().string());
  for (const uint32_t disposition : {2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "disposition " << disposition);
    fs::create_directories(theirs);
    {
      WineServerFolderSwap swap(root.string(), "raced", name.string(), aside.string(),
                                theirs.string());
      ASSERT_EQ(swap.ready(), "");
      const uint32_t status = create("U:\\raced", 0x80000000, disposition, 0x21);
      if (status == STATUS_SUCCESS) close(ld32(kHandle));
      ASSERT_EQ(swap.swapped(), "");
      EXPECT_EQ(status, STATUS_ACCESS_DENIED);
    }
    EXPECT_TRUE(fs::is_directory(theirs)) << "the other program's folder removed";
    EXPECT_TRUE(fs::is_directory(aside)) << "the folder made removed";
    EXPECT_TRUE(host_shows(name)) << "the other program's link removed";
    ASSERT_TRUE(test_run_unix("rm -f '" + test_unix_path(name.string()) + "'", root.string()));
    fs::remove_all(aside);
  }
}
#endif

// An open-if, an overwrite-if or a supersede whose name another program makes just before each of
// the seam's creates and removes again just before each of its opens answers as on Windows, where
// only a create collides: a race of a few rounds ends with the other program's file opened (and
// cut where the disposition overwrites), and one that never ends ends the open all the same, as
// one of a name in another program's hands (unsuccessful, with the sharing violation), the other
// program's file left as it made it.
TEST_F(FileConfinementTest, AnOpenIfOfANameMadeAndRemovedAtEveryStepNeverCollides) {
  const fs::path name = save / "UserData" / "raced.sav";
  constexpr int kEndless = -1;
  for (const int rounds : {3, kEndless}) {
    for (const uint32_t disposition : {3u, 5u, 0u}) {
      SCOPED_TRACE(testing::Message() << "disposition " << disposition << ", "
                                      << (rounds == kEndless ? "an endless race" : "3 rounds"));
      fs::remove(name);
      int made = 0;
      g_step = [&](FilesOsStep step, uint64_t, const std::string& path) {
        if (path.find("raced.sav") == std::string::npos || (rounds != kEndless && made >= rounds))
          return;
        if (step == FilesOsStep::kCreate) {
          put(name, "theirs");
          ++made;
        } else if (step == FilesOsStep::kOpenAgain) {
          fs::remove(name);
        }
      };
      const uint32_t status = create("U:\\raced.sav", 0xC0000000, disposition);
      const uint32_t h = ld32(kHandle);
      g_step = nullptr;
      EXPECT_GE(made, 2) << "the race was never played";
      if (rounds == kEndless) {
        EXPECT_EQ(status, STATUS_UNSUCCESSFUL);
        EXPECT_EQ(file_last_open_error(), kHostErrorSharingViolation);
        EXPECT_EQ(h, 0u);
        EXPECT_EQ(text(name), "theirs");
        continue;
      }
      EXPECT_EQ(status, STATUS_SUCCESS);
      EXPECT_EQ(made, rounds);
      if (status == STATUS_SUCCESS) {
        EXPECT_EQ(transfer(bridge_NtReadFile, h, 16, 0),
                  disposition == 3 ? STATUS_SUCCESS : STATUS_END_OF_FILE);
        close(h);
      }
      EXPECT_EQ(text(name), disposition == 3 ? "theirs" : "");
    }
  }
  fs::remove(name);
}

}  // namespace
