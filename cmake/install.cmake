# Installation (cmake --install, DESTDIR honoured) and the Debian package (make
# package: scripts/build-package configures with BORALMI_DEBIAN_PACKAGE on).
#
#   <prefix>/bin/boralmi                      the program; /usr/games/boralmi in the package
#                                             (Debian's policy for games)
#   <prefix>/share/boralmi/assets/fonts/      the shipped face and its licence; in the package
#                                             a link to the face of Debian's fonts-nanum
#   <prefix>/share/doc/boralmi/               copyright, changelog.gz and RESEARCH_BASIS.md
#   <prefix>/share/man/man6/boralmi.6.gz      the manual page
#   <prefix>/share/applications/, metainfo/   the menu entry and the AppStream metadata
#   <prefix>/share/icons/hicolor/             the icon, as SVG and as PNGs drawn from it
#
# The program finds share/boralmi as ../share/boralmi from its own folder (bin/ or
# games/ alike), so these folders are fixed here rather than taken from GNUInstallDirs.

option(BORALMI_DEBIAN_PACKAGE
       "Lay the installation out as the Debian package (prefix /usr): the program in games/, the face from fonts-nanum"
       OFF)
# Debian's Maintainer field, "Name <address>"; the packager sets it. The default
# names no address, which lintian reports as the package's only error.
set(BORALMI_MAINTAINER "Boralmi developers" CACHE STRING "The package's maintainer: Name <e-mail address>")

set(BORALMI_APP_ID kr.boralmi.boralmi)
set(BORALMI_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
set(doc_dir share/doc/boralmi)

# The version is the newest release of the AppStream metadata; the changelog's
# newest entry must be that release.
set(metainfo ${packaging}/${BORALMI_APP_ID}.metainfo.xml)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${metainfo} ${packaging}/changelog)
file(STRINGS ${metainfo} newest_release REGEX "<release version=" LIMIT_COUNT 1)
string(REGEX REPLACE ".*version=\"([^\"]+)\".*" "\\1" BORALMI_VERSION "${newest_release}")
file(STRINGS ${packaging}/changelog newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^boralmi \\(${BORALMI_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${newest_entry}\", not with the release "
                      "${BORALMI_VERSION} of the AppStream metadata")
endif()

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

# The changelog (its maintainer filled in) and the manual page, compressed as
# Debian wants them: gzip -9, without a name or a time stamp inside.
# Its trailer has room for an address only between <>: left empty while none is set.
set(changelog_signer "${BORALMI_MAINTAINER}")
if(NOT changelog_signer MATCHES "<.*>$")
  string(APPEND changelog_signer " <>")
endif()
configure_file(${packaging}/changelog ${packaging_out}/changelog @ONLY)
add_custom_command(
  OUTPUT ${packaging_out}/changelog.gz ${packaging_out}/boralmi.6.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/boralmi.6 ${packaging_out}/boralmi.6
  COMMAND gzip -9nkf ${packaging_out}/changelog ${packaging_out}/boralmi.6
  DEPENDS ${packaging_out}/changelog ${packaging}/boralmi.6
  VERBATIM)
add_custom_target(boralmi_docs ALL DEPENDS ${packaging_out}/changelog.gz ${packaging_out}/boralmi.6.gz)

if(BORALMI_DEBIAN_PACKAGE)
  set(program_dir games)
  # The face is fonts-nanum's (a dependency), reached from share/boralmi/assets/fonts.
  file(CREATE_LINK ../../../fonts/truetype/nanum/NanumGothic.ttf ${packaging_out}/NanumGothic.ttf SYMBOLIC)
  install(FILES ${packaging_out}/NanumGothic.ttf DESTINATION share/boralmi/assets/fonts)
else()
  set(program_dir bin)
  # The face as the build lays it beside the program (cmake/copy_assets.cmake).
  install(FILES ${CMAKE_BINARY_DIR}/assets/fonts/NanumGothic.ttf ${CMAKE_BINARY_DIR}/assets/fonts/NanumGothic-LICENSE.txt
          DESTINATION share/boralmi/assets/fonts)
endif()
install(TARGETS boralmi RUNTIME DESTINATION ${program_dir})
# A stripped install (cpack, cmake --install --strip) also drops the sections
# Debian's own stripping drops.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program_dir}/boralmi\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${packaging}/copyright ${packaging_out}/changelog.gz ${CMAKE_SOURCE_DIR}/docs/RESEARCH_BASIS.md
        DESTINATION ${doc_dir})
install(FILES ${packaging_out}/boralmi.6.gz DESTINATION share/man/man6)
install(FILES ${packaging}/${BORALMI_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${metainfo} DESTINATION share/metainfo)
install(FILES ${icon_svg} DESTINATION share/icons/hicolor/scalable/apps)

# The .deb, only from a build configured for it. The libraries come from
# dpkg-shlibdeps; the menu, icon and AppStream caches are refreshed by the
# triggers of the packages that own them: no maintainer scripts.
if(NOT BORALMI_DEBIAN_PACKAGE)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME boralmi)
set(CPACK_PACKAGE_VERSION ${BORALMI_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calm price-comparison training game for older adults (Korean)")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "보랄미 trains comparing and estimating the prices of everyday goods in won,\n"
    "over 20 levels of 5 questions, without a time limit, entirely in Korean.\n"
    "Every finished or abandoned game adds one row to a CSV session log in the\n"
    "player's data folder. It is a training aid, not a diagnosis or treatment.")
set(CPACK_PACKAGE_CONTACT "${BORALMI_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-nanum)
# Reading aloud needs Speech Dispatcher with a Korean voice; without it the game runs, silent.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "speech-dispatcher, speech-dispatcher-espeak-ng, libspeechd2")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
