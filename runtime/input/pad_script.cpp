/*
 * Turns text into timed steps and lays them over gamepad reports. Startup text and lines appended
 * to the live file go through one parser into the same step table, and pad_script_apply picks the
 * steps whose time window holds the current moment. It loads the script, starts the clock and
 * polls the file, in that order, before touching the report. The periodic press shares the record
 * but keeps its own start time and is only returned as a mask.
 */
#include "runtime/input/pad_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/env_switches.h"
#include "runtime/input/pad_state.h"

namespace {

uint64_t tick() {
  PadHostOps& ops = pad_host_ops();
  return ops.tick_ms != nullptr ? ops.tick_ms() : 0;
}

bool separator(char c) { return c == ',' || c == '\t' || c == ' ' || c == '\r' || c == '\n'; }
bool name_end(char c) {
  return c == '\0' || c == '+' || c == ':' || c == ',' || c == '\r' || c == '\n' || c == ' ';
}

// An unsigned number with its base from the prefix, as the Windows C runtime's strtoul reads it
// on every host (a value past 32 bits gives 0xFFFFFFFF); false when no digit was read.
bool read_number(const char*& p, uint32_t* out) {
  // strtoul would skip blanks and accept a sign, so the first character must be a digit; p moves
  // only when a number was read.
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  const char* end = nullptr;
  const uint32_t v = env_parse_u32(p, &end);
  if (end == p) return false;
  *out = v;
  p = end;
  return true;
}

// The moment a step ends, past 32 bits when its start plus its duration is.
uint64_t step_end(const PadScriptStep& s) { return uint64_t{s.start} + s.duration; }

// Rows follow the digital, analog and stick fields, columns are bit numbers, and the stick row
// shares its order with kStick. So "rup", row 2 column 6, sets stick bit 0x40 and puts 32767 at
// offset 18. Names here must be lower case, since only the input is folded.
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

PadScriptConfig pad_script_config_from_switches() {
  PadScriptConfig config;
  const auto text = [](EnvSwitch which) {
    const char* v = env_text(which);
    return std::string(v != nullptr ? v : "");
  };
  config.script = text(EnvSwitch::kPadScript);
  config.live_path = text(EnvSwitch::kPadLive);
  config.press = text(EnvSwitch::kPadPress);
  return config;
}

// Bits are added to what the fields hold, so "a+b" builds analog 0x03 over two calls. The name
// needs no terminator, as length bounds it.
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

// Appends to the table, so live lines join the loaded script. "1000:P2-a+up:300" becomes start
// 1000, pad 1, analog 0x01, digital 0x01, duration 300. A missing start time ends the parse but
// keeps the steps already added; an unknown button is reported and its step still stored.
void pad_script_parse(PadScript& script, const char* text) {
  if (script.count < 0) script.count = 0;
  const char* p = text;
  while (script.count < kPadScriptMaxSteps) {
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
    script.steps[script.count++] = step;
    if (*p == '\0') return;
  }
}

void pad_script_load(PadScript& script) {
  // Leaving -1 before anything can fail keeps pad_script_apply from retrying an empty or
  // unreadable script on every report.
  script.count = 0;
  const std::string& v = script.config.script;
  if (v.empty()) return;
  std::string text;
  if (v[0] == '@') {
    FILE* f = std::fopen(v.c_str() + 1, "rb");
    if (f == nullptr) {
      std::fprintf(stderr, "  PAD: cannot open script %s\n", v.c_str() + 1);
      return;
    }
    char buffer[16384];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    text.assign(buffer, n);
  } else {
    text = v;
  }
  pad_script_parse(script, text.c_str());
  std::fprintf(stderr, "  PAD: script of %d step(s)\n", script.count);
}

// Drops finished steps in place; waiting and running ones keep their order.
void pad_script_compact(PadScript& script, uint32_t now) {
  int kept = 0;
  for (int i = 0; i < script.count; ++i) {
    if (now < step_end(script.steps[i])) script.steps[kept++] = script.steps[i];
  }
  script.count = kept;
}

void pad_live_poll(PadScript& script, uint32_t now) {
  if (script.config.live_path.empty()) return;
  if (!script.live_announced) {
    script.live_announced = true;
    std::fprintf(stderr, "  PAD: live input from %s\n", script.config.live_path.c_str());
  }
  // Limits opening the file to once per 50 ms; live_polled lets the first poll through even at
  // time 0.
  if (script.live_polled && now - script.live_last < 50) return;
  script.live_polled = true;
  script.live_last = now;
  FILE* f = std::fopen(script.config.live_path.c_str(), "rb");
  if (f == nullptr) return;
  if (std::fseek(f, script.live_offset, SEEK_SET) != 0) {
    std::fclose(f);
    return;
  }
  if (script.count < 0) script.count = 0;
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    // Counting consumed bytes lets the next poll resume where this one stopped; a line still
    // lacking its newline waits in live_line.
    ++script.live_offset;
    if (c != '\r' && c != '\n') {
      if (script.live_line.size() <= 510) script.live_line.push_back(static_cast<char>(c));
      continue;
    }
    if (script.live_line.empty()) continue;
    const std::string& line = script.live_line;
    int pad = 0;
    if (line.size() >= 3 && (line[0] == 'P' || line[0] == 'p') && line[1] >= '1' &&
        line[1] <= '4' && line[2] == '-') {
      pad = line[1] - '1';
    }
    // Lines for one pad queue up instead of overlapping. At now = 1000 a line "a:300" starts at
    // 1000 and sets busy_until to 1000 + 300 + 200 = 1500, the earliest start for that pad's next
    // line.
    const uint32_t start = now > script.busy_until[pad] ? now : script.busy_until[pad];
    if (script.count > 254) pad_script_compact(script, now);
    const std::string entry = std::to_string(start) + ":" + line;
    pad_script_parse(script, entry.c_str());
    if (script.count > 0) {
      const uint64_t busy = uint64_t{start} + script.steps[script.count - 1].duration + 200;
      script.busy_until[pad] = busy < 0xFFFFFFFFu ? static_cast<uint32_t>(busy) : 0xFFFFFFFFu;
    }
    std::fprintf(stderr, "  PAD: live \"%s\" at t=%lu ms\n", line.c_str(),
                 static_cast<unsigned long>(start));
    script.live_line.clear();
  }
  std::fclose(f);
}

