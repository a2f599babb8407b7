/*
 * Exercises constructors, a destructor, descriptor getters, byte queries and flag overrides on one
 * object block that is refilled with a known pattern before each test. Base constructors and
 * destructors are fakes, so what changes in the block is the work of the method under test, apart
 * from what a fake writes itself. The call log shows the order of the calls, and the fixed game
 * clock shows which timers were stamped.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"

namespace small_methods_test {

constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kFollower = 0x540000, kFollowerVtable = 0x541000, kDelete = 0x542000;
constexpr uint32_t kClockBits = 0x41480000u;  // 12.5
// A word that still holds this pattern after a call was not written by it.
constexpr uint32_t kFill = 0xA5A5A5A5u;

class SmallMethodsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameClock, kClockBits);
    // The count is in words, so 400 of them cover 1600 bytes, beyond the highest offset read
    // below, +1296.
    guest_fill32(kObj, kFill, 400);
  }
  // Copies the log entries added after the mark, so calls made earlier in a test do not count.
  std::vector<std::string> since(size_t mark) {
    return std::vector<std::string>(call_log().begin() + mark, call_log().end());
  }
};

TEST_F(SmallMethodsTest, TimedFollowerConstructorStopsItsTimer) {
  // The fake base sets byte +59, which must still be 1 afterwards: the derived constructor may not
  // overwrite what its base set up.
  auto& base = fake(guest_addr::PathFollower_Construct, "Base").does(
      [](GuestContext&, const FakeCall& k) { st8(k.ecx + 59, 1); });
  EXPECT_EQ(call_this(PathFollowerTimed_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base.calls()[0].ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::PathFollowerTimed_vtable);
  EXPECT_EQ(ld8(kObj + 59), 1u);
  EXPECT_EQ(ld32(kObj + 60), 0u);
  EXPECT_EQ(ld32(kObj + 64), kClockBits);
  for (uint32_t off = 68; off < 92; off += 4) EXPECT_EQ(ld32(kObj + off), kFill);
}

TEST_F(SmallMethodsTest, PathMoverDestructorDeletesAndClearsTheFollower) {
  auto& del = fake(kDelete, "Del").pops(4);
  auto& base = fake(guest_addr::SegmentObject_Destruct, "Base");
  put_vtable(kFollowerVtable, {kDelete});
  st32(kFollower, kFollowerVtable);
  st32(kObj + 1052, kFollower);
  size_t mark = call_log().size();
  EXPECT_EQ(call_this(PathMover_Destruct, kObj), 0);
  // The follower goes first, while the object is still whole; the base destructor runs last.
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Del", "Base"}));
  EXPECT_EQ(ld32(kObj), guest_data::PathMover_vtable);
  EXPECT_EQ(del.calls()[0].ecx, kFollower);
  EXPECT_EQ(del.calls()[0].args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1052), 0u);
  EXPECT_EQ(base.calls()[0].ecx, kObj);
  // No follower: straight to the base, the word not written.
  st32(kObj + 1052, 0);
  mark = call_log().size();
  call_this(PathMover_Destruct, kObj);
  EXPECT_EQ(since(mark), (std::vector<std::string>{"Base"}));
}

TEST_F(SmallMethodsTest, RidePlatformConstructorStartsThreeIdleTimers) {
  auto& base = fake(guest_addr::HandleTimedObject_Construct, "Base");
  EXPECT_EQ(call_this(RidePlatform_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base.calls()[0].ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::RidePlatform_vtable);
  // Each timer is a pair of words, the remaining time and, four bytes on, the clock value when it
  // was stopped.
  for (uint32_t t : {1188u, 1216u, 1224u}) {
    EXPECT_EQ(ld32(kObj + t), 0u) << t;
    EXPECT_EQ(ld32(kObj + t + 4), kClockBits) << t;
  }
  EXPECT_EQ(ld32(kObj + 1284), 0u);
  EXPECT_EQ(ld32(kObj + 1288), 0u);
  EXPECT_EQ(ld32(kObj + 1256), 0u);
  EXPECT_EQ(ld32(kObj + 1196), kFill);  // the set-up's
  EXPECT_EQ(ld32(kObj + 1296), kFill);
}

TEST_F(SmallMethodsTest, DescriptorGetters) {
  EXPECT_EQ(call_this(PathMover_GetClassDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::PathMover_ClassDescriptor);
  EXPECT_EQ(call_this(RidePlatform_GetClassDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::RidePlatform_ClassDescriptor);
}

TEST_F(SmallMethodsTest, ByteQueries) {
  struct Case {
    // 0x101 has a low byte of 1 but must answer 0, which shows that the whole word is compared.
    uint32_t word, al;
  } one[] = {{1, 1}, {0x101, 0}, {0, 0}, {0xFFFFFFFF, 0}};
  for (const Case& k : one) {
    st32(kObj + 1036, k.word);
    c.g_eax = 0xABCDEF00u;
    EXPECT_EQ(call_this(Object_IsWord1036One, kObj, 0u), 4);
    EXPECT_EQ(c.al(), k.al) << k.word;
  }
  // 0x1200 is the matching trap for the zero test: its low byte is zero, the word is not.
  Case zero[] = {{0, 1}, {0x1200, 0}, {0x5, 0}, {0x12345678, 0}};
  for (const Case& k : zero) {
    st32(kObj + 1068, k.word);
    // AL starts as 0xFF, so neither answer can be left over from before the call.
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(Object_IsWord1068Zero, kObj, 0u), 4);
    EXPECT_EQ(c.al(), k.al) << k.word;
  }
  st32(kObj + 1020, 0x12345678u);
  c.g_eax = 0xAABBCCDDu;
  EXPECT_EQ(call_this(Object_GetByte1020, kObj), 0);
  // Guest memory is little-endian, so the byte at +1020 is the lowest one of the word, 0x78.
  EXPECT_EQ(c.al(), 0x78u);
}

TEST_F(SmallMethodsTest, FlagOverridesSet80AndClearTheirBit) {
  struct Case {
    GuestFn fn;
    // The other bits must survive: 0x18 loses 0x10 and gains 0x80, giving 0x88, and 0xFF without
    // 0x08 is 0xF7.
    uint32_t before, after;
  } cases[] = {{Object_SetFlag80ClearFlag08, 0xFF, 0xF7},
               {Object_SetFlag80ClearFlag08, 0x0, 0x80},
               {Object_SetFlag80ClearFlag10, 0xFF, 0xEF},
               {Object_SetFlag80ClearFlag10, 0x18, 0x88}};
  for (const Case& k : cases) {
    st32(kObj + 512, k.before);
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(ld32(kObj + 512), k.after);
    EXPECT_EQ(c.g_eax, 4u);
  }
}

}  // namespace small_methods_test
