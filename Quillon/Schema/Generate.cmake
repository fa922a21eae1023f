# Runs the schema generator at build time. Included by Quillon/CMakeLists.txt,
# so that the generated sources join the quillon target of the same folder.
#
# QUILLON_GENERATED_SOURCES: the generated sources to compile.
# QUILLON_GENERATED_DIR:     the folder that holds the generated files, one folder each
#                            for the tables, the shared files and every schema file.
# QUILLON_GENERATED_INCLUDE_DIRS: those folders, for the bare names of the generated headers.
option(QUILLON_GENERATE_CLASSES "Generate and build the typed dictionary classes" ON)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QUILLON_SCHEMA_DIR ${CMAKE_CURRENT_LIST_DIR})
set(QUILLON_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/Src/Generated)
file(GLOB QUILLON_SCHEMA_FILES CONFIGURE_DEPENDS ${QUILLON_SCHEMA_DIR}/*.json)
file(GLOB QUILLON_GENERATOR CONFIGURE_DEPENDS ${QUILLON_SCHEMA_DIR}/*.py)

set(QUILLON_GENERATOR_ARGS)
if(QUILLON_GENERATE_CLASSES)
  list(APPEND QUILLON_GENERATOR_ARGS --classes)
endif()

# The names of the generated files follow from the schema; reconfigure when it changes.
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${QUILLON_SCHEMA_DIR}/generate.py --schema ${QUILLON_SCHEMA_DIR} --list ${QUILLON_GENERATOR_ARGS}
  OUTPUT_VARIABLE QUILLON_GENERATED_NAMES
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE QUILLON_GENERATOR_ERROR
  RESULT_VARIABLE QUILLON_GENERATOR_RESULT)
if(NOT QUILLON_GENERATOR_RESULT EQUAL 0)
  message(FATAL_ERROR "The dictionary schema does not load: ${QUILLON_GENERATOR_ERROR}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUILLON_SCHEMA_FILES} ${QUILLON_GENERATOR})

set(QUILLON_GENERATED_FILES ${QUILLON_GENERATED_NAMES})
set(QUILLON_GENERATED_INCLUDE_DIRS)
foreach(name ${QUILLON_GENERATED_NAMES})
  get_filename_component(folder ${name} DIRECTORY)
  list(APPEND QUILLON_GENERATED_INCLUDE_DIRS ${QUILLON_GENERATED_DIR}/${folder})
endforeach()
list(REMOVE_DUPLICATES QUILLON_GENERATED_INCLUDE_DIRS)
list(TRANSFORM QUILLON_GENERATED_FILES PREPEND ${QUILLON_GENERATED_DIR}/)
set(QUILLON_GENERATED_STAMP ${QUILLON_GENERATED_DIR}/generated.stamp)
# The files are byproducts, so that a run that leaves a file unchanged does not
# make its users rebuild.
add_custom_command(
  OUTPUT ${QUILLON_GENERATED_STAMP}
  BYPRODUCTS ${QUILLON_GENERATED_FILES}
  COMMAND ${Python3_EXECUTABLE} ${QUILLON_SCHEMA_DIR}/generate.py --schema ${QUILLON_SCHEMA_DIR}
          --out ${QUILLON_GENERATED_DIR} ${QUILLON_GENERATOR_ARGS}
  COMMAND ${CMAKE_COMMAND} -E touch ${QUILLON_GENERATED_STAMP}
  DEPENDS ${QUILLON_SCHEMA_FILES} ${QUILLON_GENERATOR}
  COMMENT "Generating the typed dictionary code from the schema"
  VERBATIM)

set(QUILLON_GENERATED_SOURCES ${QUILLON_GENERATED_FILES})
list(FILTER QUILLON_GENERATED_SOURCES INCLUDE REGEX "\\.cpp$")

# The generated sources compile in unity groups: a few classes of one folder
# per translation unit, so that the shared headers are parsed once per group
# rather than once per class, while a schema change rebuilds only the groups
# of its own folder. QUILLON_GENERATED_UNITY_SIZE sources make one group.
set(QUILLON_GENERATED_UNITY_SIZE 8 CACHE STRING "Generated sources per unity translation unit (0: no unity build)")
if(QUILLON_GENERATED_UNITY_SIZE GREATER 0)
  set(previous_folder "")
  foreach(source ${QUILLON_GENERATED_SOURCES})
    get_filename_component(folder ${source} DIRECTORY)
    get_filename_component(folder ${folder} NAME)
    if(NOT folder STREQUAL previous_folder)
      set(previous_folder ${folder})
      set(count 0)
    endif()
    math(EXPR chunk "${count} / ${QUILLON_GENERATED_UNITY_SIZE}")
    math(EXPR count "${count} + 1")
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP "Generated${folder}${chunk}")
  endforeach()
endif()
list(APPEND QUILLON_GENERATED_SOURCES ${QUILLON_GENERATED_STAMP})
