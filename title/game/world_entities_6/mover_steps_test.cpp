/*
 * Drives the mover and switch routines on a bare block of guest memory, writing fields by byte
 * offset, calling one routine and reading the fields and registers back. No vtable or fakes are
 * needed, because the routines use just the object, their arguments and a zero constant. The mover
 * cases are tables of a starting position and the position expected after a single step, while the
 * switch is run through a range of states.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_6.h"

namespace mover_steps_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kRecord = 0x510000;

class MoverStepsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    // The step length for all cases. Like the positions used, it is exact in binary, so results
    // can be compared for equality.
    stf32(kObj + 1048, 0.5f);
  }
  // Sets up one frame from scratch and returns AL, the arrival flag. The two offsets are adjacent,
  // y at 1036 and z at 1040.
  uint32_t step(void (*fn)(), uint32_t flags, float y, float z, float travel) {
    st32(kObj + 952, flags);
    put_floats(kObj + 1036, {y, z});
    stf32(kObj + 1060, travel);
    EXPECT_EQ(call_this(fn, kObj), 0);
    return c.al();
  }
};

TEST_F(MoverStepsTest, MessagesRequestOpeningAndClosing) {
  // The last row shows an unrelated message: the request stays 2 and the message itself comes back
  // in EAX.
  const uint32_t cases[][4] = {
      // before, message, after, EAX
      {0, 0x16000023, 1, 1}, {0, 1, 1, 1}, {1, 2, 2, 2}, {2, 7, 2, 7}};
  for (auto& k : cases) {
    st32(kObj + 1064, k[0]);
    EXPECT_EQ(call_this(WorldEntity3301F8_HandleMessage, kObj, k[1], 9u), 8);
    EXPECT_EQ(ld32(kObj + 1064), k[2]);
    EXPECT_EQ(c.g_eax, k[3]);
  }
}

TEST_F(MoverStepsTest, OpenStepMovesTowardTheTravel) {
  struct Case { uint32_t flags; float y, z, t; uint32_t al; float y2, z2; };
  // Travel is positive for flag 0x1 and negative for 0x2 and 0x4, matching the direction each one
  // moves. In the second row 1.75 + 0.5 passes 2.0 and is cut back to it.
  const Case cases[] = {
      {0x1, 0.0f, 0.0f, 2.0f, 0, 0.5f, 0.0f},    // +x: grows
      {0x1, 1.75f, 0.0f, 2.0f, 1, 2.0f, 0.0f},   // snapped to T on arrival
      {0x1, 2.0f, 0.0f, 2.0f, 1, 2.0f, 0.0f},    // already there: at once
      {0x2, 0.0f, 0.0f, -2.0f, 0, -0.5f, 0.0f},  // down: shrinks
      {0x4, 0.0f, -1.75f, -2.0f, 1, 0.0f, -2.0f},
      {0x6, 0.0f, 0.0f, -2.0f, 0, -0.5f, -0.5f}, // two axes in one frame
      {0x8, 0.0f, 0.0f, -2.0f, 0, 0.0f, 0.0f},   // not moved by the steps
  };
  for (const Case& k : cases) {
    EXPECT_EQ(step(WorldEntity3301F8_StepOpen, k.flags, k.y, k.z, k.t), k.al);
    EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{k.y2, k.z2}));
  }
}

TEST_F(MoverStepsTest, CloseStepMovesBackToZero) {
  struct Case { uint32_t flags; float y, z; uint32_t al; float y2, z2; };
  const Case cases[] = {
      {0x4, 0.0f, -2.0f, 1, 0.0f, 0.0f},   // at or below zero: set to 0 at once
      {0x4, 0.0f, 1.0f, 0, 0.0f, 0.5f},
      {0x2, -1.0f, 0.0f, 0, -0.5f, 0.0f},
      {0x2, -0.25f, 0.0f, 1, 0.0f, 0.0f},
      {0x1, 0.75f, 0.0f, 0, 0.25f, 0.0f},
      {0x1, 0.25f, 0.0f, 1, 0.0f, 0.0f},
      {0x8, 1.0f, 1.0f, 0, 1.0f, 1.0f},
  };
  for (const Case& k : cases) {
    // Travel is passed as 0 because the close step does not read it.
    EXPECT_EQ(step(WorldEntity3301F8_StepClose, k.flags, k.y, k.z, 0.0f), k.al);
    EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{k.y2, k.z2}));
  }
}

TEST_F(MoverStepsTest, SwitchQueryMessagesAndContacts) {
  // Covers the states the handlers single out, 2 to 5, and neighbours on both sides.
  for (uint16_t state = 0; state <= 6; ++state) {
    st16(kObj + 1032, state);
    EXPECT_EQ(call_this(WorldEntity3303F0_IsActive, kObj), 0);
    EXPECT_EQ(c.al(), state == 4 ? 1u : 0u);

    EXPECT_EQ(call_this(WorldEntity3303F0_HandleMessage, kObj, 3u, 0u), 8);
    EXPECT_EQ(ld16(kObj + 1032), state == 2 || state == 5 ? 3u : state);
    // Message 3 may have changed the state, so it is put back before message 4 is shown to have no
    // effect.
    st16(kObj + 1032, state);
    EXPECT_EQ(call_this(WorldEntity3303F0_HandleMessage, kObj, 4u, 0u), 8);
    EXPECT_EQ(ld16(kObj + 1032), state);

    // Both contact bits together, then each alone; a single bit must not trigger the switch.
    for (uint32_t w : {0x80004u, 0x80000u, 0x00004u}) {
      st16(kObj + 1032, state);
      st32(kRecord + 64, w);
      EXPECT_EQ(call_this(WorldEntity3303F0_HandleContact, kObj, kRecord), 4);
      EXPECT_EQ(c.g_eax, 0u);
      bool hit = w == 0x80004u && state != 3 && state != 4;
      EXPECT_EQ(ld16(kObj + 1032), hit ? 3u : state);
    }
  }
}

}  // namespace mover_steps_test
