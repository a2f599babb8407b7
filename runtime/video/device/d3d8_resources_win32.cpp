// Resources of the Direct3D-8-style layer on Direct3D 11: buffers, 2D, cube and volume textures
// with their volume levels, and surfaces. Each keeps a CPU copy in the title-side layout that Lock
// hands out; Unlock uploads it, unswizzled and converted as the format needs.
#include <d3d11.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/video/device/d3d8_formats.h"
#include "runtime/video/device/d3d8_internal_win32.h"

namespace {

// Creates buffers, textures and surfaces whose ops field points at a shared constant table of
// functions. Buffers and textures pair a zeroed CPU copy with a GPU object: Lock returns a pointer
// into the copy, and Unlock sends the buffer or one texture level to the GPU. Surfaces wrap an
// existing texture; one with a system pointer is locked through that memory, the others through a
// staging texture that lives from lock to unlock. Device and context come from the current layer,
// so a layer must be current. Objects start with one reference and are freed when Release brings
// the count to zero.
ID3D11DeviceContext* ctx() { return d3d8_context(); }

// Every ops table installs this through a cast, and volumes also use it for GetContainer, so its
// parameters must keep matching those slots in number and kind.
D3D8Result no_interface_any(void*, const void*, void** out) {
  if (out) *out = nullptr;
  return kD3D8NoInterface;
}
// While the device is not live d3d8_device_get answers null, yet the result is still kD3D8Ok, so a
// caller has to test the pointer and not the code.
D3D8Result get_device_any(void*, D3D8DeviceObject** out) {
  if (out) *out = d3d8_device_get();
  return kD3D8Ok;
}

// ---- uploads ----

// The 2D upload of one subresource from title-side texels of `width` x `height`.
void upload_2d(ID3D11Resource* texture, uint32_t format, uint32_t width, uint32_t height,
               UINT subresource, const uint8_t* src, uint32_t pitch, uint32_t palette_index) {
  // Without a context, texture or source the upload is silently skipped; the caller gets no sign
  // of it.
  if (!ctx() || !texture || !src) return;
  // src may end up pointing into either vector, so both have to live until UpdateSubresource has
  // returned.
  std::vector<uint8_t> unswizzled, converted;
  // Texels are brought into row order before any conversion, because the converter below is handed
  // whatever src points at by then. Compressed formats are left out, as they are made of blocks
  // and not of single texels.
  if (d3d8_format_is_swizzled(format) && !d3d8_format_is_compressed(format)) {
    const uint32_t bytes = d3d8_format_bits(format) / 8;
    unswizzled.resize(static_cast<size_t>(width) * height * (bytes ? bytes : 1));
    if (bytes) {
      d3d8_unswizzle_2d(unswizzled.data(), src, width, height, bytes);
      src = unswizzled.data();
      // Unswizzled rows are tightly packed, whatever pitch the caller passed: a level 64 texels
      // wide with 2 bytes each now has a pitch of 128.
      pitch = width * bytes;
    }
  }
  if (d3d8_format_needs_conversion(format)) {
    const uint32_t out_bytes = d3d8_format_upload_bits(format) / 8;
    converted.resize(static_cast<size_t>(width) * height * out_bytes);
    d3d8_convert_texels(format, width, height, src, converted.data(), palette_index);
    src = converted.data();
    // The converted texels can have another size than the source texels, so the pitch follows the
    // upload format: 64 texels of 4 bytes give 256.
    pitch = width * out_bytes;
  }
  // Compressed data is stored in rows of 4x4 blocks, and a partial block still takes a full row:
  // height 10 gives (10 + 3) / 4 = 3 rows.
  const uint32_t rows = d3d8_format_is_compressed(format) ? (height + 3) / 4 : height;
  ctx()->UpdateSubresource(texture, subresource, nullptr, src, pitch, pitch * rows);
}

// Takes the same steps as upload_2d, unswizzling first and converting second, but the converter
// handles one 2D image at a time, so the depth slices are converted in a loop.
void upload_3d(ID3D11Resource* texture, uint32_t format, uint32_t width, uint32_t height,
               uint32_t depth, UINT subresource, const uint8_t* src, uint32_t pitch,
               uint32_t palette_index) {
  if (!ctx() || !texture || !src) return;
  uint32_t rows = d3d8_format_is_compressed(format) ? (height + 3) / 4 : height;
  std::vector<uint8_t> unswizzled, converted;
  if (d3d8_format_is_swizzled(format) && !d3d8_format_is_compressed(format)) {
    const uint32_t bytes = d3d8_format_bits(format) / 8;
    if (bytes) {
      unswizzled.resize(static_cast<size_t>(width) * height * depth * bytes);
      d3d8_unswizzle_3d(unswizzled.data(), src, width, height, depth, bytes);
      src = unswizzled.data();
      pitch = width * bytes;
    }
  }
  if (d3d8_format_needs_conversion(format)) {
    const uint32_t out_bytes = d3d8_format_upload_bits(format) / 8;
    // pitch is the caller's or, after unswizzling, the tight one, so this step matches the data
    // src points at. For 16x8 slices of 1-byte texels converted to 4 bytes, the source advances by
    // 16 * 8 = 128 bytes and the output by 16 * 4 * 8 = 512.
    const size_t in_slice = static_cast<size_t>(pitch) * rows;
    const size_t out_slice = static_cast<size_t>(width) * out_bytes * height;
    converted.resize(out_slice * depth);
    for (uint32_t z = 0; z < depth; ++z) {
      d3d8_convert_texels(format, width, height, src + z * in_slice,
                          converted.data() + z * out_slice, palette_index);
    }
    src = converted.data();
    pitch = width * out_bytes;
  }
  // For a 3D texture the last argument is the distance between depth slices, so rows has to count
  // block rows for compressed formats; a 2D upload ignores it.
  ctx()->UpdateSubresource(texture, subresource, nullptr, src, pitch, pitch * rows);
}

// ---- buffers ----

uint32_t buffer_add_ref(D3D8Buffer* b) { return ++d3d8_buf(b)->count; }
uint32_t buffer_release(D3D8Buffer* b) {
  D3D8BufferImpl* r = d3d8_buf(b);
  // The new count is kept in a local because the record may be deleted before it is returned.
  const uint32_t n = --r->count;
  if (n == 0) {
    com_release(r->buffer);
    std::free(r->copy);
    delete r;
  }
  return n;
}
// Hands out a pointer into the CPU copy and leaves the GPU buffer alone until buffer_unlock. The
// size and flags arguments are ignored, and a second lock is not refused, unlike with textures.
D3D8Result buffer_lock(D3D8Buffer* b, uint32_t offset, uint32_t, uint8_t** out, uint32_t) {
  D3D8BufferImpl* r = d3d8_buf(b);
  if (!out) return kD3D8InvalidArg;
  // An offset past the end would hand out a pointer outside the copy.
  if (offset > r->length) return kD3D8InvalidArg;
  *out = r->copy + offset;
  r->locked = true;
  return kD3D8Ok;
}
D3D8Result buffer_unlock(D3D8Buffer* b) {
  D3D8BufferImpl* r = d3d8_buf(b);
  r->locked = false;
  // The mark survives only when there is no context or GPU buffer to take the data; otherwise it
  // is cleared right after the upload.
  r->dirty = true;
  if (ctx() && r->buffer) {
    // A null box means the whole buffer, so each unlock sends all of the copy again, even if only
    // a few bytes at some offset were written. The two pitches have no meaning for buffers.
    ctx()->UpdateSubresource(r->buffer, 0, nullptr, r->copy, 0, 0);
    r->dirty = false;
  }
  return kD3D8Ok;
}
uint32_t vertex_buffer_type(D3D8Buffer*) { return 6; }
uint32_t index_buffer_type(D3D8Buffer*) { return 7; }

// Vertex and index buffers share every entry but GetType. The priority and preload entries do
// nothing, and GetDesc answers kD3D8NotImpl.
D3D8BufferOps make_buffer_ops(bool index) {
  D3D8BufferOps ops{};
  ops.QueryInterface = reinterpret_cast<decltype(ops.QueryInterface)>(&no_interface_any);
  ops.AddRef = buffer_add_ref;
  ops.Release = buffer_release;
  ops.GetDevice = reinterpret_cast<decltype(ops.GetDevice)>(&get_device_any);
  ops.SetPriority = [](D3D8Buffer*, uint32_t) -> D3D8Result { return 0; };
  ops.GetPriority = [](D3D8Buffer*) -> D3D8Result { return 0; };
  ops.PreLoad = [](D3D8Buffer*) {};
  ops.GetType = index ? index_buffer_type : vertex_buffer_type;
  ops.Lock = buffer_lock;
  ops.Unlock = buffer_unlock;
  ops.GetDesc = [](D3D8Buffer*, void*) -> D3D8Result { return kD3D8NotImpl; };
  return ops;
}
// Each buffer keeps a pointer to one of these two tables, so they must have static lifetime.
const D3D8BufferOps kVertexBufferOps = make_buffer_ops(false);
const D3D8BufferOps kIndexBufferOps = make_buffer_ops(true);

D3D8Result create_buffer(uint32_t length, uint32_t usage, uint32_t code, bool index,
                         D3D8Buffer** out) {
  if (!out) return kD3D8InvalidArg;
  *out = nullptr;
  ID3D11Device* dev = d3d8_d3d11_device();
  if (!dev) return kD3D8Fail;
  auto* r = new (std::nothrow) D3D8BufferImpl{};
  if (!r) return kD3D8OutOfMemory;
  // Zeroed memory gives a first Lock defined contents. At least one byte is requested because
  // calloc may return null for a size of zero, which would be taken for a lack of memory.
  r->copy = static_cast<uint8_t*>(std::calloc(length ? length : 1, 1));
  if (!r->copy) {
    delete r;
    return kD3D8OutOfMemory;
  }
  D3D11_BUFFER_DESC desc{};
  desc.ByteWidth = length;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = index ? D3D11_BIND_INDEX_BUFFER : D3D11_BIND_VERTEX_BUFFER;
  const HRESULT hr = dev->CreateBuffer(&desc, nullptr, &r->buffer);
  if (FAILED(hr)) {
    std::free(r->copy);
    delete r;
    // The Direct3D 11 code is passed on unchanged, so callers can receive other failure values
    // than the kD3D8 ones.
    return hr;
  }
  r->ops = index ? &kIndexBufferOps : &kVertexBufferOps;
  r->count = 1;
  r->length = length;
  // One field serves two meanings: an FVF code for a vertex buffer, an index format for an index
  // buffer. The index flag set below tells them apart, and d3d8_stream0_fvf relies on it.
  r->fvf_or_format = code;
  r->usage = usage;
  r->index = index;
  *out = reinterpret_cast<D3D8Buffer*>(r);
  return kD3D8Ok;
}

// ---- textures ----

D3D8TextureImpl* timpl(void* t) { return static_cast<D3D8TextureImpl*>(t); }

// This and the next three functions take void* so that the 2D, cube and volume tables can share
// them; all three kinds are a D3D8TextureImpl underneath.
uint32_t tex_add_ref(void* t) { return ++timpl(t)->count; }
uint32_t tex_release(void* t) {
  D3D8TextureImpl* r = timpl(t);
  const uint32_t n = --r->count;
  if (n == 0) {
    com_release(r->srv);
    com_release(r->texture);
    std::free(r->copy);
    delete r;
  }
  return n;
}
uint32_t tex_type(void* t) { return static_cast<uint32_t>(timpl(t)->kind); }
uint32_t tex_level_count(void* t) { return timpl(t)->levels; }

D3D8LevelShape shape_of(const D3D8TextureImpl* r, uint32_t level) {
  return d3d8_level_shape(r->format, r->width, r->height,
                          r->kind == D3D8TexKind::kVolume ? r->depth : 1, level);
}
// The offset counts from the start of one face's mip chain; callers add the face's own offset
// themselves.
uint64_t level_offset(const D3D8TextureImpl* r, uint32_t level) {
  return d3d8_level_offset(r->format, r->width, r->height,
                           r->kind == D3D8TexKind::kVolume ? r->depth : 1, level);
}

// Uploads one level (of one face) from the copy.
void upload_level(D3D8TextureImpl* r, uint32_t face, uint32_t level) {
  const D3D8LevelShape s = shape_of(r, level);
  // The copy holds one complete mip chain per face, back to back: face 2, level 1 starts at 2 *
  // face_size plus the offset of level 1. Volumes and 2D textures use face 0.
  const uint8_t* src = r->copy + face * r->face_size + level_offset(r, level);
  if (r->kind == D3D8TexKind::kVolume) {
    upload_3d(r->texture, r->format, s.width, s.height, s.depth, level, src, s.pitch,
              r->palette_index);
  } else {
    // Direct3D 11 numbers subresources through all levels of one slice before the next slice: with
    // 5 levels, level 1 of face 2 is 1 + 2 * 5 = 11. A volume has no slices of this kind, so its
    // level alone is the number.
    upload_2d(r->texture, r->format, s.width, s.height, level + face * r->levels, src, s.pitch,
              r->palette_index);
  }
}

// Serves 2D textures, which pass face 0, and cube faces. The single locked flag covers the whole
// texture, so a second level or face cannot be locked until the first is unlocked. The texels are
// handed out in their stored layout, swizzled if the format is.
D3D8Result tex_lock(D3D8TextureImpl* r, uint32_t face, uint32_t level, D3D8LockedRect* out) {
  if (level >= r->levels || face > 5 || !out) return kD3D8InvalidArg;
  if (r->locked) return kD3D8Fail;
  const D3D8LevelShape s = shape_of(r, level);
  out->pitch = static_cast<int32_t>(s.pitch);
  out->bits = r->copy + face * r->face_size + level_offset(r, level);
  r->locked = true;
  return kD3D8Ok;
}
// The lock does not record which face and level it was for, so the caller must name the same ones
// here: these arguments alone decide what is uploaded.
D3D8Result tex_unlock(D3D8TextureImpl* r, uint32_t face, uint32_t level) {
  if (level >= r->levels || face > 5) return kD3D8Fail;
  if (!r->locked) return kD3D8Fail;
  r->locked = false;
  r->dirty = false;
  upload_level(r, face, level);
  return kD3D8Ok;
}

D3D8Surface* level_surface(D3D8TextureImpl* r, uint32_t face, uint32_t level) {
  const D3D8LevelShape s = shape_of(r, level);
  // A palettised surface is locked through the texture's own copy, because that is where the
  // palette indices are kept. For other formats the null pointer makes surface_lock read back from
  // the GPU texture.
  uint8_t* sys = d3d8_format_is_palettised(r->format)
                     ? r->copy + face * r->face_size + level_offset(r, level)
                     : nullptr;
  // The cast from the general resource pointer holds because only the 2D and cube tables call this
  // function; a volume's 3D texture must not come here.
  return d3d8_wrap_surface(static_cast<ID3D11Texture2D*>(r->texture), level, face, s.width,
                           s.height, r->format, 0, r->usage, 0x11, sys, r->palette_index);
}

D3D8TextureOps make_texture_ops() {
  D3D8TextureOps o{};
  o.QueryInterface = reinterpret_cast<decltype(o.QueryInterface)>(&no_interface_any);
  o.AddRef = reinterpret_cast<decltype(o.AddRef)>(&tex_add_ref);
  o.Release = reinterpret_cast<decltype(o.Release)>(&tex_release);
  o.GetDevice = reinterpret_cast<decltype(o.GetDevice)>(&get_device_any);
  o.SetPriority = [](D3D8Texture*, uint32_t) -> D3D8Result { return 0; };
  o.GetPriority = [](D3D8Texture*) -> D3D8Result { return 0; };
  o.PreLoad = [](D3D8Texture*) {};
  o.GetType = reinterpret_cast<decltype(o.GetType)>(&tex_type);
  o.GetLevelCount = reinterpret_cast<decltype(o.GetLevelCount)>(&tex_level_count);
  o.GetLevelDesc = [](D3D8Texture* t, uint32_t level, D3D8SurfaceDesc* out) -> D3D8Result {
    D3D8TextureImpl* r = timpl(t);
    if (level >= r->levels || !out) return kD3D8InvalidArg;
    const D3D8LevelShape s = shape_of(r, level);
    out->format = r->format;
    out->pool = 0;
    out->width = s.width;
    out->height = s.height;
    return kD3D8Ok;
  };
  o.GetSurfaceLevel = [](D3D8Texture* t, uint32_t level, D3D8Surface** out) -> D3D8Result {
    D3D8TextureImpl* r = timpl(t);
    if (level >= r->levels || !out) return kD3D8InvalidArg;
    *out = level_surface(r, 0, level);
    return *out ? kD3D8Ok : kD3D8OutOfMemory;
  };
  o.LockRect = [](D3D8Texture* t, uint32_t level, D3D8LockedRect* out, const D3D8Rect*, uint32_t) {
    return tex_lock(timpl(t), 0, level, out);
  };
  o.UnlockRect = [](D3D8Texture* t, uint32_t level) { return tex_unlock(timpl(t), 0, level); };
  return o;
}
const D3D8TextureOps kTextureOps = make_texture_ops();

D3D8CubeTextureOps make_cube_ops() {
  D3D8CubeTextureOps o{};
  o.QueryInterface = reinterpret_cast<decltype(o.QueryInterface)>(&no_interface_any);
  o.AddRef = reinterpret_cast<decltype(o.AddRef)>(&tex_add_ref);
  o.Release = reinterpret_cast<decltype(o.Release)>(&tex_release);
  o.GetDevice = reinterpret_cast<decltype(o.GetDevice)>(&get_device_any);
  o.SetPriority = [](D3D8CubeTexture*, uint32_t) -> D3D8Result { return 0; };
  o.GetPriority = [](D3D8CubeTexture*) -> D3D8Result { return 0; };
  o.PreLoad = [](D3D8CubeTexture*) {};
  o.GetType = reinterpret_cast<decltype(o.GetType)>(&tex_type);
  o.GetLevelCount = reinterpret_cast<decltype(o.GetLevelCount)>(&tex_level_count);
  o.GetLevelDesc = [](D3D8CubeTexture* t, uint32_t level, D3D8SurfaceDesc* out) -> D3D8Result {
    D3D8TextureImpl* r = timpl(t);
    if (level >= r->levels || !out) return kD3D8InvalidArg;
    // The size reported below is that of a single face at this level, rows times pitch, and the
    // width is given twice because cube faces are square.
    const D3D8LevelShape s = shape_of(r, level);
    *out = {r->format, 5,       r->usage, 0, static_cast<uint32_t>(s.rows * s.pitch),
            0x11,      s.width, s.width};
    return kD3D8Ok;
  };
  o.GetCubeMapSurface = [](D3D8CubeTexture* t, uint32_t face, uint32_t level,
                           D3D8Surface** out) -> D3D8Result {
    D3D8TextureImpl* r = timpl(t);
    if (level >= r->levels || face > 5 || !out) return kD3D8InvalidArg;
    *out = level_surface(r, face, level);
    return *out ? kD3D8Ok : kD3D8OutOfMemory;
  };
  o.LockRect = [](D3D8CubeTexture* t, uint32_t face, uint32_t level, D3D8LockedRect* out,
                  const D3D8Rect*, uint32_t) { return tex_lock(timpl(t), face, level, out); };
  o.UnlockRect = [](D3D8CubeTexture* t, uint32_t face, uint32_t level) {
    return tex_unlock(timpl(t), face, level);
  };
  return o;
}
const D3D8CubeTextureOps kCubeOps = make_cube_ops();

// Shared by the volume texture's LockBox and that of a single D3D8Volume. The flag is on the
// texture, so a lock taken by either route blocks all levels for both.
D3D8Result volume_lock(D3D8TextureImpl* r, uint32_t level, D3D8LockedBox* out) {
  if (level >= r->levels || !out) return kD3D8InvalidArg;
  if (r->locked) return kD3D8Fail;
  const D3D8LevelShape s = shape_of(r, level);
  out->row_pitch = static_cast<int32_t>(s.pitch);
  // The distance between slices counts stored rows: 16 rows with a pitch of 64 bytes give 1024.
  out->slice_pitch = static_cast<int32_t>(s.rows * s.pitch);
  out->bits = r->copy + level_offset(r, level);
  r->locked = true;
  r->dirty = true;
  return kD3D8Ok;
}
D3D8Result volume_unlock(D3D8TextureImpl* r, uint32_t level) {
  if (level >= r->levels) return kD3D8Fail;
  if (!r->locked) return kD3D8Fail;
  // Unlike tex_unlock, this reports a missing context or texture. The lock is dropped first so
  // that the level can be locked again, while dirty stays set because nothing was uploaded.
  if (!ctx() || !r->texture) {
    r->locked = false;
    return kD3D8Fail;
  }
  upload_level(r, 0, level);
  r->locked = false;
  r->dirty = false;
  return kD3D8Ok;
}
void volume_desc(D3D8TextureImpl* r, uint32_t level, D3D8VolumeDesc* out) {
  const D3D8LevelShape s = shape_of(r, level);
  *out = {r->format, 4, r->usage, 0, static_cast<uint32_t>(s.size), s.width, s.height, s.depth};
}

D3D8VolumeOps make_volume_ops() {
  D3D8VolumeOps o{};
  o.QueryInterface = reinterpret_cast<decltype(o.QueryInterface)>(&no_interface_any);
  o.AddRef = [](D3D8Volume* v) -> uint32_t {
    return ++reinterpret_cast<D3D8VolumeImpl*>(v)->count;
  };
  o.Release = [](D3D8Volume* v) -> uint32_t {
    auto* r = reinterpret_cast<D3D8VolumeImpl*>(v);
    const uint32_t n = --r->count;
    if (n == 0) {
      // Gives back the reference taken in GetVolumeLevel. If it was the last one the texture and
      // its copy go with it, so the parent must not be used after this.
      tex_release(r->parent);
      delete r;
    }
    return n;
  };
  o.GetDevice = reinterpret_cast<decltype(o.GetDevice)>(&get_device_any);
  o.GetContainer = reinterpret_cast<decltype(o.GetContainer)>(&no_interface_any);
  o.GetDesc = [](D3D8Volume* v, D3D8VolumeDesc* out) -> D3D8Result {
    auto* r = reinterpret_cast<D3D8VolumeImpl*>(v);
    if (!out) return kD3D8InvalidArg;
    volume_desc(r->parent, r->level, out);
    return kD3D8Ok;
  };
  o.LockBox = [](D3D8Volume* v, D3D8LockedBox* out, const D3D8Box*, uint32_t) {
    auto* r = reinterpret_cast<D3D8VolumeImpl*>(v);
    return volume_lock(r->parent, r->level, out);
  };
  o.UnlockBox = [](D3D8Volume* v) {
    auto* r = reinterpret_cast<D3D8VolumeImpl*>(v);
    return volume_unlock(r->parent, r->level);
  };
  return o;
}
const D3D8VolumeOps kVolumeOps = make_volume_ops();

D3D8VolumeTextureOps make_volume_texture_ops() {
  D3D8VolumeTextureOps o{};
  o.QueryInterface = reinterpret_cast<decltype(o.QueryInterface)>(&no_interface_any);
  o.AddRef = reinterpret_cast<decltype(o.AddRef)>(&tex_add_ref);
  o.Release = reinterpret_cast<decltype(o.Release)>(&tex_release);
  o.GetDevice = reinterpret_cast<decltype(o.GetDevice)>(&get_device_any);
  o.SetPriority = [](D3D8VolumeTexture*, uint32_t) -> D3D8Result { return 0; };
  o.GetPriority = [](D3D8VolumeTexture*) -> D3D8Result { return 0; };
  o.PreLoad = [](D3D8VolumeTexture*) {};
  o.GetType = reinterpret_cast<decltype(o.GetType)>(&tex_type);
  o.GetLevelCount = reinterpret_cast<decltype(o.GetLevelCount)>(&tex_level_count);
  o.GetLevelDesc = [](D3D8VolumeTexture* t, uint32_t level, D3D8VolumeDesc* out) -> D3D8Result {
    D3D8TextureImpl* r = timpl(t);
    if (level >= r->levels || !out) return kD3D8InvalidArg;
    volume_desc(r, level, out);
    return kD3D8Ok;
  };
  o.GetVolumeLevel = [](D3D8VolumeTexture* t, uint32_t level, D3D8Volume** out) -> D3D8Result {
    D3D8TextureImpl* r = timpl(t);
    if (level >= r->levels || !out) return kD3D8InvalidArg;
    // Each call makes a new object, so two requests for the same level give different pointers
    // that still share the parent's copy and lock.
    auto* v = new (std::nothrow) D3D8VolumeImpl{};
    if (!v) return kD3D8OutOfMemory;
    v->ops = &kVolumeOps;
    v->count = 1;
    v->parent = r;
    v->level = level;
    // The volume works directly on the parent's copy, so it has to keep the parent alive even
    // after the title has released the texture.
    tex_add_ref(r);
    *out = reinterpret_cast<D3D8Volume*>(v);
    return kD3D8Ok;
  };
  o.LockBox = [](D3D8VolumeTexture* t, uint32_t level, D3D8LockedBox* out, const D3D8Box*,
                 uint32_t) { return volume_lock(timpl(t), level, out); };
  o.UnlockBox = [](D3D8VolumeTexture* t, uint32_t level) { return volume_unlock(timpl(t), level); };
  return o;
}
const D3D8VolumeTextureOps kVolumeTextureOps = make_volume_texture_ops();

// The common part of the three texture creations: record, copy, Direct3D 11 texture and view.
D3D8Result create_texture_common(D3D8TexKind kind, uint32_t width, uint32_t height, uint32_t depth,
                                 uint32_t levels, uint32_t usage, uint32_t format,
                                 D3D8TextureImpl** out) {
  *out = nullptr;
  ID3D11Device* dev = d3d8_d3d11_device();
  if (!dev) return kD3D8Fail;
  // Zero asks for the full mip chain. It has to be replaced by the real count here, before the
  // copy size and the Direct3D 11 descriptions use it.
  if (levels == 0) levels = d3d8_full_level_count(width, height, depth);
  auto* r = new (std::nothrow) D3D8TextureImpl{};
  if (!r) return kD3D8OutOfMemory;
  r->kind = kind;
  r->width = width;
  r->height = height;
  r->depth = depth;
  r->levels = levels;
  r->format = format;
  r->dxgi = d3d8_format_to_dxgi(format);
  r->usage = usage;
  r->face_size = d3d8_chain_size(format, width, height, depth, levels);
  const uint64_t total = r->face_size * (kind == D3D8TexKind::kCube ? 6 : 1);
  // The total is computed in 64 bits because size_t may be narrower. Without the comparison the
  // cast could cut it down and give a copy too small for the level offsets; a total that does not
  // fit is reported as out of memory.
  r->copy = total <= SIZE_MAX ? static_cast<uint8_t*>(std::calloc(static_cast<size_t>(total), 1))
                              : nullptr;
  if (!r->copy) {
    delete r;
    return kD3D8OutOfMemory;
  }
  r->pitch0 = d3d8_format_pitch(format, width);
  r->count = 1;
  const bool depth_format = d3d8_format_is_depth(format);
  HRESULT hr;
  if (kind == D3D8TexKind::kVolume) {
    D3D11_TEXTURE3D_DESC d{};
    d.Width = width;
    d.Height = height;
    d.Depth = depth;
    d.MipLevels = levels;
    d.Format = static_cast<DXGI_FORMAT>(r->dxgi);
    d.Usage = D3D11_USAGE_DEFAULT;
    d.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    ID3D11Texture3D* t = nullptr;
    hr = dev->CreateTexture3D(&d, nullptr, &t);
    r->texture = t;
    if (FAILED(hr)) {
      std::fprintf(stderr, "D3D8: CreateVolumeTexture3D failed: 0x%08lX (fmt=%d %ux%ux%u)\n",
                   static_cast<unsigned long>(hr), static_cast<int>(format), width, height, depth);
    }
  } else {
    D3D11_TEXTURE2D_DESC d{};
    d.Width = width;
    d.Height = height;
    d.MipLevels = levels;
    // A cube map is a 2D array of six slices, one per face, marked by the misc flag below. This is
    // the layout that the subresource number in upload_level counts on.
    d.ArraySize = kind == D3D8TexKind::kCube ? 6 : 1;
    d.Format = static_cast<DXGI_FORMAT>(r->dxgi);
    d.SampleDesc.Count = 1;
    d.Usage = D3D11_USAGE_DEFAULT;
    d.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    // Bit 0 of usage makes the texture a render target, for 2D and cube alike; bit 1 makes it a
    // depth target for 2D only. Volumes look at neither.
    if (usage & 1) d.BindFlags |= D3D11_BIND_RENDER_TARGET;
    if (kind == D3D8TexKind::k2D && (usage & 2)) d.BindFlags |= D3D11_BIND_DEPTH_STENCIL;
    if (kind == D3D8TexKind::kCube) d.MiscFlags = D3D11_RESOURCE_MISC_TEXTURECUBE;
    ID3D11Texture2D* t = nullptr;
    hr = dev->CreateTexture2D(&d, nullptr, &t);
    r->texture = t;
    if (FAILED(hr)) {
      if (kind == D3D8TexKind::kCube) {
        std::fprintf(stderr, "D3D8: CreateCubeTexture2D failed: 0x%08lX (fmt=%d edge=%u)\n",
                     static_cast<unsigned long>(hr), static_cast<int>(format), width);
      } else {
        std::fprintf(stderr, "D3D8: CreateTexture2D failed: 0x%08lX (fmt=%d %ux%u)\n",
                     static_cast<unsigned long>(hr), static_cast<int>(format), width, height);
      }
    }
  }
  // Both branches meet here. At this point a failed creation leaves just the record and its copy
  // to free.
  if (FAILED(hr)) {
    std::free(r->copy);
    delete r;
    return hr;
  }
  // Textures with a depth format get no shader view, so their srv stays null.
  if (!depth_format) {
    D3D11_SHADER_RESOURCE_VIEW_DESC v{};
    v.Format = static_cast<DXGI_FORMAT>(r->dxgi);
    if (kind == D3D8TexKind::kVolume) {
      v.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
      v.Texture3D.MipLevels = levels;
    } else if (kind == D3D8TexKind::kCube) {
      v.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
      v.TextureCube.MipLevels = levels;
    } else {
      v.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
      v.Texture2D.MipLevels = levels;
    }
    hr = dev->CreateShaderResourceView(r->texture, &v, &r->srv);
    if (FAILED(hr)) {
      // By now the texture exists as well and has to be released along with the copy and the
      // record.
      com_release(r->texture);
      std::free(r->copy);
      delete r;
      return hr;
    }
  }
  *out = r;
  return kD3D8Ok;
}

// ---- surfaces ----

D3D8SurfaceImpl* simpl(D3D8Surface* s) { return d3d8_surf(s); }

// Uses one of two paths. A surface with system memory hands out that pointer; any other copies the
// wanted area into a new staging texture, maps it and keeps it in the record until surface_unlock.
D3D8Result surface_lock(D3D8Surface* s, D3D8LockedRect* out, const D3D8Rect* rect, uint32_t flags) {
  D3D8SurfaceImpl* r = simpl(s);
  if (!out) return kD3D8InvalidArg;
  if (r->locked) return kD3D8Fail;
  // Remembered in the record because it is surface_unlock that acts on it, by leaving out the
  // write-back.
  r->read_only = (flags & 0x10) != 0;
  if (r->sysmem) {
    // System memory can only be locked whole: a rectangle equal to the full surface passes, and
    // any other gets kD3D8NotImpl.
    if (rect &&
        (rect->left != 0 || rect->top != 0 || rect->right != static_cast<int32_t>(r->width) ||
         rect->bottom != static_cast<int32_t>(r->height)))
      return kD3D8NotImpl;
    out->bits = r->sys_ptr;
    out->pitch = static_cast<int32_t>(r->sys_pitch);
    r->locked = true;
    return kD3D8Ok;
  }
  if (!r->texture) return kD3D8Fail;
  D3D8Rect area = {0, 0, static_cast<int32_t>(r->width), static_cast<int32_t>(r->height)};
  if (rect) area = *rect;
  // Empty, inverted and outlying rectangles are refused before the casts to UINT further down,
  // where a negative width or origin would turn into a huge number.
  if (area.left < 0 || area.top < 0 || area.right > static_cast<int32_t>(r->width) ||
      area.bottom > static_cast<int32_t>(r->height) || area.right <= area.left ||
      area.bottom <= area.top)
    return kD3D8InvalidArg;
  if (!ctx()) return kD3D8Fail;
  // ResolveSubresource works on a whole subresource, so the staging texture must have the full
  // size of the surface and not that of the rectangle.
  if (r->samples > 1)
    area = {0, 0, static_cast<int32_t>(r->width), static_cast<int32_t>(r->height)};
  D3D11_TEXTURE2D_DESC td{};
  r->texture->GetDesc(&td);
  D3D11_TEXTURE2D_DESC sd{};
  sd.Width = static_cast<UINT>(area.right - area.left);
  sd.Height = static_cast<UINT>(area.bottom - area.top);
  sd.MipLevels = 1;
  sd.ArraySize = 1;
  // Taken from the real texture and not from the surface's own format code, so that the copies in
  // both directions run between equal formats.
  sd.Format = td.Format;
  sd.SampleDesc.Count = 1;
  sd.Usage = D3D11_USAGE_STAGING;
  sd.CPUAccessFlags = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
  ID3D11Texture2D* staging = nullptr;
  HRESULT hr = d3d8_d3d11_device()->CreateTexture2D(&sd, nullptr, &staging);
  if (FAILED(hr)) return hr;
  if (r->samples > 1) {
    ctx()->ResolveSubresource(staging, 0, r->texture, r->subresource, td.Format);
  } else {
    // Right and bottom are exclusive, and a 2D texture is one deep, from 0 to 1. A lock of (8, 4)
    // to (24, 20) makes a 16x16 staging texture filled from that box.
    D3D11_BOX box{static_cast<UINT>(area.left),  static_cast<UINT>(area.top),    0,
                  static_cast<UINT>(area.right), static_cast<UINT>(area.bottom), 1};
    ctx()->CopySubresourceRegion(staging, 0, 0, 0, 0, r->texture, r->subresource, &box);
  }
  D3D11_MAPPED_SUBRESOURCE m{};
  // Without the do-not-wait flag Map blocks until the GPU has finished the copy queued above, so
  // each such lock may stall the caller.
  hr = ctx()->Map(staging, 0, r->read_only ? D3D11_MAP_READ : D3D11_MAP_READ_WRITE, 0, &m);
  if (FAILED(hr)) {
    staging->Release();
    return hr;
  }
  // The record is filled in only once Map has succeeded; after a failure above, the surface is
  // still unlocked and holds no staging texture.
  r->staging = staging;
  r->mapped = static_cast<uint8_t*>(m.pData);
  r->mapped_pitch = m.RowPitch;
  // The staging texture starts at its own (0, 0), so the corner of the area is kept to let
  // surface_unlock copy it back to the right place.
  r->origin_x = static_cast<uint32_t>(area.left);
  r->origin_y = static_cast<uint32_t>(area.top);
  out->bits = r->mapped;
  out->pitch = static_cast<int32_t>(m.RowPitch);
  r->locked = true;
  return kD3D8Ok;
}

D3D8Result surface_unlock(D3D8Surface* s) {
  D3D8SurfaceImpl* r = simpl(s);
  if (!r->locked) return kD3D8Fail;
  if (r->sysmem) {
    if (!r->read_only) {
      // Goes through the same unswizzling and conversion as a texture unlock, but for this
      // surface's subresource only. A read-only lock skips it.
      upload_2d(r->texture, r->format, r->width, r->height, r->subresource, r->sys_ptr,
                r->sys_pitch, r->palette_index);
    }
    r->locked = false;
    return kD3D8Ok;
  }
  if (!ctx()) {
    r->locked = false;
    return kD3D8Fail;
  }
  // The unmap has to come before the copy, since the GPU cannot read from a resource that is still
  // mapped.
  ctx()->Unmap(r->staging, 0);
  // A multisampled texture cannot take a copy from the single-sampled staging texture: what was
  // written there is dropped.
  if (!r->read_only && r->samples <= 1) {
    // With a null box all of the staging texture is copied, which is exactly the locked area, to
    // the origin noted at lock time.
    ctx()->CopySubresourceRegion(r->texture, r->subresource, r->origin_x, r->origin_y, 0,
                                 r->staging, 0, nullptr);
  }
  com_release(r->staging);
  r->mapped = nullptr;
  r->locked = false;
  return kD3D8Ok;
}

D3D8SurfaceOps make_surface_ops() {
  D3D8SurfaceOps o{};
  o.QueryInterface = reinterpret_cast<decltype(o.QueryInterface)>(&no_interface_any);
  o.AddRef = [](D3D8Surface* s) -> uint32_t { return ++simpl(s)->count; };
  o.Release = [](D3D8Surface* s) -> uint32_t {
    D3D8SurfaceImpl* r = simpl(s);
    const uint32_t n = --r->count;
    if (n == 0) {
      // A surface released while locked still holds a mapped staging texture. It is unmapped and
      // dropped, and whatever was written to it is not copied back.
      if (r->staging) {
        if (r->mapped && ctx()) ctx()->Unmap(r->staging, 0);
        com_release(r->staging);
      }
      // The system pointer is not freed here: it is borrowed from whoever passed it to
      // d3d8_wrap_surface.
      com_release(r->rtv);
      com_release(r->dsv);
      com_release(r->texture);
      delete r;
    }
    return n;
  };
  o.GetDevice = reinterpret_cast<decltype(o.GetDevice)>(&get_device_any);
  o.GetDesc = [](D3D8Surface* s, D3D8SurfaceDesc* out) -> D3D8Result {
    D3D8SurfaceImpl* r = simpl(s);
    if (!out) return kD3D8InvalidArg;
    // The surface's width and height are already those of its own level, so the shape is asked for
    // as level 0; passing the real level would shrink it twice.
    const D3D8LevelShape sh = d3d8_level_shape(r->format, r->width, r->height, 1, 0);
    *out = {r->format,      1,        r->kind,  r->pool, static_cast<uint32_t>(sh.rows * sh.pitch),
            r->multisample, r->width, r->height};
    return kD3D8Ok;
  };
  o.LockRect = surface_lock;
  o.UnlockRect = surface_unlock;
  return o;
}
const D3D8SurfaceOps kSurfaceOps = make_surface_ops();

}  // namespace

