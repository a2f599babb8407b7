// The emulated MCPX audio processor: its state record, register file, front-end methods, voice
// processor and mixer. Portable: the host thread, the sound output and the trap entry live in the
// *_win32.cpp files, behind the seam of apu_host.h.
//
// The title's audio library writes registers in the window at guest 0xFE800000 (trapped: every
// access faults and is decoded into apu_reg_read / apu_reg_write), writes front-end methods at
// 0x20000 + method in that window, and keeps 128-byte voice descriptors, scatter-gather tables
// and sample data in guest memory, addressed by guest physical address.
#pragma once

#include <atomic>
#include <cstdint>

struct ApuHostSync;
enum class EnvSwitch : int;

inline constexpr uint32_t kApuMmioBase = 0xFE800000;
inline constexpr uint32_t kApuRegCount = 0x20000;  // one slot per byte offset below the methods
inline constexpr int kApuVoices = 256;
inline constexpr int kApuHrtfVoices = 64;
inline constexpr int kApuFrameSamples = 32;
inline constexpr int kApuBins = 32;
inline constexpr int kApuBlockFrames = 8;  // frames per host output block (256 samples)
inline constexpr int kApuHrtfEntries = 128;
inline constexpr int kApuHrtfTaps = 31;
inline constexpr int kApuHrtfHistory = 73;

// Registers (offsets from the window's base).
enum : uint32_t {
  kApuIntStatus = 0x1000,
  kApuIntEnable = 0x1004,
  kApuFectl = 0x1100,
  kApuCurrentVoice = 0x1110,
  kApuAntecedentVoice = 0x1118,
  kApuNotifierBase = 0x115C,
  kApuLastMethod = 0x1300,
  kApuLastMethodData = 0x1304,
  kApuFeMemAddress = 0x1324,
  kApuFeMemData = 0x1334,
  kApuFeTrapEnable = 0x1504,
  kApuSectl = 0x2000,
  kApuIntPeriod = 0x2008,
  kApuSampleCounter = 0x200C,
  kApuVoiceBase = 0x202C,
  kApuSgeBase = 0x2030,
  kApuSslBase = 0x2034,
  kApuGpsAddr = 0x2040,
  kApuList1Top = 0x2054,
  kApuMethodBase = 0x20000,
  kApuMethodEnd = 0x30000,
};

// Interrupt status bits.
enum : uint32_t {
  kApuIntSummary = 1u << 0,
  kApuIntPeriodBit = 1u << 3,
  kApuIntFeTrap = 1u << 4,
  kApuIntNotify = (1u << 5) | (1u << 6),
};

// Descriptor field offsets.
enum : uint32_t {
  kVdBins = 0,
  kVdFormat = 4,
  kVdEnvA0 = 8,
  kVdEnvA1 = 12,
  kVdEnvF0 = 16,
  kVdEnvF1 = 20,
  kVdEnvF2 = 24,
  kVdHrtf = 28,
  kVdBase = 32,
  kVdLoop = 36,
  kVdCounters = 52,
  kVdState = 84,
  kVdPosition = 88,
  kVdEnd = 92,
  kVdVol0 = 96,
  kVdVol1 = 100,
  kVdVol2 = 104,
  kVdRelease = 108,
  kVdFilter0 = 116,
  kVdFilter1 = 120,
  kVdLink = 124,
};

inline constexpr uint32_t kVsPaused = 1u << 18;
inline constexpr uint32_t kVsBit20 = 1u << 20;
inline constexpr uint32_t kVsActive = 1u << 21;

struct ApuFilterChannel {
  float F = 0, Q = 0, D = 0;
  float hp = 0, bp = 0, lp = 0;
  float lp_plus_hp = 0, lp_minus_hp = 0;
};

