/*
 * Exercises a sound bank's record through its life: construction, naming, loading, the
 * registration query, unloading and destruction. The code under test runs on guest memory at fixed
 * addresses, while the package manager, the heap, the file size query and the read request are
 * fakes that record their calls. The fixture plants the globals and the fakes, a test brings the
 * record into a starting state, and the checks then read guest memory, the return register and the
 * recorded calls. The number call_this returns equals four bytes per stack argument, so it checks
 * the callee's stack clean-up as well.
 */
#include "title/engine/debug_tools/sound_bank_entry.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"

namespace sound_bank_entry_test {

constexpr uint32_t kRecord = 0x500000;   // a bank record of the test
constexpr uint32_t kManager = 0x500100;  // the package manager
constexpr uint32_t kSoundQueue = 0x500300;
constexpr uint32_t kHeap = 0x500400;
constexpr uint32_t kEntry = 0x500500;    // a package entry
constexpr uint32_t kNameWord = 0x1234;
constexpr uint32_t kDefaultName = 0x777;

// Shares one record address between the tests and keeps pointers to the fakes, so that a test can
// change an answer or count calls after SetUp.
class SoundBankEntryTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(guest_data::PackageManager, kManager);
    st32(guest_data::SoundQueueObject, kSoundQueue);
    st32(guest_data::SoundBankDefaultName, kDefaultName);
    // The defaults describe a bank nobody knows: no package entry and a file size of 0. A test
    // that needs a size gives one to named() or changes these answers.
    fill_ = &fake(guest_addr::PackageManager_FillRequest, "Fill").pops(8).returns(1);
    find_ = &fake(guest_addr::PackageManager_FindEntry2, "Find").pops(4).returns(0);
    file_size_ = &fake(guest_addr::RefString_GetFileSize, "FileSize").returns(0);
    // Allocations go to the fixture's heap, so a test can ask later whether a bank buffer is still
    // live.
    heap_alloc_ = &fake(guest_addr::Heap_Alloc, "Heap_Alloc")
                       .pops(8)
                       .does([this](GuestContext& g, const FakeCall& k) {
                         g.g_eax = heap_.alloc(k.args[0]);
                       });
    submit_ = &fake(guest_addr::LoadRequest_SubmitRead, "Submit").returns(1);
  }
  // A named record with the given descriptor size.
  uint32_t named(uint32_t size) {
    // Size 0 stands for an unknown size, which Load must then look up; 0x55 is the creation word.
    call_this(Node339abc_ctorName, kRecord, kNameWord, size, 0x55u);
    return ld32(kRecord + Node339abc::kDescriptor);
  }
  FakeGuestFunction* fill_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* file_size_ = nullptr;
  FakeGuestFunction* heap_alloc_ = nullptr;
  FakeGuestFunction* submit_ = nullptr;
};

TEST_F(SoundBankEntryTest, ConstructorsInitialiseTheRecord) {
  // The fill makes the zero checks below meaningful: a field the constructor forgot would still
  // read 0xEEEEEEEE.
  guest_fill(kRecord, 0xEE, Node339abc::kSize);
  EXPECT_EQ(call_this(Node339abc_ctor, kRecord), 0);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(ld32(kRecord), guest_data::Node339abc_vtable);
  for (uint32_t off : {Node339abc::kLinkA, Node339abc::kLinkB, Node339abc::kDescriptor,
                       Node339abc::kKeptBuffer, Node339abc::kState, Node339abc::kRegisterWord}) {
    EXPECT_EQ(ld32(kRecord + off), 0u) << off;
  }
  EXPECT_EQ(ld32(kRecord + Node339abc::kName), kDefaultName);
  // Node339abc_New gets 0 as its object because it allocates the 32-byte record itself and answers
  // its address.
  EXPECT_EQ(call_this(Node339abc_New, 0u), 0);
  ASSERT_NE(c.g_eax, 0u);
  EXPECT_EQ(heap_.size(c.g_eax), Node339abc::kSize);
  EXPECT_EQ(ld32(c.g_eax + Node339abc::kName), kDefaultName);
}

