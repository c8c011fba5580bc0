# The exploit mitigations that a host team's release gate looks for in every third-party binary,
# given to our own targets (the module, Base, the kit) by quorlongcnn_harden(). Each flavour gets
# what its toolchain can make: docs/support.md lists them per flavour, and
# scripts/check-hardening.sh checks them in the built binaries.
#
# Rule: only our own targets are hardened, never a directory or the user's flags, and a
# mitigation's flag is given only together with the runtime support that makes it work (the
# mingw-w64 stack protector's static libssp, the cross build's load configuration).
option(QUORLONGCNN_HARDENING
       "Build our own targets with the exploit mitigations (stack protector, CFG, full RELRO...); off for a packager who sets their own"
       ON)

# GCC and clang read _FORTIFY_SOURCE only when optimising; a packager's own definition stands.
set(_quorlongcnn_fortify
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>")
if("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE} ${CMAKE_CXX_FLAGS_RELWITHDEBINFO}" MATCHES
   "_FORTIFY_SOURCE" OR QUORLONGCNN_SANITIZE)
  # The sanitizers check those calls themselves, and intercept the unchecked ones.
  set(_quorlongcnn_fortify "")
endif()

# mingw-w64's stack protector and checked functions live in GCC's libssp. Linked statically, no
# libssp-0.dll ships beside our DLLs; a program that links our objects or the static kit links it
# the same way, through the targets or, for the kit, its pkg-config file (QUORLONGCNN_SSP_LIBS,
# with its leading space).
set(QUORLONGCNN_SSP_LIBS "")
if(QUORLONGCNN_HARDENING AND WIN32 AND NOT MSVC)
  set(QUORLONGCNN_SSP_LIBS " -Wl,-Bstatic,-lssp,-Bdynamic")
endif()

function(quorlongcnn_harden target)
  if(NOT QUORLONGCNN_HARDENING)
    return()
  endif()
  get_target_property(_type ${target} TYPE)
  if(MSVC)
    # /GS puts a cookie before each vulnerable frame's return address; /guard:cf makes the
    # compiler check every indirect call's target and list the functions that may be one.
    target_compile_options(${target} PRIVATE /GS /guard:cf)
    if(_type STREQUAL "SHARED_LIBRARY")
      # Visual C++'s linker cannot link a guarded image incrementally, and says so on every Debug
      # link (LNK4075) unless incremental linking is off.
      target_link_options(${target} PRIVATE /guard:cf /CETCOMPAT /DYNAMICBASE /NXCOMPAT
                          /INCREMENTAL:NO)
      if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        target_link_options(${target} PRIVATE /HIGHENTROPYVA)
      else()
        target_link_options(${target} PRIVATE /SAFESEH)
      endif()
    endif()
    return()
  endif()

  target_compile_options(${target} PRIVATE -fstack-protector-strong)
  # A library whose functions need no canary imports nothing that shows the stack protector, and
  # stack-clash protection shows nowhere in the code: the compiler's switches, which GCC records
  # in each compile unit of the debug information (QUORLONGCNN_DEBUG_INFO, which the archives move
  # into their symbols archive), are what a release gate reads.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -grecord-gcc-switches)
  endif()
  if(_quorlongcnn_fortify)
    target_compile_definitions(${target} PRIVATE ${_quorlongcnn_fortify})
  endif()
  if(WIN32)
    # ASLR, DEP and high-entropy ASLR are the linker's defaults, kept as they are.
    string(STRIP "${QUORLONGCNN_SSP_LIBS}" _ssp)
    if(_type STREQUAL "SHARED_LIBRARY")
      target_link_libraries(${target} PRIVATE ${_ssp})
    else()
      target_link_libraries(${target} INTERFACE ${_ssp})
    endif()
    return()
  endif()
  # Each page of a large frame is touched in turn, so that no frame can jump over the guard page
  # into another mapping. Full RELRO: every symbol is bound at load, then the relocated data is
  # made read-only. The stack is never executable.
  target_compile_options(${target} PRIVATE -fstack-clash-protection)
  if(_type STREQUAL "SHARED_LIBRARY")
    target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now -Wl,-z,noexecstack)
  endif()
endfunction()
