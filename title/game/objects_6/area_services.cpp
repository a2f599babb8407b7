// The animated family's path and area services: the area test, the bearing code of the target,
// the path follower's direction, the steering query, the moves along the facing and along the
// path (also by the animation's root motion), the path entries, the home-range clamp and the turn
// factor.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/platform.h"

namespace {

constexpr uint32_t kBearingEnabled = 0x1;     // bit 0 of +1280
constexpr uint8_t kNoLocation = 0xFF;
constexpr uint32_t kSnapToOutline = 0x400;    // bit 10 of +952
constexpr uint16_t kPathEndFlag = 0x10;       // bit 4 of +1164
constexpr uint16_t kPathEndReverse = 0x20;    // bit 5 of +1164
constexpr uint16_t kPathEndKeep = 0xFDFE;
constexpr uint16_t kPathEndMark = 0x0200;
constexpr uint32_t kFollowerPointSlot = 1;
constexpr uint32_t kSortCandidates = 1;

double area_zero() { return static_cast<double>(ldf32(guest_data::FloatZero)); }

double area_atan2(GuestContext& c, double y, double x) {
  c.fpush(y);
  c.fpush(x);
  x87_op_fpatan(c);
  return c.fpop();
}

double area_angle_difference(GuestContext& c, GuestSite site, int at, float a, float b) {
  c.icall_cdecl(site(at), guest_addr::AngleDifference, a, b);
  return c.fpop();
}

// Entry `index` of the point list of an asset: table + 40 x index, 0 when the asset has no
// entry table (an index is not compared with the count; callers keep it within).
uint32_t area_path_entry(uint32_t asset, int32_t index) {
  uint32_t table = guest_self_relative(asset + PointListAsset::kTableOffset);
  if (table == 0) return 0;
  return table + static_cast<uint32_t>(index) * PointEntry::kSize;
}

uint32_t area_follower_asset(uint32_t follower) {
  return ld32(ld32(follower + PathFollower::kItem) + AssetRefCacheItem::kAsset);
}

}  // namespace

// (position by value): AL = whether the position lies in the object's area; without an area
// record, whether the active character's location code is the object's.
GUEST_FUNCTION(0x85660, GameObject_TestPositionInArea) {
  uint32_t self = c.g_ecx;
  uint32_t area = ld32(self + AnimObj::kAreaRecord);
  uint8_t answer = 0;
  if (area != 0) {
    c.icall_this(site(1), guest_addr::PointListAsset_TestPosition, area, c.arg_addr(0));
    answer = c.al() != 0 ? 1 : 0;
  } else {
    uint32_t ch = ld32(guest_data::ActiveCharacter);
    uint32_t ch_scene = ch != 0 ? ld32(ch + RegisteredObject::kSceneObject) : 0;
    if (ch_scene != 0) {
      uint8_t code = ld8(ch_scene + SceneObject::kLocationCode);
      uint32_t node = ld32(self + AnimObj::kModelSet);
      answer = (node != 0 ? code == ld8(node + ResourceNode::kLocation) : code == kNoLocation) ? 1 : 0;
    }
  }
  c.set_al(answer);
  c.ret(16);
}

// ST0 = the bearing code of the target: the neutral code when disabled, without a target or
// within the wide facing limit; else a side code, plus the second increment on the positive side.
GUEST_FUNCTION(0x856C0, GameObjectP_ClassifyTargetBearing) {
  uint32_t self = c.g_ecx;
  double v = static_cast<double>(ldf32(guest_data::FloatMinusOne));
  if ((ld32(self + AnimObj::kOptions) & kBearingEnabled) != 0 && ld32(self + AnimObj::kTargetPointer) != 0) {
    uint32_t pos = ld32(self + AnimObj::kSceneObject) + SceneObjectApi::kPosition;
    uint32_t target = self + AnimObj::kTargetPoint;
    // The offset from the target stays on the x87 stack into the arctangent.
    double dx = c.fprec_sub(ldf32(pos + Vec4::kX), ldf32(target + Vec4::kX));
    double dz = c.fprec_sub(ldf32(pos + Vec4::kZ), ldf32(target + Vec4::kZ));
    float b = static_cast<float>(area_atan2(c, dx, dz));
    uint32_t scene = ld32(self + AnimObj::kSceneObject);
    double a = area_angle_difference(c, site, 1, ldf32(scene + SceneObjectApi::kYaw), b);
    double m = std::fabs(a);
    if (m > static_cast<double>(ldf32(guest_data::FloatQuarterPi))) {
      v = m < static_cast<double>(ldf32(guest_data::FloatThreeQuarterPi)) ? static_cast<double>(ldf32(guest_data::FloatOne))
                                                                            : area_zero();
      if (!(a < area_zero())) v = c.fprec(v + static_cast<double>(ldf32(guest_data::FloatTwo)));
    }
  }
  c.fpush(v);
  c.ret(0);
}

