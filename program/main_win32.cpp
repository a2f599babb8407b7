// torvale_qev_recomp: the game program. Puts the process in order in a fixed sequence and then
// calls the title's translated entry point on this thread, which becomes the guest main thread.
//
// Built twice: torvale_qev_recomp and torvale_qev_recomp_eu. The European build is compiled with
// TORVALE_EUROPEAN_BUILD and does not hand European game files on to itself.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "program/boot.h"
#include "program/game_claim.h"
#include "program/install_aside.h"
#include "program/save_claim.h"
#include "program/startup.h"
#include "runtime/audio/apu_register.h"
#include "runtime/core/crash_report.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/exe_dir.h"
#include "runtime/core/frame_presented.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/host_file.h"
#include "runtime/core/memory_layout.h"
#include "runtime/core/message_box.h"
#include "runtime/core/process_end.h"
#include "runtime/core/sampler.h"
#include "runtime/core/settings.h"
#include "runtime/core/title_idle.h"
#include "runtime/core/watch.h"
#include "runtime/core/xbe_whole.h"
#include "runtime/gpu/d3d11/d3d11_backend.h"
#include "runtime/gpu/nv2a_device.h"
#include "runtime/input/input.h"
#include "runtime/kernel/files/missing.h"
#include "runtime/kernel/files/paths.h"
#include "runtime/kernel/kernel_call.h"
#include "runtime/kernel/kernel_log.h"
#include "runtime/video/video.h"
#include "title/symbols/platform.h"
#include "title/table/guest_function_table.h"

#ifndef TORVALE_EUROPEAN_BUILD
#define TORVALE_EUROPEAN_BUILD 0
#endif

