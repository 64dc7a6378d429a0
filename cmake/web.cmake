# The browser build (Emscripten): boralmi.js + boralmi.wasm, the host page and
# its offline fonts, all laid out in the build directory. No SDL, fontconfig or
# cairo here: the canvas backend draws with Canvas 2D.

# The game reports failures with exceptions, which Emscripten leaves off by default.
foreach(lib boralmi_platform boralmi_shared boralmi_content boralmi_ui boralmi_core boralmi_web)
  get_target_property(kind ${lib} TYPE)
  if(NOT kind STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${lib} PRIVATE -fexceptions)
  endif()
endforeach()

file(GLOB canvas_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/canvas/*.cc)
add_library(boralmi_canvas STATIC ${canvas_sources})
target_include_directories(boralmi_canvas PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(boralmi_canvas PRIVATE ${BORALMI_WARNINGS} -fexceptions)
target_link_libraries(boralmi_canvas PUBLIC boralmi_platform)

add_executable(boralmi src/core/main.cc)
target_compile_options(boralmi PRIVATE ${BORALMI_WARNINGS} -fexceptions)
target_link_libraries(boralmi PRIVATE boralmi_lib boralmi_canvas)
target_link_options(boralmi PRIVATE
  -fexceptions -sDISABLE_EXCEPTION_CATCHING=0
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_boralmi_page_hidden,_boralmi_page_restored
  -lidbfs.js)
set_target_properties(boralmi PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The host page and Nanum Gothic's three weights (CSS + woff2 pieces) from the
# npm package @fontsource/nanum-gothic, which scripts/build-web installs.
set(fontsource ${CMAKE_SOURCE_DIR}/node_modules/@fontsource/nanum-gothic)
set(font_dir ${CMAKE_BINARY_DIR}/fonts/nanum-gothic)
file(GLOB font_pieces CONFIGURE_DEPENDS ${fontsource}/files/nanum-gothic-*-[478]00-normal.woff2)
if(NOT font_pieces)
  message(FATAL_ERROR "@fontsource/nanum-gothic is missing: run scripts/build-web (npm ci)")
endif()
add_custom_target(boralmi_page ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/web ${CMAKE_BINARY_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/docs/RESEARCH_BASIS.md ${CMAKE_BINARY_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${font_dir}/files
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${fontsource}/400.css ${fontsource}/700.css
          ${fontsource}/800.css ${fontsource}/LICENSE ${font_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${font_pieces} ${font_dir}/files
  COMMENT "Laying out the host page and its fonts")
add_dependencies(boralmi boralmi_page)
