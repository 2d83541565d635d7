// A chained hash table for the library's process-wide maps (the attribute
// filter map by class name, the host VI call managers by thread): buckets
// of singly linked nodes {next, key, value}, the bucket a key's hash modulo
// the bucket count, new nodes at the head of their chain. It starts with
// the first prime not below 100 of the 28-prime sequence (193 buckets) and,
// before an insertion that would make the entries outnumber the buckets,
// grows to the first prime not below the new count. No operation throws: a
// failed allocation leaves the table as it was and sets its failure flag.
// The table does no locking; its owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "utilities/caseInsensitive.h"

namespace nQZOXKAI100 {

namespace nHashTable {

inline constexpr uint32_t kPrimes[28] = {
    53u,        97u,        193u,       389u,       769u,        1543u,       3079u,       6151u,      12289u,     24593u,
    49157u,     98317u,     196613u,    393241u,    786433u,     1572869u,    3145739u,    6291469u,   12582917u,
    25165843u,  50331653u,  100663319u, 201326611u, 402653189u,  805306457u,  1610612741u, 3221225473u,
    4294967291u};

// The first prime of the sequence not below `wanted`, the last one when none is.
constexpr uint32_t nextPrime(uint64_t wanted) {
  for (uint32_t prime : kPrimes)
    if (prime >= wanted) return prime;
  return kPrimes[27];
}

// The hashing the tables take: case-folded wide strings, and unsigned
// integers as themselves.
struct tCaseInsensitiveHash {
  template <class Unit>
  uint64_t operator()(const tCaseInsensitiveBasicString<Unit>& key) const {
    return hashCaseInsensitiveW(reinterpret_cast<const char16_t*>(key.data()), key.size());
  }
};
struct tCaseInsensitiveEqual {
  template <class Unit>
  bool operator()(const tCaseInsensitiveBasicString<Unit>& a, const tCaseInsensitiveBasicString<Unit>& b) const {
    const char16_t* x = reinterpret_cast<const char16_t*>(a.data());
    const char16_t* y = reinterpret_cast<const char16_t*>(b.data());
    return compareCaseInsensitiveW(x, x + a.size(), y, y + b.size()) == 0;
  }
};
struct tIdentityHash {
  uint64_t operator()(uint32_t key) const { return key; }
};
struct tPlainEqual {
  bool operator()(uint32_t a, uint32_t b) const { return a == b; }
};

}  // namespace nHashTable

template <class Key, class Value, class Hash, class Equal>
class tHashTable {
 public:
  static constexpr uint32_t kInitialBuckets = nHashTable::nextPrime(100);

  tHashTable() : _buckets(allocateBuckets(kInitialBuckets)) {
    _bucketCount = _buckets ? kInitialBuckets : 0;
    _failed = !_buckets;
  }
  ~tHashTable() {
    clear();
    delete[] _buckets;
  }
  tHashTable(const tHashTable&) = delete;
  tHashTable& operator=(const tHashTable&) = delete;

  // The value stored under the key, or null.
  Value* find(const Key& key) {
    if (!_bucketCount) return nullptr;
    for (tNode* node = _buckets[bucketOf(key, _bucketCount)]; node; node = node->next)
      if (Equal{}(node->key, key)) return &node->value;
    return nullptr;
  }

  // Stores the value under the key at the head of its chain, growing the
  // buckets first when needed (a growth that fails keeps the old ones). Null,
  // with the failure flag set, when the node cannot be made; the key and
  // value are then left as they were. The caller makes sure the key is new.
  Value* insert(Key&& key, Value&& value) {
    if (_count + 1 > _bucketCount) rehash(nHashTable::nextPrime(uint64_t(_count) + 1));
    if (!_bucketCount) return _failed = true, nullptr;
    tNode* node = nullptr;
    try {
      node = new tNode{nullptr, std::move(key), std::move(value)};
    } catch (...) {
      _failed = true;
      return nullptr;
    }
    tNode*& head = _buckets[bucketOf(node->key, _bucketCount)];
    node->next = head;
    head = node;
    ++_count;
    return &node->value;
  }

  // Removes the key's entry, giving its value to the caller; false when absent.
  bool erase(const Key& key, Value& removed) {
    if (!_bucketCount) return false;
    for (tNode** link = &_buckets[bucketOf(key, _bucketCount)]; *link; link = &(*link)->next) {
      tNode* node = *link;
      if (!Equal{}(node->key, key)) continue;
      *link = node->next;
      removed = std::move(node->value);
      delete node;
      --_count;
      return true;
    }
    return false;
  }

  // Visits every entry, bucket by bucket and each chain in order.
  template <class Visit>
  void forEach(Visit&& visit) {
    for (uint32_t b = 0; b < _bucketCount; ++b)
      for (tNode* node = _buckets[b]; node; node = node->next) visit(node->key, node->value);
  }

  // Frees every node (its value with it); the buckets stay, all empty.
  void clear() {
    for (uint32_t b = 0; b < _bucketCount; ++b) {
      for (tNode* node = _buckets[b]; node;) {
        tNode* next = node->next;
        delete node;
        node = next;
      }
      _buckets[b] = nullptr;
    }
    _count = 0;
  }

  uint32_t size() const { return _count; }
  uint32_t bucketCount() const { return _bucketCount; }
  bool failed() const { return _failed; }

 private:
  struct tNode {
    tNode* next;
    Key key;
    Value value;
  };

  static uint32_t bucketOf(const Key& key, uint32_t buckets) { return uint32_t(Hash{}(key) % buckets); }
  static tNode** allocateBuckets(uint32_t n) {
    tNode** made = new (std::nothrow) tNode*[n];
    if (made)
      for (uint32_t b = 0; b < n; ++b) made[b] = nullptr;
    return made;
  }

  void rehash(uint32_t buckets) {
    tNode** made = allocateBuckets(buckets);
    if (!made) return void(_failed = true);
    for (uint32_t b = 0; b < _bucketCount; ++b)
      for (tNode* node = _buckets[b]; node;) {
        tNode* next = node->next;
        tNode*& head = made[bucketOf(node->key, buckets)];
        node->next = head;
        head = node;
        node = next;
      }
    delete[] _buckets;
    _buckets = made;
    _bucketCount = buckets;
  }

  tNode** _buckets = nullptr;
  uint32_t _bucketCount = 0;
  uint32_t _count = 0;
  bool _failed = false;
};

}  // namespace nQZOXKAI100
