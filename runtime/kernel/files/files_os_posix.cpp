// The file system's host seam on POSIX hosts (see files_os.h): the host file calls answer as the
// Windows file API does, so that the file exports above them behave alike on both builds.
//
// Names. A path is read with '\' as '/' and walked one name at a time from descriptors: each
// folder is opened from the one before it without following a link, and a link met on the way is
// read and its text walked in its place (at most 40 links), so that the host never resolves a
// name that could change between a check and its use. A name that does not exist as written is
// looked up in its folder without regard to ASCII case (the first match in byte order wins), and
// then, when it ends in one dot, without that dot; a name found nowhere stays as written, so a
// file created through it keeps the case it was given.
// Files and folders are made, renamed and removed relative to the descriptor of the folder that
// holds them, which a confined call has judged.
//
// Handles. A file handle is a value of this file's own table (never one of the host objects of
// threads/sync_posix.cpp, which files_os_close hands on), never given out twice; a duplicate is a
// second value of the same handle. Its descriptor is closed when the last call using it ends. The sharing bits of an open are kept against the
// other open handles of the same file in this process, as Windows checks them; opens for
// attributes alone take no part. A file (or empty folder) marked for deletion through a handle is
// removed when the last handle of it closes: by the name it has then, checked to still be that
// file.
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
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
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

// The names of a path, '\' and '/' both separators, empty names dropped.
std::deque<std::string> names_of(const std::string& path) {
  const std::vector<std::string> names = text_fields(path, "/\\");
  return std::deque<std::string>(names.begin(), names.end());
}

bool absolute(const std::string& path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

// The entry of folder `dir` whose name equals `name` but for ASCII case, the first in byte
// order; "" when there is none.
std::string case_match(int dir, const std::string& name) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::string();
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return std::string();
  }
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    if (!same_nocase(name, e->d_name)) continue;
    if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
  }
  ::closedir(d);
  return best;
}

// A descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// Where a walk ended: the folder that holds the last name, and that name as the folder holds it
// (its case matched) or "." when the path names the folder itself. `st` describes the name itself
// (not what a link leads to) when it exists.
struct Walked {
  Fd dir;
  std::string leaf = ".";
  bool exists = false;
  struct stat st {};
  int links = 0;  // links followed so far
};

constexpr int kLinksMax = 40;

