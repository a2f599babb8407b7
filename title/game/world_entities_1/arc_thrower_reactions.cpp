// The arc thrower's animation entries and its answers to events, messages and hits, and the
// strike it deals to the active character.
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/arc_thrower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

constexpr float kReactIdleValue = 10.0f;
constexpr uint32_t kReactIdleCount = 4;
// Keeps bits 3 to 6 of the reaction byte and drops the rest before the idle code goes in: 0xFF
// becomes 0x78, then 0x79.
constexpr uint8_t kReactKeepIdle = 0x78;
constexpr uint8_t kReactIdleCode = 0x01;
// Keeps bits 4 to 6. The close code 0x14 then sets bits 2 and 4, so 0xFF ends as 0x74 and 0x00 as
// 0x14.
constexpr uint8_t kReactKeepClose = 0x70;
constexpr uint8_t kReactCloseCode = 0x14;
constexpr uint8_t kReactKeepHit = 0x70;
constexpr uint16_t kReactTellGroup = 0x400;
constexpr uint32_t kReactGroupMessage = 0x400;
constexpr uint32_t kReactEventEnd = 0x16000004u;
constexpr uint32_t kReactNotifyMessage = 0x100;
constexpr uint8_t kReactNotifiedBit = 0x01;  // bit 8 of the word +1344, in its byte +1345
constexpr uint16_t kReactNotified = 0x100;
constexpr uint32_t kReactSpawnEvent = 0x16000057u;
constexpr uint32_t kReactSpecialEvent = 0x16000019u;
constexpr uint32_t kReactEndEvent = 0x16000020u;
constexpr uint32_t kReactResetEvent = 0x16000001u;
constexpr uint32_t kReactSpawnA = 0x04000278u;
constexpr uint32_t kReactSpawnB = 0x0400006Au;
constexpr uint16_t kReactSpecialBits = 0x3000;
constexpr uint8_t kReactNotifyBit = 0x04;
constexpr uint32_t kReactHitMask = 0x8FF;
constexpr uint32_t kReactAltMask = 0x11;
constexpr uint32_t kReactAltBit = 0x8000;
// Raw float bits, 0.5 here and 2.0 in the next constant, because virtual call arguments are passed
// as 32-bit words.
constexpr uint32_t kReactHalfBits = 0x3F000000u;
constexpr uint32_t kReactTwoBits = 0x40000000u;
constexpr uint32_t kReactPassOnMask = 0x88;
constexpr uint32_t kReactIgnoreA = 0x44;
constexpr uint32_t kReactIgnoreB = 0x22;
constexpr uint32_t kReactSpentBit = 0x08;
constexpr uint32_t kReactRumbleKind = 6;
constexpr uint32_t kReactRumbleSoft = 0x40;
constexpr uint32_t kReactRumbleHard = 0x80;
constexpr uint32_t kReactRumbleTime = 0x14;
constexpr uint32_t kReactShieldFlag = 0x10;
constexpr uint32_t kReactStrikeKind = 0x20;
constexpr uint32_t kReactStrikeSlot = 121;
constexpr uint32_t kReactValueSlot = 32;

// Hands over the address of the field, not its value, so callers store the value first and call
// this afterwards.
void react_entry(GuestContext& c, uint32_t ret, uint32_t self, uint32_t field) {
  c.icall_this(ret, guest_addr::GameObject_SetModelEntryValue, self, self + field, 0u);
}

// Clears the kStopped bit alone and leaves the other bits of the byte as they are, so 0x13 becomes
// 0x03.
void react_clear_stopped(uint32_t self) {
  st8(self + ArcThrower::kFlags1348, ld8(self + ArcThrower::kFlags1348) & static_cast<uint8_t>(~ArcThrower::kStopped));
}

void react_rumble(GuestContext& c, uint32_t ret, uint32_t strength) {
  c.icall_this(ret, guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
               static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), strength, kReactRumbleTime);
}

}  // namespace

// Unlike the two entries below, this one also drops the pending event ID and leaves kStopped
// untouched. With the ID at zero, a later test for the end event in the same frame does not answer
// the event that led here.
GUEST_FUNCTION(0x15FF30, ArcThrower_PlayAnim196) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, 0);
  stf32(self + ArcThrower::kAnimValue, 0.0f);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, ArcThrower::kAnim196);
  react_entry(c, site(2), self, ArcThrower::kAnimValue);
  c.ret(0);
}

