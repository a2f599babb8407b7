/*
 * Runs the hit, state-entry, idle start-up and notification routines of behaviour objects on a
 * small hand-built piece of guest memory. Their callees are replaced by fakes that log calls and
 * arguments, so a test can check the order of the calls, what was passed and which object words
 * changed. The tests share one object layout: +588 holds the event, +952 and +1220 hold flags,
 * +956 the state, +740 the push and +1212 the value that goes with an animation. Memory persists
 * between loop passes, so loops that read the log clear it and rewrite the words under test first.
 */
#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace behaviour_reactions_test {

// Guest addresses picked for the tests. They lie far enough apart that the largest offset used on
// the object, +1220, cannot run into the scene node 0x10000 above it.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kHit = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kCharacter = 0x540000;
constexpr uint32_t kCharVtable = 0x541000;
// Code addresses rather than data: a fake is registered at each one, and the vtables are made to
// point at them.
constexpr uint32_t kSlot32 = 0x550000;
constexpr uint32_t kCharSlot121 = 0x550010;
constexpr float kPi = 3.14159265f;

// The pops value is the number of argument bytes a callee removes from the guest stack. It has to
// match the arguments pushed, or the stack pointer is off when the tested routine returns.
class BehaviourReactionsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // These constants live in guest memory, so each must be seeded with the value the expected
    // results are worked out from, such as the clock of 88 that FaceHitTurnsTowardsThePush finds
    // again at +940.
    stf32(guest_data::FloatPi, kPi);
    stf32(guest_data::FloatQuarterPi, kPi / 4);
    stf32(guest_data::Float_2F61A0, 3.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::GameClock, 88.0f);
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "EntryValue").pops(8);
    exit_ = &fake(guest_addr::BehaviourObject_RunExitSequence, "Exit").pops(8);
  }
  FakeGuestFunction* request_;
  FakeGuestFunction* entry_;
  FakeGuestFunction* exit_;
};

// Each entry must clear the event, store its value at +1212, set the state and pass the address of
// +1212 with index 0 to the entry call. Only the state 20 entry takes its value from the caller,
// so it alone pops 4 bytes. 0.625 is exact in binary, which allows an equality check.
TEST_F(BehaviourReactionsTest, StateEntries) {
  struct Case {
    GuestFn fn;
    bool takes_value;
    float param;
    uint32_t animation;
    uint32_t state;
  };
  for (const Case& k : {Case{BehaviourObject_EnterState18, false, 1.0f, 0x09000025u, 18},
                        Case{BehaviourObject_EnterState20, true, 0.625f, 0x09000134u, 20},
                        Case{BehaviourObject_EnterState22, false, 0.0f, 0x09000002u, 22}}) {
    clear_calls();
    // The event and the value start out different from what is expected, so the checks below
    // cannot pass on words the routine left alone.
    st32(kObj + 588, 0x16000004);
    stf32(kObj + 1212, 9.0f);
    int popped = k.takes_value ? call_this(k.fn, kObj, 0.625f) : call_this(k.fn, kObj);
    EXPECT_EQ(popped, k.takes_value ? 4 : 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "EntryValue"}));
    EXPECT_EQ(request_->calls().back().args[0], k.animation);
    EXPECT_EQ(entry_->calls().back().args[0], kObj + 1212);
    EXPECT_EQ(entry_->calls().back().args[1], 0u);
    EXPECT_EQ(ldf32(kObj + 1212), k.param);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(ld32(kObj + 956), k.state);
  }
}

// The hit's flag word at +64 goes on unchanged as the first argument of the exit sequence. Bit 17
// is added to +952 without losing what was there: 0x1 becomes 0x20001.
TEST_F(BehaviourReactionsTest, ExitOnHitRunsTheExitSequence) {
  st32(kHit + 64, 0x80011);
  st32(kObj + 952, 0x1);
  EXPECT_EQ(call_this(BehaviourObject_ExitOnHit, kObj, kHit), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(exit_->call(0).ecx, kObj);
  EXPECT_EQ(exit_->call(0).args[0], 0x80011u);
  EXPECT_EQ(exit_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObj + 952), 0x20001u);
}

