// Character A's per-frame sub-steps: the reduced frame, the mode choice from the pad, the
// model-flag step, the first attachment's track and the camera-owner setting.
#include <cmath>
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_a/character_a.h"
#include "title/game/character_a/frame_update.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace F = CharacterAFrame;

// In this state the reduced frame skips mode selection and the model-flag step.
inline constexpr uint32_t kSubLockedState = 15;
inline constexpr uint32_t kSubModeQuerySlot = 2;
inline constexpr uint32_t kSubModeActivateSlot = 5;
inline constexpr uint32_t kSubModeSwitchSound = 0x1AF0000E;
inline constexpr uint32_t kSubOwnerSound = 0x1AF0002E;
inline constexpr uint32_t kSubFeedbackSelector = 4;
inline constexpr float kSubFeedbackTime = 180.0f;

// PadManager: the per-port held and newly-pressed button words.
inline constexpr uint32_t kPadHeld = 4;
// Sixteen words past the held buttons, indexed by port in the same way.
inline constexpr uint32_t kPadPressed = 68;

// Buttons and the ProgressDerivedBits bit that unlocks each mode (0: always).
struct SubModeButton {
  uint32_t button;
  uint32_t unlock;
  uint32_t mode;
};
// The order matters: the table is read to its end, and the last entry that is held and unlocked
// wins. Holding 0x4 and 0x1 with unlock bit 0x40 set gives mode 8, and without that bit gives mode
// 1.
inline constexpr SubModeButton kSubModeButtons[] = {
    {0x4, 0, 1}, {0x8, 0x80, 2}, {0x2, 0x20, 4}, {0x1, 0x40, 8}};

// Model record flag bits.
inline constexpr uint8_t kSubModelActive = 0x01;   // byte +10 bit 0
inline constexpr uint16_t kSubModelBit6 = 0x40;
inline constexpr uint16_t kSubModelBit12 = 0x1000;
inline constexpr uint32_t kSub344Bit0 = 0x1;
inline constexpr uint32_t kSub344Bit1 = 0x2;
inline constexpr uint32_t kSub344Bit5 = 0x20;
inline constexpr uint32_t kSubState9 = 9;
inline constexpr uint32_t kSubState32 = 32;
inline constexpr uint32_t kSubState51 = 51;
inline constexpr uint32_t kSubState59 = 59;

// CameraOwner fields and the camera's compared component.
inline constexpr uint32_t kOwnerFlags = 116;
inline constexpr uint32_t kOwnerSetting = 228;
inline constexpr uint32_t kOwnerZoom = 244;   // f32
inline constexpr uint32_t kOwnerFlag4 = 0x4;
inline constexpr uint32_t kCameraVector648 = 648;  // f32
inline constexpr uint32_t kSubCameraLimit = 4852;  // f32 of the character

// The model record's vector read by the ground tilt.
inline constexpr uint32_t kModelVector256 = 256;

// The first attachment's track object.
inline constexpr uint32_t kAttachTrack = 396;

// UpdateAttachmentTrack's switch: the body that gives 2.01, and the one that goes on.
inline constexpr uint32_t kTrackFixedBlock = 0xA4;
inline constexpr uint32_t kTrackGoOnBlock = 0xB0;
inline constexpr uint32_t kTrackFirstState = 5;
// Counted from the first state and inclusive, so the switch covers states 5 to 105.
inline constexpr uint32_t kTrackStateSpan = 100;

// Follows two pointers without a test, so the character must already have its scene object and
// that object its model link.
uint32_t sub_model(uint32_t self) {
  return ld32(ld32(self + CharacterA::kSceneObject) + SceneObject::kLinkB);
}

// The list head points 4 bytes into an attachment, so 0x1004 stands for the attachment at 0x1000.
// Both 0 and 4 count as an empty list, 4 being a null attachment with the same offset added.
uint32_t sub_first_attachment(uint32_t self) {
  uint32_t head = ld32(ld32(self + CharacterA::kSceneObject) + SceneObject::kAttachHead);
  return (head == 0 || head == 4) ? 0 : head - 4;
}

}  // namespace

