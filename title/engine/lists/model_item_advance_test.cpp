#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/model_item.h"
#include "title/engine/lists/model_item_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace model_item_advance_test {

using namespace model_item_switches;

constexpr uint32_t kController = 0x530000;
constexpr uint32_t kCtlVtable = 0x531000;
constexpr uint32_t kCtlQuestion = 0x532000;  // slot 5
constexpr uint32_t kCtlNotice = 0x533000;    // slot 6

// The event run table used below: type t (1..10) uses word t - 1, and word j names the body of
// rank kRunRank[j], so that type and case differ.
constexpr int kRunRank[10] = {3, 7, 0, 9, 1, 5, 8, 2, 6, 4};
uint8_t type_of_case(int run) {
  for (int j = 0; j < 10; ++j)
    if (kRunRank[j] == run) return static_cast<uint8_t>(j + 1);
  return 0;
}

class AdvanceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_item_with_four_records();
    for (uint32_t j = 0; j < 10; ++j) {
      st32(guest_data::ModelItem_Advance_JumpTable + 4 * j,
           case_body(guest_addr::ModelItem_Advance, kRunRank[j]));
    }
    for (uint32_t t = 1; t <= 10; ++t) st8(guest_data::ModelItem_Advance_CaseIndex + t, t - 1);
    for (uint32_t t = 11; t <= 18; ++t) st8(guest_data::ModelItem_Advance_CaseIndex + t, 10);
    // The answer table: answer a uses word a - 1; words name bodies of ranks 2, 0, 3, 1.
    const int answer_ranks[4] = {2, 0, 3, 1};
    for (uint32_t j = 0; j < 4; ++j) {
      st32(guest_data::ModelItem_AskController_JumpTable + 4 * j,
           case_body(guest_addr::ModelItem_AskController, answer_ranks[j]));
    }
    put_vtable(kCtlVtable, {0, 0, 0, 0, 0, kCtlQuestion, kCtlNotice});
    st32(kController, kCtlVtable);
    get_ = &fake(guest_addr::PackageRef_Get124, "Get124").returns(kEntry);
    controller_ = &fake(guest_addr::SceneNode_FindSceneObjectLink, "Controller").returns(0);
    evaluate_ = &fake(guest_addr::ModelItem_EvaluateRecords, "EvaluateRecords").pops(4);
    loop_ = &fake(guest_addr::ModelItem_RunLoopEvent, "RunLoop").pops(8).returns(0);
    start_ = &fake(guest_addr::ModelItem_StartRecord, "StartRecord").pops(12).returns(1);
    effect_ = &fake(guest_addr::ModelItem_StartEffectRecord, "StartEffect").pops(12).returns(1);
    master_ = &fake(guest_addr::ModelItem_StartMasterRecord, "StartMaster").pops(8).returns(1);
    stop_ = &fake(guest_addr::ModelItem_StopRecord, "StopRecord").pops(12);
    restart_ = &fake(guest_addr::ModelItem_RestartAt, "RestartAt").pops(4);
    question_ = &fake(kCtlQuestion, "Question").pops(8).returns(0);
    notice_ = &fake(kCtlNotice, "Notice").pops(8);
  }
  void put_event(uint32_t off, uint8_t type, int16_t start, uint8_t record, uint8_t size = 16) {
    uint32_t e = event_at(off);
    st8(e + SequenceEvent::kType, type);
    st8(e + SequenceEvent::kSize, size);
    st16(e + SequenceEvent::kStartFrame, static_cast<uint16_t>(start));
    st8(e + SequenceEvent::kRecord, record);
  }


 public:  // the cases name the fakes by member pointer
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* controller_ = nullptr;
  FakeGuestFunction* evaluate_ = nullptr;
  FakeGuestFunction* loop_ = nullptr;
  FakeGuestFunction* start_ = nullptr;
  FakeGuestFunction* effect_ = nullptr;
  FakeGuestFunction* master_ = nullptr;
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* restart_ = nullptr;
  FakeGuestFunction* question_ = nullptr;
  FakeGuestFunction* notice_ = nullptr;
};

