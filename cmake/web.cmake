# The browser build (Emscripten): boralmi.js + boralmi.wasm in the build tree.
# scripts/make-site lays them out with the host page, its face and its service
# worker in the site folder. No SDL, fontconfig or cairo here: the canvas
# backend draws with Canvas 2D.

# Built for size: every byte is fetched before the first question. -Oz with
# link-time optimisation gives a wasm file of 256 KiB (79 KiB with brotli)
# against 333 KiB (92 KiB) at -O2 (figures in docs/PERFORMANCE.md).
set(web_optimisation -Oz -flto)

# nlohmann-json's header (Debian's, header-only) seen through a folder of the
# build tree that holds nothing else, so that no other header of the host comes in.
find_path(BORALMI_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/nlohmann-json)
file(CREATE_LINK ${BORALMI_NLOHMANN_INCLUDE}/nlohmann ${CMAKE_BINARY_DIR}/nlohmann-json/nlohmann SYMBOLIC)
target_include_directories(boralmi_shared SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/nlohmann-json)

# The game reports failures with exceptions, which Emscripten leaves off by
# default. WebAssembly's own exception handling (every browser since 2022)
# instead of Emscripten's JavaScript one, which sends every call that may throw
# through a JavaScript wrapper: the program is 19 % smaller (383 against 472 KB,
# 135 against 142 KiB with brotli) and its start takes less of the page's time.
foreach(lib boralmi_platform boralmi_shared boralmi_content boralmi_ui boralmi_core boralmi_web)
  get_target_property(kind ${lib} TYPE)
  if(NOT kind STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${lib} PRIVATE -fwasm-exceptions ${web_optimisation})
  endif()
endforeach()

# The browser's file services are the canvas backend's (canvas_files.cc): the
# logs go to the page's log store.
get_target_property(platform_sources boralmi_platform SOURCES)
list(FILTER platform_sources EXCLUDE REGEX "/files\\.cc$")
set_target_properties(boralmi_platform PROPERTIES SOURCES "${platform_sources}")

file(GLOB canvas_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/canvas/*.cc)
add_library(boralmi_canvas STATIC ${canvas_sources})
target_include_directories(boralmi_canvas PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(boralmi_canvas PRIVATE ${BORALMI_WARNINGS} -fwasm-exceptions ${web_optimisation})
target_link_libraries(boralmi_canvas PUBLIC boralmi_platform)

add_executable(boralmi src/core/main.cc)
target_compile_options(boralmi PRIVATE ${BORALMI_WARNINGS} -fwasm-exceptions ${web_optimisation})
target_link_libraries(boralmi PRIVATE boralmi_lib boralmi_canvas)
target_link_options(boralmi PRIVATE ${web_optimisation}
  -fwasm-exceptions
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
  # The memory file system on Module.FS, where the browser tests read the files the log store keeps there.
  -sEXPORTED_RUNTIME_METHODS=FS
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_boralmi_page_hidden,_boralmi_page_restored,_boralmi_wake)
set_target_properties(boralmi PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The page's own texts as JSON, printed by a program that node runs when the
# site is laid out: scripts/make-site writes them into the built page.
add_executable(boralmi_page_texts tools/page_texts/page_texts_main.cc)
target_compile_options(boralmi_page_texts PRIVATE ${BORALMI_WARNINGS} -fwasm-exceptions ${web_optimisation})
target_link_libraries(boralmi_page_texts PRIVATE boralmi_lib)
target_link_options(boralmi_page_texts PRIVATE ${web_optimisation} -fwasm-exceptions
  -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0)
set_target_properties(boralmi_page_texts PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
