/*
 * Runs the routines on raw guest memory while the functions they call are replaced by fakes that
 * record arguments, this pointer and return address. A test must write the fields or vtable slots
 * a routine reads before calling it, because no real object stands behind the address. The value
 * call_this returns is checked as the number of stack argument bytes the routine removed, and
 * results come from EAX or AL, guest memory and the recorded calls. The message tests share a
 * fixture that sets up the application object, its argument array and the string helpers.
 */
#include "title/game/global_setup/package_task.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/object_tree.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace package_task_test {

constexpr uint32_t kTask = 0x500000;
constexpr uint32_t kVtable = 0x501000;
// Slot n of the vtable points 16 * n bytes past this address, so slot 14 is 0x6010E0.
constexpr uint32_t kSlots = 0x601000;
constexpr uint32_t kApp = 0x510000;
constexpr uint32_t kElements = 0x520000;

class PackageTaskTest : public GuestTest {};

TEST_F(PackageTaskTest, ConstructorAndBeginBindTheKeysPackage) {
  fake(guest_addr::TaskNode_InitFields, "InitFields");
  EXPECT_EQ(call_this(PackageTask_ctor, kTask), 0);
  EXPECT_EQ(c.g_eax, kTask);
  EXPECT_EQ(ld32(kTask), guest_data::PackageTask_vtable);
  EXPECT_EQ(ld32(kTask + PackageTask::kKey), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kTask + PackageTask::kPackage), 0u);

  // The constructor leaves the key at -1, so a real key has to be stored before Begin looks it up.
  st32(kTask + PackageTask::kKey, 0x0100002D);
  // The fake must remove its one stack argument as the callee would, or the guest stack would be
  // off by four bytes afterwards.
  auto& set76 = fake(guest_addr::SetField76, "SetField76").pops(4);
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x530000);
  fake(guest_addr::ClearField112, "ClearField112").returns(1);
  EXPECT_EQ(call_this(PackageTask_Begin, kTask), 0);
  EXPECT_EQ(c.g_eax, 1u);
  // InitFields comes from the constructor; the other three are Begin's, with ClearField112 last,
  // so its 1 is the answer seen in EAX.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"InitFields", "SetField76", "Find", "ClearField112"}));
  // SetField76 gets the address of the key field, while Find gets the key's value.
  EXPECT_EQ(set76.calls()[0].args[0], kTask + PackageTask::kKey);
  EXPECT_EQ(find.calls()[0].args[0], 0x0100002Du);
  EXPECT_EQ(ld32(kTask + PackageTask::kPackage), 0x530000u);
}

