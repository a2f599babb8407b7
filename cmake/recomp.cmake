# Project-wide options and the helpers that every area's CMakeLists.txt uses.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The build runs the interpreter itself, not a version manager's shim that the PATH may give (a
# script that looks the interpreter up on every start, some 0.35 s each: the configure step runs
# Python once per title library, the build a few hundred times in all).
execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                OUTPUT_VARIABLE recomp_python OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE recomp_python_result)
if(recomp_python_result EQUAL 0 AND EXISTS "${recomp_python}")
  set(Python3_EXECUTABLE ${recomp_python})
  set_property(TARGET Python3::Interpreter PROPERTY IMPORTED_LOCATION ${recomp_python})
endif()

# Compile options of all project code. Float code follows the guest: no fused multiply-add, no
# fast-math, SSE2 arithmetic. recomp_options adds the sanitizers (when on) to recomp_options_nosan,
# which only the benchmarks use directly. __FILE__ is written from the project root, so objects do
# not depend on where the tree is checked out (the compiler cache shares them between clones, and
# test messages name files the same way everywhere).
add_library(recomp_options_nosan INTERFACE)
target_include_directories(recomp_options_nosan INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(recomp_options_nosan INTERFACE
  -Wall -Wextra $<$<BOOL:${RECOMP_WERROR}>:-Werror>
  -ffp-contract=off -fno-fast-math -msse2 -mfpmath=sse
  -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
add_library(recomp_options INTERFACE)
target_link_libraries(recomp_options INTERFACE recomp_options_nosan)
# float-cast-overflow (a float turned into an integer that cannot hold it) is not part of GCC's
# "undefined" set, so it is named on its own.
if(RECOMP_SANITIZE)
  target_compile_options(recomp_options INTERFACE
    -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  target_link_options(recomp_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
  # The build with the sanitizers runs every title test and ships nothing: there each call of
  # translated code is held to its callee's declared interface (runtime/core/guest_checks.h). All
  # of it or none: the kit's inline call forms differ with the switch. The benchmarks' copies
  # (recomp_options_nosan) are built without it.
  target_compile_definitions(recomp_options INTERFACE RECOMP_GUEST_CHECKS=1)
endif()
# The thread checker (the host-tsan configuration): every access of project code, test code
# included, is checked against the other threads' accesses and the locks and atomics between them.
if(RECOMP_TSAN)
  target_compile_options(recomp_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(recomp_options INTERFACE -fsanitize=thread)
endif()
# Test code is compiled without optimisation: it is mostly the test framework's templates, which
# cost several times more to optimise than to run. On the host it keeps the address checks but not
# the undefined-behaviour checks, which double its compile time; the code under test keeps its own
# options and both sets of checks. Nor does it carry exception handling (the framework reports
# failures without exceptions): the clean-ups of every temporary of every assertion are a sixth of
# its compile time. A test source that throws or catches is compiled with exceptions, found by its
# text (recomp_test_exceptions).
add_library(recomp_test_options INTERFACE)
target_compile_options(recomp_test_options INTERFACE
  -O0 -fno-exceptions $<$<BOOL:${RECOMP_SANITIZE}>:-fno-sanitize=undefined,float-cast-overflow>)

# recomp_test_exceptions(<out var> <sources>...): those of the test sources that throw or catch
# (a throw expression, a try block, a catch clause, an assertion that expects a throw), each marked
# to compile with exceptions; such a source compiles without the precompiled header of its program,
# which is built without them.
function(recomp_test_exceptions out)
  set(found)
  foreach(src IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE abs)
    if(NOT EXISTS ${abs})
      continue()  # generated at build time (a table): no test code of its own
    endif()
    file(READ ${abs} text)
    if(text MATCHES "(^|[^A-Za-z0-9_])(throw[ \t]+[A-Za-z_:][A-Za-z0-9_:<>]*[ \t]*[({]|throw;|try[ \t\r\n]*{|catch[ \t]*\\(|[A-Z_]+THROW\\()")
      list(APPEND found ${src})
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS -fexceptions
                                                    SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
# The title's tests on the host: the address checks too are left to the code under test (the title
# libraries and the kit's own tests keep them); in the test code they cost 40% of the compile time
# of the largest part of the build.
add_library(recomp_title_test_options INTERFACE)
target_compile_options(recomp_title_test_options INTERFACE $<$<BOOL:${RECOMP_SANITIZE}>:-fno-sanitize=address>)
# The translated title code: optimised for the product (the Windows build, which runs the same
# tests on it) and for the benchmarks (their own copy); in the build with the sanitizers, whose
# point is the checks, not optimised: with the checks in, -O0 takes 40% of the compile time of
# -Og (3.5 against 9.2 CPU minutes for the whole title), and every title test gives the same result.
add_library(recomp_title_options INTERFACE)
if(RECOMP_SANITIZE)
  target_compile_options(recomp_title_options INTERFACE -O0)
endif()

if(WIN32)
  # Tests and programs carry their runtime with them: nothing to copy beside them under Wine.
  target_link_options(recomp_options_nosan INTERFACE -static)
  # Wine runs the Windows test programs; each gets a private prefix made on first use.
  set(RECOMP_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  # The home Wine's own files outside the prefix go to (wine-run.sh), not the user's.
  set(RECOMP_WINE_HOME ${CMAKE_BINARY_DIR}/wine-home)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
  # Links go through LLD (Debian's lld package reads the MinGW target's GNU ld options): GNU ld
  # takes about fifteen seconds for each test program, LLD well under one, and there is one test
  # program per title library.
  option(RECOMP_LLD "Link the Windows programs with LLD when it is installed" ON)
  find_program(RECOMP_LLD_PROGRAM ld.lld)
  if(RECOMP_LLD AND RECOMP_LLD_PROGRAM)
    set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK
                 "${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/mingw_lld_link.py ${RECOMP_LLD_PROGRAM}")
  endif()
endif()

# Compiler cache: objects are keyed on the full compile command and the contents of the source
# and every header it reads, with paths below the project root made relative, so a clone in
# another folder reuses the objects of a built tree and a changed input never hits a stale entry.
option(RECOMP_CCACHE "Compile through ccache when it is installed" ON)
find_program(RECOMP_CCACHE_PROGRAM ccache)
if(RECOMP_CCACHE AND RECOMP_CCACHE_PROGRAM)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ccache-launch.sh.in ${CMAKE_BINARY_DIR}/ccache-launch.sh
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE @ONLY)
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launch.sh)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launch.sh)
endif()

# Precompiled headers of the test framework: reading GoogleTest's and GoogleMock's headers is about
# 1.5 s of each test source's compile, some 40% of a runtime test's. recomp_test_pch(<name>
# OPTIONS <option targets> HEADERS <headers>) makes a target that only precompiles HEADERS with
# the options of a test program that links OPTIONS after recomp_options (a test compiled with
# other options cannot use it: -Winvalid-pch stops its build). recomp_test's programs share
# recomp_test_pch; the title's tests share one of their own (title/CMakeLists.txt). Headers are
# named in angle brackets, from the include path, so the generated header is the same in every
# checkout and the compiler cache shares it and the objects compiled with it.
# -DRECOMP_TEST_PCH=OFF compiles the tests without.
option(RECOMP_TEST_PCH "Compile the tests with precompiled headers of the test framework" ON)
# recomp_pch(<name> LIBS <targets> HEADERS <headers>): a target that only precompiles HEADERS with
# the options of LIBS (in that order), for targets compiled with the same options to reuse. The
# header is compiled without the compiler cache: the cache once handed a build the precompiled
# header of an earlier version of a header it holds, and every source compiled with it then read
# that header twice. Objects compiled with the header are still cached, keyed on its contents.
function(recomp_pch name)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  set(stub ${CMAKE_BINARY_DIR}/test_pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// Generated: builds the precompiled header ${name}.\n")
  add_library(${name} OBJECT ${stub})
  set_target_properties(${name} PROPERTIES C_COMPILER_LAUNCHER "" CXX_COMPILER_LAUNCHER "")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()
function(recomp_test_pch name)
  cmake_parse_arguments(ARG "" "" "OPTIONS;HEADERS" ${ARGN})
  recomp_pch(${name} LIBS GTest::gmock recomp_options GTest::gtest_main recomp_test_options
                          ${ARG_OPTIONS}
                     HEADERS ${ARG_HEADERS})
endfunction()
if(RECOMP_TEST_PCH)
  recomp_test_pch(recomp_test_pch HEADERS <gmock/gmock.h> <gtest/gtest.h>)
endif()

# recomp_targets_below(<out> <directory>...): the targets defined in the directories and every
# directory below them.
function(recomp_targets_below out)
  set(found)
  set(dirs ${ARGN})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND found ${targets})
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The Windows build's own sources (named *_win32.cpp) spend most of their compile reading
# windows.h and the standard headers: recomp_win32_precompile(<directory>...) gives every target
# below those directories that compiles two or more of them a precompiled header of those headers
# for those whose first include is windows.h, with nothing defined before it (its other sources
# compile without: a header read before windows.h, or a macro that configures it, keeps its
# place). Test programs keep the test framework's header. -DRECOMP_WIN32_PCH=OFF compiles without.
option(RECOMP_WIN32_PCH "Compile the Windows sources with a precompiled header of windows.h" ON)
function(recomp_win32_precompile)
  if(NOT WIN32 OR NOT RECOMP_WIN32_PCH)
    return()
  endif()
  recomp_targets_below(targets ${ARGN})
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$" OR reused)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(win32)
    set(others)
    foreach(src IN LISTS sources)
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE abs)
      set(own FALSE)
      if(abs MATCHES "_win32\\.cpp$" AND EXISTS ${abs})
        file(READ ${abs} text)
        string(FIND "${text}" "#include" first)
        if(first GREATER_EQUAL 0)
          string(SUBSTRING "${text}" ${first} 20 first_include)
          string(SUBSTRING "${text}" 0 ${first} before)
          if(first_include STREQUAL "#include <windows.h>" AND NOT before MATCHES "#define")
            set(own TRUE)
          endif()
        endif()
      endif()
      if(own)
        list(APPEND win32 ${abs})
      elseif(abs MATCHES "\\.(cpp|cc|c)$")
        list(APPEND others ${abs})
      endif()
    endforeach()
    list(LENGTH win32 n)
    if(n LESS 2)
      continue()
    endif()
    if(others)
      set_source_files_properties(${others} TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    target_precompile_headers(${target} PRIVATE
      <windows.h> <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <cwchar>
      <memory> <mutex> <new> <string> <vector>)
  endforeach()
endfunction()

# Every test has a time limit, so that a program that hangs fails within minutes and the summary
# names it, instead of holding the run until CI's own limit. The limits are far above what the
# programs take on a slow 2-core machine; the thread checker's build runs about three times slower.
set(RECOMP_TEST_TIMEOUT 300 CACHE STRING "Seconds a test program may run before CTest stops it")
set(RECOMP_TEST_TIMEOUT_DISPLAY 600 CACHE STRING
    "Seconds a test program on a virtual display (a Direct3D device, windows) may run")
function(recomp_test_timeout out seconds)
  if(RECOMP_TSAN)
    math(EXPR seconds "${seconds} * 2")
  endif()
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()
# recomp_test_limits(<test> ...): the default limit for tests added with add_test itself (the
# script checks and the Wine server's start and stop), in the directory that added them.
function(recomp_test_limits)
  recomp_test_timeout(timeout ${RECOMP_TEST_TIMEOUT})
  set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${timeout})
endfunction()

# recomp_test(<name> [DISPLAY] [TIMEOUT <seconds>] SOURCES ... LIBS ...): one test program per area,
# run by CTest as a whole (one process runs every case; starting a process per case costs far more
# than the cases). Each run writes its cases to test-results/<name>.xml, which scripts/test.sh sums
# up. DISPLAY runs the program under Wine on a virtual display of its own (an Xvfb server started by
# cmake/virtual-display.sh), for tests that show windows; without Xvfb such tests skip what needs a
# display. TIMEOUT names a larger limit than the default (RECOMP_TEST_TIMEOUT, or
# RECOMP_TEST_TIMEOUT_DISPLAY for DISPLAY). SHARDS <n>
# runs the program as n CTest entries, <name>_<k>of<n>, each with its share of the cases (Google
# Test's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX), side by side: for a program whose cases mostly
# wait on processes of their own (a game program under Wine), so that its cases run in parallel. A
# shard's processes inherit those variables: a case that starts this program again for a child
# case must clear them.
set(RECOMP_TEST_RESULTS ${CMAKE_BINARY_DIR}/test-results)
find_program(RECOMP_XVFB Xvfb)
function(recomp_test name)
  cmake_parse_arguments(ARG "DISPLAY" "TIMEOUT;SHARDS" "SOURCES;LIBS" ${ARGN})
  recomp_test_exceptions(with_exceptions ${ARG_SOURCES})
  add_executable(${name} ${ARG_SOURCES})
  if(WIN32)
    # RECOMP_TEST_TEMP, when given, as the program's temporary folder (scripts/test.sh's check);
    # the note of the case it runs, for wine-run.sh's line when it stops the program.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/runtime/core/testing/test_temp_win32.cpp
                                   ${PROJECT_SOURCE_DIR}/runtime/core/testing/test_case_mark_win32.cpp)
  else()
    # The note of the case it runs, for host-test-run.sh's line when it stops the program.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/runtime/core/testing/test_case_mark_posix.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} recomp_options GTest::gtest_main)
  # Last on the command line: the test code's own options.
  target_link_libraries(${name} PRIVATE recomp_test_options)
  if(RECOMP_TEST_PCH)
    # GoogleMock's headers are in the precompiled header, so on the include path too (the
    # compiler cache may read the header as text). A source with options of its own compiles
    # without it.
    target_link_libraries(${name} PRIVATE GTest::gmock)
    target_precompile_headers(${name} REUSE_FROM recomp_test_pch)
    foreach(src IN LISTS ARG_SOURCES)
      get_source_file_property(src_options ${src} COMPILE_OPTIONS)
      if(src_options)
        set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endif()
  if(ARG_SHARDS)
    set(entries)
    foreach(k RANGE 1 ${ARG_SHARDS})
      list(APPEND entries ${name}_${k}of${ARG_SHARDS})
    endforeach()
  else()
    set(entries ${name})
  endif()
  if(ARG_TIMEOUT)
    set(timeout ${ARG_TIMEOUT})
  elseif(ARG_DISPLAY)
    set(timeout ${RECOMP_TEST_TIMEOUT_DISPLAY})
  else()
    set(timeout ${RECOMP_TEST_TIMEOUT})
  endif()
  recomp_test_timeout(timeout ${timeout})
  # The launcher (wine-run.sh, cmake/host-test-run.sh) stops a program still running 30 s before
  # CTest would, and shows what it wrote with a line that says so and which case it was in (CTest's
  # stop would show nothing of it).
  math(EXPR launcher_limit "${timeout} - 30")
  set(index 0)
  foreach(entry IN LISTS entries)
    if(CMAKE_CROSSCOMPILING)
      # Wine maps the host's root to drive Z:.
      set(xml "--gtest_output=xml:Z:${RECOMP_TEST_RESULTS}/${entry}.xml")
    else()
      set(xml "--gtest_output=xml:${RECOMP_TEST_RESULTS}/${entry}.xml")
    endif()
    if(CMAKE_CROSSCOMPILING AND ARG_DISPLAY AND RECOMP_XVFB)
      # A display and a Wine prefix of its own: Wine's desktop process belongs to the display of
      # the program that started it, so two programs on two displays must not share a prefix. The
      # prefix is made from the build's (the wine_server fixture makes that one).
      add_test(NAME ${entry}
               COMMAND ${CMAKE_COMMAND} -E env RECOMP_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-${entry}
                       RECOMP_WINE_TEMPLATE=${RECOMP_WINE_PREFIX}
                       ${PROJECT_SOURCE_DIR}/cmake/virtual-display.sh ${RECOMP_XVFB}
                       ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:${name}> --gtest_brief=1 ${xml})
    elseif(CMAKE_CROSSCOMPILING)
      add_test(NAME ${entry} COMMAND ${name} --gtest_brief=1 ${xml})
    else()
      add_test(NAME ${entry}
               COMMAND ${PROJECT_SOURCE_DIR}/cmake/host-test-run.sh ${launcher_limit}
                       $<TARGET_FILE:${name}> --gtest_brief=1 ${xml})
    endif()
    # The launcher's notes of the run (run again, stopped at its limit) for scripts/test.sh's
    # summary (cmake/test-run-notes.sh).
    set(environment RECOMP_TEST_RUN_NOTES=${RECOMP_TEST_RESULTS}/${entry}.notes)
    if(CMAKE_CROSSCOMPILING)
      set_tests_properties(${entry} PROPERTIES FIXTURES_REQUIRED wine_server)
      list(APPEND environment RECOMP_WINE_RETRY=1 RECOMP_WINE_LIMIT=${launcher_limit})
    endif()
    if(ARG_SHARDS)
      list(APPEND environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${index})
      math(EXPR index "${index} + 1")
    endif()
    set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${environment}")
    set_tests_properties(${entry} PROPERTIES TIMEOUT ${timeout})
    if(ARG_DISPLAY)
      # The longest programs (a display, a Direct3D device) start first, before CTest has timed
      # them itself: started last, one of them would run on alone at the end.
      set_tests_properties(${entry} PROPERTIES COST 100)
    endif()
  endforeach()
  # The runtime's test programs (target runtime_tests): what the thread checker builds and runs.
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(rel MATCHES "^runtime(/|$)")
    set_property(GLOBAL APPEND PROPERTY RECOMP_RUNTIME_TESTS ${name})
  endif()
