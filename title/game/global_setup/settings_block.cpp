// The settings block's constructor and the callback entries of the title's clean-up code: the
// RefString element destructor, the delete of the exception-unwind handlers, the element
// constructor that does nothing and the owning-pointer element destructor.
#include "title/game/global_setup/settings_block.h"

#include <bit>
#include <cstddef>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_global_setup.h"

namespace settings_block_steps {

// One store of the constructor: a byte, a word or a float at an offset of the block.
enum class SettingsStore : uint8_t { kByte, kWord, kFloat };
struct SettingsStep {
  SettingsStore kind;
  uint32_t offset;
  uint32_t bits;  // the byte or word, or a float's bits
};

constexpr uint32_t settings_float_bits(float f) { return std::bit_cast<uint32_t>(f); }

template <size_t N>
void settings_apply(uint32_t block, const SettingsStep (&steps)[N]) {
  for (const SettingsStep& s : steps) {
    if (s.kind == SettingsStore::kByte) {
      st8(block + s.offset, static_cast<uint8_t>(s.bits));
    } else {
      st32(block + s.offset, s.bits);
    }
  }
}

constexpr SettingsStep B(uint32_t offset, uint32_t v) { return {SettingsStore::kByte, offset, v}; }
constexpr SettingsStep W(uint32_t offset, uint32_t v) { return {SettingsStore::kWord, offset, v}; }
constexpr SettingsStep F(uint32_t offset, float v) {
  return {SettingsStore::kFloat, offset, settings_float_bits(v)};
}

// Before the camera defaults, after the words +156, +160 and the half-word +164 are cleared.
constexpr SettingsStep kSettingsFirstSteps[] = {
    B(156, 1),      B(81, 0),      B(82, 0),      B(128, 1),    B(83, 0),  B(84, 1),  B(88, 1),
    B(89, 0),       F(92, 0.45f),  F(96, 1.5f),   F(100, 3.0f), B(90, 0),  B(91, 0),  F(104, 3.25f),
    F(108, 0.125f), F(112, 0.05f), F(116, 0.15f), B(85, 1),     B(87, 1),  B(86, 1),  F(120, 1.0f),
    W(124, 1),      B(129, 0),     B(130, 0),     B(131, 0),    B(133, 1), W(152, 0),
};

// After the camera defaults.
constexpr SettingsStep kSettingsLastSteps[] = {
    B(272, 0),    B(248, 0),     B(249, 0),     B(250, 0),          B(273, 0),    B(274, 0),
    B(275, 0),    B(276, 0),     B(277, 0),     B(278, 0),          B(279, 0),    B(282, 0),
    B(283, 0),    B(284, 0),     B(285, 0),     B(286, 0),          B(288, 0),    B(289, 0),
    B(290, 0),    B(291, 0),     W(292, 0),     B(300, 0),          B(301, 0),    B(302, 0),
    B(304, 0),    B(305, 0),     B(307, 0),     B(306, 0),          B(309, 0),    B(311, 0),
    B(312, 0),    B(260, 0),     B(261, 0),     B(287, 1),          W(296, 360),  F(256, 0.4f),
    F(252, 0.2f), W(264, 17000), W(268, 10000), W(316, 0x40405050), F(320, 0.5f), F(324, 2.0f),
};

}  // namespace settings_block_steps

using settings_block_steps::kSettingsFirstSteps;
using settings_block_steps::kSettingsLastSteps;
using settings_block_steps::settings_apply;

// Publishes the block's address first: the camera defaults routine writes through the pointer.
GUEST_FUNCTION(0x11030, SettingsBlock_ctor) {
  uint32_t self = c.g_ecx;
  st32(guest_data::SettingsBlockPointer, self);
  st32(self + SettingsBlock::kWord64, 0);
  st8(self + SettingsBlock::kByte60, 0);
  guest_fill32(self + SettingsBlock::kWords0, 0u, SettingsBlock::kWords0Count);
  for (uint32_t i = 0; i < SettingsBlock::kBytes68Count; ++i) {
    st8(self + SettingsBlock::kBytes68 + i, 0);
  }
  st32(self + SettingsBlock::kWord156, 0);
  st32(self + SettingsBlock::kWord160, 0);
  st16(self + SettingsBlock::kHalf164, 0);
  settings_apply(self, kSettingsFirstSteps);
  c.icall_this(site(1), guest_addr::SettingsBlock_SetCameraDefaults,
               self + SettingsBlock::kWord156);
  settings_apply(self, kSettingsLastSteps);
  c.g_eax = self;
  c.ret(0);
}

// Element destructor of RefString arrays and unwind action: a tail call of the release.
GUEST_FUNCTION(0x11280, RefString_dtor) { c.ijump(guest_addr::RefString_Release); }

// cdecl (pointer): the unwind handlers' delete of an object whose constructor did not complete.
GUEST_FUNCTION(0x11380, MemDelete) {
  c.icall_cdecl(site(1), guest_addr::MemFree, c.arg(0));
  c.ret(0);
}

// Element constructor of arrays whose elements need none: EAX = ECX.
GUEST_FUNCTION(0x114D0, ReturnThis) {
  c.g_eax = c.g_ecx;
  c.ret(0);
}

// Element destructor of an array of owning pointers: deletes the held object, keeps the word.
GUEST_FUNCTION(0x11E40, OwnedPtr_dtor) {
  uint32_t object = ld32(c.g_ecx + OwnedPtr::kObject);
  if (object != 0) c.vcall(site(1), object, 0, 1u);
  c.ret(0);
}
