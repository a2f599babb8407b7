/*
 * Runs CharacterA_PlungeImpactState against faked guest services and checks the calls it makes and
 * the guest memory it leaves. The fixture links a character to its scene object and motion record,
 * then registers a named fake for each service, so call_log() gives the exact order of calls. The
 * tests drive the handler by phase: 1 enters, 0 steps one frame, 2 leaves, and 3 makes no call.
 * Answers set on the fakes choose the branch, while lambdas copy the spawn and scale arguments as
 * the calls happen, for comparison after the handler returns.
 */
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace plunge_impact_state_test {

// Made-up guest addresses, spaced far enough apart that the field offsets used on one block do not
// run into the next.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kCounter = 0x530000;
constexpr uint32_t kImpact = 0x540000;
constexpr uint32_t kImpactScene = 0x550000;
constexpr uint32_t kLinked = 0x560000;
constexpr uint32_t kLinkedScene = 0x570000;

namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
using Floats = std::vector<float>;
using Log = std::vector<std::string>;

// The base fixture supplies the guest memory, the fakes and the call log. SetUp leaves the quiet
// defaults: a counter object is found, the spawn succeeds, and the link test and the exit services
// answer 0. A test then changes just the answers its branch needs.
class PlungeImpactTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // These stand-alone floats are read by the handler from guest data, so they must be stored
    // before it runs. They are exact binary fractions, which lets the eased scales be compared
    // with EXPECT_EQ and no tolerance.
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThreeTenths, 0.25f);  // squash target of the height
    stf32(guest_data::PortalFadeScale, 0.25f);   // squash rate of the width
    stf32(guest_data::Float_2F61A0, 0.5f);       // restore rate
    // The handler reaches the motion record in two hops, character to scene object to record, so
    // both pointers must be set before any phase is run.
    st32(kChar + CA::kSceneObject, kScene);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    // Four different values, so that a swapped or dropped component shows up in the spawn
    // arguments.
    put_floats(kScene + CS::kPosition, {1.0f, 2.0f, 3.0f, 4.0f});
    st32(kImpact + CA::kSceneObject, kImpactScene);
    st32(kLinked + CA::kSceneObject, kLinkedScene);
    st32(kLinked + CA::kSerialId, 0x777);
    put_floats(kLinkedScene + CS::kPosition, {0.5f, 1.0f, 1.5f, 1.0f});
    // pops() gives the bytes of stack arguments the faked callee removes, 8 here for two words. It
    // has to agree with the handler's call, or the guest stack would be out of balance on return.
    find_ = &fake(guest_addr::Character_FindNearestObjectWithKey, "Find").pops(8).returns(kCounter);
    fake(guest_addr::HitCounterObject_TakeHit, "Hit");
    // No pops() here, as the caller cleans up this call's arguments. Every spawn returns the same
    // kImpact unless a test overrides it.
    create_ = &fake(guest_addr::CreateTypedObject, "Create").returns(kImpact).does(
        [this](GuestContext&, const FakeCall& k) {
          // The type word is the first argument, at esp + 4 above the return address, so the id
          // follows at esp + 8 and the four position floats at esp + 12 to esp + 24.
          created_.push_back({ld32(k.esp + 8), ldf32(k.esp + 12), ldf32(k.esp + 16),
                              ldf32(k.esp + 20), ldf32(k.esp + 24)});
        });
    link_ = &fake(guest_addr::Character_HasLink908Or912, "Link").returns(0);
    place_ = &fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20);
    scale_ = &fake(guest_addr::SceneObject_SetScale, "Scale").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          // The argument is a pointer to four floats. They are copied during the call because the
          // vector may be a temporary of the handler that is gone by the time the test looks.
          uint32_t v = k.args[0];
          scales_.push_back({ldf32(v), ldf32(v + 4), ldf32(v + 8), ldf32(v + 12)});
          scaled_.push_back(k.ecx);
        });
    scan_ = &fake(guest_addr::Character_ScanObjectList, "Scan").pops(8);
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    fake(guest_addr::Character_SetModelFlag, "Model").pops(8);
    default_ = &fake(guest_addr::Character_ReturnToDefaultState, "Default").returns(0);
    queued_ = &fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(0);
    action0_ = &fake(guest_addr::CharacterA_TryAction0ToState8Guarded, "Action0").pops(4).returns(0);
    action1_ = &fake(guest_addr::Character_IsAction1Active, "Action1").pops(4).returns(0);
    stick_ = &fake(guest_addr::Character_TakeDelayedStickSample, "Stick").returns(0);
    select_ = &fake(guest_addr::CharacterA_FindKeyedObjectOnAction3, "Select").pops(8).returns(0);
    action3_ =
        &fake(guest_addr::CharacterA_WasAction3PressedWithAbility8000, "Action3").returns(0);
    state_ = &fake(guest_addr::Character_SetBehaviourState, "State").pops(12);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    masks_ = &fake(guest_addr::Character_SetQueryMasks, "Masks").pops(8);
    fake(guest_addr::Character_QueryObjectsAndReact, "Query");
    flag_ = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
  }
  // Calls the handler with the phase and a second word of 0xDEAD, and expects 8 bytes popped for
  // the two arguments.
  void run(uint32_t phase) {
    EXPECT_EQ(call_this(CharacterA_PlungeImpactState, kChar, phase, 0xDEADu), 8);
  }
  struct Created {
    uint32_t id;
    float x, y, z, w;
  };
  FakeGuestFunction *find_, *create_, *link_, *place_, *scale_, *scan_, *request_, *default_,
      *queued_, *action0_, *action1_, *stick_, *select_, *action3_, *state_, *consume_, *masks_,
      *flag_;
  std::vector<Created> created_;
  std::vector<Floats> scales_;
  // Filled in step with scales_: entry i is the object whose scale was set to scales_[i]. It tells
  // the impact's scene from the character's own.
  std::vector<uint32_t> scaled_;
};

