; The Kelvaro installer. Made by scripts/package-windows.sh:
;   makensis -DVERSION=1.0 -DSOURCE=<program folder> -DOUTFILE=<setup.exe> kelvaro.nsi
; Installs for the current user (default) or for all users (/AllUsers), with a Start-menu
; entry and, when chosen, a desktop shortcut. The uninstaller removes the program's files
; and leaves the data folder and the settings to the user. Silent: /S.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!define APPNAME "Kelvaro"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvaro"

Name "${APPNAME} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${APPNAME} ${VERSION}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_INSTALLMODE_INSTDIR "${APPNAME}"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTKEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include x64.nsh

!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kelvaro.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Kelvaro jetzt starten"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "German"

; A 64-bit program: its uninstall entry in the registry's 64-bit view.
Function .onInit
  SetRegView 64
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; The files of the program folder, one list for installing and removing.
!macro ProgramFiles Action
  ${Action} "$INSTDIR\kelvaro.exe"
  ${Action} "$INSTDIR\kelvaro-suche.exe"
  ${Action} "$INSTDIR\Qt6Core.dll"
  ${Action} "$INSTDIR\Qt6Gui.dll"
  ${Action} "$INSTDIR\Qt6Widgets.dll"
  ${Action} "$INSTDIR\libstdc++-6.dll"
  ${Action} "$INSTDIR\libgcc_s_seh-1.dll"
  ${Action} "$INSTDIR\libwinpthread-1.dll"
  ${Action} "$INSTDIR\nvdaControllerClient64.dll"
  ${Action} "$INSTDIR\qt.conf"
  ${Action} "$INSTDIR\platforms\qwindows.dll"
  ${Action} "$INSTDIR\styles\qwindowsvistastyle.dll"
  ${Action} "$INSTDIR\translations\qtbase_de.qm"
  ${Action} "$INSTDIR\Sounds\Found.wav"
  ${Action} "$INSTDIR\Sounds\NotFound.wav"
  ${Action} "$INSTDIR\Kelvaro-Hilfe.txt"
  ${Action} "$INSTDIR\Kurztasten.txt"
  ${Action} "$INSTDIR\History.txt"
!macroend

Section "Kelvaro (Programm, Hilfetexte, Beispieldaten)" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${SOURCE}/kelvaro.exe"
  File "${SOURCE}/kelvaro-suche.exe"
  File "${SOURCE}/*.dll"
  File "${SOURCE}/qt.conf"
  File "${SOURCE}/Kelvaro-Hilfe.txt"
  File "${SOURCE}/Kurztasten.txt"
  File "${SOURCE}/History.txt"
  SetOutPath "$INSTDIR\platforms"
  File "${SOURCE}/platforms\qwindows.dll"
  SetOutPath "$INSTDIR\styles"
  File "${SOURCE}/styles\qwindowsvistastyle.dll"
  SetOutPath "$INSTDIR\translations"
  File "${SOURCE}/translations\qtbase_de.qm"
  SetOutPath "$INSTDIR\Sounds"
  File "${SOURCE}/Sounds\*.wav"
  ; The example data: never over the user's own files of the same name.
  SetOutPath "$INSTDIR\Daten"
  SetOverwrite off
  File "${SOURCE}/Daten\*.txt"
  SetOverwrite on

  SetOutPath "$INSTDIR"
  CreateDirectory "$SMPROGRAMS\Kelvaro"
  CreateShortcut "$SMPROGRAMS\Kelvaro\Kelvaro.lnk" "$INSTDIR\kelvaro.exe" "" "" 0 SW_SHOWNORMAL "" "Kelvaro"
  CreateShortcut "$SMPROGRAMS\Kelvaro\Kelvaro entfernen.lnk" "$INSTDIR\Uninstall.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; Where the uninstaller and the next installer find this installation.
  ${If} $MultiUser.InstallMode == "AllUsers"
    WriteRegStr SHCTX "${UNINSTKEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /AllUsers'
    WriteRegStr SHCTX "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /AllUsers /S'
  ${Else}
    WriteRegStr SHCTX "${UNINSTKEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /CurrentUser'
    WriteRegStr SHCTX "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /CurrentUser /S'
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayName" "Kelvaro"
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTKEY}" "Publisher" "Kelvaro-Projekt"
  WriteRegStr SHCTX "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\kelvaro.exe"
  WriteRegDWORD SHCTX "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTKEY}" "NoRepair" 1
SectionEnd

; Off unless chosen: the program asks at its first start as well.
Section /o "Verknüpfung auf dem Desktop" SecDesktop
  SetOutPath "$INSTDIR"
  CreateShortcut "$DESKTOP\Kelvaro.lnk" "$INSTDIR\kelvaro.exe" "" "" 0 SW_SHOWNORMAL "" "Kelvaro"
SectionEnd

LangString DESC_SecProgram ${LANG_GERMAN} "Das Programm Kelvaro mit Hilfetexten, Klängen und einem Beispiel-Datenordner."
LangString DESC_SecDesktop ${LANG_GERMAN} "Eine Verknüpfung zu Kelvaro auf dem Desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_SecProgram)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} $(DESC_SecDesktop)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Removes the program's own files only: the data folder (also the example one, which
; may hold the user's changes) and the settings in the application data folder stay.
Section "Uninstall"
  !insertmacro ProgramFiles Delete
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR\platforms"
  RMDir "$INSTDIR\styles"
  RMDir "$INSTDIR\translations"
  RMDir "$INSTDIR\Sounds"
  RMDir "$INSTDIR" ; only when empty: a data folder inside keeps it

  Delete "$SMPROGRAMS\Kelvaro\Kelvaro.lnk"
  Delete "$SMPROGRAMS\Kelvaro\Kelvaro entfernen.lnk"
  RMDir "$SMPROGRAMS\Kelvaro"
  ; The desktop shortcut of the installer or of the program's own question.
  Delete "$DESKTOP\Kelvaro.lnk"

  DeleteRegKey SHCTX "${UNINSTKEY}"
SectionEnd
