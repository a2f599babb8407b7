// The linked node set: four model items strung along a curved path near a character, with a fade
// level, random pulses and a looping sound. Its nodes, constructor, binding to a character, and
// the start, stop, show and hide operations.
#include "title/game/float_objects/float_objects_shared.h"

namespace {

constexpr uint32_t kNodeSetPackageKey = 0x01000040;

// Item k of the set: its slot, its node and the item ID it is made from, in the order of creation.
struct NodeSetItemSlot {
  uint32_t id;
  uint32_t node;
  uint32_t slot;
};
constexpr NodeSetItemSlot kNodeSetItems[4] = {
    {0x03000047, LinkedNodeSet::kNodes + 3 * LinkedNode::kSize, LinkedNodeSet::kItem3},
    {0x03000048, LinkedNodeSet::kNodes + 0 * LinkedNode::kSize, LinkedNodeSet::kItem0},
    {0x03000049, LinkedNodeSet::kNodes + 1 * LinkedNode::kSize, LinkedNodeSet::kItem1},
    {0x0300004A, LinkedNodeSet::kNodes + 2 * LinkedNode::kSize, LinkedNodeSet::kItem2}};

void node_set_init_node(uint32_t node) {
  st32(node, guest_data::LinkedNode_vtable);
  st32(node + LinkedNode::kNext, 0);
  st32(node + LinkedNode::kPrevious, 0);
  st32(node + LinkedNode::kList, 0);
  st32(node + LinkedNode::kModel, 0);
  st32(node + LinkedNode::kOwner, 0);
  st32(node + LinkedNode::kPayload, node);
  st32(node + LinkedNode::kIndex, 0xFFFFFFFFu);
}

// The stop of the looping sound, unless the set is silent or has no owner.
void node_set_silence(GuestContext& c, uint32_t ret_query, uint32_t ret_stop, uint32_t self) {
  if ((ld32(self + LinkedNodeSet::kFlags) & LinkedNodeSet::kSilent) != 0) return;
  if (ld32(self + LinkedNodeSet::kOwner) == 0) return;
  c.icall_this(ret_query, guest_addr::SoundList_IsAnyActive, self + LinkedNodeSet::kSounds);
  if (c.al() == 0) return;
  c.icall_this(ret_stop, guest_addr::Sound_StopList, self + LinkedNodeSet::kSounds);
}

}  // namespace

// A node for a model item; EAX = the node, or 0 when the heap is exhausted.
GUEST_FUNCTION(0x0E5B10, LinkedNode_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, LinkedNode::kSize, 0u);
  uint32_t node = c.g_eax;
  if (node != 0) node_set_init_node(node);
  c.g_eax = node;
  c.ret(0);
}

GUEST_FUNCTION(0x0E5B50, LinkedNodeSet_Construct) {
  uint32_t self = c.g_ecx;
  for (uint32_t k = 0; k < 4; ++k) node_set_init_node(self + LinkedNodeSet::kNodes + LinkedNode::kSize * k);
  for (uint32_t off : {LinkedNodeSet::kSounds, LinkedNodeSet::kSoundsTail, LinkedNodeSet::kFlags, LinkedNodeSet::kItem3,
                       LinkedNodeSet::kPulseCountdown, LinkedNodeSet::kPulseAngles, LinkedNodeSet::kPulseAngles + 4,
                       LinkedNodeSet::kPulseAngles + 8, LinkedNodeSet::kPulseStrengths,
                       LinkedNodeSet::kPulseStrengths + 4, LinkedNodeSet::kPulseStrengths + 8, LinkedNodeSet::kPhaseA3,
                       LinkedNodeSet::kPhaseB3, LinkedNodeSet::kPhaseA, LinkedNodeSet::kPhaseB, LinkedNodeSet::kOwner,
                       LinkedNodeSet::kAmplitude, LinkedNodeSet::kLevel, LinkedNodeSet::kTargetLevel,
                       LinkedNodeSet::kWord192})
    st32(self + off, 0);
  c.g_eax = self;
  c.ret(0);
}

// (character): binds the set to the character and creates its four items, hidden, under the
// character's model group; AL = 0. The guest attaches the items to a group of 0 when a character
// other than the active one has no attachment; the items are then not made.
GUEST_FUNCTION(0x0E6340, SetUpItemGroup47) {
  uint32_t self = c.g_ecx;
  uint32_t ch = c.arg(0);
  st32(self + LinkedNodeSet::kOwner, ch);
  for (const auto& it : kNodeSetItems) st32(self + it.slot, 0);
  for (uint32_t k = 0; k < 4; ++k) {
    uint32_t node = self + LinkedNodeSet::kNodes + LinkedNode::kSize * k;
    st32(node + LinkedNode::kIndex, k);
    st32(node + LinkedNode::kOwner, self);
  }
  uint32_t group = object_interface_model_item_of_scene(ld32(ch + RegisteredObject::kSceneObject));
  if (ch == ld32(guest_data::ActiveCharacter)) {
    c.icall_this(site(1), guest_addr::Character_GetSecondAttachment, ch);
    group = c.g_eax;
    if (group == 0) {
      c.set_al(0);
      c.ret(4);
      return;
    }
    st8(group + FloatObjectItem::kFlags, ld8(group + FloatObjectItem::kFlags) & ~FloatObjectItem::kShownBits);
  }
  st32(self + LinkedNodeSet::kGroup, group);
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, kNodeSetPackageKey);
  uint32_t record = c.g_eax;
  if (group != 0) {
    for (const auto& it : kNodeSetItems) {
      c.icall_cdecl(site(3), guest_addr::CreateItemForTypedRecord, record, it.id);
      uint32_t item = c.g_eax;
      if (item == 0) continue;
      c.icall_this(site(4), guest_addr::Group_AttachChild, group, item);
      st8(item + FloatObjectItem::kTransformFlags, SceneObject::kTransformFlagsSet);
      if (ld32(item + FloatObjectItem::kModel) != 0)
        c.icall_this(site(5), guest_addr::RegisteredObject_AddListedItemA, ch, item, self + it.node);
      c.vcall(site(6), item, FloatObjectItem::kSlotPrepare);
      st8(item + FloatObjectItem::kFlags, ld8(item + FloatObjectItem::kFlags) & ~FloatObjectItem::kShownBits);
      st32(self + it.slot, item);
    }
  }
  c.set_al(0);
  c.ret(4);
}

