// The hurler's roller: hops from point to point of its path in ballistic arcs, spinning, with a
// bounce at each point; after the last point, a hit or a touch of the character it bursts.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace HR = HurlerRoller;

// The angle is rounded to float before the call, whatever precision the caller worked in. The
// result comes back on the x87 stack and has to be popped here, or that stack would stay one deep.
// It is returned as a double so that callers can go on computing before they store a float.
double roller_wrap(GuestContext& c, uint32_t at, double angle) {
  c.icall_cdecl(at, guest_addr::WrapAngle, static_cast<float>(angle));
  return c.fpop();
}

// Sound and effect of the burst at the scene position.
void roller_burst(GuestContext& c, GuestSite site, uint32_t scene) {
  // The sound call takes an address, so the position is copied to a guest stack local. The effect
  // call takes the same four words by value, read with ld32 so that their bits pass unchanged.
  // Update lends its own site and uses numbers up to 7 itself, hence 9 and 10 here.
  GuestLocal p(c, Vec4::kSize);
  GuestVec4{p.addr()}.copy_from(GuestVec4{scene + EntityScene::kPosition});
  c.icall_cdecl(site(9), guest_addr::Sound_StartAtPoint, HurlerItem::kBurstSound, p.addr());
  c.icall_cdecl(site(10), guest_addr::CreateTypedObject, HurlerItem::kBurstPackage, HurlerItem::kBurstEffect,
                ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
}

}  // namespace

// Returns the block in EAX, or 0 when the allocation fails. The vtable is stored after the base
// constructor has run, so this one stays. Only the path and the ended flag are cleared: gravity
// and speed come from Setup, the spin and the first hop from Place, so the order Create, Setup,
// Place must hold.
GUEST_FUNCTION(0x19BB50, HurlerRollerObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, HR::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, guest_data::HurlerRollerObject_vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, self + HR::kParamBlock);
    st32(self + HR::kPath, 0u);
    st8(self + HR::kEnded, 0);
  }
  c.g_eax = self;
  c.ret(0);
}

// Create sets EAX and does the guest return itself, so no second ret may follow here.
GUEST_FUNCTION(0x19BBE0, HurlerRollerObject_CreateEntry) { HurlerRollerObject_Create(); }

// Has to run before Place, which derives the spin from the speed and divides by it when aiming.
// EAX = 2 is also what Update gives while the roller goes on.
GUEST_FUNCTION(0x19AF40, HurlerRollerObject_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, HR::kModelVariant, HR::kModelType, 0u, 0u, 1u);
  stf32(self + HR::kGravity, HR::kGravityValue);
  stf32(self + HR::kSpeed, HR::kSpeedValue);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  c.icall_this(site(3), guest_addr::GameObject_SetFlags, self, 1u);
  c.icall_this(site(4), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, HR::kShadowVariant, HR::kShadowType);
  c.vcall(site(5), self, HR::kSlotParams, self + HR::kParamBlock);
  c.g_eax = 2;
  c.ret(0);
}

