#include "title/platform/crt_startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
