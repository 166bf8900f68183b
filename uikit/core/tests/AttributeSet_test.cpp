// Attribute sets (Combine in every mode, aliased targets, the name order, cursors) and property
// tables (thunks on controller parts, conversions, failures).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FCAttributeSet.h"
#include "FCController_Basic.h"
#include "FCPropertyMap.h"

namespace {

// A set written as "name=value" pairs: numbers become VT_I4, texts in quotes VT_BSTR.
FCAttributeSet MakeSet(std::map<std::wstring, _variant_t> entries) {
  FCAttributeSet set;
  for (const auto& entry : entries) set.Value(entry.first.c_str()) = entry.second;
  return set;
}

_variant_t I4(int value) { return FCIntToVariant(value); }

// A VT_BSTR of `length` code units, zeros included.
_variant_t Counted(const wchar_t* text, UINT length) {
  _variant_t value;
  V_VT(&value) = VT_BSTR;
  V_BSTR(&value) = ::SysAllocStringLen(text, length);
  return value;
}

// The set as "name:value" text in enumeration order, for comparisons.
std::wstring Describe(const FCAttributeSet& set) {
  std::wstring text;
  FCAttributeSet::Cursor* cursor = set.CreateEnum();
  _bstr_t name;
  _variant_t value;
  while (set.Next(cursor, &name, &value)) {
    if (!text.empty()) text += L" ";
    _variant_t shown(value);
    const wchar_t* kind = V_VT(&value) == VT_BSTR ? L"'" : L"";
    shown.ChangeType(VT_BSTR);
    text += std::wstring(name) + L":" + kind + std::wstring(_bstr_t(shown)) + kind;
  }
  set.FreeEnum(cursor);
  return text;
}

}  // namespace

TEST(AttributeSet, CombinesInEveryMode) {
  const FCAttributeSet a = MakeSet({{L"x", I4(1)}, {L"y", I4(2)}});
  const FCAttributeSet b = MakeSet({{L"y", _variant_t(L"b")}, {L"z", I4(3)}});
  const struct {
    int mode;
    const wchar_t* expected;  // target {t:0, x:9} combined with (a, b)
  } cases[] = {
      {0, L"t:0 x:9 y:2"},  // keeps its entries; a's value of the names b also has
      {1, L"x:1"},          // a without b's names
      {2, L"x:1 y:2 z:3"},  // the union, a winning
      {3, L"x:1 z:3"},      // the names in exactly one
      {4, L"t:0 x:1 y:2"},  // what a changed against b (y: VT_I4 against VT_BSTR differs)
      {5, L"t:0 x:9"},      // no mode: nothing
      {-1, L"t:0 x:9"},
  };
  for (const auto& c : cases) {
    FCAttributeSet target = MakeSet({{L"t", I4(0)}, {L"x", I4(9)}});
    target.Combine(a, b, c.mode);
    EXPECT_EQ(Describe(target), c.expected) << "mode " << c.mode;
  }
}

// The target may be either operand; each mode reads both as they were before it changed.
TEST(AttributeSet, CombinesIntoItsOwnOperands) {
  const FCAttributeSet a = MakeSet({{L"x", I4(1)}, {L"y", I4(2)}});
  const FCAttributeSet b = MakeSet({{L"y", _variant_t(L"b")}, {L"z", I4(3)}});
  const struct {
    int mode;
    const wchar_t* targetIsA;
    const wchar_t* targetIsB;
  } cases[] = {
      {0, L"x:1 y:2", L"y:2 z:3"},
      {1, L"x:1", L"x:1"},
      {2, L"x:1 y:2 z:3", L"x:1 y:2 z:3"},
      {3, L"x:1 z:3", L"x:1 z:3"},
      {4, L"x:1 y:2", L"x:1 y:2 z:3"},
  };
  for (const auto& c : cases) {
    FCAttributeSet first = a;
    first.Combine(first, b, c.mode);
    EXPECT_EQ(Describe(first), c.targetIsA) << "target is A, mode " << c.mode;
    FCAttributeSet second = b;
    second.Combine(a, second, c.mode);
    EXPECT_EQ(Describe(second), c.targetIsB) << "target is B, mode " << c.mode;
    FCAttributeSet both = a;
    both.Combine(both, both, c.mode);
    EXPECT_EQ(Describe(both), c.mode == 1 || c.mode == 3 ? L"" : L"x:1 y:2") << "A with itself, mode " << c.mode;
  }
}

