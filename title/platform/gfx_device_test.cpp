#include "title/platform/gfx_device.h"

#include <utility>
#include <vector>

#include "runtime/core/guest_space.h"
#include "runtime/core/kernel_imports.h"
#include "runtime/core/testing/guest_test.h"
#include "title/platform/gfx_resources.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/platform.h"

namespace gfx_device_test {

using Pushes = std::vector<std::pair<uint32_t, uint32_t>>;

constexpr uint32_t kOneWord = 1u << 18;
constexpr uint32_t kPmcPage = 0xFD000000;
constexpr uint32_t kPcrtcPage = 0xFD600000;
constexpr uint32_t kDmaPage = 0xFD800000;
constexpr uint32_t kDmaPut = 0xFD800040;
constexpr uint32_t kDmaGet = 0xFD800044;
constexpr uint32_t kPmcEnable = 0xFD000140;
constexpr uint32_t kPcrtcStatus = 0xFD600100;
constexpr uint32_t kPcrtcEnable = 0xFD600140;
constexpr uint32_t kSlots = 0x500000;
constexpr uint32_t kExports = 0x510000;
constexpr uint32_t kParams = 0x520000;
constexpr uint32_t kOut = 0x520100;
constexpr uint32_t kArena = 0x1000000;  // what the physical allocations hand out

struct Allocation {
  uint32_t address, size, align;
};

class GfxDeviceTest : public GuestTest {
 protected:
  Pushes pushed;
  std::vector<Allocation> allocations;
  size_t fail_allocation = 99;  // the allocation that answers 0
  uint32_t next = kArena;
  FakeGuestFunction* free_fn = nullptr;
  FakeGuestFunction* init_fn = nullptr;
  FakeGuestFunction* connect_fn = nullptr;
  FakeGuestFunction* sleep_fn = nullptr;

  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t page : {kPmcPage, kPcrtcPage, kDmaPage})
      ASSERT_TRUE(guest_space_commit(guest_base, page, 0x1000));
    kernel_import_slots_reset();
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod").does([this](GuestContext& g, const FakeCall&) {
      pushed.emplace_back(g.g_ecx, g.g_edx);
    });
    fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory")
        .pops(16)
        .does([this](GuestContext& g, const FakeCall& k) {
          uint32_t a = 0;
          if (allocations.size() != fail_allocation) {
            a = (next + k.args[2] - 1) & ~(k.args[2] - 1);
            next = a + k.args[0];
          }
          allocations.push_back({a, k.args[0], k.args[2]});
          g.g_eax = a;
        });
    // The GPU takes up whatever DMA_PUT names while the device sleeps.
    sleep_fn = &fake(guest_addr::Xapi_Sleep, "Xapi_Sleep").pops(4).does([](GuestContext&, const FakeCall&) {
      st32(kDmaGet, ld32(kDmaPut));
    });
    free_fn = &export_fn(kGfxMmFreeContiguousMemory, 4);
    export_fn(GfxKernelInterrupt::kHalGetInterruptVector, 8).does([](GuestContext& g, const FakeCall& k) {
      st8(k.args[1], 0x17);
      g.g_eax = k.args[0] + 0x30;
    });
    init_fn = &export_fn(GfxKernelInterrupt::kKeInitializeInterrupt, 28);
    connect_fn = &export_fn(GfxKernelInterrupt::kKeConnectInterrupt, 4).returns(1);
  }
  void TearDown() override {
    kernel_import_slots_reset();
    for (uint32_t page : {kPmcPage, kPcrtcPage, kDmaPage}) guest_space_decommit(guest_base, page, 0x1000);
    GuestTest::TearDown();
  }
  FakeGuestFunction& export_fn(uint32_t ordinal, uint32_t pops) {
    uint32_t slot = kSlots + 4 * ordinal;
    kernel_import_slot_record(ordinal, slot);
    st32(slot, kExports + 16 * ordinal);
    return fake(kExports + 16 * ordinal, "export").pops(pops);
  }
  // Presentation parameters as the renderer builds them.
  void params(uint32_t width, uint32_t height, uint32_t format, uint32_t depth, uint32_t depth_format,
              uint32_t interval) {
    guest_fill32(kParams, 0u, 17);
    put_words(kParams, {width, height, format, 1, 0x11, 1});
    st32(kParams + 32, depth);
    st32(kParams + 36, depth_format);
    st32(kParams + 48, interval);
  }
  uint32_t create() {
    EXPECT_EQ(call_std(Gfx_CreateDevice, 0u, 1u, 0u, 0x40u, kParams, kOut), 24);
    return c.g_eax;
  }
  uint32_t frame(uint32_t which) {
    return ld32(unplaced_datum(guest_unplaced_data::Gfx_FrameSurfaces) + which);
  }
  uint32_t device() { return ld32(guest_data::Gfx_DevicePointer); }
  uint32_t vblank(uint32_t word) { return ld32(unplaced_datum(guest_unplaced_data::Gfx_VerticalBlank) + word); }
};

