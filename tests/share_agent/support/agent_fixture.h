// Setting up a share agent for tests: a base directory with selvant.ini and a
// crypt.dll stand-in, the agent made by Selvant.dll's export, a sink that
// records its calls, a watcher of the stand-in encryptor, and all of it
// together with a scripted share server.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "crypt_standin_events.h"
#include "scripted_share_server.h"
#include "selvant_interface.h"
#include "temp_dir.h"

// selvant.ini as sections of key/value lines, written in order.
class IniBuilder {
 public:
  // Adds the key, or replaces its value when the section has it already.
  IniBuilder& Set(const std::string& section, const std::string& key, const std::string& value);
  IniBuilder& SetScrambled(const std::string& section, const std::string& key,
                           const std::string& clear);
  std::string Text() const;

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> m_sections;
};

// The usual settings of an agent that talks to a server on `port`: host
// 127.0.0.1, mkurl "http://share.test/s", id 7, overdue 2, two channels with
// owners "alpha" and "beta", markers "SHARE_OK" and "SHARE_ERR".
IniBuilder StandardIni(std::uint16_t port);

enum class CryptVariant { kStandard, kMissing, kWithoutFactory, kReturnsNone };

// A base directory: selvant.ini and the chosen crypt.dll stand-in.
class AgentDirectory {
 public:
  explicit AgentDirectory(const IniBuilder& ini, CryptVariant crypt = CryptVariant::kStandard);
  // Without trailing separator, in the ANSI code page.
  const std::string& path() const { return m_path; }
  std::string CryptPath() const { return m_path + "\\crypt.dll"; }

 private:
  TempDir m_dir;
  std::string m_path;
};

struct SinkCall {
  int slot;  // 0 share link, 1 query, 2 submit
  int result;
  std::string text;
  int length;
};

class RecordingSink : public ISelvantSink {
 public:
  // What every slot returns to the agent, which hands it on to its caller.
  static constexpr int kReturnBase = 500;

  int SELVANT_THISCALL OnShareUrl(int result, const char* text, int length) override;
  int SELVANT_THISCALL OnQueryResult(int result, const char* text, int length) override;
  int SELVANT_THISCALL OnSubmitResult(int result, const char* text, int length) override;

  std::vector<SinkCall> calls;
  const SinkCall& last() const { return calls.back(); }

 private:
  int Record(int slot, int result, const char* text, int length);
};

// Collects the events of one loaded crypt.dll stand-in. Must outlive the agent
// that loaded it, since the module reports its own unloading.
class CryptWatcher {
 public:
  // Attaches to the stand-in loaded from `cryptPath`; false when not loaded.
  bool Attach(const std::string& cryptPath);
  std::vector<CryptStandinEvent> events;
  std::vector<CryptStandinEvent> OfKind(int kind) const;

 private:
  static void OnEvent(const CryptStandinEvent* event, void* context);
};

struct AgentDeleter {
  void operator()(ISelvant* agent) const {
    if (agent != nullptr) agent->Release();
  }
};
using AgentPtr = std::unique_ptr<ISelvant, AgentDeleter>;

// CreateSelvant from Selvant.dll beside the test program.
ISelvant* CreateAgentFromLibrary(const std::string& baseDirectory);
AgentPtr MakeAgent(const AgentDirectory& directory);

// A scripted server, a base directory with the standard settings for it (after
// `adjust`), and an agent that reports to `sink`. Members end in reverse
// order: the agent first, the watcher last.
struct AgentWithServer {
  explicit AgentWithServer(std::vector<ConnectionScript> scripts = {},
                           const std::function<void(IniBuilder&)>& adjust = nullptr);
  static IniBuilder Ini(std::uint16_t port, const std::function<void(IniBuilder&)>& adjust);

  CryptWatcher watcher;
  ScriptedShareServer server;
  AgentDirectory directory;
  RecordingSink sink;
  AgentPtr agent;
};
