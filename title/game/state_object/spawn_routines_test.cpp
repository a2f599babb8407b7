/*
 * Runs the opponent's spawn routines on fake guest callees and checks which objects are made,
 * linked, remembered or released, and with what directions. The fixture scripts two sources of
 * objects: a lookup that knows at most one live serial ID, and a factory that hands out numbered
 * objects and can fail at chosen attempts. Tests replace the factory's action when they must read
 * vectors from the routine's stack locals, which last only as long as the call. The direction
 * tests set the turn angles themselves, so the expected vectors can be worked out by hand.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "title/game/state_object/fake_opponent.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_state_object.h"

namespace spawn_routines_test {

using namespace fake_opponent;

// The guest word that remembers a spawned object's serial ID; 0 means it names none.
constexpr uint32_t kSlotWord = 0x6F0000;
constexpr uint32_t kPos = 0x6F0100;
constexpr uint32_t kOrient = 0x6F0200;
constexpr uint32_t kDir = 0x6F0300;
constexpr uint32_t kMadeBase = 0x700000;  // made object i at + 0x10000 i

class SpawnTest : public OpponentTest {
 protected:
  void SetUp() override {
    OpponentTest::SetUp();
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([this](GuestContext& g,
                                                                                       const FakeCall& k) {
      // The test for 0 keeps an empty slot from matching once a test has set live_id_ back to 0
      // while live_obj_ still holds an address.
      g.g_eax = k.args[0] == live_id_ && live_id_ != 0 ? live_obj_ : 0;
    });
    typed_ = &recording(guest_addr::CreateTypedObject, "Typed", 12, typed_args_).returns(kMadeBase);
    bind_ = &fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
    factory_ = &fake(guest_addr::ObjectFactory_Create, "Factory").pops(20).does([this](GuestContext& g,
                                                                                        const FakeCall&) {
      // Failed attempts are counted too, so object i belongs to attempt i and a failure leaves its
      // address unused.
      uint32_t i = made_++;
      // Attempts beyond the end of fail_ succeed, so an empty list means that none fail.
      g.g_eax = i < fail_.size() && fail_[i] ? 0 : kMadeBase + 0x10000 * i;
      // The return address is at ESP, so the five arguments start at ESP + 4.
      factory_args_.push_back({ld32(g.g_esp + 4), ld32(g.g_esp + 8), ld32(g.g_esp + 12), ld32(g.g_esp + 16),
                               ld32(g.g_esp + 20)});
    });
    link_ = &fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
    // Serial IDs 0x900 to 0x903 at +8, where the routines read the ID to remember or return.
    for (uint32_t i = 0; i < 4; ++i) st32(kMadeBase + 0x10000 * i + 8, 0x900 + i);
    // Just one word is nonzero, so its place shows whether both copies of the orientation are
    // passed in order.
    put_floats(guest_data::DefaultOrientation, {0.0f, 0.5f, 0.0f, 0.0f});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
  }
  uint32_t live_id_ = 0, live_obj_ = 0, made_ = 0;
  std::vector<bool> fail_;
  FakeGuestFunction *find_, *typed_, *bind_, *factory_, *link_;
  std::vector<std::vector<uint32_t>> typed_args_, factory_args_;
};

// The slot is looked up first, and an object is made only if that finds none. Both outcomes leave
// the object's address in EAX.
TEST_F(SpawnTest, EnsureTypedObjectCreatesOnlyWhenTheSlotNamesNone) {
  st32(kSlotWord, 0);
  EXPECT_EQ(call_std(TwentyFiveStateObject_EnsureTypedObject, 0x01000087u, 0x0400024Bu, kSlotWord), 0);
  EXPECT_EQ(c.g_eax, kMadeBase);
  EXPECT_EQ(ld32(kSlotWord), 0x900u);
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  // An empty slot is still looked up, with ID 0. ReleaseHeldObject differs here: it makes no
  // lookup for 0.
  EXPECT_EQ(find_->call(0).args[0], 0u);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  EXPECT_EQ(typed_args_[0], (std::vector<uint32_t>{0x01000087u, 0x0400024Bu, 0, bits(0.5f), 0, 0, 0, bits(0.5f), 0, 0, 0,
                                                   bits(1.0f)}));
  // The ID stored by the first call now names a live object, so the second call returns that
  // object and the creation count stays at 1.
  live_id_ = 0x900;
  live_obj_ = 0x7F0000;
  EXPECT_EQ(call_std(TwentyFiveStateObject_EnsureTypedObject, 0x01000087u, 0x0400024Bu, kSlotWord), 0);
  EXPECT_EQ(c.g_eax, 0x7F0000u);
  EXPECT_EQ(typed_->count(), 1u);
  // A failed creation leaves the slot.
  live_id_ = 0;
  typed_->returns(0);
  EXPECT_EQ(call_std(TwentyFiveStateObject_EnsureTypedObject, 0x01000087u, 0x0400024Bu, kSlotWord), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kSlotWord), 0x900u);
}

TEST_F(SpawnTest, EnsureAttachedObjectBindsOrReleases) {
  // No slot: always created and bound, nothing remembered, no lookup.
  EXPECT_EQ(call_std(TwentyFiveStateObject_EnsureAttachedObject, 0x0100008Eu, 0x04000104u, 0x777u, 0x1000003Eu, 0u),
            0);
  // With no slot there is no earlier object to look for, so each such call makes a new one.
  EXPECT_EQ(find_->count(), 0u);
  EXPECT_EQ(bind_->call(0).ecx, kMadeBase);
  EXPECT_EQ(bind_->call(0).args[0], 0x777u);
  EXPECT_EQ(bind_->call(0).args[1], 0x1000003Eu);
  // The flag word is untouched, which means the bound object was not released.
  EXPECT_EQ(ld32(kMadeBase + 552), 0u);
  // A slot naming nothing live: created, bound, remembered.
  st32(kSlotWord, 0x55);
  EXPECT_EQ(call_std(TwentyFiveStateObject_EnsureAttachedObject, 0x01000087u, 0x0400024Au, 0x777u, 0x1000003Bu,
                     kSlotWord),
            0);
  EXPECT_EQ(ld32(kSlotWord), 0x900u);
  // A live object: answered, nothing made.
  live_id_ = 0x900;
  live_obj_ = 0x7F0000;
  EXPECT_EQ(call_std(TwentyFiveStateObject_EnsureAttachedObject, 0x01000087u, 0x0400024Au, 0x777u, 0x1000003Bu,
                     kSlotWord),
            0);
  EXPECT_EQ(c.g_eax, 0x7F0000u);
  // Two creations, from the calls before this one; the live object prevented a third.
  EXPECT_EQ(typed_->count(), 2u);
  // A failed bind (low byte 0): released, the slot unchanged.
  live_id_ = 0;
  // The low byte is 0 although the word is not, so the bind counts as failed.
  bind_->returns(0x300);
  st32(kSlotWord, 0x66);
  EXPECT_EQ(call_std(TwentyFiveStateObject_EnsureAttachedObject, 0x01000087u, 0x0400024Au, 0x777u, 0x1000003Bu,
                     kSlotWord),
            0);
  EXPECT_EQ(ld32(kMadeBase + 552), 0x20u);
  // The stale ID stays because the slot is written only after a successful bind.
  EXPECT_EQ(ld32(kSlotWord), 0x66u);
}

TEST_F(SpawnTest, ReleaseHeldObjectMarksAndClears) {
  st32(kSlotWord, 0);
  EXPECT_EQ(call_std(ReleaseHeldObject, kSlotWord), 0);
  EXPECT_EQ(find_->count(), 0u);
  live_id_ = 0x31;
  live_obj_ = 0x7F0000;
  // Other flags already set must survive the release: 0x3 with the release bit 0x20 gives 0x23.
  st32(0x7F0000 + 552, 0x3);
  st32(kSlotWord, 0x31);
  EXPECT_EQ(call_std(ReleaseHeldObject, kSlotWord), 0);
  EXPECT_EQ(ld32(0x7F0000 + 552), 0x23u);
  EXPECT_EQ(ld32(kSlotWord), 0u);
  st32(kSlotWord, 0x32);  // gone: still cleared
  EXPECT_EQ(call_std(ReleaseHeldObject, kSlotWord), 0);
  EXPECT_EQ(ld32(kSlotWord), 0u);
  // The IDs 0x31 and 0x32 were looked up; the empty slot at the start was not.
  EXPECT_EQ(find_->count(), 2u);
}

TEST_F(SpawnTest, LinkedObjectsJoinTheGroupChain) {
  EXPECT_EQ(call_this(TwentyFiveStateObject_CreateLinked4100015E, kObj, kPos), 4);
  EXPECT_EQ(c.g_eax, 0x900u);
  EXPECT_EQ(factory_->call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(factory_args_[0], (std::vector<uint32_t>{0x4100015Eu, 0x41000001u, kPos, 0, 0}));
  // Both arguments are the link fields at +884, not the starts of the objects. The opponent's link
  // is the one inserted after.
  EXPECT_EQ(link_->call(0).ecx, kObj + 884);
  EXPECT_EQ(link_->call(0).args[0], kMadeBase + 884);
  // The attempt count is already 1, so the second entry decides the next creation.
  fail_ = {false, true};
  EXPECT_EQ(call_this(TwentyFiveStateObject_CreateLinked4100015E, kObj, kPos), 4);
  // Failure returns -1, not 0, and skips the link, so the link count stays at 1.
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(link_->count(), 1u);
}

TEST_F(SpawnTest, WaveObjectCarriesItsModelRecordAndARandomScale) {
  std::vector<uint32_t> orient, record;
  // The orientation and the model record are stack locals of the routine, so their words are
  // copied while the factory call is running.
  factory_->does([&](GuestContext& g, const FakeCall& k) {
    g.g_eax = kMadeBase;
    for (uint32_t i = 0; i < 4; ++i) orient.push_back(ld32(k.args[3] + 4 * i));
    for (uint32_t i = 0; i < 5; ++i) record.push_back(ld32(k.args[4] + 4 * i));
    EXPECT_EQ(k.args[0], 0x410000CCu);
    EXPECT_EQ(k.args[1], 0x41000001u);
    EXPECT_EQ(k.args[2], kPos);
  });
  auto& scale = fake(guest_addr::BouncingPickup_SetScale, "Scale").pops(4);
  EXPECT_EQ(call_this(TwentyFiveStateObject_CreateLinked410000CC, kObj, kPos), 4);
  EXPECT_EQ(orient, (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(record, (std::vector<uint32_t>{0x01000087u, 0x020000F6u, 0x01000087u, 0x04000108u, 0}));
  EXPECT_EQ(scale.call(0).ecx, kMadeBase);
  EXPECT_EQ(scale.call(0).arg_f32(0), 0.0f);
  // The object joins the group chain before its scale is set.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory", "Link", "Scale"}));
  factory_->returns(0);
  clear_calls();
  EXPECT_EQ(call_this(TwentyFiveStateObject_CreateLinked410000CC, kObj, kPos), 4);
  EXPECT_EQ(scale.count(), 0u);
}

// The difference (3, 0, 4, 0) has length 5, which gives (0.6, 0, 0.8, 0). The heights 9 and 2 play
// no part because y is set to 0 before normalising.
TEST_F(SpawnTest, AimedSpawnTurnsTheDirectionToTheCharacter) {
  stf64(guest_data::AimTurnAngleA, std::numbers::pi / 2);
  stf64(guest_data::AimTurnAngleB, -std::numbers::pi / 2);
  put_floats(kPos, {1.0f, 9.0f, 1.0f, 1.0f});
  put_floats(kCharScene + 200, {4.0f, 2.0f, 5.0f, 1.0f});  // d = (3, 0, 4, 0): v = (0.6, 0, 0.8, 0)
  std::vector<uint32_t> orient;
  factory_->does([&](GuestContext& g, const FakeCall& k) {
    uint32_t i = made_++;
    // The middle creation fails, to show that the loop goes on to the third object.
    g.g_eax = i == 1 ? 0 : kMadeBase + 0x10000 * i;
    EXPECT_EQ(k.args[0], 0x4100015Bu);
    EXPECT_EQ(k.args[2], kPos);
    EXPECT_EQ(k.args[4], 0u);
    // Each call replaces the previous copy, so the last creation's orientation is the one checked;
    // all three share it.
    orient.clear();
    for (uint32_t w = 0; w < 4; ++w) orient.push_back(ld32(k.args[3] + 4 * w));
  });
  EXPECT_EQ(call_this(TwentyFiveStateObject_CreateAimed4100015B, kObj, kPos), 4);
  EXPECT_EQ(factory_->count(), 3u);
  EXPECT_EQ(orient[0], 0u);
  // The yaw is the arctangent of x over z in that order, about 0.6435 radians, so a direction
  // along +z has yaw 0.
  EXPECT_FLOAT_EQ(std::bit_cast<float>(orient[1]), static_cast<float>(std::atan2(0.6, 0.8)));
  std::vector<float> d0 = floats_at(kMadeBase + 1020, 4);
  EXPECT_NEAR(d0[0], 0.6f, 1e-6);
  EXPECT_EQ(d0[1], 0.0f);
  EXPECT_NEAR(d0[2], 0.8f, 1e-6);
  EXPECT_EQ(d0[3], 0.0f);
  EXPECT_EQ(ld32(kMadeBase + 0x10000 + 1020), 0u);  // the second creation failed
  std::vector<float> d2 = floats_at(kMadeBase + 0x20000 + 1020, 4);  // turned by -pi/2
  // A turn gives x' = x cos + z sin and z' = z cos - x sin. At -pi/2 the sine is -1, so x' = -0.8
  // and z' = 0.6.
  EXPECT_NEAR(d2[0], -0.8f, 1e-6);
  EXPECT_NEAR(d2[2], 0.6f, 1e-6);
  EXPECT_EQ(link_->count(), 2u);
}

// d and v stay on the x87 stack through the normalising and the yaw: from P = (1.53, 9, 1.52, 1.81)
// to the character at (-2.05, 2, -2.68, 1) the yaw is 0xC01BE2CE and the first direction as below
// at 0x037F (yaw 0xC01BE2CD with them rounded to floats, and at 0x007F). Worked out with exact
// fractions, each step rounded to 53 or 24 bits, and the double arctangent.
TEST_F(SpawnTest, AimedSpawnFromTheUnroundedDirection) {
  const struct {
    uint16_t cw;
    uint32_t yaw, x, z;
  } cases[] = {{0x037F, 0xC01BE2CEu, 0xBF244E8Au, 0xBF40C31Eu}, {0x007F, 0xC01BE2CDu, 0xBF244E8Bu, 0xBF40C31Du}};
  // The w words differ, so w adds to the length. The difference is about (-3.58, 0, -4.20, -0.81),
  // its length about 5.578, and the normalised w about -0.145.
  put_floats(kPos, {1.53f, 9.0f, 1.52f, 1.81f});
  put_floats(kCharScene + 200, {-2.05f, 2.0f, -2.68f, 1.0f});
  uint32_t yaw = 0;
  factory_->does([&](GuestContext& g, const FakeCall& k) {
    yaw = ld32(k.args[3] + 4);
    // Every creation answers the same object, so its direction words end up holding the third copy
    // written. Comparing them with the first direction relies on the turns leaving it unchanged;
    // this test sets no turn angles.
    g.g_eax = kMadeBase;
  });
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(TwentyFiveStateObject_CreateAimed4100015B, kObj, kPos);
    EXPECT_EQ(yaw, k.yaw) << std::hex << k.cw;
    EXPECT_EQ(ld32(kMadeBase + 1020), k.x) << std::hex << k.cw;
    EXPECT_EQ(ld32(kMadeBase + 1024), 0u) << std::hex << k.cw;
    EXPECT_EQ(ld32(kMadeBase + 1028), k.z) << std::hex << k.cw;
    EXPECT_EQ(ld32(kMadeBase + 1032), 0xBE14B3C6u) << std::hex << k.cw;
  }
}

// With a difference of zero the length 0 is not above the minimum 0.001, so the division is
// skipped and the zero vector is used as it is.
TEST_F(SpawnTest, AimedSpawnAtTheCharacterHasZeroDirections) {
  put_floats(kPos, {4.0f, 9.0f, 5.0f, 1.0f});
  put_floats(kCharScene + 200, {4.0f, 2.0f, 5.0f, 1.0f});
  // Filled with 7 so that the zeros checked below must have been written by the routine.
  for (uint32_t i = 0; i < 3; ++i) put_floats(kMadeBase + 0x10000 * i + 1020, {7.0f, 7.0f, 7.0f, 7.0f});
  EXPECT_EQ(call_this(TwentyFiveStateObject_CreateAimed4100015B, kObj, kPos), 4);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(floats_at(kMadeBase + 0x10000 * i + 1020, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  }
}

TEST_F(SpawnTest, FanMakesOneTwoOrThreeTurnedObjects) {
  // A turn changes only x and z. From D = (2, 0.5, 0, 1), pi/2 gives z = -2, pi gives x = -2 and
  // -pi/2 gives z = 2, while y and w pass through.
  stf64(guest_data::FanTwoAngleA, std::numbers::pi / 2);
  stf64(guest_data::FanTwoAngleB, std::numbers::pi);
  stf64(guest_data::FanThreeAngleA, 0.0);
  stf64(guest_data::FanThreeAngleB, -std::numbers::pi / 2);
  put_floats(kDir, {2.0f, 0.5f, 0.0f, 1.0f});
  std::vector<std::vector<float>> dirs;
  auto& dir = fake(guest_addr::GuidedFlightObject_SetVelocity, "SetDirection").pops(4).does([&](GuestContext&,
                                                                                               const FakeCall& k) {
    // The velocity points into the routine's list of directions on the guest stack, so it is read
    // during the call.
    dirs.push_back(floats_at(k.args[0], 4));
  });
  auto& start = fake(guest_addr::GuidedFlightObject_SetMode, "Start").pops(4);
  struct Case {
    uint32_t n;
    std::vector<std::vector<float>> want;  // x, y, z, w of each object's direction
  };
  // One object takes D itself. Two objects take two turned directions and leave D out. Three take
  // D first and then two turned ones, the first of which equals D here because its angle is 0.
  std::vector<Case> cases = {
      {1, {{2.0f, 0.5f, 0.0f, 1.0f}}},
      {2, {{0.0f, 0.5f, -2.0f, 1.0f}, {-2.0f, 0.5f, 0.0f, 1.0f}}},
      {3, {{2.0f, 0.5f, 0.0f, 1.0f}, {2.0f, 0.5f, 0.0f, 1.0f}, {0.0f, 0.5f, 2.0f, 1.0f}}},
      {0, {}},
      {4, {}},  // beyond the three directions the fan knows: nothing is made
  };
  for (const Case& k : cases) {
    clear_calls();
    dirs.clear();
    // Restarting the attempt count makes each case begin at kMadeBase again, as the address check
    // below expects.
    made_ = 0;
    // The 20 is the stack the routine pops, five arguments of four bytes. It is the same for
    // counts of 0 and 4, which make nothing.
    EXPECT_EQ(call_this(TwentyFiveStateObject_CreateFan4100011C, kObj, k.n, kPos, kOrient, kDir, 1u), 20);
    // This must stop the test on a mismatch, since the loop below indexes the expected list by the
    // number of recorded directions.
    ASSERT_EQ(dirs.size(), k.want.size()) << k.n;
    for (size_t i = 0; i < dirs.size(); ++i) {
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(dirs[i][j], k.want[i][j], 1e-6) << k.n << " " << i << " " << j;
      EXPECT_EQ(dir.call(i).ecx, kMadeBase + 0x10000 * i);
      EXPECT_EQ(start.call(i).args[0], 1u);
    }
    for (size_t i = 0; i < factory_->count(); ++i) {
      EXPECT_EQ(factory_->call(i).args[0], 0x4100011Cu);
      EXPECT_EQ(factory_->call(i).args[2], kPos);
      // The objects share one position and orientation; the velocity is what spreads them.
      EXPECT_EQ(factory_->call(i).args[3], kOrient);
    }
  }
  clear_calls();
  made_ = 0;
  EXPECT_EQ(call_this(TwentyFiveStateObject_CreateFan4100011C, kObj, 1u, kPos, kOrient, kDir, 0u), 20);
  // The velocity and the mode are set before the object joins the group chain, the reverse of the
  // wave object, which is linked first.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Factory", "SetDirection", "Start", "Link"}));
  EXPECT_EQ(start.call(0).args[0], 0u);
}

}  // namespace spawn_routines_test
