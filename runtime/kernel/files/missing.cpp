// The missing-file report (see missing.h).
#include "runtime/kernel/files/missing.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "runtime/core/dispatch.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/host_path.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/ntstatus.h"

namespace {

// Records opens of files that were not found, names new ones on stderr and sums them up at exit.
// missing_files_note filters a miss, claims a slot in a fixed hash table keyed by the lowercased
// path, and classes it by path kind and by whether the host directory exists; repeats only raise
// the slot's count. The table is guarded by g_lock, while the totals and print-once flags are
// atomics. Entries are not removed one by one, only wiped together by the test reset, and lookups
// depend on that.
constexpr int kTableSize = 1024;
// An open asking for any of these access bits is not recorded as a miss.
constexpr uint32_t kWriteAccessMask = 0x50010116;

// kFree must stay 0, because the zeroed table and the reset's memset rely on it. kFilling marks a
// slot claimed but not yet classed. The report picks the range kHigh to kProbe, so a new
// reportable class belongs inside it.
enum Class : uint32_t { kFree = 0, kFilling = 1, kHigh = 2, kLow = 3, kOther = 4, kProbe = 5 };

// `key` is the lowercased path used for matching, `path` the spelling first seen, for output.
// `count` includes the first miss.
struct MissingFileEntry {
  uint32_t klass;
  int32_t count;
  uint32_t hash;
  char path[160];
  char key[160];
  char host[kHostPathBytes];
  int32_t kind;
};

MissingFileEntry g_table[kTableSize];
std::mutex g_lock;

std::atomic<int> g_mode{-1};
// g_failed counts each failed game open, the class totals count distinct paths: one missing game
// file opened three times adds 3 to g_failed and 1 to g_game_missing or g_no_dir.
std::atomic<uint32_t> g_game_missing{0}, g_no_dir{0}, g_other{0}, g_probes{0}, g_failed{0},
    g_repeats{0}, g_overflow{0};
std::atomic<bool> g_full_printed{false}, g_list_written{false}, g_summary_printed{false},
    g_exit_registered{false};
std::atomic<void (*)(const char*)> g_exit_hook{nullptr};

const char* class_word(uint32_t k) {
  switch (k) {
    case kHigh: return "high";
    case kLow: return "low";
    case kOther: return "other";
    case kProbe: return "probe";
    default: return "?";
  }
}

// The slot of a key, or -1 when the table is full. Called under the lock.
int find_slot(uint32_t hash, const char* key) {
  // 0x3FF is kTableSize - 1. The size must stay a power of two for the masks to work, and this
  // constant must change with it.
  int i = static_cast<int>(hash & 0x3FF);
  // Linear probing with wrap: after slot 1023 comes slot 0.
  for (int n = 0; n < kTableSize; ++n, i = (i + 1) & (kTableSize - 1)) {
    const MissingFileEntry& e = g_table[i];
    // A free slot ends the search, since the key would have been put here. The caller must check
    // klass to tell a match from an empty slot.
    if (e.klass == kFree) return i;
    if (e.hash == hash && std::strcmp(e.key, key) == 0) return i;
  }
  return -1;
}

void report_at_exit() { missing_files_report("exit"); }

// Accepts a leading backslash or a drive letter with a colon. p[1] is read only after a letter, so
// an empty string is not overrun.
bool is_xbox_path(const char* p) {
  return p[0] == '\\' || (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) &&
                          p[1] == ':');
}

const char* plural(long n) { return n == 1 ? "" : "s"; }

}  // namespace

// "0" gives 0 (off) and "all" gives 2; unset or any other text gives 1, game files only. The
// answer is kept until the test reset.
int missing_files_mode() {
  int mode = g_mode.load(std::memory_order_acquire);
  if (mode >= 0) return mode;
  const char* v = env_text(EnvSwitch::kMissingFiles);
  mode = 1;
  if (v != nullptr && std::strcmp(v, "0") == 0) mode = 0;
  if (v != nullptr && std::strcmp(v, "all") == 0) mode = 2;
  g_mode.store(mode, std::memory_order_release);
  return mode;
}

bool missing_files_list_all() { return missing_files_mode() == 2; }

// FNV-1a over the path with A-Z lowercased, so "D:\Maps" and "d:\maps" share a key. `key` needs
// 160 bytes: at most 159 characters and the terminator. Longer paths that agree in their first 159
// characters count as one.
uint32_t missing_files_key(const char* path, char* key) {
  uint32_t hash = 0x811C9DC5u;
  size_t i = 0;
  for (; path[i] != '\0' && i < 159; ++i) {
    char ch = path[i];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    key[i] = ch;
    hash ^= static_cast<uint8_t>(ch);
    hash *= 0x01000193u;
  }
  key[i] = '\0';
  return hash;
}

