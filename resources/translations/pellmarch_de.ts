<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name></name>
    <message id="LangMnuFile">
        <source>LangMnuFile</source>
        <translation>Datei</translation>
    </message>
    <message id="LangMnuOpen">
        <source>LangMnuOpen</source>
        <translation>Datenbank laden</translation>
    </message>
    <message id="LangMnuSaveDB">
        <source>LangMnuSaveDB</source>
        <translation>Datenbank speichern</translation>
    </message>
    <message id="LangMnuQuit">
        <source>LangMnuQuit</source>
        <translation>Beenden</translation>
    </message>
    <message id="LangMnuEdit">
        <source>LangMnuEdit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message id="LangMnuSelAll">
        <source>LangMnuSelAll</source>
        <translation>Alle auswählen</translation>
    </message>
    <message id="LangMnuSelNone">
        <source>LangMnuSelNone</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message id="LangMnuSortName">
        <source>LangMnuSortName</source>
        <translation>Nach Name sortieren</translation>
    </message>
    <message id="LangMnuFilter">
        <source>LangMnuFilter</source>
        <translation>Filtern</translation>
    </message>
    <message id="LangMnuAdd">
        <source>LangMnuAdd</source>
        <translation>Addons</translation>
    </message>
    <message id="LangMnuAddAddon">
        <source>LangMnuAddAddon</source>
        <translation>Neue Addons hinzufügen</translation>
    </message>
    <message id="LangMnuRemAddon">
        <source>LangMnuRemAddon</source>
        <translation>Ausgewählte Addons entfernen</translation>
    </message>
    <message id="LangMnuChkAddUpd">
        <source>LangMnuChkAddUpd</source>
        <translation>Nach Addon-Updates suchen</translation>
    </message>
    <message id="LangMnuUpdAdd">
        <source>LangMnuUpdAdd</source>
        <translation>Addons aktualisieren</translation>
    </message>
    <message id="LangMnuOptions">
        <source>LangMnuOptions</source>
        <translation>Optionen</translation>
    </message>
    <message id="LangMnuLanguage">
        <source>LangMnuLanguage</source>
        <translation>Sprache</translation>
    </message>
    <message id="LangMnuDE">
        <source>LangMnuDE</source>
        <translation>Deutsch</translation>
    </message>
    <message id="LangMnuEN">
        <source>LangMnuEN</source>
        <translation>Englisch (English)</translation>
    </message>
    <message id="LangMnuShowGnomeAnimations">
        <source>LangMnuShowGnomeAnimations</source>
        <translation>Gnom-Animationen anzeigen</translation>
    </message>
    <message id="LangMnuDirectInstall">
        <source>LangMnuDirectInstall</source>
        <translation>Neue Addons gleich nach dem Hinzufügen installieren</translation>
    </message>
    <message id="LangMnuSetAddonDir">
        <source>LangMnuSetAddonDir</source>
        <translation>AddOns-Ordner wählen...</translation>
    </message>
    <message id="LangMnuSaveSettings">
        <source>LangMnuSaveSettings</source>
        <translation>Einstellungen speichern</translation>
    </message>
    <message id="LangMnuHelp">
        <source>LangMnuHelp</source>
        <translation>Hilfe</translation>
    </message>
    <message id="LangMnuShortHelp">
        <source>LangMnuShortHelp</source>
        <translation>Kurzhilfe</translation>
    </message>
    <message id="LangMnuInfo">
        <source>LangMnuInfo</source>
        <translation>Über Pellmarch</translation>
    </message>
    <message id="LangDescChkAddUpd">
        <source>LangDescChkAddUpd</source>
        <translation>Prüfen</translation>
    </message>
    <message id="LangDescUpdAdd">
        <source>LangDescUpdAdd</source>
        <translation>Aktualisieren</translation>
    </message>
    <message id="LangDescAddAddon">
        <source>LangDescAddAddon</source>
        <translation>Hinzufügen</translation>
    </message>
    <message id="LangDescRemAddon">
        <source>LangDescRemAddon</source>
        <translation>Entfernen</translation>
    </message>
    <message id="LangDescHelp">
        <source>LangDescHelp</source>
        <translation>Hilfe</translation>
    </message>
    <message id="LangLblFilter">
        <source>LangLblFilter</source>
        <translation>Filter</translation>
    </message>
    <message id="LangGrpExpl">
        <source>LangGrpExpl</source>
        <translation>Farblegende</translation>
    </message>
    <message id="LangLblNewAvail">
        <source>LangLblNewAvail</source>
        <translation>Neue Version verfügbar</translation>
    </message>
    <message id="LangLblUpdated">
        <source>LangLblUpdated</source>
        <translation>Addon aktualisiert</translation>
    </message>
    <message id="LangLblUnchanged">
        <source>LangLblUnchanged</source>
        <translation>Unverändert</translation>
    </message>
    <message id="LangLblError">
        <source>LangLblError</source>
        <translation>Fehler</translation>
    </message>
    <message id="LangSelAddonDirDialog">
        <source>LangSelAddonDirDialog</source>
        <translation>AddOns-Ordner von World of Warcraft wählen</translation>
    </message>
    <message id="LangColSelect">
        <source>LangColSelect</source>
        <translation>Auswahl</translation>
    </message>
    <message id="LangColAddonUrl">
        <source>LangColAddonUrl</source>
        <translation>Addon-Seite</translation>
    </message>
    <message id="LangColAddonName">
        <source>LangColAddonName</source>
        <translation>Name</translation>
    </message>
    <message id="LangColAddonVersion">
        <source>LangColAddonVersion</source>
        <translation>Version</translation>
    </message>
    <message id="LangColAddonDownloadUrl">
        <source>LangColAddonDownloadUrl</source>
        <translation>Download-Link</translation>
    </message>
    <message id="LangColAddonSource">
        <source>LangColAddonSource</source>
        <translation>Quelle</translation>
    </message>
    <message id="LangColAddonStatus">
        <source>LangColAddonStatus</source>
        <translation>Status</translation>
    </message>
    <message id="LangPMnuAddonChanges">
        <source>LangPMnuAddonChanges</source>
        <translation>Änderungsprotokoll</translation>
    </message>
    <message id="LangPMnuOpenWebsite">
        <source>LangPMnuOpenWebsite</source>
        <translation>Addon-Seite öffnen</translation>
    </message>
    <message id="LangPMnuWebSearch">
        <source>LangPMnuWebSearch</source>
        <translation>Im Web nach diesem Addon suchen</translation>
    </message>
    <message id="LangPMnuChkAddUpd">
        <source>LangPMnuChkAddUpd</source>
        <translation>prüfen</translation>
    </message>
    <message id="LangPMnuUpdAdd">
        <source>LangPMnuUpdAdd</source>
        <translation>aktualisieren</translation>
    </message>
    <message id="LangPMnuRemAddon">
        <source>LangPMnuRemAddon</source>
        <translation>entfernen</translation>
    </message>
    <message id="LangGrpFilter">
        <source>LangGrpFilter</source>
        <translation>Addons filtern</translation>
    </message>
    <message id="LangFilterTextHint">
        <source>LangFilterTextHint</source>
        <translation>Text eingeben, um nur die Addons anzuzeigen, die ihn enthalten</translation>
    </message>
    <message id="LangFilterTextButtonHint">
        <source>LangFilterTextButtonHint</source>
        <translation>Filter löschen</translation>
    </message>
    <message id="LanglblAttentionMain">
        <source>LanglblAttentionMain</source>
        <translation>Achtung: veraltete Addon-Adressen</translation>
    </message>
    <message id="LanglblAttentionDesc">
        <source>LanglblAttentionDesc</source>
        <translation>Einige Addons in Ihrer Liste verweisen noch auf die stillgelegte Addon-Seite, die keine Addons mehr anbietet. Pellmarch kann diese Einträge in CurseForge-Adressen umwandeln und danach ihre aktuellen Versionen suchen. Bitte drücken Sie dazu die Schaltfläche unten.</translation>
    </message>
    <message id="LangcmdConfirm">
        <source>LangcmdConfirm</source>
        <translation>Adressen umwandeln und nach Updates suchen</translation>
    </message>
    <message id="LangStatusbarAddonText">
        <source>LangStatusbarAddonText</source>
        <translation>AddOns-Ordner: </translation>
    </message>
    <message id="LangVersionInfoText">
        <source>LangVersionInfoText</source>
        <translation>Version 3.1.0, Versionsname "Ostrevel"

