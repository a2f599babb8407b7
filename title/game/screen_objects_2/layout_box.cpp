// The screen layout box: mapping a box of the 1280 x 960 virtual screen onto its target surface
// (edges, sizes, whole pixels, the pixel rectangle), mapping target coordinates back, copying a
// box, stepping its morph and sizing a draw target to it.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// One axis of a box: its fields, flags and constants, and the routines of the axis.
struct LayoutAxis {
  // pos and size are byte offsets of floats inside a box, both in virtual-screen units.
  uint32_t pos;
  uint32_t size;
  // centre and size_on_surface are masks for the box's flag word, not offsets, so they go through
  // layout_flag.
  uint32_t centre;
  uint32_t size_on_surface;
  // Two offsets of 16-bit pixel counts: surface_pixels applies to the box's surface, screen_pixels
  // to the renderer object.
  uint32_t surface_pixels;
  uint32_t screen_pixels;
  // Guest addresses of floats rather than values, so each call reads the factor that is current at
  // that moment.
  uint32_t scale;
  uint32_t inverse_scale;
};

bool layout_flag(uint32_t box, uint32_t bit) { return (ld32(box + ScreenBox::kFlags) & bit) != 0; }

// The target's pixel extent on one axis, as an unsigned 16-bit value.
double layout_pixels(uint32_t box, const LayoutAxis& axis) {
  // A box without a surface of its own (zero) is measured against the whole screen.
  uint32_t surface = ld32(box + ScreenBox::kSurface);
  if (surface != 0) return ld16(surface + axis.surface_pixels);
  return ld16(ld32(guest_data::RendererObject) + axis.screen_pixels);
}

// Calls a float routine of this file on a box and takes its result off the x87 stack.
template <class... A>
double layout_float(GuestContext& c, uint32_t ret, GuestFn fn, uint32_t box, A... args) {
  // The callee leaves its result in the x87 stack, so each call needs exactly one pop to keep that
  // stack balanced.
  c.call_this(ret, fn, box, args...);
  return c.fpop();
}

// nearest(v): one half added, then the title's float-to-integer conversion (low 32 bits).
uint32_t layout_nearest(GuestContext& c, uint32_t ret, double v) {
  // The conversion drops the fraction towards zero, so negative values behave differently from a
  // floor: 0.5 becomes 1.0 and gives 1, while -0.7 becomes -0.2 and gives 0, not -1.
  c.fpush(c.fprec_add(v, ldf32(guest_data::FloatHalf)));
  c.icall(ret, guest_addr::Crt_ftol);
  return c.g_eax;
}

// The morph blend of a measure: base + ramp * (target's measure - base) while a morph target is
// set and the ramp is above the threshold.
double layout_morph(GuestContext& c, uint32_t ret, GuestFn fn, uint32_t box, double base) {
  uint32_t target = ld32(box + ScreenBox::kMorphTarget);
  float ramp = ldf32(box + ScreenBox::kMorphValue);
  // Written as a negated comparison so that a NaN ramp also returns the base unchanged.
  if (target == 0 || !(ramp > ldf32(guest_data::NormaliseMinLength))) return base;
  // fn is the same routine that is being computed for the box, so a morph target with a parent,
  // centring or a morph of its own is resolved in full first. With base 100, other 200 and ramp
  // 0.5 the result is 150.
  double other = layout_float(c, ret, fn, target);
  return c.fprec_add(base, c.fprec(ramp * c.fprec_sub(other, base)));
}

const LayoutAxis kLayoutX = {ScreenBox::kX,
                             ScreenBox::kWidth,
                             ScreenBox::kCentreX,
                             ScreenBox::kWidthOnSurface,
                             ScreenPixelSize::kSurfaceWidth,
                             ScreenPixelSize::kScreenWidth,
                             guest_data::ScreenLayout_ScaleFactorX,
                             guest_data::ScreenLayout_InverseScaleX};
const LayoutAxis kLayoutY = {ScreenBox::kY,
                             ScreenBox::kHeight,
                             ScreenBox::kCentreY,
                             ScreenBox::kHeightOnSurface,
                             ScreenPixelSize::kSurfaceHeight,
                             ScreenPixelSize::kScreenHeight,
                             guest_data::ScreenLayout_ScaleFactorY,
                             guest_data::ScreenLayout_InverseScaleY};

}  // namespace


