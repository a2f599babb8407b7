# Project-wide options and the helpers that every area's CMakeLists.txt uses.

# Compile options of all project code. Float code follows the guest: no fused multiply-add, no
# fast-math, SSE2 arithmetic. recomp_options adds the sanitizers (when on) to recomp_options_nosan,
# which only the benchmarks use directly.
add_library(recomp_options_nosan INTERFACE)
target_include_directories(recomp_options_nosan INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(recomp_options_nosan INTERFACE
  -Wall -Wextra $<$<BOOL:${RECOMP_WERROR}>:-Werror>
  -ffp-contract=off -fno-fast-math -msse2 -mfpmath=sse)
add_library(recomp_options INTERFACE)
target_link_libraries(recomp_options INTERFACE recomp_options_nosan)
if(RECOMP_SANITIZE)
  target_compile_options(recomp_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(recomp_options INTERFACE -fsanitize=address,undefined)
endif()
if(WIN32)
  # Tests and programs carry their runtime with them: nothing to copy beside them under Wine.
  target_link_options(recomp_options_nosan INTERFACE -static)
  # Wine runs the Windows test programs; each gets a private prefix made on first use.
  set(RECOMP_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
endif()

include(GoogleTest)

# recomp_test(<name> [DISPLAY] SOURCES ... LIBS ...): one test program per area.
# Natively every test case is its own CTest test; under Wine each program runs once as a whole
# (starting Wine per test case would cost more than the tests). DISPLAY runs the program under Wine
# on a virtual display of its own (xvfb-run), for tests that show windows; without xvfb-run such
# tests skip what needs a display.
find_program(RECOMP_XVFB_RUN xvfb-run)
function(recomp_test name)
  cmake_parse_arguments(ARG "DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} recomp_options GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING AND ARG_DISPLAY AND RECOMP_XVFB_RUN)
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env RECOMP_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-display
                     ${RECOMP_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
                     ${CMAKE_BINARY_DIR}/wine-run.sh $<TARGET_FILE:${name}> --gtest_brief=1)
  elseif(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# guest_table_generate(<name> SOURCES ...)
# Scans the GUEST_FUNCTION / GUEST_ENTRY declarations of the sources at build time into
#   generated/title/table/<name>_functions.h  declarations, for direct calls between them
#   generated/title/table/<name>_table.cpp    their sorted table, registered with the test fixture
# Sets <name>_FUNCTIONS_H and <name>_TABLE_CPP in the caller's scope.
function(guest_table_generate name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  set(gen_dir ${CMAKE_BINARY_DIR}/generated/title/table)
  set(list_file ${gen_dir}/${name}.sources)
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE abs_sources)
  file(GENERATE OUTPUT ${list_file} CONTENT "$<JOIN:${abs_sources},\n>\n")
  add_custom_command(
    OUTPUT ${gen_dir}/${name}_functions.h ${gen_dir}/${name}_table.cpp
    COMMAND ${CMAKE_COMMAND} -DMODE=library -DNAME=${name} -DLIST_FILE=${list_file}
            -DOUT_DIR=${gen_dir} -P ${PROJECT_SOURCE_DIR}/title/table/generate_table.cmake
    DEPENDS ${abs_sources} ${list_file} ${PROJECT_SOURCE_DIR}/title/table/generate_table.cmake
    COMMENT "Scanning guest functions of ${name}")
  set(${name}_FUNCTIONS_H ${gen_dir}/${name}_functions.h PARENT_SCOPE)
  set(${name}_TABLE_CPP ${gen_dir}/${name}_table.cpp PARENT_SCOPE)
  set(${name}_ABS_SOURCES ${abs_sources} PARENT_SCOPE)
endfunction()

# title_library(<name> SOURCES ... [TESTS ...] [LIBS ...] [TEST_WITH <other title library> ...])
# A library of translated guest functions (title_<name>), its own table as an object library
# (title_<name>_table, linked only by test programs), its test program (title_<name>_test), and
# its part in the program's guest-function table. TEST_WITH puts the functions of other title
# libraries (for example platform stand-ins) into the test program's table too.
function(title_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;TESTS;LIBS;TEST_WITH" ${ARGN})
  guest_table_generate(${name} SOURCES ${ARG_SOURCES})
  add_library(title_${name} STATIC ${ARG_SOURCES} ${${name}_FUNCTIONS_H})
  target_include_directories(title_${name} PUBLIC ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(title_${name} PUBLIC runtime_core_kit ${ARG_LIBS} PRIVATE recomp_options)
  add_library(title_${name}_table OBJECT ${${name}_TABLE_CPP})
  target_link_libraries(title_${name}_table PRIVATE title_${name} guest_testing recomp_options)
  set_property(GLOBAL APPEND PROPERTY RECOMP_TITLE_LIBRARIES title_${name})
  set_property(GLOBAL APPEND PROPERTY RECOMP_TITLE_SOURCES ${${name}_ABS_SOURCES})
  if(ARG_TESTS)
    set(with)
    foreach(other IN LISTS ARG_TEST_WITH)
      list(APPEND with title_${other} title_${other}_table)
    endforeach()
    recomp_test(title_${name}_test
      SOURCES ${ARG_TESTS}
      LIBS title_${name} title_${name}_table ${with} guest_testing)
  endif()
endfunction()
