# The code-signature check against real osslsigncode runs, with the test code-signing
# material. One test also checks the build's own policy when the build trusts a test authority.
tamzo_unit_test(test_code_signature
  SOURCES code_signature_test.cpp
  LIBS tamzo_platform tamzo_settings tamzo_test_codesign)
