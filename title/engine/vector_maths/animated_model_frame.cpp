// The animated model's frame: the per-frame step, pose evaluation into the scratch records, the
// broadcasts to every track, drawing, bounds, the attachment-point lookup and the float set on
// objects of one class through a visitor.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/engine/vector_maths/model_animation.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

uint32_t slots_in_use(uint32_t self) { return ld8(self + AnimatedModel::kSlotsInUse); }

// A slot whose weight is below the constant takes no part; an unordered compare counts as not
// below.
bool slot_weighted(uint32_t slot) {
  return !(ldf32(slot + AnimSlot::kWeight) < ldf32(guest_data::FloatThousandth));
}

// The slot's refresh runs only while bit 0 of its flags is set.
void anim_slot_refresh(GuestContext& c, uint32_t ret, uint32_t slot) {
  if ((ld16(slot + AnimSlot::kFlags) & 1u) != 0)
    c.icall_this(ret, guest_addr::PoseLayerList_TrimNow, slot);
}

// Calls virtual slot `vslot` of every track, slot by slot from each list's head, then updates the
// tracks; the calls are the caller's sites 1 and 2. `flag` is the second argument of slot 4, or
// negative for slot 5 with one argument.
void broadcast_to_tracks(GuestContext& c, GuestSite site, uint32_t self, uint32_t vslot,
                         uint32_t word, int flag) {
  for (uint32_t i = 0; i < slots_in_use(self); ++i) {
    for (uint32_t node = ld32(AnimatedModel::slot(self, i) + AnimSlot::kHead);
         node != 0 && node - TreeNode::kListNode != 0; node = ld32(node + ListNode::kNext)) {
      if (flag < 0) {
        c.vcall(site(1), node - 4, vslot, word);
      } else {
        c.vcall(site(1), node - 4, vslot, word, static_cast<uint32_t>(flag));
      }
    }
  }
  c.call_this(site(2), AnimatedModel_UpdateTracks, self);
}

}  // namespace

// The frame step: the level of detail by distance, slot advance, pose, then the children's update.
GUEST_FUNCTION(0x1FD2C0, AnimatedModel_Step) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AnimatedModel_ChooseLod, self);
  c.icall_this(site(2), guest_addr::AnimatedModel_AdvanceChannels, self);
  c.call_this(site(3), AnimatedModel_EvaluatePose, self);
  uint32_t child = ld32(self + AnimatedModel::kFirstChild);
  if (child != 0 && child - 4 != 0) {
    c.icall_this(site(4), guest_addr::SceneNode_UpdateChildren, self, child - 4);
  }
  c.ret(0);
}

// Refreshes every slot and advances its tracks from the tail, then evaluates the pose (tail call).
GUEST_FUNCTION(0x1FCF80, AnimatedModel_UpdateTracks) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < slots_in_use(self); ++i) {
    uint32_t slot = AnimatedModel::slot(self, i);
    anim_slot_refresh(c, site(1), slot);
    for (uint32_t node = ld32(slot + AnimSlot::kTail); node != 0 && node - 4 != 0;
         node = ld32(node)) {
      c.vcall(site(2), node - 4, AnimTrack::kSlotAdvance, self);
    }
  }
  c.g_ecx = self;
  AnimatedModel_EvaluatePose();
}

