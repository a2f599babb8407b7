/*
 * Builds, configures and tears down two kinds of view object in guest memory that share the
 * ViewParams layout. A constructor runs its base first, which clears the common fields, writes
 * default vectors and sets a viewport, and then adds the depth range and its own vtable. Setting a
 * viewport also derives the focal distance, while the look-at call passes the stored vectors to
 * the texture projector. Destruction ends in ViewParams_dtor, which frees the name holder.
 */
#include "title/engine/debug_tools/view_params.h"

#include <bit>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/texture_projector.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

void view_store_vec4(uint32_t at, float x, float y, float z, float w) {
  stf32(at + Vec4::kX, x);
  stf32(at + Vec4::kY, y);
  stf32(at + Vec4::kZ, z);
  stf32(at + Vec4::kW, w);
}

// Steps shared by both base constructors: cleared name and debug word, the renderer flag, the
// vtable, the up vector, the eye and a zero target.
void view_base_init(uint32_t self, uint32_t vtable) {
  // Must be cleared before the default viewport is set, because ViewParams_SetViewport tests this
  // word and would otherwise act on leftover memory. The zero name holder likewise tells the
  // destructor that there is nothing to free.
  st32(self + ViewParams::kDebugFlags, 0);
  st32(self + ViewParams::kNameHolder, 0);
  st8(self + ViewParams::kRendererFlag, 1);
  st32(self, vtable);
}

// Calls ViewParams_SetViewport(rect (x, y, w, h) in a stack local, the default angle) at `ret`.
void view_set_default_viewport(GuestContext& c, uint32_t ret, uint32_t self, float w, float h);

}  // namespace

// Pushes the field-of-view angle.
GUEST_FUNCTION(0x1DFBF0, Item_GetFloat24) {
  // A float result goes back on the x87 stack, so EAX is left alone.
  c.fpush(static_cast<double>(ldf32(c.g_ecx + ViewParams::kAngle)));
  c.ret(0);
}

GUEST_FUNCTION(0x1DFC00, ViewParams_GetViewport) {
  // Returns the address inside the object, not a copy. Writing through it would leave the focal
  // distance at its old value.
  c.g_eax = c.g_ecx + ViewParams::kViewport;
  c.ret(0);
}

// (rect, angle): stores the viewport and the angle, and the focal distance
// height × (K / tan(angle × H)) × H, or 0 when the tangent equals the compared constant.
GUEST_FUNCTION(0x1DFC10, ViewParams_SetViewport) {
  uint32_t self = c.g_ecx;
  uint32_t rect = c.arg(0);
  float angle = c.arg_f32(1);
  if ((ld32(self + ViewParams::kDebugFlags) & ViewParams::kDebugViewport) != 0) {
    c.icall_cdecl(site(1), guest_addr::Debug_Printf, self,
                  guest_data::ViewParams_SetViewportFormat,
                  static_cast<double>(ldf32(rect + Vec4::kX)),
                  static_cast<double>(ldf32(rect + Vec4::kY)),
                  static_cast<double>(ldf32(rect + Vec4::kZ)),
                  static_cast<double>(ldf32(rect + Vec4::kW)), static_cast<double>(angle));
  }
  // Has to precede the focal distance, whose height is read back from this copy.
  guest_copy(self + ViewParams::kViewport, rect, Vec4::kSize);
  stf32(self + ViewParams::kAngle, angle);
  float half = ldf32(guest_data::FloatHalf);
  c.fpush(static_cast<double>(angle));
  // The multiplication goes through fprec_mul to round as the guest's FPU precision setting
  // demands.
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(half));  // FMUL H
  x87_op_fptan(c);
  c.fpop();                                               // the 1.0 FPTAN pushes
  // The tangent is rounded to float before the comparison and the division, so both see the same
  // value.
  float t = static_cast<float>(c.fpop());
  float f = 0.0f;
  // Keeps a zero tangent, as from an angle of 0, out of the division. f then stays 0 and so does
  // the focal distance.
  if (t != ldf32(guest_data::FloatZero)) f = ldf32(guest_data::FloatOne) / t;
  float height = ldf32(self + ViewParams::kViewport + Vec4::kW);
  // For a height of 100 at 60 degrees the half-angle tangent is about 0.577, f about 1.732 and the
  // focal distance about 86.6.
  stf32(self + ViewParams::kFocalDistance, height * f * half);
  c.ret(8);
}

