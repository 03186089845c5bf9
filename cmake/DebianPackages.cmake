# The Debian packages, split as Debian splits a library:
#   bmp2pcp           the three programs and their manual pages;
#   libpaircoded2     the shared library, named after its SONAME;
#   libpaircoded-dev  headers, static library, the .so link, CMake package
#                     and pkg-config files; it needs the runtime package of
#                     the very same version for the link;
#   paircoded-pixbuf-loader  the gdk-pixbuf loader, the MIME type and the
#                     thumbnailer's entry, as Debian ships other formats'
#                     gdk-pixbuf loaders;
#   python3-paircoded the Python package, for every Python 3 (architecture
#                     all), over the runtime package of its very version.
# Made by `cmake --workflow --preset deb` (a build configured for the prefix
# /usr, so that the library lands in the multiarch folder). Every package
# carries Debian's machine-readable copyright file and a changelog, both
# gzipped files reproducibly (gzip -9n).

set(PCP_PROGRAMS_PACKAGE bmp2pcp)
set(PCP_RUNTIME_PACKAGE libpaircoded${PROJECT_VERSION_MAJOR})
set(PCP_DEVELOPMENT_PACKAGE libpaircoded-dev)
set(PCP_PIXBUF_LOADER_PACKAGE paircoded-pixbuf-loader)
set(PCP_PYTHON_PACKAGE python3-paircoded)

set(PCP_PACKAGING_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# pcp_install_gzipped(FILES file... DESTINATION dir COMPONENT component)
# installs each file gzipped as file.gz, the same bytes on every build: no
# name, no time stamp.
function(pcp_install_gzipped)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "DESTINATION;COMPONENT" "FILES")
  set(gzipped_files)
  file(MAKE_DIRECTORY ${PCP_PACKAGING_DIR}/${arg_COMPONENT})
  foreach(file IN LISTS arg_FILES)
    get_filename_component(source ${file} ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
    get_filename_component(name ${file} NAME)
    set(gzipped ${PCP_PACKAGING_DIR}/${arg_COMPONENT}/${name}.gz)
    add_custom_command(OUTPUT ${gzipped}
                       COMMAND gzip -9n -c ${source} > ${gzipped}
                       DEPENDS ${source} VERBATIM)
    list(APPEND gzipped_files ${gzipped})
  endforeach()
  string(MAKE_C_IDENTIFIER "gzipped_${arg_COMPONENT}_${arg_DESTINATION}" target)
  add_custom_target(${target} ALL DEPENDS ${gzipped_files})
  install(FILES ${gzipped_files} DESTINATION ${arg_DESTINATION} COMPONENT ${arg_COMPONENT})
endfunction()

# The changelog: one entry for the version built, dated by the build's
# SOURCE_DATE_EPOCH or else by the last commit, so that a rebuild of the
# same sources gives the same bytes.
set(pcp_source_date_epoch_given TRUE)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(pcp_source_date_epoch_given FALSE)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE PCP_LAST_COMMIT_TIME OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_status ERROR_QUIET)
  endif()
  if(GIT_FOUND AND git_status EQUAL 0 AND PCP_LAST_COMMIT_TIME MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${PCP_LAST_COMMIT_TIME})
  else()
    # Sources without their history: the version header's time.
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/include/paircoded/paircoded.h PCP_HEADER_TIME "%s" UTC)
    set(ENV{SOURCE_DATE_EPOCH} ${PCP_HEADER_TIME})
  endif()
endif()
string(TIMESTAMP PCP_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(NOT pcp_source_date_epoch_given)
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PCP_PACKAGING_DIR}/changelog @ONLY)

