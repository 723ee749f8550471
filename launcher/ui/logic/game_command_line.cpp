/*
 * Turns a server record and the launcher's settings into one command line.
 * GameCommandLineInputsFor gathers the values, and BuildGameCommandLine joins them in a fixed
 * order, passing each through AppendArgument, which writes it plain, quotes it or refuses it. The
 * pass-through text is the exception: it is appended unchecked, and RemoveBackDownloadSwitch must
 * have run on it beforehand. One refusal empties the whole line, so a partial command is never
 * returned.
 */
#include "game_command_line.h"

#include "server_files.h"
#include "zone_record.h"

const wchar_t kGameRelativePath[] = L"System\\Pelmora.exe";

// A refused character wins over a blank wherever it stands, since the scan returns at once. Tabs
// and line breaks fall below 0x20 and are refused; an empty value is Plain.
ArgumentValueForm ClassifyArgumentValue(const std::wstring& value) {
  bool blank = false;
  for (const wchar_t c : value) {
    if (c == L'"' || c < 0x20 || c == 0x7F) return ArgumentValueForm::Refused;
    if (c == L' ') blank = true;
  }
  return blank ? ArgumentValueForm::Quoted : ArgumentValueForm::Plain;
}

// A refusal returns before anything is appended, so `line` is then unchanged.
bool AppendArgument(std::wstring& line, const std::wstring& prefix, const std::wstring& value) {
  switch (ClassifyArgumentValue(value)) {
    case ArgumentValueForm::Refused:
      return false;
    case ArgumentValueForm::Plain:
      line += prefix;
      line += value;
      return true;
    case ArgumentValueForm::Quoted:
      break;
  }
  // Backslashes count as text unless a quote follows them; before the
  // closing quote each one is doubled so that the quote still ends the value.
  std::size_t trailing = 0;
  while (trailing < value.size() && value[value.size() - 1 - trailing] == L'\\') ++trailing;
  line += prefix;
  line += L'"';
  line += value;
  line.append(trailing, L'\\');
  line += L'"';
  return true;
}

void RemoveBackDownloadSwitch(std::wstring& passThroughArgs) {
  static const std::wstring kSwitch = L"-backdownload";
  // A switch is dropped as soon as the kept text ends in it, so one that
  // closes only when another is removed from its middle
  // ("-back-backdownloaddownload") goes too.
  std::wstring kept;
  kept.reserve(passThroughArgs.size());
  for (const wchar_t c : passThroughArgs) {
    kept += c;
    if (kept.size() >= kSwitch.size() &&
        kept.compare(kept.size() - kSwitch.size(), kSwitch.size(), kSwitch) == 0) {
      // In "-back-backdownloaddownload" the first match leaves "-back"; the next eight characters
      // complete the switch again, and nothing remains. Blanks around a switch stay.
      kept.resize(kept.size() - kSwitch.size());
    }
  }
  passThroughArgs.swap(kept);
}

bool BuildResourceAddressList(const std::vector<std::uint16_t>& updateServerIds,
                              const std::wstring& lastResVersionNum, std::wstring& list,
                              std::wstring& refusedArgument) {
  list.clear();
  std::uint32_t number = 0;
  for (const std::uint16_t id : updateServerIds) {
    std::wstring base;
    if (!GetResourceBaseUrl(id, base)) continue;  // ids of 4 or more have no base
    const std::wstring prefix = L"-resurl" + std::to_wstring(number) + L"=";
    if (!AppendArgument(list, prefix, base + lastResVersionNum + L"\\")) {
      refusedArgument = prefix;
      return false;
    }
    list += L' ';
    // Counts only ids that have a base: the ids 0, 7, 2 give -resurl0 and -resurl1, not -resurl2.
    ++number;
  }
  return true;
}

GameCommandLineInputs GameCommandLineInputsFor(const ZoneRecord& record, const std::wstring& installRoot,
                                               const std::wstring& proxyAddress, std::int32_t proxyPort,
                                               const std::wstring& lastResVersionNum,
                                               const std::wstring& passThroughArgs) {
  GameCommandLineInputs inputs;
  // Joined without a separator, so installRoot must already end in a backslash.
  inputs.gamePath = installRoot + kGameRelativePath;
  inputs.serverName = record.name;
  inputs.serverAddress = record.address;
  inputs.serverPort = record.port;
  inputs.proxyAddress = proxyAddress;
  inputs.proxyPort = proxyPort;
  inputs.updateServerIds = record.updateServerIds;
  inputs.lastResVersionNum = lastResVersionNum;
  inputs.passThroughArgs = passThroughArgs;
  return inputs;
}

GameCommandLine BuildGameCommandLine(const GameCommandLineInputs& inputs) {
  GameCommandLine result;
  std::wstring& line = result.line;
  const auto refuse = [&result](const wchar_t* argument) {
    result.error = ERROR_INVALID_PARAMETER;
    result.refusedArgument = argument;
    result.line.clear();
    return result;
  };
  if (!AppendArgument(line, L"", inputs.gamePath)) return refuse(L"");
  line += L" -updated ";
  if (!AppendArgument(line, L"-zone=", inputs.serverName)) return refuse(L"-zone=");
  line += L' ';
  if (!AppendArgument(line, L"-host=", inputs.serverAddress + L":" + inputs.serverPort)) return refuse(L"-host=");
  line += L' ';
  // Address and port are checked as one value. Without a proxy the defaults give "-proxy=:-1", so
  // the argument is present either way.
  if (!AppendArgument(line, L"-proxy=", inputs.proxyAddress + L":" + std::to_wstring(inputs.proxyPort))) {
    return refuse(L"-proxy=");
  }
  line += L' ';
  std::wstring resourceList;
  if (!BuildResourceAddressList(inputs.updateServerIds, inputs.lastResVersionNum, resourceList,
                                result.refusedArgument)) {
    // Copied first because `refuse` assigns to the very string that the pointer would otherwise
    // point into.
    const std::wstring argument = result.refusedArgument;
    return refuse(argument.c_str());
  }
  line += resourceList;
  line += L' ';
  line += inputs.passThroughArgs;
  // 32766 characters still pass and 32767 fail. `line` refers to result.line, so clearing it
  // empties the returned line too.
  if (line.size() > kMaxGameCommandLineLength) {
    result.error = ERROR_FILENAME_EXCED_RANGE;
    line.clear();
  }
  return result;
}
