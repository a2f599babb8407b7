// The Direct3D 11 back end: device and game window, draws with cached state objects and a vertex
// ring, render targets and depth buffers by guest address, combiner pixel shaders compiled at run
// time, clears, present with letterboxing and 59.94 Hz pacing, screenshots and statistics.
// The state lives in one record, GpuD3d11Backend; the operations work on the current one.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <d3d11.h>
#include <d3dcompiler.h>
#include <dxgi1_5.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/desktop.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/frame_presented.h"
#include "runtime/core/gpu_input_hooks.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/process_end.h"
#include "runtime/core/settings.h"
#include "runtime/core/startup_hooks.h"
#include "runtime/gpu/d3d11/combiner_hlsl.h"
#include "runtime/gpu/d3d11/d3d11_backend.h"
#include "runtime/gpu/d3d11/d3d11_diag.h"
#include "runtime/gpu/d3d11/d3d11_logic.h"
#include "runtime/gpu/d3d11/keyed_chains.h"
#include "runtime/gpu/d3d11/state_cache.h"
#include "runtime/gpu/d3d11/texture_cache.h"
#include "runtime/gpu/d3d11/vsh_hlsl.h"
#include "runtime/gpu/d3d11/window_state.h"
#include "runtime/gpu/dump_path.h"
#include "runtime/gpu/software/texture_decode.h"
#include "runtime/kernel/files/io.h"
#include "runtime/video/com_release_win32.h"
#include "runtime/video/device/d3d11_texture_desc_win32.h"

namespace {

// The current back end: set at installation (or by a test), read by the operations.
std::atomic<GpuD3d11Backend*> s_current{nullptr};

// The initialisers are positional, so their order must follow the fields of GpuBackendOps. The
// table holds the free functions, which look up the current back end at each call, so it stays
// valid when another back end is made current.
const GpuBackendOps kOps = {gpu_backend_clear, gpu_backend_draw, gpu_backend_present,
                            gpu_backend_prepare_vertex_program, gpu_backend_idle};

}  // namespace

// Who touches what: `config` and `input` are set at creation and only read after. Everything
// else belongs to the thread that runs the operations, the NV2A device thread (the window
// procedure included: present pumps the window's messages, and the window is made on that
// thread), so nothing here is locked; `passes` is counted there too, by the pass counter.
struct GpuD3d11Backend {
  GpuD3d11Config config;
  GpuInputHooks input;

  // --- device and window -------------------------------------------------------------------------

  HWND hwnd;
  ID3D11Device* dev;
  ID3D11DeviceContext* ctx;
  IDXGISwapChain1* swap_chain;
  ID3D11RenderTargetView* back_rtv;
  // 1 once gpu_device_init finds that the factory allows tearing. The same value picks the swap
  // chain's creation flag, the flag given to ResizeBuffers and the flag of Present. DXGI refuses a
  // resize that drops or adds the tearing flag, and a tearing present on a chain made without it.
  int tearing;
  // Render target pixels per guest pixel on each axis. It stays 1 until gpu_device_init chooses
  // it, and must not change afterwards: textures, viewports, scissors and the keycap image are all
  // sized with it when they are made or set.
  uint32_t scale = 1;
  int widescreen;
  WindowState window;
  ID3D11Buffer* vb;
  ID3D11Buffer* vs_cb;
  ID3D11Buffer* ps_cb;
  ID3D11VertexShader* fixed_vs;
  ID3D11InputLayout* fixed_layout;
  ID3D11VertexShader* blit_vs;
  ID3D11PixelShader* blit_ps;
  ID3D11SamplerState* blit_sampler;
  ID3D11RasterizerState* fixed_raster;
  ID3D11ShaderResourceView* white_tex;
  ID3D11ShaderResourceView* white_cube;

  // Size of the vertex ring in bytes, 64 MiB. Both draw paths write into this one ring and share
  // vb_pos, although their strides differ.
  static constexpr uint32_t kVertexRing = 0x4000000;

  using D3DCompileFn = HRESULT(WINAPI*)(LPCVOID, SIZE_T, LPCSTR, const D3D_SHADER_MACRO*,
                                        ID3DInclude*, LPCSTR, LPCSTR, UINT, UINT, ID3DBlob**,
                                        ID3DBlob**);
  // Null until the first compile. release sets it back to null together with the library handle,
  // since the pointer leads into that library.
  D3DCompileFn compile_fn;
  HMODULE compiler;

  // Tells of the failure before printing, then ends the process, so code after a failed check may
  // rely on the call having worked. It is static so that GPU_CHECK can also be used where there is
  // no record at hand.
  [[noreturn]] static void gpu_check_fail(const char* what, HRESULT hr) {
    failure_told(1);
    std::fprintf(stderr, "[gpu] %s failed: 0x%08lX\n", what, static_cast<unsigned long>(hr));
    gpu_fatal_end();
  }

  // The end of the back end's fatal exits, once their line is out: with exit code 1 (or the code
  // of a failure told before).
  [[noreturn]] static void gpu_fatal_end() {
    std::fflush(stderr);
    dispatch_report_summary();  // the end runs no exit handlers
    process_end(1);
  }

// The do-while form makes the macro one statement, so it can stand under an if without braces, as
// in gpu_make_target_texture. The call is evaluated once, and its source text becomes the name in
// the report.
#define GPU_CHECK(call)                         \
  do {                                          \
    const HRESULT hr_ = (call);                 \
    if (FAILED(hr_)) gpu_check_fail(#call, hr_); \
  } while (0)

  // A power of ten: the counts at which a repeating report prints.
  static bool report_count(uint32_t n) {
    while (n >= 10 && n % 10 == 0) n /= 10;
    return n == 1;
  }

  // Compiles HLSL text for "vs_5_0" or "ps_5_0". A fixed shader of the back end that fails ends
  // the process; a shader made from guest state (`fatal` false) gives null, with the compiler's
  // message in `message`.
  ID3DBlob* gpu_compile_hlsl(const char* text, size_t length, const char* target, bool fatal,
                             std::string* message = nullptr) {
    // The compiler library is loaded at the first compile and kept for later ones. A missing
    // library or entry point is fatal even when the caller asked for a non-fatal compile, because
    // no shader could be made at all.
    if (!compile_fn) {
      HMODULE m = LoadLibraryA("d3dcompiler_47.dll");
      if (!m) gpu_check_fail("LoadLibraryA(\"d3dcompiler_47.dll\")", HRESULT_FROM_WIN32(GetLastError()));
      compiler = m;
      compile_fn = reinterpret_cast<D3DCompileFn>(reinterpret_cast<void*>(GetProcAddress(m, "D3DCompile")));
      if (!compile_fn)
        gpu_check_fail("GetProcAddress(m, \"D3DCompile\")", HRESULT_FROM_WIN32(GetLastError()));
    }
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT hr =
        compile_fn(text, length, nullptr, nullptr, nullptr, "main", target, 0, 0, &code, &errors);
    // The message is as long as its buffer, which need not end in a zero.
    std::string said = "?";
    // The second blob can hold warnings of a compile that worked, so it is released on both paths.
    // Its text reaches the caller only on failure; after a success message is left untouched.
    if (errors) {
      said = shader_message(errors->GetBufferPointer(), errors->GetBufferSize());
      errors->Release();
    }
    // A failed compile may still have handed out a code blob, so that one is released too. On
    // success the blob belongs to the caller, who must release it.
    if (FAILED(hr)) {
      if (code) code->Release();
      if (fatal) {
        failure_told(1);
        print_shader_failure(text, length, said);
        gpu_fatal_end();
      }
      if (message) *message = said;
      return nullptr;
    }
    return code;
  }

  // What the run-time compiler knows, each found once by compiling a shader that needs only that
  // (-1: not asked yet).
  int knows_discard = -1;
  // The known argument is the caller's own cache field, changed from -1 to 0 or 1 by the first
  // question. Later calls answer from the field without compiling. The compile is not fatal,
  // because a refusal is a normal answer here.
  bool compiler_knows(int& known, const char* text, const char* target) {
    if (known < 0) {
      std::string ignored;
      ID3DBlob* b = gpu_compile_hlsl(text, std::strlen(text), target, false, &ignored);
      known = b ? 1 : 0;
      if (b) b->Release();
    }
    return known == 1;
  }
  int knows_clip_distance = -1;
  bool compiler_knows_discard() {
    return compiler_knows(knows_discard, kDiscardProbeShader, "ps_5_0");
  }
  bool compiler_knows_clip_distance() {
    return compiler_knows(knows_clip_distance, kClipDistanceProbeShader, "vs_5_0");
  }

  static void print_shader_failure(const char* text, size_t length, const std::string& message) {
    std::fprintf(stderr, "[gpu] shader failed:\n%.*s\n--\n%s\n", static_cast<int>(length), text,
                 message.c_str());
    std::fflush(stderr);
  }

  // A shader made from guest state that did not compile: the first of the run with its text, each
  // with the compiler's message and the count so far.
  static void report_guest_shader_failure(const char* what, uint32_t count, const char* text,
                                          size_t length, const std::string& message) {
    // The first failure prints the shader text and message in full, so the summary line then ends
    // at once. Later ones put the message on the summary line, and a newline is added when the
    // message does not bring its own.
    if (count == 1) print_shader_failure(text, length, message);
    std::fprintf(stderr, "[gpu] %s (%u so far)%s%s", what, count, count == 1 ? "\n" : ": ",
                 count == 1 ? "" : message.c_str());
    if (count != 1 && (message.empty() || message.back() != '\n')) std::fputc('\n', stderr);
    std::fflush(stderr);
  }

  // Makes the 1×1 opaque white texture, or cube, that stands in wherever a stage has nothing to
  // sample. An immutable texture needs its contents at creation, so all six face entries point at
  // the same texel; a flat texture uses just the first. The caller owns the view, which keeps the
  // texture alive.
  ID3D11ShaderResourceView* gpu_make_white_texture(bool cube) {
    D3D11_TEXTURE2D_DESC d{};
    d.Width = d.Height = 1;
    d.MipLevels = 1;
    d.ArraySize = cube ? 6 : 1;
    d.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    d.SampleDesc.Count = 1;
    d.Usage = D3D11_USAGE_IMMUTABLE;
    d.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    d.MiscFlags = cube ? D3D11_RESOURCE_MISC_TEXTURECUBE : 0;
    static const uint32_t kWhite = 0xFFFFFFFF;
    D3D11_SUBRESOURCE_DATA sd[6];
    for (auto& s : sd) s = {&kWhite, 4, 4};
    ID3D11Texture2D* tex = nullptr;
    GPU_CHECK(dev->CreateTexture2D(&d, sd, &tex));
    ID3D11ShaderResourceView* srv = nullptr;
    GPU_CHECK(dev->CreateShaderResourceView(tex, nullptr, &srv));
    tex->Release();
    return srv;
  }

  static int64_t gpu_qpc_now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
  }
  static int64_t qpc_freq() {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }

  // The time of the last pump and the counter's frequency, both in performance counter ticks. Zero
  // means not pumped yet and not asked yet, and idle_op relies on that.
  int64_t last_pump, pump_freq;

  // Removes and dispatches the thread's pending messages, at most kPumpMessageLimit of them.
  void gpu_pump_messages() {
    // The time is taken before the messages are handled, so time spent in a handler, such as a
    // long window drag, counts towards the idle period. The loop's limit keeps a flood of messages
    // from holding up the device thread.
    last_pump = gpu_qpc_now();
    MSG msg;
    for (int n = 0; n < kPumpMessageLimit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  // The device thread's idle: once the window exists, its messages are pumped when no pump came
  // for a while (presents pump at every frame).
  void idle_op() {
    if (!hwnd) return;
    if (!pump_freq) pump_freq = qpc_freq();
    // With no pump so far the age test is skipped and the messages are pumped at once. Otherwise a
    // pump younger than the idle period, whether it came from a present or from an earlier idle,
    // makes this call return.
    if (last_pump != 0 && gpu_qpc_now() - last_pump < idle_pump_period(pump_freq)) return;
    gpu_pump_messages();
  }

  // The view keeps the only reference to the back buffer that outlives this method. ResizeBuffers
  // fails while such a reference exists, so present_op releases the view before a resize and calls
  // this again after it.
  void gpu_create_back_buffer_view() {
    ID3D11Texture2D* back = nullptr;
    GPU_CHECK(swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back)));
    GPU_CHECK(dev->CreateRenderTargetView(back, nullptr, &back_rtv));
    back->Release();
  }

  static Rect32 to_rect(const RECT& r) { return Rect32{r.left, r.top, r.right, r.bottom}; }

