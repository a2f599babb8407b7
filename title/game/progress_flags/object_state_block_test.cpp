/*
 * Runs the block's guest routines on test memory laid out at fixed addresses, with the random
 * numbers and the package lookup faked so that each outcome is known in advance. The fixture links
 * record, item, scene, package and description through the raw offsets the routines follow. A test
 * then writes a starting state with block(), runs one step with update() and compares phase,
 * counter and weight with worked values. The stored weight carries over between updates, so later
 * expectations in a test depend on the calls before them.
 */
#include "title/game/progress_flags/object_state_block.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace object_state_block_test {

constexpr uint32_t kBlock = 0x500000;
constexpr uint32_t kRecord = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kCharacter = 0x540000;
constexpr uint32_t kPackage = 0x550000;
constexpr uint32_t kRoot = 0x551000;
constexpr uint32_t kDesc = 0x552000;
constexpr uint32_t kWeights = 0x553000;
constexpr uint32_t kCharacterScene = 0x560000;

// Indexed by phase. There are six entries, so phase 10, which the phase test also runs, has none
// of its own.
const uint32_t kBodies[] = {0x0C9872, 0x0C9885, 0x0C98D9, 0x0C9912, 0x0C995D, 0x0C9978};

class ObjectStateBlockTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    // Phase n runs body n.
    for (uint32_t i = 0; i < 6; ++i) st32(guest_data::ObjectStateBlock_Update_JumpTable + 4 * i, kBodies[i]);
    // The suspension test plays the second ID, so a match there needs a search past the first
    // entry.
    put_words(guest_data::ObjectStateBlock_SuppressingAnims, {0x09000011u, 0x09000022u, 0});
    // Draws come from the script in order. at() throws if the code draws more often than the case
    // allows.
    random_ = &fake(guest_addr::Random_Int, "Random_Int").does([this](GuestContext& g, const FakeCall&) { g.g_eax = randoms_.at(next_++); });
    find_ = &fake(guest_addr::DataPackage_FindObject28, "DataPackage_FindObject28").pops(4).returns(kDesc);
    st32(kRecord + 4, kItem);
    // The item's scene must agree with the one stored in the block at +16: with 0 there, the
    // suspension test finds the block inactive.
    st32(kItem + 12, kScene);
    st32(kRecord + 24, kPackage);
    st32(kPackage + 36, kRoot);
    st32(kRecord + 28, 0x2C000003u);
    st32(kRecord + 68, kWeights);
    // Four weight slots, so indices 0 to 3 are valid.
    st32(kDesc + 128, 4);
    st32(kBlock + 16, kScene);
  }
  // Leaves the scene word at +16 alone, so a test that changes it keeps its change.
  void block(uint32_t phase, uint32_t counter, float weight, uint32_t slot = 2) {
    st32(kBlock, 1);
    st32(kBlock + 4, counter);
    st32(kBlock + 8, slot);
    stf32(kBlock + 12, weight);
    st32(kBlock + 20, phase);
  }
  // The 4 is the stack space the callee removes for its one argument, the record.
  void update() { EXPECT_EQ(call_this(ObjectStateBlock_Update, kBlock, kRecord), 4); }
  FakeGuestFunction *random_, *find_;
  std::vector<uint32_t> randoms_;
  size_t next_ = 0;
};

