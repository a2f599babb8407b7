// The polygon area's emitter methods: the point-in-outline test, the expiry flag, the jitter of
// the two particle parameters and the placement of each new particle around the view's centre.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/game/world_entities_3/entity_calls.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_3.h"

namespace {

using namespace entity_calls;

constexpr float kJitterEaseDivisor = 30.0f;
constexpr uint32_t kJitterDeadlineSpan = 50;
constexpr uint32_t kJitterSignDraw = 10;
constexpr uint32_t kJitterSignSplit = 5;
constexpr uint8_t kSpawnSignBit = 0x02;

double area_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// amplitude x r, then times +1 or -1 by a second draw.
void area_draw_jitter_target(GuestContext& c, uint32_t ret_float, uint32_t ret_int, uint32_t self, uint32_t field) {
  double r = draw_float(c, ret_float);
  stf32(self + field,
        static_cast<float>(c.fprec_mul(area_f(self + PolygonAreaNode::kJitterAmplitude), r)));
  uint32_t k = draw_int(c, ret_int) % kJitterSignDraw;
  double sign = area_f(k < kJitterSignSplit ? guest_data::FloatOne : guest_data::FloatMinusOne);
  stf32(self + field, static_cast<float>(c.fprec(area_f(self + field) * sign)));
}

}  // namespace

// (point): AL = 1 when the point lies at or above the floor and inside the outline (even-odd
// crossings of the edges).
GUEST_FUNCTION(0x16E9C0, PolygonAreaNode_ContainsPoint) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  double px = area_f(p + Vec4::kX), pz = area_f(p + Vec4::kZ);
  if (area_f(p + Vec4::kY) < area_f(self + PolygonAreaNode::kFloor)) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t outline = ld32(self + PolygonAreaNode::kOutline);
  int32_t count = lds32(self + PolygonAreaNode::kVertexCount);
  // Without vertices the closing edge would be read from before the outline: nothing is inside.
  if (count <= 0 || outline == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  bool inside = false;
  bool prev_above = pz >= area_f(outline + OutlineVertex::kZ);
  auto edge = [&](uint32_t cur, uint32_t prev) {
    bool above = pz >= area_f(cur + OutlineVertex::kZ);
    if (above != prev_above) {
      double a = c.fprec(c.fprec(area_f(cur + OutlineVertex::kZ) - pz) * area_f(prev + OutlineVertex::kDx));
      double b = c.fprec(c.fprec(area_f(cur + OutlineVertex::kX) - px) * area_f(prev + OutlineVertex::kDz));
      if ((b <= a) == above) inside = !inside;
    }
    prev_above = above;
  };
  for (int32_t i = 1; i < count; ++i)
    edge(outline + static_cast<uint32_t>(i) * OutlineVertex::kSize,
         outline + static_cast<uint32_t>(i - 1) * OutlineVertex::kSize);
  edge(outline, outline + static_cast<uint32_t>(count - 1) * OutlineVertex::kSize);
  c.set_al(inside ? 1 : 0);
  c.ret(4);
}

// (value): bit 17 of the flags follows the value; continues in the emitter's own method.
GUEST_FUNCTION(0x16EC90, PolygonAreaNode_SetFlag17) {
  uint32_t self = c.g_ecx;
  uint32_t flags = ld32(self + PolygonAreaNode::kFlags) & ~PolygonAreaNode::kFlagExpireLow;
  if (c.arg(0) != 0) flags |= PolygonAreaNode::kFlagExpireLow;
  st32(self + PolygonAreaNode::kFlags, flags);
  c.ijump(guest_addr::EffectInstance_Tick, 4);
}

// New jitter targets once the frame counter passes the deadline; both values ease one thirtieth
// of the way towards them on every call.
GUEST_FUNCTION(0x16F6B0, PolygonAreaNode_UpdateJitter) {
  uint32_t self = c.g_ecx;
  int32_t counter = lds32(guest_data::GameStateFrameCounter);
  if (lds32(self + PolygonAreaNode::kJitterDeadline) < counter) {
    uint32_t k = draw_int(c, site(1)) % kJitterDeadlineSpan;
    st32(self + PolygonAreaNode::kJitterDeadline, static_cast<uint32_t>(counter) + k);
    area_draw_jitter_target(c, site(2), site(3), self, PolygonAreaNode::kJitterTargetA);
    area_draw_jitter_target(c, site(4), site(5), self, PolygonAreaNode::kJitterTargetB);
  }
  ease_float(c, site(6), self + PolygonAreaNode::kJitterA, ldf32(self + PolygonAreaNode::kJitterTargetA),
             kJitterEaseDivisor);
  ease_float(c, site(7), self + PolygonAreaNode::kJitterB, ldf32(self + PolygonAreaNode::kJitterTargetB),
             kJitterEaseDivisor);
  c.ret(0);
}