  // The monitor the window is on; false when it cannot be asked.
  static bool monitor_rect(HWND w, Rect32* out) {
    // cbSize must be set before the call, since GetMonitorInfo uses it to tell which structure it
    // was given. MONITOR_DEFAULTTONEAREST yields a monitor even for a window that lies off the
    // screen.
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoA(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi)) return false;
    *out = to_rect(mi.rcMonitor);
    return true;
  }

  // window_toggle_fullscreen decides the new mode and rectangle from the present window rectangle
  // and the monitor, and this method applies them. An unknown monitor is passed as null rather
  // than as an empty rectangle.
  void gpu_toggle_fullscreen(HWND w) {
    RECT wr{};
    GetWindowRect(w, &wr);
    Rect32 monitor{};
    const bool known = monitor_rect(w, &monitor);
    const WindowMove m = window_toggle_fullscreen(window, to_rect(wr), known ? &monitor : nullptr);
    const Rect32& r = m.rect;
    // A changed style takes effect on the frame only after SetWindowPos with SWP_FRAMECHANGED, so
    // the two calls belong together in this order. WS_VISIBLE is repeated because the new value
    // replaces the whole style, and leaving it out would clear the visible bit.
    SetWindowLongA(w, GWL_STYLE, (m.fullscreen ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_VISIBLE);
    SetWindowPos(w, m.fullscreen ? nullptr : HWND_NOTOPMOST, r.left, r.top, r.right - r.left,
                 r.bottom - r.top, SWP_FRAMECHANGED);
  }

  // Called when the user finishes moving or sizing the window, not at each WM_SIZE, so a drag
  // writes the settings once at most. window_size_to_save gets the window's state and the stored
  // size, and nothing is written when it answers false.
  void gpu_remember_window_size(HWND w) {
    const bool minimized = IsIconic(w), maximized = IsZoomed(w);
    RECT r;
    if (!GetClientRect(w, &r)) return;
    int32_t cw = 0, ch = 0;
    if (!window_size_to_save(window, minimized, maximized, to_rect(r), g_settings.window_width,
                             g_settings.window_height, &cw, &ch))
      return;
    g_settings.window_width = cw;
    g_settings.window_height = ch;
    settings_write_int("WindowWidth", cw);
    settings_write_int("WindowHeight", ch);
  }

  // The window's back end is in its user data from its first message on (the window is made with
  // the record as its creation parameter); messages before that, and after the record has let the
  // window go, get the default handling.
  static LRESULT CALLBACK gpu_backend_wndproc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // WM_NCCREATE carries the creation parameter, here the record passed by gpu_device_init.
    // Storing it now lets the WM_SIZE messages sent during CreateWindowExA already reach
    // window_message.
    if (msg == WM_NCCREATE) {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
      SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* b = reinterpret_cast<GpuD3d11Backend*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (!b) return DefWindowProcA(w, msg, wp, lp);
    return b->window_message(w, msg, wp, lp);
  }

  LRESULT window_message(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      // Both messages end the process, whichever comes first. The window is hidden first so that
      // it does not stay on the screen while the file writes settle.
      case WM_CLOSE:
      case WM_DESTROY:
        // Said at once: the end below waits for the file writes to settle, and a close that
        // never came must be told from one that did not end the program.
        std::fputs("[gpu] window closed: exiting\n", stderr);
        std::fflush(stderr);
        ShowWindow(w, SW_HIDE);
        file_wait_writes_settled(1500, 8000);
        dispatch_report_summary();  // the end runs no exit handlers
        process_end(0);  // the code of a failure told before, as when a stop's box waits
      case WM_SIZE:
        // The resize is only noted here. present_op takes it up later, outside the message
        // handler, where the back buffer view can be released and made again.
        window_note_resize(window);
        return 0;
      // Swallowed, because DefWindowProc beeps at an Alt key combination that no menu knows.
      // Alt+Enter would otherwise beep each time it toggles full screen.
      case WM_SYSCHAR:
        return 0;
      case WM_SETCURSOR:
        // The cursor is hidden only over the client area and only while the input library says it
        // has captured the mouse. Returning 1 stops further handling that would set the class
        // cursor again. The hook may be absent, so it is tested before the call.
        if (LOWORD(lp) == HTCLIENT && input.mkb_capture_active && input.mkb_capture_active()) {
          SetCursor(nullptr);
          return 1;
        }
        break;
      case WM_SYSKEYDOWN:
        // Alt+Enter arrives as a system key. The mode is saved after the toggle, from the value
        // that the toggle left in window. DXGI's own Alt+Enter handling is switched off in
        // gpu_device_init, so the key acts once.
        if (wp == VK_RETURN) {
          gpu_toggle_fullscreen(w);
          g_settings.fullscreen = window.fullscreen;
          settings_write_int("Fullscreen", window.fullscreen);
          return 0;
        }
        break;
      case WM_EXITSIZEMOVE:
        gpu_remember_window_size(w);
        return 0;
      default:
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
  }

  // Makes the window first and the Direct3D objects after it, and the order matters. Full screen
  // is entered before the render scale is chosen and before the swap chain takes its size from the
  // window, and the fixed shaders need the device. Failures here end the process, so callers need
  // no error path.
  void gpu_device_init() {
    // 1. Size and widescreen.
    int cw = g_settings.window_width, ch = g_settings.window_height;
    if (config.widescreen) widescreen = 1;
    // 2-3. The window.
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = gpu_backend_wndproc;
    wc.hInstance = inst;
    wc.hIcon = LoadIconA(inst, MAKEINTRESOURCEA(1));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = "TorvaleQevGpu";
    RegisterClassA(&wc);
    // The saved size is that of the client area, so the frame is added before the window is made.
    // For a window that has not been maximised or made full screen, the picture area is then the
    // saved size.
    RECT r{0, 0, cw, ch};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    hwnd = CreateWindowExA(0, "TorvaleQevGpu", "Torvale: The Ember Road",
                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                             r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst, this);
    if (!hwnd) {
      // The back end's line, then the box that tells the player why (desktop.h).
      const DWORD error = GetLastError();
      failure_told(1);
      std::fprintf(stderr, "[gpu] CreateWindowExA(0, \"TorvaleQevGpu\", ...) failed: 0x%08lX\n",
                   static_cast<unsigned long>(HRESULT_FROM_WIN32(error)));
      window_needed_end("The game window", error);
    }
    // At this point there is no swap chain yet, so the size change needs no buffer resize; the
    // chain below is created at the full-screen size.
    if (g_settings.fullscreen) gpu_toggle_fullscreen(hwnd);
    // 4. The render scale: the setting, the switch, the monitor, the texture limit.
    Rect32 monitor{};
    // The monitor is asked for after the full-screen switch. When it cannot be asked,
    // choose_render_scale gets 0 for both sides.
    const bool monitor_known = monitor_rect(hwnd, &monitor);
    const RenderScaleChoice choice = choose_render_scale(
        g_settings.render_scale, config.scale, monitor_known ? monitor.right - monitor.left : 0,
        monitor_known ? monitor.bottom - monitor.top : 0, widescreen);
    if (choice.lowered)
      std::fprintf(stderr, "[gpu] render scale %u lowered to %u (texture size limit)\n",
                   choice.wanted, choice.scale);
    scale = choice.scale;
    // 5. Device.
    D3D_FEATURE_LEVEL want = D3D_FEATURE_LEVEL_11_0;
    // Feature level 11.0 is the only one accepted, so a lesser adapter fails here with a report
    // instead of failing later at a 5.0 shader. The device and its immediate context are both kept
    // for the life of the record.
    GPU_CHECK(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr,
                                D3D11_CREATE_DEVICE_BGRA_SUPPORT, &want, 1, D3D11_SDK_VERSION, &dev,
                                nullptr, &ctx));
    // 6. Factory and tearing support.
    IDXGIDevice* dxgi = nullptr;
    // The factory is reached through the device's own adapter. A factory made separately would not
    // be the one that the device belongs to, and the swap chain and the window association must
    // both come from that one.
    GPU_CHECK(dev->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgi)));
    IDXGIAdapter* adapter = nullptr;
    GPU_CHECK(dxgi->GetAdapter(&adapter));
    IDXGIFactory2* factory = nullptr;
    GPU_CHECK(adapter->GetParent(__uuidof(IDXGIFactory2), reinterpret_cast<void**>(&factory)));
    IDXGIFactory5* f5 = nullptr;
    // IDXGIFactory5 is missing on older systems. That is not an error: tearing stays 0 and
    // presents without vertical sync simply go without the tearing flag.
    if (SUCCEEDED(factory->QueryInterface(__uuidof(IDXGIFactory5), reinterpret_cast<void**>(&f5)))) {
      BOOL allow = FALSE;
      if (SUCCEEDED(f5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allow,
                                            sizeof allow)))
        tearing = allow ? 1 : 0;
      f5->Release();
    }
    // 7. Swap chain.
    DXGI_SWAP_CHAIN_DESC1 sc{};
    sc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    sc.SampleDesc.Count = 1;
    sc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sc.BufferCount = 2;
    sc.Scaling = DXGI_SCALING_STRETCH;
    sc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    sc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    sc.Flags = tearing ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0;
    GPU_CHECK(factory->CreateSwapChainForHwnd(dev, hwnd, &sc, nullptr, nullptr, &swap_chain));
    // Keeps DXGI from handling Alt+Enter itself. Its own switch to exclusive full screen would run
    // beside the borderless one in window_message and leave window and the saved setting out of
    // step.
    factory->MakeWindowAssociation(hwnd, DXGI_MWA_NO_ALT_ENTER);
    factory->Release();
    adapter->Release();
    dxgi->Release();
    gpu_create_back_buffer_view();
    // 8. Buffers.
    auto dynamic_buffer = [this](UINT size, UINT bind, ID3D11Buffer** out, const char* what) {
      D3D11_BUFFER_DESC bd{};
      bd.ByteWidth = size;
      bd.Usage = D3D11_USAGE_DYNAMIC;
      bd.BindFlags = bind;
      bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
      const HRESULT hr = dev->CreateBuffer(&bd, nullptr, out);
      if (FAILED(hr)) gpu_check_fail(what, hr);
    };
    dynamic_buffer(kVertexRing, D3D11_BIND_VERTEX_BUFFER, &vb,
                   "ID3D11Device_CreateBuffer(s_dev, &bd, NULL, &s_vb)");
    dynamic_buffer(16, D3D11_BIND_CONSTANT_BUFFER, &vs_cb,
                   "ID3D11Device_CreateBuffer(s_dev, &bd, NULL, &s_vs_cb)");
    // 400 bytes is 25 registers of 16 bytes, as constant buffers are sized in sixteens. ps_cb_copy
    // has the same size, and gpu_draw_submit copies a whole PixelConstants into both, so that
    // structure must not outgrow them.
    dynamic_buffer(400, D3D11_BIND_CONSTANT_BUFFER, &ps_cb,
                   "ID3D11Device_CreateBuffer(s_dev, &bd, NULL, &s_ps_cb)");
    // 9. Fixed shaders.
    ID3DBlob* b = gpu_compile_hlsl(kFixedVertexShader, std::strlen(kFixedVertexShader), "vs_5_0", true);
    GPU_CHECK(dev->CreateVertexShader(b->GetBufferPointer(), b->GetBufferSize(), nullptr, &fixed_vs));
    // The offsets describe the 100-byte vertex of the processor path: four floats at 0, colours at
    // 16 and 28, fog at 32, and four texture coordinates of 16 bytes from 36, the last ending at
    // 84 + 16 = 100. Bytes 20 to 27 are not read. A change of the vertex must also change the
    // strides of 100 used for binding and drawing.
    static const D3D11_INPUT_ELEMENT_DESC kLayout[8] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 1, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 28, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"FOGC", 0, DXGI_FORMAT_R32_FLOAT, 0, 32, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 36, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 52, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 68, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 3, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 84, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    // The layout is checked against the input signature of the compiled vertex shader, so the blob
    // must still be alive here and is released only afterwards.
    GPU_CHECK(dev->CreateInputLayout(kLayout, 8, b->GetBufferPointer(), b->GetBufferSize(),
                                       &fixed_layout));
    b->Release();
    b = gpu_compile_hlsl(kBlitVertexShader, std::strlen(kBlitVertexShader), "vs_5_0", true);
    GPU_CHECK(dev->CreateVertexShader(b->GetBufferPointer(), b->GetBufferSize(), nullptr,
                                        &blit_vs));
    b->Release();
    b = gpu_compile_hlsl(kBlitPixelShader, std::strlen(kBlitPixelShader), "ps_5_0", true);
    GPU_CHECK(dev->CreatePixelShader(b->GetBufferPointer(), b->GetBufferSize(), nullptr,
                                       &blit_ps));
    b->Release();
    // 10. Rasterizer.
    D3D11_RASTERIZER_DESC rd{};
    rd.FillMode = D3D11_FILL_SOLID;
    rd.CullMode = D3D11_CULL_NONE;
    rd.FrontCounterClockwise = FALSE;
    rd.DepthClipEnable = FALSE;
    rd.ScissorEnable = TRUE;
    GPU_CHECK(dev->CreateRasterizerState(&rd, &fixed_raster));
    // 11. Blit sampler.
    D3D11_SAMPLER_DESC sd{};
    // Also the sampler of texture stages that have no texture in gpu_draw_submit, beside its use
    // for the present.
    sd.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sd.MaxLOD = FLT_MAX;
    GPU_CHECK(dev->CreateSamplerState(&sd, &blit_sampler));
    // 12. White textures.
    white_tex = gpu_make_white_texture(false);
    white_cube = gpu_make_white_texture(true);
    std::fprintf(stderr, "[gpu] D3D11 up, scale %u, tearing %d\n", scale, tearing);
  }

  // --- render targets and depth buffers ----------------------------------------------------------

  struct GpuRenderTarget {
    TargetInfo info;
    // Draws and triangles since the last target report. present_op prints them at each 300th frame
    // and sets them back to 0.
    uint32_t draws, tris;
    ID3D11Texture2D* texture;
    // A second texture of the same size, made the first time a draw samples the target it draws
    // to. It has no render target view, since it is only copied into and sampled.
    ID3D11Texture2D* copy_texture;
    ID3D11RenderTargetView* rtv;
    ID3D11ShaderResourceView* srv;
    ID3D11ShaderResourceView* copy_srv;
  };
  struct GpuDepthBuffer {
    uint32_t address, width, height, last_frame;
    ID3D11Texture2D* texture;
    ID3D11DepthStencilView* dsv;
  };
  // Both tables are plain arrays, so pointers to their slots stay valid while the record lives.
  // After an eviction, however, a slot stands for another surface, so a pointer should not be kept
  // across a lookup that may allocate.
  static constexpr int kTableSize = 64;
  GpuRenderTarget targets[kTableSize];
  int target_count;
  GpuDepthBuffer depths[kTableSize];
  int depth_count;

  uint32_t frame;

  // Draw-path bindings (forgotten by present and by the target code).
  int pipeline_mode;
  GpuRenderTarget* bound_target;
  GpuDepthBuffer* bound_depth;
  uint32_t bound_depth_unit;  // the depth unit of the fixed vertex shader's mapping
  // What the four pixel shader texture slots hold, as far as this record set them. gpu_draw_submit
  // binds only the slots that differ, so code that changes the slots in another way must go
  // through gpu_unbind_textures.
  ID3D11ShaderResourceView* bound_srv[4];
  ID3D11PixelShader* cur_ps;
  ID3D11BlendState* cur_blend;
  uint32_t cur_blend_colour;
  ID3D11DepthStencilState* cur_dss;
  uint32_t cur_stencil_ref;
  // The constants last written to ps_cb, compared before each upload. ps_cb_valid must be cleared
  // when something else writes the buffer, as present_blit does.
  uint8_t ps_cb_copy[400];
  bool ps_cb_valid;
  uint32_t vb_pos;
  Rect32 scissor_last;
  bool scissor_valid;
  uint32_t scissor_reports;
  FrameStats stats;
  PresentSource present;
  GpuRenderTarget* present_target() { return present.index < 0 ? nullptr : &targets[present.index]; }
  bool wbuf_reported;
  uint32_t skipped_surfaces;

  // Empties the slots on the device and in bound_srv together. It must run before a texture
  // becomes a render target or a copy destination: Direct3D 11 drops a conflicting shader view by
  // itself, and bound_srv would then name a view that is no longer bound.
  void gpu_unbind_textures() {
    ID3D11ShaderResourceView* none[4] = {};
    if (ctx) ctx->PSSetShaderResources(0, 4, none);
    for (auto& v : bound_srv) v = nullptr;
  }

  void gpu_make_target_texture(uint32_t w, uint32_t h, bool with_rtv, ID3D11Texture2D** tex,
                               ID3D11RenderTargetView** rtv, ID3D11ShaderResourceView** srv) {
    const D3D11_TEXTURE2D_DESC d = d3d11_plain_texture_desc(
        w, h, DXGI_FORMAT_B8G8R8A8_UNORM, 1,
        D3D11_BIND_SHADER_RESOURCE | (with_rtv ? D3D11_BIND_RENDER_TARGET : 0));
    GPU_CHECK(dev->CreateTexture2D(&d, nullptr, tex));
    if (with_rtv) GPU_CHECK(dev->CreateRenderTargetView(*tex, nullptr, rtv));
    GPU_CHECK(dev->CreateShaderResourceView(*tex, nullptr, srv));
  }


  // The copy has the size its target had when the copy was made, so it is dropped when the target
  // grows or is evicted. gpu_target_make_copy makes a new one when it is needed.
  void gpu_target_release_copy(GpuRenderTarget& t) {
    com_release(t.copy_srv);
    com_release(t.copy_texture);
  }

  // Hands out a free slot while there is one. With 64 in use, target_victim picks one by age and
  // is told the bound and the presented slot; this method clears neither bound_target nor present
  // for the slot it empties. The emptied slot comes back with null pointers, which
  // gpu_target_for_surface takes as having no old picture to keep.
  int gpu_target_alloc() {
    if (target_count < kTableSize) return target_count++;
    TargetInfo infos[kTableSize];
    for (int i = 0; i < kTableSize; ++i) infos[i] = targets[i].info;
    const int bound = bound_target ? static_cast<int>(bound_target - targets) : -1;
    const int v = target_victim(infos, kTableSize, frame, bound, present.index);
    GpuRenderTarget& t = targets[v];
    std::fprintf(stderr, "[gpu] evict target %08X %ux%u, unused for %u frames\n", t.info.address,
                 t.info.width, t.info.height, frame - t.info.last_frame);
    gpu_unbind_textures();
    gpu_target_release_copy(t);
    com_release(t.srv);
    com_release(t.rtv);
    com_release(t.texture);
    t = GpuRenderTarget{};
    return v;
  }

  // A guest surface size the back end can hold: neither side 0 nor beyond the console's 4096, and
  // the scaled texture within Direct3D 11's limit. Others are skipped with a report.
  bool surface_size_ok(uint32_t address, uint32_t w, uint32_t h, const char* what) {
    if (surface_size_fits(w, h, scale)) return true;
    if (report_count(++skipped_surfaces))
      std::fprintf(stderr, "[gpu] %s %08X of %ux%u skipped (size out of range; %u so far)\n", what,
                   address, w, h, skipped_surfaces);
    return false;
  }

  // Finds the target at the surface's address. One that serves the surface is used as it is,
  // taking over the new pitch and pixel size. Otherwise a new texture is made in the same slot, or
  // in a fresh one for an unknown address. Null means the size was refused, and the caller then
  // leaves the draw or clear out.
  GpuRenderTarget* gpu_target_for_surface(const GpuSurfaceDesc& s) {
    int i = 0;
    for (; i < target_count; ++i)
      if (targets[i].info.address == s.address) break;
    if (i < target_count) {
      GpuRenderTarget& t = targets[i];
      if (target_serves(t.info, s)) {
        t.info.pitch = s.pitch;
        t.info.bytes_per_pixel = s.bytes_per_pixel;
        return &t;
      }
    }
    if (!surface_size_ok(s.address, s.width, s.height, "target")) return nullptr;
    if (i == target_count) i = gpu_target_alloc();
    GpuRenderTarget& t = targets[i];
    // The old objects are kept aside because the old picture is copied into the new texture before
    // they are released. For a fresh slot they are null and the copy is skipped.
    ID3D11Texture2D* old_tex = t.texture;
    ID3D11RenderTargetView* old_rtv = t.rtv;
    ID3D11ShaderResourceView* old_srv = t.srv;
    const uint32_t old_w = t.info.width, old_h = t.info.height;
    t.info = target_grown(t.info, s, frame);
    t.texture = nullptr;
    t.rtv = nullptr;
    t.srv = nullptr;
    gpu_make_target_texture(scale * t.info.width, scale * t.info.height, true, &t.texture,
                            &t.rtv, &t.srv);
    std::fprintf(stderr, "[gpu] target %08X %ux%u pitch %u bpp %u\n", t.info.address, t.info.width,
                 t.info.height, t.info.pitch, t.info.bytes_per_pixel);
    const float black[4] = {0, 0, 0, 1};
    // Cleared first, since a new texture has no defined contents. After the copy, the old picture
    // fills the top left corner and the added area is opaque black. Growing from 320×240 to
    // 640×480 at scale 2 copies 640×480 pixels into a texture of 1280×960.
    ctx->ClearRenderTargetView(t.rtv, black);
    if (old_tex) {
      D3D11_BOX box{0, 0, 0, scale * old_w, scale * old_h, 1};
      ctx->CopySubresourceRegion(t.texture, 0, 0, 0, 0, old_tex, 0, &box);
      // The slot pointer stays the same while its view has changed, so gpu_bind_target would see
      // nothing to do and keep drawing into the old texture. Setting bound_target to null makes it
      // bind the new view and set the new viewport.
      if (bound_target == &t) {
        ctx->OMSetRenderTargets(0, nullptr, nullptr);
        bound_target = nullptr;
      }
      gpu_unbind_textures();
      gpu_target_release_copy(t);
      com_release(old_srv);
      com_release(old_rtv);
      com_release(old_tex);
    }
    return &t;
  }

  int gpu_depth_alloc() {
    if (depth_count < kTableSize) return depth_count++;
    TargetInfo infos[kTableSize];
    // Only address and last frame are passed on, as target_victim is shared with the render
    // targets. There is no presented depth buffer, hence the -1.
    for (int i = 0; i < kTableSize; ++i)
      infos[i] = TargetInfo{depths[i].address, 0, 0, 0, 0, depths[i].last_frame};
    const int bound = bound_depth ? static_cast<int>(bound_depth - depths) : -1;
    const int v = target_victim(infos, kTableSize, frame, bound, -1);
    GpuDepthBuffer& z = depths[v];
    std::fprintf(stderr, "[gpu] evict depth %08X %ux%u, unused for %u frames\n", z.address, z.width,
                 z.height, frame - z.last_frame);
    com_release(z.dsv);
    com_release(z.texture);
    z = GpuDepthBuffer{};
    return v;
  }

  // Finds or makes the depth buffer at a guest address, at least w×h in size. Unlike a render
  // target, one that is too small is thrown away and made again without its contents, cleared to
  // depth 1 and stencil 0.
  GpuDepthBuffer* gpu_depth_for_surface(uint32_t zeta, uint32_t w, uint32_t h) {
    int i = 0;
    for (; i < depth_count; ++i)
      if (depths[i].address == zeta) break;
    if (i < depth_count && depth_serves(depths[i].width, depths[i].height, w, h)) {
      depths[i].last_frame = frame;
      return &depths[i];
    }
    // The check uses the size that would really be made, the larger of the old and the asked size
    // on each side. An old 640×480 asked for 512×512 gives 640×512. It runs before anything is
    // released, so a refusal leaves the old buffer in place.
    if (!surface_size_ok(zeta, std::max(w, i < depth_count ? depths[i].width : 0),
                         std::max(h, i < depth_count ? depths[i].height : 0), "depth"))
      return nullptr;
    if (i < depth_count) {
      GpuDepthBuffer& z = depths[i];
      // The old view must leave the output before it is released. The call unbinds the render
      // target with it, so both pointers are cleared and the next gpu_bind_target sets the pair
      // again.
      if (bound_depth == &z) {
        ctx->OMSetRenderTargets(0, nullptr, nullptr);
        bound_depth = nullptr;
        bound_target = nullptr;
      }
      com_release(z.dsv);
      com_release(z.texture);
    } else {
      i = gpu_depth_alloc();
      depths[i] = GpuDepthBuffer{};
    }
    GpuDepthBuffer& z = depths[i];
    z.address = zeta;
    z.width = std::max(z.width, w);
    z.height = std::max(z.height, h);
    z.last_frame = frame;
    const D3D11_TEXTURE2D_DESC d =
        d3d11_plain_texture_desc(scale * z.width, scale * z.height, DXGI_FORMAT_D24_UNORM_S8_UINT,
                                 1, D3D11_BIND_DEPTH_STENCIL);
    GPU_CHECK(dev->CreateTexture2D(&d, nullptr, &z.texture));
    GPU_CHECK(dev->CreateDepthStencilView(z.texture, nullptr, &z.dsv));
    ctx->ClearDepthStencilView(z.dsv, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
    std::fprintf(stderr, "[gpu] depth %08X %ux%u\n", z.address, z.width, z.height);
    return &z;
  }

  // Asks whether a texture address lies in a render target, so that the picture drawn there is
  // sampled instead of guest memory. ox and oy receive where the texture starts in that target.
  // The answer is null when the texture must come from memory.
  GpuRenderTarget* gpu_target_for_texture(const GpuTextureDesc& t, float* ox, float* oy) {
    TargetInfo infos[kTableSize];
    for (int i = 0; i < target_count; ++i) infos[i] = targets[i].info;
    const int i = target_for_texture(infos, target_count, frame, t.address, ox, oy);
    return i < 0 ? nullptr : &targets[i];
  }

  void gpu_target_make_copy(GpuRenderTarget& t) {
    if (!t.copy_texture)
      gpu_make_target_texture(scale * t.info.width, scale * t.info.height, false,
                              &t.copy_texture, nullptr, &t.copy_srv);
    // The copy may still be bound as a texture from an earlier draw, so the slots are emptied
    // before it is written. The copy is made again for each draw that samples its own target,
    // because the picture has changed since the last one.
    gpu_unbind_textures();
    ctx->CopyResource(t.copy_texture, t.texture);
  }

  // --- state objects -----------------------------------------------------------------------------

  // Keeps a state object in its cache, releasing the one a full cache lets go.
  template <typename Cache, typename Key, typename Object>
  static void com_release_put(Cache& cache, const Key& k, Object* o) {
    if (Object* out = cache.put(k, o)) out->Release();
  }
  StateCache<BlendKey, ID3D11BlendState> blend_cache;
  StateCache<DepthStencilKey, ID3D11DepthStencilState> dss_cache;
  uint32_t state_objects_made;

  // The blend state of a draw; with `second_target`, one that keeps the shader's colour where its
  // second output's alpha is 1 and the stored colour where it is 0.
  ID3D11BlendState* gpu_blend_state(const GpuStateSnapshot& s, bool second_target) {
    const BlendKey k = blend_key(s, second_target);
    if (ID3D11BlendState* o = blend_cache.find(k)) return o;
    D3D11_BLEND_DESC d{};
    auto& rt = d.RenderTarget[0];
    rt.BlendEnable = s.v[0] != 0;
    rt.SrcBlend = static_cast<D3D11_BLEND>(d3d_blend_factor(s.v[1], false));
    rt.DestBlend = static_cast<D3D11_BLEND>(d3d_blend_factor(s.v[2], false));
    rt.SrcBlendAlpha = static_cast<D3D11_BLEND>(d3d_blend_factor(s.v[1], true));
    rt.DestBlendAlpha = static_cast<D3D11_BLEND>(d3d_blend_factor(s.v[2], true));
    rt.BlendOp = rt.BlendOpAlpha = static_cast<D3D11_BLEND_OP>(d3d_blend_op(s.v[3]));
    if (second_target) {
      // Replaces the factors and operation taken from the guest state: result = shader colour × a
      // + stored colour × (1 − a), where a is the second output's alpha. With a = 0 the stored
      // pixel stays as it was, which drops the pixel's colour without a discard statement.
      rt.BlendEnable = TRUE;
      rt.SrcBlend = rt.SrcBlendAlpha = D3D11_BLEND_SRC1_ALPHA;
      rt.DestBlend = rt.DestBlendAlpha = D3D11_BLEND_INV_SRC1_ALPHA;
      rt.BlendOp = rt.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    }
    rt.RenderTargetWriteMask = static_cast<UINT8>(d3d_write_mask(s.v[11]));
    ID3D11BlendState* o = nullptr;
    GPU_CHECK(dev->CreateBlendState(&d, &o));
    ++state_objects_made;
    com_release_put(blend_cache, k, o);
    return o;
  }

  ID3D11DepthStencilState* gpu_depth_stencil_state(const GpuStateSnapshot& s, bool has_depth) {
    const DepthStencilKey k = depth_stencil_key(s, has_depth);
    if (ID3D11DepthStencilState* o = dss_cache.find(k)) return o;
    D3D11_DEPTH_STENCIL_DESC d{};
    // Bit 0 of the key's first word is the depth test, bit 1 the depth write and bit 2 the stencil
    // test. They come from the key rather than from the snapshot because depth_stencil_key has
    // already taken a missing depth buffer into account.
    d.DepthEnable = k.w[0] & 1;
    d.DepthWriteMask = (k.w[0] & 2) ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO;
    d.DepthFunc = static_cast<D3D11_COMPARISON_FUNC>(d3d_comparison(k.w[1]));
    d.StencilEnable = (k.w[0] & 4) && !config.no_stencil;
    d.StencilReadMask = static_cast<UINT8>(s.v[21]);
    d.StencilWriteMask = static_cast<UINT8>(s.v[22]);
    d.FrontFace.StencilFailOp = static_cast<D3D11_STENCIL_OP>(d3d_stencil_op(s.v[23]));
    d.FrontFace.StencilDepthFailOp = static_cast<D3D11_STENCIL_OP>(d3d_stencil_op(s.v[24]));
    d.FrontFace.StencilPassOp = static_cast<D3D11_STENCIL_OP>(d3d_stencil_op(s.v[25]));
    d.FrontFace.StencilFunc = static_cast<D3D11_COMPARISON_FUNC>(d3d_comparison(s.v[19]));
    // There is a single set of stencil settings, used for both faces. The reference value is not
    // part of the object; gpu_draw_submit passes it when binding.
    d.BackFace = d.FrontFace;
    ID3D11DepthStencilState* o = nullptr;
    GPU_CHECK(dev->CreateDepthStencilState(&d, &o));
    ++state_objects_made;
    com_release_put(dss_cache, k, o);
    return o;
  }

  // --- pixel shaders -----------------------------------------------------------------------------

  // Pixel shaders by combiner key; null: the text did not compile, and its draws are skipped.
  using PixelShaders = KeyedChains<CombinerKey, ID3D11PixelShader*, 1024>;
  using PixelShaderEntry = PixelShaders::Entry;
  PixelShaders pixel_shaders;
  uint32_t ps_count;
  uint32_t ps_failures;
  std::vector<char> hlsl_text;

  // Gives the pixel shader for a combiner key, compiling it the first time. The entry is added
  // before the compile, so a failure is remembered as a null shader and the same text is not
  // compiled again at each draw. ps_count therefore includes the failed ones.
  PixelShaderEntry* combiner_to_hlsl(const CombinerKey& key) {
    const uint32_t chain = fnv1a32(&key, sizeof key) & 1023;
    if (PixelShaderEntry* e = pixel_shaders.find(chain, key)) return e;
    if (hlsl_text.empty()) hlsl_text.resize(0x40000);
    const size_t n = combiner_to_hlsl_text(key, hlsl_text.data(), hlsl_text.size());
    PixelShaderEntry* e = pixel_shaders.add(chain, key, nullptr);
    ++ps_count;
    ++stats.new_shaders;
    // combiner_to_hlsl_text returns the length of the text, and a length that reaches the buffer's
    // size of 262,144 is taken as too long. Such a text is not compiled, and its entry stays null.
    if (n >= hlsl_text.size()) {
      ++ps_failures;
      std::fprintf(stderr, "[gpu] pixel shader text too long (%zu bytes); its draws are skipped\n",
                   n);
      return e;
    }
    std::string message;
    if (ID3DBlob* code = gpu_compile_hlsl(hlsl_text.data(), n, "ps_5_0", false, &message)) {
      GPU_CHECK(dev->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr,
                                         &e->value));
      code->Release();
    } else {
      report_guest_shader_failure(
          "a pixel shader did not compile: it is remembered, and its draws are skipped",
          ++ps_failures, hlsl_text.data(), n, message);
    }
    return e;
  }

  // --- textures ----------------------------------------------------------------------------------

  struct GpuTexture {
    // The frame in which guest memory was last hashed for this texture. It limits the hashing to
    // once per frame, and gpu_texture_sweep reads it as the time of last use.
    uint32_t hashed_frame;
    uint64_t hash;
    uint32_t is_button_image;
    ID3D11Texture2D* texture;
    ID3D11ShaderResourceView* srv;
  };
  // Textures by address and shape, in the 4,096 chains of texture_bucket.
  using Textures = KeyedChains<TextureKey, GpuTexture, 4096>;
  using GpuTextureEntry = Textures::Entry;
  Textures textures;
  std::vector<uint32_t> decode_buf;
  uint32_t decode_count;
  double decode_ms;
  uint32_t decode_failures;
  std::vector<uint32_t> button_pixels;
  TextureDumps tex_dumps;
  ID3D11ShaderResourceView* kb_buttons;

  // Decodes the guest image, face by face for a cube, into the shared buffer and uploads each face
  // to level 0. False means that a face could not be decoded; faces before it have been uploaded
  // already. The smaller levels are made on the device afterwards.
  bool gpu_texture_decode(GpuTextureEntry& e, const GpuTextureDesc& t) {
    const uint32_t faces = t.cube ? 6 : 1;
    const size_t texels = size_t{t.width} * t.height;
    if (decode_buf.size() < texels) decode_buf.resize(texels);
    const uint64_t face_bytes = texture_image_bytes_of(t);
    UINT mips = 1;
    // The texture was created with 0 levels, meaning a full chain, so the real number has to be
    // read back from it. It is needed for the subresource index below.
    if (e.key.levels > 1) {
      D3D11_TEXTURE2D_DESC d;
      e.value.texture->GetDesc(&d);
      mips = d.MipLevels;
    }
    for (uint32_t f = 0; f < faces; ++f) {
      GpuTextureDesc face = t;
      // The faces follow one another in guest memory, each face_bytes long, so face f starts at f
      // × face_bytes after the texture's address.
      face.address = static_cast<uint32_t>(t.address + f * face_bytes);
      const int64_t t0 = gpu_qpc_now();
      const bool ok = texture_decode_image(face, decode_buf.data());
      decode_ms += static_cast<double>(gpu_qpc_now() - t0) * 1000.0 / static_cast<double>(qpc_freq());
      if (++decode_count % 64 == 0) {
        std::fprintf(stderr, "[gpu] decode avg %.2f ms (fmt %02X %ux%u pitch %u)\n", decode_ms / 64,
                     t.format, t.width, t.height, t.pitch);
        decode_ms = 0;
      }
      if (!ok) return false;
      if (f == 0) {
        gpu_texture_dump(tex_dumps, t, decode_buf.data());
        e.value.is_button_image = is_button_image(t, decode_buf.data()) ? 1 : 0;
        // The first button image seen is kept for the run as the source of the keycap picture. It
        // is stored once, while button_pixels is still empty.
        if (e.value.is_button_image && button_pixels.empty())
          button_pixels.assign(decode_buf.begin(), decode_buf.begin() + 256 * 128);
      }
      // Subresources count all levels of one face before the next face. In a cube with 9 levels,
      // level 0 of face 2 is subresource 2 × 9 = 18; with a single level the index is the face
      // number.
      ctx->UpdateSubresource(e.value.texture, e.key.levels > 1 ? f * mips : f, nullptr,
                             decode_buf.data(), t.width * 4, 0);
    }
    if (e.key.levels > 1) ctx->GenerateMips(e.value.srv);
    ++stats.uploads;
    stats.upload_bytes += static_cast<uint32_t>(uint64_t{faces} * texels * 4);
    return true;
  }

  // Gives the cached texture for a description, checking its guest memory by hash at the first use
  // in a frame. The contents are decoded again only when the hash has changed. The result is never
  // null: what cannot be decoded gets a white view.
  GpuTextureEntry* gpu_texture_for(const GpuTextureDesc& t) {
    const TextureKey key = texture_key(t);
    const uint32_t levels = key.levels;
    const uint32_t bucket = texture_bucket(t);
    GpuTextureEntry* e = textures.find(bucket, key);
    if (e && e->value.hashed_frame == frame) return e;
    const uint64_t h = gpu_texture_hash(t);
    ++stats.tex_checks;
    if (e) {
      e->value.hashed_frame = frame;
      // The new hash is stored only after a successful decode, so a failed one is tried again at
      // the next frame's check. An entry with no texture has the white view, and it keeps that for
      // as long as the entry lives.
      if (h != e->value.hash && e->value.texture && gpu_texture_decode(*e, t)) e->value.hash = h;
      return e;
    }
    e = textures.add(bucket, key, GpuTexture{frame, h, 0, nullptr, nullptr});
    // Sizes the decoder refuses (0, or beyond the console's 4096) get the white texture without a
    // Direct3D texture being made for them.
    bool ok = t.width && t.height && t.width <= kTextureMaxSize && t.height <= kTextureMaxSize;
    if (ok) {
      D3D11_TEXTURE2D_DESC d{};
      d.Width = t.width;
      d.Height = t.height;
      // 0 levels asks Direct3D for the full chain. GenerateMips needs the texture to be bindable
      // as a render target and to carry the matching misc flag, so both are set only when there is
      // more than one level.
      d.MipLevels = levels == 1 ? 1 : 0;
      d.ArraySize = t.cube ? 6 : 1;
      d.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
      d.SampleDesc.Count = 1;
      d.Usage = D3D11_USAGE_DEFAULT;
      d.BindFlags = D3D11_BIND_SHADER_RESOURCE | (levels > 1 ? D3D11_BIND_RENDER_TARGET : 0);
      d.MiscFlags = (t.cube ? D3D11_RESOURCE_MISC_TEXTURECUBE : 0) |
                    (levels > 1 ? D3D11_RESOURCE_MISC_GENERATE_MIPS : 0);
      const HRESULT hr = dev->CreateTexture2D(&d, nullptr, &e->value.texture);
      if (FAILED(hr)) gpu_check_fail("ID3D11Device_CreateTexture2D(s_dev, &d, NULL, &e->tex)", hr);
      const HRESULT hv = dev->CreateShaderResourceView(e->value.texture, nullptr, &e->value.srv);
      if (FAILED(hv))
        gpu_check_fail(
            "ID3D11Device_CreateShaderResourceView(s_dev, (ID3D11Resource *)e->tex, NULL, &e->srv)",
            hv);
      ok = gpu_texture_decode(*e, t);
    }
    if (!ok) {
      if (++decode_failures <= 16)
        std::fprintf(stderr, "[gpu] cannot decode texture %08X fmt %02X\n", t.address, t.format);
      com_release(e->value.srv);
      com_release(e->value.texture);
      e->value.srv = t.cube ? white_cube : white_tex;
      // The white views are shared, so the entry takes a reference of its own. The sweep and the
      // shutdown release the view of each entry alike, and without this they would release the
      // shared one too often.
      e->value.srv->AddRef();
    }
    return e;
  }

  // present_op calls this after its blit has emptied bound_srv, so no slot pointer names a view
  // released here. Entries leave by the frame of their last check, which a texture in use renews
  // in each frame that draws with it.
  void gpu_texture_sweep() {
    textures.remove_if(
        [this](const GpuTextureEntry& e) { return texture_stale(e.value.hashed_frame, frame); },
        [](GpuTexture& x) {
          com_release(x.srv);
          com_release(x.texture);
        });
  }

  StateCache<SamplerKey, ID3D11SamplerState> sampler_cache;

  ID3D11SamplerState* gpu_sampler_for(const GpuTextureDesc& t) {
    const SamplerKey k = sampler_key(t);
    if (ID3D11SamplerState* o = sampler_cache.find(k)) return o;
    const SamplerSetup st = sampler_setup(k);
    D3D11_SAMPLER_DESC d{};
    d.Filter = static_cast<D3D11_FILTER>(st.filter);
    d.AddressU = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(st.address_u);
    d.AddressV = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(st.address_v);
    d.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    for (int i = 0; i < 4; ++i) d.BorderColor[i] = st.border[i];
    // A maximum level of 0 keeps sampling on the full-size image, even for a texture that has
    // smaller levels.
    d.MaxLOD = st.full_mip_range ? FLT_MAX : 0;
    ID3D11SamplerState* o = nullptr;
    GPU_CHECK(dev->CreateSamplerState(&d, &o));
    if (st.border_used)
      std::fprintf(stderr, "[gpu] border sampler: addr %u/%u border %08X (texture %08X %ux%u)\n",
                   k.w[0], k.w[1], k.w[5], t.address, t.width, t.height);
    com_release_put(sampler_cache, k, o);
    return o;
  }

  // Chooses what a stage really samples: the texture's own view, or for the button image a picture
  // of keyboard keycaps when the settings and the input library want that. The keycap picture is
  // drawn once and kept in kb_buttons. Wherever it cannot be had, the original view is returned.
  ID3D11ShaderResourceView* prompts_upload(GpuTextureEntry& e) {
    if (!e.value.is_button_image) return e.value.srv;
    const GpuInputHooks& in = input;
    if (!keycaps_wanted(config.prompts, in)) return e.value.srv;
    if (kb_buttons) return kb_buttons;
    if (button_pixels.empty() || !in.prompts_render_keycaps) return e.value.srv;
    uint32_t* image = in.prompts_render_keycaps(button_pixels.data(), static_cast<int>(scale));
    if (!image) return e.value.srv;
    const D3D11_TEXTURE2D_DESC d = d3d11_plain_texture_desc(
        256 * scale, 128 * scale, DXGI_FORMAT_B8G8R8A8_UNORM, 1, D3D11_BIND_SHADER_RESOURCE);
    // The picture is 256 × 128 at scale 1, so at scale s a row is 256 × s pixels of 4 bytes, or
    // 1024 × s. The upload copies the pixels, and the image, which belongs to the caller of the
    // hook, can be freed afterwards.
    const D3D11_SUBRESOURCE_DATA sd{image, 1024 * scale, 0};
    ID3D11Texture2D* tex = nullptr;
    GPU_CHECK(dev->CreateTexture2D(&d, &sd, &tex));
    GPU_CHECK(dev->CreateShaderResourceView(tex, nullptr, &kb_buttons));
    tex->Release();
    std::free(image);
    return kb_buttons;
  }

  // --- draws -------------------------------------------------------------------------------------

  void gpu_use_fixed_pipeline() {
    // The state set here stays in place between draws of the same kind, so changing it elsewhere
    // means changing pipeline_mode too.
    if (pipeline_mode == 1) return;
    ctx->IASetInputLayout(fixed_layout);
    ctx->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    const UINT stride = 100, offset = 0;
    ctx->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    ctx->VSSetShader(fixed_vs, nullptr, 0);
    ctx->VSSetConstantBuffers(0, 1, &vs_cb);
    ctx->PSSetConstantBuffers(1, 1, &ps_cb);
    ctx->RSSetState(fixed_raster);
    pipeline_mode = 1;
  }

  // Writes bytes at an offset of a dynamic buffer. Discard gives up the old contents, so it suits
  // a whole constant buffer or the start of a ring. No-overwrite promises the device that bytes
  // still in use by earlier draws are not touched, which holds only for the unused part of a ring.
  void map_write(ID3D11Buffer* b, D3D11_MAP how, const void* data, size_t bytes, size_t at,
                 const char* what) {
    D3D11_MAPPED_SUBRESOURCE m;
    const HRESULT hr = ctx->Map(b, 0, how, 0, &m);
    if (FAILED(hr)) gpu_check_fail(what, hr);
    std::memcpy(static_cast<uint8_t*>(m.pData) + at, data, bytes);
    ctx->Unmap(b, 0);
  }

  // The target and depth buffer as the output; the fixed vertex shader's mapping onto the target
  // with the unit of a depth buffer of `depth_bits`.
  void gpu_bind_target(GpuRenderTarget* t, GpuDepthBuffer* z, uint32_t depth_bits) {
    const uint32_t unit = depth_unit_bits(depth_bits);
    if (t == bound_target && z == bound_depth && unit == bound_depth_unit) return;
    // A change of the depth unit alone needs just the constants below, so the output is bound
    // again only when the target or the depth buffer differs. Textures are unbound first, as the
    // new target may still be in a texture slot.
    if (t != bound_target || z != bound_depth) {
      gpu_unbind_textures();
      ctx->OMSetRenderTargets(1, &t->rtv, z ? z->dsv : nullptr);
    }
    if (t != bound_target) {
      D3D11_VIEWPORT vp{0, 0, static_cast<float>(scale * t->info.width),
                        static_cast<float>(scale * t->info.height), 0, 1};
      ctx->RSSetViewports(1, &vp);
    }
    bound_target = t;
    bound_depth = z;
    bound_depth_unit = unit;
    // The first two values map guest pixels to the clip range, which is 2 wide: on a 640-pixel
    // target 2 / 640 = 0.003125. They use the guest size, as the scale is already in the viewport.
    // The unit's bits are copied unconverted into the third value, and the fourth stays 0.
    float vp[4] = {2.0f / static_cast<float>(t->info.width), 2.0f / static_cast<float>(t->info.height),
                   0, 0};
    std::memcpy(&vp[2], &unit, 4);
    map_write(vs_cb, D3D11_MAP_WRITE_DISCARD, vp, sizeof vp, 0,
              "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_vs_cb, 0, D3D11_MAP_WRITE_DISCARD, "
              "0, &m)");
  }

  void gpu_set_scissor(GpuRenderTarget* t, const GpuStateSnapshot& s) {
    const Rect32 r = scissor_rect(scale, t->info.width, t->info.height, s);
    // Compares rectangles, not targets: a different target with the same rectangle needs no call.
    // scissor_valid is cleared by present_blit, which sets a rectangle of its own.
    if (scissor_valid && r == scissor_last) return;
    const Rect32 whole{0, 0, static_cast<int32_t>(scale * t->info.width),
                       static_cast<int32_t>(scale * t->info.height)};
    if (!(r == whole) && scissor_reports < 16) {
      ++scissor_reports;
      std::fprintf(stderr, "[gpu] scissor %ld,%ld..%ld,%ld on %08X (%ux%u)\n",
                   static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right),
                   static_cast<long>(r.bottom), t->info.address, t->info.width, t->info.height);
    }
    const D3D11_RECT dr{r.left, r.top, r.right, r.bottom};
    ctx->RSSetScissorRects(1, &dr);
    scissor_last = r;
    scissor_valid = true;
  }

  void note_present_source(GpuRenderTarget* t) {
    present_source_note(present, static_cast<int>(t - targets), t->info, frame);
  }

  // A draw made: counted on its target and in the statistics.
  void note_drawn(GpuRenderTarget* t, uint32_t triangles) {
    ++t->draws;
    t->tris += triangles;
    ++stats.draws;
    stats.tris += triangles;
  }

  // Draws not made, each counted (in the statistics line and for the run) and reported by its
  // reason at its 1st, 10th, 100th... time.
  enum SkipReason {
    kSkipShaderFailed,
    kSkipNeedsDiscard,
    kSkipOutOfLimits,
    kSkipSurfaceSize,
    kSkipReasons
  };
  uint32_t skipped_draws;
  uint32_t skipped_by_reason[kSkipReasons];
  void skip_draw(SkipReason why) {
    static const char* const kWhy[kSkipReasons] = {
        "its pixel shader did not compile",
        "a pixel it drops needs the discard statement, which the run-time compiler lacks",
        "its vertices or indices are beyond the upload limits",
        "its surface's size is out of range"};
    ++skipped_draws;
    ++stats.skipped_draws;
    const uint32_t n = ++skipped_by_reason[why];
    // Counted for each reason separately, so a rare reason is still reported after a common one
    // has been seen thousands of times.
    if (report_count(n))
      std::fprintf(stderr, "[gpu] draw skipped: %s (%u so far)\n", kWhy[why], n);
  }

  // --- diagnostics -------------------------------------------------------------------------------

  FrameTrace trace;
  double luma_prev;
  uint32_t luma_dumps;
  ID3D11Texture2D* luma_staging;

  bool trap_enabled() const { return config.trap; }

  // The trace asks the current back end, which is the one drawing.
  static TraceTargetHit trace_lookup(const GpuTextureDesc& t) {
    // The trace takes a plain function without a context argument, so the record is found through
    // s_current. Only the lookup is used, which reads the target table and does not allocate.
    GpuD3d11Backend* b = s_current.load(std::memory_order_acquire);
    float ox = 0, oy = 0;
    if (GpuRenderTarget* r = b ? b->gpu_target_for_texture(t, &ox, &oy) : nullptr)
      return TraceTargetHit{r->info.address, r->info.width, r->info.height, ox, oy};
    return TraceTargetHit{};
  }

  // Maps a staging copy of a texture; the caller unmaps and releases it. Null on failure.
  ID3D11Texture2D* staging_copy(ID3D11Texture2D* source, D3D11_MAPPED_SUBRESOURCE* m,
                                D3D11_TEXTURE2D_DESC* d) {
    // The description is filled from the source and then turned into one that can be read: staging
    // usage, read access, no bindings. The caller also gets it for the size and format.
    // CopyResource needs equal dimensions and a matching level count, and one level is assumed
    // here, so the source must have a single level.
    source->GetDesc(d);
    d->MipLevels = 1;
    d->Usage = D3D11_USAGE_STAGING;
    d->CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    d->BindFlags = 0;
    d->MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    if (FAILED(dev->CreateTexture2D(d, nullptr, &staging))) return nullptr;
    ctx->CopyResource(staging, source);
    // Mapping for reading waits until the device has finished the copy, so this stalls the frame.
    // It serves diagnostics, screenshots and tests, not ordinary draws.
    if (FAILED(ctx->Map(staging, 0, D3D11_MAP_READ, 0, m))) {
      staging->Release();
      return nullptr;
    }
    return staging;
  }

  void gpu_dump_target_tga(GpuRenderTarget& t, const char* name) {
    const std::string path = frame_trace_file(trace, name);
    if (path.empty()) return;
    D3D11_MAPPED_SUBRESOURCE m;
    D3D11_TEXTURE2D_DESC d;
    ID3D11Texture2D* staging = staging_copy(t.texture, &m, &d);
    if (!staging) return;
    write_tga32(path.c_str(), static_cast<const uint8_t*>(m.pData), m.RowPitch, d.Width, d.Height);
    ctx->Unmap(staging, 0);
    staging->Release();
  }

  void gpu_trace_draw(GpuRenderTarget* t, GpuDepthBuffer* z, const GpuDrawArgs& a) {
    const std::string text = trace_draw_text(t->info.address, z ? z->address : 0, a, trace_lookup);
    std::fputs(text.c_str(), trace.file);
  }

  static void dump_target(void* self, int index, const char* name) {
    auto* b = static_cast<GpuD3d11Backend*>(self);
    b->gpu_dump_target_tga(b->targets[index], name);
  }

  void gpu_trace_end() {
    if (!trace.file) return;
    // The trace gets copies of the target descriptions, and calls back through dump_target with an
    // index into the same table when it wants a picture written.
    TargetInfo infos[kTableSize];
    for (int i = 0; i < target_count; ++i) infos[i] = targets[i].info;
    frame_trace_end(trace, frame, present.index >= 0 ? targets[present.index].info.address : 0, infos,
                    target_count, dump_target, this);
  }

  void gpu_bloom_probe() {
    if (!trap_enabled() || frame % 30 != 0) return;
    static const uint32_t kAddresses[8] = {0x81069C00, 0x810BCA00, 0x810CF700, 0x810EF900,
                                           0x810F3A00, 0x81B6D900, 0x81A01D00, 0x819C1C00};
    std::fprintf(stderr, "[bloom] frame %u:", frame);
    double m = 0;
    for (int k = 0; k < 8; ++k) {
      GpuRenderTarget* t = nullptr;
      for (int i = 0; i < target_count; ++i)
        if (targets[i].info.address == kAddresses[k]) t = &targets[i];
      if (!t) continue;
      D3D11_MAPPED_SUBRESOURCE map;
      D3D11_TEXTURE2D_DESC d;
      ID3D11Texture2D* staging = staging_copy(t->texture, &map, &d);
      if (!staging) continue;
      const double mean =
          sampled_brightness(static_cast<const uint8_t*>(map.pData), map.RowPitch, d.Width, d.Height, 8);
      ctx->Unmap(staging, 0);
      staging->Release();
      std::fprintf(stderr, " %08X=%.1f%s", kAddresses[k], mean,
                   t->info.last_frame != frame ? "(old)" : "");
      // The maximum passed to frame_trace_bloom comes from the first five addresses; the other
      // three are only printed. With none of the five present it is 0.
      if (k < 5) m = std::max(m, mean);
    }
    std::fprintf(stderr, "\n");
    frame_trace_bloom(trace, frame, m);
  }

  void gpu_luma_monitor() {
    GpuRenderTarget* src = present_target();
    if (!config.luma || !src) return;
    D3D11_TEXTURE2D_DESC sd;
    src->texture->GetDesc(&sd);
    const uint32_t w = std::min<uint32_t>(sd.Width, 1280);
    // Made once, 16 rows high and as wide as the first source. A later source that needs more
    // width than this is not measured, which the test on ld.Width sees to.
    if (!luma_staging) {
      D3D11_TEXTURE2D_DESC d = sd;
      d.Height = 16;
      d.MipLevels = 1;
      d.Usage = D3D11_USAGE_STAGING;
      d.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
      d.BindFlags = 0;
      d.MiscFlags = 0;
      if (FAILED(dev->CreateTexture2D(&d, nullptr, &luma_staging))) return;
    }
    D3D11_TEXTURE2D_DESC ld;
    luma_staging->GetDesc(&ld);
    // The strip starts two thirds of the way down. For a height of 480 it covers rows 320 to 335,
    // and the measured row, the ninth of the strip, is row 328. A source too low for 16 rows from
    // there is left out.
    const uint32_t top = 2 * sd.Height / 3;
    if (top + 16 > sd.Height || w > ld.Width) return;
    const D3D11_BOX box{0, top, 0, w, top + 16, 1};
    ctx->CopySubresourceRegion(luma_staging, 0, 0, 0, 0, src->texture, 0, &box);
    D3D11_MAPPED_SUBRESOURCE m;
    if (FAILED(ctx->Map(luma_staging, 0, D3D11_MAP_READ, 0, &m))) return;
    const double mean = row_brightness(static_cast<const uint8_t*>(m.pData) + 8 * m.RowPitch, w);
    ctx->Unmap(luma_staging, 0);
    if (luma_jump(luma_prev, mean)) {
      std::fprintf(stderr, "[luma] frame %u present %08X %ux%u mean %.1f prev %.1f:", frame,
                   src->info.address, src->info.width, src->info.height, mean, luma_prev);
      for (int i = 0; i < target_count; ++i)
        if (targets[i].info.last_frame == frame)
          std::fprintf(stderr, " %08X", targets[i].info.address);
      std::fprintf(stderr, "\n");
      // At most eight pictures are written in a run, while the text line appears for each jump.
      if (luma_dumps < 8) {
        ++luma_dumps;
        char name[48];
        std::snprintf(name, sizeof name, "%s%08u.tga", trace.dump_prefix, frame);
        gpu_dump_target_tga(*src, name);
      }
    }
    frame_trace_luma(trace, mean, luma_prev);
    // Updated after the jump test and the trace, which both compare against the previous frame. A
    // frame that returned earlier leaves the older value in place.
    luma_prev = mean;
  }

  // --- vertex programs ---------------------------------------------------------------------------

  // Vertex shaders by program hash; null: not translated or not compiled, and the processor
  // transforms the program's vertices.
  using VertexShaders = KeyedChains<uint64_t, ID3D11VertexShader*, 256>;
  using VertexShaderEntry = VertexShaders::Entry;
  VertexShaders vertex_shaders;
  uint32_t vs_failures;
  int vsh_dump_number;
  bool vsh_dump_refused;  // the dump folder's paths were too long, which was said once

  VertexShaderEntry* gpu_vertex_shader_find(uint64_t hash) {
    return vertex_shaders.find(hash & 0xFF, hash);
  }

  // Input layouts of the program path by attribute mask.
  KeyedChains<uint32_t, ID3D11InputLayout*, 64> input_layouts;

  // Gives the input layout for a set of vertex attributes. The set attributes are packed in order,
  // 16 bytes each: mask 0x0009 gives V0 at offset 0 and V3 at 16, a stride of 32. gpu_draw_program
  // takes its stride from attribute_count, which must equal the number of set bits.
  ID3D11InputLayout* gpu_input_layout(uint32_t mask) {
    if (auto* e = input_layouts.find(mask & 63, mask)) return e->value;
    D3D11_INPUT_ELEMENT_DESC el[16];
    UINT n = 0;
    for (uint32_t i = 0; i < 16; ++i)
      if (mask & (1u << i)) {
        el[n] = {"V", i, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16 * n, D3D11_INPUT_PER_VERTEX_DATA, 0};
        ++n;
      }
    char text[1024];
    // Direct3D checks a layout against a shader's input signature, so a small shader that declares
    // just these inputs is compiled for it. The layout then serves all programs with this mask.
    // The shader comes from the back end's own text, so a failure is fatal.
    const size_t len = input_stub_hlsl(mask, text, sizeof text);
    ID3DBlob* b = gpu_compile_hlsl(text, len, "vs_5_0", true);
    ID3D11InputLayout* layout = nullptr;
    const HRESULT hr = dev->CreateInputLayout(el, n, b->GetBufferPointer(), b->GetBufferSize(),
                                              &layout);
    if (FAILED(hr))
      gpu_check_fail("ID3D11Device_CreateInputLayout(s_dev, el, n, ID3D10Blob_GetBufferPointer(b), "
                     "ID3D10Blob_GetBufferSize(b), &e->layout)",
                     hr);
    b->Release();
    input_layouts.add(mask & 63, mask, layout);
    return layout;
  }

  ID3D11Buffer* ib;
  uint32_t ib_pos;
  ID3D11Buffer* prog_cb;
  // The constants last written to prog_cb. A batch with the same ones skips the upload.
  VertexProgramConstants prog_cb_copy;
  bool prog_cb_valid;
  ID3D11RasterizerState* raster_prog;
  ID3D11RasterizerState* cur_raster;
  // The program last set on the device. It is an entry rather than a shader pointer, and
  // gpu_use_program_pipeline clears it, because the fixed pipeline sets a vertex shader of its own
  // in between.
  VertexShaderEntry* cur_program;
  // Size of the index ring in bytes, 16 MiB, or 4,194,304 indices of 4 bytes.
  static constexpr uint32_t kIndexRing = 0x1000000;

  struct PolygonOffsetKey {
    uint32_t factor, units;
  };
  StateCache<PolygonOffsetKey, ID3D11RasterizerState, 32> offset_cache;

  // Runs at the first draw with a vertex program, so a run without them makes none of these
  // objects. The rasterizer state starts as a copy of the fixed one, and later serves as the base
  // for the polygon offset states.
  void gpu_program_pipeline_init() {
    D3D11_BUFFER_DESC bd{};
    bd.Usage = D3D11_USAGE_DYNAMIC;
    bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    bd.ByteWidth = kIndexRing;
    bd.BindFlags = D3D11_BIND_INDEX_BUFFER;
    HRESULT hr = dev->CreateBuffer(&bd, nullptr, &ib);
    if (FAILED(hr)) gpu_check_fail("ID3D11Device_CreateBuffer(s_dev, &bd, NULL, &s_ib)", hr);
    bd.ByteWidth = sizeof(VertexProgramConstants);
    bd.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    hr = dev->CreateBuffer(&bd, nullptr, &prog_cb);
    if (FAILED(hr)) gpu_check_fail("ID3D11Device_CreateBuffer(s_dev, &bd, NULL, &s_prog_cb)", hr);
    D3D11_RASTERIZER_DESC rd;
    fixed_raster->GetDesc(&rd);
    rd.DepthClipEnable = FALSE;
    hr = dev->CreateRasterizerState(&rd, &raster_prog);
    if (FAILED(hr))
      gpu_check_fail("ID3D11Device_CreateRasterizerState(s_dev, &rd, &s_raster_prog)", hr);
  }

  void gpu_use_program_pipeline() {
    if (pipeline_mode == 2) return;
    // Cleared so that the next gpu_polygon_offset_state sets its state again, whatever it was
    // before the fixed pipeline took over. Input layout and vertex buffer are left out here, since
    // they depend on the batch and are set for each draw.
    cur_raster = nullptr;
    if (!ib) gpu_program_pipeline_init();
    ctx->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ctx->IASetIndexBuffer(ib, DXGI_FORMAT_R32_UINT, 0);
    ctx->VSSetConstantBuffers(0, 1, &prog_cb);
    ctx->PSSetConstantBuffers(1, 1, &ps_cb);
    ctx->RSSetState(raster_prog);
    cur_program = nullptr;
    pipeline_mode = 2;
  }

  void gpu_polygon_offset_state(const GpuStateSnapshot& s) {
    // The snapshot holds raw words, and these two are the bits of floats, so they are copied
    // rather than converted. The cache key uses the raw words, which avoids comparing floats.
    float factor, units;
    std::memcpy(&factor, &s.v[30], 4);
    std::memcpy(&units, &s.v[31], 4);
    ID3D11RasterizerState* want = raster_prog;
    if (s.v[29] != 0 && (factor != 0.0f || units != 0.0f)) {
      const PolygonOffsetKey k{s.v[30], s.v[31]};
      want = offset_cache.find(k);
      if (!want) {
        D3D11_RASTERIZER_DESC rd;
        raster_prog->GetDesc(&rd);
        rd.DepthBias = polygon_offset_bias(units);
        rd.DepthBiasClamp = 0;
        // Depth changes less from pixel to pixel on a larger target, so the slope factor grows
        // with the scale. With factor 1.5 at scale 3 the value is 4.5: a slope of 0.06 per guest
        // pixel is 0.02 per target pixel, and both 0.06 × 1.5 and 0.02 × 4.5 give 0.09.
        rd.SlopeScaledDepthBias = static_cast<float>(scale) * factor;
        GPU_CHECK(dev->CreateRasterizerState(&rd, &want));
        std::fprintf(stderr, "[gpu] polygon offset state: factor %g units %g\n", factor, units);
        com_release_put(offset_cache, k, want);
      }
    }
    if (want != cur_raster) {
      ctx->RSSetState(want);
      cur_raster = want;
    }
  }

  void gpu_draw_program(GpuRenderTarget* t, const VertexProgramBatch& b, uint32_t depth_bits) {
    VertexShaderEntry* e = gpu_vertex_shader_find(b.program_hash);
    if (!e || !e->value || !program_batch_fits(b)) {
      skip_draw(kSkipOutOfLimits);
      return;
    }
    const uint64_t stride = 16ull * b.attribute_count;
    const uint64_t vbytes = stride * b.vertex_count, ibytes = 4ull * b.index_count;
    VertexProgramConstants& c = prog_cb_copy;
    // Built in a separate structure and compared with the last upload as raw bytes, so
    // program_constants has to give the same bytes for the same input if the upload is to be
    // saved.
    VertexProgramConstants v;
    program_constants(b, t->info.width, t->info.height, depth_bits, &v);
    if (!prog_cb_valid || std::memcmp(&v, &c, sizeof v) != 0) {
      map_write(prog_cb, D3D11_MAP_WRITE_DISCARD, &v, sizeof v, 0,
                "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_prog_cb, 0, "
                "D3D11_MAP_WRITE_DISCARD, 0, &m)");
      c = v;
      prog_cb_valid = true;
    }
    // The position must be a multiple of the stride, because DrawIndexed takes its base in
    // vertices. With three attributes the stride is 48, and position 4800 gives base 100. Position
    // 0 means the ring starts over, and the discard then leaves the old contents to draws still in
    // flight.
    vb_pos = static_cast<uint32_t>(ring_place(vb_pos, vbytes, stride, kVertexRing));
    map_write(vb, vb_pos ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, b.vertices,
              static_cast<size_t>(vbytes), vb_pos,
              "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_vb, 0, s_vb_pos ? "
              "D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, 0, &m)");
    const UINT base = static_cast<UINT>(vb_pos / stride);
    vb_pos += static_cast<uint32_t>(vbytes);
    // Indices are 4 bytes and the ring starts at 0, so the position stays a multiple of 4 without
    // further alignment.
    ib_pos = static_cast<uint32_t>(ring_place(ib_pos, ibytes, 1, kIndexRing));
    map_write(ib, ib_pos ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, b.indices,
              static_cast<size_t>(ibytes), ib_pos,
              "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_ib, 0, s_ib_pos ? "
              "D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, 0, &m)");
    const UINT first = ib_pos / 4;
    ib_pos += static_cast<uint32_t>(ibytes);
    if (e != cur_program) {
      ctx->VSSetShader(e->value, nullptr, 0);
      cur_program = e;
    }
    ctx->IASetInputLayout(gpu_input_layout(b.input_mask));
    const UINT st = static_cast<UINT>(stride), offset = 0;
    ctx->IASetVertexBuffers(0, 1, &vb, &st, &offset);
    // The base is added to each index by the device, so the batch's indices count from its own
    // first vertex and need no rewriting.
    ctx->DrawIndexed(b.index_count, first, static_cast<INT>(base));
    note_drawn(t, b.index_count / 3);
  }

  // Carries out one draw: pipeline, output and scissor first, then the pixel shader's key and
  // constants, the textures, the state objects and last the vertices. A draw may be given up on
  // the way; what has been bound by then stays recorded in the cur_ and bound_ fields, so the next
  // draw still finds them true.
  void gpu_draw_submit(GpuRenderTarget* t, GpuDepthBuffer* z, const GpuDrawArgs& a) {
    const GpuStateSnapshot& s = *a.state;
    if (a.batch)
      gpu_use_program_pipeline();
    else
      gpu_use_fixed_pipeline();
    gpu_bind_target(t, z, s.v[28]);
    gpu_set_scissor(t, s);
    if (trace.file) gpu_trace_draw(t, z, a);
    note_present_source(t);
    CombinerKey key;
    PixelConstants pc;
    pixel_key_build(a, &key, &pc);
    // May change both the key and the constants, so it must come before the choice of how to drop
    // pixels and before the constants are uploaded.
    if (pixel_depth_from_w(a, z != nullptr, config.no_wbuf, &key, &pc)) {
      if (!wbuf_reported) {
        wbuf_reported = true;
        std::fprintf(stderr, "[gpu] w-buffer depth on (clip %g..%g, %u bits)\n", pc.wz[0], pc.wz[1],
                     s.v[28]);
      }
    }
    // A program translated without the clip distance clips at the near plane in its pixel
    // shader. Where that drop cannot be made, a batch with no vertex before the plane is drawn
    // without it (nothing of it is clipped); the program is run on the processor for that only
    // when the draw without the drop can be made.
    auto choose = [&] {
      return pixel_kill_choose(s, z != nullptr, config.no_stencil, compiler_knows_discard(), &key);
    };
    // prepare_vertex_program_op asks the same question when it translates a program. The two
    // answers must agree, or near clipping would be done twice or not at all; the cached field
    // behind the question sees to that.
    if (a.batch && !compiler_knows_clip_distance()) key.w[kCombinerFlags] |= kShaderNearClip;
    PixelKill kill = choose();
    if (!kill.drawable && (key.w[kCombinerFlags] & kShaderNearClip)) {
      key.w[kCombinerFlags] &= ~kShaderNearClip;
      kill = choose();
      if (kill.drawable && program_batch_reaches_near_plane(*a.batch)) kill.drawable = false;
    }
    if (!kill.drawable) {
      skip_draw(kSkipNeedsDiscard);
      return;
    }
    // Texture stages: render targets sampled as textures, other textures uploaded from guest memory;
    // a stage that samples nothing gets the white texture.
    ID3D11ShaderResourceView* views[4];
    ID3D11SamplerState* samplers[4];
    for (int i = 0; i < 4; ++i) {
      const GpuTextureDesc* tex = draw_stage_texture(a, i);
      views[i] = white_tex;
      samplers[i] = blit_sampler;
      if (!tex) continue;
      if (!a.combiners) key.w[kCombinerFlags] |= kShaderPlainTexture;
      samplers[i] = gpu_sampler_for(*tex);
      float ox = 0, oy = 0;
      // Cube textures are not looked up among the render targets and come from guest memory.
      GpuRenderTarget* r = tex->cube ? nullptr : gpu_target_for_texture(*tex, &ox, &oy);
      if (r) {
        // Direct3D 11 does not allow a texture to be read and drawn to at once, so a draw that
        // samples its own target reads a copy of what was there before it.
        if (r == t) {
          gpu_target_make_copy(*r);
          views[i] = r->copy_srv;
        } else {
          views[i] = r->srv;
        }
        target_sample_transform(*tex, r->info.width, r->info.height, ox, oy, pc.st[i]);
      } else {
        views[i] = prompts_upload(*gpu_texture_for(*tex));
        if (tex->cube) key.w[kCombinerCubeMask] |= 1u << i;
        // Coordinates given in texels are brought to the 0 to 1 range: for a 256×128 texture the
        // factors are 1/256 and 1/128. They come from the guest size, so they also suit the keycap
        // picture, which is larger by the render scale.
        if (!tex->normalized && tex->width && tex->height) {
          pc.st[i][0] = 1.0f / static_cast<float>(tex->width);
          pc.st[i][1] = 1.0f / static_cast<float>(tex->height);
        }
      }
    }
    // Done after the loop above has finished with all stages, because making a copy of the target
    // empties the slots and would undo bindings made earlier in the same draw.
    for (int i = 0; i < 4; ++i)
      if (views[i] != bound_srv[i]) {
        ctx->PSSetShaderResources(i, 1, &views[i]);
        bound_srv[i] = views[i];
      }
    ctx->PSSetSamplers(0, 4, samplers);
    if (!ps_cb_valid || std::memcmp(&pc, ps_cb_copy, sizeof pc) != 0) {
      map_write(ps_cb, D3D11_MAP_WRITE_DISCARD, &pc, sizeof pc, 0,
                "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_ps_cb, 0, "
                "D3D11_MAP_WRITE_DISCARD, 0, &m)");
      std::memcpy(ps_cb_copy, &pc, sizeof pc);
      ps_cb_valid = true;
    }
    // The key is complete only now: the stage loop has added the plain texture flag and the cube
    // mask. Looking the shader up earlier would find one for a different key.
    PixelShaderEntry* e = combiner_to_hlsl(key);
    ID3D11PixelShader* ps = e->value;
    if (!ps) {  // remembered as failed
      skip_draw(kSkipShaderFailed);
      return;
    }
    if (ps != cur_ps) {
      ctx->PSSetShader(ps, nullptr, 0);
      cur_ps = ps;
    }
    ID3D11BlendState* blend = gpu_blend_state(s, kill.second_target);
    // The blend colour is given when the state is bound and is not part of the object, so a change
    // of the colour alone also needs the call.
    if (blend != cur_blend || s.v[4] != cur_blend_colour) {
      float f[4];
      blend_factor_colour(s, f);
      ctx->OMSetBlendState(blend, f, 0xFFFFFFFF);
      cur_blend = blend;
      cur_blend_colour = s.v[4];
    }
    ID3D11DepthStencilState* dss = gpu_depth_stencil_state(s, z != nullptr);
    if (dss != cur_dss || s.v[20] != cur_stencil_ref) {
      // The device takes an 8-bit reference, while the whole guest word is kept for the
      // comparison.
      ctx->OMSetDepthStencilState(dss, s.v[20] & 0xFF);
      cur_dss = dss;
      cur_stencil_ref = s.v[20];
    }
    if (a.batch) {
      gpu_polygon_offset_state(s);
      gpu_draw_program(t, *a.batch, s.v[28]);
      return;
    }
    // Vertices of the processor path are 100 bytes, so the ring of 67,108,864 bytes takes at most
    // 671,088 of them in one draw. The size is computed in 64 bits, so a huge count cannot wrap
    // around and pass the test.
    const uint64_t size = uint64_t{a.vertex_count} * 100;
    if (size == 0 || size > kVertexRing) {
      skip_draw(kSkipOutOfLimits);
      return;
    }
    // Aligned to 100, because the ring may stand at a position left by a vertex program with
    // another stride, and the first vertex is given to Draw as a count of whole vertices.
    vb_pos = static_cast<uint32_t>(ring_place(vb_pos, size, 100, kVertexRing));
    map_write(vb, vb_pos ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, a.vertices,
              static_cast<size_t>(size), vb_pos,
              "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_vb, 0, s_vb_pos ? "
              "D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, 0, &m)");
    ctx->Draw(a.vertex_count, vb_pos / 100);
    vb_pos += static_cast<uint32_t>(size);
    note_drawn(t, a.vertex_count / 3);
  }

  void ensure_device() {
    if (!dev) gpu_device_init();
  }

  // Everything the back end made: the window (let go first, so that its closing does not end the
  // process), the caches' objects and entries, the device. On the thread that made the window.
  void release() {
    frame_trace_close(trace);
    // Goes over all 64 slots whatever target_count says, as unused ones hold null pointers.
    for (GpuRenderTarget& t : targets) {
      gpu_target_release_copy(t);
      com_release(t.srv);
      com_release(t.rtv);
      com_release(t.texture);
    }
    for (GpuDepthBuffer& z : depths) {
      com_release(z.dsv);
      com_release(z.texture);
    }
    auto release = [](IUnknown* o) { o->Release(); };
    blend_cache.clear(release);
    dss_cache.clear(release);
    sampler_cache.clear(release);
    offset_cache.clear(release);
    // Failed shaders are entries too, with a null value, so com_release is used here instead of a
    // plain Release.
    pixel_shaders.clear([](ID3D11PixelShader*& ps) { com_release(ps); });
    textures.clear([](GpuTexture& x) {
      com_release(x.srv);
      com_release(x.texture);
    });
    vertex_shaders.clear([](ID3D11VertexShader*& vs) { com_release(vs); });
    input_layouts.clear([](ID3D11InputLayout*& layout) { com_release(layout); });
    com_release(kb_buttons);
    com_release(luma_staging);
    com_release(ib);
    com_release(prog_cb);
    com_release(raster_prog);
    com_release(white_cube);
    com_release(white_tex);
    com_release(fixed_raster);
    com_release(blit_sampler);
    com_release(blit_ps);
    com_release(blit_vs);
    com_release(fixed_layout);
    com_release(fixed_vs);
    com_release(ps_cb);
    com_release(vs_cb);
    com_release(vb);
    com_release(back_rtv);
    // The context still refers to what was bound last, and Direct3D puts off the destruction of
    // released objects. Clearing the state and flushing lets them go before the swap chain and the
    // device, and before the window that the swap chain presents to.
    if (ctx) {
      ctx->ClearState();
      ctx->Flush();
    }
    com_release(swap_chain);
    com_release(ctx);
    com_release(dev);
    if (hwnd) {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      DestroyWindow(hwnd);
      hwnd = nullptr;
    }
    // Last of all, since compile_fn leads into this library. Both fields are cleared so that no
    // call can follow the old address.
    if (compiler) FreeLibrary(compiler);
    compiler = nullptr;
    compile_fn = nullptr;
  }

  // --- present -----------------------------------------------------------------------------------

  int64_t last_present_end;
  int64_t pace_freq, pace_deadline;
  int64_t stats_freq, stats_start;
  std::atomic<uint32_t> passes;
  int64_t pass_mark;
  bool fence_done;
  uint32_t present_failures;
  int shot_next;
  DWORD shot_start;
  bool shot_read;

  // Forgets what present_blit has replaced, so that the next draw sets it again. The blend colour
  // and stencil reference need no reset: their calls also run when the object pointer differs, and
  // null differs from any object made.
  void gpu_forget_bindings() {
    ps_cb_valid = false;
    cur_ps = nullptr;
    cur_blend = nullptr;
    cur_dss = nullptr;
  }

  // The back buffer as a BMP: 1 written, 0 failed after the back buffer was had, -1 no back buffer.
  int screenshot_to(const char* path) {
    ID3D11Texture2D* back = nullptr;
    if (FAILED(swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back))))
      return -1;
    D3D11_TEXTURE2D_DESC d;
    D3D11_MAPPED_SUBRESOURCE m;
    int result = 0;
    if (ID3D11Texture2D* staging = staging_copy(back, &m, &d)) {
      // The staging copy keeps the back buffer's format. For the RGBA formats write_bmp32 is told
      // to swap, since a BMP stores blue first.
      const bool swap =
          d.Format == DXGI_FORMAT_R8G8B8A8_UNORM || d.Format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
      result =
          write_bmp32(path, static_cast<const uint8_t*>(m.pData), m.RowPitch, d.Width, d.Height, swap)
              ? 1
              : 0;
      ctx->Unmap(staging, 0);
      staging->Release();
    }
    back->Release();
    return result;
  }

  // The picture the next present writes (empty: none): asked for from any thread.
  std::mutex next_shot_lock;
  std::string next_shot;

  void gpu_screenshot() {
    std::string asked;
    {
      // The lock is held just for the swap, so a thread asking for the next picture does not wait
      // while this one is written to disk.
      const std::lock_guard<std::mutex> hold(next_shot_lock);
      asked.swap(next_shot);
    }
    if (!asked.empty()) screenshot_to(asked.c_str());
    // The clock of the timed shots starts at the first present, not when the process starts.
    if (!shot_read) {
      shot_read = true;
      shot_start = GetTickCount();
    }
    const std::string path = timed_shot_path(config.shot_prefix, config.shot_seconds, shot_next,
                                             GetTickCount() - shot_start);
    // A shot is used up once the back buffer was had, even if writing its file failed. Without a
    // back buffer the same shot is tried again at the next present.
    if (!path.empty() && screenshot_to(path.c_str()) >= 0) ++shot_next;
  }

  void pace() {
    if (!pace_freq) {
      pace_freq = qpc_freq();
      // Asks Windows once for a timer resolution of 1 ms, as Sleep could otherwise overshoot the
      // deadline by many milliseconds. If the library or the function is missing, pacing goes on
      // with the coarser timer.
      if (HMODULE w = LoadLibraryA("winmm.dll"))
        if (auto begin = reinterpret_cast<UINT(WINAPI*)(UINT)>(
                reinterpret_cast<void*>(GetProcAddress(w, "timeBeginPeriod"))))
          begin(1);
    }
    const int64_t period = pace_period(pace_freq);
    // The start time is subtracted here and the end time added below, which adds just the time
    // spent waiting to the total.
    stats.pace_ticks -= gpu_qpc_now();
    int64_t now = gpu_qpc_now();
    pace_deadline = pace_next_deadline(pace_deadline, now, period, config.no_pace);
    while (now < pace_deadline) {
      // Sleeps while pace_sleep_ms allows it and spins for the rest, because a sleep alone cannot
      // end exactly at the deadline.
      const int64_t ms = pace_sleep_ms(pace_deadline, now, pace_freq);
      if (ms > 0)
        Sleep(static_cast<DWORD>(ms));
      else
        YieldProcessor();
      now = gpu_qpc_now();
    }
    stats.pace_ticks += now;
    last_present_end = now;
  }

  void statistics() {
    const int64_t now = gpu_qpc_now();
    // The first call only starts the clock, so the first report also covers a whole interval. A
    // report comes at the first present after five seconds or more, and the real elapsed time is
    // passed on for the rates.
    if (!stats_freq) {
      stats_freq = qpc_freq();
      stats_start = now;
      return;
    }
    if (now - stats_start < 5 * stats_freq) return;
    // Reads and clears the pass count in one step, so the line shows the passes since the previous
    // report.
    std::fputs(frame_stats_timing(stats, passes.exchange(0), stats_freq).c_str(), stderr);
    std::fflush(stderr);
    std::fputs(frame_stats_totals(stats, now - stats_start, stats_freq).c_str(), stderr);
    stats = FrameStats{};
    stats_start = now;
  }

  void present_blit() {
    RECT cr{};
    GetClientRect(hwnd, &cr);
    const int32_t cw = cr.right - cr.left, ch = cr.bottom - cr.top;
    gpu_unbind_textures();
    // Bound at every present, because a flip-model swap chain unbinds its back buffer when it
    // presents. The fields are cleared since no guest target is the output any more.
    ctx->OMSetRenderTargets(1, &back_rtv, nullptr);
    bound_target = nullptr;
    bound_depth = nullptr;
    const float black[4] = {0, 0, 0, 1};
    // The whole back buffer is cleared before the picture is drawn into its letterbox, which makes
    // the bars black. With no picture to show, or a client area without size, the black frame is
    // what gets presented.
    ctx->ClearRenderTargetView(back_rtv, black);
    GpuRenderTarget* src = present_target();
    if (!src || cw <= 0 || ch <= 0) return;
    const Viewport v = letterbox(cw, ch, src->info.width, src->info.height, widescreen);
    const D3D11_VIEWPORT vp{v.x, v.y, v.width, v.height, 0, 1};
    ctx->RSSetViewports(1, &vp);
    const D3D11_RECT sr{0, 0, cw, ch};
    ctx->RSSetScissorRects(1, &sr);
    scissor_valid = false;
    const float r[4] = {1.0f, 1.0f, 0, 0};
    // Borrows the pixel constant buffer of the draws and overwrites it, bound at slot 0 instead of
    // their slot 1. gpu_forget_bindings then marks the copy of its contents as stale.
    map_write(ps_cb, D3D11_MAP_WRITE_DISCARD, r, sizeof r, 0,
              "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_ps_cb, 0, D3D11_MAP_WRITE_DISCARD, "
              "0, &m)");
    // The blit uses no vertex buffer: three vertices without an input layout, one triangle, cut to
    // the client area by the viewport and scissor set above.
    ctx->IASetInputLayout(nullptr);
    ctx->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ctx->VSSetShader(blit_vs, nullptr, 0);
    ctx->PSSetShader(blit_ps, nullptr, 0);
    ctx->PSSetConstantBuffers(0, 1, &ps_cb);
    ctx->PSSetShaderResources(0, 1, &src->srv);
    ctx->PSSetSamplers(0, 1, &blit_sampler);
    ctx->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    ctx->OMSetDepthStencilState(nullptr, 0);
    ctx->RSSetState(fixed_raster);
    ctx->Draw(3, 0);
    gpu_unbind_textures();
  }

  // --- the operations ----------------------------------------------------------------------------

  void fence_handover() {
    // Called at each draw and clear until it succeeds, as the title's semaphore may not exist yet
    // and then reads as 0. After the hand-over a single test makes it cheap.
    if (fence_done) return;
    if (config.fence_mirror) return;
    const uint32_t sem = title_fence_semaphore();
    if (sem == 0) return;
    gpu_set_semaphore(sem);
    std::fprintf(stderr, "[gpu] D3D semaphore at 0x%08X handed to the executor\n", sem);
    fence_done = true;
  }

  void note_mirror_pass() {
    const uint32_t n = passes.fetch_add(1) + 1;
    // The clock is read at each sixteenth pass only, so the longest gap covers about sixteen
    // passes, not one. It can cover more, because statistics sets the count back to 0 in between.
    if (n % 16 != 0) return;
    const int64_t t = gpu_qpc_now();
    if (pass_mark && t - pass_mark > stats.longest_pass_gap)
      stats.longest_pass_gap = t - pass_mark;
    pass_mark = t;
  }

  int draw_op(const GpuSurfaceDesc* surface, const GpuDrawArgs* args) {
    // The semaphore comes first, so it is handed over even when the draw itself is then skipped.
    fence_handover();
    const int64_t t0 = gpu_qpc_now();
    ensure_device();
    GpuRenderTarget* t = gpu_target_for_surface(*surface);
    if (!t) {
      skip_draw(kSkipSurfaceSize);
      return 0;
    }
    const GpuStateSnapshot& s = *args->state;
    // Address 0 means no depth buffer. The size comes from the target, not from the surface,
    // because the target may have grown larger than this surface and the two are bound together.
    GpuDepthBuffer* z = s.v[15] ? gpu_depth_for_surface(s.v[15], t->info.width, t->info.height)
                                : nullptr;
    gpu_draw_submit(t, z, *args);
    stats.draw_ticks += gpu_qpc_now() - t0;
    return 0;
  }

  // Clears a surface either through its views or by drawing a quad. A view clear ignores scissor
  // and write masks, so clear_by_views decides from the plan and the flags whether it can serve.
  // The quad goes through gpu_draw_submit like a guest draw and shows up in the draw statistics.
  int clear_op(const GpuSurfaceDesc* surface, const GpuStateSnapshot* state, uint32_t flags,
               uint32_t colour, uint32_t zs) {
    fence_handover();
    ensure_device();
    if (trace.file) {
      const std::string line = trace_clear_text(surface->address, *state, flags, colour, zs);
      std::fputs(line.c_str(), trace.file);
    }
    GpuRenderTarget* t = gpu_target_for_surface(*surface);
    if (!t) return 0;
    const GpuStateSnapshot& s = *state;
    GpuDepthBuffer* z = s.v[15] && (flags & 3)
                            ? gpu_depth_for_surface(s.v[15], t->info.width, t->info.height)
                            : nullptr;
    const ClearPlan p = clear_plan(t->info.width, t->info.height, *surface, s, colour, zs);
    if (clear_by_views(p, flags)) {
      // The four bits of 0xF0 are the colour channels. The view is cleared when all four are set,
      // since ClearRenderTargetView cannot leave a channel out.
      if ((flags & 0xF0) == 0xF0) {
        float c[4];
        argb_to_floats(p.colour, c);
        ctx->ClearRenderTargetView(t->rtv, c);
        note_present_source(t);
      }
      if (z)
        ctx->ClearDepthStencilView(z->dsv, flags & 3, clear_depth_value(p),
                                   static_cast<UINT8>(p.stencil));
      return 0;
    }
    // Both live on the stack, which is enough: gpu_draw_submit copies the vertices into the ring
    // before it returns and keeps no pointer to the state.
    GpuVertex v[6];
    GpuStateSnapshot qs;
    clear_quad(p, flags, s.v[15], z != nullptr, v, &qs);
    GpuDrawArgs a{};
    a.vertices = v;
    a.vertex_count = 6;
    a.state = &qs;
    gpu_draw_submit(t, z, a);
    return 0;
  }

  int prepare_vertex_program_op(uint64_t hash, const uint32_t* words, uint32_t count,
                                uint32_t input_mask) {
    // A known program is answered from its entry, failed ones with 0. The entry is added with a
    // null shader before the translation, so each program is translated and compiled once.
    if (VertexShaderEntry* e = gpu_vertex_shader_find(hash)) return e->value ? 1 : 0;
    ensure_device();
    VertexShaderEntry* e = vertex_shaders.add(hash & 0xFF, hash, nullptr);
    const std::string text = vsh_to_hlsl(
        words, count, input_mask, config.pixel_shift,
        compiler_knows_clip_distance() ? VshNearClip::kClipDistance : VshNearClip::kPixelShader);
    if (config.vsh_dump) {
      // The number goes up with each program even when its file cannot be written, so the numbers
      // follow the order in which the programs first came.
      const std::string path = vsh_dump_path(config.vsh_dump_dir, vsh_dump_number++, count);
      if (dump_path_fits(path, vsh_dump_refused, "[gpu] RECOMP_VSH_DUMP_DIR", config.vsh_dump_dir,
                         "a shader dump's path there passes 259 characters; the shaders are not "
                         "written")) {
        if (FILE* f = std::fopen(path.c_str(), "w")) {
          std::fputs(text.c_str(), f);
          std::fclose(f);
        }
      }
    }
    const int64_t t0 = gpu_qpc_now();
    // A program whose text does not compile is reported once and remembered: its draws are
    // transformed on the processor for the rest of the run.
    std::string message;
    ID3DBlob* b = gpu_compile_hlsl(text.c_str(), text.size(), "vs_5_0", false, &message);
    const double ms = static_cast<double>(gpu_qpc_now() - t0) * 1000.0 / static_cast<double>(qpc_freq());
    if (!b) {
      char what[96];
      std::snprintf(what, sizeof what, "vertex program %016llX is transformed on the processor",
                    static_cast<unsigned long long>(hash));
      report_guest_shader_failure(what, ++vs_failures, text.c_str(), text.size(), message);
      return 0;
    }
    const HRESULT hr = dev->CreateVertexShader(b->GetBufferPointer(), b->GetBufferSize(), nullptr,
                                               &e->value);
    if (FAILED(hr))
      gpu_check_fail("ID3D11Device_CreateVertexShader(s_dev, ID3D10Blob_GetBufferPointer(b), "
                     "ID3D10Blob_GetBufferSize(b), NULL, &e->vs)",
                     hr);
    b->Release();
    std::fprintf(stderr, "[gpu] vertex program %016llX: %u ins, inputs %04X, %.1f ms\n",
                 static_cast<unsigned long long>(hash), count, input_mask, ms);
    return 1;
  }

  // Ends a frame. Messages come first, so that a resize among them is handled before drawing. The
  // probes and the trace then read the targets as the draws left them, the blit and the
  // screenshots follow, and Present and the pacing close the frame. Only then does the frame
  // number move on.
  void present_op() {
    ensure_device();
    if (last_present_end) stats.outside_ticks += gpu_qpc_now() - last_present_end;
    gpu_pump_messages();
    if (window_take_resize(window)) {
      // ResizeBuffers fails while something still refers to a back buffer. The view is released,
      // the output unbound, and the flush makes the device carry out the put-off destruction.
      com_release(back_rtv);
      ctx->OMSetRenderTargets(0, nullptr, nullptr);
      bound_target = nullptr;
      ctx->Flush();
      // The zeros and the unknown format keep the buffer count and format and take the size from
      // the window. The flag must be the one the swap chain was made with.
      GPU_CHECK(swap_chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN,
                                      tearing ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0));
      gpu_create_back_buffer_view();
    }
    uint32_t pitch = 0;
    fb_display_mode_get(&pitch);
    {
      TargetInfo infos[kTableSize];
      for (int i = 0; i < target_count; ++i) infos[i] = targets[i].info;
      // Given the pitch that the title displays, it can move the present source to another target.
      // It must run before the readers of present below, which are the luma monitor, the trace and
      // the blit.
      present_source_follow_pitch(present, infos, target_count, frame, pitch);
    }
    gpu_luma_monitor();
    gpu_bloom_probe();
    gpu_trace_end();
    frame_trace_begin(trace, frame);
    present_blit();
    // Before Present, because with the flip-discard model the back buffer's contents are undefined
    // after it.
    gpu_screenshot();
    const int64_t t = gpu_qpc_now();
    // Tearing is allowed only with a sync interval of 0, so the flag is given just when vertical
    // sync is off and the swap chain supports it.
    const UINT flags = g_settings.vsync == 0 && tearing ? DXGI_PRESENT_ALLOW_TEARING : 0;
    const HRESULT hr = swap_chain->Present(g_settings.vsync ? 1 : 0, flags);
    stats.present_ticks += gpu_qpc_now() - t;
    // A lost device is fatal, as its textures and shaders are gone and nothing here makes them
    // anew. Other failures are counted and reported now and then, and the run goes on.
    if (hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_RESET) {
      std::fprintf(stderr, "[gpu] device removed: 0x%08lX\n",
                   static_cast<unsigned long>(dev->GetDeviceRemovedReason()));
      gpu_check_fail("IDXGISwapChain1_Present(s_swap, s_vsync, flags)", hr);
    }
    if (FAILED(hr) && report_count(++present_failures))
      std::fprintf(stderr, "[gpu] Present failed: 0x%08lX (%u so far)\n",
                   static_cast<unsigned long>(hr), present_failures);
    if (SUCCEEDED(hr)) frame_presented_note();  // the title has shown a frame
    pace();
    if (frame % 300 == 0) {
      std::fprintf(stderr, "[gpt] frame %u present %08X:", frame,
                   present.index >= 0 ? targets[present.index].info.address : 0);
      for (int i = 0; i < target_count; ++i) {
        std::fprintf(stderr, " %08X=%ud/%ut", targets[i].info.address, targets[i].draws,
                     targets[i].tris);
        targets[i].draws = targets[i].tris = 0;
      }
      std::fprintf(stderr, "\n");
    }
    // The blit has replaced the shaders, the state objects and the input layout, so the next draw
    // must set up its pipeline from the start.
    pipeline_mode = 0;
    gpu_forget_bindings();
    ++stats.frames;
    // Advanced after all reports of this frame. Textures compare their hashed_frame with this
    // number, so from here on each one is hashed again at its next use.
    ++frame;
    present_source_frame_end(present);
    // At 59.94 frames a second this comes about every 68 seconds.
    if (frame % 4096 == 0) gpu_texture_sweep();
    statistics();
  }

  // --- for tests and tools -----------------------------------------------------------------------

  void target_size(uint32_t address, uint32_t* w, uint32_t* h) const {
    *w = *h = 0;
    for (int i = 0; i < target_count; ++i)
      if (targets[i].info.address == address) {
        *w = targets[i].info.width;
        *h = targets[i].info.height;
      }
  }

  bool read_target(uint32_t address, std::vector<uint32_t>* pixels, uint32_t* width,
                   uint32_t* height) {
    for (int i = 0; i < target_count; ++i) {
      GpuRenderTarget& t = targets[i];
      if (t.info.address != address) continue;
      D3D11_TEXTURE2D_DESC d;
      D3D11_MAPPED_SUBRESOURCE m;
      ID3D11Texture2D* staging = staging_copy(t.texture, &m, &d);
      if (!staging) return false;
      pixels->resize(size_t{d.Width} * d.Height);
      // Copied row by row, because the mapped rows can be longer than the picture's width × 4
      // bytes.
      for (uint32_t y = 0; y < d.Height; ++y)
        std::memcpy(pixels->data() + size_t{y} * d.Width,
                    static_cast<const uint8_t*>(m.pData) + size_t{y} * m.RowPitch, d.Width * 4);
      ctx->Unmap(staging, 0);
      staging->Release();
      *width = d.Width;
      *height = d.Height;
      return true;
    }
    return false;
  }

  // Where a D24_UNORM_S8_UINT texel read back holds its depth: the low 24 bits, as Direct3D 11
  // lays it out, or the high ones (Wine's): found once from a texel cleared to depth 1 and
  // stencil 0 (the shift of the depth's bits; -1 when the probe could not be made).
  int depth_shift = -2;
  int depth_readback_shift() {
    if (depth_shift != -2) return depth_shift;
    // Set before the probe, so a failure anywhere below is remembered and not tried again at each
    // call.
    depth_shift = -1;
    const D3D11_TEXTURE2D_DESC d =
        d3d11_plain_texture_desc(1, 1, DXGI_FORMAT_D24_UNORM_S8_UINT, 1, D3D11_BIND_DEPTH_STENCIL);
    ID3D11Texture2D* probe = nullptr;
    ID3D11DepthStencilView* view = nullptr;
    if (SUCCEEDED(dev->CreateTexture2D(&d, nullptr, &probe)) &&
        SUCCEEDED(dev->CreateDepthStencilView(probe, nullptr, &view))) {
      ctx->ClearDepthStencilView(view, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
      D3D11_TEXTURE2D_DESC sd;
      D3D11_MAPPED_SUBRESOURCE m;
      if (ID3D11Texture2D* staging = staging_copy(probe, &m, &sd)) {
        uint32_t texel;
        std::memcpy(&texel, m.pData, 4);
        // Depth 1 is 0xFFFFFF in 24 bits and the stencil is 0. A texel of 0x00FFFFFF thus has its
        // depth in the low bits, shift 0, and 0xFFFFFF00 in the high ones, shift 8. Another value
        // gives -1, and read_depth then answers false.
        depth_shift = texel == 0xFFFFFF ? 0 : texel == 0xFFFFFF00u ? 8 : -1;
        ctx->Unmap(staging, 0);
        staging->Release();
      }
    }
    com_release(view);
    com_release(probe);
    return depth_shift;
  }

  bool read_depth(uint32_t address, std::vector<uint32_t>* values, uint32_t* width,
                  uint32_t* height) {
    const int shift = depth_readback_shift();
    if (shift < 0) return false;
    for (int i = 0; i < depth_count; ++i) {
      GpuDepthBuffer& z = depths[i];
      if (z.address != address) continue;
      D3D11_TEXTURE2D_DESC d;
      D3D11_MAPPED_SUBRESOURCE m;
      ID3D11Texture2D* staging = staging_copy(z.texture, &m, &d);
      if (!staging) return false;
      values->resize(size_t{d.Width} * d.Height);
      for (uint32_t y = 0; y < d.Height; ++y) {
        const auto* row = static_cast<const uint8_t*>(m.pData) + size_t{y} * m.RowPitch;
        // With shift 8 a texel of 0x80000012 gives 0x800000; with shift 0 the mask removes the
        // stencil from the top byte.
        for (uint32_t x = 0; x < d.Width; ++x) {
          uint32_t texel;
          std::memcpy(&texel, row + 4 * x, 4);
          (*values)[size_t{y} * d.Width + x] = (texel >> shift) & 0xFFFFFF;
        }
      }
      ctx->Unmap(staging, 0);
      staging->Release();
      *width = d.Width;
      *height = d.Height;
      return true;
    }
    return false;
  }

};