struct ApuVoiceHost {
  // Rate converter.
  float prev[2] = {0, 0};
  float cur[2] = {0, 0};
  float frac = 0;
  uint32_t primed = 0;
  // Voice filter of the two channels.
  ApuFilterChannel filter[2];
  // Slot gains of the previous frame.
  float prev_gain[8] = {};
  bool gain_valid = false;
  // The last ADPCM block decoded (blocks of up to 4 channels): its bytes (size 0: none), the
  // channel read as the right one, and the samples of channel 0 and of that channel. A block
  // whose bytes are unchanged is not decoded again.
  uint16_t adpcm_bytes = 0;
  uint8_t adpcm_right = 0;
  uint8_t adpcm_raw[144] = {};
  int16_t adpcm_pcm[2][65] = {};
  // The last pitch exponent and its step, and the last filter coefficient words and their
  // cutoff, resonance and drive (pure functions of those: worked out again only on a change).
  bool pitch_known = false;
  uint32_t pitch_bits = 0;
  float pitch_step = 0;
  bool filter_known[2] = {};
  uint32_t filter_coeff[2] = {};
  float filter_fqd[2][3] = {};
};

struct ApuHrtfFilter {
  int index = 0;
  float history[2][kApuHrtfHistory] = {};
  float current[2][kApuHrtfTaps] = {};
  float target[2][kApuHrtfTaps] = {};
  float itd_current = 0;
  float itd_target = 0;
};

struct ApuStreamRecord {
  uint32_t base[2] = {0, 0};
  uint8_t count[2] = {0, 0};
  uint32_t set = 0;
  uint32_t segment = 0;
};

// The sound output the APU thread hands its blocks to (apu_output_win32.cpp fills it; tests use
// fakes). Every member may be null.
struct ApuOutputOps {
  // Queue-paced output (XAudio2): active, queued samples, submission of stereo samples.
  bool (*queue_active)() = nullptr;
  int (*queued_samples)() = nullptr;
  bool (*submit)(const int16_t* samples, int count) = nullptr;
  // Clock-paced output (waveOut): open, and the write of one 256-sample block.
  bool (*stream_open)() = nullptr;
  void (*stream_write)(struct MCPXAPUState* s, const int16_t* samples) = nullptr;
  // The processor parks: an empty queue from now on is not an underrun.
  void (*parked)() = nullptr;
  // For the host-output report: the samples the device has played, the samples queued now (the
  // same count as queued_samples, without its underrun bookkeeping), and the buffer length.
  uint64_t (*samples_played)() = nullptr;
  int (*queue_depth)() = nullptr;
  int buffer_samples = 0;
};

// The DSP doorbells the APU thread acknowledges: read from RECOMP_APU_DSP_ACK at its first pass.
inline constexpr int kApuDoorbellAddresses = 8;
struct ApuDoorbells {
  bool pending = true;
  bool auto_mode = false;
  int count = 0;
  uint32_t address[kApuDoorbellAddresses] = {};
  uint32_t acked[kApuDoorbellAddresses] = {};
  uint32_t auto_acked = 0;
  uint32_t last_page = 0;
};

// The state of the diagnostics that belong to one record: made on first use, freed with it.
struct ApuRingTracker;
struct ApuHostReport;

struct MCPXAPUState {
  std::atomic<uint8_t> irq_pending{0};
  void* thread = nullptr;
  ApuHostSync* sync = nullptr;
  std::atomic<uint8_t> start_pending{0};
  std::atomic<uint8_t> parked{0};
  uint8_t* ram = nullptr;

  ApuVoiceHost voice[kApuVoices];
  ApuHrtfFilter hrtf[kApuHrtfVoices];

  uint32_t ssl_index = 0;
  ApuStreamRecord stream[kApuVoices];

  uint8_t hrtf_headroom = 0;
  uint8_t hrtf_bins[4] = {};
  uint8_t submix_headroom[kApuBins] = {};

  std::atomic<uint8_t> lock_flag[kApuVoices] = {};
  std::atomic<uint32_t> spin[kApuVoices] = {};

  uint32_t hrtf_entry_index = 0;
  float hrtf_table[kApuHrtfEntries][63] = {};

