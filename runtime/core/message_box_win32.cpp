// Message boxes whose text also goes to standard error; see message_box.h.
#include "runtime/core/message_box.h"

#include <windows.h>

#include <cstdio>
#include <string>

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
// only, so that a long path made one line wider than the screen, its ends off it. A piece may take
// a third of the width of the work area of the monitor the box shows on, measured in the font of
// message boxes (within what a box takes before it breaks a line: Wine's, some 515 pixels).
std::wstring box_text_fitted(void* owner, const std::wstring& text) {
  const HMONITOR monitor =
      owner != nullptr ? MonitorFromWindow(static_cast<HWND>(owner), MONITOR_DEFAULTTONEAREST)
                       : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  const int screen = monitor != nullptr && GetMonitorInfoW(monitor, &info)
                         ? info.rcWork.right - info.rcWork.left
                         : GetSystemMetrics(SM_CXSCREEN);
  const int line = screen / 3;
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (line <= 0 || !SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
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

}  // namespace

int message_box(void* owner, const wchar_t* text, const wchar_t* caption, unsigned type) {
  to_stderr(utf8(caption).c_str(), utf8(text).c_str());
  const std::wstring shown = box_text_fitted(owner, text != nullptr ? text : L"");
  return MessageBoxW(static_cast<HWND>(owner), shown.c_str(), caption, type);
}

int message_box(void* owner, const char* text, const char* caption, unsigned type) {
  to_stderr(caption, text);
  const std::wstring shown = box_text_fitted(owner, wide(text != nullptr ? text : ""));
  return MessageBoxW(static_cast<HWND>(owner), shown.c_str(), wide(caption).c_str(), type);
}
