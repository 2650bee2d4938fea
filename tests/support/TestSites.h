#pragma once
// Site settings for tests whose sites are loopback test servers: the test CA is trusted and
// a silent server is given up after a few seconds. The caller sets the hosts it serves.
#include "SiteSettings.h"
#include "TestServer.h"

inline SiteSettings LoopbackSiteSettings(SiteSettings base = {}) {
  base.extraCaBundle = TestServer::CaFile();
  base.connectTimeoutSeconds = 5;
  base.stallTimeoutSeconds = 5;
  return base;
}
