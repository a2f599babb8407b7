// The host's own files on POSIX hosts (see host_file.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/host_file.h"

FILE* host_file_open(const char* path, const char* mode) {
  if (mode[0] != 'w') return std::fopen(path, mode);
  // A device or a pipe of that name (a log sent to /dev/null, say) is written as it is, never
  // removed: removing it would take the node from every other program.
  struct stat st;
  if (::lstat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) &&
      !S_ISDIR(st.st_mode)) {
    const int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr) ::close(fd);
    return f;
  }
  // Made anew where nothing is: an old file or a link of that name goes first (on POSIX "w" and
  // "wb" are one mode).
  if (!host_file_remove(path)) return nullptr;
  return host_file_open_new(path);
}

FILE* host_file_open_new(const char* path) {
  // O_EXCL makes the file only where none is (it never opens through a link).
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) {
    const int error = errno;
    ::close(fd);
    ::unlink(path);
    errno = error;
  }
  return f;
}

void host_file_discard(FILE* f, const char* path) {
  std::fclose(f);
  ::unlink(path);
}

std::string host_file_writer_id() {
  return std::to_string(::getpid()) + "-" + std::to_string(::syscall(SYS_gettid));
}

bool host_file_replace(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool host_file_remove(const char* path) { return ::unlink(path) == 0 || errno == ENOENT; }

bool host_file_last_missing() { return errno == ENOENT || errno == ENOTDIR; }

bool host_file_last_busy() { return false; }

bool host_file_last_exists() { return errno == EEXIST; }

std::string host_file_error_text() { return std::strerror(errno); }

HostFolderSpot host_folder_spot(const char* path) {
  std::string p = path;
  for (char& ch : p) {
    if (ch == '\\') ch = '/';
  }
  std::string at = p.empty() || p[0] != '/' ? "./" : "/";
  for (size_t start = 0; start < p.size();) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    const std::string name = p.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    at += name;
    struct stat st;
    if (::stat(at.c_str(), &st) != 0) {
      // A link on the way leads below a file.
      if (errno == ENOTDIR) return HostFolderSpot::kBelowFile;
      // A link there that leads nowhere, or round to itself: the name is taken all the same.
      if (errno == ELOOP || (errno == ENOENT && ::lstat(at.c_str(), &st) == 0)) {
        return HostFolderSpot::kLinkNowhere;
      }
      return HostFolderSpot::kMakeable;  // missing from here on, or not to be looked at
    }
    if (!S_ISDIR(st.st_mode)) {
      // The last name, or only separators after it.
      return p.find_first_not_of('/', start) == std::string::npos ? HostFolderSpot::kFileThere
                                                                   : HostFolderSpot::kBelowFile;
    }
    at += '/';
  }
  return HostFolderSpot::kMakeable;
}