TEST_F(PlungeImpactTest, EnterStrikesSpawnsScalesScansAndAnimates) {
  // Non-zero beforehand, so that the zeros expected at the end prove the enter wrote them.
  st32(kChar + CA::kWord1768, 9);
  st32(kChar + CA::kSubPhase, 1);
  st32(kChar + CA::kCancelWindow, 1);
  run(1);
  // The strike needs the object returned by Find, and the scaling needs the object returned by
  // Create, which fixes part of this order.
  EXPECT_EQ(call_log(), (Log{"Find", "Hit", "Create", "Link", "Scale", "Scan", "Request"}));
  EXPECT_EQ(find_->call(0).args[0], 0x41000100u);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  EXPECT_EQ(create_->call(0).args[0], 0x01000040u);
  ASSERT_EQ(created_.size(), 1u);
  EXPECT_EQ(created_[0].id, 0x0400003Du);
  EXPECT_EQ((Floats{created_[0].x, created_[0].y, created_[0].z, created_[0].w}),
            (Floats{1.0f, 2.0f, 3.0f, 4.0f}));
  // The scale goes to the scene object behind the new impact, not to the impact or to the
  // character.
  EXPECT_EQ(scaled_.at(0), kImpactScene);
  EXPECT_EQ(scales_.at(0), (Floats{0.35f, 0.35f, 0.35f, 0.0f}));
  // The reach is both stored on the character and passed to the scan, so both copies are checked.
  EXPECT_EQ(ldf32(kChar + CA::kScanReach), 1.0f);
  EXPECT_EQ(scan_->call(0).args[0], 0x100u);
  EXPECT_EQ(scan_->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(request_->call(0).args[0], 0x09000046u);
  EXPECT_EQ(ld32(kChar + CA::kWord1768), 0u);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 0u);
  EXPECT_EQ(ld32(kChar + CA::kCancelWindow), 0u);
}

