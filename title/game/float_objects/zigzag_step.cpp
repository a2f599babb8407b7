// The zigzag path object's mode step: the other objects of its kind and the active character
// compared, the body of its mode run (idle wander, arrival, dive start, dive, hidden respawn,
// chase), then contact with the character reported and the path frames rebuilt.
#include <bit>

#include "title/game/float_objects/float_objects_shared.h"

namespace {

double zs_ld(uint32_t a) { return static_cast<double>(ldf32(a)); }

// |a - b|^2 over x, y and z, as the x87 holds it; the distances that live on across the calls
// below (the best one and home's) are kept as floats.
double zs_dist2(GuestContext& c, uint32_t a, uint32_t b) {
  double d[3];
  for (uint32_t i = 0; i < 3; ++i) d[i] = static_cast<float>(c.fprec(zs_ld(a + 4 * i) - zs_ld(b + 4 * i)));
  return c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2]));
}

uint32_t zs_next(GuestContext& c, uint32_t ret, uint32_t key41, uint32_t after) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, key41, KeyedGroupOwner::kAnyKey42,
               after, 0u);
  return c.g_eax;
}

// Shows or hides the scene object's first attachment item.
void zs_show(uint32_t scene, bool shown) {
  uint32_t item = object_interface_model_item_of_scene(scene);
  if (item == 0) return;
  if (shown) {
    st8(item + FloatObjectItem::kFlags, ld8(item + FloatObjectItem::kFlags) | FloatObjectItem::kShownBit);
    st8(item + SceneObjectApi::kWorldValid, 0);
  } else {
    st8(item + FloatObjectItem::kFlags, ld8(item + FloatObjectItem::kFlags) & ~FloatObjectItem::kShownBit);
  }
}

// Whether the active character exists and has any of the flags 0x103.
bool zs_character_busy(GuestContext& c, uint32_t ret) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch == 0) return false;
  c.icall_this(ret, guest_addr::Character_TestFlags, ch, ZigzagPathObject::kCharacterFlags);
  return c.g_eax != 0;
}

// out = base + RotateVectorAboutY(x, y, z, 0, angle) (four components).
void zs_offset(GuestContext& c, uint32_t ret, uint32_t out, uint32_t base, uint32_t tmp, float x, float y, float z,
               float angle) {
  float_objects_put4(tmp, x, y, z, 0.0f);
  float_objects_rotate_y(c, ret, out, tmp, angle);
  for (uint32_t i = 0; i < 4; ++i)
    stf32(out + 4 * i, static_cast<float>(c.fprec(zs_ld(base + 4 * i) + zs_ld(out + 4 * i))));
}

// A steering step towards the point; the squared distance left.
double zs_steer(GuestContext& c, uint32_t ret, uint32_t fn, uint32_t self, uint32_t point, uint32_t scale) {
  float step = static_cast<float>(c.fprec(zs_ld(scale) * zs_ld(self + ZigzagPathObject::kSpeed)));
  c.icall_this(ret, fn, self, point, step);
  return c.fpop();
}

}  // namespace

