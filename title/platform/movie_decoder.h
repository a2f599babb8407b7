// The movie decoder stand-ins' answers: the descriptor they give, their decode results and the
// ".wmv" copy of a movie they open through the kernel for the host movie player.
#pragma once

#include <cstdint>

namespace MdecAnswer {
inline constexpr uint32_t kWidth = 640;
inline constexpr uint32_t kHeight = 480;
inline constexpr uint32_t kAudioTracks = 0;
// Decode results.
inline constexpr uint32_t kNoFrame = 0;  // no new frame yet: the player is still playing
inline constexpr uint32_t kNewFrame = 1;
inline constexpr uint32_t kEnded = 2;            // the movie has ended
inline constexpr uint32_t kFailed = 0x80004005;  // status of an open that found no player
inline constexpr uint32_t kOk = 0;
// The descriptor the decoder fills: width, height, a word it leaves, the audio track count.
inline constexpr uint32_t kDescWidth = 0;
inline constexpr uint32_t kDescHeight = 4;
inline constexpr uint32_t kDescAudioTracks = 12;
// The ".wmv" copy's path: the title's path with its extension (or none) replaced. Longer paths
// are refused rather than cut into the name of another file.
inline constexpr const char* kHostExtension = ".wmv";
inline constexpr uint32_t kPathMax = 259;  // characters of the copy's path
}  // namespace MdecAnswer

// The resource record's data word (the graphics library keeps its low 28 bits).
namespace GfxResource {
inline constexpr uint32_t kData = 4;
inline constexpr uint32_t kDataMask = 0x0FFFFFFF;
}  // namespace GfxResource