// (a, b): the emitter's new particle, placed in the square of the spread around the character
// (or the camera's target) at a jittered height, with the node's jitter values.
GUEST_FUNCTION(0x16F7C0, PolygonAreaNode_SpawnParticle) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0), b = c.arg(1);
  c.icall_this(site(1), guest_addr::EffectInstance_SpawnParticleAtEntry, self, a, b);
  uint32_t p = c.g_eax;
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t cam = owner != 0 ? ld32(owner + CameraOwner::kCurrent) : 0;
  if (p == 0 || cam == 0) {
    c.g_eax = p;
    c.ret(8);
    return;
  }
  {
    GuestLocal local(c, 2 * Vec4::kSize, 4);
    uint32_t centre = local.addr();
    double spread = area_f(self + PolygonAreaNode::kSpread);
    double half = c.fprec(spread * area_f(guest_data::FloatHalf));
    if (ld32(guest_data::ActiveCharacter) != 0)
      GuestVec4{centre}.copy_from(GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + CloneItem::kPosition});
    else
      GuestVec4{centre}.copy_from(GuestVec4{self + PolygonAreaNode::kSpawnCentre});
    uint32_t type = ld32(cam + AreaSpawnCamera::kType);
    if (type == AreaSpawnCamera::kTypeTarget && ld8(cam + AreaSpawnCamera::kTargetShown) != 0) {
      c.icall_this(site(2), guest_addr::Camera_GetVector644, cam, local.addr() + Vec4::kSize);
      GuestVec4{centre}.copy_from(GuestVec4{c.g_eax});
    } else if (type == AreaSpawnCamera::kTypeFollow && ld32(cam + AreaSpawnCamera::kFollowed) != 0) {
      GuestVec4{centre}.copy_from(GuestVec4{ld32(cam + AreaSpawnCamera::kFollowed) + AreaSpawnCamera::kFollowedPoint});
    }
    double s = (ld8(guest_data::GameStateFrameCounter) & kSpawnSignBit) != 0 ? -1.0 : 1.0;
    double r1 = draw_float(c, site(3));
    double y = c.fprec(c.fprec(area_f(centre + Vec4::kY) + area_f(guest_data::FloatTwenty)) +
                       c.fprec_mul(c.fprec(area_f(guest_data::FloatFive) * s), r1));
    double r2 = draw_float(c, site(4));
    double x = c.fprec(c.fprec(area_f(centre + Vec4::kX) + c.fprec_mul(r2, spread)) - half);
    double r3 = draw_float(c, site(5));
    double z = c.fprec(c.fprec(area_f(centre + Vec4::kZ) + c.fprec_mul(r3, spread)) - half);
    stf32(p + AreaParticle::kPosition + Vec4::kX, static_cast<float>(x));
    stf32(p + AreaParticle::kPosition + Vec4::kY, static_cast<float>(y));
    stf32(p + AreaParticle::kPosition + Vec4::kZ, static_cast<float>(z));
    st32(p + AreaParticle::kPosition + Vec4::kW, ld32(centre + Vec4::kW));
    st32(p + AreaParticle::kParameters + Vec4::kX, ld32(self + PolygonAreaNode::kJitterA));
    double r4 = draw_float(c, site(6));
    stf32(p + AreaParticle::kParameters + Vec4::kY,
          static_cast<float>(c.fprec(c.fprec_mul(r4, area_f(guest_data::Float_2F7768)) -
                                     area_f(guest_data::Float_3284AC))));
    st32(p + AreaParticle::kParameters + Vec4::kZ, ld32(self + PolygonAreaNode::kJitterB));
  }
  c.g_eax = p;
  c.ret(8);
}
