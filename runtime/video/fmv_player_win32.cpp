// The host movie player's thread: its window, Media Foundation's source reader, and the frame
// drawn as one textured quad through the Direct3D-8-style device layer.
#include <windows.h>

#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <propvarutil.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "runtime/video/com_release_win32.h"
#include "runtime/video/device/d3d8_device.h"
#include "runtime/video/device/d3d8_formats.h"
#include "runtime/video/fmv_player.h"
#include "runtime/video/fmv_player_win32.h"
#include "runtime/video/video_output.h"

namespace {

// Registration and CreateWindowExW both take this constant, because Windows finds the window
// procedure by matching the class name.
constexpr wchar_t kClassName[] = L"MarrowkeepVideo";
constexpr uint32_t kStream = static_cast<uint32_t>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);

// The open movie and the player's objects; only the player thread touches them.
struct Movie {
  bool mf_started = false;
  bool com_started = false;  // this thread's COM initialisation is ours to undo
  IMFSourceReader* reader = nullptr;
  uint32_t width = 0, height = 0;
  // Seconds; used only in the line that reports the opened movie.
  double duration = 60;
  int format = kFmvNv12;
  bool bottom_up = false;
  uint32_t stride = 0;  // the output type's stride in bytes, 0 when it gives none
  // The converted picture, width * height pixels of 32 bits with no padding between rows.
  // fmv_upload and write_bmp both read it.
  std::unique_ptr<uint32_t[]> frame;
  D3D8Texture* texture = nullptr;
  // Texture size, each side rounded up to a power of two, so the picture fills only the top left
  // part. fmv_draw_quad divides by these to find where the picture ends.
  uint32_t texture_w = 0, texture_h = 0;
  FmvClock clock;
};

// Closing is only a request: WM_CLOSE is swallowed here, so DefWindowProcW never destroys the
// window while the loop may still draw to it. fmv_thread destroys it after the device has been
// released.
LRESULT CALLBACK fmv_wndproc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_CLOSE || msg == WM_DESTROY) {
    fmv_request_stop();  // the movie stops at the next pass
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Must run on the player thread, since a window's messages go to the thread that created it and
// pump_messages reads only its own thread's queue. Returns null on failure.
HWND fmv_create_window() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = fmv_wndproc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  wc.lpszClassName = kClassName;
  RegisterClassW(&wc);  // a later movie finds the class registered
  RECT r = {0, 0, 640, 480};
  // Grows the rectangle so that the client area, not the whole window, is 640x480 and matches the
  // back buffer. The left and top edges become negative, hence the subtractions below: with
  // 8-pixel borders, 648 - (-8) gives a width of 656.
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  return CreateWindowExW(0, kClassName, L"Marrowkeep - Video", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                         CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr,
                         nullptr, instance, nullptr);
}

// Drops what belongs to one movie but leaves Media Foundation running, so fmv_open can call it
// before opening and again on failure. Format, stride, row order and duration keep their old
// values; a successful open sets all of them again.
void fmv_close(Movie& m) {
  com_release(m.reader);
  if (m.texture != nullptr) m.texture->ops->Release(m.texture);
  m.texture = nullptr;
  m.frame.reset();
  m.clock = FmvClock{};
  m.width = m.height = 0;
}

// Starts COM and then Media Foundation on this thread, once per Movie: play calls it first, and
// the call in fmv_open then returns at once. Returns 0 when ready, or -1 with COM already undone
// if this call had initialised it.
int fmv_mf_startup(Movie& m) {
  if (m.mf_started) return 0;
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // S_FALSE, meaning COM was already initialised in the same mode, also counts as success and must
  // be balanced by CoUninitialize. RPC_E_CHANGED_MODE means the thread already has another
  // apartment: COM is usable, but there is nothing of ours to undo.
  m.com_started = SUCCEEDED(hr);
  if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) {
    std::fprintf(stderr, "  [VIDEO] CoInitializeEx failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) {
      std::fprintf(stderr, "  [VIDEO] CoInitializeEx (STA) also failed: 0x%08lX\n",
                   static_cast<unsigned long>(hr));
      return -1;
    }
    m.com_started = true;
  }
  hr = MFStartup(0x20070, MFSTARTUP_LITE);
  if (FAILED(hr)) {
    std::fprintf(stderr, "  [VIDEO] MFStartup failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    if (m.com_started) CoUninitialize();
    m.com_started = false;
    return -1;
  }
  std::fprintf(stderr, "  [VIDEO] Media Foundation initialized\n");
  m.mf_started = true;
  return 0;
}

