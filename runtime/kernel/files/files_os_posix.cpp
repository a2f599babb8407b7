// The file system's host seam on POSIX hosts (see files_os.h): the host file calls answer as the
// Windows file API does, so that the file exports above them behave alike on both builds.
//
// Names. A path is read with '\' as '/'. Each name of it that does not exist as written is
// looked up in its folder without regard to ASCII case (the first match in byte order wins); a
// name found nowhere stays as written, so a file created through it keeps the case it was given.
// The last name loses its trailing dots and blanks, as the Windows path rules drop them.
//
// Handles. A file handle is a value of this file's own table (never one of the host objects of
// threads/sync_posix.cpp, which files_os_close hands on). The sharing bits of an open are kept
// against the other open handles of the same file in this process, as Windows checks them. A
// handle marked for deletion removes its file (or empty folder) when it is closed.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/threads/sync_os.h"

namespace {

thread_local uint32_t t_error = 0;

bool fail(uint32_t error) {
  t_error = error;
  return false;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_nocase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i)
    if (b[i] == '\0' || lower(a[i]) != lower(b[i])) return false;
  return b[i] == '\0';
}

std::string native(const std::string& path) {
  std::string s = path;
  for (char& ch : s)
    if (ch == '\\') ch = '/';
  return s;
}

bool exists_as_is(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of folder `dir` whose name equals `name` but for ASCII case, the first in byte
// order; "" when there is none.
std::string case_match(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (d == nullptr) return std::string();
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    if (!same_nocase(name, e->d_name)) continue;
    if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
  }
  ::closedir(d);
  return best;
}

// The host path of a seam path, its names found as the header says.
std::string resolve(const std::string& path) {
  const std::string p = native(path);
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    if (end > start) names.push_back(p.substr(start, end - start));
    start = end + 1;
  }
  if (!names.empty()) {
    std::string& last = names.back();
    if (last.find_first_not_of('.') != std::string::npos) {
      while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
    }
    if (last.empty()) names.pop_back();
  }
  std::string out = (!p.empty() && p[0] == '/') ? "" : ".";
  bool found = true;  // every folder so far exists: names after a missing one are kept as written
  for (const std::string& name : names) {
    std::string next = out + "/" + name;
    if (found && name != "." && name != ".." && !exists_as_is(next)) {
      const std::string match = case_match(out, name);
      if (!match.empty()) {
        next = out + "/" + match;
      } else {
        found = false;
      }
    }
    out = std::move(next);
  }
  if (out.empty()) out = "/";
  return out;
}

