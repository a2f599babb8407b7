// The sound mixer's output stage as translated guest code: one mix of a worker wake-up's worth
// of frames (4 ms at 44,100 Hz) into the five output rings, through the reverb, with a busy set
// of channels. The real-time budget of the block is 4 ms: the time per iteration against it, or
// the frames per second against 44,100.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "runtime/core/guest.h"
#include "runtime/core/guest_space.h"
#include "title/engine/sound/channels/sound_channel_manager.h"
#include "title/engine/sound/mixer/sound_mixer.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// Setup builds a mixer, its reverb and 32 channels by hand in guest memory, storing fields at the
// offsets the translated code uses, with no title image loaded. The benchmark then rewinds the
// channels and the write cursor before each call of the mix, so iterations differ only in state
// that is not rewound, such as the reverb's. Setup must run first, because every guest load and
// store goes through guest_base.
constexpr uint32_t kRamSize = 0x4000000;
constexpr uint32_t kStackTop = 0xF7FFF0;
constexpr uint32_t kBenchReturn = 0x00C0FFEE;
constexpr uint32_t kMixer = 0x1000000;
constexpr uint32_t kChannels = 0x1100000;
constexpr uint32_t kBlocks = 0x1200000;
constexpr uint32_t kFrames = 176;  // 4 ms
constexpr uint32_t kMono = 24;
constexpr uint32_t kStereo = 8;

bool setup() {
  static bool ready = false;
  if (ready) return true;
  guest_base = guest_space_reserve();
  if (guest_base == nullptr || !guest_space_commit(guest_base, 0, kRamSize)) return false;
  GuestContext& c = guest_ctx();
  c.g_esp = kStackTop;
  // These guest data constants have to be stored by hand, and only after guest_base is set.
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::Float_2F078C, 32767.0f);
  stf32(guest_data::PadStickClampLow, -32768.0f);
  stf32(guest_data::ReverbInputGain, 0.015f);
  // A plain call takes no object argument, so ECX is loaded by hand here; the call_this lines
  // below pass it themselves. Init comes before the settings.
  c.g_ecx = kMixer + SoundMixer::kReverb;
  c.call(kBenchReturn, ReverbUnit_Init);
  c.call_this(kBenchReturn, ReverbUnit_SetRoomSize, kMixer + SoundMixer::kReverb, 0.75f);
  c.call_this(kBenchReturn, ReverbUnit_SetPreDelay, kMixer + SoundMixer::kReverb, 0.1f);
  c.call_this(kBenchReturn, ReverbUnit_Update, kMixer + SoundMixer::kReverb);
  stf32(kMixer + SoundMixer::kReverbReturn, 0.4f);
  for (uint32_t i = 0; i < kMono + kStereo; ++i) {
    uint32_t ch = kChannels + i * SoundChannel::kSize;
    bool mono = i < kMono;
    st32(ch + SoundChannel::kDataChannels, mono ? 1 : 2);
    for (uint32_t g = 0; g < 6; ++g) stf32(ch + SoundChannel::kGains + 4 * g, 0.1f * (g + 1));
    uint32_t block = kBlocks + i * 0x2000;
    st32(ch + SoundChannel::kFloatBlock, block);
    // Fills 352 floats, 1,408 bytes, well inside the 0x2000 between blocks. Values run from -1000
    // to 999: f = 100, i = 1 gives 3711 % 2000 - 1000 = 711.
    for (uint32_t f = 0; f < 2 * kFrames; ++f)
      stf32(block + 4 * f, static_cast<float>((f * 37 + i * 11) % 2000) - 1000.0f);
    uint32_t list = kMixer + (mono ? SoundMixer::kMonoList : SoundMixer::kStereoList);
    // Stereo channels restart at slot 0 of their own list: i = 24 becomes 0.
    st32(list + 4 * (mono ? i : i - kMono), ch);
  }
  st32(kMixer + SoundMixer::kMonoCount, kMono);
  st32(kMixer + SoundMixer::kStereoCount, kStereo);
  st32(kMixer + SoundMixer::kFillFrames, kFrames);
  ready = true;
  return true;
}

void BM_SoundMixerMixOutput(benchmark::State& state) {
  if (!setup()) {
    state.SkipWithError("no guest address space");
    return;
  }
  GuestContext& c = guest_ctx();
  for (auto _ : state) {
    for (uint32_t i = 0; i < kMono + kStereo; ++i) {
      uint32_t ch = kChannels + i * SoundChannel::kSize;
      // Each mix starts at the block's first sample, wherever the previous one left the pointer.
      // This rewind is inside the timed loop.
      st32(ch + SoundChannel::kReadPointer, ld32(ch + SoundChannel::kFloatBlock));
    }
    st32(kMixer + SoundMixer::kWriteCursor, 0);
    uint32_t ring[5];
    for (uint32_t k = 0; k < 5; ++k) ring[k] = guest_data::SoundOutputRings + k * 0x2000;
    c.call_this(kBenchReturn, SoundMixer_MixOutput, kMixer, ring[0], ring[1], ring[2], ring[3],
                ring[4]);
    benchmark::DoNotOptimize(ld16(ring[4]));
  }
  // Frames mixed per second; real time needs 44,100.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
}
// Times print in nanoseconds by default, so the budget reads as about 3,990,000.
BENCHMARK(BM_SoundMixerMixOutput);

}  // namespace

BENCHMARK_MAIN();
