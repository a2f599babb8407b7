// Small methods that many world-object classes share: the set-up methods that give an object its
// interaction mask and scene group, state and interaction queries, scene group 2 with its marker
// bit, the saved done bit, the volume record, the value report to the record pool and the model
// swap with its progress record.
#include <cstring>
#include <numbers>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/object_registry.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/game/world_entities_1/world_objects.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"

namespace {

uint32_t shared_flags(uint32_t self) { return ld32(self + GameObject::kWord952); }
void shared_set_flags(uint32_t self, uint32_t v) { st32(self + GameObject::kWord952, v); }
// Clearing this bit matters to GameObject_ApplyPointRecord, which then calls slot 122 instead of
// moving the target point.
void shared_clear_no_pulse(uint32_t self) { shared_set_flags(self, shared_flags(self) & ~SharedWorldObject::kNoPulse); }

// Scene group 2 with the marker bit 0x4000 of +952, at most once.
void shared_join_group2(GuestContext& c, uint32_t ret, uint32_t self) {
  // The bit in +952 is the only guard against joining twice. It is set before the scene is looked
  // at, so an object without a scene object is also marked as joined and a later call returns
  // here.
  if ((shared_flags(self) & SharedWorldObject::kInGroup2) != 0) return;
  shared_set_flags(self, shared_flags(self) | SharedWorldObject::kInGroup2);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0)
    c.icall_this(ret, guest_addr::SceneObject_SetGroupBits, scene, guest_data::AssetManager,
                 SharedWorldObject::kGroup2Mask);
}

void shared_set_flags_call(GuestContext& c, uint32_t ret, uint32_t self, uint32_t mask) {
  c.icall_this(ret, guest_addr::GameObject_SetFlags, self, mask);
}

// The mask set here is what GameObject_MarkInteractionIfIdle and GameObject_DispatchInteraction
// compare with the category of an interaction record.
void shared_mask(uint32_t self, uint32_t mask) { st32(self + GameObject::kQueryFlags, mask); }

// This mask and the next share their low two bits and together cover 0x303. They are tested in two
// separate calls, not as one combined mask.
constexpr uint32_t kSharedBusyFlags = 0x203;
constexpr uint32_t kSharedHeldFlags = 0x103;
constexpr uint32_t kSharedQueryBit = 0x10000;
// Three bits, 0x10000, 0x800 and 0x1, all of which must be present for a match.
constexpr uint32_t kSharedMatch10801 = 0x10801;
constexpr uint32_t kSharedMarkBit = 2;
// Two bits, 0x10 and 0x1, either of which is enough.
constexpr uint32_t kSharedAnyPress = 0x11;
constexpr uint32_t kSharedBlockBit = 0x2000;
constexpr uint32_t kSharedSlot81 = 81;
constexpr uint32_t kSharedSlot122 = 122;
constexpr uint32_t kSharedKind6 = 6;

}  // namespace

// The mask is bit 18 plus the low twelve bits, 0x40FFF. Like the other set-up methods in this
// group it returns 2.
GUEST_FUNCTION(0x1642E0, GameObject_SetupMask40FFF) {
  uint32_t self = c.g_ecx;
  shared_set_flags_call(c, site(1), self, 1u);
  shared_clear_no_pulse(self);
  shared_mask(self, (1u << 18) | 0xFFFu);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x164330, GameObject_SetupMask40700) {
  uint32_t self = c.g_ecx;
  shared_set_flags_call(c, site(1), self, 0u);
  // One bit is cleared and another set in a single write, leaving the rest of the word as the
  // SetFlags call left it.
  shared_set_flags(self, (shared_flags(self) & ~SharedWorldObject::kNoPulse) | SharedWorldObject::kBit800);
  shared_mask(self, 0x40700);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x1646D0, GameObject_SetupMaskF88) {
  uint32_t self = c.g_ecx;
  // Only objects that carry the gate bit join the group here; the other set-up methods that join
  // do so without this test.
  if ((shared_flags(self) & SharedWorldObject::kGroupGate) != 0) shared_join_group2(c, site(1), self);
  shared_set_flags_call(c, site(2), self, 0u);
  shared_clear_no_pulse(self);
  shared_mask(self, 0xF88);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x164780, GameObject_SetupMaskC11) {
  uint32_t self = c.g_ecx;
  shared_set_flags_call(c, site(1), self, 0u);
  shared_mask(self, 0xC11);
  shared_join_group2(c, site(2), self);
  shared_clear_no_pulse(self);
  // Three floats written as bit patterns: 1.8, 0.2 and 4.5.
  st32(self + SharedWorldObject::kTune1188, 0x3FE66666u);
  st32(self + SharedWorldObject::kTune1192, 0x3E4CCCCDu);
  st32(self + SharedWorldObject::kTune1196, 0x40900000u);
  c.g_eax = 2;
  c.ret(0);
}

