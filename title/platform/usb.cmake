# Sources and tests of the usb stand-ins: the gamepad routines and their host-side feed.
list(APPEND PLATFORM_SOURCES usb_pad.cpp)
list(APPEND PLATFORM_TESTS usb_pad_test.cpp)
