# The unit tests built for Windows, run under wine as one test. Left out are the tests that are
# Linux's by nature: the Linux services' own (pseudo-terminals, termios, sockets handed over as
# descriptors) and the support that drives pseudo-terminals and outside programs; the Windows
# services' own tests take their place.
file(GLOB_RECURSE KX_WINDOWS_SUPPORT_SOURCES CONFIGURE_DEPENDS tests/support/*.cpp)
list(FILTER KX_WINDOWS_SUPPORT_SOURCES EXCLUDE REGEX "/(vterm_screen|png_image|pty_session|tools)\\.cpp$")
add_library(kultivax_test_support STATIC ${KX_WINDOWS_SUPPORT_SOURCES})
target_include_directories(kultivax_test_support PUBLIC tests src)
target_link_libraries(kultivax_test_support PUBLIC kultivax_core GTest::gtest)

file(GLOB_RECURSE KX_WINDOWS_UNIT_TESTS CONFIGURE_DEPENDS tests/unit/*.cpp)
list(FILTER KX_WINDOWS_UNIT_TESTS EXCLUDE REGEX "/tests/unit/platform/(linux_[^/]*|ansi_screen_vterm_test\\.cpp)$")
add_executable(kultivax_unit_tests ${KX_WINDOWS_UNIT_TESTS})
target_link_libraries(kultivax_unit_tests PRIVATE kultivax_test_support GTest::gtest_main)
# GCC 12 warns falsely of overlapping copies in an optimised std::string concatenation (its bug
# 105329); it is only a warning, and the tests' strings are plain.
target_compile_options(kultivax_unit_tests PRIVATE -Wno-restrict)

# Cases that check what a POSIX file system does and Windows' does not: names that differ only in
# case are different files, and a failure's reason is in POSIX's words ("No such file or
# directory"). The cases of owners and permission bits are left out where they are written.
set(KX_LINUX_ONLY_CASES
    BBSread.LooksTheNameUpInLowerAndUpperCase
    BBSread.TheSpellingGivenComesFirst
    RunFlow.DropSwitchPathTooLongIsRefusedWithItsReason
    RunFlow.MissingConfigurationOrDropFileEndsWithItsLogLineAlone
    RunFlow.ReportRunTellsStandardErrorOfABulletinItCannotWrite)
# The console screen's and console keys' cases need a console: they run apart, at wine's console
# on a pseudo-terminal (util-linux's script gives one).
list(APPEND KX_LINUX_ONLY_CASES WindowsConsoleScreen.* WindowsConsoleKeys.*)
list(JOIN KX_LINUX_ONLY_CASES ":" KX_LINUX_ONLY_FILTER)
enable_testing()
# One wine process for the whole suite: starting wine for each case would take minutes.
add_test(NAME kultivax_unit_tests COMMAND kultivax_unit_tests --gtest_filter=-${KX_LINUX_ONLY_FILTER})
set_tests_properties(kultivax_unit_tests PROPERTIES TIMEOUT 600)
find_program(KX_SCRIPT script)
if(KX_WINE AND KX_SCRIPT)
  add_test(NAME kultivax_console_screen_tests
           COMMAND ${KX_SCRIPT} -qec "'${KX_WINE}' '$<TARGET_FILE:kultivax_unit_tests>' --gtest_filter=WindowsConsoleScreen.*:WindowsConsoleKeys.*" /dev/null)
  set_tests_properties(kultivax_console_screen_tests PROPERTIES TIMEOUT 300)
endif()

# The real kultivax.exe played at a console of the launcher's own, its screens read back from the
# console's buffer; tests/windows/same_screens.py sets them beside the Linux program's.
add_executable(kultivax_console_screens tests/windows/console_screens.cpp)
target_include_directories(kultivax_console_screens PRIVATE tests)
target_compile_options(kultivax_console_screens PRIVATE -municode)
target_link_options(kultivax_console_screens PRIVATE -municode)
