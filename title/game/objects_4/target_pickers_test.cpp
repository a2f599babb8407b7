/*
 * Runs the four queries and pickers against guest memory laid out by hand, with the engine calls
 * replaced by fakes. The fixture builds objects with a vtable whose first slot answers a chosen
 * type descriptor, and the fake key lookup steps through objects_ in order, so a test controls the
 * walk by filling that list. Random draws come from a scripted list, and the countdown is filled
 * with marker values that show whether a picker reset it. Tests write fields by raw byte offset,
 * so a layout change has to be repeated here.
 */
#include <bit>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace target_pickers_test {

// The addresses from here on are free guest memory chosen by the tests. The blocks are spaced so
// that the object numbers in use don't make them overlap.
constexpr uint32_t kPlainDesc = 0x570000;
constexpr uint32_t kDerivedReservableDesc = 0x570010;  // a subclass of the reservable target
constexpr uint32_t kVtables = 0x580000;                // one per descriptor, 16 bytes apart
constexpr uint32_t kGetters = 0x590000;
constexpr uint32_t kObjects = 0x600000;                // objects 0x2000 apart
constexpr uint32_t kScenes = 0x700000;
constexpr uint32_t kPairs = 0x710000;
constexpr uint32_t kNodes = 0x720000;
constexpr uint32_t kCounters = 0x730000;

class TargetPickersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A descriptor's first word points to its parent, and 0 ends the chain. The derived descriptor
    // therefore reaches the reservable target in one step, which exercises the subclass match.
    st32(kPlainDesc, 0);
    st32(kDerivedReservableDesc, guest_data::ReservableTarget_TypeDescriptor);
    for (uint32_t d : {guest_data::ReservableTarget_TypeDescriptor, guest_data::PathWalker_TypeDescriptor,
                       guest_data::GroupSpawner_TypeDescriptor, guest_data::TrialObject_TypeDescriptor}) {
      st32(d, 0);
    }
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::GameClock, 12.5f);
    // Markers that neither a reset nor the fake timer writes, so expect_untouched can tell "left
    // alone" from "reset".
    st32(guest_data::TargetCountdown, 0x1111);
    st32(guest_data::TargetCountdown + 4, 0x2222);
    // Pops 16 bytes for the four stack arguments; the manager itself arrives in ecx. args[2] is
    // the previous object: 0 yields the first entry, otherwise the entry after it, and after the
    // last entry g_eax stays 0, which ends the walk.
    find_ = &fake(guest_addr::AssetManager_FindObjectByKeys, "FindByKeys").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = 0;
      for (size_t i = 0; i < objects_.size(); ++i) {
        if (k.args[2] == 0 || (i > 0 && objects_[i - 1] == k.args[2])) {
          g.g_eax = objects_[i];
          break;
        }
      }
      if (k.args[2] == 0 && objects_.empty()) g.g_eax = 0;
    });
    fake(guest_addr::ReservableTarget_GetAmount, "Amount").does([](GuestContext& g, const FakeCall& k) {
      // Answers the word at offset 1020, so tests set a target's amount simply by storing it
      // there.
      g.g_eax = ld32(k.ecx + 1020);
    });
    fake(guest_addr::PathWalker_IsAvailable, "Available").does([this](GuestContext& g, const FakeCall& k) {
      // A walker that no test has entered in available_ counts as unavailable, because the map
      // creates a false entry for it.
      g.g_eax = available_[k.ecx] ? 1u : 0u;
    });
    random_ = &fake(guest_addr::Random_Int, "Random").does([this](GuestContext& g, const FakeCall&) {
      // at() throws when a picker draws more often than the test scripted, so surplus draws can't
      // pass unnoticed.
      g.g_eax = draws_.at(next_draw_++);
    });
    // Expired by default; a test that needs a running countdown switches the answer to 0.
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
  }

  // An object of class desc with serial ID serial; n numbers the object.
  uint32_t object(uint32_t n, uint32_t desc, uint32_t serial) {
    uint32_t vt = kVtables + 16 * n;
    uint32_t getter = kGetters + 16 * n;
    fake(getter).returns(desc);
    put_vtable(vt, {getter});
    uint32_t o = kObjects + 0x2000 * n;
    put_object(o, vt);
    st32(o + 8, serial);
    st32(o + 4, kScenes + 0x100 * n);
    return o;
  }
  // Writes to the scene object, at offset 200, because the picker reads positions from there.
  // Objects that only the random picker sees need no position.
  void place(uint32_t o, float x, float y, float z, float w) { put_floats(ld32(o + 4) + 200, {x, y, z, w}); }
  // The clock field is compared with 12.5, the GameClock value from SetUp, which shows that a
  // reset copies the current clock as well as the delay.
  void expect_reset(uint32_t delay) {
    EXPECT_EQ(ld32(guest_data::TargetCountdown), delay);
    EXPECT_EQ(ldf32(guest_data::TargetCountdown + 4), 12.5f);
  }
  void expect_untouched() {
    EXPECT_EQ(ld32(guest_data::TargetCountdown), 0x1111u);
    EXPECT_EQ(ld32(guest_data::TargetCountdown + 4), 0x2222u);
  }

  std::vector<uint32_t> objects_;
  std::map<uint32_t, bool> available_;
  std::vector<uint32_t> draws_;
  size_t next_draw_ = 0;
  FakeGuestFunction* random_;
  FakeGuestFunction* timer_;
  FakeGuestFunction* find_;
};

