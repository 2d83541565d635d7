// The framework's calibration of devices (qzvyx/calibrationApi.h): each
// device's calibration lives in its state (deviceState.h), made on first use
// from its configured record and what the default store holds of it.
//
// A device that supports external calibration (ExtCal.Supported) is adjusted
// inside a session, opened with its password. The password is kept only as
// a digest: SHA-256 over a random per-device salt followed by the password's
// UTF-8 bytes; the check compares digests. A session's handle is drawn at
// random, never 0 and never one that is open, and every step checks it
// against the open sessions. A session stages what its adjustments fit: per
// analog input the reference values with what the front end read of them
// (the caller's measurement where it gives one), and the line through them
// (with one point, through the input's grounded reading as well); committing
// makes the staged constants the device's and its last external ones, stamps
// the date and the device's temperature and saves the calibration; cancelling
// drops them. Open sessions are dropped at process end.
//
// The device's calibration is kept in the default store as a
// "[Calibration <device>]" section: the device's GUID, the constants, the
// dates, the temperatures, the salt and the digest (never the password).
// A section that cannot be read leaves the device at its defaults and
// reports kErrorCalibrationStoreUnreadable at its first calibration call.
#include <qzvyx/calibrationApi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <string>

#include <qzmhwcf/qzmhwcf.h>
#include <qzvyx/channelStrings.h>
#include <qzvyx/tConfigSessionManager.h>

#include "channels/signalTables.h"
#include "devices/calibrationCallLog.h"
#include "devices/calibrationSession.h"
#include "devices/deviceState.h"
#include "status/frameworkStatus.h"
#include "tasks/configSessions.h"
#include "tasks/storeLocation.h"
#include "writer/outputLevels.h"

