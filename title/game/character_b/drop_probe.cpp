// Character B's drop probe: a short segment straight down from a point just ahead of the
// character; true when the first surface below lies farther down than the title's limit.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/character_b/character_b.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

// thiscall, no stack arguments; true sets EAX = 1, false clears AL only.
GUEST_FUNCTION(0x104700, CharacterB_IsDropAhead) {
  uint32_t self = c.g_ecx;
  // Kept outside the block so the guest locals are released before the result is set and ret runs.
  bool drop;
  {
    GuestLocal query(c, CharacterBFloorProbe::kQueryFrame, 4);
    GuestLocal heading(c, Vec4::kSize, 4);
    GuestLocal start(c, Vec4::kSize, 4);
    GuestLocal extent(c, Vec4::kSize, 4);
    // Cleared before the queries, so the field does not start with whatever the guest stack held.
    st32(query + SegmentQuery::kHitPart, 0);
    c.icall_this(site(1), guest_addr::Character_GetHeadingNegZAxis, self, heading.addr());
    const double k = ldf32(guest_data::FloatSixTenths);
    GuestVec4 h{heading.addr()};
    float ahead[4];
    // Each product is narrowed to float here and added to the position afterwards, so every
    // component is rounded in separate steps.
    for (uint32_t i = 0; i < 4; ++i) ahead[i] = static_cast<float>(c.fprec(k * h.get(i)));
    GuestVec4 pos{ld32(self + CharacterObject::kSceneObject) + CharacterScene::kPosition};
    // Stored as a float before the 1 is added below; joining the two additions could change the
    // last bit.
    float y = static_cast<float>(c.fprec(static_cast<double>(pos.get(1)) + ahead[1]));
    GuestVec4{start.addr()}.store({static_cast<float>(c.fprec(static_cast<double>(pos.get(0)) + ahead[0])),
                                   static_cast<float>(c.fprec(static_cast<double>(y) + ldf32(guest_data::FloatOne))),
                                   static_cast<float>(c.fprec(static_cast<double>(pos.get(2)) + ahead[2])),
                                   static_cast<float>(c.fprec(static_cast<double>(pos.get(3)) + ahead[3]))});
    // A displacement, not an end point: the segment runs from 1 above the probed height to 2 below
    // it.
    GuestVec4{extent.addr()}.store({0.0f, -3.0f, 0.0f, 0.0f});
    c.icall_this(site(2), guest_addr::Segment_Set, query.addr(), start.addr(), extent.addr(), 0u, 0u, 0u, 0u);
    c.icall_this(site(3), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query.addr(), 0u);
    // Both searches work on the same query, packages first and objects second, so the limit read
    // next reflects the two of them.
    c.icall_this(site(4), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query.addr());
    // The limit is a fraction of the 3-unit segment, turned into a distance from its start. A
    // fraction of 0.5 gives 1.5 and no drop; 0.75 gives 2.25 and a drop. As the start is raised by
    // 1, the surface must lie more than 1 below the probed height.
    double r = c.fprec(static_cast<double>(ldf32(query + SegmentQuery::kLimit)) * ldf32(guest_data::FloatThree));
    drop = r > ldf32(guest_data::FloatTwo);  // ordered: a NaN is no drop
  }
  if (drop) {
    c.g_eax = 1;
  } else {
    c.set_al(0);
  }
  c.ret(0);
}
