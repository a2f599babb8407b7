// Direct3D 11 presentation of the framebuffer window.
#include <windows.h>

#include <d3d11.h>
#include <d3dcompiler.h>
#include <dxgi.h>

#include <cfloat>
#include <cstdio>
#include <cstring>

#include "runtime/core/env_switches.h"
#include "runtime/video/com_release_win32.h"
#include "runtime/video/d3d_present.h"
#include "runtime/video/device/d3d11_texture_desc_win32.h"

namespace {

constexpr char kShaderSource[] = R"(
Texture2D frame_tex : register(t0);
SamplerState frame_smp : register(s0);
struct VsOut { float4 pos : SV_Position; float2 uv : TEXCOORD0; };
VsOut vs(uint id : SV_VertexID) {
  VsOut o;
  o.uv = float2((id << 1) & 2, id & 2);
  o.pos = float4(o.uv * float2(2, -2) + float2(-1, 1), 0, 1);
  return o;
}
float4 ps(VsOut i) : SV_Target {
  return float4(frame_tex.Sample(frame_smp, i.uv).rgb, 1);
}
)";

struct Present {
  HWND window = nullptr;
  uint32_t frame_w = 0, frame_h = 0;
  uint32_t back_w = 0, back_h = 0;
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  IDXGISwapChain* swap = nullptr;
  ID3D11RenderTargetView* rtv = nullptr;
  ID3D11Texture2D* frame = nullptr;
  ID3D11ShaderResourceView* frame_view = nullptr;
  ID3D11SamplerState* sampler = nullptr;
  ID3D11VertexShader* vs = nullptr;
  ID3D11PixelShader* ps = nullptr;
  int vsync = 1;
  bool point = false;
};
Present s_p;
int s_enabled = -1;

void client_size(HWND w, uint32_t* width, uint32_t* height) {
  RECT r = {};
  GetClientRect(w, &r);
  const LONG cw = r.right - r.left, ch = r.bottom - r.top;
  *width = cw < 1 ? 1 : static_cast<uint32_t>(cw);
  *height = ch < 1 ? 1 : static_cast<uint32_t>(ch);
}

ID3DBlob* compile(const char* entry, const char* target) {
  ID3DBlob* code = nullptr;
  ID3DBlob* errors = nullptr;
  const HRESULT hr = D3DCompile(kShaderSource, sizeof kShaderSource - 1, "present", nullptr,
                                nullptr, entry, target, 0, 0, &code, &errors);
  if (FAILED(hr)) {
    const char* message = errors != nullptr
                              ? static_cast<const char*>(errors->GetBufferPointer())
                              : "failed";
    std::fprintf(stderr, "  [D3D] present shader %s: %s\n", entry, message);
    com_release(code);
  }
  com_release(errors);
  return code;
}

bool create_target() {
  ID3D11Texture2D* back = nullptr;
  if (FAILED(s_p.swap->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back)))) {
    return false;
  }
  const HRESULT hr = s_p.device->CreateRenderTargetView(back, nullptr, &s_p.rtv);
  back->Release();
  return SUCCEEDED(hr);
}

bool create_resources() {
  ID3DBlob* vs_code = compile("vs", "vs_4_0");
  ID3DBlob* ps_code = compile("ps", "ps_4_0");
  bool ok = vs_code != nullptr && ps_code != nullptr && create_target();
  if (ok) {
    const D3D11_TEXTURE2D_DESC td = d3d11_plain_texture_desc(
        s_p.frame_w, s_p.frame_h, DXGI_FORMAT_B8G8R8A8_UNORM, 1, D3D11_BIND_SHADER_RESOURCE);
    ok = SUCCEEDED(s_p.device->CreateTexture2D(&td, nullptr, &s_p.frame)) &&
         SUCCEEDED(s_p.device->CreateShaderResourceView(s_p.frame, nullptr, &s_p.frame_view));
  }
  if (ok) {
    D3D11_SAMPLER_DESC sd = {};
    sd.Filter = s_p.point ? D3D11_FILTER_MIN_MAG_MIP_POINT : D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sd.MaxLOD = FLT_MAX;
    ok = SUCCEEDED(s_p.device->CreateSamplerState(&sd, &s_p.sampler));
  }
  if (ok) {
    ok = SUCCEEDED(s_p.device->CreateVertexShader(vs_code->GetBufferPointer(),
                                                  vs_code->GetBufferSize(), nullptr, &s_p.vs)) &&
         SUCCEEDED(s_p.device->CreatePixelShader(ps_code->GetBufferPointer(),
                                                 ps_code->GetBufferSize(), nullptr, &s_p.ps));
  }
  com_release(vs_code);
  com_release(ps_code);
  return ok;
}

}  // namespace

bool d3d_present_enabled() {
  if (s_enabled < 0) s_enabled = env_flag(EnvSwitch::kD3dPresent) ? 1 : 0;
  return s_enabled == 1;
}

