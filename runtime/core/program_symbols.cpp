/*
 * Turns an address in the program's image into the name of the function that holds it.
 * ProgramSymbols::read parses the PE headers and the COFF symbols into a table sorted by address
 * and an index sorted by name, which the lookups search by bisection. ProgramGuestIndex holds the
 * dispatch tables as sorted host addresses. program_symbols_resolve joins the two: it finds the
 * symbol, derives the guest function's host name from it and appends the guest address. Both
 * tables must be filled before a lookup can find anything.
 */
#include "runtime/core/program_symbols.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/dispatch.h"

namespace {

uint16_t u16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift, since a byte of 0x80 or more shifted left by 24 does not
// fit a signed int.
uint32_t u32_at(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A short read is a failure, so on true the buffer is wholly filled and the file stands just past
// the bytes read.
bool read_at(std::FILE* file, long offset, void* out, size_t size) {
  return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(out, 1, size, file) == size;
}

// The image's layout: the file header after the "PE\0\0" signature, then the section headers.
constexpr size_t kFileHeaderBytes = 20;
constexpr size_t kSectionHeaderBytes = 40;
// A symbol record is 18 bytes without padding, so records are reached by byte offset and not
// through a struct.
constexpr size_t kSymbolBytes = 18;
constexpr uint32_t kSectionCode = 0x20;            // IMAGE_SCN_CNT_CODE
constexpr uint32_t kSectionExecute = 0x20000000;  // IMAGE_SCN_MEM_EXECUTE
constexpr uint8_t kClassExternal = 2;
constexpr uint8_t kClassStatic = 3;
// A bound that no program reaches: a header that claims more is no image of ours.
constexpr uint32_t kMostSymbols = 1u << 24;

struct Section {
  uint32_t rva;
  uint32_t size;
  bool code;
};

// The file's size in bytes, or -1 when it cannot be told.
long file_size(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  return std::ftell(file);
}

// The length of a run of decimal digits at p, and its value.
size_t digits_at(const char* p, size_t* value) {
  size_t n = 0;
  *value = 0;
  // Stopping once the value reaches 4096 keeps it from overflowing: the largest result is 4095 *
  // 10 + 9 = 40959.
  while (p[n] >= '0' && p[n] <= '9' && *value < 4096) {
    *value = *value * 10 + static_cast<size_t>(p[n++] - '0');
  }
  return n;
}

}  // namespace

// The tables are emptied before the first check, so a failed read leaves no functions of an
// earlier image behind.
bool ProgramSymbols::read(std::FILE* file) {
  functions_.clear();
  by_name_.clear();
  names_.clear();
  uint8_t dos[64];
  if (file == nullptr || !read_at(file, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') {
    return false;
  }
  // Every size the headers give is held to the file's before anything is allocated for it.
  const long length = file_size(file);
  if (length < 0) return false;
  const uint64_t bytes = static_cast<uint64_t>(length);
  // The field at 0x3C of the DOS header holds the file offset of the PE signature.
  const uint32_t pe = u32_at(dos + 0x3C);
  uint8_t header[4 + kFileHeaderBytes];
  if (!read_at(file, static_cast<long>(pe), header, sizeof header) ||
      std::memcmp(header, "PE\0\0", 4) != 0) {
    return false;
  }
  const uint8_t* fh = header + 4;
  const uint16_t section_count = u16_at(fh + 2);
  const uint32_t symbol_table = u32_at(fh + 8);
  const uint32_t symbol_count = u32_at(fh + 12);
  const uint16_t optional_bytes = u16_at(fh + 16);
  // Computed in 64 bits: a 32-bit count times 18 could wrap to a small end and pass the check
  // against the file's size.
  const uint64_t symbols_end = uint64_t{symbol_table} + uint64_t{symbol_count} * kSymbolBytes;
  if (symbol_table == 0 || symbol_count == 0 || symbol_count > kMostSymbols ||
      symbols_end > bytes) {
    return false;
  }

  // The optional header varies in size, so its recorded size is added: pe 0x80 with 0xF0 optional
  // bytes puts the section headers at 0x80 + 24 + 0xF0 = 0x188.
  const uint64_t sections_at = uint64_t{pe} + sizeof header + optional_bytes;
  const size_t section_bytes = size_t{section_count} * kSectionHeaderBytes;
  if (sections_at + section_bytes > bytes) return false;
  std::vector<uint8_t> raw(section_bytes);
  if (!read_at(file, static_cast<long>(sections_at), raw.data(), raw.size())) return false;
  std::vector<Section> sections;
  for (size_t i = 0; i < section_count; ++i) {
    const uint8_t* s = raw.data() + i * kSectionHeaderBytes;
    const uint32_t virtual_size = u32_at(s + 8);
    const uint32_t flags = u32_at(s + 36);
    const uint32_t rva = u32_at(s + 12);
    // A virtual size of zero falls back on the raw data's size, or every symbol of the section
    // would fail the range check below.
    const uint32_t size = virtual_size != 0 ? virtual_size : u32_at(s + 16);
    // A section that would end past 4 GB holds no address of the image: none of its symbols.
    const bool whole = uint64_t{rva} + size <= 0xFFFFFFFFu;
    // Sections without code are kept too, because symbols refer to sections by their number,
    // counted from 1.
    sections.push_back({rva, size, whole && (flags & (kSectionCode | kSectionExecute)) != 0});
  }

  // The symbols, then the string table of the longer names (its size first, counting itself).
  // A string table cut by the file's end gives the names it holds; one missing gives none.
  std::vector<uint8_t> symbols(size_t{symbol_count} * kSymbolBytes);
  if (!read_at(file, static_cast<long>(symbol_table), symbols.data(), symbols.size())) {
    return false;
  }
  // Four placeholder bytes stand for the size field, since the symbols' name offsets count from
  // the start of the table with that field included.
  std::string strings(4, '\0');
  uint8_t string_bytes[4];
  // This read goes on from where the symbols ended, so nothing may move the file position in
  // between.
  if (symbols_end + 4 <= bytes && std::fread(string_bytes, 1, 4, file) == 4) {
    const uint32_t string_size = u32_at(string_bytes);
    const uint64_t held = bytes - (symbols_end + 4);
    if (string_size > 4) {
      // The claimed size is first capped by what the file still holds, then by what was really
      // read: a size of 100 with 50 bytes left gives 4 + 50.
      strings.resize(4 + static_cast<size_t>(std::min<uint64_t>(string_size - 4, held)));
      strings.resize(4 + std::fread(&strings[4], 1, strings.size() - 4, file));
    }
  }

  struct Found {
    uint32_t rva;
    uint32_t end;
    bool external;
    uint32_t name;
  };
  std::vector<Found> found;
  for (uint32_t i = 0; i < symbol_count; ++i) {
    const uint8_t* sym = symbols.data() + size_t{i} * kSymbolBytes;
    // Signed, because the special section numbers (undefined, absolute, debug) are zero or
    // negative and must fail the test for section < 1.
    const auto section = static_cast<int16_t>(u16_at(sym + 12));
    const uint8_t storage = sym[16];
    // Done before any continue, or the auxiliary records would be parsed as symbols; sym still
    // points at the main record.
    i += sym[17];  // its auxiliary records
    if (section < 1 || section > section_count || !sections[section - 1].code ||
        (storage != kClassExternal && storage != kClassStatic)) {
      continue;
    }
    std::string name;
    // Four zero bytes mean that the next four give an offset into the string table; otherwise the
    // name itself fills up to eight bytes here.
    if (u32_at(sym) == 0) {
      const uint32_t at = u32_at(sym + 4);
      // Past the table's end, or cut by it before its zero: no name.
      if (at < 4 || at >= strings.size() ||
          std::memchr(strings.data() + at, '\0', strings.size() - at) == nullptr) {
        continue;
      }
      name = strings.c_str() + at;
    } else {
      const auto* text = reinterpret_cast<const char*>(sym);
      // A name of exactly eight characters has no closing zero, so the search is bounded at eight.
      name.assign(text, static_cast<size_t>(std::find(text, text + 8, '\0') - text));
    }
    if (name.empty() || name[0] == '.') continue;  // a section's own symbol
    // A function starts inside its section: a value at or past the section's end is damaged
    // (it would be taken for code up to 4 GB long, or wrap round to an address before the
    // section).
    const Section& s = sections[section - 1];
    const uint32_t value = u32_at(sym + 8);
    if (value >= s.size) continue;
    // The name is kept as an offset, because names_ may move its buffer as it grows.
    found.push_back({s.rva + value, s.rva + s.size, storage == kClassExternal,
                     static_cast<uint32_t>(names_.size())});
    names_ += name;
    names_ += '\0';
  }
  // One function for each start: an external name before a file's own.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.rva != b.rva ? a.rva < b.rva : a.external && !b.external;
  });
  for (const Found& f : found) {
    // The sort put the preferred name of each start first, so later ones at the same start are
    // dropped; their text stays in names_ but no lookup reaches it.
    if (!functions_.empty() && functions_.back().rva == f.rva) continue;
    functions_.push_back({f.rva, f.name, f.end});
  }
  by_name_.resize(functions_.size());
  // Built only now that functions_ has its final order, since the entries are positions in it.
  for (uint32_t i = 0; i < by_name_.size(); ++i) by_name_[i] = i;
  std::sort(by_name_.begin(), by_name_.end(), [this](uint32_t a, uint32_t b) {
    return std::strcmp(names_.c_str() + functions_[a].name, names_.c_str() + functions_[b].name) < 0;
  });
  return !functions_.empty();
}

