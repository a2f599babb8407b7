// The package viewer's view control: pad sticks and buttons, the pointer and the held requests
// zoom the image page, fly the camera on the camera page, turn and move the preview on the other
// pages, and step the entry with auto-repeat; the view matrix is rebuilt on every call.
#include <array>

#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

using Vec4 = std::array<float, 4>;

constexpr uint32_t kImagePage = 0x7000;
constexpr uint32_t kCameraPage = 0x4000;
constexpr uint32_t kRotationMode = 2;
// A motion across the whole window size counts as half a turn.
constexpr int32_t kHalfTurnDegrees = 180;
constexpr uint32_t kStepButtonA = 1u << 0;
constexpr uint32_t kStepButtonB = 1u << 1;
constexpr uint32_t kPreviousButton = 1u << 20;
constexpr uint32_t kNextButton = 1u << 22;
constexpr uint32_t kEyeBit = 1;
constexpr uint32_t kTargetBit = 2;

Vec4 load4(uint32_t at) { return GuestVec4{at}.load(); }

// v x m through the graphics library's four-component transform.
Vec4 transform(GuestContext& c, uint32_t ret, const Vec4& v, uint32_t m) {
  // The library routine takes addresses, so the vector goes through two temporary 16-byte blocks
  // in guest memory.
  GuestLocal in(c, 16, 4);
  GuestLocal out(c, 16, 4);
  GuestVec4{in.addr()}.store(v);
  c.icall_std(ret, guest_addr::Xgx_VectorTransform, out.addr(), in.addr(), m);
  return load4(out.addr());
}

// a x b into out through the graphics library's 4x4 product.
void multiply(GuestContext& c, uint32_t ret, uint32_t out, uint32_t a, uint32_t b) {
  c.icall_std(ret, guest_addr::Xgx_MatrixMultiply, out, a, b);
}

// The pointer's drag motion in the world: (q1 - q0) of the pointer now and at the last call, both
// through the inverse of P x V; the previous position becomes the pointer's.
std::array<double, 2> drag_motion(GuestContext& c, GuestSite site, uint32_t self, float u) {
  // The two positions are carried into the world with z = 0 and w = u. The results are not divided
  // by w; the callers scale them by a depth from model_depth instead.
  uint32_t pointer = ld32(guest_data::PointerInputObject);
  int32_t px = lds32(pointer + PointerInput::kX), py = lds32(pointer + PointerInput::kY);
  Vec4 p1 = {static_cast<float>(px), static_cast<float>(py), 0.0f, u};
  Vec4 p0 = {static_cast<float>(lds32(self + PackageViewer::kPointerX)),
             static_cast<float>(lds32(self + PackageViewer::kPointerY)), 0.0f, u};
  GuestLocal pv(c, 64, 4);
  GuestLocal ivp(c, 64, 4);
  multiply(c, site(10), pv.addr(), guest_data::AuxMatrixB, guest_data::ViewMatrix);
  c.icall_this(site(11), guest_addr::Matrix4_Inverse, pv.addr(), ivp.addr());
  Vec4 q1 = transform(c, site(12), p1, ivp.addr());
  Vec4 q0 = transform(c, site(13), p0, ivp.addr());
  // Saved after p0 has been read, so the next call measures its motion from this position.
  st32(self + PackageViewer::kPointerX, static_cast<uint32_t>(px));
  st32(self + PackageViewer::kPointerY, static_cast<uint32_t>(py));
  return {c.fprec_sub(q1[0], q0[0]), c.fprec_sub(q1[1], q0[1])};
}

// The z of (0, 0, z, u) x the model matrix.
double model_depth(GuestContext& c, uint32_t ret, uint32_t self, float z, float u) {
  // For row vectors this is z times the matrix's third diagonal element plus its z translation.
  // With the identity that PackageViewer_RebuildPage stores, z comes back unchanged.
  return transform(c, ret, {0.0f, 0.0f, z, u}, self + PackageViewer::kMatrix1)[2];
}

// The pointer turn: degrees-to-angle factor x trunc(motion x degrees / size) (0 for a window
// without size, which would divide by zero).
double pointer_turn(GuestContext& c, int32_t motion, int32_t degrees, int32_t size) {
  // Multiplied as unsigned so that an overflow wraps instead of being undefined.
  int32_t product = static_cast<int32_t>(static_cast<uint32_t>(motion) * static_cast<uint32_t>(degrees));
  // Besides a zero size, INT32_MIN / -1 is caught, since its result does not fit. The division
  // drops the fraction: in a window 640 wide, a motion of 10 gives 1800 / 640 = 2 degrees, and a
  // motion of 3 gives 540 / 640 = 0, no turn at all.
  int32_t q = size == 0 ? 0 : (size == -1 && product == INT32_MIN ? INT32_MIN : product / size);
  return c.fprec(static_cast<double>(ldf32(guest_data::FloatDegreesToRadians)) *
                 static_cast<double>(static_cast<float>(q)));
}

