// Stand-ins for the platform audio library's device, buffer and stream entries, over the
// emulated audio processor: each buffer is a looping 16-bit PCM voice whose descriptor the device
// keeps in contiguous memory, started and stopped through the processor's front-end methods.
#include "title/platform/dsound_output.h"

#include <cmath>
#include <cstdio>

#include "runtime/core/guest.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kDsOk = 0;
constexpr uint32_t kDsError = 0x80004005;

uint32_t dsound_kernel(uint32_t ordinal) {
  uint32_t slot = kernel_import_slot(ordinal);
  return slot != 0 ? ld32(slot) : 0;
}

void dsound_method(uint32_t method, uint32_t data) { st32(DsoundApu::kMethods + method, data); }
void dsound_register(uint32_t reg, uint32_t value) { st32(DsoundApu::kWindow + reg, value); }

uint32_t dsound_descriptor(uint32_t buffer) {
  return ld32(buffer + DsoundBuffer::kDevice) + DsoundDevice::kDescriptors +
         ld32(buffer + DsoundBuffer::kVoice) * DsoundApu::kDescriptorSize;
}

uint32_t dsound_frame_bytes(uint32_t buffer) {
  return 2 * (ld32(buffer + DsoundBuffer::kChannels) == 2 ? 2u : 1u);
}

// A level in 1/100 dB (0 full, -10,000 silence) as the processor's attenuation in 1/64 dB.
uint32_t dsound_attenuation(int32_t level) {
  if (level >= 0) return 0;
  int64_t a = -static_cast<int64_t>(level) * 64 / 100;
  return a >= DsoundApu::kSilent ? DsoundApu::kSilent : static_cast<uint32_t>(a);
}

// The bins, volumes and format of the buffer's descriptor from its record.
void dsound_write_mix(uint32_t buffer) {
  uint32_t d = dsound_descriptor(buffer);
  uint32_t bins[DsoundApu::kSlots];
  uint32_t att[DsoundApu::kSlots];
  int32_t base = lds32(buffer + DsoundBuffer::kVolume) - lds32(buffer + DsoundBuffer::kHeadroom);
  for (uint32_t k = 0; k < DsoundApu::kSlots; ++k) {
    bins[k] = ld8(buffer + DsoundBuffer::kBins + k) & 31;
    att[k] = dsound_attenuation(lds32(buffer + DsoundBuffer::kBinVolumes + 4 * k) + base);
  }
  st32(d + DsoundApu::kVdBins, bins[0] | bins[1] << 5 | bins[2] << 10 | bins[3] << 16 |
                                   bins[4] << 21 | bins[5] << 26);
  for (uint32_t w = 0; w < 3; ++w)
    st32(d + DsoundApu::kVdVol0 + 4 * w, att[2 * w] << 4 | att[2 * w + 1] << 20 |
                                             ((att[6] >> (4 * w)) & 0xF) |
                                             ((att[7] >> (4 * w)) & 0xF) << 16);
  uint32_t flags = ld32(buffer + DsoundBuffer::kFlags);
  st32(d + DsoundApu::kVdFormat,
       DsoundApu::kFormatPcm16 |
           (ld32(buffer + DsoundBuffer::kChannels) == 2 ? DsoundApu::kFormatStereo : 0u) |
           ((flags & DsoundBuffer::kLooping) != 0 ? DsoundApu::kFormatLoop : 0u) | bins[6] |
           bins[7] << 5);
}

// The loop span of the buffer's data, in frames.
void dsound_write_span(uint32_t buffer) {
  uint32_t d = dsound_descriptor(buffer);
  uint32_t frames = ld32(buffer + DsoundBuffer::kBytes) / dsound_frame_bytes(buffer);
  uint32_t start = ld32(buffer + DsoundBuffer::kLoopStart);
  uint32_t length = ld32(buffer + DsoundBuffer::kLoopLength);
  uint32_t end = length != 0 && start + length <= frames ? start + length : frames;
  st32(d + DsoundApu::kVdLoop, start & DsoundApu::kFieldMask);
  st32(d + DsoundApu::kVdEnd, (end != 0 ? end - 1 : 0) & DsoundApu::kFieldMask);
}

