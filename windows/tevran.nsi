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
; The program goes under Program Files and is never written to there: the dictionary is the
; TEVRAN.TXT of the folder TEVRAN starts in, and the shortcuts start it in Documents\TEVRAN
; of the user who installs, a folder made here when missing. Nothing in that folder is ever
; touched by installing, upgrading or removing.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"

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

!define MUI_WELCOMEPAGE_TEXT "Bu sihirbaz TEVRAN ${VERSION} sürümünü bilgisayarınıza kuracak.$\r$\n$\r$\nSözlüğünüz Belgeler klasörünüzdeki TEVRAN klasöründe, TEVRAN.TXT dosyasında durur. Kurulum, yükseltme ve kaldırma bu dosyaya hiç dokunmaz.$\r$\n$\r$\nDevam etmek için İleri düğmesine basın."
!insertmacro MUI_PAGE_WELCOME
; The page's own text names the button as it reads.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Sözleşmenin koşullarını kabul ediyorsanız Katılıyorum düğmesine basın. TEVRAN'ı kurmak için koşulları kabul etmeniz gerekir. Programın içindeki Qt ve öteki kütüphanelerin lisansları, kurulumdan sonra TEVRAN'ın klasöründeki LISANSLAR klasöründedir."
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "TEVRAN kuruldu. Başlat menüsündeki TEVRAN kısayolu programı Belgeler\TEVRAN klasöründeki sözlükle açar."
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "TEVRAN bilgisayarınızdan kaldırılacak. Belgeler\TEVRAN klasöründeki sözlüğünüz (TEVRAN.TXT) yerinde kalır."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Turkish"

; The shortcuts and Documents\TEVRAN belong to the user who installs; the program and its
; entry in "Uygulamalar ve Özellikler" to the machine.
Function .onInit
    SetShellVarContext current
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext current
    SetRegView 64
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

    ; Made when missing; a folder that is there keeps everything in it as it is.
    CreateDirectory "$DOCUMENTS\TEVRAN"
    ; A shortcut starts its program in the output folder of the moment it is made.
    SetOutPath "$DOCUMENTS\TEVRAN"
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
    SetOutPath "$DOCUMENTS\TEVRAN"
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
    ; Documents\TEVRAN goes only when it is empty: a dictionary in it stays, and so does the
    ; folder.
    RMDir "$DOCUMENTS\TEVRAN"
    DeleteRegKey HKLM "${UNINSTKEY}"
SectionEnd
