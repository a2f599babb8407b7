// The staged breakable family: creators, getters, set-ups, queries, messages, serialisation and
// the hit routines of the staged breakable, the latching breakable and the one-shot prop.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

namespace BreakableLayout {
inline constexpr uint32_t kHitEffect = 1020;
inline constexpr uint32_t kStages = 1024;      // three IDs
inline constexpr uint32_t kBreakEffect = 1036;
inline constexpr uint32_t kFinalId = 1040;
inline constexpr uint32_t kChosenId = 1044;
inline constexpr uint32_t kProgressFlag = 1048;
inline constexpr uint32_t kChildMask = 1052;   // u16
// Hits counted so far; the value before the increment selects the stage, 0 to 2.
inline constexpr uint32_t kHits = 1056;
inline constexpr uint32_t kDebounce = 1060;    // CountdownTimer
inline constexpr uint32_t kRecord68 = 1068;
inline constexpr uint32_t kNoSave = 1072;      // byte
// Sits right behind the 1076 bytes of the staged breakable, so only objects created with
// kExtendedSize own it. The latching breakable keeps 0 or 1 here, the prop a float.
inline constexpr uint32_t kExtra = 1076;       // latch word or last frame
inline constexpr uint32_t kSize = 1076;
inline constexpr uint32_t kExtendedSize = 1080;
}  // namespace BreakableLayout

// The parameter record (ResourceNode) words of the set-up.
namespace BreakableNode {
inline constexpr uint32_t kFlags = 36;
inline constexpr uint32_t kHitEffect = 52;
inline constexpr uint32_t kStages = 56;
inline constexpr uint32_t kBreakEffect = 68;
inline constexpr uint32_t kFinalId = 72;
inline constexpr uint32_t kCategories = 76;
inline constexpr uint32_t kChildMask = 80;     // u16
inline constexpr uint32_t kProgressFlag = 84;
inline constexpr uint32_t kRecordId = 88;
}  // namespace BreakableNode

namespace BreakableRecords {
inline constexpr uint32_t kRecord68Flags = 4;   // byte of the 68-byte record, bit 0
inline constexpr uint32_t kEntryKind = 16;      // game-progress entry words
inline constexpr uint32_t kEntryId = 20;
inline constexpr uint32_t kEntryFlags = 24;
inline constexpr uint32_t kChildFlags = 201;    // byte of a resource child, bit 7
}  // namespace BreakableRecords

namespace BL = BreakableLayout;

constexpr uint32_t kFlagNoIds = 0x1;
constexpr uint32_t kFlagRecord68 = 0x10;
constexpr uint32_t kFlagNotify = 0x100;
// Covers two bits, one of which is kFlagNotify, so an object that notifies listeners also gets the
// set-up hook.
constexpr uint32_t kFlagHook = 0x300;
constexpr uint32_t kFlagQueryRule = 0x800;
constexpr uint32_t kFlagNoDebounce = 0x1000;
// This value and 0xFFFFFFFF both mean no effect; kNoStage plays the same part for stage and final
// IDs.
constexpr uint32_t kNoEffect = 0x04000000u;
constexpr uint32_t kNoStage = 0x02000000u;
// Has one bit inside 0xF000 and one outside, so a latched object can satisfy both halves of
// breakable_matches.
constexpr uint32_t kLatchedCategories = 0x1100;
constexpr uint32_t kPropModel = 0x0400016Au;
constexpr uint32_t kSlotHit = 121;
constexpr uint32_t kSlotItemApply = 6;
constexpr uint32_t kEventHitMessage = 0x16000040u;
constexpr uint32_t kEventHitA = 0x16000022u;
constexpr uint32_t kEventHitB = 0x16000023u;
constexpr uint32_t kMessageIdOffset = 12;
constexpr uint32_t kQueryRecordMask = 64;
constexpr uint32_t kRecordClass = 0x20;
constexpr uint32_t kRecordFirst = 0x20000044u;
constexpr uint32_t kRecordLast = 0x2000004Bu;
constexpr uint32_t kRecordKind = 3;

template <class Construct>
void breakable_create(GuestContext& c, GuestSite site, uint32_t size, Construct construct) {
  uint32_t eh = guest_eh_link(c, guest_addr::BreakableFactory_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    guest_eh_set_state(eh, 0);
    construct(block);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}

bool breakable_valid(uint32_t id, uint32_t none) { return id != none && id != 0xFFFFFFFFu; }

void breakable_group_mask(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::SceneObject_SetGroupMask, ld32(self + RegisteredObject::kSceneObject),
               guest_data::AssetManager, 3u);
}

