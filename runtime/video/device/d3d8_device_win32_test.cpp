// The Direct3D-8-style device on Direct3D 11 under a real display: creation, the movie player's
// textured quad read back from the back buffer, texture locks and uploads, palettes, render
// targets, gamma, release and the layer's lifetime.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/video/device/d3d8_device.h"
#include "runtime/video/device/d3d8_formats.h"
#include "runtime/video/device/d3d8_gamma.h"
#include "runtime/video/device/d3d8_internal_win32.h"
#include "runtime/video/device/d3d8_vsh.h"

namespace {

// Texel (x, y) of level 0 of a texture as uploaded to Direct3D 11, as four bytes in memory order.
uint32_t uploaded_texel(D3D8BaseTexture* t, uint32_t x, uint32_t y) {
  // The uploaded texture itself is not read directly. Level 0 is copied to a staging texture with
  // the same size and format, that copy is mapped, and four bytes are taken from it. The format
  // must use four bytes per texel, because the column offset is x * 4.
  D3D8TextureImpl* r = d3d8_tex(t);
  ID3D11Texture2D* tex = static_cast<ID3D11Texture2D*>(r->texture);
  D3D11_TEXTURE2D_DESC d{};
  tex->GetDesc(&d);
  // Only subresource 0 is copied, so the copy needs one level and one slice. Direct3D 11 refuses a
  // staging texture that has bind flags, and a cube's misc flag would demand six slices, so both
  // fields are cleared.
  d.MipLevels = 1;
  d.ArraySize = 1;
  d.Usage = D3D11_USAGE_STAGING;
  d.BindFlags = 0;
  d.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  d.MiscFlags = 0;
  ID3D11Texture2D* staging = nullptr;
  // 0xDEADBEEF marks a failed creation or map. It differs from every texel value the tests expect,
  // so a failure here shows up as a mismatch in the caller.
  if (FAILED(d3d8_d3d11_device()->CreateTexture2D(&d, nullptr, &staging))) return 0xDEADBEEF;
  d3d8_context()->CopySubresourceRegion(staging, 0, 0, 0, 0, tex, 0, nullptr);
  D3D11_MAPPED_SUBRESOURCE m{};
  uint32_t v = 0xDEADBEEF;
  if (SUCCEEDED(d3d8_context()->Map(staging, 0, D3D11_MAP_READ, 0, &m))) {
    // Rows are stepped by the mapped RowPitch, not by width * 4, because the driver may pad each
    // row of a staging texture.
    std::memcpy(&v, static_cast<uint8_t*>(m.pData) + y * m.RowPitch + x * 4, 4);
    d3d8_context()->Unmap(staging, 0);
  }
  staging->Release();
  return v;
}

// Creates a window that is never shown. The window class belongs to the process and registering
// the same name twice fails, so the static flag limits registration to the first call, however
// many tests ask for a window.
HWND make_window() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"D3D8LayerTest";
    RegisterClassW(&wc);
    registered = true;
  }
  // 656x519 is the outer size, with caption and borders included, so the client area is smaller.
  // The tests that need an exact back buffer size pass it in the present parameters.
  return CreateWindowW(L"D3D8LayerTest", L"test", WS_OVERLAPPEDWINDOW, 0, 0, 656, 519, nullptr,
                       nullptr, GetModuleHandleW(nullptr), nullptr);
}

// One 24-byte vertex: a 16-byte pre-transformed position followed by 8 bytes of texture
// coordinates. The field order must match vertex format 0x104 (XYZRHW with one coordinate set),
// which draw_quad selects, and sizeof(Vertex) is passed as the stride.
struct Vertex {
  float x, y, z, rhw, u, v;
};

// Gives each test its own layer, window, factory and 640x480 device. A test may replace dev_, but
// must leave it either null or pointing at a live device with a single reference, because TearDown
// releases it once and expects the count to reach zero.
class D3D8Device : public testing::Test {
 protected:
  void SetUp() override {
    // The layer has to be current before the factory is requested: Direct3DCreate8 returns null
    // when there is none.
    layer_ = d3d8_layer_create(d3d8_layer_host_ops());
    d3d8_layer_set_current(layer_);
    window_ = make_window();
    ASSERT_NE(window_, nullptr);
    factory_ = Direct3DCreate8(220);
    ASSERT_NE(factory_, nullptr);
    D3D8PresentParams pp{};
    pp.backbuffer_width = 640;
    pp.backbuffer_height = 480;
    pp.backbuffer_format = 7;
    pp.backbuffer_count = 1;
    pp.swap_effect = 1;
    pp.device_window = window_;
    pp.windowed = 1;
    pp.enable_auto_depth_stencil = 1;
    pp.auto_depth_stencil_format = 0x2A;
    // Creation messages go into log_ so that a test can check them afterwards. googletest permits
    // one stderr capture at a time, so this one is closed before the first assertion can leave the
    // function.
    testing::internal::CaptureStderr();
    const D3D8Result hr = factory_->ops->CreateDevice(factory_, 0, 0, window_, 0, &pp, &dev_);
    log_ = testing::internal::GetCapturedStderr();
    ASSERT_EQ(hr, 0) << log_;
    ASSERT_NE(dev_, nullptr);
    ops_ = dev_->ops;
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when the device or the window may not
    // exist; hence the null checks here and on window_.
    if (dev_) {
      EXPECT_EQ(ops_->Release(dev_), 0u);
    }
    EXPECT_EQ(d3d8_device_get(), nullptr);
    d3d8_layer_destroy(layer_);
    if (window_) DestroyWindow(window_);
  }

