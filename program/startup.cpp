// Start-up steps without the Windows API; see startup.h.
#include "program/startup.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/device_traps.h"
#include "runtime/core/env_switches.h"

// --- environment ----------------------------------------------------------------------------------

void startup_setenv(const char* name, const char* value) {
#ifdef _WIN32
  // Also sets the process environment block, which child processes inherit.
  _putenv_s(name, value);
#else
  // The last argument 1 replaces a value already there, as _putenv_s does, so a caller that must
  // keep the user's value has to test env_set first.
  setenv(name, value, 1);
#endif
}

namespace {

// Leaves a switch the user has set as it is, whatever its value.
void set_when_unset(EnvSwitch s, const char* value) {
  if (!env_set(s)) startup_setenv(env_name(s), value);
}

// Overrides the user's value too, for switches whose setting is not left to the environment.
void set_always(EnvSwitch s, const char* value) { startup_setenv(env_name(s), value); }

}  // namespace

// Turns the settings into switches of the environment. A switch the user set wins over the
// matching setting, while those given to set_always get their fixed value either way.
void env_defaults_apply(const SettingsKeys& s, void (*gpu_install)()) {
  set_when_unset(EnvSwitch::kMkb, s.keyboard_mouse != 0 ? "1" : "0");
  // With skip_intros 0 the switch is left alone, not set to an empty value, so names the user
  // hides stay hidden.
  if (s.skip_intros != 0) set_when_unset(EnvSwitch::kHideFiles, "vantor.xmv;KRTAlogo.xmv");
  set_when_unset(EnvSwitch::kVideoFlags, s.widescreen != 0 ? "1" : "0");
  // startup_apu tests this switch, so the defaults have to be applied before it is called.
  set_always(EnvSwitch::kAc97Ready, "1");
  set_always(EnvSwitch::kPbExec, "1");
  // Only the exact text "0" chooses the framebuffer window and leaves gpu_install uncalled. Unset,
  // "1" or even "00" go on to gpu_install, if the caller gave one.
  const char* gpu = env_text(EnvSwitch::kGpu);
  if (gpu != nullptr && std::strcmp(gpu, "0") == 0) {
    set_always(EnvSwitch::kFbWindow, "1");
  } else if (gpu_install != nullptr) {
    gpu_install();
  }
  set_always(EnvSwitch::kUsb, "1");
  set_always(EnvSwitch::kVblankWallclock, "1");
  set_when_unset(EnvSwitch::kVblank, "paced");
  set_always(EnvSwitch::kPoke, "0xFE85A018:0xCCCCCC");
  set_always(EnvSwitch::kHeapReclaim, "1");
}

// True only when this call set the switch itself. Under Wine a user's own value, whatever it is,
// is kept and gives false, as running outside Wine does.
bool wine_placeholder_apply(bool under_wine) {
  if (!under_wine || env_set(EnvSwitch::kWinPlaceholder)) return false;
  startup_setenv(env_name(EnvSwitch::kWinPlaceholder), "1");
  std::fputs("Wine detected: reserving the guest window (RECOMP_WIN_PLACEHOLDER=1)\n", stdout);
  return true;
}

// --- game folder ----------------------------------------------------------------------------------

bool game_dir_has_xbe(const char* folder) {
  // A file the game could not open is no file of its (its path holds at most 259 characters).
  if (!game_path_fits(host_path_units(folder), sizeof kGameXbeName - 1)) return false;
  char path[kStartupPathCapacity];
  const int n = std::snprintf(path, sizeof path, "%s\\default.xbe", folder);
  // snprintf returns the length the whole path needs, so a result equal to the buffer's size
  // already means a cut path. It is refused, since a cut path could name some other file.
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return false;
  struct stat st;
  // A folder or a device named default.xbe does not count, though stat succeeds on it.
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// False has two meanings, told apart by the buffer: empty when the path did not fit, otherwise the
// folder looked in, which lacks a usable default.xbe and can still be shown to the user. A folder
// named by the environment is final: when it fails, game_files beside the program is not tried.
// With capacity 0 the buffer is not touched.
bool game_dir_resolve(const char* exe_dir, char* buffer, size_t capacity) {
  if (capacity == 0) return false;
  buffer[0] = '\0';
  const char* env = env_text(EnvSwitch::kGameDir);
  int n;
  if (env != nullptr) {
    n = std::snprintf(buffer, capacity, "%s", env);
  } else {
    n = std::snprintf(buffer, capacity, "%s\\game_files", exe_dir);
  }
  // The terminator needs a place too: "C:\torvale" and "\game_files" make 10 + 11 = 21 characters,
  // so a capacity of 21 fails and 22 is enough. The cut text is wiped so that no caller takes it
  // for a folder.
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    buffer[0] = '\0';
    return false;
  }
  return game_dir_has_xbe(buffer);
}

