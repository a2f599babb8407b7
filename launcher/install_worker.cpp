// The install worker's portable part: the file list and the rules for paths that the worker
// writes to.
#include "launcher/install_worker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "runtime/core/game_paths.h"

// Builds the job's list of files to install and judges the paths and names that may be used for
// it. The list is a growing array in the job, with its count, capacity and byte total kept in step
// by file_list_add and file_list_free. listed_paths_fit_game walks what is listed so far, so it
// tells something of the whole install only once the list is filled. It and listed_path_join put
// their reason in job->message and leave job->status to the caller; the other checks look at the
// text alone and report nothing.
bool file_list_add(InstallJob* job, const wchar_t* path, uint64_t size, uint64_t image_offset) {
  if (job->count == job->capacity) {
    uint64_t grown = job->capacity == 0 ? 256 : job->capacity * 2;
    // Capacity goes 256, 512, 1024 and so on; the bound keeps the byte count passed to realloc
    // from wrapping where size_t is narrow.
    if (grown > SIZE_MAX / sizeof(InstallFileEntry)) return false;
    // The result goes into `p` first: when realloc fails, the old array is still valid and still
    // owned by job->files.
    void* p = std::realloc(job->files, static_cast<size_t>(grown) * sizeof(InstallFileEntry));
    if (p == nullptr) return false;
    job->files = static_cast<InstallFileEntry*>(p);
    job->capacity = grown;
  }
  InstallFileEntry& e = job->files[job->count];
  path_copy_cut(e.path, path);
  e.size = size;
  e.image_offset = image_offset;
  job->count += 1;
  job->total += size;
  return true;
}

// Leaves an empty list that can be filled or freed again, since realloc and free both accept null.
void file_list_free(InstallJob* job) {
  std::free(job->files);
  job->files = nullptr;
  job->count = 0;
  job->capacity = 0;
  job->total = 0;
}

// `dst` must hold kLauncherPathChars characters. A longer source is cut without a word, but the
// result always ends in a zero.
void path_copy_cut(wchar_t* dst, const wchar_t* src) {
  size_t n = 0;
  while (n < kLauncherPathChars - 1 && src[n] != 0) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = 0;
}

bool listed_path_join(InstallJob* job, const wchar_t* prefix, const wchar_t* name, wchar_t* out) {
  const size_t lp = std::wcslen(prefix), ln = std::wcslen(name);
  // No separator follows an empty prefix: "media" and "a.bin" need 5 + 1 + 5 = 11 characters,
  // "a.bin" alone needs 5.
  const size_t length = lp + (lp != 0 ? 1 : 0) + ln;
  if (length <= kLauncherPathChars - 1) {
    std::wmemcpy(out, prefix, lp);
    size_t at = lp;
    if (lp != 0) out[at++] = L'\\';
    std::wmemcpy(out + at, name, ln);
    out[length] = 0;
    return true;
  }
  out[0] = 0;
  job->message = L"A file of the source has a path of " + std::to_wstring(length) +
                 L" characters inside the game folder, more than the 259 the installer can use, "
                 L"so nothing was installed: " +
                 std::wstring(prefix) + (lp != 0 ? L"\\" : L"") + name;
  return false;
}

bool listed_paths_fit_game(InstallJob* job, const wchar_t* game_dir) {
  const size_t folder = std::wcslen(game_dir);
  for (uint64_t i = 0; i < job->count; ++i) {
    const wchar_t* path = job->files[i].path;
    const size_t inside = std::wcslen(path);
    if (game_path_fits(folder, inside)) continue;
    // The 1 is the separator: a folder of 200 characters and a path of 70 give 271. The first file
    // that does not fit ends the check.
    const std::wstring text =
        L"The game files cannot be installed beside the launcher: the game opens its files only "
        L"by paths of at most 259 characters, and in its game folder the file " +
        std::wstring(path) + L" would have one of " + std::to_wstring(folder + 1 + inside) +
        L". Move the port (the launcher and the game programs) to a folder with a shorter path, "
        L"then install again.";
    job->message = text;
    return false;
  }
  return true;
}

bool relative_path_stays_inside(const wchar_t* path) {
  const wchar_t* start = path;
  for (const wchar_t* p = path;; ++p) {
    if (*p != 0 && *p != L'\\' && *p != L'/') continue;
    const size_t n = static_cast<size_t>(p - start);
    // An empty part is refused too, so "", "\a", "a\\b" and "a\" all fail, as does "a\..\b".
    if (n == 0 || (n == 1 && start[0] == L'.') || (n == 2 && start[0] == L'.' && start[1] == L'.')) {
      return false;
    }
    if (*p == 0) return true;
    start = p + 1;
  }
}

namespace {

bool is_sep(wchar_t c) { return c == L'\\' || c == L'/'; }

// Folds ASCII letters only; other letters must match exactly.
wchar_t fold(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

}  // namespace

// Compares text only, so neither ".." nor links are resolved. The folder itself counts as inside.
bool path_inside_folder(const wchar_t* path, const wchar_t* folder) {
  size_t lp = std::wcslen(path), lf = std::wcslen(folder);
  while (lf > 0 && is_sep(folder[lf - 1])) --lf;
  while (lp > 0 && is_sep(path[lp - 1])) --lp;
  if (lf == 0 || lp < lf) return false;
  for (size_t i = 0; i < lf; ++i) {
    wchar_t a = path[i], b = folder[i];
    if (is_sep(a) && is_sep(b)) continue;
    if (fold(a) != fold(b)) return false;
  }
  // The match must end at a separator: "C:\Game2" shares all 7 characters of "C:\Game" but is not
  // inside it.
  return lp == lf || is_sep(path[lf]);
}

bool image_name_usable(const wchar_t* name) {
  size_t n = std::wcslen(name);
  if (n == 0) return false;
  bool only_dots_blanks = true;
  for (size_t i = 0; i < n; ++i) {
    wchar_t c = name[i];
    if (c == L'\\' || c == L'/' || c == L':') return false;
    if (c != L'.' && c != L' ') only_dots_blanks = false;
  }
  if (only_dots_blanks) return false;  // ".", "..", "...", ". ": Windows trims them to nothing
  // Reserved device names, alone or with an extension ("NUL", "com1.txt", "CON .x").
  size_t base = 0;
  while (base < n && name[base] != L'.') ++base;
  while (base > 0 && name[base - 1] == L' ') --base;
  // Must stay in capitals, because only the name's side is folded.
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* d : kDevices) {
    size_t ld = std::wcslen(d);
    if (base != ld) continue;
    size_t k = 0;
    while (k < ld && fold(name[k]) == d[k]) ++k;
    if (k == ld) return false;
  }
  // "com1.txt" has the base "com1" and is refused; "COM10" has a base of 5 and passes.
  if (base == 4) {
    wchar_t a = fold(name[0]), b = fold(name[1]), c = fold(name[2]), d = name[3];
    bool com = a == L'C' && b == L'O' && c == L'M';
    bool lpt = a == L'L' && b == L'P' && c == L'T';
    // COM1..9, LPT1..9 and the superscript digits ¹ ² ³ that Windows also accepts.
    bool digit = (d >= L'1' && d <= L'9') || d == 0xB9 || d == 0xB2 || d == 0xB3;
    if ((com || lpt) && digit) return false;
  }
  return true;
}
