// The fading push hazard: its set-up (its model, a random active time and a random heading) and
// its update, which pushes the player's character away while active and then fades the model.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_5/objects_5.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_5.h"

namespace {

constexpr uint32_t kHazardVariant = 0x02000186;
constexpr uint32_t kHazardModelType = 0x010000EE;
// The modulus gives whole numbers from 0 to 4.
constexpr uint32_t kHazardSpread = 5;
constexpr uint32_t kHazardHitKind = 32;
constexpr uint32_t kHazardPushScale = 0x40000000u;  // 2.0
constexpr uint32_t kHazardEnd = 0xFFFFFFFFu;

}  // namespace

// EAX = 2, or -1 when the model cannot be attached.
GUEST_FUNCTION(0x6D600, FadingPushHazard_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kHazardVariant, kHazardModelType, 0u, 0u, 1u);
  uint32_t node = c.g_eax;
  // Failure is reported before the timer, heading or flags are touched.
  if (node == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::Random_Int, guest_data::GameRandomSeed);
  uint32_t n = c.g_eax % kHazardSpread;
  // The remainder is added to FloatFive, so with 5.0 there the active time is a whole number from
  // 5 to 9. A random value of 13 leaves 3 and gives 8.
  stf32(self + FadingPushHazard::kActiveTimer + CountdownTimer::kRemaining,
        static_cast<float>(c.fprec_add(static_cast<double>(n),
                                       static_cast<double>(ldf32(guest_data::FloatFive)))));
  st32(self + FadingPushHazard::kActiveTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.icall_this(site(3), guest_addr::Random_Float, guest_data::GameRandomSeed);
  // The random float is returned on the x87 stack, so it is popped at once. It scales a full turn:
  // 0.25 becomes a heading of a quarter turn.
  double r = c.fpop();
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  stf32(scene + SceneObjectApi::kYaw,
        static_cast<float>(c.fprec_mul(r, static_cast<double>(ldf32(guest_data::FloatTwoPi)))));
  // The heading was written straight into the scene object, so its validity byte is cleared along
  // with it.
  st8(scene + SceneObjectApi::kWorldValid, 0);
  st16(node + FadingPushHazard::kModelFlags, ld16(node + FadingPushHazard::kModelFlags) | FadingPushHazard::kModelFade);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2 while the object lives, -1 once its model has faded out (or it has none).
GUEST_FUNCTION(0x6D690, FadingPushHazard_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + FadingPushHazard::kActiveTimer);
  uint32_t result = 2;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // A zero byte means the active time is still running, and the hazard can push. Once it is over,
  // the other branch fades the model instead.
  if ((c.g_eax & 0xFF) == 0) {
    uint32_t t = ld32(guest_data::ActiveCharacterSceneObject);
    // Without the character's scene object there is nobody to push.
    if (t != 0) {
      uint32_t sp = scene + SceneObjectApi::kPosition;
      uint32_t tp = t + SceneObjectApi::kPosition;
      double dy = std::fabs(c.fprec(static_cast<double>(ldf32(tp + Vec4::kY)) - static_cast<double>(ldf32(sp + Vec4::kY))));
      // Height is tested apart from the distance on x and z, so the reach is an upright cylinder.
      // Both tests are strict, and a NaN fails them.
      if (dy < static_cast<double>(ldf32(guest_data::Float_2F61A0))) {
        double dx = c.fprec(static_cast<double>(ldf32(sp + Vec4::kX)) - static_cast<double>(ldf32(tp + Vec4::kX)));
        double dz = c.fprec(static_cast<double>(ldf32(sp + Vec4::kZ)) - static_cast<double>(ldf32(tp + Vec4::kZ)));
        double sq = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
        if (sq < static_cast<double>(ldf32(guest_data::Float_2FC2AC))) {
          // The push follows the character's own yaw and not the line between the two objects.
          // With yaw 0 the angle is pi, its cosine -1 and pz = -(0.5 * -1) = 0.5, while px is
          // almost 0.
          double a = c.fprec(static_cast<double>(ldf32(t + SceneObjectApi::kYaw)) +
                             static_cast<double>(ldf32(guest_data::FloatPi)));
          double k = static_cast<double>(ldf32(guest_data::FloatHalf));
          c.fpush(a);
          x87_op_fsin(c);
          float px = static_cast<float>(-c.fprec_mul(k, c.fpop()));
          // The sine replaced the angle on the x87 stack and was popped, so the angle is pushed
          // again for the cosine.
          c.fpush(a);
          x87_op_fcos(c);
          float pz = static_cast<float>(-c.fprec_mul(k, c.fpop()));
          c.vcall(site(2), self, FadingPushHazard::kSlotKind);
          // The answer is saved at once, because it is an argument of the next call and that call
          // overwrites EAX.
          uint32_t r = c.g_eax;
          // The position and the push vector are passed by value as four words each. No hit is
          // recorded, so a character who stays in reach is hit again on the next update.
          c.vcall(site(3), ld32(guest_data::ActiveCharacter), FadingPushHazard::kSlotCharacterHit, kHazardHitKind, 0u,
                  1u, ld32(sp + Vec4::kX), ld32(sp + Vec4::kY), ld32(sp + Vec4::kZ), ld32(sp + Vec4::kW),
                  std::bit_cast<uint32_t>(px), 0u, std::bit_cast<uint32_t>(pz), 0u, kHazardPushScale, r, 0u);
        }
      }
    }
  } else {
    uint32_t head = scene == 0 ? 0 : ld32(scene + SceneObject::kAttachHead);
    // The list head points into the item, so the link offset is subtracted to reach its start. An
    // empty list is tested first, or 0 would turn into a non-zero address.
    uint32_t item = head == 0 ? 0 : head - FadingPushHazard::kItemLink;
    if (item == 0) {
      result = kHazardEnd;
    } else {
      for (uint32_t i = 0; i < 3; ++i) stf32(item + FadingPushHazard::kItemTint + 4 * i, 1.0f);
      // The step is taken per update and not per second: with a hundredth as the step, a fade
      // value of 1.0 lasts about 100 updates.
      float fade = static_cast<float>(c.fprec(static_cast<double>(ldf32(item + FadingPushHazard::kItemFade)) -
                                              static_cast<double>(ldf32(guest_data::FloatHundredth))));
      stf32(item + FadingPushHazard::kItemFade, fade);
      // The object ends once the value is zero or less. The NaN test is needed because a NaN also
      // fails the greater-than test, and with it such an object goes on living.
      if (!(fade > ldf32(guest_data::FloatZero)) && !std::isnan(fade)) result = kHazardEnd;
    }
  }
  c.g_eax = result;
  c.ret(0);
}
