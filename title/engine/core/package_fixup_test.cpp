/*
 * Runs the fix-up walkers on small tables written into guest memory and checks the addresses, slot
 * words and calls they leave behind. The fixture fakes the routines the walkers call, so a test
 * sets up a descriptor, entries and slot records first, runs one walker, then reads the entries
 * and the fakes' recorded calls. Reference addresses start as a marker value, which tells an
 * untouched field from one cleared to 0. The last tests cover the three small routines that
 * publish the manager, format text and ask an object for a part, and then the release of a slot
 * that has no data.
 */
#include "title/engine/core/package_fixup.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/class_registry.h"
#include "title/engine/core/typed_id.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/platform.h"

namespace package_fixup_test {

// Guest addresses of the routines the walkers call.

constexpr uint32_t kPackage = 0x100000;
constexpr uint32_t kSlotTable = kPackage + 0x40000;
constexpr uint32_t kDescriptor = 0x180000;
constexpr uint32_t kEntries = 0x180100;
constexpr uint32_t kVtable = 0x338000;  // what the stand-in class registry builds
constexpr uint32_t kAttached = 0x1E0010;
constexpr uint32_t kReleased = 0x1E0020;

// The two stack arguments of one slot data request, in call order. The defaulted equality lets a
// test compare the whole list of requests at once, so a surplus request fails as surely as a wrong
// one.
struct SlotDataCall {
  uint32_t slot;
  uint32_t require_loaded;
  bool operator==(const SlotDataCall&) const = default;
};

// Shares one package, one table and four fakes among the tests. A test fills data_ and the slot
// records before it runs a walker; a slot missing from data_ counts as unavailable.
class PackageFixupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The field holds a distance from itself, not from the package start: 0x40000 - 88 = 0x3FFA8.
    // A stored 0 would mean that there is no table.
    st32(kPackage + PackageFile::kSlotTable, kSlotTable - (kPackage + PackageFile::kSlotTable));
    // The callee removes its two stack arguments, hence 8 bytes. The map is searched at call time,
    // so a test can make a slot available between two runs.
    slot_data_ = &fake(guest_addr::DataPackage_GetPartData, "SlotData")
                      .pops(8)
                      .does([this](GuestContext& g, const FakeCall& k) {
                        EXPECT_EQ(k.ecx, kPackage);
                        auto it = data_.find(k.args[0]);
                        g.g_eax = it == data_.end() ? 0 : it->second;
                      });
    create_ = &fake(guest_addr::ClassRegistry_Create, "Create")
                   .does([](GuestContext& g, const FakeCall& k) {
                     // Construct calls virtual slot 1 straight after this returns, so the vtable
                     // must already be in the object's first word, over the class key.
                     st32(k.args[0], kVtable);
                     g.g_eax = k.args[0];
                   });
    // Positions follow kObjectAttachedSlot = 1 and kObjectReleaseSlot = 2. Position 0 stays 0
    // because the walkers do not call it.
    put_vtable(kVtable, {0, kAttached, kReleased});
    attached_ = &fake(kAttached, "Attached").pops(8);
    released_ = &fake(kReleased, "Released").pops(8);
  }

  // The table: count entries of entry_size bytes.
  void put_descriptor(int16_t count) {
    st16(kDescriptor + IdTable::kCount, static_cast<uint16_t>(count));
    st16(kDescriptor + IdTable::kKeyedCount, static_cast<uint16_t>(count));
    // Stored relative to its own field, like the package's slot table offset.
    st32(kDescriptor + IdTable::kEntries, kEntries - (kDescriptor + IdTable::kEntries));
  }
  // Depends on entry_size_, so a test that changes the size must do so before it writes or reads
  // entries.
  uint32_t entry(uint32_t i) const { return kEntries + i * entry_size_; }
  // Entry i: slot word, reference offsets, resolved addresses preset to a marker.
  void put_entry(uint32_t i, uint16_t slot_word, uint32_t offset0, uint32_t offset1 = 0) {
    uint32_t e = entry(i);
    // Writes six words, 24 bytes, so entries must be at least that large or neighbours overlap.
    // The slot word is 16 bits wide in the layout; written as a little-endian word it lands at
    // offset 4 with zeros above it.
    put_words(e, {0x09000000 + i, slot_word, offset0, 0xDDDDDDDD, offset1, 0xDDDDDDDD});
  }
  // Slot record s: base offset, entry object (with its data and in-use byte).
  void put_slot(uint32_t s, uint32_t base_offset, uint32_t entry_object = 0) {
    st32(kSlotTable + 16 * s + PackageFile::kSlotBase, base_offset);
    st32(kSlotTable + 16 * s + PackageFile::kSlotEntry, entry_object);
  }

  // Built objects at these addresses (their vtable leads to the Attached and Released fakes).
  void put_objects(std::initializer_list<uint32_t> objects) {
    for (uint32_t o : objects) put_object(o, kVtable);
  }

  uint16_t slot_word(uint32_t i) const { return ld16(entry(i) + PackageFixup::kEntrySlot); }
  uint32_t address(uint32_t i, uint32_t k = 0) const {
    return ld32(entry(i) + PackageFixup::kRefAddress + 8 * k);
  }
  std::vector<SlotDataCall> slot_data_calls() const {
    std::vector<SlotDataCall> out;
    for (const FakeCall& k : slot_data_->calls()) out.push_back({k.args[0], k.args[1]});
    return out;
  }

  void construct(uint32_t pairs = 1) {
    // The 0 is not EAX: the String_FormatInto test expects 0 from call_std while EAX holds 7.
    EXPECT_EQ(call_std(PackageTable_Construct, kPackage, kDescriptor, entry_size_, pairs), 0);
  }
  void relocate() {
    EXPECT_EQ(call_std(PackageTable_Relocate, kPackage, kDescriptor, entry_size_), 0);
  }
  void release_slot(uint32_t slot) {
    EXPECT_EQ(call_std(PackageTable_ReleaseSlot, kPackage, kDescriptor, entry_size_, slot), 0);
  }
  void release_foreign() {
    EXPECT_EQ(call_std(PackageTable_ReleaseForeign, kPackage, kDescriptor, entry_size_), 0);
  }

  uint32_t entry_size_ = 32;
  std::map<uint32_t, uint32_t> data_;  // what PackageFile_SlotData answers per slot
  FakeGuestFunction* slot_data_ = nullptr;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* attached_ = nullptr;
  FakeGuestFunction* released_ = nullptr;
};

