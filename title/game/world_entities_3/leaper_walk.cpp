// The leaper's walk along its path: placement on the first point, the choice of the next point,
// the move by the animation's root motion and the four-state update.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/entity_calls.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace {

using namespace entity_calls;

constexpr float kLeaperEaseDivisor = 30.0f;
constexpr uint32_t kLeaperBankBits = 0x3F490FDBu;   // 45 degrees
constexpr uint32_t kLeaperPitchBits = 0x3F060A92u;  // 30 degrees

double leaper_w(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The first point record of the path's data block, 0 without records.
uint32_t leaper_points(uint32_t data) {
  if (data == 0) return 0;
  int32_t offset = lds32(data + PointListAsset::kTableOffset);
  return offset == 0 ? 0 : data + PointListAsset::kTableOffset + static_cast<uint32_t>(offset);
}

// The bank target of a turn from heading0 to heading: the wrapped turn times the bank scale,
// limited to 45 degrees either way.
float leaper_bank_target(GuestContext& c, uint32_t ret, double heading, double heading0) {
  double t = c.fprec_mul(wrap_angle(c, ret, static_cast<float>(c.fprec(heading - heading0))),
                         leaper_w(guest_data::FloatFifty));
  if (t > leaper_w(guest_data::FloatQuarterPi)) return std::bit_cast<float>(kLeaperBankBits);
  if (t >= leaper_w(guest_data::FloatMinusQuarterPi)) return static_cast<float>(t);
  return -std::bit_cast<float>(kLeaperBankBits);
}

bool leaper_event_came(uint32_t self) { return ld32(self + GameObject::kEventId) == LeaperAnim::kLeapEnd; }

}  // namespace

// Puts the object on the first point of its path, with that point's scale mode and radius.
GUEST_FUNCTION(0x170490, Leaper_PlaceAtPathStart) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::LookupIdOrNone, ld32(self + Leaper::kPathId));
  uint32_t p = leaper_points(c.g_eax);
  st32(self + Leaper::kPointIndex, 0);
  // A path without records would be read from guest address 0; the object then stays put.
  if (p == 0) {
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  st32(scene + SceneNode::kPosition + Vec4::kX, ld32(p + PointEntry::kX));
  st32(scene + SceneNode::kPosition + Vec4::kY, ld32(p + PointEntry::kY));
  st32(scene + SceneNode::kPosition + Vec4::kZ, ld32(p + PointEntry::kZ));
  stf32(scene + SceneNode::kPosition + Vec4::kW, 0.0f);
  st8(scene + SceneNode::kWorldValid, 0);
  st8(self + Leaper::kScaleMode, ld8(p + PointEntry::kFlags) & LeaperWalk::kPointScaleMode);
  stf32(self + Leaper::kTriggerRadius, static_cast<float>(ld16(p + LeaperWalk::kPointRadius)));
  c.ret(0);
}

