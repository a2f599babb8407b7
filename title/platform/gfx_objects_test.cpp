/*
 * Runs the creation of an object from a definition against a faked physical allocator, which hands
 * out a fixed block in one test and answers 0 in the other.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace gfx_objects_test {

constexpr uint32_t kDef = 0x500000;
constexpr uint32_t kOut = 0x510000;
constexpr uint32_t kObject = 0x600000;

class GfxObjectsTest : public GuestTest {};

TEST_F(GfxObjectsTest, CopiesTheDefinitionIntoANewObject) {
  auto& alloc = fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory")
                    .pops(16)
                    .returns(kObject);
  // Each word holds its own offset, so a word copied to the wrong place shows.
  for (uint32_t i = 0; i < 240; i += 4) st32(kDef + i, 0xA0000000u + i);
  // A marker just past the 240 bytes: a copy running one word over would carry it to kObject +
  // 240.
  st32(kDef + 240, 0xDEAD);
  EXPECT_EQ(call_std(Gfx_CreateObjectFromDefinition, kDef, kOut), 8);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.call(0).args[0], 240u);
  EXPECT_EQ(alloc.call(0).args[2], 16u);
  EXPECT_EQ(ld32(kOut), kObject);
  EXPECT_EQ(c.g_eax, kObject);
  for (uint32_t i = 0; i < 240; i += 4) EXPECT_EQ(ld32(kObject + i), 0xA0000000u + i);
  EXPECT_EQ(ld32(kObject + 240), 0u);
}

TEST_F(GfxObjectsTest, OutOfMemoryLeavesTheOutputWord) {
  fake(guest_addr::Xapi_AllocatePhysicalMemory, "Xapi_AllocatePhysicalMemory").pops(16).returns(0);
  // Not 0, so that storing the failed allocation's 0 would show.
  st32(kOut, 0x1234);
  call_std(Gfx_CreateObjectFromDefinition, kDef, kOut);
  EXPECT_EQ(ld32(kOut), 0x1234u);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace gfx_objects_test