// Both entries use slot 0, so addresses are the package plus the offset and no slot data is
// requested. The second run shows that resolving comes before the test of the construction mark.
TEST_F(PackageFixupTest, ConstructBuildsEachObjectOfThePackageOnce) {
  put_descriptor(2);
  put_entry(0, 0, 0x1000);
  put_entry(1, 0, 0x1100);
  put_words(kPackage + 0x1000, {0x0A000001});
  put_words(kPackage + 0x1100, {0x0A000002});
  construct();
  EXPECT_EQ(address(0), kPackage + 0x1000);
  EXPECT_EQ(address(1), kPackage + 0x1100);
  EXPECT_EQ(slot_word(0), 0x8000);
  EXPECT_EQ(slot_word(1), 0x8000);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create", "Attached", "Create", "Attached"}));
  // Built in place from the key at the object, then told of the package and its entry.
  EXPECT_EQ(create_->call(0).args[0], kPackage + 0x1000);
  // The key is read before the call, while it is still at the object; afterwards the fake has put
  // the vtable there.
  EXPECT_EQ(create_->call(0).args[1], 0x0A000001u);
  EXPECT_EQ(create_->call(1).args[1], 0x0A000002u);
  EXPECT_EQ(attached_->call(1).ecx, kPackage + 0x1100);
  EXPECT_EQ(attached_->call(1).args[0], kPackage);
  EXPECT_EQ(attached_->call(1).args[1], entry(1));
  EXPECT_EQ(slot_data_->count(), 0u);

  // Again: nothing is built twice, but every address is worked out anew.
  st32(entry(0) + PackageFixup::kRefAddress, 0);
  st32(entry(1) + PackageFixup::kRefAddress, 0x12345678);
  construct();
  EXPECT_EQ(address(0), kPackage + 0x1000);
  EXPECT_EQ(address(1), kPackage + 0x1100);
  EXPECT_EQ(create_->count(), 2u);
  EXPECT_EQ(attached_->count(), 2u);
}

