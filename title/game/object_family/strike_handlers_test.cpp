/*
 * Runs the contact handlers and the radius strike on a small object graph laid out by hand in
 * guest memory, with every engine callee replaced by a fake. The fixture links one touched object
 * to one owner whose vtable slots lead to fakes, so a test can choose whether the strike is
 * accepted and inspect what was delivered. Tests then vary a field, run a handler and check the
 * answer, the calls and the memory left behind. The fakes keep their call history across runs
 * within a test, so counts add up unless they are cleared.
 */
#include <string>
#include <vector>

#include "title/game/object_family/family_test_support.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace strike_handlers_test {

using namespace family_test;

// The blocks sit at least 0x1000 apart, so the fields written at offsets such as +324 or +492
// cannot run into a neighbour.
constexpr uint32_t kOther = 0x6D0000, kOwner = 0x6D1000, kOwnerVt = 0x6D2000;
constexpr uint32_t kDesc = 0x6D3000, kAccept = 0x6D4000, kTake = 0x6D5000, kNotice = 0x6D6000, kStruckBy = 0x6D7000;
constexpr uint32_t kContact = 0x6D8000;

class StrikeTest : public GuestTest {
 protected:
  FakeGuestFunction* accept_ = nullptr;
  FakeGuestFunction* take_ = nullptr;
  // Words of the latest strike record, copied during the call because a direct handler's record is
  // a local that no longer exists when the test looks.
  std::vector<uint32_t> record_;
  void SetUp() override {
    GuestTest::SetUp();
    put_family_constants();
    put_family_object();
    // Position and velocity get different values, so copying one in place of the other would show
    // in the record.
    put_floats(kScene + 200, {1, 2, 3, 4});
    put_floats(kRecord + 232, {5, 6, 7, 8});
    st32(kOther + 324, kOwner);
    st32(kOwner, kOwnerVt);
    st32(kOwner + 8, 0x77);
    // Slot 0 gives the class descriptor; the slots below are at four bytes per index, so slot 45
    // lies at +180.
    st32(kOwnerVt, 0x6D9000);
    fake(0x6D9000, "Descriptor").returns(kDesc);
    st32(kOwnerVt + 4 * 45, kAccept);
    st32(kOwnerVt + 4 * 49, kTake);
    st32(kOwnerVt + 4 * 68, kNotice);
    st32(kOwnerVt + 4 * 123, kStruckBy);
    // Strikes are accepted by default; tests of a refusal switch this to 0.
    accept_ = &fake(kAccept, "Accept").pops(4).returns(1);
    take_ = &fake(kTake, "Take").pops(4).does([&](GuestContext&, const FakeCall& k) {
      record_.clear();
      // Eighteen words, 72 bytes, reach past the flags at word 16.
      for (uint32_t i = 0; i < 18; ++i) record_.push_back(ld32(k.args[0] + 4 * i));
    });
    // Bit 13 is in none of the handlers' constants, so finding it in the flags proves the mask was
    // joined in.
    fake(guest_addr::GetActiveCharacterKindMask, "Mask").returns(0x2000);
    fake(guest_addr::SceneObject_GetLink324, "Owner").does([](GuestContext& g, const FakeCall& k) { g.g_eax = ld32(k.ecx + 324); });
    // The fourth push-out value, 9, is there to show that W of the position is not changed.
    put_floats(kContact + 8, {0.5f, -1, 2, 9});
  }
  uint32_t run(GuestFn fn) {
    // The 12 is the bytes of arguments the handler must drop; the float in third place is one the
    // handlers do not read.
    EXPECT_EQ(call_this(fn, kObject, kOther, kContact, 0.0f), 12);
    return c.al();
  }
};

struct DirectCase {
  GuestFn fn;
  const char* name;
  uint32_t k;
  bool push_out;
  bool refused;
  bool delivered;
};

