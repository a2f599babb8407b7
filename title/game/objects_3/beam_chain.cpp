// The beam chain: each frame casts a segment from the object to its target, lets the scene
// shorten it, hurts the controlled character on a hit and lays the chain points along it.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/platform.h"

namespace {

namespace Beam = BeamChainObject;

// Strikes the active character with a push turned to that character's own yaw, then sends the
// result through its strike slot. BeamChainObject_Update calls it once per point, after the hit
// test has passed and the blocker has not objected. The character pointer and its scene object are
// read without a null test, so both must exist by then.
void beam_strike(GuestContext& c, GuestSite site, uint32_t self, uint32_t d) {
  st8(self + Beam::kHitCharacter, 1);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  uint32_t r[4];
  {
    // The guest locals live only inside this block. Their result is copied out as four raw words
    // in r, because the virtual calls below run after the block has closed.
    GuestLocal rot(c, 16), m(c, Beam::kMatrixSize), v(c, 16), out(c, 16);
    GuestVec4{rot.addr()}.store({{0.0f, ldf32(ld32(character + RegisteredObject::kSceneObject) + Beam::kSceneYaw), 0.0f,
                                  0.0f}});
    c.icall_this(site(8), guest_addr::BuildRotationMatrix, m.addr(), rot.addr(), Beam::kRotationOrder);
    GuestVec4{v.addr()}.store({{0.0f, 0.0f, Beam::kKnockBackZ, 0.0f}});
    c.icall_std(site(9), guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), m.addr());
    for (uint32_t i = 0; i < 4; ++i) r[i] = ld32(out.addr() + 4 * i);
  }
  c.vcall(site(10), self, Beam::kSlotStrikeWord);
  // The word must be taken from eax before the next call, which may overwrite it.
  uint32_t word = c.g_eax;
  // Fourteen words are pushed. The vector parts go as raw bits from guest memory, so no float
  // conversion can alter them.
  c.vcall(site(11), character, Beam::kSlotStrike, Beam::kStrikeKind, 0u, 1u, ld32(d + Vec4::kX), ld32(d + Vec4::kY),
          ld32(d + Vec4::kZ), ld32(d + Vec4::kW), r[0], r[1], r[2], r[3], Beam::kStrikeStrengthBits, word, 0u);
}

}  // namespace

// A 1,348-byte block with the point chain built in it and the beam's table, or 0.
GUEST_FUNCTION(0x540C0, BeamChainObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Beam::kSize, 0u);
  uint32_t self = c.g_eax;
  // When the allocation fails, eax still holds 0 and becomes the result.
  if (self != 0) {
    c.icall_this(site(2), guest_addr::BeamEmitter_Construct, self);
    // Written after the constructor has run, so that the beam's table is the one that stays. eax
    // is set again below for the same reason: the constructor may have changed it.
    st32(self, guest_data::BeamChainObject_vtable);
    c.g_eax = self;
  }
  c.ret(0);
}

// The creator already performs the guest return, so a second one must not be added here.
GUEST_FUNCTION(0x54130, BeamChainObject_CreateStub) { BeamChainObject_Create(); }

