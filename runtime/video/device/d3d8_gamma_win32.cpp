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

D3D8GammaObjects& pass() { return d3d8_host().gamma; }

// Everything goes together because apply takes a non-null vs as the sign that the whole pass
// exists.
void release_resources() {
  D3D8GammaObjects& g = pass();
  com_release(g.copy_srv);
  com_release(g.copy);
  com_release(g.ramp_srv);
  com_release(g.ramp);
  com_release(g.ps);
  com_release(g.vs);
  com_release(g.deferred);
  com_release(g.target);
}

// Builds all of the pass or nothing: a failure at any step releases what was made, so vs is null
// again and the next apply retries.
HRESULT create_pass(ID3D11Device* dev) {
  D3D8GammaObjects& g = pass();
  ID3DBlob* code = nullptr;
  HRESULT hr = D3DCompile(kGammaSource, sizeof kGammaSource - 1, nullptr, nullptr, nullptr, "vs",
                          "vs_4_0", 0, 0, &code, nullptr);
  if (SUCCEEDED(hr)) {
    hr = dev->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &g.vs);
    code->Release();
    code = nullptr;
  }
  if (SUCCEEDED(hr)) {
    hr = D3DCompile(kGammaSource, sizeof kGammaSource - 1, nullptr, nullptr, nullptr, "ps",
                    "ps_4_0", 0, 0, &code, nullptr);
  }
  if (SUCCEEDED(hr)) {
    hr = dev->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &g.ps);
    code->Release();
  }
  if (SUCCEEDED(hr)) {
    // One float4 texel per ramp entry, which the pixel shader fetches by the 0-255 value of each
    // channel.
    const D3D11_TEXTURE2D_DESC d = d3d11_plain_texture_desc(256, 1, DXGI_FORMAT_R32G32B32A32_FLOAT,
                                                            1, D3D11_BIND_SHADER_RESOURCE);
    hr = dev->CreateTexture2D(&d, nullptr, &g.ramp);
    if (SUCCEEDED(hr)) hr = dev->CreateShaderResourceView(g.ramp, nullptr, &g.ramp_srv);
  }
  if (SUCCEEDED(hr)) hr = dev->CreateDeferredContext(0, &g.deferred);
  if (FAILED(hr)) release_resources();
  return hr;
}

}  // namespace

// Returns 0 once the corrected image is drawn and 1 when the identity ramp leaves nothing to do.
// After 0, the restore must run before the next apply.
D3D8Result d3d8_gamma_apply(ID3D11RenderTargetView* target) {
  D3D8GammaObjects& g = pass();
  // A second apply would copy the already corrected image over the saved one, and the restore
  // could no longer bring back the original.
  if (g.applied) return kD3D8Unexpected;
  if (!d3d8_gamma_non_identity()) return 1;
  ID3D11Device* dev = d3d8_d3d11_device();
  ID3D11DeviceContext* ctx = d3d8_context();
  if (!dev || !ctx || !target) return kD3D8InvalidArg;
  HRESULT hr = S_OK;
  if (!g.vs) {
    hr = create_pass(dev);
    if (FAILED(hr)) return hr;
  }
  ID3D11Resource* res = nullptr;
  target->GetResource(&res);
  ID3D11Texture2D* tex = nullptr;
  hr = res->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&tex));
  // The queried texture holds its own reference, so this one can go; from here each exit releases
  // tex or hands it to g.target.
  res->Release();
  if (FAILED(hr)) return hr;
  D3D11_TEXTURE2D_DESC td{};
  tex->GetDesc(&td);
  // The shader declares its source as Texture2D, which cannot read a multisampled texture.
  if (td.SampleDesc.Count != 1) {
    tex->Release();
    return kD3D8NotImpl;
  }
  if (g.copy) {
    D3D11_TEXTURE2D_DESC cd{};
    g.copy->GetDesc(&cd);
    // CopyResource needs equal sizes and compatible formats, so a changed back buffer gets a new
    // copy.
    if (cd.Width != td.Width || cd.Height != td.Height || cd.Format != td.Format) {
      com_release(g.copy_srv);
      com_release(g.copy);
    }
  }
  if (!g.copy) {
    D3D11_TEXTURE2D_DESC cd = td;
    cd.Usage = D3D11_USAGE_DEFAULT;
    cd.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    cd.CPUAccessFlags = 0;
    cd.MiscFlags = 0;
    hr = dev->CreateTexture2D(&cd, nullptr, &g.copy);
    if (SUCCEEDED(hr)) hr = dev->CreateShaderResourceView(g.copy, nullptr, &g.copy_srv);
    if (FAILED(hr)) {
      tex->Release();
      release_resources();
      return hr;
    }
  }
  float constants[256][4];
  d3d8_gamma_constants(constants);
  // The row pitch is 256 entries x 4 floats x 4 bytes = 4096. The update goes to the immediate
  // context before the command list runs, so the draw sees this ramp.
  ctx->UpdateSubresource(g.ramp, 0, nullptr, constants, 4096, 4096);

  // The copy is recorded before the draw because the target cannot be read while it is being
  // written; it also serves as the image to restore.
  g.deferred->CopyResource(g.copy, tex);
  D3D11_VIEWPORT vp{0.0f, 0.0f, static_cast<float>(td.Width), static_cast<float>(td.Height),
                    0.0f, 1.0f};
  g.deferred->RSSetViewports(1, &vp);
  g.deferred->OMSetRenderTargets(1, &target, nullptr);
  g.deferred->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  // No vertex data is needed: the vertex ids give (-1,-1), (-1,3) and (3,-1), a triangle that
  // covers the whole viewport.
  g.deferred->IASetInputLayout(nullptr);
  g.deferred->VSSetShader(g.vs, nullptr, 0);
  g.deferred->PSSetShader(g.ps, nullptr, 0);
  ID3D11ShaderResourceView* views[2] = {g.copy_srv, g.ramp_srv};
  g.deferred->PSSetShaderResources(0, 2, views);
  g.deferred->Draw(3, 0);
  ID3D11CommandList* list = nullptr;
  // FALSE leaves the deferred context in its default state afterwards, so every apply records all
  // bindings again.
  hr = g.deferred->FinishCommandList(FALSE, &list);
  if (FAILED(hr)) {
    tex->Release();
    release_resources();
    return hr;
  }
  // TRUE saves the immediate context's state and puts it back after the list has run.
  ctx->ExecuteCommandList(list, TRUE);
  list->Release();
  com_release(g.target);
  g.target = tex;  // keeps the reference until the restore
  g.applied = true;
  return 0;
}

// Does nothing unless an apply succeeded, so it can follow every present.
void d3d8_gamma_restore() {
  D3D8GammaObjects& g = pass();
  if (!g.applied) return;
  ID3D11DeviceContext* ctx = d3d8_context();
  if (ctx && g.target && g.copy) ctx->CopyResource(g.target, g.copy);
  com_release(g.target);
  g.applied = false;
}

void d3d8_gamma_shutdown() {
  release_resources();
  // With applied cleared, a later restore does not touch the released textures.
  pass().applied = false;
  d3d8_gamma_reset_flags();
}
