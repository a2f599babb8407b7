#include <string>
#include <vector>

#include "title/common/random_step.h"
#include "title/game/listeners/asset_ref_cache.h"
#include "title/game/world_entities_5/family_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_5.h"

namespace path_follower_object_test {

using namespace family_fixture;
using V = std::vector<std::string>;

constexpr uint32_t kRecord = 0x600000;
constexpr uint32_t kRecordVtable = 0x601000;
constexpr uint32_t kRecordDelete = 0x602000;
constexpr uint32_t kCacheItem = 0x603000;
constexpr uint32_t kAsset = 0x604000;
constexpr uint32_t kPlace = 0x605000;
constexpr uint32_t kCharacter = 0x606000;

class E12Test : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::Float_2FD964, 2.0f);
    stf32(guest_data::FloatSixthPi, 0.5235988f);
    stf32(guest_data::Float_306E64, -0.5235988f);
    stf32(guest_data::GameClock, 12.0f);
    st32(kRecord, kRecordVtable);
    st32(kRecordVtable, kRecordDelete);
    st32(kRecord + 4, kCacheItem);
    st32(kCacheItem + AssetRefCacheItem::kAsset, kAsset);
    st32(kSelf + 1020, kRecord);
    advance_ = &fake(guest_addr::PathRecordE_AdvanceRerolling, "Advance").pops(12);
    ease_ = &fake(guest_addr::EaseAngleTowards, "Ease").does([](GuestContext&, const FakeCall& k) {
      // Moves the angle all the way for the test.
      st32(k.args[0], k.args[1]);
    });
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  }
  FakeGuestFunction *advance_, *ease_, *request_, *entry_;
};

TEST_F(E12Test, FollowPathPlacesAndBanks) {
  put_floats(kRecord + 8, {1.0f, 2.0f, 3.0f, 1.0f});
  stf32(kRecord + 24, 0.25f);
  stf32(kRecord + 28, 1.5f);
  st32(kScene + 228, 0x12345678);
  const struct {
    float turn;
    uint32_t level;
    float target, divisor;
  } cases[] = {{0.1f, 0, 0.2f, 10.0f}, {1.0f, 0, 0.5235988f, 10.0f}, {-1.0f, 0, -0.5235988f, 10.0f},
               {1.0f, 1, 0.0f, 30.0f}};
  for (const auto& k : cases) {
    ease_->clear();
    stf32(kRecord + 36, k.turn);
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(EntityE12_FollowPath, kSelf, 0.5f, k.level), 8);
    EXPECT_EQ(advance_->call(0).ecx, kRecord);
    EXPECT_EQ(advance_->call(0).arg_f32(0), 0.5f);
    EXPECT_EQ(advance_->call(0).args[1], 1u);
    EXPECT_EQ(advance_->call(0).args[2], 1u);
    EXPECT_EQ(ease_->call(0).arg_f32(1), k.target) << k.turn;
    EXPECT_EQ(ease_->call(0).arg_f32(2), k.divisor);
    EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{-0.25f, 1.5f, k.target, 0.0f}));
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
}

TEST_F(E12Test, StepLengthFromTheModelOffset) {
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([this](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.args[1], 0u);
    put_floats(k.args[0], {9.0f, 9.0f, -0.5f, 0.0f});
  });
  stf32(kSelf + 1168, 3.0f);
  EXPECT_EQ(call_this(EntityE12_StepAlongPath, kSelf, 1u), 4);
  EXPECT_EQ(advance_->call(0).arg_f32(0), 1.5f);
  EXPECT_EQ(ease_->call(0).arg_f32(2), 30.0f);
}

