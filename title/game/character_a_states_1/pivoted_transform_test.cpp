#include <vector>

#include "runtime/core/guest_vec.h"
#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/platform.h"

namespace pivoted_transform_test {

constexpr uint32_t kPivot = 0x500000;
constexpr uint32_t kRotA = 0x500100;
constexpr uint32_t kRotB = 0x500200;
constexpr uint32_t kPosition = 0x500300;
constexpr uint32_t kOut = 0x500400;

using Floats = std::vector<float>;

class PivotedTransformTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The first turn is a quarter turn about y; the second turns nothing. Both leave the
    // translation row as they find it.
    rot_ = &fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8);
    rot_->does([this](GuestContext&, const FakeCall& k) {
      GuestMat4 m{k.ecx};
      if (k.args[0] == kRotA) {
        const float rows[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
        for (uint32_t i = 0; i < 3; ++i) {
          for (uint32_t j = 0; j < 3; ++j) m.set(i, j, rows[i][j]);
        }
      } else {
        b_translation_ = {m.get(3, 0), m.get(3, 1), m.get(3, 2), m.get(3, 3)};
      }
    });
    put_floats(kPivot, {1.0f, 0.0f, 0.0f, 7.0f});
    put_floats(kRotA, {0.0f, 1.5707964f, 0.0f, 0.0f});
    put_floats(kRotB, {0.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kPosition, {10.0f, 20.0f, 30.0f, 9.0f});
  }
  FakeGuestFunction* rot_;
  Floats b_translation_;
};

TEST_F(PivotedTransformTest, TurnsAboutThePivotThenPlaces) {
  EXPECT_EQ(call_std(BuildPivotedTransform, kPivot, kRotA, kRotB, kPosition, kOut), 0);
  ASSERT_EQ(rot_->count(), 2u);
  EXPECT_EQ(rot_->call(0).args[0], kRotA);
  EXPECT_EQ(rot_->call(0).args[1], 4u);
  EXPECT_EQ(rot_->call(1).args[0], kRotB);
  EXPECT_EQ(rot_->call(1).args[1], 4u);
  EXPECT_NE(rot_->call(0).ecx, rot_->call(1).ecx);
  // The second turn works on the matrix prepared with the pivot as its translation.
  EXPECT_EQ(b_translation_, (Floats{1.0f, 0.0f, 0.0f, 1.0f}));
  // A point p maps to ((p - pivot) turned) + pivot + position: the rows of the quarter turn and
  // the translation (-1, 0, 0) turned to (0, 0, 1), plus (1, 0, 0) and (10, 20, 30).
  GuestMat4 out{kOut};
  const float want[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {11, 20, 31, 1}};
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(out.get(i, j), want[i][j]) << i << "," << j;
  }
}

}  // namespace pivoted_transform_test
