// The host's own files: what is the same on every host (see host_file.h).
#include "runtime/core/host_file.h"

#include <new>
#include <string>

namespace {

// The line that tells of a write that did not happen.
void host_file_tell(const char* tag, const char* path, const char* step, const std::string& error) {
  std::fprintf(stderr, "  %s %s was not written: %s (%s); the file is as it was\n", tag, path, step,
               error.c_str());
  std::fflush(stderr);
}

}  // namespace

HostFileRead host_file_read(const char* path, std::string* content) {
  FILE* f = host_file_open(path, "rb");
  if (f == nullptr) return host_file_last_missing() ? HostFileRead::kMissing : HostFileRead::kNotOpened;
  bool ok = true;
  try {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content->append(buffer, n);
    ok = std::ferror(f) == 0;
  } catch (const std::bad_alloc&) {
    ok = false;  // too large to hold
  }
  std::fclose(f);
  return ok ? HostFileRead::kRead : HostFileRead::kFailed;
}

bool host_file_write_whole(const char* path, const void* data, size_t size, const char* tag) {
  // The copy's name is this writer's own: a name that something has already (a writer of another
  // program with the same numbers, what a writer that was ended left) is passed by for the next.
  constexpr int kNames = 16;
  std::string temp;
  FILE* f = nullptr;
  try {
    const std::string own = std::string(path) + ".new-" + host_file_writer_id();
    for (int n = 0; n < kNames && f == nullptr; ++n) {
      temp = n == 0 ? own : own + "-" + std::to_string(n);
      f = host_file_open_new(temp.c_str());
      if (f == nullptr && !host_file_last_exists()) break;
    }
  } catch (const std::bad_alloc&) {
    host_file_tell(tag, path, "no memory for its new copy's name", "out of memory");
    return false;
  }
  if (f == nullptr) {
    // Whatever has that name is not this write's to remove.
    host_file_tell(tag, path, ("its new copy " + temp + " could not be made").c_str(),
                   host_file_error_text());
    return false;
  }
  bool written = std::fwrite(data, 1, size, f) == size;
  written = std::fflush(f) == 0 && written;
  if (!written) {
    // Written in part (a full volume, a limit of the file's size): the copy goes.
    const std::string error = host_file_error_text();
    host_file_discard(f, temp.c_str());
    host_file_tell(tag, path, ("its new copy " + temp + " could not be written whole").c_str(),
                   error);
    return false;
  }
  if (std::fclose(f) != 0) {
    const std::string error = host_file_error_text();
    host_file_remove(temp.c_str());
    host_file_tell(tag, path, ("its new copy " + temp + " could not be written whole").c_str(),
                   error);
    return false;
  }
  if (!host_file_replace(temp.c_str(), path)) {
    const std::string error = host_file_error_text();
    host_file_remove(temp.c_str());
    host_file_tell(tag, path, ("its new copy " + temp + " could not take its place").c_str(), error);
    return false;
  }
  return true;
}