TEST_F(AdvanceTest, HeldOrUnresolvedDoesNothing) {
  st32(kItem + ModelItem::kMode, ModelItem::kModeHeld);
  EXPECT_EQ(call_this(ModelItem_Advance, kItem, 1.0f), 4);
  EXPECT_TRUE(call_log().empty());
  st32(kItem + ModelItem::kMode, ModelItem::kModePlay);
  get_->returns(0);
  call_this(ModelItem_Advance, kItem, 1.0f);
  EXPECT_EQ(call_log().size(), 1u);
  EXPECT_EQ(ldf32(kItem + ModelItem::kTime), 0.0f);
}

// An event in the future: the started records are evaluated, time moves on by dt, the cursor
// stays.
TEST_F(AdvanceTest, AnEventInTheFutureEvaluatesAndMovesTimeOn) {
  put_event(0, type_of_case(ModelDispatch::kRunRecord), 3, 1);
  stf32(kItem + ModelItem::kTime, 2.75f);
  call_this(ModelItem_Advance, kItem, 0.5f);
  EXPECT_EQ(start_->count(), 0u);
  ASSERT_EQ(evaluate_->count(), 1u);
  EXPECT_EQ(evaluate_->call(0).args[0], kSeq);
  EXPECT_EQ(ldf32(kItem + ModelItem::kTime), 3.25f);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 0u);
  // The next call runs it (frame 3) and stops at the next event.
  put_event(16, type_of_case(ModelDispatch::kRunRecord), 9, 1);
  call_this(ModelItem_Advance, kItem, 0.5f);
  EXPECT_EQ(start_->count(), 1u);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 16u);
}

// Each case of the run table reached through its rank: the event at the cursor runs, then the
// next (in the future) stops the pass.
TEST_F(AdvanceTest, EachEventCaseRunsThroughItsRank) {
  st32(kItem + ModelItem::kTime, 0);
  put_event(16, 1, 50, 0);  // in the future
  controller_->returns(kController);
  struct Case {
    int run;
    FakeGuestFunction* AdvanceTest::*callee;
    uint32_t calls;
  };
  const Case cases[] = {
      {ModelDispatch::kRunLoop, &AdvanceTest::loop_, 1},
      {ModelDispatch::kRunConditionalRecord, &AdvanceTest::start_, 1},
      {ModelDispatch::kRunRecord, &AdvanceTest::start_, 1},
      {ModelDispatch::kRunEffect, &AdvanceTest::effect_, 1},
      {ModelDispatch::kRunMaster, &AdvanceTest::master_, 1},
      {ModelDispatch::kRunQuestion, &AdvanceTest::question_, 1},
      {ModelDispatch::kRunNotice, &AdvanceTest::notice_, 1},
      {ModelDispatch::kRunStopList, &AdvanceTest::stop_, 2},
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(kItem + ModelItem::kCursor, 0);
    put_event(0, type_of_case(k.run), 0, 2);
    if (k.run == ModelDispatch::kRunStopList) {
      st8(event_at(0) + ModelDispatch::kStopCount, 2);
      st8(event_at(0) + ModelDispatch::kStopRecords, 3);
      st8(event_at(0) + ModelDispatch::kStopRecords + 1, 1);
    }
    call_this(ModelItem_Advance, kItem, 1.0f);
    FakeGuestFunction* callee = this->*k.callee;
    ASSERT_EQ(callee->count(), k.calls) << "case " << k.run;
    EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 16u) << "case " << k.run;
    EXPECT_EQ(evaluate_->count(), 1u) << "case " << k.run;
    const FakeCall& call = callee->call(0);
    switch (k.run) {
      case ModelDispatch::kRunLoop:
        EXPECT_EQ(call.args[0], event_at(0));
        EXPECT_EQ(call.args[1], kSeq);
        break;
      case ModelDispatch::kRunQuestion:
      case ModelDispatch::kRunNotice:
        EXPECT_EQ(call.ecx, kController);
        EXPECT_EQ(call.args[0], event_at(0));
        EXPECT_EQ(call.args[1], kItem);
        break;
      case ModelDispatch::kRunMaster:
        EXPECT_EQ(call.args[0], kSeq);
        EXPECT_EQ(call.args[1], event_at(0));
        break;
      case ModelDispatch::kRunStopList:
        EXPECT_EQ(call.args[2], rec(3));
        EXPECT_EQ(callee->call(1).args[2], rec(1));
        EXPECT_EQ(callee->call(1).args[1], event_at(0));
        break;
      default:  // the record starts: (sequence, event, record)
        EXPECT_EQ(call.args[0], kSeq);
        EXPECT_EQ(call.args[1], event_at(0));
        EXPECT_EQ(call.args[2], rec(2));
        break;
    }
  }
  // Nothing, type 0, a type above 18 and a word outside (types 11..18 use word 10, past the
  // table): the cursor moves on and nothing else is called.
  st32(guest_data::ModelItem_Advance_JumpTable + 40, kOutside);
  for (uint8_t type : {type_of_case(ModelDispatch::kRunNothing), uint8_t{0}, uint8_t{19},
                       uint8_t{12}}) {
    clear_calls();
    st32(kItem + ModelItem::kCursor, 0);
    put_event(0, type, 0, 2);
    call_this(ModelItem_Advance, kItem, 1.0f);
    EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 16u) << int(type);
    EXPECT_EQ(call_log().size(), 2u) << int(type);  // the getter and the evaluation
  }
}

