// The programs' message boxes on a display (run in the launcher's window tests): a text with a
// word wider than the screen, a long path, is shown in a box that fits the screen, and every box's
// text control draws all of its text within itself.
#include "runtime/core/message_box.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "launcher/gui_test_util.h"
#include "launcher/install_job_ui.h"
#include "runtime/core/host_file.h"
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

// The text control of a box: its static child with the longest text.
HWND text_control(HWND box) {
  HWND best = nullptr;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (class_name(child) == L"Static" &&
        (best == nullptr || window_text(child).size() > window_text(best).size())) {
      best = child;
    }
  }
  return best;
}

// What a text control draws, unclipped: its text laid out in its font within its client width as
// the control lays it out (DrawText), in black on white in a bitmap that reaches far to the right
// of the control. `ink` holds one byte a pixel (1 for ink), `columns` pixels a row.
struct Drawn {
  int columns = 0;
  int rows = 0;
  std::vector<uint8_t> ink;
  bool at(int x, int y) const { return ink[static_cast<size_t>(y) * columns + x] != 0; }
  // One past the right-most inked column of the rows [top, bottom); 0 for none.
  int right(int top, int bottom) const {
    int r = 0;
    for (int y = top; y < bottom && y < rows; ++y) {
      for (int x = columns - 1; x >= r; --x) {
        if (at(x, y)) r = x + 1;
      }
    }
    return r;
  }
};