// The query test: an intact object whose categories, masked, have a bit inside and one outside
// 0xF000 (and, with the query rule, only for masks with bit 0x10000).
bool breakable_matches(uint32_t self, uint32_t mask) {
  if (ld32(self + PlacedObject2::kState) != 0) return false;
  if ((ld32(self + PlacedObject2::kFlags) & kFlagQueryRule) != 0 && (mask & 0x10000) == 0) return false;
  uint32_t m = ld32(self + PlacedObject2::kCategories) & mask;
  return (m & 0xF000) != 0 && (m & ~0xF000u) != 0;
}

// The hit debounce: true when the timer had run out; the timer is re-armed with one second.
bool breakable_debounce(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CountdownTimer_TickRunning, self + BL::kDebounce);
  bool running = c.al() != 0;
  stf32(self + BL::kDebounce + CountdownTimer::kRemaining, 1.0f);
  // The clock is stored with the new time so that the next tick measures from this hit.
  st32(self + BL::kDebounce + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  return !running;
}

// Spawns at the position of the scene object, not of the item, with the default orientation. Both
// vectors go by value as raw words. The result stays in g_eax, where StagedBreakable_OnHit picks
// it up.
void breakable_spawn(GuestContext& c, uint32_t ret, uint32_t self, uint32_t item, uint32_t type) {
  uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  uint32_t o = guest_data::DefaultOrientation;
  c.icall_cdecl(ret, guest_addr::SpawnAtPosition, ld32(item + PlacedModelItem::kModelRecord), type, ld32(p + Vec4::kX),
                ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(o + Vec4::kX), ld32(o + Vec4::kY),
                ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
}

// Clears bit 7 in the flags byte of each resource child the mask names. Only the low eight bits
// count: mask 0x05 handles children 0 and 2. A child that is not found is skipped.
void breakable_release_children(GuestContext& c, uint32_t ret, uint32_t self) {
  uint16_t mask = ld16(self + BL::kChildMask);
  for (uint32_t i = 0; i < 8; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    c.icall_this(ret, guest_addr::RegisteredObject_GetResourceChild, self, i);
    uint32_t child = c.g_eax;
    if (child != 0) st8(child + BreakableRecords::kChildFlags, ld8(child + BreakableRecords::kChildFlags) & 0x7F);
  }
}

// The low half of the state serves as the listener mask, 1 for broken with a final ID and 2 for
// broken without one, so the state has to be stored before this call.
void breakable_notify(GuestContext& c, uint32_t ret, uint32_t self) {
  if ((ld32(self + PlacedObject2::kFlags) & kFlagNotify) != 0)
    c.icall_this(ret, guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                 static_cast<uint32_t>(ld16(self + PlacedObject2::kState)), 0u);
}

void breakable_serialize_state(GuestContext& c, uint32_t ret1, uint32_t ret2, uint32_t self) {
  c.icall_std(ret1, guest_addr::GetBitStream);
  // Three bits hold states 0 to 7, which is enough for the values 0, 1 and 2 stored by the hit
  // routines.
  c.icall_this(ret2, guest_addr::BitStream_SerializeBits, c.g_eax, 3u, self + PlacedObject2::kState);
}

}  // namespace

GUEST_FUNCTION(0x16DBD0, StagedBreakable_Create) {
  breakable_create(c, site, BL::kSize,
                   [&](uint32_t b) { c.icall_this(site(2), guest_addr::ModelRecordObject_Construct, b); });
}
GUEST_FUNCTION(0x16DC30, StagedBreakable_CreateStub) { StagedBreakable_Create(); }
// The vtable is written after the shared constructor, so that it replaces the one set there. The
// latch word lies beyond the staged object's size and is therefore cleared here.
GUEST_FUNCTION(0x16DC50, LatchingBreakable_Create) {
  breakable_create(c, site, BL::kExtendedSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::ModelRecordObject_Construct, b);
    st32(b, guest_data::LatchingBreakable_vtable);
    st32(b + BL::kExtra, 0);
  });
}
GUEST_FUNCTION(0x16DCD0, LatchingBreakable_CreateStub) { LatchingBreakable_Create(); }
// Uses the extended size for the last-frame word, which OneShotAnimProp_Setup fills in once the
// model is attached.
GUEST_FUNCTION(0x16DCE0, OneShotAnimProp_Create) {
  breakable_create(c, site, BL::kExtendedSize, [&](uint32_t b) {
    c.icall_this(site(2), guest_addr::ModelRecordObject_Construct, b);
    st32(b, guest_data::OneShotAnimProp_vtable);
  });
}
GUEST_FUNCTION(0x16DD50, OneShotAnimProp_CreateStub) { OneShotAnimProp_Create(); }
GUEST_FUNCTION(0x16DC40, LatchingBreakable_GetDescriptor) {
  c.g_eax = guest_data::LatchingBreakable_TypeDescriptor;
  c.ret(0);
}
GUEST_FUNCTION(0x16DBC0, OneShotAnimProp_GetDescriptor) {
  c.g_eax = guest_data::OneShotAnimProp_TypeDescriptor;
  c.ret(0);
}

