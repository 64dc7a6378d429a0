# boralmi-centre, the care centre's server: cpp-httplib (with OpenSSL), SQLite,
# PostgreSQL through libpqxx, libsodium and nlohmann-json, all from Debian.
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(CENTRE_DEPS REQUIRED IMPORTED_TARGET cpp-httplib sqlite3 libpqxx libsodium openssl)

file(GLOB centre_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/centre/*.cc)
list(FILTER centre_sources EXCLUDE REGEX "/main\\.cc$")
add_library(boralmi_centre STATIC ${centre_sources})
target_include_directories(boralmi_centre PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(boralmi_centre PRIVATE ${BORALMI_WARNINGS})
target_link_libraries(boralmi_centre PUBLIC boralmi_content boralmi_shared PkgConfig::CENTRE_DEPS
                      nlohmann_json::nlohmann_json Threads::Threads)

add_executable(boralmi-centre src/centre/main.cc)
target_compile_options(boralmi-centre PRIVATE ${BORALMI_WARNINGS})
target_link_libraries(boralmi-centre PRIVATE boralmi_centre)
set_target_properties(boralmi-centre PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The worker's page beside the program, laid anew at every build.
add_custom_target(boralmi_centre_page ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/centre-page
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/src/centre/page ${CMAKE_BINARY_DIR}/centre-page
  COMMENT "Laying out the worker's page beside boralmi-centre")
add_dependencies(boralmi-centre boralmi_centre_page)

if(BORALMI_TESTS)
  # One run of every centre test beside a throwaway PostgreSQL cluster, so each
  # case runs on SQLite and on PostgreSQL; the HTTP cases drive the real program.
  file(GLOB centre_test_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/centre/*_test.cc)
  add_executable(centre_tests ${centre_test_sources})
  target_compile_options(centre_tests PRIVATE ${BORALMI_WARNINGS})
  target_include_directories(centre_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(centre_tests PRIVATE boralmi_centre GTest::gtest_main GTest::gmock)
  target_compile_definitions(centre_tests PRIVATE BORALMI_CENTRE_PROGRAM="$<TARGET_FILE:boralmi-centre>"
                             BORALMI_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(centre_tests boralmi-centre)
  add_test(NAME centre_tests COMMAND ${CMAKE_SOURCE_DIR}/tests/centre/with-postgres $<TARGET_FILE:centre_tests>)
  set_tests_properties(centre_tests PROPERTIES TIMEOUT 300)
endif()

if(BORALMI_TESTS AND BORALMI_BROWSER_TESTS)
  # The worker's page in Debian's chromium against the real program, and the game's site served by it.
  add_test(NAME centre_page_tests
           COMMAND ${NPX} playwright test --config tests/centre/playwright.config.js
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(centre_page_tests PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE FIXTURES_REQUIRED web_build
                       ENVIRONMENT "BORALMI_CENTRE=$<TARGET_FILE:boralmi-centre>;BORALMI_WEB_DIR=${CMAKE_SOURCE_DIR}/build-web")
endif()

if(BORALMI_BENCH)
  # The load, bulk-insert, million-row and page-call figures of make bench-centre.
  add_executable(boralmi_centre_load ${CMAKE_SOURCE_DIR}/bench/centre_load.cc)
  target_compile_options(boralmi_centre_load PRIVATE ${BORALMI_WARNINGS})
  target_link_libraries(boralmi_centre_load PRIVATE boralmi_centre)
  set_target_properties(boralmi_centre_load PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
