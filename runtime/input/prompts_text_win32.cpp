// Key-cap labels drawn with GDI: the text is rendered white on black into a DIB section with an
// antialiased bold font and its coverage blended into the canvas.
#include <windows.h>

#include "runtime/input/prompts.h"

void canvas_text(Canvas* c, const char* text, int x, int y, int width, int height,
                 uint32_t colour) {
  if (width <= 0 || height <= 0 || text == nullptr) return;
  wchar_t wide[32];
  const int chars = MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 32);
  // The count includes the terminator, so 1 means empty; text too long for the 32 units gives 0.
  if (chars <= 1) return;  // empty, or it does not convert
  const int length = chars - 1;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  // With row 0 at the top, bitmap rows line up with canvas rows in the copy below.
  bi.bmiHeader.biHeight = -height;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    DeleteDC(dc);
    return;
  }
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HFONT font = nullptr;
  SIZE size = {};
  // Tries sizes downward and keeps the first whose width fits: a box 20 high starts at 16. If none
  // down to 6 fits, nothing is drawn but the bitmap and device context are still released.
  for (int n = 4 * height / 5; n >= 6; --n) {
    HFONT f =
        CreateFontW(-n, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Segoe UI");
    if (f == nullptr) continue;
    HGDIOBJ before = SelectObject(dc, f);
    SIZE s = {};
    const bool measured = GetTextExtentPoint32W(dc, wide, length, &s) != 0;
    // A font must not be deleted while selected, so it is taken out before either outcome.
    SelectObject(dc, before);
    if (measured && s.cx <= width) {
      font = f;
      size = s;
      break;
    }
    DeleteObject(f);
  }
  if (font != nullptr) {
    HGDIOBJ old_font = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, OPAQUE);
    TextOutW(dc, (width - size.cx) / 2, (height - size.cy) / 2, wide, length);
    // GDI may batch drawing; the flush makes sure the text is in the bitmap before its memory is
    // read directly.
    GdiFlush();
    const auto* px = static_cast<const uint32_t*>(bits);
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) {
        // White on black makes any one channel the coverage: 128 blends at about 0.5.
        const uint32_t v = px[static_cast<size_t>(row) * width + col] & 0xFF;
        if (v > 0) canvas_blend(c, x + col, y + row, colour, v / 255.0);
      }
    }
    SelectObject(dc, old_font);
    DeleteObject(font);
  }
  // The bitmap too has to be deselected before it can be deleted.
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}
