# Tests of the installed-programs list and of program launch: their pieces, and real runs of
# the stand-in powershell and explorer.exe.
tamzo_unit_test(test_tirvan_programs
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/programs_test.cpp"
  LIBS tamzo_tirvan_programs tamzo_test_support)
