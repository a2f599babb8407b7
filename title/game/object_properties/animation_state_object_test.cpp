/*
 * Tests the animation-state routines on a bare object in guest memory, with the engine calls
 * replaced by fakes. The base fixture supplies the vtable, the random draw and the three animation
 * calls; a derived fixture adds what SetUp needs. Tests preset fields and global floats, call one
 * routine, then check the fields, the arguments the fakes received and, where order matters, the
 * call log. The expected return of each call is the number of argument bytes the routine pops.
 */
#include "title/game/object_properties/animation_state_object.h"

#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_6.h"

namespace animation_state_object_test {

namespace As = AnimationStateObject;
using Log = std::vector<std::string>;

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kSlots = 0x600000;
constexpr uint32_t kModels = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kRecord = 0x530000;

// Shared fixture: the draw is fixed at 0.25, which a float holds exactly, so phases can be
// compared for equality.
class AnimationStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // This control word selects 24-bit x87 precision; the bit-exact test overrides it for each
    // case.
    c.g_fpu_cw = 0x007F;
    // Each slot points to its own address 16 bytes apart, so a test can fake one virtual call by
    // number: slot 37 is at 0x600000 + 592 = 0x600250.
    for (uint32_t n = 0; n < 50; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
    put_object(kObj, kVtable);
    // The phase limit lives in guest memory, so the test has to set it; the cases below assume
    // 1.0.
    stf32(guest_data::Float_30D778, 1.0f);
    random_ = &fake(guest_addr::Random_Float, "Random_Float").returns_st0(0.25);
    // The pops value is the argument bytes the callee removes: 4 for the single ID here, 8 for the
    // address and entry index of the bind call.
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
    restart_ = &fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "SetModelEntryValue").pops(8);
  }
  FakeGuestFunction* random_ = nullptr;
  FakeGuestFunction* request_ = nullptr;
  FakeGuestFunction* restart_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
};

TEST_F(AnimationStateTest, PlayKeepsAPhaseUpToTheLimitAndDrawsAboveIt) {
  // NaN is included because a comparison written the other way round, such as "not at or below the
  // limit", would draw for it.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float phase;
    bool drawn;
  } cases[] = {{0.5f, false}, {1.0f, false}, {1.5f, true}, {nan, false}};
  for (const auto& k : cases) {
    clear_calls();
    EXPECT_EQ(call_this(AnimationStateObject_PlayAnimation, kObj, 0x09000005u, k.phase), 8);
    float expected = k.drawn ? 0.25f : k.phase;
    // NaN is unequal to itself, so an ordinary equality check would fail even when the stored
    // phase is right.
    if (k.phase != k.phase) {
      EXPECT_TRUE(ldf32(kObj + As::kPhase) != ldf32(kObj + As::kPhase));
    } else {
      EXPECT_EQ(ldf32(kObj + As::kPhase), expected);
    }
    EXPECT_EQ(call_log(), k.drawn ? (Log{"Random_Float", "Request", "SetModelEntryValue"})
                                   : (Log{"Request", "SetModelEntryValue"}));
    if (k.drawn) {
      EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
    }
  }
  // The log is cleared on each pass, so these calls belong to the last case, the NaN one.
  EXPECT_EQ(request_->call(0).ecx, kObj);
  EXPECT_EQ(request_->call(0).args[0], 0x09000005u);
  EXPECT_EQ(bind_->call(0).args[0], kObj + As::kPhase);
  EXPECT_EQ(bind_->call(0).args[1], 0u);

  // With 0.5 below the limit, Restart must skip the draw, and the log must name its own routine
  // instead of Request.
  clear_calls();
  EXPECT_EQ(call_this(AnimationStateObject_RestartAnimation, kObj, 0x09000006u, 0.5f), 8);
  EXPECT_EQ(call_log(), (Log{"Restart", "SetModelEntryValue"}));
  EXPECT_EQ(restart_->call(0).args[0], 0x09000006u);
}

TEST_F(AnimationStateTest, IdleAndEndSequence) {
  // 0xFE has bit 0 clear and the other bits set, so the result 0x79 shows both the bits dropped
  // and the one added. 0xFF does the same for the single bit cleared in the next byte.
  st8(kObj + As::kFlags1347, 0xFE);
  st8(kObj + As::kFlags1348, 0xFF);
  st32(kObj + As::kWord1440, 7);
  EXPECT_EQ(call_this(AnimationStateObject_StartIdle, kObj), 0);
  EXPECT_EQ(request_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(ldf32(kObj + As::kPhase), 0.25f);
  EXPECT_EQ(ld32(kObj + As::kWord1440), 0u);
  EXPECT_EQ(ld32(kObj + GameObject::kStateParameter), 4u);
  EXPECT_EQ(ld8(kObj + As::kFlags1347), 0x79u);
  EXPECT_EQ(ld8(kObj + As::kFlags1348), 0xEFu);

  clear_calls();
  EXPECT_EQ(call_this(AnimationStateObject_StartEndSequence, kObj, 1u, 2u, 3u), 12);
  EXPECT_EQ(call_log(), (Log{"Request", "SetModelEntryValue"}));
  EXPECT_EQ(ldf32(kObj + As::kPhase), 1.0f);
  clear_calls();
  // A phase other than 1.0 makes an unwanted write visible when the ending animation is already
  // current.
  stf32(kObj + As::kPhase, 0.5f);
  st32(kObj + GameObject::kCurrentAnimation, 0x09000073);
  EXPECT_EQ(call_this(AnimationStateObject_StartEndSequence, kObj, 1u, 2u, 3u), 12);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kObj + As::kPhase), 0.5f);
}

