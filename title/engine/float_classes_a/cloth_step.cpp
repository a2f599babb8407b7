// The cloth's fixed step (integration, link relaxation, shape collisions in the first and last
// iteration, wind and gravity forces, rest-length growth) and its frame update, which runs as
// many fixed steps as the frame time gathers and then hands the owner model's data to the
// object's vertex write-back.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_objects_5.h"

namespace {

using Vec4f = std::array<float, 4>;

// How squarely particle p's frame faces the wind direction (0 to 1 for unit vectors), kept on the
// x87 stack: the two link differences, their cross product, its length and the dot product are
// never stored. A particle without a complete pair faces nothing (there is no link to read).
double facing(GuestContext& c, uint32_t cloth, uint32_t p) {
  uint32_t pair = ld32(cloth + Cloth::kFramePairs) + p * ClothFramePair::kSize;
  // The indices are read as signed because a negative one marks a missing link. Returning 0 for
  // such a particle leaves it with gravity alone in Cloth_Step.
  int32_t first = lds32(pair + ClothFramePair::kFirst);
  int32_t second = lds32(pair + ClothFramePair::kSecond);
  if (first < 0 || second < 0) return 0.0;
  // The difference is end A minus end B for both links. Which way round a link is stored can only
  // flip the sign of the cross product, and the absolute value at the end removes that.
  auto delta = [&](int32_t e) {
    uint32_t link = ld32(cloth + Cloth::kLinks) + static_cast<uint32_t>(e) * ClothLink::kSize;
    GuestVec4 a{ld32(link + ClothLink::kA) + ClothParticle::kPosition};
    GuestVec4 b{ld32(link + ClothLink::kB) + ClothParticle::kPosition};
    std::array<double, 4> d;
    for (uint32_t k = 0; k < 4; ++k) d[k] = c.fprec(static_cast<double>(a.get(k)) - b.get(k));
    return d;
  };
  auto mul = [&](double a, double b) { return c.fprec_mul(a, b); };
  std::array<double, 4> u = delta(first);
  std::array<double, 4> v = delta(second);
  std::array<double, 4> n = {c.fprec_sub(mul(u[1], v[2]), mul(u[2], v[1])),
                             c.fprec_sub(mul(u[2], v[0]), mul(u[0], v[2])),
                             c.fprec_sub(mul(u[0], v[1]), mul(u[1], v[0])), 0.0};
  double l2 =
      c.fprec_add(c.fprec_add(c.fprec_add(mul(n[0], n[0]), mul(n[1], n[1])), mul(n[2], n[2])), 0.0);
  // Nearly parallel or collapsed links give a cross product close to zero. It is left unscaled
  // below the minimum length, which avoids dividing by a tiny number and leaves the factor near 0.
  if (!(l2 < 0.0)) {
    double l = x87_step::fsqrt(c, l2);
    if (l > ldf32(guest_data::NormaliseMinLength)) {
      double s = c.fprec_div(ldf32(guest_data::FloatOne), l);
      for (double& x : n) x = mul(x, s);
    }
  }
  Vec4f dir = GuestVec4{cloth + Cloth::kWindDirection}.load();
  // Every sum is rounded on its own, so the nesting from w up to x is part of the result;
  // regrouping can change the last bits.
  double f = c.fprec_add(
      mul(n[0], dir[0]),
      c.fprec_add(mul(n[1], dir[1]), c.fprec_add(mul(n[2], dir[2]), mul(n[3], dir[3]))));
  // Wind on either side of the cloth counts the same. For links along x and y the unit normal is
  // (0, 0, 1), and a wind of (0, 0, -1) gives -1, folded to 1.
  if (f < 0.0) f = c.fprec(0.0 - f);
  return f;
}

}  // namespace

