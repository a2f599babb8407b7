// Advancing a model item's play: the events that time has reached run in stream order (record
// starts and stops, loops, questions and notices to the controller, the end), and the item's
// controller is asked what to do at a question.
//
// What each event type does, and which of the four actions a controller's answer takes, are
// chosen through the title's own tables (a byte per type, then a jump table into the routine); a
// jump-table word's case is the rank of its body among the table's distinct bodies.
#include <atomic>
#include <cstdio>
#include <optional>
#include <vector>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/engine/lists/model_item.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace {

std::atomic<bool> advance_run_reported{false};
std::atomic<bool> advance_answer_reported{false};
std::atomic<bool> advance_endless_reported{false};

// The item's controller (its child of the controller class), or 0.
uint32_t advance_controller(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::SceneNode_FindSceneObjectLink, self);
  return c.g_eax;
}

// What the course of a pass follows from, unless a controller decides: the cursor, the mode, the
// time, the event mask and the loop counters (those of the loop events the pass has run). A
// controller's own state is none of it: a controller asked a question, asked by a loop event or
// told of a notice may act otherwise the next time.
struct AdvancePassState {
  uint32_t cursor = 0;
  uint32_t mode = 0;
  uint32_t time = 0;
  uint32_t mask = 0;
  std::vector<uint32_t> counters;
  bool operator==(const AdvancePassState&) const = default;
};

void advance_read_pass_state(AdvancePassState& s, uint32_t self, uint32_t counters_used) {
  s.cursor = ld32(self + ModelItem::kCursor);
  s.mode = ld32(self + ModelItem::kMode);
  s.time = ld32(self + ModelItem::kTime);
  s.mask = ld32(self + ModelItem::kEventMask);
  s.counters.resize(counters_used);
  for (uint32_t i = 0; i < counters_used; ++i) {
    s.counters[i] = ld32(ld32(self + ModelItem::kCounters) + ModelRecord::kCounterSize * i);
  }
}

// A pass whose cursor comes back (after a jump, or at an event of size 0) to a state it was in
// before runs the same course from there again, for ever, unless a controller asked in between
// decides otherwise. Brent's method finds such a return: the state at each of those points is
// compared with one kept, kept anew at the 1st, 2nd, 4th, 8th ... point.
class AdvanceRepeatWatch {
 public:
  // Whether the pass is back in the state kept; `asked` then says whether a controller was asked
  // since it was kept.
  bool back(const AdvancePassState& s) {
    if (kept_ && s == *kept_) return true;
    if (++since_ == span_) {
      kept_ = s;
      span_ *= 2;
      since_ = 0;
      asked_ = false;
    }
    return false;
  }
  void note_asked() { asked_ = true; }
  bool asked() const { return asked_; }
  void start_again(const AdvancePassState& s) {
    kept_ = s;
    span_ = 1;
    since_ = 0;
    asked_ = false;
  }

 private:
  std::optional<AdvancePassState> kept_;
  uint64_t span_ = 1;
  uint64_t since_ = 0;
  bool asked_ = false;
};

}  // namespace

