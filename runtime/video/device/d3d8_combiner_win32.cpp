// Register-combiner shading on Direct3D 11: a 128-entry cache of compiled shaders keyed by the
// configuration's hash and bytes, bound with their constant buffer in place of the
// fixed-function pixel shader while a pixel shader handle is set.
#include <d3d11.h>
#include <d3dcompiler.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/video/device/d3d8_combiner.h"
#include "runtime/video/device/d3d8_formats.h"
#include "runtime/video/device/d3d8_internal_win32.h"

namespace {

using Entry = D3D8CombinerEntry;
// This must be a power of two, because lookup wraps its probe with a mask of kEntries - 1.
constexpr int kEntries = kD3D8CombinerEntries;

// The cache and buffer belong to the current layer's host objects, so a current layer is needed
// for every function here.
D3D8CombinerObjects& objects() { return d3d8_host().combiner; }

// Resetting each entry also clears its used flag, so lookup starts again from an empty table.
// Cleared pointers make a second call harmless, which d3d8_combiner_init relies on.
void release_all() {
  D3D8CombinerObjects& o = objects();
  for (Entry& e : o.cache) {
    if (e.shader) e.shader->Release();
    e = Entry{};
  }
  if (o.cb) {
    o.cb->Release();
    o.cb = nullptr;
  }
}

// Returns a shader whose reference passes to the caller, or null after logging which of the three
// steps failed: text, compile or creation.
ID3D11PixelShader* generate(const D3D8CombinerConfig& config) {
  std::vector<char> text(16384);
  const size_t len = d3d8_combiner_hlsl(config, text.data(), text.size());
  if (!len) {
    std::fputs("NV2A combiners: HLSL generation failed (buffer overflow)\n", stderr);
    return nullptr;
  }
  ID3DBlob* code = nullptr;
  char message[2048];
  HRESULT hr = d3d8_compile(text.data(), len, "ps_combiner", "main", "ps_5_0",
                            D3DCOMPILE_OPTIMIZATION_LEVEL3, &code, message, sizeof message);
  if (FAILED(hr)) {
    std::fprintf(stderr, "NV2A combiners: HLSL compile failed: %s\n",
                 message[0] ? message : "unknown error");
    std::fprintf(stderr, "--- Generated HLSL ---\n%s\n--- End HLSL ---\n", text.data());
    return nullptr;
  }
  ID3D11PixelShader* ps = nullptr;
  hr = d3d8_d3d11_device()->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(),
                                              nullptr, &ps);
  // The blob is released before the result is tested, so the failure path does not leak it.
  code->Release();
  if (FAILED(hr)) {
    std::fprintf(stderr, "NV2A combiners: CreatePixelShader failed: 0x%08lX\n",
                 static_cast<unsigned long>(hr));
    return nullptr;
  }
  return ps;
}

// A configuration whose shader failed keeps an entry without a shader, so later draws fall back
// at once instead of generating, compiling and logging it again.
ID3D11PixelShader* lookup(const D3D8CombinerConfig& config, bool* failed_now) {
  *failed_now = false;
  D3D8CombinerObjects& o = objects();
  // Hashing the raw bytes works because the record consists of 32-bit members without padding and
  // d3d8_combiner_build zeroes it first.
  const uint32_t hash = fnv1a32(&config, sizeof config);
  int slot = -1;
  // Linear probing from the hash: a hash ending in 127 tries slot 127, then 0, then 1. An unused
  // slot ends the search, which holds because entries are replaced in place and only ever emptied
  // all together.
  for (int i = 0; i < kEntries; ++i) {
    Entry& e = o.cache[(hash + i) & (kEntries - 1)];
    if (!e.used) {
      slot = static_cast<int>((hash + i) & (kEntries - 1));
      break;
    }
    // Different configurations can share a hash, so the bytes decide.
    if (e.hash == hash && std::memcmp(&e.config, &config, sizeof config) == 0) {
      e.stamp = o.counter;
      return e.shader;
    }
  }
  // No unused slot was met, so the table is full and the entry with the lowest stamp, the least
  // recently used, is replaced. Any slot will do for the new key, since probing a full table
  // visits them all.
  if (slot < 0) {
    slot = 0;
    for (int i = 1; i < kEntries; ++i) {
      if (o.cache[i].stamp < o.cache[slot].stamp) slot = i;
    }
  }
  ID3D11PixelShader* ps = generate(config);
  *failed_now = ps == nullptr;
  Entry& e = o.cache[slot];
  if (e.shader) e.shader->Release();
  e.used = true;
  e.hash = hash;
  e.config = config;
  e.shader = ps;
  e.stamp = o.counter;
  return ps;
}

}  // namespace

