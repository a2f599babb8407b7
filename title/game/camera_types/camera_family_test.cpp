/*
 * Checks the constructors, descriptor getters and creators of twelve camera types against a faked
 * base constructor and a faked allocator. One table holds each type's routines with the expected
 * size, virtual table and descriptor, and the checks common to the family loop over it; types 8
 * and 13 have further tests for their own fields. The object area is filled with a known byte
 * before a run, so a word that was not written can be told from one that was cleared.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_types/camera_types.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"

namespace camera_family_test {

// Serves both as the object passed to constructors and as the address the faked allocator hands
// out, so the results of both paths can be compared in place.
constexpr uint32_t kBlock = 0x500000;
// The word that four 0x5A fill bytes make; it must change together with the byte given to
// guest_fill.
constexpr uint32_t kFill = 0x5A5A5A5Au;

struct Row {
  int type;
  GuestFn construct;
  GuestFn get_descriptor;
  GuestFn create;
  // Written as a plain number in the table and not taken from the type's kSize, so a wrong kSize
  // shows up as a mismatch.
  uint32_t size;
  uint32_t vtable;
  uint32_t descriptor;
  bool creator_calls_constructor;
};

std::vector<Row> family() {
  return {
      {1, CameraType1_Construct, CameraType1_GetDescriptor, CameraType1_Create, 1012,
       guest_data::CameraType1_vtable, guest_data::CameraType1_Descriptor, false},
      {3, CameraType3_Construct, CameraType3_GetDescriptor, CameraType3_Create, 1048,
       guest_data::CameraType3_vtable, guest_data::CameraType3_Descriptor, false},
      {5, CameraType5_Construct, CameraType5_GetDescriptor, CameraType5_Create, 996,
       guest_data::CameraType5_vtable, guest_data::CameraType5_Descriptor, false},
      {8, CameraType8_Construct, CameraType8_GetDescriptor, CameraType8_Create, 1040,
       guest_data::CameraType8_vtable, guest_data::CameraType8_Descriptor, true},
      {9, CameraType9_Construct, CameraType9_GetDescriptor, CameraType9_Create, 996,
       guest_data::CameraType9_vtable, guest_data::CameraType9_Descriptor, false},
      {10, CameraType10_Construct, CameraType10_GetDescriptor, CameraType10_Create, 1016,
       guest_data::CameraType10_vtable, guest_data::CameraType10_Descriptor, false},
      {11, CameraType11_Construct, CameraType11_GetDescriptor, CameraType11_Create, 1016,
       guest_data::CameraType11_vtable, guest_data::CameraType11_Descriptor, false},
      {12, CameraType12_Construct, CameraType12_GetDescriptor, CameraType12_Create, 1036,
       guest_data::CameraType12_vtable, guest_data::CameraType12_Descriptor, false},
      {13, CameraType13_Construct, CameraType13_GetDescriptor, CameraType13_Create, 1056,
       guest_data::CameraType13_vtable, guest_data::CameraType13_Descriptor, true},
      {14, CameraType14_Construct, CameraType14_GetDescriptor, CameraType14_Create, 996,
       guest_data::CameraType14_vtable, guest_data::CameraType14_Descriptor, false},
      {15, CameraType15_Construct, CameraType15_GetDescriptor, CameraType15_Create, 1016,
       guest_data::CameraType15_vtable, guest_data::CameraType15_Descriptor, false},
      {16, CameraType16_Construct, CameraType16_GetDescriptor, CameraType16_Create, 1016,
       guest_data::CameraType16_vtable, guest_data::CameraType16_Descriptor, false},
  };
}

class CameraFamilyTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The base constructor stands for itself: base vtable marker and the view vectors cleared.
    base_ = &fake(guest_addr::CameraBaseConstruct, "CameraBaseConstruct").does([](GuestContext& g, const FakeCall&) {
      // A marker at +0 that survives if a constructor stores its table before calling the base, or
      // not at all.
      st32(g.g_ecx, 0x11111111);
      // Eight words cover the eye and the look-at, which lie next to each other.
      guest_fill32(g.g_ecx + Camera::kEye, 0, 8);
      g.g_eax = g.g_ecx;
    });
  }
  // Words of the block from +4 up to the end of the 1056-byte area.
  std::vector<uint32_t> words_after_vtable() {
    std::vector<uint32_t> w;
    // The last word read is at +1056, one past the end of type 13, the largest at 1056 bytes, so a
    // write just beyond the object is noticed too.
    for (uint32_t off = 4; off < 1060; off += 4) w.push_back(ld32(kBlock + off));
    return w;
  }
  // Points to the fake registered in SetUp and gives access to its recorded calls.
  FakeGuestFunction* base_ = nullptr;
};

TEST_F(CameraFamilyTest, ConstructorRunsTheBaseThenStoresTheTypeTable) {
  for (const Row& r : family()) {
    SCOPED_TRACE(r.type);
    guest_fill(kBlock, 0x5A, 1060);
    // Empties the log, so the comparison below sees only the calls of the current row.
    clear_calls();
    // The value compared is the byte count given to c.ret: these routines take no stack arguments
    // and pop none.
    EXPECT_EQ(call_this(r.construct, kBlock), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"CameraBaseConstruct"}));
    // Looks at the latest recorded call, which belongs to the current row.
    EXPECT_EQ(base_->call(base_->count() - 1).ecx, kBlock);
    EXPECT_EQ(ld32(kBlock), r.vtable);
  }
}

TEST_F(CameraFamilyTest, ConstructorsReturnIntoThemselves) {
  call_this(CameraType1_Construct, kBlock);
  // The return address is the calling routine's address plus its site number, 1 for a
  // constructor's only call.
  EXPECT_EQ(base_->call(0).ret, guest_addr::CameraType1_Construct + 1);
  call_this(CameraType13_Construct, kBlock);
  EXPECT_EQ(base_->call(1).ret, guest_addr::CameraType13_Construct + 1);
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  call_std(CameraType14_Create);
  // In a creator the allocation is site 1, so the base constructor call is site 2.
  EXPECT_EQ(base_->call(2).ret, guest_addr::CameraType14_Create + 2);
}

TEST_F(CameraFamilyTest, PlainTypesDifferFromTheBaseOnlyInTheTable) {
  for (const Row& r : family()) {
    // These two write fields of their own, so the comparison with the bare base result does not
    // hold for them.
    if (r.type == 8 || r.type == 13) continue;
    SCOPED_TRACE(r.type);
    guest_fill(kBlock, 0x5A, 1060);
    call_this(r.construct, kBlock);
    std::vector<uint32_t> w = words_after_vtable();
    for (uint32_t i = 0; i < w.size(); ++i) {
      // Index 0 is offset 4, as the table word is left out; index 160 is 4 + 640 = 644, the first
      // word of the eye.
      uint32_t off = 4 + 4 * i;
      bool cleared = off >= Camera::kEye && off < Camera::kEye + 32;
      ASSERT_EQ(w[i], cleared ? 0u : kFill) << "offset " << off;
    }
  }
}

TEST_F(CameraFamilyTest, Type8StartsWithoutPlacedCameraAndWithZeroPlacedView) {
  guest_fill(kBlock, 0x5A, 1060);
  call_this(CameraType8_Construct, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::CameraType8_vtable);
  // Ten words: the placed camera at +996, the placed eye, the placed look-at, and the release
  // options at +1032.
  for (uint32_t off = 996; off <= 1032; off += 4) EXPECT_EQ(ld32(kBlock + off), 0u) << off;
  EXPECT_EQ(ld32(kBlock + 1036), kFill);  // the release value is left alone
}

TEST_F(CameraFamilyTest, Type8CopiesTheViewVectorsAsTheBaseLeftThem) {
  // A base that leaves the vectors set shows which vector goes where.
  fake(guest_addr::CameraBaseConstruct, "CameraBaseConstruct").does([](GuestContext& g, const FakeCall&) {
    for (uint32_t i = 0; i < 4; ++i) {
      // Different values for the eye and the look-at make a swapped copy visible; with cleared
      // vectors both orders would look the same.
      st32(g.g_ecx + Camera::kEye + 4 * i, 0xE0 + i);
      st32(g.g_ecx + Camera::kLookAt + 4 * i, 0xA0 + i);
    }
    // A base that returns 0 shows that the constructor's result comes from its own object pointer.
    g.g_eax = 0;
  });
  call_this(CameraType8_Construct, kBlock);
  EXPECT_EQ(c.g_eax, kBlock);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ld32(kBlock + 1000 + 4 * i), 0xE0 + i);
    EXPECT_EQ(ld32(kBlock + 1016 + 4 * i), 0xA0 + i);
  }
}

TEST_F(CameraFamilyTest, Type13StartsAtItsDefaultsAndGoals) {
  guest_fill(kBlock, 0x5A, 1060);
  call_this(CameraType13_Construct, kBlock);
  EXPECT_EQ(ld32(kBlock), guest_data::CameraType13_vtable);
  // The first four offsets are the anchor, the last five the words cleared from +1036 on.
  for (uint32_t off : {996u, 1000u, 1004u, 1008u, 1036u, 1040u, 1044u, 1048u, 1052u})
    EXPECT_EQ(ld32(kBlock + off), 0u) << off;
  // An exact comparison works because 2, 84 and 7.5 have exact float forms.
  EXPECT_EQ(floats_at(kBlock + 1012, 3), (std::vector<float>{2.0f, 84.0f, 7.5f}));
  EXPECT_EQ(floats_at(kBlock + 1024, 3), (std::vector<float>{2.0f, 84.0f, 7.5f}));
}

TEST_F(CameraFamilyTest, CreatorAllocatesTheTypeSizeAndConstructs) {
  for (const Row& r : family()) {
    SCOPED_TRACE(r.type);
    guest_fill(kBlock, 0x5A, 1060);
    std::vector<uint32_t> expected;
    // The constructor's result on a filled block is the reference, so a creator that builds the
    // object inline must match it word for word.
    call_this(r.construct, kBlock);
    expected = words_after_vtable();
    // Filled again, so that words left by the constructor run cannot make the creator look right.
    guest_fill(kBlock, 0x5A, 1060);
    clear_calls();
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    EXPECT_EQ(call_std(r.create), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    ASSERT_EQ(alloc.count(), 1u);
    EXPECT_EQ(alloc.call(0).args[0], r.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "CameraBaseConstruct"}));
    EXPECT_EQ(ld32(kBlock), r.vtable);
    EXPECT_EQ(words_after_vtable(), expected);
  }
}

TEST_F(CameraFamilyTest, CreatorWithoutMemoryConstructsNothing) {
  for (const Row& r : family()) {
    SCOPED_TRACE(r.type);
    clear_calls();
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    // EAX starts non-zero, so the 0 expected below cannot be a leftover from before the call.
    c.g_eax = 0x1234;
    EXPECT_EQ(call_std(r.create), 0);
    EXPECT_EQ(c.g_eax, 0u);
    // The log must end after the allocation: a base constructor entry would mean that address 0
    // was built on.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc"}));
  }
}

TEST_F(CameraFamilyTest, DescriptorGetterIgnoresTheObject) {
  for (const Row& r : family()) {
    SCOPED_TRACE(r.type);
    // A null object and a real one must give the same descriptor.
    for (uint32_t self : {0u, kBlock}) {
      EXPECT_EQ(call_this(r.get_descriptor, self), 0);
      EXPECT_EQ(c.g_eax, r.descriptor);
    }
  }
}

TEST_F(CameraFamilyTest, DescriptorsOfASourceGroupLieSixteenBytesApart) {
  // The differences form chains: 11 then 16, 5 then 15 then 12, and 1 then 9 then 14. Type 12 thus
  // lies 32 bytes after type 5.
  EXPECT_EQ(guest_data::CameraType16_Descriptor - guest_data::CameraType11_Descriptor, 16u);
  EXPECT_EQ(guest_data::CameraType15_Descriptor - guest_data::CameraType5_Descriptor, 16u);
  EXPECT_EQ(guest_data::CameraType12_Descriptor - guest_data::CameraType15_Descriptor, 16u);
  EXPECT_EQ(guest_data::CameraType9_Descriptor - guest_data::CameraType1_Descriptor, 16u);
  EXPECT_EQ(guest_data::CameraType14_Descriptor - guest_data::CameraType9_Descriptor, 16u);
}

}  // namespace camera_family_test