// Runs in the reverse order of startup: the reader is released while Media Foundation still runs,
// then Media Foundation stops, then COM.
void fmv_mf_shutdown(Movie& m) {
  fmv_close(m);
  if (!m.mf_started) return;
  MFShutdown();
  if (m.com_started) CoUninitialize();
  m.com_started = false;
  m.mf_started = false;
}

// Asks the reader to deliver video in this subtype. Only the major type and subtype are given,
// leaving size and stride to the reader. The first failing step skips the rest and its code is
// returned, which fmv_open uses to try the next format.
HRESULT set_output(Movie& m, const GUID& subtype) {
  IMFMediaType* type = nullptr;
  HRESULT hr = MFCreateMediaType(&type);
  if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_SUBTYPE, subtype);
  if (SUCCEEDED(hr)) hr = m.reader->SetCurrentMediaType(kStream, nullptr, type);
  com_release(type);
  return hr;
}

int fmv_open_fail(Movie& m) {
  fmv_close(m);
  return -1;
}

// Opens the movie in steps: check the file, create the reader, read size and rate from the native
// type, agree on an output format, then allocate the frame and texture. Returns 0 on success and
// -1 otherwise. Failures once the reader call has been made go through fmv_open_fail, so no
// half-open movie remains.
int fmv_open(Movie& m, const char* path) {
  if (fmv_mf_startup(m) != 0) return -1;
  fmv_close(m);
  if (std::FILE* f = std::fopen(path, "rb")) {
    std::fclose(f);
  } else {
    std::fprintf(stderr, "  [VIDEO] File not found: %s\n", path);
    return -1;
  }
  // The length of -1 below converts the terminator too, so the result is a complete string. A path
  // that does not fit makes the conversion return 0, and the open fails.
  wchar_t wide[kFmvPathChars + 1];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, kFmvPathChars + 1) == 0) return -1;
  IMFAttributes* attributes = nullptr;
  HRESULT hr = MFCreateAttributes(&attributes, 1);
  if (SUCCEEDED(hr)) hr = MFCreateSourceReaderFromURL(wide, attributes, &m.reader);
  com_release(attributes);
  if (FAILED(hr)) {
    std::fprintf(stderr, "  [VIDEO] Failed to open: %s (hr=0x%08lX)\n", path,
                 static_cast<unsigned long>(hr));
    return fmv_open_fail(m);
  }

  IMFMediaType* native = nullptr;
  hr = m.reader->GetNativeMediaType(kStream, 0, &native);
  if (FAILED(hr)) {
    std::fprintf(stderr, "  [VIDEO] No video stream found (hr=0x%08lX)\n",
                 static_cast<unsigned long>(hr));
    return fmv_open_fail(m);
  }
  // Zeros stand in for attributes the stream does not give. A missing size is caught by the zero
  // check after the frame allocation, and a missing rate is passed on through has_rate.
  UINT32 width = 0, height = 0, numerator = 0, denominator = 0;
  MFGetAttributeSize(native, MF_MT_FRAME_SIZE, &width, &height);
  const bool has_rate =
      SUCCEEDED(MFGetAttributeRatio(native, MF_MT_FRAME_RATE, &numerator, &denominator));
  com_release(native);
  m.width = width;
  m.height = height;
  m.clock.frame_duration = fmv_frame_duration(has_rate, numerator, denominator);
  PROPVARIANT var;
  PropVariantInit(&var);
  const bool has_duration =
      SUCCEEDED(m.reader->GetPresentationAttribute(
          static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE), MF_PD_DURATION, &var)) &&
      var.vt == VT_UI8;
  m.duration = fmv_duration_seconds(has_duration, has_duration ? var.uhVal.QuadPart : 0);
  PropVariantClear(&var);

  // RGB32 comes first because its pixels are copied rather than converted from YUV. Each refusal
  // moves on to the next format, and if all three are refused the reader's own choice stands.
  hr = set_output(m, MFVideoFormat_RGB32);
  if (FAILED(hr)) {
    std::fprintf(stderr, "  [VIDEO] RGB32 failed (0x%08lX), trying NV12...\n",
                 static_cast<unsigned long>(hr));
    hr = set_output(m, MFVideoFormat_NV12);
    if (FAILED(hr)) {
      std::fprintf(stderr, "  [VIDEO] NV12 failed (0x%08lX), trying YUY2...\n",
                   static_cast<unsigned long>(hr));
      hr = set_output(m, MFVideoFormat_YUY2);
      if (FAILED(hr)) {
        std::fprintf(stderr, "  [VIDEO] All formats failed, using decoder default (hr=0x%08lX)\n",
                     static_cast<unsigned long>(hr));
      }
    }
  }
  // Reads back the type the reader settled on, as the requests above may all have failed. If this
  // fails too, the subtype stays GUID_NULL, which takes the NV12 branch, and no stride is
  // recorded.
  IMFMediaType* current = nullptr;
  GUID subtype = GUID_NULL;
  UINT32 stride_word = 0;
  bool has_stride = false;
  if (SUCCEEDED(m.reader->GetCurrentMediaType(kStream, &current))) {
    current->GetGUID(MF_MT_SUBTYPE, &subtype);
    has_stride = SUCCEEDED(current->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride_word));
    com_release(current);
  }
  if (subtype == MFVideoFormat_RGB32) {
    m.format = kFmvRgb32;
    std::fprintf(stderr, "  [VIDEO] Output format: RGB32\n");
  } else if (subtype == MFVideoFormat_NV12) {
    m.format = kFmvNv12;
    std::fprintf(stderr, "  [VIDEO] Output format: NV12\n");
  } else if (subtype == MFVideoFormat_YUY2) {
    m.format = kFmvYuy2;
    std::fprintf(stderr, "  [VIDEO] Output format: YUY2\n");
  } else {
    m.format = kFmvNv12;
    std::fprintf(stderr, "  [VIDEO] Output format: unknown GUID, assuming NV12\n");
  }
  // The attribute is stored unsigned but holds a signed stride, negative for bottom-up rows. For
  // example 0xFFFFF600 is -2560: bottom_up becomes true and the stride 2560. Without the
  // attribute, rows count as bottom-up until the first sample is probed, and a stride of 0 leaves
  // the choice to sample_stride.
  const int32_t stride = static_cast<int32_t>(stride_word);
  m.bottom_up = !has_stride || stride < 0;
  // Negated in 64 bits because the lowest 32-bit value has no positive 32-bit counterpart.
  m.stride = has_stride ? static_cast<uint32_t>(stride < 0 ? -int64_t{stride} : stride) : 0;

  m.frame.reset(new (std::nothrow) uint32_t[size_t{width} * height]());
  if (!m.frame || width == 0 || height == 0) return fmv_open_fail(m);
  // A 640x480 movie gets a 1024x512 texture.
  m.texture_w = next_power_of_two(width);
  m.texture_h = next_power_of_two(height);
  const D3D8Result created = d3d8_create_texture(m.texture_w, m.texture_h, 1, 0,
                                                 kD3D8FmtA8R8G8B8Linear, &m.texture);
  if (created < 0 || m.texture == nullptr) {
    std::fprintf(stderr, "  [VIDEO] Failed to create texture %ux%u (hr=0x%08lX)\n",
                 m.texture_w, m.texture_h, static_cast<unsigned long>(created));
    return fmv_open_fail(m);
  }
  // Clears the clock for the new movie but keeps the frame duration worked out above.
  const double frame_duration = m.clock.frame_duration;
  m.clock = FmvClock{};
  m.clock.frame_duration = frame_duration;
  std::fprintf(stderr, "  [VIDEO] Opened: %s (%dx%d, %.1fs, %.1f fps)\n", path,
               static_cast<int>(width), static_cast<int>(height), m.duration,
               1.0 / frame_duration);
  return 0;
}

