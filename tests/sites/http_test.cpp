#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "HttpClient.h"
#include "PeakMemory.h"
#include "SiteSettings.h"
#include "TestServer.h"

namespace {

// Every host points at loopback, the test CA is trusted and waiting is short.
void UseTestSettings(const std::string& host, long stallSeconds = 2) {
  SiteSettings s;
  s.curseforgeHost = s.wowinterfaceHost = s.codeHost = s.searchEngineHost = host;
  s.extraCaBundle = TestServer::CaFile();
  s.connectTimeoutSeconds = 5;
  s.stallTimeoutSeconds = stallSeconds;
  SetSiteSettings(s);
}

// Starts the server with a short keep-alive, so that the connection this thread's client
// keeps open does not hold up the server's shutdown for long.
void StartQuick(TestServer& srv) {
  srv.server().set_keep_alive_timeout(1);
  srv.Start();
}

// GET /hop/N redirects to /hop/N-1; /hop/0 answers "landed".
void ServeRedirectChain(TestServer& srv) {
  srv.server().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int n = std::stoi(req.matches[1]);
    if (n == 0)
      res.set_content("landed", "text/plain");
    else
      res.set_redirect("/hop/" + std::to_string(n - 1), 302);
  });
}

// A handler that holds the request open until released (or a safety limit passes), so a
// test can watch the client give up on a silent server.
struct Hold {
  std::atomic<bool> released{false};
  void Wait() {
    for (int i = 0; i < 3000 && !released; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
};

}  // namespace

TEST(Fetch, ReturnsBodyAndFinalAddress) {
  TestServer srv;
  srv.Serve("/page", "<p>hello</p>");
  StartQuick(srv);
  UseTestSettings(srv.host());
  FetchResult r = Fetch(srv.url("/page"));
  EXPECT_EQ(r.body, "<p>hello</p>");
  EXPECT_EQ(r.finalUrl, srv.url("/page"));
  EXPECT_EQ(LastReachedUrl(), srv.url("/page"));
}

TEST(Fetch, BodyBytesComeBackUnchanged) {
  const std::string bytes("a\0b\r\n\xff\xfe z", 9);
  TestServer srv;
  srv.Serve("/bin", bytes, "application/octet-stream");
  StartQuick(srv);
  UseTestSettings(srv.host());
  EXPECT_EQ(Fetch(srv.url("/bin")).body, bytes);
}

TEST(Fetch, EmptyAddressMakesNoRequestAndKeepsLastAddress) {
  TestServer srv;
  std::atomic<int> hits{0};
  srv.server().Get("/.*", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("x", "text/plain");
  });
  StartQuick(srv);
  UseTestSettings(srv.host());
  Fetch(srv.url("/before"));
  FetchResult r = Fetch("");
  EXPECT_EQ(r.body, "");
  EXPECT_EQ(r.finalUrl, "");
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(LastReachedUrl(), srv.url("/before"));
}

TEST(Fetch, FollowsUpToTenRedirectsAndRefusesTheEleventh) {
  TestServer srv;
  ServeRedirectChain(srv);
  StartQuick(srv);
  UseTestSettings(srv.host());
  for (int hops : {1, 10}) {
    FetchResult r = Fetch(srv.url("/hop/" + std::to_string(hops)));
    EXPECT_EQ(r.body, "landed") << hops;
    EXPECT_EQ(r.finalUrl, srv.url("/hop/0")) << hops;
    EXPECT_EQ(LastReachedUrl(), srv.url("/hop/0")) << hops;
  }
  EXPECT_THROW(Fetch(srv.url("/hop/11")), FetchError);
}

TEST(Fetch, StatusOutsideTwoHundredsFails) {
  TestServer srv;
  for (int status : {204, 299}) srv.Status("/ok" + std::to_string(status), status, "");
  for (int status : {400, 403, 404, 410, 500, 503}) srv.Status("/s" + std::to_string(status), status);
  StartQuick(srv);
  UseTestSettings(srv.host());
  for (int status : {204, 299}) EXPECT_NO_THROW(Fetch(srv.url("/ok" + std::to_string(status))));
  for (int status : {400, 403, 404, 410, 500, 503}) {
    try {
      Fetch(srv.url("/s" + std::to_string(status)));
      ADD_FAILURE() << "status " << status << " accepted";
    } catch (const FetchError& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(status)), std::string::npos) << e.what();
    }
  }
}

