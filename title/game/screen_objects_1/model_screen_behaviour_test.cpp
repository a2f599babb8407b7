/*
 * Runs the model screen item's routines against hand-built guest memory, with fakes in place of
 * the routines they call. The base fixture lays out an item, its owner and a table of three
 * animations; two derived fixtures add what loading and the end-of-animation handling need. A test
 * sets fields by raw offset, calls a routine, then checks the recorded plays, the call order and
 * the fields left behind. The value returned by call_this is compared with the number of argument
 * bytes the routine pops.
 */
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace model_screen_behaviour_test {

// Arbitrary guest addresses, spaced so that the structures written by the fixture do not overlap.
constexpr uint32_t kItem = 0x560000;
constexpr uint32_t kOwner = 0x561000;
constexpr uint32_t kResource = 0x600000;
constexpr uint32_t kHolder = 0x601000;
constexpr uint32_t kData = 0x602000;
constexpr uint32_t kEntries = 0x603000;
// With 8-byte records, a spacing of 0x100 leaves room for 32 variants per animation.
constexpr uint32_t kRecords = 0x604000;  // variant records, 0x100 per animation
// Each animation takes 0x400 bytes and each variant 0x40 of them, with the descriptor 0x20 after
// its object.
constexpr uint32_t kObjects = 0x608000;  // variant objects and descriptors
constexpr uint32_t kIdle = 0x0900014E;
constexpr uint32_t kResting = 0x09000154;
constexpr uint32_t kAppear = 0x0900014F;

// The entry ID is what a play should receive; the mask is the u16 that PlayById tests, whose top
// bit is also the reset bit.
struct Variant {
  uint32_t entry;
  uint16_t mask;
};

// Keeps the fakes as members so that derived tests can change their results and inspect their
// calls.
class ModelBehaviourTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Animate compares the transition's value with this guest constant, so it has to hold 1.0
    // here.
    put_floats(guest_data::FloatOne, {1.0f});
    // Builds the chain PlayById follows: item to resource, holder, data object and, through a
    // self-relative offset, the entry array.
    st32(kItem + 820, kResource);
    st32(kItem + 788, kOwner);
    st32(kResource + 28, kHolder);
    st32(kHolder + 36, kData);
    st32(kData + 144, kEntries - (kData + 144));
    // Idle: three variants with the masks 256, 512 and 1024; resting: two plain ones; the
    // first-appearance animation: one variant that resets the idle count.
    add_animation(0, {{0xE0, 256}, {0xE1, 512}, {0xE2, 1024}});
    add_animation(1, {{0x54A, 0}, {0x54B, 0}});
    // 0x8000 stored little-endian at offset 8 puts 0x80 into the byte at offset 9, which is the
    // bit that resets the idle count.
    add_animation(2, {{0xA0, 0x8000}});
    // Answers with the position in the entry array, or -1 for an unknown ID, and checks the table
    // address and entry size on each lookup.
    find_ = &fake(guest_addr::IdTable_Find, "Find").does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.args[1], kData + 140);
      EXPECT_EQ(k.args[2], 20u);
      auto it = index_.find(k.args[0]);
      g.g_eax = it == index_.end() ? 0xFFFFFFFFu : it->second;
    });
    // Returns a rank set by the test, which makes the random draw predictable.
    pick_ = &fake(guest_addr::ModelScreenItem_PickVariant, "Pick").pops(4).does([this](GuestContext& g,
                                                                                    const FakeCall&) {
      g.g_eax = pick_result_;
    });
    // Records the parameter in the item at offset 852, because Animate reads that field again
    // after a play. The result 1 is what PlayById passes on in AL.
    play_ = &fake(guest_addr::ModelScreenItem_PlayEntry, "Play").pops(16).does([](GuestContext& g,
                                                                                 const FakeCall& k) {
      st32(g.g_ecx + 852, k.args[2]);
      g.g_eax = 1;
    });
    // The distinctive result shows whether the value of the base step reaches the caller of
    // Animate.
    base_ = &fake(guest_addr::ScreenItem_Animate, "Base").returns(0x77);
  }
  // Writes one 20-byte entry with its records, objects and descriptors. Descriptor bytes other
  // than the mask are not written.
  void add_animation(uint32_t i, const std::vector<Variant>& variants) {
    uint32_t entry = kEntries + 20 * i;
    uint32_t records = kRecords + 0x100 * i;
    st32(entry + 12, records);
    st32(entry + 16, static_cast<uint32_t>(variants.size()));
    for (uint32_t v = 0; v < variants.size(); ++v) {
      uint32_t rec = records + 8 * v;
      uint32_t object = kObjects + 0x400 * i + 0x40 * v;
      uint32_t descriptor = object + 0x20;
      st32(rec, variants[v].entry);
      // The offset is the target minus the address of the field itself, the form the descriptor
      // lookup resolves.
      st32(rec + 4, object - (rec + 4));
      st32(object + 4, descriptor - (object + 4));
      st16(descriptor + 8, variants[v].mask);
    }
  }
  // The entries played: {entry, value bits, parameter, extra}.
  std::vector<std::vector<uint32_t>> played() const {
    std::vector<std::vector<uint32_t>> out;
    // Drops the receiver, so a test that cares about the item checks ecx separately.
    for (const FakeCall& k : play_->calls()) out.push_back({k.args[0], k.args[1], k.args[2], k.args[3]});
    return out;
  }

  // Ties each ID to the slot add_animation filled in SetUp; the two must stay in step.
  std::map<uint32_t, uint32_t> index_{{kIdle, 0}, {kResting, 1}, {kAppear, 2}};
  uint32_t pick_result_ = 0;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* pick_ = nullptr;
  FakeGuestFunction* play_ = nullptr;
  FakeGuestFunction* base_ = nullptr;
};

