// The scheduled notifier (listener messages on a cyclic timetable from a data package), a
// family class's set-up, state-2 entry and motion message, and small virtual methods shared by
// the world-entity classes.
#include "runtime/core/guest.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/game_world_entities_5.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// ScheduledNotifier (1040 bytes on GameObject).
namespace ScheduledNotifierRec {
inline constexpr uint32_t kPlacement = 16;
inline constexpr uint32_t kResult = 944;
inline constexpr uint32_t kBehaviour = 952;
// The words from here up are the timetable state that set-up fills and the step method advances.
// While kSchedule is non-zero, kIndex must stay below kCount, because the step method addresses an
// entry with it and makes no check first.
inline constexpr uint32_t kSchedule = 1020;    // ScheduleEntry array, or 0
inline constexpr uint32_t kScheduleId = 1024;
inline constexpr uint32_t kCount = 1028;       // u16
inline constexpr uint32_t kIndex = 1030;       // u16
inline constexpr uint32_t kTimer = 1032;       // CountdownTimer
}  // namespace ScheduledNotifierRec

namespace ScheduleEntry {
// An entry has the same 12-byte layout as the source record except for its first word: the record
// holds a child's key, the entry holds the slot number that the key resolved to at load time.
inline constexpr uint32_t kSlot = 0;           // u16
inline constexpr uint32_t kDelay = 4;          // f32
inline constexpr uint32_t kMessage = 8;        // u16
inline constexpr uint32_t kSize = 12;
}  // namespace ScheduleEntry

namespace ScheduleRecord {
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kDelay = 4;
inline constexpr uint32_t kMessage = 8;        // u16
inline constexpr uint32_t kSize = 12;
}  // namespace ScheduleRecord

namespace NotifierPlacement {
inline constexpr uint32_t kBehaviour = 36;
inline constexpr uint32_t kScheduleId = 80;
}  // namespace NotifierPlacement

// The flag word of a hit record.
namespace ChainHitFlags {
inline constexpr uint32_t kFlags = 64;
}  // namespace ChainHitFlags

namespace NotifierChild {
inline constexpr uint32_t kKey = 72;
}  // namespace NotifierChild

constexpr uint32_t kNotifierSlots = 8;
constexpr uint32_t kNotifierSlot37 = 37;
constexpr uint32_t kNotifierNoId = 0xFFFFFFFFu;
// Low 24 bits of a schedule id. An id whose low bits are all zero loads nothing: 0x15000003 gives
// 3 and is used, 0x15000000 gives 0 and is skipped.
constexpr uint32_t kNotifierSerial = 0x00FFFFFF;

// The family class's state-2 entry.
constexpr uint32_t kEntryCFirst = 0x09000002u;
// Spans are inclusive offsets from their first id, so the first range runs from 0x09000002 to
// 0x09000073 and the second from 0x09000117 to 0x090001C6.
constexpr uint32_t kEntryCFirstSpan = 0x71;
constexpr uint32_t kEntryCSecond = 0x09000117u;
constexpr uint32_t kEntryCSecondSpan = 0xAF;
// This id lies between the two ranges, so neither byte table covers it and the entry method
// compares for it directly.
constexpr uint32_t kEntryCDirect = 0x090000E4u;
// Byte offsets of the ten blocks from the start of the entry method. The position in this array is
// the case number of the switch there, so the order must not change without changing the cases.
constexpr uint32_t kEntryCBlock[10] = {0xD6, 0xE5, 0x134, 0x161, 0x1AD, 0x233, 0x261, 0x272, 0x27E, 0x28C};
constexpr uint32_t kEntryCStepMessage = 0x100;
constexpr uint8_t kEntryCDelayArmed = 0x01;    // bit 0 of +1345
constexpr uint32_t kEntryCFlags1345 = 1345;
constexpr uint32_t kEntryCFlags1343 = 1343;
constexpr uint32_t kEntryCWord1324 = 1324;
constexpr uint32_t kEntryCDelayTimer = 1232;   // CountdownTimer