// The renderer's device: a 2 MB pushbuffer, 640 x 480 A8R8G8B8 with a D24S8 depth buffer, paced
// by every vertical blank.
TEST_F(GfxDeviceTest, CreateMakesAWorkingDevice) {
  EXPECT_EQ(call_std(Gfx_SetPushBufferSize, 0x200000u, 0x80000u), 8);
  params(640, 480, 6, 1, 0x2A, 1);
  uint32_t first_put = 0, first_device = 0;
  fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod").does([&](GuestContext& g, const FakeCall&) {
    if (pushed.empty()) {
      first_put = ld32(kDmaPut);
      first_device = device();
    }
    pushed.emplace_back(g.g_ecx, g.g_edx);
  });
  EXPECT_EQ(create(), 0u);
  ASSERT_EQ(allocations.size(), 4u);
  const uint32_t dev = allocations[0].address;
  EXPECT_EQ(allocations[0].size, GfxDevice::kSize);
  const uint32_t push = allocations[1].address;
  EXPECT_EQ(allocations[1].size, 0x200000u);
  EXPECT_EQ(allocations[1].align, 4096u);
  const uint32_t colour = allocations[2].address;
  EXPECT_EQ(allocations[2].size, 2u * 2560u * 480u);  // two buffers of 640 x 4 bytes a row
  const uint32_t depth = allocations[3].address;
  EXPECT_EQ(allocations[3].size, 2560u * 480u);
  EXPECT_EQ(ld32(kOut), dev);
  EXPECT_EQ(device(), dev);
  // The pushbuffer: put and start at its beginning, one method's room kept past the limit.
  EXPECT_EQ(ld32(dev + GfxDevice::kPushPut), push);
  EXPECT_EQ(ld32(dev + GfxDevice::kPushStart), push);
  EXPECT_EQ(ld32(dev + GfxDevice::kPushLimit), push + 0x200000u - 8);
  // The GPU was pointed at the start and had taken it up before the first method.
  EXPECT_EQ(first_put, push);
  EXPECT_EQ(first_device, dev);
  EXPECT_GE(sleep_fn->count(), 1u);
  // The frame surfaces: the back buffer is the render target, with the depth surface.
  const uint32_t back = frame(GfxFrameSurfaces::kBackBuffer);
  EXPECT_EQ(frame(GfxFrameSurfaces::kRenderTarget), back);
  const uint32_t zs = frame(GfxFrameSurfaces::kDepthSurface);
  ASSERT_NE(zs, 0u);
  EXPECT_EQ(ld32(back + 4), colour);
  EXPECT_EQ(ld32(zs + 4), depth);
  EXPECT_EQ(ld32(back) & 0xFFFFu, 2u);  // the device's reference and the render target's
  constexpr uint32_t kDesc = 0x520200;
  EXPECT_EQ(call_std(Gfx_GetSurfaceDesc, back, kDesc), 8);
  EXPECT_EQ(ld32(kDesc + GfxLevelDesc::kFormat), 0x12u);  // linear A8R8G8B8
  EXPECT_EQ(ld32(kDesc + GfxLevelDesc::kType), 1u);
  EXPECT_EQ(ld32(kDesc + GfxLevelDesc::kBytes), 2560u * 480u);
  EXPECT_EQ(ld32(kDesc + GfxLevelDesc::kWidth), 640u);
  EXPECT_EQ(ld32(kDesc + GfxLevelDesc::kHeight), 480u);
  EXPECT_EQ(call_std(Gfx_GetSurfaceDesc, zs, kDesc), 8);
  EXPECT_EQ(ld32(kDesc + GfxLevelDesc::kFormat), 0x2Eu);  // linear D24S8
  // The GPU's surfaces.
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x200u, 640u << 16},
                            {kOneWord | 0x204u, 480u << 16},
                            {kOneWord | 0x208u, 0x128u},  // A8R8G8B8, Z24S8, pitch layout
                            {kOneWord | 0x20Cu, 2560u | 2560u << 16},
                            {kOneWord | 0x210u, colour},
                            {kOneWord | 0x214u, depth}}));
  // The vertical-blank routine on the GPU's interrupt, and the interrupt turned on.
  const uint32_t object = unplaced_datum(guest_unplaced_data::Gfx_InterruptObject);
  ASSERT_EQ(init_fn->count(), 1u);
  const FakeCall& k = init_fn->call(0);
  EXPECT_EQ(k.args[0], object);
  EXPECT_EQ(k.args[1], unplaced_guest_address(guest_unplaced::Gfx_VerticalBlankInterrupt));
  EXPECT_EQ(k.args[2], 0u);
  EXPECT_EQ(k.args[3], 3u + 0x30u);  // the vector the HAL gives for the GPU's level 3
  EXPECT_EQ(k.args[4], 0x17u);
  EXPECT_EQ(k.args[5], 0u);
  EXPECT_EQ(k.args[6], 1u);
  ASSERT_EQ(connect_fn->count(), 1u);
  EXPECT_EQ(connect_fn->call(0).args[0], object);
  EXPECT_EQ(ld32(kPcrtcEnable) & 1u, 1u);
  EXPECT_EQ(ld32(kPmcEnable), 1u);
}

