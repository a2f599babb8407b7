/*
 * Checks that the guest _strupr changes only a to z, in place, and answers its argument in EAX.
 */
#include <string>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_strupr_test {

constexpr uint32_t kText = 0x500000;

class CrtStruprTest : public GuestTest {};

TEST_F(CrtStruprTest, UpperCasesOnlyAsciiLettersInPlace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"abc", "ABC"}, {"Mixed_09z", "MIXED_09Z"}, {"", ""}, {"`{@[", "`{@["}, {"\xe9x", "\xe9X"}};
  // The punctuation case holds the neighbours of both letter ranges, which an off-by-one bound
  // would change.
  for (const Case& k : cases) {
    guest_write_string(kText, k.in);
    // For "abc" this is offset 4, just behind the terminator.
    st8(kText + static_cast<uint32_t>(std::string(k.in).size()) + 1, 'q');  // past the end: untouched
    EXPECT_EQ(call_std(Crt_strupr, kText), 0);
    EXPECT_EQ(c.g_eax, kText);
    EXPECT_EQ(guest_string(kText), k.out);
    EXPECT_EQ(ld8(kText + static_cast<uint32_t>(std::string(k.in).size()) + 1), 'q');
  }
}

}  // namespace crt_strupr_test
