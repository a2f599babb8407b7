// One writer per save folder; see save_claim.h.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "program/save_claim.h"
#include "runtime/core/host_file.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/files_win32.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/files/paths.h"

namespace {

// A folder this process holds: its key, its named object and its lock file (each may be missing).
struct Held {
  std::string key;
  HANDLE mark = nullptr;
  HANDLE lock = INVALID_HANDLE_VALUE;
};
std::vector<Held> g_held;

// The system's words for an error, with its number.
std::string error_words(DWORD error) {
  const std::string words = host_error_words(error);
  const std::string number = "error " + std::to_string(error);
  return words.empty() ? number : words + " (" + number + ")";
}

bool inside_or_is(const std::string& key, const std::string& folder) {
  if (folder.empty() || key.compare(0, folder.size(), folder) != 0) return false;
  return key.size() == folder.size() || key[folder.size()] == '\\' || folder.back() == '\\';
}

// Whether a name of the title reaches the folder (a key): it lies in a folder that a row of the
// drive table leads to (the game folder, the save folder's TitleData, UserData, Cache and
// SystemData, the user-data folder's UDATA, TDATA and TitleCache). The save folder's root, beside
// the partition images, is none of them.
bool title_reaches(const std::string& key) {
  for (const XboxPathPrefix& row : xbox_path_prefix_table()) {
    const std::string& base = row.target == kXboxTargetGame   ? paths_game_dir()
                              : row.target == kXboxTargetSave ? paths_save_dir()
                                                              : paths_user_dir();
    const std::string reached =
        files_final_path_of(row.subfolder != nullptr ? base + row.subfolder : base);
    if (!reached.empty() && inside_or_is(key, files_os_path_key(reached))) return true;
  }
  return false;
}

// The named object of a folder: one name per key, for every program of the session.
std::wstring mark_name(const std::string& key) {
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the key's bytes
  for (unsigned char ch : key) hash = (hash ^ ch) * 0x100000001B3ull;
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"Local\\torvale.lock.%016llX",
                static_cast<unsigned long long>(hash));
  return name;
}

// What is named `path` when it is no plain file of that name: "a folder", "a link", or "".
std::string not_a_file(HANDLE h, const std::wstring& path) {
  BY_HANDLE_FILE_INFORMATION facts;
  if (!GetFileInformationByHandle(h, &facts)) return std::string();
  if (facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return "a link";
  if (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder";
  // A link that the host follows all the same (Wine's of the host's own) leads elsewhere than the
  // folder's own entry of that name.
  wchar_t final_path[32768];
  const DWORD n = GetFinalPathNameByHandleW(h, final_path, 32768, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= 32768) return std::string();
  const size_t cut = path.find_last_of(L'\\');
  HANDLE folder = CreateFileW(path.substr(0, cut).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return std::string();
  wchar_t folder_path[32768];
  const DWORD m = GetFinalPathNameByHandleW(folder, folder_path, 32768, FILE_NAME_NORMALIZED);
  CloseHandle(folder);
  if (m == 0 || m >= 32768) return std::string();
  const std::string own = files_os_path_key(files_utf8(final_path));
  const std::string entry =
      files_os_path_key(files_utf8((std::wstring(folder_path, m) + path.substr(cut)).c_str()));
  return own == entry ? std::string() : "a link";
}

// What a folder without its lock file misses.
constexpr char kOthersNotKeptOff[] =
    " (game programs of other sessions are not kept off the folder)";

// Takes the lock file of a folder: made anew and deleted at its close, or, when a file of that
// name is there already, held as it is. kClaimed (with *lock), kHeldElsewhere, kNameTaken (with
// *why), kNotClaimed (with *why).
SaveClaim lock_take(const std::string& folder, HANDLE* lock, std::string* why, bool* unwritable) {
  const std::string shown = folder + "\\" + kSaveLockName;
  const std::wstring path = host_long_path(shown.c_str());
  // A lock that goes between two steps (its program ended) is looked for again, a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      *lock = h;
      return SaveClaim::kClaimed;
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      // A folder that takes no new file: a read-only one (a volume mounted so, or write-protected
      // media), or one this user may not write in.
      *unwritable = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
      *why = shown + " could not be made: " + error_words(error) + kOthersNotKeptOff;
      return SaveClaim::kNotClaimed;
    }
    // Something has the name. What it is is asked first of a handle that reads nothing and
    // shares everything (a folder opens so too, and a file the host follows a link to is kept
    // from no one); a link is not followed.
    const DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE probe = CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) continue;
      *why = shown + " is there and cannot be opened: " + error_words(error) + kOthersNotKeptOff;
      return SaveClaim::kNotClaimed;
    }
    *why = not_a_file(probe, path);
    CloseHandle(probe);
    if (!why->empty()) return SaveClaim::kNameTaken;
    // A file is held without sharing and never deleted (this program did not make it), once it is
    // seen to be the same plain file still.
    h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    error = GetLastError();
    if (h != INVALID_HANDLE_VALUE) {
      *why = not_a_file(h, path);
      if (!why->empty()) {
        CloseHandle(h);
        return SaveClaim::kNameTaken;
      }
      *lock = h;
      return SaveClaim::kClaimed;
    }
    if (error == ERROR_FILE_NOT_FOUND) continue;
    if (error == ERROR_SHARING_VIOLATION) return SaveClaim::kHeldElsewhere;
    *why = shown + " is there and cannot be opened: " + error_words(error) + kOthersNotKeptOff;
    return SaveClaim::kNotClaimed;
  }
  *why = shown + " came and went while it was looked at" + std::string(kOthersNotKeptOff);
  return SaveClaim::kNotClaimed;
}

}  // namespace

