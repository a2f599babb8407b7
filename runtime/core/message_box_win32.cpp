// Message boxes whose text also goes to standard error; see message_box.h.
#include "runtime/core/message_box.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// UTF-8 for the standard error stream (its bytes reach a terminal or a log unchanged).
std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n) - 1);
  return out;
}

std::wstring wide(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  out.resize(static_cast<size_t>(n) - 1);
  return out;
}

// Standard error is fully buffered: the text is flushed before the box waits for its answer.
void to_stderr(const char* caption, const char* text) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}

// Where a word too wide for a line may be cut best: after a separator of a path.
bool cut_after(wchar_t c) { return c == L'\\' || c == L'/'; }

// The box's text with every word (a run without blanks) wider than a line cut into pieces that
// fit, one line each, the pieces joined with kBoxBreak. A box breaks its lines between words
// only (Wine's also before a path's backslash), so that a long path made one line wider than the
// screen, its ends off it. A piece may take a third of the width of the work area of the monitor
// the box shows on, and no more than 40 average characters of the font of message boxes: Wine's
// box lays its lines out within some 43 of them whatever the screen (220 pixels at 72 DPI, 260 at
// 96, 432 at 144, 572 at 192), and a wider piece it broke again at a backslash inside it.
std::wstring box_text_fitted(void* owner, const std::wstring& text) {
  const HMONITOR monitor =
      owner != nullptr ? MonitorFromWindow(static_cast<HWND>(owner), MONITOR_DEFAULTTONEAREST)
                       : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const int screen = monitor != nullptr && GetMonitorInfoW(monitor, &info)
                         ? info.rcWork.right - info.rcWork.left
                         : GetSystemMetrics(SM_CXSCREEN);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (screen <= 0 || !SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    return text;
  }
  const HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  const HDC dc = GetDC(nullptr);
  if (font == nullptr || dc == nullptr) {
    if (font != nullptr) DeleteObject(font);
    if (dc != nullptr) ReleaseDC(nullptr, dc);
    return text;
  }
  const HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW font_metrics{};
  const int line = GetTextMetricsW(dc, &font_metrics) && font_metrics.tmAveCharWidth > 0
                       ? std::min(screen / 3, 40 * static_cast<int>(font_metrics.tmAveCharWidth))
                       : screen / 3;
  if (line <= 0) {
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return text;
  }
  std::wstring out;
  out.reserve(text.size() + 16);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of(L" \t\r\n", at);
    const size_t word_end = end == std::wstring::npos ? text.size() : end;
    size_t start = at;
    while (start < word_end) {
      int fit = 0;
      SIZE size{};
      const int left = static_cast<int>(word_end - start);
      if (!GetTextExtentExPointW(dc, text.c_str() + start, left, line, &fit, nullptr, &size) ||
          fit >= left) {
        out.append(text, start, word_end - start);
        break;
      }
      // A word cut begins a line of its own: after other words, its first piece would not fit.
      if (start == at && !out.empty() && out.back() != L'\n') out += kBoxBreak;
      size_t cut = start + static_cast<size_t>(fit > 0 ? fit : 1);
      // After the last separator of the piece's second half; never between the two halves of a
      // character outside the Basic Multilingual Plane.
      for (size_t i = cut; i > start + 1 && i > start + (cut - start) / 2; --i) {
        if (cut_after(text[i - 1])) {
          cut = i;
          break;
        }
      }
      if (cut < word_end && IS_LOW_SURROGATE(text[cut]) && cut > start + 1) --cut;
      out.append(text, start, cut - start);
      out += kBoxBreak;
      start = cut;
    }
    if (end == std::wstring::npos) break;
    out += text[end];
    at = end + 1;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return out;
}

