// The trails of recent points that the two piece takers leave behind, followed by homing pieces.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_4/record_pool.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_4.h"

namespace {

// Only the kUseLinkedObject bit decides; flags without it select the character's trail, whatever
// else they hold.
uint32_t trail_for_flags(uint32_t flags) {
  return (flags & TrailPointList::kUseLinkedObject) != 0 ? guest_data::LinkedObjectTrail : guest_data::CharacterTrail;
}

// Does no range check, so callers keep i below kCapacity.
uint32_t trail_entry(uint32_t list, uint32_t i) { return list + TrailPointList::kPoints + i * Vec4::kSize; }

// |WrapAngle(last) - WrapAngle(now)| as the recorder computes it.
double trail_turn(GuestContext& c, uint32_t ret1, uint32_t ret2, float last, float now) {
  // Each heading is wrapped on its own and the sign of the difference is dropped, so a turn to
  // either side counts alike. The two return sites keep the calls distinct.
  c.icall_cdecl(ret1, guest_addr::WrapAngle, last);
  double a = c.fpop();
  c.icall_cdecl(ret2, guest_addr::WrapAngle, now);
  double b = c.fpop();
  return std::fabs(c.fprec_sub(a, b));
}

}  // namespace

// Appends the point at arg 0 to the list chosen by the flags in arg 1. Returns 1, or 0 with the
// list untouched when it is full; it never makes room itself, so a caller that wants the newest
// point kept calls TrailPoints_DropOldest first.
GUEST_FUNCTION(0x177A40, TrailPoints_Push) {
  uint32_t list = trail_for_flags(c.arg(1));
  uint32_t count = ld32(list + TrailPointList::kCount);
  if (count >= TrailPointList::kCapacity) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  GuestVec4{trail_entry(list, count)}.copy_from(GuestVec4{c.arg(0)});
  st32(list + TrailPointList::kCount, count + 1);
  c.g_eax = 1;
  c.ret(0);
}

GUEST_FUNCTION(0x177A90, TrailPoints_DropOldest) {
  uint32_t list = trail_for_flags(c.arg(0));
  uint32_t count = ld32(list + TrailPointList::kCount);
  if (count != 0) {
    // Shifts the whole array whatever the count is, so entries past the end move down too. The
    // copy must run upwards, since each entry is overwritten only after it has been moved.
    for (uint32_t i = 0; i + 1 < TrailPointList::kCapacity; ++i)
      GuestVec4{trail_entry(list, i)}.copy_from(GuestVec4{trail_entry(list, i + 1)});
    st32(list + TrailPointList::kCount, count - 1);
  }
  c.ret(0);
}

// Once per frame: extends both trails when the taker has moved and turned far enough since its
// last point; an empty trail takes the current point at once.
GUEST_FUNCTION(0x177BD0, TrailPoints_Record) {
  const double min_move = ldf32(guest_data::FloatTwo);
  const double min_turn = ldf32(guest_data::Float_32A9E8);
  {
    // Both locals live in the inner block so that they are given back before c.ret.
    GuestLocal p(c, Vec4::kSize, 4);
    GuestLocal last(c, Vec4::kSize, 4);
    uint32_t character_scene = ld32(guest_data::ActiveCharacterSceneObject);
    // The heading is read from the active character's scene object; without one the character
    // trail is left as it is (reading through a null pointer would fault).
    if (character_scene != 0) {
      uint32_t list = guest_data::CharacterTrail;
      uint32_t cp = guest_data::RecordPool + PieceRecordPool::kCharacterPoint;
      st32(p + Vec4::kX, ld32(cp + Vec4::kX));
      st32(p + Vec4::kY, ld32(cp + Vec4::kY));
      st32(p + Vec4::kZ, ld32(cp + Vec4::kZ));
      // The fourth component carries the heading instead of the pool point's own W; the turn test
      // reads it back from the last stored point.
      st32(p + Vec4::kW, ld32(character_scene + SceneNode::kRotation + Vec4::kY));
      uint32_t count = ld32(list + TrailPointList::kCount);
      if (count == 0) {
        GuestVec4{trail_entry(list, 0)}.copy_from(GuestVec4{p.addr()});
        st32(list + TrailPointList::kCount, 1);
      } else {
        GuestVec4{last.addr()}.copy_from(GuestVec4{trail_entry(list, count - 1)});
        c.icall_cdecl(site(1), guest_addr::DistanceFromActiveCharacter, last.addr(), 1.0f);
        double d = c.fpop();
        // Both limits are strict, and a NaN distance fails the first test. The headings are
        // wrapped only once the move is long enough.
        if (d > min_move &&
            trail_turn(c, site(2), site(3), ldf32(last + Vec4::kW), ldf32(p + Vec4::kW)) > min_turn) {
          // Makes room one short of capacity, so a trail extended here stays at 19 of 20 points:
          // 19 drops to 18, and the new point goes into entry 18.
          if (count == TrailPointList::kCapacity - 1) {
            c.icall_cdecl(site(4), guest_addr::TrailPoints_DropOldest, TrailPointList::kCharacterFlag);
            // The callee changed the count in guest memory, so the local copy must be read again
            // before it is used as an index.
            count = ld32(list + TrailPointList::kCount);
          }
          if (count < TrailPointList::kCapacity) {
            GuestVec4{trail_entry(list, count)}.copy_from(GuestVec4{p.addr()});
            st32(list + TrailPointList::kCount, count + 1);
          }
        }
      }
    }
    uint32_t linked = ld32(guest_data::CurrentThirteenModeObject);
    // A linked object in the absent mode leaves its trail as it is; old points are not cleared.
    if (linked != 0 && lds32(linked + PieceLinkedObject::kMode) != PieceLinkedObject::kAbsentMode) {
      uint32_t list = guest_data::LinkedObjectTrail;
      uint32_t scene = ld32(linked + RegisteredObject::kSceneObject);
      uint32_t pos = scene + SceneNode::kPosition;
      st32(p + Vec4::kX, ld32(pos + Vec4::kX));
      st32(p + Vec4::kY, ld32(pos + Vec4::kY));
      st32(p + Vec4::kZ, ld32(pos + Vec4::kZ));
      st32(p + Vec4::kW, ld32(scene + SceneNode::kRotation + Vec4::kY));
      uint32_t count = ld32(list + TrailPointList::kCount);
      if (count == 0) {
        GuestVec4{trail_entry(list, 0)}.copy_from(GuestVec4{p.addr()});
        st32(list + TrailPointList::kCount, 1);
      } else {
        GuestVec4{last.addr()}.copy_from(GuestVec4{trail_entry(list, count - 1)});
        c.icall_cdecl(site(5), guest_addr::Distance3D, last.addr(), pos);
        double d = c.fpop();
        if (d > min_move &&
            trail_turn(c, site(6), site(7), ldf32(last + Vec4::kW), ldf32(p + Vec4::kW)) > min_turn) {
          if (count == TrailPointList::kCapacity - 1)
            c.icall_cdecl(site(8), guest_addr::TrailPoints_DropOldest, TrailPointList::kUseLinkedObject);
          // TrailPoints_Push reads the count itself, so the local one need not be refreshed after
          // a drop here.
          c.icall_cdecl(site(9), guest_addr::TrailPoints_Push, p.addr(), TrailPointList::kUseLinkedObject);
        }
      }
    }
  }
  c.ret(0);
}
