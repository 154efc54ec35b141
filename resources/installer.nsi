; The Windows installer of Quillmere, compiled by scripts/release with Debian's makensis:
;   makensis -DVERSION=M.fff -DFILE_VERSION=M.f.0.0 -DPROGRAM=quillmere.exe -DICON=quillmere.ico
;            -DOUTFILE=setup.exe [-DSIGN="command %1"] installer.nsi
;
; A per-user install: the program goes to %LOCALAPPDATA%\Programs\Quillmere without an
; administrator, with a Start menu shortcut and an entry in the user's Apps list. The data
; folder %LOCALAPPDATA%\Orbisdale holds the Kivo vault with the wallet's keys and the program's
; settings: nothing here names it, so neither the installer nor the uninstaller can create,
; change or remove anything below it.
; A 64-bit installer for a 64-bit program: it also runs where no 32-bit Windows layer is
; installed (a Wine without its 32-bit half, for one).
Target amd64-unicode
SetCompressor /SOLID lzma
; The embedded file carries its own date, which scripts/release sets from the commit.
SetDateSave on
RequestExecutionLevel user
ManifestDPIAware true

!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT "Quillmere"
!define PUBLISHER "Orbisdale"
!define PROGRAM_NAME "quillmere.exe"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\Quillmere.lnk"
!define APPS_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere"
!define RUNNING_CLASS "OrbisdaleQuillmereShell"

!ifdef SIGN
  ; The uninstaller is written out while this compiles and signed before it is packed; the
  ; installer is signed once it is complete. A failed signing fails the build ("= 0": without
  ; it makensis would go on with an unsigned file).
  !uninstfinalize '${SIGN}' = 0
  !finalize '${SIGN}' = 0
!endif

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Setup"
UninstallCaption "${PRODUCT} ${VERSION} Uninstall"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Quillmere"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${YEAR} ${PUBLISHER}"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; While the program runs its file cannot be replaced or removed, and a half-done install is
; worse than none: both ways stop before anything is touched. Exit code 2 in silent mode.
!macro RefuseWhileRunning what
  FindWindow $0 "${RUNNING_CLASS}"
  ${If} $0 != 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "Quillmere is running. Close it, then ${what} again.$\r$\n$\r$\nNothing was changed." /SD IDOK
    Abort
  ${EndIf}
!macroend

Function .onInit
  SetShellVarContext current
  !insertmacro RefuseWhileRunning "run the installer"
FunctionEnd

Function un.onInit
  SetShellVarContext current
  !insertmacro RefuseWhileRunning "run the uninstaller"
FunctionEnd

Section "Quillmere"
  ; Again just before the files are written: the program may have been started meanwhile.
  !insertmacro RefuseWhileRunning "run the installer"
  SetOutPath "$INSTDIR"
  ; Over an earlier copy this replaces the program and the uninstaller only; any other file in
  ; the folder stays.
  File "/oname=${PROGRAM_NAME}" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ; The shortcut starts the program in its own folder, as the program expects.
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM_NAME}" "" "$INSTDIR\${PROGRAM_NAME}" 0

  WriteRegStr HKCU "${APPS_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${APPS_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${APPS_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${APPS_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_NAME},0"
  WriteRegStr HKCU "${APPS_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${APPS_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${APPS_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${APPS_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${APPS_KEY}" "NoRepair" 1
  ; The Apps list shows the size in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${APPS_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  !insertmacro RefuseWhileRunning "run the uninstaller"
  Delete "$INSTDIR\${PROGRAM_NAME}"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only an empty folder goes: a file the user put there stays, and so does the folder.
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${APPS_KEY}"
SectionEnd