// The loop and question answers: > 0 returns at once, < 0 goes on from the moved cursor, 0 moves
// on. A disabled type is stepped over.
TEST_F(AdvanceTest, LoopAnswersStopOrGoOnFromTheMovedCursor) {
  put_event(0, 20, 0, 0);  // type 20: disabled below
  st32(kItem + ModelItem::kEventMask, ~(1u << 20));
  put_event(16, type_of_case(ModelDispatch::kRunLoop), 0, 0);
  put_event(32, type_of_case(ModelDispatch::kRunRecord), 0, 1);
  put_event(48, type_of_case(ModelDispatch::kRunRecord), 40, 1);
  loop_->returns(1);
  call_this(ModelItem_Advance, kItem, 1.0f);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 16u);
  EXPECT_EQ(evaluate_->count(), 0u);
  // -1: the loop moved the cursor (to the record event at 32), which runs next.
  loop_->returns(0xFFFFFFFF).does([](GuestContext&, const FakeCall&) {
    st32(kItem + ModelItem::kCursor, 32);
  });
  call_this(ModelItem_Advance, kItem, 1.0f);
  EXPECT_EQ(loop_->count(), 2u);
  EXPECT_EQ(start_->count(), 1u);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 48u);
}

// Run-through mode: each event runs at once with the time set to its start; a conditional
// record event starts nothing. The end event asks the controller with a made-up question, sets
// `finished` and keeps the cursor on it.
TEST_F(AdvanceTest, RunThroughRunsEveryEventUpToTheEnd) {
  st32(kItem + ModelItem::kMode, ModelItem::kModeRunThrough);
  put_event(0, type_of_case(ModelDispatch::kRunConditionalRecord), 30, 0);
  put_event(16, type_of_case(ModelDispatch::kRunRecord), 60, 1);
  put_event(32, type_of_case(ModelDispatch::kRunEnd), 90, 0);
  controller_->returns(kController);
  std::vector<uint32_t> asked;
  question_->does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t n = 0; n < 20; n += 4) asked.push_back(ld32(k.args[0] + n));
  });
  call_this(ModelItem_Advance, kItem, 1.0f);
  EXPECT_EQ(start_->count(), 1u);
  EXPECT_EQ(start_->call(0).args[2], rec(1));
  EXPECT_EQ(ldf32(kItem + ModelItem::kTime), 90.0f);
  EXPECT_EQ(ld8(kItem + ModelItem::kFinished), 1u);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 32u);
  ASSERT_EQ(question_->count(), 1u);
  EXPECT_EQ(question_->call(0).args[1], kItem);
  // {byte 11, byte 12}, word +12 = -1, byte +16 = 0.
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[0] & 0xFFFF, 0x0C0Bu);
  EXPECT_EQ(asked[3], 0xFFFFFFFFu);
  EXPECT_EQ(asked[4] & 0xFF, 0u);
  EXPECT_EQ(evaluate_->count(), 0u);
  // Without a controller the end still finishes.
  controller_->returns(0);
  st8(kItem + ModelItem::kFinished, 0);
  call_this(ModelItem_Advance, kItem, 1.0f);
  EXPECT_EQ(ld8(kItem + ModelItem::kFinished), 1u);
  EXPECT_EQ(question_->count(), 1u);
}

