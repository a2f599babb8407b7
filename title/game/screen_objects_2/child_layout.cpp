// Child layout of a container screen object: creating the children from descriptors, sizing
// them to their content, stacking and measuring them, and re-framing the container around them
// with the layout-box edge setters, inflation and relative transform.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// Flags the children are linked with: at the tail, and the child's slot 24 is called.
constexpr uint32_t kChildLinkFlags = 0x08;

bool box_has(uint32_t box, uint32_t bit) { return (ld32(box + ScreenBox::kFlags) & bit) != 0; }

// The four edges of a box in its own units, from its centre bits. They are steps of the x87 that
// no routine stores: each stays a double for the difference or compare that takes it.
double box_left(GuestContext& c, uint32_t box) {
  double x = ldf32(box + ScreenBox::kX);
  if (!box_has(box, ScreenBox::kCentreX)) return x;
  // The centre bit makes x the middle of the box, so x 100 with width 50 gives a half of 25 and a
  // left edge at 75.
  double half = c.fprec(static_cast<double>(ldf32(box + ScreenBox::kWidth)) * ldf32(guest_data::FloatHalf));
  return c.fprec(x - half);
}

double box_right(GuestContext& c, uint32_t box) {
  double x = ldf32(box + ScreenBox::kX);
  double w = ldf32(box + ScreenBox::kWidth);
  // A centred box reaches only half its width past x: 100 + 25 = 125 for width 50, against 150
  // when x is the left edge.
  if (box_has(box, ScreenBox::kCentreX)) w = c.fprec(w * ldf32(guest_data::FloatHalf));
  return c.fprec(x + w);
}

double box_top(GuestContext& c, uint32_t box) {
  double y = ldf32(box + ScreenBox::kY);
  if (!box_has(box, ScreenBox::kCentreY)) return y;
  double half = c.fprec(static_cast<double>(ldf32(box + ScreenBox::kHeight)) * ldf32(guest_data::FloatHalf));
  return c.fprec(y - half);
}

double box_bottom(GuestContext& c, uint32_t box) {
  double y = ldf32(box + ScreenBox::kY);
  double h = ldf32(box + ScreenBox::kHeight);
  if (box_has(box, ScreenBox::kCentreY)) h = c.fprec(static_cast<double>(h) * ldf32(guest_data::FloatHalf));
  return c.fprec(y + h);
}

// Moves one edge by d: the position moves by d (the near edge) or by half of it when centred (or
// not at all for the far edge of an uncentred box); the size grows by sign * d, held at zero.
void box_move_edge(GuestContext& c, uint32_t box, uint32_t pos, uint32_t size, uint32_t centre,
                   bool near_edge, double d) {
  float p = ldf32(box + pos);
  if (box_has(box, centre)) {
    // The centre takes half the step while the size takes all of it, which keeps the opposite edge
    // in place. With centre 100 and width 50, moving the left edge from 75 to 65 gives d = -10,
    // centre 95 and width 60, and the right edge is still at 125.
    stf32(box + pos, static_cast<float>(c.fprec(p + c.fprec(d * ldf32(guest_data::FloatHalf)))));
  } else if (near_edge) {
    stf32(box + pos, static_cast<float>(c.fprec(p + d)));
  }
  float s = ldf32(box + size);
  // Pushing the near edge forward shrinks the box and pushing the far edge forward grows it, hence
  // the opposite signs.
  float n = static_cast<float>(near_edge ? c.fprec(s - d) : c.fprec(s + d));
  stf32(box + size, n);
  // Only the size is clamped; the position keeps the move made above. With x 100 and width 50, a
  // left edge set to 160 would give width -10, so the box ends at x 160 with width 0 and its right
  // edge moves from 150 to 160.
  if (n < ldf32(guest_data::FloatZero)) stf32(box + size, 0.0f);
}

