// Per-voice statistics and raw dumps of the fetched samples: what each voice plays, from where, at
// what rate and level, reported every second with RECOMP_APU_TRACE, and the samples themselves
// written to files with RECOMP_APU_VOICE_DUMP. Only observes; the audio is unchanged.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/audio/apu.h"
#include "runtime/core/env_switches.h"
#include "runtime/core/guest_helpers.h"
#include "runtime/core/host_file.h"

namespace {

constexpr uint32_t kReportFrames = 1500;  // one second of 32-sample frames

// Two kinds of field: the ones render and mix overwrite hold the latest value, while samples,
// sum_squares and zero_crossings add up until a report clears them. first_addr and region stay as
// the first fetch set them.
struct VoiceStats {
  bool seen = false;
  bool paused = false;
  bool stereo = false;
  uint32_t slot_bin[8] = {};
  uint32_t slot_volume[8] = {};
  float rate = 0.0f;
  float amp = 0.0f;
  bool have_addr = false;
  uint32_t first_addr = 0;
  const char* region = "";
  // This second.
  uint32_t samples = 0;
  double sum_squares = 0.0;
  uint32_t zero_crossings = 0;
  bool last_negative = false;
  bool have_last = false;
  // Dump file of this voice (null: not dumped or not opened yet).
  std::FILE* dump = nullptr;
};

struct VoiceStatsState {
  bool configured = false;
  bool trace = false;
  bool dump_all = false;
  int dump_voice = -1;
  std::string dump_stem;
  bool dump_open_failed[kApuVoices] = {};
  uint32_t seconds = 0;
  uint32_t frames = 0;
  VoiceStats voice[kApuVoices];
};
VoiceStatsState* g_stats = nullptr;

// Creates the state and reads the switches on the first call. Later calls return early through
// configured, so a changed switch counts only after apu_voice_stats_reset has deleted the state.
VoiceStatsState& stats() {
  if (g_stats == nullptr) g_stats = new VoiceStatsState;
  VoiceStatsState& st = *g_stats;
  if (st.configured) return st;
  st.configured = true;
  st.trace = apu_trace_enabled();
  const char* dump = env_text(EnvSwitch::kApuVoiceDump);
  const char* file = env_text(EnvSwitch::kApuVoiceDumpFile);
  const bool file_given = file != nullptr && file[0] != '\0';
  if (dump == nullptr || dump[0] == '\0') return st;
  if (std::strcmp(dump, "all") == 0) {
    st.dump_all = true;
    st.dump_stem = file_given ? file : "voice_dump";
    std::fprintf(stderr, "[APU] voice dump: every voice -> %s.<voice>.raw\n", st.dump_stem.c_str());
    return st;
  }
  st.dump_voice = std::atoi(dump);
  const char* name = file_given ? file : "voice_dump.raw";
  // The range test comes before the index: a number outside 0 to kApuVoices - 1 opens nothing and
  // is reported as a failed open.
  if (st.dump_voice >= 0 && st.dump_voice < kApuVoices)
    st.voice[st.dump_voice].dump = host_file_open(name, "wb");
  const bool opened = st.dump_voice >= 0 && st.dump_voice < kApuVoices && st.voice[st.dump_voice].dump != nullptr;
  std::fprintf(stderr, "[APU] voice dump: voice %d -> %s\n", st.dump_voice, opened ? name : "(open failed)");
  return st;
}

bool dumping(const VoiceStatsState& st) { return st.dump_all || st.dump_voice >= 0; }

// A single chosen voice already had its file opened in stats(), so its pointer is returned as it
// is, null included. With "all", a file is made at the voice's first fetched samples, so voices
// that never play leave none.
std::FILE* dump_file(VoiceStatsState& st, uint32_t v) {
  VoiceStats& vs = st.voice[v];
  if (vs.dump != nullptr || !st.dump_all || st.dump_open_failed[v]) return vs.dump;
  // The name is built whole, never cut to a name nobody asked for, and made in the long form
  // however long it is. A file that cannot be made is told once.
  const std::string name = st.dump_stem + "." + std::to_string(v) + ".raw";
  vs.dump = host_file_open(name.c_str(), "wb");
  if (vs.dump == nullptr) {
    st.dump_open_failed[v] = true;
    std::fprintf(stderr, "[APU] voice dump: voice %u -> %s (open failed: %s)\n", v, name.c_str(),
                 host_file_error_text().c_str());
  }
  return vs.dump;
}

}  // namespace

// voice_fetch asks this before it works out a physical address, so that work is skipped when
// neither trace nor dump is on.
bool apu_voice_stats_active() {
  VoiceStatsState& st = stats();
  return st.trace || dumping(st);
}

void apu_voice_stats_render(uint32_t voice, bool paused, bool stereo) {
  if (!apu_voice_stats_active()) return;
  VoiceStats& vs = stats().voice[voice & 0xFF];
  vs.seen = true;
  vs.paused = paused;
  vs.stereo = stereo;
}

