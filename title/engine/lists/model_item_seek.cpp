// Seeking a model item: setting its time (rebuilding which records are active and where the
// cursor stands) and restarting it at an event.
//
// Which event types are record events, how an active record starts and what a restart walk does
// with each type are chosen through the title's own two-level tables (a byte per type, then a
// jump table into the routine); a jump-table word's case is the rank of its body among the
// table's distinct bodies.
#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/engine/lists/model_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_sound.h"

namespace {

std::atomic<bool> seek_scan_reported{false};
std::atomic<bool> seek_start_reported{false};
std::atomic<bool> seek_restart_reported{false};

// The sequence, when the item's reference resolves (the non-caching lookup), else 0.
uint32_t seek_sequence(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::PackageRef_Lookup124, self + ModelItem::kPackage);
  return c.g_eax != 0 ? ld32(c.g_eax + SequenceTable::kEntryObject) : 0;
}

// The records a seek finds active: the last active event of each and its stream offset.
struct SeekActive {
  bool active[256] = {};
  uint32_t event[256] = {};
  uint32_t offset[256] = {};
};

}  // namespace

// Sets the time: every record whose event covers the new frame is active (started again unless
// it is bound to that very event), every other bound record is unbound, and each active record
// is reset and evaluated at the new time; the cursor stops at the first event after the frame
// (or at the end event).
GUEST_FUNCTION(0x1F81C0, ModelItem_SetTime) {
  uint32_t self = c.g_ecx;
  float t = c.arg_f32(0);
  if (t == ldf32(self + ModelItem::kTime)) {
    c.ret(4);
    return;
  }
  uint32_t seq = seek_sequence(c, site(1), self);
  if (seq == 0) {
    c.ret(4);
    return;
  }
  st32(self + ModelItem::kTime, c.arg(0));
  int32_t frame = model_frame_number(t);
  uint32_t events = seq + ModelSequence::kEvents;

  // The scan: the events that have begun by the frame, up to the end event.
  SeekActive found;
  uint32_t offset = 0;
  for (;;) {
    uint32_t e = events + offset;
    int32_t start = lds16(e + SequenceEvent::kStartFrame);
    if (start > frame) break;
    uint32_t type = ld8(e + SequenceEvent::kType);
    if (type == SequenceEvent::kTypeEnd) break;
    if (frame < start + static_cast<int32_t>(ld16(e + SequenceEvent::kDuration)) &&
        model_event_enabled(self, type) && type >= 1 && type <= ModelDispatch::kScanLastType) {
      int32_t rank = routine_case_or_none(
          guest_data::ModelItem_SetTime_ScanJumpTable, ModelDispatch::kScanCases,
          guest_addr::ModelItem_SetTime, guest_data::ModelItem_SetTime_ScanJumpTable,
          ld8(guest_data::ModelItem_SetTime_ScanCaseIndex + type), ModelDispatch::kScanCases,
          "ModelItem_SetTime", seek_scan_reported);
      if (rank == ModelDispatch::kScanRecord) {
        uint32_t r = ld8(e + SequenceEvent::kRecord);
        found.active[r] = true;
        found.event[r] = e;
        found.offset[r] = offset;
      }
    }
    offset += ld8(e + SequenceEvent::kSize);
  }
  uint32_t end = offset;

  // The records in index order: a parent with a lower index is settled before its children.
  for (uint32_t i = 0; i < ld8(self + ModelItem::kRecordCount); ++i) {
    uint32_t record = model_record_at(self, i);
    bool bound = model_record_bit(self, ModelItem::kBoundBits, i);
    if (!found.active[i]) {
      if (bound) c.icall_this(site(2), guest_addr::ModelItem_UnbindRecord, self, record);
      continue;
    }
    uint32_t v = found.event[i];
    st32(self + ModelItem::kCursor, found.offset[i]);
    if (!bound || ld32(record + ModelRecord::kEventOffset) != found.offset[i]) {
      if (bound) c.icall_this(site(3), guest_addr::ModelItem_UnbindRecord, self, record);
      int32_t rank = routine_case_or_none(
          guest_data::ModelItem_SetTime_StartJumpTable, ModelDispatch::kSeekStartCases,
          guest_addr::ModelItem_SetTime, guest_data::ModelItem_SetTime_ScanJumpTable,
          ld8(guest_data::ModelItem_SetTime_StartCaseIndex + ld8(v + SequenceEvent::kType)),
          ModelDispatch::kSeekStartCases, "ModelItem_SetTime", seek_start_reported);
      bool start_it = rank == ModelDispatch::kSeekRecord;
      if (rank == ModelDispatch::kSeekSound) {
        // A sound already under way at the frame starts again only when its bank entry asks.
        start_it = true;
        if (lds16(v + SequenceEvent::kStartFrame) != frame) {
          c.icall_std(site(4), guest_addr::SoundQueue_FindBankEntry,
                      ld32(v + ModelDispatch::kSoundFirstId));
          start_it = ld8(c.g_eax + ModelDispatch::kSoundBankStarts) != 0;
        }
      }
      if (start_it) {
        c.icall_this(site(5), guest_addr::ModelItem_StartRecord, self, seq, v, record);
      } else if (rank == ModelDispatch::kSeekEffect) {
        c.icall_this(site(6), guest_addr::ModelItem_StartEffectRecord, self, seq, v, record);
      } else if (rank == ModelDispatch::kSeekMaster) {
        c.icall_this(site(7), guest_addr::ModelItem_StartMasterRecord, self, seq, v);
      }
    }
    // Re-evaluation at the new time, from the record's own event.
    stf32(record + ModelRecord::kLocalTime, 0.0f);
    st16(record + ModelRecord::kTrack, ld16(v + SequenceEvent::kTrack));
    uint32_t parent = ld8(record + ModelRecord::kParent);
    c.fpush(static_cast<double>(lds16(v + SequenceEvent::kStartFrame)));  // FILD
    if (parent != ModelRecord::kNone)
      c.st(0) = c.fprec_sub(
          c.st(0), static_cast<double>(ldf32(model_record_at(self, parent) + ModelRecord::kStart)));
    stf32(record + ModelRecord::kStart, static_cast<float>(c.fpop()));
    st32(record + ModelRecord::kEventOffset, ld32(self + ModelItem::kCursor));
    st32(record + ModelRecord::kActiveChannels, 0xFFFFFFFFu);
    guest_fill(record + ld16(record + ModelRecord::kSlotOffset), 0,
               ld16(record + ModelRecord::kSlotCount) * ModelRecord::kSlotSize);
    uint32_t parent_time = parent == ModelRecord::kNone
                               ? ld32(self + ModelItem::kTime)
                               : ld32(model_record_at(self, parent) + ModelRecord::kLocalTime);
    c.icall_this(site(8), guest_addr::ModelRecord_Evaluate, record, self, seq, parent_time);
  }
  st32(self + ModelItem::kCursor, end);
  c.ret(4);
}