// Sets the path follower forwards when the path from point 0 to point 1 runs the way the object
// faces (within the path facing limit), else backwards; AL = its state byte.
GUEST_FUNCTION(0x855A0, GameObjectP_AlignPathDirection) {
  uint32_t self = c.g_ecx;
  uint32_t follower = ld32(self + AnimObj::kFollower);
  {
    GuestLocal scratch(c, Vec4::kSize);
    c.vcall(site(1), follower, kFollowerPointSlot, scratch.addr(), 0u);
    float x0 = ldf32(c.g_eax + Vec4::kX), z0 = ldf32(c.g_eax + Vec4::kZ);
    c.vcall(site(2), follower, kFollowerPointSlot, scratch.addr(), 1u);
    float x1 = ldf32(c.g_eax + Vec4::kX), z1 = ldf32(c.g_eax + Vec4::kZ);
    float b = static_cast<float>(area_atan2(c, c.fprec_sub(x0, x1), c.fprec_sub(z0, z1)));
    uint32_t scene = ld32(self + AnimObj::kSceneObject);
    double a = area_angle_difference(c, site, 3, b, ldf32(scene + SceneObjectApi::kYaw));
    if (std::fabs(a) < static_cast<double>(ldf32(guest_data::FloatHalfPi))) {
      c.icall_this(site(4), guest_addr::PathFollower_SetForward, follower);
    } else {
      c.icall_this(site(5), guest_addr::PathFollower_SetBackward, follower);
    }
  }
  c.set_al(ld8(follower + PathFollower::kDirection));
  c.ret(0);
}

// (point): replaces the point by the area's chosen detour point; AL = 1 when it did.
GUEST_FUNCTION(0x87B10, GameObject_SteerQueryOnRecord) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t area = ld32(self + AnimObj::kAreaRecord);
  uint8_t answer = 0;
  if (area != 0) {
    GuestLocal record(c, DetourRecord::kSize);
    c.icall_this(site(1), guest_addr::PathAsset_SteerQuery, area, ld32(self + AnimObj::kSceneObject), point,
                 record.addr(), kSortCandidates);
    if (c.al() != 0) {
      guest_copy(point, record + DetourRecord::kChosen, Vec4::kSize);
      answer = 1;
    }
  }
  c.set_al(answer);
  c.ret(4);
}

// (distance): moves along the facing; AL = 1 when the move left the area (snapping back onto its
// outline with bit 10 of +952), or without an area when it left the home range.
GUEST_FUNCTION(0x87A40, GameObjectP_MoveForwardInArea) {
  uint32_t self = c.g_ecx;
  float distance = c.arg_f32(0);
  c.icall_this(site(1), guest_addr::GameObject_MoveLocal, self, distance);
  uint32_t area = ld32(self + AnimObj::kAreaRecord);
  uint8_t answer;
  if (area == 0) {
    uint32_t home = self + AnimObj::kHome;
    c.icall_this(site(2), guest_addr::GameObjectP_TestHomeReach, self, ld32(home + Vec4::kX), ld32(home + Vec4::kY),
                 ld32(home + Vec4::kZ), ld32(home + Vec4::kW));
    answer = c.al() == 0 ? 1 : 0;
  } else {
    uint32_t scene = ld32(self + AnimObj::kSceneObject);
    uint32_t pos = scene + SceneObjectApi::kPosition;
    c.icall_this(site(3), guest_addr::PointListAsset_TestPosition, area, pos);
    if (c.al() != 0) {
      answer = 0;
    } else {
      if ((ld32(self + AnimObj::kObjectBits) & kSnapToOutline) != 0) {
        GuestLocal q(c, Vec4::kSize);
        c.icall_this(site(4), guest_addr::PathAsset_ClosestOutlinePoint, area, pos, q.addr());
        guest_copy(pos, q.addr(), Vec4::kSize);
        st8(scene + SceneObjectApi::kWorldValid, 0);
      }
      answer = 1;
    }
  }
  c.set_al(answer);
  c.ret(4);
}