// The 0xAB fill exposes words Init does not write: the scene at +16 keeps the fill, so it has to
// be set separately.
TEST_F(ObjectStateBlockTest, InitSetsTheStartPhase) {
  guest_fill(kBlock, 0xAB, 24);
  EXPECT_EQ(call_this(ObjectStateBlock_Init, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ld32(kBlock), 1u);
  EXPECT_EQ(ld32(kBlock + 4), 0u);
  EXPECT_EQ(ld32(kBlock + 8), 10u);
  EXPECT_EQ(ld32(kBlock + 12), 0u);
  EXPECT_EQ(ld32(kBlock + 16), 0xABABABABu);
  EXPECT_EQ(ld32(kBlock + 20), 3u);
}

TEST_F(ObjectStateBlockTest, StepFloatTowardsLandsOnTheTarget) {
  struct Case {
    float current, target, step, want;
  };
  // A step that would pass the target is cut to the remaining distance: 0.9 towards 1.0 by 0.2
  // gives 1.0. A negative step is added as it stands in both directions, so 0 towards 1 by -0.25
  // moves away to -0.25.
  const Case cases[] = {{0.0f, 1.0f, 0.2f, 0.2f}, {0.9f, 1.0f, 0.2f, 1.0f}, {1.0f, 0.0f, 0.2f, 0.8f},
                        {0.1f, 0.0f, 0.2f, 0.0f}, {0.5f, 0.5f, 0.2f, 0.5f}, {0.0f, 1.0f, -0.25f, -0.25f},
                        {1.0f, 0.0f, -0.25f, 0.75f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.current);
    SCOPED_TRACE(k.step);
    EXPECT_EQ(call_std(StepFloatTowards, k.current, k.target, k.step), 0);
    EXPECT_NEAR(static_cast<float>(c.fpop()), k.want, 1e-7f);
  }
  // Repeated with an exact comparison, because the tolerance above would also accept a value just
  // beside the target.
  EXPECT_EQ(call_std(StepFloatTowards, 0.9f, 1.0f, 0.2f), 0);
  EXPECT_EQ(static_cast<float>(c.fpop()), 1.0f);
}

// The answer is the sum as the x87 leaves it; the difference is stored as a float only where it
// replaces the step. Worked out with exact fractions rounding to 53 or 24 bits at each step.
TEST_F(ObjectStateBlockTest, StepFloatTowardsAnswersTheUnroundedSum) {
  // From 0.1 by 0.25, target 0.7 takes the full step, while 0.3 is nearer than one step and takes
  // the difference. At 0x037F that last sum is slightly above 0.3f and only equals it once
  // narrowed to float.
  const struct {
    uint16_t cw;
    float target;
    double want;
  } cases[] = {{0x037F, 0.7f, 0x1.6666668p-2}, {0x007F, 0.7f, 0x1.666666p-2},
               {0x037F, 0.3f, 0x1.3333348p-2}, {0x007F, 0.3f, 0x1.333334p-2}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_std(StepFloatTowards, 0.1f, k.target, 0.25f), 0);
    EXPECT_EQ(c.fpop(), k.want) << std::hex << k.cw << " " << k.target;
  }
}

TEST_F(ObjectStateBlockTest, PhasesStepCountAndMoveOn) {
  struct Case {
    uint32_t phase, counter;
    float weight;
    std::vector<uint32_t> randoms;
    uint32_t want_phase, want_counter;
    float want_weight;
  };
  // A timed phase moves on in the update that finds the counter at 0, not in the one that brings
  // it there: phase 2 goes from 1 to 0 and stays, then from 0 to phase 10. A count of 7 therefore
  // lasts eight updates. Phase 4 leaves its counter alone, and phase 0 leaves the weight alone.
  const Case cases[] = {
      {0, 0, 0.5f, {}, 2, 7, 0.5f},
      {1, 3, 0.5f, {}, 1, 2, 0.7f},
      {1, 0, 0.5f, {119}, 1, 7, 0.7f},             // 119 mod 100 = 19: another short phase
      {1, 0, 0.5f, {120, 13}, 3, (3 + 2) * 60, 0.7f},  // 20: wait (13 mod 5 = 3)
      {2, 1, 0.5f, {}, 2, 0, 0.3f},
      {2, 0, 0.1f, {}, 10, 7, 0.0f},
      {3, 0, 0.9f, {0xFFFFFFFFu}, 3, (0 + 2) * 60, 1.0f},  // unsigned: 4294967295 mod 5 = 0
      {4, 9, 0.0f, {}, 4, 9, 0.2f},
      {5, 0, 1.0f, {}, 0, 0, 0.8f},
      {10, 2, 1.0f, {}, 10, 1, 0.8f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.phase);
    SCOPED_TRACE(k.counter);
    randoms_ = k.randoms;
    next_ = 0;
    block(k.phase, k.counter, k.weight);
    update();
    // With at() catching extra draws, this catches missing ones; an empty list proves that the
    // case draws nothing.
    EXPECT_EQ(next_, k.randoms.size());
    EXPECT_EQ(ld32(kBlock + 20), k.want_phase);
    EXPECT_EQ(ld32(kBlock + 4), k.want_counter);
    EXPECT_NEAR(ldf32(kBlock + 12), k.want_weight, 1e-6f);
    // Slot 2 lies at 2 * 4 = 8 bytes. Comparing words demands the same bits as in the block, not
    // just a near value.
    EXPECT_EQ(ld32(kWeights + 8), ld32(kBlock + 12));
  }
  EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(find_->call(0).ecx, kRoot);
  EXPECT_EQ(find_->call(0).args[0], 0x2C000003u);
}

