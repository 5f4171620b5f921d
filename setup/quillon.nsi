; The setup program of Quillon 2000: installs the product folder, registers
; Brimshex and binds its handlers into Explorer; its uninstaller takes back
; that and what the installed program changed (its file type, the
; extensions it took, its shortcuts; its settings when asked). Built by the
; build with makensis:
;   makensis -DPRODUCT_FILES=<files.nsh> -DOUTFILE=<QuillonSetup.exe> -DVERSION=<x.y> [-DAMD64] quillon.nsi
; where files.nsh (written by the build) names the product folder's files and
; the archive extensions the program associates.

Unicode true
!ifdef AMD64
  Target amd64-unicode
!endif
!include LogicLib.nsh
!include WinMessages.nsh
!include MUI2.nsh
!include "${PRODUCT_FILES}"

!define PRODUCT "Quillon 2000"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved"
!define GENERAL_KEY "Software\Quillon\General"
!define START_MENU "$SMPROGRAMS\${PRODUCT}"
; Where the program finds the user's Desktop, Start menu and documents
; folder for its own shortcuts and its favourites file.
!define SHELL_FOLDERS "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"
; The program's file type, and what it leaves beside the values it takes:
; the extension's value before (none: there was none), and the mark of a
; New-menu key it made.
!define FILE_TYPE "Quillon"
!define EARLIER_VALUE "Before Quillon"
!define SHELLNEW_MARK "MadeBy"
; Brimshex's three classes: the context menu, the right-drag menu, the drop
; handler.
!define CLSID_CONTEXTMENU "{7E3B25A8-41C6-4F0D-9A52-3C8E1B6D47F2}"
!define CLSID_DRAGDROP "{7E3B25A9-41C6-4F0D-9A52-3C8E1B6D47F2}"
!define CLSID_DROPTARGET "{7E3B25AA-41C6-4F0D-9A52-3C8E1B6D47F2}"
; The bindings, each under a handler name of its own so that another
; program's handlers stay untouched. The drop handler goes to the ".zip"
; type's own key, which stays whichever program opens ".zip" files, and to
; the program's file type: a file type has one drop handler, and Explorer
; takes that of the type an extension names before the ".zip" type's.
!define BIND_FILES "*\shellex\ContextMenuHandlers\Quillon"
!define BIND_FOLDERS "Directory\shellex\ContextMenuHandlers\Quillon"
!define BIND_RIGHTDRAG "Directory\shellex\DragDropHandlers\Quillon"
!define BIND_ZIPDROP "SystemFileAssociations\.zip\shellex\DropHandler"
!define BIND_TYPEDROP "${FILE_TYPE}\shellex\DropHandler"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
!ifdef AMD64
  InstallDir "$PROGRAMFILES64\Quillon"
!else
  InstallDir "$PROGRAMFILES\Quillon"
!endif
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

!define MUI_ICON "${PRODUCT_ICON}"
!define MUI_UNICON "${PRODUCT_ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The last page offers to start the installed program.
!define MUI_FINISHPAGE_RUN "$INSTDIR\morv.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!macro Views
  !ifdef AMD64
    SetRegView 64
  !endif
  SetShellVarContext all
!macroend

Function .onInit
  !insertmacro Views
FunctionEnd

Function un.onInit
  !insertmacro Views
FunctionEnd

