// The transition task that moves the game between places, and the requests and queries that
// game code makes about it on GameState.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/common/deleting_dtor.h"
#include "title/game/game_state/game_state.h"
#include "title/game/game_state/small_object.h"
#include "title/game/game_state/task_node.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/ramp.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

// Requests and TransitionTask_Update use this task through GameState. The result can be 0 when
// there is no transition; some queries test for that, while the requests read and write through it
// directly, so they need the task to exist first.
uint32_t transition_of(uint32_t game_state) { return ld32(game_state + GameState::kTransition); }

uint32_t first_child(uint32_t node) { return ld32(node + TaskNodeRec::kChildren + TaskList::kFirst); }

bool is_idle(uint32_t transition) { return ld32(transition + TransitionTask::kState) == TransitionTask::kStateIdle; }

// True for a node that is back in its initial state with its request word set. The open and close
// requests use this to spot a child already on its way out, and the update uses it to see that the
// return target has finished closing.
bool closing_requested(uint32_t node) {
  return ld32(node + TaskNodeRec::kState) == TaskNodeRec::kStateInitial && ld32(node + TaskNodeRec::kRequested) != 0;
}

// The ramp at +624 of the object a pointer word holds, or 0 without one.
uint32_t held_ramp(uint32_t pointer_word) {
  uint32_t holder = ld32(pointer_word);
  // The ramp is embedded in the holder, so this is an address computed from the holder and not a
  // loaded pointer. The result is 0 only because a missing holder is tested first.
  return holder != 0 ? holder + FadeHolder::kRamp : 0u;
}

// The parameter block a request writes; the return target and the minimum time stay unless the
// request sets them itself.
struct TransitionParams {
  // A ramp of 0 means no fade. A destination of 0 together with a record means that
  // TransitionTask_Update works out the destination from the record; 0 for both means going
  // nowhere.
  uint32_t ramp, pause_with_screen, reset_world, destination, record, hold;
};

// Makes no idle test itself, so callers that must not disturb a running transition test first. The
// elapsed time is not reset here either; the update restarts it once a return target is ready.
// Storing the start state is what sets the update in motion.
void transition_write(uint32_t t, const TransitionParams& p) {
  st32(t + TransitionTask::kRamp, p.ramp);
  st32(t + TransitionTask::kPauseWithScreen, p.pause_with_screen);
  st32(t + TransitionTask::kResetWorld, p.reset_world);
  st32(t + TransitionTask::kDestination, p.destination);
  st32(t + TransitionTask::kRecord, p.record);
  st32(t + TransitionTask::kHold, p.hold);
  st32(t + TransitionTask::kRepeat, 0);
  st32(t + TransitionTask::kWord152, 0);
  st32(t + TransitionTask::kState, TransitionTask::kStateStart);
}

// A load of a progress record through the overlay's fade.
bool transition_begin_load(uint32_t t, uint32_t record) {
  if (!is_idle(t)) return false;
  // The destination stays 0 because the switch state replaces it with the area registered for the
  // loaded progress. Without an overlay object the ramp is 0, and the update pauses and switches
  // at once instead of fading.
  transition_write(t, {held_ramp(guest_data::OverlayObjectPtr), 1, 1, 0, record, 0});
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x1FAD0, TransitionTask_InitFields) {
  uint32_t self = c.g_ecx;
  // The minimum time is a float, and zeroing its word gives 0.0f, so one integer loop can clear
  // the whole group.
  for (uint32_t field : {TransitionTask::kRamp, TransitionTask::kPauseWithScreen, TransitionTask::kResetWorld,
                         TransitionTask::kDestination, TransitionTask::kRecord, TransitionTask::kHold,
                         TransitionTask::kRepeat, TransitionTask::kWord152, TransitionTask::kElapsed,
                         TransitionTask::kWord164, TransitionTask::kReturnTarget, TransitionTask::kMinimumTime}) {
    st32(self + field, 0);
  }
  // The state and the sound bank have their own named empty values, so they are stored apart from
  // the zeroed fields. Requests are accepted only while the state is idle, so a new task must
  // begin there.
  st32(self + TransitionTask::kState, TransitionTask::kStateIdle);
  st32(self + TransitionTask::kSoundBank, TransitionTask::kNoBank);
  c.ret(0);
}

GUEST_FUNCTION(0x20B40, TransitionTask_ctor) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  // Stored after the TaskNode_InitFields call, so the first word ends up as this class's vtable
  // whatever that call leaves there.
  st32(self, guest_data::TransitionTask_vtable);
  c.call_this(site(2), TransitionTask_InitFields, self);
  c.g_eax = self;
  c.ret(0);
}

