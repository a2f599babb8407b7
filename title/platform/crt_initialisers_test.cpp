#include "title/platform/crt_initialisers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_initialisers_test {

constexpr uint32_t kImageBase = 0x10000;
constexpr uint32_t kImageSize = 0x240000;
constexpr uint32_t kTable = 1u << 21;  // where the test's image holds the table

class CrtInitialisersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(CrtImage::kHeaders, CrtImage::kMagic);
    st32(CrtImage::kHeaders + CrtImage::kBaseAddress, kImageBase);
    st32(CrtImage::kHeaders + CrtImage::kSizeOfImage, kImageSize);
    for (uint32_t a : crt_initialiser_addresses()) {
      char name[16];
      std::snprintf(name, sizeof name, "init_%06X", a);
      names_.emplace_back(name);
    }
    for (size_t i = 0; i < names_.size(); ++i) {
      fake(crt_initialiser_addresses()[i], names_[i].c_str());
    }
  }
  std::string name_of(uint32_t a) {
    char name[16];
    std::snprintf(name, sizeof name, "init_%06X", a);
    return name;
  }
  // Runs the walk; answers what it reported.
  std::string run_walk() {
    testing::internal::CaptureStderr();
    EXPECT_EQ(call_std(Crt_RunInitialisers), 0);
    return testing::internal::GetCapturedStderr();
  }
  // The initialisers in an order unlike their addresses: odd ranks first, then even ones
  // backwards.
  std::vector<uint32_t> shuffled() {
    const std::vector<uint32_t>& all = crt_initialiser_addresses();
    std::vector<uint32_t> order;
    for (size_t i = 1; i < all.size(); i += 2) order.push_back(all[i]);
    for (size_t i = all.size(); i-- > 0;) {
      if (i % 2 == 0) order.push_back(all[i]);
    }
    return order;
  }
  void put_vector(uint32_t at, const std::vector<uint32_t>& words) {
    for (size_t i = 0; i < words.size(); ++i) st32(at + 4 * static_cast<uint32_t>(i), words[i]);
  }
  std::vector<std::string> names_;
};

TEST_F(CrtInitialisersTest, ThereAre154Initialisers) {
  const std::vector<uint32_t>& all = crt_initialiser_addresses();
  EXPECT_EQ(all.size(), CrtInit::kInitialiserCount);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

// Every initialiser runs once, in the order of the table, null words stepped over (the table's
// bounding zeros and one inside it).
TEST_F(CrtInitialisersTest, RunsEachInitialiserOnceInTheTablesOrder) {
  std::vector<uint32_t> order = shuffled();
  std::vector<uint32_t> words = {0};
  for (size_t i = 0; i < order.size(); ++i) {
    words.push_back(order[i]);
    if (i == 40) words.push_back(0);
  }
  words.push_back(0);
  put_vector(kTable, words);
  put_words(kTable - 8, {0x12345678u, 0x9ABCDEF0u});  // other data around the table
  put_words(kTable + 4 * static_cast<uint32_t>(words.size()), {0x0BADF00Du});
  EXPECT_EQ(run_walk(), "");
  std::vector<std::string> expected;
  for (uint32_t a : order) expected.push_back(name_of(a));
  EXPECT_EQ(call_log(), expected);
}

// A table that is not complete and unique runs nothing and says why.
TEST_F(CrtInitialisersTest, ADoubtfulTableRunsNothing) {
  struct Case {
    const char* what;
    int drop;     // rank of the order to leave out, or -1
    int twice;    // rank to repeat at the end, or -1
    int split;    // put a foreign word after this rank, or -1
    bool second;  // a second complete copy elsewhere in the image
    const char* why;
  };
  const Case cases[] = {
      {"one missing", 17, -1, -1, false,
       "no run of initialiser words holds each initialiser exactly once"},
      {"one twice", -1, 3, -1, false,
       "no run of initialiser words holds each initialiser exactly once"},
      {"split by a foreign word", -1, -1, 70, false,
       "no run of initialiser words holds each initialiser exactly once"},
      {"two copies", -1, -1, -1, true,
       "more than one run of initialiser words holds every initialiser"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    guest_fill32(kTable - 16, 0, 0x2000);
    std::vector<uint32_t> order = shuffled();
    std::vector<uint32_t> words;
    for (size_t i = 0; i < order.size(); ++i) {
      if (static_cast<int>(i) != k.drop) words.push_back(order[i]);
      if (static_cast<int>(i) == k.split) words.push_back(0x00ABCDEFu);
    }
    if (k.twice >= 0) words.push_back(order[static_cast<size_t>(k.twice)]);
    put_vector(kTable, words);
    if (k.second) {  // a second copy, apart from the first (zeros alone would join the two)
      st32(kTable + 0x800, 0x00ABCDEFu);
      put_vector(kTable + 0x1000, words);
    }
    clear_calls();
    EXPECT_EQ(run_walk(), std::string("  [CRT] no global initialisers run: ") + k.why + "\n");
    EXPECT_TRUE(call_log().empty());
  }
}

TEST_F(CrtInitialisersTest, AnImageWithoutTheTableRunsNothing) {
  EXPECT_EQ(run_walk(),
            "  [CRT] no global initialisers run: the title image holds no initialiser table\n");
  EXPECT_TRUE(call_log().empty());
}

// A table outside the image's extent is not looked at.
TEST_F(CrtInitialisersTest, OnlyTheImageIsSearched) {
  std::vector<uint32_t> order = shuffled();
  put_vector(kImageBase + kImageSize, order);
  EXPECT_EQ(run_walk(),
            "  [CRT] no global initialisers run: the title image holds no initialiser table\n");
  EXPECT_TRUE(call_log().empty());
}

// The frame handler lets the exception search go on and removes no arguments (cdecl).
TEST_F(CrtInitialisersTest, FrameHandlerContinuesTheSearch) {
  EXPECT_EQ(icall_std(guest_addr::Crt_FrameHandler, 0x1000u, 0x2000u, 0x3000u, 0x4000u), 0);
  EXPECT_EQ(c.g_eax, CrtInit::kContinueSearch);
}

}  // namespace crt_initialisers_test
