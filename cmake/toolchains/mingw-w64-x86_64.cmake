# Cross-builds 64-bit Windows executables with Debian's MinGW-w64 compilers
# (package g++-mingw-w64-x86-64) and runs them under Wine.
#
# The posix-threads variant of the compiler is used: its libstdc++ has
# std::thread and std::mutex, which GoogleTest needs. Everything is linked
# statically, so the executables need no DLL beyond those that every Windows
# installation has (KERNEL32, msvcrt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PCP_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${PCP_MINGW_TRIPLET}-gcc-posix ${PCP_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${PCP_MINGW_TRIPLET}-g++-posix ${PCP_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${PCP_MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW sysroot only; programs (the
# build tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${PCP_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test discovery and ctest start the executables through Wine, in a private
# prefix inside the build tree (see wine-run.sh).
get_filename_component(PCP_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PCP_WINE_RUN} ${CMAKE_BINARY_DIR}/wine-prefix)
