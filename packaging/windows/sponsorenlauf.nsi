; Installer of Auswertung Sponsorenlauf for 64-bit Windows (NSIS 3, Modern UI 2, German).
;
;   makensis -V3 -INPUTCHARSET UTF8 \
;       /DVERSION=1.0.0 /DBUNDLE=/path/to/bundle /DOUTFILE=/path/to/Sponsorenlauf-Setup-1.0.0.exe \
;       /DLICENSE_FILE=/path/to/LICENSE.txt packaging/windows/sponsorenlauf.nsi
;
;   VERSION       MAJOR.MINOR.PATCH of the program (shown in "Apps & Features" and the setup's
;                 file properties)
;   BUNDLE        the staged folder: sponsorenlauf.exe, sponsorenlauf-batch.exe, the DLLs, Qt's
;                 plugins, translations, fonts, handbook and licences; installed as it is
;   OUTFILE       where the setup program is written
;   LICENSE_FILE  the licence text shown before installing (the GPL)
;   BUNDLE_FILES_NSH (optional) the uninstaller's file list; by default bundle-files.sh makes it
;                 from BUNDLE while compiling, so the list always matches what is packed
;
; Silent: "Setup.exe /S" installs into C:\Program Files\Sponsorenlauf with the desktop shortcut
; ("/D=FOLDER" as the last argument picks another folder); "Uninstall.exe /S" removes it again.

Unicode true
; The program is 64-bit only; a 64-bit setup sees the 64-bit registry and Program Files natively
; and cannot start on a 32-bit Windows the program would not run on anyway.
Target amd64-unicode

!macro REQUIRE_DEFINE name
  !ifndef ${name}
    !error "${name} is missing: makensis -DVERSION=1.0.0 -DBUNDLE=folder -DOUTFILE=setup.exe -DLICENSE_FILE=licence.txt sponsorenlauf.nsi"
  !endif
!macroend
!insertmacro REQUIRE_DEFINE VERSION
!insertmacro REQUIRE_DEFINE BUNDLE
!insertmacro REQUIRE_DEFINE OUTFILE
!insertmacro REQUIRE_DEFINE LICENSE_FILE

!define PRODUCT "Auswertung Sponsorenlauf"
!define EXE "sponsorenlauf.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sponsorenlauf"
!define EXTENSION ".sponsorenlauf"
!define PROGID "Sponsorenlauf.Veranstaltung"
!define SHCNE_ASSOCCHANGED 0x08000000
!define SHCNF_IDLIST 0

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Sponsorenlauf"
; Installing again goes into the folder of the installation there is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ManifestDPIAware true
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=1031 "FileDescription" "Installation von ${PRODUCT}"
VIAddVersionKey /LANG=1031 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ICON "${__FILEDIR__}\sponsorenlauf.ico"
!define MUI_UNICON "${__FILEDIR__}\sponsorenlauf.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
; The GPL asks nobody to accept it for using the program, so the page informs and moves on.
!define MUI_LICENSEPAGE_TEXT_TOP "Das Programm ist freie Software unter der GNU General Public License:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Sie müssen die Lizenz nicht annehmen, um das Programm zu benutzen. Sie regelt, unter welchen Bedingungen Sie es weitergeben und verändern dürfen."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
; No "start the program now": it would run with the setup's administrator rights.
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "German"

; The uninstaller deletes exactly the bundle's files and folders, listed here.
!ifndef BUNDLE_FILES_NSH
  !tempfile BUNDLE_FILES_NSH
  !system 'bash "${__FILEDIR__}/bundle-files.sh" "${BUNDLE}" > "${BUNDLE_FILES_NSH}"' = 0
  !define BUNDLE_FILES_NSH_MADE_HERE
!endif

Function .onInit
  SetRegView 64
  SetShellVarContext all
  Call RequireAdministrator
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  Call un.RequireAdministrator
FunctionEnd

!macro REQUIRE_ADMINISTRATOR un
Function ${un}RequireAdministrator
  ; With UAC switched off, "admin" is not asked for; without the rights every write would fail.
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_ICONSTOP "Für die Installation von ${PRODUCT} werden Administratorrechte benötigt." /SD IDOK
    SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro REQUIRE_ADMINISTRATOR ""
!insertmacro REQUIRE_ADMINISTRATOR "un."

Section "Programm (erforderlich)" SecProgram
  SectionIn RO

  ; An installed version removes its own files first, so no file the new version no longer has
  ; stays behind where this version's uninstaller would not know it. The user's files stay.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\Uninstall.exe"
    DetailPrint "Entferne die bisherige Version aus $0"
    ; _?= runs it in place and waits for it; it then cannot delete itself.
    ExecWait '"$0\Uninstall.exe" /S _?=$0'
    Delete "$0\Uninstall.exe"
    RMDir "$0"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File /r "${BUNDLE}\*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0

  ; Event files open in the program from Explorer.
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "Sponsorenlauf-Veranstaltung"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\${EXE},0"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\${EXE}" "%1"'
  WriteRegStr HKLM "Software\Classes\${EXTENSION}" "" "${PROGID}"
  WriteRegStr HKLM "Software\Classes\${EXTENSION}\OpenWithProgids" "${PROGID}" ""
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i ${SHCNF_IDLIST}, p 0, p 0)'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Ticked: most organisers look for the program on the desktop.
Section "Verknüpfung auf dem Desktop" SecDesktop
  CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "Das Programm mit Handbuch, Schriften und Übersetzungen, eine Verknüpfung im Startmenü und die Zuordnung der .sponsorenlauf-Dateien."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "Eine Verknüpfung auf dem Desktop aller Benutzer."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"

  ; Only the bundle's own files and then its folders if empty: an event file the user saved
  ; in the install folder stays, and with it the folder.
  !include /CHARSET=UTF8 "${BUNDLE_FILES_NSH}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  ; The extension is left to another program that has taken it over since.
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  DeleteRegValue HKLM "Software\Classes\${EXTENSION}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXTENSION}\OpenWithProgids"
  ReadRegStr $0 HKLM "Software\Classes\${EXTENSION}" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue HKLM "Software\Classes\${EXTENSION}" ""
  ${EndIf}
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXTENSION}"
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i ${SHCNF_IDLIST}, p 0, p 0)'

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

!ifdef BUNDLE_FILES_NSH_MADE_HERE
  !delfile "${BUNDLE_FILES_NSH}"
!endif