// A foreign address is slot data + offset - slot base: 0x900000 + 0x240 - 0x40 = 0x900200, and
// 0x901000 for the second reference. Both come from a single request.
TEST_F(PackageFixupTest, ForeignReferencesAreRebasedOnTheirSlotsData) {
  data_[2] = 0x900000;
  put_slot(2, 0x40);
  put_descriptor(1);
  put_entry(0, 2, 0x240, 0x1040);
  construct(2);
  EXPECT_EQ(address(0, 0), 0x900000u + 0x240 - 0x40);
  EXPECT_EQ(address(0, 1), 0x900000u + 0x1040 - 0x40);
  EXPECT_EQ(slot_word(0), 0x8002);
  EXPECT_EQ(slot_data_calls(), (std::vector<SlotDataCall>{{2, 1}}));
  // The expected return address is the routine's address plus its site number, here site(1), the
  // slot data request.
  EXPECT_EQ(slot_data_->call(0).ret, guest_addr::PackageTable_Construct + 1);
  ASSERT_EQ(create_->count(), 1u);
  EXPECT_EQ(create_->call(0).args[0], 0x900200u);
  EXPECT_EQ(attached_->call(0).ecx, 0x900200u);
}

// Only the first pair of an entry counts unless the caller says more.
TEST_F(PackageFixupTest, ConstructResolvesAsManyPairsAsAsked) {
  put_descriptor(1);
  put_entry(0, 0, 0x1000, 0x2000);
  construct(1);
  EXPECT_EQ(address(0, 0), kPackage + 0x1000);
  EXPECT_EQ(address(0, 1), 0xDDDDDDDDu);
  // The entry is already built, yet its second reference is still resolved, since the mark only
  // stops construction.
  construct(2);
  EXPECT_EQ(address(0, 1), kPackage + 0x2000);
}

TEST_F(PackageFixupTest, ConsecutiveEntriesOfOneSlotAskForItOnce) {
  data_ = {{3, 0x900000}, {5, 0xA00000}};
  put_slot(3, 0);
  put_slot(5, 0);
  // The cache remembers one slot: 3 asks, 3 reuses, 0 bypasses it, 5 asks and replaces it, 3 must
  // ask again, and the marked 3 reuses that answer. That gives three requests and five
  // constructions.
  const uint16_t slots[] = {3, 3, 0, 5, 3, 0x8003};
  put_descriptor(6);
  for (uint32_t i = 0; i < 6; ++i) put_entry(i, slots[i], 0x100 * i);
  construct();
  // Slot 0 does not disturb the cache; the built entry of slot 3 is resolved all the same.
  EXPECT_EQ(slot_data_calls(), (std::vector<SlotDataCall>{{3, 1}, {5, 1}, {3, 1}}));
  EXPECT_EQ(address(1), 0x900100u);
  EXPECT_EQ(address(2), kPackage + 0x200);
  EXPECT_EQ(address(5), 0x900500u);
  EXPECT_EQ(create_->count(), 5u);
}

// An entry without data gets 0 addresses and no mark, so a later run can still build it. The cache
// lives for one call, which is why the second run asks again instead of keeping the failed answer.
TEST_F(PackageFixupTest, UnavailableSlotWaitsForALaterRun) {
  put_slot(3, 0x10);
  put_descriptor(1);
  put_entry(0, 3, 0x110, 0x210);
  construct(2);
  EXPECT_EQ(address(0, 0), 0u);
  EXPECT_EQ(address(0, 1), 0u);
  EXPECT_EQ(slot_word(0), 3);
  EXPECT_EQ(create_->count(), 0u);
  EXPECT_EQ(attached_->count(), 0u);

  data_[3] = 0x900000;
  construct(2);
  EXPECT_EQ(address(0, 0), 0x900100u);
  EXPECT_EQ(address(0, 1), 0x900200u);
  EXPECT_EQ(slot_word(0), 0x8003);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"SlotData", "SlotData", "Create", "Attached"}));
}

// With the real class registry: the class key becomes the vtable whose slot 1 is then called.
TEST_F(PackageFixupTest, ConstructGoesThroughTheClassRegistry) {
  // Replaces the fixture's fake at this address, so Create is not logged here and the global
  // registry set below has to be valid.
  map(guest_addr::ClassRegistry_Create, ClassRegistry_Create);
  const uint32_t registry = 0x190000;
  const uint32_t pairs = 0x190100;
  put_words(registry, {16, 16, 2, pairs});
  // Each pair is a creator address followed by its class key. The object's key 0x0B000002 selects
  // the second one.
  put_words(pairs, {guest_addr::RegisteredClass_Create_1CDE80, 0x0B000001,
                    guest_addr::RegisteredClass_Create_1CDF80, 0x0B000002});
  st32(guest_data::ClassRegistry, registry);
  FakeGuestFunction& attached = fake(0x1E0030, "Attached2").pops(8);
  put_vtable(guest_data::RegisteredClass_338838_vtable, {0, 0x1E0030});
  put_descriptor(1);
  put_entry(0, 0, 0x1000);
  // The second word checks that building in place replaces the key alone and keeps the data behind
  // it.
  put_words(kPackage + 0x1000, {0x0B000002, 0x55});
  construct();
  EXPECT_EQ(ld32(kPackage + 0x1000), guest_data::RegisteredClass_338838_vtable);
  EXPECT_EQ(ld32(kPackage + 0x1004), 0x55u);
  ASSERT_EQ(attached.count(), 1u);
  EXPECT_EQ(attached.call(0).ecx, kPackage + 0x1000);
  EXPECT_EQ(attached.call(0).ret, guest_addr::PackageTable_Construct + 3);
}

