// Character A's rumble animation states: animation 0x09000023 with a rumble of the active pad,
// alone or chained into 0x09000065 (leaving an object at the character) and 0x09000066.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"

namespace {

namespace CO = CharacterObject;
namespace S2 = CharacterAStates2;

constexpr uint32_t kRumbleAnim = 0x09000023;
constexpr uint32_t kRumbleAnimMiddle = 0x09000065;
constexpr uint32_t kRumbleAnimLast = 0x09000066;
constexpr uint32_t kRumbleStrength = 128;
constexpr uint32_t kRumbleDuration = 50;
constexpr uint32_t kRumbleEnterSlot = 134;
constexpr uint32_t kRumblePackage = 0x01000040;
constexpr uint32_t kRumbleItem = 0x0400003E;

// The steps both handlers share, bound to one character for one call. Each method takes the site
// values for the guest calls it makes, so every call keeps a number of its own.
struct Rumble {
  GuestContext& c;
  const GuestSite& site;
  uint32_t self;

  // Reads the low byte of the result register, so it is valid only straight after the call it
  // belongs to; another guest call in between would overwrite it.
  bool al() const { return c.al() != 0; }
  bool ask0(uint32_t ret, uint32_t fn) {
    c.icall_this(ret, fn, self);
    return al();
  }
  bool ask(uint32_t ret, uint32_t fn, uint32_t arg) {
    c.icall_this(ret, fn, self, arg);
    return al();
  }
  void state(uint32_t ret, uint32_t s) {
    c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, s, 0u, 0u);
  }
  void anim(uint32_t ret, uint32_t id) { c.icall_this(ret, guest_addr::Character_RequestAnimation, self, id); }

  void enter() {
    c.vcall(site(1), self, kRumbleEnterSlot);
    anim(site(2), kRumbleAnim);
    c.icall_this(site(3), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), kRumbleStrength, kRumbleDuration);
    // The middle animation of the chain uses this word as its countdown. Zero means its first end
    // already moves on to the last animation.
    st32(self + S2::kStateScratch, 0);
  }
  // The checks run in this order and stop at the first that answers yes. The caller must then end
  // its step, so that it does not request a state or animation on top.
  bool leaves() {
    return ask0(site(4), guest_addr::Character_ReturnToDefaultState) ||
           ask0(site(5), guest_addr::Character_ApplyQueuedBehaviourState) ||
           ask(site(6), guest_addr::Character_CheckState5Trigger, 10);
  }
  void hold_still() {
    c.icall_this(site(7), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    // An all-zero word is 0.0f, so the integer store clears the float.
    st32(self + CO::kAccumA + Vec4::kZ, 0);
  }
  bool stick(uint32_t ret_test, uint32_t ret_set) {
    if (!ask0(ret_test, guest_addr::Character_TakeDelayedStickSample)) return false;
    state(ret_set, 1);
    return true;
  }
  bool ended() const { return (ld32(self + CO::kEventFlags) & 1) != 0; }
  // Needs the character's scene object to be set, since the ID is read through it.
  uint32_t current() const { return ld32(ld32(self + CO::kSceneObject) + CharacterScene::kAnimationId); }

  // One step of the chain, chosen by the animation now playing. Requests made here are acted on in
  // a later step, because the ID is read once.
  void chain_step() {
    if (leaves()) return;
    if (ask(site(10), guest_addr::Character_IsAction1Active, 1)) state(site(11), 29);  // the step goes on
    hold_still();
    uint32_t a = current();
    if (a == kRumbleAnim) {
      // Here the stick is sampled only after the animation has ended; in the two later animations
      // it can cut them short.
      if (!ended()) return;
      if (stick(site(12), site(13))) return;
      anim(site(14), kRumbleAnimMiddle);
      c.icall_cdecl(site(15), guest_addr::CreateTypedObject, kRumblePackage, kRumbleItem, 0.0f, 0.0f, 0.0f, 0.0f,
                    0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
      uint32_t obj = c.g_eax;
      // Creation may yield 0, in which case placement is skipped and the chain goes on without the
      // object.
      if (obj != 0) {
        c.icall_this(site(16), guest_addr::SpawnedObject_PlaceAtObjectById, obj,
                     ld32(self + RegisteredObject::kSerialId), 0.0f, 0.0f, 0.0f, 0.0f);
      }
    } else if (a == kRumbleAnimMiddle) {
      if (stick(site(17), site(18))) return;
      // The action is tried on each step that gets here, before the end is tested, so it can also
      // interrupt a running animation.
      if (ask(site(19), guest_addr::CharacterA_TryAction0ToState8Guarded, 1) || !ended()) return;
      // Counts ends of the middle animation: from 2, two ended steps take it to 0 and the third
      // requests the last one.
      uint32_t count = ld32(self + S2::kStateScratch);
      if (count != 0) {
        st32(self + S2::kStateScratch, count - 1);
      } else {
        anim(site(20), kRumbleAnimLast);
      }
    } else if (a == kRumbleAnimLast) {
      if (stick(site(21), site(22))) return;
      if (ask(site(23), guest_addr::CharacterA_TryAction0ToState8Guarded, 1) || !ended()) return;
      state(site(24), 1);
    }
  }
};

}  // namespace

// (phase, param); pops 8. A non-zero param at entry passes straight on to state 24.
GUEST_FUNCTION(0xF5350, CharacterA_RumbleAnimHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Done before the phase is looked at, so the speed is cleared in every phase, including ones not
  // handled below.
  st32(self + CharacterAState::kForwardSpeed, 0);
  Rumble r{c, site, self};
  if (phase == 1) {
    if (c.arg(1) != 0) {
      r.state(site(30), 24);
    } else {
      r.enter();
    }
  } else if (phase == 0 && !r.leaves()) {
    r.hold_still();
    if (r.current() == kRumbleAnim && r.ended()) r.state(site(31), 1);
  }
  c.ret(8);
}

// (phase, param); pops 8.
GUEST_FUNCTION(0xF5430, CharacterA_RumbleAnimChainHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  st32(self + CharacterAState::kForwardSpeed, 0);
  Rumble r{c, site, self};
  if (phase == 1) {
    r.enter();
  } else if (phase == 0) {
    // Unlike the single handler, this one never reads the second argument, so a non-zero param
    // still enters normally.
    r.chain_step();
  }
  c.ret(8);
}
