#pragma once
// Addon sites, installation and files: the site readers, the installer, the settings file,
// the addon database file and the activity log. Plain functions on byte strings; each runs
// on the thread that calls it. Nothing here knows about windows: message boxes go through
// the ErrorBox hook, which the main window replaces.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TStringGrid;

// ---------------------------------------------------------------- site readers
// The fixed user agent of every site read and download (86 characters).
extern const char* const kUserAgent;
// The answer of a reader that cannot read its page.
extern const char* const kNotAvailable;  // "n/a"

// The recognising texts in test order: 'E', 'T', 'W', 'C' (built from SiteSettings).
std::array<std::string, 4> SitePrefixes();
std::string ElvUIRepoURL();  // "https://" + code host + "/elvui/elvui"
std::string TukuiRepoURL();  // "https://" + code host + "/Tukz/Tukui"

void SetUserAgent();
char GetAddonSource(const std::string& address);     // 'E', 'T', 'W', 'C' or '-'
std::string GetAddonName(const std::string& address);     // "n/a" on failure
std::string GetAddonVersion(const std::string& address);  // "n/a" on failure
std::string GetDownloadURL(const std::string& address);   // "n/a" on failure
// The name as GetAddonName answers it, together with whether the page was an addon's: a
// site's page title carries the site's own ending (" : World of Warcraft AddOns", " - Addons
// - World of Warcraft - CurseForge"), and a title without it (a site's browser check, "Just
// a moment...") names no addon. "n/a" and not found when the page cannot be read or the
// address belongs to no site. The suites' names need no page and are always found.
struct NameRead {
  std::string name;
  bool found = false;
};
NameRead ReadAddonName(const std::string& address);

// The download link as GetDownloadURL answers it, together with what the requests learnt:
// whether the download page held a link to an archive, and whether the archive itself could
// not be reached where the link's own target had to be requested (CurseForge). No link is
// found when the page holds none, or only one that leads back to the download page or to
// the addon's page (the page's own path, "#", an empty href, a fragment of either, or an
// archive request whose redirects end there): that is the page, no archive. link is then
// what GetDownloadURL answers: the download page's own address for CurseForge, the page's
// link for WoWInterface. "n/a" and not found when a page or the archive cannot be read or
// the address belongs to no site; unreachedArchive then names the archive's link when the
// page held one and only its request failed. The suites' links need no page and are always
// found.
struct DownloadLinkRead {
  std::string link;
  bool found = false;
  std::string unreachedArchive;
};
DownloadLinkRead ReadDownloadLink(const std::string& address);
std::string GetChangeLog(const std::string& address);     // "" on failure

// The address a link is requested under: every blank as "%20" (the HTTP client refuses
// blanks). Links are kept and stored as the pages give them; only the request is encoded.
std::string RequestAddress(const std::string& link);

// The text cuts of the readers, open for tests.
std::string TocVersionCut(const std::string& toc);
std::string CleanChangeLog(const std::string& text);

// ---------------------------------------------------------------- installer
extern const char* const kDownloadError;  // "Download-Error"
// The name an installation's own work folder in the download folder begins with (six
// random letters follow, see IsWorkName).
extern const char* const kUnpackFolderPrefix;  // ".unpack-"
std::string DownloadFolder();  // AppDataFolder() + "download/"
// The most a download may be, in bytes: the limit an archive may unpack to. A compressed
// archive is smaller than what it holds, so one larger than that limit is no addon's; the
// answer is stopped while it arrives.
std::uint64_t DownloadSizeLimit();
std::string ArchiveFolder();   // AppDataFolder() + "archive/"
std::string DownloadArchive(const std::string& link, const std::string& folder);
bool InstallAddon(const std::string& link, const std::string& addonsFolder);

// ---------------------------------------------------------------- settings file
// The AddOns folder ReadConfig answers while the user has chosen none.
inline constexpr char kAddonsFolderNotDefined[] = "not defined";
// config.ini in AppDataFolder(). Both throw std::runtime_error when the file cannot be
// written or read.
void WriteConfig(int32_t left, int32_t top, int32_t height, int32_t width, int32_t column1,
                 int32_t column2, int32_t column3, int32_t column4, int32_t column5,
                 int32_t column6, int32_t column7, int32_t animations, int32_t directInstall,
                 const std::string& language, const std::string& addonsFolder);
void ReadConfig(int32_t& left, int32_t& top, int32_t& height, int32_t& width, int32_t& column1,
                int32_t& column2, int32_t& column3, int32_t& column4, int32_t& column5,
                int32_t& column6, int32_t& column7, int32_t& animations, int32_t& directInstall,
                std::string& language, std::string& addonsFolder);
// What ReadConfig answers for a settings file that holds none of the keys (and what stands
// wherever config.ini could not be read at all).
void DefaultConfig(int32_t& left, int32_t& top, int32_t& height, int32_t& width,
                   int32_t& column1, int32_t& column2, int32_t& column3, int32_t& column4,
                   int32_t& column5, int32_t& column6, int32_t& column7, int32_t& animations,
                   int32_t& directInstall, std::string& language, std::string& addonsFolder);

// ---------------------------------------------------------------- database file
// addondb.xml in AppDataFolder(), with the rotating copies addondb.xml.1 .. .24 and
// backupcount.ini. Failures throw std::runtime_error with a message.
constexpr int MaxBackupNumber = 24;
void LoadAddonDB(TStringGrid& table);
void SaveAddonDB(TStringGrid& table);
// The file text for a table, and reading such a text into a table (used by the two above).
std::string GridToXml(const TStringGrid& table);
void GridFromXml(TStringGrid& table, const std::string& xml);

// ---------------------------------------------------------------- activity log
constexpr std::int64_t LogArchiveSize = 2097152;
constexpr char LogSeparatorChar = '-';
std::string LogFolder();    // AppDataFolder() + "logfiles/"
std::string LogFileName();  // LogFolder() + "pmr.log"
void OpenLog();
void WriteLog(const std::string& first, const std::string& second);
void EndLogBlock();
void SaveLog();
void CloseLog();
// A copy of LogLines taken under the log lock (empty while the log is closed).
std::vector<std::string> CopyLogLines();
// The same lines as one text, each followed by a line feed: one copy of the bytes.
std::string CopyLogText();
// "5-3-19 08:04:09", or the date alone at 00:00:00.
std::string LogDateTimeText(int year, int month, int day, int hour, int minute, int second);
// Seam for tests: the clock the log reads (local time); nullptr restores the real one.
struct LogClockTime { int year, month, day, hour, minute, second; };
void SetLogClock(std::function<LogClockTime()> clock);

// ---------------------------------------------------------------- message boxes
// The fixed English error boxes of this subsystem (the log's saving and loading boxes).
// The handler is called on the thread that fails and must return only once the user has
// closed the box. The default writes the text to stderr.
using ErrorBoxHandler = std::function<void(const std::string& text)>;
void SetErrorBoxHandler(ErrorBoxHandler handler);
void ShowErrorBox(const std::string& text);
