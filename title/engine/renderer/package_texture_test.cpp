/*
 * Runs the package-texture routines against guest memory at fixed addresses, with the base
 * constructors and destructors, the wait on the graphics processor and the memory release replaced
 * by fakes. The fakes record their arguments and a shared call log, so the tests can check order
 * as well as results. The object is reached both by its start and by its part at +12, which is how
 * the thunks receive it. The two record accessors are checked on a hand-written record, and the
 * texture set-up routine is not exercised here.
 */
#include "title/engine/renderer/package_texture.h"

#include <string>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace package_texture_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kHeaders = 0x510000;
constexpr uint32_t kCurrent = 0x520000;

class PackageTextureTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The routine takes its one argument stdcall, so the fake must remove 4 bytes; MemFree below
    // is cdecl and removes none.
    wait_ = &fake(guest_addr::Gfx_BlockUntilNotBusy, "Gfx_BlockUntilNotBusy").pops(4);
    free_ = &fake(guest_addr::MemFree, "MemFree");
    fake(guest_addr::RenderClient_ctor, "RenderClient_ctor").does([](GuestContext& g, const FakeCall&) {
      st32(g.g_ecx, guest_data::RenderClient_vtable);
      g.g_eax = g.g_ecx;
    });
    fake(guest_addr::AssetBinding_Construct, "AssetBinding_Construct")
        .does([](GuestContext& g, const FakeCall&) {
          st32(g.g_ecx, 0x11111111u);  // the base's own vtable word
          // Offset 16 in the part is offset 28 in the whole object (12 + 16), so a zero there
          // later proves that the class clears it after the base has run.
          st8(g.g_ecx + 16, 0x55);            // the base's frame byte, overwritten by the class
          g.g_eax = g.g_ecx;
        });
    fake(guest_addr::AssetBinding_Destruct, "AssetBinding_Destruct");
    fake(guest_addr::RenderClient_dtor, "RenderClient_dtor");
  }
  // Fills the object with 0xEE before setting the three fields release reads, so both vtable words
  // are junk until code under test writes them. A count of 0 also gives a null array.
  void place(uint32_t count, bool with_current) {
    guest_fill(kObj, 0xEE, PackageTexture::kSize);
    st32(kObj + PackageTexture::kImageHeaders, count != 0 ? kHeaders : 0);
    st32(kObj + PackageTexture::kImageHeaderCount, count);
    st32(kObj + PackageTexture::kCurrentHeader, with_current ? kCurrent : 0);
  }
  FakeGuestFunction* wait_ = nullptr;
  FakeGuestFunction* free_ = nullptr;
};

