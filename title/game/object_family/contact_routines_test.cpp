/*
 * Exercises the guest routines that test a family object's contacts with attachments, notify the
 * active character, place trail ribbon points and pick a queued target. The fixture writes a small
 * world into guest memory, with a list of four scene objects and attachments on two of them, while
 * fakes take the place of the engine routines and virtual slots. A test then calls the routine and
 * checks AL, the arguments the fakes received or the call log. The number expected from call_this
 * is the argument bytes popped, 8 for two words.
 */
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "title/game/object_family/family_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"

namespace contact_routines_test {

using namespace family_test;

constexpr uint32_t kHeads = 0x640000;              // the registry's group list heads
constexpr uint32_t kNode1 = 0x641000, kNode2 = 0x641100, kNode3 = 0x641200, kNode4 = 0x641300;
constexpr uint32_t kOther = 0x650000, kFar = 0x651000, kCharScene = 0x652000;
constexpr uint32_t kItem = 0x660000, kItemQuiet = 0x660100, kItemVt = 0x661000;
constexpr uint32_t kItemQuery = 0x662000;
constexpr uint32_t kSlot75 = 0x670000, kSlot122 = 0x670100;

// The list order matters: kOther comes last, so the search has to get past the object itself, the
// active character and the far object before it reaches the one that should touch.
class ContactRoutinesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_family_constants();
    stf32(guest_data::FloatHundred, 100.0f);
    put_family_object();
    // Gives slots 0 to 122 distinct addresses, so a call through a wrong slot cannot pass for a
    // faked one. The two real slots are written afterwards because the loop covers them too.
    for (uint32_t s = 0; s < 123; ++s) st32(kObjectVt + 4 * s, 0x6F0000 + 0x10 * s);
    st32(kObjectVt + 4 * 75, kSlot75);
    st32(kObjectVt + 4 * 122, kSlot122);
    st32(guest_data::AssetManager + 136, kHeads);
    st32(kHeads, kNode1);
    // node 1: the object itself, node 2: the active character, node 3: a far one, node 4: near.
    put_node(kNode1, kScene, kNode2);
    put_node(kNode2, kCharScene, kNode3);
    put_node(kNode3, kFar, kNode4);
    put_node(kNode4, kOther, 0);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kScene + 200, {0, 0, 0, 1});
    // The distances noted here are squared: 3 x 3 + 4 x 4 = 25 is below the 100 stored above,
    // while 10 x 10 = 100 fails because the comparison is strict.
    put_floats(kOther + 200, {3, 4, 0, 1});    // 25 away
    put_floats(kFar + 200, {10, 0, 0, 1});     // 100: not less
    put_floats(kCharScene + 200, {0, 0, 0, 1});
    // kOther's attachments: a quiet item first, then one that answers.
    st32(kOther + 316, kItemQuiet + 4);
    // An attachment link holds the item's address plus 4, with the next link one word further on,
    // so kItemQuiet + 8 leads to kItem and the 0 at kItem + 8 ends the chain.
    st32(kItemQuiet + 8, kItem + 4);
    st32(kItem + 8, 0);
    st8(kItem + 16, 1);
    st32(kItem, kItemVt);
    st32(kItemQuiet, kItemVt);
    st32(kItemVt + 48, kItemQuery);
    // The far object carries the answering item as well, so it has to be distance, not a lack of
    // attachments, that keeps it out.
    st32(kFar + 316, kItem + 4);
  }
  void put_node(uint32_t node, uint32_t scene, uint32_t next) {
    st32(node + 4, next);
    st32(node + 8, scene);
  }
};

