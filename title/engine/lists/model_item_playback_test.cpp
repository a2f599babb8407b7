/*
 * Runs the playback routines of a model item against small structures written by hand into guest
 * memory, with the routines they call replaced by recording fakes. A shared fixture links the item
 * to its records, counters and sequence, and the tests add events or tracks before calling one
 * routine. Checks then read the arguments the fakes received, their order, and the memory left
 * behind. The cases move from time setting and forward or backward play, through loop events, to
 * evaluating records and their channel streams. State carries over between calls inside a test, so
 * later steps often depend on what earlier ones stored.
 */
#include <bit>
#include <cstring>
#include <utility>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/model_item.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace model_item_playback_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kRecords = 0x501000;
constexpr uint32_t kSeq = 0x510000;
constexpr uint32_t kEntry = 0x520000;
constexpr uint32_t kCounters = 0x530000;
constexpr uint32_t kController = 0x540000;
constexpr uint32_t kCtlVtable = 0x541000;
constexpr uint32_t kCtlLoop = 0x542000;    // the controller's slot 7
constexpr uint32_t kObj = 0x550000;
constexpr uint32_t kObjVtable = 0x551000;
constexpr uint32_t kObjRestarted = 0x552000;  // slot 4
constexpr uint32_t kObjTime = 0x553000;       // slot 9
// The track and its table share the sequence's block with the event stream, so an event stream
// long enough to reach offset 0x700 would overwrite them.
constexpr uint32_t kTrack = kSeq + 0x800;
constexpr uint32_t kTrackTable = kSeq + 0x700;

// Records lie 32 bytes apart, so the five set up by the fixture end at kRecords + 0xA0, below
// their slots, which begin at kRecords + 0x100.
constexpr uint32_t rec(uint32_t i) { return kRecords + 32 * i; }

class PlaybackTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kItem + ModelItem::kRecords, kRecords);
    st32(kItem + ModelItem::kCounters, kCounters);
    st32(kItem + ModelItem::kEventMask, 0xFFFFFFFF);
    // Four ordinary records, though the loop below prepares five: index 4, just past the count, is
    // where the master record is expected.
    st8(kItem + ModelItem::kRecordCount, 4);
    st32(kEntry + SequenceTable::kEntryObject, kSeq);
    // At 30 frames a second the expected values are easy to work out: 0.5 s is frame 15 and 0.2 s
    // is frame 6.
    stf32(kSeq + ModelSequence::kFrameRate, 30.0f);
    // Resolving the item goes through this entry, whose object is kSeq. A test that makes
    // Lookup124 return 0 gets an unresolved item.
    lookup_ = &fake(guest_addr::PackageRef_Lookup124, "Lookup124").returns(kEntry);
    get_ = &fake(guest_addr::PackageRef_Get124, "Get124").returns(kEntry);
    // pops gives the argument bytes the callee removes from the guest stack, four for each
    // argument. A wrong number would leave the stack pointer off after the call.
    set_time_ = &fake(guest_addr::ModelItem_SetTime, "SetTime").pops(4);
    restart_ = &fake(guest_addr::ModelItem_RestartAt, "RestartAt").pops(4);
    advance_ = &fake(guest_addr::ModelItem_Advance, "Advance").pops(4);
    release_ = &fake(guest_addr::ModelItem_ReleaseFlaggedRecords, "ReleaseFlagged");
    // There is no controller by default, so a loop event falls back on its counter unless a test
    // supplies one.
    controller_ = &fake(guest_addr::SceneNode_FindSceneObjectLink, "FindController").returns(0);
    put_vtable(kCtlVtable, {0, 0, 0, 0, 0, 0, 0, kCtlLoop});
    st32(kController, kCtlVtable);
    put_vtable(kObjVtable, {0, 0, 0, 0, kObjRestarted, 0, 0, 0, 0, kObjTime});
    st32(kObj, kObjVtable);
    // Guest code reads this constant from memory when it turns a negative signed load into its
    // unsigned value, so it has to be seeded here.
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    // Records: slots after them, record i's two slots at kRecords + 0x100 + 16 i.
    for (uint32_t i = 0; i < 5; ++i) {
      st8(rec(i) + ModelRecord::kIndex, static_cast<uint8_t>(i));
      // 255 means no parent: the record takes its time straight from the item.
      st8(rec(i) + ModelRecord::kParent, 255);
      // The offset counts from the record itself, hence the - 32 * i. For record 3 it is 0x100 +
      // 48 - 96 = 0xD0, and 0x60 + 0xD0 gives kRecords + 0x130.
      st16(rec(i) + ModelRecord::kSlotOffset, static_cast<uint16_t>(0x100 + 16 * i - 32 * i));
    }
  }
  // An event at stream offset off.
  void put_event(uint32_t off, uint8_t type, uint8_t size, uint8_t prev, int16_t start,
                 uint8_t record = 0) {
    uint32_t e = kSeq + ModelSequence::kEvents + off;
    st8(e + 0, type);
    st8(e + 1, size);
    // prev is the size of the event before this one, which lets a backward walk find it: from
    // offset 40 with prev 24 it steps to 16. The first event has 0.
    st8(e + 2, prev);
    st16(e + 4, static_cast<uint16_t>(start));
    st8(e + 10, record);
    st8(e + 11, 255);
  }
  uint32_t event_at(uint32_t off) { return kSeq + ModelSequence::kEvents + off; }

  // Kept so that a test can change a fake's answer, clear its record of calls or inspect it
  // midway.
  FakeGuestFunction* lookup_ = nullptr;
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* set_time_ = nullptr;
  FakeGuestFunction* restart_ = nullptr;
  FakeGuestFunction* advance_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
  FakeGuestFunction* controller_ = nullptr;
};

