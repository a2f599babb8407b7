// Why a window could not be made, and its telling (desktop.h).
#include "runtime/core/desktop.h"

#include <windows.h>

#include <string>

#include "runtime/core/host_file.h"
#include "runtime/core/message_box.h"

namespace {

BOOL CALLBACK note_window(HWND, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// Whether the desktop of this thread holds a window. Once its desktop process has made it on a
// display, the windows of that process are on it (its tray, its exchange windows); without a
// display it could make none.
bool desktop_holds_windows() {
  bool found = false;
  EnumDesktopWindows(GetThreadDesktop(GetCurrentThreadId()), note_window,
                     reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

WindowFailureCause window_failure_cause() {
  if (!host_under_wine()) {
    // A service's window station, or another that no one sees: no window of it can show.
    USEROBJECTFLAGS flags{};
    if (GetUserObjectInformationW(GetProcessWindowStation(), UOI_FLAGS, &flags, sizeof flags,
                                  nullptr) &&
        (flags.dwFlags & WSF_VISIBLE) == 0) {
      return WindowFailureCause::kNoDisplay;
    }
    return WindowFailureCause::kOther;
  }
  // Wine reaches the display its Unix environment names, X's or Wayland's.
  if (GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) <= 1 &&
      GetEnvironmentVariableW(L"WAYLAND_DISPLAY", nullptr, 0) <= 1) {
    return WindowFailureCause::kNoDisplay;
  }
  DWORD owner = 0;
  GetWindowThreadProcessId(GetDesktopWindow(), &owner);
  if (owner == 0) return WindowFailureCause::kDesktopNotMade;
  // Its desktop process runs and could put no window of its own on it: it reached no display.
  if (!desktop_holds_windows()) return WindowFailureCause::kNoDisplay;
  return WindowFailureCause::kOther;
}

std::string window_failure_text(const char* what, unsigned long error, WindowFailureCause cause) {
  std::string text = std::string(what) + " could not be made (error " + std::to_string(error);
  const std::string words = error != 0 ? host_error_words(error) : std::string();
  if (!words.empty()) text += ": " + words;
  text += ")";
  switch (cause) {
    case WindowFailureCause::kNoDisplay:
      return text + ": no display could be reached to show it on.";
    case WindowFailureCause::kDesktopNotMade:
      return text +
             ": the desktop of the display was not ready as the program started (its desktop "
             "process had not yet made it), and no window of the program can be made on the "
             "desktop made without it. Start the program again.";
    case WindowFailureCause::kOther:
      break;
  }
  return text + ".";
}

void window_failure_tell(const char* caption, const char* what, unsigned long error) {
  const std::string text = window_failure_text(what, error, window_failure_cause());
  message_box(nullptr, text.c_str(), caption, MB_OK | MB_ICONERROR);
}
