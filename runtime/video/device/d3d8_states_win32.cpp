// Blend, depth-stencil, rasterizer and sampler state objects, rebuilt only when the states that
// feed them change (samplers on every draw), and bound before each draw.
#include <d3d11.h>

#include <cfloat>
#include <cstdio>
#include <cstring>

#include "runtime/video/device/d3d8_internal_win32.h"
#include "runtime/video/device/d3d8_states.h"

// Keeps one set of Direct3D 11 state objects in the host and binds it to the context. Each apply
// reads the current states, recreates the blend and rasterizer objects when their keys differ and
// the depth-stencil object when its full description differs, then binds whatever exists and makes
// four new samplers. The numbers from the description functions are cast straight to Direct3D
// enumerations, which these asserts spot-check at build time.
static_assert(D3D11_FILTER_ANISOTROPIC == 0x55 && D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT == 0x10);
static_assert(D3D11_BLEND_SRC_ALPHA == 5 && D3D11_COMPARISON_LESS_EQUAL == 4);
static_assert(D3D11_STENCIL_OP_KEEP == 1 && D3D11_TEXTURE_ADDRESS_WRAP == 1);
static_assert(D3D11_CULL_BACK == 3 && D3D11_FILL_SOLID == 3);

namespace {

D3D8StateObjects& objects() { return d3d8_host().states; }

}  // namespace

// Nothing is created here; the first apply finds null objects and builds them.
D3D8Result d3d8_states_init() { return 0; }