TEST_F(ObjectStateBlockTest, WeightIsWrittenOnlyIntoAValidSlot) {
  block(4, 0, 0.0f, 4);  // slot 4 of 4: none
  st32(kWeights + 16, 0xEEEEEEEEu);
  update();
  // The weight advances even when there is no slot to receive it.
  EXPECT_EQ(ldf32(kBlock + 12), 0.2f);
  EXPECT_EQ(ld32(kWeights + 16), 0xEEEEEEEEu);
  st32(kPackage + 36, 0);  // package not loaded
  block(4, 0, 0.0f, 1);
  update();
  EXPECT_EQ(ld32(kWeights + 4), 0u);
  st32(kRecord + 24, 0);  // no package
  // The block is not reset here, so this second step takes the weight from 0.2 to 0.4.
  update();
  EXPECT_EQ(ld32(kWeights + 4), 0u);
  EXPECT_EQ(ldf32(kBlock + 12), 0.4f);
  EXPECT_EQ(find_->count(), 1u);  // only the first, loaded package
}

TEST_F(ObjectStateBlockTest, SuspendedDuringListedAnimationsOfTheActiveCharacter) {
  st32(guest_data::ActiveCharacter, kCharacter);
  // Suspension needs both: the character's scene is the block's scene, and its current animation
  // is listed.
  st32(kCharacter + 4, kScene);
  st32(kScene + 376, 0x09000022u);
  block(4, 3, 0.5f);
  update();
  EXPECT_EQ(ldf32(kBlock + 12), 0.5f);
  EXPECT_EQ(ld32(kBlock + 4), 3u);
  // Another animation, or the block of another scene object: it runs.
  st32(kScene + 376, 0x09000033u);
  update();
  EXPECT_NEAR(ldf32(kBlock + 12), 0.7f, 1e-6f);
  st32(kScene + 376, 0x09000011u);
  // The animation is a listed one again, but it now plays on a scene that is not the block's, so
  // it must not hold the block back.
  st32(kCharacter + 4, kCharacterScene);
  update();
  EXPECT_NEAR(ldf32(kBlock + 12), 0.9f, 1e-6f);
  // A block without a scene object never runs; the flag bit off neither.
  st32(kBlock + 16, 0);
  update();
  EXPECT_NEAR(ldf32(kBlock + 12), 0.9f, 1e-6f);
  EXPECT_EQ(call_this(ObjectStateBlock_IsActive, kBlock, kRecord), 4);
  EXPECT_EQ(c.al(), 0u);
  st32(kRecord + 4, 0);  // no item: active
  EXPECT_EQ(call_this(ObjectStateBlock_IsActive, kBlock, kRecord), 4);
  EXPECT_EQ(c.al(), 1u);
  // Every bit of the low byte except bit 0 is set, which shows that no other bit enables the
  // update. The record was just found active, so the flag alone stops it.
  st32(kBlock, 0xFE);
  update();
  EXPECT_NEAR(ldf32(kBlock + 12), 0.9f, 1e-6f);
}

