/*
 * Drives the camera factory and the two create-by-type functions through a small guest world built
 * in SetUp: a jump table, float constants, an owner and a vtable whose slots lead to fakes. The
 * fakes pass state on through guest memory as the code expects: the constructor plants the vtable,
 * Init the scene object, and Push the owner's current camera. Tests break or change one of these
 * links, then check the result and which later steps still ran. The call log gives the order
 * across all fakes. Tests that need a current camera link one with put_current.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_global_setup.h"

namespace camera_factory_test {

constexpr uint32_t kOwner = 0x500000;
// The allocator fake returns this one block each time, so what one creation leaves in it is still
// there for the next within a test.
constexpr uint32_t kBlock = 0x520000;
constexpr uint32_t kCurrent = 0x540000;
constexpr uint32_t kVtable = 0x560000;
constexpr uint32_t kSlots = 0x561000;
constexpr uint32_t kScene = 0x570000;
constexpr uint32_t kTarget = 0x580000;

// The jump table's words in type order; entry 17 is the body that makes no object. The factory
// finds its case by comparing these addresses, not by the type number, so they must match its own
// case table.
const uint32_t kBodies[18] = {0x14CAA0, 0x14CACA, 0x14CAF8, 0x14CB26, 0x14CB54, 0x14CB82,
                              0x14CBB0, 0x14CBDE, 0x14CC0C, 0x14CC3A, 0x14CC68, 0x14CC96,
                              0x14CCC4, 0x14CCF2, 0x14CD19, 0x14CD40, 0x14CD67, 0x14CD9A};

struct TypeRow {
  uint32_t size;
  uint32_t construct;
};

class CameraFactoryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Without these words the factory would match no case and jump to whatever address the table
    // held.
    for (uint32_t i = 0; i < 18; ++i) st32(guest_data::CameraFactory_JumpTable + 4 * i, kBodies[i]);
    // The factory reads its guard limits and the dividend of its scale from guest memory, which
    // lets tests steer the normalisation by changing them.
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength, {1e-6f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    // Gives each vtable slot its own fake address, 16 bytes apart: slot 5, at 0x560014, holds
    // 0x561050.
    for (uint32_t n = 0; n < 40; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    // The factory takes a non-zero scene object after this call as success, so the default Init
    // sets one.
    init_ = &fake(kSlots + 16 * Camera::kSlotInit, "Init").does([](GuestContext& g, const FakeCall&) {
      st32(g.g_ecx + Camera::kSceneObject, kScene);
    });
    // Pops the two stack arguments, target and kind, as Camera_SetTarget does with its ret(8).
    set_target_ = &fake(kSlots + 16 * Camera::kSlotSetTarget, "SetTarget").pops(8).returns(1);
    take_over_ = &fake(kSlots + 16 * Camera::kSlotTakeOver, "TakeOver").pops(4);
    // Makes the pushed camera current, because CameraCreateByTypeAt reads the current camera again
    // after the push and writes its points there.
    push_ = &fake(guest_addr::CameraOwner_PushCamera, "Push").pops(8).does(
        [](GuestContext& g, const FakeCall& k) { st32(g.g_ecx + CameraOwner::kCurrent, k.args[0]); });
    for (const TypeRow& r : rows()) fake_constructor(r.construct);
  }
  void fake_constructor(uint32_t addr) {
    fake(addr, "Construct").does([](GuestContext& g, const FakeCall&) {
      st32(g.g_ecx, kVtable);
      // The block is reused, so the scene object of an earlier creation must go, or an Init that
      // does nothing would still look successful.
      st32(g.g_ecx + Camera::kSceneObject, 0);
      g.g_eax = g.g_ecx;
    });
  }
  // Indexed by type: row n holds the block size and constructor expected for type n.
  static std::vector<TypeRow> rows() {
    return {{996, guest_addr::CameraBaseConstruct},     {1012, guest_addr::CameraType1_Construct},
            {996, guest_addr::CameraType2_Construct},   {1048, guest_addr::CameraType3_Construct},
            {1000, guest_addr::CameraType4_Construct},  {996, guest_addr::CameraType5_Construct},
            {996, guest_addr::CameraType6_Construct},   {1032, guest_addr::CameraType7_Construct},
            {1040, guest_addr::CameraType8_Construct},  {996, guest_addr::CameraType9_Construct},
            {1016, guest_addr::CameraType10_Construct}, {1016, guest_addr::CameraType11_Construct},
            {1036, guest_addr::CameraType12_Construct}, {1056, guest_addr::CameraType13_Construct},
            {996, guest_addr::CameraType14_Construct},  {1016, guest_addr::CameraType15_Construct},
            {1016, guest_addr::CameraType16_Construct}};
  }
  // Links a current camera with just the two type words. It needs no vtable, since the code under
  // test reads these fields and passes its address on but calls none of its methods.
  void put_current(uint32_t type, uint32_t previous) {
    st32(kOwner + CameraOwner::kCurrent, kCurrent);
    st32(kCurrent + Camera::kType, type);
    st32(kCurrent + Camera::kPreviousType, previous);
  }
  FakeGuestFunction *alloc_, *init_, *set_target_, *take_over_, *push_;
};

TEST_F(CameraFactoryTest, EachTypeAllocatesItsSizeAndRunsItsConstructor) {
  auto r = rows();
  for (uint32_t type = 0; type < 17; ++type) {
    clear_calls();
    alloc_->clear();
    init_->clear();
    // A non-zero byte, so the zero checked below must be the factory's own store.
    st8(kBlock + Camera::kViewValid, 0xEE);
    EXPECT_EQ(icall_std(guest_addr::CameraFactory, type), 0);
    EXPECT_EQ(c.g_eax, kBlock) << type;
    ASSERT_EQ(alloc_->count(), 1u);
    EXPECT_EQ(alloc_->call(0).args[0], r[type].size) << type;
    EXPECT_EQ(alloc_->call(0).args[1], 0u);
    // Exactly MemAlloc, Construct and Init, with the constructor in the middle.
    ASSERT_EQ(call_log().size(), 3u);
    EXPECT_EQ(call_log()[1], "Construct");
    EXPECT_EQ(init_->count(), 1u);
    EXPECT_EQ(init_->call(0).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock + Camera::kType), type);
    EXPECT_EQ(ld8(kBlock + Camera::kViewValid), 0u);
    EXPECT_EQ(ld32(kBlock + Camera::kTuning), kOwner + 1008);
    // (1, 1, 0, 0) / sqrt(2), w = 0.
    EXPECT_EQ(bits(ldf32(kBlock + Camera::kViewDirection)), 0x3F3504F3u);
    EXPECT_EQ(bits(ldf32(kBlock + Camera::kViewDirection + 4)), 0x3F3504F3u);
    EXPECT_EQ(ld32(kBlock + Camera::kViewDirection + 8), 0u);
    EXPECT_EQ(ld32(kBlock + Camera::kViewDirection + 12), 0u);
  }
}

// Type 17 passes the range check and reaches the table's no-object body; 18 and 0xFFFFFFFF fail
// the unsigned comparison before the table is read. None of them gets as far as MemAlloc.
TEST_F(CameraFactoryTest, TypesFromSeventeenOnMakeNoObject) {
  for (uint32_t type : {17u, 18u, 0xFFFFFFFFu}) {
    icall_std(guest_addr::CameraFactory, type);
    EXPECT_EQ(c.g_eax, 0u) << type;
  }
  EXPECT_TRUE(call_log().empty());
}

TEST_F(CameraFactoryTest, FailuresGiveZero) {
  alloc_->returns(0);
  icall_std(guest_addr::CameraFactory, 2u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
  // An initialisation that leaves no scene object: 0, not freed, type not set.
  alloc_->returns(kBlock);
  init_->does([](GuestContext&, const FakeCall&) {});
  // A marker: the factory stores the type only after the scene-object check, so a failed
  // initialisation must leave 99 in place.
  st32(kBlock + Camera::kType, 99);
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  icall_std(guest_addr::CameraFactory, 2u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kBlock + Camera::kType), 99u);
  EXPECT_EQ(mem_free.count(), 0u);
}

// The factory stores (1, 1, 0, 0) before it tests the guards, so a guard that trips leaves exactly
// these values.
TEST_F(CameraFactoryTest, DirectionStaysUnscaledUnderTheGuards) {
  put_floats(guest_data::FloatZero, {3.0f});  // the sum 2 is below it
  icall_std(guest_addr::CameraFactory, 0u);
  EXPECT_EQ(floats_at(kBlock + Camera::kViewDirection, 4), (std::vector<float>{1, 1, 0, 0}));
  // Back to 0 so that the first guard passes and the minimum length alone stops the scaling.
  put_floats(guest_data::FloatZero, {0.0f});
  put_floats(guest_data::NormaliseMinLength, {1.5f});  // the length 1.414 is at most it
  icall_std(guest_addr::CameraFactory, 0u);
  EXPECT_EQ(floats_at(kBlock + Camera::kViewDirection, 4), (std::vector<float>{1, 1, 0, 0}));
}

TEST_F(CameraFactoryTest, DirectionScaleKeepsTheRootAndTheQuotient) {
  // sqrt(2) and 0.3 / sqrt(2) are kept; only the scaled components are stored. Expected bits from
  // exact fractions, each x87 step rounded to 53 or 24 bits, the stores to floats.
  put_floats(guest_data::FloatOne, {0.3f});
  // An x87 control word and the float bits expected for x and y under it.
  struct Case {
    uint16_t cw;
    uint32_t k;
  };
  // Bits 8 and 9 of the control word choose the precision: both clear in 0x007F means 24 bits,
  // both set in 0x037F is the wide setting. The extra rounding of the root and the quotient moves
  // the stored result by one unit in the last place, from ...24 to ...25.
  for (const Case& k : {Case{0x037F, 0x3E593924}, Case{0x007F, 0x3E593925}}) {
    c.g_fpu_cw = k.cw;
    icall_std(guest_addr::CameraFactory, 0u);
    EXPECT_EQ(words_at(kBlock + Camera::kViewDirection, 4), (std::vector<uint32_t>{k.k, k.k, 0, 0})) << std::hex << k.cw;
  }
}

TEST_F(CameraFactoryTest, CreateByTypeWithoutCurrentCamera) {
  put_floats(kBlock + Camera::kEye, {1, 2, 3, 4});
  // Mode 2 asks for a take-over, but with no current camera there is nothing to take over from, so
  // the slot is not called.
  EXPECT_EQ(icall_std(guest_addr::CameraCreateByType, 14u, 2u, kTarget, 6u, 0x10u), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(alloc_->call(0).args[0], 996u);  // type 14 built as itself
  // With no current camera the field gets Camera::kTypeNone, which is 1.
  EXPECT_EQ(ld32(kBlock + Camera::kPreviousType), 1u);
  EXPECT_EQ(take_over_->count(), 0u);
  ASSERT_EQ(set_target_->count(), 1u);
  EXPECT_EQ(set_target_->call(0).args[0], kTarget);
  EXPECT_EQ(set_target_->call(0).args[1], 6u);
  ASSERT_EQ(push_->count(), 1u);
  EXPECT_EQ(push_->call(0).ecx, kOwner);
  EXPECT_EQ(push_->call(0).args[0], kBlock);
  EXPECT_EQ(push_->call(0).args[1], 0x10u);
}

TEST_F(CameraFactoryTest, CreateByTypeRelatesToTheCurrentCamera) {
  // The current camera is type 5 and came after type 13. A request for type 14 therefore builds
  // type 13, and the new camera records 5 as its previous type.
  put_current(5, 13);
  EXPECT_EQ(icall_std(guest_addr::CameraCreateByType, 14u, 2u, kTarget, 1u, 0u), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(alloc_->call(0).args[0], 1056u);  // type 13, the current camera's previous type
  EXPECT_EQ(ld32(kBlock + Camera::kType), 13u);
  EXPECT_EQ(ld32(kBlock + Camera::kPreviousType), 5u);
  ASSERT_EQ(take_over_->count(), 1u);
  EXPECT_EQ(take_over_->call(0).args[0], kCurrent);
  // The target is set before the take-over, and the push comes last, once the camera is complete.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Construct", "Init", "SetTarget",
                                                   "TakeOver", "Push"}));
}

TEST_F(CameraFactoryTest, ModeOneCopiesTheCamerasOwnView) {
  put_current(4, 1);
  // Writes the view during SetTarget, because mode 1 copies eye and look-at into the goals only
  // after that call; a copy made earlier would miss these values.
  set_target_->does([](GuestContext& g, const FakeCall&) {
    GuestVec4{g.g_ecx + Camera::kEye}.store({1, 2, 3, 4});
    GuestVec4{g.g_ecx + Camera::kLookAt}.store({5, 6, 7, 8});
    st32(g.g_ecx + Camera::kFlags, 0x100);
  });
  icall_std(guest_addr::CameraCreateByType, 2u, 1u, kTarget, 1u, 0u);
  EXPECT_EQ(floats_at(kBlock + Camera::kEyeGoal, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kBlock + Camera::kCentre, 4), (std::vector<float>{5, 6, 7, 8}));
  // The carry-over flag, 4, is joined to the flags already there: 0x100 | 4 = 0x104.
  EXPECT_EQ(ld32(kBlock + Camera::kFlags), 0x104u);
  EXPECT_EQ(take_over_->count(), 0u);
}

TEST_F(CameraFactoryTest, CreateByTypeWithoutCameraPushesNothing) {
  // Type 17 gives no camera, so the function returns before it sets a target or pushes.
  icall_std(guest_addr::CameraCreateByType, 17u, 0u, kTarget, 1u, 0u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(call_log().empty());
}

// A null owner also means no current camera. The new camera is still built and given its target;
// only the push is left out, and AL reports 0.
TEST_F(CameraFactoryTest, CreateByTypeWithoutOwnerDoesNotPush) {
  st32(guest_data::CameraOwnerPtr, 0);
  icall_std(guest_addr::CameraCreateByType, 2u, 0u, kTarget, 1u, 0u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(push_->count(), 0u);
}

TEST_F(CameraFactoryTest, CreateAtSetsTheNewCurrentCamerasPoints) {
  // The fourth value, 99, must not arrive: three floats are copied from each point and w is set to
  // 0.
  put_floats(0x590000, {1, 2, 3, 99});
  put_floats(0x590010, {4, 5, 6, 99});
  GuestVec4{kBlock + Camera::kEye}.store({9, 9, 9, 9});
  // The second argument is not read by the function.
  EXPECT_EQ(icall_std(guest_addr::CameraCreateByTypeAt, 16u, 2u, 0x590000u, 0x590010u, kTarget, 0u), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(push_->call(0).args[1], 0u);
  EXPECT_EQ(floats_at(kBlock + Camera::kEye, 4), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(floats_at(kBlock + Camera::kEyeGoal, 4), (std::vector<float>{1, 2, 3, 0}));
  EXPECT_EQ(floats_at(kBlock + Camera::kLookAt, 4), (std::vector<float>{4, 5, 6, 0}));
  EXPECT_EQ(floats_at(kBlock + Camera::kCentre, 4), (std::vector<float>{4, 5, 6, 0}));
  // A push that leaves no current camera: AL = 0.
  push_->does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx + CameraOwner::kCurrent, 0); });
  // The camera is pushed as before, but the second read of the current camera finds none, so no
  // points are written.
  icall_std(guest_addr::CameraCreateByTypeAt, 16u, 2u, 0x590000u, 0x590010u, kTarget, 0u);
  EXPECT_EQ(c.al(), 0u);
}

}  // namespace camera_factory_test