void dsound_voice_on(uint32_t buffer) {
  uint32_t v = ld32(buffer + DsoundBuffer::kVoice);
  dsound_method(DsoundApu::kMethodCurrentVoice, v);
  dsound_method(DsoundApu::kMethodAntecedent, DsoundApu::kAntecedentList1);
  dsound_method(DsoundApu::kMethodVoiceOn, v);
  st32(buffer + DsoundBuffer::kFlags,
       (ld32(buffer + DsoundBuffer::kFlags) & ~DsoundBuffer::kHeld) | DsoundBuffer::kPlaying);
}

void dsound_voice_off(uint32_t buffer) {
  uint32_t flags = ld32(buffer + DsoundBuffer::kFlags);
  if ((flags & DsoundBuffer::kPlaying) != 0) {
    uint32_t v = ld32(buffer + DsoundBuffer::kVoice);
    dsound_method(DsoundApu::kMethodCurrentVoice, v);
    dsound_method(DsoundApu::kMethodVoiceOff, v);
  }
  st32(buffer + DsoundBuffer::kFlags, flags & ~(DsoundBuffer::kPlaying | DsoundBuffer::kHeld));
}

// Whether the object is a buffer record of a device.
bool dsound_is_buffer(uint32_t object) {
  return object != 0 && ld32(object + DsoundBuffer::kDevice) != 0 &&
         (ld32(object + DsoundBuffer::kFlags) & DsoundBuffer::kInUse) != 0;
}

}  // namespace

// (0, device out, 0): the device block in contiguous memory, the processor pointed at its voice
// descriptors and scatter-gather table, its lists empty and its processing on.
GUEST_FUNCTION(0x2B71A6, Dsound_CreateDevice) {
  uint32_t out = c.arg(1);
  uint32_t alloc = dsound_kernel(DsoundKernel::kMmAllocateContiguousMemory);
  uint32_t physical = dsound_kernel(DsoundKernel::kMmGetPhysicalAddress);
  uint32_t result = kDsError;
  if (alloc == 0 || physical == 0) {
    std::fprintf(stderr, "  [DSOUND] the title imports no contiguous memory export: no device\n");
    std::fflush(stderr);
  } else {
    c.icall_std(site(1), alloc, DsoundDevice::kSize);
    uint32_t device = c.g_eax;
    if (device != 0) {
      guest_fill(device, 0, DsoundDevice::kSize);
      for (uint32_t v = 0; v < DsoundApu::kVoices; ++v) {
        uint32_t d = device + DsoundDevice::kDescriptors + v * DsoundApu::kDescriptorSize;
        st32(d + DsoundApu::kVdHrtf, DsoundApu::kNoHrtf);
        st32(d + DsoundApu::kVdLink, DsoundApu::kListEmpty);
      }
      c.icall_std(site(2), physical, device + DsoundDevice::kDescriptors);
      dsound_register(DsoundApu::kRegVoiceBase, c.g_eax);
      c.icall_std(site(3), physical, device + DsoundDevice::kSge);
      dsound_register(DsoundApu::kRegSgeBase, c.g_eax);
      for (uint32_t top : DsoundApu::kRegListTops) dsound_register(top, DsoundApu::kListEmpty);
      dsound_register(DsoundApu::kRegFectl, 0);
      dsound_register(DsoundApu::kRegSectl, DsoundApu::kSectlRunning);
      if (out != 0) st32(out, device);
      result = kDsOk;
    }
  }
  c.g_eax = result;
  c.ret(12);
}

