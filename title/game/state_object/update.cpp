// The opponent's update: the prologue that samples both positions and fills the shared frame, the
// dispatch over the state word through the title's jump table, the common end and the tails shared
// by several bodies; and the bodies that start the encounter: the proximity trigger, the
// notifications and the two hold-timer bodies.
#include <bit>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/state_object/opponent_update.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_state_object.h"

namespace {

// Highest state that has an entry in the jump table. The comparison is unsigned, so 25 and
// 0xFFFFFFFF both go to the common end before the table is read.
constexpr uint32_t kUpdateLastState = 24;
constexpr float kUpdateTurnRate = 0.1f;  // 0x3DCCCCCD
constexpr uint32_t kUpdateCharSlotReady = 126;
constexpr uint32_t kUpdateCharSlotEngaged = 127;
constexpr uint32_t kUpdateCharSlotFinale = 130;
constexpr uint32_t kUpdateFinaleArgument = 8;
constexpr float kUpdateHoldSeconds = 1.0f;
// Written by the proximity body once the trigger is accepted. While the character is in a holding
// behaviour state the state word stays as it is, and the pending byte stays 1 instead.
constexpr uint32_t kUpdateStateHeldOff = 2;
// The first three notify bodies set 6 and the last sets 7, so the state word still tells them
// apart during the hold that follows. The hold tests route 6 to the engaging body and 7 to the
// completing one.
constexpr uint32_t kUpdateStateNotified = 6;
constexpr uint32_t kUpdateStateLoaded = 7;
constexpr uint32_t kUpdateStateIdle = 8;
constexpr uint32_t kUpdateStateCompleted = 1;
constexpr uint32_t kUpdateNotifyFirst = 0x04000150;
constexpr uint32_t kUpdateNotifyReset = 0x04000195;
constexpr uint32_t kUpdateNotifyAgain = 0x04000196;
constexpr uint32_t kUpdateNotifyLast = 0x04000197;
constexpr uint32_t kUpdateEngageModel = 0x0400010F;
// ORed into the scene object's current group mask, so the other groups keep their setting: a mask
// of 1 becomes 5, and a mask that already has the bit is unchanged.
constexpr uint32_t kUpdateGroupBit = 4;
constexpr uint32_t kUpdateCompletionFlag = 0x44000081;
constexpr uint32_t kUpdateScreenKey = 0x0100003B;
constexpr uint32_t kUpdateDerivedBit = 0x40;
constexpr uint32_t kUpdateHudGroup = 4;
constexpr float kUpdateHudTime = 180.0f;
constexpr uint32_t kUpdateResourceSlots = 4;
constexpr uint32_t kUpdateCompletedBit = 1;
// Behaviour states of the active character that hold the trigger back, in the order tested.
constexpr int32_t kUpdateHoldingStates[] = {5, 19, 21, 40, 8, 11, 28};
// The contact message to the active character.
constexpr uint32_t kUpdateCharSlotContact = 121;

// The character's four components are not consecutive in the frame: the tests find x at 224, y at
// 100, z at 96 and w at 104. Any loop over them has to go through this table; adding 4 * i to the
// x slot would reach unrelated words.
uint32_t update_char_pos(uint32_t frame, uint32_t i) {
  constexpr uint32_t kAt[4] = {TwentyFiveFrame::kCharX, TwentyFiveFrame::kCharY, TwentyFiveFrame::kCharZ,
                               TwentyFiveFrame::kCharW};
  return frame + kAt[i];
}

// Widening a stored float to double is exact. Rounding therefore happens just where a result
// passes through c.fprec or is cast back to float, and moving either of those can change the last
// bit of a stored value.
double update_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The notification and one-second hold after the three words (1, 1, id) are pushed.
void update_notify_and_hold(GuestContext& c, GuestSite site, uint32_t n, uint32_t self) {
  // The package word goes on top of the three words already pushed, so the slot receives (package,
  // id, 1, 1). The callee has to pop all four, 16 bytes, because the common end that follows takes
  // ESP as the frame base.
  c.push(TwentyFiveIds::kNotifyPackage);
  c.g_ecx = self;
  c.icall(site(n), ld32(ld32(self) + 4 * TwentyFiveStateObject::kSlotNotify));
  // The character pointer is read after the notification has returned, so a change made during
  // that call is seen here.
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  c.vcall(site(n + 1), ch, kUpdateCharSlotReady, 1u);
  // Remaining time and clock reading are written as a pair, so the hold counts from the present
  // clock and not from what an earlier hold left. The clock is copied as a raw word, which keeps
  // its float bits.
  stf32(self + TwentyFiveStateObject::kHoldTimer + CountdownTimer::kRemaining, kUpdateHoldSeconds);
  st32(self + TwentyFiveStateObject::kHoldTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// EAX = 2 after the common end; -1 when the encounter completes; what an unknown jump-table target
// leaves otherwise.
GUEST_FUNCTION(0xB1E80, TwentyFiveStateObject_Update) {
  uint32_t self = c.g_ecx;
  c.push(c.g_ebx);
  c.push(c.g_ebp);
  c.push(c.g_esi);
  c.push(c.g_edi);
  c.g_esp -= TwentyFiveFrame::kLocals;
  uint32_t frame = c.g_esp;
  // The shared tails take this object from EBP and the frame base from ESP. Both have to hold
  // these values again whenever a body hands over to a tail.
  c.g_ebp = self;

  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t sp = scene + SceneObjectApi::kPosition;
  // Both positions are copied into the frame before the first guest call. If a call below moves
  // either object, the bodies and the common end still work with one consistent sample. Y, z and w
  // of this object are also kept in separate slots, which other bodies read.
  guest_copy(frame + TwentyFiveFrame::kSelfPos, sp, Vec4::kSize);
  st32(frame + TwentyFiveFrame::kSelfW, ld32(sp + Vec4::kW));
  st32(frame + TwentyFiveFrame::kSelfZ, ld32(sp + Vec4::kZ));
  st32(frame + TwentyFiveFrame::kSelfY, ld32(sp + Vec4::kY));
  uint32_t cp = ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  for (uint32_t i = 0; i < 4; ++i) st32(update_char_pos(frame, i), ld32(cp + 4 * i));

  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + TwentyFiveStateObject::kParams);
  c.icall_this(site(2), guest_addr::EventObjectBase_SyncCamera, self);

  for (uint32_t i = 0; i < 4; ++i) {
    // This object minus the character, so the vector points from the character to this object.
    // Each component is rounded at the FPU's precision and then to float, and is stored twice so
    // that one copy can be changed while the other stays.
    float d = static_cast<float>(
        c.fprec(update_f(frame + TwentyFiveFrame::kSelfPos + 4 * i) - update_f(update_char_pos(frame, i))));
    stf32(frame + TwentyFiveFrame::kToSelf + 4 * i, d);
    stf32(frame + TwentyFiveFrame::kToSelfCopy + 4 * i, d);
  }
  // The yaw, unlike the positions, is read after the two camera calls, so it includes whatever
  // they did to it.
  st32(frame + TwentyFiveFrame::kSelfYaw, ld32(scene + SceneObjectApi::kYaw));
  double tx = update_f(frame + TwentyFiveFrame::kToSelf + Vec4::kX);
  double tz = update_f(frame + TwentyFiveFrame::kToSelf + Vec4::kZ);
  // The x offset is pushed first and z second, so the instruction yields atan2(x, z): 0 along +z
  // and a quarter turn along +x. An offset of (2, 2) gives pi/4, from which the constant below is
  // subtracted. Swapping the pushes would mirror the heading.
  c.fpush(tx);
  c.fpush(tz);
  x87_op_fpatan(c);
  float heading = static_cast<float>(c.fprec_sub(c.fpop(), update_f(guest_data::FloatTwelfthPi)));
  // AngleLerp leaves its result on the x87 stack, and the next line has to pop it, or the register
  // stack would grow by one entry per update. The frame gets the eased heading; this object's own
  // yaw is not written here.
  c.icall_cdecl(site(3), guest_addr::AngleLerp, ldf32(frame + TwentyFiveFrame::kSelfYaw), heading, kUpdateTurnRate);
  stf32(frame + TwentyFiveFrame::kTurnHeading, static_cast<float>(c.fpop()));
  // Uses the offsets as read back from their float slots, not the unrounded differences. Both
  // squares and their sum are rounded separately, and the value stays squared: offsets 2 and 2
  // give 8.
  stf32(frame + TwentyFiveFrame::kDistSqXZ, static_cast<float>(c.fprec(c.fprec(tx * tx) + c.fprec(tz * tz))));

  // Read after the prologue's calls, so a state they write takes effect in this same update.
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  if (state > kUpdateLastState) {
    TailCommonEnd();
    return;
  }
  // The table lives in guest memory and holds addresses, so which state runs which body is decided
  // by data. Several states may name the same body, and the bodies must not assume the number they
  // were reached by.
  uint32_t target = ld32(opponent_body_address(OpponentBodies::kJumpTable) + 4 * state);
  if (target == guest_addr::TailCommonEnd) {
    TailCommonEnd();
    return;
  }
  GuestSite body{target};
  // Bodies are told apart by their distance from the update's own entry, which makes the case
  // labels offsets and not addresses. Each body ends the guest call itself, by a tail or by its
  // own return, so nothing may run after it here.
  switch (target - guest_addr::TwentyFiveStateObject_Update) {
    case OpponentBodies::kProximity: opponent_body_proximity(c, body, self, frame); return;
    case OpponentBodies::kNotifyFirst:
    case OpponentBodies::kNotifyReset:
    case OpponentBodies::kNotifyAgain:
    case OpponentBodies::kNotifyLast: opponent_body_notify(c, body, self, frame, target); return;
    case OpponentBodies::kHoldThenEngage: opponent_body_hold(c, body, self, frame, false); return;
    case OpponentBodies::kHoldThenComplete: opponent_body_hold(c, body, self, frame, true); return;
    case OpponentBodies::kFaceCharacter: opponent_body_face_character(c, body, self, frame); return;
    case OpponentBodies::kCameraWatch: opponent_body_camera_watch(c, body, self, frame); return;
    case OpponentBodies::kCameraLaunch: opponent_body_camera_launch(c, body, self, frame); return;
    case OpponentBodies::kFireWait: opponent_body_fire_wait(c, body, self, frame); return;
    case OpponentBodies::kVolley: opponent_body_volley(c, body, self, frame); return;
    case OpponentBodies::kTimerRecover: opponent_body_timer_recover(c, body, self, frame); return;
    case OpponentBodies::kEndedToIdle: opponent_body_ended_to_idle(c, body, self, frame); return;
    case OpponentBodies::kDrop: opponent_body_drop(c, body, self, frame); return;
    case OpponentBodies::kSpawnWave: opponent_body_spawn_wave(c, body, self, frame); return;
    case OpponentBodies::kPathLaunch: opponent_body_path_launch(c, body, self, frame); return;
    case OpponentBodies::kSweep: opponent_body_sweep(c, body, self, frame); return;
    case OpponentBodies::kEndedToHeld: opponent_body_ended_to_held(c, body, self, frame); return;
    case OpponentBodies::kCountEvents: opponent_body_count_events(c, body, self, frame); return;
    case OpponentBodies::kWaitFlags: opponent_body_wait_flags(c, body, self, frame); return;
    case OpponentBodies::kEndedToStart: opponent_body_ended_to_start(c, body, self, frame); return;
    default: break;
  }
  // Any other word: an indirect jump on the update's frame. When nothing answers for it, the update
  // returns with EAX = 0 and its frame and saved words dropped (the saved registers are not put
  // back), so that the caller's stack stays balanced.
  c.ijump(target, TwentyFiveFrame::kSize);
}

// Entered with ESP at the frame base and this object in EBP: steps the node set, keeps the
// character position sampled by the prologue, drops finished linked objects; EAX = 2.
GUEST_FUNCTION(0xB3F71, TailCommonEnd) {
  // This object comes from EBP and the frame from ESP because the tail is entered by a jump,
  // without arguments. A word left on the stack by a body would shift the saved registers read
  // below.
  uint32_t self = c.g_ebp;
  uint32_t frame = c.g_esp;
  c.icall_this(site(1), guest_addr::LinkedNodeSet_Step, self + TwentyFiveStateObject::kNodeSet);
  // Written after the state's body has run. Until then the field still holds the previous update's
  // position, which the proximity body needs to see a crossing; storing it in the prologue would
  // make both samples equal.
  for (uint32_t i = 0; i < 4; ++i) st32(self + TwentyFiveStateObject::kLastCharPos + 4 * i, ld32(update_char_pos(frame, i)));
  c.icall_this(site(2), guest_addr::EventObjectBase_DropFinishedSpawns, self);
  // Set after the last call, since calls are free to overwrite EAX.
  c.g_eax = 2;
  c.g_edi = ld32(frame + TwentyFiveFrame::kSavedEdi);
  c.g_esi = ld32(frame + TwentyFiveFrame::kSavedEsi);
  c.g_ebp = ld32(frame + TwentyFiveFrame::kSavedEbp);
  c.g_ebx = ld32(frame + TwentyFiveFrame::kSavedEbx);
  c.g_esp = frame + TwentyFiveFrame::kSize;
  c.ret(0);
}

// Entered with 1, 1 and the notification ID pushed below the frame base, this object in EBP.
GUEST_FUNCTION(0xB2160, TailNotifyAndHold) {
  uint32_t self = c.g_ebp;
  update_notify_and_hold(c, site, 1, self);
  TailCommonEnd();
}

// Entered with ESI = the contact record reported, ESP at the frame base, this object in EBP.
GUEST_FUNCTION(0xB2BB4, TailReportContact) {
  uint32_t self = c.g_ebp;
  uint32_t record = c.g_esi;
  // The virtual table is taken before the contact value is asked for and is carried in EDI to the
  // next tail, while the character pointer itself is read again there.
  uint32_t vtable = ld32(ld32(guest_data::ActiveCharacter));
  c.g_edi = vtable;
  // This zero is not an argument of the call below. It stays on the stack and becomes the last
  // word of the contact message that the next tail builds above it.
  c.push(0);
  c.vcall(site(1), self, TwentyFiveStateObject::kSlotContactValue);
  // ESI and EDI are kept across the call, as the guest's callee-saved registers.
  c.g_esi = record;
  c.g_edi = vtable;
  c.g_ebp = self;
  TailReportContactValue();
}

// Entered with the last word (0) pushed, EAX = the contact value, ESI = the record, EDI = the
// active character's virtual table, this object in EBP.
GUEST_FUNCTION(0xB2BC9, TailReportContactValue) {
  uint32_t self = c.g_ebp;
  uint32_t v = c.g_eax;
  uint32_t record = c.g_esi;
  uint32_t vtable = c.g_edi;
  // Pushed last to first, so with the zero already there the slot receives (kind, 0, 1, record,
  // value, 0). All six words must be gone on return, or the common end would read its saved
  // registers from the wrong place.
  c.push(v);
  c.push(record);
  c.push(1);
  c.push(0);
  c.push(TwentyFiveIds::kContactKind);
  c.g_ecx = ld32(guest_data::ActiveCharacter);
  c.icall(site(1), ld32(vtable + 4 * kUpdateCharSlotContact));
  c.g_ebp = self;
  TailCommonEnd();
}

// Stores the horizontal distance from this object to the camera point, with an optional constant
// added. It overwrites the frame's self position and one copy of the offset with the camera
// offset, so a body that still needs the sampled position must read it before this call.
void opponent_camera_distance(GuestContext& c, uint32_t ret, uint32_t self, uint32_t frame, bool add_five) {
  uint32_t cam = frame + TwentyFiveFrame::kCameraPos;
  c.icall_std(ret, guest_addr::FocusCamera_GetPoint, cam);
  constexpr uint32_t kFrom[4] = {TwentyFiveFrame::kSelfPos, TwentyFiveFrame::kSelfY, TwentyFiveFrame::kSelfZ,
                                 TwentyFiveFrame::kSelfW};
  float d[4];
  for (uint32_t i = 0; i < 4; ++i) {
    // The x component is read from the slot this loop overwrites in the same pass. Y, z and w come
    // from the separate copies and are therefore unaffected by the writes.
    d[i] = static_cast<float>(c.fprec(update_f(cam + 4 * i) - update_f(frame + kFrom[i])));
    stf32(frame + TwentyFiveFrame::kSelfPos + 4 * i, d[i]);
    stf32(frame + TwentyFiveFrame::kToSelf + 4 * i, d[i]);
  }
  double x = d[0], z = d[2];
  // Only x and z count; height is ignored. Offsets 3 and 4 give 5, to which the constant is added
  // if add_five is set. The additions are rounded one by one, as elsewhere in the update.
  double len = add_five ? c.fprec_sqrt(c.fprec(c.fprec(x * x) + c.fprec(z * z)))
                        : c.fprec_sqrt(c.fprec(c.fprec(z * z) + c.fprec(x * x)));
  if (add_five) len = c.fprec(len + update_f(guest_data::FloatFive));
  stf32(self + TwentyFiveStateObject::kCameraDistance, static_cast<float>(len));
}

// Contact step shared by bodies: the update ends here on every path, so the caller must return at
// once. It takes the three site numbers from n on. The function passed as enter runs on this
// object only when the touch test succeeds, and before the contact is reported.
void opponent_contact(GuestContext& c, GuestSite site, uint32_t n, uint32_t self, uint32_t enter) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    c.icall_this(site(n), guest_addr::Character_TestFlags, ch, TwentyFiveIds::kCharacterSkipFlags);
    if (c.g_eax != 0) {
      opponent_common_end(c, self);
      return;
    }
  }
  uint32_t record = self + TwentyFiveStateObject::kContact;
  c.g_esi = record;
  c.icall_cdecl(site(n + 1), guest_addr::Object_TouchesActiveCharacter, ld32(self + RegisteredObject::kSceneObject),
                record);
  // Only the low byte of EAX carries the answer; the upper bytes may hold anything.
  if (c.al() == 0) {
    opponent_common_end(c, self);
    return;
  }
  c.icall_this(site(n + 2), enter, self);
  // The report tail expects the record in ESI, so it is set again after the enter call.
  c.g_esi = record;
  opponent_tail(c, self, guest_addr::TailReportContact);
}