namespace nQZMSAI100 {

namespace {

constexpr const char* kFile = "calibration";
constexpr const char16_t* kFactoryPassword = u"calibrate";  // the digest's source before a first change
constexpr const char16_t* kSectionWord = u"Calibration";

using nQZMHWCF100::tDevice;
using nQZMHWCF100::tDevicePtr;
using nQZMHWCF100::tIniEntry;
using nQZMHWCF100::tIniSection;

// --- SHA-256 (FIPS 180-4) ---

class tSha256 {
 public:
  void add(const uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      _block[_used++] = data[i];
      // The block is folded in as soon as it is full, so between calls _used stays in 0..63.
      // finish() relies on this when it appends its padding one byte at a time through the same
      // path.
      if (_used == 64) compress(), _used = 0;
    }
    _bits += uint64_t(n) * 8;
  }
  std::array<uint8_t, 32> finish() {
    // The length must be taken before the padding goes in, because add() counts the padding bytes
    // into _bits as well.
    const uint64_t bits = _bits;
    const uint8_t one = 0x80;
    add(&one, 1);
    // Zeros run until eight bytes are left in a block for the length. A 16 byte salt with a 9 byte
    // password gives 25 bytes, 26 with the 0x80, so 30 zeros follow. If the 0x80 lands past byte
    // 56, as with a 60 byte message, the zeros first fill that block, add() compresses it and
    // wraps _used to 0, and the loop goes on to 56 in the next block.
    const uint8_t zero = 0;
    while (_used != 56) add(&zero, 1);
    uint8_t length[8];
    // The length goes out most significant byte first: a three byte message has 24 bits, so seven
    // zero bytes and then 0x18. Adding these eight bytes fills the block and triggers the last
    // compress(), after which _h holds the result.
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(bits >> (56 - 8 * i));
    add(length, 8);
    std::array<uint8_t, 32> digest{};
    // Each state word gives four digest bytes, highest first, whatever the byte order of the
    // machine. Stored digests depend on this order.
    for (int i = 0; i < 32; ++i) digest[i] = uint8_t(_h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
  }

 private:
  // n must lie in 1..31. With 0 or 32 one of the two shifts would be by the full word width, which
  // is undefined in C++.
  static uint32_t rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
  void compress() {
    static constexpr uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    uint32_t w[64];
    // Words are assembled big-endian from the bytes, so the result doesn't depend on the host: the
    // bytes 61 62 63 80 become 0x61626380. The casts come before the shifts so that a high byte
    // isn't shifted into the sign bit of an int.
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t(_block[4 * i]) << 24 | uint32_t(_block[4 * i + 1]) << 16 | uint32_t(_block[4 * i + 2]) << 8 |
             _block[4 * i + 3];
    // The other 48 words are derived from the first 16, each from words 2, 7, 15 and 16 places
    // back, so the loop has to run upward.
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = _h[0], b = _h[1], c = _h[2], d = _h[3], e = _h[4], f = _h[5], g = _h[6], h = _h[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = h + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const uint32_t t2 = (rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // The order of these assignments matters: each variable takes its neighbour's old value
      // before that neighbour is overwritten, and e needs d before d receives c. t1 and t2 were
      // computed beforehand from the old values.
      h = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    // The round result is added to the previous state instead of replacing it, which chains this
    // block to the ones before it. Unsigned overflow wraps, as the algorithm requires.
    _h[0] += a, _h[1] += b, _h[2] += c, _h[3] += d, _h[4] += e, _h[5] += f, _h[6] += g, _h[7] += h;
  }

  uint32_t _h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  uint8_t _block[64] = {};
  size_t _used = 0;
  uint64_t _bits = 0;
};

// The salt is hashed first and the password's UTF-8 bytes after it. Both the order and the
// conversion are part of what the store holds: changing either would make the digests already
// saved stop matching their passwords.
std::array<uint8_t, 32> passwordDigest(const std::array<uint8_t, 16>& salt, const tWideString& password) {
  std::string utf8 = nQZMHWCF100::utf8FromWide(password);
  tSha256 hash;
  hash.add(salt.data(), salt.size());
  hash.add(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  std::fill(utf8.begin(), utf8.end(), '\0');
  return hash.finish();
}

// Random words for salts and handles.
uint32_t randomWord() {
  // The engine and the device are shared by all callers and neither may be used by two threads at
  // once, so each draw happens under this lock.
  static std::mutex lock;
  static std::random_device device;
  static std::mt19937_64 mixer(uint64_t(device()) << 32 | device());
  std::lock_guard guard(lock);
  // Each result mixes 32 bits of the seeded engine's output with a fresh word from the device, so
  // it doesn't rest on the engine's sequence alone. Zero is a possible result; MAPIInitExtCal,
  // which can't use it as a handle, draws again.
  return uint32_t(mixer() >> 16) ^ device();
}

// Draws a new salt each time, so setting the same password twice gives different digests. Salt and
// digest belong together: the digest has to be computed after the salt is filled, and both are
// saved by calibrationSection.
void setPassword(tCalibrationState& c, const tWideString& password) {
  // The salt is filled four bytes at a time from one random word, which needs its size to be a
  // multiple of four. Its 16 bytes take four words.
  for (size_t i = 0; i < c.salt.size(); i += 4) {
    const uint32_t word = randomWord();
    for (size_t j = 0; j < 4; ++j) c.salt[i + j] = uint8_t(word >> (8 * j));
  }
  c.digest = passwordDigest(c.salt, password);
}

bool passwordMatches(const tCalibrationState& c, const tWideString& password) {
  const std::array<uint8_t, 32> digest = passwordDigest(c.salt, password);
  uint8_t difference = 0;
  // The differences of all 32 bytes are gathered before the verdict, so the loop doesn't end early
  // at the first byte that differs. The result is 0 exactly when the digests are equal.
  for (size_t i = 0; i < digest.size(); ++i) difference |= uint8_t(digest[i] ^ c.digest[i]);
  return difference == 0;
}

tSSTimeAbsolute now() {
  using namespace std::chrono;
  const int64_t ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  tSSTimeAbsolute time;
  time.seconds = ns / 1000000000;
  // The fraction counts units of 2^-64 second. Half a second is 500000000 ns, and (500000000 <<
  // 64) / 1000000000 gives 2^63. The shifted value needs more than 64 bits, hence the 128 bit
  // type.
  time.fraction = uint64_t((static_cast<unsigned __int128>(ns % 1000000000) << 64) / 1000000000u);
  return time;
}

// --- The store ---

tWideString hexText(const uint8_t* bytes, size_t n) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  tWideString text;
  // The high half of the byte comes first, so 0xa3 becomes "a3". The digits are lower case because
  // readHex takes no others.
  for (size_t i = 0; i < n; ++i) text += kDigits[bytes[i] >> 4], text += kDigits[bytes[i] & 15];
  return text;
}
template <size_t N>
bool readHex(std::u16string_view text, std::array<uint8_t, N>& bytes) {
  auto digit = [](char16_t c) { return c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1; };
  if (text.size() != 2 * N) return false;
  for (size_t i = 0; i < N; ++i) {
    const int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = uint8_t(high * 16 + low);
  }
  return true;
}
// Writes the lines as one flat list of gain, offset, gain, offset and so on, in input order. The
// input's number isn't stored; its position gives it, and readLines depends on that.
tWideString linesText(const std::vector<tCalibrationLine>& lines) {
  tWideString text;
  for (const tCalibrationLine& line : lines)
    text += (text.empty() ? u"" : u", ") + exactText(line.gain) + u", " + exactText(line.offset);
  return text;
}
bool readLines(std::u16string_view text, size_t count, std::vector<tCalibrationLine>& lines) {
  std::vector<tWideString> elements;
  // The list must hold one gain and one offset per analog input of the device. For a device with 8
  // inputs that is 16 elements; a section written for another number of inputs is refused, not cut
  // or padded.
  if (!readList(text, elements) || elements.size() != 2 * count) return false;
  lines.assign(count, {});
  for (size_t i = 0; i < count; ++i)
    if (!readNumber(elements[2 * i], lines[i].gain) || !readNumber(elements[2 * i + 1], lines[i].offset)) return false;
  return true;
}
// The analog outputs' lines: output, gain, offset, ...
bool readOutputLines(std::u16string_view text, std::map<uint32_t, tCalibrationLine>& lines) {
  std::vector<tWideString> elements;
  if (!readList(text, elements) || elements.size() % 3 != 0) return false;
  lines.clear();
  for (size_t i = 0; i < elements.size(); i += 3) {
    // The number is read as a double so that it can be checked: a negative or fractional value
    // such as 1.5 is refused, not rounded to a neighbouring output. A NaN fails as well, since it
    // differs from its own floor.
    double output = 0;
    tCalibrationLine line;
    if (!readNumber(elements[i], output) || !readNumber(elements[i + 1], line.gain) ||
        !readNumber(elements[i + 2], line.offset) || output < 0 || output != std::floor(output))
      return false;
    lines[uint32_t(output)] = line;
  }
  return true;
}
// Whole seconds, a blank, then the fraction as an integer in units of 2^-64 second. Keeping the
// fraction as an integer lets readTime get back the same value without rounding.
tWideString timeText(const tSSTimeAbsolute& time) {
  return numberText(time.seconds) + u" " + numberText(time.fraction);
}
bool readTime(std::u16string_view text, tSSTimeAbsolute& time) {
  const size_t blank = text.find(u' ');
  return blank != text.npos && readNumber(text.substr(0, blank), time.seconds) &&
         readNumber(text.substr(blank + 1), time.fraction);
}

tWideString sectionName(const tDevice& device) { return tWideString(kSectionWord) + u" " + device.name; }

// The section of a device's calibration, as the store keeps it.
tIniSection calibrationSection(const tDevice& device, const tCalibrationState& c, const tWideString& parent) {
  tIniSection section;
  section.name = sectionName(device);
  auto add = [&](const char16_t* key, tWideString value) { section.entries.push_back({key, std::move(value), 0}); };
  add(u"Device", device.guid);
  if (!parent.empty()) add(u"Parent", parent);
  add(u"Constants", linesText(c.constants));
  add(u"LastExternal", linesText(c.lastExternal));
  add(u"SelfCal.Date", timeText(c.selfDate));
  add(u"ExtCal.Date", timeText(c.externalDate));
  add(u"SelfCal.LastTemp", exactText(c.selfTemperature));
  add(u"ExtCal.LastTemp", exactText(c.externalTemperature));
  add(u"Password.Salt", hexText(c.salt.data(), c.salt.size()));
  add(u"Password.Digest", hexText(c.digest.data(), c.digest.size()));
  if (!c.outputConstants.empty()) {
    tWideString outputs;
    for (const auto& [output, line] : c.outputConstants)
      outputs += (outputs.empty() ? u"" : u", ") + numberText(uint64_t(output)) + u", " + exactText(line.gain) + u", " +
                 exactText(line.offset);
    add(u"AO.Constants", outputs);
  }
  if (c.timebaseCorrection != 1.0) add(u"Timebase.Correction", exactText(c.timebaseCorrection));
  return section;
}

// Reads a section whole into `c`, or leaves `c` as it is and says false.
bool readCalibrationSection(const tIniSection& section, const tDevice& device, tCalibrationState& c) {
  tCalibrationState read = c;
  const size_t count = c.constants.size();
  // Counts the required keys: the two lists of constants, the two dates, the two temperatures, the
  // salt and the digest. Device, AO.Constants and Timebase.Correction are checked when present but
  // not counted, and keys unknown here, such as Parent, are passed over. A new required key needs
  // its own ++found and a higher total below.
  int found = 0;
  for (const tIniEntry& e : section.entries) {
    const std::u16string_view key = e.key;
    const std::u16string_view value = e.value;
    bool ok = true;
    // The section is found by device name, so this guards against a name that now belongs to
    // another device: its GUID differs, and the section is refused.
    if (key == u"Device") ok = nQZMHWCF100::namesEqual(value, device.guid);
    else if (key == u"Constants") ok = readLines(value, count, read.constants), ++found;
    else if (key == u"LastExternal") ok = readLines(value, count, read.lastExternal), ++found;
    else if (key == u"SelfCal.Date") ok = readTime(value, read.selfDate), ++found;
    else if (key == u"ExtCal.Date") ok = readTime(value, read.externalDate), ++found;
    else if (key == u"SelfCal.LastTemp") ok = readNumber(value, read.selfTemperature), ++found;
    else if (key == u"ExtCal.LastTemp") ok = readNumber(value, read.externalTemperature), ++found;
    else if (key == u"Password.Salt") ok = readHex(value, read.salt), ++found;
    else if (key == u"Password.Digest") ok = readHex(value, read.digest), ++found;
    else if (key == u"AO.Constants") ok = readOutputLines(value, read.outputConstants);
    else if (key == u"Timebase.Correction") ok = readNumber(value, read.timebaseCorrection);
    if (!ok) return false;
  }
  if (found != 8) return false;
  read.frontEnd = c.frontEnd;
  c = std::move(read);
  return true;
}

// The GUID of the device's stored object in the store, or empty.
tWideString storedDeviceGuid(const std::vector<tIniSection>& sections, const tDevice& device) {
  for (const tIniSection& s : sections) {
    if (!nQZMHWCF100::namesEqual(s.name, u"Device " + device.name)) continue;
    for (const tIniEntry& e : s.entries)
      if (e.key == u"GUID") return e.value;
  }
  return {};
}

// The device's calibration as it is first used: its record's temperatures,
// unit constants, the factory password, then what the default store holds.
void makeCalibration(const tDevice& device, tCalibrationState& c) {
  // Set before the store is read, so the calibration is made once whatever the store gives.
  // useCalibration tests this flag under the device's state.
  c.ready = true;
  c.constants.assign(device.analogInputs, {});
  c.lastExternal = c.constants;
  // setFrontEndError may have filled the front end before the first calibration call. It is kept
  // when its size fits, and in either case ends up as long as the constants, which lets
  // analogInputReading and MAPISelfCalibrate index both with one bound.
  if (c.frontEnd.size() != device.analogInputs) c.frontEnd.assign(device.analogInputs, {});
  c.selfTemperature = device.selfCalibrationTemperature;
  c.externalTemperature = device.externalCalibrationTemperature;
  // The default password has to be in place before the store is read: a readable section then
  // replaces salt and digest with its own, and a device without one opens with the default.
  setPassword(c, kFactoryPassword);
  tStatus2 local;
  std::vector<tIniSection> sections;
  readStore(tLocation{}, sections, local);
  if (local.isFatal()) return;
  // An unreadable section isn't raised here but noted in storeError, because the caller may be a
  // plain read that should go on with the defaults. useCalibration decides when to report it.
  for (const tIniSection& s : sections)
    if (nQZMHWCF100::namesEqual(s.name, sectionName(device)) && !readCalibrationSection(s, device, c))
      c.storeError = kErrorCalibrationStoreUnreadable;
}

// Keeps each device's calibration writes in order: held around a change of
// a calibration and its write to the store (outside the states' lock).
std::mutex& saveLock() {
  // Allocated and never freed, so the mutex has no destructor to run at process end and code that
  // still saves then finds it valid.
  static auto* lock = new std::mutex;
  return *lock;
}

// Runs `use` on the device's calibration, made first when it is new; a
// store whose section could not be read is reported once, at the first
// calibration call (`reportsStore`: not the reads and attributes that use
// the device's constants, which go on with its defaults).
template <class Use>
void useCalibration(const tDevice& device, tStatus2& status, Use&& use, bool reportsStore = true) {
  useDeviceState(
      device,
      [&](tDeviceState& state) {
        tCalibrationState& c = state.calibration;
        if (!c.ready) guardAllocation(status, kFile, __LINE__, [&] { makeCalibration(device, c); });
        if (status.isFatal()) return;
        if (c.storeError && reportsStore) {
          // Reporting clears the error, so the call that meets it fails without running `use`, and
          // the next one goes on with the defaults. With reportsStore false the error stays for a
          // later call.
          const int32_t code = std::exchange(c.storeError, 0);
          return tErrorReport().context(device.name).raise(status, code, kFile, __LINE__);
        }
        use(c);
      },
      status);
}

// Changes the device's calibration and saves it in the default store.
template <class Change>
void changeAndSave(const tDevice& device, tStatus2& status, Change&& change) {
  std::lock_guard guard(saveLock());
  tCalibrationState saved;
  bool changed = false;
  useCalibration(device, status, [&](tCalibrationState& c) {
    change(c);
    if (status.isFatal()) return;
    // The copy is taken under the states' lock and written after that lock is released, so file
    // work doesn't hold up readers of the device state. saveLock() stays held across both, so a
    // later change can't reach the store before an earlier one.
    guardAllocation(status, kFile, __LINE__, [&] { saved = c; });
    changed = status.isNotFatal();
  });
  if (!changed) return;
  changeStore(
      tLocation{},
      [&](std::vector<tIniSection>& sections, tStatus2& s) {
        guardAllocation(s, kFile, __LINE__, [&] {
          // The section is built from the store's current content, so Parent carries the GUID the
          // device's section has at this moment. An existing section of that name is replaced in
          // place and keeps its position; otherwise the new one goes to the end.
          tIniSection section = calibrationSection(device, saved, storedDeviceGuid(sections, device));
          for (tIniSection& existing : sections)
            if (nQZMHWCF100::namesEqual(existing.name, section.name)) return void(existing = std::move(section));
          sections.push_back(std::move(section));
        });
      },
      status);
}

tDevicePtr findCalibrationDevice(std::u16string_view name, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  tStatus2 local;
  // The lookup uses a status of its own so that its error can be raised again in the caller's with
  // the name as context. A null result means that `status` holds the reason.
  tDevicePtr device = nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(name, local);
  if (!device) tErrorReport().context(name).raise(status, local.getCode(), kFile, __LINE__);
  return device;
}

// A device by its session-qualified name.
tDevicePtr namedCalibrationDevice(const tWideString& qualified, tStatus2& status) {
  std::u16string_view name = qualified;
  // Cuts the name at the session marker and trims what is left. Without a marker find gives npos
  // and substr keeps the whole name.
  return findCalibrationDevice(nQZMHWCF100::trimName(name.substr(0, name.find(kSessionMarker))), status);
}

// Null comes back both for an unknown device and for one without external calibration, with the
// error already raised, so callers only test the pointer.
tDevicePtr externallyCalibrated(const tWideString& name, tStatus2& status) {
  tDevicePtr device = findCalibrationDevice(name, status);
  if (device && !device->externalCalibration) {
    tErrorReport().context(device->name).raise(status, kErrorCalibrationNotSupported, kFile, __LINE__);
    return nullptr;
  }
  return device;
}

}  // namespace

// --- Sessions ---

tSessions& sessions() {
  static tSessions table;
  return table;
}

namespace {
// How many points adjustmentPoints spreads over a range; setCalibrationPointCount changes it.
std::atomic<uint32_t> gPointCount{3};
std::atomic<int64_t> gScriptedSupported{-1};  // the next MAPIGetCalSupported's answer (-1: the device's)
}  // namespace

// The pointer refers into the table, so the caller must hold the table's lock from before this
// call until it is done with the session, as closeSession does. An unknown or already closed
// handle raises an error with the handle in it.
tSession* findSession(tSessions& table, uint32_t handle, tStatus2& status) {
  if (status.isFatal()) return nullptr;
  auto it = table.open.find(handle);
  if (it == table.open.end()) {
    tErrorReport().number(0, handle).raise(status, kErrorCalibrationSessionNotFound, kFile, __LINE__);
    return nullptr;
  }
  return &it->second;
}

// The analog inputs a channel list names, all of the session's device.
bool sessionChannels(const tSession& session, const tWideString& names, std::vector<uint32_t>& inputs,
                     tStatus2& status) {
  nQZPAL100::tVector<tWideString> list;
  parseStringToChannelListW(names, list, status);
  if (status.isFatal()) return false;
  for (const tWideString& name : list) {
    nQZMHWCF100::tPhysicalChannel channel;
    tStatus2 local;
    // The order of the tests counts: `channel` is looked at only once the lookup has succeeded.
    // Any name that isn't an analog input of this very device stops the whole list.
    if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(name, channel, local) ||
        channel.device != session.device || channel.kind != nQZMHWCF100::kPhysicalAnalogInput) {
      tErrorReport().context(name).raise(status, kErrorCalibrationChannelNotOfDevice, kFile, __LINE__);
      return false;
    }
    // Inputs are appended in the order of the list, and repeated ones aren't removed here. After a
    // failure the vector may hold the ones before the bad name, so callers use it only on success.
    inputs.push_back(channel.index);
  }
  return true;
}

namespace {

// Refits an input's staged line to its points: reading = a * reference + b,
// the constants then 1 / a and -b / a. One point is joined by the grounded
// reading (the front end's offset).
void refit(tSession& session, uint32_t input, const tCalibrationLine& frontEnd) {
  // A copy, so the grounded point added below doesn't enter the session's own points. Once a
  // second reference is recorded the fit uses the real points alone.
  std::vector<std::pair<double, double>> points = session.points[input];
  if (points.size() == 1) points.push_back({0.0, frontEnd.offset});
  double n = double(points.size()), sr = 0, sm = 0, srr = 0, srm = 0;
  for (auto [r, m] : points) sr += r, sm += m, srr += r * r, srm += r * m;
  const double spread = n * srr - sr * sr;
  // No line can be drawn when the references coincide, as with a single point at reference 0,
  // where the grounded point has the same reference. The staged constants then stay as they were,
  // and no error is raised.
  if (points.size() < 2 || std::fabs(spread) < 1e-300) return;
  const double a = (n * srm - sr * sm) / spread;
  const double b = (sm - a * sr) / n;
  // A flat line, where the reading doesn't follow the reference, can't be inverted; the staged
  // constants stay.
  if (std::fabs(a) < 1e-300) return;
  session.staged[input] = {1.0 / a, -b / a};
}

// Runs `each(input, front end)` on the inputs of the session a step names
// (the set up ones when it names none, else all).
template <class Each>
void onInputs(tSession& session, const tWideString* names, tStatus2& status, Each&& each) {
  std::vector<uint32_t> inputs;
  guardAllocation(status, kFile, __LINE__, [&] {
    // Names given in the step win over the inputs set up earlier, and an empty string counts as
    // none. The list is resolved in full before `each` runs, so a bad name leaves every input
    // unadjusted.
    if (names && !names->empty()) {
      if (!sessionChannels(session, *names, inputs, status)) return;
    } else if (!session.channels.empty()) {
      inputs = session.channels;
    } else {
      for (uint32_t i = 0; i < session.device->analogInputs; ++i) inputs.push_back(i);
    }
    std::vector<tCalibrationLine> frontEnd;
    // The front end is copied out so that `each` runs after the states' lock is released. An input
    // beyond the copy's end gets a default line.
    useCalibration(*session.device, status, [&](tCalibrationState& c) { frontEnd = c.frontEnd; });
    if (status.isFatal()) return;
    for (uint32_t input : inputs) each(input, input < frontEnd.size() ? frontEnd[input] : tCalibrationLine{});
  });
}

}  // namespace

// Records a reference (what the accessory applies of it) and its reading on
// the inputs of the session (its set up ones, else all), then refits them;
// `measured` is the caller's reading. `asFound` (when given) receives the
// line the first input went through before the refit: its staged constants
// over its front end.
void adjust(uint32_t handle, const tWideString* names, double reference, const double* measured,
            tStatus2& status, tCalibrationLine* asFound) {
  inSession(handle, status,
            [&](tSession& session) { adjustInSession(session, names, reference, measured, status, asFound); });
}

void adjustInSession(tSession& session, const tWideString* names, double reference, const double* measured,
                     tStatus2& status, tCalibrationLine* asFound) {
  bool first = true;
  onInputs(session, names, status, [&](uint32_t input, const tCalibrationLine& fe) {
    if (asFound && std::exchange(first, false)) {
      // Taken before the refit changes the staged line. Front end and constants are chained: with
      // a front end of gain 2 and offset 0.5 and constants 0.5 and -0.25, the gain is 0.5 * 2 = 1
      // and the offset 0.5 * 0.5 - 0.25 = 0. Only the first input of the step is reported.
      const tCalibrationLine k = session.staged[input];
      *asFound = {k.gain * fe.gain, k.gain * fe.offset + k.offset};
    }
    const double applied = accessoryApplied(session, input, reference);
    // The point's reference is what the accessory applies, not the value passed in. Without the
    // caller's measurement the reading is computed by sending the applied value through the front
    // end's line.
    session.points[input].push_back({applied, measured ? *measured : fe.gain * applied + fe.offset});
    refit(session, input, fe);
  });
}

void setUp(uint32_t handle, const tWideString& names, tStatus2& status) {
  inSession(handle, status, [&](tSession& session) { setUpInSession(session, names, status); });
}

void setUpInSession(tSession& session, const tWideString& names, tStatus2& status) {
  std::vector<uint32_t> inputs;
  guardAllocation(status, kFile, __LINE__, [&] {
    // The new list replaces the earlier one instead of extending it, and only after it resolved
    // completely; a bad name leaves the previous set up in force.
    if (sessionChannels(session, names, inputs, status)) session.channels = std::move(inputs);
  });
}

void rangePoints(const tSession& session, std::vector<double>& data, tStatus2& status) {
  adjustmentPoints(session.range.minimum, session.range.maximum, data, status);
}

namespace {

void closeSession(uint32_t handle, nQZCAL100::tEndCalAction action, bool cancel, tStatus2& status) {
  if (status.isFatal()) return;
  // The action is checked before the session is touched, so an invalid one leaves the session open
  // and the caller can close it again. A forced cancel skips the check, since the action is then
  // not used.
  if (!cancel && action != nQZCAL100::kEndCalCommit && action != nQZCAL100::kEndCalCancel)
    return tErrorReport().number(0, uint32_t(action)).raise(status, kErrorCalibrationActionInvalid, kFile, __LINE__);
  tSession session;
  {
    tSessions& table = sessions();
    std::lock_guard guard(table.lock);
    if (!findSession(table, handle, status)) return;
    auto it = table.open.find(handle);
    session = std::move(it->second);
    table.open.erase(it);
  }
  const bool commit = !cancel && action == nQZCAL100::kEndCalCommit;
  if (commit) {
    changeAndSave(*session.device, status, [&](tCalibrationState& c) {
      // Frees the device in the same change that installs the constants, so no new session can
      // start in between from the old ones.
      c.session = 0;
      // The staged constants began as a copy of the device's, so inputs the session never adjusted
      // get back the values they had. The outputs are merged one by one instead, and the timebase
      // changes only when the session fitted it.
      c.constants = session.staged;
      c.lastExternal = session.staged;
      for (const auto& [output, line] : session.outputs) c.outputConstants[output] = line;
      if (session.timebaseFitted) c.timebaseCorrection = session.timebaseCorrection;
      c.externalDate = now();
      // A temperature set during the session takes precedence over the device's own reading.
      c.externalTemperature =
          session.settings.temperatureSet ? session.settings.temperature : session.device->temperature;
    });
    // Called after the new constants are in the device's state, so whoever reads them in response
    // finds the new ones.
    if (!session.outputs.empty()) outputAdjustmentsChanged();
  } else {
    tStatus2 local;
    // Cancelling writes nothing to the store: the session's staged values go with the local
    // object, and only the device's mark of an open session has to be cleared.
    useCalibration(*session.device, local, [&](tCalibrationState& c) { c.session = 0; });
  }
}

}  // namespace

// The line an input's value passes through from the signal to the scaled reading: the front end
// first, then the device's constants. A channel that is unknown or not an analog input gives a
// default reading, and errors stay in the local status. Staged constants have no effect here until
// they are committed.
tInputReading analogInputReading(const tWideString& physicalChannel) {
  tStatus2 local;
  nQZMHWCF100::tPhysicalChannel channel;
  if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(physicalChannel, channel, local) ||
      channel.kind != nQZMHWCF100::kPhysicalAnalogInput || !channel.device)
    return {};
  tInputReading reading;
  useCalibration(
      *channel.device, local,
      [&](tCalibrationState& c) {
        if (channel.index >= c.constants.size()) return;
        const tCalibrationLine fe = c.frontEnd[channel.index], k = c.constants[channel.index];
        reading = {k.gain * fe.gain, k.gain * fe.offset + k.offset};
      },
      false);
  // The false above leaves a pending store error in place, so a measurement doesn't use up the
  // report meant for the first calibration call.
  return reading;
}

// Joins two independent parts: the correction that external calibration saved and the output error
// set through setOutputError. The result is true when either exists, and the missing part keeps
// its default from the reset at the start.
bool analogOutputAdjustment(const tWideString& physicalChannel, tOutputAdjustment& adjustment) {
  adjustment = {};
  tStatus2 local;
  nQZMHWCF100::tPhysicalChannel channel;
  if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(physicalChannel, channel, local) ||
      channel.kind != nQZMHWCF100::kPhysicalAnalogOutput || !channel.device)
    return false;
  bool adjusted = false;
  useCalibration(
      *channel.device, local,
      [&](tCalibrationState& c) {
        if (auto it = c.outputConstants.find(channel.index); it != c.outputConstants.end()) {
          adjustment.correctionGain = it->second.gain;
          adjustment.correctionOffset = it->second.offset;
          adjusted = true;
        }
        if (auto it = c.outputErrors.find(channel.index); it != c.outputErrors.end()) {
          adjustment.outputGain = it->second.gain;
          adjustment.outputOffset = it->second.offset;
          adjusted = true;
        }
      },
      false);
  return adjusted;
}