// No arguments; AL = whether the mode word changed.
GUEST_FUNCTION(0xE01B0, CharacterA_SelectModeFromPad) {
  uint32_t self = c.g_ecx;
  uint32_t mode_word = guest_data::GameProgressRecord + GameProgressRecord::kMode;
  // Starting from the current mode means that with no usable button held the candidate is
  // unchanged and no switch happens.
  uint32_t cand = ld32(mode_word);
  bool pressed = false;
  c.icall_this(site(1), guest_addr::CharacterA_GetModeSubObject, self);
  // The current mode object can veto the change: a nonzero answer ends the step before the pad is
  // read.
  c.vcall(site(2), c.g_eax, kSubModeQuerySlot);
  if (c.al() != 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  c.icall_this(site(3), guest_addr::Character_TestFlag1356Bit4Or1360Bit6, self);
  if (c.al() != 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t port = ld8(guest_data::ActivePadIndex);
  // One 32-bit word per port: port 1 reads its held buttons at +8 and its new presses at +72.
  uint32_t held = ld32(guest_data::PadManagerObject + kPadHeld + 4 * port);
  uint32_t fresh = ld32(guest_data::PadManagerObject + kPadPressed + 4 * port);
  uint32_t derived = ld32(guest_data::ProgressDerivedBits);
  for (const SubModeButton& b : kSubModeButtons) {
    // Holding a button is enough to choose its mode. A new press only sets the flag used for
    // feedback, and a locked button does neither.
    if ((held & b.button) != 0 && (b.unlock == 0 || (derived & b.unlock) != 0)) {
      cand = b.mode;
      if ((fresh & b.button) != 0) pressed = true;
    }
  }
  if (cand == ld32(mode_word)) {
    // Choosing the mode already in use gives feedback only on a new press; otherwise a held button
    // would ask for it on each call.
    if (pressed) {
      c.icall_this(site(4), guest_addr::ScreenGroup_ApplyTimed,
                   ld32(guest_data::GameStateInGameScreen), kSubFeedbackSelector, kSubFeedbackTime);
    }
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  // The order matters: the old mode's object gets slot 5 with 0 while the mode word still holds
  // the old mode. Then the word is stored, and the getter is asked again for the object that gets
  // slot 5 with 1.
  c.icall_this(site(5), guest_addr::CharacterA_GetModeSubObject, self);
  c.vcall(site(6), c.g_eax, kSubModeActivateSlot, 0u);
  c.icall_cdecl(site(7), guest_addr::Sound_Start, kSubModeSwitchSound);
  st32(mode_word, cand);
  c.icall_this(site(8), guest_addr::CharacterA_GetModeSubObject, self);
  c.vcall(site(9), c.g_eax, kSubModeActivateSlot, 1u);
  c.g_eax = 1;
  c.ret(0);
}

// Works in two stages. The first may send the character to state 59 and end the step; if it does
// not, the second passes a float chosen from the state and the model flags to a setter.
GUEST_FUNCTION(0xE0BB0, CharacterA_ModelFlagsStep) {
  uint32_t self = c.g_ecx;
  uint32_t m = sub_model(self);
  if ((ld8(m + CharacterA::kModelFlags10) & kSubModelActive) == 0) {
    c.ret(0);
    return;
  }
  // Read before any call, so the later tests of bits 0, 1 and 5 all use this snapshot, even if a
  // call changes the model's word.
  uint32_t f = ld32(m + CharacterA::kModelFlags344);
  c.icall_this(site(1), guest_addr::Character_TestFlags, self, 3u);
  // A nonzero answer skips the whole first stage and goes straight to the float.
  if (c.g_eax == 0) {
    c.icall_this(site(2), guest_addr::CharacterA_PullAlongPointList, self);
    // When the pull along the point list reports true, the step is over and neither the state nor
    // the float is touched.
    if (c.al() != 0) {
      c.ret(0);
      return;
    }
    uint32_t state = ld32(self + CharacterA::kBehaviourState);
    bool countdown2 = (ld32(guest_data::ProgressDerivedBits) & F::kDerivedCountdown2) != 0;
    uint32_t w = ld16(m + CharacterA::kModelFlags10);
    // Both bits are needed: 0x1040 passes, 0x0040 alone does not.
    if ((w & kSubModelBit6) != 0 && (w & kSubModelBit12) != 0) {
      c.icall_this(site(3), guest_addr::Character_HasLink908Or912, self);
      // A link or a running countdown only skips this case. Control then goes on to the bit 1
      // test, which looks at the countdown but not at the links.
      if (c.al() == 0 && !countdown2) {
        // In states 9 and 59 no change is requested, but the step still ends here, so the float is
        // not set either.
        if (state != kSubState9 && state != kSubState59) {
          c.icall_this(site(4), guest_addr::Character_SetBehaviourState, self, kSubState59, 0u,
                       1u);
        }
        c.ret(0);
        return;
      }
    }
    // Same target state as above, but the last argument is 0 where the other case passes 1.
    if ((f & kSub344Bit1) != 0 && !countdown2) {
      if (state != kSubState9 && state != kSubState59) {
        c.icall_this(site(5), guest_addr::Character_SetBehaviourState, self, kSubState59, 0u, 0u);
      }
      c.ret(0);
      return;
    }
  }
  if ((f & kSub344Bit0) == 0) {
    c.ret(0);
    return;
  }
  float value = 0.02f;
  // The state is read again instead of reusing the earlier local, which exists only inside the
  // first stage. State 32 takes precedence over bit 5, so with both the value is 0.075.
  if (ld32(self + CharacterA::kBehaviourState) == kSubState32) {
    value = 0.075f;
  } else if ((f & kSub344Bit5) != 0) {
    value = 0.05f;
  }
  c.icall_this(site(6), guest_addr::Character_SetFloat1840KeepMin1836, self, value, 0u);
  c.fpop();  // the setter's float result is discarded
  c.ret(0);
}

// No arguments: EAX = 2.
GUEST_FUNCTION(0xE0EE0, CharacterA_ReducedFrameUpdate) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterA::kSceneObject);
  {
    // The inner scope gives the 4-byte local back before the remaining calls. The code is read
    // through the pointer returned in EAX, and only its low 16 bits are stored.
    GuestLocal code(c, 4, 4);
    c.icall_this(site(1), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager,
                 code.addr(), scene + SceneNode::kPosition);
    st16(scene + SceneObject::kLocationCode, ld16(c.g_eax));
  }
  c.icall_this(site(2), guest_addr::Character_UpdateActionMasks, self);
  c.icall_this(site(3), guest_addr::Character_RecordInputSample, self);
  GuestVec4{self + F::kOrientationNow}.copy_from(GuestVec4{scene + SceneNode::kRotation});
  uint32_t model = ld32(scene + SceneObject::kLinkB);
  st8(model + CharacterA::kModelFlags8, ld8(model + CharacterA::kModelFlags8) | 0x01);
  st8(model + CharacterA::kModelFlags8, ld8(model + CharacterA::kModelFlags8) | 0x02);
  st8(model + F::kModelFlags9, ld8(model + F::kModelFlags9) | 0x02);
  c.icall_this(site(4), guest_addr::Character_SetModelFlag, self, 0u, 0u);
  // The movement bits are dropped before the steps and the dispatch below, so those start without
  // last frame's values.
  st32(self + CharacterA::kControlFlags, ld32(self + CharacterA::kControlFlags) & ~(F::kMoveSkip | F::kMoveBits));
  c.icall_this(site(5), guest_addr::Character_SetQueryMasks, self, 0u, 0u);
  // State 15 leaves out only these four steps; the delayed stick, the dispatch and the flag
  // clean-up still run.
  if (ld32(self + CharacterA::kBehaviourState) != kSubLockedState) {
    c.vcall(site(6), self, 135);
    c.icall_this(site(7), guest_addr::Character_FrameStepC8230, self);
    // Runs before the model-flag step, and its answer in AL is not used here.
    c.call_this(site(8), CharacterA_SelectModeFromPad, self);
    c.call_this(site(9), CharacterA_ModelFlagsStep, self);
  }
  c.icall_this(site(10), guest_addr::Character_GetDelayedStick, self,
               self + F::kDelayedStickAngle, self + F::kDelayedStickMagnitude);
  c.vcall(site(11), self, CharacterA::kSlotDispatch, 0u, 0u);
  // Read again after the dispatch, since the handler may have changed the flags.
  uint32_t flags = ld32(self + CharacterA::kControlFlags);
  // The linked bit goes only together with the input block: if input is not blocked it stays as it
  // is. The two bits in the next line are cleared in either case.
  if ((flags & F::kInputBlocked) != 0) flags &= ~(F::kInputBlocked | F::kLinked);
  st32(self + CharacterA::kControlFlags, flags & ~(F::kClearAt400 | F::kClearAt200));
  c.g_eax = 2;
  c.ret(0);
}

// Chooses between setting 2 and setting 1 for the camera owner and keeps one sound in step with
// the choice. Setting 2 needs slot 140 to answer true or history entry 0 to be state 51, and also
// the camera's component to lie below the character's limit.
GUEST_FUNCTION(0xDCBD0, CharacterA_UpdateCameraOwnerSetting) {
  uint32_t self = c.g_ecx;
  bool setting2 = false;
  c.vcall(site(1), self, CharacterA::kSlot140, 0u);
  bool slot140 = c.al() != 0;
  bool compare = slot140;
  if (!slot140) {
    c.icall_this(site(2), guest_addr::Character_GetStateHistory, self, 0u);
    compare = c.g_eax == kSubState51;
  }
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  if (compare) {
    uint32_t cam = owner == 0 ? 0 : ld32(owner + F::kOwnerCamera);
    // The title reads the camera without a test; without one there is nothing to compare.
    setting2 = cam != 0 && ldf32(cam + kCameraVector648) < ldf32(self + kSubCameraLimit);
  }
  // The title writes through the owner pointer without a test; without an owner nothing is set.
  if (owner != 0) {
    // Both branches write the same three fields, so each fully undoes the other: the setting, the
    // zoom value and flag 0x4.
    if (setting2) {
      st32(owner + kOwnerSetting, 2);
      stf32(owner + kOwnerZoom, 5.0f);
      st32(owner + kOwnerFlags, ld32(owner + kOwnerFlags) | kOwnerFlag4);
    } else {
      st32(owner + kOwnerSetting, 1);
      stf32(owner + kOwnerZoom, 1.0f);
      st32(owner + kOwnerFlags, ld32(owner + kOwnerFlags) & ~kOwnerFlag4);
    }
  }
  uint32_t list = self + CharacterA::kSoundList1;
  c.icall_this(site(3), guest_addr::SoundList_IsAnyActive, list);
  bool active = c.al() != 0;
  // The sound is touched only when it disagrees with the setting, so repeated calls do not restart
  // it. Without an owner the setting is never 2, so a sound still playing is stopped.
  if (setting2 && !active) {
    c.icall_this(site(4), guest_addr::SoundList_TryStart, list, kSubOwnerSound);
  } else if (!setting2 && active) {
    c.icall_this(site(5), guest_addr::Sound_StopList, list);
  }
  c.ret(0);
}

// Feeds one sample, a heading and a value, to the first attachment's track object. The value is a
// distance with a lower bound, or a fixed 2.01 for some states; with no attachment nothing
// happens.
GUEST_FUNCTION(0xDCCB0, CharacterA_UpdateAttachmentTrack) {
  uint32_t self = c.g_ecx;
  uint32_t first = sub_first_attachment(self);
  if (first == 0) {
    c.ret(0);
    return;
  }
  // The distance and the heading are taken from the active character, while the state and the
  // attachment belong to this one.
  uint32_t active = ld32(guest_data::ActiveCharacter);
  float value = 0.0f;
  c.vcall(site(1), self, CharacterA::kSlot140, 0u);
  if (c.al() != 0) {
    c.icall_this(site(2), guest_addr::Character_DistanceToPoint2164, active);
    double d = c.fpop();
    // Takes the larger of the distance and 0.01: a distance of 3 stays 3, and 0.005 becomes 0.01.
    // The separate NaN test is needed because a comparison with NaN is false, which would
    // otherwise turn NaN into 0.01.
    value = double(ldf32(guest_data::FloatHundredth)) < d || std::isnan(d)
                ? static_cast<float>(d)
                : 0.01f;
  } else {
    c.icall_this(site(3), guest_addr::Character_TestModelFlags1Not8, self, 0u);
    float base = c.al() != 0 ? 0.01f : 0.0f;
    uint32_t s = ld32(self + CharacterA::kBehaviourState);
    bool fixed = false;
    // The subtraction is unsigned, so one comparison checks both ends: state 4 wraps to 0xFFFFFFFF
    // and falls outside, as does 106. States outside the range go on to the distance.
    if (s - kTrackFirstState <= kTrackStateSpan) {
      uint32_t index =
          ld8(guest_data::CharacterA_UpdateAttachmentTrack_CaseIndex + (s - kTrackFirstState));
      uint32_t target = ld32(guest_data::CharacterA_UpdateAttachmentTrack_JumpTable + 4 * index);
      // The table holds absolute addresses. Subtracting the function's entry gives an offset that
      // can be compared with the two known case bodies.
      uint32_t offset = target - site.entry;
      if (offset == kTrackFixedBlock) {
        fixed = true;
      } else if (offset != kTrackGoOnBlock) {
        // A target that is neither known body is jumped to directly. Control does not come back to
        // this function, so it returns without c.ret and without adding a sample.
        c.ijump(target);
        return;
      }
    }
    if (fixed) {
      value = 2.01f;
    } else {
      c.icall_this(site(4), guest_addr::Character_DistanceToPoint2164, active);
      double d = c.fpop();
      // The same lower bound as above, but with base: 0.01 when the model-flag test passed,
      // otherwise 0, which only lifts negative distances. NaN is again passed through.
      value = double(base) < d || std::isnan(d) ? static_cast<float>(d) : base;
    }
  }
  {
    GuestLocal v(c, 16, 4);
    c.icall_this(site(5), guest_addr::Character_GetHeadingNegZAxis, active, v.addr());
    // The heading call returns the address of the vector in EAX. It is saved here and passed on
    // while the local is still in scope.
    uint32_t filled = c.g_eax;
    c.icall_this(site(6), guest_addr::TurnTwistModifier_AddSample, ld32(first + kAttachTrack),
                 filled, value);
  }
  c.ret(0);
}

// (out[4]), pops 4: the model record's vector +256..+268. EAX = out.
GUEST_FUNCTION(0xDCBA0, ModelRecord_GetVector256) {
  uint32_t out = c.arg(0);
  GuestVec4{out}.copy_from(GuestVec4{c.g_ecx + kModelVector256});
  c.g_eax = out;
  // The four bytes popped are the output pointer, the only stack argument; the model record itself
  // arrives in ECX.
  c.ret(4);
}