// The title keeps an exception frame around the construction whose handler no document gives; no
// exception reaches it here, so it stays out.
GUEST_FUNCTION(0x20C30, TransitionTask_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, TransitionTask::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips the constructor and returns 0 in EAX. Otherwise the constructor
  // hands the block back in EAX.
  if (block != 0) {
    c.call_this(site(2), TransitionTask_ctor, block);
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

// The class-specific cleanup is not part of destruction: the sound bank is popped by
// TransitionTask_Release, which has to run before this.
GUEST_FUNCTION(0x20C10, TransitionTask_DeletingDtor) {
  deleting_dtor(c, site, guest_addr::TaskNode_RestoreVtable);
}

// ---------------------------------------------------------------------------------------------
// The transition task's own methods
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x1FF80, TransitionTask_CountChildrenInState3) {
  uint32_t count = 0;
  for (uint32_t link = first_child(c.g_ecx); link != 0; link = ld32(link + TaskLink::kNext)) {
    // The callback is given the link itself, not the owner stored in it, unlike the other child
    // walks here, which load the owner first.
    c.icall_cdecl(site(1), guest_addr::TaskNode_IsInStateCallback, link, TaskNodeRec::kStateSettled);
    if (c.g_eax != 0) ++count;
  }
  c.g_eax = count;
  c.ret(0);
}

// Keeps the sound bank of the place the transition holds pushed: the first small object's, or
// the one at the active character's.
GUEST_FUNCTION(0x1FEA0, TransitionTask_SelectSoundBank) {
  uint32_t self = c.g_ecx;
  uint32_t chosen = TransitionTask::kNoBank;
  uint32_t count = 0;
  for (uint32_t link = first_child(self); link != 0; link = ld32(link + TaskLink::kNext)) {
    uint32_t child = ld32(link + TaskLink::kOwner);
    // Virtual slot 0 yields the class descriptor, and the chain test lets through small objects
    // and classes derived from them. Children of other kinds have no sound bank field to read.
    c.vcall(site(1), child, 0);
    if (!class_chain_contains(c.g_eax, guest_data::SmallObject_ClassDescriptor)) continue;
    uint32_t bank = ld32(child + SmallObject::kSoundBank);
    if (bank == SmallObject::kNone) continue;
    // The first child with a bank is the default, and a later one replaces it only if the active
    // character is there. With A holding bank 3 and B holding bank 5, a character in B gives 5,
    // and a character in A or in neither gives 3.
    if (count == 0) {
      chosen = bank;
    } else {
      c.icall_cdecl(site(2), guest_addr::FindSmallObjectAtCharacter, 0u);
      if (c.g_eax == child) chosen = bank;
    }
    ++count;
  }
  uint32_t current = ld32(self + TransitionTask::kSoundBank);
  if (count != 0) {
    // The stack is touched only when the choice changes, so running this each update does not pile
    // up pushes. The old bank is popped before the new one goes on, which keeps at most one bank
    // of this task on the stack.
    if (current != chosen) {
      if (current != TransitionTask::kNoBank) c.icall_this(site(3), guest_addr::SoundBankStack_Pop, guest_data::SoundStack, current);
      c.icall_this(site(4), guest_addr::SoundBankStack_Push, guest_data::SoundStack, chosen);
      st32(self + TransitionTask::kSoundBank, chosen);
    }
  } else if (current != TransitionTask::kNoBank) {
    // No child has a bank any more, so the one this task pushed is taken off and forgotten.
    c.icall_this(site(5), guest_addr::SoundBankStack_Pop, guest_data::SoundStack, current);
    st32(self + TransitionTask::kSoundBank, TransitionTask::kNoBank);
  }
  // The calls above may have changed ECX, so self is put back before the tail jump. The return
  // value is whatever the jump target produces.
  c.g_ecx = self;
  c.ijump(guest_addr::RegisteredObject_DefaultFalse);
}

GUEST_FUNCTION(0x20BC0, TransitionTask_Release) {
  uint32_t self = c.g_ecx;
  uint32_t bank = ld32(self + TransitionTask::kSoundBank);
  // The pushed bank has to leave the stack before the base release runs. Storing the empty value
  // afterwards keeps a second release from popping it again.
  if (bank != TransitionTask::kNoBank) {
    c.icall_this(site(1), guest_addr::SoundBankStack_Pop, guest_data::SoundStack, bank);
    st32(self + TransitionTask::kSoundBank, TransitionTask::kNoBank);
  }
  c.g_ecx = self;
  c.ijump(guest_addr::TaskNode_ReleaseAsset);
}

// Refuses with 0 while a transition is under way. When idle, ECX still holds self, so the tail
// jump passes the task on and its target supplies the result.
GUEST_FUNCTION(0x20BF0, TransitionTask_CloseIfIdle) {
  if (!is_idle(c.g_ecx)) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.ijump(guest_addr::TaskNode_BroadcastSlot4);
}

// ---------------------------------------------------------------------------------------------
// Requests and queries on GameState
// ---------------------------------------------------------------------------------------------

// (destination, ramp).
GUEST_FUNCTION(0x1FCE0, GameState_BeginTransition) {
  uint32_t t = transition_of(c.g_ecx);
  uint32_t started = 0;
  if (is_idle(t)) {
    transition_write(t, {c.arg(1), 1, 1, c.arg(0), 0, 0});
    // The return target takes effect in the update only when there is also a ramp. With a ramp of
    // 0 it is stored but not shown, though GameState_CheckReturnTarget still reports it until
    // completion clears it.
    st32(t + TransitionTask::kReturnTarget, guest_data::InterimScreen);
    stf32(t + TransitionTask::kMinimumTime, 0.0f);
    started = 1;
  }
  c.g_eax = started;
  c.ret(8);
}

// (package key, record value, ramp): a transition into the package's first area.
GUEST_FUNCTION(0x1FD60, GameState_EnterSmallObject) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t record_value = c.arg(1);
  uint32_t ramp = c.arg(2);
  // A second key of 0 asks for the package as a whole and not for one of its sections.
  c.icall_this(site(1), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, key, 0u);
  uint32_t area = c.g_eax;
  if (area == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  // The empty value leaves the area's record as it was. Any other value is written before the
  // transition is requested, so it stays written even if that request is refused.
  if (record_value != SmallObject::kNone) {
    c.icall_this(site(2), guest_addr::SmallObjectRecord_Set, ld32(area + SmallObject::kRecord), record_value, 0u);
  }
  // EAX is not touched after this call, so the caller gets 1 or 0 straight from
  // GameState_BeginTransition.
  c.call_this(site(3), GameState_BeginTransition, self, area, ramp);
  c.ret(12);
}

// (record): a load that stops before its completion until the hold is released.
GUEST_FUNCTION(0x1FBF0, GameState_BeginLoadHeld) {
  uint32_t t = transition_of(c.g_ecx);
  uint32_t started = 0;
  if (is_idle(t)) {
    // The final 1 is the hold and the leading 0 the missing ramp. Without a ramp the update
    // ignores any return target, goes through the switch and then waits just before starting the
    // destination until GameState_ReleaseTransitionHold is called.
    transition_write(t, {0, 1, 1, 0, c.arg(0), 1});
    started = 1;
  }
  c.g_eax = started;
  c.ret(4);
}

// Uses the return target and minimum time as they stand. A completed transition clears both, so
// after one this load fades without a return screen unless a caller has set one.
GUEST_FUNCTION(0x1FC50, GameState_BeginLoad) {
  c.g_eax = transition_begin_load(transition_of(c.g_ecx), c.arg(0)) ? 1u : 0u;
  c.ret(4);
}

// (record): a load shown through the load-return area for at least four seconds.
GUEST_FUNCTION(0x1FCC0, GameState_BeginLoadVia43aa88) {
  uint32_t t = transition_of(c.g_ecx);
  // Both fields are stored before the idle test inside transition_begin_load, so they change
  // whether or not the load is accepted. EAX alone tells the caller which it was.
  st32(t + TransitionTask::kReturnTarget, guest_data::LoadReturnArea);
  stf32(t + TransitionTask::kMinimumTime, TransitionTimes::kLoadReturnSeconds);
  c.g_eax = transition_begin_load(t, c.arg(0)) ? 1u : 0u;
  c.ret(4);
}

// A load of the live game progress through the interim screen.
GUEST_FUNCTION(0x20190, GameState_TransitionTo43ace8) {
  uint32_t t = transition_of(c.g_ecx);
  st32(t + TransitionTask::kReturnTarget, guest_data::InterimScreen);
  stf32(t + TransitionTask::kMinimumTime, 0.0f);
  // The record is the live progress object itself, so the assignment in the switch state has the
  // same object as source and target, and the destination comes from the progress as it stands.
  c.g_eax = transition_begin_load(t, guest_data::GameProgress) ? 1u : 0u;
  c.ret(0);
}

// Leaves the current place for none, whatever the transition is doing. EAX = the transition.
GUEST_FUNCTION(0x1FDB0, GameState_BeginUnload) {
  uint32_t t = transition_of(c.g_ecx);
  // With neither destination nor record, the update pauses, resets the world and returns to idle
  // in the switch state. Unlike the other requests there is no idle test, so a transition in
  // progress is overwritten.
  transition_write(t, {0, 1, 1, 0, 0, 0});
  c.g_eax = t;
  c.ret(0);
}

// (node): opens node as the destination unless it already is a child of the transition.
GUEST_FUNCTION(0x201F0, GameState_OpenNode) {
  uint32_t t = transition_of(c.g_ecx);
  uint32_t node = c.arg(0);
  // Only the call is needed here; the value it returns is not used.
  c.vcall(site(1), node, SmallObject::kSlotName);
  uint32_t result = 0;
  uint32_t link = first_child(t);
  while (link != 0 && ld32(link + TaskLink::kOwner) != node) link = ld32(link + TaskLink::kNext);
  if (link != 0) {
    // An open request for a child with the closing flag set breaks the precondition and stops the
    // title.
    if ((ld32(node + TaskNodeRec::kFlags) & TaskNodeRec::kFlagClosing) != 0) {
      title_precondition_stop("GameState_OpenNode: the node is closing", site.entry);
    }
    // A child that is already open counts as success, but one that is closing down is refused, and
    // the caller has to ask again later.
    result = closing_requested(node) ? 0u : 1u;
  } else if (is_idle(t)) {
    // With no ramp, pause or reset, the update goes from start directly to waiting for the
    // destination. The world is kept and the other children are not asked to close.
    transition_write(t, {0, 0, 0, node, 0, 0});
    result = 1;
  }
  c.g_eax = result;
  c.ret(4);
}

// Adds the node as a child directly, without an idle test and without changing the transition's
// state or destination.
GUEST_FUNCTION(0x201C0, GameState_AddToTransition) {
  uint32_t t = transition_of(c.g_ecx);
  uint32_t node = c.arg(0);
  c.vcall(site(1), node, SmallObject::kSlotName);
  c.icall_this(site(2), guest_addr::TaskNode_AddChildNotifying, t, node, 0u);
  c.ret(4);
}

// (node): asks a child of the transition to close. EAX = 1 when it is a child.
GUEST_FUNCTION(0x20280, GameState_PokeChildNode) {
  uint32_t t = transition_of(c.g_ecx);
  uint32_t node = c.arg(0);
  uint32_t link = first_child(t);
  while (link != 0 && ld32(link + TaskLink::kOwner) != node) link = ld32(link + TaskLink::kNext);
  uint32_t result = 0;
  // The node is tested as well because a 0 argument would match a link whose owner is 0.
  if (link != 0 && node != 0) {
    result = 1;
    // The close call is left out when closing is already requested or under way. The result is
    // still 1, since it reports membership and not whether a request was sent.
    if (!closing_requested(node) && (ld32(node + TaskNodeRec::kFlags) & TaskNodeRec::kFlagClosing) == 0) {
      c.vcall(site(1), node, GameState::kSlotClose, 0u);
    }
  }
  c.g_eax = result;
  c.ret(4);
}

// (except): asks every other child of the transition to close. EAX = how many were asked.
GUEST_FUNCTION(0x1FB60, GameState_PokeOtherChildren) {
  uint32_t except = c.arg(0);
  uint32_t count = 0;
  // The next link is read after the close call, so closing a child must leave its link readable.
  // Passing 0 for the exception asks all children. Those already closing are asked and counted
  // too, which lets the update treat the count as children still present.
  for (uint32_t link = first_child(transition_of(c.g_ecx)); link != 0; link = ld32(link + TaskLink::kNext)) {
    uint32_t owner = ld32(link + TaskLink::kOwner);
    if (owner == except) continue;
    ++count;
    c.vcall(site(1), owner, GameState::kSlotClose, 0u);
  }
  c.g_eax = count;
  c.ret(4);
}

GUEST_FUNCTION(0x1FB30, GameState_ReleaseTransitionHold) {
  uint32_t t = transition_of(c.g_ecx);
  // Nothing completes here. The next update that finds the destination prepared goes past the hold
  // and starts it.
  st32(t + TransitionTask::kHold, 0);
  c.g_eax = t;
  c.ret(0);
}

GUEST_FUNCTION(0x1FB40, GameState_CanPrepareTransition) {
  uint32_t t = transition_of(c.g_ecx);
  // Children may prepare only while the transition is in its closing state; in the others the
  // answer is 0. Within that state the answer comes from TaskNode_CanPrepareChildren.
  if (ld32(t + TransitionTask::kState) != TransitionTask::kStateClosing) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::TaskNode_CanPrepareChildren, t, 0u);
  c.ret(0);
}

