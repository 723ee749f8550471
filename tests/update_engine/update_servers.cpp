/*
 * Points the launcher's global server table at loopback URLs for one scenario and reads back the
 * requests that scenario caused. A log mark taken before an action is a byte offset, passed back
 * afterwards to parse just the later lines. The global table refers to strings held in this
 * object, so the object must outlive its use.
 */
#include "update_servers.h"

#include <windows.h>

#include <sstream>

#include "environment_value.h"
#include "file_bytes.h"
#include "server_files.h"

namespace {

// Widens byte by byte, which is right for ASCII names only.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

UpdateServers::UpdateServers() {
  // List order matters: the Host values index the parsed ports.
  std::wstringstream ports(Environment(L"UPDATE_E2E_PORTS"));
  std::wstring port;
  while (std::getline(ports, port, L',')) ports_.push_back(static_cast<std::uint16_t>(std::stoul(port)));
  release_ = Environment(L"UPDATE_E2E_RELEASE");
  log_ = Environment(L"UPDATE_E2E_LOG");
}

void UpdateServers::UseScenario(const std::string& scenario, Host first, Host second, Host third) {
  auto host = [&](Host h) { return L"http://127.0.0.1:" + std::to_wstring(port(h)) + L"/" + Wide(scenario); };
  // Drops bases of an earlier scenario; unused slots become empty strings, not null pointers.
  for (std::wstring& base : bases_) base.clear();
  bases_[3] = host(first) + L"/vokl_mini/exefile";
  bases_[4] = host(second) + L"/vokl_mini/exefile";
  bases_[7] = host(C) + L"/vokl_mini/";
  bases_[8] = host(D) + L"/vokl_mini/";
  if (third != NoBase) {
    bases_[5] = host(third) + L"/vokl_mini/exefile";
    bases_[9] = host(C) + L"/vokl_mini/";
  }
  for (int i = 0; i < 10; ++i) basePointers_[i] = bases_[i].c_str();
  g_serverBaseUrls = basePointers_;
}

void UpdateServers::UseScenarioThrough(const std::string& scenario, std::uint16_t port) {
  UseScenario(scenario);
  bases_[3] = bases_[4] = L"http://127.0.0.1:" + std::to_wstring(port) + L"/" + Wide(scenario) + L"/vokl_mini/exefile";
  // Assigning may move a string's buffer, so the pointers are taken again.
  for (int i = 0; i < 10; ++i) basePointers_[i] = bases_[i].c_str();
}

std::wstring UpdateServers::ReleaseFile(const std::string& scenario, const std::wstring& relative) const {
  std::wstring path = release_ + Wide(scenario) + L"\\" + relative;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

std::size_t UpdateServers::LogMark() const { return ReadFileBytes(log_).size(); }

std::vector<LoggedRequest> UpdateServers::RequestsSince(std::size_t mark, const std::string& scenario) const {
  const std::string bytes = ReadFileBytes(log_);
  std::istringstream lines(bytes.size() > mark ? bytes.substr(mark) : std::string());
  std::vector<LoggedRequest> requests;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    LoggedRequest request;
    fields >> request.port >> request.status >> request.range;
    std::getline(fields >> std::ws, request.uri);
    // The closing slash keeps scenario "a" from matching "/ab/file".
    if (request.uri.compare(0, scenario.size() + 2, "/" + scenario + "/") == 0) requests.push_back(request);
  }
  return requests;
}
