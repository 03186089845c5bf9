# What `cmake --install` puts under the prefix, and the packages made of it.
#
# On Linux: the programs, their manual pages, the README and licence, and
# the library for other programs to build on: its headers under
# include/paircoded/, the static library, the shared library of the front
# door alone, a CMake package (find_package(PairCodedPicture CONFIG) gives
# PairCodedPicture::pcpcore and PairCodedPicture::paircoded) and pkg-config
# files (pcpcore.pc, paircoded.pc). Every path inside them is relative to
# the prefix, so an installed tree can be moved.
# On Windows: a zip that stands alone (cmake/WindowsZip.cmake).

set(PCP_PROGRAMS bmp2pcp pcpview)
set(PCP_MANUAL_PAGES docs/man/bmp2pcp.1 docs/man/pcpview.1)
if(TARGET pcpconvert)
  list(APPEND PCP_PROGRAMS pcpconvert)
  list(APPEND PCP_MANUAL_PAGES docs/man/pcpconvert.1)
endif()

if(WIN32)
  include(cmake/WindowsZip.cmake)
else()
  include(CMakePackageConfigHelpers)
  set(PCP_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/PairCodedPicture)

  install(TARGETS ${PCP_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PCP_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/bmp2pcp)

  install(TARGETS pcpcore EXPORT PairCodedPictureTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  if(TARGET paircoded)
    install(TARGETS paircoded EXPORT PairCodedPictureTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
  install(FILES ${PCP_FRONT_DOOR_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/paircoded)
  foreach(header IN LISTS PCP_IMAGE_LIBRARY_HEADERS)
    get_filename_component(subsystem ${header} DIRECTORY)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/paircoded/${subsystem})
  endforeach()

  install(EXPORT PairCodedPictureTargets NAMESPACE PairCodedPicture:: DESTINATION ${PCP_CMAKE_PACKAGE_DIR})
  configure_package_config_file(cmake/PairCodedPictureConfig.cmake.in
                                ${CMAKE_CURRENT_BINARY_DIR}/PairCodedPictureConfig.cmake
                                INSTALL_DESTINATION ${PCP_CMAKE_PACKAGE_DIR})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/PairCodedPictureConfigVersion.cmake
                                   VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/PairCodedPictureConfig.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/PairCodedPictureConfigVersion.cmake
          DESTINATION ${PCP_CMAKE_PACKAGE_DIR})

  # pkg-config finds the prefix from where the file lies.
  file(RELATIVE_PATH PCP_PKGCONFIG_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" PCP_PKGCONFIG_TO_PREFIX "${PCP_PKGCONFIG_TO_PREFIX}")
  configure_file(cmake/pcpcore.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pcpcore.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pcpcore.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  if(TARGET paircoded)
    configure_file(cmake/paircoded.pc.in ${CMAKE_CURRENT_BINARY_DIR}/paircoded.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/paircoded.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endif()

  # `cpack -G DEB`: one package with all of the above. bmp2pcp and pcpview
  # are static; pcpconvert uses the system's decoder libraries, whose
  # packages dpkg-shlibdeps names as dependencies.
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "bmp2pcp developers <developers@bmp2pcp.invalid>")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "64-colour pair-coded pictures from BMP files, their viewer and library
 bmp2pcp turns an uncompressed 24-bit BMP picture into a 100 x 50 pixel,
 64-colour pair-coded picture: a 15-bit palette, a dictionary of the 64 most
 frequent pairs of adjacent pixels and a stream of runs, single pixels and
 pair references. pcpconvert does the same for PNG, JPEG, WebP and GIF
 pictures, many at a time. pcpview checks such a file, shows it in a
 terminal with 24-bit colour, writes it as a BMP or PNG or describes its
 codes.
 .
 The package also holds the static C++20 library that both programs are
 made of (headers, CMake package and pkg-config file).")
endif()

set(CPACK_PACKAGE_NAME bmp2pcp)
set(CPACK_PACKAGE_VENDOR "bmp2pcp developers")
set(CPACK_PACKAGE_CONTACT "bmp2pcp developers <developers@bmp2pcp.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "64-colour pair-coded pictures from BMP files, and their viewer")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
