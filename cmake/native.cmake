# Native build: the portable core and its unit tests.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
add_executable(mirelo_unit_tests ${UNIT_TEST_SOURCES})
target_link_libraries(mirelo_unit_tests PRIVATE mirelo_core GTest::gtest GTest::gtest_main)
gtest_discover_tests(mirelo_unit_tests)
