/*
 * Runs the animation setters against one object in guest memory and checks the calls they make and
 * the fields they leave. The engine functions the setters call are replaced by recording fakes, so
 * a test reads arguments and call order from the fakes and state from fixed offsets of the object.
 * The row setters are checked through one table; the paced ones build on a helper that predicts
 * the first draw of the shared random seed. The movement step adds fake virtual slots whose
 * answers steer its branches. Each fixture extends the one before it, so its SetUp has to run the
 * base SetUp first.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"

namespace animation_setters_test {

using objects6_fixture::kObj;

class AnimationSettersTest : public objects6_fixture::AnimObjectTest {
 protected:
  void SetUp() override {
    AnimObjectTest::SetUp();
    // pops gives the bytes of stack arguments the fake removes, four for each word. The object
    // travels in ecx and is not counted, so Bind and Notify with two arguments pop 8.
    request_ = &fake(guest_addr::GameObject_RequestAnimation, "Request").pops(4);
    restart_ = &fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
    notify_ = &fake(guest_addr::ListenerRegistry_NotifyGroup, "Notify").pops(8);
    // Six consecutive words fill the animation fields +1296 to +1316, each with a different ID, so
    // a setter reading the wrong field shows up as a wrong animation. For instance +1304 holds
    // 0x0900002A and +1316 holds 0x090000E0.
    put_words(kObj + 1296, {0x09000029, 0x09000002, 0x0900002A, 0x09000027, 0x0900003B, 0x090000E0});
    put_floats(guest_data::Float_30F8B4, {2.0f});
  }
  FakeGuestFunction *request_, *restart_, *bind_, *notify_;
};

// The expected outcome of one setter call. keep and set describe +1347 as (old & keep) | set and
// count only when state is true.
struct Row {
  GuestFn fn;
  int arg;           // 0 none, 1 value, 2 flag
  bool restart;
  uint32_t anim;
  uint32_t field;
  float value;       // what the field holds afterwards (from 9.0 before; 3.5 as the argument)
  uint32_t message;  // 0 none
  bool state;
  uint8_t keep, set;
  bool clears_target;
};

// Each row runs twice, with no group message bits and with all of them, so the notification is
// seen both withheld and sent. Rows without a message must stay silent both times.
TEST_F(AnimationSettersTest, EveryRow) {
  const Row rows[] = {
      {GameObjectP_RequestAnim16F, 1, false, 0x0900016F, 1440, 3.5f, 0, false, 0, 0, false},
      {GameObjectP_RestartAnim129Off, 0, true, 0x09000129, 1440, 0.0f, 0, false, 0, 0, false},
      {GameObjectP_RestartAnim129On, 0, true, 0x09000129, 1440, 1.0f, 0, false, 0, 0, false},
      {GameObjectP_RestartAnim1C6Off, 0, true, 0x090001C6, 1440, 0.0f, 0, false, 0, 0, false},
      {GameObjectP_RestartAnim1C6On, 0, true, 0x090001C6, 1440, 1.0f, 0, false, 0, 0, false},
      {GameObjectP_RestartAnim029, 0, true, 0x09000029, 1452, 0.0f, 0x100, true, 0x70, 0x31, false},
      {GameObjectP_RestartAnim029On, 0, true, 0x09000029, 1452, 1.0f, 0, true, 0x40, 0x01, false},
      {GameObjectP_RequestAnim0DF, 1, false, 0x090000DF, 1452, 3.5f, 0, true, 0x70, 0x18, false},
      {GameObjectP_RequestAnim0D3, 1, false, 0x090000D3, 1216, 3.5f, 0x400, true, 0x70, 0x14, false},
      {GameObjectP_RequestAnim062, 1, false, 0x09000062, 1440, 3.5f, 0, true, 0x70, 0, false},
      {GameObjectP_RequestAnim1316, 0, false, 0x090000E0, 1440, 0.0f, 0, true, 0x70, 0x02, false},
      {GameObjectP_RequestAnim003, 0, false, 0x09000003, 1440, 9.0f, 0, true, 0x70, 0, false},
      {GameObjectP_RequestAnim00D, 0, false, 0x0900000D, 1440, 9.0f, 0, true, 0x70, 0, false},
      {GameObjectP_RequestAnim1A7, 0, false, 0x090001A7, 1440, 0.0f, 0, true, 0x70, 0, false},
      {GameObjectP_RequestAnim1A7Value, 1, false, 0x090001A7, 1440, 3.5f, 0, true, 0x70, 0, true},
      {GameObjectP_RequestAnim1A6, 0, false, 0x090001A6, 1440, 9.0f, 0, true, 0x70, 0x14, false},
      {GameObjectP_RequestAnim061, 0, false, 0x09000061, 1440, 9.0f, 0, true, 0x70, 0, false},
      {GameObjectP_RequestAnim1312, 2, false, 0x0900003B, 1440, 0.0f, 0x200, true, 0x70, 0x02, false},
      {GameObjectP_RequestAnim03C, 2, false, 0x0900003C, 1440, 9.0f, 0x800, true, 0x70, 0x80, false},
      {GameObjectP_RequestAnim1316B, 0, false, 0x090000E0, 1440, 0.0f, 0, true, 0x78, 0x08, false},
      {GameObjectP_RequestAnim1316Value, 1, false, 0x090000E0, 1440, 3.5f, 0, true, 0x70, 0, true},
      {GameObjectP_RequestAnim135, 0, false, 0x09000135, 1440, 0.0f, 0, true, 0x78, 0x08, false},
  };
  int i = 0;
  for (const Row& r : rows) {
    for (uint16_t messages : {uint16_t{0}, uint16_t{0xFFFF}}) {
      SCOPED_TRACE(i);
      // The call records are dropped on each pass, because the counts of exactly one below refer
      // to this call alone.
      clear_calls();
      put_floats(kObj + r.field, {9.0f});
      st16(kObj + 1342, messages);
      // Guest memory is little-endian, so 0xFF00 at +1346 puts 0xFF into the byte +1347. With
      // every bit set beforehand, each bit a setter drops becomes visible.
      st16(kObj + 1346, 0xFF00);
      st16(kObj + 1348, 0xFFFF);
      st8(kObj + 560, 0xFF);
      // The flag argument 0x100 has a zero low byte, and the setters test only that byte, so the
      // flag rows take their normal animation here.
      int popped = r.arg == 0 ? call_this(r.fn, kObj) : r.arg == 1 ? call_this(r.fn, kObj, 3.5f) : call_this(r.fn, kObj, 0x100u);
      EXPECT_EQ(popped, r.arg == 0 ? 0 : 4);
      FakeGuestFunction* start = r.restart ? restart_ : request_;
      ASSERT_EQ(start->count(), 1u);
      EXPECT_EQ(start->call(0).args[0], r.anim);
      EXPECT_EQ(ldf32(kObj + r.field), r.value);
      ASSERT_EQ(bind_->count(), 1u);
      // The bind call gets the address of the field, not its value, and model entry 0.
      EXPECT_EQ(bind_->call(0).args[0], kObj + r.field);
      EXPECT_EQ(bind_->call(0).args[1], 0u);
      if (r.message != 0 && messages != 0) {
        ASSERT_EQ(notify_->count(), 1u);
        EXPECT_EQ(notify_->call(0).ecx, guest_data::ListenerRegistry);
        EXPECT_EQ(notify_->call(0).args[0], kObj);
        EXPECT_EQ(notify_->call(0).args[1], r.message);
      } else {
        EXPECT_EQ(notify_->count(), 0u);
      }
      // Starting from 0xFF, keep 0x40 and set 0x01 give 0x41, while keep 0x70 and set 0x31 give
      // 0x71.
      EXPECT_EQ(ld8(kObj + 1347), r.state ? ((0xFF & r.keep) | r.set) : 0xFF);
      EXPECT_EQ(ld16(kObj + 1348), r.state ? 0xAFu : 0xFFFFu);
      EXPECT_EQ(ld8(kObj + 560), r.clears_target ? 0xCF : 0xFF);
    }
    ++i;
  }
}

// A flag of 1 replaces the row's animation with 0x09000061 and suppresses the message, even though
// every group bit is set at +1342.
TEST_F(AnimationSettersTest, FlagRowsTakeTheAlternativeWithoutMessage) {
  st16(kObj + 1342, 0xFFFF);
  for (GuestFn fn : {GameObjectP_RequestAnim1312, GameObjectP_RequestAnim03C}) {
    clear_calls();
    EXPECT_EQ(call_this(fn, kObj, 1u), 4);
    EXPECT_EQ(request_->call(0).args[0], 0x09000061u);
    EXPECT_EQ(notify_->count(), 0u);
  }
}

// Both halfwords are zeroed before +1347 is written, so no earlier bit survives. Byte 0x31 at
// +1347 reads as 0x3100 from +1346, and any other idle animation gives 0x0100.
TEST_F(AnimationSettersTest, IdleRestartStartsTheStateBitsAfresh) {
  st16(kObj + 1346, 0xFFFF);
  st16(kObj + 1348, 0xFFFF);
  put_floats(kObj + 1452, {5.0f});
  call_this(GameObjectP_RestartIdleAnim, kObj);
  EXPECT_EQ(restart_->call(0).args[0], 0x09000029u);
  EXPECT_EQ(ldf32(kObj + 1452), 0.0f);
  EXPECT_EQ(bind_->call(0).args[0], kObj + 1452);
  EXPECT_EQ(ld16(kObj + 1346), 0x3100u);
  EXPECT_EQ(ld16(kObj + 1348), 0u);
  st32(kObj + 1296, 0x0900002A);
  call_this(GameObjectP_RestartIdleAnim, kObj);
  EXPECT_EQ(ld16(kObj + 1346), 0x0100u);
}

class PacedTest : public AnimationSettersTest {
 protected:
  // The first random value from the seed 0: seed 0x3C6EF35F, 0x1E3779AF x scale.
  float first_random(float scale) {
    // Multiplies in double and rounds to float once, as the setter does. With the scale
    // 4.656613e-10 the result is about 0.236. It only predicts a draw made while the seed is still
    // 0.
    return static_cast<float>(static_cast<double>(0x1E3779AF) * static_cast<double>(scale));
  }
};

// The seed staying 0 proves that a positive value costs no draw; the negative value then advances
// it exactly once. The repeat counter +968 must keep 0x11 instead of taking 0x22 from +972.
TEST_F(PacedTest, Restart137TakesAPositiveValueOrDrawsOnce) {
  st32(kObj + 968, 0x11);
  st32(kObj + 972, 0x22);
  put_floats(kObj + 1440, {7.0f});
  st16(kObj + 1346, 0xFF00);
  EXPECT_EQ(call_this(GameObjectP_RestartAnim137, kObj, 3.0f), 4);
  EXPECT_EQ(restart_->call(0).args[0], 0x09000137u);
  EXPECT_EQ(ldf32(kObj + 1452), 3.0f);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 0u);
  EXPECT_EQ(ldf32(kObj + 1440), 0.0f);
  EXPECT_EQ(ld32(kObj + 968), 0x11u);
  EXPECT_EQ(ld8(kObj + 1347), 0x71);
  EXPECT_EQ(bind_->call(0).args[0], kObj + 1452);
  EXPECT_EQ(call_this(GameObjectP_RestartAnim137, kObj, -1.0f), 4);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 0x3C6EF35Fu);
  EXPECT_EQ(ldf32(kObj + 1452), first_random(4.656613e-10f));
}

// Zero is not above zero, so the pace value is drawn. Slot 186 has to come before the restart, and
// the bind after it.
TEST_F(PacedTest, Restart0E4CopiesTheRepeatCounter) {
  auto& s186 = slot(186);
  st32(kObj + 972, 0x22);
  call_this(GameObjectP_RestartAnim0E4, kObj, 0.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot186", "Restart", "Bind"}));
  EXPECT_EQ(s186.count(), 1u);
  EXPECT_EQ(restart_->call(0).args[0], 0x090000E4u);
  EXPECT_EQ(ld32(kObj + 968), 0x22u);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 0x3C6EF35Fu);
}

// Unlike the paced restarts, this setter compares with zero for equality, so -2.0 is stored as
// given. The later match with the first random value also shows that the first call left the seed
// alone.
TEST_F(PacedTest, Request1308DrawsOnlyForZero) {
  auto& count = fake(guest_addr::GameObjectP_CountInGroup, "Count");
  st32(kObj + 1308, 0x09000027);
  st16(kObj + 1342, 0x0400);
  call_this(GameObjectP_RequestAnim1308, kObj, -2.0f);
  EXPECT_EQ(ldf32(kObj + 1216), -2.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Request", "Bind", "Notify", "Count"}));
  EXPECT_EQ(request_->call(0).args[0], 0x09000027u);
  EXPECT_EQ(notify_->call(0).args[1], 0x400u);
  EXPECT_EQ(ld8(kObj + 1347), 0x14);
  EXPECT_EQ(count.call(0).ecx, kObj);
  call_this(GameObjectP_RequestAnim1308, kObj, 0.0f);
  EXPECT_EQ(ldf32(kObj + 1216), first_random(4.656613e-10f));
}

// The value only selects the animation; +1440 is set to 0.0 in either case. A NaN is not less than
// zero and therefore takes the branch of the non-negative values.
TEST_F(PacedTest, RequestBySign) {
  put_floats(kObj + 1440, {4.0f});
  st16(kObj + 1346, 0x7F00);
  call_this(GameObjectP_RequestAnimBySign, kObj, -0.5f);
  EXPECT_EQ(request_->call(0).args[0], 0x09000062u);
  EXPECT_EQ(ldf32(kObj + 1440), 0.0f);
  EXPECT_EQ(ld8(kObj + 1347), 0x70);
  call_this(GameObjectP_RequestAnimBySign, kObj, std::nanf(""));
  EXPECT_EQ(request_->call(1).args[0], 0x09000061u);
}

// The scale of 2.0 comes from SetUp and differs from the usual one, so using the wrong scale would
// fail. Only bit 0x20 leaves +1348, turning 0xFFFF into 0xFFDF.
TEST_F(PacedTest, Request13EUsesTheSecondScale) {
  st16(kObj + 1348, 0xFFFF);
  st16(kObj + 1346, 0x5500);
  call_this(GameObjectP_RequestAnim13E, kObj, 0.0f);
  EXPECT_EQ(request_->call(0).args[0], 0x0900013Eu);
  EXPECT_EQ(ldf32(kObj + 1452), first_random(2.0f));
  EXPECT_EQ(ld16(kObj + 1348), 0xFFDFu);
  EXPECT_EQ(ld8(kObj + 1347), 0x55);
}

class StepTest : public PacedTest {
 protected:
  void SetUp() override {
    PacedTest::SetUp();
    // The second number is the bytes of stack arguments: 4 for a pointer or a single word, 16 for
    // the goal vector passed as four words. Slot 184 answers no unless a test changes it.
    goal_ = &slot(33, 4);
    s186_ = &slot(186);
    s184_ = &slot(184, 16).returns(0);
    s131_ = &slot(131).returns(0x131);
    s132_ = &slot(132).returns(0x132);
    s55_ = &slot(55, 4).returns(0x55);
  }
  FakeGuestFunction *goal_, *s186_, *s184_, *s131_, *s132_, *s55_;
};

// The triggered bit at +956 is tested after slots 33 and 186 have run but before the query and any
// animation.
TEST_F(StepTest, TriggeredHandsOverToSlot55) {
  st32(kObj + 956, 8);
  EXPECT_EQ(call_this(GameObjectP_StepAnim1300, kObj, 1.0f), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot33", "slot186", "slot55"}));
  EXPECT_EQ(s55_->call(0).args[0], 1u);
}

// Bit 0x10 of +1348 ends the step before slot 184 is asked, and the argument 1.0 gives way to the
// fixed 2.0.
TEST_F(StepTest, AlternateAnimationRunsWithTwo) {
  st16(kObj + 1348, 0x0010);
  call_this(GameObjectP_StepAnim1300, kObj, 1.0f);
  EXPECT_EQ(restart_->call(0).args[0], 0x0900002Au);
  EXPECT_EQ(ldf32(kObj + 1452), 2.0f);
  EXPECT_EQ(s184_->count(), 0u);
}

// With the query answering yes, a clear bit 0x1000 leads to slot 131 and a set one to animation B.
// With no, a clear bit gives animation A, 0x1000 alone gives B, and 0x3000 goes to slot 132.
TEST_F(StepTest, ChoosesByTheQueryAndTheStateBits) {
  struct Case {
    uint32_t answer;
    uint16_t bits;
    uint32_t anim;      // 0: handed over
    bool switched;
  };
  for (const Case& k : {Case{1, 0x1000, 0x0900002A, true}, Case{1, 0x0000, 0, false},
                        Case{0, 0x0000, 0x09000002, false}, Case{0, 0x3000, 0, false},
                        Case{0, 0x1000, 0x0900002A, true}}) {
    SCOPED_TRACE(k.bits);
    clear_calls();
    s184_->returns(k.answer);
    st16(kObj + 1346, k.bits);
    c.g_eax = 0;
    call_this(GameObjectP_StepAnim1300, kObj, 1.5f);
    if (k.anim == 0) {
      EXPECT_EQ(restart_->count(), 0u);
    } else {
      EXPECT_EQ(restart_->call(0).args[0], k.anim);
      EXPECT_EQ(ldf32(kObj + 1452), 1.5f);
      // The switched bit is set before the final state rewrite and survives because that rewrite
      // keeps 0x70. For bits 0x1000 the byte goes from 0x10 to 0x30 and ends as 0x31.
      EXPECT_EQ(ld8(kObj + 1347) & 0x20, k.switched ? 0x20 : 0);
      EXPECT_EQ(ld8(kObj + 1347) & 0x01, 1);
    }
  }
}

}  // namespace animation_setters_test
