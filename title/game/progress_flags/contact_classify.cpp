// The contact classification of the motion body: every contact of the pool is found facing away,
// a special surface, a floor, a flagged floor or a wall; the kinds go to the push-out and the
// normals, points and contact-word bits to the body.
#include "title/game/progress_flags/contact_classify.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/progress_flags/collision_contact.h"
#include "title/game/progress_flags/contact_push_out.h"
#include "title/game/progress_flags/motion_body.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace {

struct ClassVec {
  float v[4];
};

ClassVec class_load(uint32_t at) {
  return {{ldf32(at + Vec4::kX), ldf32(at + Vec4::kY), ldf32(at + Vec4::kZ), ldf32(at + Vec4::kW)}};
}

void class_store(uint32_t at, const ClassVec& v) {
  for (uint32_t i = 0; i < 4; ++i) stf32(at + 4 * i, v.v[i]);
}

double class_sq(GuestContext& c, float a) { return c.fprec_mul(a, a); }

// (a + b) + c of the squares of three components.
double class_sum(GuestContext& c, const ClassVec& e, int a, int b, int d) {
  return c.fprec(c.fprec(class_sq(c, e.v[a]) + class_sq(c, e.v[b])) + class_sq(c, e.v[d]));
}

ClassVec class_diff(GuestContext& c, const ClassVec& q, const ClassVec& b) {
  ClassVec e;
  for (int i = 0; i < 4; ++i) e.v[i] = static_cast<float>(c.fprec(static_cast<double>(q.v[i]) - static_cast<double>(b.v[i])));
  return e;
}

// r - |E|, |E| at least `floor_len` below k0.
double class_depth(GuestContext& c, double r, double l, double k0, double floor_len) {
  // A NaN squared length fails the comparison and takes floor_len; the callers pass zero, which
  // makes the depth the whole radius.
  double len = l >= k0 ? c.fprec_sqrt(l) : floor_len;
  return c.fprec(r - len);
}

// The word is 16 bits wide and bits are only added here; the collision step clears it before its
// walk.
void class_or_word(uint32_t self, uint32_t bits) {
  st16(self + MotionBody432::kContact, static_cast<uint16_t>(ld16(self + MotionBody432::kContact) | bits));
}

void class_or32(uint32_t at, uint32_t bits) { st32(at, ld32(at) | bits); }

}  // namespace

