/*
 * Checks the frame-row cache of an animation clip through a hand-built clip in guest memory, with
 * fakes in place of the heap, the tag lookup, the curve decoders and the root-motion routine. The
 * lookup tests come first, then each decoder on its own, then whole poses, where the call counts
 * of the fakes show what the cache skipped. Much of the state lives in guest memory, in the clip's
 * chunk table and the header of each row, so the order of calls within a test matters: a later
 * call sees what earlier ones decoded.
 */
#include <array>
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"

namespace anim_frame_cache_test {

constexpr uint32_t kClip = 0x500000;
constexpr uint32_t kHeap = 0x501000;
constexpr uint32_t kPackage = 0x502000;
constexpr uint32_t kRoot = 0x503000;
// One chunk takes 32 x 160 = 5120 (0x1400) bytes, so chunks handed out from here stay below the
// blocks the tests place by hand from 0x700000 on.
constexpr uint32_t kChunkArena = 0x600000;
constexpr uint32_t kTagData = 0x504000;
// Three elements, one translated, two scalars: a row is 80 + 16 x 4 + 8 = 152, rounded to 160.
constexpr uint32_t kRowSize = 160;
// Not a multiple of 32, so the second chunk is only partly used: the last frame, 39, is row 7 of
// chunk 1.
constexpr uint32_t kCount = 40;

// Three elements, one translation and two scalars put the rotations at +64, the translations at
// +112 and the scalars at +144 of a row. Changing the counts in SetUp moves these offsets and the
// row size, and the literals in the tests with them.
class FrameCacheTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st8(kClip + AnimClip::kElementCount, 3);
    st8(kClip + AnimClip::kTranslatedCount, 1);
    st16(kClip + AnimClip::kScalarCount, 2);
    st16(kClip + AnimClip::kFrameCount, kCount);
    st32(kClip + AnimClip::kCurves, 0x100);  // curves at kClip + 0x104
    st32(kClip + AnimClip::kScalars, 0x200);  // scalars at kClip + 0x234
    // The one bit set here has to agree with the translated count of 1, because the row layout
    // uses the count while the decoder is handed the set.
    put_words(kClip + AnimClip::kTranslatedSet, {1, 0, 0, 0});
    st32(kClip + AnimClip::kPackage, kPackage);
    st32(kPackage + 36, kRoot);
    st32(guest_data::HeapTableSlot1, kHeap);
    alloc_ = &fake(guest_addr::Heap_AllocTrackedAutoFree_Entry1D9500, "Heap_AllocWithOwner").pops(16).does(
        [this](GuestContext& g, const FakeCall& k) {
          // On failure the owner slot is left alone as well, so the chunk table entry stays 0.
          if (fail_) {
            g.g_eax = 0;
            return;
          }
          uint32_t block = kChunkArena + next_;
          next_ += k.args[0];
          for (uint32_t i = 0; i < k.args[0]; ++i) st8(block + i, 0xAB);  // nothing clears the rest
          // GetFrameRow never stores the chunk pointer itself; it passes the table entry as the
          // third argument and relies on the allocator to fill it. Without this write each lookup
          // would allocate again.
          if (k.args[2] != 0) st32(k.args[2], block);
          g.g_eax = block;
        });
    tag_ = &fake(guest_addr::MemSetRecordCount, "MemSetBlockTag");
    find_ = &fake(guest_addr::TaggedBlock_Find, "TaggedBlock_Find").pops(4).returns(kTagData);
    remove_ = &fake(guest_addr::AnimClip_RemoveRootMotion, "RemoveRootMotion").pops(8);
    // The decoder: records the request, writes the root translation and rotation.
    sample_ = &fake(guest_addr::AnimCurves_SamplePose, "SamplePose").pops(36).does([this](GuestContext&, const FakeCall& k) {
      // The request is copied during the call because GetFramePose builds it in a stack local that
      // is gone once it returns.
      requests_.push_back({ld32(k.args[3]), ld32(k.args[3] + 4), ld32(k.args[3] + 8), ld32(k.args[3] + 12)});
      put_floats(k.args[5], {1.5f, 2.5f, 3.5f, 1.0f});
      put_floats(k.args[6], {0.0f, 0.6f, 0.0f, 0.8f});
    });
    scalars_ = &fake(guest_addr::AnimCurves_SampleFloats, "SampleFloats").pops(28);
  }
  // The element mask travels by value as four words, which with frame and flags makes the 24 bytes
  // popped. GetFramePose adds bit 0 itself, so a mask of 0 still asks for the root.
  uint32_t pose(uint32_t frame, uint32_t flags, uint32_t m0, uint32_t m1 = 0) {
    EXPECT_EQ(call_this(AnimClip_GetFramePose, kClip, frame, flags, m0, m1, 0u, 0u), 24);
    return c.g_eax;
  }
  bool fail_ = false;
  uint32_t next_ = 0;
  std::vector<std::array<uint32_t, 4>> requests_;
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* tag_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* remove_ = nullptr;
  FakeGuestFunction* sample_ = nullptr;
  FakeGuestFunction* scalars_ = nullptr;
};

