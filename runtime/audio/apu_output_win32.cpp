// The APU's sound output: XAudio2 2.9 (xaudio2_9.dll from the system folder, paced by its queue),
// else waveOut (winmm, looked up at run time, paced by the host clock), else none.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstring>

#include "runtime/audio/apu.h"
#include "runtime/audio/wav_capture.h"
#include "runtime/core/env_switches.h"
#include "runtime/kernel/threads/timers_os.h"

namespace {

// --- XAudio2 2.9 interfaces, as far as they are used -------------------------------------------

struct XaBuffer {
  UINT32 Flags;
  UINT32 AudioBytes;
  // XAudio2 reads the samples from this memory while it plays and makes no copy, so they must stay
  // unchanged until the buffer has finished.
  const BYTE* pAudioData;
  UINT32 PlayBegin;
  UINT32 PlayLength;
  UINT32 LoopBegin;
  UINT32 LoopLength;
  UINT32 LoopCount;
  void* pContext;
};
struct XaVoiceState {
  void* pCurrentBufferContext;
  // Includes the buffer being played, so it drops only when a buffer is finished with.
  UINT32 BuffersQueued;
  UINT64 SamplesPlayed;
};

struct XaVoice;
// IXAudio2Voice's methods, then IXAudio2SourceVoice's.
struct XaVoiceVtbl {
  // Filler that puts DestroyVoice in its slot. Calls go by position in the table, so no member may
  // be removed or reordered, even one that is never called.
  void* voice_methods[18];  // GetVoiceDetails .. GetOutputMatrix
  void(STDMETHODCALLTYPE* DestroyVoice)(XaVoice*);
  HRESULT(STDMETHODCALLTYPE* Start)(XaVoice*, UINT32 flags, UINT32 operation_set);
  HRESULT(STDMETHODCALLTYPE* Stop)(XaVoice*, UINT32 flags, UINT32 operation_set);
  HRESULT(STDMETHODCALLTYPE* SubmitSourceBuffer)(XaVoice*, const XaBuffer*, const void* wma);
  HRESULT(STDMETHODCALLTYPE* FlushSourceBuffers)(XaVoice*);
  HRESULT(STDMETHODCALLTYPE* Discontinuity)(XaVoice*);
  HRESULT(STDMETHODCALLTYPE* ExitLoop)(XaVoice*, UINT32 operation_set);
  void(STDMETHODCALLTYPE* GetState)(XaVoice*, XaVoiceState*, UINT32 flags);
};
struct XaVoice {
  const XaVoiceVtbl* vtbl;
};

struct XaEngine;
// The same rule of position holds here. The engine is reference counted and ends with Release,
// while voices have no count and end with DestroyVoice.
struct XaEngineVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(XaEngine*, REFIID, void**);
  ULONG(STDMETHODCALLTYPE* AddRef)(XaEngine*);
  ULONG(STDMETHODCALLTYPE* Release)(XaEngine*);
  HRESULT(STDMETHODCALLTYPE* RegisterForCallbacks)(XaEngine*, void*);
  void(STDMETHODCALLTYPE* UnregisterForCallbacks)(XaEngine*, void*);
  HRESULT(STDMETHODCALLTYPE* CreateSourceVoice)(XaEngine*, XaVoice**, const WAVEFORMATEX*, UINT32 flags,
                                                float max_ratio, void* callback, const void* sends,
                                                const void* effects);
  HRESULT(STDMETHODCALLTYPE* CreateSubmixVoice)(XaEngine*, void**, UINT32, UINT32, UINT32, UINT32,
                                                const void*, const void*);
  HRESULT(STDMETHODCALLTYPE* CreateMasteringVoice)(XaEngine*, XaVoice**, UINT32 channels, UINT32 rate,
                                                   UINT32 flags, LPCWSTR device, const void* effects,
                                                   int category);
};
struct XaEngine {
  const XaEngineVtbl* vtbl;
};

using XaCreateWithVersion = HRESULT(WINAPI*)(XaEngine**, UINT32 flags, UINT32 processor, DWORD version);
using XaCreate = HRESULT(WINAPI*)(XaEngine**, UINT32 flags, UINT32 processor);