TEST_F(GfxDeviceTest, SixteenBitBuffersAndTheDefaultPushBuffer) {
  params(640, 480, 5, 1, 0x2C, 1);
  EXPECT_EQ(create(), 0u);
  ASSERT_EQ(allocations.size(), 4u);
  EXPECT_EQ(allocations[1].size, 512u << 10);
  EXPECT_EQ(allocations[2].size, 2u * 1280u * 480u);
  EXPECT_EQ(allocations[3].size, 1280u * 480u);
  EXPECT_EQ(pushed[2], std::make_pair(kOneWord | 0x208u, 0x113u));  // R5G6B5, Z16
  EXPECT_EQ(pushed[3], std::make_pair(kOneWord | 0x20Cu, 1280u | 1280u << 16));
}

TEST_F(GfxDeviceTest, WithoutAutomaticDepthThereIsNoDepthSurface) {
  params(320, 240, 6, 0, 0x2A, 1);
  EXPECT_EQ(create(), 0u);
  EXPECT_EQ(allocations.size(), 3u);
  EXPECT_EQ(frame(GfxFrameSurfaces::kDepthSurface), 0u);
  EXPECT_EQ(pushed[3], std::make_pair(kOneWord | 0x20Cu, 1280u));
  EXPECT_EQ(pushed[5], std::make_pair(kOneWord | 0x214u, 0u));
}

TEST_F(GfxDeviceTest, OutOfMemoryGivesBackWhatWasTakenAndMakesNoDevice) {
  params(640, 480, 6, 1, 0x2A, 1);
  fail_allocation = 2;  // the colour buffers
  EXPECT_EQ(create(), 0x8007000Eu);
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_EQ(device(), 0u);
  ASSERT_EQ(free_fn->count(), 2u);
  EXPECT_EQ(free_fn->call(0).args[0], allocations[1].address);
  EXPECT_EQ(free_fn->call(1).args[0], allocations[0].address);
  EXPECT_TRUE(pushed.empty());
  EXPECT_EQ(init_fn->count(), 0u);
}

TEST_F(GfxDeviceTest, ASecondCreateAnswersTheDeviceThatExists) {
  params(640, 480, 6, 1, 0x2A, 1);
  EXPECT_EQ(create(), 0u);
  const uint32_t dev = device();
  st32(kOut, 0);
  allocations.clear();
  EXPECT_EQ(create(), 0u);
  EXPECT_EQ(ld32(kOut), dev);
  EXPECT_TRUE(allocations.empty());
  EXPECT_EQ(connect_fn->count(), 1u);
}

