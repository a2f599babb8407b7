// The base services every screen object inherits: creation, destruction and release, the
// per-frame update and fade step, background and frame drawing, the pixel rectangle, notifying
// the parent and linking a child's box to its parent's box.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// The colour the default frame picture is drawn in, and the two words the frame call passes
// before it.
constexpr uint32_t kFrameColour = 0x80808080u;
constexpr uint32_t kFrameWordA = 1;
constexpr uint32_t kFrameWordB = 0;

// The creators: allocate, construct, or answer 0. The compiler's exception frame around the
// constructor is left out: no handler address for it is known.
void screen_create(GuestContext& c, const GuestSite& site, uint32_t size, uint32_t ctor) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t mem = c.g_eax;
  if (mem == 0) {
    c.g_eax = 0;
    return;
  }
  // Nothing puts mem back into eax afterwards, so the creator's answer is whatever the constructor
  // returns; it has to return the object it was given.
  c.icall_this(site(2), ctor, mem);
}

}  // namespace

GUEST_FUNCTION(0x1AB340, ScreenObject_Create) {
  screen_create(c, site, ScreenRecord::kSize, guest_addr::ScreenObject_ctor);
  c.ret(0);
}

GUEST_FUNCTION(0x1AB3A0, ScreenObjectA_Create) {
  screen_create(c, site, ScreenRecord::kSizeA, guest_addr::ScreenObjectA_ctor);
  c.ret(0);
}

GUEST_FUNCTION(0x1AA540, ScreenBase_Destruct) {
  uint32_t self = c.g_ecx;
  // The screen table goes in before the surface is deleted, so a virtual call that reaches this
  // object during the deletion resolves through ScreenObject's table and not a derived class's.
  // The TaskNode table follows only once the surface is gone.
  st32(self + ScreenRecord::kVtable, guest_data::ScreenObject_vtable);
  uint32_t surface = ld32(self + ScreenRecord::kOwnSurface);
  if (surface != 0) {
    c.vcall(site(1), surface, ScreenRecord::kSlotDeletingDtor, 1u);
    // With the word cleared, a second pass finds no surface and does not delete it twice.
    st32(self + ScreenRecord::kOwnSurface, 0u);
  }
  st32(self + ScreenRecord::kVtable, guest_data::TaskNode_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x1AA7B0, ScreenObject_Release) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + ScreenRecord::kScreenFlags) & ScreenRecord::kOwnSurfaceAttached) != 0) {
    c.icall_this(site(1), guest_addr::ScreenObject_DetachSurface, self);
  }
  c.icall_this(site(2), guest_addr::TaskNode_DetachFromOwner, self);
  c.icall_this(site(3), guest_addr::TaskNode_DestroyChildren, self);

  // Leave the parent's screen-child list.
  uint32_t node = self + ScreenRecord::kSiblingLink;
  // Unlinks from a doubly linked list. Each neighbour takes over this node's other link; where a
  // neighbour is missing, the list's own end pointer takes it instead. Removing the middle of
  // three joins the outer two and leaves first and last alone; removing an only child sets both
  // ends to 0. A node with no neighbours and no list passes through without a write to anything
  // else.
  uint32_t next = ld32(node + ScreenListLink::kNext);
  uint32_t prev = ld32(node + ScreenListLink::kPrev);
  uint32_t list = ld32(node + ScreenListLink::kList);
  if (next != 0) {
    st32(next + ScreenListLink::kPrev, prev);
  } else if (list != 0) {
    st32(list + ScreenListLink::kLast, prev);
  }
  if (prev != 0) {
    st32(prev + ScreenListLink::kNext, next);
  } else if (list != 0) {
    st32(list + ScreenListLink::kFirst, next);
  }
  if (list != 0) st32(list + ScreenListLink::kCount, ld32(list + ScreenListLink::kCount) - 1);
  // Clearing the list word as well keeps a repeated release from lowering the parent's count a
  // second time. The node's owner word is left as it is.
  st32(node + ScreenListLink::kNext, 0u);
  st32(node + ScreenListLink::kPrev, 0u);
  st32(node + ScreenListLink::kList, 0u);

  c.icall_this(site(4), guest_addr::TaskNode_ReleaseAsset, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1AA3B0, ScreenObject_Update) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TaskNode_Update22950, self);
  // Kept because the layout calls below may overwrite eax, and the caller must get the base
  // update's answer.
  uint32_t result = c.g_eax;
  c.icall_this(site(2), guest_addr::ScreenLayout_StepMorph, self + ScreenRecord::kLayout);
  uint32_t surface = ld32(self + ScreenRecord::kOwnSurface);
  if ((ld32(self + ScreenRecord::kScreenFlags) & ScreenRecord::kOwnSurfaceAttached) != 0 &&
      surface != 0) {
    c.icall_this(site(3), guest_addr::ScreenLayout_ApplyToConsole, self + ScreenRecord::kLayout,
                 surface);
  }
  c.g_eax = result;
  c.ret(0);
}