// Leaves the no-pulse bit as it finds it, unlike the set-up methods above, so
// GameObject_ApplyPointRecord keeps whichever behaviour the object already had.
GUEST_FUNCTION(0x1648C0, GameObject_SetupMaskFFF) {
  uint32_t self = c.g_ecx;
  shared_join_group2(c, site(1), self);
  shared_set_flags_call(c, site(2), self, 1u);
  shared_mask(self, 0xFFF);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x164910, GameObject_SetupMaskC00) {
  uint32_t self = c.g_ecx;
  shared_join_group2(c, site(1), self);
  shared_set_flags_call(c, site(2), self, 0u);
  shared_mask(self, 0xC00);
  c.g_eax = 2;
  c.ret(0);
}

// Makes no SetFlags call, so the flags managed by that function stay as they were. The next method
// differs from this one only in its mask.
GUEST_FUNCTION(0x164960, GameObject_SetupMask200) {
  uint32_t self = c.g_ecx;
  shared_join_group2(c, site(1), self);
  shared_clear_no_pulse(self);
  shared_mask(self, 0x200);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x1649C0, GameObject_SetupMask800) {
  uint32_t self = c.g_ecx;
  shared_join_group2(c, site(1), self);
  shared_clear_no_pulse(self);
  shared_mask(self, 0x800);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x164260, GameObject_IsStateZero) {
  uint32_t state = ld32(c.g_ecx + GameObject::kBehaviourState);
  // Only the low byte is the answer; the upper three bytes keep those of the state. A state of
  // 0x105 returns 0x100, so a caller must test al and not the whole register.
  c.g_eax = (state & 0xFFFFFF00u) | (state == 0 ? 1u : 0u);
  c.ret(4);
}

GUEST_FUNCTION(0x164310, GameObject_IsStateZeroIfFlag10000) {
  if ((c.arg(0) & kSharedQueryBit) == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  // Runs as a tail call: ecx still holds the object, and the called method also pops the one
  // argument, so there must be no c.ret after it.
  GameObject_IsStateZero();
}

GUEST_FUNCTION(0x162E20, GameObject_MatchFlags10801) {
  // Every bit of the mask is required, so 0x10801 gives 1 and 0x801 gives 0.
  c.g_eax = (c.arg(0) & kSharedMatch10801) == kSharedMatch10801 ? 1u : 0u;
  c.ret(4);
}

// Answers 1 when there is no active character or when both flag tests return zero. The object
// itself plays no part, and the one argument is popped unread.
GUEST_FUNCTION(0x162DE0, GameObject_ActiveCharacterClear303) {
  uint32_t ac = ld32(guest_data::ActiveCharacter);
  uint32_t answer = 1;
  if (ac != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, ac, kSharedBusyFlags);
    if (c.g_eax != 0) {
      answer = 0;
    } else {
      c.icall_this(site(2), guest_addr::Character_TestFlags, ac, kSharedHeldFlags);
      answer = c.g_eax != 0 ? 0 : 1;
    }
  }
  c.g_eax = answer;
  c.ret(4);
}

