# What `cmake --install` puts under the prefix, and the packages made of it.
#
# On Linux: the programs, their manual pages (gzipped), the README, the
# licence as Debian's copyright file and a changelog, and
# the library for other programs to build on, with its document
# (docs/library.md): its headers under
# include/paircoded/, the static libraries (pcpcore, and pcpcodecs with the
# decoders), the shared library of the front door alone, decoders and all, a
# CMake package (find_package(PairCodedPicture CONFIG) gives
# PairCodedPicture::pcpcore and PairCodedPicture::paircoded, and with
# COMPONENTS pcpcodecs PairCodedPicture::pcpcodecs) and pkg-config files
# (pcpcore.pc, pcpcodecs.pc, paircoded.pc); the Python package paircoded over
# the shared library (cmake/PythonPackage.cmake). Every path inside them is
# relative to the prefix, so an installed tree can be moved.
# On Windows: a zip that stands alone (cmake/WindowsZip.cmake).

# The identity that the repository's commits carry: no address is made up
# for the packages.
set(PCP_PACKAGE_MAINTAINER "Seed 56a77074 maintainers <maintainers@users.noreply.c-seed-56a77074.example>")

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
  include(cmake/DebianPackages.cmake)
  set(PCP_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/PairCodedPicture)

  # Three components, one Debian package each (cmake/DebianPackages.cmake):
  # the programs, the shared library's runtime, and what building on the
  # library needs. A plain `cmake --install` installs all three.
  install(TARGETS ${PCP_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  pcp_install_gzipped(FILES ${PCP_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  # Each document goes with what it documents, its links into the source
  # tree made text.
  pcp_install_document(README.md ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PCP_PROGRAMS_PACKAGE} programs)
  pcp_install_document(docs/library.md ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PCP_DEVELOPMENT_PACKAGE} development)
  pcp_install_package_documents(programs ${PCP_PROGRAMS_PACKAGE})

  install(TARGETS pcpcore EXPORT PairCodedPictureTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  # The decoders and the any-format entries, for programs linked statically:
  # a component of the CMake package of its own, since it needs the decoder
  # libraries' development files, which pcpcore alone does not.
  install(TARGETS pcpcodecs EXPORT PairCodedPictureCodecsTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  install(EXPORT PairCodedPictureCodecsTargets NAMESPACE PairCodedPicture:: DESTINATION ${PCP_CMAKE_PACKAGE_DIR}
          COMPONENT development)
  if(TARGET paircoded)
    install(TARGETS paircoded EXPORT PairCodedPictureTargets
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
    pcp_install_package_documents(runtime ${PCP_RUNTIME_PACKAGE})
  endif()
  install(FILES ${PCP_FRONT_DOOR_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/paircoded COMPONENT development)
  foreach(header IN LISTS PCP_IMAGE_LIBRARY_HEADERS)
    get_filename_component(subsystem ${header} DIRECTORY)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/paircoded/${subsystem} COMPONENT development)
  endforeach()

  install(EXPORT PairCodedPictureTargets NAMESPACE PairCodedPicture:: DESTINATION ${PCP_CMAKE_PACKAGE_DIR}
          COMPONENT development)
  configure_package_config_file(cmake/PairCodedPictureConfig.cmake.in
                                ${CMAKE_CURRENT_BINARY_DIR}/PairCodedPictureConfig.cmake
                                INSTALL_DESTINATION ${PCP_CMAKE_PACKAGE_DIR})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/PairCodedPictureConfigVersion.cmake
                                   VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/PairCodedPictureConfig.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/PairCodedPictureConfigVersion.cmake
          DESTINATION ${PCP_CMAKE_PACKAGE_DIR} COMPONENT development)

  # pkg-config finds the prefix from where the file lies.
  file(RELATIVE_PATH PCP_PKGCONFIG_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" PCP_PKGCONFIG_TO_PREFIX "${PCP_PKGCONFIG_TO_PREFIX}")
  configure_file(cmake/pcpcore.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pcpcore.pc @ONLY)
  configure_file(cmake/pcpcodecs.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pcpcodecs.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pcpcore.pc ${CMAKE_CURRENT_BINARY_DIR}/pcpcodecs.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
  if(TARGET paircoded)
    configure_file(cmake/paircoded.pc.in ${CMAKE_CURRENT_BINARY_DIR}/paircoded.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/paircoded.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
            COMPONENT development)
  endif()
  pcp_install_package_documents(development ${PCP_DEVELOPMENT_PACKAGE})

  # Shell completion of the three programs, where each shell looks for that
  # of installed programs (zsh: Debian's folder for packages under /usr).
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(PCP_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
  else()
    set(PCP_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions)
  endif()
  foreach(program IN LISTS PCP_PROGRAMS)
    install(FILES tools/completion/bash/${program} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
            COMPONENT programs)
    install(FILES tools/completion/zsh/_${program} DESTINATION ${PCP_ZSH_COMPLETION_DIR} COMPONENT programs)
    install(FILES tools/completion/fish/${program}.fish DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d
            COMPONENT programs)
  endforeach()

  # The Python package, over the shared library.
  if(TARGET paircoded)
    include(cmake/PythonPackage.cmake)
    pcp_install_package_documents(python ${PCP_PYTHON_PACKAGE})
  endif()

  # The desktop's viewers, a package of their own: the gdk-pixbuf loader in
  # gdk-pixbuf's loader folder below the prefix, the MIME type and the
  # thumbnailer's entry. Installing the package rebuilds gdk-pixbuf's loader
  # cache and the MIME database through the triggers that gdk-pixbuf and
  # shared-mime-info hold on those folders; after `cmake --install` into a
  # prefix, gdk-pixbuf-query-loaders and update-mime-database do it
  # (docs/desktop.md).
  if(TARGET pcppixbufloader)
    install(TARGETS pcppixbufloader LIBRARY DESTINATION ${PCP_PIXBUF_LOADER_DIR} COMPONENT pixbufloader)
    install(FILES desktop/pair-coded-picture.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages
            COMPONENT pixbufloader)
    install(FILES ${CMAKE_BINARY_DIR}/desktop/pair-coded-picture.thumbnailer
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/thumbnailers COMPONENT pixbufloader)
    pcp_install_package_documents(pixbufloader ${PCP_PIXBUF_LOADER_PACKAGE})
  endif()
endif()

set(CPACK_PACKAGE_NAME bmp2pcp)
set(CPACK_PACKAGE_VENDOR "bmp2pcp developers")
set(CPACK_PACKAGE_CONTACT ${PCP_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