TEST_F(PlaybackTest, SetModeTwoRewindsAndPlaysOtherModesAreStored) {
  // In these tests call_this gives the argument bytes the routine popped: 4 for one argument, 8
  // for two, 12 for three and 0 for none.
  EXPECT_EQ(call_this(ModelItem_SetMode, kItem, 2u), 4);
  ASSERT_EQ(restart_->count(), 1u);
  EXPECT_EQ(restart_->call(0).args[0], 0u);
  // Mode 2 acts as a command and is not kept: it restarts at 0 and leaves mode 0 behind. The
  // values in the loop below are stored as given, even 7.
  EXPECT_EQ(ld32(kItem + ModelItem::kMode), 0u);
  for (uint32_t m : {1u, 3u, 0u, 7u}) {
    call_this(ModelItem_SetMode, kItem, m);
    EXPECT_EQ(ld32(kItem + ModelItem::kMode), m);
  }
  EXPECT_EQ(restart_->count(), 1u);
}

TEST_F(PlaybackTest, TimeSettersOnlyWhenResolved) {
  EXPECT_EQ(call_this(ModelItem_ApplyIfResolved, kItem, 12.5f), 4);
  EXPECT_EQ(set_time_->call(0).args[0], bits(12.5f));
  EXPECT_EQ(call_this(ModelItem_SetTimeSeconds, kItem, 0.5f), 4);
  // 0.5 s times 30 frames a second is 15, whereas ApplyIfResolved above passes its 12.5 on
  // unscaled.
  EXPECT_EQ(set_time_->call(1).args[0], bits(15.0f));
  EXPECT_EQ(set_time_->call(1).ecx, kItem);
  lookup_->returns(0);
  call_this(ModelItem_ApplyIfResolved, kItem, 12.5f);
  call_this(ModelItem_SetTimeSeconds, kItem, 0.5f);
  call_this(ModelItem_PlayTo, kItem, 0.5f);
  // Still the two calls from the resolved half, so none of the three routines got through once the
  // lookup failed.
  EXPECT_EQ(set_time_->count(), 2u);
  EXPECT_EQ(advance_->count(), 0u);
}

TEST_F(PlaybackTest, UpdateAdvancesByRateTimesFrameStepThenReleases) {
  stf32(kItem + ModelItem::kRate, 0.5f);
  stf32(guest_data::ScaledTickOverFrameRate, 3.0f);
  EXPECT_EQ(call_this(ModelItem_Update, kItem), 0);
  // The order matters as well as the set: records are released only after the advance of 0.5 * 3 =
  // 1.5 frames has run.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Advance", "ReleaseFlagged"}));
  EXPECT_EQ(advance_->call(0).args[0], bits(1.5f));
  EXPECT_EQ(release_->call(0).ecx, kItem);
}

