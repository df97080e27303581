# Native build of the platform-free code under AddressSanitizer and UndefinedBehaviorSanitizer.
enable_testing()
# (The coverage tree of the planted faults' runner is built by GCC for gcov, without them.)
if(NOT KIV_COVERAGE)
    set(SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${SANITIZE} -fsanitize=fuzzer-no-link)
    add_link_options(${SANITIZE})
endif()
add_compile_options(-Wall -Wextra)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)

add_library(kiv_portable STATIC ${KIV_PORTABLE_SOURCES})
target_include_directories(kiv_portable PUBLIC ${CMAKE_SOURCE_DIR})

add_executable(native_tests tests/native/mission_time_test.cpp tests/native/dayofyear_test.cpp tests/native/position_test.cpp
    tests/native/title_order_test.cpp tests/native/cockpit_values_test.cpp tests/native/whole_position_test.cpp
    tests/native/position_forms_test.cpp tests/native/written_positions_test.cpp tests/native/numbers_test.cpp
    tests/native/grid_references_test.cpp tests/native/elementary_test.cpp)
# The grid references' judges: GeographicLib (Debian's libgeographiclib-dev) linked in, and the Open
# Location Code library run by node from the folder scripts/setup.sh installs it into.
find_library(KIV_GEOGRAPHICLIB NAMES GeographicLib REQUIRED)
target_link_libraries(native_tests PRIVATE kiv_portable GTest::gtest_main ${KIV_GEOGRAPHICLIB})
target_compile_definitions(native_tests PRIVATE KIV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
include(GoogleTest)
# A case still running after four minutes (the longest takes seconds) hangs: ctest stops it and
# names it, as the Windows programs' own limit does.
gtest_discover_tests(native_tests DISCOVERY_MODE PRE_TEST
                     PROPERTIES ENVIRONMENT NODE_PATH=${CMAKE_SOURCE_DIR}/build/judges/node_modules TIMEOUT 240)

# Fuzz targets. `make test` runs each briefly on its committed seeds (new inputs go to the build
# folder); scripts/fuzz.sh runs them for as long as asked.
# In the coverage tree each target reads its seeds once (tests/fuzz/replay_main.cpp): what the
# fuzzer starts from is what the runner learns it covers.
foreach(target coordinates stored_position whole_position numbers)
    if(KIV_COVERAGE)
        add_executable(fuzz_${target} tests/fuzz/fuzz_${target}.cpp tests/fuzz/replay_main.cpp)
    else()
        add_executable(fuzz_${target} tests/fuzz/fuzz_${target}.cpp)
        target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
        target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    endif()
    target_link_libraries(fuzz_${target} PRIVATE kiv_portable)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/${target})
    add_test(NAME fuzz.${target}
             COMMAND fuzz_${target} ${CMAKE_BINARY_DIR}/fuzz/${target} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${target}
                     -max_total_time=15 -print_final_stats=0)
endforeach()

# A run of whole test programs (one process per program, as in the emulated machine) counts and
# reports as a run of one process per case.
find_program(KIV_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
add_test(NAME runner.whole_program_results COMMAND ${KIV_PYTHON} ${CMAKE_SOURCE_DIR}/tests/whole_program_results_test.py)

# The run's own machinery: a missing test program, a run without results and too many restarts turn
# it red by name; the probe of 32-bit code answers "cannot run" for a child that never comes back.
add_test(NAME runner.machinery COMMAND ${KIV_PYTHON} ${CMAKE_SOURCE_DIR}/tests/run_machinery_test.py)
# The planted faults' runner (scripts/mutants.py) on a small project of its own.
add_test(NAME runner.mutants COMMAND ${KIV_PYTHON} ${CMAKE_SOURCE_DIR}/tests/mutants_test.py)
add_test(NAME machine.the_probe_answers_cannot_run_for_a_child_that_dies
         COMMAND ${KIV_PYTHON} ${CMAKE_SOURCE_DIR}/tests/probe_test.py)
