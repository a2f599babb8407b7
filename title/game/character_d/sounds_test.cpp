/*
 * Runs CharacterD_UpdateSounds on a character laid out in guest memory and checks which sound
 * calls it makes. The fixture writes the pointers, ids and float constants the update reads, and
 * puts fakes behind the sound functions and two model vtable slots. A test sets the velocity,
 * flags or fake results, calls the update one or more times and then reads the recorded calls.
 * Fake call counts and the recorded values add up over the updates of one test, so later
 * expectations include earlier updates unless the values are cleared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace sounds_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kModelVtable = 0x531000;
constexpr uint32_t kFn = 0x600000;

// The list is kept as its offset from the character, so the list object at kChar + 4916 is
// recorded as 4916. The kind tells the two setters apart, since both take one plain value.
struct ValueCall {
  uint32_t list;
  int kind;  // 1 SetValueAll, 2 SetValueAll2
  uint32_t value;
};

class SoundsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kChar + 4908, kModel);
    put_object(kModel, kModelVtable);
    // Vtable entries are four bytes wide, so slot 15 is at +60 and slot 16 at +64. They point at
    // addresses that the fakes below take over, which lets the update's virtual calls land there.
    st32(kModelVtable + 4 * 15, kFn + 0x15);
    st32(kModelVtable + 4 * 16, kFn + 0x16);
    // These two words become the sound ids of the third and fourth loops. They differ so that a
    // test can tell which field each list took its id from.
    st32(kModel + 448, 0x1AF00448);
    st32(kModel + 440, 0x1AF00440);
    st32(guest_data::SoundQueueObject, 0x5F0000);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatHundred, {100.0f});
    put_floats(guest_data::Float_31D7CC, {10.0f});
    put_floats(guest_data::Float_31D7C8, {1000.0f});
    put_floats(guest_data::Float_318A4C, {3000.0f});
    // The air timer test depends on these small values: one update brings the timer to 0.5, and
    // the third update is the first to send the 0.
    put_floats(guest_data::FloatFive, {1.0f});
    put_floats(guest_data::BaseOverFrameRate, {0.5f});
    listed_ = &fake(guest_addr::Sound_IsIdListed, "IsBankLoaded").returns(1);
    // The list at +4916 reports its sound as playing whatever active_ holds. The others report
    // active_, which starts at 0, so by default three of the four loops need a restart.
    id_active_ = &fake(guest_addr::SoundList_IsIdActive, "IsIdActive").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx == kChar + 4916 ? 1 : active_; });
    stop_ = &fake(guest_addr::SoundList_Stop, "Stop").pops(4);
    // The third argument points to a block in guest memory. Its first and fourth words are checked
    // during the call, because the caller may reuse that memory before the test body looks at the
    // recorded arguments.
    start_ = &fake(guest_addr::SoundQueue_StartOnList, "StartOnList").pops(20).does(
        [](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(ld32(k.args[2]), 0u);
          EXPECT_EQ(ld32(k.args[2] + 12), 0u);
        });
    slot15_ = &fake(kFn + 0x15, "SetVector").pops(4);
    // The vector is returned through the caller's buffer, whose address also comes back in EAX. It
    // reads v_ at call time, so a test can change the velocity between updates.
    fake(kFn + 0x16, "GetVelocity").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      for (int i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, v_[i]);
      g.g_eax = k.args[0];
    });
    send_ = &fake(guest_addr::SoundList_SendCmd30, "Send").pops(8);
    fake(guest_addr::SoundList_SetValueAll, "SetValue").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { values_.push_back({k.ecx - kChar, 1, k.args[0]}); });
    fake(guest_addr::SoundList_SetValueAll2, "SetValue2").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { values_.push_back({k.ecx - kChar, 2, k.args[0]}); });
    any_active_ = &fake(guest_addr::SoundList_IsAnyActive, "IsAnyActive").returns(0);
    start_at_ = &fake(guest_addr::Sound_StartOnListAtObject, "StartAtObject").pops(8);
  }
  // Packs kind and value into one number so that a plain vector comparison checks both and their
  // order. Kind 2 with value 17000 gives 217000; this stays unambiguous while values are below
  // 100000.
  std::vector<uint32_t> values_for(uint32_t list) {
    std::vector<uint32_t> out;
    for (const auto& v : values_) {
      if (v.list == list) out.push_back(v.kind * 100000 + v.value);
    }
    return out;
  }
  float v_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t active_ = 0;
  std::vector<ValueCall> values_;
  FakeGuestFunction* listed_ = nullptr;
  FakeGuestFunction* id_active_ = nullptr;
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* start_ = nullptr;
  FakeGuestFunction* slot15_ = nullptr;
  FakeGuestFunction* send_ = nullptr;
  FakeGuestFunction* any_active_ = nullptr;
  FakeGuestFunction* start_at_ = nullptr;
};

TEST_F(SoundsTest, RestartsTheLoopsThatEnded) {
  // call_this yields the bytes of arguments the callee pops, so 0 means that the update takes
  // nothing on the stack.
  EXPECT_EQ(call_this(CharacterD_UpdateSounds, kChar), 0);
  EXPECT_EQ(listed_->call(0).args[0], 0x1AE00027u);
  ASSERT_EQ(id_active_->calls().size(), 4u);
  EXPECT_EQ(id_active_->call(0).args[0], 0x1AF000A7u);
  EXPECT_EQ(id_active_->call(1).args[0], 0x1AF000A8u);
  EXPECT_EQ(id_active_->call(2).args[0], 0x1AF00448u);
  EXPECT_EQ(id_active_->call(3).args[0], 0x1AF00440u);
  // The first list still plays; the other three are stopped (forced) and started again.
  ASSERT_EQ(start_->calls().size(), 3u);
  EXPECT_EQ(stop_->call(0).ecx, kChar + 4924);
  EXPECT_EQ(stop_->call(0).args[0], 1u);
  EXPECT_EQ(start_->call(0).ecx, kChar + 4924);
  EXPECT_EQ(start_->call(0).args[0], 0x1AF000A8u);
  EXPECT_EQ(start_->call(0).args[1], kScene + 200);
  EXPECT_EQ(start_->call(0).args[3], 0u);
  EXPECT_EQ(start_->call(0).args[4], 0u);
  EXPECT_EQ(start_->call(2).ecx, kChar + 4940);
  EXPECT_EQ(start_->call(2).args[0], 0x1AF00440u);
}

TEST_F(SoundsTest, StartsNeedTheQueueTheBankAndNoMute) {
  // A non-zero byte here holds back the bank check and the loop starts, but the four position
  // sends still happen.
  st8(kChar + 4912, 1);
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(listed_->calls().size(), 0u);
  EXPECT_EQ(id_active_->calls().size(), 0u);
  EXPECT_EQ(send_->calls().size(), 4u);  // the updates go on
  st8(kChar + 4912, 0);
  listed_->returns(0);
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(id_active_->calls().size(), 0u);
  // The queue is tested before the bank. The single bank check counted below is from the second
  // update, so this third one added none.
  st32(guest_data::SoundQueueObject, 0);
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(listed_->calls().size(), 1u);
}

TEST_F(SoundsTest, ValuesFromTheVelocityLength) {
  v_[1] = 5.0f;  // ignored: components 0 and 2 are zero
  v_[3] = 2.0f;  // L = 2: a = 20, b = 2000 -> 17000, c = 6000 -> 10000
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(values_for(4916), (std::vector<uint32_t>{200000 + 17000, 100000 + 20}));
  EXPECT_EQ(values_for(4924), (std::vector<uint32_t>{200000 + 10000, 100000 + 20}));
  values_.clear();
  v_[0] = 0.03f;
  v_[1] = 0.0f;
  v_[3] = 0.04f;  // L = 0.0499999989 at 53 bits: b and c fall just short of 50 and 150
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(values_for(4916), (std::vector<uint32_t>{200000 + 49, 100000 + 0}));
  EXPECT_EQ(values_for(4924), (std::vector<uint32_t>{200000 + 149, 100000 + 0}));
  values_.clear();
  v_[0] = 30.0f;  // a above 100 becomes 100
  call_this(CharacterD_UpdateSounds, kChar);
  // Each list gets its kind 2 value first and its kind 1 value second, so index 1 is a. Here L is
  // about 30 and a about 300, which is cut to 100.
  EXPECT_EQ(values_for(4916)[1], 100000u + 100);
}

// b = L x 1000 and c = L x 3000 reach the conversion from the x87 stack: with L = 0.7f they are
// 699.99998... and 2099.99996... at 53 bits, but 700 and 2100 once rounded to 24 bits. a = L x 10
// is kept as a float (7.0 either way). Worked out with exact products rounded to 53 or 24 bits.
TEST_F(SoundsTest, SecondValuesAreTruncatedUnrounded) {
  struct Case {
    uint16_t cw;
    uint32_t b, c;
  };
  // The precision bits of the control word, 8 and 9, are clear in 0x007F, which selects 24-bit
  // steps and gives 700 and 2100. The 0x037F case keeps enough digits for truncation to give 699
  // and 2099.
  for (const Case& k : {Case{0x037F, 699, 2099}, Case{0x007F, 700, 2100}}) {
    c.g_fpu_cw = k.cw;
    values_.clear();
    v_[0] = 0.7f;
    call_this(CharacterD_UpdateSounds, kChar);
    EXPECT_EQ(values_for(4916), (std::vector<uint32_t>{200000 + k.b, 100000 + 7})) << k.cw;
    EXPECT_EQ(values_for(4924), (std::vector<uint32_t>{200000 + k.c, 100000 + 7})) << k.cw;
  }
}

TEST_F(SoundsTest, OneFrameRequestAndAirTimer) {
  // The byte is a request that lasts one update: list +4932 gets 100 once, the byte is cleared,
  // and the next three updates send 0.
  st8(kChar + 4964, 1);
  v_[2] = 1.0f;  // a = 10
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(values_for(4932), (std::vector<uint32_t>{100000 + 100}));
  EXPECT_EQ(ld8(kChar + 4964), 0u);
  // In the air the +4940 list gets nothing until the timer passes the limit, then 0.
  EXPECT_EQ(values_for(4940), (std::vector<uint32_t>{}));
  EXPECT_EQ(ldf32(guest_data::CharacterDAirTimer), 0.5f);
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(values_for(4940), (std::vector<uint32_t>{}));
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(values_for(4940), (std::vector<uint32_t>{100000 + 0}));
  // On the ground: the first value, and the timer restarts.
  st8(kModel + 346, 1);
  // With L = 1 the first value is 1 x 10 = 10, and on the ground it goes to list +4940 as well.
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(values_for(4940), (std::vector<uint32_t>{100000 + 0, 100000 + 10}));
  EXPECT_EQ(ld32(guest_data::CharacterDAirTimer), 0u);
  EXPECT_EQ(values_for(4932), (std::vector<uint32_t>{100000 + 100, 100000 + 0, 100000 + 0, 100000 + 0}));
}

TEST_F(SoundsTest, UpdatesSendThePublishedPositionAndVelocity) {
  call_this(CharacterD_UpdateSounds, kChar);
  ASSERT_EQ(send_->calls().size(), 4u);
  std::vector<uint32_t> lists;
  for (const auto& k : send_->calls()) {
    lists.push_back(k.ecx - kChar);
    EXPECT_EQ(k.args[0], kModel + 104);
  }
  // The order is fixed, and the action list at +4956 is absent while its flag is clear.
  EXPECT_EQ(lists, (std::vector<uint32_t>{4916, 4924, 4932, 4940}));
}

TEST_F(SoundsTest, ResetNeedsTheFlagOutsideMode1) {
  st8(kModel + 8, 1);
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(slot15_->calls().size(), 1u);
  // With this word at 1 the model's flag no longer leads to a slot 15 call, so the count stays at
  // the one from the first update.
  st32(kChar + 4968, 1);
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(slot15_->calls().size(), 1u);
}

TEST_F(SoundsTest, ActionSoundFollowsTheFlag) {
  st8(guest_data::CharacterDActionFlag, 1);
  call_this(CharacterD_UpdateSounds, kChar);
  ASSERT_EQ(start_at_->calls().size(), 1u);
  EXPECT_EQ(start_at_->call(0).ecx, kChar + 4956);
  EXPECT_EQ(start_at_->call(0).args[0], 0x1AF006CBu);
  EXPECT_EQ(start_at_->call(0).args[1], kScene);
  EXPECT_EQ(send_->calls().back().ecx, kChar + 4956);
  // An action sound that is already playing must not be started again, so the start count stays at
  // 1 although the flag is still set.
  any_active_->returns(1);
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(start_at_->calls().size(), 1u);
  st8(guest_data::CharacterDActionFlag, 0);
  // The loops that are not playing are stopped through the same fake on each update, so only stops
  // on the action list may be counted.
  auto action_stops = [&] {
    size_t n = 0;
    for (const auto& k : stop_->calls()) n += k.ecx == kChar + 4956 ? 1 : 0;
    return n;
  };
  EXPECT_EQ(action_stops(), 0u);
  call_this(CharacterD_UpdateSounds, kChar);
  EXPECT_EQ(action_stops(), 1u);
  EXPECT_EQ(stop_->calls().back().args[0], 1u);
}

}  // namespace sounds_test
