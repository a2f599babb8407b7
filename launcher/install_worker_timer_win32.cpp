// Install throughput: builds a disc image of a few hundred MB, installs it with the worker (no
// dialog) and copies the same image with CopyFileW on the same disk, and prints both rates.
//
//   install_timer [folder] [MiB]     (defaults: the temporary folder, 320)
//
// Run by hand (under Wine: wine install_timer.exe). Both runs read an image the system has just
// written, so both are served largely from the file cache; the figures compare the worker's copy
// path with the system's own, not disk speeds.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "launcher/disc_image_test_writer.h"
#include "launcher/install_worker.h"
#include "runtime/core/xbe_test_writer.h"

namespace fs = std::filesystem;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::vector<uint8_t> us_xbe() { return test_xbe_of_size(0x515801A1, 1, 64 * 1024); }

}  // namespace

int main(int argc, char** argv) {
  fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 320;
  fs::path work = base / "install_timer";
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path image = work / "game.iso";

  // The game's shape, roughly: a few large files, many middling ones, folders.
  std::vector<TestDiscNode> media, sounds;
  uint64_t left = mib << 20;
  for (int i = 0; left > 0; ++i) {
    uint64_t size = std::min<uint64_t>(left, i % 8 == 0 ? (24u << 20) + 123 : (3u << 20) + 4567);
    (i % 3 == 0 ? sounds : media).push_back(TestDiscNode::file("f" + std::to_string(i), size, i));
    left -= size;
  }
  TestDiscNode tree = TestDiscNode::folder("", {
      TestDiscNode::data("default.xbe", us_xbe()),
      TestDiscNode::folder("media", media),
      TestDiscNode::folder("sounds", sounds),
  });
  std::printf("building a %llu MiB image...\n", static_cast<unsigned long long>(mib));
  if (!TestDiscWriter().write(image.string(), tree)) {
    std::printf("could not write %s\n", image.string().c_str());
    return 1;
  }
  const double image_mb = static_cast<double>(fs::file_size(image)) / 1e6;

  double best_install = 1e9, best_copy = 1e9, best_loop = 1e9;
  uint64_t payload = 0;
  for (int round = 0; round < 3; ++round) {
    fs::path game = work / "game_files";
    fs::remove_all(game);
    fs::create_directories(game);
    auto job = std::make_unique<InstallJob>();
    path_copy_cut(job->source, image.wstring().c_str());
    path_copy_cut(job->game_dir, game.wstring().c_str());
    job->installed_release = kReleaseNone;
    auto t0 = std::chrono::steady_clock::now();
    install_worker(job.get());
    double t = seconds_since(t0);
    if (job->status != kInstallInstalled) {
      std::printf("install failed: status %d\n", job->status);
      return 1;
    }
    payload = job->copied;
    best_install = std::min(best_install, t);

    fs::path copy = work / "copy.iso";
    DeleteFileW(copy.c_str());
    t0 = std::chrono::steady_clock::now();
    if (!CopyFileW(image.c_str(), copy.c_str(), FALSE)) {
      std::printf("CopyFileW failed: %lu\n", GetLastError());
      return 1;
    }
    best_copy = std::min(best_copy, seconds_since(t0));
    DeleteFileW(copy.c_str());

    // The same bytes through a loop of 4 MiB ReadFile / WriteFile calls, the worker's I/O pattern
    // without its per-file work.
    static std::vector<uint8_t> buffer(kInstallChunkBytes);
    t0 = std::chrono::steady_clock::now();
    HANDLE in = CreateFileW(image.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    HANDLE out = CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD got = 0, put = 0;
    while (ReadFile(in, buffer.data(), kInstallChunkBytes, &got, nullptr) && got > 0) {
      WriteFile(out, buffer.data(), got, &put, nullptr);
    }
    CloseHandle(in);
    CloseHandle(out);
    best_loop = std::min(best_loop, seconds_since(t0));
    DeleteFileW(copy.c_str());
  }
  const double payload_mb = static_cast<double>(payload) / 1e6;
  std::printf("install (worker, incl. listing and SHA-1 of default.xbe): %.0f MB in %.3f s = %.0f MB/s\n",
              payload_mb, best_install, payload_mb / best_install);
  std::printf("plain copy (CopyFileW of the image):                      %.0f MB in %.3f s = %.0f MB/s\n",
              image_mb, best_copy, image_mb / best_copy);
  std::printf("plain copy (4 MiB ReadFile/WriteFile loop of the image):  %.0f MB in %.3f s = %.0f MB/s\n",
              image_mb, best_loop, image_mb / best_loop);
  fs::remove_all(work);
  return 0;
}
