// Paths of the install worker: the long form ("\\?\C:\..." or "\\?\UNC\server\share\..."), by which
// every file it reads, writes or removes is named, so that paths beyond 260 characters work.
// Windows only.
#pragma once

#include <cstddef>
#include <string>

namespace installer {

// "." or "..".
bool is_dot_name(const wchar_t* n);
// The absolute, normalised form of `path` (".." and "." resolved) into `out` (kLauncherPathChars
// characters); false when it does not fit.
bool full_path(const wchar_t* path, wchar_t* out);
// `base` (a long path) and a relative path below it.
std::wstring long_join(const std::wstring& base, const wchar_t* relative);
// The characters of a long path's root: "\\?\C:\" (7), "\\?\UNC\server\share\" (up to its
// fourth backslash after the prefix); 0 when it has none of these forms.
size_t long_root_length(const std::wstring& p);

}  // namespace installer