// Only something of the wrong kind under the name has a finding of its own; kFile falls to kNoXbe
// together with kNothing. There is no default case, so a compiler that checks switches can point
// out a place added later.
GameDirFinding game_dir_finding_of(XbePlace place) {
  switch (place) {
    case XbePlace::kFolder:
      return GameDirFinding::kXbeFolder;
    case XbePlace::kNotAFile:
      return GameDirFinding::kXbeNotAFile;
    case XbePlace::kBrokenLink:
      return GameDirFinding::kXbeBrokenLink;
    case XbePlace::kFile:
    case XbePlace::kNothing:
      break;
  }
  return GameDirFinding::kNoXbe;
}

namespace {

// What was found where the game looked for default.xbe, as the words after "Found there: ".
const char* game_dir_found_text(GameDirFinding finding) {
  // These words carry no full stop: the texts that use them add it.
  const char* found = "";
  switch (finding) {
    case GameDirFinding::kTooLong:
      // The limit's words are joined to the literal at compile time, so the macro must stay a
      // string literal.
      found =
          "nothing the game can use: the folder's path is too long, "
          "for " TORVALE_GAME_FOLDER_LIMIT_WORDS;
      break;
    case GameDirFinding::kNoFolder:
      found = "nothing: the folder does not exist";
      break;
    case GameDirFinding::kNotAFolder:
      found = "a file of that name, not a folder";
      break;
    case GameDirFinding::kNoXbe:
      found = "the folder, without default.xbe";
      break;
    case GameDirFinding::kXbeFolder:
      found = xbe_place_text(XbePlace::kFolder);
      break;
    case GameDirFinding::kXbeNotAFile:
      found = xbe_place_text(XbePlace::kNotAFile);
      break;
    case GameDirFinding::kXbeBrokenLink:
      found = xbe_place_text(XbePlace::kBrokenLink);
      break;
    case GameDirFinding::kPartOfACopy:
      found = "part of a copy of the game files, not all of its files";
      break;
    case GameDirFinding::kUnlistedCopy:
      found = "game files without the list of a copy's files";
      break;
    case GameDirFinding::kOtherFiles:
      found = "a folder that holds other files";
      break;
  }
  return found;
}

// The advice of the boxes that ask for an install.
constexpr char kInstallWithTheLauncher[] =
    "Install the game files again with the launcher (torvale_launcher) from your copy of the game";

}  // namespace

// Cuts the fixed box text at its first blank line and puts the folder and the finding between its
// opening and its advice.
std::string game_files_missing_text(const std::string& folder, bool from_environment,
                                    GameDirFinding finding) {
  const char* found = game_dir_found_text(finding);
  const std::string missing = kBoxGameFilesMissing;
  // The fixed text must contain a blank line, or substr(head) below would throw. The cut leaves
  // the two newlines with the advice, which is why the other two advices get their own.
  const size_t head = missing.find("\n\n");
  // Neither Setup nor files put in that folder help where its path is too long for the game.
  const std::string advice = finding != GameDirFinding::kTooLong ? missing.substr(head)
                             : from_environment ? std::string("\n\n") + kGameDirTooLongNamedAdvice
                                                : std::string("\n\n") + kGameDirTooLongAdvice;
  return missing.substr(0, head) + "\n\nLooked in: " + folder +
         (from_environment ? " (named by RECOMP_GAME_DIR)" : "") + "\nFound there: " + found + "." +
         advice;
}

std::string game_files_aside_text(const std::string& folder, GameDirFinding finding,
                                  const std::string& copy, AsidePlace place) {
  // The launcher puts the copy back only into a free place, which it makes free itself where an
  // empty folder or a link lies there.
  const std::string start = "start the launcher (torvale_launcher): it puts them back.";
  std::string advice;
  switch (place) {
    case AsidePlace::kFree:
      // Here the sentence stands alone and needs a capital; in the other cases it follows "then".
      advice = "S" + start.substr(1);
      break;
    case AsidePlace::kHeld:
      advice = "Close what uses the folder looked in, then " + start;
      break;
    case AsidePlace::kMounted:
      advice = "Unmount what is mounted on the folder looked in, then " + start;
      break;
    case AsidePlace::kInTheWay:
      advice = "Move or remove what is in their place (the folder looked in), then " + start;
      break;
  }
  // Either separator ends the parent's part: "D:\games\torvale" gives "torvale", and the text then
  // names "torvale.installing". The folder must come without a separator at its end, or the name
  // would be empty.
  const size_t slash = folder.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  return "The game files lie aside: an install that was stopped left them in " + name +
         ".installing\\" + copy + ", beside the folder looked in.\n\nLooked in: " + folder +
         "\nFound there: " + game_dir_found_text(finding) + ".\n\n" + advice;
}