// Rewrites the vtable, then releases and frees the name holder.
GUEST_FUNCTION(0x1DFCF0, ViewParams_dtor) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::ViewParams_vtable);
  uint32_t holder = ld32(self + ViewParams::kNameHolder);
  if (holder != 0) {
    // The string is released while its holder still exists, and only then is the holder's memory
    // freed.
    c.icall_this(site(1), guest_addr::RefString_Release, holder);
    c.icall_cdecl(site(2), guest_addr::MemFree, holder);
    // With the pointer cleared, a second run of the destructor finds nothing to free.
    st32(self + ViewParams::kNameHolder, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1E00B0, ViewParams_DeletingDtor) { deleting_dtor(c, site, ViewParams_dtor); }

// Y-up defaults: up (0, K, 0), the eye on the Z axis, a W × W viewport at 60 degrees.
GUEST_FUNCTION(0x1DFD20, ScreenViewBase_ctor) {
  uint32_t self = c.g_ecx;
  float one = ldf32(guest_data::FloatOne);
  view_base_init(self, guest_data::ScreenViewBase_vtable);
  view_store_vec4(self + ViewParams::kUp, 0.0f, one, 0.0f, 0.0f);
  view_store_vec4(self + ViewParams::kEye, 0.0f, 0.0f, ldf32(guest_data::ScreenViewDefaultEyeZ),
                  0.0f);
  view_store_vec4(self + ViewParams::kTarget, 0.0f, 0.0f, 0.0f, 0.0f);
  // Constants are copied as words, which keeps their exact bits without a trip through a float.
  st32(self + ScreenView::kOffsetX, ld32(guest_data::FloatFifty));
  st32(self + ScreenView::kOffsetY, ld32(guest_data::FloatFifty));
  float w = ldf32(guest_data::FloatHundred);
  // Relies on view_base_init having run. It fills the viewport, the angle and the focal distance
  // in one go.
  view_set_default_viewport(c, site(1), self, w, w);
  st16(self + ScreenView::kWord112, ScreenView::kWordDefault);
  st16(self + ScreenView::kWord114, ScreenView::kWordDefault);
  st8(self + ScreenView::kByte116, 0);
  st32(self + ViewParams::kNear, ld32(guest_data::FloatThousandth));
  st32(self + ViewParams::kFar, ld32(guest_data::Float_2F0D9C));
  st8(self + ScreenView::kAspectCorrection, 1);
  c.g_eax = self;
  c.ret(0);
}

// Z-up defaults: up (0, 0, K), the eye on the Y axis; the screen fields are not touched.
GUEST_FUNCTION(0x1DFF30, CameraViewBase_ctor) {
  uint32_t self = c.g_ecx;
  float one = ldf32(guest_data::FloatOne);
  view_base_init(self, guest_data::CameraViewBase_vtable);
  view_store_vec4(self + ViewParams::kUp, 0.0f, 0.0f, one, 0.0f);
  view_store_vec4(self + ViewParams::kEye, 0.0f, ldf32(guest_data::FloatFive), 0.0f, 0.0f);
  view_store_vec4(self + ViewParams::kTarget, 0.0f, 0.0f, 0.0f, 0.0f);
  float w = ldf32(guest_data::FloatColourMax);
  // Width and height take the same value, so the default viewport is square.
  view_set_default_viewport(c, site(1), self, w, w);
  st32(self + ViewParams::kNear, ld32(guest_data::FloatThousandth));
  st32(self + ViewParams::kFar, ld32(guest_data::Float_2F0D9C));
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1E0180, ScreenView_ctor) {
  uint32_t self = c.g_ecx;
  // The base constructor stores its own vtable, so it has to run before the ScreenView one is
  // written below.
  c.call_this(site(1), ScreenViewBase_ctor, self);
  stf32(self + ViewParams::kDepthMin, 0.0f);
  st32(self + ViewParams::kDepthMax, ld32(guest_data::FloatOne));
  st32(self, guest_data::ScreenView_vtable);
  c.g_eax = self;
  c.ret(0);
}

// The ScreenView destructor.
GUEST_FUNCTION(0x1E00F0, Item33993c_dtor) {
  st32(c.g_ecx, guest_data::ScreenView_vtable);
  // Called directly, as a tail jump: it works on the same ECX, and its c.ret(0) also returns for
  // this function. A further c.ret here would pop the guest stack twice.
  ViewParams_dtor();
}

GUEST_FUNCTION(0x1E01B0, ScreenView_DeletingDtor) {
  // Here the destructor is a real guest call with its own return site, since control has to come
  // back to the deleting helper.
  deleting_dtor_with(c, site, [&](uint32_t self) {
    st32(self, guest_data::ScreenView_vtable);
    c.call_this(site(1), ViewParams_dtor, self);
  });
}

GUEST_FUNCTION(0x1E0100, CameraView_ctor) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), CameraViewBase_ctor, self);
  stf32(self + ViewParams::kDepthMin, 0.0f);
  st32(self + ViewParams::kDepthMax, ld32(guest_data::FloatOne));
  st32(self, guest_data::CameraView_vtable);
  // Stores the same 1 that view_base_init has already put there.
  st8(self + ViewParams::kRendererFlag, 1);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x1E0130, CameraView_dtor) {
  st32(c.g_ecx, guest_data::CameraView_vtable);
  // Returns through ViewParams_dtor, just like Item33993c_dtor.
  ViewParams_dtor();
}