// The name by which the host reaches the file of a descriptor itself, whatever its path.
std::string fd_link(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The host path a descriptor names now; "" when the host cannot tell.
std::string fd_path(int fd) {
  char target[PATH_MAX + 1];
  const ssize_t n = ::readlink(fd_link(fd).c_str(), target, PATH_MAX);
  if (n <= 0 || target[0] != '/') return std::string();
  return std::string(target, static_cast<size_t>(n));
}

// The final path of a descriptor in the seam's form ('\' separators); "" when the host cannot
// tell it, or when a name holds a backslash, which could not be told from a separator (nothing
// judged by such a path is let through).
std::string final_of(int fd) {
  std::string p = fd_path(fd);
  if (p.find('\\') != std::string::npos) return std::string();
  for (char& ch : p)
    if (ch == '/') ch = '\\';
  if (p.size() > 3 && p.back() == '\\') p.pop_back();
  return p;
}

// Finds `name` in folder `dir` as written, or the entry that differs from it only in case (then
// `*name` becomes that entry's name). `st` describes the entry itself.
bool find_as_written_or_case(int dir, std::string* name, struct stat* st) {
  if (::fstatat(dir, name->c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) return true;
  const std::string match = case_match(dir, *name);
  if (match.empty() || ::fstatat(dir, match.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *name = match;
  return true;
}

// Finds `*name` in folder `dir` as find_as_written_or_case does, and a name that ends in one dot
// and is not found so without that dot, as the Windows path rules drop it from the names of a path
// (the callers drop every trailing dot and blank of the guest's last name themselves). "." is the
// folder itself; a name made only of dots and blanks is taken as written.
bool find_name(int dir, std::string* name, struct stat* st) {
  if (*name == ".") return ::fstat(dir, st) == 0;
  if (find_as_written_or_case(dir, name, st)) return true;
  if (name->size() < 2 || name->back() != '.' || name->find_first_not_of(". ") == std::string::npos)
    return false;
  std::string without = name->substr(0, name->size() - 1);
  if (!find_as_written_or_case(dir, &without, st)) return false;
  *name = without;
  return true;
}

void find_leaf(Walked* w) { w->exists = find_name(w->dir.get(), &w->leaf, &w->st); }

// Where a walk starts: the root, the folder `here` (a descriptor), or the current folder.
Fd open_start(bool from_root, int here) {
  if (from_root) return Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (here == AT_FDCWD) return Fd(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  return Fd(::fcntl(here, F_DUPFD_CLOEXEC, 0));
}

// Walks `names` from the folder `start`: every name but the last is a folder to enter (a link is
// read and its text walked in its place), the last is found but not followed. With `no_links`, a
// link on the way fails the walk instead. False with the Windows error set, and `w->dir` the
// folder the walk ended in.
bool walk_from(Fd start, std::deque<std::string> names, Walked* w, bool no_links = false) {
  Fd cur = std::move(start);
  // A walk that ends early leaves the folder it ended in behind (the one that lacks the next name).
  const auto ended = [&] {
    w->dir = std::move(cur);
    return fail(kHostErrorPathNotFound);
  };
  if (!cur.ok()) return ended();
  std::string leaf = ".";
  int retries = 0;
  while (!names.empty()) {
    const std::string name = names.front();
    names.pop_front();
    if (name == ".") continue;
    if (names.empty() && name != "..") {
      leaf = name;
      break;
    }
    if (name == "..") {
      Fd up(::openat(cur.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!up.ok()) return ended();
      cur = std::move(up);
      continue;
    }
    // Most names are folders as written: opened at once (a link, which is no folder without
    // being followed, or another case is looked at below).
    Fd plain(::openat(cur.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (plain.ok()) {
      cur = std::move(plain);
      continue;
    }
    std::string actual = name;
    struct stat st;
    if (!find_name(cur.get(), &actual, &st)) return ended();  // no such folder
    if (S_ISLNK(st.st_mode)) {
      if (no_links || ++w->links > kLinksMax) return ended();
      char text[PATH_MAX + 1];
      const ssize_t n = ::readlinkat(cur.get(), actual.c_str(), text, PATH_MAX);
      if (n <= 0) return ended();
      const std::string target(text, static_cast<size_t>(n));
      const std::deque<std::string> more = names_of(target);
      names.insert(names.begin(), more.begin(), more.end());
      if (target[0] == '/') {
        cur = open_start(true, -1);
        if (!cur.ok()) return ended();
      }
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return ended();
    Fd next(::openat(cur.get(), actual.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok()) {
      // Replaced by a link or removed since it was looked at: look again.
      if ((errno == ELOOP || errno == ENOTDIR || errno == ENOENT) && ++retries < 8) {
        names.push_front(name);
        continue;
      }
      return ended();
    }
    cur = std::move(next);
  }
  w->dir = std::move(cur);
  w->leaf = leaf;
  find_leaf(w);
  return true;
}

// Walks a seam path to the folder that holds its last name (not followed).
bool walk(const std::string& path, Walked* w, bool no_links = false) {
  w->links = 0;
  return walk_from(open_start(absolute(path), AT_FDCWD), names_of(path), w, no_links);
}

// Follows the link that `w` names: its text is walked from the folder that holds the link.
bool follow_leaf(Walked* w) {
  if (++w->links > kLinksMax) return fail(kHostErrorPathNotFound);
  char text[PATH_MAX + 1];
  const ssize_t n = ::readlinkat(w->dir.get(), w->leaf.c_str(), text, PATH_MAX);
  if (n <= 0) return fail(kHostErrorPathNotFound);
  const std::string target(text, static_cast<size_t>(n));
  Fd start = open_start(target[0] == '/', w->dir.get());
  return walk_from(std::move(start), names_of(target), w);
}

// Walks a seam path and follows its last name too: `w` then names what the path leads to.
bool walk_followed(const std::string& path, Walked* w) {
  if (!walk(path, w)) return false;
  while (w->exists && S_ISLNK(w->st.st_mode))
    if (!follow_leaf(w)) return false;
  return true;
}

// The host path of a seam path, its names found (case matched) as the header says, links left as
// they are: for the folder calls, which the host may resolve itself.
std::string resolve(const std::string& path) {
  const std::string p = native(path);
  std::string out = (!p.empty() && p[0] == '/') ? "" : ".";
  bool found = true;  // every folder so far exists: names after a missing one are kept as written
  for (const std::string& name : names_of(p)) {
    std::string next = out + "/" + name;
    struct stat st;
    if (found && name != "." && name != ".." && ::lstat(next.c_str(), &st) != 0) {
      const Fd dir(::open(out.empty() ? "/" : out.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      const std::string match = dir.ok() ? case_match(dir.get(), name) : std::string();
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

// The Windows error of a failed host call.
uint32_t error_of(int e) {
  switch (e) {
    case ENOENT: return kHostErrorFileNotFound;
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

bool fail_errno() { return fail(error_of(errno)); }

constexpr uint32_t kErrorInvalidHandle = 6;

// 100-ns units since 1601 of a POSIX time.
int64_t host_time(const struct timespec& t) {
  return (static_cast<int64_t>(t.tv_sec) + 11644473600LL) * 10000000LL + t.tv_nsec / 100;
}

// The facts of a file, a folder or (listed in a folder) a link itself: a link has no size of its
// own and is marked as one, as the Windows listings show it.
FileFacts facts_of(const struct stat& st) {
  FileFacts f;
  f.last_access = host_time(st.st_atim);
  f.last_write = host_time(st.st_mtim);
  f.creation = std::min(host_time(st.st_mtim), host_time(st.st_ctim));  // no birth time here
  f.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  f.attributes = S_ISDIR(st.st_mode)   ? kHostAttributeDirectory
                 : S_ISLNK(st.st_mode) ? kHostAttributeReparsePoint
                                       : kHostAttributeArchive;
  if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) f.attributes |= kHostAttributeReadOnly;
  f.links = static_cast<uint32_t>(st.st_nlink);
  return f;
}

// ---- the handle table ---------------------------------------------------------------------------

constexpr uint32_t kUseRead = 1, kUseWrite = 2, kUseDelete = 4;

// One open handle, under one value of the table or, once duplicated, several. The descriptor is
// closed with the last reference: the table's, dropped by the closes, or that of a call still using
// the handle.
struct File {
  int fd = -1;
  bool directory = false;
  bool remove_at_close = false;
  dev_t dev = 0;
  ino_t ino = 0;
  uint32_t uses = 0;    // kUseRead | kUseWrite | kUseDelete of the access asked for
  uint32_t share = 0;   // kHostShareRead ...
  uint32_t access = 0;  // the access asked for (the host's bits)
  bool append_only = false;  // writes land at the end of the file, whatever the offset
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (fd >= 0) ::close(fd);
  }
};

// File handles are spaced apart from the host objects of the other POSIX seams (small values).
constexpr uint64_t kFileHandleBase = 0x7E00000000000000ull;
std::mutex s_lock;
std::map<uint64_t, std::shared_ptr<File>>& s_files = *new std::map<uint64_t, std::shared_ptr<File>>;
uint64_t s_next = kFileHandleBase;
// Files whose deletion mark outlived its handle: removed when the last handle of the file closes.
std::set<std::pair<dev_t, ino_t>>& s_doomed = *new std::set<std::pair<dev_t, ino_t>>;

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

bool writes_data(uint32_t access) {
  return (access & (kHostGenericWrite | kHostGenericAll | kHostWriteData)) != 0;
}

// Whether an open with `uses` and `share` may stand beside the open handles of the same file. An
// open for attributes alone (no use) takes no part on either side, as on Windows.
bool share_allows_locked(dev_t dev, ino_t ino, uint32_t uses, uint32_t share) {
  if (uses == 0) return true;
  for (const auto& [value, f] : s_files) {
    if (f->dev != dev || f->ino != ino || f->uses == 0) continue;
    if ((uses & kUseRead) && !(f->share & kHostShareRead)) return false;
    if ((uses & kUseWrite) && !(f->share & kHostShareWrite)) return false;
    if ((uses & kUseDelete) && !(f->share & kHostShareDelete)) return false;
    if ((f->uses & kUseRead) && !(share & kHostShareRead)) return false;
    if ((f->uses & kUseWrite) && !(share & kHostShareWrite)) return false;
    if ((f->uses & kUseDelete) && !(share & kHostShareDelete)) return false;
  }
  return true;
}

// Whether a handle of this process holds the file open, whatever its access.
bool held_open_locked(dev_t dev, ino_t ino) {
  for (const auto& [value, f] : s_files)
    if (f->dev == dev && f->ino == ino) return true;
  return false;
}

// Whether two descriptors are of the same folder.
bool same_folder(int a, int b) {
  struct stat sa, sb;
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool folder_is_empty(int dir) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return false;
  }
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

// Cuts a file just opened to length 0 (under s_lock): through its descriptor when that may write,
// else through a second one of the same file opened for writing, which the other handles of the
// file must let write, as on Windows. A read-only file refuses it, as on Windows (whoever runs the
// program).
bool cut(int fd, bool writes, const struct stat& st) {
  if (!(st.st_mode & S_IWUSR)) return fail(kHostErrorAccessDenied);
  if (st.st_size == 0) return true;
  if (writes) return ::ftruncate(fd, 0) == 0 || fail_errno();
  if (!share_allows_locked(st.st_dev, st.st_ino, kUseWrite, kHostShareAll))
    return fail(kHostErrorSharingViolation);
  const Fd w(::open(fd_link(fd).c_str(), O_WRONLY | O_CLOEXEC));
  return (w.ok() && ::ftruncate(w.get(), 0) == 0) || fail_errno();
}

// The folder that holds the open file now and the file's name there, the name checked to lead to
// the file itself: false when the file has no name any more (it was removed) or its name cannot
// be told. The folders on the way are opened without following links.
bool locate(const File& f, Walked* where) {
  struct stat st;
  if (::fstat(f.fd, &st) != 0 || st.st_nlink == 0) return false;  // removed: " (deleted)" is no name
  const std::string p = fd_path(f.fd);
  if (p.empty() || p == "/") return false;
  if (!walk(p, where, true) || !where->exists) return false;
  return where->st.st_dev == f.dev && where->st.st_ino == f.ino;
}

// The mount that a descriptor's file lies on (its mount ID, as /proc/self/fdinfo tells it); -1
// when the host cannot tell.
long mount_of(int fd) {
  const Fd info(::open(("/proc/self/fdinfo/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC));
  if (!info.ok()) return -1;
  char text[1024];
  const ssize_t n = ::read(info.get(), text, sizeof text - 1);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* at = std::strstr(text, "mnt_id:");
  return at != nullptr ? std::strtol(at + 7, nullptr, 10) : -1;
}

// True when a file system, file or folder is mounted where the file of a handle is named (its
// mount is not that of the folder holding the name): the host never removes such a name.
bool mounted_at(const File& f) {
  Walked where;
  if (!locate(f, &where)) return false;
  const long own = mount_of(f.fd), folder = mount_of(where.dir.get());
  return own >= 0 && folder >= 0 && own != folder;
}

// Removes the file of a handle marked for deletion, by the name it has now, wherever it was
// renamed: false (with the error) when the host refuses (a read-only volume, a folder this user
// may not change) or no name of the file can be told; true too when the file has no name left to
// remove. What goes is the file itself: it is first moved aside under a free name of its folder
// and removed there once that name is seen to hold it, so that a file another program put at its
// name meanwhile is never removed (it is moved back), and one it moved elsewhere is looked for
// again there.
bool remove_now(const File& f) {
  for (int round = 0; round < kFilesOsOpenRounds; ++round) {
    Walked where;
    if (!locate(f, &where)) {
      struct stat st;
      if (::fstat(f.fd, &st) == 0 && st.st_nlink == 0) return true;  // no name left
      return fail(kHostErrorFileNotFound);
    }
    files_os_step(FilesOsStep::kRemove, 0, where.leaf);
    const int dir = where.dir.get();
    std::string aside;
    struct stat st;
    for (int k = 0; k < kFilesOsFreeNames && aside.empty(); ++k) {
      const std::string name = files_os_free_name(k, where.leaf);
      if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        aside = name;
    }
    if (aside.empty()) return fail(kHostErrorAccessDenied);
    int r = ::renameat2(dir, where.leaf.c_str(), dir, aside.c_str(), RENAME_NOREPLACE);
    if (r != 0 && errno == EINVAL)  // a file system without the flag
      r = ::renameat(dir, where.leaf.c_str(), dir, aside.c_str());
    if (r != 0) {
      if (errno == ENOENT) continue;  // moved meanwhile: looked for again
      if (errno == EEXIST) continue;  // the free name taken meanwhile
      return fail_errno();
    }
    if (::fstatat(dir, aside.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == f.dev &&
        st.st_ino == f.ino) {
      if (::unlinkat(dir, aside.c_str(), f.directory ? AT_REMOVEDIR : 0) == 0) return true;
      const int e = errno;
      ::renameat2(dir, aside.c_str(), dir, where.leaf.c_str(), RENAME_NOREPLACE);
      return fail(error_of(e));
    }
    // Another program's file had taken the name: it goes back, and the file is looked for again.
    ::renameat2(dir, aside.c_str(), dir, where.leaf.c_str(), RENAME_NOREPLACE);
  }
  return fail(kHostErrorSharingViolation);
}

// ---- directory listings -------------------------------------------------------------------------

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

bool files_os_is_directory(const std::string& path) {
  Walked w;
  return walk_followed(path, &w) && w.exists && S_ISDIR(w.st.st_mode);
}

bool files_os_exists(const std::string& path) {
  Walked w;
  return walk_followed(path, &w) && w.exists;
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

namespace {

// A partition image, made when absent; its own name is never followed when it is a link. Only a
// plain file of one name is an image: a pipe, socket or device is refused before it is opened for
// writing (which would wait for a pipe's other end, or show a writer to the program reading it,
// and may act on a device), and a file with a second name may be a file outside. The name is
// first opened as a path alone, which opens nothing, and the file it holds then for writing.
Fd open_image(const std::string& path) {
  const std::string name = resolve(path);
  for (int attempt = 0; attempt < 8; ++attempt) {
    const Fd at(::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!at.ok()) {
      if (errno != ENOENT) return Fd();
      Fd made(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
      if (made.ok() || errno != EEXIST) return made;
      continue;  // made meanwhile: looked at again
    }
    struct stat st;
    if (::fstat(at.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) return Fd();
    return Fd(::open(fd_link(at.get()).c_str(), O_WRONLY | O_CLOEXEC));  // the file looked at
  }
  return Fd();
}

}  // namespace

bool files_os_image_write(const std::string& path, uint64_t offset, const uint8_t* data,
                          size_t size) {
  const Fd fd = open_image(path);
  if (!fd.ok()) return false;
  const ssize_t n = ::pwrite(fd.get(), data, size, static_cast<off_t>(offset));
  return n == static_cast<ssize_t>(size);
}

bool files_os_image_set_length(const std::string& path, uint64_t length) {
  const Fd fd = open_image(path);
  if (!fd.ok()) return false;
  return ::ftruncate(fd.get(), static_cast<off_t>(length)) == 0;  // sparse on every usual file system
}

// ---- host file calls ----------------------------------------------------------------------------

uint32_t files_os_last_error() { return t_error; }

bool files_os_create_dir(const std::string& path, const FilesOsReach& reach) {
  Walked w;
  if (!walk(path, &w)) return false;
  if (w.exists) return true;
  if (reach && !reach(final_of(w.dir.get()))) return fail(kHostErrorOutside);
  files_os_step(FilesOsStep::kCreate, 0, path);
  if (::mkdirat(w.dir.get(), w.leaf.c_str(), 0755) != 0) return errno == EEXIST || fail_errno();
  files_os_step(FilesOsStep::kMade, 0, path);
  // Where it was made, judged again: the folder that holds it may have moved meanwhile.
  if (reach && !reach(final_of(w.dir.get()))) {
    ::unlinkat(w.dir.get(), w.leaf.c_str(), AT_REMOVEDIR);
    return fail(kHostErrorOutside);
  }
  return true;
}

uint64_t files_os_open(const std::string& path, uint32_t access, uint32_t share,
                       uint32_t disposition, uint32_t flags, const FilesOsReach& reach) {
  const uint32_t uses = uses_of(access);
  const bool link_itself = (flags & kHostFlagOpenReparsePoint) != 0;
  const bool creates = disposition == kHostCreateNew || disposition == kHostCreateAlways ||
                       disposition == kHostOpenAlways;
  const bool truncates = disposition == kHostCreateAlways || disposition == kHostTruncateExisting;
  if (disposition < kHostCreateNew || disposition > kHostTruncateExisting) {
    fail(kHostErrorInvalidParameter);
    return 0;
  }
  const bool append_only = (uses & kUseWrite) && !writes_data(access);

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
  if (append_only && !link_itself) mode |= O_APPEND;
  const mode_t create_mode = (flags & kHostAttributeReadOnly) ? 0444 : 0644;

  // Where the path leads: the folder that holds its last name, judged before a file is made in
  // it; a link as the last name is read and walked in its place (unless the link itself opens).
  // A name that is not there is judged by the folder it was looked for in, so that a name missing
  // beyond a link to a folder outside answers as a name there that exists does.
  const auto missing = [&reach](const Walked& at) {
    if (reach && at.dir.ok() && !reach(final_of(at.dir.get()))) fail(kHostErrorOutside);
    return uint64_t{0};
  };
  Walked w;
  if (!walk(path, &w)) return missing(w);
  Fd fd;
  bool created = false, looked = false;
  for (int attempt = 0;; ++attempt) {
    if (w.exists && S_ISLNK(w.st.st_mode) && !link_itself) {
      if (!follow_leaf(&w)) return missing(w);
      continue;
    }
    if (!w.exists) {
      if (!looked) files_os_step(FilesOsStep::kLook, 0, path);
      looked = true;
      if (!creates || link_itself || w.leaf == ".") {
        fail(kHostErrorFileNotFound);
        return missing(w);
      }
      if (reach && !reach(final_of(w.dir.get()))) {
        fail(kHostErrorOutside);
        return 0;
      }
      files_os_step(FilesOsStep::kCreate, 0, path);
      fd = Fd(::openat(w.dir.get(), w.leaf.c_str(),
                       (mode & ~O_PATH) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode));
      if (!fd.ok() && errno == EEXIST) {  // made meanwhile: open what is there
        // A name that another program keeps making and removing is in its hands: only a create
        // answers a collision.
        if (attempt + 1 >= kFilesOsOpenRounds) {
          fail(disposition == kHostCreateNew ? kHostErrorFileExists : kHostErrorSharingViolation);
          return 0;
        }
        files_os_step(FilesOsStep::kOpenAgain, 0, path);
        find_leaf(&w);
        continue;
      }
      if (!fd.ok()) {
        fail_errno();
        return 0;
      }
      created = true;
      break;
    }
    if (disposition == kHostCreateNew) {
      fail(kHostErrorFileExists);
      return 0;
    }
    // Files and folders only give data: a pipe, socket or device is refused before its open,
    // which could wait for a peer (while the caller holds the namespace); nor does the open wait
    // for one should the name change meanwhile.
    if ((mode & O_PATH) == 0 && !S_ISREG(w.st.st_mode) && !S_ISDIR(w.st.st_mode)) {
      fail(kHostErrorAccessDenied);
      return 0;
    }
    int oflags = mode | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // A folder opens only with backup semantics, and then for no data access.
    if (!link_itself && S_ISDIR(w.st.st_mode)) {
      if (!(flags & kHostFlagBackupSemantics)) {
        fail(kHostErrorAccessDenied);
        return 0;
      }
      oflags = ((uses & kUseRead) ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    }
    fd = Fd(::openat(w.dir.get(), w.leaf.c_str(), oflags));
    // Changed meanwhile: looked at again.
    if (!fd.ok() && (errno == ELOOP || errno == ENOENT) && attempt + 1 < kFilesOsOpenRounds) {
      find_leaf(&w);
      continue;
    }
    if (!fd.ok()) {
      fail_errno();
      return 0;
    }
    break;
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    fail_errno();
    return 0;
  }
  if (S_ISDIR(st.st_mode) && !(flags & kHostFlagBackupSemantics)) {
    fail(kHostErrorAccessDenied);
    return 0;
  }
  if ((mode & O_PATH) == 0 && !S_ISDIR(st.st_mode)) {
    if (!S_ISREG(st.st_mode)) {  // changed into a pipe, socket or device since it was looked at
      fail(kHostErrorAccessDenied);
      return 0;
    }
    if (!created && ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
      fail_errno();
      return 0;
    }
  }
  // What the handle really reaches, judged before it is cut or handed out.
  if (reach && !reach(final_of(fd.get()))) {
    // The file made goes again by its name there, while that name still holds it: never a file
    // another program has put in its place meanwhile.
    if (created) files_os_step(FilesOsStep::kRemove, 0, w.leaf);
    struct stat now;
    if (created && ::fstatat(w.dir.get(), w.leaf.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == st.st_dev && now.st_ino == st.st_ino)
      ::unlinkat(w.dir.get(), w.leaf.c_str(), 0);
    fail(kHostErrorOutside);
    return 0;
  }
  // A file with a second name may be a file outside, which no final path tells: it is not written.
  if (reach && !created && S_ISREG(st.st_mode) && st.st_nlink > 1 && ((uses & kUseWrite) || truncates)) {
    fail(kHostErrorSecondName);
    return 0;
  }
  auto f = std::make_shared<File>();
  f->directory = S_ISDIR(st.st_mode);
  f->dev = st.st_dev;
  f->ino = st.st_ino;
  f->uses = uses;
  f->share = share & kHostShareAll;
  f->access = access;
  f->append_only = append_only;
  std::lock_guard<std::mutex> hold(s_lock);
  if (!share_allows_locked(f->dev, f->ino, uses, f->share)) {
    fail(kHostErrorSharingViolation);
    return 0;
  }
  // The cut of an overwriting open comes once the handle is judged and the sharing lets it stand,
  // whatever the access, as Windows cuts it.
  if (truncates && !created && S_ISREG(st.st_mode) && !cut(fd.get(), (uses & kUseWrite) != 0, st)) {
    return 0;
  }
  f->fd = fd.release();
  const uint64_t h = s_next;
  s_next += 4;
  s_files[h] = std::move(f);
  return h;
}

bool files_os_close(uint64_t handle) {
  std::shared_ptr<File> f;
  {
    std::lock_guard<std::mutex> hold(s_lock);
    const auto it = s_files.find(handle);
    if (it != s_files.end()) {
      f = std::move(it->second);
      s_files.erase(it);
    }
  }
  if (!f) {
    os_handle_close(handle);  // a host object of the other seams
    return true;
  }
  // A deletion mark acts once the file's last handle is closed, as on Windows: the file stays for
  // the handles still open, whichever handle was marked. (A duplicate shares its first's mark: the
  // mark is taken once the last value of that handle is closed.)
  bool remove = false, marks = false;
  const std::pair<dev_t, ino_t> file{f->dev, f->ino};
  {
    std::lock_guard<std::mutex> hold(s_lock);
    const bool duplicated = std::any_of(s_files.begin(), s_files.end(),
                                        [&](const auto& entry) { return entry.second == f; });
    marks = f->remove_at_close && !duplicated;
    if (marks) s_doomed.insert(file);
    const bool last = std::none_of(s_files.begin(), s_files.end(), [&](const auto& entry) {
      return entry.second->dev == f->dev && entry.second->ino == f->ino;
    });
    if (last) remove = s_doomed.erase(file) != 0;
  }
  // A deletion left to another handle's close is no deletion where the host can never carry it
  // out (a mount point): it fails now, as it would then.
  if (marks && !remove && mounted_at(*f)) {
    std::lock_guard<std::mutex> hold(s_lock);
    s_doomed.erase(file);
    return fail(kHostErrorAccessDenied);
  }
  // The descriptor is closed with the last reference, here or when a call still using it ends.
  return !remove || remove_now(*f);
}

bool files_os_duplicate(uint64_t handle, uint64_t* out) {
  {
    std::lock_guard<std::mutex> hold(s_lock);
    const auto it = s_files.find(handle);
    if (it != s_files.end()) {
      // A second value of the same open file: one descriptor, one position, one mark.
      const uint64_t h = s_next;
      s_next += 4;
      s_files[h] = it->second;
      *out = h;
      return true;
    }
  }
  if (os_handle_duplicate(handle, false, true, out)) return true;  // a host object of the other seams
  return fail(os_last_error());
}

std::string files_os_final_path(uint64_t handle) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return std::string();
  return final_of(f->fd);
}

bool files_os_facts(uint64_t handle, FileFacts* facts) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(kErrorInvalidHandle);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return fail_errno();
  *facts = facts_of(st);
  return true;
}

bool files_os_path_facts(const std::string& path, FileFacts* facts) {
  Walked w;
  if (!walk_followed(path, &w)) return false;
  if (!w.exists) return fail(kHostErrorFileNotFound);
  *facts = facts_of(w.st);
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
  if (!f) return fail(kErrorInvalidHandle);
  if (f->directory || !(f->uses & kUseRead)) return fail(kHostErrorAccessDenied);
  off_t at = offset != nullptr ? static_cast<off_t>(*offset) : ::lseek(f->fd, 0, SEEK_CUR);
  if (at < 0) return fail(kHostErrorInvalidParameter);
  files_os_step(FilesOsStep::kRead, handle, std::string());
  uint32_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(f->fd, static_cast<uint8_t*>(buffer) + done, length - done, at + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::lseek(f->fd, at + done, SEEK_SET);
      *got = done;
      return fail(error_of(e));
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
  if (!f) return fail(kErrorInvalidHandle);
  if (f->directory || !(f->uses & kUseWrite)) return fail(kHostErrorAccessDenied);
  // A handle that may only append writes at the end of the file whatever the offset, as the
  // console and Windows do (its descriptor appends).
  off_t at = f->append_only          ? 0
             : offset != nullptr     ? static_cast<off_t>(*offset)
                                     : ::lseek(f->fd, 0, SEEK_CUR);
  if (at < 0) return fail(kHostErrorInvalidParameter);
  files_os_step(FilesOsStep::kWrite, handle, std::string());
  uint32_t done = 0;
  while (done < length) {
    const uint8_t* from = static_cast<const uint8_t*>(buffer) + done;
    const ssize_t n = f->append_only ? ::write(f->fd, from, length - done)
                                     : ::pwrite(f->fd, from, length - done, at + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : ENOSPC;
      if (!f->append_only) ::lseek(f->fd, at + done, SEEK_SET);
      *written = done;
      return fail(error_of(e));
    }
    done += static_cast<uint32_t>(n);
  }
  if (!f->append_only) ::lseek(f->fd, at + done, SEEK_SET);
  *written = done;
  return true;
}

bool files_os_position(uint64_t handle, uint64_t* position) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(kErrorInvalidHandle);
  const off_t at = ::lseek(f->fd, 0, SEEK_CUR);
  if (at < 0) return fail_errno();
  *position = static_cast<uint64_t>(at);
  return true;
}

bool files_os_seek(uint64_t handle, int64_t position) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(kErrorInvalidHandle);
  if (position < 0) return fail(131);  // a negative seek
  if (::lseek(f->fd, static_cast<off_t>(position), SEEK_SET) < 0) return fail_errno();
  return true;
}

bool files_os_set_end_here(uint64_t handle) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(kErrorInvalidHandle);
  if (!(f->uses & kUseWrite)) return fail(kHostErrorAccessDenied);
  const off_t at = ::lseek(f->fd, 0, SEEK_CUR);
  struct stat st;
  if (at < 0 || ::fstat(f->fd, &st) != 0) return fail_errno();
  // A file grows by space of its own, as on Windows (where only a file marked sparse does not): the
  // host would make a sparse file of any length on a full volume. Space the volume does not have
  // fails the call (disk full) and the file keeps its length. A file system that cannot reserve
  // space grows the file as the host does.
  if (at > st.st_size) {
    if (::fallocate(f->fd, 0, st.st_size, at - st.st_size) == 0) return true;
    const int e = errno;
    if (e != EOPNOTSUPP && e != ENOSYS) {
      ::ftruncate(f->fd, st.st_size);  // what a failed reservation took goes back
      return fail(error_of(e));
    }
  }
  if (::ftruncate(f->fd, at) != 0) return fail_errno();
  return true;
}

bool files_os_set_allocation(uint64_t handle, int64_t size) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(kErrorInvalidHandle);
  if (!(f->uses & kUseWrite)) return fail(kHostErrorAccessDenied);
  if (size < 0) return fail(kHostErrorInvalidParameter);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return fail_errno();
  // Space the host keeps beyond the end is not observable here: only a cut changes the file.
  if (size < st.st_size && ::ftruncate(f->fd, static_cast<off_t>(size)) != 0) return fail_errno();
  return true;
}

void files_os_set_times(uint64_t handle, const int64_t times[3]) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return;
  // As on Windows, only a handle that may write attributes sets times.
  if (!(f->access & (kHostWriteAttributes | kHostGenericWrite | kHostGenericAll))) {
    fail(kHostErrorAccessDenied);
    return;
  }
  // A file with a second name may be a file outside: it keeps its times, as it is never written.
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    fail_errno();
    return;
  }
  if (S_ISREG(st.st_mode) && st.st_nlink > 1) {
    fail(kHostErrorSecondName);
    return;
  }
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
  ::utimensat(AT_FDCWD, fd_link(f->fd).c_str(), t, 0);
}

bool files_os_set_delete(uint64_t handle, bool remove) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(kErrorInvalidHandle);
  if (!(f->uses & kUseDelete)) return fail(kHostErrorAccessDenied);  // as on Windows
  if (remove) {
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return fail_errno();
    if (S_ISDIR(st.st_mode) && !folder_is_empty(f->fd)) return fail(kHostErrorDirNotEmpty);
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) return fail(kHostErrorAccessDenied);
  }
  std::lock_guard<std::mutex> hold(s_lock);
  f->remove_at_close = remove;
  return true;
}

bool files_os_rename(uint64_t handle, const std::string& to, bool replace,
                     const FilesOsReach& reach) {
  const std::shared_ptr<File> f = file_of(handle);
  if (!f) return fail(kErrorInvalidHandle);
  // As Windows does, a folder that holds a file or folder open (a handle of this process) is not
  // renamed.
  if (f->directory) {
    const std::string within = fd_path(f->fd) + "/";
    std::lock_guard<std::mutex> hold(s_lock);
    for (const auto& [value, g] : s_files) {
      if (g->dev == f->dev && g->ino == f->ino) continue;
      const std::string at = fd_path(g->fd);
      if (within.size() > 1 && at.compare(0, within.size(), within) == 0)
        return fail(kHostErrorAccessDenied);
    }
  }
  // Without the right to delete, Windows renames by opening the file for deletion itself: that
  // open needs every open handle of the file to share deletion.
  if (!(f->uses & kUseDelete)) {
    std::lock_guard<std::mutex> hold(s_lock);
    for (const auto& [value, g] : s_files)
      if (g->dev == f->dev && g->ino == f->ino && g->uses != 0 && !(g->share & kHostShareDelete))
        return fail(kHostErrorSharingViolation);
  }
  // The file where it is now, and the folder that will hold it: both held while the target is
  // judged and the file moved, so that no name can be swapped between the two.
  Walked from;
  if (!locate(*f, &from)) return fail(kHostErrorAccessDenied);
  Walked target;
  if (!walk(to, &target)) return false;
  if (target.leaf == ".") return fail(kHostErrorAccessDenied);
  std::string leaf = target.leaf;
  const auto judged = [&] { return !reach || reach(final_of(target.dir.get()) + "\\" + leaf); };
  if (!judged()) return fail(kHostErrorOutside);
  bool exchange = false;
  if (target.exists) {
    if (target.st.st_dev == f->dev && target.st.st_ino == f->ino) {
      // The file itself: a name that differs from its own only in case gives it that case, as on
      // Windows; any other name of it is left as it is.
      const std::deque<std::string> names = names_of(to);
      const std::string asked = names.empty() ? std::string() : names.back();
      if (asked == leaf || !same_nocase(asked, leaf.c_str()) || from.leaf != leaf ||
          !same_folder(from.dir.get(), target.dir.get()))
        return true;
      leaf = asked;
      if (!judged()) return fail(kHostErrorOutside);
    } else {
      if (!replace) return fail(kHostErrorAlreadyExists);
      if (S_ISDIR(target.st.st_mode)) return fail(kHostErrorAccessDenied);
      // As on Windows, neither a read-only file nor one that a handle holds open is replaced.
      if (!(target.st.st_mode & S_IWUSR)) return fail(kHostErrorAccessDenied);
      {
        std::lock_guard<std::mutex> hold(s_lock);
        if (held_open_locked(target.st.st_dev, target.st.st_ino)) return fail(kHostErrorAccessDenied);
      }
      exchange = true;
    }
  }
  files_os_step(FilesOsStep::kRename, handle, to);
  // A file replaced changes places with the file moved, so that the rename can be undone whole;
  // it is removed once the file's new folder is judged.
  int r;
  if (exchange) {
    r = ::renameat2(from.dir.get(), from.leaf.c_str(), target.dir.get(), leaf.c_str(), RENAME_EXCHANGE);
    if (r != 0 && (errno == EINVAL || errno == ENOENT)) {  // no exchange here, or the file is gone
      exchange = false;
      r = ::renameat(from.dir.get(), from.leaf.c_str(), target.dir.get(), leaf.c_str());
    }
  } else {
    r = ::renameat2(from.dir.get(), from.leaf.c_str(), target.dir.get(), leaf.c_str(),
                    replace ? 0 : RENAME_NOREPLACE);
    if (r != 0 && errno == EINVAL && !replace)  // a file system without the flag
      r = ::renameat(from.dir.get(), from.leaf.c_str(), target.dir.get(), leaf.c_str());
  }
  if (r != 0) return errno == EEXIST ? fail(kHostErrorAlreadyExists) : fail_errno();
  // Where the file went, judged again: the folder that holds it may have moved meanwhile. Found
  // outside, the file goes back (with the file it replaced); where its name has been taken
  // meanwhile, it stays in its own folder under a free name.
  if (!judged()) {
    const std::string was = final_of(from.dir.get());
    const std::string went = final_of(target.dir.get()) + "\\" + leaf;
    files_os_step(FilesOsStep::kRename, handle, was + "\\" + from.leaf);
    bool back = ::renameat2(target.dir.get(), leaf.c_str(), from.dir.get(), from.leaf.c_str(),
                            exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0;
    if (!back && exchange)  // the file it replaced is gone: the file alone goes back
      back = ::renameat2(target.dir.get(), leaf.c_str(), from.dir.get(), from.leaf.c_str(),
                         RENAME_NOREPLACE) == 0;
    if (!back) {
      std::string kept;
      for (int k = 0; k < kFilesOsFreeNames && kept.empty(); ++k) {
        const std::string name = files_os_free_name(k, from.leaf);
        if ((!reach || reach(was + "\\" + name)) &&
            ::renameat2(target.dir.get(), leaf.c_str(), from.dir.get(), name.c_str(),
                        RENAME_NOREPLACE) == 0)
          kept = name;
      }
      files_os_rename_kept(went, was + "\\" + from.leaf, kept.empty() ? kept : was + "\\" + kept);
    }
    return fail(kHostErrorOutside);
  }
  struct stat st;
  if (exchange && ::fstatat(from.dir.get(), from.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      st.st_dev == target.st.st_dev && st.st_ino == target.st.st_ino) {
    files_os_step(FilesOsStep::kRemove, 0, from.leaf);
    ::unlinkat(from.dir.get(), from.leaf.c_str(), 0);
  }
  return true;
}

// Every rename here is one host step: none is ever left half done.
void files_os_renames_finish(const std::string&, const FilesOsReach&) {}

// A deletion here is the seam's own unlink, whose answer is the host's: no close waits to look.
int files_os_deletion_looks_waiting() { return 0; }

void files_os_flush(uint64_t handle) {
  const std::shared_ptr<File> f = file_of(handle);
  if (f && (f->uses & kUseWrite)) ::fsync(f->fd);
}

bool files_os_disk_space(const std::string& dir, uint64_t* total, uint64_t* available) {
  struct statvfs v;
  if (::statvfs(resolve(dir).c_str(), &v) != 0) return fail(kHostErrorPathNotFound);
  *total = static_cast<uint64_t>(v.f_blocks) * v.f_frsize;
  *available = static_cast<uint64_t>(v.f_bavail) * v.f_frsize;
  return true;
}

bool files_os_list(uint64_t folder, const std::string& mask, std::vector<FilesOsEntry>* entries) {
  entries->clear();
  const std::shared_ptr<File> f = file_of(folder);
  if (!f) return fail(kErrorInvalidHandle);
  if (!f->directory) return fail(kHostErrorInvalidParameter);
  if (!(f->uses & kUseRead)) return fail(kHostErrorAccessDenied);  // as Windows asks
  files_os_step(FilesOsStep::kList, folder, std::string());
  // The folder the handle holds, opened again from its own descriptor: no name is looked up.
  const int fd = ::openat(f->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (d == nullptr) {
    const int e = errno;
    if (fd >= 0) ::close(fd);
    return fail(error_of(e));
  }
  while (const dirent* e = ::readdir(d)) {
    if (!files_mask_matches(mask, e->d_name)) continue;
    // The entry itself: a link is described as a link, never by what it leads to.
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    FilesOsEntry found;
    found.name = to_ansi(e->d_name);
    found.facts = facts_of(st);
    files_os_step(FilesOsStep::kDescribe, 0, found.name);
    entries->push_back(std::move(found));
  }
  ::closedir(d);
  // In name order, case ignored, as the console's and the Windows file systems list them.
  std::sort(entries->begin(), entries->end(), [](const FilesOsEntry& a, const FilesOsEntry& b) {
    const size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i)
      if (lower(a.name[i]) != lower(b.name[i])) return lower(a.name[i]) < lower(b.name[i]);
    return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
  });
  return true;
}

std::string files_os_path_key(const std::string& path) { return path; }