// The pooled effect record of the small methods.
namespace PooledEffect {
inline constexpr uint32_t kPosition = 0;
inline constexpr uint32_t kWord32 = 32;
inline constexpr uint32_t kScale = 36;
inline constexpr uint32_t kSize2 = 40;
inline constexpr uint32_t kLife = 44;
inline constexpr uint32_t kYaw = 48;
inline constexpr uint32_t kArc = 52;
inline constexpr uint32_t kWord56 = 56;
inline constexpr uint32_t kWord60 = 60;
inline constexpr uint32_t kCount = 64;         // u16
inline constexpr uint32_t kCountHigh = 66;     // u16
inline constexpr uint32_t kRecordSize = 68;
inline constexpr uint32_t kPointSize = 32;     // f32 of the point record
}  // namespace PooledEffect

}  // namespace

// ---- ScheduledNotifier -----------------------------------------------------------------------

GUEST_FUNCTION(0x186A80, ScheduledNotifier_FindSlotByKey) {
  // Returns in ax the first slot whose child carries the key at +72. Empty slots are skipped, and
  // a key that no child carries gives 0, the same answer as a match in slot 0.
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint16_t found = 0;
  for (uint32_t slot = 0; slot < kNotifierSlots; ++slot) {
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceChild, self, slot);
    uint32_t child = c.g_eax;
    if (child != 0 && ld32(child + NotifierChild::kKey) == key) {
      found = static_cast<uint16_t>(slot);
      break;
    }
  }
  c.set_ax(found);
  c.ret(4);
}

// A timetable of no records is treated as no schedule (the title would arm and fire entry 0 of
// an empty block).
GUEST_FUNCTION(0x186AC0, ScheduledNotifier_LoadSchedule) {
  uint32_t self = c.g_ecx;
  uint32_t package = c.arg(0);
  {
    // The reference is built by hand in guest memory, so its vtable and both words must be set
    // before Bind receives it. The inner braces end its life before the method returns.
    GuestLocal ref(c, PackageEntryRef::kSize);
    st32(ref + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
    st32(ref + PackageEntryRef::kTable, 0);
    st32(ref + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
    c.icall_this(site(1), guest_addr::PackageEntryRef_Bind, ref.addr(), package,
                 ld32(self + ScheduledNotifierRec::kScheduleId));
    // If Bind answers zero, the count and schedule fields stay as they were, which after set-up
    // means a schedule of 0.
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::PackageEntryRef_GetItemWord, ref.addr(), 0u);
      st16(self + ScheduledNotifierRec::kCount, static_cast<uint16_t>(c.g_eax));
      c.icall_this(site(3), guest_addr::PackageEntryRef_GetItem, ref.addr(), 0u);
      uint32_t records = c.g_eax;
      uint32_t count = ld16(self + ScheduledNotifierRec::kCount);
      if (count != 0) {
        // One 12-byte entry is allocated for each record, so a count of 2 asks for 24 bytes.
        c.icall_cdecl(site(4), guest_addr::MemAlloc, ScheduleEntry::kSize * count, 0u);
        uint32_t schedule = c.g_eax;
        st32(self + ScheduledNotifierRec::kSchedule, schedule);
        for (uint32_t i = 0; i < ld16(self + ScheduledNotifierRec::kCount); ++i) {
          uint32_t rec = records + ScheduleRecord::kSize * i;
          // Keys are turned into slot numbers here, once. The step method uses the stored slot and
          // does not search again, so a child that changes slot later is not followed.
          c.call_this(site(5), ScheduledNotifier_FindSlotByKey, self, ld32(rec + ScheduleRecord::kKey));
          uint32_t entry = schedule + ScheduleEntry::kSize * i;
          st16(entry + ScheduleEntry::kSlot, c.ax());
          // The delay is copied as a raw word, which keeps the float's bits unchanged.
          st32(entry + ScheduleEntry::kDelay, ld32(rec + ScheduleRecord::kDelay));
          st16(entry + ScheduleEntry::kMessage, ld16(rec + ScheduleRecord::kMessage));
        }
      }
    }
  }
  c.ret(4);
}

