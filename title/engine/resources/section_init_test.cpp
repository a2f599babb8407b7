/*
 * Checks the two section methods against a small section and data root laid out by hand at fixed
 * guest addresses. The fixture fills the data both tests rely on: the empty-box constants, the
 * zero a radius is compared with and a two-entry load table. Each test then links its own records,
 * puts fakes in place of the engine calls, runs one method and checks the recorded calls and the
 * words left in guest memory. The fakes also do work the method depends on, such as writing a
 * vtable or supplying a state, so they must be set up before the call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace section_init_test {

constexpr uint32_t kSection = 0x500000;
constexpr uint32_t kPortals = 0x520000;
constexpr uint32_t kPortalData = 0x521000;  // portal i's object data at + 0x100 i
constexpr uint32_t kEmitters = 0x522000;
constexpr uint32_t kRoot = 0x530000;
constexpr uint32_t kEntries84 = 0x531000;
constexpr uint32_t kEntries92 = 0x532000;
constexpr uint32_t kBlocks = 0x540000;
constexpr uint32_t kBank = 0x550000;
constexpr uint32_t kPortalTable = 0x560000;
constexpr uint32_t kPortalInit = 0x5F0010;

// The offset is relative to the field's own address: linking 0x50003C to 0x520000 stores 0x1FFC4.
// A field left at 0 reads as no target, which the tests use for absent data.
void link(uint32_t field, uint32_t target) { st32(field, target - field); }
// Cells lie inline in the section, not behind an offset: cell(1) is 0x500000 + 136 + 132 =
// 0x50010C.
uint32_t cell(uint32_t k) { return kSection + Section::kCells + SectionCell::kSize * k; }

class SectionInitTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::EmptyBoxMinimum, 1e30f);
    stf32(guest_data::EmptyBoxMaximum, -1e30f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(guest_data::SoundQueueObject, 0x570000);
    // The ID lookup is not faked, so the table header has to be valid: the entry count, then the
    // keyed count in the next halfword.
    st16(kRoot + PackageDataRoot::kLoadEntries, 2);
    st16(kRoot + PackageDataRoot::kLoadEntries + 2, 2);
    link(kRoot + PackageDataRoot::kLoadEntryBase, kEntries84);
    link(kRoot + PackageDataRoot::kCellEntryBase, kEntries92);
    // Entry 0 is the key the first cell resolves to; entry 1 carries the class bits 0x23 that the
    // release test looks for.
    put_words(kEntries84, {0x05000001, 0, 0, 0, 0x23000007, 0, 0, 0});
  }
};

TEST_F(SectionInitTest, InitialiseBuildsPortalsResolvesCellsRefitsAndSetsEmitters) {
  // Three portals, the middle one without object data.
  st32(kSection + Section::kPortalCount, 3);
  link(kSection + Section::kPortals, kPortals);
  link(kPortals + PortalRecord::kObjectData, kPortalData);
  link(kPortals + 2 * PortalRecord::kSize + PortalRecord::kObjectData, kPortalData + 0x200);
  put_words(kPortalData, {0x40000001});
  put_words(kPortalData + 0x200, {0x40000002});
  // The init method is called through slot 1, so slot 0 can stay empty.
  put_vtable(kPortalTable, {0, kPortalInit});
  auto& create =
      fake(guest_addr::ClassRegistry_Create, "ClassRegistry_Create")
          .does([](GuestContext&, const FakeCall& k) {
            st32(k.args[0],
                 kPortalTable);  // built in place: the data's first word is the table now
          });
  auto& init = fake(kPortalInit, "portal init").pops(8);
  // Three cells: a typed ID in the +84 table, one that is not, and a plain index.
  st32(kSection + Section::kCellCount, 3);
  // Expected results: the first is found at index 0, the second is looked up and missed, and 7 has
  // a zero top byte, so it is never looked up.
  const uint32_t ids[] = {0x05000001, 0x05000009, 7};
  for (uint32_t k = 0; k < 3; ++k) {
    st32(cell(k) + SectionCell::kStreamEntry, ids[k]);
    const uint32_t block = kBlocks + 0x100 * k;
    link(cell(k) + SectionCell::kObjectBlock, block);
    link(block + CellObjects::kTree, block + 0x40);
  }
  std::vector<float> first_box;
  auto& refit = fake(guest_addr::BoxTree_Refit, "BoxTree_Refit")
                    .pops(12)
                    .does([&](GuestContext&, const FakeCall& k) {
                      // The box is a guest local of the method, so its starting value has to be
                      // read during the first call, before the next line changes it.
                      if (first_box.empty()) first_box = floats_at(k.args[2], 8);
                      stf32(k.args[2], 5.0f);  // the box accumulates over the cells
                    });
  // Emitters: none, marker radius, a set radius.
  st16(kSection + Section::kEmitterCount, 3);
  link(kSection + Section::kEmitters, kEmitters);
  const uint32_t e0 = kEmitters, e1 = kEmitters + 44, e2 = kEmitters + 88;
  put_words(e0, {0xFFFFFFFF});
  put_words(e1, {0x1A000001});
  put_words(e2, {0x1A000002});
  // Volume and radius are adjacent, so each pair sets both. This emitter also has radius 0, so its
  // volume would be overwritten if the missing sound did not skip it first.
  put_floats(e0 + SoundEmitter::kVolume, {9, 0});
  put_floats(e1 + SoundEmitter::kVolume, {9, 0});
  put_floats(e2 + SoundEmitter::kVolume, {9, 12});
  // A negative distance shows that the halfword is read as signed; unsigned it would become 65533.
  st16(kBank + SoundBankEntry::kMinDistance, static_cast<uint16_t>(-3));
  st16(kBank + SoundBankEntry::kMaxDistance, 40);
  st8(kBank + SoundBankEntry::kPositional, 0x66);
  auto& bank =
      fake(guest_addr::SoundQueue_FindBankEntry, "SoundQueue_FindBankEntry").pops(4).returns(kBank);

  // The result compared with 8 is the stack bytes the method pops, two arguments of four bytes.
  EXPECT_EQ(call_this(Section_Initialise, kSection, kRoot, 0u), 8);
  ASSERT_EQ(create.count(), 2u);
  EXPECT_EQ(create.call(0).args[0], kPortalData);
  EXPECT_EQ(create.call(0).args[1], 0x40000001u);
  EXPECT_EQ(create.call(1).args[0], kPortalData + 0x200);
  ASSERT_EQ(init.count(), 2u);
  EXPECT_EQ(init.call(0).ecx, kPortalData);
  EXPECT_EQ(init.call(0).args[0], kRoot);
  EXPECT_EQ(init.call(0).args[1], 0u);
  EXPECT_EQ(ld32(cell(0) + SectionCell::kStreamEntry), 0u) << "resolved to its index";
  EXPECT_EQ(ld32(cell(1) + SectionCell::kStreamEntry), 0x05000009u) << "not in the table: kept";
  EXPECT_EQ(ld32(cell(2) + SectionCell::kStreamEntry), 7u);
  ASSERT_EQ(refit.count(), 3u);
  EXPECT_EQ(refit.call(1).ecx, kSection);
  EXPECT_EQ(refit.call(1).args[0], kBlocks + 0x140);
  EXPECT_EQ(refit.call(1).args[1], kRoot);
  EXPECT_EQ(refit.call(0).args[2], refit.call(2).args[2]) << "one box for every cell";
  EXPECT_THAT(first_box, ::testing::ElementsAre(1e30f, 1e30f, 1e30f, 0, -1e30f, -1e30f, -1e30f, 0));
  ASSERT_EQ(bank.count(), 2u);
  EXPECT_EQ(bank.call(0).args[0], 0x1A000001u);
  EXPECT_EQ(ld8(e0 + SoundEmitter::kBankByte), 0u);
  EXPECT_THAT(floats_at(e1 + SoundEmitter::kVolume, 2), ::testing::ElementsAre(-3, 40));
  EXPECT_EQ(ld8(e1 + SoundEmitter::kBankByte), 0x66u);
  EXPECT_THAT(floats_at(e2 + SoundEmitter::kVolume, 2), ::testing::ElementsAre(9, 12));
  // The bank byte is copied even when the emitter's own radius keeps its volume and radius.
  EXPECT_EQ(ld8(e2 + SoundEmitter::kBankByte), 0x66u);
}

TEST_F(SectionInitTest, ReleaseAdvancesTheLoadedCellsDependentsOfClass23) {
  st32(kSection + Section::kCellCount, 2);
  st32(cell(0) + SectionCell::kEntry, 0);
  st32(cell(1) + SectionCell::kEntry, 1);
  // +92 entries: 0 and 1 the cells' (load indices 0 and 0), 2 and 3 dependents (1 and 0).
  const uint32_t object = 0x580000;
  // The load index 0x8000 has only bit 15 set, which the mask 0x7FFF drops, leaving index 0.
  put_words(kEntries92, {0, 0x8000, 0, object});
  // Both cells share one object, so if the unloaded cell were not skipped, the dependent would be
  // advanced twice.
  put_words(kEntries92 + 16, {0, 0, 0, object});
  // Load index 1 leads to key 0x23000007, which matches the class; the next entry's index 0 leads
  // to 0x05000001, which does not.
  put_words(kEntries92 + 32, {0, 1, 0, 0});
  put_words(kEntries92 + 48, {0, 0, 0, 0});
  st8(object + CellEntry::kDependentCount, 2);
  // A dependent's first word is an index into the +92 table, not a load index; the second record
  // follows 20 bytes later.
  st32(object + CellEntry::kDependents, 2);
  st32(object + CellEntry::kDependents + 20, 3);
  // One state is used up per query, in cell order: nonzero lets cell 0 go on, 0 skips cell 1.
  // Another query would find the list empty.
  std::vector<uint32_t> states = {3, 0};
  auto& state = fake(guest_addr::Package_GetEntryState84, "Package_GetEntryState84")
                    .pops(8)
                    .does([&](GuestContext& g, const FakeCall&) {
                      g.g_eax = states.front();
                      states.erase(states.begin());
                    });
  auto& advance = fake(guest_addr::PackageEntry_AdvanceState, "PackageEntry_AdvanceState").pops(4);
  EXPECT_EQ(call_this(Section_ReleaseCellEntries, kSection, kRoot, 0u), 8);
  ASSERT_EQ(state.count(), 2u);
  EXPECT_EQ(state.call(0).args[0], 0u) << "the low 15 bits of the load index";
  EXPECT_EQ(state.call(0).args[1], 1u);
  ASSERT_EQ(advance.count(), 1u) << "only the class-0x23 dependent, only for the loaded cell";
  EXPECT_EQ(advance.call(0).ecx, kRoot);
  // The argument is the dependent's load index, 1, not its +92 index, 2.
  EXPECT_EQ(advance.call(0).args[0], 1u);
}

}  // namespace section_init_test
