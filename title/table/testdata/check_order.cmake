# Runs the table generator on first.cpp (declared out of address order, lower-case and upper-case
# hex) and checks that the table comes out sorted, with addresses written in one form.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DMODE=library -DNAME=order -DLIST_FILE=${LIST_FILE}
          -DOUT_DIR=${OUT_DIR} -P ${GENERATOR}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generator failed")
endif()
file(READ ${OUT_DIR}/order_table.cpp table)
if(NOT table MATCHES "0x00011000, 0, &Earliest_Function},\n    {0x001CDDE0, 0, &First_Function}")
  message(FATAL_ERROR "table not sorted:\n${table}")
endif()
file(READ ${OUT_DIR}/order_functions.h header)
if(NOT header MATCHES "void First_Function\\(\\);" OR NOT header MATCHES "void Earliest_Function\\(\\);")
  message(FATAL_ERROR "declarations missing:\n${header}")
endif()
message(STATUS "sorted")
