#include "agent_fixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "file_bytes.h"
#include "test_scrambler.h"

namespace {

// Allows two bytes per UTF-16 unit, enough for single- and double-byte code pages. The length is
// passed explicitly, so no terminator is counted, and a failed conversion or empty input gives an
// empty string.
std::string Narrow(const std::wstring& text) {
  std::string out(text.size() * 2 + 1, '\0');
  int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                   &out[0], static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(length > 0 ? length : 0);
  return out;
}

std::wstring Widen(const std::string& text) {
  std::wstring out(text.size() + 1, L'\0');
  int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &out[0],
                                   static_cast<int>(out.size()));
  out.resize(length > 0 ? length : 0);
  return out;
}

// Keeps the trailing separator, so a file name can be appended directly. With no separator in the
// path, find_last_of gives npos, npos + 1 wraps to 0 and the result is empty.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// Null means that no file is to be copied, which is how the missing variant leaves the directory
// without a crypt.dll.
const wchar_t* StandinFile(CryptVariant variant) {
  switch (variant) {
    case CryptVariant::kStandard: return L"crypt.dll";
    case CryptVariant::kWithoutFactory: return L"crypt_without_factory.dll";
    case CryptVariant::kReturnsNone: return L"crypt_returns_none.dll";
    case CryptVariant::kMissing: break;
  }
  return nullptr;
}

}  // namespace

IniBuilder& IniBuilder::Set(const std::string& section, const std::string& key,
                            const std::string& value) {
  const std::string line = key + "=" + value;
  for (auto& entry : m_sections) {
    if (entry.first != section) continue;
    for (auto& existing : entry.second) {
      // Compares the key together with its equals sign, so that setting "num" cannot replace a
      // line such as "number=3".
      if (existing.compare(0, key.size() + 1, key + "=") == 0) {
        existing = line;
        return *this;
      }
    }
    entry.second.push_back(line);
    return *this;
  }
  m_sections.push_back({section, {line}});
  return *this;
}

IniBuilder& IniBuilder::SetScrambled(const std::string& section, const std::string& key,
                                     const std::string& clear) {
  // The second argument is the sum of both lengths: for key "id" and value "7" it is 3. Changing
  // either length changes it, so a scrambled value cannot be moved to a key of another length.
  return Set(section, key, ScrambleSetting(clear, static_cast<std::uint32_t>(key.size() + clear.size())));
}

std::string IniBuilder::Text() const {
  std::string text;
  for (const auto& section : m_sections) {
    text += "[" + section.first + "]\r\n";
    for (const auto& line : section.second) text += line + "\r\n";
  }
  return text;
}

IniBuilder StandardIni(std::uint16_t port) {
  IniBuilder ini;
  ini.Set("server", "host", "127.0.0.1")
      .Set("server", "mkurl", "http://share.test/s")
      .SetScrambled("server", "id", "7")
      .SetScrambled("server", "port", std::to_string(port))
      .SetScrambled("server", "overdue", "2")
      .SetScrambled("server", "interval", "600")
      .Set("weibo", "pok", "SHARE_OK")
      .Set("weibo", "perr", "SHARE_ERR")
      .SetScrambled("weibo", "num", "2")
      .SetScrambled("wb1", "owner", "alpha")
      .Set("wb1", "kerr", "ALPHA_ERR")
      .SetScrambled("wb2", "owner", "beta");
  return ini;
}

AgentDirectory::AgentDirectory(const IniBuilder& ini, CryptVariant crypt) : m_dir(L"selvant") {
  std::wstring folder = m_dir.path();
  // Drops the last character, the separator that ends the folder path, because path() promises
  // none and CryptPath adds its own.
  m_path = Narrow(folder.substr(0, folder.size() - 1));
  EXPECT_TRUE(WriteFileBytes(m_dir / L"selvant.ini", ini.Text()));
  if (const wchar_t* standin = StandinFile(crypt)) {
    // Whatever the variant's file is called, the copy is named crypt.dll.
    EXPECT_TRUE(CopyFileW((ProgramFolder() + standin).c_str(), (m_dir / L"crypt.dll").c_str(), FALSE))
        << "stand-in missing beside the test program";
  }
}

int RecordingSink::Record(int slot, int result, const char* text, int length) {
  // A null text is stored as an empty string, as std::string must not be built from null. The
  // length is kept as the agent passed it, so tests can check it separately.
  calls.push_back({slot, result, text != nullptr ? std::string(text) : std::string(), length});
  // A different value per slot, 500 to 502, shows which callback's return value the agent handed
  // on.
  return kReturnBase + slot;
}

int RecordingSink::OnShareUrl(int result, const char* text, int length) {
  return Record(0, result, text, length);
}
int RecordingSink::OnQueryResult(int result, const char* text, int length) {
  return Record(1, result, text, length);
}
int RecordingSink::OnSubmitResult(int result, const char* text, int length) {
  return Record(2, result, text, length);
}

bool CryptWatcher::Attach(const std::string& cryptPath) {
  HMODULE module = GetModuleHandleW(Widen(cryptPath).c_str());
  if (module == nullptr) return false;
  auto setObserver = reinterpret_cast<CryptStandinSetObserverFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "CryptStandinSetObserver")));
  if (setObserver == nullptr) return false;
  setObserver(&CryptWatcher::OnEvent, this);
  return true;
}

void CryptWatcher::OnEvent(const CryptStandinEvent* event, void* context) {
  // The context is the watcher given to setObserver. The event is copied, so the list does not
  // depend on the caller's object.
  static_cast<CryptWatcher*>(context)->events.push_back(*event);
}

std::vector<CryptStandinEvent> CryptWatcher::OfKind(int kind) const {
  std::vector<CryptStandinEvent> found;
  for (const auto& event : events)
    if (event.kind == kind) found.push_back(event);
  return found;
}

ISelvant* CreateAgentFromLibrary(const std::string& baseDirectory) {
  // Loaded on the first call and kept for the whole run. A failed load is remembered too, so every
  // later call also adds a failure and returns null.
  static HMODULE library = LoadLibraryW((ProgramFolder() + L"Selvant.dll").c_str());
  if (library == nullptr) {
    ADD_FAILURE() << "Selvant.dll not found beside the test program";
    return nullptr;
  }
  using CreateFunction = ISelvant* (*)(const char*);
  auto create = reinterpret_cast<CreateFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "CreateSelvant")));
  if (create == nullptr) {
    ADD_FAILURE() << "CreateSelvant not exported";
    return nullptr;
  }
  return create(baseDirectory.c_str());
}

AgentPtr MakeAgent(const AgentDirectory& directory) {
  return AgentPtr(CreateAgentFromLibrary(directory.path()));
}

AgentWithServer::AgentWithServer(std::vector<ConnectionScript> scripts,
                                 const std::function<void(IniBuilder&)>& adjust)
    : server(std::move(scripts)), directory(Ini(server.port(), adjust)), agent(MakeAgent(directory)) {
  // MakeAgent can return null after recording a failure, so the sink is set only on an agent that
  // exists.
  if (agent != nullptr) agent->SetSink(&sink);
}

IniBuilder AgentWithServer::Ini(std::uint16_t port, const std::function<void(IniBuilder&)>& adjust) {
  IniBuilder ini = StandardIni(port);
  // Runs after the standard settings, so its values replace them. The default nullptr makes an
  // empty function, which must not be called.
  if (adjust) adjust(ini);
  return ini;
}
