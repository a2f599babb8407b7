// Xbox paths, storage locations and symbolic links (see paths.h).
#include "runtime/kernel/files/paths.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/core/device_traps.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/host_path.h"
#include "runtime/core/save_dir.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/io.h"
#include "runtime/kernel/files/missing.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/kernel/ntstatus.h"
#include "runtime/kernel/processor.h"

namespace {

// Order matters: translate and xbox_path_kind take the first row that matches. The UDATA, TDATA
// and CACHE rows stand before the shorter "Partition1\" row, which would otherwise claim them and
// send saves to the game folder. Likewise "Partition2\" with its backslash comes before the bare
// "Partition2".
constexpr XboxPathPrefix kRows[] = {
    {"\\Device\\CdRom0\\", kXboxTargetGame, nullptr, nullptr},
    {"\\Device\\Harddisk0\\Partition1\\UDATA", kXboxTargetUser, "\\UDATA", "/UDATA"},
    {"\\Device\\Harddisk0\\Partition1\\TDATA", kXboxTargetUser, "\\TDATA", "/TDATA"},
    {"\\Device\\Harddisk0\\Partition1\\CACHE", kXboxTargetUser, "\\TitleCache", "/TitleCache"},
    {"\\Device\\Harddisk0\\Partition1\\", kXboxTargetGame, nullptr, nullptr},
    {"\\Device\\Harddisk0\\Partition2\\", kXboxTargetGame, nullptr, nullptr},
    {"C:\\", kXboxTargetGame, nullptr, nullptr},
    {"\\??\\C:\\", kXboxTargetGame, nullptr, nullptr},
    {"\\Device\\Harddisk0\\Partition2", kXboxTargetSave, "\\SystemData", "/SystemData"},
    {"\\Device\\Harddisk0\\Partition3", kXboxTargetSave, "\\Cache", "/Cache"},
    {"\\Device\\Harddisk0\\Partition4", kXboxTargetSave, "\\Cache", "/Cache"},
    {"\\Device\\Harddisk0\\Partition5", kXboxTargetSave, "\\Cache", "/Cache"},
    {"D:\\", kXboxTargetGame, nullptr, nullptr},
    {"d:\\", kXboxTargetGame, nullptr, nullptr},
    {"Y:\\", kXboxTargetGame, nullptr, nullptr},
    {"y:\\", kXboxTargetGame, nullptr, nullptr},
    {"T:\\", kXboxTargetSave, "\\TitleData", "/TitleData"},
    {"U:\\", kXboxTargetSave, "\\UserData", "/UserData"},
    {"Z:\\", kXboxTargetSave, "\\Cache", "/Cache"},
    {"\\??\\D:\\", kXboxTargetGame, nullptr, nullptr},
    {"\\??\\Y:\\", kXboxTargetGame, nullptr, nullptr},
    {"\\??\\y:\\", kXboxTargetGame, nullptr, nullptr},
    {"\\??\\T:\\", kXboxTargetSave, "\\TitleData", "/TitleData"},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 23);

// Each link rewrite of a translation counts; a chain longer than this is a loop.
constexpr int kLinkRewriteMax = 8;
// Size of a rewritten guest path with its terminator. A rewrite that needs more makes
// xbox_path_normalise return false, and the caller goes on with the path as it was.
constexpr size_t kNormaliseBuffer = 512;

// The strings and legacy flags are filled by paths_init under init_lock and published by the
// release store to initialised; translate reads them without the lock. A legacy flag sends the
// /UDATA or /TDATA row to the game folder instead of the user folder.
struct PathState {
  std::string game;
  std::string save;
  std::string user;
  bool legacy_udata = false;
  bool legacy_tdata = false;
  std::atomic<bool> initialised{false};
  std::mutex init_lock;
};
// Built at the first call, so it is ready whenever another static initialiser asks for it.
PathState& state() {
  static PathState s;
  return s;
}

// The slot index is part of the handle that bridge_NtOpenSymbolicLinkObject gives out, so a live
// entry must stay in its slot.
SymbolicLinkEntry g_links[kSymlinkCount];
std::atomic<int> g_query_refusals{0};

// Per thread, so a translation on one thread does not change what last_host_path returns on
// another.
thread_local std::string t_last_host_path;

// Plain ASCII folding, independent of the C locale; bytes above 0x7F pass unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Later code appends names that begin with a backslash, so the folder must not end in one: "C:\"
// becomes "C:", and adding "\UDATA" gives "C:\UDATA".
void strip_one_trailing_backslash(std::string* s) {
  if (!s->empty() && s->back() == '\\') s->pop_back();
}

// Copies up to n bytes and always terminates: 70 bytes into a 64-byte buffer keep 63 and the NUL.
// dst_size must be at least 1, since dst_size - 1 would wrap at 0. A null src gives an empty
// string.
void copy_cut(char* dst, size_t dst_size, const char* src, size_t n) {
  if (n > dst_size - 1) n = dst_size - 1;
  if (src == nullptr) n = 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = '\0';
  // A NUL inside the counted bytes ends the text.
}

// Copies a guest ANSI_STRING {u16 Length, u16 MaximumLength, u32 Buffer} into dst (cut to fit).
void guest_ansi_copy(uint32_t string_va, char* dst, size_t dst_size) {
  // Set before the checks, so a null string or null buffer leaves an empty name and not stack
  // garbage.
  dst[0] = '\0';
  if (string_va == 0) return;
  // The length comes from the guest's Length field and not from a terminator, which an ANSI_STRING
  // need not have.
  const uint16_t length = ld16(string_va);
  const uint32_t buffer = ld32(string_va + 4);
  if (buffer == 0) return;
  copy_cut(dst, dst_size, reinterpret_cast<const char*>(kernel_host_ptr(buffer)), length);
}

void firmware_return_report(const char* reason) {
  // Return to firmware ends the process: let the title's save writes settle first, as the game
  // window's close does.
  file_wait_writes_settled(kWriteSettleQuietMs, kWriteSettleLimitMs);
  missing_files_report(reason);
}

void register_hooks() {
  processor_hooks().missing_files_report = firmware_return_report;
  device_trap_hooks().missing_files_counts = missing_files_counts;
  files_register_handle_hooks();
}

bool translate(const char* xbox, std::string* out, int depth);

}  // namespace

