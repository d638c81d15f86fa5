# Native build: the portable core and its unit tests.
find_package(GTest REQUIRED)
# An independent PNG decoder that checks the writer's files; the program itself never uses it.
find_package(PNG REQUIRED)
include(GoogleTest)

file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
add_executable(mirelo_unit_tests ${UNIT_TEST_SOURCES})
target_link_libraries(mirelo_unit_tests PRIVATE mirelo_core PNG::PNG GTest::gtest GTest::gtest_main)
# The resource tests read the generated icons where the build makes them.
add_dependencies(mirelo_unit_tests generated_resources)
target_compile_definitions(mirelo_unit_tests PRIVATE MIRELO_GENERATED_DIR="${GENERATED_RES_DIR}")
gtest_discover_tests(mirelo_unit_tests)

# The PNG writer's row filters, zlib levels and band counts measured on the benchmark's
# pictures; tools/bench.sh runs it, natively and under Wine.
add_executable(png_options_bench ${CMAKE_SOURCE_DIR}/bench/png_options_bench.cpp)
target_link_libraries(png_options_bench PRIVATE mirelo_core)

# The includes between the folders run one way (tools/check_layers.py), and the check itself
# finds every kind of break in a small tree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME include_rules COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_layers.py
                                    ${CMAKE_SOURCE_DIR})
add_test(NAME include_rules_find_breaks
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/unit/check_layers_test.py)

# The writers and their tests once more with the undefined-behaviour sanitizer, which stops a
# test at the first signed overflow or stray pointer step in the writers' size arithmetic, a
# fault that an optimised build may hide (it only picks other rows to try, or reads memory that
# happens to be there). Only encode/'s portable sources, so that the build stays short.
set(SANITIZE_UNDEFINED -fsanitize=undefined -fno-sanitize-recover=undefined)
file(GLOB ENCODE_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/encode/*.cpp)
list(FILTER ENCODE_CORE_SOURCES EXCLUDE REGEX "_win\\.cpp$")
set(WRITER_TEST_SOURCES adler32_join_test.cpp band_budget_test.cpp band_split_test.cpp
                        dib_writer_test.cpp jpeg_writer_test.cpp png_writer_test.cpp
                        writer_sizes_test.cpp)
list(TRANSFORM WRITER_TEST_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/tests/unit/)
add_executable(mirelo_writer_tests_ubsan ${ENCODE_CORE_SOURCES} ${WRITER_TEST_SOURCES})
target_include_directories(mirelo_writer_tests_ubsan PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(mirelo_writer_tests_ubsan PRIVATE ${SANITIZE_UNDEFINED})
target_link_options(mirelo_writer_tests_ubsan PRIVATE ${SANITIZE_UNDEFINED})
target_link_libraries(mirelo_writer_tests_ubsan PRIVATE ZLIB::ZLIB mirelo_jpeg PNG::PNG
                                                        GTest::gtest GTest::gtest_main)
gtest_discover_tests(mirelo_writer_tests_ubsan TEST_PREFIX "ubsan."
                     PROPERTIES ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1")
