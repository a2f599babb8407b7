// The host's own files on Windows: the wide file calls with paths in their long form (see
// host_file.h).
#include <windows.h>
#include <winternl.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/host_file.h"
#include "runtime/core/host_path.h"

namespace {

bool starts_with(const std::wstring& text, const wchar_t* start) {
  return text.compare(0, std::wcslen(start), start) == 0;
}

// The system's error of the last failed step, kept until it is asked for: the C runtime's own
// calls after a failure (fclose, a removal) may change the thread's last error.
thread_local DWORD t_error = 0;

DWORD note_error() {
  t_error = GetLastError();
  return t_error;
}

std::atomic<unsigned> s_fresh_serial{0};

// A new file at `name`, open for writing, made where nothing is: CREATE_NEW never opens through
// a link. When something has the name already (an old file, a link, a folder), the new file is
// made under a name of this process's own beside it and then renamed onto it, which replaces a
// file or a link itself (never what a link leads to) and fails on a folder. Nothing is deleted
// by name: under Wine, DeleteFileW on a link to a file deletes the file it leads to.
HANDLE create_fresh(const std::wstring& name) {
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, kShare, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) return h;
  if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
    note_error();
    return INVALID_HANDLE_VALUE;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::wstring own = name + L".made-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(s_fresh_serial.fetch_add(1));
    h = CreateFileW(own.c_str(), GENERIC_WRITE | DELETE, kShare, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      note_error();
      return INVALID_HANDLE_VALUE;
    }
    if (MoveFileExW(own.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) return h;
    note_error();
    // The file just made goes by its handle, never by its name (which another program could have
    // taken meanwhile).
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  t_error = ERROR_FILE_EXISTS;
  return INVALID_HANDLE_VALUE;
}

}  // namespace

std::wstring host_wide(const char* utf8) {
  if (utf8 == nullptr || utf8[0] == '\0') return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring wide(static_cast<size_t>(n - 1), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.data(), n);
  return wide;
}