const char* ProgramSymbols::find(uint32_t rva, uint32_t* start) const {
  // Finds the first function that starts after rva and steps back one: with starts 0x1000 and
  // 0x1040, rva 0x103F gives the first.
  auto it = std::upper_bound(functions_.begin(), functions_.end(), rva,
                             [](uint32_t r, const Function& f) { return r < f.rva; });
  if (it == functions_.begin()) return nullptr;
  --it;
  // Without this, an address past the section's end would be named after the section's last
  // function.
  if (rva >= it->end) return nullptr;
  *start = it->rva;
  return names_.c_str() + it->name;
}

uint32_t ProgramSymbols::size_of(size_t index) const {
  const Function& f = functions_[index];
  const uint32_t next = index + 1 < functions_.size() ? functions_[index + 1].rva : f.end;
  // The next function may lie in another section, so the section's end limits the size: a start of
  // 0x1F00, an end of 0x2000 and a next start of 0x3000 give 0x100.
  return std::min(next, f.end) - f.rva;
}

// Bisects by_name_ with the same strcmp order that read sorted it by. The outputs are written only
// on success.
bool ProgramSymbols::find_name(const char* name, uint32_t* start, uint32_t* size) const {
  auto it = std::lower_bound(by_name_.begin(), by_name_.end(), name, [this](uint32_t i, const char* n) {
    return std::strcmp(names_.c_str() + functions_[i].name, n) < 0;
  });
  if (it == by_name_.end() || std::strcmp(names_.c_str() + functions_[*it].name, name) != 0) {
    return false;
  }
  *start = functions_[*it].rva;
  *size = size_of(*it);
  return true;
}