  // The back buffer's texel (x, y) as 0xAARRGGBB.
  uint32_t pixel(int x, int y) {
    // GetBackBuffer hands out a reference, which is returned below once the texel has been read.
    // On failure the function reports the error and yields 0.
    D3D8Surface* bb = nullptr;
    EXPECT_EQ(ops_->GetBackBuffer(dev_, 0, 0, &bb), 0);
    if (!bb) return 0;
    D3D8LockedRect lr{};
    uint32_t v = 0;
    EXPECT_EQ(bb->ops->LockRect(bb, &lr, nullptr, 0x10), 0);
    if (lr.bits) {
      const uint8_t* p = static_cast<const uint8_t*>(lr.bits) + y * lr.pitch + x * 4;
      // The back buffer stores red first, so byte 0 moves to bits 16-23 and byte 2 to the low
      // bits. Bytes FF 00 00 FF, for example, become 0xFFFF0000, opaque red.
      v = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      EXPECT_EQ(bb->ops->UnlockRect(bb), 0);
    }
    bb->ops->Release(bb);
    return v;
  }

  // The movie player's draw: a pre-transformed quad over the whole back buffer with stage 0
  // selecting the texture.
  void draw_quad(D3D8BaseTexture* tex, float umax, float vmax) {
    // The texture is bound before the stage states are set, and all of them are set again on every
    // call, because unbinding at the end of the previous call left COLOROP at DISABLE.
    ops_->SetTexture(dev_, 0, tex);
    ops_->SetRenderState(dev_, 137, 0);
    ops_->SetRenderState(dev_, 7, 0);
    ops_->SetRenderState(dev_, 27, 0);
    // Colour and alpha operations are both 2 (select argument 1) with argument 2 (texture), so
    // texels arrive unmodified. Stage 1 is then disabled, which ends the cascade after stage 0.
    ops_->SetTextureStageState(dev_, 0, 1, 2);
    ops_->SetTextureStageState(dev_, 0, 2, 2);
    ops_->SetTextureStageState(dev_, 0, 4, 2);
    ops_->SetTextureStageState(dev_, 0, 5, 2);
    ops_->SetTextureStageState(dev_, 1, 1, 1);
    ops_->SetVertexShader(dev_, 0x104);
    const float w = 640.0f, h = 480.0f;
    // Direct3D 8 places pixel centres at whole coordinates, so moving the quad by half a pixel
    // lines texels up with pixels. The corners run top left, top right, bottom left, bottom right,
    // the order that primitive type 5, a strip of two triangles, needs.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0},
                            {w - 0.5f, -0.5f, 0, 1, umax, 0},
                            {-0.5f, h - 0.5f, 0, 1, 0, vmax},
                            {w - 0.5f, h - 0.5f, 0, 1, umax, vmax}};
    EXPECT_EQ(ops_->DrawPrimitiveUP(dev_, 5, 2, quad, sizeof(Vertex)), 0);
    // Unbinding drops the device's hold on the texture, so a caller's own Release can bring the
    // count to zero.
    ops_->SetTexture(dev_, 0, nullptr);
  }

  D3D8Layer* layer_ = nullptr;
  HWND window_ = nullptr;
  D3D8Factory* factory_ = nullptr;
  D3D8DeviceObject* dev_ = nullptr;
  // Taken once from the first device and also used with devices created later in a test, so the
  // table must outlive the device it came from.
  const D3D8DeviceOps* ops_ = nullptr;
  std::string log_;
};

TEST_F(D3D8Device, CreationLogsAndSetsDefaults) {
  EXPECT_NE(log_.find("D3D8: Fixed-function shaders compiled OK"), std::string::npos) << log_;
  EXPECT_NE(log_.find("D3D8: Device created (640x480)\n"), std::string::npos) << log_;
  EXPECT_EQ(d3d8_device_get(), dev_);
  uint32_t v = 0;
  ops_->GetRenderState(dev_, 22, &v);
  EXPECT_EQ(v, 3u);
  // State 11 is the texture coordinate index, whose default is the stage's own number: stage 2
  // therefore answers 2.
  ops_->GetTextureStageState(dev_, 2, 11, &v);
  EXPECT_EQ(v, 2u);
  D3D8Viewport vp{};
  ops_->GetViewport(dev_, &vp);
  EXPECT_EQ(vp.width, 640u);
  EXPECT_EQ(vp.max_z, 1.0f);
  // SetStreamSource on another stream changes nothing; out-of-range setters answer 0.
  EXPECT_EQ(ops_->SetStreamSource(dev_, 1, reinterpret_cast<D3D8Buffer*>(this), 8), 0);
  D3D8Buffer* got = nullptr;
  EXPECT_EQ(ops_->GetStreamSource(dev_, 0, &got, nullptr), 0);
  EXPECT_EQ(got, nullptr);
  // The two kinds of range check differ: an unknown render state is silently accepted, whereas
  // stage 4, just past the last stage 3, is reported as an invalid argument.
  EXPECT_EQ(ops_->SetRenderState(dev_, 300, 1), 0);
  EXPECT_EQ(ops_->GetTexture(dev_, 4, nullptr), kD3D8InvalidArg);
  EXPECT_EQ(ops_->TestCooperativeLevel(dev_), kD3D8NotImpl);
}

