/*
 * Runs the parameter block's guest functions on a block laid out by hand in guest memory, then
 * checks the words they leave, the EAX they return and the order of their calls. The functions
 * reach the two sources through vtables, so wire() plants fake addresses in those slots and the
 * tests decide what each source answers. The construct and factory tests fill slot 0 of the real
 * source vtables instead, because the constructor stores its own vtable pointers.
 * UpdateConstantsTest adds a scene and a camera, and lets the real blend run behind the update.
 */
#include "title/game/object_core/object_param_block_ex.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace object_param_block_ex_test {

constexpr uint32_t kBlock = 0x500000;
// The sources lie inside the block: A starts where the 144-byte base ends, and B takes the last 28
// bytes, since 280 + 28 = 308 = 0x134.
constexpr uint32_t kA = kBlock + 144;
constexpr uint32_t kB = kBlock + 280;
constexpr uint32_t kVtA = 0x510000, kVtB = 0x511000, kVtBlock = 0x512000;
constexpr uint32_t kOwner = 0x520000, kCamera = 0x521000, kScene = 0x522000;

class ParamBlockTest : public GuestTest {
 protected:
  // The guest code reads its constants from guest memory, so they must be in place before a call
  // that computes with them.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    stf32(guest_data::FloatTenth, 0.1f);
  }
  // A block whose sources answer through fakes.
  void wire() {
    st32(kA, kVtA);
    st32(kB, kVtB);
    st32(kBlock, kVtBlock);
    // Slot s of source A leads to 0x700000 + 0x10 s and that of B to 0x710000 + 0x10 s. So
    // 0x700000 is A's reset, 0x700010 its position slot and 0x700020 its vector slot. A test still
    // has to install a fake at each address it expects to be called.
    for (uint32_t s = 0; s < 3; ++s) {
      st32(kVtA + 4 * s, 0x700000 + 0x10 * s);
      st32(kVtB + 4 * s, 0x710000 + 0x10 * s);
    }
    // Slot 4 (4 * 4 = 16) gets the real blend function, so an update that asks the block for its
    // blended vector runs the blend on the two fakes.
    st32(kVtBlock + 16, guest_addr::ObjectParamBlockEx_GetBlendedVector);
  }
};