TEST_F(PlaybackTest, PlayToForwardAdvancesBackwardSeeksEqualDoesNothing) {
  stf32(kItem + ModelItem::kTime, 10.0f);
  call_this(ModelItem_PlayTo, kItem, 0.5f);  // 15 frames
  EXPECT_EQ(ldf32(kItem + ModelItem::kTime), 15.0f);
  ASSERT_EQ(advance_->count(), 1u);
  // PlayTo has already stored frame 15 as the item's time, so Advance is handed a step of zero and
  // not the 5 frames travelled.
  EXPECT_EQ(advance_->call(0).args[0], 0u);
  EXPECT_EQ(release_->count(), 1u);
  // Equal: nothing.
  call_this(ModelItem_PlayTo, kItem, 0.5f);
  EXPECT_EQ(advance_->count(), 1u);
  EXPECT_EQ(set_time_->count(), 0u);
  // Backward: the seek ends in SetTime(t) (an empty walk: the cursor's event starts before t).
  put_event(0, 2, 16, 0, 0);
  call_this(ModelItem_PlayTo, kItem, 0.2f);  // 6 frames
  ASSERT_EQ(set_time_->count(), 1u);
  EXPECT_EQ(set_time_->call(0).args[0], bits(6.0f));
  // PlayTo leaves the time alone when going backward and relies on SetTime to change it. SetTime
  // is a fake here, so 15 stays.
  EXPECT_EQ(ldf32(kItem + ModelItem::kTime), 15.0f);
}

// d = t - time stays on the x87 stack and time + d is stored: at 53 bits that is t itself, at 24
// bits each step rounds. t = 0x411020D9 (9.00802, a rate of 1) from time 0x3F262DF8 (0.64914),
// worked out with exact fractions: 0x411020D9 at 0x037F, 0x411020DA at 0x007F.
TEST_F(PlaybackTest, PlayToForwardAtEachPrecision) {
  // With a rate of 1, seconds and frames are the same number and the scaling adds no rounding of
  // its own.
  stf32(kSeq + ModelSequence::kFrameRate, 1.0f);
  // Times are compared as raw bits because the two results differ by one unit in the last place,
  // 2^-20 at this size.
  const std::pair<uint32_t, uint32_t> cases[] = {{0x037F, 0x411020D9}, {0x007F, 0x411020DA}};
  for (const auto& [cw, time] : cases) {
    // Set again on each pass, since PlayTo overwrites it; otherwise the second pass would start
    // from the first one's result and find nothing to play.
    st32(kItem + ModelItem::kTime, 0x3F262DF8);
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(ModelItem_PlayTo, kItem, std::bit_cast<float>(0x411020D9u)), 4);
    EXPECT_EQ(ld32(kItem + ModelItem::kTime), time) << std::hex << cw;
  }
  EXPECT_EQ(advance_->count(), 2u);
}

TEST_F(PlaybackTest, SeekBackwardRestartsRecordsOnTheWayAndRebuildsAtTheTarget) {
  // Stream: 0: type 2 @0; 16: type 5 @4 (record 1); 32: type 7 @8; 48: type 5 @20 (record 2).
  put_event(0, 2, 16, 0, 0);
  put_event(16, 5, 16, 16, 4, 1);
  put_event(32, 7, 16, 16, 8);
  put_event(48, 5, 16, 16, 20, 2);
  st32(kItem + ModelItem::kCursor, 48);
  stf32(kItem + ModelItem::kTime, 12.0f);  // G = 12: the event @20 has not begun
  auto& unbind = fake(guest_addr::ModelItem_UnbindRecord, "Unbind").pops(4);
  // The fake binds a new object to the record it is given, as the seek reads the object back after
  // StartRecord in order to call its slot 4.
  auto& start = fake(guest_addr::ModelItem_StartRecord, "StartRecord")
                    .pops(12)
                    .does([](GuestContext&, const FakeCall& k) { st32(k.args[2] + 8, kObj); });
  auto& restarted = fake(kObjRestarted, "restarted");
  // An old object with no vtable behind it. It must be unbound first, and the slot 4 call has to
  // reach kObj instead of this one.
  st32(rec(1) + ModelRecord::kObject, 0x560000);
  EXPECT_EQ(call_this(ModelItem_SeekBackward, kItem, 3.5f), 4);  // F = 3
  // Walked 48 (not begun), 32 (type 7), 16 (type 5: restarted), 0 (start 0 < F: ends).
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.call(0).args[0], kSeq);
  EXPECT_EQ(start.call(0).args[1], event_at(16));
  EXPECT_EQ(start.call(0).args[2], rec(1));
  EXPECT_EQ(unbind.call(0).args[0], rec(1));
  EXPECT_EQ(restarted.call(0).ecx, kObj);
  // The cursor rests on the event that ended the walk, the one starting at 0, before frame 3.
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 0u);
  // The whole part, 3, only steers the walk; SetTime still gets the full 3.5.
  EXPECT_EQ(set_time_->call(0).args[0], bits(3.5f));
  EXPECT_EQ(get_->count(), 1u);
}

