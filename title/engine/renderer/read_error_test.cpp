/*
 * Runs the flag query, the file size query and the halt routine on guest memory with faked
 * callees, and checks what they pass on. For the size query the fake sits behind a kernel import
 * slot, so the path conversion between the routine and the kernel runs too. For the halt routine
 * the image load, clear, draw, swap and sleep are fakes; the sleep throws, because the routine
 * loops without end and a test could not get control back otherwise. A test sets the image, device
 * or flag first, then calls show() and reads the recorded calls.
 */
#include <bit>
#include <string>
#include <vector>

#include "runtime/core/kernel_imports.h"
#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer_front/renderer.h"
#include "title/platform/xapi_system.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace read_error_test {

constexpr uint32_t kSlots = 0x500000;
constexpr uint32_t kExport = 0x510000;
constexpr uint32_t kString = 0x520000;  // a RefString
constexpr uint32_t kChars = 0x521000;

class ReadErrorTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    kernel_import_slots_reset();
    kernel_import_slot_record(XapiSystem::kNtQueryFullAttributesFile, kSlots);
    // The import is reached through a pointer in its slot: kSlots holds kExport, the address at
    // which query() installs the fake.
    st32(kSlots, kExport);
    // A RefString begins with the address of its characters, so a test rewrites kChars and leaves
    // kString alone.
    st32(kString, kChars);
  }
  void TearDown() override {
    kernel_import_slots_reset();
    GuestTest::TearDown();
  }
  // The kernel's query: an answer status and, on success, a file of the given size.
  FakeGuestFunction& query(uint32_t status, uint64_t size) {
    // Two arguments of four bytes, popped by the callee; the second is the address of the record
    // to fill.
    return fake(kExport, "NtQueryFullAttributesFile")
        .pops(8)
        .does([status, size](GuestContext& g, const FakeCall& k) {
          uint32_t info = k.args[1];
          // The record is filled even when the status is a failure, so a routine that ignored the
          // status would pick up the size.
          guest_fill(info, 0, 56);
          guest_store64(info + 40, size);
          st32(info + 48, 0x80);
          g.g_eax = status;
        });
  }
};

TEST_F(ReadErrorTest, IsShownAnswersTheFlag) {
  for (uint32_t flag : {0u, 1u}) {
    st32(guest_data::ReadErrorShown, flag);
    // A value that neither pass expects, so a routine that left EAX alone would fail.
    c.g_eax = 77;
    EXPECT_EQ(call_std(ReadError_IsShown), 0);
    EXPECT_EQ(c.g_eax, flag);
  }
}

struct SizeCase {
  const char* what;
  uint32_t status;
  uint64_t size;
  uint32_t want;
};

TEST_F(ReadErrorTest, FileSizeIsTheLowWordOrZero) {
  // The missing file has 99 in its record but must give 0: the status decides, not the size. For
  // 0x100000010 the high word is 1 and the low word 0x10, which is the answer.
  const SizeCase cases[] = {
      {"a file", 0, 1234, 1234},
      {"an empty file", 0, 0, 0},
      {"4 GB and more", 0, 0x100000010ull, 0x10},
      {"a missing file", 0xC0000034u, 99, 0},
  };
  guest_write_string(kChars, "D:\\media\\bank.xwb");
  for (const SizeCase& k : cases) {
    SCOPED_TRACE(k.what);
    auto& q = query(k.status, k.size);
    c.g_eax = 77;
    EXPECT_EQ(call_this(RefString_GetFileSize, kString), 0);
    EXPECT_EQ(c.g_eax, k.want);
    // The kernel is asked under the drive's object name.
    uint32_t attributes = q.call(0).args[0];
    // The attributes hold at offset 4 the address of a counted string, which starts with its
    // length and has the address of its characters at offset 4.
    uint32_t name = ld32(attributes + 4);
    EXPECT_EQ(ld16(name), 21u);  // 4 + 17 characters
    EXPECT_EQ(guest_string(ld32(name + 4)), "\\??\\D:\\media\\bank.xwb");
  }
}

// A path that is already an object name gets no drive prefix: the kernel receives the same
// characters.
TEST_F(ReadErrorTest, AnObjectNameIsAskedAsItIs) {
  guest_write_string(kChars, "\\Device\\CdRom0\\a.bin");
  auto& q = query(0, 5);
  call_this(RefString_GetFileSize, kString);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(guest_string(ld32(ld32(q.call(0).args[0] + 4) + 4)), "\\Device\\CdRom0\\a.bin");
}

}  // namespace read_error_test