// An event of size 0 is read again. Run through (or skipped as disabled) nothing changes from one
// reading to the next, so the pass would never end: it stops once it is back where it was, the
// event run a second time.
TEST_F(AdvanceTest, AnEventOfSizeZeroStopsThePass) {
  st32(kItem + ModelItem::kMode, ModelItem::kModeRunThrough);
  put_event(0, type_of_case(ModelDispatch::kRunRecord), 30, 1, 0);
  EXPECT_EQ(call_this(ModelItem_Advance, kItem, 1.0f), 4);
  EXPECT_EQ(start_->count(), 2u);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 0u);
  EXPECT_EQ(ld8(kItem + ModelItem::kFinished), 0u);
  put_event(0, 0, 30, 1, 0);  // type 0: no event case
  EXPECT_EQ(call_this(ModelItem_Advance, kItem, 1.0f), 4);
  EXPECT_EQ(start_->count(), 2u);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 0u);
}

// Run through, a loop event that always jumps back to itself (no repeat count) leaves the item as
// it was at each jump: the pass would never end, and stops when it is back where it was.
TEST_F(AdvanceTest, ALoopThatNeverEndsStopsThePass) {
  st32(kItem + ModelItem::kMode, ModelItem::kModeRunThrough);
  put_event(0, type_of_case(ModelDispatch::kRunLoop), 30, 0);
  loop_->returns(0xFFFFFFFFu);  // the cursor moved (back to the loop event itself)
  EXPECT_EQ(call_this(ModelItem_Advance, kItem, 1.0f), 4);
  EXPECT_EQ(loop_->count(), 2u);
  EXPECT_EQ(ld8(kItem + ModelItem::kFinished), 0u);
}

// A loop event with a repeat count jumps back that many times and then lets the pass go on, also
// past 2^20 jumps: its counter is another at every jump. The stand-in counts the item's counter
// down as the loop event does.
TEST_F(AdvanceTest, ALoopWithARepeatCountEndsAfterItsRepeats) {
  constexpr uint32_t kCounters = 0x530000;
  constexpr int32_t kRepeats = (1 << 20) + 10;
  st32(kItem + ModelItem::kCounters, kCounters);
  st32(kItem + ModelItem::kMode, ModelItem::kModeRunThrough);
  put_event(0, type_of_case(ModelDispatch::kRunLoop), 30, 0);
  st8(event_at(0) + ModelPlayback::kLoopCounter, 1);
  put_event(16, type_of_case(ModelDispatch::kRunEnd), 90, 0);
  uint64_t runs = 0;
  fake(guest_addr::ModelItem_RunLoopEvent, "RunLoop")
      .pops(8)
      .does([&](GuestContext& g, const FakeCall&) {
        ++runs;
        int32_t n = lds32(kCounters + 4);
        bool over = false;
        if (n < 1) {
          n = kRepeats;
        } else {
          over = --n == 0;
        }
        st32(kCounters + 4, static_cast<uint32_t>(n));
        g.g_eax = over ? 0u : 0xFFFFFFFFu;
      });
  EXPECT_EQ(call_this(ModelItem_Advance, kItem, 1.0f), 4);
  EXPECT_EQ(runs, static_cast<uint64_t>(kRepeats) + 1);
  EXPECT_EQ(ld8(kItem + ModelItem::kFinished), 1u);
  EXPECT_EQ(ld32(kItem + ModelItem::kCursor), 16u);
  EXPECT_EQ(ldf32(kItem + ModelItem::kTime), 90.0f);
}

