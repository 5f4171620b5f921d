; The setup program of Quillon 2000: installs the product folder, registers
; Brimshex and binds its handlers into Explorer; its uninstaller takes back
; exactly that. Built by the build with makensis:
;   makensis -DPRODUCT_FILES=<files.nsh> -DOUTFILE=<QuillonSetup.exe> [-DAMD64] quillon.nsi
; where files.nsh (written by the build) names the product folder's files.

Unicode true
!ifdef AMD64
  Target amd64-unicode
!endif
!include LogicLib.nsh
!include WinMessages.nsh
!include "${PRODUCT_FILES}"

!define PRODUCT "Quillon 2000"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillon"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Shell Extensions\Approved"
!define GENERAL_KEY "Software\Quillon\General"
!define START_MENU "$SMPROGRAMS\${PRODUCT}"
; Brimshex's three classes: the context menu, the right-drag menu, the drop
; handler.
!define CLSID_CONTEXTMENU "{7E3B25A8-41C6-4F0D-9A52-3C8E1B6D47F2}"
!define CLSID_DRAGDROP "{7E3B25A9-41C6-4F0D-9A52-3C8E1B6D47F2}"
!define CLSID_DROPTARGET "{7E3B25AA-41C6-4F0D-9A52-3C8E1B6D47F2}"
; The bindings, each under a handler name of its own so that another
; program's handlers stay untouched. The drop handler goes to the ".zip"
; type's own key, which stays whichever program opens ".zip" files.
!define BIND_FILES "*\shellex\ContextMenuHandlers\Quillon"
!define BIND_FOLDERS "Directory\shellex\ContextMenuHandlers\Quillon"
!define BIND_RIGHTDRAG "Directory\shellex\DragDropHandlers\Quillon"
!define BIND_ZIPDROP "SystemFileAssociations\.zip\shellex\DropHandler"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
!ifdef AMD64
  InstallDir "$PROGRAMFILES64\Quillon"
!else
  InstallDir "$PROGRAMFILES\Quillon"
!endif
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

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
  ; opens this copy: left behind, it would open a program that is gone.
  ReadRegStr $0 HKCR "Quillon\Shell\Open\command" ""
  ${If} $0 == '"$INSTDIR\morv.exe" "%1"'
    DeleteRegKey HKCR "Quillon"
  ${EndIf}

  ; The program is gone: Brimshex must not find it any more. The other
  ; settings are the user's.
  DeleteRegValue HKCU "${GENERAL_KEY}" "Directory"
  MessageBox MB_YESNO|MB_ICONQUESTION "Remove your Quillon settings as well?" /SD IDNO IDNO keep
  DeleteRegKey HKCU "Software\Quillon"
  DeleteRegKey HKCU "Software\MORV"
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