TEST_F(BehaviourReactionsTest, FaceHitTurnsTowardsThePush) {
  // The wrap answers the angle brought into (-pi, pi].
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    // std::remainder rounds to the nearest multiple, so 2 pi comes out near 0 and 5.18 near -1.11.
    g.fpush(std::remainder(static_cast<double>(k.arg_f32(0)), 2 * std::numbers::pi));
  });
  // Push (x, z) with the yaw 0: a = atan2(x, z) + pi.
  struct Case {
    float x, z, yaw;
    float param;
  };
  // The value is 1 when the wrapped angle lies within a quarter of pi, about 0.785, of zero. Push
  // (0, -1) gives pi + pi, which wraps to about 0, so 1. Push (0, 1) gives pi, so 0. Push (1,
  // -0.5) wraps to about -1.11, outside, and (0.9, -1) to about -0.73, just inside. A yaw of 0.5
  // turns the first case to -0.5, still inside.
  for (const Case& k : {Case{0, -1, 0, 1.0f}, Case{0, 1, 0, 0.0f}, Case{1, -0.5f, 0, 0.0f}, Case{0.9f, -1, 0, 1.0f},
                        Case{0, -1, 0.5f, 1.0f}}) {
    clear_calls();
    // The 5 and 6 sit in y and w, which must not influence the angle.
    put_floats(kObj + 740, {k.x, 5, k.z, 6});
    stf32(kScene + 220, k.yaw);
    st32(kObj + 588, 0x16000004);
    EXPECT_EQ(call_this(BehaviourObject_FaceHitAndEnterState18, kObj), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Wrap", "Request", "EntryValue"}));
    // The sum with pi is rounded to float before the yaw is taken off, so the expected value
    // follows the same rounding steps; the tolerance covers the last float conversion.
    double want = static_cast<double>(static_cast<float>(std::atan2(static_cast<double>(k.x), static_cast<double>(k.z)) +
                                                         static_cast<double>(kPi))) -
                  static_cast<double>(k.yaw);
    EXPECT_NEAR(wrap.calls().back().arg_f32(0), want, 1e-6) << k.x << " " << k.z;
    EXPECT_EQ(ldf32(kObj + 1212), k.param) << k.x << " " << k.z << " " << k.yaw;
    // The state is 18 as with the plain entry, but the animation is another one, 0x09000028 in
    // place of 0x09000025.
    EXPECT_EQ(request_->calls().back().args[0], 0x09000028u);
    EXPECT_EQ(ldf32(kObj + 936), 1.5f);
    EXPECT_EQ(ldf32(kObj + 940), 88.0f);
    EXPECT_EQ(ld32(kObj + 588), 0u);
    EXPECT_EQ(ld32(kObj + 956), 18u);
  }
  // A wrapped angle of exactly a quarter turn, or a NaN, does not count as facing.
  for (float w : {kPi / 4, -kPi / 4, std::nanf("")}) {
    fake(guest_addr::WrapAngle, "Wrap").returns_st0(static_cast<double>(w));
    stf32(kObj + 1212, 7.0f);
    call_this(BehaviourObject_FaceHitAndEnterState18, kObj);
    EXPECT_EQ(ldf32(kObj + 1212), 0.0f);
  }
}

// An ordinary hit writes x and z times the seeded 3: 0.5 becomes 1.5 and -2 becomes -6, while y
// and w keep their 7. A hit with flag 0x80000 must change nothing and call nothing. Both answer 2.
TEST_F(BehaviourReactionsTest, ReceiveHitPushScalesThePushUnlessWeak) {
  fake(guest_addr::WrapAngle, "Wrap").returns_st0(0.0);
  put_floats(kHit + 24, {0.5f, 9, -2.0f});
  for (uint32_t flags : {0x0u, 0x80000u}) {
    clear_calls();
    st32(kHit + 64, flags);
    put_floats(kObj + 740, {7, 7, 7, 7});
    st32(kObj + 956, 2);
    EXPECT_EQ(call_this(BehaviourObject_ReceiveHitPush, kObj, kHit), 4);
    EXPECT_EQ(c.g_eax, 2u);
    if (flags == 0) {
      EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1.5f, 7, -6.0f, 7}));
      EXPECT_EQ(ld32(kObj + 956), 18u);
    } else {
      EXPECT_TRUE(call_log().empty());
      EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{7, 7, 7, 7}));
      EXPECT_EQ(ld32(kObj + 956), 2u);
    }
  }
}