void MAPISelfCalibrate(const tWideString& device, tStatus2& status) {
  logCall("MAPISelfCalibrate", "device", device);
  tDevicePtr d = findCalibrationDevice(device, status);
  if (!d) return;
  if (!d->selfCalibration)
    return tErrorReport().context(d->name).raise(status, kErrorCalibrationNotSupported, kFile, __LINE__);
  changeAndSave(*d, status, [&](tCalibrationState& c) {
    if (c.session)
      return tErrorReport().context(d->name).raise(status, kErrorCalibrationSessionOpen, kFile, __LINE__);
    // The offset is chosen so that a grounded input reads 0, while the gain is kept. With gain 0.5
    // and a front end offset of 0.2 it becomes -0.1, and 0.5 * 0.2 - 0.1 is 0.
    for (size_t i = 0; i < c.constants.size(); ++i) c.constants[i].offset = -c.constants[i].gain * c.frontEnd[i].offset;
    c.selfDate = now();
    c.selfTemperature = d->temperature;
  });
}

void MAPIInitExtCal(const tWideString& device, const tWideString&, uint32_t* calHandle, tStatus2& status);

void MAPIRestoreLastExternCalConst(const tWideString& device, tStatus2& status) {
  logCall("MAPIRestoreLastExternCalConst", "device", device);
  tDevicePtr d = externallyCalibrated(device, status);
  if (!d) return;
  changeAndSave(*d, status, [&](tCalibrationState& c) {
    // An open session staged its constants from the present ones and would overwrite this change
    // when committed, so the restore is refused until the session is closed.
    if (c.session)
      return tErrorReport().context(d->name).raise(status, kErrorCalibrationSessionOpen, kFile, __LINE__);
    // Brings back the analog inputs' constants alone. The outputs' constants, the timebase, the
    // dates and the temperatures stay as they are.
    c.constants = c.lastExternal;
  });
}

