/*
 * Checks the animation channel handlers and the helpers around them by running them on hand-built
 * guest memory. The fixture lays out a player, its target, one track with an info block, and two
 * words holding the current track and cursor pointers; a handler receives the addresses of those
 * two words and a time. Key evaluation is faked in the channel tests, so a test picks the channel
 * value and the ended flag, then reads what was left in the target, the global render block or the
 * player's enable mask. Two tests also switch the x87 control word to pin down which intermediates
 * stay unrounded.
 */
#include <bit>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/engine_classes/light_pool.h"
#include "title/engine/large_routine_driver/anim_track.h"
#include "title/engine/large_routine_driver/light_node.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace anim_channels_test {

constexpr uint32_t kPlayer = 0x500000;
constexpr uint32_t kTarget = 0x510000;
constexpr uint32_t kTrack = 0x520000;
constexpr uint32_t kInfo = 0x520100;
constexpr uint32_t kCursors = 0x521000;
// Both words are in-out: the dispatchers move them past the channels they step over, and the tests
// read them back afterwards.
constexpr uint32_t kPos = 0x522000;  // track pointer, then cursor pointer
constexpr uint32_t kTargetVt = 0x560000;
constexpr uint32_t kFns = 0x570000;

void put_floats_at(uint32_t a, std::initializer_list<float> v) {
  uint32_t i = 0;
  for (float f : v) stf32(a + 4 * i++, f);
}

// Shared scene for the tests below: one enabled player driving one target through one track. Tests
// overwrite single fields of it, so the values set here are the defaults they rely on.
class AnimChannelsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::Float_2F61A4, 255.0f);
    // Gives each of the 27 virtual slots its own address, 0x10 apart, so a test can fake one slot
    // by number: slot 1 is kFns + 0x10 and slot 22 is kFns + 0x160.
    for (uint32_t s = 0; s < 27; ++s) st32(kTargetVt + 4 * s, kFns + 0x10 * s);
    put_object(kTarget, kTargetVt);
    st32(kPlayer + AnimPlayerFields::kTarget, kTarget);
    // All channels start enabled, which lets a test see exactly which bit a handler clears when
    // its track ends.
    st32(kPlayer + AnimPlayerFields::kEnable, 0xFFFFFFFFu);
    // The info link is a 16-bit offset counted from the link field itself, so the block has to
    // stay close to the track.
    st16(kTrack + PackageAnimTrack::kInfo, static_cast<uint16_t>(kInfo - (kTrack + PackageAnimTrack::kInfo)));
    put_words(kPos, {kTrack, kCursors});
  }
  // EvalScalar answers value and flag.
  FakeGuestFunction& scalar(float value, uint8_t ended) {
    // The fake follows the evaluator's real contract: the value goes through the fourth argument,
    // the out pointer, and AL carries the ended flag.
    return fake(guest_addr::AnimTrack_EvalScalar, "EvalScalar").does([value, ended](GuestContext& g, const FakeCall& k) {
      stf32(k.args[3], value);
      g.set_al(ended);
    });
  }
  // The result is the number of argument bytes the callee pops: 12 for two pointers and a float,
  // since the player travels in ecx.
  int handler(GuestFn fn, float time = 0.5f) { return call_this(fn, kPlayer, kPos, kPos + 4, time); }
  float map(float lo, float hi, uint32_t mode, float v) {
    EXPECT_EQ(call_std(Range_MapValue, lo, hi, mode, v), 0);
    // The mapped value comes back on the x87 stack and must be popped here, or repeated calls
    // would pile up entries.
    return static_cast<float>(c.fpop());
  }
};

TEST_F(AnimChannelsTest, RangeMapping) {
  struct Case {
    float lo, hi;
    uint32_t mode;
    // With lo 2 and hi 5 the span is 3. Mode 0 adds and caps at the top only: 2 + 7 stops at 5,
    // but 2 - 4 stays -2. Mode 1 wraps: 7 leaves 1 over, giving 3. Mode 2 runs back and forth: 4
    // is one past the turn, so 5 - 1 = 4, while 7 is one into the next forward run, giving 3. Mode
    // 3 gives lo, and an empty span gives its single value.
    float v, want;
  } cases[] = {{2, 5, 0, 1, 3},  {2, 5, 0, 7, 5}, {2, 5, 0, -4, -2}, {2, 5, 1, 7, 3},
               {2, 5, 2, 4, 4},  {2, 5, 2, 7, 3}, {2, 5, 3, 1, 2},   {5, 5, 1, 3, 5}};
  for (const Case& k : cases) EXPECT_EQ(map(k.lo, k.hi, k.mode, k.v), k.want) << k.mode << " " << k.v;
}

