// The Direct3D-8-style factory and device on Direct3D 11: creation and release, scene, clear and
// present, render targets and depth surfaces, state storage, stream and index binding and the four
// draws, and the layer's Windows services. The device's state lives in the current layer's record
// (d3d8_record.h), its Direct3D 11 objects in the layer's host objects; the per-draw shader and
// state preparation is in the ffp, combiner, vsh and states modules.
#include <d3d11.h>
#include <dxgi.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/process_end.h"
#include "runtime/kernel/files/missing.h"
#include "runtime/video/device/d3d8_draw.h"
#include "runtime/video/device/d3d8_ffp.h"
#include "runtime/video/device/d3d8_formats.h"
#include "runtime/video/device/d3d8_gamma.h"
#include "runtime/video/device/d3d8_internal_win32.h"
#include "runtime/video/device/d3d8_vsh.h"

// The shared format and topology constants are cast directly to the Direct3D enums in this code,
// so a value that drifts from the SDK's must stop the build.
static_assert(static_cast<int>(kDxgiB8G8R8A8Unorm) == static_cast<int>(DXGI_FORMAT_B8G8R8A8_UNORM));
static_assert(static_cast<int>(kDxgiB4G4R4A4Unorm) == static_cast<int>(DXGI_FORMAT_B4G4R4A4_UNORM));
static_assert(static_cast<int>(kDxgiBc5Unorm) == static_cast<int>(DXGI_FORMAT_BC5_UNORM));
static_assert(static_cast<int>(kDxgiD24UnormS8Uint) ==
              static_cast<int>(DXGI_FORMAT_D24_UNORM_S8_UINT));
static_assert(static_cast<int>(kDxgiR11G11B10Float) ==
              static_cast<int>(DXGI_FORMAT_R11G11B10_FLOAT));
static_assert(static_cast<int>(kDxgiA8Unorm) == static_cast<int>(DXGI_FORMAT_A8_UNORM));
static_assert(static_cast<int>(kTopologyTriangleStrip) ==
              static_cast<int>(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP));