// The Windows error of a failed call on `path`.
uint32_t error_of(int e, const std::string& path) {
  switch (e) {
    case ENOENT: {
      const size_t cut = path.find_last_of('/');
      const std::string parent = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
      struct stat st;
      return (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? kHostErrorFileNotFound
                                                                       : kHostErrorPathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kHostErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBADF: return kHostErrorAccessDenied;
    case EEXIST: return kHostErrorFileExists;
    case ENOTEMPTY: return kHostErrorDirNotEmpty;
    case EINVAL: return kHostErrorInvalidParameter;
    case EMFILE:
    case ENFILE: return 4;  // too many open files
    case ENOSPC: return 112;  // disk full
    default: return 31;       // a device error
  }
}

bool fail_errno(const std::string& path) { return fail(error_of(errno, path)); }

// 100-ns units since 1601 of a POSIX time.
int64_t host_time(const struct timespec& t) {
  return (static_cast<int64_t>(t.tv_sec) + 11644473600LL) * 10000000LL + t.tv_nsec / 100;
}

FileFacts facts_of(const struct stat& st) {
  FileFacts f;
  f.last_access = host_time(st.st_atim);
  f.last_write = host_time(st.st_mtim);
  f.creation = std::min(host_time(st.st_mtim), host_time(st.st_ctim));  // no birth time here
  f.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  f.attributes = S_ISDIR(st.st_mode) ? kHostAttributeDirectory : kHostAttributeArchive;
  if (!(st.st_mode & S_IWUSR)) f.attributes |= kHostAttributeReadOnly;
  f.links = static_cast<uint32_t>(st.st_nlink);
  return f;
}

// ---- the handle table ---------------------------------------------------------------------------

struct File {
  int fd = -1;
  bool directory = false;
  bool remove_at_close = false;
  dev_t dev = 0;
  ino_t ino = 0;
  uint32_t uses = 0;   // kUseRead | kUseWrite | kUseDelete of the access asked for
  uint32_t share = 0;  // kHostShareRead ...
};

struct Scan {
  std::vector<FilesOsEntry> entries;
  size_t next = 0;
};

constexpr uint32_t kUseRead = 1, kUseWrite = 2, kUseDelete = 4;

// File handles are spaced apart from the host objects of the other POSIX seams (small values).
constexpr uint64_t kFileHandleBase = 0x7E00000000000000ull;
std::mutex s_lock;
std::map<uint64_t, std::shared_ptr<File>>& s_files = *new std::map<uint64_t, std::shared_ptr<File>>;
std::map<uint64_t, std::shared_ptr<Scan>>& s_scans = *new std::map<uint64_t, std::shared_ptr<Scan>>;
uint64_t s_next = kFileHandleBase;

std::shared_ptr<File> file_of(uint64_t h) {
  std::lock_guard<std::mutex> hold(s_lock);
  const auto it = s_files.find(h);
  if (it == s_files.end()) return nullptr;
  return it->second;
}

uint32_t uses_of(uint32_t access) {
  uint32_t u = 0;
  if (access & (kHostGenericRead | kHostGenericAll | kHostReadData)) u |= kUseRead;
  if (access & (kHostGenericWrite | kHostGenericAll | kHostWriteData | kHostAppendData))
    u |= kUseWrite;
  if (access & (kHostGenericAll | kHostDelete)) u |= kUseDelete;
  return u;
}

// Whether an open with `uses` and `share` may stand beside the open handles of the same file.
bool share_allows_locked(dev_t dev, ino_t ino, uint32_t uses, uint32_t share) {
  for (const auto& [value, f] : s_files) {
    if (f->dev != dev || f->ino != ino) continue;
    if ((uses & kUseRead) && !(f->share & kHostShareRead)) return false;
    if ((uses & kUseWrite) && !(f->share & kHostShareWrite)) return false;
    if ((uses & kUseDelete) && !(f->share & kHostShareDelete)) return false;
    if ((f->uses & kUseRead) && !(share & kHostShareRead)) return false;
    if ((f->uses & kUseWrite) && !(share & kHostShareWrite)) return false;
    if ((f->uses & kUseDelete) && !(share & kHostShareDelete)) return false;
  }
  return true;
}

// The host path the descriptor names now; "" when the host cannot tell.
std::string fd_path(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX + 1];
  const ssize_t n = ::readlink(link, target, PATH_MAX);
  if (n <= 0 || target[0] != '/') return std::string();
  return std::string(target, static_cast<size_t>(n));
}

bool folder_is_empty(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool empty = true;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  ::closedir(d);
  return empty;
}

// ---- directory scans ----------------------------------------------------------------------------

// '*' and '?' against a name, ASCII case ignored; "*.*" takes every name, as on Windows.
bool mask_match(const char* m, const char* n) {
  if (*m == '\0') return *n == '\0';
  if (*m == '*') {
    for (const char* k = n;; ++k) {
      if (mask_match(m + 1, k)) return true;
      if (*k == '\0') return false;
    }
  }
  if (*n == '\0') return false;
  if (*m != '?' && lower(*m) != lower(*n)) return false;
  return mask_match(m + 1, n + 1);
}

bool name_matches(const std::string& mask, const char* name) {
  if (mask == "*.*" || mask == "*") return true;
  return mask_match(mask.c_str(), name);
}

// UTF-8 to the title's code page, Latin-1 standing in for it (as files_os_ansi_to_utf8 reads it):
// a character outside it becomes '?', as the Windows conversion writes its default character.
std::string to_ansi(const char* utf8) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0;) {
    const unsigned char b = *p;
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    int k = 1;
    for (; k <= extra && (p[k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (p[k] & 0x3F);
    p += k;
    out.push_back(cp < 0x100 ? static_cast<char>(cp) : '?');
  }
  return out;
}

}  // namespace

// ---- folders, character sets, partition images --------------------------------------------------

std::string files_os_local_appdata() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? std::string(home) + "/.local/share" : std::string();
}

