// The leaper's two plain state entries, the measurement of its leap animation's root motion and
// the preparation of each leap (scale, turn towards the object, take-off point).
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/world_entities_3/entity_calls.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace {

double leaper_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

void leaper_enter(GuestContext& c, uint32_t ret, uint32_t self, uint32_t anim, uint32_t state) {
  st32(self + GameObject::kEventId, 0);
  c.icall_this(ret, guest_addr::GameObject_RequestAnimation, self, anim);
  st32(self + GameObject::kBehaviourState, state);
}

}  // namespace

GUEST_FUNCTION(0x16E8E0, Leaper_EnterState0) {
  leaper_enter(c, site(1), c.g_ecx, LeaperAnim::kIdle, LeaperAnim::kStateIdle);
  c.ret(0);
}

GUEST_FUNCTION(0x16E910, Leaper_EnterState3) {
  leaper_enter(c, site(1), c.g_ecx, LeaperAnim::kLeap, LeaperAnim::kStateLeap);
  c.ret(0);
}

// Plays the leap animation from its start to its end event and keeps the negated sum of its root
// motion: the offset from the landing point back to the take-off point.
GUEST_FUNCTION(0x16F2C0, Leaper_MeasureLeapOffset) {
  uint32_t self = c.g_ecx;
  uint32_t head = ld32(ld32(self + RegisteredObject::kSceneObject) + SceneObject::kAttachHead);
  uint32_t item = head - TreeNode::kListNode;
  c.icall_this(site(1), guest_addr::Object_SaveModelTransform, self);
  leaper_enter(c, site(2), self, LeaperAnim::kLeap, LeaperAnim::kStateLeap);
  guest_fill32(self + Leaper::kLeapOffset, 0, 4);
  {
    GuestLocal d(c, Vec4::kSize, 4);
    // The title loops until the event comes; an animation without it would hang the game, so the
    // walk stops after a bound far beyond any leap.
    for (uint32_t step = 0; step < LeaperAnim::kMeasureStepLimit; ++step) {
      c.vcall(site(3), item, SceneNode::kSlotUpdate);
      c.icall_this(site(4), guest_addr::GameObject_ApplyModelOffset, self, d.addr(), 0u);
      for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW})
        stf32(self + Leaper::kLeapOffset + k,
              static_cast<float>(c.fprec(leaper_f(self + Leaper::kLeapOffset + k) - leaper_f(d + k))));
      if (ld32(self + GameObject::kEventId) == LeaperAnim::kLeapEnd) break;
    }
  }
  c.ret(0);
}

// Scales the measured offset by a draw, turns it towards the object as seen from the path point,
// stores the take-off point and starts the walk to it (state 2).
GUEST_FUNCTION(0x16F390, Leaper_StartLeap) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  double x = leaper_f(scene + SceneNode::kPosition + Vec4::kX);
  double z = leaper_f(scene + SceneNode::kPosition + Vec4::kZ);
  uint8_t mode = ld8(self + Leaper::kNextScaleMode);
  double r = entity_calls::draw_float(c, site(1));
  double s = mode == 0 ? c.fprec(c.fprec_mul(leaper_f(guest_data::Float_30E278), r) +
                                 leaper_f(guest_data::Float_2F0AF0))
                       : c.fprec(c.fprec_add(r, leaper_f(guest_data::FloatOne)) *
                                 leaper_f(guest_data::Float_2F61A0));
  stf32(self + Leaper::kScale, static_cast<float>(s));
  st8(self + Leaper::kScaleMode, mode);
  st8(self + Leaper::kNextScaleMode, 0);
  {
    GuestLocal local(c, 2 * Vec4::kSize + Matrix4::kSize, 4);
    uint32_t o = local.addr(), t = local.addr() + Vec4::kSize, m = local.addr() + 2 * Vec4::kSize;
    for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW})
      stf32(o + k, static_cast<float>(c.fprec(leaper_f(self + Leaper::kLeapOffset + k) * static_cast<float>(s))));
    uint32_t point = self + GameObject::kHomePosition;
    double h = x87_step::fpatan(c, c.fprec(x - leaper_f(point + Vec4::kX)), c.fprec(z - leaper_f(point + Vec4::kZ)));
    stf32(self + Leaper::kHeading, static_cast<float>(h));
    float hf = static_cast<float>(h);
    float sn = static_cast<float>(x87_step::fsin(c, hf));
    float cs = static_cast<float>(x87_step::fcos(c, hf));
    GuestMat4 mat{m};
    guest_fill32(m, 0, 16);
    mat.set(0, 0, cs);
    mat.set(0, 2, -sn);
    mat.set(1, 1, 1.0f);
    mat.set(2, 0, sn);
    mat.set(2, 2, cs);
    mat.set(3, 3, 1.0f);
    c.icall_std(site(2), guest_addr::Xgx_VectorTransform, t, o, m);
    for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW})
      stf32(self + Leaper::kTakeOff + k, static_cast<float>(c.fprec(leaper_f(point + k) + leaper_f(t + k))));
  }
  leaper_enter(c, site(3), self, LeaperAnim::kWalk, LeaperAnim::kStateWalk);
  c.ret(0);
}
