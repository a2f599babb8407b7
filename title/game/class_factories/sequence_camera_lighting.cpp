// The sequence object's type-8 camera start and the starting values of its lighting block.
#include "runtime/core/guest.h"
#include "title/game/class_factories/sequence_object.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

GUEST_FUNCTION(0xAD170, SequenceObject_StartCameraType8) {
  uint32_t self = c.g_ecx;
  st32(self + SequenceObject::kFlags, ld32(self + SequenceObject::kFlags) | SequenceObject::kCameraStarted);
  c.icall_this(site(1), guest_addr::GameObject_StartCamera8, self, c.arg(0), c.arg(1), c.arg(2), c.arg(3));
  c.vcall(site(2), self, SequenceObject::kSlotAttachBlock, self + SequenceObject::kLighting);
  c.ret(16);
}

// One key light from above and in front, two lights off; the block's colour at 0.95 and its level
// at 0; the block attached to the scene object and the lighting update armed.
GUEST_FUNCTION(0xAD1C0, SequenceObject_InitLighting) {
  uint32_t self = c.g_ecx;
  uint32_t block = self + SequenceObject::kLighting;
  c.vcall(site(1), self, SequenceObject::kSlotSetLight, block, 0u, 0.0f, -3.0f, -2.0f, 1.0f, 1.0f, 1.0f);
  c.vcall(site(2), self, SequenceObject::kSlotSetLight, block, 1u, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  c.vcall(site(3), self, SequenceObject::kSlotSetLight, block, 2u, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  constexpr uint32_t kNinetyFiveHundredths = 0x3F733333u;  // 0.95
  st32(self + SequenceObject::kLightColour, kNinetyFiveHundredths);
  st32(self + SequenceObject::kLightGreen, kNinetyFiveHundredths);
  st32(self + SequenceObject::kLightBlue, kNinetyFiveHundredths);
  stf32(self + SequenceObject::kLightLevel, 0.0f);
  c.icall_this(site(4), guest_addr::RegisteredObject_SetValue492, self, block);
  st8(self + SequenceObject::kLightingPending, 1);
  c.g_eax = 2;
  c.ret(0);
}
