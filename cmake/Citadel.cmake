# One short function per kind of target. A library's DEPS list is its place in
# the architecture: a dependency that is not listed fails to link.

add_library(citadel_warnings INTERFACE)
target_compile_options(citadel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion
  -Wformat=2 -Wimplicit-fallthrough)
# GCC 12's optimiser reports overlapping copies inside std::string
# concatenation and null dereferences inside libstdc++'s stream buffers that
# cannot happen; in optimised builds they would bury real warnings. Clang
# keeps both checks.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(citadel_warnings INTERFACE -Wno-restrict -Wno-null-dereference)
endif()

add_library(citadel_options INTERFACE)
target_compile_definitions(citadel_options INTERFACE
  $<$<CONFIG:Debug>:CITADEL_DEBUG_BUILD=1>)
if(CITADEL_SANITIZE)
  target_compile_options(citadel_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(citadel_options INTERFACE -fsanitize=address,undefined)
endif()
if(CITADEL_BUILD_FUZZ)
  target_compile_options(citadel_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(citadel_options INTERFACE -fsanitize=address,undefined)
endif()

# citadel_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(citadel_library NAME)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${NAME} PUBLIC ${CITADEL_SRC_DIR})
  target_link_libraries(${NAME} PUBLIC ${ARG_DEPS} citadel_options
                        PRIVATE ${ARG_PRIVATE_DEPS} citadel_warnings)
endfunction()

# citadel_executable(<name> SOURCES ... [DEPS ...])
function(citadel_executable NAME)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${NAME} ${ARG_SOURCES})
  target_include_directories(${NAME} PRIVATE ${CITADEL_SRC_DIR})
  target_link_libraries(${NAME} PRIVATE ${ARG_DEPS} citadel_options citadel_warnings)
endfunction()

# citadel_test(<name> SOURCES ... [DEPS ...]): one GoogleTest executable,
# its cases discovered when CTest runs (not at build time).
function(citadel_test NAME)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${NAME} ${ARG_SOURCES})
  target_include_directories(${NAME} PRIVATE ${CITADEL_SRC_DIR} ${CITADEL_ROOT_DIR}/tests)
  target_link_libraries(${NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock
                        GTest::gtest_main citadel_options citadel_warnings)
  target_compile_definitions(${NAME} PRIVATE
    CITADEL_SOURCE_DIR="${CITADEL_ROOT_DIR}" CITADEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

# citadel_bench(<name> SOURCES ... [DEPS ...])
function(citadel_bench NAME)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${NAME} ${ARG_SOURCES})
  target_include_directories(${NAME} PRIVATE ${CITADEL_SRC_DIR} ${CITADEL_ROOT_DIR}/bench)
  target_link_libraries(${NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark
                        benchmark::benchmark_main citadel_options citadel_warnings)
endfunction()

# citadel_fuzzer(<name> SOURCES ... [DEPS ...]): a libFuzzer target (clang only).
function(citadel_fuzzer NAME)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${NAME} ${ARG_SOURCES})
  target_include_directories(${NAME} PRIVATE ${CITADEL_SRC_DIR})
  target_compile_options(${NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${NAME} PRIVATE ${ARG_DEPS} citadel_warnings)
  set_property(GLOBAL APPEND PROPERTY CITADEL_FUZZERS ${NAME})
endfunction()