TEST_F(ParamBlockTest, ConstructInitialisesBothSources) {
  // The fill pattern makes a word the constructor leaves alone tell apart from one it clears.
  for (uint32_t off = 0; off < 0x134; off += 4) st32(kBlock + off, 0xA5A5A5A5u);
  fake(guest_addr::ObjectParamBlock_ctor, "BaseCtor");
  put_words(guest_data::ParamSourceA_vtable, {0x700000});
  put_words(guest_data::ParamSourceB_vtable, {0x710000});
  auto& ra = fake(0x700000, "ResetA");
  auto& rb = fake(0x710000, "ResetB");
  EXPECT_EQ(call_this(ObjectParamBlockEx_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"BaseCtor", "ResetA", "ResetB"}));
  EXPECT_EQ(ra.call(0).ecx, kA);
  EXPECT_EQ(rb.call(0).ecx, kB);
  EXPECT_EQ(ld32(kBlock), guest_data::ObjectParamBlockEx_vtable);
  EXPECT_EQ(ld32(kA), guest_data::ParamSourceA_vtable);
  EXPECT_EQ(ld32(kA + 4), 0xA5A5A5A4u);  // set, then cleared by the initialiser
  // Twelve words, +8 to +52, are cleared.
  for (uint32_t off = 8; off <= 52; off += 4) EXPECT_EQ(ld32(kA + off), 0u) << off;
  EXPECT_EQ(floats_at(kA + 56, 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(ld32(kA + 72), 31u);
  // Fifteen floats from +76 end at +135, right before source B (144 + 136 = 280). The level at
  // +124 is the thirteenth of them, so it starts at 0.5.
  EXPECT_EQ(floats_at(kA + 76, 15), (std::vector<float>{0.05f, 0.025f, 0.0f, 0.99f, 0.2f, 1.0f, 0.3f, 1.0f, -0.5f,
                                                         0.5f, -0.25f, 0.25f, 0.5f, 2.0f, 20.0f}));
  EXPECT_EQ(ld32(kB), guest_data::ParamSourceB_vtable);
  // Bit 0 stays set in source B's flags, while source A's ends up clear (…A5 against …A4).
  EXPECT_EQ(ld32(kB + 4), 0xA5A5A5A5u);
  // Four vector floats and then the weight at +24. A weight of 0 means a new block blends to
  // source A alone.
  EXPECT_EQ(floats_at(kB + 8, 5), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(std::vector<uint32_t>({ld32(kBlock + 132), ld32(kBlock + 136), ld32(kBlock + 140)}),
            (std::vector<uint32_t>{1, 0, 0}));
}

TEST_F(ParamBlockTest, ResetsSourcesAndGetters) {
  wire();
  fake(0x700000, "ResetA");
  fake(0x710000, "ResetB");
  // Values other than the expected 1, 0, 0 show that the reset writes the three words.
  put_words(kBlock + 132, {5, 6, 7});
  st32(kA + 72, 31);
  call_this(ObjectParamBlockEx_Reset, kBlock);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ResetA", "ResetB"}));
  EXPECT_EQ(std::vector<uint32_t>({ld32(kBlock + 132), ld32(kBlock + 136), ld32(kBlock + 140)}),
            (std::vector<uint32_t>{1, 0, 0}));
  // The plain reset leaves the mask alone; the variant called next is the one that widens it to 31
  // bits.
  EXPECT_EQ(ld32(kA + 72), 31u);
  call_this(ObjectParamBlockEx_ResetFullMask, kBlock);
  EXPECT_EQ(ld32(kA + 72), 0x7FFFFFFFu);
  // Starting from 2 shows that enabling ors in bit 0 and keeps the other bits: 2 | 1 = 3.
  st32(kA + 4, 2);
  call_this(ParamSource_Enable, kA);
  EXPECT_EQ(ld32(kA + 4), 3u);
  constexpr uint32_t kOut = 0x530000;
  put_floats(kA + 56, {0.1f, 0.2f, 0.3f});
  // A non-zero fourth word, so the 0.0 expected there must have been written by the getter. Source
  // A stores three floats, whereas B's getter below copies four.
  st32(kOut + 12, 0x12345678);
  // call_this returns the number of argument bytes the callee pops, here the one output pointer.
  EXPECT_EQ(call_this(ParamSourceA_GetVector, kA, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
  put_floats(kB + 8, {4.0f, 3.0f, 2.0f, 1.0f});
  call_this(ParamSourceB_GetVector, kB, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{4.0f, 3.0f, 2.0f, 1.0f}));
  // These getters return the address of a fixed guest record in EAX.
  for (auto [fn, want] : {std::pair<GuestFn, uint32_t>{GetRecord2F1CC4, guest_data::Record2F1CC4},
                          {GetRecord2F1CD4, guest_data::Record2F1CD4},
                          {GetRecord2F1CE4, guest_data::Record2F1CE4}}) {
    call_this(fn, kBlock);
    EXPECT_EQ(c.g_eax, want);
  }
}

TEST_F(ParamBlockTest, PositionGoesToBothSources) {
  wire();
  st32(kBlock + 140, kScene);
  // The position is taken from +200 of the scene that the block's word +140 points to.
  put_words(kScene + 200, {1, 2, 3, 4});
  std::vector<uint32_t> seen;
  for (uint32_t fn : {0x700010u, 0x710010u}) {
    // The fake copies the four words during the call, so the check does not depend on the
    // argument's memory staying unchanged afterwards.
    fake(fn, "Position").pops(4).does([&](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) seen.push_back(ld32(k.args[0] + 4 * i));
    });
  }
  call_this(ObjectParamBlockEx_SetPosition, kBlock);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST_F(ParamBlockTest, BlendWeighsTheTwoSources) {
  wire();
  fake(0x700020, "VecA").pops(4).does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 2.0f + i);
  });
  fake(0x710020, "VecB").pops(4).does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 10.0f);
  });
  constexpr uint32_t kOut = 0x530000;
  struct Case {
    float k;
    // At k = 0.25 the first float is 0.75 * 2 + 0.25 * 10 = 4.0 and the fourth 0.75 * 5 + 2.5 =
    // 6.25, so the fourth component is blended as well. The inputs and results are exact in
    // binary, which allows comparing for equality.
    std::vector<float> want;
  } cases[] = {{0.0f, {2.0f, 3.0f, 4.0f, 5.0f}}, {1.0f, {10.0f, 10.0f, 10.0f, 10.0f}}, {0.25f, {4.0f, 4.75f, 5.5f, 6.25f}}};
  for (const Case& k : cases) {
    stf32(kB + 24, k.k);
    EXPECT_EQ(call_this(ObjectParamBlockEx_GetBlendedVector, kBlock, kOut), 4);
    EXPECT_EQ(c.g_eax, kOut);
    EXPECT_EQ(floats_at(kOut, 4), k.want);
  }
}

