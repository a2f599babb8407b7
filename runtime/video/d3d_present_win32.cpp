// Direct3D 11 presentation of the framebuffer window.
#include <windows.h>

#include <d3d11.h>
#include <d3dcompiler.h>
#include <dxgi.h>

#include <cfloat>
#include <cstdio>
#include <cstring>

#include "runtime/video/com_release_win32.h"
#include "runtime/video/d3d_present.h"
#include "runtime/video/device/d3d11_texture_desc_win32.h"

namespace {

// Vertex ids 0, 1, 2 give uv (0,0), (2,0), (0,2) and positions (-1,1), (3,1), (-1,-3): one
// clockwise triangle, which default culling keeps, covering the whole viewport with uv running 0
// to 1 across the visible part. Alpha is forced to 1 because the picture's top byte is not an
// alpha value.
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

}  // namespace

// The pointers are owning references, null until set-up creates them. rtv doubles as the sign that
// presentation is active, so every failure path has to leave it null.
struct D3dPresent {
  HWND window = nullptr;
  uint32_t frame_w = 0, frame_h = 0;
  // Size the swap chain's buffers last got; d3d_present_draw compares the client area with it to
  // notice a resize.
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
  // Handed to Present unchanged as the sync interval, so it has to stay 0 or 1.
  int vsync = 1;
  bool point = false;
};

namespace {

// An empty client area, as with a minimised window, counts as 1 x 1: DXGI takes a zero size as a
// request to choose the size itself, and back_w and back_h would then not match the buffers.
void client_size(HWND w, uint32_t* width, uint32_t* height) {
  RECT r = {};
  GetClientRect(w, &r);
  const LONG cw = r.right - r.left, ch = r.bottom - r.top;
  *width = cw < 1 ? 1 : static_cast<uint32_t>(cw);
  *height = ch < 1 ? 1 : static_cast<uint32_t>(ch);
}

// Gives the bytecode, which the caller releases, or null after printing the reason.
ID3DBlob* compile(const char* entry, const char* target) {
  ID3DBlob* code = nullptr;
  ID3DBlob* errors = nullptr;
  // The - 1 leaves the string's terminating zero out of the source.
  const HRESULT hr = D3DCompile(kShaderSource, sizeof kShaderSource - 1, "present", nullptr,
                                nullptr, entry, target, 0, 0, &code, &errors);
  if (FAILED(hr)) {
    const char* message = errors != nullptr
                              ? static_cast<const char*>(errors->GetBufferPointer())
                              : "failed";
    std::fprintf(stderr, "  [D3D] present shader %s: %s\n", entry, message);
    com_release(code);
  }
  // Warnings can fill this blob on success too, so it is released on both paths.
  com_release(errors);
  return code;
}

// The view keeps its own reference to the back buffer, so the local one is dropped at once;
// releasing the view is then enough to let the buffers be resized.
bool create_target(D3dPresent& pr) {
  ID3D11Texture2D* back = nullptr;
  if (FAILED(pr.swap->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back)))) {
    return false;
  }
  const HRESULT hr = pr.device->CreateRenderTargetView(back, nullptr, &pr.rtv);
  back->Release();
  return SUCCEEDED(hr);
}

// Each step runs only if the earlier ones succeeded. A failure can leave rtv already set, so the
// caller must shut down, or the presentation would count as active with parts missing.
bool create_resources(D3dPresent& pr) {
  ID3DBlob* vs_code = compile("vs", "vs_4_0");
  ID3DBlob* ps_code = compile("ps", "ps_4_0");
  bool ok = vs_code != nullptr && ps_code != nullptr && create_target(pr);
  if (ok) {
    // A 0x00RRGGBB word lies in little-endian memory as B, G, R, 0, which is this format's byte
    // order, so the picture uploads without conversion.
    const D3D11_TEXTURE2D_DESC td = d3d11_plain_texture_desc(
        pr.frame_w, pr.frame_h, DXGI_FORMAT_B8G8R8A8_UNORM, 1, D3D11_BIND_SHADER_RESOURCE);
    ok = SUCCEEDED(pr.device->CreateTexture2D(&td, nullptr, &pr.frame)) &&
         SUCCEEDED(pr.device->CreateShaderResourceView(pr.frame, nullptr, &pr.frame_view));
  }
  if (ok) {
    D3D11_SAMPLER_DESC sd = {};
    sd.Filter = pr.point ? D3D11_FILTER_MIN_MAG_MIP_POINT : D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    // Clamping keeps linear filtering at the picture's edges from blending in the opposite edge.
    sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sd.MaxLOD = FLT_MAX;
    ok = SUCCEEDED(pr.device->CreateSamplerState(&sd, &pr.sampler));
  }
  if (ok) {
    ok = SUCCEEDED(pr.device->CreateVertexShader(vs_code->GetBufferPointer(),
                                                  vs_code->GetBufferSize(), nullptr, &pr.vs)) &&
         SUCCEEDED(pr.device->CreatePixelShader(ps_code->GetBufferPointer(),
                                                 ps_code->GetBufferSize(), nullptr, &pr.ps));
  }
  com_release(vs_code);
  com_release(ps_code);
  return ok;
}

}  // namespace