namespace {

// These shorthands look up the current layer on each use, so a layer must be current whenever an
// operation of the device runs.
D3D8DeviceRecord& rec() { return d3d8_record(); }
D3D8DeviceState& st() { return d3d8_record().s; }
D3D8HostObjects& host() { return d3d8_host(); }

// ---- factory ----

D3D8Result create_device(D3D8Factory*, uint32_t, uint32_t, void* focus, uint32_t,
                         D3D8PresentParams* pp, D3D8DeviceObject** out);

// The table is filled by position, so its order must follow D3D8FactoryOps. Its release only
// counts down and frees nothing, because the factory is a member of the host objects and lives as
// long as they do.
const D3D8FactoryOps kFactoryOps = {
    [](D3D8Factory*, const void*, void** out) -> D3D8Result {
      if (out) *out = nullptr;
      return kD3D8NoInterface;
    },
    [](D3D8Factory*) -> uint32_t { return ++host().factory_count; },
    [](D3D8Factory*) -> uint32_t { return --host().factory_count; },
    create_device,
};

// ---- helpers ----

ID3D11RenderTargetView* current_rtv() {
  // With no target set by the caller, drawing and clearing go to the back buffer.
  D3D8SurfaceImpl* s = d3d8_surf(rec().render_target);
  return s ? s->rtv : st().backbuffer_rtv;
}
ID3D11DepthStencilView* current_dsv() {
  // The default depth buffer made with the device stands in when no depth surface is set.
  D3D8SurfaceImpl* s = d3d8_surf(rec().depth_surface);
  return s ? s->dsv : st().default_dsv;
}

// Empties the thread's message queue without waiting. It is called on each present, so the window
// keeps responding as long as frames are presented.
void pump_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A quit message ends the whole process from here, so the caller does not get control back to
    // finish its frame.
    if (msg.message == WM_QUIT) {
      exit_notify("window");
      process_end(0);  // the code of a failure told before, if any
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// The order matters: the fixed-function step binds its shaders first, and the combiner step then
// replaces the pixel shader if a handle is set and its shader is available. When the combiner step
// returns 0, the fixed-function shader simply stays, which is why the result is not tested.
void prepare_draw() {
  d3d8_ffp_prepare(st().vertex_shader);
  d3d8_combiner_prepare();
  d3d8_states_apply();
}

// Puts the caller's vertex buffer back into slot 0 after a draw from user memory has bound its own
// there. With no stream set there is nothing to restore.
void rebind_stream0() {
  if (!rec().stream0) return;
  ID3D11Buffer* b = d3d8_buf(rec().stream0)->buffer;
  const UINT stride = rec().stream0_stride, offset = 0;
  st().context->IASetVertexBuffers(0, 1, &b, &stride, &offset);
}

// Every code other than kD3D8FmtIndex32 is taken as 16-bit indices.
DXGI_FORMAT index_format(uint32_t code) {
  return code == kD3D8FmtIndex32 ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT;
}

// ---- the table's operations ----

D3D8Result op_query_interface(D3D8DeviceObject*, const void*, void** out) {
  // The output is cleared even though the call fails, so a caller that ignores the result does not
  // use a stale pointer.
  if (out) *out = nullptr;
  return kD3D8NoInterface;
}
uint32_t op_add_ref(D3D8DeviceObject*) { return ++rec().refcount; }

// Counts down and tears the device down when the count reaches zero. The device object itself is
// part of the layer's record and is not freed. Creation and host_destroy force a teardown by
// setting the count to 1 first.
uint32_t op_release(D3D8DeviceObject*) {
  const uint32_t n = --rec().refcount;
  if (n != 0) return n;
  com_release(host().ring);
  host().ring_cursor = 0;
  // The modules release their Direct3D objects while the device and context still exist.
  d3d8_gamma_shutdown();
  d3d8_vsh_shutdown();
  d3d8_combiner_shutdown();
  d3d8_states_shutdown();
  d3d8_ffp_shutdown();
  // Surfaces the device holds go with it, so a later device starts without them.
  if (rec().render_target) rec().render_target->ops->Release(rec().render_target);
  // The render target and depth surface are released because op_set_render_target took a reference
  // on each. The stream, index buffer and textures below are only forgotten, since binding them
  // took none.
  if (rec().depth_surface) rec().depth_surface->ops->Release(rec().depth_surface);
  rec().render_target = nullptr;
  rec().depth_surface = nullptr;
  rec().stream0 = nullptr;
  rec().indices = nullptr;
  for (auto& t : rec().stage_textures) t = nullptr;
  // Clearing the context drops the references it holds on bound views and buffers, so the releases
  // that follow can really free them.
  if (st().context) st().context->ClearState();
  com_release(st().default_dsv);
  com_release(st().default_depth);
  com_release(st().backbuffer_rtv);
  com_release(st().swap_chain);
  com_release(st().context);
  // The device goes last, after the objects made from it.
  com_release(st().device);
  // With the flag cleared, neither a new creation nor host_destroy tears the same device down
  // again.
  rec().live = 0;
  return 0;
}

// Fills table slots that take no action but must report success.
D3D8Result op_zero(D3D8DeviceObject*) { return 0; }
// Fills table slots whose callers are told that the operation does not exist.
D3D8Result op_not_impl(D3D8DeviceObject*) { return kD3D8NotImpl; }

// Shared by both present operations. The counted form feeds the frame statistics, which now and
// then yield a line for the log; the quiet form leaves them untouched.
D3D8Result present_common(bool count) {
  if (count) {
    char line[256];
    if (d3d8_stats_present(rec(), GetTickCount64(), line, sizeof line)) {
      std::fputs(line, stderr);
      std::fflush(stderr);
    }
  }
  // Messages are handled before the swap chain is checked, so the window is served even when the
  // present itself fails.
  pump_messages();
  if (!st().swap_chain) return kD3D8Fail;
  // The gamma ramp is applied to the finished back buffer, so it must come after the frame's last
  // draw and before Present. When it fails the frame is not shown and the error is returned.
  const D3D8Result g = d3d8_gamma_apply(st().backbuffer_rtv);
  if (g < 0) {
    std::fprintf(stderr, "D3D8: Gamma presentation failed: 0x%08lX\n",
                 static_cast<unsigned long>(g));
    return g;
  }
  // A sync interval of 1 waits for the next vertical blank, which ties the frame rate to the
  // display.
  const HRESULT hr = st().swap_chain->Present(1, 0);
  // Undoes the gamma step whatever Present returned, so the next frame starts from the restored
  // state.
  d3d8_gamma_restore();
  return hr;
}

D3D8Result op_present(D3D8DeviceObject*, const D3D8Rect*, const D3D8Rect*, void*, const void*) {
  return present_common(true);
}
D3D8Result op_present_quiet(D3D8DeviceObject*) { return present_common(false); }

// Wraps buffer 0 of the swap chain in a new surface that the caller has to release.
D3D8Result op_get_back_buffer(D3D8DeviceObject*, uint32_t, uint32_t, D3D8Surface** out) {
  if (!out) return kD3D8InvalidArg;
  *out = nullptr;
  if (!st().swap_chain) return kD3D8Fail;
  ID3D11Texture2D* bb = nullptr;
  const HRESULT hr =
      st().swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&bb));
  if (FAILED(hr)) return hr;
  *out = d3d8_wrap_surface(bb, 0, 0, st().width, st().height, kD3D8FmtX8R8G8B8, 0, 0, 0x11, nullptr,
                           0);
  // The reference from GetBuffer is given back whether or not the wrapper could be made.
  bb->Release();
  return *out ? kD3D8Ok : kD3D8OutOfMemory;
}

// Scene calls only keep the count and the flag; no Direct3D 11 call corresponds to them.
D3D8Result op_begin_scene(D3D8DeviceObject*) {
  rec().stats.begin++;
  st().in_scene = 1;
  return 0;
}
D3D8Result op_end_scene(D3D8DeviceObject*) {
  rec().stats.end++;
  st().in_scene = 0;
  return 0;
}

D3D8Result op_clear(D3D8DeviceObject*, uint32_t, const D3D8Rect*, uint32_t flags, uint32_t colour,
                    float z, uint32_t stencil) {
  rec().stats.clear++;
  // Without a context the clear still counts in the statistics and reports success.
  if (!st().context) return 0;
  ID3D11RenderTargetView* rtv = current_rtv();
  ID3D11DepthStencilView* dsv = current_dsv();
  // Bit 0 asks for the colour target. A missing view skips its part of the clear without an error.
  if ((flags & 1) && rtv) {
    float c[4];
    d3d8_argb_to_float4(colour, c);
    st().context->ClearRenderTargetView(rtv, c);
  }
  // Bits 1 and 2 ask for depth and stencil. Shifted down by one they match Direct3D 11's clear
  // flags: 2 becomes 1 (depth), 4 becomes 2 (stencil) and 6 becomes 3 (both).
  if ((flags & 6) && dsv) {
    st().context->ClearDepthStencilView(dsv, (flags >> 1) & 3, z,
                                        static_cast<UINT8>(stencil & 0xFF));
  }
  return 0;
}

