// Stand-ins for the runtime library's start-up services around the title's global objects: the
// initialiser walk and the frame handler of the initialisers' exception-registration records.
#pragma once

#include <cstdint>
#include <vector>

// Where start-up leaves the title image's headers, and the header words the walk reads to find
// the loaded image.
namespace CrtImage {
inline constexpr uint32_t kHeaders = 0x10000;
inline constexpr uint32_t kMagic = 0x48454258;  // "XBEH"
inline constexpr uint32_t kBaseAddress = 0x104;
inline constexpr uint32_t kSizeOfImage = 0x10C;
}  // namespace CrtImage

namespace CrtInit {
// The title's global initialisers: each must appear exactly once in the runtime library's table.
inline constexpr uint32_t kInitialiserCount = 154;
// The frame handler's answer: continue the search (the frame handles nothing itself).
inline constexpr uint32_t kContinueSearch = 1;
}  // namespace CrtInit

// The guest addresses of the title's global initialisers, in address order.
const std::vector<uint32_t>& crt_initialiser_addresses();

// Looks for the initialiser table in [begin, end): the one run of consecutive words, each an
// initialiser address or 0, that holds every initialiser exactly once. On success `table` and
// `words` give the run; otherwise `why` says what was found.
bool crt_find_initialiser_table(uint32_t begin, uint32_t end, uint32_t& table, uint32_t& words,
                                const char*& why);