int d3d_present_init(void* window, uint32_t frame_width, uint32_t frame_height) {
  d3d_present_shutdown();
  s_p.vsync = env_flag(EnvSwitch::kPresentVsync) ? 1 : 0;
  const char* filter = env_text(EnvSwitch::kPresentFilter);
  s_p.point = filter != nullptr && (filter[0] == 'P' || filter[0] == 'p');
  s_p.window = static_cast<HWND>(window);
  s_p.frame_w = frame_width;
  s_p.frame_h = frame_height;
  client_size(s_p.window, &s_p.back_w, &s_p.back_h);

  DXGI_SWAP_CHAIN_DESC sc = {};
  sc.BufferDesc.Width = s_p.back_w;
  sc.BufferDesc.Height = s_p.back_h;
  sc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  sc.SampleDesc.Count = 1;
  sc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  sc.BufferCount = 1;
  sc.OutputWindow = s_p.window;
  sc.Windowed = TRUE;
  sc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  const HRESULT hr = D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                                   nullptr, 0, D3D11_SDK_VERSION, &sc, &s_p.swap,
                                                   &s_p.device, nullptr, &s_p.context);
  if (FAILED(hr)) {
    std::fprintf(stderr, "  [D3D] device/swap chain failed (0x%08lX); staying on GDI\n",
                 static_cast<unsigned long>(hr));
    d3d_present_shutdown();
    return 0;
  }
  IDXGIFactory* factory = nullptr;
  if (SUCCEEDED(s_p.swap->GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory)))) {
    factory->MakeWindowAssociation(s_p.window, DXGI_MWA_NO_ALT_ENTER);
    factory->Release();
  }
  if (!create_resources()) {
    std::fprintf(stderr, "  [D3D] present resources failed; staying on GDI\n");
    d3d_present_shutdown();
    return 0;
  }
  std::fprintf(stderr, "  [D3D] presenting through D3D11 (%ux%u frame, vsync %s, %s filter)\n",
               s_p.frame_w, s_p.frame_h, s_p.vsync ? "on" : "off", s_p.point ? "point" : "linear");
  return 1;
}

void d3d_present_reset_for_test() { s_enabled = -1; }

bool d3d_present_active() { return s_p.rtv != nullptr; }
int d3d_present_vsync() { return s_p.vsync; }
bool d3d_present_point_filter() { return s_p.point; }

bool d3d_present_draw(const uint32_t* image) {
  if (!d3d_present_active() || image == nullptr) return false;
  uint32_t cw = 0, ch = 0;
  client_size(s_p.window, &cw, &ch);
  if (cw != s_p.back_w || ch != s_p.back_h) {
    s_p.context->OMSetRenderTargets(0, nullptr, nullptr);
    com_release(s_p.rtv);
    if (FAILED(s_p.swap->ResizeBuffers(0, cw, ch, DXGI_FORMAT_UNKNOWN, 0)) || !create_target()) {
      com_release(s_p.rtv);  // no longer active: the window paints through GDI from now on
      return false;
    }
    s_p.back_w = cw;
    s_p.back_h = ch;
  }
  s_p.context->UpdateSubresource(s_p.frame, 0, nullptr, image, s_p.frame_w * 4, 0);
  s_p.context->OMSetRenderTargets(1, &s_p.rtv, nullptr);
  const float black[4] = {0, 0, 0, 1};
  s_p.context->ClearRenderTargetView(s_p.rtv, black);
  const D3dPresentViewport v = d3d_present_viewport(cw, ch, s_p.frame_w, s_p.frame_h);
  D3D11_VIEWPORT vp = {v.x, v.y, v.width, v.height, 0.0f, 1.0f};
  s_p.context->RSSetViewports(1, &vp);
  s_p.context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  s_p.context->IASetInputLayout(nullptr);
  s_p.context->VSSetShader(s_p.vs, nullptr, 0);
  s_p.context->PSSetShader(s_p.ps, nullptr, 0);
  s_p.context->PSSetShaderResources(0, 1, &s_p.frame_view);
  s_p.context->PSSetSamplers(0, 1, &s_p.sampler);
  s_p.context->Draw(3, 0);
  return true;
}

int d3d_present_frame(const uint32_t* image) {
  if (!d3d_present_draw(image)) return 0;
  const HRESULT hr = s_p.swap->Present(static_cast<UINT>(s_p.vsync), 0);
  return SUCCEEDED(hr) && s_p.vsync == 1 ? 1 : 0;
}

void d3d_present_shutdown() {
  if (s_p.context != nullptr) s_p.context->ClearState();
  com_release(s_p.ps);
  com_release(s_p.vs);
  com_release(s_p.sampler);
  com_release(s_p.frame_view);
  com_release(s_p.frame);
  com_release(s_p.rtv);
  com_release(s_p.swap);
  com_release(s_p.context);
  com_release(s_p.device);
  const int vsync = s_p.vsync;
  const bool point = s_p.point;
  s_p = Present{};
  s_p.vsync = vsync;
  s_p.point = point;
}

bool d3d_present_read_back(uint32_t* out, uint32_t capacity, uint32_t* width, uint32_t* height) {
  if (!d3d_present_active()) return false;
  ID3D11Texture2D* back = nullptr;
  if (FAILED(s_p.swap->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back)))) {
    return false;
  }
  D3D11_TEXTURE2D_DESC td;
  back->GetDesc(&td);
  td.Usage = D3D11_USAGE_STAGING;
  td.BindFlags = 0;
  td.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  td.MiscFlags = 0;
  ID3D11Texture2D* staging = nullptr;
  bool ok = uint64_t{td.Width} * td.Height <= capacity &&
            SUCCEEDED(s_p.device->CreateTexture2D(&td, nullptr, &staging));
  if (ok) {
    s_p.context->CopyResource(staging, back);
    D3D11_MAPPED_SUBRESOURCE m;
    ok = SUCCEEDED(s_p.context->Map(staging, 0, D3D11_MAP_READ, 0, &m));
    if (ok) {
      for (uint32_t y = 0; y < td.Height; ++y) {
        std::memcpy(out + size_t{y} * td.Width, static_cast<const uint8_t*>(m.pData) + size_t{y} * m.RowPitch,
                    size_t{td.Width} * 4);
      }
      s_p.context->Unmap(staging, 0);
      *width = td.Width;
      *height = td.Height;
    }
  }
  com_release(staging);
  back->Release();
  return ok;
}
