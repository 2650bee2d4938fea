#include "SiteSettings.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "TextUtil.h"

namespace {

std::string StripWww(const std::string& host) {
  return text::StartsWith(host, "www.") ? host.substr(4) : host;
}

void FromEnv(const char* name, std::string& value) {
  if (const char* v = std::getenv(name); v && *v) value = v;
}

void FromEnv(const char* name, long& value) {
  if (const char* v = std::getenv(name); v && *v) {
    int n = 0;
    if (text::ParseInt32(v, n) && n > 0) value = n;
  }
}

std::mutex g_mutex;
// Every settings object stays alive until exit, so a reference handed out earlier never
// dangles; they are replaced only a few times (start-up, tests).
std::vector<std::unique_ptr<SiteSettings>> g_all;
SiteSettings* g_settings = nullptr;

}  // namespace

std::string SiteSettings::CurseForgeDomain() const { return StripWww(curseforgeHost); }
std::string SiteSettings::WoWInterfaceDomain() const { return StripWww(wowinterfaceHost); }

SiteSettings SiteSettingsFromEnvironment() {
  SiteSettings s;
  FromEnv("PELLMARCH_CURSEFORGE_HOST", s.curseforgeHost);
  FromEnv("PELLMARCH_WOWINTERFACE_HOST", s.wowinterfaceHost);
  FromEnv("PELLMARCH_CODE_HOST", s.codeHost);
  FromEnv("PELLMARCH_SEARCH_HOST", s.searchEngineHost);
  FromEnv("PELLMARCH_WEB_SEARCH_PREFIX", s.webSearchPrefix);
  FromEnv("PELLMARCH_CA_BUNDLE", s.extraCaBundle);
  FromEnv("PELLMARCH_CONNECT_TIMEOUT", s.connectTimeoutSeconds);
  FromEnv("PELLMARCH_STALL_TIMEOUT", s.stallTimeoutSeconds);
  return s;
}

const SiteSettings& CurrentSiteSettings() {
  std::lock_guard lock(g_mutex);
  if (!g_settings) {
    g_all.push_back(std::make_unique<SiteSettings>(SiteSettingsFromEnvironment()));
    g_settings = g_all.back().get();
  }
  return *g_settings;
}

void SetSiteSettings(const SiteSettings& settings) {
  std::lock_guard lock(g_mutex);
  g_all.push_back(std::make_unique<SiteSettings>(settings));
  g_settings = g_all.back().get();
}
