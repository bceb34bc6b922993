; The per-user installer of Tazuneko for Windows, made with makensis:
;   makensis -INPUTCHARSET UTF8 -DVERSION=V -DSOURCE=FOLDER -DOUTPUT=SETUP.exe installer.nsi
; SOURCE holds what `cmake --install` of the Windows build puts in place.
; Everything goes under the user's own folders and registry, so no
; administrator is asked for; /S installs silently with the defaults.
; A 64-bit installer for the 64-bit program.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tazuneko"
!define DESKTOP_KEY "Control Panel\Desktop"

Name "Tazuneko"
OutFile "${OUTPUT}"
InstallDir "$LOCALAPPDATA\Programs\Tazuneko"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!include "MUI2.nsh"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

LangString ProgramSection ${LANG_JAPANESE} "Tazuneko（必須）"
LangString ProgramSection ${LANG_ENGLISH} "Tazuneko (required)"
LangString CurrentSaverSection ${LANG_JAPANESE} "いまのスクリーンセーバーにする"
LangString CurrentSaverSection ${LANG_ENGLISH} "Make it the current screen saver"

Section "!$(ProgramSection)" ProgramFiles
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${SOURCE}\Tazuneko.scr"
  File "${SOURCE}\LICENSE.txt"
  File "${SOURCE}\README.txt"
  SetOutPath "$INSTDIR\help"
  File /r "${SOURCE}\help\*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tazuneko"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tazuneko developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tazuneko.scr"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Unticked unless the user ticks it.
Section /o "$(CurrentSaverSection)" CurrentSaver
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$INSTDIR\Tazuneko.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; SPI_SETSCREENSAVEACTIVE, told to every program (SPIF_SENDCHANGE).
  System::Call 'user32::SystemParametersInfoW(i 17, i 1, p 0, i 2)'
SectionEnd

; Everything the installer put in place goes; the settings file in
; %APPDATA%\Tazuneko stays, as it is the user's own.
Section "Uninstall"
  Delete "$INSTDIR\Tazuneko.scr"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir /r "$INSTDIR\help"
  RMDir "$INSTDIR"
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  StrCmp $0 "$INSTDIR\Tazuneko.scr" 0 +2
    DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
