<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name></name>
    <message id="LangMnuFile">
        <source>LangMnuFile</source>
        <translation>File</translation>
    </message>
    <message id="LangMnuOpen">
        <source>LangMnuOpen</source>
        <translation>Load database</translation>
    </message>
    <message id="LangMnuSaveDB">
        <source>LangMnuSaveDB</source>
        <translation>Save database</translation>
    </message>
    <message id="LangMnuQuit">
        <source>LangMnuQuit</source>
        <translation>Quit</translation>
    </message>
    <message id="LangMnuEdit">
        <source>LangMnuEdit</source>
        <translation>Edit</translation>
    </message>
    <message id="LangMnuSelAll">
        <source>LangMnuSelAll</source>
        <translation>Select all</translation>
    </message>
    <message id="LangMnuSelNone">
        <source>LangMnuSelNone</source>
        <translation>Select none</translation>
    </message>
    <message id="LangMnuSortName">
        <source>LangMnuSortName</source>
        <translation>Sort by name</translation>
    </message>
    <message id="LangMnuFilter">
        <source>LangMnuFilter</source>
        <translation>Filter</translation>
    </message>
    <message id="LangMnuAdd">
        <source>LangMnuAdd</source>
        <translation>Addons</translation>
    </message>
    <message id="LangMnuAddAddon">
        <source>LangMnuAddAddon</source>
        <translation>Add new addons</translation>
    </message>
    <message id="LangMnuRemAddon">
        <source>LangMnuRemAddon</source>
        <translation>Remove selected addons</translation>
    </message>
    <message id="LangMnuChkAddUpd">
        <source>LangMnuChkAddUpd</source>
        <translation>Check for addon updates</translation>
    </message>
    <message id="LangMnuUpdAdd">
        <source>LangMnuUpdAdd</source>
        <translation>Update addons</translation>
    </message>
    <message id="LangMnuOptions">
        <source>LangMnuOptions</source>
        <translation>Options</translation>
    </message>
    <message id="LangMnuLanguage">
        <source>LangMnuLanguage</source>
        <translation>Language</translation>
    </message>
    <message id="LangMnuDE">
        <source>LangMnuDE</source>
        <translation>German (Deutsch)</translation>
    </message>
    <message id="LangMnuEN">
        <source>LangMnuEN</source>
        <translation>English</translation>
    </message>
    <message id="LangMnuShowGnomeAnimations">
        <source>LangMnuShowGnomeAnimations</source>
        <translation>Show gnome animations</translation>
    </message>
    <message id="LangMnuDirectInstall">
        <source>LangMnuDirectInstall</source>
        <translation>Install new addons right after adding</translation>
    </message>
    <message id="LangMnuSetAddonDir">
        <source>LangMnuSetAddonDir</source>
        <translation>Choose AddOns folder...</translation>
    </message>
    <message id="LangMnuSaveSettings">
        <source>LangMnuSaveSettings</source>
        <translation>Save settings</translation>
    </message>
    <message id="LangMnuHelp">
        <source>LangMnuHelp</source>
        <translation>Help</translation>
    </message>
    <message id="LangMnuShortHelp">
        <source>LangMnuShortHelp</source>
        <translation>Short help</translation>
    </message>
    <message id="LangMnuInfo">
        <source>LangMnuInfo</source>
        <translation>About Pellmarch</translation>
    </message>
    <message id="LangDescChkAddUpd">
        <source>LangDescChkAddUpd</source>
        <translation>Check</translation>
    </message>
    <message id="LangDescUpdAdd">
        <source>LangDescUpdAdd</source>
        <translation>Update</translation>
    </message>
    <message id="LangDescAddAddon">
        <source>LangDescAddAddon</source>
        <translation>Add</translation>
    </message>
    <message id="LangDescRemAddon">
        <source>LangDescRemAddon</source>
        <translation>Remove</translation>
    </message>
    <message id="LangDescHelp">
        <source>LangDescHelp</source>
        <translation>Help</translation>
    </message>
    <message id="LangLblFilter">
        <source>LangLblFilter</source>
        <translation>Filter</translation>
    </message>
    <message id="LangGrpExpl">
        <source>LangGrpExpl</source>
        <translation>Colour legend</translation>
    </message>
    <message id="LangLblNewAvail">
        <source>LangLblNewAvail</source>
        <translation>New version available</translation>
    </message>
    <message id="LangLblUpdated">
        <source>LangLblUpdated</source>
        <translation>Addon updated</translation>
    </message>
    <message id="LangLblUnchanged">
        <source>LangLblUnchanged</source>
        <translation>Unchanged</translation>
    </message>
    <message id="LangLblError">
        <source>LangLblError</source>
        <translation>Error</translation>
    </message>
    <message id="LangSelAddonDirDialog">
        <source>LangSelAddonDirDialog</source>
        <translation>Choose the AddOns folder of World of Warcraft</translation>
    </message>
    <message id="LangColSelect">
        <source>LangColSelect</source>
        <translation>Select</translation>
    </message>
    <message id="LangColAddonUrl">
        <source>LangColAddonUrl</source>
        <translation>Addon page</translation>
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
        <translation>Download link</translation>
    </message>
    <message id="LangColAddonSource">
        <source>LangColAddonSource</source>
        <translation>Source</translation>
    </message>
    <message id="LangColAddonStatus">
        <source>LangColAddonStatus</source>
        <translation>Status</translation>
    </message>
    <message id="LangPMnuAddonChanges">
        <source>LangPMnuAddonChanges</source>
        <translation>Change log</translation>
    </message>
    <message id="LangPMnuOpenWebsite">
        <source>LangPMnuOpenWebsite</source>
        <translation>Open the addon page</translation>
    </message>
    <message id="LangPMnuWebSearch">
        <source>LangPMnuWebSearch</source>
        <translation>Search the web for this addon</translation>
    </message>
    <message id="LangPMnuChkAddUpd">
        <source>LangPMnuChkAddUpd</source>
        <translation>Check</translation>
    </message>
    <message id="LangPMnuUpdAdd">
        <source>LangPMnuUpdAdd</source>
        <translation>Update</translation>
    </message>
    <message id="LangPMnuRemAddon">
        <source>LangPMnuRemAddon</source>
        <translation>Remove</translation>
    </message>
    <message id="LangGrpFilter">
        <source>LangGrpFilter</source>
        <translation>Filter addons</translation>
    </message>
    <message id="LangFilterTextHint">
        <source>LangFilterTextHint</source>
        <translation>Type a text to show only the addons that contain it</translation>
    </message>
    <message id="LangFilterTextButtonHint">
        <source>LangFilterTextButtonHint</source>
        <translation>Clear the filter</translation>
    </message>
    <message id="LanglblAttentionMain">
        <source>LanglblAttentionMain</source>
        <translation>Attention: outdated addon addresses</translation>
    </message>
    <message id="LanglblAttentionDesc">
        <source>LanglblAttentionDesc</source>
        <translation>Some addons in your list still point to the retired addon site, which no longer offers any addons. Pellmarch can change these entries into CurseForge addresses and then look for their current versions. Please press the button below to do so.</translation>
    </message>
    <message id="LangcmdConfirm">
        <source>LangcmdConfirm</source>
        <translation>Convert the addresses and check for updates</translation>
    </message>
    <message id="LangStatusbarAddonText">
        <source>LangStatusbarAddonText</source>
        <translation>AddOns folder: </translation>
    </message>
    <message id="LangVersionInfoText">
        <source>LangVersionInfoText</source>
        <translation>Version 3.1.0, release name "Ostrevel"

