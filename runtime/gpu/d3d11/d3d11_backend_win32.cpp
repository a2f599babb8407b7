// The Direct3D 11 back end: device and game window, draws with cached state objects and a vertex
// ring, render targets and depth buffers by guest address, combiner pixel shaders compiled at run
// time, clears, present with letterboxing and 59.94 Hz pacing, screenshots and statistics.
// Only the NV2A device thread runs any of this (the window procedure included: present pumps the
// window's messages), so nothing here is locked.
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
#include <string>
#include <vector>

#include "runtime/core/env_switches.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/settings.h"
#include "runtime/core/startup_hooks.h"
#include "runtime/gpu/d3d11/combiner_hlsl.h"
#include "runtime/gpu/d3d11/d3d11_backend.h"
#include "runtime/gpu/d3d11/d3d11_diag.h"
#include "runtime/gpu/d3d11/d3d11_logic.h"
#include "runtime/gpu/d3d11/gpu_input_hooks.h"
#include "runtime/gpu/d3d11/texture_cache.h"
#include "runtime/gpu/d3d11/vsh_hlsl.h"
#include "runtime/gpu/gpu_mem.h"
#include "runtime/gpu/software/sw_diag.h"
#include "runtime/gpu/software/texture_decode.h"
#include "runtime/kernel/files/io.h"
#include "runtime/video/com_release_win32.h"
#include "runtime/video/device/d3d11_texture_desc_win32.h"

namespace {

// --- device and window -------------------------------------------------------------------------

HWND s_hwnd;
ID3D11Device* s_dev;
ID3D11DeviceContext* s_ctx;
IDXGISwapChain1* s_swap;
ID3D11RenderTargetView* s_back_rtv;
int s_tearing;
uint32_t s_scale = 1;
int s_widescreen;
int s_fullscreen;
// Switches read when the device is made (RECOMP_GPU_NOWBUF, RECOMP_GPU_PXSHIFT).
bool s_no_wbuf;
double s_pixel_shift;
RECT s_saved_rect;
int s_resize_pending;
ID3D11Buffer* s_vb;
ID3D11Buffer* s_vs_cb;
ID3D11Buffer* s_ps_cb;
ID3D11VertexShader* s_vs;
ID3D11InputLayout* s_layout;
ID3D11VertexShader* s_blit_vs;
ID3D11PixelShader* s_blit_ps;
ID3D11SamplerState* s_blit_sampler;
ID3D11RasterizerState* s_raster;
ID3D11ShaderResourceView* s_white_tex;
ID3D11ShaderResourceView* s_white_cube;

constexpr uint32_t kVertexRing = 0x4000000;
constexpr uint32_t kMaxSurfaceSide = 4096;

using D3DCompileFn = HRESULT(WINAPI*)(LPCVOID, SIZE_T, LPCSTR, const D3D_SHADER_MACRO*,
                                      ID3DInclude*, LPCSTR, LPCSTR, UINT, UINT, ID3DBlob**,
                                      ID3DBlob**);
D3DCompileFn s_compile;

[[noreturn]] void gpu_check_fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "[gpu] %s failed: 0x%08lX\n", what, static_cast<unsigned long>(hr));
  std::fflush(stderr);
  ExitProcess(1);
}

#define GPU_CHECK(call)                         \
  do {                                          \
    const HRESULT hr_ = (call);                 \
    if (FAILED(hr_)) gpu_check_fail(#call, hr_); \
  } while (0)

// A power of ten: the counts at which a repeating report prints.
bool report_count(uint32_t n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}

// Compiles HLSL text for "vs_5_0" or "ps_5_0". A fixed shader of the back end that fails ends
// the process; a shader made from guest state (`fatal` false) is reported and null returned.
ID3DBlob* gpu_compile_hlsl(const char* text, size_t length, const char* target, bool fatal) {
  if (!s_compile) {
    HMODULE m = LoadLibraryA("d3dcompiler_47.dll");
    if (!m) gpu_check_fail("LoadLibraryA(\"d3dcompiler_47.dll\")", HRESULT_FROM_WIN32(GetLastError()));
    s_compile = reinterpret_cast<D3DCompileFn>(reinterpret_cast<void*>(GetProcAddress(m, "D3DCompile")));
    if (!s_compile)
      gpu_check_fail("GetProcAddress(m, \"D3DCompile\")", HRESULT_FROM_WIN32(GetLastError()));
  }
  ID3DBlob* code = nullptr;
  ID3DBlob* errors = nullptr;
  const HRESULT hr =
      s_compile(text, length, nullptr, nullptr, nullptr, "main", target, 0, 0, &code, &errors);
  if (FAILED(hr)) {
    std::fprintf(stderr, "[gpu] shader failed:\n%s\n--\n%s\n", text,
                 errors ? static_cast<const char*>(errors->GetBufferPointer()) : "?");
    std::fflush(stderr);
    if (fatal) ExitProcess(1);
    if (errors) errors->Release();
    if (code) code->Release();
    return nullptr;
  }
  if (errors) errors->Release();
  return code;
}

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
  GPU_CHECK(s_dev->CreateTexture2D(&d, sd, &tex));
  ID3D11ShaderResourceView* srv = nullptr;
  GPU_CHECK(s_dev->CreateShaderResourceView(tex, nullptr, &srv));
  tex->Release();
  return srv;
}

int64_t gpu_qpc_now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}
int64_t qpc_freq() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return f.QuadPart;
}

void gpu_pump_messages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void gpu_create_back_buffer_view() {
  ID3D11Texture2D* back = nullptr;
  GPU_CHECK(s_swap->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back)));
  GPU_CHECK(s_dev->CreateRenderTargetView(back, nullptr, &s_back_rtv));
  back->Release();
}

void gpu_toggle_fullscreen(HWND w) {
  if (!s_fullscreen) {
    GetWindowRect(w, &s_saved_rect);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    RECT r{0, 0, 1920, 1080};
    if (GetMonitorInfoA(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi)) r = mi.rcMonitor;
    SetWindowLongA(w, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED);
  } else {
    SetWindowLongA(w, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetWindowPos(w, HWND_NOTOPMOST, s_saved_rect.left, s_saved_rect.top,
                 s_saved_rect.right - s_saved_rect.left, s_saved_rect.bottom - s_saved_rect.top,
                 SWP_FRAMECHANGED);
  }
  s_fullscreen = !s_fullscreen;
}

void gpu_remember_window_size(HWND w) {
  if (s_fullscreen || IsIconic(w) || IsZoomed(w)) return;
  RECT r;
  if (!GetClientRect(w, &r)) return;
  const int cw = r.right - r.left, ch = r.bottom - r.top;
  if (cw == g_settings.window_width && ch == g_settings.window_height) return;
  g_settings.window_width = cw;
  g_settings.window_height = ch;
  settings_write_int("WindowWidth", cw);
  settings_write_int("WindowHeight", ch);
}

LRESULT CALLBACK gpu_backend_wndproc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
    case WM_DESTROY:
      ShowWindow(w, SW_HIDE);
      file_wait_writes_settled(1500, 8000);
      std::fflush(stdout);
      std::fflush(stderr);
      ExitProcess(0);
      return 0;
    case WM_SIZE:
      s_resize_pending = 1;
      return 0;
    case WM_SYSCHAR:
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT && gpu_input_hooks().mkb_capture_active &&
          gpu_input_hooks().mkb_capture_active()) {
        SetCursor(nullptr);
        return 1;
      }
      break;
    case WM_SYSKEYDOWN:
      if (wp == VK_RETURN) {
        gpu_toggle_fullscreen(w);
        g_settings.fullscreen = s_fullscreen;
        settings_write_int("Fullscreen", s_fullscreen);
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

void gpu_device_init() {
  // 1. Size, scale, widescreen.
  int cw = g_settings.window_width, ch = g_settings.window_height;
  s_no_wbuf = env_set(EnvSwitch::kGpuNoWbuf);
  s_pixel_shift = env_real(EnvSwitch::kGpuPxShift);
  s_scale = static_cast<uint32_t>(std::max(g_settings.render_scale, 0));
  if (env_set(EnvSwitch::kVideoFlags) && (env_int(EnvSwitch::kVideoFlags) & 1)) s_widescreen = 1;
  if (env_int(EnvSwitch::kGpuScale) > 0)
    s_scale = static_cast<uint32_t>(std::min<int64_t>(env_int(EnvSwitch::kGpuScale), 0xFFFF));
  // 2-3. The window.
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = gpu_backend_wndproc;
  wc.hInstance = inst;
  wc.hIcon = LoadIconA(inst, MAKEINTRESOURCEA(1));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = "TorvaleQevGpu";
  RegisterClassA(&wc);
  RECT r{0, 0, cw, ch};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  s_hwnd = CreateWindowExA(0, "TorvaleQevGpu", "Torvale: The Ember Road",
                           WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst, nullptr);
  if (!s_hwnd) gpu_check_fail("CreateWindowExA(0, \"TorvaleQevGpu\", ...)", HRESULT_FROM_WIN32(GetLastError()));
  if (g_settings.fullscreen) gpu_toggle_fullscreen(s_hwnd);
  // 4. Automatic scale from the monitor.
  if (s_scale == 0) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    int mw = 1920, mh = 1080;
    if (GetMonitorInfoA(MonitorFromWindow(s_hwnd, MONITOR_DEFAULTTONEAREST), &mi)) {
      mw = mi.rcMonitor.right - mi.rcMonitor.left;
      mh = mi.rcMonitor.bottom - mi.rcMonitor.top;
    }
    s_scale = auto_render_scale(mw, mh, s_widescreen);
  }
  // A scale the texture limit cannot hold for a standard-definition target is lowered.
  const uint32_t bounded = bounded_render_scale(s_scale, 640, 480);
  if (bounded != s_scale) {
    std::fprintf(stderr, "[gpu] render scale %u lowered to %u (texture size limit)\n", s_scale,
                 bounded);
    s_scale = bounded;
  }
  // 5. Device.
  D3D_FEATURE_LEVEL want = D3D_FEATURE_LEVEL_11_0;
  GPU_CHECK(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr,
                              D3D11_CREATE_DEVICE_BGRA_SUPPORT, &want, 1, D3D11_SDK_VERSION, &s_dev,
                              nullptr, &s_ctx));
  // 6. Factory and tearing support.
  IDXGIDevice* dxgi = nullptr;
  GPU_CHECK(s_dev->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgi)));
  IDXGIAdapter* adapter = nullptr;
  GPU_CHECK(dxgi->GetAdapter(&adapter));
  IDXGIFactory2* factory = nullptr;
  GPU_CHECK(adapter->GetParent(__uuidof(IDXGIFactory2), reinterpret_cast<void**>(&factory)));
  IDXGIFactory5* f5 = nullptr;
  if (SUCCEEDED(factory->QueryInterface(__uuidof(IDXGIFactory5), reinterpret_cast<void**>(&f5)))) {
    BOOL allow = FALSE;
    if (SUCCEEDED(f5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allow,
                                          sizeof allow)))
      s_tearing = allow ? 1 : 0;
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
  sc.Flags = s_tearing ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0;
  GPU_CHECK(factory->CreateSwapChainForHwnd(s_dev, s_hwnd, &sc, nullptr, nullptr, &s_swap));
  factory->MakeWindowAssociation(s_hwnd, DXGI_MWA_NO_ALT_ENTER);
  factory->Release();
  adapter->Release();
  dxgi->Release();
  gpu_create_back_buffer_view();
  // 8. Buffers.
  auto dynamic_buffer = [](UINT size, UINT bind, ID3D11Buffer** out, const char* what) {
    D3D11_BUFFER_DESC bd{};
    bd.ByteWidth = size;
    bd.Usage = D3D11_USAGE_DYNAMIC;
    bd.BindFlags = bind;
    bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    const HRESULT hr = s_dev->CreateBuffer(&bd, nullptr, out);
    if (FAILED(hr)) gpu_check_fail(what, hr);
  };
  dynamic_buffer(kVertexRing, D3D11_BIND_VERTEX_BUFFER, &s_vb,
                 "ID3D11Device_CreateBuffer(s_dev, &bd, NULL, &s_vb)");
  dynamic_buffer(16, D3D11_BIND_CONSTANT_BUFFER, &s_vs_cb,
                 "ID3D11Device_CreateBuffer(s_dev, &bd, NULL, &s_vs_cb)");
  dynamic_buffer(400, D3D11_BIND_CONSTANT_BUFFER, &s_ps_cb,
                 "ID3D11Device_CreateBuffer(s_dev, &bd, NULL, &s_ps_cb)");
  // 9. Fixed shaders.
  ID3DBlob* b = gpu_compile_hlsl(kFixedVertexShader, std::strlen(kFixedVertexShader), "vs_5_0", true);
  GPU_CHECK(s_dev->CreateVertexShader(b->GetBufferPointer(), b->GetBufferSize(), nullptr, &s_vs));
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
  GPU_CHECK(s_dev->CreateInputLayout(kLayout, 8, b->GetBufferPointer(), b->GetBufferSize(),
                                     &s_layout));
  b->Release();
  b = gpu_compile_hlsl(kBlitVertexShader, std::strlen(kBlitVertexShader), "vs_5_0", true);
  GPU_CHECK(s_dev->CreateVertexShader(b->GetBufferPointer(), b->GetBufferSize(), nullptr,
                                      &s_blit_vs));
  b->Release();
  b = gpu_compile_hlsl(kBlitPixelShader, std::strlen(kBlitPixelShader), "ps_5_0", true);
  GPU_CHECK(s_dev->CreatePixelShader(b->GetBufferPointer(), b->GetBufferSize(), nullptr,
                                     &s_blit_ps));
  b->Release();
  // 10. Rasterizer.
  D3D11_RASTERIZER_DESC rd{};
  rd.FillMode = D3D11_FILL_SOLID;
  rd.CullMode = D3D11_CULL_NONE;
  rd.FrontCounterClockwise = FALSE;
  rd.DepthClipEnable = FALSE;
  rd.ScissorEnable = TRUE;
  GPU_CHECK(s_dev->CreateRasterizerState(&rd, &s_raster));
  // 11. Blit sampler.
  D3D11_SAMPLER_DESC sd{};
  sd.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
  sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
  sd.MaxLOD = FLT_MAX;
  GPU_CHECK(s_dev->CreateSamplerState(&sd, &s_blit_sampler));
  // 12. White textures.
  s_white_tex = gpu_make_white_texture(false);
  s_white_cube = gpu_make_white_texture(true);
  std::fprintf(stderr, "[gpu] D3D11 up, scale %u, tearing %d\n", s_scale, s_tearing);
}

