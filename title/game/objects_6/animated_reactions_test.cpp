#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_3.h"

namespace animated_reactions_test {

using objects6_fixture::kObj;
using objects6_fixture::kScene;

constexpr uint32_t kContact = 0x560000;

class AnimatedReactionsTest : public objects6_fixture::AnimObjectTest {};

TEST_F(AnimatedReactionsTest, ContactReactions) {
  struct Case {
    uint32_t kind, anim, bits952;
    const char* slot;  // "" none
    float amount;
    uint32_t answer;
  };
  for (const Case& k : {Case{0x80, 0x09000073, 0, "", 0, 0}, Case{0x80, 0x09000004, 0, "slot153", 2.0f, 0},
                        Case{0x100, 0x09000073, 0, "", 0, 2}, Case{0x100, 0x09000004, 0, "slot153", 0.5f, 2},
                        Case{0x1000, 0x09000004, 0, "slot153", 0.5f, 2}, Case{0x1000, 0x09000028, 0, "", 0, 2},
                        Case{0x11, 0x09000004, 0x8000, "slot79", 0, 0}, Case{0x02, 0x09000004, 0x8000, "slot153", 2.0f, 0},
                        Case{0x11, 0x09000073, 0x8000, "slot79", 0, 0}}) {
    SCOPED_TRACE(k.kind);
    clear_calls();
    auto& hit = slot(153, 12);
    slot(79);
    st32(kContact + 64, k.kind);
    st32(kObj + 964, k.anim);
    st32(kObj + 952, k.bits952);
    EXPECT_EQ(call_this(GameObjectP_OnContact, kObj, kContact), 4);
    EXPECT_EQ(c.g_eax, k.answer);
    if (std::string(k.slot).empty()) {
      EXPECT_TRUE(call_log().empty());
    } else {
      EXPECT_EQ(call_log(), std::vector<std::string>{k.slot});
      if (hit.count() == 1) {
        EXPECT_EQ(hit.call(0).arg_f32(0), k.amount);
        EXPECT_EQ(hit.call(0).args[1], 0u);
        EXPECT_EQ(hit.call(0).args[2], 0u);
      }
    }
  }
}

TEST_F(AnimatedReactionsTest, DecrementAndMirror) {
  put_floats(kObj + 1436, {3.0f});
  EXPECT_EQ(call_this(GameObjectP_Decrement1436, kObj, 0x77u), 4);
  EXPECT_EQ(ldf32(kObj + 1436), 2.0f);
  EXPECT_EQ(ld32(kObj + 964), 0x09000186u);
  EXPECT_EQ(call_this(GameObjectP_ResetAnimMirror, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x09000004u);
  EXPECT_EQ(ld32(kObj + 964), 0x09000004u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(AnimatedReactionsTest, AnimatedModelWithSlotsAndRandomRate) {
  constexpr uint32_t kItem = 0x570000;
  put_words(kObj + 852, {0x03000002, 0x01000041});
  put_floats(guest_data::RandomRateSpan, {0.5f});
  put_floats(guest_data::Float_30E270, {0.75f});
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  auto& slots = fake(guest_addr::AnimatedModel_SetChannelPruning, "Slot").pops(12);
  auto& rate = fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& rnd = fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  EXPECT_EQ(call_this(GameObjectP_AttachAnimatedModel, kObj), 0);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(attach.call(0).args[0], 0x03000002u);
  EXPECT_EQ(attach.call(0).args[1], 0x01000041u);
  EXPECT_EQ(attach.call(0).args[2], 0u);
  EXPECT_EQ(attach.call(0).args[3], 0u);
  EXPECT_EQ(attach.call(0).args[4], 1u);
  ASSERT_EQ(slots.count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(slots.call(i).args[0], i);
    EXPECT_EQ(slots.call(i).args[1], 6u);
    EXPECT_EQ(slots.call(i).args[2], 1u);
  }
  EXPECT_EQ(rate.call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(ldf32(kItem + 248), 1.0f);
  attach.returns(0);
  clear_calls();
  EXPECT_EQ(call_this(GameObjectP_AttachAnimatedModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Attach"});
}

TEST_F(AnimatedReactionsTest, RandomRateKeepsTheProductOnTheX87Stack) {
  // span × r stays on the stack for + C; only the sum is stored. Expected bits from exact
  // fractions, the product and the sum each rounded to 53 or 24 bits, the store to a float.
  constexpr uint32_t kItem = 0x570000;
  put_floats(guest_data::RandomRateSpan, {0x1.6bd1aep-2f});
  put_floats(guest_data::Float_30E270, {0x1.c386bcp-1f});
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  fake(guest_addr::AnimatedModel_SetChannelPruning, "Slot").pops(12);
  fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  fake(guest_addr::Random_Float, "Random").returns_st0(0x1.b1e2d6p-1f);
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3F976BAF}, {0x007F, 0x3F976BB0}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(GameObjectP_AttachAnimatedModel, kObj), 0);
    EXPECT_EQ(ld32(kItem + 248), want) << std::hex << cw;
  }
}

class ActionTest : public AnimatedReactionsTest {
 protected:
  void SetUp() override {
    AnimatedReactionsTest::SetUp();
    camera_ = &fake(guest_addr::GameObject_NotifyCameraOwner, "Camera").pops(4);
    restart_ = &fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
    first_ = &fake(guest_addr::Object_GetFirstModelAttachment, "First").returns(0x570000);
    broadcast_ = &fake(guest_addr::AnimatedModel_TracksCall5, "Broadcast").pops(4);
    create_ = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 12; ++i) created_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.5f, 0.0f, 0.0f});
    st32(kObj + 588, 0x16000001);
    st16(kObj + 1346, 0xFF00);
    st16(kObj + 1348, 0x00FF);
  }
  void act(float value, uint32_t arm, uint32_t kind) {
    EXPECT_EQ(call_this(GameObjectP_ActionStep, kObj, value, arm, kind), 12);
    EXPECT_EQ(ld8(kObj + 1428), 1);
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
  FakeGuestFunction *camera_, *restart_, *request_, *bind_, *first_, *broadcast_, *create_;
  std::vector<uint32_t> created_;
};

TEST_F(ActionTest, KindsHandOverInOrder) {
  struct Case {
    uint32_t kind;
    const char* slot;
  };
  for (const Case& k : {Case{0x80, "slot56"}, Case{0x48, "slot56"}, Case{0x04, "slot52"}, Case{0x122, "slot57"}}) {
    SCOPED_TRACE(k.kind);
    clear_calls();
    slot(56, 4).returns(0x56);
    slot(52).returns(0x52);
    slot(57, 4).returns(0x57);
    put_floats(kObj + 1436, {0.0f});
    act(2.0f, 0, k.kind);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Camera", k.slot}));
    EXPECT_EQ(ld8(kObj + 1347), 0x70);
    EXPECT_EQ(ld16(kObj + 1348), 0x00EFu);
  }
}

TEST_F(ActionTest, RunOutCounterFinishes) {
  put_floats(kObj + 1436, {0.0f});
  act(2.5f, 0x101, 0x11);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Camera", "Restart", "First", "Broadcast", "Bind"}));
  EXPECT_EQ(restart_->call(0).args[0], 0x09000028u);
  EXPECT_EQ(broadcast_->call(0).arg_f32(0), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1452), 2.5f);
  EXPECT_EQ(ld16(kObj + 1348), 0x00EFu);
  EXPECT_EQ(ld32(kObj + 956) & 8, 0u);
  EXPECT_EQ(bind_->call(0).args[0], kObj + 1452);
  first_->returns(0);
  clear_calls();
  act(2.5f, 0x1, 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Camera", "Restart", "First", "Bind"}));
  EXPECT_EQ(ld16(kObj + 1348) & 1, 1);
}

TEST_F(ActionTest, LiveCounterReactsAndIsTriggeredOnce) {
  put_floats(kObj + 1436, {1.0f});
  slot(69, 4).returns(1);
  auto& accept = slot(70, 4);
  slot(154);
  act(2.5f, 0, 0x01);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Camera", "slot69", "slot70", "Create", "slot154", "Request",
                                                  "Bind"}));
  EXPECT_EQ(accept.call(0).arg_f32(0), 0.5f);
  EXPECT_EQ(ldf32(kObj + 1452), 1.0f);
  EXPECT_EQ(created_, (std::vector<uint32_t>{0x01000040, 0x04000068, bits(1.0f), bits(2.0f), bits(3.0f), bits(1.0f),
                                             bits(0.0f), bits(0.5f), bits(0.0f), bits(0.0f), 0, bits(1.0f)}));
  EXPECT_EQ(request_->call(0).args[0], 0x09000073u);
  EXPECT_EQ(ld32(kObj + 956) & 8, 8u);
  clear_calls();
  st32(kObj + 588, 0x16000001);
  act(2.5f, 0, 0x01);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ActionTest, LiveCounterWithoutGuardedKindSpawnsNothing) {
  put_floats(kObj + 1436, {1.0f});
  put_floats(kObj + 1452, {7.0f});
  slot(154);
  act(2.5f, 0, 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Camera", "slot154", "Request", "Bind"}));
  EXPECT_EQ(ldf32(kObj + 1452), 0.0f);
}

class EventTest : public AnimatedReactionsTest {
 protected:
  void SetUp() override {
    AnimatedReactionsTest::SetUp();
    spawn_ = &fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
    flag_ = &fake(guest_addr::SetProgressFlag, "Flag").pops(4);
    notify_ = &fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
    slot(86);
    slot(169);
    resume_ = &slot(128, 4);
    st32(kObj + 1320, 0xFFFFFFFFu);
    st32(kObj + 944, 2);
    st8(kObj + 1428, 1);
  }
  uint32_t handle(uint32_t event) {
    st32(kObj + 588, event);
    clear_calls();
    EXPECT_EQ(call_this(GameObjectP_HandleEvent, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction *spawn_, *flag_, *notify_, *resume_;
};

TEST_F(EventTest, SpawnEventsAndTheirBlocks) {
  EXPECT_EQ(handle(0x16000015), 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot86"});
  st16(kObj + 608, 0x0008);
  handle(0x16000015);
  EXPECT_TRUE(call_log().empty());
  st16(kObj + 608, 0x8000);
  handle(0x16000016);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Spawn"});
  EXPECT_EQ(spawn_->call(0).args[0], 0x0400006Au);
  EXPECT_EQ(spawn_->call(0).args[1], kScene);
  st16(kObj + 608, 0x0008);
  handle(0x16000016);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Spawn", "slot86"}));
  EXPECT_EQ(ld8(kObj + 1428), 0);
}

TEST_F(EventTest, TransformEventNeedsBothBits) {
  st16(kObj + 1276, 0x1000);
  handle(0x16000019);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld8(kObj + 1428), 0);
  st16(kObj + 1276, 0x3000);
  handle(0x16000019);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot169"});
}

TEST_F(EventTest, FinishingEvent) {
  EXPECT_EQ(handle(0x16000020), 1u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kObj + 944), 0xFFFFFFFFu);
  st32(kObj + 1320, 0x44000010);
  st32(kObj + 952, 4);
  EXPECT_EQ(handle(0x16000020), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flag", "Notify"}));
  EXPECT_EQ(flag_->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag_->call(0).args[0], 0x44000010u);
  EXPECT_EQ(notify_->call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify_->call(0).args[0], kObj);
  EXPECT_EQ(notify_->call(0).args[1], 1u);
  EXPECT_EQ(notify_->call(0).args[2], 0u);
}

TEST_F(EventTest, StepEvent) {
  EXPECT_EQ(handle(0x16000001), 0u);  // right after an action step: consumed
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(ld8(kObj + 1428), 0);
  EXPECT_EQ(handle(0x16000001), 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"slot128"});
  EXPECT_EQ(resume_->call(0).arg_f32(0), 10.0f);
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
  st32(kObj + 956, 8);
  EXPECT_EQ(handle(0x16000001), 1u);
  EXPECT_EQ(ld32(kObj + 944), 0xFFFFFFFFu);
}

}  // namespace animated_reactions_test