TEST_F(PlaybackTest, SeekBackwardStopsAtALoopThatSaysStop) {
  put_event(0, 2, 16, 0, 0);
  put_event(16, 16, 24, 16, 6);  // a loop asking the controller
  put_event(40, 2, 16, 24, 9);
  // The value 3 in this byte is what makes the loop consult the controller.
  st8(event_at(16) + ModelPlayback::kLoopAskController, 3);
  st32(kItem + ModelItem::kCursor, 40);
  stf32(kItem + ModelItem::kTime, 12.0f);
  controller_->returns(kController);
  fake(kCtlLoop, "decide").pops(8).returns(1);
  call_this(ModelItem_SeekBackward, kItem, 2.0f);
  // Answer 1 ends the walk at the loop, so the time becomes its start frame, 6, and the requested
  // 2.0 is dropped.
  EXPECT_EQ(set_time_->call(0).args[0], bits(6.0f));  // the loop's frame
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 16u);
  // A loop that rewinds (answer -1) returns at once, without SetTime.
  fake(kCtlLoop, "decide").pops(8).returns(2);
  st32(kItem + ModelItem::kCursor, 40);
  call_this(ModelItem_SeekBackward, kItem, 2.0f);
  // Still the one call from the first seek. The rewind went through RestartAt, and a SetTime after
  // it would have undone the restart.
  EXPECT_EQ(set_time_->count(), 1u);
  EXPECT_EQ(restart_->count(), 1u);
  // Disabled types are only stepped over.
  st32(kItem + ModelItem::kEventMask, ~(1u << 16));
  // The earlier seeks moved the cursor, so it is put back on the last event. The mask has one bit
  // per event type, and with bit 16 clear the walk passes the loop and reaches the event at 0.
  st32(kItem + ModelItem::kCursor, 40);
  call_this(ModelItem_SeekBackward, kItem, 2.0f);
  EXPECT_EQ(set_time_->call(1).args[0], bits(2.0f));
}

TEST_F(PlaybackTest, LoopCountsItsRepeatsDown) {
  put_event(0, 16, 24, 0, 30);
  uint32_t e = event_at(0);
  // The byte picks one of the item's 32-bit counters: index 2 is the word at kCounters + 8 checked
  // below.
  st8(e + ModelPlayback::kLoopCounter, 2);
  // Two neighbouring words: a repeat count of 2, then the target frame 5.
  put_words(e + ModelPlayback::kLoopRepeat, {2, 5});
  // Repeat count 2: back, back, then on; the counter ends at 0.
  const int32_t answers[] = {-1, -1, 0, -1, -1, 0};
  for (int32_t want : answers) {
    EXPECT_EQ(call_this(ModelItem_RunLoopEvent, kItem, e, kSeq), 8);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), want);
  }
  EXPECT_EQ(ld32(kCounters + 8), 0u);
  // One SetTime for each of the four -1 answers; carrying on with 0 moves no time.
  EXPECT_EQ(set_time_->count(), 4u);
  EXPECT_EQ(set_time_->call(0).args[0], bits(5.0f));
  // Repeat count 0: back every time.
  st32(e + ModelPlayback::kLoopRepeat, 0);
  for (int k = 0; k < 3; ++k) {
    call_this(ModelItem_RunLoopEvent, kItem, e, kSeq);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), -1);
  }
  // A negative target word reads as unsigned: + 2^32.
  st32(e + ModelPlayback::kLoopTarget, 0xFFFFFFFE);
  call_this(ModelItem_RunLoopEvent, kItem, e, kSeq);
  // -2 + 2^32 is 4294967294, which a float cannot hold: floats just below 2^32 are 256 apart, so
  // both sides are really 2^32.
  EXPECT_EQ(set_time_->calls().back().args[0], bits(4294967294.0f));
  EXPECT_EQ(controller_->count(), 0u);  // byte +12 is not 3
}