std::span<const XboxPathPrefix> xbox_path_prefix_table() { return kRows; }

// Counts each byte that is not a UTF-8 continuation byte as one unit, and a lead byte of 0xF0 or
// more as two, because such a character takes a surrogate pair in UTF-16. C3 A9 counts 1; F0 9F 98
// 80 counts 2.
size_t host_path_units(const std::string& path) {
  size_t n = 0;
  for (unsigned char ch : path) {
    if ((ch & 0xC0) != 0x80) ++n;
    if (ch >= 0xF0) ++n;
  }
  return n;
}

// Indexed by the value xbox_path_kind returns, so the order of the words must follow that
// numbering; a kind outside 0 to 4 reads as "unknown".
const char* xbox_path_kind_word(int kind) {
  static const char* const kWords[] = {"unknown", "game", "hdd", "user", "device"};
  return (kind >= 0 && kind <= 4) ? kWords[kind] : "unknown";
}

// The acquire pairs with the release store in paths_init: a thread that sees true also sees the
// finished folder strings.
bool paths_initialised() { return state().initialised.load(std::memory_order_acquire); }
// These getters do not start the initialisation; before paths_init or paths_set_for_test has run
// they return empty strings.
const std::string& paths_game_dir() { return state().game; }
const std::string& paths_save_dir() { return state().save; }
const std::string& paths_user_dir() { return state().user; }
const std::string& last_host_path() { return t_last_host_path; }

