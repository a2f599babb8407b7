// Building a cloth from chunk 3 of a model: particles at the model's points, one link per edge of
// the vertex graph, the limited links of the chunk's limit records and, on request, one pair of
// links per particle that spans its tangent frame (chosen by the link-pair score and turned to
// the side of the particle's model normal).
#include <array>

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace {

using Vec4f = std::array<float, 4>;

// A self-relative table of the model data, 0 when its offset is 0.
uint32_t relative(uint32_t field) { return guest_self_relative(field); }

uint32_t vertex_record(uint32_t chunk, uint32_t i) {
  return relative(chunk + ClothModelChunk3::kVertices + 4 * i);
}

uint32_t particle(uint32_t cloth, uint32_t i) {
  return ld32(cloth + Cloth::kParticles) + i * ClothParticle::kSize;
}

// The packed normal of a point: x and y signed 11-bit fields, z the top 10 bits, w = 0.
Vec4f unpack_normal(uint32_t packed) {
  float xy = ldf32(guest_data::PackedNormalScaleXY);
  float z = ldf32(guest_data::PackedNormalScaleZ);
  return {static_cast<float>(static_cast<int32_t>(packed << 21) >> 21) * xy,
          static_cast<float>(static_cast<int32_t>(packed << 10) >> 21) * xy,
          static_cast<float>(static_cast<int32_t>(packed) >> 22) * z, 0.0f};
}

// v scaled to unit length (all four lanes) when its x, y, z length is above the minimum.
Vec4f normalised(GuestContext& c, Vec4f v) {
  float sq = (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
  if (!(sq < 0.0f)) {
    float length = static_cast<float>(x87_step::fsqrt(c, static_cast<double>(sq)));
    if (length > ldf32(guest_data::NormaliseMinLength)) {
      float inv = ldf32(guest_data::FloatOne) / length;
      for (float& l : v) l = l * inv;
    }
  }
  return v;
}

float dot4(const Vec4f& a, const Vec4f& b) {
  return ((a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + a[3] * b[3];
}

float magnitude(float v) { return v < 0.0f ? 0.0f - v : v; }

}  // namespace

// this = one particle. EAX = this. Zero but the mass word, ONE.
GUEST_FUNCTION(0x20B180, ClothParticle_ctor) {
  uint32_t p = c.g_ecx;
  guest_fill32(p, 0u, ClothParticle::kSize / 4);
  st32(p + ClothParticle::kMass, ld32(guest_data::FloatOne));
  c.g_eax = p;
  c.ret(0);
}

// this = cloth; (link a, link b, normal*). Pops 12; ST0 = the score: the two unit link
// directions' |dot| plus each one's |dot| with the normal (0 best, 3 worst). The last sum on the
// x87 stack.
GUEST_FUNCTION(0x2084A0, Cloth_LinkPairScore) {
  uint32_t cloth = c.g_ecx;
  Vec4f n = GuestVec4{c.arg(2)}.load();
  Vec4f da = cloth_link_delta(cloth, lds32(c.arg_addr(0)));
  da[3] = 0.0f;
  da = normalised(c, da);
  Vec4f db = cloth_link_delta(cloth, lds32(c.arg_addr(1)));
  db[3] = 0.0f;
  db = normalised(c, db);
  float r1 = magnitude(dot4(da, db));
  float r2 = magnitude(dot4(da, n));
  float r3 = magnitude(dot4(db, n));
  float r12 = r1 + r2;
  c.fpush(c.fprec(static_cast<double>(r3) + static_cast<double>(r12)));
  c.ret(12);
}

// this = the array; (source*, n). Pops 8; EAX = the count before. Grows by the growth step until
// the elements fit, then copies n 32-byte elements to the end.
GUEST_FUNCTION(0x20B0F0, LimitLinkArray_Append) {
  uint32_t array = c.g_ecx;
  uint32_t src = c.arg(0);
  int32_t n = lds32(c.arg_addr(1));
  int32_t old = lds32(array + LimitLinkArray::kCount);
  int32_t want = old + n;
  int32_t capacity = lds32(array + LimitLinkArray::kCapacity);
  if (want > capacity) {
    int32_t step = lds32(array + LimitLinkArray::kGrowth);
    int32_t grown = capacity + step;
    while (want > 0 && grown < want) grown += step;
    c.icall_cdecl(site(1), guest_addr::MemRealloc, ld32(array + LimitLinkArray::kElements),
                  static_cast<uint32_t>(grown) * ClothLimitLink::kSize);
    st32(array + LimitLinkArray::kElements, c.g_eax);
    st32(array + LimitLinkArray::kCapacity, static_cast<uint32_t>(grown));
  }
  if (n > 0)
    guest_copy(ld32(array + LimitLinkArray::kElements) +
                   static_cast<uint32_t>(old) * ClothLimitLink::kSize,
               src, static_cast<uint32_t>(n) * ClothLimitLink::kSize);
  st32(array + LimitLinkArray::kCount, static_cast<uint32_t>(want));
  c.g_eax = static_cast<uint32_t>(old);
  c.ret(8);
}

// this = cloth; (model). Pops 4; EAX = 1, or 0 without chunk 3. One limited link per limit record
// between the particles it names, with lengths from the model's points.
GUEST_FUNCTION(0x20B200, Cloth_AddModelLimitLinks) {
  uint32_t cloth = c.g_ecx;
  uint32_t model = c.arg(0);
  c.icall_this(site(1), guest_addr::ChunkDirectory_Find, model, ClothModel::kChunk);
  uint32_t chunk = c.g_eax;
  if (chunk == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  uint32_t points = relative(model + ClothModel::kPoints);
  uint32_t records = relative(chunk + ClothModelChunk3::kLimits);
  uint32_t count = ld16(chunk + ClothModelChunk3::kLimitCount);
  const float one = ldf32(guest_data::FloatOne);
  {
    GuestLocal link(c, ClothLimitLink::kSize);
    for (uint32_t r = 0; r < count; ++r) {
      uint32_t rec = records + r * ClothLimitRecord::kSize;
      uint32_t a = ld16(rec + ClothLimitRecord::kA);
      uint32_t b = ld16(rec + ClothLimitRecord::kB);
      Vec4f pa = GuestVec4{points + a * ClothModel::kPointSize}.load();
      Vec4f pb = GuestVec4{points + b * ClothModel::kPointSize}.load();
      float dx = pa[0] - pb[0];
      float dy = pa[1] - pb[1];
      float dz = pa[2] - pb[2];
      float rest = (dx * dx + dy * dy) + dz * dz;
      float length =
          !(rest < 0.0f) ? static_cast<float>(x87_step::fsqrt(c, static_cast<double>(rest))) : 0.0f;
      float t = one - ldf32(rec + ClothLimitRecord::kSlack);
      float max = ldf32(rec + ClothLimitRecord::kMaxFactor) * length;
      float min = ldf32(rec + ClothLimitRecord::kMinFactor) * length;
      st32(link + ClothLimitLink::kA, particle(cloth, a));
      st32(link + ClothLimitLink::kB, particle(cloth, b));
      stf32(link + ClothLimitLink::kRestSq, rest);
      stf32(link + ClothLimitLink::kStiffness, (t * t) * t);
      stf32(link + ClothLimitLink::kMaxSq, max * max);
      stf32(link + ClothLimitLink::kMinSq, min * min);
      st32(link + ClothLimitLink::kKind, ld32(rec + ClothLimitRecord::kKind));
      st8(link + ClothLimitLink::kEnabled, 1);
      c.call_this(site(2), LimitLinkArray_Append, cloth + Cloth::kLimitLinks, link.addr(), 1u);
    }
  }
  c.g_eax = 1;
  c.ret(4);
}

namespace {

// The frame pair of particle p takes link e when it still has room, or when e makes a pair with a
// lower score than the pair's best (keeping first, or replacing it on equal scores).
void update_frame_pair(GuestContext& c, GuestSite site, uint32_t cloth, uint32_t scores, uint32_t p,
                       int32_t e, uint32_t normal) {
  uint32_t pair = ld32(cloth + Cloth::kFramePairs) + p * ClothFramePair::kSize;
  uint32_t best = scores + 4 * p;
  int32_t first = lds32(pair + ClothFramePair::kFirst);
  int32_t second = lds32(pair + ClothFramePair::kSecond);
  if (first < 0) {
    st32(pair + ClothFramePair::kFirst, static_cast<uint32_t>(e));
    return;
  }
  if (second < 0) {
    st32(pair + ClothFramePair::kSecond, static_cast<uint32_t>(e));
    c.call_this(site(5), Cloth_LinkPairScore, cloth, static_cast<uint32_t>(first),
                static_cast<uint32_t>(e), normal);
    stf32(best, static_cast<float>(c.fpop()));
    return;
  }
  c.call_this(site(6), Cloth_LinkPairScore, cloth, static_cast<uint32_t>(first),
              static_cast<uint32_t>(e), normal);
  double s1 = c.fpop();
  c.call_this(site(7), Cloth_LinkPairScore, cloth, static_cast<uint32_t>(e),
              static_cast<uint32_t>(second), normal);
  double s2 = c.fpop();
  double b = static_cast<double>(ldf32(best));
  if (s1 < b || s2 < b) {
    if (s1 < s2) {
      st32(pair + ClothFramePair::kSecond, static_cast<uint32_t>(e));
      stf32(best, static_cast<float>(s1));
    } else {
      st32(pair + ClothFramePair::kFirst, static_cast<uint32_t>(e));
      stf32(best, static_cast<float>(s2));
    }
  }
}

}  // namespace

// this = cloth; (model, frames wanted). Pops 8; EAX = 1 when built, 0 without the model's chunk
// 3, its vertices or its point table.
GUEST_FUNCTION(0x20B3D0, Cloth_BuildFromModel) {
  uint32_t cloth = c.g_ecx;
  uint32_t model = c.arg(0);
  uint8_t frames = static_cast<uint8_t>(c.arg(1));
  if (model == 0 || (ld16(model + ClothModel::kChunkMask) & (1u << ClothModel::kChunk)) == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_this(site(1), guest_addr::ChunkDirectory_Find, model, ClothModel::kChunk);
  uint32_t chunk = c.g_eax;
  if (chunk == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  uint32_t n = ld16(chunk + ClothModelChunk3::kVertexCount);
  st32(cloth + Cloth::kParticleCount, n);
  if (n == 0) {
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  c.icall_cdecl(site(2), guest_addr::MemAlloc, n * ClothParticle::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0)
    c.icall_std(site(3), guest_addr::Crt_ArrayConstruct, block, ClothParticle::kSize, n,
                guest_addr::ClothParticle_ctor);
  st32(cloth + Cloth::kParticles, block);
  uint32_t points = relative(model + ClothModel::kPoints);
  if (points == 0) {
    c.icall_cdecl(site(4), guest_addr::MemFree, block);
    c.g_eax = 0;
    c.ret(8);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t rec = vertex_record(chunk, i);
    uint32_t point = points + ld16(rec + ClothVertexRecord::kVertex) * ClothModel::kPointSize;
    uint32_t p = particle(cloth, i);
    GuestVec4{p + ClothParticle::kPosition}.copy_from(GuestVec4{point});
    GuestVec4{p + ClothParticle::kPrevious}.copy_from(GuestVec4{point});
    guest_fill32(p + ClothParticle::kForce, 0u, 4);
    if ((ld8(rec + ClothVertexRecord::kFlags) & ClothVertexRecord::kPinned) != 0)
      st32(p + ClothParticle::kFlags, ld32(p + ClothParticle::kFlags) | ClothParticle::kPinned);
  }
  uint32_t edges = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t rec = vertex_record(chunk, i);
    uint32_t own = ld16(rec + ClothVertexRecord::kVertex);
    for (uint32_t k = 0; k < ld16(rec + ClothVertexRecord::kNeighbourCount); ++k)
      if (ld16(rec + ClothVertexRecord::kNeighbours + 2 * k) > own) ++edges;
  }
  st32(cloth + Cloth::kLinkCount, edges);
  const uint32_t one = ld32(guest_data::FloatOne);
  c.icall_cdecl(site(8), guest_addr::MemAlloc, edges * ClothLink::kSize, 0u);
  uint32_t links = c.g_eax;
  if (links != 0) {
    for (uint32_t e = 0; e < edges; ++e) {
      uint32_t link = links + e * ClothLink::kSize;
      st32(link + ClothLink::kA, 0);
      st32(link + ClothLink::kB, 0);
      stf32(link + ClothLink::kRestSq, 0.0f);
      st32(link + ClothLink::kStiffness, one);
    }
  }
  st32(cloth + Cloth::kLinks, links);
  st8(cloth + Cloth::kFramesWanted, frames);
  uint32_t scores = 0;
  if (frames != 0) {
    c.icall_cdecl(site(9), guest_addr::MemAlloc, n * ClothFramePair::kSize, 0u);
    st32(cloth + Cloth::kFramePairs, c.g_eax);
    c.icall_cdecl(site(10), guest_addr::MemAlloc, n * 4, 0u);
    scores = c.g_eax;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t pair = ld32(cloth + Cloth::kFramePairs) + i * ClothFramePair::kSize;
      st32(pair + ClothFramePair::kFirst, 0xFFFFFFFFu);
      st32(pair + ClothFramePair::kSecond, 0xFFFFFFFFu);
      st32(scores + 4 * i, ld32(guest_data::LargeDistanceSentinel));
    }
  }
  const float eps = ldf32(guest_data::NormaliseMinLength);
  {
    GuestLocal normal(c, 16);
    uint32_t e = 0;
    for (uint32_t i = 0; i < ld32(cloth + Cloth::kParticleCount); ++i) {
      // The normal of point i by ordinal (not by the record's vertex index).
      GuestVec4{normal.addr()}.store(normalised(
          c, unpack_normal(ld32(points + i * ClothModel::kPointSize + ClothModel::kPointNormal))));
      uint32_t rec = vertex_record(chunk, i);
      uint32_t own = ld16(rec + ClothVertexRecord::kVertex);
      for (uint32_t k = 0; k < ld16(rec + ClothVertexRecord::kNeighbourCount); ++k) {
        uint32_t m = ld16(rec + ClothVertexRecord::kNeighbours + 2 * k);
        if (m <= own) continue;
        uint32_t j = m;
        for (uint32_t q = 0; q < n; ++q)
          if (ld16(vertex_record(chunk, q) + ClothVertexRecord::kVertex) == m) j = q;
        if (j >= ld32(cloth + Cloth::kParticleCount)) continue;
        uint32_t link = links + e * ClothLink::kSize;
        uint32_t pa = particle(cloth, i);
        uint32_t pb = particle(cloth, j);
        st32(link + ClothLink::kA, pa);
        st32(link + ClothLink::kB, pb);
        Vec4f a = GuestVec4{pa + ClothParticle::kPosition}.load();
        Vec4f b = GuestVec4{pb + ClothParticle::kPosition}.load();
        float dx = b[0] - a[0];
        float dy = b[1] - a[1];
        float dz = b[2] - a[2];
        float rest = (dx * dx + dy * dy) + dz * dz;
        if (rest < eps) rest = eps;
        stf32(link + ClothLink::kRestSq, rest);
        if (frames != 0) {
          update_frame_pair(c, site, cloth, scores, i, static_cast<int32_t>(e), normal.addr());
          update_frame_pair(c, site, cloth, scores, j, static_cast<int32_t>(e), normal.addr());
        }
        ++e;
      }
    }
  }
  c.call_this(site(11), Cloth_AddModelLimitLinks, cloth, model);
  if (frames != 0) {
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t point = points + ld16(vertex_record(chunk, i) + ClothVertexRecord::kVertex) *
                                    ClothModel::kPointSize;
      Vec4f nv = unpack_normal(ld32(point + ClothModel::kPointNormal));
      uint32_t pair = ld32(cloth + Cloth::kFramePairs) + i * ClothFramePair::kSize;
      int32_t first = lds32(pair + ClothFramePair::kFirst);
      int32_t second = lds32(pair + ClothFramePair::kSecond);
      Vec4f df = cloth_link_delta(cloth, first);
      Vec4f ds = cloth_link_delta(cloth, second);
      float cx = df[1] * ds[2] - df[2] * ds[1];
      float cy = df[2] * ds[0] - df[0] * ds[2];
      float cz = df[0] * ds[1] - df[1] * ds[0];
      float side = (cx * nv[0] + cy * nv[1]) + cz * nv[2];
      if (side < 0.0f) {
        st32(pair + ClothFramePair::kFirst, static_cast<uint32_t>(second));
        st32(pair + ClothFramePair::kSecond, static_cast<uint32_t>(first));
      }
    }
  }
  uint32_t owner = ld32(cloth + Cloth::kOwner);
  st8(owner + ClothOwner::kCullMode, 1);
  st8(owner + ClothOwner::kVisibility, 0);
  st8(cloth + Cloth::kBuilt, 1);
  if (scores != 0) c.icall_cdecl(site(12), guest_addr::MemFree, scores);
  c.g_eax = 1;
  c.ret(8);
}
