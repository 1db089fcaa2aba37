# The zip for Windows sysops, made by "cpack -G ZIP" in the Windows build folder:
# kultivax-<version>-win64.zip holding kultivax.exe, the ready game directory and the sysop's
# README with Windows line ends.
install(TARGETS kultivax RUNTIME DESTINATION .)
install(DIRECTORY examples/game/ DESTINATION game)
configure_file(packaging/README-Windows.txt ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
set(CPACK_PACKAGE_NAME kultivax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME kultivax-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
include(CPack)
