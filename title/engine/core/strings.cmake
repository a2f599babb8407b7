# Sources and tests of this group: the reference-counted string and the string array.
list(APPEND ENGINE_CORE_SOURCES ref_string.cpp string_array.cpp)
list(APPEND ENGINE_CORE_TESTS ref_string_test.cpp string_array_test.cpp)
