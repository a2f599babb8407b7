// Character B's projectile launch: one factory object at the launch point, aimed along the aim
// direction or at a target, with a power from the hold time for the plain throw.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_progress_flags.h"

// thiscall (target*), 4 bytes released.
GUEST_FUNCTION(0x105DB0, CharacterB_LaunchProjectile) {
  // The launch runs in stages: find the point, create the object, choose direction and speed from
  // the mode bits, then hand over motion and orientation. The mode, flags and counter are touched
  // only once an object exists, so a failed creation uses nothing up.
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  {
    GuestLocal point(c, Vec4::kSize, 4);
    GuestLocal direction(c, Vec4::kSize, 4);
    GuestLocal transform(c, CharacterBLaunch::kPointTransformSize, 4);
    GuestLocal vec(c, Vec4::kSize, 4);
    // Speed of the launches with mode bit 4; the plain throw replaces it with twice its power.
    float speed = 2.0f;
    c.icall_this(site(1), guest_addr::CharacterB_GetLaunchPointAndDirection, self, point.addr(), direction.addr());
    if (c.al() == 0) {
      // This return leaves from inside the block, so the locals are released by hand, last one
      // first, to bring ESP back to the return address before c.ret reads it. The normal path
      // closes the block first.
      vec.release();
      transform.release();
      direction.release();
      point.release();
      c.ret(4);
      return;
    }
    c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, scene, CharacterBLaunch::kPointId,
                 transform.addr(), CharacterBProjectile::kQueryFlags, 0u);
    // If the query finds the point, its first four floats replace the launch point; otherwise the
    // earlier one stays.
    if (c.g_eax != 0) GuestVec4{point.addr()}.copy_from(GuestVec4{transform.addr()});
    c.icall_this(site(3), guest_addr::RegisteredObject_CreateFromFactory, self, CharacterBProjectile::kFactoryKey,
                 CharacterBSetup::kCompanionWildcard, point.addr(), 0u, 0u);
    uint32_t object = c.g_eax;
    if (object != 0) {
      uint8_t mode = ld8(self + CharacterBProjectile::kLaunchMode);
      GuestVec4 dir{direction.addr()};
      if ((mode & 4u) != 0) {
        // Without a target, the direction found with the launch point is kept.
        if (target != 0) {
          GuestVec4 t{target}, p{point.addr()};
          // The differences are rounded to float here, while the squared length below stays at the
          // precision of the control word. Moving a rounding step can change the last bit of the
          // result.
          float dx = static_cast<float>(c.fprec(static_cast<double>(t.get(0)) - p.get(0)));
          float dy = static_cast<float>(c.fprec(static_cast<double>(t.get(1)) - p.get(1)));
          float dz = static_cast<float>(c.fprec(static_cast<double>(t.get(2)) - p.get(2)));
          double k0 = ldf32(guest_data::FloatZero);
          double q = c.fprec(c.fprec(c.fprec(static_cast<double>(dz) * dz) + c.fprec(static_cast<double>(dy) * dy)) +
                             c.fprec(static_cast<double>(dx) * dx));
          // The fourth component starts from zero and the target's own is not read.
          double w = k0;
          double x = dx, y = dy, z = dz;
          if (!(q < k0) && !std::isnan(q)) {
            float len = static_cast<float>(c.fprec_sqrt(q));
            // A difference no longer than the minimum is used as it is. For (0, 3, 4) the length
            // is 5 and the factor 0.2, giving (0, 0.6, 0.8).
            if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
              double inv = c.fprec_div(ldf32(guest_data::FloatOne), len);
              x = c.fprec(x * inv);
              y = c.fprec(y * inv);
              z = c.fprec(z * inv);
              w = c.fprec(k0 * inv);
            }
          }
          dir.set(0, static_cast<float>(x));
          dir.set(1, static_cast<float>(y));
          dir.set(2, static_cast<float>(z));
          dir.set(3, static_cast<float>(w));
        }
      } else {
        // Subtracting as unsigned gives the right hold time even if the frame count wrapped: 3 -
        // 0xFFFFFFFE = 5. Read as signed, a start in the future is negative and becomes 0.
        int32_t n = static_cast<int32_t>(ld32(guest_data::SteppedFrameCount) -
                                         ld32(self + CharacterBProjectile::kLaunchStartFrame));
        if (n < 0) n = 0;
        if (n > CharacterBProjectile::kMaxHold) n = CharacterBProjectile::kMaxHold;
        // The power grows by one factor per held frame from a base that a hold of 0 also gets; the
        // clamp on n bounds it above.
        float power = static_cast<float>(
            c.fprec_mul(static_cast<double>(n + CharacterBProjectile::kPowerBase),
                        ldf32(guest_data::Float_2F7768)));
        c.icall_this(site(4), guest_addr::LookupRegistryObjectByField56, self + CharacterBProjectile::kAimRecord);
        // If the lookup finds nothing, the object's target field is left as the factory set it.
        if (c.g_eax != 0) {
          st32(object + CharacterBProjectile::kObjectTarget, ld32(c.g_eax + CharacterBProjectile::kSerialId));
        }
        stf32(object + CharacterBProjectile::kObjectPower, power);
        st32(object + CharacterBProjectile::kObjectFlags, ld32(object + CharacterBProjectile::kObjectFlags) | 2u);
        speed = static_cast<float>(c.fprec(static_cast<double>(power) + power));
      }
      // This bit is tested apart from bit 4, so aimed and plain launches can both take either
      // branch.
      if ((mode & 2u) != 0) {
        st32(object + CharacterBProjectile::kObjectFlags, ld32(object + CharacterBProjectile::kObjectFlags) | 1u);
        uint32_t counter = guest_data::GameProgressRecord + GameProgressRecord::kCounterF;
        st16(counter, static_cast<uint16_t>(ld16(counter) - 1));
        c.icall_this(site(5), guest_addr::SetProgressFlag, guest_data::ProgressFlags, CharacterBProjectile::kFlagSpecial);
      } else {
        c.icall_this(site(6), guest_addr::SetProgressFlag, guest_data::ProgressFlags, CharacterBProjectile::kFlagNormal);
      }
      GuestVec4 v{vec.addr()};
      for (uint32_t i = 0; i < 4; ++i) v.set(i, static_cast<float>(c.fprec(static_cast<double>(dir.get(i)) * speed)));
      c.icall_this(site(7), guest_addr::Character_SetMotionFromVector, object, vec.addr());
      // The buffer is reused, so the motion call above must come before this copy overwrites the
      // velocity.
      v.copy_from(GuestVec4{scene + CharacterBSetup::kSceneOrientation});
      c.icall_this(site(8), guest_addr::ObjectModel_SetVector216, object, vec.addr());
      st32(self + CharacterBProjectile::kWord1812, 0);
      c.icall_this(site(9), guest_addr::CharacterB_SignalModelItem, self, 0u);
    }
  }
  c.ret(4);
}
