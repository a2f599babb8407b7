// The resource classes' growable record arrays: the growth rule they share, their element
// builders and teardowns, their destructors, and the zeroing element constructors.
#include "title/engine/resources/record_arrays.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_resources.h"

namespace {

// SetSize(n, step) of a record array of `element`-byte elements: build(first, count) constructs
// elements, teardown(first, count) destroys them. The block grows by the grow step (automatic:
// an eighth of the size within 4..1024) or to n, and never shrinks while n > 0. A failed
// allocation leaves the array as it was instead of building elements at address 0.
template <class Build, class Teardown>
void record_array_set_size(GuestContext& c, GuestSite site, uint32_t self, uint32_t element,
                           Build build, Teardown teardown) {
  using namespace RecordArray;
  const int32_t n = static_cast<int32_t>(c.arg(0));
  const int32_t step = static_cast<int32_t>(c.arg(1));
  // The new step is stored before anything else, so it stays in force even when the size is 0 or
  // the allocation fails.
  if (step != kKeepStep) st32(self + kStep, static_cast<uint32_t>(step));
  const uint32_t data = ld32(self + kData);
  const int32_t count = lds32(self + kCount);
  const int32_t capacity = lds32(self + kCapacity);
  // Size 0 gives the block back and zeroes all but the step, so a later call starts again with a
  // first allocation. Elements are torn down first, as they live in the block being freed.
  if (n == 0) {
    if (data != 0) {
      if (count > 0) teardown(data, static_cast<uint32_t>(count));
      c.icall_cdecl(site(3), guest_addr::MemFree, data);
    }
    st32(self + kData, 0);
    st32(self + kCapacity, 0);
    st32(self + kCount, 0);
    return;
  }
  // A first allocation holds exactly n elements; the grow step has no part in it.
  if (data == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, static_cast<uint32_t>(n) * element, 0u);
    const uint32_t block = c.g_eax;
    // Nothing but the step has been written yet, so the array remains empty and usable.
    if (block == 0) return;
    st32(self + kData, block);
    build(block, static_cast<uint32_t>(n));
    st32(self + kCapacity, static_cast<uint32_t>(n));
    st32(self + kCount, static_cast<uint32_t>(n));
    return;
  }
  // The block stays where it is and only the difference is touched: going from 10 to 6 tears down
  // elements 6 to 9, and going back to 10 builds those four anew.
  if (n <= capacity) {
    if (n > count) {
      build(data + static_cast<uint32_t>(count) * element, static_cast<uint32_t>(n - count));
    } else if (n < count) {
      teardown(data + static_cast<uint32_t>(n) * element, static_cast<uint32_t>(count - n));
    }
    st32(self + kCount, static_cast<uint32_t>(n));
    return;
  }
  int32_t grow = lds32(self + kStep);
  // A stored step of 0 means automatic. A count of 100 gives 12, 16 gives 2 and is raised to 4,
  // and 20000 gives 2500 and is cut to 1024.
  if (grow == 0) {
    grow = count / kAutoStepDivisor;
    if (grow < kMinStep) grow = kMinStep;
    if (grow > kMaxStep) grow = kMaxStep;
  }
  // Grows by at least one step but never to less than n. With capacity 10 and step 4, asking for
  // 11 gives 14, and asking for 20 gives 20.
  const int32_t new_capacity = n >= capacity + grow ? n : capacity + grow;
  c.icall_cdecl(site(2), guest_addr::MemRealloc, data,
                static_cast<uint32_t>(new_capacity) * element);
  const uint32_t block = c.g_eax;
  // The data address is replaced only after success, so on failure the old block, count and
  // capacity still belong together.
  if (block == 0) return;
  st32(self + kData, block);
  // Elements below the old count are taken as carried over by the reallocation and are not built
  // again. Slots from n up to the new capacity stay raw until a later call reaches them.
  build(block + static_cast<uint32_t>(count) * element, static_cast<uint32_t>(n - count));
  st32(self + kCapacity, static_cast<uint32_t>(new_capacity));
  st32(self + kCount, static_cast<uint32_t>(n));
}

// The teardown of a record array's block: the elements, then the block; data = 0.
template <class Teardown>
void record_array_release(GuestContext& c, uint32_t ret_free, uint32_t self, Teardown teardown) {
  // For destructors: only the data address is zeroed, while count and capacity keep their old
  // values. The zero makes a second release do nothing.
  const uint32_t data = ld32(self + RecordArray::kData);
  if (data == 0) return;
  const int32_t count = lds32(self + RecordArray::kCount);
  if (count > 0) teardown(data, static_cast<uint32_t>(count));
  c.icall_cdecl(ret_free, guest_addr::MemFree, data);
  st32(self + RecordArray::kData, 0);
}

}  // namespace