// Runs once per process. A second caller waits on init_lock, then finds the flag set and returns,
// so its game_dir is ignored. xbox_path_to_host calls it with null if nobody has yet, which makes
// the current directory the game folder.
void paths_init(const char* game_dir) {
  PathState& s = state();
  std::lock_guard<std::mutex> hold(s.init_lock);
  if (s.initialised.load(std::memory_order_acquire)) return;

  // 1. The folders.
  s.game = (game_dir != nullptr && game_dir[0] != '\0') ? std::string(game_dir)
                                                        : files_os_current_dir();
  // translate refuses any host path of kHostPathMax units or more, so with a game folder this long
  // every game file would be refused.
  if (host_path_units(s.game) >= kHostPathMax) s.game = files_os_current_dir();
  strip_one_trailing_backslash(&s.game);
  const std::string appdata = files_os_local_appdata();
  s.save = !appdata.empty() ? appdata + "\\marrowkeep" : files_os_current_dir() + "\\SaveData";
  strip_one_trailing_backslash(&s.save);
  s.save = files_os_full_path(s.save);

  // 2. The save folder and its parts.
  files_os_create_dir_tree(s.save);
  // The same subfolders that the save rows of kRows name, so they exist before the title first
  // asks for a file in them.
  for (const char* sub : {"\\TitleData", "\\UserData", "\\Cache", "\\SystemData"})
    files_os_create_dir_tree(s.save + sub);

  // 3, 4. The partition images.
  partition_image_create(s.save + "\\Partition0.img");
  // Images 1 to 5 are just given their length; Partition0.img above is the one that gets the
  // partition table as content.
  for (int n = 1; n <= 5; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "\\Partition%d.img", n);
    files_os_image_set_length(s.save + name, partition_image_length(n));
  }

  // 5. The user-data folder.
  s.user = s.save;
  bool save_dir_accepted = false;
  // Read and judged as the launcher's Saves folder button reads it (runtime/core/save_dir.h).
  std::string value;
  // env points into value, which must therefore live until the warning below has been built from
  // it.
  const char* env = save_dir_variable(&value) ? value.c_str() : nullptr;
  SaveDirReading save_dir = save_dir_take(env);
  // Neither a refusal nor a name means the variable gives no folder, and the default stays without
  // a warning. A named folder is taken once it really is a directory after the attempt to create
  // it; until then s.user remains s.save.
  if (save_dir.refusal == nullptr && save_dir.named) {
    files_os_create_dir_tree(save_dir.folder);
    if (files_os_is_directory(save_dir.folder)) {
      s.user = save_dir.folder;
      save_dir_accepted = true;
    } else {
      save_dir.refusal = kSaveDirNotMade;  // the system refused it (rights, a full volume)
    }
  }
  if (save_dir.refusal != nullptr) {
    const std::string line = "RECOMP_SAVE_DIR " + save_dir_shown(env) + ": " + save_dir.refusal +
                             "; using the default save dir";
    kernel_log(kKernelLogWarn, "PATH", "%s", line.c_str());
    // The player hears of it where the program's other start-up warnings go: standard error,
    // which the log redirection sends to torvale.log when there is no console (the kernel log
    // goes nowhere then unless Log is on).
    std::fprintf(stderr, "  [PATH] %s\n", line.c_str());
    std::fflush(stderr);
  }

  // 6. Saves left in the game folder by older builds stay where they are.
  s.legacy_udata = s.legacy_tdata = false;
  // Must come after the user folder is settled: an accepted save folder turns the legacy case off.
  // Otherwise a name is legacy when the save folder has no such entry and the game folder has that
  // directory. Moving the directory to the save folder therefore ends the legacy case at the next
  // start.
  for (const char* name : {"UDATA", "TDATA"}) {
    bool legacy = false;
    const std::string in_save = s.save + "\\" + name;
    const std::string in_game = s.game + "\\" + name;
    if (!save_dir_accepted && !files_os_exists(in_save) && files_os_is_directory(in_game)) {
      legacy = true;
      kernel_log(kKernelLogWarn, "PATH",
                 "%s: saves found here and not in the save dir; kept here (move it to %s to use "
                 "the save dir)",
                 in_game.c_str(), in_save.c_str());
    }
    (name[0] == 'U' ? s.legacy_udata : s.legacy_tdata) = legacy;
  }

  // A rename that the last run left half done is finished before the title looks for its files
  // (only within the save folders: a note renames nothing in the game folder).
  files_os_renames_finish(s.save, files_reach_saves);

  // Hooks go in before the flag is released, so a thread that finds the paths initialised also
  // finds the hooks installed.
  register_hooks();
  s.initialised.store(true, std::memory_order_release);
  kernel_log(kKernelLogInfo, "PATH", "Path init: game=%s, save=%s, user data=%s", s.game.c_str(),
             s.save.c_str(), s.user.c_str());
}

// Returns the prefix length on a match, ignoring ASCII case, and 0 for none: "d:\foo" against
// "D:\" gives 3, the index where the rest begins. An empty prefix also gives 0 and so counts as no
// match.
size_t xbox_path_prefix_match(const char* path, const char* prefix) {
  if (path == nullptr || prefix == nullptr) return 0;
  size_t i = 0;
  for (; prefix[i] != '\0'; ++i)
    if (path[i] == '\0' || ascii_lower(path[i]) != ascii_lower(prefix[i])) return 0;
  return i;
}

