// The fixed-function shaders on Direct3D 11: the vertex shader compiled once per device, pixel
// shaders per texture-kind signature (16 kept), input layouts per FVF (32 kept) and the three
// constant buffers rewritten before each draw.
#include <d3d11.h>
#include <d3dcompiler.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/video/device/d3d8_ffp.h"
#include "runtime/video/device/d3d8_formats.h"
#include "runtime/video/device/d3d8_internal_win32.h"

namespace {

// Everything this code creates is kept in the device host's one `ffp` record, so the functions
// below work on shared state. `d3d8_ffp_init` fills it, `d3d8_ffp_prepare` runs before a draw and
// adds pixel shaders and input layouts as new signatures and FVF codes turn up, and
// `d3d8_ffp_shutdown` empties it. The vertex shader's bytecode stays in the record next to the
// shader, because input layouts made later are checked against it.
D3D8FfpObjects& objects() { return d3d8_host().ffp; }

// Direct3D 11 wants a constant buffer's size to be a multiple of 16. The three structures passed
// here keep to that with 640, 992 and 208 bytes, so a new field in one of them needs matching
// padding. Dynamic usage with CPU write access is what lets `write_cb` map the buffer.
HRESULT create_cb(UINT size, ID3D11Buffer** out) {
  D3D11_BUFFER_DESC d{};
  d.ByteWidth = size;
  d.Usage = D3D11_USAGE_DYNAMIC;
  d.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
  d.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  return d3d8_d3d11_device()->CreateBuffer(&d, nullptr, out);
}

// Discarding on map hands out fresh memory, so draws already queued keep their old constants. The
// old contents are not carried over, which is why callers pass the complete structure. When the
// map fails nothing is written and no error is reported.
void write_cb(ID3D11Buffer* cb, const void* data, size_t size) {
  D3D11_MAPPED_SUBRESOURCE m{};
  if (SUCCEEDED(d3d8_context()->Map(cb, 0, D3D11_MAP_WRITE_DISCARD, 0, &m))) {
    std::memcpy(m.pData, data, size);
    d3d8_context()->Unmap(cb, 0);
  }
}

// An empty stage gives 0, the same as a 2D texture, so binding or removing a 2D texture does not
// call for another pixel shader.
uint32_t texture_kind(uint32_t stage) {
  D3D8TextureImpl* t = d3d8_tex(d3d8_texture_on_stage(stage));
  if (!t) return 0;
  if (t->kind == D3D8TexKind::kCube) return 1;
  if (t->kind == D3D8TexKind::kVolume) return 2;
  return 0;
}

}  // namespace

long d3d8_compile(const char* source, size_t length, const char* name, const char* entry,
                  const char* target, unsigned flags, ID3D10Blob** code, char* message,
                  size_t message_size) {
  ID3DBlob* errors = nullptr;
  HRESULT hr =
      D3DCompile(source, length, name, nullptr, nullptr, entry, target, flags, 0, code, &errors);
  // A compiler without discard (Wine's) gets the text without the alpha test's discard, which the
  // source guards with NO_DISCARD: the shader then draws every pixel instead of none.
  static const char kGuard[] = "NO_DISCARD";
  // The 10 is the length of the guard's text without its terminating zero. Sources that lack the
  // guard are not retried, since the define could not change them.
  if (FAILED(hr) && std::search(source, source + length, kGuard, kGuard + 10) != source + length) {
    const D3D_SHADER_MACRO defines[] = {{"NO_DISCARD", "1"}, {nullptr, nullptr}};
    ID3DBlob* retry_errors = nullptr;
    const HRESULT retry = D3DCompile(source, length, name, defines, nullptr, entry, target, flags,
                                     0, code, &retry_errors);
    if (retry_errors) retry_errors->Release();
    if (SUCCEEDED(retry)) {
      bool& told = d3d8_host().told_no_discard;
      if (!told) {
        told = true;
        std::fputs("D3D8: the shader compiler takes no discard; alpha tests pass every pixel\n",
                   stderr);
      }
      // The first attempt's errors no longer matter once the retry has produced code. If the retry
      // fails too, control falls through and the caller gets the first attempt's result and
      // message.
      if (errors) errors->Release();
      return retry;
    }
  }
  if (message && message_size) {
    message[0] = '\0';
    if (FAILED(hr) && errors && errors->GetBufferSize()) {
      // One byte is kept for the terminator: with a 1024-byte buffer, a 1500-byte error text is
      // cut to 1023 bytes, while a 200-byte text is copied whole.
      const size_t n =
          errors->GetBufferSize() < message_size ? errors->GetBufferSize() : message_size - 1;
      std::memcpy(message, errors->GetBufferPointer(), n);
      message[n] = '\0';
    }
  }
  if (errors) errors->Release();
  return hr;
}

