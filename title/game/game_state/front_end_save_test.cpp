/*
 * Runs the front end's save object against a guest memory image in which its collaborators are
 * fakes, and checks the memory it writes, the calls it makes and their order. A fixture places the
 * object, its panel and several tasks at fixed addresses. A derived fixture adds the dispatch
 * tables and storage fakes that the per-frame update needs. Much of the control flow runs through
 * a mode word and a command word: a task step posts a command, the update runs it on the storage,
 * and the resulting status goes back to the next step. The value a call helper returns is the
 * number of argument bytes the guest function removed, so one argument gives 4 and four give 16.
 */
#include "title/game/game_state/front_end_save.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/task_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

namespace front_end_save_test {

// The object is 183680 (0x2CD80) bytes long and so reaches 0x62CD80. The other blocks lie below
// 0x600000, so a write through one of them at the offsets used here cannot land in the save
// object.
constexpr uint32_t kSave = 0x600000;
constexpr uint32_t kPanel = 0x5A0000;
constexpr uint32_t kTaskVt = 0x5B0000;
constexpr uint32_t kTaskFns = 0x5B1000;
constexpr uint32_t kTask = 0x5B2000;
constexpr uint32_t kScreen = 0x5C0000;

// Gives each test a save object that is reachable through the instance global, has a panel and has
// no slot selected. Virtual calls on tasks, panel and screen end up in recorded fakes.
class FrontEndSaveTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Functions run through call_std get no this pointer and find the object through this global,
    // so it must be set before they are called.
    st32(guest_data::FrontEndSaveInstance, kSave);
    st32(kSave + FrontEndSave::kPanel, kPanel);
    // The field is signed and -1 means no slot. Zero would be a valid slot and would let the icon
    // and automatic save conditions pass.
    st32(kSave + FrontEndSave::kSelectedSlot, 0xFFFFFFFFu);
    // Entry s points to kTaskFns + 0x10 * s, so slot 28 leads to 0x5B11C0 and each slot has an
    // address of its own to fake.
    for (uint32_t s = 0; s < 32; ++s) st32(kTaskVt + 4 * s, kTaskFns + 0x10 * s);
    // Slots 0, 1, 2, 4 and 28 take one stack argument and must pop 4 bytes. The others, such as
    // start (3) and ready (14), pop none. A wrong count here would unbalance the guest stack of
    // the caller under test.
    for (uint32_t s = 0; s < 32; ++s) slot_[s] = &fake(kTaskFns + 0x10 * s, "slot" + std::to_string(s)).pops(s == 4 || s == 28 || s == 1 || s == 2 || s == 0 ? 4 : 0);
    // These objects share one vtable, so a slot's fake records calls from all of them. Tests tell
    // the callers apart by the recorded ecx.
    for (uint32_t t : {kTask, kPanel, kScreen, guest_data::SaveTaskA, guest_data::SaveTaskB, guest_data::SaveTaskC,
                       guest_data::AutoSaveTask}) {
      st32(t, kTaskVt);
    }
    fake(guest_addr::RegisteredObject_DefaultFalse, "DefaultFalse").returns(0);
  }
  // Runs one frame and returns the mode it leaves behind, which tells a test whether the object
  // now waits for a task step (2), a command (3) or a screen (4).
  uint32_t update() {
    EXPECT_EQ(call_this(FrontEndSave_Update, kSave), 0);
    EXPECT_EQ(c.g_eax, 0u);
    return ld32(kSave + FrontEndSave::kUpdateMode);
  }
  // Drops the DefaultFalse calls, which the update makes even when it dispatches nothing, so that
  // expected sequences list just the task, storage and text calls.
  std::vector<std::string> log() {
    std::vector<std::string> out;
    for (const std::string& n : call_log()) {
      if (n != "DefaultFalse") out.push_back(n);
    }
    return out;
  }
  FakeGuestFunction* slot_[32] = {};
};