// The creator leaves +1020 unset; the set-up clears it before it loads, so that an object
// without a timetable is known to have none.
GUEST_FUNCTION(0x187670, ScheduledNotifier_SetUp) {
  // Works in a fixed order: take the placement's values, clear and load the schedule, make the
  // slot 37 call, then arm the timer. The slot 37 call is made whether or not a schedule was
  // loaded.
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + ScheduledNotifierRec::kPlacement);
  if (node != 0) {
    st32(self + ScheduledNotifierRec::kBehaviour, ld32(node + NotifierPlacement::kBehaviour));
    uint32_t id = ld32(node + NotifierPlacement::kScheduleId);
    // A zero id in the placement does not overwrite the object's own id, so a value already stored
    // at +1024 stays in force.
    if (id != 0) st32(self + ScheduledNotifierRec::kScheduleId, id);
  }
  st32(self + ScheduledNotifierRec::kSchedule, 0);
  uint32_t id = ld32(self + ScheduledNotifierRec::kScheduleId);
  if (id != kNotifierNoId && (id & kNotifierSerial) != 0) {
    c.icall_this(site(1), guest_addr::ResourceNode_FindTypeRecord, node);
    c.call_this(site(2), ScheduledNotifier_LoadSchedule, self, c.g_eax);
  }
  c.vcall(site(3), self, kNotifierSlot37, 0u, 0u);
  // The field is read only after the slot 37 call, so the timer is armed from whatever schedule
  // the object holds at that point.
  uint32_t schedule = ld32(self + ScheduledNotifierRec::kSchedule);
  if (schedule != 0) {
    st16(self + ScheduledNotifierRec::kIndex, 0);
    // Arming takes two writes that belong together: the delay of entry 0 and the clock value at
    // which the wait starts. The step method repeats the same pair after it fires an entry.
    st32(self + ScheduledNotifierRec::kTimer + CountdownTimer::kRemaining, ld32(schedule + ScheduleEntry::kDelay));
    st32(self + ScheduledNotifierRec::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.g_eax = 2;
  c.ret(0);
}

// Fires at most one entry per call. An entry's delay is the wait before its own message, since the
// timer is loaded with the delay of the entry that kIndex names.
GUEST_FUNCTION(0x1876F0, ScheduledNotifier_Step) {
  uint32_t self = c.g_ecx;
  // The result is stored in the object first and read back at the end, so a change made to the
  // field during the calls between is what the caller receives.
  st32(self + ScheduledNotifierRec::kResult, 2);
  uint32_t schedule = ld32(self + ScheduledNotifierRec::kSchedule);
  if (schedule != 0) {
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + ScheduledNotifierRec::kTimer);
    // Just the value 1 in al counts as expiry; other answers leave the index and timer untouched.
    if (c.al() == 1) {
      uint32_t e = schedule + ScheduleEntry::kSize * ld16(self + ScheduledNotifierRec::kIndex);
      // The message is passed before the slot, the reverse of their order in the entry.
      c.icall_this(site(2), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
                   static_cast<uint32_t>(ld16(e + ScheduleEntry::kMessage)), static_cast<uint32_t>(ld16(e + ScheduleEntry::kSlot)));
      uint32_t next = ld16(self + ScheduledNotifierRec::kIndex) + 1u;
      // Wraps to the start, which makes the timetable cyclic. With a count of 2 the index goes 0,
      // 1, 0; with a count of 1 it stays at 0 and the same entry repeats.
      if (next >= ld16(self + ScheduledNotifierRec::kCount)) next = 0;
      st16(self + ScheduledNotifierRec::kIndex, static_cast<uint16_t>(next));
      st32(self + ScheduledNotifierRec::kTimer + CountdownTimer::kRemaining,
           ld32(schedule + ScheduleEntry::kSize * next + ScheduleEntry::kDelay));
      // The clock is stamped at the moment of firing, so time by which this step overran the
      // previous delay is not taken off the next one.
      st32(self + ScheduledNotifierRec::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
  }
  c.g_eax = ld32(self + ScheduledNotifierRec::kResult);
  c.ret(0);
}

// ---- a family class's set-up, state-2 entry and motion message --------------------------------

GUEST_FUNCTION(0x186C80, EntityFamilyE_SetUpD) {
  uint32_t self = c.g_ecx;
  stf32(self + EntityFamilyE::kMotion1356, 5.0f);
  stf32(self + EntityFamilyE::kMotion1368, 10.0f);
  stf32(self + EntityFamilyE::kMotion1400, 20.0f);
  stf32(self + EntityFamilyE::kReachRange, 4.0f);
  stf32(self + EntityFamilyE::kPathBand, 1.0f);
  st32(self + EntityFamilyE::kMotion1364, 0);
  st32(self + EntityFamilyE::kMotion1404, 0);
  st32(self + EntityFamilyE::kReachForward, 0);
  stf32(self + EntityFamilyE::kMotion1408, 10.0f);
  stf32(self + EntityFamilyE::kPauseDuration, 2.0f);
  // Sets bit 0 alone and keeps the other flags of the byte.
  st8(self + kEntryCFlags1343, static_cast<uint8_t>(ld8(self + kEntryCFlags1343) | 1));
  st32(self + kEntryCWord1324, 1);
  c.icall_this(site(1), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, EntityFamilyE::kAttachParam,
               EntityFamilyE::kAttachType);
  // The area record and the asset reference are created just for objects whose mode word is
  // non-zero; the attachment above is requested in either case.
  if (ld32(self + EntityFamilyE::kMode) != 0) {
    c.icall_this(site(2), guest_addr::GameObject_EnsureAreaRecord1176, self, ld32(self + EntityFamilyE::kHandleId), 0u);
    c.icall_this(site(3), guest_addr::GameObject_CreateAssetRef1168, self, ld32(self + EntityFamilyE::kAssetId));
  }
  c.g_eax = 2;
  c.ret(0);
}

// Runs the common state-2 entry, then picks one of ten blocks by the current animation id and lets
// the pending event steer it. There are three ways out before the blocks' shared ending: no model,
// a hook that takes over, and a jump to an unlisted address. On the first two the event word is
// left as it was.
GUEST_FUNCTION(0x186D40, EntityFamilyE_EnterState2C) {
  uint32_t self = c.g_ecx;
  GuestLocal p(c, Vec4::kSize);
  uint32_t P = p.addr();
  // P must be released before the return, so normal exits go through this helper.
  auto finish = [&](uint32_t v) {
    p.release();
    c.g_eax = v;
    c.ret(0);
  };
  // The reference point is fetched before the common entry runs, and the blocks below use that
  // earlier value.
  c.vcall(site(1), self, EntityFamilyE::kSlotReferencePoint, P);
  c.icall_this(site(2), guest_addr::GameObjectP_EnterState2, self);
  st32(self + EntityFamilyE::kState, c.g_eax);
  if (we5_model_item(self) == 0) return finish(EntityFamilyE::kNoModel);
  c.icall_this(site(3), guest_addr::GameObject_ApplyCameraAxes, self, self + EntityFamilyE::kParamBlock);
  // Hooks are tried in this order, 58, 60, 61, and not in the order of their bits. The first one
  // that answers non-zero in al ends the method with the stored state.
  const struct {
    uint8_t bit;
    uint32_t slot;
  } hooks[3] = {{0x01, 58}, {0x10, 60}, {0x04, 61}};
  for (uint32_t h = 0; h < 3; ++h) {
    if ((ld8(self + EntityFamilyE::kHookFlags) & hooks[h].bit) == 0) continue;
    c.vcall(site(4 + h), self, hooks[h].slot);
    if (c.al() != 0) return finish(ld32(self + EntityFamilyE::kState));
  }
  uint32_t a = ld32(self + EntityFamilyE::kCurrentAnimation);
  uint32_t base = guest_addr::EntityFamilyE_EnterState2C;
  // Block 9 is the default: an id outside both ranges and different from the direct one, such as
  // 0x09000300, ends up there.
  uint32_t target = base + kEntryCBlock[9];
  if (a == kEntryCDirect) {
    target = base + kEntryCBlock[3];
  } else if (a - kEntryCFirst <= kEntryCFirstSpan) {
    // Lookup has two stages: a byte table turns the id's offset into a small index, and a word
    // table turns that index into a block address.
    uint32_t pick = ld8(guest_data::EntityFamilyE_EnterState2C_CaseIndex + (a - kEntryCFirst));
    target = ld32(guest_data::EntityFamilyE_EnterState2C_JumpTable + 4 * pick);
  } else if (a - kEntryCSecond <= kEntryCSecondSpan) {
    uint32_t pick = ld8(guest_data::EntityFamilyE_EnterState2C_CaseIndexB + (a - kEntryCSecond));
    target = ld32(guest_data::EntityFamilyE_EnterState2C_JumpTableB + 4 * pick);
  }
  // The address is turned back into a block number so the blocks can be a switch. If it matches
  // none of the ten, block stays -1 and the default case jumps to the address itself.
  int block = -1;
  for (int k = 0; k < 10; ++k)
    if (base + kEntryCBlock[k] == target) block = k;
  uint32_t event = ld32(self + EntityFamilyE::kEventId);
  auto pause = [&] { c.vcall(site(7), self, EntityFamilyE::kSlotPause128, 10.0f); };
  auto peek = [&] {
    c.vcall(site(8), self, 34u, 0.1f);
    // The call leaves its answer on the floating-point stack. It is not needed here but must be
    // popped to keep that stack balanced.
    c.fpop();
  };
  auto query177 = [&] {
    c.vcall(site(9), self, EntityFamilyE::kSlotQuery177, P, 1.0f);
    return c.g_eax;
  };
  auto motion = [&] {
    // The target update has side effects beyond its answer being read, so it is run just for this
    // event; the pause follows when al comes back zero.
    if (event != 0x16000001) return;
    c.icall_this(site(10), guest_addr::GameObjectP_UpdateTargetInReach, self, P);
    if (c.al() == 0) pause();
  };
  switch (block) {
    case 0: c.vcall(site(11), self, 126u); break;
    case 1:
      peek();
      if (event == 0x16000008) {
        if (query177() > 2) {
          c.vcall(site(12), self, 133u, 0u);
        } else {
          pause();
        }
      }
      break;
    case 2: c.vcall(site(13), self, 155u); break;
    case 3: {
      // The point is passed by value as four raw words, not by address as in the other calls that
      // take P.
      c.vcall(site(14), self, EntityFamilyE::kSlotQuery184, ld32(P + Vec4::kX), ld32(P + Vec4::kY), ld32(P + Vec4::kZ),
              ld32(P + Vec4::kW));
      uint32_t answer = c.g_eax;
      // Just the low byte of the answer counts. The timed flag is a second chance, asked when the
      // first query says no.
      if ((answer & 0xFF) == 0) {
        c.icall_this(site(15), guest_addr::GameObjectP_CheckTimedFlag, self);
        answer = c.g_eax;
      }
      if ((answer & 0xFF) != 0) c.vcall(site(16), self, EntityFamilyE::kSlotStart131);
      break;
    }
    case 4: {
      peek();
      bool blocked = false;
      uint32_t ch = ld32(guest_data::ActiveCharacter);
      if (ch != 0) {
        c.icall_this(site(17), guest_addr::Character_TestFlags, ch, 0x203u);
        blocked = c.g_eax != 0;
      }
      // The order of the tests matters: query177 is a virtual call and is made only if the
      // character does not block and the rate is above the limit. A failure of any of the three
      // falls through to the motion handling.
      if (!blocked && ldf32(self + EntityFamilyE::kRate) > ldf32(guest_data::Float_30039C) && query177() > 2) {
        c.vcall(site(12), self, 133u, 0u);
        break;
      }
      motion();
      break;
    }
    case 5:
      peek();
      if (event == 0x16000001) pause();
      break;
    case 6: c.vcall(site(18), self, 161u, P); break;
    case 7: c.vcall(site(19), self, 59u); break;
    case 8:
      if (event == 0x16000001) pause();
      break;
    case 9:
      c.vcall(site(20), self, 32u);
      pause();
      break;
    default:
      p.release();
      c.ijump(target);
      return;
  }
  c.vcall(site(21), self, EntityFamilyE::kSlotAfterEntry);
  // The event is cleared after the slot call above, so that call can still read it.
  st32(self + EntityFamilyE::kEventId, 0);
  finish(ld32(self + EntityFamilyE::kState));
}

// Handles message 0x100 during animation 0x09000002. The target update runs on each such message,
// but the random delay is armed once, guarded by bit 0 of +1345. Both arguments are popped, though
// just the first is read.
GUEST_FUNCTION(0x187170, EntityFamilyE_HandleStepMessage) {
  uint32_t self = c.g_ecx;
  if (c.arg(0) == kEntryCStepMessage && ld32(self + EntityFamilyE::kCurrentAnimation) == kEntryCFirst) {
    GuestLocal p(c, Vec4::kSize);
    c.vcall(site(1), self, EntityFamilyE::kSlotReferencePoint, p.addr());
    c.icall_this(site(2), guest_addr::GameObjectP_UpdateTargetInReach, self, p.addr());
    if (c.al() != 0 && (ld8(self + kEntryCFlags1345) & kEntryCDelayArmed) == 0) {
      st8(self + kEntryCFlags1345, static_cast<uint8_t>(ld8(self + kEntryCFlags1345) | kEntryCDelayArmed));
      c.icall_this(site(3), guest_addr::Random_Float, guest_data::GameRandomSeed);
      // Random_Float answers on the floating-point stack, and fpop both reads and removes that
      // value.
      stf32(self + kEntryCDelayTimer + CountdownTimer::kRemaining, static_cast<float>(c.fpop()));
      st32(self + kEntryCDelayTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
  }
  c.ret(8);
}

// ---- small virtual methods ----------------------------------------------------------------------

GUEST_FUNCTION(0x1863B0, WorldEntity_GetSharedWord) {
  c.g_eax = ld32(guest_data::WorldEntity_SharedWord);
  c.ret(0);
}

// With a mode object present, this jumps rather than calls, so the target returns straight to this
// method's caller.
GUEST_FUNCTION(0x186530, WorldEntity_CapProgressCounter) {
  if (ld32(guest_data::CurrentThirteenModeObject) != 0) {
    c.ijump(guest_addr::GameProgress_CapInt4At32);
    return;
  }
  c.ret(0);
}

// Makes the slot 79 call when the hit's flags and the object's 0x8000 bit allow it, and answers 0
// in either case. Since 0x11 lies inside 0x8FF, flags of 0x11 pass both masks, while 0x02 passes
// just the first.
GUEST_FUNCTION(0x186540, WorldEntity_ReactToHit) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(c.arg(0) + ChainHitFlags::kFlags);
  if ((f & 0x8FF) != 0 && (ld32(self + EntityFamilyE::kObjectBits) & 0x8000) != 0 && (f & 0x11) != 0)
    c.vcall(site(1), self, EntityFamilyE::kSlotReact79);
  c.g_eax = 0;
  c.ret(4);
}

// Looks up a scene attachment point, sizes a 68-byte record from it and hands the record to the
// pool. Answers al = 0 if the point is not found; otherwise the pool's answer is still in eax on
// return.
GUEST_FUNCTION(0x187580, WorldEntity_EmitPooledEffect) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + EntityFamilyE::kSceneObject);
  GuestLocal point(c, AttachmentPointRecord::kSize);
  GuestLocal r(c, PooledEffect::kRecordSize);
  if (!we5_query_point(c, site(1), scene, 0x10000005u, point.addr(), AttachmentQuery::kFlagsPlain)) {
    // Locals are released in the reverse of the order they were made, here and at the normal end.
    r.release();
    point.release();
    c.set_al(0);
    c.ret(0);
    return;
  }
  // One size drives three fields. With a size of 8.0 and factors of 0.25 and 0.5, the scale is
  // 2.0, the second size 8.0 and the life 4.0.
  double s = ldf32(point + PooledEffect::kPointSize);
  c.icall_this(site(2), guest_addr::GameObject_GetPointPosition, self, r.addr());
  st32(r + PooledEffect::kWord32, 0);
  stf32(r + PooledEffect::kScale, static_cast<float>(c.fprec(s * ldf32(guest_data::FloatThreeTenths))));
  stf32(r + PooledEffect::kSize2, static_cast<float>(s));
  stf32(r + PooledEffect::kLife, static_cast<float>(c.fprec(s * ldf32(guest_data::FloatHalf))));
  st32(r + PooledEffect::kYaw, ld32(scene + SceneObjectApi::kYaw));
  // The bit pattern of the float nearest to two pi, stored as a word.
  st32(r + PooledEffect::kArc, 0x40C90FDBu);
  st32(r + PooledEffect::kWord56, 0);
  st32(r + PooledEffect::kWord60, 0);
  st16(r + PooledEffect::kCount, 20);
  st16(r + PooledEffect::kCountHigh, 0);
  c.icall_this(site(3), guest_addr::RecordPool_Add, guest_data::RecordPool, r.addr());
  r.release();
  point.release();
  c.ret(0);
}