// The row stride of a decoded sample: the output type's, else the buffer's own, else packed rows.
uint32_t sample_stride(const Movie& m, IMFMediaBuffer* buffer) {
  if (m.stride != 0) return m.stride;
  IMF2DBuffer* two_d = nullptr;
  if (SUCCEEDED(buffer->QueryInterface(IID_PPV_ARGS(&two_d)))) {
    BYTE* scan0 = nullptr;
    LONG pitch = 0;
    const bool ok = SUCCEEDED(two_d->Lock2D(&scan0, &pitch));
    if (ok) two_d->Unlock2D();
    two_d->Release();
    if (ok && pitch != 0) return static_cast<uint32_t>(pitch < 0 ? -pitch : pitch);
  }
  const uint32_t bytes = m.format == kFmvRgb32 ? 4 : m.format == kFmvYuy2 ? 2 : 1;
  return m.width * bytes;
}

// Reads one sample and converts it into m.frame. Returns -1 at the end of the stream or on a read
// error, both of which set end_of_stream; 0 when the reader had no sample to give; and 1 when a
// sample was consumed, even if it could not be converted.
int fmv_read_frame(Movie& m, bool* rows_probed) {
  DWORD flags = 0;
  LONGLONG time = 0;
  IMFSample* sample = nullptr;
  const HRESULT hr = m.reader->ReadSample(kStream, 0, nullptr, &flags, &time, &sample);
  if (FAILED(hr) || (flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) {
    com_release(sample);
    m.clock.end_of_stream = true;
    return -1;
  }
  if (sample == nullptr) return 0;
  IMFMediaBuffer* buffer = nullptr;
  // The first sample's pitch sign replaces the row order fmv_open took from the stride. The flag
  // is set before the attempt, so a failed probe is not repeated and the earlier answer stays.
  if (!*rows_probed) {
    *rows_probed = true;
    if (SUCCEEDED(sample->ConvertToContiguousBuffer(&buffer))) {
      IMF2DBuffer* two_d = nullptr;
      if (SUCCEEDED(buffer->QueryInterface(IID_PPV_ARGS(&two_d)))) {
        BYTE* scan0 = nullptr;
        LONG pitch = 0;
        if (SUCCEEDED(two_d->Lock2D(&scan0, &pitch))) {
          m.bottom_up = pitch < 0;
          std::fprintf(stderr, "  [VIDEO] source rows are %s\n",
                       m.bottom_up ? "bottom-up" : "top-down");
          two_d->Unlock2D();
        }
        two_d->Release();
      }
      com_release(buffer);
    }
  }
  if (SUCCEEDED(sample->ConvertToContiguousBuffer(&buffer))) {
    BYTE* bytes = nullptr;
    DWORD length = 0;
    // Taken before Lock, because sample_stride may lock the same buffer through its 2D interface.
    const uint32_t stride = sample_stride(m, buffer);
    if (SUCCEEDED(buffer->Lock(&bytes, nullptr, &length))) {
      if (length > 0) {
        const FmvSample s{bytes, length, stride};
        uint32_t* frame = m.frame.get();
        bool converted = false;
        if (m.format == kFmvNv12) {
          converted = fmv_convert_nv12(s, m.width, m.height, frame);
        } else if (m.format == kFmvYuy2) {
          converted = fmv_convert_yuy2(s, m.width, m.height, frame);
        } else {
          // Only the RGB32 copy is told the row order; the two YUV conversions take none.
          converted = fmv_copy_rgb32(s, m.width, m.height, m.bottom_up, frame);
        }
        if (converted) m.clock.frame_ready = true;
      }
      buffer->Unlock();
    }
    com_release(buffer);
  }
  com_release(sample);
  return 1;
}

// Copies the frame into the top left of the texture. Rows go one at a time because the texture's
// pitch follows its own wider rows: a 640-pixel row is 2560 bytes, while a row of 1024 texels
// takes at least 4096.
void fmv_upload(Movie& m) {
  if (m.texture == nullptr || !m.frame || !m.clock.frame_ready) return;
  D3D8LockedRect locked = {};
  if (m.texture->ops->LockRect(m.texture, 0, &locked, nullptr, 0) < 0) return;
  for (uint32_t y = 0; y < m.height; ++y) {
    std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t{y} * locked.pitch,
                m.frame.get() + size_t{y} * m.width, size_t{m.width} * 4);
  }
  m.texture->ops->UnlockRect(m.texture, 0);
}

