// Vertex programs on Direct3D 11: translated shaders cached by program hash (64 entries), each
// with up to 16 input layouts, and the 192 constants uploaded when they changed.
#include <d3d11.h>
#include <d3dcompiler.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/video/device/d3d8_combiner.h"
#include "runtime/video/device/d3d8_internal_win32.h"
#include "runtime/video/device/d3d8_vsh.h"

namespace {

using Entry = D3D8VshEntry;
// The cache index is masked with kEntries - 1, which reaches every slot only while this count is a
// power of two.
constexpr int kEntries = kD3D8VshEntries;

D3D8VshObjects& objects() { return d3d8_host().vsh; }

// Drops the references the entry owns and resets it to an unused one, so releasing it a second
// time does nothing. Layout pointers can be null here, because layout_for stores failed attempts
// too.
void release_entry(Entry& e) {
  if (e.shader) e.shader->Release();
  if (e.code) e.code->Release();
  for (int i = 0; i < e.layout_count; ++i) {
    if (e.layouts[i]) e.layouts[i]->Release();
  }
  e = Entry{};
}

// Generates the HLSL, compiles it and creates the shader, writing *out only once all three have
// succeeded. From then on the entry owns one reference to the shader and one to the bytecode;
// after a failure the caller has nothing to release.
bool translate(const D3D8VshProgram& p, uint32_t hash, Entry* out) {
  std::vector<char> text(16384);
  uint32_t mask = 0;
  const size_t len = d3d8_vsh_hlsl(p.words, p.count, text.data(), text.size(), &mask);
  if (!len) {
    std::fputs("D3D8 VSH: HLSL generation failed\n", stderr);
    return false;
  }
  ID3DBlob* code = nullptr;
  char message[2048];
  HRESULT hr = d3d8_compile(text.data(), len, "nv2a_vsh", "main", "vs_5_0",
                            D3DCOMPILE_OPTIMIZATION_LEVEL3, &code, message, sizeof message);
  if (FAILED(hr)) {
    std::fprintf(stderr, "D3D8 VSH: Compile failed: %s\n", message[0] ? message : "unknown");
    std::fprintf(stderr, "--- Generated HLSL ---\n%s\n--- End ---\n", text.data());
    return false;
  }
  ID3D11VertexShader* vs = nullptr;
  hr = d3d8_d3d11_device()->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(),
                                               nullptr, &vs);
  if (FAILED(hr)) {
    code->Release();
    std::fprintf(stderr, "D3D8 VSH: CreateVertexShader failed: 0x%08lX\n",
                 static_cast<unsigned long>(hr));
    return false;
  }
  *out = Entry{};
  out->hash = hash;
  out->used = true;
  out->shader = vs;
  // The bytecode is kept beyond shader creation because layout_for hands it to CreateInputLayout,
  // which matches the elements against the shader's input signature.
  out->code = code;
  out->input_mask = mask;
  std::fprintf(stderr, "D3D8 VSH: Compiled shader (hash 0x%08X, %d insns, inputs 0x%04X)\n", hash,
               p.count, mask);
  return true;
}

// Returns a layout the entry keeps owning, so the caller must not release it. The result is null
// when the program reads no input register or the creation failed.
ID3D11InputLayout* layout_for(Entry& e, uint32_t fvf) {
  const uint32_t key = (fvf & 0xFFFF0000u) | e.input_mask;
  for (int i = 0; i < e.layout_count; ++i) {
    if (e.keys[i] == key) return e.layouts[i];
  }
  if (e.layout_count >= 16) return e.layouts[0];
  std::vector<D3D11_INPUT_ELEMENT_DESC> desc;
  uint32_t offset = 0;
  for (uint32_t r = 0; r < 16; ++r) {
    if (!(e.input_mask & (1u << r))) continue;
    uint32_t bytes = 0;
    const uint32_t format = d3d8_vsh_input_format(r, fvf, &bytes);
    desc.push_back(
        {"ATTR", r, static_cast<DXGI_FORMAT>(format), 0, offset, D3D11_INPUT_PER_VERTEX_DATA, 0});
    offset += bytes;
  }
  ID3D11InputLayout* layout = nullptr;
  if (!desc.empty()) {
    const HRESULT hr = d3d8_d3d11_device()->CreateInputLayout(
        desc.data(), static_cast<UINT>(desc.size()), e.code->GetBufferPointer(),
        e.code->GetBufferSize(), &layout);
    if (FAILED(hr)) {
      std::fprintf(stderr, "D3D8 VSH: CreateInputLayout failed: 0x%08lX\n",
                   static_cast<unsigned long>(hr));
      layout = nullptr;
    }
  }
  // A null layout is recorded under its key as well, so a failed combination is not tried and
  // logged again at each prepare.
  e.keys[e.layout_count] = key;
  e.layouts[e.layout_count++] = layout;
  return layout;
}

}  // namespace

