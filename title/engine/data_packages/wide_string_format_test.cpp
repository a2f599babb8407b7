#include <string>
#include <vector>

#include "title/engine/core/fake_title_heap.h"
#include "title/engine/data_packages/wide_string.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"

namespace wide_string_format_test {

constexpr uint32_t kS = 0x3220000;       // the string handle
constexpr uint32_t kFormat = 0x3210000;  // the format text
constexpr uint32_t kArg = 0x3211000;     // a string argument

class WideStringFormatTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The title's case tables as a printf reads its units: 'h', 'l', 'I', 'L' are size modifiers;
    // 'c', 'C' single characters and 's', 'S' strings; the integers and 'p' 4-byte numbers, the
    // floating conversions 8-byte numbers, 'n' a pointer that prints nothing.
    put_words(guest_data::WideString_Format_JumpTable,
              {guest_addr::WideString_Format_Entry1CAC54, guest_addr::WideString_Format_Entry1CAC51});
    for (uint16_t u = 'F'; u <= 'l'; ++u) {
      bool modifier = u == 'h' || u == 'l' || u == 'I' || u == 'L';
      st8(guest_data::WideString_Format_CaseIndex + (u - 'F'), modifier ? 1 : 0);
    }
    put_words(guest_data::WideString_Format_JumpTable1CAE48,
              {guest_addr::WideString_Format_Entry1CACED, guest_addr::WideString_Format_Entry1CAC71,
               guest_addr::WideString_Format_Entry1CAC7E});
    for (uint16_t u = 'C'; u <= 's'; ++u) {
      uint8_t k = (u == 'c' || u == 'C') ? 1 : (u == 's' || u == 'S') ? 2 : 0;
      st8(guest_data::WideString_Format_CaseIndex1CAE54 + (u - 'C'), k);
    }
    put_words(guest_data::WideString_Format_JumpTable1CAE88,
              {guest_addr::WideString_Format_Entry1CAD9A, guest_addr::WideString_Format_Entry1CAD0A,
               guest_addr::WideString_Format_Entry1CAD39, guest_addr::WideString_Format_Entry1CAD6A,
               guest_addr::WideString_Format_Entry1CAD97});
    for (uint16_t u = 'G'; u <= 'x'; ++u) {
      std::u16string ints = u"diouxX", floats = u"eEfgG";
      uint8_t k = ints.find(static_cast<char16_t>(u)) != std::u16string::npos      ? 1
                  : floats.find(static_cast<char16_t>(u)) != std::u16string::npos ? 2
                  : u == 'p'                                                      ? 3
                  : u == 'n'                                                      ? 4
                                                                                  : 0;
      st8(guest_data::WideString_Format_CaseIndex1CAE9C + (u - 'G'), k);
    }
    // The format engine writes "out" and answers 3.
    vformat_ = &fake(guest_addr::WideFormat_VSprintf, "WideVFormat").does(
        [](GuestContext& g, const FakeCall& k) {
          const char16_t out[] = u"out";
          for (uint32_t i = 0; i < 4; ++i) st16(k.args[0] + 2 * i, out[i]);
          g.g_eax = 3;
        });
  }
  void put_wide(uint32_t at, const std::u16string& s) {
    for (size_t i = 0; i < s.size(); ++i) st16(at + 2 * static_cast<uint32_t>(i), s[i]);
    st16(at + 2 * static_cast<uint32_t>(s.size()), 0);
  }
  // The room the estimate asked for (the stored length of a fresh string after the grow).
  template <class... A>
  uint32_t estimate(const std::u16string& format, A... values) {
    st32(kS, 0);
    put_wide(kFormat, format);
    auto& grow = fake(guest_addr::WideString_Grow, "Grow").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          uint32_t block = heap_.alloc(16 + 2 * 1000);
          put_words(block, {1, 1000u << 16});
          st32(kS, block + 16);
          (void)k;
        });
    c.call_cdecl(kTestReturn, WideString_Format, kS, kFormat, values...);
    uint32_t need = grow.count() == 1 ? grow.call(0).args[0] : 0xFFFFFFFF;
    if (ld32(kS) != 0) heap_.free(ld32(kS) - 16);
    return need;
  }
  FakeGuestFunction* vformat_ = nullptr;
};

