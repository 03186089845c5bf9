# The Python package paircoded (python/paircoded/), installed with the
# shared library it loads, as the component `python` (the Debian package
# python3-paircoded).
#
# Under the prefix /usr it goes to Debian's folder for every Python 3
# (lib/python3/dist-packages) and loads the system's library by its SONAME.
# Under any other prefix it goes where Python looks for a prefix's packages,
# lib/pythonX.Y/site-packages for the X.Y of /usr/bin/python3 (under
# ~/.local, the user's own site-packages, which Python searches by itself;
# elsewhere PYTHONPATH names it), and finds the library of the same prefix
# from a file that records the way from the package's folder to the
# library's: no LD_LIBRARY_PATH, and the tree may be moved.

if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(pcp_python_default_dir lib/python3/dist-packages)
else()
  find_program(PCP_PYTHON3_INTERPRETER python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
               DOC "The system's Python 3, whose version names the folder the Python package is installed in")
  set(pcp_python_version 3)
  if(PCP_PYTHON3_INTERPRETER)
    execute_process(COMMAND ${PCP_PYTHON3_INTERPRETER} -c "import sys; print('%d.%d' % sys.version_info[:2])"
                    OUTPUT_VARIABLE pcp_python_version OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  set(pcp_python_default_dir lib/python${pcp_python_version}/site-packages)
endif()
set(PCP_PYTHON_INSTALL_DIR ${pcp_python_default_dir} CACHE STRING
    "Where the Python package paircoded is installed, relative to the prefix")

file(GLOB PCP_PYTHON_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/python/paircoded/*.py)
install(FILES ${PCP_PYTHON_SOURCES} DESTINATION ${PCP_PYTHON_INSTALL_DIR}/paircoded COMPONENT python)

set(pcp_python_generated ${CMAKE_CURRENT_BINARY_DIR}/python)
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  file(RELATIVE_PATH PCP_PYTHON_TO_LIBRARY /prefix/${PCP_PYTHON_INSTALL_DIR}/paircoded /prefix/${CMAKE_INSTALL_LIBDIR})
  string(REGEX REPLACE "/$" "" PCP_PYTHON_TO_LIBRARY "${PCP_PYTHON_TO_LIBRARY}")
  file(WRITE ${pcp_python_generated}/_installed.py
       "# Written by the build: the way from this folder to the shared library's.\n"
       "LIBRARY_DIR = \"${PCP_PYTHON_TO_LIBRARY}\"\n")
  install(FILES ${pcp_python_generated}/_installed.py DESTINATION ${PCP_PYTHON_INSTALL_DIR}/paircoded
          COMPONENT python)
endif()

# What pip and importlib.metadata know of an installed distribution.
set(pcp_dist_info ${pcp_python_generated}/paircoded-${PROJECT_VERSION}.dist-info)
file(WRITE ${pcp_dist_info}/METADATA
     "Metadata-Version: 2.1\nName: paircoded\nVersion: ${PROJECT_VERSION}\n"
     "Summary: Pair-coded pictures (100 x 50 pixels, 64 colours) from any picture, numpy array or Pillow image\n"
     "License: MIT\nRequires-Python: >=3.9\nRequires-Dist: numpy\n"
     "Provides-Extra: pillow\nRequires-Dist: Pillow; extra == \"pillow\"\n"
     "Provides-Extra: dask\nRequires-Dist: distributed; extra == \"dask\"\nRequires-Dist: fsspec; extra == \"dask\"\n")
install(FILES ${pcp_dist_info}/METADATA
        DESTINATION ${PCP_PYTHON_INSTALL_DIR}/paircoded-${PROJECT_VERSION}.dist-info COMPONENT python)