// (device, factor, 0): the 3-D factors do not concern the 2-D voices played here.
GUEST_FUNCTION(0x2B6FDC, Dsound_DeviceSetFactor) {
  c.g_eax = kDsOk;
  c.ret(12);
}

// (device, mix bin, headroom): the submix headroom of the bin.
GUEST_FUNCTION(0x2B5E14, Dsound_DeviceSetMixBinHeadroom) {
  if (c.arg(0) != 0) dsound_method(DsoundApu::kMethodSubmixHeadroom + 4 * (c.arg(1) & 31), c.arg(2));
  c.g_eax = kDsOk;
  c.ret(12);
}

// (device): every buffer held for it starts now.
GUEST_FUNCTION(0x2B5E34, Dsound_DeviceSynchPlayback) {
  uint32_t device = c.arg(0);
  if (device != 0) {
    for (uint32_t n = 0; n < DsoundDevice::kMaxBuffers; ++n) {
      uint32_t b = device + DsoundDevice::kBuffers + n * DsoundBuffer::kSize;
      if ((ld32(b + DsoundBuffer::kFlags) & (DsoundBuffer::kInUse | DsoundBuffer::kHeld)) ==
          (DsoundBuffer::kInUse | DsoundBuffer::kHeld))
        dsound_voice_on(b);
    }
  }
  c.g_eax = kDsOk;
  c.ret(4);
}

// (device, descriptor, buffer out, 0): a buffer record on the next free voice from 64 up.
GUEST_FUNCTION(0x2B6FB8, Dsound_CreateBuffer) {
  uint32_t device = c.arg(0);
  uint32_t desc = c.arg(1);
  uint32_t out = c.arg(2);
  uint32_t result = kDsError;
  for (uint32_t n = 0; device != 0 && n < DsoundDevice::kMaxBuffers; ++n) {
    uint32_t b = device + DsoundDevice::kBuffers + n * DsoundBuffer::kSize;
    if ((ld32(b + DsoundBuffer::kFlags) & DsoundBuffer::kInUse) != 0) continue;
    guest_fill(b, 0, DsoundBuffer::kSize);
    st32(b + DsoundBuffer::kDevice, device);
    st32(b + DsoundBuffer::kVoice, DsoundApu::kFirstVoice + n);
    uint32_t format = desc != 0 ? ld32(desc + DsoundDesc::kFormat) : 0;
    st32(b + DsoundBuffer::kChannels, format != 0 ? ld16(format + DsoundDesc::kFormatChannels) : 1u);
    st32(b + DsoundBuffer::kFlags, DsoundBuffer::kInUse);
    guest_fill32(b + DsoundBuffer::kBinVolumes, static_cast<uint32_t>(-10000), DsoundApu::kSlots);
    dsound_write_mix(b);
    if (out != 0) st32(out, b);
    result = kDsOk;
    break;
  }
  if (result != kDsOk && out != 0) st32(out, 0);
  c.g_eax = result;
  c.ret(16);
}

// (buffer, data, bytes): the voice plays the data in place, through the table's pages.
GUEST_FUNCTION(0x2B6936, Dsound_BufferSetData) {
  uint32_t b = c.arg(0);
  uint32_t data = c.arg(1);
  uint32_t bytes = c.arg(2);
  if (dsound_is_buffer(b)) {
    uint32_t device = ld32(b + DsoundBuffer::kDevice);
    uint32_t first = (ld32(b + DsoundBuffer::kVoice) - DsoundApu::kFirstVoice) * DsoundDevice::kSgePerBuffer;
    uint32_t physical = dsound_kernel(DsoundKernel::kMmGetPhysicalAddress);
    uint32_t pages = ((data & (DsoundDevice::kPage - 1)) + bytes + DsoundDevice::kPage - 1) / DsoundDevice::kPage;
    if (pages > DsoundDevice::kSgePerBuffer) {
      pages = DsoundDevice::kSgePerBuffer;
      bytes = pages * DsoundDevice::kPage - (data & (DsoundDevice::kPage - 1));
    }
    for (uint32_t p = 0; p < pages; ++p) {
      c.icall_std(site(1), physical, (data & ~(DsoundDevice::kPage - 1)) + p * DsoundDevice::kPage);
      uint32_t e = device + DsoundDevice::kSge + (first + p) * DsoundDevice::kSgeEntrySize;
      st32(e, c.g_eax);
      st32(e + DsoundDevice::kSgeEntryControl, 0);
    }
    st32(b + DsoundBuffer::kData, data);
    st32(b + DsoundBuffer::kBytes, bytes);
    uint32_t d = dsound_descriptor(b);
    st32(d + DsoundApu::kVdBase,
         (first * DsoundDevice::kPage + (data & (DsoundDevice::kPage - 1))) & DsoundApu::kFieldMask);
    dsound_write_span(b);
  }
  c.g_eax = kDsOk;
  c.ret(12);
}

