// Character B's push-back state (animation 0x09000151): after crossing a level line the character
// is pulled back towards the line's nearest point, pushed by a decaying vector and turned towards
// the push until the animation ends.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b/character_b.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_screen_classes.h"

namespace {

namespace PB = CharacterBPushBack;

float push_round(GuestContext& c, double v) { return static_cast<float>(c.fprec(v)); }

}  // namespace

// thiscall (phase, param), 8 bytes released.
GUEST_FUNCTION(0x108E60, CharacterB_Anim151StateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, PB::kAnim);
    st32(self + PB::kWord1780, PB::kWord1780Start);
  } else if (phase == 2) {
    c.icall_this(site(2), guest_addr::Character_SetModelFlag, self, 0u, 1u);
  } else if (phase == 0) {
    uint32_t scene = ld32(self + CharacterObject::kSceneObject);
    uint32_t model = ld32(scene + CharacterScene::kModel);
    c.icall_this(site(3), guest_addr::Character_SetModelFlag, self, 1u, 1u);
    st8(model + PB::kModelFlags8, static_cast<uint8_t>(ld8(model + PB::kModelFlags8) | PB::kModelHeld));
    stf32(model + PB::kModelSpeed, 0.0f);
    c.icall_this(site(4), guest_addr::Character_SetWord1720, self, 1.0f, 1u);

    // q: the position moved by the fraction K towards the line point less the push.
    const double k = ldf32(guest_data::FloatTenth);
    GuestVec4 pos{scene + CharacterScene::kPosition};
    GuestVec4 target{self + PB::kTarget};
    GuestVec4 push{self + PB::kPush};
    // a = N - p and c = a - push stay on the x87 stack; q is stored as the position.
    float q[4];
    q[1] = pos.get(1);
    for (uint32_t i : {0u, 2u, 3u}) {
      double a = c.fprec_sub(target.get(i), pos.get(i));
      double d = c.fprec_sub(a, push.get(i));
      q[i] = static_cast<float>(c.fprec_add(pos.get(i), c.fprec_mul(k, d)));
    }

    // The yaw turns by the proportional step, limited to a tenth of a half turn either way.
    double h = ldf32(self + PB::kHeading);
    double s = c.fprec(h * ldf32(guest_data::FollowEasingFactor));
    double step;
    if (h < ldf32(guest_data::FloatZero)) {  // ordered: a NaN takes the other branch
      step = !(h >= ldf32(guest_data::Float_31C9E0)) ? std::bit_cast<float>(PB::kMinStepBits) : s;
    } else {
      step = !(h <= ldf32(guest_data::Float_315CBC)) ? std::bit_cast<float>(PB::kMaxStepBits) : s;
    }
    stf32(self + PB::kHeading, push_round(c, h - step));
    st8(scene + CharacterScene::kTransformValid, 0);
    stf32(scene + CharacterScene::kYaw, push_round(c, ldf32(scene + CharacterScene::kYaw) + step));

    for (uint32_t i = 0; i < 4; ++i) pos.set(i, q[i]);
    st8(scene + CharacterScene::kTransformValid, 0);

    if ((ld8(self + PB::kEventBits) & 1u) != 0) {
      st8(model + PB::kModelFlags8, static_cast<uint8_t>(ld8(model + PB::kModelFlags8) & ~PB::kModelMoving));
      c.icall_this(site(5), guest_addr::CharacterB_ProbeSurfaceAhead, self, 0u);
      if (c.al() != 0) {
        c.icall_this(site(6), guest_addr::Character_SetBehaviourState, self, PB::kStateOn, 0u, 1u);
      } else {
        c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, PB::kStateBack, 0u, 0u);
      }
    } else {
      // The push is added at its value before this frame's decay; t = K x push stays on the x87
      // stack.
      const double decay = ldf32(guest_data::Float_30E270);
      double t[4];
      for (uint32_t i = 0; i < 4; ++i) {
        t[i] = c.fprec_mul(k, push.get(i));
        push.set(i, push_round(c, static_cast<double>(push.get(i)) * decay));
      }
      for (uint32_t i = 0; i < 4; ++i) pos.set(i, static_cast<float>(c.fprec_add(q[i], t[i])));
      st8(scene + CharacterScene::kTransformValid, 0);
    }
  }
  c.ret(8);
}
