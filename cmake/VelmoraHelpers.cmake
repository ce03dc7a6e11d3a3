# Shared CMake helpers of the Velmora build.

# velmora_embed_resources(<target> MODULE <module file name> RESOURCES <type> <name> <file> [<type> <name> <file> ...])
# Embeds files into <target> and registers them at load time under the module's file name,
# as the program finds resources by module, type and name.
function(velmora_embed_resources target)
  cmake_parse_arguments(ARG "" "MODULE" "RESOURCES" ${ARGN})
  list(LENGTH ARG_RESOURCES n)
  math(EXPR rem "${n} % 3")
  if(NOT rem EQUAL 0 OR n EQUAL 0)
    message(FATAL_ERROR "velmora_embed_resources: RESOURCES takes triples of type, name and file")
  endif()
  string(MAKE_C_IDENTIFIER "${target}" ident)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${ident}_resources.cpp)
  set(args "")
  set(deps "")
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR j "${i} + 1")
    math(EXPR k "${i} + 2")
    list(GET ARG_RESOURCES ${i} type)
    list(GET ARG_RESOURCES ${j} name)
    list(GET ARG_RESOURCES ${k} file)
    if(NOT IS_ABSOLUTE "${file}")
      set(file ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endif()
    string(APPEND args "${type}|${name}|${file}@@")
    list(APPEND deps ${file})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DMODULE=${ARG_MODULE} -DIDENT=${ident}
            "-DITEMS=${args}" -P ${VELMORA_CMAKE_DIR}/EmbedResources.cmake
    DEPENDS ${deps} ${VELMORA_CMAKE_DIR}/EmbedResources.cmake
    COMMENT "Embedding resources of ${ARG_MODULE}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE velmora_win)
endfunction()
set(VELMORA_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")

# CTest's limit for each test, in seconds. The tests end a hang themselves with a message (each
# wait for a state has a hang guard of minutes: tests/support/test_time.h), so this limit sits
# above the longest of them and above what the longest test takes on a busy machine; it ends
# only a hang no guard can see (a deadlock), in time for a CI run of half an hour on two cores to
# finish. The sanitizer's run raises it with its time factor.
set(VELMORA_TEST_TIMEOUT 900 CACHE STRING "CTest's limit for each test, in seconds")

# velmora_add_test_folder(<folder under tests/> LIBS <libraries...>)
# One GoogleTest program per test folder, labelled with the folder's name.
function(velmora_add_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${folder}")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmora_test_fakes GTest::gtest GTest::gtest_main GTest::gmock)
  # fixtures and fakes that several test folders share
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VELMORA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VELMORA_SUPPORT_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/support/data"
    VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELMORA_PROGRAM_DIR="${VELMORA_PROGRAM_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES LABELS "${folder}" TIMEOUT ${VELMORA_TEST_TIMEOUT}
    # listing the tests at build time: a hang guard too, for a build beside other work
    DISCOVERY_TIMEOUT 180)
endfunction()