// Evaluates the weighted slots' tracks into the pose scratch records inside an 8 KB scratch block:
// the first slot with tracks into the first record, every later one into the second, merged into
// the first when its tracks ask for it; the pose is applied when a track produced one.
GUEST_FUNCTION(0x1FCE30, AnimatedModel_EvaluatePose) {
  uint32_t self = c.g_ecx;
  uint32_t model = ld32(self + AnimatedModel::kInstance);
  {
    GuestLocal locals(c, 32);
    uint32_t mark = locals + 0;  // {pointer, size}
    // The mark starts empty, so that a failed reservation leaves nothing for the release to give
    // back.
    st32(mark, 0);
    st32(mark + WordPair::kSecond, 0);
    c.icall_this(site(1), guest_addr::ScratchStack_Alloc, mark, PoseScratch::kBlockBytes);
    uint32_t block = c.g_eax;
    // Without a block no track may write: the evaluation is skipped.
    if (block != 0) {
      st32(guest_data::PoseScratchFirst + PoseScratch::kBuffer, block);
      st32(guest_data::PoseScratchSecond + PoseScratch::kBuffer, block + PoseScratch::kBufferBytes);
      st32(guest_data::PoseUpdateFlags, 0);
      uint32_t target = guest_data::PoseScratchFirst;
      uint32_t processed = 0;
      uint32_t answered = 0;
      for (uint32_t i = 0; i < slots_in_use(self); ++i) {
        uint32_t slot = AnimatedModel::slot(self, i);
        if (!slot_weighted(slot)) continue;
        uint32_t tail = ld32(slot + AnimSlot::kTail);
        if (tail != 0 && tail - 4 != 0) {
          for (uint32_t node = tail; node != 0 && node - 4 != 0; node = ld32(node)) {
            c.vcall(site(2), node - 4, AnimTrack::kSlotEvaluate, self, slot, target, answered);
            if (c.al() != 0) ++answered;
          }
          if (processed != 0 &&
              (ld32(guest_data::PoseUpdateFlags) & PoseScratch::kFlagMerge) != 0) {
            c.icall_this(site(3), guest_addr::AnimatedModel_BlendPoseBuffers, self, slot,
                         ld32(model + ModelInstance::kElementCount));
          }
          ++processed;
          answered = 0;
        }
        st32(guest_data::PoseUpdateFlags,
             ld32(guest_data::PoseUpdateFlags) & ~PoseScratch::kFlagMerge);
        if (processed != 0) target = guest_data::PoseScratchSecond;
      }
      if ((ld32(guest_data::PoseUpdateFlags) & PoseScratch::kFlagApply) != 0) {
        c.icall_this(site(4), guest_addr::ModelInstance_CopySharedPose, model);
      }
    }
    c.icall_this(site(5), guest_addr::ScratchStack_Free, mark);
  }
  c.ret(0);
}

// (word). Pops 4: every track's virtual slot 5 with (word), then the track update.
GUEST_FUNCTION(0x1FD020, AnimatedModel_TracksCall5) {
  broadcast_to_tracks(c, site, c.g_ecx, AnimTrack::kSlotCall5, c.arg(0), -1);
  c.ret(4);
}

// (word). Pops 4: every track's virtual slot 4 with (word, 0), then the track update.
GUEST_FUNCTION(0x1FD090, AnimatedModel_TracksCall4) {
  broadcast_to_tracks(c, site, c.g_ecx, AnimTrack::kSlotCall4, c.arg(0), 0);
  c.ret(4);
}

// (word). Pops 4: as TracksCall4 with the flag 1, while the title's TrackResyncFlag is 1.
GUEST_FUNCTION(0x1FD100, AnimatedModel_TracksCall4Flagged) {
  uint8_t saved = ld8(guest_data::TrackResyncFlag);
  st8(guest_data::TrackResyncFlag, 1);
  broadcast_to_tracks(c, site, c.g_ecx, AnimTrack::kSlotCall4, c.arg(0), 1);
  st8(guest_data::TrackResyncFlag, saved);
  c.ret(4);
}

// Virtual slot 5: (parent matrix*, parent render parameters*, flags). Pops 12; AL = 1 when this
// node or a child drew.
GUEST_FUNCTION(0x1FCCC0, AnimatedModel_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t parent_matrix = c.arg(0);
  uint32_t parent_params = c.arg(1);
  uint32_t flags_slot = c.g_esp + 12;  // the flags argument, which the transform may update
  uint8_t drew = 0;
  uint8_t children = 0;
  {
    GuestLocal locals(c, 48 + 64);
    uint32_t params = locals + 0;
    uint32_t object_matrix = locals + 48;
    if ((ld8(guest_data::VisitMode) & 1u) != 0) {
      c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, parent_matrix,
                   flags_slot);
    }
    c.icall_cdecl(site(2), guest_addr::RenderParams_Combine, params,
                  self + AnimatedModel::kRenderParams, parent_params);
    uint32_t world = self + AnimatedModel::kWorldMatrix;
    uint32_t model = ld32(self + AnimatedModel::kInstance);
    if (model != 0) {
      bool visible = true;
      if ((ld8(guest_data::VisitMode) & 2u) != 0) {
        c.icall_std(site(3), guest_addr::Xgx_MatrixMultiply, object_matrix, world,
                    guest_data::DrawBaseMatrix);
        matrix4_copy(guest_data::WorldMatrix, object_matrix);
        st8(guest_data::DrawMatrixDirty, 1);
        c.vcall(site(4), ld32(guest_data::RendererObject), 8);
        if (ld8(guest_data::AuxPassFlag) == 0) {
          c.icall_this(site(5), guest_addr::SceneNode_UpdateBounds, self, 0u);
          c.icall_cdecl(site(6), guest_addr::Box_TransformCornersCull,
                        self + AnimatedModel::kBounds, guest_data::WorldViewAuxA);
          visible = c.g_eax != 0;
        }
      }
      if (visible) c.icall_this(site(7), guest_addr::ModelInstance_Draw, model, world, params);
      if ((ld8(guest_data::VisitMode) & 2u) != 0 && ld32(self + AnimatedModel::kEffects) != 0) {
        c.icall_this(site(8), guest_addr::EffectList_BroadcastSlot2, self + AnimatedModel::kEffects,
                     params);
      }
      if (ld8(self + AnimatedModel::kDrawAttachments) != 0) {
        c.icall_this(site(9), guest_addr::AnimatedModel_UpdateChannelItems, self, world, params,
                     ld32(flags_slot));
      }
      drew = 1;
    }
    uint32_t child = ld32(self + AnimatedModel::kFirstChild);
    if (child != 0 && child - 4 != 0) {
      c.icall_cdecl(site(10), guest_addr::ItemList_BroadcastSlot5Any, world, params,
                    ld32(flags_slot), child - 4);
      children = c.al();
    }
  }
  c.set_al(drew | children);
  c.ret(12);
}