std::string host_utf8(const wchar_t* wide) {
  if (wide == nullptr || wide[0] == L'\0') return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string utf8(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::wstring host_long_path(const std::wstring& path) {
  if (path.empty() || starts_with(path, L"\\\\?\\") || starts_with(path, L"\\\\.\\")) return path;
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
  if (starts_with(full, L"\\\\") && !starts_with(full, L"\\\\.\\") &&
      !starts_with(full, L"\\\\?\\")) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return path;  // a device ("NUL" is "\\.\NUL") or a path the system could not place
}

std::wstring host_long_path(const char* utf8_path) { return host_long_path(host_wide(utf8_path)); }

namespace {

// What the system's look at the name `at` (long form; the folder it lies in is one) that found
// nothing, with `error`, tells of a folder there.
HostFolderSpot missing_spot(const std::wstring& at, DWORD error) {
  // Under Wine, a link (of the host's own) at the name that leads below a file: the way to it has a
  // part that is no folder.
  if (error == ERROR_PATH_NOT_FOUND) return HostFolderSpot::kBelowFile;
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_CANT_RESOLVE_FILENAME) {
    return HostFolderSpot::kMakeable;  // not to be looked at (refused): the making decides
  }
  // Nothing has the name, or Wine shows nothing of a link there that leads nowhere (or round to
  // itself): its look in the folder for the name then finds the entry and shows none of it
  // (ERROR_NO_MORE_FILES, where nothing of the name gives ERROR_FILE_NOT_FOUND), and its making
  // of a folder there fails.
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW(at.c_str(), &found);
  const DWORD looked = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  return looked == ERROR_NO_MORE_FILES ? HostFolderSpot::kLinkNowhere : HostFolderSpot::kMakeable;
}

}  // namespace

HostFolderSpot host_folder_spot(const char* path) {
  const std::wstring full = host_long_path(path);
  // The drive's or the share's root, its separator included: "\\?\C:\", "\\?\UNC\server\share\".
  size_t root = 0;
  if (starts_with(full, L"\\\\?\\UNC\\")) {
    const size_t server_end = full.find(L'\\', 8);
    if (server_end == std::wstring::npos || server_end == 8) return HostFolderSpot::kNoRoot;
    const size_t share_end = full.find(L'\\', server_end + 1);
    if (share_end == server_end + 1) return HostFolderSpot::kNoRoot;
    root = share_end == std::wstring::npos ? full.size() : share_end + 1;
  } else if (starts_with(full, L"\\\\?\\") && full.size() >= 7 && full[5] == L':' &&
             full[6] == L'\\') {
    root = 7;
  } else {
    return HostFolderSpot::kMakeable;  // a form the system places itself: the making decides
  }
  std::wstring at = full.substr(0, root);
  if (at.back() != L'\\') at += L'\\';
  const DWORD root_attributes = GetFileAttributesW(at.c_str());
  if (root_attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED ? HostFolderSpot::kMakeable : HostFolderSpot::kNoRoot;
  }
  for (size_t start = root; start < full.size();) {
    size_t end = full.find(L'\\', start);
    if (end == std::wstring::npos) end = full.size();
    const size_t name_start = start;
    start = end + 1;
    if (end == name_start) continue;
    at.append(full, name_start, end - name_start);
    const DWORD attributes = GetFileAttributesW(at.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return missing_spot(at, GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return full.find_first_not_of(L'\\', start) == std::wstring::npos
                 ? HostFolderSpot::kFileThere
                 : HostFolderSpot::kBelowFile;
    }
    at += L'\\';
  }
  return HostFolderSpot::kMakeable;
}

std::wstring host_short_enough_path(const std::wstring& path) {
  if (path.empty() || path.size() < MAX_PATH) return path;
  return host_short_path(path);
}

std::wstring host_short_path(const std::wstring& path) {
  if (path.empty()) return path;
  const std::wstring full = host_long_path(path);
  std::wstring brief(full.size() + 1, L'\0');
  const DWORD n = GetShortPathNameW(full.c_str(), brief.data(), static_cast<DWORD>(brief.size()));
  if (n == 0 || n >= brief.size()) return std::wstring();
  brief.resize(n);
  // Without the long form's prefix, which the calls that need a short path do not take.
  if (brief.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    brief = L"\\\\" + brief.substr(8);
  } else if (brief.compare(0, 4, L"\\\\?\\") == 0) {
    brief = brief.substr(4);
  }
  return brief.size() < MAX_PATH ? brief : std::wstring();
}

std::wstring host_program_start_path(const std::wstring& path) {
  if (path.size() < MAX_PATH) return path;
  if (host_under_wine()) return std::wstring();
  return host_short_enough_path(path);
}

bool host_under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

namespace {

// A command-line argument as the system's rules split it back.
std::wstring argument_quoted(const std::wstring& text) {
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : text) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(2 * slashes, L'\\');
  return out + L"\"";
}

bool unix_start(const wchar_t* program, std::wstring command, HANDLE output) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE none =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = none;
  if (output != nullptr) si.hStdOutput = si.hStdError = output;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &si, &pi);
  const DWORD error = GetLastError();
  // Wine makes no Windows process for a Unix program: it answers no process handle, and leaves in
  // the thread handle's place whatever its own stack held there, often a handle that this process
  // holds for something else (the standard error stream, the folder of the named objects). The
  // thread handle is closed only with a process handle.
  if (pi.hProcess != nullptr) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  if (none != INVALID_HANDLE_VALUE) CloseHandle(none);
  SetLastError(error);
  return started != 0;
}

}  // namespace

bool host_unix_start(const wchar_t* program, std::wstring command) {
  return unix_start(program, std::move(command), nullptr);
}

bool host_unix_start(const wchar_t* program, const std::vector<std::wstring>& args,
                     void* output) {
  std::wstring command;
  for (const std::wstring& arg : args) command += (command.empty() ? L"" : L" ") + argument_quoted(arg);
  return unix_start(program, std::move(command), static_cast<HANDLE>(output));
}

