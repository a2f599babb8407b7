// The proximity trigger: construction, set-up from the placement, firing, the message and reset
// steps, its saved bit and the per-frame update.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/small_classes/proximity_trigger.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_small_classes.h"

namespace {

namespace P = ProximityTrigger;

// Four floats are read from this offset, in the character's scene object and in the trigger's own.
constexpr uint32_t kScenePosition = 200;
constexpr float kGroupTime = 180.0f;

uint32_t trigger_screen() { return ld32(guest_data::GameStateInGameScreen); }

// Both 0xFFFFFFFF, the constructor's default, and kNoFlag mean no flag. An id of 0 passes, so the
// need flag, which uses 0 for none, is compared with 0 instead.
bool trigger_is_flag(uint32_t id) { return id != 0xFFFFFFFFu && id != P::kNoFlag; }

// TestProgressFlag(id, &f): true when it answers and f is non-zero.
bool trigger_flag_set(GuestContext& c, GuestSite site, uint32_t n, uint32_t id) {
  GuestLocal f(c, 4, 4);
  // Cleared first, so a query that leaves the word unwritten counts as not set.
  st32(f.addr(), 0);
  c.icall_this(site(n), guest_addr::TestProgressFlag, guest_data::ProgressFlags, id, f.addr());
  return c.al() != 0 && ld32(f.addr()) != 0;
}

// Refills the countdown to the full length and stamps it with the present clock, so time already
// counted is dropped.
void trigger_restart(uint32_t self) {
  st32(self + P::kCountdown + CountdownTimer::kRemaining, ld32(self + P::kLength));
  st32(self + P::kCountdown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// The base constructor runs before the vtable store, so the trigger's own vtable is the one that
// stays. The radii written here are plain lengths; SetUp squares them.
GUEST_FUNCTION(0xA6100, ProximityTrigger_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RegisteredObject_Construct, self);
  st32(self, guest_data::ProximityTrigger_vtable);
  stf32(self + P::kCountdown + CountdownTimer::kRemaining, 0.0f);
  st32(self + P::kCountdown + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  for (uint32_t w : {P::kMessage, P::kFireFlag, P::kDoneFlag, P::kNeedFlag}) st32(self + w, 0xFFFFFFFFu);
  stf32(self + P::kInner, 25.0f);
  stf32(self + P::kOuter, 30.0f);
  stf32(self + P::kLength, 5.0f);
  stf32(self + P::kMargin, 1.0f);
  st32(self + P::kFinished, 0);
  st8(self + P::kFired, 0);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0xA61A0, ProximityTrigger_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, P::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.call_this(site(2), ProximityTrigger_Construct, block);
    block = c.g_eax;
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0xA6200, ProximityTrigger_CreateEntry) { ProximityTrigger_Create(); }

GUEST_FUNCTION(0xA6180, ProximityTrigger_GetTypeDescriptor) {
  c.g_eax = guest_data::ProximityTrigger_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0xA6190, ProximityTrigger_GetBaseTypeDescriptor) {
  c.g_eax = guest_data::ProximityTrigger_BaseTypeDescriptor;
  c.ret(0);
}

// Answers 2 for a trigger that can run and -1 for one that is finished, has no message, or has its
// deciding flag already set. The radii must be plain lengths on entry, because they are squared in
// place.
GUEST_FUNCTION(0xA5BD0, ProximityTrigger_SetUp) {
  uint32_t self = c.g_ecx;
  auto inactive = [&]() {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  if (ld32(self + P::kFinished) != 0) return inactive();
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record != 0) {
    // Options are copied even when zero, unlike the fields below.
    st32(self + P::kOptions, ld32(record + P::kRecordOptions));
    struct Copy {
      uint32_t from, to;
    };
    for (Copy k : {Copy{P::kRecordMessage, P::kMessage}, Copy{P::kRecordFireFlag, P::kFireFlag},
                   Copy{P::kRecordDoneFlag, P::kDoneFlag}, Copy{P::kRecordInner, P::kInner}, Copy{P::kRecordOuter, P::kOuter},
                   Copy{P::kRecordLength, P::kLength}, Copy{P::kRecordMargin, P::kMargin},
                   Copy{P::kRecordNeedFlag, P::kNeedFlag}}) {
      uint32_t v = ld32(record + k.from);
      // A zero field keeps the value already held: a record length of 0 leaves the constructor's
      // 5.0.
      if (v != 0) st32(self + k.to, v);
    }
  }
  if (ld32(self + P::kMessage) == 0xFFFFFFFFu) return inactive();
  bool done;
  // The done flag decides when there is one; otherwise a fire flag that is already set shows that
  // the trigger has had its turn.
  if (trigger_is_flag(ld32(self + P::kDoneFlag))) {
    done = trigger_flag_set(c, site, 1, ld32(self + P::kDoneFlag));
  } else {
    if (ld32(self + P::kFireFlag) == 0xFFFFFFFFu) return inactive();
    done = trigger_flag_set(c, site, 2, ld32(self + P::kFireFlag));
  }
  if (done) return inactive();
  // Both no-flag ids become 0, so Update can skip the query with a single comparison.
  if (!trigger_is_flag(ld32(self + P::kNeedFlag))) st32(self + P::kNeedFlag, 0);
  float inner = ldf32(self + P::kInner), outer = ldf32(self + P::kOuter);
  // Squared so that Update can compare squared distances without a square root: a radius of 2 is
  // stored as 4.
  stf32(self + P::kInner, inner * inner);
  stf32(self + P::kOuter, outer * outer);
  // With length 5 and margin 0.5 this is 4.5: a fired trigger can reset or finish only once less
  // than 4.5 remains.
  stf32(self + P::kLateStart, ldf32(self + P::kLength) - ldf32(self + P::kMargin));
  c.g_eax = 2;
  c.ret(0);
}

// Requests the message, sets the fire flag, then applies the screen groups chosen by the options.
// The flag is set even when there is no screen. Marking the trigger as fired and starting the
// countdown are left to Update.
GUEST_FUNCTION(0xA5D20, ProximityTrigger_Fire) {
  uint32_t self = c.g_ecx;
  uint32_t screen = trigger_screen();
  if (screen != 0) c.icall_this(site(1), guest_addr::ScreenObject_Member396Request, screen, ld32(self + P::kMessage), -1.0f);
  c.icall_this(site(2), guest_addr::SetProgressFlag, guest_data::ProgressFlags, ld32(self + P::kFireFlag));
  uint32_t options = ld32(self + P::kOptions);
  screen = trigger_screen();
  // The finish option replaces the single groups: options 0x7F make one call with selector
  // 0xFFFFFFFF, while 0x7E makes six.
  if (options & P::kOptionFinish) {
    if (screen != 0) c.icall_this(site(3), guest_addr::ScreenGroup_ApplyTimed, screen, 0xFFFFFFFFu, kGroupTime);
  } else if (screen != 0) {
    struct Group {
      uint32_t bit, selector;
      float time;
    };
    for (Group g : {Group{0x02, 2, kGroupTime}, Group{0x04, 1, kGroupTime}, Group{0x08, 3, kGroupTime},
                    Group{0x10, 0, kGroupTime}, Group{0x20, 4, kGroupTime}, Group{0x40, 9, -1.0f}}) {
      if (options & g.bit) c.icall_this(site(4), guest_addr::ScreenGroup_ApplyTimed, screen, g.selector, g.time);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}

// Compares the screen's current word with this trigger's message before asking the box, so another
// message being revealed does not count as this one.
GUEST_FUNCTION(0xA5E20, ProximityTrigger_IsMessageRunning) {
  uint32_t self = c.g_ecx;
  uint32_t screen = trigger_screen();
  uint32_t result = 0;
  if (screen != 0) {
    c.icall_this(site(1), guest_addr::ScreenObject_GetWord456, screen);
    if (c.g_eax == ld32(self + P::kMessage)) {
      c.icall_this(site(2), guest_addr::DialogueBox_IsRevealing, screen + P::kScreenMember);
      result = c.al();  // the box answers in AL alone
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// (result): disarmed and the message stepped off; EAX = the argument.
GUEST_FUNCTION(0xA5E50, ProximityTrigger_Reset) {
  uint32_t self = c.g_ecx;
  uint32_t result = c.arg(0);
  st8(self + P::kFired, 0);
  stf32(self + P::kCountdown + CountdownTimer::kRemaining, 0.0f);
  uint32_t screen = trigger_screen();
  if (screen != 0) {
    c.icall_this(site(1), guest_addr::ScreenObject_GetWord456, screen);
    // The screen is stepped only while it still holds this trigger's message; a different one is
    // left alone.
    if (c.g_eax == ld32(self + P::kMessage)) {
      c.icall_this(site(2), guest_addr::ScreenObject_StepMember396, screen, 0u);
      if (ld32(self + P::kOptions) & P::kOptionGroup9) c.icall_this(site(3), guest_addr::ScreenGroup_ApplyTimed, screen, 9u, 1.0f);
    }
  }
  c.g_eax = result;
  c.ret(4);
}

// Passes 2, which Reset hands back in EAX, so this answers 2 as well.
GUEST_FUNCTION(0xA60F0, ProximityTrigger_ResetActive) {
  c.call_this(site(1), ProximityTrigger_Reset, c.g_ecx, 2u);
  c.ret(0);
}

GUEST_FUNCTION(0xA5EB0, ProximityTrigger_Serialize) {
  uint32_t self = c.g_ecx;
  // The finished word goes to the stream as one bit, and only under this option; SetUp and Update
  // write just 0 or 1 there or leave it.
  if (ld32(self + P::kOptions) & P::kOptionSaved) {
    c.icall(site(1), guest_addr::GetBitStream);
    c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, 1u, self + P::kFinished);
  }
  c.ret(0);
}

// Before firing, the trigger waits for the inner radius or its done flag. After firing, it waits
// out the margin, then resets when the character is beyond the outer radius and finishes on the
// done flag or the countdown.
GUEST_FUNCTION(0xA5EE0, ProximityTrigger_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  auto answer = [&](uint32_t v) {
    c.g_eax = v;
    c.ret(0);
  };
  if (scene == 0) return answer(0xFFFFFFFFu);
  st32(self + P::kResult, 2);
  uint32_t character = ld32(guest_data::ActiveCharacterSceneObject) + kScenePosition;
  double d2 = 0.0;
  for (uint32_t i = 0; i < 4; ++i) {
    // Each step is rounded to the current x87 precision and never to a float, since a distance
    // near the radius can fall on either side. All four components count.
    double d = c.fprec(static_cast<double>(ldf32(character + 4 * i)) - ldf32(scene + kScenePosition + 4 * i));
    d2 = i == 0 ? c.fprec(d * d) : c.fprec(d2 + c.fprec(d * d));
  }
  uint32_t need = ld32(self + P::kNeedFlag);
  // An unmet need flag also holds back a trigger that has fired: its countdown, reset and finish
  // steps are not reached.
  if (need != 0 && !trigger_flag_set(c, site, 1, need)) return answer(ld32(self + P::kResult));
  uint32_t done_flag = ld32(self + P::kDoneFlag);
  if (ld8(self + P::kFired) == 0) {
    if (trigger_is_flag(done_flag) && trigger_flag_set(c, site, 2, done_flag)) {
      st32(self + P::kResult, 0xFFFFFFFFu);
      st32(self + P::kFinished, 1);
    }
    // Strict comparison: with a stored 4, a distance of exactly 2 does not fire.
    if (d2 < ldf32(self + P::kInner)) {
      c.call_this(site(3), ProximityTrigger_Fire, self);
      st8(self + P::kFired, 1);
      trigger_restart(self);
    }
    return answer(ld32(self + P::kResult));
  }
  c.call_this(site(4), ProximityTrigger_IsMessageRunning, self);
  // The countdown starts over while the message is being revealed, so its length runs from the end
  // of the reveal.
  if (c.al() != 0) trigger_restart(self);
  c.icall_this(site(5), guest_addr::CountdownTimer_UpdateB, self + P::kCountdown);
  double r = c.fpop();
  // Written as a negation so that an unordered comparison also returns early.
  if (!(r < ldf32(self + P::kLateStart))) return answer(ld32(self + P::kResult));
  // Between the two radii nothing changes, so with the outer one larger, small moves at the edge
  // do not fire and reset in turn.
  if (d2 > ldf32(self + P::kOuter)) {
    c.call_this(site(6), ProximityTrigger_Reset, self, 2u);
    st32(self + P::kResult, c.g_eax);
  }
  bool done;
  if (trigger_is_flag(done_flag)) {
    done = trigger_flag_set(c, site, 7, done_flag);
  } else {
    c.icall_this(site(8), guest_addr::CountdownTimer_Update, self + P::kCountdown);
    done = c.al() != 0;
  }
  if (!done) return answer(ld32(self + P::kResult));
  // Passing -1 makes Reset's answer the final result, while the same call also clears the fired
  // byte and the countdown.
  c.call_this(site(9), ProximityTrigger_Reset, self, 0xFFFFFFFFu);
  st32(self + P::kResult, c.g_eax);
  st32(self + P::kFinished, 1);
  answer(0xFFFFFFFFu);
}
