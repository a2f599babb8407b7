// Character B's state of animation 0x090000BC: an entry that depends on the state before (back
// to state 82, the item put back, on to state 101), then an exit window the animation opens.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

inline constexpr uint32_t kAnimBC = 0x090000BCu;
inline constexpr uint32_t kAnimBCHeldItem = 0x090000D8u;

// Creates an object at the stored place position with the default orientation. The eight floats
// are loaded and passed as raw words, so their bits arrive unchanged; ret lets each caller give
// its own call site.
void anim_bc_create(GuestContext& c, uint32_t ret, uint32_t self, uint32_t id, uint32_t type) {
  GuestVec4 p{self + CharacterBAnimBC::kPlacePosition};
  GuestVec4 o{guest_data::DefaultOrientation};
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, id, type, ld32(p.at(0)), ld32(p.at(1)), ld32(p.at(2)),
                ld32(p.at(3)), ld32(o.at(0)), ld32(o.at(1)), ld32(o.at(2)), ld32(o.at(3)), 0u, 1.0f);
}

// Guest functions answer a bool in the low byte of eax, so the upper bytes must not be tested.
bool anim_bc_al(GuestContext& c) { return c.al() != 0; }

}  // namespace

// thiscall (code, param), 8 bytes released.
GUEST_FUNCTION(0x105340, CharacterB_AnimBCState) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  c.icall_this(site(1), guest_addr::Character_TestModelByte348Bit2, self);
  // Saved at once, since the next call replaces eax. Only the frame part uses it: it blocks the
  // action exits and picks the state that follows the animation's end.
  bool b = anim_bc_al(c);
  if (code == 1) {
    c.icall_this(site(2), guest_addr::Character_GetStateHistory, self, 0u);
    uint32_t previous = c.g_eax;
    uint32_t mode = ld32(self + CharacterBAnimBC::kMode);
    if (previous == 82) {
      if (mode == CharacterBAnimBC::kModeObjects) {
        double k0 = ldf32(guest_data::FloatZero);
        GuestVec3 dir{self + CharacterBAnimBC::kPlaceDirection};
        double d[4] = {dir.get(0), dir.get(1), dir.get(2), 0.0};
        // The squared length, rounded after every step. For a direction of (0, 0, 4) it is 16, the
        // length 4 and the scale 0.25, which gives (0, 0, 1). A length not above the minimum
        // leaves the direction unscaled.
        double q = c.fprec(c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2])) + 0.0);
        if (q >= k0) {
          double len = c.fprec_sqrt(q);
          if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
            double s = c.fprec_div(ldf32(guest_data::FloatOne), len);
            // The cast to float rounds each component to single precision, and the dot product
            // below depends on that rounding when it lies close to zero.
            for (int i = 0; i < 3; ++i) d[i] = static_cast<float>(c.fprec(d[i] * s));
            d[3] = static_cast<float>(c.fprec(k0 * s));
          }
        }
        GuestLocal axis(c, Vec4::kSize, 4);
        c.icall_this(site(3), guest_addr::Character_GetRotatedNegZAxis, self, axis.addr());
        GuestVec4 a{axis.addr()};
        // The terms are added in the order z, y, w, x with a rounding at each step. Another order
        // can flip the sign of a result near zero, and the sign is all that is used.
        double dot = c.fprec(static_cast<double>(a.get(2)) * d[2]);
        dot = c.fprec(dot + c.fprec(static_cast<double>(a.get(1)) * d[1]));
        dot = c.fprec(dot + c.fprec(static_cast<double>(a.get(3)) * d[3]));
        dot = c.fprec(dot + c.fprec(static_cast<double>(a.get(0)) * d[0]));
        // Negative means that the direction points against the character's axis: (0, 0, 1) with an
        // axis of (0, 0, -1) gives -1. A right angle gives 0 and lets the entry go on.
        if (dot < k0) {
          // Going back writes the state word directly and returns before the animation request, so
          // animation 0x090000BC is not started on this path.
          st32(self + CharacterBDispatch::kState, 82);
          guest_fill32(self + CharacterBAnimBC::kMomentum, 0, 4);
          anim_bc_create(c, site(4), self, CharacterBSetup::kPackageKey, CharacterBAnimBC::kReturnType);
          st32(self + CharacterB::kControlFlags, ld32(self + CharacterB::kControlFlags) | CharacterBHeldItem::kControlItemOut);
          c.icall_this(site(5), guest_addr::CharacterB_SignalModelItem, self, 0u);
          // The local lies on the guest stack and has to be given up before ret releases the
          // arguments.
          axis.release();
          c.ret(8);
          return;
        }
      }
      // Every entry from state 82 that was not sent back gets here, whatever the mode.
      if (ld32(scene + CharacterBStrike::kSceneAnimation) == kAnimBCHeldItem) {
        uint32_t head = ld32(scene + SceneObject::kAttachHead);
        // The list links nodes embedded in the items, so the item's start is the node's address
        // less the node's offset.
        uint32_t item = head != 0 ? head - CharacterBModelItem::kListNode : 0;
        // The key's result is still in eax when the next line passes it on; a call placed between
        // the two would replace it.
        c.icall_cdecl(site(6), guest_addr::SortedKeyTable_Find, CharacterBSetup::kPackageKey);
        c.vcall(site(7), item, CharacterBSetup::kSlotShowItem, c.g_eax, CharacterBHeldItem::kItemDefault);
        // Undoes the bit that the way back to state 82 sets. On both paths the flag is changed
        // before the signal call, which can then see the new value.
        st32(self + CharacterB::kControlFlags, ld32(self + CharacterB::kControlFlags) & ~CharacterBHeldItem::kControlItemOut);
        c.icall_this(site(8), guest_addr::CharacterB_SignalModelItem, self, 0u);
      }
    } else if (previous == 87 && mode != CharacterBAnimBC::kModeNoRise) {
      c.icall_this(site(9), guest_addr::Character_GetMinWeightAboveLimit, self);
      // The weight comes back on the x87 stack, and fpop both reads and removes it, so it must run
      // exactly once per call. A weight of 2 passes the bound of 1.5 and leads to state 101, while
      // 1.5 itself does not.
      if (c.fpop() > ldf32(guest_data::FloatOneAndHalf)) {
        c.icall_this(site(10), guest_addr::Character_SetBehaviourState, self, 101u, 0u, 0u);
        c.ret(8);
        return;
      }
    }
    if (mode == CharacterBAnimBC::kModeObjects) {
      anim_bc_create(c, site(11), self, CharacterBStrike::kSpawnId, CharacterBAnimBC::kMarkType);
    }
    // Both windows must start closed; a 1 left from an earlier run would allow the exits from the
    // first frame.
    st32(self + CharacterBAnimBC::kWindow2, 0);
    st32(self + CharacterBAnimBC::kWindow, 0);
    c.icall_this(site(12), guest_addr::Character_RequestAnimation, self, kAnimBC);
  } else if (code == 0) {
    stf32(self + CharacterB::kGuardEndValue, 60.0f);
    c.icall_this(site(13), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    // Without this, an al left over from the previous call could be taken for a takeover.
    c.g_eax = 0;  // an unresolved slot answers 0
    c.vcall(site(14), self, CharacterBScaleState::kSlotTakeOver, 0u);
    if (!anim_bc_al(c)) {
      // Read before the event bits are handled, so a window opened in this frame allows an exit
      // from the next one on.
      bool open = ld32(self + CharacterBAnimBC::kWindow) != 0;
      if (open) {
        c.icall_this(site(15), guest_addr::Character_TestMotionCondition, self, 0u);
        double bound = ldf32(guest_data::Float_2FD954);
        // State 5 needs all three: the motion test false and both values strictly above the bound.
        // It does not depend on b, unlike the exits below.
        if (!anim_bc_al(c) && ldf32(self + CharacterB::kWeightB) > bound &&
            ldf32(self + CharacterBObject::kFloat1856) > bound) {
          c.icall_this(site(16), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
          c.ret(8);
          return;
        }
      }
      if (open && !b) {
        // The first exit that answers wins: action 0, then the stick for state 16, then action 1
        // for state 81.
        c.icall_this(site(17), guest_addr::Character_TryAction0ToState8, self, 1u);
        if (anim_bc_al(c)) {
          c.ret(8);
          return;
        }
        c.icall_this(site(18), guest_addr::Character_TakeDelayedStickSample, self);
        if (anim_bc_al(c)) {
          c.icall_this(site(19), guest_addr::Character_SetBehaviourState, self, 16u, 0u, 0u);
          c.ret(8);
          return;
        }
        c.icall_this(site(20), guest_addr::Character_WasActionPressed, self, CharacterB::kAction1);
        if (anim_bc_al(c)) {
          c.icall_this(site(21), guest_addr::Character_SetBehaviourState, self, 81u, 0u, 0u);
          c.ret(8);
          return;
        }
      }
    }
    // Reached after a takeover too, because that skips only the exits above.
    uint32_t e = ld32(self + CharacterBObject::kEventBits);
    // The end bit shuts out the window bits: with e = 5 the animation ends and no window opens.
    if ((e & 1u) != 0) {
      c.g_eax = 0;
      c.vcall(site(22), self, CharacterBScaleState::kSlotTakeOver, 1u);
      if (!anim_bc_al(c)) {
        c.icall_this(site(23), guest_addr::Character_SetBehaviourState, self, b ? 92u : 1u, 0u, 0u);
      }
    } else {
      // The windows latch: they are set here and stay set until the next entry, even when the bit
      // is gone in later frames.
      if ((e & 4u) != 0) st32(self + CharacterBAnimBC::kWindow, 1);
      if ((e & 8u) != 0) st32(self + CharacterBAnimBC::kWindow2, 1);
    }
  }
  c.ret(8);
}
