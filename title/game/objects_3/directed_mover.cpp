// The directed mover's update: slides along its direction while extending or retracting and
// snaps onto the end point when a move ends, telling the listener in slot 1.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_3.h"

namespace {

namespace DMover = DirectedMoverObject;

// The two case bodies the update's jump table names.
constexpr uint32_t kMoverMotionBody = guest_addr::DirectedMoverObject_Update + 0x22;
constexpr uint32_t kMoverRestingBody = guest_addr::DirectedMoverObject_Update + 0x372;

// Adds dx squared to the sum of the other two squares, each operation rounded to the precision of
// the FPU control word. The grouping decides the last bits, so it must stay. The result remains a
// double for the caller's comparison, and w takes no part.
double mover_distance_sq(GuestContext& c, const float h[4], GuestVec4 p) {
  double dx = c.fprec_sub(h[0], p.get(0));
  double dy = c.fprec_sub(h[1], p.get(1));
  double dz = c.fprec_sub(h[2], p.get(2));
  return c.fprec_add(c.fprec_mul(dx, dx), c.fprec_add(c.fprec_mul(dy, dy), c.fprec_mul(dz, dz)));
}

}  // namespace

GUEST_FUNCTION(0x536A0, DirectedMoverObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t state = ld32(self + DMover::kState);
  // Must come before the table read, which would otherwise run past the last entry.
  if (state >= DMover::kStates) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  uint32_t target = ld32(guest_data::DirectedMoverObject_Update_JumpTable + 4 * state);
  if (target == kMoverRestingBody) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // An entry that names neither known body is followed as a guest jump.
  if (target != kMoverMotionBody) {
    c.ijump(target, 0);
    return;
  }
  {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestLocal pl(c, 16), vl(c, 16);
    GuestVec4 p{pl.addr()}, v{vl.addr()};
    GuestVec4 spos{scene + DMover::kScenePosition};
    GuestVec4 dir{self + DMover::kDirection};
    // All work is done on a local copy, and the scene is written once at the end. A listener told
    // of a finished move therefore still finds the old scene position, though the state is already
    // the new one.
    p.copy_from(spos);
    // Without a resource node there is no home point: the mover then measures from the origin.
    float h[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    if (node != 0) {
      for (int i = 0; i < 3; ++i) h[i] = ldf32(node + ResourceNode::kPosition + 4 * i);
    }
    double step = c.fprec_mul(ldf32(self + DMover::kSpeed), ldf32(guest_data::BaseOverFrameRate));
    for (int i = 0; i < 4; ++i) v.set(i, static_cast<float>(c.fprec_mul(dir.get(i), step)));
    if (state == DMover::kStateExtending) {
      for (int i = 0; i < 4; ++i) p.set(i, static_cast<float>(c.fprec_add(p.get(i), v.get(i))));
      double d2 = mover_distance_sq(c, h, p);
      float travel = ldf32(self + DMover::kTravelSq);
      // Written as a negation so that an unordered comparison (NaN) counts as still moving.
      if (!(d2 >= travel)) {
        stf32(self + DMover::kDistanceSq, static_cast<float>(d2));
      } else {
        // A negative squared travel gives length zero instead of a root of a negative number, so
        // the end point is home itself.
        double len = travel >= ldf32(guest_data::FloatZero) ? c.fprec_sqrt(travel) : ldf32(guest_data::FloatZero);
        for (int i = 0; i < 4; ++i) p.set(i, static_cast<float>(c.fprec_add(h[i], c.fprec_mul(dir.get(i), len))));
        st32(self + DMover::kState, DMover::kStateExtended);
        c.icall_this(site(1), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
                     DMover::kMessageExtended, DMover::kNotifySlot);
        st32(self + DMover::kDistanceSq, ld32(self + DMover::kTravelSq));
      }
    } else {
      for (int i = 0; i < 4; ++i) p.set(i, static_cast<float>(c.fprec_sub(p.get(i), v.get(i))));
      double d2 = mover_distance_sq(c, h, p);
      // Coming home, the distance shrinks with each step; once it is greater than the stored one,
      // the mover has passed home. An equal distance, as from 0.5 before home to 0.5 behind it,
      // goes on for one more update.
      if (!(d2 > ldf32(self + DMover::kDistanceSq))) {
        stf32(self + DMover::kDistanceSq, static_cast<float>(d2));
      } else {
        for (int i = 0; i < 4; ++i) p.set(i, h[i]);
        st32(self + DMover::kState, DMover::kStateHome);
        c.icall_this(site(2), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
                     DMover::kMessageRetracted, DMover::kNotifySlot);
        st32(self + DMover::kDistanceSq, 0);
      }
    }
    spos.copy_from(p);
    // The position changed, so the flag is cleared with it. Resting and failing calls return
    // earlier and leave it alone.
    st8(scene + PlacedScene::kTransformValid, 0);
  }
  c.g_eax = 2;
  c.ret(0);
}