- Addon pages on CurseForge and WoWInterface, and the interface suites ElvUI and Tukui from their code host
- Checks the selected addons for new versions and installs them while the window stays usable
- Keeps the last downloaded archive of every addon
- Keeps up to 24 backups of the addon database
- Activity log with zipped archives of older logs
- Interface in English and German, switchable at any time</translation>
    </message>
    <message id="LangShortInfoBegin">
        <source>LangShortInfoBegin</source>
        <translation>Pellmarch keeps your World of Warcraft addons up to date.

Your settings (config.ini), the addon database (addondb.xml) with its backups, the activity log and the downloaded archives are kept in this folder: </translation>
    </message>
    <message id="LangShortInfoEnd">
        <source>LangShortInfoEnd</source>
        <translation>Pellmarch is free software: you can redistribute it and/or modify it under the terms of the GNU General Public License, version 3. It comes with ABSOLUTELY NO WARRANTY; see the licence tab for details.</translation>
    </message>
    <message id="LangErrorLoadDBBegin">
        <source>LangErrorLoadDBBegin</source>
        <translation>The addon database could not be loaded. Pellmarch starts with an empty addon list and saves it as the new database.

The database file addondb.xml and its backups are in this folder:
</translation>
    </message>
    <message id="LangErrorLoadDBEnd">
        <source>LangErrorLoadDBEnd</source>
        <translation>