TEST_F(D3D8Device, ZeroSizeGivesTheDefaultSwapChain) {
  // The fixture's device goes first so that the next CreateDevice starts with none alive. Clearing
  // dev_ keeps TearDown from releasing the old pointer again if that creation fails.
  EXPECT_EQ(ops_->Release(dev_), 0u);
  dev_ = nullptr;
  // Width and height stay zero here, and the device is expected to fall back to 640x480.
  D3D8PresentParams pp{};
  pp.device_window = window_;
  pp.windowed = 1;
  testing::internal::CaptureStderr();
  ASSERT_EQ(factory_->ops->CreateDevice(factory_, 0, 0, window_, 0, &pp, &dev_), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("D3D8: Device created (640x480)\n"), std::string::npos);
  EXPECT_EQ(d3d8_backbuffer_width(), 640u);
}

TEST_F(D3D8Device, ClearAndTexturedQuadReachTheBackBuffer) {
  // Flags 3 clear colour and depth. The red, green and blue bytes 10, 20 and 30 all differ, so a
  // swapped channel in the clear or in the read-back would be noticed.
  ASSERT_EQ(ops_->Clear(dev_, 0, nullptr, 3, 0xFF102030u, 1.0f, 0), 0);
  EXPECT_EQ(pixel(10, 10), 0xFF102030u);

  // The movie player's texture: linear 32-bit texels, next powers of two, one level.
  D3D8Texture* tex = nullptr;
  ASSERT_EQ(d3d8_create_texture(64, 32, 1, 0, kD3D8FmtA8R8G8B8Linear, &tex), 0);
  D3D8LockedRect lr{};
  ASSERT_EQ(tex->ops->LockRect(tex, 0, &lr, nullptr, 0), 0);
  // A linear level has no padding between rows: 64 texels of 4 bytes give 256.
  EXPECT_EQ(lr.pitch, 256);
  EXPECT_EQ(tex->ops->LockRect(tex, 0, &lr, nullptr, 0), kD3D8Fail);  // already locked
  for (int y = 0; y < 32; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
    for (int x = 0; x < 64; ++x) row[x] = x < 32 ? 0xFFFF0000u : 0xFF0000FFu;  // red | blue
  }
  ASSERT_EQ(tex->ops->UnlockRect(tex, 0), 0);
  EXPECT_EQ(tex->ops->UnlockRect(tex, 0), kD3D8Fail);

  // The texels went up unconverted: B8G8R8A8 bytes of 0xFFFF0000 and 0xFF0000FF.
  EXPECT_EQ(uploaded_texel(d3d8_base(tex), 0, 0), 0xFFFF0000u);
  EXPECT_EQ(uploaded_texel(d3d8_base(tex), 40, 31), 0xFF0000FFu);

  testing::internal::CaptureStderr();
  ops_->BeginScene(dev_);
  draw_quad(d3d8_base(tex), 1.0f, 1.0f);
  ops_->EndScene(dev_);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("failed"), std::string::npos) << log;
  // Column 100 maps to texel 100 * 64 / 640 = 10 in the red half, and column 540 to texel 54 in
  // the blue half.
  EXPECT_EQ(pixel(100, 240), 0xFFFF0000u);
  EXPECT_EQ(pixel(540, 240), 0xFF0000FFu);
  // SetTexture(0, none) left COLOROP at DISABLE.
  uint32_t op = 0;
  ops_->GetTextureStageState(dev_, 0, 1, &op);
  EXPECT_EQ(op, 1u);
  EXPECT_EQ(ops_->Present(dev_, nullptr, nullptr, nullptr, nullptr), 0);
  // A count of zero shows that the draw and the present left no reference behind on the texture.
  EXPECT_EQ(tex->ops->Release(tex), 0u);
}