// Answers 1 and marks the record only when the object is in state 0 and its mask shares a bit with
// the record's category. The mark is ORed in, so result bits already present survive.
GUEST_FUNCTION(0x164270, GameObject_MarkInteractionIfIdle) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  uint32_t answer = 0;
  if (ld32(self + GameObject::kBehaviourState) == 0 &&
      (ld32(self + GameObject::kQueryFlags) & ld32(rec + InteractionRecord::kCategory)) != 0) {
    st32(rec + InteractionRecord::kResult, ld32(rec + InteractionRecord::kResult) | kSharedMarkBit);
    answer = 1;
  }
  c.g_eax = answer;
  c.ret(4);
}

GUEST_FUNCTION(0x1642A0, GameObject_DispatchInteraction) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(c.arg(0) + InteractionRecord::kCategory);
  // A shared bit with the object's mask takes priority and calls slot 122. Otherwise slot 81 is
  // called for bits 0x1 or 0x10, unless 0x2000 is also set. With a mask of 0x200, category 0x201
  // goes to slot 122, 0x1 to slot 81 and 0x2001 to neither. The answer is 1 in all three cases.
  if ((ld32(self + GameObject::kQueryFlags) & f) != 0)
    c.vcall(site(1), self, kSharedSlot122);
  else if ((f & kSharedAnyPress) != 0 && (f & kSharedBlockBit) == 0)
    c.vcall(site(2), self, kSharedSlot81);
  c.g_eax = 1;
  c.ret(4);
}

// The no-pulse bit selects the behaviour: clear, it calls slot 122 and ignores the point; set, it
// adjusts the target point. Only the second argument is read, but both are popped.
GUEST_FUNCTION(0x1643C0, GameObject_ApplyPointRecord) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(1);
  if ((shared_flags(self) & SharedWorldObject::kNoPulse) == 0) {
    c.vcall(site(1), self, kSharedSlot122);
  } else if (p != 0) {
    uint32_t q = ld32(p + AppliedPoint::kRecord);
    uint32_t ty = self + GameObject::kTargetPoint + Vec4::kY;
    // The height is lowered relative to its present value, so applying the same record twice
    // lowers it twice. The W word is simply replaced.
    stf32(ty, ldf32(ty) - ldf32(q + AppliedPoint::kDrop));
    st32(self + GameObject::kTargetPoint + Vec4::kW, ld32(q + AppliedPoint::kWord12));
  }
  c.ret(8);
}

GUEST_FUNCTION(0x1649B0, GameObject_GetNodeWord68) {
  uint32_t node = ld32(c.g_ecx + RegisteredObject::kResourceNode);
  c.g_eax = node == 0 ? 0 : ld32(node + WorldObjectNode::kWord68);
  c.ret(0);
}

GUEST_FUNCTION(0x164360, GameObject_JoinGroup2) {
  shared_join_group2(c, site(1), c.g_ecx);
  c.ret(0);
}

// The reverse of shared_join_group2: it acts only if the joined bit is set, and clears that bit
// even when there is no scene object to update.
GUEST_FUNCTION(0x164390, GameObject_LeaveGroup2) {
  uint32_t self = c.g_ecx;
  if ((shared_flags(self) & SharedWorldObject::kInGroup2) != 0) {
    shared_set_flags(self, shared_flags(self) & ~SharedWorldObject::kInGroup2);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0)
      c.icall_this(site(1), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager,
                   SharedWorldObject::kGroup2Mask);
  }
  c.ret(0);
}

// Keeps the object in group 2 except while the active character is of kind 6 and the state test
// returns true. Without an active character nothing changes.
GUEST_FUNCTION(0x164730, GameObject_UpdateGroup2ForCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t ac = ld32(guest_data::ActiveCharacter);
  if (ac == 0) {
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Membership is read from the scene's own mask, whereas the join and leave methods also check
  // the bit in +952. If the two disagree, those methods return without touching the scene.
  bool in_group = (ld32(scene + SceneObject::kGroupMask) & SharedWorldObject::kGroup2Mask) != 0;
  bool leave = false;
  if (ld32(ac + CharacterObject::kKind) == kSharedKind6) {
    c.icall_this(site(1), guest_addr::Character_IsInState17Or18, ac);
    leave = c.al() != 0;
  }
  // The call above may have changed ecx, and the join and leave methods take their object from it.
  // They also do their own return, so each branch that calls one leaves at once.
  c.g_ecx = self;
  if (leave) {
    if (in_group) {
      GameObject_LeaveGroup2();
      return;
    }
  } else if (!in_group) {
    GameObject_JoinGroup2();
    return;
  }
  c.ret(0);
}

GUEST_FUNCTION(0x164400, GameObject_SerializeFlag1000) {
  uint32_t self = c.g_ecx;
  // An object without a resource node is left out of the stream altogether.
  if (ld32(self + RegisteredObject::kResourceNode) != 0) {
    c.icall_cdecl(site(1), guest_addr::GetBitStream);
    // The stream receives the address of the flag word and the mask of the single bit concerned,
    // which GameObject_SwapModelAndRecordProgress sets when it finishes.
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, SharedWorldObject::kSavedDone,
                 self + GameObject::kWord952);
  }
  c.ret(0);
}