// A controller asked in between may answer otherwise the next time: a pass back where it was
// goes on while the item has one. Here it sends the pass back five times (a loop event that asks
// it, a question it answers with a rewind), then lets it go on to the end.
TEST_F(AdvanceTest, APassBackWhereItWasGoesOnWhenAControllerWasAsked) {
  st32(kItem + ModelItem::kMode, ModelItem::kModeRunThrough);
  put_event(16, type_of_case(ModelDispatch::kRunEnd), 90, 0);
  controller_->returns(kController);
  // Loop event asking the controller: the stand-in answers as its controller would.
  put_event(0, type_of_case(ModelDispatch::kRunLoop), 30, 0);
  st8(event_at(0) + ModelPlayback::kLoopAskController, ModelPlayback::kLoopAsk);
  uint32_t answers = 0;
  auto& loop = fake(guest_addr::ModelItem_RunLoopEvent, "RunLoop")
                   .pops(8)
                   .does([&](GuestContext& g, const FakeCall&) {
                     g.g_eax = ++answers <= 5 ? 0xFFFFFFFFu : 0u;
                   });
  EXPECT_EQ(call_this(ModelItem_Advance, kItem, 1.0f), 4);
  EXPECT_EQ(loop.count(), 6u);
  EXPECT_EQ(ld8(kItem + ModelItem::kFinished), 1u);
  // A question: answer 4 rewinds (rank 1), answer 1 runs through (rank 2) and goes on.
  st32(kItem + ModelItem::kCursor, 0);
  st8(kItem + ModelItem::kFinished, 0);
  put_event(0, type_of_case(ModelDispatch::kRunQuestion), 30, 0);
  answers = 0;
  fake(kCtlQuestion, "Question").pops(8).does([&](GuestContext& g, const FakeCall& k) {
    if (k.args[0] == event_at(0)) g.g_eax = ++answers <= 5 ? 4u : 1u;
  });
  EXPECT_EQ(call_this(ModelItem_Advance, kItem, 1.0f), 4);
  EXPECT_EQ(answers, 6u);
  EXPECT_EQ(restart_->count(), 5u);
  EXPECT_EQ(ld8(kItem + ModelItem::kFinished), 1u);
}

// A notice tells the controller of the event each time it runs, and the controller may change
// the item on a later telling: a pass back where it was goes on after a notice. Play mode at
// time 10, a controller that acts on its third notice: it moves the cursor past a notice of size
// 0, or switches off the loop event that jumps back over a notice. The pass then reaches the
// event in the future at 16 (or 32), evaluates the records once and moves time on.
TEST_F(AdvanceTest, APassBackWhereItWasGoesOnAfterANotice) {
  const uint8_t loop_type = type_of_case(ModelDispatch::kRunLoop);
  struct Row {
    const char* name;
    uint32_t future;  // the offset of the event in the future
  };
  const Row rows[] = {{"a notice of size 0", 16}, {"a loop back over a notice", 32}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    clear_calls();
    const bool size_zero = row.future == 16;
    st32(kItem + ModelItem::kMode, ModelItem::kModePlay);
    st32(kItem + ModelItem::kCursor, 0);
    st32(kItem + ModelItem::kEventMask, 0xFFFFFFFFu);
    stf32(kItem + ModelItem::kTime, 10.0f);
    put_event(0, type_of_case(ModelDispatch::kRunNotice), 5, 0, size_zero ? 0 : 16);
    if (!size_zero) put_event(16, loop_type, 5, 0);
    put_event(row.future, type_of_case(ModelDispatch::kRunRecord), 50, 1);
    controller_->returns(kController);
    // The loop event jumps back to the notice while its type is on.
    fake(guest_addr::ModelItem_RunLoopEvent, "RunLoop")
        .pops(8)
        .does([](GuestContext& g, const FakeCall&) {
          st32(kItem + ModelItem::kCursor, 0);
          g.g_eax = 0xFFFFFFFFu;
        });
    uint32_t notices = 0;
    auto& notice = fake(kCtlNotice, "Notice").pops(8).does([&](GuestContext&, const FakeCall&) {
      if (++notices != 3) return;
      if (size_zero) {
        st32(kItem + ModelItem::kCursor, 16);
      } else {
        st32(kItem + ModelItem::kEventMask, ~(1u << loop_type));
      }
    });
    EXPECT_EQ(call_this(ModelItem_Advance, kItem, 0.5f), 4);
    EXPECT_EQ(notice.count(), 3u);
    EXPECT_EQ(ld32(kItem + ModelItem::kCursor), row.future);
    EXPECT_EQ(evaluate_->count(), 1u);
    EXPECT_EQ(ldf32(kItem + ModelItem::kTime), 10.5f);
    EXPECT_EQ(start_->count(), 0u);
  }
}

