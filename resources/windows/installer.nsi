; The per-user installer of Tazuneko for Windows, made with makensis:
;   makensis -INPUTCHARSET UTF8 -DVERSION=V -DSOURCE=FOLDER -DICON=FILE.ico -DOUTPUT=SETUP.exe installer.nsi
; SOURCE holds what `cmake --install` of the Windows build puts in place;
; ICON is the program's icon, which the installer and the uninstaller show.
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
BrandingText "Tazuneko ${VERSION}"
InstallButtonText "$(InstallButton)"
InstallDir "$LOCALAPPDATA\Programs\Tazuneko"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!include "MUI2.nsh"
!include "FileFunc.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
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
; The system's Japanese label, "インストール(&I)", is cut off on its button.
LangString InstallButton ${LANG_JAPANESE} "インストール"
LangString InstallButton ${LANG_ENGLISH} "&Install"

; The version information of setup.exe, as the program's own carries it.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Tazuneko"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Tazuneko installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Tazuneko developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"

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
  ; What the installed files take, in KiB, for the list of installed apps.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Unticked unless the user ticks it. The screen saver it replaces is kept
; in the uninstall entry, so that uninstalling puts it back: the saver's
; path, and whether the system's screen saver was on, each only when it was
; set (a reinstall over Tazuneko keeps what the first install kept).
Section /o "$(CurrentSaverSection)" CurrentSaver
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  StrCmp $0 "$INSTDIR\Tazuneko.scr" keptBefore
    DeleteRegValue HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver"
    DeleteRegValue HKCU "${UNINSTALL_KEY}" "PreviousScreenSaveActive"
    ClearErrors
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    IfErrors +2
      WriteRegStr HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver" $0
    ClearErrors
    ReadRegStr $1 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    IfErrors +2
      WriteRegStr HKCU "${UNINSTALL_KEY}" "PreviousScreenSaveActive" $1
  keptBefore:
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
  ; Tazuneko, while it is still the current screen saver, gives way to the
  ; one it replaced, or to none, with the system's screen saver on or off
  ; as it was before.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  StrCmp $0 "$INSTDIR\Tazuneko.scr" 0 restored
    ClearErrors
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver"
    IfErrors 0 +3
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
      Goto +2
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $1
    ClearErrors
    ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "PreviousScreenSaveActive"
    IfErrors 0 +4
      DeleteRegValue HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
      StrCpy $2 "0"
      Goto +2
      WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" $2
    ; SPI_SETSCREENSAVEACTIVE with the restored state, told to every program.
    System::Call 'user32::SystemParametersInfoW(i 17, i $2, p 0, i 2)'
  restored:
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
