// The point-in-volume test (a box or a ball placed in the world) and the line-of-sight query
// between two points against the package that holds the first.
#include "title/game/gameplay_helpers/world_queries.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/collision_volume.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/platform.h"

// The point (four words by value) is made relative to the volume and taken into its frame in
// place; the volume kind then picks a branch through the title's jump table. Only the box and
// the ball are tested; the other kinds build their record and answer no.
GUEST_FUNCTION(0x154D40, TransformRoutineA) {
  uint32_t point = c.arg_addr(0);
  uint32_t volume = c.arg(4);
  uint32_t to_local = c.arg(5);
  GuestVec4 p{point};
  GuestVec4 pos{volume + Volume::kPosition};
  for (int i = 0; i < 4; ++i) p.set(i, static_cast<float>(c.fprec(static_cast<double>(p.get(i)) - pos.get(i))));
  {
    GuestLocal local(c, 16, 4);
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, local.addr(), point, to_local);
    guest_copy(point, local.addr(), 16);
  }
  uint32_t kind = ld8(volume + TriggerVolume::kKind);
  if (kind >= TriggerVolume::kKinds) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t target = ld32(guest_data::TransformRoutineA_JumpTable + 4 * kind);
  double px = p.get(0), py = p.get(1), pz = p.get(2), pw = p.get(3);
  uint32_t inside = 0;
  if (target == guest_addr::TransformRoutineA_Entry154DBB) {
    // Box: each bound passes unless it fails as an ordered comparison.
    GuestLocal box(c, VolumeRecordSize::kOrientedBox, 4);
    c.icall_this(site(2), guest_addr::Volume_GetOrientedBox, volume, box.addr());
    double hx = ldf32(box + OrientedBoxRecord::kExtent0 + Vec4::kX);
    double hy = ldf32(box + OrientedBoxRecord::kExtent0 + Vec4::kY);
    double hz = ldf32(box + OrientedBoxRecord::kExtent0 + Vec4::kZ);
    inside = !(-hx > px) && !(px > hx) && !(-hy > py) && !(py > hy) && !(-hz > pz) && !(pz > hz) ? 1 : 0;
  } else if (target == guest_addr::TransformRoutineA_Entry154E49) {
    // Ball: the full four-component length, w included.
    GuestLocal ball(c, VolumeRecordSize::kSphere, 4);
    c.icall_this(site(3), guest_addr::Volume_GetSphere, volume, ball.addr());
    double s = c.fprec(c.fprec(c.fprec(c.fprec(pw * pw) + c.fprec(pz * pz)) + c.fprec(py * py)) + c.fprec(px * px));
    double floor = ldf32(guest_data::FloatZero);
    double d = s >= floor ? c.fprec_sqrt(s) : floor;
    inside = d <= static_cast<double>(ldf32(ball + SphereRecord::kRadius)) ? 1 : 0;
  } else if (target == guest_addr::TransformRoutineA_Entry154EA9) {
    GuestLocal rec(c, VolumeRecordSize::kLargest, 4);
    c.icall_this(site(4), guest_addr::Volume_GetCapsule, volume, rec.addr());
  } else if (target == guest_addr::TransformRoutineA_Entry154EBC) {
    GuestLocal rec(c, VolumeRecordSize::kLargest, 4);
    c.icall_this(site(5), guest_addr::Volume_GetSegment, volume, rec.addr());
  } else if (target == guest_addr::TransformRoutineA_Entry154ECF) {
    GuestLocal rec(c, VolumeRecordSize::kLargest, 4);
    c.icall_this(site(6), guest_addr::Volume_GetRectangle, volume, rec.addr());
  } else {
    c.ijump(target);
    return;
  }
  c.g_eax = inside;
  c.ret(0);
}

// AL = 1 when the segment from start to end meets nothing of the package holding start.
GUEST_FUNCTION(0x1551B0, World_SegmentIsClear) {
  uint32_t start = c.arg_addr(0);
  uint32_t end = c.arg_addr(4);
  uint8_t hit = 0;
  {
    GuestLocal record(c, SegmentClearance::kRecordSize, 4);
    GuestLocal delta(c, 16, 4);
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(delta + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(end + 4 * i)) - ldf32(start + 4 * i))));
    }
    c.icall_this(site(1), guest_addr::Segment_Set, record.addr(), start, delta.addr(), 0u, 0u, 0u, 0u);
    st8(record + SegmentQuery::kOptionFlag, 1);
    c.icall_this(site(2), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, record.addr(), 0u);
    hit = ld8(record + SegmentQuery::kResult);
  }
  c.set_al(hit == 0 ? 1 : 0);
  c.ret(0);
}
