// The arc projectile: aimed above its target, it flies under gravity until it comes down or its
// time runs out, bursts, and spreads a growing hit radius over the controlled character.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/gameplay_helpers/flyer_group.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace {

namespace AP = ArcProjectile;

// The first attachment item of a scene object, or 0.
uint32_t arc_first_item(uint32_t scene) {
  // The list head points at a node embedded inside the item, so the node's offset is subtracted to
  // get the item's own address. An empty list has a head of 0 and must give 0 rather than a
  // wrapped address, because callers test the result against 0.
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  return head != 0 ? head - FlyerRider::kAttachmentNode : 0;
}

}  // namespace

// Takes a parameter record, a target vector and a colour source, and pops 12 bytes on each return.
// AL is 1 on success. It is 0 when the model cannot be attached, before any field is written, or
// when no motion record can be created, by which time the parameters are already stored but the
// timer and state are not yet reset.
GUEST_FUNCTION(0x15B600, ArcProjectile_Init) {
  uint32_t self = c.g_ecx;
  uint32_t r = c.arg(0), target = c.arg(1), source = c.arg(2);
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, ld32(r + ArcParams::kVariant),
               ld32(r + ArcParams::kType), 0u, 0u, 1u);
  if (c.g_eax == 0) {
    c.set_al(0);
    c.ret(12);
    return;
  }
  st32(self + AP::kFlags, ld32(r + ArcParams::kFlags));
  st32(self + AP::kBurstA, ld32(r + ArcParams::kBurstA));
  st32(self + AP::kBurstB, ld32(r + ArcParams::kBurstB));
  st32(self + AP::kSpeed, ld32(r + ArcParams::kSpeed));
  st32(self + AP::kAimHeight, ld32(r + ArcParams::kAimHeight));
  // One parameter gives both the aim height and the starting hit radius, so changing it moves the
  // aim point and the first radius together.
  st32(self + AP::kRadius, ld32(r + ArcParams::kAimHeight));
  st32(self + AP::kGrowth, ld32(r + ArcParams::kGrowth));
  st32(self + AP::kRadiusMax, ld32(r + ArcParams::kMax));
  st32(self + AP::kLinkCode, ld32(r + ArcParams::kLinkCode));
  guest_copy(self + AP::kTarget, target, 16);
  // Only the low byte of the link code is decoded, and only AL of the answer counts.
  c.icall_std(site(2), guest_addr::LinkSlotFromCode, ld32(self + AP::kLinkCode) & 0xFF);
  uint8_t kind = c.al();
  if (kind != AP::kNoLink) {
    c.icall(site(3), ld32(guest_data::ReturningProjectile_MotionCreator));
    uint32_t m = c.g_eax;
    if (m == 0) {
      c.set_al(0);
      c.ret(12);
      return;
    }
    uint32_t scene = ld32(self + PathFlyer::kSceneObject);
    c.icall_this(site(4), guest_addr::SceneObject_SetLink328, scene, m);
    // The kind is a signed byte widened to 16 bits, so 0x83 is stored as 0xFF83 while 0x12 would
    // stay 0x0012.
    st16(m + ArcMotion::kLinkKind, static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(kind))));
    if (scene != 0) c.icall_this(site(5), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  }
  c.icall_this(site(6), guest_addr::GameObject_CopyParamColour, self, source, self + AP::kParamBlock, self);
  st32(self + AP::kFlightTimer, 0);
  // State 0 makes the next Update aim, which needs the target, speed and aim height stored above.
  st32(self + AP::kState, 0);
  c.set_al(1);
  c.ret(12);
}

// Update calls this once, on the step after the flight ends. It reads the position back from the
// scene object, so the landing height must already have been set there.
GUEST_FUNCTION(0x15B720, ArcProjectile_Burst) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PathFlyer::kSceneObject);
  {
    GuestLocal p(c, 16, 4);
    guest_copy(p.addr(), scene + SceneNode::kPosition, 16);
    // Without an attachment there is no owner to spawn with: the burst objects are skipped.
    uint32_t item = arc_first_item(scene);
    uint32_t n = 0;
    for (uint32_t field : {AP::kBurstA, AP::kBurstB}) {
      uint32_t type = ld32(self + field);
      // The counter advances even for a skipped entry, so call site 1 stays with the first burst
      // type and site 2 with the second.
      ++n;
      if (type == AP::kNoBurst || item == 0) continue;
      uint32_t o = guest_data::DefaultOrientation;
      // Position and orientation go by value as raw 32-bit words, so their float bits pass through
      // without rounding.
      c.icall_cdecl(site(n), guest_addr::SpawnAtPosition, ld32(item + FlyerRider::kItemResource), type,
                    ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(o + Vec4::kX),
                    ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0.0f, 1.0f);
    }
    c.icall_cdecl(site(3), guest_addr::Sound_StartAtPoint, AP::kBurstSound, p.addr());
  }
  c.ret(0);
}

