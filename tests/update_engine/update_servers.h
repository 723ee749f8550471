// What the host script around the end-to-end tests provides: four nginx
// hosts on loopback with generated update trees, a port that refuses
// connections, the published files and nginx's access log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LoggedRequest {
  std::uint16_t port = 0;
  std::string uri;  // decoded, as nginx logs it: bytes outside ASCII and "\" as \xHH
  int status = 0;
  std::string range;  // "-" when the request had none
};

class UpdateServers {
 public:
  // Reads the environment that run_with_update_servers.sh sets.
  UpdateServers();
  bool ready() const { return ports_.size() == 5 && !release_.empty(); }

  // NoBase: the id has no base in the table.
  enum Host { A = 0, B = 1, C = 2, D = 3, Closed = 4, NoBase = 5 };
  std::uint16_t port(Host host) const { return ports_[host]; }
  // Points the launcher's server table at a scenario's tree: update-server
  // id 1 at `first` (A unless a test moves it), id 2 at `second` (B), id 3 at
  // `third` (none); resource bases of ids 1, 2 and 3 at C, D and C.
  void UseScenario(const std::string& scenario, Host first = A, Host second = B, Host third = NoBase);
  // The same with update-server ids 1 and 2 both at a test's own server on
  // loopback, which serves the scenario's paths on `port`.
  void UseScenarioThrough(const std::string& scenario, std::uint16_t port);
  // The published file of a scenario (relative path with "/" or "\").
  std::wstring ReleaseFile(const std::string& scenario, const std::wstring& relative) const;

  // Requests nginx logged after the mark, for one scenario's tree.
  std::size_t LogMark() const;
  std::vector<LoggedRequest> RequestsSince(std::size_t mark, const std::string& scenario) const;

 private:
  std::vector<std::uint16_t> ports_;
  std::wstring release_;
  std::wstring log_;
  std::wstring bases_[10];
  const wchar_t* basePointers_[10] = {};
};