To go back to an earlier list, close Pellmarch and copy one of the backups (addondb.xml.1 to addondb.xml.24) over addondb.xml.</translation>
    </message>
    <message id="LangStatActStart">
        <source>LangStatActStart</source>
        <translation>started</translation>
    </message>
    <message id="LangStatActEnd">
        <source>LangStatActEnd</source>
        <translation>finished</translation>
    </message>
    <message id="LangStatCheckUpdate">
        <source>LangStatCheckUpdate</source>
        <translation>Checking for updates: </translation>
    </message>
    <message id="LangStatCheckUpdateDone">
        <source>LangStatCheckUpdateDone</source>
        <translation> new version(s) found.</translation>
    </message>
    <message id="LangStatUpdateAddon">
        <source>LangStatUpdateAddon</source>
        <translation>Updating: </translation>
    </message>
    <message id="LangStatUpdateAddonDone">
        <source>LangStatUpdateAddonDone</source>
        <translation> addon(s) updated.</translation>
    </message>
    <message id="LangStatFinished">
        <source>LangStatFinished</source>
        <translation>Finished</translation>
    </message>
    <message id="LangStatLogNewAddVer">
        <source>LangStatLogNewAddVer</source>
        <translation>New version: </translation>
    </message>
    <message id="LangStatWas">
        <source>LangStatWas</source>
        <translation>was</translation>
    </message>
    <message id="LangStatLogPageUnreadable">
        <source>LangStatLogPageUnreadable</source>
        <translation>Page could not be read:</translation>
    </message>
    <message id="LangStatLogPageNoVersion">
        <source>LangStatLogPageNoVersion</source>
        <translation>Page holds no version:</translation>
    </message>
    <message id="LangStatLogPageNoLink">
        <source>LangStatLogPageNoLink</source>
        <translation>Page holds no download link:</translation>
    </message>
    <message id="LangStatLogPageNoName">
        <source>LangStatLogPageNoName</source>
        <translation>Page holds no addon name:</translation>
    </message>
    <message id="LangStatLogArchiveUnreadable">
        <source>LangStatLogArchiveUnreadable</source>
        <translation>Archive could not be read:</translation>
    </message>
    <message id="LangStatLogInstallFailed">
        <source>LangStatLogInstallFailed</source>
        <translation>Installation failed:</translation>
    </message>
    <message id="LangAddonsTotal">
        <source>LangAddonsTotal</source>
        <translation>Addons in total: </translation>
    </message>
    <message id="LangStatAddStepA">
        <source>LangStatAddStepA</source>
        <translation>Step 1/4 - address of the addon:</translation>
    </message>
    <message id="LangStatAddStepB">
        <source>LangStatAddStepB</source>
        <translation>Step 2/4 - reading the name:</translation>
    </message>
    <message id="LangStatAddStepC">
        <source>LangStatAddStepC</source>
        <translation>Step 3/4 - reading the version:</translation>
    </message>
    <message id="LangStatAddStepD">
        <source>LangStatAddStepD</source>
        <translation>Step 4/4 - reading the download link:</translation>
    </message>
    <message id="LangStatAddFinish">
        <source>LangStatAddFinish</source>
        <translation> has been added.</translation>
    </message>
    <message id="LangStatStart">
        <source>LangStatStart</source>
        <translation>Addons loaded: </translation>
    </message>
    <message id="LangStatRem">
        <source>LangStatRem</source>
        <translation>Removed:</translation>
    </message>
    <message id="LangStatRemItem">
        <source>LangStatRemItem</source>
        <translation> addon(s) removed. Addons in total: </translation>
    </message>
    <message id="LangStatFiltered">
        <source>LangStatFiltered</source>
        <translation> addons shown out of </translation>
    </message>
    <message id="LangStatSavedSettings">
        <source>LangStatSavedSettings</source>
        <translation>Settings saved.</translation>
    </message>
    <message id="LangStatSetDirectory">
        <source>LangStatSetDirectory</source>
        <translation>The AddOns folder in use is shown above; it is stored with the settings.</translation>
    </message>
    <message id="LangStatLoadedDB">
        <source>LangStatLoadedDB</source>
        <translation>Database loaded.</translation>
    </message>
    <message id="LangStatSavedDB">
        <source>LangStatSavedDB</source>
        <translation>Database saved.</translation>
    </message>
    <message id="LangStatLogStart">
        <source>LangStatLogStart</source>
        <translation>Pellmarch started.</translation>
    </message>
    <message id="LangStatLogEnd">
        <source>LangStatLogEnd</source>
        <translation>Pellmarch closed.</translation>
    </message>
    <message id="LangMsgBoxDelAddonText">
        <source>LangMsgBoxDelAddonText</source>
        <translation>Do you really want to remove all selected addons from the list?</translation>
    </message>
    <message id="LangMsgBoxDelAddonTitle">
        <source>LangMsgBoxDelAddonTitle</source>
        <translation>Remove addons</translation>
    </message>
    <message id="LangMsgBoxDelSingleAddonText">
        <source>LangMsgBoxDelSingleAddonText</source>
        <translation> will be removed from the list. Continue?</translation>
    </message>
    <message id="LangMsgBoxAlreadyRunning">
        <source>LangMsgBoxAlreadyRunning</source>
        <translation>Pellmarch is already running.</translation>
    </message>
    <message id="LangFirstStart">
        <source>LangFirstStart</source>
        <translation>Welcome to Pellmarch!