Drawn drawn_unclipped(HWND control, const RECT& client) {
  Drawn d;
  d.columns = client.right + 600;
  d.rows = client.bottom;
  Canvas canvas(d.columns, d.rows);
  HGDIOBJ old_font =
      SelectObject(canvas.dc(), reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT all{0, 0, d.columns, d.rows};
  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(canvas.dc(), RGB(0, 0, 0));
  SetBkMode(canvas.dc(), TRANSPARENT);
  const std::wstring text = window_text(control);
  RECT r = client;
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  DrawTextW(canvas.dc(), text.c_str(), -1, &r,
            DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK | DT_NOCLIP |
                ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
  GdiFlush();
  SelectObject(canvas.dc(), old_font);
  d.ink.resize(static_cast<size_t>(d.columns) * d.rows);
  for (int y = 0; y < d.rows; ++y) {
    for (int x = 0; x < d.columns; ++x) {
      d.ink[static_cast<size_t>(y) * d.columns + x] = canvas.pixel(x, y) != 0xFFFFFF;
    }
  }
  return d;
}

// The pixels of a control's client area on screen, as ink (1) where they differ from the colour
// most of them have (the background).
std::vector<uint8_t> ink_on_screen(HWND control, const RECT& client) {
  POINT origin{0, 0};
  ClientToScreen(control, &origin);
  Canvas canvas(client.right, client.bottom);
  canvas.copy_screen(origin.x, origin.y);
  std::vector<uint32_t> px;
  for (int y = 0; y < client.bottom; ++y) {
    for (int x = 0; x < client.right; ++x) px.push_back(canvas.pixel(x, y));
  }
  std::vector<uint32_t> sorted = px;
  std::sort(sorted.begin(), sorted.end());
  uint32_t background = 0;
  size_t best = 0;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (j - i > best) {
      best = j - i;
      background = sorted[i];
    }
    i = j;
  }
  std::vector<uint8_t> ink(px.size());
  for (size_t i = 0; i < px.size(); ++i) ink[i] = px[i] != background;
  return ink;
}

// Every box shows its whole text: each line its text control draws lies within the control (its
// ink, as the control lays the text out in its font, ends inside the control's client area, and
// the control's pixels on screen are that drawing), the pieces of a word cut to fit are each
// shown on one line of their own, and the box lies on the screen. The texts: the launcher's
// "/import" boxes and others whose lines end at the control's right edge after letters that
// Wine's message font draws wider than it measures them ("w": before, the control was as wide as
// the line measured and cut its end, "and" read "anc", "now?" "no"), and long words whose pieces
// were wider than the lines of Wine's box, which broke them again at a backslash.
// The failed checks of the running test so far.
int failures() {
  const testing::TestResult* result =
      testing::UnitTest::GetInstance()->current_test_info()->result();
  int n = 0;
  for (int i = 0; i < result->total_part_count(); ++i) n += result->GetTestPartResult(i).failed();
  return n;
}

TEST(ProgramBoxes, EveryBoxDrawsItsWholeTextWithinItsTextControl) {
  if (GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0) GTEST_SKIP() << "no display";
  std::wstring long_path = L"C:\\Users\\player\\Downloads";
  for (int i = 0; i < 6; ++i) long_path += L"\\Torvale_The_Ember_Road_window_copy";
  const std::vector<std::wstring> texts = {
      L"C:\\Users\\player\\Downloads\\Torvale (disc 1).iso could not be opened.",
      kInstallNoSourceText,
      kInstallLongSourceText,
      L"This file is not an Xbox disc image.",
      L"The default.xbe of this copy is damaged or incomplete, so the game cannot start from it. "
      L"Copy the game's files or make the disc image again, and install from the new copy.",
      L"No default.xbe there. Choose the top folder of the game, the disc drive, or an Xbox disc "
      L"image of Torvale: The Ember Road.",
      L"The game files are not installed yet. Install them now?",
      L"Which window now shows how the new copy was drawn and",
      L"A window now\nand a new window now, a window now and",
      L"The key bindings file could not be opened:\n" + long_path + L"\\mkb.ini",
      L"Looked in: " + std::wstring(120, L'w') + L"and" + std::wstring(40, L'a') + L"\\game_files",
  };
  std::vector<std::thread> shown;
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "box " << i << ": " << host_utf8(texts[i].c_str()));
    const int failures_before = failures();
    const std::wstring caption = L"Box " + std::to_wstring(i);
    shown.emplace_back([&texts, i, caption] {
      message_box(nullptr, texts[i].c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
    });
    HWND box = nullptr;
    if (!wait_until([&] {
          for (HWND w : dialogs_of(GetCurrentProcessId(), caption)) {
            if (!box_shown_text(w).empty()) box = w;
          }
          return box != nullptr;
        })) {
      ADD_FAILURE() << "the box never showed";
      shown.back().detach();
      break;
    }
    const HWND control = text_control(box);
    RECT client{};
    GetClientRect(control, &client);
    const Drawn drawn = drawn_unclipped(control, client);
    // The control's pixels are what it draws (so that what is measured is what shows).
    EXPECT_TRUE(wait_until([&](std::string& differ) {
      const std::vector<uint8_t> screen = ink_on_screen(control, client);
      int n = 0;
      for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
          n += screen[static_cast<size_t>(y) * client.right + x] != drawn.at(x, y);
        }
      }
      differ = std::to_string(n) + " pixels differ";
      return n == 0;
    })) << "the control's pixels on screen are not its text as drawn";

    HDC dc = GetDC(control);
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    for (int top = 0; top < client.bottom; top += tm.tmHeight) {
      EXPECT_LE(drawn.right(top, top + tm.tmHeight), client.right)
          << "line " << top / tm.tmHeight << " of the control inks past its right edge (the "
          << "control is " << client.right << " pixels wide)";
    }
    // Each piece of a word cut to fit on one line: a line without a blank that ends in kBoxBreak,
    // "\r\n" (the programs' own texts break their lines with "\n" alone).
    static_assert(kBoxBreak[0] == L'\r' && kBoxBreak[1] == L'\n' && kBoxBreak[2] == 0);
    const std::wstring text = window_text(control);
    for (size_t begin = 0, end; (end = text.find(L'\n', begin)) != std::wstring::npos;
         begin = end + 1) {
      if (end == begin || text[end - 1] != L'\r') continue;
      const std::wstring piece = text.substr(begin, end - 1 - begin);
      if (piece.empty() || piece.find_first_of(L" \t") != std::wstring::npos) continue;
      RECT r{0, 0, client.right, 0};
      DrawTextW(dc, piece.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
      EXPECT_LE(r.bottom, tm.tmHeight) << "the piece " << host_utf8(piece.c_str()) << " takes "
                                       << r.bottom / tm.tmHeight << " lines of the control";
    }
    SelectObject(dc, old);
    ReleaseDC(control, dc);

    RECT frame{};
    GetWindowRect(box, &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
    EXPECT_GE(frame.left, monitor.rcWork.left);
    EXPECT_LE(frame.right, monitor.rcWork.right);
    if (failures() > failures_before) {
      screenshot(box, exe_dir() + L"\\box_" + std::to_wstring(i) + L".png");
    }

    // Answered, and gone from the screen before the next box is looked at.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(box) || !IsWindowVisible(box); }));
  }
  for (std::thread& t : shown) t.join();
}

}  // namespace