void MAPIInitExtCal(const tWideString& device, const tWideString& password, uint32_t* calHandle, tStatus2& status) {
  logCall("MAPIInitExtCal", "device", device, "password", u"<hidden>");
  if (status.isFatal()) return;
  if (!calHandle) return tErrorReport().raise(status, kErrorNullOutput, kFile, __LINE__);
  tDevicePtr d = externallyCalibrated(device, status);
  if (!d) return;
  tSessions& table = sessions();
  // Held to the end, so the handle drawn below is still free when the session is put in the table.
  // The states' lock is taken inside this one, so code that holds a device's state must not ask
  // for the table's lock.
  std::lock_guard guard(table.lock);
  uint32_t handle = 0;
  do handle = randomWord();
  while (handle == 0 || table.open.count(handle));
  tSession session;
  useCalibration(*d, status, [&](tCalibrationState& c) {
    // The password is checked before the open session, so a caller with a wrong one isn't told
    // whether a session exists.
    if (!passwordMatches(c, password))
      return tErrorReport().context(d->name).raise(status, kErrorCalibrationPasswordInvalid, kFile, __LINE__);
    if (c.session)
      return tErrorReport().context(d->name).raise(status, kErrorCalibrationSessionOpen, kFile, __LINE__);
    guardAllocation(status, kFile, __LINE__, [&] {
      // Staging starts from the device's present constants, with one empty list of points per
      // input. The device is marked as in session only once both allocations have succeeded.
      session.staged = c.constants;
      session.points.resize(c.constants.size());
    });
    if (status.isNotFatal()) c.session = handle;
  });
  if (status.isFatal()) return;
  session.device = d;
  // The first analog input range serves as the session's range, from which rangePoints derives its
  // points; a device without ranges keeps the session's default.
  if (!d->analogInputRanges.empty()) session.range = d->analogInputRanges.front();
  guardAllocation(status, kFile, __LINE__, [&] { table.open.emplace(handle, std::move(session)); });
  if (status.isFatal()) {
    tStatus2 local;
    // The device was marked before the table took the session. When that insertion fails the mark
    // must be taken back, or the device would refuse further sessions with no handle to close the
    // old one. A local status is used because the caller's is already fatal.
    return useCalibration(*d, local, [&](tCalibrationState& c) { c.session = 0; });
  }
  *calHandle = handle;
}

