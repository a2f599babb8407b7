// Frames a second of the game program over the title image of the title's run (the image the
// program's tests install; nothing is drawn but the title's clears), against the display's 60.
// The real torvale_qev_recomp.exe runs in a folder of its own with that image as default.xbe, on
// the display this timer runs on (under Wine: xvfb-run), with the settings' defaults (mouse and
// keyboard on). Its own statistics lines give the figures: the back end's "[gpu] N fps" line of
// every 5-second window (presents a second) and its "[tm]" line (where the time of a frame went),
// the vertical blank's line of every 600 blanks. After the run the timer closes the game window as
// a user would and times the program's end: a program that does not answer the close is ended
// after 20 s and said so.
//
//   xvfb-run -a build/windows/wine-run.sh build/windows/bench/frame_rate_timer.exe [seconds] [runs]
//
// (default 30 s and 3 runs). The first window of a run holds the device's start and is reported
// apart. Set RECOMP_MKB=0 in the timer's environment to run without the capture, RECOMP_GPU_NOPACE
// to run without the back end's own pacing of its presents.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "program/testing/title_image.h"
#include "runtime/core/exe_dir.h"

namespace {

constexpr DWORD kCloseLimitMs = 20000;
constexpr double kDisplayRate = 60.0;

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Search {
  DWORD process;
  HWND game;
};
BOOL CALLBACK find_game_window(HWND hwnd, LPARAM arg) {
  auto* s = reinterpret_cast<Search*>(arg);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (process == s->process && std::strcmp(name, "TorvaleQevGpu") == 0) s->game = hwnd;
  return TRUE;
}
HWND game_window(DWORD process) {
  Search s{process, nullptr};
  EnumWindows(find_game_window, reinterpret_cast<LPARAM>(&s));
  return s.game;
}

// The environment of this timer less every RECOMP_ and XBOX_ variable but RECOMP_MKB and
// RECOMP_GPU_NOPACE.
std::vector<char> child_environment() {
  std::vector<char> block;
  char* own = GetEnvironmentStringsA();
  for (const char* p = own; *p != '\0'; p += std::strlen(p) + 1) {
    const bool kept = std::strncmp(p, "RECOMP_MKB=", 11) == 0 ||
                      std::strncmp(p, "RECOMP_GPU_NOPACE=", 18) == 0;
    if (!kept && (std::strncmp(p, "RECOMP_", 7) == 0 || std::strncmp(p, "XBOX_", 5) == 0)) continue;
    block.insert(block.end(), p, p + std::strlen(p) + 1);
  }
  FreeEnvironmentStringsA(own);
  block.push_back('\0');
  return block;
}

// The figure of each "[gpu] N fps, per frame: ..." line of `text`.
std::vector<double> frame_rates(const std::string& text) {
  static constexpr char kTag[] = "[gpu] ";
  static constexpr char kRate[] = " fps, per frame";
  std::vector<double> out;
  for (size_t at = text.find(kTag); at != std::string::npos; at = text.find(kTag, at + 1)) {
    const size_t end = text.find('\n', at);
    const size_t rate = text.find(kRate, at);
    if (rate != std::string::npos && rate < end)
      out.push_back(std::atof(text.c_str() + at + std::strlen(kTag)));
  }
  return out;
}

// The last line of `text` that holds `tag`, from the tag on; empty when none.
std::string last_line(const std::string& text, const char* tag) {
  const size_t at = text.rfind(tag);
  return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

struct RunResult {
  bool started = false;
  std::vector<double> fps;  // one a 5-second window, the first one included
  std::string last_timing;  // the last "[tm]" line
  std::string last_passes;  // the last "[tk]" line (device-thread passes a frame)
  std::string last_vblank;  // the last vertical-blank line
  double close_ms = -1;     // the end after the close; negative: not answered
};

RunResult run_once(const std::string& program, const std::string& folder, int seconds, int index) {
  RunResult r;
  const std::string err_path = folder + "\\stderr_" + std::to_string(index) + ".txt";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE err = CreateFileA(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE out = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + program + "\"";
  std::vector<char> env = child_environment();
  r.started = CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW, env.data(), folder.c_str(), &si, &pi) != 0;
  CloseHandle(err);
  CloseHandle(out);
  if (!r.started) return r;
  // The run's time counts from the game window's coming.
  HWND game = nullptr;
  for (int i = 0; i < 600 && game == nullptr; ++i) {
    if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) break;
    game = game_window(pi.dwProcessId);
  }
  if (game != nullptr) {
    WaitForSingleObject(pi.hProcess, static_cast<DWORD>(seconds) * 1000);
    const double asked = now_ms();
    PostMessageA(game, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, kCloseLimitMs) == WAIT_OBJECT_0) r.close_ms = now_ms() - asked;
  }
  TerminateProcess(pi.hProcess, 99);
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const std::string text = read_text(err_path);
  r.fps = frame_rates(text);
  r.last_timing = last_line(text, "[tm]");
  r.last_passes = last_line(text, "[tk]");
  r.last_vblank = last_line(text, "[NV2A] vblank ");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(6, std::atoi(argv[1])) : 30;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "torvale_frame_rate_timer";
  const std::string games = folder + "\\game_files";
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA(games.c_str(), nullptr);
  const std::string program = folder + "\\torvale_qev_recomp.exe";
  exe_dir_init();
  if (!CopyFileA((std::string(exe_dir) + "\\..\\torvale_qev_recomp.exe").c_str(),
                 program.c_str(), FALSE)) {
    std::fprintf(stderr, "cannot copy the game program\n");
    return 1;
  }
  const std::vector<uint8_t> image = title_image_of_the_run().xbe;
  FILE* f = std::fopen((games + "\\default.xbe").c_str(), "wb");
  if (f == nullptr) return 1;
  std::fwrite(image.data(), 1, image.size(), f);
  std::fclose(f);

  std::vector<double> all;
  for (int i = 0; i < runs; ++i) {
    const RunResult r = run_once(program, folder, seconds, i);
    if (!r.started) {
      std::fprintf(stderr, "the game program could not be started\n");
      return 1;
    }
    std::printf("run %d: presents a second by 5-second window:", i + 1);
    for (double v : r.fps) std::printf(" %.1f", v);
    std::printf("\n");
    double sum = 0, low = 1e9, high = 0;
    for (size_t k = 1; k < r.fps.size(); ++k) {
      sum += r.fps[k];
      low = std::min(low, r.fps[k]);
      high = std::max(high, r.fps[k]);
      all.push_back(r.fps[k]);
    }
    if (r.fps.size() > 1)
      std::printf("  after the first window: mean %.1f (%.1f-%.1f) against the display's %.0f\n",
                  sum / static_cast<double>(r.fps.size() - 1), low, high, kDisplayRate);
    if (!r.last_timing.empty()) std::printf("  %s\n", r.last_timing.c_str());
    if (!r.last_passes.empty()) std::printf("  %s\n", r.last_passes.c_str());
    if (!r.last_vblank.empty()) std::printf("  %s\n", r.last_vblank.c_str());
    if (r.close_ms >= 0)
      std::printf("  the close ended the program in %.0f ms\n", r.close_ms);
    else
      std::printf("  the close was not answered within %lu ms\n",
                  static_cast<unsigned long>(kCloseLimitMs));
  }
  if (!all.empty()) {
    double sum = 0;
    for (double v : all) sum += v;
    std::sort(all.begin(), all.end());
    std::printf("all runs after their first window: mean %.1f, median %.1f, lowest %.1f presents a "
                "second\n",
                sum / static_cast<double>(all.size()), all[all.size() / 2], all.front());
  }
  return 0;
}