constexpr uint32_t kDelay = 0x40400000;  // 3.0f

TEST_F(TargetPickersTest, RandomPickTakesTheFirstEligibleWhateverTheDraw) {
  objects_ = {object(0, kPlainDesc, 501)};
  // The first draw has its bit clear, yet the only object is still taken; the second, 3, is below
  // 7 and isn't refused.
  draws_ = {0, 3};
  EXPECT_EQ(call_std(PickRandomTargetByKeys, 0x41000001u, 0x42000002u, 0u, kDelay), 0);
  EXPECT_EQ(c.g_eax, 501u);
  EXPECT_EQ(timer_->call(0).ecx, guest_data::TargetCountdown);
  auto& find = *find_;
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0x41000001u);
  EXPECT_EQ(find.call(0).args[1], 0x42000002u);
  EXPECT_EQ(find.call(0).args[2], 0u);
  EXPECT_EQ(find.call(0).args[3], 0u);
  // The second lookup must continue from the object just visited, even though the choice is
  // already made.
  EXPECT_EQ(find.call(1).args[2], objects_[0]);
  expect_untouched();

  // The countdown still running: nothing picked, nothing reset.
  next_draw_ = 0;
  timer_->returns(0);
  EXPECT_EQ(call_std(PickRandomTargetByKeys, 1u, 2u, 0u, kDelay), 0);
  EXPECT_EQ(c.g_eax, 0u);
  expect_untouched();
}

TEST_F(TargetPickersTest, RandomPickSkipsReservedAndUnavailableAndSumsReservations) {
  uint32_t plain = object(0, kPlainDesc, 11);
  // Uses the derived descriptor, so the reservation and amount rules are shown to hold for
  // subclasses too.
  uint32_t free_target = object(1, kDerivedReservableDesc, 12);
  uint32_t reserved = object(2, guest_data::ReservableTarget_TypeDescriptor, 13);
  uint32_t empty = object(3, guest_data::ReservableTarget_TypeDescriptor, 14);
  uint32_t walker_busy = object(4, guest_data::PathWalker_TypeDescriptor, 15);
  uint32_t walker_taken = object(5, guest_data::PathWalker_TypeDescriptor, 16);
  st32(free_target + 1020, 5);
  st16(free_target + 1024, 0);
  st32(reserved + 1020, 5);
  st16(reserved + 1024, 1);
  st32(empty + 1020, 0);
  st16(empty + 1024, 0);
  // Unavailable with no reservations, while the next walker is available with two. Each fails just
  // one of the two conditions, so both are tested separately.
  available_[walker_busy] = false;
  st16(walker_busy + 1084, 0);
  available_[walker_taken] = true;
  st16(walker_taken + 1084, 2);
  objects_ = {plain, free_target, reserved, empty, walker_busy, walker_taken};
  // Reservation total S = 1 + 2 = 3; the eligible objects are the plain one and the free target.
  struct Case {
    uint32_t second_draw, final_draw;
    int32_t limit;
    uint32_t expected;
    bool reset;
    // Draws expected: one for each of the two eligible objects, plus one refusal draw if the limit
    // lets the pick through.
    size_t draws;
  };
  for (const Case& k : {Case{0, 6, 4, 11, false, 3},     // bit 1 clear keeps the first
                        Case{2, 6, 4, 12, false, 3},     // bit 1 set takes the later one
                        Case{2, 19, 0, 0, true, 3},      // 19 mod 10 = 9: refused
                        Case{2, 7, -1, 0, true, 3},      // 7 refused; limit below one never blocks
                        Case{2, 0xFFFFFFF6u, 4, 12, false, 3},  // unsigned modulo: 4294967286 mod 10 = 6
                        Case{2, 0, 3, 0, true, 2}}) {    // S = limit: reset without a draw
    // Call counts add up across cases, and a reset overwrites the markers, so both are restored
    // before each case.
    clear_calls();
    st32(guest_data::TargetCountdown, 0x1111);
    st32(guest_data::TargetCountdown + 4, 0x2222);
    draws_ = {0, k.second_draw, k.final_draw};
    next_draw_ = 0;
    EXPECT_EQ(call_std(PickRandomTargetByKeys, 1u, 2u, static_cast<uint32_t>(k.limit), kDelay), 0);
    EXPECT_EQ(c.g_eax, k.expected) << k.limit << " " << k.final_draw;
    EXPECT_EQ(random_->count(), k.draws);
    if (k.reset) {
      expect_reset(kDelay);
      // After a refusal or a limit block the timer must not even be asked, since the countdown has
      // just been restarted.
      EXPECT_EQ(timer_->count(), 0u);
    } else {
      expect_untouched();
    }
  }
}