void MAPICloseExtCal(uint32_t calHandle, nQZCAL100::tEndCalAction action, tStatus2& status) {
  logCall("MAPICloseExtCal", "calHandle", calHandle, "calAction", uint32_t(action));
  closeSession(calHandle, action, false, status);
}

void MAPICloseExtCal1620(uint32_t calHandle, nQZCAL100::tEndCalAction action, int32_t incomingStatus,
                         tStatus2& status) {
  logCall("MAPICloseExtCal1620", "calHandle", calHandle, "calAction", uint32_t(action),
          "incomingStatus", incomingStatus);
  // A negative incoming status cancels whatever the action says, even an invalid one. Zero and
  // positive values leave the choice to the action.
  closeSession(calHandle, action, incomingStatus < 0, status);
}

void MAPIChangeExtCalPassword(const tWideString& device, const tWideString& password, const tWideString& newPassword,
                              tStatus2& status) {
  logCall("MAPIChangeExtCalPassword", "device", device, "password", u"<hidden>", "newPassword", u"<hidden>");
  tDevicePtr d = externallyCalibrated(device, status);
  if (!d) return;
  changeAndSave(*d, status, [&](tCalibrationState& c) {
    if (!passwordMatches(c, password))
      return tErrorReport().context(d->name).raise(status, kErrorCalibrationPasswordInvalid, kFile, __LINE__);
    // An open session doesn't bar the change, and a later commit leaves salt and digest alone, so
    // the new password stays. The old one is checked first, since setPassword overwrites both.
    setPassword(c, newPassword);
  });
}