// Steps the tint ramp, then turns the fade towards the direction the flag asks for and steps it
// too. With speed 2, the flag set and an old rate of -1, the counter restarts at 0 and the rate
// becomes 2; an old rate of 0.5 only has its rate replaced. A rate of exactly 0 restarts the
// counter in both directions.
GUEST_FUNCTION(0x1AA720, ScreenObject_AdvanceRamp) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Ramp_Advance, self + ScreenRecord::kTint);
  float old_rate = ldf32(self + ScreenRecord::kFadeRate);
  float zero = ldf32(guest_data::FloatZero);
  float speed = ldf32(self + ScreenRecord::kFadeSpeed);
  if ((ld32(self + ScreenRecord::kScreenFlags) & ScreenRecord::kFadeRises) != 0) {
    // A rate that was already rising keeps its counter; a NaN compares as neither.
    if (old_rate <= zero) st32(self + ScreenRecord::kFadeCounter, 0u);
    stf32(self + ScreenRecord::kFadeRate, speed);
  } else {
    if (old_rate >= zero) st32(self + ScreenRecord::kFadeCounter, 0u);
    stf32(self + ScreenRecord::kFadeRate, -speed);
  }
  // The fade ramp must run after the new rate and counter are stored, or this step would still
  // move the old way.
  c.icall_this(site(2), guest_addr::Ramp_Advance, self + ScreenRecord::kFade);
  c.g_ecx = self;
  // A tail jump: the target returns straight to this function's caller and supplies the answer in
  // eax, so there is no c.ret here.
  c.ijump(guest_addr::RegisteredObject_DefaultFalse);
}

// Draws in layers, background first, then the frame, then the object's own contents through its
// virtual slot, so later layers land on top. The background is skipped while an own surface is
// attached, but the frame and contents are not. The answer is 0 whichever layers were drawn.
GUEST_FUNCTION(0x1AB040, ScreenObject_Refresh) {
  uint32_t self = c.g_ecx;
  uint32_t target = c.arg(0);
  uint32_t flags = ld32(self + ScreenRecord::kScreenFlags);
  if ((flags & ScreenRecord::kDrawBackground) != 0 &&
      (flags & ScreenRecord::kOwnSurfaceAttached) == 0) {
    GuestLocal rect(c, ViewRect::kSize, 4);
    GuestLocal colour(c, 4, 4);
    c.icall_this(site(1), guest_addr::ScreenLayout_GetPixelRect, self + ScreenRecord::kLayout,
                 rect.addr());
    c.icall_this(site(2), guest_addr::TintRamp_ModulateColour, self + ScreenRecord::kTint,
                 colour.addr(), ld32(self + ScreenRecord::kColour));
    // The colour is read from the local only now, because ModulateColour has just written the
    // tinted value there.
    c.icall_this(site(3), guest_addr::ScreenObject_FillRect, target, rect.addr(),
                 ld32(colour.addr()));
  }
  // The flags are read again rather than reused, so a change made by the background calls takes
  // effect here.
  if ((ld32(self + ScreenRecord::kScreenFlags) & ScreenRecord::kDrawFrame) != 0) {
    GuestLocal rect(c, ViewRect::kSize, 4);
    c.icall_this(site(4), guest_addr::ScreenObject_GetRect192, self, rect.addr());
    uint32_t r = rect.addr();
    c.icall_this(site(5), guest_addr::ScreenObject_DrawFrame, target, ld32(r + ViewRect::kX),
                 ld32(r + ViewRect::kY), ld32(r + ViewRect::kWidth), ld32(r + ViewRect::kHeight),
                 kFrameWordA, kFrameWordB, kFrameColour, 0u);
  }
  if (lds32(self + ScreenRecord::kState) == ScreenRecord::kStateDrawn) {
    c.vcall(site(6), self, ScreenRecord::kSlotDrawContents, target);
  }
  c.g_eax = 0;
  c.ret(4);
}

