// The model record's movement-entry lookup, the start of its path follower, the reset of the body
// onto the path at its position and the up-vector getter.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/character_d/character_d.h"
#include "title/game/listeners/path_follower.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_1.h"

namespace {

constexpr uint32_t kCharacterDFollowerDelete = 1;
constexpr uint32_t kCharacterDFollowerFlags = 0;
constexpr uint32_t kCharacterDFollowerStart = 1;
constexpr uint32_t kCharacterDPathQueryFlag = 0;
// Toggled, not set, in ResetToPath when a reversed follower is turned to forward.
constexpr uint16_t kCharacterDFollowerBackward = PathFollower::kBackward;

// Deletes the record's follower through its deleting destructor and forgets it.
void character_d_drop_follower(GuestContext& c, uint32_t ret, uint32_t self) {
  // The follower must not be null, since its vtable is read at once; both callers check first. ret
  // is the call site that the caller passes in.
  c.vcall(ret, ld32(self + CharacterDModelRecord::kFollower), 0, kCharacterDFollowerDelete);
  st32(self + CharacterDModelRecord::kFollower, 0);
}

}  // namespace

// EAX = the entry of that key, the first entry when none has it, 0 for an empty table.
GUEST_FUNCTION(0x118750, CharacterDModelRecord_FindEntry) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0);
  int32_t count = static_cast<int32_t>(ld32(self + CharacterDModelRecord::kEntryCount));
  uint32_t table = ld32(self + CharacterDModelRecord::kEntries);
  uint32_t found = 0;
  // Emptiness is judged by the count, so the count and the table pointer have to be changed
  // together.
  if (count != 0) {
    // The first entry is the fallback and stays the answer unless the loop finds the key.
    found = table;
    for (int32_t i = 0; i < count; ++i) {
      uint32_t entry = table + static_cast<uint32_t>(i) * CharacterDMoveBlock::kSize;
      if (ld32(entry + CharacterDMoveBlock::kId) == key) {
        found = entry;
        // With duplicate keys the entry nearest the start of the table wins.
        break;
      }
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// AL = 1 when the record has a follower afterwards.
GUEST_FUNCTION(0x119AC0, CharacterDModelRecord_StartPath) {
  uint32_t self = c.g_ecx;
  uint32_t path = c.arg(0);
  uint32_t eh = guest_eh_link(c, guest_addr::CharacterDModelRecord_StartPath_Unwind);
  uint32_t result = 0;
  // The path is looked up before anything is dropped, so an unknown path leaves the current
  // follower in place and the result merely tells whether there is one.
  c.icall_this(site(1), guest_addr::AssetManager_Find, guest_data::AssetManager, path);
  if (c.g_eax == 0) {
    result = ld32(self + CharacterDModelRecord::kFollower) != 0 ? 1 : 0;
  } else {
    // From here on the old follower is gone: if the allocation or Init fails, the record ends with
    // no follower and the result is 0.
    if (ld32(self + CharacterDModelRecord::kFollower) != 0) character_d_drop_follower(c, site(2), self);
    c.icall_cdecl(site(3), guest_addr::MemAlloc, CharacterDFollower::kSize, 0u);
    uint32_t follower = c.g_eax;
    // The unwind state is 0 only while the new block is being constructed, and returns to -1 once
    // that is over.
    guest_eh_set_state(eh, 0);
    if (follower != 0) {
      c.icall_this(site(4), guest_addr::PathFollower_Construct, follower);
      // The base constructor has filled the object; the timed variant is completed here by
      // replacing the vtable and setting its timer.
      st32(follower, guest_data::PathFollowerTimed_vtable);
      st32(follower + CharacterDFollower::kTimer + CountdownTimer::kRemaining, 0);
      st32(follower + CharacterDFollower::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
    guest_eh_set_state(eh, -1);
    // Stored before Init runs, because the drop helper finds the follower through this field when
    // Init fails. After a failed allocation this stores 0.
    st32(self + CharacterDModelRecord::kFollower, follower);
    if (follower != 0) {
      c.icall_this(site(5), guest_addr::PathFollower_Init, follower, path, kCharacterDFollowerFlags,
                   kCharacterDFollowerStart);
      // Only the low byte carries Init's answer, so the rest of EAX must not be tested.
      if (c.al() != 0) {
        result = 1;
      } else {
        character_d_drop_follower(c, site(6), self);
      }
    }
  }
  guest_eh_unlink(c, eh);
  c.g_eax = result;
  c.ret(4);
}

// Looks for a path at the scene object's position, starts it, makes the path entry the current
// block and then, if there is a follower, moves the body to the follower's point with its motion
// cleared. Without a follower only the block can change.
GUEST_FUNCTION(0x11C550, CharacterDModelRecord_ResetToPath) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + CharacterDModelRecord::kSceneObject);
  c.icall_this(site(1), guest_addr::AssetManager_FindAssetRecordAt, guest_data::AssetManager,
               scene + SceneNode::kPosition, kCharacterDPathQueryFlag);
  uint32_t record = c.g_eax;
  // Without a path record at the position the current follower stays.
  if (record != 0) c.call_this(site(2), CharacterDModelRecord_StartPath, self, ld32(record));
  // A table lacking this key still yields its first entry, so the block is replaced in that case
  // as well.
  c.call_this(site(3), CharacterDModelRecord_FindEntry, self, CharacterDSetup::kPathEntry);
  uint32_t entry = c.g_eax;
  // An empty table leaves the current block as it is.
  if (entry != 0) guest_copy(self + CharacterDModelRecord::kBlock, entry, CharacterDMoveBlock::kSize);
  // Read only now, since StartPath may have replaced or removed the follower.
  uint32_t follower = ld32(self + CharacterDModelRecord::kFollower);
  if (follower != 0) {
    scene = ld32(self + CharacterDModelRecord::kSceneObject);
    if (scene != 0) {
      GuestVec4 pos{scene + SceneNode::kPosition};
      // The position travels by value as four words, followed by the object: 20 bytes of
      // arguments.
      c.icall_this(site(4), guest_addr::PathFollower_PlaceObject, follower, ld32(pos.at(0)), ld32(pos.at(1)),
                   ld32(pos.at(2)), ld32(pos.at(3)), scene);
      // A reversed follower is turned to forward and its mode bit flipped along with it. A mode of
      // 1 becomes 5, and 5 would become 1; a follower that is not reversed keeps both fields.
      if (ld8(follower + PathFollower::kDirection) == PathFollower::kReverse) {
        st16(follower + PathFollower::kMode, ld16(follower + PathFollower::kMode) ^ kCharacterDFollowerBackward);
        st8(follower + PathFollower::kDirection, PathFollower::kForward);
      }
    }
    guest_fill32(self + CharacterDModelRecord::kVelocity, 0, 4);
    // The point is taken after PlaceObject, which may move it, and goes to all three position
    // fields so that they agree.
    GuestVec4 point{follower + PathFollower::kPoint};
    GuestVec4{self + CharacterDModelRecord::kRestPoint}.copy_from(point);
    GuestVec4{self + CharacterDModelRecord::kPosition}.copy_from(point);
    GuestVec4{self + CharacterDModelRecord::kPublished}.copy_from(point);
    st32(self + CharacterDModelRecord::kJumpHeight, 0);
    st32(self + CharacterDModelRecord::kFallSpeed, 0);
    st32(self + CharacterDModelRecord::kJumpSpeed, 0);
    // Gravity is put back to its constant as a raw bit pattern, while the speeds around it go to
    // zero.
    st32(self + CharacterDModelRecord::kGravity, CharacterDModelRecord::kGravityBits);
    guest_fill32(self + CharacterDModelRecord::kOffset, 0, 4);
    guest_fill32(self + CharacterDModelRecord::kFacing, 0, 4);
  }
  c.ret(0);
}

// Copies the up vector at byte 136, the one whose Y decides in ApplyJumpImpulse whether a jump
// lifts the body.
GUEST_FUNCTION(0x1187B0, CharacterDModelRecord_GetVector136) {
  uint32_t self = c.g_ecx;
  GuestVec4{c.arg(0)}.copy_from(GuestVec4{self + CharacterDModelRecord::kUp});
  c.ret(4);
}