// An exact table name is tried first by bisection. Otherwise each symbol is demangled in address
// order, so of several overloads shown alike the one at the lowest address is given.
bool ProgramSymbols::find_shown_name(const char* shown, uint32_t* start, uint32_t* size) const {
  if (find_name(shown, start, size)) return true;
  for (size_t i = 0; i < functions_.size(); ++i) {
    if (program_symbol_name(names_.c_str() + functions_[i].name) == shown) {
      *start = functions_[i].rva;
      *size = size_of(i);
      return true;
    }
  }
  return false;
}

std::string program_symbol_name(const char* mangled) {
  std::string name = mangled;
  // Only _Z names are demangled, since the demangler also reads bare type codes and would turn a
  // function named "i" into "int".
  if (std::strncmp(mangled, "_Z", 2) == 0) {
    int status = 0;
    char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status == 0 && text != nullptr) name = text;
    // The demangler allocates its result with malloc and leaves it to the caller; free accepts the
    // null of a failure.
    std::free(text);
  }
  const size_t clone = name.find(" [clone ");
  if (clone != std::string::npos) name.erase(clone);
  // The parameter list: from the last closing parenthesis back to the one that opens it.
  const size_t close = name.rfind(')');
  if (close != std::string::npos && close != 0) {
    int depth = 0;
    // Counting depth backwards skips nested parentheses: "run(void (*)(int))" is cut at the
    // outermost opening one and gives "run".
    for (size_t i = close + 1; i-- > 0;) {
      if (name[i] == ')') ++depth;
      if (name[i] == '(' && --depth == 0) {
        // A pair that opens at the very start is part of the name, as in "(anonymous
        // namespace)::table", so nothing is cut.
        if (i != 0) name.erase(i);
        break;
      }
    }
  }
  return name;
}