D3D8Result d3d8_create_vertex_buffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                     D3D8Buffer** out) {
  return create_buffer(length, usage, fvf, false, out);
}
D3D8Result d3d8_create_index_buffer(uint32_t length, uint32_t usage, uint32_t format,
                                    D3D8Buffer** out) {
  return create_buffer(length, usage, format, true, out);
}

D3D8Result d3d8_create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               uint32_t format, D3D8Texture** out) {
  if (!out || !width || !height) return kD3D8InvalidArg;
  D3D8TextureImpl* r = nullptr;
  const D3D8Result hr =
      create_texture_common(D3D8TexKind::k2D, width, height, 1, levels, usage, format, &r);
  // The shared creation code does not know the table, so each creator sets its own. On failure r
  // is still null, and so is what the caller receives.
  if (r) r->ops = &kTextureOps;
  *out = reinterpret_cast<D3D8Texture*>(r);
  return hr;
}
D3D8Result d3d8_create_cube_texture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                    D3D8CubeTexture** out) {
  if (!out || !edge) return kD3D8InvalidArg;
  D3D8TextureImpl* r = nullptr;
  const D3D8Result hr =
      create_texture_common(D3D8TexKind::kCube, edge, edge, 1, levels, usage, format, &r);
  if (r) r->ops = &kCubeOps;
  *out = reinterpret_cast<D3D8CubeTexture*>(r);
  return hr;
}
D3D8Result d3d8_create_volume_texture(uint32_t width, uint32_t height, uint32_t depth,
                                      uint32_t levels, uint32_t usage, uint32_t format,
                                      D3D8VolumeTexture** out) {
  if (!out || !width || !height || !depth) return kD3D8InvalidArg;
  D3D8TextureImpl* r = nullptr;
  const D3D8Result hr =
      create_texture_common(D3D8TexKind::kVolume, width, height, depth, levels, usage, format, &r);
  if (r) r->ops = &kVolumeTextureOps;
  *out = reinterpret_cast<D3D8VolumeTexture*>(r);
  return hr;
}

