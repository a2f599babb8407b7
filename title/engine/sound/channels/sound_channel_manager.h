// The sound channel manager: 2,048 sample slots and 32 software channels that the mixer walks,
// with the listener that positional channels are panned and attenuated against.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/symbols/engine_sound.h"

// Three floats {x, y, z}: the listener's position and axes, a channel's position.
namespace SoundVector3 {
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace SoundVector3

// SoundChannelManager (63,412 bytes); the derived class adds no fields.
namespace SoundChannelManager {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kSampleSlots = 0x4;          // 2,048 SoundSampleSlot
inline constexpr uint32_t kChannels = 0xE004;          // 32 SoundChannel
inline constexpr uint32_t kEnabled = 0xF784;           // byte: nothing works while 0
inline constexpr uint32_t kCursor = 0xF788;            // next channel to try, 0..31
inline constexpr uint32_t kActiveCount = 0xF78C;       // channels left in use by the last sweep
inline constexpr uint32_t kListenerPosition = 0xF790;  // 3 x f32
inline constexpr uint32_t kListenerFront = 0xF79C;     // 3 x f32: the front cosine's axis
inline constexpr uint32_t kListenerSide = 0xF7A8;      // 3 x f32: the side cosine's axis
inline constexpr uint32_t kSize = 63412;

inline constexpr uint32_t kSampleSlotCount = 2048;
inline constexpr uint32_t kChannelCount = 32;

inline constexpr uint32_t kSlotFirst = 0;      // virtual slot run once after construction
inline constexpr uint32_t kSlotForwarded = 2;  // the voice engine forwards an operation here
}  // namespace SoundChannelManager

// SoundSampleSlot (28 bytes): one loaded sample or one stream buffer.
namespace SoundSampleSlot {
inline constexpr uint32_t kInUse = 0x0;
inline constexpr uint32_t kLength = 0x4;
inline constexpr uint32_t kRate = 0x8;          // u16, Hz
inline constexpr uint32_t kChannelCount = 0xC;  // 1 mono, 2 interleaved stereo
inline constexpr uint32_t kLoopStart = 0x10;
inline constexpr uint32_t kData = 0x14;
inline constexpr uint32_t kLooping = 0x18;    // byte
inline constexpr uint32_t kOwnsBlock = 0x19;  // byte: the data is the engine's AllocBlock
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kWords = 7;
}  // namespace SoundSampleSlot

// SoundChannel (188 bytes): one mixed channel. The state word is read and written only under
// the sound lock (the worker's fill shares it).
namespace SoundChannel {
inline constexpr uint32_t kState = 0x0;
inline constexpr uint32_t kSlot = 0x4;           // SoundSampleSlot pointer
inline constexpr uint32_t kPositional = 0x8;     // byte
inline constexpr uint32_t kLevel = 0xC;          // f32, 0..100
inline constexpr uint32_t kPosition = 0x10;      // 3 x f32
inline constexpr uint32_t kMinDistance = 0x1C;   // f32
inline constexpr uint32_t kMaxDistance = 0x20;   // f32
inline constexpr uint32_t kUnusedByte = 0x24;    // byte
inline constexpr uint32_t kHeld = 0x25;          // byte: the owner still refers to it
inline constexpr uint32_t kDataChannels = 0x28;  // channel count of the data
inline constexpr uint32_t kFloatBlock = 0x2C;    // 32 KB block of the engine
inline constexpr uint32_t kSource = 0x30;        // SampleSource pointer
inline constexpr uint32_t kReadPointer = 0x34;
inline constexpr uint32_t kLoopStart = 0x38;
inline constexpr uint32_t kData = 0x3C;    // ring / data pointer
inline constexpr uint32_t kLength = 0x40;  // ring length in bytes
inline constexpr uint32_t kPlayPosition = 0x44;
inline constexpr uint32_t kStep = 0x48;  // resampling step, 10 fraction bits
inline constexpr uint32_t kSourceProgress = 0x4C;
inline constexpr uint32_t kSampleRate = 0x50;    // Hz of the data
inline constexpr uint32_t kPlaybackRate = 0x54;  // Hz
inline constexpr uint32_t kGain = 0x58;          // f32 0..1
inline constexpr uint32_t kGains = 0x5C;         // 6 x f32: outputs 0..4, then the send
inline constexpr uint32_t kGainOut0 = 0x5C;
inline constexpr uint32_t kGainOut1 = 0x60;
inline constexpr uint32_t kGainOut2 = 0x64;
inline constexpr uint32_t kGainOut3 = 0x68;
inline constexpr uint32_t kGainOut4 = 0x6C;
inline constexpr uint32_t kGainSend = 0x70;
inline constexpr uint32_t kUnusedGains = 0x74;    // 6 x f32, cleared by the constructor
inline constexpr uint32_t kSideCosine = 0xA4;     // f32, positive to the right
inline constexpr uint32_t kFrontCosine = 0xA8;    // f32, positive ahead
inline constexpr uint32_t kMode = 0xAC;           // positioning mode
inline constexpr uint32_t kSendLevel = 0xB0;      // f32
inline constexpr uint32_t kDefaultFloatA = 0xB4;  // f32: the title's default at 0x33BA7C
inline constexpr uint32_t kDefaultFloatB = 0xB8;  // f32: the same default
inline constexpr uint32_t kSize = 188;

inline constexpr uint32_t kGainCount = 6;
inline constexpr uint32_t kUnusedGainCount = 6;
inline constexpr uint32_t kFloatBlockBytes = 0x8000;

// State word bits.
inline constexpr uint32_t kStateActive = 0x01;
inline constexpr uint32_t kStateResumed = 0x02;
inline constexpr uint32_t kStatePlaying = 0x04;
inline constexpr uint32_t kStateLooping = 0x08;
inline constexpr uint32_t kStateStopRequested = 0x20;
inline constexpr uint32_t kStateFinished = 0x40;

// Positioning modes that make a channel positional.
inline constexpr bool is_positional_mode(uint32_t mode) {
  return mode == 1 || mode == 2 || mode == 3 || mode == 5;
}
// The panners' modes with a case of their own (byte table 0..69); above, the default.
inline constexpr uint32_t kLastTableMode = 69;
}  // namespace SoundChannel

// The resampling step of a channel: a = (data rate << 10) / output rate, b = (playback rate x
// 1024) / data rate, step = (a x b, 64 bits) >> 10, all unsigned. A zero divisor (which no caller
// passes) gives a factor of 0 instead of a divide fault, so the channel stands still.
namespace SoundChannelStep {
inline constexpr uint32_t kFractionBits = 10;
inline constexpr uint32_t factor(uint32_t rate, uint32_t divisor) {
  return divisor == 0 ? 0 : (rate << kFractionBits) / divisor;
}
inline constexpr uint32_t step(uint32_t a, uint32_t b) {
  return static_cast<uint32_t>((static_cast<uint64_t>(a) * b) >> kFractionBits);
}
// The step of a channel from its data rate, its playback rate and the mixer's output rate.
inline uint32_t of_channel(uint32_t ch) {
  uint32_t rate = ld32(ch + SoundChannel::kSampleRate);
  uint32_t mix = ld32(ld32(guest_data::SoundMixerInstance) + SoundMixer::kOutputRate);
  return step(factor(rate, mix), factor(ld32(ch + SoundChannel::kPlaybackRate), rate));
}
}  // namespace SoundChannelStep

// SampleSource (60 bytes): the object that resamples a channel's data; virtual slot 0 resets it
// to the start of the data.
namespace SampleSource {
inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kBlock = 0x4;         // the source's float sample block
inline constexpr uint32_t kVoice = 0x8;         // the SoundChannel being served
inline constexpr uint32_t kFrames = 0xC;        // s32 output frames of this block
inline constexpr uint32_t kSourceFrames = 0x10; // s32 source frames of this block
inline constexpr uint32_t kDerivedWords = 0x14; // 5 x s32 of the derived sources
inline constexpr uint32_t kClearedWord = 0x28;  // s32, cleared by the constructor
inline constexpr uint32_t kGain = 0x2C;         // f32 gain of this block
inline constexpr uint32_t kSize = 60;

inline constexpr uint32_t kDerivedWordCount = 5;
inline constexpr uint32_t kSlotReset = 0;
inline constexpr uint32_t kSlotFill = 1;
inline constexpr int32_t kSameRateStep = 1024;  // steps and positions carry 10 fraction bits
inline constexpr uint32_t kFractionBits = 10;
inline constexpr uint32_t kFractionMask = 0x3FF;
inline constexpr uint32_t kLeadFrames = 3;      // source frames asked beyond the block
}  // namespace SampleSource

// AdpcmSource: the sample source of IMA ADPCM voices.
namespace AdpcmSource {
inline constexpr uint32_t kPosition = 0x30;  // s32 frame position in the ring
}  // namespace AdpcmSource

// The IMA ADPCM block of one channel: a 4-byte header, then 28 data bytes (56 samples).
namespace AdpcmBlock {
inline constexpr uint32_t kPredictor = 0x0;  // s16
inline constexpr uint32_t kIndex = 0x2;      // byte; above 88 taken as 0
inline constexpr uint32_t kHeaderSize = 4;
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kDataBytes = 28;
inline constexpr int32_t kFrames = 56;
inline constexpr uint32_t kSteps = 89;
inline constexpr uint32_t kNibbles = 16;
inline constexpr int32_t kMaxIndex = 88;
}  // namespace AdpcmBlock
