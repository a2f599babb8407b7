// EffectHostNode: a scene node of the rate-node family that attaches an effect chosen by typed
// ID and key through the effects system, and draws it with its own and its parent's render
// parameters before passing the draw on to its children.
#include "title/engine/vector_maths/effect_host_node.h"

#include "runtime/core/guest.h"

namespace {

// Other subsystems, by guest address.
constexpr uint32_t kMemAlloc = 0x1B7D20;
constexpr uint32_t kMemFree = 0x1B7D90;
constexpr uint32_t kRenderParamsCombine = 0x1D2710;
constexpr uint32_t kItemListBroadcastSlot5Any = 0x1E61A0;
constexpr uint32_t kSceneNodeApplyLocalTransform = 0x1E6DA0;
constexpr uint32_t kRateNodeCtor = 0x1E7470;
constexpr uint32_t kRateNodeDtor = 0x1E7510;
constexpr uint32_t kEffectListReleaseAll = 0x257590;
constexpr uint32_t kEffectListReleaseByClass = 0x2575C0;
constexpr uint32_t kItemListFindByClass = 0x257620;
constexpr uint32_t kEffectListReleaseIfAny = 0x257750;
constexpr uint32_t kEffectListAttachById = 0x257770;

constexpr uint32_t kEffectSuspended = 479;  // byte of the effect object
constexpr uint32_t kEffectEnabled = 468;    // byte of the effect object

// The constructor's stores after the base constructor.
void init_fields(uint32_t self) {
  st32(self, kEffectHostNodeVtable);
  st32(self + kHostEffectList, 0);
  st32(self + kHostEffectList + 4, 0);
  st8(self + kHostDrawn, 0);
  st32(self + kHostEffectId, 0);
  st32(self + kHostEffectKey, 0);
  st32(self + kHostField36, 0xFFFFFFFFu);
}

}  // namespace

GUEST_FUNCTION(0x2016C0, EffectHostNode_GetClass) {
  c.g_eax = kEffectHostNodeClass;
  c.ret(0);
}

GUEST_FUNCTION(0x2016D0, EffectHostNode_GetTypeRecord) {
  c.g_eax = kEffectHostNodeTypeRecord;
  c.ret(0);
}

GUEST_FUNCTION(0x2016E0, EffectHostNode_GetSize) {
  c.g_eax = kEffectHostNodeSize;
  c.ret(0);
}

// (id, key, extra); pops 12; AL = 1 when an effect is attached. The same (id, key) as the attached
// effect answers 1 at once; a different pair releases the list first (only when an ID was set).
GUEST_FUNCTION(0x2016F0, EffectHostNode_SetEffect) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t key = c.arg(1);
  uint32_t extra = c.arg(2);
  uint32_t current = ld32(self + kHostEffectId);
  if (current != 0) {
    if (current == id && ld32(self + kHostEffectKey) == key) {
      c.set_al(1);
      c.ret(12);
      return;
    }
    c.icall_this(0x2016F1, kEffectListReleaseAll, self + kHostEffectList);
  }
  st32(self + kHostEffectId, id);
  st32(self + kHostEffectKey, key);
  st32(self + kHostField36, 0xFFFFFFFFu);
  st8(self + kHostDrawn, 0);
  c.icall_this(0x2016F2, kEffectListAttachById, self + kHostEffectList, self, id, key, extra);
  uint32_t effect = c.g_eax;
  if (effect == 0) {
    c.set_al(0);
  } else {
    st8(effect + kEffectSuspended, 0);
    c.set_al(1);
  }
  c.ret(12);
}

GUEST_FUNCTION(0x201760, EffectHostNode_ReleaseEffectObjects) {
  uint32_t self = c.g_ecx;
  c.icall_this(0x201761, kEffectListReleaseByClass, self + kHostEffectList, kEffectObjectClass);
  c.ret(0);
}

// (flag); pops 4: the effect object of the list, when there is one, gets the flag as enabled byte.
GUEST_FUNCTION(0x201780, EffectHostNode_SetEffectEnabled) {
  uint32_t self = c.g_ecx;
  uint8_t flag = static_cast<uint8_t>(c.arg(0));
  if (ld32(self + kHostEffectList) != 0) {
    c.icall_this(0x201781, kItemListFindByClass, self + kHostEffectList, kEffectObjectClass);
    if (c.g_eax != 0) st8(c.g_eax + kEffectEnabled, flag);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x2017B0, EffectHostNode_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(0x2017B1, kRateNodeCtor, self);
  init_fields(self);
  c.g_eax = self;
  c.ret(0);
}

// (flags); pops 4; EAX = this.
GUEST_FUNCTION(0x2017F0, EffectHostNode_DeletingDtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  st32(self, kEffectHostNodeVtable);
  c.icall_this(0x2017F1, kEffectListReleaseIfAny, self + kHostEffectList);
  c.icall_this(0x2017F2, kRateNodeDtor, self);
  if ((flags & 1) != 0) c.icall_cdecl(0x2017F3, kMemFree, self);
  c.g_eax = self;
  c.ret(4);
}

// (id, key); pops 8: SetEffect(id, key, 0).
GUEST_FUNCTION(0x201830, EffectHostNode_SetEffectDefault) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t key = c.arg(1);
  c.call_this(0x201831, EffectHostNode_SetEffect, self, id, key, 0u);
  c.ret(8);
}

// (matrix, params, flags); pops 12; EAX = 1 when the effect object or a child was drawn. The
// local transform may update the flags word through its argument slot; the children get the word
// as it is then.
GUEST_FUNCTION(0x201850, EffectHostNode_Draw) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t params = c.arg(1);
  uint32_t extra_slot = c.g_esp + 12;  // the caller's stack slot of the flags argument
  if ((ld8(kDrawFlagsByte) & 1) != 0) {
    c.icall_this(0x201851, kSceneNodeApplyLocalTransform, self, matrix, extra_slot);
  }
  uint32_t drawn = 0;
  if ((ld8(kDrawFlagsByte) & 2) != 0) {
    if (ld8(kDrawPassByte) != 0) {
      c.g_eax = 0;
      c.ret(12);
      return;
    }
    if (ld32(self + kHostEffectList) != 0) {
      c.icall_this(0x201852, kItemListFindByClass, self + kHostEffectList, kEffectObjectClass);
      uint32_t item = c.g_eax;
      if (item != 0) {
        GuestLocal rec(c, 48);
        c.icall_cdecl(0x201853, kRenderParamsCombine, rec.addr(), self + kHostParams, params);
        c.vcall(0x201854, item, 2, rec.addr());
        st8(self + kHostDrawn, 1);
        drawn = 1;
      }
    }
  }
  uint32_t link = ld32(self + kHostFirstChild);
  if (link != 0 && link != 4) {
    c.icall_cdecl(0x201855, kItemListBroadcastSlot5Any, self + kHostMatrix, params,
                  ld32(extra_slot), link - 4);
    c.g_eax |= drawn;
  } else {
    c.g_eax = drawn;
  }
  c.ret(12);
}

// No this; EAX = a new node or 0.
GUEST_FUNCTION(0x201930, EffectHostNode_Create) {
  c.icall_cdecl(0x201931, kMemAlloc, kEffectHostNodeSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(0x201932, kRateNodeCtor, self);
    init_fields(self);
  }
  c.g_eax = self;
  c.ret(0);
}