// The box words a reset restores: parent to +20 zero, the full screen, no flags.
void box_reset(uint32_t box) {
  // The fill covers the parent pointer and the position, so a caller that needs the parent has to
  // read or copy it before the reset.
  guest_fill32(box, 0u, ScreenBox::kLeadWords);
  stf32(box + ScreenBox::kWidth, ScreenBox::kFullWidth);
  stf32(box + ScreenBox::kHeight, ScreenBox::kFullHeight);
  st32(box + ScreenBox::kFlags, 0u);
}

uint32_t first_child_node(uint32_t self) { return ld32(self + ScreenRecord::kChildFirst); }
uint32_t node_object(uint32_t node) { return ld32(node + ScreenListLink::kNodeOwner); }
uint32_t node_next(uint32_t node) { return ld32(node + ScreenListLink::kNext); }

// Only stacking and measuring ask this. Sizing and rebasing treat such a child like the others, so
// its box stays in the same units as its siblings'.
bool left_out(uint32_t obj) {
  return (ld32(obj + ScreenRecord::kScreenFlags) & ScreenRecord::kLeftOutOfLayout) != 0;
}

}  // namespace

// Turns the wanted edge into a step from the present one and lets box_move_edge apply it. The step
// is taken before anything is stored, because the edge is derived from the same position and size
// that the move rewrites.
GUEST_FUNCTION(0x1AB970, ScreenLayout_SetLeft) {
  uint32_t box = c.g_ecx;
  double d = c.fprec(c.arg_f32(0) - box_left(c, box));
  box_move_edge(c, box, ScreenBox::kX, ScreenBox::kWidth, ScreenBox::kCentreX, true, d);
  c.ret(4);
}

// The far-edge counterpart of ScreenLayout_SetLeft: an uncentred box keeps x and changes only its
// width, while a centred one also shifts x by half the step.
GUEST_FUNCTION(0x1AB9D0, ScreenLayout_SetRight) {
  uint32_t box = c.g_ecx;
  double d = c.fprec(c.arg_f32(0) - box_right(c, box));
  box_move_edge(c, box, ScreenBox::kX, ScreenBox::kWidth, ScreenBox::kCentreX, false, d);
  c.ret(4);
}

GUEST_FUNCTION(0x1ABA20, ScreenLayout_SetTop) {
  uint32_t box = c.g_ecx;
  double d = c.fprec(c.arg_f32(0) - box_top(c, box));
  box_move_edge(c, box, ScreenBox::kY, ScreenBox::kHeight, ScreenBox::kCentreY, true, d);
  c.ret(4);
}

GUEST_FUNCTION(0x1ABA80, ScreenLayout_SetBottom) {
  uint32_t box = c.g_ecx;
  double d = c.fprec(c.arg_f32(0) - box_bottom(c, box));
  box_move_edge(c, box, ScreenBox::kY, ScreenBox::kHeight, ScreenBox::kCentreY, false, d);
  c.ret(4);
}

// Grows the box by dx and dy on each side. An uncentred box must step back by the margin to stay
// around the same middle; a centred one keeps its position. Box (10, 20, 30, 40) inflated by 5 and
// 6 becomes (5, 14, 40, 52) uncentred, or (10, 20, 40, 52) with both centre bits. Sizes are not
// held at zero here, unlike in the edge setters.
GUEST_FUNCTION(0x1AB680, ScreenLayout_Inflate) {
  uint32_t box = c.g_ecx;
  float dx = c.arg_f32(0);
  float dy = c.arg_f32(1);
  if (!box_has(box, ScreenBox::kCentreX)) {
    stf32(box + ScreenBox::kX, static_cast<float>(c.fprec(static_cast<double>(ldf32(box + ScreenBox::kX)) - dx)));
  }
  if (!box_has(box, ScreenBox::kCentreY)) {
    stf32(box + ScreenBox::kY, static_cast<float>(c.fprec(static_cast<double>(ldf32(box + ScreenBox::kY)) - dy)));
  }
  double w = c.fprec(ldf32(box + ScreenBox::kWidth) + c.fprec(2.0 * dx));
  stf32(box + ScreenBox::kWidth, static_cast<float>(w));
  double h = c.fprec(ldf32(box + ScreenBox::kHeight) + c.fprec(2.0 * dy));
  stf32(box + ScreenBox::kHeight, static_cast<float>(h));
  c.ret(8);
}