size_t xbox_path_row_match(const char* path, const XboxPathPrefix& row) {
  const size_t n = xbox_path_prefix_match(path, row.prefix);
  if (n == 0) return 0;
  // User rows have no closing backslash, so the match must end at a component boundary.
  // "Partition1\UDATA2\x" fails here and falls through to the "Partition1\" row, that is, to the
  // game folder.
  if (row.target == kXboxTargetUser && path[n] != '\0' && path[n] != '\\') return 0;
  return n;
}

// Returns the digit as a character, not its value, so partition 0 yields '0' and stays distinct
// from 0 for no match. Just the bare device with at most one trailing slash counts: "Partition1\"
// gives '1', "Partition1\UDATA" gives 0.
char partition_device_number(const char* path) {
  static const char kDevice[] = "\\Device\\Harddisk0\\Partition";
  const size_t n = xbox_path_prefix_match(path, kDevice);
  if (n == 0) return 0;
  const char digit = path[n];
  if (digit < '0' || digit > '9') return 0;
  const char* rest = path + n + 1;
  if (*rest == '\\' || *rest == '/') ++rest;
  return *rest == '\0' ? digit : 0;
}

// Builds the name without checking that the image exists; out is left untouched when the path is
// not a bare partition device.
bool partition_image_path(const char* path, std::string* out) {
  const char digit = partition_device_number(path);
  if (digit == 0 || out == nullptr) return false;
  char name[32];
  std::snprintf(name, sizeof name, "\\Partition%c.img", digit);
  *out = state().save + name;
  return true;
}

// Judges the part after the row prefix one component at a time, split at either slash. Empty
// components from doubled slashes are skipped. The last component is judged before the terminator
// ends the loop, so a path without a trailing slash is fully checked.
bool host_rest_is_safe(const char* rest) {
  std::string component;
  for (const char* p = rest;; ++p) {
    if (*p == '\\' || *p == '/' || *p == '\0') {
      if (!component.empty()) {
        // Refuses "..", and also "..." or ". ", since Windows drops trailing dots and blanks from
        // a name. A single "." stays in the same folder and is allowed.
        if (component != "." && component.find_first_not_of(". ") == std::string::npos)
          return false;
        // On Windows a colon inside a name selects a drive or an alternate data stream, not a
        // plain file in the folder.
        if (component.find(':') != std::string::npos) return false;
        // The rest is checked as the host will see it (UTF-8, after the code-page conversion).
        if (host_name_is_device(component)) return false;
      }
      component.clear();
      if (*p == '\0') return true;
    } else {
      component.push_back(*p);
    }
  }
}

// Drops trailing slashes, then trailing dots and blanks of the last component, as Windows itself
// does when it opens a name: "a\file. \" becomes "a\file". Inner components are not changed. The
// last loop cannot empty the name, because the check before it found another character in that
// component.
std::string guest_name_trimmed(std::string rest) {
  while (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) rest.pop_back();
  const size_t cut = rest.find_last_of("\\/");
  const size_t start = cut == std::string::npos ? 0 : cut + 1;
  // A name made only of dots and blanks stays as it is (host_rest_is_safe judges it).
  if (rest.find_first_not_of(". ", start) == std::string::npos) return rest;
  while (rest.back() == '.' || rest.back() == ' ') rest.pop_back();
  return rest;
}

bool xbox_path_normalise(const char* path, char* dst, size_t capacity) {
  if (path == nullptr || dst == nullptr || capacity == 0) return false;
  if (xbox_path_prefix_match(path, "\\??\\") == 4 && path[4] != '\0' && path[5] == ':') path += 4;
  if (path[0] == '\0' || path[1] != ':') return false;
  // Link names are compared exactly, so the letter is raised to upper case here and a link is
  // found when it was created under the upper-case letter.
  char link[8] = {'\\', '?', '?', '\\', ascii_upper(path[0]), ':', '\0'};
  const char* target = symlink_lookup(link);
  // A link with an empty target counts as no link; this also keeps target[tlen - 1] below within
  // the string.
  if (target == nullptr || target[0] == '\0') return false;
  const char* rest = path + 2;
  while (*rest == '\\' || *rest == '/') ++rest;
  const size_t tlen = std::strlen(target);
  const size_t rlen = std::strlen(rest);
  // The 2 covers an added backslash and the terminator: 14 bytes of target and 5 of rest need 21.
  if (tlen + rlen + 2 > capacity) return false;
  size_t o = 0;
  std::memcpy(dst, target, tlen);
  o = tlen;
  if (target[tlen - 1] != '\\' && target[tlen - 1] != '/') dst[o++] = '\\';
  std::memcpy(dst + o, rest, rlen);
  dst[o + rlen] = '\0';
  // A rewrite counts only if it lands on a known row. Otherwise the original drive path stands and
  // is matched against kRows by itself.
  for (const XboxPathPrefix& row : kRows)
    if (xbox_path_row_match(dst, row)) return true;
  return false;
}

