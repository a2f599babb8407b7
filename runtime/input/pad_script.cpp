#include "runtime/input/pad_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/env_switches.h"
#include "runtime/input/pad_state.h"

namespace {

PadScriptStep s_steps[kPadScriptMaxSteps];
int s_count = -1;
bool s_clock_started = false;
uint64_t s_clock_base = 0;

int s_live_state = -1;  // -1 not read, 0 none, 1 a file
std::string s_live_path;
long s_live_offset = 0;
std::string s_live_line;
bool s_live_polled = false;
uint32_t s_live_last = 0;
uint32_t s_busy_until[4] = {};

int s_press_state = -1;
uint8_t s_press_mask = 0;
uint32_t s_press_period = 2000, s_press_hold = 250;
uint64_t s_press_start = 0;

uint64_t tick() {
  PadHostOps& ops = pad_host_ops();
  return ops.tick_ms != nullptr ? ops.tick_ms() : 0;
}

bool separator(char c) { return c == ',' || c == '\t' || c == ' ' || c == '\r' || c == '\n'; }
bool name_end(char c) {
  return c == '\0' || c == '+' || c == ':' || c == ',' || c == '\r' || c == '\n' || c == ' ';
}

// An unsigned number with its base from the prefix; false when no digit was read.
bool read_number(const char*& p, uint32_t* out) {
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(p, &end, 0);
  if (end == p) return false;
  *out = static_cast<uint32_t>(v);
  p = end;
  return true;
}

const char* const kNames[3][8] = {
    {"up", "down", "left", "right", "start", "back", "lthumb", "rthumb"},
    {"a", "b", "x", "y", "black", "white", "lt", "rt"},
    {"lleft", "lright", "lup", "ldown", "rleft", "rright", "rup", "rdown"},
};

void put16(uint8_t* report, int offset, int16_t v) {
  report[offset] = static_cast<uint8_t>(v & 0xFF);
  report[offset + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

}  // namespace

bool pad_script_button(const char* name, size_t length, uint8_t* digital, uint8_t* analog,
                       uint8_t* stick) {
  uint8_t* fields[3] = {digital, analog, stick};
  for (int f = 0; f < 3; ++f) {
    for (int bit = 0; bit < 8; ++bit) {
      const char* n = kNames[f][bit];
      if (std::strlen(n) != length) continue;
      bool same = true;
      for (size_t i = 0; i < length && same; ++i) {
        same = std::tolower(static_cast<unsigned char>(name[i])) == n[i];
      }
      if (same) {
        *fields[f] = static_cast<uint8_t>(*fields[f] | (1u << bit));
        return true;
      }
    }
  }
  return false;
}

void pad_script_parse(const char* text) {
  if (s_count < 0) s_count = 0;
  const char* p = text;
  while (s_count < kPadScriptMaxSteps) {
    while (separator(*p)) ++p;
    if (*p == '\0') return;
    PadScriptStep step{};
    step.duration = 150;
    if (!read_number(p, &step.start) || *p != ':') {
      std::fprintf(stderr, "  PAD: script entry without <ms>: at \"%.20s\"\n", p);
      return;
    }
    ++p;
    if ((p[0] == 'P' || p[0] == 'p') && p[1] >= '1' && p[1] <= '4' && p[2] == '-') {
      step.pad = static_cast<uint8_t>(p[1] - '1');
      p += 3;
    }
    for (;;) {
      const char* start = p;
      while (!name_end(*p)) ++p;
      const size_t length = static_cast<size_t>(p - start);
      if (!pad_script_button(start, length, &step.digital, &step.analog, &step.stick)) {
        std::fprintf(stderr, "  PAD: unknown button \"%.*s\"\n", static_cast<int>(length), start);
      }
      if (*p != '+') break;
      ++p;
    }
    if (*p == ':') {
      ++p;
      uint32_t d = 0;
      if (read_number(p, &d)) step.duration = d;
    }
    s_steps[s_count++] = step;
    if (*p == '\0') return;
  }
}

void pad_script_load() {
  s_count = 0;
  const char* v = env_text(EnvSwitch::kPadScript);
  if (v == nullptr || v[0] == '\0') return;
  std::string text;
  if (v[0] == '@') {
    FILE* f = std::fopen(v + 1, "rb");
    if (f == nullptr) {
      std::fprintf(stderr, "  PAD: cannot open script %s\n", v + 1);
      return;
    }
    char buffer[16384];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    text.assign(buffer, n);
  } else {
    text = v;
  }
  pad_script_parse(text.c_str());
  std::fprintf(stderr, "  PAD: script of %d step(s)\n", s_count);
}

void pad_script_compact(uint32_t now) {
  int kept = 0;
  for (int i = 0; i < s_count; ++i) {
    if (now < s_steps[i].start + s_steps[i].duration) s_steps[kept++] = s_steps[i];
  }
  s_count = kept;
}

void pad_live_poll(uint32_t now) {
  if (s_live_state < 0) {
    const char* v = env_text(EnvSwitch::kPadLive);
    s_live_state = v != nullptr && v[0] != '\0' ? 1 : 0;
    if (s_live_state == 1) {
      s_live_path = v;
      std::fprintf(stderr, "  PAD: live input from %s\n", v);
    }
  }
  if (s_live_state != 1) return;
  if (s_live_polled && now - s_live_last < 50) return;
  s_live_polled = true;
  s_live_last = now;
  FILE* f = std::fopen(s_live_path.c_str(), "rb");
  if (f == nullptr) return;
  if (std::fseek(f, s_live_offset, SEEK_SET) != 0) {
    std::fclose(f);
    return;
  }
  if (s_count < 0) s_count = 0;
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    ++s_live_offset;
    if (c != '\r' && c != '\n') {
      if (s_live_line.size() <= 510) s_live_line.push_back(static_cast<char>(c));
      continue;
    }
    if (s_live_line.empty()) continue;
    const std::string& line = s_live_line;
    int pad = 0;
    if (line.size() >= 3 && (line[0] == 'P' || line[0] == 'p') && line[1] >= '1' &&
        line[1] <= '4' && line[2] == '-') {
      pad = line[1] - '1';
    }
    const uint32_t start = now > s_busy_until[pad] ? now : s_busy_until[pad];
    if (s_count > 254) pad_script_compact(now);
    const std::string entry = std::to_string(start) + ":" + line;
    pad_script_parse(entry.c_str());
    if (s_count > 0) s_busy_until[pad] = start + s_steps[s_count - 1].duration + 200;
    std::fprintf(stderr, "  PAD: live \"%s\" at t=%lu ms\n", line.c_str(),
                 static_cast<unsigned long>(start));
    s_live_line.clear();
  }
  std::fclose(f);
}

void pad_script_apply(int pad, uint8_t* report) {
  if (s_count == -1) pad_script_load();
  const uint64_t t = tick();
  if (!s_clock_started) {
    s_clock_started = true;
    s_clock_base = t;
  }
  const uint32_t now = static_cast<uint32_t>(t - s_clock_base);
  pad_live_poll(now);
  for (int i = 0; i < s_count; ++i) {
    PadScriptStep& s = s_steps[i];
    if (s.pad != pad || now < s.start || now >= s.start + s.duration) continue;
    if (!s.announced) {
      std::fprintf(stderr, "  PAD: t=%lu ms step %d (digital 0x%02X analog 0x%02X)\n",
                   static_cast<unsigned long>(now), i, s.digital, s.analog);
      s.announced = 1;
    }
    report[2] |= s.digital;
    for (int k = 0; k < 8; ++k) {
      if (s.analog & (1u << k)) report[4 + k] = 255;
    }
    static const struct {
      int offset;
      int16_t value;
    } kStick[8] = {{12, -32767}, {12, 32767}, {14, 32767}, {14, -32767},
                   {16, -32767}, {16, 32767}, {18, 32767}, {18, -32767}};
    for (int k = 0; k < 8; ++k) {
      if (s.stick & (1u << k)) put16(report, kStick[k].offset, kStick[k].value);
    }
  }
}

uint8_t pad_press_mask() {
  if (s_press_state < 0) {
    s_press_state = 0;
    const char* v = env_text(EnvSwitch::kPadPress);
    if (v != nullptr && v[0] != '\0') {
      uint32_t numbers[3] = {};
      int n = 0;
      const char* p = v;
      while (n < 3) {
        char* end = nullptr;
        const unsigned long x = std::strtoul(p, &end, 0);
        if (end == p) break;
        numbers[n++] = static_cast<uint32_t>(x);
        p = end;
        if (*p != ',') break;
        ++p;
      }
      s_press_mask = static_cast<uint8_t>(n >= 1 ? numbers[0] & 0xFF : 0);
      s_press_period = n >= 2 && numbers[1] != 0 ? numbers[1] : 2000;
      s_press_hold = n >= 3 ? numbers[2] : 250;
      if (s_press_hold == 0 || s_press_hold >= s_press_period) s_press_hold = s_press_period / 4;
      if (s_press_mask != 0) {
        s_press_state = 1;
        s_press_start = tick();
        std::fprintf(stderr, "  PAD: synthesising button mask 0x%02X for %u ms every %u ms\n",
                     s_press_mask, s_press_hold, s_press_period);
      }
    }
  }
  if (s_press_state != 1) return 0;
  return (tick() - s_press_start) % s_press_period < s_press_hold ? s_press_mask : 0;
}

int pad_script_step_count() { return s_count; }
const PadScriptStep* pad_script_steps() { return s_steps; }

void pad_script_reset() {
  s_count = -1;
  s_clock_started = false;
  s_live_state = -1;
  s_live_path.clear();
  s_live_offset = 0;
  s_live_line.clear();
  s_live_polled = false;
  s_live_last = 0;
  for (auto& b : s_busy_until) b = 0;
  s_press_state = -1;
  s_press_mask = 0;
}