TEST_F(StrikeTest, DirectHandlers) {
  // Expected values are spelled out again here, apart from the handlers' own tables, so a changed
  // constant fails. The exceptions are left to the next test: kDesc is not linked to either
  // excepted class at this point.
  const DirectCase cases[] = {
      {FamilyObject_ContactPushOutStrike, "PushOutStrike", 0x10004, true, false, true},
      {FamilyObject_ContactStrikeExcept, "StrikeExcept", 0x10101, false, true, true},
      {FamilyObject_ContactPushOutStrike2, "PushOutStrike2", 0x10301, true, true, true},
      {FamilyObject_ContactStrike, "Strike", 0x10800, false, false, true},
      {FamilyObject_ContactStrikeExcept2, "StrikeExcept2", 0x10800, false, false, true},
      {FamilyObject_ContactStrike2, "Strike2", 0x10101, false, true, true},
      {FamilyObject_ContactStrike3, "Strike3", 0x1010101, false, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // An earlier push-out case has moved the object, so position and matrix flag are set again for
    // each case.
    put_floats(kScene + 200, {1, 2, 3, 4});
    st8(kScene + 126, 1);
    // Refusal is tried first: no strike may be delivered, yet the flags offered to slot 45 must
    // already be complete.
    accept_->returns(0);
    accept_->clear();
    take_->clear();
    EXPECT_EQ(run(k.fn), k.refused ? 1 : 0);
    EXPECT_EQ(accept_->call(0).args[0], k.k | 0x2000);
    EXPECT_TRUE(take_->calls().empty());
    if (k.push_out) {
      // 1 - 0.5, 2 + 1 and 3 - 2, with W kept; the move happens although the strike was refused.
      EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.5f, 3, 1, 4}));
      EXPECT_EQ(ld8(kScene + 126), 0);
    } else {
      EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 4}));
    }
    // Without this reset the second run would push the object out twice.
    put_floats(kScene + 200, {1, 2, 3, 4});
    accept_->returns(1);
    // Fills +24 to +71 with a pattern and leaves the push-out at +8 readable, so any write into
    // the caller's record can be seen.
    guest_fill(kContact + 24, 0xAB, 48);
    EXPECT_EQ(run(k.fn), 1);
    ASSERT_EQ(take_->calls().size(), 1u);
    EXPECT_EQ(take_->call(0).ecx, kOwner);
    EXPECT_NE(take_->call(0).args[0], kContact);
    // Bit 19 is expected in the record only: 0x10004 becomes 0x12004 for slot 45 and 0x92004 here.
    uint32_t want_flags = (k.k | 0x2000) | (k.delivered ? 0x80000u : 0u);
    EXPECT_EQ(record_[0], 0u);
    // Words 2 to 5 are the push-out, which is cleared in the record even when the handler used
    // one.
    EXPECT_EQ(std::vector<uint32_t>(record_.begin() + 2, record_.begin() + 6), std::vector<uint32_t>(4, 0u));
    std::vector<uint32_t> motion(record_.begin() + 6, record_.begin() + 10);
    EXPECT_EQ(motion, (std::vector<uint32_t>{bits(5), bits(6), bits(7), bits(8)}));
    // The record takes the position after the push-out, so X is 0.5 for those handlers and 1 for
    // the others.
    uint32_t x = k.push_out ? bits(0.5f) : bits(1.0f);
    EXPECT_EQ(record_[10], x);
    EXPECT_EQ(record_[13], bits(4.0f));
    EXPECT_EQ(record_[16], want_flags);
    EXPECT_EQ(ld32(kContact + 24), 0xABABABABu);  // the caller's record is not touched
  }
}

TEST_F(StrikeTest, ClassTestSparesItsOwnKind) {
  st32(kDesc, guest_data::FamilyClassDescriptor04);  // derives from class 4
  EXPECT_EQ(run(FamilyObject_ContactStrikeExcept), 0);
  EXPECT_TRUE(accept_->calls().empty());
  EXPECT_EQ(run(FamilyObject_ContactStrikeExcept2), 1);  // class 7 is another kind
  st32(kDesc, guest_data::FamilyClassDescriptor07);
  EXPECT_EQ(run(FamilyObject_ContactStrikeExcept2), 0);
  // Of the three runs only the one with the unrelated class reached slot 45.
  EXPECT_EQ(accept_->calls().size(), 1u);
}

TEST_F(StrikeTest, GatedHandlerWritesOverTheContact) {
  stf32(kObject + 1064, 0.5f);
  EXPECT_EQ(run(FamilyObject_ContactStrikeGated), 0);
  // A closed gate returns before even the kind mask is fetched.
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kContact + 8), 0.5f);
  stf32(kObject + 1064, 0.0f);
  accept_->returns(0);
  EXPECT_EQ(run(FamilyObject_ContactStrikeGated), 1);
  // A refusal answers true but leaves the contact's push-out in place.
  EXPECT_EQ(ldf32(kContact + 8), 0.5f);
  accept_->returns(1);
  // A nonzero code is planted so that the zero written by the handler can be told apart.
  st32(kContact, 0x55);
  EXPECT_EQ(run(FamilyObject_ContactStrikeGated), 1);
  EXPECT_EQ(take_->call(0).args[0], kContact);
  EXPECT_EQ(ld32(kContact), 0u);
  EXPECT_EQ(ld32(kContact + 8), 0u);
  // Eight floats from +24 on: the velocity, then the position straight after it.
  EXPECT_EQ(floats_at(kContact + 24, 8), (std::vector<float>{5, 6, 7, 8, 1, 2, 3, 4}));
  // 0x810101 joined with 0x2000; bit 19 is absent here.
  EXPECT_EQ(ld32(kContact + 64), 0x812101u);
}