In the next window, please choose the AddOns folder of your World of Warcraft installation (for example .../World of Warcraft/_retail_/Interface/AddOns). Pellmarch installs the addons there.</translation>
    </message>
    <message id="LangInfoTabTitleA">
        <source>LangInfoTabTitleA</source>
        <translation>Short information</translation>
    </message>
    <message id="LangInfoTabTitleB">
        <source>LangInfoTabTitleB</source>
        <translation>Licence</translation>
    </message>
    <message id="LangInfoTabTitleC">
        <source>LangInfoTabTitleC</source>
        <translation>Version information</translation>
    </message>
    <message id="LangInfoTabTitleD">
        <source>LangInfoTabTitleD</source>
        <translation>Activity log</translation>
    </message>
    <message id="LangShortHelp">
        <source>LangShortHelp</source>
        <translation>Getting started
1. Choose the AddOns folder of World of Warcraft (Options menu). Pellmarch asks for it at the first start.
2. Add addons with the Add button: search CurseForge or WoWInterface, type the address of an addon page directly, or choose ElvUI or Tukui. Mark the results you want, move them into the list on the right and press OK.
3. Press Check to look for new versions of all selected addons (ticked in the Select column).
4. Press Update to install every selected addon that has a new version.

Colours in the list
Yellow: a new version is available. Green: the addon was just updated. Red: the addon page could not be read. Grey rows are not selected and are left out of checks and updates.

More
- Right-click an addon for its change log, its web page, a web search, or to check, update or remove it alone.
- The Filter button shows a text box: only the addons that contain the typed text stay visible.
- A click on a column title sorts the list by that column.
- The list, the settings and the activity log are saved automatically; the About window shows where.</translation>
    </message>
    <message id="LangLblShortVersionInfo">
        <source>LangLblShortVersionInfo</source>
        <translation>Changes in the latest version:</translation>
    </message>
    <message id="LangRetrieve">
        <source>LangRetrieve</source>
        <translation>Reading the change log, please wait...</translation>
    </message>
    <message id="LangNothingFound">
        <source>LangNothingFound</source>
        <translation>No change log found.</translation>
    </message>
    <message id="LangAddNewGrpSearch">
        <source>LangAddNewGrpSearch</source>
        <translation>Search for addons</translation>
    </message>
    <message id="LangReqBoxAddonUrlText">
        <source>LangReqBoxAddonUrlText</source>
        <translation>Address of the addon page</translation>
    </message>
    <message id="LangAddNewChkDirectUrl">
        <source>LangAddNewChkDirectUrl</source>
        <translation>Enter the address directly</translation>
    </message>
    <message id="LangAddNewChkSearchEng">
        <source>LangAddNewChkSearchEng</source>
        <translation>Use web search</translation>
    </message>
    <message id="LangAddNewChkSearchEngHint">
        <source>LangAddNewChkSearchEngHint</source>
        <translation>Search through a web search engine instead of the addon site's own search</translation>
    </message>
    <message id="LangAddNewCmdSearch">
        <source>LangAddNewCmdSearch</source>
        <translation>Search</translation>
    </message>
    <message id="LangAddNewRadioGroup1">
        <source>LangAddNewRadioGroup1</source>
        <translation>Addon site</translation>
    </message>
    <message id="LangAddNewGrpResult">
        <source>LangAddNewGrpResult</source>
        <translation>Search results</translation>
    </message>
    <message id="LangAddNewGrpResultHint">
        <source>LangAddNewGrpResultHint</source>
        <translation>Left click: mark or unmark; right click: open the page in the browser</translation>
    </message>
    <message id="LangAddNewGrpAddNew">
        <source>LangAddNewGrpAddNew</source>
        <translation>Addons to add</translation>
    </message>
    <message id="LangAddNewListBox1Hint">
        <source>LangAddNewListBox1Hint</source>
        <translation>Click an entry to remove it from the list</translation>
    </message>
    <message id="LangAddNewlblResults">
        <source>LangAddNewlblResults</source>
        <translation> results marked</translation>
    </message>
    <message id="LangAddNewlblAddNew">
        <source>LangAddNewlblAddNew</source>
        <translation> entries to add</translation>
    </message>
</context>
</TS>
