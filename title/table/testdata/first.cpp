// Input of the table generator's own test: two declarations of one guest address.
GUEST_FUNCTION(0x1cdde0, First_Function) { c.ret(0); }
GUEST_FUNCTION(0x11000, Earliest_Function) { c.ret(0); }