// (buffer, hertz): the voice's pitch, 4,096 units an octave from the processor's 48 kHz.
GUEST_FUNCTION(0x2B63BE, Dsound_BufferSetFrequency) {
  uint32_t b = c.arg(0);
  uint32_t hz = c.arg(1);
  if (dsound_is_buffer(b) && hz != 0) {
    int32_t pitch = static_cast<int32_t>(
        std::lround(DsoundApu::kPitchUnit * std::log2(static_cast<double>(hz) / DsoundApu::kPitchRate)));
    uint32_t d = dsound_descriptor(b);
    st32(d + DsoundApu::kVdLink, (ld32(d + DsoundApu::kVdLink) & 0xFFFF) |
                                     (static_cast<uint32_t>(pitch) & 0xFFFF) << 16);
  }
  c.g_eax = kDsOk;
  c.ret(8);
}

// (buffer, start, length) in bytes; a length of 0 loops to the end.
GUEST_FUNCTION(0x2B5EC0, Dsound_BufferSetLoopRegion) {
  uint32_t b = c.arg(0);
  if (dsound_is_buffer(b)) {
    st32(b + DsoundBuffer::kLoopStart, c.arg(1) / dsound_frame_bytes(b));
    st32(b + DsoundBuffer::kLoopLength, c.arg(2) / dsound_frame_bytes(b));
    dsound_write_span(b);
  }
  c.g_eax = kDsOk;
  c.ret(12);
}

// (buffer, byte offset): the voice's play position.
GUEST_FUNCTION(0x2B5F1C, Dsound_BufferSetPosition) {
  uint32_t b = c.arg(0);
  if (dsound_is_buffer(b))
    st32(dsound_descriptor(b) + DsoundApu::kVdPosition,
         (c.arg(1) / dsound_frame_bytes(b)) & DsoundApu::kFieldMask);
  c.g_eax = kDsOk;
  c.ret(8);
}

// (buffer, play cursor out, write cursor out): the voice's position in bytes.
GUEST_FUNCTION(0x2B5EFC, Dsound_BufferGetPosition) {
  uint32_t b = c.arg(0);
  uint32_t play = c.arg(1);
  uint32_t write = c.arg(2);
  uint32_t cursor = 0;
  if (dsound_is_buffer(b))
    cursor = (ld32(dsound_descriptor(b) + DsoundApu::kVdPosition) & DsoundApu::kFieldMask) *
             dsound_frame_bytes(b);
  if (play != 0) st32(play, cursor);
  if (write != 0) st32(write, cursor);
  c.g_eax = kDsOk;
  c.ret(12);
}