constexpr UINT32 kXaDefaultProcessor = 0;  // the engine picks its processor
constexpr int kGameEffects = 6;             // the mastering voice's stream category
// In stereo samples. The configured buffer size must not exceed it, since xaudio2_submit fills a
// ring row up to that size.
constexpr int kXaMaxBuffer = 4096;

// One stereo sample is 2 channels of 2 bytes, so 4 bytes, and 48000 of them make 192000 bytes a
// second. Both outputs use this format, which is why sample counts are multiplied by 4 for bytes.
WAVEFORMATEX pcm_format() {
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 48000;
  f.nAvgBytesPerSec = 192000;
  f.nBlockAlign = 4;
  f.wBitsPerSample = 16;
  return f;
}

struct XaState {
  XaEngine* engine = nullptr;
  XaVoice* master = nullptr;
  XaVoice* source = nullptr;
  // Stereo samples in one buffer; n below is the most buffers queued at once.
  int b = 512;
  int n = 4;
  // One row is being filled while up to n others are queued, so n + 1 rows are in use and n can be
  // at most 8.
  int16_t ring[9][kXaMaxBuffer * 2] = {};
  int index = 0;
  int fill = 0;
  // Buffers handed to the voice. While it is zero, an empty queue does not count as an underrun.
  int submitted = 0;
  uint32_t underruns = 0;
  // Set while the present empty spell is already counted, so that repeated polls do not count it
  // again.
  bool underrun_flag = false;
  DWORD last_underrun_message = 0;
  bool active = false;
  // True when CoInitializeEx succeeded here and a failing init therefore owes a CoUninitialize.
  bool com_here = false;
  bool tried = false;
};
XaState g_xa;

// Takes down whatever exists, so it also serves an init that failed halfway. The source voice goes
// before the mastering voice because XAudio2 does not destroy a voice that another still sends to,
// and the engine goes last. As tried stays set, a later xaudio2_init does not start again.
void xaudio2_shutdown() {
  if (g_xa.source != nullptr) {
    g_xa.source->vtbl->Stop(g_xa.source, 0, 0);
    g_xa.source->vtbl->FlushSourceBuffers(g_xa.source);
    g_xa.source->vtbl->DestroyVoice(g_xa.source);
    g_xa.source = nullptr;
  }
  if (g_xa.master != nullptr) {
    g_xa.master->vtbl->DestroyVoice(g_xa.master);
    g_xa.master = nullptr;
  }
  if (g_xa.engine != nullptr) {
    g_xa.engine->vtbl->Release(g_xa.engine);
    g_xa.engine = nullptr;
  }
  if (g_xa.active) std::fprintf(stderr, "[XA2] Shut down (%d frames written)\n", g_xa.submitted);
  g_xa.active = false;
}

// Wraps the Win32 error as an HRESULT: error 126 becomes 0x8007007E. The high bit is set even for
// error 0, so the result always counts as a failure.
HRESULT last_error_result() { return static_cast<HRESULT>(0x80070000u | (GetLastError() & 0xFFFF)); }

// The number of sound output devices winmm knows (looked up at run time); -1 when unknown.
int output_device_count() {
  HMODULE winmm = LoadLibraryW(L"winmm.dll");
  if (winmm == nullptr) return -1;
  using CountFn = UINT(WINAPI*)();
  auto count = reinterpret_cast<CountFn>(reinterpret_cast<void*>(GetProcAddress(winmm, "waveOutGetNumDevs")));
  // Only a known count of 0 stops xaudio2_init; with -1 it goes on and lets XAudio2 itself decide.
  return count != nullptr ? static_cast<int>(count()) : -1;
}