struct QuadVertex {
  float x, y, z, rhw, u, v;
};
// The size is passed to DrawPrimitiveUP as the distance between vertices, so padding or an extra
// field would shift every vertex after the first.
static_assert(sizeof(QuadVertex) == 24);

// Stretches the picture over the whole back buffer, whatever its own proportions. Does nothing
// without a texture, a ready frame or a device, which leaves the cleared background showing.
void fmv_draw_quad(const Movie& m) {
  D3D8DeviceObject* dev = d3d8_device_object();
  if (m.texture == nullptr || !m.clock.frame_ready || dev == nullptr) return;
  const float w = static_cast<float>(d3d8_backbuffer_width());
  const float h = static_cast<float>(d3d8_backbuffer_height());
  // Stops the texture coordinates at the picture's edge, so the unused part of the texture is not
  // spread over the screen: 640 of 1024 gives 0.625, and 480 of 512 gives 0.9375.
  const float u = static_cast<float>(m.width) / static_cast<float>(m.texture_w);
  const float v = static_cast<float>(m.height) / static_cast<float>(m.texture_h);
  const D3D8DeviceOps* ops = dev->ops;
  ops->SetTexture(dev, 0, d3d8_base(m.texture));
  ops->SetRenderState(dev, kRsLighting, 0);
  ops->SetRenderState(dev, kRsZEnable, 0);
  // With blending off, the alpha byte of the frame's pixels cannot make the picture translucent.
  ops->SetRenderState(dev, kRsAlphaBlendEnable, 0);
  ops->SetTextureStageState(dev, 0, kTssColorOp, 2);  // select argument 1
  ops->SetTextureStageState(dev, 0, kTssColorArg1, 2);  // the texture
  ops->SetTextureStageState(dev, 0, kTssAlphaOp, 2);
  ops->SetTextureStageState(dev, 0, kTssAlphaArg1, 2);
  ops->SetTextureStageState(dev, 1, kTssColorOp, 1);  // disable
  ops->SetVertexShader(dev, 0x104);                   // pre-transformed, one texture pair
  // Corners run top left, top right, bottom left, bottom right, the order a strip needs to make a
  // rectangle of two triangles. The half-pixel shift lines texels up with pixel centres, which
  // Direct3D 8 places at whole coordinates.
  const QuadVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0},
                              {w - 0.5f, -0.5f, 0, 1, u, 0},
                              {-0.5f, h - 0.5f, 0, 1, 0, v},
                              {w - 0.5f, h - 0.5f, 0, 1, u, v}};
  ops->DrawPrimitiveUP(dev, 5, 2, quad, sizeof(QuadVertex));  // triangle strip
  // Leaves stage 0 empty, so the device is not left bound to a texture that fmv_close will
  // release.
  ops->SetTexture(dev, 0, nullptr);
}

