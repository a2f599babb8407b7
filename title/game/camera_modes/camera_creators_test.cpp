/*
 * Checks that for camera types 2, 4, 6 and 7 the constructor and the creator leave the same object
 * behind, then covers the two query-record constructors and two descriptor getters. A table of
 * rows pairs each type's entry points with its block size and vtable, and one test walks it. The
 * camera base constructor is a fake that marks the vtable word, so the order of the base call and
 * the type's own store can be seen.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_modes.h"

namespace camera_creators_test {

constexpr uint32_t kBlock = 0x500000;

// What one camera type must show: both entry points, the bytes its creator asks for and the vtable
// both leave at +0.
struct Row {
  GuestFn construct;
  GuestFn create;
  uint32_t size;
  uint32_t vtable;
};

class CameraCreatorsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    base_ = &fake(guest_addr::CameraBaseConstruct, "CameraBaseConstruct").does([](GuestContext& g, const FakeCall&) {
      // A marker in the vtable word: if the type's vtable were stored before the base call, this
      // value would survive and the vtable checks would fail.
      st32(g.g_ecx, 0x11111111);
      g.g_eax = g.g_ecx;
    });
  }
  // The sizes are plain numbers rather than the class constants, so a changed constant fails the
  // test.
  static std::vector<Row> rows() {
    return {{CameraType2_Construct, CameraType2_Create, 996, guest_data::CameraType2_vtable},
            {CameraType4_Construct, CameraType4_Create, 1000, guest_data::CameraType4_vtable},
            {CameraType6_Construct, CameraType6_Create, 996, guest_data::CameraType6_vtable},
            {CameraType7_Construct, CameraType7_Create, 1032, guest_data::CameraType7_vtable}};
  }
  FakeGuestFunction* base_ = nullptr;
};

TEST_F(CameraCreatorsTest, ConstructorsAndCreatorsLeaveTheSameState) {
  for (const Row& r : rows()) {
    // 1100 bytes cover the largest block, 1032, so the query word can be read for the smaller
    // types too.
    guest_fill(kBlock, 0x5A, 1100);
    clear_calls();
    EXPECT_EQ(call_this(r.construct, kBlock), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"CameraBaseConstruct"}));
    EXPECT_EQ(ld32(kBlock), r.vtable);
    // Only type 7 has a query record to set up; for the other types this word must keep the fill.
    uint32_t record = ld32(kBlock + CameraType7::kQuery);
    EXPECT_EQ(record, r.vtable == guest_data::CameraType7_vtable ? guest_data::InterfaceMemberA_vtable
                                                                 : 0x5A5A5A5Au);
    // Filled again so that nothing the constructor wrote can satisfy the creator's checks.
    guest_fill(kBlock, 0x5A, 1100);
    clear_calls();
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    EXPECT_EQ(call_std(r.create), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], r.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "CameraBaseConstruct"}));
    EXPECT_EQ(ld32(kBlock), r.vtable);
    EXPECT_EQ(ld32(kBlock + CameraType7::kQuery), record);
    // No memory: 0 and no construction.
    clear_calls();
    alloc.returns(0);
    call_std(r.create);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
  }
}

TEST_F(CameraCreatorsTest, QueryRecordConstructors) {
  guest_fill(kBlock, 0x5A, 40);
  EXPECT_EQ(call_this(InterfaceMemberA_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::InterfaceMemberA_vtable);
  EXPECT_EQ(ld32(kBlock + 4), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kBlock + 32), 0x5A5A5A5Au);
  // Runs on the block as A left it: +32 still holds the fill, so the zero below is B's own store,
  // while +28 must stay untouched.
  EXPECT_EQ(call_this(InterfaceMemberB_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::InterfaceMemberB_vtable);
  EXPECT_EQ(ld32(kBlock + 32), 0u);
  EXPECT_EQ(ld32(kBlock + 28), 0x5A5A5A5Au);
}

TEST_F(CameraCreatorsTest, DescriptorGetters) {
  call_this(Camera_GetDescriptor1470B0, 0u);
  EXPECT_EQ(c.g_eax, guest_data::CameraDescriptor_32045C);
  call_this(Camera_GetDescriptor1470C0, 0u);
  EXPECT_EQ(c.g_eax, guest_data::CameraDescriptor_32046C);
}

}  // namespace camera_creators_test