// Gives the scale and offset that turn coordinates counted inside box a into coordinates counted
// inside box b: new = old * scale + offset on each axis. The four results go through the pointers
// as x scale, y scale, x offset, y offset. The sizes of b are divisors, so they must be nonzero
// for finite results.
GUEST_FUNCTION(0x1AAB90, ScreenLayout_GetRelativeTransform) {
  uint32_t a = c.g_ecx;
  uint32_t b = c.arg(0);
  float bw = ldf32(b + ScreenBox::kWidth);
  float bh = ldf32(b + ScreenBox::kHeight);
  stf32(c.arg(1), static_cast<float>(c.fprec(static_cast<double>(ldf32(a + ScreenBox::kWidth)) / bw)));
  stf32(c.arg(2), static_cast<float>(c.fprec(static_cast<double>(ldf32(a + ScreenBox::kHeight)) / bh)));
  // The distance between the left edges is turned into b's inner units, where b's whole width
  // counts as ScreenLayout_InverseScaleX. If that is 1280, a left edge at 100 against one at -200
  // with b 400 wide gives 300 * 1280 / 400 = 960.
  double ox = c.fprec(box_left(c, a) - box_left(c, b));
  ox = c.fprec(ox * ldf32(guest_data::ScreenLayout_InverseScaleX));
  stf32(c.arg(3), static_cast<float>(c.fprec(ox / bw)));
  double oy = c.fprec(box_top(c, a) - box_top(c, b));
  oy = c.fprec(oy * ldf32(guest_data::ScreenLayout_InverseScaleY));
  stf32(c.arg(4), static_cast<float>(c.fprec(oy / bh)));
  c.ret(20);
}

// Lays the counted children one below the other from zero, changing only their y. Heights must be
// final beforehand, since each one decides where the next child starts.
GUEST_FUNCTION(0x1AA870, ScreenObject_StackChildren) {
  uint32_t self = c.g_ecx;
  double y = ldf32(guest_data::FloatZero);
  for (uint32_t node = first_child_node(self); node != 0; node = node_next(node)) {
    uint32_t child = node_object(node);
    // A left-out child keeps its y and adds no height, so it leaves no gap in the stack.
    if (left_out(child)) continue;
    uint32_t box = child + ScreenRecord::kLayout;
    float h = ldf32(box + ScreenBox::kHeight);
    if (box_has(box, ScreenBox::kCentreY)) {
      // A centred child stores its middle, so one 50 high whose top belongs at 100 gets y 125; the
      // running sum still advances by the full 50.
      double half = c.fprec(static_cast<double>(h) * ldf32(guest_data::FloatHalf));
      stf32(box + ScreenBox::kY, static_cast<float>(c.fprec(y + half)));
    } else {
      stf32(box + ScreenBox::kY, static_cast<float>(y));
    }
    y = c.fprec(y + h);
  }
  c.ret(4);
}