TEST_F(TargetPickersTest, NoEligibleObjectResetsTheCountdown) {
  uint32_t empty = object(0, guest_data::ReservableTarget_TypeDescriptor, 14);
  st32(empty + 1020, 0);
  objects_ = {empty};
  EXPECT_EQ(call_std(PickRandomTargetByKeys, 1u, 2u, 0u, kDelay), 0);
  EXPECT_EQ(c.g_eax, 0u);
  expect_reset(kDelay);
  // Clears the delay left by the first picker, so the second check can only succeed if the nearest
  // picker resets it too.
  st32(guest_data::TargetCountdown, 0);
  EXPECT_EQ(call_std(PickNearestTargetByKeys, 0u, 0u, 0u, 0u, 1u, 2u, 0u, kDelay), 0);
  EXPECT_EQ(c.g_eax, 0u);
  expect_reset(kDelay);
  // With nothing eligible neither picker draws, so the random sequence doesn't move.
  EXPECT_EQ(random_->count(), 0u);
}

TEST_F(TargetPickersTest, NearestPickKeepsTheEarlierOfEqualDistances) {
  uint32_t a = object(0, kPlainDesc, 21);
  uint32_t b = object(1, kPlainDesc, 22);
  uint32_t far = object(2, kPlainDesc, 23);
  place(a, 4.0f, 6.0f, 1.0f, 1.0f);     // from (1, 2, 1, 1): 3, 4, 0, 0 -> 5
  place(b, 1.0f, 2.0f, 1.0f, 6.0f);     // 0, 0, 0, 5 -> 5
  // The z difference is 10000, beyond the starting best of 9999, so this object is passed over
  // even though it is listed first.
  place(far, 1.0f, 2.0f, 10001.0f, 1.0f);
  // a comes before b at the same distance of 5, so the strict comparison must leave a, serial 21,
  // chosen.
  objects_ = {far, a, b};
  // Guest arguments travel as 32-bit words, so floats are passed by bit pattern.
  auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  EXPECT_EQ(call_std(PickNearestTargetByKeys, f(1.0f), f(2.0f), f(1.0f), f(1.0f), 1u, 2u, 5u, kDelay), 0);
  EXPECT_EQ(c.g_eax, 21u);
  EXPECT_EQ(random_->count(), 0u);
  expect_untouched();

  place(b, 1.0f, 2.0f, 1.0f, 3.0f);     // 2: nearer
  EXPECT_EQ(call_std(PickNearestTargetByKeys, f(1.0f), f(2.0f), f(1.0f), f(1.0f), 1u, 2u, 5u, kDelay), 0);
  EXPECT_EQ(c.g_eax, 22u);

  // Only an object beyond 9999 units: none chosen.
  objects_ = {far};
  EXPECT_EQ(call_std(PickNearestTargetByKeys, f(1.0f), f(2.0f), f(1.0f), f(1.0f), 1u, 2u, 5u, kDelay), 0);
  EXPECT_EQ(c.g_eax, 0u);
  expect_reset(kDelay);
}

