#include "runtime/video/video_bmp.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "runtime/core/host_file.h"

namespace {

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  put16(out, at, v);
  put16(out, at + 2, v >> 16);
}

// Windows refuses to replace a file while anyone has it open: a reader of the dump holds it for
// the moment of its read, so the replace is tried again a few times before it gives up.
constexpr int kReplaceTries = 10;
constexpr std::chrono::milliseconds kReplacePause{1};

// Puts the finished temporary file in the place of the target in one step (both named in the
// long form on Windows, whatever their length), so that whoever opens the target meets the old
// file or the new one, each whole. False (the old file kept) when that fails.
bool replace_file(const std::string& from, const char* to) {
  for (int attempt = 1;; ++attempt) {
    if (host_file_replace(from.c_str(), to)) return true;
    if (!host_file_last_busy() || attempt == kReplaceTries) return false;
    std::this_thread::sleep_for(kReplacePause);
  }
}

}  // namespace

std::vector<uint8_t> bmp24_encode(const uint32_t* pixels, uint32_t width, uint32_t height) {
  const uint32_t row_bytes = (3 * width + 3) & ~3u;
  const uint32_t image_bytes = row_bytes * height;
  std::vector<uint8_t> out(54 + size_t{image_bytes}, 0);
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, image_bytes + 54);
  put32(out, 10, 54);
  put32(out, 14, 40);
  put32(out, 18, width);
  put32(out, 22, height);
  put16(out, 26, 1);
  put16(out, 28, 24);
  put32(out, 34, image_bytes);
  size_t at = 54;
  for (uint32_t r = height; r-- > 0;) {
    const uint32_t* row = pixels + size_t{r} * width;
    for (uint32_t x = 0; x < width; ++x) {
      out[at + 3 * x] = static_cast<uint8_t>(row[x]);
      out[at + 3 * x + 1] = static_cast<uint8_t>(row[x] >> 8);
      out[at + 3 * x + 2] = static_cast<uint8_t>(row[x] >> 16);
    }
    at += row_bytes;
  }
  return out;
}

bool bmp24_write(const char* path, const uint32_t* pixels, uint32_t width, uint32_t height) {
  const std::string temp = std::string(path) + ".tmp";
  // Made anew (never written through a link of its name) and, should the write fail, removed
  // itself (never what a link put there meanwhile leads to).
  std::FILE* f = host_file_open(temp.c_str(), "wb");
  if (f == nullptr) return false;
  const std::vector<uint8_t> bytes = bmp24_encode(pixels, width, height);
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  ok = ok && replace_file(temp, path);
  if (!ok) host_file_remove(temp.c_str());
  return ok;
}

bool bmp24_write_telling(const char* path, const uint32_t* pixels, uint32_t width, uint32_t height,
                         const char* tag, const char* kept, bool* failure_told) {
  if (bmp24_write(path, pixels, width, height)) return true;
  if (!*failure_told) {
    std::fprintf(stderr, "  [%s] could not write %s (%s; later failures are not reported)\n", tag,
                 path, kept);
    *failure_told = true;
  }
  return false;
}
