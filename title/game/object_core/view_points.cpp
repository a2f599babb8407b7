// The view points and the node range tests: every update of a node table refreshes the three view
// points and steps its nodes' load states; the nodes' hooks test their distance to the view
// points against their activation range.
#include "title/game/object_core/view_points.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/node_table.h"
#include "title/game/object_core/object_factory.h"
#include "title/game/object_core/point_markers.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace {

uint32_t view_point(uint32_t index) { return guest_data::ObjectFactory + ObjectFactory::kViewPoints + index * ViewPoint::kSize; }

inline constexpr uint8_t kNodeTableFrozen = 0x01;
inline constexpr uint32_t kHorizontalOnly = 0x10;

}  // namespace

// (point, flags): the view point's flags, point and location code.
GUEST_FUNCTION(0x28850, ViewPoint_Set) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  st32(self + ViewPoint::kFlags, c.arg(1));
  GuestVec4{self + ViewPoint::kPoint}.copy_from(GuestVec4{point});
  {
    GuestLocal code(c, 4, 4);
    c.icall_this(site(1), guest_addr::AssetManager_LocatePoint, guest_data::AssetManager, code.addr(), point);
    st16(self + ViewPoint::kLocation, ld16(code.addr()));
  }
  c.ret(8);
}

// (arg): the view points refreshed, then every node's load state stepped.
GUEST_FUNCTION(0x29700, NodeTable_Update) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  if ((ld8(self + NodeTable::kFlags) & kNodeTableFrozen) != 0 ||
      ld32(guest_data::ObjectFactory + ObjectFactory::kSuspendCount) != 0) {
    c.ret(4);
    return;
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t character_scene = ld32(guest_data::ActiveCharacterSceneObject);
  st32(view_point(ViewPoint::kCharacter) + ViewPoint::kFlags, 0);
  if (character != 0) {
    c.call_this(site(1), ViewPoint_Set, view_point(ViewPoint::kCharacter), character_scene + SceneNode::kPosition,
                ViewPoint::kAllTests);
  }
  st32(view_point(ViewPoint::kMarker) + ViewPoint::kFlags, 0);
  uint32_t marker = ld32(ld32(self + NodeTable::kOwner) + ViewSmallObject::kPointMarker);
  if (marker != 0) {
    c.call_this(site(2), ViewPoint_Set, view_point(ViewPoint::kMarker), marker + PointMarker::kPoint,
                ViewPoint::kAllTests);
  }
  st32(view_point(ViewPoint::kCamera) + ViewPoint::kFlags, 0);
  uint32_t owner = ld32(guest_data::CameraOwnerPtr);
  uint32_t camera = owner != 0 ? ld32(owner + ViewCameraOwner::kCurrentCamera) : 0;
  uint32_t p = 0;
  if (camera != 0 && ld32(camera + ViewCamera::kObject) != 0) {
    p = ld32(camera + ViewCamera::kObject) + SceneNode::kPosition;
  } else if (character != 0 && owner != 0) {
    // The title reads the owner's vector without testing the owner; without one the camera point
    // stays inactive.
    p = owner + ViewCameraOwner::kVector;
  }
  // The character's position is read only through an existing scene object.
  if (p != 0 && character_scene != 0) {
    uint32_t v = character_scene + SceneNode::kPosition;
    auto diff = [&](uint32_t k) { return c.fprec_sub(ldf32(v + k), ldf32(p + k)); };
    double dx = diff(Vec4::kX), dy = diff(Vec4::kY), dz = diff(Vec4::kZ), dw = diff(Vec4::kW);
    double s = c.fprec(c.fprec(dy * dy) + c.fprec(dz * dz));
    s = c.fprec(s + c.fprec(dw * dw));
    s = c.fprec(s + c.fprec(dx * dx));
    if (!(s < static_cast<double>(ldf32(guest_data::FloatZero)))) {
      c.fpush(s);
      x87_op_fsqrt(c);
      double root = c.fpop();
      if (root > static_cast<double>(ldf32(guest_data::FloatTwenty))) {
        c.call_this(site(3), ViewPoint_Set, view_point(ViewPoint::kCamera), p, ViewPoint::kAllTests);
      }
    }
  }
  int32_t count = lds32(self + NodeTable::kCount);
  for (int32_t i = 0; i < count; ++i) {
    c.icall_this(site(4), guest_addr::ResourceNode_ContinueLoad,
                 ld32(ld32(self + NodeTable::kNodes) + 4 * static_cast<uint32_t>(i)), arg);
  }
  c.ret(4);
}

