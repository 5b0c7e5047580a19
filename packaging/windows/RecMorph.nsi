; The Windows installer: the four programs and FFmpeg's license into one folder, a Start-menu
; entry, "Open with" for *.tqv, and an uninstaller that takes all of it away again. An earlier
; installation in another folder is uninstalled first, so that there is only ever one.
;   makensis -INPUTCHARSET UTF8 -DVERSION=3.1.0 -DDIST=<folder with the programs>
;            -DOUTFILE=<setup.exe> RecMorph.nsi
; A 64-bit installer (the programs are 64-bit); /S installs silently, /D=<folder> (last) sets the
; folder.
Unicode true
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WordFunc.nsh"
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!ifndef VERSION | DIST | OUTFILE
  !error "VERSION, DIST and OUTFILE must be defined"
!endif

!define PRODUCT "视频归档助手"
!define PROGID "RecMorph.tqv"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\RecMorph"
!define CLASSES "Software\Classes"
; The Start-menu entry, named as the desktop entry on Linux.
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
; The folder it starts in: the documents of whoever starts it (the entry is shared by all users, so
; the variable stays in it, and the shell expands it when the entry is started).
!define SHORTCUT_START_IN "%USERPROFILE%\Documents"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\RecMorph"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
Icon "../../res/icons/recmorph.ico"
UninstallIcon "../../res/icons/recmorph.ico"
LoadLanguageFile "${NSISDIR}/Contrib/Language files/SimpChinese.nlf"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The installation's own files, as the uninstaller removes them.
!macro DeleteInstalledFiles DIR
  Delete "${DIR}\recmorph.exe"
  Delete "${DIR}\recmorph.com"
  Delete "${DIR}\ClipRemuxer.exe"
  Delete "${DIR}\tqvdump.exe"
  Delete "${DIR}\ffmpeg.exe"
  Delete "${DIR}\FFmpeg-LICENSE.md"
  Delete "${DIR}\FFmpeg-COPYING.LGPLv2.1.txt"
  Delete "${DIR}\Uninstall.exe"
  ; Only if empty: files the user put there stay.
  RMDir "${DIR}"
!macroend

; An earlier installation in a folder other than $INSTDIR, found through its uninstall entry (the
; folder it names, else the folder of its uninstaller), is removed before this one is installed:
; its own uninstaller runs silently and in place (with _?= it does not copy itself away, so
; ExecWait waits for it), then whatever of its files is left goes. Installing into the same
; folder replaces the files in place.
Function RemoveEarlierInstallation
  Push $0
  Push $1
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "UninstallString"
    ${WordFind} $0 '"' "+1" $0  ; the uninstaller's path, without its quotes
    ${GetParent} $0 $0
  ${EndIf}
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    ${If} ${FileExists} "$0\Uninstall.exe"
      ExecWait '"$0\Uninstall.exe" /S _?=$0' $1
    ${EndIf}
    !insertmacro DeleteInstalledFiles "$0"
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

Section
  SetShellVarContext all
  Call RemoveEarlierInstallation
  SetOutPath "$INSTDIR"
  File "${DIST}/recmorph.exe"
  File "${DIST}/recmorph.com"
  File "${DIST}/ClipRemuxer.exe"
  File "${DIST}/tqvdump.exe"
  File "${DIST}/ffmpeg.exe"
  File "${DIST}/FFmpeg-LICENSE.md"
  File "${DIST}/FFmpeg-COPYING.LGPLv2.1.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; CreateShortCut takes the folder to start in from $OUTDIR.
  StrCpy $OUTDIR "${SHORTCUT_START_IN}"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\recmorph.exe"
  SetOutPath "$INSTDIR"

  ; "Open with": .tqv lists our ProgID among its handlers, and the program names the types it
  ; opens. The type's default handler, if any, is left as it is.
  WriteRegStr HKLM "${CLASSES}\.tqv\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKLM "${CLASSES}\${PROGID}" "" "TQV 录像"
  WriteRegStr HKLM "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\recmorph.exe,0"
  WriteRegStr HKLM "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\recmorph.exe" "%1"'
  WriteRegStr HKLM "${CLASSES}\Applications\recmorph.exe" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKLM "${CLASSES}\Applications\recmorph.exe\SupportedTypes" ".tqv" ""
  WriteRegStr HKLM "${CLASSES}\Applications\recmorph.exe\shell\open\command" "" \
      '"$INSTDIR\recmorph.exe" "%1"'

  ; Apps & features.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\recmorph.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; SHCNE_ASSOCCHANGED: Explorer reads the file types again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

; Deletes a key that the installer may have made, unless something else has put a value or a
; subkey into it since.
!macro DeleteKeyIfUnused KEY
  Push $0
  Push $1
  ClearErrors
  ReadRegStr $0 HKLM "${KEY}" ""
  EnumRegValue $1 HKLM "${KEY}" 0
  ${If} $0 == ""
  ${AndIf} $1 == ""
    DeleteRegKey /ifempty HKLM "${KEY}"
  ${EndIf}
  Pop $1
  Pop $0
!macroend

Section "Uninstall"
  SetShellVarContext all
  !insertmacro DeleteInstalledFiles "$INSTDIR"

  Delete "${SHORTCUT}"

  DeleteRegValue HKLM "${CLASSES}\.tqv\OpenWithProgids" "${PROGID}"
  !insertmacro DeleteKeyIfUnused "${CLASSES}\.tqv\OpenWithProgids"
  !insertmacro DeleteKeyIfUnused "${CLASSES}\.tqv"
  DeleteRegKey HKLM "${CLASSES}\${PROGID}"
  DeleteRegKey HKLM "${CLASSES}\Applications\recmorph.exe"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
