#pragma once
// Where the sites live and how patient the HTTP layer is. Defaults are the real sites;
// each value can be replaced through an environment variable read once, at the first use
// (see README), and tests replace them with SetSiteSettings before any request.
#include <cstdint>
#include <string>

struct SiteSettings {
  // Host names as they stand in addresses ("host" or "host:port").
  std::string curseforgeHost = "www.curseforge.com";    // PELLMARCH_CURSEFORGE_HOST
  std::string wowinterfaceHost = "www.wowinterface.com";  // PELLMARCH_WOWINTERFACE_HOST
  std::string codeHost = "git.tukui.org";                 // PELLMARCH_CODE_HOST (ElvUI, Tukui)
  std::string searchEngineHost = "html.duckduckgo.com";   // PELLMARCH_SEARCH_HOST
  // Query address opened in the browser for a web search of an addon's name.
  std::string webSearchPrefix = "https://www.google.com/search?q=";  // PELLMARCH_WEB_SEARCH_PREFIX

  // An extra PEM bundle of certificate authorities trusted besides the system's.
  std::string extraCaBundle;  // PELLMARCH_CA_BUNDLE

  long connectTimeoutSeconds = 30;  // PELLMARCH_CONNECT_TIMEOUT
  // A transfer that moves no byte for this long is given up.
  long stallTimeoutSeconds = 60;  // PELLMARCH_STALL_TIMEOUT

  // The most an archive may unpack to, in bytes: a small archive can declare (or yield)
  // gigabytes, and unpacking stops before the disk is filled.
  std::uint64_t unpackLimitBytes = std::uint64_t{1} << 30;  // PELLMARCH_UNPACK_LIMIT

  // The domains: the host without a leading "www." label ("curseforge.com").
  std::string CurseForgeDomain() const;
  std::string WoWInterfaceDomain() const;
};

// The settings in force; the first call reads the environment.
const SiteSettings& CurrentSiteSettings();
// Replaces the settings; call before any worker thread makes requests.
void SetSiteSettings(const SiteSettings& settings);
// The defaults overlaid with the environment variables named above.
SiteSettings SiteSettingsFromEnvironment();
