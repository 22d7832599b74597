# Build settings shared by every folder of the suite.

set(VORNAK_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")

add_compile_options(-Wall -Wextra -Werror)
# Nothing replaces a library's functions from outside, so calls inside a library may go
# straight to (or be inlined into) their callers instead of through its symbol table.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-semantic-interposition)
endif()

# A compiler cache, when the machine has one, makes rebuilds in several trees cheap.
find_program(VORNAK_CCACHE ccache)
if(VORNAK_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VORNAK_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VORNAK_CCACHE})
endif()
# GCC 12 reports impossible overlaps inside std::string copies when it optimises
# (-Wrestrict false positives in libstdc++'s own headers, GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

if(VORNAK_SANITIZE)
  add_compile_options(-fsanitize=${VORNAK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VORNAK_SANITIZE})
endif()

# libFuzzer targets (clang only). Every library of the tree is built with coverage, so that
# what a target reaches in any of them guides the fuzzer.
option(VORNAK_FUZZ "Build the fuzz targets (clang)" OFF)
if(VORNAK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# add_vornak_fuzz(NAME SOURCES a.cpp [LIBS x y])
# One libFuzzer program in <build>/fuzz/; the machine's parts are built with it.
function(add_vornak_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  add_dependencies(${name} machine_parts)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# add_vornak_test(NAME SOURCES a.cpp b.cpp [LIBS x y] [LABELS concurrency])
# One GoogleTest program; each of its tests becomes a CTest test. The machine's parts are
# built with it, as a test's machine loads those its profile names.
# Tests labelled "concurrency" are also built and run under ThreadSanitizer.
function(add_vornak_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_dependencies(${name} machine_parts)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES LABELS "${T_LABELS}")
  if("concurrency" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY VORNAK_CONCURRENCY_TESTS ${name})
  endif()
endfunction()

find_package(Threads REQUIRED)

# The target concurrency_tests builds every test program that holds concurrency tests,
# so that the ThreadSanitizer tree builds only those.
function(vornak_finish_test_groups)
  get_property(tests GLOBAL PROPERTY VORNAK_CONCURRENCY_TESTS)
  add_custom_target(concurrency_tests)
  if(tests)
    add_dependencies(concurrency_tests ${tests})
  endif()
endfunction()
