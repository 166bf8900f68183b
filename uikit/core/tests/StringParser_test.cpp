// The language table: the sample tables in their three encodings, the entry rules, and the
// report of a missing key on channel 1 of the error sink.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FCStringParser.h"
#include "Samples.h"

using uikittest::SamplePath;
using uikittest::Wide;

namespace {

// False when the file can't be parsed or the table refuses the tree; the second step is skipped if
// the first fails. The tree is destroyed on return while callers go on reading the table, so the
// table must not depend on the tree's memory.
bool LoadTable(FCStringParser* table, const std::wstring& path) {
  FCAttrTreePtr tree(CreateAttrTree());
  return tree->Load(FC_ATTRTREE_FILE, path.c_str()) && table->Load(tree.get());
}

// A null _bstr_t has length 0 and becomes an empty string, so these tests treat null and empty
// texts alike.
std::wstring Text(const _bstr_t& text) { return std::wstring(text, text.length()); }

// Records the reports it receives; answers with `reply` when set.
struct Recorder {
  // Holds copies of the strings, so the tests can read them after the callback has returned,
  // whatever becomes of the sender's buffers.
  struct Report {
    int channel;
    std::wstring text;
    std::wstring id;
  };
  std::vector<Report> reports;
  std::wstring reply;
  // Takes precedence over reply and writes the buffer to its last character, leaving no
  // terminator.
  bool fillWholeReply = false;

  // Static, so that it fits the sink's callback type; the recorder arrives as userData. It reads
  // arguments as a FCStringMissReport without looking at the channel, so it may be hooked up only
  // where missing strings are the reports that arrive.
  static void CALLBACK Callback(int channel, LPCWSTR text, void* arguments, void* userData) {
    Recorder* self = static_cast<Recorder*>(userData);
    FCStringMissReport* report = static_cast<FCStringMissReport*>(arguments);
    self->reports.push_back({channel, text, report->pszId});
    // Must run before the reply is written, as it checks the state in which the buffer was handed
    // over.
    for (WCHAR c : report->szReply) EXPECT_EQ(c, L'\0') << "the reply buffer starts zeroed";
    if (self->fillWholeReply)
      for (WCHAR& c : report->szReply) c = L'R';  // no terminator at all
    else
      wcscpy(report->szReply, self->reply.c_str());
  }
};

}  // namespace

// One set of expectations for three files, so a difference between encodings shows up as a wrong
// text or a wrong count.
TEST(StringParser, ReadsTheChineseTableInEveryEncoding) {
  for (const wchar_t* file : {L"LanguageString.xml", L"LanguageString.bom.xml", L"LanguageString.gbk.xml"}) {
    FCStringParser table;
    ASSERT_TRUE(LoadTable(&table, SamplePath(L"full/skin/Default/2052/") + file)) << file;
    const struct {
      const wchar_t* id;
      const char* text;
    } cases[] = {
        {L"Menu.Scan", "扫描"},      // "value" attribute
        {L"menu.scan", "快速扫描"},  // differs only in case: another key
        {L"Menu.Setting", "设置"},   // element text, no "value"
        {L"Edge.Both", "属性"},      // "value" wins over the element text
        {L"Edge.Repeated", "第二"},  // a later entry replaces an earlier one
    };
    for (const auto& c : cases) EXPECT_EQ(Text(table.GetString(c.id)), Wide(c.text)) << file << " " << c.id;
    // The repeated id counts once, because its later entry overwrites the earlier one instead of
    // adding to the table.
    EXPECT_EQ(table.GetCount(), 21u) << file << ": nineteen keys and two edge entries; none without id";
  }
}

TEST(StringParser, LaterLoadsReplaceEqualIds) {
  FCStringParser table;
  ASSERT_TRUE(LoadTable(&table, SamplePath(L"full/skin/Default/2052/LanguageString.xml")));
  // The second load merges into the table without clearing it: Menu.Help takes the custom value,
  // while Menu.About keeps the one from the first file.
  ASSERT_TRUE(LoadTable(&table, SamplePath(L"full/custom/C1/c/LanguageString.xml")));
  EXPECT_EQ(Text(table.GetString(L"Menu.Help")), Wide("帮助（自定义）"));
  EXPECT_EQ(Text(table.GetString(L"Menu.About")), Wide("关于"));
  EXPECT_FALSE(table.Load(nullptr));
  FCAttrTreePtr empty(CreateAttrTree());
  EXPECT_FALSE(table.Load(empty.get())) << "a tree without root";
  EXPECT_EQ(Text(table.GetString(L"Menu.About")), Wide("关于")) << "a failed load changes nothing";
}

