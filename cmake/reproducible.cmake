# The same sources give the same bytes wherever and whenever they are built, so that anyone can
# check a published mirelo.exe against a build of their own (README, "Checking a download").
#
# No build path: the compilers record the tree as "." and the build folder as "build", in file
# names (__FILE__) and debug information alike. The maps go into CMAKE_C_FLAGS and
# CMAKE_CXX_FLAGS rather than onto targets, so that they reach every compiler call of the build:
# a library built in a project of its own (ExternalProject, a configure script) gets them by
# being handed ${CMAKE_C_FLAGS}, which it must be anyway for the build's other flags. Its sources
# and build folder lie below the build folder, so the build folder's map covers them; GCC tries
# the map given last first, so the build folder wins over the tree it may lie in.
#
# No symbol table: it names every object by the path it was built from, which no map reaches for
# the assembler's objects (libjpeg-turbo's SIMD code, by NASM), cut short to a fixed field, so
# that two builds whose paths begin alike even look the same. The program needs neither it nor
# the debugging information of the C runtime that goes with it.
#
# No time: the linker writes no time stamp into the program's PE header. Every time that the
# release carries (the installed file's, the zip's entries', libjpeg-turbo's build date) is
# SOURCE_DATE_EPOCH: tools/package.sh exports it, so that GCC takes __DATE__ and __TIME__ from it
# as well; a build without it takes the time of the last commit. MIRELO_SOURCE_DATE is that day
# as YYYYMMDD, for a library's build string.
set(MIRELO_PATH_MAP_FLAGS
    "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
string(APPEND CMAKE_C_FLAGS " ${MIRELO_PATH_MAP_FLAGS}")
string(APPEND CMAKE_CXX_FLAGS " ${MIRELO_PATH_MAP_FLAGS}")
if(MINGW)
    add_link_options(LINKER:--no-insert-timestamp LINKER:--strip-all)
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(source_date_epoch $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE git_result)
    if(NOT git_result EQUAL 0)
        set(source_date_epoch "")
    endif()
endif()
set(MIRELO_SOURCE_DATE "")
if(source_date_epoch MATCHES "^[0-9]+$")
    # string(TIMESTAMP) reads the time from SOURCE_DATE_EPOCH when it is set.
    set(caller_epoch "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} ${source_date_epoch})
    string(TIMESTAMP MIRELO_SOURCE_DATE "%Y%m%d" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${caller_epoch}")
endif()
