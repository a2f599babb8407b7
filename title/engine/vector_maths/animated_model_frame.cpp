// The animated model's frame: the per-frame step, pose evaluation into the scratch records, the
// broadcasts to every track, drawing, bounds, the attachment-point lookup and the float set on
// objects of one class through a visitor.
#include "runtime/core/guest.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/model_animation.h"
#include "title/table/engine_vector_maths_functions.h"

namespace {

uint32_t slot_addr(uint32_t self, uint32_t i) { return self + kModelSlots + kAnimSlotSize * i; }

uint32_t slots_in_use(uint32_t self) { return ld8(self + kModelSlotCount); }

// A slot whose weight is below the constant takes no part; an unordered compare counts as not
// below.
bool slot_weighted(uint32_t slot) { return !(ldf32(slot + kSlotWeight) < ldf32(kSlotWeightMin)); }

// The slot's refresh runs only while bit 0 of its flags is set.
void anim_slot_refresh(GuestContext& c, uint32_t ret, uint32_t slot) {
  if ((ld16(slot + kSlotFlags) & 1u) != 0) c.icall_this(ret, kAnimSlotRefreshBody, slot);
}

// AnimatedModel_SelectLevel: the title's choice of a detail level by distance. While the model
// has a level table (+268) and the title's level switch byte is on, the title picks one of the
// +282 level entries by a distance taken from the transform record at guest 0x470590 and stores
// that entry's byte +4 in the level byte (+283). Neither the routine's guest address nor its rule
// of choice is known, so it is not translated: it changes nothing, and the level byte keeps the
// value it has. It stays a host routine of this file, called where the title calls it, until its
// address is known.
void AnimatedModel_SelectLevel(uint32_t self) {
  if (ld32(self + kModelLevelTable) == 0 || ld8(kLevelSwitchByte) == 0) return;
  // The level choice itself is missing (see above).
}

// Calls virtual slot `vslot` of every track, slot by slot from each list's head, then updates the
// tracks. `flag` is the second argument of slot 4, or negative for slot 5 with one argument.
void broadcast(GuestContext& c, uint32_t entry, uint32_t self, uint32_t vslot, uint32_t word, int flag) {
  for (uint32_t i = 0; i < slots_in_use(self); ++i) {
    for (uint32_t node = ld32(slot_addr(self, i) + kSlotHead); node != 0 && node - 4 != 0;
         node = ld32(node + 4)) {
      if (flag < 0) {
        c.vcall(entry + 1, node - 4, vslot, word);
      } else {
        c.vcall(entry + 1, node - 4, vslot, word, static_cast<uint32_t>(flag));
      }
    }
  }
  c.call_this(entry + 2, AnimatedModel_UpdateTracks, self);
}

}  // namespace

// The frame step: level, slot advance, pose, then the children's update.
GUEST_FUNCTION(0x1FD2C0, AnimatedModel_Step) {
  uint32_t self = c.g_ecx;
  AnimatedModel_SelectLevel(self);
  c.icall_this(0x1FD2C1, kAnimatedModelAdvanceSlots, self);  // AnimatedModel_AdvanceSlots
  c.call_this(0x1FD2C2, AnimatedModel_EvaluatePose, self);
  uint32_t child = ld32(self + kNodeFirstChild);
  if (child != 0 && child - 4 != 0) {
    c.icall_this(0x1FD2C3, kSceneNodeUpdateChildren, self, child - 4);  // SceneNode_UpdateChildren
  }
  c.ret(0);
}

