// The environment switches' table and its accessors.
#include "runtime/core/env_switches.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "runtime/core/testing/test_env.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Windows' C runtime cannot hold an empty value (setting one removes the variable).
bool holds(const char* value) {
#ifdef _WIN32
  return value == nullptr || value[0] != '\0';
#else
  (void)value;
  return true;
#endif
}

const char* shown(const char* value) { return value != nullptr ? value : "(unset)"; }

class EnvSwitchesTest : public ::testing::Test {
 protected:
  void set(EnvSwitch s, const char* value) {
    test_setenv(env_name(s), value);
    touched_.insert(s);
  }
  void TearDown() override {
    for (EnvSwitch s : touched_) test_setenv(env_name(s), nullptr);
  }
  std::set<EnvSwitch> touched_;
};

TEST(EnvSwitchTable, EntriesAreWellFormed) {
  std::set<std::string> names;
  for (const EnvSwitchInfo& e : kEnvSwitches) {
    const std::string name = e.name;
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "named twice";
    EXPECT_TRUE(name.rfind("RECOMP_", 0) == 0 || name.rfind("XBOX_", 0) == 0 ||
                name == "LOCALAPPDATA");
    // One line each in the tables of docs/switches.md.
    for (const char* text : {e.shown_default, e.what}) {
      ASSERT_NE(text, nullptr);
      EXPECT_NE(text[0], '\0');
      EXPECT_EQ(std::strpbrk(text, "|\n<>"), nullptr) << text;
    }
    const bool number = e.read == EnvRead::kDecimal || e.read == EnvRead::kAuto ||
                        e.read == EnvRead::kAutoU32 || e.read == EnvRead::kReal;
    switch (e.type) {
      case EnvType::kInteger:
        EXPECT_TRUE(number && e.read != EnvRead::kReal);
        break;
      case EnvType::kNumber:
        EXPECT_EQ(e.read, EnvRead::kReal);
        break;
      case EnvType::kPath:
      case EnvType::kList:
        EXPECT_EQ(e.read, EnvRead::kText);
        break;
      case EnvType::kFlag:
        EXPECT_NE(e.read, EnvRead::kText);
        break;
      case EnvType::kText:
        break;
    }
    // A default that falls back to itself must lie in the range.
    if (number && e.unset != nullptr) {
      const double v = std::strtod(e.unset, nullptr);
      EXPECT_GE(v, static_cast<double>(e.range.low));
      EXPECT_LE(v, static_cast<double>(e.range.high));
    }
  }
}

TEST_F(EnvSwitchesTest, FlagsReadByTheirRules) {
  struct Case {
    EnvSwitch s;
    const char* value;  // null: unset
    bool on;
  } cases[] = {
      // Present: any value, even "0" or an empty one.
      {EnvSwitch::kExtVma, nullptr, false},
      {EnvSwitch::kExtVma, "", true},
      {EnvSwitch::kExtVma, "0", true},
      // Not empty.
      {EnvSwitch::kWatchRaw, "", false},
      {EnvSwitch::kWatchRaw, "0", true},
      // Not empty and not beginning with '0'.
      {EnvSwitch::kUnimplTrap, nullptr, false},
      {EnvSwitch::kUnimplTrap, "", false},
      {EnvSwitch::kUnimplTrap, "00", false},
      {EnvSwitch::kUnimplTrap, "yes", true},
      // Not empty and not exactly "0".
      {EnvSwitch::kHeapReclaim, "", false},
      {EnvSwitch::kHeapReclaim, "0", false},
      {EnvSwitch::kHeapReclaim, "00", true},
      // Beginning with '1'.
      {EnvSwitch::kGuestLock, "1x", true},
      {EnvSwitch::kGuestLock, "yes", false},
      {EnvSwitch::kGuestLock, "", false},
      // A decimal number other than 0; the hexadecimal prefix stops the number at "0".
      {EnvSwitch::kDispatchGate, nullptr, false},
      {EnvSwitch::kDispatchGate, "2", true},
      {EnvSwitch::kDispatchGate, "0x10", false},
      {EnvSwitch::kDispatchGate, "abc", false},
      // The same, on unless a value reads 0.
      {EnvSwitch::kIrqSafePoints, nullptr, true},
      {EnvSwitch::kIrqSafePoints, "", true},
      {EnvSwitch::kIrqSafePoints, "0", false},
      {EnvSwitch::kIrqSafePoints, "abc", false},
      {EnvSwitch::kIrqSafePoints, " 7", true},
      // A number with the base from its prefix.
      {EnvSwitch::kContigAvoidImage, "0x10", true},
      {EnvSwitch::kContigAvoidImage, "00", false},
      {EnvSwitch::kContigAvoidImage, "", false},
  };
  for (const Case& c : cases) {
    if (!holds(c.value)) continue;
    set(c.s, c.value);
    EXPECT_EQ(env_flag(c.s), c.on) << env_name(c.s) << "=" << shown(c.value);
  }
}