// Looks the signature up first and on a miss generates, compiles and stores the shader. The result
// may be null, and a stored null is returned on later calls without a new attempt. The cache keeps
// its own reference, so callers must not release what they get.
ID3D11PixelShader* d3d8_ffp_pixel_shader(uint8_t signature) {
  D3D8FfpObjects& o = objects();
  for (const D3D8FfpPixelShader& e : o.ps_cache) {
    if (e.signature == signature) return e.shader;
  }
  std::vector<char> src(16384);
  const size_t len = d3d8_ffp_ps_source(signature, src.data(), src.size());
  ID3D11PixelShader* ps = nullptr;
  ID3DBlob* code = nullptr;
  char message[1024];
  HRESULT hr = len ? d3d8_compile(src.data(), len, "ps_ffp", "main", "ps_5_0", 0, &code, message,
                                  sizeof message)
                   : E_FAIL;
  if (FAILED(hr)) {
    std::fprintf(stderr, "D3D8: PS compile failed (sig 0x%02X): %s\n", signature,
                 message[0] ? message : "unknown");
  } else {
    hr = d3d8_d3d11_device()->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(),
                                                nullptr, &ps);
    code->Release();
    if (FAILED(hr)) ps = nullptr;
  }
  // A failed signature is remembered too, so a draw does not compile and log it again.
  size_t compiled = 0;
  // Entries that hold null are left out of this count, so failed signatures do not use up the 16
  // places.
  for (const D3D8FfpPixelShader& e : o.ps_cache) compiled += e.shader != nullptr;
  if (ps && compiled >= 16) {
    // New entries go to the back, so the first one with a shader is the oldest compiled one.
    // Failed entries in front of it are stepped over and stay remembered.
    for (size_t i = 0; i < o.ps_cache.size(); ++i) {
      if (o.ps_cache[i].shader) {
        o.ps_cache[i].shader->Release();
        o.ps_cache.erase(o.ps_cache.begin() + static_cast<long>(i));
        break;
      }
    }
  }
  o.ps_cache.push_back({signature, ps});
  return ps;
}

ID3D11InputLayout* d3d8_ffp_input_layout(uint32_t fvf) {
  D3D8FfpObjects& o = objects();
  for (const D3D8FfpLayout& e : o.layouts) {
    if (e.fvf == fvf) return e.layout;
  }
  for (const D3D8FfpLayout& e : o.extra_layouts) {
    if (e.fvf == fvf) return e.layout;
  }
  // Without vertex bytecode no layout can be made. Returning before anything is stored lets the
  // same FVF be tried again after a successful init.
  if (!o.vs_code) return nullptr;
  D3D8InputElement el[8];
  d3d8_ffp_layout(fvf, el);
  D3D11_INPUT_ELEMENT_DESC desc[8];
  for (int i = 0; i < 8; ++i) {
    // The eight elements all read from vertex buffer slot 0 and advance per vertex; they differ in
    // semantic, format and byte offset.
    desc[i] = {el[i].semantic,
               el[i].index,
               static_cast<DXGI_FORMAT>(el[i].dxgi),
               0,
               el[i].offset,
               D3D11_INPUT_PER_VERTEX_DATA,
               0};
  }
  ID3D11InputLayout* layout = nullptr;
  const HRESULT hr = d3d8_d3d11_device()->CreateInputLayout(desc, 8, o.vs_code->GetBufferPointer(),
                                                            o.vs_code->GetBufferSize(), &layout);
  if (FAILED(hr)) {
    std::fprintf(stderr, "D3D8: CreateInputLayout failed for FVF 0x%lX: 0x%08lX\n",
                 static_cast<unsigned long>(fvf), static_cast<unsigned long>(hr));
    layout = nullptr;
  }
  // A null layout is stored as well, so a failing FVF is logged once. Layouts beyond the first 32
  // go to the second list, which is searched after the first; nothing is evicted from either
  // before shutdown.
  if (o.layouts.size() < 32) {
    o.layouts.push_back({fvf, layout});
  } else {
    o.extra_layouts.push_back({fvf, layout});
  }
  return layout;
}