TEST_F(ModelBehaviourTest, PlayByIdFirstVariant) {
  EXPECT_EQ(call_this(ModelScreenItem_PlayById, kItem, kIdle, 7u, 0u, 1u), 16);
  EXPECT_EQ(c.al(), 1);
  // With the first flag set no draw takes place, and parameter 7 arrives unchanged because this
  // variant lacks the reset bit.
  EXPECT_EQ(pick_->count(), 0u);
  EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0xE0, 0, 7, kIdle}}));
  EXPECT_EQ(play_->call(0).ecx, kItem);
}

TEST_F(ModelBehaviourTest, PlayByIdDrawsAmongTheMatchingVariants) {
  struct Case {
    uint32_t mask;
    uint32_t pick;
    uint32_t count;   // the count handed to the draw
    uint32_t entry;
  };
  // Mask 768 matches the first two variants, so pick 1 gives 0xE1. Mask 1280 matches the first and
  // third, so the same pick has to skip index 1 and gives 0xE2.
  for (const Case& k : {Case{0, 2, 3, 0xE2}, Case{0, 1, 3, 0xE1}, Case{512, 0, 1, 0xE1}, Case{768, 1, 2, 0xE1},
                        Case{768, 0, 2, 0xE0}, Case{1024 | 256, 1, 2, 0xE2}}) {
    // Both fakes are cleared per case, since the checks below expect exactly one draw and one
    // play.
    pick_->clear();
    play_->clear();
    pick_result_ = k.pick;
    EXPECT_EQ(call_this(ModelScreenItem_PlayById, kItem, kIdle, 1u, k.mask, 0u), 16);
    EXPECT_EQ(c.al(), 1);
    ASSERT_EQ(pick_->count(), 1u);
    EXPECT_EQ(pick_->call(0).args[0], k.count) << k.mask;
    EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{k.entry, 0, 1, kIdle}})) << k.mask << " " << k.pick;
  }
}