// (i): the next hop goes to point i; AL = 0 when the path or the point is missing. A path whose
// entry offset is 0 has no points to aim at.
GUEST_FUNCTION(0x19B4F0, HurlerRollerObject_AimAtPoint) {
  uint32_t self = c.g_ecx;
  int32_t i = static_cast<int32_t>(c.arg(0));
  // The path is held as an id and looked up again for each hop. When the lookup fails the id is
  // cleared, which makes later updates skip the motion.
  c.icall_this(site(1), guest_addr::AssetManager_Find, guest_data::AssetManager, ld32(self + HR::kPath));
  uint32_t asset = c.g_eax;
  if (asset == 0) {
    st32(self + HR::kPath, 0u);
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t entries = guest_self_relative(asset + WaveLeader::kAssetEntries);
  // The comparison is signed and checks the upper end, so i must not be negative; the callers pass
  // 0 or the current point plus one. Nothing has been stored yet: on a path of two points, i = 2
  // leaves kPoint at 1 and the old target and velocity as they were.
  if (i >= lds32(asset + WaveLeader::kAssetCount) || entries == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  st32(self + HR::kPoint, static_cast<uint32_t>(i));
  uint32_t t = entries + static_cast<uint32_t>(i) * WaveLeader::kEntrySize;
  st32(self + HR::kTarget + Vec4::kX, ld32(t + Vec4::kX));
  st32(self + HR::kTarget + Vec4::kY, ld32(t + Vec4::kY));
  st32(self + HR::kTarget + Vec4::kZ, ld32(t + Vec4::kZ));
  stf32(self + HR::kTarget + Vec4::kW, 0.0f);
  // The scene object is used without a check, so callers must make sure it exists; Place and
  // Update both do.
  uint32_t p = ld32(self + RegisteredObject::kSceneObject) + EntityScene::kPosition;
  double dx = c.fprec(static_cast<double>(ldf32(t + Vec4::kX)) - static_cast<double>(ldf32(p + Vec4::kX)));
  double dy = c.fprec(static_cast<double>(ldf32(t + Vec4::kY)) - static_cast<double>(ldf32(p + Vec4::kY)));
  double dz = c.fprec(static_cast<double>(ldf32(t + Vec4::kZ)) - static_cast<double>(ldf32(p + Vec4::kZ)));
  stf32(self + HR::kVelocity + Vec4::kW, 1.0f);
  // Only the horizontal distance sets the flight time; height is left to the vertical velocity. An
  // offset of (3, 0, 4) at speed 0.3 gives 5 / 0.3 = 16.67. The time is rounded to float first,
  // and that rounded value serves all that follows.
  double h = c.fprec_sqrt(c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz)));
  float time = static_cast<float>(c.fprec(h / static_cast<double>(ldf32(self + HR::kSpeed))));
  stf32(self + HR::kFlightLeft, time);
  double inv = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / static_cast<double>(time));
  stf32(self + HR::kVelocity + Vec4::kX, static_cast<float>(c.fprec(dx * inv)));
  stf32(self + HR::kVelocity + Vec4::kZ, static_cast<float>(c.fprec(dz * inv)));
  // Solves dy = vy t + g t^2 / 2 for vy, so that the arc meets the point's height just as the time
  // runs out. With dy = 0, g = -0.005 and t = 16.67 the drop is -0.694 and vy = 0.694 / 16.67 =
  // 0.0417.
  double drop = c.fprec(static_cast<double>(ldf32(guest_data::FloatHalf)) * static_cast<double>(ldf32(self + HR::kGravity)));
  drop = c.fprec(c.fprec(drop * time) * time);
  stf32(self + HR::kVelocity + Vec4::kY, static_cast<float>(c.fprec(c.fprec(dy - drop) * inv)));
  // The arc tangent divides the first value pushed by the second, giving atan2(vx, vz), so the
  // order of the pushes matters. With pi added, travel along +z means a yaw of pi.
  c.fpush(ldf32(self + HR::kVelocity + Vec4::kX));
  c.fpush(ldf32(self + HR::kVelocity + Vec4::kZ));
  x87_op_fpatan(c);
  double heading = c.fprec_add(c.fpop(), static_cast<double>(ldf32(guest_data::FloatPi)));
  stf32(self + HR::kYawGoal, static_cast<float>(roller_wrap(c, site(2), heading)));
  c.set_al(1);
  c.ret(4);
}

