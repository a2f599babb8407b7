// The movie decoder stand-in's answers: the descriptor it gives and its decode results.
#pragma once

#include <cstdint>

namespace MdecAnswer {
inline constexpr uint32_t kWidth = 640;
inline constexpr uint32_t kHeight = 480;
inline constexpr uint32_t kAudioTracks = 0;
inline constexpr uint32_t kEnded = 2;            // decode result: the movie has ended
inline constexpr uint32_t kFailed = 0x80004005;  // status of an open that found no player
inline constexpr uint32_t kOk = 0;
// The descriptor the decoder fills: width, height, a word it leaves, the audio track count.
inline constexpr uint32_t kDescWidth = 0;
inline constexpr uint32_t kDescHeight = 4;
inline constexpr uint32_t kDescAudioTracks = 12;
}  // namespace MdecAnswer

// The resource record's data word (the graphics library keeps its low 28 bits).
namespace GfxResource {
inline constexpr uint32_t kData = 4;
inline constexpr uint32_t kDataMask = 0x0FFFFFFF;
}  // namespace GfxResource
