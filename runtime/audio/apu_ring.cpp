// The ring-buffer staleness tracker (RECOMP_APU_RING): a looping PCM buffer voice whose ring the
// title refills while it plays is watched 1 KB block at a time. A block that plays the same
// samples again after the title has begun refilling the ring is stale (the title fell behind);
// the blocks ahead of playback that the title has already rewritten are its lead. Only observes.
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/audio/apu.h"
#include "runtime/audio/apu_host.h"
#include "runtime/core/env_switches.h"

namespace {

constexpr uint32_t kBlockBytes = 1024;
constexpr uint32_t kMaxBlocks = 1024;
constexpr uint32_t kMinRingBytes = 2048;
constexpr uint32_t kReportFrames = 1500;
constexpr uint32_t kStaleLines = 200;
constexpr uint64_t kHashSeed = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;

std::atomic<int> g_enabled{-1};

struct RingBlock {
  uint64_t memory = 0;  // the block's memory when playback last entered it
  bool memory_known = false;
  uint64_t played = 0;  // the samples last played through the whole block
  bool played_known = false;
};

struct RingVoice {
  // The ring: buffer base (SGE offset), its bytes and frame size.
  uint32_t base = 0;
  uint32_t bytes = 0;
  uint32_t frame = 0;
  uint32_t block_samples = 0;  // samples in a whole block
  std::vector<RingBlock> block;
  // The block being played: its number (-1: none), the position expected next, the running
  // hash of its samples, how many of them have played and whether any carried sound; the block
  // entered last (-1: none), whose number going down starts a lap.
  int64_t current = -1;
  int64_t last_block = -1;
  uint32_t next_position = 0;
  uint64_t running = 0;
  uint32_t played_samples = 0;
  bool sound = false;
  uint32_t lap = 0;
  bool changed = false;  // the title has been seen refilling the ring
  uint32_t stale_total = 0;
  // This period.
  uint32_t entries = 0;
  uint32_t stale = 0;
  uint32_t lead_min = 0;
  uint64_t lead_sum = 0;
  uint32_t leads = 0;
};

}  // namespace

struct ApuRingTracker {
  RingVoice* voice[kApuVoices] = {};
  uint32_t frames = 0;
  uint32_t seconds = 0;
  uint32_t stale_lines = 0;
  ~ApuRingTracker() {
    for (RingVoice* v : voice) delete v;
  }
};

namespace {

inline uint64_t mix(uint64_t h, uint64_t word) {
  h ^= word;
  h *= kFnvPrime;
  return h ^ (h >> 29);
}

// The hash of a block's bytes: 8-byte words, then the remaining bytes without the shift.
uint64_t memory_hash(const uint8_t* p, uint32_t size) {
  uint64_t h = kHashSeed;
  uint32_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = mix(h, w);
  }
  for (; i < size; ++i) {
    h ^= p[i];
    h *= kFnvPrime;
  }
  return h;
}

// One played sample pair folded into a block's running hash: the pair as it lies in memory
// (left in the low half), with its halves swapped.
inline uint64_t fold_pair(uint64_t h, float left, float right) {
  uint32_t l, r;
  std::memcpy(&l, &left, 4);
  std::memcpy(&r, &right, 4);
  const uint64_t pair = uint64_t{l} | (uint64_t{r} << 32);
  return mix(h, (pair << 32) | (pair >> 32));
}

uint32_t block_size(const RingVoice& rv, uint32_t b) {
  const uint32_t start = b * kBlockBytes;
  return rv.bytes - start < kBlockBytes ? rv.bytes - start : kBlockBytes;
}

uint64_t hash_block(MCPXAPUState* s, const RingVoice& rv, uint32_t b) {
  uint8_t bytes[kBlockBytes];
  const uint32_t size = block_size(rv, b);
  apu_sge_read(s, apu_reg(s, kApuSgeBase), rv.base + b * kBlockBytes, bytes, size);
  return memory_hash(bytes, size);
}

void close_block(ApuRingTracker& t, RingVoice& rv, uint32_t voice) {
  if (rv.current < 0) return;
  const uint32_t b = static_cast<uint32_t>(rv.current);
  rv.current = -1;
  // Only a block whose every sample played this time says anything.
  if (rv.played_samples != block_size(rv, b) / rv.frame) return;
  RingBlock& blk = rv.block[b];
  if (blk.played_known) {
    if (blk.played != rv.running) {
      rv.changed = true;
    } else if (rv.changed && rv.sound) {
      ++rv.stale;
      ++rv.stale_total;
      if (t.stale_lines < kStaleLines) {
        ++t.stale_lines;
        std::fprintf(stderr, "[APU-RING] stale v=%u blk=%u/%u lap=%u ms=%llu\n", voice, b,
                     static_cast<uint32_t>(rv.block.size()), rv.lap,
                     static_cast<unsigned long long>(apu_clock_us() / 1000));
      }
    }
  }
  blk.played = rv.running;
  blk.played_known = true;
}