// The weight 1 - k stays on the x87 stack for the first source's products (k = 0.1776 needs more
// than 24 bits in 1 - k): A = (0.1196, 1.6947, 0.4853), B = (1.2289, 1.4072, -1.6732). Worked out
// with exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(ParamBlockTest, BlendBitExact) {
  wire();
  fake(0x700020, "VecA").pops(4).does([](GuestContext&, const FakeCall& k) {
    const float v[4] = {0.1196f, 1.6947f, 0.4853f, 0.0f};
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, v[i]);
  });
  fake(0x710020, "VecB").pops(4).does([](GuestContext&, const FakeCall& k) {
    const float v[4] = {1.2289f, 1.4072f, -1.6732f, 0.0f};
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, v[i]);
  });
  constexpr uint32_t kOut = 0x530000;
  stf32(kB + 24, 0.1776f);
  struct Case {
    // The x87 control word, whose bits 8 and 9 choose the precision: 0x007F clears both for 24
    // bits, 0x037F sets both for the wide setting.
    uint16_t cw;
    std::vector<uint32_t> out;
  };
  // The third component shows the precision most clearly. Its products nearly cancel, 0.3991 -
  // 0.2972 = 0.1019, so the small rounding errors grow to four units in the last place (…60
  // against …5C), while the other two differ by one.
  const Case cases[] = {{0x037F, {0x3EA21AEDu, 0x3FD262CCu, 0x3DD0CB60u}},
                        {0x007F, {0x3EA21AECu, 0x3FD262CBu, 0x3DD0CB5Cu}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(ObjectParamBlockEx_GetBlendedVector, kBlock, kOut), 4);
    std::vector<uint32_t> got;
    // Compared as bit patterns, so a difference of one unit shows in the failure output.
    for (float f : floats_at(kOut, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

// Fixture for the update: a block with an owner scene, a level of 0.5 and a camera reached through
// its owner. The camera's points are left to the tests that need them.
class UpdateConstantsTest : public ParamBlockTest {
 protected:
  void SetUp() override {
    ParamBlockTest::SetUp();
    wire();
    st32(kBlock + 140, kScene);
    fake(0x700020, "VecA").pops(4).does([](GuestContext&, const FakeCall& k) {
      put_floats_at(k.args[0], {0.2f, 0.4f, 0.6f, 0.0f});
    });
    // Source B's fake writes no vector; with the weight at 0 the blend comes out as source A's
    // (0.2, 0.4, 0.6, 0).
    fake(0x710020, "VecB").pops(4);
    stf32(kB + 24, 0.0f);
    stf32(kA + 124, 0.5f);
    // The camera is found in two steps, from the global pointer to the owner and from the owner's
    // word +1208 to the camera. Clearing that word later stands for having no camera.
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
  }
  // Static, because the captureless lambda in SetUp has no fixture object to call it on.
  static void put_floats_at(uint32_t a, std::initializer_list<float> v) {
    for (float f : v) {
      stf32(a, f);
      a += 4;
    }
  }
  // Vector i starts at +4 + 16 i, so vector 6 covers +100 to +115.
  std::vector<float> vec(uint32_t i) { return floats_at(kBlock + 4 + 16 * i, 4); }
};

TEST_F(UpdateConstantsTest, FillsTheSevenVectors) {
  put_floats(kCamera + 644, {1.0f, 5.0f, 1.0f, 0.0f});
  put_floats(kCamera + 660, {4.0f, 9.0f, 5.0f, 0.0f});  // (3, 4, 4): horizontal (0.6, 0.8)
  call_this(ObjectParamBlockEx_UpdateConstants, kBlock);
  std::vector<float> first = vec(0);
  // The y part is dropped and replaced by -1, leaving (3, 4) of length 5. A tolerance is enough
  // here, as the exact bits are checked in the x87 test below.
  EXPECT_NEAR(first[0], 0.6f, 1e-6);
  EXPECT_EQ(first[1], -1.0f);
  EXPECT_NEAR(first[2], 0.8f, 1e-6);
  EXPECT_EQ(first[3], 0.0f);
  EXPECT_EQ(vec(1), (std::vector<float>{0.0f, 1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(vec(2), (std::vector<float>{0.0f, -1.0f, 1.0f, 0.0f}));
  // The level 0.5 plus the constant 0.1, written to the three colour floats of vector 3.
  float s = 0.5f + 0.1f;
  EXPECT_EQ(vec(3), (std::vector<float>{s, s, s, 0.0f}));
  // Vector 4 holds negative zeros. They are compared as words, since -0.0 equals 0.0 as a float.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ld32(kBlock + 4 + 64 + 4 * i), 0x80000000u);
  EXPECT_EQ(ld32(kBlock + 4 + 64 + 12), 0u);
  EXPECT_EQ(vec(5), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(vec(6), (std::vector<float>{0.2f, 0.4f, 0.6f, 0.0f}));
}

// The camera difference and its two normalisations stay on the x87 stack; only the direction
// written is a float. Eye (2.2, 4.4, 5.3, 0), target (8.0, 4.3, 7.6, -0.9); expected bits worked
// out with exact fractions, rounding to 53 or 24 bits at each step (differences rounded to floats
// give 0x3F6B88C4, 0x3EBACD90 at 0x037F).
TEST_F(UpdateConstantsTest, DirectionIsNormalisedOnTheX87Stack) {
  const struct {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0x3F6B88C3u, 0x3EBACD91u}, {0x007F, 0x3F6B88C3u, 0x3EBACD8Fu}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kCamera + 644, {2.2f, 4.4f, 5.3f, 0.0f});
    // The fourth components count in the length. The difference is (5.8, -0.1, 2.3, -0.9); without
    // y its length is about 6.304, which gives x near 0.9201 and z near 0.3649. Leaving out the
    // -0.9 would give x near 0.9296.
    put_floats(kCamera + 660, {8.0f, 4.3f, 7.6f, -0.9f});
    call_this(ObjectParamBlockEx_UpdateConstants, kBlock);
    EXPECT_EQ(bits(ldf32(kBlock + 4)), k.x) << std::hex << k.cw;
    EXPECT_EQ(bits(ldf32(kBlock + 12)), k.z) << std::hex << k.cw;
  }
}

TEST_F(UpdateConstantsTest, DirectionWithoutCameraOrStraightUp) {
  // Without a camera the direction falls back to z = -1.
  st32(kOwner + 1208, 0);
  call_this(ObjectParamBlockEx_UpdateConstants, kBlock);
  EXPECT_EQ(vec(0), (std::vector<float>{0.0f, -1.0f, -1.0f, 0.0f}));
  st32(kOwner + 1208, kCamera);
  // Eye and target differ in y alone, so the horizontal part has length 0; it must come out as
  // zeros, not as the result of a division by zero.
  put_floats(kCamera + 644, {1.0f, 5.0f, 1.0f, 0.0f});
  put_floats(kCamera + 660, {1.0f, 9.0f, 1.0f, 0.0f});
  call_this(ObjectParamBlockEx_UpdateConstants, kBlock);
  EXPECT_EQ(vec(0), (std::vector<float>{0.0f, -1.0f, 0.0f, 0.0f}));
}

TEST_F(UpdateConstantsTest, LevelIsClampedAndGuardsHold) {
  // The clamp applies to the sum: clamping before adding 0.1 would give 1.1 for a level of 5 and
  // 0.1 for -3, not 1 and 0.
  for (auto [level, want] : {std::pair<float, float>{5.0f, 1.0f}, {-3.0f, 0.0f}, {0.2f, 0.2f + 0.1f}}) {
    stf32(kA + 124, level);
    call_this(ObjectParamBlockEx_UpdateConstants, kBlock);
    EXPECT_EQ(ldf32(kBlock + 52), want);
  }
  // A marker in vector 3 that must survive two calls: one with VisitMode at 4, the other with
  // VisitMode back at 0 but no owner scene. Restoring the mode in between makes the second call
  // test the scene alone.
  st32(kBlock + 52, 0x1234);
  st8(guest_data::VisitMode, 0x04);
  call_this(ObjectParamBlockEx_UpdateConstants, kBlock);
  st8(guest_data::VisitMode, 0);
  st32(kBlock + 140, 0);
  call_this(ObjectParamBlockEx_UpdateConstants, kBlock);
  EXPECT_EQ(ld32(kBlock + 52), 0x1234u);
}

TEST_F(ParamBlockTest, Factories) {
  // A failed allocation must come back as 0 in EAX from each of the four factories.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  for (GuestFn fn : {ObjectParamBlock_Create, ObjectParamBlockEx_Create, ObjectParamBlockEx84_Create,
                     ObjectParamBlockEx98_Create}) {
    call_std(fn);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(alloc.call(0).args[0], 144u);
  EXPECT_EQ(alloc.call(1).args[0], 0x134u);
  alloc.returns(kBlock);
  auto& base = fake(guest_addr::ObjectParamBlock_ctor, "BaseCtor");
  call_std(ObjectParamBlock_Create);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(base.call(0).ecx, kBlock);
  // The extended factories run the constructor, which resets the sources through these vtables, so
  // slot 0 must be filled before they are called.
  put_words(guest_data::ParamSourceA_vtable, {0x700000});
  put_words(guest_data::ParamSourceB_vtable, {0x710000});
  fake(0x700000, "ResetA");
  fake(0x710000, "ResetB");
  // The three extended factories differ in the vtable they leave at +0, while source A's vtable is
  // the same for each.
  struct Case {
    GuestFn fn;
    uint32_t vtable;
  } cases[] = {{ObjectParamBlockEx_Create, guest_data::ObjectParamBlockEx_vtable},
               {ObjectParamBlockEx84_Create, guest_data::ObjectParamBlockEx84_vtable},
               {ObjectParamBlockEx98_Create, guest_data::ObjectParamBlockEx98_vtable}};
  for (const Case& k : cases) {
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(kA), guest_data::ParamSourceA_vtable);
  }
}

}  // namespace object_param_block_ex_test