namespace {

void error_box(const char* text, const char* caption) {
  message_box(nullptr, text, caption, MB_OK | MB_ICONERROR);
}

// A line about the save folder, on standard error and in the kernel log ("" tells nothing).
void save_line(const std::string& line) {
  if (line.empty()) return;
  std::fprintf(stderr, "  [SAVE] %s\n", line.c_str());
  std::fflush(stderr);
  kernel_log(kKernelLogWarn, "SAVE", "%s", line.c_str());
}

// Standard error is usable when its handle is valid and of a known type (console, file, pipe).
bool stderr_usable() {
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(h);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// A stream opened for appending seeks to the end and then writes, two steps that another
// thread's stream on the same file can come between (device threads print while the main thread
// does), so that one line overwrites the other. Standard streams appended to one file therefore
// share one descriptor without the append flag: one handle whose file position every write of
// either stream moves on, starting at the end of the file.
FILE* share_appended_file(const char* path, FILE* stream) {
  static std::string shared_path;
  static int shared_fd = -1;
  std::fflush(stream);
  if (shared_fd < 0 || shared_path != path) {
    HANDLE own = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    HANDLE copy = nullptr;
    if (own == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      return stream;  // its own appending still works
    }
    LARGE_INTEGER end = {};
    SetFilePointerEx(copy, end, nullptr, FILE_END);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_TEXT);
    if (fd < 0) {
      CloseHandle(copy);
      return stream;
    }
    shared_path = path;
    shared_fd = fd;
  }
  _dup2(shared_fd, _fileno(stream));
  return stream;
}

// The file is opened through the wide calls, its path in the long form (host_file.h), so that
// torvale.log is written in a folder of any length. freopen refuses a standard stream that the C
// runtime gave no descriptor, which is what a GUI process started without that standard handle
// has: then the stream first gets its own descriptor (on the null device) and is reopened from
// there.
FILE* reopen_standard_stream(const char* path, const char* mode, FILE* stream) {
  if (FILE* f = host_file_reopen(path, mode, stream)) return mode[0] == 'a' ? share_appended_file(path, f) : f;
  const int fd = stream == stderr ? 2 : stream == stdout ? 1 : -1;
  if (fd < 0 || _fileno(stream) >= 0) return nullptr;
  const int null_fd = _open("NUL", _O_WRONLY);
  if (null_fd < 0) return nullptr;
  const int duplicated = _dup2(null_fd, fd);
  _close(null_fd);
  if (duplicated != 0) return nullptr;
  stream->_file = fd;
  FILE* f = host_file_reopen(path, mode, stream);
  return f != nullptr && mode[0] == 'a' ? share_appended_file(path, f) : f;
}

void log_redirect_init() {
  const LogRedirectPlan plan = log_redirect_plan(stderr_usable(), g_settings.log != 0,
                                                 env_set(EnvSwitch::kXboxKernelLog), exe_dir);
  log_redirect_apply(plan, reopen_standard_stream);
}

// How the start of the European build ended.
enum class EuropeanStart { kStarted, kMissing, kTooLong, kFailed };

// Starts the European build beside this program with this process's command line, by a path the
// system starts a program by (host_program_start_path): a folder whose path is too long for that
// is told as such, not as a missing program.
EuropeanStart start_european_build() {
  const std::string program = host_program_path();
  if (program.empty()) return EuropeanStart::kFailed;
  std::string eu(program.size() + sizeof kEuropeanProgramName, '\0');
  if (!european_program_path(program.c_str(), eu.data(), eu.size())) return EuropeanStart::kFailed;
  eu.resize(std::strlen(eu.c_str()));
  const std::wstring eu_wide = host_wide(eu.c_str());
  const DWORD attributes = GetFileAttributesW(host_long_path(eu_wide).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return EuropeanStart::kMissing;
  }
  const std::wstring start = host_program_start_path(eu_wide);
  if (start.empty()) return EuropeanStart::kTooLong;
  // CreateProcessW may write into the command line buffer: hand it a copy.
  const wchar_t* own = GetCommandLineW();
  const size_t length = std::wcslen(own);
  auto* command = static_cast<wchar_t*>(std::calloc(length + 1, sizeof(wchar_t)));
  if (command == nullptr) return EuropeanStart::kFailed;
  std::memcpy(command, own, length * sizeof(wchar_t));
  STARTUPINFOW si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  std::memset(&pi, 0, sizeof pi);
  const BOOL started = CreateProcessW(start.c_str(), command, nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &si, &pi);
  std::free(command);
  if (!started) return EuropeanStart::kFailed;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return EuropeanStart::kStarted;
}

// A line of the start-up sequence on standard output. Standard error is fully buffered and other
// threads flush it whenever they print, so its pending lines go out first: the main thread's own
// notes then stand before the line that follows them in a shared log. Each line goes out in one
// write (formatted output is, see runtime/core/stdio_whole_lines_mingw.cpp), so a device thread's
// line written meanwhile falls before or after it, never inside.
void startup_text(const std::string& text) {
  std::fflush(stderr);
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void startup_line(const char* format, ...) {
  std::fflush(stderr);
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

// Hooks of the runtime that must be in place before the memory layout is built and before any
// guest code runs.
// The table's size, and the translated functions that have no guest address (count and names).
void report_guest_functions() {
  startup_line("Guest-function table: %zu functions\n", guest_function_count);
  if (guest_unplaced_count == 0) return;
  std::string line = "Unplaced functions (no guest address, called by name only): " +
                     std::to_string(guest_unplaced_count) + ":";
  for (size_t i = 0; i < guest_unplaced_count; ++i) {
    line += i == 0 ? " " : ", ";
    line += guest_unplaced_functions[i];
  }
  startup_text(line + "\n");
}

// Whether a window of this program is on screen.
BOOL CALLBACK visible_window_of_ours(HWND hwnd, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

bool window_on_screen() {
  bool found = false;
  EnumWindows(visible_window_of_ours, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The title's main routine waits for good once its application has run, as on the console,
// where the last picture stays until the player switches off. Here it waits while a window of
// this program is on screen (closing it ends the program); with none left, or none ever shown,
// there is nothing more to see, so the wait ends and the program ends as if the title returned.
void title_idle() {
  std::fprintf(stderr, "[TITLE] the application has run; waiting while a window is open\n");
  std::fflush(stderr);
  while (window_on_screen()) Sleep(200);
}

// The game folder, for the box of a stop of the title.
char g_game_dir[kStartupPathCapacity];

// The end of the program after the title stopped on a violated precondition (its line and the
// summary of the skipped calls are on standard error): the kernel log names the stop too, the
// player is told in a box what is wrong and what to do, the missing files are summed up, the kernel
// shuts down and the process ends with the stop's exit code (process_end, which says why it ends
// by TerminateProcess).
[[noreturn]] void title_stopped(const char* routine, uint32_t guest, const char* file) {
  kernel_log(kKernelLogError, "TITLE", "the title stopped: %s (guest 0x%08X, file %s)", routine,
             guest, file != nullptr ? file : "none");
  const std::string text = title_stop_box_text(file, g_game_dir);
  error_box(text.c_str(), kGameCaption);
  exit_notify("stop");
  kernel_shutdown();
  process_end(kTitleStopExitCode);
}

// The wide form of a UTF-8 path (the program's narrow paths, host_path.h); empty when it does not
// fit.
std::wstring wide_path(const std::string& utf8) {
  wchar_t wide[MAX_PATH];
  if (MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide, MAX_PATH) == 0) return std::wstring();
  return wide;
}

// What lies where the game folder's default.xbe should be, found as the launcher finds it.
XbePlace xbe_place_in(const std::string& folder) {
  return xbe_place_at(wide_path(folder + "\\default.xbe").c_str());
}

// What is where the game folder should be, when no file default.xbe was found there.
GameDirFinding game_dir_finding(const std::string& folder) {
  // Too long for the game's file layer, by the one definition of both programs.
  if (!game_path_fits(host_path_units(folder.c_str()), sizeof kGameXbeName - 1)) {
    return GameDirFinding::kTooLong;
  }
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GameDirFinding::kNoFolder;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return GameDirFinding::kNotAFolder;
  return game_dir_finding_of(xbe_place_in(folder));
}

// The end of the program when a start-up step finds that the title cannot run as it was laid out
// (`why`): its line on standard error, the box of a damaged default.xbe, exit code 1 (noted before
// it is told). The kernel is shut down when it was started.
int cannot_run(const char* path, const std::string& why, bool kernel_up, uint8_t* image) {
  failure_told(1);
  std::fputs(boot_cannot_run_line(path, why).c_str(), stderr);
  error_box(kBoxXbeDamaged, kGameCaption);
  if (kernel_up) kernel_shutdown();
  xbox_MemoryLayoutShutdown();
  std::free(image);
  return static_cast<int>(process_exit_code(1));
}

// The end of the program when default.xbe is not the game's US or European release: its line on
// standard error, the box, exit code 1. Nothing has been built yet.
int refuse_xbe(const char* path, const XbeJudgement& judged) {
  const std::string line = xbe_refusal_line(path, judged);
  std::fputs(line.c_str(), stderr);
  error_box(xbe_refusal_box(judged), kGameCaption);
  return 1;
}

// The devices fill their start-up, layout and trap hooks here, before the environment defaults
// (step 7) ask for the GPU back end. One line per device library, in the order they start.
void register_device_hooks() {
  gpu_register(startup_hooks());  // NV2A device thread start and stop, the fence mirror
  gpu_d3d11_register(startup_hooks());  // the Direct3D 11 back end, installed at start-up step 7
  apu_register(&startup_hooks().apu_init);  // the APU, its register traps, AC'97, WAV capture
  input_register();  // USB host controllers, their traps, the host pad sources
  video_register();  // framebuffer window and host movie player: title, surface, flip and movie hooks
}

}  // namespace

// The GUI entry point; none of its arguments is used.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // 1. Streams and banner.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IOFBF, 1 << 20);
  std::fputs("=== Torvale: The Ember Road - Static Recompilation ===\n", stdout);

  // 2-6. Program folder, settings, logging, crash handling, bindings file.
  exe_dir_init();
  settings_load();
  register_device_hooks();
  log_redirect_init();
  SetUnhandledExceptionFilter(crash_report_filter);
  mkb_ini_ensure();

  // 7. Environment defaults (with the GPU choice).
  env_defaults_apply(g_settings, startup_hooks().gpu_backend_install);

  // 8. Wine detection; the video output and the pad sources, whose switches the defaults have set.
  wine_placeholder_apply(host_under_wine());
  if (startup_hooks().video_init != nullptr) startup_hooks().video_init();
  if (startup_hooks().input_init != nullptr) startup_hooks().input_init();

  // 9. Symbols and the first vectored handler.
  startup_line("Loading XBE...\n");
  symbols_init();
  AddVectoredExceptionHandler(1, access_violation_handler);

  // 10. The game folder. Whether its default.xbe is a file is found as the launcher finds it
  // (xbe_place_at), so that both programs say the same of what lies there; and what the game files
  // there are, and those a stopped install of the launcher left beside them, is judged as the
  // launcher judges it (game_files_judged, program/install_aside.h): the game starts only where the
  // launcher's dialog says they are installed, and is told otherwise what its dialog tells.
  {
    const bool found = game_dir_resolve(exe_dir, g_game_dir, sizeof g_game_dir) ||
                       (g_game_dir[0] != '\0' && xbe_place_in(g_game_dir) == XbePlace::kFile);
    const char* named = env_text(EnvSwitch::kGameDir);
    const std::string folder = named != nullptr ? named : std::string(exe_dir) + "\\game_files";
    GameDirFinding finding = game_dir_finding(folder);
    GameFilesJudged judged;
    if (finding != GameDirFinding::kTooLong) {
      judged = game_files_judged(host_long_path(folder.c_str()), named == nullptr);
    }
    // What lies in the game folder's place, as the launcher tells it.
    switch (judged.place.place) {
      case GamePlace::kPart:
        finding = GameDirFinding::kPartOfACopy;
        break;
      case GamePlace::kUnlisted:
        finding = GameDirFinding::kUnlistedCopy;
        break;
      case GamePlace::kOther:
        if (found) finding = GameDirFinding::kOtherFiles;
        break;
      default:
        break;
    }
    std::string text;
    switch (judged.verdict) {
      case GameFilesVerdict::kAside: {
        // What helps the launcher put them back, as it judges their place (and its dialog tells
        // it); the copy named as the installer's folder names it: "new" or "old".
        AsidePlace place = AsidePlace::kInTheWay;
        switch (judged.place.place) {
          case GamePlace::kFree:
            place = AsidePlace::kFree;
            break;
          case GamePlace::kHeld:
            place = AsidePlace::kHeld;
            break;
          case GamePlace::kMount:
          case GamePlace::kMountFile:
            place = AsidePlace::kMounted;
            break;
          default:
            break;
        }
        text = game_files_aside_text(
            folder, finding, host_utf8(judged.copy.substr(judged.copy.rfind(L'\\') + 1).c_str()),
            place);
        break;
      }
      case GameFilesVerdict::kAsideUnlisted:
        text = game_files_unlisted_aside_text(folder, finding);
        break;
      case GameFilesVerdict::kPart:
        text = game_files_part_text(folder, named != nullptr);
        break;
      default:
        if (!found) text = game_files_missing_text(folder, named != nullptr, finding);
        break;
    }
    if (!text.empty()) {
      error_box(text.c_str(), kGameCaption);
      return 1;
    }
  }
  // Held for the whole run, before anything is read from it: the launcher installs nothing over
  // the game folder of a running game program (program/game_claim.h).
  game_folder_claim(g_game_dir);
  // The launcher's list of the copy's files is none of the game's: no listing of the title shows
  // it, and no call of the title's reaches it.
  copy_list_own_file_add(g_game_dir);

  // 11. What default.xbe is. Only the US or European release starts: a damaged file, or one of
  // another game or version, would start the title over code and data that are not the game's,
  // which returns at once or goes wrong later. The player is told instead, as the launcher tells
  // them at the install (the same judgement). European game files belong to the European build.
  char xbe_path[kStartupPathCapacity];
  const int n = std::snprintf(xbe_path, sizeof xbe_path, "%s\\default.xbe", g_game_dir);
  if (n < 0 || static_cast<size_t>(n) >= sizeof xbe_path) {
    error_box(kBoxXbeUnreadable, kGameCaption);
    return 1;
  }
  XbeJudgement judged;
  if (!xbe_judge_path(xbe_path, &judged)) {
    std::fprintf(stderr, "Cannot open XBE: %s\n", xbe_path);
    error_box(kBoxXbeUnreadable, kGameCaption);
    return 1;
  }
  if (!judged.the_game()) return refuse_xbe(xbe_path, judged);
  if (!TORVALE_EUROPEAN_BUILD && judged.verdict == XbeVerdict::kEuropean) {
    const EuropeanStart started = start_european_build();
    if (started == EuropeanStart::kStarted) return 0;
    error_box(started == EuropeanStart::kTooLong ? kBoxEuropeanTooLong : kBoxEuropeanMissing,
              kGameCaption);
    return 1;
  }

  // 12. The image, judged again as read (the file may have changed since).
  uint8_t* image = nullptr;
  size_t image_size = 0;
  if (!xbe_read_all(xbe_path, &image, &image_size)) {
    error_box(kBoxXbeUnreadable, kGameCaption);
    return 1;
  }
  judged = xbe_judge_image(image, image_size);
  if (!judged.the_game()) {
    std::free(image);
    return refuse_xbe(xbe_path, judged);
  }
  startup_line("XBE loaded: %zu bytes\n", image_size);
  phys_high_alias = 1;

  // 13-14. The guest memory layout (with the title's table and the runtime's hooks in place first).
  boot_install_title();
  report_guest_functions();
  TitleMainIdle::wait = title_idle;
  title_stop_end_set(title_stopped);
  startup_line("Initializing Xbox memory layout...\n");
  if (!boot_memory_layout(image, image_size)) {
    error_box(kBoxLayoutFailed, kLayoutCaption);
    std::free(image);
    return 1;
  }
  startup_line("Xbox memory mapped. Offset: 0x%llX\n",
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(guest_base)));
  // The layout goes on over what it cannot place; a title left without its code or its kernel
  // thunk table cannot run, and its entry point would return at once.
  if (const std::string why = boot_layout_cannot_run(image, image_size); !why.empty()) {
    return cannot_run(xbe_path, why, false, image);
  }

  // 15. Sampling profiler.
  if (env_flag(EnvSwitch::kSample)) sampler_start();

  // 16-17. The emulated devices that have their own start.
  startup_apu(mem_base_view());
  if (startup_hooks().ohci_init != nullptr) startup_hooks().ohci_init();

  // 18. The kernel replacement and the paths.
  startup_line("Initializing Xbox kernel replacement...\n");
  boot_kernel(g_game_dir);
  // One writer per save folder: a second program on the save or user-data folder of one that runs
  // is refused before the title writes anything there, and so is a folder whose lock cannot be
  // made because its name is taken. A claim that could not be made in full is told.
  for (const std::string* folder : {&paths_save_dir(), &paths_user_dir()}) {
    const SaveClaimAnswer claim = save_folder_claim(*folder);
    save_line(save_folder_claim_line(*folder, claim));
    if (claim.claim != SaveClaim::kHeldElsewhere && claim.claim != SaveClaim::kNameTaken) continue;
    const std::string text = claim.claim == SaveClaim::kHeldElsewhere
                                 ? save_folder_held_text(*folder)
                                 : save_folder_name_taken_text(*folder, claim.why);
    error_box(text.c_str(), kGameCaption);
    kernel_shutdown();
    xbox_MemoryLayoutShutdown();
    std::free(image);
    return 1;
  }
  save_line(save_folder_images_line(paths_save_dir()));

  // 19. The thunk bridge.
  startup_line("Initializing kernel bridge...\n");
  if (const std::string why = boot_thunk_bridge(); !why.empty()) {
    return cannot_run(xbe_path, why, true, image);
  }

  // 20. Fence mirror.
  if (env_flag(EnvSwitch::kFenceMirror) && startup_hooks().fence_mirror_add != nullptr) {
    startup_hooks().fence_mirror_add(0x293908, 0x2C, 0x30);
  }

  // 21-22. The guest main thread's stack and the flat index of the guest-function table.
  const bool flat = boot_main_thread();
  startup_line("\n=== Initialization complete ===\n");
  startup_line("Entry point: 0x%08X\n", kTitleEntryPoint);
  startup_line("ESP: 0x%08X\n", guest_ctx().g_esp);
  if (!flat) {
    std::fprintf(stderr,
                 "[BOOT] flat dispatch unavailable; indirect calls will use the binary search\n");
  }

  // 23. Watchdog.
  watchdog_start();

  // 24-25. The title's entry point, as a host call without a guest return address.
  startup_line("\nStarting game...\n");
  std::fflush(stdout);
  Crt_Start();

  // 26. Only if the title returns. The console's title never does: a return before it presented
  // a single frame is a run that failed, not one that ended well.
  startup_line("\nGame returned. Cleaning up...\n");
  const bool presented = frames_presented() != 0;
  if (!presented) std::fputs(kTitleReturnedEarlyLine, stderr);
  kernel_shutdown();
  xbox_MemoryLayoutShutdown();
  std::free(image);
  // The devices' threads still run: the process ends as every other end of the program does,
  // without the exit handlers (process_end, which says why; under Wine a return from here now and
  // then never ended after the shutdown line). What they would print is printed first. A failure
  // told meanwhile on another thread keeps its code.
  exit_notify("exit");
  process_end(presented ? 0 : 1);
}
