/*
 * Checks the default box set-up, its hand-over to the point-based routine, the copying of the link
 * source words and the two deleting destructors. Inputs are laid out by raw offset, and
 * destination fields are first filled with a marker so that both written and untouched words can
 * be told apart. The asset lookup is a fake whose answer each row chooses.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"

namespace shape_defaults_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kNode = 0x510000;
constexpr uint32_t kAsset = 0x520000;
constexpr uint32_t kSource = 0x530000;
constexpr uint32_t kRecord = 0x531000;

class ShapeDefaultsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    lookup_ = &fake(guest_addr::LookupIdOrNone, "Lookup");
    st32(kNode + 52, 0x05000010);
    st32(kAsset + 76, 0x40);  // the first entry at asset +76 + 0x40
    stf32(kAsset + 76 + 0x40 + 12, 6.0f);
    // A trap for the asset without entries: reading through a null entry would pick up this 77 and
    // give a size of 38.5 instead of 4.
    stf32(12, 77.0f);
  }
  // Marks the words from +788 up to +851, then gives the mode byte at +848 a value with bit 0x8
  // set and bits 0x4 and 0x1 clear, so each change to it shows.
  void fill_shape() {
    for (uint32_t o = 788; o < 852; o += 4) st32(kObj + o, 0xAAAAAAAA);
    st8(kObj + 848, 0x8A);
  }
  FakeGuestFunction* lookup_;
};

TEST_F(ShapeDefaultsTest, DefaultBoxSizedByTheAsset) {
  struct Case {
    uint32_t node, asset, offset;
    float size;
  };
  // Only the first row reaches an entry and gives 6 * 0.5 = 3. A missing node, a failed lookup and
  // a zero offset each keep the default 4, and without a node the lookup is not even called.
  for (const Case& k : {Case{kNode, kAsset, 0x40, 3.0f}, Case{0, kAsset, 0x40, 4.0f}, Case{kNode, 0, 0x40, 4.0f},
                        Case{kNode, kAsset, 0, 4.0f}}) {
    clear_calls();
    fill_shape();
    st32(kObj + 16, k.node);
    lookup_->returns(k.asset);
    st32(kAsset + 76, k.offset);
    st32(kObj + 952, 0);
    EXPECT_EQ(call_this(GameObject_SetupDefaultShape, kObj), 0);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(lookup_->count(), k.node != 0 ? 1u : 0u);
    if (k.node != 0) {
      EXPECT_EQ(lookup_->call(0).args[0], 0x05000010u);
    }
    EXPECT_EQ(ld16(kObj + 788), 3u);
    EXPECT_EQ(ld8(kObj + 790), 3u);
    EXPECT_EQ(ld8(kObj + 791), 0u);
    // The box has no extent in x; the size goes to y and z at +796 and +800.
    EXPECT_EQ(ld32(kObj + 792), 0u);
    EXPECT_EQ(ldf32(kObj + 796), k.size);
    EXPECT_EQ(ldf32(kObj + 800), k.size);
    EXPECT_EQ(ld32(kObj + 804), 0u);
    EXPECT_EQ(ld32(kObj + 808), 0u);
    EXPECT_EQ(ld32(kObj + 812), 0u);
    EXPECT_EQ(ld8(kObj + 848), 0x87u);  // 0x8A | 0x4 | 0x1, 0x8 cleared
    EXPECT_EQ(ld8(kObj + 850), 0u);
    // The word after the point's z is not part of the set-up and must keep its marker.
    EXPECT_EQ(ld32(kObj + 816), 0xAAAAAAAAu);
  }
}

TEST_F(ShapeDefaultsTest, PointShapeHandsOver) {
  auto& point = fake(guest_addr::GameObject_CaptureShapePoint, "Point").returns(0);
  fill_shape();
  st32(kObj + 952, 1);
  EXPECT_EQ(call_this(GameObject_SetupDefaultShape, kObj), 0);
  // The point routine's own answer, 0 here, comes back unchanged instead of the box path's 1.
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Point"}));
  EXPECT_EQ(point.call(0).ecx, kObj);
  // The hand-over is a jump, so the routine sees the test's return address and returns straight to
  // the caller.
  EXPECT_EQ(point.call(0).ret, kTestReturn);
  EXPECT_EQ(ld32(kObj + 788), 0xAAAAAAAAu);
}

TEST_F(ShapeDefaultsTest, TakeSourceWords) {
  st32(kSource + 24, kRecord);
  put_words(kRecord, {1, 2, 3, 4});
  put_words(kObj + 1088, {9, 9, 9, 9});
  // The source is the second argument; the first is ignored, yet both are popped. Offsets +4 and
  // +12 of the record pick the values 2 and 4.
  EXPECT_EQ(call_this(LinkSetObject_TakeSourceWords, kObj, 0xDEADu, kSource), 8);
  EXPECT_EQ(ld32(kObj + 1088), 2u);
  EXPECT_EQ(ld32(kObj + 1092), 4u);
  EXPECT_EQ(ld32(kObj + 1096), 9u);
  EXPECT_EQ(ld32(kObj + 1100), 0u);
  // A null source leaves the two taken words at 9 but still clears +1100.
  put_words(kObj + 1088, {9, 9, 9, 9});
  EXPECT_EQ(call_this(LinkSetObject_TakeSourceWords, kObj, 0u, 0u), 8);
  EXPECT_EQ(ld32(kObj + 1088), 9u);
  EXPECT_EQ(ld32(kObj + 1092), 9u);
  EXPECT_EQ(ld32(kObj + 1100), 0u);
}

TEST_F(ShapeDefaultsTest, DeletingDestructorsOfLinkSetAndOwner) {
  struct Case {
    GuestFn fn;
    uint32_t dtor;
  };
  for (const Case& k : {Case{LinkSetObject_Delete, guest_addr::LinkSetObject_Destruct},
                        Case{OwnerObject_Delete, guest_addr::OwnerObject_Destruct}}) {
    GuestFn fn = k.fn;
    uint32_t dtor = k.dtor;
    auto& d = fake(dtor, "Destruct");
    expect_deleting_dtor(fn, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
      // The destructor must have run, on the same object, and come first in the log.
      ASSERT_GE(d.count(), 1u);
      EXPECT_EQ(d.calls().back().ecx, self);
      EXPECT_EQ(call_log().front(), "Destruct");
    });
  }
}

}  // namespace shape_defaults_test
