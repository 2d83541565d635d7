// What the reportable and description tests share: a translator whose texts
// show every step, and access to the items of a description.
#pragma once

#include <gtest/gtest.h>

#include <qzmdbg/tIntrinsicTypeReportable.h>
#include <qzmdbg/tPropertyReportables.h>
#include <qzmdbg/tStatus2Description.h>

#include <string>

namespace reportablesTesting {

using namespace nQZMDBG100;

// Renders reportables as short ASCII strings that a test can compare whole. The translated
// functions hand a reportable a translator, which it calls back for each piece of text, and narrow
// the collected output; itemsOf does so for every item of a description. The translator tags each
// value with its kind, so the output shows which callback was used as well as the value. Narrowing
// turns each wide unit into one char, so texts beyond ASCII do not come through unchanged.
inline std::string narrow(const tWideString& text) { return std::string(text.begin(), text.end()); }

// Opening "<", then "{" from its turn at the output, values as "u:1", "f:2.5",
// "s:ab", "i:-3", "U:4", "p:0x1225", "e:5", separator "|", empty "(none)".
// It offers the empty-container interface, and the 64-bit one ("I:...") only
// when built with `withI64`.
class tShowingTranslator : public iReportableTranslator,
                           public iReportableTranslatorForI64,
                           public iReportableTranslatorForEmptyContainers {
 public:
  explicit tShowingTranslator(bool withI64 = false) : _withI64(withI64) {}

  const void* ___CPPKRLDynamicCast(nQZORB100::tClassID id) const override {
    return const_cast<tShowingTranslator*>(this)->___CPPKRLDynamicCast(id);
  }
  void* ___CPPKRLDynamicCast(nQZORB100::tClassID id) override {
    // The class inherits the 64-bit interface whatever the flag says, so the refusal has to come
    // before the bases are asked. This lets one class stand for translators with and without that
    // interface.
    if (id == iReportableTranslatorForI64::___classID && !_withI64) return nullptr;
    // The qualified calls bypass virtual dispatch; an unqualified one would come straight back
    // here and recurse without end. The first base with a non-null answer wins.
    if (void* p = iReportableTranslator::___CPPKRLDynamicCast(id)) return p;
    if (void* p = iReportableTranslatorForI64::___CPPKRLDynamicCast(id)) return p;
    return iReportableTranslatorForEmptyContainers::___CPPKRLDynamicCast(id);
  }

  tWideText getOpeningText(tStatus2&) override { return u"<"; }
  tWideText getSeparatorText(tStatus2&) override { return u"|"; }
  // Appends to the output directly instead of returning text, so the position of the brace shows
  // when the reportable made this call.
  void beginValues(tWideString& output, tStatus2&) override { output += u"{"; }
  tWideText getU32Text(uint32_t v, tStatus2&) override { return show("u:", std::to_string(v)); }
  tWideText getI32Text(int32_t v, tStatus2&) override { return show("i:", std::to_string(v)); }
  tWideText getU64Text(const uint64_t& v, tStatus2&) override { return show("U:", std::to_string(v)); }
  tWideText getF64Text(double v, tStatus2&) override {
    char b[32];
    // %g keeps six significant digits: 2.5 gives "f:2.5" and 0.1234567 gives "f:0.123457".
    std::snprintf(b, sizeof b, "%g", v);
    return show("f:", b);
  }
  tWideText getStringText(const tWideString& v, tStatus2&) override { return show("s:", narrow(v)); }
  tWideText getPropertyIDText(uint32_t a, tStatus2&) override {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", a);
    return show("p:", b);
  }
  // The first argument is left out of the text, so equal values of different enums look the same
  // here.
  tWideText getEnumValueText(uint32_t, int32_t v, tStatus2&) override { return show("e:", std::to_string(v)); }
  tWideText getI64Text(int64_t v, tStatus2&) override { return show("I:", std::to_string(v)); }
  tWideText getEmptyContainerText(tStatus2&) override { return u"(none)"; }

 private:
  // Builds the text in a member, which outlives the return as a local string would not; the next
  // value shown overwrites it.
  tWideText show(const char* prefix, const std::string& text) {
    std::string all = std::string(prefix) + text;
    _text.assign(all.begin(), all.end());
    return _text;
  }
  bool _withI64;
  tWideString _text;
};

// Returns whatever was output even when the status holds an error, leaving the caller to check
// both.
inline std::string translated(const iVariantReportable& reportable, iReportableTranslator& translator,
                              tStatus2& status) {
  tWideString output;
  reportable.translate(translator, output, status);
  return narrow(output);
}
// For translations expected to succeed: a nonzero code, warnings included, fails the test, but the
// text is still returned.
inline std::string translated(const iVariantReportable& reportable, bool withI64 = false) {
  tShowingTranslator translator(withI64);
  tStatus2 status;
  std::string text = translated(reportable, translator, status);
  EXPECT_EQ(status.getCode(), 0);
  return text;
}

// The description's items as "key=text" separated by spaces.
inline std::string itemsOf(const tStatus2Description* description) {
  if (!description) return "(no description)";
  std::string all;
  for (size_t i = 0; i < description->getReportItemCount(); ++i) {
    const tReportItem& item = description->getReportItem(i);
    if (!all.empty()) all += ' ';
    // Uses the default translator, so items are rendered without the 64-bit interface on offer.
    all += std::to_string(item.key) + "=" + translated(*item.reportable);
  }
  return all;
}

}  // namespace reportablesTesting