TEST_F(PackageFixupTest, RelocateResolvesTheFirstReferenceOnly) {
  data_[4] = 0x900000;
  put_slot(4, 0x80);
  put_slot(6, 0);
  put_descriptor(4);
  put_entry(0, 0, 0x1000, 0x2000);
  put_entry(1, 4, 0x180, 0x280);
  // A marked entry is resolved like the others: 0x900000 + 0x280 - 0x80 = 0x900200. It follows
  // another entry of slot 4, so it causes no new request.
  put_entry(2, 0x8004, 0x280);
  put_entry(3, 6, 0x100);
  relocate();
  EXPECT_EQ(address(0, 0), kPackage + 0x1000);
  EXPECT_EQ(address(0, 1), 0xDDDDDDDDu);
  EXPECT_EQ(address(1, 0), 0x900100u);
  EXPECT_EQ(address(1, 1), 0xDDDDDDDDu);
  EXPECT_EQ(address(2, 0), 0x900200u);
  EXPECT_EQ(address(3, 0), 0u);  // slot 6 is unavailable
  EXPECT_EQ(slot_word(0), 0);    // nothing built, no mark set
  EXPECT_EQ(slot_word(1), 4);
  EXPECT_EQ(slot_data_calls(), (std::vector<SlotDataCall>{{4, 1}, {6, 1}}));
  EXPECT_EQ(create_->count(), 0u);
  EXPECT_EQ(attached_->count(), 0u);
}

// An entry is released only if it carries the mark and its slot matches. The addresses still hold
// the marker at the start, which shows that release finds the object from the offset, not from the
// stored address.
TEST_F(PackageFixupTest, ReleaseSlotZeroReleasesTheObjectsOfThePackageItself) {
  put_descriptor(4);
  put_entry(0, 0x8000, 0x1000);
  put_entry(1, 0x0000, 0x1100);  // not built
  put_entry(2, 0x8002, 0x1200);  // another slot
  put_entry(3, 0x8000, 0x1300);
  // The entries that must be skipped get valid objects too, so a wrong release would show up as an
  // extra recorded call.
  put_objects({kPackage + 0x1000, kPackage + 0x1100, kPackage + 0x1200, kPackage + 0x1300});
  release_slot(0);
  ASSERT_EQ(released_->count(), 2u);
  EXPECT_EQ(released_->call(0).ecx, kPackage + 0x1000);
  EXPECT_EQ(released_->call(0).args[0], kPackage);
  EXPECT_EQ(released_->call(0).args[1], entry(0));
  EXPECT_EQ(released_->call(1).ecx, kPackage + 0x1300);
  EXPECT_EQ(address(0), 0u);
  EXPECT_EQ(address(3), 0u);
  EXPECT_EQ(slot_word(0), 0);
  EXPECT_EQ(slot_word(3), 0);
  EXPECT_EQ(address(1), 0xDDDDDDDDu);
  EXPECT_EQ(address(2), 0xDDDDDDDDu);
  EXPECT_EQ(slot_word(2), 0x8002);
  EXPECT_EQ(slot_data_->count(), 0u);
}

TEST_F(PackageFixupTest, ReleaseSlotFindsForeignObjectsThroughTheSlotsData) {
  data_[4] = 0x900000;
  put_slot(4, 0x80);
  put_descriptor(3);
  put_entry(0, 0x8004, 0x180);
  put_entry(1, 0x8004, 0x280);
  put_entry(2, 0x0004, 0x380);
  put_objects({0x900100, 0x900200, 0x900300});
  release_slot(4);
  // Release passes 0 for require_loaded, where construct and relocate pass 1.
  EXPECT_EQ(slot_data_calls(), (std::vector<SlotDataCall>{{4, 0}}));
  ASSERT_EQ(released_->count(), 2u);
  EXPECT_EQ(released_->call(0).ecx, 0x900100u);
  EXPECT_EQ(released_->call(1).ecx, 0x900200u);
  EXPECT_EQ(slot_word(0), 4);
  EXPECT_EQ(slot_word(1), 4);
  EXPECT_EQ(address(2), 0xDDDDDDDDu);
}

