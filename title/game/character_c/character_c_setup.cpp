// Character C's set-up: the model item, the active character, the motion record, the starting
// fields, state 1 and, when the title asks for it, a start at a point of the point list.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Writes the four components to guest memory at the address given, x first and w last.
void character_c_store_vec(uint32_t at, float x, float y, float z, float w) {
  GuestVec4 v{at};
  v.set(0, x);
  v.set(1, y);
  v.set(2, z);
  v.set(3, w);
}

}  // namespace

// EAX = 2 after a complete set-up, or -1 when the model item cannot be made (nothing changes).
GUEST_FUNCTION(0x10F390, CharacterC_Setup) {
  // The object arrives in ECX and the result leaves in EAX. ECX doesn't survive the calls below,
  // so the pointer is kept in a local for the whole set-up.
  uint32_t self = c.g_ecx;
  // Numbers the call sites in order. A call added in the middle shifts the numbers of the calls
  // after it.
  uint32_t n = 0;
  // The model item is made before anything is stored, so a failure can return without having to
  // undo a write.
  c.icall_cdecl(site(++n), guest_addr::NewObject396);
  uint32_t item = c.g_eax;
  if (item == 0) {
    c.g_eax = CharacterCSetup::kSetupFailed;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + CharacterC::kSceneObject);
  // Published this early because the set-up itself reads the active character back further down.
  st32(guest_data::ActiveCharacter, self);
  st32(guest_data::ActiveCharacterSceneObject, scene);
  c.icall_cdecl(site(++n), guest_addr::SortedKeyTable_Find, CharacterCSetup::kModelKey);
  // The looked-up entry is taken straight from EAX, so no other call may come between the lookup
  // and this one.
  c.vcall(site(++n), item, CharacterCSetup::kSlotShowItem, c.g_eax, CharacterCSetup::kItemType);
  st32(scene + CharacterCSetup::kSceneAnimation, CharacterCSetup::kStartAnimation);
  c.icall_this(site(++n), guest_addr::SceneObject_Attach, scene, item);
  for (uint32_t slot = 0; slot < 3; ++slot) {
    c.icall_this(site(++n), guest_addr::AnimatedModel_SetChannelPruning, item, slot, 6u, 1u);
  }
  st8(item + CharacterCSetup::kItemByte124, 19);
  c.icall_this(site(++n), guest_addr::RateNode_SetRate, item, 60.0f);

  // The factory is a function pointer read from guest memory at run time, not a fixed address.
  c.icall_cdecl(site(++n), ld32(guest_data::MotionRecordFactory));
  // The next call takes its object from EAX, so it relies on this function handing back the record
  // it has just linked.
  c.icall_this(site(++n), guest_addr::SceneObject_SetLink328, scene, c.g_eax);
  c.vcall(site(++n), c.g_eax, CharacterCSetup::kSlotMotionInit);
  c.vcall(site(++n), self, CharacterC::kSlotInitParams, self + CharacterC::kParamBlock);

  stf32(self + CharacterC::kFloat564, 1.0f);
  guest_fill32(self + CharacterC::kAccumA, 0, 4);
  // A float of 0.0 has all bits clear, so storing an integer zero also resets the float fields in
  // this block.
  st32(self + CharacterC::kEasedSpeed, 0);
  st32(self + CharacterC::kFloat1724, 0);
  st32(self + CharacterC::kQueuedFlags, 0);
  st32(self + CharacterC::kQueuedState, 1);
  st8(self + CharacterC::kPendingReturn, 0);
  st32(self + CharacterC::kWord592, 0);
  st32(self + CharacterC::kEventBits, 0);
  st32(self + CharacterC::kIntegrationCountdown, 0);
  st32(self + CharacterC::kControlFlags, 0);
  // Must stay ahead of the point start below, which sets a bit in this word.
  st32(self + CharacterC::kBehaviourFlags, 0);
  st32(self + CharacterC::kStickIdleTimer, 0);
  st32(self + CharacterC::kBonusTimeLeft, 0);
  stf32(self + CharacterC::kFloat1728, 0.15f);
  stf32(self + CharacterC::kFloat1732, 0.2f);
  stf32(self + CharacterC::kFloat1736, 0.2f);
  guest_fill32(self + CharacterC::kMotionVector, 0, 4);
  guest_fill32(self + CharacterC::kVector2148, 0, 4);
  guest_fill32(self + CharacterC::kMomentum, 0, 4);
  // Copies the scene object's position and orientation as they are now, for use as the starting
  // pose.
  GuestVec4{self + CharacterC::kStartPosition}.copy_from(GuestVec4{scene + CharacterCSetup::kScenePosition});
  GuestVec4{self + CharacterC::kStartOrientation}.copy_from(GuestVec4{scene + CharacterCSetup::kSceneOrientation});
  // The three axes start as the unit Y direction, with w = 0.
  character_c_store_vec(self + CharacterC::kUpAxisA, 0.0f, 1.0f, 0.0f, 0.0f);
  character_c_store_vec(self + CharacterC::kUpAxisB, 0.0f, 1.0f, 0.0f, 0.0f);
  character_c_store_vec(self + CharacterC::kUpAxisC, 0.0f, 1.0f, 0.0f, 0.0f);
  guest_fill32(self + CharacterC::kVector2228, 0, 4);
  stf32(self + CharacterC::kSpeedResponse, 0.2f);
  stf32(self + CharacterC::kSpeedTarget, 0.2f);
  st32(self + CharacterC::kWord1908, 0);
  st32(self + CharacterC::kLauncherCooldownA, 0);
  st32(self + CharacterC::kLauncherCooldownB, 0);
  st32(self + CharacterC::kLauncherCooldownC, 0);
  st32(self + CharacterC::kFloat1848, 0);
  st32(self + CharacterC::kFloat1852, 0);
  st32(self + CharacterC::kFloat1856, 0);
  st32(self + CharacterC::kOverlay, 0);
  st32(self + CharacterC::kKind, CharacterC::kKindC);
  st32(self + CharacterC::kFrameStamp, ld32(guest_data::SteppedFrameCount));
  st32(self + CharacterC::kModelStage, CharacterCSetup::kStartStage);
  st32(self + CharacterC::kWord4996, 0);
  st32(self + CharacterC::kEnergy, CharacterCSetup::kFullEnergy);
  st32(self + CharacterC::kWord4856, 0);
  st32(self + CharacterC::kBonusFlags, 0);
  st32(self + CharacterC::kWord5024, 0);
  guest_fill32(self + CharacterC::kScratch1744, 0, CharacterC::kScratchWords);

  // This function returns a float on the x87 stack. Without the pop that follows, the stack would
  // stay one entry too deep for the code that runs later.
  c.icall_this(site(++n), guest_addr::GameProgress_SetClampedFloat72, guest_data::GameProgressRecord, 10.0f);
  c.fpop();  // the stored value is not used
  // The item receives an address inside the character, not a copy, so the character must outlive
  // the item's use of it.
  st32(item + CharacterCSetup::kItemOwnerMember, self + CharacterC::kExtraMatrix);
  // State 1 is entered after the fields have their starting values; the input and state histories
  // are reset after that.
  c.icall_this(site(++n), guest_addr::Character_SetBehaviourState, self, 1u, 5u, 0u);
  c.icall_this(site(++n), guest_addr::Character_ClearWord1536, self);
  c.icall_this(site(++n), guest_addr::Character_UpdateActionMasks, self);
  c.icall_this(site(++n), guest_addr::Character_ClearInputHistory, self);
  c.icall_this(site(++n), guest_addr::Character_ResetStateHistory, self);
  c.icall_this(site(++n), guest_addr::Character_SetWord1820, self, 0u);
  // Read again from the character, since the calls above may have run code that changes it.
  scene = ld32(self + CharacterC::kSceneObject);
  if (scene != 0) st32(scene + CharacterCSetup::kSceneWord384, 2);
  c.icall_this(site(++n), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               CharacterCSetup::kGroupMask);
  // When the global still holds this character, as stored above, the control scene becomes the
  // character's own scene object.
  uint32_t active = ld32(guest_data::ActiveCharacter);
  if (active != 0) {
    st32(self + CharacterC::kWord1336, 10);
    st32(self + CharacterC::kControlScene, ld32(active + CharacterC::kSceneObject));
  }
  st32(self + CharacterC::kWord5008, 0);

  // Reserves two site numbers whether or not the branch is taken. The calls above use 1 to 20, so
  // n becomes 22: the point query is site 21 and the state change site 22.
  n += 2;
  if ((ld8(guest_data::ObjectTableCursorFlags) & CharacterCSetup::kPointStartBit) != 0) {
    c.icall_this(site(n - 1), guest_addr::PointListQuery_Init, self + CharacterC::kPointQuery,
                 ld32(guest_data::CurrentNodeIndex), 0u, 0u, 0u);
    // A point list without a usable segment gives no start point: the character then starts
    // where it stands, in state 1, instead of entering the point start with no point to follow.
    if (c.g_eax != CharacterCSetup::kNoSegment) {
      // Changed only once the query has found a segment, so a refused point start leaves the
      // progress bits as they were.
      st32(guest_data::ProgressDerivedBits,
           ld32(guest_data::ProgressDerivedBits) & ~CharacterCSetup::kClearedDerivedBit);
      // Set before the state change, so code run on entering the new state already sees the flag.
      st32(self + CharacterC::kBehaviourFlags,
           ld32(self + CharacterC::kBehaviourFlags) | CharacterC::kBehaviourPointStart);
      // Replaces the state 1 entered earlier; both state calls happen on this path.
      c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self,
                   CharacterCSetup::kPointStartState, 0u, 0u);
    }
  }

  // Both kinds of start meet here, so the scale, the motion factor and the controls are set for
  // either.
  scene = ld32(self + CharacterC::kSceneObject);
  st32(scene + CharacterCSetup::kSceneScale + Vec4::kW, 0);
  stf32(scene + CharacterCSetup::kSceneScale + Vec4::kX, 3.0f);
  stf32(scene + CharacterCSetup::kSceneScale + Vec4::kY, 3.0f);
  stf32(scene + CharacterCSetup::kSceneScale + Vec4::kZ, 3.0f);
  // The scale has just been changed, so the byte that marks the transform as valid is cleared
  // along with it.
  st8(scene + CharacterCSetup::kSceneTransformValid, 0);
  st32(self + CharacterC::kWord4988, 0);
  st32(self + CharacterC::kWord4992, 0);
  // The motion record is reached through the scene object, so this depends on the link made
  // earlier in the set-up.
  stf32(ld32(scene + CharacterCSetup::kSceneMotion) + CharacterCSetup::kMotionFactor, 0.5f);
  // The set-up ends in a tail jump: ECX must hold the character again, and no ret follows because
  // the target returns directly to the set-up's caller. Its EAX therefore becomes the result of a
  // complete set-up.
  c.g_ecx = self;
  c.ijump(guest_addr::Character_InitControls);
}
