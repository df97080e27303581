# The stand-in host with its two DLLs, vantor.exe and the Windows tests, built for the module's own
# size: in the 32-bit tree they run against the deliverable itself, in the 64-bit tree against a
# 64-bit build of the same sources. ctest runs both under Wine.
enable_testing()
set(BIN ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${BIN})
# The module stays where it is built (the deliverable: build/windows-x86/Kiv_Weather.dll); the tests
# and vantor.exe take copies of that very file.
add_custom_command(TARGET Kiv_Weather POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BIN}/MODULES
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Kiv_Weather> ${BIN}/Kiv_Weather.dll
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Kiv_Weather> ${BIN}/MODULES/Kiv_Weather.dll)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(KIV_32BIT ON)
else()
    set(KIV_32BIT OFF)
endif()

# Everything here runs under Wine without the compiler's runtime DLLs.
set(STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# Stand-ins for the host's DLLs, exporting the same ordinals the module imports.
add_library(ai_playr SHARED host/ai_playr/ai_playr.cpp)
add_library(vntres SHARED host/vntres/vntres.cpp)
foreach(hostdll ai_playr vntres)
    set_target_properties(${hostdll} PROPERTIES PREFIX "" OUTPUT_NAME ${hostdll}
        RUNTIME_OUTPUT_DIRECTORY ${BIN} ARCHIVE_OUTPUT_NAME ${hostdll}_standin)
    target_link_options(${hostdll} PRIVATE ${STATIC_RUNTIME} ${CMAKE_SOURCE_DIR}/module/${hostdll}.def)
endforeach()
target_link_libraries(vntres PRIVATE user32)

# The stand-in host.
add_library(vantor_host STATIC host/vantor_host.cpp host/host_checks.cpp host/host_menu.cpp host/host_game.cpp host/host_flights.cpp
    host/host_cockpit.cpp host/host_aircraft.cpp host/text_controls.cpp)
target_include_directories(vantor_host PUBLIC ${CMAKE_SOURCE_DIR}/host)
target_link_libraries(vantor_host PUBLIC user32 gdi32 version)
add_dependencies(vantor_host ai_playr vntres Kiv_Weather)

# The sample configuration of the pilot's download, which a test reads as the module's defaults.
add_custom_target(sample_configuration ALL
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/docs/Kiv_Weather.cfg ${BIN}/sample/Kiv_Weather.cfg)

# The stand-in host's own flight files (PILOTS and SITUATIO), of which tests and the demo take fresh copies.
add_custom_target(sample_flights ALL
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${BIN}/flights
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/host/flights ${BIN}/flights)
add_dependencies(vantor_host sample_flights)

# vantor.exe acts as the pilot in its session with the same UI driver the tests use.
add_executable(vantor host/vantor_main.cpp host/vantor.rc tests/support/ui.cpp)
target_include_directories(vantor PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(vantor PRIVATE vantor_host)
target_link_options(vantor PRIVATE ${STATIC_RUNTIME})

# Keeps Wine's desktop up while the tests run (started by scripts/wine-env.sh).
add_executable(desktop_keeper tests/support/desktop_keeper.cpp)
target_link_options(desktop_keeper PRIVATE ${STATIC_RUNTIME})

# GoogleTest, cross-compiled.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -O1 -g0)

# Test support: the fixture with a freshly loaded module, interception of the module's imports.
add_library(kiv_testing STATIC tests/support/fixture.cpp tests/support/intercept.cpp tests/support/ui.cpp
    tests/support/dialog_layout.cpp tests/support/monkey.cpp)
target_include_directories(kiv_testing PUBLIC ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR})
target_link_libraries(kiv_testing PUBLIC vantor_host GTest::gtest)

# The module's code linked into a test program, for the parts no host event reaches.
set(KIV_CODE_SOURCES ${KIV_MODULE_SOURCES})
list(FILTER KIV_CODE_SOURCES EXCLUDE REGEX "\\.rc$")
add_library(kiv_module_code STATIC ${KIV_CODE_SOURCES})
target_include_directories(kiv_module_code PUBLIC ${CMAKE_SOURCE_DIR})
add_dependencies(kiv_module_code ai_playr_imp vntres_imp)
if(NOT KIV_32BIT)
    # Its stack frames checked as the 64-bit module's are (CMakeLists.txt).
    target_compile_options(kiv_module_code PUBLIC -fstack-protector-strong)
    target_link_options(kiv_module_code PUBLIC -fstack-protector-strong)
endif()
target_link_libraries(kiv_module_code PUBLIC
    ${CMAKE_BINARY_DIR}/libai_playr_imp.a ${CMAKE_BINARY_DIR}/libvntres_imp.a user32 version)

# Test names are the cases' own names; a parameter's value is not printed into them.
# Tests that show windows take a desktop for themselves: a window that one shows would take the
# activation, and with it the keyboard focus, from the dialog another is driving on the same desktop.
# Each takes one of ctest's "desktops", the lanes, each a Wine session with a desktop of its own
# (scripts/wine-env.sh); the others run beside them in the tree's own session. KIV_LANES of them, one
# for each of a common machine's two cores by default.
set(KIV_LANES 2 CACHE STRING "Wine sessions whose desktops tests that show windows take one at a time")
set(KIV_DESKTOPS)
foreach(lane RANGE 1 ${KIV_LANES})
    math(EXPR id "${lane} - 1")
    list(APPEND KIV_DESKTOPS "{\"id\": \"${id}\", \"slots\": 1}")
endforeach()
list(JOIN KIV_DESKTOPS ", " KIV_DESKTOPS)
file(WRITE ${CMAKE_BINARY_DIR}/desktops.json
     "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"desktops\": [${KIV_DESKTOPS}]}]}\n")
set(CTEST_RESOURCE_SPEC_FILE ${CMAKE_BINARY_DIR}/desktops.json)
include(GoogleTest)
# Every test program's main(), compiled once for all of them.
add_library(kiv_test_main OBJECT tests/support/test_main.cpp)
target_link_libraries(kiv_test_main PRIVATE kiv_testing)
function(kiv_windows_test name shows_windows)
    add_executable(${name} ${ARGN} tests/support/host_version.rc)
    # A test program's own cases are built for a quick build rather than for speed: they drive dialogs
    # and wait on them, and their failures name their lines without debugging information (a third
    # of their compiling time in the 64-bit tree). The deliverable's cases, which read its stack
    # frames, keep the tree's flags, as do the module, the stand-in host and the test support.
    if(NOT name STREQUAL deliverable_tests)
        foreach(source ${ARGN})
            if(source MATCHES "\\.cpp$")
                set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS -O1 -g0)
            endif()
        endforeach()
    endif()
    target_link_libraries(${name} PRIVATE kiv_test_main kiv_testing)
    target_link_options(${name} PRIVATE ${STATIC_RUNTIME})
    set(lock)
    if(shows_windows)
        set(lock RESOURCE_GROUPS desktops:1)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        WORKING_DIRECTORY ${BIN} PROPERTIES TIMEOUT 240 ${lock})

    # Where each Windows process starts slowly (the 32-bit run in the emulated machine), ctest runs
    # a program's cases in one process when KIV_WHOLE_PROGRAMS is 1: one test per program, no
    # discovery, each case's result in the program's XML report (whole-programs\<name>.xml), which
    # scripts/ctest-tree.sh puts in place of the program's own result. The program limits each case's
    # time itself (tests/support/test_main.cpp); ctest's limit for the whole program is a backstop.
    # Otherwise the discovered cases, one process each.
    get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    list(POP_BACK includes discovered)
    set(choice ${CMAKE_CURRENT_BINARY_DIR}/${name}_choice.cmake)
    string(REPLACE ";" " " lock_words "${lock}")
    set(command)
    foreach(word ${CMAKE_CROSSCOMPILING_EMULATOR} ${BIN}/${name}.exe --gtest_output=xml:whole-programs\\${name}.xml)
        string(APPEND command " [==[${word}]==]")
    endforeach()
    file(WRITE ${choice}
        "if(\"\$ENV{KIV_WHOLE_PROGRAMS}\" STREQUAL \"1\")\n"
        "  set(scale \"\$ENV{KIV_TIME_SCALE}\")\n"
        "  if(NOT scale MATCHES \"^[1-9][0-9]*$\")\n"
        "    set(scale 1)\n"
        "  endif()\n"
        "  math(EXPR limit \"3600 * \${scale}\")\n"
        "  add_test([==[${name}]==]${command})\n"
        "  set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${BIN}]==] TIMEOUT \${limit} ${lock_words})\n"
        "else()\n"
        "  include([==[${discovered}]==])\n"
        "endif()\n")
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes} ${choice})
endfunction()