GUEST_FUNCTION(0x1FDF0, GameState_IsTransitionBusy) {
  uint32_t t = transition_of(c.g_ecx);
  // A missing transition counts as not busy.
  c.g_eax = t != 0 && !is_idle(t) ? 1u : 0u;
  c.ret(0);
}

GUEST_FUNCTION(0x200C0, GameState_IsChildInState3) {
  uint32_t self = c.g_ecx;
  uint32_t t = transition_of(self);
  // Two kinds of state are compared: the task node state of both GameState and the transition must
  // be settled, and the transition's own step must be idle as well.
  c.g_eax = ld32(self + TaskNodeRec::kState) == TaskNodeRec::kStateSettled && t != 0 &&
                    ld32(t + TaskNodeRec::kState) == TaskNodeRec::kStateSettled && is_idle(t)
                ? 1u
                : 0u;
  c.ret(0);
}

// 1 while the game is paused or a return target is up.
GUEST_FUNCTION(0x20370, GameState_CheckReturnTarget) {
  uint32_t self = c.g_ecx;
  uint32_t t = transition_of(self);
  uint32_t result;
  if ((ld32(self + GameState::kFlags) & GameState::kFlagPaused) != 0) {
    result = 1;
  } else {
    // The field is set from the request until completion, so this is already 1 before the target
    // has been added as a child.
    result = t != 0 && ld32(t + TransitionTask::kReturnTarget) != 0 ? 1u : 0u;
  }
  c.g_eax = result;
  c.ret(0);
}

