# cmake -P: installs the build in BUILD_DIR into a fresh prefix under WORK_DIR,
# compiles every installed header on its own, builds the consumer project
# CONSUMER_DIR against the prefix alone, through CMake and through
# pkg-config, and checks what its programs print for PDF_FILE: PAGES pages,
# the same count from the catalog's page tree, and the operators of the
# first page's content; and that a write through a typed stream over an
# object of another kind is refused (stream-edit).
foreach(variable BUILD_DIR WORK_DIR CONSUMER_DIR GENERATOR CXX_COMPILER PDF_FILE PAGES PYTHON)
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
foreach(installed include/Quillon/PdfServices.h include/Tsl/Object.h include/Image/ReadImageStream.h
                  include/Typified.CatalogDict.h include/Typified.PageObject.h lib/libquillon.so
                  lib/cmake/Quillon/QuillonConfig.cmake lib/pkgconfig/quillon.pc)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "the install lacks ${installed}")
  endif()
endforeach()
run("compiling each installed header" "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/CompileHeaders.py" "${prefix}/include"
    "${CXX_COMPILER}" --jobs 4)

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

# The catalog through the trailer's typed dictionary, and the first page's
# content parsed into operators.
function(check_page_content program)
  run("page-content" "${program}" "${PDF_FILE}")
  if(NOT OUTPUT MATCHES "^catalog pages ${PAGES}\npage 1 streams [1-9][0-9]* operators [1-9][0-9]*\n$")
    message(FATAL_ERROR "${program} printed '${OUTPUT}' for ${PDF_FILE}")
  endif()
endfunction()
check_page_content("${build}/page-content")

# A write through a typed stream over an object that holds an integer: the
# file error, and the document saves as it was.
function(check_stream_edit program folder)
  file(MAKE_DIRECTORY "${folder}")
  run("stream-edit" "${program}" "${folder}")
  if(NOT OUTPUT STREQUAL "refused ERR_QUILLON_INVALID_FILE\nsaved, the content is still no stream\n")
    message(FATAL_ERROR "${program} printed '${OUTPUT}'")
  endif()
endfunction()
check_stream_edit("${build}/stream-edit" "${WORK_DIR}/stream-edit")

# The same programs built through pkg-config alone.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
run("pkg-config" "${PKG_CONFIG}" --cflags --libs quillon)
string(STRIP "${OUTPUT}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
foreach(program page-count page-content stream-edit)
  run("building ${program} with pkg-config" "${CXX_COMPILER}" -std=c++20 ${extra} -o "${WORK_DIR}/${program}-pc"
      "${CONSUMER_DIR}/${program}.cpp" ${flags})
endforeach()
run("page-count (pkg-config)" "${WORK_DIR}/page-count-pc" "${PDF_FILE}")
string(STRIP "${OUTPUT}" pages)
if(NOT pages STREQUAL "${PAGES}")
  message(FATAL_ERROR "page-count built with pkg-config printed '${pages}' for ${PDF_FILE}, expected ${PAGES}")
endif()
check_page_content("${WORK_DIR}/page-content-pc")
check_stream_edit("${WORK_DIR}/stream-edit-pc" "${WORK_DIR}/stream-edit-pc-files")
run("ldd" ldd "${WORK_DIR}/page-content-pc")
# pkg-config names the folder from its own file's (".../lib/pkgconfig/../../lib").
string(FIND "${OUTPUT}" "libquillon.so => ${prefix}/lib/" found)
if(found EQUAL -1)
  message(FATAL_ERROR "page-content built with pkg-config does not load the installed libquillon.so:\n${OUTPUT}")
endif()
