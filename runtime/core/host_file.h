// Files the programs read and write by themselves (the settings and bindings files, the log, the
// crash report, the screenshots), named by their UTF-8 host path (host_path.h) of any length.
//
// On Windows every call goes to the system's wide file calls with the path in its long form
// ("\\?\" before the absolute, normalised path, host_long_path), which take paths beyond the 260
// characters that the narrow calls and the C runtime's narrow fopen are held to. Elsewhere they
// are the C library's and POSIX calls.
//
// A file made anew never writes through a link: it is made where nothing is, and whatever had
// its name (an old file, a link) is replaced by it in one step (a link itself, never the file it
// leads to); a folder of its name stays and the file is not made.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Opens the file at `path` as a C stream, as fopen does with `mode` ("r", "rb", "w", "wb", "a",
// "ab"). "w" makes the file anew (see above); "a" appends to it, making it when it is missing.
// Null when it cannot be opened.
FILE* host_file_open(const char* path, const char* mode);

enum class HostFileRead {
  kRead,       // *content holds the whole file
  kMissing,    // nothing of that name (or no folder of the path) exists
  kNotOpened,  // it exists but cannot be opened for reading (a folder, refused, in use)
  kFailed,     // it opened, but a read failed or it is too large to hold: *content is partial
};
// Appends the whole file at `path` to *content, read in binary.
HostFileRead host_file_read(const char* path, std::string* content);

// Writes `size` bytes as the whole content of the file at `path`: into "<path>.new" beside it,
// made anew, which then takes the file's place in one step. A failed step leaves the file as it
// was and no "<path>.new" behind, and writes one line on standard error (in the game program
// without a console, the log), beginning with `tag`, that says which file was not written, which
// step failed and the system's error. True when the file holds the data.
bool host_file_write_whole(const char* path, const void* data, size_t size, const char* tag);

// Puts the file `from` in the place of `to` in one step (a file or link named `to` is replaced,
// never followed). False when it could not.
bool host_file_replace(const char* from, const char* to);

// Removes a file that the program made itself (under Wine the system's delete of a link removes
// the file it leads to, so it is no call for names another may have made). True when nothing of
// that name is left.
bool host_file_remove(const char* path);

// Whether the last failed call above failed because nothing of the name (or no folder on the
// way) exists.
bool host_file_last_missing();

// The system's error of the last failed call above, as text for a line ("error 5: access
// denied" on Windows, the C library's text elsewhere).
std::string host_file_error_text();

#ifdef _WIN32
// The long form of a path for the system's wide calls: "\\?\" and the absolute path with "." and
// ".." resolved and every "/" made "\" ("\\?\UNC\" for a share); a path already in that form as it
// is. A device name ("NUL") and what the system cannot make absolute stay as they are.
std::wstring host_long_path(const std::wstring& path);
std::wstring host_long_path(const char* utf8_path);

// The system's words for an error code, in UTF-8, without the line end and the closing full stop;
// empty when the system has none.
std::string host_error_words(unsigned long error);

// UTF-8 and UTF-16 both ways (the programs' narrow paths are UTF-8, host_path.h); empty for an
// empty text or one that does not convert.
std::wstring host_wide(const char* utf8);
std::string host_utf8(const wchar_t* wide);

// The running program's full path in UTF-8, of any length; empty when the system gives none.
std::string host_program_path();

// Reopens a standard stream on the file at `path` as freopen does, the path in its long form; "w"
// makes the file anew as host_file_open does. Null when it could not.
FILE* host_file_reopen(const char* path, const char* mode, FILE* stream);
#endif
