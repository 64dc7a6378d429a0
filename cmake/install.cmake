# Installation (cmake --install, DESTDIR honoured) and the Debian package (cpack).
#
#   <prefix>/bin/boralmi                      the program
#   <prefix>/share/boralmi/                   its own files: assets/ (the shipped face and its
#                                             licence) and RESEARCH_BASIS.md
#   <prefix>/share/applications/, metainfo/   the menu entry and the AppStream metadata
#   <prefix>/share/icons/hicolor/             the icon, as SVG and as PNGs drawn from it
#
# The program finds share/boralmi as ../share/boralmi from its own folder, so both
# folders are fixed here rather than taken from GNUInstallDirs.

set(BORALMI_APP_ID kr.boralmi.boralmi)
set(BORALMI_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)

# The version is the newest release of the AppStream metadata.
set(metainfo ${packaging}/${BORALMI_APP_ID}.metainfo.xml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${metainfo})
file(STRINGS ${metainfo} newest_release REGEX "<release version=" LIMIT_COUNT 1)
string(REGEX REPLACE ".*version=\"([^\"]+)\".*" "\\1" BORALMI_VERSION "${newest_release}")

# The PNG icons, drawn from the SVG at every change of it.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_svg ${packaging}/${BORALMI_APP_ID}.svg)
set(icon_pngs)
foreach(size IN LISTS BORALMI_ICON_SIZES)
  set(folder ${CMAKE_BINARY_DIR}/icons/${size}x${size})
  add_custom_command(
    OUTPUT ${folder}/${BORALMI_APP_ID}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size}
            --output ${folder}/${BORALMI_APP_ID}.png ${icon_svg}
    DEPENDS ${icon_svg}
    VERBATIM)
  list(APPEND icon_pngs ${folder}/${BORALMI_APP_ID}.png)
  install(FILES ${folder}/${BORALMI_APP_ID}.png DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(boralmi_icons ALL DEPENDS ${icon_pngs})

install(TARGETS boralmi RUNTIME DESTINATION bin)
# assets/ as the build lays it beside the program (cmake/copy_assets.cmake).
install(DIRECTORY ${CMAKE_BINARY_DIR}/assets DESTINATION share/boralmi)
install(FILES ${CMAKE_SOURCE_DIR}/docs/RESEARCH_BASIS.md DESTINATION share/boralmi)
install(FILES ${packaging}/${BORALMI_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${metainfo} DESTINATION share/metainfo)
install(FILES ${icon_svg} DESTINATION share/icons/hicolor/scalable/apps)

# The .deb. The face is bundled, so no font package is needed; the libraries
# come from dpkg-shlibdeps. The menu, icon and AppStream caches are refreshed by
# the triggers of the packages that own them: no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME boralmi)
set(CPACK_PACKAGE_VERSION ${BORALMI_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calm price-comparison training game for older adults (Korean)")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "보랄미 trains comparing and estimating the prices of everyday goods in won,\n"
    "over 20 levels of 5 questions, without a time limit, entirely in Korean.\n"
    "Every finished or abandoned game adds one row to a CSV session log in the\n"
    "player's data folder. It is a training aid, not a diagnosis or treatment.")
set(CPACK_PACKAGE_CONTACT "Boralmi developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