// Both slot arrays must hold at least eight entries, since eight are copied from each.
void apu_voice_stats_mix(uint32_t voice, const uint32_t* slot_bins, const uint32_t* slot_volumes, float step,
                         float amp) {
  if (!apu_voice_stats_active()) return;
  VoiceStats& vs = stats().voice[voice & 0xFF];
  std::memcpy(vs.slot_bin, slot_bins, sizeof vs.slot_bin);
  std::memcpy(vs.slot_volume, slot_volumes, sizeof vs.slot_volume);
  // A step of 0.5 gives a rate of 2.0; a step of zero is reported as 0 instead of being divided
  // by.
  vs.rate = step != 0.0f ? 1.0f / step : 0.0f;
  vs.amp = amp;
}

// voice_fetch passes its samples before voice_resample interpolates them, so the counts and the
// dump are in source frames, not output frames.
void apu_voice_stats_fetch(uint32_t voice, const float (*samples)[2], int count, uint32_t first_phys) {
  if (count <= 0 || !apu_voice_stats_active()) return;
  VoiceStatsState& st = stats();
  const uint32_t v = voice & 0xFF;
  VoiceStats& vs = st.voice[v];
  if (!vs.have_addr) {
    vs.have_addr = true;
    vs.first_addr = first_phys;
    vs.region = apu_phys_region_name(first_phys);
  }
  for (int i = 0; i < count; ++i) {
    const float l = samples[i][0];
    // Level and crossings come from the left channel alone.
    vs.sum_squares += static_cast<double>(l) * l;
    const bool negative = l < 0.0f;
    // Zero counts as positive, so 0.2, 0.0, -0.1 is one crossing. The last sign is kept between
    // fetches and reports, so a crossing on such a boundary is counted too.
    if (vs.have_last && negative != vs.last_negative) ++vs.zero_crossings;
    vs.last_negative = negative;
    vs.have_last = true;
  }
  vs.samples += static_cast<uint32_t>(count);
  if (!(st.dump_all || st.dump_voice == static_cast<int>(v))) return;
  std::FILE* f = dump_file(st, v);
  if (f == nullptr) return;
  int16_t out[32][2];
  const int n = count < 32 ? count : 32;
  for (int i = 0; i < n; ++i)
    for (int ch = 0; ch < 2; ++ch) {
      // Limited before scaling so the product fits 16 bits: 1.0 becomes 32767 and anything below
      // -1.0 becomes -32767. A NaN fails both comparisons and reaches the conversion.
      const float x = samples[i][ch] < -1.0f ? -1.0f : samples[i][ch] > 1.0f ? 1.0f : samples[i][ch];
      out[i][ch] = static_cast<int16_t>(sse_cvt_to_int32(x * 32767.0f, 0, true));  // NaN: 0
    }
  // Headerless left and right pairs of 16 bits; a mono voice has the same value in both, as
  // voice_fetch copies left to right.
  std::fwrite(out, sizeof out[0], static_cast<size_t>(n), f);
}

void apu_voice_stats_frame(MCPXAPUState* s) {
  if (!apu_voice_stats_active()) return;
  VoiceStatsState& st = stats();
  // Counted up before the test, so the first report comes after 1500 full frames.
  if (++st.frames % kReportFrames != 0) return;
  for (VoiceStats& vs : st.voice)
    if (vs.dump != nullptr) std::fflush(vs.dump);
  if (!st.trace) return;
  ++st.seconds;
  for (uint32_t v = 0; v < kApuVoices; ++v) {
    VoiceStats& vs = st.voice[v];
    // Also keeps the divisions by samples below from dividing by zero.
    if (vs.samples == 0) continue;
    const uint32_t fmt = voice_field_get(s, v, kVdFormat, 0xFFFFFFFF);
    // The format bits are those voice_fetch decodes, but spb is printed raw, one less than the
    // channel count used there. A steady level of 0.5 prints rms=16384, and zcr=0.10 means one
    // sign change per ten frames.
    std::fprintf(stderr,
                 "[APU-VSTAT] t=%us v=%u fmt=%08X stream=%u st=%u ss=%u cs=%u spb=%u rate=%.3f ea=%.2f "
                 "vol=%03X/%03X bin=%u/%u addr=%08X %s frames=%u rms=%.0f zcr=%.2f\n",
                 st.seconds, v, fmt, (fmt >> 24) & 1, (fmt >> 27) & 1, (fmt >> 28) & 3, fmt >> 30,
                 (fmt >> 16) & 0x1F, vs.rate, vs.amp, vs.slot_volume[0], vs.slot_volume[1], vs.slot_bin[0],
                 vs.slot_bin[1], vs.first_addr, vs.region, vs.samples,
                 32768.0 * std::sqrt(vs.sum_squares / vs.samples),
                 static_cast<double>(vs.zero_crossings) / vs.samples);
    vs.samples = 0;
    vs.sum_squares = 0.0;
    vs.zero_crossings = 0;
  }
}

// Closes the files before the state that holds their pointers is deleted. The next call to stats()
// starts afresh.
void apu_voice_stats_reset() {
  if (g_stats != nullptr) {
    for (VoiceStats& vs : g_stats->voice)
      if (vs.dump != nullptr) std::fclose(vs.dump);
    delete g_stats;
    g_stats = nullptr;
  }
}
