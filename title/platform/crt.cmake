# Sources and tests of the crt stand-ins.
# list(APPEND PLATFORM_SOURCES ...)
# list(APPEND PLATFORM_TESTS ...)
