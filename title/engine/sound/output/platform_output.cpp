// The mixer's platform slots: starting and stopping the five output buffers and rendering into
// the rings, with the buffer set-up and mix-bin routines they use, and the routing and volume of
// a movie's audio stream.
#include "title/engine/sound/output/platform_output.h"

#include "runtime/core/guest.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// The mix bins given headroom 0 at start, in this order.
constexpr uint32_t kStartHeadroomBins[] = {0, 1, 4, 5, 2, 3};

uint32_t sound_pair(uint32_t i) { return guest_data::SoundMixBinPairs + i * SoundMixBins::kPairSize; }

uint32_t sound_ring(uint32_t k) {
  return guest_data::SoundOutputRings + k * SoundOutputRings::kRingBytes;
}

// The volume of pair 5 for every buffer and the movie stream: scale x log10(base) on the x87
// (FLDLG2 / FYL2X), truncated.
int32_t sound_common_bin_level(GuestContext& c) {
  c.fpush(static_cast<double>(ldf32(guest_data::SoundBinLevelScale)));
  x87_op_fldlg2(c);
  c.fpush(ldf64(guest_data::SoundBinLevelBase));
  x87_op_fyl2x(c);
  double level = c.fpop();
  c.st(0) = c.fprec_mul(c.st(0), level);
  return sse_cvt_to_int32(c.fpop(), 0, true);
}

// Pairs 0..4 at the given volumes, pair 5 at the common level, and the descriptor {6, pairs}.
void sound_fill_mix_bins(GuestContext& c, const int32_t (&volumes)[5]) {
  for (uint32_t i = 0; i < 5; ++i)
    st32(sound_pair(i) + SoundMixBins::kPairVolume, static_cast<uint32_t>(volumes[i]));
  st32(sound_pair(SoundMixBins::kCommonPair) + SoundMixBins::kPairVolume,
       static_cast<uint32_t>(sound_common_bin_level(c)));
  st32(guest_data::SoundOutputMixBins + SoundMixBins::kCount, SoundMixBins::kPairCount);
  st32(guest_data::SoundOutputMixBins + SoundMixBins::kPairs, guest_data::SoundMixBinPairs);
}

}  // namespace

// Slot 0: the device, its settings, the five buffers, all played held and started together.
// EAX = 1; a second call changes nothing.
GUEST_FUNCTION(0x25FBF0, SoundMixer_StartOutput) {
  uint32_t self = c.g_ecx;
  if (ld32(self + SoundMixer::kRunning) == 0) {
    c.icall_std(site(1), guest_addr::Dsound_CreateDevice, 0u, guest_data::SoundOutputDevice, 0u);
    c.icall_std(site(2), guest_addr::Dsound_DeviceSetFactor, ld32(guest_data::SoundOutputDevice),
                1.0f, 0u);
    for (uint32_t bin : kStartHeadroomBins)
      c.icall_std(site(3), guest_addr::Dsound_DeviceSetMixBinHeadroom,
                  ld32(guest_data::SoundOutputDevice), bin, 0u);
    for (uint32_t k = 0; k < SoundOutputRings::kRings; ++k)
      c.call_std(site(4), SoundOutput_CreateBuffer, 1u, 0u, k);
    for (uint32_t k = 0; k < SoundOutputRings::kRings; ++k)
      c.icall_std(site(5), guest_addr::Dsound_BufferPlay, ld32(guest_data::SoundOutputBuffers + 4 * k),
                  0u, 0u, SoundMixBins::kPlayLoopingHeld);
    c.icall_std(site(6), guest_addr::Dsound_DeviceSynchPlayback, ld32(guest_data::SoundOutputDevice));
    st32(self + SoundMixer::kWriteCursor, 0);
    st32(self + SoundMixer::kRunning, 1);
  }
  c.g_eax = 1;
  c.ret(0);
}

// Slot 1: stops and releases the five buffers; the device stays.
GUEST_FUNCTION(0x25FBC0, SoundMixer_StopOutput) {
  for (uint32_t k = 0; k < SoundOutputRings::kRings; ++k) {
    uint32_t word = guest_data::SoundOutputBuffers + 4 * k;
    if (ld32(word) == 0) continue;
    c.icall_std(site(1), guest_addr::Dsound_BufferStop, ld32(word));
    c.icall_std(site(2), guest_addr::Dsound_Release, ld32(word));
    st32(word, 0);
  }
  c.ret(0);
}

