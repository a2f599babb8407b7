/*
 * Runs the spawner's guest functions on objects laid out by hand in guest memory and checks the
 * words they leave behind. Calls that go outside the spawner are answered by fakes, which record
 * their arguments and can run a callback while the call is in progress. The base fixture fills the
 * member dispatcher's jump table and the derived one adds the tables of the height switch, since
 * both routines choose their case from guest data. Positions are checked with a small tolerance
 * first, then bit for bit under two x87 precision settings.
 */
#include <cmath>
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace ring_spawner_test {

using placed_fixture::kNode;
using placed_fixture::kObj;
using placed_fixture::kScene;

// The objects lie at least 0x1000 apart, so the largest offset used on a member or child, 1080,
// cannot reach the next one.
constexpr uint32_t kMemberA = 0x600000;
constexpr uint32_t kMemberB = 0x601000;
constexpr uint32_t kMemberC = 0x602000;
constexpr uint32_t kMemberD = 0x603000;
constexpr uint32_t kChild = 0x604000;
constexpr uint32_t kCharScene = 0x610000;
constexpr uint32_t kExtra = 0x620000;
constexpr uint32_t kStream = 0x630000;
// Both routines subtract their entry address from a table entry, so the tables must be filled with
// entry plus offset.
constexpr uint32_t kEntry = guest_addr::RingSpawner323208_SpawnMember;
constexpr uint32_t kVariantEntry = guest_addr::RingSpawner323208_SpawnRingByVariant;

// The member dispatcher's cases in the order of the kinds 0x52100001..0x52100010.
constexpr uint32_t kCaseOffsets[16] = {0x1E,  0x47,  0x70,  0x99,  0xC2,  0xEB,  0x114, 0x182,
                                       0x19E, 0x1BA, 0x1D6, 0x1F2, 0x20E, 0x22A, 0x246, 0x246};

// The tests use raw offsets on kObj: 952 flags, 956 state, 1172 base angle and 1176 rate, 1188 to
// 1200 member slots, 1204 child, 1208 variant key, 1212 member kind, 1216 count and 1218 done
// bits.
class RingSpawnerTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    for (uint32_t i = 0; i < 16; ++i)
      st32(guest_data::RingSpawner323208_SpawnMember_JumpTable + 4 * i, kEntry + kCaseOffsets[i]);
    // This is the constant part of the close variant's set-back; 0.25 is exact in binary and adds
    // no rounding of its own.
    put_floats(guest_data::Float_31C758, {0.25f});
  }
  struct Placed {
    float x, y, z, w;
    uint32_t extra;
  };
  // The creator of kind 0x52100002 records each member position it gets and answers `answer`.
  FakeGuestFunction& record_members(uint32_t answer) {
    // Kind 0x52100002 has index 1 and offset 0x47, which leads to the creator faked below.
    st32(kObj + 1212, 0x52100002);
    // Clearing here lets a test call the helper once per case and still find just that case's
    // positions.
    placed_.clear();
    return fake(guest_addr::Pickup_CreateLaunched42000045, "Create")
        .returns(answer)
        .does([this](GuestContext&, const FakeCall& k) {
          // The point is the address of SpawnMember's own arguments, so the floats are copied out
          // during the call; afterwards that stack space may hold something else.
          uint32_t p = k.args[0];
          placed_.push_back({ldf32(p), ldf32(p + 4), ldf32(p + 8), ldf32(p + 12), k.args[4]});
        });
  }
  std::vector<Placed> placed_;
};

TEST_F(RingSpawnerTest, DestructReleasesMembersAndChild) {
  // Slots 1 and 3 are empty, which takes the destructor past null pointers; the fifth word is the
  // child.
  put_words(kObj + 1188, {kMemberA, 0, kMemberC, 0, kChild});
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  EXPECT_EQ(call_this(RingSpawner323208_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::RingSpawner323208_vtable);
  // The release byte is at 1060 in a member but at 1080 in the child, so the two cannot share one
  // release routine.
  EXPECT_EQ(ld8(kMemberA + 1060), 1);
  EXPECT_EQ(ld8(kMemberC + 1060), 1);
  EXPECT_EQ(ld8(kChild + 1080), 1);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(ld32(kObj + 1188 + 4 * k), 0u);
  EXPECT_EQ(base.call(0).ecx, kObj);
}

TEST_F(RingSpawnerTest, DeletingDestruct) {
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  expect_deleting_dtor(RingSpawner323208_DeletingDestruct, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::RingSpawner323208_vtable);
    ASSERT_EQ(base.count(), 1u);
    EXPECT_EQ(base.call(0).ecx, self);
  });
}