// (path, point by value, yaw): the roller starts at the point and aims at the path's first point.
GUEST_FUNCTION(0x19B940, HurlerRollerObject_Place) {
  uint32_t self = c.g_ecx;
  st32(self + HR::kPath, c.arg(0));
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    GuestVec4{scene + EntityScene::kPosition}.copy_from(GuestVec4{c.arg_addr(1)});
    st8(scene + EntityScene::kWorldValid, 0);
    st32(scene + EntityScene::kYaw, c.arg(5));
    st8(scene + EntityScene::kWorldValid, 0);
  }
  // Speed times the factor gives turns per unit of time, and two pi makes them radians: 0.3 x 0.5
  // x 2 pi = 0.942.
  double spin = c.fprec(static_cast<double>(ldf32(self + HR::kSpeed)) * static_cast<double>(ldf32(guest_data::Float_3350F8)));
  stf32(self + HR::kSpin, static_cast<float>(c.fprec(spin * static_cast<double>(ldf32(guest_data::FloatTwoPi)))));
  // Aiming comes last because it measures the hop from the scene position stored above.
  if (scene != 0) c.call_this(site(1), HurlerRollerObject_AimAtPoint, self, 0u);
  c.ret(24);
}

// Moves the roller one step along its arc, turns and spins it, then tests for arrival. EAX is 2
// while it goes on and -1 once it has ended.
GUEST_FUNCTION(0x19B690, HurlerRollerObject_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_ApplyCameraAxes, self, self + HR::kParamBlock);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (ld32(self + HR::kPath) != 0 && scene != 0) {
    double dt = ldf32(guest_data::BaseOverFrameRate);
    if (ldf32(self + HR::kFlightLeft) > ldf32(guest_data::FloatZero))
      stf32(self + HR::kFlightLeft, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + HR::kFlightLeft)) - dt)));
    {
      // The step uses the velocity from before this update's gravity, which is added only
      // afterwards: a vertical velocity of 0.25 moves by 0.25 and then becomes 0.245.
      GuestLocal step(c, Vec4::kSize);
      for (uint32_t k = 0; k < 4; ++k)
        stf32(step + 4 * k, static_cast<float>(c.fprec(static_cast<double>(ldf32(self + HR::kVelocity + 4 * k)) * dt)));
      c.icall_this(site(2), guest_addr::SceneObject_Translate, scene, step.addr());
    }
    stf32(self + HR::kVelocity + Vec4::kY,
          static_cast<float>(c.fprec(static_cast<double>(ldf32(self + HR::kVelocity + Vec4::kY)) +
                                     c.fprec(static_cast<double>(ldf32(self + HR::kGravity)) * dt))));
    double old = ldf32(scene + EntityScene::kYaw);
    st8(scene + EntityScene::kWorldValid, 0);
    // The difference is wrapped before it is scaled, because a share of an angle with a whole turn
    // in it would be a different heading. With a share of 0.5, yaw 1 and goal 2 give 1.5. The same
    // constant is the arrival radius below, so changing it alters both.
    double turn = roller_wrap(c, site(3), c.fprec(static_cast<double>(ldf32(self + HR::kYawGoal)) - old));
    turn = c.fprec_mul(turn, static_cast<double>(ldf32(guest_data::Float_2F61A0)));
    stf32(scene + EntityScene::kYaw, static_cast<float>(c.fprec_add(old, turn)));
    double spin = c.fprec(static_cast<double>(ldf32(self + HR::kSpin)) * dt);
    double rolled = roller_wrap(c, site(4), c.fprec(static_cast<double>(ldf32(scene + HR::kSpinRotation)) - spin));
    stf32(scene + HR::kSpinRotation, static_cast<float>(rolled));
    st8(scene + EntityScene::kWorldValid, 0);
    c.icall_cdecl(site(5), guest_addr::Distance3D, scene + EntityScene::kPosition, self + HR::kTarget);
    double d = c.fpop();
    // The timer catches a roller that passes the point without coming inside the radius. The
    // position is not snapped to the point; the next hop is worked out from where the roller
    // really is, so misses do not add up.
    if (d < static_cast<double>(ldf32(guest_data::Float_2F61A0)) ||
        ldf32(self + HR::kFlightLeft) <= ldf32(guest_data::FloatZero)) {
      c.call_this(site(6), HurlerRollerObject_AimAtPoint, self, ld32(self + HR::kPoint) + 1);
      if (c.al() != 0) {
        GuestLocal copy(c, Vec4::kSize);
        GuestVec4{copy.addr()}.copy_from(GuestVec4{scene + EntityScene::kPosition});
        c.icall_cdecl(site(7), guest_addr::Sound_StartAtPoint, HR::kBounceSound, copy.addr());
      } else {
        st8(self + HR::kEnded, 1);
      }
    }
  }
  // Tested outside the motion block, so an end set by OnContact or OnHit between updates takes
  // effect even without a path.
  if (ld8(self + HR::kEnded) == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  if (scene != 0) roller_burst(c, site, scene);
  c.g_eax = 0xFFFFFFFFu;
  c.ret(0);
}