TEST_F(D3D8Device, SwizzledAndPalettisedTexturesAreConvertedOnUpload) {
  // A 2x2 palettised texture on stage 2 goes through palette 2.
  D3D8Texture* tex = nullptr;
  ASSERT_EQ(d3d8_create_texture(2, 2, 1, 0, kD3D8FmtPalettised, &tex), 0);
  D3D8LockedRect lr{};
  ASSERT_EQ(tex->ops->LockRect(tex, 0, &lr, nullptr, 0), 0);
  // The level is four one-byte indices. Giving all of them the value 7 makes the result
  // independent of the order in which texels are stored.
  std::memset(lr.bits, 7, 4);
  ASSERT_EQ(tex->ops->UnlockRect(tex, 0), 0);
  D3D8PaletteEntry pal[256] = {};
  pal[7] = {0, 255, 0, 255};
  // The texture has to be bound to stage 2 before the palette is set, since setting a stage's
  // palette converts the texture bound to that same stage.
  ops_->SetTexture(dev_, 2, d3d8_base(tex));
  ASSERT_EQ(ops_->SetStagePalette(dev_, 2, pal), 0);
  // Converted to B8G8R8A8 through palette 2: bytes 00 FF 00 FF.
  EXPECT_EQ(uploaded_texel(d3d8_base(tex), 1, 1), 0xFF00FF00u);
  ops_->SetTexture(dev_, 2, nullptr);
  // The draw uses stage 0, yet the green from palette 2 must appear: binding to another stage does
  // not convert the texels a second time.
  draw_quad(d3d8_base(tex), 1.0f, 1.0f);
  EXPECT_EQ(pixel(320, 240), 0xFF00FF00u);
  // Without entries the palette is the grey ramp again, and the bound texture is uploaded again.
  ops_->SetTexture(dev_, 2, d3d8_base(tex));
  ASSERT_EQ(ops_->SetStagePalette(dev_, 2, nullptr), 0);
  // Entry 7 of the grey ramp is 07 07 07 with full alpha.
  EXPECT_EQ(uploaded_texel(d3d8_base(tex), 0, 0), 0xFF070707u);
  ops_->SetTexture(dev_, 2, nullptr);
  draw_quad(d3d8_base(tex), 1.0f, 1.0f);
  EXPECT_EQ(pixel(320, 240), 0xFF070707u);
  // A swizzled 4x2 texture (code 0x06) is unswizzled on upload: texel (2, 0) is source texel 4.
  D3D8Texture* sw = nullptr;
  ASSERT_EQ(d3d8_create_texture(4, 2, 1, 0, 0x06, &sw), 0);
  ASSERT_EQ(sw->ops->LockRect(sw, 0, &lr, nullptr, 0), 0);
  // Each source texel holds its own index repeated in every hex digit, so an uploaded value tells
  // which source texel it came from.
  for (uint32_t i = 0; i < 8; ++i) static_cast<uint32_t*>(lr.bits)[i] = 0x11111111u * i;
  ASSERT_EQ(sw->ops->UnlockRect(sw, 0), 0);
  EXPECT_EQ(uploaded_texel(d3d8_base(sw), 2, 0), 0x44444444u);
  // The swizzled index interleaves coordinate bits as x0, y0, x1 from the lowest up. Texel (1, 1)
  // is therefore 1 + 2 = 3, while (2, 0) sets only x1 and gives 4.
  EXPECT_EQ(uploaded_texel(d3d8_base(sw), 1, 1), 0x33333333u);
  sw->ops->Release(sw);
  EXPECT_EQ(ops_->SetStagePalette(dev_, 4, pal), kD3D8InvalidArg);
  tex->ops->Release(tex);
}

TEST_F(D3D8Device, TextureLevelsAndLocks) {
  D3D8Texture* tex = nullptr;
  // Zero levels asks for the full chain. Halving 640 gives 320, 160, 80, 40, 20, 10, 5, 2 and 1,
  // ten levels in all, with each dimension held at a minimum of 1; level 9 is thus 1x1.
  ASSERT_EQ(d3d8_create_texture(640, 480, 0, 0, 0x12, &tex), 0);
  EXPECT_EQ(tex->ops->GetLevelCount(tex), 10u);
  D3D8SurfaceDesc desc{};
  ASSERT_EQ(tex->ops->GetLevelDesc(tex, 9, &desc), 0);
  EXPECT_EQ(desc.width, 1u);
  EXPECT_EQ(desc.height, 1u);
  EXPECT_EQ(tex->ops->GetLevelDesc(tex, 10, &desc), kD3D8InvalidArg);
  // A rectangle is ignored: the whole level's pointer and pitch.
  D3D8LockedRect whole{}, part{};
  const D3D8Rect r{8, 8, 16, 16};
  ASSERT_EQ(tex->ops->LockRect(tex, 1, &whole, nullptr, 0), 0);
  ASSERT_EQ(tex->ops->UnlockRect(tex, 1), 0);
  ASSERT_EQ(tex->ops->LockRect(tex, 1, &part, &r, 0), 0);
  EXPECT_EQ(part.bits, whole.bits);
  EXPECT_EQ(part.pitch, 320 * 4);
  // Unlocking another level still unlocks.
  EXPECT_EQ(tex->ops->UnlockRect(tex, 2), 0);
  EXPECT_EQ(tex->ops->LockRect(tex, 12, &part, nullptr, 0), kD3D8InvalidArg);
  EXPECT_EQ(tex->ops->GetType(tex), 3u);
  tex->ops->Release(tex);
  D3D8Texture* big = nullptr;
  ASSERT_EQ(d3d8_create_texture(4096, 4096, 0, 0, 0x00, &big), 0);
  // A full chain from 4096 down to 1 would have 13 levels; the count is capped at 12.
  EXPECT_EQ(big->ops->GetLevelCount(big), 12u);
  big->ops->Release(big);
  EXPECT_EQ(d3d8_create_texture(0, 4, 1, 0, 0x12, &tex), kD3D8InvalidArg);
  EXPECT_EQ(d3d8_create_texture(4, 4, 1, 0, 0x12, nullptr), kD3D8InvalidArg);
}