// --- render targets and depth buffers ----------------------------------------------------------

struct GpuRenderTarget {
  TargetInfo info;
  uint32_t draws, tris;
  ID3D11Texture2D* texture;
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
constexpr int kTableSize = 64;
GpuRenderTarget s_targets[kTableSize];
int s_target_count;
GpuDepthBuffer s_depths[kTableSize];
int s_depth_count;

uint32_t s_frame;

// Draw-path bindings (forgotten by present and by the target code).
int s_pipeline_mode;
GpuRenderTarget* s_bound_target;
GpuDepthBuffer* s_bound_depth;
ID3D11ShaderResourceView* s_bound_srv[4];
ID3D11PixelShader* s_cur_ps;
ID3D11BlendState* s_cur_blend;
uint32_t s_cur_blend_colour;
ID3D11DepthStencilState* s_cur_dss;
uint32_t s_cur_stencil_ref;
uint8_t s_ps_cb_copy[400];
bool s_ps_cb_valid;
uint32_t s_vb_pos;
Rect32 s_scissor_last;
bool s_scissor_valid;
uint32_t s_scissor_reports;
uint32_t s_draws, s_tris, s_new_shaders, s_uploads, s_tex_checks, s_upload_bytes;
uint64_t s_max_area;
GpuRenderTarget* s_present_source;
int64_t s_draw_ticks;
uint32_t s_skipped_surfaces;

void gpu_unbind_textures() {
  ID3D11ShaderResourceView* none[4] = {};
  if (s_ctx) s_ctx->PSSetShaderResources(0, 4, none);
  for (auto& v : s_bound_srv) v = nullptr;
}

void gpu_make_target_texture(uint32_t w, uint32_t h, bool with_rtv, ID3D11Texture2D** tex,
                             ID3D11RenderTargetView** rtv, ID3D11ShaderResourceView** srv) {
  const D3D11_TEXTURE2D_DESC d = d3d11_plain_texture_desc(
      w, h, DXGI_FORMAT_B8G8R8A8_UNORM, 1,
      D3D11_BIND_SHADER_RESOURCE | (with_rtv ? D3D11_BIND_RENDER_TARGET : 0));
  GPU_CHECK(s_dev->CreateTexture2D(&d, nullptr, tex));
  if (with_rtv) GPU_CHECK(s_dev->CreateRenderTargetView(*tex, nullptr, rtv));
  GPU_CHECK(s_dev->CreateShaderResourceView(*tex, nullptr, srv));
}


void gpu_target_release_copy(GpuRenderTarget& t) {
  com_release(t.copy_srv);
  com_release(t.copy_texture);
}

int gpu_target_alloc() {
  if (s_target_count < kTableSize) return s_target_count++;
  TargetInfo infos[kTableSize];
  for (int i = 0; i < kTableSize; ++i) infos[i] = s_targets[i].info;
  const int bound = s_bound_target ? static_cast<int>(s_bound_target - s_targets) : -1;
  const int source = s_present_source ? static_cast<int>(s_present_source - s_targets) : -1;
  const int v = target_victim(infos, kTableSize, s_frame, bound, source);
  GpuRenderTarget& t = s_targets[v];
  std::fprintf(stderr, "[gpu] evict target %08X %ux%u, unused for %u frames\n", t.info.address,
               t.info.width, t.info.height, s_frame - t.info.last_frame);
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
  if (w != 0 && h != 0 && w <= kMaxSurfaceSide && h <= kMaxSurfaceSide &&
      uint64_t{w} * s_scale <= kD3dMaxTextureSize && uint64_t{h} * s_scale <= kD3dMaxTextureSize)
    return true;
  if (report_count(++s_skipped_surfaces))
    std::fprintf(stderr, "[gpu] %s %08X of %ux%u skipped (size out of range; %u so far)\n", what,
                 address, w, h, s_skipped_surfaces);
  return false;
}

GpuRenderTarget* gpu_target_for_surface(const GpuSurfaceDesc& s) {
  int i = 0;
  for (; i < s_target_count; ++i)
    if (s_targets[i].info.address == s.address) break;
  if (i < s_target_count) {
    GpuRenderTarget& t = s_targets[i];
    if (uint64_t{s.width} * s.bytes_per_pixel > s.pitch ||
        (s.width <= t.info.width && s.height <= t.info.height)) {
      t.info.pitch = s.pitch;
      t.info.bytes_per_pixel = s.bytes_per_pixel;
      return &t;
    }
  }
  if (!surface_size_ok(s.address, s.width, s.height, "target")) return nullptr;
  if (i == s_target_count) i = gpu_target_alloc();
  GpuRenderTarget& t = s_targets[i];
  ID3D11Texture2D* old_tex = t.texture;
  ID3D11RenderTargetView* old_rtv = t.rtv;
  ID3D11ShaderResourceView* old_srv = t.srv;
  const uint32_t old_w = t.info.width, old_h = t.info.height;
  t.info.address = s.address;
  t.info.pitch = s.pitch;
  t.info.bytes_per_pixel = s.bytes_per_pixel;
  t.info.last_frame = s_frame;
  t.info.width = std::max(s.width, old_w);
  t.info.height = std::max(s.height, old_h);
  t.texture = nullptr;
  t.rtv = nullptr;
  t.srv = nullptr;
  gpu_make_target_texture(s_scale * t.info.width, s_scale * t.info.height, true, &t.texture,
                          &t.rtv, &t.srv);
  std::fprintf(stderr, "[gpu] target %08X %ux%u pitch %u bpp %u\n", t.info.address, t.info.width,
               t.info.height, t.info.pitch, t.info.bytes_per_pixel);
  const float black[4] = {0, 0, 0, 1};
  s_ctx->ClearRenderTargetView(t.rtv, black);
  if (old_tex) {
    D3D11_BOX box{0, 0, 0, s_scale * old_w, s_scale * old_h, 1};
    s_ctx->CopySubresourceRegion(t.texture, 0, 0, 0, 0, old_tex, 0, &box);
    if (s_bound_target == &t) {
      s_ctx->OMSetRenderTargets(0, nullptr, nullptr);
      s_bound_target = nullptr;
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
  if (s_depth_count < kTableSize) return s_depth_count++;
  TargetInfo infos[kTableSize];
  for (int i = 0; i < kTableSize; ++i)
    infos[i] = TargetInfo{s_depths[i].address, 0, 0, 0, 0, s_depths[i].last_frame};
  const int bound = s_bound_depth ? static_cast<int>(s_bound_depth - s_depths) : -1;
  const int v = target_victim(infos, kTableSize, s_frame, bound, -1);
  GpuDepthBuffer& z = s_depths[v];
  std::fprintf(stderr, "[gpu] evict depth %08X %ux%u, unused for %u frames\n", z.address, z.width,
               z.height, s_frame - z.last_frame);
  com_release(z.dsv);
  com_release(z.texture);
  z = GpuDepthBuffer{};
  return v;
}

GpuDepthBuffer* gpu_depth_for_surface(uint32_t zeta, uint32_t w, uint32_t h) {
  int i = 0;
  for (; i < s_depth_count; ++i)
    if (s_depths[i].address == zeta) break;
  if (i < s_depth_count && s_depths[i].width >= w && s_depths[i].height >= h) {
    s_depths[i].last_frame = s_frame;
    return &s_depths[i];
  }
  if (!surface_size_ok(zeta, std::max(w, i < s_depth_count ? s_depths[i].width : 0),
                       std::max(h, i < s_depth_count ? s_depths[i].height : 0), "depth"))
    return nullptr;
  if (i < s_depth_count) {
    GpuDepthBuffer& z = s_depths[i];
    if (s_bound_depth == &z) {
      s_ctx->OMSetRenderTargets(0, nullptr, nullptr);
      s_bound_depth = nullptr;
      s_bound_target = nullptr;
    }
    com_release(z.dsv);
    com_release(z.texture);
  } else {
    i = gpu_depth_alloc();
    s_depths[i] = GpuDepthBuffer{};
  }
  GpuDepthBuffer& z = s_depths[i];
  z.address = zeta;
  z.width = std::max(z.width, w);
  z.height = std::max(z.height, h);
  z.last_frame = s_frame;
  const D3D11_TEXTURE2D_DESC d =
      d3d11_plain_texture_desc(s_scale * z.width, s_scale * z.height, DXGI_FORMAT_D24_UNORM_S8_UINT,
                               1, D3D11_BIND_DEPTH_STENCIL);
  GPU_CHECK(s_dev->CreateTexture2D(&d, nullptr, &z.texture));
  GPU_CHECK(s_dev->CreateDepthStencilView(z.texture, nullptr, &z.dsv));
  s_ctx->ClearDepthStencilView(z.dsv, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
  std::fprintf(stderr, "[gpu] depth %08X %ux%u\n", z.address, z.width, z.height);
  return &z;
}

GpuRenderTarget* gpu_target_for_texture(const GpuTextureDesc& t, float* ox, float* oy) {
  TargetInfo infos[kTableSize];
  for (int i = 0; i < s_target_count; ++i) infos[i] = s_targets[i].info;
  const int i = target_for_texture(infos, s_target_count, s_frame, t.address, ox, oy);
  return i < 0 ? nullptr : &s_targets[i];
}

void gpu_target_make_copy(GpuRenderTarget& t) {
  if (!t.copy_texture)
    gpu_make_target_texture(s_scale * t.info.width, s_scale * t.info.height, false,
                            &t.copy_texture, nullptr, &t.copy_srv);
  gpu_unbind_textures();
  s_ctx->CopyResource(t.copy_texture, t.texture);
}

// --- state objects -----------------------------------------------------------------------------

template <typename Key, typename Object>
struct StateCache {
  static constexpr int kCapacity = 512;
  Key keys[kCapacity];
  Object* objects[kCapacity];
  int count = 0;
  // An object made while the cache is full is kept in a small ring of its own and released
  // when the ring comes round again, so that a full cache never leaks one object per draw.
  Object* overflow[8] = {};
  int overflow_next = 0;
  Object* find(const Key& k) {
    for (int i = 0; i < count; ++i)
      if (std::memcmp(&keys[i], &k, sizeof k) == 0) return objects[i];
    return nullptr;
  }
  void put_overflow(Object* o) {
    com_release(overflow[overflow_next]);
    overflow[overflow_next] = o;
    overflow_next = (overflow_next + 1) % 8;
  }
  void put(const Key& k, Object* o) {
    if (count < kCapacity) {
      keys[count] = k;
      objects[count++] = o;
      return;
    }
    com_release(overflow[overflow_next]);
    overflow[overflow_next] = o;
    overflow_next = (overflow_next + 1) % 8;
  }
};
StateCache<BlendKey, ID3D11BlendState> s_blend_cache;
StateCache<DepthStencilKey, ID3D11DepthStencilState> s_dss_cache;
uint32_t s_state_objects_made;

ID3D11BlendState* gpu_blend_state(const GpuStateSnapshot& s) {
  const BlendKey k = blend_key(s);
  if (ID3D11BlendState* o = s_blend_cache.find(k)) return o;
  D3D11_BLEND_DESC d{};
  auto& rt = d.RenderTarget[0];
  rt.BlendEnable = s.v[0] != 0;
  rt.SrcBlend = static_cast<D3D11_BLEND>(d3d_blend_factor(s.v[1], false));
  rt.DestBlend = static_cast<D3D11_BLEND>(d3d_blend_factor(s.v[2], false));
  rt.SrcBlendAlpha = static_cast<D3D11_BLEND>(d3d_blend_factor(s.v[1], true));
  rt.DestBlendAlpha = static_cast<D3D11_BLEND>(d3d_blend_factor(s.v[2], true));
  rt.BlendOp = rt.BlendOpAlpha = static_cast<D3D11_BLEND_OP>(d3d_blend_op(s.v[3]));
  rt.RenderTargetWriteMask = static_cast<UINT8>(d3d_write_mask(s.v[11]));
  ID3D11BlendState* o = nullptr;
  GPU_CHECK(s_dev->CreateBlendState(&d, &o));
  ++s_state_objects_made;
  s_blend_cache.put(k, o);
  return o;
}

ID3D11DepthStencilState* gpu_depth_stencil_state(const GpuStateSnapshot& s, bool has_depth) {
  const DepthStencilKey k = depth_stencil_key(s, has_depth);
  if (ID3D11DepthStencilState* o = s_dss_cache.find(k)) return o;
  D3D11_DEPTH_STENCIL_DESC d{};
  d.DepthEnable = k.w[0] & 1;
  d.DepthWriteMask = (k.w[0] & 2) ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO;
  d.DepthFunc = static_cast<D3D11_COMPARISON_FUNC>(d3d_comparison(k.w[1]));
  d.StencilEnable = (k.w[0] & 4) && !env_set(EnvSwitch::kGpuNoStencil);
  d.StencilReadMask = static_cast<UINT8>(s.v[21]);
  d.StencilWriteMask = static_cast<UINT8>(s.v[22]);
  d.FrontFace.StencilFailOp = static_cast<D3D11_STENCIL_OP>(d3d_stencil_op(s.v[23]));
  d.FrontFace.StencilDepthFailOp = static_cast<D3D11_STENCIL_OP>(d3d_stencil_op(s.v[24]));
  d.FrontFace.StencilPassOp = static_cast<D3D11_STENCIL_OP>(d3d_stencil_op(s.v[25]));
  d.FrontFace.StencilFunc = static_cast<D3D11_COMPARISON_FUNC>(d3d_comparison(s.v[19]));
  d.BackFace = d.FrontFace;
  ID3D11DepthStencilState* o = nullptr;
  GPU_CHECK(s_dev->CreateDepthStencilState(&d, &o));
  ++s_state_objects_made;
  s_dss_cache.put(k, o);
  return o;
}

// --- pixel shaders -----------------------------------------------------------------------------

struct PixelShaderEntry {
  CombinerKey key;
  ID3D11PixelShader* ps;  // null: the text did not compile; its draws are skipped
  PixelShaderEntry* next;
};
PixelShaderEntry* s_ps_chains[1024];
uint32_t s_ps_count;
uint32_t s_ps_failures;
std::vector<char> s_hlsl_text;

PixelShaderEntry* combiner_to_hlsl(const CombinerKey& key) {
  const uint32_t chain = fnv1a32(&key, sizeof key) & 1023;
  for (PixelShaderEntry* e = s_ps_chains[chain]; e; e = e->next)
    if (std::memcmp(&e->key, &key, sizeof key) == 0) return e;
  if (s_hlsl_text.empty()) s_hlsl_text.resize(0x40000);
  const size_t n = combiner_to_hlsl_text(key, s_hlsl_text.data(), s_hlsl_text.size());
  auto* e = new PixelShaderEntry{key, nullptr, s_ps_chains[chain]};
  s_ps_chains[chain] = e;
  ++s_ps_count;
  ++s_new_shaders;
  if (n >= s_hlsl_text.size()) {
    ++s_ps_failures;
    std::fprintf(stderr, "[gpu] pixel shader text too long (%zu bytes); its draws are skipped\n",
                 n);
    return e;
  }
  if (ID3DBlob* code = gpu_compile_hlsl(s_hlsl_text.data(), n, "ps_5_0", false)) {
    GPU_CHECK(s_dev->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr,
                                       &e->ps));
    code->Release();
  } else {
    ++s_ps_failures;
    std::fprintf(stderr, "[gpu] that pixel shader is remembered as failed; its draws are skipped\n");
  }
  return e;
}

// --- textures ----------------------------------------------------------------------------------

struct GpuTextureEntry {
  uint32_t address, width, height, pitch, format, palette, cube, levels;
  uint32_t hashed_frame;
  uint64_t hash;
  uint32_t is_button_image;
  ID3D11Texture2D* texture;
  ID3D11ShaderResourceView* srv;
  GpuTextureEntry* next;
};
GpuTextureEntry* s_tex_buckets[4096];
std::vector<uint32_t> s_decode_buf;
uint32_t s_decode_count;
double s_decode_ms;
uint32_t s_decode_failures;
std::vector<uint32_t> s_button_pixels;
int s_prompts_mode = -2;  // unread
ID3D11ShaderResourceView* s_kb_buttons;

bool gpu_texture_decode(GpuTextureEntry& e, const GpuTextureDesc& t) {
  const uint32_t faces = t.cube ? 6 : 1;
  const size_t texels = size_t{t.width} * t.height;
  if (s_decode_buf.size() < texels) s_decode_buf.resize(texels);
  const uint64_t face_bytes = texture_image_bytes_of(t);
  UINT mips = 1;
  if (e.levels > 1) {
    D3D11_TEXTURE2D_DESC d;
    e.texture->GetDesc(&d);
    mips = d.MipLevels;
  }
  for (uint32_t f = 0; f < faces; ++f) {
    GpuTextureDesc face = t;
    face.address = static_cast<uint32_t>(t.address + f * face_bytes);
    const int64_t t0 = gpu_qpc_now();
    const bool ok = texture_decode_image(face, s_decode_buf.data());
    s_decode_ms += static_cast<double>(gpu_qpc_now() - t0) * 1000.0 / static_cast<double>(qpc_freq());
    if (++s_decode_count % 64 == 0) {
      std::fprintf(stderr, "[gpu] decode avg %.2f ms (fmt %02X %ux%u pitch %u)\n", s_decode_ms / 64,
                   t.format, t.width, t.height, t.pitch);
      s_decode_ms = 0;
    }
    if (!ok) return false;
    if (f == 0) {
      gpu_texture_dump(t, s_decode_buf.data());
      e.is_button_image = is_button_image(t, s_decode_buf.data()) ? 1 : 0;
      if (e.is_button_image && s_button_pixels.empty())
        s_button_pixels.assign(s_decode_buf.begin(), s_decode_buf.begin() + 256 * 128);
    }
    s_ctx->UpdateSubresource(e.texture, e.levels > 1 ? f * mips : f, nullptr, s_decode_buf.data(),
                             t.width * 4, 0);
  }
  if (e.levels > 1) s_ctx->GenerateMips(e.srv);
  ++s_uploads;
  s_upload_bytes += static_cast<uint32_t>(uint64_t{faces} * texels * 4);
  return true;
}

GpuTextureEntry* gpu_texture_for(const GpuTextureDesc& t) {
  const uint32_t levels = std::max(1u, t.levels);
  GpuTextureEntry*& bucket = s_tex_buckets[texture_bucket(t)];
  GpuTextureEntry* e = bucket;
  for (; e; e = e->next)
    if (e->address == t.address && e->width == t.width && e->height == t.height &&
        e->pitch == t.pitch && e->format == t.format && e->palette == t.palette &&
        e->cube == t.cube && e->levels == levels)
      break;
  if (e && e->hashed_frame == s_frame) return e;
  const uint64_t h = gpu_texture_hash(t);
  ++s_tex_checks;
  if (e) {
    e->hashed_frame = s_frame;
    if (h != e->hash && e->texture && gpu_texture_decode(*e, t)) e->hash = h;
    return e;
  }
  e = new GpuTextureEntry{t.address, t.width, t.height, t.pitch, t.format, t.palette, t.cube,
                          levels, s_frame, h, 0, nullptr, nullptr, bucket};
  bucket = e;
  // Sizes the decoder refuses (0, or beyond the console's 4096) get the white texture without a
  // Direct3D texture being made for them.
  bool ok = t.width && t.height && t.width <= kTextureMaxSize && t.height <= kTextureMaxSize;
  if (ok) {
    D3D11_TEXTURE2D_DESC d{};
    d.Width = t.width;
    d.Height = t.height;
    d.MipLevels = levels == 1 ? 1 : 0;
    d.ArraySize = t.cube ? 6 : 1;
    d.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    d.SampleDesc.Count = 1;
    d.Usage = D3D11_USAGE_DEFAULT;
    d.BindFlags = D3D11_BIND_SHADER_RESOURCE | (levels > 1 ? D3D11_BIND_RENDER_TARGET : 0);
    d.MiscFlags = (t.cube ? D3D11_RESOURCE_MISC_TEXTURECUBE : 0) |
                  (levels > 1 ? D3D11_RESOURCE_MISC_GENERATE_MIPS : 0);
    const HRESULT hr = s_dev->CreateTexture2D(&d, nullptr, &e->texture);
    if (FAILED(hr)) gpu_check_fail("ID3D11Device_CreateTexture2D(s_dev, &d, NULL, &e->tex)", hr);
    const HRESULT hv = s_dev->CreateShaderResourceView(e->texture, nullptr, &e->srv);
    if (FAILED(hv))
      gpu_check_fail(
          "ID3D11Device_CreateShaderResourceView(s_dev, (ID3D11Resource *)e->tex, NULL, &e->srv)",
          hv);
    ok = gpu_texture_decode(*e, t);
  }
  if (!ok) {
    if (++s_decode_failures <= 16)
      std::fprintf(stderr, "[gpu] cannot decode texture %08X fmt %02X\n", t.address, t.format);
    com_release(e->srv);
    com_release(e->texture);
    e->srv = t.cube ? s_white_cube : s_white_tex;
    e->srv->AddRef();
  }
  return e;
}

void gpu_texture_sweep() {
  for (GpuTextureEntry*& head : s_tex_buckets) {
    GpuTextureEntry** link = &head;
    while (GpuTextureEntry* e = *link) {
      if (s_frame - e->hashed_frame > 3600) {
        *link = e->next;
        com_release(e->srv);
        com_release(e->texture);
        delete e;
      } else {
        link = &e->next;
      }
    }
  }
}

StateCache<SamplerKey, ID3D11SamplerState> s_sampler_cache;

ID3D11SamplerState* gpu_sampler_for(const GpuTextureDesc& t) {
  const SamplerKey k = sampler_key(t);
  if (ID3D11SamplerState* o = s_sampler_cache.find(k)) return o;
  const SamplerSetup st = sampler_setup(k);
  D3D11_SAMPLER_DESC d{};
  d.Filter = static_cast<D3D11_FILTER>(st.filter);
  d.AddressU = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(st.address_u);
  d.AddressV = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(st.address_v);
  d.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
  for (int i = 0; i < 4; ++i) d.BorderColor[i] = st.border[i];
  d.MaxLOD = st.full_mip_range ? FLT_MAX : 0;
  ID3D11SamplerState* o = nullptr;
  GPU_CHECK(s_dev->CreateSamplerState(&d, &o));
  if (st.border_used)
    std::fprintf(stderr, "[gpu] border sampler: addr %u/%u border %08X (texture %08X %ux%u)\n",
                 k.w[0], k.w[1], k.w[5], t.address, t.width, t.height);
  s_sampler_cache.put(k, o);
  return o;
}

ID3D11ShaderResourceView* prompts_upload(GpuTextureEntry& e) {
  if (s_prompts_mode == -2) {
    const char* p = env_text(EnvSwitch::kPrompts);
    s_prompts_mode = p && std::strcmp(p, "kb") == 0 ? 1 : p && std::strcmp(p, "pad") == 0 ? 0 : -1;
  }
  if (!e.is_button_image) return e.srv;
  const GpuInputHooks& in = gpu_input_hooks();
  const bool wanted = s_prompts_mode == 1 ||
                      (s_prompts_mode == -1 && in.mkb_start && in.mkb_start() == 1 &&
                       in.xinput_none_connected && in.xinput_none_connected());
  if (!wanted) return e.srv;
  if (s_kb_buttons) return s_kb_buttons;
  if (s_button_pixels.empty() || !in.prompts_render_keycaps) return e.srv;
  uint32_t* image = in.prompts_render_keycaps(s_button_pixels.data(), static_cast<int>(s_scale));
  if (!image) return e.srv;
  const D3D11_TEXTURE2D_DESC d = d3d11_plain_texture_desc(
      256 * s_scale, 128 * s_scale, DXGI_FORMAT_B8G8R8A8_UNORM, 1, D3D11_BIND_SHADER_RESOURCE);
  const D3D11_SUBRESOURCE_DATA sd{image, 1024 * s_scale, 0};
  ID3D11Texture2D* tex = nullptr;
  GPU_CHECK(s_dev->CreateTexture2D(&d, &sd, &tex));
  GPU_CHECK(s_dev->CreateShaderResourceView(tex, nullptr, &s_kb_buttons));
  tex->Release();
  std::free(image);
  return s_kb_buttons;
}

// --- draws -------------------------------------------------------------------------------------

void gpu_use_fixed_pipeline() {
  if (s_pipeline_mode == 1) return;
  s_ctx->IASetInputLayout(s_layout);
  s_ctx->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  const UINT stride = 100, offset = 0;
  s_ctx->IASetVertexBuffers(0, 1, &s_vb, &stride, &offset);
  s_ctx->VSSetShader(s_vs, nullptr, 0);
  s_ctx->VSSetConstantBuffers(0, 1, &s_vs_cb);
  s_ctx->PSSetConstantBuffers(1, 1, &s_ps_cb);
  s_ctx->RSSetState(s_raster);
  s_pipeline_mode = 1;
}

void map_write(ID3D11Buffer* b, D3D11_MAP how, const void* data, size_t bytes, size_t at,
               const char* what) {
  D3D11_MAPPED_SUBRESOURCE m;
  const HRESULT hr = s_ctx->Map(b, 0, how, 0, &m);
  if (FAILED(hr)) gpu_check_fail(what, hr);
  std::memcpy(static_cast<uint8_t*>(m.pData) + at, data, bytes);
  s_ctx->Unmap(b, 0);
}

void gpu_bind_target(GpuRenderTarget* t, GpuDepthBuffer* z) {
  if (t == s_bound_target && z == s_bound_depth) return;
  gpu_unbind_textures();
  s_ctx->OMSetRenderTargets(1, &t->rtv, z ? z->dsv : nullptr);
  if (t != s_bound_target) {
    D3D11_VIEWPORT vp{0, 0, static_cast<float>(s_scale * t->info.width),
                      static_cast<float>(s_scale * t->info.height), 0, 1};
    s_ctx->RSSetViewports(1, &vp);
  }
  s_bound_target = t;
  s_bound_depth = z;
  uint32_t depth_bits = 0x33800001;
  float vp[4] = {2.0f / static_cast<float>(t->info.width), 2.0f / static_cast<float>(t->info.height),
                 0, 0};
  std::memcpy(&vp[2], &depth_bits, 4);
  map_write(s_vs_cb, D3D11_MAP_WRITE_DISCARD, vp, sizeof vp, 0,
            "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_vs_cb, 0, D3D11_MAP_WRITE_DISCARD, "
            "0, &m)");
}

void gpu_set_scissor(GpuRenderTarget* t, const GpuStateSnapshot& s) {
  const Rect32 r = scissor_rect(s_scale, t->info.width, t->info.height, s);
  if (s_scissor_valid && r == s_scissor_last) return;
  const Rect32 whole{0, 0, static_cast<int32_t>(s_scale * t->info.width),
                     static_cast<int32_t>(s_scale * t->info.height)};
  if (!(r == whole) && s_scissor_reports < 16) {
    ++s_scissor_reports;
    std::fprintf(stderr, "[gpu] scissor %ld,%ld..%ld,%ld on %08X (%ux%u)\n",
                 static_cast<long>(r.left), static_cast<long>(r.top), static_cast<long>(r.right),
                 static_cast<long>(r.bottom), t->info.address, t->info.width, t->info.height);
  }
  const D3D11_RECT dr{r.left, r.top, r.right, r.bottom};
  s_ctx->RSSetScissorRects(1, &dr);
  s_scissor_last = r;
  s_scissor_valid = true;
}

void note_present_source(GpuRenderTarget* t) {
  t->info.last_frame = s_frame;
  const uint64_t area = uint64_t{t->info.width} * t->info.height;
  if (area >= s_max_area) {
    s_max_area = area;
    s_present_source = t;
  }
}

// --- diagnostics ---------------------------------------------------------------------------------

int s_trap_enabled = -1;
FILE* s_trace_file;
bool s_trace_active;
bool s_dump_this_frame;
char s_dump_prefix[16];
bool s_dump_pending;
bool s_trap_pending;
uint32_t s_trap_hits;
uint32_t s_bloom_triggers;
uint32_t s_bloom_next_frame;
int s_luma_enabled = -1;
double s_luma_prev;
uint32_t s_luma_dumps;
ID3D11Texture2D* s_luma_staging;

bool trap_enabled() {
  if (s_trap_enabled < 0) s_trap_enabled = env_set(EnvSwitch::kGpuTrap) ? 1 : 0;
  return s_trap_enabled == 1;
}

std::string dump_path(const char* name) { return gpu_dump_path(name); }

TraceTargetHit trace_lookup(const GpuTextureDesc& t) {
  float ox = 0, oy = 0;
  if (GpuRenderTarget* r = gpu_target_for_texture(t, &ox, &oy))
    return TraceTargetHit{r->info.address, r->info.width, r->info.height, ox, oy};
  return TraceTargetHit{};
}

// Maps a staging copy of a texture; the caller unmaps and releases it. Null on failure.
ID3D11Texture2D* staging_copy(ID3D11Texture2D* source, D3D11_MAPPED_SUBRESOURCE* m,
                              D3D11_TEXTURE2D_DESC* d) {
  source->GetDesc(d);
  d->MipLevels = 1;
  d->Usage = D3D11_USAGE_STAGING;
  d->CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  d->BindFlags = 0;
  d->MiscFlags = 0;
  ID3D11Texture2D* staging = nullptr;
  if (FAILED(s_dev->CreateTexture2D(d, nullptr, &staging))) return nullptr;
  s_ctx->CopyResource(staging, source);
  if (FAILED(s_ctx->Map(staging, 0, D3D11_MAP_READ, 0, m))) {
    staging->Release();
    return nullptr;
  }
  return staging;
}

void write_tga(const std::string& path, const D3D11_MAPPED_SUBRESOURCE& m, uint32_t w,
               uint32_t h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  uint8_t header[18];
  tga_header(header, w, h);
  std::fwrite(header, 1, 18, f);
  for (uint32_t y = 0; y < h; ++y)
    std::fwrite(static_cast<const uint8_t*>(m.pData) + size_t{y} * m.RowPitch, 1, size_t{w} * 4, f);
  std::fclose(f);
}

void gpu_dump_target_tga(GpuRenderTarget& t, const char* name) {
  D3D11_MAPPED_SUBRESOURCE m;
  D3D11_TEXTURE2D_DESC d;
  ID3D11Texture2D* staging = staging_copy(t.texture, &m, &d);
  if (!staging) return;
  write_tga(dump_path(name), m, d.Width, d.Height);
  s_ctx->Unmap(staging, 0);
  staging->Release();
}

void gpu_trace_draw(GpuRenderTarget* t, GpuDepthBuffer* z, const GpuDrawArgs& a) {
  const std::string text = trace_draw_text(t->info.address, z ? z->address : 0, a, trace_lookup);
  std::fputs(text.c_str(), s_trace_file);
}

void gpu_trace_begin() {
  const char* name = nullptr;
  if (s_dump_pending) {
    s_dump_pending = false;
    s_dump_this_frame = true;
    static char file[32];
    std::snprintf(file, sizeof file, "%sframe.txt", s_dump_prefix);
    name = file;
  } else {
    s_dump_this_frame = false;
    if (trap_enabled()) {
      name = (s_frame & 1) ? "t1.txt" : "t0.txt";
    } else {
      const std::string trigger = dump_trigger_path(env_text(EnvSwitch::kGpuDumpDir));
      if (GetFileAttributesA(trigger.c_str()) == INVALID_FILE_ATTRIBUTES) return;
      DeleteFileA(trigger.c_str());
      s_dump_this_frame = true;
      s_dump_prefix[0] = '\0';
      name = "frame.txt";
    }
  }
  s_trace_file = std::fopen(dump_path(name).c_str(), "w");
  s_trace_active = s_trace_file != nullptr;
}

void gpu_trace_end() {
  if (!s_trace_active) return;
  std::fprintf(s_trace_file, "present %08X\n", s_present_source ? s_present_source->info.address : 0);
  if (s_dump_this_frame) {
    for (int i = 0; i < s_target_count; ++i) {
      GpuRenderTarget& t = s_targets[i];
      if (t.info.last_frame != s_frame) continue;
      std::fprintf(s_trace_file, "target %08X %ux%u pitch %u bpp %u\n", t.info.address,
                   t.info.width, t.info.height, t.info.pitch, t.info.bytes_per_pixel);
      char name[48];
      std::snprintf(name, sizeof name, "%s%08X.tga", s_dump_prefix, t.info.address);
      gpu_dump_target_tga(t, name);
    }
    std::fclose(s_trace_file);
    s_trace_file = nullptr;
    s_trace_active = false;
    return;
  }
  std::fclose(s_trace_file);
  s_trace_file = nullptr;
  s_trace_active = false;
  if (s_trap_pending) {
    s_trap_pending = false;
    const char* cur = (s_frame & 1) ? "t1.txt" : "t0.txt";
    const char* prev = (s_frame & 1) ? "t0.txt" : "t1.txt";
    char name[32];
    std::snprintf(name, sizeof name, "hit%u_cur.txt", s_trap_hits);
    CopyFileA(dump_path(cur).c_str(), dump_path(name).c_str(), FALSE);
    std::snprintf(name, sizeof name, "hit%u_prev.txt", s_trap_hits);
    CopyFileA(dump_path(prev).c_str(), dump_path(name).c_str(), FALSE);
    std::fprintf(stderr, "[trap] hit %u at frame %u\n", s_trap_hits, s_frame);
    ++s_trap_hits;
  }
}

void gpu_bloom_probe() {
  if (!trap_enabled() || s_frame % 30 != 0) return;
  static const uint32_t kAddresses[8] = {0x81069C00, 0x810BCA00, 0x810CF700, 0x810EF900,
                                         0x810F3A00, 0x81B6D900, 0x81A01D00, 0x819C1C00};
  std::fprintf(stderr, "[bloom] frame %u:", s_frame);
  double m = 0;
  for (int k = 0; k < 8; ++k) {
    GpuRenderTarget* t = nullptr;
    for (int i = 0; i < s_target_count; ++i)
      if (s_targets[i].info.address == kAddresses[k]) t = &s_targets[i];
    if (!t) continue;
    D3D11_MAPPED_SUBRESOURCE map;
    D3D11_TEXTURE2D_DESC d;
    ID3D11Texture2D* staging = staging_copy(t->texture, &map, &d);
    if (!staging) continue;
    const double mean =
        sampled_brightness(static_cast<const uint8_t*>(map.pData), map.RowPitch, d.Width, d.Height, 8);
    s_ctx->Unmap(staging, 0);
    staging->Release();
    std::fprintf(stderr, " %08X=%.1f%s", kAddresses[k], mean,
                 t->info.last_frame != s_frame ? "(old)" : "");
    if (k < 5) m = std::max(m, mean);
  }
  std::fprintf(stderr, "\n");
  if (s_bloom_triggers < 4 && m > 1 && s_frame >= s_bloom_next_frame) {
    std::snprintf(s_dump_prefix, sizeof s_dump_prefix, "b%u_", s_bloom_triggers);
    s_dump_pending = true;
    s_bloom_next_frame = s_frame + 90;
    ++s_bloom_triggers;
  }
}

void gpu_luma_monitor() {
  if (s_luma_enabled < 0) s_luma_enabled = env_set(EnvSwitch::kGpuLuma) ? 1 : 0;
  GpuRenderTarget* src = s_present_source;
  if (s_luma_enabled != 1 || !src) return;
  D3D11_TEXTURE2D_DESC sd;
  src->texture->GetDesc(&sd);
  const uint32_t w = std::min<uint32_t>(sd.Width, 1280);
  if (!s_luma_staging) {
    D3D11_TEXTURE2D_DESC d = sd;
    d.Height = 16;
    d.MipLevels = 1;
    d.Usage = D3D11_USAGE_STAGING;
    d.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    d.BindFlags = 0;
    d.MiscFlags = 0;
    if (FAILED(s_dev->CreateTexture2D(&d, nullptr, &s_luma_staging))) return;
  }
  D3D11_TEXTURE2D_DESC ld;
  s_luma_staging->GetDesc(&ld);
  const uint32_t top = 2 * sd.Height / 3;
  if (top + 16 > sd.Height || w > ld.Width) return;
  const D3D11_BOX box{0, top, 0, w, top + 16, 1};
  s_ctx->CopySubresourceRegion(s_luma_staging, 0, 0, 0, 0, src->texture, 0, &box);
  D3D11_MAPPED_SUBRESOURCE m;
  if (FAILED(s_ctx->Map(s_luma_staging, 0, D3D11_MAP_READ, 0, &m))) return;
  const double mean = row_brightness(static_cast<const uint8_t*>(m.pData) + 8 * m.RowPitch, w);
  s_ctx->Unmap(s_luma_staging, 0);
  if (luma_jump(s_luma_prev, mean)) {
    std::fprintf(stderr, "[luma] frame %u present %08X %ux%u mean %.1f prev %.1f:", s_frame,
                 src->info.address, src->info.width, src->info.height, mean, s_luma_prev);
    for (int i = 0; i < s_target_count; ++i)
      if (s_targets[i].info.last_frame == s_frame)
        std::fprintf(stderr, " %08X", s_targets[i].info.address);
    std::fprintf(stderr, "\n");
    if (s_luma_dumps < 8) {
      ++s_luma_dumps;
      char name[48];
      std::snprintf(name, sizeof name, "%s%08u.tga", s_dump_prefix, s_frame);
      gpu_dump_target_tga(*src, name);
    }
  }
  if (trap_enabled() && s_trap_hits < 6 && mean < 1 && s_luma_prev > 5) s_trap_pending = true;
  s_luma_prev = mean;
}

// --- vertex programs -----------------------------------------------------------------------------

struct VertexShaderEntry {
  uint64_t hash;
  ID3D11VertexShader* vs;  // null: not translated or not compiled; the processor transforms
  VertexShaderEntry* next;
};
VertexShaderEntry* s_vs_chains[256];
int s_vsh_dump_number;

VertexShaderEntry* gpu_vertex_shader_find(uint64_t hash) {
  for (VertexShaderEntry* e = s_vs_chains[hash & 0xFF]; e; e = e->next)
    if (e->hash == hash) return e;
  return nullptr;
}

struct InputLayoutEntry {
  uint32_t mask;
  ID3D11InputLayout* layout;
  InputLayoutEntry* next;
};
InputLayoutEntry* s_layout_chains[64];

ID3D11InputLayout* gpu_input_layout(uint32_t mask) {
  InputLayoutEntry*& chain = s_layout_chains[mask & 63];
  for (InputLayoutEntry* e = chain; e; e = e->next)
    if (e->mask == mask) return e->layout;
  D3D11_INPUT_ELEMENT_DESC el[16];
  UINT n = 0;
  for (uint32_t i = 0; i < 16; ++i)
    if (mask & (1u << i)) {
      el[n] = {"V", i, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16 * n, D3D11_INPUT_PER_VERTEX_DATA, 0};
      ++n;
    }
  char text[1024];
  const size_t len = input_stub_hlsl(mask, text, sizeof text);
  ID3DBlob* b = gpu_compile_hlsl(text, len, "vs_5_0", true);
  auto* e = new InputLayoutEntry{mask, nullptr, chain};
  const HRESULT hr = s_dev->CreateInputLayout(el, n, b->GetBufferPointer(), b->GetBufferSize(),
                                              &e->layout);
  if (FAILED(hr))
    gpu_check_fail("ID3D11Device_CreateInputLayout(s_dev, el, n, ID3D10Blob_GetBufferPointer(b), "
                   "ID3D10Blob_GetBufferSize(b), &e->layout)",
                   hr);
  b->Release();
  chain = e;
  return e->layout;
}

ID3D11Buffer* s_ib;
uint32_t s_ib_pos;
ID3D11Buffer* s_prog_cb;
VertexProgramConstants s_prog_cb_copy;
bool s_prog_cb_valid;
ID3D11RasterizerState* s_raster_prog;
ID3D11RasterizerState* s_cur_raster;
VertexShaderEntry* s_cur_program;
constexpr uint32_t kIndexRing = 0x1000000;

struct PolygonOffsetKey {
  uint32_t factor, units;
};
StateCache<PolygonOffsetKey, ID3D11RasterizerState> s_offset_cache;

void gpu_program_pipeline_init() {
  D3D11_BUFFER_DESC bd{};
  bd.Usage = D3D11_USAGE_DYNAMIC;
  bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  bd.ByteWidth = kIndexRing;
  bd.BindFlags = D3D11_BIND_INDEX_BUFFER;
  HRESULT hr = s_dev->CreateBuffer(&bd, nullptr, &s_ib);
  if (FAILED(hr)) gpu_check_fail("ID3D11Device_CreateBuffer(s_dev, &bd, NULL, &s_ib)", hr);
  bd.ByteWidth = sizeof(VertexProgramConstants);
  bd.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
  hr = s_dev->CreateBuffer(&bd, nullptr, &s_prog_cb);
  if (FAILED(hr)) gpu_check_fail("ID3D11Device_CreateBuffer(s_dev, &bd, NULL, &s_prog_cb)", hr);
  D3D11_RASTERIZER_DESC rd;
  s_raster->GetDesc(&rd);
  rd.DepthClipEnable = FALSE;
  hr = s_dev->CreateRasterizerState(&rd, &s_raster_prog);
  if (FAILED(hr))
    gpu_check_fail("ID3D11Device_CreateRasterizerState(s_dev, &rd, &s_raster_prog)", hr);
}

void gpu_use_program_pipeline() {
  if (s_pipeline_mode == 2) return;
  s_cur_raster = nullptr;
  if (!s_ib) gpu_program_pipeline_init();
  s_ctx->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  s_ctx->IASetIndexBuffer(s_ib, DXGI_FORMAT_R32_UINT, 0);
  s_ctx->VSSetConstantBuffers(0, 1, &s_prog_cb);
  s_ctx->PSSetConstantBuffers(1, 1, &s_ps_cb);
  s_ctx->RSSetState(s_raster_prog);
  s_cur_program = nullptr;
  s_pipeline_mode = 2;
}

void gpu_polygon_offset_state(const GpuStateSnapshot& s) {
  float factor, units;
  std::memcpy(&factor, &s.v[30], 4);
  std::memcpy(&units, &s.v[31], 4);
  ID3D11RasterizerState* want = s_raster_prog;
  if (s.v[29] != 0 && (factor != 0.0f || units != 0.0f)) {
    const PolygonOffsetKey k{s.v[30], s.v[31]};
    want = s_offset_cache.find(k);
    if (!want) {
      D3D11_RASTERIZER_DESC rd;
      s_raster_prog->GetDesc(&rd);
      rd.DepthBias = polygon_offset_bias(units);
      rd.DepthBiasClamp = 0;
      rd.SlopeScaledDepthBias = static_cast<float>(s_scale) * factor;
      GPU_CHECK(s_dev->CreateRasterizerState(&rd, &want));
      std::fprintf(stderr, "[gpu] polygon offset state: factor %g units %g\n", factor, units);
      if (s_offset_cache.count < 32)
        s_offset_cache.put(k, want);
      else
        s_offset_cache.put_overflow(want);
    }
  }
  if (want != s_cur_raster) {
    s_ctx->RSSetState(want);
    s_cur_raster = want;
  }
}

void gpu_draw_program(GpuRenderTarget* t, const VertexProgramBatch& b) {
  VertexShaderEntry* e = gpu_vertex_shader_find(b.program_hash);
  const uint64_t stride = 16ull * b.attribute_count;
  const uint64_t vbytes = stride * b.vertex_count, ibytes = 4ull * b.index_count;
  if (!e || !e->vs || stride == 0 || vbytes == 0 || ibytes == 0 || vbytes > 0x2000000 ||
      ibytes > 0x800000)
    return;
  VertexProgramConstants& c = s_prog_cb_copy;
  VertexProgramConstants v{};
  const uint32_t depth_bits = 0x33800001;
  v.vp[0] = 2.0f / static_cast<float>(t->info.width);
  v.vp[1] = 2.0f / static_cast<float>(t->info.height);
  std::memcpy(&v.vp[2], &depth_bits, 4);
  v.vp[3] = b.near_z;
  v.aa[0] = b.x_factor;
  v.aa[1] = b.y_factor;
  v.aa[3] = b.fog_absolute ? 1.0f : 0.0f;
  std::memcpy(v.fg, b.fog, sizeof v.fg);
  std::memcpy(v.imm, b.defaults, sizeof v.imm);
  if (b.constants) std::memcpy(v.c, b.constants, sizeof v.c);
  if (!s_prog_cb_valid || std::memcmp(&v, &c, sizeof v) != 0) {
    map_write(s_prog_cb, D3D11_MAP_WRITE_DISCARD, &v, sizeof v, 0,
              "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_prog_cb, 0, "
              "D3D11_MAP_WRITE_DISCARD, 0, &m)");
    c = v;
    s_prog_cb_valid = true;
  }
  s_vb_pos = static_cast<uint32_t>(ring_place(s_vb_pos, vbytes, stride, kVertexRing));
  map_write(s_vb, s_vb_pos ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, b.vertices,
            static_cast<size_t>(vbytes), s_vb_pos,
            "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_vb, 0, s_vb_pos ? "
            "D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, 0, &m)");
  const UINT base = static_cast<UINT>(s_vb_pos / stride);
  s_vb_pos += static_cast<uint32_t>(vbytes);
  s_ib_pos = static_cast<uint32_t>(ring_place(s_ib_pos, ibytes, 1, kIndexRing));
  map_write(s_ib, s_ib_pos ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, b.indices,
            static_cast<size_t>(ibytes), s_ib_pos,
            "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_ib, 0, s_ib_pos ? "
            "D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, 0, &m)");
  const UINT first = s_ib_pos / 4;
  s_ib_pos += static_cast<uint32_t>(ibytes);
  if (e != s_cur_program) {
    s_ctx->VSSetShader(e->vs, nullptr, 0);
    s_cur_program = e;
  }
  s_ctx->IASetInputLayout(gpu_input_layout(b.input_mask));
  const UINT st = static_cast<UINT>(stride), offset = 0;
  s_ctx->IASetVertexBuffers(0, 1, &s_vb, &st, &offset);
  s_ctx->DrawIndexed(b.index_count, first, static_cast<INT>(base));
  ++s_draws;
  s_tris += b.index_count / 3;
}

void gpu_draw_submit(GpuRenderTarget* t, GpuDepthBuffer* z, const GpuDrawArgs& a) {
  const GpuStateSnapshot& s = *a.state;
  if (a.batch)
    gpu_use_program_pipeline();
  else
    gpu_use_fixed_pipeline();
  gpu_bind_target(t, z);
  gpu_set_scissor(t, s);
  ++t->draws;
  t->tris += (a.batch ? a.batch->index_count : a.vertex_count) / 3;
  if (s_trace_active) gpu_trace_draw(t, z, a);
  note_present_source(t);
  CombinerKey key;
  PixelConstants pc;
  pixel_key_build(a, &key, &pc);
  if (a.batch && z && (s.v[32] & 0x10000) && (s.v[8] || s.v[10]) && !s_no_wbuf) {
    key.w[kCombinerFlags] |= kShaderDepthFromW;
    std::memcpy(&pc.wz[0], &s.v[16], 4);
    std::memcpy(&pc.wz[1], &s.v[17], 4);
    const uint32_t scale_bits = s.v[28] == 16 ? 0x37800080 : 0x33800001;
    std::memcpy(&pc.wz[2], &scale_bits, 4);
    if (s.v[29]) std::memcpy(&pc.wz[3], &s.v[31], 4);
    static bool reported;
    if (!reported) {
      reported = true;
      std::fprintf(stderr, "[gpu] w-buffer depth on (clip %g..%g, %u bits)\n", pc.wz[0], pc.wz[1],
                   s.v[28]);
    }
  }
  // Texture stages: render targets sampled as textures; other textures are not uploaded yet and
  // sample white.
  ID3D11ShaderResourceView* views[4];
  ID3D11SamplerState* samplers[4];
  for (int i = 0; i < 4; ++i) {
    const GpuTextureDesc* tex = nullptr;
    uint32_t mode = 0;
    if (a.combiners) {
      tex = a.stages[i];
      mode = (a.combiners->stage_program >> (5 * i)) & 31;
    } else if (i == 0 && a.simple_texture) {
      tex = a.simple_texture;
      mode = 1;
    }
    views[i] = s_white_tex;
    samplers[i] = s_blit_sampler;
    if (!tex || mode < 1 || mode > 3) continue;
    if (!a.combiners) key.w[kCombinerFlags] |= kShaderPlainTexture;
    samplers[i] = gpu_sampler_for(*tex);
    float ox = 0, oy = 0;
    GpuRenderTarget* r = tex->cube ? nullptr : gpu_target_for_texture(*tex, &ox, &oy);
    if (r) {
      const float sx = tex->normalized ? static_cast<float>(tex->width) : 1.0f;
      const float sy = tex->normalized ? static_cast<float>(tex->height) : 1.0f;
      if (r == t) {
        gpu_target_make_copy(*r);
        views[i] = r->copy_srv;
      } else {
        views[i] = r->srv;
      }
      const float rw = static_cast<float>(r->info.width), rh = static_cast<float>(r->info.height);
      pc.st[i][0] = sx / rw;
      pc.st[i][1] = sy / rh;
      pc.st[i][2] = ox / rw;
      pc.st[i][3] = oy / rh;
    } else {
      views[i] = prompts_upload(*gpu_texture_for(*tex));
      if (tex->cube) key.w[kCombinerCubeMask] |= 1u << i;
      if (!tex->normalized && tex->width && tex->height) {
        pc.st[i][0] = 1.0f / static_cast<float>(tex->width);
        pc.st[i][1] = 1.0f / static_cast<float>(tex->height);
      }
    }
  }
  for (int i = 0; i < 4; ++i)
    if (views[i] != s_bound_srv[i]) {
      s_ctx->PSSetShaderResources(i, 1, &views[i]);
      s_bound_srv[i] = views[i];
    }
  s_ctx->PSSetSamplers(0, 4, samplers);
  if (!s_ps_cb_valid || std::memcmp(&pc, s_ps_cb_copy, sizeof pc) != 0) {
    map_write(s_ps_cb, D3D11_MAP_WRITE_DISCARD, &pc, sizeof pc, 0,
              "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_ps_cb, 0, "
              "D3D11_MAP_WRITE_DISCARD, 0, &m)");
    std::memcpy(s_ps_cb_copy, &pc, sizeof pc);
    s_ps_cb_valid = true;
  }
  PixelShaderEntry* e = combiner_to_hlsl(key);
  if (!e->ps) return;  // remembered as failed
  if (e->ps != s_cur_ps) {
    s_ctx->PSSetShader(e->ps, nullptr, 0);
    s_cur_ps = e->ps;
  }
  ID3D11BlendState* blend = gpu_blend_state(s);
  if (blend != s_cur_blend || s.v[4] != s_cur_blend_colour) {
    float f[4];
    blend_factor_colour(s, f);
    s_ctx->OMSetBlendState(blend, f, 0xFFFFFFFF);
    s_cur_blend = blend;
    s_cur_blend_colour = s.v[4];
  }
  ID3D11DepthStencilState* dss = gpu_depth_stencil_state(s, z != nullptr);
  if (dss != s_cur_dss || s.v[20] != s_cur_stencil_ref) {
    s_ctx->OMSetDepthStencilState(dss, s.v[20] & 0xFF);
    s_cur_dss = dss;
    s_cur_stencil_ref = s.v[20];
  }
  if (a.batch) {
    gpu_polygon_offset_state(s);
    gpu_draw_program(t, *a.batch);
    return;
  }
  const uint64_t size = uint64_t{a.vertex_count} * 100;
  if (size == 0 || size > kVertexRing) return;
  s_vb_pos = static_cast<uint32_t>(ring_place(s_vb_pos, size, 100, kVertexRing));
  map_write(s_vb, s_vb_pos ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, a.vertices,
            static_cast<size_t>(size), s_vb_pos,
            "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_vb, 0, s_vb_pos ? "
            "D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, 0, &m)");
  s_ctx->Draw(a.vertex_count, s_vb_pos / 100);
  s_vb_pos += static_cast<uint32_t>(size);
  ++s_draws;
  s_tris += a.vertex_count / 3;
}

void ensure_device() {
  if (!s_dev) gpu_device_init();
}

// --- present -----------------------------------------------------------------------------------

uint32_t s_frames_in_window;
int64_t s_outside_ticks, s_present_ticks, s_pace_ticks, s_last_present_end;
int64_t s_pace_freq, s_pace_deadline;
int64_t s_stats_freq, s_stats_start;
std::atomic<uint32_t> s_passes;
int64_t s_pass_mark, s_longest_pass_gap;
uint32_t s_kicks;
int64_t s_spin_ticks, s_longest_spin;
bool s_fence_done;
int s_fence_mirror = -1;
int s_no_pace = -1;
uint32_t s_present_failures;
char s_shot_prefix[MAX_PATH];
uint32_t s_shot_times[16];
int s_shot_count, s_shot_next;
DWORD s_shot_start;
bool s_shot_read;

void gpu_forget_bindings() {
  s_ps_cb_valid = false;
  s_cur_ps = nullptr;
  s_cur_blend = nullptr;
  s_cur_dss = nullptr;
}

bool write_bmp(const char* path, const uint8_t* pixels, uint32_t row_pitch, uint32_t w, uint32_t h,
               bool swap_red_blue) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  uint8_t hd[54];
  bmp32_header(hd, w, h);
  bool ok = std::fwrite(hd, 1, 54, f) == 54;
  std::vector<uint8_t> row(w * 4);
  for (uint32_t y = 0; y < h && ok; ++y) {
    const uint8_t* src = pixels + size_t{y} * row_pitch;
    for (uint32_t x = 0; x < w; ++x) {
      row[x * 4 + 0] = src[x * 4 + (swap_red_blue ? 2 : 0)];
      row[x * 4 + 1] = src[x * 4 + 1];
      row[x * 4 + 2] = src[x * 4 + (swap_red_blue ? 0 : 2)];
      row[x * 4 + 3] = 0xFF;
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  return std::fclose(f) == 0 && ok;
}

// The back buffer as a BMP: 1 written, 0 failed after the back buffer was had, -1 no back buffer.
int screenshot_to(const char* path) {
  ID3D11Texture2D* back = nullptr;
  if (FAILED(s_swap->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back))))
    return -1;
  D3D11_TEXTURE2D_DESC d;
  D3D11_MAPPED_SUBRESOURCE m;
  int result = 0;
  if (ID3D11Texture2D* staging = staging_copy(back, &m, &d)) {
    const bool swap =
        d.Format == DXGI_FORMAT_R8G8B8A8_UNORM || d.Format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    result =
        write_bmp(path, static_cast<const uint8_t*>(m.pData), m.RowPitch, d.Width, d.Height, swap)
            ? 1
            : 0;
    s_ctx->Unmap(staging, 0);
    staging->Release();
  }
  back->Release();
  return result;
}

std::string s_next_shot;

void gpu_screenshot() {
  if (!s_next_shot.empty()) {
    screenshot_to(s_next_shot.c_str());
    s_next_shot.clear();
  }
  if (!s_shot_read) {
    s_shot_read = true;
    s_shot_start = GetTickCount();
    if (const char* p = env_text(EnvSwitch::kShot)) {
      std::snprintf(s_shot_prefix, sizeof s_shot_prefix, "%s", p);
      if (const char* at = env_text(EnvSwitch::kShotAt)) {
        while (*at && s_shot_count < 16) {
          s_shot_times[s_shot_count++] = static_cast<uint32_t>(std::strtoul(at, nullptr, 10));
          const char* comma = std::strchr(at, ',');
          if (!comma) break;
          at = comma + 1;
        }
      }
    }
  }
  if (!s_shot_prefix[0] || s_shot_next >= s_shot_count) return;
  if (GetTickCount() - s_shot_start < uint64_t{s_shot_times[s_shot_next]} * 1000) return;
  char path[MAX_PATH + 32];
  std::snprintf(path, sizeof path, "%s-%d.bmp", s_shot_prefix,
                static_cast<int>(s_shot_times[s_shot_next]));
  if (screenshot_to(path) >= 0) ++s_shot_next;
}

void pace() {
  if (!s_pace_freq) {
    s_pace_freq = qpc_freq();
    if (HMODULE w = LoadLibraryA("winmm.dll"))
      if (auto begin = reinterpret_cast<UINT(WINAPI*)(UINT)>(
              reinterpret_cast<void*>(GetProcAddress(w, "timeBeginPeriod"))))
        begin(1);
  }
  if (s_no_pace < 0) s_no_pace = env_set(EnvSwitch::kGpuNoPace) ? 1 : 0;
  const int64_t period = pace_period(s_pace_freq);
  s_pace_ticks -= gpu_qpc_now();
  int64_t now = gpu_qpc_now();
  s_pace_deadline = pace_next_deadline(s_pace_deadline, now, period, s_no_pace == 1);
  while (now < s_pace_deadline) {
    const int64_t ms = pace_sleep_ms(s_pace_deadline, now, s_pace_freq);
    if (ms > 0)
      Sleep(static_cast<DWORD>(ms));
    else
      YieldProcessor();
    now = gpu_qpc_now();
  }
  s_pace_ticks += now;
  s_last_present_end = now;
}

void statistics() {
  const int64_t now = gpu_qpc_now();
  if (!s_stats_freq) {
    s_stats_freq = qpc_freq();
    s_stats_start = now;
    return;
  }
  if (now - s_stats_start < 5 * s_stats_freq) return;
  const uint32_t frames = s_frames_in_window;
  const double n = frames ? frames : 1;
  const double d = 1000.0 / static_cast<double>(s_stats_freq) / n;
  std::fprintf(stderr, "[tm] ms/frame: outside-flip %.1f (draw %.1f) present %.1f pace %.1f\n",
               static_cast<double>(s_outside_ticks) * d, static_cast<double>(s_draw_ticks) * d,
               static_cast<double>(s_present_ticks) * d, static_cast<double>(s_pace_ticks) * d);
  const uint32_t passes = s_passes.exchange(0);
  std::fprintf(stderr,
               "[tk] kicks/frame %.1f spin ms/frame %.1f longest %.1f ms; passes/frame %.1f "
               "longest %.1f ms\n",
               s_kicks / n, static_cast<double>(s_spin_ticks) * d,
               static_cast<double>(s_longest_spin) * 1000.0 / static_cast<double>(s_stats_freq),
               passes / n,
               static_cast<double>(s_longest_pass_gap) * 1000.0 / static_cast<double>(s_stats_freq));
  s_outside_ticks = s_draw_ticks = s_present_ticks = s_pace_ticks = 0;
  s_kicks = 0;
  s_spin_ticks = s_longest_spin = s_longest_pass_gap = 0;
  std::fflush(stderr);
  const double seconds = static_cast<double>(now - s_stats_start) / static_cast<double>(s_stats_freq);
  const uint32_t nn = frames ? frames : 1;
  std::fprintf(stderr,
               "[gpu] %.1f fps, per frame: %u draws %u tris %u tex-checks; uploads %u (%u MB) new "
               "shaders %u\n",
               frames / seconds, s_draws / nn, s_tris / nn, s_tex_checks / nn, s_uploads,
               s_upload_bytes >> 20, s_new_shaders);
  s_draws = s_tris = s_uploads = s_tex_checks = s_upload_bytes = s_new_shaders = 0;
  s_frames_in_window = 0;
  s_stats_start = now;
}

void present_blit() {
  RECT cr{};
  GetClientRect(s_hwnd, &cr);
  const int32_t cw = cr.right - cr.left, ch = cr.bottom - cr.top;
  gpu_unbind_textures();
  s_ctx->OMSetRenderTargets(1, &s_back_rtv, nullptr);
  s_bound_target = nullptr;
  s_bound_depth = nullptr;
  const float black[4] = {0, 0, 0, 1};
  s_ctx->ClearRenderTargetView(s_back_rtv, black);
  GpuRenderTarget* src = s_present_source;
  if (!src || cw <= 0 || ch <= 0) return;
  const Viewport v = letterbox(cw, ch, src->info.width, src->info.height, s_widescreen);
  const D3D11_VIEWPORT vp{v.x, v.y, v.width, v.height, 0, 1};
  s_ctx->RSSetViewports(1, &vp);
  const D3D11_RECT sr{0, 0, cw, ch};
  s_ctx->RSSetScissorRects(1, &sr);
  s_scissor_valid = false;
  const float r[4] = {1.0f, 1.0f, 0, 0};
  map_write(s_ps_cb, D3D11_MAP_WRITE_DISCARD, r, sizeof r, 0,
            "ID3D11DeviceContext_Map(s_ctx, (ID3D11Resource *)s_ps_cb, 0, D3D11_MAP_WRITE_DISCARD, "
            "0, &m)");
  s_ctx->IASetInputLayout(nullptr);
  s_ctx->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  s_ctx->VSSetShader(s_blit_vs, nullptr, 0);
  s_ctx->PSSetShader(s_blit_ps, nullptr, 0);
  s_ctx->PSSetConstantBuffers(0, 1, &s_ps_cb);
  s_ctx->PSSetShaderResources(0, 1, &src->srv);
  s_ctx->PSSetSamplers(0, 1, &s_blit_sampler);
  s_ctx->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
  s_ctx->OMSetDepthStencilState(nullptr, 0);
  s_ctx->RSSetState(s_raster);
  s_ctx->Draw(3, 0);
  gpu_unbind_textures();
}

const GpuBackendOps kOps = {gpu_backend_clear, gpu_backend_draw, gpu_backend_present,
                            gpu_backend_prepare_vertex_program};

}  // namespace

// --- the operations ------------------------------------------------------------------------------

void gpu_backend_device_init() { ensure_device(); }

void gpu_d3d11_register(StartupHooks& startup) {
  startup.gpu_backend_install = gpu_backend_install;
}

void gpu_backend_install() {
  gpu_set_backend(&kOps);
  gpu_set_mirror_pass_counter(gpu_stats_note_mirror_pass);
}
const GpuBackendOps* gpu_backend_ops() { return &kOps; }

void gpu_fence_handover() {
  if (s_fence_done) return;
  // Read once: this runs before every draw and clear until the handover.
  if (s_fence_mirror < 0) s_fence_mirror = env_set(EnvSwitch::kFenceMirror) ? 1 : 0;
  if (s_fence_mirror == 1) return;
  if (!guest_word_ok(0x293908)) return;
  const uint32_t device = gpu_read32(0x293908);
  if (device < 0x10000 || !guest_word_ok(device + 48)) return;
  const uint32_t sem = gpu_read32(device + 48);
  if (sem < 0x80000000u || sem > 0x83FFFFFFu || (sem & 3) != 0) return;
  gpu_set_semaphore(sem);
  std::fprintf(stderr, "[gpu] D3D semaphore at 0x%08X handed to the executor\n", sem);
  s_fence_done = true;
}

void gpu_stats_note_mirror_pass() {
  const uint32_t n = s_passes.fetch_add(1) + 1;
  if (n % 16 != 0) return;
  const int64_t t = gpu_qpc_now();
  if (s_pass_mark && t - s_pass_mark > s_longest_pass_gap) s_longest_pass_gap = t - s_pass_mark;
  s_pass_mark = t;
}

int gpu_backend_draw(const GpuSurfaceDesc* surface, const GpuDrawArgs* args) {
  gpu_fence_handover();
  const int64_t t0 = gpu_qpc_now();
  ensure_device();
  GpuRenderTarget* t = gpu_target_for_surface(*surface);
  if (!t) return 0;
  const GpuStateSnapshot& s = *args->state;
  GpuDepthBuffer* z = s.v[15] ? gpu_depth_for_surface(s.v[15], t->info.width, t->info.height)
                              : nullptr;
  gpu_draw_submit(t, z, *args);
  s_draw_ticks += gpu_qpc_now() - t0;
  return 0;
}

int gpu_backend_clear(const GpuSurfaceDesc* surface, const GpuStateSnapshot* state, uint32_t flags,
                      uint32_t colour, uint32_t zs) {
  gpu_fence_handover();
  ensure_device();
  if (s_trace_active) {
    const std::string line = trace_clear_text(surface->address, *state, flags, colour, zs);
    std::fputs(line.c_str(), s_trace_file);
  }
  GpuRenderTarget* t = gpu_target_for_surface(*surface);
  if (!t) return 0;
  const GpuStateSnapshot& s = *state;
  GpuDepthBuffer* z = s.v[15] && (flags & 3)
                          ? gpu_depth_for_surface(s.v[15], t->info.width, t->info.height)
                          : nullptr;
  const ClearPlan p = clear_plan(t->info.width, t->info.height, *surface, s, colour, zs);
  if (p.whole && ((flags & 0xF0) == 0xF0 || (flags & 0xF0) == 0)) {
    if ((flags & 0xF0) == 0xF0) {
      float c[4];
      argb_to_floats(p.colour, c);
      s_ctx->ClearRenderTargetView(t->rtv, c);
      note_present_source(t);
    }
    if (z)
      s_ctx->ClearDepthStencilView(z->dsv, flags & 3, static_cast<float>(p.depth / 16777215.0),
                                   static_cast<UINT8>(p.stencil));
    return 0;
  }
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

int gpu_backend_prepare_vertex_program(uint64_t hash, const uint32_t* words, uint32_t count,
                                       uint32_t input_mask) {
  if (VertexShaderEntry* e = gpu_vertex_shader_find(hash)) return e->vs ? 1 : 0;
  ensure_device();
  auto* e = new VertexShaderEntry{hash, nullptr, s_vs_chains[hash & 0xFF]};
  s_vs_chains[hash & 0xFF] = e;
  const std::string text = vsh_to_hlsl(words, count, input_mask, s_pixel_shift);
  if (const char* dir = env_text(EnvSwitch::kVshDumpDir)) {
    char path[MAX_PATH + 64];
    std::snprintf(path, sizeof path, "%s\\vsh%03d_%uins.hlsl", dir, s_vsh_dump_number++, count);
    if (FILE* f = std::fopen(path, "w")) {
      std::fputs(text.c_str(), f);
      std::fclose(f);
    }
  }
  const int64_t t0 = gpu_qpc_now();
  // A program whose text does not compile is reported once and remembered: its draws are
  // transformed on the processor for the rest of the run.
  ID3DBlob* b = gpu_compile_hlsl(text.c_str(), text.size(), "vs_5_0", false);
  const double ms = static_cast<double>(gpu_qpc_now() - t0) * 1000.0 / static_cast<double>(qpc_freq());
  if (!b) {
    std::fprintf(stderr, "[gpu] vertex program %016llX is transformed on the processor\n",
                 static_cast<unsigned long long>(hash));
    return 0;
  }
  const HRESULT hr = s_dev->CreateVertexShader(b->GetBufferPointer(), b->GetBufferSize(), nullptr,
                                               &e->vs);
  if (FAILED(hr))
    gpu_check_fail("ID3D11Device_CreateVertexShader(s_dev, ID3D10Blob_GetBufferPointer(b), "
                   "ID3D10Blob_GetBufferSize(b), NULL, &e->vs)",
                   hr);
  b->Release();
  std::fprintf(stderr, "[gpu] vertex program %016llX: %u ins, inputs %04X, %.1f ms\n",
               static_cast<unsigned long long>(hash), count, input_mask, ms);
  return 1;
}

void gpu_backend_present() {
  ensure_device();
  if (s_last_present_end) s_outside_ticks += gpu_qpc_now() - s_last_present_end;
  gpu_pump_messages();
  if (s_resize_pending) {
    s_resize_pending = 0;
    com_release(s_back_rtv);
    s_ctx->OMSetRenderTargets(0, nullptr, nullptr);
    s_bound_target = nullptr;
    s_ctx->Flush();
    GPU_CHECK(s_swap->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN,
                                    s_tearing ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0));
    gpu_create_back_buffer_view();
  }
  uint32_t pitch = 0;
  fb_display_mode_get(&pitch);
  if (pitch && s_present_source && s_present_source->info.pitch != pitch) {
    GpuRenderTarget* best = nullptr;
    for (int i = 0; i < s_target_count; ++i) {
      GpuRenderTarget& t = s_targets[i];
      if (t.info.last_frame != s_frame || t.info.pitch != pitch) continue;
      if (!best || uint64_t{t.info.width} * t.info.height >
                       uint64_t{best->info.width} * best->info.height)
        best = &t;
    }
    if (best) s_present_source = best;
  }
  gpu_luma_monitor();
  gpu_bloom_probe();
  gpu_trace_end();
  gpu_trace_begin();
  present_blit();
  gpu_screenshot();
  const int64_t t = gpu_qpc_now();
  const UINT flags = g_settings.vsync == 0 && s_tearing ? DXGI_PRESENT_ALLOW_TEARING : 0;
  const HRESULT hr = s_swap->Present(g_settings.vsync ? 1 : 0, flags);
  s_present_ticks += gpu_qpc_now() - t;
  if (hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_RESET) {
    std::fprintf(stderr, "[gpu] device removed: 0x%08lX\n",
                 static_cast<unsigned long>(s_dev->GetDeviceRemovedReason()));
    gpu_check_fail("IDXGISwapChain1_Present(s_swap, s_vsync, flags)", hr);
  }
  if (FAILED(hr) && report_count(++s_present_failures))
    std::fprintf(stderr, "[gpu] Present failed: 0x%08lX (%u so far)\n",
                 static_cast<unsigned long>(hr), s_present_failures);
  pace();
  if (s_frame % 300 == 0) {
    std::fprintf(stderr, "[gpt] frame %u present %08X:", s_frame,
                 s_present_source ? s_present_source->info.address : 0);
    for (int i = 0; i < s_target_count; ++i) {
      std::fprintf(stderr, " %08X=%ud/%ut", s_targets[i].info.address, s_targets[i].draws,
                   s_targets[i].tris);
      s_targets[i].draws = s_targets[i].tris = 0;
    }
    std::fprintf(stderr, "\n");
  }
  s_pipeline_mode = 0;
  gpu_forget_bindings();
  ++s_frames_in_window;
  ++s_frame;
  s_max_area = 0;
  if (s_frame % 4096 == 0) gpu_texture_sweep();
  statistics();
}

// --- for tests and tools ---------------------------------------------------------------------------

uint32_t gpu_backend_scale() { return s_scale; }
int gpu_backend_target_count() { return s_target_count; }
uint32_t gpu_backend_frame() { return s_frame; }
void* gpu_backend_window() { return s_hwnd; }
uint32_t gpu_backend_pixel_shader_count() { return s_ps_count; }
uint32_t gpu_backend_state_objects_made() { return s_state_objects_made; }

void gpu_backend_target_size(uint32_t address, uint32_t* w, uint32_t* h) {
  *w = *h = 0;
  for (int i = 0; i < s_target_count; ++i)
    if (s_targets[i].info.address == address) {
      *w = s_targets[i].info.width;
      *h = s_targets[i].info.height;
    }
}

bool gpu_backend_read_target(uint32_t address, std::vector<uint32_t>* pixels, uint32_t* width,
                             uint32_t* height) {
  for (int i = 0; i < s_target_count; ++i) {
    GpuRenderTarget& t = s_targets[i];
    if (t.info.address != address) continue;
    D3D11_TEXTURE2D_DESC d;
    D3D11_MAPPED_SUBRESOURCE m;
    ID3D11Texture2D* staging = staging_copy(t.texture, &m, &d);
    if (!staging) return false;
    pixels->resize(size_t{d.Width} * d.Height);
    for (uint32_t y = 0; y < d.Height; ++y)
      std::memcpy(pixels->data() + size_t{y} * d.Width,
                  static_cast<const uint8_t*>(m.pData) + size_t{y} * m.RowPitch, d.Width * 4);
    s_ctx->Unmap(staging, 0);
    staging->Release();
    *width = d.Width;
    *height = d.Height;
    return true;
  }
  return false;
}

void gpu_backend_screenshot_at_next_present(const char* path) { s_next_shot = path; }
uint32_t gpu_backend_pixel_shader_failures() { return s_ps_failures; }