void pad_script_apply(PadScript& script, int pad, uint8_t* report) {
  if (script.count == -1) pad_script_load(script);
  const uint64_t t = tick();
  if (!script.clock_started) {
    script.clock_started = true;
    script.clock_base = t;
  }
  const uint32_t now = static_cast<uint32_t>(t - script.clock_base);
  pad_live_poll(script, now);
  for (int i = 0; i < script.count; ++i) {
    PadScriptStep& s = script.steps[i];
    // The end is exclusive: start 1000 with duration 150 covers 1000 to 1149.
    if (s.pad != pad || now < s.start || now >= step_end(s)) continue;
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
    // Higher bits and later steps overwrite the same axis, so lleft with lright ends at 32767.
    for (int k = 0; k < 8; ++k) {
      if (s.stick & (1u << k)) put16(report, kStick[k].offset, kStick[k].value);
    }
  }
}

// The setting is parsed on the first call only; press_state then stays 0 or 1.
uint8_t pad_press_mask(PadScript& script) {
  if (script.press_state < 0) {
    script.press_state = 0;
    const char* v = script.config.press.c_str();
    if (v[0] != '\0') {
      uint32_t numbers[3] = {};
      int n = 0;
      const char* p = v;
      while (n < 3) {
        const char* end = nullptr;
        const uint32_t x = env_parse_u32(p, &end);
        if (end == p) break;
        numbers[n++] = x;
        p = end;
        if (*p != ',') break;
        ++p;
      }
      script.press_mask = static_cast<uint8_t>(n >= 1 ? numbers[0] & 0xFF : 0);
      // A zero period falls back to 2000, which keeps the modulo below from dividing by zero.
      script.press_period = n >= 2 && numbers[1] != 0 ? numbers[1] : 2000;
      script.press_hold = n >= 3 ? numbers[2] : 250;
      // A hold as long as the period would never release the button: "1,1000,1000" gets a hold of
      // 250 instead.
      if (script.press_hold == 0 || script.press_hold >= script.press_period) {
        script.press_hold = script.press_period / 4;
      }
      if (script.press_mask != 0) {
        script.press_state = 1;
        script.press_start = tick();
        std::fprintf(stderr, "  PAD: synthesising button mask 0x%02X for %u ms every %u ms\n",
                     script.press_mask, script.press_hold, script.press_period);
      }
    }
  }
  if (script.press_state != 1) return 0;
  // With period 2000 and hold 250, 2100 ms after the start leaves 100, so the mask is on; 2300
  // leaves 300, so it is off.
  return (tick() - script.press_start) % script.press_period < script.press_hold ? script.press_mask : 0;
}