// --- the loop's host services ------------------------------------------------------------------

void pump_messages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// The player thread's movie and what the loop's services need of its output.
struct PlayerRun {
  Movie movie;
  FmvDevice* fmv = nullptr;
  bool dump_failure_told = false;
};

// Supplies fmv_advance with the reading and upload steps and lets it decide, from the clock and
// dt, when to call them. The lambdas capture nothing so that they can serve as plain function
// pointers; the run reaches them through context.
int advance(void* context, double dt) {
  auto* run = static_cast<PlayerRun*>(context);
  if (run->movie.reader == nullptr) return -1;
  FmvSampleSource source;
  source.read_frame = [](void* c) {
    auto* r = static_cast<PlayerRun*>(c);
    return fmv_read_frame(r->movie, &r->fmv->rows_probed);
  };
  source.upload = [](void* c) { fmv_upload(static_cast<PlayerRun*>(c)->movie); };
  source.context = run;
  return fmv_advance(run->movie.clock, dt, source);
}

// Clears to opaque black on each pass, so the window shows black until the first frame is ready.
void draw(void* context) {
  D3D8DeviceObject* dev = d3d8_device_object();
  if (dev == nullptr) return;
  dev->ops->Clear(dev, 0, nullptr, 3, 0xFF000000u, 1.0f, 0);  // target and depth
  dev->ops->BeginScene(dev);
  fmv_draw_quad(static_cast<PlayerRun*>(context)->movie);
  dev->ops->EndScene(dev);
  dev->ops->Present(dev, nullptr, nullptr, nullptr, nullptr);
}

// Dumps the converted frame from memory, not what is on screen. The flag lives in the run so that
// it carries over from one dump to the next.
void write_bmp(void* context, const char* path) {
  auto* run = static_cast<PlayerRun*>(context);
  const Movie& m = run->movie;
  fmv_write_bmp(path, m.frame.get(), m.width, m.height, m.clock.frame_ready,
                &run->dump_failure_told);
}

