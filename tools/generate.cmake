# Generated wrapper sources: tools/generate.py writes them from model/*.json and the templates of
# tools/templates/ into the build tree.
# Sets ZORVIK_GENERATED_SOURCES (module sources), the target zorvik_generated, and the global
# property ZORVIK_GENERATED_STANDIN_SOURCES (sources of the stand-in interop assembly); defines
# zorvik_precompile_generated, the precompiled header of the generated sources.
if(TARGET zorvik_generated)
  return()
endif()

set(ZORVIK_GENERATOR ${PROJECT_SOURCE_DIR}/tools/generate.py)
set(ZORVIK_GENERATED_DIR ${CMAKE_BINARY_DIR})
file(GLOB ZORVIK_MODEL_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/model/*.json)
file(GLOB ZORVIK_GENERATOR_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/*.py)
# The C++ templates the emitters fill: an edit regenerates, and the list itself is globbed anew.
file(GLOB ZORVIK_TEMPLATE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/templates/*.in)
# The list of generated files follows from the model: any change to it reconfigures.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZORVIK_MODEL_FILES} ${ZORVIK_GENERATOR_FILES})

execute_process(
  COMMAND /usr/bin/python3 ${ZORVIK_GENERATOR} --model ${PROJECT_SOURCE_DIR}/model --out ${ZORVIK_GENERATED_DIR} --list
  OUTPUT_VARIABLE ZORVIK_GENERATED_LIST
  RESULT_VARIABLE ZORVIK_GENERATED_LIST_RESULT
  ERROR_VARIABLE ZORVIK_GENERATED_LIST_ERROR)
if(NOT ZORVIK_GENERATED_LIST_RESULT EQUAL 0)
  message(FATAL_ERROR "tools/generate.py --list failed:\n${ZORVIK_GENERATED_LIST_ERROR}")
endif()

set(ZORVIK_GENERATED_SOURCES)
set(ZORVIK_GENERATED_STANDIN_SOURCES)
set(ZORVIK_GENERATED_HEADERS)
string(REPLACE "\n" ";" ZORVIK_GENERATED_LIST "${ZORVIK_GENERATED_LIST}")
foreach(entry IN LISTS ZORVIK_GENERATED_LIST)
  if(entry MATCHES "^module=(.+)$")
    list(APPEND ZORVIK_GENERATED_SOURCES ${CMAKE_MATCH_1})
  elseif(entry MATCHES "^standin=(.+)$")
    list(APPEND ZORVIK_GENERATED_STANDIN_SOURCES ${CMAKE_MATCH_1})
  elseif(entry MATCHES "^header=(.+)$")
    list(APPEND ZORVIK_GENERATED_HEADERS ${CMAKE_MATCH_1})
  endif()
endforeach()

# The stamp is the rule's output; the generated files are rewritten only when their text changes,
# so a model change recompiles only the sources it touches.
add_custom_command(
  OUTPUT ${ZORVIK_GENERATED_DIR}/generated.stamp
  BYPRODUCTS ${ZORVIK_GENERATED_SOURCES} ${ZORVIK_GENERATED_STANDIN_SOURCES} ${ZORVIK_GENERATED_HEADERS}
  COMMAND /usr/bin/python3 ${ZORVIK_GENERATOR} --model ${PROJECT_SOURCE_DIR}/model --out ${ZORVIK_GENERATED_DIR}
  DEPENDS ${ZORVIK_MODEL_FILES} ${ZORVIK_GENERATOR_FILES} ${ZORVIK_TEMPLATE_FILES}
  COMMENT "Validating the type model and generating wrapper sources"
  VERBATIM)
add_custom_target(zorvik_generated DEPENDS ${ZORVIK_GENERATED_DIR}/generated.stamp)
set_property(GLOBAL PROPERTY ZORVIK_GENERATED_STANDIN_SOURCES ${ZORVIK_GENERATED_STANDIN_SOURCES})

# The headers the generated module sources read, precompiled once for a target's generated
# sources (the generated sources of gis compile in about 40% less CPU time); its other sources
# compile without.
set(ZORVIK_GENERATED_PCH_HEADERS
  <Python.h>
  <core/families/casts.h>
  <core/families/class_family.h>
  <core/families/delegate_host.h>
  <core/families/generic_collections.h>
  <core/families/generic_elements.h>
  <core/families/generic_enumerable.h>
  <core/families/generic_host.h>
  <core/families/generic_type.h>
  <core/families/sequence_algorithms.h>
  <core/families/type_object.h>
  <core/object/interop_types.h>)
# zorvik_precompile_generated(target hand-written sources...)
function(zorvik_precompile_generated target)
  target_precompile_headers(${target} PRIVATE ${ZORVIK_GENERATED_PCH_HEADERS})
  set_source_files_properties(${ARGN} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
