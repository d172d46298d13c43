# Install rules and the Debian package. `cmake --install BUILD --prefix P` gives P/bin/brontel (and the score
# server), the assets under P/share/brontel/assets, where the executable looks for them from its own folder,
# the desktop entry, the icons, the AppStream metadata and the licence. `cpack` in the build tree makes the .deb.
include(GNUInstallDirs)

set(BRONTEL_APP_ID "org.brontel.brontel")
set(BRONTEL_ASSET_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/brontel/assets")

install(TARGETS brontel RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT game)
if(TARGET brontel-server)
  install(TARGETS brontel-server RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT game)
endif()

# Authored assets first, then the generated ones, then this build's own (its packaged stage configuration wins
# over a reused build's).
install(DIRECTORY "${BRONTEL_SOURCE_ASSETS}/layouts" DESTINATION "${BRONTEL_ASSET_INSTALL_DIR}" COMPONENT game)
install(DIRECTORY "${BRONTEL_BUILD_ASSETS}/" DESTINATION "${BRONTEL_ASSET_INSTALL_DIR}" COMPONENT game)
if(NOT "${BRONTEL_BUILD_ASSETS}" STREQUAL "${CMAKE_BINARY_DIR}/assets")
  install(DIRECTORY "${CMAKE_BINARY_DIR}/assets/" DESTINATION "${BRONTEL_ASSET_INSTALL_DIR}" COMPONENT game)
endif()

install(FILES "${CMAKE_CURRENT_LIST_DIR}/${BRONTEL_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT game)
configure_file("${CMAKE_CURRENT_LIST_DIR}/${BRONTEL_APP_ID}.metainfo.xml"
               "${CMAKE_BINARY_DIR}/packaging/${BRONTEL_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/packaging/${BRONTEL_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT game)
# Drawn by assetgen with the rest of the art (its "icon" group); a reused build's art may predate it, and this
# build's own folder then has it.
foreach(size 48 128 256)
  foreach(dir "${BRONTEL_BUILD_ASSETS}" "${CMAKE_BINARY_DIR}/assets")
    install(FILES "${dir}/icons/brontel_${size}.png" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${BRONTEL_APP_ID}.png" COMPONENT game OPTIONAL)
  endforeach()
endforeach()
install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}" RENAME copyright COMPONENT game)

set(CPACK_PACKAGE_NAME "brontel")
set(CPACK_PACKAGE_VENDOR "The brontel developers")
set(CPACK_PACKAGE_CONTACT "The brontel developers <brontel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "portrait vertical-scrolling aerial shooter")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Labels are drawn with the system's DejaVu fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "portrait vertical-scrolling aerial shooter\n Steer a fighter through twelve stages of scripted waves and boss fights; lift the\n finger for slow motion and the item slots. Mouse, keyboard and gamepad steer.")
include(CPack)