// An index out of range or a null matrix is ignored and still reports success. The other state
// setters and getters that index an array behave the same way, so bad indices never reach the
// record.
D3D8Result op_set_transform(D3D8DeviceObject*, uint32_t state, const D3D8Matrix* m) {
  rec().stats.transform++;
  if (state < kD3D8Transforms && m) st().transforms[state] = *m;
  return 0;
}
D3D8Result op_get_transform(D3D8DeviceObject*, uint32_t state, D3D8Matrix* out) {
  if (state < kD3D8Transforms && out) *out = st().transforms[state];
  return 0;
}
D3D8Result op_set_render_state(D3D8DeviceObject*, uint32_t state, uint32_t value) {
  rec().stats.render_state++;
  if (state < kD3D8RenderStates) {
    st().render_states[state] = value;
    // States 200 to 253 feed the combiner configuration, so a write there makes the next draw
    // rebuild it. Other states are read directly at draw time and need no mark.
    if (state >= 200 && state <= 253) d3d8_combiner_mark_dirty();
  }
  return 0;
}
D3D8Result op_get_render_state(D3D8DeviceObject*, uint32_t state, uint32_t* out) {
  if (state < kD3D8RenderStates && out) *out = st().render_states[state];
  return 0;
}
D3D8Result op_set_tss(D3D8DeviceObject*, uint32_t stage, uint32_t type, uint32_t value) {
  if (stage < kD3D8Stages && type < kD3D8StageStates) st().stage_states[stage][type] = value;
  return 0;
}
D3D8Result op_get_tss(D3D8DeviceObject*, uint32_t stage, uint32_t type, uint32_t* out) {
  if (stage < kD3D8Stages && type < kD3D8StageStates && out) *out = st().stage_states[stage][type];
  return 0;
}

// Binds a texture and also adjusts the stage's colour operation. Removing the texture sets the
// operation to 1; binding one turns a 1 into 4 and leaves any other value, so an operation chosen
// by the caller survives a change from one texture to another.
D3D8Result op_set_texture(D3D8DeviceObject*, uint32_t stage, D3D8BaseTexture* texture) {
  rec().stats.texture++;
  if (stage > 3) return kD3D8InvalidArg;
  // The pointer is stored without taking a reference, which is why op_release only sets these
  // entries to null.
  rec().stage_textures[stage] = texture;
  uint32_t& colour_op = st().stage_states[stage][kTssColorOp];
  if (texture) {
    D3D8TextureImpl* t = d3d8_tex(texture);
    // A palettised texture remembers the stage it is bound to, since palettes are set per stage.
    if (d3d8_format_is_palettised(t->format)) t->palette_index = stage;
    if (st().context) st().context->PSSetShaderResources(stage, 1, &t->srv);
    if (colour_op == 1) colour_op = 4;
  } else {
    // Binding a null view removes the old texture from the slot, so the context no longer refers
    // to it.
    ID3D11ShaderResourceView* none = nullptr;
    if (st().context) st().context->PSSetShaderResources(stage, 1, &none);
    colour_op = 1;
  }
  return 0;
}
D3D8Result op_get_texture(D3D8DeviceObject*, uint32_t stage, D3D8BaseTexture** out) {
  if (stage > 3 || !out) return kD3D8InvalidArg;
  *out = rec().stage_textures[stage];
  // The caller receives a reference of its own and has to release it.
  if (*out) d3d8_texture_add_ref(*out);
  return 0;
}

D3D8Result op_set_stream_source(D3D8DeviceObject*, uint32_t stream, D3D8Buffer* vb,
                                uint32_t stride) {
  // Only stream 0 exists here; other streams are accepted and ignored.
  if (stream != 0) return 0;
  rec().stream0 = vb;
  rec().stream0_stride = stride;
  // A null buffer is recorded but leaves the context's binding alone.
  if (vb && st().context) rebind_stream0();
  return 0;
}
D3D8Result op_get_stream_source(D3D8DeviceObject*, uint32_t stream, D3D8Buffer** out,
                                uint32_t* stride) {
  if (stream != 0 || !out) return kD3D8InvalidArg;
  *out = rec().stream0;
  if (*out) (*out)->ops->AddRef(*out);
  if (stride) *stride = rec().stream0_stride;
  return 0;
}
// The base vertex index is not part of the Direct3D 11 binding. It is kept in the record and
// passed with each op_draw_indexed_primitive.
D3D8Result op_set_indices(D3D8DeviceObject*, D3D8Buffer* ib, uint32_t base) {
  rec().indices = ib;
  rec().base_vertex_index = base;
  if (ib && st().context) {
    D3D8BufferImpl* b = d3d8_buf(ib);
    st().context->IASetIndexBuffer(b->buffer, index_format(b->fvf_or_format), 0);
  }
  return 0;
}
D3D8Result op_get_indices(D3D8DeviceObject*, D3D8Buffer** out, uint32_t* base) {
  if (!out) return kD3D8InvalidArg;
  *out = rec().indices;
  if (*out) (*out)->ops->AddRef(*out);
  if (base) *base = rec().base_vertex_index;
  return 0;
}

