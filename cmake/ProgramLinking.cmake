# pcp_link_program(TARGET LINKING) links a program one of three ways:
#   static          everything, the C library too;
#   static-runtime  the C library shared, the C++ runtime (libstdc++,
#                   libgcc) built in;
#   dynamic         everything shared.
# The default is static-runtime. A program that carries its own C library
# misses that library's security fixes until it is rebuilt, which Debian
# (and lintian) object to; with the C library shared, they reach bmp2pcp and
# pcpview with the system's update. Sharing the C++ runtime as well would
# cost about as much start-up time again: bench/startup_compare.sh, converting a 640 x 480
# picture, medians of 2000 interleaved runs on 2 busy CPUs (load 5), wall
# (CPU): static 8.4 ms (4.6), static-runtime 11.8 ms (6.9), dynamic 15.1 ms
# (9.3); a do-nothing C program 4.8 ms (2.5) static, 7.9 ms (3.7) dynamic.
function(pcp_link_program target linking)
  if(linking STREQUAL "static")
    target_link_options(${target} PRIVATE -static)
  elseif(linking STREQUAL "static-runtime")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  elseif(NOT linking STREQUAL "dynamic")
    message(FATAL_ERROR "PCP_PROGRAM_LINKING is static, static-runtime or dynamic, not '${linking}'")
  endif()
endfunction()