TEST_F(AnimChannelsTest, MapTimeThroughTheInfoBlock) {
  // With no keys the time itself is mapped through start, end and mode. In mode 2 over 0 to 2,
  // time 3 is on the way back and gives 1, and time 5 is on the way forward again and also gives
  // 1.
  st32(kTrack + PackageAnimTrack::kKeys, 0);
  struct Case {
    uint16_t mode;
    float start, end, time, want;
  } cases[] = {{1, 0, 2, 5, 1}, {2, 0, 2, 3, 1}, {2, 0, 2, 5, 1}, {1, 3, 3, 5, 3}, {0, 1, 4, 2, 3}};
  for (const Case& k : cases) {
    st16(kInfo + TimeTrackInfo::kMode, k.mode);
    put_floats(kInfo + TimeTrackInfo::kStart, {k.start, k.end});
    EXPECT_EQ(call_std(AnimTrack_MapTime, kTrack, kCursors, k.time, 0u), 0);
    EXPECT_EQ(c.fpop(), k.want) << k.mode << " " << k.time;
  }
  // With keys, the track's value is mapped.
  st32(kTrack + PackageAnimTrack::kKeys, 4);
  st16(kInfo + TimeTrackInfo::kMode, 1);
  put_floats(kInfo + TimeTrackInfo::kStart, {0.0f, 2.0f});
  // The evaluator sees the raw time 9 and the caller's cursor; its answer 2.5 is what wraps over
  // the span of 2, leaving 0.5.
  auto& eval = scalar(2.5f, 1);
  call_std(AnimTrack_MapTime, kTrack, kCursors, 9.0f);
  EXPECT_EQ(c.fpop(), 0.5);
  EXPECT_EQ(eval.call(0).args[1], kCursors);
  EXPECT_EQ(eval.call(0).arg_f32(2), 9.0f);
}

TEST_F(AnimChannelsTest, FrameLayerTableBlendsTwoFrames) {
  st16(kTrack, 3);  // keys
  // The low half is the period, here 0, and the high half carries the four table entries.
  put_words(kInfo, {0x00040000u});
  st8(kInfo + FrameLayerInfo::kMode, 0);
  for (uint32_t i = 0; i < 4; ++i) st16(kInfo + FrameLayerInfo::kTable + 2 * i, static_cast<uint16_t>(10 + i));
  uint32_t params = kTarget + SceneNode::kParams;
  // 1.25 splits into entry 1 and fraction 0.25, so the frames are table[1] = 11 and table[2] = 12.
  // The product 63.75 is truncated, not rounded, to 63.
  scalar(1.25f, 0);
  EXPECT_EQ(handler(AnimChannel_FrameLayer0), 12);
  EXPECT_EQ(ld16(params + RenderParams::kLayer0FrameA), 11u);
  EXPECT_EQ(ld16(params + RenderParams::kLayer0FrameB), 12u);
  EXPECT_EQ(ld8(params + RenderParams::kLayer0Blend), 63u);  // 0.25 x 255
  EXPECT_EQ(ld8(kTarget + AnimTarget::kRenderFlagsHigh), 8u);
  // 3.0 lands on the last table entry, which has no successor, so both frames are 13 and the blend
  // is 0.
  scalar(3.0f, 1);
  handler(AnimChannel_FrameLayer0);
  EXPECT_EQ(ld16(params + RenderParams::kLayer0FrameA), 13u);
  EXPECT_EQ(ld16(params + RenderParams::kLayer0FrameB), 13u);
  EXPECT_EQ(ld8(params + RenderParams::kLayer0Blend), 0u);
  EXPECT_EQ(ld32(kPlayer + AnimPlayerFields::kEnable), 0xFFFFFDFFu);  // ended: bit 9 off
  // Layer 1 writes its own fields and flag.
  scalar(0.5f, 0);
  handler(AnimChannel_FrameLayer1);
  EXPECT_EQ(ld16(params + RenderParams::kLayer1FrameA), 10u);
  EXPECT_EQ(ld16(params + RenderParams::kLayer1FrameB), 11u);
  EXPECT_EQ(ld8(params + RenderParams::kLayer1Blend), 127u);
  // Layer 1 adds 0x10 to the 8 that layer 0 left, so the flags are merged rather than replaced.
  EXPECT_EQ(ld8(kTarget + AnimTarget::kRenderFlagsHigh), 0x18u);
}

