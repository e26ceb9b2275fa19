# The Windows build (make windows, with cmake/mingw-w64-x86_64.cmake):
# ibconv.exe, statically linked, and the tests that run under Wine (make
# test-windows). Included by the top CMakeLists.txt after the conversion, the
# files seam and the batch side. Not here: the Qt window (Windows has its own,
# in Win32), the benchmarks (Google Benchmark has no Debian source to cross-build), the fuzz
# targets, the manual page and the Debian package.
enable_language(RC)

# Every program carries its C++ runtime and threads, so it needs no DLL
# beyond Windows' own.
add_link_options(-static)

# What the window does, with no toolkit, as on Linux.
add_library(ibconv_window_logic STATIC
  window/window_logic.cc
)
target_link_libraries(ibconv_window_logic PUBLIC ibconv_files)

# The window's DLLs are loaded at its first call into them, not as
# ibconv.exe starts: a batch run needs none of them, and they were most of
# its start-up (under Wine the common controls start a desktop process, 0.1 s
# a run; docs/windows.md, "Speed under Wine"). Each is linked through a
# delay-import library made from the toolchain's import library;
# __delayLoadHelper2, which loads them, is mingw-w64's own (libmingwex).
set(IBCONV_DELAY_IMPORTS)
foreach(dll comctl32 comdlg32 gdi32 shell32 user32)
  find_library(IBCONV_IMPORT_LIBRARY_${dll} NAMES lib${dll}.a REQUIRED)
  set(delay_import ${CMAKE_BINARY_DIR}/delay-import/lib${dll}-delay.a)
  add_custom_command(OUTPUT ${delay_import}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/delay-import
    COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/delay-import-lib.sh ${CMAKE_NM} ${CMAKE_DLLTOOL}
      ${IBCONV_IMPORT_LIBRARY_${dll}} ${dll}.dll ${delay_import}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/delay-import-lib.sh ${IBCONV_IMPORT_LIBRARY_${dll}}
    COMMENT "Making the delay-import library of ${dll}.dll")
  list(APPEND IBCONV_DELAY_IMPORTS ${delay_import})
endforeach()
add_custom_target(ibconv_delay_imports DEPENDS ${IBCONV_DELAY_IMPORTS})

# The window in plain Win32, built into ibconv.exe: the common controls for
# its progress bar, the common dialogs for its file dialogs, the shell for
# files dropped on it.
add_library(ibconv_window_form STATIC window/form1_win32.cc)
target_link_libraries(ibconv_window_form PUBLIC ibconv_window_logic ${IBCONV_DELAY_IMPORTS})
add_dependencies(ibconv_window_form ibconv_delay_imports)

# The window's entry points and the words the run lends it; the console's output.
add_library(ibconv_launcher STATIC
  app/output_stream_win32.cc
  app/window_opening.cc
  app/window_opening_win32.cc
)
target_link_libraries(ibconv_launcher PUBLIC ibconv_shell ibconv_window_form)

# The icon: the window's PNG images in one .ico.
set(IBCONV_ICON_IMAGES
  ${CMAKE_SOURCE_DIR}/window/icons/ibconv-16.png
  ${CMAKE_SOURCE_DIR}/window/icons/ibconv-32.png
  ${CMAKE_SOURCE_DIR}/window/icons/ibconv-48.png
  ${CMAKE_SOURCE_DIR}/window/icons/ibconv-256.png)
set(IBCONV_ICON ${CMAKE_BINARY_DIR}/ibconv.ico)
add_custom_command(OUTPUT ${IBCONV_ICON}
  COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/png-to-ico.sh ${IBCONV_ICON} ${IBCONV_ICON_IMAGES}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/png-to-ico.sh ${IBCONV_ICON_IMAGES}
  COMMENT "Making the icon ibconv.ico")
configure_file(app/ibconv.rc.in ${CMAKE_BINARY_DIR}/ibconv.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/ibconv.rc PROPERTIES
  OBJECT_DEPENDS "${IBCONV_ICON};${CMAKE_SOURCE_DIR}/app/ibconv.manifest")

