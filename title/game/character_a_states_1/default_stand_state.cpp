// Character A's default stand state: the handler of every behaviour state the dispatcher's
// tables give no other handler. The stick turns the character, a long list of tests hands over
// to the moving, jumping, action and object states, animation events pick short fidgets, and
// after enough animation cycles without input an idle animation starts.
#include "runtime/core/guest.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

namespace CA = CharacterAState;

constexpr uint32_t kAnimStand = 0x09000002;
// Greatest index into the animation byte table, which covers 0x09000002 to 0x09000079 inclusive.
constexpr uint32_t kAnimSwitchSpan = 0x77;
constexpr uint32_t kEventFirstFidget = 0x16000009;
// Greatest event index, so ten events from 0x16000009 to 0x16000012 have an entry in the jump
// table.
constexpr uint32_t kEventSwitchSpan = 9;
constexpr uint32_t kKindPartner = 0x4100000E;
constexpr uint32_t kPartnerVariant = 0x42000001;  // any variant
// Analog hold frames needed before idle choice 0 is kept; below this it is drawn again.
constexpr int32_t kLongStand = 18000;
// A partner in this mode keeps the partner idle from switching to state 43.
constexpr int32_t kPartnerBusy = 7;

// Case bodies of the routine's switches, by the code address the title's tables hold.
constexpr uint32_t kBodySelectEntry = 0xED469;
constexpr uint32_t kBodyModeSlot0 = 0xED49E;
constexpr uint32_t kBodyFidget30 = 0xED536;
constexpr uint32_t kBodyFidgetRandom = 0xED540;
constexpr uint32_t kBodyFidget1D = 0xED56A;
constexpr uint32_t kBodyFidget2D = 0xED580;
constexpr uint32_t kBodyFidget31 = 0xED596;
constexpr uint32_t kBodyFidget2E = 0xED5AC;
constexpr uint32_t kBodyPickOfFour = 0xED5B3;
constexpr uint32_t kBodyPick1D = 0xED5CC;
constexpr uint32_t kBodyPick31 = 0xED5DA;
constexpr uint32_t kBodyPick2D = 0xED5E8;
constexpr uint32_t kBodyPick30 = 0xED5F6;
constexpr uint32_t kBodyFidget37Or38 = 0xED604;
constexpr uint32_t kBodyFidget37 = 0xED62C;
constexpr uint32_t kBodyIdle36 = 0xED760;
constexpr uint32_t kBodyIdle2F = 0xED786;
constexpr uint32_t kBodyIdle75 = 0xED798;
constexpr uint32_t kBodyIdle74 = 0xED7AA;
constexpr uint32_t kBodyIdle78 = 0xED7BC;
constexpr uint32_t kBodyIdle79 = 0xED7CE;
constexpr uint32_t kBodyIdlePartner = 0xED7EA;

// The fidget bodies reached from the random fidget (byte table 0xED8DC and jump table 0xED8C8)
// and from the event switch; `k` numbers the call sites of each body.
void stand_fidget_body(GuestContext& c, GuestSite site, uint32_t self, uint32_t body) {
  auto restart = [&](uint32_t n, uint32_t id) {
    c.icall_this(site(n), guest_addr::Character_RestartAnimation, self, id);
  };
  auto keep_events = [&](uint32_t n, uint32_t id) {
    c.icall_this(site(n), guest_addr::Character_ForceAnimation, self, id, 0x0900002Eu);
  };
  // Call sites belong to the body, not to the route, so a body reached by the random draw and by
  // the event switch uses the same site. A body not listed makes no call.
  switch (body) {
    case kBodyFidget30: restart(20, 0x09000030); break;
    case kBodyFidget1D: keep_events(21, 0x0900001D); break;
    case kBodyFidget2D: keep_events(22, 0x0900002D); break;
    case kBodyFidget31: keep_events(23, 0x09000031); break;
    case kBodyFidget2E: restart(24, 0x0900002E); break;
    default: break;
  }
}

// Returns the raw value as unsigned, so callers can reduce it with % or & and get an index that is
// not negative.
uint32_t stand_random(GuestContext& c, GuestSite site, uint32_t n) {
  c.icall_this(site(n), guest_addr::Random_Int, guest_data::GameRandomSeed);
  return c.g_eax;
}