// Places a volume of size 3 by 3 by 3 at the scene object's local origin, raised by a constant,
// and returns 1.
GUEST_FUNCTION(0x162980, GameObject_SetVolumeFromLocalOrigin) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal m(c, 64, 4);
    GuestLocal v(c, 16, 4);
    GuestLocal o(c, 16, 4);
    c.icall_this(site(1), guest_addr::SceneNode_BuildLocalMatrix, scene, m.addr());
    st8(self + SharedWorldObject::kVolumeByteA, 1);
    st8(self + SharedWorldObject::kVolumeByteB, 0);
    stf32(v + Vec4::kX, 0.0f);
    stf32(v + Vec4::kY, 0.0f);
    stf32(v + Vec4::kZ, 0.0f);
    // A W of 1 makes the transform include the matrix's translation; with 0, the zero vector would
    // stay at zero.
    stf32(v + Vec4::kW, 1.0f);
    c.icall_std(site(2), guest_addr::Xgx_VectorTransform, o.addr(), v.addr(), m.addr());
    uint32_t origin = self + SharedWorldObject::kVolumeOrigin;
    st32(origin + Vec4::kZ, ld32(o + Vec4::kZ));
    // Y is the only component that is changed, so it goes through float arithmetic while X and Z
    // are copied as raw words.
    stf32(origin + Vec4::kY, ldf32(o + Vec4::kY) + ldf32(guest_data::FloatTwo));
    st32(origin + Vec4::kX, ld32(o + Vec4::kX));
  }
  uint32_t size = self + SharedWorldObject::kVolumeSize;
  stf32(size + Vec4::kX, 3.0f);
  stf32(size + Vec4::kY, 3.0f);
  stf32(size + Vec4::kZ, 3.0f);
  st16(self + SharedWorldObject::kVolumeWord, 0);
  uint8_t vf = ld8(self + SharedWorldObject::kVolumeFlags);
  // Sets 0x08, clears 0x04 and keeps the other bits, so 0x05 becomes 0x09.
  st8(self + SharedWorldObject::kVolumeFlags, static_cast<uint8_t>((vf | 0x08) & ~0x04));
  c.g_eax = 1;
  c.ret(0);
}

namespace {

constexpr uint32_t kReportOptOut = 0x80;
constexpr uint32_t kReportHeadingOwn = 0x8;
constexpr uint32_t kReportHasId = 0x2;
constexpr uint32_t kReportNoFour = 0x4;
constexpr uint32_t kReportCopy10 = 0x10;
constexpr uint32_t kReportSlotOptOut = 124;
constexpr uint32_t kReportSlot127 = 127;
constexpr uint32_t kReportSlot128 = 128;
constexpr uint32_t kReportSlot129 = 129;
constexpr uint32_t kReportKind25 = 0x4100003Bu;
constexpr uint32_t kReportTableFirst = 0x41000026u;
constexpr uint32_t kReportTableLast = 0x4100002Au;
constexpr uint32_t kReportTableBFirst = 0x410000EFu;
constexpr uint32_t kReportTableBLast = 0x4100018Eu;
// The case bodies of the two switch tables by their offset in the routine, with their values
// (0: no value).
struct ReportCase {
  uint32_t offset;
  uint16_t value;
};
// The last entry is a known body whose value is 0. Listing it keeps that target from being taken
// for an unknown one, and the routine then ends without a report.
constexpr ReportCase kReportCases[7] = {{0x9D, 30}, {0xA4, 200}, {0xAB, 500}, {0xD0, 25},
                                        {0xD7, 100}, {0xDE, 50}, {0x1E2, 0}};

}  // namespace