bool xaudio2_init() {
  if (g_xa.tried) return g_xa.active;
  g_xa.tried = true;
  // Without any output device there is nothing to master to, and some XAudio2 implementations
  // (Wine's) fault in CreateMasteringVoice instead of failing: do not ask.
  if (output_device_count() == 0) {
    std::fprintf(stderr, "[XA2] no audio output device\n");
    return false;
  }
  g_xa.b = static_cast<int>(env_int(EnvSwitch::kAudioBufSamples));
  g_xa.n = static_cast<int>(env_int(EnvSwitch::kAudioBufCount));
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // 0x80010106 is RPC_E_CHANGED_MODE: the thread already has COM in another mode. COM can be used,
  // but as this call failed it must not be balanced by CoUninitialize.
  if (FAILED(hr) && hr != static_cast<HRESULT>(0x80010106)) {
    std::fprintf(stderr, "[XA2] CoInitializeEx failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    return false;
  }
  g_xa.com_here = SUCCEEDED(hr);
  // The XAudio2 objects are released first, while COM is still up on this thread.
  auto fail = [] {
    xaudio2_shutdown();
    if (g_xa.com_here) CoUninitialize();
    g_xa.com_here = false;
    return false;
  };

  static HMODULE dll = LoadLibraryExA("xaudio2_9.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (dll == nullptr) {
    // hr still holds the COM result, so it is replaced by the load error for the message below.
    hr = last_error_result();
  } else {
    auto with_version = reinterpret_cast<XaCreateWithVersion>(
        reinterpret_cast<void*>(GetProcAddress(dll, "XAudio2CreateWithVersionInfo")));
    auto plain = reinterpret_cast<XaCreate>(reinterpret_cast<void*>(GetProcAddress(dll, "XAudio2Create")));
    if (with_version != nullptr) hr = with_version(&g_xa.engine, 0, kXaDefaultProcessor, 0x0A000010);
    else if (plain != nullptr) hr = plain(&g_xa.engine, 0, kXaDefaultProcessor);
    else hr = last_error_result();
  }
  if (FAILED(hr) || g_xa.engine == nullptr) {
    std::fprintf(stderr, "[XA2] XAudio2Create failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    return fail();
  }
  hr = g_xa.engine->vtbl->CreateMasteringVoice(g_xa.engine, &g_xa.master, 2, 48000, 0, nullptr, nullptr,
                                               kGameEffects);
  if (FAILED(hr)) {
    std::fprintf(stderr, "[XA2] CreateMasteringVoice failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    // Cleared so that fail() does not call DestroyVoice on a voice that was never made.
    g_xa.master = nullptr;
    return fail();
  }
  const WAVEFORMATEX format = pcm_format();
  // No callback is registered, so the state of the queue is learned by polling GetState.
  hr = g_xa.engine->vtbl->CreateSourceVoice(g_xa.engine, &g_xa.source, &format, 0, 2.0f, nullptr, nullptr,
                                            nullptr);
  if (FAILED(hr)) {
    std::fprintf(stderr, "[XA2] CreateSourceVoice failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    g_xa.source = nullptr;
    return fail();
  }
  hr = g_xa.source->vtbl->Start(g_xa.source, 0, 0);
  if (FAILED(hr)) {
    std::fprintf(stderr, "[XA2] Start failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    return fail();
  }
  g_xa.index = g_xa.fill = g_xa.submitted = 0;
  g_xa.underruns = 0;
  g_xa.underrun_flag = false;
  g_xa.active = true;
  // With 4 buffers of 512 samples the last figure is 4 * 1000 * 512 / 48000, or 42.7 ms.
  std::fprintf(stderr, "[XA2] XAudio2 initialized (%d Hz stereo 16-bit, %d x %d-sample buffers, %.1f ms queued max)\n",
               48000, g_xa.n, g_xa.b, g_xa.n * 1000.0 * g_xa.b / 48000.0);
  return true;
}

// Needs a live source voice; callers check g_xa.active first.
XaVoiceState xaudio2_voice_state() {
  XaVoiceState st = {};
  g_xa.source->vtbl->GetState(g_xa.source, &st, 0);
  return st;
}

int xaudio2_buffers_queued() { return static_cast<int>(xaudio2_voice_state().BuffersQueued); }

// The samples the source voice has played since it started.
uint64_t xaudio2_samples_played() { return g_xa.active ? xaudio2_voice_state().SamplesPlayed : 0; }

// The samples queued now, without the underrun bookkeeping of xaudio2_queued_samples.
int xaudio2_queue_depth() { return g_xa.active ? g_xa.b * xaudio2_buffers_queued() + g_xa.fill : 0; }

bool xa_active() { return g_xa.active; }

// Gathers samples into whole buffers: with 512-sample buffers, a first call of 256 only fills half
// a row and returns true, and the second completes and submits it. False means at least one full
// buffer was dropped, though the remaining samples are still taken in.
bool xaudio2_submit(const int16_t* samples, int count) {
  if (!g_xa.active) return false;
  bool ok = true;
  while (count > 0) {
    int take = g_xa.b - g_xa.fill;
    if (take > count) take = count;
    std::memcpy(g_xa.ring[g_xa.index] + g_xa.fill * 2, samples, static_cast<size_t>(take) * 4);
    g_xa.fill += take;
    samples += take * 2;
    count -= take;
    if (g_xa.fill == g_xa.b) {
      g_xa.fill = 0;
      bool sent = false;
      // With at most n buffers queued out of n + 1 rows, the row filled next is never one the
      // voice is still reading.
      if (xaudio2_buffers_queued() < g_xa.n) {
        XaBuffer buf = {};
        buf.AudioBytes = static_cast<UINT32>(g_xa.b * 4);
        buf.pAudioData = reinterpret_cast<const BYTE*>(g_xa.ring[g_xa.index]);
        sent = SUCCEEDED(g_xa.source->vtbl->SubmitSourceBuffer(g_xa.source, &buf, nullptr));
      }
      if (sent) {
        // Moves on only after a successful submit. A dropped row is not held by the voice, so it
        // is simply filled again.
        g_xa.index = (g_xa.index + 1) % (g_xa.n + 1);
        ++g_xa.submitted;
      } else {
        ok = false;  // the buffer's contents are dropped
      }
    }
  }
  return ok;
}

// Also keeps the underrun count: an empty queue after the first submit counts once, and the next
// poll that finds a buffer queued arms it again.
int xaudio2_queued_samples() {
  if (!g_xa.active) return 0;
  const int queued = xaudio2_buffers_queued();
  if (queued == 0 && g_xa.submitted > 0) {
    if (!g_xa.underrun_flag) {
      g_xa.underrun_flag = true;
      ++g_xa.underruns;
      apu_counters().underruns.store(g_xa.underruns);
      const DWORD now = GetTickCount();
      // Limits the message to one a second. The unsigned difference stays right when the tick
      // count wraps.
      if (now - g_xa.last_underrun_message >= 1000) {
        g_xa.last_underrun_message = now;
        std::fprintf(stderr, "[XA2] underrun x%u\n", g_xa.underruns);
      }
    }
  } else if (queued > 0) {
    g_xa.underrun_flag = false;
  }
  // A buffer counts in full until it has finished playing: 3 queued buffers of 512 and a fill of
  // 100 give 1636.
  return g_xa.b * queued + g_xa.fill;
}

// Marks the coming empty spell as already counted, so a queue that runs dry while the APU is
// parked is no underrun.
void xa_parked() {
  if (g_xa.active) g_xa.underrun_flag = true;
}

// --- waveOut -------------------------------------------------------------------------------------

using WaveOutOpenFn = MMRESULT(WINAPI*)(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD);
using WaveOutHeaderFn = MMRESULT(WINAPI*)(HWAVEOUT, LPWAVEHDR, UINT);

struct WaveState {
  HWAVEOUT device = nullptr;
  // Each header points into the ring's data below, so this object must stay at one address while
  // the device is open.
  WAVEHDR headers[kWaveBuffers] = {};
  WaveOutHeaderFn prepare = nullptr;
  WaveOutHeaderFn write = nullptr;
  ApuWaveRing ring;
};
WaveState g_wave;

bool wave_done(int i) { return (g_wave.headers[i].dwFlags & WHDR_DONE) != 0; }
bool wave_submit(int i) {
  // The driver sets the done flag when it has finished with the buffer. Clearing it first makes
  // wave_done report the buffer as held from here on.
  g_wave.headers[i].dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
  return g_wave.write(g_wave.device, &g_wave.headers[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

bool waveout_open() {
  HMODULE winmm = LoadLibraryW(L"winmm.dll");
  auto open = winmm ? reinterpret_cast<WaveOutOpenFn>(reinterpret_cast<void*>(GetProcAddress(winmm, "waveOutOpen"))) : nullptr;
  g_wave.prepare = winmm ? reinterpret_cast<WaveOutHeaderFn>(reinterpret_cast<void*>(GetProcAddress(winmm, "waveOutPrepareHeader"))) : nullptr;
  g_wave.write = winmm ? reinterpret_cast<WaveOutHeaderFn>(reinterpret_cast<void*>(GetProcAddress(winmm, "waveOutWrite"))) : nullptr;
  // Stands as the error when winmm or one of its three functions is not found, so that case takes
  // the same path as a failed open.
  MMRESULT r = MMSYSERR_NODRIVER;
  const WAVEFORMATEX format = pcm_format();
  if (open != nullptr && g_wave.prepare != nullptr && g_wave.write != nullptr)
    r = open(&g_wave.device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  if (r != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "[APU] waveOutOpen failed (error %u)\n", static_cast<unsigned>(r));
    g_wave.device = nullptr;
    return false;
  }
  for (int i = 0; i < kWaveBuffers; ++i) {
    WAVEHDR& h = g_wave.headers[i];
    h = WAVEHDR{};
    h.lpData = reinterpret_cast<LPSTR>(g_wave.ring.data[i]);
    h.dwBufferLength = kWaveBufferSamples * 4;
    // waveOut accepts only prepared headers, and the data pointer and length must be set before
    // preparing.
    g_wave.prepare(g_wave.device, &h, sizeof h);
    h.dwFlags |= WHDR_DONE;  // free until first written
  }
  g_wave.ring.index = g_wave.ring.fill = 0;
  g_wave.ring.written = 0;
  g_wave.ring.done = wave_done;
  g_wave.ring.submit = wave_submit;
  std::fprintf(stderr, "[APU] waveOut audio output initialized (48kHz stereo 16-bit, %d buffers)\n", kWaveBuffers);
  return true;
}

void waveout_write(MCPXAPUState* s, const int16_t* samples) {
  if (g_wave.device == nullptr) return;
  apu_wave_ring_write(g_wave.ring, s, samples);
}

}  // namespace

void apu_backend_init(MCPXAPUState* s) {
  s->low_threshold = 1024;
  s->high_threshold = 3072;
  // Starts with no output hooks. If neither backend opens they stay empty and there is no sound
  // output.
  s->out = ApuOutputOps{};
  if (env_flag(EnvSwitch::kAudioWav))
    wav_capture_open(env_text(EnvSwitch::kAudioWav), env_real(EnvSwitch::kAudioWavSecs));
  if (xaudio2_init()) {
    // For 4 buffers of 512 the span is 2048 samples, printed as 1024..2048. The thresholds
    // themselves are in bytes, 4 for each sample.
    const int span = apu_queue_thresholds(g_xa.b, g_xa.n, &s->low_threshold, &s->high_threshold);
    std::fprintf(stderr, "[APU] Using %s audio backend (pacing: %d..%d samples queued)\n", "XAudio2",
                 span / 2, span);
    if (span < 512) std::fprintf(stderr, "[APU] device buffers hold under two EP periods; expect underruns\n");
    // These hooks let the APU thread pace itself by the queue. The waveOut path sets only
    // stream_write, which leaves the pacing to the host clock.
    s->out.queue_active = xa_active;
    s->out.queued_samples = xaudio2_queued_samples;
    s->out.submit = xaudio2_submit;
    s->out.parked = xa_parked;
    s->out.samples_played = xaudio2_samples_played;
    s->out.queue_depth = xaudio2_queue_depth;
    s->out.buffer_samples = g_xa.b;
    return;
  }
  std::fprintf(stderr, "[APU] %s unavailable, falling back to waveOut\n", "XAudio2");
  // The clock-paced output wants millisecond sleeps.
  timers_os_time_begin_period(1);
  if (waveout_open()) s->out.stream_write = waveout_write;
}