GUEST_FUNCTION(0x1E1300, CameraView_DeletingDtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    st32(self, guest_data::CameraView_vtable);
    c.call_this(site(1), ViewParams_dtor, self);
  });
}

// Hands the renderer flag and the eye, target and up vector to the display state.
GUEST_FUNCTION(0x1E0140, ViewParams_ApplyLookAt) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + ViewParams::kDebugFlags) & ViewParams::kDebugLookAt) != 0) {
    c.icall_cdecl(site(1), guest_addr::Debug_Printf, self,
                  guest_data::ViewParams_ApplyLookAtFormat);
  }
  // Stored before the call below, so the projector already holds this view's flag when SetView
  // runs.
  st8(guest_data::TextureProjector + TextureProjector::kPerspective,
      ld8(self + ViewParams::kRendererFlag));
  // The three vectors are passed as addresses inside the view, not as values.
  c.icall_this(site(2), guest_addr::TextureProjector_SetView, guest_data::TextureProjector,
               self + ViewParams::kEye, self + ViewParams::kTarget, self + ViewParams::kUp);
  c.ret(0);
}

namespace {

void view_set_default_viewport(GuestContext& c, uint32_t ret, uint32_t self, float w, float h) {
  // The rectangle lives on the guest stack because the callee takes a guest address. It may vanish
  // on return, as SetViewport copies it into the object.
  GuestLocal rect(c, Vec4::kSize);
  view_store_vec4(rect.addr(), 0.0f, 0.0f, w, h);
  // The return site comes from the calling constructor, so each one keeps its own. The angle is
  // given as bits to avoid any rounding of a decimal literal.
  c.call_this(ret, ViewParams_SetViewport, self, rect.addr(),
              std::bit_cast<float>(ViewParams::kDefaultAngleBits));
}

}  // namespace
