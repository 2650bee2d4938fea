/*
 * Builds the process-wide site settings once from the environment and hands out a reference to
 * whichever settings object was installed last. Each FromEnv overload leaves the field as it was
 * when the variable is unset, empty or not readable for that field's type. CurrentSiteSettings and
 * SetSiteSettings share g_mutex, g_all and g_settings, and each object they create is pushed onto
 * g_all and kept, so installing new settings only moves g_settings.
 */
#include "SiteSettings.h"

#include <cstdint>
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

// Zero, negative numbers and anything ParseInt32 rejects (signs only, trailing text, values past
// the int range) keep the field's prior value.
void FromEnv(const char* name, long& value) {
  if (const char* v = std::getenv(name); v && *v) {
    int n = 0;
    if (text::ParseInt32(v, n) && n > 0) value = n;
  }
}

// A byte count may pass the 32-bit range; only plain decimal digits are taken.
void FromEnv(const char* name, std::uint64_t& value) {
  const char* v = std::getenv(name);
  if (!v || !*v) return;
  std::uint64_t n = 0;
  for (const char* p = v; *p; ++p) {
    if (*p < '0' || *p > '9') return;
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    // The overflow test comes before the multiply: when n exceeds (UINT64_MAX - digit) / 10, n *
    // 10 + digit would wrap, so the whole value is dropped rather than clamped.
    if (n > (UINT64_MAX - digit) / 10) return;
    n = n * 10 + digit;
  }
  // A result of 0, as from "000", keeps the prior value, like the long overload.
  if (n > 0) value = n;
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
  FromEnv("PELLMARCH_UNPACK_LIMIT", s.unpackLimitBytes);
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
