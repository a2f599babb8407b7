// Test support of the voice engine's tests: an engine at a fixed place with a virtual table whose
// slots the tests choose, and the addresses of its voices and groups.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "runtime/core/guest.h"
#include "title/engine/sound/voice_engine/sound_voice_engine.h"
#include "title/symbols/engine_sound.h"

namespace engine_testing {

inline constexpr uint32_t kEngine = 0x500000;
inline constexpr uint32_t kVtable = 0x520000;
inline constexpr uint32_t kLog = 0x521010;       // where the tests put the Log slot's fake
inline constexpr uint32_t kGetTime = 0x521000;   // where the tests put the GetTime slot's fake
inline constexpr uint32_t kUnusedSlot = 0x521F00;
inline constexpr uint32_t kSlots = 45;

inline uint32_t voice(uint32_t i) {
  return kEngine + SoundVoiceEngine::kVoices + i * SoundVoice::kSize;
}
inline uint32_t group(uint32_t i) {
  return kEngine + SoundVoiceEngine::kGroups + i * SoundGroup::kSize;
}

// The engine's table with every slot at an unused address but the given {slot, address} pairs;
// the engine is also the one the engine's routines find through its instance word.
inline void place_engine(std::initializer_list<std::pair<uint32_t, uint32_t>> slots) {
  guest_fill32(kVtable, kUnusedSlot, kSlots);
  for (const auto& s : slots) st32(kVtable + 4 * s.first, s.second);
  st32(kEngine, kVtable);
  st32(guest_data::SoundVoiceEngineInstance, kEngine);
}

}  // namespace engine_testing