namespace {

// W or H: the parent's measure when the box is relative to it, else the target's pixels.
double layout_extent(GuestContext& c, uint32_t ret, uint32_t box, const LayoutAxis& axis) {
  // The relative flag requires a valid box in kParent; the pointer is used without a check for
  // zero.
  if (layout_flag(box, ScreenBox::kRelativeToParent)) {
    // The position offset doubles as the mark of the axis: kX selects the width routine, anything
    // else the height routine.
    GuestFn measure = axis.pos == ScreenBox::kX ? ScreenLayout_GetWidth : ScreenLayout_GetHeight;
    return layout_float(c, ret, measure, ld32(box + ScreenBox::kParent));
  }
  return layout_pixels(box, axis);
}

// The parent's near edge when the box is relative to it, else nothing to add.
bool layout_parent_edge(GuestContext& c, uint32_t ret, uint32_t box, const LayoutAxis& axis,
                        double* edge) {
  // On false, edge is left untouched, so callers must test the result before using it.
  if (!layout_flag(box, ScreenBox::kRelativeToParent)) return false;
  GuestFn fn = axis.pos == ScreenBox::kX ? ScreenLayout_GetLeft : ScreenLayout_GetTop;
  *edge = layout_float(c, ret, fn, ld32(box + ScreenBox::kParent));
  return true;
}

// Turns a length in virtual units into pixels: v * extent * scale. With a 512-pixel extent and a
// scale of 1/1024, 100 units give 50 pixels. No edge is added here; layout_map does that for
// positions.
void layout_scale(GuestContext& c, const GuestSite& site, const LayoutAxis& axis) {
  // The box is taken from ecx before any nested call, since those calls pass their own box, such
  // as the parent, in the same register.
  uint32_t box = c.g_ecx;
  float v = c.arg_f32(0);
  double w = layout_extent(c, site(1), box, axis);
  c.fpush(c.fprec(c.fprec_mul(v, w) * ldf32(axis.scale)));
  c.ret(4);
}

// The inverse of layout_scale: p * inverse scale / extent, so 50 pixels on a 512-pixel extent with
// an inverse scale of 1024 give back 100 units. The multiplication comes first and its result is
// not narrowed to a float, because that would change the low bits of the quotient.
void layout_unscale(GuestContext& c, const GuestSite& site, const LayoutAxis& axis) {
  uint32_t box = c.g_ecx;
  float p = c.arg_f32(0);
  double w = layout_extent(c, site(1), box, axis);
  c.fpush(c.fprec_div(c.fprec(static_cast<double>(p) * ldf32(axis.inverse_scale)), w));
  c.ret(4);
}

// Turns a position into target pixels: the scaled offset plus the parent's near edge. If the
// parent starts at pixel 100 and is 200 wide, position 640 at a scale of 1/1024 gives 125 + 100 =
// 225.
void layout_map(GuestContext& c, const GuestSite& site, const LayoutAxis& axis, GuestFn scale) {
  uint32_t box = c.g_ecx;
  float v = c.arg_f32(0);
  double r = layout_float(c, site(1), scale, box, v);
  double edge = 0;
  if (layout_parent_edge(c, site(2), box, axis, &edge)) r = c.fprec_add(r, edge);
  c.fpush(r);
  c.ret(4);
}

// Undoes layout_map in reverse order: the parent's edge must come off before unscaling, as it is
// already in pixels. The difference is then narrowed to a float because the unscale routine takes
// a 32-bit argument.
void layout_unmap(GuestContext& c, const GuestSite& site, const LayoutAxis& axis,
                  GuestFn unscale) {
  uint32_t box = c.g_ecx;
  double p = c.arg_f32(0);
  double edge = 0;
  if (layout_parent_edge(c, site(1), box, axis, &edge)) p = c.fprec(p - edge);
  c.fpush(layout_float(c, site(2), unscale, box, static_cast<float>(p)));
  c.ret(4);
}

// The size of a box in pixels, with its morph applied. scale is used for the plain size and
// self_fn, the public routine built on this one, measures the morph target.
void layout_measure(GuestContext& c, const GuestSite& site, const LayoutAxis& axis,
                    GuestFn scale, GuestFn self_fn) {
  uint32_t box = c.g_ecx;
  float w = ldf32(box + axis.size);
  // Sizes at or below the threshold, negative sizes and NaN all give zero. This return comes
  // before the morph blend, so such a box stays at zero even while it has a morph target.
  if (!(w > ldf32(guest_data::FloatThousandth))) {
    c.fpush(ldf32(guest_data::FloatZero));
    c.ret(0);
    return;
  }
  double base;
  // With this flag the size is a share of the whole target and the parent is ignored, although the
  // position still follows the parent. On a 512-pixel screen at 1/1024, 640 units give 320 pixels
  // whatever the parent's width.
  if (layout_flag(box, axis.size_on_surface)) {
    base = c.fprec(c.fprec(w * layout_pixels(box, axis)) * ldf32(axis.scale));
  } else {
    base = layout_float(c, site(1), scale, box, w);
  }
  c.fpush(layout_morph(c, site(2), self_fn, box, base));
  c.ret(0);
}

// The near edge of a box: its mapped position, moved back by half its size when centred, then
// blended with the morph target's edge.
void layout_edge(GuestContext& c, const GuestSite& site, const LayoutAxis& axis, GuestFn map,
                 GuestFn measure, GuestFn self_fn) {
  uint32_t box = c.g_ecx;
  double edge = layout_float(c, site(1), map, box, ldf32(box + axis.pos));
  if (layout_flag(box, axis.centre)) {
    // The measure already contains the morph blend, so a centred box is shifted by half its
    // current size, not half its stored one. A position of 50 pixels with a width of 100 gives an
    // edge of 0.
    double size = layout_float(c, site(2), measure, box);
    edge = c.fprec_sub(edge, c.fprec_mul(ldf32(guest_data::FloatHalf), size));
  }
  c.fpush(layout_morph(c, site(3), self_fn, box, edge));
  c.ret(0);
}

}  // namespace

