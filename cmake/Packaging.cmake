# A Debian package of the installed files: cpack -G DEB in the build folder.

# `install` builds nothing first: a test packages what ctest's build made,
# without a build of every target behind its back. Build, then install.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorel)
set(CPACK_PACKAGE_VENDOR "The Vantorel developers")
set(CPACK_PACKAGE_CONTACT "The Vantorel developers <support@vantorel.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list one web site in many web directories")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantorel keeps profiles of a web site (address, title, description, keywords, owner) and shows an \
embedded web browser beside a list of web directories. Choosing a directory opens its submission page with \
the form filled in from the profile; after the user submits it, Vantorel checks the directory's answer and \
marks the directory as sent.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME vantorel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VANTOREL_HOME_URL}")
# The run-time libraries with their versions, found by dpkg-shlibdeps from
# what the executable links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)

include(CPack)
