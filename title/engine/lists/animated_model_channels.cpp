// The animated model's channels: items made from typed IDs, added and replaced, controllers
// filled in from a bit mask, channels dropped when a channel-set record does not name them, a
// walk over every item, the per-frame update of the items' nodes, colours and sounds, and the
// per-frame advance.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/animated_model.h"
#include "title/engine/lists/lists.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"

namespace {

// channelCount = max(channelCount, index + 1).
void channels_raise_count(uint32_t self, uint32_t index) {
  if (ld8(self + AnimatedModel::kSlotsInUse) < index + 1)
    st8(self + AnimatedModel::kSlotsInUse, static_cast<uint8_t>(index + 1));
}

uint32_t channels_count(uint32_t self) { return ld8(self + AnimatedModel::kSlotsInUse); }

}  // namespace

// Calls callback(item, context) (caller-cleaned) for every item of every channel, head to
// tail; EAX = the OR of the answers.
GUEST_FUNCTION(0x1FA320, AnimatedModel_ForEachChannelItem) {
  uint32_t self = c.g_ecx;
  uint32_t callback = c.arg(0);
  uint32_t context = c.arg(1);
  uint32_t r = 0;
  for (uint32_t i = 0; i < channels_count(self); ++i) {
    for (uint32_t node = ld32(AnimatedModel::slot(self, i) + List::kHead); node != 0;
         node = ld32(node + ListNode::kNext)) {
      c.icall_cdecl(site(1), callback, node - ChannelItem::kNode, context);
      r |= c.g_eax;
    }
  }
  c.g_eax = r;
  c.ret(8);
}

// Pushes the item onto channel index (raising the channel count); EAX = item.
GUEST_FUNCTION(0x1FA4E0, AnimatedModel_AddChannelItem) {
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0);
  uint32_t item = c.arg(1);
  channels_raise_count(self, index);
  c.icall_this(site(1), guest_addr::List_PushFront, AnimatedModel::slot(self, index),
               item + ChannelItem::kNode);
  c.g_eax = item;
  c.ret(8);
}

// A new item for the typed ID (class 3 a pose item, binding the model first when it has none;
// class 4 an animation item), set up for channel index and bound to the model; it is not put on
// a list. EAX = the item, or 0 without a loaded package, for another class or without memory.
GUEST_FUNCTION(0x1FA540, AnimatedModel_CreateChannelItem) {
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0);
  uint32_t id = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t package = ld32(self + AnimatedModel::kPackageRef);
  uint32_t item = 0;
  if (package != 0 && ld32(package + AnimatedModelNode::kPackageRoot) != 0) {
    uint32_t cls = (id >> 24) & 0x7F;
    if (cls == ChannelItem::kClassPose) {
      if (ld32(self + AnimatedModelNode::kTypedId) == 0xFFFFFFFFu)
        c.icall_this(site(1), guest_addr::AnimatedModel_SetModel, self, id);
      c.icall_cdecl(site(2), guest_addr::MemAlloc, ChannelItem::kPoseItemSize, 0u);
      if (c.g_eax != 0) {
        c.icall_this(site(3), guest_addr::BlendTrack_ctor, c.g_eax, package, id);
        item = c.g_eax;
      }
    } else if (cls == ChannelItem::kClassAnimation) {
      c.icall_cdecl(site(4), guest_addr::MemAlloc, ChannelItem::kAnimationItemSize, 0u);
      if (c.g_eax != 0) {
        c.icall_this(site(5), guest_addr::SequencedTrack_ctor, c.g_eax, package, id);
        item = c.g_eax;
      }
    }
    if (item != 0) {
      st32(item + ChannelItem::kFlags, flags);
      st32(item + ChannelItem::kChannel, AnimatedModel::slot(self, index));
      st32(self + AnimatedModelNode::kTypedId, id);
      st32(self + AnimatedModelNode::kGeneration, 0xFFFFFFFFu);
      c.vcall(site(6), item, ChannelItem::kSlotBind, self);
    }
  }
  c.g_eax = item;
  c.ret(12);
}