  uint32_t in_sge_index = 0;
  uint32_t out_sge_index = 0;

  void* gp_stub = nullptr;
  void* ep_stub = nullptr;
  ApuDoorbells bell;

  std::atomic<uint32_t> regs[kApuRegCount] = {};

  std::atomic<uint64_t> sample_counter{0};
  uint32_t frame_counter = 0;

  int64_t deadline_us = 0;
  int32_t last_queue = 0;
  int64_t progress_us = 0;
  bool progress_known = false;
  uint8_t stalled = 0;

  int16_t staging[kApuBlockFrames][kApuFrameSamples][2] = {};

  int32_t low_threshold = 1024;
  int32_t high_threshold = 3072;

  // Whether the guest memory of [guest, guest + size) exists; reads elsewhere are silence and
  // writes are dropped. Defaults to the memory layout's windows.
  bool (*guest_ok)(uint32_t guest, uint32_t size) = nullptr;
  ApuOutputOps out;
  // Set by the APU thread's pass loop: the first "consuming again" and "stopped" lines.
  bool stall_reported = false;
  // ADPCM voices whose channel count was refused (message once per voice).
  bool adpcm_refused[kApuVoices] = {};
  // RECOMP_APU_RING and the host-output report (null until used).
  ApuRingTracker* ring = nullptr;
  ApuHostReport* host_report = nullptr;
};

// --- process-wide ---------------------------------------------------------------------------------
// The APU interrupt line (0 or 1).
extern std::atomic<uint32_t> g_apu_irq_line;
// Mix only this voice (-1: all); RECOMP_APU_SOLO.
extern int g_apu_solo_voice;

// --- creation -------------------------------------------------------------------------------------
// The zero-filled record over the RAM base (host address of guest 0), with the switches read
// (solo voice), start pending and the DSP stubs made; no thread. Null when it cannot be allocated
// (with its line).
MCPXAPUState* apu_state_create(uint8_t* ram_base);
void apu_state_destroy(MCPXAPUState* s);

// --- registers --------------------------------------------------------------------------------
uint64_t apu_reg_read(MCPXAPUState* s, uint32_t offset, unsigned size);
void apu_reg_write(MCPXAPUState* s, uint32_t offset, uint64_t value, unsigned size);
// The decoder's callbacks (device = the record): 8-byte accesses are two 4-byte ones.
uint64_t apu_mmio_read_cb(void* device, uint32_t offset, unsigned size);
void apu_mmio_write_cb(void* device, uint32_t offset, uint64_t value, unsigned size);
void apu_update_irq(MCPXAPUState* s);
// Sets interrupt status bits and the pending flag.
void apu_raise(MCPXAPUState* s, uint32_t bits);
inline uint32_t apu_reg(const MCPXAPUState* s, uint32_t offset) {
  return s->regs[offset].load(std::memory_order_relaxed);
}
inline void apu_reg_set(MCPXAPUState* s, uint32_t offset, uint32_t v) {
  s->regs[offset].store(v, std::memory_order_relaxed);
}
// Whether the registers let the APU start (SECTL frames on, front end not in mode 4).
bool apu_start_condition(const MCPXAPUState* s);
// RECOMP_APU_TRACE (read once).
bool apu_trace_enabled();
// A flag switch read once into its cache (-1: not read yet; storing -1 makes it read again).
bool apu_switch_once(std::atomic<int>& cache, EnvSwitch s);

// --- guest physical memory -------------------------------------------------------------------
// The guest address a guest physical address is read at.
uint32_t apu_phys_to_guest(uint32_t phys);
// Host address of guest physical p for size bytes; null when that memory does not exist.
uint8_t* apu_phys_to_host(MCPXAPUState* s, uint32_t phys, uint32_t size);
uint32_t apu_phys_read32(MCPXAPUState* s, uint32_t phys);
void apu_phys_write32(MCPXAPUState* s, uint32_t phys, uint32_t value);
// The region a physical address maps through: "named", "win", "img", "hiwin", "ram" or "wrap".
const char* apu_phys_region_name(uint32_t phys);
uint32_t sge_translate(MCPXAPUState* s, uint32_t table_base, uint32_t offset);

