// Stand-alone timer for the host movie player's decoding, run by hand under Wine:
//
//   taskset -c 0 xvfb-run -a build/windows/wine-run.sh build/windows/bench/video_timer.exe [frames]
//
// It writes an uncompressed 640 x 480 movie at 30 frames per second of `frames` frames (default
// 300) into the temporary folder; Media Foundation reads it without any codec, where this Wine
// decodes no WMV. Then:
//  (1) decodes it as fast as it can, three times, through the same source-reader calls and the same
//      output format as the player (RGB32 asked for first, then NV12, then YUY2; each sample made
//      contiguous, locked and converted to the player's 32-bit frame), and prints frames decoded
//      per second, that rate as a multiple of the movie's, and the process's processor time per
//      frame (the reader may decode on threads of its own);
//  (2) plays it through the player itself, at the movie's own pace in its window (a display is
//      needed: without one the player stops at once and this says so), and prints its start-up
//      time, the time it then plays against the movie's length, the frames it presented, the
//      process's processor time per movie frame while playing and the time its release takes
//      (the timing is read off its log lines, polled every 5 ms), then the player's log.
#include <windows.h>

#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/video/com_release_win32.h"
#include "runtime/video/fmv_player.h"
#include "runtime/video/fmv_player_win32.h"
#include "runtime/video/uncompressed_avi.h"
#include "runtime/video/video_output.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kWidth = 640, kHeight = 480, kFps = 30;
constexpr DWORD kStream = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);

// The process's user and kernel processor time in seconds, every thread counted.
double process_cpu_seconds() {
  FILETIME c, e, k, u;
  GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
  const uint64_t t = ((uint64_t{k.dwHighDateTime} << 32) | k.dwLowDateTime) +
                     ((uint64_t{u.dwHighDateTime} << 32) | u.dwLowDateTime);
  return static_cast<double>(t) * 1e-7;
}

HRESULT set_output(IMFSourceReader* reader, const GUID& subtype) {
  IMFMediaType* type = nullptr;
  HRESULT hr = MFCreateMediaType(&type);
  if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_SUBTYPE, subtype);
  if (SUCCEEDED(hr)) hr = reader->SetCurrentMediaType(kStream, nullptr, type);
  com_release(type);
  return hr;
}

struct DecodeRun {
  uint32_t frames = 0;
  double wall = 0, cpu = 0;  // seconds
  double rate = 0;           // the movie's frames per second
  const char* format = "?";
  bool ok = false;
};