// The draw is refused before any state is prepared when the primitive type and count yield no
// vertices. Shaders and states set since the last draw only reach the context through
// prepare_draw, so it must precede Draw.
D3D8Result op_draw_primitive(D3D8DeviceObject*, uint32_t type, uint32_t start, uint32_t count) {
  rec().stats.draw++;
  const uint32_t n = d3d8_primitive_vertices(type, count);
  if (!n) return kD3D8InvalidArg;
  if (!st().context) return kD3D8Fail;
  prepare_draw();
  st().context->IASetPrimitiveTopology(
      static_cast<D3D11_PRIMITIVE_TOPOLOGY>(d3d8_primitive_topology(type)));
  st().context->Draw(n, start);
  return 0;
}
// The two unnamed arguments are not needed, as Direct3D 11 takes no vertex range for an indexed
// draw.
D3D8Result op_draw_indexed_primitive(D3D8DeviceObject*, uint32_t type, uint32_t, uint32_t,
                                     uint32_t start_index, uint32_t count) {
  rec().stats.draw++;
  const uint32_t n = d3d8_primitive_vertices(type, count);
  if (!n) return kD3D8InvalidArg;
  if (!st().context) return kD3D8Fail;
  prepare_draw();
  st().context->IASetPrimitiveTopology(
      static_cast<D3D11_PRIMITIVE_TOPOLOGY>(d3d8_primitive_topology(type)));
  // The base is added to each index: with a base of 100, index 5 reads vertex 105.
  st().context->DrawIndexed(n, start_index, static_cast<INT>(rec().base_vertex_index));
  return 0;
}

// Draws vertices from the caller's memory by copying them into a shared ring buffer. The data is
// copied before the return, so the caller may reuse its memory at once.
D3D8Result op_draw_primitive_up(D3D8DeviceObject*, uint32_t type, uint32_t count, const void* data,
                                uint32_t stride) {
  rec().stats.draw++;
  if (!data || !stride) return kD3D8InvalidArg;
  const uint32_t n = d3d8_primitive_vertices(type, count);
  if (!n) return kD3D8InvalidArg;
  ID3D11DeviceContext* c = st().context;
  if (!c) return kD3D8Fail;
  // The product is taken in 64 bits, because 65536 vertices of 65536 bytes would wrap to 0 in 32
  // bits and pass the size check below.
  const uint64_t size = static_cast<uint64_t>(n) * stride;
  if (size > kD3D8RingBytes) return kD3D8OutOfMemory;
  const uint8_t* block = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> expanded;
  // Some primitive types have no direct Direct3D 11 topology and are rewritten into another first.
  // The count n already refers to the vertices after this step, so n * stride is also the size of
  // the expanded block.
  if (d3d8_needs_expansion(type)) {
    expanded.resize(static_cast<size_t>(size));
    d3d8_expand_primitives(type, count, block, stride, expanded.data());
    block = expanded.data();
  }
  D3D8HostObjects& h = host();
  // The ring is made on the first draw of this kind and lives until op_release. It is dynamic and
  // writable by the CPU because it is mapped for every such draw.
  if (!h.ring) {
    D3D11_BUFFER_DESC d{};
    d.ByteWidth = kD3D8RingBytes;
    d.Usage = D3D11_USAGE_DYNAMIC;
    d.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    d.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    if (FAILED(st().device->CreateBuffer(&d, nullptr, &h.ring))) return kD3D8OutOfMemory;
    h.ring_cursor = 0;
  }
  uint32_t offset = 0;
  bool discard = false;
  // Chooses where the block goes in the ring and whether the ring has to start over, moving the
  // cursor along.
  if (!d3d8_ring_place(&h.ring_cursor, size, &offset, &discard)) return kD3D8OutOfMemory;
  D3D11_MAPPED_SUBRESOURCE m{};
  // Without discard, the map promises not to touch bytes that earlier draws may still be reading,
  // which holds only while the blocks handed out do not overlap. With discard the driver supplies
  // fresh storage, so the ring can be filled from the start again.
  if (FAILED(c->Map(h.ring, 0, discard ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE_NO_OVERWRITE, 0,
                    &m)))
    return kD3D8OutOfMemory;
  std::memcpy(static_cast<uint8_t*>(m.pData) + offset, block, static_cast<size_t>(size));
  c->Unmap(h.ring, 0);
  // The block's place in the ring goes into the binding's byte offset, so the draw itself starts
  // at vertex 0.
  const UINT s = stride, o = offset;
  c->IASetVertexBuffers(0, 1, &h.ring, &s, &o);
  prepare_draw();
  c->IASetPrimitiveTopology(static_cast<D3D11_PRIMITIVE_TOPOLOGY>(d3d8_primitive_topology(type)));
  c->Draw(n, 0);
  // Slot 0 now points at the ring, while later draws expect the caller's stream there.
  rebind_stream0();
  return 0;
}

