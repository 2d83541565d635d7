#include "status/errorReportingInternal.h"

#include <qzmdbg/tStatus2Description.h>
#include <qzvyx/tGenericStatusDescription.h>

#include <charconv>
#include <mutex>

#include "qzvyxfu_testing.h"

namespace nQZZELT100 {

using nQZMDBG100::appendWideText;
using nQZMDBG100::tWideText;

namespace {

constexpr const char* kFile = "errorReporter";

// Words of group kStringGroupReport.
enum : uint32_t {
  kWordStatusCode = 1,
  kWordTaskName = 2,
  kWordComponent = 3,
  kWordFile = 4,
  kWordLine = 5,
  kWordNoDescription = 6,
  kWordEmpty = 7,
  kWordObject = 9,
  kWordItem = 10,
};

// Prints report values as the status library's plain translator does, with
// the pack's word for a reportable that holds no value.
class tReportTranslator : public nQZMDBG100::tDefaultReportableTranslator {
  QZORB_CLASS_MEMBERS()
 public:
  explicit tReportTranslator(tWideString& emptyText) noexcept { _emptyText.swap(emptyText); }
  tWideText getEmptyContainerText(tStatus2&) override { return _emptyText; }

 private:
  tWideString _emptyText;
};

QZORB_DEFINE_CLASS_IDENTITY(tReportTranslator, "nQZZELT100::tReportTranslator")
QZORB_DEFINE_CASTS(tReportTranslator, nQZMDBG100::tDefaultReportableTranslator)

template <class T>
tWideString numberText(T value) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  tWideString text;
  for (char* p = digits; p < end; ++p) text.push_back(static_cast<char16_t>(*p));
  return text;
}

// The report under construction: lines of text in sections separated by an
// empty line, each line appended without throwing. The first failure (an
// append, or a pack lookup that fails for another reason than a missing
// entry) stops the report and is left in the status.
class tReportText {
 public:
  tReportText(iStringResource& pack, tStatus2& status) : _pack(pack), _status(status) {}

  bool ok() const { return _status.isNotFatal(); }
  tWideString& text() { return _text; }

  // An entry of the pack; false when it has none (or the report failed).
  bool lookUp(uint32_t group, uint32_t id, tWideString& word) {
    if (!ok()) return false;
    tStatus2 lookup;
    _pack.getString(group, id, lookup, word);
    if (lookup.isNotFatal()) return true;
    if (lookup.getCode() != kErrorItemNotSupported) _status = lookup;
    return false;
  }
  // A word of the report; a missing one fails the report.
  tWideString word(uint32_t id) {
    tWideString found;
    if (!lookUp(kStringGroupReport, id, found) && ok())
      _status.setCode(kErrorItemNotSupported, nQZMSAI100::kFrameworkComponent, kFile, __LINE__);
    return found;
  }

  void beginSection() { _sectionOpen = false; }
  // Starts a line (after a line break, or an empty line at a new section).
  void beginLine() {
    if (_lines > 0) append(_sectionOpen ? u"\n" : u"\n\n");
    _sectionOpen = true;
    ++_lines;
  }
  void line(tWideText text) {
    beginLine();
    append(text);
  }
  // "label: " then the value appended by the caller.
  void beginLabelledLine(tWideText label) {
    beginLine();
    append(label);
    append(u": ");
  }
  void labelledLine(tWideText label, tWideText value) {
    beginLabelledLine(label);
    append(value);
  }
  void append(tWideText text) {
    if (ok() && !appendWideText(_text, text))
      _status.setCode(kErrorOutOfMemory, nQZMSAI100::kFrameworkComponent, kFile, __LINE__);
  }

 private:
  iStringResource& _pack;
  tStatus2& _status;
  tWideString _text;
  int _lines = 0;
  bool _sectionOpen = false;
};

// The name of a report key: the pack's, else "Item <key>".
tWideString keyLabel(tReportText& report, int32_t key) {
  tWideString label;
  if (key >= 0 && report.lookUp(kStringGroupReportKey, static_cast<uint32_t>(key), label)) return label;
  label = report.word(kWordItem);
  label += u' ';
  label += numberText(key);
  return label;
}

// The framework's generic description adds texts by usage type before its items.
void addGenericEntries(tReportText& report, const nQZMSTS100::tGenericStatusDescription& generic) {
  tStatus2 local;
  nQZPAL100::tVector<nQZMSTS100::tUsageAndDataType> entries;
  generic.getUsageAndDataTypeVector(entries, local);
  if (local.isFatal()) return;  // the items still say what they can
  for (const auto& entry : entries) {
    if (!report.ok()) return;
    const tWideString* text = generic.getText(entry.usageType);
    if (!text) continue;
    tWideString label;
    if (entry.usageType == nQZMDBG100::kUsageErrorContext)
      label = keyLabel(report, nQZMDBG100::kReportKeyErrorContext);
    else if (entry.usageType == nQZMDBG100::kUsageObjectName)
      label = report.word(kWordObject);
    else
      label = keyLabel(report, static_cast<int32_t>(entry.usageType));
    report.labelledLine(label, *text);
  }
}

}  // namespace

