# The code-signature check against real osslsigncode runs, with the material that
# tools/make-test-codesign.sh makes in this build folder (the test program runs the script
# first). One test also checks the build's own policy (src/update) when the build trusts a test authority.
tamzo_unit_test(test_code_signature
  SOURCES code_signature_test.cpp
  LIBS tamzo_platform tamzo_update tamzo_settings)
target_compile_definitions(test_code_signature PRIVATE
  TAMZO_TEST_CODESIGN_DIR="${CMAKE_BINARY_DIR}/test-codesign"
  TAMZO_MAKE_TEST_CODESIGN="${PROJECT_SOURCE_DIR}/tools/make-test-codesign.sh")