// With 0x400 clear at +1220, the check and then the start may each end the reaction by a non-zero
// answer, and no push is written. With 0x400 set neither is called, although both are primed to
// answer 1. The push factor is 2, or 1 for a hit with 0x80000.
TEST_F(BehaviourReactionsTest, ReactToHitWithPush) {
  auto& check = fake(guest_addr::BehaviourObject_CheckTimerOnHit, "Check").pops(4);
  auto& start = fake(guest_addr::BehaviourObject_StartHitTimers, "Start").pops(4);
  put_floats(kHit + 24, {0.5f, 9, -2.0f});
  struct Case {
    uint32_t wandering;
    uint32_t check_al, start_al;
    uint32_t hit_flags;
    std::vector<std::string> log;
    float k;  // 0: no push
  };
  const std::vector<Case> cases = {
      {0, 1, 0, 0, {"Check"}, 0},
      {0, 0, 1, 0, {"Check", "Start"}, 0},
      {0, 0, 0, 0, {"Check", "Start", "Exit"}, 2.0f},
      {0x400, 1, 1, 0x80000, {"Exit"}, 1.0f},
      {0x400, 1, 1, 0, {"Exit"}, 2.0f},
  };
  for (const Case& k : cases) {
    clear_calls();
    // The upper 24 bits are set on purpose: the answer counts in AL alone, and code testing the
    // whole of EAX would take a zero answer for a yes.
    check.returns(0xFFFFFF00u | k.check_al);
    start.returns(0xFFFFFF00u | k.start_al);
    st32(kObj + 1220, k.wandering);
    st32(kHit + 64, k.hit_flags);
    put_floats(kObj + 740, {7, 7, 7, 7});
    st32(kObj + 952, 0);
    EXPECT_EQ(call_this(BehaviourObject_ReactToHitWithPush, kObj, kHit), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(call_log(), k.log);
    if (k.k != 0) {
      // Unlike ReceiveHitPush, this path sets y and w to 0. With factor 2 the push is (1, 0, -4,
      // 0).
      EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{0.5f * k.k, 0, -2.0f * k.k, 0}));
      EXPECT_EQ(ld32(kObj + 952), 0x20000u);
      EXPECT_EQ(exit_->calls().back().args[0], k.hit_flags);
    } else {
      EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{7, 7, 7, 7}));
      EXPECT_EQ(ld32(kObj + 952), 0u);
      EXPECT_EQ(check.calls().back().args[0], kHit);
    }
  }
}

