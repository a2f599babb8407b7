// Input of the table generator's own test: declares an address that first.cpp declares too.
GUEST_ENTRY(0x1cdde0, Earliest_Function);
