# The hardening Debian builds its packages with, from dpkg-buildflags (with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all): _FORTIFY_SOURCE=2, the stack
# protector, format checks, and RELRO with immediate binding. For the Linux
# release build, which `make run` and `make package` use; the sanitizer,
# fuzz and Windows builds keep their own flags. Its -g and -O2 are left out:
# the release build keeps its -O3 and the package is stripped.
# Where dpkg-buildflags is missing (not Debian), the build goes unhardened;
# packaging/make-deb.sh then refuses it, by IBCONV_HARDENED.
option(IBCONV_HARDENING "Harden the Linux release build with dpkg-buildflags' flags" ON)
set(IBCONV_HARDENED OFF CACHE INTERNAL "The build has dpkg-buildflags' hardening")
if(NOT IBCONV_HARDENING OR WIN32 OR IBCONV_SANITIZE OR IBCONV_FUZZ OR NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  return()
endif()
find_program(IBCONV_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT IBCONV_DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags (package dpkg-dev) is missing: the build is not hardened, "
    "and make package refuses it")
  return()
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
      ${IBCONV_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O[0-9s]?|ffile-prefix-map=.*)$")
  if(kind STREQUAL "LDFLAGS")
    add_link_options(${flags})
  else()
    add_compile_options(${flags})
  endif()
  message(STATUS "Hardening ${kind}: ${flags}")
endforeach()
set(IBCONV_HARDENED ON CACHE INTERNAL "The build has dpkg-buildflags' hardening")