// Builds everything in order of need and then runs the loop. The window, factory and device go out
// through the pointers as soon as each exists, so an early return here needs no cleanup:
// fmv_thread releases whatever was made.
void play(VideoOutput& output, PlayerRun& run, D3D8Factory** factory, D3D8DeviceObject** device,
          HWND* created) {
  Movie& m = run.movie;
  HWND window = fmv_create_window();
  if (window == nullptr) {
    std::fprintf(stderr, "  [VIDEO] window creation failed\n");
    return;
  }
  *created = window;
  *factory = Direct3DCreate8(0);
  if (*factory == nullptr) {
    std::fprintf(stderr, "  [VIDEO] Direct3DCreate8 failed\n");
    return;
  }
  D3D8PresentParams params = {};
  params.backbuffer_width = 640;
  params.backbuffer_height = 480;
  params.backbuffer_format = kD3D8FmtX8R8G8B8;
  params.backbuffer_count = 1;
  params.swap_effect = 1;
  params.device_window = window;
  params.windowed = 1;
  params.enable_auto_depth_stencil = 1;
  params.auto_depth_stencil_format = kD3D8FmtD24S8;
  const D3D8Result hr = (*factory)->ops->CreateDevice(*factory, 0, 0, window, 0, &params, device);
  if (hr < 0 || *device == nullptr) {
    std::fprintf(stderr, "  [VIDEO] CreateDevice failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    *device = nullptr;
    return;
  }
  if (fmv_mf_startup(m) != 0) return;
  const char* path = output.fmv.path;
  if (fmv_open(m, path) != 0) {
    std::fprintf(stderr, "  [VIDEO] could not open %s\n", path);
    return;
  }
  std::fprintf(stderr, "  [VIDEO] playing %s\n", path);
  FmvLoopOps ops;
  ops.context = &run;
  ops.pump_messages = [](void*) { pump_messages(); };
  // A 64-bit millisecond count, so it does not wrap after about 49.7 days as the 32-bit one does.
  ops.now_ms = [](void*) { return static_cast<uint64_t>(GetTickCount64()); };
  ops.advance = advance;
  ops.draw = draw;
  ops.write_bmp = write_bmp;
  ops.sleep_ms = [](void*, uint32_t ms) { Sleep(ms); };
  const std::string& dump = output.config.movie_dump;
  const uint32_t presented = fmv_play_loop(ops, dump.empty() ? nullptr : dump.c_str());
  std::fprintf(stderr, "  [VIDEO] finished %s after %u presented frames\n", path, presented);
}

// Every movie ends on released objects: the reader, the texture, the device and the factory, the
// device layer, the window and Media Foundation, so the next movie starts as the first did.
DWORD WINAPI fmv_thread(void* parameter) {
  VideoOutput& output = *static_cast<VideoOutput*>(parameter);
  // The movie's device layer, current while this thread plays.
  D3D8Layer* layer = d3d8_layer_create(d3d8_layer_host_ops());
  d3d8_layer_set_current(layer);
  PlayerRun run;
  run.fmv = &output.fmv;
  Movie& m = run.movie;
  D3D8Factory* factory = nullptr;
  D3D8DeviceObject* device = nullptr;
  HWND window = nullptr;
  play(output, run, &factory, &device, &window);
  // The order matters: the texture goes before the device that made it, the device before its
  // factory and window, and the layer after them all. DestroyWindow has to be called on the thread
  // that created the window, which is this one.
  fmv_close(m);
  fmv_mf_shutdown(m);
  if (device != nullptr) device->ops->Release(device);
  if (factory != nullptr) factory->ops->Release(factory);
  if (window != nullptr) DestroyWindow(window);
  pump_messages();
  d3d8_layer_destroy(layer);
  // Comes last because whoever waits for the player may destroy the VideoOutput once this flag
  // clears; nothing after it may touch output.
  fmv_playing_clear();
  return 0;
}

// Closing the handle does not stop the thread, but it leaves nothing to join, so the playing flag
// is how its end is seen. The output must stay alive until then. On false, fmv_thread never runs
// and so does not clear that flag.
bool start_player_thread(VideoOutput* output) {
  HANDLE thread = CreateThread(nullptr, 0, fmv_thread, output, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

}  // namespace

// The way in from outside: start_player_thread is local to this source and is reached only through
// the pointer returned here.
FmvHostOps fmv_player_host_ops() {
  FmvHostOps ops;
  ops.start_thread = start_player_thread;
  return ops;
}
