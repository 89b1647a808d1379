# The installed application: the two programs, a desktop entry for each, AppStream
# metadata, the icon at the sizes desktops ask for (drawn by the application's
# own code), the type of its session files, a manual page for each program; the
# desktop's caches refreshed after an install into a prefix that has them; and
# the Debian package that `scripts/package.sh` builds from the same rules.
include(GNUInstallDirs)

# The icon: PNGs at each side and a scalable SVG, all drawn from the status
# item's one shape.
add_executable(marquell-icon src/icon_main.cpp)
target_link_libraries(marquell-icon PRIVATE marquell_app)
# Run as a step of the build. In a ThreadSanitizer build it reports nothing:
# its drawing's threads are Qt's own (not instrumented, so ThreadSanitizer
# cannot see how they are ordered), and it is no program the sanitizer checks.
set(marquell_icon_run marquell-icon)
if(MARQUELL_TSAN)
  set(marquell_icon_run ${CMAKE_COMMAND} -E env TSAN_OPTIONS=report_bugs=0 $<TARGET_FILE:marquell-icon>)
endif()
set(marquell_icons ${CMAKE_BINARY_DIR}/icons)
set(marquell_icon_sides 16 22 24 32 48 64 128 256 512)
set(marquell_icon_files ${marquell_icons}/scalable/apps/marquell.svg)
foreach(side IN LISTS marquell_icon_sides)
  list(APPEND marquell_icon_files ${marquell_icons}/${side}x${side}/apps/marquell.png)
endforeach()
add_custom_command(OUTPUT ${marquell_icon_files}
  COMMAND ${marquell_icon_run} ${marquell_icons} ${marquell_icon_sides}
  DEPENDS marquell-icon
  COMMENT "Drawing the application's icon")
# The same drawing at the sides a window's icon is offered at, built into
# both programs for their windows (fw::ProgramIcon): a program run from its
# build folder, or installed where no icon theme holds the icon, shows it
# too, and the start reads no picture file for it.
set(marquell_program_icon ${CMAKE_BINARY_DIR}/generated/ProgramIcon.cpp)
add_custom_command(OUTPUT ${marquell_program_icon}
  COMMAND ${marquell_icon_run} --source ${marquell_program_icon}
  DEPENDS marquell-icon
  COMMENT "Drawing the pictures of the programs' window icon")
target_sources(Marquell PRIVATE ${marquell_program_icon})
target_sources(Terminal PRIVATE ${marquell_program_icon})

# The manual pages and the changelog, compressed as Debian installs them.
set(marquell_man ${CMAKE_BINARY_DIR}/man)
set(marquell_man_files)
foreach(page Marquell.1 marquell-terminal.1)
  add_custom_command(OUTPUT ${marquell_man}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${marquell_man}
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/data/linux/${page} > ${marquell_man}/${page}.gz
    DEPENDS data/linux/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND marquell_man_files ${marquell_man}/${page}.gz)
endforeach()
set(marquell_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${marquell_changelog}
  COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/data/linux/changelog > ${marquell_changelog}
  DEPENDS data/linux/changelog
  COMMENT "Compressing the changelog")
add_custom_target(marquell_desktop_files ALL DEPENDS ${marquell_icon_files} ${marquell_man_files} ${marquell_changelog})

# The Terminal program is built as `Terminal`; it is installed in the
# application's own folder under libexec, and offered in the PATH under the
# name `marquell-terminal`. Marquell finds it beside itself or there.
install(TARGETS Marquell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS Terminal RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/marquell)
# A stripped install (the package's, `cmake --install --strip`) also drops the
# programs' .comment and .note sections, which name only the compilers that
# made them, as Debian's packaging strips them.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program ${CMAKE_INSTALL_BINDIR}/Marquell ${CMAKE_INSTALL_LIBEXECDIR}/marquell/Terminal)
      set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${program}\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note \"\${file}\"
                      RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"Could not strip the .comment and .note sections of \${file}\")
      endif()
    endforeach()
  endif()
")
file(RELATIVE_PATH marquell_terminal_link /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBEXECDIR}/marquell/Terminal)
file(CREATE_LINK ${marquell_terminal_link} ${CMAKE_BINARY_DIR}/marquell-terminal SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/marquell-terminal DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/linux/org.marquell.Marquell.desktop data/linux/org.marquell.Marquell.Terminal.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/linux/org.marquell.Marquell.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/linux/marquell-sessions.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(DIRECTORY ${marquell_icons}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${marquell_man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/linux/copyright ${marquell_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marquell)
# lintian's informational tags that do not apply, each with the reason.
install(FILES data/linux/marquell.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME marquell)

# After an install straight into a prefix (not staged with DESTDIR, as a
# package build is: the package manager refreshes its caches itself), the
# desktop's caches learn the session file type, the desktop entry and the icon.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    set(data "${CMAKE_INSTALL_PREFIX}/share")
    find_program(marquell_update_mime update-mime-database)
    find_program(marquell_update_desktop update-desktop-database)
    find_program(marquell_update_icons gtk-update-icon-cache)
    if(marquell_update_mime)
      execute_process(COMMAND ${marquell_update_mime} "${data}/mime" RESULT_VARIABLE status ERROR_QUIET)
      message(STATUS "Refreshed the MIME database in ${data}/mime (${status})")
    endif()
    if(marquell_update_desktop)
      execute_process(COMMAND ${marquell_update_desktop} -q "${data}/applications" RESULT_VARIABLE status)
      message(STATUS "Refreshed the desktop entries' cache in ${data}/applications (${status})")
    endif()
    if(marquell_update_icons AND EXISTS "${data}/icons/hicolor/index.theme")
      execute_process(COMMAND ${marquell_update_icons} -q -t -f "${data}/icons/hicolor" RESULT_VARIABLE status)
      message(STATUS "Refreshed the icon cache in ${data}/icons/hicolor (${status})")
    endif()
  endif()
]])

# The Debian package (scripts/package.sh): dependencies read from the programs'
# shared libraries; the MIME, desktop and icon caches are refreshed by the
# triggers that shared-mime-info, desktop-file-utils and the icon theme register
# on the folders the package fills.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marquell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zarvo Software")
set(CPACK_PACKAGE_CONTACT "Zarvo Software <support@zarvosoftware.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeper of terminal sessions in groups")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Marquell keeps a user's terminal sessions (SSH, Telnet, SFTP, FTP, custom
and file-drop commands) in groups and opens them in its own terminal, one
window each or a whole group as tabs, typing login names and passwords kept
in the desktop's keyring at their prompts.

A system tray menu offers the groups and their sessions; sessions are
exported to and imported from session files.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's X11 and Wayland platform plugins are a package of their own.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# qt6-wayland: the Wayland platform plugin, without which both programs fail
# to start under a Wayland session (qt6-qpa-plugins holds X11's).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, man-db, bsdextrautils, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openssh-client, telnet, ftp")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.diroduze.com/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
