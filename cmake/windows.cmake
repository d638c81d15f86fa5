# Windows build (MinGW-w64): mirelo.exe and the Windows-side tests.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)

# Built on Linux, the Windows-side tests run under Wine; the test command prepares the prefix
# and the display. Built on Windows (MSYS2) they run as they are.
if(CMAKE_CROSSCOMPILING)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine_run.sh)
endif()

file(GLOB FRAMEWORK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/framework/*.cpp)
list(FILTER WIN_SOURCES EXCLUDE REGEX "app/main_win\\.cpp$")

set(WIN_LIBS gdiplus comctl32 shell32 ole32 oleaut32 uuid dwmapi winmm shlwapi user32 gdi32 advapi32)

add_library(mirelo_win STATIC ${FRAMEWORK_SOURCES} ${WIN_SOURCES})
target_include_directories(mirelo_win PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(mirelo_win PUBLIC mirelo_core ${WIN_LIBS})

set(RC_FILE ${CMAKE_SOURCE_DIR}/resources/mirelo.rc)
file(GLOB RC_DEPENDS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
set_source_files_properties(${RC_FILE} PROPERTIES OBJECT_DEPENDS
    "${GENERATED_RES_FILES};${RC_DEPENDS};${GENERATED_DIR}/mirelo_version.h")
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${GENERATED_RES_DIR} -I${CMAKE_SOURCE_DIR}/resources -c65001")
enable_language(RC)

add_executable(mirelo WIN32 ${CMAKE_SOURCE_DIR}/app/main_win.cpp ${RC_FILE})
add_dependencies(mirelo generated_resources)
target_link_libraries(mirelo PRIVATE mirelo_win)
target_link_options(mirelo PRIVATE -municode -static -static-libgcc -static-libstdc++)

# GoogleTest for Windows, built from its sources (those of Debian's googletest package by
# default). Without them only the program is built.
set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows tests")
file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*.cpp)
if(NOT EXISTS ${GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(WARNING "No GoogleTest sources in ${GTEST_SOURCE_DIR}: the Windows tests are not built")
    set(WIN_TEST_SOURCES)
else()
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    target_compile_options(gtest PRIVATE -Wno-error)
    target_compile_options(gtest_main PRIVATE -Wno-error)
endif()

if(WIN_TEST_SOURCES)
    add_executable(mirelo_win_tests ${WIN_TEST_SOURCES} ${RC_FILE})
    # The resource tests read which icon the shell takes for mirelo.exe from the program file.
    add_dependencies(mirelo_win_tests generated_resources mirelo)
    target_link_libraries(mirelo_win_tests PRIVATE mirelo_win gtest gtest_main)
    target_link_options(mirelo_win_tests PRIVATE -static -static-libgcc -static-libstdc++)
    include(GoogleTest)
    gtest_add_tests(TARGET mirelo_win_tests SOURCES ${WIN_TEST_SOURCES})
endif()
include(cmake/bench.cmake)

# A small program that the end-to-end tests start beside Mirelo: windows to capture, a hidden
# foreground window, a holder of the hotkey, a noisy screen.
add_executable(mirelo_e2e_helper WIN32 ${CMAKE_SOURCE_DIR}/tests/e2e/helpers/e2e_helper_win.cpp)
target_link_libraries(mirelo_e2e_helper PRIVATE shell32)
target_link_options(mirelo_e2e_helper PRIVATE -municode -static -static-libgcc -static-libstdc++)

# The import check seen to refuse the DPI functions that the program looks up at run time.
# MinGW's user32 import library lacks two of them; an import library of its own gives them.
find_program(MINGW_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
set(DPI_PROBE_USER32 ${CMAKE_BINARY_DIR}/libdpi_probe_user32.a)
add_custom_command(OUTPUT ${DPI_PROBE_USER32}
                   COMMAND ${MINGW_DLLTOOL} -d ${CMAKE_SOURCE_DIR}/tests/imports/dpi_probe_user32.def
                           -l ${DPI_PROBE_USER32}
                   DEPENDS ${CMAKE_SOURCE_DIR}/tests/imports/dpi_probe_user32.def)
add_custom_target(dpi_probe_user32 DEPENDS ${DPI_PROBE_USER32})
add_executable(dpi_import_probe ${CMAKE_SOURCE_DIR}/tests/imports/dpi_import_probe_win.cpp)
add_dependencies(dpi_import_probe dpi_probe_user32)
target_link_libraries(dpi_import_probe PRIVATE ${DPI_PROBE_USER32} user32 shcore)
target_link_options(dpi_import_probe PRIVATE -static -static-libgcc -static-libstdc++)
add_test(NAME ImportCheck.RefusesTheDpiFunctionsLookedUpAtRunTime
         COMMAND ${CMAKE_SOURCE_DIR}/tests/imports/check_imports_test.sh
                 ${CMAKE_SOURCE_DIR}/tools/check_imports.sh $<TARGET_FILE:mirelo>
                 $<TARGET_FILE:dpi_import_probe>)
