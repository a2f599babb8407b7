// The animated model's reset and destruction, its descriptor getters, binding to a model, the
// choice of a level of detail by view distance, and the operations that forward to its model
// instance.
#include "title/engine/lists/animated_model.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

// Deletes every channel's items (the channel count re-read each pass), deletes the instance and
// clears the model reference; the instance word itself is kept.
GUEST_FUNCTION(0x1F9FA0, AnimatedModel_Reset) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; i < ld8(self + AnimatedModel::kSlotsInUse); ++i)
    c.icall_this(site(1), guest_addr::ItemList_DeleteAll, AnimatedModel::slot(self, i), 0u);
  uint32_t instance = ld32(self + AnimatedModel::kInstance);
  if (instance != 0) c.vcall(site(2), instance, AnimatedModelNode::kInstanceSlotDelete, 1u);
  st32(self + AnimatedModel::kPackageRef, 0);
  st32(self + AnimatedModelNode::kTypedId, 0);
  st32(self + AnimatedModelNode::kGeneration, 0xFFFFFFFFu);
  c.ret(0);
}

// The destructor body: vtable, the effects released, reset, the owned block freed (0 too), the
// effects released again when any are left, then on into the RateNode destructor.
GUEST_FUNCTION(0x1FA3B0, AnimatedModel_Destroy) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::AnimatedModel_vtable);
  c.icall_this(site(1), guest_addr::EffectList_ReleaseAll, self + AnimatedModel::kEffects);
  c.call_this(site(2), AnimatedModel_Reset, self);
  c.icall_cdecl(site(3), guest_addr::MemFree, ld32(self + AnimatedModel::kOwnedBlock));
  c.icall_this(site(4), guest_addr::EffectList_ReleaseIfAny, self + AnimatedModel::kEffects);
  c.g_ecx = self;
  c.ijump(guest_addr::RateNode_dtor);
}

GUEST_FUNCTION(0x1FA3F0, AnimatedModel_GetClass) {
  c.g_eax = guest_data::AnimatedModel_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x1FA400, AnimatedModel_GetClass2) {
  c.g_eax = guest_data::AnimatedModel_ClassConstant;
  c.ret(0);
}

GUEST_FUNCTION(0x1FA410, AnimatedModel_GetSize) {
  c.g_eax = AnimatedModel::kSize;
  c.ret(0);
}

// EAX = the data object (+12) of the model's table entry, through the instance's reference when
// there is an instance, else the model's own; 0 when nothing resolves.
GUEST_FUNCTION(0x1FA420, AnimatedModel_GetModelEntry) {
  uint32_t self = c.g_ecx;
  uint32_t instance = ld32(self + AnimatedModel::kInstance);
  uint32_t ref = instance != 0 ? instance + AnimatedModelNode::kInstanceRef
                               : self + AnimatedModel::kPackageRef;
  c.icall_this(site(1), guest_addr::PackageRef_Lookup108, ref);
  uint32_t entry = c.g_eax;
  c.g_eax = entry != 0 ? ld32(entry + AnimatedModelNode::kEntryObject) : 0;
  c.ret(0);
}

// Names the model (package kept), resolves it and, when it resolves, makes and binds a new model
// instance for {package, the entry's model data}. The previous instance is not released.
GUEST_FUNCTION(0x1FA450, AnimatedModel_SetModel) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  st32(self + AnimatedModelNode::kTypedId, id);
  st32(self + AnimatedModelNode::kGeneration, 0xFFFFFFFFu);
  c.icall_this(site(1), guest_addr::PackageRef_Get108, self + AnimatedModel::kPackageRef);
  uint32_t entry = c.g_eax;
  if (entry != 0) {
    GuestLocal pair(c, WordPair::kSize, 4);
    st32(pair + WordPair::kFirst, ld32(self + AnimatedModel::kPackageRef));
    st32(pair + WordPair::kSecond, ld32(entry + AnimatedModelNode::kModelEntryData));
    c.icall_cdecl(site(2), guest_addr::MemAlloc, ModelInstance::kSize, 0u);
    uint32_t block = c.g_eax;
    // The title takes the allocation for granted and would construct the instance at address 0;
    // without a block the model stays without an instance, as for a model that does not resolve.
    if (block != 0) {
      c.icall_this(site(3), guest_addr::ModelInstance_ctor, block);  // no stack argument
      uint32_t instance = c.g_eax;
      st32(self + AnimatedModel::kInstance, instance);
      st32(instance + ModelInstance::kOwner, self);
      st8(self + AnimatedModel::kLevelCount, 0);
      st32(self + AnimatedModel::kLevelTable, 0);
      st8(self + AnimatedModel::kLevel, 0);
      st32(instance + AnimatedModelNode::kInstanceLod, 0);
      c.icall_this(site(4), guest_addr::ModelRig_Init, instance, pair.addr());
    }
  }
  c.ret(4);
}

