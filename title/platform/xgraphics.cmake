# Sources and tests of the xgraphics stand-ins: vector transform and matrix product.
list(APPEND PLATFORM_SOURCES xgraphics_math.cpp)
list(APPEND PLATFORM_TESTS xgraphics_math_test.cpp)
