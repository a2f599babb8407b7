// Character G's two launches: an object of the title's factory made at a point of the model,
// with a sound there, a motion taken from the character's own velocity, the character's
// orientation and the selected object of one selection record as its target.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Callers pass a value already put through c.fprec; this narrows it to the 32-bit float that is
// stored or passed on.
float launch_f32(double v) { return static_cast<float>(v); }

// base = (position - reference point) x per-second scale, per component, into `base`.
void launch_scaled_offset(GuestContext& c, uint32_t ret, uint32_t self, uint32_t base) {
  // The call fills `base`, which is then scaled in place, so it must come first. All four
  // components are scaled: with a frame scale of 2, (1, 2, 3, 4) becomes (2, 4, 6, 8).
  c.icall_this(ret, guest_addr::Character_GetOffsetPosition, self, base);
  double scale = ldf32(self + CharacterG::kFrameScale);
  GuestVec4 b{base};
  for (int i = 0; i < 4; ++i) b.set(i, launch_f32(c.fprec(static_cast<double>(b.get(i)) * scale)));
}

// Orientation, flag bit 0 and the target of the selection record; the record's selected object
// gives its serial ID, none gives 0.
void launch_finish(GuestContext& c, const GuestSite& site, uint32_t& n, uint32_t self, uint32_t object,
                   uint32_t record) {
  // `n` is the caller's running call-site number, taken by reference so that the two calls here
  // continue its sequence.
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  c.icall_this(site(++n), guest_addr::ObjectModel_SetVector216, object, scene + CharacterGScene::kOrientation);
  st32(object + CharacterGLaunch::kObjectFlags, ld32(object + CharacterGLaunch::kObjectFlags) | 1u);
  // The argument is the address of the record inside the character, not a value read from it.
  c.icall_this(site(++n), guest_addr::LookupRegistryObjectByField56, self + record);
  uint32_t target = c.g_eax;
  // The target is kept as a serial ID, not a pointer, and 0 is written out when nothing is
  // selected, so no earlier value stays in the field.
  st32(object + CharacterGLaunch::kObjectTarget, target != 0 ? ld32(target + CharacterGLaunch::kObjectSerial) : 0u);
}

}  // namespace

// (side, unused), pops 8; AL = 1 launched, 0 not.
GUEST_FUNCTION(0x130760, CharacterG_LaunchFromSidePoint) {
  uint32_t self = c.g_ecx;
  uint32_t side = c.arg(0);
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  uint32_t point = side != 0 ? CharacterGLaunch::kSidePoint1 : CharacterGLaunch::kSidePoint0;
  bool launched = false;
  {
    // The inner braces end the lifetime of the guest locals before the result is set and c.ret
    // runs.
    GuestLocal node(c, CharacterGLaunch::kNodeSize, 4);
    GuestLocal p(c, Vec4::kSize, 4);
    GuestLocal dir(c, Vec4::kSize, 4);
    GuestLocal params(c, Vec4::kSize, 4);
    GuestLocal base(c, Vec4::kSize, 4);
    uint32_t n = 0;
    // As a lambda, the steps can stop with `return` and still reach the shared end that sets EAX
    // and pops the arguments.
    [&] {
      c.icall_this(site(++n), guest_addr::SceneObject_QueryAttachments, scene, point, node.addr(), 0u, 0u);
      if (c.g_eax == 0) return;
      GuestVec4{p.addr()}.copy_from(GuestVec4{node.addr()});
      c.icall_this(site(++n), guest_addr::RegisteredObject_CreateFromFactory, self,
                   CharacterGLaunch::kSideKind, CharacterGLaunch::kAnyVariant, p.addr(), 0u, 0u);
      uint32_t object = c.g_eax;
      // Both early exits come before the cooldown is written, so a failed launch leaves
      // kCountdownA alone.
      if (object == 0) return;
      c.icall_cdecl(site(++n), guest_addr::Sound_StartAtPoint, CharacterGLaunch::kSideSound, p.addr());

      // The unit y axis turned about x by the first angle less a title offset, then about y by
      // the yaw.
      GuestVec4 o{scene + CharacterGScene::kOrientation};
      float pitch = launch_f32(c.fprec(static_cast<double>(o.get(0)) - ldf32(guest_data::Float_3090CC)));
      c.icall_cdecl(site(++n), guest_addr::RotateVectorAboutX, dir.addr(), 0.0f, 1.0f, 0.0f, 0.0f, pitch);
      // The second turn takes the first one's result from `dir` by value and writes its own to the
      // same place.
      GuestVec4 d{dir.addr()};
      c.icall_cdecl(site(++n), guest_addr::RotateVectorAboutY, dir.addr(), d.get(0), d.get(1), d.get(2), d.get(3),
                    ldf32(scene + CharacterGScene::kYaw));

      // The first draw sets the speed and the second the third parameter, so swapping them would
      // change both for the same random sequence. Each result is popped before the next call.
      c.icall_this(site(++n), guest_addr::Random_Float, guest_data::GameRandomSeed);
      double r1 = c.fpop();
      double hundredth = ldf32(guest_data::FloatHundredth);
      double u = c.fprec(c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2F0AA4)), r1) +
                         hundredth);
      // The test is written as bound <= u: a u equal to the bound takes kSlowSpeed, while a NaN
      // fails the comparison and is passed on as it is. With a bound of 0.5, 0.5 becomes
      // kSlowSpeed and 0.46875 stays.
      float speed = static_cast<double>(ldf32(guest_data::FloatTenth)) <= u ? CharacterGLaunch::kSlowSpeed
                                                                             : launch_f32(u);
      c.icall_this(site(++n), guest_addr::Random_Float, guest_data::GameRandomSeed);
      double r2 = c.fpop();
      GuestVec4 pr{params.addr()};
      pr.set(0, speed);
      pr.set(1, 1.0f);
      // With 0.0625 for the hundredth, 1 for the one and a draw of 0.5, this is 0.0625 x 1.5 =
      // 0.09375.
      pr.set(2,
             launch_f32(c.fprec(
                 hundredth * c.fprec_add(static_cast<double>(ldf32(guest_data::FloatOne)), r2))));
      pr.set(3, 0.0f);

      launch_scaled_offset(c, site(++n), self, base.addr());
      c.icall_this(site(++n), guest_addr::FamilyObject_SetMotionScaledPlusBase, object, dir.addr(), params.addr(),
                   base.addr());
      stf32(object + CharacterGLaunch::kObjectFloat1056, CharacterGLaunch::kSideFloat1056);
      launch_finish(c, site, n, self, object, CharacterG::kConeRecord);
      stf32(self + CharacterG::kCountdownA, CharacterGLaunch::kCooldown);
      launched = true;
    }();
  }
  c.g_eax = launched ? 1u : 0u;
  c.ret(8);
}