// The level of detail for the distance from the model's world position to the nearest view
// position: the last entry whose distance bound is at or below it (entry 0 when none is). Code
// 0 without a table or while level selection is off.
GUEST_FUNCTION(0x1FA140, AnimatedModel_ChooseLod) {
  uint32_t self = c.g_ecx;
  uint32_t table = ld32(self + AnimatedModel::kLevelTable);
  if (table == 0 || ld32(guest_data::LodSelectionEnabled) == 0) {
    st8(self + AnimatedModel::kLevel, 0);
    c.ret(0);
    return;
  }
  float d;
  {
    GuestLocal point(c, 16, 4);
    GuestVec4{point.addr()}.copy_from({self + AnimatedModelNode::kWorldPosition});
    c.icall_this(site(1), guest_addr::PointList_NearestDistance,
                 ld32(guest_data::ActiveAssetManager), point.addr());
    d = static_cast<float>(c.fpop());
  }
  int32_t n = static_cast<int32_t>(ld8(self + AnimatedModel::kLevelCount)) - 1;
  if (n < 0) n = 0;  // an empty table still answers its first entry
  while (n >= 1 && ldf32(table + LodEntry::kSize * static_cast<uint32_t>(n) + LodEntry::kDistance) > d)
    --n;
  uint32_t entry = table + LodEntry::kSize * static_cast<uint32_t>(n);
  st8(self + AnimatedModel::kLevel, ld8(entry + LodEntry::kCode));
  uint32_t instance = ld32(self + AnimatedModel::kInstance);
  if (instance != 0) st32(instance + AnimatedModelNode::kInstanceLod, entry);
  c.ret(0);
}

// Parts and points (classes 0x02 and 0x0E) are hidden or shown in the instance; the model itself
// is shown or hidden when the ID is its own.
GUEST_FUNCTION(0x1FA080, AnimatedModel_SetPartVisible) {
  uint32_t self = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t visible = c.arg(1) & 0xFF;
  uint32_t cls = id & AnimatedModelNode::kClassMask;
  uint32_t instance = ld32(self + AnimatedModel::kInstance);
  if ((cls == AnimatedModelNode::kClassPart || cls == AnimatedModelNode::kClassPoint) &&
      instance != 0)
    c.icall_this(site(1), guest_addr::ModelRig_SetPartId, instance, id, visible);
  c.icall_this(site(2), guest_addr::SceneNode_SetEnabledForId, self, id, visible);
  c.ret(8);
}

// Submits the instance with the model's world matrix, or with the matrix the local transform
// makes from the given one when useLocal is set.
GUEST_FUNCTION(0x1FA0D0, AnimatedModel_SubmitInstance) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t record = c.arg(1);
  uint8_t use_local = static_cast<uint8_t>(c.arg(2));
  uint32_t instance = ld32(self + AnimatedModel::kInstance);
  if (instance != 0) {
    GuestLocal state(c, 4, 4);
    uint32_t m = self + AnimatedModel::kWorldMatrix;
    if (use_local != 0) {
      st32(state.addr(), 0);
      c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, matrix, state.addr());
      m = c.g_eax;
    }
    c.icall_this(site(2), guest_addr::ModelInstance_QueryShapesFiltered, instance, m, record);
  }
  c.ret(12);
}

