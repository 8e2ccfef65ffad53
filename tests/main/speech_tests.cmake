# Tests of the speech commands: their pieces, their child programs through a recording
# starter, and real runs of `which` with the stand-in spd-say.
tamzo_unit_test(test_speech
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/speech_test.cpp"
  LIBS tamzo_shell_core tamzo_test_support)