TEST_F(EnvSwitchesTest, NumbersReadWithDefaultsAndRanges) {
  struct Case {
    EnvSwitch s;
    const char* value;
    int64_t expected;
  } cases[] = {
      // Unset and empty take the default; an empty value that counts as a value reads 0.
      {EnvSwitch::kKernelLogBudget, nullptr, 200},
      {EnvSwitch::kKernelLogBudget, "", 0},
      {EnvSwitch::kKernelLogBudget, "0x10", 16},
      {EnvSwitch::kKernelLogBudget, "010", 8},
      {EnvSwitch::kKernelLogBudget, "junk", 0},
      {EnvSwitch::kKernelLogBudget, "-5", 0},  // clamped
      {EnvSwitch::kKernelLogBudget, "99999999999", kEnvInt32Max},
      {EnvSwitch::kLanguage, nullptr, 1},
      {EnvSwitch::kLanguage, "", 1},
      {EnvSwitch::kLanguage, "12", 1},  // outside: the default
      {EnvSwitch::kLanguage, "0", 1},
      {EnvSwitch::kLanguage, "0x9", 9},
      {EnvSwitch::kGuestQuantum, nullptr, 4},
      {EnvSwitch::kGuestQuantum, "", 0},
      {EnvSwitch::kGuestQuantum, "-5", 4},
      {EnvSwitch::kGuestQuantum, "0x10", 0},  // decimal: the number ends at "x"
      {EnvSwitch::kGuestQuantum, "12ms", 12},
      // Milliseconds kept in nanoseconds: above the most that fit, the default.
      {EnvSwitch::kGuestQuantum, "9223372036854", kEnvMsInNsMax},
      {EnvSwitch::kGuestQuantum, "9223372036855", 4},
      {EnvSwitch::kGuestQuantum, "99999999999999999999", 4},
      {EnvSwitch::kXboxLogLevel, nullptr, 2},
      {EnvSwitch::kXboxLogLevel, " 3x", 3},
      {EnvSwitch::kXboxLogLevel, "9", 4},
      {EnvSwitch::kXboxLogLevel, "-3", 0},
      {EnvSwitch::kXboxLogLevel, "99999999999999999999", 4},
      // 32-bit unsigned, as the Windows C runtime's strtoul reads it.
      {EnvSwitch::kKernelWatch, nullptr, 0},
      {EnvSwitch::kKernelWatch, "196608", 0x30000},
      {EnvSwitch::kKernelWatch, "0x100000000", 0xFFFFFFFF},
      {EnvSwitch::kKernelWatch, "-1", 0xFFFFFFFF},
      {EnvSwitch::kIrqSafeMs, nullptr, 250},
      {EnvSwitch::kIrqSafeMs, "", 250},
      {EnvSwitch::kIrqSafeMs, "0x64", 100},
  };
  for (const Case& c : cases) {
    if (!holds(c.value)) continue;
    set(c.s, c.value);
    EXPECT_EQ(env_int(c.s), c.expected) << env_name(c.s) << "=" << shown(c.value);
  }
}

TEST_F(EnvSwitchesTest, RealNumbers) {
  struct Case {
    const char* value;
    double ms;
  } cases[] = {{nullptr, 0}, {"", 1}, {"0.5", 0.5}, {"-2", 0}, {"abc", 0}, {"3", 3},
               // Milliseconds kept in nanoseconds: clamped to the most that fit; "nan", which no
               // range holds, is the default.
               {"1e13", static_cast<double>(kEnvMsInNsMax)},
               {"9223372036854", static_cast<double>(kEnvMsInNsMax)},
               {"inf", static_cast<double>(kEnvMsInNsMax)}, {"nan", 0}};
  for (const Case& c : cases) {
    if (!holds(c.value)) continue;
    set(EnvSwitch::kGuestCpuTrace, c.value);
    EXPECT_EQ(env_real(EnvSwitch::kGuestCpuTrace), c.ms) << shown(c.value);
  }
}

TEST_F(EnvSwitchesTest, TextWithDefaultsAndEmptyValues) {
  struct Case {
    EnvSwitch s;
    const char* value;
    const char* expected;  // null: no value
  } cases[] = {
      {EnvSwitch::kXboxKernelLog, nullptr, "xbox_kernel.log"},
      {EnvSwitch::kXboxKernelLog, "", "xbox_kernel.log"},
      {EnvSwitch::kXboxKernelLog, "k.log", "k.log"},
      {EnvSwitch::kCmdline, nullptr, nullptr},
      {EnvSwitch::kCmdline, "", nullptr},
      {EnvSwitch::kCmdline, "-level 3", "-level 3"},
      {EnvSwitch::kVblank, nullptr, nullptr},
      {EnvSwitch::kVblank, "", ""},  // an empty value is a value: a tick
      {EnvSwitch::kCsTraceCrt, "", ""},
  };
  for (const Case& c : cases) {
    if (!holds(c.value)) continue;
    set(c.s, c.value);
    const char* got = env_text(c.s);
    if (c.expected == nullptr) {
      EXPECT_EQ(got, nullptr) << env_name(c.s) << "=" << shown(c.value);
    } else {
      ASSERT_NE(got, nullptr) << env_name(c.s) << "=" << shown(c.value);
      EXPECT_STREQ(got, c.expected) << env_name(c.s) << "=" << shown(c.value);
    }
    EXPECT_EQ(env_set(c.s), c.value != nullptr) << env_name(c.s) << "=" << shown(c.value);
  }
}

#ifdef _WIN32
// Paths outside the ANSI code page reach the readers that need them as UTF-16.
TEST_F(EnvSwitchesTest, WideValuesOfPaths) {
  touched_.insert(EnvSwitch::kSaveDir);
  const wchar_t value[] = L"C:\\Spielst\u00e4nde\\\u4fdd\u5b58";
  ASSERT_TRUE(SetEnvironmentVariableW(L"RECOMP_SAVE_DIR", value));
  wchar_t buffer[64];
  const uint32_t n = env_wide(EnvSwitch::kSaveDir, buffer, 64);
  EXPECT_EQ(n, std::wcslen(value));
  EXPECT_EQ(std::wstring(buffer), value);
  // Too small: the size it needs, with the terminator.
  EXPECT_EQ(env_wide(EnvSwitch::kSaveDir, buffer, 4), std::wcslen(value) + 1);
  SetEnvironmentVariableW(L"RECOMP_SAVE_DIR", nullptr);
  EXPECT_EQ(env_wide(EnvSwitch::kSaveDir, buffer, 64), 0u);
}
#endif

}  // namespace
