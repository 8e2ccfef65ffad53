# Settings of the build. Defaults are the production values.
set(TAMZO_APP_HOST "app.tamzo.example" CACHE STRING "Application host, optionally with :port")
set(TAMZO_SECOND_HOST "www.tamzo.example" CACHE STRING "The maker's second host")
set(TAMZO_MAKER_DOMAIN "tamzo.example" CACHE STRING "The maker's domain")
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

set(TAMZO_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in"
               "${TAMZO_GENERATED_DIR}/tamzo/build_settings.h" @ONLY)
add_library(tamzo_settings INTERFACE)
target_include_directories(tamzo_settings INTERFACE "${TAMZO_GENERATED_DIR}")
