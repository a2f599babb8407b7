// The front-end methods: writes at 0x20000 + method of the APU window, run on the writing thread.
#include <cstring>

#include "runtime/audio/apu.h"
#include "runtime/audio/apu_host.h"

namespace {

// Applies one front-end write, a method number with a data word, to voice descriptors, voice
// lists, the HRTF table and guest memory. apu_method is the entry: it records the write, then
// tries the table of descriptor fields, the method ranges and the switch, stopping at the first
// match. Much of the state is set by one write and used by a later one, so the current voice, the
// antecedent, the HRTF entry and the SSL and SGE indices must be written before the methods that
// depend on them. Voice on and release keep the voice's lock flag set while they edit its
// descriptor.
constexpr uint32_t kListTop[4] = {0, 0x2054, 0x2060, 0x206C};

bool voice_ok(uint32_t v) { return v < kApuVoices; }

uint32_t current_voice(MCPXAPUState* s) { return apu_reg(s, kApuCurrentVoice) & 0xFFFF; }

void voice_on(MCPXAPUState* s, uint32_t data) {
  const uint32_t v = data & 0xFFFF;
  if (!voice_ok(v)) return;
  // A flag that is already set, by method 0x2FC for one, belongs to someone else: it is neither
  // set nor cleared here, so the voice stays locked after this returns.
  const bool took_lock = s->lock_flag[v].load() == 0;
  if (took_lock) voice_set_lock_flag(s, v, true);

  const uint32_t antecedent = apu_reg(s, kApuAntecedentVoice);
  // Bits 16 and 17 pick the list. For 1 to 3 the voice becomes that list's new head; 0 means
  // insert behind the antecedent voice, so kListTop[0] is never read.
  const uint32_t list = (antecedent >> 16) & 3;
  if (list != 0) {
    voice_field_set(s, v, kVdLink, 0xFFFF, apu_reg(s, kListTop[list]) & 0xFFFF);
    apu_reg_set(s, kListTop[list], v);
  } else {
    const uint32_t a = antecedent & 0xFFFF;
    if (voice_ok(a)) {
      // The new voice takes over the antecedent's link before the antecedent is pointed at it; the
      // other order would lose the rest of the list.
      voice_field_set(s, v, kVdLink, 0xFFFF, voice_field_get(s, a, kVdLink, 0xFFFF));
      voice_field_set(s, a, kVdLink, 0xFFFF, v);
    }
  }

  voice_field_set(s, v, kVdPosition, 0x00FFFFFF, 0);
  s->stream[v].set = 0;
  s->stream[v].segment = 0;

  const uint32_t amp = data >> 28;
  voice_field_set(s, v, kVdState, 0xF0000000, amp);
  // The 12-bit envelope field is scaled to the 16-bit counter: 0x100 starts it at 0x1000, and the
  // largest, 0xFFF, gives 0xFFF0, which still fits. State 2 starts at zero, and states other than
  // 1 to 3 leave the counter as it was.
  if (amp == 1) voice_field_set(s, v, kVdCounters, 0x0000FFFF, voice_field_get(s, v, kVdEnvA0, 0x00FFF000) * 16);
  else if (amp == 2) voice_field_set(s, v, kVdCounters, 0x0000FFFF, 0);
  else if (amp == 3) voice_field_set(s, v, kVdCounters, 0x0000FFFF, voice_field_get(s, v, kVdEnvA1, 0x00FFF000) * 16);

  const uint32_t filt = (data >> 24) & 0xF;
  voice_field_set(s, v, kVdState, 0x0F000000, filt);
  if (filt == 1) voice_field_set(s, v, kVdCounters, 0xFFFF0000, voice_field_get(s, v, kVdEnvF0, 0x00FFF000) * 16);
  else if (filt == 2) voice_field_set(s, v, kVdCounters, 0xFFFF0000, 0);
  else if (filt == 3) voice_field_set(s, v, kVdCounters, 0xFFFF0000, voice_field_get(s, v, kVdEnvF1, 0x00FFF000) * 16);

  voice_state_reset(s, v);
  voice_field_set(s, v, kVdState, kVsActive, 1);
  if (took_lock) voice_set_lock_flag(s, v, false);
}

void voice_release(MCPXAPUState* s, uint32_t data) {
  const uint32_t v = data & 0xFFFF;
  if (!voice_ok(v)) return;
  const bool took_lock = s->lock_flag[v].load() == 0;
  if (took_lock) voice_set_lock_flag(s, v, true);
  // Release reloads both counters from the low 12 bits of their own fields and puts both envelopes
  // in state 6. The active bit is not touched here.
  voice_field_set(s, v, kVdCounters, 0x0000FFFF, voice_field_get(s, v, kVdRelease, 0xFFF) * 16);
  voice_field_set(s, v, kVdState, 0xF0000000, 6);
  voice_field_set(s, v, kVdCounters, 0xFFFF0000, voice_field_get(s, v, kVdEnvF2, 0xFFF) * 16);
  voice_field_set(s, v, kVdState, 0x0F000000, 6);
  if (took_lock) voice_set_lock_flag(s, v, false);
}

float* hrtf_entry(MCPXAPUState* s) {
  // The current entry comes from the title unchecked; one outside the table names none.
  return s->hrtf_entry_index < kApuHrtfEntries ? s->hrtf_table[s->hrtf_entry_index] : nullptr;
}

}  // namespace