// One step; EAX = 2, or -1 when the dive reached its point. The guest reads the active character
// and its scene object without a test; without them the object does nothing and answers 2.
GUEST_FUNCTION(0x0E9360, ZigzagPathObject_Step) {
  uint32_t g = c.g_ecx;
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  uint32_t ch_scene = ch == 0 ? 0 : ld32(ch + RegisteredObject::kSceneObject);
  if (ch_scene == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t result = 2;
  uint32_t jump_to = 0;
  {
    GuestLocal k(c, Vec4::kSize);
    GuestLocal tmp(c, Vec4::kSize);
    GuestLocal p(c, Vec4::kSize);
    GuestLocal rec(c, ZigzagEvent::kSize);
    uint32_t scene = ld32(g + RegisteredObject::kSceneObject);
    uint32_t pos = scene + SceneObjectApi::kPosition;
    uint32_t target = g + ZigzagPathObject::kTarget;
    uint32_t home = g + ZigzagPathObject::kHome;
    uint32_t timer = g + ZigzagPathObject::kTimer;
    double zero = zs_ld(guest_data::FloatZero);
    double dt = zs_ld(guest_data::BaseOverFrameRate);
    guest_copy(k.addr(), ch_scene + SceneObjectApi::kPosition, Vec4::kSize);
    double best = static_cast<float>(zs_dist2(c, k.addr(), pos));
    uint32_t closer = 0;
    for (uint32_t o = zs_next(c, site(1), ZigzagPathObject::kKey41, 0); o != 0;
         o = zs_next(c, site(1), ZigzagPathObject::kKey41, o)) {
      if (o == g) continue;
      int32_t mode = lds32(o + ZigzagPathObject::kMode);
      if (mode != 0 && mode != 2) continue;
      if (zs_dist2(c, ld32(o + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition, k.addr()) < best) {
        closer = o;
        break;
      }
    }
    double h = static_cast<float>(zs_dist2(c, home, pos));
    bool visible = false;
    bool ended = false;
    int32_t mode = lds32(g + ZigzagPathObject::kMode);
    uint32_t body = 0;
    if (mode >= ZigzagPathObject::kFirstBodyMode && mode <= ZigzagPathObject::kLastBodyMode)
      body = ld32(guest_data::ZigzagPathObject_Step_JumpTable + 4 * static_cast<uint32_t>(mode - 1));
    uint32_t base = guest_addr::ZigzagPathObject_Step;
    if (body == 0) {
      // Idle: wander about home; switch to the chase when the character comes near.
      if (closer == 0 && best < zs_ld(guest_data::Float_30D778) && h < zs_ld(guest_data::Float_2F0DB0))
        st32(g + ZigzagPathObject::kMode, 2);
      double r = zs_steer(c, site(2), guest_addr::ZigzagPathObject_SteerStep, g, target, guest_data::FloatHalf);
      bool near = r < zs_ld(guest_data::Float_2FC2AC);
      if (zs_ld(timer) > zs_ld(guest_data::Float_31BA18) || near) {
        if (!zs_character_busy(c, site(3))) {
          float a = static_cast<float>(
              c.fprec_mul(zs_ld(guest_data::FloatTwoPi), float_objects_random(c, site(4))));
          zs_offset(c, site(5), target, home, tmp.addr(), 0.0f, 0.0f, std::bit_cast<float>(ZigzagPathObject::kWanderRadius), a);
          stf32(timer, 0.0f);
        }
      }
      visible = true;
      zs_show(scene, true);
      stf32(timer, static_cast<float>(c.fprec(zs_ld(timer) + dt)));
    } else if (body == base + ZigzagPathObject::kBodyArrive) {
      zs_show(scene, true);
      double r = zs_steer(c, site(6), guest_addr::ZigzagPathObject_SteerStepB, g, target, guest_data::FloatHalf);
      if (r < zs_ld(guest_data::Float_318258)) st32(g + ZigzagPathObject::kMode, 0);
    } else if (body == base + ZigzagPathObject::kBodyDiveStart) {
      zs_offset(c, site(7), target, pos, tmp.addr(), 0.0f, std::bit_cast<float>(ZigzagPathObject::kDiveDrop),
                std::bit_cast<float>(ZigzagPathObject::kDiveReach), ldf32(scene + SceneObjectApi::kYaw));
      st32(g + ZigzagPathObject::kMode, 4);
    } else if (body == base + ZigzagPathObject::kBodyDive) {
      double r = zs_steer(c, site(8), guest_addr::ZigzagPathObject_SteerStepB, g, target, guest_data::FloatHalf);
      if (r < zs_ld(guest_data::FloatOne)) {
        result = 0xFFFFFFFFu;
        ended = true;
      }
    } else if (body == base + ZigzagPathObject::kBodyRespawn) {
      zs_show(scene, false);
      double t = zs_ld(timer);
      if (t > zero) {
        stf32(timer, static_cast<float>(c.fprec(t - dt)));
      } else {
        st32(g + ZigzagPathObject::kMode, 1);
        uint32_t spawn = zs_next(c, site(9), ZigzagPathObject::kSpawnKey41, 0);
        if (spawn != 0) {
          float radius = static_cast<float>(
              c.fprec_mul(zs_ld(guest_data::FloatTen), float_objects_random(c, site(10))));
          float a = static_cast<float>(
              c.fprec_mul(zs_ld(guest_data::FloatTwoPi), float_objects_random(c, site(11))));
          zs_offset(c, site(12), p.addr(), ld32(spawn + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition,
                    tmp.addr(), 0.0f, 0.0f, radius, a);
          stf32(p.addr() + Vec4::kY, static_cast<float>(c.fprec(zs_ld(p.addr() + Vec4::kY) - zs_ld(guest_data::FloatOne))));
          c.icall_this(site(13), guest_addr::SceneObject_SetPosition, scene, p.addr());
          st8(scene + SceneObjectApi::kWorldValid, 0);
          float yaw = static_cast<float>(
              c.fprec_mul(zs_ld(guest_data::FloatTwoPi), float_objects_random(c, site(14))));
          stf32(scene + SceneObjectApi::kYaw, yaw);
          zs_offset(c, site(15), target, p.addr(), tmp.addr(), 0.0f, std::bit_cast<float>(ZigzagPathObject::kRespawnRise),
                    std::bit_cast<float>(ZigzagPathObject::kRespawnReach), yaw);
        }
      }
    } else if (body == base + ZigzagPathObject::kBodyChase) {
      if (h > zs_ld(guest_data::Float_31BA1C)) st32(g + ZigzagPathObject::kMode, 0);
      if (closer != 0) st32(g + ZigzagPathObject::kMode, 0);
      if (zs_character_busy(c, site(16))) st32(g + ZigzagPathObject::kMode, 0);
      zs_steer(c, site(17), guest_addr::ZigzagPathObject_SteerStep, g, k.addr(), guest_data::Float_3090D0);
      visible = true;
      zs_show(scene, true);
    } else {
      jump_to = body;  // a body the routine does not hold: the title's code at that address
      ended = true;
    }
    if (!ended) {
      st32(rec.addr() + ZigzagEvent::kMask, 0xFFFFFFFFu);
      st32(rec.addr() + ZigzagEvent::kQueryFlags, 0);
      if (visible) {
        c.icall_cdecl(site(18), guest_addr::Object_TouchesActiveCharacter, scene, rec.addr());
        if (c.al() != 0) {
          c.vcall(site(19), g, ZigzagPathObject::kSlotStrikeValue);
          uint32_t v = c.g_eax;
          c.vcall(site(20), ld32(guest_data::ActiveCharacter), ZigzagPathObject::kSlotStrike, ZigzagPathObject::kStrikeKind,
                  0u, 1u, rec.addr(), v, 0u);
        }
      }
      c.icall_this(site(21), guest_addr::ZigzagPathObject_BuildPathFrames, g, g + ZigzagPathObject::kPoints,
                   ZigzagPathObject::kFramePoints, ld32(g + ZigzagPathObject::kFrameStep));
    }
  }
  if (jump_to != 0) {
    c.ijump(jump_to);
    return;
  }
  c.g_eax = result;
  c.ret(0);
}
