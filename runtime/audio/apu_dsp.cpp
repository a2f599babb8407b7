// The DSP stubs: the GP and EP run nothing; the command words the title leaves for the GP are
// acknowledged (cleared) by the APU thread so that the title's waits end.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/audio/apu.h"
#include "runtime/core/env_switches.h"

namespace {

// Finds command words in guest memory and clears the non-zero ones, either through the page that
// GPSADDR leads to or at addresses listed in the environment. apu_dsp_init resets the doorbell
// state; apu_dsp_doorbell_ack then runs configure if the state is pending, and later calls reuse
// the stored mode and list.
constexpr uint32_t kDoorbellOffset = 0x810;

// Unset, empty or "auto" selects the automatic mode, "0" or "off" leaves both modes idle, and
// other text is read as a comma-separated list. For 4096,0,8192 the zero is dropped and count ends
// at 2.
void configure(ApuDoorbells& bell) {
  bell.pending = false;
  const char* v = env_text(EnvSwitch::kApuDspAck);
  if (v == nullptr || v[0] == '\0' || std::strcmp(v, "auto") == 0) {
    bell.auto_mode = true;
    std::fprintf(stderr, "[APU] DSP doorbell ack: auto (GP scratch page 0 + 0x%X, from GPSADDR)\n",
                 kDoorbellOffset);
    return;
  }
  if (std::strcmp(v, "0") == 0 || std::strcmp(v, "off") == 0) return;
  char text[256];
  std::strncpy(text, v, 255);
  // strncpy adds no terminator when the text fills all 255 characters.
  text[255] = '\0';
  const char* p = text;
  while (bell.count < kApuDoorbellAddresses) {
    const char* end = p;
    const uint32_t a = env_parse_u32(p, &end);
    if (end == p) break;
    if (a != 0) bell.address[bell.count++] = a;
    if (*end != ',') break;
    p = end + 1;
  }
  if (bell.count > 0)
    std::fprintf(stderr, "[APU] DSP doorbell ack: %d address(es), first 0x%08X\n", bell.count,
                 bell.address[0]);
}

}  // namespace

void apu_dsp_init(MCPXAPUState* s) {
  s->bell = ApuDoorbells{};
  s->gp_stub = std::calloc(1, 4096);
  s->ep_stub = std::calloc(1, 4096);
  std::fprintf(stderr, "[APU] DSP GP/EP initialized (STUBBED - passthrough mode)\n");
}

void apu_dsp_doorbell_ack(MCPXAPUState* s) {
  ApuDoorbells& bell = s->bell;
  if (bell.pending) configure(bell);
  if (s->ram == nullptr) return;
  if (bell.auto_mode) {
    const uint32_t g = apu_reg(s, kApuGpsAddr);
    if (g != 0) {
      const uint32_t p = apu_phys_read32(s, g);
      // Only a non-zero, page-aligned entry is followed: 0x00123000 puts the doorbell at
      // 0x00123810.
      if (p != 0 && (p & 0xFFF) == 0) {
        // last_page only keeps the log to one line per change of page; the doorbell is polled
        // either way.
        if (p != bell.last_page) {
          bell.last_page = p;
          std::fprintf(stderr,
                       "[APU] DSP doorbell: GP scratch SGE table 0x%08X maps page 0x%08X (%s); "
                       "doorbell at physical 0x%08X\n",
                       g, p, apu_phys_region_name(p), p + kDoorbellOffset);
        }
        const uint32_t cmd = apu_phys_read32(s, p + kDoorbellOffset);
        if (cmd != 0) {
          if (++bell.auto_acked <= 3)
            std::fprintf(stderr, "[APU] DSP doorbell (auto): command 0x%08X acknowledged\n", cmd);
          apu_phys_write32(s, p + kDoorbellOffset, 0);
        }
      }
    }
  }
  for (int i = 0; i < bell.count; ++i) {
    const uint32_t a = bell.address[i];
    // Listed addresses are offsets from s->ram, not physical ones as above. One that fails the
    // check is skipped for this call and tried again on the next.
    if (s->guest_ok != nullptr && !s->guest_ok(a, 4)) continue;
    uint32_t cmd;
    std::memcpy(&cmd, s->ram + a, 4);
    if (cmd == 0) continue;
    if (++bell.acked[i] <= 3)
      std::fprintf(stderr, "[APU] DSP doorbell 0x%08X: command 0x%08X acknowledged\n", a, cmd);
    const uint32_t zero = 0;
    std::memcpy(s->ram + a, &zero, 4);
  }
}
