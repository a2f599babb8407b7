// Test support for the three-phase opponent: an object with its virtual table, scene object and
// model item, the active character with its own virtual table and scene object, the on-screen
// display object and the title globals the opponent reads.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"

namespace fake_opponent {

inline constexpr uint32_t kObj = 0x600000;
inline constexpr uint32_t kVt = 0x610000;
inline constexpr uint32_t kScene = 0x620000;
inline constexpr uint32_t kItem = 0x624000;
inline constexpr uint32_t kNode = 0x628000;
inline constexpr uint32_t kChar = 0x630000;
inline constexpr uint32_t kCharVt = 0x634000;
inline constexpr uint32_t kCharScene = 0x638000;
inline constexpr uint32_t kHud = 0x640000;
inline constexpr uint32_t kSlotCode = 0x5D0000;      // fake of the opponent's slot n at + 16 n
inline constexpr uint32_t kCharSlotCode = 0x5E0000;  // fake of the character's slot n at + 16 n

class OpponentTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    for (uint32_t slot = 0; slot < 140; ++slot) {
      st32(kVt + 4 * slot, kSlotCode + 16 * slot);
      st32(kCharVt + 4 * slot, kCharSlotCode + 16 * slot);
    }
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 8, 0x777);
    st32(kObj + 16, kNode);
    st32(kScene + 316, kItem + 4);
    st32(kChar, kCharVt);
    st32(kChar + 4, kCharScene);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(guest_data::GameStateInGameScreen, kHud);
    stf32(guest_data::GameClock, 50.0f);
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  }

  // The opponent's own virtual slot n, and the character's.
  FakeGuestFunction& slot_fake(uint32_t n, uint32_t pops, const char* name) {
    return fake(kSlotCode + 16 * n, name).pops(pops);
  }
  FakeGuestFunction& char_slot_fake(uint32_t n, uint32_t pops, const char* name) {
    return fake(kCharSlotCode + 16 * n, name).pops(pops);
  }

  // The DurationTable entry word (row, phase, step, n) of the opponent.
  static uint32_t duration_at(uint32_t row, uint32_t phase, uint32_t step, uint32_t n) {
    return kObj + 2820 + 128 * row + 36 * phase + 12 * step + 4 * n;
  }
  // Fills the table with distinct durations: word (row, phase, step, n) = 1 + row + phase/10 +
  // step/100 + n/1000.
  void fill_durations() {
    for (uint32_t row = 0; row < 3; ++row) {
      for (uint32_t p = 0; p < 3; ++p) {
        for (uint32_t k = 0; k < 3; ++k) {
          for (uint32_t n = 0; n < 3; ++n) {
            stf32(duration_at(row, p, k, n), duration_value(row, p, k, n));
          }
        }
      }
    }
  }
  static float duration_value(uint32_t row, uint32_t p, uint32_t k, uint32_t n) {
    return 1.0f + static_cast<float>(row) + static_cast<float>(p) / 10.0f + static_cast<float>(k) / 100.0f +
           static_cast<float>(n) / 1000.0f;
  }

  // A fake that keeps the first n stack words of every call (beyond the eight a call records).
  FakeGuestFunction& recording(uint32_t addr, const char* name, int n, std::vector<std::vector<uint32_t>>& out) {
    return fake(addr, name).does([n, &out](GuestContext&, const FakeCall& k) {
      std::vector<uint32_t> w;
      for (int i = 0; i < n; ++i) w.push_back(ld32(k.esp + 4 + 4 * static_cast<uint32_t>(i)));
      out.push_back(w);
    });
  }

  static float f(uint32_t bits) { return std::bit_cast<float>(bits); }

  FakeGuestFunction* anim_ = nullptr;
};

// The update run over the opponent: the jump table routes each state to a body (all to the common
// end by default), the prologue's and the common end's callees are fakes, and every run checks that
// the stack and the x87 stack come back balanced.
class UpdateTest : public OpponentTest {
 protected:
  static constexpr uint32_t kJumpTableOffset = 0x2140;

  void SetUp() override {
    OpponentTest::SetUp();
    for (uint32_t s = 0; s < 25; ++s) route(s, 0);
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    sync_ = &fake(guest_addr::EventObjectBase_SyncCamera, "SyncCamera");
    lerp_ = &fake(guest_addr::AngleLerp, "Lerp").returns_st0(0.75);
    step_ = &fake(guest_addr::LinkedNodeSet_Step, "NodeStep");
    drop_ = &fake(guest_addr::EventObjectBase_DropFinishedSpawns, "DropFinished");
    stf32(guest_data::FloatTwelfthPi, 0.25f);
    put_floats(kScene + 200, {3.0f, 1.0f, 4.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.0f});
    put_floats(kCharScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  }
  // State s runs the body at TwentyFiveStateObject_Update + offset (0: the common end).
  void route(uint32_t s, uint32_t offset) {
    uint32_t target = offset == 0 ? guest_addr::TailCommonEnd : guest_addr::TwentyFiveStateObject_Update + offset;
    st32(guest_addr::TwentyFiveStateObject_Update + kJumpTableOffset + 4 * s, target);
  }
  void route_word(uint32_t s, uint32_t word) {
    st32(guest_addr::TwentyFiveStateObject_Update + kJumpTableOffset + 4 * s, word);
  }
  // Runs the update in state s; EAX.
  uint32_t run(uint32_t s, bool restores = true) {
    clear_calls();
    st32(kObj + 956, s);
    c.g_ebx = 0xB0B0;
    c.g_ebp = 0xB1B1;
    c.g_esi = 0xB2B2;
    c.g_edi = 0xB3B3;
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(TwentyFiveStateObject_Update, kObj), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    if (restores) {
      EXPECT_EQ(c.g_ebx, 0xB0B0u);
      EXPECT_EQ(c.g_ebp, 0xB1B1u);
      EXPECT_EQ(c.g_esi, 0xB2B2u);
      EXPECT_EQ(c.g_edi, 0xB3B3u);
    }
    return c.g_eax;
  }
  // The frame base of the update the test runs (ESP at a body).
  static constexpr uint32_t frame_base() { return kStackTop - 4 - 384; }
  bool ran_common_end() const { return step_->count() == 1; }

  FakeGuestFunction *axes_, *sync_, *lerp_, *step_, *drop_;
};

}  // namespace fake_opponent
