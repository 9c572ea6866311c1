# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# The Debian package that `make package` builds (cpack -G DEB in the build folder):
# tevran_1.00_<arch>.deb, installing under /usr what the install rules name.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tevran)
# The version as the program shows it ("1.00"), not CMake's four-part project version.
set(CPACK_PACKAGE_VERSION "${TEVRAN_VERSION_TEXT}")
set(CPACK_PACKAGE_VENDOR TEVRAN)
set(CPACK_PACKAGE_CONTACT "TEVRAN <${TEVRAN_CONTACT}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal Turkish dictionary (word list)")
# Each line of the long description within 80 columns, as dpkg shows it (with its leading
# space); a line of one "." separates paragraphs.
set(CPACK_PACKAGE_DESCRIPTION
    "TEVRAN keeps a personal dictionary: entries of a word with two free-text
details. Its one window lists every word in Turkish alphabetical order,
narrows the list while the user types the beginning of a word, finds entries
by any part of their text, and adds, changes and deletes entries. The user
interface is Turkish.
.
The dictionary is the file TEVRAN.TXT in the working directory; started from
the application menu the program uses ~/TEVRAN.TXT. The file is Windows-1254
text, one entry per line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps (libqt6gui6 also brings the X11 platform plugin).
# The window's fonts and Qt's own Turkish texts are loaded at run time, so no library
# check can find them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, qt6-translations-l10n")

include(CPack)
