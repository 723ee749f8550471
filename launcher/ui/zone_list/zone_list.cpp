#include "zone_list.h"

#include <cwctype>
#include <utility>

#include "logger.h"
#include "markup.h"

namespace {

// The text cut to `capacity` characters, never between the two halves of a
// surrogate pair.
std::wstring CutText(std::wstring text, std::size_t capacity) {
  if (text.size() > capacity) {
    std::size_t length = capacity;
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
    text.resize(length);
  }
  return text;
}

// The text of the next child element named `name`; empty when there is none,
// and the position then stays where it was.
std::wstring ReadChildText(MarkupReader* document, const wchar_t* name, std::size_t capacity) {
  if (!document->FindElem(name)) return std::wstring();
  return CutText(document->GetData(), capacity);
}

// Reads the Server element at the current position; the position is inside
// the Zone element before and after.
ZoneRecord ReadServer(MarkupReader* document, std::uint16_t zoneId) {
  ZoneRecord record;
  record.zoneId = zoneId;
  record.serverId = ParseZoneNumber(document->GetAttrib(L"id"));
  record.name = CutText(document->GetAttrib(L"name"), kZoneNameCapacity);
  document->IntoElem();
  while (document->FindElem(L"UpdateServerId")) {
    if (record.updateServerIds.size() < kMaxUpdateServerIds) {
      record.updateServerIds.push_back(ParseZoneNumber(document->GetData()));
    }
  }
  record.address = ReadChildText(document, L"Ip", kZoneAddressCapacity);
  record.port = ReadChildText(document, L"Port", kZonePortCapacity);
  record.dumpServerAddress = ReadChildText(document, L"DumpServerIP", kZoneAddressCapacity);
  record.dumpServerPort = ReadChildText(document, L"DumpServerPort", kZonePortCapacity);
  record.dumpCurrentDir = ReadChildText(document, L"DumpCurrentDir", kZoneFolderCapacity);
  document->OutOfElem();
  return record;
}

}  // namespace

std::uint16_t ParseZoneNumber(const std::wstring& text) {
  std::size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  // Only the low 16 bits are kept, so the digits are summed modulo 2^16.
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = (value * 10 + static_cast<std::uint32_t>(text[i] - L'0')) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(negative ? 0x10000 - value : value);
}

std::vector<ZoneRecord> ReadZoneList(MarkupReader* document) {
  std::vector<ZoneRecord> records;
  document->ResetPos();
  if (!document->FindElem(L"ServerSection") || !document->IntoElem()) return records;
  if (!document->FindElem(L"ZoneList") || !document->IntoElem()) return records;
  std::uint32_t listNumber = 1;
  while (document->FindElem(L"Zone")) {
    const std::uint16_t zoneId = ParseZoneNumber(document->GetAttrib(L"id"));
    document->IntoElem();
    while (document->FindElem(L"Server")) {
      if (listNumber > kMaxZoneServers) return records;
      ZoneRecord record = ReadServer(document, zoneId);
      record.listNumber = static_cast<std::uint16_t>(listNumber);
      record.pingSlot = listNumber < kPingSlotCount ? static_cast<std::uint16_t>(listNumber) : kNoPingSlot;
      records.push_back(std::move(record));
      ++listNumber;
    }
    document->OutOfElem();
  }
  return records;
}

std::vector<ZoneRecord> LoadZoneListFile(const std::wstring& path) {
  MarkupReader document;
  if (!document.Load(path)) {
    LogInfo() << L"init zone list file not exist, filename : " << path;
    return {};
  }
  return ReadZoneList(&document);
}
