/*
 * Checks the ordinal-to-slot table through its three public calls: lookups of unrecorded ordinals,
 * the first recorded slot winning, and refusal of out-of-range ordinals and slot 0.
 */
#include "runtime/core/kernel_imports.h"

#include <gtest/gtest.h>

namespace {

class KernelImportsTest : public ::testing::Test {
 protected:
  // The slot table is one process-wide array, so slots recorded by an earlier test would otherwise
  // still answer here.
  void SetUp() override { kernel_import_slots_reset(); }
  void TearDown() override { kernel_import_slots_reset(); }
};

TEST_F(KernelImportsTest, UnrecordedOrdinalsAnswerZero) {
  // 378 is the last ordinal the table holds; 379 and 0xFFFFFFFF must be stopped by the range
  // check, not read past the array.
  for (uint32_t ordinal : {0u, 1u, 255u, 378u, 379u, 0xFFFFFFFFu}) {
    EXPECT_EQ(kernel_import_slot(ordinal), 0u) << ordinal;
  }
}

TEST_F(KernelImportsTest, RecordedSlotsAnswerTheirOrdinalAndTheFirstStays) {
  kernel_import_slot_record(255, 0x11C08);
  kernel_import_slot_record(1, 0x11C00);
  kernel_import_slot_record(378, 0x11C04);
  kernel_import_slot_record(255, 0x11BF0);  // a second slot importing the same ordinal
  EXPECT_EQ(kernel_import_slot(255), 0x11C08u);
  EXPECT_EQ(kernel_import_slot(1), 0x11C00u);
  EXPECT_EQ(kernel_import_slot(378), 0x11C04u);
  EXPECT_EQ(kernel_import_slot(254), 0u);
}

TEST_F(KernelImportsTest, OutOfRangeOrdinalsAndSlotZeroAreIgnored) {
  kernel_import_slot_record(0, 0x11C00);
  kernel_import_slot_record(379, 0x11C00);
  kernel_import_slot_record(7, 0);
  EXPECT_EQ(kernel_import_slot(0), 0u);
  EXPECT_EQ(kernel_import_slot(379), 0u);
  EXPECT_EQ(kernel_import_slot(7), 0u);
  kernel_import_slot_record(7, 0x11C10);
  EXPECT_EQ(kernel_import_slot(7), 0x11C10u) << "slot 0 did not claim the ordinal";
  kernel_import_slots_reset();
  EXPECT_EQ(kernel_import_slot(7), 0u);
}

}  // namespace