void MAPIGetCalSupported(const tWideString& device, uint32_t& supported, tStatus2& status) {
  logCall("MAPIGetCalSupported", "device", device);
  if (tDevicePtr d = findCalibrationDevice(device, status)) supported = d->externalCalibration ? 1 : 0;
  // The scripted answer is taken out by this call whether it is used or not, so it serves one call
  // at most. It replaces the device's answer only when the call has succeeded; an unknown device
  // still fails.
  const int64_t scripted = gScriptedSupported.exchange(-1);
  if (scripted >= 0 && status.isNotFatal()) supported = uint32_t(scripted);
}

void get1862(const tWideString& name, tSSTimeAbsolute& value, tStatus2& status) {
  logCall("get1862", "name", name);
  if (tDevicePtr d = namedCalibrationDevice(name, status))
    useCalibration(*d, status, [&](tCalibrationState& c) { value = c.selfDate; });
}

void get1865(const tWideString& name, tSSTimeAbsolute& value, tStatus2& status) {
  logCall("get1865", "name", name);
  if (tDevicePtr d = namedCalibrationDevice(name, status))
    useCalibration(*d, status, [&](tCalibrationState& c) { value = c.externalDate; });
}

void set1867(const tWideString& name, double value, tStatus2& status) {
  logCall("set1867", "name", name, "value", value);
  // Needs no session and is saved at once. The next committed external calibration replaces the
  // value.
  if (tDevicePtr d = namedCalibrationDevice(name, status))
    changeAndSave(*d, status, [&](tCalibrationState& c) { c.externalTemperature = value; });
}

