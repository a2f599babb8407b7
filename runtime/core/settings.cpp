// Settings file and bindings file: parsing, default texts and single-key rewrites.
#include "runtime/core/settings.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

SettingsKeys g_settings;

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
  return *a == *b;
}

// True when `text` (of `len` bytes) starts with `key`, compared without regard to case.
bool settings_prefix_nocase(const char* text, size_t len, const char* key, size_t key_len) {
  if (key_len > len) return false;
  for (size_t i = 0; i < key_len; ++i) {
    if (settings_lower(text[i]) != settings_lower(key[i])) return false;
  }
  return true;
}

bool settings_blank(char c) { return c == ' ' || c == '\t'; }

// Trims spaces and tabs at the front and spaces, tabs, CR and LF at the end, in place.
char* settings_trim(char* s) {
  while (settings_blank(*s)) ++s;
  size_t n = strlen(s);
  while (n > 0 && (settings_blank(s[n - 1]) || s[n - 1] == '\r' || s[n - 1] == '\n')) s[--n] = 0;
  return s;
}

// Where the value starts when the line `text` (of `len` bytes) sets `key`: after the line's
// leading blanks come the key, any blanks and "=". Returns the offset after "=", or 0.
size_t settings_key_match(const char* text, size_t len, const char* key) {
  size_t i = 0;
  while (i < len && settings_blank(text[i])) ++i;
  const size_t key_len = strlen(key);
  if (key_len == 0 || !settings_prefix_nocase(text + i, len - i, key, key_len)) return 0;
  i += key_len;
  while (i < len && settings_blank(text[i])) ++i;
  if (i < len && text[i] == '=') return i + 1;
  return 0;
}

int settings_bool(const char* value) { return settings_parse_int(value) != 0 ? 1 : 0; }

// Sets *field to the value when it lies in [lo, hi].
void settings_ranged(int* field, const char* value, int lo, int hi) {
  const int v = settings_parse_int(value);
  if (v >= lo && v <= hi) *field = v;
}

// Writes `data` to a new file beside `path` and puts it in place of `path` only when all of it
// was written, so that a failed write never truncates the old file.
bool settings_write_whole(const char* path, const char* data, size_t size) {
  std::string temp_path;
  try {
    temp_path = std::string(path) + ".new";
  } catch (const std::bad_alloc&) {
    return false;
  }
  FILE* f = fopen(temp_path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  ok = (fflush(f) == 0) && ok;
  ok = (fclose(f) == 0) && ok;
  if (ok) ok = settings_replace_file(temp_path.c_str(), path);
  if (!ok) remove(temp_path.c_str());
  return ok;
}

}  // namespace

#ifndef _WIN32
bool settings_replace_file(const char* from, const char* to) { return rename(from, to) == 0; }
#endif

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
    if (v < static_cast<long long>(INT_MAX) + 1) v = v * 10 + (*p - '0');
  }
  if (negative) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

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
  FILE* f = fopen(path, "rb");
  if (!f) {
    settings_write_whole(path, kSettingsDefaultText, sizeof(kSettingsDefaultText) - 1);
    return;
  }
  std::string content;
  try {
    ini_read_rest(f, &content);  // what could be read counts
  } catch (const std::bad_alloc&) {
    content.clear();  // a file too large to hold: the record keeps its values
  }
  fclose(f);
  ini_for_each_piece(content, [](char* piece) {
    char* line = settings_trim(piece);
    if (line[0] == 0 || line[0] == '#' || line[0] == ';' || line[0] == '[') return;
    char* eq = strchr(line, '=');
    if (!eq) return;
    *eq = 0;
    settings_apply_key(settings_trim(line), settings_trim(eq + 1));
  });
}

const char* settings_language_name(int number) {
  return (number >= 0 && number <= 6) ? s_language_names[number] : "Auto";
}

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

bool settings_path_beside(const char* program_path, const char* file_name, char* out, size_t cap) {
  const char* slash = strrchr(program_path, '\\');
  if (!slash) return false;
  const size_t dir_len = static_cast<size_t>(slash - program_path) + 1;
  const size_t name_len = strlen(file_name);
  if (dir_len + name_len + 1 > cap) return false;
  memcpy(out, program_path, dir_len);
  memcpy(out + dir_len, file_name, name_len + 1);
  return true;
}

size_t ini_next_line(const std::string& content, size_t pos, size_t* text_end) {
  const size_t end = content.find_first_of("\r\n", pos);
  if (end == std::string::npos) {
    *text_end = content.size();
    return content.size();
  }
  *text_end = end;
  if (content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n') return end + 2;
  return end + 1;
}

bool ini_read_rest(FILE* f, std::string* content) {
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) content->append(buf, n);
  return ferror(f) == 0;
}

std::string ini_replace_value(const std::string& content, const char* key, const char* value) {
  const std::string line_text = std::string(key) + " = " + value + "\r\n";
  // The reader takes the last line that sets the key, so that is the one to replace.
  size_t found = std::string::npos;
  size_t found_next = 0;
  for (size_t pos = 0; pos < content.size();) {
    size_t text_end = pos;
    const size_t next = ini_next_line(content, pos, &text_end);
    if (settings_key_match(content.data() + pos, text_end - pos, key) != 0) {
      found = pos;
      found_next = next;
    }
    pos = next;
  }
  std::string out;
  out.reserve(content.size() + line_text.size() + 2);
  if (found != std::string::npos) {
    out.append(content, 0, found);
    out += line_text;
    out.append(content, found_next, std::string::npos);
    return out;
  }
  out += content;
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
  out += line_text;
  return out;
}

void ini_set_value(const char* path, const char* template_text, const char* key,
                   const char* value) {
  try {
    std::string content;
    FILE* f = fopen(path, "rb");
    if (f) {
      const bool read_failed = !ini_read_rest(f, &content);
      fclose(f);
      if (read_failed) return;  // never write back a partial copy of the file
    } else {
      content = template_text;
    }
    const std::string updated = ini_replace_value(content, key, value);
    settings_write_whole(path, updated.data(), updated.size());
  } catch (const std::bad_alloc&) {
    // Out of memory: the file stays as it was.
  }
}

void mkb_ini_ensure_file(const char* path) {
  FILE* f = fopen(path, "rb");
  if (f) {
    fclose(f);
    return;
  }
  settings_write_whole(path, kMkbDefaultText, sizeof(kMkbDefaultText) - 1);
}

double mkb_read_float_file(const char* path, const char* key, double default_value) {
  FILE* f = fopen(path, "rb");
  if (!f) return default_value;
  double result = default_value;
  try {
    std::string content;
    ini_read_rest(f, &content);
    // The last line that sets the key: the game keeps the last, and a write replaces it.
    ini_for_each_piece(content, [&](const char* piece) {
      const size_t after = settings_key_match(piece, strlen(piece), key);
      if (after != 0) result = strtod(piece + after, nullptr);
    });
  } catch (const std::bad_alloc&) {
    // Too large to hold: the default.
  }
  fclose(f);
  return result;
}
