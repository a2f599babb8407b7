// Posing of the node set's item models: each tagged node of an item takes one of the set's path
// frames, offset sideways by a small sine wobble and, first, scaled (item 3) or turned about Z
// (items 0..2). The node's pose hook picks the routine by its item index.
#include <cmath>

#include "title/game/float_objects/float_objects_shared.h"

namespace {

constexpr uint32_t kWideScale = 0x3FC00000u;  // 1.5

double posing_sin(GuestContext& c, double x) { return x87_step::fsin(c, x); }

void posing_identity(uint32_t m) {
  guest_fill32(m, 0, 16);
  for (uint32_t i = 0; i < 4; ++i) stf32(m + Matrix4::element(i, i), 1.0f);
}

// Walks the tagged records of the model: node matrix n = pre x (wobble(n) x frame n). wobble_t
// gives the wobble parameter of node n. A node without a matrix is skipped, and the walk ends
// after the set's sixteen frames (the guest would read past them).
template <class WobbleT>
void posing_walk(GuestContext& c, GuestSite site, uint32_t self, uint32_t model, uint32_t pre, uint32_t phase_a,
                 uint32_t phase_b, WobbleT wobble_t) {
  GuestLocal w(c, Matrix4::kSize);
  GuestLocal wf(c, Matrix4::kSize);
  GuestLocal out(c, Matrix4::kSize);
  c.icall_this(site(2), guest_addr::Object_FindRecord72, model, TaggedRecord::kTag, 0u);
  uint32_t rec = c.g_eax;
  for (uint32_t n = 0; rec != 0 && n < LinkedNodeSet::kFrameCount; ++n) {
    c.icall_this(site(3), guest_addr::Object_GetMatrixRecord, model, static_cast<uint32_t>(ld16(rec + TaggedRecord::kNodeIndex)));
    uint32_t node = c.g_eax;
    float t = static_cast<float>(wobble_t(n));
    c.call_this(site(4), LinkedNodeSet_BuildWobbleOffset, self, w.addr(), t, ldf32(self + phase_a), ldf32(self + phase_b));
    c.icall_std(site(5), guest_addr::Xgx_MatrixMultiply, wf.addr(), w.addr(),
                self + LinkedNodeSet::kFrames + Matrix4::kSize * n);
    c.icall_std(site(6), guest_addr::Xgx_MatrixMultiply, out.addr(), pre, wf.addr());
    if (node != 0) guest_copy(node, out.addr(), Matrix4::kSize);
    rec = ld32(rec + TaggedRecord::kNext);
  }
}

}  // namespace

// (out, t, phaseA, phaseB): out = the identity moved by (sin(phaseA + u) a e, sin(phaseB + u) a e)
// in x and y, u = t x the wobble rate, a the amplitude, e = t (or t (1 - t^2) for the wide set).
GUEST_FUNCTION(0x0E5DE0, LinkedNodeSet_BuildWobbleOffset) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  double t = c.arg_f32(1);
  double u = c.fprec(t * static_cast<double>(ldf32(guest_data::Float_31BA08)));
  float pa = static_cast<float>(c.fprec(static_cast<double>(c.arg_f32(2)) + u));
  float pb = static_cast<float>(c.fprec(static_cast<double>(c.arg_f32(3)) + u));
  double e = t;
  if ((ld32(self + LinkedNodeSet::kFlags) & LinkedNodeSet::kWide) != 0)
    e = c.fprec(t * c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) - c.fprec(t * t)));
  double amp = static_cast<double>(ldf32(self + LinkedNodeSet::kAmplitude));
  double x = c.fprec(c.fprec_mul(posing_sin(c, pa), amp) * e);
  double y = c.fprec(c.fprec_mul(posing_sin(c, pb), amp) * e);
  posing_identity(out);
  stf32(out + Matrix4::kTranslation + Vec4::kX, static_cast<float>(x));
  stf32(out + Matrix4::kTranslation + Vec4::kY, static_cast<float>(y));
  c.ret(16);
}

