/*
 * Exercises guest routines that work on groups of linked objects and checks the words, floats and
 * answers they leave behind. The base fixture feeds the list walk from a host-side vector, chain_,
 * so a test builds its group by adding addresses in walk order; class membership comes from a
 * small descriptor chain that starts at vtable slot 0. Two derived fixtures add fake sphere
 * routines and a fake segment test, which supply geometry to the routines and record what they
 * were passed. Some results are compared as bit patterns, because rounding follows the x87 control
 * word that a test sets before the call.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"

namespace group_services_test {

using objects6_fixture::kObj;
using objects6_fixture::kScene;
using objects6_fixture::put_floats_at;

constexpr uint32_t kDerived = 0x5E0000;     // a class of the family
constexpr uint32_t kStranger = 0x5E0100;    // a class outside it
// Each block holds the object at +0, its vtable at +0x4000, the address of its slot 0 function at
// +0x4100 and its scene object at +0x8000. Member 1 is thus at 0x610000 with its scene at
// 0x618000, and object fields must stay below +0x4000 to keep clear of the vtable.
constexpr uint32_t kMember0 = 0x600000;     // members at +0x10000 each, scene at +0x8000

uint32_t member(uint32_t i) { return kMember0 + 0x10000 * i; }
uint32_t member_scene(uint32_t i) { return member(i) + 0x8000; }

// The object under test is outside the chain until link_self() runs, so a test that leaves that
// call out covers the ungrouped path. It belongs to the family unless the test changes the answer
// of slot 0.
class GroupServicesTest : public objects6_fixture::AnimObjectTest {
 protected:
  void SetUp() override {
    AnimObjectTest::SetUp();
    // The first word of a descriptor leads to its parent class. kDerived reaches the base
    // descriptor in one step, while kStranger ends at 0 without meeting it.
    st32(guest_data::AnimatedGameObjectBase_TypeDescriptor, 0);
    st32(kDerived, guest_data::AnimatedGameObjectBase_TypeDescriptor);
    st32(kStranger, 0);
    slot(0).returns(kDerived);
    fake(guest_addr::ListNode_FirstPayload, "First").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = chain_.empty() ? 0 : chain_[0];
    });
    // The argument is the address of the list node inside an object, at +884, not the object
    // itself. The last member and an unknown node both answer 0, which ends the walk. Writing the
    // bound as i + 1 < size() keeps an empty vector from wrapping below zero.
    fake(guest_addr::ListNode_NextPayload, "Next").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = 0;
      for (size_t i = 0; i + 1 < chain_.size(); ++i)
        if (k.args[0] == chain_[i] + 884) g.g_eax = chain_[i + 1];
    });
  }
  // Member i: its own vtable whose slot 0 answers the descriptor, a scene object at a position.
  void add_member(uint32_t i, uint32_t desc, std::vector<float> pos, bool scene = true) {
    // An empty pos writes no position. With scene false the object's scene pointer is 0, which is
    // the case of a member that can't be measured.
    uint32_t m = member(i);
    uint32_t vt = m + 0x4000;
    st32(m, vt);
    st32(vt, vt + 0x100);
    fake(vt + 0x100, "desc" + std::to_string(i)).returns(desc);
    st32(m + 4, scene ? member_scene(i) : 0);
    for (size_t k = 0; k < pos.size(); ++k) stf32(member_scene(i) + 200 + 4 * static_cast<uint32_t>(k), pos[k]);
    chain_.push_back(m);
  }
  // Both steps are needed: the word at +888 marks the object as linked, and the entry in chain_
  // lets the faked walk reach it.
  void link_self() {
    st32(kObj + 888, 0x1);
    chain_.push_back(kObj);
  }
  std::vector<uint32_t> chain_;
};

TEST_F(GroupServicesTest, SurveyMeasuresAndCountsTheFamily) {
  // Slot 33 supplies the point from which the distances are taken, written through its pointer
  // argument.
  slot(33, 4).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[0], {1.0f, 0.0f, 0.0f, 0.0f});
  });
  // From (1, 0, 0, 0) this is 3 away, and member 1 at (1, 4, 0, 0) is 4 away, so a difference in
  // height counts too.
  put_floats(kScene + 200, {1.0f, 0.0f, 3.0f, 0.0f});
  link_self();
  add_member(1, kDerived, {1.0f, 4.0f, 0.0f, 0.0f});
  add_member(2, kDerived, {}, false);
  add_member(3, kStranger, {9.0f, 9.0f, 9.0f, 9.0f});
  // Members 1 and 2 carry 0x0400 and member 2 also carries 0x0200, in line with the totals of 2
  // and 1 expected below. The stranger has both bits, so counting it by mistake would show.
  st16(member(1) + 1346, 0x0400);
  st16(member(2) + 1346, 0x0600);
  st16(member(3) + 1346, 0x0600);
  put_floats(member(2) + 1464, {77.0f});
  put_floats(member(3) + 1464, {55.0f});
  st32(member(3) + 1480, 0x33);
  EXPECT_EQ(call_this(GameObjectP_SurveyGroup, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1464), 3.0f);
  EXPECT_EQ(ldf32(member(1) + 1464), 4.0f);
  EXPECT_EQ(ldf32(member(2) + 1464), 77.0f);  // no scene object: counted, not measured
  EXPECT_EQ(ldf32(member(3) + 1464), 55.0f);  // another class: left alone
  // The totals are written to each object of the family, not just to the one the survey was called
  // on.
  for (uint32_t m : {kObj, member(1), member(2)}) {
    EXPECT_EQ(ld32(m + 1480), 2u);
    EXPECT_EQ(ld32(m + 1484), 1u);
    EXPECT_EQ(ld8(m + 1488), 1);
  }
  EXPECT_EQ(ld32(member(3) + 1480), 0x33u);
  EXPECT_EQ(ld8(member(3) + 1488), 0);
}

TEST_F(GroupServicesTest, SurveyAloneMeasuresItselfAndNotifiesOnce) {
  slot(33, 4).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[0], {0.0f, 0.0f, 0.0f, 0.0f});
  });
  // The differences are (3, 0, 0, 4), so the distance is sqrt(9 + 16) = 5: the fourth component is
  // part of it.
  put_floats(kScene + 200, {3.0f, 0.0f, 0.0f, 4.0f});
  // Old counts of 7 show that the survey resets them rather than adding to them.
  put_words(kObj + 1480, {7, 7});
  // Bit 16 asks for one notice. The survey passes the distance to slot 166 and clears the bit,
  // 0x10005 becoming 0x5, so the second call sends nothing.
  st32(kObj + 1280, 0x10005);
  auto& notice = slot(166, 4);
  call_this(GameObjectP_SurveyGroup, kObj);
  EXPECT_EQ(ldf32(kObj + 1464), 5.0f);
  EXPECT_EQ(ld32(kObj + 1480), 0u);
  EXPECT_EQ(ld32(kObj + 1484), 0u);
  EXPECT_EQ(ld8(kObj + 1488), 1);
  ASSERT_EQ(notice.count(), 1u);
  EXPECT_EQ(notice.call(0).arg_f32(0), 5.0f);
  EXPECT_EQ(ld32(kObj + 1280), 0x5u);
  call_this(GameObjectP_SurveyGroup, kObj);
  EXPECT_EQ(notice.count(), 1u);
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  call_this(GameObjectP_SurveyGroup, kObj);
  EXPECT_EQ(ldf32(kObj + 1464), 0.0f);
}

// The distance follows the precision control in every step, the differences included: from
// P = (0.1, 0.2, 0.3, 0.4) to (3.3, 0.7, -1.9, 0.35) it is 0x407A9A65 at 0x037F (0x407A9A66 with
// the differences rounded to floats, and at 0x007F). Worked out with exact fractions, each step
// rounded to 53 or 24 bits.
TEST_F(GroupServicesTest, SurveyDistanceAtBothControlWords) {
  const struct {
    uint16_t cw;
    uint32_t d;
  } cases[] = {{0x037F, 0x407A9A65u}, {0x007F, 0x407A9A66u}};
  slot(33, 4).does([](GuestContext&, const FakeCall& k) {
    put_floats_at(k.args[0], {0.1f, 0.2f, 0.3f, 0.4f});
  });
  put_floats(kScene + 200, {3.3f, 0.7f, -1.9f, 0.35f});
  // The two expected distances are neighbouring floats, hence the comparison of raw words instead
  // of a tolerance.
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(GameObjectP_SurveyGroup, kObj);
    EXPECT_EQ(ld32(kObj + 1464), k.d) << std::hex << k.cw;
  }
}

TEST_F(GroupServicesTest, CountInGroup) {
  // Outside a group the object counts itself, going from 4 to 5.
  st32(kObj + 1480, 4);
  call_this(GameObjectP_CountInGroup, kObj);
  EXPECT_EQ(ld32(kObj + 1480), 5u);
  slot(0).returns(kStranger);  // the object itself outside the family
  link_self();
  add_member(1, kDerived, {});
  // In a group the class of each member decides: the object, now a stranger, stays at 5 while
  // member 1 goes from 1 to 2.
  st32(member(1) + 1480, 1);
  call_this(GameObjectP_CountInGroup, kObj);
  EXPECT_EQ(ld32(kObj + 1480), 5u);
  EXPECT_EQ(ld32(member(1) + 1480), 2u);
}

// Replaces the volume and sphere routines, so that the tests fix the radii, the overlap answer and
// the push, and see just how the routine combines them.
class SeparateTest : public GroupServicesTest {
 protected:
  void SetUp() override {
    GroupServicesTest::SetUp();
    put_floats(kScene + 200, {10.0f, 5.0f, 10.0f, 1.0f});
    // The centre's x is the upper half of the scene address, 0x61 = 97 for member 1 and 0x62 = 98
    // for member 2, so that centres can be told apart. The radius at +32 is 2. An answer of 0
    // means no volume, and the default no_volume_ of 0 matches no scene object used here.
    fill_ = &fake(guest_addr::InvokeLinked324Slot75, "Fill").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = no_volume_ == k.args[1] ? 0 : 1;
      put_floats_at(k.args[0], {static_cast<float>(k.args[1] >> 16), 0.0f, 0.0f, 0.0f});
      put_floats_at(k.args[0] + 32, {2.0f});
    });
    sphere_ = &fake(guest_addr::Volume_GetSphere, "Sphere").pops(4).does([](GuestContext& g, const FakeCall& k) {
      // The volume comes in ECX. Its centre is copied to the start of the sphere and its radius
      // moves from +32 to +16.
      for (uint32_t i = 0; i < 16; i += 4) st32(k.args[0] + i, ld32(g.g_ecx + i));
      st32(k.args[0] + 16, ld32(g.g_ecx + 32));
    });
    // Requires the byte at +60 of the result block to be 0 on entry to each test, then reports an
    // overlap with the push (1, 2, 3) at +8.
    test_ = &fake(guest_addr::Sphere_TestSphere, "Test").does([this](GuestContext& g, const FakeCall& k) {
      radii_.push_back(ldf32(k.args[0] + 16));
      radii_.push_back(ldf32(k.args[1] + 16));
      centres_.push_back(ldf32(k.args[0]));
      EXPECT_EQ(ld8(k.args[2] + 60), 0);
      put_floats_at(k.args[2] + 8, {1.0f, 2.0f, 3.0f});
      g.g_eax = 1;
    });
  }
  uint32_t separate(float scale) {
    // The 4 is the number of argument bytes popped, one float; the answer itself is in AL.
    EXPECT_EQ(call_this(GameObject_SeparateFromGroup, kObj, scale), 4);
    return c.al();
  }
  FakeGuestFunction *fill_, *sphere_, *test_;
  uint32_t no_volume_ = 0;
  std::vector<float> radii_, centres_;
};

TEST_F(SeparateTest, PushesOutOfEveryOverlapFromTheFirstCentre) {
  link_self();
  add_member(1, kDerived, {});
  add_member(2, kDerived, {});
  EXPECT_EQ(separate(1.5f), 1u);
  EXPECT_EQ(test_->count(), 2u);
  // Radius 2 times the scale 1.5 gives 3 for both spheres of each of the two tests. Each overlap
  // takes (1, 2, 3) off (10, 5, 10), which leaves (8, 1, 4) with w unchanged.
  EXPECT_EQ(radii_, (std::vector<float>{3.0f, 3.0f, 3.0f, 3.0f}));
  EXPECT_EQ(centres_[0], centres_[1]);  // A keeps the centre read at the start
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{8.0f, 1.0f, 4.0f, 1.0f}));
}

TEST_F(SeparateTest, KeepsHeightWithBits0Or1) {
  link_self();
  add_member(1, kDerived, {});
  // Bit 1 holds y: the single push turns (10, 5, 10) into (9, 5, 7).
  st32(kObj + 952, 0x2);
  EXPECT_EQ(separate(1.0f), 1u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{9.0f, 5.0f, 7.0f, 1.0f}));
}

TEST_F(SeparateTest, NoGroupOrNoVolumeMeansNoPush) {
  EXPECT_EQ(separate(1.0f), 0u);  // in no group
  link_self();
  add_member(1, kDerived, {});
  // If the object itself has no volume, no sphere test is made. A member without a volume, or a
  // test that answers 0, also gives 0 and leaves the position alone.
  no_volume_ = kScene;
  EXPECT_EQ(separate(1.0f), 0u);
  EXPECT_EQ(test_->count(), 0u);
  no_volume_ = member_scene(1);
  EXPECT_EQ(separate(1.0f), 0u);
  test_->returns(0).does([](GuestContext&, const FakeCall&) {});
  no_volume_ = 0;
  EXPECT_EQ(separate(1.0f), 0u);
  EXPECT_EQ(ldf32(kScene + 200), 10.0f);
}

TEST_F(GroupServicesTest, MemberAtPointIgnoresItself) {
  st32(kObj + 1280, 0x80);
  EXPECT_EQ(call_this(GameObjectP_GroupMemberAtPoint, kObj, 3u), 4);
  EXPECT_EQ(c.al(), 0);  // in no group
  link_self();
  add_member(1, kDerived, {});
  // The object's own 3 must not satisfy a search for 3, whereas member 1's 4 satisfies a search
  // for 4.
  st32(kObj + 1208, 3);
  st32(member(1) + 1208, 4);
  EXPECT_EQ(call_this(GameObjectP_GroupMemberAtPoint, kObj, 3u), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_this(GameObjectP_GroupMemberAtPoint, kObj, 4u), 4);
  EXPECT_EQ(c.al(), 1);
  // 0x7F sets the seven bits below 0x80 and clears that one, so the search that just succeeded now
  // fails.
  st32(kObj + 1280, 0x7F);
  EXPECT_EQ(call_this(GameObjectP_GroupMemberAtPoint, kObj, 4u), 4);
  EXPECT_EQ(c.al(), 0);
}

class AvoidTest : public GroupServicesTest {
 protected:
  static constexpr uint32_t kTarget = 0x5A0000;
  static constexpr uint32_t kRecord = 0x5B0000;
  void SetUp() override {
    GroupServicesTest::SetUp();
    put_floats(guest_data::FloatThousandth, {0.001f});
    put_floats(guest_data::NormaliseMinLength, {0.0001f});
    put_floats(kScene + 200, {0.0f, 1.0f, 0.0f, 1.0f});
    put_floats(kObj + 1352, {1.0f});
    put_floats(kTarget, {0.0f, 7.0f, 10.0f, 1.0f});
    // The record is four vectors of 16 bytes: two candidates, then the chosen one and the other.
    // The fill pattern shows which words the routine left unwritten.
    for (uint32_t i = 0; i < 64; i += 4) st32(kRecord + i, 0xEEEEEEEE);
    // An answer of 0 means that the way is free; tests that need a blocker replace it.
    hit_ = &fake(guest_addr::LargeVectorRoutineA, "Segment").returns(0);
  }
  uint32_t avoid(uint32_t sort) {
    EXPECT_EQ(call_this(GameObject_AvoidGroupMembers, kObj, kScene, kTarget, kRecord, sort), 16);
    return c.al();
  }
  FakeGuestFunction* hit_;
};

TEST_F(AvoidTest, NotGroupedAnswersZeroAndTouchesNothing) {
  EXPECT_EQ(avoid(1), 0u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kRecord), 0xEEEEEEEEu);
}

TEST_F(AvoidTest, PushesOutOfAnOverlappingMember) {
  link_self();
  add_member(1, kDerived, {0.0f, 0.0f, -1.0f, 0.0f});
  put_floats(member(1) + 1352, {2.0f});
  // r = 1 + 0.5 x 2 = 2, D = 1: pushed along +z by (0.001 + 2) - 1.
  EXPECT_EQ(avoid(0), 0u);
  EXPECT_NEAR(ldf32(kScene + 208), 1.001f, 1e-6);
  EXPECT_EQ(ldf32(kScene + 204), 1.0f);
  EXPECT_EQ(ld8(kScene + 126), 0);
}

TEST_F(AvoidTest, MemberAtExactlyTheRadiusIsPushed) {
  link_self();
  // D = 2 equals r = 1 + 0.5 x 2, so touching counts as overlapping. The push is (0.001 + 2) - 2 =
  // 0.001.
  add_member(1, kDerived, {0.0f, 0.0f, -2.0f, 0.0f});
  put_floats(member(1) + 1352, {2.0f});
  avoid(0);
  EXPECT_NEAR(ldf32(kScene + 208), 0.001f, 1e-6);
}

// The offsets, their directions and the push stay on the x87 stack until P and Q are stored. Case
// 1: from (-1.21, 1, -0.37) with r0 = 0.97 out of a member at (0.44, 0, -1.38) of radius 3.88;
// case 2: no overlap, from (-0.64, 1, 0.44) with r0 = 1.89 towards (7.53, 7, -2.88). The rounded
// differences give x 0xC002BD05 and z 0x3E0F1EF1 in case 1 and Q 0x41147EC8, 0xC065DB8D in case 2
// at 0x037F. Worked out with exact fractions, each step rounded to 53 or 24 bits, the stores to
// float.
TEST_F(AvoidTest, PushAndProbeFromUnroundedOffsets) {
  const struct {
    uint16_t cw;
    float px, pz, r0, mx, mz, mr, tx, tz;
    uint32_t x, z, qx, qz;
  } cases[] = {
      {0x037F, -1.21f, -0.37f, 0.97f, 0.44f, -1.38f, 3.88f, -8.2f, 6.6f, 0xC002BD06u, 0x3E0F1EF5u, 0xC10DE85Cu,
       0x40E9AB53u},
      {0x007F, -1.21f, -0.37f, 0.97f, 0.44f, -1.38f, 3.88f, -8.2f, 6.6f, 0xC002BD05u, 0x3E0F1EECu, 0xC10DE85Cu,
       0x40E9AB53u},
      {0x037F, -0.64f, 0.44f, 1.89f, 50.0f, 50.0f, 1.0f, 7.53f, -2.88f, 0xBF23D70Au, 0x3EE147AEu, 0x41147EC7u,
       0xC065DB8Cu},
      {0x007F, -0.64f, 0.44f, 1.89f, 50.0f, 50.0f, 1.0f, 7.53f, -2.88f, 0xBF23D70Au, 0x3EE147AEu, 0x41147EC8u,
       0xC065DB8Du},
  };
  link_self();
  add_member(1, kDerived, {0.0f, 0.0f, 0.0f, 0.0f});
  std::vector<uint32_t> q;
  fake(guest_addr::LargeVectorRoutineA, "Segment").does([&](GuestContext& g, const FakeCall& k) {
    q = {ld32(k.args[1]), ld32(k.args[1] + 8)};
    g.g_eax = 0;
  });
  // Positions and radii are rewritten for each case because the routine moves the scene object. In
  // case 2 the member at (50, 50) is out of reach, so x and z must come back as they went in.
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {k.px, 1.0f, k.pz, 1.0f});
    put_floats(kObj + 1352, {k.r0});
    put_floats(member_scene(1) + 200, {k.mx, 0.0f, k.mz, 0.0f});
    put_floats(member(1) + 1352, {k.mr});
    put_floats(kTarget, {k.tx, 7.0f, k.tz, 1.0f});
    avoid(0);
    EXPECT_EQ(ld32(kScene + 200), k.x) << std::hex << k.cw;
    EXPECT_EQ(ld32(kScene + 208), k.z) << std::hex << k.cw;
    EXPECT_EQ(q, (std::vector<uint32_t>{k.qx, k.qz})) << std::hex << k.cw;
  }
}

TEST_F(AvoidTest, DetourAroundTheNearestBlocker) {
  link_self();
  add_member(1, kDerived, {0.0f, 0.0f, 5.0f, 2.0f});
  put_floats(member(1) + 1352, {2.0f});
  std::vector<std::vector<float>> probes;
  fake(guest_addr::LargeVectorRoutineA, "Segment").does([&](GuestContext& g, const FakeCall& k) {
    probes.push_back(floats_at(k.args[1], 4));
    probes.back().push_back(k.arg_f32(3));
    // The first probe is blocked and gets a hit point; the next is free, which settles the side of
    // the detour after two probes.
    if (probes.size() == 1) {
      put_floats_at(k.args[4], {0.0f, 0.0f, 4.0f, 0.0f});
      g.g_eax = 1;
    } else {
      g.g_eax = 0;
    }
  });
  ASSERT_EQ(avoid(1), 1u);
  ASSERT_EQ(probes.size(), 2u);
  // Q = T + r0 x (0, 0, 1) = (0, 7, 11, 1); the blocker's radius 0.5 x 2 = 1.
  EXPECT_EQ(probes[0], (std::vector<float>{0.0f, 7.0f, 11.0f, 1.0f, 1.0f}));
  // a = atan2(0 - 0, 0 - 5) = pi; the first probe at B - rb (sin, cos)(a + pi/2) = (1, 0, 5, 2).
  EXPECT_NEAR(probes[1][0], 1.0f, 1e-6);
  EXPECT_NEAR(probes[1][2], 5.0f, 1e-6);
  // Candidates at R = 2 around B: theta = pi -/+ pi/2: (-2, 7, 5, 2) and (2, 7, 5, 2).
  std::vector<float> first = floats_at(kRecord, 4), second = floats_at(kRecord + 16, 4);
  EXPECT_NEAR(first[0], -2.0f, 1e-5);
  EXPECT_NEAR(second[0], 2.0f, 1e-5);
  EXPECT_NEAR(first[2], 5.0f, 1e-5);
  EXPECT_EQ(first[1], 7.0f);
  EXPECT_EQ(first[3], 2.0f);
  // The one nearer the target is chosen, the second on a tie.
  auto dist = [](const std::vector<float>& p) {
    // Both candidates lie at a nominal squared distance of 4 + 25 = 29, so rounding decides
    // between them. The test repeats the comparison on the stored floats instead of fixing a
    // winner.
    double x = 0.0 - p[0], z = 10.0 - p[2];
    return x * x + z * z;
  };
  bool second_chosen = !(dist(second) > dist(first));
  EXPECT_EQ(floats_at(kRecord + 32, 4), second_chosen ? second : first);
  EXPECT_EQ(floats_at(kRecord + 48, 4), second_chosen ? first : second);
}

TEST_F(AvoidTest, UnsortedLeavesTheChoiceAlone) {
  link_self();
  add_member(1, kDerived, {0.0f, 0.0f, 5.0f, 2.0f});
  put_floats(member(1) + 1352, {2.0f});
  // Each probe is blocked, yet the answer is still 1. With sort 0 the second half of the record
  // keeps its fill.
  hit_->returns(1);
  EXPECT_EQ(avoid(0), 1u);
  EXPECT_EQ(ld32(kRecord + 32), 0xEEEEEEEEu);
  EXPECT_EQ(ld32(kRecord + 60), 0xEEEEEEEEu);
}

TEST_F(AvoidTest, BlockerOfRadiusZeroEndsTheRoutine) {
  link_self();
  add_member(1, kDerived, {0.0f, 0.0f, 5.0f, 2.0f});
  // Unlike the tests above, this one gives member 1 no radius; the blocked segment then leads to
  // no candidates.
  hit_->returns(1);
  EXPECT_EQ(avoid(1), 0u);
  EXPECT_EQ(ld32(kRecord), 0xEEEEEEEEu);
}

}  // namespace group_services_test
