// The trial object's entry routine: default text IDs and spawn types, cleared state, and the parts
// of the progress record a trial starts from.
#include "runtime/core/guest.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_4/trial_stages.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"

namespace {

namespace TrialEntry {
inline constexpr uint32_t kState = 296;
// Keeps the record's word from before the trial; TrialObject_Leave writes it back.
inline constexpr uint32_t kSavedProgress280 = 300;
inline constexpr uint32_t kPreviousObject = 304;
inline constexpr uint32_t kTimerStopped = 308;   // byte
inline constexpr uint32_t kByte309 = 309;
inline constexpr uint32_t kByte310 = 310;
inline constexpr uint32_t kSavedClampedInt = 312;
inline constexpr uint32_t kSavedWord8 = 316;
inline constexpr uint32_t kSavedWord = 320;      // s32, restored into the record when not negative
inline constexpr uint32_t kTexts = 352;          // four IDs
inline constexpr uint32_t kSpawns = 368;         // four IDs
inline constexpr uint32_t kResultFlag = 384;
inline constexpr uint32_t kTimeLimit = 388;
inline constexpr uint32_t kSettingsValue = 392;
inline constexpr uint32_t kProgressValue = 396;
inline constexpr uint32_t kNoSerialise = 400;    // byte
inline constexpr uint32_t kRefresh = 401;        // byte
inline constexpr uint32_t kHalf80 = 80;          // of the progress record
inline constexpr uint32_t kHalf82 = 82;
inline constexpr uint32_t kAltModeBit = 0x8;
inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr uint32_t kWord172Value = 2;
}  // namespace TrialEntry

namespace TE = TrialEntry;
namespace GPR = GameProgressRecord;

constexpr uint32_t kEntryTexts[] = {0x280000AD, 0x280000AE, 0x280000AF, TE::kNone};
constexpr uint32_t kEntrySpawns[] = {0x0400012C, 0x0400012E, 0x0400012D, TE::kNone};

}  // namespace

// EAX = 1.
GUEST_FUNCTION(0x61670, SmallObject_ResetTextIds) {
  uint32_t self = c.g_ecx;
  uint32_t rec = guest_data::GameProgressRecord;
  // Text i and spawn i are set in the same pass. The last entry of both tables is kNone, which
  // stands for no ID.
  for (uint32_t i = 0; i < 4; ++i) {
    st32(self + TE::kTexts + 4 * i, kEntryTexts[i]);
    st32(self + TE::kSpawns + 4 * i, kEntrySpawns[i]);
  }
  st32(self + TE::kResultFlag, TE::kNone);
  st32(self + TE::kTimeLimit, 0);
  st32(self + TE::kSettingsValue, 0);
  st32(self + TrialStages::kCurrent, 0);
  // These are byte fields, some of them neighbours: a word store at +308 would also overwrite +309
  // to +311.
  for (uint32_t b : {TrialStages::kWaiting, TE::kTimerStopped, TE::kByte309, TE::kNoSerialise, TE::kByte310, TE::kRefresh}) {
    st8(self + b, 0);
  }
  // This is a default. The class entry routines call here first and store their own value
  // afterwards, so the order of the two matters.
  st32(self + TE::kProgressValue, 1);
  st32(guest_data::CreatureSearchArgument, 0);

  // The old value has to be saved before the setter replaces it in the record.
  st32(self + TE::kSavedClampedInt, ld32(rec + GPR::kClampedInt));
  c.icall_this(site(1), guest_addr::GameProgress_SetClampedInt4, rec, static_cast<uint32_t>(GPR::kClampedIntMax));
  st32(self + TE::kSavedWord8, ld32(rec + GPR::kBalance));
  uint32_t saved = ld32(self + TE::kSavedWord);
  // The test is signed: 0xFFFFFFFF is -1 and restores nothing, whereas 0 is a valid saved word and
  // is written to both places. The record's own balance was saved just above, before this can
  // overwrite it.
  if (static_cast<int32_t>(saved) >= 0) {
    st32(rec + GPR::kBalanceCopy, saved);
    st32(rec + GPR::kBalance, saved);
  }
  c.icall_this(site(2), guest_addr::GameProgress_SetClampedFloat72, rec, 0.0f);
  // The setter leaves a value on the x87 stack. Without this pop the stack would be one entry
  // deeper after each trial entry.
  c.fpop();
  st16(rec + GPR::kHalf84, 0);
  st16(rec + TE::kHalf80, 3);
  st16(rec + TE::kHalf82, 9);
  st32(self + TE::kSavedProgress280, ld32(rec + GPR::kWord280));

  c.icall_this(site(3), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
  // If the registered object is this one, the earlier link is kept, so an object never becomes its
  // own predecessor.
  if (c.g_eax != self) st32(self + TE::kPreviousObject, c.g_eax);
  // Has to come after the store above, because in this mode the link is dropped whatever was
  // registered.
  if ((ld32(guest_data::GameStateFlags) & TE::kAltModeBit) != 0) st32(self + TE::kPreviousObject, 0);

  c.icall_this(site(4), guest_addr::TrialObject_SetKeyProgressFlags, self, ld32(self + SmallObject::kPackageKey));
  st32(guest_data::TargetCountdown + CountdownTimer::kRemaining, 0);
  st32(self + SmallObject::kWord172, TE::kWord172Value);
  // Must stay the last call: nothing here sets EAX, so the routine's answer of 1 is what this call
  // leaves there.
  c.icall_this(site(5), guest_addr::ClearField112, self);
  c.ret(0);
}
