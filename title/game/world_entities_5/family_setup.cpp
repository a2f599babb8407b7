// The animated family's set-up routines (timer, motion tuning, second attachment and the
// members the mode word asks for) and two of its state-2 entry routines.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

constexpr uint32_t kAttachA = 0;
constexpr uint32_t kAttachOptions = 0;
constexpr uint32_t kSetUpResult = 2;
constexpr uint32_t kOptionWord976 = 0x1000;     // bit 12 of +1280
constexpr uint32_t kProgressFlagId = 0x44000170;
constexpr uint32_t kFollowerFlags = 2;
constexpr uint8_t kPathFollowerBits = 0x30;
constexpr uint16_t kNoStartHooks = 0x0200;      // bit 9 of +1346

// Case bodies of the set-up's and the state-2 entries' switches (offsets in their routines).
constexpr uint32_t kModeCaseFollower = 0x30;
constexpr uint32_t kModeCaseHandle = 0x4E;
constexpr uint32_t kEntryBCase122 = 0x87;
constexpr uint32_t kEntryBCase123 = 0x93;
constexpr uint32_t kEntryBCase125 = 0x9F;
constexpr uint32_t kEntryDCase122 = 0x5F;
constexpr uint32_t kEntryDCase123 = 0x6B;
constexpr uint32_t kEntryDCase124 = 0x77;
constexpr uint32_t kEntryDCase125 = 0x83;
constexpr uint32_t kEntryBModes = 8;
constexpr uint32_t kEntryDModes = 12;
constexpr uint32_t kSetUpModes = 11;

struct SetUpTuning {
  float m1356, m1368, m1400, range, band;
};

void setup_timer(uint32_t timer) {
  stf32(timer, 5.0f);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

void setup_motion(uint32_t self, const SetUpTuning& t) {
  stf32(self + EntityFamilyE::kMotion1356, t.m1356);
  stf32(self + EntityFamilyE::kMotion1368, t.m1368);
  stf32(self + EntityFamilyE::kMotion1400, t.m1400);
  stf32(self + EntityFamilyE::kReachRange, t.range);
  stf32(self + EntityFamilyE::kPathBand, t.band);
  st32(self + EntityFamilyE::kMotion1364, 0);
  st32(self + EntityFamilyE::kMotion1404, 0);
  st32(self + EntityFamilyE::kReachForward, 0);
}

void setup_attachment(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::GameObject_EnsureAttachment, self, kAttachA, kAttachOptions, EntityFamilyE::kAttachParam,
               EntityFamilyE::kAttachType);
}

// Modes 4 to 7 follow a path; every other non-zero mode takes an asset reference. Sites ret,
// ret + 1.
void setup_mode_members(GuestContext& c, uint32_t ret, uint32_t self, bool followers) {
  uint32_t mode = ld32(self + EntityFamilyE::kMode);
  if (mode == 0) return;
  c.icall_this(ret, guest_addr::GameObject_EnsureAreaRecord1176, self, ld32(self + EntityFamilyE::kHandleId), 0u);
  if (followers && mode >= 4 && mode <= 7) {
    c.icall_this(ret + 1, guest_addr::GameObject_CreatePathFollower1172, self, ld32(self + EntityFamilyE::kAssetId),
                 kFollowerFlags);
  } else {
    c.icall_this(ret + 1, guest_addr::GameObject_CreateAssetRef1168, self, ld32(self + EntityFamilyE::kAssetId));
  }
}

// Steps 1 to 8 shared by TimedAnimatedObjectB's layout; `own` stores the class's tuning words.
template <class Own>
void setup_timed_b(GuestContext& c, GuestSite site, uint32_t self, Own own) {
  setup_timer(self + TimedAnimatedObjectB::kTimer);
  st32(self + TimedAnimatedObjectB::kExtraWord, 0);
  setup_motion(self, {8.0f, 18.0f, 26.0f, 6.0f, 3.0f});
  own(self);
  if ((ld32(self + EntityFamilyE::kOptions) & kOptionWord976) != 0) st32(self + EntityFamilyE::kWord976, 2);
  stf32(self + EntityFamilyE::kWord564, 3.0f);
  setup_attachment(c, site(1), self);
  setup_mode_members(c, site(2), self, true);
}

}  // namespace

GUEST_FUNCTION(0x17EFE0, TimedAnimatedObjectB_SetUp) {
  setup_timed_b(c, site, c.g_ecx, [](uint32_t self) { st32(self + EntityFamilyE::kProgressFlag, kProgressFlagId); });
  c.g_eax = kSetUpResult;
  c.ret(0);
}

