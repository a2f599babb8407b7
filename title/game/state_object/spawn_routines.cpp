// The opponent's spawned objects: typed objects kept by serial ID and released through their flag
// word, factory objects linked into its group chain, and the aimed and fanned launches whose
// directions are turned about the vertical axis.
#include <cstdint>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kLinkedKey = 0x4100015E;
constexpr uint32_t kWaveKey = 0x410000CC;
constexpr uint32_t kAimedKey = 0x4100015B;
constexpr uint32_t kFanKey = 0x4100011C;
constexpr uint32_t kWaveModelWords = 5;
constexpr uint32_t kWaveModel[kWaveModelWords] = {0x01000087, 0x020000F6, 0x01000087, 0x04000108, 0};
constexpr uint32_t kMaxDirections = 3;

// The object with that serial ID in the asset manager's category 0, or 0.
uint32_t spawn_find(GuestContext& c, uint32_t ret, uint32_t id) {
  c.icall_this(ret, guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
  return c.g_eax;
}

void spawn_release(uint32_t o) {
  st32(o + GameObject::kFlags, ld32(o + GameObject::kFlags) | TwentyFiveIds::kReleaseBit);
}

// CreateTypedObject (key, model, DefaultOrientation twice by value, 0, 1.0).
uint32_t spawn_typed(GuestContext& c, uint32_t ret, uint32_t key, uint32_t model) {
  uint32_t v = guest_data::DefaultOrientation;
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, key, model, ld32(v + Vec4::kX), ld32(v + Vec4::kY),
                ld32(v + Vec4::kZ), ld32(v + Vec4::kW), ld32(v + Vec4::kX), ld32(v + Vec4::kY), ld32(v + Vec4::kZ),
                ld32(v + Vec4::kW), 0u, 1.0f);
  return c.g_eax;
}

uint32_t spawn_factory(GuestContext& c, uint32_t ret, uint32_t key, uint32_t pos, uint32_t orient, uint32_t record) {
  c.icall_this(ret, guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, key, TwentyFiveIds::kFactoryKey2, pos,
               orient, record);
  return c.g_eax;
}

void spawn_link(GuestContext& c, uint32_t ret, uint32_t self, uint32_t o) {
  c.icall_this(ret, guest_addr::ListNode_InsertAfterIfUnlinked, self + GameObject::kGroupLink, o + GameObject::kGroupLink);
}

// out = v turned about the vertical axis by the f64 angle at `angle`: v x M with M00 = cos,
// M02 = -sin, M20 = sin, M22 = cos, M11 = M33 = 1 (the platform's vector transform).
void spawn_turn(GuestContext& c, uint32_t ret, uint32_t out, uint32_t v, uint32_t angle) {
  GuestLocal m(c, Matrix4::kSize);
  guest_fill32(m.addr(), 0, Matrix4::kSize / 4);
  c.fpush(ldf64(angle));
  x87_op_fsin(c);
  float s = static_cast<float>(c.fpop());
  c.fpush(ldf64(angle));
  x87_op_fcos(c);
  float co = static_cast<float>(c.fpop());
  stf32(m + Matrix4::element(0, 0), co);
  stf32(m + Matrix4::element(0, 2), -s);
  stf32(m + Matrix4::element(1, 1), 1.0f);
  stf32(m + Matrix4::element(2, 0), s);
  stf32(m + Matrix4::element(2, 2), co);
  stf32(m + Matrix4::element(3, 3), 1.0f);
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, out, v, m.addr());
}

}  // namespace

// cdecl (key, model, slot): the live object the slot names, else a new typed object whose serial
// ID goes into the slot; EAX = the object or 0.
GUEST_FUNCTION(0xB0570, TwentyFiveStateObject_EnsureTypedObject) {
  uint32_t key = c.arg(0);
  uint32_t model = c.arg(1);
  uint32_t slot = c.arg(2);
  uint32_t o = spawn_find(c, site(1), ld32(slot));
  if (o == 0) {
    o = spawn_typed(c, site(2), key, model);
    if (o != 0) st32(slot, ld32(o + RegisteredObject::kSerialId));
  }
  c.g_eax = o;
  c.ret(0);
}

// cdecl (key, model, owner ID, point ID, slot or 0): a new typed object bound to the owner's
// attachment point unless the slot names a live one; a failed bind releases the new object.
GUEST_FUNCTION(0xB0600, TwentyFiveStateObject_EnsureAttachedObject) {
  uint32_t key = c.arg(0);
  uint32_t model = c.arg(1);
  uint32_t owner = c.arg(2);
  uint32_t point = c.arg(3);
  uint32_t slot = c.arg(4);
  if (slot != 0) {
    uint32_t live = spawn_find(c, site(1), ld32(slot));
    if (live != 0) {
      c.g_eax = live;
      c.ret(0);
      return;
    }
  }
  uint32_t o = spawn_typed(c, site(2), key, model);
  if (o != 0) {
    c.icall_this(site(3), guest_addr::SpawnedObject_BindToObjectById, o, owner, point, 0u, 0u);
    if (c.al() == 0) {
      spawn_release(o);
    } else if (slot != 0) {
      st32(slot, ld32(o + RegisteredObject::kSerialId));
    }
  }
  c.ret(0);
}

// cdecl (slot): releases the live object the slot names and clears the slot.
GUEST_FUNCTION(0xB06C0, ReleaseHeldObject) {
  uint32_t slot = c.arg(0);
  uint32_t id = ld32(slot);
  if (id != 0) {
    uint32_t o = spawn_find(c, site(1), id);
    if (o != 0) spawn_release(o);
    st32(slot, 0);
  }
  c.ret(0);
}

