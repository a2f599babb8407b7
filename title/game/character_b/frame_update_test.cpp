/*
 * Runs character B's frame update, and separately two of its helpers, in simulated guest memory
 * where the functions they call are replaced by named fakes. The fixture links a character to a
 * scene, and the scene to a record and a model item, by raw offsets. Each test presets some
 * fields, calls the function, then reads back memory, eax and the arguments the fakes recorded.
 * The call log pins the order of the calls, so a step that moves or disappears fails even when the
 * fields still come out right.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"

namespace frame_update_test {

// Made-up guest addresses, spaced so that the blocks the tests write do not overlap. kFn is a base
// for fake virtual functions; the vtable slots point at small offsets from it.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kSet = 0x540000;
constexpr uint32_t kSetVtable = 0x541000;
constexpr uint32_t kFn = 0x600000;

// Holds the object graph and the constants shared by the tests. A test overrides what it needs
// after SetUp, and registering a fake again under the same address replaces its behaviour.
class FrameUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kCharVtable);
    // The links are followed from the character: +4 gives the scene, scene +328 the record and
    // scene +316 the model item.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    // The scene stores a pointer to a node 4 bytes inside the item, not to the item itself. The
    // update has to take the 4 off again, which is why the motion query is later expected on
    // kItem.
    st32(kScene + 316, kItem + 4);
    // A vtable entry is 4 bytes wide, so slot 123 sits at byte 492. Slots 123, 135 and 136 are the
    // virtual calls that show up in the log as Dispatch, Slot135 and Slot136.
    st32(kCharVtable + 4 * 123, kFn + 0x10);
    st32(kCharVtable + 4 * 135, kFn + 0x20);
    st32(kCharVtable + 4 * 136, kFn + 0x30);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    // The limit for the squared angle sum under which the orientation is pulled back; the 0.25
    // below is the fraction of the pull.
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::Float_2F0AA4, 0.25f);
  }
  // Fakes for every call of the full step; the angles returned by Transform_GetAngles.
  void fake_frame(std::vector<float> angles = {0, 0, 0, 0}, bool stick = true) {
    // The values given to pops are the argument bytes the callee releases. They must match the
    // real functions, or the guest stack would be off after the call.
    fake(guest_addr::Character_CommonFrameStep, "Common");
    fake(guest_addr::ActivePadIsIdle, "Pad").returns(stick ? 1 : 0);
    // Writes a 16-bit code through the first argument and answers that same pointer in eax, so the
    // caller can read the code through either.
    fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does(
        [](GuestContext& g, const FakeCall& k) { st16(k.args[0], 0x1234); g.g_eax = k.args[0]; });
    fake(kFn + 0x30, "Slot136");
    fake(guest_addr::Character_UpdateActionMasks, "Masks");
    fake(guest_addr::Character_RecordInputSample, "Sample");
    fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0);
    // Fills the four output words with A0 to A3, distinct values that show whether the words are
    // copied in order.
    fake(guest_addr::AnimatedModel_QueryMotion, "Track").pops(12).does(
        [](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, 0xA0 + i);
        });
    // The angles are captured by copy because the fake runs long after fake_frame has returned.
    fake(guest_addr::Transform_GetAngles, "Angles").pops(8).does(
        [angles](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, angles[i]);
        });
    // An identity wrap that leaves its result on the x87 stack, where the caller expects a float
    // result. It keeps the expected orientation sums easy to work out by hand.
    fake(guest_addr::WrapAngle, "Wrap").does(
        [](GuestContext& g, const FakeCall& k) { g.fpush(static_cast<double>(k.arg_f32(0))); });
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    fake(guest_addr::Character_SetQueryMasks, "QueryMasks").pops(8);
    fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
    fake(kFn + 0x20, "Slot135");
    fake(guest_addr::CharacterB_IsBelowModelLevel, "Level").returns(0);
    fake(guest_addr::Character_GetDelayedStick, "Stick").pops(8);
    fake(kFn + 0x10, "Dispatch").pops(8);
    // No emitter is found, and the levels and requests are left unset, so the emitter part of the
    // step shows up as two lookups and nothing more.
    fake(guest_addr::FindEmitterByOwnerAndKey, "FindEmitter").returns(0);
    fake(guest_addr::Character_FrameStepC6F10, "StepF10").pops(4);
    fake(guest_addr::CharacterB_FloorProbeStep, "Floor");
    fake(guest_addr::Character_QueryObjects, "Query");
    fake(guest_addr::Character_SetFlag1356Bit5, "Bit5").pops(4);
    fake(guest_addr::Character_FrameStepC6530, "Step530");
  }
};

// State 1 takes the long path. The zero angles lie under the pull-back limit, so Wrap appears
// twice, once for each pulled word.
TEST_F(FrameUpdateTest, FullStepRunsInOrder) {
  fake_frame();
  st32(kChar + 2028, 1);
  // call_this answers the number of argument bytes the function released, here none; the
  // function's own result is read from eax.
  EXPECT_EQ(call_this(CharacterB_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Common", "Pad", "Locate", "Slot136", "Masks", "Sample", "TestFlags",
                                      "Track", "Angles", "Wrap", "Wrap", "ModelFlag", "QueryMasks", "Set1720",
                                      "Slot135", "Level", "Stick", "Dispatch", "FindEmitter", "FindEmitter",
                                      "StepF10", "Floor", "Query", "Bit5", "Step530"}));
}

TEST_F(FrameUpdateTest, State15SkipsTheChecksProbeAndQueries) {
  // State 15 accounts for the missing Slot135, Level, Floor and Query. The two Wrap calls are
  // missing for another reason: an angle of 1.0 gives a squared sum of 1, far above 0.0001.
  fake_frame({1.0f, 0, 0, 0});
  st32(kChar + 2028, 15);
  EXPECT_EQ(call_this(CharacterB_FrameUpdate, kChar), 0);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Common", "Pad", "Locate", "Slot136", "Masks", "Sample", "TestFlags",
                                      "Track", "Angles", "ModelFlag", "QueryMasks", "Set1720", "Stick",
                                      "Dispatch", "FindEmitter", "FindEmitter", "StepF10", "Bit5",
                                      "Step530"}));
}

// Presets fields with values that must change, so a store that is left out cannot pass by
// accident.
TEST_F(FrameUpdateTest, FieldsOfTheFullStep) {
  fake_frame();
  // These fakes are registered again to get references through which their recorded calls can be
  // examined.
  auto& dispatch = fake(kFn + 0x10, "Dispatch").pops(8);
  auto& stick = fake(guest_addr::Character_GetDelayedStick, "Stick").pops(8);
  auto& set1720 = fake(guest_addr::Character_SetWord1720, "Set1720").pops(8);
  auto& track = fake(guest_addr::AnimatedModel_QueryMotion, "Track").pops(12).does(
      [](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, 0xA0 + i);
      });
  auto& locate = fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does(
      [](GuestContext& g, const FakeCall& k) { st16(k.args[0], 0x1234); g.g_eax = k.args[0]; });
  put_floats(kScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
  put_floats(kScene + 216, {0.5f, 1.5f, -0.25f, 2.0f});
  // Worked through: 0x190 with 0x0D set is 0x19D, and clearing 0x90 leaves 0x10D. Bit 0x100 is
  // there to show that unrelated flags survive.
  st32(kChar + 1356, 0x80 | 0x10 | 0x100);
  st32(kChar + 1328, 0xFF);
  st32(kChar + 588, 9);
  st32(kChar + 1960, 9);
  st32(kChar + 4940, 9);
  // Bytes full of ones show exactly which bits are cleared: 0xF3 has lost bits 2 and 3, 0xFC bits
  // 0 and 1, and 0xFD bit 1.
  st8(kScene + 124, 0xFF);
  st8(kRecord + 8, 0xFF);
  st8(kRecord + 9, 0xFF);
  guest_fill(kItem + 200, 0x11, 16);
  st32(kChar + 2116, 0x11);
  EXPECT_EQ(call_this(CharacterB_FrameUpdate, kChar), 0);
  EXPECT_EQ(ld16(kScene + 340), 0x1234u);
  // The code goes to the local and the point is the scene object's position, left as it was.
  ASSERT_EQ(locate.calls().size(), 1u);
  EXPECT_EQ(locate.calls()[0].args[1], kScene + 200);
  EXPECT_EQ(ldf32(kScene + 200), 7.0f);
  EXPECT_EQ(ld32(kChar + 1900), 1u);
  EXPECT_EQ(ld32(kChar + 1328), 0xFEu);
  EXPECT_EQ(ld32(kChar + 4940), 0u);
  EXPECT_EQ(ld32(kChar + 588), 0u);
  EXPECT_EQ(ld32(kChar + 1960), 0u);
  EXPECT_EQ(ld32(kChar + 2116), 0u);
  EXPECT_EQ(ld32(kItem + 200), 0u);
  EXPECT_EQ(ld8(kScene + 124), 0xF3u);
  EXPECT_EQ(ld8(kRecord + 8), 0xFCu);
  EXPECT_EQ(ld8(kRecord + 9), 0xFDu);
  // 0x0D set, then 0x90 cleared because 0x80 was set.
  EXPECT_EQ(ld32(kChar + 1356), 0x100u | 0x0Du);
  EXPECT_EQ(ldf32(kChar + 1816), 2.0f);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kChar + 2084 + 4 * i), 0xA0u + i);
  // The start-of-frame orientation in +2196 and then +2180; zero angles leave it.
  EXPECT_EQ(floats_at(kChar + 2196, 4), (std::vector<float>{0.5f, 1.5f, -0.25f, 2.0f}));
  EXPECT_EQ(floats_at(kChar + 2180, 4), (std::vector<float>{0.5f, 1.5f, -0.25f, 2.0f}));
  // Both arguments are zero on a frame step. Zero is also the code on which the held-item and idle
  // handlers do their per-frame work.
  EXPECT_EQ(dispatch.calls()[0].args[0], 0u);
  EXPECT_EQ(dispatch.calls()[0].args[1], 0u);
  EXPECT_EQ(stick.calls()[0].args[0], kChar + 1704);
  EXPECT_EQ(stick.calls()[0].args[1], kChar + 1708);
  EXPECT_EQ(set1720.calls()[0].arg_f32(0), 0.2f);
  EXPECT_EQ(set1720.calls()[0].args[1], 0u);
  // The query runs on the item itself, with the 4-byte node offset already removed from the
  // scene's pointer.
  EXPECT_EQ(track.calls()[0].ecx, kItem);
  EXPECT_EQ(track.calls()[0].args[1], 3u);
  EXPECT_EQ(track.calls()[0].args[2], 3u);

  // The stick counter counts while the pad answers true and drops to 0 otherwise.
  call_this(CharacterB_FrameUpdate, kChar);
  EXPECT_EQ(ld32(kChar + 1900), 2u);
  fake(guest_addr::ActivePadIsIdle, "Pad").returns(0);
  call_this(CharacterB_FrameUpdate, kChar);
  EXPECT_EQ(ld32(kChar + 1900), 0u);
}

TEST_F(FrameUpdateTest, OrientationPullBackTouchesOnlyTheFirstAndThirdWords) {
  // Small angles (S = 0.00005 < 0.0001): L0 and L2 pulled a quarter back (Wrap is the identity
  // here, so L += 0.25 x (-L)); large angles leave the plain sums.
  struct Case { std::vector<float> angles; std::vector<float> want; };
  // The fourth angle takes no part in S: its square alone would be 0.25, yet the first case is
  // still pulled back. There word 0 becomes 1.0 + 0.005 = 1.005 and then 0.75 x 1.005 = 0.75375.
  const Case cases[] = {
      {{0.005f, 0.005f, 0.0f, 0.5f}, {0.75f * 1.005f, 1.505f, 0.75f * -1.0f, 2.5f}},
      {{0.5f, 0.0f, 0.0f, 0.5f}, {1.5f, 1.5f, -1.0f, 2.5f}},
  };
  for (const Case& k : cases) {
    fake_frame(k.angles);
    // The update writes the orientation in place, so it must be reset before every case.
    put_floats(kScene + 216, {1.0f, 1.5f, -1.0f, 2.0f});
    call_this(CharacterB_FrameUpdate, kChar);
    std::vector<float> got = floats_at(kScene + 216, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], k.want[i], 1e-6) << i;
    // The second word is never pulled back, so it can be compared exactly: one sum in double
    // precision, rounded once when stored.
    EXPECT_EQ(got[1], static_cast<float>(1.5 + static_cast<double>(k.angles[1])));
  }
}

TEST_F(FrameUpdateTest, ThePullBackTestAndItsProductKeepTheirX87Steps) {
  // S = A0^2 + (A2^2 + A1^2) with the squares and the inner sum kept: below 0.0001 at 53 bits,
  // not at 24 bits. The pull-back's product K x wrap(-L) is kept before the sum is stored.
  // Expected bits from a python model of those steps (exact fractions, one rounding per x87 step
  // to 53 or 24 bits, 24 bits at each store); rounding any one square, the inner sum or the
  // product changes the words at 53 bits.
  const std::vector<float> angles = {std::bit_cast<float>(0x3B9C4FC5u), std::bit_cast<float>(0x3B89B35Eu),
                                     std::bit_cast<float>(0x3BFCF105u), 0.5f};
  struct Case { uint32_t cw; std::vector<uint32_t> want; };
  // The precision field of 0x007F is zero, which means 24 bits. There word 0 is the plain sum,
  // 0.22 + 0.00477, about 0.22477. The first case scales it by 1 - 0.37 to about 0.14160. Words 1
  // and 3 are the same in both cases because the pull-back does not touch them.
  const Case cases[] = {
      {0x037F, {0x3E1100F8, 0x3FDF4205, 0xBF0B1193, 0x3FFEB852}},
      {0x007F, {0x3E662A2C, 0x3FDF4205, 0xBF5CBE70, 0x3FFEB852}},  // not pulled back
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    fake_frame(angles);
    put_floats(kScene + 216, {0.22f, 1.74f, -0.87f, 1.49f});
    // Multiplying by 0.25 only shifts the exponent and loses no bits, so it could not show where
    // the product is rounded. 0.37 can.
    stf32(guest_data::Float_2F0AA4, 0.37f);
    call_this(CharacterB_FrameUpdate, kChar);
    // Comparing raw words makes a difference in the last bit fail.
    EXPECT_EQ(words_at(kScene + 216, 4), k.want);
  }
}

TEST_F(FrameUpdateTest, ToggleModeRunsOnlyTheHandler) {
  fake_frame();
  // A non-zero answer from TestFlags selects the short path, which ends right after the state
  // handler but still returns 2.
  fake(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(8);
  st8(kRecord + 8, 0x00);
  st8(kRecord + 9, 0xFF);
  stf32(kRecord + 124, 3.0f);
  EXPECT_EQ(call_this(CharacterB_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Common", "Pad", "Locate", "Slot136", "Masks", "Sample",
                                                  "TestFlags", "Dispatch"}));
  // This path sets the low two bits of record +8, which the full step clears, and clears bit 2 of
  // record +9 where the full step clears bit 1.
  EXPECT_EQ(ld8(kRecord + 8), 3u);
  EXPECT_EQ(ld8(kRecord + 9), 0xFBu);
  EXPECT_EQ(ld32(kRecord + 124), 0u);
}

TEST_F(FrameUpdateTest, NoModelItemStopsWithMinusOne) {
  fake_frame();
  // An empty item list must end the update before anything is asked of the model: TestFlags is the
  // last call and the result is -1.
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(CharacterB_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Common", "Pad", "Locate", "Slot136", "Masks", "Sample",
                                                  "TestFlags"}));
}

TEST_F(FrameUpdateTest, ModelFlagStateChecks) {
  // level is what the Level fake answers, flags10 and w go into the record at +10 and +344, and
  // states lists the expected state requests in order. A keep_min of 0 means that no KeepMin call
  // is expected.
  struct Case { uint8_t level; uint8_t flags10; uint32_t w; uint32_t state; std::vector<uint32_t> states; float keep_min; };
  // With bit 0 of flags10 clear, w has no effect, as the sixth case shows. State 59 does not
  // request itself again. In the last case both checks fire in one call, 93 before 59; the fake
  // setter leaves the state at 3 in between.
  const Case cases[] = {
      {1, 0, 0, 1, {93}, 0},
      {0, 1, 2, 1, {59}, 0},
      {0, 1, 3, 9, {}, 0.02f},     // state 9: bit 0 takes over
      {0, 1, 2, 59, {}, 0},
      {0, 1, 1, 32, {}, 0.075f},
      {0, 0, 3, 1, {}, 0},
      {1, 1, 2, 3, {93, 59}, 0},
  };
  for (const Case& k : cases) {
    // Calls from the previous case would otherwise be counted in the sizes checked below.
    clear_calls();
    fake(guest_addr::CharacterB_IsBelowModelLevel, "Level").returns(k.level);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
    auto& keep = fake(guest_addr::Character_SetFloat1840KeepMin1836, "KeepMin").pops(8);
    st8(kRecord + 10, k.flags10);
    st32(kRecord + 344, k.w);
    st32(kChar + 2028, k.state);
    EXPECT_EQ(call_this(CharacterB_CheckModelFlagStates, kChar), 0);
    ASSERT_EQ(set.calls().size(), k.states.size());
    for (size_t i = 0; i < k.states.size(); ++i) EXPECT_EQ(set.calls()[i].args[0], k.states[i]);
    if (k.keep_min != 0) {
      ASSERT_EQ(keep.calls().size(), 1u);
      EXPECT_EQ(keep.calls()[0].arg_f32(0), k.keep_min);
      EXPECT_EQ(keep.calls()[0].args[1], 0u);
    } else {
      EXPECT_TRUE(keep.calls().empty());
    }
  }
}

TEST_F(FrameUpdateTest, KeyedEmittersFollowTheirRequests) {
  st32(guest_data::CameraOwnerPtr, 0x570000);
  fake(guest_addr::Object_EnsureSub216, "EnsureSet").returns(kSet);
  put_object(kSet, kSetVtable);
  // Slot 2 of the set's vtable, at byte 8, is the call that removes an emitter.
  st32(kSetVtable + 4 * 2, kFn + 0x40);
  auto& remove = fake(kFn + 0x40, "Remove").pops(4);
  // Key 1: requested 1.0 with no emitter: spawned, points set. Key 2: level 0.5 requested 0:
  // the existing emitter is removed.
  auto& find = fake(guest_addr::FindEmitterByOwnerAndKey, "Find").does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[1] == 2 ? 0xE2u : 0u; });
  auto& spawn = fake(guest_addr::SpawnEmitterByKey, "Spawn").returns(0xE1);
  auto& point = fake(guest_addr::Character_GetModelPointById, "Point").pops(12).returns(1);
  auto& setp = fake(guest_addr::PointGrid_SetPoint, "SetPoint").pops(8);
  // The four floats are two pairs of current level and request: 0.0 and 1.0 for key 1, 0.5 and 0.0
  // for key 2. The update moves each request into its level and clears the request, so a request
  // lasts for one frame.
  put_floats(kChar + 4860, {0.0f, 1.0f, 0.5f, 0.0f});
  EXPECT_EQ(call_this(CharacterB_UpdateKeyedEmitters, kChar), 0);
  // Both model points are fetched before either is set on the new emitter, and key 1 is finished
  // before key 2 is looked up.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Spawn", "Point", "Point", "SetPoint", "SetPoint",
                                                  "Find", "EnsureSet", "Remove"}));
  EXPECT_EQ(ldf32(kChar + 4860), 1.0f);
  EXPECT_EQ(ld32(kChar + 4864), 0u);
  EXPECT_EQ(ldf32(kChar + 4868), 0.0f);
  EXPECT_EQ(ld32(kChar + 4872), 0u);
  EXPECT_EQ(find.calls()[0].args[0], kScene);
  EXPECT_EQ(spawn.calls()[0].args[0], 0x01000033u);
  EXPECT_EQ(spawn.calls()[0].args[1], 0x19000005u);
  EXPECT_EQ(spawn.calls()[0].args[2], kScene);
  EXPECT_EQ(spawn.calls()[0].args[3], 1u);
  EXPECT_EQ(point.calls()[0].args[0], 0x10000022u);
  EXPECT_EQ(point.calls()[1].args[0], 0x10000023u);
  EXPECT_EQ(setp.calls()[0].ecx, 0xE1u);
  EXPECT_EQ(setp.calls()[0].args[0], 0u);
  EXPECT_EQ(setp.calls()[1].args[0], 1u);
  // SetPoint must receive the same buffer that the matching point query was given to fill.
  EXPECT_EQ(setp.calls()[0].args[1], point.calls()[0].args[2]);
  EXPECT_EQ(setp.calls()[1].args[1], point.calls()[1].args[2]);
  EXPECT_EQ(remove.calls()[0].args[0], 0xE2u);

  // Level at the threshold (0.25) counts as off; a failed spawn ends the half.
  clear_calls();
  fake(guest_addr::FindEmitterByOwnerAndKey, "Find").returns(0);
  fake(guest_addr::SpawnEmitterByKey, "Spawn").returns(0);
  // Key 1 asks for 0.25, which is not above the threshold, so it stops after the lookup. Key 2
  // asks for 0.5 and tries to spawn; the zero answer means no points are fetched, but its request
  // is still cleared.
  put_floats(kChar + 4860, {0.0f, 0.25f, 0.0f, 0.5f});
  call_this(CharacterB_UpdateKeyedEmitters, kChar);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Find", "Spawn"}));
  EXPECT_EQ(ld32(kChar + 4872), 0u);
}

}  // namespace frame_update_test