TEST_F(FrontEndSaveTest, ConstructorBuildsTheSaveObject) {
  fake(guest_addr::TaskNode_InitFields, "InitFields");
  auto& screen = fake(guest_addr::SaveScreenBase_ctor, "ScreenCtor");
  auto& reset = fake(guest_addr::SaveImage_SetDefaults, "HeadReset");
  auto& pools = fake(guest_addr::InitPoolTables, "InitPoolTables");
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kPanel);
  // Returns its own this in eax, as a constructor does. The panel field, the hold and the child
  // link are then all expected to carry the allocated address.
  auto& panel = fake(guest_addr::SavePanel_ctor, "PanelCtor").does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
  auto& hold = fake(guest_addr::TaskNode_AddHoldRecursive, "AddHold").pops(4);
  auto& add = fake(guest_addr::TaskNode_AddChildResetting, "AddChild").pops(8);
  // The filler makes a field that the constructor skips show up as 0xDDDDDDDD instead of passing
  // by chance as zero. The second range stops at 138040, where the capture buffer begins.
  for (uint32_t off = 120; off < 200; off += 4) st32(kSave + off, 0xDDDDDDDDu);
  for (uint32_t off = 137912; off < 138040; off += 4) st32(kSave + off, 0xDDDDDDDDu);
  EXPECT_EQ(call_this(FrontEndSave_ctor, kSave), 0);
  EXPECT_EQ(c.g_eax, kSave);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"InitFields", "ScreenCtor", "HeadReset", "InitPoolTables",
                                                  "InitPoolTables", "InitPoolTables", "InitPoolTables", "MemAlloc",
                                                  "PanelCtor", "AddHold", "AddChild"}));
  EXPECT_EQ(screen.call(0).ecx, kSave + 180);
  EXPECT_EQ(reset.call(0).ecx, kSave + 652);
  // A slot record keeps its progress record 8 bytes in, while the capture buffer is one from its
  // first byte. That is why the vtable member lies at 8332 in a slot record but at 8324 in the
  // buffer.
  std::vector<uint32_t> records;
  for (const FakeCall& k : pools.calls()) records.push_back(k.ecx);
  EXPECT_EQ(records, (std::vector<uint32_t>{kSave + 968 + 8, kSave + 968 + 45648 + 8, kSave + 968 + 2 * 45648 + 8,
                                            kSave + 138040}));
  EXPECT_EQ(alloc.call(0).args[0], 880u);
  EXPECT_EQ(panel.call(0).ecx, kPanel);
  EXPECT_EQ(hold.call(0).ecx, kPanel);
  EXPECT_EQ(hold.call(0).args[0], 0u);
  EXPECT_EQ(add.call(0).ecx, kSave);
  EXPECT_EQ(add.call(0).args[0], kPanel);
  EXPECT_EQ(add.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kSave), guest_data::FrontEndSave_vtable);
  EXPECT_EQ(ld32(kSave + 180), guest_data::SaveSlotScreen_vtable);
  for (uint32_t off : {448u, 452u, 456u, 460u, 464u}) EXPECT_EQ(ld32(kSave + 180 + off), 0xFFFFFFFFu) << off;
  EXPECT_EQ(ld32(kSave + 180 + 468), 0u);
  struct Field {
    // The update mode starts at 2, so a new object is ready to step a task and has no command to
    // run.
    uint32_t off, value;
  } fields[] = {{120, 0}, {124, 0}, {164, 0}, {168, 2}, {172, 0}, {176, 0}, {137912, 0xFFFFFFFFu}, {137920, kPanel},
                {137924, 0}, {138028, 0}, {138032, 0}, {138036, 0}};
  for (const Field& f : fields) EXPECT_EQ(ld32(kSave + f.off), f.value) << f.off;
  EXPECT_EQ(ld8(kSave + 137916), 0u);
  EXPECT_EQ(ld8(kSave + 137917), 0u);
  // The other flag bits are masked off because the faked InitFields never sets them, which leaves
  // their value here meaningless.
  EXPECT_EQ(ld32(kSave + 60) & 0x4000u, 0x4000u);
  // Without a panel nothing is held or added.
  alloc.returns(0);
  clear_calls();
  call_this(FrontEndSave_ctor, kSave);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kPanel), 0u);
  // With MemAlloc as the last call, neither the panel constructor nor the hold and child calls ran
  // on a null pointer.
  EXPECT_EQ(call_log().back(), "MemAlloc");
}

TEST_F(FrontEndSaveTest, SaveDataRecordsAndDestructor) {
  fake(guest_addr::SaveImage_SetDefaults, "HeadReset");
  constexpr uint32_t kHead = 0x580000;
  for (uint32_t off = 0; off < 316; off += 4) st32(kHead + off, 0xDDDDDDDDu);
  EXPECT_EQ(call_this(SaveDataHead_ctor, kHead), 0);
  EXPECT_EQ(c.g_eax, kHead);
  // Each 12-byte entry has its first two words cleared and its third left alone. For k = 15 the
  // third word would be at 96 + 180 = 276, which the constructor does clear as a separate
  // halfword, so that entry is left out of the check.
  for (uint32_t k = 0; k < 16; ++k) {
    EXPECT_EQ(ld32(kHead + 88 + 12 * k), 0u);
    EXPECT_EQ(ld32(kHead + 92 + 12 * k), 0u);
    if (k < 15) {  // the last one's is +276
      EXPECT_EQ(ld32(kHead + 96 + 12 * k), 0xDDDDDDDDu);
    }
  }
  EXPECT_EQ(ld16(kHead + 276), 0u);
  for (uint32_t off = 280; off <= 312; off += 4) EXPECT_EQ(ld32(kHead + off), 0u) << off;
  // The options at +84 keep the filler: the constructor itself does not write there, and the
  // defaults routine it calls is a fake.
  EXPECT_EQ(ld32(kHead + 84), 0xDDDDDDDDu);
  auto& pools = fake(guest_addr::InitPoolTables, "InitPoolTables");
  EXPECT_EQ(call_this(SaveSlotRecord_ctor, kHead), 0);
  EXPECT_EQ(c.g_eax, kHead);
  EXPECT_EQ(pools.call(0).ecx, kHead + 8);
  EXPECT_EQ(call_this(SaveSlotRecord_dtor, kHead), 0);
  EXPECT_EQ(ld32(kHead + 8332), guest_data::ProgressMemberRecord_vtable);
  // The save data's destructor restores the member of each slot record.
  EXPECT_EQ(call_this(SaveData_dtor, kSave + 652), 0);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ld32(kSave + 968 + 45648 * i + 8332), guest_data::ProgressMemberRecord_vtable);
  // The object's destructor.
  auto& slot_dtor = fake(guest_addr::SaveSlotScreen_dtor, "SlotScreenDtor");
  // The first lambda zeroes the vtable words and sets the panel again, so the values checked by
  // the second one must have been written by the destructor.
  expect_deleting_dtor(FrontEndSave_DeletingDtor, guest_addr::MemFree, [&] {
    st32(kSave + FrontEndSave::kPanel, kPanel);
    for (uint32_t i = 0; i < 3; ++i) st32(kSave + 968 + 45648 * i + 8332, 0);
    st32(kSave + 138040 + 8324, 0);
    return kSave;
  }, [&](uint32_t self, uint32_t) {
    // The panel is owned: it is deleted through virtual slot 28 with argument 1, and the field is
    // then cleared so that no stale pointer stays behind.
    EXPECT_EQ(slot_[28]->calls().back().ecx, kPanel);
    EXPECT_EQ(slot_[28]->calls().back().args[0], 1u);
    EXPECT_EQ(ld32(self + FrontEndSave::kPanel), 0u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ld32(self + 968 + 45648 * i + 8332), guest_data::ProgressMemberRecord_vtable);
    EXPECT_EQ(ld32(self + 138040 + 8324), guest_data::ProgressMemberRecord_vtable);
    EXPECT_EQ(slot_dtor.calls().back().ecx, self + 180);
    // The base class's vtable is what remains at the end, since the base part is torn down last.
    EXPECT_EQ(ld32(self), guest_data::TaskNode_vtable);
  });
}

