/*
 * Checks both creators and the spinner's update on a block at a fixed guest address. MemAlloc is
 * faked to hand out that block, so the creators' stores can be read back by offset, and the
 * exception chain head is set to a known value to show that it is restored. The update test
 * replaces every callee with a fake, follows one angle through wrapping, record and notification,
 * and then repeats the step with a failed record.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_6.h"

namespace spinner_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kRecord = 0x510000;
constexpr uint32_t kFsFrame = 0x4800;

class SpinnerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The creators link an exception frame at the FS base, so it needs a known head to return to.
    st32(c.g_fs_base, kFsFrame);
  }
};

TEST_F(SpinnerTest, CreatorsClearTheirFields) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "Base");
  // Five marker words cover the fields of both types; those a creator does not own must keep their
  // 9.
  put_words(kObj + 1020, {9, 9, 9, 9, 9});
  EXPECT_EQ(call_std(WorldEntity3305E8_CreateJump), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.calls()[0].args[0], 1284u);
  EXPECT_EQ(ld32(kObj), guest_data::WorldEntity3305E8_vtable);
  EXPECT_EQ(ld32(kObj + 1020), 0u);
  EXPECT_EQ(ld32(kObj + 1024), 0u);
  // The first creator clears two words only, so the third still holds its marker.
  EXPECT_EQ(ld32(kObj + 1028), 9u);
  EXPECT_EQ(call_std(WorldEntity3307D0_CreateJump), 0);
  // 1040 is 1020 + 5 x 4: the rate and the four rotation components end the block.
  EXPECT_EQ(alloc.calls()[1].args[0], 1040u);
  EXPECT_EQ(ld32(kObj), guest_data::WorldEntity3307D0_vtable);
  EXPECT_EQ(floats_at(kObj + 1020, 5), (std::vector<float>{0, 0, 0, 0, 0}));
  EXPECT_EQ(ld32(c.g_fs_base), kFsFrame);
  // When the allocation fails the creator must answer 0 and write nothing through the null block.
  alloc.returns(0);
  EXPECT_EQ(call_std(WorldEntity3307D0_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SpinnerTest, UpdateAdvancesAndSendsTheAngle) {
  auto& create = fake(guest_addr::SmallRecord28_Create, "Create").pops(4).returns(kRecord);
  auto& indices = fake(guest_addr::PairArray_AppendIndices, "Indices").pops(4);
  // Stands in for the wrap with a turn of 6 and a limit of 3, which keeps the numbers exact in a
  // float.
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    float f;
    uint32_t b = k.args[0];
    std::memcpy(&f, &b, 4);
    g.fpush(f > 3.0f ? f - 6.0f : f);
  });
  auto& set = fake(guest_addr::PairArray_SetAt, "SetAt").pops(12);
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyAllAttachments, "Notify").pops(12);
  fake(guest_addr::SmallRecord28_dtor, "Dtor");
  auto& free = fake(guest_addr::MemFree, "Free");
  // The rate comes first, then x, y, z and w, so the angle that advances is the 2.75.
  put_floats(kObj + 1020, {0.5f, 0.1f, 2.75f, 0.3f, 0.4f});
  EXPECT_EQ(call_this(WorldEntity3307D0_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Indices", "Wrap", "SetAt", "Notify",
                                                  "Dtor", "Free"}));
  EXPECT_EQ(create.calls()[0].args[0], 1u);
  EXPECT_EQ(indices.calls()[0].args[0], 1u);
  // The wrap receives the plain sum 2.75 + 0.5 = 3.25; taking off 6 gives the -2.75 that is both
  // stored and sent.
  EXPECT_EQ(wrap.calls()[0].args[0], bits(3.25f));
  EXPECT_EQ(floats_at(kObj + 1024, 4), (std::vector<float>{0.1f, -2.75f, 0.3f, 0.4f}));
  EXPECT_EQ(set.calls()[0].args[0], bits(-2.75f));
  EXPECT_EQ(set.calls()[0].args[1], 0u);
  EXPECT_EQ(set.calls()[0].args[2], 0x48000003u);
  EXPECT_EQ(notify.calls()[0].args[0], kObj);
  EXPECT_EQ(notify.calls()[0].args[1], kRecord);
  EXPECT_EQ(notify.calls()[0].args[2], 0u);
  EXPECT_EQ(free.calls()[0].args[0], kRecord);
  // A failed record: the angle still advances, nothing is sent.
  create.returns(0);
  clear_calls();
  call_this(WorldEntity3307D0_Update, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Wrap"}));
  // Continues from the first update: -2.75 + 0.5 = -2.25, which needs no wrapping.
  EXPECT_EQ(ldf32(kObj + 1028), -2.25f);
}

}  // namespace spinner_test