namespace read_error_halt_test {

constexpr uint32_t kRenderer = 0x530000;
constexpr uint32_t kDevice = 0x540000;
constexpr uint32_t kImage = 0x550000;

// Thrown by the faked sleep to leave the endless loop; it carries no data.
struct Parked {};

class ReadErrorHaltTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    st32(kRenderer + Renderer::kDevice, kDevice);
    guest_write_string(unplaced_datum(guest_unplaced_data::ReadErrorImagePath), "D:\\error.img");
    // Fourteen arguments of four bytes make the 56 bytes popped. The handler reads image_ when it
    // is called, so a test may still change it after SetUp.
    load_ = &fake_unplaced(guest_unplaced::Gfx_CreateTextureFromFileEx)
                 .pops(56)
                 .does([this](GuestContext&, const FakeCall& k) {
                   load_words_.clear();
                   // The return address lies at esp, so the first argument is at esp + 4 and the
                   // last, word 13, at esp + 56.
                   for (uint32_t i = 0; i < 14; ++i) load_words_.push_back(ld32(k.esp + 4 + 4 * i));
                   st32(load_words_[13], image_);  // the out texture
                 });
    clear_ = &fake_unplaced(guest_unplaced::Gfx_Clear).pops(24);
    // No pops here: RenderSubmit is called as cdecl, so the caller takes the twelve words off the
    // stack.
    submit_ = &fake(guest_addr::RenderSubmit, "RenderSubmit")
                   .does([this](GuestContext&, const FakeCall& k) {
                     submit_words_.clear();
                     for (uint32_t i = 0; i < 12; ++i)
                       submit_words_.push_back(ld32(k.esp + 4 + 4 * i));
                     submit_colour_ = submit_words_[11];
                   });
    swap_ = &fake_unplaced(guest_unplaced::Gfx_Swap).pops(4);
    fake(guest_addr::Xapi_Sleep, "Sleep").pops(4).does([](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.args[0], 123u);
      throw Parked{};
    });
  }
  // The routine never returns: the sleep it ends in stops the test's thread.
  void show() {
    // The exception skips the routine's normal return, so the stack pointer is put back by hand.
    uint32_t esp = c.g_esp;
    EXPECT_THROW(call_std(ReadError_ShowAndHalt), Parked);
    c.g_esp = esp;
  }
  uint32_t image_ = kImage;
  uint32_t submit_colour_ = 0;
  std::vector<uint32_t> load_words_;    // all fourteen arguments of the image load
  std::vector<uint32_t> submit_words_;  // all twelve arguments of the draw
  FakeGuestFunction* load_ = nullptr;
  FakeGuestFunction* clear_ = nullptr;
  FakeGuestFunction* submit_ = nullptr;
  FakeGuestFunction* swap_ = nullptr;
};

// The image of the title's data loaded for the renderer's device (512 x 512 DXT1), the colour
// channels cleared to black, the image drawn over the 640 x 480 screen, the frame presented.
TEST_F(ReadErrorHaltTest, ShowsTheImageOverABlackScreenPresentsAndSleeps) {
  show();
  EXPECT_EQ(ld32(guest_data::ReadErrorShown), 1u);
  ASSERT_EQ(load_->count(), 1u);
  const FakeCall& l = load_->call(0);
  EXPECT_EQ(l.args[0], kDevice);
  EXPECT_EQ(guest_string(l.args[1]), "D:\\error.img");
  EXPECT_EQ(l.args[2], 512u);
  EXPECT_EQ(l.args[3], 512u);
  EXPECT_EQ(l.args[4], 1u);
  EXPECT_EQ(l.args[6], 0xCu);
  ASSERT_EQ(clear_->count(), 1u);
  EXPECT_EQ(clear_->call(0).args[2], 0xF0u);
  EXPECT_EQ(clear_->call(0).args[3], 0u);
  EXPECT_EQ(std::bit_cast<float>(clear_->call(0).args[4]), 1.0f);
  ASSERT_EQ(submit_->count(), 1u);
  const FakeCall& s = submit_->call(0);
  EXPECT_EQ(s.args[0], kImage);
  EXPECT_EQ(std::bit_cast<float>(s.args[3]), 640.0f);
  EXPECT_EQ(std::bit_cast<float>(s.args[4]), 480.0f);
  EXPECT_EQ(s.args[5], 0u);
  EXPECT_EQ(s.args[7], 640u);
  EXPECT_EQ(submit_colour_, 0x808080FFu);
  ASSERT_EQ(swap_->count(), 1u);
  EXPECT_EQ(swap_->call(0).args[0], 0u);
}