namespace {

// Follows links first, then tries partition images, then the row table. The rest of the path is
// checked before it is joined to a folder, and the length before any folder is created, so a
// refused path leaves nothing on disk.
bool translate(const char* xbox, std::string* out, int depth) {
  char rewritten[kNormaliseBuffer];
  if (xbox_path_normalise(xbox, rewritten, sizeof rewritten)) {
    // depth counts the rewrites already made: eight are followed, and a path that would need a
    // ninth is refused.
    if (depth >= kLinkRewriteMax) {
      kernel_log(kKernelLogWarn, "PATH", "Symbolic link loop: %s", xbox);
      return false;
    }
    return translate(rewritten, out, depth + 1);
  }

  std::string result;
  // Must come before the row search: "\Device\Harddisk0\Partition1\" would otherwise match a game
  // row with an empty rest and open the game folder instead of the image.
  if (partition_image_path(xbox, &result)) {
    std::fprintf(stderr, "  [PATH] %s -> partition image\n", xbox);
    t_last_host_path = result;
    *out = result;
    return true;
  }

  const XboxPathPrefix* row = nullptr;
  size_t n = 0;
  for (const XboxPathPrefix& r : kRows) {
    // n keeps the length of the winning match, and the rest of the path is read from there below.
    n = xbox_path_row_match(xbox, r);
    if (n != 0) {
      row = &r;
      break;
    }
  }
  if (row == nullptr) {
    // Nothing outside the three folders is reached: an unknown device, drive letter or host path
    // is refused rather than opened relative to the current directory.
    kernel_log(kKernelLogWarn, "PATH", "Unrecognized Xbox path: %s", xbox);
    return false;
  }

  const PathState& s = state();
  const std::string* base = row->target == kXboxTargetGame   ? &s.game
                            : row->target == kXboxTargetSave ? &s.save
                                                             : &s.user;
  // Only the base folder changes; the row's subfolder is still appended, so the result is UDATA or
  // TDATA inside the game folder.
  if (row->key != nullptr && ((std::strcmp(row->key, "/UDATA") == 0 && s.legacy_udata) ||
                              (std::strcmp(row->key, "/TDATA") == 0 && s.legacy_tdata)))
    base = &s.game;

  // The rest is checked as the host will see it, after the code-page conversion: a byte that is
  // harmless in the title's code page may become a character the host reads as a device name.
  const char* rest_bytes = xbox + n;
  std::string rest = files_os_ansi_to_utf8(rest_bytes, std::strlen(rest_bytes));
  if (!host_rest_is_safe(rest.c_str())) {
    kernel_log(kKernelLogWarn, "PATH", "Refused Xbox path (leaves its folder): %s", xbox);
    return false;
  }
  std::fprintf(stderr, "  [PATH] %s\n", xbox);

  // From here on only backslashes separate names. Code that takes a host path relies on it:
  // read_overlay_attach cuts the file name at the last backslash.
  for (char& ch : rest)
    if (ch == '/') ch = '\\';
  rest = guest_name_trimmed(rest);

  if (row->subfolder != nullptr) {
    // With no link for T:, "T:\a\b.dat" becomes "\TitleData\a\b.dat" under the save folder.
    result = *base + row->subfolder + "\\" + rest;
  } else {
    // An empty rest, as in "D:\", leaves a closing backslash here; the loop below removes it and
    // the result is the folder itself.
    result = *base + "\\" + rest;
  }
  while (result.size() > 1 && (result.back() == '\\' || result.back() == '/')) result.pop_back();
  if (host_path_units(result) >= kHostPathMax) {
    kernel_log(kKernelLogWarn, "PATH", "Xbox path too long for the host: %s", xbox);
    return false;
  }
  // Creates just the two levels the table itself adds; folders named in the guest path are not
  // made here.
  if (row->subfolder != nullptr) {
    files_os_create_dir(*base);
    files_os_create_dir(*base + row->subfolder);
  }
  // Copied before the move below empties result.
  t_last_host_path = result;
  *out = std::move(result);
  return true;
}

}  // namespace

