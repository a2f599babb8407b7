// Animation transitions and blend sets: the model looks a (from, to) pair up in its package's
// transition tables and plays the records found there; a blend set names the tracks that start on
// each of the model's three slots, with their weights, start flags and start values.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/model_animation.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

// The data root of the model's package, or 0 (the package pointer is read as it stands).
uint32_t package_root(uint32_t self) {
  uint32_t package = ld32(self + AnimatedModel::kPackageRef);
  return package == 0 ? 0 : ld32(package + DataPackage::kRoot);
}

// The address of entry i of an IdTable, or 0 for a negative index.
uint32_t id_table_entry_signed(uint32_t table, int32_t i, uint32_t size) {
  return i < 0 ? 0 : id_table_entry(table, static_cast<uint32_t>(i), size);
}

// The BlendSetEntry a transition record names, or 0.
uint32_t find_blend_set(GuestContext& c, uint32_t ret, uint32_t root, uint32_t record) {
  uint32_t table = root + PackageRoot::kBlendSets;
  c.icall_cdecl(ret, guest_addr::IdTable_Find, ld32(record + TransitionRecord::kBlendSet), table,
                BlendSetEntry::kSize);
  return id_table_entry_signed(table, static_cast<int32_t>(c.g_eax), BlendSetEntry::kSize);
}

// The first child whose class chain holds the scene-object descriptor, as that child's object at
// +324; 0 when none. Children are the items of the list at +20 (item = node - 4), followed through
// each node's next pointer; a child's class descriptor is what its virtual slot 0 answers.
uint32_t find_child_of_class(GuestContext& c, uint32_t ret, uint32_t self) {
  for (uint32_t node = ld32(self + AnimatedModel::kFirstChild);
       node != 0 && node - TreeNode::kListNode != 0; node = ld32(node + ListNode::kNext)) {
    uint32_t item = node - 4;
    c.vcall(ret, item, 0);
    if (class_chain_contains(c.g_eax, guest_data::SceneObject_ClassDescriptor))
      return ld32(item + SceneObjectChild::kObject);
  }
  return 0;
}

// Walks the BlendRecords of a set (none for a set of 0): on_record(slot, record) for each record,
// then on_start(slot, start, flags) for each of its BlendStarts, the flags being the given start
// flags or, when those are 0, the start's own. A slot number beyond the three slots would reach
// outside the object: such a record is skipped whole. Answers every start's flags ORed together.
template <class OnRecord, class OnStart>
uint32_t walk_blend_set(uint32_t set, uint32_t start_flags, OnRecord on_record, OnStart on_start) {
  uint32_t r = set == 0 ? 0 : ld32(set + BlendSetEntry::kRecords);
  uint32_t count = set == 0 ? 0 : ld32(set + BlendSetEntry::kCount);
  uint32_t used = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t s = ld16(r + BlendRecord::kSlot);
    int32_t n = lds16(r + BlendRecord::kStarts);
    if (s < AnimatedModel::kSlotTotal) {
      on_record(s, r);
      for (int32_t j = 0; j < n; ++j) {
        uint32_t b = r + BlendRecord::kHeader + BlendStart::kSize * static_cast<uint32_t>(j);
        uint32_t flags = start_flags != 0 ? start_flags : ld16(b + BlendStart::kFlags);
        used |= flags;
        on_start(s, b, flags);
      }
    }
    r += BlendRecord::kHeader + BlendStart::kSize * static_cast<uint32_t>(n);
  }
  return used;
}

}  // namespace

// (animation ID). Pops 4; AL = 1 when the model's package has an AnimEntry for the ID.
GUEST_FUNCTION(0x1FCA50, ResourceObj_HasEntry140) {
  uint32_t id = c.arg(0);
  uint32_t root = package_root(c.g_ecx);
  if (root == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, id, root + PackageRoot::kAnimEntries,
                AnimEntry::kSize);
  c.set_al(static_cast<int32_t>(c.g_eax) >= 0 ? 1 : 0);
  c.ret(4);
}