void enter_block(MCPXAPUState* s, ApuRingTracker& t, RingVoice& rv, uint32_t voice, uint32_t b) {
  close_block(t, rv, voice);
  if (rv.last_block >= 0 && b < rv.last_block) ++rv.lap;
  rv.last_block = b;
  rv.current = b;
  rv.running = kHashSeed;
  rv.played_samples = 0;
  rv.sound = false;
  ++rv.entries;
  const uint32_t blocks = static_cast<uint32_t>(rv.block.size());
  if (rv.changed) {
    // The blocks ahead, around the ring, that playback has been through before and that hold
    // other data now than when it last entered them: what the title has refilled ahead of
    // playback, its lead.
    uint32_t ahead = 0;
    for (uint32_t k = 1; k < blocks; ++k) {
      const uint32_t j = (b + k) % blocks;
      const RingBlock& next = rv.block[j];
      if (!next.memory_known || hash_block(s, rv, j) == next.memory) break;
      ++ahead;
    }
    const uint32_t lead = ahead * rv.block_samples;
    if (rv.leads == 0 || lead < rv.lead_min) rv.lead_min = lead;
    rv.lead_sum += lead;
    ++rv.leads;
  }
  RingBlock& blk = rv.block[b];
  blk.memory = hash_block(s, rv, b);
  blk.memory_known = true;
}

// The voice's record for this ring, made or started afresh when the ring is another one; null
// when the ring is not tracked.
RingVoice* ring_voice(ApuRingTracker& t, uint32_t voice, uint32_t base, uint32_t end, uint32_t frame) {
  const uint64_t bytes = (uint64_t{end} + 1) * frame;
  if (frame == 0 || kBlockBytes % frame != 0 || bytes < kMinRingBytes) return nullptr;
  RingVoice*& rv = t.voice[voice];
  if (rv != nullptr && rv->base == base && rv->bytes == bytes && rv->frame == frame) return rv;
  delete rv;
  rv = new RingVoice;
  rv->base = base;
  rv->bytes = static_cast<uint32_t>(bytes);
  rv->frame = frame;
  rv->block_samples = kBlockBytes / frame;
  uint64_t blocks = (bytes + kBlockBytes - 1) / kBlockBytes;
  if (blocks > kMaxBlocks) blocks = kMaxBlocks;
  rv->block.resize(static_cast<size_t>(blocks));
  return rv;
}

}  // namespace

bool apu_ring_enabled() { return apu_switch_once(g_enabled, EnvSwitch::kApuRing); }

void apu_ring_switch_reset() { g_enabled.store(-1); }

void apu_ring_fetch(MCPXAPUState* s, uint32_t voice, uint32_t base, uint32_t end, uint32_t frame,
                    uint32_t first, const float (*samples)[2], int count) {
  if (count <= 0 || voice >= static_cast<uint32_t>(kApuVoices) || !apu_ring_enabled()) return;
  if (s->ring == nullptr) s->ring = new ApuRingTracker;
  ApuRingTracker& t = *s->ring;
  RingVoice* rv = ring_voice(t, voice, base, end, frame);
  if (rv == nullptr) return;
  const uint32_t blocks = static_cast<uint32_t>(rv->block.size());
  for (int i = 0; i < count; ++i) {
    const uint32_t position = first + static_cast<uint32_t>(i);
    const uint32_t b = position / rv->block_samples;
    if (b >= blocks) {
      // Beyond the blocks tracked: playback has left the block it was in.
      close_block(t, *rv, voice);
      continue;
    }
    if (static_cast<int64_t>(b) != rv->current || position != rv->next_position) enter_block(s, t, *rv, voice, b);
    rv->running = fold_pair(rv->running, samples[i][0], samples[i][1]);
    if (samples[i][0] != 0.0f || samples[i][1] != 0.0f) rv->sound = true;
    ++rv->played_samples;
    rv->next_position = position + 1;
  }
}

void apu_ring_frame(MCPXAPUState* s) {
  if (!apu_ring_enabled()) return;
  if (s->ring == nullptr) s->ring = new ApuRingTracker;
  ApuRingTracker& t = *s->ring;
  if (++t.frames % kReportFrames != 0) return;
  ++t.seconds;
  for (uint32_t v = 0; v < kApuVoices; ++v) {
    RingVoice* rv = t.voice[v];
    if (rv == nullptr || rv->entries == 0) continue;
    std::fprintf(stderr,
                 "[APU-RING] t=%us v=%u bytes=%u entries=%u stale=%u stale_total=%u lead_min=%u "
                 "lead_avg=%llu\n",
                 t.seconds, v, rv->bytes, rv->entries, rv->stale, rv->stale_total, rv->leads != 0 ? rv->lead_min : 0,
                 static_cast<unsigned long long>(rv->leads != 0 ? rv->lead_sum / rv->leads : 0));
    rv->entries = 0;
    rv->stale = 0;
    rv->lead_min = 0;
    rv->lead_sum = 0;
    rv->leads = 0;
  }
}

void apu_ring_free(ApuRingTracker* t) { delete t; }