// Turns the object's template key into a value and adds a record with its position, heading and
// value to the record pool. It returns 0 if the object opts out by flag or has no value, and 1 if
// slot 124 answers true. After a report, eax is whatever RecordPool_Add left there.
GUEST_FUNCTION(0x164420, GameObject_ReportValue) {
  uint32_t self = c.g_ecx;
  uint32_t flags = shared_flags(self);
  if ((flags & kReportOptOut) != 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.vcall(site(1), self, kReportSlotOptOut);
  if (c.al() != 0) {
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  uint32_t keys = ld32(self + RegisteredObject::kTemplate);
  uint16_t value = 0;
  if (keys != 0) {
    uint32_t k = ld32(keys + ObjectKeyPair::kKey41);
    uint32_t target = 0;
    if (k == kReportKind25) {
      value = 25;
    } else if (k >= kReportTableFirst && k <= kReportTableLast) {
      // The first key range indexes its table directly with four-byte entries: key 0x41000028 is
      // entry 2, at byte offset 8.
      target = ld32(guest_data::GameObject_ReportValue_JumpTable + 4 * (k - kReportTableFirst));
    } else if (k >= kReportTableBFirst && k <= kReportTableBLast) {
      // The second range goes through two tables: a byte for each of its 160 keys selects an entry
      // in a jump table, so many keys can share one body.
      uint8_t idx = ld8(guest_data::GameObject_ReportValue_CaseIndexB + (k - kReportTableBFirst));
      target = ld32(guest_data::GameObject_ReportValue_JumpTableB + 4 * idx);
    }
    if (target != 0) {
      bool known = false;
      for (const ReportCase& rc : kReportCases) {
        // Table entries are code addresses inside this routine. They are turned back into values
        // by their distance from its start, so an entry at start + 0xA4 means 200.
        if (target == guest_addr::GameObject_ReportValue + rc.offset) {
          value = rc.value;
          known = true;
        }
      }
      if (!known) {
        c.ijump(target);  // a table entry that names none of the bodies
        return;
      }
    }
  }
  // Reached with 0 when there is no template, when the key lies outside the known ranges, or when
  // its case carries no value.
  if (value == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  {
    GuestLocal r(c, ValueRecord::kSize, 4);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    guest_copy(r + ValueRecord::kPosition, scene + SceneNode::kPosition, 16);
    c.vcall(site(2), self, kReportSlot127);
    // Each of the three slots returns its number on the x87 stack, so it has to be popped before
    // the next slot is called.
    stf32(r + ValueRecord::kValue127, static_cast<float>(c.fpop()));
    stf32(r + ValueRecord::kHalf, 0.5f);
    c.vcall(site(3), self, kReportSlot128);
    stf32(r + ValueRecord::kValue128, static_cast<float>(c.fpop()));
    c.vcall(site(4), self, kReportSlot129);
    stf32(r + ValueRecord::kValue129, static_cast<float>(c.fpop()));
    // Read again because the virtual calls since the first read may have changed the word.
    flags = shared_flags(self);
    // With the bit clear, the heading is the scene's Y rotation and the range a full circle of 2
    // pi. With it set, the object supplies both from its own words.
    if ((flags & kReportHeadingOwn) == 0) {
      st32(r + ValueRecord::kHeading, ld32(scene + SceneNode::kRotation + Vec4::kY));
      stf32(r + ValueRecord::kRange, 2.0f * std::numbers::pi_v<float>);
    } else {
      st32(r + ValueRecord::kHeading, ld32(self + SharedWorldObject::kWord1172));
      st32(r + ValueRecord::kRange, ld32(self + SharedWorldObject::kWord1176));
    }
    st32(r + ValueRecord::kReserved, 0);
    st32(r + ValueRecord::kId, 0);
    uint16_t v = value;
    if ((flags & kReportHasId) != 0) {
      uint32_t id = ld32(self + SharedWorldObject::kWord1168);
      st32(r + ValueRecord::kId, id);
      c.icall_std(site(5), guest_addr::PieceRowTotalFromId, id);
      // Only the low 16 bits of the looked-up total count. A nonzero result replaces the value
      // from the key, and a zero leaves it, so 200 stays 200 when the lookup finds nothing.
      uint16_t looked = static_cast<uint16_t>(c.g_eax);
      if (looked != 0) v = looked;
    }
    st16(r + ValueRecord::kValue, v);
    // 0x08 is set in every record, 0x04 unless the object's own 0x4 bit forbids it, and 0x10 is
    // copied across. Object flags of 0 give 0x0C, and 0x14 gives 0x18.
    uint16_t rf = static_cast<uint16_t>(((flags & kReportNoFour) == 0 ? 0x04 : 0) | (flags & kReportCopy10) | 0x08);
    st16(r + ValueRecord::kFlags, rf);
    // The record is passed here first and must be complete by now, because the next call hands the
    // same record to the pool.
    c.icall_cdecl(site(6), guest_addr::TargetPoint_Refresh, self, r.addr());
    c.icall_this(site(7), guest_addr::RecordPool_Add, guest_data::RecordPool, r.addr());
  }
  c.ret(0);
}

namespace {

constexpr uint32_t kSwapVariant = 0x040001C8u;
constexpr uint32_t kSwapType = 0x0100004Au;
constexpr uint32_t kSwapCountSlot = 24;
constexpr uint32_t kSwapDoneState = 2;
constexpr float kSwapCountdown = 3.0f;

}  // namespace

// Destroys the first attachment, attaches the replacement model and marks the object as done. The
// progress flag, state, done marks and countdown are written even when no new model could be
// attached.
GUEST_FUNCTION(0x1647F0, GameObject_SwapModelAndRecordProgress) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  // An empty list gives 0, which is passed on to the destroy call as it is.
  uint32_t m = head != 0 ? head - EntityModelItem::kListNode : 0;
  c.icall_this(site(1), guest_addr::SceneObject_DestroyAttachment, scene, m);
  c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, kSwapVariant, kSwapType, 0u, 0u, 1u);
  uint32_t n = c.g_eax;
  if (n != 0) {
    c.vcall(site(3), n, kSwapCountSlot);
    // The slot returns the address of a record, and the count is read from it straight away,
    // before another call can overwrite eax.
    uint32_t count = ld32(c.g_eax + ModelCountRecord::kCount);
    // Converted as unsigned, so a count with its top bit set does not turn negative. The
    // subtraction is done in floating point, so 12 is stored as 11.0 and a count of 0 as -1.0
    // instead of wrapping round.
    double cf = x87_step::fild_unsigned(c, count);  // an unsigned count
    stf32(self + SharedWorldObject::kModelCount,
          static_cast<float>(c.fprec_sub(cf, static_cast<double>(ldf32(guest_data::FloatOne)))));
    c.icall_this(site(4), guest_addr::ModelItem_ApplyIfResolved, n, 0u);
    stf32(n + EntityModelItem::kRate, 1.0f);
  }
  uint32_t flag = ld32(self + SharedWorldObject::kProgressFlag);
  // A flag of 0 means that the object has no progress to record.
  if (flag != 0) c.icall_this(site(5), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
  st32(self + GameObject::kBehaviourState, kSwapDoneState);
  st8(self + SharedWorldObject::kDoneByte, 1);
  // The done mark is kept twice: as a byte on the object, and as the bit in +952 that
  // GameObject_SerializeFlag1000 passes to the stream.
  shared_set_flags(self, shared_flags(self) | SharedWorldObject::kSavedDone);
  stf32(self + GameObject::kWord936 + CountdownTimer::kRemaining, kSwapCountdown);
  // The current clock is stored with the 3.0 countdown, so the timer starts from this moment and
  // not from an older reading.
  st32(self + GameObject::kWord936 + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.ret(0);
}
