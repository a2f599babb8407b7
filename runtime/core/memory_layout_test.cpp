// The guest memory layout built for real from small test images: placement, aliases, the main
// thread, the stack/heap split and the failure lines.
#include "runtime/core/memory_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/dispatch.h"
#include "runtime/core/ext_vma.h"
#include "runtime/core/guest_alloc.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/testing/test_env.h"
#include "runtime/core/xbe_test_writer.h"

namespace {

std::vector<uint8_t> bytes(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

// A title image: code at 0x11000, data with a BSS tail, TLS data, a kernel thunk table.
TestXbe typical_image() {
  TestXbe x;
  x.kernel_thunk = 0x20000;
  TestXbeSection text{".text", kXbeSectionExecutable, 0x11000, 0x2000, bytes(0x1800, 0x90)};
  TestXbeSection data{".data", 0, 0x20000, 0x8000, {}};
  data.data = bytes(0x100, 0);
  // Three thunk slots, then the terminator.
  for (uint32_t i = 0; i < 3; ++i) test_xbe_put32(data.data, 4 * i, 0x80000000u | (i + 1));
  // TLS raw data at 0x20080..0x20090.
  for (uint32_t i = 0; i < 16; ++i) data.data[0x80 + i] = static_cast<uint8_t>(0xA0 + i);
  x.sections = {text, data};
  x.tls = true;
  x.tls_raw_start = 0x20080;
  x.tls_raw_end = 0x20090;
  x.tls_zero_fill = 0x20;
  return x;
}

struct Recorded {
  uint32_t thunk_address = 0, thunk_count = 0;
  std::u16string title;
  int nv2a_started = 0, nv2a_stopped = 0, ac97_armed = 0;
};
Recorded rec;

class MemoryLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rec = Recorded{};
    LayoutHooks& h = layout_hooks();
    h.kernel_thunk_table_set = [](uint32_t a, uint32_t n) {
      rec.thunk_address = a;
      rec.thunk_count = n;
    };
    h.fb_set_title = [](const char16_t* t, int n) {
      int i = 0;
      while (i < n && t[i]) ++i;
      rec.title.assign(t, i);
      return i;
    };
    h.nv2a_start = [] { ++rec.nv2a_started; };
    h.nv2a_stop = [](uint32_t) {
      ++rec.nv2a_stopped;
      return true;
    };
    h.ac97_traps_arm = [] { ++rec.ac97_armed; };
    // Tests take the window as the program does under Wine; the fixed address list has a test of
    // its own (fixed host addresses may be taken, by the sanitizers' shadow or by the system).
    test_setenv("RECOMP_WIN_PLACEHOLDER", "1");
    test_setenv("RECOMP_AC97_READY", "1");
    saved_fs_ = guest_ctx().g_fs_base;
    saved_esp_ = guest_ctx().g_esp;
    saved_base_ = guest_base;
  }
  void TearDown() override {
    if (mem_base_view()) {
      ::testing::internal::CaptureStderr();
      xbox_MemoryLayoutShutdown();
      ::testing::internal::GetCapturedStderr();
    }
    layout_hooks() = LayoutHooks{};
    test_setenv("RECOMP_AC97_READY", nullptr);
    test_setenv("RECOMP_WIN_PLACEHOLDER", nullptr);
    guest_ctx().g_fs_base = saved_fs_;
    guest_ctx().g_esp = saved_esp_;
    guest_base = saved_base_;
    icall_code_range = IcallCodeRange{0, 0};
  }

  // Builds the layout from the image; the standard error text is kept in log_.
  bool init(const std::vector<uint8_t>& image) {
    ::testing::internal::CaptureStderr();
    bool ok = xbox_MemoryLayoutInit(image.data(), image.size());
    log_ = ::testing::internal::GetCapturedStderr();
    return ok;
  }
  bool logged(const std::string& text) const { return log_.find(text) != std::string::npos; }

  std::string log_;
  uint32_t saved_fs_ = 0, saved_esp_ = 0;
  uint8_t* saved_base_ = nullptr;
};