TEST_F(ContactRoutinesTest, AttachmentContactWithTheDefaultSphere) {
  fake(kSlot75, "Shape").pops(4).returns(0);
  auto& query = fake(kItemQuery, "ItemQuery").pops(16).returns(1);
  fake(guest_addr::SceneNode_BuildLocalMatrix, "Matrix").pops(4);
  auto& apply = fake(guest_addr::TransformRecord_ApplyMatrix, "Apply").pops(4);
  std::vector<float> centre;
  float radius = 0;
  uint8_t kind = 0;
  // The shape is read inside the fake, while the call is in progress, since the routine's
  // temporaries need not outlive it. The centre is at +0, the radius at +32 and the kind at +47.
  auto& pair = fake(guest_addr::ShapePair_Test, "Pair").returns(1).does([&](GuestContext&, const FakeCall& k) {
    centre = floats_at(k.args[0], 4);
    radius = ldf32(k.args[0] + 32);
    kind = ld8(k.args[0] + 47);
  });
  auto& handler = fake(kSlot122, "Contact").pops(12).returns(1);
  put_floats(kScene + 200, {0, 0, 0, 7});
  EXPECT_EQ(call_this(FamilyObject_FindAttachmentContact, kObject, 1.5f, 0u), 8);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(centre, (std::vector<float>{0, 0, 0, 7}));
  EXPECT_EQ(radius, 1.5f);
  EXPECT_EQ(kind, 1);
  ASSERT_EQ(query.calls().size(), 1u);  // the quiet item and the other nodes are not asked
  EXPECT_EQ(query.call(0).ecx, kItem);
  EXPECT_EQ(query.call(0).args[0], 0x10000005u);
  EXPECT_EQ(query.call(0).args[2], 0u);
  EXPECT_EQ(apply.call(0).ecx, query.call(0).args[1]);
  EXPECT_EQ(pair.call(0).args[1], query.call(0).args[1]);
  EXPECT_EQ(pair.call(0).args[2], kOther);
  EXPECT_EQ(handler.call(0).args[0], kOther);
  EXPECT_EQ(handler.call(0).args[1], pair.call(0).args[3]);
  // The handler's third argument is the item that touched; FamilyObject_FindContact passes 0.0f in
  // that place.
  EXPECT_EQ(handler.call(0).args[2], kItem);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Shape", "ItemQuery", "Matrix", "Apply", "Pair", "Contact"}));
}

TEST_F(ContactRoutinesTest, AttachmentContactDeclinedAndOrientedShape) {
  fake(kSlot75, "Shape").pops(4).returns(1).does([](GuestContext&, const FakeCall& k) {
    st8(k.args[0] + 44, 1);
    st8(k.args[0] + 47, 9);
  });
  std::vector<float> angles;
  auto& quat = fake(guest_addr::QuatFromEuler, "Quat").pops(8).does([&](GuestContext&, const FakeCall& k) {
    angles = floats_at(k.args[0], 3);
  });
  fake(kItemQuery, "ItemQuery").pops(16).returns(1);
  fake(guest_addr::SceneNode_BuildLocalMatrix, "Matrix").pops(4);
  fake(guest_addr::TransformRecord_ApplyMatrix, "Apply").pops(4);
  float radius = 0;
  uint8_t kind = 0;
  fake(guest_addr::ShapePair_Test, "Pair").returns(1).does([&](GuestContext&, const FakeCall& k) {
    radius = ldf32(k.args[0] + 32);
    kind = ld8(k.args[0] + 47);
  });
  fake(kSlot122, "Contact").pops(12).returns(0);
  put_floats(0x680000, {3, 4, 0, 0});
  put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0});
  EXPECT_EQ(call_this(FamilyObject_FindAttachmentContact, kObject, 1.5f, 0x680000u), 8);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(radius, 2.5f);  // 0.5 x 5
  EXPECT_EQ(quat.call(0).args[1], 4u);
  EXPECT_EQ(angles, (std::vector<float>{0.1f, 0.2f, 0.3f}));
}