// Switches off the visible parts but detaches nothing: the object has to live on while Update
// widens the hit radius. Each flag change touches a single bit and keeps the others, so item flags
// of 0x3 become 0x2.
GUEST_FUNCTION(0x15BD80, ArcProjectile_Hide) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PathFlyer::kSceneObject);
  uint32_t link = ld32(scene + SceneObject::kLinkB);
  if (link != 0) st8(link + ArcMotion::kFlags, static_cast<uint8_t>(ld8(link + ArcMotion::kFlags) | 4));
  c.icall_this(site(1), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager, 1u);
  uint32_t item = arc_first_item(scene);
  if (item != 0) st16(item + ArcMotion::kItemFlags, static_cast<uint16_t>(ld16(item + ArcMotion::kItemFlags) & ~1u));
  uint32_t highlight = ld32(self + AP::kHighlight);
  if (highlight != 0) {
    st16(highlight + ArcMotion::kItemFlags, static_cast<uint16_t>(ld16(highlight + ArcMotion::kItemFlags) & ~1u));
  }
  c.ret(0);
}

// Runs one state per call and returns 2 to go on or 0xFFFFFFFF when the projectile is done. The
// state is read once at the top, so a change made here takes effect on the next call. States above
// 3 do no work of their own and still return 2.
GUEST_FUNCTION(0x15BDD0, ArcProjectile_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + PathFlyer::kSceneObject);
  GuestLocal pl(c, 16, 4);
  uint32_t p = pl.addr();
  guest_copy(p, scene + SceneNode::kPosition, 16);
  uint32_t link = ld32(scene + SceneObject::kLinkB);
  uint32_t state = ld32(self + AP::kState);
  auto finish = [&](uint32_t result) {
    // The guest local is released before the return, so every exit has to go through here or
    // release it itself.
    pl.release();
    c.g_eax = result;
    c.ret(0);
  };
  if (state <= 3) {
    // The table lives in guest memory, so the handler is chosen by the address found there and not
    // by the state number.
    uint32_t body = ld32(guest_data::ArcProjectile_Update_JumpTable + 4 * state);
    if (body == guest_addr::ArcProjectile_Update_Entry15BE35) {  // aim
      uint32_t ty = self + AP::kTarget + Vec4::kY;
      // The stored target itself is raised, so aiming twice without a new target would raise it
      // twice. Flight later uses this raised height as its landing level.
      stf32(ty, static_cast<float>(c.fprec(static_cast<double>(ldf32(ty)) + ldf32(self + AP::kAimHeight))));
      float v[4];
      for (uint32_t i = 0; i < 3; ++i)
        v[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + AP::kTarget + 4 * i)) - ldf32(p + 4 * i)));
      v[3] = 0.0f;
      // Each product and sum is rounded to the current FPU precision in this order. Regrouping the
      // terms can change the last bit of the velocity.
      double s = c.fprec(c.fprec(c.fprec(static_cast<double>(v[0]) * v[0]) + c.fprec(static_cast<double>(v[1]) * v[1])) +
                         c.fprec(static_cast<double>(v[2]) * v[2]));
      if (!(s < 0.0)) {
        double l = c.fprec_sqrt(s);
        // An offset no longer than the minimum is left unnormalised, which avoids dividing by a
        // length near zero. The velocity is then that short offset times the speed.
        if (l > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
          double k = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / l);
          for (float& x : v) x = static_cast<float>(c.fprec(x * k));
        }
      }
      double speed = ldf32(self + AP::kSpeed);
      // The velocity is a distance per update, not per second. Its fourth component is 0, so
      // flight leaves the position's w unchanged.
      for (uint32_t i = 0; i < 4; ++i) stf32(self + AP::kVelocity + 4 * i, static_cast<float>(c.fprec(v[i] * speed)));
      if (link != 0) {
        c.vcall(site(1), link, 1);
        c.icall_this(site(2), guest_addr::MotionRecord_SetVolumeFromAttachment, link, ldf32(self + AP::kAimHeight));
        c.icall_this(site(3), guest_addr::MotionRecord_SetFromVector, link, self + AP::kVelocity);
        st8(link + ArcMotion::kFlags, static_cast<uint8_t>(ld8(link + ArcMotion::kFlags) | 1));
      }
      stf32(self + AP::kFlightTimer, AP::kFlightSeconds);
      st32(self + AP::kFlightClock, ld32(guest_data::GameClock));
      c.icall_cdecl(site(4), guest_addr::Sound_StartAtPoint, AP::kLaunchSound, p);
      st32(self + AP::kState, 1);
    } else if (body == guest_addr::ArcProjectile_Update_Entry15BFC8) {  // flight
      // Either the timer or the motion record's end bit can stop the flight. In that case the
      // projectile stays where it is and bursts on the next call.
      c.icall_this(site(5), guest_addr::CountdownTimer_Update, self + AP::kFlightTimer);
      bool over = c.al() != 0 || (link != 0 && (ld8(link + ArcMotion::kEndFlags) & 1) != 0);
      if (over) {
        st32(self + AP::kState, 2);
      } else {
        // The position moves by the old velocity before gravity lowers it. With a vertical speed
        // of 1 and gravity of 0.5, this step rises by 1 and the next by 0.5.
        for (uint32_t i = 0; i < 4; ++i) {
          stf32(p + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(p + 4 * i)) +
                                                      ldf32(self + AP::kVelocity + 4 * i))));
        }
        uint32_t vy = self + AP::kVelocity + Vec4::kY;
        stf32(vy, static_cast<float>(c.fprec(static_cast<double>(ldf32(vy)) - ldf32(guest_data::Float_2F0AA0))));
        float ground = ldf32(self + AP::kTarget + Vec4::kY);
        // Reaching the level exactly counts as landing. An overshoot is pulled back to it, so a
        // step from 1 to -2 over a level of 0 ends at 0.
        if (ldf32(p + Vec4::kY) <= ground) {
          stf32(p + Vec4::kY, ground);
          st32(self + AP::kState, 2);
        }
        // The local copy has to be written back, since the next Update and Burst both read the
        // scene object's position.
        c.icall_this(site(6), guest_addr::SceneObject_SetPosition, scene, p);
      }
      c.vcall(site(7), self, 40);
    } else if (body == guest_addr::ArcProjectile_Update_Entry15C07E) {  // burst
      c.call_this(site(8), ArcProjectile_Burst, self);
      c.icall_cdecl(site(9), guest_addr::CameraShakeAndRumbleAt, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                    ld32(p + Vec4::kZ), ld32(p + Vec4::kW), 20.0f, 0.25f, 1u);
      c.call_this(site(10), ArcProjectile_Hide, self);
      stf32(self + AP::kHitExtra, AP::kHitExtraValue);
      // Point, radius and extra value form one record that the hit test receives by address, so
      // the radius must be refreshed in it before each test.
      guest_copy(self + AP::kHit, p, 16);
      stf32(self + AP::kHitRadius, 0.0f);
      st32(self + AP::kState, 3);
    } else if (body == guest_addr::ArcProjectile_Update_Entry15C10B) {  // hit radius
      // The limit is checked before growing, so the last radius tested may exceed it by less than
      // one step: from 0.5 with growth 0.3 and limit 1, the tests use 0.8 and 1.1. The growth must
      // be positive for the limit to be reached.
      if (!(ldf32(self + AP::kRadius) < ldf32(self + AP::kRadiusMax))) {
        finish(0xFFFFFFFFu);
        return;
      }
      float r = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + AP::kRadius)) + ldf32(self + AP::kGrowth)));
      stf32(self + AP::kRadius, r);
      stf32(self + AP::kHitRadius, r);
      c.icall_this(site(11), guest_addr::GameObject_TestActiveCharacterAtPoint, self, AP::kHitFlags, self + AP::kHit);
      if (c.al() != 0) {
        finish(0xFFFFFFFFu);
        return;
      }
    } else {
      // An unrecognised table entry takes over the call completely, so the local is released first
      // and no result is set here.
      pl.release();
      c.ijump(body);
      return;
    }
  }
  c.icall_this(site(12), guest_addr::GameObject_ApplyCameraAxes, self, self + AP::kParamBlock);
  finish(2);
}