TEST_F(FrameCacheTest, GetFrameRowAllocatesAChunkOf32EmptyRows) {
  EXPECT_EQ(call_this(AnimClip_GetFrameRow, kClip, kRoot, 5u), 8);
  EXPECT_EQ(c.g_eax, kChunkArena + 5 * kRowSize);
  ASSERT_EQ(alloc_->count(), 1u);
  EXPECT_EQ(alloc_->call(0).ecx, kHeap);
  EXPECT_EQ(alloc_->call(0).args[0], 32 * kRowSize);
  EXPECT_EQ(alloc_->call(0).args[1], 0xFFFFFFCEu);  // tag -50
  EXPECT_EQ(alloc_->call(0).args[2], kClip + 144);
  EXPECT_EQ(alloc_->call(0).args[3], 0u);
  EXPECT_EQ(ld32(kClip + 144), kChunkArena);
  for (uint32_t i : {0u, 31u}) {
    uint32_t row = kChunkArena + i * kRowSize;
    EXPECT_EQ(ld8(row), 0u);
    EXPECT_EQ(ld8(row + 1), 0u);
    EXPECT_EQ(ld16(row + 2), 0xFFFFu);
    for (uint32_t w = 0; w < 4; ++w) EXPECT_EQ(ld32(row + 16 + 4 * w), 0u);
    // Only bytes 0 to 3 and 16 to 31 of a row are initialised; the fill pattern surviving at +4
    // and +32 shows that the rest holds garbage until a decode.
    EXPECT_EQ(ld8(row + 4), 0xABu);
    EXPECT_EQ(ld8(row + 32), 0xABu);
  }
  ASSERT_EQ(tag_->count(), 1u);
  EXPECT_EQ(tag_->call(0).args[0], kChunkArena);
  EXPECT_EQ(tag_->call(0).args[1], 0xFFFFFFC0u);  // tag -64
  // The second lookup reuses the chunk and tags it again.
  call_this(AnimClip_GetFrameRow, kClip, 0u, 6u);
  EXPECT_EQ(c.g_eax, kChunkArena + 6 * kRowSize);
  EXPECT_EQ(alloc_->count(), 1u);
  EXPECT_EQ(tag_->count(), 2u);
}

TEST_F(FrameCacheTest, FramesAreClampedAndSplitIntoChunksOf32) {
  constexpr uint32_t kChunk0 = 0x700000;
  constexpr uint32_t kChunk1 = 0x710000;
  // With both entries filled in beforehand, the two lookups must agree on every row and the
  // allocator must stay unused.
  put_words(kClip + 144, {kChunk0, kChunk1});
  struct Case {
    int32_t frame;
    uint32_t row;
  };
  // Clamping comes before the split into chunk and row: 40 and 1000 become 39, giving chunk 39 /
  // 32 = 1 and row 39 & 31 = 7, and -5 becomes 0.
  for (Case k : {Case{-5, kChunk0}, Case{0, kChunk0}, Case{31, kChunk0 + 31 * kRowSize}, Case{32, kChunk1},
                 Case{39, kChunk1 + 7 * kRowSize}, Case{40, kChunk1 + 7 * kRowSize},
                 Case{1000, kChunk1 + 7 * kRowSize}}) {
    EXPECT_EQ(call_this(AnimClip_FindFrameRow, kClip, 0u, static_cast<uint32_t>(k.frame)), 8);
    EXPECT_EQ(c.g_eax, k.row) << k.frame;
    call_this(AnimClip_GetFrameRow, kClip, 0u, static_cast<uint32_t>(k.frame));
    EXPECT_EQ(c.g_eax, k.row) << k.frame;
  }
  EXPECT_EQ(alloc_->count(), 0u);
  // FindFrameRow never allocates.
  st32(kClip + 144, 0);
  call_this(AnimClip_FindFrameRow, kClip, 0u, 3u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc_->count(), 0u);
}

