// A portal seen from the camera: rejected outside the view volume, beyond its distance limit or
// from the wrong side, else its projected bounding rectangle cut to the rectangle looked through.
// Beside it, the distance from a point to the nearest point of a point-list object.
#include <algorithm>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/draw_helpers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/platform.h"

namespace {

// Both routines work on guest memory and keep no state between calls. The projection runs the four
// corners through WorldViewAuxA first, for the plane, distance and depth tests, and only a portal
// wholly in front of the eye goes on to WorldViewAuxB, the divide by W and the facing test. The
// point-list routine is independent of it and hands its result back on the x87 stack instead of in
// EAX.
constexpr uint32_t kAllCorners = 0x01010101;
constexpr uint32_t kPlaneCount = 6;

}  // namespace

// EAX is 1 when something remains visible. A portal rejected early or seen from the wrong side
// leaves out untouched, but an empty intersection is still written before 0 is returned, so out
// counts only when EAX is 1.
GUEST_FUNCTION(0x1D3D40, Portal_ProjectToScreenRect) {
  uint32_t portal = c.arg(0);
  uint32_t link = c.arg(1);
  uint32_t in = c.arg(2);
  uint32_t out = c.arg(3);
  uint32_t visible = 0;
  {
    GuestLocal frame(c, 2 * Matrix4::kSize + 2 * ::Vec4::kSize, 4);
    uint32_t clip = frame.addr(), screen = clip + Matrix4::kSize;
    uint32_t v = screen + Matrix4::kSize, t = v + ::Vec4::kSize;
    guest_copy(clip, guest_data::WorldViewAuxA, Matrix4::kSize);
    guest_copy(screen, guest_data::WorldViewAuxB, Matrix4::kSize);
    auto transform = [&](uint32_t k, uint32_t matrix, uint32_t ret) {
      guest_copy(v, portal + PortalRecord::kCorners + k * PortalRecord::kCornerSize, 3 * 4);
      // A stored corner has three floats, so W must be set to one for the matrix translation to
      // apply.
      st32(v + ::Vec4::kW, ld32(guest_data::FloatOne));
      c.icall_std(ret, guest_addr::Xgx_VectorTransform, t, v, matrix);
    };
    uint32_t code = 0;
    float zmin = ldf32(guest_data::Float_338B24), zmax = 0.0f;
    for (uint32_t k = 0; k < PortalRecord::kCornerCount; ++k) {
      transform(k, clip, site(1));
      float x = ldf32(t + ::Vec4::kX), y = ldf32(t + ::Vec4::kY), z = ldf32(t + ::Vec4::kZ);
      float w = ldf32(t + ::Vec4::kW);
      float a = std::fabs(w);
      // For positive W this is 0, so the accepted range on each axis is 0 to W, not -W to W; for
      // negative W it is 2W.
      float lo = w - a;
      uint32_t bits = 0;
      if (x < lo) {
        bits |= 0x02;
      } else if (x > a) {
        bits |= 0x01;
      }
      if (y < lo) {
        bits |= 0x08;
      } else if (y > a) {
        bits |= 0x04;
      }
      if (z < lo) {
        bits |= 0x20;
      } else if (z > a) {
        bits |= 0x10;
      }
      // Each corner owns one byte of the code, with two plane bits per axis.
      code |= bits << (8 * k);
      if (z < zmin) zmin = z;
      if (z > zmax) zmax = z;
    }
    float limit = ldf32(portal + PortalRecord::kDistanceLimit);
    // A limit below 1.0 means no limit; otherwise even the nearest corner must lie beyond it.
    bool rejected = limit >= 1.0f && zmin > limit;
    for (uint32_t i = 0; i < kPlaneCount && !rejected; ++i) {
      // Rejection needs all four corners outside the same plane. With W = 2, x = 3, 4, 4, 3 gives
      // 0x01010101 and is rejected, while x = -3, 4, 4, -3 gives 0x02010102 and is kept.
      if ((code & (kAllCorners << i)) == (kAllCorners << i)) rejected = true;
    }
    // A corner at or behind depth zero has no usable projection, so the whole incoming rectangle
    // passes through, near and far included.
    if (!rejected && !(zmin > 0.0f)) {
      guest_copy(out, in, ScreenRect::kSize);
      visible = 1;
    } else if (!rejected) {
      uint32_t display = ld32(guest_data::RendererObject);
      float width = static_cast<float>(ld16(display + ViewerRenderer::kScreenWidth));
      float height = static_cast<float>(ld16(display + ViewerRenderer::kScreenHeight));
      float ox = static_cast<float>(lds32(guest_data::ScreenOffsetX));
      float oy = static_cast<float>(lds32(guest_data::ScreenOffsetY));
      float xmin = width, ymin = height, xmax = 0.0f, ymax = 0.0f;
      float px[4], py[4];
      for (uint32_t k = 0; k < PortalRecord::kCornerCount; ++k) {
        transform(k, screen, site(2));
        // The reciprocal and the products stay on the x87 stack; the point is stored.
        const double r = c.fprec(1.0 / static_cast<double>(ldf32(t + ::Vec4::kW)));
        px[k] = static_cast<float>(c.fprec_sub(c.fprec_mul(ldf32(t + ::Vec4::kX), r), ox));
        py[k] = static_cast<float>(c.fprec_sub(c.fprec_mul(ldf32(t + ::Vec4::kY), r), oy));
        xmin = std::min(xmin, px[k]);
        ymin = std::min(ymin, py[k]);
        xmax = std::max(xmax, px[k]);
        ymax = std::max(ymax, py[k]);
      }
      // The two products are compared as the x87 holds them.
      auto diff = [&](float u, float v) { return c.fprec(static_cast<double>(u) - v); };
      // Compares the two halves of the cross product of the edges meeting at corner 1. For (0,0),
      // (1,0), (1,1), fa = 1 x -1 = -1 and fb = 0, so it is facing; a tie counts as not facing.
      const double fa = c.fprec_mul(diff(px[1], px[0]), diff(py[1], py[2]));
      const double fb = c.fprec_mul(diff(px[1], px[2]), diff(py[1], py[0]));
      bool facing = fa < fb;
      bool side = ld8(link + CellLink::kSide) != 0;
      if (facing == side) {
        stf32(out + ScreenRect::kLeft, std::max(ldf32(in + ScreenRect::kLeft), xmin));
        stf32(out + ScreenRect::kTop, std::max(ldf32(in + ScreenRect::kTop), ymin));
        stf32(out + ScreenRect::kRight, std::min(ldf32(in + ScreenRect::kRight), xmax));
        stf32(out + ScreenRect::kBottom, std::min(ldf32(in + ScreenRect::kBottom), ymax));
        stf32(out + ScreenRect::kNear, zmin);
        stf32(out + ScreenRect::kFar, zmax);
        // Touching edges still count as visible: left equal to right passes.
        visible = ldf32(out + ScreenRect::kLeft) > ldf32(out + ScreenRect::kRight) ||
                          ldf32(out + ScreenRect::kBottom) < ldf32(out + ScreenRect::kTop)
                      ? 0
                      : 1;
      }
    }
  }
  c.g_eax = visible;
  c.ret(16);
}

// The starting value caps the squared distance, so an empty list yields its root.
GUEST_FUNCTION(0x1D3900, PointList_NearestDistance) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  float m = ldf32(guest_data::Float_338B20);
  for (int32_t i = 0; i < lds32(self + PointListObject::kCount); ++i) {
    uint32_t q = ld32(ld32(self + PointListObject::kPoints) + 4 * static_cast<uint32_t>(i));
    float s = 0.0f;
    for (uint32_t k = 0; k < 4; ++k) {
      float d = ldf32(q + 4 * k) - ldf32(point + 4 * k);
      s += d * d;
    }
    // Written negated so that an unordered comparison also replaces m.
    if (!(s >= m)) m = s;
  }
  // A negative or NaN m gives 0 rather than reaching the root.
  if (m >= 0.0f) {
    c.fpush(static_cast<double>(m));
    x87_op_fsqrt(c);
  } else {
    c.fpush(0.0);
  }
  c.ret(4);
}