// Slot 2: the mix into the five rings at the write cursor.
GUEST_FUNCTION(0x25F880, SoundMixer_Render) {
  uint32_t self = c.g_ecx;
  uint32_t cursor = ld32(self + SoundMixer::kWriteCursor);
  c.icall_this(site(1), guest_addr::SoundMixer_MixOutput, self, sound_ring(0) + cursor,
               sound_ring(1) + cursor, sound_ring(2) + cursor, sound_ring(3) + cursor,
               sound_ring(4) + cursor);
  c.ret(0);
}

// (channels, ADPCM flag byte, ring k): buffer k over ring k, at 44,100 Hz, to pair k's mix bin.
GUEST_FUNCTION(0x25FAB0, SoundOutput_CreateBuffer) {
  uint32_t channels = c.arg(0);
  bool adpcm = static_cast<uint8_t>(c.arg(1)) != 0;
  uint32_t k = c.arg(2);
  {
    GuestLocal format(c, SoundWaveFormat::kSize);
    GuestLocal desc(c, SoundBufferDesc::kRecordSize);
    uint32_t esi = c.g_esi;
    c.g_ecx = format.addr();
    c.g_edx = (c.g_edx & 0xFFFF0000u) | (channels & 0xFFFFu);
    c.set_ax(adpcm ? SoundWaveFormat::kAdpcmBits : SoundWaveFormat::kPcmBits);
    c.g_esi = SoundWaveFormat::kBufferFormatRate;
    c.call(site(1), WaveFormat_Fill);
    c.g_esi = esi;
    st32(desc.addr() + SoundBufferDesc::kSize, SoundBufferDesc::kRecordSize);
    st32(desc.addr() + SoundBufferDesc::kFlags, 0);
    st32(desc.addr() + SoundBufferDesc::kBytes, 0);
    st32(desc.addr() + SoundBufferDesc::kFormat, format.addr());
    st32(desc.addr() + SoundBufferDesc::kMixBins, 0);
    st32(desc.addr() + SoundBufferDesc::kInputMixBin, 0);
    uint32_t word = guest_data::SoundOutputBuffers + 4 * k;
    c.icall_std(site(2), guest_addr::Dsound_CreateBuffer, ld32(guest_data::SoundOutputDevice),
                desc.addr(), word, 0u);
    uint32_t buffer = ld32(word);
    if (buffer != 0) {
      guest_fill32(sound_ring(k), 0, SoundOutputRings::kRingBytes / 4);
      c.icall_std(site(3), guest_addr::Dsound_BufferSetData, buffer, sound_ring(k),
                  SoundOutputRings::kRingBytes);
      c.icall_std(site(4), guest_addr::Dsound_BufferSetFrequency, buffer, SoundOutputRings::kSampleRate);
      c.icall_std(site(5), guest_addr::Dsound_BufferSetLoopRegion, buffer, 0u, 0u);
      c.icall_std(site(6), guest_addr::Dsound_BufferSetPosition, buffer, 0u);
      c.g_ecx = k == 0 ? 1u : 0u;
      c.g_edx = k == 1 ? 1u : 0u;
      c.call_cdecl(site(7), SoundOutput_BuildMixBins, k == 2 ? 1u : 0u, k == 3 ? 1u : 0u,
                   k == 4 ? 1u : 0u);
      c.icall_std(site(8), guest_addr::Dsound_BufferSetMixBins, buffer, c.g_eax);
      c.icall_std(site(9), guest_addr::Dsound_BufferSetHeadroom, buffer, 0u);
      c.icall_std(site(10), guest_addr::Dsound_BufferSetVolume, buffer, 0u);
    }
  }
  c.ret(12);
}