// The target word 0x80000081 read as unsigned is 2^31 + 129; the float handed on is 2^31 + 256
// at both precisions (rounded by the load at 24 bits, by the store at 53).
TEST_F(PlaybackTest, LoopTargetReadsUnsignedAtEachPrecision) {
  put_event(0, 16, 24, 0, 30);
  uint32_t e = event_at(0);
  st8(e + ModelPlayback::kLoopCounter, 2);
  // Repeat count 0 makes the loop jump back on each call, so both precisions reach SetTime. Floats
  // at 2^31 are 256 apart and 129 is just past half of that, so the value rounds up; 128 would be
  // a tie and go to 2^31.
  put_words(e + ModelPlayback::kLoopRepeat, {0, 0x80000081u});
  for (uint16_t cw : {0x037F, 0x007F}) {
    c.g_fpu_cw = cw;
    set_time_->clear();
    EXPECT_EQ(call_this(ModelItem_RunLoopEvent, kItem, e, kSeq), 8);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), -1) << cw;
    ASSERT_EQ(set_time_->count(), 1u) << cw;
    EXPECT_EQ(set_time_->call(0).args[0], bits(2147483904.0f)) << cw;
  }
}

TEST_F(PlaybackTest, LoopAsksTheControllerFirst) {
  put_event(0, 16, 24, 0, 30);
  uint32_t e = event_at(0);
  st8(e + ModelPlayback::kLoopAskController, 3);
  // On its counter alone this loop would give -1 each time, so the results 0 and 1 below can only
  // come from the controller.
  put_words(e + ModelPlayback::kLoopRepeat, {0, 5});
  auto& decide = fake(kCtlLoop, "decide").pops(8);
  struct Case {
    uint32_t answer;
    int32_t result;
    uint32_t restarts;
    uint32_t set_times;
  };
  controller_->returns(kController);
  // Answer 0 carries on, 1 stops, 2 restarts through RestartAt, and 7 jumps to the target through
  // SetTime. Both kinds of jump report -1 to the caller.
  const Case cases[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, -1, 1, 0}, {7, -1, 0, 1}};
  for (const Case& k : cases) {
    restart_->clear();
    set_time_->clear();
    decide.returns(k.answer);
    call_this(ModelItem_RunLoopEvent, kItem, e, kSeq);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.result) << k.answer;
    EXPECT_EQ(restart_->count(), k.restarts) << k.answer;
    EXPECT_EQ(set_time_->count(), k.set_times) << k.answer;
  }
  EXPECT_EQ(decide.call(0).ecx, kController);
  EXPECT_EQ(decide.call(0).args[0], e);
  EXPECT_EQ(decide.call(0).args[1], kItem);
  // No controller: the counter decides.
  controller_->returns(0);
  call_this(ModelItem_RunLoopEvent, kItem, e, kSeq);
  EXPECT_EQ(static_cast<int32_t>(c.g_eax), -1);
}

