# How the module ships: library versions, the install layout, the CMake package, the pkg-config
# files, the licence and, on Windows, the runtime DLLs a host ships beside ours.
#
# Rule: a header goes into the module's header set exactly when contracts/quorlongcnn.h reaches
# it, and contracts/ holds no other header; the module's internal headers (the sinks, the proxy
# owner) live in proxy/ and never leave the source tree. What is installed is what the README's
# install table lists, and nothing else.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The installed headers are each library's header set, laid out under include/ as they lie under
# the sources (contracts/..., host_base/..., testing_kit/...); the install adds include/ to what
# the CMake package's targets give their users.
target_sources(quorlongcnn PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES
  contracts/quorlongcnn.h
  contracts/export.h
  contracts/host_base.h
  contracts/long_cnn_guid.h
  contracts/long_cnn_interfaces.h
  contracts/long_cnn_state.h
  contracts/proxy_service.h
  contracts/quorlongcnn_version.h
  contracts/counted_slot.h
  contracts/ref_ptr.h
  contracts/sink_ref_counted.h
  contracts/task_runner.h
  contracts/task_runner_ref.h)
# Our own Base library's controls, beyond the host contract: log level and message capture.
target_sources(Base PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES
  host_base/base_controls.h)
# The kit's fakes, which read no test framework's header, and its GoogleTest layer.
set(QUORLONGCNN_FAKES_HEADERS
  testing_kit/call_trace.h
  testing_kit/counted.h
  testing_kit/fake_host.h
  testing_kit/recording_client.h
  testing_kit/scoped_fake_host.h
  testing_kit/scoped_log_level.h)
set(QUORLONGCNN_TESTING_HEADERS
  testing_kit/fake_host_fixture.h
  testing_kit/mocks.h)

set(QUORLONGCNN_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/QuorLongCnn")
set(QUORLONGCNN_PKGCONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
set(QUORLONGCNN_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/quorlongcnn")

# libquorlongcnn.so.1 and libBase.so.1: the major version is the binary interface's version. On
# Windows the same properties only stamp the image version into the DLLs.
set_target_properties(quorlongcnn Base PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})
# And the DLLs say their version, name and origin in their version resource.
include(QuorLongCnnVersionResource)
if(WIN32)
  quorlongcnn_version_resource(quorlongcnn "QuorLongCnn long-connection proxy module")
  quorlongcnn_version_resource(Base "QuorLongCnn host base library")
endif()

# An installed library finds the installed libraries it needs in its own folder, so an install
# that was moved, or an unpacked archive, loads without LD_LIBRARY_PATH: a program whose linker
# dropped Base (it calls the module only) still gets it through the module. Windows loads a DLL's
# neighbours from the DLL's folder by itself.
if(UNIX AND NOT APPLE)
  set_target_properties(quorlongcnn PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(TARGETS quorlongcnn Base
  EXPORT QuorLongCnnTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT QuorLongCnnTargets
  NAMESPACE QuorLongCnn::
  DESTINATION ${QUORLONGCNN_CMAKE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${QUORLONGCNN_DOC_DIR})
# The Visual C++ flavour's program databases, where the build makes them (Debug, RelWithDebInfo),
# beside the DLLs, where debuggers look first; the archives ship them apart.
if(MSVC)
  install(FILES $<TARGET_PDB_FILE:quorlongcnn> $<TARGET_PDB_FILE:Base>
          DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
endif()
# A host ships these beside our DLLs (cmake/QuorLongCnnWindows.cmake finds them for the flavour).
if(QUORLONGCNN_RUNTIME_DLLS)
  install(FILES ${QUORLONGCNN_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The layers' headers are their header sets (the GoogleTest layer is headers only).
if(TARGET quorlongcnn_fakes)
  target_sources(quorlongcnn_fakes PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}
                 FILES ${QUORLONGCNN_FAKES_HEADERS})
endif()
if(TARGET quorlongcnn_testing)
  target_sources(quorlongcnn_testing INTERFACE FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}
                 FILES ${QUORLONGCNN_TESTING_HEADERS})
endif()
# The kit is installed when it is asked for (our tests, sample host and fuzzer build it either way):
# its fakes always, its GoogleTest layer where it was built, against an installed GoogleTest only:
# one built from sources inside this build (the Windows build's with our tests on, a `gmock`
# target of this project) is not installed, so an installed layer could not find it.
set(QUORLONGCNN_INSTALL_FAKES OFF)
set(QUORLONGCNN_INSTALL_TESTING_KIT OFF)
if(QUORLONGCNN_BUILD_TESTING_KIT AND TARGET quorlongcnn_fakes)
  set(QUORLONGCNN_INSTALL_FAKES ON)
  if(TARGET quorlongcnn_testing AND NOT TARGET gmock)
    set(QUORLONGCNN_INSTALL_TESTING_KIT ON)
  endif()
endif()
if(QUORLONGCNN_INSTALL_FAKES)
  set_target_properties(quorlongcnn_fakes PROPERTIES EXPORT_NAME fakes)
  install(TARGETS quorlongcnn_fakes
    EXPORT QuorLongCnnFakesTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT QuorLongCnnFakesTargets
    NAMESPACE QuorLongCnn::
    DESTINATION ${QUORLONGCNN_CMAKE_DIR})
endif()
if(QUORLONGCNN_INSTALL_TESTING_KIT)
  set_target_properties(quorlongcnn_testing PROPERTIES EXPORT_NAME testing)
  install(TARGETS quorlongcnn_testing
    EXPORT QuorLongCnnTestingTargets
    FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT QuorLongCnnTestingTargets
    NAMESPACE QuorLongCnn::
    DESTINATION ${QUORLONGCNN_CMAKE_DIR})
endif()

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/QuorLongCnnConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuorLongCnnConfig.cmake
  INSTALL_DESTINATION ${QUORLONGCNN_CMAKE_DIR})
# A new major version is a new binary interface: only the same major version satisfies a request.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/QuorLongCnnConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/QuorLongCnnConfig.cmake
  ${PROJECT_BINARY_DIR}/QuorLongCnnConfigVersion.cmake
  DESTINATION ${QUORLONGCNN_CMAKE_DIR})

# The .pc files find the prefix from their own place, so an installed tree can be moved.
file(RELATIVE_PATH QUORLONGCNN_PKGCONFIG_TO_PREFIX "/${QUORLONGCNN_PKGCONFIG_DIR}" "/")
string(REGEX REPLACE "/$" "" QUORLONGCNN_PKGCONFIG_TO_PREFIX "${QUORLONGCNN_PKGCONFIG_TO_PREFIX}")
set(_pc_files quorlongcnn)
if(QUORLONGCNN_INSTALL_FAKES)
  list(APPEND _pc_files quorlongcnn-fakes)
endif()
if(QUORLONGCNN_INSTALL_TESTING_KIT)
  list(APPEND _pc_files quorlongcnn-testing)
endif()
foreach(_pc IN LISTS _pc_files)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${_pc}.pc.in ${PROJECT_BINARY_DIR}/${_pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${_pc}.pc DESTINATION ${QUORLONGCNN_PKGCONFIG_DIR})
endforeach()