void d3d8_states_apply() {
  const uint32_t* rs = d3d8_render_states();
  ID3D11Device* dev = d3d8_d3d11_device();
  ID3D11DeviceContext* ctx = d3d8_context();
  if (!rs || !dev || !ctx) return;
  D3D8StateObjects& o = objects();

  const uint32_t bkey = d3d8_blend_key(rs);
  // The null test matters besides the key: it builds the first object even if the key happens to
  // equal the stored one, and retries after a failed creation, since the key is stored beforehand.
  if (bkey != o.blend_key || !o.blend) {
    o.blend_key = bkey;
    com_release(o.blend);
    const D3D8BlendDesc b = d3d8_blend_desc(rs);
    D3D11_BLEND_DESC d{};
    d.RenderTarget[0].BlendEnable = b.enable;
    d.RenderTarget[0].SrcBlend = static_cast<D3D11_BLEND>(b.src);
    d.RenderTarget[0].DestBlend = static_cast<D3D11_BLEND>(b.dest);
    d.RenderTarget[0].BlendOp = static_cast<D3D11_BLEND_OP>(b.op);
    d.RenderTarget[0].SrcBlendAlpha = static_cast<D3D11_BLEND>(b.src_alpha);
    d.RenderTarget[0].DestBlendAlpha = static_cast<D3D11_BLEND>(b.dest_alpha);
    d.RenderTarget[0].BlendOpAlpha = static_cast<D3D11_BLEND_OP>(b.op_alpha);
    d.RenderTarget[0].RenderTargetWriteMask = static_cast<UINT8>(b.write_mask);
    const HRESULT hr = dev->CreateBlendState(&d, &o.blend);
    if (FAILED(hr)) {
      o.blend = nullptr;
      std::fprintf(stderr, "D3D8: CreateBlendState failed: 0x%08lX\n",
                   static_cast<unsigned long>(hr));
    }
  }

  const D3D8DepthDesc z = d3d8_depth_desc(rs);
  D3D11_DEPTH_STENCIL_DESC dd{};
  dd.DepthEnable = z.depth_enable;
  dd.DepthWriteMask = z.depth_write_all ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO;
  dd.DepthFunc = static_cast<D3D11_COMPARISON_FUNC>(z.depth_func);
  dd.StencilEnable = z.stencil_enable;
  dd.StencilReadMask = static_cast<UINT8>(z.read_mask);
  dd.StencilWriteMask = static_cast<UINT8>(z.write_mask);
  dd.FrontFace.StencilFailOp = static_cast<D3D11_STENCIL_OP>(z.front.fail);
  dd.FrontFace.StencilDepthFailOp = static_cast<D3D11_STENCIL_OP>(z.front.depth_fail);
  dd.FrontFace.StencilPassOp = static_cast<D3D11_STENCIL_OP>(z.front.pass);
  dd.FrontFace.StencilFunc = static_cast<D3D11_COMPARISON_FUNC>(z.front.func);
  dd.BackFace = dd.FrontFace;
  // This compares raw bytes, padding included; a stray difference there would cost only a needless
  // rebuild.
  if (!o.depth || std::memcmp(&dd, &o.depth_desc, sizeof dd) != 0) {
    com_release(o.depth);
    const HRESULT hr = dev->CreateDepthStencilState(&dd, &o.depth);
    if (FAILED(hr)) {
      o.depth = nullptr;
      std::fprintf(stderr, "D3D8: CreateDepthStencilState failed: 0x%08lX\n",
                   static_cast<unsigned long>(hr));
    } else {
      // Stored only on success, so the saved description always belongs to an object that was
      // created.
      o.depth_desc = dd;
    }
  }

  const uint32_t rkey = d3d8_raster_key(rs);
  if (rkey != o.raster_key || !o.raster) {
    o.raster_key = rkey;
    com_release(o.raster);
    const D3D8RasterDesc r = d3d8_raster_desc(rs);
    D3D11_RASTERIZER_DESC d{};
    d.FillMode = static_cast<D3D11_FILL_MODE>(r.fill);
    d.CullMode = static_cast<D3D11_CULL_MODE>(r.cull);
    // Clockwise triangles are the front, so Direct3D 8's cull value 3, counter-clockwise, matches
    // D3D11_CULL_BACK.
    d.FrontCounterClockwise = FALSE;
    // Must be set explicitly, because the zeroed description would turn depth clipping off.
    d.DepthClipEnable = TRUE;
    const HRESULT hr = dev->CreateRasterizerState(&d, &o.raster);
    if (FAILED(hr)) {
      o.raster = nullptr;
      std::fprintf(stderr, "D3D8: CreateRasterizerState failed: 0x%08lX\n",
                   static_cast<unsigned long>(hr));
    }
  }

  if (o.blend) {
    // The mapping never yields a blend-factor mode, so these ones do not affect the result; the
    // full sample mask keeps every sample.
    const float factor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ctx->OMSetBlendState(o.blend, factor, 0xFFFFFFFFu);
  }
  // The stencil reference is passed at bind time, so changing it needs no new object.
  if (o.depth) ctx->OMSetDepthStencilState(o.depth, rs[kRsStencilRef]);
  if (o.raster) ctx->RSSetState(o.raster);

  for (uint32_t stage = 0; stage < 4; ++stage) {
    com_release(o.samplers[stage]);
    const D3D8SamplerDesc s = d3d8_sampler_desc(d3d8_stage_states()[stage]);
    D3D11_SAMPLER_DESC d{};
    d.Filter = static_cast<D3D11_FILTER>(s.filter);
    d.AddressU = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(s.address_u);
    d.AddressV = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(s.address_v);
    d.AddressW = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(s.address_w);
    d.MaxAnisotropy = s.max_anisotropy;
    d.ComparisonFunc = D3D11_COMPARISON_NEVER;
    d.MinLOD = 0.0f;
    // Leaves the mip range open at the top; the zero from the initialiser would pin sampling to
    // the largest level.
    d.MaxLOD = FLT_MAX;
    if (SUCCEEDED(dev->CreateSamplerState(&d, &o.samplers[stage]))) {
      ctx->PSSetSamplers(stage, 1, &o.samplers[stage]);
    } else {
      // On failure nothing is bound for this stage, so the context keeps the sampler it had there.
      o.samplers[stage] = nullptr;
    }
  }
}

void d3d8_states_shutdown() {
  D3D8StateObjects& o = objects();
  com_release(o.blend);
  com_release(o.depth);
  com_release(o.raster);
  for (auto& s : o.samplers) com_release(s);
  // The keys and the saved description are cleared along with the objects, so the cache no longer
  // describes anything that was released.
  o.blend_key = 0;
  o.raster_key = 0;
  std::memset(&o.depth_desc, 0, sizeof o.depth_desc);
}