// Runs the events from the cursor that time has reached (in run-through mode every event, time
// following it); at the first event in the future the started records are evaluated and time
// moves on by dt. Held mode does nothing. Reaching the end event asks the controller, sets
// `finished` and leaves the cursor on it.
GUEST_FUNCTION(0x1F8860, ModelItem_Advance) {
  uint32_t self = c.g_ecx;
  float dt = c.arg_f32(0);
  if (ld32(self + ModelItem::kMode) == ModelItem::kModeHeld) {
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::PackageRef_Get124, self + ModelItem::kPackage);
  if (c.g_eax == 0) {
    c.ret(4);
    return;
  }
  uint32_t seq = ld32(c.g_eax + SequenceTable::kEntryObject);
  if (seq == 0) {
    c.ret(4);
    return;
  }
  uint32_t events = seq + ModelSequence::kEvents;
  uint32_t counters_used = 0;
  AdvanceRepeatWatch watch;
  AdvancePassState now;
  // At a point where the cursor may have come back: whether the pass would go round for ever
  // (no controller was asked since the state kept, or the item has none), reported once.
  auto endless = [&]() {
    advance_read_pass_state(now, self, counters_used);
    if (!watch.back(now)) return false;
    if (watch.asked() && advance_controller(c, site(14), self) != 0) {
      watch.start_again(now);
      return false;
    }
    if (!advance_endless_reported.exchange(true, std::memory_order_relaxed)) {
      std::fprintf(stderr,
                   "[title] ModelItem_Advance: the pass came back to cursor %u as it was "
                   "and would go round for ever; it stops there\n",
                   now.cursor);
      std::fflush(stderr);
    }
    return true;
  };
  for (;;) {
    uint32_t e = events + ld32(self + ModelItem::kCursor);
    uint32_t type = ld8(e + SequenceEvent::kType);
    if (model_event_enabled(self, type)) {
      int32_t start = lds16(e + SequenceEvent::kStartFrame);
      if (ld32(self + ModelItem::kMode) == ModelItem::kModeRunThrough) {
        stf32(self + ModelItem::kTime, static_cast<float>(start));
      } else if (model_frame_number(ldf32(self + ModelItem::kTime)) < start) {
        // The event lies in the future.
        c.icall_this(site(2), guest_addr::ModelItem_EvaluateRecords, self, seq);
        c.fpush(static_cast<double>(ldf32(self + ModelItem::kTime)));
        c.st(0) = c.fprec_add(c.st(0), static_cast<double>(dt));
        stf32(self + ModelItem::kTime, static_cast<float>(c.fpop()));
        if (ld32(self + ModelItem::kMode) != ModelItem::kModeRunThrough) {
          c.ret(4);
          return;
        }
        continue;
      }
      int32_t run = ModelDispatch::kRunNothing;
      if (type >= 1 && type <= ModelDispatch::kLastEventType) {
        int32_t rank = routine_case_or_none(
            guest_data::ModelItem_Advance_JumpTable, ModelDispatch::kRunCases,
            guest_addr::ModelItem_Advance, guest_data::ModelItem_Advance_JumpTable,
            ld8(guest_data::ModelItem_Advance_CaseIndex + type), ModelDispatch::kRunCases,
            "ModelItem_Advance", advance_run_reported);
        if (rank >= 0) run = rank;
      }
      uint32_t record = model_record_at(self, ld8(e + SequenceEvent::kRecord));
      int32_t r = 0;
      switch (run) {
        case ModelDispatch::kRunLoop: {
          uint32_t counter = ld8(e + ModelPlayback::kLoopCounter);
          if (counter >= counters_used) counters_used = counter + 1;
          if (ld8(e + ModelPlayback::kLoopAskController) == ModelPlayback::kLoopAsk)
            watch.note_asked();
          c.icall_this(site(3), guest_addr::ModelItem_RunLoopEvent, self, e, seq);
          r = static_cast<int32_t>(c.g_eax);
          break;
        }
        case ModelDispatch::kRunConditionalRecord:
          if (ld32(self + ModelItem::kMode) != ModelItem::kModeRunThrough)
            c.icall_this(site(4), guest_addr::ModelItem_StartRecord, self, seq, e, record);
          break;
        case ModelDispatch::kRunRecord:
          c.icall_this(site(5), guest_addr::ModelItem_StartRecord, self, seq, e, record);
          break;
        case ModelDispatch::kRunEffect:
          c.icall_this(site(6), guest_addr::ModelItem_StartEffectRecord, self, seq, e, record);
          break;
        case ModelDispatch::kRunMaster:
          c.icall_this(site(7), guest_addr::ModelItem_StartMasterRecord, self, seq, e);
          break;
        case ModelDispatch::kRunQuestion:
          watch.note_asked();
          c.call_this(site(8), ModelItem_AskController, self, e, 0u);
          r = static_cast<int32_t>(c.g_eax);
          break;
        case ModelDispatch::kRunNotice: {
          uint32_t controller = advance_controller(c, site(9), self);
          if (controller != 0) {
            // Told of the event each time, the controller may change the item at a later telling.
            watch.note_asked();
            c.vcall(site(10), controller, ModelDispatch::kControllerSlotNotice, e, self);
          }
          break;
        }
        case ModelDispatch::kRunStopList: {
          uint32_t n = ld8(e + ModelDispatch::kStopCount);
          for (uint32_t j = 0; j < n; ++j) {
            uint32_t stopped = model_record_at(self, ld8(e + ModelDispatch::kStopRecords + j));
            c.icall_this(site(11), guest_addr::ModelItem_StopRecord, self, seq, e, stopped);
          }
          break;
        }
        case ModelDispatch::kRunEnd: {
          uint32_t controller = advance_controller(c, site(12), self);
          if (controller != 0) {
            GuestLocal question(c, ModelDispatch::kEndQuestionSize, 4);
            guest_fill(question.addr(), 0, ModelDispatch::kEndQuestionSize);
            st8(question + SequenceEvent::kType, ModelDispatch::kEndQuestionType);
            st8(question + SequenceEvent::kSize, ModelDispatch::kEndQuestionByte1);
            st32(question + ModelDispatch::kEndQuestionWord12, 0xFFFFFFFFu);
            st8(question + ModelDispatch::kEndQuestionByte16, 0);
            c.vcall(site(13), controller, ModelDispatch::kControllerSlotQuestion, question.addr(),
                    self);
          }
          st8(self + ModelItem::kFinished, 1);
          c.ret(4);
          return;
        }
        default:  // nothing
          break;
      }
      if (r > 0) {
        c.ret(4);
        return;
      }
      if (r < 0) {
        // The cursor has moved: go on from there.
        if (endless()) break;
        continue;
      }
    }
    uint32_t size = ld8(e + SequenceEvent::kSize);
    // An event of size 0 is read again.
    if (size == 0 && endless()) break;
    st32(self + ModelItem::kCursor, ld32(self + ModelItem::kCursor) + size);
  }
  c.ret(4);  // a pass that would go round for ever: the item stays where it is
}

