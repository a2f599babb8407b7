// The three-phase opponent: creation, construction and destruction, its one-line methods, the
// loading of its duration table and its set-up when it enters play.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"

namespace {

// Makes, destroys and sets up the opponent object in guest memory. Create allocates a block and
// runs Construct on it, which builds the base, the node set and two timers; Destruct undoes this
// in reverse. Init does the rest when the object enters play: it loads the durations, attaches a
// model item, turns the object, and fills the contact record, parameters and gauges. It then takes
// one of three ways: completed, which returns early, resumed at a recorded phase, or started
// fresh. Init needs a scene object and an active character to be present.
constexpr uint32_t kOpponentModelRecord = 0x0300003E;
constexpr uint32_t kOpponentFirstAnimation = 0x09000004;
constexpr uint32_t kOpponentStartObject = 0x04000110;
constexpr uint32_t kOpponentItemSlotBind = 6;       // the model item's binding method
// Also fixes the call sites: the loop in Init uses sites 6 to 8, and the rate call after it takes
// site 9.
constexpr uint32_t kOpponentItemSlots = 3;          // channel slots 0..2 set to (6, 1)
constexpr uint32_t kOpponentItemSlotByte = 6;
constexpr uint32_t kOpponentItemSlotHalf = 1;
constexpr uint32_t kOpponentItemKind = 124;         // byte of the model item
constexpr uint8_t kOpponentItemKindValue = 19;
constexpr float kOpponentItemRate = 60.0f;
constexpr float kOpponentRange = 120.0f;
constexpr uint32_t kOpponentGroupMask = 5;
constexpr uint32_t kOpponentResourceSlots = 4;
// Written into the contact record after it has been zeroed, as is the query word below.
constexpr uint32_t kOpponentContactMaskWord = 0xFFFFFFFFu;
constexpr uint32_t kOpponentContactQuery = 0x4000;
constexpr uint32_t kOpponentCompleted = 1;          // GameObject +952 bit 0
constexpr uint32_t kOpponentPhaseCompleted = 4;
// The record values run in step with the phases, so the phase is the value minus this one:
// 0x4A000023 gives phase 1.
constexpr uint32_t kOpponentRecordPhase0 = 0x4A000022;
constexpr uint32_t kOpponentRecordPhase2 = 0x4A000024;
constexpr uint32_t kOpponentStateStart = 0;
constexpr uint32_t kOpponentStateResume = 6;
// Lies above the phase range, so a missing record object falls into the fresh start without a test
// of its own.
constexpr uint32_t kOpponentNoRecord = 0xFFFFFFFFu;

// CreateTypedObject (key, model, DefaultOrientation, DefaultOrientation, 0, 1.0): both vectors by
// value.
void opponent_create_typed(GuestContext& c, uint32_t ret, uint32_t key, uint32_t model) {
  uint32_t v = guest_data::DefaultOrientation;
  // Twelve arguments in all: key, model, the same four vector words twice, then 0 and 1.0. The
  // vector words are passed as raw bits.
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, key, model, ld32(v + Vec4::kX), ld32(v + Vec4::kY),
                ld32(v + Vec4::kZ), ld32(v + Vec4::kW), ld32(v + Vec4::kX), ld32(v + Vec4::kY), ld32(v + Vec4::kZ),
                ld32(v + Vec4::kW), 0u, 1.0f);
}

}  // namespace

// EAX = the new object, or 0 when the heap has no block for it.
GUEST_FUNCTION(0xB1DC0, TwentyFiveStateObject_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::TwentyFiveStateObject_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TwentyFiveStateObject::kSize, 0u);
  uint32_t block = c.g_eax;
  // State 0 spans the constructor call, so the unwind handler knows that a block has been
  // allocated by then.
  guest_eh_set_state(eh, 0);
  uint32_t made = 0;
  // A failed allocation skips the constructor and leaves the answer at 0.
  if (block != 0) {
    c.call_this(site(2), TwentyFiveStateObject_Construct, block);
    made = c.g_eax;
  }
  guest_eh_unlink(c, eh);
  c.g_eax = made;
  c.ret(0);
}

// Reached only through the title's data.
GUEST_FUNCTION(0xB1E20, TwentyFiveStateObject_CreateForwarder) {
  // There is no c.ret here: the one inside TwentyFiveStateObject_Create already returns to this
  // function's caller, and a second would pop the guest stack once too often.
  TwentyFiveStateObject_Create();
}