TEST_F(ModelBehaviourTest, PlayByIdPlaysNothingWithoutAMatchOrATable) {
  // A value that is neither 0 nor a marker, to show that the failed calls leave the counter alone.
  st32(kItem + 844, 5);
  EXPECT_EQ(call_this(ModelScreenItem_PlayById, kItem, kIdle, 1u, 2048u, 0u), 16);  // no variant matches
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_this(ModelScreenItem_PlayById, kItem, 0x09000999u, 1u, 0u, 1u), 16);  // not in the table
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(pick_->count(), 0u);
  EXPECT_EQ(play_->count(), 0u);
  EXPECT_EQ(ld32(kItem + 844), 5u);
  // No array, no data object, no holder, no resource.
  st32(kData + 144, 0);
  call_this(ModelScreenItem_PlayById, kItem, kIdle, 1u, 0u, 1u);
  EXPECT_EQ(c.al(), 0);
  // The links are cut from the data object back towards the item and stay cut. Each new null is
  // therefore met before the older ones, so each of the three checks is exercised in turn.
  for (uint32_t at : {kHolder + 36, kResource + 28, kItem + 820}) {
    st32(at, 0);
    call_this(ModelScreenItem_PlayById, kItem, kIdle, 1u, 0u, 1u);
    EXPECT_EQ(c.al(), 0);
  }
  EXPECT_EQ(play_->count(), 0u);
}

TEST_F(ModelBehaviourTest, PlayByIdVariantThatResetsTheIdleCount) {
  st32(kItem + 844, 2);
  // A failing play separates its result from the success PlayById would otherwise seem to report.
  play_->returns(0);
  EXPECT_EQ(call_this(ModelScreenItem_PlayById, kItem, kAppear, 9u, 0u, 0u), 16);
  EXPECT_EQ(c.al(), 0);  // the play's own result
  EXPECT_EQ(ld32(kItem + 844), 0xFFFFFFFFu);
  // The caller passed 9, yet the play receives 1: the reset bit replaces the parameter.
  EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0xA0, 0, 1, kAppear}}));
}

TEST_F(ModelBehaviourTest, SetUpMatrixScalesAfterTheTranslation) {
  // Filling all 16 floats with 9 shows that no old element survives.
  for (uint32_t i = 0; i < 16; ++i) stf32(kItem + 360 + 4 * i, 9.0f);
  // The argument is a dummy; the result 4 shows that it is popped all the same.
  EXPECT_EQ(call_this(ModelScreenItem_SetUpMatrix, kItem, 0xDEADu), 4);
  const float s = 0.26f;
  // The last row keeps -0.75 and 1.0 unscaled, which holds for scale times translation but not for
  // the reverse.
  EXPECT_EQ(floats_at(kItem + 360, 16),
            (std::vector<float>{s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, -0.75f, 1.0f, 1.0f}));
}

TEST_F(ModelBehaviourTest, SetUpMatrixMultipliesIntoTheMatrix) {
  // The fake multiplies nothing and so exposes the operands as passed. Byte 52 is row 3, column 1
  // (4 * 13), 56 the column after it, and 60 the last element.
  auto& mul = fake(guest_addr::Xgx_MatrixMultiply, "Multiply").pops(12).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ldf32(k.args[2] + 52), -0.75f);  // T is in place
    EXPECT_EQ(ldf32(k.args[2] + 56), 1.0f);
    EXPECT_EQ(ldf32(k.args[1]), 0.26f);         // S
    EXPECT_EQ(ldf32(k.args[1] + 60), 1.0f);
  });
  call_this(ModelScreenItem_SetUpMatrix, kItem, 0u);
  ASSERT_EQ(mul.count(), 1u);
  // Output and second operand are the same matrix, so the translation has to be in place before
  // the call.
  EXPECT_EQ(mul.call(0).args[0], kItem + 360);
  EXPECT_EQ(mul.call(0).args[2], kItem + 360);
}