D3D8Result d3d8_ffp_init() {
  // Releasing first makes a repeated init start from an empty record instead of overwriting live
  // pointers. An init that fails halfway leaves what it made in the record for the next shutdown.
  d3d8_ffp_shutdown();
  D3D8FfpObjects& o = objects();
  char message[1024];
  HRESULT hr = d3d8_compile(kD3D8VsFfpSource, std::strlen(kD3D8VsFfpSource), "vs_ffp", "main",
                            "vs_5_0", 0, &o.vs_code, message, sizeof message);
  if (FAILED(hr)) {
    std::fprintf(stderr, "D3D8: VS compile failed: %s\n", message[0] ? message : "unknown");
    return hr;
  }
  hr = d3d8_d3d11_device()->CreateVertexShader(o.vs_code->GetBufferPointer(),
                                               o.vs_code->GetBufferSize(), nullptr, &o.vs);
  if (FAILED(hr)) return hr;
  // Signature 0, with 2D textures or none on the four stages, is built now so that a compiler
  // problem fails init rather than showing up at a draw.
  if (!d3d8_ffp_pixel_shader(0)) return E_FAIL;
  hr = create_cb(sizeof(D3D8TransformCB), &o.transform_cb);
  if (SUCCEEDED(hr)) hr = create_cb(sizeof(D3D8LightingCB), &o.lighting_cb);
  if (SUCCEEDED(hr)) hr = create_cb(sizeof(D3D8PixelCB), &o.pixel_cb);
  if (FAILED(hr)) return hr;
  std::fprintf(stderr,
               "D3D8: Fixed-function shaders compiled OK (multi-texture + lighting + fog)\n");
  return 0;
}

void d3d8_ffp_prepare(uint32_t vertex_shader) {
  ID3D11DeviceContext* ctx = d3d8_context();
  if (!ctx) return;
  D3D8FfpObjects& o = objects();
  // Values from 0x10000 to 0x1007F are tried as vertex shader handles first. If `d3d8_vsh_prepare`
  // accepts one, the fixed-function vertex half is skipped; otherwise the value is taken as an FVF
  // code.
  if (!(vertex_shader >= 0x10000 && vertex_shader <= 0x1007F && d3d8_vsh_prepare(vertex_shader))) {
    const uint32_t fvf = vertex_shader;
    if (o.vs) ctx->VSSetShader(o.vs, nullptr, 0);
    if (ID3D11InputLayout* layout = d3d8_ffp_input_layout(fvf)) ctx->IASetInputLayout(layout);
    if (o.transform_cb && o.lighting_cb) {
      D3D8TransformCB t;
      d3d8_ffp_fill_transform(fvf, &t);
      write_cb(o.transform_cb, &t, sizeof t);
      D3D8LightingCB l;
      d3d8_ffp_fill_lighting(&l);
      write_cb(o.lighting_cb, &l, sizeof l);
      ID3D11Buffer* cbs[2] = {o.transform_cb, o.lighting_cb};
      ctx->VSSetConstantBuffers(0, 2, cbs);
    }
  }
  // From here on the work is the same for both vertex paths: the pixel side is fixed-function
  // either way.
  if (!o.pixel_cb) return;
  uint32_t kinds[4], alpha_only[4];
  for (uint32_t s = 0; s < 4; ++s) {
    kinds[s] = texture_kind(s);
    D3D8TextureImpl* t = d3d8_tex(d3d8_texture_on_stage(s));
    alpha_only[s] = t && (t->format == kD3D8FmtA8 || t->format == kD3D8FmtA8Linear);
  }
  ID3D11PixelShader* ps = d3d8_ffp_pixel_shader(d3d8_ffp_signature(kinds));
  // With no shader for this signature, the pixel shader and constants bound earlier stay in place.
  if (!ps) return;
  ctx->PSSetShader(ps, nullptr, 0);
  D3D8PixelCB p;
  d3d8_ffp_fill_pixel(alpha_only, &p);
  write_cb(o.pixel_cb, &p, sizeof p);
  ctx->PSSetConstantBuffers(0, 1, &o.pixel_cb);
}

// Failed layouts and shaders are stored as null, so these lists can hold null pointers. Clearing
// each list after its release keeps later lookups from returning a dead object.
void d3d8_ffp_shutdown() {
  D3D8FfpObjects& o = objects();
  for (D3D8FfpLayout& e : o.layouts) com_release(e.layout);
  o.layouts.clear();
  for (D3D8FfpLayout& e : o.extra_layouts) com_release(e.layout);
  o.extra_layouts.clear();
  for (D3D8FfpPixelShader& e : o.ps_cache) com_release(e.shader);
  o.ps_cache.clear();
  com_release(o.transform_cb);
  com_release(o.lighting_cb);
  com_release(o.pixel_cb);
  com_release(o.vs);
  com_release(o.vs_code);
}
