# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# The Debian package that `make package` builds (cpack -G DEB in the build folder):
# tevran_1.00_<arch>.deb, installing under /usr what the install rules name. It says what the
# source package in debian/ says: its description, section, priority and the dependencies that
# no library check finds are read from debian/control, so that they are written once.

# The fields of debian/control as TEVRAN_CONTROL_<field>, the binary package's over the source
# package's; a field's continuation lines are kept, one list item each.
function(tevran_read_control)
    # One list item a line; a semicolon of the text stands in as \x1f until the end.
    file(READ ${PROJECT_SOURCE_DIR}/debian/control text)
    string(ASCII 31 unit)
    string(REPLACE ";" "${unit}" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(field "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^([A-Za-z-]+):[ ]*(.*)$")
            set(field ${CMAKE_MATCH_1})
            set(TEVRAN_CONTROL_${field} "${CMAKE_MATCH_2}")
        elseif(line MATCHES "^ (.*)$" AND field)
            list(APPEND TEVRAN_CONTROL_${field} "${CMAKE_MATCH_1}")
        endif()
        if(field)
            set(TEVRAN_CONTROL_${field} "${TEVRAN_CONTROL_${field}}" PARENT_SCOPE)
        endif()
    endforeach()
    set(TEVRAN_CONTROL_SEMICOLON "${unit}" PARENT_SCOPE)
endfunction()

# A relationship field as one line, without debhelper's substitutions (dpkg-shlibdeps stands
# in for ${shlibs:Depends} here).
function(tevran_relationships field out)
    list(JOIN TEVRAN_CONTROL_${field} " " text)
    string(REGEX REPLACE "\\$\\{[^}]*\\},?" "" text "${text}")
    string(REGEX REPLACE "[ ]+" " " text "${text}")
    string(REGEX REPLACE "^[ ,]+|[ ,]+$" "" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

tevran_read_control()
list(POP_FRONT TEVRAN_CONTROL_Description summary)
list(JOIN TEVRAN_CONTROL_Description "\n" description)
string(REPLACE "${TEVRAN_CONTROL_SEMICOLON}" ";" description "${description}")
tevran_relationships(Depends depends)
tevran_relationships(Recommends recommends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tevran)
# The version as the program shows it ("1.00"), not CMake's four-part project version.
set(CPACK_PACKAGE_VERSION "${TEVRAN_VERSION_TEXT}")
set(CPACK_PACKAGE_VENDOR TEVRAN)
set(CPACK_PACKAGE_CONTACT "TEVRAN <${TEVRAN_CONTACT}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${summary}")
set(CPACK_PACKAGE_DESCRIPTION "${description}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_SECTION "${TEVRAN_CONTROL_Section}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "${TEVRAN_CONTROL_Priority}")
# The libraries come from dpkg-shlibdeps (libqt6gui6 also brings the X11 platform plugin).
# The window's fonts are loaded at run time, so no library check can find them; Qt's Turkish
# texts (only its own, such as the text boxes' menus) and the Wayland platform are welcome but
# not needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")

# The same tree gives the same package, whatever the umask and whenever it is built: every
# folder 0755, the archive's members 0644, and every time in the package the date of the
# newest debian/changelog entry unless SOURCE_DATE_EPOCH says otherwise.
set(modes OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${modes})
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${modes})
execute_process(
    COMMAND dpkg-parsechangelog -l ${PROJECT_SOURCE_DIR}/debian/changelog -S Timestamp
    OUTPUT_VARIABLE TEVRAN_CHANGELOG_EPOCH
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT TEVRAN_CHANGELOG_EPOCH MATCHES "^[0-9]+$")
    set(TEVRAN_CHANGELOG_EPOCH "")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackProject.cmake.in
    ${PROJECT_BINARY_DIR}/CPackProject.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProject.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackNormalise.cmake)

include(CPack)
