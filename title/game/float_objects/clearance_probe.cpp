// How far the active character can see or shoot from its attachment point along the direction
// that point faces, measured with the world's segment query.
#include "title/engine/scene_base/segment_query.h"
#include "title/game/float_objects/float_objects_shared.h"

// AL = 1 with the free distance in this +8 and in the character's +1860; AL = 0 without an active
// character or an attachment point. Out of the aiming state the probe stays level.
GUEST_FUNCTION(0x0E3110, ClearanceProbe_Measure) {
  uint32_t self = c.g_ecx;
  uint8_t answer = 0;
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch != 0) {
    GuestLocal rec(c, AttachPointQuery::kTransformSize);
    GuestLocal angles(c, Vec4::kSize);
    GuestLocal axis(c, Vec4::kSize);
    GuestLocal d(c, Vec4::kSize);
    GuestLocal start(c, Vec4::kSize);
    GuestLocal extent(c, Vec4::kSize);
    GuestLocal query(c, ClearanceProbe::kQuerySize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, ld32(ch + RegisteredObject::kSceneObject),
                 SpawnedEffect::kAttachPoint, rec.addr(), 0u, 0u);
    if (c.g_eax != 0) {
      c.icall_this(site(2), guest_addr::Transform_GetAngles, rec.addr(), angles.addr(), 4u);
      if (ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kState) != ClearanceProbe::kAimState)
        stf32(angles.addr() + Vec4::kX, 0.0f);
      float_objects_put4(axis.addr(), 0.0f, 0.0f, -1.0f, 0.0f);
      float_objects_rotate(c, site(3), d.addr(), axis.addr(), angles.addr());
      double half = static_cast<double>(ldf32(guest_data::FloatHalf));
      double k = static_cast<double>(ldf32(guest_data::FloatTwenty));
      for (uint32_t i = 0; i < 4; ++i) {
        double di = static_cast<double>(ldf32(d.addr() + 4 * i));
        stf32(start.addr() + 4 * i,
              static_cast<float>(c.fprec(static_cast<double>(ldf32(rec.addr() + 4 * i)) - c.fprec(half * di))));
        stf32(extent.addr() + 4 * i, static_cast<float>(c.fprec(k * di)));
      }
      c.icall_this(site(4), guest_addr::Segment_Set, query.addr(), start.addr(), extent.addr(), 0u, 0u, 0u, 0u);
      c.icall_this(site(5), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query.addr(), 0u);
      c.icall_this(site(6), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query.addr());
      float dist = static_cast<float>(
          c.fprec(c.fprec(static_cast<double>(ldf32(query.addr() + SegmentQuery::kLimit)) * k) - half));
      if (!(dist > ldf32(guest_data::FloatZero))) dist = 0.0f;
      stf32(self + ClearanceProbe::kDistance, dist);
      st32(self + ClearanceProbe::kFlags, ld32(self + ClearanceProbe::kFlags) | ClearanceProbe::kMeasured);
      stf32(ld32(guest_data::ActiveCharacter) + ClearanceProbe::kCharacterDistance, dist);
      answer = 1;
    }
  }
  c.set_al(answer);
  c.ret(0);
}