TEST_F(SoundBankEntryTest, NamingMakesAFreshDescriptorFilledFromTheName) {
  // This constructor takes the address of the name word, unlike SetName below, which takes the
  // word itself.
  st32(0x500600, kNameWord);
  EXPECT_EQ(call_this(Node339abc_ctorNameRef, kRecord, 0x500600u, 300u, 0x55u), 12);
  EXPECT_EQ(c.g_eax, kRecord);
  uint32_t d = ld32(kRecord + Node339abc::kDescriptor);
  ASSERT_NE(d, 0u);
  EXPECT_EQ(heap_.size(d), BankDescriptor::kSize);
  EXPECT_EQ(ld32(d + BankDescriptor::kDataSize), 300u);
  EXPECT_EQ(ld32(d + BankDescriptor::kCreationWord), 0x55u);
  EXPECT_EQ(ld32(d + BankDescriptor::kBuffer), 0u);
  EXPECT_EQ(ld32(d + BankDescriptor::kBankId), 0u);
  // The word of the last of the four part records, at 3 × 12 + 4 = 40, shows that clearing reaches
  // the end of the parts.
  EXPECT_EQ(ld32(d + 3 * BankDescriptor::kPartSize + BankDescriptor::kPartWord), 0u);
  EXPECT_EQ(ld32(kRecord + Node339abc::kName), kNameWord);
  ASSERT_EQ(fill_->count(), 1u);
  EXPECT_EQ(fill_->call(0).ecx, kManager);
  EXPECT_EQ(fill_->call(0).args[0], d);
  EXPECT_EQ(fill_->call(0).args[1], kNameWord);
  // Naming again frees the old descriptor first.
  EXPECT_EQ(call_this(Node339abc_SetName, kRecord, 9u, 1u, 2u), 12);
  EXPECT_FALSE(heap_.live(d));
  EXPECT_EQ(ld32(kRecord + Node339abc::kName), 9u);
}

TEST_F(SoundBankEntryTest, AssignIdTakesAndAdvancesTheSerial) {
  struct Case {
    uint32_t serial, slot, id, next;
  };
  // The identifier is serial × 256 + slot: 0x12 and 15 give 0x120F. The last case wraps the 24-bit
  // serial from 0xFFFFFF to 0, so the counter never spills into a 25th bit.
  for (Case k : {Case{0, 3, 3, 1}, Case{0x12, 15, 0x120F, 0x13},
                 Case{0x00FFFFFF, 5, 0xFFFFFF05, 0}}) {
    st32(kManager + BankPackageManager::kBankSerial, k.serial);
    EXPECT_EQ(call_this(BankDescriptor_AssignId, 0x500700u, k.slot), 4);
    EXPECT_EQ(ld32(0x500700 + BankDescriptor::kBankId), k.id);
    EXPECT_EQ(ld32(kManager + BankPackageManager::kBankSerial), k.next);
  }
}

TEST_F(SoundBankEntryTest, LoadRoundsTheSizeToWholeUnitsAndRegisters) {
  struct Case {
    uint32_t size, rounded;
  };
  // One byte already takes a whole 2048-byte unit, an exact multiple stays as it is, and one byte
  // more takes a second unit.
  for (Case k : {Case{1, 2048}, Case{2048, 2048}, Case{2049, 4096}}) {
    uint32_t d = named(k.size);
    st32(kRecord + Node339abc::kRegisterWord, 0x99);
    // The fakes outlive a pass of the loop, so their calls are cleared for the counts of 1 below
    // to hold.
    heap_alloc_->clear();
    submit_->clear();
    EXPECT_EQ(call_this(Node339abc_Load, kRecord, kHeap), 4);
    EXPECT_EQ(c.al(), 1u);
    // The rounded size is written back to the descriptor, not just passed to the heap.
    EXPECT_EQ(ld32(d + BankDescriptor::kDataSize), k.rounded);
    ASSERT_EQ(heap_alloc_->count(), 1u);
    EXPECT_EQ(heap_alloc_->call(0).ecx, kHeap);
    EXPECT_EQ(heap_alloc_->call(0).args[0], k.rounded);
    EXPECT_EQ(heap_alloc_->call(0).args[1], 0xBu);
    EXPECT_NE(ld32(d + BankDescriptor::kBuffer), 0u);
    ASSERT_EQ(submit_->count(), 1u);
    EXPECT_EQ(submit_->call(0).args[0], d);
    EXPECT_EQ(submit_->call(0).args[1], 0x99u);
  }
}