// Copies the parameters from the resource node, attaches the first stage's model and brings it in
// line with the stored state. Returns 0xFFFFFFFF without a scene object or when state bit 1 says
// the object broke without a final ID, otherwise 2, even if no model item came back. Without a
// node the fields keep what they had.
GUEST_FUNCTION(0x16D390, StagedBreakable_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if ((ld8(self + PlacedObject2::kState) & 2) != 0 || scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + PlacedObject2::kFlags, ld32(node + BreakableNode::kFlags));
    st32(self + BL::kHitEffect, ld32(node + BreakableNode::kHitEffect));
    for (uint32_t i = 0; i < 3; ++i) st32(self + BL::kStages + 4 * i, ld32(node + BreakableNode::kStages + 4 * i));
    st32(self + BL::kBreakEffect, ld32(node + BreakableNode::kBreakEffect));
    st32(self + BL::kFinalId, ld32(node + BreakableNode::kFinalId));
    st32(self + PlacedObject2::kCategories, ld32(node + BreakableNode::kCategories));
    st16(self + BL::kChildMask, ld16(node + BreakableNode::kChildMask));
    st32(self + BL::kProgressFlag, ld32(node + BreakableNode::kProgressFlag));
    if ((ld32(self + PlacedObject2::kFlags) & kFlagRecord68) != 0) {
      c.icall_this(site(1), guest_addr::ResourceNode_GetData, node);
      uint32_t data = c.g_eax;
      if (data != 0) {
        // Looks for the record closest to the scene object's position and keeps its ID, because
        // StagedBreakable_OnHit needs it later to find the same record.
        c.icall_this(site(2), guest_addr::Section_FindClosestRecord68, data, scene + SceneNode::kPosition);
        st32(self + BL::kRecord68, c.g_eax);
        c.icall_this(site(3), guest_addr::AssetManager_FindIn68Table, guest_data::AssetManager, c.g_eax);
        uint32_t rec = c.g_eax;
        if (rec != 0) {
          uint8_t b = ld8(rec + BreakableRecords::kRecord68Flags);
          // Bit 0 of the record follows the object: set while it is intact, cleared when it is
          // already broken at set-up. The break itself clears it as well.
          st8(rec + BreakableRecords::kRecord68Flags, ld32(self + PlacedObject2::kState) == 0 ? (b | 1) : (b & 0xFE));
        }
      }
    }
  }
  if ((ld32(self + PlacedObject2::kFlags) & kFlagHook) != 0) c.vcall(site(4), self, PlacedObject2::kSlotHook37, 0u, 0u);
  c.icall_this(site(5), guest_addr::GameObject_SetFlags, self, 0u);
  c.icall_this(site(6), guest_addr::GameObject_AttachModelResource, self, ld32(self + BL::kStages), 0u, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item != 0) {
    breakable_group_mask(c, site(7), self);
    // An object already in state 1 was just given its first stage, so the final ID is applied on
    // top to show it broken.
    if ((ld8(self + PlacedObject2::kState) & 1) != 0)
      c.vcall(site(8), item, kSlotItemApply, ld32(item + PlacedModelItem::kModelRecord), ld32(self + BL::kFinalId));
  }
  c.g_eax = 2;
  c.ret(0);
}

