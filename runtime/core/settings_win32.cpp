// The settings operations on the files beside the running program.
#include <windows.h>

#include <cstdio>
#include <string>

#include "runtime/core/host_file.h"
#include "runtime/core/settings.h"

namespace {

// A file's path beside the program, of any length, computed on first use and kept (the first use
// comes before any other thread runs: settings_load in the game program's start-up, the launcher's
// own start); empty when the program's path cannot be had or has no backslash.
struct SettingsPathCache {
  bool made = false;
  std::string path;
};

SettingsPathCache s_ini_path;
SettingsPathCache s_mkb_path;

const std::string& settings_beside_program(SettingsPathCache* cache, const char* file_name) {
  if (!cache->made) {
    cache->made = true;
    if (!settings_path_beside(host_program_path(), file_name, &cache->path)) cache->path.clear();
  }
  return cache->path;
}

const std::string& settings_ini_path() {
  return settings_beside_program(&s_ini_path, kSettingsFileName);
}

}  // namespace

const std::string& mkb_ini_path() { return settings_beside_program(&s_mkb_path, kMkbFileName); }

void settings_load() {
  const std::string& path = settings_ini_path();
  if (!path.empty()) settings_load_file(path.c_str());
}

void settings_write_int(const char* key, int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  settings_write_text(key, text);
}

void settings_write_text(const char* key, const char* text) {
  const std::string& path = settings_ini_path();
  if (!path.empty()) {
    ini_set_value(path.c_str(), IniGrammar::kSettings, kSettingsDefaultText, key, text);
  }
}

void mkb_ini_ensure() {
  const std::string& path = mkb_ini_path();
  if (!path.empty()) mkb_ini_ensure_file(path.c_str());
}

void mkb_write_text(const char* key, const char* text) {
  const std::string& path = mkb_ini_path();
  if (!path.empty()) ini_set_value(path.c_str(), IniGrammar::kBindings, kMkbDefaultText, key, text);
}

int settings_language_auto(int number) {
  return settings_language_from_primary(number, PRIMARYLANGID(GetUserDefaultUILanguage()));
}
