/*
 * Runs the entry methods against a hand-built object, vtable and scene in guest memory, with the
 * functions they call replaced by recording fakes. The fixture lays out the object and fills the
 * vtable slots. Each test then calls a method and checks the bytes popped, EAX, the order of calls
 * and the stored fields. Sound tests use a derived fixture whose fakes share one playing flag, so
 * a start in one call affects the next. Field offsets are written as plain numbers, which ties the
 * tests to the object layout.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_world_entities_6.h"

namespace entry_methods_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kSlot34 = 0x540000;
constexpr uint32_t kSlot37 = 0x541000;
constexpr uint32_t kSlot123 = 0x542000;
constexpr uint32_t kSlot124 = 0x543000;

// The common setup gives the object a scene, so tests for the missing-scene path have to clear
// that word themselves.
class EntryMethodsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The resource method compares its parameter with this guest constant, so it must hold a real
    // zero.
    stf32(guest_data::FloatZero, 0.0f);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    // Entries are four bytes wide, so slot 34 is written at offset 136 and slot 123 at offset 492.
    st32(kVtable + 4 * 34, kSlot34);
    st32(kVtable + 4 * 37, kSlot37);
    st32(kVtable + 4 * 123, kSlot123);
    st32(kVtable + 4 * 124, kSlot124);
    // Offset 4 of the object is the scene object pointer.
    st32(kObj + 4, kScene);
  }
  // Two stack arguments of four bytes each make 8. The attach fake below pops 20 for its five
  // arguments, as the object itself travels in ECX.
  FakeGuestFunction& slot37_ = fake(kSlot37, "Slot37").pops(8);
  FakeGuestFunction& attach_ = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
};

TEST_F(EntryMethodsTest, ForwardersContinueInTheirSlots) {
  // The return value is an arbitrary marker. Finding it in EAX afterwards shows that the forwarder
  // passes the slot's result through.
  auto& s34 = fake(kSlot34, "Slot34").pops(4).returns(0x34);
  EXPECT_EQ(call_this(WorldEntity_CallSlot34, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x34u);
  EXPECT_EQ(s34.calls()[0].args[0], 0u);

  auto& s123 = fake(kSlot123, "Slot123").returns(0x123);
  const std::pair<void (*)(), uint32_t> cases[] = {{WorldEntity_Activate, 0},
                                                   {WorldEntity_ActivateMode10, 0x10}};
  for (auto [fn, mode] : cases) {
    // Clearing the log each round makes index 0 below refer to the current case.
    clear_calls();
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, 0x123u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot37", "Slot123"}));
    EXPECT_EQ(slot37_.calls()[0].args[0], mode);
    EXPECT_EQ(slot37_.calls()[0].args[1], 0u);
    // Slot 123 must receive the object in ECX even though another call came before it.
    EXPECT_EQ(s123.calls()[0].ecx, kObj);
  }
}

TEST_F(EntryMethodsTest, WithoutASceneObjectNothingIsCalled) {
  // With the scene pointer null, each method must return -1 before it makes a call.
  st32(kObj + 4, 0);
  for (auto fn : {WorldEntity_Activate, WorldEntity_ActivateMode10, WorldEntity_AttachModel02000016,
                  WorldEntity_AttachModel020000D9, WorldEntity_InitModel020000DC}) {
    clear_calls();
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_TRUE(call_log().empty());
  }
}

TEST_F(EntryMethodsTest, ModelAttachers) {
  const std::pair<void (*)(), uint32_t> cases[] = {{WorldEntity_AttachModel02000016, 0x02000016},
                                                   {WorldEntity_AttachModel020000D9, 0x020000D9}};
  for (auto [fn, variant] : cases) {
    clear_calls();
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    const FakeCall& k = attach_.calls()[0];
    // The five words are the stack arguments in order, beginning with the model variant and ending
    // with the constant 1.
    EXPECT_EQ((std::vector<uint32_t>{k.args[0], k.args[1], k.args[2], k.args[3], k.args[4]}),
              (std::vector<uint32_t>{variant, 0, 0, 0, 1}));
  }
  // These two are needed only by the third method, which also makes the snapshot and mask calls.
  fake(guest_addr::GameObject_SnapshotTransform, "Snap");
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity_InitModel020000DC, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The log fixes the order: the snapshot has to come before the attach, and the mask after it.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Snap", "Attach", "Mask"}));
  EXPECT_EQ(attach_.calls()[0].args[0], 0x020000DCu);
  EXPECT_EQ(mask.calls()[0].ecx, kScene);
  EXPECT_EQ(mask.calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.calls()[0].args[1], 3u);
}

TEST_F(EntryMethodsTest, InitFromResourceAlwaysSetsItsFlag) {
  struct Case { uint32_t node; uint32_t model; float param; float want; };
  // The rows cover no node, a node without a scene link, a parameter that is copied, and a zero
  // parameter. A wanted 7.0 means that the field kept its preset value.
  const Case cases[] = {{0, 1, 5.0f, 7.0f}, {kNode, 0, 5.0f, 7.0f}, {kNode, 1, 5.0f, 5.0f},
                        {kNode, 1, 0.0f, 7.0f}};
  for (const Case& k : cases) {
    st32(kObj + 16, k.node);
    st32(kScene + 328, k.model);
    st32(kNode + 36, 0xABC);
    stf32(kNode + 52, k.param);
    stf32(kObj + 1072, 7.0f);
    // Bit 0 is set beforehand, so the expected 0x0401 proves that the new flag is added without
    // losing the old one.
    st16(kObj + 560, 0x0001);
    st32(kObj + 952, 0);
    EXPECT_EQ(call_this(WorldEntity_InitFromResource1072, kObj), 0);
    EXPECT_EQ(ld16(kObj + 560), 0x0401u);
    EXPECT_EQ(ldf32(kObj + 1072), k.want);
    // The word at 952 depends on the node alone, so it is expected in the row with a null link as
    // well.
    EXPECT_EQ(ld32(kObj + 952), k.node != 0 ? 0xABCu : 0u);
  }
}

TEST_F(EntryMethodsTest, FlagAndRestartMethods) {
  auto& empty = fake(guest_addr::EmptyFunction, "Empty");
  st16(kObj + 560, 0x0400);
  // With a null object the flag is still set and 8 bytes are popped, but no call is made.
  EXPECT_EQ(call_this(WorldEntity_SetFlagBit0, kObj, 5u, 0u), 8);
  EXPECT_EQ(ld16(kObj + 560), 0x0401u);
  EXPECT_TRUE(empty.calls().empty());
  // The second stack argument becomes the callee's ECX. The 5 in front of it has no effect.
  EXPECT_EQ(call_this(WorldEntity_SetFlagBit0, kObj, 5u, 0x1234u), 8);
  EXPECT_EQ(empty.calls()[0].ecx, 0x1234u);

  EXPECT_EQ(call_this(WorldEntity_Restart, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(slot37_.calls().back().args[0], 0u);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity_RestartFlagged, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The flags call has to come before slot 37.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Slot37"}));
  EXPECT_EQ(flags.calls()[0].args[0], 4u);
}

// Adds the listener and sound fakes. The fake query answers from a member, which lets a test
// decide whether the sound list is busy.
class ToggleSoundTest : public EntryMethodsTest {
 protected:
  // Set by the fake list start and by the tests. The stop fake does not clear it.
  bool playing_ = false;
  FakeGuestFunction& notify_ = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  FakeGuestFunction& active_ = fake(guest_addr::SoundList_IsAnyActive, "Active")
                                   .does([this](GuestContext& g, const FakeCall&) {
                                     g.g_eax = playing_ ? 1 : 0;
                                   });
  // No pop count is given for this fake or the start fake, while the list start pops its two
  // arguments.
  FakeGuestFunction& stop_ = fake(guest_addr::Sound_StopList, "Stop");
  FakeGuestFunction& start_ = fake(guest_addr::Sound_StartAtObject, "Start");
  FakeGuestFunction& start_list_ =
      fake(guest_addr::Sound_StartOnListAtObject, "StartList").pops(8).does(
          [this](GuestContext&, const FakeCall&) { playing_ = true; });
  FakeGuestFunction& s124_ = fake(kSlot124, "Slot124").returns(0x124);
  // Makes one call and checks the slot 124 result. It does not flip the flag bit, so the test
  // picks the state through the word at 560.
  void toggle() {
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity32F1A0_ToggleSound, kObj), 0);
    EXPECT_EQ(c.g_eax, 0x124u);
  }
};

TEST_F(ToggleSoundTest, OnStartsTheLoopOnce) {
  st16(kObj + 560, 0x1000);
  toggle();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Notify", "Active", "StartList", "Slot124"}));
  EXPECT_EQ(notify_.calls()[0].ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify_.calls()[0].args[1], 2u);
  // The list is embedded in the object at offset 1180, so its address is passed, not a pointer
  // loaded from there.
  EXPECT_EQ(start_list_.calls()[0].ecx, kObj + 1180);
  EXPECT_EQ(start_list_.calls()[0].args[0], 0x1AF0050Au);
  EXPECT_EQ(start_list_.calls()[0].args[1], kScene);
  // The first call left the playing flag true, so the second still notifies and queries but starts
  // nothing.
  toggle();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Notify", "Active", "Slot124"}));
}

TEST_F(ToggleSoundTest, OffStopsTheLoopAndPlaysTheEnd) {
  // The on bit has not been set, so this takes the off branch. With nothing playing, neither the
  // stop nor the closing sound may occur.
  toggle();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Notify", "Active", "Slot124"}));
  EXPECT_EQ(notify_.calls()[0].args[1], 1u);
  // Now the list reports a sound, so the stop must come first and the closing sound after it.
  playing_ = true;
  toggle();
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Notify", "Active", "Stop", "Start", "Slot124"}));
  EXPECT_EQ(stop_.calls()[0].ecx, kObj + 1180);
  EXPECT_EQ(start_.calls()[0].args[0], 0x1AF0050Bu);
  EXPECT_EQ(start_.calls()[0].args[1], kScene);
}

}  // namespace entry_methods_test