D3D8Result d3d8_combiner_init() {
  // Releasing first lets initialisation be repeated without leaking the previous shaders or
  // buffer.
  release_all();
  D3D8CombinerObjects& o = objects();
  std::memset(&o.config, 0, sizeof o.config);
  o.dirty = true;
  o.handle = 0;
  o.counter = 0;
  D3D11_BUFFER_DESC d{};
  d.ByteWidth = sizeof(D3D8CombinerCB);
  d.Usage = D3D11_USAGE_DYNAMIC;
  d.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
  d.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  const HRESULT hr = d3d8_d3d11_device()->CreateBuffer(&d, nullptr, &o.cb);
  if (FAILED(hr)) {
    // Without the buffer d3d8_combiner_prepare returns 0 on each draw, so the device still works
    // with fixed-function shading.
    o.cb = nullptr;
    std::fprintf(stderr, "NV2A combiners: Failed to create constant buffer: 0x%08lX\n",
                 static_cast<unsigned long>(hr));
    return hr;
  }
  std::fprintf(stderr, "NV2A combiners: Initialized (cache size=%d)\n", kEntries);
  return 0;
}

void d3d8_combiner_set_handle(uint32_t handle) {
  D3D8CombinerObjects& o = objects();
  // Only a new handle makes the configuration stale here; changes to the render states it reads
  // arrive through d3d8_combiner_mark_dirty.
  if (handle != o.handle) o.dirty = true;
  o.handle = handle;
}
void d3d8_combiner_mark_dirty() { objects().dirty = true; }

// Returns 1 when a combiner shader is bound and 0 when the pixel shader bound earlier is to stay.
// It has to run after the fixed-function preparation, whose shader it replaces.
int d3d8_combiner_prepare() {
  D3D8CombinerObjects& o = objects();
  ID3D11DeviceContext* ctx = d3d8_context();
  if (!o.handle || !ctx || !o.cb) return 0;
  const uint32_t* rs = d3d8_render_states();
  if (o.dirty) {
    d3d8_combiner_build(o.handle, rs, &o.config);
    o.dirty = false;
  }
  bool failed_now = false;
  ID3D11PixelShader* ps = lookup(o.config, &failed_now);
  if (!ps) {
    // The flag is set only on the draw that tried to generate the shader, so the fallback is
    // reported once per cached failure, not on every draw.
    if (failed_now)
      std::fputs("NV2A combiners: Failed to get shader, falling back to FFP\n", stderr);
    return 0;
  }
  ctx->PSSetShader(ps, nullptr, 0);
  uint32_t alpha_only[4];
  for (uint32_t s = 0; s < 4; ++s) {
    D3D8TextureImpl* t = d3d8_tex(d3d8_texture_on_stage(s));
    alpha_only[s] = t && (t->format == kD3D8FmtA8 || t->format == kD3D8FmtA8Linear);
  }
  D3D8CombinerCB cb;
  // The buffer is filled on every draw, not just when dirty, because fog, alpha test and the bound
  // textures can change without touching the configuration.
  d3d8_combiner_fill_cb(o.config, rs, alpha_only, &cb);
  D3D11_MAPPED_SUBRESOURCE m{};
  // Discarding gives the buffer fresh storage, so earlier draws still queued keep the constants
  // they were issued with.
  if (SUCCEEDED(ctx->Map(o.cb, 0, D3D11_MAP_WRITE_DISCARD, 0, &m))) {
    std::memcpy(m.pData, &cb, sizeof cb);
    ctx->Unmap(o.cb, 0);
  }
  ctx->PSSetConstantBuffers(0, 1, &o.cb);
  // The counter is the clock for the cache stamps and advances once per draw that used a combiner
  // shader.
  ++o.counter;
  return 1;
}

void d3d8_combiner_shutdown() {
  release_all();
  D3D8CombinerObjects& o = objects();
  o.handle = 0;
  o.dirty = true;
  std::fputs("NV2A combiners: Shut down\n", stderr);
}
