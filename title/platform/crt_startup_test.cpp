#include "title/platform/crt_startup.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_startup_test {

constexpr uint32_t kThunkTable = 0x30000;
constexpr uint32_t kKernelTarget = 0x150000;  // where the test's "kernel" answers the import
constexpr uint32_t kOtherImport = 0x150040;   // the kernel entry of every other import

// The initialiser walk finds no title image in the test's guest memory and runs nothing.
const char kInitialisersLine[] = "  [CRT] no global initialisers run: no title image is loaded\n";
// The title's main routine, faked by name: it records that it ran after the initialisers.
const char kTitleMainLine[] = "  [TEST] the title's main routine\n";

class CrtStartupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    kernel_import_slots_reset();
  }
  void fake_title_main() {
    fake_unplaced("TitleMain").does([](GuestContext&, const FakeCall&) {
      std::fputs(kTitleMainLine, stderr);
    });
  }
  void TearDown() override {
    kernel_import_slots_reset();
    GuestTest::TearDown();
  }
  // The title's thunk table as the kernel replacement installed it: PsCreateSystemThreadEx in
  // slot 2, between other imports.
  void install_thunk_table() {
    const uint32_t ordinals[] = {0x31, 0xBB, CrtStart::kCreateThreadOrdinal, 0x102};
    for (uint32_t i = 0; i < 4; ++i) kernel_import_slot_record(ordinals[i], kThunkTable + 4 * i);
    put_words(kThunkTable, {kOtherImport, kOtherImport, kKernelTarget, kOtherImport});
  }
};

// The entry point calls through the slot of PsCreateSystemThreadEx and no other.
TEST_F(CrtStartupTest, EntryCallsThroughTheSlotThatImportsThreadCreation) {
  install_thunk_table();
  fake(kOtherImport, "other").returns(0);
  fake(kKernelTarget, "PsCreateSystemThreadEx").pops(40).returns(0);
  EXPECT_EQ(call_std(Crt_Start), 0);
  EXPECT_EQ(call_log(), std::vector<std::string>{"PsCreateSystemThreadEx"});
}

// The entry point calls through the slot word as the kernel replacement rewrote it, with the ten
// stdcall arguments of PsCreateSystemThreadEx, and returns once the call returned. It names
// itself as the thread's start routine.
TEST_F(CrtStartupTest, EntryCreatesTheFirstThreadThroughItsImport) {
  install_thunk_table();
  uint32_t words[10] = {};
  auto& create = fake(kKernelTarget, "PsCreateSystemThreadEx")
                     .pops(40)
                     .returns(0)
                     .does([&](GuestContext&, const FakeCall& k) {
                       for (uint32_t i = 0; i < 10; ++i) words[i] = ld32(k.esp + 4 + 4 * i);
                     });
  EXPECT_EQ(call_std(Crt_Start), 0);
  ASSERT_EQ(call_log(), std::vector<std::string>{"PsCreateSystemThreadEx"});
  EXPECT_EQ(create.call(0).ret, guest_addr::Crt_Start + 1);
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], CrtStart::kMainThreadStack);
  EXPECT_EQ(words[3], 0u);  // no TLS size: the layout built the main thread's TLS
  EXPECT_EQ(words[4], words[0] + 4);
  EXPECT_EQ(words[5], 0u);
  EXPECT_EQ(words[6], 0u);
  EXPECT_EQ(words[7], 0u);
  EXPECT_EQ(words[8], 0u);
  EXPECT_EQ(words[9], guest_addr::Crt_Start);
  // The handle and id variables lie on the entry's own stack, below its return address.
  EXPECT_LT(words[0], kStackTop - 4);
  EXPECT_GE(words[0], kStackTop - 64);

  // The kernel ran no thread: the next entry is a new start, not the thread's start-up.
  EXPECT_EQ(call_std(Crt_Start), 0);
  EXPECT_EQ(create.count(), 2u);
}

TEST_F(CrtStartupTest, EntryWithoutTheImportStartsNothing) {
  EXPECT_EQ(call_std(Crt_Start), 0);
  EXPECT_TRUE(call_log().empty());
}

// The kernel runs the first thread inline: it enters the start routine (the entry point) as a
// stdcall routine of the two start contexts, which runs the thread's start-up and pops them.
TEST_F(CrtStartupTest, TheKernelEntersTheEntryPointAsTheFirstThreadsStartRoutine) {
  install_thunk_table();
  uint32_t esp_change = 1;
  fake(kKernelTarget, "PsCreateSystemThreadEx")
      .pops(40)
      .returns(0)
      .does([&](GuestContext& g, const FakeCall& k) {
        const uint32_t esp = g.g_esp;
        g.icall_std(0u, ld32(k.esp + 40), ld32(k.esp + 24), ld32(k.esp + 28));
        esp_change = g.g_esp - esp;
      });
  fake_title_main();
  testing::internal::CaptureStderr();
  EXPECT_EQ(call_std(Crt_Start), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(esp_change, 0u) << "the start routine popped its two contexts";
  EXPECT_EQ(err, std::string(kInitialisersLine) + kTitleMainLine);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"PsCreateSystemThreadEx", "TitleMain"}));
}