// Builds the box that encloses the counted children and writes it to r. Position and size start
// from zero, but r's flags are left as the caller set them and decide whether the result is stored
// as a corner or as a centre. With no counted child, r stays all zero.
GUEST_FUNCTION(0x1AA8C0, ScreenObject_MeasureChildren) {
  uint32_t self = c.g_ecx;
  uint32_t r = c.arg(0);
  for (uint32_t field : {ScreenBox::kX, ScreenBox::kY, ScreenBox::kWidth, ScreenBox::kHeight}) {
    stf32(r + field, 0.0f);
  }
  bool first = true;
  for (uint32_t node = first_child_node(self); node != 0; node = node_next(node)) {
    uint32_t child = node_object(node);
    if (left_out(child)) continue;
    uint32_t box = child + ScreenRecord::kLayout;
    // The child's edges are handed to the setters as floats.
    float l = static_cast<float>(box_left(c, box));
    float t = static_cast<float>(box_top(c, box));
    float rt = static_cast<float>(box_right(c, box));
    float b = static_cast<float>(box_bottom(c, box));
    // The first counted child sets all four edges without comparing, or the zeroed box would pull
    // the point (0, 0) into the result. The near edges go first because the far-edge setters
    // measure from the position and size they leave.
    if (first) {
      first = false;
      c.call_this(site(1), ScreenLayout_SetLeft, r, l);
      c.call_this(site(2), ScreenLayout_SetTop, r, t);
      c.call_this(site(3), ScreenLayout_SetRight, r, rt);
      c.call_this(site(4), ScreenLayout_SetBottom, r, b);
      continue;
    }
    // From the second child on, edges only move outwards. Each test reads r afresh, since the
    // setter before it may have changed the position and size.
    if (box_left(c, r) > l) c.call_this(site(5), ScreenLayout_SetLeft, r, l);
    if (box_right(c, r) < rt) c.call_this(site(6), ScreenLayout_SetRight, r, rt);
    if (box_top(c, r) > t) c.call_this(site(7), ScreenLayout_SetTop, r, t);
    if (box_bottom(c, r) < b) c.call_this(site(8), ScreenLayout_SetBottom, r, b);
  }
  c.ret(4);
}

// Rewrites each child's box from the units of this object's present layout into those of r, so
// that the children keep their place once r replaces that layout. It therefore has to run while
// kLayout still holds the old frame.
GUEST_FUNCTION(0x1AAC50, ScreenObject_RebaseChildren) {
  uint32_t self = c.g_ecx;
  uint32_t r = c.arg(0);
  {
    GuestLocal t(c, 16, 4);  // sx, sy, ox, oy
    c.call_this(site(1), ScreenLayout_GetRelativeTransform, self + ScreenRecord::kLayout, r,
                t.addr(), t + Vec4::kY, t + Vec4::kZ, t + Vec4::kW);
    double sx = ldf32(t.addr());
    double sy = ldf32(t + Vec4::kY);
    double ox = ldf32(t + Vec4::kZ);
    double oy = ldf32(t + Vec4::kW);
    // There is no left-out test here: a child skipped by stacking and measuring is converted too.
    for (uint32_t node = first_child_node(self); node != 0; node = node_next(node)) {
      uint32_t box = node_object(node) + ScreenRecord::kLayout;
      double x = c.fprec(c.fprec(ldf32(box + ScreenBox::kX) * sx) + ox);
      stf32(box + ScreenBox::kX, static_cast<float>(x));
      double y = c.fprec(c.fprec(ldf32(box + ScreenBox::kY) * sy) + oy);
      stf32(box + ScreenBox::kY, static_cast<float>(y));
      stf32(box + ScreenBox::kWidth, static_cast<float>(c.fprec(static_cast<double>(ldf32(box + ScreenBox::kWidth)) * sx)));
      stf32(box + ScreenBox::kHeight,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(box + ScreenBox::kHeight)) * sy)));
    }
  }
  c.ret(4);
}

// Sets each child's box to the size of its content plus its margins. The result does not depend on
// the old width and height, but an uncentred child's position moves back by the margin.
GUEST_FUNCTION(0x1AB150, ScreenObject_SizeChildrenToContent) {
  uint32_t self = c.g_ecx;
  for (uint32_t node = first_child_node(self); node != 0; node = node_next(node)) {
    uint32_t child = node_object(node);
    uint32_t box = child + ScreenRecord::kLayout;
    {
      GuestLocal size(c, 8, 4);  // content width, height in pixels
      c.vcall(site(1), child, ScreenRecord::kSlotContentSize, size.addr(), size + WordPair::kSecond,
              ld32(box + ScreenBox::kParent));
      // A zero answer means that the size words are not to be read; the child then ends up as
      // large as its margins alone.
      if (c.g_eax != 0) {
        float a = static_cast<float>(lds32(size.addr()));
        float b = static_cast<float>(lds32(size + WordPair::kSecond));
        c.icall_this(site(2), guest_addr::ScreenLayout_UnmapX, box, a);
        // The conversion leaves its result on the x87 stack, so it must be popped here, before the
        // next call pushes another.
        stf32(box + ScreenBox::kWidth, static_cast<float>(c.fpop()));
        c.icall_this(site(3), guest_addr::ScreenLayout_UnmapY, box, b);
        stf32(box + ScreenBox::kHeight, static_cast<float>(c.fpop()));
      } else {
        stf32(box + ScreenBox::kWidth, 0.0f);
        stf32(box + ScreenBox::kHeight, 0.0f);
      }
    }
    c.call_this(site(4), ScreenLayout_Inflate, box,
                static_cast<float>(lds32(child + ScreenRecord::kMarginX)),
                static_cast<float>(lds32(child + ScreenRecord::kMarginY)));
  }
  c.ret(0);
}