D3D8Result d3d8_create_image_surface(uint32_t width, uint32_t height, uint32_t format,
                                     D3D8Surface** out) {
  if (!out || !width || !height) return kD3D8InvalidArg;
  *out = nullptr;
  ID3D11Device* dev = d3d8_d3d11_device();
  if (!dev) return kD3D8Fail;
  // The render target flag is needed because the surface is wrapped below with kind 1, for which
  // d3d8_wrap_surface makes a render target view unless the format is a depth one.
  const D3D11_TEXTURE2D_DESC d =
      d3d11_plain_texture_desc(width, height, static_cast<DXGI_FORMAT>(d3d8_format_to_dxgi(format)),
                               1, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
  ID3D11Texture2D* t = nullptr;
  const HRESULT hr = dev->CreateTexture2D(&d, nullptr, &t);
  if (FAILED(hr)) {
    std::fprintf(stderr, "D3D8: CreateImageSurface failed: 0x%08lX (fmt=0x%X %ux%u)\n",
                 static_cast<unsigned long>(hr), format, width, height);
    return hr;
  }
  *out = d3d8_wrap_surface(t, 0, 0, width, height, format, 0, 1, 0x11, nullptr, 0);
  t->Release();  // the surface holds its own reference
  // A failed wrap returns before taking a reference, so in that case the Release above has already
  // destroyed the texture.
  return *out ? kD3D8Ok : kD3D8OutOfMemory;
}

// Makes a surface with one reference over one level of one slice, and takes its own reference on
// the texture. The width and height must be those of that level, as they are stored unchecked. A
// null texture is accepted and gives a surface without views.
D3D8Surface* d3d8_wrap_surface(ID3D11Texture2D* texture, uint32_t level, uint32_t slice,
                               uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                               uint32_t kind, uint32_t multisample, uint8_t* system_pointer,
                               uint32_t palette_index) {
  auto* r = new (std::nothrow) D3D8SurfaceImpl{};
  if (!r) return nullptr;
  r->ops = &kSurfaceOps;
  r->count = 1;
  r->texture = texture;
  if (texture) texture->AddRef();
  r->width = width;
  r->height = height;
  r->format = format;
  r->pool = pool;
  r->kind = kind;
  r->multisample = multisample;
  D3D11_TEXTURE2D_DESC td{};
  if (texture) texture->GetDesc(&td);
  // With no texture the description is all zero, so the level and sample counts fall back to 1.
  const uint32_t levels = td.MipLevels ? td.MipLevels : 1;
  r->samples = td.SampleDesc.Count ? td.SampleDesc.Count : 1;
  r->subresource = level + slice * levels;
  ID3D11Device* dev = d3d8_d3d11_device();
  const uint32_t dxgi = d3d8_format_to_dxgi(format);
  const bool array = td.ArraySize >= 2;
  // Depth is tested before kind, so a depth surface gets a depth view even if bit 0 of kind is
  // set. A depth format that maps to neither of these two DXGI formats falls through to the render
  // target case.
  if (texture && dev && d3d8_format_is_depth(format) &&
      (dxgi == kDxgiD24UnormS8Uint || dxgi == kDxgiD16Unorm)) {
    D3D11_DEPTH_STENCIL_VIEW_DESC v{};
    v.Format = static_cast<DXGI_FORMAT>(dxgi);
    // Multisampled textures have a single level, so this view type has no level to fill in.
    if (r->samples > 1) {
      v.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DMS;
    } else if (array) {
      v.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DARRAY;
      v.Texture2DArray.MipSlice = level;
      v.Texture2DArray.FirstArraySlice = slice;
      // The view covers just the one slice, so drawing to one cube face leaves the other five
      // alone.
      v.Texture2DArray.ArraySize = 1;
    } else {
      v.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
      v.Texture2D.MipSlice = level;
    }
    // A failed view does not fail the call: the surface is returned without it, and users of dsv
    // or rtv must expect null.
    if (FAILED(dev->CreateDepthStencilView(texture, &v, &r->dsv))) r->dsv = nullptr;
  } else if (texture && dev && (kind & 1)) {
    D3D11_RENDER_TARGET_VIEW_DESC v{};
    v.Format = td.Format;
    if (r->samples > 1) {
      v.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DMS;
    } else if (array) {
      v.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
      v.Texture2DArray.MipSlice = level;
      v.Texture2DArray.FirstArraySlice = slice;
      v.Texture2DArray.ArraySize = 1;
    } else {
      v.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
      v.Texture2D.MipSlice = level;
    }
    if (FAILED(dev->CreateRenderTargetView(texture, &v, &r->rtv))) r->rtv = nullptr;
  }
  // Both conditions are needed to choose the system memory path in surface_lock. The pointer is
  // only borrowed, so it must stay valid for as long as the surface is locked or unlocked through
  // it.
  if (d3d8_format_is_palettised(format) && system_pointer) {
    r->sysmem = true;
    r->sys_ptr = system_pointer;
    r->sys_pitch = d3d8_format_pitch(format, width);
    r->palette_index = palette_index;
  }
  return reinterpret_cast<D3D8Surface*>(r);
}

uint32_t d3d8_texture_add_ref(D3D8BaseTexture* t) { return tex_add_ref(t); }

// The palette is applied when texels are converted for upload, so a palette change shows only once
// the stored indices are converted again. Every level of every face is redone: a cube with 3
// levels takes 6 * 3 = 18 uploads. A stage with no texture or with another format is left alone.
void d3d8_reupload_palettised(uint32_t stage) {
  D3D8TextureImpl* r = d3d8_tex(d3d8_texture_on_stage(stage));
  if (!r || !d3d8_format_is_palettised(r->format)) return;
  const uint32_t faces = r->kind == D3D8TexKind::kCube ? 6 : 1;
  for (uint32_t face = 0; face < faces; ++face) {
    for (uint32_t level = 0; level < r->levels; ++level) upload_level(r, face, level);
  }
}

uint32_t d3d8_stream0_fvf() {
  D3D8BufferImpl* b = d3d8_buf(d3d8_record().stream0);
  // An index buffer keeps its index format in this field, so it answers 0 here, just as an empty
  // stream does.
  return b && !b->index ? b->fvf_or_format : 0;
}
