#include "runtime/core/kernel_imports.h"
#include "runtime/core/testing/guest_test.h"
#include "title/platform/gfx_resources.h"
#include "title/symbols/platform.h"

namespace gfx_surfaces_test {

constexpr uint32_t kTexture = 0x520000;
constexpr uint32_t kSurface = 0x530000;
constexpr uint32_t kLock = 0x540000;
constexpr uint32_t kSlot = 0x550000;
constexpr uint32_t kFree = 0x560000;
constexpr uint32_t kBack = 0x570000;
constexpr uint32_t kTarget = 0x570100;
constexpr uint32_t kDepth = 0x570200;

class GfxSurfacesTest : public GuestTest {
 protected:
  FakeGuestFunction* freed = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    kernel_import_slots_reset();
    kernel_import_slot_record(kGfxMmFreeContiguousMemory, kSlot);
    st32(kSlot, kFree);
    freed = &fake(kFree, "MmFreeContiguousMemory").pops(4);
  }
  void TearDown() override {
    kernel_import_slots_reset();
    GuestTest::TearDown();
  }
  uint32_t frame() { return unplaced_datum(guest_unplaced_data::Gfx_FrameSurfaces); }
};

// Each query answers its surface with one more reference, and 0 when the device has none.
TEST_F(GfxSurfacesTest, FrameQueriesAddAReference) {
  put_words(frame(), {kBack, kTarget, 0});
  put_words(kBack, {0x50002});
  put_words(kTarget, {0x50001});
  EXPECT_EQ(call_std(Gfx_GetBackBuffer, 0u), 4);
  EXPECT_EQ(c.g_eax, kBack);
  EXPECT_EQ(call_std(Gfx_GetRenderTarget), 0);
  EXPECT_EQ(c.g_eax, kTarget);
  EXPECT_EQ(call_std(Gfx_GetDepthStencilSurface), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kBack), 0x50003u);
  EXPECT_EQ(ld32(kTarget), 0x50002u);
  put_words(frame() + 8, {kDepth});
  put_words(kDepth, {0x50001});
  call_std(Gfx_GetDepthStencilSurface);
  EXPECT_EQ(c.g_eax, kDepth);
  EXPECT_EQ(ld32(kDepth), 0x50002u);
}

// Level 0 of a linear 640 x 480 texture: a surface over the same texels, holding the texture.
TEST_F(GfxSurfacesTest, LevelSurfaceCoversTheLevelAndHoldsTheTexture) {
  auto& alloc = fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory")
                    .pops(16)
                    .returns(kSurface);
  call_std(Xgx_SetTextureHeader, 640u, 480u, 1u, 0u, 0x12u, 0u, kTexture, 0x01000000u, 2560u);
  EXPECT_EQ(call_std(Gfx_GetSurfaceLevel, kTexture, 0u), 8);
  EXPECT_EQ(c.g_eax, kSurface);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(ld32(kSurface + 0), 0x850001u);  // one reference, kind surface, own memory
  EXPECT_EQ(ld32(kSurface + 4), 0x01000000u);
  EXPECT_EQ(ld32(kSurface + 16), (39u << 24) | (479u << 12) | 639u);
  EXPECT_EQ(ld32(kSurface + 20), kTexture);
  EXPECT_EQ(ld32(kTexture), 0x40002u);
}

// Level 2 of a swizzled 16 x 16 A8R8G8B8 texture starts after 1024 + 256 bytes and is 4 x 4.
TEST_F(GfxSurfacesTest, LevelSurfaceOfALowerLevel) {
  fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory")
      .pops(16)
      .returns(kSurface);
  call_std(Xgx_SetTextureHeader, 16u, 16u, 3u, 0u, 6u, 0u, kTexture, 0x01000000u, 0u);
  call_std(Gfx_GetSurfaceLevel, kTexture, 2u);
  EXPECT_EQ(ld32(kSurface + 4), 0x01000000u + 1280);
  EXPECT_EQ(ld32(kSurface + 12), (2u << 24) | (2u << 20) | (1u << 16) | 0x629);
}

