// Checks of the sources against the switch table (host only: they read the source tree):
// - nothing in runtime/, program/ or launcher/ reads the environment around the accessors;
// - every RECOMP_ name that the sources' texts mention is a switch of the table;
// - the README's "Environment switches" table is the switch table (name, type, default, what).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/env_switches.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = RECOMP_SOURCE_DIR;

// Calls that read the process environment.
const std::set<std::string> kReaders = {"getenv",
                                        "_wgetenv",
                                        "secure_getenv",
                                        "_dupenv_s",
                                        "_wdupenv_s",
                                        "environ",
                                        "_environ",
                                        "__environ",
                                        "_wenviron",
                                        "GetEnvironmentVariable",
                                        "GetEnvironmentVariableA",
                                        "GetEnvironmentVariableW",
                                        "GetEnvironmentStrings",
                                        "GetEnvironmentStringsA",
                                        "GetEnvironmentStringsW"};

// Files that may read the environment themselves, and why.
const std::map<std::string, std::string> kAllowed = {
    {"runtime/core/env_switches.cpp", "the accessors"},
    {"runtime/core/env_switches_win32.cpp", "the UTF-16 accessor"},
    {"runtime/kernel/files/files_posix.cpp",
     "HOME: the host build's stand-in for the local application-data folder; the programs (on "
     "Windows) read LOCALAPPDATA through the table"},
    {"program/eu_stand_in_win32.cpp",
     "a test program standing in for the European build: it records the environment it was "
     "given"},
};

bool is_source(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".cpp" || ext == ".h" || ext == ".c" || ext == ".hpp" || ext == ".inl";
}

// Tests, their fixtures and helpers: files named *_test*, and the testing/ folders.
bool is_test(const fs::path& relative) {
  if (relative.filename().string().find("_test") != std::string::npos) return true;
  for (const fs::path& part : relative)
    if (part == "testing") return true;
  return false;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The code of a source split into what lies outside comments and literals (comments become
// blanks, literals keep their quotes but lose their text) and the texts of its string literals.
struct Lexed {
  std::string code;
  std::vector<std::pair<int, std::string>> strings;  // line, text
};

Lexed lex(const std::string& s) {
  Lexed out;
  out.code.reserve(s.size());
  int line = 1;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') ++line;
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i += 2;
      while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
        if (s[i] == '\n') {
          ++line;
          out.code += '\n';
        }
        ++i;
      }
      i += 2;
      out.code += ' ';
      continue;
    }
    // Raw string, R"delim(...)delim", with or without an encoding prefix.
    if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' &&
        (i == 0 || !ident_char(s[i - 1]) || std::strchr("LuU8", s[i - 1]) != nullptr)) {
      const size_t open = s.find('(', i + 2);
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      const size_t end = s.find(close, open);
      const std::string text = s.substr(open + 1, end - open - 1);
      out.strings.emplace_back(line, text);
      line += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
      out.code += "\"\"";
      i = end + close.size();
      continue;
    }
    if (c == '"' || c == '\'') {
      std::string text;
      ++i;
      while (i < s.size() && s[i] != c && s[i] != '\n') {
        if (s[i] == '\\' && i + 1 < s.size()) text += s[i++];
        text += s[i++];
      }
      ++i;
      if (c == '"') out.strings.emplace_back(line, text);
      out.code += c;
      out.code += c;
      continue;
    }
    out.code += c;
    ++i;
  }
  return out;
}

struct Source {
  std::string relative;  // with forward slashes
  std::string text;
};

std::vector<Source> product_sources() {
  std::vector<Source> out;
  for (const char* top : {"runtime", "program", "launcher"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / top)) {
      if (!entry.is_regular_file() || !is_source(entry.path())) continue;
      const fs::path relative = fs::relative(entry.path(), kSourceDir);
      if (is_test(relative)) continue;
      out.push_back({relative.generic_string(), read_file(entry.path())});
    }
  }
  std::sort(out.begin(), out.end(),
            [](const Source& a, const Source& b) { return a.relative < b.relative; });
  return out;
}

TEST(EnvSwitchSources, NothingReadsTheEnvironmentAroundTheTable) {
  const std::vector<Source> sources = product_sources();
  ASSERT_GT(sources.size(), 50u) << "the source tree was not found at " << kSourceDir;
  std::set<std::string> allowed_seen;
  for (const Source& src : sources) {
    const std::string code = lex(src.text).code;
    int line = 1;
    for (size_t i = 0; i < code.size();) {
      if (code[i] == '\n') ++line;
      if (!ident_char(code[i]) || (i > 0 && ident_char(code[i - 1]))) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < code.size() && ident_char(code[end])) ++end;
      const std::string word = code.substr(i, end - i);
      i = end;
      if (kReaders.count(word) == 0) continue;
      if (kAllowed.count(src.relative) != 0) {
        allowed_seen.insert(src.relative);
        continue;
      }
      ADD_FAILURE() << src.relative << ":" << line << ": " << word
                    << " reads the environment; read switches with the accessors of "
                       "runtime/core/env_switches.h (and add the switch to its table)";
    }
  }
  // An allowance that nothing needs any more goes.
  for (const auto& [file, reason] : kAllowed)
    EXPECT_EQ(allowed_seen.count(file), 1u)
        << file << " is allowed to read the environment (" << reason << ") but does not";
}