// The four actions by the answer's rank (answers 1..4 name ranks 2, 0, 3, 1): run through, stop,
// play on from the event's frame, rewind. An answer outside 1..4 and a word outside the routine
// take no action; the answer is then 0 unless the cursor has moved.
TEST_F(AdvanceTest, AskControllerTakesTheActionItsAnswerRanks) {
  put_event(0, 11, 25, 0);
  EXPECT_EQ(call_this(ModelItem_AskController, kItem, event_at(0), 2u), 8);
  EXPECT_EQ(c.g_eax, 0u);  // no controller
  EXPECT_EQ(restart_->count(), 0u);
  controller_->returns(kController);
  st32(guest_data::ModelItem_AskController_JumpTable + 16, kOutside);  // a fifth word
  struct Case {
    uint32_t answer;
    uint32_t eax;
    uint32_t mode;
    float time;
    uint32_t restarts;
  };
  const Case cases[] = {
      {1, 0, 3, 7.5f, 0},            // rank 2: run through
      {2, 1, 1, 7.5f, 0},            // rank 0: stop
      {3, 0, 0, 25.0f, 0},           // rank 3: play on from the event's frame
      {4, 0xFFFFFFFF, 1, 7.5f, 1},   // rank 1: rewind
      {5, 0, 1, 7.5f, 0},            // outside 1..4
      {0xFFFFFFFF, 0, 1, 7.5f, 0},   // answer 0 - 1: outside
  };
  for (const Case& k : cases) {
    clear_calls();
    st32(kItem + ModelItem::kMode, 1);
    stf32(kItem + ModelItem::kTime, 7.5f);
    call_this(ModelItem_AskController, kItem, event_at(0), k.answer);
    EXPECT_EQ(c.g_eax, k.eax) << k.answer;
    EXPECT_EQ(ld32(kItem + ModelItem::kMode), k.mode) << k.answer;
    EXPECT_EQ(ldf32(kItem + ModelItem::kTime), k.time) << k.answer;
    EXPECT_EQ(restart_->count(), k.restarts) << k.answer;
    EXPECT_EQ(question_->count(), 0u);
    if (k.restarts != 0) {
      EXPECT_EQ(restart_->call(0).args[0], 0u);
    }
  }
  // Answer 0 asks the controller (event, item); its answer 4 would rewind, but a word outside
  // the routine takes no action.
  st32(guest_data::ModelItem_AskController_JumpTable + 12, kOutside);
  question_->returns(4);
  clear_calls();
  call_this(ModelItem_AskController, kItem, event_at(0), 0u);
  ASSERT_EQ(question_->count(), 1u);
  EXPECT_EQ(question_->call(0).args[0], event_at(0));
  EXPECT_EQ(question_->call(0).args[1], kItem);
  EXPECT_EQ(restart_->count(), 0u);
  EXPECT_EQ(c.g_eax, 0u);
  // A controller that moves the cursor while it answers "run through": -1.
  st32(guest_data::ModelItem_AskController_JumpTable + 12,
       case_body(guest_addr::ModelItem_AskController, 1));
  question_->returns(1).does([](GuestContext&, const FakeCall&) {
    st32(kItem + ModelItem::kCursor, 64);
  });
  call_this(ModelItem_AskController, kItem, event_at(0), 0u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kItem + ModelItem::kMode), 3u);
}

}  // namespace model_item_advance_test