void missing_files_note(const char* path, uint32_t status, uint32_t access, uint32_t disposition,
                        uint32_t options, bool probe) {
  const int mode = missing_files_mode();
  if (mode == 0 || path == nullptr) return;
  if (status != STATUS_OBJECT_NAME_NOT_FOUND && status != STATUS_OBJECT_PATH_NOT_FOUND) return;
  if (disposition != 1 || (access & kWriteAccessMask) != 0 || (options & 1) != 0 ||
      path[0] == '\0')
    return;

  const bool xbox = is_xbox_path(path);
  int kind = 0;
  if (mode == 1) {
    if (probe || !xbox) return;
    kind = xbox_path_kind(path);
  } else {
    kind = xbox ? xbox_path_kind(path) : 0;
  }
  const bool game_miss = !probe && kind == kXboxPathGame;
  // Raised before the table lookup, so repeats and misses past a full table are included.
  if (game_miss) g_failed.fetch_add(1);
  if (mode == 1 && !game_miss) return;

  char key[160];
  const uint32_t hash = missing_files_key(path, key);
  int slot;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    slot = find_slot(hash, key);
    if (slot < 0) {
      // released below
    } else if (g_table[slot].klass != kFree) {
      ++g_table[slot].count;
      return;
    } else {
      MissingFileEntry& e = g_table[slot];
      // Claims the slot before the lock is dropped. The index stays valid afterwards because
      // entries do not move.
      e.klass = kFilling;
      e.hash = hash;
      std::memcpy(e.key, key, sizeof key);
      std::snprintf(e.path, sizeof e.path, "%s", path);
      e.kind = kind;
      e.host[0] = '\0';
      e.count = 1;
    }
  }
  if (slot < 0) {
    g_overflow.fetch_add(1);
    // The exchange lets a single thread print the notice.
    if (!g_full_printed.exchange(true)) {
      std::fprintf(stderr,
                   "  [FILE] missing-file table full (%d paths): further misses are counted, not "
                   "named\n",
                   kTableSize);
      std::fflush(stderr);
    }
    return;
  }

  // Done at the first recorded miss. Normal exit and exit_notify both lead to the same report,
  // whose flags keep it from printing twice.
  if (!g_exit_registered.exchange(true)) {
    std::atexit(report_at_exit);
    exit_notify_set(missing_files_report);
  }

  // Stays "?" for other kinds and when no host path is known.
  char host[kHostPathBytes] = "?";
  if (kind >= 1 && kind <= 3) {
    const std::string& last = last_host_path();
    if (!last.empty()) std::snprintf(host, sizeof host, "%s", last.c_str());
  }

  uint32_t klass;
  if (probe) {
    klass = kProbe;
  } else if (!game_miss) {
    klass = kOther;
  } else {
    const std::string h(host);
    // For host "D:\game\maps\a.map" the directory tested is "D:\game\maps": present gives kHigh,
    // absent gives kLow. A host of "?" has no separator and so gives kLow.
    const size_t cut = h.find_last_of("\\/");
    const bool dir = cut != std::string::npos && cut < 260 &&
                     files_os_is_directory(h.substr(0, cut));
    klass = dir ? kHigh : kLow;
  }
  {
    // The directory test above ran without the lock, so a slow disk does not hold up other
    // threads. Host and class are published together.
    std::lock_guard<std::mutex> hold(g_lock);
    std::memcpy(g_table[slot].host, host, sizeof host);
    g_table[slot].klass = klass;
  }

  switch (klass) {
    case kHigh:
      g_game_missing.fetch_add(1);
      std::fprintf(stderr, "  [FILE] missing %s -> %s\n", path, host);
      break;
    case kLow:
      g_no_dir.fetch_add(1);
      // Mode 1 only counts these; the summary's hint tells how to list them.
      if (mode == 2)
        std::fprintf(stderr, "  [FILE] not found (no such directory) %s -> %s\n", path, host);
      break;
    case kOther:
      g_other.fetch_add(1);
      std::fprintf(stderr, "  [FILE] not found (%s) %s -> %s\n", xbox_path_kind_word(kind), path,
                   host);
      break;
    default:
      g_probes.fetch_add(1);
      std::fprintf(stderr, "  [FILE] not found (%s, probe) %s -> %s\n", xbox_path_kind_word(kind),
                   path, host);
      break;
  }
  std::fflush(stderr);
}

// True only in mode 1 for a path already classed kHigh, and each hit adds to the summary's
// repeats. The early tests avoid hashing and locking while nothing is missing. An unknown path
// lands on a free slot, which fails the class test and is left free.
bool missing_files_is_repeat(const char* path) {
  if (path == nullptr || missing_files_mode() != 1 || g_game_missing.load() == 0) return false;
  char key[160];
  const uint32_t hash = missing_files_key(path, key);
  std::lock_guard<std::mutex> hold(g_lock);
  const int slot = find_slot(hash, key);
  if (slot >= 0 && g_table[slot].klass == kHigh) {
    g_repeats.fetch_add(1);
    return true;
  }
  return false;
}