// One pass over the whole movie as the player reads it, as fast as samples come.
DecodeRun decode_all(const std::wstring& path) {
  DecodeRun run;
  IMFSourceReader* reader = nullptr;
  IMFAttributes* attributes = nullptr;
  HRESULT hr = MFCreateAttributes(&attributes, 1);
  if (SUCCEEDED(hr)) hr = MFCreateSourceReaderFromURL(path.c_str(), attributes, &reader);
  com_release(attributes);
  if (FAILED(hr)) {
    std::printf("cannot open the movie (hr=0x%08lX)\n", static_cast<unsigned long>(hr));
    return run;
  }
  IMFMediaType* native = nullptr;
  UINT32 width = 0, height = 0, numerator = 0, denominator = 0;
  bool has_rate = false;
  if (SUCCEEDED(reader->GetNativeMediaType(kStream, 0, &native))) {
    MFGetAttributeSize(native, MF_MT_FRAME_SIZE, &width, &height);
    has_rate = SUCCEEDED(MFGetAttributeRatio(native, MF_MT_FRAME_RATE, &numerator, &denominator));
    com_release(native);
  }
  run.rate = 1.0 / fmv_frame_duration(has_rate, numerator, denominator);
  if (FAILED(set_output(reader, MFVideoFormat_RGB32)) &&
      FAILED(set_output(reader, MFVideoFormat_NV12))) {
    set_output(reader, MFVideoFormat_YUY2);
  }
  IMFMediaType* current = nullptr;
  GUID subtype = GUID_NULL;
  UINT32 stride_word = 0;
  bool has_stride = false;
  if (SUCCEEDED(reader->GetCurrentMediaType(kStream, &current))) {
    current->GetGUID(MF_MT_SUBTYPE, &subtype);
    has_stride = SUCCEEDED(current->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride_word));
    com_release(current);
  }
  int format = kFmvNv12;
  run.format = "NV12";
  if (subtype == MFVideoFormat_RGB32) {
    format = kFmvRgb32;
    run.format = "RGB32";
  } else if (subtype == MFVideoFormat_YUY2) {
    format = kFmvYuy2;
    run.format = "YUY2";
  }
  const int32_t signed_stride = static_cast<int32_t>(stride_word);
  const bool bottom_up = !has_stride || signed_stride < 0;
  const uint32_t type_stride =
      has_stride ? static_cast<uint32_t>(signed_stride < 0 ? -int64_t{signed_stride} : signed_stride)
                 : 0;
  std::unique_ptr<uint32_t[]> frame(new uint32_t[size_t{width} * height]());

  const double cpu0 = process_cpu_seconds();
  const auto t0 = Clock::now();
  for (;;) {
    DWORD flags = 0;
    LONGLONG time = 0;
    IMFSample* sample = nullptr;
    hr = reader->ReadSample(kStream, 0, nullptr, &flags, &time, &sample);
    if (FAILED(hr) || (flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
      com_release(sample);
      break;
    }
    if (sample == nullptr) continue;
    IMFMediaBuffer* buffer = nullptr;
    if (SUCCEEDED(sample->ConvertToContiguousBuffer(&buffer))) {
      // The row stride as the player finds it: the output type's, else the buffer's own.
      uint32_t stride = type_stride;
      if (stride == 0) {
        IMF2DBuffer* two_d = nullptr;
        if (SUCCEEDED(buffer->QueryInterface(IID_PPV_ARGS(&two_d)))) {
          BYTE* scan0 = nullptr;
          LONG pitch = 0;
          if (SUCCEEDED(two_d->Lock2D(&scan0, &pitch))) {
            two_d->Unlock2D();
            stride = static_cast<uint32_t>(pitch < 0 ? -pitch : pitch);
          }
          two_d->Release();
        }
        if (stride == 0) stride = width * (format == kFmvRgb32 ? 4 : format == kFmvYuy2 ? 2 : 1);
      }
      BYTE* bytes = nullptr;
      DWORD length = 0;
      if (SUCCEEDED(buffer->Lock(&bytes, nullptr, &length))) {
        const FmvSample s{bytes, length, stride};
        bool converted = false;
        if (format == kFmvNv12) {
          converted = fmv_convert_nv12(s, width, height, frame.get());
        } else if (format == kFmvYuy2) {
          converted = fmv_convert_yuy2(s, width, height, frame.get());
        } else {
          converted = fmv_copy_rgb32(s, width, height, bottom_up, frame.get());
        }
        if (converted) ++run.frames;
        buffer->Unlock();
      }
      com_release(buffer);
    }
    com_release(sample);
  }
  run.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  run.cpu = process_cpu_seconds() - cpu0;
  com_release(reader);
  // A frame converted to the player's layout: the left half red, the right half blue.
  const uint32_t* middle = frame.get() + size_t{height / 2} * width;
  run.ok = run.frames > 0 && width == kWidth && height == kHeight &&
           (middle[10] & 0xFF0000u) > 0xC80000u && (middle[width - 10] & 0xFFu) > 0xC8u;
  return run;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  const uint32_t frames = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 300;
  if (frames == 0) {
    std::printf("usage: video_timer [frames]\n");
    return 2;
  }
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(sizeof temp, temp);
  const std::string path =
      std::string(temp) + "video_timer_" + std::to_string(GetCurrentProcessId()) + ".avi";
  {
    std::ofstream out(path, std::ios::binary);
    if (!write_uncompressed_avi(out, kWidth, kHeight, frames, kFps)) {
      std::printf("cannot write %s\n", path.c_str());
      return 1;
    }
  }
  const double movie_seconds = static_cast<double>(frames) / kFps;
  std::printf("movie: uncompressed %ux%u AVI, %u frames at %u fps (%.1f s), %s\n", kWidth, kHeight,
              frames, kFps, movie_seconds, path.c_str());

  int status = 0;
  // (1) Decoding as fast as it goes, on Media Foundation started as the player starts it.
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) ||
      FAILED(MFStartup(0x20070, MFSTARTUP_LITE))) {
    std::printf("Media Foundation did not start\n");
    DeleteFileA(path.c_str());
    return 1;
  }
  wchar_t wide[MAX_PATH + 1];
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide, MAX_PATH + 1);
  double best = 0;
  for (int round = 1; round <= 3; ++round) {
    const DecodeRun r = decode_all(wide);
    if (!r.ok || r.frames != frames) {
      std::printf("decode %d: %u of %u frames, picture %s\n", round, r.frames, frames,
                  r.ok ? "right" : "WRONG");
      status = 1;
      continue;
    }
    const double fps = r.frames / r.wall;
    best = std::max(best, fps);
    std::printf("decode %d (%s output): %u frames in %.3f s = %.0f frames/s = %.1f x the movie's "
                "%.0f fps; processor %.2f ms a frame (%.1f%% of a %.1f ms frame time)\n",
                round, r.format, r.frames, r.wall, fps, fps / r.rate, r.rate,
                1e3 * r.cpu / r.frames, 100.0 * r.cpu / r.frames * r.rate, 1e3 / r.rate);
  }
  if (best > 0) std::printf("decode best: %.0f frames/s = %.1f x real time\n", best, best / kFps);
  MFShutdown();
  CoUninitialize();

  // (2) The player itself, at the movie's pace in its own window. Its log goes to a file, read
  // while it plays: its "playing" line ends the start-up (window, device, Media Foundation), its
  // "finished" line gives the frames it presented.
  const std::string log_path = path + ".log";
  std::fflush(stderr);
  if (std::freopen(log_path.c_str(), "w", stderr) == nullptr) return 1;
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  VideoHostOps ops;
  ops.fmv = fmv_player_host_ops();
  video_output_set_current(video_output_create(VideoConfig{}, ops));
  const double cpu0 = process_cpu_seconds();
  const auto t0 = Clock::now();
  double started = -1, cpu_started = 0, finished = -1, cpu_finished = 0;
  std::string log;
  if (fmv_host_start(path.c_str()) != 0) {
    std::printf("play: the player did not start\n");
    status = 1;
  } else {
    const double limit = movie_seconds * 4 + 30;
    double wall = 0;
    while (fmv_host_playing() != 0 && wall < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      wall = std::chrono::duration<double>(Clock::now() - t0).count();
      if (started < 0 || finished < 0) {
        const std::string now = read_file(log_path);
        if (started < 0 && now.find("  [VIDEO] playing ") != std::string::npos) {
          started = wall;
          cpu_started = process_cpu_seconds();
        }
        if (finished < 0 && now.find("  [VIDEO] finished ") != std::string::npos) {
          finished = wall;
          cpu_finished = process_cpu_seconds();
        }
      }
    }
    wall = std::chrono::duration<double>(Clock::now() - t0).count();
    log = read_file(log_path);
    unsigned presented = 0;
    const size_t after = log.find(" after ");
    if (after != std::string::npos) std::sscanf(log.c_str() + after, " after %u presented", &presented);
    if (fmv_host_playing() != 0) {
      std::printf("play: still playing after %.1f s\n", wall);
      status = 1;
    } else if (started < 0 || finished < 0 || presented == 0) {
      std::printf("play: the player stopped after %.2f s without playing (no display? run it "
                  "under xvfb-run)\n", wall);
      status = 1;
    } else {
      const double playing = finished - started, cpu = cpu_finished - cpu_started;
      std::printf("play: start-up %.2f s (processor %.2f s), then %.2f s playing the %.1f s movie "
                  "(%+.1f%%), %u frames presented (%.1f a second); processor %.2f ms a movie "
                  "frame (%.1f%% of one core); release %.2f s\n",
                  started, cpu_started - cpu0, playing, movie_seconds,
                  100.0 * (playing - movie_seconds) / movie_seconds, presented,
                  presented / playing, 1e3 * cpu / frames, 100.0 * cpu / playing, wall - finished);
    }
  }
  std::printf("player's log:\n%s", log.c_str());
  std::fclose(stderr);
  DeleteFileA(log_path.c_str());
  DeleteFileA(path.c_str());
  return status;
}
