# Packages through CPack: a Debian package on Linux; on Windows a setup program (NSIS) that
# installs under Program Files with a Start-menu shortcut and an entry in Add/Remove
# Programs, and a portable .zip. scripts/package builds them all into dist/.
set(CPACK_PACKAGE_NAME ${VQ_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velquor")
set(CPACK_PACKAGE_CONTACT ${VQ_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${VQ_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "measures how well the network reaches the Velquor server locations")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop network diagnostic for Velquor IAX2 telephony. Every second it
probes the seven Velquor server locations side by side and shows each one's
probe count, average latency and drops in one window, and how often five or
more locations dropped at once. The same figures are appended every second to
vq_analytics.csv in the user's documents folder.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Velquor Location Optimizer")
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackPerGenerator.cmake)

if(WIN32)
  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_SYSTEM_NAME win64)
  # velquor-trace.exe from the Start menu writes the report of the log and opens it.
  set(CPACK_PACKAGE_EXECUTABLES velquor-location-optimizer "Velquor Location Optimizer"
                                velquor-trace "Velquor Trace report")
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_NSIS_PACKAGE_NAME "Velquor Location Optimizer")
  set(CPACK_NSIS_DISPLAY_NAME "Velquor Location Optimizer")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Velquor Location Optimizer")
  # A 64-bit setup program for the 64-bit program, into the 64-bit Program Files.
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/app/resources/VelquorIcon.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/app/resources/VelquorIcon.ico)
  set(CPACK_NSIS_INSTALLED_ICON_NAME velquor-location-optimizer.exe)
  set(CPACK_NSIS_URL_INFO_ABOUT ${VQ_HOMEPAGE})
  set(CPACK_NSIS_CONTACT ${CPACK_PACKAGE_CONTACT})
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${VQ_DEBIAN_RELEASE})
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