// The cooldown 1.4759 + 3.1769 x the draw 0.2718281828 (answered as a double) keeps the product
// on the x87 stack for the sum, which is stored (exact fractions, rounded to 53 or 24 bits).
TEST_F(AnimationStateTest, CooldownBitExact) {
  stf32(guest_data::BodyImpulseLimit, 1.4759f);
  stf32(guest_data::Float_2F0A9C, 3.1769f);
  // This draw has no exact binary form, so the rounding of each step can show in the result; the
  // 0.25 of the fixture would hide it.
  random_->returns_st0(0.2718281828);
  struct Case {
    uint16_t cw;
    uint32_t cooldown;
  } cases[] = {{0x037F, 0x4015B9E5u}, {0x007F, 0x4015B9E4u}};
  // The same inputs give results one unit apart in the last place, 0x4015B9E5 and 0x4015B9E4,
  // because the two control words select different x87 precisions. Comparing bits catches a
  // difference that a tolerance would let through.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(AnimationStateObject_StartCooldown, kObj), 0);
    EXPECT_EQ(bits(ldf32(kObj + As::kCooldown)), k.cooldown) << k.cw;
  }
}

TEST_F(AnimationStateTest, Cooldown) {
  stf32(guest_data::BodyImpulseLimit, 2.0f);
  stf32(guest_data::Float_2F0A9C, 4.0f);
  // The threshold is set to 2.5 so that the cases can sit above it, exactly on it and below it;
  // the one on it must read as inactive.
  stf32(guest_data::WindClothMeshWindY, 2.5f);
  EXPECT_EQ(call_this(AnimationStateObject_StartCooldown, kObj), 0);
  EXPECT_EQ(ldf32(kObj + As::kCooldown), 3.0f);  // 2 + 4 x 0.25
  const struct {
    float value;
    uint8_t active;
  } cases[] = {{3.0f, 1}, {2.5f, 0}, {0.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& k : cases) {
    stf32(kObj + As::kCooldown, k.value);
    EXPECT_EQ(call_this(AnimationStateObject_CooldownActive, kObj), 0);
    EXPECT_EQ(c.al(), k.active) << k.value;
  }
}

// Adds fakes for the calls SetUp makes beyond starting an animation. Resource data answers 0 by
// default, so a test that wants the link step has to supply an address.
class AnimationSetUpTest : public AnimationStateTest {
 protected:
  void SetUp() override {
    AnimationStateTest::SetUp();
    fake(kSlots + 16 * 37, "slot37").pops(8);
    ensure_ = &fake(guest_addr::GameObject_EnsureAttachment, "EnsureAttachment").pops(16);
    data_ = &fake(guest_addr::RegisteredObject_GetResourceData, "GetResourceData").pops(8).returns(0);
    link_ = &fake(guest_addr::ListNode_InsertBeforeIfUnlinked, "InsertBefore").pops(4);
    handle_ = &fake(guest_addr::GameObject_EnsureAreaRecord1176, "EnsureHandle").pops(8);
    // An arbitrary clock value that must turn up in the timer-start field.
    st32(guest_data::GameClock, 777);
  }
  FakeGuestFunction* ensure_ = nullptr;
  FakeGuestFunction* data_ = nullptr;
  FakeGuestFunction* link_ = nullptr;
  FakeGuestFunction* handle_ = nullptr;
};

// The object has no behaviour bits and no model set, so set-up takes the idle branch and skips the
// ID handling. The log fixes the whole order: attachment, resource link, then the random draw and
// the animation.
TEST_F(AnimationSetUpTest, PlainSetUpStartsIdle) {
  data_->returns(0x540000);
  // A bit outside the two that set-up adds shows that the word is merged, not overwritten: 0x10 |
  // 3 = 0x13.
  st32(kObj + GameObject::kWord952, 0x10);
  EXPECT_EQ(call_this(AnimationStateObject_SetUp, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"slot37", "EnsureAttachment", "GetResourceData", "InsertBefore",
                             "Random_Float", "Request", "SetModelEntryValue"}));
  const uint32_t ensure_args[] = {0, 0, 0x0200005F, 0x0100000D};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ensure_->call(0).args[i], ensure_args[i]);
  EXPECT_EQ(data_->call(0).args[0], 0u);
  EXPECT_EQ(data_->call(0).args[1], 1u);
  // The node in the resource data is the call's this pointer and the object's own node is the
  // argument; swapping them would insert the wrong way round.
  EXPECT_EQ(link_->call(0).ecx, 0x540000u + 884);
  EXPECT_EQ(link_->call(0).args[0], kObj + 884);
  EXPECT_EQ(ldf32(kObj + As::kValue1356), 15.0f);
  EXPECT_EQ(ldf32(kObj + As::kValue1368), 18.0f);
  EXPECT_EQ(ldf32(kObj + As::kValue1400), 20.0f);
  EXPECT_EQ(ldf32(kObj + As::kStrikeRange), 4.5f);
  EXPECT_EQ(ldf32(kObj + As::kCharacterDistance), 10000.0f);
  EXPECT_EQ(ldf32(kObj + As::kTimerRate), 1.0f);
  EXPECT_EQ(ld32(kObj + As::kTimerStart), 777u);
  EXPECT_EQ(ld8(kObj + As::kFlags1343) & 1, 1);
  EXPECT_EQ(request_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(ld32(kObj + GameObject::kWord952), 0x13u);
}

