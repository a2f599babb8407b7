// Character B's state of animations 0x0900015D and 0x090000D1: the progress count emptied, two
// companion objects kept at the character's position on the reference level, and the character
// held near that level once it has sunk below it.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b/character_b.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace CO = CharacterBCompanions;

// The companion position: the character's x, z and w on the reference level.
void companion_point(uint32_t scene, uint32_t self, uint32_t out) {
  // GuestVec4 is a view on guest memory: out receives the result and pos reads the scene's
  // position in place. Taking y from kLevel means a companion does not follow the character's
  // height, while x, z and w do follow.
  GuestVec4 v{out};
  GuestVec4 pos{scene + CharacterScene::kPosition};
  v.set(0, pos.get(0));
  v.set(1, ldf32(self + CO::kLevel));
  v.set(2, pos.get(2));
  v.set(3, pos.get(3));
}

// Finds the object by the serial kept in kSecondSerial and asks for its destruction only when the
// lookup gives one. The stored serial is left alone, so a second request simply looks it up again.
// It uses two site numbers, at and at + 1, so the callers below leave a gap: 8 and 9, then 17 and
// 18.
void destroy_second_companion(GuestContext& c, const GuestSite& site, uint32_t self, int at) {
  c.icall_this(site(at), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + CO::kSecondSerial), 0u);
  uint32_t object = c.g_eax;
  if (object != 0) c.icall_this(site(at + 1), guest_addr::RegisteredObject_RequestDestroy, object);
}

}  // namespace