TEST_F(MemoryLayoutTest, PlacesTheImageAndTheMainThread) {
  ASSERT_TRUE(init(test_xbe_write(typical_image()))) << log_;
  ASSERT_NE(mem_base_view(), nullptr);
  EXPECT_EQ(guest_base, mem_guest_base());
  EXPECT_EQ(mem_ram_size(), 0x4000000u);

  // Headers, code, data with its zeroed tail.
  EXPECT_EQ(ld32(0x10000), 0x48454258u);
  EXPECT_EQ(ld8(0x11000), 0x90);
  EXPECT_EQ(ld8(0x127FF), 0x90);
  EXPECT_EQ(ld8(0x12800), 0);
  EXPECT_EQ(ld32(0x20000), 0x80000001u);
  EXPECT_EQ(ld32(0x27FFC), 0u);
  EXPECT_EQ(icall_code_range.lo, 0x11000u);
  EXPECT_EQ(icall_code_range.hi, 0x13000u);
  EXPECT_TRUE(logged("  [ 1] .data        VA=0x00020000 vsize=32768    raw="));
  EXPECT_TRUE(logged(" (BSS)\n"));

  // Kernel thunks and the window title went to their subsystems.
  EXPECT_EQ(rec.thunk_address, 0x20000u);
  EXPECT_EQ(rec.thunk_count, 3u);
  EXPECT_TRUE(logged("  Kernel thunks: 3 entries at Xbox VA 0x00020000\n"));
  EXPECT_EQ(rec.title, u"Test Title");

  // Toolkit region, stack, thread block, processor block, thread object.
  const MemoryLayoutInfo& info = layout_info();
  EXPECT_EQ(info.toolkit_region, 0x700000u);
  EXPECT_EQ(info.main_stack_base, 0x780000u);
  EXPECT_EQ(info.main_stack_size, 0x800000u);
  EXPECT_EQ(guest_ctx().g_esp, 0xF80000u - 16);
  EXPECT_TRUE(logged("  Stack: 8192 KB at Xbox VA 0x00780000 (ESP = 0x00F7FFF0)\n"));
  EXPECT_EQ(ld32(0x4000), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(0x4008), 0x780000u);
  EXPECT_EQ(ld32(0x4018), 0x4000u);
  EXPECT_EQ(ld32(0x4020), 0x761000u);
  EXPECT_EQ(ld32(0x4028), 0x760000u);
  EXPECT_EQ(ld32(0x760028), 0x700000u);

  // TLS: 16 raw bytes + 0x20 zero fill -> 0x30 + 4, the pointer word, fs:[4] past the block.
  EXPECT_EQ(info.main_tls_address, 0x770000u);
  EXPECT_EQ(info.main_tls_size, 0x34u);
  EXPECT_EQ(ld32(0x770000), 0x770200u);
  EXPECT_EQ(ld8(0x770004), 0xA4);
  EXPECT_EQ(ld8(0x77000F), 0xAF);
  EXPECT_EQ(ld8(0x770010), 0);
  EXPECT_EQ(ld32(0x4004), 0x770034u);
  EXPECT_TRUE(
      logged("  TLS: 52-byte block at 0x00770000, fs:[4] = 0x00770034 (index will be -13)\n"));

  // The heap starts above the stack.
  EXPECT_TRUE(logged("  Heap: 48 MB at Xbox VA 0x00F80000-0x04000000\n"));
  uint32_t block = guest_heap_alloc(64, 16);
  EXPECT_GE(block, 0xF80000u);
  EXPECT_LT(block, 0x4000000u);

  // Device apertures, the kernel stub, and the hooks of the devices.
  EXPECT_NE(info.nv2a_aperture, nullptr);
  EXPECT_NE(info.mcpx_aperture, nullptr);
  EXPECT_NE(info.flash_aperture, nullptr);
  EXPECT_TRUE(info.apu_trapped);
  EXPECT_EQ(ld32(0xFEC00130) & 0x100, 0x100u);
  EXPECT_EQ(ld32(0xFD000000), 0u);
  EXPECT_EQ(ld32(0xFF0FFFFC), 0u);
  EXPECT_EQ(ld32(0x8001003C), 0x80u);
  EXPECT_EQ(rec.nv2a_started, 1);
  EXPECT_EQ(rec.ac97_armed, 1);
  EXPECT_TRUE(logged("  APU: 0xFE800000..0xFE830000 trapped for MMIO (GP/EP DSP memory left as RAM)\n"));
  EXPECT_TRUE(logged("  RAM mirror: 28/28 views mapped (covers 1856 MB)\n")) << log_;
  EXPECT_TRUE(logged("  Tiled aperture alias verified (tiled 0xF0001000 == contiguous 0x80001000)\n"));
  EXPECT_TRUE(logged("xbox_MemoryLayoutInit: complete\n"));

  // The windows the other modules check against.
  EXPECT_TRUE(poke_address_ok(0x10000));
  EXPECT_TRUE(poke_address_ok(0x400FFFC));
  EXPECT_FALSE(poke_address_ok(0xFFFC));
  EXPECT_TRUE(poke_address_ok(0x83FFFFFC));
  EXPECT_FALSE(poke_address_ok(0x83FFFFFE));
  EXPECT_FALSE(poke_address_ok(0x90000000));
  EXPECT_TRUE(poke_address_ok(0xFE830000));
  uint32_t guest = 0;
  EXPECT_TRUE(host_to_guest_va(guest_base + 0xFD000010, &guest));
  EXPECT_EQ(guest, 0xFD000010u);
  EXPECT_FALSE(host_to_guest_va(guest_base - 1, &guest));
}

