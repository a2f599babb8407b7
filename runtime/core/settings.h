// The user's settings (torvale.ini) and the keyboard-and-mouse bindings file (mkb.ini), both
// beside the running program.
//
// The game program and the launcher share this module. The operations without a path
// (settings_load, settings_write_int, mkb_ini_ensure, ...) find the files beside the program and
// are built for Windows only (settings_win32.cpp); the ones that take a path or text are portable
// and carry all the parsing and text generation.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The process-wide settings record. Each field is a single word; other threads read it without
// locks.
struct SettingsKeys {
  int fullscreen = 0;       // 0 or 1
  int window_width = 1280;  // 320 to 16384
  int window_height = 720;  // 240 to 16384
  int render_scale = 0;     // 0 to 4; 0 = fit the monitor
  int widescreen = 1;       // 0 or 1
  int vsync = 0;            // 0 or 1
  int keyboard_mouse = 1;   // 0 or 1
  int skip_intros = 1;      // 0 or 1
  int language = 0;         // 0 Auto, 1 English, 2 French, 3 German, 4 Spanish, 5 Italian, 6 Dutch
  int log = 0;              // 0 or 1
};

extern SettingsKeys g_settings;

// The texts written when a file is missing (CR LF line ends).
extern const char kSettingsDefaultText[];
extern const char kMkbDefaultText[];

// File names, looked up beside the program.
inline constexpr const char kSettingsFileName[] = "torvale.ini";
inline constexpr const char kMkbFileName[] = "mkb.ini";

// --- portable ---------------------------------------------------------------------------------

// Applies one key (compared without regard to case) and its value to g_settings; values out of
// range, unknown language names and unknown keys leave the record as it was.
void settings_apply_key(const char* key, const char* value);

// Reads the settings file at `path` into g_settings; when it cannot be opened for reading it is
// created with the default text and the record keeps its values.
void settings_load_file(const char* path);

// The integer at the start of `text`: leading blanks and a sign allowed, reading stops at the
// first non-digit, no digits give 0. Saturates instead of overflowing.
int settings_parse_int(const char* text);

// "Auto", "English", ... for 0 to 6; "Auto" for any other number.
const char* settings_language_name(int number);

// A language number from 1 to 6 is kept; otherwise the Windows primary language identifier
// `primary_lang` of the user's display language picks one (English when it is none of ours).
int settings_language_from_primary(int number, int primary_lang);

// The path of `file_name` in the folder of `program_path` (everything after the last backslash
// replaced). False when there is no backslash or the result would not fit in `cap` bytes.
bool settings_path_beside(const char* program_path, const char* file_name, char* out, size_t cap);

// The lines of a settings or bindings file: a line ends at LF, at CR LF or at a CR alone (the
// line ends of old Mac editors); the last one may have none. For the line that starts at `pos`,
// returns where the next one starts and sets *text_end to the end of its text (before its line
// end).
size_t ini_next_line(const std::string& content, size_t pos, size_t* text_end);

// The most characters of a line that a reader takes at once; a longer line is read as several
// pieces.
inline constexpr size_t kIniPieceChars = 255;

// Calls piece(text) for each piece of each line of `content` in order, the text NUL-terminated and
// without its line end (an empty line gives one empty piece).
template <typename Piece>
void ini_for_each_piece(const std::string& content, Piece&& piece) {
  size_t pos = 0;
  while (pos < content.size()) {
    size_t text_end = pos;
    const size_t next = ini_next_line(content, pos, &text_end);
    do {
      char text[kIniPieceChars + 1];
      const size_t n = text_end - pos < kIniPieceChars ? text_end - pos : kIniPieceChars;
      content.copy(text, n, pos);
      text[n] = 0;
      pos += n;
      piece(text);
    } while (pos < text_end);
    pos = next;
  }
}

// Appends the rest of the open file `f` to *content; false when a read fails.
bool ini_read_rest(FILE* f, std::string* content);

// `content` with the last line that sets `key` (the one whose value a reader keeps) replaced by
// "key = value\r\n", or that line appended when none does; every other byte is kept.
std::string ini_replace_value(const std::string& content, const char* key, const char* value);

// Replaces one key's value in the file at `path` (the template text stands for a missing file).
// The new text is written to a file beside it, which replaces the old file only when it was
// written in full: a failed write leaves the old file as it was.
void ini_set_value(const char* path, const char* template_text, const char* key, const char* value);

// Creates the bindings file at `path` with its default text when it cannot be opened for reading.
void mkb_ini_ensure_file(const char* path);

// The number after "=" on the last line of the bindings file at `path` whose key is `key` (the
// line the game's reading keeps, and the one a write replaces); `default_value` when the file or
// the key is missing.
double mkb_read_float_file(const char* path, const char* key, double default_value);

// --- beside the running program (Windows) ------------------------------------------------------

void settings_load();
void settings_write_int(const char* key, int value);
void settings_write_text(const char* key, const char* text);
void mkb_ini_ensure();
double mkb_read_float(const char* key, double default_value);
void mkb_write_text(const char* key, const char* text);
// A number from 1 to 6 is kept; otherwise the user's display language decides.
int settings_language_auto(int number);

// Replaces `to` with `from` in one step (the old file stays when this fails). Used by the safe
// write of a whole file.
bool settings_replace_file(const char* from, const char* to);