// EAX = this.
GUEST_FUNCTION(0xB1230, TwentyFiveStateObject_Construct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::TwentyFiveStateObject_Construct_Unwind);
  // The base has to be built before state 0 is set, since from there on the unwind handler has a
  // finished base to deal with.
  c.icall_this(site(1), guest_addr::EventObjectBase_Construct, self);
  guest_eh_set_state(eh, 0);
  // Written after the base constructor, so that this class's method table is the one that stays in
  // the object.
  st32(self, guest_data::TwentyFiveStateObject_vtable);
  c.icall_this(site(2), guest_addr::LinkedNodeSet_Construct, self + TwentyFiveStateObject::kNodeSet);
  // Read once, so both timers start with the same clock word and no time remaining.
  uint32_t clock = ld32(guest_data::GameClock);
  st32(self + TwentyFiveStateObject::kGuardTimer + CountdownTimer::kRemaining, 0);
  st32(self + TwentyFiveStateObject::kGuardTimer + CountdownTimer::kLastClock, clock);
  st32(self + TwentyFiveStateObject::kHoldTimer + CountdownTimer::kRemaining, 0);
  st32(self + TwentyFiveStateObject::kHoldTimer + CountdownTimer::kLastClock, clock);
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xB12D0, TwentyFiveStateObject_DeletingDestructor) {
  deleting_dtor(c, site, TwentyFiveStateObject_Destruct);
}

// The node set's sounds are stopped (without force), then the game-object base is destructed.
GUEST_FUNCTION(0xB12F0, TwentyFiveStateObject_Destruct) {
  uint32_t self = c.g_ecx;
  // Shares the constructor's unwind handler, because in state 0 both functions have the same thing
  // left to undo: the base.
  uint32_t eh = guest_eh_link(c, guest_addr::TwentyFiveStateObject_Construct_Unwind);
  guest_eh_set_state(eh, 0);
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + TwentyFiveStateObject::kNodeSetSounds, 0u);
  // Unlinked before the base destructor runs, so the handler covers only the stopping of the
  // sounds and cannot act on a base already being destructed.
  guest_eh_unlink(c, eh);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0xB12C0, TwentyFiveStateObject_GetClassDescriptor) {
  c.g_eax = guest_data::TwentyFiveStateObject_TypeDescriptor;
  c.ret(0);
}

// (mask): EAX = query flags AND mask, the whole word.
GUEST_FUNCTION(0xB12B0, TwentyFiveStateObject_TestFlags) {
  // The answer is the matching bits, not 0 or 1: flags 0x105 with mask 0x103 give 0x101. Callers
  // should test for nonzero.
  c.g_eax = ld32(c.g_ecx + GameObject::kQueryFlags) & c.arg(0);
  c.ret(4);
}

// Item 0 of entry 0x1400002C of the package 0x0100008E, 384 bytes, into the table. A failed bind
// leaves the table as it was.
GUEST_FUNCTION(0xB04E0, TwentyFiveStateObject_LoadDurationTable) {
  uint32_t self = c.g_ecx;
  {
    // The reference lives on the guest stack only within this block; its space must be given back
    // before c.ret, which expects the return address on top.
    GuestLocal ref(c, WordPair::kSize);
    // The reference is built by hand, with its method table and an empty table pointer, before the
    // bind uses it.
    st32(ref + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
    st32(ref + PackageEntryRef::kTable, 0);
    c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, TwentyFiveIds::kDurationPackage);
    uint32_t package = c.g_eax;
    c.icall_this(site(2), guest_addr::PackageEntryRef_Bind, ref.addr(), package, TwentyFiveIds::kDurationEntry);
    if (c.g_eax != 0) {
      c.icall_this(site(3), guest_addr::PackageEntryRef_GetItem, ref.addr(), 0u);
      uint32_t item = c.g_eax;
      // An entry without item 0 would have the table copied from guest address 0: it is left as
      // it was instead, as after a failed bind.
      if (item != 0) {
        // The rows lie end to end in the item with the same layout as in the object, so the item
        // must hold all 384 bytes.
        for (uint32_t row = 0; row < DurationTable::kRows; ++row) {
          guest_copy(self + TwentyFiveStateObject::kDurations + row * DurationTable::kRowSize,
                     item + row * DurationTable::kRowSize, DurationTable::kRowSize);
        }
      }
    }
  }
  // Nothing tells the caller whether the table was loaded; Init carries on in either case.
  c.ret(0);
}