// (position): EAX = the new object's serial ID, or -1.
GUEST_FUNCTION(0xB08E0, TwentyFiveStateObject_CreateLinked4100015E) {
  uint32_t self = c.g_ecx;
  uint32_t o = spawn_factory(c, site(1), kLinkedKey, c.arg(0), 0, 0);
  if (o == 0) {
    c.g_eax = TwentyFiveStateObject::kNoSpawnedObject;
    c.ret(4);
    return;
  }
  spawn_link(c, site(2), self, o);
  c.g_eax = ld32(o + RegisteredObject::kSerialId);
  c.ret(4);
}

// (position): a wave object with no rotation and its model record, scaled at random.
GUEST_FUNCTION(0xB1190, TwentyFiveStateObject_CreateLinked410000CC) {
  uint32_t self = c.g_ecx;
  uint32_t pos = c.arg(0);
  {
    GuestLocal orient(c, Vec4::kSize);
    GuestLocal record(c, 4 * kWaveModelWords);
    guest_fill32(orient.addr(), 0, 4);
    for (uint32_t i = 0; i < kWaveModelWords; ++i) st32(record + 4 * i, kWaveModel[i]);
    uint32_t o = spawn_factory(c, site(1), kWaveKey, pos, orient.addr(), record.addr());
    if (o != 0) {
      spawn_link(c, site(2), self, o);
      c.icall_this(site(3), guest_addr::BouncingPickup_SetScale, o, 0.0f);
    }
  }
  c.ret(4);
}

// (position P): three objects at P aimed at the active character, straight and turned by two
// title angles.
GUEST_FUNCTION(0xB0930, TwentyFiveStateObject_CreateAimed4100015B) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  uint32_t t = ld32(ld32(guest_data::ActiveCharacter) + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  // d and v stay on the x87 stack through the normalising and the yaw; the directions are stored.
  auto sub = [&](uint32_t k) { return c.fprec_sub(ldf32(t + k), ldf32(p + k)); };
  double dx = sub(Vec4::kX);
  double dz = sub(Vec4::kZ);
  double dw = sub(Vec4::kW);
  double v[4] = {dx, 0.0, dz, dw};
  double q = c.fprec_add(c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dz, dz)), c.fprec_mul(dw, dw));
  if (q >= static_cast<double>(ldf32(guest_data::FloatZero))) {
    double len = c.fprec_sqrt(q);
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
      double s = c.fprec_div(ldf32(guest_data::FloatOne), len);
      v[0] = c.fprec_mul(dx, s);
      v[1] = c.fprec_mul(ldf32(guest_data::FloatZero), s);
      v[2] = c.fprec_mul(dz, s);
      v[3] = c.fprec_mul(dw, s);
    }
  }
  {
    GuestLocal orient(c, Vec4::kSize);
    GuestLocal dirs(c, kMaxDirections * Vec4::kSize);
    c.fpush(v[0]);
    c.fpush(v[2]);
    x87_op_fpatan(c);
    float yaw = static_cast<float>(c.fpop());
    st32(orient + Vec4::kX, 0);
    stf32(orient + Vec4::kY, yaw);
    st32(orient + Vec4::kZ, 0);
    st32(orient + Vec4::kW, 0);
    for (uint32_t i = 0; i < 4; ++i) stf32(dirs + 4 * i, static_cast<float>(v[i]));
    spawn_turn(c, site(1), dirs + Vec4::kSize, dirs.addr(), guest_data::AimTurnAngleA);
    spawn_turn(c, site(2), dirs + 2 * Vec4::kSize, dirs.addr(), guest_data::AimTurnAngleB);
    for (uint32_t i = 0; i < kMaxDirections; ++i) {
      uint32_t o = spawn_factory(c, site(3 + 2 * i), kAimedKey, p, orient.addr(), 0);
      if (o == 0) continue;
      spawn_link(c, site(4 + 2 * i), self, o);
      guest_copy(o + OpponentAimedObject::kDirection, dirs + i * Vec4::kSize, Vec4::kSize);
    }
  }
  c.ret(4);
}

// (n, position, orientation, direction D, mode): n fanned objects: [D], [D turned twice] or [D and
// D turned twice], by the title's angles for that count.
GUEST_FUNCTION(0xB0D00, TwentyFiveStateObject_CreateFan4100011C) {
  uint32_t self = c.g_ecx;
  int32_t n = static_cast<int32_t>(c.arg(0));
  uint32_t pos = c.arg(1);
  uint32_t orient = c.arg(2);
  uint32_t d = c.arg(3);
  uint32_t mode = c.arg(4);
  // The direction list holds three entries; a count beyond it (no caller passes one) makes
  // nothing rather than reading past the list.
  if (n > 0 && n <= static_cast<int32_t>(kMaxDirections)) {
    GuestLocal dirs(c, kMaxDirections * Vec4::kSize);
    if (n == 2) {
      spawn_turn(c, site(1), dirs.addr(), d, guest_data::FanTwoAngleA);
      spawn_turn(c, site(2), dirs + Vec4::kSize, d, guest_data::FanTwoAngleB);
    } else {
      guest_copy(dirs.addr(), d, Vec4::kSize);
      if (n == 3) {
        spawn_turn(c, site(3), dirs + Vec4::kSize, d, guest_data::FanThreeAngleA);
        spawn_turn(c, site(4), dirs + 2 * Vec4::kSize, d, guest_data::FanThreeAngleB);
      }
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
      uint32_t o = spawn_factory(c, site(5), kFanKey, pos, orient, 0);
      if (o == 0) continue;
      c.icall_this(site(6), guest_addr::GuidedFlightObject_SetVelocity, o, dirs + i * Vec4::kSize);
      c.icall_this(site(7), guest_addr::GuidedFlightObject_SetMode, o, mode);
      spawn_link(c, site(8), self, o);
    }
  }
  c.ret(20);
}