TEST_F(FrontEndSaveTest, InstanceCreationAndDestruction) {
  fake(guest_addr::TaskNode_InitFields);
  fake(guest_addr::SaveScreenBase_ctor);
  fake(guest_addr::SaveImage_SetDefaults);
  fake(guest_addr::InitPoolTables);
  // The first block becomes the object and the zero makes its panel allocation fail, so the
  // instance is built without a panel. The fake uses up one entry per call and must not be called
  // on an empty list.
  std::vector<uint32_t> blocks = {kSave, 0};
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = blocks.front();
    blocks.erase(blocks.begin());
  });
  st32(guest_data::FrontEndSaveInstance, 0);
  EXPECT_EQ(call_std(FrontEndSave_CreateInstance), 0);
  EXPECT_EQ(c.g_eax, kSave);
  EXPECT_EQ(alloc.call(0).args[0], 183680u);
  EXPECT_EQ(ld32(guest_data::FrontEndSaveInstance), kSave);
  EXPECT_EQ(call_std(FrontEndSave_Get), 0);
  EXPECT_EQ(c.g_eax, kSave);
  // One entry is enough here: when the object's own allocation fails, the constructor does not run
  // and asks for no panel. The global is overwritten with null, not left at the old instance.
  blocks = {0};
  call_std(FrontEndSave_CreateInstance);
  EXPECT_EQ(ld32(guest_data::FrontEndSaveInstance), 0u);
  // After construction kSave carries the real vtable, so the global is pointed at kTask, whose
  // slot 28 is a recorded fake.
  st32(guest_data::FrontEndSaveInstance, kTask);
  EXPECT_EQ(call_std(FrontEndSave_Destroy), 0);
  EXPECT_EQ(slot_[28]->call(0).ecx, kTask);
  EXPECT_EQ(slot_[28]->call(0).args[0], 1u);
  EXPECT_EQ(ld32(guest_data::FrontEndSaveInstance), 0u);
  // The global is null by now, so a repeated destroy does nothing and the delete count stays at 1.
  call_std(FrontEndSave_Destroy);
  EXPECT_EQ(slot_[28]->count(), 1u);
  call_this(FrontEndSave_GetType, kSave);
  EXPECT_EQ(c.g_eax, guest_data::FrontEndSave_ClassDescriptor);
}

TEST_F(FrontEndSaveTest, AccessorsAndPosts) {
  // Busy means that a capture countdown is running or a task is active. Either is enough, so each
  // is tried with the other at zero.
  st32(kSave + FrontEndSave::kCaptureCountdown, 0);
  call_std(FrontEndSave_IsBusy);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kSave + FrontEndSave::kCaptureCountdown, 2);
  call_std(FrontEndSave_IsBusy);
  EXPECT_EQ(c.g_eax, 1u);
  st32(kSave + FrontEndSave::kCaptureCountdown, 0);
  st32(kSave + FrontEndSave::kActiveTask, kTask);
  call_std(FrontEndSave_IsBusy);
  EXPECT_EQ(c.g_eax, 1u);
  st32(kSave + FrontEndSave::kTaskResult, 9);
  call_std(FrontEndSave_GetResult);
  EXPECT_EQ(c.g_eax, 9u);
  // The mask is a single byte: the upper three bytes of the stored word must not leak into the
  // result, which is 0x85 and not 0xFFFFFF85.
  st32(kSave + FrontEndSave::kUnitMask, 0xFFFFFF85u);
  call_std(FrontEndSave_GetUnitMask);
  EXPECT_EQ(c.g_eax, 0x85u);
  call_std(FrontEndSave_GetSaveData);
  EXPECT_EQ(c.g_eax, kSave + 652);
  // The address is plain arithmetic without a bound: index 3 gives 968 + 3 * 45648 = 137912, just
  // past the last record. Real records have indices 0 to 2, and keeping to them is up to the
  // caller.
  EXPECT_EQ(call_std(FrontEndSave_GetSlotRecord, 3u), 4);
  EXPECT_EQ(c.g_eax, kSave + 968 + 3 * 45648);
  // Posting stores the argument, the command number and mode 3. The storage is not touched until
  // an update runs the command.
  EXPECT_EQ(call_std(FrontEndSave_PostScanUnits, 256u), 4);
  EXPECT_EQ(ld32(kSave + 136), 256u);
  EXPECT_EQ(ld32(kSave + 120), 3u);
  EXPECT_EQ(ld32(kSave + 168), 3u);
  // The first argument is kept as a byte, so 0x1FF is stored as 0xFF, while the next two are
  // stored as whole words.
  EXPECT_EQ(call_std(FrontEndSave_PostCommand4, 0x1FFu, 0x11u, 0x22u), 12);
  EXPECT_EQ(ld8(kSave + 140), 0xFFu);
  EXPECT_EQ(ld32(kSave + 144), 0x11u);
  EXPECT_EQ(ld32(kSave + 148), 0x22u);
  EXPECT_EQ(ld32(kSave + 120), 4u);
  EXPECT_EQ(call_std(FrontEndSave_PostCommand5, 2u, 0x33u, 0x44u, 0x55u), 16);
  EXPECT_EQ(ld8(kSave + 152), 2u);
  EXPECT_EQ(ld32(kSave + 164), 0x55u);
  EXPECT_EQ(ld32(kSave + 120), 5u);
  // The message goes into the panel but the frame count goes into the save object, whose updates
  // are held back for that many frames.
  EXPECT_EQ(call_std(FrontEndSave_SetPanelMessage, 7u, 0x2F0000u, 30u), 12);
  EXPECT_EQ(ld32(kPanel + 872), 7u);
  EXPECT_EQ(ld32(kPanel + 876), 0x2F0000u);
  EXPECT_EQ(ld32(kSave + 172), 30u);
  auto& release = fake(guest_addr::TaskNode_ReleaseHoldRecursive, "ReleaseHold").pops(4);
  // Undoes the hold with argument 0 that the constructor put on the panel.
  EXPECT_EQ(call_std(FrontEndSave_ReleasePanelHold), 0);
  EXPECT_EQ(release.call(0).ecx, kPanel);
  EXPECT_EQ(release.call(0).args[0], 0u);
}

