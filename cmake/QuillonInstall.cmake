# `cmake --install`: the public headers, libquillon.so with the platform
# libraries it links, and the package configuration that find_package(Quillon)
# reads (target Quillon::quillon). Included by the top CMakeLists.txt once
# every library target exists.
include(CMakePackageConfigHelpers)

set(QUILLON_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quillon)
set(QUILLON_INSTALL_TARGETS quillon tessal lexistra sharewell imaging crypto typeloom typeloom_shaping varnet)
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
# And every header those reach: the typed dictionary classes the build
# generates (IPdfDocument::GetTrailer and GetPage answer them), the framework
# and tables they stand on, the platform headers (Image/ReadImageStream.h),
# and the stream data interface a typed stream hands out. The walk runs at
# install time, when the generated headers exist.
set(QUILLON_HEADER_SEARCH ${CMAKE_SOURCE_DIR}/Quillon/Inc ${CMAKE_SOURCE_DIR}/Quillon/Src
                          ${QUILLON_GENERATED_INCLUDE_DIRS})
file(GLOB QUILLON_PLATFORM_INCLUDE_DIRS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/platform/*/Inc)
list(APPEND QUILLON_HEADER_SEARCH ${QUILLON_PLATFORM_INCLUDE_DIRS})
find_package(Python3 REQUIRED COMPONENTS Interpreter)
install(CODE "
  execute_process(COMMAND \"${Python3_EXECUTABLE}\" \"${CMAKE_SOURCE_DIR}/cmake/QuillonInstallHeaders.py\"
                          --destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_INCLUDEDIR}\"
                          --public \"${CMAKE_SOURCE_DIR}/Quillon/Inc\"
                          --generated ${QUILLON_GENERATED_INCLUDE_DIRS}
                          --also ${QUILLON_PUBLIC_ALSO}
                          --search ${QUILLON_HEADER_SEARCH}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR \"the headers the public headers reach could not be installed\")
  endif()")

# pkg-config's file, beside the CMake package.
set(QUILLON_PC_PLATFORM_LIBS "")
foreach(target ${QUILLON_INSTALL_TARGETS})
  # The font and shaping libraries are loaded by libquillon.so when first used, not by the host.
  if(NOT target STREQUAL "quillon" AND NOT target STREQUAL "typeloom" AND NOT target STREQUAL "typeloom_shaping")
    get_target_property(output ${target} OUTPUT_NAME)
    if(NOT output)
      set(output ${target})
    endif()
    string(APPEND QUILLON_PC_PLATFORM_LIBS " -l${output}")
  endif()
endforeach()
string(STRIP "${QUILLON_PC_PLATFORM_LIBS}" QUILLON_PC_PLATFORM_LIBS)
configure_file(${CMAKE_SOURCE_DIR}/cmake/quillon.pc.in ${CMAKE_BINARY_DIR}/cmake/quillon.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/quillon.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(EXPORT QuillonTargets NAMESPACE Quillon:: DESTINATION ${QUILLON_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/QuillonConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/cmake/QuillonConfig.cmake
                              INSTALL_DESTINATION ${QUILLON_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/QuillonConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/QuillonConfig.cmake ${CMAKE_BINARY_DIR}/cmake/QuillonConfigVersion.cmake
        DESTINATION ${QUILLON_INSTALL_CMAKEDIR})
