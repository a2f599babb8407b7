# Sources and tests of this module: list(APPEND RUNTIME_CORE_SOURCES ...), RUNTIME_CORE_TESTS,
# and for Windows-only files RUNTIME_CORE_WIN_SOURCES, RUNTIME_CORE_WIN_TESTS.
