// Character B's short virtual routines: the segment capture and submission, the state-toggle
// wrapper, the fixed parameters, the push to state 87 and the guarded stretch of state 3.
#include <array>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"

namespace {

inline constexpr uint32_t kFloatTwoBits = 0x40000000u;         // 2.0
inline constexpr uint32_t kFloatSevenBits = 0x40E00000u;       // 7.0
inline constexpr uint32_t kFloatMinusQuarterPi = 0xBF490FDBu;  // -pi/4
inline constexpr uint32_t kFloat150Bits = 0x43160000u;         // 150.0

// Copies a captured point into a record at dst and sets its style word; words 4 to 6 stay.
void segment_record_store(uint32_t dst, uint32_t point) {
  GuestVec4{dst + CharacterBSegment::kPoint}.copy_from(GuestVec4{point});
  st32(dst + CharacterBSegment::kStyle, CharacterBSegment::kStyleValue);
}

}  // namespace

// Three model points (P1, P2, P3) become segment records; mode 0 stores one pair (P2 to P1),
// mode 1 two pairs (P2 to P3, P3 to P1). A point not found leaves everything as it was.
GUEST_FUNCTION(0x105BE0, CharacterB_CaptureModelSegments) {
  uint32_t self = c.g_ecx;
  uint32_t mode = c.arg(0);
  {
    GuestLocal points(c, 3 * Vec4::kSize, 4);
    const std::array<uint32_t, 3> ids = {CharacterBSegment::kPointP1, CharacterBSegment::kPointP2,
                                         CharacterBSegment::kPointP3};
    bool found = true;
    for (uint32_t i = 0; i < 3 && found; ++i) {
      c.icall_this(site(i + 1), guest_addr::Character_GetModelPointById, self, ids[i], 0u,
                   points + i * Vec4::kSize);
      found = c.al() != 0;
    }
    if (found) {
      uint32_t p1 = points.addr();
      uint32_t p2 = points + Vec4::kSize;
      uint32_t p3 = points + 2 * Vec4::kSize;
      uint32_t seg = self + CharacterB::kSegments;
      if (mode == 0) {
        segment_record_store(seg, p2);
        segment_record_store(seg + CharacterBSegment::kSize, p1);
        st32(self + CharacterB::kSegmentPairs, 1);
      } else if (mode == 1) {
        segment_record_store(seg, p2);
        segment_record_store(seg + CharacterBSegment::kSize, p3);
        segment_record_store(seg + 2 * CharacterBSegment::kSize, p1);
        segment_record_store(seg + 3 * CharacterBSegment::kSize, p3);
        st32(self + CharacterB::kSegmentPairs, 2);
      }
    }
  }
  c.ret(4);
}

// AL = 1 after capturing the segments of the character's segment mode.
GUEST_FUNCTION(0x101CE0, CharacterB_CaptureSegmentsForMode) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), CharacterB_CaptureModelSegments, self, ld32(self + CharacterB::kSegmentMode));
  c.set_al(1);
  c.ret(0);
}

// Hands every waiting record pair to the camera owner's segment slot, counting +1500 down.
GUEST_FUNCTION(0x101CF0, CharacterB_SubmitSegments) {
  uint32_t self = c.g_ecx;
  for (uint32_t i = 0; ld32(self + CharacterB::kSegmentPairs) != 0; ++i) {
    uint32_t rec = self + CharacterB::kSegments + i * CharacterBSegment::kSize;
    c.vcall(site(1), ld32(guest_data::CameraOwnerPtr), CharacterBSegment::kSlotSubmit, rec,
            rec + CharacterBSegment::kSize);
    st32(self + CharacterB::kSegmentPairs, ld32(self + CharacterB::kSegmentPairs) - 1);
  }
  c.ret(0);
}

// The base's state toggle, then (leave mode 0) the keyed emitters go.
GUEST_FUNCTION(0x101DF0, CharacterB_SetStateToggleFlag8) {
  uint32_t self = c.g_ecx;
  uint32_t leave_mode = c.arg(0);
  uint32_t state = c.arg(1);
  c.icall_this(site(1), guest_addr::Character_SetStateToggleFlag8, self, leave_mode, state);
  if ((leave_mode & 0xFFu) == 0) c.icall_this(site(2), guest_addr::CharacterB_RemoveKeyedEmitters, self);
  c.ret(8);
}

// *a = 2.0, *b = 7.0, *c = *d = -pi/4.
GUEST_FUNCTION(0x101E20, CharacterB_GetFixedParams) {
  st32(c.arg(0), kFloatTwoBits);
  st32(c.arg(1), kFloatSevenBits);
  st32(c.arg(2), kFloatMinusQuarterPi);
  st32(c.arg(3), kFloatMinusQuarterPi);
  c.ret(16);
}

// With a zero argument: state 87 with param 1 and AL = 1; otherwise AL = 0.
GUEST_FUNCTION(0x101E50, CharacterB_TryEnterState87) {
  uint32_t self = c.g_ecx;
  bool enter = c.arg(0) == 0;
  if (enter) c.icall_this(site(1), guest_addr::Character_SetBehaviourState, self, 87u, 0u, 1u);
  c.set_al(enter ? 1 : 0);
  c.ret(4);
}

// Opens the guarded stretch and enters state 3; AL = 1.
GUEST_FUNCTION(0x1027B0, CharacterB_EnterState3Guarded) {
  uint32_t self = c.g_ecx;
  st32(self + CharacterB::kBehaviourFlags, ld32(self + CharacterB::kBehaviourFlags) | CharacterB::kBehaviourGuarded);
  st32(self + CharacterB::kControlFlags, ld32(self + CharacterB::kControlFlags) | CharacterB::kControlGuarded);
  c.icall_this(site(1), guest_addr::Character_SetBehaviourState, self, 3u, 0u, 0u);
  c.set_al(1);
  c.ret(4);
}

// Closes the guarded stretch: state 1, action 0 taken, input blocked, every action suppressed and
// +1828 = 150.0.
GUEST_FUNCTION(0x1027E0, CharacterB_LeaveGuardToState1) {
  uint32_t self = c.g_ecx;
  st32(self + CharacterB::kBehaviourFlags, ld32(self + CharacterB::kBehaviourFlags) & ~CharacterB::kBehaviourGuarded);
  st32(self + CharacterB::kControlFlags, ld32(self + CharacterB::kControlFlags) & ~CharacterB::kControlGuarded);
  c.icall_this(site(1), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
  c.icall_this(site(2), guest_addr::Character_ConsumeAction, self, CharacterB::kAction0);
  st32(self + CharacterB::kControlFlags, ld32(self + CharacterB::kControlFlags) | CharacterB::kControlInputBlocked);
  c.icall_this(site(3), guest_addr::Character_SuppressAllActions, self);
  st32(self + CharacterB::kGuardEndValue, kFloat150Bits);
  c.ret(4);
}