// Acts only in state 2, the break without a final ID, and only if a progress flag is named. The
// result 0xFFFFFFFF tells this case from the usual 2.
GUEST_FUNCTION(0x16D4E0, StagedBreakable_ApplyBrokenFlag) {
  uint32_t self = c.g_ecx;
  if ((ld8(self + PlacedObject2::kState) & 2) != 0 && ld32(self + BL::kProgressFlag) != 0xFFFFFFFFu) {
    c.icall_this(site(1), guest_addr::SetProgressFlag, guest_data::ProgressFlags, ld32(self + BL::kProgressFlag));
    c.g_eax = 0xFFFFFFFFu;
  } else {
    c.g_eax = 2;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x16D510, StagedBreakable_MatchesQuery) {
  c.set_al(breakable_matches(c.g_ecx, c.arg(0)) ? 1 : 0);
  c.ret(4);
}

// The same test as StagedBreakable_MatchesQuery, but the argument points to a record and the mask
// is read from its word at 64.
GUEST_FUNCTION(0x16D550, StagedBreakable_MatchesRecordQuery) {
  c.set_al(breakable_matches(c.g_ecx, ld32(c.arg(0) + kQueryRecordMask)) ? 1 : 0);
  c.ret(4);
}

// Answers 1 whenever the object was intact and the hit slot was called, even if the hit routine
// then refused the hit; 0 means it was already broken.
GUEST_FUNCTION(0x16D5A0, StagedBreakable_HitIfIntact) {
  uint32_t self = c.g_ecx;
  if (ld32(self + PlacedObject2::kState) != 0) {
    c.g_eax = 0;
  } else {
    c.vcall(site(1), self, kSlotHit);
    c.g_eax = 1;
  }
  c.ret(4);
}

// Writes nothing when the no-save byte is set. Only the state goes through the stream here, not
// the hit count.
GUEST_FUNCTION(0x16D5C0, StagedBreakable_Serialize) {
  uint32_t self = c.g_ecx;
  if (ld8(self + BL::kNoSave) == 0) breakable_serialize_state(c, site(1), site(2), self);
  c.ret(0);
}

GUEST_FUNCTION(0x16D5E0, StagedBreakable_OnMessage) {
  uint32_t self = c.g_ecx;
  if (placed_first_item(self) != 0 && ld32(c.arg(0) + kMessageIdOffset) == kEventHitMessage) {
    // Zeroes the remaining debounce time before the hit, so that an earlier hit within the last
    // second does not hold this one back.
    st32(self + BL::kDebounce + CountdownTimer::kRemaining, 0);
    c.vcall(site(1), self, kSlotHit);
  }
  c.g_eax = 0;
  c.ret(8);
}

GUEST_FUNCTION(0x16D620, StagedBreakable_OnEvent) {
  uint32_t self = c.g_ecx;
  uint32_t event = c.arg(0);
  // Intact objects react to two event IDs only. Unlike the message path, the debounce timer is
  // left alone, so the hit may still be refused.
  if (ld32(self + PlacedObject2::kState) == 0 && (event == kEventHitA || event == kEventHitB))
    c.vcall(site(1), self, kSlotHit);
  c.ret(8);
}

// Stores a progress entry only for the eight record IDs 0x20000044 to 0x2000004B; others are
// ignored. The result is 0 either way.
GUEST_FUNCTION(0x16D650, StagedBreakable_RecordProgressEntry) {
  uint32_t record = c.arg(0);
  uint32_t id = ld32(record + BreakableNode::kRecordId);
  if (((id >> 24) & 0x7F) == kRecordClass && id >= kRecordFirst && id <= kRecordLast) {
    c.icall_this(site(1), guest_addr::GameProgress_StoreEntryFor, guest_data::GameProgress, record);
    // The store call returns an index, which is turned into the entry's address before its kind
    // and ID are written.
    c.icall_this(site(2), guest_addr::ArrayElement32, guest_data::GameProgress, c.g_eax);
    uint32_t e = c.g_eax;
    st32(e + BreakableRecords::kEntryKind, kRecordKind);
    st32(e + BreakableRecords::kEntryId, id);
  }
  c.g_eax = 0;
  c.ret(0);
}

// Replaces the categories and remembers that in the latch word, so the set-up can repeat the
// change after the node's categories have been copied again.
GUEST_FUNCTION(0x16D370, LatchingBreakable_Latch) {
  uint32_t self = c.g_ecx;
  st32(self + PlacedObject2::kCategories, kLatchedCategories);
  st32(self + BL::kExtra, 1);
  c.ret(8);
}

GUEST_FUNCTION(0x16D7D0, LatchingBreakable_Setup) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), StagedBreakable_Setup, self);
  // A refused base set-up passes its 0xFFFFFFFF through, still in g_eax.
  if (c.g_eax == 0xFFFFFFFFu) {
    c.ret(0);
    return;
  }
  // Must follow the base set-up, which overwrites the categories from the node and would undo the
  // latch.
  if ((ld32(self + BL::kExtra) & 1) != 0) st32(self + PlacedObject2::kCategories, kLatchedCategories);
  c.g_eax = 2;
  c.ret(0);
}