// this = cloth. AL = 1 after a step, 0 when not built.
GUEST_FUNCTION(0x2094E0, Cloth_Step) {
  uint32_t cloth = c.g_ecx;
  bool world_shapes = (ld8(cloth + Cloth::kShapesInWorld) & 1u) != 0;
  {
    // The inner block ends the lifetimes of both guest locals before c.ret, on the goto path too.
    GuestLocal minv(c, 64);
    GuestLocal shape(c, Cloth::kShapeSize);
    matrix4_put_identity(minv.addr());
    if (world_shapes)
      c.icall_this(site(1), guest_addr::Matrix4_Inverse,
                   ld32(cloth + Cloth::kOwner) + ClothOwner::kMatrix, minv.addr());
    if (ld8(cloth + Cloth::kBuilt) == 0) {
      c.set_al(0);
      goto done;
    }
    uint32_t particles = ld32(cloth + Cloth::kParticles);
    uint32_t count = ld32(cloth + Cloth::kParticleCount);
    // Integration uses the forces stored by the previous step; those computed further down take
    // effect in the next one.
    for (uint32_t i = 0; i < count; ++i)
      c.icall_this(site(2), guest_addr::ClothParticle_Integrate,
                   particles + i * ClothParticle::kSize);
    uint32_t limits = ld32(cloth + Cloth::kLimitLinks + LimitLinkArray::kCount);
    uint32_t iterations = ld32(cloth + Cloth::kIterations);
    for (uint32_t it = 0; it < iterations; ++it) {
      for (uint32_t e = 0; e < ld32(cloth + Cloth::kLinkCount); ++e)
        c.icall_this(site(3), guest_addr::ClothLink_Relax,
                     ld32(cloth + Cloth::kLinks) + e * ClothLink::kSize);
      // Limited links move their particles in place, so each one sees the corrections of those
      // before it and the order affects the result.
      for (uint32_t e = 0; e < limits; ++e)
        c.icall_this(site(4), guest_addr::ClothLimitLink_Relax,
                     ld32(cloth + Cloth::kLimitLinks + LimitLinkArray::kElements) +
                         e * ClothLimitLink::kSize);
      uint32_t shapes = ld32(cloth + Cloth::kShapeCount);
      // With four iterations the shapes are tested in passes 0 and 3, with one iteration just
      // once. With none the loop body is never entered, so iterations - 1 is not evaluated.
      if (shapes != 0 && (it == 0 || it == iterations - 1)) {
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t p = particles + i * ClothParticle::kSize;
          if ((ld8(p + ClothParticle::kFlags) & ClothParticle::kPinned) != 0) continue;
          for (uint32_t j = 0; j < shapes; ++j) {
            // A fresh copy is taken for each particle and shape, so the conversion with the
            // inverse owner matrix works on the local and cannot build up in the cloth's own
            // array.
            guest_copy(shape.addr(), ld32(cloth + Cloth::kShapes) + j * Cloth::kShapeSize,
                       Cloth::kShapeSize);
            if (world_shapes)
              c.icall_this(site(5), guest_addr::Shape_DispatchByKind, shape.addr(), minv.addr());
            c.icall_this(site(6), guest_addr::ClothParticle_CollideShape, p, shape.addr(), 1u);
          }
        }
      }
    }
    bool wind = ld8(cloth + Cloth::kWindOn) != 0;
    // Runs once per step, ahead of the loop that reads the wind strength for each particle.
    if (wind) cloth_step_wind_strength(c, cloth);
    float gravity = ldf32(cloth + Cloth::kGravity);
    bool face = ld8(cloth + Cloth::kFramesWanted) != 0;
    // Each force is overwritten, not added to, so nothing carries over from the step before.
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t force = particles + i * ClothParticle::kSize + ClothParticle::kForce;
      Vec4f w = GuestVec4{cloth + Cloth::kWindLocal}.load();
      Vec4f f;
      if (!wind) {
        f = {0.0f, 0.0f - gravity, 0.0f, 0.0f};
      } else if (!face) {
        // The draw and the products stay on the x87 stack until each lane is stored.
        double j = c.fprec_sub(cloth_random(c), ldf32(cloth + Cloth::kWindJitter));
        float strength = ldf32(cloth + Cloth::kWindStrength);
        for (uint32_t l = 0; l < 4; ++l)
          f[l] = static_cast<float>(c.fprec_mul(j, c.fprec_mul(strength, w[l])));
        // The y lane is worked out again from its factors because f[1] has already been rounded to
        // a float; gravity has to join before that rounding.
        f[1] = static_cast<float>(
            c.fprec_add(c.fprec_mul(j, c.fprec_mul(strength, w[1])), 0.0f - gravity));
      } else {
        // In this mode the push is scaled by how the particle faces the wind, without the random
        // draw or a separate strength factor.
        double k = facing(c, cloth, i);
        for (uint32_t l = 0; l < 4; ++l) f[l] = static_cast<float>(c.fprec_mul(k, w[l]));
        f[1] = static_cast<float>(c.fprec_add(c.fprec_mul(k, w[1]), 0.0f - gravity));
      }
      GuestVec4{force}.store(f);
    }
    // Growth touches the ordinary links, not the limited ones, and the counter drops by one per
    // step until it reaches 0. A squared rest length of 4 with an increment of 0.5 becomes 2.5 *
    // 2.5 = 6.25.
    if (ld32(cloth + Cloth::kGrowthSteps) != 0) {
      uint32_t increments = ld32(cloth + Cloth::kRestGrowth);
      for (uint32_t e = 0; e < ld32(cloth + Cloth::kLinkCount); ++e) {
        uint32_t link = ld32(cloth + Cloth::kLinks) + e * ClothLink::kSize;
        // The root and the grown length stay on the x87 stack until the square is stored.
        float r2 = ldf32(link + ClothLink::kRestSq);
        // A negative square counts as length 0, which keeps a NaN root out of the rest length.
        double len = r2 < 0.0f ? 0.0 : x87_step::fsqrt(c, static_cast<double>(r2));
        double grown = c.fprec_add(len, ldf32(increments + 4 * e));
        stf32(link + ClothLink::kRestSq, static_cast<float>(c.fprec_mul(grown, grown)));
      }
      st32(cloth + Cloth::kGrowthSteps, ld32(cloth + Cloth::kGrowthSteps) - 1);
    }
    c.set_al(1);
  }
