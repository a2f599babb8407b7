#include "title/platform/crt_startup.h"

#include <gtest/gtest.h>

#include "runtime/core/testing/guest_test.h"
#include "title/table/platform_functions.h"

namespace {

constexpr uint32_t kThunkTable = 0x30000;
constexpr uint32_t kKernelTarget = 0x150000;  // where the test's "kernel" answers the import

class CrtStartupTest : public GuestTest {
 protected:
  void TearDown() override {
    crt_startup_note_imports(0, 0);
    GuestTest::TearDown();
  }
  // A thunk table with PsCreateSystemThreadEx in slot 2 (after two other imports).
  void put_thunk_table() {
    put_words(kThunkTable, {0x80000031u, 0x800000BBu, 0x800000FFu, 0x80000102u, 0});
  }
};

TEST_F(CrtStartupTest, FindsTheSlotThatImportsThreadCreation) {
  put_thunk_table();
  crt_startup_note_imports(kThunkTable, 4);
  EXPECT_EQ(crt_startup_thread_import(), kThunkTable + 8);
  // Only the counted words are searched.
  crt_startup_note_imports(kThunkTable, 2);
  EXPECT_EQ(crt_startup_thread_import(), 0u);
  // An import by name (bit 31 clear) with the same low bits is not the ordinal.
  put_words(kThunkTable, {0x000000FFu, 0});
  crt_startup_note_imports(kThunkTable, 1);
  EXPECT_EQ(crt_startup_thread_import(), 0u);
  crt_startup_note_imports(0, 4);
  EXPECT_EQ(crt_startup_thread_import(), 0u);
}

// The entry point calls through the slot word as the kernel replacement rewrote it, with the ten
// stdcall arguments of PsCreateSystemThreadEx, and returns once the call returned.
TEST_F(CrtStartupTest, EntryCreatesTheFirstThreadThroughItsImport) {
  put_thunk_table();
  crt_startup_note_imports(kThunkTable, 4);
  put_words(kThunkTable + 8, {kKernelTarget});  // the installed slot
  uint32_t words[10] = {};
  fake(kKernelTarget, "PsCreateSystemThreadEx")
      .pops(40)
      .returns(0)
      .does([&](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 10; ++i) words[i] = ld32(k.esp + 4 + 4 * i);
      });
  EXPECT_EQ(call_std(Crt_Start), 0);
  ASSERT_EQ(call_log(), std::vector<std::string>{"PsCreateSystemThreadEx"});
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], kCrtMainThreadStack);
  EXPECT_EQ(words[3], 0u);  // no TLS size: the layout built the main thread's TLS
  EXPECT_EQ(words[4], words[0] + 4);
  EXPECT_EQ(words[5], kCrtTitleMainRoutine);
  EXPECT_EQ(words[6], 0u);
  EXPECT_EQ(words[7], 0u);
  EXPECT_EQ(words[8], 0u);
  EXPECT_EQ(words[9], kCrtThreadStartup);
  // The handle and id variables lie on the entry's own stack, below its return address.
  EXPECT_LT(words[0], kStackTop - 4);
  EXPECT_GE(words[0], kStackTop - 64);
}

TEST_F(CrtStartupTest, EntryWithoutTheImportStartsNothing) {
  EXPECT_EQ(call_std(Crt_Start), 0);
  EXPECT_TRUE(call_log().empty());
}

// The thread start-up runs the initialisers, then the start routine with its context, and pops
// its two arguments.
TEST_F(CrtStartupTest, ThreadStartupRunsInitialisersThenTheStartRoutine) {
  fake(kCrtGlobalInitialisers, "initialisers");
  auto& main_routine = fake(0x1C0000, "main").pops(4);
  EXPECT_EQ(call_std(Crt_ThreadStartup, 0x1C0000u, 0x1234u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"initialisers", "main"}));
  ASSERT_EQ(main_routine.count(), 1u);
  EXPECT_EQ(main_routine.call(0).args[0], 0x1234u);
}

// Until the title's routines are translated, the calls are reported and skipped.
TEST_F(CrtStartupTest, ThreadStartupGoesOnWhenNothingIsTranslated) {
  EXPECT_EQ(call_std(Crt_ThreadStartup, kCrtTitleMainRoutine, 0u), 8);
  EXPECT_EQ(c.g_esp, kStackTop);
}

}  // namespace