TEST(EnvSwitchSources, NamesInTheSourcesAreSwitches) {
  std::set<std::string> table;
  for (const EnvSwitchInfo& e : kEnvSwitches) table.insert(e.name);
  for (const Source& src : product_sources()) {
    for (const auto& [line, text] : lex(src.text).strings) {
      for (size_t at = text.find("RECOMP_"); at != std::string::npos;
           at = text.find("RECOMP_", at + 1)) {
        if (at > 0 && ident_char(text[at - 1])) continue;
        size_t end = at;
        while (end < text.size() && ident_char(text[end])) ++end;
        const std::string name = text.substr(at, end - at);
        if (name == "RECOMP_") continue;  // the prefix alone
        EXPECT_EQ(table.count(name), 1u)
            << src.relative << ":" << line << ": " << name << " is not in the switch table";
      }
    }
  }
}

// --- README
// ---------------------------------------------------------------------------------------

const char* type_word(EnvType t) {
  switch (t) {
    case EnvType::kFlag:
      return "flag";
    case EnvType::kInteger:
      return "integer";
    case EnvType::kNumber:
      return "number";
    case EnvType::kText:
      return "text";
    case EnvType::kPath:
      return "path";
    case EnvType::kList:
      return "list";
  }
  return "?";
}

std::string row_of(const EnvSwitchInfo& e) {
  return std::string("| `") + e.name + "` | " + type_word(e.type) + " | " + e.shown_default +
         " | " + e.what + " |";
}

struct Row {
  std::string name, type, shown_default, what;
};

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  const size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "| `NAME` | type | default | what |"
bool parse_row(const std::string& line, Row* row) {
  std::vector<std::string> cells;
  size_t at = 1;
  for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1)
    cells.push_back(trim(line.substr(at, bar - at)));
  if (cells.size() != 4 || cells[0].size() < 3 || cells[0].front() != '`' ||
      cells[0].back() != '`') {
    return false;
  }
  *row = {cells[0].substr(1, cells[0].size() - 2), cells[1], cells[2], cells[3]};
  return true;
}

TEST(EnvSwitchReadme, TableMatchesTheSwitchTable) {
  std::ifstream in(kSourceDir / "README.md");
  ASSERT_TRUE(in) << "README.md not found in " << kSourceDir;
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) inside = line == "## Environment switches";
    if (inside && line.rfind("| `", 0) == 0) lines.push_back(line);
  }

  std::vector<const EnvSwitchInfo*> sorted;
  for (const EnvSwitchInfo& e : kEnvSwitches) sorted.push_back(&e);
  std::sort(sorted.begin(), sorted.end(), [](const EnvSwitchInfo* a, const EnvSwitchInfo* b) {
    return std::strcmp(a->name, b->name) < 0;
  });
  std::string expected = "| name | type | default | what it does |\n|---|---|---|---|\n";
  for (const EnvSwitchInfo* e : sorted) expected += row_of(*e) + "\n";

  std::map<std::string, Row> readme;
  for (const std::string& line : lines) {
    Row row;
    if (!parse_row(line, &row)) {
      ADD_FAILURE() << "README: not a row of name, type, default, what: " << line;
      continue;
    }
    EXPECT_TRUE(readme.emplace(row.name, row).second) << "README names " << row.name << " twice";
  }
  bool same = true;
  for (const EnvSwitchInfo* e : sorted) {
    const auto it = readme.find(e->name);
    if (it == readme.end()) {
      ADD_FAILURE() << "README: " << e->name << " is missing";
      same = false;
      continue;
    }
    const Row& r = it->second;
    if (r.type != type_word(e->type) || r.shown_default != e->shown_default || r.what != e->what) {
      ADD_FAILURE() << "README: the row of " << e->name << " differs from the switch table:\n  "
                    << "README: " << r.type << " | " << r.shown_default << " | " << r.what
                    << "\n  table:  " << type_word(e->type) << " | " << e->shown_default << " | "
                    << e->what;
      same = false;
    }
    readme.erase(it);
  }
  for (const auto& [name, row] : readme) {
    ADD_FAILURE() << "README: " << name << " is not a switch of the table";
    same = false;
  }
  // In the table's order, sorted by name, as the section should read.
  std::vector<std::string> expected_lines;
  for (const EnvSwitchInfo* e : sorted) expected_lines.push_back(row_of(*e));
  if (same && lines != expected_lines) {
    ADD_FAILURE() << "README: the rows are not sorted by name";
    same = false;
  }
  if (!same) {
    ADD_FAILURE() << "The table of the README's \"Environment switches\" section should read:\n"
                  << expected;
  }
}

}  // namespace
