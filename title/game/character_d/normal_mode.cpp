// Character D's normal-mode step: the camera timer, the camera-relative heading, the frame's copy
// of the movement block and the choice of one movement sub-step; and three of those sub-steps
// (stick move, block scaling, speed ramp).
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_d/character_d.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

// Widens the stored float to double so that each operation on it can be rounded explicitly with
// c.fprec, and narrowed only when it is stored.
double character_d_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

// The camera heading the stick angle is relative to: 0 without a camera owner or current camera.
float character_d_camera_heading() {
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  return camera != 0 ? ldf32(camera + CharacterDSetup::kCameraHeading) : 0.0f;
}

// Character_SetQueryMasks(a, b), then the object query.
void character_d_query(GuestContext& c, uint32_t ret_masks, uint32_t ret_query, uint32_t self, uint32_t b) {
  // The masks must be set before the query runs. The first mask is the same for each caller, so
  // only b tells the sub-steps apart; the two ret values name the caller's own call sites.
  c.icall_this(ret_masks, guest_addr::Character_SetQueryMasks, self, CharacterDNormal::kMaskA, b);
  c.icall_this(ret_query, guest_addr::CharacterD_QueryObjects, self);
}

}  // namespace

// Takes the block address and the wrapped heading h in radians, and pops both (8 bytes). It hands
// the model record a direction and a speed, then queries with the move mask.
GUEST_FUNCTION(0x11CE70, CharacterD_StickMoveStep) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  float h = c.arg_f32(1);
  // Clearing both ramp fields here makes the next run of CharacterD_RampSpeedStep start from zero,
  // however long the last ramp lasted.
  st32(self + CharacterD::kRampSpeed, 0);
  st32(self + CharacterD::kRampTimer, 0);
  c.icall_this(site(1), guest_addr::RollingBody_SetParams, ld32(self + CharacterD::kModelRecord),
               block + CharacterDMoveBlock::kParams);
  {
    // The direction starts as zero and stays so unless the stick is pushed and the block timer
    // lets it through; in that case the base speed is sent with it.
    GuestLocal v(c, 16, 4);
    guest_fill32(v.addr(), 0, 4);
    // The speed travels as raw float bits from the block to the virtual call, so no rounding
    // touches it.
    uint32_t speed = ld32(block + CharacterDMoveBlock::kBaseSpeed);
    float m = ldf32(self + CharacterD::kStickMagnitude);
    // The comparison is strict: a magnitude equal to the threshold does not count as pushed.
    bool pushed = m > ldf32(guest_data::Float_31C098);
    if (pushed) {
      // The timer is ticked only while the stick is pushed. A nonzero answer keeps the zero
      // direction and the base speed.
      c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + CharacterD::kStickBlockTimer);
      if (c.al() == 0) {
        c.fpush(static_cast<double>(h));
        x87_op_fsin(c);
        double sn = c.fpop();
        c.fpush(static_cast<double>(h));
        x87_op_fcos(c);
        double cs = c.fpop();
        GuestVec4 d{v.addr()};
        // Points against the heading with the stick magnitude as length: h = 0 and m = 0.5 give
        // component 2 = -0.5. Components 1 and 3 keep the zero fill.
        d.set(0, static_cast<float>(c.fprec_mul(-static_cast<double>(m), sn)));
        d.set(2, static_cast<float>(c.fprec_mul(-static_cast<double>(m), cs)));
        speed = ld32(block + CharacterDMoveBlock::kSteerSpeed);
      }
    }
    c.vcall(site(3), ld32(self + CharacterD::kModelRecord), CharacterDModelRecord::kSlotSetDirection, v.addr(),
            speed);
  }
  character_d_query(c, site(4), site(5), self, CharacterDNormal::kMaskMove);
  c.ret(8);
}