SaveClaimAnswer save_folder_claim(const std::string& folder) {
  SaveClaimAnswer answer;
  const std::string final_path = files_final_path_of(folder);
  if (final_path.empty()) {
    answer.why = "the folder cannot be opened: " + error_words(files_os_last_error());
    return answer;
  }
  const std::string key = files_os_path_key(final_path);
  for (const Held& held : g_held) {
    if (held.key == key) {
      answer.claim = SaveClaim::kClaimed;
      return answer;
    }
  }

  // The programs of this session.
  Held held;
  held.key = key;
  held.mark = CreateMutexW(nullptr, FALSE, mark_name(key).c_str());
  const DWORD error = GetLastError();
  if ((held.mark != nullptr && error == ERROR_ALREADY_EXISTS) ||
      (held.mark == nullptr && error == ERROR_ACCESS_DENIED)) {  // another user's program
    if (held.mark != nullptr) CloseHandle(held.mark);
    answer.claim = SaveClaim::kHeldElsewhere;
    return answer;
  }
  const std::string mark_failed =
      held.mark == nullptr
          ? "its mark for the games of this session could not be made: " + error_words(error)
          : std::string();

  // The programs of other sessions and computers, where no name of the title reaches.
  SaveClaim by_file = SaveClaim::kClaimed;
  if (!title_reaches(key)) {
    // The lock's name there is the program's own: no guest call sees it or makes a file under it
    // (a folder open of a partition device leads the title to the save folder's root).
    files_own_file_add(folder + "\\" + kSaveLockName);
    by_file = lock_take(folder, &held.lock, &answer.why, &answer.unwritable);
    if (by_file == SaveClaim::kHeldElsewhere || by_file == SaveClaim::kNameTaken) {
      if (held.mark != nullptr) CloseHandle(held.mark);
      answer.claim = by_file;
      return answer;
    }
  }
  if (!mark_failed.empty()) answer.why += (answer.why.empty() ? "" : "; ") + mark_failed;
  const bool claimed = held.mark != nullptr || held.lock != INVALID_HANDLE_VALUE;
  answer.claim = claimed ? SaveClaim::kClaimed : SaveClaim::kNotClaimed;
  if (claimed) g_held.push_back(held);
  return answer;
}

std::string save_folder_claim_line(const std::string& folder, const SaveClaimAnswer& answer) {
  switch (answer.claim) {
    case SaveClaim::kHeldElsewhere:
      return std::string();
    case SaveClaim::kNameTaken:
      return "The save folder " + folder + " cannot be claimed: its " + kSaveLockName + " is " +
             answer.why;
    case SaveClaim::kClaimed:
      if (answer.why.empty()) return std::string();
      return "The save folder " + folder + " is claimed in part only" +
             (answer.unwritable ? ", and saves cannot be written there" : "") + ": " + answer.why;
    case SaveClaim::kNotClaimed:
      break;
  }
  return "The save folder " + folder + " cannot be claimed" +
         (answer.unwritable ? ", and saves cannot be written there" : "") + ": " + answer.why +
         "; another game on it is not refused";
}

std::string save_folder_images_line(const std::string& save_folder) {
  std::string short_images;
  for (int n = 0; n <= 5; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Partition%d.img", n);
    // Partition0.img holds the partition table sector at byte 2048.
    const uint64_t wanted = n == 0 ? 2048 + 512 : partition_image_length(n);
    WIN32_FILE_ATTRIBUTE_DATA facts;
    const bool found = GetFileAttributesExW(host_long_path((save_folder + "\\" + name).c_str()).c_str(),
                                            GetFileExInfoStandard, &facts) != 0;
    const uint64_t size = found ? (uint64_t{facts.nFileSizeHigh} << 32) | facts.nFileSizeLow : 0;
    if (found && size >= wanted) continue;
    char told[96];
    std::snprintf(told, sizeof told, "%s (%s%llu of %llu bytes)", name, found ? "" : "missing, ",
                  static_cast<unsigned long long>(size), static_cast<unsigned long long>(wanted));
    short_images += (short_images.empty() ? "" : ", ") + std::string(told);
  }
  if (short_images.empty()) return std::string();
  ULARGE_INTEGER available{}, total{};
  std::string space = "its volume's free space unknown";
  if (GetDiskFreeSpaceExW(host_long_path(save_folder.c_str()).c_str(), &available, &total, nullptr)) {
    space = available.QuadPart == 0
                ? "its volume is full"
                : std::to_string(available.QuadPart) + " bytes free on its volume";
  }
  return "The save folder " + save_folder +
         " could not hold its partition images: " + short_images + "; " + space +
         ". The game's writes to them will fail";
}