- Addon-Seiten auf CurseForge und WoWInterface sowie die Oberflächen ElvUI und Tukui von ihrem Code-Host
- Prüft die ausgewählten Addons auf neue Versionen und installiert sie, während das Fenster bedienbar bleibt
- Bewahrt das zuletzt geladene Archiv jedes Addons auf
- Bewahrt bis zu 24 Sicherungen der Addon-Datenbank auf
- Aktivitätsprotokoll mit gepackten Archiven älterer Protokolle
- Oberfläche in Englisch und Deutsch, jederzeit umschaltbar</translation>
    </message>
    <message id="LangShortInfoBegin">
        <source>LangShortInfoBegin</source>
        <translation>Pellmarch hält Ihre World-of-Warcraft-Addons aktuell.

Ihre Einstellungen (config.ini), die Addon-Datenbank (addondb.xml) mit ihren Sicherungen, das Aktivitätsprotokoll und die heruntergeladenen Archive liegen in diesem Ordner: </translation>
    </message>
    <message id="LangShortInfoEnd">
        <source>LangShortInfoEnd</source>
        <translation>Pellmarch ist freie Software: Sie können sie unter den Bedingungen der GNU General Public License, Version 3, weitergeben und/oder verändern. Sie wird OHNE JEDE GEWÄHRLEISTUNG bereitgestellt; Einzelheiten finden Sie auf der Seite Lizenz.</translation>
    </message>
    <message id="LangErrorLoadDBBegin">
        <source>LangErrorLoadDBBegin</source>
        <translation>Die Addon-Datenbank konnte nicht geladen werden. Pellmarch beginnt mit einer leeren Addon-Liste und speichert sie als neue Datenbank.

