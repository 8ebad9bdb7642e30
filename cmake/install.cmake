# Install rules and the qor CMake package: the public headers (each library's HEADERS file set)
# under include/qor/, the static libraries, the out-of-memory stop's object file, qorConfig.cmake
# with its version file and qor_discover_tests, so that an outside project can say
# find_package(qor CONFIG REQUIRED).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QOR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qor)

set(qor_installed_targets qor_text qor_runtime qor_out_of_memory_stop qor_harness)
if(TARGET qor_harness_main)
  list(APPEND qor_installed_targets qor_harness_main)
endif()
install(TARGETS ${qor_installed_targets}
  EXPORT qorTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/qor-objects
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# Builds what cmake --install copies, so scripts need not list the targets again.
add_custom_target(qor_package)
add_dependencies(qor_package ${qor_installed_targets})
install(EXPORT qorTargets
  NAMESPACE qor::
  FILE qorTargets.cmake
  DESTINATION ${QOR_INSTALL_CMAKEDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qorConfig.cmake.in
  ${PROJECT_BINARY_DIR}/qorConfig.cmake
  INSTALL_DESTINATION ${QOR_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qorConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/qorConfig.cmake
  ${PROJECT_BINARY_DIR}/qorConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/QorDiscoverTests.cmake
  DESTINATION ${QOR_INSTALL_CMAKEDIR})
