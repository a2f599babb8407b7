// Task-list insertion, the task nodes attached to a screen-side owner, the owner's update pass
// and the black fade overlay it draws.
#include "title/game/scene_setters/screen_owner.h"

#include "runtime/core/guest.h"
#include "title/game/global_setup/ramp.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// Appends link to list; answers the new count.
uint32_t task_list_push_back(uint32_t list, uint32_t link) {
  st32(link + TaskLinkFields::kList, list);
  st32(link + TaskLinkFields::kNext, 0);
  uint32_t prev = ld32(list + TaskListFields::kLast);
  st32(link + TaskLinkFields::kPrev, prev);
  st32(list + TaskListFields::kLast, link);
  if (prev == 0) {
    st32(list + TaskListFields::kFirst, link);
  } else {
    st32(prev + TaskLinkFields::kNext, link);
  }
  uint32_t count = ld32(list + TaskListFields::kCount) + 1;
  st32(list + TaskListFields::kCount, count);
  return count;
}

// Steps the attached nodes of one group through their slot 23: the early group has neither the
// skip nor the late flag, the late group the late flag without the skip flag. A suspended node
// (non-zero count) is never stepped.
void screen_owner_step_group(GuestContext& c, uint32_t ret, uint32_t owner, bool late) {
  for (uint32_t link = ld32(owner + ScreenOwner::kAttached + TaskListFields::kFirst); link != 0;
       link = ld32(link + TaskLinkFields::kNext)) {
    uint32_t node = ld32(link + TaskLinkFields::kNode);
    if (ld32(node + AttachedTask::kSuspendCount) != 0) continue;
    uint32_t flags = ld32(node + AttachedTask::kFlags);
    if (flags & AttachedTask::kFlagSkip) continue;
    if (((flags & AttachedTask::kFlagLate) != 0) != late) continue;
    c.vcall(ret, node, AttachedTask::kSlotStep, owner);
  }
}

}  // namespace

GUEST_FUNCTION(0x1C8A0, TaskList_PushFront) {
  uint32_t list = c.g_ecx;
  uint32_t link = c.arg(0);
  st32(link + TaskLinkFields::kList, list);
  uint32_t first = ld32(list + TaskListFields::kFirst);
  st32(link + TaskLinkFields::kNext, first);
  st32(link + TaskLinkFields::kPrev, 0);
  st32(list + TaskListFields::kFirst, link);
  if (ld32(list + TaskListFields::kLast) == 0) {
    st32(list + TaskListFields::kLast, link);
  } else {
    st32(first + TaskLinkFields::kPrev, link);
  }
  st32(list + TaskListFields::kCount, ld32(list + TaskListFields::kCount) + 1);
  c.g_eax = 0;
  c.ret(4);
}

// EAX = the link's index (new count - 1), ECX = the new count.
GUEST_FUNCTION(0x1C8E0, TaskList_PushBack) {
  uint32_t count = task_list_push_back(c.g_ecx, c.arg(0));
  c.g_eax = count - 1;
  c.g_ecx = count;
  c.ret(4);
}

GUEST_FUNCTION(0x1C920, TaskList_AttachToOwner) {
  task_list_push_back(c.g_ecx + ScreenOwner::kAttached, c.arg(0) + AttachedTask::kOwnerLink);
  c.ret(4);
}

// AL = 1 when the node's owner link is on this owner's list.
GUEST_FUNCTION(0x1C960, TaskList_IsAttachedToOwner) {
  uint32_t want = c.arg(0) + AttachedTask::kOwnerLink;
  uint8_t found = 0;
  for (uint32_t link = ld32(c.g_ecx + ScreenOwner::kAttached + TaskListFields::kFirst); link != 0;
       link = ld32(link + TaskLinkFields::kNext)) {
    if (link == want) {
      found = 1;
      break;
    }
  }
  c.set_al(found);
  c.ret(4);
}

// A black quad over the owner's pixel size whose alpha is the fade value scaled to the colour
// range, drawn while the fade is above the title's threshold.
GUEST_FUNCTION(0x1D990, ScreenOwner_DrawFade) {
  uint32_t owner = c.g_ecx;
  double fade = static_cast<double>(ldf32(owner + ScreenOwner::kFade + Ramp::kValue));
  if (fade > static_cast<double>(ldf32(guest_data::NormaliseMinLength))) {
    c.fpush(fade);
    c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::FloatColourMax)));
    c.icall(site(1), guest_addr::Crt_ftol);
    uint32_t alpha = c.g_eax & 0xFFu;
    {
      GuestLocal quad(c, ScreenQuad::kSize);
      st32(quad + ScreenQuad::kColour, alpha << 24);
      st16(quad + ScreenQuad::kX, 0);
      st16(quad + ScreenQuad::kY, 0);
      st16(quad + ScreenQuad::kWidth, static_cast<uint16_t>(ld32(owner + ScreenOwner::kPixelWidth)));
      st16(quad + ScreenQuad::kHeight,
           static_cast<uint16_t>(ld32(owner + ScreenOwner::kPixelHeight)));
      stf32(quad + ScreenQuad::kU0, 0.0f);
      stf32(quad + ScreenQuad::kV0, 0.0f);
      stf32(quad + ScreenQuad::kU1, 1.0f);
      stf32(quad + ScreenQuad::kV1, 1.0f);
      c.vcall(site(2), owner, ScreenOwner::kSlotBindSprite, 0u, 0u, 0u);
      c.vcall(site(3), owner, ScreenOwner::kSlotDrawQuad, quad.addr());
    }
  }
  c.ret(0);
}

// The owner's first per-frame step: the early attached nodes, the fade ramp, the overlay, then the
// late nodes. AL = 1.
GUEST_FUNCTION(0x1DA30, ScreenOwner_UpdateAttached) {
  uint32_t owner = c.g_ecx;
  screen_owner_step_group(c, site(1), owner, false);
  c.icall_this(site(2), guest_addr::Ramp_Advance, owner + ScreenOwner::kFade);
  c.call_this(site(3), ScreenOwner_DrawFade, owner);
  screen_owner_step_group(c, site(4), owner, true);
  c.set_al(1);
  c.ret(0);
}
