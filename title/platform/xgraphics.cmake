# Sources and tests of the xgraphics stand-ins.
# list(APPEND PLATFORM_SOURCES ...)
# list(APPEND PLATFORM_TESTS ...)