// Adds a listener, a resource member and starting flags, with creation and attachment succeeding
// unless a test says otherwise.
class ModelVisualsTest : public ModelBehaviourTest {
 protected:
  void SetUp() override {
    ModelBehaviourTest::SetUp();
    create_ = &fake(guest_addr::ScreenObject_CreateResource, "Create").returns(1);
    attach_ = &fake(guest_addr::ScreenObject_AttachByKey, "Attach").pops(8).returns(kResource);
    link_ = &fake(guest_addr::SceneObject_SetLink324, "Link").pops(4);
    setup_ = &fake(guest_addr::ScreenObjectA_ResetLayout, "Setup");
    st32(kItem + 816, 0x570000);
    st32(kItem + 356, 0x580000);
    st32(kItem + 180, 0x3);
    // Undoes the base fixture's resource, so a play can succeed only if CreateVisuals stored the
    // attached one first.
    st32(kItem + 820, 0);
  }
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* link_ = nullptr;
  FakeGuestFunction* setup_ = nullptr;
};

TEST_F(ModelVisualsTest, LoadsTheModelAndStartsItsFirstAppearance) {
  EXPECT_EQ(call_this(ModelScreenItem_CreateVisuals, kItem), 0);  // the base set-up's: none
  // The order matters: the table lookup needs the attached model, and the base set-up comes last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Attach", "Find", "Pick", "Play", "Link", "Setup"}));
  // Bit 12 is added to the starting 0x3, and the other flags survive.
  EXPECT_EQ(ld32(kItem + 180), 0x1003u);
  EXPECT_EQ(floats_at(kItem + 428, 4), (std::vector<float>{640.0f, 1440.0f, 1.0f, 1.0f}));
  EXPECT_EQ(attach_->call(0).args[0], 0x01000010u);
  EXPECT_EQ(attach_->call(0).args[1], 0x0300002Eu);
  EXPECT_EQ(ld32(kItem + 820), kResource);
  // CreateVisuals passes parameter 0; the appearance variant carries the reset bit, so 1 arrives.
  EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0xA0, 0, 1, kAppear}}));
  EXPECT_EQ(link_->call(0).ecx, 0x580000u);
  EXPECT_EQ(link_->call(0).args[0], 0x570000u);
  EXPECT_EQ(setup_->call(0).ecx, kItem);
}

// The three stages fail one after another, from the last to the first, and the log gets shorter
// each time while the base set-up still runs.
TEST_F(ModelVisualsTest, SkipsLoadingWithoutListenerResourceOrModel) {
  attach_->returns(0);
  call_this(ModelScreenItem_CreateVisuals, kItem);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Attach", "Setup"}));
  EXPECT_EQ(ld32(kItem + 820), 0u);
  clear_calls();
  // The first call has already set the model flag, so it is restored to show that a failed
  // creation does not set it.
  st32(kItem + 180, 0x3);
  create_->returns(0);
  call_this(ModelScreenItem_CreateVisuals, kItem);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Setup"}));
  EXPECT_EQ(ld32(kItem + 180), 0x3u);
  clear_calls();
  st32(kItem + 816, 0);
  call_this(ModelScreenItem_CreateVisuals, kItem);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Setup"}));
}

// Adds the jump table, the random and track fakes, and an owner whose idle frames are well below
// the limit.
class ModelAnimateTest : public ModelBehaviourTest {
 protected:
  void SetUp() override {
    ModelBehaviourTest::SetUp();
    // Case bodies in the order of the parameters 0..4.
    put_words(guest_data::ModelScreenItem_Animate_JumpTable,
              {guest_addr::ModelScreenItem_Animate + 0x40, guest_addr::ModelScreenItem_Animate + 0x60,
               guest_addr::ModelScreenItem_Animate + 0x100, guest_addr::ModelScreenItem_Animate + 0x160,
               guest_addr::ModelScreenItem_Animate + 0x1A0});
    random_ = &fake(guest_addr::Random_Int, "Random").returns(0);
    select_ = &fake(guest_addr::ScreenItemA_SelectTrack, "Select").pops(4).returns(1);
    start_ = &fake(guest_addr::ScreenItemA_Play, "Start").pops(8);
    // The real routine leaves its result on the x87 stack, where Animate pops it, hence the ST0
    // result.
    value_ = &fake(guest_addr::ModelScreenItem_GetCurrentValue, "Value").returns_st0(0.0);
    st32(kOwner + 412, 100);
  }
  // Puts the item in the state of an animation that has just ended, and clears the logs so that a
  // test can run several ends in a row.
  void ended(uint32_t parameter, uint32_t counter) {
    st32(kItem + 836, 0x16000004);
    st32(kItem + 852, parameter);
    st32(kItem + 844, counter);
    play_->clear();
    clear_calls();
  }
  FakeGuestFunction* random_ = nullptr;
  FakeGuestFunction* select_ = nullptr;
  FakeGuestFunction* start_ = nullptr;
  FakeGuestFunction* value_ = nullptr;
};

