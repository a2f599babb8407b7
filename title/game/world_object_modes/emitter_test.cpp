/*
 * Checks how the mode object creates, updates and releases its emitter, and the point query that
 * supplies positions to it. Each test lays out the object, scene and effect set as raw guest
 * memory, replaces the engine calls with fakes and runs the real function. It then compares
 * registers, memory fields and, where order matters, the logged sequence of fake calls. Object +
 * 1240 holds the emitter, + 1244 the current intensity and + 1248 the target it eases towards.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_world_object_modes.h"

namespace emitter_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kSet = 0x530000;
constexpr uint32_t kSetVt = 0x531000;
constexpr uint32_t kRemove = 0x3B00000;  // the effect set's slot 2 (a test address)
constexpr uint32_t kEmitter = 0x540000;
constexpr uint32_t kRecord = 0x550000;
constexpr uint32_t kOut = 0x560000;
constexpr uint32_t kAcc = 0x570000;

// The default fakes describe the good case: the effect set exists and holds kEmitter. A test that
// needs a failure changes one fake's result, for instance find_->returns(0), and leaves the rest
// as they are.
class EmitterTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // 0.25 and 0.125 are exact binary fractions, so the tests can compare eased values and the
    // feeding threshold with plain equality. The x87 test replaces the rate with 0.1f, where
    // rounding does show.
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatTenth, 0.25f);
    stf32(guest_data::Float_2F0AA4, 0.125f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kObj + 4, kScene);
    st32(kSet, kSetVt);
    // Slot 2 lies at table + 8 because each entry takes four bytes; a removal through the set's
    // table therefore lands in the fake at kRemove.
    st32(kSetVt + 8, kRemove);
    ensure_ = &fake(guest_addr::Object_EnsureSub216, "ensure").returns(kSet);
    find_ = &fake(guest_addr::EffectSet_FindByOwnerAndKey, "find").pops(8).returns(kEmitter);
    remove_ = &fake(kRemove, "remove").pops(4);
    // The call record keeps just the address of the point, so its four floats are copied while the
    // call runs. Both fed points can then be compared even if the caller uses one buffer for them.
    grid_ = &fake(guest_addr::PointGrid_SetPoint, "grid").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { grid_points_.push_back(floats_at(k.args[0], 4)); });
  }
  // The model answers for the points in `answered` with their position (1, 2, 3, 4) + id's low byte.
  void answer_points(std::vector<uint32_t> answered) {
    fake(guest_addr::SceneObject_QueryAttachments, "query").pops(16).does(
        [this, answered](GuestContext& g, const FakeCall& k) {
          // EAX stays 0 and the output buffer is not written unless the id is listed. Id
          // 0x10000013 has low byte 19 and yields (19, 20, 21, 22); 0x10000014 yields (20, 21, 22,
          // 23).
          g.g_eax = 0;
          for (uint32_t id : answered) {
            if (k.args[0] == id) {
              float f = static_cast<float>(id & 0xFF);
              put_floats(k.args[1], {f, f + 1.0f, f + 2.0f, f + 3.0f});
              g.g_eax = 1;
            }
          }
        });
  }
  FakeGuestFunction *ensure_, *find_, *remove_, *grid_;
  std::vector<std::vector<float>> grid_points_;
};

// The unanswered id must leave the caller's buffer as it was, which the four nines show. The
// answered id overwrites all four components, the last one included, and reports success in AL.
TEST_F(EmitterTest, QueryCopiesTheAnsweredPointOnly) {
  answer_points({0x10000013});
  put_floats(kOut, {9.0f, 9.0f, 9.0f, 9.0f});
  c.g_eax = 0xFFFFFF00;
  EXPECT_EQ(call_std(QueryAttachmentPointPosition, kScene, 0x10000014u, 0u, kOut), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  EXPECT_EQ(call_std(QueryAttachmentPointPosition, kScene, 0x10000013u, 3u, kOut), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{19.0f, 20.0f, 21.0f, 22.0f}));
}

// The scene travels in ECX, the id comes first and the flags third. The fourth word is 0 although
// the caller never supplies it.
TEST_F(EmitterTest, QueryPassesFlagsAndAZeroFourthWord) {
  auto& q = fake(guest_addr::SceneObject_QueryAttachments, "query").pops(16).returns(0);
  call_std(QueryAttachmentPointPosition, kScene, 0x10000013u, 3u, kOut);
  EXPECT_EQ(q.call(0).ecx, kScene);
  EXPECT_EQ(q.call(0).args[0], 0x10000013u);
  EXPECT_EQ(q.call(0).args[2], 3u);
  EXPECT_EQ(q.call(0).args[3], 0u);
}

// The call log fixes the order: the record is looked up before the set is asked for, and the
// segment count is set after a successful set-up. The set is fetched twice, once for adding and
// once after the set-up.
TEST_F(EmitterTest, CreateSetsUpTheEmitter) {
  fake(guest_addr::SortedKeyTable_Find, "record").returns(kRecord);
  auto& add = fake(guest_addr::EffectSet_AddEmitter, "add").pops(4).returns(kEmitter);
  auto& setup = fake(guest_addr::Emitter_Setup, "setup").pops(28).returns(1);
  auto& count = fake(guest_addr::SegmentCount_Set, "count").pops(4);
  EXPECT_EQ(call_this(ThirteenModeObject_CreateEmitter, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"record", "ensure", "add", "setup", "ensure",
                                                  "count"}));
  EXPECT_EQ(ensure_->call(0).ecx, kOwner);
  EXPECT_EQ(add.call(0).ecx, kSet);
  EXPECT_EQ(add.call(0).args[0], 0x19000004u);
  EXPECT_EQ(setup.call(0).ecx, kEmitter);
  // Seven words make the 28 bytes the set-up pops. The final 20 is also the value handed to the
  // segment count call below.
  const uint32_t want[7] = {kRecord, 0x19000004u, kScene, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 20u};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(setup.call(0).args[i], want[i]) << i;
  EXPECT_EQ(count.call(0).ecx, kEmitter);
  EXPECT_EQ(count.call(0).args[0], 20u);
  EXPECT_EQ(ld32(kEmitter + 80), kSet);
  // The 10 stored in the emitter is the key that the update later passes to find together with the
  // scene, so the two values have to agree.
  EXPECT_EQ(ld32(kEmitter + 160), 10u);
  EXPECT_EQ(ld32(kObj + 1240), kEmitter);
}

// The set-up returns 0xFFFFFF00: the register as a whole is not zero, but AL is. Success must be
// judged by AL alone, and a failed emitter has to leave the set again and not stay in object +
// 1240.
TEST_F(EmitterTest, CreateRemovesAnEmitterThatFailsItsSetUp) {
  fake(guest_addr::SortedKeyTable_Find, "record").returns(kRecord);
  fake(guest_addr::EffectSet_AddEmitter, "add").pops(4).returns(kEmitter);
  fake(guest_addr::Emitter_Setup, "setup").pops(28).returns(0xFFFFFF00);  // AL = 0
  EXPECT_EQ(call_this(ThirteenModeObject_CreateEmitter, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"record", "ensure", "add", "setup", "ensure",
                                                  "remove"}));
  EXPECT_EQ(remove_->call(0).ecx, kSet);
  EXPECT_EQ(remove_->call(0).args[0], kEmitter);
  EXPECT_EQ(ld32(kObj + 1240), 0u);
}

TEST_F(EmitterTest, CreateStopsWithoutRecordOrEmitter) {
  auto& record = fake(guest_addr::SortedKeyTable_Find, "record").returns(0);
  // A marker value tells the two early exits apart. With no record the field is not touched and
  // 0x1234 survives; with a record but no emitter the null result is stored over it.
  st32(kObj + 1240, 0x1234);
  call_this(ThirteenModeObject_CreateEmitter, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"record"}));
  EXPECT_EQ(ld32(kObj + 1240), 0x1234u);
  record.returns(kRecord);
  fake(guest_addr::EffectSet_AddEmitter, "add").pops(4).returns(0);
  call_this(ThirteenModeObject_CreateEmitter, kObj);
  EXPECT_EQ(ld32(kObj + 1240), 0u);
}

// The target is consumed by the update, so whoever drives the emitter has to post it again for
// each one. Left alone, the next update would ease 0.5625 towards 0, giving 0.421875.
TEST_F(EmitterTest, UpdateEasesFeedsAndClearsTheTarget) {
  answer_points({0x10000013, 0x10000014});
  stf32(kObj + 1244, 0.5f);
  stf32(kObj + 1248, 0.75f);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(ThirteenModeObject_UpdateEmitter, kObj), 0);
  EXPECT_EQ(find_->call(0).ecx, kSet);
  EXPECT_EQ(find_->call(0).args[0], 10u);
  EXPECT_EQ(find_->call(0).args[1], kScene);
  EXPECT_EQ(ldf32(kObj + 1244), 0.5625f);  // 0.5 + (0.75 - 0.5) * 0.25
  EXPECT_EQ(ldf32(kObj + 1248), 0.0f);
  ASSERT_EQ(grid_->count(), 2u);
  EXPECT_EQ(grid_->call(0).ecx, kEmitter);
  // Grid index 1 is fed first, with the point of id 0x10000013, and index 0 second, with that of
  // 0x10000014. The fed positions are the query's answers, not the floats placed at scene + 200.
  EXPECT_EQ(grid_->call(0).args[1], 1u);
  EXPECT_EQ(grid_->call(1).args[1], 0u);
  EXPECT_EQ(grid_points_[0], (std::vector<float>{19.0f, 20.0f, 21.0f, 22.0f}));
  EXPECT_EQ(grid_points_[1], (std::vector<float>{20.0f, 21.0f, 22.0f, 23.0f}));
}

// (target - intensity) and its product with the rate stay on the x87 stack; only the eased sum is
// stored. Expected bits from exact fractions, each x87 step rounded to 53 or 24 bits as the control
// word says and the sum to f32.
TEST_F(EmitterTest, UpdateKeepsTheEasingStepOnTheX87Stack) {
  answer_points({});
  stf32(guest_data::FloatTenth, 0.1f);
  // The two expected values are neighbouring floats near 0.3415, one unit in the last place apart.
  // Storing the difference or the product as a float on the way would lose that distinction.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.5db22ep-2f}, {0x007F, 0x1.5db22cp-2f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    // Both inputs are written again for each control word, because an update overwrites the
    // intensity and clears the target.
    stf32(kObj + 1244, 0.294f);
    stf32(kObj + 1248, 0.769f);
    call_this(ThirteenModeObject_UpdateEmitter, kObj);
    EXPECT_EQ(ldf32(kObj + 1244), want);
  }
}

// One answered point is not enough: either both grid points are fed or neither is.
TEST_F(EmitterTest, UpdateFeedsOnlyWhenBothPointsAnswer) {
  struct Case { std::vector<uint32_t> answered; size_t feeds; };
  const Case cases[] = {{{}, 0}, {{0x10000013}, 0}, {{0x10000014}, 0},
                        {{0x10000013, 0x10000014}, 2}};
  for (const Case& k : cases) {
    answer_points(k.answered);
    grid_->clear();
    // Equal intensity and target make the easing step zero, so the intensity stays at 1.0, well
    // above the 0.125 threshold, and the answers alone decide the outcome.
    stf32(kObj + 1244, 1.0f);
    stf32(kObj + 1248, 1.0f);
    call_this(ThirteenModeObject_UpdateEmitter, kObj);
    EXPECT_EQ(grid_->count(), k.feeds);
  }
}

TEST_F(EmitterTest, UpdateThresholdHiddenAndMissingEmitter) {
  answer_points({0x10000013, 0x10000014});
  // Exactly at the threshold after easing: nothing is fed.
  stf32(kObj + 1244, 0.125f);
  // 0.125 + (0.125 - 0.125) * 0.25 is again 0.125, so the comparison with the threshold must be
  // strict.
  stf32(kObj + 1248, 0.125f);
  call_this(ThirteenModeObject_UpdateEmitter, kObj);
  EXPECT_EQ(ldf32(kObj + 1244), 0.125f);
  EXPECT_EQ(grid_->count(), 0u);
  // Hidden: forced to 0, target cleared.
  st32(kObj + 1232, 1);
  stf32(kObj + 1244, 1.0f);
  stf32(kObj + 1248, 1.0f);
  call_this(ThirteenModeObject_UpdateEmitter, kObj);
  EXPECT_EQ(ldf32(kObj + 1244), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1248), 0.0f);
  EXPECT_EQ(grid_->count(), 0u);
  // The emitter gone: the intensity still eases, nothing is fed.
  st32(kObj + 1232, 0);
  find_->returns(0);
  stf32(kObj + 1244, 1.0f);
  stf32(kObj + 1248, 1.0f);
  call_this(ThirteenModeObject_UpdateEmitter, kObj);
  // A failed lookup leaves 0 in the object's emitter field, so no stale address remains there.
  EXPECT_EQ(ld32(kObj + 1240), 0u);
  EXPECT_EQ(ldf32(kObj + 1244), 1.0f);
  EXPECT_EQ(grid_->count(), 0u);
}

TEST_F(EmitterTest, ReleaseRemovesAccessoryAndEmitter) {
  auto& destroy = fake(guest_addr::SceneObject_DestroyAttachment, "destroy").pops(4);
  st32(kObj + 1216, kAcc);
  // 0x999 differs from what find returns. The emitter handed to remove must be the one just looked
  // up, not the address stored in the object.
  st32(kObj + 1240, 0x999);
  c.g_eax = 0;
  EXPECT_EQ(call_this(ThirteenModeObject_ReleaseAttachments, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"destroy", "ensure", "find", "remove"}));
  EXPECT_EQ(destroy.call(0).args[0], kAcc);
  EXPECT_EQ(remove_->call(0).args[0], kEmitter);
  EXPECT_EQ(ld32(kObj + 1216), 0u);
  EXPECT_EQ(ld32(kObj + 1240), 0u);
  // On the second release the accessory field is already 0, so destroy is skipped. The emitter is
  // still looked up, and a null answer ends the work without a remove.
  clear_calls();
  find_->returns(0);
  call_this(ThirteenModeObject_ReleaseAttachments, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ensure", "find"}));
  EXPECT_EQ(c.g_eax, 2u);
}

}  // namespace emitter_test