// Sends the state, then one bit of the latch word, in a fixed order that the stream's reader has
// to share. The no-save byte is not consulted here, and the latch must stay 0 or 1 to fit.
GUEST_FUNCTION(0x16D800, LatchingBreakable_Serialize) {
  uint32_t self = c.g_ecx;
  breakable_serialize_state(c, site(1), site(2), self);
  c.icall_std(site(3), guest_addr::GetBitStream);
  c.icall_this(site(4), guest_addr::BitStream_SerializeBits, c.g_eax, 1u, self + BL::kExtra);
  c.ret(0);
}

// Like the staged set-up but with a fixed model, no stages and no 68-byte record. A stored state
// does not stop it; only a missing scene object does.
GUEST_FUNCTION(0x16D6A0, OneShotAnimProp_Setup) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + PlacedObject2::kFlags, ld32(node + BreakableNode::kFlags));
    st32(self + PlacedObject2::kCategories, ld32(node + BreakableNode::kCategories));
    st16(self + BL::kChildMask, ld16(node + BreakableNode::kChildMask));
    st32(self + BL::kProgressFlag, ld32(node + BreakableNode::kProgressFlag));
  }
  breakable_group_mask(c, site(1), self);
  if ((ld32(self + PlacedObject2::kFlags) & kFlagHook) != 0) c.vcall(site(2), self, PlacedObject2::kSlotHook37, 0u, 0u);
  c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, 0u);
  c.icall_this(site(4), guest_addr::GameObject_AttachModelResource, self, kPropModel, 0u, 0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item != 0) {
    c.vcall(site(5), item, PlacedModelItem::kSlotFrameRecord);
    // The count less one as an unsigned integer, then converted (2^32 added above the top bit).
    uint32_t last = ld32(c.g_eax + PlacedModelItem::kFrameCount) - 1;
    // Keeps the last frame as a float for OneShotAnimProp_Update: 30 frames give 29.0.
    stf32(self + BL::kExtra, static_cast<float>(x87_step::fild_unsigned(c, last)));
    // A rate of zero holds the animation until a hit sets it to 1.
    stf32(item + PlacedModelItem::kRate, 0.0f);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Each accepted hit shows the next stage until a stage ID is missing or three are used up; that
// hit then breaks the object. With three valid stages the fourth hit breaks it, with only the
// first valid the second does.
GUEST_FUNCTION(0x16D840, StagedBreakable_OnHit) {
  uint32_t self = c.g_ecx;
  bool accepted = breakable_debounce(c, site(1), self);
  // The debounce runs first in any case, so the timer is re-armed even for objects whose flag lets
  // them ignore its refusal.
  if (!accepted && (ld32(self + PlacedObject2::kFlags) & kFlagNoDebounce) == 0) {
    c.ret(0);
    return;
  }
  uint32_t item = placed_first_item(self);
  if (item == 0) {
    c.ret(0);
    return;
  }
  uint32_t flags = ld32(self + PlacedObject2::kFlags);
  int32_t count = lds32(self + BL::kHits);
  if (count < 3) {
    uint32_t m = ld32(self + BL::kStages + 4 * static_cast<uint32_t>(count));
    // Counted before the stage ID is checked, so the hit that finds no stage and breaks the object
    // counts too.
    st32(self + BL::kHits, static_cast<uint32_t>(count + 1));
    st32(self + BL::kChosenId, m);
    if (breakable_valid(m, kNoStage)) {
      uint32_t type = ld32(self + BL::kHitEffect);
      if (breakable_valid(type, kNoEffect)) {
        breakable_spawn(c, site(2), self, item, type);
        // Tags the spawned effect with this object's serial ID; the spawn may return 0, and then
        // there is nothing to tag.
        if (c.g_eax != 0) st32(c.g_eax + PlacedObject2::kSpawnedOwnerId, ld32(self + RegisteredObject::kSerialId));
      }
      // The flag suppresses only the change on the model. The stage still counts and its effect is
      // still spawned.
      if ((flags & kFlagNoIds) == 0)
        c.vcall(site(3), item, kSlotItemApply, ld32(item + PlacedModelItem::kModelRecord), ld32(self + BL::kChosenId));
      // A stage hit ends here with the state still 0, so queries keep finding the object.
      c.ret(0);
      return;
    }
  }
  uint32_t effect = ld32(self + BL::kBreakEffect);
  if (breakable_valid(effect, kNoEffect)) breakable_spawn(c, site(4), self, item, effect);
  uint32_t final_id = ld32(self + BL::kFinalId);
  st32(self + BL::kChosenId, final_id);
  uint32_t state;
  if (breakable_valid(final_id, kNoStage)) {
    if ((flags & kFlagNoIds) == 0)
      c.vcall(site(5), item, kSlotItemApply, ld32(item + PlacedModelItem::kModelRecord), final_id);
    // State 1 keeps the object in its final form; state 2 below means nothing is left to show, so
    // StagedBreakable_Setup will refuse it later.
    state = 1;
  } else {
    c.icall_this(site(6), guest_addr::RegisteredObject_GetOwnerIndex, self);
    // Saved because the next call overwrites g_eax, and the lookup needs both the owner and the
    // record index.
    uint32_t owner = c.g_eax;
    c.icall_this(site(7), guest_addr::RegisteredObject_GetRecordIndex, self);
    c.icall_this(site(8), guest_addr::GameProgress_FindEntry, guest_data::GameProgress, owner, c.g_eax);
    uint32_t e = c.g_eax;
    if (e != 0) st32(e + BreakableRecords::kEntryFlags, ld32(e + BreakableRecords::kEntryFlags) | 1);
    state = 2;
  }
  // Stored ahead of the notification, which passes this value to the listeners.
  st32(self + PlacedObject2::kState, state);
  breakable_notify(c, site(9), self);
  if ((ld32(self + PlacedObject2::kFlags) & kFlagRecord68) != 0) {
    c.icall_this(site(10), guest_addr::AssetManager_FindIn68Table, guest_data::AssetManager, ld32(self + BL::kRecord68));
    if (c.g_eax != 0)
      st8(c.g_eax + BreakableRecords::kRecord68Flags, ld8(c.g_eax + BreakableRecords::kRecord68Flags) & 0xFE);
  }
  breakable_release_children(c, site(11), self);
  c.ret(0);
}

// Starts the animation and sets the progress flag if one is named. A refused hit always stops
// here, with no flag to override it. Without an item the state stays as it was, but listeners and
// children are still handled.
GUEST_FUNCTION(0x16DB00, OneShotAnimProp_OnHit) {
  uint32_t self = c.g_ecx;
  if (!breakable_debounce(c, site(1), self)) {
    c.ret(0);
    return;
  }
  uint32_t item = placed_first_item(self);
  if (item != 0) {
    stf32(item + PlacedModelItem::kRate, 1.0f);
    st32(self + PlacedObject2::kState, 1);
    if (ld32(self + BL::kProgressFlag) != 0xFFFFFFFFu)
      c.icall_this(site(2), guest_addr::SetProgressFlag, guest_data::ProgressFlags, ld32(self + BL::kProgressFlag));
  }
  breakable_notify(c, site(3), self);
  breakable_release_children(c, site(4), self);
  c.ret(0);
}

// Waits in state 1 until the model's time reaches the last frame, then stops it and returns the
// state to 0, so a later hit can play it again. With a last frame of 29.0, a time of 28.9 leaves
// everything running. The result is 2 in each case.
GUEST_FUNCTION(0x16D760, OneShotAnimProp_Update) {
  uint32_t self = c.g_ecx;
  uint32_t item = placed_first_item(self);
  if (ld16(self + PlacedObject2::kState) == 1 && item != 0) {
    c.icall_this(site(1), guest_addr::ModelItem_GetFloat252, item);
    double t = c.fpop();
    if (t >= static_cast<double>(ldf32(self + BL::kExtra))) {  // unordered counts as below
      stf32(item + PlacedModelItem::kRate, 0.0f);
      c.icall_this(site(2), guest_addr::ModelItem_ApplyIfResolved, item, 1.0f);
      st32(self + PlacedObject2::kState, 0);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