// Unlike game_files_aside_text it takes no AsidePlace, since nothing will be put back and freeing
// the place would not help; a new install is the way out.
std::string game_files_unlisted_aside_text(const std::string& folder, GameDirFinding finding) {
  const size_t slash = folder.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  return "The game files lie aside: an install that was stopped left them in " + name +
         ".installing\\new, beside the folder looked in, without the list of their files, so the "
         "launcher cannot tell that they are whole and does not put them back.\n\nLooked in: " +
         folder + "\nFound there: " + game_dir_found_text(finding) + ".\n\n" +
         kInstallWithTheLauncher + ": the install replaces them.";
}

std::string game_files_part_text(const std::string& folder, bool from_environment) {
  return "The game files are damaged or incomplete, so the game cannot start: not every file of "
         "the copy the launcher installed is there as it was installed.\n\nLooked in: " +
         folder + (from_environment ? " (named by RECOMP_GAME_DIR)" : "") +
         "\nFound there: " + game_dir_found_text(GameDirFinding::kPartOfACopy) + ".\n\n" +
         kInstallWithTheLauncher + ".";
}

// --- default.xbe ----------------------------------------------------------------------------------

namespace {

// The reader that xbe_judge_path hands to xbe_judge_file, with the open FILE as context. Each call
// seeks from the file's start, so reads may come in any order and the position left by measuring
// the size does not matter. A short read counts as a failure.
bool file_read(void* context, uint64_t offset, void* buffer, uint32_t bytes) {
  FILE* f = static_cast<FILE*>(context);
#ifdef _WIN32
  if (_fseeki64(f, static_cast<long long>(offset), SEEK_SET) != 0) return false;
#else
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
#endif
  return std::fread(buffer, 1, bytes, f) == bytes;
}

}  // namespace

// False only when the file cannot be opened, and *out is then untouched. True merely says that
// *out was filled: a damaged file gives true as well, so the caller must look at the judgement.
bool xbe_judge_path(const char* path, XbeJudgement* out) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  long long size = -1;
#ifdef _WIN32
  if (_fseeki64(f, 0, SEEK_END) == 0) size = _ftelli64(f);
#else
  if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
#endif
  // The size is still negative when the seek or the tell failed. An empty file has size 0 and goes
  // to xbe_judge_file like any other.
  if (size < 0) {
    *out = XbeJudgement{};
    out->damage = XbeDamage::kUnreadable;
    out->reason = "it could not be read";
  } else {
    *out = xbe_judge_file(file_read, f, static_cast<uint64_t>(size));
  }
  std::fclose(f);
  return true;
}

std::string xbe_refusal_line(const char* path, const XbeJudgement& j) {
  return std::string("[BOOT] ") + path + " " + xbe_judgement_said(j) + "\n";
}

// To be asked only about a refused file: every verdict but the two named gets the box for damage.
const char* xbe_refusal_box(const XbeJudgement& j) {
  switch (j.verdict) {
    case XbeVerdict::kAnotherGame:
      return kBoxXbeAnotherGame;
    case XbeVerdict::kAnotherVersion:
      return kBoxXbeAnotherVersion;
    default:
      return kBoxXbeDamaged;
  }
}

std::string boot_cannot_run_line(const char* path, const std::string& why) {
  return std::string("[BOOT] ") + path + " cannot run as it was laid out: " + why + "\n";
}

// Swaps the file name for kEuropeanProgramName and keeps the folder: in "C:\games\a.exe" the last
// backslash is at index 8, so 9 characters stay. Without a backslash the bare name results. On
// false, out is not written.
bool european_program_path(const char* program_path, char* out, size_t capacity) {
  const char* slash = std::strrchr(program_path, '\\');
  const size_t keep = slash != nullptr ? static_cast<size_t>(slash - program_path) + 1 : 0;
  const size_t name = sizeof kEuropeanProgramName - 1;
  if (capacity == 0 || keep + name >= capacity) return false;
  std::memcpy(out, program_path, keep);
  // The one byte more is the terminator, for which the test above kept room.
  std::memcpy(out + keep, kEuropeanProgramName, name + 1);
  return true;
}