// Scale and Unscale convert lengths, Map and Unmap convert positions; mixing them up goes
// unnoticed until a box has a parent, because only then do the two pairs differ.
GUEST_FUNCTION(0x1ABB30, ScreenLayout_ScaleX) { layout_scale(c, site, kLayoutX); }
GUEST_FUNCTION(0x1AB6C0, ScreenLayout_ScaleY) { layout_scale(c, site, kLayoutY); }
GUEST_FUNCTION(0x1ABB80, ScreenLayout_UnscaleX) { layout_unscale(c, site, kLayoutX); }
GUEST_FUNCTION(0x1ABC50, ScreenLayout_UnscaleY) { layout_unscale(c, site, kLayoutY); }
GUEST_FUNCTION(0x1ABBE0, ScreenLayout_MapX) { layout_map(c, site, kLayoutX, ScreenLayout_ScaleX); }
GUEST_FUNCTION(0x1AB710, ScreenLayout_MapY) { layout_map(c, site, kLayoutY, ScreenLayout_ScaleY); }
GUEST_FUNCTION(0x1AC390, ScreenLayout_UnmapX) {
  layout_unmap(c, site, kLayoutX, ScreenLayout_UnscaleX);
}
GUEST_FUNCTION(0x1ABCB0, ScreenLayout_UnmapY) {
  layout_unmap(c, site, kLayoutY, ScreenLayout_UnscaleY);
}
// Recursive up the parent chain: the width uses ScaleX, which asks for GetWidth of the parent when
// the box is relative. The chain has to end in a box that is not relative or takes its size from
// the surface.
GUEST_FUNCTION(0x1AB780, ScreenLayout_GetWidth) {
  layout_measure(c, site, kLayoutX, ScreenLayout_ScaleX, ScreenLayout_GetWidth);
}
GUEST_FUNCTION(0x1AB810, ScreenLayout_GetHeight) {
  layout_measure(c, site, kLayoutY, ScreenLayout_ScaleY, ScreenLayout_GetHeight);
}
GUEST_FUNCTION(0x1ABCE0, ScreenLayout_GetLeft) {
  layout_edge(c, site, kLayoutX, ScreenLayout_MapX, ScreenLayout_GetWidth, ScreenLayout_GetLeft);
}
GUEST_FUNCTION(0x1AB8A0, ScreenLayout_GetTop) {
  layout_edge(c, site, kLayoutY, ScreenLayout_MapY, ScreenLayout_GetHeight, ScreenLayout_GetTop);
}