Die Datenbankdatei addondb.xml und ihre Sicherungen liegen in diesem Ordner:
</translation>
    </message>
    <message id="LangErrorLoadDBEnd">
        <source>LangErrorLoadDBEnd</source>
        <translation>

Um zu einer früheren Liste zurückzukehren, beenden Sie Pellmarch und kopieren Sie eine der Sicherungen (addondb.xml.1 bis addondb.xml.24) über addondb.xml.</translation>
    </message>
    <message id="LangStatActStart">
        <source>LangStatActStart</source>
        <translation>gestartet</translation>
    </message>
    <message id="LangStatActEnd">
        <source>LangStatActEnd</source>
        <translation>beendet</translation>
    </message>
    <message id="LangStatCheckUpdate">
        <source>LangStatCheckUpdate</source>
        <translation>Suche nach Updates: </translation>
    </message>
    <message id="LangStatCheckUpdateDone">
        <source>LangStatCheckUpdateDone</source>
        <translation> neue Version(en) gefunden.</translation>
    </message>
    <message id="LangStatUpdateAddon">
        <source>LangStatUpdateAddon</source>
        <translation>Aktualisierung: </translation>
    </message>
    <message id="LangStatUpdateAddonDone">
        <source>LangStatUpdateAddonDone</source>
        <translation> Addon(s) aktualisiert.</translation>
    </message>
    <message id="LangStatFinished">
        <source>LangStatFinished</source>
        <translation>Fertig</translation>
    </message>
    <message id="LangStatLogNewAddVer">
        <source>LangStatLogNewAddVer</source>
        <translation>Neue Version: </translation>
    </message>
    <message id="LangStatWas">
        <source>LangStatWas</source>
        <translation>bisher</translation>
    </message>
    <message id="LangStatLogPageUnreadable">
        <source>LangStatLogPageUnreadable</source>
        <translation>Seite konnte nicht gelesen werden:</translation>
    </message>
    <message id="LangStatLogPageNoVersion">
        <source>LangStatLogPageNoVersion</source>
        <translation>Seite enthält keine Version:</translation>
    </message>
    <message id="LangStatLogPageNoLink">
        <source>LangStatLogPageNoLink</source>
        <translation>Seite enthält keinen Download-Link:</translation>
    </message>
    <message id="LangStatLogPageNoName">
        <source>LangStatLogPageNoName</source>
        <translation>Seite enthält keinen Addon-Namen:</translation>
    </message>
    <message id="LangStatLogArchiveUnreadable">
        <source>LangStatLogArchiveUnreadable</source>
        <translation>Archiv konnte nicht gelesen werden:</translation>
    </message>
    <message id="LangStatLogInstallFailed">
        <source>LangStatLogInstallFailed</source>
        <translation>Installation fehlgeschlagen:</translation>
    </message>
    <message id="LangAddonsTotal">
        <source>LangAddonsTotal</source>
        <translation>Addons insgesamt: </translation>
    </message>
    <message id="LangStatAddStepA">
        <source>LangStatAddStepA</source>
        <translation>Schritt 1/4 - Adresse des Addons:</translation>
    </message>
    <message id="LangStatAddStepB">
        <source>LangStatAddStepB</source>
        <translation>Schritt 2/4 - Name wird gelesen:</translation>
    </message>
    <message id="LangStatAddStepC">
        <source>LangStatAddStepC</source>
        <translation>Schritt 3/4 - Version wird gelesen:</translation>
    </message>
    <message id="LangStatAddStepD">
        <source>LangStatAddStepD</source>
        <translation>Schritt 4/4 - Download-Link wird gelesen:</translation>
    </message>
    <message id="LangStatAddFinish">
        <source>LangStatAddFinish</source>
        <translation> wurde hinzugefügt.</translation>
    </message>
    <message id="LangStatStart">
        <source>LangStatStart</source>
        <translation>Geladene Addons: </translation>
    </message>
    <message id="LangStatRem">
        <source>LangStatRem</source>
        <translation>Entfernt:</translation>
    </message>
    <message id="LangStatRemItem">
        <source>LangStatRemItem</source>
        <translation> Addon(s) entfernt. Addons insgesamt: </translation>
    </message>
    <message id="LangStatFiltered">
        <source>LangStatFiltered</source>
        <translation> Addons angezeigt, insgesamt </translation>
    </message>
    <message id="LangStatSavedSettings">
        <source>LangStatSavedSettings</source>
        <translation>Einstellungen gespeichert.</translation>
    </message>
    <message id="LangStatSetDirectory">
        <source>LangStatSetDirectory</source>
        <translation>Der verwendete AddOns-Ordner steht oben; er wird mit den Einstellungen gespeichert.</translation>
    </message>
    <message id="LangStatLoadedDB">
        <source>LangStatLoadedDB</source>
        <translation>Datenbank geladen.</translation>
    </message>
    <message id="LangStatSavedDB">
        <source>LangStatSavedDB</source>
        <translation>Datenbank gespeichert.</translation>
    </message>
    <message id="LangStatLogStart">
        <source>LangStatLogStart</source>
        <translation>Pellmarch gestartet.</translation>
    </message>
    <message id="LangStatLogEnd">
        <source>LangStatLogEnd</source>
        <translation>Pellmarch beendet.</translation>
    </message>
    <message id="LangMsgBoxDelAddonText">
        <source>LangMsgBoxDelAddonText</source>
        <translation>Möchten Sie wirklich alle ausgewählten Addons aus der Liste entfernen?</translation>
    </message>
    <message id="LangMsgBoxDelAddonTitle">
        <source>LangMsgBoxDelAddonTitle</source>
        <translation>Addons entfernen</translation>
    </message>
    <message id="LangMsgBoxDelSingleAddonText">
        <source>LangMsgBoxDelSingleAddonText</source>
        <translation> wird aus der Liste entfernt. Fortfahren?</translation>
    </message>
    <message id="LangMsgBoxAlreadyRunning">
        <source>LangMsgBoxAlreadyRunning</source>
        <translation>Pellmarch läuft bereits.</translation>
    </message>
    <message id="LangFirstStart">
        <source>LangFirstStart</source>
        <translation>Willkommen bei Pellmarch!

