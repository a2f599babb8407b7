// The save image's defaults and reset, the best-value merge and the copies of the progress
// member and its record.
#include "title/game/global_setup/save_image.h"

#include "runtime/core/guest.h"
#include "title/game/global_setup/game_start_task.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/platform.h"

namespace {

// One float through an x87 load and store (a signalling NaN comes out quiet).
void save_copy_f32(GuestContext& c, uint32_t dst, uint32_t src) {
  c.fpush(x87_load_f32(src));
  stf32(dst, static_cast<float>(c.fpop()));
}

void save_copy_words(uint32_t dst, uint32_t src, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i) st32(dst + 4 * i, ld32(src + 4 * i));
}

// Copies at most 31 characters of a default text and a NUL into a 32-byte field.
void save_default_text(GuestContext& c, GuestSite site, uint32_t n_site, uint32_t field,
                       uint32_t text) {
  uint32_t n = guest_strlen(text);
  if (n > SaveImageHeader::kTextMax) n = SaveImageHeader::kTextMax;
  c.icall_cdecl(site(n_site), guest_addr::Crt_strncpy, field, text, n);
  st8(field + n, 0);
}

}  // namespace

// (source entry): each best value of the source replaces this entry's when it is set and either
// this one is not set or the source's is smaller.
GUEST_FUNCTION(0x15E90, BestValuePair_Merge) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  double k = ldf32(guest_data::BestValueSetThreshold);
  for (uint32_t off : {BestValueTable::kBestA, BestValueTable::kBestB}) {
    double theirs = ldf32(source + off);
    if (!(theirs > k)) continue;
    double ours = ldf32(self + off);
    if (ours > k) {
      if (theirs < ours) st32(self + off, ld32(source + off));
    } else {
      st32(self + off, ld32(source + off));
    }
  }
  c.ret(4);
}

// (source table): the flags ORed in, then the entries in use merged pair by pair.
GUEST_FUNCTION(0x15F00, BestValueTable_Merge) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  st16(self + BestValueTable::kFlags,
       ld16(self + BestValueTable::kFlags) | ld16(source + BestValueTable::kFlags));
  if (lds32(guest_data::BestValueEntryCount) > 0) {
    int32_t i = 0;
    do {
      uint32_t off = BestValueTable::kEntrySize * static_cast<uint32_t>(i);
      c.call_this(site(1), BestValuePair_Merge, self + off, source + off);
      ++i;
    } while (i < lds32(guest_data::BestValueEntryCount));
  }
  c.ret(4);
}

// The image's texts, format, empty slots, cleared best values and default settings.
GUEST_FUNCTION(0x15F50, SaveImage_SetDefaults) {
  uint32_t self = c.g_ecx;
  save_default_text(c, site, 1, self + SaveImageHeader::kTextA, guest_data::TextSaveImageDefaultA);
  save_default_text(c, site, 2, self + SaveImageHeader::kTextB, guest_data::TextSaveImageDefaultB);
  st32(self + SaveImageHeader::kFormat, static_cast<uint32_t>(SaveImageHeader::kFormatValid));
  guest_fill32(self + SaveImageHeader::kSlotIds, 0u, SaveImageHeader::kSlotCount);
  st32(self + SaveImageHeader::kSlotImageSize, SaveImageHeader::kProgressSize);
  for (uint32_t i = 0; i < BestValueTable::kEntries; ++i) {
    uint32_t entry = self + SaveImageHeader::kBestValues + BestValueTable::kEntrySize * i;
    st32(entry + BestValueTable::kBestA, 0);
    st32(entry + BestValueTable::kBestB, 0);
  }
  st16(self + SaveImageHeader::kBestValues + BestValueTable::kFlags, 0);
  uint32_t options = self + SaveImageHeader::kOptions;
  for (uint32_t off :
       {OptionsBlock::kProfile, OptionsBlock::kToggle12, OptionsBlock::kToggle16,
        OptionsBlock::kToggle20, OptionsBlock::kToggle24, OptionsBlock::kVibration}) {
    st32(options + off, 0);
  }
  stf32(options + OptionsBlock::kFloatSlider, 90.0f);
  st32(options + OptionsBlock::kVolume, 50);
  st32(options + OptionsBlock::kProfile2, 1);
  c.ret(0);
}

