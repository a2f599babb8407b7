// The model viewer item: creator, initialiser, the orbit camera's view set-up and the stick
// input that turns and zooms it.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_classes/model_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"

GUEST_FUNCTION(0x1B6740, ModelViewerItem_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ModelViewerItem::kSize, 0u);
  // Kept in a local because the constructor call may overwrite eax; a null result skips
  // construction and is returned as it is.
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    c.icall_this(site(2), guest_addr::ScreenItemA_Construct, obj);
    // Stored after the base constructor, so this is the table the finished object keeps.
    st32(obj, guest_data::ModelViewerItem_vtable);
  }
  c.g_eax = obj;
  c.ret(0);
}

GUEST_FUNCTION(0x1B65E0, ModelViewerItem_Init) {
  uint32_t self = c.g_ecx;
  // At pi the sine is about 0 and the cosine -1, so the view set-up first places the camera at x
  // near 0 and z at minus the distance.
  st32(self + ModelViewerItem::kOrbitAngle, 0x40490FDBu);  // pi as a float
  // These two distances are starting values. Once a model has bounds, the view set-up derives both
  // from its height.
  stf32(self + ModelViewerItem::kOrbitDistance, 5.0f);
  stf32(self + ModelViewerItem::kOrbitMaxDistance, 10.0f);
  st32(self + ModelViewerItem::kScreenFlags, ModelViewerItem::kInitFlags);
  // A one-shot request: the first view set-up that finds bounds picks the distance and clears this
  // byte.
  st8(self + ModelViewerItem::kReframe, 1);
  c.icall_this(site(1), guest_addr::ClearField112, self);
  c.g_eax = 1;
  c.ret(0);
}

// target, unused word: frames the model by its bounds and puts the view's camera on the orbit.
// The debug text the view's debug bits ask for produces no output and is left out.
GUEST_FUNCTION(0x1B67B0, ModelViewerItem_SetUpView) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  const uint32_t view = target + ModelViewerItem::kView;
  const double half = static_cast<double>(ldf32(guest_data::FloatHalf));
  stf32(target + ModelViewerItem::kTargetCentreX,
        static_cast<float>(
            c.fprec_mul(static_cast<double>(lds32(target + ModelViewerItem::kTargetWidth)), half)));
  stf32(target + ModelViewerItem::kTargetCentreY,
        static_cast<float>(c.fprec_mul(
            static_cast<double>(lds32(target + ModelViewerItem::kTargetHeight)), half)));
  {
    // One block holds the rectangle, the look-at point and the box back to back. It ends with the
    // braces, so the look-at point is copied into the view before that.
    GuestLocal local(c, ViewRect::kSize + Vec4::kSize + ModelViewerBox::kSize, 4);
    const uint32_t rect = local.addr();
    const uint32_t look = local + ViewRect::kSize;
    const uint32_t box = look + Vec4::kSize;
    guest_copy(rect, target + ModelViewerItem::kTargetRect, ViewRect::kSize);
    // Without a scene, a first node or bounds, the look-at point stays at the origin and the
    // distances are left alone.
    guest_fill32(look, 0u, 4);

    uint32_t scene = ld32(self + ModelViewerItem::kScene);
    if (scene != 0) {
      uint32_t first = ld32(scene + ModelViewerItem::kSceneFirstNode);
      // The list stores the address of a link inside the node, so the node is the link minus
      // kNodeLink. A value equal to kNodeLink would therefore mean a null node and is refused like
      // zero.
      if (first != 0 && first != ModelViewerItem::kNodeLink) {
        c.icall_this(site(1), guest_addr::SceneNode_AnyInTreeSlot25, first - ModelViewerItem::kNodeLink, box, 0u);
        // Only the low byte of eax carries the yes or no answer; the box is used just when it is
        // non-zero.
        if ((c.g_eax & 0xFFu) != 0) {
          // The sphere's centre goes to the look-at point, while its radius is left on the x87
          // stack and must be popped to keep the stack balanced.
          c.icall_this(site(2), guest_addr::BoundingBox_ToSphere, box, look);
          c.fpop();  // the radius
          // Just the centre's Y survives, so the camera looks at mid-height on the vertical axis
          // through the origin.
          st32(look + Vec4::kX, 0);
          st32(look + Vec4::kZ, 0);
          st32(look + Vec4::kW, 0);
          double h = c.fprec(static_cast<double>(ldf32(box + ModelViewerBox::kMax + Vec4::kY)) -
                             static_cast<double>(ldf32(box + ModelViewerBox::kMin + Vec4::kY)));
          // The model's height is a lower bound for the distance, applied on each set-up. With a
          // height of 8, a distance the stick brought down to 6 goes back to 8 here.
          if (h > static_cast<double>(ldf32(self + ModelViewerItem::kOrbitDistance))) {
            stf32(self + ModelViewerItem::kOrbitDistance, static_cast<float>(h));
          }
          stf32(self + ModelViewerItem::kOrbitMaxDistance,
                static_cast<float>(c.fprec(h + static_cast<double>(ldf32(guest_data::Float_2F1A44)))));
          // The first framing replaces the distance with height plus two: a height of 8 gives 10.
          // Clearing the byte lets later stick zooming persist.
          if (ld8(self + ModelViewerItem::kReframe) != 0) {
            stf32(self + ModelViewerItem::kOrbitDistance,
                  static_cast<float>(c.fprec(h + static_cast<double>(ldf32(guest_data::FloatTwo)))));
            st8(self + ModelViewerItem::kReframe, 0);
          }
        }
      }
    }

    // Read after the bounds step, which may have just changed it.
    const double d = static_cast<double>(ldf32(self + ModelViewerItem::kOrbitDistance));
    c.fpush(static_cast<double>(ldf32(self + ModelViewerItem::kOrbitAngle)));
    x87_op_fsin(c);
    float px = static_cast<float>(c.fprec_mul(c.fpop(), d));
    // The height is the tangent of a fixed elevation times the distance, so it grows with the zoom
    // and the slope stays the same. The distance is thus the horizontal radius of the orbit, not
    // the straight line to the camera.
    c.fpush(ldf64(guest_data::OrbitElevationAngle));
    x87_op_fptan(c);
    c.fpop();  // the 1.0 FPTAN pushes
    float py = static_cast<float>(c.fprec_mul(c.fpop(), d));
    c.fpush(static_cast<double>(ldf32(self + ModelViewerItem::kOrbitAngle)));
    x87_op_fcos(c);
    float pz = static_cast<float>(c.fprec_mul(c.fpop(), d));

    st32(view + ModelViewerItem::kViewCentreX, ld32(target + ModelViewerItem::kTargetCentreX));
    st32(view + ModelViewerItem::kViewCentreY, ld32(target + ModelViewerItem::kTargetCentreY));
    c.icall_this(site(3), guest_addr::View_SetViewportFromIntRect, view, rect, 1.0471976f);
    st16(view + ModelViewerItem::kViewWordA, ld16(rect + ViewRect::kWidth));
    st16(view + ModelViewerItem::kViewWordB, ModelViewerItem::kViewWordBValue);
    st8(view + ModelViewerItem::kViewByte, 1);
    guest_copy(view + ModelViewerItem::kViewLookAt, look, Vec4::kSize);
    stf32(view + ModelViewerItem::kViewCamera + Vec4::kX, px);
    stf32(view + ModelViewerItem::kViewCamera + Vec4::kY, py);
    stf32(view + ModelViewerItem::kViewCamera + Vec4::kZ, pz);
    stf32(view + ModelViewerItem::kViewCamera + Vec4::kW, 0.0f);
  }
  // Called last, once the viewport, look-at point and camera are all in the view.
  c.vcall(site(4), view, ModelViewerItem::kViewSlotApply);
  // Removes both stack words, including the second, which is never read.
  c.ret(8);
}