TEST_F(ContactRoutinesTest, NoticeToTheActiveCharacter) {
  constexpr uint32_t kChar = 0x690000, kCharVt = 0x691000, kNotice = 0x692000;
  // This test has not stored an active character yet. Both scene objects stand at the origin, so
  // distance cannot explain the 0 expected here.
  EXPECT_EQ(call_this(FamilyObject_NotifyActiveCharacterInRange, kObject, 1.0f, 0u), 8);
  EXPECT_EQ(c.al(), 0);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 4, kCharScene);
  st32(kChar, kCharVt);
  st32(kCharVt + 4 * 122, kNotice);
  std::vector<uint32_t> words;
  auto& notice = fake(kNotice, "Notice").pops(56).does([&](GuestContext&, const FakeCall& k) {
    // The fake reads its arguments straight from the guest stack: 14 words from esp + 4, just
    // above the return address, which are the 56 bytes it pops.
    for (uint32_t i = 0; i < 14; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
  });
  put_floats(kScene + 200, {1, 1, 1, 1});
  put_floats(kCharScene + 200, {1, 1, 3, 2});  // 2 away
  EXPECT_EQ(call_this(FamilyObject_NotifyActiveCharacterInRange, kObject, 1.0f, 0u), 8);
  EXPECT_EQ(c.al(), 0);  // exactly at 1 + 1: no notice
  EXPECT_TRUE(notice.calls().empty());
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(FamilyObject_NotifyActiveCharacterInRange, kObject, 1.5f, 0u), 8);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(words.size(), 14u);
  EXPECT_EQ(notice.call(0).ecx, kChar);
  // The notice's return address is counted from the tail's address, so the call has to be made by
  // the tail and not by the code ahead of it.
  EXPECT_EQ(notice.call(0).ret, guest_addr::FamilyObject_NotifyActiveCharacterTail + 1);
  EXPECT_EQ(words[0], 0x20u);
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], 2u);
  // Words 3 to 6 carry the character's position (1, 1, 3, 2), and words 7 to 10 that position
  // minus the object's, v = (0, 0, 2, 1).
  EXPECT_EQ(words[3], bits(1.0f));
  EXPECT_EQ(words[5], bits(3.0f));
  EXPECT_EQ(words[6], bits(2.0f));
  EXPECT_EQ(words[9], bits(2.0f));   // v.z
  EXPECT_EQ(words[10], bits(1.0f));  // v.w
  EXPECT_EQ(words[11], bits(0.5f));
  EXPECT_EQ(words[12], guest_data::FamilyProximityNoticeData);
  EXPECT_EQ(words[13], 0u);
}

TEST_F(ContactRoutinesTest, NoticeComparesTheKeptDistance) {
  // v = (2 - 2^-22, 0, 2^-10 - 2^-34): v.x² + (v.z² + v.y²) = 4 - 2^-44 with 53-bit steps, below
  // (1 + 1)²; 24-bit steps round it up to 4, which is not below (exact fractions, each step
  // rounded).
  constexpr uint32_t kChar = 0x690000, kCharVt = 0x691000, kNotice = 0x692000;
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 4, kCharScene);
  st32(kChar, kCharVt);
  st32(kCharVt + 4 * 122, kNotice);
  fake(kNotice, "Notice").pops(56);
  put_floats(kScene + 200, {0x1.000004p+0f, 1, 0, 1});
  put_floats(kCharScene + 200, {3, 1, 0x1.fffffep-11f, 1});
  for (auto [cw, noticed] : {std::pair<uint16_t, uint8_t>{0x037F, 1}, {0x007F, 0}}) {
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(FamilyObject_NotifyActiveCharacterInRange, kObject, 1.0f, 0u), 8);
    EXPECT_EQ(c.al(), noticed) << std::hex << cw;
  }
}

TEST_F(ContactRoutinesTest, NoticeTailTakesItsPointFromTheX87Stack) {
  constexpr uint32_t kChar = 0x690000, kCharVt = 0x691000, kNotice = 0x692000;
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar, kCharVt);
  st32(kCharVt + 4 * 122, kNotice);
  std::vector<uint32_t> words;
  fake(kNotice, "Notice").pops(56).does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 14; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
  });
  // The routine's frame as the entry finds it: 0x28 bytes of locals under the return address.
  uint32_t esp = c.g_esp;
  c.push(0x2222);  // second argument
  c.push(0x1111);  // first argument
  c.push(kTestReturn);
  c.g_esp -= 0x28;
  put_floats(c.g_esp + 8, {5, 6, 7, 8});
  // Pushed in reverse so that 1.0 ends up in ST0 and 4.0 in ST3; the notice should receive them in
  // the order 1, 2, 3, 4.
  c.fpush(4.0);
  c.fpush(3.0);
  c.fpush(2.0);
  c.fpush(1.0);
  FamilyObject_NotifyActiveCharacterTail();
  // To get back here the tail has to release 0x28 bytes of locals, the return address and two
  // arguments: 40 + 4 + 8 = 52 bytes.
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(c.al(), 1);
  ASSERT_EQ(words.size(), 14u);
  std::vector<uint32_t> qv(words.begin() + 3, words.begin() + 11);
  EXPECT_EQ(qv, (std::vector<uint32_t>{bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), bits(5.0f), bits(6.0f), bits(7.0f),
                                       bits(8.0f)}));
}

