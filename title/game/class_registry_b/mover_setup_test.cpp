/*
 * Runs the mover set-up, rider, load, timer and parent functions against hand-built guest memory,
 * with engine calls and virtual slots replaced by fakes. The fixture ties a mover, its scene
 * object and a motion record together; the tests then fill the fields a function reads, call it
 * and check registers, memory and the recorded calls. Offsets are plain numbers instead of layout
 * constants, so a changed constant shows up as a failure. What call_this returns is compared with
 * the argument bytes the function must remove from the guest stack.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_7.h"

namespace mover_setup_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kNode = 0x530000;
// The two tables are 0x1000 apart, which leaves room for the highest slot used, 121 at +484.
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kRecordVtable = 0x541000;
constexpr uint32_t kRider = 0x550000;
constexpr uint32_t kCreator = 0x600000, kSlot121 = 0x600100, kSlot41 = 0x600200, kSlot33 = 0x600300,
                   kSlot16 = 0x600400, kSlot18 = 0x600500;

class MoverSetupTest : public GuestTest {
 protected:
  // The scene object points to the record at +328 and to the mover at +324, and the record points
  // back to the scene object at +4. That is the path from a record to its owner, although the load
  // sum itself is faked in these tests.
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    st32(kScene + 328, kRecord);
    st32(kScene + 324, kObject);
    put_object(kRecord, kRecordVtable);
    st32(kRecord + 4, kScene);
    st32(kVtable + 4 * 121, kSlot121);
    st32(kVtable + 4 * 41, kSlot41);
    st32(kVtable + 4 * 33, kSlot33);
    st32(kRecordVtable + 4 * 16, kSlot16);
    st32(kRecordVtable + 4 * 18, kSlot18);
  }
};

TEST_F(MoverSetupTest, SetupLinksTheRecordAndTakesTheAttachmentValue) {
  st32(guest_data::ClassDescriptor_313810 + 12, kCreator);
  fake(kCreator, "Creator").returns(kRecord);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& link = fake(guest_addr::SceneObject_SetLink328, "Link").pops(4);
  fake(kSlot121, "Slot121");
  fake(kSlot41, "Slot41").returns(5);
  // The fake writes through the buffer address in its second argument, so the check at +260 of the
  // record proves that the word at +24 of the local is the one copied. 0x3FC00000 is 1.5f as raw
  // bits.
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[1] + 24, 0x3FC00000);
    g.g_eax = 1;
  });
  put_floats(kScene + 200, {1, 2, 3, 4});
  // Bit 0 enables the attachment query; without it Query would be absent from the call log.
  st32(kObject + 952, 1);
  EXPECT_EQ(call_this(TimedObject_SetupMover, kObject), 0);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(ld32(kObject + 944), 5u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Creator", "Mask", "Link", "Slot121", "Slot41", "Query"}));
  EXPECT_EQ(ld8(kRecord + 8) & 2u, 2u);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 3u);
  EXPECT_EQ(link.call(0).args[0], kRecord);
  EXPECT_EQ(query.call(0).args[0], 0x1000001Au);
  EXPECT_EQ(ld32(kRecord + 260), 0x3FC00000u);
  EXPECT_EQ(floats_at(kObject + 1024, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(ld32(kScene + 384), 1u);
  // No record: -1 and nothing linked.
  clear_calls();
  // The mover still holds the result 5 from the first run, so the -1 shows that the result is
  // reset before the creator is called.
  fake(kCreator, "Creator").returns(0);
  call_this(TimedObject_SetupMover, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Creator"}));
  st32(kObject + 4, 0);
  clear_calls();
  call_this(TimedObject_SetupMover, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MoverSetupTest, AddRiderLinksOnceAndRemoveRiderUnlinks) {
  auto& link = fake(guest_addr::ListNode_LinkAfter, "Link").pops(8);
  st16(kRider + 948, 0x0100);
  // The second argument is a value the function does not read; the check on args[1] shows that it
  // is replaced with the rider before the jump.
  EXPECT_EQ(call_this(Object_AddRider, kObject, kRider, 0xDEADu), 8);
  EXPECT_EQ(ld16(kRider + 948), 0x0101u);
  ASSERT_EQ(link.count(), 1u);
  EXPECT_EQ(link.call(0).ecx, kRider + 896);
  EXPECT_EQ(link.call(0).args[0], kObject + 896);
  EXPECT_EQ(link.call(0).args[1], kRider);
  // One non-zero link word is enough to make the node count as chained. The call must still remove
  // its 8 bytes, but the link count stays at 1.
  st32(kRider + 900, 0x1234);
  EXPECT_EQ(call_this(Object_AddRider, kObject, kRider, 0u), 8);
  EXPECT_EQ(link.count(), 1u);

  auto& unlink = fake(guest_addr::ListNode_Unlink, "Unlink");
  // Bits 0 and 1 are cleared while bit 2 and the high byte stay, giving 0x0104. The call passes 0
  // as the mover, which works because only the rider is used.
  st16(kRider + 948, 0x0107);
  EXPECT_EQ(call_this(Object_RemoveRider, 0, kRider), 4);
  EXPECT_EQ(ld16(kRider + 948), 0x0104u);
  EXPECT_EQ(unlink.call(0).ecx, kRider + 896);
  st32(kRider + 900, 0);
  call_this(Object_RemoveRider, 0, kRider);
  EXPECT_EQ(unlink.count(), 1u);
}

TEST_F(MoverSetupTest, LoadUpdateFeedsTheRecordSlots) {
  auto& sum = fake(guest_addr::Object_SumChainedFloat564, "Sum").returns_st0(1.5);
  auto& s16 = fake(kSlot16, "Slot16").pops(4);
  fake(kSlot18, "Slot18").returns(0x77);
  // Capacity 4.0 less the faked load 1.5 leaves 2.5 at +232, and slot 16 gets the load itself as
  // float bits.
  stf32(kRecord + 228, 4.0f);
  st16(kRecord + 224, 0x0010);
  EXPECT_EQ(call_this(Object_UpdateMotionRecordLoad, kObject), 0);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(sum.call(0).ecx, kRecord);
  EXPECT_EQ(ldf32(kRecord + 232), 2.5f);
  EXPECT_EQ(s16.call(0).args[0], bits(1.5f));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sum", "Slot16", "Slot18"}));
  clear_calls();
  // Every bit of the low byte except 0x10 is set, which shows that this bit alone enables the
  // update.
  st16(kRecord + 224, 0x00EF);
  call_this(Object_UpdateMotionRecordLoad, kObject);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MoverSetupTest, ParentNodeFromTheFirstSlotRecord) {
  constexpr uint32_t kItem = 0x560000, kData = 0x561000, kOwner = 0x562000, kBlock = 0x563000, kSlotRec = 0x564000,
                     kParent = 0x565000;
  fake(guest_addr::Object_GetFirstModelAttachment, "First").returns(kItem);
  auto& find = fake(guest_addr::PackageRoot_GetEntryObject, "Find").pops(4).returns(kBlock);
  st32(kItem + 28, kData);
  st32(kData + 36, kOwner);
  st32(kItem + 32, 0x4444);
  // records: type 5 (len 4), type 3 with slot 1 (empty), type 3 with slot 2, then type 18.
  st8(kBlock + 68, 5);
  st8(kBlock + 69, 4);
  st8(kBlock + 72, 3);
  st8(kBlock + 73, 12);
  st8(kBlock + 82, 1);
  st8(kBlock + 84, 3);
  st8(kBlock + 85, 12);
  st8(kBlock + 94, 2);
  st8(kBlock + 96, 18);
  // Slot 2 is at 260 + 2 * 32. Slot 1, at +292, is left unset, so the walk has to pass the first
  // type 3 record to find the parent.
  st32(kItem + 260 + 64, kSlotRec);
  st32(kSlotRec + 8, kParent);
  EXPECT_EQ(call_this(TimedObject_FindParentNode, kObject), 0);
  EXPECT_EQ(c.g_eax, kParent);
  EXPECT_EQ(find.call(0).ecx, kOwner);
  EXPECT_EQ(find.call(0).args[0], 0x4444u);
  // An end record first: nothing, even with slot records behind it.
  st8(kBlock + 68, 18);
  call_this(TimedObject_FindParentNode, kObject);
  EXPECT_EQ(c.g_eax, 0u);
  // A zero-length record ends the walk instead of spinning on it.
  st8(kBlock + 68, 5);
  st8(kBlock + 69, 0);
  call_this(TimedObject_FindParentNode, kObject);
  EXPECT_EQ(c.g_eax, 0u);
  // With no table owner the search gives up at its first check, before any record is walked.
  st32(kData + 36, 0);
  call_this(TimedObject_FindParentNode, kObject);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(MoverSetupTest, ComposeWithParentAddsPositionsAndClearsDeltas) {
  constexpr uint32_t kItem = 0x560000, kData = 0x561000, kOwner = 0x562000, kBlock = 0x563000, kSlotRec = 0x564000,
                     kParent = 0x565000;
  fake(guest_addr::Object_GetFirstModelAttachment, "First").returns(kItem);
  fake(guest_addr::PackageRoot_GetEntryObject, "Find").pops(4).returns(kBlock);
  st32(kItem + 28, kData);
  st32(kData + 36, kOwner);
  st8(kBlock + 68, 3);
  st8(kBlock + 69, 12);
  // Slot index 0 selects the slot at +260 itself, and the length of 12 leads from +68 to the end
  // record at +80.
  st8(kBlock + 78, 0);
  st8(kBlock + 80, 18);
  st32(kItem + 260, kSlotRec);
  st32(kSlotRec + 8, kParent);
  // Position and rotation are eight floats in a row from +200, so 1 + 10 gives 11 and 0.5 + 1
  // gives 1.5. The record's deltas start as ones so that the zeros afterwards prove the clearing.
  put_floats(kParent + 200, {1, 2, 3, 0, 0.5f, 0.25f, 0, 0});
  put_floats(kScene + 200, {10, 20, 30, 1, 1, 1, 1, 0});
  put_floats(kRecord + 144, {1, 1, 1, 1, 1, 1, 1, 1});
  call_this(TimedObject_ComposeWithParent, kObject);
  EXPECT_EQ(floats_at(kObject + 704, 8), (std::vector<float>{11, 22, 33, 1, 1.5f, 1.25f, 1, 0}));
  EXPECT_EQ(floats_at(kRecord + 144, 8), (std::vector<float>(8, 0.0f)));
}

// One row holds the mode word, its high byte, the inputs and the expected outcome. The two _after
// values are compared only in the bits 0x1002 and 0x80, and restarted tells whether the delay went
// back to its full length.
struct TimerCase {
  const char* name;
  uint16_t mode560;
  uint8_t mode561;
  uint32_t timers_off;
  float load, threshold;
  uint8_t timer_out;  // what CountdownTimer_Update answers
  uint8_t result;
  uint32_t state956;
  uint16_t mode560_after;
  uint8_t mode561_after;
  bool restarted;
};

// In the second row a load of 3.0 reaches the threshold 2.0 and the timer is out, so mode 0x0001
// becomes 0x1001 and the state 0x1000. In the fifth row the load equals the threshold, which is
// not below it, so the delay restarts although the timer would answer 1.
TEST_F(MoverSetupTest, StepTimersCases) {
  const TimerCase cases[] = {
      {"at-least reached, not out", 0, 0, 0xFFFFFFFF, 2.0f, 2.0f, 0, 0, 0, 0, 0, false},
      {"at-least reached, out", 0x0001, 0, 0xFFFFFFFF, 3.0f, 2.0f, 1, 1, 0x1000, 0x1001, 0, false},
      {"at-least below threshold", 0, 0, 0xFFFFFFFF, 1.0f, 2.0f, 1, 0, 0, 0, 0, true},
      {"timers off", 0, 0, 0, 9.0f, 2.0f, 1, 0, 0, 0, 0, true},
      {"below, equal is not below", 0, 0x80, 0xFFFFFFFF, 2.0f, 2.0f, 1, 0, 0, 0, 0x80, true},
      {"below, out, second timer", 0, 0x80, 0xFFFFFFFF, 1.0f, 2.0f, 1, 0, 0, 0x0002, 0x00, false},
      {"below, out, no second duration", 0, 0x80, 0xFFFFFFFF, 1.0f, 2.0f, 1, 0, 0, 0, 0x00, false},
  };
  for (const TimerCase& k : cases) {
    SCOPED_TRACE(k.name);
    clear_calls();
    fake(guest_addr::Object_SumChainedFloat564, "Sum").returns_st0(k.load);
    fake(guest_addr::CountdownTimer_Update, "Update").returns(k.timer_out);
    st16(kObject + 560, k.mode560);
    // This is the high byte of the word just written, so it has to come second or the word would
    // overwrite it.
    st8(kObject + 561, k.mode561);
    st32(kObject + 1092, k.timers_off);
    stf32(kObject + 1088, k.threshold);
    // The full delay of 0.75 differs from the 0.1 left on the timer, so the value at +1040 tells
    // whether a restart took place.
    stf32(kObject + 1084, 0.75f);
    stf32(kObject + 1040, 0.1f);
    stf32(kObject + 1048, 0.0f);
    // The duration is chosen by the row's name: the one containing "no second" gets 0 and the
    // others 4.0. Renaming that row would change its input.
    stf32(kObject + 1080, std::string(k.name).find("no second") != std::string::npos ? 0.0f : 4.0f);
    st8(kObject + 1022, 0);
    st32(kObject + 956, 0);
    stf32(guest_data::GameClock, 7.0f);
    EXPECT_EQ(call_this(TimedObject_StepTimers, kObject), 0);
    EXPECT_EQ(c.al(), k.result);
    EXPECT_EQ(ld32(kObject + 956), k.state956);
    EXPECT_EQ(ld16(kObject + 560) & 0x1002u, k.mode560_after & 0x1002u);
    EXPECT_EQ(ld8(kObject + 561) & 0x80u, k.mode561_after & 0x80u);
    EXPECT_EQ(ldf32(kObject + 1040), k.restarted ? 0.75f : 0.1f);
    // Only the row that starts the second timer has this mode; its duration 4.0 and the clock 7.0
    // must then be in the timer's two words.
    if (k.mode560_after == 0x0002) {
      EXPECT_EQ(ldf32(kObject + 1048), 4.0f);
      EXPECT_EQ(ldf32(kObject + 1052), 7.0f);
    }
  }
}

TEST_F(MoverSetupTest, SecondTimerRunningOut) {
  auto& upd = fake(guest_addr::CountdownTimer_Update, "Update").returns(1);
  // Bit 1 alone sends the call to the second timer at +1048 and not to the delay timer at +1040.
  st16(kObject + 560, 0x0002);
  call_this(TimedObject_StepTimers, kObject);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(upd.call(0).ecx, kObject + 1048);
  EXPECT_EQ(ld32(kObject + 956), 0x1000u);
  EXPECT_EQ(ld8(kObject + 561) & 0x10u, 0x10u);
  clear_calls();
  // With the trigger bit 0x1000 set as well, the answer is 1 without a call to the timer or the
  // load sum.
  st16(kObject + 560, 0x1002);
  call_this(TimedObject_StepTimers, kObject);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MoverSetupTest, HandleSetupFromTheNode) {
  st32(kObject + 16, kNode);
  // Bits 0 to 3 and 12 come from 0x100F, bits 4 and 6 from 0x50. The path flags therefore become
  // 0x50 and the mode word 0x1008, the trigger plus the start position.
  st32(kNode + 36, 0x100F | 0x50);
  // These are the speed, delay, second duration and threshold from +52 on. The timed values are
  // passed in another order, threshold first: 6.0, 1.0, 2.0.
  put_floats(kNode + 52, {3.5f, 1.0f, 2.0f, 6.0f});
  st32(kNode + 76, 0x0B001234);
  uint32_t block = 0;
  // The buffer address is kept so that the follower's third argument can be compared with it.
  fake(kSlot33, "Base").pops(4).does([&](GuestContext&, const FakeCall& k) { block = k.args[0]; });
  auto& timed = fake(guest_addr::Object_StartTimedValues, "Timed").pops(12);
  auto& create = fake(guest_addr::HandleTimedObject_CreatePathFollower, "Follower").pops(12);
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  EXPECT_EQ(call_this(HandleTimedObject_Setup, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(timed.call(0).args[0], bits(6.0f));
  EXPECT_EQ(timed.call(0).args[1], bits(1.0f));
  EXPECT_EQ(timed.call(0).args[2], bits(2.0f));
  EXPECT_EQ(ld32(kObject + 956), 0x1000u);
  EXPECT_EQ(ld16(kObject + 560), 0x1008u);
  EXPECT_EQ(ld16(kObject + 1020), 0x50u);
  EXPECT_EQ(create.call(0).args[0], 0x0B001234u);
  EXPECT_EQ(create.call(0).args[1], 1u);
  EXPECT_EQ(create.call(0).args[2], block);
  EXPECT_EQ(attach.call(0).args[0], 0x02000016u);
  EXPECT_EQ(attach.call(0).args[4], 1u);
  EXPECT_EQ(ldf32(kObject + 1060), 3.5f);
  // Without bit 1 the second duration is 0; without bit 12 no position.
  st32(kNode + 36, 0x05);
  // Path flags are only ORed in, so the 0x50 of the first run has to be cleared or the follower
  // flag would still be 1.
  st16(kObject + 1020, 0);
  call_this(HandleTimedObject_Setup, kObject);
  EXPECT_EQ(timed.call(1).args[2], 0u);
  EXPECT_EQ(create.call(1).args[1], 0u);
  EXPECT_EQ(create.call(1).args[2], 0u);
  st32(kObject + 16, 0);
  clear_calls();
  call_this(HandleTimedObject_Setup, kObject);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base"}));
}

TEST_F(MoverSetupTest, CreateAndDeletingDestruct) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kRider);
  fake(guest_addr::TimedObject_Construct, "Ctor").returns(kRider);
  EXPECT_EQ(call_std(TimedObject_Create), 0);
  EXPECT_EQ(c.g_eax, kRider);
  EXPECT_EQ(alloc.call(0).args[0], 1176u);
  // The constructor fake would still answer kRider, so an EAX of 0 also shows that it is skipped
  // after a failed allocation.
  alloc.returns(0);
  call_std(TimedObject_Create);
  EXPECT_EQ(c.g_eax, 0u);
  auto& dtor = fake(guest_addr::HandleTimedObject_Destruct, "Dtor");
  expect_deleting_dtor(HandleTimedObject_DeletingDestructB, guest_addr::MemFree, kRider,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(dtor.calls().back().ecx, self); });
}

// The link routine not there: the two argument words are still removed.
TEST_F(MoverSetupTest, AnUnresolvedLinkStillRemovesTheArguments) {
  // The jump carries its own count of 8 argument bytes, so the caller's stack stays balanced even
  // with nothing mapped at the target.
  map(guest_addr::ListNode_LinkAfter, nullptr);
  EXPECT_EQ(call_this(Object_AddRider, kObject, kRider, 0xDEADu), 8);
}

}  // namespace mover_setup_test