// (unused), pops 4; AL = 1 launched, 0 not.
GUEST_FUNCTION(0x130A10, CharacterG_LaunchAlternating) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  bool launched = false;
  // Done before the factory is asked, so the action is consumed even when no object is made.
  c.icall_this(site(1), guest_addr::Character_ConsumeAction, self, CharacterGLaunch::kAltAction);
  {
    GuestLocal node(c, CharacterGLaunch::kNodeSize, 4);
    GuestLocal origin(c, Vec4::kSize, 4);
    GuestLocal zero(c, Vec4::kSize, 4);
    GuestLocal base(c, Vec4::kSize, 4);
    uint32_t n = 1;
    [&] {
      // The character's position is the fallback, replaced when the query finds the point. Unlike
      // in the side launch, a missing point does not stop this one.
      GuestVec4{origin.addr()}.copy_from(GuestVec4{scene + CharacterGScene::kPosition});
      // Bit 0 of the counter gives the parity: 0, 1, 2 pick even, odd, even, and 0x101 picks odd.
      uint32_t point = (ld8(self + CharacterG::kLaunchCounter) & 1u) != 0 ? CharacterGLaunch::kAltPointOdd
                                                                      : CharacterGLaunch::kAltPointEven;
      c.icall_this(site(++n), guest_addr::SceneObject_QueryAttachments, scene, point, node.addr(), 0u, 0u);
      if (c.g_eax != 0) GuestVec4{origin.addr()}.copy_from(GuestVec4{node.addr()});
      c.icall_this(site(++n), guest_addr::RegisteredObject_CreateFromFactory, self,
                   CharacterGLaunch::kAltKind, CharacterGLaunch::kAnyVariant, origin.addr(), 0u, 0u);
      uint32_t object = c.g_eax;
      if (object == 0) return;
      c.icall_cdecl(site(++n), guest_addr::Sound_StartAtPoint, CharacterGLaunch::kAltSound, origin.addr());
      launch_scaled_offset(c, site(++n), self, base.addr());
      // A zero first term leaves the scaled offset alone in the sum.
      guest_fill32(zero.addr(), 0, 4);
      c.icall_this(site(++n), guest_addr::FamilyObject_SetMotionFromSum, object, zero.addr(), base.addr());
      c.icall_this(site(++n), guest_addr::Character_SetMotionField128, object, CharacterGLaunch::kAltMotion128);
      launch_finish(c, site, n, self, object, CharacterG::kLandingRecord);
      // Counted after the object is made, so a refused launch uses the same point on the next try.
      st32(self + CharacterG::kLaunchCounter, ld32(self + CharacterG::kLaunchCounter) + 1u);
      stf32(self + CharacterG::kCountdownB, CharacterGLaunch::kCooldown);
      launched = true;
    }();
  }
  c.g_eax = launched ? 1u : 0u;
  c.ret(4);
}
