# Benchmark programs (Windows build only). They are built with everything else so that they keep
# compiling, but no test runs them: tools/bench.sh does, on a display and prefix of its own.

# Paints a fixed picture over the whole screen of the Wine desktop.
add_executable(mirelo_show_picture WIN32 ${CMAKE_SOURCE_DIR}/bench/show_picture_win.cpp)
target_include_directories(mirelo_show_picture PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(mirelo_show_picture PRIVATE shell32 user32 gdi32)
target_link_options(mirelo_show_picture PRIVATE -municode -static -static-libgcc -static-libstdc++)

# Times capture, 24-bit conversion and the PNG and JPEG saves with the program's own capture code.
add_executable(mirelo_capture_bench WIN32 ${CMAKE_SOURCE_DIR}/bench/capture_bench_win.cpp)
target_link_libraries(mirelo_capture_bench PRIVATE mirelo_win)
target_link_options(mirelo_capture_bench PRIVATE -municode -static -static-libgcc -static-libstdc++)

# The PNG writer's filters, levels and band counts on the benchmark's pictures; the same source
# is built natively too (cmake/native.cmake), so that both can be set side by side.
add_executable(png_options_bench ${CMAKE_SOURCE_DIR}/bench/png_options_bench.cpp)
target_link_libraries(png_options_bench PRIVATE mirelo_core)
target_link_options(png_options_bench PRIVATE -static -static-libgcc -static-libstdc++)

# Times the steps by which the region overlay comes up, with the program's own capture code.
add_executable(mirelo_overlay_bench WIN32 ${CMAKE_SOURCE_DIR}/bench/overlay_bench_win.cpp)
target_link_libraries(mirelo_overlay_bench PRIVATE mirelo_win)
target_link_options(mirelo_overlay_bench PRIVATE -municode -static -static-libgcc -static-libstdc++)
