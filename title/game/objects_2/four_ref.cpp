// The four-reference switch: set-up from its record and the frame that tests the active character
// against its references and writes the resulting value.
#include "title/game/objects_2/four_ref.h"

#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

// EAX = 2.
GUEST_FUNCTION(0x43820, FourRefObject_InitFromRecord) {
  uint32_t self = c.g_ecx;
  // The record must be set before this runs, as it is read without a check; the update does accept
  // a null one.
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  for (uint32_t k = 0; k < FourRefObject::kCount; ++k) {
    // Cleared first, so an ID that is skipped leaves a null slot, which the update passes over.
    st32(self + FourRefObject::kRefs + 4 * k, 0);
    uint32_t id = ld32(record + FourRefRecord::kRefIds + 4 * k);
    if (id != 0 && id != Objects2::kNoAssetId) {
      c.icall_std(site(1), guest_addr::AssetRefB_Create, id, 0u);
      st32(self + FourRefObject::kRefs + 4 * k, c.g_eax);
    }
  }
  float radius = std::bit_cast<float>(FourRefObject::kDefaultRadiusBits);
  // The sign is dropped and only a magnitude above one half counts: -6 gives 6, while 0.5 gives
  // the default 4.0.
  float given = std::fabs(ldf32(record + FourRefRecord::kRadius));
  if (given > ldf32(guest_data::FloatHalf)) radius = given;
  // Stays -1 when the object has no resource owner to search.
  st32(self + FourRefObject::kSectionIndex, 0xFFFFFFFFu);
  st32(self + FourRefObject::kFlags, ld32(record + FourRefRecord::kFlags));
  c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceOwner, self);
  uint32_t owner = c.g_eax;
  if (owner != 0) {
    uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
    c.icall_this(site(3), guest_addr::SmallObject_FindNearestRegion, owner, pos, radius);
    st32(self + FourRefObject::kSectionIndex, c.g_eax);
  }
  for (uint32_t k = 0; k < FourRefObject::kCount; ++k) {
    st32(self + FourRefObject::kPackageIds + 4 * k, ld32(record + FourRefRecord::kPackageIds + 4 * k));
  }
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2.
GUEST_FUNCTION(0x43910, FourRefObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) {
    c.g_eax = 2;
    return c.ret(0);
  }
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  // Stays 0 when there is no record, no data behind it, or no section for the stored index.
  uint32_t section = 0;
  if (record != 0) {
    c.icall_this(site(1), guest_addr::ResourceNode_GetData, record);
    uint32_t data = c.g_eax;
    if (data != 0) {
      c.icall_this(site(2), guest_addr::Section_GetRecord68, data, ld32(self + FourRefObject::kSectionIndex));
      section = c.g_eax;
    }
  }
  uint32_t flags = ld32(self + FourRefObject::kFlags);
  // With no section to write and no packages to switch, the tests would have no effect.
  if (section == 0 && (flags & FourRefObject::kSwitchPackages) == 0) {
    c.g_eax = 2;
    return c.ret(0);
  }
  uint32_t value = 1;
  // The inverted bit is read from the record on each update, whereas flags is the copy made at
  // set-up.
  if (record != 0 && (ld8(record + FourRefRecord::kFlags) & FourRefRecord::kInverted) != 0) value = 0;
  {
    // Guest memory handed to the reference's point call; the answer is read through EAX, not from
    // this address.
    GuestLocal point(c, FourRefRecord::kPointSize);
    for (uint32_t k = 0; k < FourRefObject::kCount; ++k) {
      uint32_t ref = ld32(self + FourRefObject::kRefs + 4 * k);
      if (ref == 0) continue;
      if ((flags & (FourRefObject::kSkipBelow | FourRefObject::kSkipAbove)) != 0) {
        c.vcall(site(3), ref, FourRefObject::kSlotRefPoint, point.addr(), 0u);
        double y = ldf32(c.g_eax + FourRefRecord::kPointY);
        double char_y = ldf32(ld32(character + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition + Vec4::kY);
        // kSkipBelow takes precedence when both bits are set. A NaN height fails either
        // comparison, so that reference is still tested.
        if ((flags & FourRefObject::kSkipBelow) != 0 ? y < char_y : y > char_y) continue;
      }
      c.icall_this(site(4), guest_addr::TestActiveCharacterAgainstRecord, ref);
      if (c.al() != 0) {
        // Flips once and stops, so a second passing reference cannot flip the value back.
        value = value == 0 ? 1 : 0;
        break;
      }
    }
  }
  if (section != 0) {
    uint8_t b = ld8(section + FourRefRecord::kSectionFlags);
    // The section bit means off, so it is the opposite of value: 0x11 becomes 0x10 for 1, and 0x10
    // becomes 0x11 for 0. The other bits are kept.
    st8(section + FourRefRecord::kSectionFlags, value != 0 ? (b & ~1u) : (b | 1u));
  }
  if ((flags & FourRefObject::kSwitchPackages) != 0) {
    for (uint32_t k = 0; k < FourRefObject::kCount; ++k) {
      uint32_t id = ld32(self + FourRefObject::kPackageIds + 4 * k);
      // Empty slots hold the no-ID value and are skipped; the remaining packages receive the same
      // value as the section.
      if (id != Objects2::kNoTypedId) c.icall_cdecl(site(5), guest_addr::PackageObject_SetState128ById, id, value);
    }
  }
  c.g_eax = 2;
  c.ret(0);
}
