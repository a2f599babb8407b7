/*
 * Runs the teardown routines, the creator and the small getters on objects planted at fixed guest
 * addresses, and checks what each leaves in memory and registers. The fixture swaps the base
 * destructor, the free routine and the owned objects' slot 0 for recording fakes, so the call log
 * gives the order of teardown steps. Field offsets are written as plain numbers instead of the
 * class constants, so a shifted constant in the tested code makes a case fail.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace class_teardown_test {

// The blocks lie 0x10000 apart, so the largest field offset used here, 1252, stays well inside its
// own object.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kOwnedA = 0x510000;
constexpr uint32_t kOwnedB = 0x520000;
constexpr uint32_t kOwnedVtable = 0x530000;
constexpr uint32_t kDeleteA = 0x540000;  // slot 0 of the owned objects: records its object
constexpr uint32_t kDeleteB = 0x540010;

class ClassTeardownTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    base_ = &fake(guest_addr::GameObject_Destruct, "BaseDestruct");
    free_ = &fake(guest_addr::MemFree, "MemFree");
    // Slot 0 takes one stack argument, the delete flag, and removes it itself, hence the 4 bytes
    // popped.
    del_ = &fake(kDeleteA, "DeleteOwned").pops(4);
    put_vtable(kOwnedVtable, {kDeleteA});
  }
  FakeGuestFunction* base_;
  FakeGuestFunction* free_;
  FakeGuestFunction* del_;
};

// Both deletes log the same name, so the order of the two fields shows only in ECX: the object
// from +1228 comes first, the one from +1232 second.
TEST_F(ClassTeardownTest, PointWandererReleasesAreaRefThenPointListThenRunsBase) {
  put_object(kOwnedA, kOwnedVtable);
  put_object(kOwnedB, kOwnedVtable);
  st32(kObj + 1228, kOwnedA);
  st32(kObj + 1232, kOwnedB);
  EXPECT_EQ(call_this(PointWanderer_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::PointWanderer_vtable);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DeleteOwned", "DeleteOwned", "BaseDestruct"}));
  EXPECT_EQ(del_->call(0).ecx, kOwnedA);
  EXPECT_EQ(del_->call(1).ecx, kOwnedB);
  // The flag 1 asks the owned object to destroy and also free itself.
  EXPECT_EQ(del_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1228), 0u);
  EXPECT_EQ(ld32(kObj + 1232), 0u);
  EXPECT_EQ(base_->call(0).ecx, kObj);
}

TEST_F(ClassTeardownTest, PointWandererWithoutOwnedObjectsOnlyRunsBase) {
  // The second entry forwards to the first, so both must leave the same vtable and the same log.
  for (GuestFn fn : {PointWanderer_Destruct, PointWandererVariant_DestructEntry}) {
    clear_calls();
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseDestruct"}));
    EXPECT_EQ(ld32(kObj), guest_data::PointWanderer_vtable);
  }
}

// Field +1228 stays empty, so the two deletes come from +1252 in the derived step and +1232 in the
// point wanderer step.
TEST_F(ClassTeardownTest, PathWandererReleasesFollowerThenRunsPointWandererSteps) {
  put_object(kOwnedA, kOwnedVtable);
  put_object(kOwnedB, kOwnedVtable);
  st32(kObj + 1252, kOwnedA);
  st32(kObj + 1232, kOwnedB);
  EXPECT_EQ(call_this(PathWanderer_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DeleteOwned", "DeleteOwned", "BaseDestruct"}));
  EXPECT_EQ(del_->call(0).ecx, kOwnedA);
  EXPECT_EQ(del_->call(1).ecx, kOwnedB);
  EXPECT_EQ(ld32(kObj + 1252), 0u);
  EXPECT_EQ(ld32(kObj), guest_data::PointWanderer_vtable);  // the base step stores its own
}

TEST_F(ClassTeardownTest, SinkingAndOwnerObjectsReleaseTheirOwnedObject) {
  struct Case {
    GuestFn fn;
    uint32_t field;
    uint32_t vtable;
  };
  // The faked base destructor stores no vtable, so the one written by the tested destructor is
  // still readable afterwards.
  for (const Case& k : {Case{SinkingBehaviourObject_Destruct, 1224, guest_data::SinkingBehaviourObject_vtable},
                        Case{OwnerObject_Destruct, 1020, guest_data::OwnerObject_vtable}}) {
    clear_calls();
    put_object(kOwnedA, kOwnedVtable);
    st32(kObj + k.field, kOwnedA);
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(ld32(kObj), k.vtable);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"DeleteOwned", "BaseDestruct"}));
    EXPECT_EQ(ld32(kObj + k.field), 0u);
    clear_calls();
    // A second run on the same object finds the field cleared by the first and must not delete
    // again.
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseDestruct"}));
  }
}

// The links are ten words from +1020 to +1056. Filling index 1 (+1024) and index 9 (+1056) covers
// the last slot and leaves empty ones between, which must be skipped.
TEST_F(ClassTeardownTest, LinkSetMarksOnlyLinkedObjectsAndEmptiesEveryLink) {
  st32(kObj + 1024, kOwnedA);
  st32(kObj + 1056, kOwnedB);
  EXPECT_EQ(call_this(LinkSetObject_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::LinkSetObject_vtable);
  EXPECT_EQ(ld8(kOwnedA + 1033), 1u);
  EXPECT_EQ(ld8(kOwnedB + 1033), 1u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(ld32(kObj + 1020 + 4 * i), 0u) << i;
  ASSERT_EQ(base_->count(), 1u);
  EXPECT_EQ(base_->call(0).ecx, kObj);
  EXPECT_EQ(base_->call(0).ret, kTestReturn);  // a jump: the base returns to our caller
}

TEST_F(ClassTeardownTest, DeletingDestructorsFreeOnlyWithBitZero) {
  struct Case {
    GuestFn fn;
    uint32_t vtable;
  };
  // The path wanderer expects the point wanderer's vtable, because its destructor ends in that
  // class's destructor, which overwrites the first store.
  for (const Case& k : {Case{SinkingBehaviourObject_Delete, guest_data::SinkingBehaviourObject_vtable},
                        Case{PointWanderer_Delete, guest_data::PointWanderer_vtable},
                        Case{PointWandererVariant_Delete, guest_data::PointWanderer_vtable},
                        Case{PathWanderer_Delete, guest_data::PointWanderer_vtable}}) {
    expect_deleting_dtor(k.fn, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
      EXPECT_EQ(ld32(self), k.vtable);
      EXPECT_EQ(base_->calls().back().ecx, self);
    });
  }
}

TEST_F(ClassTeardownTest, PlainBehaviourObjectCreator) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  auto& ctor = fake(guest_addr::BehaviourObject_Construct, "Construct");
  for (GuestFn fn : {PlainBehaviourObject_Create, PlainBehaviourObject_CreateEntry}) {
    clear_calls();
    // Wiping the vtable word keeps the second pass from succeeding on what the first one stored.
    st32(kObj, 0);
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Construct"}));
    EXPECT_EQ(alloc.call(0).args[0], 1232u);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(ctor.call(0).ecx, kObj);
    EXPECT_EQ(ld32(kObj), guest_data::PlainBehaviourObject_vtable);
  }
  clear_calls();
  // When allocation gives 0, the constructor and the vtable store are skipped and the caller gets
  // 0.
  alloc.returns(0);
  EXPECT_EQ(call_std(PlainBehaviourObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
}

TEST_F(ClassTeardownTest, TypeGettersAndSmallAnswers) {
  struct Case {
    GuestFn fn;
    uint32_t want;
  };
  // The ten descriptors lie 16 bytes apart from the first.
  const GuestFn getters[] = {TypeGetter30570C, TypeGetter30571C, TypeGetter30572C, TypeGetter30573C,
                             TypeGetter30574C, TypeGetter30575C, TypeGetter30576C, TypeGetter30577C,
                             TypeGetter30578C, TypeGetter30579C};
  // Getter i must answer the first descriptor plus 16 * i, so index 3 gives an address 48 bytes
  // on.
  for (uint32_t i = 0; i < 10; ++i) {
    // Clearing EAX first means an answer left over from the previous getter cannot pass.
    c.g_eax = 0;
    EXPECT_EQ(call_this(getters[i], kObj), 0);
    EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor30570C + 16 * i) << i;
  }
  for (const Case& k : {Case{ReturnHundred, 100u}}) {
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
  // The argument's value does not matter, but its 4 bytes must be popped, which is the 4 that the
  // call returns.
  EXPECT_EQ(call_this(ReturnFourPop4, kObj, 0x55u), 4);
  EXPECT_EQ(c.g_eax, 4u);
}

TEST_F(ClassTeardownTest, IsByte1032ClearAnswersInAlOnly) {
  // 0x80 has bit 0 clear, so it shows that the whole byte is compared with zero.
  for (uint8_t b : {0, 1, 0x80}) {
    st8(kObj + 1032, b);
    // AL starts as 0x77, neither valid answer, so the routine has to write it.
    c.g_eax = 0x12345600u | 0x77;
    EXPECT_EQ(call_this(IsByte1032Clear, kObj, 1u), 4);
    EXPECT_EQ(c.al(), b == 0 ? 1u : 0u);
  }
}

}  // namespace class_teardown_test