TEST_F(AnimationSetUpTest, PoseStartAndModelSetIds) {
  st32(kObj + As::kBehaviour, As::kStartInPose);
  st32(kObj + RegisteredObject::kResourceNode, kModels);
  // Each row gives the model set's ID and behaviour, then what must be stored. In the third,
  // 0x0C000004 has the wrong class, so the ID becomes 0; behaviour 0x4 gains bit 1 to make 0x6,
  // and no area record is requested.
  const struct {
    uint32_t id, behaviour, stored_id, stored_behaviour;
    bool handle;
  } cases[] = {
      {0x0B000004, 0x5, 0x0B000004, 0x7, true},
      {0x0B000000, 0x1, 0, 0x0, false},
      {0x0C000004, 0x4, 0, 0x6, false},
      {0x0B000001, 0x1, 0x0B000001, 0x1, true},
  };
  for (const auto& k : cases) {
    // Clearing these two fakes makes call(0) and the count refer to the current row.
    handle_->clear();
    request_->clear();
    // Has to be set again for each row, since the previous SetUp replaced the word with the model
    // set's behaviour and the pose bit went with it.
    st32(kObj + As::kBehaviour, As::kStartInPose);
    st32(kModels + AnimationStateModelSet::kIdB, k.id);
    st32(kModels + AnimationStateModelSet::kBehaviour, k.behaviour);
    st32(kModels + AnimationStateModelSet::kQueryFlags, 0x99);
    // Preset on the object because SetUp passes this word on without reading it from the model
    // set.
    st32(kObj + As::kIdBParam, 0x42);
    EXPECT_EQ(call_this(AnimationStateObject_SetUp, kObj), 0);
    EXPECT_EQ(request_->call(0).args[0], 0x09000011u);
    EXPECT_EQ(ldf32(kObj + As::kPhase), 1.0f);
    EXPECT_EQ(ld32(kObj + As::kFinishedToWait), 2u);
    EXPECT_EQ(ld32(kObj + As::kIdB), k.stored_id) << std::hex << k.id;
    EXPECT_EQ(ld32(kObj + As::kBehaviour), k.stored_behaviour) << std::hex << k.id;
    EXPECT_EQ(ld32(kObj + GameObject::kQueryFlags), 0x99u);
    ASSERT_EQ(handle_->count(), k.handle ? 1u : 0u);
    if (k.handle) {
      EXPECT_EQ(handle_->call(0).args[0], k.id);
      EXPECT_EQ(handle_->call(0).args[1], 0x42u);
    }
  }
}

TEST_F(AnimationStateTest, SetUpFromRecord) {
  // Set to 0.5 so that the raised height is exact: 2.0 + 0.5 = 2.5.
  stf32(guest_data::FloatThreeTenths, 0.5f);
  st32(kObj + RegisteredObject::kSceneObject, kScene);
  // The raw offsets 204 and 126 are the scene node's Y position and its world-valid byte, checked
  // again at the end.
  stf32(kScene + 204, 2.0f);
  st8(kScene + 126, 1);
  // Words are four bytes each, so 0x33 is at offset 12, the ID at 20, 0x24 at 24 and 0x28 at 28.
  // The distinct values would expose fields copied to the wrong place.
  put_words(kRecord, {0, 0, 0, 0x33, 0, 0x0B000007, 0x24, 0x28});
  // The answer 5 must appear both in EAX and in the object's life word.
  fake(kSlots + 16 * 41, "slot41").returns(5);
  EXPECT_EQ(call_this(AnimationStateObject_SetUpFromRecord, kObj, kRecord, 0u), 8);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(ld32(kObj + GameObject::kLifeWord), 5u);
  EXPECT_EQ(ld32(kObj + As::kIdB), 0x0B000007u);
  EXPECT_EQ(ld32(kObj + As::kRecordWord), 0x24u);
  EXPECT_EQ(ld32(kObj + As::kIdBParam), 0x28u);
  EXPECT_EQ(ld32(kObj + GameObject::kQueryFlags), 0x33u);
  EXPECT_EQ(ldf32(kObj + As::kScaleIn), 0.25f);
  EXPECT_EQ(ld32(kObj + As::kBehaviour), 0x60000009u);
  EXPECT_EQ(ldf32(kScene + 204), 2.5f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

}  // namespace animation_state_object_test
