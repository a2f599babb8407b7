/*
 * Runs the creators, constructors, destructors and getters of the level-object classes against one
 * fixed block of guest memory. The allocator and the base constructors are fakes that write to a
 * shared call log, so a test can check both the order of calls and the words left in the block.
 * The block is filled with a pattern beforehand, which tells a word that was set to 0 from one
 * that was not touched. Tests that go through several functions refill the block or move the log
 * mark between them, since both carry over.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"

namespace class_roster_test {

constexpr uint32_t kBlock = 0x530000;
// Non-zero, so a timer stamped with the clock differs from one that was merely cleared.
constexpr uint32_t kClockBits = 0x40600000u;  // 3.5
// Stands for an untouched word; it equals none of the values the tests expect to be stored.
constexpr uint32_t kFill = 0xA5A5A5A5u;

class ClassRosterTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameClock, kClockBits);
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
    go_ = &fake(guest_addr::GameObject_Construct, "Go");
    to_ = &fake(guest_addr::TimedObject_Construct, "To");
    so_ = &fake(guest_addr::SmallObject_ctor, "So");
    // The count is in words: 400 x 4 = 1600 bytes, which covers the largest object here, 1240
    // bytes.
    guest_fill32(kBlock, kFill, 400);
  }
  // The calls since the last mark.
  std::vector<std::string> names() {
    // The log itself keeps growing; this copies the part from mark_ to its end.
    return std::vector<std::string>(call_log().begin() + mark_, call_log().end());
  }
  // Moves the mark to the end of the log and erases nothing, so the fakes' own calls() lists still
  // hold earlier calls.
  void clear_call_log() { mark_ = call_log().size(); }
  size_t mark_ = 0;
  FakeGuestFunction *alloc_, *go_, *to_, *so_;
};

// One row of the creator table. An entry of 0 means the creator has no second address, and base is
// the log label of the fake base constructor that is expected to run.
struct Creator {
  uint32_t fn, entry, size, vtable;
  const char* base;
};

TEST_F(ClassRosterTest, CreatorsAllocateConstructAndInstallTheVtable) {
  const Creator creators[] = {
      {guest_addr::SmallObject3B_Create, 0, 296, guest_data::SmallObject3B_vtable, "So"},
      {guest_addr::SmallObject150_Create, 0, 296, guest_data::SmallObject150_vtable, "So"},
      {guest_addr::SmallObject151_Create, 0, 296, guest_data::SmallObject151_vtable, "So"},
      {guest_addr::RotatorBase_Create, guest_addr::RotatorBase_Create_Entry42500, 1048,
       guest_data::RotatorBase_vtable, "Go"},
      {guest_addr::HitSpinner_Create, guest_addr::HitSpinner_Create_Entry42570, 1136,
       guest_data::HitSpinner_vtable, "Go"},
      {guest_addr::FlipWheel_Create, guest_addr::FlipWheel_Create_Entry42610, 1068,
       guest_data::FlipWheel_vtable, "Go"},
      {guest_addr::PushWheel_Create, guest_addr::PushWheel_Create_Entry426B0, 1064,
       guest_data::PushWheel_vtable, "Go"},
      {guest_addr::CarriedObject_Create, guest_addr::CarriedObject_Create_Entry42730, 1192,
       guest_data::CarriedObject_vtable, "To"},
      {guest_addr::HeightPlatform_Create, guest_addr::HeightPlatform_Create_Entry427B0, 1036,
       guest_data::HeightPlatform_vtable, "Go"},
      {guest_addr::RisingPlatform_Create, guest_addr::RisingPlatform_Create_Entry42830, 1204,
       guest_data::RisingPlatform_vtable, "To"},
      {guest_addr::PistonBumper_Create, guest_addr::PistonBumper_Create_Entry428B0, 1240,
       guest_data::PistonBumper_vtable, "To"},
      {guest_addr::CycleSpinner_Create, guest_addr::CycleSpinner_Create_Entry42920, 1092,
       guest_data::CycleSpinner_vtable, "Go"},
      {guest_addr::PathPatroller_Create, guest_addr::PathPatroller_Create_Entry429D0, 1072,
       guest_data::PathPatroller_vtable, "Go"},
      {guest_addr::TwoStateObject_Create, guest_addr::TwoStateObject_Create_Entry42A50, 1036,
       guest_data::TwoStateObject_vtable, "Go"},
  };
  for (const Creator& k : creators) {
    // The creator and its jump entry must pass the same checks.
    for (uint32_t fn : {k.fn, k.entry}) {
      if (fn == 0) continue;
      clear_call_log();
      // Needed on later rows, because the exhausted-heap part below leaves the fake answering 0.
      alloc_->returns(kBlock);
      EXPECT_EQ(icall_std(fn), 0);
      EXPECT_EQ(c.g_eax, kBlock);
      // Guards the calls to back() below, which would be undefined on an empty list.
      ASSERT_GE(alloc_->calls().size(), 1u);
      // back() is the call just made; the list also holds those of the rows before.
      EXPECT_EQ(alloc_->calls().back().args[0], k.size) << std::hex << fn;
      EXPECT_EQ(alloc_->calls().back().args[1], 0u);
      EXPECT_EQ(ld32(kBlock), k.vtable) << std::hex << fn;
      // Exactly two logged calls. HitSpinner_Construct and CycleSpinner_Construct are not fakes,
      // so they add no label of their own, and just the base constructor they call shows up.
      EXPECT_EQ(names(), (std::vector<std::string>{"Alloc", k.base})) << std::hex << fn;
    }
    // An exhausted heap: nothing constructed, nothing written.
    clear_call_log();
    // The successful run left a vtable in the first word, so the pattern is restored to show that
    // the failing run writes nothing there.
    guest_fill32(kBlock, kFill, 400);
    alloc_->returns(0);
    EXPECT_EQ(icall_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alloc"}));
    EXPECT_EQ(ld32(kBlock), kFill);
  }
}

TEST_F(ClassRosterTest, RotatorCreatorsStopTheTimerAndEmptyTheSoundList) {
  for (uint32_t fn : {guest_addr::RotatorBase_Create, guest_addr::FlipWheel_Create,
                      guest_addr::PushWheel_Create, guest_addr::HitSpinner_Create}) {
    // Refilled for each creator, otherwise the zeros left by the one before would satisfy the
    // checks.
    guest_fill32(kBlock, kFill, 400);
    icall_std(fn);
    // Words 1032 and 1036 are the two ends of the sound list; 1040 is the timer's remaining time
    // and 1044 its clock stamp.
    EXPECT_EQ(ld32(kBlock + 1032), 0u);
    EXPECT_EQ(ld32(kBlock + 1036), 0u);
    EXPECT_EQ(ld32(kBlock + 1040), 0u);
    EXPECT_EQ(ld32(kBlock + 1044), kClockBits);
  }
}

TEST_F(ClassRosterTest, HitSpinnerConstructorAddsItsTimerAndSecondSoundList) {
  EXPECT_EQ(call_this(HitSpinner_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::HitSpinner_vtable);
  EXPECT_EQ(go_->calls().at(0).ecx, kBlock);
  // The class's own timer is at 1060 and its own sound list at 1124. The rotator part's timer at
  // 1040 is checked last, to show that both timers were stopped.
  EXPECT_EQ(ld32(kBlock + 1060), 0u);
  EXPECT_EQ(ld32(kBlock + 1064), kClockBits);
  EXPECT_EQ(ld32(kBlock + 1124), 0u);
  EXPECT_EQ(ld32(kBlock + 1128), 0u);
  EXPECT_EQ(ld32(kBlock + 1040), 0u);
  EXPECT_EQ(ld32(kBlock + 1044), kClockBits);
}

TEST_F(ClassRosterTest, CycleSpinnerConstructorStopsBothTimers) {
  EXPECT_EQ(call_this(CycleSpinner_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::CycleSpinner_vtable);
  // A timer takes 8 bytes, the remaining time and then the clock stamp, so the second one covers
  // 1028 to 1035.
  for (uint32_t t : {1020u, 1028u}) {
    EXPECT_EQ(ld32(kBlock + t), 0u);
    EXPECT_EQ(ld32(kBlock + t + 4), kClockBits);
  }
  EXPECT_EQ(ld32(kBlock + 1084), 0u);
  EXPECT_EQ(ld32(kBlock + 1088), 0u);
  // The placement flags, which the constructor clears.
  EXPECT_EQ(ld32(kBlock + 1060), 0u);
  EXPECT_EQ(ld32(kBlock + 1036), kFill);  // the second timer's neighbour is not touched
}

TEST_F(ClassRosterTest, PathPatrollerCreatorStopsItsTwoTimers) {
  icall_std(guest_addr::PathPatroller_Create);
  // The timers start at 1036 and 1052, again with the stamp 4 bytes after the remaining time.
  EXPECT_EQ(ld32(kBlock + 1036), 0u);
  EXPECT_EQ(ld32(kBlock + 1040), kClockBits);
  EXPECT_EQ(ld32(kBlock + 1052), 0u);
  EXPECT_EQ(ld32(kBlock + 1056), kClockBits);
  EXPECT_EQ(ld32(kBlock + 1028), kFill);  // the follower pointer is the set-up's
}

TEST_F(ClassRosterTest, KeyedAreaConstructorsStoreKeyAndParameters) {
  struct Case {
    GuestFn fn;
    uint32_t vtable;
    bool flag;
  } cases[] = {{SmallObject3B_Construct, guest_data::SmallObject3B_vtable, true},
               {SmallObject150_Construct, guest_data::SmallObject150_vtable, false},
               {SmallObject151_Construct, guest_data::SmallObject151_vtable, false}};
  for (const Case& k : cases) {
    guest_fill32(kBlock, kFill, 400);
    // The four arguments differ from one another, so a value stored in the wrong field would be
    // noticed. The result 16 is the number of stack bytes the constructor removes.
    EXPECT_EQ(call_this(k.fn, kBlock, 0x0100003Bu, 2u, 1u, 7u), 16);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(so_->calls().back().ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kBlock + 220), 0x0100003Bu);
    EXPECT_EQ(ld32(kBlock + 140), 2u);
    EXPECT_EQ(ld32(kBlock + 144), 1u);
    EXPECT_EQ(ld32(kBlock + 224), 7u);
    // Without the flag the pattern must survive: the constructor leaves the word alone instead of
    // clearing it.
    EXPECT_EQ(ld32(kBlock + 292), k.flag ? 0x440000E0u : kFill);
  }
}

TEST_F(ClassRosterTest, DestructorsStopSoundsThenRunTheBase) {
  // The list is passed in ECX and one 4-byte argument on the stack, which the callee removes.
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  fake(guest_addr::RotatorBase_Destruct, "Rot");
  fake(guest_addr::GameObject_Destruct, "GoD");
  EXPECT_EQ(call_this(HitSpinner_Destruct, kBlock), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Stop", "Rot"}));
  // 1124 is the list HitSpinner adds. The rotator part's list at 1032 is not stopped by this
  // destructor directly.
  EXPECT_EQ(stop.calls().back().ecx, kBlock + 1124);
  EXPECT_EQ(stop.calls().back().args[0], 0u);
  clear_call_log();
  EXPECT_EQ(call_this(CycleSpinner_Destruct, kBlock), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Stop", "GoD"}));
  EXPECT_EQ(stop.calls().back().ecx, kBlock + 1084);
  clear_call_log();
  EXPECT_EQ(call_this(FlipWheel_Destruct, kBlock), 0);
  // FlipWheel_Destruct only jumps on, so the base destructor is the one call in the log.
  EXPECT_EQ(names(), (std::vector<std::string>{"Rot"}));
}

TEST_F(ClassRosterTest, PathPatrollerDestructorDeletesTheFollowerButKeepsThePointer) {
  constexpr uint32_t kFollower = 0x540000, kVtable = 0x541000;
  auto& del = fake(0x542000, "Del").pops(4);
  // The delete method is slot 0 of the follower's vtable.
  put_vtable(kVtable, {0x542000});
  st32(kFollower, kVtable);
  fake(guest_addr::GameObject_Destruct, "GoD");
  st32(kBlock + 1028, kFollower);
  EXPECT_EQ(call_this(PathPatroller_Destruct, kBlock), 0);
  EXPECT_EQ(ld32(kBlock), guest_data::PathPatroller_vtable);
  EXPECT_EQ(names(), (std::vector<std::string>{"Del", "GoD"}));
  EXPECT_EQ(del.calls().back().ecx, kFollower);
  // Bit 0 set asks for the follower's memory to be freed too.
  EXPECT_EQ(del.calls().back().args[0], 1u);
  EXPECT_EQ(ld32(kBlock + 1028), kFollower);
  clear_call_log();
  // The destructor left the old pointer in place, so it is cleared by hand to reach the case
  // without a follower.
  st32(kBlock + 1028, 0);
  call_this(PathPatroller_Destruct, kBlock);
  EXPECT_EQ(names(), (std::vector<std::string>{"GoD"}));
}

TEST_F(ClassRosterTest, DeletingDestructorsFreeOnlyWithBitZero) {
  fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  fake(guest_addr::RotatorBase_Destruct, "Rot");
  fake(guest_addr::GameObject_Destruct, "GoD");
  // The fill pattern would pass for a follower pointer, and PathPatroller_Destruct would make a
  // virtual call through it.
  st32(kBlock + 1028, 0);
  for (GuestFn fn : {RotatorBase_DeletingDtor, HitSpinner_DeletingDtor, FlipWheel_DeletingDtor,
                     CycleSpinner_DeletingDtor, PathPatroller_DeletingDtor}) {
    expect_deleting_dtor(fn, guest_addr::MemFree, kBlock, [&](uint32_t, uint32_t) {});
  }
}

TEST_F(ClassRosterTest, DescriptorGettersAnswerTheirDescriptor) {
  const std::pair<GuestFn, uint32_t> getters[] = {
      {SmallObject3B_GetClassDescriptor, guest_data::SmallObject3B_ClassDescriptor}, {SmallObject150_GetClassDescriptor, guest_data::SmallObject150_ClassDescriptor},
      {SmallObject151_GetClassDescriptor, guest_data::SmallObject151_ClassDescriptor}, {RotatorBase_GetClassDescriptor, guest_data::RotatorBase_ClassDescriptor},
      {HitSpinner_GetClassDescriptor, guest_data::HitSpinner_ClassDescriptor},     {FlipWheel_GetClassDescriptor, guest_data::FlipWheel_ClassDescriptor},
      {PushWheel_GetClassDescriptor, guest_data::PushWheel_ClassDescriptor},      {CarriedObject_GetClassDescriptor, guest_data::CarriedObject_ClassDescriptor},
      {HeightPlatform_GetClassDescriptor, guest_data::HeightPlatform_ClassDescriptor}, {RisingPlatform_GetClassDescriptor, guest_data::RisingPlatform_ClassDescriptor},
      {PistonBumper_GetClassDescriptor, guest_data::PistonBumper_ClassDescriptor},   {CycleSpinner_GetClassDescriptor, guest_data::CycleSpinner_ClassDescriptor},
      {PathPatroller_GetClassDescriptor, guest_data::PathPatroller_ClassDescriptor},  {TwoStateObject_GetClassDescriptor, guest_data::TwoStateObject_ClassDescriptor},
      {ClassDescriptorGetter2fa69c, guest_data::ClassDescriptor_2FA69C},       {ClassDescriptorGetter2fa6cc, guest_data::ClassDescriptor_2FA6CC},
      {SmallObject133_GetClassDescriptor, guest_data::SmallObject133_TypeDescriptor},
  };
  for (const auto& [fn, want] : getters) {
    // Cleared so that an answer left by the getter before cannot be mistaken for this one's.
    c.g_eax = 0;
    EXPECT_EQ(call_this(fn, kBlock), 0);
    EXPECT_EQ(c.g_eax, want);
  }
}

TEST_F(ClassRosterTest, EmptyMethodsOnlyReturn) {
  for (GuestFn fn : {EmptyMethodA, EmptyMethodB}) {
    // A recognisable value that must come back unchanged, which shows that the methods set no
    // result.
    c.g_eax = 0x1234;
    EXPECT_EQ(call_this(fn, kBlock), 0);
    EXPECT_EQ(c.g_eax, 0x1234u);
    EXPECT_EQ(ld32(kBlock), kFill);
  }
}

}  // namespace class_roster_test