TEST_F(FrontEndSaveTest, StartAndEndTasks) {
  struct Case {
    GuestFn fn;
    uint32_t task;
  } cases[] = {{FrontEndSave_StartTaskA, guest_data::SaveTaskA},
               {FrontEndSave_StartTaskB, guest_data::SaveTaskB},
               {FrontEndSave_StartTaskC, guest_data::SaveTaskC}};
  for (const Case& k : cases) {
    // Clearing the flags first proves that each start sets 0x4000 itself and does not inherit it
    // from the case before.
    st32(kSave + TaskNodeRec::kFlags, 0);
    slot_[3]->clear();
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(slot_[3]->call(0).ecx, k.task);
    EXPECT_EQ(ld32(kSave + FrontEndSave::kActiveTask), k.task);
    EXPECT_EQ(ld32(kSave + TaskNodeRec::kFlags), 0x4000u);
  }
  st32(kSave + TaskNodeRec::kFlags, 0);
  st32(kPanel + 872, 5);
  st32(kPanel + 876, 6);
  // The this pointer is deliberately meaningless: the function takes the object from the instance
  // global. It stores the result, forgets the task, removes the panel message and marks the task
  // change.
  EXPECT_EQ(call_this(FrontEndSave_EndTask, 0x12345u, 7u), 4);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kTaskResult), 7u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kActiveTask), 0u);
  EXPECT_EQ(ld32(kPanel + 872), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kPanel + 876), 0u);
  EXPECT_EQ(ld32(kSave + TaskNodeRec::kFlags), 0x4000u);
}

TEST_F(FrontEndSaveTest, ScreensAndMessages) {
  auto& add = fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
  auto& insert = fake(guest_addr::ListInsert, "ListInsert").pops(8);
  st32(kPanel + 872, 5);
  // The screen becomes a child of the panel and is also linked into the list at panel + 124
  // through its node at screen + 140, with 0x10 passed both times. Mode 4 then makes updates wait
  // for it, and the panel's own message is removed.
  EXPECT_EQ(call_this(FrontEndSave_OpenScreen, kSave, kScreen), 4);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kOpenedScreen), kScreen);
  EXPECT_EQ(add.call(0).ecx, kPanel);
  EXPECT_EQ(add.call(0).args[0], kScreen);
  EXPECT_EQ(add.call(0).args[1], 0x10u);
  EXPECT_EQ(insert.call(0).ecx, kPanel + 124);
  EXPECT_EQ(insert.call(0).args[0], kScreen + 140);
  EXPECT_EQ(insert.call(0).args[1], 0x10u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kUpdateMode), 4u);
  EXPECT_EQ(ld32(kPanel + 872), 0xFFFFFFFFu);
  EXPECT_EQ(call_std(FrontEndSave_OpenScreenStatic, kScreen + 0x100), 4);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kOpenedScreen), kScreen + 0x100);
  // The message box.
  uint32_t box = kPanel + 348;
  for (uint32_t off = 360; off < 480; off += 4) st32(box + off, 0xDDDDDDDDu);
  // The arguments are, in order, text id, extra word, items, item count and initial item. The
  // box's earlier state and latched result are reset too, so an old answer cannot be taken for a
  // new one.
  EXPECT_EQ(call_std(FrontEndSave_ShowMessageBoxStatic, 0x22010009u, 0x2F1000u, 0x2F2000u, 2u, 0xFFFFFFFFu), 20);
  struct Field {
    uint32_t off, value;
  } fields[] = {{436, 0}, {440, 0}, {464, 0}, {448, 0}, {460, 0}, {452, 0x22010009u}, {456, 0x2F1000u},
                {432, 0xFFFFFFFFu}, {372, 0x2F2000u}, {444, 0xFFFFFFFFu}, {376, 2}};
  for (const Field& f : fields) EXPECT_EQ(ld32(box + f.off), f.value) << f.off;
  EXPECT_EQ(ld32(kSave + FrontEndSave::kOpenedScreen), box);
  EXPECT_EQ(add.calls().back().args[0], box);
  // The answer once the box is done.
  st32(box + 88, 3);
  st8(box + 416, 0x2);
  st32(box + 420, 0x77);
  call_std(FrontEndSave_GetMessageAnswer);
  EXPECT_EQ(c.g_eax, 0x77u);
  // State 3 alone is not enough: without the answered bit 0x2 the result is 0, even though 0x77 is
  // still in the answer word.
  st8(box + 416, 0x1);
  call_std(FrontEndSave_GetMessageAnswer);
  EXPECT_EQ(c.g_eax, 0u);
  // Closing by the message kind.
  auto& destroy = fake(guest_addr::TaskNode_DestroyTree, "DestroyTree");
  // The panel's message kind decides what closing means: 0 clears the message id, 1 and 2 destroy
  // the embedded box's tree, and 3 changes neither.
  struct Close {
    uint32_t kind;
    bool cleared, destroyed;
  } closes[] = {{0, true, false}, {1, false, true}, {2, false, true}, {3, false, false}};
  for (const Close& k : closes) {
    st32(kPanel + 816, k.kind);
    st32(kPanel + 872, 5);
    destroy.clear();
    EXPECT_EQ(call_std(FrontEndSave_CloseMessage), 0);
    EXPECT_EQ(ld32(kPanel + 872), k.cleared ? 0xFFFFFFFFu : 5u);
    EXPECT_EQ(destroy.count(), k.destroyed ? 1u : 0u);
    if (k.destroyed) {
      EXPECT_EQ(destroy.call(0).args[0], box);
    }
  }
  auto& show = fake(guest_addr::SavePanel_ShowMessage, "ShowMessage").pops(4);
  EXPECT_EQ(call_std(FrontEndSave_ShowPanelMessage, 0x2F3000u), 4);
  EXPECT_EQ(show.call(0).ecx, kPanel);
  EXPECT_EQ(show.call(0).args[0], 0x2F3000u);
}