bool xbox_path_to_host(const char* xbox, std::string* out) {
  if (xbox == nullptr || out == nullptr) return false;
  if (!paths_initialised()) paths_init(nullptr);
  t_last_host_path.clear();  // a refused path leaves no stale host path behind
  return translate(xbox, out, 0);
}

// Classifies a path without touching the disk or needing paths_init; it reads the link table and
// kRows. Whole devices are tested before the rows, because "\Device\CdRom0\" would also match a
// game row.
int xbox_path_kind(const char* path) {
  if (path == nullptr || path[0] == '\0') return kXboxPathUnknown;
  const bool letter = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                      path[1] == ':';
  if (path[0] != '\\' && !letter) return kXboxPathUnknown;
  char buffers[2][kNormaliseBuffer];
  const char* p = path;
  for (int i = 0; i < kLinkRewriteMax; ++i) {
    // Two buffers take turns, since the source of one rewrite is the result of the one before. A
    // failed rewrite may spoil the other buffer, but p still points at the last good one.
    if (!xbox_path_normalise(p, buffers[i & 1], kNormaliseBuffer)) break;
    p = buffers[i & 1];
  }
  if (partition_device_number(p) != 0) return kXboxPathDevice;
  const char* q = p;
  if (xbox_path_prefix_match(q, "\\??\\") == 4) q += 3;  // keeps the backslash
  const size_t cd = xbox_path_prefix_match(q, "\\Device\\CdRom0");
  if (cd != 0 && (q[cd] == '\0' || (q[cd] == '\\' && q[cd + 1] == '\0'))) return kXboxPathDevice;
  for (const XboxPathPrefix& row : kRows)
    if (xbox_path_row_match(p, row)) return static_cast<int>(row.target) + 1;
  return kXboxPathUnknown;
}

// ---- symbolic links ---------------------------------------------------------------------------

const char* symlink_lookup(const char* name) {
  // The pointer leads into the table itself and reads as empty once the link is deleted.
  const int i = symlink_index(name);
  return i < 0 ? nullptr : g_links[i].target;
}

// The comparison is case-sensitive, unlike the prefix matching of paths.
int symlink_index(const char* name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < kSymlinkCount; ++i)
    if (g_links[i].in_use && std::strcmp(g_links[i].name, name) == 0) return i;
  return -1;
}

// No range check: index must come from symlink_index and not be its -1.
const SymbolicLinkEntry& symlink_entry(int index) { return g_links[index]; }

// An existing name is never replaced; the title must delete the link before it can point it
// elsewhere. A null target is stored as empty.
uint32_t symlink_create(const char* name, const char* target) {
  if (name == nullptr || name[0] == '\0') return STATUS_INVALID_PARAMETER;
  if (symlink_index(name) >= 0) {
    kernel_log(kKernelLogWarn, "IO", "IoCreateSymbolicLink: '%s' already exists", name);
    return STATUS_OBJECT_NAME_COLLISION;
  }
  for (SymbolicLinkEntry& e : g_links) {
    if (e.in_use) continue;
    copy_cut(e.name, sizeof e.name, name, std::strlen(name));
    copy_cut(e.target, sizeof e.target, target, target ? std::strlen(target) : 0);
    e.in_use = 1;
    kernel_log(kKernelLogDebug, "IO", "IoCreateSymbolicLink: '%s' -> '%s'", e.name, e.target);
    return STATUS_SUCCESS;
  }
  kernel_log(kKernelLogError, "IO", "IoCreateSymbolicLink: table full (%d), dropping '%s'",
             kSymlinkCount, name);
  return STATUS_INSUFFICIENT_RESOURCES;
}

uint32_t symlink_delete(const char* name) {
  const int i = symlink_index(name);
  if (i < 0) {
    kernel_log(kKernelLogWarn, "IO", "IoDeleteSymbolicLink: '%s' not found", name ? name : "");
    return STATUS_OBJECT_NAME_NOT_FOUND;
  }
  kernel_log(kKernelLogDebug, "IO", "IoDeleteSymbolicLink: '%s'", name);
  // Frees the slot for the next create. A handle opened on it holds no reference: while the slot
  // is free, a query through that handle answers with the default target.
  g_links[i].in_use = 0;
  g_links[i].name[0] = '\0';
  g_links[i].target[0] = '\0';
  return STATUS_SUCCESS;
}