// (point, useObject); ST0 = the squared distance from the node (or its object's scene position)
// to the point, horizontal only with option bit 0x10; the node's object records it.
GUEST_FUNCTION(0x29050, ResourceNode_DistanceSqToPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  uint32_t use_object = c.arg(1);
  uint32_t obj = ld32(self + ResourceNode::kObject);
  uint32_t source = self + ResourceNode::kPosition;
  if (use_object != 0 && obj != 0 && ld32(obj + RegisteredObject::kSceneObject) != 0) {
    source = ld32(obj + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  }
  auto diff = [&](uint32_t k) { return c.fprec_sub(ldf32(source + k), ldf32(point + k)); };
  double dx = diff(Vec4::kX);
  double dz = diff(Vec4::kZ);
  double sum = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  if ((ld32(self + ResourceNode::kOptions) & kHorizontalOnly) == 0) {
    double dy = diff(Vec4::kY);
    sum = c.fprec(c.fprec(dy * dy) + sum);
  }
  if (obj != 0) {
    stf32(obj + ViewNodeObject::kDistanceSq, static_cast<float>(sum));
    st32(obj + ViewNodeObject::kMeasuredStep, ld32(obj + ViewNodeObject::kStepCounter));
  }
  c.fpush(sum);
  c.ret(8);
}

// (limitSq, useObject); EAX = 1 when a view point sees the node within the limit.
GUEST_FUNCTION(0x290E0, ResourceNode_IsWithinViewRange) {
  uint32_t self = c.g_ecx;
  double limit = static_cast<double>(c.arg_f32(0));
  uint32_t use_object = c.arg(1);
  uint16_t node_flags = ld16(self + ResourceNode::kFlags);
  uint32_t answer = 0;
  for (uint32_t i = 0; i < ViewPoint::kCount; ++i) {
    uint32_t vp = view_point(i);
    uint32_t vf = ld32(vp + ViewPoint::kFlags);
    if ((vf & ViewPoint::kActive) == 0) {
      if ((node_flags & (ResourceNode::kFlagDistanceTest | ResourceNode::kFlagLocationTest)) == 0) {
        answer = 1;
        break;
      }
      continue;
    }
    if ((vf & ViewPoint::kLocationTest) != 0 && (node_flags & ResourceNode::kFlagLocationTest) != 0 &&
        ld16(vp + ViewPoint::kLocation) != ld16(self + ResourceNode::kLocation)) {
      c.icall_this(site(1), guest_addr::AssetManager_CellFlag107, guest_data::AssetManager,
                   static_cast<uint32_t>(ld16(self + ResourceNode::kLocation)));
      if (c.al() == 0) continue;
    }
    if ((vf & ViewPoint::kDistanceTest) == 0 || (node_flags & ResourceNode::kFlagDistanceTest) == 0) {
      answer = 1;
      break;
    }
    c.call_this(site(2), ResourceNode_DistanceSqToPoint, self, vp + ViewPoint::kPoint, use_object);
    double d = c.fpop();
    if (d <= limit) {
      if ((node_flags & ResourceNode::kFlagMinDistanceTest) == 0) {
        answer = 1;
      } else {
        answer = d < static_cast<double>(ldf32(guest_data::NodeMinDistanceSq)) ? 0 : 1;
      }
      break;
    }
  }
  c.g_eax = answer;
  c.ret(8);
}

namespace {

float range_square(GuestContext& c, uint32_t node, bool widen) {
  double range = static_cast<double>(ldf32(node + ResourceNode::kRange));
  double margin = static_cast<double>(ldf32(guest_data::FloatOne));
  double r = c.fprec(widen ? range + margin : range - margin);
  return static_cast<float>(c.fprec(r * r));
}

}  // namespace

// EAX = 1 when the node is within its range less the margin of a view point.
GUEST_FUNCTION(0x291A0, ResourceNode_IsInEnterRange) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ResourceNode_IsWithinViewRange, self, range_square(c, self, false), 0u);
  c.ret(0);
}

// EAX = 1 when no view point sees the node (or its object) within its range plus the margin.
GUEST_FUNCTION(0x291C0, ResourceNode_IsOutOfLeaveRange) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ResourceNode_IsWithinViewRange, self, range_square(c, self, true), 1u);
  c.g_eax = c.g_eax == 0 ? 1 : 0;
  c.ret(0);
}
