/*
 * Runs the three message creators, the deleting destructor and the three class getters on guest
 * memory at one fixed address. MemAlloc is replaced by a fake that hands out that address or 0, so
 * each test knows where the record lies and can read its words back after the call. Results come
 * back through the guest eax register, and the value the call helpers return is the number of
 * argument bytes the function popped, 0 throughout here.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/game/screen_objects_2/screen_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_screen_objects_2.h"

void ScreenMessage_Create();
void ScreenMessageA_Create();
void ScreenMessageB_Create();
void ScreenMessage_DeletingDtor();
void ScreenMessage_GetClass();
void ScreenMessageA_GetClass();
void ScreenMessageB_GetClass();

namespace screen_message_test {

constexpr uint32_t kMem = 0x500000;

class ScreenMessageTest : public GuestTest {};

TEST_F(ScreenMessageTest, CreatorsAllocateTheirSizeAndClearTheWords) {
  struct Case {
    GuestFn fn;
    uint32_t size;
    uint32_t vtable;
  };
  const Case cases[] = {{ScreenMessage_Create, 8, guest_data::ScreenMessage_vtable},
                        {ScreenMessageA_Create, 12, guest_data::ScreenMessageA_vtable},
                        {ScreenMessageB_Create, 12, guest_data::ScreenMessageB_vtable}};
  for (const Case& k : cases) {
    // Non-zero words show exactly how far the creator writes. At size 8 it clears (8 - 4) / 4 = 1
    // word, so 0xCCCC at +8 must survive; at size 12 it clears two, and 0xDDDD at +12 must survive
    // in both cases.
    put_words(kMem, {0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD});
    auto& alloc = fake(guest_addr::MemAlloc).returns(kMem);
    EXPECT_EQ(call_std(k.fn), 0);
    ASSERT_EQ(alloc.count(), 1u);
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(c.g_eax, kMem);
    EXPECT_EQ(ld32(kMem), k.vtable);
    EXPECT_EQ(ld32(kMem + 4), 0u);
    EXPECT_EQ(ld32(kMem + 8), k.size == 12 ? 0u : 0xCCCCu);
    EXPECT_EQ(ld32(kMem + 12), 0xDDDDu);

    // A failed allocation writes nothing.
    put_words(kMem, {0xAAAA, 0xBBBB, 0xCCCC});
    fake(guest_addr::MemAlloc).returns(0);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kMem), 0xAAAAu);
  }
}

TEST_F(ScreenMessageTest, DeletingDtorRestoresTheBaseTable) {
  expect_deleting_dtor(ScreenMessage_DeletingDtor, guest_addr::MemFree,
                       [] {
                         // Starting from a derived table means the base table seen in the check
                         // below must have been stored by the destructor.
                         st32(kMem, guest_data::ScreenMessageA_vtable);
                         return kMem;
                       },
                       [](uint32_t self, uint32_t) {
                         EXPECT_EQ(ld32(self), guest_data::ScreenMessage_vtable);
                       });
}

TEST_F(ScreenMessageTest, GettersAnswerTheirClassRecord) {
  struct Case {
    GuestFn fn;
    uint32_t record;
  };
  const Case cases[] = {{ScreenMessage_GetClass, guest_data::ScreenMessage_ClassRecord},
                        {ScreenMessageA_GetClass, guest_data::ScreenMessageA_ClassRecord},
                        {ScreenMessageB_GetClass, guest_data::ScreenMessageB_ClassRecord}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kMem), 0);
    EXPECT_EQ(c.g_eax, k.record);
  }
}

}  // namespace screen_message_test
