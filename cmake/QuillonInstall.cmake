# `cmake --install`: the public headers, libquillon.so with the platform
# libraries it links, and the package configuration that find_package(Quillon)
# reads (target Quillon::quillon). Included by the top CMakeLists.txt once
# every library target exists.
include(CMakePackageConfigHelpers)

set(QUILLON_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quillon)
set(QUILLON_INSTALL_TARGETS quillon tessal lexistra sharewell imaging crypto typeloom varnet)
foreach(target ${QUILLON_INSTALL_TARGETS})
  if(NOT TARGET ${target})
    list(REMOVE_ITEM QUILLON_INSTALL_TARGETS ${target})
  endif()
endforeach()

# The libraries find each other beside themselves wherever they are installed.
set_target_properties(${QUILLON_INSTALL_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${QUILLON_INSTALL_TARGETS}
        EXPORT QuillonTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The public headers, and the headers of the platform libraries they include.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/Quillon/Inc/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/Tessal/Inc/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/Lexistra/Inc/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT QuillonTargets NAMESPACE Quillon:: DESTINATION ${QUILLON_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QuillonConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/cmake/QuillonConfig.cmake
                              INSTALL_DESTINATION ${QUILLON_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/QuillonConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/QuillonConfig.cmake ${CMAKE_BINARY_DIR}/cmake/QuillonConfigVersion.cmake
        DESTINATION ${QUILLON_INSTALL_CMAKEDIR})