TEST_F(AnimChannelsTest, FrameLayerWithoutKeysOrTable) {
  st16(kTrack, 0);
  put_words(kInfo, {0});  // period 0, n 0
  auto& eval = scalar(9.0f, 0);
  handler(AnimChannel_FrameLayer0, 7.0f);
  uint32_t params = kTarget + SceneNode::kParams;
  // Without keys the evaluator must not run. A zero period gives the value 0 whatever the time,
  // and with no table the value's whole part is the frame itself, followed by the next one.
  EXPECT_EQ(eval.count(), 0u);
  EXPECT_EQ(ld16(params + RenderParams::kLayer0FrameA), 0u);
  EXPECT_EQ(ld16(params + RenderParams::kLayer0FrameB), 1u);
  EXPECT_EQ(ld8(params + RenderParams::kLayer0Blend), 0u);
  st16(kInfo + FrameLayerInfo::kPeriod, 4);  // v = 7 / 4 = 1.75
  handler(AnimChannel_FrameLayer0, 7.0f);
  EXPECT_EQ(ld16(params + RenderParams::kLayer0FrameA), 1u);
  EXPECT_EQ(ld16(params + RenderParams::kLayer0FrameB), 2u);
  // The fraction 0.75 times 255 is 191.25, truncated to 191.
  EXPECT_EQ(ld8(params + RenderParams::kLayer0Blend), 191u);
}

// The fraction and its product with the blend scale stay on the x87 stack for the conversion, and
// without keys so does 1 / period for its product with the time (the channel value is stored).
// Worked out with exact fractions, with the scale 100: v = 0.89 (no table) and v = 1.38 (a table
// of four frames) give products just below 89 and 38, which round up to them at 24 bits; time 0.45
// over a period of 3 gives a value one bit lower at 53 bits than the float reciprocal does.
TEST_F(AnimChannelsTest, FrameLayerKeepsTheBlendProductAndTheReciprocal) {
  // Replaces the fixture's blend scale of 255; the expected bytes below hold for 100 only.
  stf32(guest_data::Float_2F61A4, 100.0f);
  uint32_t params = kTarget + SceneNode::kParams;
  struct Case {
    uint32_t cw;
    int8_t n;
    float v;
    uint16_t frame_a;
    uint8_t blend;
  };
  // 0x007F selects 24-bit precision and 0x037F a wider one. The float nearest 0.89 is slightly
  // below it, so the wide product stays under 89 and truncates to 88, while the narrow one rounds
  // up to 89 first. The table rows do the same with the fraction of 1.38.
  const Case cases[] = {
      {0x007F, 0, 0.89f, 0, 89},
      {0x037F, 0, 0.89f, 0, 88},
      {0x007F, 4, 1.38f, 11, 38},
      {0x037F, 4, 1.38f, 11, 37},
  };
  st16(kTrack, 3);  // keys
  for (uint32_t i = 0; i < 4; ++i)
    st16(kInfo + FrameLayerInfo::kTable + 2 * i, static_cast<uint16_t>(10 + i));
  for (const Case& k : cases) {
    st8(kInfo + FrameLayerInfo::kCount, static_cast<uint8_t>(k.n));
    st8(kInfo + FrameLayerInfo::kMode, 0);
    scalar(k.v, 0);
    c.g_fpu_cw = k.cw;
    handler(AnimChannel_FrameLayer0);
    EXPECT_EQ(ld16(params + RenderParams::kLayer0FrameA), k.frame_a)
        << std::hex << k.cw << " " << k.v;
    EXPECT_EQ(ld8(params + RenderParams::kLayer0Blend), k.blend) << std::hex << k.cw << " " << k.v;
  }
  // No keys: v = 0.45 x (1 / 3), written to a parameter array as it is.
  st16(kTrack, 0);
  st16(kInfo + FrameLayerInfo::kPeriod, 3);
  // The count byte is signed: positive means a frame table, zero means direct frame numbers, and
  // negative means that many parameter entries, so 0xFF is -1.
  st8(kInfo + FrameLayerInfo::kCount, 0xFF);  // one parameter entry
  uint32_t entry = 0x523000, pkg = 0x530000, values = 0x531000;
  st16(kInfo + FrameLayerInfo::kTable,
       static_cast<uint16_t>(entry - (kInfo + FrameLayerInfo::kTable)));
  // An entry starts with the package id and the number of indices; the indices begin at the fourth
  // word.
  put_words(entry, {0x7000001, 1, 0, 0});
  st32(pkg + ParamPackage::kParamsReady, 1);
  st32(pkg + ParamPackage::kParams, values);
  fake(guest_addr::AssetManager_FindPackageBySection, "Find").pops(8).returns(pkg);
  for (const auto& [cw, value] :
       {std::pair{0x007Fu, 0x3E19999Au}, std::pair{0x037Fu, 0x3E199999u}}) {
    c.g_fpu_cw = cw;
    handler(AnimChannel_FrameLayer0, 0.45f);
    EXPECT_EQ(ld32(values), value) << std::hex << cw;
  }
}

