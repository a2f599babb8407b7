// Test support for the eighth group of world entities: virtual tables whose slots are fakes.
#pragma once

#include <string>

#include "runtime/core/guest.h"
#include "runtime/core/testing/guest_test.h"

namespace entity8_support {

// Scratch addresses of the tests (inside the 64 MB test RAM, clear of the image's data).
inline constexpr uint32_t kObject = 0x600000;
inline constexpr uint32_t kNode = 0x602000;
inline constexpr uint32_t kScene = 0x603000;
inline constexpr uint32_t kVtable = 0x604000;
inline constexpr uint32_t kScreen = 0x605000;
inline constexpr uint32_t kLinkedVtable = 0x606000;
inline constexpr uint32_t kSlotCode = 0x3F0000;  // fake slot functions: kSlotCode + 16 x slot
inline constexpr uint32_t kLinkedSlotCode = 0x3F8000;

class EntityTest : public GuestTest {
 protected:
  // Slot `slot` of the virtual table at `vtable` becomes a fake named `name`.
  FakeGuestFunction& slot_fake(uint32_t slot, const std::string& name, uint32_t vtable = kVtable,
                               uint32_t code = kSlotCode) {
    uint32_t addr = code + 16 * slot;
    st32(vtable + 4 * slot, addr);
    return fake(addr, name);
  }
};

}  // namespace entity8_support