Section "Quillon 2000"
  SetOutPath "$INSTDIR"
  !insertmacro QuillonInstallFiles
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ClearErrors
  RegDLL "$INSTDIR\Brimshex.dll"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Brimshex.dll could not be registered; Explorer will not show Quillon's commands." /SD IDOK
  ${EndIf}
  WriteRegStr HKCR "${BIND_FILES}" "" "${CLSID_CONTEXTMENU}"
  WriteRegStr HKCR "${BIND_FOLDERS}" "" "${CLSID_CONTEXTMENU}"
  WriteRegStr HKCR "${BIND_RIGHTDRAG}" "" "${CLSID_DRAGDROP}"
  WriteRegStr HKCR "${BIND_ZIPDROP}" "" "${CLSID_DROPTARGET}"
  WriteRegStr HKCR "${BIND_TYPEDROP}" "" "${CLSID_DROPTARGET}"
  WriteRegStr HKLM "${APPROVED_KEY}" "${CLSID_CONTEXTMENU}" "Quillon Shell Extensions"
  WriteRegStr HKLM "${APPROVED_KEY}" "${CLSID_DRAGDROP}" "Quillon Shell Extensions DragDrop Handler"
  WriteRegStr HKLM "${APPROVED_KEY}" "${CLSID_DROPTARGET}" "Quillon Shell Extensions Drop Handler"
  ; Where Brimshex finds the program.
  WriteRegStr HKCU "${GENERAL_KEY}" "Directory" "$INSTDIR\morv.exe"

  CreateDirectory "${START_MENU}"
  CreateShortcut "${START_MENU}\${PRODUCT}.lnk" "$INSTDIR\morv.exe"
  CreateShortcut "${START_MENU}\${PRODUCT} Help.lnk" "$INSTDIR\MORV.CHM"
  CreateShortcut "${START_MENU}\Uninstall ${PRODUCT}.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\morv.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quillon"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes a binding only while it still names our class. The handler lists
; above it are the system's own (every Windows has them), so they stay.
!macro UnbindHandler Key ClassId
  ReadRegStr $0 HKCR "${Key}" ""
  ${If} $0 == "${ClassId}"
    DeleteRegKey HKCR "${Key}"
  ${EndIf}
!macroend

; An extension that names the program's file type gets back the value it
; had before the program took it, or none when it had none; the value kept
; for that goes, and so do a New-menu key the program made and the key the
; program's association check made empty.
!macro GiveBackExtension Ext
  ReadRegStr $1 HKCR "${Ext}" ""
  ${If} $1 == "${FILE_TYPE}"
    ClearErrors
    ReadRegStr $1 HKCR "${Ext}" "${EARLIER_VALUE}"
    ${If} ${Errors}
      DeleteRegValue HKCR "${Ext}" ""
    ${Else}
      WriteRegStr HKCR "${Ext}" "" $1
    ${EndIf}
  ${EndIf}
  DeleteRegValue HKCR "${Ext}" "${EARLIER_VALUE}"
  ReadRegStr $1 HKCR "${Ext}\ShellNew" "${SHELLNEW_MARK}"
  ${If} $1 == "${FILE_TYPE}"
    DeleteRegKey HKCR "${Ext}\ShellNew"
  ${EndIf}
  DeleteRegKey /ifnosubkeys /ifnovalues HKCR "${Ext}"
!macroend

; Deletes File in the user's shell folder that the value Folder names.
!macro UserFolderFile Folder File
  ReadRegStr $1 HKCU "${SHELL_FOLDERS}" "${Folder}"
  ${If} $1 != ""
    ExpandEnvStrings $1 $1
    Delete "$1\${File}"
  ${EndIf}
!macroend

; Sets $R0 to 1 when the open command in $0 starts this copy: "<program>"
; "%1" where the program is the installed morv.exe, compared in long form
; (the program writes its path as it was started, in the short 8.3 form
; when started by one), and to 0 otherwise.
Function un.OpensThisCopy
  StrCpy $R0 0
  StrCpy $R1 $0 1
  StrCmp $R1 '"' 0 done
  StrCpy $R2 1
find_quote:
  StrCpy $R1 $0 1 $R2
  StrCmp $R1 "" done
  StrCmp $R1 '"' found_quote
  IntOp $R2 $R2 + 1
  Goto find_quote
found_quote:
  IntOp $R3 $R2 - 1
  StrCpy $R4 $0 $R3 1
  IntOp $R2 $R2 + 1
  StrCpy $R5 $0 "" $R2
  StrCmp $R5 ' "%1"' 0 done
  ; A name that is no file is compared as written.
  System::Call 'kernel32::GetLongPathNameW(w R4, w .R6, i ${NSIS_MAX_STRLEN}) i .R7'
  StrCmp $R7 0 0 +2
  StrCpy $R6 $R4
  StrCpy $R8 "$INSTDIR\morv.exe"
  System::Call 'kernel32::GetLongPathNameW(w R8, w .R9, i ${NSIS_MAX_STRLEN}) i .R7'
  StrCmp $R7 0 0 +2
  StrCpy $R9 $R8
  ; NSIS compares without case, as Windows names files.
  StrCmp $R6 $R9 0 done
  StrCpy $R0 1
