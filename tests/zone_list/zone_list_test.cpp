/*
 * Feeds zone list documents to the reader, mostly from memory and at the end from files, and
 * compares the records it builds. Small helpers assemble the XML, so each test states only the
 * part it is about. The tests cover the numbering across zones, number parsing, missing elements,
 * documents of the wrong shape, limits on length and count, and file encodings. Bad input is never
 * reported as an error here: it gives empty texts, zeros, cut values or an empty list.
 */
#include "zone_list.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "markup.h"
#include "temp_dir.h"

namespace {

// Skips the file and its decoding: the text goes straight into a MarkupReader, which ReadZoneList
// then walks.
std::vector<ZoneRecord> Read(const std::wstring& text) {
  MarkupReader doc;
  doc.SetDoc(text);
  return ReadZoneList(&doc);
}

// The arguments go into the markup as they are, without escaping, so a caller must not pass quotes
// or angle brackets in the id or the name.
std::wstring Server(const std::wstring& id, const std::wstring& name, const std::wstring& children) {
  return L"<Server id=\"" + id + L"\" name=\"" + name + L"\">" + children + L"</Server>";
}

std::wstring Values(const std::wstring& ip, const std::wstring& port) {
  return L"<Ip>" + ip + L"</Ip><Port>" + port + L"</Port><DumpServerIP>d." + ip + L"</DumpServerIP>" +
         L"<DumpServerPort>21</DumpServerPort><DumpCurrentDir>/dump/" + ip + L"</DumpCurrentDir>";
}

std::wstring Document(const std::wstring& zones) {
  return L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<ServerSection><ZoneList>" + zones +
         L"</ZoneList></ServerSection>";
}

TEST(ZoneList, TwoZonesNumberServersAcrossZones) {
  const std::wstring text = Document(
      L"<Zone id=\"3\" name=\"\x7535\x4FE1\">" +
      Server(L"11", L"\x4E00\x533A", L"<UpdateServerId>1</UpdateServerId><UpdateServerId>2</UpdateServerId>" +
                                          Values(L"10.0.0.1", L"7000")) +
      Server(L"12", L"b", L"<UpdateServerId>3</UpdateServerId>" + Values(L"10.0.0.2", L"7001")) +
      L"</Zone><Other/><Zone id=\"4\">" + Server(L"21", L"c", Values(L"10.0.0.3", L"7002")) +
      Server(L"22", L"d", L"<UpdateServerId>2</UpdateServerId><UpdateServerId>1</UpdateServerId>"
                          L"<UpdateServerId>0</UpdateServerId>" +
                              Values(L"game.example", L"07003")) +
      L"</Zone>");
  const std::vector<ZoneRecord> records = Read(text);
  // Stops the test here if the count is wrong, because the loop below uses the same index for both
  // lists.
  ASSERT_EQ(4u, records.size());
  // Numbers run on across zones: the first server of zone 4 is number 3, not 1, and the <Other/>
  // element between the zones counts for nothing. Update ids keep the order of the document,
  // including the 0 in {2, 1, 0}. The port stays a text, so "07003" keeps its leading zero.
  const struct {
    std::uint16_t zone, server, number;
    const wchar_t* name;
    const wchar_t* ip;
    const wchar_t* port;
    std::vector<std::uint16_t> ids;
  } expected[] = {
      {3, 11, 1, L"\x4E00\x533A", L"10.0.0.1", L"7000", {1, 2}},
      {3, 12, 2, L"b", L"10.0.0.2", L"7001", {3}},
      {4, 21, 3, L"c", L"10.0.0.3", L"7002", {}},
      {4, 22, 4, L"d", L"game.example", L"07003", {2, 1, 0}},
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const ZoneRecord& r = records[i];
    EXPECT_EQ(expected[i].zone, r.zoneId);
    EXPECT_EQ(expected[i].server, r.serverId);
    EXPECT_EQ(expected[i].number, r.listNumber);
    EXPECT_EQ(expected[i].number, r.pingSlot);
    EXPECT_EQ(expected[i].name, r.name);
    EXPECT_EQ(expected[i].ip, r.address);
    EXPECT_EQ(expected[i].port, r.port);
    EXPECT_EQ(L"d." + r.address, r.dumpServerAddress);
    EXPECT_EQ(L"21", r.dumpServerPort);
    EXPECT_EQ(L"/dump/" + r.address, r.dumpCurrentDir);
    EXPECT_EQ(expected[i].ids, r.updateServerIds);
  }
}

TEST(ZoneList, NumbersReadAsDecimalCutTo16Bits) {
  // Parsing skips leading blanks, takes one sign and stops at the first character that isn't a
  // digit, so "3 4" gives 3 and "- 5" gives 0. The result keeps its low 16 bits: 70000 - 65536 =
  // 4464, and -70000 + 2 * 65536 = 61072.
  const struct {
    const wchar_t* text;
    std::uint16_t value;
  } cases[] = {
      {L"7", 7},       {L"70000", 4464}, {L"12abc", 12},          {L"abc", 0},        {L"", 0},
      {L"  \t42", 42}, {L"+5", 5},       {L"-1", 0xFFFF},         {L"-70000", 61072}, {L"65535", 65535},
      {L"65536", 0},   {L"- 5", 0},      {L"99999999999999999999", 65535}, {L"3 4", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(c.value, ParseZoneNumber(c.text));
  }
}

// A server without a value element gets an empty text, not the text of the
// element found before it; the elements after it are still found.
TEST(ZoneList, MissingElementsGiveEmptyTexts) {
  // The first server lacks its address and its dump port, each with other elements after it. The
  // other two lack nearly everything and must still become records.
  const std::vector<ZoneRecord> records = Read(Document(
      L"<Zone>" +
      Server(L"1", L"no ip", L"<UpdateServerId>2</UpdateServerId><Port>7000</Port><DumpServerIP>d</DumpServerIP>"
                             L"<DumpCurrentDir>/x</DumpCurrentDir>") +
      L"<Server><Ip>1.2.3.4</Ip></Server><Server/></Zone>"));
  ASSERT_EQ(3u, records.size());
  EXPECT_EQ(L"", records[0].address);
  EXPECT_EQ(L"7000", records[0].port);
  EXPECT_EQ(L"d", records[0].dumpServerAddress);
  EXPECT_EQ(L"", records[0].dumpServerPort);
  EXPECT_EQ(L"/x", records[0].dumpCurrentDir);
  EXPECT_EQ(std::vector<std::uint16_t>{2}, records[0].updateServerIds);
  // No id attributes: zone and server id 0; no name: empty.
  EXPECT_EQ(0, records[1].zoneId);
  EXPECT_EQ(0, records[1].serverId);
  EXPECT_EQ(L"", records[1].name);
  EXPECT_EQ(L"1.2.3.4", records[1].address);
  EXPECT_EQ(L"", records[1].port);
  EXPECT_EQ(L"", records[2].address);
  // Even an empty <Server/> takes a number, so the servers after it don't move up.
  EXPECT_EQ(3, records[2].listNumber);
  EXPECT_TRUE(records[2].updateServerIds.empty());
}

TEST(ZoneList, DocumentsWithoutTheListGiveNoServers) {
  // Each text breaks the path ServerSection, ZoneList, Zone, Server at a different point; a server
  // is found only at its full depth.
  const wchar_t* documents[] = {
      L"",
      L"<ZoneList><Zone><Server/></Zone></ZoneList>",  // no ServerSection
      L"<ServerSection><Zone><Server/></Zone></ServerSection>",  // no ZoneList
      L"<ServerSection><ZoneList><Server/></ZoneList></ServerSection>",  // server outside a zone
  };
  for (const wchar_t* text : documents) {
    EXPECT_TRUE(Read(text).empty());
  }
}

TEST(ZoneList, ServersBeyondTheProbeSlotsGetNoSlot) {
  std::wstring servers;
  // 130 servers are more than there are slots, and the ids equal the list numbers.
  for (int i = 1; i <= 130; ++i) servers += Server(std::to_wstring(i), L"s", Values(L"h", L"1"));
  const std::vector<ZoneRecord> records = Read(Document(L"<Zone id=\"1\">" + servers + L"</Zone>"));
  ASSERT_EQ(130u, records.size());
  // Numbers start at 1, so index 98 holds server 99, the last one with a slot.
  EXPECT_EQ(99, records[98].listNumber);
  EXPECT_EQ(99, records[98].pingSlot);
  for (std::size_t i = 99; i < records.size(); ++i) {
    // The list itself isn't cut: numbering goes on to 130, and only the slot is missing.
    EXPECT_EQ(i + 1, records[i].listNumber);
    EXPECT_EQ(kNoPingSlot, records[i].pingSlot);
  }
}

TEST(ZoneList, HostileLengthsAreCut) {
  // Far longer than the capacities checked below, and made of letters, so as an id it parses to 0.
  const std::wstring huge(100000, L'x');
  std::wstring ids;
  for (int i = 0; i < 1000; ++i) ids += L"<UpdateServerId>1</UpdateServerId>";
  // A name whose cut would fall between the halves of a surrogate pair.
  const std::wstring pairAtEdge = std::wstring(kZoneNameCapacity - 1, L'n') + L"\xD83D\xDE00";
  const std::vector<ZoneRecord> records = Read(Document(
      L"<Zone id=\"" + huge + L"\">" +
      Server(huge, pairAtEdge,
             ids + L"<Ip>" + huge + L"</Ip><Port>" + huge + L"</Port><DumpServerIP>" + huge +
                 L"</DumpServerIP><DumpServerPort>" + huge + L"</DumpServerPort><DumpCurrentDir>" + huge +
                 L"</DumpCurrentDir>") +
      L"</Zone>"));
  ASSERT_EQ(1u, records.size());
  const ZoneRecord& r = records[0];
  EXPECT_EQ(0, r.zoneId);
  // The name has kZoneNameCapacity - 1 letters and then a pair of two units. A cut at the capacity
  // would keep the first half alone, so the whole pair is dropped and the name ends one short of
  // the limit.
  EXPECT_EQ(std::wstring(kZoneNameCapacity - 1, L'n'), r.name);
  // The other texts hold no pairs and fill their capacity exactly.
  EXPECT_EQ(kZoneAddressCapacity, r.address.size());
  EXPECT_EQ(kZonePortCapacity, r.port.size());
  EXPECT_EQ(kZoneAddressCapacity, r.dumpServerAddress.size());
  EXPECT_EQ(kZonePortCapacity, r.dumpServerPort.size());
  EXPECT_EQ(kZoneFolderCapacity, r.dumpCurrentDir.size());
  // Of the 1000 ids only the first kMaxUpdateServerIds are kept; the server itself isn't refused.
  EXPECT_EQ(kMaxUpdateServerIds, r.updateServerIds.size());
}

TEST(ZoneList, LoadsTheFileInItsEncoding) {
  TempDir dir(L"zone");
  // GB2312-declared file, read in the ANSI code page; UTF-8 file with a BOM.
  // The name is whole characters in code page 936 ("你好") as in 1252 (four
  // letters): the test holds in either.
  const std::string ansi = "<?xml version=\"1.0\" encoding=\"gb2312\"?><ServerSection><ZoneList><Zone id=\"1\">"
                           "<Server id=\"2\" name=\"\xC4\xE3\xBA\xC3\"><Ip>1.1.1.1</Ip></Server></Zone></ZoneList>"
                           "</ServerSection>";
  ASSERT_TRUE(WriteFileBytes(dir / L"ansi.xml", ansi));
  std::vector<ZoneRecord> records = LoadZoneListFile(dir / L"ansi.xml");
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(2, records[0].serverId);
  EXPECT_EQ(L"1.1.1.1", records[0].address);
  // The expected name depends on the machine's code page: the four bytes are two characters in 936
  // and are taken here as four in any other.
  EXPECT_EQ(GetACP() == 936 ? std::wstring(L"\x4F60\x597D") : std::wstring(L"\x00C4\x00E3\x00BA\x00C3"),
            records[0].name);

  // This file has no XML declaration, so only the BOM marks it as UTF-8. The name's three bytes E4
  // B8 80 are the single character U+4E00.
  ASSERT_TRUE(WriteFileBytes(dir / L"utf8.xml",
                             "\xEF\xBB\xBF<ServerSection><ZoneList><Zone><Server name=\"\xE4\xB8\x80\"/>"
                             "</Zone></ZoneList></ServerSection>"));
  records = LoadZoneListFile(dir / L"utf8.xml");
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(L"\x4E00", records[0].name);

  // Missing or damaged files give no servers (the launcher then shows an empty tree).
  EXPECT_TRUE(LoadZoneListFile(dir / L"missing.xml").empty());
  // The text ends inside <Ip>, after a complete server id. No half-filled record may come out of
  // it.
  ASSERT_TRUE(WriteFileBytes(dir / L"cut.xml", "<ServerSection><ZoneList><Zone><Server id=\"1\"><Ip>1"));
  EXPECT_TRUE(LoadZoneListFile(dir / L"cut.xml").empty());
}

}  // namespace