TEST_F(PlaybackTest, EvaluateRecordsTakesTheMasterThenTheStartedOnesAtTheirParentsTime) {
  st8(kItem + ModelItem::kHasMasterRecord, 1);
  stf32(kItem + ModelItem::kTime, 7.0f);
  // Bits 1 and 3 mark records 1 and 3 as started. Record 0 has no bit and is skipped, and the
  // master in record 4 is evaluated without one.
  st32(kItem + ModelItem::kStartedBits, 0b1010);
  st8(rec(3) + ModelRecord::kParent, 1);
  // A stale value that must be replaced before the child reads it. If record 3 ran first it would
  // get 2.5 - 0.5 = 2.0 instead of 5.5.
  stf32(rec(1) + ModelRecord::kLocalTime, 2.5f);
  // Tracks: every record uses track 0 with no channels, so Evaluate only sets local times.
  st32(kSeq + ModelSequence::kTrackTable, kTrackTable - (kSeq + ModelSequence::kTrackTable));
  // Table offsets count from the address where they are stored; this one is 0x800 - 0x700 = 0x100.
  st32(kTrackTable, kTrack - kTrackTable);
  st32(kTrack + SequenceTrack::kChannelMask, 0);
  stf32(rec(1) + ModelRecord::kStart, 1.0f);
  stf32(rec(3) + ModelRecord::kStart, 0.5f);
  stf32(rec(4) + ModelRecord::kStart, 3.0f);
  EXPECT_EQ(call_this(ModelItem_EvaluateRecords, kItem, kSeq), 4);
  EXPECT_EQ(ldf32(rec(4) + ModelRecord::kLocalTime), 4.0f);  // master: 7 - 3
  EXPECT_EQ(ldf32(rec(1) + ModelRecord::kLocalTime), 6.0f);  // root: 7 - 1
  EXPECT_EQ(ldf32(rec(3) + ModelRecord::kLocalTime), 5.5f);  // child of 1 (already 6): 6 - 0.5
  EXPECT_EQ(ldf32(rec(0) + ModelRecord::kLocalTime), 0.0f);  // not started
}

// Prepares record 0 with track 1, a start of 2 and a bound object, and fakes the curve evaluators
// with distinct outputs. Each test picks its channels through the track's mask, then checks which
// stream addresses were passed and what reached the object.
class EvaluateTest : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    st32(kSeq + ModelSequence::kTrackTable, kTrackTable - (kSeq + ModelSequence::kTrackTable));
    // Entry 1 sits four bytes into the table and its offset counts from there, giving 0xFC. Using
    // entry 1 shows that the record's track index is honoured.
    st32(kTrackTable + 4, kTrack - (kTrackTable + 4));
    st16(rec(0) + ModelRecord::kTrack, 1);
    st32(rec(0) + ModelRecord::kActiveChannels, 0xFFFFFFFF);
    stf32(rec(0) + ModelRecord::kStart, 2.0f);
    st32(kTrack + SequenceTrack::kFlags, 0x123);
    st32(rec(0) + ModelRecord::kObject, kObj);
    // Differs from the plain 5 - 2 = 3, so a check can tell whether a channel was given the mapped
    // time or the raw one.
    time_ = &fake(guest_addr::AnimTrack_MapTime, "TimeCurve").returns_st0(1.25);
    vec_ = &fake(guest_addr::AnimTrack_EvalVec3, "Vector4")
               .returns(0)
               .does([](GuestContext&, const FakeCall& k) {
                 for (uint32_t n = 0; n < 4; ++n) stf32(k.args[3] + 4 * n, 10.0f + static_cast<float>(n));
               });
    quat_ = &fake(guest_addr::AnimTrack_EvalQuat, "Quaternion")
                .does([](GuestContext& g, const FakeCall& k) {
                  for (uint32_t n = 0; n < 4; ++n) stf32(k.args[3] + 4 * n, 0.5f);
                  // A nonzero al tells Evaluate that the channel has reached its last key and can
                  // be held from then on. The vector and scalar fakes return 0 and stay active.
                  g.set_al(1);  // reached its last key
                });
    scalar_ = &fake(guest_addr::AnimTrack_EvalScalar, "Scalar")
                  .returns(0)
                  .does([](GuestContext&, const FakeCall& k) { stf32(k.args[3], 0.25f); });
    obj_time_ = &fake(kObjTime, "object time").pops(4);
    // The alpha level below which the object counts as translucent; the scalar fake's 0.25 falls
    // under it.
    stf32(guest_data::Float_31D7D4, 0.5f);
  }
  FakeGuestFunction* time_ = nullptr;
  FakeGuestFunction* vec_ = nullptr;
  FakeGuestFunction* quat_ = nullptr;
  FakeGuestFunction* scalar_ = nullptr;
  FakeGuestFunction* obj_time_ = nullptr;
};

