; SPDX-License-Identifier: GPL-3.0-or-later
; SPDX-FileCopyrightText: The TEVRAN developers

; TEVRAN's Windows installer. makensis is given, by windows/CMakeLists.txt:
;   VERSION  the version as the program shows it ("1.00")
;   VERSION4 the four numbers of the version record ("1.0.0.0")
;   EXE      the stripped TEVRAN.exe
;   ICON     desktop/tevran.ico
;   LICENCE  the licence text
;   LICENCES the LISANSLAR folder: every licence of the program and where the source is
;   OUTFILE  the installer to write
;
; One machine-wide install: the program under Program Files, its shortcuts for every user and
; its entry in "Uygulamalar ve Özellikler", all put there by the administrator who installs,
; since a program under Program Files is the machine's. Nothing of a user's is made here: the
; shortcuts start TEVRAN in its own folder, where the program itself takes Documents\TEVRAN of
; whoever starts it (made at the first start) for its dictionary, TEVRAN.TXT. Nothing in those
; folders is ever touched by installing or upgrading; removing takes the remover's own folder
; away only when it is empty. The program is never written to under Program Files.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define APPNAME "TEVRAN"
!define PUBLISHER "TEVRAN"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TEVRAN"

Name "${APPNAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APPNAME}"
; An upgrade goes where the last install went.
InstallDirRegKey HKLM "${UNINSTKEY}" "InstallLocation"
BrandingText "${APPNAME} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=1055 "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=1055 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1055 "FileDescription" "${APPNAME} kurulumu"
VIAddVersionKey /LANG=1055 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1055 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1055 "LegalCopyright" "GNU GPL 3 ya da sonrası"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_WELCOMEPAGE_TEXT "Bu sihirbaz TEVRAN ${VERSION} sürümünü bilgisayarınıza, bütün kullanıcılar için kuracak.$\r$\n$\r$\nHer kullanıcının sözlüğü kendi Belgeler klasöründeki TEVRAN klasöründe, TEVRAN.TXT dosyasında saklanır; TEVRAN bu klasörü ilk açılışta yapar. Kurulum, yükseltme ve kaldırma bu dosyaya hiç dokunmaz.$\r$\n$\r$\nDevam etmek için İleri düğmesine basın."
!insertmacro MUI_PAGE_WELCOME
; The page's own text names the button as it reads.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Sözleşmenin koşullarını kabul ediyorsanız Katılıyorum düğmesine basın. TEVRAN'ı kurmak için koşulları kabul etmeniz gerekir. Programın içindeki Qt ve öteki kütüphanelerin lisansları, kurulumdan sonra TEVRAN'ın klasöründeki LISANSLAR klasöründedir."
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "TEVRAN kuruldu. Başlat menüsündeki TEVRAN kısayolu programı, açan kullanıcının Belgeler\TEVRAN klasöründeki sözlükle açar."
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "TEVRAN bilgisayarınızdan kaldırılacak. Belgeler\TEVRAN klasöründeki sözlüğünüz (TEVRAN.TXT) yerinde kalır."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Turkish"

; A running TEVRAN holds the mark "TEVRAN.Calisiyor" (app/runningmark.cpp). Its program file is
; neither replaced nor removed under it: the user is asked to end it, and a silent run stops
; with exit code 2.
!macro WAIT_FOR_TEVRAN UN
Function ${UN}waitForTevran
    retry:
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Global\TEVRAN.Calisiyor") p.r0'
        ${If} $0 == 0
            System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\TEVRAN.Calisiyor") p.r0'
        ${EndIf}
        ${If} $0 == 0
            Return
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r0)'
        IfSilent 0 +3
            SetErrorLevel 2
            Quit
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "TEVRAN açık. Devam etmek için TEVRAN'ı kapatın (Esc), sonra Yeniden Dene'ye basın." IDRETRY retry
        Quit
FunctionEnd
!macroend
!insertmacro WAIT_FOR_TEVRAN ""
!insertmacro WAIT_FOR_TEVRAN "un."

Function .onInit
    SetShellVarContext all
    SetRegView 64
    Call waitForTevran
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
    Call un.waitForTevran
FunctionEnd

Section "TEVRAN (gerekli)" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "/oname=TEVRAN.exe" "${EXE}"
    WriteUninstaller "$INSTDIR\Kaldır.exe"
    ; What an earlier version shipped and this one no longer does goes.
    RMDir /r "$INSTDIR\LISANSLAR"
    SetOutPath "$INSTDIR\LISANSLAR"
    File "${LICENCES}/*"

    ; The shortcuts an earlier version made for the user who installed it alone.
    SetShellVarContext current
    Delete "$SMPROGRAMS\TEVRAN.lnk"
    Delete "$DESKTOP\TEVRAN.lnk"
    SetShellVarContext all
    ; A shortcut starts its program in the output folder of the moment it is made: the
    ; program's own, where TEVRAN takes the Documents\TEVRAN of whoever starts it.
    SetOutPath "$INSTDIR"
    CreateShortcut "$SMPROGRAMS\TEVRAN.lnk" "$INSTDIR\TEVRAN.exe" "" "$INSTDIR\TEVRAN.exe" 0 \
        SW_SHOWNORMAL "" "Kişisel Türkçe sözlük"

    WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${APPNAME}"
    WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\TEVRAN.exe,0"
    WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\Kaldır.exe"'
    WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\Kaldır.exe" /S'
    WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
    ; The size in KiB, as the list shows it.
    SectionGetSize ${SecProgram} $0
    WriteRegDWORD HKLM "${UNINSTKEY}" "EstimatedSize" $0
SectionEnd

Section "Masaüstü kısayolu" SecDesktop
    SetOutPath "$INSTDIR"
    CreateShortcut "$DESKTOP\TEVRAN.lnk" "$INSTDIR\TEVRAN.exe" "" "$INSTDIR\TEVRAN.exe" 0 \
        SW_SHOWNORMAL "" "Kişisel Türkçe sözlük"
SectionEnd

Section "Uninstall"
    Delete "$INSTDIR\TEVRAN.exe"
    Delete "$INSTDIR\Kaldır.exe"
    RMDir /r "$INSTDIR\LISANSLAR"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\TEVRAN.lnk"
    Delete "$DESKTOP\TEVRAN.lnk"
    ; The remover's own Documents\TEVRAN goes only when it is empty: a dictionary in it stays,
    ; and so does the folder. Other users' folders are theirs.
    SetShellVarContext current
    RMDir "$DOCUMENTS\TEVRAN"
    SetShellVarContext all
    DeleteRegKey HKLM "${UNINSTKEY}"
SectionEnd