TEST_F(AnimChannelsTest, FrameLayerParameterEntries) {
  st16(kTrack, 1);
  st8(kInfo + FrameLayerInfo::kCount, 0xFE);  // two entries
  uint32_t e0 = 0x523000, e1 = 0x523100;
  st16(kInfo + FrameLayerInfo::kTable, static_cast<uint16_t>(e0 - (kInfo + FrameLayerInfo::kTable)));
  st16(kInfo + FrameLayerInfo::kTable + 2, static_cast<uint16_t>(e1 - (kInfo + FrameLayerInfo::kTable + 2)));
  // Two indices, 1 and 3, so the value goes to two places of the same array.
  put_words(e0, {0x7000001, 2, 0, 1, 3});
  put_words(e1, {0x7000002, 1, 0, 0});
  uint32_t pkg = 0x530000, values = 0x531000;
  st32(pkg + ParamPackage::kParamsReady, 1);
  st32(pkg + ParamPackage::kParams, values);
  st32(kTarget + AnimTarget::kPackage, 0x540000);
  st32(guest_data::ActiveAssetManager, 0x550000);
  auto& find = fake(guest_addr::AssetManager_FindPackageBySection, "Find").pops(8).does([pkg](GuestContext& g,
                                                                                          const FakeCall& k) {
    // A null package must be passed over without a write, yet the lookup still happens for it, as
    // the count of two shows.
    g.g_eax = k.args[1] == 0x7000001 ? pkg : 0;  // the second package is not loaded
  });
  scalar(1.5f, 0);
  handler(AnimChannel_FrameLayer0);
  ASSERT_EQ(find.count(), 2u);
  EXPECT_EQ(find.call(0).ecx, 0x550000u);
  EXPECT_EQ(find.call(0).args[0], 0x540000u);
  // The value 1.5 arrives as 1.0 at indices 1 and 3, and the places between them stay 0.
  EXPECT_EQ(floats_at(values, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
  // Parameter entries replace the frame output, so the layer's frame field is left alone.
  EXPECT_EQ(ld16(kTarget + SceneNode::kParams + RenderParams::kLayer0FrameA), 0u);
}

TEST_F(AnimChannelsTest, BrightnessLightAndVector) {
  scalar(0.5f, 1);
  handler(AnimChannel_GlobalBrightness);
  // One scalar fills the three colour components, while the fourth is set to 1.
  EXPECT_EQ(floats_at(guest_data::GlobalRenderParams, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(ld8(guest_data::GlobalRenderParams + RenderParams::kFlags), 4u);
  EXPECT_EQ(ld32(kPlayer + AnimPlayerFields::kEnable) & 0x100u, 0u);

  uint32_t record = 0x530000;
  st32(kTarget + LightNode::kRecord, record);
  uint32_t desc = 0x561000;
  // The first word of a descriptor links to its parent, so the type check has to climb one level
  // to recognise the light node.
  st32(desc, guest_data::LightNode_TypeDescriptor);  // derived from the light node
  fake(kFns + 0x10 * 1, "GetType").returns(desc);
  scalar(0.25f, 0);
  handler(AnimChannel_LightParam);
  EXPECT_EQ(ldf32(record + LightRecord::kRange), 0.25f);
  EXPECT_EQ(ld8(record + LightRecord::kChanged), 1u);
  // The flag is cleared by hand so the second call, with the same 0.25, shows that only a changed
  // value raises it again.
  st8(record + LightRecord::kChanged, 0);
  handler(AnimChannel_LightParam);
  EXPECT_EQ(ld8(record + LightRecord::kChanged), 0u);  // unchanged value

  // Slot 22 takes two stack arguments, the first being the callback; the handler must hand over
  // the class filter instead of writing to the target directly.
  auto& forward = fake(kFns + 0x10 * 22, "ForEach").pops(8);
  std::vector<float> v;
  fake(guest_addr::AnimTrack_EvalVector, "EvalVector").does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[4], 3u);
    put_floats_at(k.args[3], {1.0f, 2.0f, 3.0f});
    g.set_al(1);
  });
  handler(AnimChannel_ForwardVec3);
  ASSERT_EQ(forward.count(), 1u);
  EXPECT_EQ(forward.call(0).args[0], guest_addr::ClassFilter_ForwardValue);
  EXPECT_EQ(ld32(kPlayer + AnimPlayerFields::kEnable) & 0x1000u, 0u);
}

TEST_F(AnimChannelsTest, PropertyDispatchStepsOverEveryChannel) {
  // Bits 9 (disabled), 11 (three entries) and 13 (disabled).
  st32(kPlayer + AnimPlayerFields::kEnable, 1u << 11);
  uint32_t t2 = kTrack + 8;
  st16(t2 + PackageAnimTrack::kInfo, static_cast<uint16_t>(0x520200 - (t2 + PackageAnimTrack::kInfo)));
  st32(0x520200, 3);
  // Even with no sub-object to write to, the cursors of the three entries have to be skipped.
  auto& ensure = fake(guest_addr::SceneObject_EnsureSubObject96, "Ensure").returns(0);
  EXPECT_EQ(call_this(AnimPlayer_ApplyPropertyChannels, kPlayer, kPos, kPos + 4, 0.5f, 0x2A00u), 16);
  EXPECT_EQ(ensure.count(), 1u);
  EXPECT_EQ(ensure.call(0).ecx, kTarget);
  EXPECT_EQ(ld32(kPos), kTrack + 24);
  // Each track is 8 bytes, and so is each cursor, but bit 11 uses one cursor per entry: 8 for bit
  // 9, 3 x 8 for bit 11, 8 for bit 13.
  EXPECT_EQ(ld32(kPos + 4), kCursors + 8 + 24 + 8);
}

TEST_F(AnimChannelsTest, IdSwitchSetsOneKeyPerEntry) {
  st32(kInfo, 2);
  uint32_t table = 0x524000;
  put_words(table, {0x100, 0x200, 0x300});
  for (uint32_t k = 0; k < 2; ++k) {
    // Entries are 16 bytes and follow the count word: a key, a self-relative link to the id table,
    // then an embedded track at offset 8.
    uint32_t entry = kInfo + 4 + 16 * k;
    st32(entry, 0x40 + k);
    st32(entry + 4, table - (entry + 4));
  }
  st32(kTarget + AnimTarget::kPackage, 0x540000);
  fake(guest_addr::SceneObject_EnsureSubObject96, "Ensure").returns(0x580000);
  // 2.7 truncates to index 2, which picks 0x300 from the table. The evaluator also reports ended
  // here, to show that this channel ignores it.
  auto& eval = scalar(2.7f, 1);
  auto& set = fake(guest_addr::KeyedArray16_SetByFile, "Set").pops(12);
  handler(AnimChannel_IdSwitch);
  ASSERT_EQ(set.count(), 2u);
  EXPECT_EQ(eval.call(1).args[0], kInfo + 4 + 16 + 8);
  EXPECT_EQ(eval.call(1).args[1], kCursors + 8);
  EXPECT_EQ(set.call(1).ecx, 0x580000u);
  // Key and id both come out with 0x86000000 on top: 0x41 becomes 0x86000041.
  EXPECT_EQ(set.call(1).args[0], 0x86000041u);
  EXPECT_EQ(set.call(1).args[1], 0x540000u);
  EXPECT_EQ(set.call(1).args[2], 0x86000300u);
  EXPECT_EQ(ld32(kPlayer + AnimPlayerFields::kEnable), 0xFFFFFFFFu);  // never cleared
}

TEST_F(AnimChannelsTest, ParamChannelsWriteTheTarget) {
  uint32_t n = 0;
  fake(guest_addr::AnimTrack_EvalScalar, "EvalScalar").does([&n](GuestContext&, const FakeCall& k) {
    stf32(k.args[3], ++n == 1 ? 1.5f : 2.5f);
  });
  fake(guest_addr::AnimTrack_EvalVector, "EvalVector").does([](GuestContext&, const FakeCall& k) {
    // Four floats are stored whatever width is asked for, so the check of kParam1 looks at the
    // first two alone.
    put_floats_at(k.args[3], {1.9f, -1.9f, 3.0f, -0.5f});
  });
  st32(kPlayer + AnimPlayerFields::kEnable, 0);  // not consulted
  // 0x3C000 is bits 14 to 17, four channels of one 8-byte track and one 8-byte cursor each, hence
  // the advance of 32 in both pointers.
  call_this(AnimPlayer_ApplyParamChannels, kPlayer, kPos, kPos + 4, 0.5f, 0x3C000u);
  EXPECT_EQ(ldf32(kTarget + AnimTarget::kParam0), 1.5f);
  EXPECT_EQ(floats_at(kTarget + AnimTarget::kParam1, 2), (std::vector<float>{1.9f, -1.9f}));
  EXPECT_EQ(ldf32(kTarget + AnimTarget::kParam2), 2.5f);
  std::vector<int32_t> ints;
  for (uint32_t k = 0; k < 4; ++k) ints.push_back(static_cast<int32_t>(ld32(kTarget + AnimTarget::kParam3 + 4 * k)));
  // The last channel is stored as integers, truncated toward zero: 1.9 gives 1, -1.9 gives -1 and
  // -0.5 gives 0.
  EXPECT_EQ(ints, (std::vector<int32_t>{1, -1, 3, 0}));
  EXPECT_EQ(ld32(kPos), kTrack + 32);
  EXPECT_EQ(ld32(kPos + 4), kCursors + 32);
}

TEST_F(AnimChannelsTest, ClassFilterForwardsOnlyToItsClass) {
  uint32_t obj = 0x590000, value = 0x591000;
  put_object(obj, kTargetVt);
  st32(value, 0x1234);
  uint32_t desc = 0x592000;
  auto& type = fake(kFns + 0x10 * 1, "GetType").returns(desc);
  auto& prop = fake(guest_addr::AnimatedModel_SetFloat100OnKind, "Propagate").pops(4);
  st32(desc, 0);
  // A non-zero eax beforehand proves that the rejecting path writes the 0 itself.
  c.g_eax = 5;
  call_std(ClassFilter_ForwardValue, obj, value);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(prop.count(), 0u);
  st32(desc, guest_data::AnimatedModel_ClassDescriptor);
  call_std(ClassFilter_ForwardValue, obj, value);
  ASSERT_EQ(prop.count(), 1u);
  EXPECT_EQ(prop.call(0).ecx, obj);
  // The filter receives the address of the value and passes on the word stored there.
  EXPECT_EQ(prop.call(0).args[0], 0x1234u);
  EXPECT_EQ(type.count(), 2u);
}

TEST_F(AnimChannelsTest, OrthoBasis) {
  uint32_t perp = 0x5A0000, cross = 0x5A0100, dir = 0x5A0200;
  struct Case {
    std::vector<float> dir;
    // perp lies in the y-z plane as (0, z, -y) scaled to unit length, and falls back to (0, 1, 0)
    // when y and z are both 0. cross is dir x perp. For (0, 3, 4) the unit direction is (0, 0.6,
    // 0.8), which gives (0, 0.8, -0.6) and then (-1, 0, 0).
    std::vector<float> perp, cross;
  } cases[] = {{{0, 0, 1, 0}, {0, 1, 0}, {-1, 0, 0, 0}},
               {{1, 0, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}},
               {{0, 3, 4, 0}, {0, 0.8f, -0.6f}, {-1, 0, 0, 0}}};
  for (const Case& k : cases) {
    // Filled with 9 so that a component left unwritten would show up.
    put_floats(perp, {9, 9, 9, 0});
    for (uint32_t i = 0; i < 4; ++i) stf32(dir + 4 * i, k.dir[i]);
    EXPECT_EQ(call_std(Vec4_MakeOrthoBasis, perp, cross, dir, 0u), 0);
    EXPECT_EQ(c.g_eax, cross);
    EXPECT_EQ(floats_at(perp, 3), k.perp);
    std::vector<float> got = floats_at(cross, 4);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], k.cross[i], 1e-6f);
  }
  // A unit flag keeps dir as given.
  put_floats(dir, {0, 3, 4, 0});
  call_std(Vec4_MakeOrthoBasis, perp, cross, dir, 1u);
  EXPECT_EQ(floats_at(dir, 2)[1], 3.0f);
}