// A new item for the typed ID replaces every item of channel index; EAX = it or 0 (the channel
// then unchanged).
GUEST_FUNCTION(0x1FA600, AnimatedModel_ReplaceChannelItem) {
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0);
  c.call_this(site(1), AnimatedModel_CreateChannelItem, self, index, c.arg(1), c.arg(2));
  uint32_t item = c.g_eax;
  if (item != 0) {
    uint32_t channel = AnimatedModel::slot(self, index);
    c.icall_this(site(2), guest_addr::ItemList_DeleteAll, channel, 0u);
    c.icall_this(site(3), guest_addr::List_PushFront, channel, item + ChannelItem::kNode);
    channels_raise_count(self, index);
  }
  c.g_eax = item;
  c.ret(12);
}

// Empties every channel in use and puts a controller into those whose bit is set: the first
// one made for the model, copies of it in the others. EAX = the first controller (0 for mask 0).
// The title takes the allocations for granted; a failed one here leaves that channel empty
// instead of constructing at address 0.
GUEST_FUNCTION(0x1FA680, AnimatedModel_SetChannelsFromMask) {
  uint32_t self = c.g_ecx;
  uint32_t mask = c.arg(0);
  uint32_t first = 0;
  if (mask != 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, ChannelItem::kControllerSize, 0u);
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::PoseSnapshotLayer_ctorFromItem, c.g_eax, self);
      first = c.g_eax;
    }
  }
  bool placed = false;
  for (uint32_t i = 0; i < channels_count(self); ++i) {
    uint32_t channel = AnimatedModel::slot(self, i);
    c.icall_this(site(3), guest_addr::ItemList_DeleteAll, channel, 0u);
    if ((mask & (1u << (i & 31))) == 0) continue;
    uint32_t item = 0;
    if (!placed) {
      placed = true;
      item = first;
    } else if (first != 0) {
      c.icall_cdecl(site(4), guest_addr::MemAlloc, ChannelItem::kControllerSize, 0u);
      if (c.g_eax != 0) {
        c.icall_this(site(5), guest_addr::PoseSnapshotLayer_ctor, c.g_eax);
        item = c.g_eax;
        c.icall_this(site(6), guest_addr::PoseSnapshotLayer_CopyFrom, item, first);
      }
    }
    if (item != 0)
      c.icall_this(site(7), guest_addr::List_PushFront, channel, item + ChannelItem::kNode);
    channels_raise_count(self, i);
  }
  c.g_eax = first;
  c.ret(4);
}

// A new controller for channel index replaces its items; EAX = it, or 0 (channel untouched).
GUEST_FUNCTION(0x1FA7A0, AnimatedModel_ReplaceChannelController) {
  uint32_t self = c.g_ecx;
  uint32_t index = c.arg(0);
  uint32_t channel = AnimatedModel::slot(self, index);
  uint32_t item = 0;
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ChannelItem::kControllerSize, 0u);
  if (c.g_eax != 0) {
    c.icall_this(site(2), guest_addr::PoseSnapshotLayer_ctorFromList, c.g_eax, self, channel);
    item = c.g_eax;
  }
  if (item != 0) {
    c.icall_this(site(3), guest_addr::ItemList_DeleteAll, channel, 0u);
    c.icall_this(site(4), guest_addr::List_PushFront, channel, item + ChannelItem::kNode);
    channels_raise_count(self, index);
  }
  c.g_eax = item;
  c.ret(4);
}

// Empties every channel in use that the channel-set record does not name.
GUEST_FUNCTION(0x1FA830, AnimatedModel_PruneChannels) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t entries = ld32(record + ChannelSet::kEntries);
  int32_t count = lds32(record + ChannelSet::kEntryCount);
  for (uint32_t i = 0; i < channels_count(self); ++i) {
    bool named = false;
    uint32_t e = entries;
    for (int32_t k = 0; k < count && !named; ++k) {
      if (ld16(e + ChannelSet::kEntryChannel) == i) named = true;
      e += ChannelSet::kEntryHeader +
           ChannelSet::kEntryRecordSize *
               static_cast<uint32_t>(static_cast<int32_t>(lds16(e + ChannelSet::kEntryRecords)));
    }
    if (!named)
      c.icall_this(site(1), guest_addr::ItemList_DeleteAll, AnimatedModel::slot(self, i), 0u);
  }
  c.ret(4);
}

