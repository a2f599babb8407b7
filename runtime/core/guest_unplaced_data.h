// Globals of the title whose guest address no document gives ("unplaced data"): each is named in
// its library's symbol list (`-  unplaced_data  Name  size`), which the build turns into
// guest_unplaced_data::Name. Translated code reaches one through unplaced_datum(), which gives it
// zeroed guest memory of its size on first use and the same address on every later use, so code
// that reads and writes the global behaves as with a placed one. Its initial value from the title
// image is not known; it starts at zero, or, for a tuning value whose documents leave the value to
// us (`-  unplaced_data  Name  4  0.25f`), with that starting value in its first word (a 32-bit
// float or integer) or its first two words (a 64-bit float, `-  unplaced_data  Name  8  1.0`).
//
//   uint32_t rate = ld32(unplaced_datum(guest_unplaced_data::TargetFrameRate));
#pragma once

#include <cstdint>

struct GuestUnplacedDatum {
  const char* name;
  uint32_t size;
  // The starting value of the first word, or of the first two for a 64-bit float (low word first,
  // as the guest stores it); the rest starts at zero.
  uint64_t start = 0;
};

// Guest address of the datum, the same for every use of one name; 0 when no memory can be had.
uint32_t unplaced_datum(const GuestUnplacedDatum& datum);

// Where the memory comes from: a routine that answers zeroed guest memory of the size (16-byte
// aligned), or 0. Setting it forgets every address handed out so far (the program sets it once
// the guest heap exists; the test fixture once per test).
using UnplacedDataAllocator = uint32_t (*)(uint32_t size);
void unplaced_data_set_allocator(UnplacedDataAllocator allocate);
