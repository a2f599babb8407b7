// 24-bit bottom-up BMP files of 32-bit pictures (0x..RRGGBB words, top row first), as the
// framebuffer window and the movie player write them.
#pragma once

#include <cstdint>
#include <vector>

// The whole file: a 54-byte header and the rows from the bottom up, each pixel blue, green, red,
// each row padded to a multiple of 4 bytes.
std::vector<uint8_t> bmp24_encode(const uint32_t* pixels, uint32_t width, uint32_t height);

// Writes that file whole: into "<path>.tmp" first, then put in the place of path in one step, so
// that a reader of path meets the previous file or this one, never a part. False when it cannot
// be written or put in place; the previous file then stays and the temporary one is removed.
bool bmp24_write(const char* path, const uint32_t* pixels, uint32_t width, uint32_t height);

// bmp24_write, and when it fails a line on the error output the first time only (*failure_told
// says it was told): "  [<tag>] could not write <path> (<kept>; later failures are not reported)",
// where kept says what stays in the file's place.
bool bmp24_write_telling(const char* path, const uint32_t* pixels, uint32_t width, uint32_t height,
                         const char* tag, const char* kept, bool* failure_told);
