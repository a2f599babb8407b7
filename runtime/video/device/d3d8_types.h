// The Direct3D-8-style rendering interface that the host movie player draws through: its numbers,
// records and operation tables. Objects carry their operation table as their first member, in the
// slot order of the Direct3D 8 interfaces they imitate, and are called as obj->ops->Name(obj, ...).
// No Windows header here: the records and the portable helpers are tested on both hosts.
#pragma once

#include <cstddef>
#include <cstdint>

using D3D8Result = int32_t;  // an HRESULT

// Zero is the one success value here. The failure codes below all have the top bit set, so as a
// signed D3D8Result they are negative and "result < 0" catches each of them.
inline constexpr D3D8Result kD3D8Ok = 0;
// The literal is unsigned and too large for int32_t, so the cast is needed to keep its bit
// pattern: 0x80004001 becomes -2147467263.
inline constexpr D3D8Result kD3D8NotImpl = static_cast<D3D8Result>(0x80004001u);
inline constexpr D3D8Result kD3D8NoInterface = static_cast<D3D8Result>(0x80004002u);
inline constexpr D3D8Result kD3D8Fail = static_cast<D3D8Result>(0x80004005u);
inline constexpr D3D8Result kD3D8Unexpected = static_cast<D3D8Result>(0x8000FFFFu);
inline constexpr D3D8Result kD3D8OutOfMemory = static_cast<D3D8Result>(0x8007000Eu);
inline constexpr D3D8Result kD3D8InvalidArg = static_cast<D3D8Result>(0x80070057u);

// Render-state numbers (Direct3D 8) this layer reads.
enum : uint32_t {
  // The values index per-state storage and are passed as the state argument of SetRenderState and
  // GetRenderState, so they must keep their Direct3D 8 numbers. The gaps are other states;
  // renumbering to close them would make a caller's state land on the wrong entry.
  kRsZEnable = 7,
  kRsFillMode = 8,
  kRsShadeMode = 9,
  kRsZWriteEnable = 14,
  kRsAlphaTestEnable = 15,
  kRsSrcBlend = 19,
  kRsDestBlend = 20,
  kRsCullMode = 22,
  kRsZFunc = 23,
  kRsAlphaRef = 24,
  kRsAlphaFunc = 25,
  kRsAlphaBlendEnable = 27,
  kRsFogEnable = 28,
  kRsSpecularEnable = 29,
  kRsFogColor = 34,
  kRsFogTableMode = 35,
  kRsFogStart = 36,
  kRsFogEnd = 37,
  kRsFogDensity = 38,
  kRsRangeFogEnable = 48,
  kRsStencilEnable = 52,
  kRsStencilFail = 53,
  kRsStencilZFail = 54,
  kRsStencilPass = 55,
  kRsStencilFunc = 56,
  kRsStencilRef = 57,
  kRsStencilMask = 58,
  kRsStencilWriteMask = 59,
  kRsTextureFactor = 60,
  kRsLighting = 137,
  kRsAmbient = 139,
  kRsFogVertexMode = 140,
  kRsColorWriteEnable = 168,
  kRsBlendOp = 171,
};

// Texture-stage-state types.
enum : uint32_t {
  // These are the type argument of SetTextureStageState, used together with a stage number. They
  // form a separate number space from the render states: 14 is kTssAddressV here but
  // kRsZWriteEnable above.
  kTssColorOp = 1,
  kTssColorArg1 = 2,
  kTssColorArg2 = 3,
  kTssAlphaOp = 4,
  kTssAlphaArg1 = 5,
  kTssAlphaArg2 = 6,
  kTssTexCoordIndex = 11,
  kTssAddressU = 13,
  kTssAddressV = 14,
  kTssMagFilter = 16,
  kTssMinFilter = 17,
  kTssMipFilter = 18,
  kTssMaxAnisotropy = 21,
};