endfunction()

# recomp_utf8_code_page(<target>...): the program runs with the UTF-8 code page (its manifest,
# cmake/utf8_code_page.manifest), so that its narrow-character calls take and give UTF-8 and a
# folder may have any name. Every program the players get carries it (the launcher in its own
# manifest), and so does every test program that runs their host paths in its own process.
function(recomp_utf8_code_page)
  if(NOT WIN32)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/utf8_code_page.rc)
  endforeach()
  set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/utf8_code_page.rc PROPERTIES
    OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/utf8_code_page.manifest)
endfunction()

# recomp_add_subdirectories(): adds every directory below the current one that has a
# CMakeLists.txt, so a new subsystem's directory joins the build without an edit elsewhere.
function(recomp_add_subdirectories)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(dir IN LISTS entries)
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# recomp_unity(<out var> <stem> <batch size> SOURCES ...): groups sources into translation units of
# up to <batch size> files (<stem>_<n>.cpp in the build tree, each including its files by their path
# from the project root) and returns those units. With RECOMP_UNITY off it returns the sources.
# Files of one unit share one scope: names private to a file go in a namespace of the file's own.
option(RECOMP_UNITY "Compile the title libraries and their tests in batches of files" ON)
function(recomp_unity out stem batch)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  if(NOT RECOMP_UNITY)
    set(${out} ${ARG_SOURCES} PARENT_SCOPE)
    return()
  endif()
  set(units)
  set(content "")
  set(count 0)
  set(index 0)
  foreach(src IN LISTS ARG_SOURCES)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE abs)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL batch)
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/unity/${stem}_${index}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "// Generated: one translation unit of several files.\n${content}")
      list(APPEND units ${unit})
      set(content "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  if(count GREATER 0)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/unity/${stem}_${index}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "// Generated: one translation unit of several files.\n${content}")
    list(APPEND units ${unit})
  endif()
  # The files themselves stay visible to tools and editors but are compiled only through the units.
  set_source_files_properties(${ARG_SOURCES} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out} ${units} ${ARG_SOURCES} PARENT_SCOPE)