# The longest first: ctest starts its tests in this order until it knows their times from a run
# before, and a long program started last would keep one lane busy after the other has ended.
kiv_windows_test(goto_tests ON tests/goto_test.cpp)
kiv_windows_test(flight_tests ON tests/flights_test.cpp)
kiv_windows_test(cockpit_tests ON tests/cockpit_test.cpp)
kiv_windows_test(hard_tests ON tests/hard_test.cpp)
kiv_windows_test(command_tests ON tests/commands_test.cpp)
kiv_windows_test(host_state_tests ON tests/host_state_test.cpp tests/host_folder_test.cpp)
kiv_windows_test(frame_tests OFF tests/frame_test.cpp)
kiv_windows_test(menu_tests ON tests/menu_test.cpp)
kiv_windows_test(about_tests ON tests/about_test.cpp)
kiv_windows_test(options_tests ON tests/options_test.cpp)
kiv_windows_test(event_tests OFF tests/events_test.cpp)
kiv_windows_test(text_control_tests ON tests/text_controls_test.cpp tests/support/controls_dialog.rc)
kiv_windows_test(common_tests OFF tests/common_test.cpp)
target_link_libraries(common_tests PRIVATE kiv_module_code)
target_link_libraries(goto_tests PRIVATE kiv_module_code)
target_link_libraries(host_state_tests PRIVATE kiv_module_code)