std::string files_os_current_dir() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

std::string files_os_full_path(const std::string& path) {
  std::error_code ec;
  const auto p = std::filesystem::absolute(native(path), ec);
  return ec ? path : p.string();
}

void files_os_create_dir_tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(resolve(path), ec);
}

void files_os_create_dir(const std::string& path) { ::mkdir(resolve(path).c_str(), 0755); }

bool files_os_is_directory(const std::string& path) {
  struct stat st;
  return ::stat(resolve(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool files_os_exists(const std::string& path) {
  struct stat st;
  return ::stat(resolve(path).c_str(), &st) == 0;
}

std::string files_os_ansi_to_utf8(const char* bytes, size_t n) {
  // Latin-1 stands in for the title's code page.
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ch = static_cast<unsigned char>(bytes[i]);
    if (ch < 0x80) {
      s.push_back(static_cast<char>(ch));
    } else {
      s.push_back(static_cast<char>(0xC0 | (ch >> 6)));
      s.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
  }
  return s;
}

bool files_os_image_write(const std::string& path, uint64_t offset, const uint8_t* data,
                          size_t size) {
  const int fd = ::open(resolve(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
  ::close(fd);
  return n == static_cast<ssize_t>(size);
}

bool files_os_image_set_length(const std::string& path, uint64_t length) {
  const int fd = ::open(resolve(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const int r = ::ftruncate(fd, static_cast<off_t>(length));  // sparse on every usual file system
  ::close(fd);
  return r == 0;
}

// ---- host file calls ----------------------------------------------------------------------------

uint32_t files_os_last_error() { return t_error; }

uint64_t files_os_open(const std::string& path, uint32_t access, uint32_t share,
                       uint32_t disposition, uint32_t flags) {
  const std::string p = resolve(path);
  const uint32_t uses = uses_of(access);
  const bool link_itself = (flags & kHostFlagOpenReparsePoint) != 0;
  const bool creates = disposition == kHostCreateNew || disposition == kHostCreateAlways ||
                       disposition == kHostOpenAlways;
  const bool truncates = disposition == kHostCreateAlways || disposition == kHostTruncateExisting;
  if (disposition < kHostCreateNew || disposition > kHostTruncateExisting) {
    fail(kHostErrorInvalidParameter);
    return 0;
  }
  if (disposition == kHostTruncateExisting && !(uses & kUseWrite)) {
    fail(kHostErrorInvalidParameter);
    return 0;
  }

  int mode;
  if (link_itself) {
    mode = O_PATH | O_NOFOLLOW;
  } else if ((uses & kUseRead) && (uses & kUseWrite)) {
    mode = O_RDWR;
  } else if (uses & kUseWrite) {
    mode = O_WRONLY;
  } else if ((uses & kUseRead) || creates) {
    mode = O_RDONLY;
  } else {
    mode = O_PATH;  // attributes, deletion: no data access
  }
  int oflags = mode | O_CLOEXEC;
  if (creates && !link_itself) oflags |= O_CREAT;
  if (disposition == kHostCreateNew) oflags |= O_EXCL;
  const mode_t create_mode = (flags & kHostAttributeReadOnly) ? 0444 : 0644;

  struct stat st;
  // A folder opens only with backup semantics, and then for no data access.
  if (!link_itself && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (!(flags & kHostFlagBackupSemantics) || disposition == kHostCreateNew) {
      fail(disposition == kHostCreateNew ? kHostErrorFileExists : kHostErrorAccessDenied);
      return 0;
    }
    oflags = ((uses & kUseRead) ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC;
  }
  const int fd = ::open(p.c_str(), oflags, create_mode);
  if (fd < 0) {
    fail_errno(p);
    return 0;
  }
  if (::fstat(fd, &st) != 0) {
    fail_errno(p);
    ::close(fd);
    return 0;
  }
  if (S_ISDIR(st.st_mode) && !(flags & kHostFlagBackupSemantics)) {
    ::close(fd);
    fail(kHostErrorAccessDenied);
    return 0;
  }
  auto f = std::make_shared<File>();
  f->fd = fd;
  f->directory = S_ISDIR(st.st_mode);
  f->dev = st.st_dev;
  f->ino = st.st_ino;
  f->uses = uses;
  f->share = share & kHostShareAll;
  std::lock_guard<std::mutex> hold(s_lock);
  if (!share_allows_locked(f->dev, f->ino, uses, f->share)) {
    ::close(fd);
    fail(kHostErrorSharingViolation);
    return 0;
  }
  // The truncation of an overwriting open comes once the sharing has let the open stand.
  if (truncates && S_ISREG(st.st_mode) && (uses & kUseWrite) && st.st_size != 0 &&
      ::ftruncate(fd, 0) != 0) {
    fail_errno(p);
    ::close(fd);
    return 0;
  }
  const uint64_t h = s_next;
  s_next += 4;
  s_files[h] = std::move(f);
  return h;
}

void files_os_close(uint64_t handle) {
  std::shared_ptr<File> f;
  bool remove = false;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    const auto it = s_files.find(handle);
    if (it != s_files.end()) {
      f = it->second;
      remove = f->remove_at_close;
      s_files.erase(it);
    } else {
      const auto scan = s_scans.find(handle);
      if (scan != s_scans.end()) {
        s_scans.erase(scan);
        return;
      }
    }
  }
  if (!f) {
    os_handle_close(handle);  // a host object of the other seams
    return;
  }
  if (remove) {
    const std::string p = fd_path(f->fd);
    if (!p.empty()) {
      if (f->directory) {
        ::rmdir(p.c_str());
      } else {
        ::unlink(p.c_str());
      }
    }
  }
  ::close(f->fd);
}

std::string files_os_final_path(uint64_t handle) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return std::string();
  std::string p = fd_path(f->fd);
  // A backslash inside a name cannot be told from a separator: such a path is not told at all,
  // so that nothing judged by it is let through.
  if (p.find('\\') != std::string::npos) return std::string();
  for (char& ch : p)
    if (ch == '/') ch = '\\';
  if (p.size() > 3 && p.back() == '\\') p.pop_back();
  return p;
}

bool files_os_facts(uint64_t handle, FileFacts* facts) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(6);  // invalid handle
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return fail(error_of(errno, ""));
  *facts = facts_of(st);
  return true;
}

bool files_os_path_facts(const std::string& path, FileFacts* facts) {
  const std::string p = resolve(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return fail_errno(p);
  *facts = facts_of(st);
  return true;
}

bool files_os_size(uint64_t handle, uint64_t* size) {
  FileFacts f;
  if (!files_os_facts(handle, &f)) return false;
  *size = f.size;
  return true;
}

bool files_os_read(uint64_t handle, void* buffer, uint32_t length, const uint64_t* offset,
                   uint32_t* got) {
  *got = 0;
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(6);
  if (f->directory || !(f->uses & kUseRead)) return fail(kHostErrorAccessDenied);
  off_t at = offset != nullptr ? static_cast<off_t>(*offset) : ::lseek(f->fd, 0, SEEK_CUR);
  if (at < 0) return fail(kHostErrorInvalidParameter);
  uint32_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(f->fd, static_cast<uint8_t*>(buffer) + done, length - done, at + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::lseek(f->fd, at + done, SEEK_SET);
      *got = done;
      return fail(error_of(e, ""));
    }
    if (n == 0) break;  // the end of the file
    done += static_cast<uint32_t>(n);
  }
  ::lseek(f->fd, at + done, SEEK_SET);  // as a read of a synchronous Windows handle leaves it
  *got = done;
  return true;
}

bool files_os_write(uint64_t handle, const void* buffer, uint32_t length, const uint64_t* offset,
                    uint32_t* written) {
  *written = 0;
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(6);
  if (f->directory || !(f->uses & kUseWrite)) return fail(kHostErrorAccessDenied);
  off_t at = offset != nullptr ? static_cast<off_t>(*offset) : ::lseek(f->fd, 0, SEEK_CUR);
  if (at < 0) return fail(kHostErrorInvalidParameter);
  uint32_t done = 0;
  while (done < length) {
    const ssize_t n =
        ::pwrite(f->fd, static_cast<const uint8_t*>(buffer) + done, length - done, at + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : ENOSPC;
      ::lseek(f->fd, at + done, SEEK_SET);
      *written = done;
      return fail(error_of(e, ""));
    }
    done += static_cast<uint32_t>(n);
  }
  ::lseek(f->fd, at + done, SEEK_SET);
  *written = done;
  return true;
}

bool files_os_position(uint64_t handle, uint64_t* position) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(6);
  const off_t at = ::lseek(f->fd, 0, SEEK_CUR);
  if (at < 0) return fail(error_of(errno, ""));
  *position = static_cast<uint64_t>(at);
  return true;
}

bool files_os_seek(uint64_t handle, int64_t position) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(6);
  if (position < 0) return fail(131);  // a negative seek
  if (::lseek(f->fd, static_cast<off_t>(position), SEEK_SET) < 0) return fail(error_of(errno, ""));
  return true;
}

bool files_os_set_end_here(uint64_t handle) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(6);
  if (!(f->uses & kUseWrite)) return fail(kHostErrorAccessDenied);
  const off_t at = ::lseek(f->fd, 0, SEEK_CUR);
  if (at < 0 || ::ftruncate(f->fd, at) != 0) return fail(error_of(errno, ""));
  return true;
}

bool files_os_set_allocation(uint64_t handle, int64_t size) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(6);
  if (!(f->uses & kUseWrite)) return fail(kHostErrorAccessDenied);
  if (size < 0) return fail(kHostErrorInvalidParameter);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return fail(error_of(errno, ""));
  // Space the host keeps beyond the end is not observable here: only a cut changes the file.
  if (size < st.st_size && ::ftruncate(f->fd, static_cast<off_t>(size)) != 0)
    return fail(error_of(errno, ""));
  return true;
}

void files_os_set_times(uint64_t handle, const int64_t times[3]) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return;
  // The host keeps no creation time that could be set: the access and write times are.
  struct timespec t[2];
  for (int i = 0; i < 2; ++i) {
    const int64_t v = times[i + 1];
    if (v == 0 || v == -1) {
      t[i].tv_sec = 0;
      t[i].tv_nsec = UTIME_OMIT;
    } else {
      const int64_t since_1970 = v - 11644473600LL * 10000000LL;
      int64_t sec = since_1970 / 10000000LL, rest = since_1970 % 10000000LL;
      if (rest < 0) {
        rest += 10000000LL;
        --sec;
      }
      t[i].tv_sec = static_cast<time_t>(sec);
      t[i].tv_nsec = static_cast<long>(rest * 100);
    }
  }
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", f->fd);
  ::utimensat(AT_FDCWD, link, t, 0);
}