GUEST_FUNCTION(0x17F620, EntityE1_SetUp) {
  setup_timed_b(c, site, c.g_ecx, [](uint32_t self) {
    stf32(self + EntityFamilyE::kEffectDuration, 0.36f);
    stf32(self + EntityFamilyE::kTuning1268, 7.0f);
    st32(self + EntityFamilyE::kTuning1272, 0);
  });
  c.g_eax = kSetUpResult;
  c.ret(0);
}

GUEST_FUNCTION(0x17FBE0, EntityFamilyE_SetUpTimedA) {
  uint32_t self = c.g_ecx;
  setup_timer(self + TimedAnimatedObjectA::kTimer);
  st32(self + TimedAnimatedObjectA::kExtraWord, 0);
  setup_motion(self, {16.0f, 36.0f, 50.0f, 4.5f, 3.0f});
  stf32(self + EntityFamilyE::kMotion1408, 10.0f);
  stf32(self + EntityFamilyE::kTuning1332, 4.0f);
  stf32(self + EntityFamilyE::kPauseDuration, 2.0f);
  stf32(self + EntityFamilyE::kRadius, 8.0f);
  setup_attachment(c, site(1), self);
  setup_mode_members(c, site(2), self, false);
  c.g_eax = kSetUpResult;
  c.ret(0);
}

GUEST_FUNCTION(0x17EE80, EntityFamilyE_SetUpByModeTable) {
  uint32_t self = c.g_ecx;
  setup_attachment(c, site(1), self);
  uint32_t index = ld32(self + EntityFamilyE::kMode) - 1;
  if (index < kSetUpModes) {
    uint32_t pick = ld8(guest_data::EntityFamilyE_SetUpByModeTable_CaseIndex + index);
    uint32_t target = ld32(guest_data::EntityFamilyE_SetUpByModeTable_JumpTable + 4 * pick);
    uint32_t at = target - guest_addr::EntityFamilyE_SetUpByModeTable;
    if (at == kModeCaseFollower) {
      c.icall_this(site(2), guest_addr::GameObject_CreatePathFollower1172, self,
                   ld32(self + EntityFamilyE::kHandleId), 0u);
      st8(self + EntityFamilyE::kPathBits, static_cast<uint8_t>(ld8(self + EntityFamilyE::kPathBits) | kPathFollowerBits));
    } else if (at == kModeCaseHandle) {
      c.icall_this(site(3), guest_addr::GameObject_EnsureAreaRecord1176, self, ld32(self + EntityFamilyE::kHandleId),
                   0u);
    } else {
      c.ijump(target);
      return;
    }
  }
  c.g_eax = kSetUpResult;
  c.ret(0);
}

GUEST_FUNCTION(0x17F0F0, TimedAnimatedObjectB_EnterState2) {
  uint32_t self = c.g_ecx;
  bool done = we5_enter_state2(
      c, site, self,
      [&] {
        we5_start_hooks(c, site, self, kNoStartHooks);
      },
      [&](uint32_t mode) {
        if (mode >= kEntryBModes) {
          c.vcall(site(6), self, EntityFamilyE::kSlotHook124);
          return true;
        }
        uint32_t target = ld32(guest_data::TimedAnimatedObjectB_EnterState2_JumpTable + 4 * mode);
        switch (target - guest_addr::TimedAnimatedObjectB_EnterState2) {
          case kEntryBCase122: c.vcall(site(6), self, EntityFamilyE::kSlotHook122); return true;
          case kEntryBCase123: c.vcall(site(6), self, EntityFamilyE::kSlotHook123); return true;
          case kEntryBCase125: c.vcall(site(6), self, EntityFamilyE::kSlotHook125); return true;
          default: c.ijump(target); return false;
        }
      });
  if (done) c.ret(0);
}

GUEST_FUNCTION(0x17EF00, EntityFamilyE_EnterState2D) {
  uint32_t self = c.g_ecx;
  bool done = we5_enter_state2(
      c, site, self, [] {},
      [&](uint32_t mode) {
        if (mode >= kEntryDModes) return true;
        uint32_t pick = ld8(guest_data::EntityFamilyE_EnterState2D_CaseIndex + mode);
        uint32_t target = ld32(guest_data::EntityFamilyE_EnterState2D_JumpTable + 4 * pick);
        switch (target - guest_addr::EntityFamilyE_EnterState2D) {
          case kEntryDCase122: c.vcall(site(6), self, EntityFamilyE::kSlotHook122); return true;
          case kEntryDCase123: c.vcall(site(6), self, EntityFamilyE::kSlotHook123); return true;
          case kEntryDCase124: c.vcall(site(6), self, EntityFamilyE::kSlotHook124); return true;
          case kEntryDCase125: c.vcall(site(6), self, EntityFamilyE::kSlotHook125); return true;
          default: c.ijump(target); return false;
        }
      });
  if (done) c.ret(0);
}