void apu_method(MCPXAPUState* s, uint32_t method, uint32_t data) {
  apu_reg_set(s, kApuLastMethod, method);
  apu_reg_set(s, kApuLastMethodData, data);
  const uint32_t cv = current_voice(s);

  // Descriptor words of the current voice: whole words and partial fields.
  struct Field {
    uint32_t method, offset, mask;
  };
  static constexpr Field kFields[] = {
      {0x300, kVdBins, 0xFFFFFFFF},   {0x304, kVdFormat, 0xFFFFFFFF}, {0x308, kVdEnvA0, 0xFFFFFFFF},
      {0x30C, kVdEnvA1, 0xFFFFFFFF},  {0x310, kVdEnvF0, 0xFFFFFFFF},  {0x314, kVdEnvF1, 0xFFFFFFFF},
      {0x318, kVdEnvF2, 0xFFFFFFFF},  {0x360, kVdVol0, 0xFFFFFFFF},   {0x364, kVdVol1, 0xFFFFFFFF},
      {0x368, kVdVol2, 0xFFFFFFFF},   {0x36C, kVdRelease, 0xFFFFFFFF}, {0x374, kVdFilter0, 0xFFFFFFFF},
      {0x378, kVdFilter1, 0xFFFFFFFF}, {0x3A0, kVdBase, 0x00FFFFFF},  {0x3A4, kVdLoop, 0x00FFFFFF},
      {0x3D8, kVdPosition, 0x00FFFFFF}, {0x3DC, kVdEnd, 0x00FFFFFF},
  };
  for (const Field& f : kFields) {
    if (f.method == method) {
      // A known field method ends here even when the current voice is out of range; the write is
      // then dropped.
      if (voice_ok(cv)) voice_field_set(s, cv, f.offset, f.mask, data);
      return;
    }
  }

  if (method >= 0x200 && method <= 0x27C && (method & 3) == 0) {
    s->submix_headroom[(method - 0x200) / 4] = data & 7;
    return;
  }
  if (method >= 0x400 && method <= 0x438 && (method & 3) == 0) {
    float* e = hrtf_entry(s);
    if (e == nullptr) return;
    // Each method carries four signed bytes, two for each half of the entry. Method 0x404 gives n
    // = 1 and fills e[2], e[33], e[3] and e[34]; 0x43C supplies the last pair, e[30] and e[61].
    const int n = static_cast<int>(method - 0x400) / 4;
    e[2 * n] = static_cast<int8_t>(data & 0xFF) / 128.0f;
    e[31 + 2 * n] = static_cast<int8_t>((data >> 8) & 0xFF) / 128.0f;
    e[2 * n + 1] = static_cast<int8_t>((data >> 16) & 0xFF) / 128.0f;
    e[31 + 2 * n + 1] = static_cast<int8_t>(data >> 24) / 128.0f;
    return;
  }
  if (method >= 0x600 && method <= 0x803) {
    // The method's offset is added to an 8-byte entry index: with index 2, method 0x604 writes at
    // the base plus 20.
    apu_phys_write32(s, apu_reg(s, kApuSslBase) + s->ssl_index * 8 + (method - 0x600), data);
    return;
  }

  switch (method) {
    case 0x120: apu_reg_set(s, kApuAntecedentVoice, data); return;
    case 0x124: voice_on(s, data); return;
    case 0x128:
      if (voice_ok(data & 0xFFFF)) voice_off(s, data & 0xFFFF);
      return;
    case 0x12C: voice_release(s, data); return;
    case 0x140:
      if (voice_ok(data & 0xFFFF)) voice_field_set(s, data & 0xFFFF, kVdState, kVsPaused, (data >> 18) & 1);
      return;
    case 0x160: s->hrtf_entry_index = data & 0xFFFF; return;
    case 0x190: s->ssl_index = data; return;
    case 0x280: s->hrtf_headroom = data & 7; return;
    case 0x2C0:
      for (int i = 0; i < 4; ++i) s->hrtf_bins[i] = (data >> (8 * i)) & 31;
      return;
    case 0x2F8: apu_reg_set(s, kApuCurrentVoice, data); return;
    case 0x2FC:
      if (voice_ok(cv)) voice_set_lock_flag(s, cv, (data & 1) != 0);
      return;
    case 0x31C: {
      if (!voice_ok(cv)) return;
      voice_field_set(s, cv, kVdHrtf, 0xFFFF, data & 0xFFFF);
      const uint32_t entry = data & 0xFFFF;
      // The descriptor keeps whatever entry number was written, but coefficients are loaded only
      // for an entry inside the table.
      if (apu_reg(s, kApuCurrentVoice) < kApuHrtfVoices && entry != 0xFFFF && entry < kApuHrtfEntries)
        hrtf_load_entry(&s->hrtf[apu_reg(s, kApuCurrentVoice)], s->hrtf_table[entry]);
      return;
    }
    case 0x320:
      if (voice_ok(cv)) {
        s->stream[cv].base[0] = data >> 8;
        s->stream[cv].count[0] = data & 0xFF;
      }
      return;
    case 0x35C:
      if (voice_ok(cv)) {
        s->stream[cv].base[1] = data >> 8;
        s->stream[cv].count[1] = data & 0xFF;
      }
      return;
    case 0x37C:
      // Only the upper half changes, because the lower half holds the link to the next voice.
      if (voice_ok(cv)) voice_field_set(s, cv, kVdLink, 0xFFFF0000, data >> 16);
      return;
    case 0x43C: {
      float* e = hrtf_entry(s);
      if (e == nullptr) return;
      e[30] = static_cast<int8_t>(data & 0xFF) / 128.0f;
      e[61] = static_cast<int8_t>((data >> 8) & 0xFF) / 128.0f;
      e[62] = static_cast<int16_t>(data >> 16) / 512.0f;
      return;
    }
    case 0x804: s->in_sge_index = data; return;
    case 0x808:
      // Entries are 8 bytes apart and the low 12 bits are cleared, leaving a 4 KB page address.
      // Method 0x1808 shares the base register but has its own index.
      apu_phys_write32(s, apu_reg(s, kApuSgeBase) + s->in_sge_index * 8, data & 0xFFFFF000);
      return;
    case 0x1800: s->out_sge_index = data; return;
    case 0x1808:
      apu_phys_write32(s, apu_reg(s, kApuSgeBase) + s->out_sge_index * 8, data & 0xFFFFF000);
      return;
    case 0x8000:
      if (apu_reg(s, kApuFeTrapEnable) & (1u << 15)) {
        s->regs[kApuFectl].fetch_or(0xFE0);
        apu_raise(s, kApuIntFeTrap);
        apu_counters().fe_traps.fetch_add(1);
      }
      return;
    default:
      return;
  }
}
