// The settings dialog's lists and values (portable part).
#include "launcher/settings_logic.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "runtime/core/host_path.h"
#include "runtime/core/save_dir.h"
#include "runtime/input/mkb_bindings.h"

namespace {

struct Size {
  int w, h;
};
constexpr Size kWindowSizes[] = {{960, 540},   {960, 720},   {1280, 720},  {1280, 960},
                                 {1366, 768},  {1600, 900},  {1600, 1200}, {1920, 1080},
                                 {2560, 1440}, {3840, 2160}};

}  // namespace

int render_scale_auto_for(int w, int h, bool widescreen) {
  if (!widescreen && (w * 3) / 4 >= h) w = (h * 4) / 3;
  int scale = (h + 479) / 480;
  const int by_width = (w + 639) / 640;
  if (by_width > scale) scale = by_width;
  if (scale < 1) scale = 1;
  if (scale > 4) scale = 4;
  return scale;
}

int window_size_list(int monitor_w, int monitor_h, int w, int h,
                     WindowSizeItem out[kWindowSizeItemsMax]) {
  int n = 0;
  bool have_current = false;
  for (const Size& s : kWindowSizes) {
    const bool same = s.w == w && s.h == h;
    if ((s.w <= monitor_w && s.h <= monitor_h) || same) {
      out[n++] = {s.w, s.h, false};
      have_current |= same;
    }
  }
  if (!have_current) out[n++] = {w, h, true};
  return n;
}

void window_size_text(const WindowSizeItem& item, wchar_t* out, size_t cap) {
  swprintf(out, cap, item.current ? L"%d \u00d7 %d (current)" : L"%d \u00d7 %d", item.w, item.h);
}

void sharpness_text(int n, int auto_scale, wchar_t* out, size_t cap) {
  if (n == 0) {
    swprintf(out, cap, L"Auto (%dx for this monitor)", auto_scale);
  } else {
    swprintf(out, cap, L"%dx \u2013 %d\u00d7%d%ls", n, 640 * n, 480 * n,
             n == 1 ? L" (original)" : L"");
  }
}

int sensitivity_from_mkb(double sens) {
  const double x = sens * 20.0 + 0.5;
  // Truncation gives at most 4 exactly when x < 5 (negative values truncate toward zero); the
  // comparison is made before converting so huge values and not-a-number stay defined.
  if (!(x >= 5.0)) return kSensitivityMin;
  if (x >= 81.0) return kSensitivityMax;
  return int(x);
}

void sensitivity_text(int position, char* out, size_t cap) {
  snprintf(out, cap, "%.2f", position / 20.0);
}

void sensitivity_value_text(double sens, char* out, size_t cap) {
  for (int decimals = 2; decimals <= 6; ++decimals) {
    snprintf(out, cap, "%.*f", decimals, sens);
    if (strtod(out, nullptr) == sens) return;
  }
  // Six decimals, rounded, where the game takes what they say.
  snprintf(out, cap, "%.6f", sens);
  const double rounded = strtod(out, nullptr);
  if (rounded > 0 && rounded < kMkbSensLimit) return;
  if (rounded >= kMkbSensLimit && sens < kMkbSensLimit) {
    // Rounded up to the limit (99.9999999 would read 100, which the game refuses): the six
    // decimals below the value instead.
    constexpr long long kMicro = 1000000;
    const long long below = static_cast<long long>(kMkbSensLimit) * kMicro - 1;
    long long micro = static_cast<long long>(sens * kMicro);  // 1e8 for the values next to 100
    if (micro > below) micro = below;
    snprintf(out, cap, "%lld.%06lld", micro / kMicro, micro % kMicro);
    return;
  }
  snprintf(out, cap, "%g", sens);  // below a millionth (and what the game never reads)
}

std::string saves_base_dir(const char* save_dir, const char* local_app_data) {
  const SaveDirReading named = save_dir_take(save_dir);
  if (!named.folder.empty()) return named.folder;
  if (local_app_data == nullptr) return std::string();
  const size_t n = host_path_units(local_app_data);
  if (n < 1 || n > 243) return std::string();
  return std::string(local_app_data) + "\\marrowkeep";
}