// One past the right-most column that `text` inks when drawn as a text control draws it (`font`,
// DrawText `format`, lines broken within `width`), left edge at 0, without clipping; 0 for no ink,
// -1 when it could not be drawn. Drawn into a bitmap of its own, white, in black.
int drawn_right(HFONT font, const std::wstring& text, int width, UINT format) {
  const HDC screen = GetDC(nullptr);
  if (screen == nullptr) return -1;
  const HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (dc == nullptr) return -1;
  const HGDIOBJ old_font = SelectObject(dc, font);
  RECT laid{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &laid, format | DT_CALCRECT);
  // Room for glyphs drawn past what they measure, on either side of the lines' width.
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int margin = std::max<int>(64, 4 * tm.tmMaxCharWidth);
  const int cx = std::max<int>(width, laid.right) * 2 + 2 * margin;
  const int cy = std::max<int>(1, laid.bottom);
  BITMAPINFO info{{sizeof(BITMAPINFOHEADER), cx, -cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  int right = -1;
  if (bitmap != nullptr && bits != nullptr) {
    const HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    const uint32_t white = 0xFFFFFF;
    uint32_t* px = static_cast<uint32_t*>(bits);
    std::fill(px, px + static_cast<size_t>(cx) * cy, white);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    RECT at{margin, 0, margin + width, cy};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &at, format | DT_NOCLIP);
    GdiFlush();
    int last = -1;
    for (int y = 0; y < cy; ++y) {
      const uint32_t* row = px + static_cast<size_t>(y) * cx;
      for (int x = cx - 1; x > last; --x) {
        if ((row[x] & 0xFFFFFF) != white) {
          last = x;
          break;
        }
      }
    }
    right = last < 0 ? 0 : last + 1 - margin;
    SelectObject(dc, old_bitmap);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  SelectObject(dc, old_font);
  DeleteDC(dc);
  return right;
}

std::wstring class_of(HWND w) {
  wchar_t name[64] = {};
  GetClassNameW(w, name, 64);
  return name;
}

// The box's text control: its static child with the longest text (the others hold its icon).
HWND text_control_of(HWND box) {
  HWND best = nullptr;
  int best_length = 0;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const int length = GetWindowTextLengthW(child);
    if (length > best_length && class_of(child) == L"Static") {
      best = child;
      best_length = length;
    }
  }
  return best;
}

// Gives the box's text control room for all that it draws. A box sizes its text control to the
// width its lines measure in its font, and the control clips what it draws there; under Wine
// some glyphs are drawn wider than they measure (the letter w of its message font at 96 DPI
// measures 8 pixels and is drawn nearly 10 apart), so that a line that holds them and is as wide
// as the control was cut at its right end ("and" read "anc", "new" "ne"). The control is widened
// to what its text inks, laid out at that width (a wider control may take a word up a line, never
// down); the box grows with it, about its centre and within its monitor's work area, and the
// controls right of the text's left edge (the buttons) move by their share of the growth, so that
// centred ones stay centred and ones at the right edge stay there. Text aligned other than to the
// left, or shortened with an ellipsis, is left as it is.
void text_room_give(HWND box) {
  const HWND text = text_control_of(box);
  if (text == nullptr) return;
  const LONG style = GetWindowLongW(text, GWL_STYLE);
  if ((style & SS_TYPEMASK) != SS_LEFT || (style & SS_ELLIPSISMASK) != 0) return;
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0));
  if (font == nullptr) return;
  std::wstring shown(static_cast<size_t>(GetWindowTextLengthW(text)) + 1, L'\0');
  shown.resize(
      static_cast<size_t>(GetWindowTextW(text, shown.data(), static_cast<int>(shown.size()))));
  const UINT format = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK |
                      ((style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0) |
                      ((style & SS_EDITCONTROL) != 0 ? DT_EDITCONTROL : 0);
  RECT client{};
  GetClientRect(text, &client);
  int width = client.right;
  for (int tries = 0; tries < 8; ++tries) {
    const int right = drawn_right(font, shown, width, format);
    if (right <= width) break;
    width = right;
  }
  const int grow = width - client.right;
  if (grow <= 0) return;

  RECT box_client{};
  GetClientRect(box, &box_client);
  RECT text_rect{};
  GetWindowRect(text, &text_rect);
  MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&text_rect), 2);
  std::vector<std::pair<HWND, RECT>> moved;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    if (child != text && r.right > text_rect.left) moved.emplace_back(child, r);
  }
  const int box_width = std::max<int>(1, box_client.right);
  for (const auto& [child, r] : moved) {
    const int shift =
        MulDiv(grow, std::clamp<int>((r.left + r.right) / 2, 0, box_width), box_width);
    SetWindowPos(child, nullptr, r.left + shift, r.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetWindowPos(text, nullptr, 0, 0, text_rect.right - text_rect.left + grow,
               text_rect.bottom - text_rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT frame{};
  GetWindowRect(box, &frame);
  const int frame_width = frame.right - frame.left + grow;
  int left = frame.left - grow / 2;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor)) {
    left = std::min<int>(left, monitor.rcWork.right - frame_width);
    left = std::max<int>(left, monitor.rcWork.left);
  }
  SetWindowPos(box, nullptr, left, frame.top, frame_width, frame.bottom - frame.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// While message_box shows its box: a hook of the thread's window events that gives the box's
// text room (text_room_give) once the box has laid itself out, before it is first drawn (when it
// is first activated). A box shown while another waits on the same thread has a hook of its own.
struct BoxRoom {
  HHOOK hook = nullptr;
  bool given = false;
  BoxRoom* outer = nullptr;
};
thread_local BoxRoom* t_box_room = nullptr;

LRESULT CALLBACK box_room_hook(int code, WPARAM wparam, LPARAM lparam) {
  BoxRoom* room = t_box_room;
  if (code == HCBT_ACTIVATE && room != nullptr && !room->given) {
    const HWND activated = reinterpret_cast<HWND>(wparam);
    if (class_of(activated) == L"#32770") {
      room->given = true;
      text_room_give(activated);
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

int box_show(void* owner, const std::wstring& text, const wchar_t* caption, unsigned type) {
  const std::wstring shown = box_text_fitted(owner, text);
  BoxRoom room;
  room.outer = t_box_room;
  room.hook = SetWindowsHookExW(WH_CBT, box_room_hook, nullptr, GetCurrentThreadId());
  t_box_room = &room;
  const int answer = MessageBoxW(static_cast<HWND>(owner), shown.c_str(), caption, type);
  t_box_room = room.outer;
  if (room.hook != nullptr) UnhookWindowsHookEx(room.hook);
  return answer;
}

}  // namespace

int message_box(void* owner, const wchar_t* text, const wchar_t* caption, unsigned type) {
  to_stderr(utf8(caption).c_str(), utf8(text).c_str());
  return box_show(owner, text != nullptr ? text : L"", caption, type);
}

int message_box(void* owner, const char* text, const char* caption, unsigned type) {
  to_stderr(caption, text);
  return box_show(owner, wide(text != nullptr ? text : ""), wide(caption).c_str(), type);
}