TEST(Fetch, RedirectEndingInErrorStatusFails) {
  TestServer srv;
  srv.Redirect("/moved", "/gone");
  srv.Status("/gone", 404);
  StartQuick(srv);
  UseTestSettings(srv.host());
  EXPECT_THROW(Fetch(srv.url("/moved")), FetchError);
}

TEST(Fetch, OnlyHttpAndHttpsAreReachable) {
  TestServer srv;
  srv.Redirect("/to-file", "file:///etc/passwd");
  StartQuick(srv);
  UseTestSettings(srv.host());
  EXPECT_THROW(Fetch(srv.url("/to-file")), FetchError);
  EXPECT_THROW(Fetch("file:///etc/passwd"), FetchError);
  EXPECT_THROW(Fetch("ftp://" + srv.host() + "/x"), FetchError);
}

TEST(Fetch, ClosedPortFails) {
  std::string address;
  {
    TestServer srv;
    StartQuick(srv);
    address = srv.url("/nobody");
  }
  UseTestSettings("127.0.0.1");
  EXPECT_THROW(Fetch(address), FetchError);
}

TEST(Fetch, SilentServerIsGivenUpAfterTheStallTime) {
  Hold hold;
  TestServer srv;
  srv.server().Get("/silent", [&](const httplib::Request&, httplib::Response& res) {
    hold.Wait();
    res.set_content("late", "text/plain");
  });
  // Headers and a first chunk arrive, then the body stops.
  srv.server().Get("/stops", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
      if (offset == 0) {
        sink.write("first part", 10);
        return true;
      }
      hold.Wait();
      sink.done();
      return true;
    });
  });
  StartQuick(srv);
  UseTestSettings(srv.host(), 1);
  EXPECT_THROW(Fetch(srv.url("/silent")), FetchError);
  EXPECT_THROW(Fetch(srv.url("/stops")), FetchError);
  hold.released = true;
}

// The stall time counts from the last byte that arrived, not an average: a slow trickle
// well within it arrives whole, and the time-out's message says what happened.
TEST(Fetch, TrickleWithinTheStallTimeArrives) {
  Hold hold;
  TestServer srv;
  // A known length, so no chunk framing adds bytes; not a text type, which the server would
  // compress and so hold back until the end.
  srv.server().Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(4, "application/octet-stream", [&](size_t offset, size_t,
                                                                httplib::DataSink& sink) {
      if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      sink.write(&"abcd"[offset], 1);
      return true;
    });
  });
  srv.server().Get("/stops", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
      if (offset == 0) {
        sink.write(std::string(4096, 'x').data(), 4096);
        return true;
      }
      hold.Wait();
      sink.done();
      return true;
    });
  });
  StartQuick(srv);
  UseTestSettings(srv.host(), 3);
  // Below one byte a second on average, which a low-speed limit would give up.
  EXPECT_EQ(Fetch(srv.url("/trickle")).body, "abcd");
  try {
    Fetch(srv.url("/stops"));
    ADD_FAILURE() << "no error";
  } catch (const FetchError& e) {
    EXPECT_NE(std::string(e.what()).find("no data received for 3 seconds"), std::string::npos)
        << e.what();
  }
  hold.released = true;
}

TEST(Fetch, TrustsTheExtraCaBundle) {
  TestServer srv(TestServer::kHttps);
  srv.Serve("/secure", "trusted");
  StartQuick(srv);
  UseTestSettings(srv.host());
  EXPECT_EQ(Fetch(srv.url("/secure")).body, "trusted");
}

TEST(Fetch, RefusesCertificatesOfUnknownAuthorities) {
  {
    TestServer srv(TestServer::kHttpsUnknownCa);
    srv.Serve("/secure", "should not arrive");
    StartQuick(srv);
    UseTestSettings(srv.host());
    try {
      Fetch(srv.url("/secure"));
      ADD_FAILURE() << "unknown authority accepted";
    } catch (const FetchError& e) {
      EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
    }
  }
  {
    // The test CA is no system authority: without the extra bundle it is refused too.
    TestServer srv(TestServer::kHttps);
    srv.Serve("/secure", "should not arrive");
    StartQuick(srv);
    UseTestSettings(srv.host());
    SiteSettings s = CurrentSiteSettings();
    s.extraCaBundle.clear();
    SetSiteSettings(s);
    EXPECT_THROW(Fetch(srv.url("/secure")), FetchError);
  }
}