TEST_F(ModelAnimateTest, NothingEndedOnlyRunsTheBaseStep) {
  st32(kItem + 852, 1);
  // A different event is neither handled nor cleared, as the last check shows.
  st32(kItem + 836, 0x16000005);
  EXPECT_EQ(call_this(ModelScreenItem_Animate, kItem), 0);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base"}));
  EXPECT_EQ(base_->call(0).ecx, kItem);
  EXPECT_EQ(ld32(kItem + 836), 0x16000005u);
}

TEST_F(ModelAnimateTest, FirstNotificationStartsTheIdle) {
  // The counter starts at 7 to show that this handler sets it to 0 instead of counting on.
  ended(0, 7);
  call_this(ModelScreenItem_Animate, kItem);
  EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0xE0, 0, 1, kIdle}}));
  EXPECT_EQ(ld32(kItem + 844), 0u);
  EXPECT_EQ(ld32(kItem + 836), 0u);
}

TEST_F(ModelAnimateTest, IdleEndedAfterTheLimitStartsResting) {
  // The two values lie on either side of the strict comparison.
  for (uint32_t frames : {1201u, 1200u}) {
    ended(1, 0);
    st32(kOwner + 412, frames);
    call_this(ModelScreenItem_Animate, kItem);
    if (frames == 1201) {
      EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0x09000150, 0, 2, 0x0900014D}}));
      EXPECT_EQ(ld32(kItem + 844), 0u);
    } else {
      EXPECT_TRUE(played().empty());  // exactly the limit: another idle
      EXPECT_EQ(ld32(kItem + 844), 1u);
    }
  }
}

TEST_F(ModelAnimateTest, IdleEndedCountsAndRestarts) {
  ended(1, 0xFFFFFFFF);
  call_this(ModelScreenItem_Animate, kItem);
  EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0xE0, 0, 1, kIdle}}));
  EXPECT_EQ(ld32(kItem + 844), 0u);
  // After a quantity choice opened: the 1024 variant once, the count from -2.
  ended(1, 1);
  st8(kOwner + 416, 1);
  call_this(ModelScreenItem_Animate, kItem);
  EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0xE2, 0, 1, kIdle}}));
  EXPECT_EQ(ld32(kItem + 844), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kOwner + 416), 0);
}

TEST_F(ModelAnimateTest, ThirdIdleChoosesARandomOrTheSpecialIdle) {
  struct Case {
    uint32_t random;
    bool special;
  };
  // 21 gives remainder 9 and stays ordinary, while 23 gives 11 and is special, so the remainder
  // decides and not the raw number.
  for (const Case& k : {Case{9, false}, Case{12 + 9, false}, Case{10, true}, Case{23, true}}) {
    // The end raises counter 2 to 3, the first value above the limit of two repeats.
    ended(1, 2);
    random_->returns(k.random);
    call_this(ModelScreenItem_Animate, kItem);
    EXPECT_EQ(random_->calls().back().ecx, guest_data::GameRandomSeed);
    if (k.special) {
      EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0x09000155, 0, 4, 0x0900014D}}));
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Random", "Play", "Select", "Start", "Base"}));
      EXPECT_EQ(select_->calls().back().args[0], 0x61000027u);
      EXPECT_EQ(start_->calls().back().args[0], 0u);
      EXPECT_EQ(start_->calls().back().args[1], 1u);
      // The special branch leaves the counter at 3, unlike the ordinary one, which stores the
      // marker.
      EXPECT_EQ(ld32(kItem + 844), 3u);
    } else {
      EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0xE0, 0, 1, kIdle}}));  // mask 256
      EXPECT_EQ(pick_->calls().back().args[0], 1u);
      EXPECT_EQ(ld32(kItem + 844), 0xFFFFFFFFu);
    }
  }
}

