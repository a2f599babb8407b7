// Character B's action-3 held-item state: start animation, the model's item swapped out for as
// long as action 3 is held with a stick-driven value eased into the model, then the end
// animation.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/core/pad_manager.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

// The state keeps no phase counter of its own. The animation the scene is playing, compared with
// these ids, tells the handler how far it has got.
inline constexpr uint32_t kAnimStart = 0x090000DCu;
inline constexpr uint32_t kAnimHold = 0x090000D8u;
inline constexpr uint32_t kAnimEnd = 0x090000DDu;

// Shows item `item` of the character package on the attachment.
void held_show_item(GuestContext& c, uint32_t ret_find, uint32_t ret_slot, uint32_t attachment, uint32_t item) {
  // The package found is left in eax and passed straight on, so no other guest call may come
  // between these two lines.
  c.icall_cdecl(ret_find, guest_addr::SortedKeyTable_Find, CharacterBSetup::kPackageKey);
  c.vcall(ret_slot, attachment, CharacterBSetup::kSlotShowItem, c.g_eax, item);
}

// The scene's head pointer leads to a list node inside the item, so the node offset is taken off.
// Zero is passed through unchanged; subtracting from it would give a bogus address.
uint32_t held_head_attachment(uint32_t scene) {
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  return head != 0 ? head - CharacterBModelItem::kListNode : 0;
}

// Undoes the two flags set when the item comes out. They live in separate words and have to change
// together; the other bits are kept.
void held_clear_flags(uint32_t self) {
  st32(self + CharacterB::kBehaviourFlags, ld32(self + CharacterB::kBehaviourFlags) & ~CharacterBHeldItem::kBehaviourItemOut);
  st32(self + CharacterB::kControlFlags, ld32(self + CharacterB::kControlFlags) & ~CharacterBHeldItem::kControlItemOut);
}

}  // namespace

// thiscall (code, param), 8 bytes released.
GUEST_FUNCTION(0x105070, CharacterB_Action3HeldItemState) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t param = c.arg(1);
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  const uint32_t value = self + CharacterBHeldItem::kEasedValue;
  // Code 1 enters the state, 2 leaves it and 0 is the per-frame step. Other codes do nothing
  // except release the arguments.
  if (code == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnimStart);
    c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, CharacterB::kAction3);
    stf32(value, 0.0f);
  } else if (code == 2) {
    // Leaving has to restore the item only while the hold animation plays, since the item comes
    // out as that animation is requested and goes back before the end animation. One requested
    // state is exempt and leaves the item out.
    if (ld32(self + CharacterBHeldItem::kRequestedState) != CharacterBHeldItem::kKeepItemState &&
        ld32(scene + CharacterBStrike::kSceneAnimation) == kAnimHold) {
      held_show_item(c, site(3), site(4), held_head_attachment(scene), CharacterBHeldItem::kItemDefault);
      held_clear_flags(self);
      c.icall_this(site(5), guest_addr::CharacterB_SignalModelItem, self, 0u);
    }
  } else if (code == 0) {
    c.icall_this(site(6), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    uint32_t pads = ld32(guest_data::PadManagerObject);
    uint32_t port = ld8(guest_data::ActivePadIndex);
    double x = ldf32(pads + PadManagerBase::kAnalog + port * PadAnalogRecord::kSize + PadAnalogRecord::kLeftX);
    double c1 = ldf32(guest_data::FloatHalf);
    // Maps the stick from -1..1 to 0..1: -1 gives 0, the centre 0.5 and 1 gives 1. Each operation
    // is rounded separately to the guest's x87 precision, so merging steps could change the low
    // bits.
    double target = c.fprec(c.fprec(c1 * x) + c1);
    double current = ldf32(value);
    double step = c.fprec(ldf32(guest_data::FloatQuarter) * c.fprec(target - current));
    double c3 = ldf32(guest_data::Float_2FABC0);
    // The same limit decides for both directions, but a step that is too large is replaced by a
    // separate constant when it goes down. With the test's constants, 0.25 becomes 0.1 and -0.125
    // becomes -0.05.
    if (std::fabs(step) > c3) {
      step = step < ldf32(guest_data::FloatZero) ? static_cast<double>(ldf32(guest_data::Float_3090C0)) : c3;
    }
    stf32(value, static_cast<float>(c.fprec(current + step)));
    c.icall_this(site(7), guest_addr::Character_ReturnToDefaultState, self);
    // When the return is taken, the item goes back and the handler stops here. Going on could
    // bring the held item out again in the same frame if the start animation had just ended.
    if (c.al() != 0) {
      held_show_item(c, site(8), site(9), held_head_attachment(scene), CharacterBHeldItem::kItemDefault);
      held_clear_flags(self);
      c.icall_this(site(10), guest_addr::CharacterB_SignalModelItem, self, 0u);
      c.ret(8);
      return;
    }
    uint32_t anim = ld32(scene + CharacterBStrike::kSceneAnimation);
    bool ended = (ld32(self + CharacterBObject::kEventBits) & 1u) != 0;
    // The item is swapped when the start animation ends, not when the state begins. Until then the
    // frames do no more than ease the value.
    if (anim == kAnimStart) {
      if (ended) {
        c.icall_this(site(11), guest_addr::SceneObject_GetFirstAttachment, scene);
        held_show_item(c, site(12), site(13), c.g_eax, CharacterBHeldItem::kItemHeld);
        c.icall_this(site(14), guest_addr::Character_RequestAnimation, self, kAnimHold);
        st32(self + CharacterB::kControlFlags, ld32(self + CharacterB::kControlFlags) | CharacterBHeldItem::kControlItemOut);
        st32(self + CharacterB::kBehaviourFlags,
             ld32(self + CharacterB::kBehaviourFlags) | CharacterBHeldItem::kBehaviourItemOut);
        c.icall_this(site(15), guest_addr::CharacterB_SignalModelItem, self, 0u);
        // The address of the eased value is passed here, not its current number.
        c.icall_this(site(16), guest_addr::GameObject_SetModelEntryValue, self, value, 0u);
        c.icall_this(site(17), guest_addr::SetProgressFlag, guest_data::ProgressFlags, CharacterBHeldItem::kProgressFlag);
      }
    } else if (anim == kAnimEnd) {
      if (ended) {
        st32(self + CharacterBObject::kEasedSpeed, 0);
        // The parameter given to the handler decides which state follows the end animation: 92 for
        // the one special value, otherwise 1.
        uint32_t next = param == CharacterBHeldItem::kParamAltEnd ? 92u : 1u;
        c.icall_this(site(18), guest_addr::Character_SetBehaviourState, self, next, 0u, 0u);
      }
    } else {
      // Reached for any animation other than start and end, not just the hold one. On release the
      // item goes back first and the end animation is requested last, so a later leave does not
      // restore it a second time.
      c.icall_this(site(19), guest_addr::Character_IsActionHeld, self, CharacterB::kAction3);
      if (c.al() == 0) {
        c.icall_this(site(20), guest_addr::SceneObject_GetFirstAttachment, scene);
        held_show_item(c, site(21), site(22), c.g_eax, CharacterBHeldItem::kItemDefault);
        held_clear_flags(self);
        c.icall_this(site(23), guest_addr::CharacterB_SignalModelItem, self, 0u);
        c.icall_this(site(24), guest_addr::Character_RequestAnimation, self, kAnimEnd);
      }
    }
  }
  c.ret(8);
}