TEST(Fetch, SendsTheProgramWideUserAgent) {
  TestServer srv;
  std::mutex m;
  std::string seen;
  srv.server().Get("/ua", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(m);
    seen = req.get_header_value("User-Agent");
    res.set_content("ok", "text/plain");
  });
  StartQuick(srv);
  UseTestSettings(srv.host());

  SetHttpUserAgent("first-agent/1.0");
  EXPECT_EQ(HttpUserAgent(), "first-agent/1.0");
  Fetch(srv.url("/ua"));
  {
    std::lock_guard lock(m);
    EXPECT_EQ(seen, "first-agent/1.0");
  }
  // A setting made by another thread reaches this thread's next request.
  std::thread([] { SetHttpUserAgent("second-agent/2.0"); }).join();
  Fetch(srv.url("/ua"));
  std::lock_guard lock(m);
  EXPECT_EQ(seen, "second-agent/2.0");
}

TEST(Fetch, FragmentIsNotSent) {
  TestServer srv;
  std::mutex m;
  std::string path, query;
  srv.server().Get("/frag", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(m);
    path = req.path;
    query = req.get_param_value("x");
    res.set_content("ok", "text/plain");
  });
  StartQuick(srv);
  UseTestSettings(srv.host());
  FetchResult r = Fetch(srv.url("/frag?x=1#changelog"));
  EXPECT_EQ(r.body, "ok");
  {
    std::lock_guard lock(m);
    EXPECT_EQ(path, "/frag");
    EXPECT_EQ(query, "1");
  }
  EXPECT_EQ(Fetch(srv.url("/frag#only")).body, "ok");
  std::lock_guard lock(m);
  EXPECT_EQ(path, "/frag");
}

TEST(Fetch, CompressedBodyComesBackDecoded) {
  static const char kGzip[] =
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff\xb3\xc9\x28\xc9\xcd\xb1\xb3\x29\xc9\x2c\xc9\x49"
      "\xb5\x2b\x48\x4c\xce\x4e\x4d\x51\x28\x48\x4c\x4f\xb5\xd1\x87\x08\xd9\xe8\x83\x15\x00\x00"
      "\xbf\x4f\xcd\xc4\x27\x00\x00\x00";
  TestServer srv;
  std::mutex m;
  std::string accepted;
  srv.server().Get("/gz", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(m);
      accepted = req.get_header_value("Accept-Encoding");
    }
    res.set_header("Content-Encoding", "gzip");
    res.set_content(std::string(kGzip, sizeof kGzip - 1), "text/html");
  });
  StartQuick(srv);
  UseTestSettings(srv.host());
  EXPECT_EQ(Fetch(srv.url("/gz")).body, "<html><title>packed page</title></html>");
  std::lock_guard lock(m);
  EXPECT_NE(accepted.find("gzip"), std::string::npos) << accepted;
}

TEST(Fetch, EachThreadKeepsItsOwnFinalAddress) {
  TestServer srv;
  srv.Redirect("/a", "/a-final");
  srv.Redirect("/b", "/b-final");
  srv.Serve("/a-final", "A");
  srv.Serve("/b-final", "B");
  StartQuick(srv);
  UseTestSettings(srv.host());

  // a fetches, then b fetches, then both read their own last address.
  std::barrier sync(2);
  std::string seenA, seenB, freshThread = "unset";
  std::thread a([&] {
    Fetch(srv.url("/a"));
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    seenA = LastReachedUrl();
  });
  std::thread b([&] {
    freshThread = LastReachedUrl();
    sync.arrive_and_wait();
    Fetch(srv.url("/b"));
    sync.arrive_and_wait();
    seenB = LastReachedUrl();
  });
  a.join();
  b.join();
  EXPECT_EQ(freshThread, "");
  EXPECT_EQ(seenA, srv.url("/a-final"));
  EXPECT_EQ(seenB, srv.url("/b-final"));
}

