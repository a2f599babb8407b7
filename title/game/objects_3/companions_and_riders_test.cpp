/*
 * Checks companion creation, the placing of a carried object and the path rider's life cycle
 * against fake guest functions. Objects, scenes and nodes are laid out by hand at fixed guest
 * addresses, and the tests read back the words left there. The carried-object tests share a
 * fixture that describes one complete carrier and load, from which single pieces are then taken
 * away. The other tests set up their own memory and change what a fake returns between calls to
 * reach the failure paths.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_2.h"

namespace companions_and_riders_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kNew = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kCarried = 0x540000;
constexpr uint32_t kCarriedScene = 0x541000;
constexpr uint32_t kCarriedNode = 0x542000;
constexpr uint32_t kCarriedVtable = 0x543000;
constexpr uint32_t kDescFn = 0x600000;
// A descriptor whose first word links to the class under test, so the chain has to be followed one
// step to find it.
constexpr uint32_t kOtherDesc = 0x544000;

class CompanionsAndRidersTest : public GuestTest {};

TEST_F(CompanionsAndRidersTest, BoundCompanionIsCreatedAtTheDefaultPointAndBound) {
  // The w of 1 tells the vector apart from zeroed memory when it turns up twice in the recorded
  // words.
  put_floats(guest_data::DefaultOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  std::vector<uint32_t> words;
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(kNew).does(
      [&](GuestContext&, const FakeCall& k) {
        // The arguments are copied during the call, starting at ESP + 4 to step over the return
        // address.
        for (uint32_t i = 0; i < 12; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
      });
  auto& bind = fake(guest_addr::SpawnedObject_BindToObjectById, "Bind").pops(16).returns(1);
  // A flag bit set beforehand shows that success leaves the word alone and that failure only adds
  // to it.
  st32(kNew + 552, 0x1);
  EXPECT_EQ(call_std(CreateBoundCompanion, 0x0D000005u, 0x02000007u, 0x77u, 0x10000058u), 16);
  EXPECT_EQ(c.g_eax, kNew);
  uint32_t one = bits(1.0f);
  EXPECT_EQ(words, (std::vector<uint32_t>{0x0D000005u, 0x02000007u, 0, 0, 0, one, 0, 0, 0, one, 2, one}));
  EXPECT_EQ(bind.call(0).ecx, kNew);
  EXPECT_EQ(std::vector<uint32_t>(bind.call(0).args, bind.call(0).args + 4),
            (std::vector<uint32_t>{0x77u, 0x10000058u, 0, 0}));
  EXPECT_EQ(ld32(kNew + 552), 0x1u);
  bind.returns(0);
  call_std(CreateBoundCompanion, 1u, 2u, 3u, 4u);
  EXPECT_EQ(c.g_eax, 0u);
  // The earlier 0x1 is still there beside the added failure bit 0x20.
  EXPECT_EQ(ld32(kNew + 552), 0x21u);
  create.returns(0);
  // The log is emptied so that the last check sees this call alone: with no object created,
  // binding must not be tried.
  clear_calls();
  call_std(CreateBoundCompanion, 1u, 2u, 3u, 4u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create"}));
}

class CarriedPlacementTest : public GuestTest {
 protected:
  // The carrier's node has a height of 1.5 and the load's 4.0, so a complete set-up raises the
  // load by 2.5.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    st32(kObj + 16, kNode);
    st32(kObj + 1024, 3);
    stf32(kNode + 8, 1.5f);
    st32(kCarried, kCarriedVtable);
    st32(kCarriedVtable, kDescFn);
    st32(kCarried + 4, kCarriedScene);
    st32(kCarried + 16, kCarriedNode);
    stf32(kCarriedNode + 8, 4.0f);
    st32(kOtherDesc, guest_data::TypeDescriptor2FFEC4);
    // By default the descriptor is null, so the load does not belong to the special class and its
    // state is not looked at.
    desc_ = &fake(kDescFn, "Descriptor").returns(0);
    get_ = &fake(guest_addr::RegisteredObject_GetResourceData, "GetData").pops(8).returns(kCarried);
    fake(guest_addr::Object_GetModelPosition, "ModelPosition").pops(4).does([](GuestContext& g, const FakeCall& k) {
      const float p[4] = {10.0f, 20.0f, 30.0f, 1.0f};
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, p[i]);
      g.g_eax = k.args[0];
    });
    // The position is passed in a guest local, so its values are saved while the call is running.
    set_ = &fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { placed_ = floats_at(k.args[0], 4); });
  }
  FakeGuestFunction *desc_ = nullptr, *get_ = nullptr, *set_ = nullptr;
  std::vector<float> placed_;
};

TEST_F(CarriedPlacementTest, RaisesTheCarriedObjectByThePlacementHeights) {
  EXPECT_EQ(call_this(SlotCarrierObject_PlaceSlotObject, kObj), 0);
  EXPECT_EQ(get_->call(0).args[0], 3u);
  EXPECT_EQ(get_->call(0).args[1], 0u);
  ASSERT_EQ(set_->calls().size(), 1u);
  EXPECT_EQ(set_->call(0).ecx, kCarriedScene);
  // Only y changes: 20 + (4 - 1.5) = 22.5.
  EXPECT_EQ(placed_, (std::vector<float>{10.0f, 22.5f, 30.0f, 1.0f}));
}

TEST_F(CarriedPlacementTest, TheResetClassIsLeftAloneOnlyInStatesOneAndTwo) {
  desc_->returns(kOtherDesc);
  for (uint32_t s : {0u, 1u, 2u, 3u}) {
    st32(kCarried + 956, s);
    call_this(SlotCarrierObject_PlaceSlotObject, kObj);
  }
  // Of the four states, 0 and 3 place the object while 1 and 2 leave it, which makes two calls.
  EXPECT_EQ(set_->calls().size(), 2u);
}

// Takes away the load, then the carrier's node, then the load's scene. Each piece is put back
// before the next goes, so each call is stopped by a single cause.
TEST_F(CarriedPlacementTest, MissingPiecesDoNothing) {
  get_->returns(0);
  call_this(SlotCarrierObject_PlaceSlotObject, kObj);
  get_->returns(kCarried);
  st32(kObj + 16, 0);
  call_this(SlotCarrierObject_PlaceSlotObject, kObj);
  st32(kObj + 16, kNode);
  st32(kCarried + 4, 0);
  call_this(SlotCarrierObject_PlaceSlotObject, kObj);
  EXPECT_TRUE(set_->calls().empty());
}

TEST_F(CompanionsAndRidersTest, PlacedPathRiderCreate) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  // The fake leaves a nonzero flag byte and bit 15 set, so the test fails if the rider's own
  // writes come before the base constructor or replace its flags.
  auto& base = fake(guest_addr::PathRider323410_Construct, "Construct").does([](GuestContext& g, const FakeCall& k) {
    st8(k.ecx + 1176, 1);
    st32(k.ecx + 952, 0x8000);
    g.g_eax = k.ecx;
  });
  call_std(PlacedPathRiderObject_CreateStub);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.call(0).args[0], 1184u);
  EXPECT_TRUE(base.calls().empty());
  alloc.returns(kObj);
  // Stale data in the block shows that creation clears this word itself and does not count on
  // zeroed memory.
  st32(kObj + 1180, 9);
  call_std(PlacedPathRiderObject_Create);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::PlacedPathRiderObject_vtable);
  // Bit 15 comes from the base constructor and bit 17 is added on top.
  EXPECT_EQ(ld32(kObj + 952), (1u << 17) | (1u << 15));
  EXPECT_EQ(ld8(kObj + 1176), 0u);
  EXPECT_EQ(ld32(kObj + 1180), 0u);
}

TEST_F(CompanionsAndRidersTest, PlacedPathRiderSetupStartsAtThePlacementWhateverTheBaseSays) {
  // Both answers have to come back unchanged, and the placement must happen for either.
  for (uint32_t result : {2u, 0xFFFFFFFFu}) {
    auto& base = fake(guest_addr::PathRider323410_Setup, "Setup").returns(result).does(
        [](GuestContext&, const FakeCall& k) {
          EXPECT_EQ(ld32(k.ecx + 1164), 0u);
          EXPECT_EQ(ld32(k.ecx + 1168), 0u);
          EXPECT_EQ(ld32(k.ecx + 1172), 0u);
          // The base writes its own position here, so the sevens would remain if the placement
          // were copied too early.
          const float p[4] = {7.0f, 7.0f, 7.0f, 7.0f};
          for (uint32_t i = 0; i < 4; ++i) stf32(kScene + 200 + 4 * i, p[i]);
        });
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    // Nonzero values let the fake above prove that the three words are cleared before the base
    // runs.
    put_words(kObj + 1164, {5, 6, 7});
    put_floats(kNode + 4, {1.0f, 2.0f});
    // This pattern is a signalling NaN, which a float load and store may change to a quiet one; a
    // word copy keeps it exactly.
    st32(kNode + 12, 0x7F800001u);  // z goes as a raw word
    st8(kObj + 848, 0x01);
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(PlacedPathRiderObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, result);
    EXPECT_EQ(base.call(0).ecx, kObj);
    EXPECT_EQ(floats_at(kScene + 200, 2), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(ld32(kScene + 208), 0x7F800001u);
    EXPECT_EQ(ld32(kScene + 212), 0u);
    EXPECT_EQ(ld8(kScene + 126), 0u);
    // The 0x01 set beforehand survives and 0x10 is added.
    EXPECT_EQ(ld8(kObj + 848), 0x11u);
  }
}

TEST_F(CompanionsAndRidersTest, PlacedPathRiderDeleteRunsTheBaseDestructor) {
  auto& base = fake(guest_addr::PathRider323410_Destruct, "Destruct");
  // The callback checks that the last base destructor call received the object being deleted.
  expect_deleting_dtor(PlacedPathRiderObject_Delete, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(base.calls().back().ecx, self); });
}

}  // namespace companions_and_riders_test