TEST_F(FrontEndSaveTest, RunPendingCommandCallsTheStorageByCommand) {
  // Dispatch goes through a table in guest memory, which has to be filled in first. It holds five
  // entries, the first for command 1.
  put_words(guest_data::FrontEndSave_RunPendingCommand_JumpTable,
            {guest_addr::FrontEndSave_RunPendingCommand_Entry253D7, guest_addr::FrontEndSave_RunPendingCommand_Entry253FC,
             guest_addr::FrontEndSave_RunPendingCommand_Entry2540F, guest_addr::FrontEndSave_RunPendingCommand_Entry25429,
             guest_addr::FrontEndSave_RunPendingCommand_Entry2544C});
  // Command 1 hands the storage a pointer through which the flag byte can be read and changed. The
  // new value must end up at the address given in the command.
  auto& flag = fake(guest_addr::PromptController_QueryFlag, "ClearFlag").pops(4).does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(ld8(k.args[0]), 0xABu);
    st8(k.args[0], 0);
    g.g_eax = 1;
  });
  auto& one = fake(guest_addr::ReturnOne, "ReturnOne").pops(4).returns(1);
  auto& scan = fake(guest_addr::SaveStorage_ScanSlots, "ScanUnits").pops(8).returns(1);
  auto& op4 = fake(guest_addr::SaveStorage_SaveStep, "Operation4").pops(12).returns(0);
  auto& op5 = fake(guest_addr::SaveStorage_LoadStep, "Operation5").pops(16).returns(0xFFFFFFFDu);
  auto& text = fake(guest_addr::SaveStatus_Text, "StatusText").pops(4);
  constexpr uint32_t kFlagByte = 0x5D0000;
  st8(kFlagByte, 0xAB);
  // Fills the twelve words from +120 in one go: the command, then the arguments of all five
  // commands. 0x1FF and 0x2FF carry an extra high bit to show that commands 4 and 5 pass just the
  // low byte, 0xFF.
  put_words(kSave + 120, {1, kFlagByte, 0x80008, 0, 256, 0x1FF, 0x11, 0x22, 0x2FF, 0x33, 0x44, 0x55});
  struct Case {
    uint32_t command;
    const char* call;
    uint32_t status;
  } cases[] = {{1, "ClearFlag", 1}, {2, "ReturnOne", 1}, {3, "ScanUnits", 1}, {4, "Operation4", 0},
               {5, "Operation5", 0xFFFFFFFDu}};
  for (const Case& k : cases) {
    st32(kSave + 120, k.command);
    // The log keeps growing over the cases, so its earlier length marks where this command's own
    // calls begin.
    size_t before = call_log().size();
    EXPECT_EQ(call_this(FrontEndSave_RunPendingCommand, kSave), 0);
    EXPECT_EQ(c.g_eax, k.status);
    std::vector<std::string> want = {k.call};
    // Status 0 means that the command is still in progress, so no text is looked up. Success and
    // failure codes both get one.
    if (k.status != 0) want.push_back("StatusText");
    EXPECT_EQ(std::vector<std::string>(call_log().begin() + static_cast<std::ptrdiff_t>(before), call_log().end()), want);
    EXPECT_EQ(ld32(guest_data::LastStorageCommand), k.command);
    EXPECT_EQ(ld32(kSave + 120), k.command);  // the command stays posted
  }
  EXPECT_EQ(flag.call(0).ecx, guest_data::SaveStorageObject);
  EXPECT_EQ(ld8(kFlagByte), 0u);  // written back
  EXPECT_EQ(one.call(0).ecx, guest_data::SaveStorageObject);
  EXPECT_EQ(one.call(0).args[0], 0x80008u);
  // The scan receives the address of the unit mask field, so the storage writes its result
  // straight into the save object.
  EXPECT_EQ(scan.call(0).args[0], kSave + 132);
  EXPECT_EQ(scan.call(0).args[1], 256u);
  EXPECT_EQ(op4.call(0).args[0], 0xFFu);
  EXPECT_EQ(op4.call(0).args[1], 0x11u);
  EXPECT_EQ(op4.call(0).args[2], 0x22u);
  EXPECT_EQ(op5.call(0).args[0], 0xFFu);
  EXPECT_EQ(op5.call(0).args[3], 0x55u);
  EXPECT_EQ(text.calls().back().args[0], 0xFFFFFFFDu);
}