TEST_F(D3D8Device, VolumesAndCubes) {
  D3D8VolumeTexture* vol = nullptr;
  ASSERT_EQ(d3d8_create_volume_texture(4, 4, 4, 0, 0, 0x12, &vol), 0);
  D3D8Volume* a = nullptr;
  D3D8Volume* b = nullptr;
  // Every GetVolumeLevel call makes a new object, even for the same level, and each must be
  // released separately.
  ASSERT_EQ(vol->ops->GetVolumeLevel(vol, 1, &a), 0);
  ASSERT_EQ(vol->ops->GetVolumeLevel(vol, 1, &b), 0);
  EXPECT_NE(a, b);
  D3D8VolumeDesc vd{};
  ASSERT_EQ(a->ops->GetDesc(a, &vd), 0);
  // Level 1 of a 4x4x4 volume is 2x2x2. With 4-byte texels a slice takes 2 * 2 * 4 = 16 bytes and
  // the two slices 32.
  EXPECT_EQ(vd.depth, 2u);
  EXPECT_EQ(vd.size, 32u);
  D3D8LockedBox box{};
  ASSERT_EQ(a->ops->LockBox(a, &box, nullptr, 0), 0);
  EXPECT_EQ(box.slice_pitch, 16);
  EXPECT_EQ(a->ops->UnlockBox(a), 0);
  // Each volume holds the texture: releasing the texture's own reference keeps it alive.
  EXPECT_EQ(vol->ops->Release(vol), 2u);
  // The count returned is the volume object's own, not the texture's. Once b is released as well,
  // nothing holds the texture, so vol must not be used after that.
  EXPECT_EQ(a->ops->Release(a), 0u);
  EXPECT_EQ(b->ops->Release(b), 0u);

  D3D8CubeTexture* cube = nullptr;
  ASSERT_EQ(d3d8_create_cube_texture(8, 1, 0, 0x12, &cube), 0);
  D3D8LockedRect f0{}, f1{};
  ASSERT_EQ(cube->ops->LockRect(cube, 0, 0, &f0, nullptr, 0), 0);
  ASSERT_EQ(cube->ops->UnlockRect(cube, 0, 0), 0);
  ASSERT_EQ(cube->ops->LockRect(cube, 1, 0, &f1, nullptr, 0), 0);
  ASSERT_EQ(cube->ops->UnlockRect(cube, 1, 0), 0);
  // Faces follow one another in one block of memory. With a single 8x8 level, face 1 starts 8 * 8
  // * 4 = 256 bytes after face 0.
  EXPECT_EQ(static_cast<uint8_t*>(f1.bits) - static_cast<uint8_t*>(f0.bits), 8 * 8 * 4);
  EXPECT_EQ(cube->ops->LockRect(cube, 6, 0, &f1, nullptr, 0), kD3D8InvalidArg);
  // A cube on stage 1 changes the pixel shader's signature; the draw still works.
  ops_->SetTexture(dev_, 1, d3d8_base(cube));
  ops_->SetTextureStageState(dev_, 1, 1, 1);
  D3D8Texture* tex = nullptr;
  ASSERT_EQ(d3d8_create_texture(4, 4, 1, 0, 0x12, &tex), 0);
  testing::internal::CaptureStderr();
  draw_quad(d3d8_base(tex), 1.0f, 1.0f);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("compile failed"), std::string::npos) << log;
  ops_->SetTexture(dev_, 1, nullptr);
  tex->ops->Release(tex);
  cube->ops->Release(cube);
}

