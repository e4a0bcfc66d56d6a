# How the programs and the module are built for installing, as Debian builds
# its own packages.
#
# Hardened with the flags of dpkg-buildflags, every hardening feature on:
# the stack protector, fortified string and memory functions, relocations
# read-only and bound at start. The build type keeps choosing the
# optimisation and debugging levels. Not for the sanitizers, whose runtimes
# take the place of these checks, nor for WebAssembly.
option(TOMVELAR_HARDEN "Build with the hardening flags of dpkg-buildflags" ON)
if(TOMVELAR_HARDEN AND NOT EMSCRIPTEN AND NOT TOMVELAR_SANITIZE AND NOT TOMVELAR_TSAN)
  find_program(TOMVELAR_DPKG_BUILDFLAGS dpkg-buildflags)
  if(TOMVELAR_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${TOMVELAR_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^-(g|O.*)$")
      # Fortified functions need the optimiser; an unoptimised build warns.
      if(CMAKE_BUILD_TYPE STREQUAL "Debug")
        list(FILTER flags EXCLUDE REGEX "^-D_FORTIFY_SOURCE=")
      endif()
      if(kind STREQUAL LDFLAGS)
        add_link_options(${flags})
      else()
        add_compile_options(${flags})
      endif()
    endforeach()
  else()
    message(STATUS "dpkg-buildflags not found: built without its hardening flags")
  endif()
endif()

# Stripped as Debian's dh_strip does: symbols, and the compilers' .comment
# and .note sections, which nothing reads. CMake's install --strip and CPack
# call strip with the file alone.
if(CMAKE_STRIP AND NOT EMSCRIPTEN)
  set(TOMVELAR_STRIP ${PROJECT_BINARY_DIR}/strip)
  file(CONFIGURE OUTPUT ${TOMVELAR_STRIP} CONTENT
       "#!/bin/sh\nexec '${CMAKE_STRIP}' --remove-section=.comment --remove-section=.note \"$@\"\n")
  file(CHMOD ${TOMVELAR_STRIP} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_STRIP ${TOMVELAR_STRIP})
endif()

# Installing (and CPack) builds nothing: scripts/package.sh builds what is
# packaged (the target tomvelar_packaged), not the tests and benchmarks too.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
