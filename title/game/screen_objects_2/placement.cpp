// The world matrices that put a model shown inside a screen object at a point of the virtual
// screen: one for a layout box at a depth its caller gives, one for the model block of a
// model-showing object, turned towards the camera.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// What placement_view hands to both matrix builders: vx and vy are offsets in view space at the
// caller's depth, and t is already rounded to float when the offsets are worked out from it.
struct PlacementView {
  float t;   // tan(half the field of view)
  float vx;
  float vy;
};

// The common part: aspect, t = tan(half fov) and the view-space offsets of (px, py) at depth d.
PlacementView placement_view(GuestContext& c, uint32_t ret, uint32_t view, float px, float py,
                             float d, uint32_t width, uint32_t height) {
  // The aspect ratio stretches x alone, and just when the view's flag byte is set; otherwise width
  // and height have no effect. A 640 x 480 screen gives 1.333, an 800 x 400 surface 2.
  double aspect = 1.0;
  if (ld8(view + ScreenPlacement::kAspectFlag) != 0) {
    aspect = c.fprec(static_cast<double>(static_cast<float>(width)) /
                     static_cast<double>(static_cast<float>(height)));
  }
  // The angle comes back in st(0) and is halved there. FPTAN replaces it with its tangent and
  // pushes 1.0, so two pops are needed to leave the stack level.
  c.icall_this(ret, guest_addr::Item_GetFloat24, view);
  c.st(0) = c.fprec_mul(c.st(0), ldf32(guest_data::FloatHalf));
  x87_op_fptan(c);
  c.fpop();  // the 1.0 FPTAN pushes
  PlacementView v;
  v.t = static_cast<float>(c.fpop());
  // Perspective divides by d x t, so an offset that carries this factor keeps its place on the
  // screen at another depth or angle. The chain stays in double, rounded by fprec; storing a step
  // as float can change the last bit of the result.
  double dt = c.fprec(d * static_cast<double>(v.t));
  // With a centre of 640 and a factor of 0.5, px = 840 at aspect 2 gives 200 x 2 x 0.5 = 200, then
  // times dt.
  double x = c.fprec(static_cast<double>(px) - ldf32(guest_data::Float_33624C));
  x = c.fprec(x * aspect);
  x = c.fprec(x * ldf32(guest_data::Float_336248));
  v.vx = static_cast<float>(c.fprec(x * dt));
  double y = c.fprec(static_cast<double>(py) - ldf32(guest_data::Float_336244));
  y = c.fprec(y * ldf32(guest_data::Float_336240));
  v.vy = static_cast<float>(c.fprec(y * dt));
  return v;
}

// A matrix of zeros with k, k, k, 1 on the diagonal.
void placement_diagonal(uint32_t m, float k) {
  // The fill covers the whole matrix, so it must run before the diagonal is stored.
  guest_fill32(m, 0u, Matrix4::kSize / 4);
  for (uint32_t i = 0; i < 3; ++i) stf32(m + Matrix4::element(i, i), k);
  stf32(m + Matrix4::element(3, 3), 1.0f);
}

}  // namespace

GUEST_FUNCTION(0x1ABEB0, ScreenLayout_GetPlacementMatrix) {
  uint32_t box = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t view = c.arg(1);
  float d = c.arg_f32(2);
  uint32_t surface = ld32(box + ScreenBox::kSurface);
  uint32_t w;
  uint32_t h;
  // A box with its own surface takes its proportions from that surface, otherwise from the
  // renderer's screen.
  if (surface != 0) {
    w = ld16(surface + ScreenPixelSize::kSurfaceWidth);
    h = ld16(surface + ScreenPixelSize::kSurfaceHeight);
  } else {
    uint32_t screen = ld32(guest_data::RendererObject);
    w = ld16(screen + ScreenPixelSize::kScreenWidth);
    h = ld16(screen + ScreenPixelSize::kScreenHeight);
  }
  PlacementView v = placement_view(c, site(1), view, ldf32(box + ScreenBox::kX),
                                   ldf32(box + ScreenBox::kY), d, w, h);
  {
    GuestLocal mats(c, 2 * Matrix4::kSize, 4);
    uint32_t scale = mats.addr();
    uint32_t move = mats + Matrix4::kSize;
    placement_diagonal(scale, v.t);
    placement_diagonal(move, 1.0f);
    stf32(move + Matrix4::element(3, 0), v.vx);
    stf32(move + Matrix4::element(3, 1), v.vy);
    stf32(move + Matrix4::element(3, 2), d);
    // The scale is the left factor, so row 3 of the product stays (vx, vy, d). The other order
    // would multiply the offsets by t as well.
    c.icall_std(site(2), guest_addr::Xgx_MatrixMultiply, out, scale, move);
  }
  c.ret(12);
}

// Leaves its result in the object's own kModelMatrix, which ScreenObjectA_Draw copies into the
// scene member.
GUEST_FUNCTION(0x1AD1D0, ScreenObject_UpdateModelMatrix) {
  uint32_t self = c.g_ecx;
  uint32_t view = c.arg(0) + SurfaceTarget::kViewParams;
  float d = ldf32(self + ScreenModel::kModelDepth);
  uint32_t screen = ld32(guest_data::RendererObject);
  PlacementView v = placement_view(c, site(1), view, ldf32(self + ScreenModel::kModelX),
                                   ldf32(self + ScreenModel::kModelY), d,
                                   ld16(screen + ScreenPixelSize::kScreenWidth),
                                   ld16(screen + ScreenPixelSize::kScreenHeight));
  {
    GuestLocal locals(c, 2 * Matrix4::kSize + 2 * Vec4::kSize, 4);
    uint32_t turn = locals.addr();
    uint32_t scale = locals + Matrix4::kSize;
    uint32_t forward = scale + Matrix4::kSize;
    uint32_t up = forward + Vec4::kSize;
    // The vector from the view's origin to the model's point, unnormalised; together with the up
    // vector (0, 1, 0) it gives the turn routine its direction.
    stf32(forward + Vec4::kX, v.vx);
    stf32(forward + Vec4::kY, v.vy);
    stf32(forward + Vec4::kZ, d);
    stf32(forward + Vec4::kW, 0.0f);
    stf32(up + Vec4::kX, 0.0f);
    stf32(up + Vec4::kY, 1.0f);
    stf32(up + Vec4::kZ, 0.0f);
    stf32(up + Vec4::kW, 0.0f);
    c.icall_cdecl(site(2), guest_addr::VectorRoutineB, turn, forward, up);
    const float offsets[] = {v.vx, v.vy, d};
    // The offsets are added to what the turn routine left in row 3, not stored over it.
    for (uint32_t i = 0; i < 3; ++i) {
      uint32_t e = turn + Matrix4::element(3, i);
      stf32(e, static_cast<float>(c.fprec(static_cast<double>(ldf32(e)) + offsets[i])));
    }
    stf32(turn + Matrix4::element(3, 3), 1.0f);
    // The factor t cancels the one in the perspective division, so the model's size on the screen
    // does not follow the field of view.
    float k = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + ScreenModel::kModelScale)) * v.t));
    placement_diagonal(scale, k);
    c.icall_std(site(3), guest_addr::Xgx_MatrixMultiply, self + ScreenModel::kModelMatrix, scale,
                turn);
  }
  c.ret(4);
}