// Asks the controller about a question event (or takes the given answer 1..4): stop (EAX = 1),
// rewind to the start (EAX = -1), switch to run-through, or play on from the event's frame. After
// the last two, and for an answer outside 1..4, EAX = 0 when the cursor has not moved, else -1.
// Without a controller EAX = 0.
GUEST_FUNCTION(0x1F8670, ModelItem_AskController) {
  uint32_t self = c.g_ecx;
  uint32_t e = c.arg(0);
  uint32_t answer = c.arg(1);
  uint32_t controller = advance_controller(c, site(1), self);
  if (controller == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t cursor = ld32(self + ModelItem::kCursor);
  if (answer == 0) {
    c.vcall(site(2), controller, ModelDispatch::kControllerSlotQuestion, e, self);
    answer = c.g_eax;
  }
  int32_t action = -1;
  if (answer - 1 < static_cast<uint32_t>(ModelDispatch::kAnswerCases))
    action = routine_case_or_none(
        guest_data::ModelItem_AskController_JumpTable, ModelDispatch::kAnswerCases,
        guest_addr::ModelItem_AskController, guest_data::ModelItem_AskController_JumpTable,
        answer - 1, ModelDispatch::kAnswerCases, "ModelItem_AskController",
        advance_answer_reported);
  switch (action) {
    case ModelDispatch::kAnswerStop:
      c.g_eax = 1;
      c.ret(8);
      return;
    case ModelDispatch::kAnswerRewind:
      c.icall_this(site(3), guest_addr::ModelItem_RestartAt, self, 0u);
      c.g_eax = 0xFFFFFFFFu;
      c.ret(8);
      return;
    case ModelDispatch::kAnswerRunThrough:
      st32(self + ModelItem::kMode, ModelItem::kModeRunThrough);
      break;
    case ModelDispatch::kAnswerJumpHere:
      stf32(self + ModelItem::kTime, static_cast<float>(lds16(e + SequenceEvent::kStartFrame)));
      st32(self + ModelItem::kMode, ModelItem::kModePlay);
      break;
    default:
      break;
  }
  c.g_eax = ld32(self + ModelItem::kCursor) == cursor ? 0 : 0xFFFFFFFFu;
  c.ret(8);
}
