# Sources and tests of this group.
# list(APPEND ENGINE_CORE_SOURCES ...)
# list(APPEND ENGINE_CORE_TESTS ...)
