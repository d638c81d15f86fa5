# libjpeg-turbo for the JPEG writer, as the target mirelo_jpeg.
#
# Natively: Debian's libjpeg62-turbo-dev. For Windows: an installed libjpeg-turbo with its
# static library when there is one (MSYS2's mingw-w64-x86_64-libjpeg-turbo), else Debian's
# source package, fetched once into the build folder (tools/fetch_debian_source.sh), unpacked
# with Debian's patches and built here with the same toolchain as a static library with its
# SIMD code (nasm). Either way mirelo.exe links it in and stays one file.
add_library(mirelo_jpeg INTERFACE)

if(NOT WIN32)
    find_package(JPEG REQUIRED)
    target_link_libraries(mirelo_jpeg INTERFACE JPEG::JPEG)
    return()
endif()

find_package(libjpeg-turbo CONFIG QUIET)
if(TARGET libjpeg-turbo::jpeg-static)
    message(STATUS "libjpeg-turbo: installed, ${libjpeg-turbo_DIR}")
    target_link_libraries(mirelo_jpeg INTERFACE libjpeg-turbo::jpeg-static)
    return()
endif()

set(JPEG_ROOT ${CMAKE_BINARY_DIR}/libjpeg-turbo)
execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/tools/fetch_debian_source.sh libjpeg-turbo ${JPEG_ROOT}
    RESULT_VARIABLE fetch_result)
if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "libjpeg-turbo: Debian's source package could not be fetched (it needs "
                        "apt-get and dpkg-dev, and the network the first time), and no installed "
                        "libjpeg-turbo with a static library was found")
endif()
file(STRINGS ${JPEG_ROOT}/source JPEG_SOURCE_NAME LIMIT_COUNT 1)
set(JPEG_SOURCE_DIR ${JPEG_ROOT}/${JPEG_SOURCE_NAME})
set(JPEG_BUILD_DIR ${JPEG_ROOT}/build)
set(JPEG_PREFIX ${JPEG_ROOT}/prefix)
set(JPEG_LIBRARY ${JPEG_PREFIX}/lib/libjpeg.a)
message(STATUS "libjpeg-turbo: Debian's source, ${JPEG_SOURCE_DIR}")

# The library's own build, with the toolchain of this one, as an absolute path, since the
# library's build runs in a folder of its own.
if(CMAKE_TOOLCHAIN_FILE)
    get_filename_component(jpeg_toolchain ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE BASE_DIR
                           ${CMAKE_BINARY_DIR})
    if(NOT EXISTS ${jpeg_toolchain})
        get_filename_component(jpeg_toolchain ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE BASE_DIR
                               ${CMAKE_SOURCE_DIR})
    endif()
    set(jpeg_compiler -DCMAKE_TOOLCHAIN_FILE=${jpeg_toolchain})
else()
    set(jpeg_compiler -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER})
endif()

set(jpeg_build_date)
if(MIRELO_SOURCE_DATE)
    set(jpeg_build_date -DBUILD=${MIRELO_SOURCE_DATE})
endif()

# Only the static library is built: no shared library, no TurboJPEG, no tools or tests. The
# headers that the writer includes and the library go to one prefix, as an install would put
# them. The steps run once; later builds find their stamps in the build folder.
include(ExternalProject)
ExternalProject_Add(libjpeg_turbo_build
    SOURCE_DIR ${JPEG_SOURCE_DIR}
    BINARY_DIR ${JPEG_BUILD_DIR}
    PREFIX ${JPEG_ROOT}/steps
    CMAKE_ARGS -Wno-dev
               ${jpeg_compiler}
               # This build's C flags, with the path maps of cmake/reproducible.cmake, and
               # the release's day for the library's build string rather than today.
               "-DCMAKE_C_FLAGS=${CMAKE_C_FLAGS}"
               ${jpeg_build_date}
               -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_INSTALL_PREFIX=${JPEG_PREFIX}
               -DENABLE_SHARED=OFF
               -DENABLE_STATIC=ON
               -DWITH_TURBOJPEG=OFF
               -DWITH_SIMD=ON
               -DREQUIRE_SIMD=ON
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target jpeg-static
    COMMAND ${CMAKE_COMMAND} -E make_directory ${JPEG_PREFIX}/include ${JPEG_PREFIX}/lib
    COMMAND ${CMAKE_COMMAND} -E copy_if_different <SOURCE_DIR>/jpeglib.h <SOURCE_DIR>/jmorecfg.h
            <SOURCE_DIR>/jerror.h <BINARY_DIR>/jconfig.h ${JPEG_PREFIX}/include
    COMMAND ${CMAKE_COMMAND} -E copy_if_different <BINARY_DIR>/libjpeg.a ${JPEG_LIBRARY}
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${JPEG_LIBRARY}
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON)

file(MAKE_DIRECTORY ${JPEG_PREFIX}/include)
add_library(mirelo_jpeg_static STATIC IMPORTED GLOBAL)
set_target_properties(mirelo_jpeg_static PROPERTIES
    IMPORTED_LOCATION ${JPEG_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${JPEG_PREFIX}/include)
add_dependencies(mirelo_jpeg_static libjpeg_turbo_build)
target_link_libraries(mirelo_jpeg INTERFACE mirelo_jpeg_static)