TEST_F(FrameCacheTest, AllocationFailureAnswersZeroAndRetriesLater) {
  fail_ = true;
  call_this(AnimClip_GetFrameRow, kClip, 0u, 3u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kClip + 144), 0u);
  EXPECT_EQ(tag_->count(), 0u);
  EXPECT_EQ(pose(3, 0, 0), 0u);
  EXPECT_EQ(sample_->count(), 0u);
  fail_ = false;
  EXPECT_EQ(pose(3, 0, 0), kChunkArena + 3 * kRowSize);
  // Two failed attempts and one success: a failure is not remembered, so each call tries again.
  EXPECT_EQ(alloc_->count(), 3u);
}

TEST_F(FrameCacheTest, DecodeElementsHandsTheDecoderItsContext) {
  constexpr uint32_t kRow = 0x720000;
  constexpr uint32_t kRequest = 0x721000;
  put_words(kRequest, {0x9, 0x2, 0, 0x80000000u});
  put_words(kRow + 16, {0x1, 0x4, 0, 0});
  std::vector<uint32_t> ctx;
  std::vector<uint32_t> translated;
  sample_->does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 7; ++i) ctx.push_back(ld32(k.args[7] + 4 * i));
    for (uint32_t i = 0; i < 4; ++i) translated.push_back(ld32(k.args[4] + 4 * i));
    put_floats(k.args[5], {1.5f, 2.5f, 3.5f, 1.0f});
    put_floats(k.args[6], {0.0f, 0.6f, 0.0f, 0.8f});
  });
  EXPECT_EQ(call_this(AnimClip_DecodeFrameElements, kClip, 7u, kRow, kRequest), 12);
  ASSERT_EQ(find_->count(), 1u);
  EXPECT_EQ(find_->call(0).ecx, kClip + 60);
  EXPECT_EQ(find_->call(0).args[0] & 0xFF, 4u);
  ASSERT_EQ(sample_->count(), 1u);
  const FakeCall& k = sample_->call(0);
  EXPECT_EQ(k.ecx, kClip);
  EXPECT_EQ(k.args[0], kClip + 4 + 0x100);
  EXPECT_EQ(k.args[1], 3u);
  EXPECT_EQ(k.args[2], 7u);
  EXPECT_EQ(k.args[3], kRequest);
  // The translations follow the three rotations of 16 bytes each: 64 + 48 = 112.
  EXPECT_EQ(k.args[5], kRow + 64 + 48);
  EXPECT_EQ(k.args[6], kRow + 64);
  EXPECT_EQ(ld32(k.esp + 4 + 4 * 8), 1u);  // the ninth argument
  EXPECT_EQ(ctx, (std::vector<uint32_t>{7, 7, kCount, kTagData, 0, kCount, 7}));
  EXPECT_EQ(translated, (std::vector<uint32_t>{1, 0, 0, 0}));
  // The raw copy of the root at +32 and +48 is taken straight after the decoder returns, before
  // root motion can alter the pose.
  EXPECT_EQ(floats_at(kRow + 32, 8), (std::vector<float>{1.5f, 2.5f, 3.5f, 1.0f, 0.0f, 0.6f, 0.0f, 0.8f}));
  EXPECT_EQ(ld32(kRow + 16), 0x9u);
  // New bits are merged with those already there: 0x4 | 0x2 = 0x6.
  EXPECT_EQ(ld32(kRow + 20), 0x6u);
  EXPECT_EQ(ld32(kRow + 28), 0x80000000u);
  EXPECT_EQ(ld16(kRow + 2), 0xFFFFu);
}

TEST_F(FrameCacheTest, DecodeScalarsRequestsEveryCurve) {
  constexpr uint32_t kOut = 0x722000;
  std::vector<uint32_t> ctx;
  std::vector<uint32_t> request;
  scalars_->does([&](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 7; ++i) ctx.push_back(ld32(k.args[5] + 4 * i));
    for (uint32_t i = 0; i < 4; ++i) request.push_back(ld32(k.args[3] + 4 * i));
  });
  EXPECT_EQ(call_this(AnimClip_DecodeFrameScalars, kClip, 9u, kOut), 8);
  ASSERT_EQ(scalars_->count(), 1u);
  const FakeCall& k = scalars_->call(0);
  // The offset counts from its own field at +52, not from the start of the clip.
  EXPECT_EQ(k.args[0], kClip + 52 + 0x200);
  EXPECT_EQ(k.args[1], 2u);
  EXPECT_EQ(k.args[2], 9u);
  EXPECT_EQ(k.args[4], kOut);
  EXPECT_EQ(k.args[6], 1u);
  EXPECT_EQ(ctx, (std::vector<uint32_t>{9, 9, kCount, 0, 0, kCount, 9}));
  EXPECT_EQ(request, (std::vector<uint32_t>(4, 0xFFFFFFFFu)));
  // No scalar curves: the data pointer is 0.
  st32(kClip + AnimClip::kScalars, 0);
  call_this(AnimClip_DecodeFrameScalars, kClip, 9u, kOut);
  EXPECT_EQ(scalars_->call(1).args[0], 0u);
}