// (from ID, to ID, fallback from ID). Pops 12; EAX = the ID of the entry whose transition ran, or
// 0. The fallback entry's transitions are tried when the from entry has none to the target.
GUEST_FUNCTION(0x1FD240, ResourceObj_SelectEntry140) {
  uint32_t self = c.g_ecx;
  uint32_t from = c.arg(0);
  uint32_t to = c.arg(1);
  uint32_t fallback = c.arg(2);
  uint32_t root = package_root(self);
  if (root == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::IdTable_Find, to, root + PackageRoot::kAnimEntries,
                AnimEntry::kSize);
  int32_t t = static_cast<int32_t>(c.g_eax);
  if (t < 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.icall_this(site(2), guest_addr::ResourceObj_FindEntry140, root, from);
  uint32_t e = c.g_eax;
  if (e != 0) {
    c.call_this(site(3), AnimatedModel_ApplyTransition, self, e, static_cast<uint32_t>(t), root);
    if (c.g_eax != 0) {
      c.ret(12);
      return;
    }
  }
  c.icall_this(site(4), guest_addr::ResourceObj_FindEntry140, root, fallback);
  e = c.g_eax;
  if (e == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.call_this(site(5), AnimatedModel_ApplyTransition, self, e, static_cast<uint32_t>(t), root);
  c.ret(12);
}

// (AnimEntry* from, target index, data root). Pops 12; EAX = from's ID when from has a transition
// to the target (whose records then ran), else 0. Each record's kind picks its handler through the
// title's jump table.
GUEST_FUNCTION(0x1FCA80, AnimatedModel_ApplyTransition) {
  uint32_t self = c.g_ecx;
  uint32_t from = c.arg(0);
  uint32_t target = c.arg(1);
  uint32_t root = c.arg(2);
  uint32_t transitions = ld32(from + AnimEntry::kTransitions);
  uint32_t count = ld32(from + AnimEntry::kTransitionCount);
  uint32_t found = 0;
  bool have = false;
  for (uint32_t k = 0; k < count; ++k) {
    found = transitions + AnimTransition::kSize * k;
    if (ld32(found + AnimTransition::kTarget) == target) {
      have = true;
      break;
    }
  }
  if (!have) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  uint32_t set = guest_self_relative(found + AnimTransition::kSet);
  for (uint32_t k = 0; set != 0 && k < ld32(set + TransitionSet::kCount); ++k) {
    uint32_t record = guest_self_relative(set + TransitionSet::kRecords + 4 * k);
    if (record == 0) continue;
    uint32_t kind = ld32(record + TransitionRecord::kKind);
    uint32_t index = kind - TransitionRecord::kKindFirst;
    if (index > 4) continue;
    uint32_t handler = ld32(guest_data::AnimatedModel_ApplyTransition_JumpTable + 4 * index);
    uint32_t options = ld16(record + TransitionRecord::kOptions);
    uint32_t flags = ld16(record + TransitionRecord::kFlags);
    int32_t given = lds32(record + TransitionRecord::kValue);
    switch (handler) {
      case TransitionCase::kBlendSet: {
        uint32_t b = find_blend_set(c, site(1), root, record);
        uint32_t value = (options & 1u) != 0 ? static_cast<uint32_t>(given) : 0u;
        c.call_this(site(2), AnimatedModel_ApplyBlendSet, self, b, value, flags, kind);
        break;
      }
      case TransitionCase::kBlendSetPositive: {
        uint32_t b = find_blend_set(c, site(3), root, record);
        uint32_t value = ((options & 1u) != 0 && given > 0) ? static_cast<uint32_t>(given) : 0u;
        c.call_this(site(4), AnimatedModel_ApplyBlendSet, self, b, value, flags, kind);
        break;
      }
      case TransitionCase::kReplace: {
        uint32_t b = find_blend_set(c, site(5), root, record);
        c.call_this(site(6), AnimatedModel_ReplaceFromBlendSet, self, b, flags);
        break;
      }
      case TransitionCase::kHoldSlots:
        c.icall_this(site(7), guest_addr::AnimatedModel_SetChannelsFromMask, self, flags);
        break;
      case TransitionCase::kChild: {
        uint32_t b = find_blend_set(c, site(8), root, record);
        uint32_t o = find_child_of_class(c, site(9), self);
        if (o != 0) c.vcall(site(10), o, 8, b, record, self);
        break;
      }
      default: {
        // Any other table entry: the generic indirect jump, on this routine's entry stack.
        GuestFn fn = icall_resolve(handler);
        if (fn != nullptr) {
          fn();
          return;
        }
        icall_report_unresolved(handler);
        c.g_eax = 0;
        c.ret(12);
        return;
      }
    }
  }
  c.g_eax = ld32(from + AnimEntry::kId);
  c.ret(12);
}

// (BlendSetEntry* or 0, start value, start flags, record kind). Pops 16. Starts every BlendStart of
// the set on its slot; slot 0's weight becomes 1.0, another slot's weight follows the record only
// when the record's weight is 0.0. Slots the set does not name stop unless a start has bit 5.
GUEST_FUNCTION(0x1FC7E0, AnimatedModel_ApplyBlendSet) {
  uint32_t self = c.g_ecx;
  uint32_t set = c.arg(0);
  uint32_t value = c.arg(1);
  uint32_t start_flags = c.arg(2);
  uint32_t kind = c.arg(3);
  uint32_t used = walk_blend_set(
      set, start_flags,
      [&](uint32_t s, uint32_t r) {
        if (s == 0) {
          st32(AnimatedModel::slot(self, 0) + AnimSlot::kWeight, ld32(guest_data::FloatOne));
        } else if (ldf32(r + BlendRecord::kWeight) == 0.0f) {
          stf32(AnimatedModel::slot(self, s) + AnimSlot::kWeight, 0.0f);
        }
      },
      [&](uint32_t s, uint32_t b, uint32_t flags) {
        uint32_t own = ld16(b + BlendStart::kValue);
        uint32_t start =
            kind == TransitionRecord::kKindAddValue ? value + own : (value != 0 ? value : own);
        c.call_this(site(1), AnimatedModel_StartTrack, self, s, ld32(b + BlendStart::kId), flags,
                    start);
        uint32_t track = c.g_eax;
        if (track != 0) {
          c.icall_this(site(2), guest_addr::PoseLayer_SetEaseCurve, track,
                       ld32(b + BlendStart::kWord));
        }
      });
  if ((used & BlendStart::kKeepSlots) == 0) {
    c.icall_this(site(3), guest_addr::AnimatedModel_PruneChannels, self, set);
  }
  c.ret(16);
}

// (BlendSetEntry* or 0, start flags). Pops 8. Every slot the set names gets the record's weight (1.0
// for slot 0) and its tracks replaced by the new ones, without start values.
GUEST_FUNCTION(0x1FC900, AnimatedModel_ReplaceFromBlendSet) {
  uint32_t self = c.g_ecx;
  uint32_t set = c.arg(0);
  uint32_t start_flags = c.arg(1);
  uint32_t used = walk_blend_set(
      set, start_flags,
      [&](uint32_t s, uint32_t r) {
        st32(AnimatedModel::slot(self, s) + AnimSlot::kWeight,
             s == 0 ? ld32(guest_data::FloatOne) : ld32(r + BlendRecord::kWeight));
      },
      [&](uint32_t s, uint32_t b, uint32_t flags) {
        uint32_t slot = AnimatedModel::slot(self, s);
        c.icall_this(site(1), guest_addr::AnimatedModel_CreateChannelItem, self, s,
                     ld32(b + BlendStart::kId), flags);
        uint32_t track = c.g_eax;
        if (track == 0) return;
        c.icall_this(site(2), guest_addr::ItemList_DeleteAll, slot, 0u);
        c.icall_this(site(3), guest_addr::List_PushFront, slot, track + AnimTrack::kNode);
        uint32_t in_use = ld8(self + AnimatedModel::kSlotsInUse);
        if (in_use < s + 1) st8(self + AnimatedModel::kSlotsInUse, static_cast<uint8_t>(s + 1));
      });
  if ((used & BlendStart::kKeepSlots) == 0) {
    c.icall_this(site(4), guest_addr::AnimatedModel_PruneChannels, self, set);
  }
  c.ret(8);
}

// (slot, animation ID, start flags, start value). Pops 16; EAX = the new track or 0. Bit 2 carries
// the position of the slot's head track over; bit 3 holds the slot's pose first.
GUEST_FUNCTION(0x1FC750, AnimatedModel_StartTrack) {
  uint32_t self = c.g_ecx;
  uint32_t s = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t start = c.arg(3);
  c.icall_this(site(1), guest_addr::AnimatedModel_CreateChannelItem, self, s, id, flags);
  uint32_t track = c.g_eax;
  if (track == 0) {
    c.g_eax = 0;
    c.ret(16);
    return;
  }
  if ((flags & BlendStart::kContinue) != 0) {
    uint32_t head = ld32(AnimatedModel::slot(self, s) + AnimSlot::kHead);
    if (head != 0 && head != 4) {
      c.vcall(site(2), head - 4, AnimTrack::kSlotGetPosition);
      float p = static_cast<float>(c.fpop());
      c.vcall(site(3), track, AnimTrack::kSlotSetPosition, p);
    }
  }
  if ((flags & BlendStart::kHold) != 0) {
    c.icall_this(site(4), guest_addr::AnimatedModel_ReplaceChannelController, self, s);
  }
  c.icall_this(site(5), guest_addr::AnimatedModel_AddChannelItem, self, s, track);
  stf32(ld32(track + AnimTrack::kPositionPtr), 0.0f);
  c.icall_this(site(6), guest_addr::PoseLayer_SetFadeFrames, track, start);
  c.g_eax = track;
  c.ret(16);
}
