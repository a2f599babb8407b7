// The file system's host seam on POSIX hosts, used by the portable tests: '\' reads as '/'. The
// guest file exports themselves need the Windows file API: here each answers that it is not
// implemented (an export without a bridge would answer 0, a success, and a title asking for a
// file's attributes would go on with whatever its record held).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "runtime/core/guest_context.h"
#include "runtime/kernel/files/files_os.h"
#include "runtime/kernel/files/info.h"
#include "runtime/kernel/files/io.h"
#include "runtime/kernel/files/open.h"
#include "runtime/kernel/ntstatus.h"

namespace {

std::string native(const std::string& path) {
  std::string s = path;
  for (char& ch : s)
    if (ch == '\\') ch = '/';
  return s;
}

}  // namespace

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
  std::filesystem::create_directories(native(path), ec);
}

void files_os_create_dir(const std::string& path) { ::mkdir(native(path).c_str(), 0755); }

bool files_os_is_directory(const std::string& path) {
  struct stat st;
  return ::stat(native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool files_os_exists(const std::string& path) {
  struct stat st;
  return ::stat(native(path).c_str(), &st) == 0;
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
  const int fd = ::open(native(path).c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return false;
  const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
  ::close(fd);
  return n == static_cast<ssize_t>(size);
}

bool files_os_image_set_length(const std::string& path, uint64_t length) {
  const int fd = ::open(native(path).c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return false;
  const int r = ::ftruncate(fd, static_cast<off_t>(length));  // sparse on every usual file system
  ::close(fd);
  return r == 0;
}

intptr_t files_os_open_read(const std::string& path) {
  const int fd = ::open(native(path).c_str(), O_RDONLY);
  return fd < 0 ? -1 : fd;
}

size_t files_os_pread(intptr_t file, uint64_t offset, void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(static_cast<int>(file), static_cast<uint8_t*>(buffer) + done,
                              size - done, static_cast<off_t>(offset + done));
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool files_os_size(intptr_t file, uint64_t* size) {
  struct stat st;
  if (::fstat(static_cast<int>(file), &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

void files_os_close_read(intptr_t file) { ::close(static_cast<int>(file)); }

// Host handles of the file exports exist only on Windows.
void file_truncate_keep_position(uint64_t) {}
void files_register_handle_hooks() {}

namespace {

void bridge_file_unavailable() { guest_ctx().g_eax = STATUS_NOT_IMPLEMENTED; }

}  // namespace

// The opens, the reads and writes, and the queries and controls of open files.
std::span<const KernelBridgeEntry> kernel_bridges_open() {
  static const KernelBridgeEntry table[] = {
      {66, bridge_file_unavailable},  {190, bridge_file_unavailable},
      {195, bridge_file_unavailable}, {202, bridge_file_unavailable},
      {210, bridge_file_unavailable},
  };
  return table;
}
std::span<const KernelBridgeEntry> kernel_bridges_io() {
  static const KernelBridgeEntry table[] = {
      {198, bridge_file_unavailable},
      {219, bridge_file_unavailable},
      {236, bridge_file_unavailable},
  };
  return table;
}
std::span<const KernelBridgeEntry> kernel_bridges_info() {
  static const KernelBridgeEntry table[] = {
      {196, bridge_file_unavailable}, {200, bridge_file_unavailable},
      {207, bridge_file_unavailable}, {211, bridge_file_unavailable},
      {218, bridge_file_unavailable}, {226, bridge_file_unavailable},
  };
  return table;
}