TEST_F(EvaluateTest, ChannelsConsumeTheStreamInBitOrderAndWriteTheObject) {
  // Time curve, position, rotation, scale, colour and alpha.
  st32(kTrack + SequenceTrack::kChannelMask, 0xDD);
  // Starting colours that differ from what the fakes write, so each lane, alpha included, is seen
  // to be replaced.
  put_floats(kObj + 76, {0.1f, 0.2f, 0.3f, 0.9f});
  st16(kObj + 100, 0x0001);
  st8(kObj + 16, 0xFF);
  EXPECT_EQ(call_this(ModelRecord_Evaluate, rec(0), kItem, kSeq, 5.0f), 12);
  // Key data starts 12 bytes into the track. Each channel in the mask takes 8 bytes there and 8 in
  // the record's slots, so the six channels of 0xDD sit at 0, 8, 16, 24, 32 and 40.
  uint32_t s0 = kTrack + 12;
  uint32_t q0 = rec(0) + ld16(rec(0) + ModelRecord::kSlotOffset);
  ASSERT_EQ(time_->count(), 1u);
  EXPECT_EQ(time_->call(0).args[0], s0);
  EXPECT_EQ(time_->call(0).args[1], q0);
  EXPECT_EQ(time_->call(0).args[2], bits(3.0f));  // 5 - 2
  EXPECT_EQ(time_->call(0).args[3], 0x123u);
  EXPECT_EQ(ldf32(rec(0) + ModelRecord::kLocalTime), 1.25f);
  // Position (8), rotation (16), scale (24), colour (32), alpha (40) bytes on, at time 1.25.
  ASSERT_EQ(vec_->count(), 3u);
  EXPECT_EQ(vec_->call(0).args[0], s0 + 8);
  EXPECT_EQ(vec_->call(0).args[1], q0 + 8);
  EXPECT_EQ(vec_->call(0).args[2], bits(1.25f));
  EXPECT_EQ(quat_->call(0).args[0], s0 + 16);
  EXPECT_EQ(vec_->call(1).args[0], s0 + 24);
  EXPECT_EQ(vec_->call(2).args[0], s0 + 32);
  EXPECT_EQ(scalar_->call(0).args[0], s0 + 40);
  EXPECT_EQ(floats_at(kObj + 200, 4), (std::vector<float>{10, 11, 12, 13}));
  EXPECT_EQ(floats_at(kObj + 216, 4), (std::vector<float>(4, 0.5f)));
  EXPECT_EQ(floats_at(kObj + 232, 4), (std::vector<float>{10, 11, 12, 13}));
  // Colour: three lanes from the channel, alpha from the scalar (below 0.5: translucent).
  EXPECT_EQ(floats_at(kObj + 76, 4), (std::vector<float>{10, 11, 12, 0.25f}));
  // Bit 0 was set beforehand and survives; the update adds bits 1 and 2.
  EXPECT_EQ(ld16(kObj + 100), 0x0007u);
  // The rotation reached its last key: its bit is cleared from the active channels.
  EXPECT_EQ(ld32(rec(0) + ModelRecord::kActiveChannels), 0xDDu & ~0x8u);
  EXPECT_EQ(ld8(kObj + 124) & 3, 3);
  EXPECT_EQ(ld8(kObj + 126), 0u);
  // Slot 9 with the object time in seconds (no object-time curve: the local time).
  ASSERT_EQ(obj_time_->count(), 1u);
  // The object's clock runs in seconds, so the local time of 1.25 frames is divided by the rate of
  // 30.
  EXPECT_EQ(obj_time_->call(0).args[0], bits(1.25f / 30.0f));
  EXPECT_EQ(ld8(kObj + 16), 0xF7u);
  // The held channel is not evaluated again, but still takes its place in the stream.
  quat_->clear();
  vec_->clear();
  call_this(ModelRecord_Evaluate, rec(0), kItem, kSeq, 5.0f);
  EXPECT_EQ(quat_->count(), 0u);
  // Scale is still read at 24: skipping the held rotation without stepping over its 8 bytes would
  // hand scale the rotation's keys.
  EXPECT_EQ(vec_->call(1).args[0], s0 + 24);
}