// Knocks the character back and ends the roller. Without an active character only the end
// remains (the title would read through a null pointer).
GUEST_FUNCTION(0x19AFC0, HurlerRollerObject_OnContact) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  // Bit 1 is added and the other result bits stay. This happens before the checks, so the record
  // is marked even without a character.
  st32(record + HurlerItem::kRecordResult, ld32(record + HurlerItem::kRecordResult) | 2u);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t target = ld32(guest_data::ActiveCharacterSceneObject);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (character != 0 && target != 0 && scene != 0) {
    uint32_t own = scene + EntityScene::kPosition;
    uint32_t other = target + EntityScene::kPosition;
    double dx = c.fprec(static_cast<double>(ldf32(other + Vec4::kX)) - static_cast<double>(ldf32(own + Vec4::kX)));
    double dz = c.fprec(static_cast<double>(ldf32(other + Vec4::kZ)) - static_cast<double>(ldf32(own + Vec4::kZ)));
    c.fpush(dx);
    c.fpush(dz);
    x87_op_fpatan(c);
    double a = c.fprec_add(c.fpop(), static_cast<double>(ldf32(guest_data::FloatPi)));
    double k1 = ldf32(guest_data::FloatOne);
    double k2 = ldf32(guest_data::FloatThree);
    c.fpush(a);
    x87_op_fsin(c);
    // The added pi turns the sign of sine and cosine, so 1 - 3 sin(a) pushes away from the roller.
    // For a character straight ahead in z, a = pi: vx = 1 - 0 = 1 and vz = 1 + 3 = 4.
    float vx = static_cast<float>(c.fprec(k1 - c.fprec_mul(k2, c.fpop())));
    c.fpush(a);
    x87_op_fcos(c);
    float vz = static_cast<float>(c.fprec(k1 - c.fprec_mul(k2, c.fpop())));
    c.vcall(site(1), self, SpinStriker::kSlotStrikeValue);
    uint32_t r = c.g_eax;
    c.vcall(site(2), character, SpinStriker::kSlotCharacterHit, SpinStriker::kHitKind, 0u, 1u, ld32(own + Vec4::kX),
            ld32(own + Vec4::kY), ld32(own + Vec4::kZ), ld32(own + Vec4::kW), vx, 0.0f, vz, 0.0f, SpinStriker::kHitStrength,
            r, 0u);
  }
  st8(self + HR::kEnded, 1);
  c.g_eax = 1;
  c.ret(4);
}

// Bit 0 of the kinds byte ends the roller; other kinds leave it rolling. EAX is 1 either way, and
// the burst waits for the next Update.
GUEST_FUNCTION(0x19AC20, HurlerRollerObject_OnHit) {
  if ((ld8(c.arg(0) + HurlerItem::kRecordKinds) & 1) != 0) st8(c.g_ecx + HR::kEnded, 1);
  c.g_eax = 1;
  c.ret(4);
}

// All the query bits must be set, not just one of them: 0x10001 matches and 0x00001 does not.
GUEST_FUNCTION(0x19AC00, HurlerRollerObject_MatchesQuery) {
  c.set_al((c.arg(0) & HurlerItem::kQueryBits) == HurlerItem::kQueryBits ? 1 : 0);
  c.ret(4);
}
