// The movie player's state (guest_data::MoviePlayerState) and the records it passes to the movie
// decoder.
#pragma once

#include <cstdint>

namespace MoviePlayer {
inline constexpr uint32_t kFrameBuffers = 0x00;   // 2 title-heap blocks
inline constexpr uint32_t kFrameTextures = 0x08;  // 2 texture headers
inline constexpr uint32_t kFrameSurfaces = 0x10;  // 2 level-0 surfaces, the decoder's targets
inline constexpr uint32_t kDecodeIndex = 0x18;
inline constexpr uint32_t kDisplayIndex = 0x1C;
inline constexpr uint32_t kDecoder = 0x20;         // 0: no movie open
inline constexpr uint32_t kPlaying = 0x24;         // byte
inline constexpr uint32_t kSkipNextDecode = 0x25;  // byte
inline constexpr uint32_t kAudioStream = 0x28;
inline constexpr uint32_t kMissedPolls = 0x2C;
inline constexpr uint32_t kFramesDecoded = 0x30;
inline constexpr uint32_t kWidth = 0x34;
inline constexpr uint32_t kHeight = 0x38;
inline constexpr uint32_t kWords = 15;

inline constexpr int32_t kMinSize = 8;
inline constexpr int32_t kMaxSize = 1024;
inline constexpr uint32_t kBufferSlack = 128;  // the texels start at the next 128-byte boundary
inline constexpr uint32_t kBufferAlignMask = 127;
inline constexpr uint32_t kHeaderSize = 20;
inline constexpr uint32_t kFormatYuy2 = 36;
inline constexpr uint32_t kOpenFlags = 4;
inline constexpr uint32_t kDrawFlags = 3;           // extent from the arguments, clamped
inline constexpr uint32_t kRendererReleases = 156;  // RendererObject: textures may be released
inline constexpr uint32_t kStreamRelease = 4;       // the stream's virtual slot 1
}  // namespace MoviePlayer

// The decoder's description of the movie (16 bytes).
namespace MovieDescriptor {
inline constexpr uint32_t kWidth = 0;
inline constexpr uint32_t kHeight = 4;
inline constexpr uint32_t kUnused = 8;
inline constexpr uint32_t kAudioTracks = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace MovieDescriptor

// The next-frame routine's result.
namespace MovieDecode {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kNewFrame = 1;
inline constexpr uint32_t kEnded = 2;
inline constexpr uint32_t kFailed = 3;
}  // namespace MovieDecode

// The console's pixel rectangle the movie is drawn into (CurrentConsole).
namespace MovieConsole {
inline constexpr uint32_t kRect = 24;  // four s32: x, y, width, height
}  // namespace MovieConsole
