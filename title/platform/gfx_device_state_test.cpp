/*
 * Runs the small device-state functions one by one in a guest context and compares the result of
 * call_std with the argument bytes each one pops. Kept values are read back from guest memory,
 * while a fake Gfx_PushMethod records what would reach the GPU in the order it was pushed. An
 * empty record therefore shows that a call only kept its value. Gfx_InsertCallback writes its own
 * block between Gfx_BeginPush and Gfx_EndPush, so its tests fake those two instead.
 */
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/platform/gfx_state.h"
#include "title/symbols/platform.h"

namespace gfx_device_state_test {

using Pushes = std::vector<std::pair<uint32_t, uint32_t>>;

// The data word count sits from bit 18 of a method header, so one word for method 0x38C gives
// 0x4038C.
constexpr uint32_t kOneWord = 1u << 18;

class GfxDeviceStateTest : public GuestTest {
 protected:
  Pushes pushed;
  void SetUp() override {
    GuestTest::SetUp();
    // The header arrives in ecx and the value in edx, so the fake reads registers and has no stack
    // arguments to pop.
    fake(guest_addr::Gfx_PushMethod, "Gfx_PushMethod").does([this](GuestContext& g, const FakeCall&) {
      pushed.emplace_back(g.g_ecx, g.g_edx);
    });
  }
  uint32_t render_state(uint32_t index) { return ld32(guest_data::Gfx_RenderStates + 4 * index); }
  uint32_t stage_word(uint32_t stage, uint32_t word) {
    // A stage holds 32 four-byte words, so word 29 of stage 1 lies 4 * (32 + 29) = 244 bytes in.
    return ld32(guest_data::Gfx_TextureStageStates + 4 * (32 * stage + word));
  }
};

TEST_F(GfxDeviceStateTest, InterfaceRequestAnswersOne) {
  // Cleared first, so the 1 checked below must come from the call.
  c.g_eax = 0;
  EXPECT_EQ(call_std(Gfx_ReturnTrue, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
}

// Switches the GPU emulation does not act on: kept in the library's state, nothing pushed.
TEST_F(GfxDeviceStateTest, KeptSwitchesPushNothing) {
  EXPECT_EQ(call_std(Gfx_SetOcclusionCull, 1u), 4);
  EXPECT_EQ(render_state(161), 1u);
  EXPECT_EQ(call_std(Gfx_SetControlState, 1u), 4);
  EXPECT_EQ(render_state(165), 1u);
  EXPECT_EQ(call_std(Gfx_SetShaderConstantMode, 0x11u), 4);
  EXPECT_EQ(ld32(unplaced_datum(guest_unplaced_data::Gfx_ShaderConstantMode)), 0x11u);
  constexpr uint32_t kRamp = 0x520000;
  // Each 256-byte table falls from 255 to 0. Byte 767 is therefore 0, and checking it shows the
  // copy reached the end of the third table.
  for (uint32_t i = 0; i < 768; ++i) st8(kRamp + i, static_cast<uint8_t>(255 - i % 256));
  EXPECT_EQ(call_std(Gfx_SetGammaRamp, 0u, kRamp), 8);
  const uint32_t kept = unplaced_datum(guest_unplaced_data::Gfx_GammaRamp);
  EXPECT_EQ(ld8(kept), 255u);
  EXPECT_EQ(ld8(kept + 767), 0u);
  EXPECT_TRUE(pushed.empty());
}

// The getter answers what the setter stored, bit for bit (the caller compares floats, NaN too).
TEST_F(GfxDeviceStateTest, ScreenSpaceOffsetRoundTrips) {
  constexpr uint32_t kX = 0x520000, kY = 0x520004;
  // Non-zero filler, so the zeros read below must have been written by the getter.
  put_words(kX, {0xDEAD, 0xBEEF});
  EXPECT_EQ(call_std(Gfx_GetScreenSpaceOffset, kX, kY), 8);
  EXPECT_EQ(ld32(kX), 0u);  // 0.0 at first
  EXPECT_EQ(ld32(kY), 0u);
  EXPECT_EQ(call_std(Gfx_SetScreenSpaceOffset, 0.5f, -0.25f), 8);
  EXPECT_EQ(call_std(Gfx_GetScreenSpaceOffset, kX, kY), 8);
  EXPECT_EQ(ldf32(kX), 0.5f);
  EXPECT_EQ(ldf32(kY), -0.25f);
  // A NaN with a payload bit; it is compared as a word because a NaN is unequal even to itself as
  // a float.
  EXPECT_EQ(call_std(Gfx_SetScreenSpaceOffset, 0x7FC00001u, 0u), 8);
  call_std(Gfx_GetScreenSpaceOffset, kX, kY);
  EXPECT_EQ(ld32(kX), 0x7FC00001u);
  EXPECT_TRUE(pushed.empty());
}

TEST_F(GfxDeviceStateTest, FillModeIsKeptAndGivenToBothFaces) {
  EXPECT_EQ(call_std(Gfx_SetFillMode, 0x1B02u), 4);
  EXPECT_EQ(render_state(139), 0x1B02u);
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x38Cu, 0x1B02u}, {kOneWord | 0x390u, 0x1B02u}}));
}

