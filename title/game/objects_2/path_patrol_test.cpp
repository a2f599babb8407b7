/*
 * Runs the path patrol object's guest routines on hand-laid guest memory, with the engine calls
 * replaced by fakes that record their arguments. The fixture supplies two float constants and the
 * animation and model entry fakes shared by the transition and walk tests. Results are read from
 * fields at fixed offsets from kSelf, from the x87 stack for floats and from EAX for descriptors.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace path_patrol_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kOwnedVtable = 0x510000;
constexpr uint32_t kArea = 0x520000;
constexpr uint32_t kPoints = 0x521000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kFn = 0x600000;

class PathPatrolTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwo, 2.0f);  // the short-transition limit
    // One stack argument takes 4 bytes and two take 8; a fake that popped another amount would
    // leave the guest stack pointer wrong for its caller.
    anim = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    entry = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  }
  FakeGuestFunction *anim, *entry;
};

TEST_F(PathPatrolTest, TransitionSetsTheSteeringByDuration) {
  struct Case { float d; uint32_t flags; uint32_t mode; };
  // Below 2.0 the mode is 7 with flag bit 0 set and 2 without it. From 2.0 up it is 0, and NaN
  // lands there too because it never compares as less.
  const Case cases[] = {
      {0.0f, 0, 2}, {0.0f, 1, 7}, {1.999f, 0, 2}, {-3.0f, 1, 7},
      {2.0f, 1, 0},                // equal to the limit
      {3.0f, 0, 0}, {std::nanf(""), 1, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    // Bit 8 is set in each case, so a routine that tested the whole word instead of bit 0 would
    // give 7 where 2 is expected.
    st32(kSelf + 952, k.flags | 0x100);
    st32(kSelf + 588, 0x16000004);
    EXPECT_EQ(call_this(PathPatrolObject_EnterTransition, kSelf, k.d, 12u), 8);
    EXPECT_EQ(ld32(kSelf + 1244), k.mode) << k.d;
    EXPECT_EQ(ld32(kSelf + 1216), 12u);
    // Compared as bits because NaN is not equal to itself.
    EXPECT_EQ(ld32(kSelf + 1212), std::bit_cast<uint32_t>(k.d));
    EXPECT_EQ(ld32(kSelf + 588), 0u);
    EXPECT_EQ(ld32(kSelf + 956), 6u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Entry"}));
    EXPECT_EQ(anim->call(0).args[0], 0x090000AEu);
    EXPECT_EQ(entry->call(0).ecx, kSelf);
    EXPECT_EQ(entry->call(0).args[0], kSelf + 1212);
    EXPECT_EQ(entry->call(0).args[1], 0u);
  }
}

TEST_F(PathPatrolTest, TransitionFromStackComparesWithTheCallersValue) {
  struct Case { double top; float d; uint32_t mode; };
  // Mode 0 needs a duration above the caller's value, as 6.0 against 5.0; equality counts as short
  // here, unlike with the fixed limit.
  const Case cases[] = {{5.0, 5.0f, 2}, {5.0, 6.0f, 0}, {0.0, 0.0f, 2}, {4.0, 1.0f, 2}};
  for (const Case& k : cases) {
    st32(kSelf + 952, 0);
    // The 9.0 lies under the compared value, so finding it on top afterwards proves that exactly
    // one entry was popped.
    c.fpush(9.0);
    c.fpush(k.top);
    EXPECT_EQ(icall_this(guest_addr::PathPatrolObject_EnterTransitionFromStack, kSelf, k.d, 7u), 8);
    EXPECT_EQ(ld32(kSelf + 1244), k.mode);
    EXPECT_EQ(c.fpop(), 9.0);  // the caller's value is gone
    EXPECT_EQ(ld32(kSelf + 956), 6u);
  }
}

TEST_F(PathPatrolTest, WalkEntry) {
  for (uint32_t flags : {0u, 1u}) {
    st32(kSelf + 588, 5);
    stf32(kSelf + 1212, 3.0f);
    EXPECT_EQ(call_this(PathPatrolObject_EnterWalk, kSelf), 0);
    EXPECT_EQ(ld32(kSelf + 588), 0u);
    EXPECT_EQ(ld32(kSelf + 1212), 0u);
    EXPECT_EQ(anim->calls().back().args[0], 0x09000003u);
    EXPECT_EQ(entry->calls().back().args[0], kSelf + 1212);
    EXPECT_EQ(ld32(kSelf + 956), 7u);
    // Stored after the checks, so a call sees the flags of the pass before: the second pass runs
    // with 0 and the call after the loop with 1, which gives mode 7.
    st32(kSelf + 952, flags);
  }
  EXPECT_EQ(call_this(PathPatrolObject_EnterWalk, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1244), 7u);
}

TEST_F(PathPatrolTest, AttackRangeDoublesForStates17And18) {
  stf32(guest_data::Float_2FB8E8, 3.5f);
  EXPECT_EQ(call_this(PathPatrolObject_AttackRange, 0u), 0);
  EXPECT_EQ(c.fpop(), 3.5);
  st32(guest_data::ActiveCharacter, kChar);
  for (uint8_t in : {0, 1}) {
    auto& test = fake(guest_addr::Character_IsInState17Or18, "In").returns(in);
    EXPECT_EQ(call_this(PathPatrolObject_AttackRange, 0u), 0);
    EXPECT_EQ(c.fpop(), in ? 7.0 : 3.5);
    EXPECT_EQ(test.call(0).ecx, kChar);
  }
}

TEST_F(PathPatrolTest, DestructorDeletesTheOwnedRecordsOnce) {
  put_object(kArea, kOwnedVtable);
  put_object(kPoints, kOwnedVtable);
  st32(kOwnedVtable, kFn);
  std::vector<uint32_t> deleted;
  // Both records share one table, whose first slot leads here, so ECX tells which record is being
  // deleted.
  fake(kFn, "Delete").pops(4).does([&](GuestContext&, const FakeCall& q) {
    EXPECT_EQ(q.args[0], 1u);
    deleted.push_back(q.ecx);
  });
  fake(guest_addr::GameObject_Destruct, "Base");
  put_words(kSelf + 1232, {kArea, kPoints});
  EXPECT_EQ(call_this(PathPatrolObject_Destruct, kSelf), 0);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{kArea, kPoints}));
  EXPECT_EQ(ld32(kSelf), guest_data::PathPatrolObject_vtable);
  EXPECT_EQ(ld32(kSelf + 1232), 0u);
  EXPECT_EQ(ld32(kSelf + 1236), 0u);
  EXPECT_EQ(call_log().back(), "Base");
  // The first run left both pointers at 0, which is what keeps a second run from deleting the
  // records again.
  deleted.clear();
  EXPECT_EQ(call_this(PathPatrolObject_Destruct, kSelf), 0);
  EXPECT_TRUE(deleted.empty());
}

TEST_F(PathPatrolTest, TypeDescriptorGetters) {
  EXPECT_EQ(call_this(GetTypeDescriptor_2FB66C, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor2FB66C);
  EXPECT_EQ(call_this(GetTypeDescriptor_2FB67C, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor2FB67C);
  EXPECT_EQ(call_this(GetTypeDescriptor_2FB64C, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor2FB64C);
}

}  // namespace path_patrol_test
