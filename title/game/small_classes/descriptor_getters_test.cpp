// Every type-descriptor getter of the library's classes: each answers its own class's descriptor
// in EAX (the proximity trigger's second getter that of its base) and removes nothing.
#include <cstdint>
#include <ios>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_small_classes.h"

namespace descriptor_getters_test {

class DescriptorGettersTest : public GuestTest {};

TEST_F(DescriptorGettersTest, EachAnswersItsClassesDescriptor) {
  struct Case {
    GuestFn fn;
    uint32_t descriptor;
  };
  const Case cases[] = {
      {PlainObjectB_GetTypeDescriptor, guest_data::PlainObjectB_TypeDescriptor},
      {ProximityTrigger_GetTypeDescriptor, guest_data::ProximityTrigger_TypeDescriptor},
      {ProximityTrigger_GetBaseTypeDescriptor, guest_data::ProximityTrigger_BaseTypeDescriptor},
      {SwitchObject_GetTypeDescriptor, guest_data::SwitchObjectBase_TypeDescriptor},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_std(k.fn), 0) << std::hex << k.descriptor;
    EXPECT_EQ(c.g_eax, k.descriptor);
  }
}

}  // namespace descriptor_getters_test