// These limits are one past the highest index, so a number must be below them. The highest render
// state named above is 171, which leaves room for states that are stored without being read.
inline constexpr uint32_t kD3D8RenderStates = 256;
inline constexpr uint32_t kD3D8Stages = 4;
// The highest stage-state type named above is 21, so 32 entries hold every one of them for a
// stage.
inline constexpr uint32_t kD3D8StageStates = 32;
// Direct3D 8 numbers its world matrices from 256, after the view, projection and texture
// transforms, so a table indexed directly by transform number has to reach well past 256.
inline constexpr uint32_t kD3D8Transforms = 512;
inline constexpr uint32_t kD3D8Lights = 8;

// A point is multiplied from the left, so translation sits in the last row: with an otherwise
// identity matrix and m[3][0] = 5, a point at x = 2 moves to x = 7. Code that hands this to a
// column-vector consumer has to transpose it.
struct D3D8Matrix {
  float m[4][4];  // rows of four, row-vector convention
};
// Four 4-byte integers and two floats make 24 bytes with no padding, which the assertion below
// holds fixed because callers pass this record by pointer.
struct D3D8Viewport {
  uint32_t x, y, width, height;
  float min_z, max_z;
};
static_assert(sizeof(D3D8Viewport) == 24);
struct D3D8Colour {
  float r, g, b, a;
};
// Four colours of 16 bytes and one float make 68 bytes. The order of the colours matters as much
// as the size, and the assertion cannot see two of them swapped.
struct D3D8Material {
  D3D8Colour diffuse, ambient, specular, emissive;
  float power;
};
static_assert(sizeof(D3D8Material) == 68);
struct D3D8Vector {
  float x, y, z;
};
// The size adds up as 4 bytes of type, 48 of colours, 24 of vectors and 28 of trailing floats, 104
// in all. The colour order here is diffuse, specular, ambient, which differs from D3D8Material, so
// the two cannot be copied as a block.
struct D3D8Light {
  uint32_t type;  // 1 point, 2 spot, 3 directional
  D3D8Colour diffuse, specular, ambient;
  D3D8Vector position, direction;
  float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};
static_assert(sizeof(D3D8Light) == 104);
// Each channel is a complete table of 256 16-bit entries, one channel after another rather than
// interleaved: 3 * 256 * 2 = 1536 bytes.
struct D3D8GammaRamp {
  uint16_t red[256], green[256], blue[256];
};
static_assert(sizeof(D3D8GammaRamp) == 1536);
// Red is the first byte in memory, so reading an entry as a little-endian 32-bit value puts red in
// the low byte.
struct D3D8PaletteEntry {
  uint8_t red, green, blue, alpha;
};
// Rows are pitch bytes apart, which may be more than the row's pixels take. With a pitch of 256,
// row 3 starts 768 bytes after bits, so walk rows by pitch and not by width.
struct D3D8LockedRect {
  int32_t pitch;
  void* bits;
};
// A slice is reached by slice_pitch and a row inside it by row_pitch, both in bytes. With pitches
// of 64 and 1024, row 2 of slice 1 starts at 1024 + 2 * 64 = 1152.
struct D3D8LockedBox {
  int32_t row_pitch, slice_pitch;
  void* bits;
};
// As in Windows rectangles, right and bottom lie just outside the area, so the width is right -
// left with no 1 added.
struct D3D8Rect {
  int32_t left, top, right, bottom;
};
// The depth pair comes last, after all four sides of the rectangle, so a braced initialiser must
// not list the values as two corner points.
struct D3D8Box {
  uint32_t left, top, right, bottom, front, back;
};
// Surface description in the Direct3D 8 layout.
struct D3D8SurfaceDesc {
  uint32_t format, type, usage, pool, size, multisample, width, height;
};
struct D3D8VolumeDesc {
  // There is no multisample field between size and width, unlike in D3D8SurfaceDesc, so width is
  // at byte 20 here and at byte 24 there. The two descriptions are not interchangeable.
  uint32_t format, type, usage, pool, size, width, height, depth;
};
// Presentation parameters in the Direct3D 8 layout.
struct D3D8PresentParams {
  // The six 32-bit fields before device_window take 24 bytes, so the pointer is aligned on 32-bit
  // and 64-bit hosts without padding. Adding or removing one field ahead of it would change that.
  uint32_t backbuffer_width, backbuffer_height, backbuffer_format, backbuffer_count;
  uint32_t multisample_type, swap_effect;
  void* device_window;
  // These are flags in the 4-byte form of a Windows BOOL. Declaring them as C++ bool would
  // normally shrink them and shift every later field.
  int32_t windowed, enable_auto_depth_stencil;
  uint32_t auto_depth_stencil_format, flags, refresh_rate, presentation_interval;
};