// --- zeroing element constructors
// ------------------------------------------------------------------

GUEST_FUNCTION(0x1EF3A0, ConstructZeroWords) {
  // The arguments are left on the stack for the caller, which fits the cdecl call in
  // WordArray_SetSize.
  const uint32_t first = c.arg(0), count = c.arg(1);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = first + 4 * i;
    if (at != 0) st32(at, 0);
  }
  c.ret(0);
}

// Builds the elements of an Array104Array. The stride is the Array104 size, and both words of the
// element become 0, which is its empty state.
GUEST_FUNCTION(0x1EF910, ConstructZeroPairs) {
  const uint32_t first = c.arg(0), count = c.arg(1);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = first + Array104::kSize * i;
    if (at != 0) {
      st32(at + WordPair::kFirst, 0);
      st32(at + WordPair::kSecond, 0);
    }
  }
  c.ret(0);
}

// Hands the object's own address back in eax, as guest constructors do.
GUEST_FUNCTION(0x1EEE00, ZeroPair_ctor) {
  st32(c.g_ecx + WordPair::kFirst, 0);
  st32(c.g_ecx + WordPair::kSecond, 0);
  c.g_eax = c.g_ecx;
  c.ret(0);
}

// --- WordArray
// ---------------------------------------------------------------------------------------

GUEST_FUNCTION(0x1EF7C0, WordArray_SetSize) {
  // Plain words own nothing, so the teardown is empty and shrinking just lowers the count.
  record_array_set_size(
      c, site, c.g_ecx, 4,
      [&](uint32_t first, uint32_t count) {
        c.call_cdecl(site(4), ConstructZeroWords, first, count);
      },
      [](uint32_t, uint32_t) {});
  c.ret(8);
}

// The array's destructor, which the guest runs inline: its own vtable back, the element block
// freed.
DELETING_DTOR_BODY(word_array_dtor, WordArray_DeletingDtor) {
  const uint32_t self = c.g_ecx;
  st32(self + RecordArray::kVtable, guest_data::WordArray_vtable);
  // Frees the block without looking at the count, because the words need no teardown.
  const uint32_t data = ld32(self + RecordArray::kData);
  if (data != 0) {
    c.icall_cdecl(site(1), guest_addr::MemFree, data);
    st32(self + RecordArray::kData, 0);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x1EF8D0, WordArray_DeletingDtor) { deleting_dtor(c, site, word_array_dtor); }

// --- Array104Array
// -------------------------------------------------------------------------------------

GUEST_FUNCTION(0x1F0EF0, Array104Array_DestructRange) {
  // Clears the inner arrays from first to last. The block that holds them is left to the caller,
  // which may go on using it after a shrink.
  const uint32_t first = c.arg(0), count = c.arg(1);
  for (uint32_t i = 0; i < count; ++i)
    c.icall_this(site(1), guest_addr::Array104_Clear, first + Array104::kSize * i);
  c.ret(0);
}

// New elements start as zero pairs. Dropped ones are cleared while their memory is still valid,
// before the outer block is freed or the count lowered.
GUEST_FUNCTION(0x1F15D0, Array104Array_SetSize) {
  record_array_set_size(
      c, site, c.g_ecx, Array104::kSize,
      [&](uint32_t first, uint32_t count) {
        c.call_cdecl(site(4), ConstructZeroPairs, first, count);
      },
      [&](uint32_t first, uint32_t count) {
        c.call_cdecl(site(5), Array104Array_DestructRange, first, count);
      });
  c.ret(8);
}

// Also run on the item array inside each cell state. That array was built with the derived table,
// so setting the vtable here turns it back into the base class before its elements go.
GUEST_FUNCTION(0x1F1580, Array104Array_dtor) {
  const uint32_t self = c.g_ecx;
  st32(self + RecordArray::kVtable, guest_data::Array104Array_vtable);
  record_array_release(c, site(2), self, [&](uint32_t first, uint32_t count) {
    c.call_cdecl(site(1), Array104Array_DestructRange, first, count);
  });
  c.ret(0);
}

GUEST_FUNCTION(0x1F1850, Array104Array_DeletingDtor) { deleting_dtor(c, site, Array104Array_dtor); }

// --- CellStateArray
// --------------------------------------------------------------------------------------

// Each record's child list, its item array (derived table, all fields 0) and loaded-item mask
// cleared; the list node and the flag bytes are the cell set's reset's.
GUEST_FUNCTION(0x1F1970, CellState_ConstructRange) {
  const uint32_t first = c.arg(0), count = c.arg(1);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t s = first + CellState::kSize * i;
    st32(s + CellState::kChildHead, 0);
    st32(s + CellState::kChildTail, 0);
    // The item array is embedded in the record, so it has no constructor call of its own and is
    // set up field by field. Data 0 marks it empty, which lets its destructor return at once if it
    // was never filled.
    const uint32_t items = s + CellState::kItems;
    st32(items + RecordArray::kVtable, guest_data::Array104ArrayDerived_vtable);
    st32(items + RecordArray::kCapacity, 0);
    st32(items + RecordArray::kStep, 0);
    st32(items + RecordArray::kCount, 0);
    st32(items + RecordArray::kData, 0);
    guest_fill32(s + CellState::kLoadedItems, 0, 4);
  }
  c.ret(0);
}