// Refreshes every slot and advances its tracks from the tail, then evaluates the pose (tail call).
GUEST_FUNCTION(0x1FCF80, AnimatedModel_UpdateTracks) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < slots_in_use(self); ++i) {
    uint32_t slot = slot_addr(self, i);
    anim_slot_refresh(c, 0x1FCF81, slot);
    for (uint32_t node = ld32(slot + kSlotTail); node != 0 && node - 4 != 0; node = ld32(node)) {
      c.vcall(0x1FCF82, node - 4, kTrackAdvance, self);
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
  uint32_t model = ld32(self + kModelInstance);
  {
    GuestLocal locals(c, 32);
    uint32_t mark = locals + 0;  // {pointer, size}
    // The mark starts empty, so that a failed reservation leaves nothing for the release to give
    // back.
    st32(mark, 0);
    st32(mark + 4, 0);
    c.icall_this(0x1FCE31, kScratchStackAlloc, mark, kPoseScratchBytes);  // ScratchStack_Alloc
    uint32_t block = c.g_eax;
    // Without a block no track may write: the evaluation is skipped.
    if (block != 0) {
      st32(kPoseScratchFirst + kPoseScratchBuffer, block);
      st32(kPoseScratchSecond + kPoseScratchBuffer, block + 0x1000);
      st32(kPoseFlags, 0);
      uint32_t target = kPoseScratchFirst;
      uint32_t processed = 0;
      uint32_t answered = 0;
      for (uint32_t i = 0; i < slots_in_use(self); ++i) {
        uint32_t slot = slot_addr(self, i);
        if (!slot_weighted(slot)) continue;
        uint32_t tail = ld32(slot + kSlotTail);
        if (tail != 0 && tail - 4 != 0) {
          for (uint32_t node = tail; node != 0 && node - 4 != 0; node = ld32(node)) {
            c.vcall(0x1FCE32, node - 4, kTrackEvaluate, self, slot, target, answered);
            if (c.al() != 0) ++answered;
          }
          if (processed != 0 && (ld32(kPoseFlags) & kPoseFlagMerge) != 0) {
            // AnimatedModel_MergeScratchPose
            c.icall_this(0x1FCE33, kAnimatedModelMergeScratchPose, self, slot, ld32(model + kInstanceMergeWord));
          }
          ++processed;
          answered = 0;
        }
        st32(kPoseFlags, ld32(kPoseFlags) & ~kPoseFlagMerge);
        if (processed != 0) target = kPoseScratchSecond;
      }
      if ((ld32(kPoseFlags) & kPoseFlagApply) != 0) {
        c.icall_this(0x1FCE34, kModelInstanceApplyPose, model);  // ModelInstance_ApplyPose
      }
    }
    c.icall_this(0x1FCE35, kScratchStackFree, mark);  // ScratchStack_Free
  }
  c.ret(0);
}

// (word). Pops 4: every track's virtual slot 5 with (word), then the track update.
GUEST_FUNCTION(0x1FD020, AnimatedModel_TracksCall5) {
  broadcast(c, 0x1FD020, c.g_ecx, kTrackCall5, c.arg(0), -1);
  c.ret(4);
}

// (word). Pops 4: every track's virtual slot 4 with (word, 0), then the track update.
GUEST_FUNCTION(0x1FD090, AnimatedModel_TracksCall4) {
  broadcast(c, 0x1FD090, c.g_ecx, kTrackCall4, c.arg(0), 0);
  c.ret(4);
}

// (word). Pops 4: as TracksCall4 with the flag 1, while the title's byte 0x34F054 is 1.
GUEST_FUNCTION(0x1FD100, AnimatedModel_TracksCall4Flagged) {
  uint8_t saved = ld8(kTracksFlaggedByte);
  st8(kTracksFlaggedByte, 1);
  broadcast(c, 0x1FD100, c.g_ecx, kTrackCall4, c.arg(0), 1);
  st8(kTracksFlaggedByte, saved);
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
    if ((ld8(kRenderFlags) & 1u) != 0) {
      // SceneNode_ApplyLocalTransform
      c.icall_this(0x1FCCC1, kSceneNodeApplyLocalTransform, self, parent_matrix, flags_slot);
    }
    c.icall_cdecl(0x1FCCC2, kRenderParamsCombine, params, self + kNodeRenderParams, parent_params);
    uint32_t world = self + kNodeWorldMatrix;
    uint32_t model = ld32(self + kModelInstance);
    if (model != 0) {
      bool visible = true;
      if ((ld8(kRenderFlags) & 2u) != 0) {
        c.icall_std(0x1FCCC3, kXgxMatrixMultiply, object_matrix, world, kRenderPostMatrix);
        for (uint32_t k = 0; k < 64; k += 4) st32(kRenderObjectMatrix + k, ld32(object_matrix + k));
        st8(kRenderObjectMatrixChanged, 1);
        c.vcall(0x1FCCC4, ld32(kRendererObject), 8);
        if (ld8(kRenderNoCull) == 0) {
          c.icall_this(0x1FCCC5, kSceneNodeUpdateBounds, self, 0u);  // SceneNode_UpdateBounds
          // Box_TransformCornersCull
          c.icall_cdecl(0x1FCCC6, kBoxTransformCornersCull, self + kNodeBounds, kRenderCullMatrix);
          visible = c.g_eax != 0;
        }
      }
      if (visible) c.icall_this(0x1FCCC7, kModelInstanceDraw, model, world, params);  // ModelInstance_Draw
      if ((ld8(kRenderFlags) & 2u) != 0 && ld32(self + kModelEffects) != 0) {
        c.icall_this(0x1FCCC8, kEffectListDraw, self + kModelEffects, params);  // EffectList_Draw
      }
      if (ld8(self + kModelDrawAttachments) != 0) {
        // AnimatedModel_DrawTrackAttachments
        c.icall_this(0x1FCCC9, kAnimatedModelDrawTrackAttachments, self, world, params, ld32(flags_slot));
      }
      drew = 1;
    }
    uint32_t child = ld32(self + kNodeFirstChild);
    if (child != 0 && child - 4 != 0) {
      // ItemList_BroadcastSlot5Any
      c.icall_cdecl(0x1FCCCA, kItemListBroadcastSlot5Any, world, params, ld32(flags_slot), child - 4);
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
    uint32_t low = ld32(kBoundsLow);
    uint32_t high = ld32(kBoundsHigh);
    for (uint32_t k = 0; k < 16; k += 4) st32(box + k, low);
    st32(box + 16, high);
    st32(box + 20, high);
    st32(box + 24, high);
    st32(box + 28, low);
    for (uint32_t i = 0; i < slots_in_use(self); ++i) {
      uint32_t slot = slot_addr(self, i);
      uint32_t head = ld32(slot + kSlotHead);
      if (!slot_weighted(slot) || head == 0 || head - 4 == 0) continue;
      c.vcall(0x1FC441, head - 4, kTrackAddBounds, box.addr(), 1u);
      got = 1;
    }
    if (got == 0) {
      for (uint32_t k = 0; k < 32; k += 4) st32(box + k, low);
    }
    // SceneNode_TransformMatrix
    c.icall_this(0x1FC442, kSceneNodeTransformMatrix, self, box.addr(), out, flags);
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
  c.icall_this(0x1FCFE1, kAnimatedModelFindModelPoint, self, id, p, flags);  // AnimatedModel_FindModelPoint
  uint32_t r = c.g_eax;
  if (r == 0 && (flags & 0x80u) != 0) {
    c.icall_this(0x1FCFE2, kSceneNodeForwardSlot13, self, id, p, flags);  // SceneNode_ForwardSlot13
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
  c.vcall(0x1FD191, self, 26, kSetFloat100Callback, value_slot);
  c.ret(4);
}

// cdecl (object, const float*). EAX = 0. When the object's class chain holds the descriptor
// 0x33A924, its +96 points at its +100 and +100 takes the value.
GUEST_FUNCTION(0x1FC560, Node_SetFloat100IfKind) {
  uint32_t o = c.arg(0);
  uint32_t pv = c.arg(1);
  c.vcall(0x1FC561, o, 0);
  uint32_t d = c.g_eax;
  while (d != 0 && d != kFloat100KindDescriptor) d = ld32(d);
  if (d != 0) {
    st32(o + kNodeFloat100Ptr, o + kNodeFloat100);
    st32(o + kNodeFloat100, ld32(pv));
  }
  c.g_eax = 0;
  c.ret(0);
}