TEST(AttributeSet, ComparesValuesByTypeAndContent) {
  const struct {
    _variant_t a, b;
    bool same;
  } cases[] = {
      {I4(5), I4(5), true},
      {I4(5), _variant_t(L"5"), false},
      {_variant_t(L"ab"), _variant_t(L"ab"), true},
      {_variant_t(L"ab"), _variant_t(L"AB"), false},
      {Counted(L"a\0b", 3), Counted(L"a\0b", 3), true},
      {Counted(L"a\0b", 3), Counted(L"a\0c", 3), false},  // byte for byte, past a zero
      {_variant_t(2.5), _variant_t(2.5), true},
      {_variant_t(2.5), _variant_t(2.25), false},
      {_variant_t(), _variant_t(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(FCAttributeSet::SameValue(c.a, c.b), c.same) << Describe(MakeSet({{L"a", c.a}}));
  _variant_t nullA, nullB;
  V_VT(&nullA) = V_VT(&nullB) = VT_NULL;
  EXPECT_TRUE(FCAttributeSet::SameValue(nullA, nullB));
}

TEST(AttributeSet, EnumeratesInCodeUnitOrderAndSurvivesChanges) {
  FCAttributeSet set = MakeSet({{L"ab", I4(3)}, {L"a", I4(2)}, {L"B", I4(1)}, {L"\u626B", I4(4)}});
  EXPECT_EQ(Describe(set), L"B:1 a:2 ab:3 \u626B:4");

  // A cursor stands on a name: entries removed or added while it walks do not trouble it.
  FCAttributeSet::Cursor* cursor = set.CreateEnum();
  _bstr_t name;
  ASSERT_TRUE(set.Next(cursor, &name, nullptr));
  EXPECT_EQ(std::wstring(name), L"B");
  set.Remove(L"B");
  set.Remove(L"a");
  set.Value(L"aa") = I4(9);
  ASSERT_TRUE(set.Next(cursor, &name, nullptr));
  EXPECT_EQ(std::wstring(name), L"aa");
  ASSERT_TRUE(set.Next(cursor, &name, nullptr));
  EXPECT_EQ(std::wstring(name), L"ab");
  ASSERT_TRUE(set.Next(cursor, &name, nullptr));
  EXPECT_FALSE(set.Next(cursor, &name, nullptr));
  set.FreeEnum(cursor);

  FCAttributeSet empty;
  cursor = empty.CreateEnum();
  EXPECT_FALSE(empty.Next(cursor, &name, nullptr));
  empty.FreeEnum(cursor);
}

TEST(AttributeSet, ValueInsertsAndLookupCopies) {
  FCAttributeSet set;
  EXPECT_EQ(V_VT(&set.Value("narrow")), VT_EMPTY) << "a missing name is inserted empty";
  EXPECT_TRUE(set.Contains(L"narrow"));
  EXPECT_TRUE(set.Contains(_bstr_t(L"narrow")));
  set.Value(_bstr_t(L"text")) = _variant_t(L"\u626B\u63CF");

  _variant_t out(L"old");
  ASSERT_TRUE(set.Lookup(L"text", &out));
  EXPECT_EQ(std::wstring(_bstr_t(out)), L"\u626B\u63CF");
  EXPECT_FALSE(set.Lookup(L"none", &out));
  set.Remove(L"none");  // nothing
  set.Remove(L"text");
  EXPECT_FALSE(set.Contains(L"text"));
  EXPECT_TRUE(set.Contains(_bstr_t()) == set.Contains(L"")) << "a null name is the empty name";
}

TEST(StringSet, SetsReplacesAndEnumeratesByName) {
  FCStringSet set;
  set.Set(L"state", L"1");
  set.Set(L"State", L"2");
  set.Set(L"state", L"3");
  EXPECT_TRUE(set.Contains(L"state"));
  EXPECT_FALSE(set.Contains(L"STATE"));
  std::vector<std::wstring> seen;
  FCStringSet::Cursor* cursor = set.CreateEnum();
  _bstr_t name, value;
  while (set.Next(cursor, &name, &value)) seen.push_back(std::wstring(name) + L"=" + std::wstring(value));
  set.FreeEnum(cursor);
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"State=2", L"state=3"}));
}

