// The gamma pass at present time: the back buffer is copied, drawn back through the ramp by a
// full-screen triangle recorded on a deferred context (so the immediate context keeps its
// bindings), presented, and the uncorrected copy put back.
#include <d3d11.h>
#include <d3dcompiler.h>

#include <cstring>

#include "runtime/video/device/d3d8_gamma.h"
#include "runtime/video/device/d3d8_internal_win32.h"

namespace {

// The ramp is a 256 x 1 texture read with Load: some shader compilers (Wine's) cannot index a
// constant array by a computed value.
const char kGammaSource[] =
    "Texture2D<float4> pixels : register(t0);\n"
    "Texture2D<float4> ramp : register(t1);\n"
    "float4 vs(uint id : SV_VertexID) : SV_Position {\n"
    "  float4 p = float4(-1.0, -1.0, 0.0, 1.0);\n"
    "  if (id == 2) p.x = 3.0;\n"
    "  if (id == 1) p.y = 3.0;\n"
    "  return p;\n"
    "}\n"
    "float4 ps(float4 pos : SV_Position) : SV_Target {\n"
    "  float4 t = pixels.Load(int3(int2(pos.xy), 0));\n"
    "  int3 i = (int3)(saturate(t.rgb) * 255.0 + 0.5);\n"
    "  float r = ramp.Load(int3(i.r, 0, 0)).x;\n"
    "  float g = ramp.Load(int3(i.g, 0, 0)).y;\n"
    "  float b = ramp.Load(int3(i.b, 0, 0)).z;\n"
    "  return float4(r, g, b, t.a);\n"
    "}\n";

ID3D11DeviceContext* g_deferred = nullptr;
ID3D11VertexShader* g_vs = nullptr;
ID3D11PixelShader* g_ps = nullptr;
ID3D11Texture2D* g_ramp = nullptr;
ID3D11ShaderResourceView* g_ramp_srv = nullptr;
ID3D11Texture2D* g_copy = nullptr;
ID3D11ShaderResourceView* g_copy_srv = nullptr;
ID3D11Texture2D* g_target = nullptr;  // the texture of the last applied target
bool g_applied = false;

void release_resources() {
  com_release(g_copy_srv);
  com_release(g_copy);
  com_release(g_ramp_srv);
  com_release(g_ramp);
  com_release(g_ps);
  com_release(g_vs);
  com_release(g_deferred);
  com_release(g_target);
}

HRESULT create_pass(ID3D11Device* dev) {
  ID3DBlob* code = nullptr;
  HRESULT hr = D3DCompile(kGammaSource, sizeof kGammaSource - 1, nullptr, nullptr, nullptr, "vs",
                          "vs_4_0", 0, 0, &code, nullptr);
  if (SUCCEEDED(hr)) {
    hr = dev->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &g_vs);
    code->Release();
    code = nullptr;
  }
  if (SUCCEEDED(hr)) {
    hr = D3DCompile(kGammaSource, sizeof kGammaSource - 1, nullptr, nullptr, nullptr, "ps",
                    "ps_4_0", 0, 0, &code, nullptr);
  }
  if (SUCCEEDED(hr)) {
    hr = dev->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &g_ps);
    code->Release();
  }
  if (SUCCEEDED(hr)) {
    const D3D11_TEXTURE2D_DESC d = d3d11_plain_texture_desc(256, 1, DXGI_FORMAT_R32G32B32A32_FLOAT,
                                                            1, D3D11_BIND_SHADER_RESOURCE);
    hr = dev->CreateTexture2D(&d, nullptr, &g_ramp);
    if (SUCCEEDED(hr)) hr = dev->CreateShaderResourceView(g_ramp, nullptr, &g_ramp_srv);
  }
  if (SUCCEEDED(hr)) hr = dev->CreateDeferredContext(0, &g_deferred);
  if (FAILED(hr)) release_resources();
  return hr;
}

}  // namespace

D3D8Result d3d8_gamma_apply(ID3D11RenderTargetView* target) {
  if (g_applied) return kD3D8Unexpected;
  if (!d3d8_gamma_non_identity()) return 1;
  ID3D11Device* dev = d3d8_d3d11_device();
  ID3D11DeviceContext* ctx = d3d8_context();
  if (!dev || !ctx || !target) return kD3D8InvalidArg;
  HRESULT hr = S_OK;
  if (!g_vs) {
    hr = create_pass(dev);
    if (FAILED(hr)) return hr;
  }
  ID3D11Resource* res = nullptr;
  target->GetResource(&res);
  ID3D11Texture2D* tex = nullptr;
  hr = res->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&tex));
  res->Release();
  if (FAILED(hr)) return hr;
  D3D11_TEXTURE2D_DESC td{};
  tex->GetDesc(&td);
  if (td.SampleDesc.Count != 1) {
    tex->Release();
    return kD3D8NotImpl;
  }
  if (g_copy) {
    D3D11_TEXTURE2D_DESC cd{};
    g_copy->GetDesc(&cd);
    if (cd.Width != td.Width || cd.Height != td.Height || cd.Format != td.Format) {
      com_release(g_copy_srv);
      com_release(g_copy);
    }
  }
  if (!g_copy) {
    D3D11_TEXTURE2D_DESC cd = td;
    cd.Usage = D3D11_USAGE_DEFAULT;
    cd.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    cd.CPUAccessFlags = 0;
    cd.MiscFlags = 0;
    hr = dev->CreateTexture2D(&cd, nullptr, &g_copy);
    if (SUCCEEDED(hr)) hr = dev->CreateShaderResourceView(g_copy, nullptr, &g_copy_srv);
    if (FAILED(hr)) {
      tex->Release();
      release_resources();
      return hr;
    }
  }
  float constants[256][4];
  d3d8_gamma_constants(constants);
  ctx->UpdateSubresource(g_ramp, 0, nullptr, constants, 4096, 4096);

  g_deferred->CopyResource(g_copy, tex);
  D3D11_VIEWPORT vp{0.0f, 0.0f, static_cast<float>(td.Width), static_cast<float>(td.Height),
                    0.0f, 1.0f};
  g_deferred->RSSetViewports(1, &vp);
  g_deferred->OMSetRenderTargets(1, &target, nullptr);
  g_deferred->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  g_deferred->IASetInputLayout(nullptr);
  g_deferred->VSSetShader(g_vs, nullptr, 0);
  g_deferred->PSSetShader(g_ps, nullptr, 0);
  ID3D11ShaderResourceView* views[2] = {g_copy_srv, g_ramp_srv};
  g_deferred->PSSetShaderResources(0, 2, views);
  g_deferred->Draw(3, 0);
  ID3D11CommandList* list = nullptr;
  hr = g_deferred->FinishCommandList(FALSE, &list);
  if (FAILED(hr)) {
    tex->Release();
    release_resources();
    return hr;
  }
  ctx->ExecuteCommandList(list, TRUE);
  list->Release();
  com_release(g_target);
  g_target = tex;  // keeps the reference until the restore
  g_applied = true;
  return 0;
}

void d3d8_gamma_restore() {
  if (!g_applied) return;
  ID3D11DeviceContext* ctx = d3d8_context();
  if (ctx && g_target && g_copy) ctx->CopyResource(g_target, g_copy);
  com_release(g_target);
  g_applied = false;
}

void d3d8_gamma_shutdown() {
  release_resources();
  g_applied = false;
  d3d8_gamma_reset_flags();
}