TEST_F(PackageTaskTest, ReadinessAndStep) {
  EXPECT_EQ(call_this(PackageTask_IsReady, kTask), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_this(PackageTask_IsReadyFor, kTask, 5u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  for (uint32_t n = 0; n < 16; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
  put_object(kTask, kVtable);
  auto& handover = fake(kSlots + 16 * 14, "HandOver").returns(0x44);
  // The fake is set again on each pass to change its answer: with 0 the step must return 0 without
  // reaching slot 14, with 1 it returns that slot's 0x44.
  for (uint32_t ready : {0u, 1u}) {
    auto& children = fake(guest_addr::TaskNode_CanPrepareChildren, "Ready").pops(4).returns(ready);
    EXPECT_EQ(call_this(PackageTask_Step, kTask), 0);
    EXPECT_EQ(children.calls()[0].args[0], 0u);
    EXPECT_EQ(c.g_eax, ready != 0 ? 0x44u : 0u);
  }
  // The count spans both passes, so a single call proves the not-ready pass skipped the hand-over.
  EXPECT_EQ(handover.calls().size(), 1u);
  // Seeing the test's own return address shows the slot was entered by a jump, with no new return
  // address pushed.
  EXPECT_EQ(handover.calls()[0].ret, kTestReturn);
}

TEST_F(PackageTaskTest, ForwardersAreTailCalls) {
  // Each ends in its target with the caller's stack: the target's arguments are the caller's.
  struct Forwarder {
    GuestFn fn;
    uint32_t target;
    uint32_t pops;  // the target's
  };
  const Forwarder forwarders[] = {
      {PackageTask_End, guest_addr::TaskNode_ReleaseAsset, 0},
      {DefaultFovView_dtor, guest_addr::PackageViewer_dtor, 0},
      {TimedScreen_Build, guest_addr::ScreenObjectA_Draw, 4},
      {MenuScreen_InputForward, guest_addr::MenuScreen_Show, 0},
      {RefArray_dtor, guest_addr::WideString_Release, 0},
  };
  for (const Forwarder& f : forwarders) {
    auto& target = fake(f.target).pops(f.pops).returns(0x21);
    // Only a target that pops an argument is given one; the 9 is there to be recognised in the
    // recorded call.
    if (f.pops != 0) {
      EXPECT_EQ(call_this(f.fn, kTask, 9u), 4);
    } else {
      EXPECT_EQ(call_this(f.fn, kTask), 0);
    }
    ASSERT_EQ(target.calls().size(), 1u);
    if (f.pops != 0) {
      EXPECT_EQ(target.calls()[0].args[0], 9u);
    }
    EXPECT_EQ(target.calls()[0].ret, kTestReturn);
    EXPECT_EQ(target.calls()[0].ecx, kTask);
    // Nothing at the target: the forwarder still removes what the target would.
    map(f.target, nullptr);
    if (f.pops != 0) {
      EXPECT_EQ(call_this(f.fn, kTask, 9u), 4);
    } else {
      EXPECT_EQ(call_this(f.fn, kTask), 0);
    }
  }
}

TEST_F(PackageTaskTest, DefaultViewSetsItsAngle) {
  auto& base = fake(guest_addr::PackageViewer_ctor, "ViewCtor");
  EXPECT_EQ(call_this(DefaultFovView_ctor, kTask), 0);
  EXPECT_EQ(c.g_eax, kTask);
  EXPECT_EQ(base.calls()[0].ecx, kTask);
  // The base constructor is a fake, so the vtable and the angle must have been written by the
  // derived constructor itself.
  EXPECT_EQ(ld32(kTask), guest_data::DefaultFovView_vtable);
  EXPECT_EQ(ldf32(kTask + DefaultFovView::kAngle), 45.0f);
  auto& view_dtor = fake(guest_addr::PackageViewer_dtor, "ViewDtor");
  expect_deleting_dtor(DefaultFovView_DeletingDtor, guest_addr::MemFree, kTask, [&](uint32_t self, uint32_t) {
    // The base destructor must already have run, exactly once and on the same object, when this
    // callback is reached.
    ASSERT_EQ(view_dtor.count(), 1u);
    EXPECT_EQ(view_dtor.call(0).ecx, self);
  });
}

TEST_F(PackageTaskTest, CopyVector56CopiesTheWordsAsTheyAre) {
  // The first two words are NaN patterns when read as floats. NaN never equals itself, so the copy
  // is compared as raw words.
  put_words(kTask + 56, {0xFFFFFFFF, 0x7FC00001, 3, 4});
  EXPECT_EQ(call_this(CopyVector56, kTask, 0x540000u), 4);
  EXPECT_EQ(c.g_eax, 0x540000u);
  EXPECT_EQ(ld32(0x540000), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(0x540004), 0x7FC00001u);
  EXPECT_EQ(ld32(0x54000C), 4u);
}

TEST_F(PackageTaskTest, SoundListDtorStopsWithoutForce) {
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  EXPECT_EQ(call_this(SoundList_dtor, kTask), 0);
  EXPECT_EQ(stop.calls()[0].ecx, kTask);
  // The zero argument is the "without force" of the test's name.
  EXPECT_EQ(stop.calls()[0].args[0], 0u);
}

class TitleAppMessageTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ApplicationObject, kApp);
    // The array's element pointer is at +12 and its count at +8; a test that searches the list
    // sets the count itself.
    st32(kApp + TitleApp::kArguments + 12, kElements);
    fake(guest_addr::RefString_InitFromCStr, "Init").pops(4);
    fake(guest_addr::RefString_Release, "Release");
    remove = &fake(guest_addr::StringArray_RemoveAt, "RemoveAt").pops(8);
  }
  FakeGuestFunction* remove = nullptr;
};

