# The Debian package, made by CPack from what `cmake --install` installs (cmake/Install.cmake):
#   cpack --config build-release/CPackConfig.cmake     ->  recmorph_3.1.0_amd64.deb
# The libraries the programs link (Qt 6 Widgets, FFmpeg's, libcrypto) become dependencies through
# dpkg-shlibdeps; the ffmpeg program, which recmorph runs for H.265 recordings, is named by hand.
# Included from the top-level CMakeLists.txt after cmake/Install.cmake (Linux only).
set(RECMORPH_DEB_MAINTAINER "RecMorph maintainers <maintainers@recmorph.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(_pkg_doc share/doc/recmorph)
set(_pkg_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
install(FILES ${_pkg_dir}/copyright DESTINATION ${_pkg_doc})

# The changelog, gzipped without a name or a time stamp in the gzip header so that the package is
# the same from build to build.
string(TIMESTAMP _pkg_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(READ ${_pkg_dir}/changelog _pkg_changelog)
string(REPLACE "@MAINTAINER@" "${RECMORPH_DEB_MAINTAINER}" _pkg_changelog "${_pkg_changelog}")
string(REPLACE "@DATE@" "${_pkg_date}" _pkg_changelog "${_pkg_changelog}")
set(_pkg_changelog_file ${CMAKE_BINARY_DIR}/packaging/changelog)
file(WRITE ${_pkg_changelog_file} "${_pkg_changelog}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pkg_dir}/changelog)
find_program(RECMORPH_GZIP gzip REQUIRED)
execute_process(COMMAND ${RECMORPH_GZIP} -9 -n -f -k ${_pkg_changelog_file} COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${_pkg_changelog_file}.gz DESTINATION ${_pkg_doc})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME recmorph)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_VENDOR "RecMorph")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts TQV video recordings into AVI files")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RECMORPH_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary above it and indents it as the control file wants.
set(CPACK_PACKAGE_DESCRIPTION
    "RecMorph (视频归档助手) lists any number of TQV recordings (*.tqv) and converts
them one after another into AVI files, showing each file's progress and a
log. It does no video coding of its own: H.265 recordings go through the
ffmpeg program, all others through the companion converter ClipRemuxer,
which rewraps the video into AVI without re-encoding and checks the result.

The package holds the dialog (recmorph, also a batch command:
recmorph --batch FILE...), ClipRemuxer, tqvdump, the desktop entry and the
TQV file type, so that file managers offer RecMorph for *.tqv files.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS ffmpeg)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
