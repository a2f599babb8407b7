// Stand-ins for the entries of the platform audio library (DirectSound for the Xbox) that the
// sound system's output calls: a device, looping PCM buffers played by voices of the emulated
// audio processor, their mix bins and volumes, play, stop and the play cursor. The buffers'
// voice descriptors lie in contiguous memory that the device takes from the kernel; the voices
// are started and stopped through the processor's front-end methods.
#pragma once

#include <cstdint>

// The audio processor's register window and the methods and registers written here.
namespace DsoundApu {
inline constexpr uint32_t kWindow = 0xFE800000;
inline constexpr uint32_t kMethods = 0xFE820000;  // + method
inline constexpr uint32_t kRegSectl = 0x2000;
inline constexpr uint32_t kRegFectl = 0x1100;
inline constexpr uint32_t kRegVoiceBase = 0x202C;
inline constexpr uint32_t kRegSgeBase = 0x2030;
inline constexpr uint32_t kRegListTops[3] = {0x2054, 0x2060, 0x206C};
inline constexpr uint32_t kSectlRunning = 0x18;
inline constexpr uint32_t kListEmpty = 0xFFFF;
inline constexpr uint32_t kMethodAntecedent = 0x120;
inline constexpr uint32_t kMethodVoiceOn = 0x124;
inline constexpr uint32_t kMethodVoiceOff = 0x128;
inline constexpr uint32_t kMethodCurrentVoice = 0x2F8;
inline constexpr uint32_t kMethodSubmixHeadroom = 0x200;  // + 4 x bin
inline constexpr uint32_t kAntecedentList1 = 1u << 16;    // insert at the top of list 1
// Voice descriptor (128 bytes) fields and bits.
inline constexpr uint32_t kVdBins = 0;
inline constexpr uint32_t kVdFormat = 4;
inline constexpr uint32_t kVdHrtf = 28;
inline constexpr uint32_t kVdBase = 32;
inline constexpr uint32_t kVdLoop = 36;
inline constexpr uint32_t kVdPosition = 88;
inline constexpr uint32_t kVdEnd = 92;
inline constexpr uint32_t kVdVol0 = 96;
inline constexpr uint32_t kVdVol1 = 100;
inline constexpr uint32_t kVdVol2 = 104;
inline constexpr uint32_t kVdLink = 124;      // high 16 bits: the pitch
inline constexpr uint32_t kDescriptorSize = 128;
inline constexpr uint32_t kFieldMask = 0x00FFFFFF;
inline constexpr uint32_t kFormatPcm16 = (1u << 30) | (1u << 28);  // 2-byte container, 16-bit
inline constexpr uint32_t kFormatStereo = 1u << 27;
inline constexpr uint32_t kFormatLoop = 1u << 25;
inline constexpr uint32_t kNoHrtf = 0xFFFF;
inline constexpr uint32_t kVoices = 256;
inline constexpr uint32_t kFirstVoice = 64;   // the first voice without HRTF bins
inline constexpr uint32_t kSlots = 8;         // mix-bin slots of a voice
inline constexpr uint32_t kSilent = 0xFFF;    // attenuation in 1/64 dB
inline constexpr double kPitchRate = 48000.0; // the processor's rate: pitch 0
inline constexpr double kPitchUnit = 4096.0;  // pitch units per octave
}  // namespace DsoundApu

// The device block, in contiguous memory: the voice descriptors, the scatter-gather table and
// the buffer records.
namespace DsoundDevice {
inline constexpr uint32_t kDescriptors = 0x0;  // 256 x 128 bytes
inline constexpr uint32_t kSge = 0x8000;       // 8-byte entries {page physical address, 0}
inline constexpr uint32_t kBuffers = 0x8400;   // kMaxBuffers DsoundBuffer records
inline constexpr uint32_t kMaxBuffers = 8;
inline constexpr uint32_t kSgePerBuffer = 16;  // pages of data a buffer may span
inline constexpr uint32_t kSgeEntrySize = 8;
inline constexpr uint32_t kSgeEntryControl = 0x4;  // the entry's second word, 0
inline constexpr uint32_t kSize = 0x8800;
inline constexpr uint32_t kPage = 0x1000;
}  // namespace DsoundDevice

// A buffer record (128 bytes).
namespace DsoundBuffer {
inline constexpr uint32_t kDevice = 0x0;
inline constexpr uint32_t kVoice = 0x4;
inline constexpr uint32_t kData = 0x8;
inline constexpr uint32_t kBytes = 0xC;
inline constexpr uint32_t kChannels = 0x10;
inline constexpr uint32_t kVolume = 0x14;     // s32, 1/100 dB
inline constexpr uint32_t kHeadroom = 0x18;   // 1/100 dB
inline constexpr uint32_t kFlags = 0x1C;
inline constexpr uint32_t kLoopStart = 0x20;  // frames
inline constexpr uint32_t kLoopLength = 0x24; // frames, 0 = to the end
inline constexpr uint32_t kBins = 0x28;       // 8 bytes: the slots' mix bins
inline constexpr uint32_t kBinVolumes = 0x30; // 8 x s32, 1/100 dB
inline constexpr uint32_t kSize = 0x80;
inline constexpr uint32_t kInUse = 1;
inline constexpr uint32_t kLooping = 2;
inline constexpr uint32_t kHeld = 4;
inline constexpr uint32_t kPlaying = 8;
// Play flags.
inline constexpr uint32_t kPlayLooping = 1;
inline constexpr uint32_t kPlayHeld = 4;
}  // namespace DsoundBuffer

// The library's buffer descriptor and wave format, as far as the buffers read them.
namespace DsoundDesc {
inline constexpr uint32_t kFormat = 0xC;          // the wave format record
inline constexpr uint32_t kFormatChannels = 0x2;  // u16 in the wave format
}  // namespace DsoundDesc

// The mix-bin descriptor {count, pairs} that the mix-bin call takes, and its pairs {mix bin,
// volume in 1/100 dB}.
namespace DsoundMixBins {
inline constexpr uint32_t kCount = 0x0;
inline constexpr uint32_t kPairs = 0x4;
inline constexpr uint32_t kPairBin = 0x0;
inline constexpr uint32_t kPairVolume = 0x4;
inline constexpr uint32_t kPairSize = 8;
}  // namespace DsoundMixBins

namespace DsoundKernel {
inline constexpr uint32_t kMmAllocateContiguousMemory = 165;
inline constexpr uint32_t kMmGetPhysicalAddress = 173;
}  // namespace DsoundKernel