TEST_F(MemoryLayoutTest, AliasesAreViewsOfOneMemory) {
  ASSERT_TRUE(init(test_xbe_write(typical_image()))) << log_;
  // RAM and its mirrors, both ways.
  st32(0x100, 0x11223344);
  EXPECT_EQ(ld32(0x04000100), 0x11223344u);
  EXPECT_EQ(ld32(0x70000100), 0x11223344u);
  st32(0x70000200, 0x55667788);
  EXPECT_EQ(ld32(0x200), 0x55667788u);
  // The contiguous window and the tiled aperture, both ways (placed, or the log says why not).
  ASSERT_NE(layout_info().contig_window, nullptr) << log_;
  ASSERT_NE(layout_info().tiled_aperture, nullptr) << log_;
  st32(0x80001000, 0xCAFEF00D);
  EXPECT_EQ(ld32(0xF0001000), 0xCAFEF00Du);
  st32(0xF0002000, 0x0BADBEEF);
  EXPECT_EQ(ld32(0x80002000), 0x0BADBEEFu);
}

// A device thread that does not stop in time may still touch guest memory: nothing is released.
TEST_F(MemoryLayoutTest, ShutdownKeepsGuestMemoryWhileTheDeviceThreadRuns) {
  std::vector<uint8_t> image = test_xbe_write(typical_image());
  ASSERT_TRUE(init(image)) << log_;
  layout_hooks().nv2a_stop = [](uint32_t) { return false; };
  ::testing::internal::CaptureStderr();
  xbox_MemoryLayoutShutdown();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "xbox_MemoryLayoutShutdown: guest memory kept (the NV2A device thread is still "
            "running)\n");
  ASSERT_NE(mem_base_view(), nullptr);
  ASSERT_NE(layout_info().nv2a_aperture, nullptr);
  st32(0xFD800040, 0x1234);
  EXPECT_EQ(ld32(0xFD800040), 0x1234u);
  layout_hooks().nv2a_stop = [](uint32_t) { return true; };
}

TEST_F(MemoryLayoutTest, ShutdownReleasesEverythingAndAllowsANewLayout) {
  std::vector<uint8_t> image = test_xbe_write(typical_image());
  ASSERT_TRUE(init(image)) << log_;
  EXPECT_FALSE(init(image));
  EXPECT_EQ(log_, "xbox_MemoryLayoutInit: already initialized\n");

  ::testing::internal::CaptureStderr();
  xbox_MemoryLayoutShutdown();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "xbox_MemoryLayoutShutdown: released\n");
  EXPECT_EQ(mem_base_view(), nullptr);
  EXPECT_EQ(mem_ram_size(), 0u);
  EXPECT_FALSE(poke_address_ok(0x10000));
  EXPECT_EQ(rec.nv2a_stopped, 1);

  ASSERT_TRUE(init(image)) << log_;
  st32(0x100, 7);
  EXPECT_EQ(ld32(0x04000100), 7u);
}