// The objects. Each record begins with its operation table; the layer's own records extend these.
struct D3D8DeviceOps;
// The tables are declared ahead because the object records hold pointers to them while their
// functions take pointers to the records.
struct D3D8FactoryOps;
struct D3D8BufferOps;
struct D3D8TextureOps;
struct D3D8CubeTextureOps;
struct D3D8VolumeTextureOps;
struct D3D8VolumeOps;
struct D3D8SurfaceOps;

// The record has no virtual functions and must stay that way: with common compilers a virtual
// function would put a hidden pointer ahead of ops, and callers that expect the table at offset 0
// would read the wrong one.
struct D3D8Factory {
  const D3D8FactoryOps* ops;
};
struct D3D8DeviceObject {
  const D3D8DeviceOps* ops;
};
// Because both kinds share this type, the compiler accepts an index buffer where SetStreamSource
// wants a vertex buffer. Telling them apart is left to run time.
struct D3D8Buffer {  // vertex and index buffers
  const D3D8BufferOps* ops;
};
struct D3D8Texture {
  const D3D8TextureOps* ops;
};
struct D3D8CubeTexture {
  const D3D8CubeTextureOps* ops;
};
struct D3D8VolumeTexture {
  const D3D8VolumeTextureOps* ops;
};
struct D3D8Volume {
  const D3D8VolumeOps* ops;
};
struct D3D8Surface {
  const D3D8SurfaceOps* ops;
};
// Any of the three texture kinds, as SetTexture takes them.
struct D3D8BaseTexture;
// D3D8BaseTexture is only declared here, so it can be passed around but not dereferenced. The
// overloads limit the conversion to the three texture kinds, and passing a surface does not
// compile. A null texture of a known type stays null. The receiver must find out the kind before
// it casts back, since the tables differ after their shared slots.
inline D3D8BaseTexture* d3d8_base(D3D8Texture* t) { return reinterpret_cast<D3D8BaseTexture*>(t); }
inline D3D8BaseTexture* d3d8_base(D3D8CubeTexture* t) {
  return reinterpret_cast<D3D8BaseTexture*>(t);
}
inline D3D8BaseTexture* d3d8_base(D3D8VolumeTexture* t) {
  return reinterpret_cast<D3D8BaseTexture*>(t);
}

// CreateDevice is slot 3, directly after the three reference-counting slots. Its params pointer is
// not const, so the callee may write to the caller's record.
struct D3D8FactoryOps {
  D3D8Result (*QueryInterface)(D3D8Factory*, const void* iid, void** out);
  uint32_t (*AddRef)(D3D8Factory*);
  uint32_t (*Release)(D3D8Factory*);
  D3D8Result (*CreateDevice)(D3D8Factory*, uint32_t adapter, uint32_t device_type,
                             void* focus_window, uint32_t behaviour, D3D8PresentParams* params,
                             D3D8DeviceObject** out);
};