TEST_F(ContactRoutinesTest, TrailRibbonPoints) {
  constexpr uint32_t kE1 = 0x6A0000, kE2 = 0x6A1000;
  auto& find = fake(guest_addr::FindEmitterByOwnerAndKey, "Find").does([&](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[1] == 1 ? kE1 : kE2;
  });
  std::vector<std::vector<float>> points;
  auto& set = fake(guest_addr::PointGrid_SetPoint, "Set").pops(8).does([&](GuestContext&, const FakeCall& k) {
    points.push_back(floats_at(k.args[0], 4));
  });
  auto& advance = fake(guest_addr::EmitterBase_StepLength, "Advance");
  put_floats(kScene + 200, {1, 2, 3, 9});
  put_floats(0x680000, {1, 1, 1, 1});
  stf32(kScene + 220, 0.0f);  // yaw 0: c = 1, s = 0
  // The centre is (1, 2, 3, 9) + (1, 1, 1, 1) = (2, 3, 4, 10). The first emitter gets x = 2 -/+
  // 0.5 and the second y = 3 -/+ 0.5. The final 1 asks for the emitters to be advanced.
  EXPECT_EQ(call_this(FamilyObject_UpdateTrailRibbons, kObject, 0.5f, 0x680000u, 1u), 12);
  EXPECT_EQ(find.call(0).args[0], kScene);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_EQ(points[0], (std::vector<float>{1.5f, 3, 4, 10}));   // P0 - w
  EXPECT_EQ(points[1], (std::vector<float>{2.5f, 3, 4, 10}));   // P0 + w
  EXPECT_EQ(points[2], (std::vector<float>{2, 2.5f, 4, 10}));   // P1 - w
  EXPECT_EQ(points[3], (std::vector<float>{2, 3.5f, 4, 10}));
  EXPECT_EQ(set.call(0).ecx, kE1);
  EXPECT_EQ(set.call(1).args[1], 1u);
  EXPECT_EQ(set.call(2).ecx, kE2);
  EXPECT_EQ(advance.calls().size(), 2u);
  // Both emitters are looked up before a point is written, and an emitter is advanced only after
  // both of its points are set.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Find", "Set", "Set", "Advance", "Set", "Set", "Advance"}));
}