// (distance, take yaw): moves the path follower and puts the object where it stands; at a path
// end marks +1180 and, by +1164, flags +560 and turns the follower round. EAX = the flag word of
// the follower's current path entry, or 0.
GUEST_FUNCTION(0x87910, GameObjectP_AdvanceOnPath) {
  uint32_t self = c.g_ecx;
  float distance = c.arg_f32(0);
  uint8_t take_yaw = static_cast<uint8_t>(c.arg(1));
  uint32_t f = ld32(self + AnimObj::kFollower);
  if (f == 0 || distance == ldf32(guest_data::FloatZero)) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_this(site(1), guest_addr::PathFollower_Advance, f, distance, 1u);
  c.icall_this(site(2), guest_addr::PathFollower_AtEnd, f);
  if (c.al() != 0) {
    st8(self + AnimObj::kAtStart, ld32(f + PathFollower::kIndex) == 0 ? 1 : 0);
    uint16_t options = ld16(self + AnimObj::kPathOptions);
    if ((options & kPathEndFlag) != 0)
      st16(self + AnimObj::kTargetFlags,
           static_cast<uint16_t>((ld16(self + AnimObj::kTargetFlags) & kPathEndKeep) | kPathEndMark));
    if ((options & kPathEndReverse) != 0) {
      st8(f + PathFollower::kDirection, static_cast<uint8_t>(-ld8(f + PathFollower::kDirection)));
      st16(f + PathFollower::kMode, static_cast<uint16_t>(ld16(f + PathFollower::kMode) ^ PathFollower::kBackward));
    }
  }
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  guest_copy(scene + SceneObjectApi::kPosition, f + PathFollower::kPoint, Vec4::kSize);
  st8(scene + SceneObjectApi::kWorldValid, 0);
  if (take_yaw != 0) {
    st32(scene + SceneObjectApi::kYaw, ld32(f + PathFollower::kYaw));
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  uint32_t entry =
      area_path_entry(area_follower_asset(f), static_cast<int32_t>(ld32(f + PathFollower::kIndex)));
  c.g_eax = entry != 0 ? ld32(entry + PathEntryFields::kFlags) : 0;
  c.ret(8);
}

// (parameter out, flags out, index): EAX = entry `index` of the waypoint list +1168, or 0; the
// address of its +20 and its flag word are written through the addresses given.
GUEST_FUNCTION(0x87D10, GameObject_GetPathEntry1168) {
  uint32_t self = c.g_ecx;
  uint32_t out_param = c.arg(0);
  uint32_t out_flags = c.arg(1);
  int32_t index = static_cast<int32_t>(c.arg(2));
  uint32_t ref = ld32(self + AnimObj::kAssetRef);
  uint32_t entry = 0;
  if (ref != 0 && index >= 0) {
    uint32_t asset = ld32(ld32(ref + AssetRef::kItem) + AssetRefCacheItem::kAsset);
    entry = area_path_entry(asset, index);
    if (entry != 0) {
      if (out_param != 0) st32(out_param, entry + PathEntryFields::kMinWait);
      if (out_flags != 0) st32(out_flags, ld32(entry + PathEntryFields::kFlags));
    }
  }
  c.g_eax = entry;
  c.ret(12);
}

// Puts an object that stands farther than the home radius from its anchor (the home point,
// moved along the facing by +1404) back onto the sphere of that radius.
GUEST_FUNCTION(0x87630, GameObjectP_ClampToHomeRange) {
  uint32_t self = c.g_ecx;
  float r = ldf32(self + AnimObj::kHomeRadius);
  float k0 = ldf32(guest_data::FloatZero);
  if (r == k0) {
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + AnimObj::kSceneObject);
  uint32_t home = self + AnimObj::kHome;
  float a[4] = {ldf32(home + Vec4::kX), ldf32(home + Vec4::kY), ldf32(home + Vec4::kZ), ldf32(home + Vec4::kW)};
  float step = ldf32(self + AnimObj::kHomeStep);
  if (step != k0) {
    GuestLocal m(c, Matrix4::kSize);
    GuestLocal v(c, Vec4::kSize);
    GuestLocal out(c, Vec4::kSize);
    c.icall_this(site(1), guest_addr::BuildRotationMatrix, m.addr(), scene + SceneObjectApi::kRotation,
                 AnimObj::kRotationMode);
    stf32(v + Vec4::kX, 0.0f);
    stf32(v + Vec4::kY, 0.0f);
    stf32(v + Vec4::kZ, -step);
    stf32(v + Vec4::kW, 0.0f);
    c.icall_std(site(2), guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), m.addr());
    for (uint32_t i = 0; i < 4; ++i) a[i] = a[i] + ldf32(out + 4 * i);
  }
  uint32_t pos = scene + SceneObjectApi::kPosition;
  float d[3] = {a[0] - ldf32(pos + Vec4::kX), a[1] - ldf32(pos + Vec4::kY), a[2] - ldf32(pos + Vec4::kZ)};
  double q = c.fprec(static_cast<double>(d[0]) * d[0]);
  q = c.fprec(q + c.fprec(static_cast<double>(d[1]) * d[1]));
  q = c.fprec(q + c.fprec(static_cast<double>(d[2]) * d[2]));
  if (c.fprec(static_cast<double>(r) * r) >= q) {
    c.ret(0);
    return;
  }
  if (!(q < static_cast<double>(k0))) {
    double len = c.fprec_sqrt(q);
    if (len > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
      double f = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / len);
      for (float& di : d) di = static_cast<float>(c.fprec(static_cast<double>(di) * f));
    }
  }
  for (uint32_t i = 0; i < 3; ++i)
    stf32(pos + 4 * i, static_cast<float>(c.fprec(static_cast<double>(a[i]) - c.fprec(static_cast<double>(r) * d[i]))));
  stf32(pos + Vec4::kW, static_cast<float>(c.fprec(static_cast<double>(a[3]) - c.fprec(static_cast<double>(r) * k0))));
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.ret(0);
}