Bitte wählen Sie im nächsten Fenster den AddOns-Ordner Ihrer World-of-Warcraft-Installation (zum Beispiel .../World of Warcraft/_retail_/Interface/AddOns). Pellmarch installiert die Addons dort.</translation>
    </message>
    <message id="LangInfoTabTitleA">
        <source>LangInfoTabTitleA</source>
        <translation>Kurzinfo</translation>
    </message>
    <message id="LangInfoTabTitleB">
        <source>LangInfoTabTitleB</source>
        <translation>Lizenz</translation>
    </message>
    <message id="LangInfoTabTitleC">
        <source>LangInfoTabTitleC</source>
        <translation>Versionsinformationen</translation>
    </message>
    <message id="LangInfoTabTitleD">
        <source>LangInfoTabTitleD</source>
        <translation>Aktivitätsprotokoll</translation>
    </message>
    <message id="LangShortHelp">
        <source>LangShortHelp</source>
        <translation>Erste Schritte
1. Wählen Sie den AddOns-Ordner von World of Warcraft (Menü Optionen). Pellmarch fragt beim ersten Start danach.
2. Fügen Sie Addons mit der Schaltfläche Hinzufügen hinzu: Suchen Sie auf CurseForge oder WoWInterface, geben Sie die Adresse einer Addon-Seite direkt ein oder wählen Sie ElvUI oder Tukui. Markieren Sie die gewünschten Ergebnisse, übernehmen Sie sie in die Liste rechts und drücken Sie OK.
3. Drücken Sie Prüfen, um für alle ausgewählten Addons (Haken in der Spalte Auswahl) nach neuen Versionen zu suchen.
4. Drücken Sie Aktualisieren, um jedes ausgewählte Addon mit neuer Version zu installieren.

