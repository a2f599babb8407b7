// The counted object's hide, show and destructor methods (the object counts in three global
// counters by its ModelSet's flag bits) and one type-descriptor getter.
#include "title/game/character_base/character_object.h"

#include "runtime/core/guest.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace {

inline constexpr uint32_t kCountedFlags = 548;     // the object's flag word
inline constexpr uint32_t kHiddenBit = 2;
inline constexpr uint32_t kShownClears = 6;
inline constexpr uint32_t kSceneEnabled = 16;      // byte of the scene object, bit 0
inline constexpr uint32_t kSceneTransform = 126;   // byte of the scene object
inline constexpr uint32_t kModelSetFlags = 36;     // byte of the ModelSet
inline constexpr uint32_t kHideSlot = 10;
inline constexpr uint32_t kShowSlot = 11;

// Continues into slot of the current thirteen-mode object, if there is one.
void counted_pass_on(GuestContext& c, uint32_t slot) {
  uint32_t companion = ld32(guest_data::CurrentThirteenModeObject);
  if (companion == 0) {
    c.ret(0);
    return;
  }
  c.g_ecx = companion;
  c.ijump(ld32(ld32(companion) + 4 * slot));
}

}  // namespace

GUEST_FUNCTION(0x0C6CD0, CountedObject_Hide) {
  uint32_t self = c.g_ecx;
  st32(self + kCountedFlags, ld32(self + kCountedFlags) | kHiddenBit);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) st8(scene + kSceneEnabled, ld8(scene + kSceneEnabled) & ~1u);
  counted_pass_on(c, kHideSlot);
}

GUEST_FUNCTION(0x0C6D00, CountedObject_Show) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    st8(scene + kSceneEnabled, ld8(scene + kSceneEnabled) | 1u);
    st8(scene + kSceneTransform, 0);
  }
  st32(self + kCountedFlags, ld32(self + kCountedFlags) & ~kShownClears);
  counted_pass_on(c, kShowSlot);
}

// Takes the object out of its counters and continues into the RegisteredObject destructor.
GUEST_FUNCTION(0x0C6D30, CountedObject_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::RegisteredObject552_vtable);
  uint32_t models = ld32(self + RegisteredObject::kResourceNode);
  if (models != 0) {
    uint8_t flags = ld8(models + kModelSetFlags);
    const uint32_t counters[3] = {guest_data::CountedObjectCount1, guest_data::CountedObjectCount2,
                                  guest_data::CountedObjectCount4};
    for (uint32_t bit = 0; bit < 3; ++bit) {
      if ((flags & (1u << bit)) != 0) st32(counters[bit], ld32(counters[bit]) - 1);
    }
  }
  c.ijump(guest_addr::RegisteredObject_Destruct);
}

GUEST_FUNCTION(0x0C6D70, GetTypeDescriptor3181AC) {
  c.g_eax = guest_data::TypeDescriptor_3181AC;
  c.ret(0);
}