// (box* out, flags). Pops 8; AL = 1 when a weighted slot's head track supplied bounds. Without
// one the box is all the low constant.
GUEST_FUNCTION(0x1FC440, AnimatedModel_GetBounds) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t flags = c.arg(1);
  uint8_t got = 0;
  {
    GuestLocal box(c, 32);
    uint32_t low = ld32(guest_data::EmptyBoxMinimum);
    uint32_t high = ld32(guest_data::EmptyBoxMaximum);
    guest_fill32(box + BoundingBox::kMin, low, 4);
    guest_fill32(box + BoundingBox::kMax, high, 3);
    st32(box + BoundingBox::kMax + Vec4::kW, low);
    for (uint32_t i = 0; i < slots_in_use(self); ++i) {
      uint32_t slot = AnimatedModel::slot(self, i);
      uint32_t head = ld32(slot + AnimSlot::kHead);
      if (!slot_weighted(slot) || head == 0 || head - 4 == 0) continue;
      c.vcall(site(1), head - 4, AnimTrack::kSlotAddBounds, box.addr(), 1u);
      got = 1;
    }
    if (got == 0) {
      guest_fill32(box.addr(), low, 8);
    }
    c.icall_this(site(2), guest_addr::SceneNode_AccumulateBox, self, box.addr(), out, flags);
  }
  c.set_al(got);
  c.ret(8);
}
GUEST_ENTRY(0x1FD520, AnimatedModel_GetBounds_Entry1FD520, AnimatedModel_GetBounds);

// Virtual slot 13: (id, guest pointer, flags). Pops 12; EAX = the model point found, else with bit 7
// of the flags the first answer of the children, else 0.
GUEST_FUNCTION(0x1FCFE0, AnimatedModel_FindAttachPoint) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t p = c.arg(1);
  uint32_t flags = c.arg(2);
  c.icall_this(site(1), guest_addr::AnimatedModel_FindMatrixPoint, self, id, p, flags);
  uint32_t r = c.g_eax;
  if (r == 0 && (flags & 0x80u) != 0) {
    c.icall_this(site(2), guest_addr::ItemList_SendUntilHandledSlot13, self, id, p, flags);
    r = c.g_eax;
  }
  c.g_eax = r;
  c.ret(12);
}

// (float value). Pops 4; EAX = the visitor's answer. Visits with the callback that sets the float
// on objects of one class.
GUEST_FUNCTION(0x1FD190, AnimatedModel_SetFloat100OnKind) {
  uint32_t self = c.g_ecx;
  uint32_t value_slot = c.g_esp + 4;
  c.vcall(site(1), self, 26, guest_addr::Node_SetFloat100IfKind, value_slot);
  c.ret(4);
}

// cdecl (object, const float*). EAX = 0. When the object's class chain holds the descriptor
// guest_data::ClipPoseLayer_TypeDescriptor, its +96 points at its +100 and +100 takes the value.
GUEST_FUNCTION(0x1FC560, Node_SetFloat100IfKind) {
  uint32_t o = c.arg(0);
  uint32_t pv = c.arg(1);
  c.vcall(site(1), o, 0);
  if (class_chain_contains(c.g_eax, guest_data::ClipPoseLayer_TypeDescriptor)) {
    st32(o + Float100Node::kPointer, o + Float100Node::kValue);
    st32(o + Float100Node::kValue, ld32(pv));
  }
  c.g_eax = 0;
  c.ret(0);
}