// EAX = 2, or -1 when the encounter was completed before.
GUEST_FUNCTION(0xB1450, TwentyFiveStateObject_Init) {
  uint32_t self = c.g_ecx;
  // Comes before the completed check, so the table is loaded on each of Init's ways out.
  c.call_this(site(1), TwentyFiveStateObject_LoadDurationTable, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  st32(scene + SceneObjectApi::kCurrentAnimation, kOpponentFirstAnimation);

  c.icall_cdecl(site(2), guest_addr::NewObject396);
  uint32_t item = c.g_eax;
  // Without a model item the set-up goes on; only the steps that concern the item are skipped.
  if (item != 0) {
    c.icall_cdecl(site(3), guest_addr::SortedKeyTable_Find, TwentyFiveIds::kDurationPackage);
    uint32_t package = c.g_eax;
    c.icall_this(site(4), guest_addr::SceneObject_Attach, scene, item);
    // The model record is looked up in the same package that holds the duration table.
    c.vcall(site(5), item, kOpponentItemSlotBind, package, kOpponentModelRecord);
    for (uint32_t i = 0; i < kOpponentItemSlots; ++i) {
      c.icall_this(site(6 + i), guest_addr::AnimatedModel_SetChannelPruning, item, i, kOpponentItemSlotByte,
                   kOpponentItemSlotHalf);
    }
    st8(item + kOpponentItemKind, kOpponentItemKindValue);
    c.icall_this(site(9), guest_addr::RateNode_SetRate, item, kOpponentItemRate);
  }

  // Face away from the active character.
  uint32_t sp = scene + SceneObjectApi::kPosition;
  uint32_t cp = ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition;
  // The offset stays on the x87 stack into the arctangent.
  double dx = c.fprec_sub(ldf32(sp + Vec4::kX), ldf32(cp + Vec4::kX));
  // The offset runs from the character to the opponent, which makes the yaw point away. With the
  // opponent at (5, 0, 0) and the character at the origin, dx = 5 and dz = 0 give a quarter turn,
  // towards +X.
  double dz = c.fprec_sub(ldf32(sp + Vec4::kZ), ldf32(cp + Vec4::kZ));
  uint32_t rot = scene + SceneObjectApi::kRotation;
  st32(rot + Vec4::kX, 0);
  st32(rot + Vec4::kZ, 0);
  st32(rot + Vec4::kW, 0);
  c.fpush(dx);
  c.fpush(dz);
  x87_op_fpatan(c);
  stf32(scene + SceneObjectApi::kYaw, static_cast<float>(c.fpop()));
  // Cleared once the rotation has changed, since world data worked out from the old rotation no
  // longer fits.
  st8(scene + SceneObjectApi::kWorldValid, 0);

  stf32(self + TwentyFiveStateObject::kTurnWeight, 1.0f);
  // The zero fill has to come first, as it would wipe the mask and query words set below. The
  // sweep's hit report passes this same record to its touch test.
  guest_fill32(self + TwentyFiveStateObject::kContact, 0, TwentyFiveStateObject::kContactWords);
  st32(self + TwentyFiveStateObject::kContact + OpponentContact::kMask, kOpponentContactMaskWord);
  st32(self + TwentyFiveStateObject::kContact + OpponentContact::kQueryFlags, kOpponentContactQuery);
  st32(self + TwentyFiveStateObject::kContact + OpponentContact::kWord60, 0);
  c.icall_this(site(10), guest_addr::EventObjectBase_SetNormalCameraMode, self);
  if (scene != 0) {
    c.icall_this(site(11), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kOpponentGroupMask);
  }
  uint32_t params = self + TwentyFiveStateObject::kParams;
  // Keeps a null base null instead of turning it into a small nonzero address.
  uint32_t words = params != 0 ? self + TwentyFiveStateObject::kParamsWords : 0;
  st32(scene + OpponentScene::kParamsWords, words);
  uint16_t flags = ld16(scene + OpponentScene::kFlags);
  // The flag bit follows the pointer stored above, set when it is nonzero and cleared otherwise;
  // the other bits of the halfword are kept.
  flags = words != 0 ? static_cast<uint16_t>(flags | OpponentScene::kHasParams)
                     : static_cast<uint16_t>(flags & ~OpponentScene::kHasParams);
  st16(scene + OpponentScene::kFlags, flags);
  c.vcall(site(12), self, TwentyFiveStateObject::kSlotParams, params);
  stf32(self + TwentyFiveStateObject::kFloat1040, kOpponentRange);
  stf32(self + TwentyFiveStateObject::kCameraDistance, kOpponentRange);
  stf32(self + TwentyFiveStateObject::kGauge, 1.0f);
  // The HUD's copy gets the same value as the object's own gauge, so the two agree from the start.
  stf32(ld32(guest_data::GameStateInGameScreen) + OpponentHud::kGauge, 1.0f);
  c.icall_this(site(13), guest_addr::SetUpItemGroup47, self + TwentyFiveStateObject::kNodeSet, self);
  c.icall_this(site(14), guest_addr::GameObject_SetFlags, self, 1u);
  // These four fields are set ahead of the completed check because that path returns early and
  // never reaches the resets further down.
  st32(self + TwentyFiveStateObject::kPhase, 0);
  st32(self + TwentyFiveStateObject::kStep, 0);
  st8(self + TwentyFiveStateObject::kTriggerPending, 0);
  st8(self + TwentyFiveStateObject::kAreaPackagesHeld, 0);

  if ((ld8(self + GameObject::kWord952) & kOpponentCompleted) != 0) {
    // The phase is stored before the gauge is synchronised, the same order as on the resume path.
    st32(self + TwentyFiveStateObject::kPhase, kOpponentPhaseCompleted);
    c.icall_this(site(15), guest_addr::TwentyFiveStateObject_SyncPhaseGauge, self);
    c.icall_this(site(16), guest_addr::TwentyFiveStateObject_AdvanceStage, self);
    // Slots 0 to 3 use sites 17 to 20; the answers are not used.
    for (uint32_t slot = 0; slot < kOpponentResourceSlots; ++slot) {
      c.icall_this(site(17 + slot), guest_addr::RegisteredObject_GetResourceData, self, slot, 1u);
    }
    // Leaving here means that the behaviour state and the fields reset at the end of this method
    // are not written.
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }

  st32(self + TwentyFiveStateObject::kPhase, 0);
  c.icall_this(site(21), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, TwentyFiveIds::kAreaKey,
               0u);
  uint32_t so = c.g_eax;
  uint32_t v = kOpponentNoRecord;
  if (so != 0) {
    c.icall_this(site(22), guest_addr::SmallObject_GetRecordValue, so);
    v = c.g_eax;
  }
  // The comparison is unsigned and both ends count. A value of 0x4A000024 resumes at phase 2 in
  // state 6; one outside the range keeps phase 0 and starts in state 0.
  if (v >= kOpponentRecordPhase0 && v <= kOpponentRecordPhase2) {
    st32(self + TwentyFiveStateObject::kPhase, v - kOpponentRecordPhase0);
    st32(self + GameObject::kBehaviourState, kOpponentStateResume);
    c.icall_this(site(23), guest_addr::TwentyFiveStateObject_SyncPhaseGauge, self);
    // kAreaPackagesHeld was cleared above, before this call; clearing it afterwards could lose
    // what the call records.
    c.icall_this(site(24), guest_addr::TwentyFiveStateObject_AcquireAreaPackages, self);
  } else {
    opponent_create_typed(c, site(25), TwentyFiveIds::kAreaKey, kOpponentStartObject);
    st32(self + GameObject::kBehaviourState, kOpponentStateStart);
  }

  st8(self + TwentyFiveStateObject::kHitTaken, 0);
  st8(self + TwentyFiveStateObject::kRecovering, 0);
  st8(self + TwentyFiveStateObject::kPhaseOneSeen, 0);
  st8(self + TwentyFiveStateObject::kPhaseClosed, 0);
  // This id has its own "none" value, unlike the three ids below, which start at 0.
  st32(self + TwentyFiveStateObject::kSpawnedObjectId, TwentyFiveStateObject::kNoSpawnedObject);
  // The zero target and the countdown of -1 are the values the sweep also restores on expiry, so
  // the first sweep and later ones begin alike.
  guest_fill32(self + TwentyFiveStateObject::kSweepTarget, 0, 4);
  stf32(self + TwentyFiveStateObject::kRetargetCountdown, -1.0f);
  st32(self + TwentyFiveStateObject::kHeldObjectId, 0);
  st32(self + TwentyFiveStateObject::kEndObjectId, 0);
  st32(self + TwentyFiveStateObject::kPhaseTwoObjectId, 0);
  uint32_t now = ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  // Starts from the character's present position, so a later comparison does not measure from the
  // origin.
  guest_copy(self + TwentyFiveStateObject::kLastCharPos, now, Vec4::kSize);
  st32(self + TwentyFiveStateObject::kRepeatCount, 0);
  st32(self + TwentyFiveStateObject::kVolleyCount, 0);
  // Called last, when the fields above have their starting values. EAX is set afterwards, since
  // the call may overwrite it.
  c.vcall(site(26), self, TwentyFiveStateObject::kSlot37, 1u, 0u);
  c.g_eax = 2;
  c.ret(0);
}