// The left stick turns the camera around the model and moves it nearer or farther.
GUEST_FUNCTION(0x1B79A0, ModelViewerItem_StickInput) {
  uint32_t self = c.g_ecx;
  // The pad record is the manager pointer plus stride times active index. The pointer is not
  // tested, so a pad manager must exist before this runs.
  uint32_t pad = ld32(guest_data::PadManagerObject) + ModelViewerItem::kPadStride * ld8(guest_data::ActivePadIndex);
  float x = ldf32(pad + ModelViewerItem::kStickX);
  float y = ldf32(pad + ModelViewerItem::kStickY);
  float dead = ldf32(guest_data::FloatHundredth);
  // The dead zone is tested on the magnitude, so both directions count. Inside it the angle is not
  // written at all.
  if (std::fabs(x) > dead) {
    float a = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + ModelViewerItem::kOrbitAngle)) +
                                         c.fprec(static_cast<double>(x) *
                                                 static_cast<double>(ldf32(guest_data::FloatTenth)))));
    float two_pi = ldf32(guest_data::FloatTwoPi);
    // One turn is added or taken off at most, which suffices while the step is small: 6.35 becomes
    // about 0.067.
    if (a > two_pi) {
      a = static_cast<float>(c.fprec(static_cast<double>(a) - static_cast<double>(two_pi)));
    } else if (a < ldf32(guest_data::FloatZero)) {
      a = static_cast<float>(c.fprec(static_cast<double>(a) + static_cast<double>(two_pi)));
    }
    stf32(self + ModelViewerItem::kOrbitAngle, a);
  }
  if (std::fabs(y) > dead) {
    float dist = static_cast<float>(c.fprec(static_cast<double>(ldf32(self + ModelViewerItem::kOrbitDistance)) +
                                            c.fprec(static_cast<double>(y) *
                                                    static_cast<double>(ldf32(guest_data::FollowEasingFactor)))));
    float max = ldf32(self + ModelViewerItem::kOrbitMaxDistance);
    // The maximum is tested first, and the lower limit applies only when it was not exceeded. A
    // result of 1.9 under a maximum of 10 becomes 2.0.
    if (dist > max) {
      dist = max;
    } else if (dist < ldf32(guest_data::FloatTwo)) {
      dist = 2.0f;
    }
    stf32(self + ModelViewerItem::kOrbitDistance, dist);
  }
  // The base animation is entered by a jump with the object back in ecx. It returns straight to
  // this function's caller, which is why there is no return here.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItem_Animate);
}