// Restarts at the event at offset o (time 0 for offset 0, else that event's start): the record
// events at the frame the item stood on, whose records are bound to them, are reset there and
// kept; every other record with an object is unbound.
GUEST_FUNCTION(0x1F8500, ModelItem_RestartAt) {
  uint32_t self = c.g_ecx;
  uint32_t o = c.arg(0);
  uint32_t seq = seek_sequence(c, site(1), self);
  if (seq == 0) {
    c.ret(4);
    return;
  }
  uint32_t events = seq + ModelSequence::kEvents;
  int32_t old_frame = model_frame_number(ldf32(self + ModelItem::kTime));
  st32(self + ModelItem::kCursor, o);
  stf32(self + ModelItem::kTime,
        o == 0 ? 0.0f : static_cast<float>(lds16(events + o + SequenceEvent::kStartFrame)));
  bool kept[256] = {};
  uint32_t offset = o;
  for (;;) {
    uint32_t e = events + offset;
    uint32_t type = ld8(e + SequenceEvent::kType);
    if (model_event_enabled(self, type)) {
      if (lds16(e + SequenceEvent::kStartFrame) != old_frame) break;
      if (type >= 1 && type <= ModelDispatch::kLastEventType) {
        int32_t rank = routine_case_or_none(
            guest_data::ModelItem_RestartAt_JumpTable, ModelDispatch::kRestartCases,
            guest_addr::ModelItem_RestartAt, guest_data::ModelItem_RestartAt_JumpTable,
            ld8(guest_data::ModelItem_RestartAt_CaseIndex + type), ModelDispatch::kRestartCases,
            "ModelItem_RestartAt", seek_restart_reported);
        if (rank == ModelDispatch::kRestartEndWalk) break;
        if (rank == ModelDispatch::kRestartRecord) {
          uint32_t r = ld8(e + SequenceEvent::kRecord);
          uint32_t record = model_record_at(self, r);
          if (ld32(record + ModelRecord::kEventOffset) == offset) {
            c.icall_this(site(2), guest_addr::ModelRecord_Reset, record, self, seq, e, 1u);
            kept[r] = true;
          }
        }
      }
    }
    offset += ld8(e + SequenceEvent::kSize);
  }
  for (uint32_t i = 0; i < ld8(self + ModelItem::kRecordCount); ++i) {
    uint32_t record = model_record_at(self, i);
    if (!kept[i] && ld32(record + ModelRecord::kObject) != 0)
      c.icall_this(site(3), guest_addr::ModelItem_UnbindRecord, self, record);
  }
  c.ret(4);
}