// Draws from the caller's vertices and indices through two temporary buffers made for this one
// call, which need no cursor or mapping but cost two creations per draw.
D3D8Result op_draw_indexed_primitive_up(D3D8DeviceObject*, uint32_t type, uint32_t,
                                        uint32_t vertex_count, uint32_t count, const void* indices,
                                        uint32_t format, const void* vertices, uint32_t stride) {
  rec().stats.draw++;
  if (!vertices || !indices || !stride) return kD3D8InvalidArg;
  const uint32_t n = d3d8_primitive_vertices(type, count);
  if (!n) return kD3D8InvalidArg;
  ID3D11DeviceContext* c = st().context;
  if (!c) return kD3D8Fail;
  const uint32_t index_bytes = format == kD3D8FmtIndex32 ? 4 : 2;
  D3D11_BUFFER_DESC vd{};
  vd.ByteWidth = vertex_count * stride;
  vd.Usage = D3D11_USAGE_IMMUTABLE;
  vd.BindFlags = D3D11_BIND_VERTEX_BUFFER;
  // Immutable buffers must receive their contents at creation, so both are made directly from the
  // caller's memory.
  D3D11_SUBRESOURCE_DATA vs{vertices, 0, 0};
  ID3D11Buffer* vb = nullptr;
  HRESULT hr = st().device->CreateBuffer(&vd, &vs, &vb);
  if (FAILED(hr)) return hr;
  D3D11_BUFFER_DESC id{};
  id.ByteWidth = n * index_bytes;
  id.Usage = D3D11_USAGE_IMMUTABLE;
  id.BindFlags = D3D11_BIND_INDEX_BUFFER;
  D3D11_SUBRESOURCE_DATA is{indices, 0, 0};
  ID3D11Buffer* ib = nullptr;
  hr = st().device->CreateBuffer(&id, &is, &ib);
  // The vertex buffer already exists at this point and has to be released on the way out.
  if (FAILED(hr)) {
    vb->Release();
    return hr;
  }
  const UINT s = stride, o = 0;
  c->IASetVertexBuffers(0, 1, &vb, &s, &o);
  c->IASetIndexBuffer(ib, index_format(format), 0);
  prepare_draw();
  c->IASetPrimitiveTopology(static_cast<D3D11_PRIMITIVE_TOPOLOGY>(d3d8_primitive_topology(type)));
  // The indices refer to the vertices passed with the call, so the recorded base vertex index is
  // not applied.
  c->DrawIndexed(n, 0, 0);
  // The buffers can be released right after the draw, because Direct3D 11 keeps what a queued draw
  // uses alive until it is done.
  vb->Release();
  ib->Release();
  rebind_stream0();
  // The temporary index buffer replaced the caller's on the context, so the recorded one is bound
  // again with its own format.
  if (rec().indices) {
    D3D8BufferImpl* b = d3d8_buf(rec().indices);
    c->IASetIndexBuffer(b->buffer, index_format(b->fvf_or_format), 0);
  }
  return 0;
}

// Callback for d3d8_msaa_choose; ctx points to the DXGI format being tested. Direct3D reports zero
// quality levels for an unsupported sample count, so success of the call alone is not enough.
bool msaa_supported(uint32_t samples, void* ctx) {
  UINT levels = 0;
  const DXGI_FORMAT f = *static_cast<DXGI_FORMAT*>(ctx);
  return SUCCEEDED(st().device->CheckMultisampleQualityLevels(f, samples, &levels)) && levels > 0;
}

// The sample count for a render target or depth surface, with the fallback line.
uint32_t choose_samples(uint32_t type, DXGI_FORMAT format, const char* line) {
  const uint32_t wanted = d3d8_sample_count(type);
  // No multisampling was asked for, so the hardware is not queried.
  if (wanted <= 1) return 1;
  const uint32_t got = d3d8_msaa_choose(wanted, msaa_supported, &format);
  if (got == wanted) return got;
  // The format line receives the wanted count and then the one used, for example 4 and 2. A
  // fallback to a single sample is not logged. A result of 0 keeps the wanted count and leaves the
  // decision to the texture creation.
  if (got > 1 || got == 0) {
    std::fprintf(stderr, line, static_cast<unsigned long>(wanted),
                 static_cast<unsigned long>(got ? got : wanted));
  }
  return got ? got : wanted;
}

