# Sources and tests of the usb stand-ins.
# list(APPEND PLATFORM_SOURCES ...)
# list(APPEND PLATFORM_TESTS ...)
