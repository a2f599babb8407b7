// Character B's action-1 strike state (animation 0x090000D0): a decaying forward push, the
// query window the animation opens, and the chain to state 89 on a second action-1 press.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace {

// Requested on entry and compared again on each frame, so the push, its decay and the spawn run
// only while the scene object is showing this animation.
inline constexpr uint32_t kAnimD0 = 0x090000D0u;

}  // namespace

// thiscall (code, param), 8 bytes released.
GUEST_FUNCTION(0x103610, CharacterB_Action1StrikeState) {
  // The code argument selects the step: 1 enters the state, 2 leaves it, 0 runs one frame, and
  // other values only release the arguments. Entry clears the progress and chain words; frames
  // then collect bits in them, so what an event opened on one frame still counts on later ones.
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  // This load happens whatever the code is, so the character must have a scene object even on
  // leaving.
  uint32_t record = ld32(scene + SceneObject::kLinkB);
  const uint32_t progress = self + CharacterBAction1Strike::kProgress;
  const uint32_t chain = self + CharacterBAction1Strike::kChain;
  const uint32_t speed = self + CharacterBStick::kSpeedWord;
  if (code == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnimD0);
    c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, CharacterB::kAction1);
    st32(progress, 0);
    st32(chain, 0);
    // Zero comes first because only a character arriving from kStateCarry gets a starting speed.
    // With an impulse of 0.75 and BaseOverFrameRate at 0.5 the division gives 1.5.
    stf32(speed, 0.0f);
    c.icall_this(site(3), guest_addr::Character_GetStateHistory, self, 0u);
    if (c.g_eax == CharacterBAction1Strike::kStateCarry) {
      stf32(speed, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + CharacterBAction1Strike::kImpulseZ)) /
                                               ldf32(guest_data::BaseOverFrameRate))));
    }
    c.icall_this(site(4), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    stf32(record + CharacterBFrame::kMotionFloat124, 0.0f);
  } else if (code == 2) {
    c.icall_this(site(5), guest_addr::Character_SetWord1720, self, 0.2f, 0u);
    c.icall_this(site(6), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (code == 0) {
    c.icall_this(site(7), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    c.icall_this(site(8), guest_addr::Character_SetWord1720, self, 1.0f, 0u);
    // Set on each frame and cleared again further down once the 4 in progress is up, so the two
    // writes must stay in this order.
    st8(record + CharacterBFrame::kMotionByte8, ld8(record + CharacterBFrame::kMotionByte8) | 1u);
    if (ld32(scene + CharacterBStrike::kSceneAnimation) == kAnimD0) {
      c.icall_this(site(9), guest_addr::Character_SetQueryMasks, self, CharacterBAction1Strike::kQueryMaskA,
                   CharacterBAction1Strike::kQueryMaskB);
      float v = static_cast<float>(c.fprec(static_cast<double>(ldf32(speed)) * ldf32(guest_data::Float_30E270)));
      stf32(speed, v);
      c.icall_this(site(10), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, v);
      // The speed just reduced goes into the sum. With an impulse of 0.25, a bound of 1.0 and a
      // factor of 0.5, a speed of 2.0 becomes 1.0 and the sum 1.25 spawns nothing; the next frame
      // gives 0.75, which passes. No flag records a spawn, so it can repeat while both tests pass.
      double sum = c.fprec(static_cast<double>(ldf32(self + CharacterBAction1Strike::kImpulseZ)) + ldf32(speed));
      if (sum < static_cast<double>(ldf32(guest_data::Float_31C9D0))) {
        c.icall_this(site(11), guest_addr::Character_TestMotionCondition, self, 0u);
        if (c.al() != 0) {
          GuestVec4 pos{scene + CharacterBSetup::kScenePosition};
          c.icall_cdecl(site(12), guest_addr::CreateTypedObject, CharacterBStrike::kSpawnId,
                        CharacterBStrike::kSpawnType, ld32(pos.at(0)), ld32(pos.at(1)), ld32(pos.at(2)),
                        ld32(pos.at(3)), 0u, 0u, 0u, 0u, 0u, 1.0f);
        }
      }
    }
    uint32_t e = ld32(self + CharacterBObject::kEventBits);
    if ((e & CharacterBAction1Strike::kEventWindow) != 0) {
      st32(progress, ld32(progress) | 1u);
      stf32(self + CharacterBObject::kSpeedResponse, 1.0f);
      stf32(self + CharacterBObject::kSpeedTarget, 1.0f);
    }
    // An exclusive or, so one event turns the bit on and the next turns it off, while the window
    // and hold bits stay up until the next entry.
    if ((e & CharacterBAction1Strike::kEventToggle) != 0) st32(progress, ld32(progress) ^ 2u);
    if ((e & CharacterBAction1Strike::kEventHold) != 0) st32(progress, ld32(progress) | 4u);
    if ((ld32(progress) & 4u) != 0) {
      st8(record + CharacterBFrame::kMotionByte8, ld8(record + CharacterBFrame::kMotionByte8) & ~1u);
      stf32(self + CharacterBAction1Strike::kImpulseY, 0.0f);
    }
    // This branch returns early, so neither the query nor the chain runs on this frame, even with
    // the window bit up. Character_CheckStickToState16 gets the first choice; state 1 follows only
    // if it answers zero.
    if ((ld32(self + CharacterBObject::kEventBits) & 1u) != 0) {
      c.icall_this(site(13), guest_addr::Character_ConsumeAction, self, CharacterB::kAction1);
      c.icall_this(site(14), guest_addr::Character_TestMotionCondition, self, 0u);
      if (c.al() != 0) {
        c.icall_this(site(15), guest_addr::Character_CheckStickToState16, self, 1u);
        if (c.al() == 0) c.icall_this(site(16), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
      } else {
        c.icall_this(site(17), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
      }
      c.ret(8);
      return;
    }
    if ((ld32(progress) & 1u) != 0) {
      c.icall_this(site(18), guest_addr::Character_QueryObjectsAndReact, self);
      if (ld32(self + CharacterBStrike::kQueryResult) != 0) {
        c.icall_this(site(19), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                     static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), CharacterBStrike::kRumbleStrength,
                     CharacterBStrike::kRumbleFrames);
        c.icall_cdecl(site(20), guest_addr::Sound_StartAtObject, CharacterBStrike::kHitSound, scene);
      }
    }
    if ((ld32(progress) & 2u) != 0) stf32(self + CharacterBFrame::kEmitterRequest2, 1.0f);
    if ((ld32(self + CharacterBObject::kEventBits) & CharacterBAction1Strike::kEventChain) != 0) {
      st32(chain, ld32(chain) | 8u);
    }
    c.icall_this(site(21), guest_addr::Character_TakeAction1Press, self);
    if (c.al() != 0) st32(chain, ld32(chain) | 4u);
    // The two bits may arrive in either order and on different frames: a press before the event
    // leaves 4, and the event then makes 4 | 8 = 12, which equals 0xC.
    if ((ld32(chain) & 0xCu) == 0xCu) {
      c.icall_this(site(22), guest_addr::Character_SetBehaviourState, self, CharacterBAction1Strike::kStateChain,
                   0u, 0u);
    }
  }
  c.ret(8);
}
