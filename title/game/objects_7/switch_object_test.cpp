/*
 * Calls the package lookups, the switch and the follower on objects laid out by hand in guest
 * memory, with engine functions replaced by fakes that record their arguments. The fixtures build
 * the shared object graph, and each test then writes raw offsets, makes a call and checks EAX,
 * memory and the recorded calls. Offsets are plain numbers rather than the header's constants, so
 * a changed layout constant shows up as a failure. Fakes must pop the same argument bytes as the
 * functions they replace. Recorded calls pile up within a test until they are cleared.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/platform.h"

namespace switch_object_test {

// The blocks lie 0x10000 bytes apart, far more than the largest offset used in them, so writes to
// one object do not reach the next. kObj is the switch in SwitchTest and the follower in
// FollowerTest, where kSwitch is the switch it watches.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVt = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kPackage = 0x540000;
constexpr uint32_t kRoot = 0x550000;
constexpr uint32_t kEntryObj = 0x560000;
constexpr uint32_t kSwitch = 0x570000;
constexpr uint32_t kNode = 0x580000;

class PackageRootTest : public GuestTest {};

TEST_F(PackageRootTest, LookupsByIndex) {
  int32_t index = 2;
  // The index is captured by reference, so assigning it later changes what the following lookups
  // find.
  auto& find = fake(guest_addr::IdTable_Find, "IdTable_Find").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = static_cast<uint32_t>(index);
  });
  st32(kRoot + 128, 0x40);
  // The offset word at +128 holds 0x40 and counts from its own address; index 2 adds 2 x 16 = 32.
  uint32_t entry = kRoot + 128 + 0x40 + 32;
  st32(entry + 12, 0x5A5A);
  // The helper's result is the number of argument bytes the function pops, here one word.
  EXPECT_EQ(call_this(PackageRoot_FindEntry, kRoot, 0x04000010u), 4);
  EXPECT_EQ(c.g_eax, entry);
  EXPECT_EQ(std::vector<uint32_t>(find.call(0).args, find.call(0).args + 3),
            (std::vector<uint32_t>{0x04000010u, kRoot + 124, 16}));
  EXPECT_EQ(call_this(PackageRoot_GetEntryObject, kRoot, 0x04000010u), 4);
  EXPECT_EQ(c.g_eax, 0x5A5Au);
  // In EAX this is 0xFFFFFFFF, which the lookups must read as a negative number and not as a large
  // index.
  index = -1;
  call_this(PackageRoot_FindEntry, kRoot, 0x04000011u);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(PackageRoot_GetEntryObject, kRoot, 0x04000011u);
  EXPECT_EQ(c.g_eax, 0u);
  // No entries and index 0: the entry address is 0.
  index = 0;
  st32(kRoot + 128, 0);
  call_this(PackageRoot_GetEntryObject, kRoot, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

// Gives each test a switch at kObj with a scene object and a model item. The two fakes are kept as
// members so that a test can take the item away or read the item modes in the order they were set.
class SwitchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    first_ = &fake(guest_addr::Object_GetFirstModelAttachment, "First").returns(kItem);
    // SetMode takes one word and its callee removes it, so the fake has to pop 4 bytes to keep the
    // guest stack level.
    mode_ = &fake(guest_addr::ModelItem_SetMode, "SetMode").pops(4);
  }
  FakeGuestFunction *first_ = nullptr, *mode_ = nullptr;
};

TEST_F(SwitchTest, CreateAndSetup) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "Ctor");
  // A non-zero start value shows that the creation itself clears the flags.
  st32(kObj + 1020, 9);
  call_std(SwitchObject3110E8_Create);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(0).args[0], 1032u);
  EXPECT_EQ(ld32(kObj), guest_data::SwitchObject3110E8_vtable);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  auto& ensure = fake(guest_addr::Object_EnsureModelOrDefault, "Ensure");
  // +200 is the scene object's position and +126 its world-valid byte. Both start non-zero, so
  // that the set-up has something to clear.
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  st8(kScene + 126, 1);
  st8(kObj + 1028, 1);
  EXPECT_EQ(call_this(SwitchObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ensure.call(0).ecx, kObj);
  EXPECT_EQ(ld8(kObj + 1028), 0u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kItem + 284), guest_data::SpawnedObject_ItemEntryTable);
  EXPECT_EQ(mode_->call(0).args[0], 1u);
  // An on switch keeps its item's mode.
  st32(kObj + 1020, 1);
  call_this(SwitchObject_Setup, kObj);
  // The single call is the one from the first set-up; the second added none.
  EXPECT_EQ(mode_->calls().size(), 1u);
}

TEST_F(SwitchTest, TurnOnAndOffOnlyFromStillStates) {
  // The flag words use 1 for on and 2 for moving. The expected modes are listed in call order, and
  // an empty list means the call must be ignored.
  struct Case {
    GuestFn fn;
    uint32_t before, after;
    std::vector<uint32_t> modes;
  };
  // Only flags 0 can be turned on, giving 3, and only flags 1 can be turned off, giving 0 with
  // mode 2 followed by mode 1.
  for (const Case& k : {Case{SwitchObject_TurnOn, 0, 3, {2}}, Case{SwitchObject_TurnOn, 1, 1, {}},
                        Case{SwitchObject_TurnOn, 2, 2, {}}, Case{SwitchObject_TurnOff, 1, 0, {2, 1}},
                        Case{SwitchObject_TurnOff, 3, 3, {}}, Case{SwitchObject_TurnOff, 0, 0, {}}}) {
    SCOPED_TRACE(k.before);
    // Without this the modes of earlier cases would still be in the list compared below.
    clear_calls();
    st32(kObj + 1020, k.before);
    stf32(kObj + 1024, 7.0f);
    call_this(k.fn, kObj);
    EXPECT_EQ(ld32(kObj + 1020), k.after);
    std::vector<uint32_t> modes;
    for (const auto& call : mode_->calls()) modes.push_back(call.args[0]);
    EXPECT_EQ(modes, k.modes);
    // The 7 written before the call must survive an ignored call, while an accepted one restarts
    // the progress at 0.
    EXPECT_FLOAT_EQ(ldf32(kObj + 1024), k.modes.empty() ? 7.0f : 0.0f);
  }
}

TEST_F(SwitchTest, SerializeOneBit) {
  fake(guest_addr::GetBitStream, "GetBitStream").returns(0x5C0000);
  auto& bits_ = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  call_this(SwitchObject3110E8_Serialize, kObj);
  // The stream answered by GetBitStream has to arrive as the object of the serialize call, and the
  // address of the flags, not their value, as its second argument.
  EXPECT_EQ(bits_.call(0).ecx, 0x5C0000u);
  EXPECT_EQ(bits_.call(0).args[0], 1u);
  EXPECT_EQ(bits_.call(0).args[1], kObj + 1020);
}

TEST_F(SwitchTest, MessagesAndTheListenerPass) {
  constexpr uint32_t kMsg = 0x5D0000;
  auto& base = fake(guest_addr::GameObject_HandleMessage, "Base").pops(8).returns(0);
  // Only resource slot 3 has a child, and its byte at +24 has the listening bit, so a pass over
  // the slots should notify slot 3 alone.
  auto& child = fake(guest_addr::RegisteredObject_GetResourceChild, "Child").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 3 ? 0x5E0000u : 0u; });
  auto& slot = fake(guest_addr::ListenerRegistry_NotifySlot, "NotifySlot").pops(12);
  auto& mask = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "NotifyMask").pops(12);
  // The conversion must take its value off the x87 stack, or the pushed parameters would stay
  // there after the call.
  fake(guest_addr::Crt_ftol, "ftol").does([](GuestContext& g, const FakeCall&) {
    g.g_eax = static_cast<uint32_t>(static_cast<int64_t>(g.fpop()));
  });
  st8(0x5E0000 + 24, 0x20);
  struct Case {
    uint32_t id, flags, answer;
  };
  // The first two messages are answered only while the switch is on and still: the query gives 3
  // with flags 1 but 0 with flags 3. An unknown ID gives 0 as well.
  for (const Case& k : {Case{0x16000004u, 1, 4}, Case{0x16000024u, 1, 3}, Case{0x16000024u, 3, 0},
                        Case{0x16000099u, 1, 0}}) {
    st32(kMsg + 12, k.id);
    st32(kObj + 1020, k.flags);
    EXPECT_EQ(call_this(SwitchObject_HandleMessage, kObj, kMsg, 5u), 8);
    EXPECT_EQ(c.g_eax, k.answer);
  }
  EXPECT_EQ(base.call(0).args[1], 5u);
  // The listener byte has not been set yet, so not even the messages that fell through may ask for
  // children.
  EXPECT_TRUE(child.calls().empty());
  // 0xFFFFFFFF ends the move.
  st32(kMsg + 12, 0xFFFFFFFFu);
  st32(kObj + 1020, 3);
  call_this(SwitchObject_HandleMessage, kObj, kMsg, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  // Clearing the moving bit must leave the on bit: 3 becomes 1.
  EXPECT_EQ(ld32(kObj + 1020), 1u);
  // 0x16000038: by mask with a = 0, slot a - 1 otherwise; the listener pass then runs.
  st32(kMsg + 12, 0x16000038u);
  put_floats(kMsg + 20, {0.0f, 6.0f});
  call_this(SwitchObject_HandleMessage, kObj, kMsg, 0u);
  EXPECT_EQ(mask.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(std::vector<uint32_t>(mask.call(0).args, mask.call(0).args + 3), (std::vector<uint32_t>{kObj, 6, 0}));
  EXPECT_EQ(ld8(kObj + 1028), 1u);
  // The first notify message sets the listener byte and runs the pass in the same call: eight
  // slots are asked and one is notified.
  EXPECT_EQ(child.calls().size(), 8u);
  ASSERT_EQ(slot.calls().size(), 1u);
  EXPECT_EQ(std::vector<uint32_t>(slot.call(0).args, slot.call(0).args + 3), (std::vector<uint32_t>{kObj, 1, 3}));
  put_floats(kMsg + 20, {3.0f, 6.0f});
  call_this(SwitchObject_HandleMessage, kObj, kMsg, 0u);
  // Parameter 3 is one-based and becomes slot 2. This is the second recorded call, since the first
  // message already notified slot 3 from its pass.
  EXPECT_EQ(std::vector<uint32_t>(slot.call(1).args, slot.call(1).args + 3), (std::vector<uint32_t>{kObj, 6, 2}));
  // A message the base handled goes straight to the pass.
  base.returns(1);
  st32(kMsg + 12, 0x16000004u);
  st32(kObj + 1020, 1);
  call_this(SwitchObject_HandleMessage, kObj, kMsg, 0u);
  // With flags 1 this message would be answered with 4 if the switch still looked at it, so 0
  // shows that the base's answer came first.
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SwitchTest, StepPublishesAndAccumulates) {
  st32(kItem + 28, kPackage);
  st32(kPackage + 36, kRoot);
  st32(kItem + 32, 0x04000777);
  // The entry's own ID lies inside the published range while the item's typed ID, 0x04000777, does
  // not, so the test also shows which of the two is compared. The fake reads this variable at each
  // call.
  uint32_t entry_id = 0x04000216;
  fake(guest_addr::PackageRoot_FindEntry, "FindEntry").pops(4).does([&](GuestContext& g, const FakeCall&) {
    st32(0x5F0000, entry_id);
    g.g_eax = 0x5F0000;
  });
  // The rate is handed back on the x87 stack, as SwitchObject_Step expects to pop it.
  fake(guest_addr::RateNode_GetRate, "GetRate").does([](GuestContext& g, const FakeCall&) { g.fpush(30.0); });
  stf32(guest_data::TickOverFrameRate, 0.5f);
  stf32(guest_data::Float_2F0A98, 0.1f);
  st32(guest_data::ItemModeCounter, 77);
  struct Case {
    uint32_t flags, state;
  };
  // Only the last case has the moving bit, so after the loop the progress has grown by exactly one
  // step.
  for (const Case& k : {Case{0, 1}, Case{1, 2}, Case{3, 3}}) {
    st32(kObj + 1020, k.flags);
    EXPECT_EQ(call_this(SwitchObject_Step, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(guest_data::SwitchPublishedState), k.state);
    EXPECT_EQ(ld32(guest_data::SwitchPublishedCounter), 77u);
  }
  // Moving: 0.5 x (0.1 x 30) per step.
  EXPECT_NEAR(ldf32(kObj + 1024), 1.5f, 1e-6f);
  // Bit 0 of the item's mode word holds the progress, even though the flags still say moving.
  st32(kItem + 272, 1);
  call_this(SwitchObject_Step, kObj);
  EXPECT_NEAR(ldf32(kObj + 1024), 1.5f, 1e-6f);
  // An entry outside the range leaves the globals.
  entry_id = 0x04000218;
  // The 9 is no state the switch can publish, so it would be overwritten if the range check let
  // 0x04000218 through.
  st32(guest_data::SwitchPublishedState, 9);
  call_this(SwitchObject_Step, kObj);
  EXPECT_EQ(ld32(guest_data::SwitchPublishedState), 9u);
}

TEST_F(SwitchTest, ProgressStepKeepsItsProductsOnTheX87Stack) {
  // progress + T × (K × rate), rate as the model answers it (a double); only the sum is stored.
  // Expected bits from exact fractions, each step rounded to 53 or 24 bits, the store to a float.
  st32(kItem + 28, kPackage);
  st32(kPackage + 36, kRoot);
  // An entry of 0 keeps the publishing out of this test, leaving only the arithmetic.
  fake(guest_addr::PackageRoot_FindEntry, "FindEntry").pops(4).returns(0);
  fake(guest_addr::RateNode_GetRate, "GetRate").does([](GuestContext& g, const FakeCall&) {
    // This rate has more significant bits than a float holds, so rounding it to a float before the
    // products can show in the result.
    g.fpush(0x1.e3c0d1a04afd5p+4);
  });
  stf32(guest_data::TickOverFrameRate, 0x1.05c018p-5f);
  stf32(guest_data::Float_2F0A98, 0x1.772944p-2f);
  st32(kObj + 1020, 3);
  // The second control word selects 24-bit steps. The two expected floats differ only in the last
  // bit, so the step has to follow the control word and not the host's own precision.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3F5F79E5}, {0x007F, 0x3F5F79E4}}) {
    c.g_fpu_cw = cw;
    // Each run adds to the stored progress, so it has to start from the same value both times.
    stf32(kObj + 1024, 0x1.09bd48p-1f);
    EXPECT_EQ(call_this(SwitchObject_Step, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1024), want) << std::hex << cw;
  }
}

// Lays out three records of 24, 24 and 52 bytes from +68 and an end marker after them. The scan
// should visit +68, +92 and +116 and find the end at +168.
TEST_F(SwitchTest, FindEventRecordScansTheChain) {
  st32(kItem + 28, kPackage);
  st32(kPackage + 36, kRoot);
  auto& get = fake(guest_addr::PackageRoot_GetEntryObject, "GetEntryObject").pops(4).returns(kEntryObj);
  uint32_t r = kEntryObj + 68;
  st8(r, 11);  // wrong event
  st8(r + 1, 24);
  st32(r + 12, 0x16000001);
  r += 24;
  st8(r, 11);  // wrong value
  st8(r + 1, 24);
  st32(r + 12, 0x1600001D);
  st32(r + 20, 4);
  r += 24;
  st8(r, 11);
  st8(r + 1, 52);
  st32(r + 12, 0x1600001D);
  st32(r + 20, 5);
  // Only the third record matches in type, event and value.
  uint32_t want = r;
  r += 52;
  st8(r, 18);
  EXPECT_EQ(call_this(SwitchObject_FindEventRecord, kObj, 5u), 4);
  EXPECT_EQ(c.g_eax, want);
  EXPECT_EQ(get.call(0).ecx, kRoot);
  // No record holds the value 6, so the scan runs to the end marker and answers 0.
  call_this(SwitchObject_FindEventRecord, kObj, 6u);
  EXPECT_EQ(c.g_eax, 0u);
  // A zero length ends the scan instead of holding it.
  st8(want + 1, 0);
  call_this(SwitchObject_FindEventRecord, kObj, 6u);
  EXPECT_EQ(c.g_eax, 0u);
  // From here the lookup fails earlier each time: first the entry has no object, then the switch
  // has no model item. Both must give 0.
  get.returns(0);
  call_this(SwitchObject_FindEventRecord, kObj, 5u);
  EXPECT_EQ(c.g_eax, 0u);
  first_->returns(0);
  call_this(SwitchObject_FindEventRecord, kObj, 5u);
  EXPECT_EQ(c.g_eax, 0u);
}

// Places a follower at kObj with a scene object and a resource node, and lets its resource data be
// the switch at kSwitch. The kept fakes let a test remove that switch, count the virtual calls and
// see which modes were reported.
class FollowerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    invoke_ = &fake(guest_addr::InvokeVirtual164, "Invoke164");
    data_ = &fake(guest_addr::RegisteredObject_GetResourceData, "GetData").pops(8).returns(kSwitch);
    changed_ = &fake(0x600000, "ModeChanged").pops(4);
    // Table entries are 4 bytes wide, so the mode-changed slot 121 sits at byte 484. It leads to
    // the fake that records each reported mode.
    st32(kVt + 4 * 121, 0x600000);
    // With a limit of 0 any positive radius turns the distance test on, while radius 0 leaves it
    // off.
    stf32(guest_data::BestValueSetThreshold, 0.0f);
    stf32(guest_data::FloatZero, 0.0f);
  }
  FakeGuestFunction *invoke_ = nullptr, *data_ = nullptr, *changed_ = nullptr;
};

TEST_F(FollowerTest, ConstructResetsAndCreates) {
  fake(guest_addr::GameObject_Construct, "Ctor");
  // The 48 bytes from +1020 up to the object's end at +1068 are filled with junk, so every field
  // checked below must have been written by the reset.
  guest_fill(kObj + 1020, 0x77, 48);
  // The first word of the FS block heads the chain of exception frames; finding it unchanged after
  // the call shows that the constructor unlinked its own frame.
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(SwitchFollowerObject_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(ld32(kObj), guest_data::SwitchFollowerObject_vtable);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1064), -1.0f);
  EXPECT_EQ(ld32(kObj + 1060), 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1020), 0.0f);
  EXPECT_EQ(ld32(kObj + 1024), 0u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ld32(kObj + 1028 + 8 * i), 0u);
    EXPECT_EQ(ld32(kObj + 1032 + 8 * i), 0xFFFFFFFFu);
  }
  EXPECT_EQ(invoke_->call(0).ecx, kObj);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  call_std(SwitchFollowerObject_Create);
  EXPECT_EQ(alloc.call(0).args[0], 1068u);
  EXPECT_EQ(c.g_eax, kObj);
  clear_calls();
  EXPECT_EQ(call_this(SwitchFollowerObject_Restart, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // One call comes from the reset inside the restart and one from the restart itself.
  EXPECT_EQ(invoke_->calls().size(), 2u);
}

TEST_F(FollowerTest, ItemMessageSetsTheTriggerAndStopsModelItems) {
  constexpr uint32_t kMsg = 0x5D0000, kPart = 0x5E0000, kDesc = 0x5E1000;
  auto& mode = fake(guest_addr::ModelItem_SetMode, "SetMode").pops(4);
  fake(0x601000, "Class").does([](GuestContext& g, const FakeCall&) { g.g_eax = kDesc; });
  // The part's table has its class function in the second entry. That function answers a
  // descriptor whose first word leads to the model item's descriptor, so the class chain contains
  // it.
  st32(kPart, 0x5E2000);
  st32(0x5E2000 + 4, 0x601000);
  st32(kDesc, guest_data::ModelItem_TypeDescriptor);
  st32(kMsg + 12, 0x16000005);
  EXPECT_EQ(call_this(SwitchFollowerObject_HandleItemMessage, kObj, kMsg, kPart), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 1024), 0u);
  st32(kMsg + 12, 0x16000004);
  call_this(SwitchFollowerObject_HandleItemMessage, kObj, kMsg, kPart);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObj + 1024), 1u);
  EXPECT_EQ(mode.call(0).args[0], 1u);
  // Cutting the link makes the part something other than a model item. The message is still
  // answered with 1, but no further mode is set.
  st32(kDesc, 0);
  st32(kMsg + 12, 0xFFFFFFFF);
  call_this(SwitchFollowerObject_HandleItemMessage, kObj, kMsg, kPart);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(mode.calls().size(), 1u);
}

TEST_F(FollowerTest, AttachSlotItem) {
  constexpr uint32_t kFirst = 0x5E0000;
  auto& create = fake(guest_addr::RegisteredObject_CreateAttachment, "Create").pops(8).returns(0x5F0000);
  auto& rate = fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
  // The list head points 4 bytes into the first item, so the hidden bit should appear at kFirst +
  // 16.
  st32(kScene + 316, kFirst + 4);
  // Slot 2 starts 16 bytes into the slots and stores the record before the ID. The attachment call
  // takes them the other way round, as the checks below show.
  put_words(kObj + 1028 + 16, {0x5A0000, 0x02000123});
  EXPECT_EQ(call_this(SwitchFollowerObject_AttachSlotItem, kObj, 2u), 4);
  EXPECT_EQ(ld8(kFirst + 16), 0x10u);
  EXPECT_EQ(create.call(0).args[0], 0x02000123u);
  EXPECT_EQ(create.call(0).args[1], 0x5A0000u);
  EXPECT_EQ(rate.call(0).ecx, 0x5F0000u);
  EXPECT_EQ(rate.call(0).args[0], bits(60.0f));
  // Slot 1 was never filled, so its record is 0 and the number of created attachments stays at
  // one.
  call_this(SwitchFollowerObject_AttachSlotItem, kObj, 1u);
  EXPECT_EQ(create.calls().size(), 1u);
}

TEST_F(FollowerTest, SetupFillsTheSlotsFromTheEventRecord) {
  constexpr uint32_t kRec = 0x5A0000;
  auto& find = fake(guest_addr::SwitchObject_FindEventRecord, "FindEvent").pops(4).returns(kRec);
  fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRecord").returns(0x5B0000);
  auto& create = fake(guest_addr::RegisteredObject_CreateAttachment, "Create").pops(8);
  auto& group = fake(guest_addr::SceneObject_SetGroupMask, "Group").pops(8);
  // No constructor runs in this test, so the four slots are emptied by hand.
  put_words(kObj + 1028, {0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu});
  st32(kNode + 52, 7);
  // A negative threshold shows that the 16-bit field is read with its sign.
  st16(kRec + 4, static_cast<uint16_t>(-3));
  // In memory order these are the fields for slots 0, 2, 1, 3, then the second choices for slots 0
  // and 2. The fourth word has no top byte and the last is all ones, so both must be skipped.
  put_words(kRec + 28, {0x02000001, 0x02000002, 0x02000003, 0x00000004, 0x02000005, 0xFFFFFFFFu});
  st32(kSwitch + 1020, 1);
  EXPECT_EQ(call_this(SwitchFollowerObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(find.call(0).ecx, kSwitch);
  EXPECT_EQ(find.call(0).args[0], 7u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 1064), -3.0f);
  // Slot 0: +44 wins; slot 2: +48 invalid, +32 stays; slot 1 from +36; slot 3 invalid class.
  EXPECT_EQ(ld32(kObj + 1032), 0x02000005u);
  EXPECT_EQ(ld32(kObj + 1036), 0x5B0000u);
  EXPECT_EQ(ld32(kObj + 1040), 0x02000003u);
  EXPECT_EQ(ld32(kObj + 1048), 0x02000002u);
  EXPECT_EQ(ld32(kObj + 1056), 0xFFFFFFFFu);
  // The switch is on, so the mode is 2 and the item attached next comes from slot 2.
  EXPECT_EQ(ld32(kObj + 1060), 2u);
  EXPECT_EQ(create.call(0).args[0], 0x02000002u);
  EXPECT_EQ(group.call(0).args[1], 2u);
  // Bit 9 suppresses the item in mode 2.
  clear_calls();
  st32(kObj + 1024, 0x200);
  call_this(SwitchFollowerObject_Setup, kObj);
  EXPECT_TRUE(create.calls().empty());
  EXPECT_TRUE(group.calls().empty());
  // Failures.
  data_->returns(0);
  call_this(SwitchFollowerObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 1u);
  data_->returns(kSwitch);
  st32(kNode + 52, 0xFFFFFFFFu);
  clear_calls();
  call_this(SwitchFollowerObject_Setup, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  // The value -1 ends the set-up before the event record is looked for.
  EXPECT_TRUE(find.calls().empty());
}

TEST_F(FollowerTest, StepModes) {
  constexpr uint32_t kCharScene = 0x5C0000;
  stf32(kObj + 1064, 5.0f);
  st32(kObj + 1060, 0xFFFFFFFFu);
  // trig is written to the follower's flags, while flags and progress belong to the switch. mode
  // is both the stored and the reported result.
  struct Case {
    const char* what;
    uint32_t flags;
    float progress;
    uint32_t trig;
    float radius;
    uint32_t mode;
  };
  st32(guest_data::ActiveCharacter, 1);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kNode + 4, {0.0f, 0.0f, 0.0f});
  // The character is 3 and 4 units away along two axes, so the distance is exactly 5.
  put_floats(kCharScene + 200, {3.0f, 0.0f, 4.0f});
  // With threshold 5, a progress of 4 keeps mode 0 and 5 gives 1, or 2 when triggered. With
  // progress 0 only the distance can raise the mode: radius 5.5 does, radius 5.0 does not.
  for (const Case& k : {Case{"off", 0, 9.0f, 1, 0.0f, 0}, Case{"on, still", 1, 0.0f, 0, 0.0f, 2},
                        Case{"moving, short", 3, 4.0f, 0, 0.0f, 0}, Case{"moving, past", 3, 5.0f, 0, 0.0f, 1},
                        Case{"moving, past, triggered", 3, 5.0f, 1, 0.0f, 2},
                        Case{"moving, near", 3, 0.0f, 0, 5.5f, 1}, Case{"moving, at the radius", 3, 0.0f, 0, 5.0f, 0}}) {
    SCOPED_TRACE(k.what);
    st32(kSwitch + 1020, k.flags);
    stf32(kSwitch + 1024, k.progress);
    st32(kObj + 1024, k.trig);
    stf32(kObj + 1020, k.radius);
    // Starting from -1 makes each case a change, so exactly one report is due even when two cases
    // in a row have the same mode.
    st32(kObj + 1060, 0xFFFFFFFFu);
    size_t before = changed_->calls().size();
    EXPECT_EQ(call_this(SwitchFollowerObject_Step, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObj + 1060), k.mode);
    ASSERT_EQ(changed_->calls().size(), before + 1);
    EXPECT_EQ(changed_->calls().back().args[0], k.mode);
    // The off case starts with the trigger set, and the step must clear it.
    if (k.flags == 0) {
      EXPECT_EQ(ld32(kObj + 1024), 0u);
    }
  }
  // The same mode again: no call.
  size_t before = changed_->calls().size();
  call_this(SwitchFollowerObject_Step, kObj);
  EXPECT_EQ(changed_->calls().size(), before);
}

TEST_F(FollowerTest, DistanceToTheCharacterIsComparedAsTheX87HoldsIt) {
  // dx = 2 - 2^-22, dy = 0, dz = 2^-10 - 2^-34: the squared sum is 4 - 2^-44 with 53-bit steps,
  // its root below the radius 2 (near: mode 1); with 24-bit steps the sum rounds to 4 and the
  // root is 2, not below it (mode 0). Exact fractions, each step rounded.
  constexpr uint32_t kCharScene = 0x5C0000;
  st32(guest_data::ActiveCharacter, 1);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kNode + 4, {3.0f, 0.0f, 0x1.fffffep-11f});
  put_floats(kCharScene + 200, {0x1.000004p+0f, 0.0f, 0.0f});
  // The progress of 0 stays below this threshold, so only the distance can lead to mode 1.
  stf32(kObj + 1064, 5.0f);
  st32(kSwitch + 1020, 3);
  stf32(kSwitch + 1024, 0.0f);
  stf32(kObj + 1020, 2.0f);
  for (auto [cw, mode] : {std::pair<uint16_t, uint32_t>{0x037F, 1}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    st32(kObj + 1024, 0);
    // Put back before each run, so that the result of the first control word cannot stand in for
    // the second.
    st32(kObj + 1060, 0xFFFFFFFFu);
    EXPECT_EQ(call_this(SwitchFollowerObject_Step, kObj), 0);
    EXPECT_EQ(ld32(kObj + 1060), mode) << std::hex << cw;
  }
}

}  // namespace switch_object_test

