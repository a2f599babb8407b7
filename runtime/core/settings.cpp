// Settings file and bindings file: parsing, default texts and single-key rewrites.
#include "runtime/core/settings.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/core/host_file.h"

// Reads the settings file into this shared struct, supplies the text of a missing settings or
// bindings file, and changes one key in either without disturbing the other lines. Loading cuts
// the content into pieces, splits each into key and value, and applies them one at a time, so a
// key absent from the file keeps the value the struct already had. A rewrite uses the same
// splitters to find the piece that counts, then writes the whole file back; it does not touch the
// struct. The two files differ in grammar, hence two splitters.
SettingsKeys g_settings;

// Must stay an array: the writer takes sizeof minus one as the length, which leaves out the
// terminating zero and would be wrong for a pointer.
const char kSettingsDefaultText[] =
    "; Torvale: The Ember Road -- settings\r\n"
    "; Delete this file to get the defaults back.\r\n"
    "\r\n"
    "[Display]\r\n"
    "; 1 = borderless fullscreen. Alt+Enter switches in game and is remembered.\r\n"
    "Fullscreen = 0\r\n"
    "; Window size in windowed mode. Remembered when you resize the window.\r\n"
    "WindowWidth = 1280\r\n"
    "WindowHeight = 720\r\n"
    "; 1 = 16:9, the game's own widescreen mode. 0 = the original 4:3.\r\n"
    "Widescreen = 1\r\n"
    "; Sharpness: the game draws at 640x480 times this (1-4). Higher costs more GPU.\r\n"
    "; 0 = enough to cover your monitor (3 at 1080p, 4 at 1440p and up); anything\r\n"
    "; above the screen's size is scaled down, which smooths jagged edges.\r\n"
    "RenderScale = 0\r\n"
    "; 1 = wait for the monitor's refresh (no tearing, can add a little input lag).\r\n"
    "VSync = 0\r\n"
    "\r\n"
    "[Controls]\r\n"
    "; 1 = keyboard and mouse play as player 1, alongside any controller.\r\n"
    "; Key bindings are in mkb.ini beside the game.\r\n"
    "KeyboardMouse = 1\r\n"
    "\r\n"
    "[Game]\r\n"
    "; 1 = start at the title screen, without the company logo movies.\r\n"
    "SkipIntros = 1\r\n"
    "; Language, European edition only (the US one is English only): Auto, English,\r\n"
    "; French, German, Spanish, Italian or Dutch. Auto follows the Windows display\r\n"
    "; language, and English when the game lacks it.\r\n"
    "Language = Auto\r\n"
    "\r\n"
    "[Troubleshooting]\r\n"
    "; 1 = write torvale.log beside the game, for bug reports. It costs a little speed.\r\n"
    "Log = 0\r\n";

// An array for the same reason as the settings text. Key names here are matched with their case
// when one is rewritten.
const char kMkbDefaultText[] =
    "; Torvale: The Ember Road -- keyboard and mouse\r\n"
    "; Delete this file to get the defaults back.\r\n"
    ";\r\n"
    "; Each line gives an Xbox controller input up to four keys or mouse\r\n"
    "; buttons, separated by commas. Leave the right side empty to unbind.\r\n"
    "; Names: A-Z, 0-9, F1-F12 (F9 is taken: it releases the mouse), Space,\r\n"
    "; Enter, Esc, Tab, Backspace, CapsLock, Shift, LShift, RShift, Ctrl, LCtrl,\r\n"
    "; RCtrl, Alt, LAlt, RAlt, Up, Down, Left, Right, Insert, Delete, Home, End,\r\n"
    "; PageUp, PageDown, Num0-Num9, Mouse1 (left), Mouse2 (right), Mouse3\r\n"
    "; (middle), Mouse4, Mouse5, WheelUp, WheelDown.\r\n"
    "; The on-screen button prompts always show the Xbox controller's buttons.\r\n"
    "\r\n"
    "[Mouse]\r\n"
    "; The mouse turns the camera.\r\n"
    "sens = 1.0\r\n"
    "invert_y = 0\r\n"
    "\r\n"
    "[Movement]\r\n"
    "MoveForward = W\r\n"
    "MoveBack = S\r\n"
    "MoveLeft = A\r\n"
    "MoveRight = D\r\n"
    "; Camera from the keyboard, for playing without a mouse.\r\n"
    "CameraUp =\r\n"
    "CameraDown =\r\n"
    "CameraLeft =\r\n"
    "CameraRight =\r\n"
    "\r\n"
    "[Buttons]\r\n"
    "; A: jump, glide; confirm in menus. B: back in menus.\r\n"
    "A = Space, Enter\r\n"
    "B = Mouse1, Backspace\r\n"
    "X = Mouse2\r\n"
    "Y = E, Mouse3\r\n"
    "RightTrigger = Shift\r\n"
    "LeftTrigger = Ctrl\r\n"
    "Black = F\r\n"
    "White = R\r\n"
    "LeftStickClick =\r\n"
    "RightStickClick = Mouse4\r\n"
    "\r\n"
    "[Menus]\r\n"
    "; The d-pad moves in menus.\r\n"
    "DpadUp = Up, 1\r\n"
    "DpadRight = Right, 2\r\n"
    "DpadDown = Down, 3\r\n"
    "DpadLeft = Left, 4\r\n"
    "; Start pauses; Back opens the task list.\r\n"
    "Start = Esc\r\n"
    "Back = Tab\r\n";