// Each presentation flips to the frame drawn with the pacing of the presentation interval, then
// draws into the other buffer.
TEST_F(GfxDeviceTest, SwapFlipsAndExchangesTheColourBuffers) {
  params(640, 480, 6, 1, 0x2A, 1);
  create();
  const uint32_t back = frame(GfxFrameSurfaces::kBackBuffer);
  const uint32_t a = ld32(back + 4);
  const uint32_t b = a + 2560u * 480u;
  struct Case {
    uint32_t interval, parameter;
  };
  const Case cases[] = {{1, 0x21}, {2, 0x41}, {0x80000000u, 0x101}, {4, 0x81}};
  uint32_t drawn = a;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.interval);
    st32(kParams + 48, k.interval);
    EXPECT_EQ(call_std(Gfx_Reset, kParams), 4);
    EXPECT_EQ(c.g_eax, 0u);
    pushed.clear();
    EXPECT_EQ(call_std(Gfx_Swap, 0u), 4);
    const uint32_t next_back = drawn == a ? b : a;
    EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x100u, k.parameter},
                              {kOneWord | 0x12Cu, 0u},
                              {kOneWord | 0x130u, 0u},
                              {kOneWord | 0x210u, next_back}}));
    EXPECT_EQ(ld32(back + 4), next_back);
    EXPECT_EQ(frame(GfxFrameSurfaces::kBackBuffer), back);  // the same record, the other memory
    drawn = next_back;
  }
}

// The title draws at most one frame ahead of the GPU: the first swap returns at once, the next one
// once the GPU has read past the first one's flip (here the GPU reads one method a sleep).
TEST_F(GfxDeviceTest, SwapWaitsUntilTheGpuHasReadThePreviousFlip) {
  params(640, 480, 6, 1, 0x2A, 1);
  create();
  const uint32_t start = ld32(kDmaPut);
  fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod").does([this](GuestContext&, const FakeCall&) {
    const uint32_t put = ld32(device() + GfxDevice::kPushPut) + 8;
    st32(device() + GfxDevice::kPushPut, put);
    st32(kDmaPut, put & 0x7FFFFFFF);
  });
  uint32_t sleeps = 0;
  fake(guest_addr::Xapi_Sleep, "Xapi_Sleep").pops(4).does([&](GuestContext&, const FakeCall&) {
    ++sleeps;
    st32(kDmaGet, ld32(kDmaGet) + 8);
  });
  st32(kDmaGet, start);
  call_std(Gfx_Swap, 0u);  // no, flip, stall, colour offset: 32 bytes
  EXPECT_EQ(sleeps, 0u);
  EXPECT_EQ(ld32(kDmaPut), start + 32);
  call_std(Gfx_Swap, 0u);
  EXPECT_EQ(sleeps, 3u);  // the first flip's stall ends at start + 24
  EXPECT_EQ(ld32(kDmaGet), start + 24);
  EXPECT_EQ(ld32(kDmaPut), start + 64);
}

// Whether the GPU has yet to read the previous flip, by DMA_GET and DMA_PUT in the ring's order:
// behind the put position, or, while the GPU reads on to the buffer's end before it starts over,
// after the get position or before the put position.
TEST_F(GfxDeviceTest, SwapWaitsOnlyWhileThePreviousFlipIsUnread) {
  params(640, 480, 6, 1, 0x2A, 1);
  create();
  struct Case {
    uint32_t get, put, previous;
    bool waits;
  };
  const Case cases[] = {
      {0x1000, 0x3000, 0x2000, true},  {0x1000, 0x3000, 0x3000, true},
      {0x2000, 0x3000, 0x2000, false}, {0x2000, 0x3000, 0x1000, false},
      {0x3000, 0x3000, 0x2000, false}, {0x6000, 0x2000, 0x7000, true},
      {0x6000, 0x2000, 0x1000, true},  {0x6000, 0x2000, 0x4000, false},
      {0x6000, 0x2000, 0x6000, false}, {0x1000, 0x3000, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.get << " " << k.put << " " << k.previous);
    st32(kDmaGet, kArena + k.get);
    st32(kDmaPut, kArena + k.put);
    st32(device() + GfxDevice::kLastFlip, k.previous == 0 ? 0 : kArena + k.previous);
    sleep_fn->clear();
    call_std(Gfx_Swap, 0u);
    EXPECT_EQ(sleep_fn->count(), k.waits ? 1u : 0u);  // the GPU catches up while the swap sleeps
  }
}