TEST_F(SoundBankEntryTest, LoadFindsTheSizeInThePackageThenTheFile) {
  uint32_t d = named(0);
  // 5000 bytes round up to three units, 3 × 2048 = 6144. The file must not be asked when the entry
  // already gives a size.
  st32(kEntry + BankPackageManager::kEntryDataSize, 5000);
  find_->returns(kEntry);
  call_this(Node339abc_Load, kRecord, kHeap);
  EXPECT_EQ(find_->call(0).args[0], kNameWord);
  EXPECT_EQ(file_size_->count(), 0u);
  EXPECT_EQ(ld32(d + BankDescriptor::kDataSize), 6144u);
  // No entry: the file size.
  d = named(0);
  find_->returns(0);
  file_size_->returns(100);
  call_this(Node339abc_Load, kRecord, kHeap);
  // The file size is asked on the descriptor's own address, which is also where its first part's
  // name word lies.
  EXPECT_EQ(file_size_->call(0).ecx, d);
  EXPECT_EQ(ld32(d + BankDescriptor::kDataSize), 2048u);
}

TEST_F(SoundBankEntryTest, LoadWithoutAnyKnownSizeFailsWithState6) {
  // With SetUp's answers both lookups yield 0, so Load has to give up before it allocates.
  named(0);
  call_this(Node339abc_Load, kRecord, kHeap);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kRecord + Node339abc::kState), Node339abc::kStateLoadFailed);
  EXPECT_EQ(heap_alloc_->count(), 0u);
}

TEST_F(SoundBankEntryTest, LoadWithAFullHeapAnswersZero) {
  uint32_t d = named(10);
  // A failed allocation is told apart from an unknown size: al is 0 in both cases, but here the
  // state stays 0 instead of becoming 6.
  heap_alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(Node339abc_Load, kRecord, kHeap);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(d + BankDescriptor::kBuffer), 0u);
  EXPECT_EQ(submit_->count(), 0u);
  EXPECT_EQ(ld32(kRecord + Node339abc::kState), 0u);
}

TEST_F(SoundBankEntryTest, LoadFreesTheBuffersItAlreadyHolds) {
  uint32_t d = named(10);
  // Both places that can hold bank data are filled by hand; Load has to free both, or a reload
  // would leak them.
  uint32_t old = heap_.alloc(16);
  uint32_t kept = heap_.alloc(16);
  st32(d + BankDescriptor::kBuffer, old);
  st32(kRecord + Node339abc::kKeptBuffer, kept);
  call_this(Node339abc_Load, kRecord, kHeap);
  EXPECT_FALSE(heap_.live(old));
  EXPECT_FALSE(heap_.live(kept));
  EXPECT_EQ(ld32(kRecord + Node339abc::kKeptBuffer), 0u);
}