// --- the back end as one record ----------------------------------------------------------------

GpuD3d11Backend* gpu_d3d11_create(const GpuD3d11Config& config, const GpuInputHooks& ops) {
  // The parentheses matter: they set the members without an initialiser to zero, and the code
  // relies on null pointers, zero counts and cleared flags from the start. Without them, or with a
  // constructor written by hand, these members would hold garbage.
  auto* b = new GpuD3d11Backend();
  b->config = config;
  b->input = ops;
  // The texture dumps and the trace keep their own copies of their switches, so a later change of
  // config would not reach them.
  b->tex_dumps.on = config.tex_dump;
  b->tex_dumps.dir = config.tex_dump_dir;
  b->trace.folder = config.dump_dir;
  b->trace.trap = config.trap;
  return b;
}

void gpu_d3d11_destroy(GpuD3d11Backend* backend) {
  if (backend == nullptr) return;
  GpuD3d11Backend* expected = backend;
  // Clears the current back end only if it is this one; another that has been made current stays.
  // It happens before release, so the operations no longer find a record that is being taken
  // apart.
  s_current.compare_exchange_strong(expected, nullptr);
  backend->release();
  delete backend;
}

void gpu_d3d11_set_current(GpuD3d11Backend* backend) {
  // Pairs with the acquire load in gpu_d3d11_current: a thread that sees the pointer also sees the
  // record as gpu_d3d11_create filled it. The previous back end is not destroyed, which is left to
  // its owner.
  s_current.store(backend, std::memory_order_release);
}