// An object address of 0 is skipped and keeps its mark.
TEST_F(PackageFixupTest, ReleaseSlotSkipsObjectsAtAddressZero) {
  put_descriptor(1);
  // The offset is 0xFFF00000, and adding the package address 0x100000 wraps to 0 in 32 bits.
  put_entry(0, 0x8000, 0u - kPackage);
  release_slot(0);
  EXPECT_EQ(released_->count(), 0u);
  EXPECT_EQ(slot_word(0), 0x8000);
  EXPECT_EQ(address(0), 0xDDDDDDDDu);
}

// Entries 0 and 4 share slot 2 with slot 3 between them, so the walker must read slot 2's record
// again for entry 4. Its object is at 0x900000 + 0x340 - 0x40 = 0x900300.
TEST_F(PackageFixupTest, ReleaseForeignReleasesTheSlotsStillInUse) {
  const uint32_t in_use = 0x700000;
  const uint32_t idle = 0x700100;
  put_words(in_use + PackageFile::kEntryData, {0x900000});
  st8(in_use + PackageFile::kEntryInUse, 1);
  put_words(idle + PackageFile::kEntryData, {0xA00000});
  st8(idle + PackageFile::kEntryInUse, 0);
  put_slot(2, 0x40, in_use);
  put_slot(3, 0x40, idle);
  put_descriptor(5);
  put_entry(0, 0x8002, 0x140);
  put_entry(1, 0x8003, 0x140);
  put_entry(2, 0x8000, 0x140);  // the package's own
  put_entry(3, 0x0002, 0x240);  // not built
  put_entry(4, 0x8002, 0x340);
  put_objects({0x900100, 0xA00100, kPackage + 0x140, 0x900200, 0x900300});
  release_foreign();
  ASSERT_EQ(released_->count(), 2u);
  EXPECT_EQ(released_->call(0).ecx, 0x900100u);
  EXPECT_EQ(released_->call(0).args[1], entry(0));
  EXPECT_EQ(released_->call(1).ecx, 0x900300u);
  EXPECT_EQ(released_->call(1).args[1], entry(4));
  EXPECT_EQ(slot_word(0), 2);
  EXPECT_EQ(slot_word(4), 2);
  EXPECT_EQ(address(0), 0u);
  EXPECT_EQ(slot_word(1), 0x8003);
  EXPECT_EQ(slot_word(2), 0x8000);
  // The data address comes from the slot's entry object, so this walker makes no slot data
  // request.
  EXPECT_EQ(slot_data_->count(), 0u);
}

// A slot whose record holds no entry object is left alone, not released at addresses computed
// from the slot met before it.
TEST_F(PackageFixupTest, ReleaseForeignLeavesSlotsWithoutAnEntryObjectAlone) {
  const uint32_t in_use = 0x700000;
  put_words(in_use + PackageFile::kEntryData, {0x900000});
  st8(in_use + PackageFile::kEntryInUse, 1);
  put_slot(2, 0, in_use);
  put_slot(6, 0, 0);
  put_descriptor(3);
  put_entry(0, 0x8002, 0x100);
  put_entry(1, 0x8006, 0x200);
  // Returning to slot 2 after the empty record must bring back its in-use mark and data.
  put_entry(2, 0x8002, 0x300);
  put_objects({0x900100, 0x900200, 0x900300});
  release_foreign();
  ASSERT_EQ(released_->count(), 2u);
  EXPECT_EQ(released_->call(0).ecx, 0x900100u);
  EXPECT_EQ(released_->call(1).ecx, 0x900300u);
  EXPECT_EQ(slot_word(1), 0x8006);
  EXPECT_EQ(address(1), 0xDDDDDDDDu);
}

