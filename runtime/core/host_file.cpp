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
  std::string temp;
  try {
    temp = std::string(path) + ".new";
  } catch (const std::bad_alloc&) {
    host_file_tell(tag, path, "no memory for its new copy's name", "out of memory");
    return false;
  }
  FILE* f = host_file_open(temp.c_str(), "wb");
  if (f == nullptr) {
    // Whatever has that name is not this write's to remove.
    host_file_tell(tag, path, ("its new copy " + temp + " could not be made").c_str(),
                   host_file_error_text());
    return false;
  }
  bool written = std::fwrite(data, 1, size, f) == size;
  written = std::fflush(f) == 0 && written;
  std::string error = written ? std::string() : host_file_error_text();
  if (std::fclose(f) != 0 && written) {
    written = false;
    error = host_file_error_text();
  }
  if (!written) {
    host_file_remove(temp.c_str());
    host_file_tell(tag, path, ("its new copy " + temp + " could not be written whole").c_str(),
                   error);
    return false;
  }
  if (!host_file_replace(temp.c_str(), path)) {
    error = host_file_error_text();
    host_file_remove(temp.c_str());
    host_file_tell(tag, path, ("its new copy " + temp + " could not take its place").c_str(), error);
    return false;
  }
  return true;
}
