// Every type-descriptor getter of the library's classes (virtual slot 0, which is-a tests call):
// each answers its own class's descriptor in EAX and removes nothing.
#include <cstdint>
#include <ios>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_objects_1.h"

namespace descriptor_getters_test {

class DescriptorGettersTest : public GuestTest {};

// The object address passed as this is arbitrary: the test writes nothing there, so a getter must
// answer from a constant and not from the object's fields.
TEST_F(DescriptorGettersTest, EachAnswersItsClassesDescriptor) {
  struct Case {
    GuestFn fn;
    uint32_t descriptor;
  };
  // The registry-B family's descriptors lie 16 bytes apart, class 0 first.
  const uint32_t family = guest_data::RegistryBObject_TypeDescriptor;
  // One row for each getter. The registry-B rows compute their descriptor from the base address,
  // so class 14 is expected at family + 224, and a getter that answers a neighbour's descriptor is
  // off by 16. The other classes are compared with their own symbols, as no spacing is assumed
  // between them.
  const Case cases[] = {
      {RegistryBObject_GetTypeDescriptor, family},
      {RegistryBObject01_GetTypeDescriptor, family + 16 * 1},
      {RegistryBObject02_GetTypeDescriptor, family + 16 * 2},
      {RegistryBObject03_GetTypeDescriptor, family + 16 * 3},
      {RegistryBObject04_GetTypeDescriptor, family + 16 * 4},
      {RegistryBObject05_GetTypeDescriptor, family + 16 * 5},
      {RegistryBObject06_GetTypeDescriptor, family + 16 * 6},
      {RegistryBObject07_GetTypeDescriptor, family + 16 * 7},
      {RegistryBObject08_GetTypeDescriptor, family + 16 * 8},
      {RegistryBObject09_GetTypeDescriptor, family + 16 * 9},
      {RegistryBObject10_GetTypeDescriptor, family + 16 * 10},
      {RegistryBObject11_GetTypeDescriptor, family + 16 * 11},
      {RegistryBObject12_GetTypeDescriptor, family + 16 * 12},
      {RegistryBObject13_GetTypeDescriptor, family + 16 * 13},
      {RegistryBObject14_GetTypeDescriptor, family + 16 * 14},
      {GetTypeDescriptor313810, guest_data::ClassDescriptor_313810},
      {GetTypeDescriptor313800, guest_data::ClassDescriptor_313800},
      {GetTypeDescriptor313820, guest_data::ClassDescriptor_313820},
      {GetTypeDescriptor313830, guest_data::ClassDescriptor_313830},
      {SegmentObject_GetTypeDescriptor, guest_data::SegmentObject_TypeDescriptor},
      {LinkFlagObjectA_GetTypeDescriptor, guest_data::LinkFlagObjectA_TypeDescriptor},
      {LinkFlagObjectB_GetTypeDescriptor, guest_data::LinkFlagObjectB_TypeDescriptor},
      {LinkFlagObjectC_GetTypeDescriptor, guest_data::LinkFlagObjectC_TypeDescriptor},
      {ScreenFlagObject_GetTypeDescriptor, guest_data::ScreenFlagObject_TypeDescriptor},
      {RegionCreature_GetTypeDescriptor, guest_data::RegionCreature_TypeDescriptor},
  };
  for (const Case& k : cases) {
    // call_this gives the number of argument bytes the callee removed. The getters take no stack
    // arguments, so anything but 0 would leave the caller's stack pointer wrong. The message
    // prints the expected descriptor in hex, which tells the rows apart when one fails.
    EXPECT_EQ(call_this(k.fn, 0x00500000u), 0) << std::hex << k.descriptor;
    EXPECT_EQ(c.g_eax, k.descriptor);
  }
}

}  // namespace descriptor_getters_test