// The rotation matrix of three angles in the routine's rotation order, into out.
void rotation(GuestContext& c, uint32_t ret, uint32_t out, float x, float y, float z) {
  GuestLocal angles(c, 16, 4);
  GuestVec4{angles.addr()}.store({x, y, z, 0.0f});
  c.icall_this(ret, guest_addr::BuildRotationMatrix, out, angles.addr(), kRotationMode);
}

void print_vector(GuestContext& c, uint32_t ret, uint32_t view, uint32_t format, const Vec4& v) {
  c.icall_cdecl(ret, guest_addr::Debug_Printf, view, format, static_cast<double>(v[0]),
                static_cast<double>(v[1]), static_cast<double>(v[2]), static_cast<double>(v[3]));
}

}  // namespace

// Applies the input to the preview and its view (only while the viewer is on the renderer), then
// rebuilds the view matrix and consumes the pointer motion. AL = 1.
GUEST_FUNCTION(0x1C9780, PackageViewer_ControlView) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Window_IsInRendererTree, self);  // Renderer_HasItem
  // A viewer that is not on the renderer ignores all input, but the view matrix and the pointer
  // motion are still dealt with at the end.
  if (c.al() != 0) {
    uint32_t kind = ld32(self + PackageViewer::kPageKind);
    // This one value serves both as the w of points and as the amount added to the hold counters
    // per call.
    float u = ldf32(guest_data::FloatOne);
    uint32_t pad = ld32(guest_data::PadManagerObject);
    uint32_t held = ld32(pad + PadManagerBase::kHeld);
    uint32_t analog = pad + PadManagerBase::kAnalog;
    double left_x = ldf32(analog + PadAnalogRecord::kLeftX), left_y = ldf32(analog + PadAnalogRecord::kLeftY);
    double right_x = ldf32(analog + PadAnalogRecord::kRightX), right_y = ldf32(analog + PadAnalogRecord::kRightY);
    // The request bytes are set by a press and cleared by its release, so each acts on every call
    // in between.
    bool drag = ld8(self + PackageViewer::kDragRequest) != 0;
    bool turn = ld8(self + PackageViewer::kRotateRequest) != 0;
    bool step_a = ld8(self + PackageViewer::kZoomRequestA) != 0;  // +1330
    bool step_b = ld8(self + PackageViewer::kZoomRequestB) != 0;  // +1331
    int32_t motion_x = lds32(self + PackageViewer::kPointerMotionX);
    int32_t motion_y = lds32(self + PackageViewer::kPointerMotionY);
    int32_t width = lds32(self + ViewerPage::kWindowWidth), height = lds32(self + ViewerPage::kWindowHeight);
    uint32_t view = self + PackageViewer::kViewMember;
    uint32_t eye_at = view + ViewerViewMember::kEye, target_at = view + ViewerViewMember::kTarget;
    Vec4 eye = load4(eye_at);

    // Zooms by a fixed step per call. When both requests are held, step_a wins. The lower bound is
    // 1, so from 1.5 a step of one half down gives 1.0, and another leaves it there. This page
    // then goes on into the general branch below, because its kind is not the camera page's.
    if (kind == kImagePage) {
      double scale = ldf32(self + PackageViewer::kImageScale);
      double step = ldf32(guest_data::FloatHalf);
      if (step_a) {
        scale = c.fprec_add(scale, step);
        double upper = ldf32(guest_data::Float_2FD964);
        if (!(scale < upper)) scale = upper;
      } else if (step_b) {
        scale = c.fprec_sub(scale, step);
        double lower = ldf32(guest_data::FloatOne);
        if (scale < lower) scale = lower;
      }
      stf32(self + PackageViewer::kImageScale, static_cast<float>(scale));
    }

    if (kind == kCameraPage) {
      double c2088 = ldf32(guest_data::FloatTwo), c6b50 = ldf32(guest_data::Float_2F6B50);
      double c1a64 = ldf32(guest_data::Float_311A64);
      GuestLocal vinv(c, 64, 4);
      // The inverse of the view turns directions seen from the camera back into world directions;
      // both the move and the turn below use it.
      c.icall_this(site(2), guest_addr::Matrix4_Inverse3x3, guest_data::ViewMatrix,
                   vinv.addr());  // Matrix4_InverseAffine
      double dx, dy;
      // A drag replaces the stick for movement and, further down, a turn request replaces the
      // other stick; the two inputs are not added.
      if (!drag) {
        dx = left_x;
        dy = left_y;
      } else {
        auto d = drag_motion(c, site, self, u);
        double s = model_depth(c, site(3), self, eye[2], u);
        dx = c.fprec_mul(c.fprec_mul(d[0], s), c2088);
        dy = c.fprec_mul(c.fprec_mul(d[1], s), c2088);
      }
      double rx, ry;
      if (!turn) {
        rx = c.fprec_mul(right_x, c1a64);
        ry = c.fprec_mul(right_y, c1a64);
      } else {
        rx = pointer_turn(c, motion_x, kHalfTurnDegrees, width);
        ry = pointer_turn(c, motion_y, -kHalfTurnDegrees, height);
      }
      double z1 = model_depth(c, site(4), self, -eye[2], u);
      // A zoom request overrides the forward motion from stick or drag, and step_a, tested last,
      // wins. With the first matrix at identity, z1 is -eye[2], so step_b gives -1 and step_a
      // gives +1 whatever the eye's distance.
      if (step_b) dy = c.fprec_div(z1, eye[2]);
      if (step_a) dy = -c.fprec_div(z1, eye[2]);
      // The vector has w = 0, so a translation in the matrix cannot affect it. Its y is 0, so the
      // camera moves sideways and forwards in its own frame.
      Vec4 move = transform(c, site(5),
                            {static_cast<float>(c.fprec_mul(dx, c2088)), 0.0f,
                             static_cast<float>(c.fprec_mul(dy, c6b50)), 0.0f},
                            vinv.addr());
      GuestLocal r(c, 64, 4);
      GuestLocal rv(c, 64, 4);
      GuestLocal w(c, 64, 4);
      rotation(c, site(6), r.addr(), static_cast<float>(-ry), static_cast<float>(rx), 0.0f);
      multiply(c, site(7), rv.addr(), r.addr(), vinv.addr());
      // For row vectors, view x (rotation x inverse view) takes a world offset into the camera's
      // frame, turns it there and brings it back, so the turn is about the camera's axes and not
      // the world's.
      multiply(c, site(8), w.addr(), guest_data::ViewMatrix, rv.addr());
      Vec4 target = load4(target_at);
      Vec4 offset;
      // Taken before the eye moves, since it must be the old line of sight that is turned.
      for (int i = 0; i < 4; ++i) offset[i] = static_cast<float>(c.fprec_sub(target[i], eye[i]));
      Vec4 turned = transform(c, site(9), offset, w.addr());
      for (int i = 0; i < 4; ++i) eye[i] = static_cast<float>(c.fprec_add(eye[i], move[i]));
      GuestVec4{eye_at}.store(eye);
      uint8_t print = ld8(view + ViewerViewMember::kPrintFlags);
      if ((print & kEyeBit) != 0) print_vector(c, site(14), view, guest_data::TextDebugEyeFormat, eye);
      // The target is rebuilt from the new eye, so moving the camera carries its target along.
      // With eye (0, 1, -5), target (0, 1, 0), no turn and a move of (1, 0, 0), they become (1, 1,
      // -5) and (1, 1, 0).
      for (int i = 0; i < 4; ++i) target[i] = static_cast<float>(c.fprec_add(eye[i], turned[i]));
      GuestVec4{target_at}.store(target);
      if ((print & kTargetBit) != 0) print_vector(c, site(15), view, guest_data::TextDebugTargetFormat, target);
    } else {
      double c0aa4 = ldf32(guest_data::Float_2F0AA4), cf594 = ldf32(guest_data::Float_2FF594);
      double c84e4 = ldf32(guest_data::Float_3384E4);
      double dx, dy, dz;
      if (!drag) {
        dx = c.fprec_mul(left_x, c0aa4);
        dy = c.fprec_mul(left_y, cf594);
        // Each held button adds its own constant, so holding both gives the sum of the two.
        dz = c.fprec_add(c.fprec_mul((held & kStepButtonB) != 0 ? 1.0 : 0.0, cf594),
                         c.fprec_mul((held & kStepButtonA) != 0 ? 1.0 : 0.0, c0aa4));
      } else {
        auto d = drag_motion(c, site, self, u);
        double s = model_depth(c, site(3), self, -eye[2], u);
        dx = c.fprec_mul(d[0], s);
        dy = c.fprec_mul(d[1], s);
        // A drag moves the preview in the screen plane and leaves its depth alone.
        dz = 0.0;
      }
      double a0, a1;
      if (!turn) {
        a0 = c.fprec_mul(right_y, c84e4);
        a1 = c.fprec_mul(right_x, c84e4);
      } else {
        a1 = pointer_turn(c, motion_x, -kHalfTurnDegrees, width);
        a0 = pointer_turn(c, motion_y, -kHalfTurnDegrees, height);
      }
      double z1 = model_depth(c, site(4), self, -eye[2], u);
      // The zoom requests replace the depth motion from buttons or drag. Here the signs are the
      // reverse of the camera page's: at identity step_b gives +1 and step_a gives -1.
      if (step_b) dz = -c.fprec_div(z1, eye[2]);
      if (step_a) dz = c.fprec_div(z1, eye[2]);
      GuestLocal r(c, 64, 4);
      GuestLocal product(c, 64, 4);
      rotation(c, site(6), r.addr(), static_cast<float>(a0), static_cast<float>(a1), 0.0f);
      // The new turn is multiplied on the right of the rotation collected so far, so it applies
      // after the earlier turns. The product needs its own buffer because the second matrix is
      // also an input.
      multiply(c, site(7), product.addr(), self + PackageViewer::kMatrix2, r.addr());
      guest_copy(self + PackageViewer::kMatrix2, product.addr(), 64);
      GuestLocal t(c, 64, 4);
      viewer_put_identity(t.addr(), ld32(guest_data::FloatOne));
      // Byte 48 is the fourth row, which holds the translation for row vectors; u keeps the corner
      // element at one.
      GuestVec4{t.addr() + 48}.store({static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dz), u});
      multiply(c, site(8), product.addr(), t.addr(), self + PackageViewer::kMatrix1);
      guest_copy(self + PackageViewer::kMatrix1, product.addr(), 64);
    }

    // Entry stepping with auto-repeat.
    struct Button {
      uint32_t bit, hold, accumulator;
      int32_t direction;
    };
    // Four consecutive floats: the hold counters of previous and next, then their accumulators in
    // the same order.
    const Button buttons[2] = {{kPreviousButton, PackageViewer::kRepeatFloats, PackageViewer::kRepeatFloats + 8, -1},
                               {kNextButton, PackageViewer::kRepeatFloats + 4, PackageViewer::kRepeatFloats + 12, 1}};
    double delay = ldf32(guest_data::Float_2F4CD0), rate = ldf32(guest_data::Float_315084);
    for (const Button& b : buttons) {
      // Letting go clears both floats, so the next press counts as a first one and steps at once.
      if ((held & b.bit) == 0) {
        st32(self + b.hold, 0);
        st32(self + b.accumulator, 0);
        continue;
      }
      float h = static_cast<float>(c.fprec_add(ldf32(self + b.hold), u));
      stf32(self + b.hold, h);
      int32_t steps = 0;
      // The counter rises by one per call. The first call gives 1 and takes one step, and then
      // nothing happens until the count passes the delay.
      if (h == u) {
        steps = 1;
      } else if (h > delay) {
        double a = ldf32(self + b.accumulator);
        int32_t before = sse_cvt_to_int32(a, c.g_mxcsr, true);
        // The amount added grows with the square of the time past the delay, so stepping speeds up
        // the longer the button is held. The steps are the difference between the accumulator's
        // integer values before and after: going from 1.25 to 3.25 gives 3 - 1 = 2, and the
        // fraction carries over to later calls.
        double x = c.fprec_mul(rate, c.fprec_sub(h, delay));
        a = c.fprec_add(a, c.fprec_mul(rate, c.fprec_mul(x, x)));
        stf32(self + b.accumulator, static_cast<float>(a));
        steps = sse_cvt_to_int32(a, c.g_mxcsr, true) - before;
      }
      // The sum wraps as unsigned and is not limited to the page's entries here. Both buttons
      // first pressed on the same call cancel out.
      st32(self + PackageViewer::kPageIndex,
           ld32(self + PackageViewer::kPageIndex) + static_cast<uint32_t>(b.direction * steps));
    }
  }
  // The second matrix, which collects the turns, is applied before the first, which collects the
  // moves, so the preview turns about its own origin and not about the viewer's.
  multiply(c, site(16), self + PackageViewer::kViewMatrix, self + PackageViewer::kMatrix2,
           self + PackageViewer::kMatrix1);
  // Zeroed on every call, so a motion turns the view once and does not repeat until
  // PackageViewer_SetPointerMotion stores a new one.
  st32(self + PackageViewer::kPointerMotionX, 0);
  st32(self + PackageViewer::kPointerMotionY, 0);
  c.g_eax = 1;
  c.ret(0);
}