TEST_F(EvaluateTest, WithoutAnObjectOnlyTheLocalTimeIsSet) {
  st32(kTrack + SequenceTrack::kChannelMask, 0x1F);
  st32(rec(0) + ModelRecord::kObject, 0);
  call_this(ModelRecord_Evaluate, rec(0), kItem, kSeq, 5.0f);
  // The mask also has the object-time bit, but with no object that curve is not run; only the
  // record's own time curve is.
  EXPECT_EQ(time_->count(), 1u);
  EXPECT_EQ(vec_->count() + quat_->count() + obj_time_->count(), 0u);
  EXPECT_EQ(ldf32(rec(0) + ModelRecord::kLocalTime), 1.25f);
  // No time curve: local time = parent time - start.
  st32(kTrack + SequenceTrack::kChannelMask, 0);
  call_this(ModelRecord_Evaluate, rec(0), kItem, kSeq, 5.0f);
  EXPECT_EQ(ldf32(rec(0) + ModelRecord::kLocalTime), 3.0f);
  // The active channels are narrowed to the track's mask.
  EXPECT_EQ(ld32(rec(0) + ModelRecord::kActiveChannels), 0u);
}

TEST_F(EvaluateTest, ObjectTimeCurveAndChannelGroupsGetTheStreamAddresses) {
  // Bits 0 and 1 are the time and object-time curves, 0x100 brings in the first channel group and
  // 0x4000 the second.
  st32(kTrack + SequenceTrack::kChannelMask, 0x3 | 0x100 | 0x4000);
  time_->returns_st0(1.25);
  std::vector<uint32_t> seen_a;
  auto& group_a = fake(guest_addr::AnimPlayer_ApplyPropertyChannels, "GroupA")
                      .pops(16)
                      .does([&](GuestContext&, const FakeCall& k) {
                        // The first two arguments point at the stream positions rather than
                        // holding them, so the group can move them on for whatever follows.
                        seen_a = {ld32(k.args[0]), ld32(k.args[1])};
                        // Stands in for a group that used one channel. The second group must then
                        // see 24 and not 16, which shows that Evaluate carries the moved positions
                        // forward.
                        st32(k.args[0], ld32(k.args[0]) + 8);
                        st32(k.args[1], ld32(k.args[1]) + 8);
                      });
  std::vector<uint32_t> seen_b;
  auto& group_b = fake(guest_addr::AnimPlayer_ApplyParamChannels, "GroupB")
                      .pops(16)
                      .does([&](GuestContext&, const FakeCall& k) {
                        seen_b = {ld32(k.args[0]), ld32(k.args[1])};
                      });
  st8(rec(0) + ModelRecord::kIsMaster, 1);
  st8(kObj + 16, 0xFF);
  call_this(ModelRecord_Evaluate, rec(0), kItem, kSeq, 5.0f);
  uint32_t s0 = kTrack + 12;
  uint32_t q0 = rec(0) + ld16(rec(0) + ModelRecord::kSlotOffset);
  ASSERT_EQ(time_->count(), 2u);
  EXPECT_EQ(time_->call(1).args[0], s0 + 8);
  // The object-time curve is fed the mapped local time, 1.25, and not the raw 3.
  EXPECT_EQ(time_->call(1).args[2], bits(1.25f));
  EXPECT_EQ(seen_a, (std::vector<uint32_t>{s0 + 16, q0 + 16}));
  EXPECT_EQ(seen_b, (std::vector<uint32_t>{s0 + 24, q0 + 24}));
  EXPECT_EQ(group_a.call(0).ecx, rec(0));
  EXPECT_EQ(group_a.call(0).args[2], bits(1.25f));
  // The whole mask, 0x3 + 0x100 + 0x4000, is handed over, not just the group's own bits.
  EXPECT_EQ(group_a.call(0).args[3], 0x4103u);
  EXPECT_EQ(group_b.count(), 1u);
  // The master record's object is not stepped.
  EXPECT_EQ(obj_time_->count(), 0u);
  // The flag that slot 9 handling cleared for an ordinary record stays set for the master.
  EXPECT_EQ(ld8(kObj + 16), 0xFFu);
  // The guest stack is level again, so the pushes matched what each callee popped.
  EXPECT_EQ(c.g_esp, kStackTop);
}

}  // namespace model_item_playback_test
