# cmake -P: installs the build in BUILD_DIR into a fresh prefix under WORK_DIR,
# configures and builds the consumer project CONSUMER_DIR against it alone, and
# checks that its page-count prints PAGES for PDF_FILE.
foreach(variable BUILD_DIR WORK_DIR CONSUMER_DIR GENERATOR CXX_COMPILER PDF_FILE PAGES)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not given")
  endif()
endforeach()
if(NOT EXISTS "${PDF_FILE}")
  message(FATAL_ERROR "the corpus file is missing: ${PDF_FILE}")
endif()

set(prefix "${WORK_DIR}/prefix")
set(build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${out}\n${err}")
  endif()
  set(OUTPUT "${out}" PARENT_SCOPE)
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(installed include/Quillon/PdfServices.h include/Tsl/Object.h lib/libquillon.so lib/cmake/Quillon/QuillonConfig.cmake)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "the install lacks ${installed}")
  endif()
endforeach()

set(configure ${CMAKE_COMMAND} -S "${CONSUMER_DIR}" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if(MAKE_PROGRAM)
  list(APPEND configure "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
run("configuring the consumer" ${configure})
run("building the consumer" ${CMAKE_COMMAND} --build "${build}")

# The program runs from its build folder: the libraries come from the prefix.
run("page-count" "${build}/page-count" "${PDF_FILE}")
string(STRIP "${OUTPUT}" pages)
if(NOT pages STREQUAL "${PAGES}")
  message(FATAL_ERROR "page-count printed '${pages}' for ${PDF_FILE}, expected ${PAGES}")
endif()
run("ldd" ldd "${build}/page-count")
string(FIND "${OUTPUT}" "${prefix}/lib/libquillon.so" found)
if(found EQUAL -1)
  message(FATAL_ERROR "page-count does not load the installed libquillon.so:\n${OUTPUT}")
endif()
message(STATUS "page-count ${PDF_FILE}: ${pages}")