// (shown): shows or hides the items and, for a set of the active character, its model group.
GUEST_FUNCTION(0x0E5C70, LinkedNodeSet_SetShown) {
  uint32_t self = c.g_ecx;
  bool shown = (c.arg(0) & 0xFF) != 0;
  uint32_t targets[5] = {0, ld32(self + LinkedNodeSet::kItem3), ld32(self + LinkedNodeSet::kItem0),
                         ld32(self + LinkedNodeSet::kItem1), ld32(self + LinkedNodeSet::kItem2)};
  if (ld32(self + LinkedNodeSet::kOwner) == ld32(guest_data::ActiveCharacter)) targets[0] = ld32(self + LinkedNodeSet::kGroup);
  if (shown) {
    st32(self + LinkedNodeSet::kFlags, ld32(self + LinkedNodeSet::kFlags) | LinkedNodeSet::kShown);
    uint32_t n = 0;
    for (uint32_t t : targets) {
      ++n;
      if (t == 0) continue;
      st8(t + FloatObjectItem::kFlags, ld8(t + FloatObjectItem::kFlags) | FloatObjectItem::kShownBit);
      st8(t + SceneObjectApi::kWorldValid, 0);
      uint32_t model = ld32(t + FloatObjectItem::kModel);
      if (model != 0) c.icall_this(site(n), guest_addr::ModelRig_ClearFlags14And16, model);
    }
  } else {
    st32(self + LinkedNodeSet::kFlags, ld32(self + LinkedNodeSet::kFlags) & ~LinkedNodeSet::kShown);
    for (uint32_t t : targets) {
      if (t == 0) continue;
      st16(t + FloatObjectItem::kFlags, static_cast<uint16_t>(ld16(t + FloatObjectItem::kFlags) & 0xFFFEu));
      st16(t + FloatObjectItem::kFlags, static_cast<uint16_t>(ld16(t + FloatObjectItem::kFlags) & 0xFFFDu));
    }
  }
  c.ret(4);
}

// (start, end, direction): (re)starts the set: running, target level 1, shown, the model group's
// inverse matrix and the three vectors stored. Without a model group the inverse is not taken.
GUEST_FUNCTION(0x0E65A0, LinkedNodeSet_Start) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0), b = c.arg(1), d = c.arg(2);
  st32(self + LinkedNodeSet::kFlags, (ld32(self + LinkedNodeSet::kFlags) & ~LinkedNodeSet::kFading) | LinkedNodeSet::kRunning);
  stf32(self + LinkedNodeSet::kTargetLevel, 1.0f);
  c.call_this(site(1), LinkedNodeSet_SetShown, self, 1u);
  uint32_t group = ld32(self + LinkedNodeSet::kGroup);
  if (group != 0) {
    GuestLocal m(c, Matrix4::kSize);
    c.icall_this(site(2), guest_addr::Matrix4_Inverse, group + FloatObjectItem::kWorldMatrix, m.addr());
    guest_copy(self + LinkedNodeSet::kGroupInverse, m.addr(), Matrix4::kSize);
  }
  guest_copy(self + LinkedNodeSet::kStart, a, Vec4::kSize);
  guest_copy(self + LinkedNodeSet::kEnd, b, Vec4::kSize);
  guest_copy(self + LinkedNodeSet::kDirection, d, Vec4::kSize);
  c.ret(12);
}

// Starts the fade-out: target level 0, the stop sound when a sound runs, the loop silenced.
GUEST_FUNCTION(0x0E6530, LinkedNodeSet_Stop) {
  uint32_t self = c.g_ecx;
  st32(self + LinkedNodeSet::kFlags, ld32(self + LinkedNodeSet::kFlags) | LinkedNodeSet::kFading);
  stf32(self + LinkedNodeSet::kTargetLevel, 0.0f);
  c.icall_this(site(1), guest_addr::SoundList_IsAnyActive, self + LinkedNodeSet::kSounds);
  if (c.al() != 0) {
    uint32_t ch = ld32(guest_data::ActiveCharacter);
    c.icall_cdecl(site(2), guest_addr::Sound_StartAtObject, LinkedNodeSet::kStopSound,
                  ch == 0 ? 0u : ld32(ch + RegisteredObject::kSceneObject));
  }
  node_set_silence(c, site(3), site(4), self);
  c.ret(0);
}

GUEST_FUNCTION(0x0E6670, LinkedNodeSet_HideAndSilence) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), LinkedNodeSet_SetShown, self, 0u);
  node_set_silence(c, site(2), site(3), self);
  c.ret(0);
}