// Takes the next point (in order or at random), faces it, draws the leap scale and starts the
// turn animation (state 1).
GUEST_FUNCTION(0x170520, Leaper_ChooseNextPoint) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::LookupIdOrNone, ld32(self + Leaper::kPathId));
  uint32_t data = c.g_eax;
  int32_t n = data != 0 ? lds32(data + PointListAsset::kCount) : 0;
  uint32_t first = leaper_points(data);
  // A path without points has nothing to choose (and would divide by zero): the old point stays.
  if (n > 0 && first != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    double x0 = leaper_w(scene + SceneNode::kPosition + Vec4::kX);
    double z0 = leaper_w(scene + SceneNode::kPosition + Vec4::kZ);
    int32_t cur = lds32(self + Leaper::kPointIndex);
    uint32_t mode = ld32(self + LeaperWalk::kPathMode);
    int32_t i;
    if ((mode & LeaperWalk::kModeRandom) == 0) {
      i = cur + 1;
      if (i >= n) i = (mode & LeaperWalk::kModeSkipStart) != 0 ? 1 : 0;
    } else {
      uint32_t span = static_cast<uint32_t>(n - 2);
      uint32_t k = span != 0 ? draw_int(c, site(2)) % span : 0;
      i = static_cast<int32_t>(k + static_cast<uint32_t>(cur) + 1u) % n;
      if ((mode & LeaperWalk::kModeSkipStart) != 0)
        while (i == 0 || i == cur) ++i;
    }
    st32(self + Leaper::kPointIndex, static_cast<uint32_t>(i));
    uint32_t p = first + static_cast<uint32_t>(i) * PointEntry::kSize;
    uint8_t flags = ld8(p + PointEntry::kFlags);
    st8(self + Leaper::kNextScaleMode, flags & LeaperWalk::kPointScaleMode);
    st8(self + Leaper::kStopFlag, flags & LeaperWalk::kPointStop);
    double r = draw_float(c, site(3));
    double scale = ld8(self + Leaper::kScaleMode) != 0
                       ? c.fprec_add(leaper_w(guest_data::FloatOne), r)
                       : c.fprec_mul(r, leaper_w(guest_data::LeapScaleDrawRange));
    stf32(self + Leaper::kScale, static_cast<float>(scale));
    stf32(self + Leaper::kTriggerRadius, static_cast<float>(ld16(p + LeaperWalk::kPointRadius)));
    uint32_t point = self + GameObject::kHomePosition;
    st32(point + Vec4::kX, ld32(p + PointEntry::kX));
    st32(point + Vec4::kY, ld32(p + PointEntry::kY));
    st32(point + Vec4::kZ, ld32(p + PointEntry::kZ));
    stf32(point + Vec4::kW, 0.0f);
    double h = x87_step::fpatan(c, c.fprec(x0 - leaper_w(p + PointEntry::kX)), c.fprec(z0 - leaper_w(p + PointEntry::kZ)));
    stf32(self + Leaper::kHeading, static_cast<float>(h));
  }
  st32(self + GameObject::kEventId, 0);
  c.icall_this(site(4), guest_addr::GameObject_RequestAnimation, self, LeaperWalk::kTurnAnim);
  st32(self + GameObject::kBehaviourState, LeaperWalk::kStateTurn);
  c.ret(0);
}

// (pitchFollows): moves the object by this frame's root motion turned by its heading and scaled
// by the leap scale, easing heading, bank and (when asked) pitch.
GUEST_FUNCTION(0x1706C0, Leaper_MoveByRootMotion) {
  uint32_t self = c.g_ecx;
  bool pitch_follows = (c.arg(0) & 0xFFu) != 0;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal frame(c, 4 * Vec4::kSize + Matrix4::kSize, 4);
    uint32_t rot = frame.addr(), v = rot + Vec4::kSize, m = v + Vec4::kSize, yaw = m + Vec4::kSize,
             mat = yaw + Vec4::kSize;
    GuestVec4{rot}.copy_from(GuestVec4{scene + SceneNode::kRotation});
    double heading0 = leaper_w(rot + Vec4::kY);
    ease_angle(c, site(1), rot + Vec4::kY, ldf32(self + Leaper::kHeading), kLeaperEaseDivisor);
    c.icall_this(site(2), guest_addr::GameObject_ApplyModelOffset, self, v, 0u);
    GuestVec4 y{yaw};
    y.set(0, 0.0f);
    y.set(1, ldf32(rot + Vec4::kY));
    y.set(2, 0.0f);
    y.set(3, 0.0f);
    c.icall_this(site(3), guest_addr::BuildRotationMatrix, mat, yaw, CloneItem::kRotationMode);
    c.icall_std(site(4), guest_addr::Xgx_VectorTransform, m, v, mat);
    double scale = leaper_w(self + Leaper::kScale);
    for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW})
      stf32(m + k, static_cast<float>(c.fprec(leaper_w(m + k) * scale)));
    c.icall_this(site(5), guest_addr::SceneObject_Translate, scene, m);
    float bank = leaper_bank_target(c, site(6), leaper_w(rot + Vec4::kY), heading0);
    ease_angle(c, site(7), rot + Vec4::kZ, bank, kLeaperEaseDivisor);
    float pitch = 0.0f;
    if (pitch_follows) {
      double mx = leaper_w(m + Vec4::kX), mz = leaper_w(m + Vec4::kZ);
      double q = c.fprec(c.fprec(mx * mx) + c.fprec(mz * mz));
      double h = q < leaper_w(guest_data::FloatZero) ? leaper_w(guest_data::FloatZero) : x87_step::fsqrt(c, q);
      double a = x87_step::fpatan(c, leaper_w(m + Vec4::kY), h);
      pitch = a > leaper_w(guest_data::FloatSixthPi) ? std::bit_cast<float>(kLeaperPitchBits) : static_cast<float>(a);
    }
    ease_angle(c, site(8), rot + Vec4::kX, pitch, kLeaperEaseDivisor);
    GuestVec4{scene + SceneNode::kRotation}.copy_from(GuestVec4{rot});
    st8(scene + SceneNode::kWorldValid, 0);
  }
  c.ret(4);
}