TEST_F(FrameCacheTest, PoseDecodesMissingElementsTogetherWithTheDecodedOnes) {
  uint32_t row = pose(4, 0x100, 0x8);
  EXPECT_EQ(row, kChunkArena + 4 * kRowSize);
  row = pose(4, 0x100, 0x20);
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[0], (std::array<uint32_t, 4>{0x9, 0, 0, 0}));
  // The decoder writes every element, so asking for the missing one alone would spoil those
  // decoded before. The request becomes 0x20 | 0x1 | 0x9 = 0x29.
  EXPECT_EQ(requests_[1], (std::array<uint32_t, 4>{0x29, 0, 0, 0}));
  EXPECT_EQ(ld32(row + 16), 0x29u);
  EXPECT_EQ(ld8(row), 1u);
  // Scalars once, into the slots after the translations.
  ASSERT_EQ(scalars_->count(), 1u);
  EXPECT_EQ(scalars_->call(0).args[4], row + 144);
  EXPECT_EQ(ld8(row + 1), 1u);
  // Each decode resets the root flags, so the root is post-processed after each.
  EXPECT_EQ(remove_->count(), 2u);
  EXPECT_EQ(remove_->call(1).args[0], row);
  EXPECT_EQ(remove_->call(1).args[1], 0x100u);
  EXPECT_EQ(remove_->call(1).ecx, kClip);
  EXPECT_EQ(ld16(row + 2), 0x100u);
  // Everything decoded and the flags unchanged: no work at all.
  pose(4, 0x100, 0x20);
  EXPECT_EQ(requests_.size(), 2u);
  EXPECT_EQ(remove_->count(), 2u);
  // New flags only: the root again, no decoding; A, B, A runs it each time.
  pose(4, 0x200, 0x8);
  pose(4, 0x100, 0x8);
  EXPECT_EQ(requests_.size(), 2u);
  // A row remembers just the last flags applied, so going back to 0x100 costs another run.
  EXPECT_EQ(remove_->count(), 4u);
  EXPECT_EQ(scalars_->count(), 1u);
}

TEST_F(FrameCacheTest, RootFlagsAreComparedAsWholeWords) {
  uint32_t row = pose(2, 0xFFFF, 0);  // matches the value a fresh decode leaves
  EXPECT_EQ(remove_->count(), 0u);
  // The row stores 16 bits, so 0x14000 is kept as 0x4000 and the full-width comparison fails on
  // the second call too.
  pose(2, 0x14000, 0);  // bits above 15 never match
  pose(2, 0x14000, 0);
  EXPECT_EQ(remove_->count(), 2u);
  EXPECT_EQ(ld16(row + 2), 0x4000u);
}

TEST_F(FrameCacheTest, ScalarsOnceEvenWithoutScalarCurves) {
  uint32_t row;
  EXPECT_EQ(call_this(AnimClip_GetFrameScalars, kClip, 3u, 0u), 8);
  row = c.g_eax;
  EXPECT_EQ(scalars_->count(), 1u);
  EXPECT_EQ(scalars_->call(0).args[4], row + 144);
  call_this(AnimClip_GetFrameScalars, kClip, 3u, 0u);
  EXPECT_EQ(scalars_->count(), 1u);
  // A clip without scalars (rows of another size: a fresh chunk table) marks only.
  st16(kClip + AnimClip::kScalarCount, 0);
  // Without scalars a row shrinks from 160 to 144 bytes, so rows in the old chunk would be found
  // at the wrong addresses.
  st32(kClip + 144, 0);
  call_this(AnimClip_GetFrameScalars, kClip, 4u, 0u);
  EXPECT_EQ(ld8(c.g_eax + 1), 1u);
  EXPECT_EQ(scalars_->count(), 1u);
  pose(5, 0xFFFF, 0);
  EXPECT_EQ(scalars_->count(), 1u);
  // This single decode comes from the pose of frame 5; GetFrameScalars leaves the elements alone.
  EXPECT_EQ(sample_->count(), 1u);
  // No elements: nothing to decode, the row still counts as decoded.
  st8(kClip + AnimClip::kElementCount, 0);
  st32(kClip + 144, 0);
  pose(6, 0xFFFF, 0);
  EXPECT_EQ(sample_->count(), 1u);
}

}  // namespace anim_frame_cache_test