// One pass over the pool's contacts. Each is tested in a fixed order and leaves at the first case
// that settles it, so moving a test changes which contacts the later ones see. Bits gather in the
// body's contact word and surface masks, while normals and points are overwritten by later
// contacts, apart from the wall normal, which a wall ahead holds. The push-out has to run
// afterwards, since it goes by the kinds.
GUEST_FUNCTION(0x0CE660, MotionBody_ClassifyContacts_CE660) {
  uint32_t self = c.g_ecx;
  uint32_t pool = c.arg(0);
  double k0 = static_cast<double>(ldf32(guest_data::FloatZero));
  double k1 = static_cast<double>(ldf32(guest_data::FloatOne));
  double seg = static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0));
  double floor_y = static_cast<double>(ldf32(guest_data::Float_2F0AF0));
  double low_y = static_cast<double>(ldf32(guest_data::FloatTenth));
  double deep = static_cast<double>(ldf32(guest_data::Float_2FC2A8));
  uint32_t shape = ld32(pool + ContactPool::kShape);
  double r = static_cast<double>(ld32(shape + ContactShape::kKind) == ContactShape::kKindSegment
                                     ? ldf32(shape + ContactShape::kSegmentRadius)
                                     : ldf32(shape + ContactShape::kSphereRadius));

  for (uint32_t i = 0; i < ld32(pool + ContactPool::kCount); ++i) {
    uint32_t ct = ld32(pool + ContactPool::kContacts) + i * CollisionContact::kSize;
    uint32_t kind_at = ct + CollisionContact::kKind;
    ClassVec q = class_load(ct + CollisionContact::kPoint);
    ClassVec b = class_load(ct + CollisionContact::kCentre);
    // The flag byte is byte 6 of the 10-byte record, so triangle 2 has it at 4 + 20 + 6 = 30.
    uint32_t tf = ld8(ld32(ct + CollisionContact::kTriangles) + TriangleTable::kRecords +
                      ld16(ct + CollisionContact::kTriangle) * TriangleRecord::kSize + TriangleRecord::kFlags);

    // 1. The direction from the centre to the point.
    ClassVec d = class_diff(c, q, b);
    double l = class_sum(c, d, 2, 1, 0);
    // A centre on or very near the point keeps the raw difference; only the sign of the dot
    // product below is used, so its length does not matter.
    if (l >= k0) {
      double len = c.fprec_sqrt(l);
      if (len > seg) {
        double f = c.fprec(k1 / len);
        for (int j = 0; j < 3; ++j) d.v[j] = static_cast<float>(c.fprec(static_cast<double>(d.v[j]) * f));
      }
    }
    // 2. The normal, flipped where the contact says so.
    ClassVec m = class_load(ct + CollisionContact::kNormal);
    // W is cleared so that the normals stored later carry no fourth component.
    m.v[3] = 0.0f;
    if (lds8(ct + CollisionContact::kReversed) < 0) {
      for (int j = 0; j < 3; ++j) m.v[j] = -m.v[j];
    }
    // 3. The surface flags.
    c.icall_cdecl(site(1), guest_addr::CollisionContact_GetSurfaceFlags, ct);
    uint32_t sf = c.g_eax;
    // 4. Facing away.
    double dot = c.fprec(c.fprec(c.fprec(static_cast<double>(m.v[2]) * d.v[2]) + c.fprec(static_cast<double>(m.v[0]) * d.v[0])) +
                         c.fprec(static_cast<double>(m.v[1]) * d.v[1]));
    // The centre is behind or level with the face. With normal (0, 1, 0), a centre 1 above the
    // point gives d = (0, -1, 0) and dot -1, which goes on; a centre below gives +1 and is settled
    // here. A NaN goes on as well.
    if (dot >= k0) {
      if ((sf & SurfaceFlag::k4) != 0) {
        class_or32(self + MotionBody432::kFacingSurfaces, sf);
        class_store(self + MotionBody432::kTouchPoint, q);
      }
      st8(kind_at, ContactKind::kDone);
      continue;
    }
    // 5.-7.
    if ((tf & TriangleFlag::k80) != 0) c.vcall(site(2), self, ContactClassify::kTriangleSlot, ct);
    // From here the contact holds the oriented normal. The reversed byte is left as it is, so
    // classifying the same contact a second time would flip the normal back.
    class_store(ct + CollisionContact::kNormal, m);
    double my = static_cast<double>(m.v[1]);
    // Y is the upright part of the normal, so a small value of either sign means a nearly upright
    // face.
    if (std::fabs(my) < low_y) class_or_word(self, ContactWord::kSteep);
    // 8. A special surface for some characters.
    uint32_t character = ld32(guest_data::ActiveCharacter);
    // Without an active character the kind is 0, which none of the character tests match.
    uint32_t character_kind = character != 0 ? ld32(character + ContactClassify::kCharacterKind) : 0;
    if ((sf & SurfaceFlag::k40) == 0 && (tf & TriangleFlag::k10) != 0 && character != 0 &&
        (character_kind == 1 || character_kind == 4 || character_kind == 7 || character_kind == 8)) {
      st8(kind_at, ContactKind::kDone);
      class_or_word(self, ContactWord::kSpecial);
      if ((tf & TriangleFlag::k20) != 0) class_or_word(self, ContactWord::kDeepTriangle);
      class_store(self + MotionBody432::kSpecialNormal, m);
      class_store(self + MotionBody432::kTouchPoint, q);
      class_store(self + MotionBody432::kContactPoint, q);
      continue;
    }
    // The offset is taken again because d may have been scaled to unit length, and the depth tests
    // need the true distance. With radius 1 and an offset of length 0.7 the depth is 0.3.
    ClassVec e = class_diff(c, q, b);
    // 9.-11.
    if ((sf & SurfaceFlag::k40) != 0 && class_depth(c, r, class_sum(c, e, 1, 2, 0), k0, k0) > deep) {
      class_or_word(self, ContactWord::kDeepSurface);
      if (my > floor_y) {
        class_or_word(self, ContactWord::kDeepFloor);
      } else {
        class_store(self + MotionBody432::kTouchPoint, q);
      }
    }
    if ((tf & TriangleFlag::k40) != 0) class_or_word(self, ContactWord::kTriangle40);
    if ((tf & TriangleFlag::k20) != 0 && class_depth(c, r, class_sum(c, e, 0, 1, 2), k0, k0) > deep) {
      class_or_word(self, ContactWord::kDeepTriangle);
    }
    // 12.
    class_or32(self + MotionBody432::kFacingSurfaces, sf);
    // Leaves the kind byte as it came in; the surface bits above are already gathered.
    if ((sf & SurfaceFlag::kIgnore) != 0) continue;
    // 13.
    if ((tf & TriangleFlag::k4) != 0) {
      if (my > floor_y) {
        // It is the sphere centre, not the contact point, that must stand over the triangle.
        c.icall_cdecl(site(3), guest_addr::CollisionContact_PointInFootprint, ct, b.v[0], b.v[1], b.v[2], b.v[3]);
        if (c.al() == 1) class_or_word(self, ContactWord::kFootprint4);
      } else {
        class_or_word(self, ContactWord::kSteep4);
      }
    }
    // 14. A floor.
    if ((sf & SurfaceFlag::kFlagged) == 0 && my > floor_y && (tf & TriangleFlag::k4) == 0) {
      class_or32(self + MotionBody432::kFloorSurfaces, sf);
      if ((sf & SurfaceFlag::k4) != 0) {
        st8(kind_at, ContactKind::kDone);
        class_store(self + MotionBody432::kTouchPoint, q);
        continue;
      }
      if ((sf & SurfaceFlag::k2) != 0 && character != 0 && character_kind == 2) {
        st8(kind_at, ContactKind::kDone);
        class_store(self + MotionBody432::kTouchPoint, q);
        class_or_word(self, ContactWord::kFloor);
        continue;
      }
      c.icall_cdecl(site(4), guest_addr::CollisionContact_PointInFootprint, ct, b.v[0], b.v[1], b.v[2], b.v[3]);
      // The face is level enough but the centre is past its edges. It gets no kind, although its
      // surface bits are already in the floor mask.
      if (c.al() == 0) {
        st8(kind_at, ContactKind::kNone);
        continue;
      }
      if ((tf & TriangleFlag::k10) != 0) {
        class_or_word(self, ContactWord::kSpecial);
        class_store(self + MotionBody432::kSpecialNormal, m);
        class_store(self + MotionBody432::kTouchPoint, q);
      }
      st8(kind_at, ContactKind::kVertical);
      class_or_word(self, ContactWord::kFloor);
      if ((tf & TriangleFlag::k2) != 0) class_or_word(self, ContactWord::kFloorTriangle2);
      st32(self + MotionBody432::kSteps, 0);
      class_store(self + MotionBody432::kFloorNormal, m);
      class_store(self + MotionBody432::kContactPoint, q);
      continue;
    }
    // 15. A flagged floor.
    if ((sf & SurfaceFlag::kFlagged) != 0 && my > floor_y) {
      // A shallow touch is passed over without writing a kind or a floor field.
      if (class_depth(c, r, class_sum(c, e, 0, 1, 2), k0, k0) > low_y) {
        class_or32(self + MotionBody432::kFloorSurfaces, sf);
        st8(kind_at, ContactKind::kAlongNormal);
        class_or_word(self, ContactWord::kFlaggedFloor);
        st32(self + MotionBody432::kSteps, 0);
        class_store(self + MotionBody432::kContactPoint, q);
        class_store(self + MotionBody432::kFloorNormal, m);
      }
      continue;
    }
    // 16. A wall.
    st8(kind_at, ContactKind::kNone);
    class_or_word(self, ContactWord::kWall);
    if ((tf & TriangleFlag::k8) != 0) {
      c.icall_cdecl(site(5), guest_addr::CollisionContact_PointInPrism, ct, b.v[0], b.v[1], b.v[2], b.v[3]);
      if (c.al() == 1) {
        class_or_word(self, ContactWord::kWallInPrism);
        class_store(self + MotionBody432::kSpecialNormal, m);
        class_store(self + MotionBody432::kTouchPoint, q);
      }
    }
    // Once a wall ahead has been found its normal is kept, and only another wall ahead replaces
    // it. The contact word lives for the whole walk, so this holds across steps too.
    if ((ld16(self + MotionBody432::kContact) & ContactWord::kWallAhead) == 0) {
      class_store(self + MotionBody432::kWallNormal, m);
    }
    double wl = class_sum(c, e, 0, 1, 2);
    double len = wl >= k0 ? c.fprec_sqrt(wl) : 0.0;
    uint32_t vector = ld32(self + MotionBody432::kScene) + MotionScene::kVector;
    ClassVec rot = class_load(vector);
    ClassVec rv;
    {
      GuestLocal out(c, Vec4::kSize, 4);
      // The world offset is turned back by the scene object's rotation, so the test below compares
      // it in the object's own axes.
      c.icall_cdecl(site(6), guest_addr::Vector_InverseRotate, out.addr(), e.v[0], e.v[1], e.v[2], 0.0f, rot.v[0], rot.v[1],
                    rot.v[2], rot.v[3], ContactClassify::kRotationMode);
      rv = class_load(out.addr());
    }
    // Both limits are scaled by the offset's length, which spares normalising it: the test is on
    // direction alone. A zero offset makes both limits zero and fails the strict comparisons.
    double a = c.fprec(static_cast<double>(ldf32(guest_data::Float_318BFC)) * len);
    double ahead = c.fprec(static_cast<double>(ldf32(guest_data::Float_318BF8)) * len);
    double rx = static_cast<double>(rv.v[0]);
    if (static_cast<double>(rv.v[1]) > ahead && rx < a && rx > -a) {
      class_or_word(self, ContactWord::kWallAhead);
      class_store(self + MotionBody432::kWallNormal, m);
    }
    class_store(self + MotionBody432::kContactPoint, q);
  }
  c.ret(4);
}