TEST_F(GfxDeviceStateTest, BorderColourIsKeptAsStageWord29AndGivenToTheSampler) {
  EXPECT_EQ(call_std(Gfx_SetTextureBorderColor, 1u, 0xFFFFFFFFu), 8);
  EXPECT_EQ(call_std(Gfx_SetTextureBorderColor, 2u, 0u), 8);
  EXPECT_EQ(stage_word(1, 29), 0xFFFFFFFFu);
  EXPECT_EQ(stage_word(2, 29), 0u);
  // Stages are 0x40 apart: 0x1B64 for stage 1, 0x1BA4 for stage 2.
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x1B64u, 0xFFFFFFFFu}, {kOneWord | 0x1BA4u, 0u}}));
  pushed.clear();
  EXPECT_EQ(call_std(Gfx_SetTextureBorderColor, 4u, 0x1234u), 8);
  EXPECT_TRUE(pushed.empty());
}

// A palette {common, table address}: the stage is pointed at the table; 0 only unbinds.
TEST_F(GfxDeviceStateTest, PaletteIsKeptAndPointsTheStageAtItsTable) {
  constexpr uint32_t kPalette = 0x520000;
  put_words(kPalette, {0x30001, 0x00521040});
  EXPECT_EQ(call_std(Gfx_SetPalette, 0u, kPalette), 8);
  EXPECT_EQ(call_std(Gfx_SetPalette, 3u, kPalette), 8);
  // Stage 3 lands at 0x1B20 + 3 * 0x40 = 0x1BE0.
  EXPECT_EQ(pushed, (Pushes{{kOneWord | 0x1B20u, 0x00521040u}, {kOneWord | 0x1BE0u, 0x00521040u}}));
  const uint32_t kept = unplaced_datum(guest_unplaced_data::Gfx_StagePalettes);
  EXPECT_EQ(ld32(kept), kPalette);
  EXPECT_EQ(ld32(kept + 12), kPalette);
  pushed.clear();
  // Unbinding must push nothing either, so the final empty check covers this call as well as stage
  // 4.
  EXPECT_EQ(call_std(Gfx_SetPalette, 0u, 0u), 8);
  EXPECT_EQ(ld32(kept), 0u);
  EXPECT_EQ(call_std(Gfx_SetPalette, 4u, kPalette), 8);
  EXPECT_TRUE(pushed.empty());
}