// The shutdown comes first so that a repeated init releases the old buffer and cached shaders
// instead of overwriting their pointers. It also clears the program store.
D3D8Result d3d8_vsh_init() {
  d3d8_vsh_shutdown();
  D3D8VshObjects& o = objects();
  D3D11_BUFFER_DESC d{};
  // One float4 takes 16 bytes, so the buffer is 192 * 16 = 3072 bytes. Dynamic usage with CPU
  // write access is what allows the discarding Map in d3d8_vsh_prepare.
  d.ByteWidth = kD3D8VshConstants * 16;
  d.Usage = D3D11_USAGE_DYNAMIC;
  d.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
  d.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  const HRESULT hr = d3d8_d3d11_device()->CreateBuffer(&d, nullptr, &o.cb);
  if (FAILED(hr)) {
    o.cb = nullptr;
    std::fprintf(stderr, "D3D8 VSH: Failed to create constant buffer: 0x%08lX\n",
                 static_cast<unsigned long>(hr));
    return hr;
  }
  std::fputs("D3D8 VSH: Vertex shader translator initialized\n", stderr);
  return 0;
}

// Binds the program's shader, input layout and constants, translating it on first use. It answers
// 0 before touching the pipeline when the handle, the context or the translation fails.
int d3d8_vsh_prepare(uint32_t handle) {
  ID3D11DeviceContext* ctx = d3d8_context();
  const D3D8VshProgram* p = d3d8_vsh_program(handle);
  if (!p || !ctx) return 0;
  D3D8VshObjects& o = objects();
  const uint32_t hash = fnv1a32(p->words, static_cast<size_t>(p->count) * 16);
  Entry* hit = nullptr;
  for (int i = 0; i < kEntries; ++i) {
    // Linear probing: a hash ending in 0x3F starts at slot 63 of 64 and goes on at slot 0. An
    // unused slot ends the search, which holds because single entries are replaced but never
    // emptied.
    Entry& e = o.cache[(hash + i) & (kEntries - 1)];
    if (!e.used) break;
    if (e.hash == hash) {
      hit = &e;
      break;
    }
  }
  if (!hit) {
    Entry fresh;
    if (!translate(*p, hash, &fresh)) return 0;
    Entry* slot = nullptr;
    for (int i = 0; i < kEntries && !slot; ++i) {
      Entry& e = o.cache[(hash + i) & (kEntries - 1)];
      if (!e.used) slot = &e;
    }
    if (!slot) {
      // With the table full, the program's home slot is given up and refilled at once, so no gap
      // appears in the other entries' probe runs.
      slot = &o.cache[hash & (kEntries - 1)];
      release_entry(*slot);
    }
    *slot = fresh;
    hit = slot;
  }
  ctx->VSSetShader(hit->shader, nullptr, 0);
  if (ID3D11InputLayout* layout = layout_for(*hit, d3d8_stream0_fvf()))
    ctx->IASetInputLayout(layout);
  if (o.cb) {
    if (d3d8_vsh_constants_dirty()) {
      D3D11_MAPPED_SUBRESOURCE m{};
      if (SUCCEEDED(ctx->Map(o.cb, 0, D3D11_MAP_WRITE_DISCARD, 0, &m))) {
        std::memcpy(m.pData, d3d8_vsh_constants(), kD3D8VshConstants * 16);
        ctx->Unmap(o.cb, 0);
        // Cleared only after a successful copy, so a failed Map leaves the constants due for the
        // next prepare.
        d3d8_vsh_constants_dirty() = false;
      }
    }
    ctx->VSSetConstantBuffers(1, 1, &o.cb);
  }
  return 1;
}

void d3d8_vsh_shutdown() {
  D3D8VshObjects& o = objects();
  for (Entry& e : o.cache) release_entry(e);
  if (o.cb) {
    o.cb->Release();
    o.cb = nullptr;
  }
  d3d8_vsh_store_clear();
}
