// Starting a model item's record: its channel state reset, its kind chosen from the event's type,
// and its object made by the handler of that kind (unless the item's listener handles it).
//
// Both switches go through the title's own jump tables, which name case bodies inside the
// routines; a table word's case is the rank of its body among the table's distinct bodies.
#include <atomic>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/engine/lists/model_item.h"
#include "title/symbols/engine_lists.h"

namespace {

std::atomic<bool> dispatch_kind_reported{false};
std::atomic<bool> dispatch_handler_reported{false};

}  // namespace

// Resets the record for the event (start relative to its parent record's), marks it started,
// takes its kind from the event type (255 for types outside 2..13 and the table's "none" case),
// then lets the listener handle it or makes its object by kind. EAX = 1.
GUEST_FUNCTION(0x1F8050, ModelItem_StartRecord) {
  uint32_t self = c.g_ecx;
  uint32_t sequence = c.arg(0);
  uint32_t event = c.arg(1);
  uint32_t record = c.arg(2);
  stf32(record + ModelRecord::kLocalTime, 0.0f);
  st16(record + ModelRecord::kTrack, ld16(event + SequenceEvent::kTrack));
  c.fpush(static_cast<double>(lds16(event + SequenceEvent::kStartFrame)));  // FILD
  uint32_t parent = ld8(event + SequenceEvent::kParent);
  if (parent != ModelRecord::kNone)
    c.st(0) = c.fprec_sub(
        c.st(0), static_cast<double>(ldf32(model_record_at(self, parent) + ModelRecord::kStart)));
  stf32(record + ModelRecord::kStart, static_cast<float>(c.fpop()));
  st32(record + ModelRecord::kEventOffset, ld32(self + ModelItem::kCursor));
  st32(record + ModelRecord::kActiveChannels, 0xFFFFFFFFu);
  guest_fill(record + ld16(record + ModelRecord::kSlotOffset), 0,
             ld16(record + ModelRecord::kSlotCount) * ModelRecord::kSlotSize);
  uint32_t index = ld8(event + SequenceEvent::kRecord);
  uint32_t word = self + ModelItem::kStartedBits + 4 * (index >> 5);
  st32(word, ld32(word) | (1u << (index & 31)));

  uint8_t kind = ModelRecord::kNone;
  uint32_t slot = ld8(event + SequenceEvent::kType) - ModelDispatch::kFirstKindType;
  if (slot < ModelDispatch::kKindTypes) {
    int32_t rank = routine_case_or_none(
        guest_data::ModelItem_StartRecord_JumpTable, ModelDispatch::kKindTypes,
        guest_addr::ModelItem_StartRecord, guest_data::ModelItem_StartRecord_JumpTable, slot,
        ModelDispatch::kStartKindCases, "ModelItem_StartRecord", dispatch_kind_reported);
    if (rank >= 0) kind = ModelDispatch::kStartKinds[rank];
  }
  st8(record + ModelRecord::kKind, kind);

  uint32_t listener = ld32(self + ModelItem::kListener);
  uint32_t handled = 0;
  if (listener != 0 && ld32(listener + ModelItemListener::kStartRecord) != 0) {
    c.icall_cdecl(site(1), ld32(listener + ModelItemListener::kStartRecord), self, record,
                  sequence, event);
    handled = c.g_eax;
  }
  if (handled == 0) c.call_this(site(2), ModelItem_ApplyRecordByKind, self, sequence, record, event);
  c.g_eax = 1;
  c.ret(12);
}

// The record's kind (0..8) selects the handler that makes or reuses its object; a made object is
// bound to the record, a failed one unbinds it. A kind above 8, or the "no handler" case, answers
// 0 with nothing bound or unbound. EAX = the handler's answer.
GUEST_FUNCTION(0x1F7E40, ModelItem_ApplyRecordByKind) {
  uint32_t self = c.g_ecx;
  uint32_t sequence = c.arg(0);
  uint32_t record = c.arg(1);
  uint32_t event = c.arg(2);
  uint32_t kind = ld8(record + ModelRecord::kKind);
  int32_t handler = ModelDispatch::kHandlerNone;
  if (kind <= ModelDispatch::kLastKind) {
    int32_t rank = routine_case_or_none(
        guest_data::ModelItem_ApplyRecordByKind_JumpTable, ModelDispatch::kHandlerEntries,
        guest_addr::ModelItem_ApplyRecordByKind, guest_data::ModelItem_ApplyRecordByKind_JumpTable,
        kind, ModelDispatch::kHandlerCases, "ModelItem_ApplyRecordByKind",
        dispatch_handler_reported);
    if (rank >= 0) handler = rank;
  }
  uint32_t params = event + RecordEvent::kParams;
  switch (handler) {
    case ModelDispatch::kHandlerTypedObject:
      c.icall_this(site(1), guest_addr::ModelItem_MakeTypedObject, self, sequence, record, params);
      break;
    case ModelDispatch::kHandlerChildItem:
      c.icall_this(site(2), guest_addr::ModelItem_MakeChildItem, self, sequence, record, params);
      break;
    case ModelDispatch::kHandlerAnimatedModel:
      c.icall_this(site(3), guest_addr::ModelItem_MakeAnimatedModel, self, sequence, record,
                   params);
      break;
    case ModelDispatch::kHandlerHostItemNode:
      c.icall_this(site(4), guest_addr::ModelItem_MakeHostItemNode, self, sequence, record,
                   params);
      break;
    case ModelDispatch::kHandlerSound:
      c.icall_this(site(5), guest_addr::ModelItem_MakeSound, self, sequence, record, event);
      break;
    case ModelDispatch::kHandlerEffect312:
      c.icall_this(site(6), guest_addr::ModelItem_MakeEffect312, self, sequence, record, event);
      break;
    case ModelDispatch::kHandlerGroupNode:
      c.icall_this(site(7), guest_addr::ModelItem_MakeGroupNode, self, sequence, record);
      break;
    default:
      c.g_eax = 0;
      c.ret(12);
      return;
  }
  uint32_t object = c.g_eax;
  if (object != 0) {
    c.icall_this(site(8), guest_addr::ModelItem_BindRecordObject, self, object, event);
  } else {
    c.icall_this(site(9), guest_addr::ModelItem_UnbindRecord, self, record);
  }
  c.g_eax = object;
  c.ret(12);
}