// Adds what a full update needs: both dispatch tables, a scan that finishes at once and a task
// step that asks to wait. Tests override these to steer the flow.
class FrontEndSaveUpdateTest : public FrontEndSaveTest {
 protected:
  void SetUp() override {
    FrontEndSaveTest::SetUp();
    put_words(guest_data::FrontEndSave_RunPendingCommand_JumpTable,
              {guest_addr::FrontEndSave_RunPendingCommand_Entry253D7, guest_addr::FrontEndSave_RunPendingCommand_Entry253FC,
               guest_addr::FrontEndSave_RunPendingCommand_Entry2540F, guest_addr::FrontEndSave_RunPendingCommand_Entry25429,
               guest_addr::FrontEndSave_RunPendingCommand_Entry2544C});
    // Four entries, for modes 1 to 4. A mode outside that range dispatches nothing.
    put_words(guest_data::FrontEndSave_Update_JumpTable,
              {guest_addr::FrontEndSave_Update_Entry25646, guest_addr::FrontEndSave_Update_Entry25669,
               guest_addr::FrontEndSave_Update_Entry2561C, guest_addr::FrontEndSave_Update_Entry255E7});
    scan_ = &fake(guest_addr::SaveStorage_ScanSlots, "ScanUnits").pops(8).returns(1);
    fake(guest_addr::SaveStatus_Text, "StatusText").pops(4);
    st32(kSave + FrontEndSave::kUpdateMode, 2);
    slot_[1]->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });  // a task step that waits
  }
  FakeGuestFunction* scan_ = nullptr;
};

TEST_F(FrontEndSaveUpdateTest, APostedCommandRunsAndReachesTheTaskInTheSameUpdate) {
  st32(kSave + FrontEndSave::kActiveTask, kTask);
  std::vector<uint32_t> seen;
  int steps = 0;
  slot_[1]->does([&](GuestContext& g, const FakeCall& k) {
    // A step gets a pointer to the status, not the status itself. It reads 0 before a command has
    // run and the scan's 1 afterwards.
    seen.push_back(ld32(k.args[0]));
    ++steps;
    // A non-zero return makes the update carry on in the same frame: it runs the posted scan and
    // steps the task again with its status. The second step returns 0, which ends the frame in
    // mode 2.
    if (steps == 1) {  // post the scan and ask to be stepped again
      st32(kSave + FrontEndSave::kScanWord, 256);
      st32(kSave + FrontEndSave::kPendingCommand, 3);
      st32(kSave + FrontEndSave::kUpdateMode, 3);
      g.g_eax = 1;
    } else {
      g.g_eax = 0;
    }
  });
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(log(), (std::vector<std::string>{"slot1", "ScanUnits", "StatusText", "slot1"}));
  EXPECT_EQ(slot_[1]->call(0).ecx, kTask);
  EXPECT_EQ(ld32(guest_data::StorageCommandStatus), 1u);
  EXPECT_EQ(ld32(guest_data::StorageStatusCountdown), 0u);
}

TEST_F(FrontEndSaveUpdateTest, AnUnfinishedCommandIsRetriedNextFrame) {
  scan_->returns(0);
  st32(kSave + FrontEndSave::kPendingCommand, 3);
  st32(kSave + FrontEndSave::kUpdateMode, 3);
  st32(kSave + FrontEndSave::kActiveTask, kTask);
  // Status 0 leaves both the mode and the command as they are, so the next frame calls the storage
  // again and the task is not stepped meanwhile.
  EXPECT_EQ(update(), 3u);
  EXPECT_EQ(update(), 3u);
  EXPECT_EQ(scan_->count(), 2u);
  EXPECT_EQ(slot_[1]->count(), 0u);
  // Delay frames hold everything back.
  st32(kSave + FrontEndSave::kDelayFrames, 2);
  // Each of these two updates uses up one delay frame and does nothing else, so the scan count
  // stays at 2 until the third.
  update();
  update();
  EXPECT_EQ(scan_->count(), 2u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kDelayFrames), 0u);
  scan_->returns(1);
  update();
  EXPECT_EQ(scan_->count(), 3u);
  EXPECT_EQ(slot_[1]->count(), 1u);
  // Mode out of range: nothing.
  st32(kSave + FrontEndSave::kUpdateMode, 7);
  clear_calls();
  update();
  // Checks the unfiltered log, since DefaultFalse is called whatever the mode is.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DefaultFalse"}));
}

TEST_F(FrontEndSaveUpdateTest, AnOpenedScreenIsWaitedOn) {
  st32(kSave + FrontEndSave::kOpenedScreen, kScreen);
  st32(kSave + FrontEndSave::kUpdateMode, 4);
  st32(kSave + FrontEndSave::kActiveTask, kTask);
  st32(kScreen + 88, 3);
  st8(kScreen + 416, 0x1);
  // The screen is in state 3, but 0x1 lacks the answered bit, so the mode stays 4 and nothing is
  // closed.
  EXPECT_EQ(update(), 4u);
  EXPECT_EQ(slot_[4]->count(), 0u);
  st8(kScreen + 416, 0x3);
  st32(kScreen + 420, 0x42);
  uint32_t seen = 0;
  slot_[1]->does([&](GuestContext& g, const FakeCall& k) {
    seen = ld32(k.args[0]);
    g.g_eax = 0;
  });
  // With 0x3 the answered bit is set: the screen is closed through slot 4 with argument 0, and its
  // answer 0x42 reaches the task as the status in the same update.
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(slot_[4]->call(0).ecx, kScreen);
  EXPECT_EQ(slot_[4]->call(0).args[0], 0u);
  EXPECT_EQ(seen, 0x42u);
}