// Per frame: prunes flagged channels, visits the items' attached nodes (whose colour follows the
// item's weight when asked: alpha = weight, translucent below the threshold) and sends the
// matrix's position to the items' sounds. itemsUpdated = 1 when any item was updated.
GUEST_FUNCTION(0x1FA8A0, AnimatedModel_UpdateChannelItems) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t a = c.arg(1);
  uint32_t b = c.arg(2);
  st8(self + AnimatedModel::kDrawAttachments, 0);
  for (uint32_t i = 0; i < channels_count(self); ++i) {
    uint32_t channel = AnimatedModel::slot(self, i);
    c.icall_this(site(1), guest_addr::PoseLayerList_Trim, channel);
    for (uint32_t node = ld32(channel + List::kHead); node != 0;
         node = ld32(node + ListNode::kNext)) {
      uint32_t item = node - ChannelItem::kNode;
      uint32_t flags = ld32(item + ChannelItem::kFlags);
      uint32_t attached = ld32(item + ChannelItem::kAttached);
      if ((flags & ChannelItem::kHasNode) != 0 && attached != 0) {
        c.vcall(site(2), attached, ChannelNode::kSlotVisit, matrix, a, b);
        if ((flags & ChannelItem::kColourFollowsWeight) != 0) {
          float alpha = ldf32(ld32(item + ChannelItem::kWeight));
          uint32_t one = ld32(guest_data::FloatOne);
          st32(attached + ChannelNode::kColour + Vec4::kX, one);
          st32(attached + ChannelNode::kColour + Vec4::kY, one);
          st32(attached + ChannelNode::kColour + Vec4::kZ, one);
          stf32(attached + ChannelNode::kColour + Vec4::kW, alpha);
          uint16_t rflags = ld16(attached + ChannelNode::kRenderFlags);
          if (alpha < ldf32(guest_data::Float_315094)) {
            rflags = static_cast<uint16_t>(rflags | ChannelNode::kTranslucent);
          } else {
            rflags = static_cast<uint16_t>(rflags & ~ChannelNode::kTranslucent);
          }
          st16(attached + ChannelNode::kRenderFlags, rflags);
        }
        st8(self + AnimatedModel::kDrawAttachments, 1);
      }
      if ((flags & ChannelItem::kHasSounds) != 0 && ld32(item + ChannelItem::kSounds) != 0) {
        GuestLocal vectors(c, 2 * Vec4::kSize, 4);  // the position, then a zero vector
        uint32_t zero = vectors + Vec4::kSize;
        for (uint32_t n = 0; n < 4; ++n) {
          st32(vectors.addr() + 4 * n, ld32(matrix + Matrix4::kTranslation + 4 * n));
          stf32(zero + 4 * n, 0.0f);
        }
        c.icall_this(site(3), guest_addr::SoundList_SendCmd30, item + ChannelItem::kSounds,
                     vectors.addr(), zero);
        st8(self + AnimatedModel::kDrawAttachments, 1);
      }
    }
  }
  c.ret(12);
}

// Per frame: dt = |rate x frame time| (x87, stored as a float); each channel is pruned when
// flagged and its items advanced by dt and stepped, tail to head; the evaluated bit is cleared.
GUEST_FUNCTION(0x1FAA20, AnimatedModel_AdvanceChannels) {
  uint32_t self = c.g_ecx;
  c.fpush(static_cast<double>(ldf32(self + AnimatedModel::kRate)));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::ScaledTickOverFrameRate)));
  c.st(0) = std::fabs(c.st(0));  // FABS
  float dt = static_cast<float>(c.fpop());
  for (uint32_t i = 0; i < channels_count(self); ++i) {
    uint32_t channel = AnimatedModel::slot(self, i);
    c.icall_this(site(1), guest_addr::PoseLayerList_Trim, channel);
    for (uint32_t node = ld32(channel + List::kTail); node != 0;
         node = ld32(node + ListNode::kPrevious)) {
      uint32_t item = node - ChannelItem::kNode;
      c.icall_this(site(2), guest_addr::PoseLayer_StepWeight, item, dt);
      c.vcall(site(3), item, ChannelItem::kSlotStep, self);
    }
  }
  uint32_t flags = self + AnimatedModelNodeFlags::kFlags;
  st8(flags, ld8(flags) & static_cast<uint8_t>(~AnimatedModelNodeFlags::kEvaluated));
  c.ret(0);
}