// The last calibration temperatures, as the device accessors by name read them.
bool calibrationTemperature(const tDevice& device, bool external, double& value, tStatus2& status) {
  bool read = false;
  useCalibration(
      device, status,
      [&](tCalibrationState& c) {
        value = external ? c.externalTemperature : c.selfTemperature;
        read = true;
      },
      false);
  return read;
}

// --- The steps of the families ---

namespace {

// A board family's adjustment: the reference on every input of the session's
// device (or the set up ones); the analog outputs' families have no
// constants here, their step is checked and recorded only.
void boardFamilyAdjust(const char* entryPoint, bool inputs, uint32_t calHandle, double referenceVoltage,
                       tStatus2& status) {
  // singleAdjust writes the call log itself, so this returns before the log line below; otherwise
  // the call would be logged twice.
  if (inputs) return singleAdjust(entryPoint, calHandle, referenceVoltage, status);
  logCall(entryPoint, "calHandle", calHandle, "referenceVoltage", referenceVoltage);
  inSession(calHandle, status, [](tSession&) {});
}

}  // namespace

void singleAdjust(const char* entryPoint, uint32_t handle, double referenceVoltage, tStatus2& status) {
  logCall(entryPoint, "calHandle", handle, "referenceVoltage", referenceVoltage);
  // No names are passed, so the reference goes to the inputs set up earlier, or to all of the
  // device's when none were. No measurement is passed either, so the readings come from the front
  // end's line.
  adjust(handle, nullptr, referenceVoltage, nullptr, status);
}

void MAPIGorlineCalAdjust(uint32_t h, double reference, tStatus2& status) {
  boardFamilyAdjust("MAPIGorlineCalAdjust", true, h, reference, status);
}
void MAPITeplineCalAdjust(uint32_t h, double reference, tStatus2& status) {
  boardFamilyAdjust("MAPITeplineCalAdjust", true, h, reference, status);
}
void MAPIKadlineCalAdjust(uint32_t h, double reference, tStatus2& status) {
  boardFamilyAdjust("MAPIKadlineCalAdjust", true, h, reference, status);
}
void MAPIHuvlineCalAdjust(uint32_t h, double reference, tStatus2& status) {
  boardFamilyAdjust("MAPIHuvlineCalAdjust", true, h, reference, status);
}
void MAPIAdjust91xxCal(uint32_t h, double reference, tStatus2& status) {
  boardFamilyAdjust("MAPIAdjust91xxCal", true, h, reference, status);
}
void MAPIWimlineCalAdjust(uint32_t h, double reference, tStatus2& status) {
  // The one family here that passes false: the handle is checked and the call logged, but no point
  // is recorded and no constants change.
  boardFamilyAdjust("MAPIWimlineCalAdjust", false, h, reference, status);
}

void aiChanGainCalAdjust(uint32_t calHandle, const tWideString& physicalChannelNames, double gain,
                         double refInputValue, nQZVYXA100::tCalFunction function, tStatus2& status) {
  logCall("aiChanGainCalAdjust", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames, "gain", gain,
          "refInputValue", refInputValue, "calFunction", int32_t(function));
  // The gain and the function are logged but don't enter the fit: points taken at different gains
  // for one input go into the same line.
  adjust(calHandle, &physicalChannelNames, refInputValue, nullptr, status);
}