TEST_F(BehaviourReactionsTest, SendPositionOnlyWhenWandering) {
  put_words(kVtable, {});
  // Vtable slots are 4 bytes wide, so slot 32 lies at +128 and slot 121 of the character at +484.
  st32(kVtable + 4 * 32, kSlot32);
  st32(kCharacter, kCharVtable);
  st32(kCharVtable + 4 * 121, kCharSlot121);
  st32(guest_data::ActiveCharacter, kCharacter);
  put_floats(kScene + 200, {1, 2, 3, 4});
  fake(kSlot32, "Word").returns(0x1234);
  std::vector<float> sent;
  // The record is copied out while the call runs, because its memory need not hold it once the
  // routine has returned. The position is expected 24 bytes in, after a first word of 0.
  auto& msg = fake(kCharSlot121, "Message").pops(24).does([&](GuestContext&, const FakeCall& k) {
    sent = floats_at(k.args[3] + 24, 4);
    EXPECT_EQ(ld32(k.args[3]), 0u);
  });
  st32(kObj + 1220, 0);
  EXPECT_EQ(call_this(BehaviourObject_SendPositionIfWandering, kObj, 0x99u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 1220, 0x400);
  // The stack pointer must come back to this value after the 24 bytes of message arguments and the
  // routine's own 4 have been popped.
  uint32_t esp0 = c.g_esp;
  EXPECT_EQ(call_this(BehaviourObject_SendPositionIfWandering, kObj, 0x99u), 4);
  EXPECT_EQ(c.g_esp, esp0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Word", "Message"}));
  const FakeCall& m = msg.call(0);
  EXPECT_EQ(m.ecx, kCharacter);
  EXPECT_EQ(m.args[0], 0x20u);
  EXPECT_EQ(m.args[1], 0u);
  EXPECT_EQ(m.args[2], 1u);
  EXPECT_EQ(m.args[4], 0x1234u);
  EXPECT_EQ(m.args[5], 0u);
  EXPECT_EQ(sent, (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(BehaviourReactionsTest, NotifyThenPoolRecordJumpsToTheBase) {
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Notify").pops(12);
  auto& pool = fake(guest_addr::BehaviourObject_PostPoolRecord, "Pool").returns(0x55);
  for (uint32_t flags : {0x40u, 0x0u}) {
    clear_calls();
    st32(kObj + 952, flags);
    EXPECT_EQ(call_this(BehaviourObject_NotifyThenPoolRecord, kObj), 0);
    EXPECT_EQ(c.al(), 0x55u);
    EXPECT_EQ(pool.calls().back().ecx, kObj);
    // The base routine sees the test's own return address, which proves a jump rather than a call.
    // Its answer in AL therefore reaches the caller untouched.
    EXPECT_EQ(pool.calls().back().ret, kTestReturn);
    if (flags != 0) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Notify", "Pool"}));
      EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
      EXPECT_EQ(notify.call(0).args[0], kObj);
      EXPECT_EQ(notify.call(0).args[1], 1u);
      EXPECT_EQ(notify.call(0).args[2], 0u);
    } else {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"Pool"}));
    }
  }
}

TEST_F(BehaviourReactionsTest, IdleStartUps) {
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "GroupMask").pops(8);
  auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
  auto& s11 = fake(guest_addr::BehaviourObject_EnterState11, "State11").pops(8);
  struct Case {
    GuestFn fn;
    bool scene;
    uint32_t f952;
    uint32_t want_flags;
    uint32_t want980;
    uint32_t want1220;
  };
  // Group 1 ignores bit 0x20 of +952 and keeps +1220 as it was. Group 2 turns that bit into bit 0
  // of +980, so 0x2 becomes 0x3, and clears 0x400 from +1220, so 0x401 becomes 0x1.
  for (const Case& k : {Case{BehaviourObject_StartIdleGroup1, true, 0x20, 0x66, 0x2, 0x401},
                        Case{BehaviourObject_StartIdleGroup1, false, 0, 0x66, 0x2, 0x401},
                        Case{BehaviourObject_StartIdleGroup2, true, 0x20, 0x8CC, 0x3, 0x1},
                        Case{BehaviourObject_StartIdleGroup2, true, 0, 0x8CC, 0x2, 0x1}}) {
    clear_calls();
    st32(kObj + 4, k.scene ? kScene : 0);
    st32(kObj + 952, k.f952);
    st32(kObj + 980, 0x2);
    st32(kObj + 1220, 0x401);
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    std::vector<std::string> want = {"Ensure", "SetFlags", "State11"};
    // Without a scene node the group mask call drops out; the other three calls keep their order.
    if (k.scene) want.insert(want.begin(), "GroupMask");
    EXPECT_EQ(call_log(), want);
    if (k.scene) {
      EXPECT_EQ(mask.calls().back().ecx, kScene);
      EXPECT_EQ(mask.calls().back().args[0], guest_data::AssetManager);
      EXPECT_EQ(mask.calls().back().args[1], 1u);
    }
    EXPECT_EQ(ensure.calls().back().args[2], 0x0200005Fu);
    EXPECT_EQ(ensure.calls().back().args[3], 0x0100000Du);
    EXPECT_EQ(flags.calls().back().args[0], k.want_flags);
    // 0x7F7FFFFF is the largest finite float.
    EXPECT_EQ(s11.calls().back().arg_f32(0), std::bit_cast<float>(0x7F7FFFFFu));
    EXPECT_EQ(ld32(kObj + 980), k.want980);
    EXPECT_EQ(ld32(kObj + 1220), k.want1220);
  }
}

// The node word at +16 decides: at zero not even the stream is fetched. Otherwise the mask 0x20
// and the address of +952 are passed, so the serializer works on the object's word in place.
TEST_F(BehaviourReactionsTest, SerializeFlagBit5OnlyWithANode) {
  constexpr uint32_t kStream = 0x560000;
  fake(guest_addr::GetBitStream, "Stream").returns(kStream);
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(GameObject_SerializeFlagBit5, kObj), 0);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 16, 0x570000);
  EXPECT_EQ(call_this(GameObject_SerializeFlagBit5, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stream", "Bits"}));
  EXPECT_EQ(bits.call(0).ecx, kStream);
  EXPECT_EQ(bits.call(0).args[0], 0x20u);
  EXPECT_EQ(bits.call(0).args[1], kObj + 952);
}

}  // namespace behaviour_reactions_test
