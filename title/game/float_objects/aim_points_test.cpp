/*
 * Runs the three aim-point functions against hand-laid guest memory, with the attachment query,
 * the linked-object call and the matrix build replaced by fakes. The fixture joins the character
 * and an aimed-at object to their scene objects; each test then calls one function and reads the
 * vector left at kOut. Where a function has a fallback, the fallback runs first and the test then
 * changes a fake or a link to reach the other path.
 */
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace aim_points_test {

constexpr uint32_t kChar = 0x510000;
constexpr uint32_t kScene = 0x511000;
constexpr uint32_t kItem = 0x512000;
constexpr uint32_t kObj = 0x520000;
constexpr uint32_t kObjScene = 0x521000;
constexpr uint32_t kOut = 0x530000;

class AimPointsTest : public GuestTest {
 protected:
  // Offset 4 holds an object's scene object and offset 200 a scene object's position. The W of 7
  // shows that all four words are copied.
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kScene);
    st32(kObj + 4, kObjScene);
    put_floats(kObjScene + 200, {1.0f, 2.0f, 3.0f, 7.0f});
  }
};

// The unanswered query comes first, so the nines in kOut prove that a failed query writes nothing.
TEST_F(AimPointsTest, AttachPointCopiedWhenAnswered) {
  auto& q = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  put_floats(kOut, {9.0f, 9.0f, 9.0f, 9.0f});
  EXPECT_EQ(call_std(ActiveCharacter_GetAttachPoint06, kOut), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  EXPECT_EQ(q.calls()[0].ecx, kScene);
  EXPECT_EQ(q.calls()[0].args[0], 0x10000006u);
  EXPECT_EQ(q.calls()[0].args[2], 1u);
  EXPECT_EQ(q.calls()[0].args[3], 0u);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[1] + 0, 4.0f);
    stf32(k.args[1] + 4, 5.0f);
    stf32(k.args[1] + 8, 6.0f);
    stf32(k.args[1] + 12, 1.0f);
    g.g_eax = 1;
  });
  EXPECT_EQ(call_std(ActiveCharacter_GetAttachPoint06, kOut), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
}

// The third argument differs between the two calls because the function ignores it, though it
// still pops all 12 bytes.
TEST_F(AimPointsTest, TargetPointFromLinkedObjectOrOwnPosition) {
  auto& link = fake(guest_addr::InvokeLinked324Slot75, "Link").returns(0);
  EXPECT_EQ(call_std(Object_GetTargetPoint, kOut, kObj, 0x3F800000u), 12);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 7.0f}));
  EXPECT_EQ(link.calls()[0].args[1], kObjScene);
  fake(guest_addr::InvokeLinked324Slot75, "Link").does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0] + 0, -1.0f);
    stf32(k.args[0] + 4, -2.0f);
    stf32(k.args[0] + 8, -3.0f);
    stf32(k.args[0] + 12, 0.5f);
    g.g_eax = 0xFFFFFF01;
  });
  call_std(Object_GetTargetPoint, kOut, kObj, 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{-1.0f, -2.0f, -3.0f, 0.5f}));
}

// BuildRotationMatrix stand-in: a yaw about y by the second angle (row vectors).
void yaw_matrix(GuestContext& g, const FakeCall& k) {
  // With row vectors, (0, 0, -1) picks out the negated third row, (-sin a, 0, -cos a), so a
  // quarter turn gives -x.
  float a = ldf32(k.args[0] + 4);
  guest_fill32(g.g_ecx, 0, 16);
  stf32(g.g_ecx + 0, std::cos(a));
  stf32(g.g_ecx + 8, -std::sin(a));
  stf32(g.g_ecx + 20, 1.0f);
  stf32(g.g_ecx + 32, std::sin(a));
  stf32(g.g_ecx + 40, std::cos(a));
  stf32(g.g_ecx + 60, 1.0f);
}

TEST_F(AimPointsTest, ForwardAxisAddsTheRotationsAngleByAngle) {
  auto& build = fake(guest_addr::BuildRotationMatrix, "Build").pops(8).does(yaw_matrix);
  put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_std(ActiveCharacter_GetForwardAxis, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.0f, 0.0f, -1.0f, 0.0f}));
  // Body and model yaw add up to a quarter turn: (0, 0, -1) ends on -x.
  st32(kScene + 316, kItem + 4);
  // The yaws 1.0 and pi/2 - 1 sum to pi/2; neither alone would reach -x.
  put_floats(kScene + 216, {0.1f, 1.0f, 0.2f, 0.3f});
  put_floats(kItem + 216, {0.4f, static_cast<float>(std::numbers::pi / 2 - 1.0), 0.5f, 0.6f});
  call_std(ActiveCharacter_GetForwardAxis, kOut);
  EXPECT_EQ(build.calls()[1].args[1], 4u);
  // Z is compared exactly, so the expected angle is rounded to float just as the function stores
  // it.
  EXPECT_EQ(floats_at(kOut, 4)[2], -std::cos(static_cast<float>(1.0f + static_cast<float>(std::numbers::pi / 2 - 1.0))));
  EXPECT_NEAR(floats_at(kOut, 4)[0], -1.0f, 1e-6);
}

// A null character makes the function write the axis and return before it builds a matrix.
TEST_F(AimPointsTest, ForwardAxisWithoutCharacterIsUnturned) {
  st32(guest_data::ActiveCharacter, 0);
  call_std(ActiveCharacter_GetForwardAxis, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.0f, 0.0f, -1.0f, 0.0f}));
}

}  // namespace aim_points_test