endfunction()

# The guest symbols: title/symbols/<library>.txt -> generated/title/symbols/<library>.h and the
# index that the library scans check against. Defined once, by title/CMakeLists.txt.
set(RECOMP_GEN_DIR ${CMAKE_BINARY_DIR}/generated)
set(RECOMP_SYMBOLS_TOOL ${PROJECT_SOURCE_DIR}/title/table/guest_symbols.py)
# The tool and the module it borrows from: a change to either reruns its steps.
set(RECOMP_SYMBOLS_TOOL_FILES ${RECOMP_SYMBOLS_TOOL} ${PROJECT_SOURCE_DIR}/cmake/check_device_state.py)
set(RECOMP_SYMBOLS_INDEX ${RECOMP_GEN_DIR}/title/symbols/index.tsv)
# The slots of the image's virtual tables that bind unplaced functions (title/symbols/slots.list).
set(RECOMP_SYMBOLS_BINDINGS ${RECOMP_GEN_DIR}/title/symbols/bindings.tsv)

# guest_table_generate(<name> SOURCES ... [TESTS ...] [HEADERS <absolute paths> ...] [UNCHECKED])
# Scans the GUEST_FUNCTION / GUEST_ENTRY / GUEST_UNPLACED declarations of the sources at build
# time into generated/title/table/<name>_table.cpp (the library's own table, registered with the
# test fixture) and <name>.decls (for the program's table). Unless UNCHECKED, the declarations are
# checked against the symbol lists, the sources and tests are scanned for literal guest addresses
# and for what would not build alike on both compilers, and the sources for record offsets
# written as numbers, deleting destructors written by hand and zero-fill loops of their own
# (title/table/guest_symbols.py says what to write instead). Sets <name>_TABLE_CPP and
# <name>_DECLS in the caller's scope.
#
# With VIEW_DIR, also writes there the library's views of the symbol lists VIEW_LISTS (each list's
# rows that the library's files use; see title/table/guest_symbols.py) and sets <name>_VIEWS.
function(guest_table_generate name)
  cmake_parse_arguments(ARG "UNCHECKED" "VIEW_DIR" "SOURCES;TESTS;HEADERS;VIEW_LISTS" ${ARGN})
  set(gen_dir ${RECOMP_GEN_DIR}/title/table)
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE abs_sources)
  list(APPEND abs_sources ${ARG_HEADERS})
  list(TRANSFORM ARG_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE abs_tests)
  set(list_file ${gen_dir}/${name}.sources)
  set(test_list ${gen_dir}/${name}.tests)
  string(JOIN "\n" sources_text ${abs_sources})
  string(JOIN "\n" tests_text ${abs_tests})
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${sources_text}\n")
  file(CONFIGURE OUTPUT ${test_list} CONTENT "${tests_text}\n")
  set(check_args --index ${RECOMP_SYMBOLS_INDEX} --tests ${test_list})
  set(check_deps ${RECOMP_SYMBOLS_INDEX} ${abs_tests})
  if(ARG_UNCHECKED)
    set(check_args)
    set(check_deps)
  endif()
  set(view_args)
  set(view_deps)
  set(views)
  if(ARG_VIEW_DIR)
    set(lists_dir ${PROJECT_SOURCE_DIR}/title/symbols)
    set(view_args --views ${ARG_VIEW_DIR} --lists-dir ${lists_dir} --root ${PROJECT_SOURCE_DIR}
                  --view-lists ${ARG_VIEW_LISTS})
    foreach(list_name IN LISTS ARG_VIEW_LISTS)
      list(APPEND views ${ARG_VIEW_DIR}/title/symbols/${list_name}.h)
      list(APPEND view_deps ${lists_dir}/${list_name}.txt)
    endforeach()
    # What the library's files use may come from any title header they include.
    list(APPEND view_deps ${RECOMP_TITLE_ALL_HEADERS})
  endif()
  add_custom_command(
    OUTPUT ${gen_dir}/${name}_table.cpp ${gen_dir}/${name}.decls ${views}
    COMMAND Python3::Interpreter ${RECOMP_SYMBOLS_TOOL} library --name ${name} --sources ${list_file}
            --out ${gen_dir} ${check_args} ${view_args}
    DEPENDS ${abs_sources} ${list_file} ${test_list} ${check_deps} ${view_deps} ${RECOMP_SYMBOLS_TOOL_FILES}
    COMMENT "Scanning the guest functions of ${name}")
  set(${name}_VIEWS ${views} PARENT_SCOPE)
  set(${name}_TABLE_CPP ${gen_dir}/${name}_table.cpp PARENT_SCOPE)
  set(${name}_DECLS ${gen_dir}/${name}.decls PARENT_SCOPE)