TEST_F(ModelAnimateTest, TransitionEndedByItsValue) {
  // Starting to rest with fewer than 1200 idle frames would add a second play, the waking
  // transition, to the log.
  st32(kOwner + 412, 1300);  // no wake-up in the same frame
  ended(2, 5);
  call_this(ModelScreenItem_Animate, kItem);
  EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0x54A, 0, 3, kResting}}));
  EXPECT_EQ(ld32(kItem + 844), 0u);
  ended(2, 5);
  value_->returns_st0(1.0);
  call_this(ModelScreenItem_Animate, kItem);
  EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0xE1, 0, 1, kIdle}}));  // mask 512
  EXPECT_EQ(ld32(kItem + 844), 0xFFFFFFFFu);
  ended(2, 5);
  // A value between the ends matches neither comparison, so nothing is played and counter 5 stays.
  value_->returns_st0(0.5);
  call_this(ModelScreenItem_Animate, kItem);
  EXPECT_TRUE(played().empty());
  EXPECT_EQ(ld32(kItem + 844), 5u);
}

TEST_F(ModelAnimateTest, RestingLoopAndSpecialIdleEnded) {
  st32(kOwner + 412, 1300);
  ended(3, 0xFFFFFFFF);
  call_this(ModelScreenItem_Animate, kItem);
  EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0x54A, 0, 3, kResting}}));
  EXPECT_EQ(ld32(kItem + 844), 0u);
  // The third count triggers the draw; with pick 1 the second resting variant is played and the
  // marker is stored.
  ended(3, 2);
  pick_result_ = 1;
  call_this(ModelScreenItem_Animate, kItem);
  EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0x54B, 0, 3, kResting}}));
  EXPECT_EQ(ld32(kItem + 844), 0xFFFFFFFFu);
  ended(4, 3);
  call_this(ModelScreenItem_Animate, kItem);
  EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0xE0, 0, 1, kIdle}}));
  EXPECT_EQ(select_->calls().back().args[0], 0x6100002Au);
  EXPECT_EQ(ld32(kItem + 844), 0u);
  // 5 is the first parameter without a handler, so the end is consumed and the base step alone
  // runs.
  ended(5, 3);
  call_this(ModelScreenItem_Animate, kItem);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base"}));
}

TEST_F(ModelAnimateTest, WakesFromRestWhenInputResumes) {
  // No event is set, which shows that waking does not wait for an animation to end.
  st32(kItem + 852, 3);
  st32(kOwner + 412, 1199);
  call_this(ModelScreenItem_Animate, kItem);
  // 0x3F800000 is the bit pattern of 1.0f, the value given to the waking transition.
  EXPECT_EQ(played(), (std::vector<std::vector<uint32_t>>{{0x09000150, 0x3F800000, 2, 0x0900014D}}));
  play_->clear();
  // The fake play has stored parameter 2, so the resting state must be set again before the
  // boundary at exactly 1200 is tried.
  st32(kItem + 852, 3);
  st32(kOwner + 412, 1200);
  call_this(ModelScreenItem_Animate, kItem);
  EXPECT_TRUE(played().empty());
}

TEST_F(ModelAnimateTest, TheJumpTableChoosesTheHandler) {
  // Parameter 0 reaches the last body (the special idle's handler).
  uint32_t table = guest_data::ModelScreenItem_Animate_JumpTable;
  uint32_t first = ld32(table);
  // Offset 16 is the fifth word, so this swaps the entries for parameters 0 and 4.
  st32(table, ld32(table + 16));
  st32(table + 16, first);
  ended(0, 3);
  call_this(ModelScreenItem_Animate, kItem);
  // The ordinary handler for parameter 0 selects no track, so this call proves that the swapped
  // word was followed.
  EXPECT_EQ(select_->calls().back().args[0], 0x6100002Au);
}

}  // namespace model_screen_behaviour_test
