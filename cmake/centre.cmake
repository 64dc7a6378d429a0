# boralmi-centre, the care centre's server: cpp-httplib (with OpenSSL), SQLite,
# PostgreSQL through libpqxx, libsodium and nlohmann-json, all from Debian.
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(CENTRE_DEPS REQUIRED IMPORTED_TARGET cpp-httplib sqlite3 libpqxx libsodium openssl)

file(GLOB centre_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/centre/*.cc)
add_library(boralmi_centre STATIC ${centre_sources})
target_include_directories(boralmi_centre PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(boralmi_centre PRIVATE ${BORALMI_WARNINGS})
target_link_libraries(boralmi_centre PUBLIC boralmi_content boralmi_shared PkgConfig::CENTRE_DEPS
                      nlohmann_json::nlohmann_json Threads::Threads)

add_executable(boralmi-centre src/app/centre_main.cc)
target_compile_options(boralmi-centre PRIVATE ${BORALMI_WARNINGS})
target_link_libraries(boralmi-centre PRIVATE boralmi_centre)
set_target_properties(boralmi-centre PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The worker's page beside the program, laid anew at every build.
add_custom_target(boralmi_centre_page ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/centre-page
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/src/centre/page ${CMAKE_BINARY_DIR}/centre-page
  COMMENT "Laying out the worker's page beside boralmi-centre")
add_dependencies(boralmi-centre boralmi_centre_page)