// Every argument of the three library calls: the load with usage 0, pool 0, the library's
// default filters, no colour key, information or palette; the clear of no rectangles at depth
// 1 and stencil 0; the draw at the screen's origin, flags and parameter 0, 640 x 480 texels.
TEST_F(ReadErrorHaltTest, PassesTheLibraryEveryArgumentItExpects) {
  show();
  ASSERT_EQ(load_words_.size(), 14u);
  const uint32_t out = load_words_[13];
  // The path and the out address are compared with themselves in this list. The path is checked on
  // its own afterwards; the out address is a stack local with no fixed value to expect.
  EXPECT_EQ(load_words_, (std::vector<uint32_t>{kDevice, load_words_[1], 512, 512, 1, 0, 0xC, 0,
                                                0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, out}));
  EXPECT_EQ(load_words_[1], unplaced_datum(guest_unplaced_data::ReadErrorImagePath));
  const FakeCall& k = clear_->call(0);
  EXPECT_EQ((std::vector<uint32_t>(k.args, k.args + 6)),
            (std::vector<uint32_t>{0, 0, 0xF0, 0, std::bit_cast<uint32_t>(1.0f), 0}));
  // The arguments are compared as raw words; 0.0f has all bits clear, so the screen origin reads
  // as plain zeros.
  EXPECT_EQ(submit_words_,
            (std::vector<uint32_t>{kImage, 0, 0, std::bit_cast<uint32_t>(640.0f),
                                   std::bit_cast<uint32_t>(480.0f), 0, 0, 640, 480, 0, 0,
                                   0x808080FFu}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Gfx_CreateTextureFromFileEx", "Gfx_Clear",
                                                  "RenderSubmit", "Gfx_Swap", "Sleep"}));
}

// The out texture starts empty: a loader that fails without writing it leaves no image, whatever
// the stack held before.
TEST_F(ReadErrorHaltTest, ALoaderThatLeavesTheOutTextureAloneMeansNoImage) {
  load_ = &fake_unplaced(guest_unplaced::Gfx_CreateTextureFromFileEx).pops(56).returns(0x80004005u);
  // Dirties the stack below esp, where the routine's local will lie. Without the routine's own
  // zeroing the texture would read 0xABABABAB and be drawn as an image.
  guest_fill(c.g_esp - 0x400, 0xAB, 0x400);
  show();
  ASSERT_EQ(clear_->count(), 1u);
  EXPECT_EQ(clear_->call(0).args[3], 0x00FFFFFFu);
  EXPECT_EQ(submit_->count(), 0u);
  EXPECT_EQ(swap_->count(), 1u);
}

TEST_F(ReadErrorHaltTest, WithoutTheImageTheScreenIsClearedWhiteAndPresented) {
  image_ = 0;
  show();
  ASSERT_EQ(clear_->count(), 1u);
  EXPECT_EQ(clear_->call(0).args[3], 0x00FFFFFFu);
  EXPECT_EQ(submit_->count(), 0u);
  EXPECT_EQ(swap_->count(), 1u);
}

// The renderer is there but its device is zero. show() still expects the sleep to be reached.
TEST_F(ReadErrorHaltTest, WithoutADeviceNothingIsDrawnButTheFlagIsSet) {
  st32(kRenderer + Renderer::kDevice, 0);
  show();
  EXPECT_EQ(ld32(guest_data::ReadErrorShown), 1u);
  EXPECT_EQ(load_->count(), 0u);
  EXPECT_EQ(swap_->count(), 0u);
}

// With the flag set beforehand the whole drawing branch is skipped, even though a device is
// present.
TEST_F(ReadErrorHaltTest, ALaterCallerOnlySleeps) {
  st32(guest_data::ReadErrorShown, 1);
  show();
  EXPECT_EQ(load_->count(), 0u);
  EXPECT_EQ(clear_->count(), 0u);
  EXPECT_EQ(swap_->count(), 0u);
}

}  // namespace read_error_halt_test