TEST_F(FrontEndSaveUpdateTest, CaptureCountdownStartsTheAutomaticSaveWhenSettled) {
  constexpr uint32_t kCamera = 0x5E0000, kOverlay = 0x5E1000;
  st32(guest_data::CameraOwnerPtr, kCamera);
  st32(guest_data::OverlayObjectPtr, kOverlay);
  put_floats(guest_data::FloatTenth, {0.1f});
  put_floats(guest_data::FloatZero, {0.0f});
  // The pair is value and rate. An object counts as settled when its value is below 0.1 or its
  // rate is zero, so 0.5 passes here because of the rate alone.
  put_floats(kCamera + 624, {0.5f, 0.0f});  // settled by its rate
  put_floats(kOverlay + 624, {0.05f, 1.0f});  // settled by its value
  auto& child = fake(guest_addr::GameState_IsChildInState3, "IsChildInState3").returns(1);
  auto& start = fake(guest_addr::FrontEndSave_StartRequest, "SetActiveTask").pops(4);
  st32(kSave + FrontEndSave::kCaptureCountdown, 3);
  update();
  update();
  // The countdown falls from 3 to 1 without looking at the game. At 1 it stops and the start
  // conditions are tried on each update.
  EXPECT_EQ(ld32(kSave + FrontEndSave::kCaptureCountdown), 1u);
  EXPECT_EQ(child.count(), 0u);
  // Not settled: the countdown stays at 1.
  put_floats(kOverlay + 624, {0.5f, 1.0f});
  update();
  EXPECT_EQ(ld32(kSave + FrontEndSave::kCaptureCountdown), 1u);
  // The fades are tested before the game state, so the child query is not even made while one of
  // them is moving.
  EXPECT_EQ(child.count(), 0u);
  put_floats(kOverlay + 624, {0.05f, 1.0f});
  child.returns(0);
  update();
  EXPECT_EQ(ld32(kSave + FrontEndSave::kCaptureCountdown), 1u);
  EXPECT_EQ(child.call(0).ecx, guest_data::GameState);
  child.returns(1);
  // A running task also holds the countdown at 1, which postpones the automatic save instead of
  // dropping it.
  st32(kSave + FrontEndSave::kActiveTask, kTask);
  update();
  EXPECT_EQ(ld32(kSave + FrontEndSave::kCaptureCountdown), 1u);
  // Settled, but no slot, request or auto-save: cleared without a task.
  st32(kSave + FrontEndSave::kActiveTask, 0);
  update();
  EXPECT_EQ(ld32(kSave + FrontEndSave::kCaptureCountdown), 0u);
  EXPECT_EQ(start.count(), 0u);
  // With a selected slot the automatic save task starts.
  st32(kSave + FrontEndSave::kCaptureCountdown, 1);
  st32(kSave + FrontEndSave::kSelectedSlot, 1);
  update();
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.call(0).ecx, kSave);
  EXPECT_EQ(start.call(0).args[0], guest_data::AutoSaveTask);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kCaptureCountdown), 0u);
  // A NaN value is not below the threshold.
  st32(kSave + FrontEndSave::kSelectedSlot, 0xFFFFFFFFu);
  // Auto-save is enabled and the other conditions hold, so the NaN is the sole reason to wait. A
  // comparison that took unordered as below would bring the countdown to 0.
  st8(kSave + FrontEndSave::kAutoSaveEnabled, 1);
  st32(kSave + FrontEndSave::kCaptureCountdown, 1);
  st32(kCamera + 624, 0x7FC00000u);
  put_floats(kCamera + 628, {1.0f});
  update();
  EXPECT_EQ(ld32(kSave + FrontEndSave::kCaptureCountdown), 1u);
}

TEST_F(FrontEndSaveTest, CaptureProgressCopiesTheProgressAndCountsDown) {
  auto& serialize = fake(guest_addr::GameState_SerializeRunningAreas, "Serialize");
  auto& assign = fake(guest_addr::GameProgress_Assign, "Assign").pops(4);
  st32(guest_data::FrontEndSaveRequestCount, 9);
  // A positive delay is counted down instead of capturing, so 2 becomes 1 and the countdown stays
  // at 3. At zero or below the capture happens: an idle countdown starts at 4 and a running one
  // grows by one, so 3 becomes 4 and 1 becomes 2.
  struct Case {
    int32_t delay;
    uint32_t countdown, delay_after, countdown_after;
    bool captured;
  } cases[] = {{2, 3, 1, 3, false}, {0, 3, 0, 4, true}, {0, 0, 0, 4, true}, {-1, 1, 0xFFFFFFFFu, 2, true}};
  for (const Case& k : cases) {
    st32(kSave + FrontEndSave::kCaptureDelay, static_cast<uint32_t>(k.delay));
    st32(kSave + FrontEndSave::kCaptureCountdown, k.countdown);
    assign.clear();
    clear_calls();
    EXPECT_EQ(call_std(FrontEndSave_CaptureProgress), 0);
    EXPECT_EQ(ld32(kSave + FrontEndSave::kCaptureDelay), k.delay_after);
    EXPECT_EQ(ld32(kSave + FrontEndSave::kCaptureCountdown), k.countdown_after);
    EXPECT_EQ(assign.count(), k.captured ? 1u : 0u);
    if (k.captured) {
      // The order matters: the running areas are serialised first, and the progress record is
      // copied into the capture buffer after that.
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Serialize", "Assign"}));
      EXPECT_EQ(assign.call(0).ecx, kSave + 138040);
      EXPECT_EQ(assign.call(0).args[0], guest_data::GameProgress);
      EXPECT_EQ(ld32(guest_data::FrontEndSaveRequestCount), 0u);
    }
  }
  EXPECT_EQ(serialize.call(0).ecx, guest_data::GameState);
}