// The proximity trigger: area packages by two distances, then state 2 once the character has
// crossed into the trigger radius and stands in none of the holding behaviour states.
void opponent_body_proximity(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame) {
  // The two offsets reuse the slots of the turn heading and of this object's w, so those prologue
  // values are gone for the rest of this update. Going through the float slots also fixes the
  // rounding that all the comparisons below share.
  double dx = c.fprec(update_f(frame + TwentyFiveFrame::kCharX) - update_f(frame + TwentyFiveFrame::kSelfPos));
  double dz = c.fprec(update_f(frame + TwentyFiveFrame::kCharZ) - update_f(frame + TwentyFiveFrame::kSelfZ));
  stf32(frame + TwentyFiveFrame::kTurnHeading, static_cast<float>(dx));
  stf32(frame + TwentyFiveFrame::kSelfW, static_cast<float>(dz));
  auto dsq = [&] {
    double x = update_f(frame + TwentyFiveFrame::kTurnHeading);
    double z = update_f(frame + TwentyFiveFrame::kSelfW);
    return c.fprec(c.fprec(x * x) + c.fprec(z * z));
  };
  // Both limits are squared distances and both comparisons are strict. With the tests' 400 and
  // 100, packages are released beyond 20 units and acquired within 10; in between neither call is
  // made, so small movements around one limit do not alternate between them.
  if (dsq() > update_f(guest_data::Float_315CCC)) {
    c.icall_this(site(1), guest_addr::TwentyFiveStateObject_ReleaseAreaPackages, self);
  }
  if (dsq() < update_f(guest_data::TriggerEnterRange)) {
    c.icall_this(site(2), guest_addr::TwentyFiveStateObject_AcquireAreaPackages, self);
  }
  double k3 = update_f(guest_data::TriggerCrossRange);
  bool trigger = false;
  // A crossing needs the present sample inside the radius and the previous one outside. With a
  // squared radius of 25, moving from 10 to 4 units fires (100 > 25, 16 < 25), moving from 3 to 4
  // does not, and starting at exactly 5 does not either.
  if (dsq() < k3) {
    c.icall_cdecl(site(3), guest_addr::DistanceSquaredXZ, self + TwentyFiveStateObject::kLastCharPos,
                  frame + TwentyFiveFrame::kSelfPos);
    trigger = c.fpop() > k3;
  }
  // A trigger held back earlier counts as fired even if the character has since left the radius.
  if (!trigger) trigger = ld8(self + TwentyFiveStateObject::kTriggerPending) == 1;
  if (trigger) {
    // The pending byte is set before the holding states are looked at, so a crossing that happens
    // during one of them is remembered. It is cleared only together with the change of state.
    st8(self + TwentyFiveStateObject::kTriggerPending, 1);
    int32_t s = lds32(ld32(guest_data::ActiveCharacter) + CharacterObject::kState);
    bool held = false;
    for (int32_t h : kUpdateHoldingStates) held = held || s == h;
    if (!held) {
      st8(self + TwentyFiveStateObject::kTriggerPending, 0);
      opponent_set_state(self, kUpdateStateHeldOff);
    }
  }
  opponent_common_end(c, self);
}