// The event ID is not cleared here, so a caller that tests for the end event after this call can
// still see it. The attachment is removed last, once the new animation has been requested.
GUEST_FUNCTION(0x160270, ArcThrower_PlayAnim9f) {
  uint32_t self = c.g_ecx;
  stf32(self + ArcThrower::kAnimValue, 0.0f);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, ArcThrower::kAnim9f);
  react_entry(c, site(2), self, ArcThrower::kAnimValue);
  react_clear_stopped(self);
  c.icall_this(site(3), guest_addr::GameObject_RemoveAttachment, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1602B0, ArcThrower_PlayAnim185) {
  uint32_t self = c.g_ecx;
  stf32(self + ArcThrower::kAnimValue, 0.0f);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, ArcThrower::kAnim185);
  react_entry(c, site(2), self, ArcThrower::kAnimValue);
  react_clear_stopped(self);
  c.ret(0);
}

// Restarts the animation instead of requesting it and sets up the countdown that
// ArcThrower_OnEvent runs. With a count of 4, four end events lower it to 0 and the fifth draws a
// random value.
GUEST_FUNCTION(0x1602E0, ArcThrower_ResetToIdle) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, ArcThrower::kAnimIdle);
  stf32(self + ArcThrower::kAnimValue, kReactIdleValue);
  stf32(self + ArcThrower::kWord1440, 0.0f);
  st32(self + GameObject::kStateParameter, kReactIdleCount);
  react_entry(c, site(2), self, ArcThrower::kAnimValue);
  st8(self + ArcThrower::kReaction, (ld8(self + ArcThrower::kReaction) & kReactKeepIdle) | kReactIdleCode);
  react_clear_stopped(self);
  c.ret(0);
}

// The argument is a float carried as raw bits and stored unchanged. It goes to kCloseValue, not
// kAnimValue, so the model entry must point at that field.
GUEST_FUNCTION(0x160780, ArcThrower_PlayAnim27) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, ArcThrower::kAnimClose);
  st32(self + ArcThrower::kCloseValue, value);
  react_entry(c, site(2), self, ArcThrower::kCloseValue);
  // The group hears of the change only when bit 10 of the word is set; the reaction byte and
  // kStopped are updated either way.
  if ((ld16(self + ArcThrower::kFlags1342) & kReactTellGroup) != 0)
    c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry, self,
                 kReactGroupMessage);
  st8(self + ArcThrower::kReaction, (ld8(self + ArcThrower::kReaction) & kReactKeepClose) | kReactCloseCode);
  react_clear_stopped(self);
  c.ret(4);
}

// Stores the event ID for ArcThrower_HandleMessage and the update to read later; nothing but the
// idle countdown is answered at once. The countdown runs only for the end event while the idle
// animation is current. The new kAnimValue is stored without a call to react_entry.
GUEST_FUNCTION(0x160540, ArcThrower_OnEvent) {
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(c.arg(0) + ArcThrowerEvent::kId);
  st32(self + GameObject::kEventId, id);
  st32(self + ArcThrower::kWord592, 0);
  if (id == kReactEventEnd && ld32(self + GameObject::kCurrentAnimation) == ArcThrower::kAnimIdle) {
    if (ld32(self + GameObject::kStateParameter) == 0) {
      uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
      // The shift drops the lowest bit so that the seed fits a signed 32-bit integer and the
      // converted value cannot be negative.
      double v = static_cast<double>(static_cast<int32_t>(seed >> 1));
      v = c.fprec_mul(v, static_cast<double>(ldf32(guest_data::RandomFloatScale)));
      stf32(self + ArcThrower::kAnimValue, static_cast<float>(v));
      seed = next_random_seed(seed);
      // The generator steps twice, once for the value and once for the count, and only the second
      // seed is saved. Saving the first would let the next draw repeat the number used for the
      // count.
      st32(guest_data::RandomSeed, seed);
      // The two low bits give 0 to 3, so the new count is 5 to 8. A seed ending in binary 10 gives
      // 7.
      st32(self + GameObject::kStateParameter, (seed & 3) + 5);
    } else {
      st32(self + GameObject::kStateParameter, ld32(self + GameObject::kStateParameter) - 1);
      stf32(self + ArcThrower::kAnimValue, kReactIdleValue);
    }
  }
  c.g_eax = 0;
  c.ret(8);
}