GpuD3d11Backend* gpu_d3d11_current() { return s_current.load(std::memory_order_acquire); }

// --- the operations on the current back end ------------------------------------------------------

void gpu_d3d11_register(StartupHooks& startup) {
  // Only stores the function. No back end, window or device is made by registering.
  startup.gpu_backend_install = gpu_backend_install;
}

void gpu_backend_install() {
  // A back end set earlier, for example by a test, is kept. The operations and the pass counter
  // are handed over in either case.
  if (gpu_d3d11_current() == nullptr)
    gpu_d3d11_set_current(gpu_d3d11_create(gpu_d3d11_config_from_switches(), gpu_input_hooks()));
  gpu_set_backend(&kOps);
  gpu_set_mirror_pass_counter(gpu_stats_note_mirror_pass);
}
const GpuBackendOps* gpu_backend_ops() { return &kOps; }

void gpu_fence_handover() {
  if (GpuD3d11Backend* b = gpu_d3d11_current()) b->fence_handover();
}

void gpu_stats_note_mirror_pass() {
  if (GpuD3d11Backend* b = gpu_d3d11_current()) b->note_mirror_pass();
}

// Like the functions around it, this reads the current back end once and uses that one pointer for
// the whole call.
int gpu_backend_draw(const GpuSurfaceDesc* surface, const GpuDrawArgs* args) {
  GpuD3d11Backend* b = gpu_d3d11_current();
  return b ? b->draw_op(surface, args) : 0;
}

