// Stands in for torvale_qev_recomp_eu.exe in the game program's tests: writes its command line and
// its RECOMP_ / XBOX_ environment variables (UTF-8, one per line, after the command line) to
// "eu_run.txt" beside itself and exits with 0.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.pop_back();
  return out;
}

}  // namespace

int wmain() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 2;
  wchar_t* slash = std::wcsrchr(path, L'\\');
  if (slash == nullptr) return 2;
  std::wcscpy(slash + 1, L"eu_run.txt");
  std::string record = utf8(GetCommandLineW()) + "\n";
  wchar_t* env = GetEnvironmentStringsW();
  for (const wchar_t* p = env; *p != L'\0'; p += std::wcslen(p) + 1) {
    if (std::wcsncmp(p, L"RECOMP_", 7) == 0 || std::wcsncmp(p, L"XBOX_", 5) == 0) {
      record += utf8(p) + "\n";
    }
  }
  FreeEnvironmentStringsW(env);
  // Written under another name first, so a reader never sees half a record.
  std::wstring temp = std::wstring(path) + L".tmp";
  FILE* f = _wfopen(temp.c_str(), L"wb");
  if (f == nullptr) return 2;
  std::fwrite(record.data(), 1, record.size(), f);
  std::fclose(f);
  return MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING) ? 0 : 2;
}