// Does for this object what ScreenObject_SizeChildrenToContent does for a child, but without
// margins, and with the slot's answer passed on in eax.
GUEST_FUNCTION(0x1AACD0, ScreenObject_GetContentExtent) {
  uint32_t self = c.g_ecx;
  uint32_t out_w = c.arg(0);
  uint32_t out_h = c.arg(1);
  // Zeroed first so that an object without content reports 0 x 0. The targets may lie in the
  // object's own box, as they do when ScreenObject_SizeToContent calls.
  stf32(out_w, 0.0f);
  stf32(out_h, 0.0f);
  uint32_t box = self + ScreenRecord::kLayout;
  uint32_t result = 0;
  {
    GuestLocal size(c, 8, 4);
    c.vcall(site(1), self, ScreenRecord::kSlotContentSize, size.addr(), size + WordPair::kSecond,
            ld32(box + ScreenBox::kParent));
    // Kept aside because the conversion calls below may overwrite eax; it is put back before
    // returning.
    result = c.g_eax;
    if (result != 0) {
      float a = static_cast<float>(lds32(size.addr()));
      float b = static_cast<float>(lds32(size + WordPair::kSecond));
      c.icall_this(site(2), guest_addr::ScreenLayout_UnmapX, box, a);
      stf32(out_w, static_cast<float>(c.fpop()));
      c.icall_this(site(3), guest_addr::ScreenLayout_UnmapY, box, b);
      stf32(out_h, static_cast<float>(c.fpop()));
    }
  }
  c.g_eax = result;
  c.ret(8);
}

GUEST_FUNCTION(0x1AAD40, ScreenObject_SizeToContent) {
  uint32_t self = c.g_ecx;
  uint32_t box = self + ScreenRecord::kLayout;
  c.call_this(site(1), ScreenObject_GetContentExtent, self, box + ScreenBox::kWidth,
              box + ScreenBox::kHeight);
  // Margins count on both sides: content 40 wide with a margin of 10 gives 60, and no content
  // gives 20.
  c.call_this(site(2), ScreenLayout_Inflate, box,
              static_cast<float>(lds32(self + ScreenRecord::kMarginX)),
              static_cast<float>(lds32(self + ScreenRecord::kMarginY)));
  c.ret(0);
}