tErrorReporter::tErrorReporter(const char* stringPackClassName) {
  int32_t code = 0;
  nQZORB100::tClass cls = nQZORB100::tClass::forName(stringPackClassName, code);
  nQZORB100::tObject* object = cls.newInstance(code);
  if (object) {
    _pack = nQZORB100::orbCast<iStringResource>(object);
    if (_pack) {
      _packObject = object;
    } else {
      cls.deleteInstance(object, code);
      nQZORB100::mergeCode(code, kErrorWrongClass);
    }
  }
  _packCode = _pack ? 0 : (code < 0 ? code : kErrorWrongClass);
}

tErrorReporter::~tErrorReporter() {
  if (!_packObject) return;
  int32_t code = 0;
  _packObject->getClass(code).deleteInstance(_packObject, code);
}

namespace {

// The status of the last report asked for, for tests of where an error was raised.
std::mutex gLastReportedLock;
qzvyxTesting::tReportedStatus gLastReported;

void recordReported(const tStatus2& reported) {
  std::lock_guard guard(gLastReportedLock);
  gLastReported.code = reported.getCode();
  gLastReported.component = reported.getComponent();
  gLastReported.file = reported.getFile();
  gLastReported.line = reported.getLine();
}

}  // namespace

void tErrorReporter::createErrorReport(const tStatus2& reported, const tWideString* taskName, tWideString& report,
                                       tStatus2& status) const {
  if (status.isFatal()) return;
  recordReported(reported);
  if (!_pack) {
    status.setCode(_packCode, nQZMSAI100::kFrameworkComponent, kFile, __LINE__);
    return;
  }
  tStatus2 local;
  try {
    buildReport(reported, taskName, report, local);
  } catch (...) {  // a word or number that could not be stored
    local.setCode(kErrorOutOfMemory, nQZMSAI100::kFrameworkComponent, kFile, __LINE__);
  }
  if (local.isFatal()) status = local;
}

void tErrorReporter::buildReport(const tStatus2& reported, const tWideString* taskName, tWideString& report,
                                 tStatus2& local) const {
  tReportText out(*_pack, local);
  const int32_t code = reported.getCode();

  // What the code means, and the titles of its description.
  if (const char16_t* meaning = nQZMSAI100::findStatusText(code, _pack->getLanguage()))
    out.line(meaning);
  else
    out.line(out.word(kWordNoDescription));
  const nQZMDBG100::tStatus2Description* description = reported.getDescription();
  if (description) {
    for (uint32_t header : description->getHeaders()) {
      tWideString title;
      out.line(out.lookUp(kStringGroupTitle, header, title) ? title : numberText(header));
    }
  }

  // What it concerns: the description's texts and items, and the task.
  out.beginSection();
  if (description) {
    if (auto* generic = nQZORB100::orbCast<nQZMSTS100::tGenericStatusDescription>(description))
      addGenericEntries(out, *generic);
    tWideString empty = out.word(kWordEmpty);
    tReportTranslator translator(empty);
    for (size_t i = 0; i < description->getReportItemCount() && out.ok(); ++i) {
      const nQZMDBG100::tReportItem& item = description->getReportItem(i);
      out.beginLabelledLine(keyLabel(out, item.key));
      if (out.ok()) item.reportable->translate(translator, out.text(), local);
    }
  }
  if (taskName) out.labelledLine(out.word(kWordTaskName), *taskName);

  // The code, and in debug mode where it was raised.
  out.beginSection();
  out.labelledLine(out.word(kWordStatusCode), numberText(code));
  if (_debugMode) {
    auto narrowLine = [&](uint32_t word, const char* value) {
      if (!value || !*value) return;
      tWideString wide;
      for (const char* p = value; *p; ++p) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
      out.labelledLine(out.word(word), wide);
    };
    narrowLine(kWordComponent, reported.getComponent());
    narrowLine(kWordFile, reported.getFile());
    if (reported.getLine() != 0) out.labelledLine(out.word(kWordLine), numberText(reported.getLine()));
  }

  if (local.isNotFatal()) report.swap(out.text());
}

}  // namespace nQZZELT100

namespace qzvyxTesting {

tReportedStatus lastReportedStatus() {
  std::lock_guard guard(nQZZELT100::gLastReportedLock);
  return nQZZELT100::gLastReported;
}

}  // namespace qzvyxTesting
