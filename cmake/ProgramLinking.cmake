# pcp_link_program(TARGET LINKING) links a program one of three ways:
#   static          everything, the C library too;
#   static-runtime  the C library shared, the C++ runtime (libstdc++,
#                   libgcc) built in;
#   dynamic         everything shared.
# (Rationale for the default, with figures, to be filled in after measuring.)
function(pcp_link_program target linking)
  if(linking STREQUAL "static")
    target_link_options(${target} PRIVATE -static)
  elseif(linking STREQUAL "static-runtime")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  elseif(NOT linking STREQUAL "dynamic")
    message(FATAL_ERROR "PCP_PROGRAM_LINKING is static, static-runtime or dynamic, not '${linking}'")
  endif()
endfunction()