// The position of each pointer is the contract, and the numbers at the right are slot indices. A
// caller built against the table finds a function by offset, so a new operation may take over a
// reserved slot but must not be inserted between others. The object is an explicit first argument
// because these are plain function pointers.
struct D3D8DeviceOps {
  D3D8Result (*QueryInterface)(D3D8DeviceObject*, const void* iid, void** out);  // 0
  uint32_t (*AddRef)(D3D8DeviceObject*);                                         // 1
  uint32_t (*Release)(D3D8DeviceObject*);                                        // 2
  D3D8Result (*TestCooperativeLevel)(D3D8DeviceObject*);                         // 3
  // The reserved slots hold places: dropping these four would move Present from slot 8 to slot 4
  // and shift everything after it.
  D3D8Result (*Reserved4)(D3D8DeviceObject*);                                    // 4
  D3D8Result (*Reserved5)(D3D8DeviceObject*);                                    // 5
  D3D8Result (*Reserved6)(D3D8DeviceObject*);                                    // 6
  D3D8Result (*Reserved7)(D3D8DeviceObject*);                                    // 7
  D3D8Result (*Present)(D3D8DeviceObject*, const D3D8Rect* src, const D3D8Rect* dst, void* window,
                        const void* dirty);  // 8
  D3D8Result (*GetBackBuffer)(D3D8DeviceObject*, uint32_t index, uint32_t type, D3D8Surface** out);
  D3D8Result (*BeginScene)(D3D8DeviceObject*);  // 10
  D3D8Result (*EndScene)(D3D8DeviceObject*);    // 11
  D3D8Result (*Clear)(D3D8DeviceObject*, uint32_t count, const D3D8Rect* rects, uint32_t flags,
                      uint32_t colour, float z, uint32_t stencil);                     // 12
  D3D8Result (*SetTransform)(D3D8DeviceObject*, uint32_t state, const D3D8Matrix* m);  // 13
  D3D8Result (*GetTransform)(D3D8DeviceObject*, uint32_t state, D3D8Matrix* out);      // 14
  D3D8Result (*SetRenderState)(D3D8DeviceObject*, uint32_t state, uint32_t value);     // 15
  D3D8Result (*GetRenderState)(D3D8DeviceObject*, uint32_t state, uint32_t* out);      // 16
  D3D8Result (*SetTextureStageState)(D3D8DeviceObject*, uint32_t stage, uint32_t type,
                                     uint32_t value);
  D3D8Result (*GetTextureStageState)(D3D8DeviceObject*, uint32_t stage, uint32_t type,
                                     uint32_t* out);
  // The texture comes in as the untyped base pointer, so callers convert with d3d8_base first.
  D3D8Result (*SetTexture)(D3D8DeviceObject*, uint32_t stage, D3D8BaseTexture* texture);  // 19
  D3D8Result (*GetTexture)(D3D8DeviceObject*, uint32_t stage, D3D8BaseTexture** out);     // 20
  D3D8Result (*SetStreamSource)(D3D8DeviceObject*, uint32_t stream, D3D8Buffer* vb,
                                uint32_t stride);
  D3D8Result (*GetStreamSource)(D3D8DeviceObject*, uint32_t stream, D3D8Buffer** out,
                                uint32_t* stride);
  // The base vertex is bound together with the index buffer. DrawIndexedPrimitive has no parameter
  // for it, so changing it between draws takes another SetIndices.
  D3D8Result (*SetIndices)(D3D8DeviceObject*, D3D8Buffer* ib, uint32_t base_vertex);     // 23
  D3D8Result (*GetIndices)(D3D8DeviceObject*, D3D8Buffer** out, uint32_t* base_vertex);  // 24
  D3D8Result (*DrawPrimitive)(D3D8DeviceObject*, uint32_t type, uint32_t start, uint32_t count);
  D3D8Result (*DrawIndexedPrimitive)(D3D8DeviceObject*, uint32_t type, uint32_t min_index,
                                     uint32_t vertex_count, uint32_t start_index, uint32_t count);
  D3D8Result (*DrawPrimitiveUP)(D3D8DeviceObject*, uint32_t type, uint32_t count, const void* data,
                                uint32_t stride);  // 27
  // Both arrays come from the caller's memory instead of bound buffers, so the index format and
  // the vertex stride, which bindings would otherwise supply, have to be passed with the call.
  D3D8Result (*DrawIndexedPrimitiveUP)(D3D8DeviceObject*, uint32_t type, uint32_t min_index,
                                       uint32_t vertex_count, uint32_t count, const void* indices,
                                       uint32_t index_format, const void* vertices,
                                       uint32_t stride);  // 28
  D3D8Result (*CreateTexture)(D3D8DeviceObject*, uint32_t width, uint32_t height, uint32_t levels,
                              uint32_t usage, uint32_t format, uint32_t pool, D3D8Texture** out);
  D3D8Result (*CreateVertexBuffer)(D3D8DeviceObject*, uint32_t length, uint32_t usage, uint32_t fvf,
                                   uint32_t pool, D3D8Buffer** out);  // 30
  D3D8Result (*CreateIndexBuffer)(D3D8DeviceObject*, uint32_t length, uint32_t usage,
                                  uint32_t format, uint32_t pool, D3D8Buffer** out);  // 31
  D3D8Result (*CreateRenderTarget)(D3D8DeviceObject*, uint32_t width, uint32_t height,
                                   uint32_t format, uint32_t multisample, int32_t lockable,
                                   D3D8Surface** out);
  D3D8Result (*CreateDepthStencilSurface)(D3D8DeviceObject*, uint32_t width, uint32_t height,
                                          uint32_t format, uint32_t multisample, D3D8Surface** out);
  D3D8Result (*SetRenderTarget)(D3D8DeviceObject*, D3D8Surface* target, D3D8Surface* depth);  // 34
  D3D8Result (*GetRenderTarget)(D3D8DeviceObject*, D3D8Surface** out);                        // 35
  D3D8Result (*GetDepthStencilSurface)(D3D8DeviceObject*, D3D8Surface** out);                 // 36
  D3D8Result (*SetViewport)(D3D8DeviceObject*, const D3D8Viewport* vp);                       // 37
  D3D8Result (*GetViewport)(D3D8DeviceObject*, D3D8Viewport* out);                            // 38
  D3D8Result (*SetMaterial)(D3D8DeviceObject*, const D3D8Material* m);                        // 39
  D3D8Result (*GetMaterial)(D3D8DeviceObject*, D3D8Material* out);                            // 40
  D3D8Result (*SetLight)(D3D8DeviceObject*, uint32_t index, const D3D8Light* light);          // 41
  D3D8Result (*GetLight)(D3D8DeviceObject*, uint32_t index, D3D8Light* out);                  // 42
  D3D8Result (*LightEnable)(D3D8DeviceObject*, uint32_t index, int32_t enable);               // 43
  // In Direct3D 8 this one number is either a vertex format code or the handle of a created
  // program. Program handles from d3d8_vsh_create_program start at 0x10000, and d3d8_vsh_program
  // returns null for numbers outside their range.
  D3D8Result (*SetVertexShader)(D3D8DeviceObject*, uint32_t handle);                          // 44
  D3D8Result (*GetVertexShader)(D3D8DeviceObject*, uint32_t* out);                            // 45
  // The register is signed, so a negative number can arrive here. d3d8_vsh_set_constants takes the
  // same three arguments, counts in registers of four floats and copies nothing for a negative
  // one.
  D3D8Result (*SetVertexShaderConstant)(D3D8DeviceObject*, int32_t reg, const void* data,
                                        uint32_t count);                                     // 46
  D3D8Result (*SetPixelShader)(D3D8DeviceObject*, uint32_t handle);                          // 47
  D3D8Result (*GetPixelShader)(D3D8DeviceObject*, uint32_t* out);                            // 48
  D3D8Result (*Reserved49)(D3D8DeviceObject*);                                               // 49
  D3D8Result (*SetGammaRamp)(D3D8DeviceObject*, uint32_t flags, const D3D8GammaRamp* ramp);  // 50
  D3D8Result (*GetGammaRamp)(D3D8DeviceObject*, D3D8GammaRamp* out);                         // 51
  D3D8Result (*SetStagePalette)(D3D8DeviceObject*, uint32_t stage, const D3D8PaletteEntry* entries);
  D3D8Result (*Reserved53)(D3D8DeviceObject*);    // 53
  D3D8Result (*Reserved54)(D3D8DeviceObject*);    // 54
  D3D8Result (*PresentQuiet)(D3D8DeviceObject*);  // 55
  D3D8Result (*CreateImageSurface)(D3D8DeviceObject*, uint32_t width, uint32_t height,
                                   uint32_t format, D3D8Surface** out);  // 56
  D3D8Result (*CreateCubeTexture)(D3D8DeviceObject*, uint32_t edge, uint32_t levels, uint32_t usage,
                                  uint32_t format, uint32_t pool, D3D8CubeTexture** out);  // 57
  D3D8Result (*CreateVolumeTexture)(D3D8DeviceObject*, uint32_t width, uint32_t height,
                                    uint32_t depth, uint32_t levels, uint32_t usage,
                                    uint32_t format, uint32_t pool, D3D8VolumeTexture** out);  // 58
};
// Slots 0 to 58 make 59 pointers. This catches a slot added or lost, but not two slots swapped, so
// compare the order with the slot numbers when editing.
static_assert(sizeof(D3D8DeviceOps) == 59 * sizeof(void*), "the device table has 59 slots");

