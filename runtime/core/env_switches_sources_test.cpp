// Checks of the sources against the switch table (host only: they read the source tree):
// - nothing in runtime/, program/ or launcher/ reads the environment around the accessors;
// - every RECOMP_ name that the sources' texts mention is a switch of the table;
// - the tables of docs/switches.md, one per audience, are together the switch table (name, type,
//   default, what): each switch in one of them, each sorted by name.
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

// Root of the checked tree, set by the build through the macro. Paths in kAllowed and in failure
// messages are relative to it.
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
    {"runtime/core/desktop_win32.cpp",
     "DISPLAY and WAYLAND_DISPLAY: the display Wine reaches, named by the host's environment, no "
     "switch of the programs"},
    {"runtime/kernel/files/files_os_posix.cpp",
     "HOME: the host build's stand-in for the local application-data folder; the programs (on "
     "Windows) read LOCALAPPDATA through the table"},
    {"program/eu_stand_in_win32.cpp",
     "a test program standing in for the European build: it records the environment it was "
     "given"},
};

// The extension is compared with its dot and its case, so "a.CPP" does not count as a source.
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

// Binary mode hands the lexer the bytes as they are on disk. A file that cannot be opened gives an
// empty string, not an error.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The cast matters: isalnum is undefined for negative values, which the bytes of UTF-8 text are
// where char is signed.
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The code of a source split into what lies outside comments and literals (comments become
// blanks, literals keep their quotes but lose their text) and the texts of its string literals.
struct Lexed {
  std::string code;
  // The line is the one where the literal opens. Escapes stay as written, and adjacent literals
  // that the compiler would join are separate entries.
  std::vector<std::pair<int, std::string>> strings;  // line, text
};

// A single pass with i as the cursor: each branch recognises one construct, moves i past it and
// continues. Whatever no branch claims is copied to the code at the bottom. The comment branches
// come first, so quotes inside comments open no literal.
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
      // The newline is left unconsumed, so the next round counts it and copies it to the code.
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      i += 2;
      while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
        if (s[i] == '\n') {
          ++line;
          // The environment test counts lines by the newlines in the code, so those inside a
          // comment have to survive.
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
      // For R"x(a"b)x" the delimiter is "x", the closing sequence is )x" and the text is a"b. The
      // quote in the middle does not end it, and backslashes have no special meaning here, which
      // is why raw strings cannot go through the branch for ordinary quotes.
      const size_t open = s.find('(', i + 2);
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      const size_t end = s.find(close, open);
      const std::string text = s.substr(open + 1, end - open - 1);
      out.strings.emplace_back(line, text);
      // Advanced only after the entry is stored, so a raw string of several lines is reported at
      // its first.
      line += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
      out.code += "\"\"";
      i = end + close.size();
      continue;
    }
    if (c == '"' || c == '\'') {
      std::string text;
      ++i;
      while (i < s.size() && s[i] != c && s[i] != '\n') {
        // A backslash takes the next character along with it, so an escaped quote does not end the
        // literal.
        if (s[i] == '\\' && i + 1 < s.size()) text += s[i++];
        text += s[i++];
      }
      ++i;
      // Character constants are skipped over in the same way, but only string literals are kept
      // for the name check.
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
      // The relative path serves both is_test and the lookup in kAllowed; generic_string gives it
      // the forward slashes that the keys there use.
      const fs::path relative = fs::relative(entry.path(), kSourceDir);
      if (is_test(relative)) continue;
      out.push_back({relative.generic_string(), read_file(entry.path())});
    }
  }
  // Directory iteration has no specified order; sorting makes failures come out in the same order
  // on each run.
  std::sort(out.begin(), out.end(),
            [](const Source& a, const Source& b) { return a.relative < b.relative; });
  return out;
}