// The stack/heap split follows the room left above the image.
struct SplitCase {
  uint32_t image_end;
  bool ok;
  uint32_t toolkit, stack_kb;
  const char* line;
};

class MemoryLayoutSplitTest : public MemoryLayoutTest,
                              public ::testing::WithParamInterface<SplitCase> {};

TEST_P(MemoryLayoutSplitTest, StackAndToolkitRegion) {
  const SplitCase& c = GetParam();
  TestXbe x;
  x.kernel_thunk = 0x11000;  // a zero word: no slots
  x.sections = {{".text", kXbeSectionExecutable, 0x11000, c.image_end - 0x11000, bytes(16, 0xC3)}};
  ASSERT_EQ(init(test_xbe_write(x)), c.ok) << log_;
  EXPECT_TRUE(logged(c.line)) << log_;
  if (!c.ok) {
    EXPECT_EQ(mem_base_view(), nullptr);
    return;
  }
  EXPECT_EQ(layout_info().toolkit_region, c.toolkit);
  EXPECT_EQ(layout_info().main_stack_size, c.stack_kb * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryLayoutSplitTest,
    ::testing::Values(
        SplitCase{0x6F0000, true, 0x700000, 8192, "  Toolkit region: 0x00700000 (image ends 0x006F0000)\n"},
        SplitCase{0x700001, true, 0x710000, 8192,
                  "  Toolkit region: 0x00710000 (image ends 0x00700001) -- moved above the image\n"},
        SplitCase{0x3E00000, false, 0, 0,
                  "  ERROR: the title image ends at 0x03E00000; with the toolkit region at "
                  "0x03E00000 that leaves 1536 KB below the end of RAM (0x04000000), less than the "
                  "1 MB stack + 1 MB heap minimum\n"},
        SplitCase{0x3D80000, true, 0x3D80000, 1024, "  Stack shrunk to 1024 KB so the heap keeps 1 MB\n"},
        SplitCase{0x2B80000, true, 0x2B80000, 4096, "  Stack shrunk to 4096 KB so the heap keeps 16 MB\n"}));

TEST_F(MemoryLayoutTest, TruncatedImageLoadsWithZeroedSections) {
  TestXbe x = typical_image();
  std::vector<uint8_t> image = test_xbe_write(x);
  // Point .data's raw bytes past the end of the file; a section outside RAM and one below the
  // headers are skipped without a line.
  test_xbe_set_section_field(image, 1, 0x0C, static_cast<uint32_t>(image.size()) - 0x10);
  ASSERT_TRUE(init(image)) << log_;
  EXPECT_TRUE(logged("  WARNING: section 1 (.data) raw data 0x"));
  EXPECT_TRUE(logged(" -- left zeroed\n"));
  EXPECT_TRUE(logged("  Loaded 1/2 sections"));
  EXPECT_TRUE(logged("  ERROR: 1 section(s) had no data in the image -- the XBE is truncated or was "
                     "read short; the title will not run\n"));
  EXPECT_EQ(ld32(0x20000), 0u);
}

TEST_F(MemoryLayoutTest, KernelThunkOutsideRamIsNotHandedOn) {
  TestXbe x = typical_image();
  x.kernel_thunk = 0x5000000;
  ASSERT_TRUE(init(test_xbe_write(x))) << log_;
  EXPECT_TRUE(logged("  WARNING: kernel thunk VA 0x"));
  EXPECT_EQ(rec.thunk_address, 0u);
  EXPECT_EQ(layout_info().kernel_thunk_address, 0u);
}

TEST_F(MemoryLayoutTest, OversizedTlsIsClampedBelowTheMainStack) {
  TestXbe x = typical_image();
  x.tls_zero_fill = 0x200000;
  ASSERT_TRUE(init(test_xbe_write(x))) << log_;
  EXPECT_TRUE(logged("does not fit below the main stack; clamped to 65536 bytes\n")) << log_;
  const MemoryLayoutInfo& info = layout_info();
  EXPECT_EQ(info.main_tls_size, 0x10000u);
  EXPECT_LE(info.main_tls_address + info.main_tls_size, info.main_stack_base);
  EXPECT_EQ(ld32(0x4004), info.main_stack_base);
  EXPECT_EQ(ld8(0x770004), 0xA4);
}

TEST_F(MemoryLayoutTest, TlsDataOutsideRamIsNotCopied) {
  TestXbe x = typical_image();
  x.tls_raw_start = 0x3FFFFF0;
  x.tls_raw_end = 0x4100000;
  ASSERT_TRUE(init(test_xbe_write(x))) << log_;
  EXPECT_TRUE(logged("is outside guest RAM; the block starts zeroed\n")) << log_;
  EXPECT_EQ(ld32(0x770000), 0x770200u);
  EXPECT_EQ(ld32(0x770004), 0u);
}

TEST_F(MemoryLayoutTest, ReservationTextNamesHowTheWindowIsHeld) {
  ASSERT_TRUE(init(test_xbe_write(typical_image()))) << log_;
  const MemoryLayoutInfo& info = layout_info();
  if (info.placeholder_base) {
    EXPECT_EQ(info.placeholder_base, mem_base_view());
    EXPECT_EQ(info.placeholder_size, 0x100000000ull);
    EXPECT_TRUE(logged(", 4096 MB held\n"));
  } else {
    // Systems without placeholder reservations (Wine) probe a free window instead.
    EXPECT_STREQ(info.reservation, "probed free window (not held; racy)");
    EXPECT_TRUE(logged("falling back"));
  }
  EXPECT_TRUE(logged("xbox_MemoryLayoutInit: complete\n"));
}

TEST_F(MemoryLayoutTest, ExtendedVirtualMemoryAboveTheMirrors) {
  test_setenv("RECOMP_EXT_VMA", "1");
  bool ok = init(test_xbe_write(typical_image()));
  test_setenv("RECOMP_EXT_VMA", nullptr);
  ASSERT_TRUE(ok) << log_;
  EXPECT_TRUE(logged("  Extended VMA: reserved ")) << log_;
  ASSERT_TRUE(ext_vma_enabled());
  uint32_t base = 0x74010000, size = 0x3000, status = 1;
  ASSERT_TRUE(ext_vma_allocate(&base, &size, 0x3000, 4, &status));
  EXPECT_EQ(status, 0u);
  st32(0x74010FFC, 0x600DF00D);
  EXPECT_EQ(ld32(0x74010FFC), 0x600DF00Du);
  ::testing::internal::CaptureStderr();
  xbox_MemoryLayoutShutdown();
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ext_vma_enabled());
}