TEST_F(TitleAppMessageTest, RelaunchMessagesSetTheExitWord) {
  for (uint32_t message : {0x10002u, 0x10003u}) {
    st32(kApp + TitleApp::kExit, 0);
    // With no elements there is nothing to compare, so even the message that drops the switch must
    // leave RemoveAt uncalled.
    st32(kApp + TitleApp::kArguments + 8, 0);  // an empty argument list
    // Clearing EAX makes sure the 1 read from AL was set by this call and is not left from the
    // previous pass.
    c.g_eax = 0;
    EXPECT_EQ(call_this(TitleApp_OnMessage, kApp, message), 4);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(ld32(kApp + TitleApp::kExit), 2u);
  }
  // The query message answers 1 as well but must leave the exit word at 0.
  st32(kApp + TitleApp::kExit, 0);
  EXPECT_EQ(call_this(TitleApp_OnMessage, kApp, 0x10001u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kApp + TitleApp::kExit), 0u);
  EXPECT_TRUE(remove->calls().empty());
}

TEST_F(TitleAppMessageTest, TheSwitchArgumentIsDroppedOnceAtItsFirstPlace) {
  st32(kApp + TitleApp::kArguments + 8, 4);
  std::vector<uint32_t> compared;
  auto& equal = fake(guest_addr::RefString_Equals, "Equals");
  // Elements are four bytes apart, so this reports a match at indexes 1 and 3. The search must
  // stop at index 1 and leave the second match in the list.
  equal.does([&](GuestContext& g, const FakeCall& k) {
    compared.push_back(k.args[0]);
    g.set_al(k.args[0] == kElements + 4 || k.args[0] == kElements + 12 ? 1 : 0);
  });
  // On 32-bit Windows the word at the FS base heads the exception handler chain, so the handler
  // must put back whatever it found there.
  uint32_t fs = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(TitleApp_OnMessage, kApp, 0x10002u), 4);
  EXPECT_EQ(ld32(c.g_fs_base), fs);
  EXPECT_EQ(compared, (std::vector<uint32_t>{kElements, kElements + 4}));
  ASSERT_EQ(remove->calls().size(), 1u);
  EXPECT_EQ(remove->calls()[0].ecx, kApp + TitleApp::kArguments);
  // The first argument is the index of the match: (kElements + 4 - kElements) / 4 = 1.
  EXPECT_EQ(remove->calls()[0].args[0], 1u);
  EXPECT_EQ(remove->calls()[0].args[1], 1u);
  EXPECT_EQ(ld32(kApp + TitleApp::kExit), 2u);
}

TEST_F(TitleAppMessageTest, OtherMessagesGoToTheEngineHandler) {
  // The handler's argument is removed by this fake, which keeps the total at the 4 bytes checked
  // below.
  auto& engine = fake(guest_addr::PackageViewer_HandleCommand, "Engine").pops(4).returns(0x12);
  EXPECT_EQ(call_this(TitleApp_OnMessage, kApp, 0x20000u), 4);
  EXPECT_EQ(engine.calls()[0].args[0], 0x20000u);
  EXPECT_EQ(engine.calls()[0].ecx, kApp);
  EXPECT_EQ(c.al(), 0x12u);  // the engine handler's answer, in AL
}

}  // namespace package_task_test