bool files_os_set_delete(uint64_t handle, bool remove) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(6);
  if (remove) {
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return fail(error_of(errno, ""));
    if (S_ISDIR(st.st_mode) && !folder_is_empty(fd_path(f->fd))) return fail(kHostErrorDirNotEmpty);
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return fail(kHostErrorAccessDenied);
  }
  std::lock_guard<std::mutex> hold(s_lock);
  f->remove_at_close = remove;
  return true;
}

bool files_os_rename(uint64_t handle, const std::string& /*from*/, const std::string& to,
                     bool replace) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(6);
  const std::string from = fd_path(f->fd);
  if (from.empty()) return fail(kHostErrorAccessDenied);
  const std::string target = resolve(to);
  if (target == from) return true;
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0) {
    if (!replace) return fail(kHostErrorAlreadyExists);
    if (S_ISDIR(st.st_mode)) return fail(kHostErrorAccessDenied);
  }
  if (::rename(from.c_str(), target.c_str()) != 0) return fail_errno(target);
  return true;
}

void files_os_flush(uint64_t handle) {
  const std::shared_ptr<File> f = file_of(handle);
  if (f && (f->uses & kUseWrite)) ::fsync(f->fd);
}

bool files_os_disk_space(const std::string& dir, uint64_t* total, uint64_t* available) {
  struct statvfs v;
  if (::statvfs(resolve(dir).c_str(), &v) != 0) return fail_errno(dir);
  *total = static_cast<uint64_t>(v.f_blocks) * v.f_frsize;
  *available = static_cast<uint64_t>(v.f_bavail) * v.f_frsize;
  return true;
}