TEST_F(D3D8Device, FansQuadsAndTheVertexRing) {
  // 20 bytes: the pre-transformed position, then the packed colour, in the order vertex format
  // 0x44 requires.
  struct V {
    float x, y, z, rhw;
    uint32_t colour;
  };
  ops_->Clear(dev_, 0, nullptr, 1, 0xFF000000u, 1.0f, 0);
  ops_->SetRenderState(dev_, 7, 0);
  ops_->SetRenderState(dev_, 22, 1);  // no culling
  ops_->SetVertexShader(dev_, 0x44);  // XYZRHW | DIFFUSE
  ops_->SetTextureStageState(dev_, 0, 1, 2);
  ops_->SetTextureStageState(dev_, 0, 2, 1);  // current, which is the diffuse colour at stage 0
  ops_->SetTextureStageState(dev_, 0, 4, 2);
  ops_->SetTextureStageState(dev_, 0, 5, 1);
  // A fan of 2 triangles over the left half, a quad over the right half.
  const V fan[4] = {{0, 0, 0, 1, 0xFF00FF00u},
                    {320, 0, 0, 1, 0xFF00FF00u},
                    {320, 480, 0, 1, 0xFF00FF00u},
                    {0, 480, 0, 1, 0xFF00FF00u}};
  ASSERT_EQ(ops_->DrawPrimitiveUP(dev_, 6, 2, fan, sizeof(V)), 0);
  const V quad[4] = {{320, 0, 0, 1, 0xFFFF0000u},
                     {640, 0, 0, 1, 0xFFFF0000u},
                     {640, 480, 0, 1, 0xFFFF0000u},
                     {320, 480, 0, 1, 0xFFFF0000u}};
  ASSERT_EQ(ops_->DrawPrimitiveUP(dev_, 8, 1, quad, sizeof(V)), 0);
  EXPECT_EQ(pixel(100, 400), 0xFF00FF00u);
  EXPECT_EQ(pixel(500, 50), 0xFFFF0000u);
  // Many draws wrap the 4 MB ring and keep drawing right.
  std::vector<V> big(3 * 40000, V{0, 0, 0, 1, 0xFF0000FFu});
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(ops_->DrawPrimitiveUP(dev_, 4, 40000, big.data(), sizeof(V)), 0);
  ASSERT_EQ(ops_->DrawPrimitiveUP(dev_, 6, 2, fan, sizeof(V)), 0);
  EXPECT_EQ(pixel(100, 400), 0xFF00FF00u);
  // A block over 4 MB fails; bad arguments are refused.
  std::vector<uint8_t> huge(0x400000 + 20);
  EXPECT_EQ(
      ops_->DrawPrimitiveUP(dev_, 1, static_cast<uint32_t>(huge.size() / 20), huge.data(), 20),
      kD3D8OutOfMemory);
  EXPECT_EQ(ops_->DrawPrimitiveUP(dev_, 7, 1, fan, sizeof(V)), kD3D8InvalidArg);
  EXPECT_EQ(ops_->DrawPrimitiveUP(dev_, 4, 1, nullptr, sizeof(V)), kD3D8InvalidArg);
  // The indexed immediate draw.
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(ops_->DrawIndexedPrimitiveUP(dev_, 4, 0, 4, 2, idx, 101, quad, sizeof(V)), 0);
  EXPECT_EQ(pixel(500, 400), 0xFFFF0000u);
}

TEST_F(D3D8Device, RenderTargetsAndDepthSurfaces) {
  D3D8Surface* rt = nullptr;
  ASSERT_EQ(ops_->CreateRenderTarget(dev_, 64, 64, 0x06, 0x11, 0, &rt), 0);
  D3D8Surface* ds = nullptr;
  testing::internal::CaptureStderr();
  // The requested format 0x2D is not kept: the surface reports 0x2C instead, and the substitution
  // is logged.
  ASSERT_EQ(ops_->CreateDepthStencilSurface(dev_, 64, 64, 0x2D, 0x11, &ds), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "D3D8: F16 depth surface falling back to D16\n");
  D3D8SurfaceDesc d{};
  ASSERT_EQ(ds->ops->GetDesc(ds, &d), 0);
  EXPECT_EQ(d.format, 0x2Cu);
  EXPECT_EQ(d.usage, 2u);
  ASSERT_EQ(ops_->SetRenderTarget(dev_, rt, ds), 0);
  ASSERT_EQ(ops_->Clear(dev_, 0, nullptr, 7, 0xFF336699u, 1.0f, 0), 0);
  D3D8LockedRect lr{};
  const D3D8Rect area{4, 4, 8, 8};
  ASSERT_EQ(rt->ops->LockRect(rt, &lr, &area, 0x10), 0);
  const uint8_t* p = static_cast<const uint8_t*>(lr.bits);
  // Memory order here is the reverse of the back buffer's that pixel() reads. 0xFF336699 is stored
  // as 99 66 33 FF, so red is at offset 2.
  EXPECT_EQ(p[0], 0x99);  // B8G8R8A8: blue first
  EXPECT_EQ(p[2], 0x33);
  // The surface is still locked from the call above, and a second lock fails without disturbing
  // the first.
  EXPECT_EQ(rt->ops->LockRect(rt, &lr, nullptr, 0), kD3D8Fail);
  ASSERT_EQ(rt->ops->UnlockRect(rt), 0);
  // The right edge 70 lies beyond the 64-texel width. Unlike a texture level, which ignores the
  // rectangle, a surface checks it.
  const D3D8Rect outside{60, 0, 70, 4};
  EXPECT_EQ(rt->ops->LockRect(rt, &lr, &outside, 0), kD3D8InvalidArg);
  D3D8Surface* got = nullptr;
  ASSERT_EQ(ops_->GetRenderTarget(dev_, &got), 0);
  EXPECT_EQ(got, rt);
  got->ops->Release(got);
  // A depth surface without a depth view is logged and replaced by the default one.
  testing::internal::CaptureStderr();
  ASSERT_EQ(ops_->SetRenderTarget(dev_, rt, rt), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "D3D8: SetRenderTarget with non-depth stencil surface\n");
  ASSERT_EQ(ops_->GetDepthStencilSurface(dev_, &got), 0);
  // The default depth surface is reported as null, not as an object.
  EXPECT_EQ(got, nullptr);
  // A surface that cannot be rendered to is refused.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ops_->SetRenderTarget(dev_, ds, nullptr), kD3D8InvalidArg);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "D3D8: SetRenderTarget on non-renderable surface\n");
  // The device holds a reference to its current target, so it has to let go of rt here for the
  // Release calls below to return zero.
  ASSERT_EQ(ops_->SetRenderTarget(dev_, nullptr, nullptr), 0);
  EXPECT_EQ(rt->ops->Release(rt), 0u);
  EXPECT_EQ(ds->ops->Release(ds), 0u);
}

