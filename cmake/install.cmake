# Installs the public headers under include/ZEPT, both libraries, a CMake package
# (find_package(ZEPT) gives ZEPT::zept, the shared library, and ZEPT::zept_static) and zept.pc.
include(CMakePackageConfigHelpers)

set(ZEPT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZEPT)
set(ZEPT_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

file(GLOB ZEPT_PUBLIC_HEADERS ${PROJECT_SOURCE_DIR}/include/*.h)
install(FILES ${ZEPT_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ZEPT)

install(TARGETS zept zept_shared EXPORT ZEPTTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT ZEPTTargets NAMESPACE ZEPT:: DESTINATION ${ZEPT_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ZEPTConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZEPTConfig.cmake INSTALL_DESTINATION ${ZEPT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZEPTConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZEPTConfig.cmake ${PROJECT_BINARY_DIR}/ZEPTConfigVersion.cmake
  DESTINATION ${ZEPT_CMAKE_DIR})

# zept.pc finds the prefix from its own place, so the package works wherever it is installed.
file(RELATIVE_PATH ZEPT_PKGCONFIG_TO_PREFIX /${ZEPT_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" ZEPT_PKGCONFIG_TO_PREFIX "${ZEPT_PKGCONFIG_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/zept.pc.in ${PROJECT_BINARY_DIR}/zept.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zept.pc DESTINATION ${ZEPT_PKGCONFIG_DIR})
