# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Run by cpack on each package it has made: the ar archive of a .deb records the mode of each
# member as the umask left it (0664 under umask 002), so the package is written anew with
# ar's deterministic mode, every member 0644 and owned by root, in the same order.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(folder "${package}" DIRECTORY)
    set(members_dir "${folder}/ar-members")
    file(REMOVE_RECURSE "${members_dir}")
    file(MAKE_DIRECTORY "${members_dir}")
    execute_process(COMMAND ar t "${package}"
        OUTPUT_VARIABLE members OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" members "${members}")
    execute_process(COMMAND ar x "${package}"
        WORKING_DIRECTORY "${members_dir}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${package}")
    execute_process(COMMAND ar rcD "${package}" ${members}
        WORKING_DIRECTORY "${members_dir}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${members_dir}")
endforeach()