// ---- partition images -------------------------------------------------------------------------

void partition_table_build(uint8_t* sector) {
  // first and count are in 512-byte sectors, and each row begins where the one before ends: 0x400
  // + 0x177000 = 0x177400. A changed count shifts every later row and must agree with
  // partition_image_length.
  struct Row {
    const char* name;
    uint32_t first;
    uint32_t count;
  };
  static const Row kParts[] = {
      {"XBOX_PART_X", 0x400, 0x177000},    {"XBOX_PART_Y", 0x177400, 0x177000},
      {"XBOX_PART_Z", 0x2EE400, 0x177000}, {"XBOX_PART_C", 0x465400, 0xFA000},
      {"XBOX_PART_E", 0x55F400, 0x465400},
  };
  // The caller must supply 512 bytes; whatever is not written below stays zero.
  std::memset(sector, 0, 512);
  std::memcpy(sector, "****PARTINFO****", 16);
  // Stores the value low byte first, whatever the host's byte order.
  auto put32 = [](uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  };
  for (int i = 0; i < 5; ++i) {
    // Rows are 32 bytes, starting at 48, 80, 112, 144 and 176.
    uint8_t* row = sector + 48 + 32 * i;
    // Names are padded with blanks, not zeros: "XBOX_PART_X" is 11 characters followed by 5
    // blanks.
    std::memset(row, ' ', 16);
    std::memcpy(row, kParts[i].name, std::strlen(kParts[i].name));
    put32(row + 16, 0x80000000u);
    put32(row + 20, kParts[i].first);
    put32(row + 24, kParts[i].count);
  }
}

bool partition_image_create(const std::string& path) {
  uint8_t sector[512];
  partition_table_build(sector);
  return files_os_image_write(path, 2048, sector, sizeof sector);
}

// Lengths in bytes, equal to the sector counts in partition_table_build times 512: 0x465400 gives
// 0x8CA80000, 0xFA000 gives 0x1F400000 and 0x177000 gives 0x2EE00000. Any other number gives 0.
uint64_t partition_image_length(int n) {
  switch (n) {
    case 1: return 0x8CA80000ull;
    case 2: return 0x1F400000ull;
    case 3:
    case 4:
    case 5: return 0x2EE00000ull;
    default: return 0;
  }
}

// ---- bridges ----------------------------------------------------------------------------------

void bridge_IoCreateSymbolicLink() {
  GuestContext& c = guest_ctx();
  const uint32_t link = kernel_arg(c, 0);
  const uint32_t device = kernel_arg(c, 1);
  // A null name is refused, while a null device string passes and creates a link with an empty
  // target.
  if (link == 0) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  char name[64];
  char target[128];
  guest_ansi_copy(link, name, sizeof name);
  guest_ansi_copy(device, target, sizeof target);
  c.g_eax = symlink_create(name, target);
}

void bridge_IoDeleteSymbolicLink() {
  GuestContext& c = guest_ctx();
  const uint32_t link = kernel_arg(c, 0);
  if (link == 0) {
    c.g_eax = STATUS_INVALID_PARAMETER;
    return;
  }
  // The same size as in the create and open bridges, so a name too long for it is cut at the same
  // place in all three.
  char name[64];
  guest_ansi_copy(link, name, sizeof name);
  c.g_eax = symlink_delete(name);
}

void bridge_NtOpenSymbolicLinkObject() {
  GuestContext& c = guest_ctx();
  const uint32_t handle_out = kernel_arg(c, 0);
  const uint32_t attributes = kernel_arg(c, 1);
  // A link the title created itself gets a handle that names it, so a query reads its target.
  uint32_t handle = kSymlinkPseudoHandle;
  // The guest's object attributes hold the address of the name string at offset 4. An unknown name
  // is not an error: the open succeeds with the pseudo handle, and a query then reports the
  // default target.
  if (attributes != 0) {
    char name[64];
    guest_ansi_copy(ld32(attributes + 4), name, sizeof name);
    const int index = symlink_index(name);
    if (index >= 0) handle = kSymlinkHandleBase + static_cast<uint32_t>(index);
  }
  if (handle_out != 0) st32(handle_out, handle);
  c.g_eax = STATUS_SUCCESS;
}