void missing_files_counts(uint32_t* high, uint32_t* low, uint32_t* failed_opens) {
  if (high) *high = g_game_missing.load();
  if (low) *low = g_no_dir.load();
  if (failed_opens) *failed_opens = g_failed.load();
}

void missing_files_report(const char* reason) {
  const int mode = missing_files_mode();
  if (mode == 0) return;
  if (reason == nullptr) reason = "";

  const char* list = env_text(EnvSwitch::kMissingFilesList);
  // Written at most once, ahead of the summary's early returns, so the list file appears even when
  // there is nothing to sum up.
  if (list != nullptr && !g_list_written.exchange(true)) {
    FILE* f = std::fopen(list, "w");
    if (f == nullptr) {
      std::fprintf(stderr, "  [FILE] RECOMP_MISSING_FILES_LIST: cannot write %s\n", list);
    } else {
      std::lock_guard<std::mutex> hold(g_lock);
      for (const MissingFileEntry& e : g_table)
        if (e.klass >= kHigh && e.klass <= kProbe)
          std::fprintf(f, "%s %ld %s %s\n", class_word(e.klass), static_cast<long>(e.count),
                       e.path, e.host);
      std::fclose(f);
    }
  }

  const long game = g_game_missing.load(), no_dir = g_no_dir.load(), other = g_other.load(),
             probes = g_probes.load(), failed = g_failed.load(), repeats = g_repeats.load(),
             overflow = g_overflow.load();
  if (mode == 1 && game == 0) return;
  if (mode == 2 && game == 0 && no_dir == 0 && other == 0 && probes == 0 && overflow == 0) return;
  // Tested after the empty cases, so a report with nothing to say does not use up the one summary.
  if (g_summary_printed.exchange(true)) return;

  char extras[160] = "";
  size_t n = 0;
  // snprintf returns the length it wanted, so n can pass the buffer size once text is cut. The
  // check then stops further pieces and keeps sizeof extras - n from wrapping.
  auto add = [&](const char* fmt, long v, const char* tail) {
    if (n < sizeof extras) n += std::snprintf(extras + n, sizeof extras - n, fmt, v, tail);
  };
  if (repeats > 0) add(", %ld repeat%s not printed", repeats, plural(repeats));
  if (mode == 2 && other > 0) add(", %ld other%s", other, "");
  if (mode == 2 && probes > 0) add(", %ld probe%s", probes, plural(probes));
  if (overflow > 0 && n < sizeof extras)
    n += std::snprintf(extras + n, sizeof extras - n, ", %ld past the %d-path table", overflow,
                       kTableSize);

  const char* hint = (mode == 1 && no_dir > 0) ? " (RECOMP_MISSING_FILES=all lists them)" : "";
  std::fprintf(stderr,
               "  [FILE] summary: %ld game file%s missing, %ld not found under absent "
               "directories, %ld failed open%s%s%s%s%s%s\n",
               game, plural(game), no_dir, failed, plural(failed), extras, hint,
               mode == 2 ? " [at " : "", mode == 2 ? reason : "", mode == 2 ? "]" : "");
  std::fflush(stderr);
}

void exit_notify_set(void (*hook)(const char* reason)) { g_exit_hook.store(hook); }
void exit_notify(const char* reason) {
  // Loaded once, so the pointer tested is the pointer called. It is null until a hook is set.
  auto hook = g_exit_hook.load();
  if (hook != nullptr) hook(reason);
  // The windows that call this end the process without its exit handlers.
  dispatch_report_summary();
}

// g_exit_registered is left set: the atexit handler cannot be taken back, and a second
// registration would run the report again.
void missing_files_reset_for_test() {
  std::lock_guard<std::mutex> hold(g_lock);
  std::memset(g_table, 0, sizeof g_table);
  g_mode.store(-1);
  for (auto* c : {&g_game_missing, &g_no_dir, &g_other, &g_probes, &g_failed, &g_repeats,
                  &g_overflow})
    c->store(0);
  g_full_printed.store(false);
  g_list_written.store(false);
  g_summary_printed.store(false);
}

// Returns the Class value, or 0 with *count untouched when the path is not in the table.
int missing_files_entry_class(const char* path, int32_t* count) {
  char key[160];
  const uint32_t hash = missing_files_key(path, key);
  std::lock_guard<std::mutex> hold(g_lock);
  const int slot = find_slot(hash, key);
  if (slot < 0 || g_table[slot].klass == kFree) return 0;
  if (count) *count = g_table[slot].count;
  return static_cast<int>(g_table[slot].klass);
}