// The item array is the one part torn down here; the child list's head and tail are left as they
// are.
GUEST_FUNCTION(0x1F19D0, CellState_DestructRange) {
  const uint32_t first = c.arg(0), count = c.arg(1);
  for (uint32_t i = 0; i < count; ++i)
    c.call_this(site(1), Array104Array_dtor, first + CellState::kSize * i + CellState::kItems);
  c.ret(0);
}

// Growing leaves the list node and flag bytes of new records unset, so they must be reset before
// use. Shrinking destroys the item arrays of the dropped records.
GUEST_FUNCTION(0x1F1A30, CellStateArray_SetSize) {
  record_array_set_size(
      c, site, c.g_ecx, CellState::kSize,
      [&](uint32_t first, uint32_t count) {
        c.call_cdecl(site(4), CellState_ConstructRange, first, count);
      },
      [&](uint32_t first, uint32_t count) {
        c.call_cdecl(site(5), CellState_DestructRange, first, count);
      });
  c.ret(8);
}

GUEST_FUNCTION(0x1F1B70, CellStateArray_DeletingDtor) {
  // The destructor body is passed in place: the class's own table first, then the records, then
  // their block.
  deleting_dtor_with(c, site, [&](uint32_t self) {
    st32(self + RecordArray::kVtable, guest_data::CellStateArray_vtable);
    record_array_release(c, site(3), self, [&](uint32_t first, uint32_t count) {
      c.call_cdecl(site(1), CellState_DestructRange, first, count);
    });
  });
}

// --- PackageObjectArray
// ------------------------------------------------------------------------------------

// Each object's four part arrays emptied, then cleared again one by one from the last.
GUEST_FUNCTION(0x1F0F10, PackageObject_DestructRange) {
  const uint32_t first = c.arg(0), count = c.arg(1);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t parts = first + PackageObject::kSize * i + PackageObject::kParts;
    // The four arrays lie side by side in the object, so one address serves both the joint call
    // and the single clears after it.
    c.icall_this(site(1), guest_addr::Array104_ClearFour, parts);
    // Counts an unsigned index down: the test reads k before lowering it, so the body sees 3, 2,
    // 1, 0 and then stops.
    for (uint32_t k = PackageObject::kPartCount; k-- > 0;)
      c.icall_this(site(2), guest_addr::Array104_Clear, parts + Array104::kSize * k);
  }
  c.ret(0);
}

// The objects are built by a guest routine called by address, while the other arrays here use
// builders from this file. Teardown is the range function above.
GUEST_FUNCTION(0x1F1710, PackageObjectArray_SetSize) {
  record_array_set_size(
      c, site, c.g_ecx, PackageObject::kSize,
      [&](uint32_t first, uint32_t count) {
        c.icall_cdecl(site(4), guest_addr::PackageObject_ConstructArray, first, count);
      },
      [&](uint32_t first, uint32_t count) {
        c.call_cdecl(site(5), PackageObject_DestructRange, first, count);
      });
  c.ret(8);
}

// The objects must be torn down before the block is freed, since their part arrays are stored
// inside it.
GUEST_FUNCTION(0x1F1870, PackageObjectArray_DeletingDtor) {
  deleting_dtor_with(c, site, [&](uint32_t self) {
    st32(self + RecordArray::kVtable, guest_data::PackageObjectArray_vtable);
    record_array_release(c, site(3), self, [&](uint32_t first, uint32_t count) {
      c.call_cdecl(site(1), PackageObject_DestructRange, first, count);
    });
  });
}