TEST_F(D3D8Device, GammaRampChangesOnlyThePresentedImage) {
  D3D8GammaRamp ramp{};
  ops_->GetGammaRamp(dev_, &ramp);
  // A new device starts with the identity ramp. Multiplying by 257 spreads 0..255 over the full
  // 16-bit range, with 255 becoming 65535.
  EXPECT_EQ(ramp.green[10], 10 * 257);
  // Only red is inverted: input 0x20 would be shown as 0xDF. That is far enough from the cleared
  // colour for a back buffer left corrected after the present to be caught below.
  for (int i = 0; i < 256; ++i) ramp.red[i] = static_cast<uint16_t>((255 - i) * 257);
  ops_->SetGammaRamp(dev_, 0, &ramp);
  EXPECT_TRUE(d3d8_gamma_non_identity());
  ops_->Clear(dev_, 0, nullptr, 1, 0xFF204060u, 1.0f, 0);
  EXPECT_EQ(ops_->PresentQuiet(dev_), 0);
  // The back buffer holds the uncorrected colours again after the present.
  EXPECT_EQ(pixel(5, 5), 0xFF204060u);
  for (int i = 0; i < 256; ++i) ramp.red[i] = static_cast<uint16_t>(i * 257);
  ops_->SetGammaRamp(dev_, 0, &ramp);
  EXPECT_FALSE(d3d8_gamma_non_identity());
}

TEST_F(D3D8Device, VertexProgramConstantsAndFallback) {
  std::vector<float> data(5 * 4, 2.5f);
  // Five registers from 190 would run to 194, but the last one is 191. The checks show that the
  // part in range is written and the register just before the start is left alone.
  ops_->SetVertexShaderConstant(dev_, 190, data.data(), 5);
  EXPECT_EQ(d3d8_vsh_constants()[191][3], 2.5f);
  EXPECT_EQ(d3d8_vsh_constants()[189][0], 0.0f);
  // An empty program slot draws with the fixed-function shaders.
  ops_->SetVertexShader(dev_, 0x10005);
  const float tri[3][4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}};
  EXPECT_EQ(ops_->DrawPrimitiveUP(dev_, 4, 1, tri, 16), 0);
}

TEST_F(D3D8Device, StatisticsLineAfterTwoSeconds) {
  testing::internal::CaptureStderr();
  ops_->Present(dev_, nullptr, nullptr, nullptr, nullptr);
  // The wait exceeds two seconds by 100 ms so that the second Present falls clearly after the
  // interval. Only fixed fragments of the line are compared, leaving its figures open.
  Sleep(2100);
  ops_->Clear(dev_, 0, nullptr, 1, 0, 1.0f, 0);
  ops_->Present(dev_, nullptr, nullptr, nullptr, nullptr);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("  [D3D] "), std::string::npos) << log;
  EXPECT_NE(log.find(" present ("), std::string::npos) << log;
}

TEST_F(D3D8Device, ASecondDeviceStartsFresh) {
  // A non-default value, so that the zero read from the second device proves a reset and not a
  // leftover.
  ops_->SetRenderState(dev_, 27, 1);
  D3D8Surface* rt = nullptr;
  ASSERT_EQ(ops_->CreateRenderTarget(dev_, 16, 16, 0x06, 0x11, 0, &rt), 0);
  ASSERT_EQ(ops_->SetRenderTarget(dev_, rt, nullptr), 0);
  EXPECT_EQ(rt->ops->Release(rt), 1u);  // the device holds it
  // A second CreateDevice while the first is live tears the first down and starts from defaults.
  D3D8PresentParams pp{};
  pp.device_window = window_;
  pp.windowed = 1;
  D3D8DeviceObject* second = nullptr;
  testing::internal::CaptureStderr();
  ASSERT_EQ(factory_->ops->CreateDevice(factory_, 0, 0, window_, 0, &pp, &second), 0);
  testing::internal::GetCapturedStderr();
  // Both outputs start with values the test would reject, so a getter that writes nothing cannot
  // pass.
  uint32_t v = 1;
  ops_->GetRenderState(second, 27, &v);
  EXPECT_EQ(v, 0u);
  D3D8Surface* got = reinterpret_cast<D3D8Surface*>(1);
  ops_->GetRenderTarget(second, &got);
  EXPECT_EQ(got, nullptr);
  // The first device is gone by now, so TearDown must release the second one instead.
  dev_ = second;
}