// The offset point is not rounded before the points are built from it: (3.33, 3.31, 6.29, 1) +
// (-1.26, -1.08, -1.41, 0) at yaw -0.34 with w = 0.53. Worked out with exact fractions at the
// precision of each control word and the double sine and cosine; with the offset point rounded
// to floats the second, third and fourth points at 0x037F would hold 0x40A1D0E2, 0x3FD9999A and
// 0x4030A3D7.
TEST_F(ContactRoutinesTest, TrailPointsKeepTheOffsetPointOnTheStack) {
  using Point = std::vector<uint32_t>;
  const struct {
    uint16_t cw;
    Point p[4];
  } cases[] = {
      {0x037F,
       {{0x3FC900E7u, 0x400EB852u, 0x4096810Au, 0x3F800000u}, {0x4024754Fu, 0x400EB852u, 0x40A1D0E1u, 0x3F800000u},
        {0x40047AE1u, 0x3FD99999u, 0x409C28F6u, 0x3F800000u}, {0x40047AE1u, 0x4030A3D6u, 0x409C28F6u, 0x3F800000u}}},
      {0x007F,
       {{0x3FC900E6u, 0x400EB852u, 0x4096810Au, 0x3F800000u}, {0x4024754Fu, 0x400EB852u, 0x40A1D0E2u, 0x3F800000u},
        {0x40047AE1u, 0x3FD9999Au, 0x409C28F6u, 0x3F800000u}, {0x40047AE1u, 0x4030A3D7u, 0x409C28F6u, 0x3F800000u}}}};
  fake(guest_addr::FindEmitterByOwnerAndKey, "Find").returns(0x6A0000);
  fake(guest_addr::EmitterBase_StepLength, "Advance");
  std::vector<Point> points;
  fake(guest_addr::PointGrid_SetPoint, "Set").pops(8).does([&](GuestContext&, const FakeCall& k) {
    Point p;
    for (uint32_t i = 0; i < 4; ++i) p.push_back(ld32(k.args[0] + 4 * i));
    points.push_back(p);
  });
  put_floats(kScene + 200, {3.33f, 3.31f, 6.29f, 1.0f});
  put_floats(0x680000, {-1.26f, -1.08f, -1.41f, 0.0f});
  stf32(kScene + 220, -0.34f);
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    points.clear();
    EXPECT_EQ(call_this(FamilyObject_UpdateTrailRibbons, kObject, 0.53f, 0x680000u, 0u), 12);
    EXPECT_EQ(points, (std::vector<Point>(k.p, k.p + 4))) << std::hex << k.cw;
  }
}

TEST_F(ContactRoutinesTest, TrailPointsFollowTheYaw) {
  fake(guest_addr::FindEmitterByOwnerAndKey, "Find").returns(0x6A0000);
  std::vector<std::vector<float>> points;
  fake(guest_addr::PointGrid_SetPoint, "Set").pops(8).does([&](GuestContext&, const FakeCall& k) {
    points.push_back(floats_at(k.args[0], 4));
  });
  put_floats(kScene + 200, {1, 2, 3, 9});
  stf32(kScene + 220, std::numbers::pi_v<float> / 2);  // s = 1, c about 0
  // A null offset leaves the scene position (1, 2, 3, 9) as the centre. The cosine of the float
  // nearest pi / 2 is tiny but not 0, which is why the turned points are compared with
  // EXPECT_FLOAT_EQ.
  EXPECT_EQ(call_this(FamilyObject_UpdateTrailRibbons, kObject, 0.5f, 0u, 0u), 12);
  ASSERT_EQ(points.size(), 4u);
  // Across the heading: z moves by -(-w) s and -(w) s.
  EXPECT_FLOAT_EQ(points[0][0], 1.0f);
  EXPECT_FLOAT_EQ(points[0][2], 3.5f);
  EXPECT_FLOAT_EQ(points[1][2], 2.5f);
  // The second ribbon stands upright and ignores the yaw: y is 2 - 0.5 and 2 + 0.5 while z stays
  // 3.
  EXPECT_EQ(points[2][1], 1.5f);
  EXPECT_EQ(points[3][1], 2.5f);
  EXPECT_EQ(points[3][2], 3.0f);
}

TEST_F(ContactRoutinesTest, TrailWithoutTheFirstEmitterAndWithoutAdvance) {
  fake(guest_addr::FindEmitterByOwnerAndKey, "Find").does([](GuestContext& g, const FakeCall& k) {
    // A null first emitter must skip only its own two points; the second still gets its pair. The
    // last argument, 0, asks for no advance.
    g.g_eax = k.args[1] == 1 ? 0u : 0x6A1000u;
  });
  auto& set = fake(guest_addr::PointGrid_SetPoint, "Set").pops(8);
  auto& advance = fake(guest_addr::EmitterBase_StepLength, "Advance");
  EXPECT_EQ(call_this(FamilyObject_UpdateTrailRibbons, kObject, 0.5f, 0u, 0u), 12);
  EXPECT_EQ(set.calls().size(), 2u);
  EXPECT_EQ(set.call(0).ecx, 0x6A1000u);
  EXPECT_TRUE(advance.calls().empty());
}