D3dPresent* d3d_present_create(const D3dPresentOptions& options) {
  auto* p = new D3dPresent;
  p->vsync = options.vsync ? 1 : 0;
  p->point = options.point_filter;
  return p;
}

void d3d_present_destroy(D3dPresent* p) {
  if (p == nullptr) return;
  d3d_present_shutdown(p);
  delete p;
}

int d3d_present_init(D3dPresent* p, void* window, uint32_t frame_width, uint32_t frame_height) {
  D3dPresent& pr = *p;
  // A repeated set-up starts from empty fields; the settings survive the shutdown.
  d3d_present_shutdown(p);
  pr.window = static_cast<HWND>(window);
  pr.frame_w = frame_width;
  pr.frame_h = frame_height;
  client_size(pr.window, &pr.back_w, &pr.back_h);

  DXGI_SWAP_CHAIN_DESC sc = {};
  sc.BufferDesc.Width = pr.back_w;
  sc.BufferDesc.Height = pr.back_h;
  sc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  sc.SampleDesc.Count = 1;
  sc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  sc.BufferCount = 1;
  sc.OutputWindow = pr.window;
  sc.Windowed = TRUE;
  // Discard leaves the back buffer undefined after Present, so each frame has to be drawn in full.
  sc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  const HRESULT hr = D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                                   nullptr, 0, D3D11_SDK_VERSION, &sc, &pr.swap,
                                                   &pr.device, nullptr, &pr.context);
  if (FAILED(hr)) {
    std::fprintf(stderr, "  [D3D] device/swap chain failed (0x%08lX); staying on GDI\n",
                 static_cast<unsigned long>(hr));
    d3d_present_shutdown(p);
    return 0;
  }
  // The association must be made on the factory that created the swap chain, hence GetParent. It
  // stops DXGI from switching to full screen on Alt+Enter; a failure here does not end the set-up.
  IDXGIFactory* factory = nullptr;
  if (SUCCEEDED(pr.swap->GetParent(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory)))) {
    factory->MakeWindowAssociation(pr.window, DXGI_MWA_NO_ALT_ENTER);
    factory->Release();
  }
  if (!create_resources(pr)) {
    std::fprintf(stderr, "  [D3D] present resources failed; staying on GDI\n");
    d3d_present_shutdown(p);
    return 0;
  }
  std::fprintf(stderr, "  [D3D] presenting through D3D11 (%ux%u frame, vsync %s, %s filter)\n",
               pr.frame_w, pr.frame_h, pr.vsync ? "on" : "off", pr.point ? "point" : "linear");
  return 1;
}

bool d3d_present_active(const D3dPresent* p) { return p != nullptr && p->rtv != nullptr; }
int d3d_present_vsync(const D3dPresent* p) { return p->vsync; }
bool d3d_present_point_filter(const D3dPresent* p) { return p->point; }