// For example, "_ZL8Foo_bodyR12GuestContext9GuestSite" has the eight-character name "Foo_body" and
// gives "_Z3Foov", while "_Z3Foov.constprop.0" gives "_Z3Foov" too. A nested name has no digit
// after its prefix and gives an empty string.
std::string program_symbol_guest_host(const char* mangled) {
  static constexpr char kBodyArguments[] = "R12GuestContext9GuestSite";
  static constexpr char kBody[] = "_body";
  const bool local = std::strncmp(mangled, "_ZL", 3) == 0;
  if (std::strncmp(mangled, "_Z", 2) != 0) return {};
  const char* p = mangled + (local ? 3 : 2);
  size_t length = 0;
  const size_t digits = digits_at(p, &length);
  // The claimed length must fit in what is left of the string, as both the copy and rest depend on
  // it.
  if (digits == 0 || std::strlen(p + digits) < length) return {};
  std::string name(p + digits, length);
  const char* rest = p + digits + length;
  const auto ends_here = [](const char* after) { return *after == '\0' || *after == '.'; };
  if (!local && rest[0] == 'v' && ends_here(rest + 1)) {
    // void Name(), or a clone of it.
  } else if (local && name.size() > sizeof kBody - 1 &&
             name.compare(name.size() - (sizeof kBody - 1), sizeof kBody - 1, kBody) == 0 &&
             std::strncmp(rest, kBodyArguments, sizeof kBodyArguments - 1) == 0 &&
             ends_here(rest + sizeof kBodyArguments - 1)) {
    // The name was checked to be longer than the suffix, so at least one character stays.
    name.erase(name.size() - (sizeof kBody - 1));
  } else {
    return {};
  }
  return "_Z" + std::to_string(name.size()) + name + "v";
}

void ProgramGuestIndex::take_installed_tables() {
  placed_.clear();
  unplaced_.clear();
  size_t count = 0;
  const DispatchEntry* entries = dispatch_table(&count);
  for (size_t i = 0; i < count; ++i) {
    if (entries[i].fn == nullptr) continue;
    placed_.push_back({reinterpret_cast<uint64_t>(entries[i].fn), entries[i].guest});
  }
  std::sort(placed_.begin(), placed_.end());
  // Pairs sort by host and then by guest address, so the entry kept for a shared host function has
  // the lowest guest address.
  placed_.erase(std::unique(placed_.begin(), placed_.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                placed_.end());
  const UnplacedEntry* unplaced = dispatch_unplaced(&count);
  for (size_t i = 0; i < count; ++i) unplaced_.push_back(reinterpret_cast<uint64_t>(unplaced[i].fn));
  std::sort(unplaced_.begin(), unplaced_.end());
}

int ProgramGuestIndex::find(uint64_t host, uint32_t* guest) const {
  // Guest address 0 sorts before any other, so the search lands on the host's pair whatever its
  // guest address is.
  auto it = std::lower_bound(placed_.begin(), placed_.end(), std::make_pair(host, uint32_t{0}));
  if (it != placed_.end() && it->first == host) {
    *guest = it->second;
    return 1;
  }
  // Reached only when the placed table has no such host, so a placed function wins; guest is left
  // untouched here.
  return std::binary_search(unplaced_.begin(), unplaced_.end(), host) ? 2 : 0;
}

bool program_symbols_resolve(void* resolver, uint64_t address, char* name, size_t name_size,
                             uint64_t* start, uint64_t* displacement) {
  const auto& r = *static_cast<const ProgramResolver*>(resolver);
  // The base is compared first so that the subtraction cannot wrap, and a zero name_size is
  // refused because name_size - 1 is used below.
  if (r.symbols == nullptr || address < r.base || address - r.base >= r.size || name_size == 0) {
    return false;
  }
  uint32_t first = 0;
  const char* mangled = r.symbols->find(static_cast<uint32_t>(address - r.base), &first);
  if (mangled == nullptr) return false;
  *start = r.base + first;
  *displacement = address - *start;
  std::string shown = program_symbol_name(mangled);
  std::string guest_part;
  const std::string host = program_symbol_guest_host(mangled);
  uint32_t host_rva = 0;
  uint32_t host_size = 0;
  uint32_t guest = 0;
  // The lookup uses the start of the guest function's host entry and not of the symbol found: the
  // address may lie in its separate _body, which has a start of its own.
  if (!host.empty() && r.guest != nullptr && r.symbols->find_name(host.c_str(), &host_rva, &host_size)) {
    const int kind = r.guest->find(r.base + host_rva, &guest);
    if (kind != 0) {
      shown = program_symbol_name(host.c_str());
      char text[32];
      if (kind == 1) {
        std::snprintf(text, sizeof text, " [guest 0x%08X]", guest);
      } else {
        std::snprintf(text, sizeof text, " [guest, unplaced]");
      }
      guest_part = text;
    }
  }
  const size_t room = name_size - 1;
  if (shown.size() + guest_part.size() > room) {
    // The name gives way to the guest part: with name_size 32, the 19 characters of " [guest
    // 0x82001000]" leave 31 - 19 = 12 for it.
    shown.resize(room > guest_part.size() ? room - guest_part.size() : 0);
  }
  std::snprintf(name, name_size, "%s%s", shown.c_str(), guest_part.c_str());
  return true;
}
