/*
 * Runs the point-list object's three methods against faked engine calls and checks the calls they
 * make, their order, their arguments and the answer in EAX. The fixture builds an object in guest
 * memory with a vtable, a model set naming a list, and a scene object. Each test then changes that
 * memory or a fake's answer to steer a method down one path. The call log shows the order, and the
 * recorded calls show the registers and stack words passed.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace point_list_object_test {

using Log = std::vector<std::string>;
namespace PL = PointListObject;

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kSlot37 = 0x511000;
constexpr uint32_t kSet = 0x520000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kStream = 0x540000;
constexpr uint32_t kList = 0x1C000044;

class PointListObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    // Slots are four bytes wide, so slot 37 lies at vtable + 148; the virtual call in the query
    // method lands on the fake.
    st32(kVtable + 4 * 37, kSlot37);
    st32(kObj + PL::kModelSet, kSet);
    st32(kObj + PL::kSceneObject, kScene);
    st32(kSet + PointListModelSet::kPointList, kList);
    stf32(guest_data::FloatTenth, 0.1f);
    slot37_ = &fake(kSlot37, "Slot37").pops(8);
    // The answer is read when the call happens, so a test can change init_answer_ after SetUp and
    // still affect the next run.
    init_ = &fake(guest_addr::PointListQuery_Init, "Init").pops(16).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = init_answer_; });
    length_ = &fake(guest_addr::PointListQuery_LengthToPoint, "Length").pops(8).returns_st0(25.0);
  }
  int32_t init_answer_ = 3;
  FakeGuestFunction *slot37_, *init_, *length_;
};

// Eleven Init calls come from ten records: call 0 tries the list on the first record, and call 1
// sets up that same record again at distance 0.
TEST_F(PointListObjectTest, QueriesLaidAtEqualSteps) {
  EXPECT_EQ(call_this(PointListObject_InitQueries, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(init_->count(), 11u);
  EXPECT_EQ(length_->call(0).ecx, guest_data::PointListQueries);
  EXPECT_EQ(length_->call(0).args[0], kList);
  EXPECT_EQ(length_->call(0).args[1], 0u);
  // 25 x 0.1 rounds to a step of 2.5, so the positions run 0, 2.5, 5 and so on up to 22.5.
  float step = 25.0f * 0.1f;
  float d = 0.0f;
  for (uint32_t i = 0; i < 10; ++i) {
    const FakeCall& k = init_->call(1 + i);
    EXPECT_EQ(k.ecx, guest_data::PointListQueries + 36 * i);
    EXPECT_EQ(k.args[0], kList);
    EXPECT_EQ(k.args[1], 0u);
    EXPECT_EQ(k.arg_f32(2), d) << i;
    EXPECT_EQ(k.args[3], 0u);
    d += step;
  }
  EXPECT_EQ(init_->call(0).ecx, guest_data::PointListQueries);
  EXPECT_EQ(init_->call(0).arg_f32(2), 0.0f);
  EXPECT_EQ(call_log().back(), "Slot37");
  EXPECT_EQ(slot37_->call(0).ecx, kObj);
  EXPECT_EQ(slot37_->call(0).args[0], 0u);
  EXPECT_EQ(slot37_->call(0).args[1], 0u);
}

TEST_F(PointListObjectTest, TheStepIsAFloatAndEachPositionToo) {
  // step = L x 0.1 rounded to a float, then d = d + step rounded each time; the length comes back
  // unrounded on the x87 stack. A kept step would put the later queries elsewhere at 53 bits.
  // Expected bits from a python model of the steps (fractions).
  length_->returns_st0(0x1.9a3c5e7f1b2d3p+4);
  // Rounding each sum shows in the table: the entry for i = 8 is 0x41A41827, one unit above 8 x
  // step, which would be 0x41A41826.
  const uint32_t want[10] = {0x00000000, 0x40241826, 0x40A41826, 0x40F62439, 0x41241826,
                             0x414D1E30, 0x4176243A, 0x418F9522, 0x41A41827, 0x41B89B2C};
  // The two x87 control words select extended and single precision; the stored floats must come
  // out the same under both.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    init_->clear();
    EXPECT_EQ(call_this(PointListObject_InitQueries, kObj), 0);
    ASSERT_EQ(init_->count(), 11u);
    // The raw argument word is compared, so a difference in the last bit of the float fails.
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(init_->call(1 + i).args[2], want[i]) << i;
  }
}

TEST_F(PointListObjectTest, NoListOrARejectedList) {
  // The method tests the answer as a signed number, so -1 stops it after the trial Init, before
  // the length is asked for; slot 37 still runs.
  init_answer_ = -1;
  EXPECT_EQ(call_this(PointListObject_InitQueries, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Init", "Slot37"}));
  EXPECT_EQ(c.g_eax, 2u);
  // The first pass clears the list id inside the set and the second clears the set pointer itself.
  // Either way Init is not reached.
  for (uint32_t set_list : {0u, 1u}) {
    clear_calls();
    if (set_list == 0) {
      st32(kSet + PointListModelSet::kPointList, 0);
    } else {
      st32(kObj + PL::kModelSet, 0);
    }
    EXPECT_EQ(call_this(PointListObject_InitQueries, kObj), 0);
    EXPECT_EQ(call_log(), (Log{"Slot37"}));
    EXPECT_EQ(c.g_eax, 2u);
  }
}

TEST_F(PointListObjectTest, SerializeFlagGoesThroughTheBitStream) {
  fake(guest_addr::GetBitStream, "Stream").returns(kStream);
  auto& ser = fake(guest_addr::BitStream_Serialize32, "Serialize").pops(4);
  EXPECT_EQ(call_this(PointListObject_SerializeFlag, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Stream", "Serialize"}));
  // The stream answered by the first call must become the this pointer of the second, which gets
  // the address of the flag word and not its value.
  EXPECT_EQ(ser.call(0).ecx, kStream);
  EXPECT_EQ(ser.call(0).args[0], kObj + PL::kFlags);  // the serialiser answers nothing to hand on
}

TEST_F(PointListObjectTest, CreateModel) {
  // Model answers 9 so that a method handing that on in EAX would fail the check for 2.
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4).returns(9);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  EXPECT_EQ(call_this(PointListObject_CreateModel, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Model", "Mask"}));
  EXPECT_EQ(model.call(0).ecx, kScene);
  EXPECT_EQ(model.call(0).args[0], kSet);
  EXPECT_EQ(mask.call(0).ecx, kScene);
  EXPECT_EQ(mask.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.call(0).args[1], 3u);
  EXPECT_EQ(c.g_eax, 2u);
  // Without a model set the group mask is still applied; without a scene object neither call is
  // made, yet EAX is still 2.
  clear_calls();
  st32(kObj + PL::kModelSet, 0);
  call_this(PointListObject_CreateModel, kObj);
  EXPECT_EQ(call_log(), (Log{"Mask"}));
  clear_calls();
  st32(kObj + PL::kSceneObject, 0);
  call_this(PointListObject_CreateModel, kObj);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(c.g_eax, 2u);
}

}  // namespace point_list_object_test