TEST_F(PlungeImpactTest, EnterWideLinkedWithExtraImpacts) {
  // Progress bit 0x20000 selects the wide variant: impact scale 1.25 instead of 0.35, and reach 8
  // instead of 1.
  st32(guest_data::ProgressDerivedBits, 0x20000);
  // With no counter object found, Hit must be missing from the log.
  find_->returns(0);
  link_->returns(1);
  st32(kChar + CA::kLinkedObject, kLinked);
  // Flag 0x20 on the record and a non-zero kExtraImpacts byte together bring the two further
  // spawns.
  st8(kRecord + MR::kFlags, 0x20);
  st8(kChar + CA::kExtraImpacts, 1);
  stf32(kChar + CA::kImpactHeight, 2.5f);
  run(1);
  EXPECT_EQ(call_log(),
            (Log{"Find", "Create", "Link", "Place", "Create", "Create", "Scale", "Scan", "Request"}));
  // The impact is placed by the linked object's serial ID, 0x777, and the first three floats are
  // that object's position. The last is 3.0 although the linked position holds 1.0 in its fourth
  // float, so it is not copied from there.
  const FakeCall& p = place_->call(0);
  EXPECT_EQ(p.ecx, kImpact);
  EXPECT_EQ(p.args[0], 0x777u);
  EXPECT_EQ((Floats{p.arg_f32(1), p.arg_f32(2), p.arg_f32(3), p.arg_f32(4)}),
            (Floats{0.5f, 1.0f, 1.5f, 3.0f}));
  ASSERT_EQ(created_.size(), 3u);
  EXPECT_EQ(created_[1].id, 0x0400007Du);
  EXPECT_EQ(created_[2].id, 0x040000B8u);
  // The extra impacts take the character's x, z and w, with the height raised by kImpactHeight:
  // 2.0 + 2.5 = 4.5.
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ((Floats{created_[i].x, created_[i].y, created_[i].z, created_[i].w}),
              (Floats{1.0f, 4.5f, 3.0f, 4.0f}));
  }
  EXPECT_EQ(scales_.at(0), (Floats{1.25f, 1.25f, 1.25f, 0.0f}));
  EXPECT_EQ(ldf32(kChar + CA::kScanReach), 8.0f);
  EXPECT_EQ(scan_->call(0).arg_f32(1), 8.0f);
}

TEST_F(PlungeImpactTest, EnterExtraImpactsNeedBothConditions) {
  // One condition at a time: flag 0x20 with a zero byte, then 0xDF, which is every flag except
  // 0x20, with the byte set. Either way just the main impact is spawned.
  for (auto [flags, byte] : {std::pair{0x20, 0}, std::pair{0xDF, 1}}) {
    clear_calls();
    created_.clear();
    st8(kRecord + MR::kFlags, static_cast<uint8_t>(flags));
    st8(kChar + CA::kExtraImpacts, static_cast<uint8_t>(byte));
    run(1);
    EXPECT_EQ(created_.size(), 1u) << flags;
  }
}

TEST_F(PlungeImpactTest, EnterWithoutImpactObjectStillScansAndAnimates) {
  // A failed spawn must skip both uses of the impact, Place and Scale, even though the link test
  // answers yes and a linked object exists. The strike, the scan and the animation do not depend
  // on it.
  create_->returns(0);
  link_->returns(1);
  st32(kChar + CA::kLinkedObject, kLinked);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Find", "Hit", "Create", "Link", "Scan", "Request"}));
  EXPECT_EQ(ldf32(kChar + CA::kScanReach), 1.0f);
}

TEST_F(PlungeImpactTest, EnterLinkFlagWithoutLinkedObjectSkipsThePlacement) {
  // The link test may answer yes while kLinkedObject is null. Only the placement is dropped then,
  // and the impact is still scaled.
  link_->returns(1);
  st32(kChar + CA::kLinkedObject, 0);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Find", "Hit", "Create", "Link", "Scale", "Scan", "Request"}));
}