GUEST_FUNCTION(0x1FFD0, GameState_AnyTransitionChildRunning) {
  uint32_t t = transition_of(c.g_ecx);
  if (t == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.call_this(site(1), TransitionTask_CountChildrenInState3, t);
  // Turns the count into 0 or 1, so two settled children still give 1.
  c.g_eax = c.g_eax != 0 ? 1u : 0u;
  c.ret(0);
}

// (package key, record value, section key): travels to the area of the keys, or moves the active
// character to its start node when it is already running.
GUEST_FUNCTION(0x203B0, GameState_TravelToSmallObject) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t record_value = c.arg(1);
  uint32_t key2 = c.arg(2);
  // Each exit goes through this, so EAX is set and the three arguments are popped the same way.
  auto done = [&](uint32_t result) {
    c.g_eax = result;
    c.ret(12);
  };
  if ((key & TravelKeys::kClassMask) != TravelKeys::kPackageClass) return done(0);
  uint32_t area = 0;
  // One unsigned comparison tests both ends: a key of 1 becomes 0 and passes, while 0 wraps to
  // 0xFFFFFFFF and fails along with keys that are too large.
  bool keyed = key2 - 1 <= TravelKeys::kKeyedLimit;
  if (keyed) {
    c.icall_this(site(1), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, key, key2);
    area = c.g_eax;
  }
  // Reached when there is no usable section key or the section was not found; the package's own
  // entry is tried instead.
  if (area == 0) {
    c.icall_this(site(2), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, key, 0u);
    area = c.g_eax;
  }
  if (area == 0) return done(0);
  // These values carry no record to travel with, so the area is just opened beside what is there,
  // with no fade and no world reset.
  if (record_value == TravelKeys::kOpenValue || record_value == SmallObject::kNone ||
      (record_value & TravelKeys::kClassMaskFull) == 0) {
    c.call_this(site(3), GameState_OpenNode, self, area);
    if (c.g_eax == 0) return done(0);
    c.vcall(site(4), area, SmallObject::kSlotName);
    return done(1);
  }
  // Written before it is known how the travel happens, so the start node search and a full
  // transition both find the new record words in place. They remain if the travel then fails.
  c.icall_this(site(5), guest_addr::SmallObject_SetRecordWords, area, record_value,
               ld32(guest_data::LastSpawnedCharacterKind));
  // Only an area with both numbers set becomes the current one in the game progress; otherwise the
  // old index stays.
  if (ld32(area + SmallObject::kNumberA) != 0 && ld32(area + SmallObject::kNumberB) != 0) {
    st32(guest_data::GameProgressAreaIndex, ld32(area + SmallObject::kIndex));
  }
  c.icall_this(site(6), guest_addr::TaskNode_IsState4WithField92, area);
  // A nonzero answer means the area is not running, so it needs a full transition. Zero means it
  // is already up and moving the character is enough.
  if (c.g_eax != 0) {
    c.call_this(site(7), GameState_BeginTransition, self, area, held_ramp(guest_data::CameraOwnerPtr));
    if (c.g_eax == 0) return done(0);
    c.vcall(site(8), area, SmallObject::kSlotName);
    return done(1);
  }
  c.icall_this(site(9), guest_addr::SmallObject_FindStartNode, area);
  uint32_t start = c.g_eax;
  if (start == 0) return done(0);
  // Position and rotation are loaded as raw words, so the float bits reach the call unchanged.
  // Each group of three is followed by a 0 word.
  c.vcall(site(10), ld32(guest_data::ActiveCharacter), TravelKeys::kSlotMoveTo,
          ld32(start + StartNodePlacement::kPosition + Vec4::kX), ld32(start + StartNodePlacement::kPosition + Vec4::kY),
          ld32(start + StartNodePlacement::kPosition + Vec4::kZ), 0u,
          ld32(start + StartNodePlacement::kRotation + Vec4::kX), ld32(start + StartNodePlacement::kRotation + Vec4::kY),
          ld32(start + StartNodePlacement::kRotation + Vec4::kZ), 0u);
  done(1);
}

