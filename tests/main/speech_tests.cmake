# Tests of the speech commands: their pieces, their child programs through a recording
# starter, and real runs of `which` with the stand-in spd-say.
tamzo_unit_test(test_speech
  SOURCES "${CMAKE_CURRENT_LIST_DIR}/speech_test.cpp"
  LIBS tamzo_shell_core)
get_filename_component(tamzo_speech_stand_ins "${CMAKE_CURRENT_LIST_DIR}/../../tools/stand-ins"
                       ABSOLUTE)
target_compile_definitions(test_speech PRIVATE TAMZO_STAND_INS_DIR="${tamzo_speech_stand_ins}")