TEST_F(GfxDeviceStateTest, StreamAndIndexBindingsAreKept) {
  const uint32_t streams = unplaced_datum(guest_unplaced_data::Gfx_Streams);
  EXPECT_EQ(call_std(Gfx_SetStreamSource, 2u, 0x520000u, 28u), 12);
  // Bindings take 8 bytes each, so stream 2 has its buffer at 16 and its stride at 20.
  EXPECT_EQ(ld32(streams + 16), 0x520000u);
  EXPECT_EQ(ld32(streams + 20), 28u);
  EXPECT_EQ(call_std(Gfx_SetStreamSource, 2u, 0u, 0u), 12);
  EXPECT_EQ(ld32(streams + 16), 0u);
  // 16 * 8 = 128 is the first word past the table; the marker there must survive the refused call.
  st32(streams + 128, 0x5A5A);
  EXPECT_EQ(call_std(Gfx_SetStreamSource, 16u, 0x520000u, 28u), 12);  // no such stream
  EXPECT_EQ(ld32(streams + 128), 0x5A5Au);
  const uint32_t indices = unplaced_datum(guest_unplaced_data::Gfx_Indices);
  EXPECT_EQ(call_std(Gfx_SetIndices, 0x530000u, 7u), 8);
  EXPECT_EQ(ld32(indices), 0x530000u);
  EXPECT_EQ(ld32(indices + 4), 7u);
  EXPECT_TRUE(pushed.empty());
}

TEST_F(GfxDeviceStateTest, IdleWaitIsTheWaitForEveryQueuedMethod) {
  auto& wait = fake(guest_addr::Gfx_BlockUntilNotBusy, "Gfx_BlockUntilNotBusy").pops(4);
  EXPECT_EQ(call_std(Gfx_BlockUntilIdle), 0);
  EXPECT_EQ(wait.count(), 1u);
}

// The callback's five words go into one pushbuffer block, then the routine runs with its context.
TEST_F(GfxDeviceStateTest, CallbackIsQueuedThenRun) {
  constexpr uint32_t kBlock = 0x600000;
  constexpr uint32_t kRoutine = 0x560000;
  auto& begin = fake(guest_addr::Gfx_BeginPush, "Gfx_BeginPush").pops(4).returns(kBlock);
  auto& end = fake(guest_addr::Gfx_EndPush, "Gfx_EndPush").pops(4);
  auto& routine = fake(kRoutine, "routine").does([&](GuestContext&, const FakeCall&) {
    // Checked while the routine runs, since a count taken afterwards could not prove the order.
    EXPECT_EQ(end.count(), 1u);  // queued first
  });
  EXPECT_EQ(call_std(Gfx_InsertCallback, 0u, kRoutine, 0x99u), 12);
  EXPECT_EQ(begin.call(0).args[0], 5u);
  const uint32_t words[5] = {(2u << 18) | 0x1D8Cu, kRoutine, 0x99u, kOneWord | 0x100u, 6u};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ld32(kBlock + 4 * i), words[i]) << i;
  // Gfx_EndPush takes the address just past the five words, 20 bytes on.
  EXPECT_EQ(end.call(0).args[0], kBlock + 20);
  // Stops the test here if the routine never ran, before its first call is read.
  ASSERT_EQ(routine.count(), 1u);
  EXPECT_EQ(routine.call(0).args[0], 0x99u);
}

TEST_F(GfxDeviceStateTest, CallbackWithoutADeviceStillRuns) {
  constexpr uint32_t kRoutine = 0x560000;
  // A zero block address stands for having no device: the words and Gfx_EndPush are skipped, but
  // not the routine.
  fake(guest_addr::Gfx_BeginPush, "Gfx_BeginPush").pops(4).returns(0);
  auto& end = fake(guest_addr::Gfx_EndPush, "Gfx_EndPush").pops(4);
  auto& routine = fake(kRoutine, "routine");
  EXPECT_EQ(call_std(Gfx_InsertCallback, 0u, kRoutine, 0u), 12);
  EXPECT_EQ(end.count(), 0u);
  EXPECT_EQ(routine.count(), 1u);
}

}  // namespace gfx_device_state_test