// Has each descriptor create its object, points the new child's two boxes at this object's layout,
// then links it. Links are made in descriptor order, and that order becomes the stacking order
// when inserting at the tail.
GUEST_FUNCTION(0x1AB550, ScreenObject_CreateChildren) {
  uint32_t self = c.g_ecx;
  int32_t count = static_cast<int32_t>(c.arg(0));
  uint32_t descs = c.arg(1);
  uint32_t layout = self + ScreenRecord::kLayout;
  // The count is signed, so zero or a negative value creates nothing.
  for (int32_t i = 0; i < count; ++i) {
    uint32_t d = descs + static_cast<uint32_t>(i) * ChildDescriptor::kSize;
    c.vcall(site(1), d, ChildDescriptor::kSlotCreate);
    uint32_t child = c.g_eax;
    // A descriptor may yield no object; it is skipped and the ones after it are still created.
    if (child == 0) continue;
    uint32_t box = child + ScreenRecord::kLayout;
    uint32_t fit = child + ScreenRecord::kFitLayout;
    st32(box + ScreenBox::kParent, layout);
    st32(fit + ScreenBox::kParent, layout);
    // The flag is added rather than assigned, so centre bits set during creation survive: 1
    // becomes 5.
    st32(box + ScreenBox::kFlags, ld32(box + ScreenBox::kFlags) | ScreenBox::kRelativeToParent);
    st32(fit + ScreenBox::kFlags, ld32(fit + ScreenBox::kFlags) | ScreenBox::kRelativeToParent);
    c.icall_this(site(2), guest_addr::TaskNode_AddChild, self, child, kChildLinkFlags);
    // A second, separate list: the layout routines walk kChildList through the sibling link, not
    // the task tree joined above.
    c.icall_this(site(3), guest_addr::ListInsert, self + ScreenRecord::kChildList,
                 child + ScreenRecord::kSiblingLink, kChildLinkFlags);
  }
  c.ret(8);
}

// Runs the whole layout pass, using kFitLayout as a scratch frame: size, stack, measure, rebase,
// then adopt the frame. Each step reads what the one before it stored, so the order is fixed.
GUEST_FUNCTION(0x1AB240, ScreenObject_SetLayout) {
  uint32_t self = c.g_ecx;
  int32_t mx = static_cast<int32_t>(c.arg(0));
  int32_t my = static_cast<int32_t>(c.arg(1));
  float ax = c.arg_f32(2);
  float ay = c.arg_f32(3);
  uint32_t layout = self + ScreenRecord::kLayout;
  uint32_t fit = self + ScreenRecord::kFitLayout;
  c.call_this(site(1), ScreenObject_SizeChildrenToContent, self);
  c.call_this(site(2), ScreenObject_StackChildren, self, 1.0f);
  c.call_this(site(3), ScreenObject_MeasureChildren, self, fit);
  c.call_this(site(4), ScreenObject_RebaseChildren, self, fit);
  // Inflated only after rebasing, so the children's coordinates are relative to the frame without
  // the container's margins.
  c.call_this(site(5), ScreenLayout_Inflate, fit, static_cast<float>(mx), static_cast<float>(my));
  // The whole box is copied, parent pointer included, so kLayout takes over the parent held by
  // kFitLayout. Position and flags are then replaced below.
  guest_copy(layout, fit, ScreenBox::kSize);
  stf32(layout + ScreenBox::kX,
        static_cast<float>(c.fprec(static_cast<double>(ax) * ldf32(guest_data::ScreenLayout_InverseScaleX))));
  stf32(layout + ScreenBox::kY,
        static_cast<float>(c.fprec(static_cast<double>(ay) * ldf32(guest_data::ScreenLayout_InverseScaleY))));
  // Assigned outright: the anchor is the container's centre, and kRelativeToParent is dropped with
  // the other bits.
  st32(layout + ScreenBox::kFlags, ScreenBox::kCentreX | ScreenBox::kCentreY);
  box_reset(fit);
  c.ret(16);
}

// Rebuilds the layout from the stored descriptors; without any, the existing layout is left
// untouched.
GUEST_FUNCTION(0x1AB5E0, ScreenObject_ResetLayout) {
  uint32_t self = c.g_ecx;
  uint32_t count = ld32(self + ScreenRecord::kChildDescCount);
  if (count != 0) {
    // Restores the full-screen frame first, because rebasing converts the children from whatever
    // kLayout holds at that time.
    box_reset(self + ScreenRecord::kLayout);
    c.call_this(site(1), ScreenObject_CreateChildren, self, count,
                ld32(self + ScreenRecord::kChildDescs));
    c.call_this(site(2), ScreenObject_SetLayout, self, ld32(self + ScreenRecord::kMarginX),
                ld32(self + ScreenRecord::kMarginY), ldf32(self + ScreenRecord::kAnchorX),
                ldf32(self + ScreenRecord::kAnchorY));
  }
  c.ret(0);
}