void bridge_NtQuerySymbolicLinkObject() {
  GuestContext& c = guest_ctx();
  const uint32_t handle = kernel_arg(c, 0);
  const uint32_t target_va = kernel_arg(c, 1);
  const uint32_t returned = kernel_arg(c, 2);

  const char* target = "\\Device\\CdRom0";
  // A handle in this range is the base plus a slot index. Any other handle, or a slot no longer in
  // use, keeps the CdRom0 default.
  if (handle >= kSymlinkHandleBase && handle < kSymlinkHandleBase + kSymlinkCount) {
    const SymbolicLinkEntry& e = g_links[handle - kSymlinkHandleBase];
    if (e.in_use) target = e.target;
  }
  const uint32_t length = static_cast<uint32_t>(std::strlen(target));

  // Written before the buffer is judged, so a caller told that its buffer is too small still
  // learns the length, which leaves out the terminator.
  if (returned != 0) st32(returned, length);
  if (target_va != 0) {
    const uint32_t buffer = ld32(target_va + 4);
    const uint16_t maximum = ld16(target_va + 2);
    // Strictly greater, because the terminator is copied too: the 14 characters of
    // "\Device\CdRom0" need a maximum of at least 15.
    if (buffer != 0 && maximum > length) {
      std::memcpy(kernel_host_ptr(buffer), target, length + 1);
      st16(target_va, static_cast<uint16_t>(length));
      c.g_eax = STATUS_SUCCESS;
      return;
    }
    // fetch_add returns the count before this call, so the first four refusals are printed and
    // later ones stay silent.
    if (g_query_refusals.fetch_add(1) < 4)
      std::fprintf(stderr,
                   "  [KERNEL] NtQuerySymbolicLinkObject: buffer 0x%08X max=%u cannot hold %u "
                   "bytes; returning STATUS_BUFFER_TOO_SMALL\n",
                   buffer, maximum, length + 1);
  }
  c.g_eax = STATUS_BUFFER_TOO_SMALL;
}

void bridge_NtCreateDirectoryObject() {
  GuestContext& c = guest_ctx();
  const uint32_t handle_out = kernel_arg(c, 0);
  if (handle_out != 0) st32(handle_out, kDirectoryPseudoHandle);
  c.g_eax = STATUS_SUCCESS;
}

// Reports success without storing anything for the guest, unlike bridge_NtCreateDirectoryObject,
// which hands out a pseudo handle.
void bridge_NtOpenDirectoryObject() {
  GuestContext& c = guest_ctx();
  (void)kernel_arg(c, 0);
  (void)kernel_arg(c, 1);
  (void)kernel_arg(c, 2);
  c.g_eax = STATUS_SUCCESS;
}

void bridge_NtQueryDirectoryObject() {
  GuestContext& c = guest_ctx();
  for (int k = 0; k < 7; ++k) (void)kernel_arg(c, k);
  c.g_eax = STATUS_SUCCESS;
}

std::span<const KernelBridgeEntry> kernel_bridges_paths() {
  // Static because the returned span points into it after the function has ended.
  static const KernelBridgeEntry table[] = {
      {67, bridge_IoCreateSymbolicLink},       {69, bridge_IoDeleteSymbolicLink},
      {188, bridge_NtCreateDirectoryObject},   {201, bridge_NtOpenDirectoryObject},
      {203, bridge_NtOpenSymbolicLinkObject},  {208, bridge_NtQueryDirectoryObject},
      {215, bridge_NtQuerySymbolicLinkObject},
  };
  return table;
}

// Takes the folders as given: nothing is created on disk and no hooks are registered. Setting the
// flag keeps xbox_path_to_host from running paths_init over them.
void paths_set_for_test(const std::string& game, const std::string& save, const std::string& user) {
  PathState& s = state();
  s.game = game;
  s.save = save;
  s.user = user;
  s.legacy_udata = s.legacy_tdata = false;
  s.initialised.store(true, std::memory_order_release);
  paths_reset_for_test();
}

void paths_reset_for_test() {
  // All-zero entries are free slots, so this drops every link at once; the folders and the
  // initialised flag stay as they are.
  std::memset(g_links, 0, sizeof g_links);
  g_query_refusals.store(0);
}