TEST_F(WideStringFormatTest, EstimatesOfPlainTextAndNumbers) {
  EXPECT_EQ(estimate(u""), 1u);
  EXPECT_EQ(estimate(u"ab%%c"), 5u);          // 4, and the terminator
  EXPECT_EQ(estimate(u"%d", 7u), 33u);
  EXPECT_EQ(estimate(u"%40d", 7u), 41u);
  EXPECT_EQ(estimate(u"%5.3d", 7u), 33u);
  EXPECT_EQ(estimate(u"%30.5x", 7u), 36u);
  EXPECT_EQ(estimate(u"%f", 0u, 0u), 129u);
  EXPECT_EQ(estimate(u"%100.40f", 0u, 0u), 141u);
  EXPECT_EQ(estimate(u"%ld", 7u), 33u);       // 'l' stepped over
  EXPECT_EQ(estimate(u"%#x", 7u), 35u);       // '#' adds 2
  EXPECT_EQ(estimate(u"%#s", kArg), 0u + 1 + 2 + 1);
  EXPECT_EQ(estimate(u"%n", 0u), 1u);
  EXPECT_EQ(estimate(u"%k"), 1u);             // no conversion: nothing
  EXPECT_EQ(estimate(u"%-+ 08d", 7u), 33u);   // flags change nothing
}

TEST_F(WideStringFormatTest, EstimatesOfCharactersAndStrings) {
  put_wide(kArg, u"hello");
  EXPECT_EQ(estimate(u"%s", kArg), 6u);
  EXPECT_EQ(estimate(u"%10s", kArg), 11u);
  EXPECT_EQ(estimate(u"%.2s", kArg), 3u);
  EXPECT_EQ(estimate(u"%10.2s", kArg), 3u);   // width first, then precision
  put_wide(kArg, u"");
  EXPECT_EQ(estimate(u"%s", kArg), 2u);       // at least 1
  EXPECT_EQ(estimate(u"%c", 65u), 3u);
  // Width and precision from the arguments; a '*' width of 0 lets digits set it.
  put_wide(kArg, u"abc");
  EXPECT_EQ(estimate(u"%*s", 9u, kArg), 10u);
  EXPECT_EQ(estimate(u"%*12s", 0u, kArg), 13u);
  EXPECT_EQ(estimate(u"%.*s", 1u, kArg), 2u);
  EXPECT_EQ(estimate(u"x%sy%dz", kArg, 5u), 1u + 3 + 1 + 32 + 1 + 1);
}

// A format that ends inside a conversion stops the scan at its terminator.
TEST_F(WideStringFormatTest, FormatEndingInsideAConversion) {
  EXPECT_EQ(estimate(u"ab%"), 3u);
  EXPECT_EQ(estimate(u"ab%-5"), 3u);
  EXPECT_EQ(estimate(u"ab%.3l"), 3u);
}

TEST_F(WideStringFormatTest, FormatsAndStoresTheScannedLength) {
  put_wide(kFormat, u"%d");
  st32(kS, 0);
  c.call_cdecl(kTestReturn, WideString_Format, kS, kFormat, 42u);
  EXPECT_EQ(c.ax(), 3u);
  uint32_t data = ld32(kS);
  ASSERT_NE(data, 0u);
  EXPECT_EQ(ld16(data - 16 + 6), 56u);  // room for 33 units
  EXPECT_EQ(ld16(data - 16 + 4), 3u);   // the scanned length, not the estimate
  ASSERT_EQ(vformat_->count(), 1u);
  EXPECT_EQ(vformat_->call(0).args[0], data);
  EXPECT_EQ(vformat_->call(0).args[1], kFormat);
  EXPECT_EQ(ld32(vformat_->call(0).args[2]), 42u);  // the first value
  // A stored length above the estimate is kept as the need: the buffer stays.
  st16(data - 16 + 4, 40);
  put_wide(kFormat, u"x");
  c.call_cdecl(kTestReturn, WideString_Format, kS, kFormat);
  EXPECT_EQ(ld32(kS), data);
  heap_.free(data - 16);
}

// Without room the string is not formatted into.
TEST_F(WideStringFormatTest, NoBufferNoFormatting) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  put_wide(kFormat, u"%d");
  st32(kS, 0);
  c.g_eax = 0xFFFFFFFF;
  c.call_cdecl(kTestReturn, WideString_Format, kS, kFormat, 1u);
  EXPECT_EQ(c.ax(), 0u);
  EXPECT_EQ(vformat_->count(), 0u);
}

}  // namespace wide_string_format_test