TEST(StringParser, MissingKeysAreReportedOnChannelOne) {
  // Sink and recorder are declared before the table that uses them, so they are destroyed after
  // it.
  FCSkinUIErrorSink sink;
  Recorder recorder;
  sink.SetCallback(&Recorder::Callback, &recorder);
  FCStringParser table(&sink);
  table.SetString(L"Known", L"known");

  EXPECT_EQ(Text(table.GetString(L"Missing")), L"") << "the channel is not enabled";
  EXPECT_TRUE(recorder.reports.empty());

  sink.EnableChannel(FC_SKINUI_ERROR_MISSING_STRING, TRUE);
  EXPECT_EQ(Text(table.GetString(L"Known")), L"known");
  EXPECT_TRUE(recorder.reports.empty()) << "hits are not reported";
  EXPECT_EQ(Text(table.GetString(L"Missing")), L"");
  recorder.reply = L"replacement";
  // Stored as "Known", so asking for "known" is a miss and takes the reply path.
  EXPECT_EQ(Text(table.GetString(L"known")), L"replacement") << "the callback's reply is the text";
  // Two misses were reported since the channel was enabled; the earlier miss and the hit on
  // "Known" added nothing.
  ASSERT_EQ(recorder.reports.size(), 2u);
  for (const auto& report : recorder.reports) {
    EXPECT_EQ(report.channel, FC_SKINUI_ERROR_MISSING_STRING);
    EXPECT_EQ(report.text, L"Error in FCStringParser::ParseString(const _bstr_t&);");
  }
  EXPECT_EQ(recorder.reports[0].id, L"Missing");
  EXPECT_EQ(recorder.reports[1].id, L"known");

  // A reply that fills the whole buffer is cut at its last character.
  recorder.fillWholeReply = true;
  // The callback fills the buffer with kReplyLength letters and the text comes back one shorter:
  // the last place is given up for the terminator, which keeps the read inside the buffer.
  EXPECT_EQ(Text(table.GetString(L"Other")), std::wstring(FCStringMissReport::kReplyLength - 1, L'R'));

  // Only channels 0 and 1 exist; channel 0 is enabled on its own.
  recorder.reports.clear();
  sink.EnableChannel(FC_SKINUI_ERROR_MISSING_STRING, FALSE);
  sink.EnableChannel(2, TRUE);
  // Passes null arguments, which the recorder would dereference, so a report let through here
  // would crash rather than just fail the expectation below.
  sink.Report(2, L"x", nullptr);
  table.GetString(L"Missing");
  EXPECT_TRUE(recorder.reports.empty());
}

// Window texts and menu texts differ in two cases. "##Menu.File" is no key for a window, but a
// menu strips one "#" and looks up "#Menu.File". A lone "#" is left as it is in a window, but
// gives a menu the empty key.
TEST(StringParser, TheHashRulesOfWindowsAndMenus) {
  const struct {
    const wchar_t* text;
    const wchar_t* windowKey;  // null: the window text stays
    const wchar_t* menuKey;
  } cases[] = {
      {L"#Menu.File", L"Menu.File", L"Menu.File"},
      {L"#x", L"x", L"x"},
      {L"##Menu.File", nullptr, L"#Menu.File"},
      {L"#", nullptr, L""},
      {L"", nullptr, nullptr},
      {L"Plain #x", nullptr, nullptr},
      {nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    // A null pointer can't be streamed as a string, so the null case needs a printable label.
    const wchar_t* label = c.text ? c.text : L"(null)";
    const LPCWSTR window = FCStringParser::WindowTextKey(c.text);
    const LPCWSTR menu = FCStringParser::MenuTextKey(c.text);
    // Null is mapped to "(none)" to keep it apart from an empty key, which is a real result for
    // the menu text "#".
    EXPECT_EQ(window ? std::wstring(window) : L"(none)", c.windowKey ? c.windowKey : L"(none)") << label;
    EXPECT_EQ(menu ? std::wstring(menu) : L"(none)", c.menuKey ? c.menuKey : L"(none)") << label;
  }
}
