// The settings operations on the files beside the running program.
#include <windows.h>

#include <cstdio>

#include "runtime/core/host_path.h"
#include "runtime/core/settings.h"

namespace {

// A file's path beside the program, computed on first use and kept. `state` is 0 before the
// first use, 1 when `path` holds the path, -1 when it cannot be had.
struct SettingsPathCache {
  int state;
  char path[kHostPathBytes];
};

SettingsPathCache s_ini_path;
SettingsPathCache s_mkb_path;

// The cached path of `file_name`, or nullptr when the program's path cannot be had, has no
// backslash, or the result would not fit.
const char* settings_beside_program(SettingsPathCache* cache, const char* file_name) {
  if (cache->state == 0) {
    char program[kHostPathBytes];
    const DWORD n = GetModuleFileNameA(nullptr, program, kHostPathBytes);
    const bool ok = n > 0 && n < kHostPathBytes &&
                    settings_path_beside(program, file_name, cache->path, sizeof cache->path);
    cache->state = ok ? 1 : -1;
  }
  return cache->state == 1 ? cache->path : nullptr;
}

const char* settings_ini_path() { return settings_beside_program(&s_ini_path, kSettingsFileName); }
const char* settings_mkb_path() { return settings_beside_program(&s_mkb_path, kMkbFileName); }

}  // namespace

void settings_load() {
  if (const char* path = settings_ini_path()) settings_load_file(path);
}

void settings_write_int(const char* key, int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  settings_write_text(key, text);
}

void settings_write_text(const char* key, const char* text) {
  if (const char* path = settings_ini_path()) ini_set_value(path, kSettingsDefaultText, key, text);
}

void mkb_ini_ensure() {
  if (const char* path = settings_mkb_path()) mkb_ini_ensure_file(path);
}

double mkb_read_float(const char* key, double default_value) {
  const char* path = settings_mkb_path();
  return path ? mkb_read_float_file(path, key, default_value) : default_value;
}

void mkb_write_text(const char* key, const char* text) {
  if (const char* path = settings_mkb_path()) ini_set_value(path, kMkbDefaultText, key, text);
}

int settings_language_auto(int number) {
  return settings_language_from_primary(number, PRIMARYLANGID(GetUserDefaultUILanguage()));
}

bool settings_replace_file(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}