TEST(Fetch, HandleIsReusedAcrossManyRequests) {
  // Keeps one thread's handle busy with alternating successes and failures: the state of
  // a failed request must not leak into the next one.
  TestServer srv;
  srv.Serve("/ok", "fine");
  srv.Status("/bad", 500);
  ServeRedirectChain(srv);
  StartQuick(srv);
  UseTestSettings(srv.host());
  for (int i = 0; i < 5; ++i) {
    EXPECT_THROW(Fetch(srv.url("/bad")), FetchError);
    EXPECT_THROW(Fetch(srv.url("/hop/11")), FetchError);
    FetchResult r = Fetch(srv.url("/ok"));
    EXPECT_EQ(r.body, "fine");
    EXPECT_EQ(r.finalUrl, srv.url("/ok"));
  }
}

// ---------------------------------------------------------------- bounded answers

namespace {

// An answer that never ends: 64 KiB at a time for as long as the client takes it (up to
// 512 MiB, so that a client without a bound still comes to an end).
void ServeEndless(TestServer& srv, const std::string& path) {
  srv.server().Get(path, [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
          static const std::string chunk(64 << 10, 'x');
          if (offset >= (std::size_t{512} << 20)) {
            sink.done();
            return true;
          }
          return sink.write(chunk.data(), chunk.size());
        });
  });
}

}  // namespace

// Nothing a server sends can fill the memory: a page is at most kPageSizeLimit bytes, and
// an answer over its limit is stopped while it arrives, with or without a stated length,
// also behind a redirect.
TEST(Fetch, AnswersStopAtTheirLimitWhileTheyArrive) {
  TestServer srv;
  const std::size_t limit = kPageSizeLimit;
  srv.server().Get("/exact", [limit](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(limit, 'a'), "application/octet-stream");
  });
  srv.server().Get("/announced", [limit](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(limit + 1, "application/octet-stream",
                             [](size_t, size_t length, httplib::DataSink& sink) {
                               const std::string part(std::min<size_t>(length, 1 << 16), 'b');
                               return sink.write(part.data(), part.size());
                             });
  });
  ServeEndless(srv, "/endless");
  srv.server().Get("/to-endless", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/endless", 302);
  });
  StartQuick(srv);
  UseTestSettings(srv.host());

  EXPECT_EQ(Fetch(srv.url("/exact")).body.size(), limit);
  for (const char* path : {"/announced", "/endless", "/to-endless"}) {
    SCOPED_TRACE(path);
    const PeakMemoryProbe memory;
    try {
      Fetch(srv.url(path));
      ADD_FAILURE() << "no error";
    } catch (const FetchError& e) {
      EXPECT_NE(std::string(e.what()).find("larger than 8388608 bytes"), std::string::npos)
          << e.what();
    }
    // The limit and the string's growth, not the 512 MiB the server would send.
    if (memory.Available()) {
      EXPECT_LT(memory.GrowthMiB(), 96) << path;
    }
  }
}

TEST(FetchInto, HandsOnOnlyASuccessfulBodyWithinItsLimit) {
  TestServer srv;
  ServeEndless(srv, "/endless");
  srv.Serve("/small", "0123456789", "application/octet-stream");
  srv.Status("/broken", 500, std::string(5000, 'e'));
  StartQuick(srv);
  UseTestSettings(srv.host());

  std::string got;
  auto keep = [&got](std::string_view bytes) {
    got.append(bytes);
    return true;
  };
  EXPECT_EQ(FetchInto(srv.url("/small"), 10, keep), srv.url("/small"));
  EXPECT_EQ(got, "0123456789");
  got.clear();
  EXPECT_THROW(FetchInto(srv.url("/small"), 9, keep), FetchError);
  EXPECT_LE(got.size(), 9u);
  got.clear();
  EXPECT_THROW(FetchInto(srv.url("/endless"), 100000, keep), FetchError);
  EXPECT_LE(got.size(), 100000u);
  got.clear();
  // An error page is nobody's content.
  EXPECT_THROW(FetchInto(srv.url("/broken"), 1 << 20, keep), FetchError);
  EXPECT_EQ(got, "");
  // A sink that cannot take a piece (a full disk) ends the transfer as a failure.
  try {
    FetchInto(srv.url("/endless"), 1 << 30, [](std::string_view) { return false; });
    ADD_FAILURE() << "no error";
  } catch (const FetchError& e) {
    EXPECT_NE(std::string(e.what()).find("could not be stored"), std::string::npos) << e.what();
  }
}