TEST_F(ObjectStateBlockTest, CallbacksUpdateTheOwnersBlockOnKindOne) {
  constexpr uint32_t kWorld = 0x570000;
  st32(guest_data::ActiveCharacter, kCharacter);
  st32(kCharacter + 4, kCharacterScene);
  st32(guest_data::CurrentThirteenModeObject, kWorld);
  // Both blocks in phase 4 (a plain step up) over the same record.
  for (uint32_t b : {kCharacter + 1328, kWorld + 1164}) {
    st32(b, 1);
    st32(b + 16, kScene);
    st32(b + 20, 4);
  }
  // Kind 2 must do nothing. Three kind 1 calls give 3 * 0.2 = 0.6, whereas six steps would have
  // reached 1.0.
  for (auto fn : {BlockCallbackA, BlockCallbackB, BlockCallbackC}) {
    EXPECT_EQ(call_std(fn, 2u, kRecord), 0);
    EXPECT_EQ(call_std(fn, 1u, kRecord), 0);
  }
  EXPECT_NEAR(ldf32(kCharacter + 1328 + 12), 0.6f, 1e-6f);
  EXPECT_EQ(call_std(ThirteenModeBlockCallback, 1u, kRecord), 0);
  // A single step, so the three character callbacks did not advance this block.
  EXPECT_NEAR(ldf32(kWorld + 1164 + 12), 0.2f, 1e-6f);
  // Without an owner the callbacks return normally and the weight stays as it was.
  st32(guest_data::ActiveCharacter, 0);
  st32(guest_data::CurrentThirteenModeObject, 0);
  EXPECT_EQ(call_std(BlockCallbackB, 1u, kRecord), 0);
  EXPECT_EQ(call_std(ThirteenModeBlockCallback, 1u, kRecord), 0);
  EXPECT_NEAR(ldf32(kCharacter + 1328 + 12), 0.6f, 1e-6f);
}

TEST_F(ObjectStateBlockTest, InstallersPutTheCallbackOnTheFirstAttachment) {
  constexpr uint32_t kAttach = 0x580000, kModelRecord = 0x581000;
  // The scene points at a node 4 bytes inside the attachment, so the installer has to step back 4
  // before it reads the record at +260.
  st32(kCharacterScene + 316, kAttach + 4);
  st32(kAttach + 260, kModelRecord);
  st32(guest_data::ActiveCharacterSceneObject, kCharacterScene);
  EXPECT_EQ(call_std(InstallBlockCallbackA), 0);
  EXPECT_EQ(ld32(kModelRecord + 8), guest_addr::BlockCallbackA);
  EXPECT_EQ(call_std(InstallBlockCallbackC), 0);
  EXPECT_EQ(ld32(kModelRecord + 8), guest_addr::BlockCallbackC);
  st32(guest_data::ActiveCharacter, kCharacter);
  st32(kCharacter + 4, kCharacterScene);
  EXPECT_EQ(call_std(InstallBlockCallbackB), 0);
  EXPECT_EQ(ld32(kModelRecord + 8), guest_addr::BlockCallbackB);
  // No record object, no scene object: nothing.
  st32(kAttach + 260, 0);
  EXPECT_EQ(call_std(InstallBlockCallbackA), 0);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(call_std(InstallBlockCallbackA), 0);
  // Still the callback from the last successful install, so neither of the two calls above wrote
  // to the old record.
  EXPECT_EQ(ld32(kModelRecord + 8), guest_addr::BlockCallbackB);
}

}  // namespace object_state_block_test
