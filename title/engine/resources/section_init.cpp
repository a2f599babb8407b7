// The section's virtual methods run after its package data is loaded and before its cell
// entries are given back: portal objects built in place, cell IDs resolved, box trees refitted,
// emitter defaults taken from the sound banks; and the cells' dependent entries released.
#include "runtime/core/guest.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

constexpr uint32_t kPortalObjectInitSlot = 1;
constexpr uint32_t kNoSound = 0xFFFFFFFFu;
constexpr uint32_t kEntryStateFlag = 1;

}  // namespace

// (data root, unused).
GUEST_FUNCTION(0x1ED7B0, Section_Initialise) {
  const uint32_t self = c.g_ecx;
  const uint32_t root = c.arg(0);
  const int32_t portals = lds32(self + Section::kPortalCount);
  for (int32_t i = 0; i < portals; ++i) {
    const uint32_t record = guest_self_relative(self + Section::kPortals) +
                            PortalRecord::kSize * static_cast<uint32_t>(i);
    const uint32_t data = guest_self_relative(record + PortalRecord::kObjectData);
    if (data == 0) continue;
    c.icall_cdecl(site(1), guest_addr::ClassRegistry_Create, data, ld32(data));
    c.vcall(site(2), data, kPortalObjectInitSlot, root, 0u);
  }
  {
    GuestLocal box(c, BoundingBox::kSize);
    store_empty_box(box.addr());
    const uint32_t cells = ld32(self + Section::kCellCount);
    for (uint32_t k = 0; k < cells; ++k) {
      const uint32_t cell = self + Section::kCells + SectionCell::kSize * k;
      const uint32_t id = ld32(cell + SectionCell::kStreamEntry);
      if ((id & 0xFF000000u) != 0) {
        c.icall_cdecl(site(3), guest_addr::IdTable_Find, id, root + PackageDataRoot::kLoadEntries,
                      PackageDataRoot::kEntrySize16);
        if (c.g_eax != 0xFFFFFFFFu) st32(cell + SectionCell::kStreamEntry, c.g_eax);
      }
      // A cell without a tree block or root node has nothing to refit (the title would walk a
      // tree through a null offset).
      const uint32_t block = guest_self_relative(cell + SectionCell::kObjectBlock);
      const uint32_t node = block != 0 ? guest_self_relative(block + CellObjects::kTree) : 0;
      if (node != 0) c.icall_this(site(4), guest_addr::BoxTree_Refit, self, node, root, box.addr());
    }
  }
  const int32_t emitters = lds16(self + Section::kEmitterCount);
  for (int32_t j = 0; j < emitters; ++j) {
    const uint32_t e = guest_self_relative(self + Section::kEmitters) +
                       SoundEmitter::kSize * static_cast<uint32_t>(j);
    const uint32_t id = ld32(e + SoundEmitter::kSoundId);
    if (id == kNoSound) continue;
    c.icall_std(site(5), guest_addr::SoundQueue_FindBankEntry, id);
    const uint32_t entry = c.g_eax;
    st8(e + SoundEmitter::kBankByte, ld8(entry + SoundBankEntry::kPositional));
    if (ldf32(e + SoundEmitter::kRadius) == ldf32(guest_data::FloatZero)) {
      stf32(e + SoundEmitter::kVolume,
            static_cast<float>(lds16(entry + SoundBankEntry::kMinDistance)));
      stf32(e + SoundEmitter::kRadius,
            static_cast<float>(lds16(entry + SoundBankEntry::kMaxDistance)));
    }
  }
  c.ret(8);
}

// (data root, unused): for every cell whose own entry is loaded, the dependents of class 0x23
// moved on to released.
GUEST_FUNCTION(0x1ED970, Section_ReleaseCellEntries) {
  const uint32_t self = c.g_ecx;
  const uint32_t root = c.arg(0);
  const uint32_t entries92 = guest_self_relative(root + PackageDataRoot::kCellEntryBase);
  const uint32_t entries84 = guest_self_relative(root + PackageDataRoot::kLoadEntryBase);
  const uint32_t cells = ld32(self + Section::kCellCount);
  for (uint32_t k = 0; k < cells; ++k) {
    const uint32_t cell = self + Section::kCells + SectionCell::kSize * k;
    const uint32_t e = entries92 + PackageDataRoot::kEntrySize16 * ld32(cell + SectionCell::kEntry);
    const uint32_t id84 = ld16(e + CellEntry::kLoadIndex) & CellEntry::kLoadIndexMask;
    c.icall_this(site(1), guest_addr::Package_GetEntryState84, root, id84, kEntryStateFlag);
    if (c.g_eax == 0) continue;
    const uint32_t object = ld32(e + PackageDataRoot::kEntryObject);
    if (object == 0) continue;
    const uint32_t count = ld8(object + CellEntry::kDependentCount);
    for (uint32_t s = 0; s < count; ++s) {
      const uint32_t record = object + CellEntry::kDependents + CellEntry::kDependentSize * s;
      const uint32_t d = entries92 + PackageDataRoot::kEntrySize16 * ld32(record);
      const uint32_t dep84 = ld16(d + CellEntry::kLoadIndex) & CellEntry::kLoadIndexMask;
      const uint32_t key = ld32(entries84 + PackageDataRoot::kEntrySize16 * dep84);
      if ((key & CellEntry::kClassMask) == CellEntry::kReleasedClass)
        c.icall_this(site(2), guest_addr::PackageEntry_AdvanceState, root, dep84);
    }
  }
  c.ret(8);
}
