// The program's own function symbols, read from the COFF symbol table of its image file, for the
// sampling profiler's report.
//
// The program is linked with its symbol table (the MinGW linkers keep it unless told to strip),
// which the system's symbol services do not read under Wine: the report reads the table itself, on
// Windows too, so that both name alike. A translated guest function is named as the guest function
// it is, with its guest address from the installed guest-function table (dispatch_table; an
// unplaced function that the image binds has its bound address there).
//
// Portable: the image file is read through the C library, so the host tests read images of their
// own making.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class ProgramSymbols {
 public:
  // Reads the function symbols of the PE image file (the symbols of its code sections, without the
  // section symbols); false, with no symbols, when the file is no PE image or holds no symbol table
  // (none, or one that the file's end cuts). Damaged values lose only what they touch: a symbol
  // whose value lies outside its section, the symbols of a section that would end past 4 GB, a
  // long name that a string table cut by the file's end does not hold whole. Nothing larger than
  // the file is allocated.
  bool read(std::FILE* file);
  size_t size() const { return functions_.size(); }

  // The function whose code holds rva (the last one that starts at or before it, inside the same
  // code section): its name as the table gives it (mangled) and its start. Null when none.
  const char* find(uint32_t rva, uint32_t* start) const;
  // The function of that name as the table gives it: its start and its size (up to the next
  // function, or the end of its section). False when no function has that name.
  bool find_name(const char* name, uint32_t* start, uint32_t* size) const;
  // The same for a name as a report shows it (program_symbol_name), for a user who names a
  // function the way the report names it.
  bool find_shown_name(const char* shown, uint32_t* start, uint32_t* size) const;

 private:
  struct Function {
    uint32_t rva;
    uint32_t name;  // offset into names_
    uint32_t end;   // the end of its code section
  };
  std::vector<Function> functions_;  // by rva
  std::vector<uint32_t> by_name_;    // indices into functions_, by name
  std::string names_;                // the names, each ended by a zero
  uint32_t size_of(size_t index) const;
};

// How a report shows a symbol's name: demangled, without its parameter list and the compiler's
// clone suffixes ("Gpu::walk(State&) [clone .constprop.0]" -> "Gpu::walk"); a name that is not
// mangled as it is.
std::string program_symbol_name(const char* mangled);

// For a translated guest function's host code: the guest function's name as the symbol lists give
// it. The host function of GUEST_FUNCTION(addr, Name) is `void Name()`, whose body may be compiled
// apart as `Name_body(GuestContext&, GuestSite)` (also as a clone of it): for either the answer is
// the mangled name of `void Name()`. Empty for any other symbol.
std::string program_symbol_guest_host(const char* mangled);

// The guest side of the installed tables: the guest address of each host function the
// guest-function table holds (the lowest, where several entries share one: a function's further
// entry addresses follow its own), and the unplaced functions' host functions.
class ProgramGuestIndex {
 public:
  // Takes in the tables installed now (dispatch_table, dispatch_unplaced).
  void take_installed_tables();
  // 1 and the guest address for a host function of the guest-function table; 2 for an unplaced
  // function that no table entry holds; 0 for any other address.
  int find(uint64_t host, uint32_t* guest) const;

 private:
  std::vector<std::pair<uint64_t, uint32_t>> placed_;  // (host function, lowest guest address)
  std::vector<uint64_t> unplaced_;
};

// What a report row shows for the function of the program image at `base` that holds `address`
// (a SamplerResolver over the program's symbols): its name (program_symbol_name); for a translated
// function the guest function's name followed by " [guest 0x%08X]", or " [guest, unplaced]" for an
// unplaced function without a bound address, the name shortened so that the guest part stays whole.
// False when the address has no symbol.
struct ProgramResolver {
  const ProgramSymbols* symbols;
  const ProgramGuestIndex* guest;
  uint64_t base;
  uint64_t size;  // of the image; addresses outside [base, base + size) have no symbol here
};
bool program_symbols_resolve(void* resolver, uint64_t address, char* name, size_t name_size,
                             uint64_t* start, uint64_t* displacement);