// A float routine of the title's libraries whose result shows the precision control: the first
// component of (0.1, 1.1, 2.9, 1) times a matrix whose first column is (7.3, 0.3, 5.1, 4.3),
// ((0.1 x 7.3 + 1.1 x 0.3) + 2.9 x 5.1) + 4.3 over floats, worked out with exact fractions:
// 0x41A13333 with the sums kept as doubles (0x037F), 0x41A13334 with each step rounded to 24 bits
// (0x007F).
constexpr uint32_t kTransformOut = 0x510000;
constexpr uint32_t kTransformIn = 0x510020;
constexpr uint32_t kTransformMatrix = 0x510040;
constexpr uint32_t kKeptBits = 0x41A13333;
constexpr uint32_t kSingleBits = 0x41A13334;

// The transform called as title code calls it, on the calling thread's registers.
uint32_t transform_bits(GuestContext& g) {
  g.icall_std(0u, guest_addr::Xgx_Vec3Transform, kTransformOut, kTransformIn, kTransformMatrix);
  return bits(ldf32(kTransformOut));
}

// From its thread start-up on, the title's main thread runs at single precision: the initialisers
// and the main routine see the control word 0x007F and the title's float code rounds each step to
// 24 bits, where the same code rounded only its stores before. A thread the title creates then
// starts from the start-up word 0x037F, as every new thread does.
TEST_F(CrtStartupTest, TheTitlesMainThreadRunsAtSinglePrecisionFromItsStartup) {
  install_thunk_table();
  put_floats(kTransformIn, {0.1f, 1.1f, 2.9f});
  put_floats(kTransformMatrix, {7.3f, 0.0f, 0.0f, 0.0f, 0.3f, 0.0f, 0.0f, 0.0f, 5.1f, 0.0f, 0.0f,
                                0.0f, 4.3f, 0.0f, 0.0f, 0.0f});
  ASSERT_EQ(c.g_fpu_cw, 0x037Fu);
  EXPECT_EQ(transform_bits(c), kKeptBits);

  fake(kKernelTarget, "PsCreateSystemThreadEx")
      .pops(40)
      .returns(0)
      .does([&](GuestContext& g, const FakeCall& k) {
        g.icall_std(0u, ld32(k.esp + 40), ld32(k.esp + 24), ld32(k.esp + 28));
      });
  uint32_t initialisers_cw = 0;
  fake_unplaced("Crt_RunInitialisers").does([&](GuestContext& g, const FakeCall&) {
    initialisers_cw = g.g_fpu_cw;
  });
  uint32_t main_cw = 0, main_bits = 0, worker_cw = 0, worker_bits = 0;
  fake_unplaced("TitleMain").does([&](GuestContext& g, const FakeCall&) {
    main_cw = g.g_fpu_cw;
    main_bits = transform_bits(g);
    std::thread worker([&] {
      GuestContext& w = guest_ctx();
      w.g_esp = kStackBase + kStackSize / 2;  // a stack of its own, below the main thread's
      worker_cw = w.g_fpu_cw;
      worker_bits = transform_bits(w);
    });
    worker.join();
  });
  EXPECT_EQ(call_std(Crt_Start), 0);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"PsCreateSystemThreadEx", "Crt_RunInitialisers", "TitleMain"}));
  EXPECT_EQ(initialisers_cw, CrtStart::kTitleFpuControlWord);
  EXPECT_EQ(main_cw, 0x007Fu);
  EXPECT_EQ(main_bits, kSingleBits);
  EXPECT_EQ(worker_cw, 0x037Fu);
  EXPECT_EQ(worker_bits, kKeptBits);
}

// The thread start-up runs the initialisers, then the title's main routine.
TEST_F(CrtStartupTest, ThreadStartupRunsInitialisersThenTheMainRoutine) {
  fake_title_main();
  testing::internal::CaptureStderr();
  EXPECT_EQ(call_std(Crt_ThreadStartup, 0u, 0u), 8);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string(kInitialisersLine) + kTitleMainLine);
}

TEST_F(CrtStartupTest, ThreadStartupGoesOnWhenNothingIsTranslated) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(call_std(Crt_ThreadStartup, 0u, 0u), 8);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(c.g_esp, kStackTop);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace crt_startup_test
