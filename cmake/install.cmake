# What `cmake --install` lays out under the prefix:
#   lib/libbasicrt.a                    the runtime
#   include/runtime/...                 its public headers (never a folder's *_internal.h)
#   lib/cmake/basicrt/                  the package: find_package(basicrt) -> basicrt::basicrt
# tarn/CMakeLists.txt adds bin/tarn, its glue header and its precompiled copy.
include(CMakePackageConfigHelpers)
install(TARGETS basicrt EXPORT basicrtTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/runtime/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/runtime
  FILES_MATCHING PATTERN "*.h" PATTERN "*_internal.h" EXCLUDE)
set(basicrt_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/basicrt)
install(EXPORT basicrtTargets NAMESPACE basicrt:: DESTINATION ${basicrt_package_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/basicrtConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/basicrtConfig.cmake INSTALL_DESTINATION ${basicrt_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/basicrtConfigVersion.cmake
  VERSION 0.1 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/basicrtConfig.cmake
  ${CMAKE_BINARY_DIR}/package/basicrtConfigVersion.cmake DESTINATION ${basicrt_package_dir})
