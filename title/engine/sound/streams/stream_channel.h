// The stream channels: seven 1,276-byte records, 0 and 1 the music pair, 2 to 6 bank streams.
// The fields below are those the music switch uses.
#pragma once

#include <cstdint>

namespace StreamChannel {
inline constexpr uint32_t kFadeDirection = 0;  // 1 fading in
inline constexpr uint32_t kFadeLevel = 4;
inline constexpr uint32_t kFadeRate = 8;
inline constexpr uint32_t kPartnerFadeOut = 12;  // byte: fade out (marked by the partner)
inline constexpr uint32_t kStartsPartner =
    13;                                        // byte: the first fade-in step fades the partner out
inline constexpr uint32_t kWaitsPartner = 14;  // byte: waits for the partner's fade-out
inline constexpr uint32_t kPartnerRate = 16;   // the partner's fade-out rate
inline constexpr uint32_t kReleaseAfterWait = 20;  // byte
inline constexpr uint32_t kMusic = 21;             // byte: a music track is on the channel
inline constexpr uint32_t kIndex = 32;
inline constexpr uint32_t kPlayToken = 40;  // (StreamSerial << 8) | id
inline constexpr uint32_t kState = 44;
inline constexpr uint32_t kStartGate = 120;
inline constexpr uint32_t kSize = 1276;

inline constexpr uint32_t kMusicPair = 2;
inline constexpr uint32_t kTokenShift = 8;
}  // namespace StreamChannel

// SoundMusicRequest (444 bytes): the pending music command.
namespace SoundMusicRequest {
inline constexpr uint32_t kPending = 0;
inline constexpr uint32_t kTrack = 4;
inline constexpr uint32_t kSerial = 8;
inline constexpr uint32_t kPartnerRate = 12;  // s32
inline constexpr uint32_t kFadeInRate = 16;   // s32
inline constexpr uint32_t kCrossFade = 20;    // s32
inline constexpr uint32_t kParams = 24;       // 416 bytes for the stream request
inline constexpr uint32_t kRestart = 440;     // s32
inline constexpr uint32_t kSize = 444;
}  // namespace SoundMusicRequest
