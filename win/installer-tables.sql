UPDATE `Component` SET `Condition` = '(ADDTOPATH AND ADDTOPATH <> "0" AND (INSTALLED_ADDTOPATH OR NOT (USER_PATH ~>< INSTALLDIR))) OR (REMOVE="ALL" AND INSTALLED_ADDTOPATH)' WHERE `Component` = 'PathEntry'
CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL PRIMARY KEY `Environment`)
INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES ('PathEntry', '=-PATH', '[INSTALLDIR];[~]', 'PathEntry')
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)
INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)
INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('RemoveSettings', 98, 'LocalAppDataFolder', '"[System64Folder]reg.exe" delete HKCU\Software\Quarvel /f')
INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RemoveSettings', 'REMOVE="ALL" AND REMOVESETTINGS AND REMOVESETTINGS <> "0"', 6700)
