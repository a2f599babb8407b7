/*
 * Tests the spawner's step and destructor against a faked timer, object lookup and creation call.
 * The timer's answer in AL drives the step: state 0 creates an object and goes to 1, state 1 marks
 * that object and goes back to 0. The tests follow the serial ID at +1036, which links the two
 * halves and tells the destructor whether anything is left to mark.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace periodic_spawner_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMade = 0x520000;

class PeriodicSpawnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {1, 2, 3, 4});
    put_floats(kScene + 216, {5, 6, 7, 8});
    // Wait 3 and lifetime 7 differ, so a timer restarted from the wrong field would show.
    put_floats(kObj + 1020, {3.0f, 7.0f});
    put_words(kObj + 1028, {0x01000042, 0x9});
    stf32(guest_data::GameClock, 12.0f);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer");
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8);
    // Copies the twelve argument words from the guest stack during the call; the +4 skips the
    // return address.
    create_ = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext&, const FakeCall& k) {
      words_.clear();
      for (uint32_t i = 0; i < 12; ++i) words_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    // The serial ID that the step must read from the new object and keep at +1036.
    st32(kMade + 8, 0x777);
  }
  FakeGuestFunction* timer_;
  FakeGuestFunction* find_;
  FakeGuestFunction* create_;
  std::vector<uint32_t> words_;
};

TEST_F(PeriodicSpawnerTest, CreatesWhenTheWaitRunsOut) {
  for (uint32_t made : {kMade, 0u}) {
    clear_calls();
    timer_->returns(1);
    create_->returns(made);
    st32(kObj + 956, 0);
    // An old ID shows both outcomes: a created object replaces it with 0x777, a failed creation
    // leaves 0x555.
    st32(kObj + 1036, 0x555);
    EXPECT_EQ(call_this(PeriodicSpawnerObject_Step, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer", "Create"}));
    EXPECT_EQ(timer_->call(0).ecx, kObj + 936);
    EXPECT_EQ(words_, (std::vector<uint32_t>{0x01000042, 0x9, bits(1), bits(2), bits(3), bits(4), bits(5), bits(6),
                                             bits(7), bits(8), 0, bits(1.0f)}));
    EXPECT_EQ(ld32(kObj + 1036), made != 0 ? 0x777u : 0x555u);
    // Remaining time and clock: the lifetime of 7 starts at clock 12 even when nothing was
    // created.
    EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{7.0f, 12.0f}));
    EXPECT_EQ(ld32(kObj + 956), 1u);
  }
}

TEST_F(PeriodicSpawnerTest, MarksTheCreatedObjectWhenItsTimeIsUp) {
  // When the lookup fails the object's flags and the ID stay as they were, but the state and timer
  // still move on.
  for (uint32_t found : {kMade, 0u}) {
    clear_calls();
    timer_->returns(1);
    find_->returns(found);
    st32(kMade + 552, 0x1);
    st32(kObj + 956, 1);
    st32(kObj + 1036, 0x777);
    EXPECT_EQ(call_this(PeriodicSpawnerObject_Step, kObj), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer", "Find"}));
    EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
    EXPECT_EQ(find_->call(0).args[0], 0x777u);
    EXPECT_EQ(find_->call(0).args[1], 0u);
    // The mark 0x20 is added to the bit already there: 0x1 becomes 0x21.
    EXPECT_EQ(ld32(kMade + 552), found != 0 ? 0x21u : 0x1u);
    EXPECT_EQ(ld32(kObj + 1036), found != 0 ? 0u : 0x777u);
    EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{3.0f, 12.0f}));
    EXPECT_EQ(ld32(kObj + 956), 0u);
  }
}

TEST_F(PeriodicSpawnerTest, RunningTimerOrOtherStateDoesNothing) {
  timer_->returns(0);
  for (uint32_t state : {0u, 1u}) {
    clear_calls();
    st32(kObj + 956, state);
    call_this(PeriodicSpawnerObject_Step, kObj);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer"}));
    EXPECT_EQ(ld32(kObj + 956), state);
  }
  clear_calls();
  // State 2 is neither waiting nor alive, so the timer is not touched, yet EAX is still 2.
  st32(kObj + 956, 2);
  EXPECT_EQ(call_this(PeriodicSpawnerObject_Step, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PeriodicSpawnerTest, DestructorMarksALiveObjectFirst) {
  fake(guest_addr::GameObject_Destruct, "Base");
  find_->returns(kMade);
  st32(kMade + 552, 0);
  st32(kObj + 1036, 0x777);
  EXPECT_EQ(call_this(PeriodicSpawnerObject_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::PeriodicSpawnerObject_vtable);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Base"}));
  EXPECT_EQ(ld32(kMade + 552), 0x20u);
  EXPECT_EQ(ld32(kObj + 1036), 0u);
  // The first call cleared the ID, so a second one finds nothing to mark and goes straight to the
  // base destructor.
  clear_calls();
  EXPECT_EQ(call_this(PeriodicSpawnerObject_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base"}));
  EXPECT_EQ(call_this(TypeGetter3056FC, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor3056FC);
}

}  // namespace periodic_spawner_test