// The event switch of the per-frame step: a fidget picked by the last event ID.
void stand_event_switch(GuestContext& c, GuestSite site, uint32_t self) {
  // An event below the first one wraps to a huge unsigned number, so the single comparison rejects
  // both sides of the range. Event 0 gives 0xE9FFFFF7.
  uint32_t index = ld32(self + CA::kLastEventId) - kEventFirstFidget;
  if (index > kEventSwitchSpan) return;
  // The table word is a code address that is only compared with the constants above, not jumped
  // to.
  uint32_t body = ld32(guest_data::CharacterA_DefaultStandState_EventJumpTable + 4 * index);
  switch (body) {
    case kBodyFidgetRandom: {
      // A draw of 0 to 13 selects a byte, and that byte selects the jump table word. Several draws
      // can share one byte, so the byte table sets how often each fidget comes up.
      uint32_t r = stand_random(c, site, 25) % 14;
      uint8_t entry = ld8(guest_data::CharacterA_DefaultStandState_FidgetByteTable + r);
      stand_fidget_body(c, site, self,
                        ld32(guest_data::CharacterA_DefaultStandState_FidgetJumpTable + 4 * entry));
      break;
    }
    case kBodyPickOfFour: {
      uint32_t r = stand_random(c, site, 26) & 3;
      uint32_t pick = ld32(guest_data::CharacterA_DefaultStandState_PickJumpTable + 4 * r);
      // A word that matches none of the four leaves the ID at 0, and then no animation is
      // requested.
      uint32_t id = pick == kBodyPick1D   ? 0x0900001D
                    : pick == kBodyPick31 ? 0x09000031
                    : pick == kBodyPick2D ? 0x0900002D
                    : pick == kBodyPick30 ? 0x09000030
                                          : 0;
      if (id != 0) c.icall_this(site(27), guest_addr::Character_RequestAnimation, self, id);
      break;
    }
    case kBodyFidget37Or38: {
      uint32_t r = stand_random(c, site, 28) % 100;
      // Draws 0 to 89 take the first animation and 90 to 99 the second, so nine in ten go to the
      // first.
      c.icall_this(site(29), guest_addr::Character_RestartAnimation, self,
                   r < 90 ? 0x09000037u : 0x09000038u);
      break;
    }
    case kBodyFidget37:
      c.icall_this(site(30), guest_addr::Character_RestartAnimation, self, 0x09000037u);
      break;
    default:
      stand_fidget_body(c, site, self, body);
      break;
  }
}