TEST_F(GfxDeviceTest, SwapIntoATextureTargetLeavesTheTargetBound) {
  params(640, 480, 6, 1, 0x2A, 1);
  create();
  constexpr uint32_t kSurface = 0x530000;
  gfx_fill_texture_header(kSurface, 256, 256, 1, 6, 0x700000, 0);
  fake(guest_addr::Gfx_Release, "Gfx_Release").pops(4);
  call_std(Gfx_SetRenderTarget, kSurface, 0u);
  pushed.clear();
  call_std(Gfx_Swap, 0u);
  EXPECT_EQ(pushed.size(), 3u);
}

TEST_F(GfxDeviceTest, WithoutADeviceSwapAndResetDoNothing) {
  EXPECT_EQ(call_std(Gfx_Swap, 0u), 4);
  EXPECT_TRUE(pushed.empty());
  params(640, 480, 6, 1, 0x2A, 1);
  EXPECT_EQ(call_std(Gfx_Reset, kParams), 4);
  EXPECT_EQ(c.g_eax, 0x8876086Cu);
}

// A swizzled 256 x 256 texture level as the target: its size, the swizzled layout with the
// logarithms of its sides, its pitch and texels; the old targets lose the library's reference.
TEST_F(GfxDeviceTest, RenderTargetBindsTheSurfacesAndMovesTheReferences) {
  params(640, 480, 6, 1, 0x2A, 1);
  create();
  const uint32_t back = frame(GfxFrameSurfaces::kBackBuffer);
  const uint32_t zs = frame(GfxFrameSurfaces::kDepthSurface);
  constexpr uint32_t kSurface = 0x530000;
  gfx_fill_texture_header(kSurface, 256, 256, 1, 6, 0x700000, 0);
  auto& release = fake(guest_addr::Gfx_Release, "Gfx_Release").pops(4);
  pushed.clear();
  EXPECT_EQ(call_std(Gfx_SetRenderTarget, kSurface, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(frame(GfxFrameSurfaces::kRenderTarget), kSurface);
  EXPECT_EQ(frame(GfxFrameSurfaces::kDepthSurface), 0u);
  EXPECT_EQ(ld32(kSurface) & 0xFFFFu, 2u);
  ASSERT_EQ(release.count(), 2u);
  EXPECT_EQ(release.call(0).args[0], back);
  EXPECT_EQ(release.call(1).args[0], zs);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x200u, 256u << 16},
                            {kOneWord | 0x204u, 256u << 16},
                            {kOneWord | 0x208u, 0x08080228u},
                            {kOneWord | 0x20Cu, 1024u},
                            {kOneWord | 0x210u, 0x700000u},
                            {kOneWord | 0x214u, 0u}}));
  // Back to the back buffer and its depth; a colour of 0 keeps the target.
  pushed.clear();
  release.clear();
  EXPECT_EQ(call_std(Gfx_SetRenderTarget, back, zs), 8);
  EXPECT_EQ(pushed[4], std::make_pair(kOneWord | 0x210u, ld32(back + 4)));
  EXPECT_EQ(pushed[5], std::make_pair(kOneWord | 0x214u, ld32(zs + 4)));
  EXPECT_EQ(call_std(Gfx_SetRenderTarget, 0u, zs), 8);
  EXPECT_EQ(frame(GfxFrameSurfaces::kRenderTarget), back);
}

