// Helpers of the launcher's window tests: files, windows of a process, message boxes, a PNG
// writer for screenshots and a whole default.xbe.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/message_box.h"
#include "runtime/core/xbe_test_writer.h"

namespace gui_test {

inline std::wstring exe_dir() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path);
  return s.substr(0, s.rfind(L'\\'));
}

inline bool write_file(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const bool ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &put, nullptr) &&
                  put == bytes.size();
  CloseHandle(f);
  return ok;
}

inline std::string read_file(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(f);
  return out;
}

inline bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Removes a folder tree (test folders only).
inline void remove_tree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        remove_tree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

// A fresh folder under the temporary folder.
inline std::wstring make_temp_dir(const wchar_t* tag) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  static std::atomic<int> serial{0};
  std::wstring dir = std::wstring(tmp) + L"launcher_" + tag + L"_" +
                     std::to_wstring(GetCurrentProcessId()) + L"_" +
                     std::to_wstring(serial.fetch_add(1));
  remove_tree(dir);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

// A whole default.xbe of `size` bytes with the given title ID and certificate version.
inline std::string xbe_bytes(uint32_t title_id, uint32_t cert_version, size_t size = 4096) {
  const std::vector<uint8_t> f = test_xbe_of_size(title_id, cert_version, size);
  return std::string(f.begin(), f.end());
}

inline std::wstring window_text(HWND w) {
  wchar_t text[1024] = {};
  GetWindowTextW(w, text, 1024);
  return text;
}

inline std::wstring class_name(HWND w) {
  wchar_t name[128] = {};
  GetClassNameW(w, name, 128);
  return name;
}

// The visible dialog-class windows of process `pid` titled `title` (any process when pid is 0).
inline std::vector<HWND> dialogs_of(DWORD pid, const std::wstring& title) {
  struct Search {
    DWORD pid;
    std::wstring title;
    std::vector<HWND> found;
  } search{pid, title, {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if ((s->pid == 0 || owner == s->pid) && IsWindowVisible(w) &&
            class_name(w) == L"#32770" && window_text(w) == s->title) {
          s->found.push_back(w);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The longest static text inside a window (a message box's message), as it is shown.
inline std::wstring box_shown_text(HWND box) {
  std::wstring best;
  EnumChildWindows(
      box,
      [](HWND w, LPARAM p) -> BOOL {
        auto* best = reinterpret_cast<std::wstring*>(p);
        if (class_name(w) == L"Static") {
          std::wstring t = window_text(w);
          if (t.size() > best->size()) *best = t;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&best));
  return best;
}

// A message box's message as the program gave it: without the breaks put into a word too wide for
// a line (runtime/core/message_box.h).
inline std::wstring box_message(HWND box) {
  std::wstring text = box_shown_text(box);
  for (size_t at = 0; (at = text.find(kBoxBreak, at)) != std::wstring::npos;) {
    text.erase(at, std::wcslen(kBoxBreak));
  }
  return text;
}

// Answers the message boxes titled `title` of process `pid` (dialogs without a progress bar)
// with OK and keeps their texts, until stopped. Each box is answered once: one that is still
// closing when it is looked at again is not counted twice.
class BoxAnswerer {
 public:
  BoxAnswerer(DWORD pid, std::wstring title) : pid_(pid), title_(std::move(title)) {
    thread_ = std::thread([this] {
      std::vector<HWND> answered;
      while (!stop_) {
        for (HWND box : dialogs_of(pid_, title_)) {
          if (GetDlgItem(box, 1021)) continue;  // the progress dialog, not a message box
          if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
          std::wstring text = box_message(box);
          if (text.empty()) continue;  // not laid out yet
          {
            std::lock_guard<std::mutex> lock(mutex_);
            texts_.push_back(text);
          }
          answered.push_back(box);
          PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        Sleep(20);
      }
    });
  }
  ~BoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::wstring> texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

 private:
  DWORD pid_;
  std::wstring title_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::wstring> texts_;
  std::thread thread_;
};

// A PNG file of 24-bit rows (top-down, RGB), stored without compression.
inline bool write_png(const std::wstring& path, int w, int h, const std::vector<uint8_t>& rgb) {
  auto crc32 = [](const uint8_t* p, size_t n, uint32_t c = 0) {
    c = ~c;
    for (size_t i = 0; i < n; ++i) {
      c ^= p[i];
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
  };
  auto be32 = [](std::string& s, uint32_t x) {
    for (int i = 3; i >= 0; --i) s.push_back(char(x >> (8 * i)));
  };
  auto chunk = [&](std::string& out, const char* type, const std::string& data) {
    be32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    be32(out, crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  };
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back('\0');
    raw.append(reinterpret_cast<const char*>(rgb.data()) + size_t(y) * w * 3, size_t(w) * 3);
  }
  std::string z = "\x78\x01";
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
    const bool last = at + n >= raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(char(n & 0xFF));
    z.push_back(char(n >> 8));
    z.push_back(char(~n & 0xFF));
    z.push_back(char((~n >> 8) & 0xFF));
    z.append(raw, at, n);
    at += n;
    if (last) break;
  }
  be32(z, (b << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  be32(ihdr, uint32_t(w));
  be32(ihdr, uint32_t(h));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  return write_file(path, png);
}

// A 32-bit top-down bitmap selected into a memory device context of its own, to draw into or copy
// the screen into; pixel(x, y) is 0x00RRGGBB.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<const uint32_t*>(bits);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool ok() const { return bits_ != nullptr; }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // After drawing: GdiFlush() first.
  uint32_t pixel(int x, int y) const { return bits_[size_t(y) * width_ + x] & 0xFFFFFF; }
  // Copies the screen's pixels from `left`, `top` on.
  bool copy_screen(int left, int top) {
    HDC screen = GetDC(nullptr);
    const bool copied = BitBlt(dc_, 0, 0, width_, height_, screen, left, top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    return copied;
  }

 private:
  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  const uint32_t* bits_ = nullptr;
};

// A screenshot of a window's on-screen rectangle.
inline bool screenshot(HWND w, const std::wstring& path) {
  RECT r;
  GetWindowRect(w, &r);
  Canvas shot(r.right - r.left, r.bottom - r.top);
  if (!shot.ok() || !shot.copy_screen(r.left, r.top)) return false;
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(shot.width()) * shot.height() * 3);
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const uint32_t c = shot.pixel(x, y);
      rgb.push_back(uint8_t(c >> 16));
      rgb.push_back(uint8_t(c >> 8));
      rgb.push_back(uint8_t(c));
    }
  }
  return write_png(path, shot.width(), shot.height(), rgb);
}

// Runs the window messages of this thread for `ms` milliseconds.
inline void pump(int ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  do {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Sleep(5);
  } while (GetTickCount64() < end);
}

}  // namespace gui_test
