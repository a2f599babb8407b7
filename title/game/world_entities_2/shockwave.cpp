// The shockwave: a placed entity whose animation, on its trigger event, shakes the camera and
// starts a wave whose radius grows at every update; the active character inside it is hit once.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/world_entities_2/world_entities_2.h"

namespace {

namespace SW = ShockwaveLayout;

constexpr float kShakeStrength = 30.0f;
constexpr float kShakeTime = 0.25f;
constexpr uint32_t kShakeRumble = 1;
constexpr uint32_t kHitKind = 0x20;

}  // namespace

GUEST_FUNCTION(0x1651D0, Shockwave323A08_Update) {
  uint32_t self = c.g_ecx;
  if (ld8(self + SW::kPlaying) != 0) {
    uint32_t item = placed_first_item(self);
    if (item == 0) {
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    c.icall_this(site(1), guest_addr::ModelItem_GetFloat252, item);
    double f = c.fpop();
    if (f >= static_cast<double>(ldf32(self + SW::kLastFrame))) {  // unordered counts as less
      c.g_eax = 0xFFFFFFFFu;
      c.ret(0);
      return;
    }
    if (ld32(self + PlacedObject2::kEvent) == kPlacedEventTrigger) {
      uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
      c.icall_cdecl(site(2), guest_addr::CameraShakeAndRumbleAt, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                    ld32(p + Vec4::kZ), ld32(p + Vec4::kW), kShakeStrength, kShakeTime, kShakeRumble);
      c.vcall(site(3), self, PlacedObject2::kSlotEventTaken);
      st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | PlacedObject2::kFlagEventTaken);
      st32(self + PlacedObject2::kEvent, 0);
      st8(self + SW::kRunning, 1);
    }
  }
  if (ld8(self + SW::kRunning) != 0) {
    if (!(ldf32(self + SW::kRadius) < ldf32(self + SW::kMaxRadius))) {
      st8(self + SW::kRunning, 0);
      c.g_eax = 2;
      c.ret(0);
      return;
    }
    float r = static_cast<float>(
        c.fprec(static_cast<double>(ldf32(self + SW::kRadius)) + static_cast<double>(ldf32(self + SW::kStep))));
    stf32(self + SW::kRadius, r);
    uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    c.icall_cdecl(site(4), guest_addr::DistanceFromActiveCharacter, pos, 0.0f);
    double d = c.fpop();
    // Without an active character the distance is the title's large default; the check on the
    // character keeps a radius beyond that default from calling through a null object.
    uint32_t character = ld32(guest_data::ActiveCharacter);
    if (d < static_cast<double>(r) && character != 0) {
      GuestLocal p(c, Vec4::kSize, 4);
      guest_copy(p.addr(), ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition, Vec4::kSize);
      c.vcall(site(5), self, SW::kSlotHitValue, 0u);
      uint32_t v = c.g_eax;
      c.vcall(site(6), ld32(guest_data::ActiveCharacter), SW::kSlotCharacterHit, kHitKind, 0u, 1u, p.addr(), v);
      st8(self + SW::kRunning, 0);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