TEST_F(PlungeImpactTest, StepEndsAtOnceOnDefaultOrQueuedState) {
  // An open window and a pending end event would both add calls to the log, so their absence shows
  // that these two early exits come first.
  st32(kChar + CA::kCancelWindow, 1);
  st32(kChar + CA::kEventBits, 0x1);
  default_->returns(1);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Model", "Default"}));
  clear_calls();
  default_->returns(0);
  queued_->returns(1);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Model", "Default", "Queued"}));
}

TEST_F(PlungeImpactTest, CancelWindowExitsInOrder) {
  struct Case {
    int taken;  // 0..4: the first exit answering true
    Log log;
    int state;  // -1 = the exit set it itself
  };
  const Case cases[] = {
      {0, {"Action0"}, -1},
      {1, {"Action0", "Action1", "State"}, 17},
      {2, {"Action0", "Action1", "Stick", "State"}, 1},
      {3, {"Action0", "Action1", "Stick", "Select", "State"}, 55},
      {4, {"Action0", "Action1", "Stick", "Select", "Action3", "State"}, 65},
  };
  // Indexed by Case::taken, so the order must match the order in which the handler asks the
  // services.
  FakeGuestFunction* exits[] = {action0_, action1_, stick_, select_, action3_};
  for (const Case& k : cases) {
    clear_calls();
    // Exactly one exit accepts per case. Those before it are asked and refuse, and those after it
    // must not appear in the log.
    for (int i = 0; i < 5; ++i) exits[i]->returns(i == k.taken ? 1 : 0);
    st32(kChar + CA::kCancelWindow, 1);
    // The end event is pending as well, yet no Scale or Consume follows: a taken exit finishes the
    // frame before events are handled.
    st32(kChar + CA::kEventBits, 0x1);
    run(0);
    Log want{"Model", "Default", "Queued"};
    want.insert(want.end(), k.log.begin(), k.log.end());
    EXPECT_EQ(call_log(), want) << k.taken;
    if (k.state >= 0) {
      EXPECT_EQ(state_->call(0).args[0], static_cast<uint32_t>(k.state));
    }
  }
  // The calls left over are those of the last case, the one in which all five exits were asked, so
  // every argument can be checked here.
  EXPECT_EQ(action0_->call(0).args[0], 1u);
  EXPECT_EQ(action1_->call(0).args[0], 0u);  // held, not newly pressed
  EXPECT_EQ(select_->call(0).args[0], 0u);
  EXPECT_EQ(select_->call(0).arg_f32(1), 3.0f);
}

TEST_F(PlungeImpactTest, StickExitLimitsTheForwardSpeed) {
  stick_->returns(1);
  // The speed is clamped to 0 to 0.5 when the stick exit is taken: 0.75 comes down to 0.5, -0.25
  // goes up to 0, and values inside the range, ends included, are kept.
  const Floats in{0.75f, 0.5f, 0.25f, 0.0f, -0.25f};
  const Floats out{0.5f, 0.5f, 0.25f, 0.0f, 0.0f};
  for (size_t i = 0; i < in.size(); ++i) {
    st32(kChar + CA::kCancelWindow, 1);
    stf32(kChar + CA::kForwardSpeed, in[i]);
    run(0);
    EXPECT_EQ(ldf32(kChar + CA::kForwardSpeed), out[i]) << in[i];
  }
}

