/*
 * Runs the package-reference walk against a hand-built guest memory image, with the table lookup
 * and the list and manager calls replaced by recording fakes. The fixture lays out a package, its
 * root and one table entry that leads to a block; a test then writes records into that block,
 * calls an entry point and compares the keys the fakes received. Records are placed by byte
 * offset, so a record's length has to equal the distance to the next one or the walk lands
 * elsewhere.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_scene_setters.h"

namespace package_entry_refs_test {

constexpr uint32_t kList = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kRoot = 0x520000;
constexpr uint32_t kBlock = 0x530000;
constexpr uint32_t kId = 0x05000007;

class PackageEntryRefsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kPackage + 36, kRoot);
    // The table: entries 8 bytes past the offset field; entry 2's block.
    st32(kRoot + 124 + 4, 8);
    // The address adds up as table at 124, offset field at +4, entries 8 bytes past that field,
    // entry 2 at 2 * 16 and its block pointer at +12, which is kRoot + 180. The index must agree
    // with the 2 that the Find fake returns.
    st32(kRoot + 124 + 4 + 8 + 2 * 16 + 12, kBlock);
    find_ = &fake(guest_addr::IdTable_Find, "Find").returns(2);
    // A non-zero result is what lets the walk go on to Acquire. The callee pops 4 bytes because
    // the key is the sole stack argument, the list being passed in ECX.
    append_ = &fake(guest_addr::PackageRefList_Append, "Append").pops(4).returns(0x590000);
    acquire_ = &fake(guest_addr::AssetRefManager_AcquirePackage, "Acquire").pops(4);
    release_ = &fake(guest_addr::PackageRefList_Release, "Release").pops(4);
  }
  // A record at offset `at` of the block's run.
  void record(uint32_t at, uint8_t kind, uint8_t length) {
    st8(kBlock + 68 + at, kind);
    st8(kBlock + 68 + at + 1, length);
  }
  // The length is not derived from the sub-entries, so the caller must leave room for 28 + 16 * n
  // bytes: three subs need 76, hence 80 in the first test.
  void refs(uint32_t at, uint32_t own, std::vector<uint32_t> subs, uint8_t length) {
    record(at, 2, length);
    st8(kBlock + 68 + at + 16, static_cast<uint8_t>(subs.size()));
    st32(kBlock + 68 + at + 20, own);
    for (size_t k = 0; k < subs.size(); ++k) st32(kBlock + 68 + at + 28 + 16 * static_cast<uint32_t>(k), subs[k]);
  }
  // Argument 0 is the key for Append, Acquire and Release alike, since their object travels in
  // ECX.
  std::vector<uint32_t> keys(const FakeGuestFunction& f) const {
    std::vector<uint32_t> out;
    for (const FakeCall& k : f.calls()) out.push_back(k.args[0]);
    return out;
  }
  FakeGuestFunction* find_;
  FakeGuestFunction* append_;
  FakeGuestFunction* acquire_;
  FakeGuestFunction* release_;
};

// Only IDs whose top byte, masked with 0x7F, is 0x01 count as package keys, so 0x04000001 and
// 0x04000020 are dropped. The repeated 0x01000010 is expected twice because the walk does not
// merge duplicates.
TEST_F(PackageEntryRefsTest, AcquireListsAndAcquiresEveryPackageKeyInRecordOrder) {
  refs(0, 0x01000010, {0x01000011, 0x04000001, 0x01000010}, 80);
  record(80, 5, 40);  // a sound cue with a package-like word inside is skipped by its length
  // Offset 20 is where a kind 2 record keeps its own ID, so this key would show up if the walk
  // ignored the kind.
  st32(kBlock + 68 + 80 + 20, 0x01000099);
  refs(120, 0x04000020, {0x01000012}, 48);
  record(168, 18, 4);
  EXPECT_EQ(call_std(PackageEntryRefs_Acquire, kList, kPackage, kId), 0);
  ASSERT_EQ(find_->count(), 1u);
  EXPECT_EQ(find_->call(0).args[0], kId);
  EXPECT_EQ(find_->call(0).args[1], kRoot + 124);
  EXPECT_EQ(find_->call(0).args[2], 16u);
  EXPECT_EQ(keys(*append_), (std::vector<uint32_t>{0x01000010, 0x01000011, 0x01000010, 0x01000012}));
  EXPECT_EQ(keys(*acquire_), keys(*append_));
  for (const FakeCall& k : append_->calls()) EXPECT_EQ(k.ecx, kList);
  for (const FakeCall& k : acquire_->calls()) EXPECT_EQ(k.ecx, guest_data::AssetRefManager);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Append", "Acquire", "Append", "Acquire", "Append", "Acquire",
                                                  "Append", "Acquire"}));
  EXPECT_EQ(release_->count(), 0u);
}

TEST_F(PackageEntryRefsTest, ReleaseUnlistsTheSameKeys) {
  refs(0, 0x01000010, {0x01000011, 0x01000010}, 64);
  // Kind 18 ends the walk by itself, whatever its length.
  record(64, 18, 0);
  EXPECT_EQ(call_std(PackageEntryRefs_Release, kList, kPackage, kId), 0);
  EXPECT_EQ(keys(*release_), (std::vector<uint32_t>{0x01000010, 0x01000011, 0x01000010}));
  for (const FakeCall& k : release_->calls()) EXPECT_EQ(k.ecx, kList);
  EXPECT_EQ(append_->count(), 0u);
  EXPECT_EQ(acquire_->count(), 0u);
}

TEST_F(PackageEntryRefsTest, AKeyThatCannotBeListedIsNotAcquired) {
  refs(0, 0x01000010, {0x01000011}, 48);
  record(48, 18, 2);
  // Replaces the fixture's non-zero result; Acquire depends on it for each key separately.
  append_->returns(0);
  EXPECT_EQ(call_std(PackageEntryRefs_Apply, 0u, kList, kPackage, kId), 0);
  EXPECT_EQ(append_->count(), 2u);  // the walk goes on
  EXPECT_EQ(acquire_->count(), 0u);
}

TEST_F(PackageEntryRefsTest, OwnIdOfAnotherClassHandlesOnlyTheSubEntries) {
  refs(0, 0x04000010, {0x01000011}, 48);
  refs(48, 0x01000012, {}, 32);
  record(80, 18, 2);
  EXPECT_EQ(call_std(PackageEntryRefs_Acquire, kList, kPackage, kId), 0);
  EXPECT_EQ(keys(*append_), (std::vector<uint32_t>{0x01000011, 0x01000012}));
}

TEST_F(PackageEntryRefsTest, NothingHappensWithoutAnEntry) {
  record(0, 18, 2);
  struct Case {
    uint32_t package, root, index, offset;
  };
  // One case per early return: null package, root not loaded, index -1 from the lookup, and an
  // entries offset of 0.
  for (const Case& k : {Case{0, kRoot, 2, 8}, Case{kPackage, 0, 2, 8}, Case{kPackage, kRoot, 0xFFFFFFFF, 8},
                        Case{kPackage, kRoot, 2, 0}}) {
    clear_calls();
    st32(kPackage + 36, k.root);
    st32(kRoot + 124 + 4, k.offset);
    find_->returns(k.index);
    // A valid package key is in place, so zero calls show that the walk never started.
    refs(0, 0x01000010, {}, 32);
    record(32, 18, 2);
    EXPECT_EQ(call_std(PackageEntryRefs_Apply, 0u, kList, k.package, kId), 0);
    EXPECT_EQ(append_->count(), 0u);
    EXPECT_EQ(release_->count(), 0u);
  }
}

TEST_F(PackageEntryRefsTest, FirstRecordLastHandlesNothingAndAZeroLengthRecordEndsTheWalk) {
  record(0, 18, 0);
  EXPECT_EQ(call_std(PackageEntryRefs_Acquire, kList, kPackage, kId), 0);
  EXPECT_EQ(append_->count(), 0u);

  refs(0, 0x01000010, {}, 0);  // would be read again for ever
  EXPECT_EQ(call_std(PackageEntryRefs_Acquire, kList, kPackage, kId), 0);
  // The key arrives once because a record is handled before its length is tested.
  EXPECT_EQ(keys(*append_), (std::vector<uint32_t>{0x01000010}));
}

}  // namespace package_entry_refs_test