done:
FunctionEnd

Function un.CloseQuillon
  FindWindow $0 "TMainForm"
  ${If} $0 == 0
    Return
  ${EndIf}
  MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "Quillon is running. Click OK to close it and go on removing it." /SD IDOK IDOK close
  Abort
close:
  StrCpy $1 0
  ${Do}
    FindWindow $0 "TMainForm"
    ${If} $0 == 0
      Return
    ${EndIf}
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    Sleep 500
    IntOp $1 $1 + 1
  ${LoopUntil} $1 >= 20
  MessageBox MB_OK|MB_ICONSTOP "Quillon could not be closed. Please close it and try again." /SD IDOK
  Abort
FunctionEnd

Section "Uninstall"
  Call un.CloseQuillon

  !insertmacro UnbindHandler "${BIND_FILES}" "${CLSID_CONTEXTMENU}"
  !insertmacro UnbindHandler "${BIND_FOLDERS}" "${CLSID_CONTEXTMENU}"
  !insertmacro UnbindHandler "${BIND_RIGHTDRAG}" "${CLSID_DRAGDROP}"
  !insertmacro UnbindHandler "${BIND_ZIPDROP}" "${CLSID_DROPTARGET}"
  ; The ".zip" type's own keys were ours, when nothing else is left in them.
  DeleteRegKey /ifnosubkeys /ifnovalues HKCR "SystemFileAssociations\.zip\shellex"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCR "SystemFileAssociations\.zip"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCR "SystemFileAssociations"
  DeleteRegValue HKLM "${APPROVED_KEY}" "${CLSID_CONTEXTMENU}"
  DeleteRegValue HKLM "${APPROVED_KEY}" "${CLSID_DRAGDROP}"
  DeleteRegValue HKLM "${APPROVED_KEY}" "${CLSID_DROPTARGET}"
  UnRegDLL "$INSTDIR\Brimshex.dll"
  ; The file type the program registers when it starts, while it still
  ; opens this copy: left behind, it would open a program that is gone. The
  ; extensions that name it get back what they had before (another copy's
  ; type still opens them, and they stay).
  !insertmacro UnbindHandler "${BIND_TYPEDROP}" "${CLSID_DROPTARGET}"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCR "${FILE_TYPE}\shellex"
  ReadRegStr $0 HKCR "${FILE_TYPE}\Shell\Open\command" ""
  Call un.OpensThisCopy
  ${If} $R0 == 1
  ${OrIf} $0 == ""
    !insertmacro QuillonExtensions GiveBackExtension
    ${If} $0 != ""
      DeleteRegKey HKCR "${FILE_TYPE}"
    ${EndIf}
  ${EndIf}
  DeleteRegKey /ifnosubkeys /ifnovalues HKCR "${FILE_TYPE}"

  ; The program's own shortcuts, made from its Options menu or its first
  ; start, in the folders it takes them from.
  !insertmacro UserFolderFile "Desktop" "Quillon.lnk"
  !insertmacro UserFolderFile "Start Menu" "Quillon.lnk"

  ; The program is gone: Brimshex must not find it any more. The other
  ; settings are the user's.
  DeleteRegValue HKCU "${GENERAL_KEY}" "Directory"
  MessageBox MB_YESNO|MB_ICONQUESTION "Remove your Quillon settings as well?" /SD IDNO IDNO keep
  DeleteRegKey HKCU "Software\Quillon"
  DeleteRegKey HKCU "Software\MORV"
  ; The favourites file, in the documents folder or, without one, beside
  ; the program.
  !insertmacro UserFolderFile "Personal" "favorites.dat"
  Delete "$INSTDIR\favorites.dat"
keep:
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${GENERAL_KEY}"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "Software\Quillon"

  Delete "${START_MENU}\${PRODUCT}.lnk"
  Delete "${START_MENU}\${PRODUCT} Help.lnk"
  Delete "${START_MENU}\Uninstall ${PRODUCT}.lnk"
  RMDir "${START_MENU}"

  !insertmacro QuillonDeleteFiles
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
