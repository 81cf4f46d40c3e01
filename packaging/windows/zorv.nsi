; zorv's installer: for the current user only, without administrator rights, into the user's programs
; folder (%LOCALAPPDATA%\Programs\zorv), with a Start-menu entry that starts zorv and opens its page.
; The uninstaller removes the program and never the cache folder with the user's backups.
; makensis -DSTAGE=FOLDER -DOUTFILE=FILE zorv.nsi, STAGE holding what the zip holds.
; A 64-bit installer, as zorv is 64-bit only (and Wine here runs 64-bit programs alone).
Target amd64-unicode
ManifestSupportedOS all
RequestExecutionLevel user
SetCompressor /SOLID lzma

Name "zorv"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\zorv"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\zorv"
!define CACHE "$LOCALAPPDATA\zorv"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\zorv.lnk" "$INSTDIR\zorv.exe" "-open" "$INSTDIR\zorv.exe" 0 SW_SHOWNORMAL "" \
    "Compress images, with every original kept"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "zorv"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes; the folder itself only when nothing else is left in it.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\zorv.lnk"
  Delete "$INSTDIR\zorv.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\SOURCES.txt"
  RMDir /r "$INSTDIR\tools"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DetailPrint "Your backups stay in ${CACHE}."
  MessageBox MB_OK|MB_ICONINFORMATION "zorv is removed. The originals of the images it compressed stay in \
    ${CACHE}: install zorv again to restore them (Earlier compressions), or delete that folder once you \
    need none of them." /SD IDOK
SectionEnd