// (point): the turn factor +1440: 1.0 while the steering timer runs, else the unit plus the
// wrapped angle from the heading to the (steered) point.
GUEST_FUNCTION(0x882A0, GameObjectP_UpdateTurnFactor) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  {
    GuestLocal v(c, Vec4::kSize);
    guest_copy(v.addr(), point, Vec4::kSize);
    c.icall_this(site(1), guest_addr::CountdownTimer_Update, self + AnimObj::kTurnTimer);
    if (c.al() == 0) {
      stf32(self + AnimObj::kTurnFactor, 1.0f);
    } else {
      c.icall_this(site(2), guest_addr::GameObject_SteerQueryOnRecord, self, v.addr());
      c.icall_this(site(3), guest_addr::GameObject_YawFromPoint, self, v.addr());
      uint32_t scene = ld32(self + AnimObj::kSceneObject);
      double a = c.fprec_sub(c.fpop(), static_cast<double>(ldf32(scene + SceneObjectApi::kYaw)));
      c.icall_cdecl(site(4), guest_addr::WrapAngle, static_cast<float>(a));
      double w = c.fpop();
      stf32(self + AnimObj::kTurnFactor,
            static_cast<float>(c.fprec_add(static_cast<double>(ldf32(guest_data::FloatOne)), w)));
    }
  }
  c.ret(4);
}

// (take yaw): advances the path follower by the negated forward component of the animation's
// root motion; EAX as the path mover answers.
GUEST_FUNCTION(0x88200, GameObjectP_AdvanceOnPathByRootMotion) {
  uint32_t self = c.g_ecx;
  uint32_t take_yaw = c.arg(0);
  {
    GuestLocal v(c, Vec4::kSize);
    guest_fill32(v.addr(), 0, 4);
    c.icall_this(site(1), guest_addr::GameObject_ApplyModelOffset, self, v.addr(), 0u);
    c.icall_this(site(2), guest_addr::GameObjectP_AdvanceOnPath, self, -ldf32(v + Vec4::kZ), take_yaw);
  }
  c.ret(4);
}

// Moves along the facing by the forward component of the animation's root motion; EAX as the
// area mover answers.
GUEST_FUNCTION(0x88250, GameObjectP_MoveInAreaByRootMotion) {
  uint32_t self = c.g_ecx;
  {
    GuestLocal v(c, Vec4::kSize);
    guest_fill32(v.addr(), 0, 4);
    c.icall_this(site(1), guest_addr::GameObject_ApplyModelOffset, self, v.addr(), 0u);
    c.icall_this(site(2), guest_addr::GameObjectP_MoveForwardInArea, self, ldf32(v + Vec4::kZ));
  }
  c.ret(0);
}