bool d3d_present_draw(D3dPresent* p, const uint32_t* image) {
  if (!d3d_present_active(p) || image == nullptr) return false;
  D3dPresent& pr = *p;
  uint32_t cw = 0, ch = 0;
  client_size(pr.window, &cw, &ch);
  if (cw != pr.back_w || ch != pr.back_h) {
    // ResizeBuffers fails while anything still refers to the back buffer, so the view is unbound
    // from the context and released first.
    pr.context->OMSetRenderTargets(0, nullptr, nullptr);
    com_release(pr.rtv);
    // Zero buffers and an unknown format mean keeping the present count and format.
    if (FAILED(pr.swap->ResizeBuffers(0, cw, ch, DXGI_FORMAT_UNKNOWN, 0)) || !create_target(pr)) {
      com_release(pr.rtv);  // no longer active: the window paints through GDI from now on
      return false;
    }
    pr.back_w = cw;
    pr.back_h = ch;
  }
  // The row pitch is in bytes: 640 pixels make 2,560. The image must hold frame_w x frame_h words
  // without row padding.
  pr.context->UpdateSubresource(pr.frame, 0, nullptr, image, pr.frame_w * 4, 0);
  pr.context->OMSetRenderTargets(1, &pr.rtv, nullptr);
  const float black[4] = {0, 0, 0, 1};
  // Clearing ignores the viewport, so this also paints the letterbox bars.
  pr.context->ClearRenderTargetView(pr.rtv, black);
  const D3dPresentViewport v = d3d_present_viewport(cw, ch, pr.frame_w, pr.frame_h);
  D3D11_VIEWPORT vp = {v.x, v.y, v.width, v.height, 0.0f, 1.0f};
  pr.context->RSSetViewports(1, &vp);
  pr.context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  // No vertex buffer or layout is needed, as the shader builds its positions from the vertex id.
  pr.context->IASetInputLayout(nullptr);
  pr.context->VSSetShader(pr.vs, nullptr, 0);
  pr.context->PSSetShader(pr.ps, nullptr, 0);
  pr.context->PSSetShaderResources(0, 1, &pr.frame_view);
  pr.context->PSSetSamplers(0, 1, &pr.sampler);
  pr.context->Draw(3, 0);
  return true;
}

// A successful present without vertical sync gives 0 too, so 0 tells the caller that nothing paced
// the loop, not that the present failed.
int d3d_present_frame(D3dPresent* p, const uint32_t* image) {
  if (!d3d_present_draw(p, image)) return 0;
  D3dPresent& pr = *p;
  const HRESULT hr = pr.swap->Present(static_cast<UINT>(pr.vsync), 0);
  return SUCCEEDED(hr) && pr.vsync == 1 ? 1 : 0;
}

// Also works on a half-finished set-up, since com_release skips null pointers, but p itself must
// not be null.
void d3d_present_shutdown(D3dPresent* p) {
  D3dPresent& pr = *p;
  // Unbinds everything first, so that the context no longer holds references to the objects
  // released below.
  if (pr.context != nullptr) pr.context->ClearState();
  com_release(pr.ps);
  com_release(pr.vs);
  com_release(pr.sampler);
  com_release(pr.frame_view);
  com_release(pr.frame);
  com_release(pr.rtv);
  com_release(pr.swap);
  com_release(pr.context);
  com_release(pr.device);
  const int vsync = pr.vsync;
  const bool point = pr.point;
  // Resets the window and sizes along with the pointers, which is why the two settings are carried
  // across.
  pr = D3dPresent{};
  pr.vsync = vsync;
  pr.point = point;
}

// Belongs between d3d_present_draw and the present, since presenting leaves the back buffer's
// content undefined. The size outputs are written only on success.
bool d3d_present_read_back(D3dPresent* p, uint32_t* out, uint32_t capacity, uint32_t* width,
                           uint32_t* height) {
  if (!d3d_present_active(p)) return false;
  D3dPresent& pr = *p;
  ID3D11Texture2D* back = nullptr;
  if (FAILED(pr.swap->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back)))) {
    return false;
  }
  D3D11_TEXTURE2D_DESC td;
  back->GetDesc(&td);
  // The CPU cannot map the back buffer itself, so a staging texture of the same size and format
  // takes a copy; staging textures may not have bind flags.
  td.Usage = D3D11_USAGE_STAGING;
  td.BindFlags = 0;
  td.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  td.MiscFlags = 0;
  ID3D11Texture2D* staging = nullptr;
  // The capacity counts pixels, not bytes: 640 x 480 needs 307,200. The product is taken in 64
  // bits so that it cannot wrap.
  bool ok = uint64_t{td.Width} * td.Height <= capacity &&
            SUCCEEDED(pr.device->CreateTexture2D(&td, nullptr, &staging));
  if (ok) {
    pr.context->CopyResource(staging, back);
    D3D11_MAPPED_SUBRESOURCE m;
    // Without flags, Map waits until the GPU has finished the copy.
    ok = SUCCEEDED(pr.context->Map(staging, 0, D3D11_MAP_READ, 0, &m));
    if (ok) {
      for (uint32_t y = 0; y < td.Height; ++y) {
        // Mapped rows can be padded to RowPitch, so they are copied one by one and packed tightly
        // in out.
        std::memcpy(out + size_t{y} * td.Width, static_cast<const uint8_t*>(m.pData) + size_t{y} * m.RowPitch,
                    size_t{td.Width} * 4);
      }
      pr.context->Unmap(staging, 0);
      *width = td.Width;
      *height = td.Height;
    }
  }
  com_release(staging);
  back->Release();
  return ok;
}