TEST_F(E12Test, LevelBankEasesTowardZero) {
  stf32(kScene + 224, 0.3f);
  st8(kScene + 126, 1);
  call_this(EntityE12_LevelBank, kSelf);
  EXPECT_EQ(ease_->call(0).arg_f32(1), 0.0f);
  EXPECT_EQ(ease_->call(0).arg_f32(2), 30.0f);
  EXPECT_EQ(ldf32(kScene + 224), 0.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(E12Test, PointPauseFromTheEntryTable) {
  st32(kAsset + 76, 8);  // table at kAsset + 84
  st32(kRecord + 52, 2);
  st16(kAsset + 84 + 40 * 2 + 20, 3);
  call_this(EntityE12_ReadPointPause, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1176), 3.0f);
  EXPECT_EQ(ld8(kSelf + 1184), 1u);
  st16(kAsset + 84 + 40 * 2 + 20, 0);
  call_this(EntityE12_ReadPointPause, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1176), 0.0f);
  EXPECT_EQ(ld8(kSelf + 1184), 1u);
  st32(kAsset + 76, 0);
  st8(kSelf + 1184, 0);
  call_this(EntityE12_ReadPointPause, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1176), 0.0f);
  EXPECT_EQ(ld8(kSelf + 1184), 0u);
}

TEST_F(E12Test, StateEntries) {
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(EntityE12_EnterState0, kSelf, 1.0f, 1u), 8);
  EXPECT_EQ(ld32(kSelf + 588), 0u);
  EXPECT_EQ(request_->call(0).args[0], 0x09000159u);
  EXPECT_EQ(entry_->call(0).args[0], kSelf + 1172);
  EXPECT_EQ(ldf32(kSelf + 1172), 1.0f);
  EXPECT_EQ(ld32(kSelf + 1180), 1u);
  EXPECT_EQ(ld32(kSelf + 956), 0u);

  stf32(guest_data::RandomFloatScale, 0.25f);
  st32(guest_data::RandomSeed, 7);
  stf32(kSelf + 1176, 2.5f);
  st8(kSelf + 1184, 1);
  call_this(EntityE12_EnterState1, kSelf);
  EXPECT_EQ(floats_at(kSelf + 936, 2), (std::vector<float>{2.5f, 12.0f}));
  EXPECT_EQ(ldf32(kSelf + 1176), 0.0f);
  EXPECT_EQ(ld8(kSelf + 1184), 0u);
  uint32_t seed = next_random_seed(7u);
  EXPECT_EQ(ld32(guest_data::RandomSeed), seed);
  EXPECT_EQ(ldf32(kSelf + 1172), static_cast<float>(static_cast<double>(seed >> 1) * 0.25));
  EXPECT_EQ(request_->call(1).args[0], 0x09000002u);
  EXPECT_EQ(ld32(kSelf + 956), 1u);

  const struct {
    float value;
    uint8_t bits, from;
  } cases[] = {{0.0f, 0x20, 0}, {2.0f, 0x20, 1}, {1.0f, 0x00, 0}, {3.0f, 0x00, 0}};
  for (const auto& k : cases) {
    st8(kSelf + 848, 0);
    st8(kSelf + 1185, 7);
    call_this(EntityE12_EnterState3, kSelf, k.value, 4u);
    EXPECT_EQ(ld8(kSelf + 848), k.bits) << k.value;
    EXPECT_EQ(ld8(kSelf + 1185), k.from);
    EXPECT_EQ(ld32(kSelf + 956), 3u);
    EXPECT_EQ(ldf32(kSelf + 1172), k.value);
  }
  call_this(EntityE12_EnterState4, kSelf);
  EXPECT_EQ(ld32(kSelf + 956), 4u);
  call_this(EntityE12_EnterState2, kSelf);
  EXPECT_EQ(ld32(kSelf + 956), 2u);
  EXPECT_EQ(request_->calls().back().args[0], 0x09000003u);
}