// The per-frame step; returns at the first transition taken.
void stand_step(GuestContext& c, GuestSite site, uint32_t self) {
  // Reads the answer of the most recent call only, so it has to be used before another guest call
  // is made.
  auto al = [&] { return c.al() != 0; };
  auto set_state = [&](uint32_t n, uint32_t state, uint32_t param) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, param);
  };
  c.icall_this(site(5), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_cdecl(site(6), guest_addr::ActivePadIsIdle);
  // Any pad activity puts the countdown back to 15, which delays the idle choice at the end of
  // this step.
  if (!al()) st32(self + CA::kIdleCountdown, 15);
  c.icall_this(site(7), guest_addr::Character_TestFlag4840Floats, self, 0u);
  if (al()) {
    c.icall_this(site(8), guest_addr::Character_IsActionHeld, self, 1u);
    // The answer read here is that of the action 1 test, not of the flag test that led into this
    // block.
    set_state(9, al() ? 49 : 48, 0);
    return;
  }
  // The answer is not looked at; heading and the transition tests go on whether or not a turn was
  // made.
  c.icall_this(site(10), guest_addr::CharacterA_TryStickReversalTurn, self, 0u);
  c.icall_this(site(11), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.03141593f,
               0.2094395f);
  // From here the order of the tests is their priority. The first that succeeds ends the frame, so
  // moving one changes which state wins when several apply.
  c.icall_this(site(12), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return;
  c.icall_this(site(13), guest_addr::CharacterA_TestStickMoved, self, 1u);
  if (al()) return;
  c.icall_this(site(14), guest_addr::Character_CheckState5Trigger, self, 10u);
  if (al()) return;
  // Only lets the guarded action 0 attempt run. If that attempt fails, the frame goes on with the
  // next test.
  c.icall_this(site(15), guest_addr::Character_TestMotionCondition, self, 0u);
  if (al()) {
    c.icall_this(site(16), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
    if (al()) return;
  }
  c.icall_this(site(17), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (al()) return;
  c.icall_this(site(18), guest_addr::CharacterA_TryEnterState37, self, 1u);
  if (al()) return;
  c.icall_this(site(19), guest_addr::Character_IsAction1Active, self, 1u);
  if (al()) {
    set_state(31, 29, 0);
    return;
  }
  c.icall_this(site(32), guest_addr::CharacterA_FindKeyedObjectOnAction3, self, 0u, 3.0f);
  if (al()) {
    set_state(33, 55, 0);
    return;
  }
  c.icall_this(site(34), guest_addr::CharacterA_SelectEntry040001A2, self, 0u);
  // Only an answer of exactly 1 counts here; other nonzero values go on to the next test, unlike
  // the tests that read al.
  if (c.g_eax == 1) {
    set_state(35, 26, 0);
    return;
  }
  c.icall_this(site(36), guest_addr::CharacterA_ModeSubObjectSlot3, self, 1u);
  if (al()) {
    set_state(37, 39, 0);
    return;
  }

  // Animation switch.
  uint32_t anim_index = ld32(ld32(self + CA::kSceneObject) + kCharacterASceneAnimation) - kAnimStand;
  // The index is unsigned, so an animation below 0x09000002 wraps to a large number and skips the
  // tables. Animation 0x09000030 gives index 0x2E.
  if (anim_index <= kAnimSwitchSpan) {
    uint8_t entry = ld8(guest_data::CharacterA_DefaultStandState_AnimByteTable + anim_index);
    uint32_t body = ld32(guest_data::CharacterA_DefaultStandState_AnimJumpTable + 4 * entry);
    if (body == kBodySelectEntry) {
      // For these animations the two tests above, which have just declined, are asked once more
      // after this flag call, and now they may succeed.
      c.icall_this(site(38), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
      c.icall_this(site(39), guest_addr::CharacterA_SelectEntry040001A2, self, 0u);
      if (c.g_eax == 1) {
        set_state(40, 26, 0);
        return;
      }
      c.icall_this(site(41), guest_addr::CharacterA_ModeSubObjectSlot3, self, 1u);
      if (al()) {
        set_state(42, 39, 0);
        return;
      }
    } else if (body == kBodyModeSlot0) {
      // The fidget flag is updated further down in this step, so a change made by an event bit
      // reaches this call on the next frame at the earliest.
      c.icall_this(site(43), guest_addr::CharacterA_ModeSubObjectSlot0, self,
                   ld32(self + CA::kFidgetFlag) != 0 ? 1u : 0u, 1u);
    }
  }

  c.icall_this(site(44), guest_addr::CharacterA_TestPoint10000010, self, 1u);
  if (al()) {
    // The one transition in this step that passes 1 as the param. The stand animation is requested
    // after the state change, so the request follows whatever the change itself set.
    set_state(45, 32, 1);
    c.icall_this(site(46), guest_addr::Character_RequestAnimation, self, kAnimStand);
    return;
  }
  c.icall_this(site(47), guest_addr::CharacterA_SelectObject41000053, self, 0u, 1.5f);
  if (al()) {
    set_state(48, 58, 0);
    return;
  }
  c.icall_this(site(49), guest_addr::CharacterA_WasAction3PressedWithAbility8000, self);
  if (al()) {
    set_state(50, 65, 0);
    return;
  }
  // Picks an animation but does not end the frame, so the idle choice below can still run after
  // it.
  stand_event_switch(c, site, self);

  uint8_t events = ld8(self + CA::kEventBits);
  // When both bits are set, the second store wins and the flag ends at 0.
  if ((events & 0x4) != 0) st32(self + CA::kFidgetFlag, 1);
  if ((events & 0x8) != 0) st32(self + CA::kFidgetFlag, 0);

  c.icall_this(site(51), guest_addr::Character_TestModelFlag8, self);
  if (al()) return;
  c.icall_this(site(52), guest_addr::Character_TestFlag4840Floats, self, 10u);
  if (al()) return;
  // The idle choice needs the countdown to have reached zero and bit 0x10 of the input flags to be
  // clear.
  if (ld32(self + CA::kIdleCountdown) != 0 || (ld32(self + CA::kInputFlags) & 0x10) != 0) return;

  // Idle choice.
  st32(self + CA::kIdleCountdown, 20);
  // Gives 0 to 8. A draw of 18 gives 0, which is kept only after a long stand; otherwise a second
  // draw replaces it with 1 to 8, so 5 becomes 6.
  uint32_t k = stand_random(c, site, 53) % 9;
  if (k == 0 && lds32(self + CA::kAnalogHoldFrames) < kLongStand) k = (stand_random(c, site, 54) & 7) + 1;
  uint32_t partner = ld32(guest_data::CurrentThirteenModeObject);
  if (k == 8 && partner == 0) {
    // Choice 8 needs a partner. Without one, a new draw gives 0 to 7, and here 0 is accepted
    // without the long stand test.
    k = stand_random(c, site, 55) & 7;
  } else if (k != 8) {
    c.icall_this(site(56), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
                 kKindPartner, kPartnerVariant, 0u, 0u);
    uint32_t o = c.g_eax;
    // Reached only when the choice was not 8 on arrival, so an object that is about to be used for
    // the partner idle is not also told to react.
    if (o != 0) c.icall_this(site(57), guest_addr::ThirteenModeObject_ReactRandomly, o);
  }
  c.icall_this(site(58), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  c.icall_cdecl(site(59), guest_addr::FindSmallObjectAtCharacter, 0u);
  uint32_t small = c.g_eax;
  bool alt = false;
  // Both words must match: the first has to be 3 and the second 1 or 3. This only changes the
  // animation for the first idle body below.
  if (small != 0 && ld32(small + CharacterASmallObject::kWord140) == 3) {
    uint32_t w = ld32(small + CharacterASmallObject::kWord144);
    alt = w == 1 || w == 3;
  }
  // After the redraws the choice is still within 0 to 8, so the table needs nine words.
  uint32_t body = ld32(guest_data::CharacterA_DefaultStandState_IdleJumpTable + 4 * k);
  auto request = [&](uint32_t id) {
    c.icall_this(site(60), guest_addr::Character_RequestAnimation, self, id);
  };
  switch (body) {
    case kBodyIdle36: request(alt ? 0x09000074 : 0x09000036); break;
    case kBodyIdle2F: request(0x0900002F); break;
    case kBodyIdle75: request(0x09000075); break;
    case kBodyIdle74: request(0x09000074); break;
    case kBodyIdle78: request(0x09000078); break;
    case kBodyIdle79:
      request(0x09000079);
      st32(self + CA::kFidgetFlag, 0);
      break;
    case kBodyIdlePartner:
      // Read again because the guest calls since the first read may have changed it; it can be
      // null by now.
      partner = ld32(guest_data::CurrentThirteenModeObject);
      if (partner != 0 && lds32(partner + CharacterAPartner::kMode) != kPartnerBusy) {
        set_state(61, 43, 0);
        // Stored again after the state change, so 20 stands whatever that call wrote to the
        // countdown.
        st32(self + CA::kIdleCountdown, 20);
      }
      break;
    default: break;
  }
}

}  // namespace

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xED280, CharacterA_DefaultStandState) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Done on each call, before the phase is looked at.
  st32(self + CA::kStateBlockFlags, ld32(self + CA::kStateBlockFlags) | 1);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::GameObject_SetModelEntryValue, self,
                 self + CA::kModelEntry1724, 0u);
    uint32_t r = stand_random(c, site, 2);
    // Starts the countdown at 5 to 12: a draw of 15 gives 7 + 5 = 12. The spread keeps the first
    // idle from coming after the same wait each time.
    st32(self + CA::kIdleCountdown, (r & 7) + 5);
    c.icall_this(site(3), guest_addr::Character_RequestAnimation, self, kAnimStand);
    c.icall_this(site(4), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (phase == 2) {
    c.icall_this(site(62), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
    // Passes 2, where the per-frame step passes 0 or 1 depending on the fidget flag.
    c.icall_this(site(63), guest_addr::CharacterA_ModeSubObjectSlot0, self, 2u, 1u);
  } else if (phase == 0) {
    stand_step(c, site, self);
  }
  c.ret(8);
}
