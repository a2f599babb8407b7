// Character D's model record and the surface below it: the record's position is published to its
// scene object, and a contact query near it tilts the record's up vector towards the nearest
// contact on a tilting surface.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/shapes.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_objects_4.h"

namespace {

double character_d_st(uint32_t at) { return static_cast<double>(ldf32(at)); }

}  // namespace

// Picks the nearest contact whose surface record has the tilt bit and turns the up vector towards
// its normal. Up is brought back to unit length even when no contact qualifies.
// CharacterDModelRecord_AlignToSurface calls this last, once the query holds its contacts.
GUEST_FUNCTION(0x119870, CharacterDModelRecord_TiltTowardsContact) {
  uint32_t self = c.g_ecx;
  uint32_t query = c.arg(0);
  GuestLocal locals(c, 32, 4);
  uint32_t best_vec = locals.addr();
  uint32_t out = best_vec + 16;
  guest_fill32(best_vec, 0, 4);
  // No distance is below this start value, so the found flag is what lets the first tilting
  // contact in.
  double best = 0.0;
  bool found = false;
  double zero = character_d_st(guest_data::FloatZero);
  int32_t count = static_cast<int32_t>(ld32(query + ContactQuery::kContactCount));
  uint32_t contacts = ld32(query + ContactQuery::kContacts);
  GuestVec4 pos{self + CharacterDModelRecord::kPublished};
  for (int32_t i = 0; i < count; ++i) {
    uint32_t e = contacts + static_cast<uint32_t>(i) * CharacterDContact::kSize;
    // Surface n uses record n + 1 of the table. With the ten-byte records of the tests, index 0
    // reads at +10 and index 1 at +20.
    uint32_t record = ld32(e + CharacterDContact::kSurfaceTable) +
                      (ld16(e + CharacterDContact::kSurfaceIndex) + 1u) * CharacterDContact::kSurfaceRecordSize;
    if ((ld8(record) & CharacterDContact::kSurfaceTilts) == 0) continue;
    GuestVec4 p{e + CharacterDContact::kPoint};
    double d[4];
    // Measured from the published position, which the path step last wrote in an earlier sub-step,
    // and over all four components.
    for (int k = 0; k < 4; ++k) d[k] = c.fprec(static_cast<double>(pos.get(k)) - static_cast<double>(p.get(k)));
    double s = c.fprec(c.fprec(d[1] * d[1]) + c.fprec(d[2] * d[2]));
    s = c.fprec(s + c.fprec(d[3] * d[3]));
    s = c.fprec(s + c.fprec(d[0] * d[0]));
    // A NaN sum fails this comparison and counts as distance zero, so such a contact beats later
    // ones at 0.1.
    double dist = s >= zero ? c.fprec_sqrt(s) : zero;
    // The strict comparison keeps the earlier of two contacts at equal distance.
    if (dist < best || !found) {
      // The best distance is rounded to a float while the next candidate is compared unrounded.
      // Two contacts closer than one float step can therefore be ordered differently at 53 and 24
      // bits.
      best = static_cast<float>(dist);
      GuestVec4 bv{best_vec};
      bv.copy_from(GuestVec4{e + CharacterDContact::kNormal});
      found = true;
      if ((ld8(e + CharacterDContact::kFlags) & CharacterDContact::kFlagFlipped) != 0) {
        double flip = character_d_st(guest_data::FloatMinusOne);
        for (int k = 0; k < 4; ++k) bv.set(k, static_cast<float>(c.fprec(static_cast<double>(bv.get(k)) * flip)));
      }
    }
  }
  uint32_t up = self + CharacterDModelRecord::kUp;
  if (found) {
    // The result goes to its own buffer and is copied into the record afterwards, so up is still
    // intact while it serves as input.
    c.icall_cdecl(site(1), guest_addr::VectorGeometryQueryA, out, up, best_vec, CharacterDContact::kTiltDivisor,
                  CharacterDContact::kTiltMax);
    GuestVec4{up}.copy_from(GuestVec4{out});
  }
  GuestVec4 u{up};
  double u0 = u.get(0), u1 = u.get(1), u2 = u.get(2), u3 = u.get(3);
  double s = c.fprec(c.fprec(u0 * u0) + c.fprec(u1 * u1));
  s = c.fprec(s + c.fprec(u2 * u2));
  s = c.fprec(s + c.fprec(u3 * u3));
  if (s >= zero) {
    double len = c.fprec_sqrt(s);
    // A vector too short to scale is left as it is. For (0, 0, 3, 4) the length is 5 and the
    // factor 0.2, giving (0, 0, 0.6, 0.8).
    if (len > character_d_st(guest_data::NormaliseMinLength)) {
      double f = c.fprec(character_d_st(guest_data::FloatOne) / len);
      for (int k = 0; k < 4; ++k) u.set(k, static_cast<float>(c.fprec(static_cast<double>(u.get(k)) * f)));
    }
  }
  locals.release();
  c.ret(4);
}

GUEST_FUNCTION(0x11C450, CharacterDModelRecord_AlignToSurface) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterDModelRecord::kSceneObject);
  // The scene object must have the new position before its matrix is built for the query. The
  // valid byte is cleared because the position has changed.
  GuestVec4{scene + SceneNode::kPosition}.copy_from(GuestVec4{self + CharacterDModelRecord::kPosition});
  st8(scene + SceneNode::kWorldValid, 0);
  GuestLocal locals(c, ContactQuery::kSize + QueryShape::kSize, 4);
  uint32_t query = locals.addr();
  uint32_t shape = query + ContactQuery::kSize;
  c.icall_this(site(1), guest_addr::ContactQuery_Init, query);
  c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + CharacterDModelRecord::kContactTimer);
  // While the countdown runs, the position is still published but up is neither tilted nor
  // renormalised. This exit has to release the locals just as the normal end does.
  if (c.al() != 0) {
    locals.release();
    c.ret(0);
    return;
  }
  // The probe is a sphere with a zero base vector, so the placement matrix alone decides where it
  // sits.
  guest_fill32(shape + QueryShape::kBase, 0, 4);
  stf32(shape + QueryShape::kSphereRadius, CharacterDContact::kProbeRadius);
  st32(shape + QueryShape::kKind, QueryShape::kKindSphere);
  scene = ld32(self + CharacterDModelRecord::kSceneObject);
  c.icall_this(site(3), guest_addr::SceneNode_BuildLocalMatrix, scene, query + ContactQuery::kPlacement);
  // The shape and its count must be in the query before the bounds are computed, since the bounds
  // call gets nothing but the query, the placement and one word.
  st32(query + ContactQuery::kShapes, shape);
  st8(query + ContactQuery::kShapeCount, 1);
  c.icall_this(site(4), guest_addr::ContactQuery_ComputeBounds, query, query + ContactQuery::kPlacement,
               CharacterDContact::kPrepareWord);
  // Both volume queries work on the same query object, and the instances are processed only after
  // the two have run.
  c.icall_this(site(5), guest_addr::AssetManager_VolumeQueryPackage, ld32(guest_data::ActiveAssetManager), query);
  c.icall_this(site(6), guest_addr::AssetManager_VolumeQueryObjects, ld32(guest_data::ActiveAssetManager), query,
               ld32(self + CharacterDModelRecord::kSceneObject));
  c.icall_this(site(7), guest_addr::ContactQuery_ProcessInstances, query);
  c.call_this(site(8), CharacterDModelRecord_TiltTowardsContact, self, query);
  locals.release();
  c.ret(0);
}