namespace {

// Under Wine: the Windows path of a Unix path (its drive's), empty where Wine gives none.
std::wstring unix_to_windows(const std::string& unix_path) {
  using ToDos = wchar_t*(CDECL*)(const char*);
  static const auto to_dos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (to_dos == nullptr) return std::wstring();
  wchar_t* dos = to_dos(unix_path.c_str());
  if (dos == nullptr) return std::wstring();
  std::wstring path = dos;
  HeapFree(GetProcessHeap(), 0, dos);
  return path;
}

// Under Wine: the text of one of the host's own files (its Unix path), "" where it cannot be read.
// Its table files are made as they are read: their size is 0 until then.
std::string unix_file_text(const std::string& unix_path) {
  const std::wstring name = unix_to_windows(unix_path);
  const HANDLE h = name.empty() ? INVALID_HANDLE_VALUE
                                : CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char block[16384];
  DWORD got = 0;
  while (ReadFile(h, block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
  CloseHandle(h);
  return text;
}

// The blank-separated fields of a line.
std::vector<std::string> line_fields(const std::string& line) {
  std::vector<std::string> fields;
  for (size_t at = 0; at < line.size();) {
    const size_t stop = line.find(' ', at);
    const size_t end = stop == std::string::npos ? line.size() : stop;
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

bool options_read_only(const std::string& options) {
  for (size_t at = 0; at <= options.size();) {
    size_t end = options.find(',', at);
    if (end == std::string::npos) end = options.size();
    if (options.compare(at, end - at, "ro") == 0) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

std::vector<HostUnixMount> host_unix_mounts() {
  std::vector<HostUnixMount> mounts;
  const std::string text = unix_file_text("/proc/self/mountinfo");
  // A line: mount ID, parent ID, device, root, mount point, the mount's options, optional fields,
  // "-", the type, the source, the file system's options; blanks, tabs, line ends and backslashes
  // in a path are written as \ooo.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::vector<std::string> fields = line_fields(text.substr(at, end - at));
    at = end + 1;
    if (fields.size() < 6) continue;
    const std::string& coded = fields[4];
    const auto octal = [&coded](size_t i) { return coded[i] >= '0' && coded[i] <= '7'; };
    std::string point;
    for (size_t i = 0; i < coded.size(); ++i) {
      if (coded[i] == '\\' && i + 3 < coded.size() && octal(i + 1) && octal(i + 2) &&
          octal(i + 3)) {
        point += static_cast<char>((coded[i + 1] - '0') * 64 + (coded[i + 2] - '0') * 8 +
                                   (coded[i + 3] - '0'));
        i += 3;
      } else {
        point += coded[i];
      }
    }
    if (point.empty() || point[0] != '/') continue;
    const std::wstring path = unix_to_windows(point);
    // Only a path of a drive: "\\?\unix\..." is how Wine names what no drive reaches.
    if (path.size() < 3 || path[1] != L':') continue;
    // Read-only by the mount's own options or by its file system's (after the "-").
    bool read_only = options_read_only(fields[5]);
    for (size_t f = 6; f < fields.size(); ++f) {
      if (fields[f] != "-") continue;
      if (f + 3 < fields.size()) read_only = read_only || options_read_only(fields[f + 3]);
      break;
    }
    mounts.push_back({host_long_path(path), read_only});
  }
  return mounts;
}

std::vector<std::wstring> host_unix_mount_points() {
  std::vector<std::wstring> points;
  for (const HostUnixMount& mount : host_unix_mounts()) points.push_back(mount.point);
  return points;
}

bool host_unix_root() {
  // The host's table of this process: its real user, which Wine's server shares.
  const std::string text = unix_file_text("/proc/self/status");
  const size_t at = text.find("\nUid:");
  return at != std::string::npos && std::strtol(text.c_str() + at + 5, nullptr, 10) == 0;
}

std::string host_program_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::string();
    if (n < path.size()) {
      path.resize(n);
      return host_utf8(path.c_str());
    }
    if (path.size() > kHostLongPathUnits) return std::string();
    path.resize(path.size() * 2);
  }
}

FILE* host_file_open(const char* path, const char* mode) {
  t_error = 0;
  const std::wstring name = host_long_path(path);
  if (name.empty()) {
    t_error = ERROR_INVALID_NAME;
    SetLastError(t_error);
    return nullptr;
  }
  const bool binary = std::strchr(mode, 'b') != nullptr;
  DWORD access = GENERIC_READ;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  DWORD disposition = OPEN_EXISTING;
  int flags = _O_RDONLY;
  const char* stream_mode = binary ? "rb" : "r";
  if (mode[0] == 'w') {
    flags = _O_WRONLY;
    stream_mode = binary ? "wb" : "w";
  } else if (mode[0] == 'a') {
    access = GENERIC_WRITE;
    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    disposition = OPEN_ALWAYS;
    flags = _O_WRONLY | _O_APPEND;
    stream_mode = binary ? "ab" : "a";
  }
  const HANDLE h = mode[0] == 'w' ? create_fresh(name)
                                  : CreateFileW(name.c_str(), access, share, nullptr, disposition,
                                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (mode[0] != 'w') note_error();
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | (binary ? _O_BINARY : _O_TEXT));
  if (fd < 0) {
    CloseHandle(h);
    t_error = ERROR_TOO_MANY_OPEN_FILES;
    return nullptr;
  }
  FILE* f = _fdopen(fd, stream_mode);
  if (f == nullptr) {
    t_error = ERROR_NOT_ENOUGH_MEMORY;
    _close(fd);
  }
  return f;
}

FILE* host_file_open_new(const char* path) {
  t_error = 0;
  const std::wstring name = host_long_path(path);
  if (name.empty()) {
    t_error = ERROR_INVALID_NAME;
    return nullptr;
  }
  // DELETE, so that a copy written in part goes by this handle (host_file_discard).
  const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    note_error();
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
    CloseHandle(h);
    t_error = ERROR_TOO_MANY_OPEN_FILES;
    return nullptr;
  }
  FILE* f = _fdopen(fd, "wb");
  if (f == nullptr) {
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
    _close(fd);
    t_error = ERROR_NOT_ENOUGH_MEMORY;
  }
  return f;
}

void host_file_discard(FILE* f, const char* path) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  FILE_DISPOSITION_INFO gone{TRUE};
  const bool marked = h != INVALID_HANDLE_VALUE &&
                      SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
  std::fclose(f);
  if (!marked) host_file_remove(path);
}

std::string host_file_writer_id() {
  return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetCurrentThreadId());
}

bool host_file_replace(const char* from, const char* to) {
  t_error = 0;
  if (MoveFileExW(host_long_path(from).c_str(), host_long_path(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING) != 0) {
    return true;
  }
  note_error();
  return false;
}

std::wstring host_final_path(void* handle) {
  const HANDLE h = static_cast<HANDLE>(handle);
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) break;
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(n + 1);
  }
  // Wine answers ERROR_MORE_DATA for a path beyond 260 characters whatever the buffer; its name of
  // the handle's object is the same path in the form "\??\C:\...", which stands in there
  // (Windows names the object by its device instead, and never needs it).
  if (GetLastError() != ERROR_MORE_DATA) return std::wstring();
  struct Name {
    USHORT length;
    USHORT maximum;
    wchar_t* buffer;
  };
  using QueryObject = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<QueryObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
  if (query == nullptr) return std::wstring();
  std::vector<unsigned char> block(sizeof(Name) + 2 * kHostLongPathUnits + 16);
  ULONG got = 0;
  constexpr int kObjectNameInformation = 1;
  if (query(h, kObjectNameInformation, block.data(), static_cast<ULONG>(block.size()), &got) != 0) {
    return std::wstring();
  }
  const auto* name = reinterpret_cast<const Name*>(block.data());
  std::wstring nt(name->buffer, name->length / sizeof(wchar_t));
  if (nt.compare(0, 4, L"\\??\\") != 0) return std::wstring();
  return L"\\\\?\\" + nt.substr(4);
}