// ---------------------------------------------------------------------------------------------
// The per-frame update
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x21310, TransitionTask_Update) {
  uint32_t self = c.g_ecx;
  uint32_t game_state = guest_data::GameState;
  uint32_t ramp = ld32(self + TransitionTask::kRamp);
  // A return target needs a ramp to hide the change to it and back, so without one the transition
  // goes straight to the destination. This is worked out once, before the loop, because completion
  // clears the target.
  bool has_return = ramp != 0 && ld32(self + TransitionTask::kReturnTarget) != 0;
  // Time is added in each update, idle or not, so the value means something only after the return
  // state has set it to zero. The sum goes through the emulated floating-point stack at its
  // current precision and is rounded to float when stored.
  c.fpush(static_cast<double>(ldf32(self + TransitionTask::kElapsed)));
  c.st(0) = c.fprec_add(c.st(0), static_cast<double>(ldf32(guest_data::FramePeriod)));
  stf32(self + TransitionTask::kElapsed, static_cast<float>(c.fpop()));
  auto set_state = [&](uint32_t s) { st32(self + TransitionTask::kState, s); };
  auto repeat = [&]() { return ld32(self + TransitionTask::kRepeat) != 0; };
  auto in_game_screen = [&]() { return ld32(guest_data::GameStateInGameScreen); };

  bool leave = false;
  // Steps run one after another within a single update until one has to wait. A plain open whose
  // node is already prepared goes from start to idle in one call, while a fade or an unprepared
  // node leaves the loop and is tested again next frame.
  while (!leave) {
    ramp = ld32(self + TransitionTask::kRamp);
    uint32_t state = ld32(self + TransitionTask::kState);
    switch (state) {
      case TransitionTask::kStateStart:
        if (repeat()) {
          set_state(TransitionTask::kStateDestinationStarting);
        } else if (ramp != 0) {
          c.icall_cdecl(site(1), guest_addr::Sound_PostCmd13, TransitionTimes::kFadeSound, 1u);
          ramp_turn_up(ramp, TransitionTimes::kFadeRate);
          c.icall_this(site(2), guest_addr::GameState_Pause, game_state, 0u);
          set_state(TransitionTask::kStateFadingOut);
        } else if (ld32(self + TransitionTask::kPauseWithScreen) != 0) {
          c.icall_this(site(3), guest_addr::GameState_Pause, game_state, 1u);
          set_state(TransitionTask::kStateSwitch);
        } else {
          set_state(TransitionTask::kStateDestinationStarting);
        }
        break;
      case TransitionTask::kStateIdle:
        leave = true;
        break;
      case TransitionTask::kStateFadingOut:
        // Zero means the ramp has not yet risen far enough to cover the change, so the state is
        // kept and the update ends.
        c.icall_this(site(4), guest_addr::Ramp_IsAbove, ramp);
        if (c.g_eax == 0) {
          leave = true;
          break;
        }
        set_state(repeat() ? TransitionTask::kStateDestinationStarting : TransitionTask::kStateSwitch);
        // The hold on the game state's task tree is taken once the screen is covered; the
        // completion step calls TaskNode_ReleaseHoldRecursive on the same tree.
        c.icall_this(site(5), guest_addr::TaskNode_AddHoldRecursive, game_state, 0u);
        c.icall_this(site(6), guest_addr::GameState_Pause, game_state, 0u);
        break;
      case TransitionTask::kStateSwitch: {
        // The old world is torn down before the progress is replaced and before a new child is
        // added, so the reset cannot hit objects of the place being entered.
        if (ld32(self + TransitionTask::kResetWorld) != 0) {
          c.icall(site(7), guest_addr::DestroyActiveCharacter);
          c.icall(site(8), guest_addr::CameraOwner_ReleaseCurrentCameraGlobal);
          c.icall_this(site(9), guest_addr::RecordPool_Reset, guest_data::RecordPool);
          c.icall_this(site(10), guest_addr::AssetRefCache_Clear, guest_data::AssetRefCache);
          c.icall_this(site(11), guest_addr::AssetManager_DestroyAllObjects, guest_data::AssetManager);
          c.icall_this(site(12), guest_addr::AssetManager_SweepRemovedSceneObjects, guest_data::AssetManager);
        }
        uint32_t record = ld32(self + TransitionTask::kRecord);
        // A record overrides the destination: it is copied into the live progress, and the area
        // registered for that progress becomes the place to go.
        if (record != 0) {
          c.icall_this(site(13), guest_addr::GameProgress_Assign, guest_data::GameProgress, record);
          c.icall_this(site(14), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
          st32(self + TransitionTask::kDestination, c.g_eax);
        }
        // Unloads end here, as does a record that yields no area. This exit skips the completion
        // step, so it does not resume the game or clear the return target.
        if (ld32(self + TransitionTask::kDestination) == 0) {
          set_state(TransitionTask::kStateIdle);
          leave = true;
          break;
        }
        if (has_return) {
          c.icall_this(site(15), guest_addr::TaskNode_AddChildNotifying, self, ld32(self + TransitionTask::kReturnTarget),
                       0u);
          set_state(TransitionTask::kStateReturnStarting);
          uint32_t screen = in_game_screen();
          // The in-game screen may not exist. When it does it is held back while the return target
          // shows, and completion lifts this with the same call and a 0.
          if (screen != 0) {
            c.icall_this(site(16), guest_addr::ScreenGroup_ApplyOp1, screen, 0xFFFFFFFFu);
            c.icall_this(site(17), guest_addr::ScreenGroup_SetHeldBack, screen, 0xFFFFFFFFu, 1u);
          }
        } else {
          c.icall_this(site(18), guest_addr::TaskNode_AddChildNotifying, self, ld32(self + TransitionTask::kDestination),
                       0u);
          set_state(TransitionTask::kStateClosing);
        }
        break;
      }
      case TransitionTask::kStateReturnStarting: {
        uint32_t target = ld32(self + TransitionTask::kReturnTarget);
        c.vcall(site(19), target, TaskNodeRec::kSlotPrepared);
        if (c.g_eax == 0) {
          leave = true;
          break;
        }
        // The minimum time is measured from when the return target is ready, not from the request.
        // If it takes 1.5 seconds to prepare and the minimum is 4, it still stays up for more than
        // 4 seconds.
        stf32(self + TransitionTask::kElapsed, 0.0f);
        target = ld32(self + TransitionTask::kReturnTarget);
        if (target != 0) c.vcall(site(20), target, TaskNodeRec::kSlotStart);
        // The fade is reversed to reveal the return target while the destination, added next,
        // prepares behind it.
        if (ramp != 0) ramp_turn_down(ramp, TransitionTimes::kFadeRate);
        c.icall_this(site(21), guest_addr::TaskNode_AddChildNotifying, self, ld32(self + TransitionTask::kDestination),
                     0u);
        set_state(TransitionTask::kStateClosing);
        break;
      }
      case TransitionTask::kStateClosing:
        // Sent again in each update spent in this state, until no child is left to ask. With the
        // repeat flag set the destination is spared, and the state does not move on from here.
        c.icall_this(site(22), guest_addr::GameState_PokeOtherChildren, game_state,
                     repeat() ? ld32(self + TransitionTask::kDestination) : 0u);
        if (c.g_eax != 0 || repeat()) {
          leave = true;
          break;
        }
        set_state(TransitionTask::kStateDestinationStarting);
        break;
      case TransitionTask::kStateDestinationStarting: {
        c.vcall(site(23), ld32(self + TransitionTask::kDestination), TaskNodeRec::kSlotPrepared);
        if (c.g_eax == 0) {
          leave = true;
          break;
        }
        if (repeat()) {
          if (ramp != 0) {
            c.icall_cdecl(site(24), guest_addr::Sound_PostCmd13, TransitionTimes::kFadeSound, 0u);
            c.icall_this(site(25), guest_addr::Ramp_Set, ramp, TransitionTimes::kFadeRateBits);
            set_state(TransitionTask::kStateFadingOut);
          } else {
            set_state(TransitionTask::kStateSwitch);
          }
          break;
        }
        // The completion: every path leaves the loop.
        leave = true;
        if (has_return) {
          uint32_t target = ld32(self + TransitionTask::kReturnTarget);
          // The return target counts as running only if it is not flagged as closing and
          // TaskNode_IsState4WithField92 answers zero.
          bool running = (ld32(target + TaskNodeRec::kFlags) & TaskNodeRec::kFlagClosing) == 0;
          if (running) {
            c.icall_this(site(26), guest_addr::TaskNode_IsState4WithField92, target);
            running = c.g_eax == 0;
          }
          if (running) {
            // The comparison is strict, so exactly 4.0 seconds against a minimum of 4.0 still
            // waits. With a minimum of 0.0, a time just reset to 0.0 also waits, so the target
            // stays up until at least the next update.
            if (!(static_cast<double>(ldf32(self + TransitionTask::kElapsed)) >
                  static_cast<double>(ldf32(self + TransitionTask::kMinimumTime)))) {
              break;
            }
            if (ramp == 0) {
              c.vcall(site(27), target, GameState::kSlotClose, 0u);
              break;
            }
            c.icall_this(site(28), guest_addr::Ramp_IsAbove, ramp);
            // Taking down the return target spans several updates: the ramp is raised first, the
            // close is sent once it covers the screen, and later updates take the branch for a
            // target that is no longer running.
            if (c.g_eax != 0) {
              c.vcall(site(29), target, GameState::kSlotClose, 0u);
            } else {
              c.icall_cdecl(site(30), guest_addr::Sound_PostCmd11, TransitionTimes::kFadeSound, 0u);
              c.icall_this(site(31), guest_addr::Ramp_Set, ramp, TransitionTimes::kFadeRateBits);
            }
            break;
          }
          // No longer running is not enough: the target must be back in its initial state with its
          // request set, and the ramp must still cover the screen, before the destination may
          // appear.
          if (!closing_requested(target)) break;
          if (ramp != 0) {
            c.icall_this(site(32), guest_addr::Ramp_IsAbove, ramp);
            if (c.g_eax == 0) break;
          }
        }
        // A held load waits here with its destination prepared but not started, and comes back to
        // this test in each update until the hold is cleared.
        if (ld32(self + TransitionTask::kHold) != 0) break;
        c.vcall(site(33), ld32(self + TransitionTask::kDestination), TaskNodeRec::kSlotStart);
        set_state(TransitionTask::kStateIdle);
        c.icall_this(site(34), guest_addr::TaskNode_IsState4WithField92, ld32(guest_data::PauseScreenObject));
        // The game resumes only when neither the pause screen nor the area menu is running;
        // otherwise it stays paused beneath them.
        if (c.g_eax != 0) {
          c.icall_this(site(35), guest_addr::TaskNode_IsState4WithField92, ld32(guest_data::AreaMenuScreenObject));
          if (c.g_eax != 0) c.icall_this(site(36), guest_addr::GameState_Resume, game_state, 1u);
        }
        if (ramp != 0) {
          c.icall_cdecl(site(37), guest_addr::Sound_PostCmd12, TransitionTimes::kFadeSound);
          c.icall_this(site(38), guest_addr::Ramp_SetDirected, ramp, TransitionTimes::kFadeRateBits);
        }
        c.icall_this(site(39), guest_addr::TaskNode_ReleaseHoldRecursive, game_state, 0u);
        // Idle was already stored before the resume; storing it again means a request made by one
        // of the calls in between would be overwritten.
        set_state(TransitionTask::kStateIdle);
        // Clearing both fields keeps the next load from inheriting this return target, and lets
        // GameState_CheckReturnTarget drop back to 0.
        st32(self + TransitionTask::kReturnTarget, 0);
        stf32(self + TransitionTask::kMinimumTime, 0.0f);
        c.icall_cdecl(site(40), guest_addr::Sound_PostCmd10, TransitionTimes::kEndSound);
        if (in_game_screen() != 0) {
          c.icall_this(site(41), guest_addr::ScreenGroup_SetHeldBack, in_game_screen(), 0xFFFFFFFFu, 0u);
        }
        break;
      }
      default:
        // An unknown state would otherwise spin in this loop for ever, since nothing would change
        // it.
        leave = true;
        break;
    }
  }
  st32(guest_data::ResourceLoadCount, 0);
  st32(guest_data::TransitionUpdateMark, 1);
  // Runs after the steps above so that the choice reflects children added or closed in this
  // update. Its return value is replaced by the 0 below.
  c.call_this(site(42), TransitionTask_SelectSoundBank, self);
  c.g_eax = 0;
  c.ret(0);
}