TEST_F(PackageFixupTest, ClearSlotRefsForgetsTheFirstReferenceOfTheSlot) {
  entry_size_ = 32;
  put_descriptor(4);
  put_entry(0, 0x8005, 0x100);
  put_entry(1, 0x0005, 0x200);
  put_entry(2, 0x8004, 0x300);
  put_entry(3, 0x0005, 0x400);
  st32(entry(3) + PackageFixup::kRefAddress, 0);
  // The package argument is 0 because this walker does not read it.
  EXPECT_EQ(call_std(PackageTable_ClearSlotRefs, 0u, kDescriptor, entry_size_, 5u), 0);
  EXPECT_EQ(address(0, 0), 0u);
  EXPECT_EQ(address(0, 1), 0xDDDDDDDDu);
  // With the mark kept, a later construct would work out the address again without building a
  // second object.
  EXPECT_EQ(slot_word(0), 0x8005);  // the mark stays
  EXPECT_EQ(address(1, 0), 0u);
  EXPECT_EQ(address(2, 0), 0xDDDDDDDDu);
  EXPECT_EQ(address(3, 0), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(PackageFixupTest, WalkersUseTheCallersEntrySize) {
  // Too small for the 24 bytes of put_entry, so the entries are written by hand as four words,
  // which end after reference 0. The third entry then starts at 2 * 20 = 40.
  entry_size_ = 20;
  put_descriptor(3);
  for (uint32_t i = 0; i < 3; ++i) {
    put_words(entry(i), {0x09000000 + i, 0, 0x100 * (i + 1), 0});
    put_words(kPackage + 0x100 * (i + 1), {0x0A000000});
  }
  construct();
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(address(i), kPackage + 0x100 * (i + 1)) << i;
  EXPECT_EQ(create_->count(), 3u);
  EXPECT_EQ(attached_->call(2).args[1], kEntries + 40);
}

TEST_F(PackageFixupTest, SetInstancePublishesTheManager) {
  EXPECT_EQ(call_std(PackageManager_SetInstance, 0x5A0000u), 0);
  EXPECT_EQ(ld32(guest_data::PackageManager), 0x5A0000u);
  EXPECT_EQ(c.al(), 1);  // a true in AL
}

TEST_F(PackageFixupTest, FormatIntoUsesTheTitlesFormat) {
  FakeGuestFunction& sprintf = fake(guest_addr::Crt_sprintf, "sprintf").returns(7);
  EXPECT_EQ(call_std(String_FormatInto, 0x5B0000u, 0x5C0000u), 0);
  ASSERT_EQ(sprintf.count(), 1u);
  EXPECT_EQ(sprintf.call(0).args[0], 0x5B0000u);
  EXPECT_EQ(sprintf.call(0).args[1], guest_data::TextStringFormat);
  EXPECT_EQ(sprintf.call(0).args[2], 0x5C0000u);
  EXPECT_EQ(sprintf.call(0).ret, guest_addr::String_FormatInto + 1);
  // The routine leaves EAX alone after the call, so sprintf's count reaches the caller.
  EXPECT_EQ(c.g_eax, 7u);
}

TEST_F(PackageFixupTest, GetPartAsksTheObjectsPackageReference) {
  // The object travels in ECX, so the method removes just the index, 4 bytes, from the stack.
  FakeGuestFunction& method =
      fake(guest_addr::DataPackage_CompanionSlot, "GetPartMethod").pops(4).returns(0x5D0040);
  EXPECT_EQ(call_std(PackageRef_GetPart, 0x5E0000u, 3u), 0);
  ASSERT_EQ(method.count(), 1u);
  EXPECT_EQ(method.call(0).ecx, 0x5E0000u);
  EXPECT_EQ(method.call(0).args[0], 3u);
  EXPECT_EQ(c.g_eax, 0x5D0040u);
}

using PackageFixupDeathTest = PackageFixupTest;

// Slot 4 is missing from data_, so the request answers 0 while a built entry still needs its
// object. The stop happens in the death test's child process, and its message must contain the
// routine's name.
TEST_F(PackageFixupDeathTest, ReleasingBuiltObjectsOfASlotWithoutDataStops) {
  put_slot(4, 0);
  put_descriptor(1);
  put_entry(0, 0x8004, 0x100);
  EXPECT_DEATH(release_slot(4), "PackageTable_ReleaseSlot");
}

// One entry has the slot but no mark, the other the mark but another slot. Both are filtered out
// before any request, so the missing data of slot 4 does not cause a stop.
TEST_F(PackageFixupTest, ReleasingASlotWithoutBuiltObjectsAsksForNothing) {
  put_descriptor(2);
  put_entry(0, 0x0004, 0x100);
  put_entry(1, 0x8003, 0x100);
  release_slot(4);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace package_fixup_test
