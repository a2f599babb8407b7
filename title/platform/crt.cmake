# Sources and tests of the crt stand-ins: memory and string routines, sprintf and vsprintf.
list(APPEND PLATFORM_SOURCES crt_string.cpp crt_printf.cpp)
list(APPEND PLATFORM_TESTS crt_string_test.cpp crt_printf_test.cpp)