// The four states: 0 waits for the character, 1 turns under the root motion, 2 walks to the
// take-off point, 3 leaps. EAX = 2, or -1 when a leap onto a stop point ended.
GUEST_FUNCTION(0x170910, Leaper_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  if (state >= LeaperWalk::kStates) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t target = ld32(guest_data::Leaper_Update_JumpTable + 4 * state);
  if (target == guest_addr::Leaper_Update + 0x1D) {  // waiting on the point
    c.icall_cdecl(site(1), guest_addr::DistanceFromActiveCharacter, scene + SceneNode::kPosition, 0.0f);
    double d = c.fpop();
    if (d < leaper_w(self + Leaper::kTriggerRadius))
      c.call_this(site(2), Leaper_ChooseNextPoint, self);
    else if (leaper_event_came(self))
      c.icall_this(site(3), guest_addr::Leaper_EnterState0, self);
  } else if (target == guest_addr::Leaper_Update + 0x71) {  // turning towards the next point
    if (leaper_event_came(self)) {
      st32(self + Leaper::kStepLength, LeaperWalk::kStepLengthBits);
      c.icall_this(site(4), guest_addr::Leaper_StartLeap, self);
    } else {
      c.call_this(site(5), Leaper_MoveByRootMotion, self, 1u);
    }
  } else if (target == guest_addr::Leaper_Update + 0xAB) {  // walking to the take-off point
    {
      GuestLocal rot(c, Vec4::kSize, 4);
      GuestVec4{rot.addr()}.copy_from(GuestVec4{scene + SceneNode::kRotation});
      double heading0 = leaper_w(rot + Vec4::kY);
      ease_angle(c, site(6), rot + Vec4::kY, ldf32(self + Leaper::kHeading), kLeaperEaseDivisor);
      float bank = leaper_bank_target(c, site(7), leaper_w(rot + Vec4::kY), heading0);
      ease_angle(c, site(8), rot + Vec4::kZ, bank, kLeaperEaseDivisor);
      ease_angle(c, site(9), rot + Vec4::kX, 0.0f, kLeaperEaseDivisor);
      c.icall_this(site(10), guest_addr::SceneObject_SetVector216, scene, rot.addr());
    }
    c.icall_cdecl(site(11), guest_addr::Object_StepPositionTowards, scene, self + Leaper::kTakeOff,
                  ldf32(self + Leaper::kStepLength), 2u);
    double d = c.fpop();
    if (d <= leaper_w(self + Leaper::kStepLength)) {
      c.icall_this(site(12), guest_addr::SceneObject_SetPosition, scene, self + Leaper::kTakeOff);
      c.icall_this(site(13), guest_addr::Leaper_EnterState3, self);
    }
  } else if (target == guest_addr::Leaper_Update + 0x1DE) {  // leaping
    if (leaper_event_came(self)) {
      if (ld8(self + Leaper::kStopFlag) != 0) {
        c.g_eax = 0xFFFFFFFFu;
        c.ret(0);
        return;
      }
      c.icall_this(site(14), guest_addr::SceneObject_SetPosition, scene, self + GameObject::kHomePosition);
      c.icall_this(site(15), guest_addr::Leaper_EnterState0, self);
    }
    c.call_this(site(16), Leaper_MoveByRootMotion, self, 0u);
  } else {
    c.ijump(target);
    return;
  }
  c.g_eax = 2;
  c.ret(0);
}
