// Small routines of the trial object: its accessors, the hold mark of a group's nodes, the screen
// flag, activation with the screen and the progress record it fills.
#include <atomic>
#include <iterator>

#include "runtime/core/guest.h"
#include "title/common/case_rank.h"
#include "title/game/game_state/game_state.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_4/trial_stages.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace TrialFields {
inline constexpr uint32_t kTimeLimit = 388;      // s32 seconds
inline constexpr uint32_t kProgressValue = 396;
inline constexpr uint32_t kAppliedRecords = 424; // s32, 0..3
inline constexpr uint32_t kAllRecords = 3;
inline constexpr uint32_t kScreenMarked = 586;   // byte of the screen object
inline constexpr uint32_t kAltModeBit = 0x8;     // of the game state's flags
inline constexpr uint32_t kRecordValue = 36;     // of the filled progress record
inline constexpr uint32_t kAllElements = 0xFFFFFFFFu;
inline constexpr uint32_t kPreviousObject = 304;
inline constexpr uint32_t kSavedWord = 320;
inline constexpr uint32_t kRememberedTime = 404;   // f32
inline constexpr uint32_t kRememberedLive = 408;
inline constexpr uint32_t kRememberedProgress = 412;
inline constexpr uint32_t kRememberedRecord = 416;
inline constexpr uint32_t kLiveValue = 420;
inline constexpr uint32_t kLinkFlag = 0x10;        // of the SmallObject flags +148
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr float kNoTime = -1.0f;
}  // namespace TrialFields

namespace TF = TrialFields;

// The progress flag groups a trial key sets, in the order of the routine's cases.
namespace TrialKeyFlags {
inline constexpr uint32_t kFirstKey = 0x01000092;
inline constexpr uint32_t kLastIndex = 69;
inline constexpr uint32_t kTableEntries = 5;
inline constexpr int32_t kCases = 5;
}  // namespace TrialKeyFlags

constexpr uint32_t kKeyFlagsA[] = {0x44000070, 0x44000065, 0x44000066, 0x44000067, 0x44000068, 0x44000072};
constexpr uint32_t kKeyFlagsB[] = {0x44000126, 0x44000127, 0x44000128, 0x44000129, 0x4400012A, 0x4400012B, 0x44000199};
constexpr uint32_t kKeyFlagsC[] = {0x44000121, 0x44000122, 0x44000123, 0x44000124, 0x44000125};
constexpr uint32_t kKeyFlagsD[] = {0x4400012C};

std::atomic<bool> key_flags_reported{false};

}  // namespace

// Forgets the remembered values and the stages and registers the trial key with the best-value
// table.
GUEST_FUNCTION(0x610D0, SmallObject_ResetLink) {
  uint32_t self = c.g_ecx;
  st32(self + TF::kRememberedRecord, TF::kNone);
  st32(self + TF::kRememberedLive, TF::kNone);
  st32(self + TF::kRememberedProgress, TF::kNone);
  st32(self + TF::kPreviousObject, 0);
  st32(self + TF::kLiveValue, 0);
  st32(self + TF::kSavedWord, 0);
  st32(self + TrialStages::kArray, 0);
  st32(self + SmallObject::kFlags, ld32(self + SmallObject::kFlags) | TF::kLinkFlag);
  stf32(self + TF::kRememberedTime, TF::kNoTime);
  c.icall_this(site(1), guest_addr::KeyedWordTable_Add, guest_data::BestValueTable,
               ld32(self + SmallObject::kPackageKey));
  c.ret(0);
}

// (key): the progress flags that belong to a trial key. The five groups are the routine's cases
// in order (the jump table's targets ranked within the routine).
GUEST_FUNCTION(0x61130, TrialObject_SetKeyProgressFlags) {
  uint32_t index = c.arg(0) - TrialKeyFlags::kFirstKey;
  if (index <= TrialKeyFlags::kLastIndex) {
    uint32_t entry = ld8(guest_data::TrialObject_SetKeyProgressFlags_CaseIndex + index);
    int32_t rank = entry < TrialKeyFlags::kTableEntries
                       ? routine_case_or_none(guest_data::TrialObject_SetKeyProgressFlags_JumpTable,
                                              TrialKeyFlags::kTableEntries, guest_addr::TrialObject_SetKeyProgressFlags,
                                              guest_data::TrialObject_SetKeyProgressFlags_JumpTable, entry,
                                              TrialKeyFlags::kCases, "TrialObject_SetKeyProgressFlags",
                                              key_flags_reported)
                       : -1;
    const uint32_t* flags = nullptr;
    uint32_t n = 0;
    uint32_t first_site = 1;  // each case's calls have their own sites
    switch (rank) {
      case 0: flags = kKeyFlagsA; n = std::size(kKeyFlagsA); first_site = 1; break;
      case 1: flags = kKeyFlagsB; n = std::size(kKeyFlagsB); first_site = 7; break;
      case 2: flags = kKeyFlagsC; n = std::size(kKeyFlagsC); first_site = 14; break;
      case 3: flags = kKeyFlagsD; n = std::size(kKeyFlagsD); first_site = 19; break;
      default: break;
    }
    for (uint32_t i = 0; i < n; ++i) {
      c.icall_this(site(first_site + i), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flags[i]);
    }
  }
  c.ret(4);
}

// (node, context): EAX = 0; the node is held until its group is released.
GUEST_FUNCTION(0x61BC0, GroupNode_SetHoldFlag) {
  uint32_t node = c.arg(0);
  st8(node + ResourceNode::kFlags, ld8(node + ResourceNode::kFlags) | GroupNode::kHold);
  c.g_eax = 0;
  c.ret(0);
}

GUEST_FUNCTION(0x61320, SmallObject_IsField196Positive) {
  c.g_eax = static_cast<int32_t>(ld32(c.g_ecx + SmallObject::kWord196)) > 0 ? 1u : 0u;
  c.ret(0);
}

// (delta): the time limit moved by delta, never below 0.
GUEST_FUNCTION(0x61330, TrialObject_AdjustLimit) {
  uint32_t self = c.g_ecx;
  int32_t v = static_cast<int32_t>(ld32(self + TF::kTimeLimit) + c.arg(0));
  st32(self + TF::kTimeLimit, v < 0 ? 0u : static_cast<uint32_t>(v));
  c.ret(4);
}

GUEST_FUNCTION(0x61570, TrialObject_GetField396) {
  c.g_eax = ld32(c.g_ecx + TF::kProgressValue);
  c.ret(0);
}

GUEST_FUNCTION(0x61CD0, SmallObject_ClearFlagOnGlobalObject) {
  uint32_t self = c.g_ecx;
  if ((ld32(guest_data::GameStateFlags) & TF::kAltModeBit) != 0 || ld32(self + TF::kAppliedRecords) == TF::kAllRecords) {
    st8(ld32(guest_data::GameStateInGameScreen) + TF::kScreenMarked, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x61CF0, TrialObject_ActivateWithScreen) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ScreenGroup_SelectElement, ld32(guest_data::GameStateInGameScreen),
               TF::kAllElements);
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_Activate23d90);
}

// (vectorA, vectorB): EAX = the filled progress record, carrying this object's +396.
GUEST_FUNCTION(0x624D0, SmallObject_LinkRecordTo396) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Update43cd6c, self, c.arg(0), c.arg(1));
  uint32_t record = c.g_eax;
  st32(record + TF::kRecordValue, ld32(self + TF::kProgressValue));
  c.g_eax = record;
  c.ret(8);
}