// --- voice descriptors ------------------------------------------------------------------------
uint32_t voice_field_get(MCPXAPUState* s, uint32_t voice, uint32_t offset, uint32_t mask);
void voice_field_set(MCPXAPUState* s, uint32_t voice, uint32_t offset, uint32_t mask, uint32_t value);
// Resolves the voice's descriptor to a host address once for the calling thread (when it lies
// wholly in guest memory), so that its field accesses skip the physical mapping until released.
// The voice base register must not change meanwhile.
void voice_descriptor_resolve(MCPXAPUState* s, uint32_t voice);
void voice_descriptor_release();
// The host address of the voice's descriptor as resolved for the calling thread, or null.
uint8_t* voice_descriptor_host(const MCPXAPUState* s, uint32_t voice);
// The fields of one voice's descriptor, as voice_field_get and voice_field_set give them, with
// the descriptor's resolution looked up once (for the renderer's many field accesses).
class VoiceFields {
 public:
  VoiceFields(MCPXAPUState* s, uint32_t voice)
      : s_(s), voice_(voice & 0xFF), host_(voice_descriptor_host(s, voice)) {}
  uint32_t get(uint32_t offset, uint32_t mask) const {
    if (host_ == nullptr) return voice_field_get(s_, voice_, offset, mask);
    uint32_t w;
    __builtin_memcpy(&w, host_ + offset, 4);
    return mask == 0 ? 0 : (w & mask) >> __builtin_ctz(mask);
  }
  void set(uint32_t offset, uint32_t mask, uint32_t value) const {
    if (host_ == nullptr || mask == 0) {
      voice_field_set(s_, voice_, offset, mask, value);
      return;
    }
    uint32_t old;
    __builtin_memcpy(&old, host_ + offset, 4);
    const uint32_t w = ((value << __builtin_ctz(mask)) & mask) | (old & ~mask);
    __builtin_memcpy(host_ + offset, &w, 4);
  }

 private:
  MCPXAPUState* s_;
  uint32_t voice_;
  uint8_t* host_;
};
void voice_lock(MCPXAPUState* s, uint32_t voice);
void voice_unlock(MCPXAPUState* s, uint32_t voice);
// Sets or clears the lock flag under the voice's spin lock and wakes the APU thread.
void voice_set_lock_flag(MCPXAPUState* s, uint32_t voice, bool on);
void voice_off(MCPXAPUState* s, uint32_t voice);
void voice_notify(MCPXAPUState* s, uint32_t voice, uint32_t set, uint8_t status);
void voice_state_reset(MCPXAPUState* s, uint32_t voice);

// --- voice processor ----------------------------------------------------------------------------
using ApuBins = float[kApuBins][kApuFrameSamples];
void vp_process_lists(MCPXAPUState* s, ApuBins& bins);
int voice_fetch(MCPXAPUState* s, uint32_t voice, float (*out)[2], int wanted);
int voice_resample(MCPXAPUState* s, uint32_t voice, float (*out)[2], int wanted, float step);
// IMA ADPCM block: out receives samples interleaved by channel; returns samples per channel.
int adpcm_decode_block(int16_t* out, const uint8_t* block, int bytes, int channels);

