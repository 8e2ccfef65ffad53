# Settings of the build. Defaults are the production values.
set(TAMZO_APP_HOST "app.tamzo.example" CACHE STRING "Application host, optionally with :port")
set(TAMZO_SECOND_HOST "www.tamzo.example" CACHE STRING "The maker's second host")
set(TAMZO_MAKER_DOMAIN "tamzo.example" CACHE STRING "The maker's domain")
# The shared sign-in's vault service: the maker's domain labels reversed, dot-joined, plus
# ".desktop.signin" (example.tamzo.desktop.signin for tamzo.example) unless set.
set(TAMZO_VAULT_SERVICE "" CACHE STRING "Vault service name of the shared sign-in (derived when empty)")
set(TAMZO_PUBLISHER "Tamzo" CACHE STRING "The signer that installers must carry")
set(TAMZO_TRUST_ANCHORS "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH
    "PEM bundle of the authorities trusted for installer signatures")
set(TAMZO_TEST_CA "" CACHE FILEPATH
    "Test builds only: a self-signed PEM certificate trusted for every host besides the system store")

set(TAMZO_TEST_CA_PEM "")
if(TAMZO_TEST_CA)
  if(NOT EXISTS "${TAMZO_TEST_CA}")
    message(FATAL_ERROR "TAMZO_TEST_CA names a file that does not exist: ${TAMZO_TEST_CA}")
  endif()
  file(READ "${TAMZO_TEST_CA}" TAMZO_TEST_CA_PEM)
  if(NOT TAMZO_TEST_CA_PEM MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "TAMZO_TEST_CA is not a PEM certificate: ${TAMZO_TEST_CA}")
  endif()
endif()

set(TAMZO_VAULT_SERVICE_VALUE "${TAMZO_VAULT_SERVICE}")
if(NOT TAMZO_VAULT_SERVICE_VALUE)
  string(REPLACE ":" ";" _domain_and_port "${TAMZO_MAKER_DOMAIN}")
  list(GET _domain_and_port 0 _domain)
  string(REPLACE "." ";" _labels "${_domain}")
  list(REVERSE _labels)
  list(JOIN _labels "." _reversed)
  set(TAMZO_VAULT_SERVICE_VALUE "${_reversed}.desktop.signin")
endif()

set(TAMZO_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in"
               "${TAMZO_GENERATED_DIR}/tamzo/build_settings.h" @ONLY)
add_library(tamzo_settings INTERFACE)
target_include_directories(tamzo_settings INTERFACE "${TAMZO_GENERATED_DIR}")