int gpu_backend_clear(const GpuSurfaceDesc* surface, const GpuStateSnapshot* state, uint32_t flags,
                      uint32_t colour, uint32_t zs) {
  GpuD3d11Backend* b = gpu_d3d11_current();
  return b ? b->clear_op(surface, state, flags, colour, zs) : 0;
}

int gpu_backend_prepare_vertex_program(uint64_t hash, const uint32_t* words, uint32_t count,
                                       uint32_t input_mask) {
  GpuD3d11Backend* b = gpu_d3d11_current();
  return b ? b->prepare_vertex_program_op(hash, words, count, input_mask) : 0;
}

void gpu_backend_present() {
  if (GpuD3d11Backend* b = gpu_d3d11_current()) b->present_op();
}

void gpu_backend_idle() {
  if (GpuD3d11Backend* b = gpu_d3d11_current()) b->idle_op();
}

// --- for tests and tools -------------------------------------------------------------------------

void gpu_backend_device_init() {
  if (GpuD3d11Backend* b = gpu_d3d11_current()) b->ensure_device();
}

// 0 without a back end, and 1 before the device is made, as the scale is chosen in
// gpu_device_init.
uint32_t gpu_backend_scale() {
  const GpuD3d11Backend* b = gpu_d3d11_current();
  return b ? b->scale : 0;
}
int gpu_backend_target_count() {
  const GpuD3d11Backend* b = gpu_d3d11_current();
  return b ? b->target_count : 0;
}
// The number moves on at the end of present_op, so during a frame it is the count of the presents
// finished before it.
uint32_t gpu_backend_frame() {
  const GpuD3d11Backend* b = gpu_d3d11_current();
  return b ? b->frame : 0;
}
void* gpu_backend_window() {
  const GpuD3d11Backend* b = gpu_d3d11_current();
  return b ? b->hwnd : nullptr;
}
uint32_t gpu_backend_pixel_shader_count() {
  const GpuD3d11Backend* b = gpu_d3d11_current();
  return b ? b->ps_count : 0;
}
uint32_t gpu_backend_state_objects_made() {
  const GpuD3d11Backend* b = gpu_d3d11_current();
  return b ? b->state_objects_made : 0;
}
uint32_t gpu_backend_pixel_shader_failures() {
  const GpuD3d11Backend* b = gpu_d3d11_current();
  return b ? b->ps_failures : 0;
}
uint32_t gpu_backend_vertex_program_failures() {
  const GpuD3d11Backend* b = gpu_d3d11_current();
  return b ? b->vs_failures : 0;
}
uint32_t gpu_backend_skipped_draws() {
  const GpuD3d11Backend* b = gpu_d3d11_current();
  return b ? b->skipped_draws : 0;
}

void gpu_backend_target_size(uint32_t address, uint32_t* w, uint32_t* h) {
  *w = *h = 0;
  if (const GpuD3d11Backend* b = gpu_d3d11_current()) b->target_size(address, w, h);
}

bool gpu_backend_read_target(uint32_t address, std::vector<uint32_t>* pixels, uint32_t* width,
                             uint32_t* height) {
  GpuD3d11Backend* b = gpu_d3d11_current();
  return b != nullptr && b->read_target(address, pixels, width, height);
}

bool gpu_backend_read_depth(uint32_t address, std::vector<uint32_t>* values, uint32_t* width,
                            uint32_t* height) {
  GpuD3d11Backend* b = gpu_d3d11_current();
  return b != nullptr && b->read_depth(address, values, width, height);
}

void gpu_backend_screenshot_at_next_present(const char* path) {
  if (GpuD3d11Backend* b = gpu_d3d11_current()) {
    // The lock is needed because the device thread takes the path out in gpu_screenshot. A second
    // request before the next present replaces the first.
    const std::lock_guard<std::mutex> hold(b->next_shot_lock);
    b->next_shot = path;
  }
}