// (buffer, mix-bin descriptor {count, pairs {bin, volume}}): up to eight slots; the others silent.
GUEST_FUNCTION(0x2B63DA, Dsound_BufferSetMixBins) {
  uint32_t b = c.arg(0);
  uint32_t bins = c.arg(1);
  if (dsound_is_buffer(b) && bins != 0) {
    uint32_t count = ld32(bins + DsoundMixBins::kCount);
    uint32_t pairs = ld32(bins + DsoundMixBins::kPairs);
    for (uint32_t k = 0; k < DsoundApu::kSlots; ++k) {
      bool used = k < count;
      uint32_t pair = pairs + DsoundMixBins::kPairSize * k;
      st8(b + DsoundBuffer::kBins + k,
          used ? static_cast<uint8_t>(ld32(pair + DsoundMixBins::kPairBin)) : 0);
      st32(b + DsoundBuffer::kBinVolumes + 4 * k,
           used ? ld32(pair + DsoundMixBins::kPairVolume) : static_cast<uint32_t>(-10000));
    }
    dsound_write_mix(b);
  }
  c.g_eax = kDsOk;
  c.ret(8);
}

GUEST_FUNCTION(0x2B5E68, Dsound_BufferSetHeadroom) {
  uint32_t b = c.arg(0);
  if (dsound_is_buffer(b)) {
    st32(b + DsoundBuffer::kHeadroom, c.arg(1));
    dsound_write_mix(b);
  }
  c.g_eax = kDsOk;
  c.ret(8);
}

// (buffer, volume in 1/100 dB).
GUEST_FUNCTION(0x2B5E4C, Dsound_BufferSetVolume) {
  uint32_t b = c.arg(0);
  if (dsound_is_buffer(b)) {
    st32(b + DsoundBuffer::kVolume, c.arg(1));
    dsound_write_mix(b);
  }
  c.g_eax = kDsOk;
  c.ret(8);
}

// (buffer, 0, 0, flags): looping on flag 1; flag 4 holds the start for the device's synchronised
// start, else the voice starts now.
GUEST_FUNCTION(0x2B5E84, Dsound_BufferPlay) {
  uint32_t b = c.arg(0);
  uint32_t flags = c.arg(3);
  if (dsound_is_buffer(b)) {
    uint32_t f = ld32(b + DsoundBuffer::kFlags) & ~DsoundBuffer::kLooping;
    if ((flags & DsoundBuffer::kPlayLooping) != 0) f |= DsoundBuffer::kLooping;
    st32(b + DsoundBuffer::kFlags, f);
    dsound_write_mix(b);
    if ((flags & DsoundBuffer::kPlayHeld) != 0)
      st32(b + DsoundBuffer::kFlags, f | DsoundBuffer::kHeld);
    else if ((f & DsoundBuffer::kPlaying) == 0)
      dsound_voice_on(b);
  }
  c.g_eax = kDsOk;
  c.ret(16);
}

GUEST_FUNCTION(0x2B5EA8, Dsound_BufferStop) {
  uint32_t b = c.arg(0);
  if (dsound_is_buffer(b)) dsound_voice_off(b);
  c.g_eax = kDsOk;
  c.ret(4);
}

// (object): a buffer stops and its voice is free again. EAX = 0 references left.
GUEST_FUNCTION(0x2B4FA8, Dsound_Release) {
  uint32_t b = c.arg(0);
  if (dsound_is_buffer(b)) {
    dsound_voice_off(b);
    st32(b + DsoundBuffer::kFlags, 0);
  }
  c.g_eax = 0;
  c.ret(4);
}

// The movie player's stream: its mix bins, headroom and volume are accepted; the movie's audio
// is played by the host player, not through these streams.
GUEST_FUNCTION(0x2B63F6, Dsound_StreamSetMixBins) {
  c.g_eax = kDsOk;
  c.ret(8);
}

GUEST_FUNCTION(0x2B5F3D, Dsound_StreamSetHeadroom) {
  c.g_eax = kDsOk;
  c.ret(8);
}

GUEST_FUNCTION(0x2B5F38, Dsound_StreamSetVolume) {
  c.g_eax = kDsOk;
  c.ret(8);
}