endfunction()

# title_library([SOURCES ...] [TESTS ...] [LIBS ...] [TEST_WITH <other title library> ...])
# The library of translated guest functions in the current directory. Its name comes from the
# directory: title/engine/core -> engine_core (target title_engine_core, test program
# title_engine_core_test). It gets its own table as an object library (title_<name>_table, linked
# only by test programs) and its part in the program's guest-function table. TEST_WITH puts the
# functions of other title libraries (for example the platform stand-ins) into the test program's
# table too. Sources are compiled in batches of 16 files, tests in batches of 24.
function(title_library)
  cmake_parse_arguments(ARG "" "" "SOURCES;TESTS;LIBS;TEST_WITH" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/title ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "${rel}")
  # The directory's headers, those of its subfolders too (a library may group its files in
  # subfolders, listed as folder/file.cpp), are scanned with the sources.
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(SORT headers)
  # The library compiles against its own views of the symbol lists it includes (the rows it
  # uses), found before the full headers: a row added to a popular list recompiles only the
  # libraries that use it. A list included since the last configure is served by its full header.
  set(all_files ${ARG_SOURCES} ${ARG_TESTS})
  list(TRANSFORM all_files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${RECOMP_SYMBOLS_TOOL} includes --root ${PROJECT_SOURCE_DIR}
            ${all_files} ${headers}
    OUTPUT_VARIABLE view_lists OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(view_dir ${RECOMP_GEN_DIR}/views/${name})
  guest_table_generate(${name} SOURCES ${ARG_SOURCES} TESTS ${ARG_TESTS} HEADERS ${headers}
                       VIEW_DIR ${view_dir} VIEW_LISTS ${view_lists})
  set_property(GLOBAL APPEND PROPERTY RECOMP_TITLE_HEADERS ${headers})
  add_custom_target(title_${name}_views DEPENDS ${${name}_VIEWS})
  add_dependencies(title_${name}_views title_symbols_generated)
  recomp_unity(units ${name} 16 SOURCES ${ARG_SOURCES})
  add_library(title_${name} STATIC ${units})
  target_include_directories(title_${name} BEFORE PRIVATE ${view_dir})
  add_dependencies(title_${name} title_${name}_views)
  target_link_libraries(title_${name} PUBLIC title_symbols runtime_core_kit ${ARG_LIBS}
                        PRIVATE recomp_options recomp_title_options)
  add_library(title_${name}_table OBJECT ${${name}_TABLE_CPP})
  target_link_libraries(title_${name}_table PRIVATE guest_testing recomp_options)
  set_property(GLOBAL APPEND PROPERTY RECOMP_TITLE_LIBRARIES title_${name})
  set_property(GLOBAL APPEND PROPERTY RECOMP_TITLE_DECLS ${${name}_DECLS})
  # For the check that nothing called is missing (title/table): the files the library's scan
  # reads (its sources and headers), and the list of them the scan writes.
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE scanned)
  set_property(GLOBAL APPEND PROPERTY RECOMP_TITLE_SOURCES ${scanned} ${headers})
  set_property(GLOBAL APPEND PROPERTY RECOMP_TITLE_SOURCE_LISTS ${RECOMP_GEN_DIR}/title/table/${name}.sources)
  set_property(TARGET title_${name} PROPERTY RECOMP_DECLS ${${name}_DECLS})
  # What is compiled (the batches, or the files themselves without batches), for the benchmarks'
  # unsanitised copy.
  set(compiled)
  foreach(u IN LISTS units)
    get_source_file_property(header_only ${u} HEADER_FILE_ONLY)
    if(NOT header_only)
      cmake_path(ABSOLUTE_PATH u BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE abs)
      list(APPEND compiled ${abs})
    endif()
  endforeach()
  set_property(TARGET title_${name} PROPERTY RECOMP_COMPILED_SOURCES ${compiled})
  if(ARG_TESTS)
    set(with)
    foreach(other IN LISTS ARG_TEST_WITH)
      list(APPEND with title_${other} title_${other}_table)
    endforeach()
    # Tests that throw or catch are compiled alone, with exceptions; the others in batches.
    recomp_test_exceptions(tests_with_exceptions ${ARG_TESTS})
    set(batched ${ARG_TESTS})
    if(tests_with_exceptions)
      list(REMOVE_ITEM batched ${tests_with_exceptions})
    endif()
    recomp_unity(test_units ${name}_test 24 SOURCES ${batched})
    recomp_test(title_${name}_test
      SOURCES ${test_units} ${tests_with_exceptions}
      LIBS title_${name} title_${name}_table ${with} guest_testing title_interfaces)
    target_include_directories(title_${name}_test BEFORE PRIVATE ${view_dir})
    target_link_libraries(title_${name}_test PRIVATE recomp_title_test_options)
  endif()
endfunction()

# guest_program_table(OUT <file.cpp> LIBRARIES <title library target> ...)
# Generates, at build time, the guest-function table of the given title libraries (the program's
# whole table, or a smaller one for a benchmark) from their declarations, into <file.cpp>, which
# the caller compiles into a target of its own; with it the image bindings of the unplaced
# functions those libraries define.
function(guest_program_table)
  cmake_parse_arguments(ARG "" "OUT" "LIBRARIES" ${ARGN})
  set(decls)
  foreach(lib IN LISTS ARG_LIBRARIES)
    get_target_property(d ${lib} RECOMP_DECLS)
    list(APPEND decls ${d})
  endforeach()
  add_custom_command(
    OUTPUT ${ARG_OUT}
    COMMAND Python3::Interpreter ${RECOMP_SYMBOLS_TOOL} program --out ${ARG_OUT}
            --bindings ${RECOMP_SYMBOLS_BINDINGS} ${decls}
    DEPENDS ${decls} ${RECOMP_SYMBOLS_BINDINGS} ${RECOMP_SYMBOLS_TOOL_FILES}
    COMMENT "Generating the guest-function table ${ARG_OUT}")
endfunction()