void module7042CalAdjust(uint32_t calHandle, const tWideString& physicalChannelNames, double lowPassFreq,
                         uint32_t trackHoldEnabled, double refInputValue, tStatus2& status) {
  logCall("module7042CalAdjust", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames,
          "lowPassFreq", lowPassFreq, "trackHoldEnabled", trackHoldEnabled, "refInputValue", refInputValue);
  // The filter frequency and the track and hold setting are logged only; the fit uses the channels
  // and the reference.
  adjust(calHandle, &physicalChannelNames, refInputValue, nullptr, status);
}

void MAPILumarin8507GetAdjustmentPointsF64(uint32_t calHandle, std::vector<double>& data, tStatus2& status) {
  logCall("MAPILumarin8507GetAdjustmentPointsF64", "calHandle", calHandle);
  inSession(calHandle, status, [&](tSession& session) { rangePoints(session, data, status); });
}

// Spreads the points evenly over the middle 90 percent of the range, ends included. From -10 to 10
// with three points the middle is 0 and the half width 9, which gives -9, 0 and 9.
void adjustmentPoints(double minimum, double maximum, std::vector<double>& data, tStatus2& status) {
  const uint32_t count = gPointCount.load();
  const double middle = (minimum + maximum) / 2.0;
  const double half = 0.9 * (maximum - minimum) / 2.0;
  guardAllocation(status, kFile, __LINE__, [&] {
    data.clear();
    // A single point is placed in the middle, which also avoids the division by count - 1 = 0. A
    // count of 0 leaves the list empty.
    for (uint32_t i = 0; i < count; ++i)
      data.push_back(count == 1 ? middle : middle - half + 2.0 * half * double(i) / double(count - 1));
  });
}

void inCalibrationSession(uint32_t handle, tStatus2& status, const tSessionStep& step) {
  // The step sees the session's settings and device but not its points or staged constants, so
  // those change only through the adjusting functions.
  inSession(handle, status, [&](tSession& session) { step(session.settings, *session.device, status); });
}

void sessionOffsetAdjust(uint32_t handle, const tWideString* names, tStatus2& status) {
  inSession(handle, status, [&](tSession& session) {
    onInputs(session, names, status, [&](uint32_t input, const tCalibrationLine& fe) {
      // The same rule as in MAPISelfCalibrate, applied to the staged constants, so it takes effect
      // on commit. No point is recorded: a later adjustment whose refit succeeds replaces this
      // offset with the fitted one.
      session.staged[input].offset = -session.staged[input].gain * fe.offset;
    });
  });
}

void brovAIChanGainCalSetup(uint32_t calHandle, const tWideString& physicalChannelNames, double gain,
                            nQZVYXA100::tCalFunction function, tStatus2& status) {
  logCall("brovAIChanGainCalSetup", "calHandle", calHandle, "physicalChannelNames", physicalChannelNames, "gain", gain,
          "calFunction", int32_t(function));
  setUp(calHandle, physicalChannelNames, status);
}

}  // namespace nQZMSAI100

namespace qzvyxTesting {

QZVYXFU_API void setFrontEndError(const std::u16string& device, uint32_t input, double gain, double offset) {
  tStatus2 status;
  nQZMHWCF100::tDevicePtr d = nQZMHWCF100::tHardwareConfiguration::getInstance().findDevice(device, status);
  if (!d) return;
  nQZMSAI100::useDeviceState(
      *d,
      [&](nQZMSAI100::tDeviceState& state) {
        std::vector<nQZMSAI100::tCalibrationLine>& frontEnd = state.calibration.frontEnd;
        // Writes to the state directly and doesn't make the calibration, so it may run before the
        // first calibration call; makeCalibration keeps a front end of this size. An input number
        // outside the device is ignored.
        if (frontEnd.size() != d->analogInputs) frontEnd.assign(d->analogInputs, {});
        if (input < frontEnd.size()) frontEnd[input] = {gain, offset};
      },
      status);
}

QZVYXFU_API void setOutputError(const std::u16string& physicalChannel, double gain, double offset) {
  tStatus2 status;
  nQZMHWCF100::tPhysicalChannel channel;
  if (!nQZMHWCF100::tHardwareConfiguration::getInstance().findPhysicalChannel(physicalChannel, channel, status) ||
      channel.kind != nQZMHWCF100::kPhysicalAnalogOutput || !channel.device)
    return;
  nQZMSAI100::useDeviceState(
      *channel.device,
      [&](nQZMSAI100::tDeviceState& state) { state.calibration.outputErrors[channel.index] = {gain, offset}; },
      status);
  // Sent after the state has been changed and outside the callback, so that a listener reading the
  // adjustment finds the new error.
  nQZMSAI100::outputAdjustmentsChanged();
}

QZVYXFU_API void setCalibrationPointCount(uint32_t count) { nQZMSAI100::gPointCount = count; }
// Any uint32_t can be scripted, because the variable is 64 bits wide and -1 stays free to mean no
// script.
QZVYXFU_API void scriptCalSupportedAnswer(uint32_t value) { nQZMSAI100::gScriptedSupported = value; }

QZVYXFU_API bool calibrationSessionValues(uint32_t calHandle, int32_t& update, std::vector<int32_t>& setupCodes) {
  tStatus2 status;
  // Set inside the step, so it also tells whether the handle was open. When it stays false the two
  // outputs are left untouched.
  bool found = false;
  nQZMSAI100::inCalibrationSession(calHandle, status,
                                   [&](nQZMSAI100::tSessionSettings& settings, const nQZMHWCF100::tDevice&, tStatus2&) {
                                     update = settings.update;
                                     setupCodes = settings.setupCodes;
                                     found = true;
                                   });
  return found;
}

QZVYXFU_API void closeAllCalibrationSessions() {
  nQZMSAI100::tSessions& table = nQZMSAI100::sessions();
  std::lock_guard guard(table.lock);
  table.open.clear();
}

}  // namespace qzvyxTesting