done:
  c.ret(0);
}

// this = cloth. AL = 1 when the frame ran through to the vertex write-back.
GUEST_FUNCTION(0x209E90, Cloth_Update) {
  uint32_t cloth = c.g_ecx;
  uint32_t owner = ld32(cloth + Cloth::kOwner);
  if (ld8(cloth + Cloth::kBuilt) == 0 ||
      (ld8(owner + ClothOwner::kVisibility) & ClothOwner::kHoldCloth) != 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // Suspension skips only the stepping; the vertex write-back below still runs with the particles
  // as they stand.
  if ((ld8(cloth + Cloth::kBaseFlags) & Cloth::kSuspended) == 0) {
    const float one = ldf32(guest_data::FloatOne);
    float acc = static_cast<float>(c.fprec_add(
        ldf32(cloth + Cloth::kTime),
        c.fprec_mul(ldf32(guest_data::BaseOverFrameRate), ldf32(cloth + Cloth::kStepsPerSecond))));
    stf32(cloth + Cloth::kTime, acc);
    // The stored time is measured in steps. With 0.25 left over and 2.5 gathered this frame, 2.75
    // gives two steps and 0.75 stays for the next frame.
    while (ldf32(cloth + Cloth::kTime) >= one) {
      // The unit is taken off before the step, so it is spent even when Cloth_Step reports 0.
      stf32(cloth + Cloth::kTime, ldf32(cloth + Cloth::kTime) - one);
      c.call_this(site(1), Cloth_Step, cloth);
      // AL still holds the 0 from Cloth_Step and serves as this function's result.
      if (c.al() == 0) {
        c.ret(0);
        return;
      }
    }
  }
  uint32_t entry = 0;
  uint32_t item = 0;
  if (owner != 0) {
    // The owner points at a node embedded in the item, so the node's offset is subtracted to reach
    // the item's start.
    item = ld32(owner + ClothOwner::kAttachments) - ClothOwnerItem::kNodeOffset;
    uint32_t data = ld32(item + ClothOwnerItem::kData);
    uint32_t table = data != 0 ? ld32(data + ClothOwnerItem::kDataTable) : 0;
    if (table != 0) {
      c.icall_this(site(2), guest_addr::DataTable20_FindEntryB, table,
                   ld32(item + ClothOwnerItem::kKey));
      entry = c.g_eax;
    }
  }
  // No owner, data, table or matching entry all end here with AL = 0. Steps already taken are
  // kept; only the write-back is left out.
  if (entry == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.vcall(site(3), cloth, Cloth::kSlotWriteVertices, entry, ld32(item + ClothOwnerItem::kRig));
  c.set_al(1);
  c.ret(0);
}