TEST_F(GfxSurfacesTest, NoSurfaceForAMissingLevelOrWithoutMemory) {
  auto& alloc = fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory")
                    .pops(16)
                    .returns(0);
  call_std(Xgx_SetTextureHeader, 16u, 16u, 1u, 0u, 6u, 0u, kTexture, 0x01000000u, 0u);
  call_std(Gfx_GetSurfaceLevel, kTexture, 1u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.count(), 0u);
  call_std(Gfx_GetSurfaceLevel, kTexture, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kTexture), 0x40001u);  // no reference kept for a surface not made
  call_std(Gfx_GetSurfaceLevel, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

// The level description: format number, bytes, width and height of the level asked for; the
// other words 0, and all of it 0 for a level the texture does not have.
TEST_F(GfxSurfacesTest, LevelDescriptionOfLinearAndSwizzledLevels) {
  constexpr uint32_t kDesc = 0x580000;
  call_std(Xgx_SetTextureHeader, 640u, 480u, 1u, 0u, 0x12u, 0u, kTexture, 0x01000000u, 2560u);
  put_words(kDesc, {9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(call_std(Gfx_GetLevelDesc, kTexture, 0u, kDesc), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kDesc + 0), 0x12u);
  EXPECT_EQ(ld32(kDesc + 4), 0u);
  EXPECT_EQ(ld32(kDesc + 8), 0u);
  EXPECT_EQ(ld32(kDesc + 12), 480u * 2560u);
  EXPECT_EQ(ld32(kDesc + 16), 0u);
  EXPECT_EQ(ld32(kDesc + 20), 640u);
  EXPECT_EQ(ld32(kDesc + 24), 480u);

  call_std(Xgx_SetTextureHeader, 16u, 16u, 3u, 0u, 6u, 0u, kTexture, 0x01000000u, 0u);
  call_std(Gfx_GetLevelDesc, kTexture, 2u, kDesc);
  EXPECT_EQ(ld32(kDesc + 0), 6u);
  EXPECT_EQ(ld32(kDesc + 12), 4u * 4u * 4u);
  EXPECT_EQ(ld32(kDesc + 20), 4u);
  EXPECT_EQ(ld32(kDesc + 24), 4u);

  put_words(kDesc, {9, 9, 9, 9, 9, 9, 9});
  call_std(Gfx_GetLevelDesc, kTexture, 3u, kDesc);
  for (uint32_t k = 0; k < 28; k += 4) EXPECT_EQ(ld32(kDesc + k), 0u) << k;
}

struct LockCase {
  uint32_t flags;
  size_t waits;
};

// The lock answers {pitch, texels in the contiguous window}; it waits for the GPU unless told
// the pending work leaves the texels alone (0x20, as in the callers' 0xA0).
TEST_F(GfxSurfacesTest, LockAnswersPitchAndTexels) {
  const LockCase cases[] = {{0xA0, 0}, {0x20, 0}, {0, 1}, {0x80, 1}};
  call_std(Xgx_SetTextureHeader, 128u, 128u, 1u, 0u, 0x12u, 0u, kTexture, 0x01000000u, 0u);
  for (const LockCase& k : cases) {
    SCOPED_TRACE(k.flags);
    auto& wait = fake(guest_addr::Gfx_BlockUntilNotBusy, "Gfx_BlockUntilNotBusy").pops(4);
    put_words(kLock, {0xEEEE, 0xEEEE});
    EXPECT_EQ(call_std(Gfx_LockTextureRect, kTexture, 0u, kLock, 0u, k.flags), 20);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kLock), 512u);
    EXPECT_EQ(ld32(kLock + 4), 0x81000000u);
    EXPECT_EQ(wait.count(), k.waits);
  }
}

TEST_F(GfxSurfacesTest, LockOfALowerLevelAndOfAMissingOne) {
  call_std(Xgx_SetTextureHeader, 32u, 32u, 2u, 0u, 6u, 0u, kTexture, 0x01000000u, 0u);
  call_std(Gfx_LockTextureRect, kTexture, 1u, kLock, 0u, 0xA0u);
  EXPECT_EQ(ld32(kLock), 64u);
  EXPECT_EQ(ld32(kLock + 4), 0x81001000u);
  call_std(Gfx_LockTextureRect, kTexture, 2u, kLock, 0u, 0xA0u);
  EXPECT_EQ(ld32(kLock), 0u);
  EXPECT_EQ(ld32(kLock + 4), 0u);
}

// Releasing a surface made for a level frees it and drops its hold on the texture; the texture
// made by the library goes at its own last release.
TEST_F(GfxSurfacesTest, ReleaseFreesTheLibrarysOwnRecordsAtTheLastReference) {
  fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory")
      .pops(16)
      .returns(kTexture);
  call_std(Gfx_CreateTexture, 64u, 64u, 1u, 1u, 0u, 6u, 3u);
  fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory")
      .pops(16)
      .returns(kSurface);
  call_std(Gfx_GetSurfaceLevel, kTexture, 0u);
  EXPECT_EQ(call_std(Gfx_Release, kSurface), 4);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(freed->count(), 1u);
  EXPECT_EQ(freed->call(0).args[0], kSurface);
  EXPECT_EQ(ld32(kTexture) & 0xFFFF, 1u);
  call_std(Gfx_Release, kTexture);
  ASSERT_EQ(freed->count(), 2u);
  EXPECT_EQ(freed->call(1).args[0], kTexture);
}

TEST_F(GfxSurfacesTest, ReleaseKeepsWhatIsStillHeldOrNotTheLibrarys) {
  // A header the title placed: the count drops but its memory is the title's.
  put_words(kTexture, {0x40002});
  EXPECT_EQ(call_std(Gfx_Release, kTexture), 4);
  EXPECT_EQ(c.g_eax, 1u);
  call_std(Gfx_Release, kTexture);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kTexture), 0x40000u);
  call_std(Gfx_Release, kTexture);  // no count left: nothing changes
  EXPECT_EQ(ld32(kTexture), 0x40000u);
  // The library's texture still bound to a stage (bind count 1) stays.
  put_words(kSurface, {0x880001});
  call_std(Gfx_Release, kSurface);
  EXPECT_EQ(ld32(kSurface), 0x880000u);
  call_std(Gfx_Release, 0u);  // 0 is no object
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(freed->count(), 0u);
}

}  // namespace gfx_surfaces_test
