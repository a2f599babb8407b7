// The sphere push-out: the body's correction vector is moved out of each contact it reaches into,
// vertically or along the normal once for the classified contacts, away from the contact point in
// relaxation passes for the others.
#include "title/game/progress_flags/contact_push_out.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/progress_flags/collision_contact.h"
#include "title/game/progress_flags/motion_body.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_progress_flags.h"

namespace {

struct PushVec {
  float v[4];
};

PushVec push_load(uint32_t at) {
  return {{ldf32(at + Vec4::kX), ldf32(at + Vec4::kY), ldf32(at + Vec4::kZ), ldf32(at + Vec4::kW)}};
}

// The order in which three squares are summed: (a + b) + c over component indices.
struct SumOrder {
  int a, b, c;
};

// Each addition is rounded before the next, so the order of the squares can change the last bit of
// a sum, and with it a result that lies on a threshold. kDepthA gives (x² + y²) + z², kDirNA gives
// (z² + x²) + y². The A orders serve the classified contacts, the B orders the relaxation passes,
// so they must not be merged.
constexpr SumOrder kDepthA{0, 1, 2};
constexpr SumOrder kDirDA{0, 2, 1};
constexpr SumOrder kDirNA{2, 0, 1};
constexpr SumOrder kDepthB{1, 2, 0};
constexpr SumOrder kDirDB{2, 1, 0};

double push_square_sum(GuestContext& c, const PushVec& v, SumOrder o) {
  auto sq = [&](int i) { return c.fprec_mul(v.v[i], v.v[i]); };
  return c.fprec(c.fprec(sq(o.a) + sq(o.b)) + sq(o.c));
}

struct PushConsts {
  double k0, k1, seg, margin;
};

// D = Q - (V + B) and the depth r - |D| (|D| at least k0); answers whether it pushes.
bool push_depth(GuestContext& c, const PushConsts& k, uint32_t self, uint32_t pool, uint32_t contact, SumOrder order,
                PushVec& d, double& depth) {
  PushVec v = push_load(self + MotionBody432::kCorrection);
  PushVec b = push_load(contact + CollisionContact::kCentre);
  PushVec q = push_load(contact + CollisionContact::kPoint);
  for (int i = 0; i < 4; ++i) {
    // V + B is narrowed to float before it is taken from Q; keeping it in double would change the
    // low bits of D. V is read anew on each call, so a contact is measured after the pushes of
    // those before it.
    float a = static_cast<float>(c.fprec(static_cast<double>(v.v[i]) + static_cast<double>(b.v[i])));
    d.v[i] = static_cast<float>(c.fprec(static_cast<double>(q.v[i]) - static_cast<double>(a)));
  }
  uint32_t shape = ld32(pool + ContactPool::kShape);
  float radius = ld32(shape + ContactShape::kKind) == ContactShape::kKindSegment ? ldf32(shape + ContactShape::kSegmentRadius)
                                                                                 : ldf32(shape + ContactShape::kSphereRadius);
  // The margin shrinks the radius, so a contact may reach in that far without a push: radius 1.5
  // and margin 0.5 give r = 1.0, and a point 0.5 away has depth 0.5.
  double r = c.fprec_sub(static_cast<double>(radius), k.margin);
  double l = push_square_sum(c, d, order);
  double len = l >= k.k0 ? c.fprec_sqrt(l) : k.k0;
  depth = c.fprec_sub(r, len);
  // The compare is strict: exact touching does not push, and a NaN depth answers false.
  return depth > k.k0;
}

// (v, k0), scaled to unit length when long enough.
PushVec push_direction(GuestContext& c, const PushConsts& k, const PushVec& v, SumOrder order) {
  // The fourth component is k0, not the w of v, and is scaled with the rest. A vector too short to
  // normalise is returned as it is, so the push is then depth times its own length.
  PushVec u{{v.v[0], v.v[1], v.v[2], static_cast<float>(k.k0)}};
  double l = push_square_sum(c, v, order);
  if (l >= k.k0) {
    double len = c.fprec_sqrt(l);
    if (len > k.seg) {
      double f = c.fprec_div(k.k1, len);
      for (int i = 0; i < 4; ++i) u.v[i] = static_cast<float>(c.fprec(static_cast<double>(u.v[i]) * f));
    }
  }
  return u;
}

float push_sub(GuestContext& c, float v, double depth, float u) {
  return static_cast<float>(c.fprec(static_cast<double>(v) - c.fprec(depth * static_cast<double>(u))));
}

}  // namespace