TEST_F(GfxDeviceTest, ReleaseWaitsForTheGpuAndGivesEverythingBack) {
  params(640, 480, 6, 1, 0x2A, 1);
  create();
  call_std(Gfx_SetVerticalBlankCallback, 0x560000u);
  auto& wait = fake(guest_addr::Gfx_BlockUntilNotBusy, "Gfx_BlockUntilNotBusy").pops(4).does(
      [this](GuestContext&, const FakeCall&) { EXPECT_NE(device(), 0u); });
  EXPECT_EQ(call_std(Gfx_ReleaseDevice), 0);
  EXPECT_EQ(wait.count(), 1u);
  EXPECT_EQ(device(), 0u);
  EXPECT_EQ(frame(GfxFrameSurfaces::kBackBuffer), 0u);
  EXPECT_EQ(frame(GfxFrameSurfaces::kRenderTarget), 0u);
  EXPECT_EQ(vblank(GfxVerticalBlank::kCallback), 0u);
  ASSERT_EQ(free_fn->count(), 4u);
  EXPECT_EQ(free_fn->call(0).args[0], allocations[3].address);
  EXPECT_EQ(free_fn->call(1).args[0], allocations[2].address);
  EXPECT_EQ(free_fn->call(2).args[0], allocations[1].address);
  EXPECT_EQ(free_fn->call(3).args[0], allocations[0].address);
  EXPECT_EQ(call_std(Gfx_ReleaseDevice), 0);
  EXPECT_EQ(wait.count(), 1u);
  EXPECT_EQ(free_fn->count(), 4u);
}