namespace {

// A host with its controllers away from its start, as in an item class.
struct Padding {
  char bytes[12];
};
struct Host : Padding, FCController_Show, FCController_Tooltip, FCController_Cursor {
  static const FCPropertyMap& Properties(const Host* host) {
    static FCPropertyMap map;
    if (map.IsEmpty()) {
      FCController_Show::RegisterProperties(&map, FCPartOffset(host, static_cast<const FCController_Show*>(host)));
      FCController_Tooltip::RegisterProperties(&map, FCPartOffset(host, static_cast<const FCController_Tooltip*>(host)));
      FCController_Cursor::RegisterProperties(&map, FCPartOffset(host, static_cast<const FCController_Cursor*>(host)));
    }
    return map;
  }
};

}  // namespace

TEST(PropertyMap, ReadsAndWritesControllerPartsWithConversions) {
  Host host;
  const FCPropertyMap& map = Host::Properties(&host);
  EXPECT_EQ(map.GetCount(), 3u);

  // "tooltip" set with VT_I4 5 reads back as VT_BSTR "5".
  ASSERT_TRUE(map.SetProperty(L"tooltip", &host, I4(5)));
  _variant_t value;
  ASSERT_TRUE(map.GetProperty(L"tooltip", &host, &value));
  EXPECT_EQ(V_VT(&value), VT_BSTR);
  EXPECT_EQ(std::wstring(_bstr_t(value)), L"5");
  EXPECT_EQ(std::wstring(host.GetTooltip()), L"5");

  const struct {
    _variant_t value;
    int stored;
  } numbers[] = {{I4(0), 0}, {_variant_t(L"12"), 12}, {_variant_t(7.0), 7}, {_variant_t(true), -1}};
  for (const auto& c : numbers) {
    ASSERT_TRUE(map.SetProperty(L"show", &host, c.value));
    EXPECT_EQ(host.GetShow(), c.stored);
    ASSERT_TRUE(map.GetProperty(L"show", &host, &value));  // the old VT_BSTR value is cleared first
    EXPECT_EQ(V_VT(&value), VT_I4);
    EXPECT_EQ(V_I4(&value), c.stored);
  }

  // Text that is no number raises the COM error and keeps the value.
  host.SetCursor(1);
  EXPECT_THROW(map.SetProperty(L"cursor", &host, _variant_t(L"hand")), _com_error);
  EXPECT_THROW(map.SetProperty(L"cursor", &host, _variant_t(L"12px")), _com_error);
  EXPECT_EQ(host.GetCursor(), 1);

  // Unknown names, and names in another case, answer 0 and change nothing.
  EXPECT_FALSE(map.SetProperty(L"Cursor", &host, I4(0)));
  EXPECT_FALSE(map.GetProperty(L"none", &host, &value));
  EXPECT_EQ(host.GetCursor(), 1);
  EXPECT_EQ(map.Find(L"none"), nullptr);
  EXPECT_FALSE(FCPropertyMap::InvokeSetter(nullptr, &host, value));
}

TEST(PropertyMap, ALaterRegistrationReplacesTheEntry) {
  Host host;
  FCPropertyMap map;
  const ptrdiff_t offset = FCPartOffset(&host, static_cast<const FCController_Show*>(&host));
  FCController_Show::RegisterProperties(&map, offset);
  // The same name through accessors that store the value twice over.
  struct Doubling {
    static void Set(void* part, const VARIANT& value) {
      static_cast<FCController_Show*>(part)->SetShow(2 * FCVariantToInt(value));
    }
  };
  map.RegisterMemberProperty(L"show", Doubling::Set, offset, FCGetMethodThunk<&FCController_Show::GetShow>, offset);
  EXPECT_EQ(map.GetCount(), 1u);
  ASSERT_TRUE(map.SetProperty(L"show", &host, I4(4)));
  EXPECT_EQ(host.GetShow(), 8);
}