// this = the front-end save object: a default image with the live best values and settings, and
// three empty slots with fresh progress records.
GUEST_FUNCTION(0x161E0, SaveImage_Reset) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::FrontEndSave_GetSaveData, self);
  uint32_t image = c.g_eax;
  c.call_this(site(2), SaveImage_SetDefaults, image);
  save_copy_words(image + SaveImageHeader::kBestValues, guest_data::BestValueTable,
                  BestValueTable::kSize / 4);
  uint32_t options = image + SaveImageHeader::kOptions;
  for (uint32_t off : {OptionsBlock::kFloatSlider, OptionsBlock::kVolume, OptionsBlock::kToggle12,
                       OptionsBlock::kToggle16, OptionsBlock::kToggle24, OptionsBlock::kProfile,
                       OptionsBlock::kVibration}) {
    st32(options + off, ld32(guest_data::OptionsBlock + off));
  }
  for (uint32_t k = 0; k < SaveSlotRecord::kSlots; ++k) {
    c.icall_std(site(3 + 2 * k), guest_addr::FrontEndSave_GetSlotRecord, k);
    uint32_t slot = c.g_eax;
    guest_fill(slot, 0, SaveSlotRecord::kSize);
    c.icall_this(site(4 + 2 * k), guest_addr::GameProgress_Reset, slot + SaveSlotRecord::kProgress);
  }
  c.ret(0);
}

// (source): every field but the vtable word, in offset order; the floats through the x87.
GUEST_FUNCTION(0x16070, ProgressMemberRecord_Copy) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  namespace R = ProgressMemberRecord;
  st32(self + R::kWord4, ld32(source + R::kWord4));
  for (uint32_t k = 0; k < 3; ++k) {
    save_copy_f32(c, self + R::kFloats8 + 4 * k, source + R::kFloats8 + 4 * k);
  }
  st32(self + R::kWord20, ld32(source + R::kWord20));
  for (uint32_t k = 0; k < 3; ++k) {
    save_copy_f32(c, self + R::kFloats24 + 4 * k, source + R::kFloats24 + 4 * k);
  }
  save_copy_words(self + R::kWords36, source + R::kWords36, 5);
  st32(self + R::kWord56, ld32(source + R::kWord56));
  save_copy_words(self + ProgressMemberRecord::kMinusOnes,
                  source + ProgressMemberRecord::kMinusOnes, 32);
  c.ret(4);
}

// (source): every field in offset order, the record by its own copy; bytes +90 and +91 are not
// part of the layout and stay. EAX = this.
GUEST_FUNCTION(0x162A0, ProgressMember_Copy) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  namespace M = ProgressMember;
  save_copy_words(self + M::kWords0, source + M::kWords0, 4);
  for (uint32_t i = 0; i < 20; ++i) st8(self + M::kBytes16 + i, ld8(source + M::kBytes16 + i));
  st16(self + M::kCounterF, ld16(source + M::kCounterF));
  st16(self + M::kCounterFMax, ld16(source + M::kCounterFMax));
  save_copy_words(self + M::kWords40, source + M::kWords40, 7);
  save_copy_words(self + M::kWords68, source + M::kWords68, 2);
  for (uint32_t k = 0; k < 5; ++k) {
    st16(self + M::kHalves76 + 2 * k, ld16(source + M::kHalves76 + 2 * k));
  }
  for (uint32_t i = 0; i < 4; ++i) st8(self + M::kBytes86 + i, ld8(source + M::kBytes86 + i));
  c.call_this(site(1), ProgressMemberRecord_Copy, self + M::kRecord, source + M::kRecord);
  st32(self + M::kWord280, ld32(source + M::kWord280));
  c.g_eax = self;
  c.ret(4);
}

// (source): the record copied region by region; EAX = this.
GUEST_FUNCTION(0x163E0, GameProgress_Assign) {
  uint32_t self = c.g_ecx;
  uint32_t source = c.arg(0);
  save_copy_words(self, source, 5);
  for (uint32_t i = 0; i < GameProgressInit::kEntryCount; ++i) {
    uint32_t off = GameProgressInit::kEntries + GameProgressInit::kEntrySize * i;
    st16(self + off + GameProgressInit::kEntryHalfA,
         ld16(source + off + GameProgressInit::kEntryHalfA));
    st16(self + off + GameProgressInit::kEntryHalfB,
         ld16(source + off + GameProgressInit::kEntryHalfB));
    save_copy_words(self + off + GameProgressInit::kEntryWords,
                    source + off + GameProgressInit::kEntryWords,
                    GameProgressInit::kEntryWordCount);
  }
  save_copy_words(self + GameProgressInit::kWord8212, source + GameProgressInit::kWord8212, 5);
  c.call_this(site(1), ProgressMember_Copy, self + GameProgressInit::kMember,
              source + GameProgressInit::kMember);
  save_copy_words(self + 8516, source + 8516, 16 + 6 + 1);  // flags, six words, one word
  save_copy_words(self + GameProgressInit::kBitPool, source + GameProgressInit::kBitPool, 4258);
  for (uint32_t i = 0; i < GameProgressInit::kRecordCount; ++i) {
    uint32_t off = GameProgressInit::kRecords + GameProgressInit::kRecordSize * i;
    save_copy_words(self + off, source + off, 25);
  }
  c.g_eax = self;
  c.ret(4);
}
