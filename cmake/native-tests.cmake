# Native build of the platform-free code under AddressSanitizer and UndefinedBehaviorSanitizer.
enable_testing()
set(SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${SANITIZE} -Wall -Wextra)
add_link_options(${SANITIZE})
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)

add_library(kiv_portable STATIC ${KIV_PORTABLE_SOURCES})
target_include_directories(kiv_portable PUBLIC ${CMAKE_SOURCE_DIR})

add_executable(native_tests tests/native/mission_time_test.cpp tests/native/dayofyear_test.cpp)
target_link_libraries(native_tests PRIVATE kiv_portable GTest::gtest_main)
include(GoogleTest)
gtest_discover_tests(native_tests DISCOVERY_MODE PRE_TEST)