TEST_F(E12Test, NearnessAndStateQuery) {
  auto& dist = fake(guest_addr::DistanceFromActiveCharacter, "Dist").returns_st0(10.0);
  call_this(EntityE12_IsCharacterNear, kSelf);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(dist.call(0).args[0], kScene + 200);
  dist.returns_st0(10.5);
  call_this(EntityE12_IsCharacterNear, kSelf);
  EXPECT_EQ(c.al(), 0u);
  st32(guest_data::ActiveCharacter, kCharacter);
  fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0x100);
  dist.returns_st0(1.0);
  call_this(EntityE12_IsCharacterNear, kSelf);
  EXPECT_EQ(c.al(), 0u);
  for (uint32_t s : {0u, 4u, 5u, 9u}) {
    st32(kSelf + 956, s);
    EXPECT_EQ(call_this(EntityE12_StateBelow5, kSelf, 0u), 4);
    EXPECT_EQ(c.al(), s < 5 ? 1u : 0u);
  }
}

class E12UpdateTest : public E12Test {
 protected:
  void SetUp() override {
    E12Test::SetUp();
    const uint32_t blocks[6] = {0x19, 0x6F, 0xCA, 0x123, 0x19E, 0x1E9};
    for (uint32_t i = 0; i < 6; ++i)
      st32(guest_data::EntityE12_Update_JumpTable + 4 * i, guest_addr::EntityE12_Update + blocks[i]);
    offset_ = &fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8);
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
    dist_ = &fake(guest_addr::DistanceFromActiveCharacter, "Dist").returns_st0(50.0);
    st32(kAsset + 76, 8);
  }
  // One update from `state` with or without the event; answers the state after it.
  uint32_t step(uint32_t state, bool event, bool near, uint32_t next = 0) {
    st32(kSelf + 956, state);
    st32(kSelf + 588, event ? 0x16000004 : 0);
    st32(kSelf + 1180, next);
    dist_->returns_st0(near ? 1.0 : 50.0);
    c.g_eax = 0;
    EXPECT_EQ(call_this(EntityE12_Update, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    return ld32(kSelf + 956);
  }
  FakeGuestFunction *offset_, *axes_, *timer_, *dist_;
};

TEST_F(E12UpdateTest, TransitionTable) {
  EXPECT_EQ(step(0, true, true, 2), 3u);
  EXPECT_EQ(ldf32(kSelf + 1172), 2.0f);
  EXPECT_EQ(ld32(kSelf + 1180), 4u);
  EXPECT_EQ(step(0, true, false, 2), 2u);
  EXPECT_EQ(step(0, true, true, 1), 3u);
  EXPECT_EQ(ldf32(kSelf + 1172), 0.0f);
  EXPECT_EQ(step(0, true, false, 1), 1u);
  EXPECT_EQ(step(0, true, false, 3), 0u);
  EXPECT_EQ(step(0, false, true, 2), 0u);
  EXPECT_EQ(step(1, true, true), 3u);
  EXPECT_EQ(step(1, true, false), 1u);
  timer_->returns(1);
  EXPECT_EQ(step(1, true, false), 0u);
  EXPECT_EQ(ld32(kSelf + 1180), 2u);
  EXPECT_EQ(step(1, false, true), 1u);
  EXPECT_EQ(step(2, false, true), 2u);  // no near test without the event
  EXPECT_EQ(step(2, true, true), 3u);
  st8(kSelf + 1184, 1);
  EXPECT_EQ(step(2, true, false), 0u);
  EXPECT_EQ(ld32(kSelf + 1180), 1u);
  st8(kSelf + 1184, 0);
  EXPECT_EQ(step(2, true, false), 2u);
  st8(kSelf + 848, 0x21);
  EXPECT_EQ(step(3, true, false, 4), 4u);
  EXPECT_EQ(floats_at(kSelf + 936, 2), (std::vector<float>{5.0f, 12.0f}));
  EXPECT_EQ(ld8(kSelf + 848), 0x21u);
  EXPECT_EQ(step(3, true, false, 1), 1u);
  EXPECT_EQ(ld8(kSelf + 848), 0x01u);
  st8(kSelf + 848, 0x20);
  EXPECT_EQ(step(3, true, false, 2), 2u);
  EXPECT_EQ(ld8(kSelf + 848), 0x00u);
  EXPECT_EQ(step(3, true, false, 7), 3u);
  st8(kSelf + 1185, 0);
  EXPECT_EQ(step(4, true, false), 3u);
  EXPECT_EQ(ldf32(kSelf + 1172), 1.0f);
  EXPECT_EQ(ld32(kSelf + 1180), 1u);
  st8(kSelf + 1185, 1);
  EXPECT_EQ(step(4, true, false), 3u);
  EXPECT_EQ(ldf32(kSelf + 1172), 3.0f);
  EXPECT_EQ(ld32(kSelf + 1180), 2u);
  timer_->returns(0);
  EXPECT_EQ(step(4, true, false), 4u);
  EXPECT_EQ(step(9, true, true), 9u);
  EXPECT_EQ(axes_->calls().back().args[0], kSelf + 1024);
}

TEST_F(E12UpdateTest, StateFiveSpawnsAndReturnsMinusOne) {
  auto& delta = fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  axes_->clear();
  st32(kSelf + 956, 5);
  st32(kSelf + 588, 0x16000004);
  EXPECT_EQ(call_this(EntityE12_Update, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(delta.call(0).args[0], 2u);
  EXPECT_EQ(std::vector<uint32_t>(spawn.call(0).args, spawn.call(0).args + 3),
            (std::vector<uint32_t>{0x0400006A, kScene, 0}));
  EXPECT_EQ(axes_->count(), 0u);
  st32(kSelf + 588, 0);
  call_this(EntityE12_Update, kSelf);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(spawn.count(), 1u);
}

TEST_F(E12Test, HitWhileReactingReportsToTheCharacter) {
  constexpr uint32_t kCharVtable = 0x607000;
  constexpr uint32_t kReport = 0x608000;
  st32(guest_data::ActiveCharacter, kCharacter);
  st32(kCharacter, kCharVtable);
  st32(kCharVtable + 4 * 121, kReport);
  std::vector<float> pos;
  auto& report = fake(kReport, "Report").pops(24).does([&](GuestContext&, const FakeCall& k) { pos = floats_at(k.args[3] + 24, 4); });
  slot(32).returns(0x77);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(EntityE12_HitCharacterWhileReacting, kSelf, 0u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(report.count(), 0u);
  st8(kSelf + 848, 0x20);
  call_this(EntityE12_HitCharacterWhileReacting, kSelf, 0u);
  EXPECT_EQ(c.g_eax, 2u);
  const FakeCall& k = report.call(0);
  EXPECT_EQ(k.ecx, kCharacter);
  EXPECT_EQ((std::vector<uint32_t>{k.args[0], k.args[1], k.args[2], k.args[4], k.args[5]}),
            (std::vector<uint32_t>{0x20, 0, 1, 0x77, 0}));
  EXPECT_EQ(pos, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(E12Test, CreatorDestructorAndWord) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kSelf);
  auto& base = fake(guest_addr::GameObject_Construct, "Base");
  auto& block = fake(guest_addr::ObjectParamBlock_ctor, "Block");
  st32(kSelf + 1020, 5);
  EXPECT_EQ(call_this(EntityE12_CreateStub, 0u), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(alloc.call(0).args[0], 1188u);
  EXPECT_EQ(base.call(0).ecx, kSelf);
  EXPECT_EQ(block.call(0).ecx, kSelf + 1024);
  EXPECT_EQ(ld32(kSelf), guest_data::EntityE12_vtable);
  EXPECT_EQ(ld32(kSelf + 1020), 0u);
  call_this(EntityE12_GetDescriptor, kSelf);
  EXPECT_EQ(c.g_eax, guest_data::EntityE12_TypeDescriptor);
  st32(guest_data::EntityE12_Word34DD80, 0x4321);
  call_this(EntityE12_GetWord34dd80, kSelf);
  EXPECT_EQ(c.g_eax, 0x4321u);
  auto& del = fake(kRecordDelete, "DeleteRecord").pops(4);
  fake(guest_addr::GameObject_Destruct, "BaseDtor");
  expect_deleting_dtor(EntityE12_DeletingDestruct, guest_addr::MemFree, [] {
        st32(kSelf, 0);
        st32(kSelf + 1020, kRecord);
        return kSelf;
      },
      [&](uint32_t, uint32_t) {
        EXPECT_EQ(ld32(kSelf), guest_data::EntityE12_vtable);
        EXPECT_EQ(ld32(kSelf + 1020), 0u);
        ASSERT_GE(call_log().size(), 2u);
        EXPECT_EQ(call_log()[0], "DeleteRecord");
        EXPECT_EQ(call_log()[1], "BaseDtor");
      });
  EXPECT_EQ(del.call(0).args[0], 1u);
}

class E12SetUpTest : public E12Test {
 protected:
  void SetUp() override {
    E12Test::SetUp();
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
    fake(guest_addr::AnimatedModel_SetChannelPruning, "Slot").pops(12);
    fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    slot(83, 4);
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kRecord);
    fake(guest_addr::PathRecordE_Construct, "Record").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
    init_ = &fake(guest_addr::PathRecordE_Init, "Init").pops(8).returns(1);
    fake(guest_addr::RandomInRecordRange, "Random");
    place_ = &fake(guest_addr::PathFollower_PlaceObject, "Place").pops(20);
    fake(guest_addr::Object_SetModelGroupMask, "Mask").pops(4);
    fake(guest_addr::RegisteredObject_SetFlag4, "Flag4");
    st32(kSelf + 1020, 0);
    st32(kSelf + 16, kPlace);
    st32(kPlace + 52, 0x0B000077);
    st32(kAsset + 76, 8);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  }
  FakeGuestFunction *attach_, *alloc_, *init_, *place_;
};

TEST_F(E12SetUpTest, FullSetUpStartsWaiting) {
  stf32(kPlace + 64, -2.0f);
  EXPECT_EQ(call_this(EntityE12_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach_->call(0).args[0], 0x03000002u);
  EXPECT_EQ(alloc_->call(0).args[0], 80u);
  EXPECT_EQ(ld32(kSelf + 1020), kRecord);
  EXPECT_EQ(init_->call(0).args[0], 0x0B000077u);
  EXPECT_EQ(init_->call(0).args[1], 1u);
  EXPECT_EQ(place_->call(0).args[0], bits(1.0f));
  EXPECT_EQ(place_->call(0).args[4], kScene);
  EXPECT_EQ(ldf32(kSelf + 1168), -2.0f);
  EXPECT_EQ(advance_->call(0).arg_f32(0), 0.01f);
  EXPECT_EQ(ld32(kSelf + 956), 1u);
}

TEST_F(E12SetUpTest, FailuresAnswerMinusOne) {
  stf32(kPlace + 64, 0.0f);
  init_->returns(0);
  EXPECT_EQ(call_this(EntityE12_SetUp, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kSelf + 1020), kRecord);  // kept for the destructor
  st32(kSelf + 1020, 0);
  alloc_->returns(0);
  call_this(EntityE12_SetUp, kSelf);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kSelf + 16, 0);
  call_this(EntityE12_SetUp, kSelf);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  attach_->returns(0);
  call_this(EntityE12_SetUp, kSelf);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kSelf + 4, 0);
  clear_calls();
  call_this(EntityE12_SetUp, kSelf);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(E12SetUpTest, ZeroSpeedWordMeansOne) {
  st32(kPlace + 64, 0);
  call_this(EntityE12_SetUp, kSelf);
  EXPECT_EQ(ldf32(kSelf + 1168), 1.0f);
}

}  // namespace path_follower_object_test