bool host_same_path(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && a.size() == b.size() &&
         CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring host_own_path(const std::wstring& path) {
  std::wstring full = host_long_path(path);
  while (full.size() > 7 && full.back() == L'\\') full.pop_back();  // a trailing separator
  const size_t slash = full.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash < 4 || slash + 1 >= full.size()) return std::wstring();
  // The folder the entry lies in, as it is reached (links on the way and all); a drive's root
  // with its separator ("\\?\C:\").
  std::wstring folder = full.substr(0, slash);
  if (folder.size() == 6 && folder[5] == L':') folder += L'\\';
  const HANDLE h =
      CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring own = host_final_path(h);
  CloseHandle(h);
  if (own.empty()) return own;
  if (own.back() != L'\\') own += L'\\';
  return own + full.substr(slash + 1);
}

HostEntry::HostEntry(const std::wstring& path, const std::wstring& own) {
  // The entry itself: a link of Windows' own is opened as the link. Shared for everything, so that
  // the judgement takes nothing from another program that has it open.
  const HANDLE h =
      CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error_ = GetLastError();
    kind_ = error_ == ERROR_FILE_NOT_FOUND || error_ == ERROR_PATH_NOT_FOUND ? kMissing : kFailed;
    return;
  }
  handle_ = h;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) {
    error_ = GetLastError();
    kind_ = kFailed;
    return;
  }
  attributes_ = tag.FileAttributes;
  // What the handle holds is the entry itself only where its final path is the entry's own.
  if (!host_same_path(host_final_path(h), own)) {
    kind_ = kLink;
    error_ = kHostErrorLink;
    return;
  }
  kind_ = (attributes_ & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                  (attributes_ & FILE_ATTRIBUTE_REPARSE_POINT) == 0
              ? kFolder
              : kFile;
}

