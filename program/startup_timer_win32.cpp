// Start-up time of the game program: from the process's creation until "Starting game..." appears
// on its standard output, with a 3 MB test-built default.xbe (2 MB of code, 1 MB of data), against
// the time a trivial program takes from creation to its end under the same system. Prints the
// median of each over several runs and their ratio. Run by hand:
//   build/windows/wine-run.sh build/windows/program/startup_timer.exe [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/xbe_test_writer.h"

namespace {

std::string folder_of_this_program() {
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.rfind('\\'));
}

// The counter's zero has no meaning of its own, so only the difference of two calls is a time.
double now_ms() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// The two sections touch: .text covers 0x100000 up to 0x300000, where .data begins. The entry
// point 0x26D329 therefore lies in the code, and kernel_thunk is the first byte of .data, which is
// why the thunk list is copied over the start of the data fill. Moving a section means moving
// these addresses too.
std::vector<uint8_t> image_3mb() {
  TestXbe x;
  x.entry_point = 0x26D329;
  x.kernel_thunk = 0x300000;
  std::vector<uint8_t> code(0x200000, 0xCC);
  std::vector<uint8_t> data(0x100000, 0x11);
  const uint32_t thunks[] = {0x80000031u, 0x800000FFu, 0};
  std::memcpy(data.data(), thunks, sizeof thunks);
  x.sections = {TestXbeSection{".text", kXbeSectionExecutable, 0x100000, 0x200000, code},
                TestXbeSection{".data", 0, 0x300000, 0x100000, data}};
  return test_xbe_write(x);
}

// Milliseconds from creation to the marker on standard output (to the end when marker is null);
// negative on failure.
double time_one(const std::string& program, const std::string& folder, const char* marker) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return -1;
  // CreatePipe made both ends inheritable; the child needs only the write end, so the read end is
  // taken out of inheritance.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  HANDLE null_err = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write_end;
  si.hStdError = null_err;
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + program + "\"";
  const double start = now_ms();
  const BOOL started = CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, folder.c_str(), &si, &pi);
  // The child holds its own copy of the write end by now. Were this one left open, the pipe would
  // never report its end and the read loop below would hang after the child exits.
  CloseHandle(write_end);
  CloseHandle(null_err);
  if (!started) {
    CloseHandle(read_end);
    return -1;
  }
  double at = -1;
  std::string seen;
  char buf[4096];
  DWORD got = 0;
  // Reading goes on after the marker so that the child can't stall on a full pipe. Text gathers in
  // seen because a read may end in the middle of the marker, and at < 0 keeps the first sighting.
  // A marker that never comes leaves at as -1.
  while (ReadFile(read_end, buf, sizeof buf, &got, nullptr) && got > 0) {
    seen.append(buf, got);
    if (marker != nullptr && at < 0 && seen.find(marker) != std::string::npos) at = now_ms() - start;
  }
  // Returning only after the child has ended keeps successive runs from overlapping.
  WaitForSingleObject(pi.hProcess, INFINITE);
  if (marker == nullptr) at = now_ms() - start;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(read_end);
  return at;
}

// Sorts a copy, so the caller's list keeps its order. Seven values give the one at index 3, the
// true middle; four give index 2, the upper of the two middle ones.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // atoi turns text that is no number into 0, which max raises to 1. With at least one run the
  // lists below are never empty when min_element and max_element are dereferenced.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string build = folder_of_this_program();
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "torvale_startup_timer";
  const std::string games = folder + "\\game_files";
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA(games.c_str(), nullptr);
  const std::string game = folder + "\\torvale_qev_recomp.exe";
  const std::string trivial = build + "\\program_trivial.exe";
  if (!CopyFileA((build + "\\..\\torvale_qev_recomp.exe").c_str(), game.c_str(), FALSE)) {
    std::fprintf(stderr, "cannot copy the game program\n");
    return 1;
  }
  const std::vector<uint8_t> image = image_3mb();
  FILE* f = std::fopen((games + "\\default.xbe").c_str(), "wb");
  if (f == nullptr) return 1;
  std::fwrite(image.data(), 1, image.size(), f);
  std::fclose(f);

  time_one(game, folder, "Starting game...");  // warm the file cache and the prefix
  time_one(trivial, folder, nullptr);
  std::vector<double> game_ms, trivial_ms;
  // Taking the two programs in turn spreads a slow drift in machine load over both medians.
  for (int i = 0; i < runs; ++i) {
    game_ms.push_back(time_one(game, folder, "Starting game..."));
    trivial_ms.push_back(time_one(trivial, folder, nullptr));
  }
  const double g = median(game_ms), t = median(trivial_ms);
  std::printf("default.xbe: %zu bytes, %d runs\n", image.size(), runs);
  std::printf("game program to \"Starting game...\": median %.1f ms (min %.1f, max %.1f)\n", g,
              *std::min_element(game_ms.begin(), game_ms.end()),
              *std::max_element(game_ms.begin(), game_ms.end()));
  std::printf("trivial program to its end:           median %.1f ms (min %.1f, max %.1f)\n", t,
              *std::min_element(trivial_ms.begin(), trivial_ms.end()),
              *std::max_element(trivial_ms.begin(), trivial_ms.end()));
  std::printf("ratio: %.2f\n", t > 0 ? g / t : 0.0);
  return 0;
}
