#include "title/platform/crt_exit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/process_end.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_exit_test {

// Exit routines and element destructors of the test (scratch code addresses).
constexpr uint32_t kRoutineA = 0x600000;
constexpr uint32_t kRoutineB = 0x600010;
constexpr uint32_t kRoutineC = 0x600020;
constexpr uint32_t kElementDtor = 0x600100;
constexpr uint32_t kArray = 0x500000;

class CrtExitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    crt_exit_list_reset();
  }
  void TearDown() override {
    crt_exit_list_reset();
    GuestTest::TearDown();
  }
};

TEST_F(CrtExitTest, AtexitAppendsInOrderAndAnswersZero) {
  for (uint32_t routine : {kRoutineA, kRoutineB, kRoutineC}) {
    c.g_eax = 0xDEAD;
    EXPECT_EQ(call_std(Crt_atexit, routine), 0);  // cdecl: the caller removes the argument
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(crt_exit_list(), (std::vector<uint32_t>{kRoutineA, kRoutineB, kRoutineC}));
}

TEST_F(CrtExitTest, ExitWalkRunsTheListBackwardsOnceEach) {
  auto& a = fake(kRoutineA, "A");
  auto& b = fake(kRoutineB, "B");
  auto& cc = fake(kRoutineC, "C");
  for (uint32_t routine : {kRoutineA, kRoutineB, kRoutineC}) call_std(Crt_atexit, routine);
  uint32_t esp = c.g_esp;
  crt_run_exit_routines(c, guest_addr::Crt_exit + 1);
  EXPECT_EQ(c.g_esp, esp);
  ASSERT_EQ(call_log().size(), 3u);
  EXPECT_EQ(call_log()[0], "C");
  EXPECT_EQ(call_log()[1], "B");
  EXPECT_EQ(call_log()[2], "A");
  EXPECT_EQ(a.call(0).ret, guest_addr::Crt_exit + 1);
  EXPECT_EQ(b.count(), 1u);
  EXPECT_EQ(cc.count(), 1u);
  EXPECT_TRUE(crt_exit_list().empty());
  // A second walk finds nothing left.
  crt_run_exit_routines(c, guest_addr::Crt_exit + 1);
  EXPECT_EQ(call_log().size(), 3u);
}

TEST_F(CrtExitTest, RoutineRegisteredDuringTheWalkRunsNext) {
  fake(kRoutineA, "A");
  fake(kRoutineC, "C");
  fake(kRoutineB, "B").does([](GuestContext& g, const FakeCall&) {
    g.icall_cdecl(kRoutineB + 1, guest_addr::Crt_atexit, kRoutineC);
  });
  call_std(Crt_atexit, kRoutineA);
  call_std(Crt_atexit, kRoutineB);
  crt_run_exit_routines(c, guest_addr::Crt_exit + 1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"B", "C", "A"}));
}

TEST_F(CrtExitTest, ArrayDestructRunsLastElementFirstAndPops16) {
  struct Case {
    uint32_t size;
    uint32_t count;
  };
  for (Case k : {Case{72, 3}, Case{8, 1}, Case{8, 0}}) {
    auto& dtor = fake(kElementDtor, "dtor");
    EXPECT_EQ(call_std(Crt_ArrayDestruct, kArray, k.size, k.count, kElementDtor), 16) << k.size;
    ASSERT_EQ(dtor.count(), k.count);
    for (uint32_t i = 0; i < k.count; ++i) {
      EXPECT_EQ(dtor.call(i).ecx, kArray + (k.count - 1 - i) * k.size) << i;
      EXPECT_EQ(dtor.call(i).ret, guest_addr::Crt_ArrayDestruct + 1);
    }
  }
}

using CrtExitDeathTest = CrtExitTest;

TEST_F(CrtExitDeathTest, ExitRunsTheRoutinesAndEndsWithTheStatus) {
  map(kRoutineA, [] { std::fputs("routine A\n", stderr); guest_ctx().ret(0); });
  call_std(Crt_atexit, kRoutineA);
  EXPECT_EXIT(call_std(Crt_exit, 7u), ::testing::ExitedWithCode(7), "routine A");
}

// The exit ends through the process's one end: after a failure the program told (a stop whose box
// waits on another thread), with that failure's code, whatever the status; the summary of the
// skipped calls is out before the end, which runs no exit handler that would print it.
TEST_F(CrtExitDeathTest, ExitEndsWithTheCodeOfAFailureToldBeforeAndSumsUpTheSkippedCalls) {
  EXPECT_EXIT(
      {
        failure_told(3);
        call_std(Crt_exit, 0u);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(
      {
        icall_report_unplaced("CrtExitTest_NotTranslated");
        call_std(Crt_exit, 0u);
      },
      ::testing::ExitedWithCode(0), "\\[ICALL\\] summary of skipped calls: 1 call\\(s\\)\n");
}

}  // namespace crt_exit_test