class QueuedTargetTest : public ContactRoutinesTest {
 protected:
  static constexpr uint32_t kTarget = 0x6B0000, kTargetScene = 0x6B1000;
  void SetUp() override {
    ContactRoutinesTest::SetUp();
    stf32(guest_data::Float_2F3018, 0.9f);
    for (uint32_t i = 0; i < 4; ++i) {
      // Table entries are 12 bytes apart, with a float at +1252 and the ID at +1260: entry 3 holds
      // 3.0 at +1288 and ID 104 at +1296.
      stf32(kObject + 1252 + 12 * i, static_cast<float>(i));
      st32(kObject + 1260 + 12 * i, 101 + i);
    }
    st32(kTarget + 4, kTargetScene);
    put_floats(kTargetScene + 200, {5, 5, 5, 1});
  }
};

TEST_F(QueuedTargetTest, ClearSegmentChoosesTheHead) {
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kTarget);
  std::vector<float> words;
  auto& cast = fake(guest_addr::World_CastSegment, "Cast").returns_st0(3.0).does([&](GuestContext&, const FakeCall& k) {
    words = floats_at(k.esp + 4, 8);
    // The fraction goes out through the pointer in the ninth argument: esp + 4 is the first, and
    // esp + 36 lies 8 words further on.
    stf32(ld32(k.esp + 36), 1.0f);
  });
  // The faked cast leaves 3.0 in ST0, which the routine has to pop; otherwise the x87 top would
  // differ after the call.
  uint32_t top = c.g_fpu_top;
  EXPECT_EQ(call_this(FamilyObject_SelectQueuedTarget, kObject, 1.0f, 2.0f, 3.0f, 1.0f, 0.5f), 20);
  EXPECT_EQ(c.g_fpu_top, top);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kObject + 1308), 101u);
  // The start point comes first, then target minus start, (5, 5, 5, 1) - (1, 2, 3, 1) = (4, 3, 2,
  // 0), with the last argument, 0.5, added to y to give 3.5.
  EXPECT_EQ(words, (std::vector<float>{1, 2, 3, 1, 4, 3.5f, 2, 0}));
  EXPECT_EQ(cast.calls().size(), 1u);
}

TEST_F(QueuedTargetTest, BlockedOrMissingTargetsAreDroppedOnePerCall) {
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kTarget);
  fake(guest_addr::World_CastSegment, "Cast").returns_st0(3.0).does([](GuestContext&, const FakeCall& k) {
    stf32(ld32(k.esp + 36), 0.5f);
  });
  EXPECT_EQ(call_this(FamilyObject_SelectQueuedTarget, kObject, 1.0f, 2.0f, 3.0f, 1.0f, 0.5f), 20);
  EXPECT_EQ(c.al(), 0);
  // Dropping the head moves the other entries up whole: the IDs become 102, 103, 104 and 0, and
  // entry 1's float moves along with its ID.
  EXPECT_EQ(ld32(kObject + 1260), 102u);
  EXPECT_EQ(ldf32(kObject + 1252), 1.0f);
  EXPECT_EQ(ld32(kObject + 1284), 104u);
  EXPECT_EQ(ld32(kObject + 1296), 0u);
  EXPECT_EQ(ld32(kObject + 1308), 0u);
  // A target that cannot be found is dropped in the same way: 102 goes, and 103 becomes the head
  // without being looked up in this call.
  find.returns(0);
  EXPECT_EQ(call_this(FamilyObject_SelectQueuedTarget, kObject, 1.0f, 2.0f, 3.0f, 1.0f, 0.5f), 20);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObject + 1260), 103u);
  EXPECT_EQ(find.call(1).args[0], 102u);
  // An ID already present at +1308 is kept: the routine answers 1 without a lookup and leaves the
  // queue as it was.
  st32(kObject + 1308, 7);
  EXPECT_EQ(call_this(FamilyObject_SelectQueuedTarget, kObject, 1.0f, 2.0f, 3.0f, 1.0f, 0.5f), 20);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(find.calls().size(), 2u);
  EXPECT_EQ(ld32(kObject + 1260), 103u);
}

}  // namespace contact_routines_test
