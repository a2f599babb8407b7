// The user's settings (torvale.ini) and the keyboard-and-mouse bindings file (mkb.ini), both
// beside the running program.
//
// The game program and the launcher share this module. The operations without a path
// (settings_load, settings_write_int, mkb_ini_ensure, ...) find the files beside the program and
// are built for Windows only (settings_win32.cpp); the ones that take a path or text are portable
// and carry all the parsing and text generation.
#pragma once

#include <cstddef>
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

// Reads the settings file at `path` into g_settings; when nothing of that name exists it is
// created with the default text and the record keeps its values. A file that exists but cannot
// be read whole is told on standard error and left as it is; what was read of it counts.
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
// replaced), of any length. False when there is no backslash.
bool settings_path_beside(const std::string& program_path, const char* file_name,
                          std::string* out);

// The lines of a settings or bindings file: a line ends at LF, at CR LF or at a CR alone (the
// line ends of old Mac editors); the last one may have none. For the line that starts at `pos`,
// returns where the next one starts and sets *text_end to the end of its text (before its line
// end).
size_t ini_next_line(const std::string& content, size_t pos, size_t* text_end);

// The most characters of a line that a reader takes at once; a longer line is read as several
// pieces, each of which the readers take as a line of its own.
inline constexpr size_t kIniPieceChars = 255;

// The bytes of the UTF-8 character that begins at `at`, all of it before `end`: 1 to 4, or 0 where
// the bytes there are no character (a byte that begins none, an overlong form, an encoded
// surrogate, a value beyond U+10FFFF, a sequence cut short).
inline size_t ini_utf8_char_bytes(const std::string& content, size_t at, size_t end) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(content[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // what the second byte may be
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) low = 0xA0;   // below: an overlong form
    if (lead == 0xED) high = 0x9F;  // above: a surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) low = 0x90;   // below: an overlong form
    if (lead == 0xF4) high = 0x8F;  // above: beyond U+10FFFF
  } else {
    return 0;
  }
  if (end - at < n || byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t k = 2; k < n; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// The bytes of the next piece of a line whose text runs from `pos` to `text_end`: all of them, or
// kIniPieceChars, less the first bytes of a UTF-8 character that the piece's edge would cut (the
// character goes whole to the next piece, so that a write that puts pieces on lines of their own
// keeps the player's characters whole). Bytes that are no UTF-8 character there (each sequence
// judged whole, ini_utf8_char_bytes) are cut where they lie.
inline size_t ini_piece_length(const std::string& content, size_t pos, size_t text_end) {
  if (text_end - pos <= kIniPieceChars) return text_end - pos;
  const size_t cut = pos + kIniPieceChars;
  // Only one character can reach across the edge: the bytes between its start and the edge are
  // continuation bytes, which begin none.
  for (size_t back = 1; back <= 3; ++back) {
    if (ini_utf8_char_bytes(content, cut - back, text_end) > back) return kIniPieceChars - back;
  }
  return kIniPieceChars;
}

// One piece of a line as the readers take it.
struct IniPiece {
  char* text;          // the piece, NUL-terminated, without the line end (a copy, may be changed)
  size_t start;        // where it lies in the content
  size_t end;
  size_t line_start;   // where its line starts
  size_t line_end;     // where the text of its line ends (its line end follows)
  size_t next;         // where the next line starts
};

// Calls piece(IniPiece&) for each piece of each line of `content` in order (an empty line gives
// one empty piece).
template <typename Piece>
void ini_for_each_piece(const std::string& content, Piece&& piece) {
  size_t pos = 0;
  while (pos < content.size()) {
    size_t text_end = pos;
    const size_t line_start = pos;
    const size_t next = ini_next_line(content, pos, &text_end);
    do {
      char text[kIniPieceChars + 1];
      const size_t n = ini_piece_length(content, pos, text_end);
      content.copy(text, n, pos);
      text[n] = 0;
      IniPiece at{text, pos, pos + n, line_start, text_end, next};
      pos += n;
      piece(at);
    } while (pos < text_end);
    pos = next;
  }
}

// The two files' grammars: how their readings take a key and a value from a piece.
enum class IniGrammar {
  // torvale.ini: the piece trimmed; skipped when empty or when it begins with "#", ";" or "[";
  // cut at its first "="; the key and the value trimmed. Keys are compared without regard to
  // case.
  kSettings,
  // mkb.ini, as the input library's bindings reader takes it: skipped without "=" or when its
  // first character that is no blank is ";" or "#"; cut at the first "="; the value cut at its
  // first ";"; the key from its first non-blank to the next blank; the value without leading
  // blanks. A setting's key is compared exactly (binding names, which the writer never writes,
  // without regard to case).
  kBindings,
};

// The key and value the reading of `grammar` takes from the piece (which it changes), or false
// for a piece that sets nothing.
bool ini_piece_entry(IniGrammar grammar, char* piece, char** key, char** value);

// `content` with the piece that the reading of `grammar` last takes `key` from (the one whose
// value the reading keeps) replaced by the line "key = value\r\n", or that line appended when
// no piece sets the key. A piece inside a long line becomes a line of its own: the part of its
// line before it ends with CR LF, the part after it stays on a line of its own; every other byte
// is kept.
std::string ini_replace_value(const std::string& content, IniGrammar grammar, const char* key,
                              const char* value);

// Replaces one key's value in the file at `path` (the template text stands for a missing file).
// The new text is written to a file beside it, which replaces the old file only when it was
// written in full (host_file_write_whole): a failed write leaves the old file as it was and says
// so on standard error; so does a file that exists but cannot be read whole, which is not
// written.
void ini_set_value(const char* path, IniGrammar grammar, const char* template_text, const char* key,
                   const char* value);

// Creates the bindings file at `path` with its default text when nothing of that name exists.
void mkb_ini_ensure_file(const char* path);

// --- beside the running program (Windows) ------------------------------------------------------

void settings_load();
void settings_write_int(const char* key, int value);
void settings_write_text(const char* key, const char* text);
void mkb_ini_ensure();
// mkb.ini's path beside the program; empty when the program's path cannot be had.
const std::string& mkb_ini_path();
// A setting's key (compared exactly, as the game reads it) in mkb.ini.
void mkb_write_text(const char* key, const char* text);
// A number from 1 to 6 is kept; otherwise the user's display language decides.
int settings_language_auto(int number);