namespace {

// nearest(map(pos)) and nearest(map(pos) + measure) - nearest(map(pos)).
void layout_pixel_pos(GuestContext& c, const GuestSite& site, const LayoutAxis& axis, GuestFn map) {
  // Rounds the mapped position alone, without centring or morph. A box at 320 pixels that is
  // centred and 100 wide gives 320 here, while GetLeft gives 270.
  uint32_t box = c.g_ecx;
  double p = layout_float(c, site(1), map, box, ldf32(box + axis.pos));
  c.g_eax = layout_nearest(c, site(2), p);
  c.ret(0);
}

// Rounds both edges and subtracts instead of rounding the size, so boxes that share an edge also
// share its pixel. From 0.5 with a size of 1.5 the edges become 1 and 2, a size of 1, where
// rounding 1.5 itself would give 2.
void layout_pixel_size(GuestContext& c, const GuestSite& site, const LayoutAxis& axis, GuestFn map,
                       GuestFn measure) {
  uint32_t box = c.g_ecx;
  double p0 = layout_float(c, site(1), map, box, ldf32(box + axis.pos));
  double size = layout_float(c, site(2), measure, box);
  uint32_t far_edge = layout_nearest(c, site(3), c.fprec_add(p0, size));
  uint32_t near_edge = layout_nearest(c, site(4), p0);
  c.g_eax = far_edge - near_edge;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x1ABD40, ScreenLayout_GetPixelX) {
  layout_pixel_pos(c, site, kLayoutX, ScreenLayout_MapX);
}
GUEST_FUNCTION(0x1AB900, ScreenLayout_GetPixelY) {
  layout_pixel_pos(c, site, kLayoutY, ScreenLayout_MapY);
}
GUEST_FUNCTION(0x1ABD60, ScreenLayout_GetPixelWidth) {
  layout_pixel_size(c, site, kLayoutX, ScreenLayout_MapX, ScreenLayout_GetWidth);
}
GUEST_FUNCTION(0x1AB920, ScreenLayout_GetPixelHeight) {
  layout_pixel_size(c, site, kLayoutY, ScreenLayout_MapY, ScreenLayout_GetHeight);
}

// Fills the rectangle at the address in the argument. Its position comes from GetLeft and GetTop,
// with centring and morph, but its size is the difference of rounded edges measured from the
// mapped position, as in layout_pixel_size.
GUEST_FUNCTION(0x1ABDB0, ScreenLayout_GetPixelRect) {
  uint32_t box = c.g_ecx;
  uint32_t rect = c.arg(0);
  double left = layout_float(c, site(1), ScreenLayout_GetLeft, box);
  double top = layout_float(c, site(2), ScreenLayout_GetTop, box);
  double y0 = layout_float(c, site(3), ScreenLayout_MapY, box, ldf32(box + ScreenBox::kY));
  double y1 = c.fprec_add(y0, layout_float(c, site(4), ScreenLayout_GetHeight, box));
  double x0 = layout_float(c, site(5), ScreenLayout_MapX, box, ldf32(box + ScreenBox::kX));
  double x1 = c.fprec_add(x0, layout_float(c, site(6), ScreenLayout_GetWidth, box));
  // Keeps the low 16 bits and extends their sign, so -999 is stored as 0xFFFFFC19 and coordinates
  // outside the signed 16-bit range wrap.
  auto sext16 = [](uint32_t v) { return static_cast<uint32_t>(static_cast<int16_t>(v & 0xFFFF)); };
  st32(rect + ViewRect::kX, sext16(layout_nearest(c, site(7), left)));
  st32(rect + ViewRect::kY, sext16(layout_nearest(c, site(8), top)));
  uint32_t nx1 = layout_nearest(c, site(9), x1);
  uint32_t nx0 = layout_nearest(c, site(10), x0) & 0xFFFF;
  // Masking the difference makes the size an unsigned 16-bit value and cancels the upper bits lost
  // from nx0: 0xFFFFFC1B - 0xFC19 is 0xFFFF0002, which leaves 2.
  st32(rect + ViewRect::kWidth, (nx1 - nx0) & 0xFFFF);
  uint32_t ny1 = layout_nearest(c, site(11), y1);
  uint32_t ny0 = layout_nearest(c, site(12), y0) & 0xFFFF;
  st32(rect + ViewRect::kHeight, (ny1 - ny0) & 0xFFFF);
  c.g_eax = rect;
  c.ret(4);
}

// Copies the whole record, so the parent, surface, flags and morph state of the source replace
// those of the box.
GUEST_FUNCTION(0x1ABAD0, ScreenLayout_Copy) {
  uint32_t box = c.g_ecx;
  guest_copy(box, c.arg(0), ScreenBox::kSize);
  c.ret(4);
}

// The same copy as ScreenLayout_Copy, but it also returns the destination box in eax.
GUEST_FUNCTION(0x1AA430, ScreenLayout_Assign) {
  uint32_t box = c.g_ecx;
  guest_copy(box, c.arg(0), ScreenBox::kSize);
  c.g_eax = box;
  c.ret(4);
}

// Advances the ramp by one step and, once it has passed its end test, turns the box into its morph
// target. The target must stay valid until then, since measures read it throughout the morph.
GUEST_FUNCTION(0x1AC290, ScreenLayout_StepMorph) {
  uint32_t box = c.g_ecx;
  c.icall_this(site(1), guest_addr::Ramp_Advance, box + ScreenBox::kMorphRamp);
  c.icall_this(site(2), guest_addr::Ramp_IsAbove, box + ScreenBox::kMorphRamp);
  // Only the low byte of the result counts; the upper bits of eax may hold anything.
  if (c.al() != 0) {
    c.call_this(site(3), ScreenLayout_Copy, box, ld32(box + ScreenBox::kMorphTarget));
    // Must follow the copy, which brings in the target's own morph pointer and ramp; left in
    // place, those would set the box morphing again.
    st32(box + ScreenBox::kMorphTarget, 0u);
    guest_fill32(box + ScreenBox::kMorphRamp, 0u, 3);
  }
  c.ret(0);
}

// Moves a console onto the box's pixel rectangle: through Console_SetRect first, then its
// remembered rectangle, its virtual rectangle slot and its centre.
GUEST_FUNCTION(0x1AC300, ScreenLayout_ApplyToConsole) {
  uint32_t box = c.g_ecx;
  uint32_t target = c.arg(0);
  {
    GuestLocal rect(c, ViewRect::kSize, 4);
    uint32_t r = rect.addr();
    c.call_this(site(1), ScreenLayout_GetPixelRect, box, r);
    c.icall_this(site(2), guest_addr::Console_SetRect, target, r);
    int32_t x = lds32(r + ViewRect::kX);
    int32_t y = lds32(r + ViewRect::kY);
    int32_t w = lds32(r + ViewRect::kWidth);
    int32_t h = lds32(r + ViewRect::kHeight);
    // Stored after Console_SetRect so that whatever that call leaves in the remembered rectangle
    // is replaced by this one.
    guest_copy(target + LayoutConsole::kRememberedRect, r, ViewRect::kSize);
    c.vcall(site(3), target, LayoutConsole::kSlotSetRect, static_cast<uint32_t>(x),
            static_cast<uint32_t>(y), static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    // The half is a whole number of pixels, so an odd size loses its last one: x 2 with w 5 gives
    // 4. x may be negative, hence the signed loads above.
    stf32(target + LayoutConsole::kCentreX, static_cast<float>(x + (w >> 1)));
    stf32(target + LayoutConsole::kCentreY, static_cast<float>(y + (h >> 1)));
  }
  c.ret(4);
}