HostEntry::~HostEntry() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

bool HostEntry::remove() {
  if (kind_ == kMissing) return true;
  if (kind_ != kFile && kind_ != kFolder) {
    SetLastError(error_);
    return false;
  }
  const HANDLE h = static_cast<HANDLE>(handle_);
  // A read-only file cannot be deleted until the attribute is cleared.
  if ((attributes_ & FILE_ATTRIBUTE_READONLY) != 0) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = (attributes_ & ~FILE_ATTRIBUTE_READONLY) != 0
                               ? (attributes_ & ~FILE_ATTRIBUTE_READONLY)
                               : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO gone{TRUE};
  if (!SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone)) {
    error_ = GetLastError();
    return false;
  }
  // Gone with the handle's close (or, when another program holds the file open, with its own).
  CloseHandle(h);
  handle_ = nullptr;
  kind_ = kMissing;
  return true;
}

bool host_folder_names(const std::wstring& path, const std::wstring& own,
                       std::vector<std::wstring>* names) {
  names->clear();
  const HANDLE h =
      CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) ||
      (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      !host_same_path(host_final_path(h), own)) {
    CloseHandle(h);
    SetLastError(kHostErrorLink);
    return false;
  }
  alignas(8) unsigned char block[16384];
  FILE_INFO_BY_HANDLE_CLASS step = FileIdBothDirectoryRestartInfo;
  bool ok = true;
  for (;;) {
    if (!GetFileInformationByHandleEx(h, step, block, sizeof block)) {
      ok = GetLastError() == ERROR_NO_MORE_FILES;
      break;
    }
    step = FileIdBothDirectoryInfo;
    for (size_t at = 0;;) {
      const auto* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(block + at);
      std::wstring name(e->FileName, e->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") names->push_back(std::move(name));
      if (e->NextEntryOffset == 0) break;
      at += e->NextEntryOffset;
    }
  }
  const DWORD error = GetLastError();
  CloseHandle(h);
  if (!ok) {
    names->clear();
    SetLastError(error);
  }
  return ok;
}

bool host_file_remove(const char* path) {
  t_error = 0;
  const std::wstring name = host_long_path(path);
  HostEntry entry(name, host_own_path(name));
  if (entry.kind() == HostEntry::kMissing) return true;
  if (entry.kind() == HostEntry::kFolder) {
    t_error = ERROR_ACCESS_DENIED;  // as the system's delete of a folder answers
    return false;
  }
  if (entry.remove()) return true;
  t_error = entry.error();
  return false;
}