// Changes the character's magnitude and the caller's block in place. In the normal-mode step it
// runs before the block's speeds are multiplied by the magnitude, so the scaled magnitude reaches
// them too: 0.5 with a factor of 1.5 becomes 0.75. It makes its own query, apart from the one the
// later sub-step makes.
GUEST_FUNCTION(0x11CF50, CharacterD_ScaleMoveBlock) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  uint32_t mag = self + CharacterD::kStickMagnitude;
  stf32(mag, static_cast<float>(c.fprec(character_d_f(mag) * character_d_f(block + CharacterDMoveBlock::kStickFactor))));
  double five = character_d_f(guest_data::FloatFive);
  // The factor compounds if the same block is passed twice. The normal-mode step avoids that by
  // handing over a fresh copy each frame.
  for (uint32_t at : {block + CharacterDMoveBlock::kScaleA, block + CharacterDMoveBlock::kScaleB}) {
    stf32(at, static_cast<float>(c.fprec(character_d_f(at) * five)));
  }
  st32(self + CharacterD::kState, CharacterDNormal::kStateScaled);
  character_d_query(c, site(1), site(2), self, CharacterDNormal::kMaskScaled);
  c.ret(4);
}

// Adds a growing extra speed to the base speed once the timer passes its limit, and a fixed extra
// before that. The timer and ramp speed live in the character between frames;
// CharacterD_StickMoveStep resets them.
GUEST_FUNCTION(0x11CFA0, CharacterD_RampSpeedStep) {
  uint32_t self = c.g_ecx;
  uint32_t block = c.arg(0);
  // Copied as a raw word, and before RollingBody_SetParams, which is given an address in this same
  // block.
  st32(block + CharacterDMoveBlock::kRampTarget, ld32(block + CharacterDMoveBlock::kRampValue));
  c.icall_this(site(1), guest_addr::RollingBody_SetParams, ld32(self + CharacterD::kModelRecord),
               block + CharacterDMoveBlock::kParams);
  double timer = c.fprec(character_d_f(self + CharacterD::kRampTimer) + character_d_f(guest_data::BaseOverFrameRate));
  stf32(self + CharacterD::kRampTimer, static_cast<float>(timer));
  double speed;
  // The new timer is the stored field, as for the ramp below.
  if (character_d_f(self + CharacterD::kRampTimer) > character_d_f(guest_data::Float_2F1A28)) {
    // The ramp grows by a fixed amount per call, not by elapsed time; only the timer uses the
    // frame length.
    double ramp = c.fprec(character_d_f(self + CharacterD::kRampSpeed) + character_d_f(guest_data::Float_2F0AA4));
    stf32(self + CharacterD::kRampSpeed, static_cast<float>(ramp));
    double capped = character_d_f(self + CharacterD::kRampSpeed);
    // Checks the stored ramp, so 19.0 raised by 2.0 against a limit of 20.0 is cut from 21.0 to
    // 20.0. Written as a negated <=, it also replaces a NaN with the cap.
    if (!(capped <= character_d_f(guest_data::FloatTwenty))) stf32(self + CharacterD::kRampSpeed, CharacterDNormal::kRampCap);
    speed = c.fprec(character_d_f(self + CharacterD::kRampSpeed) + character_d_f(block + CharacterDMoveBlock::kBaseSpeed));
  } else {
    speed = c.fprec(character_d_f(block + CharacterDMoveBlock::kBaseSpeed) + character_d_f(guest_data::Float_2F61A0));
  }
  {
    GuestLocal z(c, 16, 4);
    guest_fill32(z.addr(), 0, 4);
    uint32_t model = ld32(self + CharacterD::kModelRecord);
    c.vcall(site(2), model, CharacterDModelRecord::kSlotSetDirection, z.addr(), static_cast<float>(speed));
    // The zero vector is reused as the call's argument, but the velocity is read through the
    // pointer returned in eax, which need not be that vector.
    c.vcall(site(3), ld32(self + CharacterD::kModelRecord), CharacterDModelRecord::kSlotGetVelocity, z.addr());
    GuestVec4 q{c.g_eax};
    double q0 = q.get(0), q1 = q.get(1), q2 = q.get(2), q3 = q.get(3);
    // Each square and each partial sum is rounded to the current precision, so the order 2, 3, 0,
    // 1 is part of the result; regrouping could change the last bits and with them the comparison
    // below.
    double l2 = c.fprec(c.fprec(q2 * q2) + c.fprec(q3 * q3));
    l2 = c.fprec(l2 + c.fprec(q0 * q0));
    l2 = c.fprec(l2 + c.fprec(q1 * q1));
    if (!(l2 < character_d_f(guest_data::FloatZero))) {
      double len = c.fprec_sqrt(l2);
      model = ld32(self + CharacterD::kModelRecord);
      // The length is compared as computed, without a store to float that would round it again.
      // The effect also needs the model record to be on the ground.
      if (len > character_d_f(guest_data::Float_2FABC0) && ld8(model + CharacterDModelRecord::kOnGround) != 0) {
        c.icall_cdecl(site(4), guest_addr::SortedKeyTable_Find, CharacterDSetup::kPackageKey);
        // The key is taken from eax at once, because the next call overwrites that register.
        uint32_t key = c.g_eax;
        GuestVec4 pos{ld32(self + CharacterD::kSceneObject) + SceneNode::kPosition};
        // Only the height is adjusted: 2.0 becomes 0.5. The other components are passed as stored.
        float y = static_cast<float>(c.fprec(static_cast<double>(pos.get(1)) - character_d_f(guest_data::FloatOneAndHalf)));
        c.icall_cdecl(site(5), guest_addr::SpawnAtPosition, key, CharacterDNormal::kRampEffect, pos.get(0), y,
                      pos.get(2), pos.get(3), 0u, 0u, 0u, 0u, CharacterDNormal::kSpawnOwner,
                      CharacterDNormal::kSpawnValue);
        st8(self + CharacterD::kSoundRequest, 1);
      }
    }
  }
  character_d_query(c, site(6), site(7), self, CharacterDNormal::kMaskMove);
  c.ret(4);
}