GUEST_FUNCTION(0x0CD2A0, MotionBody_PushOutOfContacts) {
  uint32_t self = c.g_ecx;
  uint32_t pool = c.arg(0);
  uint32_t passes = c.arg(1);
  if (passes == 0) {
    c.ret(8);
    return;
  }
  PushConsts k{static_cast<double>(ldf32(guest_data::FloatZero)), static_cast<double>(ldf32(guest_data::FloatOne)),
               static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0)),
               static_cast<double>(ldf32(guest_data::FloatTenth))};
  uint32_t vec = self + MotionBody432::kCorrection;

  // Later passes find nothing to do here, since the first one marks each contact of these two
  // kinds kDone.
  for (uint32_t pass = 0; pass < passes; ++pass) {
    for (uint32_t i = 0; i < ld32(pool + ContactPool::kCount); ++i) {
      uint32_t contact = ld32(pool + ContactPool::kContacts) + i * CollisionContact::kSize;
      uint8_t kind = ld8(contact + CollisionContact::kKind);
      if (kind != ContactKind::kVertical && kind != ContactKind::kAlongNormal) continue;
      PushVec d;
      double depth = 0;
      if (push_depth(c, k, self, pool, contact, kDepthA, d, depth)) {
        PushVec v = push_load(vec);
        if (kind == ContactKind::kVertical) {
          // The whole of D is normalised but only its y and w are applied, so the move is depth
          // times u.y, not the full depth. With D = (0.375, 0.5, 0) and depth 0.375, u.y is 0.8
          // and y drops by 0.3.
          PushVec u = push_direction(c, k, d, kDirDA);
          float y = push_sub(c, v.v[1], depth, u.v[1]);
          float w = push_sub(c, v.v[3], depth, u.v[3]);
          stf32(vec + Vec4::kX, v.v[0]);
          stf32(vec + Vec4::kZ, v.v[2]);
          stf32(vec + Vec4::kY, y);
          stf32(vec + Vec4::kW, w);
        } else {
          // Here D gives only the depth; the direction is the contact's normal. Negating u turns
          // the subtraction into V + depth * n.
          PushVec u = push_direction(c, k, push_load(contact + CollisionContact::kNormal), kDirNA);
          for (int j = 0; j < 4; ++j) stf32(vec + 4 * static_cast<uint32_t>(j), push_sub(c, v.v[j], depth, -u.v[j]));
        }
      }
      // Set outside the depth test, so a contact that did not push is also finished and the
      // relaxation loop below skips it.
      st8(contact + CollisionContact::kKind, ContactKind::kDone);
    }
  }

  // Kinds are left unchanged here, so each pass measures these contacts again from the current V.
  // A push out of one contact can drive the body into another, which a later pass can then
  // correct.
  for (uint32_t pass = 0; pass < passes; ++pass) {
    for (uint32_t i = 0; i < ld32(pool + ContactPool::kCount); ++i) {
      uint32_t contact = ld32(pool + ContactPool::kContacts) + i * CollisionContact::kSize;
      if (ld8(contact + CollisionContact::kKind) == ContactKind::kDone) continue;
      PushVec d;
      double depth = 0;
      if (!push_depth(c, k, self, pool, contact, kDepthB, d, depth)) continue;
      PushVec u = push_direction(c, k, d, kDirDB);
      PushVec v = push_load(vec);
      for (int j = 0; j < 4; ++j) stf32(vec + 4 * static_cast<uint32_t>(j), push_sub(c, v.v[j], depth, u.v[j]));
    }
  }
  c.ret(8);
}
