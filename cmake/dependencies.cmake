find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(simdjson 3 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)

# The one toolkit and engine API we support.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0>=3.24)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1>=2.40)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec)

find_program(BROTLI_EXECUTABLE brotli REQUIRED)