#ifdef _WIN32
// Nothing holds the range between the probe and the mappings on this path, and the fixed base list
// asks for fixed addresses: memory that something else of the process holds there (under Wine
// even a mapping of its own host side, which the process's own query shows as free) takes the
// place of a view, and the layout goes on without it and says so. Most often, in a process that
// has done nothing else (the program builds its layout before anything else, and so does this
// test, in a process of its own), both views are there and alias each other.
TEST_F(MemoryLayoutTest, FixedAddressListWithoutAReservation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test_setenv("RECOMP_WIN_PLACEHOLDER", nullptr);
  const std::vector<uint8_t> image = test_xbe_write(typical_image());
  EXPECT_EXIT(
      {
        auto fail = [this](const char* what) {
          std::fprintf(stderr, "%s\n%s", what, log_.c_str());
          std::exit(1);
        };
        if (!init(image)) fail("the layout was not built");
        if (std::string(layout_info().reservation) != "none (fixed base list, nothing held)")
          fail("another reservation");
        if (!logged("xbox_MemoryLayoutInit: guest window reservation: none (fixed base list, "
                    "nothing held), base "))
          fail("the reservation is not reported");
        if (layout_info().contig_window == nullptr) {
          if (!logged("  WARNING: contiguous window at 0x80000000 (native ") ||
              !logged("  WARNING: tiled aperture alias not checked: contiguous window is not "
                      "mapped\n"))
            fail("the contiguous window is missing and its failure is not reported");
          std::exit(0);
        }
        if (layout_info().tiled_aperture == nullptr) fail("no tiled aperture");
        st32(0x80001000, 1);
        if (ld32(0xF0001000) != 1u) fail("the tiled aperture does not alias the window");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
