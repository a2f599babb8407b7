// The DSP stubs: the GP and EP run nothing; the command words the title leaves for the GP are
// acknowledged (cleared) by the APU thread so that the title's waits end.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/audio/apu.h"
#include "runtime/core/env_switches.h"

namespace {

constexpr int kMaxAck = 8;
constexpr uint32_t kDoorbellOffset = 0x810;

struct DoorbellConfig {
  bool pending = true;
  bool auto_mode = false;
  int count = 0;
  uint32_t address[kMaxAck] = {};
  uint32_t acked[kMaxAck] = {};
  uint32_t auto_acked = 0;
  uint32_t last_page = 0;
};
DoorbellConfig g_bell;

void configure() {
  g_bell.pending = false;
  const char* v = env_text(EnvSwitch::kApuDspAck);
  if (v == nullptr || v[0] == '\0' || std::strcmp(v, "auto") == 0) {
    g_bell.auto_mode = true;
    std::fprintf(stderr, "[APU] DSP doorbell ack: auto (GP scratch page 0 + 0x%X, from GPSADDR)\n",
                 kDoorbellOffset);
    return;
  }
  if (std::strcmp(v, "0") == 0 || std::strcmp(v, "off") == 0) return;
  char text[256];
  std::strncpy(text, v, 255);
  text[255] = '\0';
  const char* p = text;
  while (g_bell.count < kMaxAck) {
    const char* end = p;
    const uint32_t a = env_parse_u32(p, &end);
    if (end == p) break;
    if (a != 0) g_bell.address[g_bell.count++] = a;
    if (*end != ',') break;
    p = end + 1;
  }
  if (g_bell.count > 0)
    std::fprintf(stderr, "[APU] DSP doorbell ack: %d address(es), first 0x%08X\n", g_bell.count,
                 g_bell.address[0]);
}

}  // namespace

void apu_dsp_init(MCPXAPUState* s) {
  g_bell = DoorbellConfig{};
  s->gp_stub = std::calloc(1, 4096);
  s->ep_stub = std::calloc(1, 4096);
  std::fprintf(stderr, "[APU] DSP GP/EP initialized (STUBBED - passthrough mode)\n");
}

void apu_dsp_reset_for_test() { g_bell = DoorbellConfig{}; }

void apu_dsp_doorbell_ack(MCPXAPUState* s) {
  if (g_bell.pending) configure();
  if (s->ram == nullptr) return;
  if (g_bell.auto_mode) {
    const uint32_t g = apu_reg(s, kApuGpsAddr);
    if (g != 0) {
      const uint32_t p = apu_phys_read32(s, g);
      if (p != 0 && (p & 0xFFF) == 0) {
        if (p != g_bell.last_page) {
          g_bell.last_page = p;
          std::fprintf(stderr,
                       "[APU] DSP doorbell: GP scratch SGE table 0x%08X maps page 0x%08X (%s); "
                       "doorbell at physical 0x%08X\n",
                       g, p, apu_phys_region_name(p), p + kDoorbellOffset);
        }
        const uint32_t cmd = apu_phys_read32(s, p + kDoorbellOffset);
        if (cmd != 0) {
          if (++g_bell.auto_acked <= 3)
            std::fprintf(stderr, "[APU] DSP doorbell (auto): command 0x%08X acknowledged\n", cmd);
          apu_phys_write32(s, p + kDoorbellOffset, 0);
        }
      }
    }
  }
  for (int i = 0; i < g_bell.count; ++i) {
    const uint32_t a = g_bell.address[i];
    if (s->guest_ok != nullptr && !s->guest_ok(a, 4)) continue;
    uint32_t cmd;
    std::memcpy(&cmd, s->ram + a, 4);
    if (cmd == 0) continue;
    if (++g_bell.acked[i] <= 3)
      std::fprintf(stderr, "[APU] DSP doorbell 0x%08X: command 0x%08X acknowledged\n", a, cmd);
    const uint32_t zero = 0;
    std::memcpy(s->ram + a, &zero, 4);
  }
}
