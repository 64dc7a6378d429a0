# Test executables: one per folder under tests/, each linking only what it tests.
find_package(GTest REQUIRED)
include(GoogleTest)
# The tests read the program's JSON back with a reader written apart from its writer.
find_package(nlohmann_json 3 REQUIRED)

file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cc)
add_library(boralmi_test_support STATIC ${support_sources})
target_include_directories(boralmi_test_support PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(boralmi_test_support PUBLIC boralmi_platform GTest::gtest nlohmann_json::nlohmann_json)

# The program's tests that draw its menu or play it through, but for the one of
# reading aloud, find no Speech Dispatcher: the menu stays as it is without a voice.
set(BORALMI_NO_VOICE "SPEECHD_ADDRESS=unix_socket:${CMAKE_BINARY_DIR}/no-speech-dispatcher.sock")

function(boralmi_tests folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*_test.cc)
  if(NOT sources)
    return()
  endif()
  set(target ${folder}_tests)
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${BORALMI_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARGN} boralmi_test_support GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE
    BORALMI_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BORALMI_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;${BORALMI_NO_VOICE}")
endfunction()

boralmi_tests(platform boralmi_platform)
boralmi_tests(shared boralmi_shared)
boralmi_tests(content boralmi_content)
boralmi_tests(ui boralmi_ui)
boralmi_tests(core boralmi_main boralmi_sdl)
boralmi_tests(sdl boralmi_sdl boralmi_lib)
boralmi_tests(web boralmi_web)
boralmi_tests(soak boralmi_lib)
boralmi_tests(faults boralmi_shared)
add_dependencies(core_tests boralmi_assets)
# The market's questions read back from their texts: in the content tests, and in the
# tool that prints the market's figures over many seeded games (not a test).
target_sources(content_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/content/market_reading.cc)
add_executable(market_figures tests/content/market_figures.cc tests/content/market_reading.cc)
target_include_directories(market_figures PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_options(market_figures PRIVATE ${BORALMI_WARNINGS})
target_link_libraries(market_figures PRIVATE boralmi_content)
if(TARGET sdl_tests)
  add_dependencies(sdl_tests boralmi_assets)
endif()

# Every C++ source follows the root .clang-format.
add_test(NAME source_format COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-format)
# The page's scripts, its browser tests and the site's node scripts pass ESLint (eslint.config.js).
add_test(NAME page_lint COMMAND ${CMAKE_SOURCE_DIR}/scripts/lint-web)
# The names' Unicode tables are what their script makes from Python's unicodedata.
add_test(NAME unicode_tables COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/make-unicode-tables --check)

# The browser build in Debian's chromium, driven by Playwright: builds the site in build-web/ first.
option(BORALMI_BROWSER_TESTS "Build the browser build and run its tests in chromium" ON)
if(BORALMI_BROWSER_TESTS)
  find_program(NPX npx REQUIRED)
  add_test(NAME web_build COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-web)
  set_tests_properties(web_build PROPERTIES FIXTURES_SETUP web_build TIMEOUT 1500 RUN_SERIAL TRUE)
  add_test(NAME browser_tests COMMAND ${NPX} playwright test --config tests/browser/playwright.config.js
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(browser_tests PROPERTIES FIXTURES_REQUIRED web_build RUN_SERIAL TRUE TIMEOUT 1200
                       ENVIRONMENT "BORALMI_WEB_DIR=${CMAKE_SOURCE_DIR}/build-web;BORALMI_CENTRE=$<TARGET_FILE:boralmi-centre>")
  # The site's cut-down face covers every text the game and the page can show.
  add_test(NAME web_font_subset
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/font_subset_test.py ${CMAKE_SOURCE_DIR}/build-web)
  set_tests_properties(web_font_subset PROPERTIES FIXTURES_REQUIRED web_build)
endif()

# The built program in a real X window (its own Xvfb), driven like a player would,
# and under faults: signals, an unwritable or full disk, two copies sharing a log.
option(BORALMI_PROGRAM_TESTS "Run the built game under Xvfb" ON)
if(BORALMI_PROGRAM_TESTS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  find_program(XVFB_EXECUTABLE Xvfb REQUIRED)
  find_program(XDOTOOL_EXECUTABLE xdotool REQUIRED)
  add_executable(boralmi_rest_ms tests/e2e/rest_ms.cc)
  target_link_libraries(boralmi_rest_ms PRIVATE boralmi_core)
  add_test(NAME desktop_e2e
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/desktop_e2e.py $<TARGET_FILE:boralmi>
                   --rest-ms-from $<TARGET_FILE:boralmi_rest_ms>)
  # Reading aloud through a private Speech Dispatcher that renders to a file, and
  # a level played while that daemon stops answering.
  add_test(NAME speech_e2e
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/speech_e2e.py $<TARGET_FILE:boralmi>
                   --rest-ms-from $<TARGET_FILE:boralmi_rest_ms>)
  add_test(NAME desktop_faults COMMAND ${CMAKE_SOURCE_DIR}/tests/faults/desktop_faults.sh $<TARGET_FILE:boralmi>)
  # The staged install, its menu entry metadata, the installed program's run, and the .deb
  # (built as make package does, with this build's compiler launcher) with lintian's verdict.
  set(package_settings)
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    list(APPEND package_settings -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  add_test(NAME install_e2e
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/install_e2e.py ${CMAKE_BINARY_DIR}
                   ${package_settings})
  set_tests_properties(desktop_e2e speech_e2e desktop_faults install_e2e
                       PROPERTIES TIMEOUT 300 LABELS "program" RUN_SERIAL TRUE)
  set_tests_properties(desktop_e2e desktop_faults install_e2e PROPERTIES ENVIRONMENT "${BORALMI_NO_VOICE}")
  set_tests_properties(install_e2e PROPERTIES TIMEOUT 1800)
  set_tests_properties(desktop_faults PROPERTIES SKIP_RETURN_CODE 77)
endif()