GUEST_FUNCTION(0x54140, BeamChainObject_Update) {
  uint32_t self = c.g_ecx;
  // Cleared ahead of the early exits, so an inactive beam is left with no point marked as placed.
  guest_fill(self + Beam::kPlaced, 0, Beam::kPoints);
  double one = ldf32(guest_data::FloatOne);
  // The length tested is the one stored earlier, not this frame's distance. Written as a negated
  // "greater than", the test also rejects a NaN length, and exactly 1 counts as too short.
  if (ld32(self + GameObject::kBehaviourState) != Beam::kActiveState || !(ldf32(self + Beam::kLength) > one)) {
    c.icall_this(site(1), guest_addr::BeamEmitter_DestroyEndEffect, self);
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  {
    GuestLocal pl(c, 16), dl(c, 16), query(c, Beam::kQuerySize);
    GuestVec4 p{pl.addr()}, d{dl.addr()}, t{self + Beam::kTarget};
    p.copy_from(GuestVec4{scene + Beam::kScenePosition});
    for (int i = 0; i < 4; ++i) d.set(i, static_cast<float>(c.fprec_sub(t.get(i), p.get(i))));
    double zero = ldf32(guest_data::FloatZero);
    for (uint32_t i = 0; i < ld16(self + Beam::kCount); ++i) {
      // A clear mask bit drops the point: the end effect is removed and nothing is cast or placed.
      // With mask 5, points 0 and 2 are handled and point 1 is skipped.
      if ((ld16(self + Beam::kMask) & (1u << i)) == 0) {
        c.icall_this(site(1), guest_addr::BeamEmitter_DestroyEndEffect, self);
        continue;
      }
      double dx = c.fprec_sub(p.get(0), t.get(0)), dy = c.fprec_sub(p.get(1), t.get(1)),
             dz = c.fprec_sub(p.get(2), t.get(2));
      // The distance uses x, y and z only, while the normalising sum further down takes in w as
      // well.
      double d2 = c.fprec_add(c.fprec_add(c.fprec_mul(dx, dx), c.fprec_mul(dy, dy)), c.fprec_mul(dz, dz));
      stf32(self + Beam::kLength, d2 < zero ? 0.0f : static_cast<float>(c.fprec_sqrt(d2)));
      // The query is set up afresh for each point, but d is carried over from the previous one. If
      // a fraction of 0.5 has cut a segment of 8 to 4, the next point casts the segment of 4.
      c.icall_this(site(2), guest_addr::Segment_Set, query.addr(), p.addr, d.addr, 0u, 0u, 0u, 0u);
      uint32_t flags = ld32(self + Beam::kSceneFlags);
      if ((flags & 1) != 0) {
        c.icall_this(site(3), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query.addr(), 0u);
      }
      if ((flags & 2) != 0) {
        c.icall_this(site(4), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query.addr());
      }
      double len2 = 0.0;
      for (int k = 0; k < 4; ++k) len2 = c.fprec_add(len2, c.fprec_mul(d.get(k), d.get(k)));
      if (len2 >= zero) {
        double len = c.fprec_sqrt(len2);
        // A direction no longer than the minimum keeps its size, which avoids dividing by a value
        // near zero. It is still scaled below.
        if (len > ldf32(guest_data::NormaliseMinLength)) {
          double s = c.fprec_div(one, len);
          for (int k = 0; k < 4; ++k) d.set(k, static_cast<float>(c.fprec_mul(d.get(k), s)));
        }
      }
      // Read after the scene queries, so a limit they lowered shortens the beam: length 8 with
      // limit 0.5 gives 4.
      double scale = c.fprec_mul(ldf32(self + Beam::kLength), ldf32(query.addr() + SegmentQuery::kLimit));
      for (int k = 0; k < 4; ++k) d.set(k, static_cast<float>(c.fprec_mul(d.get(k), scale)));
      // Tested on the shortened segment, so a character beyond the scene hit is out of reach. The
      // answer is saved at once, since the calls that follow reuse eax.
      c.icall_std(site(5), guest_addr::Segment_HitActiveCharacter, p.addr, d.addr);
      bool hit = c.al() != 0;
      if (ld8(query.addr() + SegmentQuery::kResult) != 0) {
        c.icall_this(site(6), guest_addr::EntryRef_GetU16At6, query.addr() + SegmentQuery::kHitPartRef);
        if ((c.g_eax & Beam::kSurfaceReacts) != 0) {
          c.icall_this(site(7), guest_addr::SceneNode_FindSceneObjectLink, ld32(query.addr() + SegmentQuery::kHitObject));
          if (c.g_eax != 0) c.vcall(site(12), c.g_eax, Beam::kSlotStruck, query.addr());
        }
      }
      c.icall_this(site(13), guest_addr::RegisteredObject_GetResourceData, self, 0u, 0u);
      uint32_t blocker = c.g_eax;
      bool blocked = false;
      if (blocker != 0) {
        // The slot-0 object is asked even when the character was not hit. Its answer holds back
        // the strike alone; the point is placed either way.
        c.vcall(site(14), blocker, Beam::kSlotBlocks, p.addr, d.addr);
        blocked = c.g_eax != 0;
      }
      if (!blocked && hit) beam_strike(c, site, self, d.addr);
      c.icall_this(site(15), guest_addr::BeamEmitter_PlaceBeam, self, p.addr, d.addr, i);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