TEST_F(StrikeTest, SphereHandlers) {
  std::vector<uint32_t> words;
  auto& sphere = fake(guest_addr::GameObject_HitWithSphere, "Sphere").does([&](GuestContext&, const FakeCall& k) {
    // The seven words are target, X, Y, Z, W, radius and flags.
    words.assign(k.args, k.args + 7);
  });
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kOwner);
  auto& notice = fake(kNotice, "Notice").pops(4);
  EXPECT_EQ(run(FamilyObject_ContactSphereStrike), 1);
  EXPECT_EQ(words, (std::vector<uint32_t>{kOwner, bits(1), bits(2), bits(3), bits(4), bits(1.0f), 0x22101u}));
  EXPECT_EQ(run(FamilyObject_ContactSphereStrike2), 1);
  EXPECT_EQ(words[6], 0x22001u);
  // The two plain handlers never look up a shooter.
  EXPECT_TRUE(find.calls().empty());
  // With shooter id 0x31 the target's 0x77 does not match, so the strike goes through and the
  // shooter found by id hears of 0x77.
  st32(kObject + 1032, 0x31);
  EXPECT_EQ(run(FamilyObject_ContactSphereStrikeReport), 1);
  EXPECT_EQ(words[6], 0x22004u);
  EXPECT_EQ(find.call(0).args[0], 0x31u);
  EXPECT_EQ(notice.call(0).args[0], 0x77u);
  st32(kObject + 1032, 0x77);  // the source itself is never struck
  EXPECT_EQ(run(FamilyObject_ContactSphereStrikeReport), 0);
  // Still the three strikes from before: the run against the shooter itself added none.
  EXPECT_EQ(sphere.calls().size(), 3u);
  accept_->returns(0);
  EXPECT_EQ(run(FamilyObject_ContactSphereStrike), 0);
  // With no owner behind the touched object the handler stops before slot 45.
  st32(kOther + 324, 0);
  accept_->clear();
  EXPECT_EQ(run(FamilyObject_ContactSphereStrike), 0);
  EXPECT_TRUE(accept_->calls().empty());
  EXPECT_EQ(sphere.calls().size(), 3u);
}

TEST_F(StrikeTest, StrikeInRadius) {
  constexpr uint32_t kNodes = 0x6E0000;
  // Three nodes, next link at +4 and owner at +8. The middle one has no owner and must not end the
  // walk; the first and third share an owner, which is therefore struck twice.
  st32(guest_data::FlaggedObjectList, kNodes);
  st32(kNodes + 4, kNodes + 0x100);
  st32(kNodes + 8, kOwner);
  st32(kNodes + 0x100 + 4, kNodes + 0x200);
  st32(kNodes + 0x100 + 8, 0);
  st32(kNodes + 0x200 + 8, kOwner);
  std::vector<std::vector<uint32_t>> strikes;
  fake(guest_addr::GameObject_HitWithSphere, "Sphere").does([&](GuestContext&, const FakeCall& k) {
    strikes.emplace_back(k.args, k.args + 7);
  });
  auto& keys = fake(guest_addr::AssetManager_FindObjectByKeys, "Keys").pops(16).returns(0);
  EXPECT_EQ(call_this(FamilyObject_StrikeInRadius, kObject, 0x4u, 2.5f), 8);
  ASSERT_EQ(strikes.size(), 2u);
  EXPECT_EQ(accept_->call(0).args[0], 0x22004u);
  EXPECT_EQ(strikes[1], (std::vector<uint32_t>{kOwner, bits(1), bits(2), bits(3), bits(4), bits(2.5f), 0x22004u}));
  EXPECT_TRUE(keys.calls().empty());

  // Mode bit 3: the key-matched objects within radius x 4.
  stf32(guest_data::FloatFour, 4.0f);
  // The list is emptied so that this second run exercises the keyed search alone.
  st32(guest_data::FlaggedObjectList, 0);
  st8(kObject + 1024, 8);
  constexpr uint32_t kP1 = 0x6F0000, kP2 = 0x6F1000;
  // The word at +4 is the scene object, and the range fake below tells the two objects apart by
  // it.
  st32(kP1 + 4, 0x6F0800);
  st32(kP2 + 4, 0x6F1800);
  st32(kP1, kOwnerVt);
  st32(kP2, kOwnerVt);
  auto& keyed = fake(guest_addr::AssetManager_FindObjectByKeys, "Keys").pops(16).does([](GuestContext& g, const FakeCall& k) {
    // Chains 0 to the first object, that to the second, and the second to 0, which makes three
    // searches for two objects.
    g.g_eax = k.args[2] == 0 ? kP1 : k.args[2] == kP1 ? kP2 : 0u;
  });
  auto& within = fake(guest_addr::Object_IsWithinRange, "Within").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.set_al(k.args[0] == 0x6F0800 ? 1 : 0);
  });
  auto& struck = fake(kStruckBy, "StruckBy").pops(4);
  EXPECT_EQ(call_this(FamilyObject_StrikeInRadius, kObject, 0x4u, 2.5f), 8);
  EXPECT_EQ(keyed.call(0).args[0], 0x41000001u);
  EXPECT_EQ(keyed.call(0).args[1], 0x42000039u);
  EXPECT_EQ(keyed.calls().size(), 3u);
  EXPECT_EQ(within.call(0).ecx, kObject);
  EXPECT_EQ(within.call(0).arg_f32(1), 10.0f);
  // The second object was found but lies out of range, so it is not told.
  ASSERT_EQ(struck.calls().size(), 1u);
  EXPECT_EQ(struck.call(0).ecx, kP1);
  EXPECT_EQ(struck.call(0).args[0], kObject);
}

}  // namespace strike_handlers_test