// At each vertical blank of a live device the routine runs (cdecl, no arguments) and the blank
// is counted; an interrupt without a pending blank is not this routine's.
TEST_F(GfxDeviceTest, InterruptCountsBlanksAndRunsTheRoutine) {
  params(640, 480, 6, 1, 0x2A, 1);
  create();
  constexpr uint32_t kRoutine = 0x560000;
  auto& routine = fake(kRoutine, "routine");
  EXPECT_EQ(call_std(Gfx_SetVerticalBlankCallback, kRoutine), 4);
  const uint32_t object = unplaced_datum(guest_unplaced_data::Gfx_InterruptObject);
  st32(kPcrtcStatus, 1);
  EXPECT_EQ(call_std(Gfx_VerticalBlankInterrupt, object, 0u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(routine.count(), 1u);
  EXPECT_EQ(vblank(GfxVerticalBlank::kCount), 1u);
  st32(kPcrtcStatus, 0);
  EXPECT_EQ(call_std(Gfx_VerticalBlankInterrupt, object, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(routine.count(), 1u);
  // Without a routine the blank is still counted.
  st32(kPcrtcStatus, 1);
  call_std(Gfx_SetVerticalBlankCallback, 0u);
  EXPECT_EQ(call_std(Gfx_VerticalBlankInterrupt, object, 0u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(vblank(GfxVerticalBlank::kCount), 2u);
  // Without a device: not claimed.
  st32(guest_data::Gfx_DevicePointer, 0);
  EXPECT_EQ(call_std(Gfx_VerticalBlankInterrupt, object, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GfxDeviceTest, BlankWaitReturnsAfterTheNextBlank) {
  params(640, 480, 6, 1, 0x2A, 1);
  create();
  const uint32_t count = unplaced_datum(guest_unplaced_data::Gfx_VerticalBlank) + GfxVerticalBlank::kCount;
  int sleeps = 0;
  sleep_fn->does([&](GuestContext&, const FakeCall&) {
    if (++sleeps == 3) st32(count, ld32(count) + 1);
  });
  EXPECT_EQ(call_std(Gfx_BlockUntilVerticalBlank), 0);
  EXPECT_EQ(sleeps, 3);
  // No blank ever: it gives up after 100 looks.
  sleeps = 0;
  sleep_fn->does([&](GuestContext&, const FakeCall&) { ++sleeps; });
  call_std(Gfx_BlockUntilVerticalBlank);
  EXPECT_EQ(sleeps, 100);
}

TEST_F(GfxDeviceTest, BlankWaitWithoutADeviceReturnsAtOnce) {
  int sleeps = 0;
  sleep_fn->does([&](GuestContext&, const FakeCall&) { ++sleeps; });
  EXPECT_EQ(call_std(Gfx_BlockUntilVerticalBlank), 0);
  EXPECT_EQ(sleeps, 0);
}

}  // namespace gfx_device_test

namespace gfx_device_test {

TEST_F(GfxDeviceTest, ResetWithTheSameBuffersOnlyTakesTheInterval) {
  params(640, 480, 6, 1, 0x2A, 1);
  create();
  allocations.clear();
  pushed.clear();
  st32(kParams + 48, 0x80000000u);
  EXPECT_EQ(call_std(Gfx_Reset, kParams), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(allocations.empty());
  EXPECT_TRUE(pushed.empty());
  EXPECT_EQ(ld32(device() + GfxDevice::kPresentInterval), 0x80000000u);
}

// 640 x 480 with depth to 320 x 240 R5G6B5 without: new colour buffers, the old ones given back,
// the same records over the new memory, and the back buffer alone as the target.
TEST_F(GfxDeviceTest, ResetToOtherBuffersChangesThemUnderTheSameRecords) {
  params(640, 480, 6, 1, 0x2A, 1);
  create();
  const uint32_t dev = device();
  const uint32_t back = frame(GfxFrameSurfaces::kBackBuffer);
  const uint32_t zs = frame(GfxFrameSurfaces::kDepthSurface);
  const uint32_t old_colour = allocations[2].address, old_depth = allocations[3].address;
  auto& wait = fake(guest_addr::Gfx_BlockUntilNotBusy, "Gfx_BlockUntilNotBusy").pops(4);
  auto& release = fake(guest_addr::Gfx_Release, "Gfx_Release").pops(4);
  allocations.clear();
  pushed.clear();
  params(320, 240, 5, 0, 0x2A, 2);
  EXPECT_EQ(call_std(Gfx_Reset, kParams), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(wait.count(), 1u);
  ASSERT_EQ(allocations.size(), 1u);
  EXPECT_EQ(allocations[0].size, 2u * 640u * 240u);
  ASSERT_EQ(free_fn->count(), 2u);
  EXPECT_EQ(free_fn->call(0).args[0], old_depth);
  EXPECT_EQ(free_fn->call(1).args[0], old_colour);
  EXPECT_EQ(device(), dev);
  EXPECT_EQ(frame(GfxFrameSurfaces::kBackBuffer), back);
  EXPECT_EQ(frame(GfxFrameSurfaces::kRenderTarget), back);
  EXPECT_EQ(frame(GfxFrameSurfaces::kDepthSurface), 0u);
  EXPECT_EQ(ld32(back + 4), allocations[0].address);
  constexpr uint32_t kDesc = 0x520200;
  call_std(Gfx_GetSurfaceDesc, back, kDesc);
  EXPECT_EQ(ld32(kDesc + GfxLevelDesc::kFormat), 0x11u);
  EXPECT_EQ(ld32(kDesc + GfxLevelDesc::kWidth), 320u);
  EXPECT_EQ(ld32(kDesc + GfxLevelDesc::kHeight), 240u);
  ASSERT_EQ(release.count(), 2u);  // the library's references on the old targets
  EXPECT_EQ(release.call(0).args[0], back);
  EXPECT_EQ(release.call(1).args[0], zs);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x200u, 320u << 16},
                            {kOneWord | 0x204u, 240u << 16},
                            {kOneWord | 0x208u, 0x123u},
                            {kOneWord | 0x20Cu, 640u},
                            {kOneWord | 0x210u, allocations[0].address},
                            {kOneWord | 0x214u, 0u}}));
  EXPECT_EQ(ld32(dev + GfxDevice::kPresentInterval), 2u);
  // The next presentation exchanges the new halves.
  pushed.clear();
  call_std(Gfx_Swap, 0u);
  EXPECT_EQ(pushed.back(), std::make_pair(kOneWord | 0x210u, allocations[0].address + 640u * 240u));
}

TEST_F(GfxDeviceTest, ResetWithoutMemoryKeepsTheOldBuffers) {
  params(640, 480, 6, 1, 0x2A, 1);
  create();
  const uint32_t back = frame(GfxFrameSurfaces::kBackBuffer);
  const uint32_t old_colour = ld32(back + 4);
  fake(guest_addr::Gfx_BlockUntilNotBusy, "Gfx_BlockUntilNotBusy").pops(4);
  allocations.clear();
  pushed.clear();
  fail_allocation = 1;  // the depth buffer
  params(800, 600, 6, 1, 0x2A, 1);
  EXPECT_EQ(call_std(Gfx_Reset, kParams), 4);
  EXPECT_EQ(c.g_eax, 0x8007000Eu);
  ASSERT_EQ(free_fn->count(), 1u);
  EXPECT_EQ(free_fn->call(0).args[0], allocations[0].address);  // the new colour buffers
  EXPECT_EQ(ld32(back + 4), old_colour);
  EXPECT_TRUE(pushed.empty());
}

}  // namespace gfx_device_test

namespace gfx_device_test {

// Whichever request fails (the device, its pushbuffer, the colour or the depth buffers), the
// blocks already taken go back, the latest first, and no device is made.
TEST_F(GfxDeviceTest, EachFailedRequestGivesBackTheBlocksBeforeIt) {
  for (size_t failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE(failing);
    allocations.clear();
    free_fn->clear();
    pushed.clear();
    fail_allocation = failing;
    params(640, 480, 6, 1, 0x2A, 1);
    st32(kOut, 0xDEAD);
    EXPECT_EQ(create(), 0x8007000Eu);
    EXPECT_EQ(ld32(kOut), 0u);
    EXPECT_EQ(device(), 0u);
    ASSERT_EQ(allocations.size(), failing + 1);
    ASSERT_EQ(free_fn->count(), failing);
    for (size_t i = 0; i < failing; ++i)
      EXPECT_EQ(free_fn->call(i).args[0], allocations[failing - 1 - i].address) << i;
    EXPECT_TRUE(pushed.empty());
    EXPECT_EQ(init_fn->count(), 0u);
  }
}

// The pushbuffer size asked for: 0 takes the library's 512 KB, less than a page takes a page, and
// a size that is not whole methods is cut down to them; the limit keeps one method's room.
TEST_F(GfxDeviceTest, PushBufferSizeAskedFor) {
  const uint32_t cases[][2] = {{0, 512u << 10}, {100, 4096}, {0x10004, 0x10000}, {0x10008, 0x10008}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k[0]);
    st32(guest_data::Gfx_DevicePointer, 0);
    allocations.clear();
    EXPECT_EQ(call_std(Gfx_SetPushBufferSize, k[0], 0u), 8);
    params(320, 240, 6, 0, 0x2A, 1);
    EXPECT_EQ(create(), 0u);
    ASSERT_GE(allocations.size(), 2u);
    EXPECT_EQ(allocations[1].size, k[1]);
    EXPECT_EQ(ld32(device() + GfxDevice::kPushBytes), k[1]);
    EXPECT_EQ(ld32(device() + GfxDevice::kPushLimit), allocations[1].address + k[1] - 8);
  }
}

// Without the HAL's vector export the interrupt goes to the GPU's level as both vector and IRQL;
// without the kernel's interrupt exports nothing is connected (and a blank wait returns at once).
TEST_F(GfxDeviceTest, InterruptConnectionFollowsTheImportedExports) {
  kernel_import_slots_reset();
  free_fn = &export_fn(kGfxMmFreeContiguousMemory, 4);
  init_fn = &export_fn(GfxKernelInterrupt::kKeInitializeInterrupt, 28);
  connect_fn = &export_fn(GfxKernelInterrupt::kKeConnectInterrupt, 4).returns(1);
  params(640, 480, 6, 1, 0x2A, 1);
  EXPECT_EQ(create(), 0u);
  ASSERT_EQ(init_fn->count(), 1u);
  EXPECT_EQ(init_fn->call(0).args[3], 3u);
  EXPECT_EQ(init_fn->call(0).args[4], 3u);
  EXPECT_EQ(connect_fn->count(), 1u);
  EXPECT_EQ(vblank(GfxVerticalBlank::kConnected), 1u);
}

TEST_F(GfxDeviceTest, WithoutTheInterruptExportsNothingIsConnected) {
  kernel_import_slots_reset();
  params(640, 480, 6, 1, 0x2A, 1);
  EXPECT_EQ(create(), 0u);
  EXPECT_EQ(vblank(GfxVerticalBlank::kConnected), 0u);
  int sleeps = 0;
  sleep_fn->does([&](GuestContext&, const FakeCall&) { ++sleeps; });
  EXPECT_EQ(call_std(Gfx_BlockUntilVerticalBlank), 0);
  EXPECT_EQ(sleeps, 0);
}

}  // namespace gfx_device_test
