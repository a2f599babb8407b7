// Paths of the game folder and the default.xbe fields that name the release (portable part).
#include "launcher/game_folder.h"

#include <cwchar>

namespace {

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr size_t kOffBase = 260;
constexpr size_t kOffCert = 280;
constexpr size_t kCertOffTitleId = 8;
constexpr size_t kCertOffVersion = 172;

bool is_sep(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

bool xbe_cert_offset(const uint8_t* header, size_t size, uint32_t* offset) {
  if (size != kXbeHeaderBytes) return false;
  if (header[0] != 'X' || header[1] != 'B' || header[2] != 'E' || header[3] != 'H') return false;
  const uint32_t base = le32(header + kOffBase);
  const uint32_t cert = le32(header + kOffCert);
  if (cert <= base) return false;
  *offset = cert - base;
  return true;
}

int xbe_release_from_cert(const uint8_t* cert, size_t size) {
  if (size != kXbeCertBytes) return kReleaseNone;
  if (le32(cert + kCertOffTitleId) != kTorvaleTitleId) return kReleaseNone;
  switch (le32(cert + kCertOffVersion)) {
    case 2: return kReleaseEuropean;
    case 1: return kReleaseUs;
    default: return kReleaseNone;
  }
}

int xbe_release_from_image(const uint8_t* data, size_t size) {
  uint32_t offset = 0;
  if (size < kXbeHeaderBytes || !xbe_cert_offset(data, kXbeHeaderBytes, &offset)) {
    return kReleaseNone;
  }
  if (offset > size || size - offset < kXbeCertBytes) return kReleaseNone;
  return xbe_release_from_cert(data + offset, kXbeCertBytes);
}

bool launcher_path_join(const wchar_t* module_path, const wchar_t* name, wchar_t* out) {
  out[0] = L'\0';
  const size_t n = wcsnlen(module_path, kLauncherPathChars);
  if (n >= kLauncherPathChars) return false;  // the module path filled the buffer: it was cut
  const wchar_t* slash = wcsrchr(module_path, L'\\');
  if (!slash) return false;
  const size_t dir = size_t(slash - module_path) + 1;  // with the backslash
  const size_t name_len = wcslen(name);
  if (dir + name_len >= kLauncherPathChars) return false;
  wmemcpy(out, module_path, dir);
  wmemcpy(out + dir, name, name_len);
  out[dir + name_len] = L'\0';
  return true;
}

bool game_dir_acceptable(const wchar_t* dir) {
  if (!dir) return false;
  size_t n = wcsnlen(dir, kLauncherPathChars);
  if (n == 0 || n >= kLauncherPathChars) return false;
  while (n > 0 && is_sep(dir[n - 1])) --n;
  if (n == 0) return false;                            // "\" or "/": the current drive's root
  if (n == 2 && dir[1] == L':') return false;          // "C:" or "C:\"
  if (n >= 2 && is_sep(dir[0]) && is_sep(dir[1])) {    // "\\server\share" is a share's root
    size_t parts = 0;
    bool in_part = false;
    for (size_t i = 2; i < n; ++i) {
      if (is_sep(dir[i])) {
        in_part = false;
      } else if (!in_part) {
        in_part = true;
        ++parts;
      }
    }
    if (parts <= 2) return false;
  }
  return true;
}

const wchar_t* release_name(int release) {
  return release == kReleaseEuropean ? L"European" : L"US";
}