// Starts timer B on the first matching message while idle. The notified bit then turns further
// messages away for as long as it stays set.
GUEST_FUNCTION(0x1605E0, ArcThrower_OnNotify) {
  uint32_t self = c.g_ecx;
  if (c.arg(0) == kReactNotifyMessage && ld32(self + GameObject::kCurrentAnimation) == ArcThrower::kAnimIdle &&
      (ld8(self + ArcThrower::kByte1345) & kReactNotifiedBit) == 0) {
    st16(self + ArcThrower::kFlags1344, ld16(self + ArcThrower::kFlags1344) | kReactNotified);
    c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
    stf32(self + ArcThrower::kTimerB + CountdownTimer::kRemaining, static_cast<float>(c.fpop()));
    // The remaining time and the clock reading are stored together, so the countdown is measured
    // from this moment and not from an old reading.
    st32(self + ArcThrower::kTimerB + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.ret(8);
}

// Acts on the event ID left by ArcThrower_OnEvent. The answer is 1 for the end event, which also
// sets the life word to all ones, and 0 for the rest.
GUEST_FUNCTION(0x160490, ArcThrower_HandleMessage) {
  uint32_t self = c.g_ecx;
  // The ID is read again for each test because the calls in between may change it; a cached copy
  // would miss that.
  auto event = [&]() { return ld32(self + GameObject::kEventId); };
  if (event() == kReactSpawnEvent) {
    c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, kReactSpawnA, ld32(self + RegisteredObject::kSceneObject),
                  0u);
    c.vcall(site(2), self, ArcThrower::kSlotExit86);
  }
  // Both bits of 0x3000 must be set. A word of 0x1000 fails the comparison, though a plain
  // non-zero test would let it through.
  if (event() == kReactSpecialEvent && (ld16(self + ArcThrower::kReactionWord) & kReactSpecialBits) == kReactSpecialBits)
    c.vcall(site(3), self, ArcThrower::kSlotReact169);
  if (event() == kReactEndEvent) {
    c.icall_cdecl(site(4), guest_addr::SpawnTypedObjectAtObject, kReactSpawnB, ld32(self + RegisteredObject::kSceneObject),
                  0u);
    if ((ld8(self + GameObject::kWord952) & kReactNotifyBit) != 0)
      c.icall_this(site(5), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
    st32(self + GameObject::kLifeWord, 0xFFFFFFFFu);
    c.g_eax = 1;
    c.ret(0);
    return;
  }
  if (event() == kReactResetEvent) c.call_this(site(6), ArcThrower_ResetToIdle, self);
  c.g_eax = 0;
  c.ret(0);
}

// Sorts a hit by its flag word. With no bit of 0x8FF set, as in 0x100 or 0, it reports 0.5 and
// answers 2. With bit 15 of word 952 set and a flag from 0x11, it calls slot 79; other hits report
// 2.0. Both of these answer 0.
GUEST_FUNCTION(0x15FFF0, ArcThrower_OnHitRecord) {
  uint32_t self = c.g_ecx;
  uint32_t f = ld32(c.arg(0) + ArcHitRecord::kFlags);
  if ((f & kReactHitMask) == 0) {
    // The amount, mark and flags follow the same argument order that ArcThrower_OnHit reads.
    c.vcall(site(1), self, ArcThrower::kSlotHit153, kReactHalfBits, 0u, f);
    c.g_eax = 2;
  } else if ((ld32(self + GameObject::kWord952) & kReactAltBit) != 0 && (f & kReactAltMask) != 0) {
    c.vcall(site(2), self, ArcThrower::kSlotHit79);
    c.g_eax = 0;
  } else {
    c.vcall(site(3), self, ArcThrower::kSlotHit153, kReactTwoBits, 0u, f);
    c.g_eax = 0;
  }
  c.ret(4);
}

// Filters the hit, then starts the hit or the spent animation depending on the budget, which is
// read here but not reduced. The first argument is a float in raw bits, used only while budget
// remains.
GUEST_FUNCTION(0x160330, ArcThrower_OnHit) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint8_t mark = static_cast<uint8_t>(c.arg(1));
  uint32_t flags = c.arg(2);
  uint32_t anim = ld32(self + GameObject::kCurrentAnimation);
  // A hit that arrives during either reaction changes nothing at all, so the running reaction is
  // not started over.
  if (anim == ArcThrower::kAnimHit || anim == ArcThrower::kAnimSpent) {
    c.ret(12);
    return;
  }
  // This happens before the flags are sorted, so hits that are passed on or ignored also clear the
  // reaction code and kStopped.
  st8(self + ArcThrower::kReaction, ld8(self + ArcThrower::kReaction) & kReactKeepHit);
  react_clear_stopped(self);
  // Tested before the ignore masks, so flags of 0x0A, which match both 0x88 and 0x22, go to slot
  // 56.
  if ((flags & kReactPassOnMask) != 0) {
    c.vcall(site(1), self, ArcThrower::kSlotHitFlags56, flags);
    c.ret(12);
    return;
  }
  if ((flags & kReactIgnoreA) != 0 || (flags & kReactIgnoreB) != 0) {
    c.ret(12);
    return;
  }
  uint32_t ac = ld32(guest_data::ActiveCharacter);
  // The guest reads the character's kind without a test: no character counts as another kind.
  bool kind6 = ac != 0 && ld32(ac + CharacterObject::kKind) == kReactRumbleKind;
  // Written as a negated comparison, so a budget of zero, a negative one and a NaN all take the
  // spent branch.
  if (!(ldf32(self + ArcThrower::kHitBudget) > ldf32(guest_data::FloatZero))) {
    bool early = anim == ArcThrower::kAnimIdle || anim == ArcThrower::kAnim29 || anim == ArcThrower::kAnim2a;
    stf32(self + ArcThrower::kAnimValue, (early || kind6) ? 2.0f : 0.0f);
    c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, ArcThrower::kAnimSpent);
    // This is the bit that ArcThrower_IsBit3Of956Clear reports on.
    st32(self + GameObject::kBehaviourState, ld32(self + GameObject::kBehaviourState) | kReactSpentBit);
  } else {
    st32(self + ArcThrower::kAnimValue, value);
    c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, ArcThrower::kAnimHit);
    if (mark != 0) st8(self + ArcThrower::kFlags1348, ld8(self + ArcThrower::kFlags1348) | ArcThrower::kMarked);
  }
  react_entry(c, site(4), self, ArcThrower::kAnimValue);
  guest_fill32(self + ArcThrower::kHitWords, 0, 4);
  if (kind6) react_rumble(c, site(5), kReactRumbleSoft);
  c.ret(12);
}