TEST_F(RingSpawnerTest, TypeDescriptorAndSerialize) {
  EXPECT_EQ(call_this(RingSpawner323208_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::RingSpawner323208_TypeDescriptor);
  fake(guest_addr::GetBitStream, "Stream").returns(kStream);
  // The serializer takes the stream in ecx and removes its two stack arguments itself, hence 8
  // bytes.
  auto& bits = fake(guest_addr::BitStream_SerializeBits, "Bits").pops(8);
  auto& bits16 = fake(guest_addr::BitStream_SerializeBits16, "Bits16").pops(8);
  // With no resource node not even the stream may be fetched, which the empty call log shows.
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(RingSpawner323208_Serialize, kObj), 0);
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 16, kNode);
  EXPECT_EQ(call_this(RingSpawner323208_Serialize, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stream", "Bits", "Stream", "Bits16"}));
  EXPECT_EQ(bits.call(0).ecx, kStream);
  // 0x3000 joins the complete flag 0x1000 and the active flag 0x2000, the two that Setup decides
  // on.
  EXPECT_EQ(bits.call(0).args[0], 0x3000u);
  EXPECT_EQ(bits.call(0).args[1], kObj + 952);
  EXPECT_EQ(bits16.call(0).args[0], 0x1Fu);
  EXPECT_EQ(bits16.call(0).args[1], kObj + 1218);
}

TEST_F(RingSpawnerTest, UpdateWithNothingLeftCompletes) {
  // The flag starts out set, so 0x3000 below shows that Update adds the active bit and ends with
  // completion set again.
  st32(kObj + 952, 0x1000);
  EXPECT_EQ(call_this(RingSpawner323208_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 952), 0x3000u);
  // The close variant fades, stays and moves to state 3.
  auto& fade = fake(guest_addr::PlacedEntity_UpdateDistanceFade, "Fade");
  st32(kObj + 1208, 0x41000028);
  st32(kObj + 952, 0);
  EXPECT_EQ(call_this(RingSpawner323208_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // 0x3400 is 0x3000 plus the bit 0x400 that only the close variant sets.
  EXPECT_EQ(ld32(kObj + 952), 0x3400u);
  EXPECT_EQ(ld32(kObj + 956), 3u);
  EXPECT_EQ(fade.calls().size(), 1u);
}

TEST_F(RingSpawnerTest, UpdateTracksMembersAndChild) {
  // Slot 2 is empty on purpose: it must neither count as pending nor receive a done bit.
  put_words(kObj + 1188, {kMemberA, kMemberB, 0, kMemberD, kChild});
  st32(kMemberA + 956, 3);   // still running
  st32(kMemberB + 956, 4);   // finished
  st32(kMemberD + 956, 0xFFFFFFFF);  // finished (unsigned compare)
  st32(kChild + 956, 5);
  st32(kObj + 952, 0x1000);
  EXPECT_EQ(call_this(RingSpawner323208_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The complete flag seeded above is gone, because member A and the child are still running.
  EXPECT_EQ(ld32(kObj + 952), 0x2000u);
  EXPECT_EQ(ld32(kObj + 1188), kMemberA);
  EXPECT_EQ(ld32(kObj + 1192), 0u);
  EXPECT_EQ(ld32(kObj + 1200), 0u);
  // Bits 1 and 3 stand for the two finished slots: 2 + 8 = 0x0A.
  EXPECT_EQ(ld16(kObj + 1218), 0x0A);
  st32(kChild + 956, 6);
  st32(kMemberA + 956, 4);
  EXPECT_EQ(call_this(RingSpawner323208_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The earlier 0x0A gains bit 0 for member A and 0x20 for the child, so done bits add up over
  // calls.
  EXPECT_EQ(ld16(kObj + 1218), 0x2B);
  EXPECT_EQ(ld32(kObj + 1204), 0u);
  EXPECT_EQ(ld32(kObj + 952) & 0x1000, 0x1000u);
}

TEST_F(RingSpawnerTest, SetupClampsTheCount) {
  st32(kObj + 16, kNode);
  st32(kNode + 192, 0x41000099);
  st32(kNode + 52, 0x52100003);
  // Zero is raised to 1, 3 stays, 7 is cut to 4, and 0x10002 gives 2 because only its low 16 bits
  // are read.
  for (auto [given, want] : {std::pair{0u, 1u}, {3u, 3u}, {7u, 4u}, {0x10002u, 2u}}) {
    st32(kNode + 72, given);
    // A state other than 0 is planted so that the zero below proves Setup resets it.
    st32(kObj + 956, 9);
    EXPECT_EQ(call_this(RingSpawner323208_Setup, kObj), 0);
    EXPECT_EQ(ld16(kObj + 1216), want) << given;
    EXPECT_EQ(ld32(kObj + 956), 0u);
  }
  EXPECT_EQ(ld32(kObj + 1208), 0x41000099u);
  EXPECT_EQ(ld32(kObj + 1212), 0x52100003u);
}

TEST_F(RingSpawnerTest, SetupOfACompletedRingVanishesUnlessCloseVariant) {
  auto& vanish = fake(guest_addr::PlacedEntity_Vanish, "Vanish").pops(4);
  st32(kObj + 952, 0x1000);
  EXPECT_EQ(call_this(RingSpawner323208_Setup, kObj), 0);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  ASSERT_EQ(vanish.calls().size(), 1u);
  EXPECT_EQ(vanish.call(0).args[0], 0u);
  st32(kObj + 1208, 0x41000028);
  EXPECT_EQ(call_this(RingSpawner323208_Setup, kObj), 0);
  // The count is still 1 from the first Setup: the close variant reached state 2 again without a
  // second call.
  EXPECT_EQ(vanish.calls().size(), 1u);
}

TEST_F(RingSpawnerTest, SetupAfterLoadRecreatesAndReleasesFinishedMembers) {
  fake(guest_addr::PlacedEntity_Vanish, "Vanish").pops(4);
  const uint32_t members[] = {kMemberA, kMemberB, kMemberC, kMemberD};
  uint32_t n = 0;
  st32(kObj + 1212, 0x52100002);
  // Each call hands out the next member through eax, so slot k receives members[k] and the later
  // checks can tell the slots apart.
  fake(guest_addr::Pickup_CreateLaunched42000045, "Create").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = members[n++];
  });
  st16(kObj + 1216, 4);
  st32(kObj + 952, 0x2000);
  // 0x05 marks slots 0 and 2 as finished before the ring is rebuilt.
  st16(kObj + 1218, 0x05);
  EXPECT_EQ(call_this(RingSpawner323208_Setup, kObj), 0);
  // All four members are created, finished ones included; the release comes afterwards.
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  EXPECT_EQ(ld32(kObj + 1188), 0u);
  EXPECT_EQ(ld32(kObj + 1192), kMemberB);
  EXPECT_EQ(ld32(kObj + 1196), 0u);
  EXPECT_EQ(ld32(kObj + 1200), kMemberD);
  EXPECT_EQ(ld8(kMemberA + 1060), 1);
  EXPECT_EQ(ld8(kMemberB + 1060), 0);
  EXPECT_EQ(ld8(kMemberC + 1060), 1);
}

TEST_F(RingSpawnerTest, SpawnMemberByKind) {
  const uint32_t creators[] = {guest_addr::Pickup_CreateLaunched42000082, guest_addr::Pickup_CreateLaunched42000045,
                               guest_addr::Pickup_CreateLaunched42000048, guest_addr::Pickup_CreateLaunched42000046,
                               guest_addr::Pickup_CreateLaunched42000047, guest_addr::Pickup_CreateLaunched4200007C};
  for (uint32_t i = 0; i < 6; ++i) {
    auto& create = fake(creators[i], "Create").returns(kMemberA + i);
    st32(kObj + 1212, 0x52100001 + i);
    // The result 24 is the size of the six stack arguments the routine removes.
    EXPECT_EQ(call_this(RingSpawner323208_SpawnMember, kObj, 2u, 1.0f, 2.0f, 3.0f, 4.0f, kExtra), 24);
    EXPECT_EQ(c.al(), 1);
    ASSERT_EQ(create.calls().size(), 1u) << i;
    // Reading z at offset 8 from the first argument shows that the creator got an address with the
    // coordinates side by side.
    EXPECT_EQ(ldf32(create.call(0).args[0] + 8), 3.0f);
    EXPECT_EQ(create.call(0).args[1], 0u);
    EXPECT_EQ(create.call(0).args[2], 3u);
    EXPECT_EQ(create.call(0).args[3], 0u);
    EXPECT_EQ(create.call(0).args[4], kExtra);
    // Slot 2 is at 1188 + 2 * 4 = 1196.
    EXPECT_EQ(ld32(kObj + 1196), kMemberA + i);
  }
  // A creator answering 0 leaves the slot 0.
  fake(guest_addr::Pickup_CreateLaunched42000082, "Create").returns(0);
  // The slot still holds the last pointer from the loop, so the zero below proves that a failed
  // creation overwrites it.
  st32(kObj + 1212, 0x52100001);
  EXPECT_EQ(call_this(RingSpawner323208_SpawnMember, kObj, 2u, 1.0f, 2.0f, 3.0f, 4.0f, 0u), 24);
  EXPECT_EQ(ld32(kObj + 1196), 0u);
}

TEST_F(RingSpawnerTest, SpawnMemberChildKinds) {
  // Indices 7 to 13 are the seven evenly spaced cases 0x182 to 0x22A, with keys 0x4200004E to
  // 0x42000054.
  for (uint32_t i = 7; i < 14; ++i) {
    auto& create = fake(guest_addr::CollectibleItem_SpawnKeyed, "Keyed").returns(kChild);
    // One bit is set beforehand; 0x11 below shows that the mark is added to the byte and does not
    // replace it.
    st8(kChild + 848, 0x01);
    st32(kObj + 1212, 0x52100001 + i);
    EXPECT_EQ(call_this(RingSpawner323208_SpawnMember, kObj, 0u, 1.0f, 2.0f, 3.0f, 4.0f, 0u), 24);
    EXPECT_EQ(c.al(), 1);
    ASSERT_EQ(create.calls().size(), 1u);
    EXPECT_EQ(create.call(0).args[3], 0x4200004Eu + (i - 7));
    EXPECT_EQ(ld8(kChild + 848), 0x11);
    EXPECT_EQ(ld32(kObj + 1204), kChild);
  }
}

TEST_F(RingSpawnerTest, SpawnMemberFixedChildTakesTheCharacterAsTarget) {
  // The character pointer is only tested for being non-zero; the position comes from the scene
  // object, at offset 200.
  st32(guest_data::ActiveCharacter, 0x640000);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {5.0f, 6.0f, 7.0f, 8.0f});
  auto& create = fake(guest_addr::CollectibleItem_SpawnFixed, "Fixed").returns(kChild);
  st32(kObj + 1212, 0x52100007);
  EXPECT_EQ(call_this(RingSpawner323208_SpawnMember, kObj, 1u, 1.0f, 2.0f, 3.0f, 4.0f, kExtra), 24);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(create.call(0).args[1], 0x10000u);
  EXPECT_EQ(create.call(0).args[2], 2u);
  EXPECT_EQ(create.call(0).args[3], 0u);
  EXPECT_EQ(create.call(0).args[4], kExtra);
  EXPECT_EQ(floats_at(kExtra + 16, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  EXPECT_EQ(ld32(kObj + 1204), kChild);
  EXPECT_EQ(ld8(kChild + 848), 0x10);
}

TEST_F(RingSpawnerTest, SpawnMemberUnhandledKinds) {
  // The first kind wraps below the range, 0x5210000F and 0x52100010 are in range but lead to the
  // refusing case 0x246, and 0x52100011 is one past the end.
  for (uint32_t kind : {0x52100000u, 0x5210000Fu, 0x52100010u, 0x52100011u}) {
    st32(kObj + 1212, kind);
    // eax starts as all ones, so an AL of 0 must have been written by the routine.
    c.g_eax = 0xFFFFFFFF;
    EXPECT_EQ(call_this(RingSpawner323208_SpawnMember, kObj, 0u, 1.0f, 2.0f, 3.0f, 4.0f, 0u), 24);
    EXPECT_EQ(c.al(), 0) << std::hex << kind;
  }
  EXPECT_TRUE(call_log().empty());
}

TEST_F(RingSpawnerTest, SpawnChildOverwritesTheHeldChild) {
  auto& create = fake(guest_addr::CollectibleItem_SpawnKeyed, "Keyed").returns(kChild);
  st32(kObj + 1204, kMemberA);
  put_floats(kExtra + 16, {9.0f, 9.0f, 9.0f, 9.0f});
  EXPECT_EQ(call_this(RingSpawner323208_SpawnChild, kObj, 0x700000u, 0x42000051u, kExtra), 12);
  EXPECT_EQ(create.call(0).args[0], 0x700000u);
  EXPECT_EQ(create.call(0).args[1], 0x10000u);
  EXPECT_EQ(create.call(0).args[2], 2u);
  EXPECT_EQ(create.call(0).args[3], 0x42000051u);
  // The float argument 0.0 is compared as its raw word, which is 0.
  EXPECT_EQ(create.call(0).args[4], 0u);
  EXPECT_EQ(create.call(0).args[5], kExtra);
  EXPECT_EQ(ldf32(kExtra + 16), 9.0f);  // no active character: the target stays
  EXPECT_EQ(ld32(kObj + 1204), kChild);
  // Replacing the held child leaves the earlier one's release byte untouched.
  EXPECT_EQ(ld8(kMemberA + 1080), 0);
  // A spawn that answers 0 must keep the pointer that is already held.
  create.returns(0);
  EXPECT_EQ(call_this(RingSpawner323208_SpawnChild, kObj, 0x700000u, 0x42000051u, 0u), 12);
  EXPECT_EQ(ld32(kObj + 1204), kChild);
}

// With no set-back the members stand 2.4 from the object: the first on the side of the base angle.
TEST_F(RingSpawnerTest, SpawnRingPlacesMembersOnTheCircle) {
  record_members(kMemberA);
  put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
  put_floats(kObj + 1172, {0.0f, 0.0f});
  st16(kObj + 1216, 3);
  EXPECT_EQ(call_this(RingSpawner323208_SpawnRing, kObj), 0);
  ASSERT_EQ(placed_.size(), 3u);
  // The angles are pi, 3 pi / 2 and 2 pi, and the offsets are subtracted: the first member gets z
  // 20 + 2.4, the second x 10 + 2.4, the third z 20 - 2.4.
  EXPECT_NEAR(placed_[0].x, 10.0f, 1e-5);
  EXPECT_NEAR(placed_[0].z, 22.4f, 1e-5);
  EXPECT_NEAR(placed_[1].x, 12.4f, 1e-5);
  EXPECT_NEAR(placed_[1].z, 20.0f, 1e-5);
  EXPECT_NEAR(placed_[2].x, 10.0f, 1e-5);
  EXPECT_NEAR(placed_[2].z, 17.6f, 1e-5);
  for (const Placed& p : placed_) {
    EXPECT_EQ(p.y, 1.0f);
    EXPECT_EQ(p.extra, 0u);
  }
}

// A member bit for bit: object at (1.1, y, 2.3), base angle -3 and rate 0.61, so that the
// first member's angle -3 + 0.61 x 0.5 + pi (each stored as a float) lies below a quarter turn.
// The product r sin(theta) stays on the x87 stack until the difference is stored. Worked out
// with exact fractions, each step rounded to 53 or 24 bits by the control word, the stores to
// float (the sine and cosine of the C library on the float angle).
struct RingMemberCase {
  // The two control words differ in bits 8 and 9, the x87 precision control; with both clear,
  // arithmetic rounds to 24 bits.
  uint16_t cw;
  uint32_t x, z;
};
constexpr RingMemberCase kRingMemberCases[] = {{0x037F, 0x3D81F317u, 0x3E0AA1B9u},
                                               {0x007F, 0x3D81F310u, 0x3E0AA1C0u}};

TEST_F(RingSpawnerTest, SpawnRingMemberBitExact) {
  for (const RingMemberCase& k : kRingMemberCases) {
    c.g_fpu_cw = k.cw;
    record_members(kMemberA);
    put_floats(kScene + 200, {1.1f, 0.7f, 2.3f, 1.0f});
    // These angles give theta near 0.447, where 2.4 * sin(theta) is about 1.037 against x 1.1. The
    // difference is small, so a rounding change in the product shows up in its low bits: the
    // expected x values are 7 units apart.
    put_floats(kObj + 1172, {-3.0f, 0.61f});
    st16(kObj + 1216, 1);
    call_this(RingSpawner323208_SpawnRing, kObj);
    ASSERT_EQ(placed_.size(), 1u);
    EXPECT_EQ(bits(placed_[0].x), k.x) << k.cw;
    EXPECT_EQ(bits(placed_[0].z), k.z) << k.cw;
  }
}

TEST_F(RingSpawnerTest, SpawnRingCloseVariantSetsTheCentreBack) {
  record_members(kMemberA);
  put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
  // Base angle pi/2 reached through the rate: 0 + pi x 0.5.
  put_floats(kObj + 1172, {0.0f, 3.1415927f});
  st32(kObj + 1208, 0x41000028);
  st16(kObj + 1216, 1);
  // Slots 128 and 129 answer the first and second lift call; the order matters, since the set-back
  // uses 2.0 - 0.5.
  slot(128).returns_st0(2.0);
  slot(129).returns_st0(0.5);
  EXPECT_EQ(call_this(RingSpawner323208_SpawnRing, kObj), 0);
  ASSERT_EQ(placed_.size(), 1u);
  // h = 0.25 + 1.5 = 1.75 behind along x; the member 1.6 ahead of that centre.
  EXPECT_NEAR(placed_[0].x, 10.0f - 1.75f + 1.6f, 1e-5);
  EXPECT_NEAR(placed_[0].z, 20.0f, 1e-5);
}

TEST_F(RingSpawnerTest, SpawnRingWithCountZeroCreatesNothing) {
  record_members(kMemberA);
  // The count is used as it stands: the minimum of 1 belongs to Setup, not to SpawnRing.
  EXPECT_EQ(call_this(RingSpawner323208_SpawnRing, kObj), 0);
  EXPECT_TRUE(placed_.empty());
}

// Adds the height switch's two tables: index 0 leads to the raised case, 1 to the level case and 2
// to the refusal. Kinds start out refused, and only 0x52100002 is then remapped.
class RingVariantTest : public RingSpawnerTest {
 protected:
  void SetUp() override {
    RingSpawnerTest::SetUp();
    put_words(guest_data::RingSpawner323208_SpawnRingByVariant_JumpTable,
              {kVariantEntry + 0x95, kVariantEntry + 0x9D, kVariantEntry + 0x1A3});
    for (uint32_t k = 0; k < 16; ++k) st8(guest_data::RingSpawner323208_SpawnRingByVariant_CaseIndex + k, 2);
    st8(guest_data::RingSpawner323208_SpawnRingByVariant_CaseIndex + 1, 0);  // kind 0x52100002 raised
    put_floats(kScene + 200, {10.0f, 1.0f, 20.0f, 1.0f});
  }
};

TEST_F(RingVariantTest, RaisedMembersCarryTheLiftInTheirRecord) {
  std::vector<std::vector<float>> records;
  // This callback takes the place of the one record_members installed, so it has to fill placed_
  // itself.
  record_members(kMemberA).does([&](GuestContext&, const FakeCall& k) {
    // The record is copied during the call because the next member overwrites its second half.
    records.push_back(floats_at(k.args[4], 8));
    placed_.push_back({ldf32(k.args[0]), ldf32(k.args[0] + 4), ldf32(k.args[0] + 8), 0, k.args[4]});
  });
  st16(kObj + 1216, 2);
  EXPECT_EQ(call_this(RingSpawner323208_SpawnRingByVariant, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(placed_[0].y, 1.0f);
  // Words 0 to 3 repeat the object's position; words 4 to 7 are the member's own point.
  EXPECT_EQ(records[0][0], 10.0f);
  EXPECT_EQ(records[0][2], 20.0f);
  EXPECT_NEAR(records[0][4], 10.0f, 1e-5);
  // The record has 1.0 + 1.5 while the spawn point above stays at 1.0.
  EXPECT_EQ(records[0][5], 2.5f);
  EXPECT_NEAR(records[0][6], 22.4f, 1e-5);
  EXPECT_NEAR(records[1][4], 12.4f, 1e-5);
  // Exact equality holds because the spawn call reads x back from the record instead of computing
  // it again.
  EXPECT_EQ(placed_[1].x, records[1][4]);
}

// The raised ring's record holds the same member point as the plain ring (above); its height
// 0.7 + 1.5 is one sum, stored.
TEST_F(RingVariantTest, RecordPointBitExact) {
  for (const RingMemberCase& k : kRingMemberCases) {
    c.g_fpu_cw = k.cw;
    std::vector<uint32_t> got;
    record_members(kMemberA).does([&](GuestContext&, const FakeCall& call) {
      for (float f : floats_at(call.args[4] + 16, 3)) got.push_back(bits(f));
      got.push_back(bits(ldf32(call.args[0])));
    });
    put_floats(kScene + 200, {1.1f, 0.7f, 2.3f, 1.0f});
    put_floats(kObj + 1172, {-3.0f, 0.61f});
    st16(kObj + 1216, 1);
    call_this(RingSpawner323208_SpawnRingByVariant, kObj);
    // 0x400CCCCD is 2.2 as a float, the same under both precision settings; the last entry is x as
    // passed in the spawn point.
    EXPECT_EQ(got, (std::vector<uint32_t>{k.x, 0x400CCCCDu, k.z, k.x})) << k.cw;
  }
}

TEST_F(RingVariantTest, LevelKindAndUnhandledKinds) {
  // Remapping the kind to index 1 selects the level case, so the record's y at 16 + 4 = 20 stays
  // 1.0.
  st8(guest_data::RingSpawner323208_SpawnRingByVariant_CaseIndex + 1, 1);
  std::vector<float> ys;
  record_members(kMemberA).does([&](GuestContext&, const FakeCall& k) { ys.push_back(ldf32(k.args[4] + 20)); });
  st16(kObj + 1216, 1);
  EXPECT_EQ(call_this(RingSpawner323208_SpawnRingByVariant, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ys, (std::vector<float>{1.0f}));
  st16(kObj + 1216, 0);
  EXPECT_EQ(call_this(RingSpawner323208_SpawnRingByVariant, kObj), 0);
  // AL says that the kind is handled, so an empty ring still answers 1.
  EXPECT_EQ(c.al(), 1);
  // Unhandled kinds answer 0 without asking the lift slots.
  auto& s128 = slot(128).returns_st0(1.0);
  // The close variant is the one whose geometry asks the lift slots, so zero calls to slot 128
  // show that the refusal comes before the geometry.
  st32(kObj + 1208, 0x41000028);
  st16(kObj + 1216, 2);
  // The first kind is refused through its table index 2, the second by the range check before any
  // table is read.
  for (uint32_t kind : {0x52100003u, 0x52100011u}) {
    st32(kObj + 1212, kind);
    EXPECT_EQ(call_this(RingSpawner323208_SpawnRingByVariant, kObj), 0);
    EXPECT_EQ(c.al(), 0);
  }
  EXPECT_EQ(s128.calls().size(), 0u);
  // Still one entry: neither the empty ring nor the refused kinds created a member.
  EXPECT_EQ(ys.size(), 1u);
}

}  // namespace ring_spawner_test