// On success the caller owns the buffer, which comes from malloc and must go back through free. On
// failure *out is null and *size 0; only a failed open is told on standard error.
bool xbe_read_all(const char* path, uint8_t** out, size_t* size) {
  *out = nullptr;
  *size = 0;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "Cannot open XBE: %s\n", path);
    return false;
  }
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  // Refuses an empty file along with a failed seek or tell, so malloc is not asked for 0 bytes.
  if (length <= 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return false;
  }
  auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
  if (buffer == nullptr) {
    std::fclose(f);
    return false;
  }
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(length), f);
  std::fclose(f);
  // A partly read file is dropped whole, so a buffer handed out holds the full length measured.
  if (got != static_cast<size_t>(length)) {
    std::free(buffer);
    return false;
  }
  *out = buffer;
  *size = got;
  return true;
}

// --- the title's stops ------------------------------------------------------------------------------

std::string title_stop_box_text(const char* file, const char* game_dir) {
  const char kInstallAgain[] =
      "Install the game files again with the launcher (torvale_launcher) from your copy of the "
      "game.";
  // No file is to blame here, so the box names none and asks for a report if a new install does
  // not help.
  if (file == nullptr) {
    return std::string("The game had to stop because of an error it cannot go on from.\n\n") +
           kInstallAgain + " If it happens again after that, please report it.";
  }
  // The title names its files on the game's drive, which is the game folder.
  std::string path = file;
  // "d:\media\a.bin" with the game folder "C:\g" becomes "C:\g\media\a.bin": substr(2) keeps the
  // backslash. An empty name fails the letter test first, so compare, which would throw at
  // position 1, is not reached.
  if ((path[0] == 'd' || path[0] == 'D') && path.compare(1, 2, ":\\") == 0) {
    path = std::string(game_dir) + path.substr(2);
  }
  return "The game had to stop: one of its files is damaged or belongs to another version of the "
         "game.\n\nThe file: " +
         path + "\n\n" + kInstallAgain;
}

// --- log redirection ------------------------------------------------------------------------------

LogRedirectPlan log_redirect_plan(bool stderr_usable, bool log_on, bool kernel_log_set,
                                  const char* exe_dir) {
  LogRedirectPlan plan;
  if (stderr_usable) return plan;
  plan.redirect = true;
  plan.log_on = log_on;
  // A kernel log the user has named is kept, even when log_on is false and the streams go to NUL.
  if (!kernel_log_set) {
    plan.set_kernel_log = true;
    plan.kernel_log = log_on ? std::string(exe_dir) + "\\xbox_kernel.log" : "NUL";
  }
  plan.stream_path = log_on ? std::string(exe_dir) + "\\torvale.log" : "NUL";
  return plan;
}

// Carries out the plan; call it before anything worth keeping is printed. The kernel log's switch
// is set first, so it holds even when a stream cannot be reopened.
void log_redirect_apply(const LogRedirectPlan& plan, LogStreamReopen reopen) {
  if (!plan.redirect) return;
  if (plan.set_kernel_log)
    startup_setenv(env_name(EnvSwitch::kXboxKernelLog), plan.kernel_log.c_str());
  const char* path = plan.stream_path.c_str();
  if (plan.log_on) {
    // Standard error starts the file afresh; then both streams append to it. Each stream has a
    // file position of its own, so a stream that wrote at its own position (not at the end) would
    // overwrite the lines the other one had added meanwhile.
    if (reopen(path, "w", stderr) == nullptr) return;
    if (reopen(path, "a", stderr) == nullptr) return;
    // setvbuf has to come before the first write to the reopened stream. Standard error now
    // gathers up to 1 MiB before it writes, so a line that must survive a sudden end needs an
    // fflush; standard output goes out at once, and its lines can stand in the file ahead of older
    // ones from standard error.
    std::setvbuf(stderr, nullptr, _IOFBF, 1 << 20);
    if (reopen(path, "a", stdout) != nullptr) std::setvbuf(stdout, nullptr, _IONBF, 0);
  } else {
    // NUL keeps nothing that could be overwritten, so no append is needed, and a failure on one
    // stream does not keep the other from being reopened.
    if (reopen(path, "w", stderr) != nullptr) std::setvbuf(stderr, nullptr, _IOFBF, 1 << 20);
    if (reopen(path, "w", stdout) != nullptr) std::setvbuf(stdout, nullptr, _IONBF, 0);
  }
}

// Null means either that the APU was not asked for (switch off or no hook) or that its start
// failed; only the second prints a line. The apu_init hook must be installed before this call.
void* startup_apu(uint8_t* ram_base_view) {
  if (!env_flag(EnvSwitch::kAc97Ready) || startup_hooks().apu_init == nullptr) return nullptr;
  void* apu = startup_hooks().apu_init(ram_base_view);
  // The device traps get the same pointer as the caller, null included when the start failed.
  device_trap_hooks().apu_state = apu;
  std::fprintf(stderr, "[BOOT] emulated APU %s\n", apu != nullptr ? "up" : "FAILED to initialise");
  return apu;
}
