// The programs' message boxes on a display (run in the launcher's window tests): a text with a
// word wider than the screen, a long path, is shown in a box that fits the screen.
#include "runtime/core/message_box.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "launcher/gui_test_util.h"
#include "runtime/core/testing/test_wait.h"

namespace {

using namespace gui_test;

// Shows the box on a thread of its own, finds it, and gives its rectangle and shown text.
struct Shown {
  RECT rect{};
  std::wstring text;
  std::wstring message;
};

template <typename Show>
Shown shown_box(const wchar_t* caption, Show show) {
  Shown s;
  std::thread box(show);
  HWND found = nullptr;
  EXPECT_TRUE(wait_until([&] {
    for (HWND w : dialogs_of(GetCurrentProcessId(), caption)) {
      if (!box_shown_text(w).empty()) found = w;
    }
    return found != nullptr;
  }));
  if (found != nullptr) {
    GetWindowRect(found, &s.rect);
    s.text = box_shown_text(found);
    s.message = box_message(found);
    PostMessageW(found, WM_COMMAND, IDOK, 0);
  }
  box.join();
  return s;
}

// A box of a text that holds a long path and a long word without separators lies inside the
// screen, its lines broken inside those words, and says the text it was given (before: one line
// as wide as the path, the box wider than the screen and its ends off it).
TEST(ProgramBoxes, ALongPathIsBrokenSoThatTheBoxFitsTheScreen) {
  if (GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0) GTEST_SKIP() << "no display";
  std::wstring path = L"C:\\users\\player";
  for (int i = 0; i < 4; ++i) path += L"\\" + std::wstring(100, L'L');
  const std::wstring text = L"The key bindings file could not be opened:\n" + path + L"\\mkb.ini" +
                            L"\n\n" + std::wstring(300, L'W') + L" and a few words after it.";
  const int screen = GetSystemMetrics(SM_CXSCREEN);
  const Shown wide = shown_box(L"Key bindings", [&] {
    message_box(nullptr, text.c_str(), L"Key bindings", MB_ICONERROR | MB_OK);
  });
  EXPECT_GE(wide.rect.left, 0);
  EXPECT_LE(wide.rect.right, screen) << "the box is " << wide.rect.right - wide.rect.left
                                     << " pixels wide on a screen of " << screen;
  EXPECT_EQ(wide.message, text);
  EXPECT_NE(wide.text, text);  // broken, at the path's separators first
  EXPECT_NE(wide.text.find(L"\\" + std::wstring(kBoxBreak) + L"LLLL"), std::wstring::npos);

  // The game program's boxes take UTF-8 text.
  const std::string utf8 =
      "Looked in: C:\\" + std::string(300, 'g') + "\\Spiel\xC3\xA4\\game_files";
  const Shown narrow = shown_box(L"Torvale: The Ember Road", [&] {
    message_box(nullptr, utf8.c_str(), "Torvale: The Ember Road", MB_ICONERROR | MB_OK);
  });
  EXPECT_GE(narrow.rect.left, 0);
  EXPECT_LE(narrow.rect.right, screen);
  EXPECT_EQ(narrow.message,
            L"Looked in: C:\\" + std::wstring(300, L'g') + L"\\Spiel\u00e4\\game_files");
}

}  // namespace
