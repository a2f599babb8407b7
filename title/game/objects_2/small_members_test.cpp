/*
 * Checks the small-object constructors, creators and accessors, the flag queries and the
 * offset-point routine by calling them on emulated guest memory and reading back registers and
 * fields. Calls into the engine's constructor, allocator and matrix builder are replaced by fakes,
 * so the values seen come from the routines under test. Fields are often filled with a marker
 * first, which shows both what a routine writes and what it leaves alone.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace small_members_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;

class SmallMembersTest : public GuestTest {};

TEST_F(SmallMembersTest, KeyedClasses) {
  struct Case { GuestFn ctor; uint32_t create; uint32_t vtable; bool mode_two; };
  const Case cases[] = {
      {ProgressBitsSmallObject_Construct, guest_addr::ProgressBitsSmallObject_Create, guest_data::ProgressBitsSmallObject_vtable, false},
      {ModeTwoSmallObject_Construct, guest_addr::ModeTwoSmallObject_Create, guest_data::ModeTwoSmallObject_vtable, true},
  };
  for (const Case& k : cases) {
    fake(guest_addr::SmallObject_ctor, "Ctor");
    // The faked base constructor writes nothing, so the 9 survives in the first class and turns
    // into 2 in the mode-two class.
    st32(kSelf + 180, 9);
    // The result 16 is the number of argument bytes popped. The arguments don't land in order:
    // they go to +220, +140, +144 and +224.
    EXPECT_EQ(call_this(k.ctor, kSelf, 0x01000059u, 3u, 2u, 7u), 16);
    EXPECT_EQ(c.g_eax, kSelf);
    EXPECT_EQ(ld32(kSelf), k.vtable);
    EXPECT_EQ(ld32(kSelf + 220), 0x01000059u);
    EXPECT_EQ(ld32(kSelf + 140), 3u);
    EXPECT_EQ(ld32(kSelf + 144), 2u);
    EXPECT_EQ(ld32(kSelf + 224), 7u);
    EXPECT_EQ(ld32(kSelf + 180), k.mode_two ? 2u : 9u);
    // A nonzero block makes the creator go on to construct it and store the vtable; on zero it
    // would skip both and return zero.
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    EXPECT_EQ(icall_std(k.create), 0);
    EXPECT_EQ(c.g_eax, 0x580000u);
    EXPECT_EQ(alloc.call(0).args[0], 296u);
    EXPECT_EQ(ld32(0x580000), k.vtable);
  }
  st32(kSelf + 180, 0);
  EXPECT_EQ(call_this(ModeTwoSmallObject_SetMode2, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 180), 2u);
  // Bits already present must survive the OR: 0x300 | 0xD1 = 0x3D1.
  st32(guest_data::ProgressDerivedBits, 0x300);
  auto& base = fake(guest_addr::SmallObject_Activate23d90, "Base");
  EXPECT_EQ(call_this(ProgressBitsSmallObject_Activate, kSelf), 0);
  EXPECT_EQ(base.call(0).ret, kTestReturn);  // continues in the base activation
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0x3D1u);
  EXPECT_EQ(base.call(0).ecx, kSelf);
}

TEST_F(SmallMembersTest, AccessorsAndGetters) {
  put_words(guest_data::ProgressBitsStaticWord0, {0x11, 0x22});
  put_words(guest_data::ModeTwoStaticWord0, {0x33, 0x44});
  // The word getters return the stored value, while the record and descriptor getters return the
  // address itself.
  struct Case { GuestFn fn; uint32_t want; };
  const Case cases[] = {
      {ProgressBitsSmallObject_GetWord0, 0x11}, {ProgressBitsSmallObject_GetWord1, 0x22},
      {ProgressBitsSmallObject_GetRecord, guest_data::ProgressBitsStaticRecord}, {ModeTwoSmallObject_GetWord0, 0x33},
      {ModeTwoSmallObject_GetWord1, 0x44}, {ModeTwoSmallObject_GetRecord, guest_data::ModeTwoStaticRecord},
      {GetTypeDescriptor_317084, guest_data::TypeDescriptor317084}, {GetTypeDescriptor_2FD8DC, guest_data::TypeDescriptor2FD8DC},
      {GetTypeDescriptor_2FD8EC, guest_data::TypeDescriptor2FD8EC}, {GetTypeDescriptor_2FD8FC, guest_data::TypeDescriptor2FD8FC},
      {GetTypeDescriptor_2FDFF4, guest_data::TypeDescriptor2FDFF4}, {GetTypeDescriptor_2FE004, guest_data::TypeDescriptor2FE004},
      {GetTypeDescriptor_2FE014, guest_data::TypeDescriptor2FE014},
  };
  for (const Case& k : cases) {
    // A zero object is enough, since these routines never read through it.
    EXPECT_EQ(call_this(k.fn, 0u), 0);
    EXPECT_EQ(c.g_eax, k.want);
  }
}

TEST_F(SmallMembersTest, FlagQueries) {
  struct Case { uint32_t word; uint8_t mask, bit0; };
  // The mask 0x499 is made of 0x400, 0x80, 0x10, 0x8 and 0x1. So 0x100 and 0x200 miss it, and 0x81
  // meets it in two bits but still answers 1.
  for (const Case& k : {Case{0x400, 1, 0}, Case{0x100, 0, 0}, Case{0x200, 0, 0}, Case{0x81, 1, 1}, Case{0x10, 1, 0}}) {
    EXPECT_EQ(call_this(Object_TestArgMask499, kSelf, k.word), 4);
    EXPECT_EQ(c.al(), k.mask);
    st32(kRecord + 64, k.word);
    EXPECT_EQ(call_this(Object_TestRecordMask499, kSelf, kRecord), 4);
    EXPECT_EQ(c.al(), k.mask);
    EXPECT_EQ(call_this(Object_TestArgBit0, kSelf, k.word), 4);
    // The argument form sets the whole of EAX, so all 32 bits are compared; the record form sets
    // AL alone, and the rest of EAX is not part of its answer.
    EXPECT_EQ(c.g_eax, k.bit0);
    EXPECT_EQ(call_this(Object_TestRecordBit0, kSelf, kRecord), 4);
    EXPECT_EQ(c.al(), k.bit0);
  }
}

// A local matrix that translates by (1, 2, 3): the point (0, 0, -3, 1) lands at (1, 2, 0).
TEST_F(SmallMembersTest, LocalOffsetPoint) {
  st32(kSelf + 4, kScene);
  stf32(guest_data::FloatTwo, 2.0f);
  auto& build = fake(guest_addr::SceneNode_BuildLocalMatrix, "Build").pops(4).does([](GuestContext&, const FakeCall& q) {
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    for (uint32_t i = 0; i < 16; ++i) stf32(q.args[0] + 4 * i, m[i]);
  });
  // With all bits set the test sees exactly which ones are dropped: (0xFF & 0xF3) | 0x08 = 0xFB.
  st8(kSelf + 848, 0xFF);
  st16(kSelf + 788, 0xFFFF);
  EXPECT_EQ(call_this(Object_SetLocalOffsetPoint, kSelf), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(build.call(0).ecx, kScene);
  // The height is the transformed 2 plus the constant 2, added after the transform; x and z are
  // copied as they come out.
  EXPECT_EQ(floats_at(kSelf + 804, 3), (std::vector<float>{1.0f, 4.0f, 0.0f}));
  EXPECT_EQ(floats_at(kSelf + 792, 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(ld8(kSelf + 790), 1u);
  EXPECT_EQ(ld8(kSelf + 791), 0u);
  EXPECT_EQ(ld16(kSelf + 788), 0u);
  EXPECT_EQ(ld8(kSelf + 848), 0xFBu);
}

}  // namespace small_members_test