TEST_F(PackageTextureTest, ConstructorBuildsBothBasesThenItsOwnVtables) {
  guest_fill(kObj, 0xEE, PackageTexture::kSize);
  EXPECT_EQ(call_this(PackageTexture_ctor, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::PackageTexture_vtable);
  EXPECT_EQ(ld32(kObj + 12), guest_data::PackageTexture_TextureSource_vtable);
  EXPECT_EQ(ld32(kObj + 68), 0u);
  EXPECT_EQ(ld32(kObj + 76), 0u);
  EXPECT_EQ(ld8(kObj + 28), 0u);
  EXPECT_EQ(ld32(kObj + 72), 0xEEEEEEEEu);  // the count is left to the set-up
  ASSERT_EQ(call_log().size(), 2u);
  EXPECT_EQ(call_log()[0], "RenderClient_ctor");
  EXPECT_EQ(call_log()[1], "AssetBinding_Construct");
}

TEST_F(PackageTextureTest, ReleaseWaitsOnEveryHeaderThenFreesTheArray) {
  place(3, true);
  EXPECT_EQ(call_this(PackageTexture_ReleaseTextures, kObj), 0);
  ASSERT_EQ(wait_->calls().size(), 4u);
  EXPECT_EQ(wait_->calls()[0].args[0], kCurrent);
  // Headers are 20 bytes apart: 0x510000, 0x510014, 0x510028. Call 0 was the current header, hence
  // i + 1.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(wait_->calls()[i + 1].args[0], kHeaders + 20 * i);
  ASSERT_EQ(free_->calls().size(), 1u);
  EXPECT_EQ(free_->calls()[0].args[0], kHeaders);
  EXPECT_EQ(call_log().back(), "MemFree");
  EXPECT_EQ(ld32(kObj + 76), 0u);
  EXPECT_EQ(ld32(kObj + 68), 0u);
  // The stale count does no harm to a second release, because the loop is reached only when the
  // array pointer is not 0.
  EXPECT_EQ(ld32(kObj + 72), 3u);
}

TEST_F(PackageTextureTest, ReleaseOfAnEmptyObjectDoesNothing) {
  place(0, false);
  call_this(PackageTexture_ReleaseTextures, kObj);
  EXPECT_TRUE(call_log().empty());
  // An array with a count of 0 is freed without waits.
  st32(kObj + PackageTexture::kImageHeaders, kHeaders);
  call_this(PackageTexture_ReleaseTextures, kObj);
  EXPECT_EQ(wait_->calls().size(), 0u);
  EXPECT_EQ(free_->calls().size(), 1u);
}

TEST_F(PackageTextureTest, DeletingDestructor) {
  expect_deleting_dtor(
      PackageTexture_DeletingDtor, guest_addr::MemFree,
      [&] {
        // Two array headers and the current one account for the three waits expected below.
        place(2, true);
        return kObj;
      },
      [&](uint32_t self, uint32_t) {
        EXPECT_EQ(ld32(self + 68), 0u);
        EXPECT_EQ(ld32(self + 76), 0u);
        std::string order;
        for (const std::string& s : call_log()) order += s + ",";
        const std::string steps =
            "Gfx_BlockUntilNotBusy,Gfx_BlockUntilNotBusy,Gfx_BlockUntilNotBusy,MemFree,"
            "AssetBinding_Destruct,RenderClient_dtor,";
        // Only the start of the log is compared, so calls logged after the base destructors do not
        // matter here.
        EXPECT_EQ(order.substr(0, steps.size()), steps);
      });
}

TEST_F(PackageTextureTest, DeletingThroughTheSourceFreesTheObjectStart) {
  place(0, false);
  // With no header array to free, the single MemFree call can only be for the object, and its
  // argument must be the start, not +12.
  EXPECT_EQ(call_this(PackageTexture_DeletingDtorThunk, kObj + 12, 1u), 4);
  EXPECT_EQ(c.g_eax, kObj);
  ASSERT_EQ(free_->calls().size(), 1u);
  EXPECT_EQ(free_->calls()[0].args[0], kObj);
  EXPECT_EQ(ld32(kObj), guest_data::PackageTexture_vtable);
}

TEST_F(PackageTextureTest, Slot1ThunkContinuesInSlot1OfTheObject) {
  constexpr uint32_t kVt = 0x530000;
  constexpr uint32_t kSlot1 = 0x540000;
  put_vtable(kVt, {0x540100, kSlot1});
  st32(kObj, kVt);
  auto& slot1 = fake(kSlot1, "slot1").pops(8).returns(0x1234);
  // The thunk jumps instead of calling, so the 8 bytes removed and the result in EAX are those of
  // the slot's own function.
  EXPECT_EQ(call_this(PackageTexture_Slot1Thunk, kObj + 12, 7u, 9u), 8);
  ASSERT_EQ(slot1.calls().size(), 1u);
  EXPECT_EQ(slot1.calls()[0].ecx, kObj);
  EXPECT_EQ(slot1.calls()[0].args[0], 7u);
  EXPECT_EQ(slot1.calls()[0].args[1], 9u);
  EXPECT_EQ(c.g_eax, 0x1234u);
}

TEST_F(PackageTextureTest, TextureSizeIsInvalid) {
  for (uint32_t n = 2; n <= 1024; n <<= 1) {
    call_std(TextureSize_IsInvalid, n);
    EXPECT_EQ(c.g_eax, 0u) << n;
  }
  // 1 and 2048 are powers of two just outside the accepted range.
  for (uint32_t n : {0u, 1u, 3u, 6u, 1023u, 2048u, 0x10000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(call_std(TextureSize_IsInvalid, n), 0);
    EXPECT_EQ(c.g_eax, 1u) << n;
  }
}

TEST_F(PackageTextureTest, RecordImageAndFrameMap) {
  constexpr uint32_t kRec = 0x550000;
  st32(kRec + 40, 0x100);  // image 0 at entry + 0x100
  st32(kRec + 44, 0);      // image 1 absent
  // The 32-bit addition wraps: 0x550030 + 0xFFFFFFF0 = 0x550020.
  st32(kRec + 48, 0xFFFFFFF0u);  // image 2 16 bytes before its entry
  const uint32_t want[3] = {kRec + 40 + 0x100, 0, kRec + 48 - 16};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(call_this(TextureRecord_GetImage, kRec, i), 4);
    EXPECT_EQ(c.g_eax, want[i]) << i;
  }
  struct Case {
    uint16_t field;
    uint32_t want;
  };
  // The 16-bit field is sign-extended, so 0xFFF0 is -16 and gives 0x55000C; zero extension would
  // give 0x56000C.
  for (const Case& k : {Case{0, 0}, Case{0x40, kRec + 28 + 0x40}, Case{0xFFF0, kRec + 28 - 16}}) {
    st16(kRec + 28, k.field);
    EXPECT_EQ(call_this(TextureRecord_GetFrameMap, kRec), 0);
    EXPECT_EQ(c.g_eax, k.want) << k.field;
  }
}

}  // namespace package_texture_test
