# The Debian package: cpack -G DEB in the build folder. Its library dependencies come from
# the binaries (dpkg-shlibdeps); what the program starts or loads at run time is named here.
set(CPACK_PACKAGE_NAME kelvaro)
set(CPACK_PACKAGE_VENDOR "Kelvaro-Projekt")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KELVARO_MAKER_MAIL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Textlisten Zeile für Zeile durchsuchen, mit Tastatur und Bildschirmleser")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kelvaro-Projekt <${KELVARO_MAKER_MAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KELVARO_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
Kelvaro durchsucht Telefonlisten, Adressen, Wortlisten und andere einfache
Textlisten schon während der Eingabe. Es ist für blinde und sehbehinderte
Menschen gemacht, die mit Tastatur und Bildschirmleser (Orca) arbeiten.
Die Oberfläche ist deutsch. Mit kelvaro-suche für die Kommandozeile.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs Qt's platform plugins; links and help texts open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, xdg-utils")
# Sound cues through PulseAudio or PipeWire, the screen reader, Qt's German texts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcanberra-pulse, orca, qt6-translations-l10n")
include(CPack)