TEST(EnvSwitchSources, NothingReadsTheEnvironmentAroundTheTable) {
  const std::vector<Source> sources = product_sources();
  // Without this floor a wrong root with few or no sources would let the scan pass with nothing
  // checked.
  ASSERT_GT(sources.size(), 50u) << "the source tree was not found at " << kSourceDir;
  std::set<std::string> allowed_seen;
  for (const Source& src : sources) {
    // Only the code is searched, so a comment or a message may mention getenv freely.
    const std::string code = lex(src.text).code;
    int line = 1;
    for (size_t i = 0; i < code.size();) {
      if (code[i] == '\n') ++line;
      // Moves on one character at a time until an identifier starts. Words are then compared
      // whole: "std::getenv" gives "std" and "getenv", a hit, while "my_getenv" is a different
      // word.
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
        // Recorded so that the loop at the end can tell which allowances are still in use.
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
    // Naming the member directly in the range keeps the temporary Lexed alive for the whole loop;
    // reaching it through a function that returns a reference might not.
    for (const auto& [line, text] : lex(src.text).strings) {
      for (size_t at = text.find("RECOMP_"); at != std::string::npos;
           at = text.find("RECOMP_", at + 1)) {
        // Skips a match in the middle of a longer identifier, such as "MY_RECOMP_X".
        if (at > 0 && ident_char(text[at - 1])) continue;
        size_t end = at;
        while (end < text.size() && ident_char(text[end])) ++end;
        // The name runs to the first character that cannot be in an identifier: "RECOMP_X=1" gives
        // "RECOMP_X".
        const std::string name = text.substr(at, end - at);
        if (name == "RECOMP_") continue;  // the prefix alone
        EXPECT_EQ(table.count(name), 1u)
            << src.relative << ":" << line << ": " << name << " is not in the switch table";
      }
    }
  }
}

// --- docs/switches.md
// -----------------------------------------------------------------------------

const char* type_word(EnvType t) {
  // These words are compared with the type column of the document, so changing one means changing
  // the rows there too.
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

// Writes the form that parse_row reads back, so a failure message holds a row ready to paste into
// the document.
std::string row_of(const EnvSwitchInfo& e) {
  return std::string("| `") + e.name + "` | " + type_word(e.type) + " | " + e.shown_default +
         " | " + e.what + " |";
}

struct Row {
  std::string name, type, shown_default, what;
};

std::string trim(const std::string& s) {
  // Only spaces are trimmed. For "  ab " a is 2 and b is 3, which gives two characters; a blank
  // cell has no such positions and becomes an empty string.
  const size_t a = s.find_first_not_of(' ');
  const size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "| `NAME` | type | default | what |"
bool parse_row(const std::string& line, Row* row) {
  std::vector<std::string> cells;
  // Starts after the leading bar. Each later bar closes a cell, and text after the last one is
  // dropped. A bar inside a description would make a fifth cell, and the row would be refused.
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

// The audiences, each a section of docs/switches.md with one table.
const char* const kAudiences[] = {"## Player settings", "## Diagnostics", "## Developer switches"};
// Has to equal the number of entries in kAudiences: it sizes the arrays that are indexed alongside
// it.
constexpr int kAudienceCount = 3;

TEST(EnvSwitchDocs, TablesMatchTheSwitchTable) {
  const fs::path doc = kSourceDir / "docs" / "switches.md";
  std::ifstream in(doc);
  ASSERT_TRUE(in) << doc << " not found";
  // The rows of each audience's table, in their order; rows outside the three sections are faults.
  std::vector<std::string> lines[kAudienceCount];
  bool seen[kAudienceCount] = {};
  // -1 means outside the three sections.
  int audience = -1;
  for (std::string line; std::getline(in, line);) {
    // Any other heading of this level ends the current section, while a "### " heading does not
    // match and leaves it open.
    if (line.rfind("## ", 0) == 0) {
      audience = -1;
      for (int a = 0; a < kAudienceCount; ++a)
        if (line == kAudiences[a]) audience = a;
      if (audience >= 0) seen[audience] = true;
    }
    // Switch rows are known by the backtick before the name, which passes over prose and a table's
    // header and separator lines.
    if (line.rfind("| `", 0) != 0) continue;
    if (audience < 0) {
      ADD_FAILURE() << "docs/switches.md: a row outside the sections of the three audiences: "
                    << line;
      continue;
    }
    lines[audience].push_back(line);
  }
  for (int a = 0; a < kAudienceCount; ++a)
    EXPECT_TRUE(seen[a]) << "docs/switches.md: the section \"" << kAudiences[a] << "\" is missing";

  std::map<std::string, Row> doc_rows;
  for (const auto& group : lines) {
    for (const std::string& line : group) {
      Row row;
      if (!parse_row(line, &row)) {
        ADD_FAILURE() << "docs/switches.md: not a row of name, type, default, what: " << line;
        continue;
      }
      // emplace keeps the first of two rows with the same name, so the comparison below uses that
      // one.
      EXPECT_TRUE(doc_rows.emplace(row.name, row).second)
          << "docs/switches.md names " << row.name << " twice";
    }
  }
  for (const EnvSwitchInfo& e : kEnvSwitches) {
    const auto it = doc_rows.find(e.name);
    if (it == doc_rows.end()) {
      ADD_FAILURE() << "docs/switches.md: " << e.name
                    << " is missing; add this row to the table of its audience:\n"
                    << row_of(e);
      continue;
    }
    const Row& r = it->second;
    if (r.type != type_word(e.type) || r.shown_default != e.shown_default || r.what != e.what) {
      ADD_FAILURE() << "docs/switches.md: the row of " << e.name
                    << " differs from the switch table; it should read:\n"
                    << row_of(e) << "\n  docs: " << r.type << " | " << r.shown_default << " | "
                    << r.what;
    }
    // Erased even when the row differs, so that what remains in the map is exactly the rows whose
    // names the switch table lacks.
    doc_rows.erase(it);
  }
  for (const auto& [name, row] : doc_rows)
    ADD_FAILURE() << "docs/switches.md: " << name << " is not a switch of the table";

  // Each audience's rows sorted by name.
  for (int a = 0; a < kAudienceCount; ++a) {
    std::vector<std::string> names;
    for (const std::string& line : lines[a]) {
      Row row;
      // Rows that do not parse were reported above and take no part in the order.
      if (parse_row(line, &row)) names.push_back(row.name);
    }
    std::vector<std::string> sorted = names;
    // The order is by character code, in which '_' comes after the capitals: "RECOMP_AB" goes
    // before "RECOMP_A_B".
    std::sort(sorted.begin(), sorted.end());
    if (names != sorted) {
      std::string order;
      for (const std::string& n : sorted) order += "  " + n + "\n";
      ADD_FAILURE() << "docs/switches.md: the rows of \"" << kAudiences[a]
                    << "\" are not sorted by name; they should come in this order:\n"
                    << order;
    }
  }
}

}  // namespace