TEST_F(SoundBankEntryTest, LoadWithoutADescriptorAnswersZero) {
  call_this(Node339abc_ctor, kRecord);
  // The argument is still popped on this early exit, and the package is not searched.
  EXPECT_EQ(call_this(Node339abc_Load, kRecord, kHeap), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(find_->count(), 0u);
}

TEST_F(SoundBankEntryTest, LoadDefaultHeapUsesTheFirstHeap) {
  named(10);
  // The first word of the heap table is the heap that must arrive in ecx.
  st32(guest_data::HeapTable, kHeap);
  EXPECT_EQ(call_this(Node339abc_LoadDefaultHeap, kRecord), 0);
  EXPECT_EQ(heap_alloc_->call(0).ecx, kHeap);
}

TEST_F(SoundBankEntryTest, IsRegisteredComparesSerialAndState) {
  uint32_t d = named(10);
  // Identifier 0xABCD07 means serial 0xABCD in slot 7. The slot word matches with the same serial
  // and state 0x83; a serial of 0xABCE or a state of 0x82 makes the answer 0.
  st32(d + BankDescriptor::kBankId, 0x00ABCD07);
  struct Case {
    uint32_t slot_word;
    uint8_t registered;
  };
  for (Case k : {Case{0x00ABCD83, 1}, Case{0x00ABCE83, 0}, Case{0x00ABCD82, 0}}) {
    auto& slot = fake(guest_addr::SoundQueue_GetPackageSlot, "Slot").pops(4).returns(k.slot_word);
    EXPECT_EQ(call_this(Node339abc_IsRegistered, kRecord), 0);
    EXPECT_EQ(c.al(), k.registered) << std::hex << k.slot_word;
    EXPECT_EQ(slot.call(0).ecx, kSoundQueue);
    EXPECT_EQ(slot.call(0).args[0], 7u);
  }
  call_this(Node339abc_ctor, kRecord);  // no descriptor
  call_this(Node339abc_IsRegistered, kRecord);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(SoundBankEntryTest, UnloadKeepsTheBufferWithAnOwnerLink) {
  uint32_t d = named(10);
  uint32_t buffer = heap_.alloc(16);
  st32(d + BankDescriptor::kBuffer, buffer);
  auto& owner = fake(guest_addr::MemSetOwnerSlot, "SetOwner");
  EXPECT_EQ(call_this(Node339abc_Unload, kRecord), 0);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(owner.count(), 1u);
  // Unload hands over the buffer with the address of the record's kept-buffer field, so the data
  // outlives the descriptor that pointed to it.
  EXPECT_EQ(owner.call(0).args[0], buffer);
  EXPECT_EQ(owner.call(0).args[1], kRecord + Node339abc::kKeptBuffer);
  EXPECT_FALSE(heap_.live(d));
  EXPECT_EQ(ld32(kRecord + Node339abc::kDescriptor), 0u);
  EXPECT_EQ(ld32(kRecord + Node339abc::kState), Node339abc::kStateUnloaded);
  // Unload left the buffer live, so the test frees it.
  heap_.free(buffer);
  // Detaching without a descriptor does nothing.
  EXPECT_EQ(call_this(Node339abc_DetachBuffer, kRecord), 0);
  EXPECT_EQ(owner.count(), 1u);
}

TEST_F(SoundBankEntryTest, DestructorReleasesTheEntryAndFreesEverything) {
  uint32_t d = named(10);
  uint32_t buffer = heap_.alloc(16);
  uint32_t kept = heap_.alloc(16);
  st32(d + BankDescriptor::kBuffer, buffer);
  st32(kRecord + Node339abc::kKeptBuffer, kept);
  auto& release = fake(guest_addr::PackageManager_ReleaseEntry, "Release").pops(4);
  EXPECT_EQ(call_this(Node339abc_dtor, kRecord), 0);
  EXPECT_EQ(release.call(0).ecx, kManager);
  // The package manager is given the record, not its descriptor.
  EXPECT_EQ(release.call(0).args[0], kRecord);
  EXPECT_FALSE(heap_.live(buffer));
  EXPECT_FALSE(heap_.live(kept));
  EXPECT_FALSE(heap_.live(d));
  EXPECT_EQ(ld32(kRecord + Node339abc::kDescriptor), 0u);
  // The release has to come before the three frees, while the record still has its descriptor and
  // buffers.
  std::vector<std::string> tail = call_log().last(4);
  EXPECT_EQ(tail, (std::vector<std::string>{"Release", "MemFree", "MemFree", "MemFree"}));
}

}  // namespace sound_bank_entry_test