TEST_F(D3D8Device, CombinerShadingIsBuiltOnceAndAFailureIsNotRetriedEveryDraw) {
  D3D8Texture* tex = nullptr;
  ASSERT_EQ(d3d8_create_texture(4, 4, 1, 0, 0x12, &tex), 0);
  // A non-zero pixel shader moves drawing from the fixed-function stages to the combiner path.
  ops_->SetPixelShader(dev_, 0x00000002);
  testing::internal::CaptureStderr();
  draw_quad(d3d8_base(tex), 1.0f, 1.0f);
  const std::string first = testing::internal::GetCapturedStderr();
  // One capture spans two draws, and both must stay silent: neither a new build nor a repeated
  // failure message is allowed. The first draw's log is printed if they do not.
  testing::internal::CaptureStderr();
  draw_quad(d3d8_base(tex), 1.0f, 1.0f);
  draw_quad(d3d8_base(tex), 1.0f, 1.0f);
  const std::string later = testing::internal::GetCapturedStderr();
  // Whether or not this compiler takes the text, the same configuration is not generated again.
  EXPECT_EQ(later, "") << first;
  // A changed combiner state makes a new configuration.
  ops_->SetRenderState(dev_, 235, 0xFF808080u);
  testing::internal::CaptureStderr();
  draw_quad(d3d8_base(tex), 1.0f, 1.0f);
  // The output is collected only to end the capture and is not compared.
  testing::internal::GetCapturedStderr();
  ops_->SetPixelShader(dev_, 0);
  tex->ops->Release(tex);
}

TEST_F(D3D8Device, VertexProgramsDrawFromTheirBuffer) {
  // MOV oPos, v0 (operand A an input, identity swizzle), final.
  uint32_t w[4] = {};
  w[0] = (1u << 21) | (0u << 9) | (1u << 6);
  // The swizzle selectors take two bits each. Selector 0 for x adds nothing, and 1, 2 and 3 for y,
  // z and w make 16 + 8 + 3 = 0x1B.
  w[1] = (1u << 4) | (2u << 2) | 3u;
  w[2] = (0xFu << 8) | (0u << 6);
  w[3] = 1u;
  uint32_t handle = 0;
  testing::internal::CaptureStderr();
  // The length is given in instructions, not words: the four words in w make one. A fresh layer
  // has no programs, so the handle is the first one, 0x10000, as the log check below expects.
  ASSERT_EQ(d3d8_vsh_create_program(w, 1, &handle), 0);
  D3D8Buffer* vb = nullptr;
  ASSERT_EQ(d3d8_create_vertex_buffer(3 * 12, 0, 0x002, &vb), 0);
  uint8_t* p = nullptr;
  ASSERT_EQ(vb->ops->Lock(vb, 0, 0, &p, 0), 0);
  const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::memcpy(p, tri, sizeof tri);
  ASSERT_EQ(vb->ops->Unlock(vb), 0);
  EXPECT_EQ(vb->ops->Lock(vb, 37, 0, &p, 0), kD3D8InvalidArg);  // past the end
  ASSERT_EQ(ops_->SetStreamSource(dev_, 0, vb, 12), 0);
  // The vertex format given when the buffer was created becomes stream 0's format as soon as the
  // buffer is bound.
  EXPECT_EQ(d3d8_stream0_fvf(), 0x002u);
  ops_->SetVertexShader(dev_, handle);
  EXPECT_EQ(ops_->DrawPrimitive(dev_, 4, 0, 1), 0);
  EXPECT_EQ(ops_->DrawPrimitive(dev_, 4, 0, 1), 0);
  EXPECT_EQ(ops_->DrawPrimitive(dev_, 9, 0, 1), kD3D8InvalidArg);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("D3D8 VSH: Created shader handle 0x10000 (1 instructions)\n"),
            std::string::npos);
  // Unbinding gives back the stream's reference, without which the Release below would not return
  // zero.
  ops_->SetStreamSource(dev_, 0, nullptr, 0);
  EXPECT_EQ(vb->ops->Release(vb), 0u);
}

// Without a current layer there is no factory; destroying a layer whose device is still live
// releases that device first, and a fresh layer then gives a device of its own.
TEST(D3D8LayerWin32, NoFactoryWithoutALayerAndDestructionReleasesALiveDevice) {
  EXPECT_EQ(Direct3DCreate8(220), nullptr);
  HWND window = make_window();
  ASSERT_NE(window, nullptr);
  D3D8PresentParams pp{};
  pp.device_window = window;
  pp.windowed = 1;
  // The second round shows that destroying a layer leaves nothing behind that would stop a new
  // layer from creating a device.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    D3D8Layer* layer = d3d8_layer_create(d3d8_layer_host_ops());
    d3d8_layer_set_current(layer);
    D3D8Factory* factory = Direct3DCreate8(220);
    ASSERT_NE(factory, nullptr);
    D3D8DeviceObject* dev = nullptr;
    testing::internal::CaptureStderr();
    const D3D8Result hr = factory->ops->CreateDevice(factory, 0, 0, window, 0, &pp, &dev);
    // The streamed part is evaluated only if the assertion fails. On success the capture stays
    // open and also records the messages written while the layer is destroyed.
    ASSERT_EQ(hr, 0) << testing::internal::GetCapturedStderr();
    EXPECT_EQ(d3d8_device_get(), dev);
    EXPECT_EQ(dev->ops->AddRef(dev), 2u);  // two references left at destruction
    // The device goes away despite its two outstanding references, so neither dev nor factory may
    // be used after this call.
    d3d8_layer_destroy(layer);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("NV2A combiners: Shut down\n"), std::string::npos) << log;
    EXPECT_EQ(d3d8_layer_current(), nullptr);
    EXPECT_EQ(d3d8_device_get(), nullptr);
  }
  DestroyWindow(window);
}

}  // namespace