// The first eight slots match those of the texture tables in order and shape; from Lock on they
// differ.
struct D3D8BufferOps {
  D3D8Result (*QueryInterface)(D3D8Buffer*, const void* iid, void** out);
  uint32_t (*AddRef)(D3D8Buffer*);
  uint32_t (*Release)(D3D8Buffer*);
  D3D8Result (*GetDevice)(D3D8Buffer*, D3D8DeviceObject** out);
  D3D8Result (*SetPriority)(D3D8Buffer*, uint32_t priority);
  D3D8Result (*GetPriority)(D3D8Buffer*);
  void (*PreLoad)(D3D8Buffer*);
  uint32_t (*GetType)(D3D8Buffer*);
  D3D8Result (*Lock)(D3D8Buffer*, uint32_t offset, uint32_t size, uint8_t** out, uint32_t flags);
  D3D8Result (*Unlock)(D3D8Buffer*);
  // The output is untyped because Direct3D 8 describes vertex and index buffers with different
  // records. The caller must pass the one that fits the buffer's kind.
  D3D8Result (*GetDesc)(D3D8Buffer*, void* out);
};

// The three texture tables share their first ten slots' shapes.
template <typename T, typename Level>
struct D3D8TextureOpsOf {
  // T is the object type that each function takes first, so a texture function cannot be put into
  // a cube table by mistake even though the slots line up.
  D3D8Result (*QueryInterface)(T*, const void* iid, void** out);
  uint32_t (*AddRef)(T*);
  uint32_t (*Release)(T*);
  D3D8Result (*GetDevice)(T*, D3D8DeviceObject** out);
  D3D8Result (*SetPriority)(T*, uint32_t priority);
  D3D8Result (*GetPriority)(T*);
  void (*PreLoad)(T*);
  uint32_t (*GetType)(T*);
  uint32_t (*GetLevelCount)(T*);
};
// The inherited pointers come first in memory, so the four added here are slots 9 to 12. Nothing
// virtual may be added to the base, or the slots would move.
struct D3D8TextureOps : D3D8TextureOpsOf<D3D8Texture, D3D8Surface> {
  D3D8Result (*GetLevelDesc)(D3D8Texture*, uint32_t level, D3D8SurfaceDesc* out);
  D3D8Result (*GetSurfaceLevel)(D3D8Texture*, uint32_t level, D3D8Surface** out);
  D3D8Result (*LockRect)(D3D8Texture*, uint32_t level, D3D8LockedRect* out, const D3D8Rect* rect,
                         uint32_t flags);
  D3D8Result (*UnlockRect)(D3D8Texture*, uint32_t level);
};
// Calls that reach pixels take a face ahead of the level. GetLevelDesc takes only the level, as
// the six faces of a cube have the same size and format at each level.
struct D3D8CubeTextureOps : D3D8TextureOpsOf<D3D8CubeTexture, D3D8Surface> {
  D3D8Result (*GetLevelDesc)(D3D8CubeTexture*, uint32_t level, D3D8SurfaceDesc* out);
  D3D8Result (*GetCubeMapSurface)(D3D8CubeTexture*, uint32_t face, uint32_t level,
                                  D3D8Surface** out);
  D3D8Result (*LockRect)(D3D8CubeTexture*, uint32_t face, uint32_t level, D3D8LockedRect* out,
                         const D3D8Rect* rect, uint32_t flags);
  D3D8Result (*UnlockRect)(D3D8CubeTexture*, uint32_t face, uint32_t level);
};
// Its levels are volumes, not surfaces, so locking goes through a box and yields two pitches.
struct D3D8VolumeTextureOps : D3D8TextureOpsOf<D3D8VolumeTexture, D3D8Volume> {
  D3D8Result (*GetLevelDesc)(D3D8VolumeTexture*, uint32_t level, D3D8VolumeDesc* out);
  D3D8Result (*GetVolumeLevel)(D3D8VolumeTexture*, uint32_t level, D3D8Volume** out);
  D3D8Result (*LockBox)(D3D8VolumeTexture*, uint32_t level, D3D8LockedBox* out, const D3D8Box* box,
                        uint32_t flags);
  D3D8Result (*UnlockBox)(D3D8VolumeTexture*, uint32_t level);
};
// Nine shared slots and four of its own. The cube and volume tables also add four, so they have
// the same size, though only this one is checked.
static_assert(sizeof(D3D8TextureOps) == 13 * sizeof(void*), "texture tables have 13 slots");
// GetContainer at slot 4 puts GetDesc at slot 5, whereas the surface table has GetDesc at slot 4.
// A volume therefore cannot be called through a surface pointer.
struct D3D8VolumeOps {
  D3D8Result (*QueryInterface)(D3D8Volume*, const void* iid, void** out);
  uint32_t (*AddRef)(D3D8Volume*);
  uint32_t (*Release)(D3D8Volume*);
  D3D8Result (*GetDevice)(D3D8Volume*, D3D8DeviceObject** out);
  D3D8Result (*GetContainer)(D3D8Volume*, const void* iid, void** out);
  D3D8Result (*GetDesc)(D3D8Volume*, D3D8VolumeDesc* out);
  D3D8Result (*LockBox)(D3D8Volume*, D3D8LockedBox* out, const D3D8Box* box, uint32_t flags);
  D3D8Result (*UnlockBox)(D3D8Volume*);
};
struct D3D8SurfaceOps {
  D3D8Result (*QueryInterface)(D3D8Surface*, const void* iid, void** out);
  uint32_t (*AddRef)(D3D8Surface*);
  uint32_t (*Release)(D3D8Surface*);
  D3D8Result (*GetDevice)(D3D8Surface*, D3D8DeviceObject** out);
  D3D8Result (*GetDesc)(D3D8Surface*, D3D8SurfaceDesc* out);
  D3D8Result (*LockRect)(D3D8Surface*, D3D8LockedRect* out, const D3D8Rect* rect, uint32_t flags);
  D3D8Result (*UnlockRect)(D3D8Surface*);
};