// Gives the layout's pixel rectangle, with x and y forced to 0 when the object has its own surface
// attached: 10, 20, 300, 400 becomes 0, 0, 300, 400. The caller's buffer is written only after the
// layout has filled the local one, and its address is returned in eax. The inner block ends the
// local's life before c.ret runs.
GUEST_FUNCTION(0x1AB100, ScreenObject_GetRect) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  {
    GuestLocal rect(c, ViewRect::kSize, 4);
    c.icall_this(site(1), guest_addr::ScreenLayout_GetPixelRect, self + ScreenRecord::kLayout,
                 rect.addr());
    uint32_t r = rect.addr();
    bool own = (ld32(self + ScreenRecord::kScreenFlags) & ScreenRecord::kOwnSurfaceAttached) != 0;
    st32(out + ViewRect::kX, own ? 0u : ld32(r + ViewRect::kX));
    st32(out + ViewRect::kY, own ? 0u : ld32(r + ViewRect::kY));
    st32(out + ViewRect::kWidth, ld32(r + ViewRect::kWidth));
    st32(out + ViewRect::kHeight, ld32(r + ViewRect::kHeight));
  }
  c.g_eax = out;
  c.ret(4);
}

// The first argument is dropped and replaced by this object, while the other five pass through
// unchanged. Both exits pop the same six words, 24 bytes, and eax holds the parent's answer or 0
// when no parent is found.
GUEST_FUNCTION(0x1AB200, ScreenObject_NotifyParent) {
  uint32_t self = c.g_ecx;
  uint32_t parent = screen_parent_of(self);
  if (parent == 0) {
    c.g_eax = 0;
    c.ret(24);
    return;
  }
  // The parent always sees this object, its immediate child, as the sender.
  c.vcall(site(1), parent, ScreenRecord::kSlotChildNotify, self, c.arg(1), c.arg(2), c.arg(3),
          c.arg(4), c.arg(5));
  c.ret(24);
}

// Ties box number index of this object to the box with the same index in the parent. The index is
// used as given, so it must name a box that both objects have. The flag is OR-ed in so the box's
// other flags stay: 0x03 becomes 0x07.
GUEST_FUNCTION(0x1AA840, ScreenObject_LinkLayoutToParent) {
  uint32_t self = c.g_ecx;
  uint32_t parent = c.arg(0);
  uint32_t index = c.arg(1);
  uint32_t box = self + ScreenRecord::kLayout + index * ScreenBox::kSize;
  st32(box + ScreenBox::kParent, parent + ScreenRecord::kLayout + index * ScreenBox::kSize);
  st32(box + ScreenBox::kFlags, ld32(box + ScreenBox::kFlags) | ScreenBox::kRelativeToParent);
  c.ret(8);
}