# The copyright file in Debian's machine-readable format, its licence text
# taken from LICENSE: the MIT licence, "Expat" in Debian's names.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE PCP_LICENSE_LINES)
set(PCP_COPYRIGHT_HOLDER)
set(PCP_LICENSE_TEXT)
set(in_text FALSE)
foreach(line IN LISTS PCP_LICENSE_LINES)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(PCP_COPYRIGHT_HOLDER ${CMAKE_MATCH_1})
    set(in_text TRUE)
  elseif(in_text AND line STREQUAL "")
    string(APPEND PCP_LICENSE_TEXT " .\n")
  elseif(in_text)
    string(APPEND PCP_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n|\n$" "" PCP_LICENSE_TEXT "${PCP_LICENSE_TEXT}")
if(NOT PCP_COPYRIGHT_HOLDER OR NOT PCP_LICENSE_TEXT)
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) ...' followed by the licence's text")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${PCP_PACKAGING_DIR}/copyright @ONLY)

# pcp_install_document(FILE DESTINATION COMPONENT) installs a Markdown
# document of the source tree with its links into the tree, which is not
# installed, turned into text (cmake/installed-document.cmake).
function(pcp_install_document file destination component)
  get_filename_component(name ${file} NAME)
  set(source ${PROJECT_SOURCE_DIR}/${file})
  set(output ${PCP_PACKAGING_DIR}/documents/${component}/${name})
  set(script ${PROJECT_SOURCE_DIR}/cmake/installed-document.cmake)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${output} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                             -P ${script}
                     DEPENDS ${source} ${script} VERBATIM)
  string(MAKE_C_IDENTIFIER "document_${component}_${name}" target)
  add_custom_target(${target} ALL DEPENDS ${output})
  install(FILES ${output} DESTINATION ${destination} COMPONENT ${component})
endfunction()