uint64_t files_os_find_first(const std::string& pattern, FilesOsEntry* entry) {
  const std::string p = native(pattern);
  const size_t cut = p.find_last_of('/');
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : p.substr(0, cut);
  const std::string mask = cut == std::string::npos ? p : p.substr(cut + 1);
  const std::string dir = resolve(folder);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    fail(errno == ENOENT || errno == ENOTDIR ? kHostErrorPathNotFound : error_of(errno, dir));
    return 0;
  }
  auto scan = std::make_shared<Scan>();
  while (const dirent* e = ::readdir(d)) {
    if (mask.empty() || !name_matches(mask, e->d_name)) continue;
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0 &&
        ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    FilesOsEntry found;
    found.name = to_ansi(e->d_name);
    found.facts = facts_of(st);
    scan->entries.push_back(std::move(found));
  }
  ::closedir(d);
  // In name order, case ignored, as the console's and the Windows file systems list them.
  std::sort(scan->entries.begin(), scan->entries.end(),
            [](const FilesOsEntry& a, const FilesOsEntry& b) {
              const size_t n = std::min(a.name.size(), b.name.size());
              for (size_t i = 0; i < n; ++i)
                if (lower(a.name[i]) != lower(b.name[i])) return lower(a.name[i]) < lower(b.name[i]);
              return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
            });
  if (scan->entries.empty()) {
    fail(kHostErrorFileNotFound);
    return 0;
  }
  *entry = scan->entries[0];
  scan->next = 1;
  std::lock_guard<std::mutex> hold(s_lock);
  const uint64_t h = s_next;
  s_next += 4;
  s_scans[h] = std::move(scan);
  return h;
}

bool files_os_find_next(uint64_t handle, FilesOsEntry* entry) {
  std::shared_ptr<Scan> scan;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    const auto it = s_scans.find(handle);
    if (it != s_scans.end()) scan = it->second;
  }
  if (!scan) return fail(6);
  if (scan->next >= scan->entries.size()) return fail(18);  // no more files
  *entry = scan->entries[scan->next++];
  return true;
}

void files_os_find_close(uint64_t scan) {
  std::lock_guard<std::mutex> hold(s_lock);
  s_scans.erase(scan);
}

std::string files_os_path_key(const std::string& path) { return path; }