// thiscall (phase, param), 8 bytes released.
GUEST_FUNCTION(0x109D90, CharacterB_Anim0D1StateHandler) {
  // ECX holds the object on entry and is reused by the thiscalls below, so it is copied first.
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  uint32_t model = ld32(scene + CharacterScene::kModel);
  // Phase 1 enters the state, 2 leaves it and 0 runs each frame; another value goes straight to
  // the return. The second argument is never read, though ret still releases it.
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::GameProgress_SetClampedInt4, guest_data::GameProgressRecord, 0u);
    st32(self + CharacterObject::kBehaviourFlags,
         ld32(self + CharacterObject::kBehaviourFlags) | CO::kBehaviourCompanions);
    // Just the low byte of the answer decides which animation starts.
    c.vcall(site(2), self, CO::kSlotTest, 0u);
    if (c.al() != 0) {
      c.icall_this(site(3), guest_addr::Character_RestartAnimation, self, CO::kAnimD1);
    } else {
      c.icall_this(site(4), guest_addr::Character_RestartAnimation, self, CO::kAnim15D);
      // Only this branch loads the counter. From 4, four frames with the ended bit count it down
      // to 0 and the fifth starts kAnimD1.
      st32(self + CO::kRepeats, CO::kRepeatCount);
    }
    st32(self + CO::kWord1904, CO::kWord1904Start);
    // Speed over the ground: y is left out. With x 3, z 4 and scale 4 the stored value is sqrt(4 x
    // 25) = 10.
    double vx = ldf32(self + CO::kVelocityX);
    double vz = ldf32(self + CO::kVelocityZ);
    double sq = c.fprec(c.fprec(vx * vx) + c.fprec(vz * vz));
    c.fpush(c.fprec(static_cast<double>(ldf32(self + CO::kScale)) * sq));
    x87_op_fsqrt(c);
    stf32(self + CO::kEntrySpeed, static_cast<float>(c.fpop()));
    c.icall_this(site(5), guest_addr::Character_ConsumeAction, self, CharacterB::kAction0);
    // The level is copied as a raw word, bits unchanged, and must be in place before
    // companion_point reads it below.
    st32(self + CO::kLevel, ld32(model + CO::kModelLevel));
    // Each entry starts with the height correction off; the frame phase alone turns it on.
    st32(self + CO::kLatch, 0);
    // Leaving clears kBehaviourHeld again but not kBehaviourCompanions.
    st32(self + CharacterObject::kBehaviourFlags, ld32(self + CharacterObject::kBehaviourFlags) | CO::kBehaviourHeld);
    {
      // The block gives the guest stack room back before ret runs.
      GuestLocal v(c, Vec4::kSize, 4);
      companion_point(scene, self, v.addr());
      GuestVec4 p{v.addr()};
      c.icall_cdecl(site(6), guest_addr::CreateTypedObject, CO::kClassId, CO::kFirstType, p.get(0), p.get(1),
                    p.get(2), p.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
      // The serial is kept instead of the address, so later phases can find out whether the object
      // still exists. A failed creation leaves the earlier serial in place.
      if (c.g_eax != 0) st32(self + CO::kFirstSerial, ld32(c.g_eax + CO::kObjectSerial));
      c.icall_cdecl(site(7), guest_addr::CreateTypedObject, CO::kClassId, CO::kSecondType, p.get(0), p.get(1),
                    p.get(2), p.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0u, 1.0f);
      if (c.g_eax != 0) st32(self + CO::kSecondSerial, ld32(c.g_eax + CO::kObjectSerial));
    }
    // Without a current camera there is no flag to set.
    uint32_t owner = ld32(guest_data::CameraOwnerPtr);
    uint32_t camera = owner != 0 ? ld32(owner + CharacterBStick::kCameraOwnerCamera) : 0;
    if (camera != 0) {
      st32(camera + CharacterBFillSequence::kCameraFlags,
           ld32(camera + CharacterBFillSequence::kCameraFlags) | CO::kCameraKeep);
    }
  } else if (phase == 2) {
    st32(self + CharacterObject::kBehaviourFlags, ld32(self + CharacterObject::kBehaviourFlags) & ~CO::kBehaviourHeld);
    destroy_second_companion(c, site, self, 8);
  } else if (phase == 0) {
    GuestLocal v(c, Vec4::kSize, 4);
    GuestLocal r(c, Vec4::kSize, 4);
    GuestLocal step(c, Vec4::kSize, 4);
    companion_point(scene, self, v.addr());
    // These are the addresses of the two serial fields; the loop loads the values from them.
    const uint32_t serials[2] = {self + CO::kFirstSerial, self + CO::kSecondSerial};
    for (int i = 0; i < 2; ++i) {
      c.icall_this(site(10 + 2 * i), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
                   ld32(serials[i]), 0u);
      uint32_t object = c.g_eax;
      // A companion that is no longer found is skipped without affecting the other one.
      if (object != 0) {
        uint32_t object_scene = ld32(object + CO::kObjectScene);
        GuestVec4{object_scene + CharacterScene::kPosition}.copy_from(GuestVec4{v.addr()});
        // Cleared along with the move, so a transform made for the old position does not count as
        // valid.
        st8(object_scene + CharacterScene::kTransformValid, 0);
      }
    }
    c.icall_this(site(14), guest_addr::Character_GetOffsetPosition, self, r.addr());
    const double scale = ldf32(self + CO::kScale);
    double w[4];  // the scaled offset stays on the x87 stack: no store before its uses
    for (uint32_t i = 0; i < 4; ++i) w[i] = c.fprec(GuestVec4{r.addr()}.get(i) * scale);
    double height = ldf32(scene + CharacterScene::kPosition + Vec4::kY);
    // The line under which correction starts: level 2.5 with margin 1 gives 1.5.
    double floor = c.fprec(static_cast<double>(ldf32(self + CO::kLevel)) - ldf32(guest_data::Float_2FD954));
    // Strictly below, so a height of exactly 1.5 does not set the latch. Once set it stays through
    // later frames even when the character is back above the line, until the next entry.
    if (floor > height) st32(self + CO::kLatch, ld32(self + CO::kLatch) | 1u);
    const double k = ldf32(guest_data::Float_30E270);
    if ((ld32(self + CO::kLatch) & 1u) != 0) {
      st8(model + CO::kModelFlags8, static_cast<uint8_t>(ld8(model + CO::kModelFlags8) | 1u));
      stf32(model + CO::kModelSpeed, 0.0f);
      // The pull toward the line plus a share of the vertical offset. With factors 0.5 and 0.25,
      // height 1.25 and w[1] 0 this is 0.5 x 0.25 = 0.125.
      double s = c.fprec(static_cast<double>(ldf32(guest_data::Float_2F7768)) * c.fprec(floor - height));
      s = c.fprec(s + c.fprec(k * w[1]));
      float sf;
      // The comparisons use s before it is narrowed to float. The thresholds come from guest data
      // while the replacements are fixed bit patterns, so the two need not be equal.
      if (s > ldf32(guest_data::FloatTenth)) {
        sf = std::bit_cast<float>(CO::kRiseLimitBits);
      } else if (s < ldf32(guest_data::Float_31C0C8)) {
        sf = std::bit_cast<float>(CO::kSinkLimitBits);
      } else {
        sf = static_cast<float>(s);
      }
      c.icall_this(site(15), guest_addr::Character_AddFrameScaledXyzToAccumB, self, 0.0f, sf, 0.0f);
    }
    // The horizontal part is added on each frame, latched or not. Its y is zero because w[1]
    // counts only through s above.
    GuestVec4 sv{step.addr()};
    sv.set(0, static_cast<float>(c.fprec(k * w[0])));
    sv.set(1, 0.0f);
    sv.set(2, static_cast<float>(c.fprec(k * w[2])));
    sv.set(3, static_cast<float>(c.fprec(k * w[3])));
    c.icall_this(site(16), guest_addr::Character_AddFrameScaledVecToAccumB, self, step.addr());
    uint32_t anim = ld32(scene + CharacterScene::kAnimationId);
    bool ended = (ld8(self + CO::kEventBits) & 1u) != 0;
    if (anim == CO::kAnimD1) {
      if (ended) {
        destroy_second_companion(c, site, self, 17);
        c.icall_this(site(19), guest_addr::Character_ResetBoundedCounter, self);
      }
    } else if (anim == CO::kAnim15D && ended) {
      // Tested before the decrement, so the counter stops at 0 and cannot wrap.
      if (ld32(self + CO::kRepeats) != 0) {
        st32(self + CO::kRepeats, ld32(self + CO::kRepeats) - 1);
      } else {
        c.icall_this(site(20), guest_addr::Character_RestartAnimation, self, CO::kAnimD1);
      }
    }
  }
  c.ret(8);
}