// Sub-steps receive the address of a local copy of the movement block, so their scaling never
// alters the record's own block. Steps run in a fixed order: the magnitude must be final before it
// multiplies the speeds, and the speeds before a sub-step reads them.
GUEST_FUNCTION(0x11EFE0, CharacterD_NormalModeStep) {
  uint32_t self = c.g_ecx;
  uint32_t model = ld32(self + CharacterD::kModelRecord);
  uint32_t flags1360 = self + CharacterD::kBehaviourFlags;
  if (ld8(model + CharacterDModelRecord::kOnGround) == 0 &&
      (ld8(model + CharacterDModelRecord::kFlags) & CharacterDModelRecord::kFlagPath0) == 0) {
    // Time accumulates only while the vertical velocity is below the threshold; any other airborne
    // frame restarts it.
    if (ldf32(model + CharacterDModelRecord::kVelocity + Vec4::kY) < ldf32(guest_data::Float_31D83C)) {
      stf32(self + CharacterD::kHoldTimer,
            static_cast<float>(c.fprec(character_d_f(self + CharacterD::kHoldTimer) +
                                       character_d_f(guest_data::BaseOverFrameRate))));
    } else {
      st32(self + CharacterD::kHoldTimer, 0);
    }
    // The flag latches the request, so one long fall creates the camera and starts the sound once.
    // This step sets the flag but does not clear it.
    if (ldf32(self + CharacterD::kHoldTimer) >= ldf32(guest_data::Float_2F4CD0) &&
        (ld32(flags1360) & CharacterD::kBehaviourCamera9) == 0) {
      st32(flags1360, ld32(flags1360) | CharacterD::kBehaviourCamera9);
      c.icall_cdecl(site(1), guest_addr::CameraCreateByType, CharacterDSetup::kCameraHold,
                    CharacterDSetup::kCameraModePlain, ld32(guest_data::ActiveCharacterSceneObject), 0u, 0u);
      GuestLocal pos(c, 16, 4);
      GuestVec4{pos.addr()}.copy_from(GuestVec4{ld32(self + CharacterD::kSceneObject) + SceneNode::kPosition});
      c.icall_cdecl(site(2), guest_addr::Sound_StartAtPoint, CharacterDNormal::kCameraSound, pos.addr());
    }
  } else if ((ld32(flags1360) & CharacterD::kBehaviourCamera9) == 0) {
    st32(self + CharacterD::kHoldTimer, 0);
  }
  float turn = static_cast<float>(c.fprec(static_cast<double>(character_d_camera_heading()) +
                                          character_d_f(self + CharacterD::kStickAngle)));
  // The answer comes back on the x87 stack and is popped before the early return below, which
  // keeps that stack balanced.
  c.icall_cdecl(site(3), guest_addr::WrapAngle, turn);
  float h = static_cast<float>(c.fpop());
  model = ld32(self + CharacterD::kModelRecord);
  if (model == 0) {
    c.ret(0);
    return;
  }
  // Tuning is loaded only when the block's id differs from the last one loaded, which is
  // remembered in shared guest data; saving happens on every frame, after any load.
  uint32_t id = ld32(model + CharacterDModelRecord::kBlock + CharacterDMoveBlock::kId);
  if (id != ld32(guest_data::CharacterDLoadedMoveBlockId)) {
    c.icall_this(site(4), guest_addr::CharacterD_LoadTuning, self);
    st32(guest_data::CharacterDLoadedMoveBlockId, id);
  }
  c.icall_this(site(5), guest_addr::CharacterD_SaveTuning, self);
  GuestLocal block(c, CharacterDMoveBlock::kSize, 4);
  uint32_t b = block.addr();
  model = ld32(self + CharacterD::kModelRecord);
  guest_copy(b, model + CharacterDModelRecord::kBlock, CharacterDMoveBlock::kSize);
  stf32(model + CharacterDModelRecord::kRiseLimit, CharacterDNormal::kRiseLimit);
  // Runs on the copy before its speeds are scaled.
  c.icall_this(site(6), guest_addr::CharacterD_TravelBump, self, b);

  uint32_t pad = ld32(guest_data::PadManagerObject);
  uint32_t port = ld8(guest_data::ActivePadIndex);
  // Held and pressed are arrays with one 32-bit word per port, hence the step of 4.
  uint32_t held = ld32(pad + PadManagerBase::kHeld + 4 * port);
  uint32_t pressed = ld32(pad + PadManagerBase::kPressed + 4 * port);
  uint32_t mag = self + CharacterD::kStickMagnitude;
  if ((held & CharacterDNormal::kScaleButtons) != 0 && ldf32(mag) > ldf32(guest_data::Float_31C098)) {
    c.call_this(site(7), CharacterD_ScaleMoveBlock, self, b);
  } else {
    st32(self + CharacterD::kState, CharacterDNormal::kStateIdle);
  }
  uint32_t settings = ld32(guest_data::SettingsBlockPointer);
  // Raises a magnitude at or below the limit to a fixed value while the path setting is on. It
  // must come before the speed scaling, which uses the result.
  if (ld8(settings + CharacterDSettings::kPathStep) != 0 && !(ldf32(guest_data::Float_2F1DB8) < ldf32(mag))) {
    st32(mag, CharacterDNormal::kPathMagnitudeBits);
  }
  for (uint32_t at : {b + CharacterDMoveBlock::kSpeedB, b + CharacterDMoveBlock::kSpeedA}) {
    stf32(at, static_cast<float>(c.fprec(character_d_f(at) * character_d_f(mag))));
  }
  float countdown = ldf32(guest_data::CharacterDJumpCountdown);
  if (!(countdown == ldf32(guest_data::FloatZero))) {
    stf32(guest_data::CharacterDJumpCountdown,
          static_cast<float>(c.fprec(static_cast<double>(countdown) - character_d_f(guest_data::FloatOne))));
  }
  // Uses the pressed word, not the held one, unlike the scale and ramp choices.
  if ((pressed & CharacterDNormal::kJumpButton) != 0 &&
      (ld32(self + CharacterD::kMode) & CharacterD::kModePlacedWithAngles) == 0) {
    c.icall_this(site(8), guest_addr::CharacterD_TryJump, self, b);
  }
  // The ramp buttons are tested first, so they win over the path setting; the stick move is what
  // remains.
  if ((held & CharacterDNormal::kRampButtons) != 0) {
    c.call_this(site(9), CharacterD_RampSpeedStep, self, b);
  } else if (ld8(ld32(guest_data::SettingsBlockPointer) + CharacterDSettings::kPathStep) != 0) {
    c.icall_this(site(10), guest_addr::CharacterD_PathStep, self, b, h);
  } else {
    c.call_this(site(11), CharacterD_StickMoveStep, self, b, h);
  }
  block.release();
  c.ret(0);
}