D3D8Result op_create_render_target(D3D8DeviceObject*, uint32_t width, uint32_t height,
                                   uint32_t format, uint32_t multisample, int32_t,
                                   D3D8Surface** out) {
  if (!out || !width || !height) return kD3D8InvalidArg;
  *out = nullptr;
  if (!st().device) return kD3D8Fail;
  const DXGI_FORMAT f = static_cast<DXGI_FORMAT>(d3d8_format_to_dxgi(format));
  const uint32_t samples =
      choose_samples(multisample, f, "D3D8: MSAA %lu unsupported, falling back to %lu samples\n");
  // The texture can also be bound as a shader resource, so the caller can sample what was drawn
  // into it.
  const D3D11_TEXTURE2D_DESC d = d3d11_plain_texture_desc(
      width, height, f, samples, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
  ID3D11Texture2D* t = nullptr;
  const HRESULT hr = st().device->CreateTexture2D(&d, nullptr, &t);
  if (FAILED(hr)) {
    std::fprintf(stderr, "D3D8: CreateRenderTarget failed: 0x%08lX (fmt=0x%X %ux%u)\n",
                 static_cast<unsigned long>(hr), format, width, height);
    return hr;
  }
  *out = d3d8_wrap_surface(t, 0, 0, width, height, format, 0, 1, multisample, nullptr, 0);
  // The local reference is dropped on both outcomes; the return value below depends only on
  // whether a surface was made.
  t->Release();
  return *out ? kD3D8Ok : kD3D8OutOfMemory;
}

D3D8Result op_create_depth_stencil(D3D8DeviceObject*, uint32_t width, uint32_t height,
                                   uint32_t format, uint32_t multisample, D3D8Surface** out) {
  if (!out || !width || !height) return kD3D8InvalidArg;
  *out = nullptr;
  if (!st().device) return kD3D8Fail;
  // Kept for the failure message, since format may be replaced below.
  const uint32_t requested = format;
  DXGI_FORMAT f = static_cast<DXGI_FORMAT>(d3d8_format_to_dxgi(format));
  // Direct3D 11 cannot use a 16-bit float format as a depth buffer. Both format and f are changed,
  // so the surface describes itself as the D16 it really is.
  if (f == DXGI_FORMAT_R16_FLOAT) {
    std::fputs("D3D8: F16 depth surface falling back to D16\n", stderr);
    format = kD3D8FmtD16;
    f = DXGI_FORMAT_D16_UNORM;
  }
  const uint32_t samples =
      choose_samples(multisample, f, "D3D8: depth MSAA %lu unsupported, fallback %lu samples\n");
  const D3D11_TEXTURE2D_DESC d =
      d3d11_plain_texture_desc(width, height, f, samples, D3D11_BIND_DEPTH_STENCIL);
  ID3D11Texture2D* t = nullptr;
  const HRESULT hr = st().device->CreateTexture2D(&d, nullptr, &t);
  if (FAILED(hr)) {
    std::fprintf(stderr, "D3D8: CreateDepthStencilSurface failed: 0x%08lX (fmt=0x%X)\n",
                 static_cast<unsigned long>(hr), requested);
    return hr;
  }
  *out = d3d8_wrap_surface(t, 0, 0, width, height, format, 0, 2, multisample, nullptr, 0);
  t->Release();
  return *out ? kD3D8Ok : kD3D8OutOfMemory;
}

// A null target selects the back buffer and a null depth surface selects the default depth buffer.
// In those cases the record keeps null, which is what current_rtv and current_dsv test for.
D3D8Result op_set_render_target(D3D8DeviceObject*, D3D8Surface* target, D3D8Surface* depth) {
  if (rec().render_target) rec().render_target->ops->Release(rec().render_target);
  if (rec().depth_surface) rec().depth_surface->ops->Release(rec().depth_surface);
  rec().render_target = nullptr;
  rec().depth_surface = nullptr;
  ID3D11RenderTargetView* rtv = st().backbuffer_rtv;
  if (target) {
    D3D8SurfaceImpl* s = d3d8_surf(target);
    if (!s->rtv) {
      std::fputs("D3D8: SetRenderTarget on non-renderable surface\n", stderr);
      return kD3D8InvalidArg;
    }
    // The device holds its own reference until the target is replaced or the device is torn down.
    target->ops->AddRef(target);
    rec().render_target = target;
    rtv = s->rtv;
  }
  ID3D11DepthStencilView* dsv = st().default_dsv;
  if (depth) {
    D3D8SurfaceImpl* s = d3d8_surf(depth);
    // A depth surface without a depth view is logged but does not fail the call; the default depth
    // buffer is bound with the new target instead.
    if (s->dsv) {
      depth->ops->AddRef(depth);
      rec().depth_surface = depth;
      dsv = s->dsv;
    } else {
      std::fputs("D3D8: SetRenderTarget with non-depth stencil surface\n", stderr);
    }
  }
  if (st().context) st().context->OMSetRenderTargets(1, &rtv, dsv);
  return 0;
}
// Gives null with a success code while the back buffer is the target. A surface that is returned
// carries a reference for the caller.
D3D8Result op_get_render_target(D3D8DeviceObject*, D3D8Surface** out) {
  if (!out) return kD3D8InvalidArg;
  *out = rec().render_target;
  if (*out) (*out)->ops->AddRef(*out);
  return 0;
}
D3D8Result op_get_depth_surface(D3D8DeviceObject*, D3D8Surface** out) {
  if (!out) return kD3D8InvalidArg;
  *out = rec().depth_surface;
  if (*out) (*out)->ops->AddRef(*out);
  return 0;
}

// Kept apart from the setter so that create_device can put the record's viewport on a new context,
// which starts without one.
void apply_viewport() {
  if (!st().context) return;
  const D3D8Viewport& v = st().viewport;
  D3D11_VIEWPORT vp{static_cast<float>(v.x),
                    static_cast<float>(v.y),
                    static_cast<float>(v.width),
                    static_cast<float>(v.height),
                    v.min_z,
                    v.max_z};
  st().context->RSSetViewports(1, &vp);
}
D3D8Result op_set_viewport(D3D8DeviceObject*, const D3D8Viewport* vp) {
  if (vp) {
    st().viewport = *vp;
    apply_viewport();
  }
  return 0;
}
D3D8Result op_get_viewport(D3D8DeviceObject*, D3D8Viewport* out) {
  if (out) *out = st().viewport;
  return 0;
}
D3D8Result op_set_material(D3D8DeviceObject*, const D3D8Material* m) {
  if (m) st().material = *m;
  return 0;
}
D3D8Result op_get_material(D3D8DeviceObject*, D3D8Material* out) {
  if (out) *out = st().material;
  return 0;
}
D3D8Result op_set_light(D3D8DeviceObject*, uint32_t i, const D3D8Light* l) {
  if (i < kD3D8Lights && l) st().lights[i] = *l;
  return 0;
}
D3D8Result op_get_light(D3D8DeviceObject*, uint32_t i, D3D8Light* out) {
  if (i < kD3D8Lights && out) *out = st().lights[i];
  return 0;
}
D3D8Result op_light_enable(D3D8DeviceObject*, uint32_t i, int32_t enable) {
  if (i < kD3D8Lights) st().light_enabled[i] = static_cast<uint32_t>(enable);
  return 0;
}
// Only stores the handle; prepare_draw passes it on at the next draw.
D3D8Result op_set_vertex_shader(D3D8DeviceObject*, uint32_t handle) {
  st().vertex_shader = handle;
  return 0;
}
D3D8Result op_get_vertex_shader(D3D8DeviceObject*, uint32_t* out) {
  if (out) *out = st().vertex_shader;
  return 0;
}
D3D8Result op_set_vs_constant(D3D8DeviceObject*, int32_t reg, const void* data, uint32_t count) {
  d3d8_vsh_set_constants(reg, data, count);
  return 0;
}
// The handle is kept twice: in the record for the getter, and in the combiner module, which
// decides from it whether to replace the fixed-function pixel shader. A handle of 0 returns to
// fixed function.
D3D8Result op_set_pixel_shader(D3D8DeviceObject*, uint32_t handle) {
  st().pixel_shader = handle;
  d3d8_combiner_set_handle(handle);
  return 0;
}
D3D8Result op_get_pixel_shader(D3D8DeviceObject*, uint32_t* out) {
  if (out) *out = st().pixel_shader;
  return 0;
}
D3D8Result op_set_gamma(D3D8DeviceObject*, uint32_t, const D3D8GammaRamp* ramp) {
  d3d8_gamma_set(ramp);
  return 0;
}
D3D8Result op_get_gamma(D3D8DeviceObject*, D3D8GammaRamp* out) {
  d3d8_gamma_get(out);
  return 0;
}
// The palette is stored before the re-upload, so that palettised textures for this stage are
// converted with the new entries.
D3D8Result op_set_stage_palette(D3D8DeviceObject*, uint32_t stage,
                                const D3D8PaletteEntry* entries) {
  if (stage > 3) return kD3D8InvalidArg;
  d3d8_stage_palette_set(stage, entries);
  d3d8_reupload_palettised(stage);
  return 0;
}

// This and the creation wrappers below pass straight to the public functions, dropping the unnamed
// argument before the output, so both routes create the same objects.
D3D8Result op_create_texture(D3D8DeviceObject*, uint32_t w, uint32_t h, uint32_t levels,
                             uint32_t usage, uint32_t format, uint32_t, D3D8Texture** out) {
  return d3d8_create_texture(w, h, levels, usage, format, out);
}
D3D8Result op_create_vb(D3D8DeviceObject*, uint32_t len, uint32_t usage, uint32_t fvf, uint32_t,
                        D3D8Buffer** out) {
  return d3d8_create_vertex_buffer(len, usage, fvf, out);
}
D3D8Result op_create_ib(D3D8DeviceObject*, uint32_t len, uint32_t usage, uint32_t format, uint32_t,
                        D3D8Buffer** out) {
  return d3d8_create_index_buffer(len, usage, format, out);
}
D3D8Result op_create_image_surface(D3D8DeviceObject*, uint32_t w, uint32_t h, uint32_t format,
                                   D3D8Surface** out) {
  return d3d8_create_image_surface(w, h, format, out);
}
D3D8Result op_create_cube(D3D8DeviceObject*, uint32_t edge, uint32_t levels, uint32_t usage,
                          uint32_t format, uint32_t, D3D8CubeTexture** out) {
  return d3d8_create_cube_texture(edge, levels, usage, format, out);
}
D3D8Result op_create_volume(D3D8DeviceObject*, uint32_t w, uint32_t h, uint32_t d, uint32_t levels,
                            uint32_t usage, uint32_t format, uint32_t, D3D8VolumeTexture** out) {
  return d3d8_create_volume_texture(w, h, d, levels, usage, format, out);
}

// The entries are matched to D3D8DeviceOps by position. Neighbours with the same signature can be
// exchanged without a compiler error, so a new operation must be inserted at the same place in
// both.
const D3D8DeviceOps kDeviceOps = {
    op_query_interface,
    op_add_ref,
    op_release,
    op_not_impl,
    op_zero,
    op_zero,
    op_zero,
    op_zero,
    op_present,
    op_get_back_buffer,
    op_begin_scene,
    op_end_scene,
    op_clear,
    op_set_transform,
    op_get_transform,
    op_set_render_state,
    op_get_render_state,
    op_set_tss,
    op_get_tss,
    op_set_texture,
    op_get_texture,
    op_set_stream_source,
    op_get_stream_source,
    op_set_indices,
    op_get_indices,
    op_draw_primitive,
    op_draw_indexed_primitive,
    op_draw_primitive_up,
    op_draw_indexed_primitive_up,
    op_create_texture,
    op_create_vb,
    op_create_ib,
    op_create_render_target,
    op_create_depth_stencil,
    op_set_render_target,
    op_get_render_target,
    op_get_depth_surface,
    op_set_viewport,
    op_get_viewport,
    op_set_material,
    op_get_material,
    op_set_light,
    op_get_light,
    op_light_enable,
    op_set_vertex_shader,
    op_get_vertex_shader,
    op_set_vs_constant,
    op_set_pixel_shader,
    op_get_pixel_shader,
    op_zero,
    op_set_gamma,
    op_get_gamma,
    op_set_stage_palette,
    op_not_impl,
    op_not_impl,
    op_present_quiet,
    op_create_image_surface,
    op_create_cube,
    op_create_volume,
};

// Releases what a failed creation made.
D3D8Result creation_failed(D3D8Result hr) {
  // Creation can stop at any step, so some of these may not have been made yet. The live flag is
  // still 0 here, so a later attempt does not try to tear this one down.
  com_release(st().default_dsv);
  com_release(st().default_depth);
  com_release(st().backbuffer_rtv);
  com_release(st().swap_chain);
  com_release(st().context);
  com_release(st().device);
  return hr;
}

// Builds the device in steps that depend on each other: Direct3D device and swap chain, back
// buffer view, default depth buffer, then the shader and state modules. Each step that fails
// undoes the earlier ones through creation_failed, except for the combiner and vertex shader
// modules, which are optional.
D3D8Result create_device(D3D8Factory*, uint32_t, uint32_t, void* focus, uint32_t,
                         D3D8PresentParams* pp, D3D8DeviceObject** out) {
  if (!pp || !out) return kD3D8InvalidArg;
  // A device that is still live is torn down first, so nothing of it leaks into the new one.
  if (rec().live) {
    // Forcing the count to 1 makes the release reach zero whatever references the caller still
    // holds.
    rec().refcount = 1;
    op_release(&rec().object);
  }
  // A zero size selects 640 by 480. The same pair sizes the swap chain, the depth buffer and the
  // record.
  const uint32_t width = pp->backbuffer_width ? pp->backbuffer_width : 640;
  const uint32_t height = pp->backbuffer_height ? pp->backbuffer_height : 480;
  // The reset has to follow the teardown, which still needs the old pointers, and come before
  // anything new is stored in the record.
  d3d8_record_reset(width, height);
  rec().refcount = 1;
  // The window named for the device wins; the focus window is used only when there is none.
  HWND window = static_cast<HWND>(pp->device_window ? pp->device_window : focus);

  DXGI_SWAP_CHAIN_DESC sd{};
  sd.BufferDesc.Width = width;
  sd.BufferDesc.Height = height;
  sd.BufferDesc.RefreshRate = {60, 1};
  sd.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  sd.SampleDesc.Count = 1;
  sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  sd.BufferCount = pp->backbuffer_count ? pp->backbuffer_count : 1;
  sd.OutputWindow = window;
  sd.Windowed = pp->windowed ? TRUE : FALSE;
  sd.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  HRESULT hr = D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr,
                                             0, D3D11_SDK_VERSION, &sd, &st().swap_chain,
                                             &st().device, nullptr, &st().context);
  if (FAILED(hr)) {
    std::fprintf(stderr, "D3D8: Failed to create D3D11 device: 0x%08lX\n",
                 static_cast<unsigned long>(hr));
    return creation_failed(hr);
  }
  st().window = window;
  ID3D11Texture2D* bb = nullptr;
  hr = st().swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&bb));
  if (FAILED(hr)) return creation_failed(hr);
  hr = st().device->CreateRenderTargetView(bb, nullptr, &st().backbuffer_rtv);
  // The view keeps the texture alive, so the local reference can go before the result is tested.
  bb->Release();
  if (FAILED(hr)) return creation_failed(hr);
  // The depth buffer has the size and the single sample of the back buffer, because Direct3D 11
  // requires views bound together to agree in both.
  const D3D11_TEXTURE2D_DESC dd = d3d11_plain_texture_desc(
      width, height, DXGI_FORMAT_D24_UNORM_S8_UINT, 1, D3D11_BIND_DEPTH_STENCIL);
  hr = st().device->CreateTexture2D(&dd, nullptr, &st().default_depth);
  if (FAILED(hr)) return creation_failed(hr);
  hr = st().device->CreateDepthStencilView(st().default_depth, nullptr, &st().default_dsv);
  if (FAILED(hr)) return creation_failed(hr);
  st().context->OMSetRenderTargets(1, &st().backbuffer_rtv, st().default_dsv);
  apply_viewport();

  hr = d3d8_ffp_init();
  if (FAILED(hr)) {
    std::fprintf(stderr, "D3D8: Shader init failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    // Initialisation may have stopped halfway, so the module is shut down even though it reported
    // a failure.
    d3d8_ffp_shutdown();
    return creation_failed(hr);
  }
  hr = d3d8_states_init();
  if (FAILED(hr)) {
    std::fprintf(stderr, "D3D8: State init failed: 0x%08lX\n", static_cast<unsigned long>(hr));
    // The fixed-function module was already up and must be undone before the device is released.
    d3d8_ffp_shutdown();
    return creation_failed(hr);
  }
  // A failure here is only logged. Without its constant buffer the combiner step declines each
  // draw and fixed-function shading remains.
  hr = d3d8_combiner_init();
  if (FAILED(hr))
    std::fprintf(stderr, "D3D8: Combiner init failed: 0x%08lX\n", static_cast<unsigned long>(hr));
  hr = d3d8_vsh_init();
  if (FAILED(hr))
    std::fprintf(stderr, "D3D8: VSH init failed: 0x%08lX\n", static_cast<unsigned long>(hr));

  // Set only once every required step has succeeded, so a failed creation never leaves a device
  // marked as live.
  rec().live = 1;
  rec().object.ops = &kDeviceOps;
  *out = &rec().object;
  std::fprintf(stderr, "D3D8: Device created (%ux%u)\n", width, height);
  return 0;
}

D3D8HostObjects* host_create() { return new D3D8HostObjects(); }

// A live device is torn down first, because op_release works on these host objects. It finds them
// through the current layer, so the layer must still be current and still point to them during
// this call.
void host_destroy(D3D8HostObjects* objects) {
  if (rec().live) {
    rec().refcount = 1;
    op_release(&rec().object);
  }
  delete objects;
}

}  // namespace

// Dereferences the current layer without a test, so it may be called only while one is current.
D3D8HostObjects& d3d8_host() { return *d3d8_layer_current()->host; }

D3D8LayerOps d3d8_layer_host_ops() {
  D3D8LayerOps ops;
  ops.host_create = host_create;
  ops.host_destroy = host_destroy;
  return ops;
}

// Each call sets the count back to 1, even if the factory was handed out before. The pointer
// refers into the host objects and is valid only as long as the layer keeps them.
D3D8Factory* Direct3DCreate8(uint32_t) {
  D3D8Layer* layer = d3d8_layer_current();
  if (layer == nullptr || layer->host == nullptr) return nullptr;
  D3D8HostObjects& h = *layer->host;
  h.factory.ops = &kFactoryOps;
  h.factory_count = 1;
  return &h.factory;
}