TEST_F(PlungeImpactTest, EndEventResetsScaleWithoutOpeningTheWindow) {
  // 0x9 is the end bit 0x1 together with 0x8. The end bit wins: the character's scale returns to
  // 1, action 0 is consumed, state 1 is requested, and the window stays shut.
  st32(kChar + CA::kEventBits, 0x9);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Model", "Default", "Queued", "Scale", "Consume", "State"}));
  EXPECT_EQ(scaled_.at(0), kScene);
  EXPECT_EQ(scales_.at(0), (Floats{1.0f, 1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(consume_->call(0).args[0], 0u);
  EXPECT_EQ(state_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kChar + CA::kCancelWindow), 0u);
}

TEST_F(PlungeImpactTest, SquashStepEasesAndQueries) {
  put_floats(kScene + CS::kScaleX, {0.5f, 1.0f, 2.0f});
  // A recognisable bit pattern in w, which the easing must hand on untouched.
  st32(kScene + CS::kScaleX + Vec4::kW, 0x12345678);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Model", "Default", "Queued", "Scale", "Masks", "Query"}));
  // y: 1 + (0.25 - 1) * 0.5; x: 0.5 + (1 - 0.5) * 0.25; z: 2 + (1 - 2) * 0.25.
  EXPECT_EQ((Floats{scales_.at(0)[0], scales_.at(0)[1], scales_.at(0)[2]}),
            (Floats{0.625f, 0.625f, 1.75f}));
  uint32_t w = 0;
  // Compared as raw bits, so the check is for an exact copy and not for numeric equality.
  std::memcpy(&w, &scales_.at(0)[3], 4);
  EXPECT_EQ(w, 0x12345678u);
  EXPECT_EQ(masks_->call(0).args[0], 0u);
  EXPECT_EQ(masks_->call(0).args[1], 0x200u);
  // The window's exits are not asked while it is shut.
  EXPECT_TRUE(action0_->calls().empty());
}

TEST_F(PlungeImpactTest, RestoreAndCancelEventsActInTheSameFrame) {
  put_floats(kScene + CS::kScaleX, {0.5f, 0.25f, 2.0f});
  // 0xC raises bits 0x4 and 0x8 in one frame. The exits are missing from the first log because the
  // window was still shut when the step tested it, before the events opened it.
  st32(kChar + CA::kEventBits, 0xC);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Model", "Default", "Queued", "Consume", "Scale"}));
  // Each towards 1 by half the distance; no object query while restoring.
  EXPECT_EQ((Floats{scales_.at(0)[0], scales_.at(0)[1], scales_.at(0)[2]}),
            (Floats{0.75f, 0.625f, 1.5f}));
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 1u);
  EXPECT_EQ(ld32(kChar + CA::kCancelWindow), 1u);
  // The next frame asks the window's exits before anything else.
  clear_calls();
  // The events are cleared, so what the second frame does comes from the stored sub-phase and
  // window alone. All exits refuse, and the restoring scale step still runs without Masks or
  // Query.
  st32(kChar + CA::kEventBits, 0);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Model", "Default", "Queued", "Action0", "Action1", "Stick",
                             "Select", "Action3", "Scale"}));
}

TEST_F(PlungeImpactTest, LeaveResetsScaleAndSetsTheFlag) {
  // Four values, so that w starts at 7 and its reset to 0 is visible.
  put_floats(kScene + CS::kScaleX, {0.5f, 0.25f, 2.0f, 7.0f});
  st8(kScene + CS::kTransformCurrent, 1);
  run(2);
  // The leave writes the scale straight into the scene object, so no Scale call is logged. It must
  // therefore clear kTransformCurrent itself, checked below.
  EXPECT_EQ(call_log(), (Log{"Flag1504"}));
  EXPECT_EQ((Floats{ldf32(kScene + CS::kScaleX), ldf32(kScene + CS::kScaleY),
                    ldf32(kScene + CS::kScaleZ), ldf32(kScene + CS::kScaleX + Vec4::kW)}),
            (Floats{1.0f, 1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(ld8(kScene + CS::kTransformCurrent), 0u);
  EXPECT_EQ(flag_->call(0).args[0], 1u);
  EXPECT_EQ(flag_->call(0).args[1], 0u);
  clear_calls();
  run(3);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace plunge_impact_state_test