Farben in der Liste
Gelb: Eine neue Version ist verfügbar. Grün: Das Addon wurde gerade aktualisiert. Rot: Die Addon-Seite konnte nicht gelesen werden. Graue Zeilen sind nicht ausgewählt und werden beim Prüfen und Aktualisieren übergangen.

Weiteres
- Ein Rechtsklick auf ein Addon zeigt sein Änderungsprotokoll, öffnet seine Webseite oder eine Websuche, oder prüft, aktualisiert oder entfernt nur dieses Addon.
- Die Schaltfläche Filter zeigt ein Textfeld: Nur die Addons, die den eingegebenen Text enthalten, bleiben sichtbar.
- Ein Klick auf einen Spaltentitel sortiert die Liste nach dieser Spalte.
- Liste, Einstellungen und Aktivitätsprotokoll werden automatisch gespeichert; das Fenster Über Pellmarch zeigt, wo.</translation>
    </message>
    <message id="LangLblShortVersionInfo">
        <source>LangLblShortVersionInfo</source>
        <translation>Änderungen der neuesten Version:</translation>
    </message>
    <message id="LangRetrieve">
        <source>LangRetrieve</source>
        <translation>Das Änderungsprotokoll wird gelesen, bitte warten...</translation>
    </message>
    <message id="LangNothingFound">
        <source>LangNothingFound</source>
        <translation>Kein Änderungsprotokoll gefunden.</translation>
    </message>
    <message id="LangAddNewGrpSearch">
        <source>LangAddNewGrpSearch</source>
        <translation>Nach Addons suchen</translation>
    </message>
    <message id="LangReqBoxAddonUrlText">
        <source>LangReqBoxAddonUrlText</source>
        <translation>Adresse der Addon-Seite</translation>
    </message>
    <message id="LangAddNewChkDirectUrl">
        <source>LangAddNewChkDirectUrl</source>
        <translation>Adresse direkt eingeben</translation>
    </message>
    <message id="LangAddNewChkSearchEng">
        <source>LangAddNewChkSearchEng</source>
        <translation>Websuche verwenden</translation>
    </message>
    <message id="LangAddNewChkSearchEngHint">
        <source>LangAddNewChkSearchEngHint</source>
        <translation>Über eine Web-Suchmaschine statt über die Suche der Addon-Seite suchen</translation>
    </message>
    <message id="LangAddNewCmdSearch">
        <source>LangAddNewCmdSearch</source>
        <translation>Suchen</translation>
    </message>
    <message id="LangAddNewRadioGroup1">
        <source>LangAddNewRadioGroup1</source>
        <translation>Quelle</translation>
    </message>
    <message id="LangAddNewGrpResult">
        <source>LangAddNewGrpResult</source>
        <translation>Suchergebnisse</translation>
    </message>
    <message id="LangAddNewGrpResultHint">
        <source>LangAddNewGrpResultHint</source>
        <translation>Linksklick: markieren oder Markierung aufheben; Rechtsklick: Seite im Browser öffnen</translation>
    </message>
    <message id="LangAddNewGrpAddNew">
        <source>LangAddNewGrpAddNew</source>
        <translation>Hinzuzufügende Addons</translation>
    </message>
    <message id="LangAddNewListBox1Hint">
        <source>LangAddNewListBox1Hint</source>
        <translation>Klicken Sie auf einen Eintrag, um ihn aus der Liste zu entfernen</translation>
    </message>
    <message id="LangAddNewlblResults">
        <source>LangAddNewlblResults</source>
        <translation> Ergebnisse markiert</translation>
    </message>
    <message id="LangAddNewlblAddNew">
        <source>LangAddNewlblAddNew</source>
        <translation> Einträge zum Hinzufügen</translation>
    </message>
</context>
</TS>