// The world matrix from the given one (the state argument is the flag word, updated in place);
// when the query's point lies in the world box of the local bounds widened by the query's margin,
// the instance answers the query.
GUEST_FUNCTION(0x1FA2B0, AnimatedModel_QueryPoint) {
  uint32_t self = c.g_ecx;
  uint32_t matrix = c.arg(0);
  uint32_t query = c.arg(1);
  uint32_t state_slot = c.g_esp + 12;
  c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, matrix, state_slot);
  uint32_t m = c.g_eax;
  {
    GuestLocal box(c, AnimatedModelNode::kBoundsSize, 4);
    guest_copy(box.addr(), self + AnimatedModel::kBounds, 32);
    c.icall_this(site(2), guest_addr::Aabb_Transform, box.addr(), m);
    uint32_t margin = ld32(query + AnimatedModelNode::kQueryMargin);
    c.icall_this(site(3), guest_addr::Aabb_ContainsPoint, box.addr(),
                 query + AnimatedModelNode::kQueryPoint, margin);
    if (c.al() != 0)
      c.icall_this(site(4), guest_addr::ModelInstance_QueryShapes,
                   ld32(self + AnimatedModel::kInstance), m, query, margin);
  }
  c.ret(12);
}

// Removes the linked instance that the pair names (with or without its followers).
GUEST_FUNCTION(0x1FA280, AnimatedModel_RemoveLinkedInstance) {
  uint32_t self = c.g_ecx;
  uint32_t pair = c.arg(0);
  uint32_t with_followers = c.arg(1) & 0xFF;
  uint32_t instance = ld32(self + AnimatedModel::kInstance);
  c.icall_this(site(1), guest_addr::ModelRig_FindChained, instance, pair);
  uint32_t r = c.g_eax;
  if (r != 0) c.icall_this(site(2), guest_addr::ModelRig_RemoveChained, instance, r, with_followers);
  c.ret(8);
}

// The byte value into the first attached effect of the default-node class.
GUEST_FUNCTION(0x1FA030, AnimatedModel_SetEffectFlag) {
  uint32_t self = c.g_ecx;
  uint8_t value = static_cast<uint8_t>(c.arg(0));
  if (ld32(self + AnimatedModel::kEffects) != 0) {
    c.icall_this(site(1), guest_addr::ItemList_FindByClass, self + AnimatedModel::kEffects,
                 guest_data::DefaultNode_TypeDescriptor);
    uint32_t item = c.g_eax;
    if (item != 0) st8(item + AnimatedModelNode::kEffectFlag, value);
  }
  c.ret(4);
}

// Forwarders: the instance becomes the receiver and its operation runs on the caller's frame.
GUEST_FUNCTION(0x1FA120, AnimatedModel_SetDetailLow) {
  c.g_ecx = ld32(c.g_ecx + AnimatedModel::kInstance);
  c.ijump(guest_addr::ModelRig_SetRangeLow, 4);
}

GUEST_FUNCTION(0x1FA130, AnimatedModel_SetDetailHigh) {
  c.g_ecx = ld32(c.g_ecx + AnimatedModel::kInstance);
  c.ijump(guest_addr::ModelRig_SetRangeHigh, 4);
}

GUEST_FUNCTION(0x1FA250, AnimatedModel_SetOverlayRef) {
  c.g_ecx = ld32(c.g_ecx + AnimatedModel::kInstance);
  c.ijump(guest_addr::ModelRig_SetLayer3Ref, 4);
}

GUEST_FUNCTION(0x1FA260, AnimatedModel_SetOverlayId) {
  c.g_ecx = ld32(c.g_ecx + AnimatedModel::kInstance);
  c.ijump(guest_addr::Object_MarkDirty15, 4);
}

GUEST_FUNCTION(0x1FA270, AnimatedModel_AddLinkedInstance) {
  c.g_ecx = ld32(c.g_ecx + AnimatedModel::kInstance);
  c.ijump(guest_addr::ModelInstance_AppendChained, 4);
}

// Channel i prunes with these settings: flags (low 16 bits) and the item limit (low byte). The
// index is not range-tested and the channel count is not changed.
GUEST_FUNCTION(0x1FA000, AnimatedModel_SetChannelPruning) {
  uint32_t channel = AnimatedModel::slot(c.g_ecx, c.arg(0));
  st8(channel + AnimSlot::kMode, static_cast<uint8_t>(c.arg(1)));
  st16(channel + AnimSlot::kFlags, static_cast<uint16_t>(c.arg(2)));
  c.ret(12);
}

// The instance's 72-byte record for the key, or 0 without an instance.
GUEST_FUNCTION(0x1FA060, AnimatedModel_FindRecord72) {
  uint32_t instance = ld32(c.g_ecx + AnimatedModel::kInstance);
  if (instance == 0) {
    c.g_eax = 0;
  } else {
    c.icall_this(site(1), guest_addr::Object_FindRecord72, instance, c.arg(0), c.arg(1));
  }
  c.ret(8);
}