// --- rendering and mixing ----------------------------------------------------------------------
enum class ApuEnvelope { kAmplitude, kFilter };
float envelope_step(MCPXAPUState* s, uint32_t voice, ApuEnvelope which);
float attenuation_to_gain(uint32_t attenuation);
void voice_render(MCPXAPUState* s, ApuBins& bins, uint32_t voice);
// voice_render in three steps, so that the list walk can run the voice filters of several voices
// side by side (each filter is a chain of dependent steps): the front (envelopes, fetch and rate
// conversion, and the descriptor words the rest needs; false when nothing is to be mixed), the
// filters of up to four fronts at once, and the back (HRTF and mixing into the bins). Between a
// voice's front and back, nothing but other voices' fronts may run that reads the bins.
struct ApuPendingVoice {
  uint32_t voice = 0;
  uint32_t format = 0, bins0 = 0, vol0 = 0, vol1 = 0, vol2 = 0;
  int channels = 1;
  float step = 0, amp = 0;
  bool filter = false, hrtf = false, stats = false;
  uint32_t coeff[2] = {};
  alignas(16) float frame[kApuFrameSamples][2];
};
bool voice_render_front(MCPXAPUState* s, ApuBins& bins, uint32_t voice, ApuPendingVoice& p);
void voice_render_filters(MCPXAPUState* s, ApuPendingVoice* const* p, int count);
void voice_render_back(MCPXAPUState* s, ApuBins& bins, ApuPendingVoice& p);
void hrtf_load_entry(ApuHrtfFilter* f, const float* entry);
void hrtf_apply(ApuHrtfFilter* f, float (*frame)[2]);
void apu_frame_mixdown(MCPXAPUState* s, ApuBins& bins);
// RECOMP_APU_HRTF and RECOMP_APU_MIXDOWN_ALL, read once (apu_switches_reset reads them again).
bool apu_hrtf_enabled();
bool apu_mixdown_all();
void apu_switches_reset();

// --- front-end methods -------------------------------------------------------------------------
void apu_method(MCPXAPUState* s, uint32_t method, uint32_t data);

// --- DSP stubs and doorbells ---------------------------------------------------------------------
void apu_dsp_init(MCPXAPUState* s);
void apu_dsp_doorbell_ack(MCPXAPUState* s);

// --- the APU thread's pass, pacing and output (apu_thread.cpp) ----------------------------------
void apu_frame(MCPXAPUState* s);
void apu_output_frames(MCPXAPUState* s);
int64_t apu_pace_delay(MCPXAPUState* s, int64_t now_us);
void apu_pace_advance(MCPXAPUState* s);
void apu_pace_wait(MCPXAPUState* s);
// One pass of the thread's loop (steps after the parked state); the lock is held.
void apu_thread_pass(MCPXAPUState* s);
// The thread routine: parks until started, then passes forever.
void apu_thread(MCPXAPUState* s);
void apu_park(MCPXAPUState* s);
// Interrupt delivery with the APU lock held; runs the title's routine for vector 5.
void apu_deliver_interrupt(MCPXAPUState* s);
int apu_run_isr();
// The whole creation: record, thread, output; parked on return. Null on failure.
MCPXAPUState* apu_init(uint8_t* ram_base);
// The record apu_init made last (for the interrupt runner).
MCPXAPUState* apu_current();

// Diagnostics with RECOMP_APU_TRACE: the interrupt statistics every 5 s (APU thread, each pass)
// and the active voices' positions every 60th frame (after the list walk).
void apu_irq_stats();
void apu_voice_positions(MCPXAPUState* s);

// RECOMP_APU_BINSTAT: the frame's bins and clamped output (in -1..1), reported every 7,500 frames.
void apu_binstat_frame(const ApuBins& bins, const float (*out)[2]);
// RECOMP_APU_ADPCM_CHECK: a decoded block's channel headers (the first 40 reports).
void apu_adpcm_check(MCPXAPUState* s, uint32_t voice, uint32_t block_index, const uint8_t* block, int c,
                     int k, bool buffer_mode, uint32_t base, uint32_t block_phys);
// Forgets the diagnostics' cached switches and sums.
void apu_diag_reset();
void apu_ring_switch_reset();
void apu_host_report_switch_reset();

