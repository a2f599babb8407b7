// WAV capture: see wav_capture.h.
#include "runtime/audio/wav_capture.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// The largest data size: adding the 36 header bytes gives 0xFFFFFFF7, which still fits the 32-bit
// RIFF size.
constexpr uint64_t kMaxData = 0xFFFFFFD3ull;
constexpr int kChunk = 1024;

std::mutex g_lock;
std::FILE* g_file = nullptr;
std::FILE* g_test_stream = nullptr;
uint64_t g_written = 0;
// The cap is in stereo samples, and 0 means no limit.
uint64_t g_cap = 0;
uint64_t g_rewrite_at = 0;
bool g_hooks = false;

void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

bool rewrite_header() {
  uint8_t h[kWavHeaderBytes];
  wav_header(h, g_written);
  bool ok = std::fseek(g_file, 0, SEEK_SET) == 0;
  ok = ok && std::fwrite(h, 1, sizeof h, g_file) == sizeof h;
  // The seek comes before the test of ok so that it runs even after a failed step; otherwise the
  // next samples could land on the header.
  ok = std::fseek(g_file, 0, SEEK_END) == 0 && ok;
  ok = std::fflush(g_file) == 0 && ok;
  return ok;
}

}  // namespace

void wav_header(uint8_t out[kWavHeaderBytes], uint64_t samples) {
  // A stereo sample is two 16-bit values, 4 bytes.
  uint64_t data = samples * 4;
  if (data > kMaxData) data = kMaxData;
  std::memcpy(out + 0, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 1000 samples give 4000 + 36 = 4036.
  put32(out + 4, static_cast<uint32_t>(data + 36));
  std::memcpy(out + 8, "WAVE", 4);
  std::memcpy(out + 12, "fmt ", 4);
  put32(out + 16, 16);
  put16(out + 20, 1);
  put16(out + 22, 2);
  put32(out + 24, kWavRate);
  put32(out + 28, kWavRate * 4);
  put16(out + 32, 4);
  put16(out + 34, 16);
  std::memcpy(out + 36, "data", 4);
  put32(out + 40, static_cast<uint32_t>(data));
}

int wav_capture_open(const char* path, double seconds) {
  if (path == nullptr || path[0] == '\0') return 0;
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_file != nullptr) return 0;
  std::FILE* f = g_test_stream != nullptr ? g_test_stream : std::fopen(path, "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "[AUDIO-WAV] cannot open %s\n", path);
    return 0;
  }
  g_file = f;
  g_written = 0;
  // A length no 64-bit sample count holds (the switch's value is the user's) is no limit.
  const double cap = seconds * kWavRate + 0.5;
  // The range is tested before the cast, since converting a double that does not fit is undefined.
  // A length of 1.5 s gives 72000.5 and so 72000 samples; zero, negative and NaN lengths give no
  // limit.
  g_cap = seconds > 0 && cap < 0x1p64 ? static_cast<uint64_t>(cap) : 0;
  // Zero makes the first chunk written bring the header up to date at once.
  g_rewrite_at = 0;
  rewrite_header();
  std::fprintf(stderr, "[AUDIO-WAV] writing %s (48000 Hz s16 stereo%s)\n", path, g_cap ? ", capped" : "");
  if (!g_hooks) {
    g_hooks = true;
    wav_capture_platform_hooks();
  }
  return 1;
}

void wav_capture_close() {
  if (g_file == nullptr) return;
  rewrite_header();
  // A test's stream belongs to the test, which reads it after the close.
  if (g_file != g_test_stream) std::fclose(g_file);
  g_file = nullptr;
  std::fprintf(stderr, "[AUDIO-WAV] closed: %llu samples (%.2f s)\n",
               static_cast<unsigned long long>(g_written), static_cast<double>(g_written) / kWavRate);
}

void wav_capture_close_locked() {
  std::lock_guard<std::mutex> lock(g_lock);
  wav_capture_close();
}

void wav_capture_write(const int16_t* samples, int count) {
  if (g_file == nullptr || samples == nullptr || count <= 0) return;
  std::lock_guard<std::mutex> lock(g_lock);
  // The file is tested again with the lock held, since another thread may have closed it in the
  // meantime.
  while (g_file != nullptr && count > 0) {
    int chunk = count < kChunk ? count : kChunk;
    // The difference cannot wrap, because the capture closes as soon as the cap is reached. With a
    // cap of 72000 and blocks of 256, 281 blocks make 71936 and the next is cut to 64.
    if (g_cap != 0 && static_cast<uint64_t>(chunk) > g_cap - g_written)
      chunk = static_cast<int>(g_cap - g_written);
    // With an item size of 4, the result counts whole stereo samples.
    const size_t done = std::fwrite(samples, 4, static_cast<size_t>(chunk), g_file);
    // Only whole samples that reached the file count, so the header never claims more.
    g_written += done;
    if (done != static_cast<size_t>(chunk)) {
      std::fprintf(stderr, "[AUDIO-WAV] write failed after %llu samples; capture closed\n",
                   static_cast<unsigned long long>(g_written));
      wav_capture_close();
      return;
    }
    // The pointer moves by 16-bit values, two for each stereo sample.
    samples += 2 * chunk;
    count -= chunk;
    if (g_cap != 0 && g_written >= g_cap) {
      wav_capture_close();
      return;
    }
    if (g_written >= g_rewrite_at) {
      rewrite_header();
      g_rewrite_at = g_written + kWavRate;
    }
  }
}

int audio_wav_flush_wait(int ms) {
  if (g_file == nullptr) return 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
  for (;;) {
    if (g_lock.try_lock()) break;
    // The deadline is tested after a try, so a wait of 0 ms or less still makes one attempt.
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // If the capture was closed while this thread waited, this does nothing and the answer is still
  // 1.
  wav_capture_close();
  g_lock.unlock();
  return 1;
}

uint64_t wav_capture_samples() { return g_written; }

void wav_capture_set_stream_for_test(std::FILE* f) { g_test_stream = f; }