// The four notify bodies: the gauge synchronised, state 6 (7 for the last), a notification through
// slot 118 and the character's slot 126, and the one-second hold timer.
void opponent_body_notify(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame, uint32_t body) {
  (void)frame;
  // One function serves four table targets; the offset selects the notification, the next state
  // and the optional steps.
  uint32_t offset = body - guest_addr::TwentyFiveStateObject_Update;
  c.icall_this(site(1), guest_addr::TwentyFiveStateObject_SyncPhaseGauge, self);
  uint32_t id = kUpdateNotifyFirst;
  uint32_t state = kUpdateStateNotified;
  if (offset == OpponentBodies::kNotifyReset) id = kUpdateNotifyReset;
  if (offset == OpponentBodies::kNotifyAgain) id = kUpdateNotifyAgain;
  if (offset == OpponentBodies::kNotifyLast) {
    id = kUpdateNotifyLast;
    state = kUpdateStateLoaded;
    for (uint32_t slot = 0; slot < kUpdateResourceSlots; ++slot) {
      c.icall_this(site(2 + slot), guest_addr::RegisteredObject_GetResourceData, self, slot, 1u);
    }
  }
  // The state changes before the notification goes out, so whatever the notification runs already
  // sees the new state.
  opponent_set_state(self, state);
  if (offset != OpponentBodies::kNotifyFirst) {
    c.icall_this(site(6), guest_addr::ScreenObject_SetByte585Word616, ld32(guest_data::GameStateInGameScreen), 0u, 0u);
  }
  // Last arguments first; the package word is added by the helper. No call may come between these
  // pushes and the helper or tail that consumes them.
  c.push(1);
  c.push(1);
  c.push(id);
  // The first body makes the notification calls from its own sites, 7 and 8, as 1 to 6 belong to
  // the calls above. The other three jump to the shared tail, which does the same work under its
  // own site numbers.
  if (offset == OpponentBodies::kNotifyFirst) {
    update_notify_and_hold(c, site, 7, self);
    opponent_common_end(c, self);
    return;
  }
  opponent_tail(c, self, guest_addr::TailNotifyAndHold);
}