namespace {

// The index is the language number that the settings hold and the functions below return, so the
// order is fixed. The bounds 7 and 6 used below are written out by hand and must follow a change
// of length.
const char* const s_language_names[] = {"Auto",    "English", "French", "German",
                                        "Spanish", "Italian", "Dutch"};

char settings_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool settings_equal_nocase(const char* a, const char* b) {
  while (*a && *b) {
    if (settings_lower(*a) != settings_lower(*b)) return false;
    ++a;
    ++b;
  }
  // True only when both strings ended together: "Log" against "Logs" stops at 0 against 's' and is
  // false.
  return *a == *b;
}

bool settings_blank(char c) { return c == ' ' || c == '\t'; }

// Trims spaces and tabs at the front and spaces, tabs, CR and LF at the end, in place.
char* settings_trim(char* s) {
  while (settings_blank(*s)) ++s;
  // Measured after the front is skipped, so text of only blanks gives 0 here and the loop never
  // steps before the start.
  size_t n = strlen(s);
  while (n > 0 && (settings_blank(s[n - 1]) || s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = 0;
  // Points into the caller's buffer, perhaps past its start, and lives only as long as that
  // buffer.
  return s;
}

// Any number but 0 is on, so "2" and "-1" give 1; text without a leading number, such as "true",
// reads as 0 and gives 0.
int settings_bool(const char* value) { return settings_parse_int(value) != 0 ? 1 : 0; }

// Sets *field to the value when it lies in [lo, hi].
void settings_ranged(int* field, const char* value, int lo, int hi) {
  const int v = settings_parse_int(value);
  // Outside the range the field keeps its value and is not clamped: a WindowWidth of 100 changes
  // nothing. Text without a number reads as 0, which the width refuses but RenderScale, whose
  // range starts at 0, accepts.
  if (v >= lo && v <= hi) *field = v;
}

// The tag of the lines that tell of a settings or bindings file not read or not written.
constexpr char kTag[] = "[SETTINGS]";

// A file that exists but could not be read whole: "<tag> <path> <before> (<error>)<after>".
void settings_tell_unread(const char* path, const char* before, const char* after) {
  std::fprintf(stderr, "  %s %s %s (%s)%s\n", kTag, path, before, host_file_error_text().c_str(),
               after);
  std::fflush(stderr);
}

// settings_trim, and the piece skipped when empty or a comment or section header; the key and
// value at the first "=".
bool settings_entry(char* piece, char** key, char** value) {
  char* line = settings_trim(piece);
  // Headers are dropped, so a key counts the same under whichever section it stands.
  if (line[0] == 0 || line[0] == '#' || line[0] == ';' || line[0] == '[') return false;
  // Only the first "=" splits, and a ';' after it stays in the value: "Log = 1 ; x" still parses
  // as 1, but "Language = French ; x" matches no name.
  char* eq = strchr(line, '=');
  if (!eq) return false;
  *eq = 0;
  *key = settings_trim(line);
  *value = settings_trim(eq + 1);
  return true;
}

bool bindings_blank_or_line_end(char c) { return settings_blank(c) || c == '\r' || c == '\n'; }

// The bindings reader's split of a piece (runtime/input/mkb_bindings.cpp applies it).
bool bindings_entry(char* line, char** key, char** value) {
  // Unlike settings_entry, this cuts the value at a ';', ends the key at its first blank, and
  // leaves blanks at the value's end: "Y = E, Mouse3 ; x" gives "Y" and "E, Mouse3 " with the
  // blank.
  char* eq = strchr(line, '=');
  if (eq == nullptr) return false;
  const char* first = line;
  while (settings_blank(*first)) ++first;
  // Tested before anything is cut, so a comment that holds a "=" is refused with its text intact.
  if (*first == ';' || *first == '#') return false;
  *eq = 0;
  char* v = eq + 1;
  if (char* comment = strchr(v, ';')) *comment = 0;
  char* k = line;
  while (settings_blank(*k)) ++k;
  char* k_end = k;
  while (*k_end != 0 && !bindings_blank_or_line_end(*k_end)) ++k_end;
  *k_end = 0;
  while (settings_blank(*v)) ++v;
  char* v_end = v;
  while (*v_end != 0 && *v_end != '\r' && *v_end != '\n') ++v_end;
  *v_end = 0;
  // A line with nothing before its "=" is no entry here, though the text has been cut by now;
  // settings_entry would pass on an empty key.
  if (k[0] == 0) return false;
  *key = k;
  *value = v;
  return true;
}

}  // namespace

// Takes blanks, one optional sign and then digits up to the first other character; no digits give
// 0, and a number too large for int is clamped to the nearer limit.
int settings_parse_int(const char* text) {
  const char* p = text;
  while (settings_blank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Digits stop counting once v reaches INT_MAX + 1, which keeps v far from the end of long
    // long. "99999999999" stops at 9999999999 and ends as INT_MAX. The one extra above INT_MAX
    // lets "-2147483648" come out exact.
    if (v < static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*p - '0');
  }
  if (negative) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Sets the one field the key names, ignoring the key's case; an unknown key is passed over.
// Applied twice, a key keeps its last acceptable value.
void settings_apply_key(const char* key, const char* value) {
  SettingsKeys& s = g_settings;
  if (settings_equal_nocase(key, "Fullscreen")) {
    s.fullscreen = settings_bool(value);
  } else if (settings_equal_nocase(key, "WindowWidth")) {
    settings_ranged(&s.window_width, value, 320, 16384);
  } else if (settings_equal_nocase(key, "WindowHeight")) {
    settings_ranged(&s.window_height, value, 240, 16384);
  } else if (settings_equal_nocase(key, "RenderScale")) {
    settings_ranged(&s.render_scale, value, 0, 4);
  } else if (settings_equal_nocase(key, "Widescreen")) {
    s.widescreen = settings_bool(value);
  } else if (settings_equal_nocase(key, "VSync")) {
    s.vsync = settings_bool(value);
  } else if (settings_equal_nocase(key, "KeyboardMouse")) {
    s.keyboard_mouse = settings_bool(value);
  } else if (settings_equal_nocase(key, "SkipIntros")) {
    s.skip_intros = settings_bool(value);
  } else if (settings_equal_nocase(key, "Language")) {
    // A name that is not in the table leaves the language as it was, rather than going back to
    // Auto.
    for (int i = 0; i < 7; ++i) {
      if (settings_equal_nocase(value, s_language_names[i])) {
        s.language = i;
        break;
      }
    }
  } else if (settings_equal_nocase(key, "Log")) {
    s.log = settings_bool(value);
  }
}

void settings_load_file(const char* path) {
  std::string content;
  const HostFileRead read = host_file_read(path, &content);
  if (read == HostFileRead::kMissing) {
    // The defaults are written but not parsed: the struct keeps what it held, so its own starting
    // values have to agree with this text.
    host_file_write_whole(path, kSettingsDefaultText, sizeof(kSettingsDefaultText) - 1, kTag);
    return;
  }
  // What could be read counts.
  if (read != HostFileRead::kRead) {
    settings_tell_unread(path, "could not be read whole", "; what was read of it counts");
  }
  // The pointers that settings_entry gives lead into the piece's text, so each pair is applied
  // before the next piece is taken.
  ini_for_each_piece(content, [](IniPiece& piece) {
    char* key = nullptr;
    char* value = nullptr;
    if (settings_entry(piece.text, &key, &value)) settings_apply_key(key, value);
  });
}

// A number outside the table gives "Auto", so the result is never null.
const char* settings_language_name(int number) {
  return (number >= 0 && number <= 6) ? s_language_names[number] : "Auto";
}

// A language chosen by number, 1 to 6, wins over the system's; 0 (Auto) and numbers out of range
// go by primary_lang. With number 0, 0x0C gives 2, the index of "French" in the table.
int settings_language_from_primary(int number, int primary_lang) {
  if (number >= 1 && number <= 6) return number;
  switch (primary_lang) {
    case 0x07:
      return 3;  // German
    case 0x0A:
      return 4;  // Spanish
    case 0x0C:
      return 2;  // French
    case 0x10:
      return 5;  // Italian
    case 0x13:
      return 6;  // Dutch
    default:
      return 1;  // English
  }
}

bool settings_path_beside(const std::string& program_path, const char* file_name,
                          std::string* out) {
  // The backslash is kept: "D:\game\x.exe" with "mkb.ini" gives "D:\game\mkb.ini". Only
  // backslashes are looked for, and a path without one returns false and leaves *out alone.
  const size_t slash = program_path.rfind('\\');
  if (slash == std::string::npos) return false;
  *out = program_path.substr(0, slash + 1) + file_name;
  return true;
}

// Returns where the next line starts and sets *text_end to where this one's text stops. In
// "A=1\r\nB=2" from 0 these are 5 and 3.
size_t ini_next_line(const std::string& content, size_t pos, size_t* text_end) {
  const size_t end = content.find_first_of("\r\n", pos);
  if (end == std::string::npos) {
    *text_end = content.size();
    // A last line without an end of its own: both positions are the content's size.
    return content.size();
  }
  *text_end = end;
  // "\r\n" is one line end; a lone '\r' or '\n' is one too.
  if (content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n') return end + 2;
  return end + 1;
}

// The splitters write zeros into the piece, so its text is no longer whole after this.
bool ini_piece_entry(IniGrammar grammar, char* piece, char** key, char** value) {
  return grammar == IniGrammar::kSettings ? settings_entry(piece, key, value)
                                          : bindings_entry(piece, key, value);
}

// Returns the content with the key's line replaced, or added at the end when no piece sets it.
// With "Log" and "1", "A=1\nLog = 0\nB=2" becomes "A=1\nLog = 1\r\nB=2".
std::string ini_replace_value(const std::string& content, IniGrammar grammar, const char* key,
                              const char* value) {
  const std::string line_text = std::string(key) + " = " + value + "\r\n";
  // The reading keeps the last piece that sets the key, so that is the one to replace.
  bool found = false;
  IniPiece last{};
  ini_for_each_piece(content, [&](IniPiece& piece) {
    char* k = nullptr;
    char* v = nullptr;
    if (!ini_piece_entry(grammar, piece.text, &k, &v)) return;
    // Keys compare as each file's reader needs: the settings ignore case, so "log = 0" is found
    // for "Log" and takes the caller's spelling.
    const bool same = grammar == IniGrammar::kSettings ? settings_equal_nocase(k, key)
                                                       : strcmp(k, key) == 0;
    if (!same) return;
    found = true;
    // Overwritten at each match, so the last one stays; only its offsets into content are used
    // afterwards.
    last = piece;
  });
  std::string out;
  out.reserve(content.size() + line_text.size() + 4);
  if (found) {
    out.append(content, 0, last.start);
    // A piece further into a long line: what comes before it in the line ends there.
    if (last.start != last.line_start) out += "\r\n";
    out += line_text;
    // A piece that ends before its line does: the rest of the line follows on a line of its own,
    // with the line's own end; otherwise the line's end is the new line's.
    out.append(content, last.end < last.line_end ? last.end : last.next, std::string::npos);
    return out;
  }
  out += content;
  // Without this the new key would run on from an unfinished last line. Empty content gets no
  // blank line in front.
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
  out += line_text;
  return out;
}

void ini_set_value(const char* path, IniGrammar grammar, const char* template_text, const char* key,
                   const char* value) {
  try {
    std::string content;
    const HostFileRead read = host_file_read(path, &content);
    if (read == HostFileRead::kMissing) {
      // Starting from the template gives the new file all the defaults and their comments, with
      // the one key changed.
      content = template_text;
    } else if (read != HostFileRead::kRead) {
      // Never a partial copy written back.
      settings_tell_unread(path, "was not written: it could not be read whole", "");
      return;
    }
    const std::string updated = ini_replace_value(content, grammar, key, value);
    // The whole file is written again, not only the changed line.
    host_file_write_whole(path, updated.data(), updated.size(), kTag);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "  %s %s was not written: out of memory\n", kTag, path);
    std::fflush(stderr);
  }
}

void mkb_ini_ensure_file(const char* path) {
  std::string content;
  // Only a missing file is written: one that exists but cannot be read is left alone, so the
  // player's bindings are not replaced by the defaults.
  if (host_file_read(path, &content) != HostFileRead::kMissing) return;
  host_file_write_whole(path, kMkbDefaultText, sizeof(kMkbDefaultText) - 1, kTag);
}
