/*
 * Drives StorageFlow_Step, the state machine for saving and loading, over hand-laid guest memory
 * and faked guest functions. A test points jump table entries at the bodies it needs, sets the
 * state and a result code, takes a step and reads back the state, the save object and the recorded
 * calls. One step can pass through several states, because a body may move to another state whose
 * body runs at once, so tests also install the bodies on the way. Case loops share the save object
 * and the flow's mode words and rewrite what they depend on before stepping.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/storage_flow.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace storage_flow_test {

namespace K = StorageFlowCase;

constexpr uint32_t kFlow = 0x500000;
constexpr uint32_t kFlowVtable = 0x501000;
constexpr uint32_t kFinish = 0x502000;
constexpr uint32_t kSave = 0x600000;  // the front-end save object (138,040 bytes)
// The image lies inside the save object. Its three slot ids start at +68, the 49 best values fill
// +84 to +280 and the nine option words +280 to +316, which is save object +968, where the first
// slot record begins.
constexpr uint32_t kImage = kSave + 652;
// The save object ends at 0x621B38 (0x600000 + 138040), so the result word and the blocks after it
// do not overlap it.
constexpr uint32_t kResult = 0x640000;
constexpr uint32_t kPads = 0x650000;
constexpr uint32_t kStartTask = 0x660000;
constexpr uint32_t kStamp = 0x5EED;

// Slot 1 is at save object +46616 (968 + 45648). Three records end at +137912, exactly where the
// selected slot index is kept, so a write past slot 2 would change the selection.
uint32_t slot_record(uint32_t k) { return kSave + 968 + 45648 * k; }

class StorageFlowTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Slot 0 of the flow's vtable is the finishing call, which takes one argument. The tests
    // expect 2 there when the flow gives up and 1 after a load.
    st32(kFlowVtable, kFinish);
    put_object(kFlow, kFlowVtable);
    finish = &fake(kFinish, "Finish").pops(4);
    st32(guest_data::FrontEndSaveInstance, kSave);
    fake(guest_addr::FrontEndSave_GetSaveData, "Image").returns(kImage);
  }
  // States count from 1 and table entries from 0, so state 3 uses the word at table + 8.
  void body(uint32_t state, uint32_t target) {
    st32(guest_data::StorageFlow_Step_JumpTable + 4 * (state - 1), target);
  }
  // One step in the state with the result code; the argument bytes popped.
  int step(uint32_t state, int32_t code) {
    st32(kFlow + StorageFlow::kState, state);
    st32(kResult, static_cast<uint32_t>(code));
    // EAX is cleared first so that the 1 expected below must come from the step and not from an
    // earlier call.
    c.g_eax = 0;
    int popped = call_this(StorageFlow_Step, kFlow, kResult);
    EXPECT_EQ(c.g_eax, 1u);
    return popped;
  }
  uint32_t state() { return ld32(kFlow + StorageFlow::kState); }
  // Read as signed because -1 means that no slot is selected.
  int32_t selected() { return lds32(kSave + 137912); }
  FakeGuestFunction* finish = nullptr;
};

TEST_F(StorageFlowTest, VerifyChecksTheFormatTheStampsAndTheNamedSlotIds) {
  body(3, K::kByResultA);
  st32(guest_data::StorageFlow_Step_JumpTable16FB8 + 4 * 1, K::kVerify);  // code -4
  body(11, K::kUnselect);
  body(9, K::kGiveUp);
  fake(guest_addr::FrontEndSave_GetSlotRecord, "Slot")
      .pops(4)
      .does([](GuestContext& g, const FakeCall& k) { g.g_eax = slot_record(k.args[0]); });
  fake(guest_addr::GameProgress_ComputeSignature, "Stamp").returns(kStamp);
  // The format must be 3 and the stamps must match. Slot 1's id is compared only when the header
  // names one: header 0x1234 against slot 0x9999 fails, but header 0 against 0x9999 passes.
  struct Case {
    int32_t format;
    uint32_t header_id1, slot_id1, stamp2;
    bool sound;
  } cases[] = {
      {3, 0x1234, 0x1234, kStamp, true},      {2, 0x1234, 0x1234, kStamp, false},
      {3, 0x1234, 0x9999, kStamp, false},     {3, 0, 0x9999, kStamp, true},
      {3, 0x1234, 0x1234, kStamp + 1, false},
  };
  // Words +8 and +16 are the mode and the save mode. A sound image must leave these values, 5 and
  // 6, in the save object at +628 and +632.
  put_words(kFlow + 8, {5, 0, 6});
  for (const Case& k : cases) {
    finish->clear();
    st32(kSave + 628, 0);
    st32(kSave + 632, 0);
    st32(kImage + 64, static_cast<uint32_t>(k.format));
    // Slots 0 and 2 stay unnamed in the header, so only slot 1 can fail the id comparison.
    put_words(kImage + 68, {0, k.header_id1, 0});
    for (uint32_t s = 0; s < 3; ++s) st32(slot_record(s) + 8, kStamp);
    st32(slot_record(1), k.slot_id1);
    // Slot 2 has no id in the header, yet a wrong stamp here must still fail the image: stamps are
    // checked for unnamed slots too.
    st32(slot_record(2) + 8, k.stamp2);
    EXPECT_EQ(step(3, -4), 4);
    if (k.sound) {  // state 11, whose body deselects and waits in state 15
      EXPECT_EQ(state(), 15u);
      EXPECT_EQ(selected(), -1);
      EXPECT_EQ(ld32(kSave + 628), 5u);
      EXPECT_EQ(ld32(kSave + 632), 6u);
      EXPECT_TRUE(finish->calls().empty());
    } else {  // state 9, whose body gives the flow up
      EXPECT_EQ(state(), 0u);
      ASSERT_EQ(finish->calls().size(), 1u);
      EXPECT_EQ(finish->calls()[0].args[0], 2u);
      // A rejected image must not have passed the flow's mode on to the save object.
      EXPECT_EQ(ld32(kSave + 628), 0u);
    }
  }
}

TEST_F(StorageFlowTest, FirstCommandByResultCode) {
  body(1, K::kFirstCommand);
  body(6, K::kResetAndScan);
  body(10, K::kMessageState7);
  // Codes -8 and -1 start over with a reset and a scan. Code 1 posts command 5 if the byte or the
  // mode is nonzero, otherwise command 4. Code 7 goes through state 10 to the message and ends in
  // state 7.
  struct Case {
    int32_t code;
    uint8_t byte132;
    uint32_t mode;
    uint32_t state;
    std::vector<std::string> log;
  } cases[] = {
      {-8, 0, 0, 2, {"Image", "Reset", "Scan"}},
      {-1, 0, 0, 2, {"Image", "Reset", "Scan"}},
      {1, 1, 0, 5, {"Image", "Byte132", "Command5"}},
      {1, 0, 7, 5, {"Image", "Byte132", "Command5"}},
      {1, 0, 0, 3, {"Image", "Byte132", "Command4"}},
      {7, 0, 0, 7, {"Image", "Message"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    // The upper 24 bits are set on purpose. With byte132 = 0 the call returns 0xFFFFFF00, and the
    // step must still take the command 4 path, so only the low byte may be tested.
    fake(guest_addr::FrontEndSave_GetUnitMask, "Byte132").returns(0xFFFFFF00u | k.byte132);
    auto& reset = fake(guest_addr::SaveImage_Reset, "Reset");
    auto& scan = fake(guest_addr::FrontEndSave_PostScanUnits, "Scan").pops(4);
    auto& c5 = fake(guest_addr::FrontEndSave_PostCommand5, "Command5").pops(16);
    auto& c4 = fake(guest_addr::FrontEndSave_PostCommand4, "Command4").pops(12);
    auto& msg = fake(guest_addr::FrontEndSave_ShowMessageBoxStatic, "Message").pops(20);
    st32(kFlow + 8, k.mode);
    EXPECT_EQ(step(1, k.code), 4);
    EXPECT_EQ(state(), k.state) << k.code;
    // The log fixes the order of the calls as well as their presence. It begins with Image because
    // the fake from SetUp survives clear_calls.
    EXPECT_EQ(call_log(), k.log) << k.code;
    if (!reset.calls().empty()) {
      EXPECT_EQ(reset.calls()[0].ecx, kSave);
      EXPECT_EQ(scan.calls()[0].args[0], 256u);
    }
    if (!c5.calls().empty()) {
      EXPECT_EQ(std::vector<uint32_t>(c5.calls()[0].args, c5.calls()[0].args + 4),
                (std::vector<uint32_t>{0, kImage, 1, 0}));
    }
    if (!c4.calls().empty()) {
      EXPECT_EQ(std::vector<uint32_t>(c4.calls()[0].args, c4.calls()[0].args + 3),
                (std::vector<uint32_t>{0, kImage, 256}));
    }
    if (!msg.calls().empty()) {
      EXPECT_EQ(std::vector<uint32_t>(msg.calls()[0].args, msg.calls()[0].args + 5),
                (std::vector<uint32_t>{0xFFFFFFFF, guest_data::TextSaveFlowMessageState7,
                                       guest_data::SaveFlowMessageState7Data, 2, 0xFFFFFFFF}));
    }
  }
}

TEST_F(StorageFlowTest, DamagedImageIsResetAndTheResultWordSetToOne) {
  body(1, K::kDamagedAgain);
  body(14, K::kAfterMessage);  // reads the result word the damaged body wrote: 1, so state 10
  body(10, K::kUnselect);
  auto& reset = fake(guest_addr::SaveImage_Reset, "Reset");
  auto& panel = fake(guest_addr::FrontEndSave_SetPanelMessage, "Panel").pops(12);
  // A slot is selected beforehand so that the -1 checked at the end shows a real change.
  st32(kSave + 137912, 2);
  EXPECT_EQ(step(1, -3), 4);
  // The body overwrites the caller's result word, -3 before the step, and the state 14 body then
  // reads the new value within the same step.
  EXPECT_EQ(ld32(kResult), 1u);
  EXPECT_EQ(reset.calls().size(), 1u);
  EXPECT_EQ(std::vector<uint32_t>(panel.calls()[0].args, panel.calls()[0].args + 3),
            (std::vector<uint32_t>{0xFFFFFFFF, guest_data::SaveFlowPanelRequestData, 200}));
  EXPECT_EQ(state(), 15u);
  EXPECT_EQ(selected(), -1);
}

TEST_F(StorageFlowTest, SelectingASlotByMode) {
  body(2, K::kByResultB);
  st32(guest_data::StorageFlow_Step_JumpTable16FD4 + 4 * 1, K::kSelectSlot);  // code 2
  body(11, K::kToState16);
  body(16, K::kMessageState17);
  body(14, K::kMessageState20);
  // The mode and the slot's header id choose the outcome. With mode 1 a named slot goes ahead
  // without a message and an empty one gets a message. With mode 0 a named slot asks about
  // overwriting and an empty one goes on to state 20.
  struct Case {
    uint32_t mode, id;
    uint32_t state;
    uint32_t message;  // 0: none
  } cases[] = {
      {1, 0x77, 15, 0},
      {1, 0, 17, 0xFFFFFFFF},
      {0, 0x77, 13, StorageFlowRequest::kOverwriteId},
      {0, 0, 20, StorageFlowRequest::kState20Id},
  };
  for (const Case& k : cases) {
    auto& msg = fake(guest_addr::FrontEndSave_ShowMessageBoxStatic, "Message").pops(20);
    st32(kFlow + 8, k.mode);
    put_words(kImage + 68, {0, k.id, 0});
    // A nonzero count makes the clearing visible: only the case that ends in state 20 sets it to
    // 0, the others must leave 9.
    st32(guest_data::FrontEndSaveRequestCount, 9);
    EXPECT_EQ(step(2, 2), 4);
    EXPECT_EQ(state(), k.state);
    // Result code 2 selects slot index 1, the slot whose header id the case has set.
    EXPECT_EQ(selected(), 1);
    if (k.message == 0) {
      EXPECT_TRUE(msg.calls().empty());
    } else {
      ASSERT_EQ(msg.calls().size(), 1u);
      EXPECT_EQ(msg.calls()[0].args[0], k.message);
    }
    EXPECT_EQ(ld32(guest_data::FrontEndSaveRequestCount), k.state == 20 ? 0u : 9u);
  }
}

TEST_F(StorageFlowTest, CreateSlotFillsTheHeaderAndGivesTheSlotANonZeroId) {
  body(4, K::kCreateSlot);
  st32(guest_data::PadManagerObject, kPads);
  st32(guest_data::ActivePadIndex, 2);
  // The vibration byte of port 2. Sign extension turns 0xFF into 0xFFFFFFFF, whereas zero
  // extension would leave 0xFF in the options word checked below.
  st8(kPads + 2924 + 2, 0xFF);
  for (uint32_t i = 0; i < 49; ++i) st32(guest_data::BestValueTable + 4 * i, 0x100 + i);
  for (uint32_t i = 0; i < 9; ++i) st32(guest_data::OptionsBlock + 4 * i, 0x200 + i);
  for (uint32_t save_mode : {0u, 1u}) {
    clear_calls();
    auto& reset = fake(guest_addr::GameProgress_Reset, "Reset");
    fake(guest_addr::GameState_SerializeRunningAreas, "Areas");
    auto& assign = fake(guest_addr::GameProgress_Assign, "Assign").pops(4);
    std::vector<uint32_t> draws = {1, 0x80000003u};  // the first draw shifts to 0: drawn again
    size_t n = 0;
    fake(guest_addr::Random_Int, "Random").does([&](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, guest_data::GameRandomSeed);
      g.g_eax = draws[n++];
    });
    auto& write = fake(guest_addr::FrontEndSave_PostCommand4, "Write").pops(12);
    uint32_t rec = slot_record(1);
    // The whole record gets a marker, so the zeros found later at +8 and +45644, the record's last
    // word, show that the step cleared it; the faked Reset writes nothing.
    for (uint32_t off = 0; off < 45648; off += 4) st32(rec + off, 0xDEADBEEF);
    st32(kSave + 137912, 1);
    st32(kFlow + 8, save_mode);
    st32(kFlow + 16, save_mode);
    EXPECT_EQ(step(4, 0), 4);
    EXPECT_EQ(state(), 4u);
    EXPECT_EQ(reset.calls()[0].ecx, rec + 8);
    // The id is the draw shifted right by one without sign: 0x80000003 becomes 0x40000001. An
    // arithmetic shift would give 0xC0000001.
    EXPECT_EQ(ld32(rec), 0x40000001u);
    EXPECT_EQ(ld8(rec + 4), 1u);
    EXPECT_EQ(ld32(rec + 8), 0u);
    EXPECT_EQ(ld32(rec + 45644), 0u);
    // The header must hold the same id as the record, since verification rejects a named slot
    // whose two ids differ.
    EXPECT_EQ(ld32(kImage + 68 + 4), 0x40000001u);
    EXPECT_EQ(ld32(kImage + 84), 0x100u);
    EXPECT_EQ(ld32(kImage + 84 + 48 * 4), 0x100u + 48);
    EXPECT_EQ(ld32(guest_data::OptionsBlock + 28), 0xFFFFFFFFu);  // the signed vibration byte
    EXPECT_EQ(ld32(kImage + 280), 0x200u);
    EXPECT_EQ(ld32(kImage + 280 + 28), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kImage + 280 + 32), 0x208u);
    // The last argument gains bit 0x10 when the save mode is 1: 0x21 becomes 0x31.
    EXPECT_EQ(std::vector<uint32_t>(write.calls()[0].args, write.calls()[0].args + 3),
              (std::vector<uint32_t>{0, kImage, save_mode == 0 ? 0x21u : 0x31u}));
    // With save mode 1 the running progress is copied over the freshly reset record, after the
    // areas have been serialized. With save mode 0 the record keeps its reset state.
    if (save_mode != 0) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Image", "Reset", "Areas", "Assign", "Random",
                                                      "Random", "Write"}));
      EXPECT_EQ(assign.calls()[0].ecx, rec + 8);
      EXPECT_EQ(assign.calls()[0].args[0], guest_data::GameProgress);
    } else {
      EXPECT_EQ(call_log(),
                (std::vector<std::string>{"Image", "Reset", "Random", "Random", "Write"}));
    }
  }
}

TEST_F(StorageFlowTest, FinishLoadCopiesTheSlotAndTheSettingsButWordFive) {
  constexpr uint32_t kPanel = 0x670000, kShared = 0x680000, kSharedVtable = 0x681000;
  body(5, K::kFinishLoad);
  st32(guest_data::FrontEndGameStartTask, kStartTask);
  st32(kSave + 137920, kPanel);
  // Word +16 of the vtable is slot 4, the method that the load calls on the shared object when the
  // save mode is 0.
  st32(kSharedVtable + 16, 0x682000);
  put_object(kShared, kSharedVtable);
  for (uint32_t i = 0; i < 9; ++i) st32(kImage + 280 + 4 * i, 0x300 + i);
  struct Case {
    int32_t slot;
    uint32_t save_mode;
  } cases[] = {{-1, 0}, {2, 0}, {2, 1}};
  for (const Case& k : cases) {
    clear_calls();
    // The options are restored for each case, because a load of slot 2 overwrites most of them and
    // would spoil the next comparison.
    for (uint32_t i = 0; i < 9; ++i) st32(guest_data::OptionsBlock + 4 * i, 0x200 + i);
    auto& hold = fake(guest_addr::TaskNode_AddHoldRecursive, "Hold").pops(4);
    auto& merge = fake(guest_addr::BestValueTable_Merge, "Merge").pops(4);
    fake(guest_addr::GetSharedScreenObject, "Shared").returns(kShared);
    auto& close = fake(0x682000, "SharedSlot4").pops(4);
    auto& reset = fake(guest_addr::GameProgress_Reset, "Reset");
    auto& assign = fake(guest_addr::GameProgress_Assign, "Assign").pops(4);
    auto& vib = fake(guest_addr::OptionsBlock_ApplyVibration, "Vibration");
    st32(kSave + 137912, static_cast<uint32_t>(k.slot));
    st32(kSave + 138036, 0);
    st32(kFlow + 16, k.save_mode);
    EXPECT_EQ(step(5, 0), 4);
    EXPECT_EQ(state(), 0u);
    EXPECT_EQ(hold.calls()[0].ecx, kPanel);
    EXPECT_EQ(hold.calls()[0].args[0], 0u);
    EXPECT_EQ(merge.calls()[0].ecx, guest_data::BestValueTable);
    EXPECT_EQ(merge.calls()[0].args[0], kImage + 84);
    EXPECT_EQ(close.calls().size(), k.save_mode == 0 ? 1u : 0u);
    EXPECT_EQ(ld32(kSave + 138036), k.save_mode == 0 ? 1u : 0u);
    // Without a selected slot the start task's progress is reset instead of assigned, and the
    // options and vibration stay as they were. The best values are merged either way.
    if (k.slot == -1) {
      EXPECT_EQ(reset.calls()[0].ecx, kStartTask + 124);
      EXPECT_TRUE(assign.calls().empty());
      EXPECT_EQ(ld32(guest_data::OptionsBlock), 0x200u);
      EXPECT_TRUE(vib.calls().empty());
    } else {
      EXPECT_EQ(assign.calls()[0].ecx, kStartTask + 124);
      EXPECT_EQ(assign.calls()[0].args[0], slot_record(2) + 8);
      // Words 0 to 7 come from the image except word 5: word 4 becomes 0x304, word 5 stays 0x205.
      // Word 8 is not copied either.
      for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(ld32(guest_data::OptionsBlock + 4 * i), i == 5 ? 0x205u : 0x300u + i) << i;
      }
      EXPECT_EQ(ld32(guest_data::OptionsBlock + 32), 0x208u);
      EXPECT_EQ(vib.calls()[0].ecx, guest_data::OptionsBlock);
    }
    ASSERT_EQ(finish->calls().size(), 1u);
    EXPECT_EQ(finish->calls()[0].args[0], 1u);
    // Finish must come last, after the other recorded calls have done their work.
    EXPECT_EQ(call_log().back(), "Finish");
  }
}

TEST_F(StorageFlowTest, ATableWordThatNamesNoBodyIsEnteredIndirectly) {
  auto& other = fake(0x5F0000, "Other").pops(4).returns(0x42);
  body(7, 0x5F0000);
  st32(kFlow + StorageFlow::kState, 7);
  // Called directly because step() expects EAX = 1, while here the callee's own value must come
  // through. The callee removes the argument, so the step must not remove it again.
  EXPECT_EQ(call_this(StorageFlow_Step, kFlow, kResult), 4);
  EXPECT_EQ(c.g_eax, 0x42u);
  EXPECT_EQ(other.calls()[0].ecx, kFlow);
  EXPECT_EQ(other.calls()[0].args[0], kResult);
}

// The title's traps: a state outside 1..20, and a result code that the body has no case for.
TEST_F(StorageFlowTest, StatesAndResultCodesWithoutACaseStopTheTitle) {
  // The nearest values on either side of the valid range. State 0 is also where a finished flow is
  // left, so stepping one again stops the title.
  for (uint32_t bad : {0u, 21u}) {
    st32(kFlow + StorageFlow::kState, bad);
    EXPECT_DEATH(call_this(StorageFlow_Step, kFlow, kResult), "state outside 1\\.\\.20");
  }
  // A death test runs its statement in a child process, so this setup and the fixture are
  // unaffected by the stops above.
  body(2, K::kAfterScan);
  st32(kFlow + StorageFlow::kState, 2);
  st32(kResult, 9);
  EXPECT_DEATH(call_this(StorageFlow_Step, kFlow, kResult), "result code after a scan");
}

}  // namespace storage_flow_test
