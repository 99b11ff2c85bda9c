# Debian's hardening flags for the optimised builds (Release, RelWithDebInfo,
# MinSizeRel: _FORTIFY_SOURCE needs the optimiser) that are not sanitized or
# fuzzed, as
# dpkg-buildflags gives them with every hardening feature on:
# _FORTIFY_SOURCE, the stack protector, format checks, RELRO and BIND_NOW
# (PIE is the compiler's default). Its optimisation, debug and path-mapping
# flags are left out: the build type sets the first two, and the mapping
# would tie the build to the folder it was configured in.
find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(kavora_dpkg_buildflags variable out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${variable}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g|-O[0-9s]?|-ffile-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

kavora_dpkg_buildflags(CPPFLAGS kavora_hardening_cppflags)
kavora_dpkg_buildflags(CXXFLAGS kavora_hardening_cxxflags)
kavora_dpkg_buildflags(LDFLAGS kavora_hardening_ldflags)
set(kavora_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
add_compile_options("$<${kavora_optimised}:${kavora_hardening_cppflags};${kavora_hardening_cxxflags}>")
add_link_options("$<${kavora_optimised}:${kavora_hardening_ldflags}>")
message(STATUS "Hardening: ${kavora_hardening_cppflags} ${kavora_hardening_cxxflags} ${kavora_hardening_ldflags}")