TEST_F(FrontEndSaveTest, DrawHeaderActivateAndReadyCheck) {
  auto& icon = fake(guest_addr::DrawSavingIcon, "SavingIcon");
  auto& children = fake(guest_addr::TaskNode_UpdateChildren, "UpdateChildren").pops(4).returns(0);
  st32(kSave + FrontEndSave::kActiveTask, kTask);
  st32(kSave + FrontEndSave::kCaptureCountdown, 2);
  // A task and a countdown are both active, yet no icon appears, because there is neither a
  // selected slot nor a save request.
  EXPECT_EQ(call_this(FrontEndSave_Draw, kSave, 0x5F0000u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot2", "UpdateChildren"}));  // no slot, no request
  st8(kSave + FrontEndSave::kSaveRequestFlag, 1);
  clear_calls();
  call_this(FrontEndSave_Draw, kSave, 0x5F0000u);
  // The icon comes after the task's drawing and before the children's.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot2", "SavingIcon", "UpdateChildren"}));
  EXPECT_EQ(icon.call(0).args[0], 0x5F0000u);
  EXPECT_EQ(icon.call(0).args[1], 10u);
  EXPECT_EQ(icon.call(0).args[2], 50u);
  EXPECT_EQ(children.call(0).args[0], 0x5F0000u);
  EXPECT_EQ(slot_[2]->call(0).args[0], 0x5F0000u);
  // The header.
  fake(guest_addr::TaskNode_BeginOpen, "BeginOpen").returns(1);
  auto& set = fake(guest_addr::SaveStorage_SetHeader, "SetHeader").pops(4).returns(1);
  put_words(guest_data::SaveHeaderSignature, {0xA1, 0xB2, 0xC3});
  // The filler shows that the header is cleared as a whole before its few fields are set.
  for (uint32_t i = 0; i < 25; ++i) st32(kSave + 137928 + 4 * i, 0xDD);
  clear_calls();
  EXPECT_EQ(call_this(FrontEndSave_PrepareHeader, kSave), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BeginOpen", "SetHeader"}));
  EXPECT_EQ(set.call(0).ecx, guest_data::SaveStorageObject);
  EXPECT_EQ(set.call(0).args[0], kSave + 137928);
  std::vector<uint32_t> words;
  for (uint32_t i = 0; i < 25; ++i) words.push_back(ld32(kSave + 137928 + 4 * i));
  // Word 1 is the save data size, 316 + 3 * 45648 = 137260. The three signature words appear
  // twice, at words 9 and 17, which are byte offsets 36 and 68.
  std::vector<uint32_t> want(25, 0);
  want[0] = 1;
  want[1] = 137260;
  want[9] = want[17] = 0xA1;
  want[10] = want[18] = 0xB2;
  want[11] = want[19] = 0xC3;
  EXPECT_EQ(words, want);
  EXPECT_EQ(ld32(guest_data::SaveStorageObject + 4), guest_data::SmallHandle_ClassDescriptor);
  // Activation.
  auto& attach = fake(guest_addr::TaskNode_AttachToOwner, "Attach").pops(4);
  auto& clear112 = fake(guest_addr::ClearField112, "ClearField112").returns(1);
  st32(guest_data::OverlayObjectPtr, 0x5E1000);
  // Activation drops the countdown of 2 left from the draw checks and attaches the object to the
  // overlay.
  EXPECT_EQ(call_this(FrontEndSave_Activate, kSave), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kSave + FrontEndSave::kCaptureCountdown), 0u);
  EXPECT_EQ(attach.call(0).args[0], 0x5E1000u);
  EXPECT_EQ(clear112.call(0).ecx, kSave);
  // Ready check.
  st32(kSave, kTaskVt);
  auto& prepare = fake(guest_addr::TaskNode_CanPrepareChildren, "CanPrepare").pops(4).returns(0);
  // Slot 14 is asked on the save object itself, and just when the children can be prepared. Its
  // value is passed on unchanged, hence 0x31 and not a plain 1.
  slot_[14]->returns(0x31);
  call_this(FrontEndSave_ReadyCheck, kSave);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(slot_[14]->count(), 0u);
  prepare.returns(1);
  call_this(FrontEndSave_ReadyCheck, kSave);
  EXPECT_EQ(c.g_eax, 0x31u);
  EXPECT_EQ(slot_[14]->call(0).ecx, kSave);
}

// The children's update not there: the draw still removes its argument.
TEST_F(FrontEndSaveTest, AnUnresolvedChildUpdateStillRemovesTheArgument) {
  // With no function at the address, nothing pops the argument pushed for the children's update.
  // Draw must still report 4 bytes, or its caller's stack would be out of step.
  map(guest_addr::TaskNode_UpdateChildren, nullptr);
  EXPECT_EQ(call_this(FrontEndSave_Draw, kSave, 0x5F0000u), 4);
}

}  // namespace front_end_save_test