// ECX = record, DX = channels, AX = bits per sample, ESI = samples per second. Four bits is the
// console's ADPCM format, anything else PCM.
GUEST_FUNCTION(0x25F810, WaveFormat_Fill) {
  uint32_t r = c.g_ecx;
  uint16_t channels = static_cast<uint16_t>(c.g_edx);
  uint16_t bits = c.ax();
  uint32_t rate = c.g_esi;
  namespace W = SoundWaveFormat;
  st16(r + W::kChannels, channels);
  st32(r + W::kRate, rate);
  st16(r + W::kBits, bits);
  if (bits == W::kAdpcmBits) {
    uint16_t align = static_cast<uint16_t>(channels * W::kAdpcmBlockPerChannel);
    st16(r + W::kTag, W::kTagAdpcm);
    st16(r + W::kBlockAlign, align);
    st32(r + W::kBytesPerSecond, (align * rate) >> W::kAdpcmRateShift);
    st16(r + W::kExtraSize, W::kAdpcmExtraSize);
    st16(r + W::kSamplesPerBlock, W::kAdpcmSamplesPerBlock);
  } else {
    uint16_t align = static_cast<uint16_t>(static_cast<int32_t>(channels) * bits / 8);
    st16(r + W::kTag, W::kTagPcm);
    st16(r + W::kBlockAlign, align);
    st32(r + W::kBytesPerSecond, align * rate);
    st16(r + W::kExtraSize, 0);
    st16(r + W::kSamplesPerBlock, 0);
  }
  c.ret(0);
}

// ECX, EDX = flags 0 and 1 (bytes), stack = flags 2, 3, 4 (the caller removes them): pair i at
// full level for a set flag, silent otherwise; pair 5 at the common level. EAX = the descriptor.
GUEST_FUNCTION(0x25F8E0, SoundOutput_BuildMixBins) {
  const int32_t volumes[5] = {
      static_cast<uint8_t>(c.g_ecx) != 0 ? SoundMixBins::kFull : SoundMixBins::kSilent,
      static_cast<uint8_t>(c.g_edx) != 0 ? SoundMixBins::kFull : SoundMixBins::kSilent,
      static_cast<uint8_t>(c.arg(0)) != 0 ? SoundMixBins::kFull : SoundMixBins::kSilent,
      static_cast<uint8_t>(c.arg(1)) != 0 ? SoundMixBins::kFull : SoundMixBins::kSilent,
      static_cast<uint8_t>(c.arg(2)) != 0 ? SoundMixBins::kFull : SoundMixBins::kSilent};
  sound_fill_mix_bins(c, volumes);
  c.g_eax = guest_data::SoundOutputMixBins;
  c.ret(0);
}

// (stream), cdecl: a movie's audio to every speaker, headroom 900, full volume.
GUEST_FUNCTION(0x25F990, SoundMovieAudio_Route) {
  uint32_t stream = c.arg(0);
  if (stream != 0) {
    const int32_t full[5] = {0, 0, 0, 0, 0};
    sound_fill_mix_bins(c, full);
    c.icall_std(site(1), guest_addr::Dsound_StreamSetMixBins, stream, guest_data::SoundOutputMixBins);
    c.icall_std(site(2), guest_addr::Dsound_StreamSetHeadroom, stream, SoundMixBins::kMovieHeadroom);
    c.icall_std(site(3), guest_addr::Dsound_StreamSetVolume, stream, 0u);
  }
  c.ret(0);
}

// (stream, percent), cdecl: silent at 0 or below, full at 100 or above, else
// scale x log10(percent x 0.01) in double precision, truncated.
GUEST_FUNCTION(0x25FA20, SoundMovieAudio_SetVolume) {
  uint32_t stream = c.arg(0);
  int32_t percent = static_cast<int32_t>(c.arg(1));
  if (stream != 0) {
    int32_t volume;
    if (percent <= 0) {
      volume = SoundMixBins::kSilent;
    } else if (percent >= SoundMixBins::kFullPercent) {
      volume = SoundMixBins::kFull;
    } else {
      c.fpush(static_cast<double>(ldf32(guest_data::SoundBinLevelScale)));
      x87_op_fldlg2(c);
      c.fpush(static_cast<double>(percent));
      c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::FloatHundredth)));
      x87_op_fyl2x(c);
      double lg = c.fpop();
      c.st(0) = c.fprec_mul(c.st(0), lg);
      volume = sse_cvt_to_int32(c.fpop(), 0, true);
    }
    c.icall_std(site(1), guest_addr::Dsound_StreamSetVolume, stream, static_cast<uint32_t>(volume));
  }
  c.ret(0);
}