# pcp_install_package_documents(COMPONENT PACKAGE): the copyright file and
# the changelog, in the package's documentation folder.
function(pcp_install_package_documents component package)
  set(destination ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  install(FILES ${PCP_PACKAGING_DIR}/copyright DESTINATION ${destination} COMPONENT ${component})
  pcp_install_gzipped(FILES ${PCP_PACKAGING_DIR}/changelog DESTINATION ${destination} COMPONENT ${component})
endfunction()

# Other prefixes give a tarball alone (cmake/debian/PackTime.cmake.in
# refuses to make the packages from them).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(CPACK_GENERATOR TGZ DEB)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs development)
if(TARGET paircoded)
  list(APPEND CPACK_COMPONENTS_ALL runtime)
endif()
if(TARGET pcppixbufloader)
  list(APPEND CPACK_COMPONENTS_ALL pixbufloader)
endif()
if(TARGET paircoded)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PCP_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE ${PCP_PROGRAMS_PACKAGE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps names the packages of the shared libraries each binary
# loads: the C library, the C++ runtime for the shared library, and the
# picture decoders for pcpconvert.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The development package depends on the runtime package of its own
# version, exactly.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# Descriptions: the synopsis, then the body; CPack indents the body and
# turns empty lines into " .".
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${PCP_PROGRAMS_PACKAGE})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "convert pictures to 64-colour pair-coded pictures, and view them
A pair-coded picture is 100 x 50 pixels in 64 colours: a 15-bit palette,
a dictionary of the 64 most frequent pairs of adjacent pixels and a stream
of runs, single pixels and pair references.

This package holds three programs. bmp2pcp converts an uncompressed 24-bit
BMP picture. pcpconvert converts PNG, JPEG, WebP, GIF, BMP, TIFF, HEIC and
AVIF pictures, many at a time. pcpview checks a pair-coded file, shows it
in a terminal with 24-bit colour, writes it as a BMP or PNG picture or
describes its codes.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${PCP_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# Its control files (shlibs, symbols, the ldconfig trigger) and its
# dependencies come from the built library when cpack runs. CPack's own
# dpkg-shlibdeps run is off here: it would add maintainer scripts that call
# ldconfig, which the trigger does.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS OFF)
set(PCP_SHARED_LIBRARY)
if(TARGET paircoded)
  set(PCP_SHARED_LIBRARY_NAME libpaircoded)
  set(PCP_SHARED_LIBRARY_SONAME ${PCP_SHARED_LIBRARY_NAME}.so.${PROJECT_VERSION_MAJOR})
  set(PCP_SHARED_LIBRARY ${CMAKE_BINARY_DIR}/${PCP_SHARED_LIBRARY_NAME}.so.${PROJECT_VERSION})
  set_target_properties(paircoded PROPERTIES OUTPUT_NAME paircoded LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/PackTime.cmake.in ${PCP_PACKAGING_DIR}/PackTime.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PCP_PACKAGING_DIR}/PackTime.cmake)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "library for 64-colour pair-coded pictures (shared library)
A pair-coded picture is 100 x 50 pixels in 64 colours: a 15-bit palette,
a dictionary of the 64 most frequent pairs of adjacent pixels and a stream
of runs, single pixels and pair references.

This package holds the shared library, whose C and C++ interface converts
pictures of every format that pcpconvert reads (PNG, JPEG, WebP, GIF, BMP,
TIFF, HEIC, AVIF) and pixels in memory to pair-coded pictures and decodes
them.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${PCP_DEVELOPMENT_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# What linking pcpcodecs statically needs; the shared library and pcpcore
# need none of it.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS
    "libpng-dev, libjpeg-dev, libgif-dev, libwebp-dev, libtiff-dev, libheif-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "library for 64-colour pair-coded pictures (development files)
A pair-coded picture is 100 x 50 pixels in 64 colours: a 15-bit palette,
a dictionary of the 64 most frequent pairs of adjacent pixels and a stream
of runs, single pixels and pair references.

This package holds what programs in C99 and C++17 build on: the headers,
the shared library's link, the static library with the image classes too,
the static library of the decoders for every picture format, a CMake
package (PairCodedPicture), pkg-config files (paircoded, pcpcore,
pcpcodecs) and library.md, which says how to build on each library.")

# The loader needs no maintainer script: gdk-pixbuf's library package holds
# a dpkg trigger on its loader folder that rebuilds the loaders' cache, and
# shared-mime-info one on /usr/share/mime/packages that rebuilds the MIME
# database, each run once after all packages are unpacked. dpkg-shlibdeps
# names gdk-pixbuf and GLib; the library is linked in.
set(CPACK_DEBIAN_PIXBUFLOADER_PACKAGE_NAME ${PCP_PIXBUF_LOADER_PACKAGE})
set(CPACK_DEBIAN_PIXBUFLOADER_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PIXBUFLOADER_PACKAGE_RECOMMENDS "shared-mime-info, libgdk-pixbuf2.0-bin")
set(CPACK_DEBIAN_PIXBUFLOADER_DESCRIPTION "pair-coded picture support for GTK programs and image viewers
A pair-coded picture is 100 x 50 pixels in 64 colours: a 15-bit palette,
a dictionary of the 64 most frequent pairs of adjacent pixels and a stream
of runs, single pixels and pair references.

This package lets image viewers, file managers and every program that
reads pictures through gdk-pixbuf open pair-coded pictures (read only):
a gdk-pixbuf loader, the MIME type image/x-pair-coded-picture for files
named *.pcp, and a thumbnailer entry that makes their thumbnails with
gdk-pixbuf-thumbnailer.")

# The Python package: pure Python over the shared library (ctypes), so one
# package for every architecture, needing the runtime package of its own
# version exactly. Its modules are byte-compiled for the Pythons installed
# when it is configured and the compiled files removed before it is, as
# Debian's Python packages do (py3compile and py3clean, from python3).
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${PCP_PYTHON_PACKAGE})
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_PYTHON_DEPENDS runtime)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3:any, python3-numpy")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-pil)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-distributed, python3-fsspec")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/python/postinst
                                              ${PROJECT_SOURCE_DIR}/cmake/debian/python/prerm)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python package for 64-colour pair-coded pictures
A pair-coded picture is 100 x 50 pixels in 64 colours: a 15-bit palette,
a dictionary of the 64 most frequent pairs of adjacent pixels and a stream
of runs, single pixels and pair references.

This package holds the Python package paircoded: it encodes picture files,
numpy arrays and Pillow images into pair-coded pictures and decodes them
into numpy arrays, reads and writes their files and renders their terminal
preview. A Pillow plugin opens and saves .pcp files, and paircoded.dask
converts batches of pictures on a Dask cluster.")
