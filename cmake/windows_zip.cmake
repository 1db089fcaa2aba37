# The zip for Windows sysops, made by "cpack -G ZIP" in the Windows build folder:
# kultivax-<version>-win64.zip holding kultivax.exe, the ready game directory and the sysop's
# README with Windows line ends. They stand at the zip's top, with no folder around them: the
# sysop extracts the zip into the door's folder (C:\Doors\Kultivax, as the README says) and
# finds kultivax.exe and game\ right there, and Explorer's "Extract All" proposes a folder
# named after the zip by itself, so an extra folder inside would only put everything one
# level deeper than the README's commands look.
install(TARGETS kultivax RUNTIME DESTINATION .)
install(DIRECTORY examples/game/ DESTINATION game)
configure_file(packaging/README-Windows.txt ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
set(CPACK_PACKAGE_NAME kultivax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME kultivax-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
include(CPack)