// Strikes through the character's own slot 121, with a value obtained from this object's slot 32.
// A shielded character still gets the call, but with kind 0 instead of 0x20 and without the
// rumble.
GUEST_FUNCTION(0x160950, ArcThrower_StrikeCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  uint32_t h = ld32(guest_data::ActiveCharacter);
  bool shielded = false;
  if (h != 0) {
    c.icall_this(site(1), guest_addr::Character_TestFlags, h, kReactShieldFlag);
    shielded = c.g_eax != 0;
  }
  // The guest strikes without a character test on this path: nothing is done without one.
  if (h != 0) {
    c.vcall(site(2), self, kReactValueSlot);
    uint32_t v = c.g_eax;
    c.vcall(site(3), h, kReactStrikeSlot, shielded ? 0u : kReactStrikeKind, 0u, 1u, source, v, 0u);
    if (!shielded) react_rumble(c, site(4), kReactRumbleHard);
  }
  c.g_eax = 0;
  c.ret(4);
}

// The answer is 1 whatever the contact routine returns, because its result is overwritten.
GUEST_FUNCTION(0x1600C0, ArcThrower_StepTimersTrue) {
  c.icall_this(site(1), guest_addr::GameObjectP_OnContactWithHitTimer, c.g_ecx, c.arg(0));
  c.g_eax = 1;
  c.ret(4);
}

// The stack argument is not read, yet its four bytes must still be popped on return.
GUEST_FUNCTION(0x160D30, ArcThrower_IsBit3Of956Clear) {
  c.set_al((ld32(c.g_ecx + GameObject::kBehaviourState) & kReactSpentBit) == 0 ? 1 : 0);
  c.ret(4);
}