TEST_F(TargetPickersTest, NearestPickComparesTheKeptLength) {
  // The first object lies exactly 5 away; the second's differences are floats whose squares sum,
  // kept on the x87 stack, to just under 25: its root is below 5 with 53-bit steps and rounds to 5
  // with 24-bit ones, where the earlier object stays. Worked out with exact fractions, each x87 step
  // (the root included) rounded to 53 or 24 bits.
  uint32_t a = object(0, kPlainDesc, 21);
  uint32_t b = object(1, kPlainDesc, 22);
  place(a, -3.0f, -4.0f, 0.0f, 0.0f);
  place(b, -0x1.2bd5fap+2f, -0x1.31cb7ap+0f, -0x1.0f5a0ep+0f, -0x1.6a65f4p-1f);
  objects_ = {a, b};
  struct Case {
    uint16_t cw;
    uint32_t chosen;
  };
  // The two control words differ only in the precision bits. With them clear, arithmetic rounds to
  // 24 bits, both distances become 5 and the earlier object stays.
  for (const Case& k : {Case{0x037F, 22}, Case{0x007F, 21}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_std(PickNearestTargetByKeys, 0u, 0u, 0u, 0u, 1u, 2u, 5u, kDelay), 0);
    EXPECT_EQ(c.g_eax, k.chosen) << std::hex << k.cw;
  }
}

TEST_F(TargetPickersTest, NearestPickBlockedByTheReservationLimit) {
  uint32_t a = object(0, kPlainDesc, 21);
  uint32_t r = object(1, guest_data::ReservableTarget_TypeDescriptor, 22);
  st32(r + 1020, 5);
  // Two reservations make r ineligible, yet still count in the total that a is judged by.
  st16(r + 1024, 2);
  place(a, 0.0f, 0.0f, 0.0f, 0.0f);
  objects_ = {a, r};
  // S = 2 with limit 2 blocks the free object a; the later call with limit 3 lets it through.
  EXPECT_EQ(call_std(PickNearestTargetByKeys, 0u, 0u, 0u, 0u, 1u, 2u, 2u, kDelay), 0);
  EXPECT_EQ(c.g_eax, 0u);
  expect_reset(kDelay);
  EXPECT_EQ(timer_->count(), 0u);
  EXPECT_EQ(call_std(PickNearestTargetByKeys, 0u, 0u, 0u, 0u, 1u, 2u, 3u, kDelay), 0);
  EXPECT_EQ(c.g_eax, 21u);
}