// The length stays on the x87 stack: under 53-bit precision the reciprocal is taken of the
// unrounded square root, which moves every component by one unit against a length stored as a
// float first; under 24-bit precision the two agree. Expected bits worked out in exact
// arithmetic (square root and quotient rounded once to the precision, then to a float).
TEST_F(AnimChannelsTest, OrthoBasisLengthStaysOnTheX87) {
  uint32_t perp = 0x5A0000, cross = 0x5A0100, dir = 0x5A0200;
  struct Case {
    uint16_t cw;
    std::vector<float> dir;
    std::vector<uint32_t> unit, perp;
  } cases[] = {
      {0x037F, {4, 7.25f, 10, 0}, {0x3E9DBE26, 0x3F0EF452, 0x3F452DB0}, {0, 0x3F4F42A2, 0xBF164381}},
      {0x007F, {4, 7.25f, 10, 0}, {0x3E9DBE27, 0x3F0EF453, 0x3F452DB1}, {0, 0x3F4F42A1, 0xBF164381}},
      {0x037F, {18, 21.875f, 2.75f, 0}, {0x3F21E69C, 0x3F44C124, 0x3DC5E0F7}, {0, 0x3DFF73C2, 0xBF7E0030}},
      {0x007F, {18, 21.875f, 2.75f, 0}, {0x3F21E69B, 0x3F44C123, 0x3DC5E0F6}, {0, 0x3DFF73C2, 0xBF7E0031}},
  };
  // Results are compared as bit patterns because the two precisions differ in the last bit alone.
  auto bits_of = [](const std::vector<float>& v) {
    std::vector<uint32_t> out;
    for (float f : v) out.push_back(bits(f));
    return out;
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(perp, {9, 9, 9, 0});
    put_floats(dir, {k.dir[0], k.dir[1], k.dir[2], k.dir[3]});
    // The routine keeps its length on the x87 stack, so the stack top must return to where it was
    // before the call.
    uint32_t top = c.g_fpu_top;
    call_std(Vec4_MakeOrthoBasis, perp, cross, dir, 0u);
    EXPECT_EQ(c.g_fpu_top, top) << "the length is popped";
    EXPECT_EQ(bits_of(floats_at(dir, 3)), k.unit) << k.cw << " " << k.dir[0];
    EXPECT_EQ(bits_of(floats_at(perp, 3)), k.perp) << k.cw << " " << k.dir[0];
  }
  c.g_fpu_cw = 0x037F;
}

}  // namespace anim_channels_test