// (model): item 3's nodes, scaled 1.5 in x and y for the wide set; clears the running bit.
GUEST_FUNCTION(0x0E5E90, LinkedNodeSet_PoseScaledItem) {
  uint32_t self = c.g_ecx;
  uint32_t model = c.arg(0);
  uint32_t old = ld32(self + LinkedNodeSet::kFlags);
  st32(self + LinkedNodeSet::kFlags, old & ~LinkedNodeSet::kRunning);
  {
    GuestLocal s(c, Matrix4::kSize);
    posing_identity(s.addr());
    if ((old & LinkedNodeSet::kWide) != 0) {
      st32(s.addr() + Matrix4::element(0, 0), kWideScale);
      st32(s.addr() + Matrix4::element(1, 1), kWideScale);
    }
    double zero = static_cast<double>(ldf32(guest_data::FloatZero));
    posing_walk(c, site, self, model, s.addr(), LinkedNodeSet::kPhaseA3, LinkedNodeSet::kPhaseB3,
                [&](uint32_t n) {
                  double sn = posing_sin(
                      c, c.fprec_mul(static_cast<double>(n),
                                     static_cast<double>(ldf32(guest_data::Float_31B9EC))));
                  double v = zero < sn ? sn : 0.0;
                  return c.fprec_mul(v, static_cast<double>(ldf32(guest_data::FloatHalf)));
                });
  }
  c.ret(4);
}

// (model, k): item k's nodes turned about Z by pulse angle k, the wobble scaled by the set's
// length.
GUEST_FUNCTION(0x0E6100, LinkedNodeSet_PoseRotatedItem) {
  uint32_t self = c.g_ecx;
  uint32_t model = c.arg(0);
  uint32_t k = c.arg(1);
  double one = static_cast<double>(ldf32(guest_data::FloatOne));
  double y = c.fprec(static_cast<double>(ldf32(self + LinkedNodeSet::kDistance)) - one);
  double v = (y > static_cast<double>(ldf32(guest_data::FloatTwenty)) || std::isnan(y)) ? 20.0 : y;
  double w = c.fprec(v * static_cast<double>(ldf32(guest_data::Float_2F61A0)));
  if (w > one) {
    w = 1.0;
  } else if (w < static_cast<double>(ldf32(guest_data::FloatZero))) {
    w = 0.0;
  }
  {
    GuestLocal r(c, Matrix4::kSize);
    double a = ldf32(self + LinkedNodeSet::kPulseAngles + 4 * k);
    float ca = static_cast<float>(x87_step::fcos(c, a));
    float sa = static_cast<float>(posing_sin(c, a));
    posing_identity(r.addr());
    stf32(r.addr() + Matrix4::element(0, 0), ca);
    stf32(r.addr() + Matrix4::element(0, 1), sa);
    stf32(r.addr() + Matrix4::element(1, 0), -sa);
    stf32(r.addr() + Matrix4::element(1, 1), ca);
    posing_walk(
        c, site, self, model, r.addr(), LinkedNodeSet::kPhaseA, LinkedNodeSet::kPhaseB,
        [&](uint32_t n) {
          double sn =
              posing_sin(c, c.fprec_mul(static_cast<double>(n),
                                        static_cast<double>(ldf32(guest_data::Float_31B9EC))));
          return c.fprec(c.fprec_mul(sn, static_cast<double>(ldf32(guest_data::FloatHalf))) * w);
        });
  }
  c.ret(8);
}

// The pose hook of a LinkedNode: item 3 scaled, the others turned, on the node's set.
GUEST_FUNCTION(0x0E8B20, LinkedNode_PoseItem) {
  uint32_t self = c.g_ecx;
  uint32_t set = ld32(self + LinkedNode::kOwner);
  uint32_t model = ld32(self + LinkedNode::kModel);
  uint32_t index = ld32(self + LinkedNode::kIndex);
  if (index == LinkedNode::kScaledIndex) {
    c.call_this(site(1), LinkedNodeSet_PoseScaledItem, set, model);
  } else {
    c.call_this(site(2), LinkedNodeSet_PoseRotatedItem, set, model, index);
  }
  c.ret(0);
}
