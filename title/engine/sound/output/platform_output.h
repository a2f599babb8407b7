// The platform audio output: five looping buffers of the platform audio library play the five
// output rings in place, each to its speaker mix bin, all started together.
#pragma once

#include <cstdint>

// The library's wave format with its two-byte extension (20 bytes).
namespace SoundWaveFormat {
inline constexpr uint32_t kTag = 0x0;            // u16
inline constexpr uint32_t kChannels = 0x2;       // u16
inline constexpr uint32_t kRate = 0x4;
inline constexpr uint32_t kBytesPerSecond = 0x8;
inline constexpr uint32_t kBlockAlign = 0xC;     // u16
inline constexpr uint32_t kBits = 0xE;           // u16
inline constexpr uint32_t kExtraSize = 0x10;     // u16
inline constexpr uint32_t kSamplesPerBlock = 0x12;  // u16
inline constexpr uint32_t kSize = 20;
inline constexpr uint16_t kTagPcm = 1;
inline constexpr uint16_t kTagAdpcm = 0x69;
inline constexpr uint16_t kAdpcmBits = 4;
inline constexpr uint16_t kPcmBits = 16;
inline constexpr uint16_t kAdpcmBlockPerChannel = 36;
inline constexpr uint16_t kAdpcmExtraSize = 2;
inline constexpr uint16_t kAdpcmSamplesPerBlock = 64;
inline constexpr uint32_t kAdpcmRateShift = 6;
inline constexpr uint32_t kBufferFormatRate = 0xAC00;  // 44,032: the frequency call sets 44,100
}  // namespace SoundWaveFormat

// The library's buffer descriptor (24 bytes).
namespace SoundBufferDesc {
inline constexpr uint32_t kSize = 0x0;
inline constexpr uint32_t kFlags = 0x4;
inline constexpr uint32_t kBytes = 0x8;
inline constexpr uint32_t kFormat = 0xC;
inline constexpr uint32_t kMixBins = 0x10;
inline constexpr uint32_t kInputMixBin = 0x14;
inline constexpr uint32_t kRecordSize = 24;
}  // namespace SoundBufferDesc

// The mix-bin descriptor {count, pairs} and its pairs {mix bin, volume}.
namespace SoundMixBins {
inline constexpr uint32_t kCount = 0x0;
inline constexpr uint32_t kPairs = 0x4;
inline constexpr uint32_t kPairBin = 0x0;
inline constexpr uint32_t kPairVolume = 0x4;
inline constexpr uint32_t kPairSize = 8;
inline constexpr uint32_t kPairCount = 6;
inline constexpr uint32_t kCommonPair = 5;
inline constexpr int32_t kFull = 0;
inline constexpr int32_t kSilent = -10000;
inline constexpr uint32_t kMovieHeadroom = 900;
inline constexpr uint32_t kPlayLoopingHeld = 5;  // play flags: looping, held for the synchronised start
inline constexpr int32_t kFullPercent = 100;
}  // namespace SoundMixBins