bool host_file_last_missing() {
  return t_error == ERROR_FILE_NOT_FOUND || t_error == ERROR_PATH_NOT_FOUND;
}

bool host_file_last_busy() {
  return t_error == ERROR_ACCESS_DENIED || t_error == ERROR_SHARING_VIOLATION;
}

bool host_file_last_exists() {
  return t_error == ERROR_FILE_EXISTS || t_error == ERROR_ALREADY_EXISTS;
}

std::string host_error_words(unsigned long error) {
  wchar_t* message = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string said = n > 0 && message != nullptr ? host_utf8(message) : std::string();
  if (message != nullptr) LocalFree(message);
  while (!said.empty() &&
         (said.back() == '\n' || said.back() == '\r' || said.back() == ' ' || said.back() == '.')) {
    said.pop_back();
  }
  return said;
}

std::string host_file_error_text() {
  const DWORD error = t_error != 0 ? t_error : GetLastError();
  std::string text = "error " + std::to_string(error);
  const std::string said = host_error_words(error);
  if (!said.empty()) text += ": " + said;
  return text;
}

FILE* host_file_reopen(const char* path, const char* mode, FILE* stream) {
  t_error = 0;
  const std::wstring name = host_long_path(path);
  if (name.empty()) return nullptr;
  // "w" makes the file anew, as host_file_open does (a device such as NUL is no file to make).
  if (mode[0] == 'w' && starts_with(name, L"\\\\?\\")) {
    const HANDLE h = create_fresh(name);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    CloseHandle(h);
  }
  const std::wstring wide_mode = host_wide(mode);
  return _wfreopen(name.c_str(), wide_mode.c_str(), stream);
}

// See host_file.h.
void* host_folder_make(const std::wstring& wide, unsigned long access, unsigned long share) {
  using Create = LONG(WINAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*, IO_STATUS_BLOCK*,
                               LARGE_INTEGER*, ULONG, ULONG, ULONG, ULONG, void*, ULONG);
  using NtName = BOOLEAN(WINAPI*)(const wchar_t*, UNICODE_STRING*, wchar_t**, void*);
  using ToError = ULONG(WINAPI*)(LONG);
  using Free = void(WINAPI*)(UNICODE_STRING*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto entry = [ntdll](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(ntdll, name));
  };
  static const auto create = reinterpret_cast<Create>(entry("NtCreateFile"));
  static const auto nt_name = reinterpret_cast<NtName>(entry("RtlDosPathNameToNtPathName_U"));
  static const auto to_error = reinterpret_cast<ToError>(entry("RtlNtStatusToDosError"));
  static const auto release = reinterpret_cast<Free>(entry("RtlFreeUnicodeString"));
  if (create == nullptr || nt_name == nullptr || to_error == nullptr || release == nullptr) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return nullptr;
  }
  // The path as the host's own calls take it (relative to the current folder, its dots and
  // separators resolved), in the system's form.
  UNICODE_STRING name{};
  if (wide.empty() || !nt_name(wide.c_str(), &name, nullptr, nullptr)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  // Where the new folder will lie, taken before it is made: the final path of the folder that will
  // hold it, and its name ("\??\C:\..." read as "\\?\C:\...").
  const std::wstring nt(name.Buffer, name.Length / sizeof(wchar_t));
  const std::wstring own =
      nt.compare(0, 4, L"\\??\\") == 0 ? host_own_path(L"\\\\?\\" + nt.substr(4)) : std::wstring();
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  const LONG status = create(
      &h, access, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, FILE_CREATE,
      FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, 0);
  release(&name);
  if (status < 0) {
    SetLastError(to_error(status));
    return nullptr;
  }
  // Wine's server makes the folder and then opens it by its name, which follows a link that another
  // program put there in between: the handle then holds whatever the link leads to. A handle that
  // holds anything but the folder at the name made is none of the create's.
  if (own.empty() || !host_same_path(host_final_path(h), own)) {
    CloseHandle(h);
    SetLastError(ERROR_ALREADY_EXISTS);
    return nullptr;
  }
  return h;
}