# The time limit of each case of a program that runs its cases in one process: a case that never ends
# ends its program, which names it.
add_executable(hanging_case tests/support/hanging_case.cpp)
target_link_libraries(hanging_case PRIVATE kiv_test_main kiv_testing)
target_link_options(hanging_case PRIVATE ${STATIC_RUNTIME})
add_test(NAME runner.a_case_past_its_time_limit_ends_its_program COMMAND hanging_case)
set_tests_properties(runner.a_case_past_its_time_limit_ends_its_program PROPERTIES
    ENVIRONMENT KIV_CASE_TIME_LIMIT=2 TIMEOUT 600 WORKING_DIRECTORY ${BIN}
    PASS_REGULAR_EXPRESSION "\\[  TIMEOUT \\] CaseTimeLimit\\.AHangingCaseEndsTheProgram ran past its limit of 2 s")

# A program that Wine cannot start is started once more, named, and the run is red; a program that
# started and failed is never started again (scripts/wine-run, scripts/test-summary.py).
find_program(KIV_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
if(KIV_32BIT)
    set(KIV_TREE_NAME windows-x86)
else()
    set(KIV_TREE_NAME windows-x64)
endif()
add_test(NAME runner.a_program_wine_cannot_start_is_started_once_more_and_named
         COMMAND ${KIV_PYTHON} ${CMAKE_SOURCE_DIR}/tests/wine_start_test.py ${KIV_TREE_NAME} ${BIN})
set_tests_properties(runner.a_program_wine_cannot_start_is_started_once_more_and_named PROPERTIES TIMEOUT 1200)

# Tests that show windows run two at once, each in a lane of its own; the run is still red for a failing
# or a hanging one, by name. The scripts are those of either tree: the 64-bit run holds them.
if(NOT KIV_32BIT)
    add_test(NAME runner.tests_in_lanes_run_at_once_and_a_failing_or_hanging_one_is_named
             COMMAND ${KIV_PYTHON} ${CMAKE_SOURCE_DIR}/tests/lanes_test.py ${KIV_TREE_NAME} ${BIN})
    set_tests_properties(runner.tests_in_lanes_run_at_once_and_a_failing_or_hanging_one_is_named PROPERTIES TIMEOUT 900)
endif()

# vantor.exe, the stand-in host as a program, runs its session in a host folder named with letters
# beyond ASCII, blanks, brackets, ';' and '&'.
add_test(NAME host.vantor_runs_a_pilots_session_in_a_folder_named_beyond_ascii
         COMMAND ${KIV_PYTHON} ${CMAKE_SOURCE_DIR}/tests/vantor_program_test.py ${KIV_TREE_NAME} ${BIN})
set_tests_properties(host.vantor_runs_a_pilots_session_in_a_folder_named_beyond_ascii PROPERTIES
    TIMEOUT 3600 RESOURCE_GROUPS desktops:1)

# Programs whose version resources decide whether the module agrees to load beside them.
set(GATE_VERSIONS "7,50,0,0" "7,50,12,3" "7,49,0,0" "7,51,0,0" "8,50,0,0" "none")
foreach(v ${GATE_VERSIONS})
    string(REPLACE "," "_" vname ${v})
    if(v STREQUAL "none")
        add_executable(gate_${vname} tests/support/gate_probe.cpp)
    else()
        add_executable(gate_${vname} tests/support/gate_probe.cpp tests/support/host_version.rc)
        target_compile_definitions(gate_${vname} PRIVATE HOST_VERSION=${v})
    endif()
    target_link_options(gate_${vname} PRIVATE ${STATIC_RUNTIME})
    add_dependencies(frame_tests gate_${vname})
endforeach()

# Measurements, run by `make bench` in both trees (those with text fields in the 64-bit tree only,
# where the fields are Wine's own); not tests.
foreach(bench tick_bench goto_bench flight_bench cockpit_bench about_bench)
    add_executable(${bench} tests/bench/${bench}.cpp host/vantor.rc)
    target_link_libraries(${bench} PRIVATE vantor_host)
    target_link_options(${bench} PRIVATE ${STATIC_RUNTIME})
endforeach()

if(KIV_32BIT)
    # A client module as the Microsoft compiler would build it: it imports MissionTime's members
    # by their decorated names, through an import library made from those names alone.
    add_custom_command(
        OUTPUT ${CMAKE_BINARY_DIR}/libkiv_msvc_names.a
        COMMAND ${CMAKE_DLLTOOL} -m i386 -d ${CMAKE_SOURCE_DIR}/tests/support/kiv_msvc_names.def
                -l ${CMAKE_BINARY_DIR}/libkiv_msvc_names.a
        DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/kiv_msvc_names.def)
    add_custom_target(kiv_msvc_names DEPENDS ${CMAKE_BINARY_DIR}/libkiv_msvc_names.a)
    add_library(msvc_client SHARED tests/support/msvc_client.cpp)
    set_target_properties(msvc_client PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${BIN})
    add_dependencies(msvc_client kiv_msvc_names)
    target_link_libraries(msvc_client PRIVATE ${CMAKE_BINARY_DIR}/libkiv_msvc_names.a)
    target_link_options(msvc_client PRIVATE ${STATIC_RUNTIME})

    # What only the 32-bit deliverable can show: the Microsoft-compiler client, the record layouts
    # the host reads, the stack alignment the host calls with.
    kiv_windows_test(deliverable_tests ON tests/deliverable_test.cpp tests/support/probe_dialog.rc)
    add_dependencies(deliverable_tests msvc_client)

    # The pilot's download, built with the deliverable: build/windows-x86/release/Kiv_Weather-<version>.zip.
    set(KIV_RELEASE_DOCS ${CMAKE_SOURCE_DIR}/docs/pilots-guide.md ${CMAKE_SOURCE_DIR}/docs/Kiv_Weather.cfg
        ${CMAKE_SOURCE_DIR}/docs/release-notes.md)
    file(GLOB KIV_RELEASE_PICTURES ${CMAKE_SOURCE_DIR}/docs/*.png)
    list(REMOVE_ITEM KIV_RELEASE_PICTURES ${CMAKE_SOURCE_DIR}/docs/guide_page.png)   # made from the zip, not in it
    set(KIV_RELEASE_ZIP ${CMAKE_BINARY_DIR}/release/Kiv_Weather-7.5.7.3067.zip)
    add_custom_command(OUTPUT ${KIV_RELEASE_ZIP}
        COMMAND ${KIV_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/make_release.py $<TARGET_FILE:Kiv_Weather> ${CMAKE_SOURCE_DIR}
                ${KIV_RELEASE_ZIP}
        DEPENDS Kiv_Weather ${CMAKE_SOURCE_DIR}/scripts/make_release.py ${KIV_RELEASE_DOCS} ${KIV_RELEASE_PICTURES})
    add_custom_target(release ALL DEPENDS ${KIV_RELEASE_ZIP})
    add_test(NAME release.zip
             COMMAND ${KIV_PYTHON} ${CMAKE_SOURCE_DIR}/tests/check_release.py ${KIV_RELEASE_ZIP} $<TARGET_FILE:Kiv_Weather>
                     ${CMAKE_SOURCE_DIR})

    # Wherever the 32-bit tests run, 32-bit x86 code runs: the probe that decides whether 32-bit
    # programs run on this machine or in the emulated machine (scripts/32bit-machine.sh) must say so.
    add_test(NAME machine.the_probe_finds_that_32bit_code_runs_here
             COMMAND sh -c "cc -O2 -o \"$1\" \"$2\" && \"$1\"" probe ${CMAKE_BINARY_DIR}/runs_32bit_code
                     ${CMAKE_SOURCE_DIR}/scripts/runs_32bit_code.c)
    set_tests_properties(machine.the_probe_finds_that_32bit_code_runs_here PROPERTIES PASS_REGULAR_EXPRESSION "^yes\n$")

    # The deliverable checked from the file as well: exports, imports and nothing else.
    # Debian's own Python, which has the pefile package that scripts/setup.sh installs.
    add_test(NAME deliverable.exports_and_imports
             COMMAND ${KIV_PYTHON} ${CMAKE_SOURCE_DIR}/tests/check_deliverable.py $<TARGET_FILE:Kiv_Weather>)
else()

    # Pictures of the dialogs, made by scripts/pictures.sh under Xvfb.
    add_executable(dialog_pictures tests/pictures/dialog_pictures.cpp host/vantor.rc tests/support/ui.cpp)
    target_include_directories(dialog_pictures PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    target_link_libraries(dialog_pictures PRIVATE vantor_host gdi32)
    target_link_options(dialog_pictures PRIVATE ${STATIC_RUNTIME})
endif()
