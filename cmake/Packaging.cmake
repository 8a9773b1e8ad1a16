# What a release installs and how CPack packs it. One build makes the packages of its platform:
# the Windows cross build a zip a VJ unpacks beside their host, the Linux build a .deb and a
# .tar.gz of the same tree. scripts/package.sh runs both.
#
# Linux tree (under the prefix, /usr for the .deb):
#   lib/ffgl/ORVEX_Sentrylume.so            the effect, for FFGL hosts pointed at that folder
#   bin/sentrylume-render, bin/sentrylume-studio
#   share/applications, share/icons          the studio's desktop entry and icon
#   share/doc/sentrylume                     README, CHANGELOG, LICENSE, THIRD-PARTY, OFL
# Installing and packing take the shipped targets as built: the package scripts build just those,
# not the suites and benchmarks a development tree also holds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(release_notes
  ${CMAKE_SOURCE_DIR}/LICENSE
  ${CMAKE_SOURCE_DIR}/THIRD-PARTY.md
  ${CMAKE_SOURCE_DIR}/CHANGELOG.md
  ${CMAKE_SOURCE_DIR}/fonts/OFL.txt)

if(WIN32)
  # Everything at the top of the zip: the DLL is the whole effect (no other files needed).
  install(TARGETS ORVEX_Sentrylume LIBRARY DESTINATION . RUNTIME DESTINATION .)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/README-windows.txt
    ${CMAKE_BINARY_DIR}/packaging/README-windows.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README-windows.txt ${release_notes} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "ORVEX_Sentrylume-${PROJECT_VERSION}-windows-x64")
else()
  install(TARGETS ORVEX_Sentrylume LIBRARY DESTINATION ${SENTRYLUME_INSTALL_FFGLDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${release_notes} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PACKAGE_FILE_NAME "sentrylume-${PROJECT_VERSION}-linux-x86_64")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # sentrylume_<version>_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_NAME sentrylume)
  set(CPACK_DEBIAN_PACKAGE_SECTION video)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ORVEX <sentrylume@orvex.example>")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvex.example")
  # The shared libraries the binaries link are computed by dpkg-shlibdeps. What is loaded or run
  # at run time is not visible to it: the render tool and the studio's sources run ffmpeg and
  # ffprobe, and the headless render needs a GL 4.1 driver behind EGL (Mesa's llvmpipe where
  # there is no GPU).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, libgl1-mesa-dri")
endif()

set(CPACK_PACKAGE_NAME sentrylume)
set(CPACK_PACKAGE_VENDOR ORVEX)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ORVEX Sentrylume: tracking-HUD video effect (FFGL), renderer and studio")
set(CPACK_PACKAGE_DESCRIPTION
  "An FFGL 2.1 video effect that finds moving targets and draws a tracking HUD over them in seven looks, "
  "with sentrylume-render (video files through the effect, headless) and sentrylume-studio (the effect live "
  "in a window).")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
