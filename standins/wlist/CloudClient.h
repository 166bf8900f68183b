// The cloud query's HTTP exchange: one POST to the configured server and its answer. It runs on
// a non-blocking socket and waits on the socket and on a cancel event together, so that another
// thread can end it at any moment and the time-out holds for the whole exchange.
#pragma once

#include <windows.h>

#include <string>

struct CloudServer {
  std::string host;
  std::string port = "80";
  std::string path = "/";
};

// Accepts "http://host[:port][/path]"; false for anything else (other schemes included).
bool ParseServerUrl(const std::wstring& url, CloudServer& server);

enum class CloudResult { kAnswered, kUnreachable, kRefused, kCancelled, kTimedOut };

// POSTs the body and gives back the body of a 200 answer (at most maxAnswer bytes).
CloudResult PostToCloud(const CloudServer& server, const std::string& body, DWORD timeoutMs,
                        HANDLE cancel, size_t maxAnswer, std::string& answer);