// Voice statistics and dumps (RECOMP_APU_TRACE, RECOMP_APU_VOICE_DUMP): whether either is on; the
// render's record of a voice (seen, paused, stereo; then its slots, step and amplitude); every
// fetch's samples with the guest physical address of the first; the report and flush every
// 1,500th frame (after the list walk). apu_voice_stats_reset closes the dumps and forgets all.
bool apu_voice_stats_active();
void apu_voice_stats_render(uint32_t voice, bool paused, bool stereo);
void apu_voice_stats_mix(uint32_t voice, const uint32_t* slot_bins, const uint32_t* slot_volumes, float step,
                         float amp);
void apu_voice_stats_fetch(uint32_t voice, const float (*samples)[2], int count, uint32_t first_phys);
void apu_voice_stats_frame(MCPXAPUState* s);
void apu_voice_stats_reset();

// The ring tracker (RECOMP_APU_RING): every fetch of a looping PCM buffer voice (its buffer base
// and end, its frame size in bytes, the position of the first sample and the samples), and the
// report every 1,500 frames (after the list walk). Its state is the record's.
bool apu_ring_enabled();
void apu_ring_fetch(MCPXAPUState* s, uint32_t voice, uint32_t base, uint32_t end, uint32_t frame,
                    uint32_t first, const float (*samples)[2], int count);
void apu_ring_frame(MCPXAPUState* s);
void apu_ring_free(ApuRingTracker* t);

// The host-output report (RECOMP_AUDIO_HOST or RECOMP_APU_TRACE, with a queue-paced output): fed
// by each hand-over of a block to the output (its samples, whether the output took them) and by
// each pass of the APU thread (whether the front end held the processor); the time is the APU
// clock's. Reset when the processor parks; its state is the record's.
bool apu_host_report_enabled();
void apu_host_report_submit(MCPXAPUState* s, int samples, bool accepted, int64_t now_us);
void apu_host_report_pass(MCPXAPUState* s, bool fe_trapped, int64_t now_us);
void apu_host_report_reset(MCPXAPUState* s);
void apu_host_report_free(ApuHostReport* r);

// The size bytes at offset in the SGE address space of the table at table_base; memory that is
// not there reads as zeros.
void apu_sge_read(MCPXAPUState* s, uint32_t table_base, uint32_t offset, uint8_t* dst, uint32_t size);

// Counters of the diagnostics.
struct ApuCounters {
  std::atomic<uint32_t> fe_traps{0};
  std::atomic<uint32_t> frames{0};
  std::atomic<uint32_t> fe_trapped_passes{0};
  std::atomic<uint32_t> underruns{0};
  std::atomic<uint32_t> refused_deliveries{0};
  std::atomic<uint32_t> decode_failures{0};
  std::atomic<uint32_t> trapped_accesses{0};
};
ApuCounters& apu_counters();

// --- host output helpers (portable parts of apu_output_win32.cpp) ------------------------------
// The queue-paced output's thresholds for buffers of b samples, n of them: S = b (n + 1) - 256,
// at most b n, at least 1; low = S / 2 x 4 bytes, high = S x 4 bytes. Returns S.
int apu_queue_thresholds(int b, int n, int32_t* low_bytes, int32_t* high_bytes);

// The clock-paced output's ring: 4 buffers of 2,048 stereo samples, filled 256 at a time and
// handed to the device when full. A buffer the device still holds is never written: the writer
// waits for it (up to 51 ms, without the APU lock) and otherwise drops the block.
inline constexpr int kWaveBuffers = 4;
inline constexpr int kWaveBufferSamples = 2048;
struct ApuWaveRing {
  int16_t data[kWaveBuffers][kWaveBufferSamples * 2] = {};
  bool queued[kWaveBuffers] = {};  // handed to the device and not known done yet
  int index = 0;
  int fill = 0;
  uint32_t written = 0;
  uint32_t dropped = 0;
  // The device: whether buffer i is done, and the hand-over of buffer i (false: refused).
  bool (*done)(int i) = nullptr;
  bool (*submit)(int i) = nullptr;
};
void apu_wave_ring_write(ApuWaveRing& ring, MCPXAPUState* s, const int16_t* block);