# README.txt for the zip (make package-windows), with Windows' line ends.
configure_file(packaging/README-windows.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
# The licence, as LICENSE.txt so that a double click opens it, CR LF too.
configure_file(LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

# memchr and memcpy of the program's own, before msvcrt's: an object library,
# whose objects each program links whatever it calls.
add_library(ibconv_memory_functions OBJECT app/memory_functions_win32.cc)
# No loop of theirs is to be turned back into a call to memcpy.
target_compile_options(ibconv_memory_functions PRIVATE -fno-tree-loop-distribute-patterns)

add_executable(ibconv app/main_win32.cc app/program.cc ${CMAKE_BINARY_DIR}/ibconv.rc)
target_link_libraries(ibconv PRIVATE ibconv_memory_functions ibconv_launcher)
# wmain: the arguments as UTF-16. Release builds drop the symbols, as the
# Linux package does.
target_link_options(ibconv PRIVATE -municode $<$<CONFIG:Release>:-s>)
target_compile_definitions(ibconv PRIVATE IBCONV_VERSION="${PROJECT_VERSION}")

if(BUILD_TESTING)
  # GoogleTest from Debian's own source (package googletest), built for Windows.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)
  # The tests are listed when CTest runs, under Wine, not when they are built:
  # building needs no Wine.
  set(IBCONV_DISCOVERY DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

  # The conversion's tests as they are, but conversion_diff_test.cc, which
  # compares with `diff -u` run through a POSIX shell. test_support.h makes
  # its temporary folders with mkdtemp, which the Windows C runtime lacks.
  add_executable(conversion_tests
    conversion/byte_scan_test.cc
    conversion/case_fold_test.cc
    conversion/foreign_key_rewrite_test.cc
    conversion/shape_scanner_test.cc
    conversion/stream_rewrite_test.cc
    conversion/whole_lines_test.cc
  )
  target_compile_options(conversion_tests PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/mkdtemp_for_windows.h)
  # On the program's own memchr and memcpy, as ibconv.exe converts.
  target_link_libraries(conversion_tests PRIVATE ibconv_memory_functions ibconv_conversion gtest_main)
  gtest_discover_tests(conversion_tests ${IBCONV_DISCOVERY})

  # The SQL reader's tests, every body Windows runs.
  add_executable(sql_tests
    sql/sql_reader_test.cc
    sql/statement_head_test.cc
  )
  target_link_libraries(sql_tests PRIVATE ibconv_sql gtest_main)
  gtest_discover_tests(sql_tests ${IBCONV_DISCOVERY})

  add_executable(files_tests
    files/convert_file_fault_test.cc
    files/files_win32_test.cc
    files/rename_ordering_test.cc
    files/utf16_win32_test.cc
  )
  target_include_directories(files_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(files_tests PRIVATE ibconv_messages gtest_main)
  gtest_discover_tests(files_tests ${IBCONV_DISCOVERY})

  # The window's behaviour, on Windows' file semantics.
  add_executable(window_logic_tests
    window/window_logic_test.cc
    window/window_logic_win32_test.cc
  )
  target_compile_options(window_logic_tests PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/mkdtemp_for_windows.h)
  target_link_libraries(window_logic_tests PRIVATE ibconv_window_logic ibconv_launcher gtest_main)
  gtest_discover_tests(window_logic_tests ${IBCONV_DISCOVERY})

  # The Win32 window's handling of what Windows sends it.
  add_executable(form1_win32_tests window/form1_win32_test.cc)
  target_compile_options(form1_win32_tests PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/mkdtemp_for_windows.h)
  target_link_libraries(form1_win32_tests PRIVATE ibconv_window_form ibconv_launcher gtest_main)
  gtest_discover_tests(form1_win32_tests ${IBCONV_DISCOVERY})

  # The real ibconv.exe run on real files; the data it reads is copied beside it.
  configure_file(examples/orders.sql ${CMAKE_BINARY_DIR}/test-data/orders.sql COPYONLY)
  configure_file(tests/fixtures/orders.diff ${CMAKE_BINARY_DIR}/test-data/orders.diff COPYONLY)
  configure_file(examples/needs-a-look.sql ${CMAKE_BINARY_DIR}/test-data/needs-a-look.sql COPYONLY)
  add_executable(app_tests
    app/command_line_test.cc
    app/console_output_test.cc
    app/memory_functions_win32_test.cc
    app/message_table_test.cc
    app/messages_test.cc
    tests/cli_win32_test.cc
    tests/rights_win32_test.cc
  )
  target_link_libraries(app_tests PRIVATE ibconv_memory_functions ibconv_launcher gtest_main)
  add_dependencies(app_tests ibconv)
  gtest_discover_tests(app_tests ${IBCONV_DISCOVERY})

  # ibconv.exe's version resource, as Explorer shows it.
  add_executable(version_info_tests tests/version_info_win32_test.cc)
  target_link_libraries(version_info_tests PRIVATE ibconv_files gtest_main version)
  target_include_directories(version_info_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(version_info_tests PRIVATE IBCONV_VERSION="${PROJECT_VERSION}")
  add_dependencies(version_info_tests ibconv)
  gtest_discover_tests(version_info_tests ${IBCONV_DISCOVERY})

  # Tells the window's drive where the windows and their controls are.
  add_executable(window_probe tests/window_probe_win32.cc)
  target_link_libraries(window_probe PRIVATE ibconv_files)
  target_link_options(window_probe PRIVATE -municode)

  # The real window driven through X under Wine (wine_session.sh gives the
  # display); alone, so that no other test's window comes under its pointer.
  add_test(NAME window_drive COMMAND sh ${CMAKE_SOURCE_DIR}/tests/window_drive.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(window_drive PROPERTIES RUN_SERIAL TRUE TIMEOUT 300 SKIP_RETURN_CODE 77)
  add_dependencies(window_probe ibconv)

  # The program needs no DLL beyond Windows' own.
  add_test(NAME ibconv_needs_only_system_dlls
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/windows_dlls.sh $<TARGET_FILE:ibconv>)
  # The zip's README.txt and LICENSE.txt, as the build wrote them.
  add_test(NAME windows_readme
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/windows_readme_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
      ${PROJECT_VERSION})
  # Linux only, left out here: the fault tests (tmpfs, ptrace, LD_PRELOAD),
  # the launcher's tests (dlopen) and the Qt window's.
endif()