// The two hold-timer bodies: while slot 119 answers, the camera mode is requested once the hold
// timer has run out; when it stops answering, the first timed state (8) or the completion.
void opponent_body_hold(GuestContext& c, GuestSite site, uint32_t self, uint32_t frame, bool complete) {
  uint32_t hud = ld32(guest_data::GameStateInGameScreen);
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  c.vcall(site(1), self, TwentyFiveStateObject::kSlotStillHeld);
  if (c.al() != 0) {
    c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + TwentyFiveStateObject::kHoldTimer);
    // While the slot still answers, the state does not change. An update that finds the timer run
    // out writes 0 for the engaging body or 1 for the completing one, then synchronises the camera
    // so the request counts in this update and not the next.
    if (c.al() == 0) {
      st32(self + TwentyFiveStateObject::kCameraRequested, complete ? 1u : 0u);
      c.icall_this(site(3), guest_addr::EventObjectBase_SyncCamera, self);
    }
    opponent_common_end(c, self);
    return;
  }
  if (!complete) {
    uint32_t v = guest_data::DefaultOrientation;
    // The default orientation's four words are passed twice in a row, as raw words, followed by 0
    // and 1.0.
    c.icall_cdecl(site(4), guest_addr::CreateTypedObject, TwentyFiveIds::kAreaKey, kUpdateEngageModel,
                  ld32(v + Vec4::kX), ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW), ld32(v + Vec4::kX),
                  ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW), 0u, 1.0f);
    st32(self + TwentyFiveStateObject::kCameraRequested, 0);
    c.icall_this(site(5), guest_addr::ScreenObject_SetByte585Word616, hud, 1u, 1u);
    opponent_set_state(self, kUpdateStateIdle);
    opponent_anim(c, site(6), self, TwentyFiveIds::kAnimIdle);
    // The duration is read before the stage is advanced below, so the timer gets the value that
    // applied on entry.
    uint32_t w0 = twenty_five_duration_word(self, 0);
    st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kRemaining, w0);
    st32(self + TwentyFiveStateObject::kStateTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    c.icall_this(site(7), guest_addr::Object_SetModelGroupMask, self,
                 ld32(scene + SceneObject::kGroupMask) | kUpdateGroupBit);
    c.icall_this(site(8), guest_addr::TwentyFiveStateObject_AdvanceStage, self);
    c.vcall(site(9), ch, kUpdateCharSlotEngaged, 1u);
    opponent_common_end(c, self);
    return;
  }
  // The completion writes its state and flags first and releases the area packages last, after the
  // character and the screen have been told.
  opponent_set_state(self, kUpdateStateCompleted);
  st32(self + TwentyFiveStateObject::kCameraRequested, 1);
  c.icall_this(site(10), guest_addr::SetProgressFlag, guest_data::ProgressFlags, kUpdateCompletionFlag);
  c.icall_this(site(11), guest_addr::AreaFlags_Set, guest_data::AreaFlagTable, kUpdateScreenKey, 0xFFFFFFFFu, 1u);
  st32(guest_data::ProgressDerivedBits, ld32(guest_data::ProgressDerivedBits) | kUpdateDerivedBit);
  c.vcall(site(12), ch, kUpdateCharSlotFinale, kUpdateFinaleArgument);
  c.icall_this(site(13), guest_addr::ScreenGroup_ApplyTimed, hud, kUpdateHudGroup, kUpdateHudTime);
  st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) | kUpdateCompletedBit);
  c.vcall(site(14), ch, kUpdateCharSlotEngaged, 1u);
  c.icall_this(site(15), guest_addr::TwentyFiveStateObject_AdvanceStage, self);
  c.icall_this(site(16), guest_addr::TwentyFiveStateObject_ReleaseAreaPackages, self);
  // The update returns -1 here, without the common end.
  c.g_eax = 0xFFFFFFFFu;
  // This exit has to restore the frame itself. As the common end is skipped, the node set is not
  // stepped, finished spawns are not dropped and the last character position keeps its old value.
  c.g_edi = ld32(frame + TwentyFiveFrame::kSavedEdi);
  c.g_esi = ld32(frame + TwentyFiveFrame::kSavedEsi);
  c.g_ebp = ld32(frame + TwentyFiveFrame::kSavedEbp);
  c.g_ebx = ld32(frame + TwentyFiveFrame::kSavedEbx);
  c.g_esp = frame + TwentyFiveFrame::kSize;
  c.ret(0);
}