TEST_F(TargetPickersTest, FindByIdHidesOnlyCreditedWalkers) {
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "FindById").pops(8);
  uint32_t plain = object(0, kPlainDesc, 31);
  uint32_t walker = object(1, guest_data::PathWalker_TypeDescriptor, 32);
  EXPECT_EQ(call_std(FindObjectByIdOfClass, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Serial ID 0 must be answered without asking the asset manager.
  EXPECT_EQ(find.count(), 0u);
  find.returns(0);
  EXPECT_EQ(call_std(FindObjectByIdOfClass, 31u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 31u);
  EXPECT_EQ(find.call(0).args[1], 0u);
  struct Case {
    uint32_t object;
    uint8_t flags;
    uint32_t expected;
  };
  // The plain object carries the same flag bit and is still returned, so the flag matters for
  // walkers alone. 0xFE sets every bit but the lowest, which shows that only bit 0 hides a walker.
  for (const Case& k : {Case{plain, 0x01, plain}, Case{walker, 0x00, walker}, Case{walker, 0xFE, walker},
                        Case{walker, 0x01, 0}}) {
    find.returns(k.object);
    st8(k.object + 956, k.flags);
    EXPECT_EQ(call_std(FindObjectByIdOfClass, 7u), 0);
    EXPECT_EQ(c.g_eax, k.expected);
  }
}

TEST_F(TargetPickersTest, OwnerStateTest) {
  auto& current = fake(guest_addr::SmallObject_GetRegistered, "Current").returns(0);
  uint32_t trial = object(0, guest_data::TrialObject_TypeDescriptor, 41);
  uint32_t other = object(1, kPlainDesc, 42);
  constexpr uint32_t kNode = 0x740000;
  // Filled with ones so that a zero AL must have been written by the call and can't be left over.
  c.g_eax = 0xFFFFFFFF;
  EXPECT_EQ(call_std(TestOwnerClassState, 0u), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(current.call(0).ecx, guest_data::GameProgress);
  // An owner that isn't a trial is accepted without its state being set up, as the state matters
  // for trials only.
  current.returns(other);
  EXPECT_EQ(call_std(TestOwnerClassState, 0u), 0);
  EXPECT_EQ(c.al(), 1u);
  struct Case {
    uint32_t owner;
    uint32_t state;
    uint8_t expected;
  };
  // State 10 is the active one. The other owner passes in state 9, where the trial fails, and a
  // null owner fails without a fallback to the registered object.
  for (const Case& k : {Case{0, 10, 0}, Case{other, 9, 1}, Case{trial, 10, 1}, Case{trial, 9, 0}, Case{trial, 0, 0}}) {
    st32(kNode + 168, k.owner);
    if (k.owner != 0) st32(k.owner + 296, k.state);
    EXPECT_EQ(call_std(TestOwnerClassState, kNode), 0);
    EXPECT_EQ(c.al(), k.expected) << k.owner << " " << k.state;
  }
  // Still two, from the calls with a null object: an object with no owner must not consult
  // GameProgress.
  EXPECT_EQ(current.count(), 2u);
}

TEST_F(TargetPickersTest, CensusCountsByKeyPair) {
  for (int i = 0; i < 2; ++i) put_words(kCounters + 16 * i, {0x41000000u + i, 0x42000000u + i, 77, 88});
  st32(guest_data::AssetManagerCategory0List, 0);
  c.g_eax = 0xFFFFFFFF;
  EXPECT_EQ(call_std(CountListedObjectsByKeyPairs, kCounters, 2u), 0);
  EXPECT_EQ(c.al(), 0u);
  // An empty list leaves the old numbers 77 and 88 in place, because the counters are cleared only
  // when a usable object turns up.
  EXPECT_EQ(ld32(kCounters + 8), 77u);
  EXPECT_EQ(ld32(kCounters + 28), 88u);

  // Three key pairs: the first two match counters 0 and 1, while the third joins the first key of
  // one with the second key of the other and must match neither.
  put_words(kPairs, {0x41000000u, 0x42000000u, 0x41000001u, 0x42000001u, 0x41000000u, 0x42000001u});
  uint32_t plain = object(0, kPlainDesc, 1);
  uint32_t walker_taken = object(1, guest_data::PathWalker_TypeDescriptor, 2);
  uint32_t walker_free = object(2, guest_data::PathWalker_TypeDescriptor, 3);
  uint32_t spawner = object(3, guest_data::GroupSpawner_TypeDescriptor, 4);
  uint32_t no_pair = object(4, kPlainDesc, 5);
  uint32_t unmatched = object(5, kPlainDesc, 6);
  st32(plain + 12, kPairs);
  st32(walker_taken + 12, kPairs);
  st8(walker_taken + 956, 1);
  st32(walker_free + 12, kPairs);
  st8(walker_free + 956, 0);
  st32(spawner + 12, kPairs + 8);
  st32(spawner + 1040, 7);
  st32(spawner + 1036, 3);
  st32(no_pair + 12, 0);
  st32(unmatched + 12, kPairs + 16);
  // The list opens with an object without a template and a node without an object. Both are
  // skipped before the clearing step, so the stale 77 and 88 must still be cleared when plain is
  // reached.
  std::vector<uint32_t> owners = {no_pair, 0, plain, walker_taken, walker_free, spawner, unmatched};
  for (size_t i = 0; i < owners.size(); ++i) {
    uint32_t node = kNodes + 16 * static_cast<uint32_t>(i);
    st32(node, i + 1 < owners.size() ? node + 16 : 0);
    st32(node + 12, owners[i]);
  }
  st32(guest_data::AssetManagerCategory0List, kNodes);
  EXPECT_EQ(call_std(CountListedObjectsByKeyPairs, kCounters, 2u), 0);
  EXPECT_EQ(c.al(), 1u);
  // Counter 0 sees plain, the taken walker and the free walker: total 1 + 1 + 1 = 3, available 1 +
  // 0 + 1 = 2. Counter 1 sees only the spawner, with 7 and 3 from its budgets.
  EXPECT_EQ(ld32(kCounters + 8), 3u);
  EXPECT_EQ(ld32(kCounters + 12), 2u);
  EXPECT_EQ(ld32(kCounters + 24), 7u);
  EXPECT_EQ(ld32(kCounters + 28), 3u);

  // A zero count touches no counter.
  put_words(kCounters, {0x41000000u, 0x42000000u, 77, 88});
  EXPECT_EQ(call_std(CountListedObjectsByKeyPairs, kCounters, 0u), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kCounters + 8), 77u);
}

}  // namespace target_pickers_test
