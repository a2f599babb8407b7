/*
 * Runs BlendTrack_LoadKeys on a key-list block written by hand into guest memory, with the heap,
 * the package lookup and the clip lookup faked. A test fills the block with header, timed and
 * frame, calls load for the address of the key array, and checks single entries with expect_key.
 * Whether an item is kept depends on its package key, since the fake lookup knows one key only.
 * Most offsets are plain numbers, so a changed layout constant shows up as a failing test.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"

namespace key_list_test {

constexpr uint32_t kTrack = 0x500000;
constexpr uint32_t kRoot = 0x510000;
constexpr uint32_t kDef = 0x520000;
constexpr uint32_t kClip = 0x530000;
// The package addresses are only stored and compared, so nothing needs to be laid out behind them.
constexpr uint32_t kOwnPackage = 0x540000;
constexpr uint32_t kPackageA = 0x541000;
constexpr uint32_t kKeyA = 0x10;
// Nothing marks this key as special: the fake lookup answers 0 for every key but kKeyA.
constexpr uint32_t kKeyMissing = 0x20;

class LoadKeysTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(kRoot + 64, kOwnPackage);
    find_ = &fake(guest_addr::SortedKeyTable_Find, "SortedKeyTable_Find").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.args[0] == kKeyA ? kPackageA : 0;
    });
    // By default there is no clip, so a span below 1 is stored unchanged unless a test sets
    // another answer.
    clip_ = &fake(guest_addr::TrackKey_GetClip, "TrackKey_GetClip").pops(4).returns(0);
    st16(kClip + 14, 33);
    // The key pointer starts non-null but points into the track, so a load that ignored the owned
    // flag would pass an inline address to MemFree.
    st32(kTrack + BlendTrack::kKeys, kTrack + 64);
  }
  void header(uint8_t timed, uint8_t frames, uint8_t initial) {
    st8(kDef, timed);
    st8(kDef + 2, initial);
    st8(kDef + 3, frames);
  }
  // Timed items are 16 bytes each and start at offset 12, so item 2 lies at offset 44.
  void timed(uint32_t i, uint32_t package_key, uint32_t id, float position, int16_t first, int16_t last) {
    uint32_t item = kDef + 12 + 16 * i;
    put_words(item, {package_key, id});
    stf32(item + 8, position);
    st16(item + 12, static_cast<uint16_t>(first));
    st16(item + 14, static_cast<uint16_t>(last));
  }
  // Frame items are 12 bytes each and follow the listed timed items, which is why their count is
  // needed: item 1 behind three timed items lies at 12 + 48 + 12 = 72.
  void frame(uint32_t n_timed, uint32_t i, uint32_t package_key, uint32_t id, int16_t at, int16_t first) {
    uint32_t item = kDef + 12 + 16 * n_timed + 12 * i;
    put_words(item, {package_key, id});
    st16(item + 8, static_cast<uint16_t>(at));
    st16(item + 10, static_cast<uint16_t>(first));
  }
  // Offsets 8 and 16 must hold the unresolved and no-lookup marks. Offset 12, the cached entry, is
  // left out here because the loader does not write it.
  void expect_key(uint32_t key, uint32_t package, uint32_t id, float position, uint16_t first, uint16_t last) {
    EXPECT_EQ(ld32(key), package);
    EXPECT_EQ(ld32(key + 4), id);
    EXPECT_EQ(ld32(key + 8), 0xFFFFFFFFu);
    EXPECT_EQ(ld32(key + 16), 0xFFFFFFFFu);
    EXPECT_EQ(ldf32(key + 20), position);
    EXPECT_EQ(ld16(key + 24), first);
    EXPECT_EQ(ld16(key + 26), last);
  }
  uint32_t load() {
    // The 8 is the number of argument bytes the routine removes from the stack, for the root and
    // the block.
    EXPECT_EQ(call_this(BlendTrack_LoadKeys, kTrack, kRoot, kDef), 8);
    return ld32(kTrack + BlendTrack::kKeys);
  }
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* clip_ = nullptr;
};

TEST_F(LoadKeysTest, OneTimedKeyUsesTheInlineKey) {
  header(1, 0, 0);
  timed(0, 0xFFFFFFFFu, 0x03000001u, 1.5f, 10, 40);
  st32(kTrack + 64 + 12, 0x1234);  // the cached entry keeps its value
  EXPECT_EQ(load(), kTrack + 64);
  EXPECT_EQ(ld8(kTrack + 118), 0u);
  EXPECT_EQ(ld8(kTrack + 116), 1u);
  EXPECT_EQ(ld8(kTrack + 117), 0u);
  expect_key(kTrack + 64, kOwnPackage, 0x03000001u, 1.5f, 10, 40);
  EXPECT_EQ(ld32(kTrack + 64 + 12), 0x1234u);
  EXPECT_EQ(ld16(kTrack + 108), 0u);
  EXPECT_EQ(ld16(kTrack + 112), 30u);  // last - first, no clip consulted
  EXPECT_EQ(clip_->count(), 0u);
  EXPECT_EQ(find_->count(), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
}

TEST_F(LoadKeysTest, NoKeysAtAll) {
  header(0, 0, 0);
  EXPECT_EQ(load(), kTrack + 64);
  EXPECT_EQ(ld8(kTrack + 116), 0u);
  EXPECT_EQ(ld8(kTrack + 117), 0u);
  EXPECT_EQ(ld16(kTrack + 108), 0u);
  ASSERT_EQ(clip_->count(), 1u);  // the inline key spans 0 frames: its clip is asked
  EXPECT_EQ(ld16(kTrack + 112), 0u);
}

TEST_F(LoadKeysTest, ItemsWithoutAPackageAreLeftOut) {
  header(3, 2, 7);
  timed(0, kKeyA, 0x03000001u, 0.0f, 0, 20);
  timed(1, kKeyMissing, 0x03000002u, 1.0f, 0, 20);
  timed(2, 0xFFFFFFFFu, 0x03000003u, 2.0f, 5, 6);
  frame(3, 0, kKeyA, 0x03000004u, -5, 4);
  frame(3, 1, kKeyMissing, 0x03000005u, 9, 9);
  clip_->returns(kClip);
  uint32_t keys = load();
  ASSERT_NE(keys, kTrack + 64);
  // The size follows the five listed items at 28 bytes each, 140 in all, although only three keys
  // are stored.
  EXPECT_EQ(heap_.size(keys), 5u * 28);
  EXPECT_EQ(ld8(kTrack + 118), 1u);
  EXPECT_EQ(ld8(kTrack + 116), 2u);
  EXPECT_EQ(ld8(kTrack + 117), 1u);
  expect_key(keys, kPackageA, 0x03000001u, 0.0f, 0, 20);
  expect_key(keys + 28, kOwnPackage, 0x03000003u, 2.0f, 5, 6);
  expect_key(keys + 56, kPackageA, 0x03000004u, -5.0f, 4, 0);
  // Index 7 limited to 2: the first frame key, whose span 0 - 4 asks its clip (33 frames).
  EXPECT_EQ(ld16(kTrack + 108), 2u);
  ASSERT_EQ(clip_->count(), 1u);
  EXPECT_EQ(clip_->call(0).ecx, keys + 56);
  EXPECT_EQ(clip_->call(0).args[0], kRoot);
  EXPECT_EQ(ld16(kTrack + 112), 33u);
  // Without a clip the negative span is stored as it is.
  clip_->returns(0);
  load();
  EXPECT_EQ(ld16(kTrack + 112), 0xFFFCu);
}

TEST_F(LoadKeysTest, AReloadFreesTheOwnedArrayFirst) {
  header(2, 0, 0);
  timed(0, kKeyA, 1, 0.0f, 0, 10);
  timed(1, kKeyA, 2, 1.0f, 0, 10);
  uint32_t first = load();
  // With the log emptied here, the entries checked below come from the second load alone.
  clear_calls();
  uint32_t second = load();
  // The two checks can hold together only when the second array gets another address than the
  // freed one.
  EXPECT_FALSE(heap_.live(first));
  EXPECT_TRUE(heap_.live(second));
  EXPECT_EQ(call_log().at(0), "MemFree");
  EXPECT_EQ(call_log().at(1), "MemAlloc");
  // Back to one key: the heap array is freed, the inline key serves.
  header(1, 0, 0);
  EXPECT_EQ(load(), kTrack + 64);
  EXPECT_FALSE(heap_.live(second));
  EXPECT_EQ(ld8(kTrack + 118), 0u);
}

}  // namespace key_list_test
